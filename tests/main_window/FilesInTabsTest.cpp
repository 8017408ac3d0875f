/*
 * Opens, reloads, saves and replaces files in the window's tabs, using real files in the test
 * folder. Each ScriptedDialogs object lives in its own block and holds the answers for the calls
 * inside it, so answers are queued first, then the command runs, then the recorded requests are
 * inspected. Options are set before the window is built, and the Shift key is simulated through
 * the form's KeyboardModifiers hook. The common concern is that text in a tab is lost only after
 * the matching answer.
 */
#include "MainWindowFixture.h"

#include "app/DocMngr.h"
#include "core/gui/MenuUtils.h"
#include "core/settings/StorageInterface.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QMenu>

using namespace OLTest;

namespace {

// Moves the file's last-write time, as another program saving it would.
void touch(const QString &path, int seconds)
{
    // ReadWrite opens the file without truncating it, and setFileTime needs an open file. The
    // offset counts from now and not from the old time stamp, so two calls for the same file need
    // clearly different values. A failed ASSERT leaves only this helper; the calling test goes on.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(seconds), QFileDevice::FileModificationTime));
}

class FilesInTabsTest : public MainWindowTest
{
protected:
    // Creates the file in the test's folder and returns its path, so one call both prepares the
    // file and names it.
    QString file(const char *name, const QByteArray &bytes = "SELECT 1;")
    {
        return writeFile(FDir + u'/' + QLatin1String(name), bytes);
    }
};

} // namespace

TEST_F(FilesInTabsTest, OpenFillsAnUntouchedStartupTabAndOpensTheRestInNewTabs)
{
    // One letter of content per file is enough to tell which file landed in which tab.
    const QStringList files{file("a.sql", "A"), file("b.sql", "B"), file("c.sql", "C")};
    {
        auto form = makeWindow();
        TTabForm *startup = form->CreateTab();
        startup->IsStartupTab = true;
        ScriptedDialogs dialogs;
        dialogs.AnswerOpenFile(files);
        form->FileOpen();
        // Three files and one existing tab give three tabs and not four, because the untouched
        // start-up tab is used up.
        ASSERT_EQ(form->TabCount(), 3);
        // The last file of the dialog's list goes into the start-up tab.
        EXPECT_EQ(form->TabFormAt(0), startup);
        EXPECT_EQ(form->MainPageControl->tabText(0), QStringLiteral("c.sql"));
        EXPECT_EQ(startup->ScriptText->Text(), QStringLiteral("C"));
        EXPECT_EQ(startup->FileInfo->Filename(), files.at(2));
        // Sorted because the test leaves open in which order the other two files get their tabs.
        QStringList opened = captions(*form);
        opened.sort();
        EXPECT_EQ(opened, (QStringList{QStringLiteral("a.sql"), QStringLiteral("b.sql"), QStringLiteral("c.sql")}));
        EXPECT_TRUE(dialogs.Asked().at(0).File().AllowMultiSelect);
    }
    {
        // A start-up tab holding one blank is not untouched.
        auto form = makeWindow();
        TTabForm *startup = form->CreateTab();
        startup->IsStartupTab = true;
        startup->ScriptText->SetText(QStringLiteral(" "));
        // With the modified flag cleared, the blank itself is the only thing that can keep the tab
        // from being reused.
        startup->ScriptText->SetModified(false);
        ScriptedDialogs dialogs;
        dialogs.AnswerOpenFile(files);
        form->FileOpen();
        // The start-up tab stays and each of the three files gets a new one: 1 + 3.
        EXPECT_EQ(form->TabCount(), 4);
        EXPECT_EQ(startup->ScriptText->Text(), QStringLiteral(" "));
    }
}

