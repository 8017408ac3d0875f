/*
 * Runs the grid manager against a live PostgreSQL server and compares what the grid shows, what
 * edits store and which messages come out. The fixture takes its session from PostgresFixture and
 * the grid, variables and status list from GridMgrParts, so the table has to exist and the parts
 * have to be wired before a test binds a query. Edits go from buffers through finish to the
 * manager, and their result is read back with scalar, past the grid and its query. The manager
 * works on a query it does not own, so it is emptied before that query is replaced or destroyed.
 */
#include "grid/manager/GridManager.h"
#include "tests/grid_manager/GridMgrParts.h"

#include "sql/vars/VarMgr.h"
#include "tests/db_access_postgres/PostgresFixture.h"
#include "tests/support/CommitDroppingRelay.h"
#include "tests/support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QRandomGenerator>

namespace {

// A data grid bound through a grid manager to queries on the PostgreSQL test
// server, over a table of this test's own.
class GridMgrPostgres : public PostgresFixture, protected GridMgrParts
{
protected:
    void setUpSession() override
    {
        // The process id and a random number together keep the names apart when several runs share
        // one server.
        table = QStringLiteral("gm_%1_%2").arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::global()->generate());
        exec(QStringLiteral("create table %1 (id integer primary key, name text, amount numeric(12, 2), "
                            "at timestamp, data bytea)").arg(table));
        wire();
    }

    void TearDown() override
    {
        // The manager lets go of the query before it is destroyed, and the drop comes before the
        // base TearDown because it still needs the session. GoogleTest also calls TearDown after a
        // failed or skipped setup, hence the check for a connection and a table name.
        mgr.SetEmptyMode();
        query.reset();
        if (conn && !table.isEmpty())
            exec(QStringLiteral("drop table if exists %1").arg(table));
        PostgresFixture::TearDown();
    }

    // Puts a new query behind the grid in place of the last one. The returned pointer stays owned
    // by the fixture and is valid until the next bind or reset.
    TZQuery *bind(const QString &sql, bool editRequested = false, int fetch = -1)
    {
        mgr.SetEmptyMode();
        query = open(sql);
        query->editRequested = editRequested;
        query->fetchUpTo(fetch);
        mgr.SetDataSet(query.get(), -1, false);
        return query.get();
    }

    QString table;
    // As a member of the derived class this is destroyed before the manager in the base class, so
    // a test must not leave the two bound at the end.
    std::unique_ptr<TZQuery> query;
};

TEST_F(GridMgrPostgres, BindingShowsNumericTimestampAndByteaTexts)
{
    exec(QStringLiteral("insert into %1 values (1, 'one', 1234.5, '2024-01-31 12:30:45', '\\x0a0b')").arg(table));
    vars.AddColumnSetting(QStringLiteral("amount"), csFormat, QStringLiteral("#,##0.00"));
    vars.AddColumnSetting(QStringLiteral("at"), csFormat, QStringLiteral("yyyy-mm-dd hh:nn"));
    bind(QStringLiteral("select * from %1").arg(table));
    EXPECT_EQ(text(2, 1), QStringLiteral("one"));
    EXPECT_EQ(text(3, 1), QStringLiteral("1,234.50"));
    EXPECT_EQ(grid.GetColAlignments(3, citData), taRightJustify);
    EXPECT_EQ(text(4, 1), QStringLiteral("2024-01-31 12:30"));
    // The format shortens the text alone: the cell shows 12:30 while the unformatted value still
    // holds 12:30:45.
    EXPECT_EQ(mgr.GetGridCellData(4, 1, false).toDateTime().time(), QTime(12, 30, 45));
    EXPECT_EQ(text(5, 1), QStringLiteral("[Blob]"));
    // The switch takes effect on the bound grid without a new bind: the same cell goes from the
    // placeholder to the hex digits of its two bytes.
    mgr.FetchBlobs = true;
    EXPECT_EQ(text(5, 1), QStringLiteral("0A0B"));
    EXPECT_TRUE(mgr.DataSetError.isEmpty());
}

