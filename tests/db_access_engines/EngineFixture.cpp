/*
 * Connects each engine case to a database the test can write to, and cleans up afterwards. SetUp
 * picks a branch by the engine's name: the embedded engines and SQLite over ODBC get files in a
 * temporary folder, while the server engines take their details from environment variables. Tests
 * then work through createTable and open on the one connection, which needs a SetUp that
 * succeeded, and TearDown drops the table and closes the connection.
 */
#include "tests/db_access_engines/EngineFixture.h"

#include "db/access/firebird/ZFirebirdDriver.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// SetUp compares these names as text, and the suites use them in test names, where GoogleTest
// takes no spaces or punctuation. A new engine needs its own branch in SetUp, since the last one
// treats an unmatched name as a server.
const TestEngine kTestEngines[7] = {{"SQLite"},     {"DuckDB"},     {"Firebird"}, {"OdbcSqlite"},
                                    {"OdbcPostgres"}, {"PostgreSQL"}, {"MariaDB"}};

// GoogleTest finds this by argument lookup and shows the engine's name in its messages in place of
// raw bytes.
void PrintTo(const TestEngine &engine, std::ostream *out)
{
    *out << engine.name;
}

namespace {

// The test server's details from its variables (OL_TEST_PG_*, OL_TEST_MY_*).
QString serverVar(const char *prefix, const char *name)
{
    // Joins the parts, so "OL_TEST_PG_" and "HOST" read OL_TEST_PG_HOST. An unset variable gives
    // an empty string, which SetUp takes to mean that no server is running.
    return qEnvironmentVariable((QByteArray(prefix) + name).constData());
}

} // namespace

