/*
 * Runs TSQLiteStorage against real files: creating folder and database, the rows it writes, files
 * or folders it cannot use, and several processes writing at once. Where the stored form matters,
 * a separate read-only connection queries the file, so the check does not depend on the store's
 * own reading. The failure tests pin down one rule: a store without a usable file still accepts
 * calls, drops what is written and answers reads with the default.
 */
#include "core/settings/SQLiteStaticStorage.h"

#include "platform/SqliteDb.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using CoreTest::fileBytes;

// Collects the first column of each result row as text. Opening the file read-only keeps the check
// itself from changing what it inspects.
QStringList column(const QString &file, const char *sql)
{
    SqliteDb db;
    db.open(file, SqliteDb::Access::ReadOnly, 1000);
    SqliteQuery q(db, sql);
    QStringList out;
    while (q.next())
        out << q.text(0);
    return out;
}

TEST(SQLiteStorage, AFreshFolderGetsAPrivateFileWithTableAndView)
{
    // Neither "a" nor "b" exists yet, so the constructor has to create more than one folder level.
    const QString dir = OLTest::makeTempDir() + QStringLiteral("/a/b");
    TSQLiteStorage store(dir, QStringLiteral("OlvarinSkarvel2"));
    const QString file = dir + QStringLiteral("/OlvarinSkarvel2.db");
    EXPECT_TRUE(store.IsOpen());
    EXPECT_TRUE(store.OpenError().isEmpty());
    EXPECT_EQ(store.FileName(), file);
    EXPECT_FALSE(store.KeyExists(QStringLiteral("\\Software")));
    ASSERT_TRUE(QFileInfo::exists(file));
    // QFileDevice::Permissions uses one hex digit per class of user, with group and others in the
    // two lowest, such as ReadGroup 0x0040 and ReadOther 0x0004. An empty result after the mask
    // means that only the owner has access.
    EXPECT_EQ(QFileInfo(file).permissions() & 0x0077, QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(dir).permissions() & 0x0077, QFileDevice::Permissions());
    // The name pattern limits the answer to the store's own objects, and sorting puts "table"
    // before "view", so the comparison does not depend on the order of creation.
    EXPECT_EQ(column(file, "SELECT type || ' ' || name FROM sqlite_master WHERE name LIKE 'Ol%' ORDER BY 1"),
              (QStringList{QStringLiteral("table OlRegistry"), QStringLiteral("view OlRegView")}));
    EXPECT_EQ(column(file, "PRAGMA page_size"), QStringList{QStringLiteral("4096")});
}

TEST(SQLiteStorage, RowsKeepTheCallersKeyAndHoldUtf8)
{
    const QString dir = OLTest::makeTempDir();
    {
        TSQLiteStorage store(dir, QStringLiteral("S"));
        store.WriteString(QStringLiteral("\\Software\\X"), QStringLiteral("Name"), QStringLiteral("first"));
        // Differs from the first write only in ASCII case, so it replaces that row's value and
        // adds no second row.
        store.WriteString(QStringLiteral("\\SOFTWARE\\x"), QStringLiteral("NAME"), QStringLiteral("Grüße"));
        // Only ASCII letters fold: these are other keys.
        store.WriteString(QStringLiteral("\\Software\\Ä"), QStringLiteral("n"), QStringLiteral("upper"));
        store.WriteString(QStringLiteral("\\Software\\ä"), QStringLiteral("n"), QStringLiteral("lower"));
        EXPECT_EQ(store.ReadString(QStringLiteral("\\Software\\Ä"), QStringLiteral("n"), QString()), QStringLiteral("upper"));
    }
    const QString file = dir + QStringLiteral("/S.db");
    EXPECT_EQ(column(file, "SELECT OlValue FROM OlRegistry WHERE OlKey = '\\Software\\X'"),
              QStringList{QStringLiteral("Grüße")});
    // Spells out the stored bytes: G is 47, r is 72, ü is C3BC, ß is C39F and e is 65. The blank
    // in the literal is only for reading and is removed before the comparison.
    EXPECT_EQ(column(file, "SELECT hex(OlValue) FROM OlRegistry WHERE OlKey = '\\Software\\X'"),
              QStringList{QStringLiteral("4772C3BC C39F65").remove(u' ')});
    // Four writes leave three rows: the two spellings of X share one, while Ä and ä have one each.
    EXPECT_EQ(column(file, "SELECT count(*) FROM OlRegistry"), QStringList{QStringLiteral("3")});
}

