/*
 * Drives the main window through start-up, tab handling, running, closing, exit settings,
 * keep-alive and auto-save, and checks what the window, its tabs and the stored settings show
 * afterwards. Options and arguments meant for start-up are put in place before the window is made,
 * and PostStartup then does the login and opens the first tabs. Recording tabs count their runs
 * and breaks, and a busy tab is simulated by setting its BusyFlag. Expected questions are queued
 * on a ScriptedDialogs object before the step that asks them. The connection manager and the
 * settings live outside the window, so a case that makes several windows must log out between
 * them.
 */
#include "MainWindowFixture.h"

#include "app/SilentAbort.h"
#include "app/WorkspaceFile.h"
#include "core/settings/StorageInterface.h"
#include "tests/support/HelperProcess.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QTimer>

using namespace OLTest;

// Start-up is run to its end for three tab counts; zero is included because a window without tabs
// must still log in, set its caption and start the idle timer.
TEST_F(MainWindowTest, PostStartupLogsOnAndOpensTheStartupTabs)
{
    for (int count : {0, 1, 3}) {
        setOption(QStringLiteral("StartupTabs"), QString::number(count));
        useCommandLine(QStringLiteral("-u:LocalSQLite"));
        auto form = makeWindow();
        form->PostStartup();
        EXPECT_TRUE(GetConnManager()->Connected()) << count;
        // An assertion that ends the case, because the loop below reaches for tabs by index up to
        // this count.
        ASSERT_EQ(form->TabCount(), count);
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(tab(*form, i)->IsStartupTab) << i;
        EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("LocalSQLite - "))) << form->windowTitle().toStdString();
        EXPECT_FALSE(form->ScriptStopAction->isEnabled());
        EXPECT_TRUE(form->IdleTimer->isActive());
        form->CloseAllTabs();
        // The connection manager is shared by the rounds. Without the logout the next round would
        // begin connected, and its Connected() check would say nothing about its own login.
        GetConnManager()->Logout(false);
    }
}

// A command line that cannot be split stops start-up before its first visible effect: no login, no
// tab, no idle timer, and an exit code of 1.
TEST_F(MainWindowTest, AnUnmatchedQuoteEndsStartUpBeforeTheLogin)
{
    // The quote before a.sql is not closed. The -u: switch ahead of it is well formed, yet the
    // login it asks for must not happen either.
    useCommandLine(QStringLiteral("-u:LocalSQLite \"a.sql"));
    ScriptedDialogs dialogs;
    // Queued before the window exists, so that the answer is ready whenever start-up asks.
    dialogs.AnswerMessage(mrOk, QStringLiteral("Unmatched quote in commandline arguments.  Please fix and restart."));
    auto form = makeWindow();
    form->PostStartup();
    EXPECT_FALSE(GetConnManager()->Connected());
    EXPECT_EQ(form->TabCount(), 0);
    EXPECT_FALSE(form->IdleTimer->isActive());
    // The program ends with code 1 as soon as its event loop runs (here, not
    // in a later case's dialog).
    QTimer hang;
    // A guard against hanging: if start-up did not request the exit, the loop would run on, so
    // after ten seconds it is ended with -1, which fails the comparison with 1.
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    hang.start(10000);
    // exec() returns the code given to exit(), so this checks both that the end was requested and
    // with which code.
    EXPECT_EQ(QCoreApplication::exec(), 1);
}

