/*
 * Checks how the window answers what reaches it from around it: command lines handed over by a
 * second start, connection events, and the commands that open dialogs. A login, a logout or a
 * transaction raises events that change the caption, the status bar and the transaction actions,
 * and some cases process pending events before they read these. Dialogs are handled through the
 * window's ExecDialog function, which a case replaces to act as the user and return the result.
 * Message boxes and file dialogs are answered from a ScriptedDialogs queue.
 */
#include "MainWindowFixture.h"

#include "app/AboutFrm.h"
#include "app/ConnDiagFrm.h"
#include "app/DocMngr.h"
#include "app/InstanceManager.h"
#include "app/TabOrderFrm.h"
#include "core/app/InfVer.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

using namespace OLTest;

namespace {

// Adds to the main window fixture a way to store SQLite login profiles with or without
// auto-commit, and a sure way to get at the start-transaction action.
class ShellEventsTest : public MainWindowTest
{
protected:
    // Stores a profile on a database file in the test folder. A profile already stored under the
    // key is replaced, so a key stands for one profile however often this is called.
    void addProfile(const QString &key, bool autoCommit)
    {
        auto item = std::make_unique<TLoginItem>();
        item->SetKeyName(key);
        item->Protocol = QStringLiteral("SQLite");
        item->Database = FDir + QStringLiteral("/other.db");
        item->AutoCommit = autoCommit;
        TLoginListManager &list = GetConnManager()->LoginListManager();
        // Removed before the new one is added, so that a login by this key cannot pick up the
        // earlier settings.
        if (TLoginItem *old = list.GetLoginItem(key))
            list.Delete(old, true);
        // Hands the item over to the list; it must not be used here afterwards.
        list.AddLoginItem(std::move(item));
    }

    // Returns the window's action or, if there is none, adds one under the same object name. Call
    // it before the login, so that the action is there when the connection events set its state
    // and hint.
    static QAction *startAction(TMainForm &form)
    {
        // The action table may not hold it in every build of the window.
        QAction *a = form.findChild<QAction *>(QStringLiteral("ScriptStartTransactionAction"));
        if (!a) {
            // The window is the parent and deletes the action with itself.
            a = new QAction(&form);
            a->setObjectName(QStringLiteral("ScriptStartTransactionAction"));
        }
        return a;
    }
};

} // namespace

// A second start passes its whole command line to the running window. The return value says
// whether it was taken over, and the tabs show what became of the files.
TEST_F(ShellEventsTest, SecondStartHandsItsFilesOver)
{
    const QString a = writeFile(FDir + QStringLiteral("/second.sql"), "SELECT 1;");
    const QString script = writeFile(FDir + QStringLiteral("/run.sql"), "SELECT 2;");
    auto form = makeWindow();
    Qt::KeyboardModifiers modifiers;
    form->KeyboardModifiers = [&] { return modifiers; };
    // Set beforehand so that the hand-over can be seen to clear it.
    form->FTabScanNoToAll = true;
    // The first word is the program name, as in a real command line; the quotes keep a path with
    // spaces in one piece.
    EXPECT_TRUE(InstanceManager::ReceiveHandOver(QStringLiteral("Skarvel2_64bit \"%1\"").arg(a)));
    EXPECT_FALSE(form->FTabScanNoToAll);
    ASSERT_EQ(form->TabCount(), 1);
    EXPECT_EQ(form->MainPageControl->tabText(0), QStringLiteral("second.sql"));

    // The -a: switch makes the difference to the plain file above: the file is opened in a new tab
    // and also run as a script.
    EXPECT_TRUE(InstanceManager::ReceiveHandOver(QStringLiteral("Skarvel2_64bit -a:\"%1\"").arg(script)));
    ASSERT_EQ(form->TabCount(), 2);
    EXPECT_EQ(current(*form)->Runs, 1);
    EXPECT_EQ(current(*form)->LastType, rtScript);
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrOk, QStringLiteral("Couldn't load file: ") + FDir + QStringLiteral("/missing.sql"));
        // A file that cannot be loaded makes the hand-over answer false, and the user is told with
        // an information message.
        EXPECT_FALSE(InstanceManager::ReceiveHandOver(QStringLiteral("Skarvel2_64bit %1/missing.sql").arg(FDir)));
        EXPECT_EQ(dialogs.Asked().at(0).Message().DlgType, mtInformation);
    }
    // Shift held, or the setting: answered 0, nothing opens.
    modifiers = Qt::ShiftModifier;
    EXPECT_FALSE(InstanceManager::ReceiveHandOver(QStringLiteral("Skarvel2_64bit \"%1\"").arg(a)));
    // Shift is released before the setting is tried, so that each of the two reasons to refuse is
    // seen by itself.
    modifiers = Qt::NoModifier;
    GetAppManager()->WriteBool(QStringLiteral("LocalSettings"), QStringLiteral("SkipInstanceHandler"), true);
    EXPECT_FALSE(InstanceManager::ReceiveHandOver(QStringLiteral("Skarvel2_64bit \"%1\"").arg(a)));
    // Still the two tabs from the accepted hand-overs; neither the missing file nor the refused
    // calls added one.
    EXPECT_EQ(form->TabCount(), 2);
}

