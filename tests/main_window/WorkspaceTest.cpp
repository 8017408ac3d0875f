/*
 * Drives a real main window through saving, loading, closing and dropping workspace files, and
 * through the recent lists and the explore command. Each test gets its window from makeWindow(),
 * works with paths under FDir and queues its answers in a ScriptedDialogs object before running
 * the command that asks for them. Where a test is about what persists, one window writes and is
 * destroyed, and a second one reads, so the result can have come only through the disk or the
 * settings. Handlers installed outside the window are reset at the end of the test that set them.
 */
#include "MainWindowFixture.h"

#include "app/DocMngr.h"
#include "app/WorkspaceFile.h"
#include "core/io/EncodingMngr.h"
#include "core/gui/MenuUtils.h"
#include "core/gui/ShellExecute.h"

#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QDropEvent>
#include <QDragEnterEvent>

using namespace OLTest;

namespace {

class WorkspaceTest : public MainWindowTest
{
protected:
    // A tab with the text, not modified, under the caption.
    static TTabForm *textTab(TMainForm &form, const QString &caption, const QString &text)
    {
        // SetText leaves the editor modified, which the Unicode test below relies on, so the flag
        // is cleared after the text goes in and not before.
        TTabForm *t = form.CreateTab();
        t->ScriptText->SetText(text);
        t->ScriptText->SetModified(false);
        form.MainPageControl->setTabText(form.MainPageControl->indexOf(t), caption);
        return t;
    }
};

} // namespace

// A tab is stored as a header line with its number, caption, file name and line count, followed by
// its text. The count tells text from headers: the first tab has 3 lines, so its second line stays
// text although it looks like a header.
TEST_F(WorkspaceTest, ThreeTabsOneLinkedSurviveSaveAndLoad)
{
    // With this option on, a tab that has a file is stored as a link: its header carries the path
    // and no text follows.
    setOption(QStringLiteral("SaveWorkspaceLinks"), QStringLiteral("1"));
    const QString linked = writeFile(FDir + QStringLiteral("/linked.sql"), "SELECT * FROM linked;\r\n");
    const QString ws = FDir + QStringLiteral("/work.kwf");
    // The comma and the quotes make the caption need quoting in the header, where each inner quote
    // is doubled: "Sales, ""Q1"" report".
    const QString caption3 = QStringLiteral("Sales, \"Q1\" report");
    {
        auto form = makeWindow();
        textTab(*form, QStringLiteral("First"), QStringLiteral("SELECT 1;\r\n\"REM WORKSPACETAB9\",x,,1\r\nSELECT 2;"));
        form->CreateTab(linked);
        textTab(*form, caption3, QStringLiteral("SELECT 3;"));
        ScriptedDialogs dialogs;
        dialogs.AnswerSaveFile(ws);
        EXPECT_TRUE(form->SaveWorkspaceFile());
        const TFileDialogRequest &request = dialogs.Asked().at(0).File();
        EXPECT_EQ(request.DefaultExtension, QStringLiteral("KWF"));
        // An ASSERT, because the next line indexes into the list.
        ASSERT_EQ(request.FileTypes.size(), 2);
        EXPECT_EQ(request.FileTypes.at(0).second, QStringLiteral("*.KWF"));
        EXPECT_EQ(form->GetWorkspaceFileName(), ws);
        EXPECT_FALSE(form->WorkspaceDirty);
        // The title shows the base name alone, so work.kwf appears as [work].
        EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("Workspace: [work] - "))) << form->windowTitle().toStdString();
    }
    // Splitting at CR LF makes the final line break visible as the empty string that ends the
    // expected list.
    const QStringList lines = QString::fromLatin1(readFile(ws)).split(QStringLiteral("\r\n"));
    // The linked file's text ends in a line break and counts as 2 lines, the second one empty.
    // That count stands in the header even though the next line is already the header of the third
    // tab.
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("\"REM WORKSPACETAB0\",First,,3"), QStringLiteral("SELECT 1;"),
                           QStringLiteral("\"REM WORKSPACETAB9\",x,,1"), QStringLiteral("SELECT 2;"),
                           QStringLiteral("\"REM WORKSPACETAB1\",linked.sql,") + linked + QStringLiteral(",2"),
                           QStringLiteral("\"REM WORKSPACETAB2\",\"Sales, \"\"Q1\"\" report\",,1"),
                           QStringLiteral("SELECT 3;"), QString()}));

    // The first window is gone by now, so captions, texts and links must all come from the file.
    auto form = makeWindow();
    form->LoadWorkspaceFile(ws, nullptr);
    ASSERT_EQ(form->TabCount(), 3);
    EXPECT_EQ(captions(*form), (QStringList{QStringLiteral("First"), QStringLiteral("linked.sql"), caption3}));
    EXPECT_EQ(tab(*form, 0)->ScriptText->Text(), QStringLiteral("SELECT 1;\r\n\"REM WORKSPACETAB9\",x,,1\r\nSELECT 2;"));
    EXPECT_EQ(tab(*form, 1)->FileInfo->Filename(), linked);
    // This text is not in the workspace file; it is read from linked.sql through the stored path.
    EXPECT_EQ(tab(*form, 1)->ScriptText->Text(), QStringLiteral("SELECT * FROM linked;\r\n"));
    EXPECT_EQ(tab(*form, 2)->ScriptText->Text(), QStringLiteral("SELECT 3;"));
    EXPECT_TRUE(tab(*form, 2)->FileInfo->Filename().isEmpty());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(tab(*form, i)->ScriptText->Modified()) << i;
    // Loading ends on the first tab, not on the one added last.
    EXPECT_EQ(form->MainPageControl->currentIndex(), 0);
    EXPECT_FALSE(form->WorkspaceDirty);
    EXPECT_EQ(form->GetWorkspaceFileName(), ws);
}

