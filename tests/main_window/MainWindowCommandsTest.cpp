/*
 * Drives the main window's commands the way a user would, by triggering named actions on a window
 * from the fixture and looking at menus, tabs, editor, clipboard or connection afterwards.
 * Questions and messages are answered by ScriptedDialogs, whose answers are queued before the
 * action that asks, since a modal dialog has to be closed before trigger() returns. Commands act
 * on the current tab or check all tabs first, so the order in which tabs are created, made busy or
 * put into editing decides what a test sees. Tests that concern saved state build several windows
 * one after the other.
 */
#include "MainWindowFixture.h"

#include "TabGridSupport.h"
#include "core/gui/ActionListHelper.h"
#include "core/gui/ShellExecute.h"
#include "core/settings/RegistryStorage.h"
#include "db/access/ZConnection.h"
#include <QLabel>
#include "sql/SQLFormatterOptions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

using namespace OLTest;

namespace {

// Turns a menu or toolbar into a list that can be compared in order: "-" for a separator, the
// menu's object name in brackets for an entry with a submenu, and otherwise the action's own
// object name. Captions play no part, so rewording one does not break the tables.
QStringList actionNames(const QList<QAction *> &actions)
{
    QStringList out;
    for (QAction *a : actions) {
        if (a->isSeparator())
            out.append(QStringLiteral("-"));
        else if (a->menu())
            out.append(QStringLiteral("[") + a->menu()->objectName() + u']');
        else
            out.append(a->objectName());
    }
    return out;
}

// Every action a menu shows, submenus included.
void collect(const QMenu *menu, QSet<QAction *> &into)
{
    // A submenu's own entry is not collected, only what lies below it. The set is added to and
    // never cleared, so several menus can be gathered into one, and an action found in two of them
    // counts once.
    for (QAction *a : menu->actions()) {
        if (a->menu())
            collect(a->menu(), into);
        else if (!a->isSeparator())
            into.insert(a);
    }
}

} // namespace

