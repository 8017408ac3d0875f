#include "app/options/ApplyOptions.h"

#include "app/options/OptionsDlgEx.h"
#include "core/format/FormatSettings.h"
#include "core/gui/StyleMenu.h"
#include "core/options/AppOptionHandler.h"
#include "core/settings/RegistryStorage.h"
#include "core/text/CaseUtils.h"
#include "db/ZConnMngr.h"
#include "db/access/ZConnection.h"
#include "sql/editor/EditorControl.h"
#include "tests/core_gui/ModalHelper.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>

// Lets a failed comparison print readable text. It must stay outside the unnamed namespace below:
// GoogleTest finds it by argument-dependent lookup, which for QString searches the global
// namespace only.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A key of the tests' own, since SetUp deletes it with all it holds.
const QString Key = QStringLiteral("\\Software\\OlvarinTest\\Skarvel2Apply");
const QString Section = QStringLiteral("Options");

// Records what the options asked of the window.
class TRecordingWindow : public IOptionsWindow
{
public:
    void SetViewToggles(const TEditorViewOptions &view) override
    {
        View = view;
        ++ViewCalls;
    }
    void PullOptionsOfEveryTab() override { ++Pulls; }
    // Hands out the pointers that a test has put in; the editors belong to that test.
    QList<TEditorControl *> Editors() override { return EditorList; }
    void SetWorkspaceExtension(const QString &extension) override { WorkspaceExtension = extension; }
    // Appending instead of overwriting lets a test tell from one list both how often the call came
    // and with what values; an empty list means it never came.
    void SetupFavorites(const TFavoritesSetup &setup) override { Favorites.append(setup); }
    QString AutoSaveDir() const override { return AutoSave; }
    void SetAutoSaveDir(const QString &folder) override
    {
        AutoSave = folder;
        ++AutoSaveCalls;
    }
    void SetTabRow(const TTabRowLook &look) override
    {
        TabRow = look;
        ++TabRowCalls;
    }
    void BindRecentLists(int maxEntries) override { RecentBindings.append(maxEntries); }
    void RunIconSizeAction(int iconSize) override { IconActions.append(iconSize); }
    void UpdateDockColor() override { ++DockColours; }
    bool AnyTabBusy() const override { return Busy; }
    bool AnyTabInEditMode() const override { return Editing; }
    void RefreshSQLBuilder() override { ++BuilderRefreshes; }

    TEditorViewOptions View;
    int ViewCalls = 0;
    int Pulls = 0;
    QList<TEditorControl *> EditorList;
    QString WorkspaceExtension;
    QList<TFavoritesSetup> Favorites;
    // A marker that no option yields, so that being set to an empty folder can be told from never
    // being set.
    QString AutoSave = QStringLiteral("<unset>");
    int AutoSaveCalls = 0;
    TTabRowLook TabRow;
    int TabRowCalls = 0;
    QList<int> RecentBindings;
    QList<int> IconActions;
    int DockColours = 0;
    // This flag and the next are inputs: a test sets them to play a running or an editing tab, and
    // the code under test reads them.
    bool Busy = false;
    bool Editing = false;
    int BuilderRefreshes = 0;
};

// Gives each test a fresh handler with the default options and an empty recording window.
class ApplyOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Deleted before the handler is created, so that values left by an earlier test or an
        // aborted run cannot pass for defaults.
        store->DeleteKey(Key);
        options = std::make_unique<TAppOptionHandler>(store, Key, Section);
        options->SetupOptions();
    }
    void TearDown() override
    {
        // Formats and current folder belong to the process, so a change made in one test would
        // otherwise leak into the next.
        FormatSettings() = savedFormats;
        QDir::setCurrent(savedDir);
    }
    // As the options command leaves the handler before the dialog opens.
    void dialogOpened() { options->ClearAllModifiedFlags(); }

    QString stored(const QString &name) const
    {
        return store->ReadString(Key + u'\\' + Section, name, QStringLiteral("<none>"));
    }

    IOLStoragePtr store = std::make_shared<TRegStorage>();
    std::unique_ptr<TAppOptionHandler> options;
    TRecordingWindow window;
    // Taken when the fixture is constructed, before SetUp and the test body can change the
    // formats; the folder below is saved the same way.
    TFormatSettings savedFormats = FormatSettings();
    QString savedDir = QDir::currentPath();
};

