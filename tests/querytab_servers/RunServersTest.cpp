// The query tab's run cycle on the PostgreSQL and MariaDB test servers:
// the same script as on SQLite, stopping a sleeping statement, the caret on
// the error position, the next result set of a procedure, and a started
// script and an export.

#include "tests/querytab_gui/RunFixture.h"
#include "tests/querytab_gui/RunGridProbe.h"

#include "db/access/ZConnection.h"
#include "db/access/ZQuery.h"
#include "sql/editor/EditorControl.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

struct ServerEnv
{
    QString host, database, user, password;
    int port = 0;
    static ServerEnv read(const char *Prefix)
    {
        auto var = [Prefix](const char *Name) { return qEnvironmentVariable((QByteArray(Prefix) + Name).constData()); };
        ServerEnv e;
        e.host = var("HOST");
        e.port = var("PORT").toInt();
        e.database = var("DATABASE");
        e.user = var("USER");
        e.password = var("PASSWORD");
        return e;
    }
};

// A tab logged on to one of the test servers, with a table of its own.
class RunServerFixture : public RunFixture
{
protected:
    void logOn(const char *Prefix, const QString &Protocol)
    {
        const ServerEnv env = ServerEnv::read(Prefix);
        ASSERT_FALSE(env.host.isEmpty()) << "The " << Protocol.toStdString()
                                         << " test server is not running: run the tests through scripts/test "
                                            "(or scripts/with-servers), which starts it and sets "
                                         << Prefix << "*.";
        // A key per engine: profiles outlive a test in the process.
        const QString key = u"Server"_s + Protocol;
        addProfile(key, Protocol, u"//%1:%2/%3"_s.arg(env.host).arg(env.port).arg(env.database), env.user,
                   env.password);
        login(key);
        Table = u"rc_"_s + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower();
    }

    // The number of the tab's session at the server, as `Sql` gives it.
    int sessionId(TTabForm &Tab, const QString &Sql)
    {
        run(Sql);
        return gridDataSet(Tab) ? gridDataSet(Tab)->currentValue(0).toInt() : 0;
    }

    // The server process of the tab's session.
    int backendPid(TTabForm &Tab) { return sessionId(Tab, u"select pg_backend_pid();"_s); }

    // The first value of `Sql` run by another session of the server.
    static QString askAside(const char *Prefix, const QString &Protocol, const QString &Sql)
    {
        const ServerEnv env = ServerEnv::read(Prefix);
        TZConnection watcher;
        watcher.setProtocol(Protocol);
        watcher.setHostName(env.host);
        watcher.setPort(env.port);
        watcher.setDatabase(env.database);
        watcher.setUser(env.user);
        watcher.setPassword(env.password);
        watcher.connect();
        TZQuery state;
        state.setConnection(&watcher);
        state.setSQL(Sql);
        state.open();
        return state.currentValue(0).toString();
    }

    // The state of a server process as another session sees it.
    static QString sessionState(int Pid)
    {
        return askAside("OL_TEST_PG_", u"postgresql"_s, u"select state from pg_stat_activity where pid = %1"_s.arg(Pid));
    }

    // What a MariaDB session does ("Query", "Sleep") as another session sees it.
    static QString mariaDbCommand(int Id)
    {
        return askAside("OL_TEST_MY_", u"mysql"_s,
                        u"select command from information_schema.processlist where id = %1"_s.arg(Id));
    }

    QString Table;
};

}  // namespace

