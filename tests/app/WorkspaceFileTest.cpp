/*
 * Checks the workspace format, its file on disk and the auto-save file. The text holds one header
 * line for each tab, with its index, caption, file name and line count, followed by the tab's
 * lines. BuildWorkspaceText and ParseWorkspaceText must undo each other, except that a linked tab
 * keeps its file name and not its lines. TWorkspaceFile saves in two steps: PrepareSave builds the
 * text and chooses the encoding, and Write puts it on disk, so a caller can ask the user in
 * between. The auto-save tests cover the name, the folder and the permissions.
 */
#include "app/WorkspaceFile.h"

#include "app/AutoSaveFile.h"
#include "core/io/EncodingMngr.h"
#include "core/io/FileErrors.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The file's mode bits for owner, group and others.
int modeBits(const QString &path)
{
    // QFile also reports the rights of the user running the test, which vary with that user; the
    // mask leaves the nine mode bits.
    return int(QFile::permissions(path)
               & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                  | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                  | QFileDevice::WriteOther | QFileDevice::ExeOther));
}

// The placeholder keeps a file that cannot be opened apart from an empty one, which a test below
// expects.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TWorkspaceTab tab(const QString &caption, const QStringList &lines, const QString &file = QString(),
                  bool modified = false)
{
    TWorkspaceTab t;
    t.Caption = caption;
    t.Lines = lines;
    t.FileName = file;
    t.Modified = modified;
    return t;
}

// FileName is left out, because a workspace saved without links does not keep it. The sizes are
// compared first, so that the loop stays within both lists.
void expectSameTabs(const QList<TWorkspaceTab> &read, const QList<TWorkspaceTab> &written)
{
    ASSERT_EQ(read.size(), written.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.at(i).Caption, written.at(i).Caption);
        EXPECT_EQ(read.at(i).Lines, written.at(i).Lines);
    }
}

TEST(WorkspaceText, LinkedTabKeepsOnlyItsFileAndReadsBackWithoutLines)
{
    // The linked tab's editor has two lines and the tab after it one, so its
    // header count would point exactly at the end of the text.
    const QList<TWorkspaceTab> tabs = {
        tab(u"first"_s, {u"select 1"_s, u"from dual"_s}),
        tab(u"linked"_s, {u"select 2"_s, u"from t"_s}, u"/data/two.sql"_s),
        tab(u"third"_s, {u"select 3"_s}),
    };
    // The header of the linked tab still says 2, the count of its editor, though no lines follow
    // it. After it come the header of the third tab and its one line, which also makes 2. A parser
    // that trusted the count would swallow the third tab, so a file name in the header must mean
    // that there are no lines.
    const QString text = BuildWorkspaceText(tabs, true);
    EXPECT_EQ(text, u"\"REM WORKSPACETAB0\",first,,2\r\nselect 1\r\nfrom dual\r\n"
                    u"\"REM WORKSPACETAB1\",linked,/data/two.sql,2\r\n"
                    u"\"REM WORKSPACETAB2\",third,,1\r\nselect 3\r\n"_s);

    const TWorkspaceContent read = ParseWorkspaceText(text);
    EXPECT_TRUE(read.Valid);
    ASSERT_EQ(read.Tabs.size(), 3);
    EXPECT_EQ(read.Tabs.at(0).Lines, tabs.at(0).Lines);
    EXPECT_EQ(read.Tabs.at(1).FileName, u"/data/two.sql"_s);
    EXPECT_TRUE(read.Tabs.at(1).Lines.isEmpty());
    EXPECT_EQ(read.Tabs.at(2).Lines, tabs.at(2).Lines);
    EXPECT_TRUE(read.Tabs.at(2).FileName.isEmpty());

    // Lines are left out only when both hold: links are wanted and the tab has a file.
    EXPECT_FALSE(WorkspaceTabWritesLines(tabs.at(1), true));
    EXPECT_TRUE(WorkspaceTabWritesLines(tabs.at(1), false));
    EXPECT_TRUE(WorkspaceTabWritesLines(tabs.at(0), true));
}