// Compares the built window with fixed tables: menu titles, where each action can be reached, the
// Script menu, the toolbars, the context menus and the toolbar menu. A command added, moved or
// removed in one of the listed bars or menus needs its table changed too.
TEST_F(MainWindowTest, MenusToolbarsAndPopupsShowTheTable)
{
    auto form = makeWindow();
    QMenuBar *bar = form->menuBar();
    EXPECT_EQ(bar->objectName(), QStringLiteral("MainMenuToolbar"));
    QStringList titles;
    for (QAction *a : bar->actions())
        titles.append(a->text());
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&Script", "&Results", "&View", "&Tools", "Ta&bs", "F&avorites",
                                   "&Help"}));

    // The keyboard-only commands are in no menu of the bar; every other
    // command is in a menu, a toolbar or a context menu.
    QSet<QAction *> inBar;
    // Every title of the bar must carry a menu, because collect() uses the pointer without
    // checking it.
    for (QAction *a : bar->actions())
        collect(a->menu(), inBar);
    QSet<QAction *> shown = inBar;
    for (QMenu *popup : {form->GridPopupMenu, form->EditorSpTBXPopupMenu, form->TabPopupMenu})
        collect(popup, shown);
    // Drop-down buttons count through the entries of their menu, so a command found only in a
    // toolbar's drop-down still counts as shown.
    for (QToolBar *toolbar : form->findChildren<QToolBar *>())
        for (QAction *a : toolbar->actions()) {
            if (a->menu())
                collect(a->menu(), shown);
            else
                shown.insert(a);
        }
    // The category alone decides which rule applies. Focus commands are checked only against the
    // menu bar, so a context menu may still offer one: FocusCloseOtherTabsAction is in the tab
    // menu below.
    for (QAction *a : form->MainActionList) {
        const bool focusOnly = ActionCategory(a) == u"Focus";
        if (focusOnly)
            EXPECT_FALSE(inBar.contains(a)) << a->objectName().toStdString();
        else
            EXPECT_TRUE(shown.contains(a)) << a->objectName().toStdString();
    }

    const QMenu *script = bar->findChild<QMenu *>(QStringLiteral("ScriptMenu"));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(actionNames(script->actions()),
              (QStringList{"ScriptRunAction", "ScriptRunFromCaretAction", "ScriptRunSingleAction",
                           "ScriptRunSelectionAction", "ScriptRunEditAction", "ScriptRunEditSingleAction", "-",
                           "[TabRunOptionsSubmenu]", "[TabVariablesSubmenu]", "ScriptAliasListAction", "-",
                           "ScriptStartTransactionAction", "ScriptCommitAction", "ScriptRollbackAction"}));

    struct Bar { const char *name; QStringList items; };
    const Bar bars[] = {
        {"MainToolbar", {"FileNewAction", "FileOpenAction", "-", "FileSaveAction", "FileSaveAsAction", "FileCloseTabAction"}},
        {"PrintingToolbar", {"[PrintPreviewDropDown]", "[PrintDropDown]"}},
        {"EditorToolbar", {"EditCutAction", "EditCopyAction", "EditPasteAction", "-", "EditRedoAction", "EditUndoAction",
                           "-", "[SQLFormatterDropDown]"}},
        {"ScriptRunToolbar", {"ScriptRunAction", "ScriptRunFromCaretAction", "ScriptRunSingleAction",
                              "ScriptRunSelectionAction", "ResultsFetchAllAction", "-", "ScriptRunEditAction",
                              "ScriptRunEditSingleAction", "-", "ScriptStopAction", "-", "ScriptStartTransactionAction",
                              "-", "ScriptCommitAction", "-", "ScriptRollbackAction"}},
        {"ToolToolbar", {"ViewSQLBuilderAction", "ToolsAppOptionsAction"}},
    };
    // Toolbars are looked up by object name, and their entries must match in number and order,
    // separators included.
    for (const Bar &b : bars) {
        auto *toolbar = form->findChild<QToolBar *>(QLatin1String(b.name));
        ASSERT_NE(toolbar, nullptr) << b.name;
        EXPECT_EQ(actionNames(toolbar->actions()), b.items) << b.name;
        EXPECT_EQ(toolbar->iconSize(), QSize(24, 24)) << b.name;
    }

    // The context menus, also handed to the option handler for the tabs.
    ASSERT_NE(form->GridPopupMenu, nullptr);
    QSet<QAction *> grid;
    collect(form->GridPopupMenu, grid);
    // Only presence is asked here, so the grid menu may hold more than these names and in whatever
    // order.
    for (const char *name : {"EditGridCopyAction", "EditGridCopyAllAction", "EditGridCopySelAction",
                             "EditGridCopyAllWTAction", "EditGridCopyTitlesAction", "EditGridCopyTitlesCommaAction",
                             "GridAutosizeDataAction", "ResultsExportBLOBAction", "FileCloseTabAction"})
        EXPECT_TRUE(grid.contains(form->Action(QLatin1String(name)))) << name;
    QSet<QAction *> editor;
    collect(form->EditorSpTBXPopupMenu, editor);
    QSet<QAction *> editMenu;
    collect(bar->findChild<QMenu *>(QStringLiteral("EditMenu")), editMenu);
    // As sets, the editor's popup and the Edit menu must hold the same actions; order, separators
    // and submenu grouping may differ.
    EXPECT_EQ(editor, editMenu);
    EXPECT_EQ(GetAppOptionHandler()->EditorPopupMenu, form->EditorSpTBXPopupMenu);
    EXPECT_EQ(GetAppOptionHandler()->GridPopupMenu, form->GridPopupMenu);
    EXPECT_EQ(actionNames(form->TabPopupMenu->actions()),
              (QStringList{"FileCloseTabAction", "FocusCloseOtherTabsAction", "FileCloseAllAction", "-",
                           "FocusExploreFileAction", "ViewRenameTabAction"}));

    // The toolbar menu: a check per bar, then its commands.
    std::unique_ptr<QMenu> dock(form->createPopupMenu());
    QStringList dockItems;
    for (QAction *a : dock->actions())
        dockItems.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(dockItems, (QStringList{"MainToolbar", "PrintingToolbar", "EditorToolbar", "ScriptRunToolbar",
                                      "ToolToolbar", "-", "Customize...", "Arrange Toolbars", "Reset Toolbars..."}));
    // Entry 2, counted from zero, is EditorToolbar in the list above. setChecked() emits toggled
    // but not triggered, so the toolbar has to follow the check mark itself and not just a click.
    dock->actions().at(2)->setChecked(false);
    EXPECT_TRUE(form->EditorToolbar->isHidden());
}

