/*
 * Checks TTabForm, and the captions of TStatusPane, with GoogleTest: status texts, saving,
 * shortcut keys, popups, reformatting, icon and colours. A typical test takes a tab from the
 * fixture's makeTab, acts on it directly or through key(), and compares what the form shows,
 * returns or signals. Dialogs are answered by a ScriptedDialogs object, whose answers have to be
 * queued before the call that asks. Popups reach the fixture's fake, which counts calls at index 0
 * for completion and index 1 for arguments. Popups open after a delay, so their tests must let the
 * event loop run before looking at the counts.
 */
#include "tests/querytab_gui/TabTestSupport.h"
#include "querytab/TabPopupWindows.h"

#include "app/DocMngr.h"
#include "core/io/EncodingMngr.h"
#include "core/app/CmdLineUtils.h"
#include "core/io/FileErrors.h"
#include "sql/ScriptParser.h"
#include "sql/editor/EditorControl.h"
#include "querytab/StatusPane.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "tests/support/TestEnvironment.h"

using namespace Qt::StringLiterals;

namespace {

}  // namespace

// ---------------------------------------------------------------- form

TEST_F(TabFixture, NewTabDefaults)
{
    for (const bool incremental : {false, true}) {
        // The option is set before makeTab, so the tab is created under it: FetchSize then starts
        // at 100 for incremental fetching and at 0 without it.
        setOption("IncrementalFetch", incremental ? u"1"_s : u"0"_s);
        TTabForm &tab = makeTab();
        // -2 stands for "no limit chosen for this tab"; RecordLimitPrompt shows that the prompt
        // then offers the limit from the options.
        EXPECT_EQ(tab.QuerySelectLimit, -2);
        EXPECT_EQ(tab.FetchSize, incremental ? 100 : 0);
        EXPECT_EQ(tab.LogLineLimit, 1000);
        EXPECT_EQ(tab.CurrentResultsPage(), u"ShowPage"_s);
        EXPECT_TRUE(tab.RunningStatus->isHidden());
        EXPECT_EQ(tab.GotoRecNumString, u"1"_s);
        EXPECT_EQ(tab.ScriptRunType, rtScript);
        EXPECT_TRUE(tab.ScriptScanForVarsFlag);
        EXPECT_FALSE(tab.isDirty());
        EXPECT_FALSE(tab.isBusy());
    }
}