void EngineFixture::SetUp()
{
    Dir = OLTest::makeTempDir();
    const QString name = engine();
    // For PostgreSQL in process 4321 this gives eng_postgresql_4321. Tests in one process share
    // the name, which is why createTable drops the table first.
    Table = QStringLiteral("eng_%1_%2").arg(name.toLower()).arg(QCoreApplication::applicationPid());
    conn = std::make_unique<TZConnection>();
    // PostgreSQL over ODBC uses the same server as the direct case; a null prefix marks an engine
    // that needs no server.
    const char *server = name == u"PostgreSQL" || name == u"OdbcPostgres" ? "OL_TEST_PG_"
                         : name == u"MariaDB"                             ? "OL_TEST_MY_"
                                                                          : nullptr;
    if (server) {
        ASSERT_FALSE(serverVar(server, "HOST").isEmpty())
            << "The test servers are not running: run the tests through scripts/with-servers, which starts them "
               "and sets OL_TEST_PG_* and OL_TEST_MY_*.";
    }
    if (name == u"SQLite") {
        conn->setProtocol(QStringLiteral("sqlite"));
        conn->setDatabase(QDir(Dir).filePath(QStringLiteral("test.sqlite")));
    } else if (name == u"DuckDB") {
        const QString library = OLTest::duckdbTestLibrary();
        ASSERT_TRUE(QFileInfo::exists(library))
            << "DuckDB's library is missing: run scripts/setup, which fetches it into " << library.toStdString();
        conn->setProtocol(QStringLiteral("duckdb"));
        conn->setLibraryLocation(library);
        conn->setDatabase(QDir(Dir).filePath(QStringLiteral("test.duckdb")));
    } else if (name == u"Firebird") {
        const QString path = QDir(Dir).filePath(QStringLiteral("test.fdb"));
        try {
            // Connecting opens an existing Firebird database, so the file has to be made first.
            ZCreateFirebirdDatabase(QString(), path, QStringLiteral("SYSDBA"));
        } catch (const EZDatabaseError &e) {
            FAIL() << "cannot create an embedded Firebird database (scripts/setup installs libfbclient2 and "
                      "firebird3.0-server-core): "
                   << e.message().toStdString();
        }
        conn->setProtocol(QStringLiteral("firebird"));
        conn->setDatabase(path);
        conn->setUser(QStringLiteral("SYSDBA"));
    } else if (name.startsWith(u"Odbc")) {
        // The driver manager's configuration lives in the test's folder.
        writeFile(QStringLiteral("odbcinst.ini"),
                  QStringLiteral("[OlPg]\nDriver=psqlodbcw.so\n\n[OlSqlite]\nDriver=libsqlite3odbc.so\n"));
        // The four values go in with one arg() call, so a percent sign inside one of them is not
        // taken for a placeholder. Both sources are written in either ODBC case, and setDatabase
        // below picks one by its section name.
        writeFile(QStringLiteral("odbc.ini"),
                  QStringLiteral("[OlSqlite]\nDriver=OlSqlite\nDatabase=%1\n\n"
                                 "[OlPg]\nDriver=OlPg\nServername=%2\nPort=%3\nDatabase=%4\n")
                      .arg(QDir(Dir).filePath(QStringLiteral("odbc.sqlite")), serverVar("OL_TEST_PG_", "HOST"),
                           serverVar("OL_TEST_PG_", "PORT"), serverVar("OL_TEST_PG_", "DATABASE")));
        // ODBCSYSINI names the folder holding odbcinst.ini, ODBCINI the odbc.ini file itself. They
        // hold for the whole process, so each ODBC case points them at its own folder before
        // connecting.
        qputenv("ODBCSYSINI", Dir.toUtf8());
        qputenv("ODBCINI", QDir(Dir).filePath(QStringLiteral("odbc.ini")).toUtf8());
        conn->setProtocol(QStringLiteral("odbc_w"));
        if (name == u"OdbcSqlite") {
            conn->setDatabase(QStringLiteral("OlSqlite"));
        } else {
            conn->setDatabase(QStringLiteral("OlPg"));
            conn->setUser(serverVar("OL_TEST_PG_", "USER"));
            conn->setPassword(serverVar("OL_TEST_PG_", "PASSWORD"));
        }
    } else {
        conn->setProtocol(QString::fromLatin1(name == u"MariaDB" ? "mysql" : "postgresql"));
        conn->setHostName(serverVar(server, "HOST"));
        conn->setPort(serverVar(server, "PORT").toInt());
        conn->setDatabase(serverVar(server, "DATABASE"));
        conn->setUser(serverVar(server, "USER"));
        conn->setPassword(serverVar(server, "PASSWORD"));
    }
    try {
        conn->connect();
    } catch (const EZDatabaseError &e) {
        FAIL() << "cannot connect to " << name.toStdString() << ": " << e.message().toStdString();
    }
}

void EngineFixture::TearDown()
{
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so the connection may be
    // absent or closed here.
    if (FCreated && conn && conn->connected()) {
        try {
            // Ends a transaction the test left open, since PostgreSQL refuses further statements,
            // the drop included, once one has failed inside it.
            if (!conn->autoCommit() || conn->inTransaction())
                conn->rollback();
            exec(QStringLiteral("drop table %1").arg(Table));
        } catch (const EZDatabaseError &) {
        }
    }
    // Queries hold a plain pointer to this connection; those local to a test body are already gone
    // by now.
    conn.reset();
}

// The query comes back open on its first row, or at eof when there is none. It must not outlive
// conn, which it does not own.
std::unique_ptr<TZQuery> EngineFixture::open(const QString &sql)
{
    auto q = std::make_unique<TZQuery>();
    q->setConnection(conn.get());
    q->setSQL(sql);
    q->open();
    return q;
}

void EngineFixture::createTable(const QString &columns)
{
    // The drop fails when no table is left over, which is the usual case, so its error is ignored.
    try {
        exec(QStringLiteral("drop table %1").arg(Table));
    } catch (const EZDatabaseError &) {
    }
    exec(QStringLiteral("create table %1 (%2)").arg(Table, columns));
    // Set only once the create has succeeded; if that throws, TearDown has nothing to drop.
    FCreated = true;
}

void EngineFixture::writeFile(const QString &name, const QString &text)
{
    // The file is flushed and closed when f goes out of scope, before the connect that reads it.
    QFile f(QDir(Dir).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}
