/*
 * Gives the editing tests one object per database engine, which prepares a place of its own, opens
 * sessions on it and spells the SQL that differs between engines. setUp has to run before connect,
 * because it settles the file, schema or database that every session then opens. Engines on a
 * shared server drop their place in tearDown; those on a file work in a temporary folder. The ODBC
 * engines inherit the place and the SQL of the engine beneath them and replace the way a session
 * is opened. Callers get names with factories from editingEngines and make the engines themselves.
 */
#include "tests/db_editing/EditingEngines.h"

#include "db/access/ZExceptions.h"
#include "db/access/firebird/ZFirebirdDriver.h"
#include "tests/db_access_mysql/MySQLFixture.h"
#include "tests/db_access_postgres/PostgresFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A place of the test's own, numbered within the process (tests of one
// program share a server with other programs).
QString ownName(const char *prefix)
{
    // The process id keeps programs apart and the counter keeps the tests of one program apart: in
    // process 4711, "edit" gives edit_4711_1 and then edit_4711_2.
    static int count = 0;
    return QStringLiteral("%1_%2_%3").arg(QLatin1String(prefix)).arg(QCoreApplication::applicationPid()).arg(++count);
}

// The connection comes back unopened, so a caller can still set a user or a library before it
// calls connect.
std::unique_ptr<TZConnection> connection(const QString &protocol, const QString &database)
{
    auto c = std::make_unique<TZConnection>();
    c->setProtocol(protocol);
    c->setDatabase(database);
    return c;
}

class SqliteEngine : public EditingEngine
{
public:
    void setUp() override { path = QDir(OLTest::makeTempDir()).filePath(QStringLiteral("edit.db")); }
    std::unique_ptr<TZConnection> connect() override
    {
        auto c = connection(QStringLiteral("sqlite"), path);
        c->connect();
        // SQLite then does not wait for the disk, which is faster and costs nothing for a file
        // that need not survive a crash. The setting belongs to a connection, so each new one
        // needs it.
        c->executeDirect(QStringLiteral("PRAGMA synchronous = OFF"));
        return c;
    }
    QStringList keyedTable(const QString &name, const QString &rest) const override
    {
        // Spelled exactly "integer primary key", the column is SQLite's row number, and an insert
        // without an id gets the next one.
        return {QStringLiteral("create table %1 (id integer primary key, %2)").arg(name, rest)};
    }
    QString binary() const override { return QStringLiteral("blob"); }
    QString place() const override { return QStringLiteral("main."); }
    // A column declared decimal holds floating-point numbers; only text keeps every digit.
    QString decimal() const override { return QStringLiteral("text"); }

protected:
    QString path;
};

class PostgresEngine : public EditingEngine
{
public:
    void setUp() override
    {
        server = PostgresServer::fromEnvironment();
        // A failed assertion returns from setUp with schema still empty, which is how tearDown
        // knows there is nothing to drop.
        ASSERT_FALSE(server.host.isEmpty())
            << "The PostgreSQL test server is not running: run the tests through scripts/test "
               "(or scripts/with-servers), which starts it and sets OL_TEST_PG_*.";
        schema = ownName("edit");
        auto c = server.connection();
        c->connect();
        c->executeDirect(QStringLiteral("create schema %1").arg(schema));
    }
    void tearDown() override
    {
        if (schema.isEmpty())
            return;
        auto c = server.connection();
        c->connect();
        // PostgreSQL refuses to drop a schema that still holds tables unless cascade is given.
        c->executeDirect(QStringLiteral("drop schema %1 cascade").arg(schema));
    }
    std::unique_ptr<TZConnection> connect() override
    {
        auto c = server.connection();
        c->connect();
        // The path belongs to a session, so every connection sets it. Tables named without a
        // schema then land in this test's own.
        c->executeDirect(QStringLiteral("set search_path to %1").arg(schema));
        return c;
    }
    QStringList keyedTable(const QString &name, const QString &rest) const override
    {
        return {QStringLiteral("create table %1 (id serial primary key, %2)").arg(name, rest)};
    }
    QString binary() const override { return QStringLiteral("bytea"); }
    QString place() const override { return schema + u'.'; }
    QString timestamp() const override { return QStringLiteral("timestamp(6)"); }

protected:
    PostgresServer server;
    QString schema;
};

