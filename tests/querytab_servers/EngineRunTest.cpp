// The same scripted run of the query tab on every engine: statements with
// their feedback, an SQL error answered with Continue and with Stop, a long
// statement stopped, and a partly fetched result grown on request.
// SQLite, Firebird embedded, DuckDB and ODBC (the SQLite ODBC driver) work on
// files of the test; PostgreSQL and MariaDB on the test servers.

#include "tests/querytab_gui/RunFixture.h"
#include "tests/querytab_gui/RunGridProbe.h"
#include "tests/support/TestEnvironment.h"

#include "db/ProtocolInfo.h"
#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZRowCache.h"
#include "db/access/ZTemporal.h"
#include "db/access/firebird/ZFirebirdDriver.h"
#include "export/ExportOptions.h"
#include "sql/editor/EditorControl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

struct Engine
{
    const char *name;
    // The statement that creates the test's table (named by %1).
    QString createTable;
    // A statement that runs for minutes unless stopped. With a fetch size of
    // 0 the worker walks every row, so a statement that returns rows stops
    // between them even where the driver cannot abort.
    QString longStatement;
    // 1,000 rows of one integer column.
    QString thousandRows;
    // The word the caret selects after the error of "select nosuchcol from
    // <table>"; empty where the engine reports no position.
    QString errorWord;
    // Statements that change data in the table (%1) while they look like
    // queries (a write in a CTE, a routine called from a query), with what
    // they need made first and dropped after (routine names end in %1 too).
    QStringList hiddenWrites;
    QStringList hiddenWritesSetUp;
    QStringList hiddenWritesCleanUp;
};

const QString kRecursiveRows =
    u"with recursive c(x) as (select 1 union all select x + 1 from c where x < 1000) select x from c"_s;
const QString kCreate = u"create table %1 (a integer, b varchar(10))"_s;

const Engine kEngines[] = {
    // SQLite has no write inside a query; a PRAGMA that writes the file
    // passes for one.
    {"SQLite", kCreate,
     u"with recursive c(x) as (select 1 union all select x + 1 from c where x < 1000000000) select count(*) from c"_s,
     kRecursiveRows, u"nosuchcol"_s, {u"pragma user_version = 7"_s}, {}, {}},
    {"Firebird", kCreate, u"select 1 from rdb$types a, rdb$types b, rdb$types c, rdb$types d"_s,
     u"with recursive c(x) as (select 1 from rdb$database union all select x + 1 from c where x < 1000) "
     u"select x from c"_s,
     u"nosuchcol"_s,
     {u"select n from p_%1"_s, u"select f_%1() from rdb$database"_s, u"select n from pa_%1"_s},
     {u"create procedure p_%1 returns (n integer) as begin delete from %1; n = 1; suspend; end"_s,
      u"create function f_%1 returns integer as begin delete from %1; return 1; end"_s,
      u"create procedure pa_%1 returns (n integer) as begin in autonomous transaction do delete from %1; "
      u"n = 1; suspend; end"_s},
     {}},
    {"DuckDB", kCreate, u"select sum(hash(x)) from range(10000000000000) t(x)"_s, kRecursiveRows, {},
     {u"select nextval('s_%1')"_s}, {u"create sequence s_%1"_s}, {u"drop sequence s_%1"_s}},
    // The SQLite ODBC driver reads the whole result while it executes, and
    // ODBC has no abort: the stop comes before the first row is walked.
    {"ODBC", kCreate,
     u"with recursive c(x) as (select 1 union all select x + 1 from c where x < 3000000) select x from c"_s,
     kRecursiveRows, {}, {u"pragma user_version = 7"_s}, {}, {}},
    {"PostgreSQL", kCreate, u"select pg_sleep(60)"_s, kRecursiveRows, u"nosuchcol"_s,
     {u"with d as (delete from %1 returning a) select a from d"_s, u"select f_%1()"_s},
     {u"create function f_%1() returns int language sql as $$delete from %1 returning 1$$"_s},
     {u"drop function f_%1()"_s}},
    {"MariaDB", kCreate, u"select sleep(60)"_s, kRecursiveRows, {}, {u"select f_%1()"_s},
     {u"create function f_%1() returns int modifies sql data begin delete from %1; return 1; end"_s},
     {u"drop function f_%1"_s}},
};

void PrintTo(const Engine &E, std::ostream *Out) { *Out << E.name; }