// Builds up the caption part by part: connection, program name, file of the current tab, and the
// read-only mark at the end.
TEST_F(ShellEventsTest, CaptionOnASQLiteProfile)
{
    const QString file = writeFile(FDir + QStringLiteral("/cap.sql"), "SELECT 1;");
    addProfile(QStringLiteral("Scratch"), true);
    auto form = makeWindow();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Disconnected - Skarvel2"));
    form->LoginWith(QStringLiteral("LocalSQLite"), QString());
    ASSERT_TRUE(GetConnManager()->Connected());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("LocalSQLite - Skarvel2"));
    form->CreateTab(file);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("LocalSQLite - Skarvel2 - [cap.sql]"));
    // A workspace comes first in the caption, without its extension, and the file of the tab is
    // left out while it is set. The name is changed directly, so the caption is refreshed by hand.
    form->WorkspaceFileInfo->SetFilename(FDir + QStringLiteral("/My Work.kwf"));
    form->UpdateMainCaption();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Workspace: [My Work] - LocalSQLite - Skarvel2"));
    form->WorkspaceFileInfo->Clear();
    form->AllowEditing = false;
    form->UpdateMainCaption();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("LocalSQLite - Skarvel2 - [cap.sql] - ReadOnly"));
    form->AllowEditing = true;
    GetConnManager()->Logout(false);
    // A key name without the protocol's name gets it in front.
    form->LoginWith(QStringLiteral("Scratch"), QString());
    // The protocol's name is asked from the manager and not written out. "LocalSQLite" above
    // already contained it and was shown unchanged.
    EXPECT_EQ(form->windowTitle(), GetConnManager()->GetOurProtocol() + QStringLiteral(" Scratch - Skarvel2 - [cap.sql]"));
    GetConnManager()->Logout(false);
}