// Sets up all three obstacles at once, a read-only user, a running tab and a record being edited,
// then removes them one by one. The message shown at each step reveals which check comes first:
// read only, then running, then editing.
TEST_F(MainWindowTest, TransactionCommandsRefuseInOrder)
{
    auto form = makeWindow();
    LogOnWithNamesTable(*form, QStringLiteral("(1, 'a'), (2, 'b')"));
    ASSERT_TRUE(GetConnManager()->Connected());
    TRecordingTab *busy = static_cast<TRecordingTab *>(form->CreateTab());
    TRecordingTab *editing = static_cast<TRecordingTab *>(form->CreateTab());
    // The last argument puts the grid into an edit mode, which StartTabRowEdit needs to begin
    // editing the row.
    BindTabGrid(*editing, QStringLiteral("select * from t"), true);
    ASSERT_TRUE(StartTabRowEdit(*editing, 1));
    busy->BusyFlag = true;
    form->AllowEditing = false;

    const QString readOnly = QStringLiteral("User is in read only mode.");
    const QString running = QStringLiteral("A tab is currently running a script, please wait for it to finish.");
    const QString startEditing = QStringLiteral("A record is currently being edited.  Please finish editing first.");
    const QString endEditing = QStringLiteral("A tab's datagrid is currently in Edit mode.  Please finish editing first.");
    struct Step { std::function<void()> change; QString start, end; };
    // The changes add up, so the order of the steps matters. In the last one only the edited
    // record is left, and there starting a transaction has a different text from ending one.
    const Step steps[] = {
        {[] {}, readOnly, readOnly},
        {[&] { form->AllowEditing = true; }, running, running},
        {[&] { busy->BusyFlag = false; }, startEditing, endEditing},
    };
    for (const Step &s : steps) {
        s.change();
        ScriptedDialogs dialogs;
        // One answer for start, then one each for commit and rollback, in the order in which the
        // loop below triggers them.
        dialogs.AnswerMessage(mrOk, s.start);
        dialogs.AnswerMessage(mrOk, s.end);
        dialogs.AnswerMessage(mrOk, s.end);
        for (const char *name : {"ScriptStartTransactionAction", "ScriptCommitAction", "ScriptRollbackAction"}) {
            QAction *a = form->Action(QLatin1String(name));
            // trigger() does nothing on a disabled action. Enabling it by hand makes sure that the
            // command's own refusal is tested and not the greyed-out state.
            a->setEnabled(true);
            a->trigger();
        }
        // Shows that the refused start really began nothing, beyond showing its message.
        EXPECT_FALSE(GetConnManager()->ZConn().inTransaction());
    }

    // Nothing stands in the way: the session's transaction.
    CancelTabRowEdit(*editing);
    form->Action(QStringLiteral("ScriptStartTransactionAction"))->trigger();
    EXPECT_TRUE(GetConnManager()->ZConn().inTransaction());
    {
        // No refusal now: the rollback runs without a word.
        ScriptedDialogs dialogs;
        form->ScriptRollbackAction->setEnabled(true);
        form->ScriptRollbackAction->trigger();
    }
}

// Each copy command has its own mix of rows, titles and separator. The value 'a,b' holds a comma
// to show that tab-separated output leaves it unquoted.
TEST_F(MainWindowTest, GridCopiesByTag)
{
    auto form = makeWindow();
    LogOnWithNamesTable(*form, QStringLiteral("(1, 'a,b'), (2, 'c')"));
    TTabForm *tab = form->CreateTab();
    BindTabGrid(*tab, QStringLiteral("select id, name from t order by id"), false);
    struct Case { const char *name; QString clipboard; };
    // No cell is selected beforehand, so the plain copy takes the first cell, "1", and the
    // selection copy gives the whole grid with titles. Copied rows end in CRLF, the last one
    // included, whereas a single cell or a title line has no line end.
    const Case cases[] = {
        {"EditGridCopyAction", "1"},
        {"EditGridCopyAllAction", "1\ta,b\r\n2\tc\r\n"},
        {"EditGridCopySelAction", "id\tname\r\n1\ta,b\r\n2\tc\r\n"},
        {"EditGridCopyAllWTAction", "id\tname\r\n1\ta,b\r\n2\tc\r\n"},
        {"EditGridCopyTitlesAction", "id\tname"},
        {"EditGridCopyTitlesCommaAction", "id,name"},
    };
    for (const Case &c : cases) {
        // Without this a command that copies nothing could pass on the text left by the row
        // before: EditGridCopySelAction and EditGridCopyAllWTAction expect the same text.
        QApplication::clipboard()->clear();
        form->Action(QLatin1String(c.name))->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), c.clipboard) << c.name;
    }
}