// A tab logged on to one engine, with a table of its own.
class EngineRun : public RunFixture, public ::testing::WithParamInterface<Engine>
{
protected:
    void SetUp() override
    {
        const QString engine = QString::fromLatin1(GetParam().name);
        // Tests of one engine run side by side on one server: each process
        // has a table of its own.
        Table = u"rc_%1_%2"_s.arg(engine.toLower()).arg(QCoreApplication::applicationPid());
        if (engine == u"SQLite")
            login(Key = u"RunTest"_s);
        else if (engine == u"Firebird")
            logOnFirebird();
        else if (engine == u"DuckDB")
            logOnDuckDB();
        else if (engine == u"ODBC")
            logOnOdbc();
        else if (engine == u"PostgreSQL")
            logOnServer("OL_TEST_PG_", u"PostgreSQL"_s);
        else if (engine == u"MariaDB")
            logOnServer("OL_TEST_MY_", u"MySQL"_s);
        if (HasFatalFailure())
            return;
        runTab();
    }

    void TearDown() override
    {
        if (Server && Tab && GetConnManager()->Connected() && !Tab->BusyFlag)
            run(u"drop table %1;"_s.arg(Table));
    }

    void logOnFirebird()
    {
        const QString path = QDir(Dir).filePath(u"run.fdb"_s);
        try {
            ZCreateFirebirdDatabase(QString(), path, u"SYSDBA"_s);
        } catch (const EZDatabaseError &e) {
            FAIL() << "cannot create an embedded Firebird database (scripts/setup installs libfbclient2 and "
                      "firebird3.0-server-core): "
                   << e.message().toStdString();
        }
        addProfile(u"Fb"_s, u"Firebird"_s, path, u"SYSDBA"_s);
        login(Key = u"Fb"_s);
    }

    void logOnDuckDB()
    {
        const QString library = OLTest::duckdbTestLibrary();
        ASSERT_TRUE(QFileInfo::exists(library)) << "DuckDB's library is missing: run scripts/setup, which fetches it "
                                                   "into "
                                                << library.toStdString();
        GetConnManager()->ProtocolMap().Find(u"DuckDB"_s)->DriverFile64 = library;
        addProfile(u"Duck"_s, u"DuckDB"_s, QDir(Dir).filePath(u"run.duckdb"_s));
        login(Key = u"Duck"_s);
    }

    // The driver manager's configuration lives in the test's folder: nothing
    // of the machine's is read or changed.
    void logOnOdbc()
    {
        write(u"odbcinst.ini"_s, u"[OlSqlite]\nDescription=SQLite 3\nDriver=libsqlite3odbc.so\n"_s);
        write(u"odbc.ini"_s,
              u"[OlRunSqlite]\nDriver=OlSqlite\nDatabase=%1\n"_s.arg(QDir(Dir).filePath(u"odbc.sqlite"_s)));
        qputenv("ODBCSYSINI", Dir.toUtf8());
        qputenv("ODBCINI", QDir(Dir).filePath(u"odbc.ini"_s).toUtf8());
        addProfile(u"Odbc"_s, u"ODBC"_s, u"OlRunSqlite"_s);
        login(Key = u"Odbc"_s);
    }

    void logOnServer(const char *Prefix, const QString &Protocol)
    {
        auto var = [Prefix](const char *Name) {
            return qEnvironmentVariable((QByteArray(Prefix) + Name).constData());
        };
        ASSERT_FALSE(var("HOST").isEmpty())
            << "The " << Protocol.toStdString()
            << " test server is not running: run the tests through scripts/test (or scripts/with-servers), which "
               "starts it and sets "
            << Prefix << "*.";
        // A profile of each engine's own: profiles outlive a test in the process.
        Key = u"Run"_s + Protocol;
        addProfile(Key, Protocol, u"//%1:%2/%3"_s.arg(var("HOST"), var("PORT"), var("DATABASE")), var("USER"),
                   var("PASSWORD"));
        login(Key);
        Server = true;
        // Left over by an earlier run that did not finish.
        execute(u"drop table if exists %1"_s.arg(Table));
    }

    // Runs a statement on the session, past the tab's textual guards.
    void execute(const QString &Sql)
    {
        auto q = GetConnManager()->GetQuery();
        q->setSQL(Sql);
        try {
            q->execSQL();
        } catch (...) {
            GetConnManager()->QueueFreeDataSet(std::move(q));
            throw;
        }
        GetConnManager()->QueueFreeDataSet(std::move(q));
    }