TEST_F(GridMgrPostgres, SortAfterFetchingEveryRowThroughACursor)
{
    // Names run against the ids: id 1 gets n10000 and id 10000 gets n00001. The zero padding makes
    // text order equal number order, so sorting by name must bring id 10000 to the top.
    exec(QStringLiteral("insert into %1 (id, name) select i, 'n' || lpad((10001 - i)::text, 5, '0') "
                        "from generate_series(1, 10000) i").arg(table));
    TZQuery *q = bind(QStringLiteral("select id, name from %1 order by id").arg(table), false, 500);
    // Rows must still be waiting on the server here, or the sort would not have to fetch the rest
    // first.
    ASSERT_LT(q->recordCount(), 10000);
    bool clear = true, allow = true;
    mgr.SortButtonClicked(&grid, Qt::NoModifier, 2, sdAsc, clear, allow);
    EXPECT_TRUE(allow);
    EXPECT_EQ(q->recordCount(), 10000);
    EXPECT_EQ(grid.DataRowCount(), 10000);
    EXPECT_EQ(text(1, 1), QStringLiteral("10000"));
    EXPECT_TRUE(statuses.contains(QStringLiteral("10,000 fetched")));
}

TEST_F(GridMgrPostgres, InsertUpdateDeleteRoundTrips)
{
    exec(QStringLiteral("insert into %1 (id, name) values (1, 'one')").arg(table));
    TZQuery *q = bind(QStringLiteral("select id, name, amount, at from %1 order by id").arg(table),
                      true);
    ASSERT_EQ(grid.GridMode(), gmEditInsert);
    // Record 2 lies one past the single row, so it stands for the new record. The date typed as
    // 20240215 is stored as midnight of 2024-02-15.
    EXPECT_TRUE(finish(etInsert, 2, buffers({{1, QStringLiteral("2")}, {2, QStringLiteral("two")},
                                             {3, QStringLiteral("7.25")}, {4, QStringLiteral("20240215")}})));
    EXPECT_EQ(statuses.last(), QStringLiteral("EditMode: Record inserted."));
    EXPECT_EQ(scalar(QStringLiteral("select amount::text || ' ' || at::text from %1 where id = 2").arg(table)).toString(),
              QStringLiteral("7.25 2024-02-15 00:00:00"));

    bool allow = false;
    mgr.StartRecordEdit(&grid, etUpdate, ecUser, 1, allow);
    // The text [null] has to arrive as an SQL null and not as a six-letter string, which is why
    // the check below asks for "name is null".
    EXPECT_TRUE(finish(etUpdate, 1, buffers({{2, QStringLiteral("[null]")}})));
    EXPECT_EQ(statuses.last(), QStringLiteral("EditMode: Record updated."));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where id = 1 and name is null").arg(table)).toInt(), 1);

    EXPECT_TRUE(finish(etDelete, 2, buffers({})));
    EXPECT_EQ(statuses.last(), QStringLiteral("EditMode: Record deleted."));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt(), 1);
    EXPECT_EQ(q->state(), TZDataSetState::Browse);
}

// The server stored an inserted row, but its answer was lost with the
// connection: the message says the row may be there and to refresh before
// posting again (a second post would store it twice), not only that the
// connection was lost.
TEST_F(GridMgrPostgres, InsertWhoseAnswerIsLostMayHaveStoredTheRow)
{
    // Only the query under test goes through the relay. The fixture's own connection stays direct,
    // so scalar can still look at the table after the cut.
    OLTest::CommitDroppingRelay relay(server.host, server.port);
    auto relayed = server.connection();
    relayed->setHostName(QStringLiteral("127.0.0.1"));
    relayed->setPort(relay.port());
    relayed->connect();
    mgr.SetEmptyMode();
    query = std::make_unique<TZQuery>();
    query->setConnection(relayed.get());
    query->setSQL(QStringLiteral("select id, name from %1 order by id").arg(table));
    query->editRequested = true;
    query->open();
    mgr.SetDataSet(query.get(), -1, false);
    ASSERT_EQ(grid.GridMode(), gmEditInsert);

    // Armed after the bind, so that connecting and opening the query are not disturbed.
    relay.dropAnswerToStatement("INSERT", 1);
    {
        OLTest::ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrOk);
        EXPECT_FALSE(finish(etInsert, 1, buffers({{1, QStringLiteral("1")}, {2, QStringLiteral("one")}})));
        ASSERT_EQ(dialogs.Asked().size(), 1);
        const QString text = dialogs.Asked().front().Text;
        EXPECT_TRUE(text.startsWith(QStringLiteral(
            "Couldn't insert record:\r\nThe connection was lost before the server answered: the record may have "
            "been inserted. Refresh the query to see whether it was before you post it again.\r\n")))
            << text.toStdString();
    }
    EXPECT_TRUE(relay.dropped());
    EXPECT_FALSE(relayed->connected());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where id = 1 and name = 'one'").arg(table)).toInt(), 1);
    // The query uses a connection local to this test, so it has to go before that connection does;
    // TearDown would be too late.
    mgr.SetEmptyMode();
    query.reset();
}

} // namespace