// Two starts with a script: the first finds its file through DefaultScriptDir and runs it with
// arguments, the second names a file that is not there and falls back to the ordinary start-up
// tabs.
TEST_F(MainWindowTest, StartScriptRunsWithItsArgumentsAndAMissingOneIsReported)
{
    const QString scripts = FDir + QStringLiteral("/scripts");
    QDir().mkpath(scripts);
    // The start script lies in the script folder, the other file outside it, so a bare name can be
    // found only by way of DefaultScriptDir.
    writeFile(scripts + QStringLiteral("/start.sql"), "SELECT 1;");
    writeFile(FDir + QStringLiteral("/other.sql"), "SELECT 2;");
    setOption(QStringLiteral("DefaultScriptDir"), scripts);
    {
        // Of the four arguments the first two are used up by the login and the script; "ab" and "b
        // c" remain for the script, and the space inside "b c" must not split it.
        useArguments({QStringLiteral("-u:LocalSQLite"), QStringLiteral("@start.sql"), QStringLiteral("ab"),
                      QStringLiteral("b c")});
        auto form = makeWindow();
        form->PostStartup();
        ASSERT_EQ(form->TabCount(), 1);
        TRecordingTab *t = tab(*form, 0);
        EXPECT_EQ(form->MainPageControl->tabText(0), QStringLiteral("start.sql"));
        EXPECT_EQ(t->Runs, 1);
        // The script came from the command line, so it has to run as a whole script, and the tab
        // has to carry the flag that marks such a run.
        EXPECT_EQ(t->LastType, rtScript);
        EXPECT_TRUE(t->ScriptCLAutoRunFlag);
        EXPECT_EQ(form->StartArgList, (QStringList{QStringLiteral("ab"), QStringLiteral("b c")}));
        form->CloseAllTabs();
        // Needed before the next block, which makes a second window with a login of its own.
        GetConnManager()->Logout(false);
    }
    {
        // Two start-up tabs are asked for, so that the fallback after the missing script can be
        // told apart from a start that opened nothing.
        setOption(QStringLiteral("StartupTabs"), QStringLiteral("2"));
        // other.sql exists and is given with its full path, so if it stays closed that is not
        // because it could not be found.
        useArguments({QStringLiteral("-u:LocalSQLite"), QStringLiteral("-a:gone.sql"), FDir + QStringLiteral("/other.sql")});
        ScriptedDialogs dialogs;
        // The message shows the full path that was tried: the bare name gone.sql joined to the
        // script folder.
        dialogs.AnswerMessage(mrOk, QStringLiteral("Commandline Start file: ") + scripts
                                        + QStringLiteral("/gone.sql\r\nCould not be found."));
        auto form = makeWindow();
        form->PostStartup();
        // The other file was taken as a script argument: not opened.
        EXPECT_EQ(captions(*form), (QStringList{QStringLiteral("Query1"), QStringLiteral("Query2")}));
        form->CloseAllTabs();
    }
}

// The window returns to the folder of the last session when it is made; a
// file named on the command line is still the one in the folder the program
// was started in, as it is when a running program is handed the same
// command line.
TEST_F(MainWindowTest, ARelativeFileArgumentIsTheOneWhereTheProgramWasStarted)
{
    // Both folders hold a file of the same name but with different text, so the loaded text tells
    // which of the two was opened.
    const QString started = FDir + QStringLiteral("/started");
    const QString last = FDir + QStringLiteral("/last");
    QDir().mkpath(started);
    QDir().mkpath(last);
    writeFile(started + QStringLiteral("/same.sql"), "SELECT 'started';");
    writeFile(last + QStringLiteral("/same.sql"), "SELECT 'last';");
    // Has to be stored before the window is made, because making it is what switches to this
    // folder.
    GetAppManager()->WriteString(QStringLiteral("LocalSettings"), QStringLiteral("LocalDir"), last);
    // The start folder must be current before the window is made; from then on the current folder
    // is the last session's and no longer tells where the program was started.
    ASSERT_TRUE(QDir::setCurrent(started));
    useArguments({QStringLiteral("-u:LocalSQLite"), QStringLiteral("same.sql")});
    auto form = makeWindow();
    form->PostStartup();
    ASSERT_EQ(form->TabCount(), 1);
    EXPECT_EQ(tab(*form, 0)->FileInfo->Filename(), started + QStringLiteral("/same.sql"));
    EXPECT_EQ(tab(*form, 0)->ScriptText->Text(), QStringLiteral("SELECT 'started';"));
    // The stored path is made canonical for the comparison, since currentPath() may report a
    // folder with its symbolic links resolved.
    EXPECT_EQ(QDir::currentPath(), QDir(last).canonicalPath()) << "the last session's folder is current again";
    form->CloseAllTabs();
    GetConnManager()->Logout(false);
}

