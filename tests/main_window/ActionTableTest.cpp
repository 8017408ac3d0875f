/*
 * Checks the window's commands from three sides: the static list, the stored shortcuts, and the
 * enabled state and effect of each tested command. Each test builds its own window and looks
 * actions up by name, so the name ties together table row, settings entry, handler and enable
 * rule. An action needs a bound handler before it can be enabled, and its rules are then evaluated
 * again on MainActionListUpdate. The later tests replace the window's FocusedWidget hook with a
 * lambda over a local pointer, so they choose the target of the edit commands without real
 * keyboard focus.
 */
#include "MainWindowFixture.h"

#include "app/MainActionTable.h"
#include "core/gui/ActionListHelper.h"
#include "core/gui/ShortcutCodes.h"
#include "core/settings/StorageInterface.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSet>

using namespace OLTest;

namespace {

// One row of the expected list. The position of a row counts as well, because the test compares
// row i with entry i of the window's action list.
struct TExpectedAction
{
    const char *Name;
    const char *Category;
    const char *Shortcut;   // as a user reads it; empty: none
};

// Every command of the window with its category and default shortcut, in
// list order.
const TExpectedAction kExpected[] = {
    {"FileNewAction", "File", "Ctrl+N"},
    {"FileOpenAction", "File", "Ctrl+O"},
    {"FileSaveAction", "File", "Ctrl+S"},
    {"FileSaveAsAction", "File", "Shift+Ctrl+S"},
    {"FileCloseTabAction", "File", "Ctrl+F4"},
    {"FileCloseAllAction", "File", "Shift+Ctrl+F4"},
    {"FileOpenWorspaceAction", "File", "Ctrl+W"},
    {"FileSaveWorkspaceAction", "File", "Shift+Ctrl+W"},
    {"FileWorkspaceSaveAsAction", "File", ""},
    {"FileCloseWorkspaceAction", "File", ""},
    {"FileLoginAction", "File", "Ctrl+L"},
    {"FileLogoutAction", "File", "Shift+Ctrl+D"},
    {"FilePageSettingsAction", "File", ""},
    {"FilePrintPreviewAction", "File", ""},
    {"PrintPreviewResultsAction", "File", ""},
    {"FilePrintSQLAction", "File", ""},
    {"FilePrintResultsAction", "File", ""},
    {"FileClearRecentFilesAction", "File", ""},
    {"FileClearRecentWorkspacesAction", "File", ""},
    {"FileExitAction", "File", ""},
    {"EditUndoAction", "Edit", "Ctrl+Z"},
    {"EditRedoAction", "Edit", "Shift+Ctrl+Z"},
    {"EditCutAction", "Edit", "Ctrl+X"},
    {"EditCopyAction", "Edit", "Ctrl+C"},
    {"EditGridCopyAction", "Edit", ""},
    {"EditGridCopyAllAction", "Edit", ""},
    {"EditGridCopySelAction", "Edit", ""},
    {"EditGridCopyAllWTAction", "Edit", ""},
    {"EditGridCopyTitlesAction", "Edit", ""},
    {"EditGridCopyTitlesCommaAction", "Edit", ""},
    {"EditPasteAction", "Edit", "Ctrl+V"},
    {"EditSelectAllAction", "Edit", "Ctrl+A"},
    {"EditLangAction", "Edit", ""},
    {"EditLangCopyAction", "Edit", "Shift+Ctrl+C"},
    {"EditLangPasteAction", "Edit", "Shift+Ctrl+V"},
    {"EditFindAction", "Edit", "Ctrl+F"},
    {"EditFindNextAction", "Edit", "F3"},
    {"EditReplaceAction", "Edit", "Ctrl+R"},
    {"EditMultilineReplaceAction", "Edit", ""},
    {"EditBlockIndentAction", "Edit", "Ctrl+I"},
    {"EditBlockUnindentAction", "Edit", "Ctrl+U"},
    {"EditCommentAction", "Edit", "Ctrl+-"},
    {"EditUncommentAction", "Edit", "Shift+Ctrl+-"},
    {"EditToggleCaseAction", "Edit", "Ctrl+T"},
    {"EditGotoLineNumberAction", "Edit", ""},
    {"EditReformatSQLAction", "Edit", "Shift+Ctrl+F"},
    {"EditSQLFormatOptionsAction", "Edit", ""},
    {"EditSQLFormatCaseOnlyAction", "Edit", ""},
    {"ScriptRunAction", "Script", "F5"},
    {"ScriptRunFromCaretAction", "Script", "F6"},
    {"ScriptRunSingleAction", "Script", "F7"},
    {"ScriptRunSelectionAction", "Script", "Ctrl+F7"},
    {"ScriptRunEditAction", "Script", "Ctrl+E"},
    {"ScriptRunEditSingleAction", "Script", "Shift+Ctrl+E"},
    {"ScriptScanToggleAction", "Script", ""},
    {"ScriptBindPromptingToggleAction", "Script", ""},
    {"ScriptIgnoreErrorsAction", "Script", ""},
    {"ScriptAliasListAction", "Script", ""},
    {"ScriptPromptVarsEditAction", "Script", ""},
    {"ScriptPromptVarsClearAction", "Script", ""},
    {"ScriptBindVarsClearAction", "Script", ""},
    {"ScriptStartTransactionAction", "Script", ""},
    {"ScriptCommitAction", "Script", "Ctrl+F5"},
    {"ScriptRollbackAction", "Script", "Ctrl+F6"},
    {"ScriptStopAction", "Script", ""},
    {"GridShowCellDetailsAction", "DataGrid", ""},
    {"GridTransposeAction", "DataGrid", ""},
    {"GridAlignLeftAction", "DataGrid", ""},
    {"GridAlignCenterAction", "DataGrid", ""},
    {"GridAlignRightAction", "DataGrid", ""},
    {"GridAutosizeAllAction", "DataGrid", ""},
    {"GridAutosizeDataAction", "DataGrid", ""},
    {"GridAutosizeCaptionsAction", "DataGrid", ""},
    {"GridFormatColumnAction", "DataGrid", ""},
    {"GridClearFormatAction", "DataGrid", ""},
    {"GridFilterLikeCurrentAction", "DataGrid", ""},
    {"GridClearFilterAction", "DataGrid", ""},
    {"GridSortAscendingAction", "DataGrid", ""},
    {"GridSortDescendingAction", "DataGrid", ""},
    {"ResultsFetchAllAction", "Results", "F8"},
    {"ResultsGridClearAction", "Results", ""},
    {"ResultsExportExcelAction", "Results", "Ctrl+Alt+E"},
    {"ResultsExportOCalcAction", "Results", ""},
    {"ResultsExportExcelFileAction", "Results", ""},
    {"ResultsExportXMLAction", "Results", ""},
    {"ResultsExportCSVAction", "Results", ""},
    {"ResultsFindAction", "Results", ""},
    {"ResultsGotoRecordAction", "Results", "Ctrl+G"},
    {"ResultsAdvancedExportAction", "Results", ""},
    {"ResultsExportBLOBAction", "Results", "Ctrl+Alt+B"},
    {"ViewBookMarksAction", "View", ""},
    {"ViewLineNumbersAction", "View", ""},
    {"ViewEditTrackerAction", "View", ""},
    {"ViewIndentGuidesAction", "View", ""},
    {"ViewSpecialCharsAction", "View", ""},
    {"ViewDBOutputAction", "View", ""},
    {"ViewSQLBuilderAction", "View", "F9"},
    {"ViewCellDetailsAction", "View", "Ctrl+F11"},
    {"ViewToggleGridViewAction", "View", "F12"},
    {"ViewNextTabAction", "View", "Ctrl+Tab"},
    {"ViewPrevTabAction", "View", "Shift+Ctrl+Tab"},
    {"ViewTabNamesAction", "View", ""},
    {"ViewRenameTabAction", "View", ""},
    {"ViewToggleSQLPositionAction", "View", ""},
    {"ViewScratchDataAction", "View", "F11"},
    {"ViewGridAction", "View", ""},
    {"ViewTextAction", "View", ""},
    {"ViewLogAction", "View", ""},
    {"ViewSmallIconsAction", "View", ""},
    {"ViewMediumIconsAction", "View", ""},
    {"ViewLargeIconsAction", "View", ""},
    {"ToolsEditShortcutsAction", "Tools", ""},
    {"ToolsAppOptionsAction", "Tools", ""},
    {"FavRefreshAction", "Favorites", ""},
    {"FavOrganizeAction", "Favorites", ""},
    {"FavAutoRunAction", "Favorites", ""},
    {"FavOpenIntoCurrentAction", "Favorites", ""},
    {"HelpAction", "Help", "F1"},
    {"HelpShowCommandsAction", "Help", ""},
    {"HelpOlvarinWebAction", "Help", ""},
    {"HelpCheckUpdatesAction", "Help", ""},
    {"HelpDiagnosticsAction", "Help", ""},
    {"HelpResetToolbarsAction", "Help", ""},
    {"HelpAboutAction", "Help", ""},
    {"FocusLogin2Action", "Focus", "Ctrl+J"},
    {"FocusResultsAction", "Focus", "Ctrl+D"},
    {"FocusCloseOtherTabsAction", "Focus", ""},
    {"FocusTab1Action", "Focus", "Alt+1"},
    {"FocusTab2Action", "Focus", "Alt+2"},
    {"FocusTab3Action", "Focus", "Alt+3"},
    {"FocusTab4Action", "Focus", "Alt+4"},
    {"FocusTab5Action", "Focus", "Alt+5"},
    {"FocusTab6Action", "Focus", "Alt+6"},
    {"FocusTab7Action", "Focus", "Alt+7"},
    {"FocusTab8Action", "Focus", "Alt+8"},
    {"FocusTab9Action", "Focus", "Alt+9"},
    {"FocusTab10Action", "Focus", "Alt+0"},
    {"FocusPrevTabAction", "Focus", "Ctrl+PgUp"},
    {"FocusNextTabAction", "Focus", "Ctrl+PgDown"},
    {"FocusPrevMatchAction", "Focus", "Ctrl+["},
    {"FocusNextMatchAction", "Focus", "Ctrl+]"},
    {"FocusMatchingBracketAction", "Focus", "Ctrl+B"},
    {"FocusChangeCaptionAction", "Focus", "Ctrl+F1"},
    {"FocusEditorAction", "Focus", "Shift+F2"},
    {"FocusScriptRunSingleNoMoveAction", "Focus", "Shift+F7"},
    {"FocusEditModeLoadBlobAction", "Focus", "Shift+Ctrl+B"},
    {"FocusPasteCSVAction", "Focus", "Ctrl+Alt+V"},
    {"FocusExploreFileAction", "Focus", ""},
    {"FocusSuperSelectAction", "Focus", "Ctrl+M"},
    {"FocusSuperSelectAllAction", "Focus", "Shift+Ctrl+M"},
    {"FocusReplace2Action", "Focus", "Ctrl+H"},
};

// Virtual-key code of the minus key, to be OR-ed with the sc modifier flags. The character '-'
// would not do in its place: its value 0x2D is the Insert key among the virtual-key codes.
constexpr int kVK_OEM_MINUS = 0xBD;

} // namespace