TEST_F(RunServerFixture, PostgresRunsTheScriptStopsASleepAndFindsTheErrorWord)
{
    logOn("OL_TEST_PG_", u"PostgreSQL"_s);
    TTabForm &tab = runTab();
    run(u"drop table if exists %1;\ncreate table %1 (a int, b text);\ninsert into %1 values (1, 'x'), (2, 'y');\n"
        u"select * from %1 order by a;\ndrop table %1;"_s.arg(Table));
    EXPECT_TRUE(log().contains(u"Ran 4 of 5. 2 rows"_s)) << log().toStdString();
    EXPECT_TRUE(log().contains(u"Done, ran 5 of 5 statements in "_s)) << log().toStdString();

    // Stop: the server cancels the sleeping statement.
    tab.LogMemo->clear();
    QElapsedTimer timer;
    timer.start();
    QTimer::singleShot(500, &tab, [&tab] { tab.SQLBreak(); });
    run(u"select pg_sleep(60);\nselect 2;"_s);
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_TRUE(log().contains(u"User Canceled script."_s)) << log().toStdString();
    EXPECT_TRUE(Forms->Errors.isEmpty());

    // The error word, in text with non-ASCII characters and LF line ends.
    for (const QString &lineEnd : {u"\n"_s, u"\r\n"_s}) {
        QString script = u"-- größe 😀\nselect 1;\n\n  /* ä */ select 'äöü€', '😀', nosuchcol from (select 1) s;\n"_s;
        script.replace(u"\n"_s, lineEnd);
        tab.ScriptText->LoadFromText(script);
        tab.ScriptRunType = rtScript;
        tab.RunQuery();
        waitIdle();
        EXPECT_EQ(tab.ScriptText->SelText(), u"nosuchcol"_s) << "line end " << lineEnd.size();
        EXPECT_EQ(tab.ScriptText->Text(), script) << "the text keeps its line ends";
    }
}

TEST_F(RunServerFixture, PostgresGridReadsALargeResultAsItGoes)
{
    logOn("OL_TEST_PG_", u"PostgreSQL"_s);
    TTabForm &tab = runTab();
    const int session = backendPid(tab);

    // About 40 MB of rows, more than the socket holds: while the grid holds
    // its first rows, the server still sends the rest.
    tab.FetchSize = 100;
    run(u"select x, repeat('x', 2000) as pad from generate_series(1, 20000) x;"_s);
    EXPECT_EQ(rowsPane(), u"100 fetched"_s) << log().toStdString();
    EXPECT_EQ(sessionState(session), u"active"_s);

    EXPECT_TRUE(tab.FetchNext(-1));
    EXPECT_EQ(rowsPane(), u"20,000 rows"_s);
    ASSERT_NE(gridDataSet(tab), nullptr);
    gridDataSet(tab)->setRecNo(20000);
    EXPECT_EQ(gridDataSet(tab)->currentValue(0).toInt(), 20000);
    run(u"select 2 as two;"_s);
    EXPECT_EQ(gridDataSet(tab)->currentValue(0).toInt(), 2) << log().toStdString();
}

TEST_F(RunServerFixture, PostgresStopEndsTheRowsTheServerStillSends)
{
    logOn("OL_TEST_PG_", u"PostgreSQL"_s);
    TTabForm &tab = runTab();
    const int session = backendPid(tab);
    tab.FetchSize = 0;
    QTimer::singleShot(700, &tab, [&tab] { tab.SQLBreak(); });
    run(u"select generate_series(1, 10000000) as x;\nselect 2 as two;"_s);
    EXPECT_TRUE(log().contains(u"User Canceled script."_s)) << log().toStdString();
    EXPECT_FALSE(log().contains(u"Ran 2 of 2"_s)) << log().toStdString();
    EXPECT_TRUE(Forms->Errors.isEmpty()) << Forms->Errors.join(u'\n').toStdString();
    // The server stops sending (the cancel reaches it on its own time).
    QString state;
    for (int i = 0; i < 50 && (state = sessionState(session)) == u"active"_s; ++i)
        QThread::msleep(100);
    EXPECT_NE(state, u"active"_s);

    tab.LogMemo->clear();
    run(u"select 3 as three;"_s);
    ASSERT_NE(gridDataSet(tab), nullptr);
    EXPECT_EQ(gridDataSet(tab)->currentValue(0).toInt(), 3) << log().toStdString();
}

