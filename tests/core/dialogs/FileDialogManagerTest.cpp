/*
 * Checks how the open and save managers turn their fields into a dialog request and take the
 * answer back. Answers are queued in the scripted dialogs before Execute asks for them. An
 * accepted answer updates the manager's file name and indexes, and the next request is built from
 * these. The tests of PrepareRequest and of the index setters need no dialog at all.
 */
#include "core/dialogs/FileDialogManager.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Execute moves the process's current folder; each test puts it back.
class FileDialogManagerTest : public ::testing::Test
{
protected:
    // TearDown also runs when an ASSERT has ended the test early, which a last line in the test
    // body would not.
    void TearDown() override { QDir::setCurrent(FSaved); }

    OLTest::ScriptedDialogs dialogs;

private:
    // Read when the fixture is built, before the test body can move the folder. Each test gets a
    // new fixture and so a new reading.
    QString FSaved = QDir::currentPath();
};

} // namespace

TEST_F(FileDialogManagerTest, DefaultsOfBothManagers)
{
    TOpenFileDialogManager open;
    TSaveFileDialogManager save;
    // Only the open list starts with "Auto-Detect", so the same encoding has different indexes in
    // the two managers: "UTF-8" is 2 when opening and 1 when saving.
    EXPECT_EQ(open.EncodingList,
              QStringList({"Auto-Detect", "ANSI", "UTF-8", "UTF-8 with BOM", "UTF-16LE", "UTF-16BE"}));
    EXPECT_EQ(open.EncodingName(), "Auto-Detect");
    EXPECT_EQ(save.EncodingList.first(), "ANSI");
    EXPECT_EQ(save.EncodingName(), "ANSI");
    EXPECT_EQ(save.FileTypeList, "Text Files|*.txt|All Files|*.*");
    // An index past the end gives an empty name and no error.
    save.EncodingIndex = 9;
    EXPECT_EQ(save.EncodingName(), "");
}

TEST_F(FileDialogManagerTest, ASecondExecuteKeepsTheFirstDialogAndClientGuid)
{
    const QString dir = OLTest::makeTempDir();
    TOpenFileDialogManager m;
    m.UseTabOptions = true;
    // The numbers are file type 2, encoding 3 and tab type 1. File types count from one but
    // encodings from zero, so 3 is the fourth entry, "UTF-8 with BOM".
    dialogs.AnswerOpenFile({dir + "/a.sql"}, 2, 3, 1).CancelFile(TFileDialogKind::Open);
    ASSERT_TRUE(m.Execute(nullptr, "{GUID-1}"));
    EXPECT_EQ(m.FileName, dir + "/a.sql");
    EXPECT_EQ(m.Files(), QStringList{dir + "/a.sql"});
    EXPECT_EQ(m.FileTypeIndex, 2);
    EXPECT_EQ(m.EncodingName(), "UTF-8 with BOM");
    EXPECT_EQ(m.TabTypeIndex(), 1);
    // The temporary folder may be reached through a symbolic link while the current path is
    // reported resolved, hence the canonical form.
    EXPECT_EQ(QDir::currentPath(), QDir(dir).canonicalPath());

    EXPECT_FALSE(m.Execute(nullptr, "{GUID-2}"));
    EXPECT_EQ(m.FileName, dir + "/a.sql");   // cancel changes nothing
    // The dialog is created once and shown twice, which is why the second GUID has no effect.
    EXPECT_EQ(dialogs.FileDialogsCreated(), 1);
    ASSERT_EQ(dialogs.Asked().size(), 2);
    EXPECT_EQ(dialogs.Asked()[1].File().ClientGuid, "{GUID-1}");
    EXPECT_EQ(m.ClientGuid(), "{GUID-1}");
    // The second dialog starts where the first one ended.
    EXPECT_EQ(dialogs.Asked()[1].File().Folder, dir);
    EXPECT_EQ(dialogs.Asked()[1].File().FileName, "a.sql");
    EXPECT_EQ(dialogs.Asked()[1].File().EncodingIndex, 3);
    EXPECT_TRUE(dialogs.Asked()[1].File().UseTabOptions);
}

