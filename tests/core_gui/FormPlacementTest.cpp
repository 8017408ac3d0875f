/*
 * Checks how a window's placement is turned into text, applied, saved, loaded and centred.
 * GetFormStateEx writes comma-separated fields and SetFormStateEx applies the parts chosen by the
 * options. SaveFormStateEx and LoadFormStateEx do the same through the manager's storage, with a
 * cache keyed by value name. The fixture supplies the manager, a storage path in a temporary
 * directory and a replacement for the key query that can skip restoring. Expected positions come
 * from the primary screen where they depend on its size.
 */
#include "core/gui/FormPlacement.h"

#include "core/app/CmdLineUtils.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Members are initialised in the order they are declared, not in the order of the initialiser
// list. FExe must come before FSavedCL, which uses it, and FHive before the manager is built in
// the constructor body.
class FormPlacement : public ::testing::Test
{
protected:
    FormPlacement()
        : FHive("OLVARIN_HKCU", OLTest::makeTempDir() + QStringLiteral("/hkcu.db"))
        , FSavedCL(ReplaceCLManager(std::make_unique<TOLCLManager>(QStringLiteral("p"), FExe)))
    {
        TAppRequiredParams params;
        params.FAppType = batVuntal;
        params.FAppName = QStringLiteral("Skarvel2");
        params.FRegKey = QStringLiteral("\\Software\\Olvarin\\Skarvel2");
        FManager = std::make_unique<TOlvarinAppManager>(params);
        // The query reads FHeld instead of the real keyboard, so a test decides whether Shift or
        // Ctrl counts as held.
        SetPlacementSkipQuery([this] { return FHeld; });
    }
    ~FormPlacement() override
    {
        // The query captures this, so it has to be cleared before the fixture is gone. The old
        // command line manager goes back while FManager still exists, because members are
        // destroyed after this body.
        SetPlacementSkipQuery(nullptr);
        ReplaceCLManager(std::move(FSavedCL));
    }

    // Builds the text without the DPI field that GetFormStateEx adds at the end, as five fields
    // are enough to be applied. The maximized part is passed as raw text so that tests can supply
    // values GetFormStateEx would not write.
    static QString fields(const QRect &r, const char *maximized)
    {
        return QStringLiteral("%1,%2,%3,%4,%5").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height())
            .arg(QLatin1String(maximized));
    }

    QString FExe = OLTest::makeTempDir() + QStringLiteral("/Skarvel2_64bit");
    OLTest::ScopedEnv FHive;
    std::unique_ptr<TOLCLManager> FSavedCL;
    std::unique_ptr<TOlvarinAppManager> FManager;
    bool FHeld = false;
    const TFormStateOptions FAll = fsoPosition | fsoSize | fsoMaximized;
};

TEST_F(FormPlacement, TextRoundTripAndRules)
{
    QWidget source;
    source.setGeometry(50, 60, 300, 200);
    const QString text = GetFormStateEx(&source);
    // The sixth field is the logical DPI of the widget, so it is read from the widget and not
    // fixed.
    EXPECT_EQ(text, QStringLiteral("50,60,300,200,False,%1").arg(source.logicalDpiX()));
    EXPECT_EQ(GetFormStateEx(nullptr), QString());

    // The geometry each form starts with. Parts not selected by the options keep these values:
    // position only gives 50,60 with the old size 120x80. One unreadable field leaves the whole
    // geometry alone, even though 50 was valid. A place off every screen becomes 100,100 and keeps
    // the stored size.
    const QRect designed(10, 20, 120, 80);
    struct Case { const char *what; QString text; TFormStateOptions options; QRect result; bool held = false; };
    const Case cases[] = {
        {"all fields", text, FAll, QRect(50, 60, 300, 200)},
        {"position only", text, fsoPosition, QRect(50, 60, 120, 80)},
        {"size only", text, fsoSize, QRect(10, 20, 300, 200)},
        {"four fields change nothing", QStringLiteral("50,60,300,200"), FAll, designed},
        {"a field that is no number changes nothing", QStringLiteral("50,6x,300,200,False"), FAll, designed},
        {"off every screen", fields(QRect(-5000, -5000, 300, 200), "False"), FAll, QRect(100, 100, 300, 200)},
        {"Shift or Ctrl held", text, FAll, designed, true},
    };
    for (const Case &c : cases) {
        QWidget form;
        form.setGeometry(designed);
        FHeld = c.held;
        SetFormStateEx(&form, c.text, c.options);
        EXPECT_EQ(form.geometry(), c.result) << c.what;
    }
    // Reset, because the last row leaves it true and the dialog below would then be skipped.
    FHeld = false;

    QDialog fixed;
    // A dialog of fixed size takes the stored position but keeps its 120x80, although the options
    // ask for the size too.
    fixed.setFixedSize(120, 80);
    fixed.move(10, 20);
    SetFormStateEx(&fixed, text, FAll);
    EXPECT_EQ(fixed.geometry(), QRect(50, 60, 120, 80));
}