TEST(TabForm, AutoSizeOptionValues)
{
    // Three kinds of input: the four known names map to 0 to 3, a numeric string passes through as
    // its number even outside that range (7), and other text or an empty string falls back to 2.
    const struct
    {
        const char *option;
        int value;
    } cases[] = {
        {"No Autosize", 0}, {"Autosize Data", 1}, {"Autosize Data and Titles", 2},
        {"Autosize Titles Only", 3}, {"7", 7}, {"foo", 2}, {"", 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TTabForm::AutoSizeOptionValue(QString::fromUtf8(c.option)), c.value) << c.option;
}

TEST_F(TabFixture, AutoSizeGridAppliesOnlyKnownModes)
{
    // AutoSizeOptionValue lets "7" through as 7, so the range check has to sit in AutoSizeGrid.
    // The option changes while the tab exists, so AutoSizeGrid has to read it at each call.
    TTabForm &tab = makeTab();
    setOption("AutoSize", u"Autosize Titles Only"_s);
    tab.AutoSizeGrid();
    // Gives LastAutoSizeMode a known value, so that the second call can be seen to leave it at 3.
    EXPECT_EQ(tab.LastAutoSizeMode, 3);
    setOption("AutoSize", u"7"_s);
    tab.AutoSizeGrid();
    EXPECT_EQ(tab.LastAutoSizeMode, 3) << "an unknown number autosizes nothing";
}

TEST_F(TabFixture, StatusTexts)
{
    TTabForm &tab = makeTab();
    tab.SetStatusBarMessageText(u"Done."_s, true);
    EXPECT_EQ(tab.ScriptMessagePanel->text(), u"Done."_s);
    // With this flag set and false as the second argument, the suffix " Ignoring Errors." is
    // appended to the message.
    tab.ScriptIgnoreErrorsTempFlag = true;
    tab.SetStatusBarMessageText(u"Done."_s, false);
    EXPECT_EQ(tab.ScriptMessagePanel->text(), u"Done. Ignoring Errors."_s);
    // Cleared again so that the suffix can't enter the exact comparisons that follow.
    tab.ScriptIgnoreErrorsTempFlag = false;

    const QString logBefore = tab.LogMemo->toPlainText();
    tab.SpreadStatusMessage(u"EditMode: Row 3 changed"_s);
    // The prefix is cut off up to and including the colon; the blank after it stays, hence the
    // leading space in the expected text.
    EXPECT_EQ(tab.ScriptMessagePanel->text(), u" Row 3 changed"_s);
    EXPECT_EQ(tab.LogMemo->toPlainText(), logBefore) << "edit-mode messages are not logged";
    tab.SpreadStatusMessage(u"Fetched."_s);
    EXPECT_TRUE(tab.LogMemo->toPlainText().endsWith(u"Fetched."_s));

    tab.ScriptText->LoadFromText(u"select 'äöü€'\nfrom dual\n"_s);
    // Coordinates are {column, line}, both counted from 1, and the end of a selection is
    // exclusive. Columns 8 to 12 hold the quote and äöü€, which makes 5 characters although they
    // take 10 bytes in UTF-8, so the panel has to count characters.
    tab.ScriptText->SetSelection({8, 1}, {13, 1});
    tab.UpdateCaretPosPanel();
    EXPECT_EQ(tab.CaretPosPanel->text(), u"1 : 13 : 5"_s);
    tab.ScriptText->SetCaretXY({3, 2});
    tab.UpdateCaretPosPanel();
    // Without a selection the third part, the selected length, is left out.
    EXPECT_EQ(tab.CaretPosPanel->text(), u"2 : 3"_s);

    tab.UpdateScriptStatusPanel();
    EXPECT_TRUE(tab.ScriptStatusPanel->toolTip().endsWith(u"LF |"_s)) << tab.ScriptStatusPanel->toolTip().toStdString();
    // "CRLF |" ends with "LF |" too, so the check above would also pass for a CRLF script; this
    // one tells the two apart.
    EXPECT_FALSE(tab.ScriptStatusPanel->toolTip().endsWith(u"CRLF |"_s));
    EXPECT_GE(tab.ScriptStatusPanel->width(), 50) << "an empty encoding name still gets 50 pixels";
    tab.ScriptText->LoadFromText(u"a\r\nb"_s);
    tab.UpdateScriptStatusPanel();
    EXPECT_TRUE(tab.ScriptStatusPanel->toolTip().endsWith(u"CRLF |"_s));
    EXPECT_EQ(tab.ScriptStatusPanel->text(), u" "_s);
}

TEST(StatusPane, APaneIsNeverNarrowerThanItsCaption)
{
    // Captions met before with other digits reuse a width: it still holds
    // the new caption, in a font whose digits differ in width too.
    for (const char *family : {"DejaVu Sans", "DejaVu Serif", "Liberation Sans"}) {
        // A new pane for each font family, so the widths measured for one font don't carry over in
        // the pane to the next.
        TStatusPane pane;
        pane.setFont(QFont(QString::fromLatin1(family), 11));
        const QFontMetrics metrics(pane.font());
        // The first three captions have the same shape and differ in their digits alone, which is
        // the case where a width may be reused. The others change the number of digits.
        for (const QString &caption : {u"00:00:00.000"_s, u"11:11:11.111"_s, u"47:04:38.946"_s, u"1 : 1"_s,
                                       u"4444 : 88"_s, u"Running statement 1 of 1"_s, u"Running statement 9999 of 9999"_s}) {
            pane.setText(caption);
            pane.FitToCaption();
            // The 15 pixels are the room the pane keeps beyond the text itself.
            EXPECT_GE(pane.width(), metrics.horizontalAdvance(caption) + 15) << family << " " << caption.toStdString();
            // An explicit width of 400 gives exactly 400 for the short and the long captions here.
            pane.FitToCaption(400);
            EXPECT_EQ(pane.width(), 400);
        }
    }
}

TEST_F(TabFixture, ResultsPages)
{
    TTabForm &tab = makeTab();
    tab.SetResultsPage(u"LogPage"_s, true);
    // The second argument forces the switch. Unforced requests, such as this one, give way to a
    // log page that is showing.
    tab.SetResultsPage(u"ShowPage"_s, false);
    EXPECT_EQ(tab.CurrentResultsPage(), u"LogPage"_s) << "an unforced switch keeps the log";

    tab.SetResultsPage(u"TextPage"_s, true);
    // While this box is checked the text page resists unforced switches just as the log does; once
    // it is unchecked the same call moves on to ShowPage.
    tab.SpoolToTextViewCheckBox->setChecked(true);
    tab.SetResultsPage(u"ShowPage"_s, false);
    EXPECT_EQ(tab.CurrentResultsPage(), u"TextPage"_s);
    tab.SpoolToTextViewCheckBox->setChecked(false);
    tab.SetResultsPage(u"ShowPage"_s, false);
    EXPECT_EQ(tab.CurrentResultsPage(), u"ShowPage"_s);

    // Starts from ShowPage, where the last switch left the tab. Three steps visit the text page
    // and the log and come back, which closes the cycle.
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        tab.ToggleBottomPaneView();
        seen << tab.CurrentResultsPage();
    }
    EXPECT_EQ(seen, (QStringList{u"TextPage"_s, u"LogPage"_s, u"ShowPage"_s}));
}

TEST_F(TabFixture, RunningClockCountsAcrossTheTickWrap)
{
    TTabForm &tab = makeTab();
    quint32 now = 0;
    // The clock is replaced by a local variable captured by reference, so assigning to now moves
    // the tab's time without waiting.
    tab.TickSource = [&now] { return now; };
    tab.ScriptStartTickCount = 0xFFFFFC18u;  // one second before the wrap
    // 1 h 2 min 4 s is 3724 s; one second of it lies before the wrap, so now becomes 3,723,000.
    // Unsigned subtraction of the start value, 2^32 - 1000, wraps to 3,724,000 ms, which reads
    // 01:02:04. A signed or wider subtraction would give a negative time.
    now = (3600u + 2 * 60u + 4u) * 1000u - 1000u;
    tab.UpdateTimer();
    EXPECT_EQ(tab.RunningStatus->text(), u"00:00:00"_s) << "a hidden clock is left alone";
    tab.RunningStatus->setVisible(true);
    tab.UpdateTimer();
    EXPECT_EQ(tab.RunningStatus->text(), u"01:02:04"_s);
    // Hours are not cut to two digits or turned into days: 360,000,000 ms, still below the 32-bit
    // limit, gives 100 hours.
    EXPECT_EQ(TTabForm::FormatRunningTime(100u * 3600u * 1000u), u"100:00:00"_s);
}