// Three edge cases share one path: a file without a workspace header is refused, a window without
// tabs saves an empty file, and a busy tab blocks saving before the file is touched.
TEST_F(WorkspaceTest, NotAWorkspaceAndNoTabs)
{
    const QString bad = writeFile(FDir + QStringLiteral("/bad.kwf"), "SELECT 1;\r\n");
    {
        auto form = makeWindow();
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrOk, QStringLiteral("File does not appear to be a valid workspace file: ") + bad);
        form->LoadWorkspaceFile(bad, nullptr);
        EXPECT_EQ(form->TabCount(), 0);
        // The refused load opens no tab, yet the window keeps the file name it was given.
        EXPECT_EQ(form->GetWorkspaceFileName(), bad);
    }
    {
        // No tabs: an empty file.
        auto form = makeWindow();
        // Naming the workspace beforehand lets the save go straight to that file, so no dialog is
        // scripted here.
        form->WorkspaceFileInfo->SetFilename(bad);
        EXPECT_TRUE(form->SaveWorkspaceFile());
        EXPECT_TRUE(readFile(bad).isEmpty());
    }
    {
        // A busy tab: nothing is written.
        writeFile(bad, "keep");
        auto form = makeWindow();
        form->WorkspaceFileInfo->SetFilename(bad);
        form->CreateTab()->BusyFlag = true;
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrOk, QStringLiteral("Please wait until all tabs are finished processing."));
        EXPECT_FALSE(form->SaveWorkspaceFile());
        EXPECT_EQ(readFile(bad), QByteArray("keep"));
        // Locals are destroyed in reverse order, so the scripted dialogs go before the window. The
        // flag is reset first so that the window is torn down without a busy tab.
        tab(*form, 0)->BusyFlag = false;
    }
}

// The workspace starts as ANSI, which holds the accented letters, and then receives Chinese text,
// which needs Unicode. The same question is answered three times: Cancel on a save, Cancel during
// a close, and finally OK.
TEST_F(WorkspaceTest, CancelAtTheUnicodeQuestionKeepsTheFileAndStopsTheClose)
{
    const QString ws = FDir + QStringLiteral("/ansi.kwf");
    auto form = makeWindow();
    TTabForm *t = textTab(*form, QStringLiteral("Caf\u00e9"), QStringLiteral("SELECT 'd\u00e9j\u00e0';"));
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerSaveFile(ws);
        ASSERT_TRUE(form->SaveWorkspaceFile());
    }
    EXPECT_EQ(form->WorkspaceFileInfo->Encoding(), TEncoding::ANSI());
    // The exact bytes are kept to show later that a cancelled save has not rewritten the file, not
    // even with equal text in another encoding.
    const QByteArray before = readFile(ws);
    EXPECT_FALSE(before.startsWith("\xEF\xBB\xBF"));

    t->ScriptText->SetText(QStringLiteral("SELECT '\u4E2D\u6587';"));
    // The flag is set by hand so that the close further down has a reason to ask about saving.
    form->WorkspaceDirty = true;
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrCancel, UnicodeWorkspaceWarning());
        EXPECT_FALSE(form->SaveWorkspaceFile());
        EXPECT_EQ(dialogs.Asked().at(0).Message().Buttons, TMsgDlgButtons(mbOK) | mbCancel);
    }
    // After Cancel nothing has moved: the file has its old bytes, and both the workspace and the
    // tab still count as unsaved, so a later attempt asks again.
    EXPECT_EQ(readFile(ws), before);
    EXPECT_TRUE(form->WorkspaceDirty);
    EXPECT_TRUE(t->ScriptText->Modified());
    {
        // Closing: Yes at the save prompt, then Cancel at the question: the
        // workspace was not saved, so the close stops with it.
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrYes, QStringLiteral("Save Workspace \"") + ws + QStringLiteral("\"?"));
        dialogs.AnswerMessage(mrCancel, UnicodeWorkspaceWarning());
        EXPECT_FALSE(form->CloseAllTabs());
    }
    EXPECT_EQ(form->TabCount(), 1);
    EXPECT_EQ(form->GetWorkspaceFileName(), ws);
    EXPECT_EQ(readFile(ws), before);
    {
        // OK writes UTF-8 with its mark.
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrOk, UnicodeWorkspaceWarning());
        EXPECT_TRUE(form->SaveWorkspaceFile());
    }
    EXPECT_TRUE(readFile(ws).startsWith("\xEF\xBB\xBF"));
    // The encoding changes together with the file and only once OK is given; the tab's modified
    // flag is cleared by the same save.
    EXPECT_EQ(form->WorkspaceFileInfo->Encoding(), TEncoding::UTF8());
    EXPECT_FALSE(t->ScriptText->Modified());
}