// Follows tab positions, captions and the selected index through creating and closing, first for
// both settings of InsertNewTabs and then for appended tabs.
TEST_F(MainWindowTest, InsertPositionNumberingAndActivationOnClose)
{
    for (bool insert : {true, false}) {
        setOption(QStringLiteral("InsertNewTabs"), insert ? QStringLiteral("1") : QStringLiteral("0"));
        auto form = makeWindow();
        for (int i = 0; i < 3; ++i)
            form->CreateTab();
        // With three tabs and index 1 selected, a new tab goes to index 2 when inserting, right
        // behind the current one, and to index 3 when appending.
        form->SelectTab(1);
        form->CreateTab();
        EXPECT_EQ(form->MainPageControl->currentIndex(), insert ? 2 : 3) << insert;
        // Index 3 is the last of four tabs, so "behind the current one" and "at the end" are the
        // same place and both settings give index 4.
        form->SelectTab(3);
        form->CreateTab();
        EXPECT_EQ(form->MainPageControl->currentIndex(), 4) << insert;
        // The object name follows the order of creation, not the position: this is the fifth tab
        // made in this window.
        EXPECT_EQ(current(*form)->objectName(), QStringLiteral("TabForm5"));
        // The hint is the file name followed by a bar; a tab without a file has just the bar.
        EXPECT_EQ(current(*form)->property("Hint").toString(), QStringLiteral("|"));
    }
    setOption(QStringLiteral("InsertNewTabs"), QStringLiteral("0"));
    auto form = makeWindow();
    for (int i = 0; i < 4; ++i)
        form->CreateTab();
    // Closing the first of four tabs: the right-hand neighbour Query2 moves to index 0 and becomes
    // current.
    form->SelectTab(0);
    form->CloseTab(false, false);
    EXPECT_EQ(form->MainPageControl->currentIndex(), 0);
    EXPECT_EQ(form->MainPageControl->tabText(0), QStringLiteral("Query2"));
    // Query2, Query3 and Query4 are left, so index 2 is the last. With no neighbour to its right,
    // closing it selects index 1.
    form->SelectTab(2);
    form->CloseTab(false, false);
    EXPECT_EQ(form->MainPageControl->currentIndex(), 1);
    // Numbers are not reused while tabs of the series exist...
    form->CreateTab();
    // Four tabs were made and two are left; a number taken from the count would give Query3 a
    // second time.
    EXPECT_EQ(form->MainPageControl->tabText(form->MainPageControl->currentIndex()), QStringLiteral("Query5"));
    // ...and start again after closing all.
    EXPECT_TRUE(form->CloseAllTabs());
    form->CreateTab();
    EXPECT_EQ(captions(*form), QStringList{QStringLiteral("Query1")});

    const QString file = writeFile(FDir + QStringLiteral("/f.sql"), "SELECT 3;");
    TTabForm *loaded = form->CreateTab(file);
    EXPECT_EQ(loaded->property("Hint").toString(), file + u'|');
    EXPECT_EQ(loaded->ScriptText->Text(), QStringLiteral("SELECT 3;"));
    // Loading a file must leave the text unmodified, or closing an untouched tab would ask to save
    // it.
    EXPECT_FALSE(loaded->ScriptText->Modified());
}

// The two answers that end the series of save questions early: Cancel keeps the tabs and the
// numbering, No to All drops the unsaved text and closes everything.
TEST_F(MainWindowTest, CloseAllTabsWithNoToAllAndWithCancel)
{
    auto form = makeWindow();
    for (int i = 0; i < 3; ++i)
        form->CreateTab()->ScriptText->SetText(QStringLiteral("SELECT %1;").arg(i));
    // Query2 and Query3 stay modified. Two are needed, since No to All would look just like a
    // plain No if a single tab had something to save.
    tab(*form, 0)->ScriptText->SetModified(false);
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrCancel, QStringLiteral("Save Tab \"Query3\"?"));
        EXPECT_FALSE(form->CloseAllTabs());
        EXPECT_EQ(form->TabCount(), 3);
        // The counter must survive a cancelled close, because the numbers up to 3 are still on the
        // tabs.
        EXPECT_EQ(form->FormCounter, 3);
    }
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrNoToAll, QStringLiteral("Save Tab \"Query3\"?"));
        EXPECT_TRUE(form->CloseAllTabs());
        // One question for two modified tabs: the answer given for Query3 also covered Query2.
        EXPECT_EQ(dialogs.Asked().size(), 1);
        EXPECT_EQ(form->TabCount(), 0);
        // Back at zero, so the next new tab is called Query1 again.
        EXPECT_EQ(form->FormCounter, 0);
    }
}

// A busy tab gets a question of its own before the save question, and its run is broken off only
// if that question is answered with Yes.
TEST_F(MainWindowTest, ClosingABusyTabStopsItFirst)
{
    auto form = makeWindow();
    TRecordingTab *t = static_cast<TRecordingTab *>(form->CreateTab());
    t->ScriptText->SetText(QStringLiteral("SELECT 1;"));
    // No statement is running; the flag alone makes the tab count as busy, and Breaks records
    // whether it was told to stop.
    t->BusyFlag = true;
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrNo, QStringLiteral("The tab appears to be busy.  Do you still want to close it?"));
        // Answering No to the busy question is reported as mrCancel, meaning the tab is still
        // there, and the run must not have been interrupted.
        EXPECT_EQ(form->CloseTab(false, false), mrCancel);
        EXPECT_EQ(t->Breaks, 0);
        EXPECT_EQ(form->TabCount(), 1);
    }
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrYes, QStringLiteral("The tab appears to be busy."));
        // Asked second, after the busy question. Not saving still lets the tab close, so the
        // result is mrYes although the last answer was mrNo.
        dialogs.AnswerMessage(mrNo, QStringLiteral("Save Tab \"Query1\"?"));
        EXPECT_EQ(form->CloseTab(false, false), mrYes);
        EXPECT_EQ(t->Breaks, 1);
        EXPECT_EQ(form->TabCount(), 0);
    }
    // The form goes with the next turn of the event loop, not during the close.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// With true as its argument the lookup refuses in two ways: without a tab it ends in a silent