TEST_F(ApplyOptionsTest, AtStartupEverythingIsApplied)
{
    options->SetOption(QStringLiteral("ShowLineNumbers"), QStringLiteral("1"));
    options->SetOption(QStringLiteral("FavoritesRoot"), QStringLiteral("/fav/"));
    options->SetOption(QStringLiteral("TabStyle"), QStringLiteral("Slanted sides"));
    options->SetOption(QStringLiteral("TabsOnTop"), QStringLiteral("0"));
    options->SetOption(QStringLiteral("KeywordCasePastes"), QStringLiteral("Lowercase"));
    options->SetOption(QStringLiteral("TableCasePastes"), QStringLiteral("Uppercase"));
    // No flags are cleared first: with true, untouched defaults are applied as well as the options
    // set above.
    ApplyOptions(window, *options, true);
    EXPECT_TRUE(window.View.LineNumbers);
    EXPECT_FALSE(window.View.Bookmarks);
    EXPECT_EQ(window.Pulls, 1);
    EXPECT_EQ(window.WorkspaceExtension, QStringLiteral(".KWF"));
    ASSERT_EQ(window.Favorites.size(), 1);
    // Only the root was set by this test; the other values are the defaults from SetupOptions().
    EXPECT_EQ(window.Favorites[0], (TFavoritesSetup{QStringLiteral("/fav/"), QStringLiteral("SQL"),
                                                    QStringLiteral(".KWF"), 12, 63, 28}));
    EXPECT_EQ(window.AutoSaveCalls, 1);
    // The empty default was really passed on, as it has replaced the "<unset>" marker.
    EXPECT_EQ(window.AutoSave, QString());
    EXPECT_EQ(window.TabRow, (TTabRowLook{TTabShape::Slanted, false, false}));
    EXPECT_EQ(window.RecentBindings, QList<int>{20});
    EXPECT_EQ(window.IconActions, QList<int>{1});
    EXPECT_EQ(window.DockColours, 1);
    // The paste cases are not kept in the window; they are read back through free functions.
    EXPECT_EQ(GetKeywordPasteCase(), ccLower);
    EXPECT_EQ(GetTablePasteCase(), ccUpper);
}

// After the dialog only the changed options reach the window; the steps that
// always run still do.
TEST_F(ApplyOptionsTest, AfterTheDialogOnlyTheChangedOptionsAreApplied)
{
    ApplyOptions(window, *options, true);
    // Drops the start-up records, so the counts below belong to the later passes alone.
    window = TRecordingWindow{};
    // Matches the empty option. The fresh "<unset>" marker would differ from it, and the pass
    // could then not be expected to leave the folder alone.
    window.AutoSave = QString();

    dialogOpened();
    ApplyOptions(window, *options, false);
    EXPECT_TRUE(window.Favorites.isEmpty());
    EXPECT_TRUE(window.RecentBindings.isEmpty());
    EXPECT_TRUE(window.IconActions.isEmpty());
    EXPECT_EQ(window.AutoSaveCalls, 0);
    // Nothing was changed, yet these four steps run once on each pass.
    EXPECT_EQ(window.Pulls, 1);
    EXPECT_EQ(window.ViewCalls, 1);
    EXPECT_EQ(window.TabRowCalls, 1);
    EXPECT_EQ(window.DockColours, 1);

    dialogOpened();
    options->SetOption(QStringLiteral("MaxMRUFiles"), QStringLiteral("7"));
    ApplyOptions(window, *options, false);
    // One entry and no favourites: the changed limit causes a rebinding and nothing else.
    EXPECT_EQ(window.RecentBindings, QList<int>{7});
    EXPECT_TRUE(window.Favorites.isEmpty());

    dialogOpened();
    options->SetOption(QStringLiteral("FavoritesFilters"), QStringLiteral("SQL,DDL"));
    options->SetOption(QStringLiteral("AutoSaveDir"), QStringLiteral("/saves/"));
    ApplyOptions(window, *options, false);
    ASSERT_EQ(window.Favorites.size(), 1);
    EXPECT_EQ(window.Favorites[0].Filters, QStringLiteral("SQL,DDL"));
    EXPECT_EQ(window.AutoSave, QStringLiteral("/saves/"));
    // Still the single 7 from the previous pass, because clearing the flags made that change count
    // as old.
    EXPECT_EQ(window.RecentBindings, QList<int>{7});
}