// Walks kExpected and the window's list in step, so a command that is added, dropped, renamed or
// moved shows up here. Adding a command means adding its row at the same position and raising the
// three counts of 151.
TEST_F(MainWindowTest, EveryCommandIsOneNamedActionWithItsCategoryAndShortcut)
{
    auto form = makeWindow();
    ASSERT_EQ(std::size(kExpected), 151u);
    // Must stop the test on failure: the loop reads MainActionList.at(i) up to index 150, which a
    // shorter list does not have.
    ASSERT_EQ(form->MainActionList.size(), 151);
    QSet<QString> names;
    for (size_t i = 0; i < std::size(kExpected); ++i) {
        const TExpectedAction &e = kExpected[i];
        const QString name = QLatin1String(e.Name);
        SCOPED_TRACE(e.Name);
        QAction *a = form->Action(name);
        // The checks below dereference the action, so a name that is not found ends the test here.
        ASSERT_NE(a, nullptr);
        // Compares pointers: the lookup by name and the lookup by position have to lead to the
        // same object, not just to equal ones.
        EXPECT_EQ(form->MainActionList.at(int(i)), a) << "list order";
        EXPECT_EQ(a->objectName(), name);
        EXPECT_EQ(ActionCategory(a), QLatin1String(e.Category));
        // Both sides are compared as key sequences, not as text, so the order of the modifiers
        // does not matter: "Shift+Ctrl+S" in a row equals a shortcut built as Ctrl+Shift+S.
        // PortableText keeps the parsing independent of the language of the system.
        EXPECT_EQ(a->shortcut(), QKeySequence::fromString(QLatin1String(e.Shortcut), QKeySequence::PortableText));
        names.insert(name);
    }
    // A name used twice would enter the set once and leave it smaller than the list, so 151 here
    // proves that the names are unique.
    EXPECT_EQ(names.size(), 151);
    // Lookup takes the exact name. The table spells this command "FileOpenWorspaceAction", and a
    // name that differs from it gives nullptr instead of a near match.
    EXPECT_EQ(form->Action(QStringLiteral("FileOpenWorkspaceAction")), nullptr);

    // The codes the stored settings hold for the less obvious ones.
    EXPECT_EQ(ActionShortCut(form->Action(QStringLiteral("FocusTab10Action"))), TShortCut(scAlt | '0'));
    // Checks the numeric form, which must carry the key code of the minus key and not the
    // character code of '-'.
    EXPECT_EQ(ActionShortCut(form->Action(QStringLiteral("EditCommentAction"))), TShortCut(scCtrl | kVK_OEM_MINUS));
    EXPECT_EQ(ActionShortCut(form->Action(QStringLiteral("EditUncommentAction"))),
              TShortCut(scShift | scCtrl | kVK_OEM_MINUS));
    // 16462 is 0x404E: 0x4000 for Ctrl plus 0x4E, the letter N, which agrees with the "Ctrl+N" of
    // the first row.
    EXPECT_EQ(ActionShortCut(form->FileNewAction), TShortCut(16462));

    // The members the rest of the window uses are the table's actions.
    EXPECT_EQ(form->CloseTabAction, form->Action(QStringLiteral("FileCloseTabAction")));
    EXPECT_EQ(form->CloseOtherTabsAction, form->Action(QStringLiteral("FocusCloseOtherTabsAction")));
    // Guards the at(9) below. The list counts from 0, so index 9 is the tenth tab, the one reached
    // with Alt+0.
    ASSERT_EQ(form->FocusTabActions.size(), 10);
    EXPECT_EQ(form->FocusTabActions.at(9), form->Action(QStringLiteral("FocusTab10Action")));
}