TEST_F(MainWindowTest, CaseOnlyFormattingIsOneUndoStepAndKeepsTheView)
{
    auto form = makeWindow();
    // Opposite settings make both kinds of change visible: select becomes SELECT while Col120
    // becomes col120. The quoted 'Keep Me' must stay as it is.
    form->FormatterOptions()->KeywordCaseChange = ccUpper;
    form->FormatterOptions()->OtherCaseChange = ccLower;
    TTabForm *tab = form->CreateTab();
    TEditorControl *editor = tab->ScriptText;
    // A low editor with 300 lines has to scroll, so a lost scroll position would show up in
    // TopLine().
    editor->resize(600, 200);
    QStringList lines;
    for (int i = 1; i <= 300; ++i)
        lines.append(QStringLiteral("select Col%1 from Tab where X = 'Keep Me';").arg(i));
    editor->SetText(lines.join(u'\n'));
    const QString original = editor->Text();
    // Drops the undo step of loading the text. After the command a single undo must then bring
    // back the original and leave nothing more to undo, which proves that all 300 lines were
    // changed in one step.
    editor->ClearUndo();
    editor->SetCaretXY({5, 120});
    editor->SetTopLine(100);

    form->Action(QStringLiteral("EditSQLFormatCaseOnlyAction"))->trigger();
    EXPECT_EQ(editor->LineText(120), QStringLiteral("SELECT col120 FROM tab WHERE x = 'Keep Me';"));
    EXPECT_EQ(editor->TopLine(), 100);
    EXPECT_EQ(editor->CaretXY(), (TBufferCoord{5, 120}));
    EXPECT_FALSE(editor->SelAvail());
    editor->undo();
    EXPECT_EQ(editor->Text(), original);
    EXPECT_FALSE(editor->isUndoAvailable());

    // With a selection only the selection changes.
    editor->SetSelection({1, 2}, {7, 2});
    form->Action(QStringLiteral("EditSQLFormatCaseOnlyAction"))->trigger();
    EXPECT_EQ(editor->LineText(2), QStringLiteral("SELECT Col2 from Tab where X = 'Keep Me';"));
    EXPECT_EQ(editor->LineText(3), lines.at(2));
}

// Both login commands must refuse, bring the tab that stands in the way to the front and leave the
// connection alone.
TEST_F(MainWindowTest, LoginIsRefusedWhileATabRunsOrEdits)
{
    auto form = makeWindow();
    LogOnWithNamesTable(*form, QStringLiteral("(1, 'a')"));
    TRecordingTab *first = static_cast<TRecordingTab *>(form->CreateTab());
    TRecordingTab *second = static_cast<TRecordingTab *>(form->CreateTab());
    // A third, idle tab is there as well, so the expected indexes 0 and 1 each have to be picked
    // out from three tabs.
    form->CreateTab();
    BindTabGrid(*first, QStringLiteral("select * from t"), true);
    ASSERT_TRUE(StartTabRowEdit(*first, 1));
    // The second tab is already busy at the first attempt, yet the edit in the first tab is what
    // gets reported; the running query is named only after that edit is cancelled.
    second->BusyFlag = true;
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrOk, QStringLiteral("Changing your login will close your current session.  Please "
                                                   "finish editing first."));
        form->FileLoginAction->trigger();
        EXPECT_EQ(form->MainPageControl->currentIndex(), 0);
        CancelTabRowEdit(*first);
        dialogs.AnswerMessage(mrOk, QStringLiteral("The database connection can't be changed while a query is running."));
        form->Action(QStringLiteral("FocusLogin2Action"))->trigger();
        EXPECT_EQ(form->MainPageControl->currentIndex(), 1);
    }
    // No statement really runs, so nothing else would clear the flag before the window is
    // destroyed.
    second->BusyFlag = false;
    EXPECT_TRUE(GetConnManager()->Connected());
}