TEST(WorkspaceText, WithoutLinksEveryTabKeepsItsTextAndNoFile)
{
    const QList<TWorkspaceTab> tabs = {
        tab(u"a"_s, {u"select 1"_s}),
        tab(u"b"_s, {u"select 2"_s}, u"/data/two.sql"_s),
    };
    const QString text = BuildWorkspaceText(tabs, false);
    EXPECT_FALSE(text.contains(u"two.sql"_s));
    const TWorkspaceContent read = ParseWorkspaceText(text);
    // The second tab had a file, but without links its text is stored instead and the file name is
    // gone after reading.
    expectSameTabs(read.Tabs, tabs);
    EXPECT_TRUE(read.Tabs.at(1).FileName.isEmpty());
}

TEST(WorkspaceText, CaptionsAndLinesRoundTrip)
{
    struct Case
    {
        const char *name;
        QList<TWorkspaceTab> tabs;
    };
    // Stands for a line of user text that looks exactly like a header. The count in the real
    // header is what lets the parser step over it.
    const QString headerLike = u"\"REM WORKSPACETAB1\",x,,0"_s;
    const Case cases[] = {
        {"captions with commas, blanks and quotes",
         {tab(u"a, b"_s, {u"1"_s}), tab(u"say \"hi\""_s, {u"2"_s}), tab(u"  spaced  "_s, {u"3"_s}),
          tab(QString(), {u"4"_s}), tab(u"\u00E9t\u00E9 \u20AC"_s, {u"5"_s})}},
        {"a line that begins like a header, inside and at the end of a tab",
         {tab(u"one"_s, {u"select 1"_s, headerLike, u"select 2"_s}), tab(u"two"_s, {headerLike}),
          tab(u"three"_s, {u"x"_s, headerLike})}},
        {"empty lines, a tab without lines, trailing empty lines",
         {tab(u"one"_s, {QString(), u"a"_s, QString()}), tab(u"two"_s, {}), tab(u"three"_s, {QString()})}},
        {"twelve lines",
         {tab(u"t"_s, {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s, u"11"_s,
                       u"12"_s})}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = BuildWorkspaceText(c.tabs, false);
        EXPECT_TRUE(text.startsWith(u"\"REM WORKSPACETAB0\","_s));
        const TWorkspaceContent read = ParseWorkspaceText(text);
        EXPECT_TRUE(read.Valid);
        expectSameTabs(read.Tabs, c.tabs);
    }
    // Shows the quoting: a caption with a comma or quotes is put in quotes and its own quotes are
    // doubled, while the empty file name stays bare.
    EXPECT_EQ(WorkspaceHeaderLine(3, u"a, \"b\""_s, QString(), 12), u"\"REM WORKSPACETAB3\",\"a, \"\"b\"\"\",,12"_s);
}

TEST(WorkspaceText, CountsThatDoNotFitFallBackToTheNextHeader)
{
    // Counts that point into the middle of a tab, past the end, or are no
    // number: the tab runs to the next header line.
    const QString text = u"\"REM WORKSPACETAB0\",a,,1\r\nl1\r\nl2\r\n"
                         u"\"REM WORKSPACETAB1\",b,,99\r\nl3\r\n"
                         u"\"REM WORKSPACETAB2\",c,,x\r\nl4\r\nl5\n"_s;
    // The count of tab a is 1, which points at l2 and not at a header, so it is not believed and
    // both lines are kept. Tab b claims 99 lines where far fewer follow, and x is no number; both
    // tabs run to the next header or the end. The last line ends in a bare LF and is read all the
    // same.
    const TWorkspaceContent read = ParseWorkspaceText(text);
    EXPECT_TRUE(read.Valid);
    ASSERT_EQ(read.Tabs.size(), 3);
    EXPECT_EQ(read.Tabs.at(0).Lines, (QStringList{u"l1"_s, u"l2"_s}));
    EXPECT_EQ(read.Tabs.at(1).Lines, (QStringList{u"l3"_s}));
    EXPECT_EQ(read.Tabs.at(2).Lines, (QStringList{u"l4"_s, u"l5"_s}));
}

TEST(WorkspaceText, TextThatIsNoWorkspaceStopsReading)
{
    struct Case
    {
        const char *name;
        QString text;
        qsizetype tabs;
    };
    // The last column is the number of tabs still returned. In the last case the header has three
    // fields, the third being empty, so reading stops there: the good tab before it is kept and
    // the text is marked as not valid.
    const Case cases[] = {
        {"first line not a header", u"select 1\r\n\"REM WORKSPACETAB0\",a,,0\r\n"_s, 0},
        {"empty first line", u"\r\n\"REM WORKSPACETAB0\",a,,0\r\n"_s, 0},
        {"header without its quote", u"REM WORKSPACETAB0,a,,0\r\n"_s, 0},
        {"a header of three fields after a good tab",
         u"\"REM WORKSPACETAB0\",a,,1\r\nx\r\n\"REM WORKSPACETAB1\",b,\r\ny\r\n"_s, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TWorkspaceContent read = ParseWorkspaceText(c.text);
        EXPECT_FALSE(read.Valid);
        EXPECT_EQ(read.Tabs.size(), c.tabs);
    }
    EXPECT_EQ(InvalidWorkspaceMessage(u"/w/x.kwf"_s),
              u"File does not appear to be a valid workspace file: /w/x.kwf"_s);
}

TEST(WorkspaceText, NoTabsIsAnEmptyText)
{
    // An empty text is a valid workspace without tabs, unlike a text whose first line is empty.
    EXPECT_TRUE(BuildWorkspaceText({}, true).isEmpty());
    const TWorkspaceContent read = ParseWorkspaceText(QString());
    EXPECT_TRUE(read.Valid);
    EXPECT_TRUE(read.Tabs.isEmpty());
}

TEST(WorkspaceText, AutoSaveTextHoldsTheModifiedTabsUnderTheirPageIndex)
{
    const QList<TWorkspaceTab> tabs = {
        tab(u"clean"_s, {u"select 0"_s}),
        tab(u"edited, linked"_s, {u"select 1"_s, u"from t"_s}, u"/data/one.sql"_s, true),
        tab(u"also clean"_s, {u"select 2"_s}, u"/data/two.sql"_s),
        tab(u"edited"_s, {u"select 3"_s}, QString(), true),
    };
    // Indexes 1 and 3 are the positions among all tabs and are not renumbered. The linked tab is
    // written with its lines and without its file name, since the edited text is in no file yet.
    EXPECT_EQ(BuildModifiedTabsText(tabs), u"\"REM WORKSPACETAB1\",\"edited, linked\",,2\r\nselect 1\r\nfrom t\r\n"
                                           u"\"REM WORKSPACETAB3\",edited,,1\r\nselect 3\r\n"_s);
    EXPECT_TRUE(BuildModifiedTabsText({tabs.at(0), tabs.at(2)}).isEmpty());
}

TEST(WorkspaceText, AnsiWhenWindows1252HoldsEveryCharacterElseUtf8WithMark)
{
    struct Case
    {
        const char *name;
        QString text;
        const TEncoding *current;
        const TEncoding *encoding;
        bool leavesAnsi;
    };
    // LeavesAnsi is true in one case: the workspace was read as ANSI and its text no longer fits.
    // A new workspace or one already in UTF-8 changes without a question. UTF-8 is chosen with its
    // mark even if the file was read without one. U+0080 does not fit because Windows-1252 uses
    // the byte 80 for the euro sign.
    const Case cases[] = {
        {"ASCII", u"select 1"_s, nullptr, TEncoding::ANSI(), false},
        {"Latin-1 letters", u"caf\u00E9"_s, TEncoding::UTF8(), TEncoding::ANSI(), false},
        {"the euro sign is in Windows-1252", u"\u20AC 5"_s, TEncoding::ANSI(), TEncoding::ANSI(), false},
        {"U+0080 is not, though below 256", u"\u0080"_s, nullptr, TEncoding::UTF8(), false},
        {"Greek, new workspace", u"\u03A9"_s, nullptr, TEncoding::UTF8(), false},
        {"Greek, workspace read as UTF-8", u"\u03A9"_s, TEncoding::UTF8NoBOM(), TEncoding::UTF8(), false},
        {"Greek, workspace read as ANSI", u"\u03A9"_s, TEncoding::ANSI(), TEncoding::UTF8(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TWorkspaceEncoding choice = ChooseWorkspaceEncoding(c.text, c.current);
        EXPECT_EQ(choice.Encoding, c.encoding);
        EXPECT_EQ(choice.LeavesAnsi, c.leavesAnsi);
        // Ties the choice to the encoder: ANSI is chosen exactly for the texts it can write
        // without loss.
        EXPECT_EQ(TEncoding::ANSI()->canEncode(c.text), c.encoding == TEncoding::ANSI());
    }
}

TEST(WorkspaceText, ExtensionFromTheOption)
{
    // An empty option gives the default extension; otherwise the option gets its dot and capitals.
    EXPECT_EQ(WorkspaceExtensionFromOption(QString()), u".KWF"_s);
    EXPECT_EQ(WorkspaceExtensionFromOption(u"wsp"_s), u".WSP"_s);
    struct Case
    {
        QString name;
        bool workspace;
    };
    // The end of the name decides, whatever its case: a.sql.kwf is a workspace, a.kwf.sql is not.
    // A folder with the extension does not count, and neither does a name without the dot.
    const Case cases[] = {
        {u"/w/a.kwf"_s, true}, {u"/w/a.KWF"_s, true}, {u"a.sql.kwf"_s, true}, {u"/w/a.kwf.sql"_s, false},
        {u"/w.kwf/a"_s, false}, {u"/w/kwf"_s, false}, {u"/w/a.kwfx"_s, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsWorkspaceFileName(c.name, u".KWF"_s), c.workspace) << c.name.toStdString();
}

TEST(WorkspaceFile, SavesAnsiOrUtf8AndReadsItsFileBack)
{
    const QString dir = OLTest::makeTempDir();
    const QString path = dir + u"/w.kwf"_s;
    TWorkspaceFile workspace;
    workspace.Dirty = true;
    const QList<TWorkspaceTab> latin = {tab(u"caf\u00E9"_s, {u"select '\u00E9'"_s})};
    // PrepareSave leaves the disk alone; Write stores the bytes, takes over the name and encoding
    // and clears Dirty.
    workspace.Write(path, workspace.PrepareSave(latin, false));
    EXPECT_EQ(fileBytes(path), QByteArray("\"REM WORKSPACETAB0\",caf\xE9,,1\r\nselect '\xE9'\r\n"));
    EXPECT_EQ(workspace.FileInfo.Filename(), path);
    EXPECT_EQ(workspace.FileInfo.Encoding(), TEncoding::ANSI());
    EXPECT_FALSE(workspace.Dirty);

    // A new object, so that name and encoding can come only from the file and not from the save
    // before.
    TWorkspaceFile reader;
    reader.Dirty = true;
    TWorkspaceContent read = reader.Load(path, nullptr);
    expectSameTabs(read.Tabs, latin);
    EXPECT_EQ(reader.FileInfo.Encoding(), TEncoding::ANSI());
    EXPECT_FALSE(reader.Dirty);

    // The workspace was ANSI; a Greek letter asks first. A refusal writes
    // nothing: the file and the dirty state stay.
    const QList<TWorkspaceTab> greek = {tab(u"\u03A9"_s, {u"select 1"_s})};
    reader.Dirty = true;
    // The encoding is chosen against the one the workspace was loaded with, ANSI here. The checks
    // that follow show the state a refusal leaves behind: the old bytes and Dirty still set.
    TWorkspaceFile::TPreparedSave save = reader.PrepareSave(greek, false);
    EXPECT_TRUE(save.Encoding.LeavesAnsi);
    EXPECT_EQ(fileBytes(path), QByteArray("\"REM WORKSPACETAB0\",caf\xE9,,1\r\nselect '\xE9'\r\n"));
    EXPECT_TRUE(reader.Dirty);

    reader.Write(path, save);
    // The file begins with the mark EF BB BF, and the Greek letter is the two bytes CE A9.
    EXPECT_TRUE(fileBytes(path).startsWith("\xEF\xBB\xBF\"REM WORKSPACETAB0\",\xCE\xA9,,1\r\n"));
    EXPECT_EQ(reader.FileInfo.Encoding(), TEncoding::UTF8());
    // After the save the workspace is UTF-8, so the same text no longer raises the question.
    EXPECT_FALSE(reader.PrepareSave(greek, false).Encoding.LeavesAnsi);

    read = TWorkspaceFile().Load(path, nullptr);
    expectSameTabs(read.Tabs, greek);

    // No tabs: an empty file.
    reader.Write(path, reader.PrepareSave({}, false));
    EXPECT_EQ(fileBytes(path), QByteArray());
}

TEST(WorkspaceFile, EverySavedWorkspaceReadsBackAsItWasSaved)
{
    // Texts whose ANSI bytes are valid UTF-8 ("\u00C3\u00A9" is C3 A9, an
    // "\u00E9" in UTF-8) were read back as UTF-8 before.
    const QString dir = OLTest::makeTempDir();
    const QString cases[] = {
        u"select '\u00C3\u00A9'"_s,
        u"\u00C2\u00A0\u00E2\u20AC\u2122"_s,   // C2 A0 E2 80 99: two UTF-8 characters as bytes
        u"caf\u00E9 \u00C3\u00A9"_s,           // not valid UTF-8 as a whole
        u"plain ascii"_s,
        u"\u03A9 and \u00C3\u00A9"_s,          // written as UTF-8 with its mark
    };
    for (const QString &text : cases) {
        SCOPED_TRACE(text.toStdString());
        const QString path = dir + u"/w.kwf"_s;
        // The text serves as caption and as line, so both the header and the body are tried.
        const QList<TWorkspaceTab> tabs = {tab(text, {text, u"second"_s})};
        TWorkspaceFile writer;
        writer.Write(path, writer.PrepareSave(tabs, false));
        TWorkspaceFile reader;
        // A workspace without a mark has to be read as ANSI even when its bytes are valid UTF-8.
        // The detection in TFileInfo::LoadFileToString would take C3 A9 for UTF-8 when no default
        // is given. Since UTF-8 is saved with its mark, a missing mark tells the two apart.
        expectSameTabs(reader.Load(path, nullptr).Tabs, tabs);
        EXPECT_EQ(reader.FileInfo.Encoding(), writer.FileInfo.Encoding());
    }

    // Files of earlier versions: ANSI without a mark, UTF-8 with its mark,
    // both load as before; an encoding chosen in the open dialog still rules a
    // file without a mark.
    const QString path = dir + u"/old.kwf"_s;
    struct Old { QByteArray bytes; const TEncoding *chosen; QString caption; const TEncoding *used; };
    // The count is 0 in each header, so the caption alone shows how the bytes were decoded. The
    // first and third files both lack a mark and differ in the encoding chosen: null gives ANSI,
    // and a chosen encoding is followed.
    const Old old[] = {
        {"\"REM WORKSPACETAB0\",caf\xE9,,0\r\n", nullptr, u"caf\u00E9"_s, TEncoding::ANSI()},
        {"\xEF\xBB\xBF\"REM WORKSPACETAB0\",caf\xC3\xA9,,0\r\n", nullptr, u"caf\u00E9"_s, TEncoding::UTF8()},
        {"\"REM WORKSPACETAB0\",caf\xC3\xA9,,0\r\n", TEncoding::UTF8NoBOM(), u"caf\u00E9"_s, TEncoding::UTF8NoBOM()},
    };
    for (const Old &o : old) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(o.bytes);
        // Closed before the load, as the bytes may still wait in the buffer of f.
        f.close();
        TWorkspaceFile reader;
        const TWorkspaceContent read = reader.Load(path, o.chosen);
        ASSERT_EQ(read.Tabs.size(), 1);
        EXPECT_EQ(read.Tabs[0].Caption, o.caption);
        EXPECT_EQ(reader.FileInfo.Encoding(), o.used);
    }
}

TEST(WorkspaceFile, FileThatIsNoWorkspaceStillBecomesTheOpenOne)
{
    const QString path = OLTest::makeTempDir() + u"/notes.kwf"_s;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("just some notes\r\n");
    f.close();
    TWorkspaceFile workspace;
    // A file that can be read but is no workspace does not raise: the result is marked as not
    // valid, and its name has already replaced the former one. Forget below is how a caller gives
    // it up.
    const TWorkspaceContent read = workspace.Load(path, nullptr);
    EXPECT_FALSE(read.Valid);
    EXPECT_TRUE(read.Tabs.isEmpty());
    EXPECT_EQ(workspace.FileInfo.Filename(), path);

    workspace.Forget();
    EXPECT_TRUE(workspace.FileInfo.Filename().isEmpty());
    EXPECT_EQ(workspace.FileInfo.Encoding(), nullptr);
}

TEST(WorkspaceFile, ReadErrorLeavesTheOpenWorkspace)
{
    TWorkspaceFile workspace;
    workspace.FileInfo.SetFilename(u"/w/open.kwf"_s);
    workspace.Dirty = true;
    // The state changes only once the file has been read and decoded. TFileInfo on its own takes
    // the new name even when the load raises, so a failed load must not reach the FileInfo of the
    // open workspace.
    EXPECT_THROW(workspace.Load(OLTest::makeTempDir() + u"/missing.kwf"_s, nullptr), EFOpenError);
    EXPECT_EQ(workspace.FileInfo.Filename(), u"/w/open.kwf"_s);
    EXPECT_TRUE(workspace.Dirty);

    // Bytes its encoding cannot read would reach the tabs as U+FFFD and the
    // next save: the load fails instead.
    const QString damaged = OLTest::makeTempDir() + u"/damaged.kwf"_s;
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The mark settles the encoding as UTF-8, and E9 followed by a quote is not valid there.
    // Without the mark the same byte would be read as an ANSI letter.
    f.write("\xEF\xBB\xBF\"REM WORKSPACETAB0\",Query1,,1\r\nselect 'caf\xE9'\r\n");
    f.close();
    EXPECT_THROW(workspace.Load(damaged, nullptr), EEncodingError);
    EXPECT_EQ(workspace.FileInfo.Filename(), u"/w/open.kwf"_s);
    EXPECT_TRUE(workspace.Dirty);
}

TEST(AutoSaveFile, NameLiesInTheChosenFolderOrAPrivateFolderThatOutlivesTheSession)
{
    // The name is a fixed word, 32 hexadecimal digits and the extension.
    const QRegularExpression form(u"^SkarvelAutosave_[0-9A-Fa-f]{32}\\.KWF$"_s);
    const QString dir = OLTest::makeTempDir();
    // The option may end in a slash or not; both must give the same folder.
    for (const QString &option : {dir, dir + u'/'}) {
        const QString name = MakeAutoSaveFileName(option, u".KWF"_s);
        EXPECT_EQ(QFileInfo(name).absolutePath(), dir);
        EXPECT_TRUE(form.match(QFileInfo(name).fileName()).hasMatch()) << name.toStdString();
    }
    // Two calls in a row give different names although neither file has been made, so the name
    // does not depend on what the folder holds.
    EXPECT_NE(MakeAutoSaveFileName(dir, u".KWF"_s), MakeAutoSaveFileName(dir, u".KWF"_s));

    // Without a chosen folder: the file is there to be found after a crash,
    // so not in the runtime folder (removed at logout) or the temp folder
    // (emptied at start-up), but among the user's data, private.
    const QString byDefault = QFileInfo(MakeAutoSaveFileName(QString(), u".KWF"_s)).absolutePath();
    EXPECT_EQ(byDefault, QDir(OLTest::tempRoot() + u"/data/Olvarin/Skarvel2/AutoSave"_s).absolutePath());
    EXPECT_TRUE(QFileInfo(byDefault).isDir());
    // Only the owner may enter or list the folder, mode 0700.
    EXPECT_EQ(modeBits(byDefault), int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString missing = dir + u"/missing"_s;
    // A name is made without looking whether the folder is there. The error comes later, when
    // WriteAutoSaveFile cannot create the file.
    MakeAutoSaveFileName(missing, u".KWF"_s);
    EXPECT_FALSE(QFileInfo::exists(missing)) << "a chosen folder is never made";
}

TEST(AutoSaveFile, WrittenAsUtf8WithMarkForItsOwnerOnly)
{
    const QString dir = OLTest::makeTempDir();
    const QString name = MakeAutoSaveFileName(dir, u".KWF"_s);
    const QString text = BuildModifiedTabsText({tab(u"t"_s, {u"select '\u03A9'"_s}, QString(), true)});
    WriteAutoSaveFile(name, text);
    EXPECT_EQ(fileBytes(name), QByteArray("\xEF\xBB\xBF") + text.toUtf8());
    // Mode 0600, whatever the umask of the test run would otherwise allow others.
    EXPECT_EQ(modeBits(name), int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    // A file left readable by others is made private before it is written.
    ASSERT_TRUE(QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // Writes over the longer text of the first save; nothing of it may remain after the single
    // letter.
    WriteAutoSaveFile(name, u"x"_s);
    EXPECT_EQ(fileBytes(name), QByteArray("\xEF\xBB\xBFx"));
    EXPECT_EQ(modeBits(name), int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    // The folder is not made here either; the caller gets an EFCreateError to handle.
    EXPECT_THROW(WriteAutoSaveFile(dir + u"/missing/a.KWF"_s, u"x"_s), EFCreateError);
}

} // namespace