TEST_F(RunServerFixture, MariaDbGridReadsALargeResultAsItGoes)
{
    logOn("OL_TEST_MY_", u"MySQL"_s);
    TTabForm &tab = runTab();
    const int session = sessionId(tab, u"select connection_id();"_s);

    // Rows that come slowly: the grid shows its first ones while the server
    // still sends the rest.
    tab.FetchSize = 100;
    run(u"select seq as x, repeat('x', 2000) as pad from seq_1_to_300 where sleep(0.01) = 0;"_s);
    EXPECT_EQ(rowsPane(), u"100 fetched"_s) << log().toStdString();
    EXPECT_EQ(mariaDbCommand(session), u"Query"_s);

    EXPECT_TRUE(tab.FetchNext(-1));
    EXPECT_EQ(rowsPane(), u"300 rows"_s);
    ASSERT_NE(gridDataSet(tab), nullptr);
    gridDataSet(tab)->setRecNo(300);
    EXPECT_EQ(gridDataSet(tab)->currentValue(0).toInt(), 300);
    run(u"select 2 as two;"_s);
    EXPECT_EQ(gridDataSet(tab)->currentValue(0).toInt(), 2) << log().toStdString();
}

TEST_F(RunServerFixture, MariaDbResultLeftPastTheServersWriteTimeoutStaysWhole)
{
    logOn("OL_TEST_MY_", u"MySQL"_s);
    TTabForm &tab = runTab();
    // The server drops a client that takes nothing for this long.
    run(u"set session net_write_timeout = 1;"_s);

    // About 40 MB of rows, more than the socket holds, left on the first
    // hundred well past the time-out.
    tab.FetchSize = 100;
    run(u"select seq as x, repeat('x', 2000) as pad from seq_1_to_20000;"_s);
    EXPECT_EQ(rowsPane(), u"100 fetched"_s) << log().toStdString();
    QThread::msleep(3000);

    EXPECT_TRUE(tab.FetchNext(-1));
    EXPECT_EQ(rowsPane(), u"20,000 rows"_s) << log().toStdString();
    EXPECT_TRUE(Forms->Errors.isEmpty()) << Forms->Errors.join(u'\n').toStdString();
    ASSERT_NE(gridDataSet(tab), nullptr);
    gridDataSet(tab)->setRecNo(20000);
    EXPECT_EQ(gridDataSet(tab)->currentValue(0).toInt(), 20000);
    run(u"select 2 as two;"_s);
    EXPECT_EQ(gridDataSet(tab)->currentValue(0).toInt(), 2) << log().toStdString();
}

TEST_F(RunServerFixture, MariaDbStopEndsTheRowsTheServerStillSends)
{
    logOn("OL_TEST_MY_", u"MySQL"_s);
    TTabForm &tab = runTab();
    const int session = sessionId(tab, u"select connection_id();"_s);
    tab.FetchSize = 0;
    QTimer::singleShot(700, &tab, [&tab] { tab.SQLBreak(); });
    run(u"select seq as x from seq_1_to_1000000000;\nselect 2 as two;"_s);
    EXPECT_TRUE(log().contains(u"User Canceled script."_s)) << log().toStdString();
    EXPECT_FALSE(log().contains(u"Ran 2 of 2"_s)) << log().toStdString();
    EXPECT_TRUE(Forms->Errors.isEmpty()) << Forms->Errors.join(u'\n').toStdString();
    // The server stops sending.
    QString command;
    for (int i = 0; i < 50 && (command = mariaDbCommand(session)) == u"Query"_s; ++i)
        QThread::msleep(100);
    EXPECT_NE(command, u"Query"_s);

    tab.LogMemo->clear();
    run(u"select 3 as three;"_s);
    ASSERT_NE(gridDataSet(tab), nullptr);
    EXPECT_EQ(gridDataSet(tab)->currentValue(0).toInt(), 3) << log().toStdString();
}