    // Exports the tab's grid as an INSERT script into <Target> and gives back
    // its statements.
    QStringList exportInsertScript(const QString &Target, QString &Script)
    {
        TExportOptions options;
        options.CurrentExportFormat = TExportOptions::efInsertStmts;
        options.InsertTableName = Target;
        options.Filename = QDir(Dir).filePath(u"rows.sql"_s);
        Tab->ExportAdvanced(options);
        QFile file(options.Filename);
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no script written to " << options.Filename.toStdString();
            return {};
        }
        Script = QString::fromUtf8(file.readAll());
        if (Script.startsWith(QChar(0xFEFF)))
            Script.remove(0, 1);
        return Script.split(u";\r\n"_s, Qt::SkipEmptyParts);
    }

    // Runs each statement of a script, each failure a test failure.
    void executeScript(const QStringList &Statements)
    {
        for (const QString &statement : Statements) {
            try {
                execute(statement);
            } catch (const EZDatabaseError &e) {
                ADD_FAILURE() << e.message().toStdString() << "\n" << statement.toStdString();
            }
        }
    }

    // Logs on again with the profile's read-only flag set or cleared.
    void logOnAgain(bool ReadOnly)
    {
        TZConnManager &cm = *GetConnManager();
        cm.Logout(false);
        cm.LoginListManager().GetLoginItem(Key)->ReadOnly = ReadOnly;
        login(Key);
    }

    void write(const QString &Name, const QString &Text)
    {
        QFile f(QDir(Dir).filePath(Name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text.toUtf8());
    }

    QString Table;
    QString Key;
    bool Server = false;
};

}  // namespace

TEST_P(EngineRun, StatementsAndErrorsWithContinueAndStop)
{
    const Engine &engine = GetParam();
    TTabForm &tab = *Tab;
    run(engine.createTable.arg(Table) + u";\ninsert into %1 (a, b) values (1, 'x');\nselect a, b from %1;"_s.arg(Table));
    EXPECT_TRUE(log().contains(u"Ran 2 of 3. Statement affected 1 records"_s)) << log().toStdString();
    EXPECT_TRUE(log().contains(u"Ran 3 of 3. 1 rows  (Run: "_s)) << log().toStdString();
    EXPECT_TRUE(log().contains(u"Done, ran 3 of 3 statements in "_s)) << log().toStdString();
    EXPECT_TRUE(Forms->Errors.isEmpty()) << Forms->Errors.join(u'\n').toStdString();
    ASSERT_NE(gridDataSet(tab), nullptr);
    EXPECT_EQ(gridDataSet(tab)->currentValue(1).toString(), u"x"_s);
    EXPECT_EQ(rowsPane(), u"1 rows"_s);

    // The first of two fails: Continue runs the second.
    tab.LogMemo->clear();
    Forms->ErrorAnswers = {{true, false}};
    const QString failing = u"select 1 as one from %1;\nselect nosuchcol from %1;\nselect b as later from %1;"_s.arg(Table);
    run(failing);
    EXPECT_EQ(Forms->ContinueOffered, QList<bool>{true});
    EXPECT_TRUE(log().contains(u"Done, ran 2 of 3 statements"_s)) << log().toStdString();
    ASSERT_NE(gridDataSet(tab), nullptr);
    EXPECT_EQ(gridDataSet(tab)->field(0).fieldName().toLower(), u"later"_s);

    // Stop ends the run at the error, and the caret shows where it lies.
    tab.LogMemo->clear();
    Forms->ContinueOffered.clear();
    run(failing);
    EXPECT_EQ(Forms->ContinueOffered, QList<bool>{true});
    EXPECT_TRUE(log().contains(u"Done, ran 1 of 3 statements"_s)) << log().toStdString();
    EXPECT_FALSE(log().contains(u"Ran 3 of 3"_s)) << "the third did not run";
    if (!engine.errorWord.isEmpty()) {
        EXPECT_EQ(tab.ScriptText->SelText().toLower(), engine.errorWord) << Forms->Errors.last().toStdString();
    }

    // The session goes on after the errors.
    run(u"select count(*) from %1;"_s.arg(Table));
    EXPECT_EQ(gridDataSet(tab)->currentValue(0).toInt(), 1) << log().toStdString();
}