// Covers what the first test leaves out: the number an action carries, whether it can be checked,
// and how it starts in a new window.
TEST_F(MainWindowTest, ActionTableChecksTagsAndRadioGroup)
{
    auto form = makeWindow();
    struct Case { const char *name; int tag; bool checkable; bool checked; };
    // Tags number the variants inside one family and start again at 0 for the next: 0 to 5 for the
    // grid copies, 0 to 2 for the alignments, 0 to 2 for the autosize commands. A tag therefore
    // identifies a variant only together with its family.
    const Case cases[] = {
        {"EditGridCopyAction", 0, false, false},      {"EditGridCopyAllAction", 1, false, false},
        {"EditGridCopySelAction", 2, false, false},   {"EditGridCopyAllWTAction", 3, false, false},
        {"EditGridCopyTitlesAction", 4, false, false}, {"EditGridCopyTitlesCommaAction", 5, false, false},
        {"GridAlignLeftAction", 0, false, false},     {"GridAlignCenterAction", 1, false, false},
        {"GridAlignRightAction", 2, false, false},    {"GridAutosizeAllAction", 0, false, false},
        {"GridAutosizeDataAction", 1, false, false},  {"GridAutosizeCaptionsAction", 2, false, false},
        {"ScriptScanToggleAction", 0, true, true},    {"ScriptBindPromptingToggleAction", 0, true, false},
        {"ScriptIgnoreErrorsAction", 0, true, false}, {"ViewBookMarksAction", 0, true, false},
        {"ViewSpecialCharsAction", 0, true, false},   {"FavAutoRunAction", 0, true, false},
        {"ViewSmallIconsAction", 0, true, false},     {"ViewMediumIconsAction", 0, true, true},
        {"ViewLargeIconsAction", 0, true, false},     {"FileNewAction", 0, false, false},
    };
    for (const Case &c : cases) {
        QAction *a = form->Action(QLatin1String(c.name));
        ASSERT_NE(a, nullptr) << c.name;
        // The tag is kept in the action's data. toInt() also gives 0 when no data was set, so a 0
        // in the table accepts both an explicit zero and none.
        EXPECT_EQ(a->data().toInt(), c.tag) << c.name;
        EXPECT_EQ(a->isCheckable(), c.checkable) << c.name;
        EXPECT_EQ(a->isChecked(), c.checked) << c.name;
    }
    // The icon sizes are one radio group.
    QAction *small = form->Action(QStringLiteral("ViewSmallIconsAction"));
    // Without this check two actions that belong to no group would pass the comparison below, as
    // nullptr equals nullptr.
    ASSERT_NE(small->actionGroup(), nullptr);
    EXPECT_EQ(small->actionGroup(), form->Action(QStringLiteral("ViewLargeIconsAction"))->actionGroup());
    // Medium starts out checked, as the table above shows, so checking Small has to clear it
    // through the group; no other line here touches Medium.
    small->setChecked(true);
    EXPECT_FALSE(form->Action(QStringLiteral("ViewMediumIconsAction"))->isChecked());
    EXPECT_EQ(FindMainActionEntry(QStringLiteral("ViewLargeIconsAction"))->GroupIndex, 99);
    // Matches the distinct categories in kExpected: File, Edit, Script, DataGrid, Results, View,
    // Tools, Favorites, Help and Focus.
    EXPECT_EQ(MainActionCategories().size(), 10);
}