// Follows the three transaction actions through an auto-commit login, a manual one and a read-only
// window; the hint must give the reason whenever an action is off.
TEST_F(ShellEventsTest, TransactionActions)
{
    addProfile(QStringLiteral("ManualSQLite"), false);
    {
        auto form = makeWindow();
        // Fetched before the login, so that the events of the login find it.
        QAction *start = startAction(*form);
        form->LoginWith(QStringLiteral("LocalSQLite"), QString());
        // Lets pending events run, so that the actions have their new state before it is read.
        QCoreApplication::processEvents();
        EXPECT_TRUE(start->isEnabled());
        EXPECT_EQ(start->statusTip(), QStringLiteral("Start Transaction"));
        EXPECT_FALSE(form->ScriptCommitAction->isEnabled());
        EXPECT_FALSE(form->ScriptRollbackAction->isEnabled());
        EXPECT_EQ(form->ScriptCommitAction->statusTip(), QStringLiteral("Commit Transaction disabled: AutoCommit mode"));
        EXPECT_EQ(form->ScriptRollbackAction->statusTip(), QStringLiteral("Rollback Transaction disabled: AutoCommit mode"));
        GetConnManager()->Logout(false);

        form->LoginWith(QStringLiteral("ManualSQLite"), QString());
        QCoreApplication::processEvents();
        // Commit is off here as well, but for another reason: this profile has no auto-commit,
        // there is just no transaction yet.
        EXPECT_EQ(form->ScriptCommitAction->statusTip(), QStringLiteral("Commit Transaction disabled: no transaction"));
        GetConnManager()->TransactionStart();
        QCoreApplication::processEvents();
        EXPECT_EQ(form->StatusBarLabel->text(), QStringLiteral("Transaction started."));
        EXPECT_FALSE(start->isEnabled());
        EXPECT_EQ(start->statusTip(), QStringLiteral("Start Transaction disabled: in transaction"));
        EXPECT_TRUE(form->ScriptCommitAction->isEnabled());
        EXPECT_EQ(form->ScriptCommitAction->statusTip(), QStringLiteral("Commit Transaction"));
        // Without auto-commit a rollback opens the next transaction at once:
        // the status texts of both events, in turn.
        TZConnManager *conn = GetConnManager();
        // The event is raised directly instead of by a real rollback, so its text can be read
        // before that of a following event replaces it.
        conn->RollbackEvent(conn);
        EXPECT_EQ(form->StatusBarLabel->text(), QStringLiteral("Transaction rolled back.  You may have to refresh data views."));
        conn->CommitEvent(conn);
        EXPECT_EQ(form->StatusBarLabel->text(), QStringLiteral("Transaction committed."));
        conn->SetStatusbarTextEvent(conn, QStringLiteral("Any text"));
        EXPECT_EQ(form->StatusBarLabel->text(), QStringLiteral("Any text"));
        GetConnManager()->Logout(false);
    }
    {
        // Read-only: everything off with its hint, also after a connect.
        setOption(QStringLiteral("ReadOnly"), QStringLiteral("1"));
        auto form = makeWindow();
        QAction *start = startAction(*form);
        form->LoginWith(QStringLiteral("ManualSQLite"), QString());
        QCoreApplication::processEvents();
        // The read-only hint takes the place of the hints about auto-commit or a missing
        // transaction, whichever would apply to this profile.
        for (QAction *a : {start, form->ScriptCommitAction, form->ScriptRollbackAction}) {
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
            EXPECT_EQ(a->statusTip(), QStringLiteral("Read only mode")) << a->objectName().toStdString();
        }
        EXPECT_FALSE(form->ScriptRunEditAction->isEnabled());
        EXPECT_FALSE(form->ScriptRunEditSingleAction->isEnabled());
        GetConnManager()->Logout(false);
    }
}

// The menu command refuses to disconnect while a tab is busy, and does so without a question once
// the tab is idle.
TEST_F(ShellEventsTest, MenuDisconnect)
{
    auto form = makeWindow();
    TTabForm *t = form->CreateTab();
    form->LoginWith(QStringLiteral("LocalSQLite"), QString());
    t->BusyFlag = true;
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrOk, QStringLiteral("Can't disconnect while a tab is currently running or in edit mode."));
        form->FileLogout();
    }
    EXPECT_TRUE(GetConnManager()->Connected());
    t->BusyFlag = false;
    form->FileLogout();
    // Gives the logout events the chance to change the caption before it is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(GetConnManager()->Connected());
    EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("Disconnected - ")));
}

// Checks the order of the report and not its values, which depend on the machine: the database
// part first, then the markers one after another.
TEST_F(ShellEventsTest, DiagnosticsLinesComeInOrder)
{
    useArguments({QStringLiteral("-log"), QStringLiteral("-logdebug")});
    setOption(QStringLiteral("DefaultDataDateFormat"), QStringLiteral("yyyy-mm-dd"));
    auto form = makeWindow();
    // The editor font line needs a tab; the report of the window without tabs further down lacks
    // it.
    form->CreateTab();
    form->LoginWith(QStringLiteral("LocalSQLite"), QString());
    const QString text = form->BuildDiagnosticsText();
    const QStringList markers{QStringLiteral("Miscellaneous Information:\r\n\r\n"),
                              QStringLiteral("  Log Path: "),
                              QStringLiteral("  Debug Log Path: "),
                              QStringLiteral("  Default font: "),
                              QStringLiteral("  Editor font: "),
                              QStringLiteral("  DataGrid font: "),
                              QStringLiteral("  User Date Format: yyyy-mm-dd\r\n"),
                              QStringLiteral("  Default Regional Time Format: "),
                              QStringLiteral("  Default Decimal Separator: "),
                              QStringLiteral("  Default Thousands Separator: "),
                              QStringLiteral("  Theme: ")};
    // The first 20 characters of the database part are enough to find where it begins. A position
    // above zero means that something stands before it.
    qsizetype at = text.indexOf(GetConnManager()->GetDatabaseDiagnostics().left(20));
    EXPECT_GT(at, 0) << text.toStdString();
    for (const QString &marker : markers) {
        const qsizetype next = text.indexOf(marker);
        // indexOf gives -1 for a missing text, so this one comparison catches both a missing line
        // and one that comes too early.
        EXPECT_GT(next, at) << marker.toStdString() << "\n" << text.toStdString();
        at = next;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("Olvarin Software/LogFiles/")));
    // A date format set by the user is reported in its own line, and the regional one is then not
    // listed.
    EXPECT_FALSE(text.contains(QStringLiteral("Default Regional Date Format")));
    GetConnManager()->Logout(false);

    // Without the switches and tabs, those lines are left out.
    useArguments({});
    auto plain = makeWindow();
    const QString short_ = plain->BuildDiagnosticsText();
    for (const char *absent : {"  Log Path: ", "  Debug Log Path: ", "  Editor font: "})
        EXPECT_FALSE(short_.contains(QLatin1String(absent))) << absent;
}