// EAbort and a status bar text, with a busy tab in an exception that carries a message.
TEST_F(MainWindowTest, CurrentTabFormRefusals)
{
    auto form = makeWindow();
    EXPECT_THROW(form->GetCurrentTabForm(true), EAbort);
    EXPECT_EQ(form->StatusBarLabel->text(), QStringLiteral("Please create a tab first."));
    // No tab: the action ends silently (no message is asked for).
    {
        ScriptedDialogs dialogs;
        form->ScriptRunAction->trigger();
    }
    TRecordingTab *t = static_cast<TRecordingTab *>(form->CreateTab());
    t->BusyFlag = true;
    // Written as try and catch because the text of the exception is checked too; ADD_FAILURE
    // covers the case that nothing is thrown.
    try {
        form->GetCurrentTabForm(true);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The Tab is busy running a statement."));
    }
    // With false the busy state is not checked, so callers that only need the tab still get it.
    EXPECT_EQ(form->GetCurrentTabForm(false), t);
    t->BusyFlag = false;
}

// Goes through the run actions with an idle tab, then with the current tab busy, then with another
// tab busy, and at last with editing forbidden.
TEST_F(MainWindowTest, RunActionsChooseTheRunAndRefuse)
{
    auto form = makeWindow();
    Qt::KeyboardModifiers modifiers;
    // The window asks this function for the held keys, so a case can hold Shift by changing the
    // variable, without a real keyboard.
    form->KeyboardModifiers = [&] { return modifiers; };
    TRecordingTab *other = static_cast<TRecordingTab *>(form->CreateTab());
    // Made last and therefore the current tab, which receives the runs; the other one exists to be
    // busy later.
    TRecordingTab *t = static_cast<TRecordingTab *>(form->CreateTab());

    // One row of the table: the action to trigger, the keys held at that moment, and the run type
    // and options the tab must then receive.
    struct Case { const char *what; QAction *action; Qt::KeyboardModifiers mods; TScriptRunType type; TScriptOptions options; };
    const Case cases[] = {
        {"F5", form->ScriptRunAction, {}, rtScript, {}},
        {"F6", form->ScriptRunFromCaretAction, {}, rtScriptFromCursor, {}},
        {"F7", form->ScriptRunSingleAction, {}, rtSingleStatement, {}},
        {"F7 with Shift held", form->ScriptRunSingleAction, Qt::ShiftModifier, rtSingleStatement, soNoCaretMove},
        {"Shift+F7", form->FocusScriptRunSingleNoMoveAction, {}, rtSingleStatement, soNoCaretMove},
        {"Ctrl+F7", form->ScriptRunSelectionAction, {}, rtSelection, {}},
        {"Ctrl+E", form->ScriptRunEditAction, {}, rtScript, soEditMode},
        {"Shift+Ctrl+E", form->ScriptRunEditSingleAction, {}, rtSingleStatement, soEditMode},
    };
    for (const Case &c : cases) {
        // The count before the trigger, so that the check is for exactly one more run and not
        // merely for some run.
        const int runs = t->Runs;
        modifiers = c.mods;
        c.action->trigger();
        EXPECT_EQ(t->Runs, runs + 1) << c.what;
        EXPECT_EQ(t->LastType, c.type) << c.what;
        EXPECT_EQ(t->LastOptions, c.options) << c.what;
    }
    modifiers = {};

    // This tab runs: F5 and Ctrl+F7 do nothing, F7 says so, stop stops it.
    t->BusyFlag = true;
    {
        ScriptedDialogs dialogs;
        const int runs = t->Runs;
        form->ScriptRunAction->trigger();
        form->ScriptRunSelectionAction->trigger();
        EXPECT_EQ(t->Runs, runs);
        // Queued only after the two silent actions, so a message from one of those would come
        // before its answer was there.
        dialogs.AnswerMessage(mrOk, QStringLiteral("The Tab is busy running a statement."));
        form->ScriptRunSingleAction->trigger();
        EXPECT_EQ(t->Runs, runs);
        dialogs.AnswerMessage(mrOk, QStringLiteral("A tab is currently running a script, please wait for it to finish."));
        form->ScriptRunEditAction->trigger();
        // The busy flag was set by hand, without a run that would have enabled the stop action.
        // Trigger() does nothing on an action that has been disabled, so it is enabled first.
        form->SetStopEnabled(true);
        form->ScriptStopAction->trigger();
        EXPECT_EQ(t->Breaks, 1);
    }
    t->BusyFlag = false;

    // Another tab runs: F7 hands over to the tab, which refuses by itself.
    other->BusyFlag = true;
    // The current tab is idle again. The window's F7 check looks at that tab alone, so the run is
    // passed on and counted although the other tab is busy.
    const int runs = t->Runs;
    form->ScriptRunSingleAction->trigger();
    EXPECT_EQ(t->Runs, runs + 1);
    other->BusyFlag = false;

    // The read-only policy.
    form->AllowEditing = false;
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrOk, QStringLiteral("User is in read only mode."));
        form->ScriptRunEditAction->trigger();
        EXPECT_EQ(t->Runs, runs + 1);
    }
}