TEST_P(EngineRun, StopEndsALongStatement)
{
    TTabForm &tab = *Tab;
    tab.FetchSize = 0;
    QElapsedTimer timer;
    timer.start();
    QTimer::singleShot(700, &tab, [&tab] { tab.SQLBreak(); });
    run(GetParam().longStatement + u";\nselect 2 as two;"_s);
    EXPECT_LT(timer.elapsed(), 30000);
    EXPECT_TRUE(log().contains(u"User Canceled script."_s)) << log().toStdString();
    EXPECT_FALSE(log().contains(u"Ran 2 of 2"_s)) << log().toStdString();
    EXPECT_TRUE(Forms->Errors.isEmpty()) << "a stopped statement shows no error dialog: "
                                         << Forms->Errors.join(u'\n').toStdString();

    // The session is usable again.
    tab.LogMemo->clear();
    run(GetParam().thousandRows + u";"_s);
    EXPECT_TRUE(log().contains(u"Done, ran 1 of 1 statements"_s)) << log().toStdString();
    EXPECT_EQ(rowsPane(), u"1,000 rows"_s);
}

TEST_P(EngineRun, FetchNextGrowsAPartResult)
{
    TTabForm &tab = *Tab;
    tab.FetchSize = 100;
    run(GetParam().thousandRows + u";"_s);
    EXPECT_EQ(rowsPane(), u"100 fetched"_s) << log().toStdString();
    EXPECT_EQ(gridDataRowCount(tab), 200);
    EXPECT_EQ(gridRealRowCount(tab), 100);

    EXPECT_TRUE(tab.FetchNext(250));
    ASSERT_NE(gridDataSet(tab), nullptr);
    EXPECT_GE(gridDataSet(tab)->recordCount(), 250);
    EXPECT_EQ(gridDataRowCount(tab), gridDataSet(tab)->recordCount() + 100);
    EXPECT_TRUE(tab.FetchNext(-1));
    EXPECT_EQ(rowsPane(), u"1,000 rows"_s);
    EXPECT_EQ(gridDataRowCount(tab), 1000);
    EXPECT_EQ(gridRealRowCount(tab), -1);

    // FETCH in the script does the same.
    run(GetParam().thousandRows + u";\nfetch 300;"_s);
    EXPECT_GE(gridDataSet(tab)->recordCount(), 300) << log().toStdString();
    EXPECT_LT(gridDataSet(tab)->recordCount(), 1000) << log().toStdString();
    run(GetParam().thousandRows + u";\nfetch all only;"_s);
    EXPECT_EQ(gridDataSet(tab)->recordCount(), 1000);
    EXPECT_FALSE(gridAutoFetching(tab));
}

TEST_P(EngineRun, APartResultStaysWholeWhileTheSessionRunsOn)
{
    // A partly fetched result, then statements on the same connection before
    // the rest is fetched: none of its rows is lost or doubled.
    TTabForm &tab = *Tab;
    tab.FetchSize = 100;
    run(GetParam().thousandRows + u";"_s);
    EXPECT_EQ(rowsPane(), u"100 fetched"_s) << log().toStdString();
    execute(GetParam().createTable.arg(Table));
    execute(u"insert into %1 (a, b) values (1, 'x')"_s.arg(Table));
    EXPECT_TRUE(tab.FetchNext(-1));
    EXPECT_EQ(rowsPane(), u"1,000 rows"_s);
    TZAbstractRODataset *rows = gridDataSet(tab);
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->recordCount(), 1000);
    for (int r = 0; r < 1000; r += 111) {
        rows->setRecNo(r + 1);
        EXPECT_EQ(rows->currentValue(0).toInt(), r + 1);
    }
}