// Runs the dialog twice, once cancelled and once accepted, and checks the captions, the order of
// the pages themselves and the dirty mark of the workspace.
TEST_F(ShellEventsTest, TabOrderDialog)
{
    auto form = makeWindow();
    // The pages are remembered in their first order, to tell moved pages from captions that were
    // merely rewritten.
    QList<QWidget *> pages;
    for (const char *name : {"A", "B", "C"}) {
        TTabForm *t = form->CreateTab();
        form->MainPageControl->setTabText(form->MainPageControl->indexOf(t), QLatin1String(name));
        pages.append(t);
    }
    form->SelectTab(0);
    form->WorkspaceFileInfo->SetFilename(FDir + QStringLiteral("/order.kwf"));
    // Cleared so that the mark, if set later, can only come from the dialog.
    form->WorkspaceDirty = false;
    auto texts = [](TTabOrderForm &f) {
        QStringList out;
        for (const auto &item : f.Items())
            out.append(item.first);
        return out;
    };

    // Cancel after moving and renaming: nothing changes.
    form->ExecDialog = [&](QDialog &d) {
        auto &f = static_cast<TTabOrderForm &>(d);
        EXPECT_EQ(f.TabList->currentRow(), 0);
        f.MoveDown();
        f.show();
        f.EditSelected();
        // While an item is edited in place, its editor is a child of the list's viewport. The
        // pointer is checked before use, so a missing editor fails the case without a crash.
        QLineEdit *editor = f.TabList->viewport()->findChild<QLineEdit *>();
        EXPECT_NE(editor, nullptr);
        if (editor)
            editor->setText(QStringLiteral("Typed"));
        // Closed with the edit still open: neither the move nor the typed name may reach the tabs.
        f.done(QDialog::Rejected);
        return f.result();
    };
    form->ShowTabOrderDialog();
    EXPECT_EQ(captions(*form), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_FALSE(form->WorkspaceDirty);

    // Up on the first, Down on the last: nothing; then C up one place and
    // renamed in place, OK while the edit is still open.
    form->ExecDialog = [&](QDialog &d) {
        auto &f = static_cast<TTabOrderForm &>(d);
        f.show();
        f.MoveUp();
        EXPECT_EQ(texts(f), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        // C is selected, the last row, so Down has nowhere to go; Up then takes it from row 2 to
        // row 1, and the selection moves along.
        f.SelectIndex(2);
        f.MoveDown();
        EXPECT_EQ(texts(f), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        f.MoveUp();
        EXPECT_EQ(f.TabList->currentRow(), 1);
        f.EditSelected();
        QLineEdit *editor = f.TabList->viewport()->findChild<QLineEdit *>();
        EXPECT_NE(editor, nullptr);
        if (editor)
            editor->setText(QStringLiteral("Renamed"));
        // Accepting must take over the text of the open editor, or the new name would be lost.
        f.done(QDialog::Accepted);
        return f.result();
    };
    form->ShowTabOrderDialog();
    EXPECT_EQ(captions(*form), (QStringList{QStringLiteral("A"), QStringLiteral("Renamed"), QStringLiteral("B")}));
    // C was the third page and is now the second, B the other way round: the pages moved together
    // with their captions.
    EXPECT_EQ(form->MainPageControl->widget(1), pages.at(2));
    EXPECT_EQ(form->MainPageControl->widget(2), pages.at(1));
    EXPECT_TRUE(form->WorkspaceDirty);
}

// The copy command takes the full report even when a part of it is selected.
TEST_F(ShellEventsTest, DiagnosticsWindowCopiesTheWholeReport)
{
    TConnDiagnosticsForm f;
    f.SetReport(QStringLiteral("Program Information:\r\n\r\n  Version: 2.0\r\nTheme: Windows\r\n"));
    QTextCursor cursor = f.Memo1->textCursor();
    // Selects characters 3 to 9, so a copy of the selection alone would give a different text.
    cursor.setPosition(3);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    f.Memo1->setTextCursor(cursor);
    // Emptied so that text left from before cannot pass for the copy.
    QGuiApplication::clipboard()->clear();
    f.CopyToClipboard();
    // The text comes back with plain line feeds, although the report was set with carriage
    // returns.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Program Information:\n\n  Version: 2.0\nTheme: Windows\n"));
    EXPECT_FALSE(f.Memo1->textCursor().hasSelection());
    EXPECT_TRUE(f.Memo1->isReadOnly());
    EXPECT_EQ(f.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
}

// Fills the box from a version resource made up here, so the texts do not depend on the program
// file.
TEST_F(ShellEventsTest, AboutBoxTexts)
{
    TVersionResource resource;
    resource.ProductName = QStringLiteral("Skarvel2");
    resource.FileVersion = QStringLiteral("1.2.0.345");
    resource.LegalCopyright = QStringLiteral("Copyright the makers");
    TInfoVersion version;
    version.Execute(resource);
    TAboutBox box;
    box.ShowVersion(version);
    EXPECT_EQ(box.VersionLabel->text(), QStringLiteral("Version: 1.2  Build: 345 - 64bit"));
    EXPECT_EQ(box.AppNameLabel->text(), QStringLiteral("Skarvel2"));
    EXPECT_EQ(box.LegalLabel->text(), QStringLiteral("Copyright the makers"));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About"));
    // The compiled-in logo is shown; no address is invented for the link.
    EXPECT_FALSE(box.Image1->pixmap().isNull());
    // The box is not shown in this case, so isVisible() would be false for the label in both
    // cases. isVisibleTo() tells whether it would appear with the box.
    EXPECT_EQ(box.WebSiteURLLabel->isVisibleTo(&box), !TAboutBox::WebSiteAddress().isEmpty());
}

// Triggers the commands through their names. A name that is not bound to its command would leave a
// dialog title, a question or a tab missing.
TEST_F(ShellEventsTest, CommandsAreBoundByName)
{
    auto form = makeWindow();
    QStringList shown;
    form->ExecDialog = [&](QDialog &d) {
        // Records the title in place of running the dialog, so the order of the titles shows which
        // command opened what.
        shown.append(d.windowTitle());
        return int(QDialog::Rejected);
    };
    form->CreateTab();
    form->Action(QStringLiteral("HelpDiagnosticsAction"))->trigger();
    form->Action(QStringLiteral("HelpAboutAction"))->trigger();
    form->Action(QStringLiteral("ViewTabNamesAction"))->trigger();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Connection Diagnostics"), QStringLiteral("About"),
                                  QStringLiteral("Tab Order and Names")}));
    {
        ScriptedDialogs dialogs;
        // The answers are queued in the order of the three workspace commands below: close has a
        // message, open and save each have a file dialog that is cancelled.
        dialogs.AnswerMessage(mrOk, QStringLiteral("No current workspace."));
        dialogs.CancelFile(TFileDialogKind::Open);
        dialogs.CancelFile(TFileDialogKind::Save);
        form->Action(QStringLiteral("FileCloseWorkspaceAction"))->trigger();
        // Names are looked up as text, so the spelling here has to match that of the action
        // exactly.
        form->Action(QStringLiteral("FileOpenWorspaceAction"))->trigger();
        form->Action(QStringLiteral("FileSaveWorkspaceAction"))->trigger();
    }
    form->Action(QStringLiteral("FileNewAction"))->trigger();
    // One tab made at the start and one by the command.
    EXPECT_EQ(form->TabCount(), 2);
}
