#include "tests/support/TestEngines.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZRowCache.h"
#include "db/access/firebird/ZFirebirdDriver.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestServers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A place of the test's own, numbered within the process (tests of one
// program share a server with other programs).
QString ownName()
{
    static int count = 0;
    return QStringLiteral("engine_%1_%2").arg(QCoreApplication::applicationPid()).arg(++count);
}

std::unique_ptr<TZConnection> connection(const QString &protocol, const QString &database)
{
    auto c = std::make_unique<TZConnection>();
    c->setProtocol(protocol);
    c->setDatabase(database);
    return c;
}

// Runs `statement` in a session of its own on the test server.
void runOn(const TestServer &server, const QString &statement)
{
    server.connect()->executeDirect(statement);
}

class SqliteEngine : public TestEngine
{
public:
    void setUp() override { path = QDir(OLTest::makeTempDir()).filePath(QStringLiteral("engine.db")); }
    std::unique_ptr<TZConnection> session(bool readOnly) override
    {
        auto c = connection(QStringLiteral("sqlite"), path);
        c->setReadOnly(readOnly);
        c->connect();
        c->executeDirect(QStringLiteral("PRAGMA synchronous = OFF"));
        return c;
    }
    const ColumnTypes &columnTypes() const override
    {
        // A column declared decimal holds floating-point numbers; only text keeps every digit.
        static const ColumnTypes types = {"integer", "integer", "real", "text", "timestamp", "time", "date", "text",
                                          "blob"};
        return types;
    }
    QStringList keyedTable(const QString &name, const QString &rest) const override
    {
        return {QStringLiteral("create table %1 (id integer primary key, %2)").arg(name, rest)};
    }
    QString binary() const override { return QStringLiteral("blob"); }
    QString place() const override { return QStringLiteral("main."); }
    QString decimal() const override { return columnType(ColumnKind::Decimal); }

protected:
    QString path;
};

class PostgresEngine : public TestEngine
{
public:
    void setUp() override
    {
        server = PostgresServer::fromEnvironment();
        ASSERT_TRUE(server.running());
        own = ownName();
        runOn(server, QStringLiteral("create schema %1").arg(own));
    }
    void tearDown() override
    {
        if (!own.isEmpty())
            runOn(server, QStringLiteral("drop schema %1 cascade").arg(own));
    }
    std::unique_ptr<TZConnection> session(bool readOnly) override
    {
        auto c = server.connection();
        c->setReadOnly(readOnly);
        c->connect();
        c->executeDirect(QStringLiteral("set search_path to %1").arg(own));
        return c;
    }
    const ColumnTypes &columnTypes() const override
    {
        static const ColumnTypes types = {"integer", "bigint", "double precision", "numeric(18, 6)", "timestamp(6)",
                                          "time(6)", "date", "text", "bytea"};
        return types;
    }
    QStringList keyedTable(const QString &name, const QString &rest) const override
    {
        return {QStringLiteral("create table %1 (id serial primary key, %2)").arg(name, rest)};
    }
    QString binary() const override { return QStringLiteral("bytea"); }
    QString place() const override { return own + u'.'; }
    QString schema() const override { return own; }

protected:
    PostgresServer server;
    QString own;
};

class MySQLEngine : public TestEngine
{
public:
    void setUp() override
    {
        server = MySQLServer::fromEnvironment();
        ASSERT_TRUE(server.running());
        own = server.database + QStringLiteral("_") + ownName();
        runOn(server, QStringLiteral("create database %1 character set utf8mb4").arg(own));
    }
    void tearDown() override
    {
        if (!own.isEmpty())
            runOn(server, QStringLiteral("drop database if exists %1").arg(own));
    }
    std::unique_ptr<TZConnection> session(bool readOnly) override
    {
        auto c = server.connection(own);
        c->setReadOnly(readOnly);
        c->connect();
        return c;
    }
    const ColumnTypes &columnTypes() const override
    {
        static const ColumnTypes types = {"int", "bigint", "double", "decimal(18, 6)", "datetime(6)", "time(6)",
                                          "date", "longtext", "longblob"};
        return types;
    }
    QStringList keyedTable(const QString &name, const QString &rest) const override
    {
        return {QStringLiteral("create table %1 (id int auto_increment primary key, %2)").arg(name, rest)};
    }
    QString binary() const override { return QStringLiteral("varbinary(16)"); }
    QString real() const override { return QStringLiteral("float"); }
    QString quote(const QString &name) const override { return u'`' + name + u'`'; }
    QString place() const override { return own + u'.'; }
    QString catalog() const override { return own; }

protected:
    MySQLServer server;
    QString own;
};

