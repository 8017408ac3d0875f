// The grid manager as the export writers and the grid printer see it:
// IOLGridInterface over a bound SQLite result, and real writers reading it.
#include "grid/manager/GridManager.h"

#include "db/access/ZConnection.h"
#include "db/access/ZQuery.h"
#include "db/access/fake/ZFakeServer.h"
#include "export/DelimExport.h"
#include "export/InsertStmtExport.h"
#include "sql/vars/VarMgr.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

class GridInterface : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = OLTest::makeTempDir();
        conn.setProtocol(QStringLiteral("sqlite"));
        conn.setDatabase(QDir(dir).filePath(QStringLiteral("grid.db")));
        conn.connect();
        conn.executeDirect(QStringLiteral(
            "create table t (id integer primary key, name text, amount real, d date, price numeric(10,2))"));
        conn.executeDirect(QStringLiteral("insert into t values (1, 'Ann', 1234.5, '2024-01-31', 9.99), "
                                          "(2, null, -3, null, null), (3, 'Cy, Jr.', 0.25, '2024-02-29', 100)"));
        grid.resize(600, 400);
        mgr.Wire(&grid);
        mgr.VarManager = &vars;
    }

    void TearDown() override
    {
        mgr.SetEmptyMode();
        query.reset();
    }

    IOLGridInterface &bind(const QString &sql)
    {
        query = std::make_unique<TZQuery>();
        query->setConnection(&conn);
        query->setSQL(sql);
        query->open();
        query->fetchUpTo(-1);
        mgr.SetDataSet(query.get(), -1, false);
        return mgr;
    }

    QString fileText(const QString &path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    }

    QString dir;
    TZConnection conn;
    std::unique_ptr<TZQuery> query;
    TDataGrid grid;
    TVarManager vars;
    TGridMgr mgr;
};

TEST_F(GridInterface, ReportsWhatTheGridShows)
{
    vars.AddColumnSetting(QStringLiteral("name"), csHeading, QStringLiteral("Full Name"));
    vars.AddColumnSetting(QStringLiteral("name"), csNullText, QStringLiteral("<none>"));
    vars.AddColumnSetting(QStringLiteral("amount"), csFormat, QStringLiteral("#,##0.00"));
    IOLGridInterface &g = bind(QStringLiteral("select id, name, amount, d from t order by id"));

    EXPECT_FALSE(g.IsTransposed());
    EXPECT_EQ(g.GetColCount(), 4);
    EXPECT_EQ(g.GetRowCount(), 3);
    EXPECT_EQ(g.GetDataRowCount(), 3);
    EXPECT_EQ(g.GetGridFont(), grid.font());
    EXPECT_EQ(g.GetColWidths(2), grid.GetColWidths(2));
    // The heading is the caption a COLUMN setting gave, for both names of it.
    EXPECT_EQ(g.GetHeading(2), QStringLiteral("Full Name"));
    EXPECT_EQ(g.GetFieldName(2), QStringLiteral("Full Name"));
    EXPECT_EQ(g.GetColAlignment(1), taRightJustify);
    EXPECT_EQ(g.GetColAlignment(2), taLeftJustify);

    const struct { int col; TOLInterfaceDataType type; } types[] = {
        {1, idtNumber}, {2, idtString}, {3, idtNumber}, {4, idtDate}, {9, idtString}};
    for (const auto &c : types)
        EXPECT_EQ(g.GetColDataType(c.col), c.type) << "column " << c.col;

    // Texts: formatted, and the null text only where the interface applies it.
    EXPECT_EQ(g.GetCellText(3, 1), QStringLiteral("1,234.50"));
    EXPECT_EQ(g.GetCellText(2, 2), QStringLiteral("<none>"));
    EXPECT_EQ(g.GetCellData(2, 1, true).toString(), QStringLiteral("Ann"));

    // The grid's own null text shows in texts, not in measured lengths.
    grid.SetNullText(QStringLiteral("(nothing here)"));
    EXPECT_EQ(g.GetCellText(4, 2), QStringLiteral("(nothing here)"));
    EXPECT_EQ(g.GetColMaxLength(4, 0), 0);
    EXPECT_EQ(g.GetColMaxLength(4, 2), grid.GetCellText(4, 1, false).size());
    EXPECT_LT(g.GetColMaxLength(4, 100), 14);
    EXPECT_EQ(g.GetColMaxLength(2, 1), 3);
    EXPECT_EQ(g.GetColMaxLength(2, 100), 7);

    // A moved column moves for the writers too.
    grid.RelocateColumn(2, 1);
    EXPECT_EQ(g.GetHeading(1), QStringLiteral("Full Name"));
    EXPECT_EQ(g.GetCellText(1, 1), QStringLiteral("Ann"));
}

TEST_F(GridInterface, InsertValuesAreQuotedByTypeAndBareNumbersStayExact)
{
    vars.AddColumnSetting(QStringLiteral("amount"), csFormat, QStringLiteral("#,##0.00"));
    IOLGridInterface &g = bind(QStringLiteral("select id, name, amount, price from t order by id"));
    bool quote = false;
    // The integer key is written bare; a text is quoted.
    EXPECT_EQ(g.GetInsertStmtText(1, 1, quote).toString(), QStringLiteral("1"));
    EXPECT_FALSE(quote);
    EXPECT_EQ(g.GetInsertStmtText(2, 1, quote).toString(), QStringLiteral("Ann"));
    EXPECT_TRUE(quote);
    // A float column under a display format still gives the number SQL reads.
    EXPECT_EQ(g.GetInsertStmtText(3, 1, quote).toString(), QStringLiteral("1234.5"));
    EXPECT_FALSE(quote);
    EXPECT_EQ(g.GetInsertStmtText(3, 2, quote).toString(), QStringLiteral("-3"));
    EXPECT_TRUE(g.GetInsertStmtText(2, 2, quote).isNull());
    // Once the grid holds the rows itself, its raw values serve.
    grid.CacheData(-1);
    EXPECT_EQ(g.GetInsertStmtText(1, 3, quote).toString(), QStringLiteral("3"));
    EXPECT_FALSE(quote);
}