namespace {

// What a user types into a cell is what the server keeps: decimals past a
// double's digits, microseconds of time stamps and clock times, Booleans,
// characters outside the Basic Multilingual Plane; what the server cannot
// keep is refused with its message and the row keeps its value.
TEST_F(GridMgrPostgres, TypedValuesAreStoredWhole)
{
    // TearDown drops just the fixture's own table, so this second one is dropped at the end of the
    // test.
    const QString values = table + QStringLiteral("_v");
    exec(QStringLiteral("create table %1 (id integer primary key, n numeric(30,10), ts timestamp, tz timestamptz, "
                        "tm time, b boolean, s varchar(5), f float8)").arg(values));
    const QString row = QStringLiteral("(1, 1.5, '2024-01-31 08:15:30', '2024-01-31 08:15:30+00', '08:15:30', true, "
                                       "'x', 0.5)");
    // The time zone is fixed for the session so that timestamptz values read back with +00 on any
    // server.
    exec(QStringLiteral("set timezone = 'UTC'"));
    struct Case
    {
        int col;
        const char *typed;
        const char *stored;   // nullptr: refused, the row unchanged
    };
    // The first number fills numeric(30,10) with 20 digits before the point and 10 after. Dates
    // are typed month first, so 01/05 is January 5. The five emoji take 20 bytes in UTF-8 and 10
    // units in a QString, yet count as five characters and fit varchar(5); the six letters of
    // "abcdef" do not.
    const Case cases[] = {
        {2, "12345678901234567890.1234567891", "12345678901234567890.1234567891"},
        {2, "-0.0000000001", "-0.0000000001"},
        {2, "1e3", nullptr},
        {3, "01/05/2024 10:11:12.654321", "2024-01-05 10:11:12.654321"},
        {4, "01/05/2024 10:11:12.000001", "2024-01-05 10:11:12.000001+00"},
        {5, "21:30:15.123456", "21:30:15.123456"},
        {6, "false", "false"},
        {6, "0", "false"},
        {7, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
         "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
        {7, "abcdef", nullptr},
        {8, "0.30000000000000004", "0.30000000000000004"},
    };
    // Data columns count from 1, so index 0 is a filler.
    const char *columns[] = {"", "id", "n", "ts", "tz", "tm", "b", "s", "f"};
    OLTest::ScriptedDialogs dialogs;
    for (const Case &c : cases) {
        exec(QStringLiteral("delete from %1").arg(values));
        exec(QStringLiteral("insert into %1 values %2").arg(values, row));
        bind(QStringLiteral("select * from %1").arg(values), true);
        const QString sql = QStringLiteral("select %1::text from %2").arg(QLatin1String(columns[c.col]), values);
        // Read before the edit, because a refused value must leave exactly this text behind.
        const QString before = scalar(sql).toString();
        if (!c.stored)
            dialogs.AnswerMessage(mrOk, QStringLiteral("Couldn't update record:\r\n"));
        EXPECT_EQ(finish(etUpdate, 1, buffers({{c.col, QString::fromUtf8(c.typed)}})), c.stored != nullptr)
            << c.typed;
        EXPECT_EQ(scalar(sql).toString().toStdString(), c.stored ? std::string(c.stored) : before.toStdString())
            << c.typed;
    }
    mgr.SetEmptyMode();
    query.reset();
    exec(QStringLiteral("drop table %1").arg(values));
}

} // namespace