// The restricting options are set together before the window is made, so what is checked is their
// combined effect on the actions and the caption.
TEST_F(MainWindowTest, RestrictionsDisableTheirActions)
{
    setOption(QStringLiteral("ReadOnly"), QStringLiteral("1"));
    setOption(QStringLiteral("NoOptions"), QStringLiteral("1"));
    setOption(QStringLiteral("Limit"), QStringLiteral("1"));
    setOption(QStringLiteral("HideWebUpdateMenuItem"), QStringLiteral("1"));
    setOption(QStringLiteral("NoBuilder"), QStringLiteral("1"));
    auto form = makeWindow();
    EXPECT_FALSE(form->AllowEditing);
    for (QAction *a : {form->ScriptCommitAction, form->ScriptRollbackAction, form->ScriptRunEditAction,
                       form->ScriptRunEditSingleAction}) {
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        // The status tip has to give the reason, because a disabled action cannot explain itself
        // with a message.
        EXPECT_EQ(a->statusTip(), QStringLiteral("Disabled in Read Only mode.")) << a->objectName().toStdString();
    }
    EXPECT_FALSE(form->ToolsAppOptionsAction->isEnabled());
    EXPECT_FALSE(form->EditSQLFormatOptionsAction->isEnabled());
    EXPECT_FALSE(form->HelpCheckUpdatesAction->isEnabled());
    // Hidden as well as disabled, unlike the other actions, for which only the disabled state is
    // checked.
    EXPECT_FALSE(form->HelpCheckUpdatesAction->isVisible());
    EXPECT_FALSE(form->ViewSQLBuilderAction->isEnabled());
    EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral(" - ReadOnly")));
}

// Takes the close question through its stages in order: a busy tab, an open transaction, unsaved
// text. A refusal at one stage must leave the tabs and the connection as they were.
TEST_F(MainWindowTest, CloseRefusalsAndCancelledPromptsKeepTheProgramRunning)
{
    useCommandLine(QStringLiteral("-u:LocalSQLite"));
    auto form = makeWindow();
    form->PostStartup();
    TRecordingTab *t = current(*form);
    ASSERT_TRUE(t);
    // Checked first: no transaction or save question may follow, since the refusal alone ends the
    // close.
    t->BusyFlag = true;
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrOk, QStringLiteral("A tab is currently running a script, please wait for it to finish."));
        EXPECT_FALSE(form->FormCloseQuery());
    }
    t->BusyFlag = false;

    // An open transaction: cancelling its question keeps everything.
    GetConnManager()->TransactionStart();
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrCancel, QStringLiteral("There is an existing transaction."));
        EXPECT_FALSE(form->FormCloseQuery());
        EXPECT_TRUE(GetConnManager()->Connected());
    }
    // Rolled back, then a cancelled save prompt: still running, with its tab.
    t->ScriptText->SetText(QStringLiteral("SELECT 1;"));
    {
        ScriptedDialogs dialogs;
        // No rolls the transaction back, and that holds even though the save question after it is
        // cancelled; the next block is therefore asked about saving alone.
        dialogs.AnswerMessage(mrNo, QStringLiteral("There is an existing transaction."));
        dialogs.AnswerMessage(mrCancel, QStringLiteral("Save Tab \"Query1\"?"));
        EXPECT_FALSE(form->FormCloseQuery());
        EXPECT_EQ(form->TabCount(), 1);
        EXPECT_TRUE(GetConnManager()->Connected());
    }
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrNo, QStringLiteral("Save Tab \"Query1\"?"));
        // With the last question answered, the close goes through: the tab is gone and the
        // connection is logged out.
        EXPECT_TRUE(form->FormCloseQuery());
        EXPECT_EQ(form->TabCount(), 0);
        EXPECT_FALSE(GetConnManager()->Connected());
    }
}