TEST_P(EngineRun, AReadOnlyProfileIsReadOnlyAtTheServer)
{
    const Engine &engine = GetParam();
    execute(engine.createTable.arg(Table));
    execute(u"insert into %1 (a, b) values (1, 'x')"_s.arg(Table));
    for (const QString &sql : engine.hiddenWritesSetUp)
        execute(sql.arg(Table));
    logOnAgain(true);
    ASSERT_TRUE(GetConnManager()->Connected());
    // Whatever happens below, the profile is left writable for the others.
    const auto writable = qScopeGuard([this, &engine] {
        logOnAgain(false);
        for (const QString &sql : engine.hiddenWritesCleanUp)
            execute(sql.arg(Table));
    });

    // The server refuses them: no textual guard stands in the way here.
    QStringList writes{u"insert into %1 (a, b) values (2, 'y')"_s, u"delete from %1"_s};
    writes << engine.hiddenWrites;
    for (const QString &write : std::as_const(writes)) {
        const QString sql = QString(write).replace(u"%1"_s, Table);
        EXPECT_THROW(execute(sql), EZSQLException) << sql.toStdString();
        if (!GetConnManager()->Connected())
            logOnAgain(true);
    }
    // The read-only session still reads.
    run(u"select count(*) from %1;"_s.arg(Table));
    ASSERT_NE(gridDataSet(*Tab), nullptr) << log().toStdString();
    EXPECT_EQ(gridDataSet(*Tab)->currentValue(0).toInt(), 1) << log().toStdString();
}

// Each engine's own string and comment forms: a ";" or a quote inside them
// ends no statement and opens no substitution literal, and what the engine
// reads as a comment never runs.
TEST_P(EngineRun, LiteralsAndCommentsAreReadAsTheEngineReadsThem)
{
    const QString engine = QString::fromLatin1(GetParam().name);
    struct Written
    {
        QString literal;   // the text it's; "x"
        QString comment;   // a comment line, maybe holding an insert of the row 2
        QList<int> rows;   // the rows left in the table
    };
    Written written{u"'it''s; \"x\"'"_s, u"/* a /* b */ insert into %1 (a, b) values (2, 'shown');"_s, {1, 2, 3}};
    if (engine == u"PostgreSQL" || engine == u"DuckDB") {
        // Block comments nest there, and E'' strings take backslash escapes.
        written = {u"E'it\\'s; \"x\"'"_s, u"/* a /* b */ insert into %1 (a, b) values (2, 'hidden'); */"_s, {1, 3}};
    } else if (engine == u"MariaDB") {
        written = {u"'it\\'s; \"x\"'"_s, u"# it's; insert into %1 (a, b) values (2, 'hidden');"_s, {1, 3}};
    }
    run(GetParam().createTable.arg(Table) + u";\ninsert into %1 (a, b) values (1, "_s.arg(Table) + written.literal
        + u");\n"_s + written.comment.arg(Table) + u"\ninsert into %1 (a, b) values (3, 'after');\n"
                                                  u"select a, b from %1 order by a;"_s.arg(Table));
    EXPECT_TRUE(Forms->Errors.isEmpty()) << Forms->Errors.join(u'\n').toStdString();
    TZAbstractRODataset *rows = gridDataSet(*Tab);
    ASSERT_NE(rows, nullptr) << log().toStdString();
    QList<int> found;
    for (int r = 1; r <= rows->recordCount(); ++r) {
        rows->setRecNo(r);
        found.append(rows->currentValue(0).toInt());
        if (found.last() == 1) {
            EXPECT_EQ(rows->currentValue(1).toString(), u"it's; \"x\""_s);
        }
    }
    EXPECT_EQ(found, written.rows) << log().toStdString();
}

// In auto-commit mode a transaction the script itself begins is ended by
// the script's own ROLLBACK and COMMIT: what it rolls back is gone, what it
// commits stays after the session ends.
TEST_P(EngineRun, AScriptsOwnTransactionEndsWithItsRollbackAndCommit)
{
    const QString engine = QString::fromLatin1(GetParam().name);
    if (engine == u"Firebird" || engine == u"ODBC" || engine == u"DuckDB")
        GTEST_SKIP() << "The session does not tell whether a statement of its own began a transaction.";
    ASSERT_TRUE(GetConnManager()->ZConn().autoCommit());
    run(GetParam().createTable.arg(Table) + u";\nbegin;\ninsert into %1 (a, b) values (1, 'x');\nrollback;\n"
                                            u"begin;\ninsert into %1 (a, b) values (2, 'y');\ncommit;\n"
                                            u"select a from %1;"_s.arg(Table));
    EXPECT_TRUE(Forms->Errors.isEmpty()) << Forms->Errors.join(u'\n').toStdString();
    EXPECT_FALSE(GetConnManager()->ZConn().inTransaction());
    logOnAgain(false);
    run(u"select a from %1;"_s.arg(Table));
    TZAbstractRODataset *rows = gridDataSet(*Tab);
    ASSERT_NE(rows, nullptr) << log().toStdString();
    ASSERT_EQ(rows->recordCount(), 1) << log().toStdString();
    EXPECT_EQ(rows->currentValue(0).toInt(), 2);
}