TEST_F(TabFixture, RecordLimitPrompt)
{
    setOption("QuerySelectLimit", u"500"_s);
    TTabForm &tab = makeTab();
    {
        // Each step has its own ScriptedDialogs in its own scope, so queued answers and the list
        // of asked dialogs don't run over into the next step.
        OLTest::ScriptedDialogs dialogs;
        dialogs.AnswerInput(u"abc"_s);
        // Input that is not a number leads to a second dialog, the message, and so needs a second
        // answer.
        dialogs.AnswerMessage(mrOk, u"Must be a number, record limit not changed."_s);
        tab.ScriptRecordsAffectedPanelClick();
        // An assertion that stops the test, because first() on an empty list is not allowed.
        ASSERT_FALSE(dialogs.Asked().isEmpty());
        EXPECT_EQ(dialogs.Asked().first().Input().Value, u"500"_s) << "below -1 the option's limit is shown";
    }
    // The rejected input leaves the tab's own limit unset, so the option's 500 still applies.
    EXPECT_EQ(tab.QuerySelectLimit, -2);
    {
        OLTest::ScriptedDialogs dialogs;
        dialogs.AnswerInput(u"25"_s);
        tab.ScriptRecordsAffectedPanelClick();
    }
    EXPECT_EQ(tab.QuerySelectLimit, 25);
    {
        OLTest::ScriptedDialogs dialogs;
        dialogs.CancelInput();
        tab.ScriptRecordsAffectedPanelClick();
        // Once the tab has a limit of its own, the prompt starts from that and no longer from the
        // option.
        EXPECT_EQ(dialogs.Asked().first().Input().Value, u"25"_s);
    }
    EXPECT_EQ(tab.QuerySelectLimit, 25);
}

// ---------------------------------------------------------------- saving

class TabSaving : public TabFixture
{
protected:
    // GoogleTest builds a new fixture object for each test, so makeTempDir is called anew for each
    // one.
    QString FDir = OLTest::makeTempDir();
};

TEST_F(TabSaving, EachEncodingWritesItsByteOrderMark)
{
    // Has umlauts, which take different bytes in the encodings below, and an LF line end, and
    // stays within what ANSI can hold so that no question is asked.
    const QString text = u"select 'Grüße' from dual\nwhere x = 1"_s;
    const struct
    {
        const char *name;
        QByteArray bom;
    } cases[] = {
        {"UTF-8 with BOM", QByteArray("\xEF\xBB\xBF")},
        {"UTF-8", QByteArray()},
        {"UTF-16LE", QByteArray("\xFF\xFE")},
        {"UTF-16BE", QByteArray("\xFE\xFF")},
        {"ANSI", QByteArray()},
    };
    TTabForm &tab = makeTab();
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const TEncoding *enc = EncodingFromName(name);
        ASSERT_NE(enc, nullptr) << c.name;
        const QString path = FDir + u'/' + name + u".sql"_s;
        // LoadFromText takes over the LF line ends of the text. SetText alone would not do: in
        // CtrlMinusCommentsWholeLines a tab filled only by SetText returns CRLF. The blank added
        // in the next line is the edit that is to be saved.
        tab.ScriptText->LoadFromText(text);
        tab.ScriptText->SetText(text + u" "_s);
        tab.FileInfo->SetFilename(path);
        tab.FileInfo->SetEncoding(enc);
        // Makes sure there is a modified state to clear; otherwise the check after saving would
        // prove nothing.
        ASSERT_TRUE(tab.isDirty());
        // SaveFile returns 1 when the file was written and 2 when the user cancelled, as the tests
        // below show.
        EXPECT_EQ(tab.SaveFile(false), 1) << c.name;
        EXPECT_FALSE(tab.isDirty());
        const QByteArray bytes = OLTest::readFileBytes(path);
        // encode() yields the text without a mark, so the expected file is the mark followed by
        // the encoded text.
        EXPECT_EQ(bytes, c.bom + enc->encode(text + u" "_s)) << c.name;
        EXPECT_EQ(bytes.indexOf('\r'), -1) << "LF-only text keeps its line ends";
        // Decoding starts behind the mark: at byte 3 for UTF-8 with BOM, at byte 2 for the UTF-16
        // forms, and at 0 for the others.
        EXPECT_EQ(enc->decode(bytes.mid(c.bom.size())), text + u" "_s) << c.name;
    }
}

TEST_F(TabSaving, AnsiThatCannotHoldTheTextAsksAndOffersUtf8)
{
    TTabForm &tab = makeTab();
    const QString path = FDir + u"/cjk.sql"_s;
    OLTest::writeFileBytes(path, "select 1");
    // Ties the tab to the existing file with ANSI as its encoding, so SaveFile has a name and an
    // encoding to start from and needs no file dialog.
    tab.FileInfo->UpdateFileInfo(path, TEncoding::ANSI(), true);
    // The euro sign exists in Windows-1252; the two CJK characters don't, and they are what
    // triggers the question.
    tab.ScriptText->SetText(u"select '€ 漢字'"_s);
    {
        OLTest::ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrCancel);
        EXPECT_EQ(tab.SaveFile(false), 2);
    }
    EXPECT_EQ(OLTest::readFileBytes(path), QByteArray("select 1")) << "nothing written without an answer";
    EXPECT_TRUE(tab.isDirty());
    {
        OLTest::ScriptedDialogs dialogs;
        // Yes accepts UTF-8: the file is written without a byte order mark, and the tab keeps that
        // encoding for later saves.
        dialogs.AnswerMessage(mrYes);
        EXPECT_EQ(tab.SaveFile(false), 1);
    }
    EXPECT_EQ(OLTest::readFileBytes(path), u"select '€ 漢字'"_s.toUtf8());
    EXPECT_EQ(tab.FileInfo->Encoding(), TEncoding::UTF8NoBOM());
}