class FirebirdEngine : public TestEngine
{
public:
    void setUp() override
    {
        path = QDir(OLTest::makeTempDir()).filePath(QStringLiteral("engine.fdb"));
        ZCreateFirebirdDatabase(QString(), path, QStringLiteral("SYSDBA"));
    }
    std::unique_ptr<TZConnection> session(bool readOnly) override
    {
        auto c = connection(QStringLiteral("firebird"), path);
        c->setUser(QStringLiteral("SYSDBA"));
        c->setReadOnly(readOnly);
        c->connect();
        return c;
    }
    const ColumnTypes &columnTypes() const override
    {
        static const ColumnTypes types = {"integer", "bigint", "double precision", "numeric(18, 6)", "timestamp",
                                          "time", "date", "blob sub_type text character set utf8",
                                          "blob sub_type binary"};
        return types;
    }
    QStringList keyedTable(const QString &name, const QString &rest) const override
    {
        return {QStringLiteral("create table %1 (id integer generated by default as identity primary key, %2)")
                    .arg(name, rest)};
    }
    QString binary() const override { return QStringLiteral("varchar(16) character set octets"); }
    QString real() const override { return QStringLiteral("float"); }
    QString place() const override { return QString(); }
    QString stored(const QString &name) const override { return name.toUpper(); }
    QString generated(const QString &name, const QString &expression) const override
    {
        return QStringLiteral("%1 computed by (%2)").arg(name, expression);
    }

protected:
    QString path;
};

class DuckDBEngine : public TestEngine
{
public:
    void setUp() override { path = QDir(OLTest::makeTempDir()).filePath(QStringLiteral("engine.duckdb")); }
    std::unique_ptr<TZConnection> session(bool readOnly) override
    {
        auto c = connection(QStringLiteral("duckdb"), path);
        c->setLibraryLocation(OLTest::duckdbTestLibrary());
        c->setReadOnly(readOnly);
        c->connect();
        return c;
    }
    const ColumnTypes &columnTypes() const override
    {
        static const ColumnTypes types = {"integer", "bigint", "double", "decimal(18, 6)", "timestamp", "time",
                                          "date", "varchar", "blob"};
        return types;
    }
    QStringList keyedTable(const QString &name, const QString &rest) const override
    {
        const QString sequence = QString(name).remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]"))) + QStringLiteral("_ids");
        return {QStringLiteral("create sequence %1").arg(sequence),
                QStringLiteral("create table %1 (id integer primary key default nextval('%2'), %3)")
                    .arg(name, sequence, rest)};
    }
    QString binary() const override { return QStringLiteral("blob"); }
    QString place() const override { return QStringLiteral("main."); }
    QString schema() const override { return QStringLiteral("main"); }
    // DuckDB computes generated columns when read; it stores none.
    QString generated(const QString &name, const QString &expression) const override
    {
        return QStringLiteral("%1 integer generated always as (%2) virtual").arg(name, expression);
    }

protected:
    QString path;
};

// The driver manager's configuration in a folder of the test's own, so
// nothing of the machine's configuration is read or changed.
class OdbcEngine
{
protected:
    void configure(const QString &drivers)
    {
        dir = OLTest::makeTempDir();
        auto write = [&](const QString &name, const QString &text) {
            QFile f(QDir(dir).filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text.toUtf8());
        };
        write(QStringLiteral("odbcinst.ini"), drivers);
        write(QStringLiteral("odbc.ini"), QString());
        qputenv("ODBCSYSINI", dir.toUtf8());
        qputenv("ODBCINI", QDir(dir).filePath(QStringLiteral("odbc.ini")).toUtf8());
    }
    static std::unique_ptr<TZConnection> odbc(const QString &source)
    {
        return connection(QStringLiteral("odbc_w"), source);
    }