class MySQLEngine : public EditingEngine
{
public:
    void setUp() override
    {
        server = MySQLServer::fromEnvironment();
        ASSERT_FALSE(server.host.isEmpty())
            << "The MariaDB test server is not running: run the tests through scripts/test "
               "(or scripts/with-servers), which starts it and sets OL_TEST_MY_*.";
        own = server.database + QStringLiteral("_") + ownName("edit");
        auto c = server.connection();
        c->connect();
        // MySQL's older utf8 stops at three bytes a character; utf8mb4 also holds those that need
        // four.
        c->executeDirect(QStringLiteral("create database %1 character set utf8mb4").arg(own));
    }
    void tearDown() override
    {
        if (own.isEmpty())
            return;
        auto c = server.connection();
        c->connect();
        // With "if exists" the drop also passes when the name was chosen but the database was not
        // made.
        c->executeDirect(QStringLiteral("drop database if exists %1").arg(own));
    }
    std::unique_ptr<TZConnection> connect() override
    {
        auto c = server.connection(own);
        c->connect();
        return c;
    }
    QStringList keyedTable(const QString &name, const QString &rest) const override
    {
        return {QStringLiteral("create table %1 (id int auto_increment primary key, %2)").arg(name, rest)};
    }
    QString binary() const override { return QStringLiteral("varbinary(16)"); }
    // Without the (6), MySQL keeps whole seconds only.
    QString timestamp() const override { return QStringLiteral("datetime(6)"); }
    QString real() const override { return QStringLiteral("float"); }
    // MySQL's default mode reads double quotes as a string, so names take backquotes.
    QString quote(const QString &name) const override { return u'`' + name + u'`'; }
    QString place() const override { return own + u'.'; }

protected:
    MySQLServer server;
    QString own;
};

class FirebirdEngine : public EditingEngine
{
public:
    void setUp() override
    {
        path = QDir(OLTest::makeTempDir()).filePath(QStringLiteral("edit.fdb"));
        // The database has to exist before a session can open it. connect uses the same user.
        ZCreateFirebirdDatabase(QString(), path, QStringLiteral("SYSDBA"));
    }
    std::unique_ptr<TZConnection> connect() override
    {
        auto c = connection(QStringLiteral("firebird"), path);
        c->setUser(QStringLiteral("SYSDBA"));
        c->connect();
        return c;
    }
    QStringList keyedTable(const QString &name, const QString &rest) const override
    {
        // "By default" numbers a row that comes without an id, yet still accepts one that is
        // given.
        return {QStringLiteral("create table %1 (id integer generated by default as identity primary key, %2)")
                    .arg(name, rest)};
    }
    // Octets are plain bytes without conversion between character sets, so the 16 counts bytes.
    QString binary() const override { return QStringLiteral("varchar(16) character set octets"); }
    QString real() const override { return QStringLiteral("float"); }
    QString place() const override { return QString(); }
    QString generated(const QString &name, const QString &expression) const override
    {
        // No type is given, as Firebird takes it from the expression.
        return QStringLiteral("%1 computed by (%2)").arg(name, expression);
    }

protected:
    QString path;
};

class DuckDBEngine : public EditingEngine
{
public:
    void setUp() override { path = QDir(OLTest::makeTempDir()).filePath(QStringLiteral("edit.duckdb")); }
    std::unique_ptr<TZConnection> connect() override
    {
        auto c = connection(QStringLiteral("duckdb"), path);
        // Must come before connect, which needs the library. The path is a macro set by the build.
        c->setLibraryLocation(QStringLiteral(OL_DUCKDB_TEST_LIBRARY));
        c->connect();
        return c;
    }
    QStringList keyedTable(const QString &name, const QString &rest) const override
    {
        // The sequence's name stands unquoted in one statement and inside a string in the other,
        // so quotes, dots and spaces are taken out: main."Odd Name" gives mainOddName_ids.
        const QString sequence = QString(name).remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]"))) + QStringLiteral("_ids");
        // The sequence comes first because the table's default refers to it. The list has to be
        // run in this order.
        return {QStringLiteral("create sequence %1").arg(sequence),
                QStringLiteral("create table %1 (id integer primary key default nextval('%2'), %3)")
                    .arg(name, sequence, rest)};
    }
    QString binary() const override { return QStringLiteral("blob"); }
    QString place() const override { return QStringLiteral("main."); }
    // DuckDB computes generated columns when read; it stores none.
    QString generated(const QString &name, const QString &expression) const override
    {
        return QStringLiteral("%1 integer generated always as (%2) virtual").arg(name, expression);
    }
    // A second instance on the same file in one process works on a copy of its own.
    bool secondSession() const override { return false; }

