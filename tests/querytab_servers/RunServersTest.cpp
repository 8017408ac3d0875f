// The query tab's run cycle on the PostgreSQL and MariaDB test servers:
// the same script as on SQLite, stopping a sleeping statement, the caret on
// the error position, the next result set of a procedure, and a started
// script and an export.

#include "tests/querytab_gui/RunFixture.h"
#include "tests/querytab_gui/RunGridProbe.h"

#include "sql/editor/EditorControl.h"

#include <QElapsedTimer>
#include <QFile>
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