// With Shift held the file goes into the current tab. The file dialog has to come before the save
// question, so that cancelling it costs nothing.
TEST_F(FilesInTabsTest, OpenWithShiftAsksForTheFileBeforeTheTabIsReset)
{
    const QString a = file("a.sql", "A");
    auto form = makeWindow();
    Qt::KeyboardModifiers modifiers = Qt::ShiftModifier;
    form->KeyboardModifiers = [&] { return modifiers; };
    TTabForm *tab = form->CreateTab();
    tab->ScriptText->SetText(QStringLiteral("keep me"));
    {
        // Cancelling the dialog leaves the tab as it was.
        ScriptedDialogs dialogs;
        dialogs.CancelFile(TFileDialogKind::Open);
        form->FileOpen();
        // One tab can take only one file, so the dialog must not allow a multiple selection here.
        EXPECT_FALSE(dialogs.Asked().at(0).File().AllowMultiSelect);
    }
    EXPECT_EQ(tab->ScriptText->Text(), QStringLiteral("keep me"));
    EXPECT_TRUE(tab->ScriptText->Modified());
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerOpenFile({a});
        // The tab is modified, so the save question follows the choice of the file; No gives up
        // the text and lets the file in.
        dialogs.AnswerMessage(mrNo, QStringLiteral("Save Tab \"Query1\"?"));
        form->FileOpen();
    }
    ASSERT_EQ(form->TabCount(), 1);
    EXPECT_EQ(tab->ScriptText->Text(), QStringLiteral("A"));
    EXPECT_EQ(form->MainPageControl->tabText(0), QStringLiteral("a.sql"));
    // Must be true once the command is over, although this file went to the current tab.
    EXPECT_TRUE(form->NewTabFlag);
}

// One "yes to all" has to cover the five files of a single File Open and then be forgotten.
TEST_F(FilesInTabsTest, YesToAllReplacesTabsInTheWholeBatchOnly)
{
    setOption(QStringLiteral("ScanOnOpen"), QStringLiteral("1"));
    setOption(QStringLiteral("TabSize"), QStringLiteral("3"));
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << file(QStringLiteral("t%1.sql").arg(i).toLatin1().constData(), "\tSELECT\t1;");
    auto form = makeWindow();
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerOpenFile(files);
        dialogs.AnswerMessage(mrYesToAll, QStringLiteral("The file contains tab characters.  Replace them with spaces?"));
        form->FileOpen();
        // Two requests for five files: the file dialog and one question. Asking for each file
        // would make six.
        ASSERT_EQ(dialogs.Asked().size(), 2);
        const TMessageDialogRequest &question = dialogs.Asked().at(1).Message();
        EXPECT_EQ(question.Buttons, TMsgDlgButtons(mbYes) | mbNo | mbNoToAll | mbYesToAll);
        EXPECT_EQ(question.DefaultButton, mbNo);
    }
    ASSERT_EQ(form->TabCount(), 5);
    // With a tab size of 3 the first tab becomes three spaces. SELECT then ends at column 9, a
    // multiple of 3, so the second tab gives three spaces as well.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tab(*form, i)->ScriptText->Text(), QStringLiteral("   SELECT   1;")) << i;
    {
        // The next File Open asks again; No keeps the tabs.
        ScriptedDialogs dialogs;
        // The file on disk still holds its tabs, as only the editors' text was converted, so it
        // can raise the question again.
        dialogs.AnswerOpenFile({files.at(0)});
        dialogs.AnswerMessage(mrNo, QStringLiteral("tab characters"));
        form->FileOpen();
    }
    EXPECT_EQ(current(*form)->ScriptText->Text(), QStringLiteral("\tSELECT\t1;"));
}

TEST_F(FilesInTabsTest, ReadOnlyFileMakesAReadOnlyUnmodifiedEditor)
{
    const QString locked = file("locked.sql", "SELECT 1;");
    // Mode bits, not the access test: the tests may run as the superuser.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QString open = file("open.sql", "SELECT 2;");
    // The same locked file under both values of the option: "1" makes the editor read-only, "0"
    // leaves it editable. A new window is built for each value, after the option is set.
    for (const char *handling : {"1", "0"}) {
        setOption(QStringLiteral("ReadOnlyFileHandling"), QLatin1String(handling));
        auto form = makeWindow();
        TTabForm *t = form->CreateTab(locked);
        EXPECT_EQ(t->ScriptText->ReadOnly(), QByteArray(handling) == "1") << handling;
        EXPECT_FALSE(t->ScriptText->Modified()) << handling;
        // The counterpart: a writable file stays editable under either value.
        EXPECT_FALSE(form->CreateTab(open)->ScriptText->ReadOnly()) << handling;
    }
}