TEST_F(TabSaving, ProposedEncoding)
{
    TTabForm &tab = makeTab();
    tab.ScriptText->SetText(u"select 'café €'"_s);
    EXPECT_EQ(tab.ProposedSaveEncodingName(), u"ANSI"_s) << "Windows-1252 holds the euro sign";
    // Omega has no place in Windows-1252, so the proposal moves to UTF-8.
    tab.ScriptText->SetText(u"select 'Ω'"_s);
    EXPECT_EQ(tab.ProposedSaveEncodingName(), u"UTF-8"_s);
    // An encoding set on the file wins over the one derived from the text, which still holds the
    // omega here.
    tab.FileInfo->SetEncoding(TEncoding::BigEndianUnicode());
    EXPECT_EQ(tab.ProposedSaveEncodingName(), u"UTF-16BE"_s);
}

TEST_F(TabSaving, ChangedOnDiskAsksAndCancelWritesNothing)
{
    TTabForm &tab = makeTab();
    const QString path = FDir + u"/changed.sql"_s;
    OLTest::writeFileBytes(path, "select 1");
    // Loading through FileInfo comes before the outside change, so the tab knows the state of the
    // file it was read from.
    tab.ScriptText->LoadFromText(tab.FileInfo->LoadFileToString(path, nullptr));
    tab.ScriptText->SetText(u"select 2"_s);
    // "select 3" is as long as "select 1", so the size would not give the change away. The pause
    // lets the second write get a later modification time.
    QTest::qWait(20);
    OLTest::writeFileBytes(path, "select 3");
    {
        OLTest::ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrCancel, u"This file has been modified since it was loaded.  Change the filename "
                                        u"to save it to a new file or keep it the same to overwrite it."_s);
        EXPECT_EQ(tab.SaveFile(false), 2);
    }
    EXPECT_EQ(OLTest::readFileBytes(path), QByteArray("select 3"));
    EXPECT_TRUE(tab.isDirty());
    {
        // OK leads to Save As; keeping the name overwrites without asking again.
        OLTest::ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrOk);
        dialogs.AnswerSaveFile(path);
        QString saved;
        // SavedAs carries the path that was written, which is checked even though it equals the
        // old name.
        QObject::connect(&tab, &TTabForm::SavedAs, [&saved](const QString &f) { saved = f; });
        EXPECT_EQ(tab.SaveFile(false), 1);
        EXPECT_EQ(saved, path);
    }
    EXPECT_EQ(OLTest::readFileBytes(path), QByteArray("select 2"));
}

TEST_F(TabSaving, NewTabSaveAsStartsAtDotAndCancelKeepsItModified)
{
    TTabForm &tab = makeTab();
    tab.ScriptText->SetText(u"select 1"_s);
    OLTest::ScriptedDialogs dialogs;
    dialogs.CancelFile(TFileDialogKind::Save);
    bool announced = false;
    QObject::connect(&tab, &TTabForm::SavedAs, [&announced] { announced = true; });
    EXPECT_EQ(tab.SaveFile(false), 2);
    // Exactly one dialog, the file dialog: a tab without a file has nothing on disk to ask about.
    ASSERT_EQ(dialogs.Asked().size(), 1);
    EXPECT_EQ(dialogs.Asked().first().File().FileName, QString());
    // Both sides are made absolute because the start folder may be given as "." or as a full path.
    EXPECT_EQ(QDir(dialogs.Asked().first().File().Folder).absolutePath(), QDir(u"."_s).absolutePath());
    EXPECT_TRUE(tab.isDirty());
    EXPECT_FALSE(announced) << "a cancelled save is not a recent file";
}