TEST_F(ApplyOptionsTest, SmallRulesOfTheOptions)
{
    // An empty extension falls back to KWF and is written back to the option. The function returns
    // it with a dot and in capitals, so "wsp" gives ".WSP".
    options->SetOption(QStringLiteral("WorkspaceExtension"), QString());
    EXPECT_EQ(ApplyWorkspaceExtension(*options), QStringLiteral(".KWF"));
    EXPECT_EQ(options->GetOption(QStringLiteral("WorkspaceExtension")), QStringLiteral("KWF"));
    options->SetOption(QStringLiteral("WorkspaceExtension"), QStringLiteral("wsp"));
    EXPECT_EQ(ApplyWorkspaceExtension(*options), QStringLiteral(".WSP"));

    // Text that is no number and an empty value both give 9, which is not the option's default of
    // 20.
    options->SetOption(QStringLiteral("MaxMRUFiles"), QStringLiteral("many"));
    EXPECT_EQ(MaxRecentEntries(*options), 9);
    options->SetOption(QStringLiteral("MaxMRUFiles"), QString());
    EXPECT_EQ(MaxRecentEntries(*options), 9);
    options->SetOption(QStringLiteral("MaxMRUFiles"), QStringLiteral("20"));
    EXPECT_EQ(MaxRecentEntries(*options), 20);

    // Duplicates are dropped regardless of case and the first spelling stays: nvl2 wins over NVL2,
    // and Apply over apply. The result is sorted, with the leading minus kept as part of the word.
    options->SetOption(QStringLiteral("AddedKeywords"), QStringLiteral("nvl2,-DECODE,Apply,NVL2,apply"));
    EXPECT_EQ(AddedKeywordList(*options), QStringList({"-DECODE", "Apply", "nvl2"}));

    // The last pair is an unknown style name, which falls back to the rounded shape.
    for (const auto &[style, shape] : {std::pair{"Notched Right Side", TTabShape::Notched},
                                       std::pair{"Slanted sides", TTabShape::Slanted},
                                       std::pair{"Rounded sides", TTabShape::Rounded},
                                       std::pair{"odd", TTabShape::Rounded}}) {
        options->SetOption(QStringLiteral("TabStyle"), QLatin1String(style));
        EXPECT_EQ(TabRowLook(*options).Shape, shape) << style;
    }
    EXPECT_EQ(IconSizePixels(0), 16);
    EXPECT_EQ(IconSizePixels(2), 32);
    // An index past the known sizes gives 0 instead of the nearest size.
    EXPECT_EQ(IconSizePixels(3), 0);
}

// An empty extension is written back as "KWF" when options are applied.
TEST_F(ApplyOptionsTest, AnEmptyWorkspaceExtensionBecomesKWF)
{
    dialogOpened();
    options->SetOption(QStringLiteral("WorkspaceExtension"), QString());
    ApplyOptions(window, *options, false);
    EXPECT_EQ(options->GetOption(QStringLiteral("WorkspaceExtension")), QStringLiteral("KWF"));
    EXPECT_EQ(window.WorkspaceExtension, QStringLiteral(".KWF"));
    // The favourites carry the extension too, so changing it sets them up again, already with the
    // corrected value.
    ASSERT_EQ(window.Favorites.size(), 1);
    EXPECT_EQ(window.Favorites[0].WorkspaceExtension, QStringLiteral(".KWF"));
}

TEST_F(ApplyOptionsTest, FavouritesAsDefaultDirectory)
{
    const QString root = OLTest::makeTempDir();
    QDir(root).mkpath(QStringLiteral("scripts"));
    // The root option below is relative, so it is resolved against this folder: "scripts" becomes
    // the folder just created. TearDown goes back to the old one.
    QDir::setCurrent(root);
    options->SetOption(QStringLiteral("FavAsDefault"), QStringLiteral("1"));
    options->SetOption(QStringLiteral("FavoritesRoot"), QStringLiteral("scripts"));
    ApplyOptions(window, *options, true);
    // Compared in canonical form because the temporary folder may be reached through a symbolic
    // link, while the current path is reported resolved.
    EXPECT_EQ(QDir::currentPath(), QDir(root + QStringLiteral("/scripts")).canonicalPath());
}