TEST_F(WorkspaceTest, CloseWorkspace)
{
    auto form = makeWindow();
    {
        ScriptedDialogs dialogs;
        // Without a workspace name the command shows this message and asks nothing further.
        dialogs.AnswerMessage(mrOk, QStringLiteral("No current workspace."));
        form->FileCloseWorkspace();
    }
    const QString ws = FDir + QStringLiteral("/c.kwf");
    textTab(*form, QStringLiteral("One"), QStringLiteral("SELECT 1;"));
    // Only the name is set and no file is created, so the last check can prove that answering No
    // wrote nothing.
    form->WorkspaceFileInfo->SetFilename(ws);
    form->WorkspaceDirty = true;
    {
        // No at "Close all tabs?": the tabs stay, detached from the workspace.
        ScriptedDialogs dialogs;
        // The start of the question is enough here; the close test above gives the full text with
        // the file name. The save question comes first, then the one about the tabs.
        dialogs.AnswerMessage(mrNo, QStringLiteral("Save Workspace"));
        dialogs.AnswerMessage(mrNo, QStringLiteral("Close all tabs?"));
        form->FileCloseWorkspace();
    }
    EXPECT_EQ(form->TabCount(), 1);
    EXPECT_TRUE(form->GetWorkspaceFileName().isEmpty());
    EXPECT_FALSE(QFile::exists(ws));
}

