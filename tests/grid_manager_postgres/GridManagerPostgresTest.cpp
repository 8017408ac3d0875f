#include "grid/manager/GridManager.h"
#include "tests/grid_manager/GridMgrParts.h"

#include "sql/vars/VarMgr.h"
#include "tests/db_access_postgres/PostgresFixture.h"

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
        table = QStringLiteral("gm_%1_%2").arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::global()->generate());
        exec(QStringLiteral("create table %1 (id integer primary key, name text, amount numeric(12, 2), "
                            "at timestamp, data bytea)").arg(table));
        wire();
    }

    void TearDown() override
    {
        mgr.SetEmptyMode();
        query.reset();
        if (conn && !table.isEmpty())
            exec(QStringLiteral("drop table if exists %1").arg(table));
        PostgresFixture::TearDown();
    }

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
    EXPECT_EQ(mgr.GetGridCellData(4, 1, false).toDateTime().time(), QTime(12, 30, 45));
    EXPECT_EQ(text(5, 1), QStringLiteral("[Blob]"));
    mgr.FetchBlobs = true;
    EXPECT_EQ(text(5, 1), QStringLiteral("0A0B"));
    EXPECT_TRUE(mgr.DataSetError.isEmpty());
}

TEST_F(GridMgrPostgres, SortAfterFetchingEveryRowThroughACursor)
{
    exec(QStringLiteral("insert into %1 (id, name) select i, 'n' || lpad((10001 - i)::text, 5, '0') "
                        "from generate_series(1, 10000) i").arg(table));
    TZQuery *q = bind(QStringLiteral("select id, name from %1 order by id").arg(table), false, 500);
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
    EXPECT_TRUE(finish(etInsert, 2, buffers({{1, QStringLiteral("2")}, {2, QStringLiteral("two")},
                                             {3, QStringLiteral("7.25")}, {4, QStringLiteral("20240215")}})));
    EXPECT_EQ(statuses.last(), QStringLiteral("EditMode: Record inserted."));
    EXPECT_EQ(scalar(QStringLiteral("select amount::text || ' ' || at::text from %1 where id = 2").arg(table)).toString(),
              QStringLiteral("7.25 2024-02-15 00:00:00"));

    bool allow = false;
    mgr.StartRecordEdit(&grid, etUpdate, ecUser, 1, allow);
    EXPECT_TRUE(finish(etUpdate, 1, buffers({{2, QStringLiteral("[null]")}})));
    EXPECT_EQ(statuses.last(), QStringLiteral("EditMode: Record updated."));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where id = 1 and name is null").arg(table)).toInt(), 1);

    EXPECT_TRUE(finish(etDelete, 2, buffers({})));
    EXPECT_EQ(statuses.last(), QStringLiteral("EditMode: Record deleted."));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt(), 1);
    EXPECT_EQ(q->state(), TZDataSetState::Browse);
}

} // namespace