// A stored placement that passes the edges of the screen it starts on (a
// screen since made smaller, another resolution) comes back inside its work
// area; one larger than the work area keeps its top-left corner in view.
TEST_F(FormPlacement, RestoredBoundsStayInsideTheWorkArea)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() is left + width - 1, hence the + 1 in the expected values. With an area of
    // 800x600 at 0,0 the stored left is 749, and a width of 300 moves it back to 799 + 1 - 300 =
    // 500. A rectangle too large for the area keeps its size and starts at the area's corner.
    struct Case { const char *what; QRect stored; QRect result; };
    const Case cases[] = {
        {"past the bottom right", QRect(area.right() - 50, area.bottom() - 40, 300, 200),
         QRect(area.right() + 1 - 300, area.bottom() + 1 - 200, 300, 200)},
        {"larger than the area", QRect(area.left() + 20, area.top() + 30, area.width() + 100, area.height() + 80),
         QRect(area.left(), area.top(), area.width() + 100, area.height() + 80)},
        {"inside: unchanged", QRect(area.left() + 20, area.top() + 30, 300, 200),
         QRect(area.left() + 20, area.top() + 30, 300, 200)},
    };
    for (const Case &c : cases) {
        QWidget form;
        form.setGeometry(10, 20, 120, 80);
        SetFormStateEx(&form, fields(c.stored, "False"), FAll);
        EXPECT_EQ(form.geometry(), c.result) << c.what;
    }
}

TEST_F(FormPlacement, TheMaximizedFieldReadsDifferentlyWhenSetAndWhenLoaded)
{
    // Applying directly is lenient: "yes" counts as true and an empty field as false, and the rest
    // is applied. Loading drops the whole placement for both. "2" is true either way.
    struct Case { QString field; bool set; std::optional<bool> loaded; };   // nullopt: not applied
    const Case cases[] = {
        {"True", true, true}, {"TRUE", true, true}, {"False", false, false}, {"0", false, false},
        {"2", true, true}, {"yes", true, std::nullopt}, {"", false, std::nullopt},
    };
    const QString key = QStringLiteral("\\Software\\Olvarin\\Skarvel2\\Placements");
    for (const Case &c : cases) {
        // The empty argument leaves a trailing comma, and the field of the row is added behind it.
        const QString text = fields(QRect(30, 40, 200, 150), "") + c.field;
        QWidget set;
        set.setGeometry(0, 0, 10, 10);
        SetFormStateEx(&set, text, FAll);
        EXPECT_EQ(set.isMaximized(), c.set) << c.field.toStdString();

        QWidget loaded;
        // The object name is the value name used for loading, so each row gets its own.
        loaded.setObjectName(QStringLiteral("Loaded") + c.field);
        loaded.setGeometry(0, 0, 10, 10);
        // Written straight to the storage, since SaveFormStateEx would not produce fields such as
        // "yes".
        FManager->Storage()->WriteString(key, loaded.objectName(), text);
        LoadFormStateEx(*FManager, &loaded, FAll);
        EXPECT_EQ(loaded.isMaximized(), c.loaded.value_or(false)) << c.field.toStdString();
        // The position tells "False" from "not applied", as the form is not maximized in either
        // case. The condition asks whether loaded holds a value, not what it is, so "False" still
        // expects 30,40.
        EXPECT_EQ(loaded.geometry().topLeft(), c.loaded ? QPoint(30, 40) : QPoint(0, 0)) << c.field.toStdString();
    }
}