// Each engine's columns of dates, times, time stamps, bytes, Booleans,
// doubles and decimals, with the values of its ends of range, its finest
// fractions and its infinities, in its own literals. %1 is the table.
struct TypedRows
{
    const char *engine;
    QString create;
    QStringList rows;   // the values of (id, d, t, ts, bin, b, f, n)
};

const TypedRows kTypedRows[] = {
    {"SQLite", u"create table %1 (id integer, d date, t time, ts timestamp, bin blob, b boolean, f double precision, n decimal(18,4))"_s,
     {u"1, '0001-01-01', '00:00:00.001', '0001-01-01 00:00:00', x'00ff0a0d2227', true, 9e999, 1234567.5678"_s,
      u"2, '9999-12-31', '23:59:59.999', '9999-12-31 23:59:59.999', x'', false, -9e999, -0.0001"_s}},
    {"Firebird",
     u"create table %1 (id integer, d date, t time, ts timestamp, bin varchar(8) character set octets, "
     u"b boolean, f double precision, n decimal(18,4))"_s,
     {u"1, '0001-01-01', '00:00:00.0001', '0001-01-01 00:00:00', x'00ff0a0d2227', true, 1e300, 1234567.5678"_s,
      u"2, '9999-12-31', '23:59:59.9999', '9999-12-31 23:59:59.9999', x'', false, -0.5, -0.0001"_s}},
    {"DuckDB", u"create table %1 (id integer, d date, t time, ts timestamp, bin blob, b boolean, f double precision, n decimal(18,4))"_s,
     {u"1, '0001-01-01', '00:00:00.000001', '0001-01-01 00:00:00', '\\x00\\xFF\\x0A\\x0D\\x22\\x27'::blob, true, 'inf'::double, 1234567.5678"_s,
      u"2, '9999-12-31', '23:59:59.999999', '9999-12-31 23:59:59.999999', ''::blob, false, '-inf'::double, -0.0001"_s}},
    {"ODBC", u"create table %1 (id integer, d date, t time, ts timestamp, bin blob, b boolean, f double precision, n decimal(18,4))"_s,
     {u"1, '0001-01-01', '00:00:00', '0001-01-01 00:00:00', x'00ff0a0d2227', true, 9e999, 1234567.5678"_s,
      u"2, '9999-12-31', '23:59:59', '9999-12-31 23:59:59', x'', false, -9e999, -0.0001"_s}},
    {"PostgreSQL", u"create table %1 (id integer, d date, t time(6), ts timestamp(6), bin bytea, b boolean, f double precision, n decimal(18,4))"_s,
     {u"1, '0001-01-01', '00:00:00.000001', '0001-01-01 00:00:00', '\\x00ff0a0d2227'::bytea, true, 'Infinity', 1234567.5678"_s,
      u"2, '9999-12-31', '23:59:59.999999', '9999-12-31 23:59:59.999999', ''::bytea, false, '-Infinity', -0.0001"_s}},
    {"MariaDB", u"create table %1 (id integer, d date, t time(6), ts datetime(6), bin varbinary(8), b boolean, f double precision, n decimal(18,4))"_s,
     {u"1, '1000-01-01', '00:00:00.000001', '1000-01-01 00:00:00', x'00ff0a0d2227', true, 1e300, 1234567.5678"_s,
      u"2, '9999-12-31', '23:59:59.999999', '9999-12-31 23:59:59.999999', x'', false, -0.5, -0.0001"_s}},
};

// The rows of a table in id order, each value as text at its full
// precision: times and time stamps to the microsecond, bytes in hexadecimal,
// any other value after the number of its kind.
QStringList fullRows(const QString &Table)
{
    auto q = GetConnManager()->GetQuery();
    q->setSQL(u"select * from %1 order by id"_s.arg(Table));
    q->open();
    QStringList rows;
    for (q->first(); !q->eof(); q->next()) {
        QStringList values;
        for (int c = 0; c < q->fieldCount(); ++c) {
            const TZCell cell = q->field(c).cell();
            switch (cell.kind()) {
            case TZCellKind::Time: values.append(timeOfDayText(cell.microsecondsOfDay())); break;
            case TZCellKind::Timestamp: values.append(cell.timestamp().toText()); break;
            case TZCellKind::Bytes: values.append(QString::fromLatin1(cell.bytes().toHex())); break;
            // With its kind: an infinity read back as a text is no infinity.
            default: values.append(u"%1:%2"_s.arg(int(cell.kind())).arg(cell.toVariant().toString())); break;
            }
        }
        rows.append(values.join(u" | "_s));
    }
    GetConnManager()->QueueFreeDataSet(std::move(q));
    return rows;
}