TEST_F(FileDialogManagerTest, PrepareRequestTable)
{
    TSaveFileDialogManager m;
    m.DefaultFolder = "/home/u/scripts";
    // The list is read in pairs of name and mask, and "Broken" has no mask to go with it.
    m.FileTypeList = "SQL Files|*.sql;*.ddl|Text Files|*.txt|Broken";
    // A folder in the file name wins over DefaultFolder, which serves only names without one.
    // "/report.sql" must give "/" and not an empty folder.
    const struct
    {
        const char *fileName, *folder, *name;
    } rows[] = {
        {"report.sql", "/home/u/scripts", "report.sql"},
        {"/tmp/out/report.sql", "/tmp/out", "report.sql"},
        {"/report.sql", "/", "report.sql"},
        {"", "/home/u/scripts", ""},
    };
    for (const auto &r : rows) {
        m.FileName = r.fileName;
        // No answer is queued, because building a request asks nothing.
        const TFileDialogRequest req = m.PrepareRequest(nullptr, {});
        EXPECT_EQ(req.Folder, r.folder) << r.fileName;
        EXPECT_EQ(req.FileName, r.name) << r.fileName;
    }
    const TFileDialogRequest req = m.PrepareRequest(nullptr, {});
    ASSERT_EQ(req.FileTypes.size(), 2);   // the odd last piece is ignored
    EXPECT_EQ(req.FileTypes[0].second, "*.sql;*.ddl");
    EXPECT_EQ(req.Kind, TFileDialogKind::Save);
    m.UseEncoding = false;
    EXPECT_TRUE(m.PrepareRequest(nullptr, {}).EncodingList.isEmpty());
}

TEST_F(FileDialogManagerTest, SetEncodingIndexFromName)
{
    TSaveFileDialogManager m;
    // Case does not matter in the comparison. "utf-16be" is the fifth entry of the save list, so
    // the index is 4.
    m.SetEncodingIndexFromName("utf-16be");
    EXPECT_EQ(m.EncodingIndex, 4);
    m.SetEncodingIndexFromName("EBCDIC");
    // An unknown name leaves the index where it was.
    EXPECT_EQ(m.EncodingIndex, 4);
    m.SetEncodingIndexFromName("UTF-8");   // a whole entry, not a prefix
    EXPECT_EQ(m.EncodingIndex, 1);
}

TEST_F(FileDialogManagerTest, SetFileTypeIndexFromExtensionMatchesWholeMasks)
{
    TSaveFileDialogManager m;
    // The first group with a fitting mask wins, counted from one. "q.sql" must not stop at
    // "*.sqlite", so it gives 2, while "*.*" also takes names without a dot. With no match at all,
    // as for "q.csv", the result falls back to 1.
    const struct
    {
        const char *list, *fileName;
        int expected;
    } rows[] = {
        {"Text Files|*.txt|All Files|*.*", "/a/notes.txt", 1},
        {"Text Files|*.txt|All Files|*.*", "/a/notes.TXT", 1},
        {"Text Files|*.txt|All Files|*.*", "/a/query.sql", 2},
        {"Text Files|*.txt|All Files|*.*", "/a/README", 2},
        {"Text Files|*.txt|All Files|*.*", "/a.b/README", 2},
        {"SQLite (*.sqlite)|*.sqlite|SQL Files|*.sql;*.ddl", "/a/q.sql", 2},
        {"SQLite (*.sqlite)|*.sqlite|SQL Files|*.sql;*.ddl", "/a/q.ddl", 2},
        {"SQLite (*.sqlite)|*.sqlite|SQL Files|*.sql", "/a/q.csv", 1},
    };
    for (const auto &r : rows) {
        m.FileTypeList = r.list;
        // No row expects 7, so an index that was left unset would show up, in the fallback case as
        // well.
        m.FileTypeIndex = 7;
        EXPECT_EQ(m.SetFileTypeIndexFromExtension(r.fileName), r.expected) << r.fileName;
        EXPECT_EQ(m.FileTypeIndex, r.expected);
    }
}

TEST_F(FileDialogManagerTest, TheProcessWideManagersAreOneEach)
{
    // Comparing addresses shows that each call returns the same object and not an equal copy.
    EXPECT_EQ(&OpenFileDialogMgr(), &OpenFileDialogMgr());
    EXPECT_EQ(&SaveFileDialogMgr(), &SaveFileDialogMgr());
    dialogs.AnswerSaveFile("/tmp/x.csv", 2);
    // This manager outlives the single test, so a name left in it would otherwise decide the
    // folder and name of the request.
    SaveFileDialogMgr().FileName.clear();
    ASSERT_TRUE(SaveFileDialogMgr().Execute());
    EXPECT_EQ(SaveFileDialogMgr().FileName, "/tmp/x.csv");
    EXPECT_EQ(SaveFileDialogMgr().FileTypeIndex, 2);
}