TEST_F(RunServerFixture, MariaDbFetchesTheNextResultSet)
{
    logOn("OL_TEST_MY_", u"MySQL"_s);
    TTabForm &tab = runTab();
    run(u"drop procedure if exists %1;\ndelimiter //\ncreate procedure %1() begin select 1 as first_set; "
        u"select 2 as second_set union select 3; end //\ndelimiter ;\n/*+*/ call %1();\nfetch nextrs;"_s.arg(Table));
    ASSERT_NE(gridDataSet(tab), nullptr) << log().toStdString();
    EXPECT_EQ(gridDataSet(tab)->field(0).fieldName(), u"second_set"_s) << log().toStdString();
    EXPECT_EQ(rowsPane(), u"2 rows"_s);

    // A result with no further set.
    run(u"select 1;\nfetch nextrs;"_s);
    EXPECT_EQ(Forms->Errors, QStringList{u"Next recordset not found."_s});
    run(u"drop procedure %1;"_s.arg(Table));
}

TEST_F(RunServerFixture, PostgresStartsAScriptAndExportsItsRows)
{
    logOn("OL_TEST_PG_", u"PostgreSQL"_s);
    TTabForm &tab = runTab();
    {
        QFile f(QDir(Dir).filePath(u"fill.sql"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(u"insert into %1 values (&1, '&2');\n"_s.arg(Table).toUtf8());
    }
    const QString csv = QDir(Dir).filePath(u"pg.csv"_s);
    const QString script = u"drop table if exists %1;\ncreate table %1 (a int, b text);\n"
                           u"insert into %1 values (1, 'ä');\n@\"%2\" 2 'b c';\n"
                           u"select a, b from %1 order by a;\nexport csv \"%3\";\ndrop table %1;\n"_s
                               .arg(Table, QDir(Dir).filePath(u"fill"_s), csv);
    run(script);
    EXPECT_TRUE(log().contains(u"Done, ran 8 of 8 statements"_s)) << log().toStdString();
    EXPECT_TRUE(Forms->Errors.isEmpty()) << Forms->Errors.join(u'\n').toStdString();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // ANSI by default for CSV.
    EXPECT_EQ(f.readAll(), QByteArray("a,b\r\n1,\xE4\r\n2,b c\r\n"));
    EXPECT_EQ(tab.ScriptText->Text(), QString(script).replace(u"\n"_s, tab.ScriptText->LineBreak()));
}

namespace {

// A procedure call of the script and what it gives: the first value of the
// call's row, or (with `Refused`) a word of the error the call ends in.
struct ProcedureCall
{
    QString statement;
    QString value;
    bool refused = false;
};

// Routines whose names have overloads and namesakes on one engine. %1 is the
// test database's name, so that the MariaDB namesakes live in a database of
// their own that the test user may create.
struct ProcedureEngine
{
    const char *prefix;
    QString protocol;
    QString setUp;
    QList<ProcedureCall> calls;
};

void PrintTo(const ProcedureEngine &E, std::ostream *Out) { *Out << E.protocol.toStdString(); }

const ProcedureEngine kProcedureEngines[] = {
    {"OL_TEST_PG_", u"PostgreSQL"_s,
     u"create schema if not exists rc_ovl;\n"
     u"create or replace function rc_ov(a int) returns text language sql as $$select 'one'$$;\n"
     u"create or replace function rc_ov(a int, b int) returns text language sql as $$select 'two'$$;\n"
     u"create or replace function rc_ovl.rc_ns(a int) returns text language sql as $$select 'rc_ovl'$$;\n"
     u"create or replace function public.rc_ns(a int) returns text language sql as $$select 'public'$$;\n"
     u"create or replace function rc_amb(a int) returns text language sql as $$select 'int'$$;\n"
     u"create or replace function rc_amb(a text) returns text language sql as $$select 'text'$$;\n"
     u"create or replace procedure rc_zp() language plpgsql as $$begin null; end$$;\n"
     u"create or replace procedure rc_zp(a int) language plpgsql as $$begin raise exception 'one-argument rc_zp'; end$$;\n"
     u"set search_path to \"$user\", public;"_s,
     {{u"execr rc_ov(1)"_s, u"one"_s},
      {u"execr rc_ov(1, 2)"_s, u"two"_s},
      // Off the search path, a namesake is not the one the server calls.
      {u"execr rc_ns(1)"_s, u"public"_s},
      {u"execr rc_ovl.rc_ns(1)"_s, u"rc_ovl"_s},
      {u"exec rc_zp()"_s, {}},
      // Both take one input: the server would choose by the value's type.
      {u"execr rc_amb(1)"_s, u"ambiguous"_s, true},
      // Along the path, the first schema's routine hides the later one.
      {u"set search_path to rc_ovl, public;\nexecr rc_ns(1)"_s, u"rc_ovl"_s}}},
    {"OL_TEST_MY_", u"MySQL"_s,
     u"create database if not exists %1_rcother;\n"
     u"drop function if exists %1_rcother.rc_ns;\n"
     u"create function %1_rcother.rc_ns(a int) returns text return 'other';\n"
     u"drop function if exists rc_ns;\n"
     u"create function rc_ns(a int) returns text return 'here';\n"
     u"drop function if exists rc_fp;\n"
     u"create function rc_fp(a int) returns text return 'function';\n"
     u"drop procedure if exists rc_fp;\n"
     u"create procedure rc_fp(a int, b int) select 'procedure' as r;\n"
     u"drop procedure if exists rc_z;\n"
     u"create procedure rc_z() select 'no arguments' as r;\n"
     u"drop function if exists rc_z;\n"
     u"create function rc_z(a int) returns text return 'function';"_s,
     {{u"execr rc_ns(1)"_s, u"here"_s},
      {u"execr %1_rcother.rc_ns(1)"_s, u"other"_s},
      // A function and a procedure of one name.
      {u"execr rc_fp(1)"_s, u"function"_s},
      {u"execr rc_fp(1, 2)"_s, u"procedure"_s},
      {u"execr rc_z()"_s, u"no arguments"_s},
      {u"execr rc_z(7)"_s, u"function"_s}}},
};

class ProcedureCalls : public RunServerFixture, public ::testing::WithParamInterface<ProcedureEngine>
{
};

}  // namespace

TEST_P(ProcedureCalls, OverloadsAndNamesakesAreCalledAsTheServerResolvesThem)
{
    const ProcedureEngine &engine = GetParam();
    logOn(engine.prefix, engine.protocol);
    if (HasFatalFailure())
        return;
    TTabForm &tab = runTab();
    const QString database = ServerEnv::read(engine.prefix).database;
    run(QString(engine.setUp).replace(u"%1"_s, database));
    ASSERT_TRUE(Forms->Errors.isEmpty()) << Forms->Errors.join(u'\n').toStdString();
    for (const ProcedureCall &call : engine.calls) {
        const QString statement = QString(call.statement).replace(u"%1"_s, database);
        Forms->Errors.clear();
        Forms->ErrorAnswers = {{true, false}};
        run(statement + u";"_s);
        if (call.refused) {
            EXPECT_TRUE(Forms->Errors.join(u'\n').contains(call.value)) << statement.toStdString() << ": "
                                                                        << Forms->Errors.join(u'\n').toStdString();
            continue;
        }
        EXPECT_TRUE(Forms->Errors.isEmpty()) << statement.toStdString() << ": "
                                             << Forms->Errors.join(u'\n').toStdString();
        if (call.value.isEmpty())
            continue;
        TZAbstractRODataset *rows = gridDataSet(tab);
        ASSERT_NE(rows, nullptr) << statement.toStdString() << "\n" << log().toStdString();
        ASSERT_GT(rows->fieldCount(), 0) << statement.toStdString();
        EXPECT_EQ(rows->field(0).asString(), call.value) << statement.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ProcedureCalls, ::testing::ValuesIn(kProcedureEngines),
                         [](const ::testing::TestParamInfo<ProcedureEngine> &Info) {
                             return Info.param.protocol.toStdString();
                         });