    QString dir;
};

class OdbcPostgresEngine : public PostgresEngine, OdbcEngine
{
public:
    void setUp() override
    {
        PostgresEngine::setUp();
        if (::testing::Test::HasFatalFailure())
            return;
        configure(QStringLiteral("[OlPg]\nDriver=psqlodbcw.so\n"));
    }
    std::unique_ptr<TZConnection> session(bool readOnly) override
    {
        auto c = odbc(QStringLiteral("Driver=OlPg;Servername=%1;Port=%2;Database=%3;BoolsAsChar=0")
                          .arg(server.host)
                          .arg(server.port)
                          .arg(server.database));
        c->setUser(server.user);
        c->setPassword(server.password);
        c->setReadOnly(readOnly);
        c->connect();
        c->executeDirect(QStringLiteral("set search_path to %1").arg(own));
        return c;
    }
};

class OdbcSqliteEngine : public SqliteEngine, OdbcEngine
{
public:
    void setUp() override
    {
        SqliteEngine::setUp();
        configure(QStringLiteral("[OlSqlite]\nDriver=libsqlite3odbc.so\n"));
    }
    std::unique_ptr<TZConnection> session(bool readOnly) override
    {
        // A connection string: the driver manager reads a data source's file once.
        auto c = odbc(QStringLiteral("Driver=OlSqlite;Database=%1").arg(path));
        c->setReadOnly(readOnly);
        c->connect();
        return c;
    }
};

template <typename E>
TestEngineEntry entry(const char *name)
{
    return {name, [] { return std::unique_ptr<TestEngine>(new E); }};
}

QString timeText(qint64 us)
{
    return QTime::fromMSecsSinceStartOfDay(int(us / 1000)).toString(QStringLiteral("hh:mm:ss"))
        + QStringLiteral(".%1").arg(us % 1000000, 6, 10, QLatin1Char('0'));
}

} // namespace

QString cellText(const TZCell &cell)
{
    switch (cell.kind()) {
    case TZCellKind::Null:
        return QStringLiteral("NULL");
    case TZCellKind::Bytes:
        return QString::fromLatin1(cell.bytes().toHex());
    case TZCellKind::Date:
        return QDate::fromJulianDay(cell.julianDay()).toString(Qt::ISODate);
    case TZCellKind::Time:
        return timeText(cell.microsecondsOfDay());
    case TZCellKind::Timestamp:
        return QDate::fromJulianDay(cell.julianDay()).toString(Qt::ISODate) + u' '
            + timeText(cell.microsecondsOfDay());
    case TZCellKind::Int64:
        return QString::number(cell.toInt64());
    case TZCellKind::Double:
        return QString::number(cell.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return cell.toVariant().toString();
    }
}

const std::vector<TestEngineEntry> &testEngines()
{
    static const std::vector<TestEngineEntry> engines = {
        entry<SqliteEngine>("sqlite"),          entry<PostgresEngine>("postgres"),
        entry<MySQLEngine>("mysql"),            entry<FirebirdEngine>("firebird"),
        entry<DuckDBEngine>("duckdb"),          entry<OdbcPostgresEngine>("odbc_postgres"),
        entry<OdbcSqliteEngine>("odbc_sqlite"),
    };
    return engines;
}

void TestEngineCase::SetUp()
{
    engine = GetParam().make();
    try {
        engine->setUp();
        if (HasFatalFailure())
            return;
        conn = engine->connect();
        openMoreSessions();
    } catch (const EZDatabaseError &e) {
        FAIL() << "cannot set up " << GetParam().name << ": " << e.message().toStdString();
    }
}

void TestEngineCase::TearDown()
{
    closeSessions();
    if (engine) {
        try {
            engine->tearDown();
        } catch (const EZDatabaseError &e) {
            ADD_FAILURE() << "cannot clean up: " << e.message().toStdString();
        }
    }
}