// A folder nobody may create files in, the superuser included.
class LockedFolder
{
public:
    // Removing the write bits with mode 0555 is enough for an ordinary user. The superuser passes
    // over mode bits, so there the folder gets the immutable flag, which not every file system
    // supports. If a step fails FLocked stays false, and the test can skip.
    explicit LockedFolder(const QString &Dir) : FDir(Dir)
    {
        if (::geteuid() != 0) {
            FLocked = ::chmod(QFile::encodeName(Dir).constData(), 0555) == 0;
            return;
        }
        FFd = ::open(QFile::encodeName(Dir).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        // The present flags are read first and the new bit is added, because FS_IOC_SETFLAGS
        // replaces the whole set and would otherwise drop the others.
        if (FFd >= 0 && ::ioctl(FFd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            FLocked = ::ioctl(FFd, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    // Undoes the lock, since otherwise the folder and its files could not be removed after the
    // test. An open descriptor means the flag was used and has to be cleared; without one the mode
    // is set back to 0755.
    ~LockedFolder()
    {
        if (FFd >= 0) {
            int flags = 0;
            if (::ioctl(FFd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(FFd, FS_IOC_SETFLAGS, &flags);
            }
            ::close(FFd);
        } else {
            ::chmod(QFile::encodeName(FDir).constData(), 0755);
        }
    }
    bool Locked() const { return FLocked; }

private:
    QString FDir;
    // -1 means no descriptor is open. The destructor picks its way of unlocking by this value.
    int FFd = -1;
    bool FLocked = false;
};

TEST_F(TabSaving, WriteFailureKeepsTheOldFileAndTheModifiedFlag)
{
    TTabForm &tab = makeTab();
    const QString dir = FDir + u"/locked"_s;
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString path = dir + u"/old.sql"_s;
    // The file must be written before LockedFolder is created, as no entry can be added to the
    // folder afterwards.
    OLTest::writeFileBytes(path, "select 1");
    tab.ScriptText->LoadFromText(tab.FileInfo->LoadFileToString(path, nullptr));
    tab.ScriptText->SetText(u"select 2"_s);
    LockedFolder lock(dir);
    if (!lock.Locked())
        GTEST_SKIP() << "this file system cannot lock a folder";
    // A locked folder still allows an existing file to be overwritten in place. The exception
    // therefore depends on SaveFile creating a new entry in the folder, and that is also why the
    // old content survives a failed save.
    EXPECT_THROW(tab.SaveFile(false), Exception);
    EXPECT_EQ(OLTest::readFileBytes(path), QByteArray("select 1"));
    EXPECT_TRUE(tab.isDirty());
}

TEST_F(TabSaving, CheckIsReadOnlyByOption)
{
    const QString path = FDir + u"/ro.sql"_s;
    OLTest::writeFileBytes(path, "select 1");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    // "0" ignores the read-only state, "1" returns true and locks the editor, "2" warns and
    // returns false. The unknown value "x" returns true but leaves the editor writable.
    const struct
    {
        const char *handling;
        bool result;
        bool editorReadOnly;
        bool warns;
    } cases[] = {
        {"0", false, false, false},
        {"1", true, true, false},
        {"2", false, false, true},
        {"x", true, false, false},
    };
    for (const auto &c : cases) {
        setOption("ReadOnlyFileHandling", QString::fromLatin1(c.handling));
        TTabForm &tab = makeTab();
        tab.FileInfo->UpdateFileInfo(path, TEncoding::ANSI(), false);
        // Resets the editor after UpdateFileInfo, so that a read-only editor found below is the
        // work of CheckIsReadOnly.
        tab.ScriptText->SetReadOnly(false);
        OLTest::ScriptedDialogs dialogs;
        if (c.warns)
            dialogs.AnswerMessage(mrOk, u"This file is marked as read-only.  You will not be able to save it "
                                        u"to the same filename."_s);
        EXPECT_EQ(tab.CheckIsReadOnly(), c.result) << c.handling;
        EXPECT_EQ(tab.ScriptText->ReadOnly(), c.editorReadOnly) << c.handling;
    }
}

// ---------------------------------------------------------------- keys

TEST_F(TabFixture, RunKeys)
{
    // In the rows where runs is false, type and options are mere fillers; the loop doesn't compare
    // them. Ctrl runs a single statement, Shift the whole script, and both together a single
    // statement with soNoCaretMove.
    const struct
    {
        const char *name;
        Qt::KeyboardModifiers mods;
        bool disableShiftEnter;
        bool busy;
        bool runs;
        TScriptRunType type;
        TScriptOptions options;
    } cases[] = {
        {"Ctrl+Enter", Qt::ControlModifier, true, false, true, rtSingleStatement, {}},
        {"Shift+Enter", Qt::ShiftModifier, false, false, true, rtScript, {}},
        {"Shift+Enter switched off", Qt::ShiftModifier, true, false, false, rtScript, {}},
        {"Ctrl+Shift+Enter", Qt::ControlModifier | Qt::ShiftModifier, true, false, true, rtSingleStatement,
         soNoCaretMove},
        {"Ctrl+Enter while busy", Qt::ControlModifier, true, true, false, rtScript, {}},
    };
    for (const auto &c : cases) {
        setOption("DisableShiftEnterHotkey", c.disableShiftEnter ? u"1"_s : u"0"_s);
        TTabForm &tab = makeTab();
        focusEditor();
        tab.ScriptText->SetText(u"select 1;\nselect 2;"_s);
        tab.ScriptText->SetCaretXY({4, 1});
        // Set directly, so the tab counts as busy without a statement running.
        tab.BusyFlag = c.busy;
        int runs = 0;
        QObject::connect(&tab, &TTabForm::RunQueryRequested, [&runs] { ++runs; });
        key(Qt::Key_Return, c.mods, u"\r"_s);
        EXPECT_EQ(runs, c.runs ? 1 : 0) << c.name;
        if (c.runs) {
            EXPECT_EQ(tab.ScriptRunType, c.type) << c.name;
            EXPECT_EQ(tab.ScriptOptions, c.options) << c.name;
        }
        // Holds for the rows that run nothing as well: a shortcut that is switched off or refused
        // is still swallowed and must not reach the editor as a line break.
        EXPECT_EQ(tab.ScriptText->LineCount(), 2) << c.name << ": no line break typed";
    }
}

TEST_F(TabFixture, CtrlMinusCommentsWholeLines)
{
    TTabForm &tab = makeTab();
    focusEditor();
    tab.ScriptText->SetText(u"select 'ä'\nfrom t\nwhere 1 = 1"_s);
    tab.ScriptText->SetSelection({4, 1}, {3, 2});
    key(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, u"-"_s);
    // The text went in with LF through SetText and comes out with CRLF, the line end of this new
    // tab.
    EXPECT_EQ(tab.ScriptText->Text(), u"--select 'ä'\r\n--from t\r\nwhere 1 = 1"_s);
    tab.ScriptText->SetSelection({1, 1}, {3, 2});
    // With Shift the same key removes the dashes. The first call used the keypad's minus and this
    // one uses the main key, which arrives as an underscore.
    key(Qt::Key_Minus, Qt::ControlModifier | Qt::ShiftModifier, u"_"_s);
    EXPECT_EQ(tab.ScriptText->Text(), u"select 'ä'\r\nfrom t\r\nwhere 1 = 1"_s);
}

TEST_F(TabFixture, CaseCycle)
{
    TTabForm &tab = makeTab();
    focusEditor();
    tab.ScriptText->SetText(u"select x"_s);
    // Covers the six letters of select. It is not set again in the loop, so ToggleSelectedCase has
    // to keep the selection for the next step.
    tab.ScriptText->SetSelection({1, 1}, {7, 1});
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        tab.ToggleSelectedCase();
        seen << tab.ScriptText->TextRange({1, 1}, {7, 1});
    }
    EXPECT_EQ(seen, (QStringList{u"Select"_s, u"SELECT"_s, u"select"_s}));
}

// ---------------------------------------------------------------- popups

TEST_F(TabFixture, DotAfterAliasOpensTheCompletionPopupAfterTheDelay)
{
    // Both options are set before the tab is made. The 30 ms delay is short enough for a test and
    // still leaves a moment in which nothing has been shown.
    setOption("UseTypingPopup", u"1"_s);
    setOption("TypingPopupDelay", u"30"_s);
    TTabForm &tab = makeTab();
    focusEditor();
    tab.ScriptText->SetText(u"select e"_s);
    tab.ScriptText->SetCaretXY({9, 1});
    key(Qt::Key_Period, Qt::NoModifier, u"."_s);
    EXPECT_EQ(tab.ScriptText->Text(), u"select e."_s);
    // No events are processed between the key and this line, so the delay can't have ended yet.
    EXPECT_EQ(Popups.ShowCount[0], 0) << "not before the delay";
    EXPECT_EQ(Popups.Trigger[0], QChar(u'.'));
    QTRY_COMPARE_WITH_TIMEOUT(Popups.ShowCount[0], 1, 2000);
    EXPECT_EQ(tab.PendingPopupActivations(), 0);
    // A popup that comes from typing is not forced, while one asked for with Ctrl+Space is.
    EXPECT_FALSE(Popups.LastForced);
    EXPECT_EQ(Popups.Context.EditorLineText, u"select e."_s);
}

TEST_F(TabFixture, NoCompletionPopup)
{
    const struct
    {
        const char *name;
        QString text;
        bool moveCaret;
        bool readOnly;
    } cases[] = {
        {"caret moved meanwhile", u"select e"_s, true, false},
        {"inside a string", u"select 'e"_s, false, false},
        {"inside a comment", u"select -- e"_s, false, false},
        {"read-only editor", u"select e"_s, false, true},
    };
    setOption("UseTypingPopup", u"1"_s);
    setOption("TypingPopupDelay", u"20"_s);
    for (const auto &c : cases) {
        // A fresh fake for each case, so a count or trigger from the previous one can't affect the
        // result.
        Popups = FakePopups();
        TTabForm &tab = makeTab();
        focusEditor();
        tab.ScriptText->SetText(c.text);
        // Columns start at 1, so the position behind the last character is the length plus one.
        tab.ScriptText->SetCaretXY({int(c.text.size()) + 1, 1});
        tab.ScriptText->SetReadOnly(c.readOnly);
        key(Qt::Key_Period, Qt::NoModifier, u"."_s);
        if (c.moveCaret)
            tab.ScriptText->SetCaretXY({1, 1});
        // Six times the 20 ms delay: a popup that was not cancelled would have shown by then.
        QTest::qWait(120);
        EXPECT_EQ(Popups.ShowCount[0], 0) << c.name;
        EXPECT_EQ(tab.PendingPopupActivations(), 0) << c.name;
    }
}

TEST_F(TabFixture, DestroyingTheTabCancelsAPendingPopup)
{
    setOption("UseTypingPopup", u"1"_s);
    setOption("TypingPopupDelay", u"30"_s);
    TTabForm &tab = makeTab();
    focusEditor();
    tab.ScriptText->SetText(u"select e"_s);
    tab.ScriptText->SetCaretXY({9, 1});
    key(Qt::Key_Period, Qt::NoModifier, u"."_s);
    // Proves that a popup was waiting; without this the final zero could simply mean that none had
    // been requested.
    EXPECT_EQ(tab.PendingPopupActivations(), 1);
    // Destroys the tab while the delay is running. The reference tab dangles from here on, so only
    // the fixture's Popups may be read.
    Tab.reset();
    QTest::qWait(80);
    EXPECT_EQ(Popups.ShowCount[0], 0);
}

TEST_F(TabFixture, CtrlSpaceSelectsTheWordAfterTheDot)
{
    TTabForm &tab = makeTab();
    focusEditor();
    tab.ScriptText->SetText(u"abc.de"_s);
    // Column 6 lies between d and e. The word is taken as a whole, from index 5 up to but not
    // including 7, and the dot before it becomes the trigger although no dot was typed.
    tab.ScriptText->SetCaretXY({6, 1});
    key(Qt::Key_Space, Qt::ControlModifier, u" "_s);
    EXPECT_EQ(tab.ScriptText->Text(), u"abc.de"_s) << "Ctrl+Space types nothing";
    // Already set when the key returns, before the popup is shown.
    EXPECT_TRUE(Popups.TablesList);
    QTRY_COMPARE_WITH_TIMEOUT(Popups.ShowCount[0], 1, 2000);
    EXPECT_EQ(tab.ScriptText->SelText(), u"de"_s);
    EXPECT_EQ(Popups.Trigger[0], QChar(u'.'));
    EXPECT_TRUE(Popups.LastForced);
    EXPECT_EQ(Popups.Context.EditorStartIndex, 5);
    EXPECT_EQ(Popups.Context.EditorStopIndex, 7);
}

TEST_F(TabFixture, ArgumentPopupIsPlacedAtTheOpenParenthesis)
{
    TTabForm &tab = makeTab();
    focusEditor();
    // The parenthesis at column 6 is closed at column 8, so with the caret at 9 the one still open
    // is at column 2, behind f. A search for the nearest parenthesis would stop at the wrong one.
    tab.ScriptText->SetText(u"f(a, (b)"_s);
    tab.ScriptText->SetCaretXY({9, 1});
    key(Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier, u" "_s);
    QTRY_COMPARE_WITH_TIMEOUT(Popups.PlaceCount[1], 1, 2000);
    QPoint expected = tab.ScriptText->PointOfCoord({2, 1});
    // One line height plus 5 pixels below the parenthesis, so the popup doesn't cover the line
    // being typed.
    expected.ry() += QFontMetrics(tab.ScriptText->EditorFont()).height() + 5;
    // The position is passed on relative to the tab's window, not to the editor's viewport.
    expected = tab.ScriptText->viewport()->mapTo(tab.window(), expected);
    EXPECT_EQ(Popups.Placed[1], expected);
    EXPECT_EQ(Popups.ShowCount[1], 0) << "the tab only places the argument popup";
}

// ---------------------------------------------------------------- reformatting

// The formatted script shows from its start, where the caret goes, however
// far the long line before it had scrolled the view.
TEST_F(TabFixture, ReformatShowsTheScriptFromItsStart)
{
    TTabForm &tab = makeTab();
    // A narrow window that is really shown, so the line of over 400 characters can't fit and has
    // to scroll.
    tab.resize(400, 300);
    tab.show();
    QString line = u"select a"_s;
    for (int i = 0; i < 40; ++i)
        line += u", column_%1"_s.arg(i);
    tab.ScriptText->LoadFromText(line + u" from t where a = 1;"_s);
    // The part appended after line has 20 characters, so the caret lands just before the closing
    // semicolon.
    tab.ScriptText->SetCaretXY({int(line.size()) + 20, 1});
    tab.ScriptText->EnsureCursorPosVisible();
    // Stops the test if the view has not scrolled, since the offset of 0 expected below would then
    // say nothing.
    ASSERT_GT(tab.ScriptText->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0);
    tab.ReformatSQL();
    EXPECT_EQ(tab.ScriptText->CaretXY(), (TBufferCoord{1, 1}));
    EXPECT_EQ(tab.ScriptText->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0);
    EXPECT_EQ(tab.ScriptText->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 0);
}

TEST_F(TabFixture, ReformatSQLOneUndoStepPerStatement)
{
    TTabForm &tab = makeTab();
    const QString original = u"select a, b from t where x = 'ö';\nselect 1 from dual;\nupdate t set a = 1;\n"_s;
    tab.ScriptText->LoadFromText(original);
    tab.ReformatSQL();
    const QString formatted = tab.ScriptText->Text();
    EXPECT_NE(formatted, original);
    EXPECT_EQ(formatted.indexOf(u'\r'), -1) << "an LF file keeps LF";
    // One empty line before the second and the third statement.
    EXPECT_EQ(formatted.count(u";\n\nselect"_s) + formatted.count(u";\n\nupdate"_s), 2) << formatted.toStdString();
    EXPECT_EQ(tab.ScriptMessagePanel->text(),
              u"SQL has been formatted, use Undo (once for each statement) to go back to old version if needed."_s);

    // A second run finds the empty lines and adds none.
    tab.ReformatSQL();
    // Three line feeds in a row would be two empty lines, the sign that the second run had added
    // another.
    EXPECT_EQ(tab.ScriptText->Text().count(u"\n\n\n"_s), 0);

    // Loads the original again to start with an empty undo history; otherwise the steps of the two
    // runs above would be counted too.
    tab.ScriptText->LoadFromText(original);
    tab.ReformatSQL();
    int undos = 0;
    // The bound of 10 ends the loop even if undo never runs out.
    while (tab.ScriptText->isUndoAvailable() && undos < 10) {
        tab.ScriptText->undo();
        ++undos;
    }
    // Three statements give three steps, and the inserted empty lines belong to those steps: no
    // further undo is needed to get the original back.
    EXPECT_EQ(undos, 3);
    EXPECT_EQ(tab.ScriptText->Text(), original);
}

// A statement whose last line is a comment keeps its terminator after that
// line: the statements stay as many as they were, each with its own text.
TEST_F(TabFixture, ReformatKeepsTerminatorsOutsideComments)
{
    TTabForm &tab = makeTab();
    const QList<QPair<QString, QStringList>> cases = {
        {u"select 1 -- c\n;\nselect 2;"_s, {u"select 1 -- c"_s, u"select 2"_s}},
        {u"select a from t -- first\n;\nselect b from u;\n"_s, {u"select a from t -- first"_s, u"select b from u"_s}},
        {u"update t set a = 1 -- why\n;\ndelete from u where b = 2 -- gone\n;\n"_s,
         {u"update t set a = 1 -- why"_s, u"delete from u where b = 2 -- gone"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first.toStdString());
        tab.ScriptText->LoadFromText(c.first);
        tab.ReformatSQL();
        // Splits the result as a script would be split. If a terminator were pulled up to "-- c;"
        // it would become part of the comment, and the parser would find one statement where two
        // are expected.
        TScriptParser parser;
        parser.SetScriptText(tab.ScriptText->Text());
        QStringList statements;
        for (int i = 0; i < parser.StatementCount(); ++i)
            statements << parser.GetStatementText(i).simplified();
        EXPECT_EQ(statements.size(), c.second.size()) << tab.ScriptText->Text().toStdString();
        // The size check above doesn't stop the test, so the loop is limited to the shorter list
        // to keep the index valid.
        for (qsizetype i = 0; i < qMin(statements.size(), c.second.size()); ++i)
            EXPECT_EQ(statements[i].toLower().remove(u' '), QString(c.second[i]).remove(u' '));
    }
}

// Reformatting a formatted script changes no statement and adds no undo step.
TEST_F(TabFixture, ReformatOfAFormattedScriptAddsNoUndoSteps)
{
    TTabForm &tab = makeTab();
    // The second script has two statements on one line and no final line end, so the first run has
    // to break it up and the second must still find nothing to change.
    for (const QString &script : {u"select a, b from t where x = 1;\nselect 1 -- c\n;\nupdate t set a = 1;\n"_s,
                                  u"select a from t;select b from u;"_s}) {
        SCOPED_TRACE(script.toStdString());
        tab.ScriptText->LoadFromText(script);
        tab.ReformatSQL();
        const QString formatted = tab.ScriptText->Text();
        // Reloading clears the undo history, so a step found afterwards can come from the second
        // run alone.
        tab.ScriptText->LoadFromText(formatted);
        ASSERT_FALSE(tab.ScriptText->isUndoAvailable());
        tab.ReformatSQL();
        EXPECT_EQ(tab.ScriptText->Text(), formatted);
        EXPECT_FALSE(tab.ScriptText->isUndoAvailable());
    }
}

TEST_F(TabFixture, ReformatSQLRefusesAReadOnlyTab)
{
    TTabForm &tab = makeTab();
    tab.ScriptText->SetText(u"select a from t"_s);
    tab.ScriptText->SetReadOnly(true);
    OLTest::ScriptedDialogs dialogs;
    // The refusal is reported in a message box, which needs its answer ready before ReformatSQL is
    // called.
    dialogs.AnswerMessage(mrOk, u"Tab is read-only and can't be reformatted."_s);
    tab.ReformatSQL();
    EXPECT_EQ(tab.ScriptText->Text(), u"select a from t"_s);
}

// ---------------------------------------------------------------- tab icon and colours

TEST_F(TabFixture, TabIconFollowsTheEditorState)
{
    QTabWidget tabs;
    TTabForm &tab = makeTab();
    tabs.addTab(&tab, u"Tab 1"_s);
    EXPECT_EQ(tab.GetTabCaption(), u"Tab 1"_s);
    EXPECT_TRUE(tab.IsActiveTab());
    tab.UpdateTabIcon();
    EXPECT_EQ(tab.TabImageIndex(), tabImageNone);
    tab.ScriptText->SetText(u"select 1"_s);
    EXPECT_EQ(tab.TabImageIndex(), tabImageModified) << "an edit updates the icon";
    // The states pile up: the tab stays modified while it becomes read-only and then busy.
    // Read-only therefore wins over modified, busy over both, and the switched-off option over
    // them all.
    tab.ScriptText->SetReadOnly(true);
    tab.UpdateTabIcon();
    EXPECT_EQ(tab.TabImageIndex(), tabImageReadOnly);
    tab.BusyFlag = true;
    tab.UpdateTabIcon();
    EXPECT_EQ(tab.TabImageIndex(), tabImageBusy);
    setOption("ShowTabIcons", u"0"_s);
    tab.UpdateTabIcon();
    EXPECT_EQ(tab.TabImageIndex(), tabImageNone);
    EXPECT_TRUE(tabs.tabIcon(0).isNull());
    // removeTab neither deletes the page nor takes its parent away. If the page stayed a child,
    // the local QTabWidget would delete it and the fixture would do so again. The checks above are
    // EXPECT for this reason: an ASSERT would leave before this step.
    tabs.removeTab(0);
    tab.setParent(nullptr);  // the fixture owns the tab
}

TEST_F(TabFixture, CommandLineColoursTakeNamesAndBgrNumbers)
{
    // Numbers are read with red in the lowest byte: $000000FF is pure red and 0x00FF0000 pure
    // blue. Both the $ and the 0x prefix are accepted, and an unknown name such as nocolour
    // changes nothing.
    const struct
    {
        const char *commandLine;
        QColor background;   // invalid: the editor's own
        QColor foreground;
    } cases[] = {
        {"Skarvel2_64bit -b:clYellow -f:$000000FF", QColor(255, 255, 0), QColor(255, 0, 0)},
        {"Skarvel2_64bit -b:0x00FF0000", QColor(0, 0, 255), QColor()},
        {"Skarvel2_64bit -b:nocolour -f:clNavy", QColor(), QColor(0, 0, 128)},
    };
    for (const auto &c : cases) {
        // The command line is shared by the program, so the previous manager is kept and put back
        // at the end of each round.
        auto previous = ReplaceCLManager(std::make_unique<TOLCLManager>(QString::fromLatin1(c.commandLine)));
        // A form built without makeTab; its editor colour is the expected one where a row gives no
        // valid background.
        TTabForm plain(&Info);
        TTabForm &tab = makeTab();
        EXPECT_EQ(tab.ScriptText->EditorColor(),
                  c.background.isValid() ? c.background : plain.ScriptText->EditorColor())
            << c.commandLine;
        if (c.foreground.isValid())
            EXPECT_EQ(tab.ScriptText->FontColor(), c.foreground) << c.commandLine;
        // The tab goes before the manager it was created under is replaced.
        Tab.reset();
        ReplaceCLManager(std::move(previous));
    }
}

TEST_F(TabFixture, EnhancedHomeKeyOptionMovesHomeAndEndToTheText)
{
    for (const char *value : {"0", "1"}) {
        setOption("EnhancedHomeKey", QString::fromLatin1(value));
        TTabForm &tab = makeTab();
        // Twelve characters with the text in columns 3 to 10. With the option Home goes to 3 and
        // End to 11, right behind the text; without it they go to 1 and 13, the true ends of the
        // line.
        tab.ScriptText->SetText(QStringLiteral("  select 1  "));
        tab.ScriptText->SetCaretXY({6, 1});
        key(Qt::Key_Home);
        const int home = tab.ScriptText->CaretXY().Char;
        key(Qt::Key_End);
        const int end = tab.ScriptText->CaretXY().Char;
        if (value[0] == '1') {
            EXPECT_EQ(home, 3);
            EXPECT_EQ(end, 11);
        } else {
            EXPECT_EQ(home, 1);
            EXPECT_EQ(end, 13);
        }
    }
}

TEST_F(TabFixture, ANewTabUsesTheProgramsPopupWindows)
{
    // Built directly and not through makeTab, to see which popups a form takes by itself.
    TTabForm tab(&Info);
    // Needed beside the next check, which would also pass if both pointers were null.
    EXPECT_NE(tab.Popups, nullptr);
    EXPECT_EQ(tab.Popups, ProgramTabPopups());
}
