#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "tests/db_access/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Makes a folder the current one for the life of the object.
class CurrentFolder
{
public:
    explicit CurrentFolder(const QString &folder)
        : FBefore(QDir::currentPath())
    {
        EXPECT_TRUE(QDir::setCurrent(folder));
    }
    ~CurrentFolder() { QDir::setCurrent(FBefore); }

private:
    QString FBefore;
};

// A database field is a file name on the embedded engines: the file of that
// very name is made and opened, whatever the name holds. A name the library
// would read as a URI ("file:…") or as an extension's address ("md:…",
// "s3:…") must neither open another file nor reach for the network.
TEST(EmbeddedFileNames, TheFieldNamesTheFileItself)
{
    const char *names[] = {
        "file:odd.db",   "file:odd.db?mode=memory", "md:odd.db", "s3:odd.db", "http:odd.db",
        "a?b#c%20d.db",  "s p;x=y'z\".db",          "\xC3\xA9\xE2\x82\xAC {x}.db",
    };
    for (const char *protocol : {"sqlite", "duckdb"}) {
        const QString folder = OLTest::makeTempDir();
        CurrentFolder current(folder);
        for (const char *name : names) {
            SCOPED_TRACE(std::string(protocol) + " " + name);
            const QString file = QString::fromUtf8(name);
            // Relative to the current folder, and the same name given whole.
            for (const QString &database : {file, QDir(folder).filePath(QStringLiteral("abs-") + file)}) {
                TZConnection conn;
                conn.setProtocol(QString::fromLatin1(protocol));
                if (conn.isProtocol(QStringLiteral("duckdb")))
                    conn.setLibraryLocation(OLTest::duckdbTestLibrary());
                conn.setDatabase(database);
                try {
                    conn.connect();
                    conn.executeDirect(QStringLiteral("create table t (a integer)"));
                    conn.disconnect();
                } catch (const EZDatabaseError &e) {
                    ADD_FAILURE() << database.toStdString() << ": " << e.message().toStdString();
                }
                EXPECT_TRUE(QFileInfo(QDir(folder), database).isFile()) << database.toStdString();
            }
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2 * std::size(names))
            << QDir(folder).entryList(QDir::Files).join(u'|').toStdString();
    }
}

} // namespace