// Stores four situations at once: a changed shortcut, a removed one, an unreadable one, and an
// action without any entry.
TEST_F(MainWindowTest, StoredShortcutsApplyByActionName)
{
    // The values have to be in the storage before makeWindow(), because the checks read the
    // shortcuts straight after the window is built and nothing here asks it to load them again.
    TOlvarinAppManager *app = GetAppManager();
    const QString key = app->RegKey() + QStringLiteral("\\ShortCuts");
    // Names as a store of any letter case keeps them; a removed shortcut is
    // stored as 0; an unreadable value leaves the built-in one.
    app->Storage()->WriteString(key, QStringLiteral("EditCommentAction"), QString::number(scCtrl | 'K'));
    // Written in lower case on purpose: the entry must still reach FileNewAction, whose built-in
    // Ctrl+N would otherwise remain.
    app->Storage()->WriteString(key, QStringLiteral("filenewaction"), QStringLiteral("0"));
    app->Storage()->WriteString(key, QStringLiteral("FileOpenAction"), QStringLiteral("nonsense"));
    auto form = makeWindow();
    // The stored number scCtrl | 'K', written as decimal text, comes back as Ctrl+K and replaces
    // the built-in Ctrl+-.
    EXPECT_EQ(form->Action(QStringLiteral("EditCommentAction"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
    EXPECT_TRUE(form->FileNewAction->shortcut().isEmpty());
    EXPECT_EQ(form->FileOpenAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    // Nothing was stored for this action, so it keeps its default although its counterpart
    // EditCommentAction was changed.
    EXPECT_EQ(form->Action(QStringLiteral("EditUncommentAction"))->shortcut(),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Minus));
    // The entries live in the application's storage and not in the window, so destroying the form
    // would not remove them. The checks above are EXPECTs, which do not leave the test when they
    // fail, so the clean-up is still reached.
    app->Storage()->DeleteKey(key);
}

// Follows one action through its life: without a handler, bound, bound again with a handler that
// throws, and finally the refusal of unknown names.
TEST_F(MainWindowTest, BindingByNameEnablesAndRunsGuarded)
{
    auto form = makeWindow();
    const QString name = QStringLiteral("FocusExploreFileAction");
    QAction *a = form->Action(name);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(form->IsActionBound(name));
    EXPECT_FALSE(a->isEnabled()) << "nothing to run yet";
    // Triggering an action that has no handler must do no harm; this passes when nothing is
    // thrown.
    a->trigger();

    int runs = 0;
    // Binding enables the action at once: the next check comes without a call to
    // MainActionListUpdate in between.
    form->BindAction(name, [&] { ++runs; });
    EXPECT_TRUE(a->isEnabled());
    a->trigger();
    EXPECT_EQ(runs, 1);

    // A later binding replaces the handler; an exception reaches the dialog.
    form->BindAction(name, [] { throw Exception(QStringLiteral("Not today.")); });
    {
        // Lives only for this block, so the scripted answer is in place exactly while the throwing
        // handler runs.
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrOk, QStringLiteral("Not today."));
        // The exception must not leave trigger(), since it would then pass through Qt's signal
        // delivery. It is caught on the way and its text is shown as a message, which the script
        // answers with OK.
        a->trigger();
    }
    // Still 1: the second binding took the place of the first handler and did not add to it.
    EXPECT_EQ(runs, 1);
    // Binding and adding a rule both reject a name that is not in the table with an exception,
    // whereas Action() just returns nullptr for one. A misspelled name is thus noticed where the
    // binding is made.
    EXPECT_THROW(form->BindAction(QStringLiteral("NoSuchAction"), [] {}), Exception);
    EXPECT_THROW(form->AddActionEnableRule(QStringLiteral("NoSuchAction"), [] { return true; }), Exception);
}

// Several rules on one action are combined with AND, and they count only once a handler is bound.
TEST_F(MainWindowTest, EnableRulesDecideWhileBound)
{
    auto form = makeWindow();
    // The rules capture these two flags by reference, so changing a flag takes effect at the next
    // update without adding the rule again.
    bool first = true;
    bool second = true;
    const QString bound = QStringLiteral("FocusExploreFileAction");
    const QString unbound = QStringLiteral("FocusPasteCSVAction");
    form->BindAction(bound, [] {});
    form->AddActionEnableRule(bound, [&] { return first; });
    form->AddActionEnableRule(bound, [&] { return second; });
    // A rule that always says yes, on an action without a handler: it must stay disabled in every
    // round of the loop.
    form->AddActionEnableRule(unbound, [] { return true; });
    struct Case { bool first, second, enabled; };
    // The last case repeats the first to show that a disabled action comes back. With {false,
    // true} or {true, false} one refusing rule is enough to disable it.
    for (const Case &c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
        first = c.first;
        second = c.second;
        form->MainActionListUpdate();
        EXPECT_EQ(form->Action(bound)->isEnabled(), c.enabled) << c.first << c.second;
        EXPECT_FALSE(form->Action(unbound)->isEnabled());
    }
    // The loop ended with both flags true, so the older rules still agree and only the throwing
    // one can disable the action. A rule that throws counts as a no, and the exception must not
    // escape from the update.
    form->AddActionEnableRule(bound, []() -> bool { throw Exception(QStringLiteral("gone")); });
    form->MainActionListUpdate();
    EXPECT_FALSE(form->Action(bound)->isEnabled());
}

// Goes through the targets in turn, no tab, another control, no focus and the editor, and compares
// the five edit commands as one list each time.
TEST_F(MainWindowTest, UpdateRuleFollowsTheFocusedControl)
{
    auto form = makeWindow();
    QWidget *focus = nullptr;
    // Captures the pointer by reference, so assigning to focus is enough to move the focus as the
    // window sees it.
    form->FocusedWidget = [&] { return focus; };
    // This order fixes the positions in the expected lists: undo, redo, cut, copy, paste.
    const char *names[] = {"EditUndoAction", "EditRedoAction", "EditCutAction", "EditCopyAction", "EditPasteAction"};
    auto states = [&] {
        QList<bool> out;
        // The states are computed by the update and not when they are read, so every sample has to
        // start with one.
        form->MainActionListUpdate();
        for (const char *n : names)
            out.append(form->Action(QLatin1String(n))->isEnabled());
        return out;
    };
    QApplication::clipboard()->setText(QStringLiteral("from elsewhere"));
    // Gives a clipboard change notification that is still queued the chance to arrive before the
    // first sample.
    QCoreApplication::processEvents();

    // No tab: none of them.
    EXPECT_EQ(states(), (QList<bool>{false, false, false, false, false}));

    TTabForm *t = form->CreateTab();
    TEditorControl *editor = t->ScriptText;
    // Declared after form, so it is destroyed first and takes itself out of the parent. In the
    // opposite order the window would delete an object that lives on the stack.
    QLineEdit other(form.get());

    // Another control has the focus: all of them, they act on it.
    focus = &other;
    EXPECT_EQ(states(), (QList<bool>{true, true, true, true, true}));
    focus = nullptr;
    // With a tab open, having no focused control at all counts like having another control, and
    // not like having no tab.
    EXPECT_EQ(states(), (QList<bool>{true, true, true, true, true}));

    // The editor has the focus: its own state, and the clipboard's.
    focus = editor;
    // The editor is empty: nothing to undo, redo, cut or copy. Paste is on only because of the
    // text put on the clipboard above.
    EXPECT_EQ(states(), (QList<bool>{false, false, false, false, true}));
    editor->SetText(QStringLiteral("select 1"));
    editor->selectAll();
    // Setting the text left a step to undo, and the selection turns on cut and copy; nothing has
    // been undone yet, so redo stays off.
    EXPECT_EQ(states(), (QList<bool>{true, false, true, true, true}));
    editor->undo();
    // Collapses the selection to the start, so that cut and copy do not depend on what undo leaves
    // selected.
    editor->setSelection(0, 0, 0, 0);
    EXPECT_EQ(states(), (QList<bool>{false, true, false, false, true}));
    QApplication::clipboard()->clear();
    QCoreApplication::processEvents();
    // Only paste differs from the sample before, as only the clipboard has changed.
    EXPECT_EQ(states(), (QList<bool>{false, true, false, false, false}));
}

// The steps build on each other, each using the text, selection or clipboard left by the one
// before, so their order matters.
TEST_F(MainWindowTest, EditCommandsActOnTheFocusedControl)
{
    auto form = makeWindow();
    form->CreateTab();
    QLineEdit line(form.get());
    line.setText(QStringLiteral("abc"));
    QWidget *focus = &line;
    form->FocusedWidget = [&] { return focus; };
    // Brings the enabled states in line with the line edit before the commands are triggered
    // directly; the test asks for no further update between them.
    form->MainActionListUpdate();
    auto run = [&](const char *name) { form->Action(QLatin1String(name))->trigger(); };

    run("EditSelectAllAction");
    EXPECT_EQ(line.selectedText(), QStringLiteral("abc"));
    run("EditCopyAction");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("abc"));
    run("EditCutAction");
    EXPECT_EQ(line.text(), QString());
    run("EditUndoAction");
    EXPECT_EQ(line.text(), QStringLiteral("abc"));
    // Puts the cursor at the end and drops any selection the undo brought back. Pasting over a
    // selected "abc" would give "abc" again instead of "abcabc".
    line.setCursorPosition(3);
    run("EditPasteAction");
    EXPECT_EQ(line.text(), QStringLiteral("abcabc"));

    // A control without such commands ignores them.
    QWidget plain(form.get());
    // Redirects the commands through the captured pointer. The line edit keeping its text shows
    // that paste does not fall back to the earlier target.
    focus = &plain;
    run("EditPasteAction");
    EXPECT_EQ(line.text(), QStringLiteral("abcabc"));
}