// The window writes its settings when it is destroyed, so the blocks here end its life on purpose
// and the stored values are read afterwards.
TEST_F(MainWindowTest, ExitSettingsAreWrittenUnlessTheStorageLockIsHeld)
{
    TOlvarinAppManager &app = *GetAppManager();
    const QString work = FDir + QStringLiteral("/work");
    QDir().mkpath(work);
    useArguments({QStringLiteral("-notheme")});
    // Planted beforehand: with -notheme the exit must leave the stored theme name alone.
    app.WriteString(QStringLiteral("LocalSettings"), QStringLiteral("ThemeName"), QStringLiteral("Kept"));
    // Planted so that there is a toolbar layout for ResetMenus to remove at the exit.
    app.Storage()->WriteString(app.RegKey() + QStringLiteral("\\Toolbars"), QStringLiteral("Layout"), QStringLiteral("x"));
    {
        auto form = makeWindow();
        form->FavAutoRunAction->setChecked(true);
        form->ResetMenus = true;
        // Done while the window is alive, because making it may change the current folder; the
        // folder current at the exit is the one stored as LocalDir.
        ASSERT_TRUE(QDir::setCurrent(work));
    }
    EXPECT_EQ(QDir(app.ReadString(QStringLiteral("LocalSettings"), QStringLiteral("LocalDir"), {})).canonicalPath(),
              QDir(work).canonicalPath());
    // The fallback of -1 is not a possible percentage, so a value that was not written cannot
    // pass. The flags below use the opposite of the expected value as their fallback for the same
    // reason.
    EXPECT_EQ(app.ReadInteger(QStringLiteral("LocalSettings"), QStringLiteral("MainSplitterPercent"), -1), 60);
    EXPECT_FALSE(app.ReadBool(QStringLiteral("LocalSettings"), QStringLiteral("SQLBuilderShowing"), true));
    EXPECT_TRUE(app.ReadBool(QStringLiteral("MenuChecks"), QStringLiteral("FavAutoRun"), false));
    EXPECT_FALSE(app.ReadBool(QStringLiteral("MenuChecks"), QStringLiteral("FavOpenIntoCurrentTab"), true));
    EXPECT_EQ(app.ReadString(QStringLiteral("LocalSettings"), QStringLiteral("ThemeName"), {}), QStringLiteral("Kept"));
    EXPECT_FALSE(app.Storage()->KeyExists(app.RegKey() + QStringLiteral("\\Toolbars")));
    // The menu checks came back at the next start.
    EXPECT_TRUE(makeWindow()->FavAutoRunAction->isChecked());

    // Another process holds the storage lock: the exit settings are skipped
    // without a word.
    {
        auto form = makeWindow(50);
        // Differs from the stored value, so a write at the exit would show as a change from true
        // to false.
        form->FavAutoRunAction->setChecked(false);
        HelperProcess holder({QStringLiteral("lock"), QStringLiteral("OlvarinRegWrite"), QStringLiteral("1000")});
        // Waits until the helper reports the lock as taken; otherwise the window could be gone,
        // with its settings written, before the lock is held.
        ASSERT_EQ(holder.nextLine(), QStringLiteral("locked"));
        ScriptedDialogs dialogs;
        // Destroys the window while the helper still holds the lock. No answer is queued, as no
        // message is expected.
        form.reset();
        holder.send(QStringLiteral("quit"));
        holder.waitForExit();
    }
    EXPECT_TRUE(app.ReadBool(QStringLiteral("MenuChecks"), QStringLiteral("FavAutoRun"), false));
}

// Options imported in a run stand at its exit: the window writes none of its
// own settings (splitter, menu checks, theme, toolbar layout, ...) over them.
// The next run writes them again.
TEST_F(MainWindowTest, ImportedOptionsSurviveTheExit)
{
    TOlvarinAppManager &app = *GetAppManager();
    useArguments({QStringLiteral("-notheme")});
    const QString toolbars = app.RegKey() + QStringLiteral("\\Toolbars");
    const QString file = FDir + QStringLiteral("/all.OlOptExport");
    TOptionsStores stores;
    stores.Storage = app.Storage();
    stores.RegKey = app.RegKey();
    // Without a separate common storage the ordinary one serves for both parts of the export.
    stores.CommonStorage = app.CommonStorage() ? app.CommonStorage() : app.Storage();
    stores.CommonRegKey = app.CommonRegKey();
    stores.AppName = app.AppName();
    {
        auto form = makeWindow();
        // The opposite of the value that is imported below; an exit that saved the menu checks
        // would turn the stored true into false.
        form->FavAutoRunAction->setChecked(false);
        app.WriteInteger(QStringLiteral("LocalSettings"), QStringLiteral("MainSplitterPercent"), 30);
        app.WriteString(QStringLiteral("LocalSettings"), QStringLiteral("LocalDir"), QStringLiteral("/imported"));
        app.WriteBool(QStringLiteral("MenuChecks"), QStringLiteral("FavAutoRun"), true);
        app.Storage()->WriteString(toolbars, QStringLiteral("Layout"), QStringLiteral("imported"));
        ExportAllOptionsToFile(stores, file);
        // Changed after the export, so that the import has something to put back: 30 goes into the
        // file, 45 is stored, and 30 must be read at the end.
        app.WriteInteger(QStringLiteral("LocalSettings"), QStringLiteral("MainSplitterPercent"), 45);
        ASSERT_TRUE(ImportAllOptionsFromFile(stores, file));
        EXPECT_TRUE(OptionsImportedThisRun());
    }
    EXPECT_EQ(app.ReadInteger(QStringLiteral("LocalSettings"), QStringLiteral("MainSplitterPercent"), -1), 30);
    EXPECT_EQ(app.ReadString(QStringLiteral("LocalSettings"), QStringLiteral("LocalDir"), {}),
              QStringLiteral("/imported"));
    EXPECT_TRUE(app.ReadBool(QStringLiteral("MenuChecks"), QStringLiteral("FavAutoRun"), false));
    EXPECT_EQ(app.Storage()->ReadString(toolbars, QStringLiteral("Layout"), {}), QStringLiteral("imported"));

    // The flag belongs to the process and not to the window, so it is cleared by hand to stand for
    // a new run of the program.
    SetOptionsImportedThisRun(false);
    {
        auto form = makeWindow();
        form->FavAutoRunAction->setChecked(false);
    }
    EXPECT_FALSE(app.ReadBool(QStringLiteral("MenuChecks"), QStringLiteral("FavAutoRun"), true));
    // The layout text itself is not fixed here; it is enough that the imported one has been
    // replaced.
    EXPECT_NE(app.Storage()->ReadString(toolbars, QStringLiteral("Layout"), {}), QStringLiteral("imported"));
}