TEST_F(FormPlacement, SavedPlacementsAreCachedByValueName)
{
    QWidget first;
    first.setObjectName(QStringLiteral("SQLBuilderForm"));
    first.setGeometry(70, 80, 250, 150);
    SaveFormStateEx(*FManager, &first, QStringLiteral("\\Software\\Olvarin\\Keyfold\\Placements"));
    EXPECT_EQ(FManager->Storage()->ReadString(QStringLiteral("\\Software\\Olvarin\\Keyfold\\Placements"),
                                              QStringLiteral("SQLBuilderForm"), QString()),
              GetFormStateEx(&first));
    // Nothing is stored under the default key. The load below names no key, so it can find the
    // placement only through the cache, by the value name "SQLBuilderForm".
    EXPECT_FALSE(FManager->Storage()->KeyExists(QStringLiteral("\\Software\\Olvarin\\Skarvel2\\Placements")));

    QWidget second;
    second.setObjectName(QStringLiteral("SQLBuilderForm"));
    second.setGeometry(0, 0, 10, 10);
    LoadFormStateEx(*FManager, &second, FAll);
    EXPECT_EQ(second.geometry(), QRect(70, 80, 250, 150));

    // Stored under the default key and another value name.
    QWidget third;
    // This widget has no object name, so the value name is passed in. The empty key stands for the
    // default one, which the manager reads as "Placements".
    third.setGeometry(90, 95, 210, 110);
    SaveFormStateEx(*FManager, &third, QString(), QStringLiteral("Other"));
    EXPECT_EQ(FManager->ReadString(QStringLiteral("Placements"), QStringLiteral("Other"), QString()),
              GetFormStateEx(&third));

    // The placement is still cached under this name, so an unchanged form shows that the held key
    // is respected for cached values too.
    FHeld = true;
    QWidget held;
    held.setObjectName(QStringLiteral("SQLBuilderForm"));
    held.setGeometry(0, 0, 10, 10);
    LoadFormStateEx(*FManager, &held, FAll);
    EXPECT_EQ(held.geometry(), QRect(0, 0, 10, 10));
}

TEST_F(FormPlacement, CentredBoxesStayOnTheScreen)
{
    // The limits are those of the full screen, not of the work area used when restoring bounds.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget form;
    // The box is centred on the form: 100 + (400 - 200) / 2 = 200 across and 100 + (300 - 100) / 2
    // = 200 down, both from the screen corner.
    form.setGeometry(screen.left() + 100, screen.top() + 100, 400, 300);
    EXPECT_EQ(CenterPositionOnMonitor(200, 100, &form), QPoint(screen.left() + 200, screen.top() + 200));
    // A box larger than the form is kept off the left and top edges...
    form.setGeometry(screen.left(), screen.top(), 100, 100);
    EXPECT_EQ(CenterPositionOnMonitor(300, 200, &form), screen.topLeft());
    // ... and a box passing the right and bottom edges moves back.
    form.setGeometry(screen.right() - 100, screen.bottom() - 100, 100, 100);
    // On an 800x600 screen at 0,0 the form starts at 699,499, so centring gives 599,449. The box
    // would then reach 899,649 and is moved back to 500,400.
    EXPECT_EQ(CenterPositionOnMonitor(300, 200, &form),
              QPoint(screen.left() + screen.width() - 300, screen.top() + screen.height() - 200));
    // Without a main window: centred on the screen.
    EXPECT_EQ(CenterPositionOnMonitor(200, 100, nullptr),
              QPoint(screen.left() + (screen.width() - 200) / 2, screen.top() + (screen.height() - 100) / 2));

    QMainWindow main;
    main.setGeometry(screen.left() + 10, screen.top() + 10, 300, 300);
    QDialog dialog;
    dialog.resize(100, 50);
    // Only centring is asked for, so the stored 0,0 is not used. The result is 10 + (300 - 100) /
    // 2 = 110 and 10 + (300 - 50) / 2 = 135 from the screen corner.
    SetFormStateEx(&dialog, QStringLiteral("0,0,100,50,False"), fsoCenterOnMainForm);
    EXPECT_EQ(dialog.geometry().topLeft(), QPoint(screen.left() + 110, screen.top() + 135));
}

} // namespace