// The check runs when a tab is selected, so each step changes the file while another tab is in
// front and then switches back.
TEST_F(FilesInTabsTest, AChangedFileIsOfferedForReloadOncePerChange)
{
    const QString path = file("shared.sql", "old");
    auto form = makeWindow();
    TTabForm *t = form->CreateTab(path);
    form->CreateTab();
    writeFile(path, "new");
    // A rewrite right after loading could carry the same time stamp as the loaded file, so the
    // time is moved ahead explicitly.
    touch(path, 5);
    const QString head = QStringLiteral("Another process has changed file:\r\n\r\n  ") + path + QStringLiteral("\r\n\r\n");
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrCancel, head + QStringLiteral("Load the updated version?"));
        form->SelectTab(0);
        ASSERT_EQ(dialogs.Asked().size(), 1);
        EXPECT_EQ(dialogs.Asked().at(0).Text, head + QStringLiteral("Load the updated version?"));
        EXPECT_EQ(dialogs.Asked().at(0).Message().Buttons, TMsgDlgButtons(mbOK) | mbCancel);
        EXPECT_EQ(dialogs.Asked().at(0).Message().DefaultButton, mbCancel);
    }
    {
        // Asked once per change: away and back again asks nothing.
        ScriptedDialogs dialogs;
        // No answer is scripted: the refused change has been remembered and must not be offered
        // again.
        form->SelectTab(1);
        form->SelectTab(0);
    }
    EXPECT_EQ(t->ScriptText->Text(), QStringLiteral("old"));

    // A modified tab: the question warns of the lost changes; OK reloads
    // with the encoding used before, and the new snapshot asks afresh.
    const QString other = file("other.sql", "old");
    TTabForm *edited = form->CreateTab(other);
    edited->ScriptText->SetText(QStringLiteral("edited"));
    form->SelectTab(0);
    writeFile(other, "new \xC3\xA9");
    touch(other, 20);
    const QString otherHead =
        QStringLiteral("Another process has changed file:\r\n\r\n  ") + other + QStringLiteral("\r\n\r\n");
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrOk, otherHead + QStringLiteral("Load the updated version losing current changes?"));
        // Switches through the page control itself and not through SelectTab, so the check has to
        // work for both ways of changing the tab.
        form->MainPageControl->setCurrentWidget(edited);
    }
    EXPECT_EQ(edited->ScriptText->Text(), QStringLiteral("new \u00e9"));
    EXPECT_FALSE(edited->ScriptText->Modified());
    // Only the time changes, not the content, and that is enough for a new question. The reload
    // cleared the modified flag, so the wording without the warning is expected.
    touch(other, 40);
    form->SelectTab(0);
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrCancel, otherHead + QStringLiteral("Load the updated version?"));
        form->MainPageControl->setCurrentWidget(edited);
    }
}

TEST_F(FilesInTabsTest, RecentFiles)
{
    QMenu menu;
    auto *mru = new TMruMenu(&menu, &menu);
    InitializeMRUMenu(GetAppManager()->Storage(), mru, GetAppManager()->RegKey() + QStringLiteral("\\MRUFiles"),
                      QStringLiteral("Filelist"), {});
    const QString good = file("good.sql", "SELECT 1;");
    const QString gone = file("gone.sql", "SELECT 2;");
    auto form = makeWindow();
    TTabForm *first = form->CreateTab(gone);
    form->CreateTab(good);
    // The newest entry comes first: gone.sql was opened before good.sql.
    EXPECT_EQ(mru->Items(), (QStringList{good, gone}));
    ASSERT_TRUE(QFile::remove(gone));
    {
        // A deleted file: the removal offer, and Yes removes it.
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(
            mrYes, QStringLiteral("This file couldn't be loaded.  Would you like to remove it from the recent files list?"));
        form->OpenRecentFile(gone);
    }
    EXPECT_EQ(mru->Items(), QStringList{good});
    // The failed open leaves no empty tab behind.
    EXPECT_EQ(form->TabCount(), 2);

    // A busy current tab refuses the file and the list stays as it is.
    form->KeyboardModifiers = [] { return Qt::KeyboardModifiers(Qt::ShiftModifier); };
    // Shift directs the file to the current tab, which is made the busy one; without Shift the
    // file would not need that tab.
    form->SelectTab(0);
    first->BusyFlag = true;
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrOk, QStringLiteral("The Tab is busy running a statement."));
        // The refusal is an exception; Guarded turns it into the message that the script answers.
        form->Guarded([&] { form->OpenRecentFile(good); });
    }
    first->BusyFlag = false;
    EXPECT_EQ(mru->Items(), QStringList{good});
    EXPECT_EQ(form->TabCount(), 2);

    // A file written by Save As joins the list; the tab takes its name.
    form->KeyboardModifiers = [] { return Qt::KeyboardModifiers(); };
    const QString saved = FDir + QStringLiteral("/saved.sql");
    TTabForm *fresh = form->CreateTab();
    fresh->ScriptText->SetText(QStringLiteral("SELECT 4;"));
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerSaveFile(saved);
        form->FileSaveAs();
    }
    EXPECT_EQ(mru->Items(), (QStringList{saved, good}));
    EXPECT_EQ(form->MainPageControl->tabText(form->MainPageControl->currentIndex()), QStringLiteral("saved.sql"));
    EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral(" - [saved.sql]"))) << form->windowTitle().toStdString();
    // The menu is a local of this test, so the handler gets null pointers before the menu is
    // destroyed.
    MRUMenuHandler().Initialize(nullptr, nullptr, {}, {}, {});
}