TEST_F(GridInterface, TransposedGridTurnsRecordsIntoColumns)
{
    IOLGridInterface &g = bind(QStringLiteral("select id, name from t order by id"));
    mgr.SetTransposed(true);
    ASSERT_TRUE(g.IsTransposed());
    // Column 1 holds the captions, columns 2.. the records.
    EXPECT_EQ(g.GetColCount(), 4);
    EXPECT_EQ(g.GetRowCount(), 2);
    EXPECT_EQ(g.GetCellText(1, 2), QStringLiteral("name"));
    EXPECT_EQ(g.GetCellText(3, 1), QStringLiteral("2"));
    EXPECT_EQ(g.GetHeading(4), QStringLiteral("3"));
    EXPECT_EQ(g.GetColDataType(2), idtString);
    bool quote = true;
    // A cell takes its row's field type.
    EXPECT_EQ(g.GetInsertStmtText(2, 1, quote).toString(), QStringLiteral("1"));
    EXPECT_FALSE(quote);
    EXPECT_EQ(g.GetInsertStmtText(4, 2, quote).toString(), QStringLiteral("Cy, Jr."));
    EXPECT_TRUE(quote);
}

TEST_F(GridInterface, WritersExportTheBoundResult)
{
    vars.AddColumnSetting(QStringLiteral("amount"), csFormat, QStringLiteral("#,##0.00"));
    bind(QStringLiteral("select id, name, amount from t order by id"));

    const QString csvFile = QDir(dir).filePath(QStringLiteral("out.csv"));
    TCSVExport csv;
    csv.SetGrid(&mgr);
    csv.Execute(csvFile);
    EXPECT_EQ(fileText(csvFile), QStringLiteral("\"id\",name,amount\r\n1,Ann,\"1,234.50\"\r\n2,,-3.00\r\n"
                                                "3,\"Cy, Jr.\",0.25\r\n"));

    const QString sqlFile = QDir(dir).filePath(QStringLiteral("out.sql"));
    TInsertStmtExport ins;
    ins.SetGrid(&mgr);
    ins.Execute(sqlFile, QStringLiteral("copy_of_t"));
    const QString sql = fileText(sqlFile);
    // The statements run and give back the rows.
    conn.executeDirect(QStringLiteral("create table copy_of_t (id integer, name text, amount real)"));
    for (const QString &statement : sql.split(u';', Qt::SkipEmptyParts))
        if (!statement.trimmed().isEmpty())
            conn.executeDirect(statement);
    TZQuery check;
    check.setConnection(&conn);
    check.setSQL(QStringLiteral("select count(*), sum(amount) from copy_of_t where amount in (1234.5, -3, 0.25)"));
    check.open();
    EXPECT_EQ(check.field(0).asString(), QStringLiteral("3")) << qPrintable(sql);
}

} // namespace

namespace {

// A result that breaks off in the middle: the cells past the break say so,
// and the first message stays with the manager.
TEST(GridMgrErrors, ResultBreakingOffShowsDataErrorInItsCells)
{
    TZFakeServer::registerDriver();
    auto server = TZFakeServer::create(QStringLiteral("grid-broken-result"));
    TZFakeResult result = TZFakeServer::numbers(3, 2);
    result.fetchError = QStringLiteral("server closed the connection unexpectedly");
    server->setResult(QStringLiteral("select broken"), result);
    TZConnection conn;
    conn.setProtocol(QStringLiteral("fake"));
    conn.setDatabase(QStringLiteral("grid-broken-result"));
    conn.connect();
    TZQuery q;
    q.setConnection(&conn);
    q.setSQL(QStringLiteral("select broken"));
    q.open();
    ASSERT_EQ(q.fetchUpTo(2), 2);

    TDataGrid grid;
    TGridMgr mgr;
    mgr.Wire(&grid);
    mgr.SetDataSet(&q, -1, false);
    mgr.SetRecordCount(10, -1);   // the tab shows that more rows will come
    EXPECT_EQ(mgr.GetCellText(1, 2), QStringLiteral("2"));
    EXPECT_EQ(mgr.DataSetError, QString());
    const QString broken = mgr.GetCellText(2, 5);
    EXPECT_TRUE(broken.startsWith(QStringLiteral("#Data Error: "))) << qPrintable(broken);
    EXPECT_TRUE(broken.contains(QStringLiteral("server closed the connection unexpectedly"))) << qPrintable(broken);
    EXPECT_TRUE(broken.endsWith(u'#'));
    EXPECT_TRUE(mgr.DataSetError.contains(QStringLiteral("server closed the connection"))) << qPrintable(mgr.DataSetError);
    // Rows held before the break still show.
    EXPECT_EQ(mgr.GetCellText(1, 1), QStringLiteral("1"));
    mgr.SetEmptyMode();
}

} // namespace