TEST_F(WorkspaceTest, DroppedFiles)
{
    const QString script = writeFile(FDir + QStringLiteral("/drop.sql"), "SELECT 9;");
    const QString ws = writeFile(FDir + QStringLiteral("/drop.KWF"),
                                 "\"REM WORKSPACETAB0\",Alpha,,1\r\nSELECT 1;\r\n\"REM WORKSPACETAB1\",Beta,,1\r\nSELECT 2;\r\n");
    {
        // One workspace file opens as a workspace.
        auto form = makeWindow();
        // Set beforehand to show that a drop resets the answer remembered from an earlier one.
        form->FTabScanYesToAll = true;
        form->DropFiles({ws});
        EXPECT_FALSE(form->FTabScanYesToAll);
        EXPECT_EQ(captions(*form), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
        EXPECT_EQ(form->GetWorkspaceFileName(), ws);
    }
    {
        // With a script, both open as plain tabs; through a real drop event.
        auto form = makeWindow();
        QMimeData mime;
        // The third address is not a local file and yields no tab: three addresses go in and two
        // captions come out.
        mime.setUrls({QUrl::fromLocalFile(ws), QUrl::fromLocalFile(script), QUrl(QStringLiteral("https://example.org/x.sql"))});
        // Straight to the window: without a drag in progress the application
        // would route a drop nowhere.
        QObject *window = form.get();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // QWidget declares event() protected while QObject has it public, hence the call through
        // the base pointer.
        window->event(&enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        window->event(&drop);
        QStringList names = captions(*form);
        // Sorted so that the check does not depend on the order in which the tabs were opened.
        // Capitals sort before small letters, which puts drop.KWF first.
        names.sort();
        EXPECT_EQ(names, (QStringList{QStringLiteral("drop.KWF"), QStringLiteral("drop.sql")}));
        EXPECT_TRUE(form->GetWorkspaceFileName().isEmpty());
    }
}

// The File menu's two recent lists, bound with the options: opened files and
// workspaces join them, they outlive the window in the settings, an entry
// opens its file, and each clear action empties its own list only.
TEST_F(WorkspaceTest, RecentListsOfTheFileMenu)
{
    const QString script = writeFile(FDir + QStringLiteral("/recent.sql"), "SELECT 1;");
    const QString ws = writeFile(FDir + QStringLiteral("/recent.KWF"),
                                 "\"REM WORKSPACETAB0\",Alpha,,1\r\nSELECT 1;\r\n\"REM WORKSPACETAB1\",Beta,,1\r\nSELECT 2;\r\n");
    // Collects the entry texts up to the first separator, so that items placed after it are not
    // taken for recent files.
    auto entries = [](QMenu *menu) {
        QStringList out;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator())
                break;
            out << a->text();
        }
        return out;
    };
    {
        auto form = makeWindow();
        // Applying the options binds the lists, so it has to come before anything is opened;
        // otherwise the two files would have no list to join.
        form->ApplyOptions(true);
        form->CreateTab(script);
        form->LoadWorkspaceFile(ws, nullptr);
        EXPECT_EQ(form->RecentFilesList->Items(), QStringList{script});
        EXPECT_EQ(form->RecentWorkspacesList->Items(), QStringList{ws});
    }
    // A new window with nothing opened yet: whatever its lists show was read back from the
    // settings.
    auto form = makeWindow();
    form->ApplyOptions(true);
    EXPECT_EQ(form->RecentFilesList->Items(), QStringList{script});
    ASSERT_EQ(entries(form->RecentWorkspacesMenu).size(), 1);
    EXPECT_TRUE(entries(form->RecentWorkspacesMenu).at(0).contains(QStringLiteral("recent.KWF")));

    // Choosing the entry opens the workspace.
    form->RecentWorkspacesMenu->actions().at(0)->trigger();
    EXPECT_EQ(captions(*form), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));

    form->Action(QStringLiteral("FileClearRecentWorkspacesAction"))->trigger();
    EXPECT_TRUE(form->RecentWorkspacesList->Items().isEmpty());
    EXPECT_TRUE(entries(form->RecentWorkspacesMenu).isEmpty());
    // The workspace list is cleared first and the file list checked in between, which proves that
    // the two clear actions are independent.
    EXPECT_EQ(form->RecentFilesList->Items(), QStringList{script});
    form->Action(QStringLiteral("FileClearRecentFilesAction"))->trigger();
    EXPECT_TRUE(form->RecentFilesList->Items().isEmpty());
    // The handler is reached through a free function and can outlive this window, so it is bound
    // to nothing while the window still exists.
    MRUMenuHandler().Initialize(nullptr, nullptr, {}, {}, {});
}

TEST_F(WorkspaceTest, ExploreFileShowsTheTabsFileElseTheWorkspaceFile)
{
    // The tests have no session bus, so no file manager answers: the folder
    // goes to the desktop's opener.
    QList<QUrl> opened;
    bool opens = true;
    // The opener holds references to both locals: each request is appended to one list, and
    // flipping the flag later changes the reply without installing it again.
    SetDesktopOpener([&](const QUrl &url) {
        opened.append(url);
        return opens;
    });
    const QString scripts = FDir + QStringLiteral("/scripts");
    QDir().mkpath(scripts);
    const QString script = writeFile(scripts + QStringLiteral("/one.sql"), "SELECT 1;");
    const QString ws = writeFile(FDir + QStringLiteral("/work.kwf"), "\"REM WORKSPACETAB0\",Alpha,,1\r\nSELECT 1;\r\n");
    auto form = makeWindow();
    QAction *explore = form->Action(QStringLiteral("FocusExploreFileAction"));
    ASSERT_TRUE(form->IsActionBound(QStringLiteral("FocusExploreFileAction")));
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrOk, QStringLiteral("No tab filename or workspace filename to explore."));
        explore->trigger();
    }
    EXPECT_TRUE(opened.isEmpty());

    form->WorkspaceFileInfo->SetFilename(ws);
    explore->trigger();
    // The opener receives the folder that holds the file, not the file itself.
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(FDir).absoluteFilePath())});

    // The workspace name is still set, so the next result shows that the tab's own file takes
    // precedence over it.
    form->DropFiles({script});
    opened.clear();
    explore->trigger();
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(scripts).absoluteFilePath())});

    // A folder the desktop cannot open: a plain message says why.
    opens = false;
    {
        ScriptedDialogs dialogs;
        // No text is given, as the rest of the message depends on the system; its start is checked
        // below instead.
        dialogs.AnswerMessage(mrOk);
        explore->trigger();
        ASSERT_EQ(dialogs.Asked().size(), 1);
        EXPECT_TRUE(dialogs.Asked().first().Text.startsWith(QStringLiteral("Error starting: ")))
            << dialogs.Asked().first().Text.toStdString();
    }
    // Removed before the locals that the opener refers to go out of scope.
    SetDesktopOpener({});
}