// Steps a made-up clock across the three-minute limit. PingElapsedMS tells whether a ping took
// place, because a ping sets it back to zero.
TEST_F(MainWindowTest, KeepAlivePingsAfterIdlePeriodsButNotWhileBusy)
{
    quint64 now = 1000000;
    GetConnManager()->SetTickSource([&] { return now; });
    setOption(QStringLiteral("KeepAlive"), QStringLiteral("1"));
    useCommandLine(QStringLiteral("-u:LocalSQLite"));
    auto form = makeWindow();
    form->PostStartup();
    // Stopped so that the ticks come solely from the calls below, at known times.
    form->IdleTimer->stop();
    // Starts the count at the present tick; the limit is measured from here.
    GetConnManager()->PingServer();
    // One millisecond short of 180000: the tick must not ping, so the elapsed time stays as it is.
    // The single millisecond added next reaches the limit.
    now += 179999;
    form->IdleTimerTimer();
    EXPECT_EQ(GetConnManager()->PingElapsedMS(), 179999u);
    now += 1;
    form->IdleTimerTimer();
    EXPECT_EQ(GetConnManager()->PingElapsedMS(), 0u);
    // Well past the limit, but a busy tab holds the ping back. The time keeps counting, so the
    // first tick after the tab is idle pings at once.
    now += 200000;
    current(*form)->BusyFlag = true;
    form->IdleTimerTimer();
    EXPECT_EQ(GetConnManager()->PingElapsedMS(), 200000u);
    current(*form)->BusyFlag = false;
    form->IdleTimerTimer();
    EXPECT_EQ(GetConnManager()->PingElapsedMS(), 0u);
}