TEST(SQLiteStorage, AFileThatCannotBeOpenedLeavesAWorkingStoreWithoutSettings)
{
    // make puts the obstacle at the exact path where the store will look for its file, so it must
    // run before the store is constructed.
    struct Case { const char *what; std::function<void(const QString &)> make; };
    const Case cases[] = {
        {"a folder named like the file", [](const QString &file) { QDir().mkpath(file); }},
        {"a file that is no database", [](const QString &file) {
             QFile f(file);
             // A failed ASSERT leaves only this lambda, not the test, so the loop would carry on
             // with the case.
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(4096, 'x'));
         }},
    };
    for (const Case &c : cases) {
        const QString dir = OLTest::makeTempDir();
        const QString file = dir + QStringLiteral("/Broken.db");
        c.make(file);
        // Taken before the store is constructed, so that the comparison at the end covers the
        // failed open as well as all calls after it.
        const QByteArray before = fileBytes(file);

        TSQLiteStorage store(dir, QStringLiteral("Broken"));
        EXPECT_FALSE(store.IsOpen()) << c.what;
        EXPECT_FALSE(store.OpenError().isEmpty()) << c.what;
        EXPECT_EQ(store.FileName(), file);
        // The writing calls report nothing and must not throw; the reads below show that the value
        // was not kept anywhere.
        store.WriteString(QStringLiteral("\\K"), QStringLiteral("n"), QStringLiteral("v"));
        store.DeleteKey(QStringLiteral("\\K"));
        store.DeleteValue(QStringLiteral("\\K"), QStringLiteral("n"));
        EXPECT_EQ(store.ReadString(QStringLiteral("\\K"), QStringLiteral("n"), QStringLiteral("d")), QStringLiteral("d"));
        EXPECT_FALSE(store.KeyExists(QStringLiteral("\\K")));
        EXPECT_FALSE(store.ValueExists(QStringLiteral("\\K"), QStringLiteral("n")));
        // The old entry shows whether a call clears the list even when there is no database to
        // read names from.
        QStringList lines{QStringLiteral("old")};
        store.GetValueNames(QStringLiteral("\\K"), lines);
        EXPECT_TRUE(lines.isEmpty());
        lines = QStringList{QStringLiteral("old")};
        // With true the dump appends, so the old entry survives an empty result; with false the
        // list is cleared first.
        store.GetKeyData(QStringLiteral("\\K\\*"), lines, true);
        EXPECT_EQ(lines, QStringList{QStringLiteral("old")});
        store.GetKeyData(QStringLiteral("\\K\\*"), lines, false);
        EXPECT_TRUE(lines.isEmpty());
        EXPECT_EQ(fileBytes(file), before) << "the broken file must stay as it was";
    }
}

TEST(SQLiteStorage, AFolderThatCannotBeCreatedRaisesOrLeavesTheStoreWithoutFile)
{
    const QString dir = OLTest::makeTempDir();
    // A plain file stands where a folder is needed, so creating "sub" below it fails whatever
    // rights the user has.
    QFile blocker(dir + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(TSQLiteStorage(dir + QStringLiteral("/file/sub"), QStringLiteral("S")), Exception);

    // The same failure as above, but this option turns the exception into a store that is not open
    // and keeps the reason in OpenError.
    TSQLiteStorage store(dir + QStringLiteral("/file/sub"), QStringLiteral("S"),
                         TSQLiteStorage::TMissingFolder::RunWithoutFile);
    EXPECT_FALSE(store.IsOpen());
    EXPECT_FALSE(store.OpenError().isEmpty());
    store.WriteString(QStringLiteral("\\K"), QStringLiteral("n"), QStringLiteral("v"));
    EXPECT_EQ(store.ReadString(QStringLiteral("\\K"), QStringLiteral("n"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST(SQLiteStorage, ProcessesWritingAtOnceLoseNothing)
{
    constexpr int kPerWriter = 300;
    const QString dir = OLTest::makeTempDir();
    const QStringList keys = {QStringLiteral("\\W\\One"), QStringLiteral("\\W\\Two")};
    std::vector<std::unique_ptr<OLTest::HelperProcess>> helpers;
    // The helpers are started before this process begins its own loop, so that the three writers
    // can overlap on the same file.
    for (const QString &key : keys)
        helpers.push_back(std::make_unique<OLTest::HelperProcess>(
            QStringList{"sqlitewrite", dir, "Shared", key, QString::number(kPerWriter)}));
    TSQLiteStorage store(dir, QStringLiteral("Shared"));
    for (int i = 0; i < kPerWriter; ++i)
        store.WriteString(QStringLiteral("\\W\\Here"), QStringLiteral("V%1").arg(i), QString::number(i));
    // Counting must wait until the helpers have ended, or rows still to be written would look like
    // lost ones.
    for (auto &helper : helpers)
        EXPECT_EQ(helper->waitForExit(), 0) << helper->errorOutput().toStdString();
    // Each writer has a key to itself; this process writes V0 to V299 under "Here". A count below
    // 300 therefore means that a write was lost, and the key tells whose.
    for (const QString &key : keys + QStringList{QStringLiteral("\\W\\Here")}) {
        QStringList names;
        store.GetValueNames(key, names);
        EXPECT_EQ(names.size(), kPerWriter) << key.toStdString();
    }
}

} // namespace
