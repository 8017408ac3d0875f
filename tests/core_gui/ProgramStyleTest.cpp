#include "core/gui/StyleMenu.h"
#include "tests/support/Contrast.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace OLTest;

namespace {

const QString DarkStyle = QStringLiteral("Charcoal Dark Slate");

struct ThemeGuard
{
    ~ThemeGuard() { TOLStyleSimpleMenu::ActivateStyle(QStringLiteral("Windows")); }
};

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace

// A toolbar too narrow for its commands shows its overflow button; under
// every theme, and after a switch made while the bar is open, the button's
// chevrons stand out from the bar.
TEST(ProgramStyle, TheToolbarOverflowButtonReadsOnTheBarInEveryTheme)
{
    ThemeGuard guard;
    TOLStyleSimpleMenu::ActivateStyle(QStringLiteral("Windows"));
    QToolBar bar;
    for (int i = 0; i < 12; ++i)
        bar.addAction(QStringLiteral("Command %1").arg(i));
    bar.resize(160, 40);
    bar.show();
    settle();
    for (const QString &style : {DarkStyle, QStringLiteral("Luna"), QStringLiteral("Windows"), DarkStyle}) {
        SCOPED_TRACE(style.toStdString());
        ASSERT_TRUE(TOLStyleSimpleMenu::ActivateStyle(style));
        settle();
        auto *more = bar.findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        ASSERT_TRUE(more);
        ASSERT_TRUE(more->isVisible());
        const QImage shot = more->grab().toImage();
        const QColor ground = bar.palette().color(bar.backgroundRole());
        EXPECT_GE(MaxContrastIn(shot, shot.rect(), ground), 3.0);
    }
}

// Under the dark theme an empty field and an unticked box keep an edge that
// stands out from the window (3:1), where the frame used to melt into it.
TEST(ProgramStyle, EmptyFieldsAndUntickedBoxesKeepVisibleEdgesInTheDarkTheme)
{
    ThemeGuard guard;
    ASSERT_TRUE(TOLStyleSimpleMenu::ActivateStyle(DarkStyle));
    struct Case
    {
        const char *Name;
        std::function<QWidget *()> Make;
        // The part of the widget whose left edge is looked at.
        std::function<QRect(QWidget *)> Frame;
    };
    auto whole = [](QWidget *w) { return w->rect(); };
    auto indicator = [](QStyle::SubElement element) {
        return [element](QWidget *w) {
            QStyleOptionButton opt;
            opt.initFrom(w);
            return w->style()->subElementRect(element, &opt, w);
        };
    };
    const Case cases[] = {
        {"text field", [] { return new QLineEdit; }, whole},
        {"spin box", [] { return new QSpinBox; }, whole},
        {"editable combo box", [] { auto *c = new QComboBox; c->setEditable(true); return c; }, whole},
        {"check box", [] { return new QCheckBox(QStringLiteral("Option")); }, indicator(QStyle::SE_CheckBoxIndicator)},
        {"radio button", [] { return new QRadioButton(QStringLiteral("Choice")); },
         indicator(QStyle::SE_RadioButtonIndicator)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<QWidget> w(c.Make());
        w->resize(w->sizeHint().expandedTo(QSize(120, 0)));
        w->show();
        settle();
        const QImage shot = w->grab().toImage();
        const QRect frame = c.Frame(w.get());
        ASSERT_FALSE(frame.isEmpty());
        // The row through the middle, the outermost pixels of the frame.
        const QRect band(frame.left(), frame.center().y() - 1, 3, 3);
        EXPECT_GE(MaxContrastIn(shot, band, w->palette().color(QPalette::Window)), 3.0);
    }
}