protected:
    QString path;
};

// The driver manager's configuration in a folder of the test's own, so
// nothing of the machine's configuration is read or changed.
class OdbcEngine
{
protected:
    void configure(const QString &drivers, const QString &sources)
    {
        dir = OLTest::makeTempDir();
        auto write = [&](const QString &name, const QString &text) {
            QFile f(QDir(dir).filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text.toUtf8());
        };
        write(QStringLiteral("odbcinst.ini"), drivers);
        write(QStringLiteral("odbc.ini"), sources);
        // ODBCSYSINI names the folder with odbcinst.ini, and ODBCINI the odbc.ini file itself.
        // Both hold for the whole process until the next call replaces them, and have to be set
        // before the driver manager looks for a driver.
        qputenv("ODBCSYSINI", dir.toUtf8());
        qputenv("ODBCINI", QDir(dir).filePath(QStringLiteral("odbc.ini")).toUtf8());
    }
    static std::unique_ptr<TZConnection> odbc(const QString &source)
    {
        return connection(QStringLiteral("odbc_w"), source);
    }

    QString dir;
};

// The schema is made and dropped through the native driver; only the test's sessions go through
// ODBC.
class OdbcPostgresEngine : public PostgresEngine, OdbcEngine
{
public:
    void setUp() override
    {
        PostgresEngine::setUp();
        // A fatal failure in the base class's setUp returns from that function only, so it is
        // asked for here before going on.
        if (::testing::Test::HasFatalFailure())
            return;
        // The section's name is the one that connect gives as Driver. No data source is described,
        // since the connection string carries the server and the database.
        configure(QStringLiteral("[OlPg]\nDriver=psqlodbcw.so\n"),
                  QString());
    }
    std::unique_ptr<TZConnection> connect() override
    {
        auto c = odbc(QStringLiteral("Driver=OlPg;Servername=%1;Port=%2;Database=%3;BoolsAsChar=0")
                          .arg(server.host)
                          .arg(server.port)
                          .arg(server.database));
        c->setUser(server.user);
        c->setPassword(server.password);
        c->connect();
        c->executeDirect(QStringLiteral("set search_path to %1").arg(schema));
        return c;
    }
};

class OdbcSqliteEngine : public SqliteEngine, OdbcEngine
{
public:
    void setUp() override
    {
        SqliteEngine::setUp();
        configure(QStringLiteral("[OlSqlite]\nDriver=libsqlite3odbc.so\n"),
                  QString());
    }
    std::unique_ptr<TZConnection> connect() override
    {
        // A connection string: the driver manager reads a data source's file once.
        auto c = odbc(QStringLiteral("Driver=OlSqlite;Database=%1").arg(path));
        c->connect();
        return c;
    }
};

// Holds a factory and not an engine, so each test can make its own, with its own path or schema.
template <typename E>
EditingEngineEntry entry(const char *name)
{
    return {name, [] { return std::unique_ptr<EditingEngine>(new E); }};
}

} // namespace

const std::vector<EditingEngineEntry> &editingEngines()
{
    // Built at the first call, so the list is ready whenever it is asked for, whatever the order
    // in which files set up their statics.
    static const std::vector<EditingEngineEntry> engines = {
        entry<SqliteEngine>("sqlite"),          entry<PostgresEngine>("postgres"),
        entry<MySQLEngine>("mysql"),            entry<FirebirdEngine>("firebird"),
        entry<DuckDBEngine>("duckdb"),          entry<OdbcPostgresEngine>("odbc_postgres"),
        entry<OdbcSqliteEngine>("odbc_sqlite"),
    };
    return engines;
}