// Uses three windows in turn. Each block destroys its window before the next is built, so what the
// next one shows can only come from the stored layout.
TEST_F(MainWindowTest, ResetToolbarsBringsTheBuiltInLayoutBackAtTheNextStart)
{
    {
        auto form = makeWindow();
        // isHidden() tells whether the toolbar itself was hidden, and stays false for one whose
        // window is merely not on screen. isVisible() would depend on the window being shown.
        EXPECT_FALSE(form->EditorToolbar->isHidden());
        form->EditorToolbar->hide();
    }
    {
        auto form = makeWindow();
        EXPECT_TRUE(form->EditorToolbar->isHidden()) << "the place is kept";
        ScriptedDialogs dialogs;
        // Answering No comes first and must leave ResetMenus unset; only the Yes that follows
        // leads to the second message about restarting.
        dialogs.AnswerMessage(mrNo, QStringLiteral("Reset all menus and toolbars to original defaults?"));
        form->Action(QStringLiteral("HelpResetToolbarsAction"))->trigger();
        EXPECT_FALSE(form->ResetMenus);
        dialogs.AnswerMessage(mrYes, QStringLiteral("Reset all menus and toolbars to original defaults?"));
        dialogs.AnswerMessage(mrOk, QStringLiteral("Exit and restart to reset the toolbars to the original defaults."));
        form->Action(QStringLiteral("HelpResetToolbarsAction"))->trigger();
        EXPECT_TRUE(form->ResetMenus);
        EXPECT_TRUE(form->EditorToolbar->isHidden()) << "only at the next start";
    }
    TRegStorage reg;
    auto form = makeWindow();
    // Asked while the third window exists, so neither closing the second window nor starting this
    // one may have written the layout again.
    EXPECT_FALSE(reg.KeyExists(form->ToolbarLayoutKey()));
    EXPECT_FALSE(form->EditorToolbar->isHidden());
}

// One action serves all tabs, so its check mark has to be taken from the current tab and its
// trigger must change that tab alone.
TEST_F(MainWindowTest, ScriptTogglesFollowTheCurrentTab)
{
    auto form = makeWindow();
    TTabForm *a = form->CreateTab();
    TTabForm *b = form->CreateTab();
    a->ScriptIgnoreErrorsFlag = true;
    b->ScriptIgnoreErrorsFlag = false;
    QAction *ignore = form->Action(QStringLiteral("ScriptIgnoreErrorsAction"));
    form->MainPageControl->setCurrentIndex(0);
    // The submenu's click handler is what refreshes the check marks, so it is called after each
    // change of tab, before the mark is read.
    form->ScriptRunOptionsSubmenuClick();
    EXPECT_TRUE(ignore->isChecked());
    form->MainPageControl->setCurrentIndex(1);
    form->ScriptRunOptionsSubmenuClick();
    EXPECT_FALSE(ignore->isChecked());
    // Tab b is current here, so its flag goes from false to true.
    ignore->trigger();
    EXPECT_TRUE(b->ScriptIgnoreErrorsFlag);
    form->Action(QStringLiteral("ScriptScanToggleAction"))->trigger();
    // Nothing in this test sets the scan flag: tab a still holding true shows the starting value,
    // and b's false shows that the toggle reached only the current tab.
    EXPECT_FALSE(b->ScriptScanForVarsFlag);
    EXPECT_TRUE(a->ScriptScanForVarsFlag);
}

TEST_F(MainWindowTest, GotoLineAndCaptionAskThroughTheInputBox)
{
    auto form = makeWindow();
    TTabForm *tab = form->CreateTab();
    tab->ScriptText->SetText(QStringLiteral("a\nb\nc\nd\ne"));
    ScriptedDialogs dialogs;
    dialogs.AnswerInput(QStringLiteral("4"), QStringLiteral("Enter the line number to goto:"));
    form->Action(QStringLiteral("EditGotoLineNumberAction"))->trigger();
    EXPECT_EQ(tab->ScriptText->CaretXY().Line, 4);
    dialogs.AnswerInput(QStringLiteral("My window"), QStringLiteral("Please enter a new caption for the main window:"));
    form->Action(QStringLiteral("FocusChangeCaptionAction"))->trigger();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("My window"));
}