// The program's formats and the connection's display and edit formats, which
// the grid's cells are written and read with.
TEST_F(ApplyOptionsTest, DateAndTimeFormatsReachTheProgramAndTheGrid)
{
    // A fresh manager gives the test a connection of its own; the previous one is held here and
    // put back at the end.
    auto previous = SetConnManager(std::make_unique<TZConnManager>());
    dialogOpened();
    // One option feeds several values: the date format also sets the separator, here the dot, and
    // both the display and the edit format of the connection.
    options->SetOption(QStringLiteral("DefaultDataDateFormat"), QStringLiteral("dd.mm.yyyy"));
    options->SetOption(QStringLiteral("DefaultDataTimeFormat"), QStringLiteral("hh:mm:ss"));
    ApplyOptions(window, *options, false);
    EXPECT_EQ(FormatSettings().ShortDateFormat, QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(FormatSettings().DateSeparator, u'.');
    // The minutes are rewritten: "mm" stands for the month in these formats, so hh:mm:ss is stored
    // as hh:nn:ss.
    EXPECT_EQ(FormatSettings().LongTimeFormat, QStringLiteral("hh:nn:ss"));
    EXPECT_EQ(FormatSettings().TimeSeparator, u':');
    const TZFormats &formats = GetConnManager()->ZConn().formats();
    EXPECT_EQ(formats.displayDate.format, QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(formats.editDate.format, QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(formats.displayTime.format, QStringLiteral("hh:nn:ss"));

    // Cleared again: the locale's formats.
    dialogOpened();
    // Only the date is cleared. An empty value means the locale's format, for the program and the
    // connection alike.
    options->SetOption(QStringLiteral("DefaultDataDateFormat"), QString());
    ApplyOptions(window, *options, false);
    EXPECT_EQ(FormatSettings().ShortDateFormat, LocaleFormatSettings().ShortDateFormat);
    EXPECT_EQ(GetConnManager()->ZConn().formats().displayDate.format, LocaleFormatSettings().ShortDateFormat);
    SetConnManager(std::move(previous));
}

// A toggle takes a shorter way than the dialog: a single call stores the option and updates the
// editors, without ApplyOptions().
TEST_F(ApplyOptionsTest, AViewToggleIsWrittenAtOnceAndReachesEveryEditor)
{
    TEditorControl first, second;
    window.EditorList = {&first, &second};
    EditorViewToggled(window, *options, QStringLiteral("ShowLineNumbers"), true);
    EXPECT_EQ(stored(QStringLiteral("ShowLineNumbers")), QStringLiteral("1"));
    for (TEditorControl *e : {&first, &second}) {
        EXPECT_TRUE(e->GutterVisible());
        EXPECT_TRUE(e->GutterBandVisible(gbLineNumbers));
        // The gutter is shown for the line numbers alone; the band for marks stays hidden while
        // its own option is off.
        EXPECT_FALSE(e->GutterBandVisible(gbMarks));
    }
    EditorViewToggled(window, *options, QStringLiteral("ShowSpecialChars"), true);
    // One option drives two editor settings, the visible blanks and the visible line ends.
    EXPECT_EQ(second.whitespaceVisibility(), QsciScintilla::WsVisible);
    EXPECT_TRUE(second.eolVisibility());
    EditorViewToggled(window, *options, QStringLiteral("ShowLineNumbers"), false);
    // Switching back off leaves no stored value at all, not a "0".
    EXPECT_EQ(stored(QStringLiteral("ShowLineNumbers")), QStringLiteral("<none>"));
    // With its last band gone, the gutter disappears as well.
    EXPECT_FALSE(first.GutterVisible());
}

// Large icons are written at once; the menu bar's toolbar (tagged -1) keeps
// its 16-pixel images, as does a toolbar that is not customizable.
TEST_F(ApplyOptionsTest, LargeIconsWriteIconSizeAtOnce)
{
    QToolBar standard, menuBar, fixed;
    for (QToolBar *bar : {&standard, &menuBar, &fixed})
        bar->setIconSize(QSize(16, 16));
    menuBar.setProperty("Tag", -1);
    fixed.setProperty("Customizable", false);
    // The argument is the index of the size and the result its pixels: 2 gives 32. The option
    // stores the index.
    EXPECT_EQ(IconSizeChosen(*options, 2, {&standard, &menuBar, &fixed}), 32);
    EXPECT_EQ(standard.iconSize(), QSize(32, 32));
    EXPECT_EQ(menuBar.iconSize(), QSize(16, 16));
    EXPECT_EQ(fixed.iconSize(), QSize(16, 16));
    EXPECT_EQ(stored(QStringLiteral("IconSize")), QStringLiteral("2"));
    EXPECT_EQ(options->GetOption(QStringLiteral("IconSize")), QStringLiteral("2"));
    // "IconSize" is applied at start-up only.
    ApplyOptions(window, *options, false);
    EXPECT_TRUE(window.IconActions.isEmpty());
}

TEST_F(ApplyOptionsTest, AThemeChangeIsRefusedWhileATabRunsOrEdits)
{
    const QString before = TOLStyleSimpleMenu::ActiveStyleName();
    {
        OLTest::ScriptedDialogs dialogs;
        // Answers are used in the order given, so the message for a running script comes first, as
        // the test sets Busy before Editing.
        dialogs.AnswerMessage(mrOk, QStringLiteral("Theme can not be changed while a script is running.."));
        dialogs.AnswerMessage(mrOk, QStringLiteral("Theme can not be changed while any tab is in edit mode."));
        window.Busy = true;
        EXPECT_FALSE(ChangeTheme(window, *options, QStringLiteral("Charcoal Dark Slate")));
        window.Busy = false;
        window.Editing = true;
        EXPECT_FALSE(ChangeTheme(window, *options, QStringLiteral("Charcoal Dark Slate")));
        EXPECT_EQ(dialogs.Asked()[1].Message().DlgType, mtWarning);
    }
    EXPECT_EQ(TOLStyleSimpleMenu::ActiveStyleName(), before);
    // A refused change stops before any tab's options are pulled.
    EXPECT_EQ(window.Pulls, 0);
    window.Editing = false;
    // An unknown theme is refused by the return value alone; no dialog is scripted for it.
    EXPECT_FALSE(ChangeTheme(window, *options, QStringLiteral("No Such Style")));
    EXPECT_TRUE(ChangeTheme(window, *options, QStringLiteral("Charcoal Dark Slate")));
    EXPECT_EQ(TOLStyleSimpleMenu::ActiveStyleName(), QStringLiteral("Charcoal Dark Slate"));
    // One pull and one refresh in total, so the unknown name above caused none.
    EXPECT_EQ(window.Pulls, 1);
    EXPECT_EQ(window.BuilderRefreshes, 1);
    // The active theme is shared by the process, so the one found at the start is restored.
    TOLStyleSimpleMenu::ActivateStyle(before);
}

// The whole command: a change of "MaxMRUFiles" in the dialog rebinds both
// recent lists and leaves the favourites alone; Cancel applies nothing.
TEST_F(ApplyOptionsTest, TheOptionsCommandAppliesWhatTheDialogChanged)
{
    ApplyOptions(window, *options, true);
    window = TRecordingWindow{};
    window.AutoSave = QString();
    // Queued before the command starts, because the command does not return until its dialog is
    // closed.
    OLTest::WhenModal([](QWidget *w) {
        auto *d = qobject_cast<TOptionsDlgEx *>(w);
        ASSERT_TRUE(d);
        // The last argument, true, makes the dialog open on this page.
        EXPECT_EQ(d->CurrentPageName(), QStringLiteral("SQLBuilder"));
        d->findChild<QSpinBox *>(QStringLiteral("MaxMRUFiles"))->setValue(12);
        d->OkButton->click();
    });
    EXPECT_TRUE(RunOptionsDialog(window, *options, nullptr, true));
    EXPECT_EQ(window.RecentBindings, QList<int>{12});
    EXPECT_TRUE(window.Favorites.isEmpty());
    EXPECT_EQ(window.Pulls, 1);

    OLTest::WhenModal([](QWidget *w) { qobject_cast<TOptionsDlgEx *>(w)->CancelButton->click(); });
    EXPECT_FALSE(RunOptionsDialog(window, *options, nullptr));
    // The count has not moved: after Cancel even the steps that otherwise run on each pass are
    // skipped.
    EXPECT_EQ(window.Pulls, 1);
}

} // namespace