// Works with two clocks, the tick source for the interval between saves and a seconds clock for
// noticing a long absence, so no real waiting is needed.
TEST_F(MainWindowTest, AutoSaveWritesTheModifiedTabsAndStopsAfterAFailure)
{
    quint64 now = 1000000;
    GetConnManager()->SetTickSource([&] { return now; });
    quint64 seconds = 100;
    setOption(QStringLiteral("AutoSave"), QStringLiteral("1"));
    setOption(QStringLiteral("AutoSaveDir"), FDir);
    auto form = makeWindow();
    form->SetSecondsClock([&] { return seconds; });
    form->ApplyOptions(true);
    ASSERT_FALSE(form->FAutoSaveFile.isEmpty());
    EXPECT_TRUE(form->FAutoSaveFile.startsWith(FDir + QStringLiteral("/SkarvelAutosave_")));
    form->CreateTab();
    // The first tab stays empty and unmodified and this one has text, so the file can show how
    // both kinds are written.
    form->CreateTab()->ScriptText->SetText(QStringLiteral("SELECT 1;\r\nSELECT 2;"));
    // Moves the tick source on by three minutes, so that the next tick is due to save.
    now += 180000;
    form->IdleTimerTimer();
    QFile written(form->FAutoSaveFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // The expected content is built from the same data: Query1 with one empty line and not
    // modified, Query2 with its text split at the line break and modified.
    QList<TWorkspaceTab> tabs{{QStringLiteral("Query1"), {}, {QString()}, false},
                              {QStringLiteral("Query2"), {}, {QStringLiteral("SELECT 1;"), QStringLiteral("SELECT 2;")}, true}};
    // The file begins with the three bytes of the UTF-8 byte order mark, ahead of the text.
    EXPECT_EQ(bytes, QByteArray("\xEF\xBB\xBF") + BuildModifiedTabsText(tabs).toUtf8());
    written.close();

    // Nothing changed: no second write.
    QFile::remove(form->FAutoSaveFile);
    // The file has just been deleted, so it would be back if this tick had written.
    form->IdleTimerTimer();
    EXPECT_FALSE(QFile::exists(form->FAutoSaveFile));

    // Away for ten minutes: no writes.
    form->CreateTab()->ScriptText->SetText(QStringLiteral("SELECT 3;"));
    // There is unsaved text again, so what holds the save back is the jump of the seconds clock
    // from 100 to 700.
    seconds += 600;
    form->IdleTimerTimer();
    EXPECT_FALSE(QFile::exists(form->FAutoSaveFile));

    // A folder that does not exist: the first write fails, no later one is tried.
    setOption(QStringLiteral("AutoSaveDir"), FDir + QStringLiteral("/missing"));
    form->ApplyOptions(false);
    form->SetSecondsClock([&] { return seconds; });
    form->IdleTimerTimer();
    EXPECT_TRUE(form->FAutoSaveError);
    EXPECT_TRUE(form->StatusBarLabel->text().startsWith(QStringLiteral("Auto-save stopped: ")));
    // The folder now exists and a write could succeed; that no file appears shows that the earlier
    // error alone keeps auto-save stopped.
    QDir().mkpath(FDir + QStringLiteral("/missing"));
    form->IdleTimerTimer();
    EXPECT_FALSE(QFile::exists(form->FAutoSaveFile));
}

// Uses the real window and real tabs, shown and fed with events, because the point is when the
// close comes in relation to the end of the run.
TEST_F(MainWindowTest, DashXClosesTheWindowAfterTheStartScriptOnly)
{
    // Two statements, so the log can show that the script ran to its end and not just that it
    // began.
    const QString start = writeFile(FDir + QStringLiteral("/start.sql"), "select 1;\nselect 2 as two;\n");
    // Shown, the window starts up as the program does; its tabs are real
    // query tabs, so the start script runs to its end.
    const auto showAndStart = [](TMainForm &form) {
        form.show();
        QElapsedTimer timer;
        timer.start();
        // Start-up happens while events are processed. The time limit turns a start that opens no
        // tab into a failed check instead of an endless loop.
        while (form.TabCount() == 0 && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    const auto waitForTheRun = [](TMainForm &form) {
        // With -x the tab may be destroyed while this loop waits. QPointer becomes null then,
        // which ends the loop and keeps the log from being read out of a deleted tab.
        QPointer<TTabForm> tab = form.TabFormAt(0);
        QElapsedTimer timer;
        timer.start();
        // The run starts in a posted event; it has ended when the log says so.
        while (tab && !tab->LogMemo->toPlainText().contains(QStringLiteral("Done, ran")) && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The window's close takes the tab with it.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return QString(tab ? tab->LogMemo->toPlainText() : QString());
    };
    // The round without -x comes first and shows that the same script leaves the window open when
    // the switch is missing.
    for (const bool dashX : {false, true}) {
        QStringList args{QStringLiteral("-u:LocalSQLite"), QStringLiteral("@") + start};
        if (dashX)
            args.prepend(QStringLiteral("-x"));
        useArguments(args);
        TMainForm form;
        showAndStart(form);
        ASSERT_EQ(form.TabCount(), 1) << dashX;
        const QString log = waitForTheRun(form);
        if (dashX) {
            // Closed only once the run was over: a busy tab refuses the close.
            EXPECT_FALSE(form.isVisible());
            EXPECT_EQ(form.TabCount(), 0);
        } else {
            EXPECT_TRUE(form.isVisible());
            EXPECT_TRUE(log.contains(QStringLiteral("Done, ran 2 of 2"))) << log.toStdString();
            form.CloseAllTabs();
        }
        // A close through -x may have logged out already, so the logout is made only if there is
        // still a connection.
        if (GetConnManager()->Connected())
            GetConnManager()->Logout(false);
    }

    // With "-x" but no start script, the user's own runs leave the window open.
    useArguments({QStringLiteral("-u:LocalSQLite"), QStringLiteral("-x")});
    TMainForm form;
    showAndStart(form);
    // Without a start script the number of tabs depends on the options, so at least one is asked
    // for.
    ASSERT_GE(form.TabCount(), 1);
    TTabForm *tab = form.TabFormAt(0);
    tab->ScriptText->SetText(QStringLiteral("select 3;"));
    // Nothing to save: the window could close without asking.
    tab->ScriptText->SetModified(false);
    tab->RunQuery();
    const QString log = waitForTheRun(form);
    EXPECT_TRUE(log.contains(QStringLiteral("Done, ran 1 of 1"))) << log.toStdString();
    // The run has ended and nothing needs saving, so the window is still open because no start
    // script was given, not because a question held it.
    EXPECT_TRUE(form.isVisible());
    form.CloseAllTabs();
}