// The INSERT script of a grid runs on the engine the grid came from and
// gives back the same dates, times, time stamps, bytes, Booleans,
// infinities and decimals, whatever the grid's display formats show of them.
TEST_P(EngineRun, InsertScriptOfTheGridGivesBackItsValuesOfEveryKind)
{
    const QString engine = QString::fromLatin1(GetParam().name);
    const TypedRows *typed = nullptr;
    for (const TypedRows &t : kTypedRows) {
        if (engine == QLatin1String(t.engine))
            typed = &t;
    }
    ASSERT_NE(typed, nullptr);
    const QString copy = Table + u"_c"_s;
    for (const QString &table : {Table, copy})
        execute(typed->create.arg(table));
    auto dropCopy = qScopeGuard([&] {
        if (Server)
            execute(u"drop table %1"_s.arg(copy));
    });
    for (const QString &values : typed->rows)
        execute(u"insert into %1 (id, d, t, ts, bin, b, f, n) values (%2)"_s.arg(Table, values));
    const QStringList source = fullRows(Table);
    ASSERT_EQ(source.size(), typed->rows.size());

    // Display formats that cut fractions, reorder dates and group digits.
    run(u"column d format dd.mm.yy;\ncolumn t format hh:nn;\ncolumn ts format dd.mm.yy;\n"
        u"column n format '#,##0.0';\nselect * from %1 order by id;"_s.arg(Table));
    EXPECT_TRUE(Forms->Errors.isEmpty()) << Forms->Errors.join(u'\n').toStdString();
    QString script;
    const QStringList statements = exportInsertScript(copy, script);
    ASSERT_FALSE(statements.isEmpty());
    executeScript(statements);
    EXPECT_EQ(fullRows(copy).join(u'\n'), source.join(u'\n')) << script.toStdString();
}

// The INSERT script of a grid whose session has ended writes its values as
// literals of the engine the rows came from: texts with quotes and
// backslashes, one ending in a backslash, come back as they were.
TEST_P(EngineRun, InsertScriptOfAGridWhoseSessionEndedKeepsItsEnginesLiterals)
{
    const QString copy = Table + u"_c"_s;
    for (const QString &table : {Table, copy})
        execute(u"create table %1 (a integer, b varchar(40))"_s.arg(table));
    auto dropCopy = qScopeGuard([&] {
        if (Server && GetConnManager()->Connected())
            execute(u"drop table %1"_s.arg(copy));
    });
    const QStringList texts{u"C:\\temp\\"_s, u"it's \\' here"_s, u"\\"_s, u"a\\nb"_s};
    {
        auto q = GetConnManager()->GetQuery();
        q->setSQL(u"insert into %1 (a, b) values (:a, :b)"_s.arg(Table));
        for (int i = 0; i < texts.size(); ++i) {
            q->params().paramByName(u"a"_s).setValue(i + 1);
            q->params().paramByName(u"b"_s).setValue(texts.at(i));
            q->execSQL();
        }
        GetConnManager()->QueueFreeDataSet(std::move(q));
    }
    run(u"select a, b from %1 order by a;"_s.arg(Table));
    ASSERT_NE(gridDataSet(*Tab), nullptr) << log().toStdString();
    GetConnManager()->Logout(false);
    ASSERT_FALSE(GetConnManager()->Connected());

    QString script;
    const QStringList statements = exportInsertScript(copy, script);
    ASSERT_FALSE(statements.isEmpty());

    login(Key);
    executeScript(statements);
    auto q = GetConnManager()->GetQuery();
    q->setSQL(u"select b from %1 order by a"_s.arg(copy));
    q->open();
    QStringList back;
    for (q->first(); !q->eof(); q->next())
        back.append(q->field(0).value().toString());
    GetConnManager()->QueueFreeDataSet(std::move(q));
    EXPECT_EQ(back, texts) << script.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineRun, ::testing::ValuesIn(kEngines),
                         [](const ::testing::TestParamInfo<Engine> &Info) { return std::string(Info.param.name); });