TEST_F(MainWindowTest, OrganizeFavoritesOpensTheFolderThroughTheDesktop)
{
    auto form = makeWindow();
    QList<QUrl> opened;
    // Takes the place of the desktop for the whole program, so no file manager opens. Returning
    // true reports the folder as opened.
    SetDesktopOpener([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    ScriptedDialogs dialogs;
    setOption(QStringLiteral("FavoritesRoot"), QString());
    dialogs.AnswerMessage(mrOk, QStringLiteral("There is no favorites location set in the menu options window."));
    form->Action(QStringLiteral("FavOrganizeAction"))->trigger();
    // The refusal must come before the desktop is called, not just alongside it.
    EXPECT_TRUE(opened.isEmpty());

    // A relative root is taken against the current folder.
    ASSERT_TRUE(QDir(FDir).mkpath(QStringLiteral("favs")));
    // Makes the relative "favs" resolve to the folder just created under FDir.
    QDir::setCurrent(FDir);
    setOption(QStringLiteral("FavoritesRoot"), QStringLiteral("favs"));
    dialogs.AnswerMessage(mrOk, QStringLiteral("You will have to click \"Refresh Favorites\" when you are done."));
    form->Action(QStringLiteral("FavOrganizeAction"))->trigger();
    ASSERT_EQ(opened.size(), 1);
    // Both sides go through cleanPath(), so a doubled or trailing slash does not count as a
    // difference.
    EXPECT_EQ(QDir::cleanPath(opened.first().toLocalFile()), QDir::cleanPath(FDir + QStringLiteral("/favs")));
    // The lambda refers to the local list, so it is taken out before that list goes out of scope.
    SetDesktopOpener({});
}

// Only typing outranks the window's shortcuts: every shortcut of the window
// reaches it while the editor has the focus (Ctrl+L logs on, Ctrl+D goes to
// the results, Ctrl+PgUp changes the tab although the editor has a command
// for it).
TEST_F(MainWindowTest, WindowShortcutsPassTheEditor)
{
    auto form = makeWindow();
    TEditorControl *editor = form->CreateTab()->ScriptText;
    // Qt first offers a shortcut key to the focused widget as a ShortcutOverride event. If the
    // widget accepts, the key goes to it as ordinary input and the window's shortcut does not
    // fire, so true here means that the editor claims the key.
    auto overrides = [&](QKeyCombination key, const QString &text = QString()) {
        QKeyEvent event(QEvent::ShortcutOverride, key.key(), key.keyboardModifiers(), text);
        // Starting out ignored, the event can end up accepted only if a handler accepted it.
        event.ignore();
        QApplication::sendEvent(editor, &event);
        return event.isAccepted();
    };
    int passing = 0;
    for (QAction *a : form->MainActionList) {
        for (const QKeySequence &sequence : a->shortcuts()) {
            if (sequence.isEmpty())
                continue;
            // Only the first key combination of a sequence is tried.
            const QKeyCombination key = sequence[0];
            EXPECT_FALSE(overrides(key)) << a->objectName().toStdString() << " "
                                         << sequence.toString().toStdString();
            // Counts the sequences tried, whatever their outcome. The check after the loop keeps
            // the test from passing because no action had a shortcut.
            ++passing;
        }
    }
    EXPECT_GT(passing, 20);
    // The editor does have a command for this key, so letting it pass is a real decision and not
    // just a key it doesn't know.
    EXPECT_NE(editor->CommandOfKey(QKeyCombination(Qt::ControlModifier, Qt::Key_PageUp)), ecNone);
    // Typing stays the editor's.
    EXPECT_TRUE(overrides(QKeyCombination(Qt::NoModifier, Qt::Key_A), QStringLiteral("a")));
    // Shift alone still counts as typing, so a capital letter has to stay with the editor too.
    EXPECT_TRUE(overrides(QKeyCombination(Qt::ShiftModifier, Qt::Key_A), QStringLiteral("A")));
}
