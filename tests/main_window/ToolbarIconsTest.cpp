/*
 * Checks that commands keep a visible icon on a desktop without an icon theme, and that the run
 * and transaction buttons fit a window 1000 pixels wide. The first test swaps Qt's process-wide
 * theme settings through a scope guard, then renders the icons and looks for drawn pixels. The
 * guard lasts to the end of that test, so the window built there gets its icons under the same
 * conditions. The second test measures real button positions, so its window must be exposed and
 * laid out first.
 */
#include "MainWindowFixture.h"

#include "app/MainActionTable.h"
#include "core/gui/ProgramIcons.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QTest>
#include <QToolBar>

using namespace OLTest;

namespace {

// No icon theme at all, as on a bare window manager; restored at the end.
class NoIconTheme
{
public:
    NoIconTheme()
    {
        QIcon::setThemeSearchPaths({FEmpty});
        QIcon::setFallbackSearchPaths({FEmpty});
        QIcon::setThemeName(QStringLiteral("no-such-theme"));
        QIcon::setFallbackThemeName(QStringLiteral("no-such-theme"));
    }
    ~NoIconTheme()
    {
        // Runs also when a failed assertion leaves the test early, so later tests get their theme
        // back.
        QIcon::setThemeSearchPaths(FSearchPaths);
        QIcon::setFallbackSearchPaths(FFallbackPaths);
        QIcon::setThemeName(FTheme);
        QIcon::setFallbackThemeName(FFallbackTheme);
    }

private:
    // Member initializers run before the constructor's body, so the fields below save the settings
    // before it replaces them.
    QString FEmpty = makeTempDir();
    QStringList FSearchPaths = QIcon::themeSearchPaths();
    QStringList FFallbackPaths = QIcon::fallbackSearchPaths();
    QString FTheme = QIcon::themeName();
    QString FFallbackTheme = QIcon::fallbackThemeName();
};

// Something is drawn: a pixel that is not transparent.
bool hasInk(const QIcon &icon, QIcon::Mode mode)
{
    // The pixmap may differ from 24 by 24, so the loops use the image's own size. An empty pixmap
    // gives no pixels and thus false.
    const QImage image = icon.pixmap(QSize(24, 24), mode).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

TEST_F(MainWindowTest, EveryCommandWithAnImageHasAnIconWithoutAnIconTheme)
{
    NoIconTheme none;
    // If a theme icon could still be found, the checks below would prove nothing.
    ASSERT_FALSE(QIcon::hasThemeIcon(QStringLiteral("edit-copy")));
    for (const TMainActionEntry &e : MainActionTable()) {
        if (e.Icon[0] == '\0')
            continue;
        SCOPED_TRACE(e.Name);
        const QIcon icon = ProgramIcon(QLatin1String(e.Icon));
        ASSERT_FALSE(icon.isNull()) << e.Icon;
        // An icon that is not null can still paint nothing, hence the look at its pixels.
        EXPECT_TRUE(hasInk(icon, QIcon::Normal)) << e.Icon;
        EXPECT_TRUE(hasInk(icon, QIcon::Disabled)) << e.Icon;
    }

    // Every button of the toolbars, drop-downs included, shows an icon and
    // only the icon; the caption is its tool tip, the hint goes to the status bar.
    auto form = makeWindow();
    const QList<QToolBar *> bars = form->findChildren<QToolBar *>();
    // Keeps the loop below from passing merely because no toolbars were found.
    ASSERT_GE(bars.size(), 5);
    for (QToolBar *bar : bars) {
        // A toolbar without this property reads as false and is skipped too.
        if (!bar->property("Customizable").toBool())
            continue;
        EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly) << bar->objectName().toStdString();
        for (QAction *a : bar->actions()) {
            if (!a->isSeparator()) {
                EXPECT_FALSE(a->icon().isNull()) << bar->objectName().toStdString() << ": " << a->text().toStdString();
            }
        }
    }
    QAction *fromCaret = form->findChild<QAction *>(QStringLiteral("ScriptRunFromCaretAction"));
    ASSERT_TRUE(fromCaret);
    EXPECT_EQ(fromCaret->toolTip(), QStringLiteral("Run script from current cursor position"));
    EXPECT_EQ(fromCaret->statusTip(),
              QStringLiteral("Run script from current cursor position.  Cursor must be at the beginning of a statement."));
}

TEST_F(MainWindowTest, RunStopAndTransactionButtonsFitTheFirstStartWidth)
{
    auto form = makeWindow();
    form->resize(1000, 700);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QCoreApplication::processEvents();
    for (const char *name :
         {"ScriptRunAction", "ScriptRunFromCaretAction", "ScriptStopAction", "ScriptCommitAction", "ScriptRollbackAction"}) {
        SCOPED_TRACE(name);
        QAction *a = form->findChild<QAction *>(QLatin1String(name));
        ASSERT_TRUE(a);
        // Gives null when the action is not on this toolbar.
        QWidget *button = form->ScriptRunToolbar->widgetForAction(a);
        ASSERT_TRUE(button);
        // Not moved behind the toolbar's overflow arrow, and inside the window.
        EXPECT_TRUE(button->isVisible());
        // In window coordinates, a button 30 pixels wide starting at 970 has right() 999, because
        // QRect counts its last pixel.
        const QRect shown(button->mapTo(form.get(), QPoint(0, 0)), button->size());
        EXPECT_LE(shown.right(), form->width()) << shown.right();
    }
}