TEST_F(FilesInTabsTest, SaveAndResetPrompt)
{
    auto form = makeWindow();
    TTabForm *t = form->CreateTab();
    struct Case
    {
        bool showAll;
        TModalResult answer;
        int result;
        TMsgDlgButtons buttons;
    };
    const TMsgDlgButtons three = TMsgDlgButtons(mbYes) | mbNo | mbCancel;
    // Each case gives showAll, the answer, the expected result and the expected buttons. NoToAll
    // is offered only when showAll is true.
    for (const Case &c : {Case{false, mrNo, mrNo, three}, Case{true, mrNoToAll, mrNoToAll, three | mbNoToAll},
                          Case{true, mrCancel, mrCancel, three | mbNoToAll}}) {
        // Set again in each round, because every answer but Cancel empties the tab.
        t->ScriptText->SetText(QStringLiteral("text"));
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(c.answer, QStringLiteral("Save Tab \"Query1\"?"));
        EXPECT_EQ(form->PromptSaveAndResetTab(t, c.showAll, false), c.result) << c.answer;
        EXPECT_EQ(dialogs.Asked().at(0).Message().Buttons, c.buttons) << c.answer;
        EXPECT_EQ(t->ScriptText->Text().isEmpty(), c.result != mrCancel) << c.answer;
    }
    {
        // Yes and then a cancelled save: Cancel, the text stays.
        t->ScriptText->SetText(QStringLiteral("text"));
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrYes, QStringLiteral("Save Tab \"Query1\"?"));
        dialogs.CancelFile(TFileDialogKind::Save);
        // Yes alone is not enough: as the save did not happen, the result becomes Cancel and the
        // caller must not go on to replace the text.
        EXPECT_EQ(form->PromptSaveAndResetTab(t, false, false), mrCancel);
        EXPECT_EQ(t->ScriptText->Text(), QStringLiteral("text"));
    }
    {
        // NoToAll: not asked, the changes are dropped.
        ScriptedDialogs dialogs;
        // The tab still holds "text" from the block before, so an empty editor proves the reset.
        // The result is mrYes although nothing was asked or saved.
        EXPECT_EQ(form->PromptSaveAndResetTab(t, true, true), mrYes);
        EXPECT_TRUE(t->ScriptText->Text().isEmpty());
        EXPECT_EQ(form->MainPageControl->tabText(0), QStringLiteral("Query1"));
    }
}

TEST_F(FilesInTabsTest, FavoriteRunsOnlyAFileThatWasLoaded)
{
    const QString fav = file("fav.sql", "SELECT 3;");
    auto form = makeWindow();
    form->FavAutoRunAction->setChecked(true);
    form->FavOpenIntoCurrentAction->setChecked(true);
    // The fixture's windows create recording tabs, whose Runs counter shows whether a script was
    // started.
    TRecordingTab *t = static_cast<TRecordingTab *>(form->CreateTab());
    t->ScriptText->SetText(QStringLiteral("DELETE FROM important;"));
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrCancel, QStringLiteral("Save Tab \"Query1\"?"));
        form->RunFavorite(fav);
    }
    // Auto-run is on, so running without looking at the outcome of the load would execute the
    // DELETE statement still in the tab.
    EXPECT_EQ(t->Runs, 0);
    EXPECT_EQ(t->ScriptText->Text(), QStringLiteral("DELETE FROM important;"));
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrNo, QStringLiteral("Save Tab \"Query1\"?"));
        form->RunFavorite(fav);
    }
    // Exactly one run over both attempts, and it belongs to the script that was loaded.
    EXPECT_EQ(t->Runs, 1);
    EXPECT_TRUE(t->RunningFromFavoritesFlag);
    EXPECT_EQ(t->ScriptText->Text(), QStringLiteral("SELECT 3;"));
}
