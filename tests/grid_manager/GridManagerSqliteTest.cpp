/*
 * Checks the grid manager against real SQLite results, both in what the grid shows and in what the
 * table holds afterwards. The fixture gives each test a new database file with a grid and manager
 * wired to it, and its helpers open a query, bind it and read rows back. Display tests compare
 * captions, texts and column properties after a bind. Editing tests pass typed buffers to the
 * record-edit handlers or press keys in the in-place editor, then query the table again. Column
 * settings go in before the bind, because binding is what carries them to the grid's columns. Two
 * tests call static functions of the manager and need no database.
 */
#include "grid/manager/GridManager.h"
#include "tests/grid_manager/GridMgrParts.h"

#include "core/format/ConvertError.h"
#include "db/access/ZConnection.h"
#include "db/access/ZQuery.h"
#include "grid/InplaceEdit.h"
#include "db/access/ZReadOnlyQuery.h"
#include "sql/vars/VarMgr.h"
#include "tests/db_access/EditingHelpers.h"
#include "tests/grid/GridDriver.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A data grid bound through a grid manager to queries on a new SQLite file.
class GridMgrSqlite : public ::testing::Test, protected GridMgrParts
{
protected:
    // Each test gets its own directory and file, so tables named t in different tests never meet.
    // The connection is open before wire() runs, and no query is bound yet: each test does that
    // itself.
    void SetUp() override
    {
        dir = OLTest::makeTempDir();
        conn = std::make_unique<TZConnection>();
        conn->setProtocol(QStringLiteral("sqlite"));
        conn->setDatabase(QDir(dir).filePath(QStringLiteral("grid.db")));
        conn->connect();
        // SQLite then does not wait for the disk at each commit. That matters here because tests
        // run many small statements, and the file need not survive a crash.
        conn->executeDirect(QStringLiteral("PRAGMA synchronous = OFF"));
        grid.resize(600, 400);
        wire();
    }

    // Releases from user to used: the manager lets go of its data set, then the queries are
    // destroyed, then the connection they point to. In another order the manager or a query would
    // be left holding a pointer to a destroyed object.
    void TearDown() override
    {
        mgr.SetEmptyMode();
        queries.clear();
        conn.reset();
    }

    void exec(const QString &sql) { conn->executeDirect(sql); }

    // Opens a query without binding it, for tests that call SetDataSet with their own arguments or
    // want to compare modes. The pointer returned is not owned by the caller and stays valid until
    // TearDown.
    TZQuery *open(const QString &sql, bool editRequested = false)
    {
        auto q = std::make_unique<TZQuery>();
        q->setConnection(conn.get());
        q->setSQL(sql);
        // Set before open(), as the request has to be known when the result is opened. Whether the
        // grid then becomes editable also depends on the query; see the count(*) case further
        // down.
        q->editRequested = editRequested;
        q->open();
        // Earlier queries are kept, not replaced: the manager may still be bound to the previous
        // one until SetDataSet moves it on. The vector holds pointers, so its growth does not move
        // a query already handed out.
        queries.push_back(std::move(q));
        return queries.back().get();
    }

    // Opens, fetches and binds in one step. The default fetch of -1 sets no row limit; a positive
    // number leaves the result partly read, which the batch, sort and hide-column tests rely on.
    TZQuery *bind(const QString &sql, bool editRequested = false, int fetch = -1)
    {
        TZQuery *q = open(sql, editRequested);
        q->fetchUpTo(fetch);
        mgr.SetDataSet(q, -1, false);
        return q;
    }

    // Reads through a separate query on the same connection, so the answer is what the table
    // stores and not what the grid or its data set remembers. A null comes back as the word NULL,
    // which a stored text of that spelling would match; tests that must tell null from text select
    // quote(column) instead.
    QStringList serverRows(const QString &sql)
    {
        return OLTest::readRows(*conn, sql, [](const TZField &f) {
            return f.isNull() ? QStringLiteral("NULL") : f.asString();
        });
    }

    // A table colour of codes (R, B) and labels as the lookup list of `column`,
    // sorted by key; the settings, for the test to finish.
    TColSettingsObj *colourLookup(const QString &column)
    {
        // Creates the table, so a test can call this once at most, and before it binds.
        exec(QStringLiteral("create table colour (code text, label text)"));
        exec(QStringLiteral("insert into colour values ('R', 'red'), ('B', 'blue')"));
        // Adding a heading first gives the column a settings entry for GetColumnSettings to
        // return; the lookup fields are then set on that object directly.
        vars.AddColumnSetting(column, csHeading, QStringLiteral("Colour"));
        TColSettingsObj *s = vars.GetColumnSettings(column);
        s->FLookupTable = QStringLiteral("colour");
        s->FLookupKeyColumn = QStringLiteral("code");
        s->FLookupValueColumn = QStringLiteral("label");
        s->FLookupSort = lsKey;
        return s;
    }

    // A text typed into one column of record 1 and what the table then holds
    // there; nullptr: refused, the row unchanged.
    struct TypedCase
    {
        // A data column counted from 1, so 2 is the second column of "select * from t".
        int col;
        const char *typed;
        // The text that "cast(column as text)" yields after the update, which need not be the text
        // typed: "5/1/24" is stored as "2024-01-05".
        const char *stored;
    };

    // Each case on a fresh copy of `row` in table t, bound for editing as
    // "select * from t"; `columns` names t's columns by data column (from 1).
    // A refusal's message begins with `refusal` (%1: the column's name).
    void expectTyped(const QString &row, const std::vector<const char *> &columns,
                     const std::vector<TypedCase> &cases, const QString &refusal)
    {
        // Alive for the whole loop, so a message box raised by a refused update is answered by the
        // script and does not wait for a user.
        OLTest::ScriptedDialogs dialogs;
        for (const TypedCase &c : cases) {
            // The row is deleted and inserted again for each case, because an accepted case has
            // changed it and a later one would otherwise start from that value.
            exec(QStringLiteral("delete from t"));
            exec(QStringLiteral("insert into t values ") + row);
            // Binding again makes the grid show the fresh row; without it the manager would still
            // hold the record of the case before.
            bind(QStringLiteral("select * from t"), true);
            const QString column = QLatin1String(columns[size_t(c.col - 1)]);
            // The cast makes the comparison independent of the formats in which the connection
            // shows dates and numbers.
            const QString sql = QStringLiteral("select cast(%1 as text) from t").arg(column);
            // Read from the table before the edit, so a refused case can be checked against the
            // value that was really there and needs no expected text of its own.
            const QString before = serverRows(sql).join(u'|');
            if (!c.stored)
                dialogs.AnswerMessage(mrOk, refusal.arg(column));
            // The dialog answer is queued before this call because the message appears while the
            // edit is being finished. The return value must agree with the case: true when a
            // stored text is given, false when it is nullptr.
            EXPECT_EQ(finish(etUpdate, 1, buffers({{c.col, QString::fromUtf8(c.typed)}})), c.stored != nullptr)
                << c.typed;
            EXPECT_EQ(serverRows(sql).join(u'|').toStdString(),
                      c.stored ? std::string(c.stored) : before.toStdString())
                << c.typed;
        }
    }

    QString dir;
    std::unique_ptr<TZConnection> conn;
    std::vector<std::unique_ptr<TZQuery>> queries;
};

// The manager shows its placeholders as ordinary grid content: one data column without a caption,
// whose first cell carries the text. Sort buttons are off, as there is nothing to sort.
TEST_F(GridMgrSqlite, PlaceholderModesShowOneCaptionlessCell)
{
    mgr.SetRunningMode();
    EXPECT_EQ(grid.GetDataColCount(), 1);
    EXPECT_EQ(grid.GetColCaption(1, citData), QString());
    EXPECT_EQ(grid.GetCellText(1, 1, false), QStringLiteral("Running..."));
    EXPECT_FALSE(grid.ShowSortButtons());
    mgr.SetEmptyMode();
    EXPECT_EQ(grid.GetCellText(1, 1, false), QStringLiteral("No records"));
    EXPECT_EQ(mgr.DisplayMode(), dmEmpty);
    // The text fits its column, even one left narrow.
    grid.SetColWidths(1, 10);
    // The mode is already empty here, yet the call must still measure the text and widen the
    // column from 10 pixels. Returning early for an unchanged mode would break this.
    mgr.SetEmptyMode();
    EXPECT_GT(grid.GetColWidths(1), grid.fontMetrics().horizontalAdvance(QStringLiteral("No records")));
}

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    // Installs itself on the widget, so the object must not be used for a second one if the counts
    // are to stay apart. For a scroll area the widget to pass is the viewport, which is where its
    // paint events arrive.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event go on to the widget. Returning true would swallow it, and the grid
        // would neither paint nor react while being counted.
        return false;
    }
};

} // namespace

TEST_F(GridMgrSqlite, RowsFetchedBatchAfterBatchArePaintedOnceAFrameAndEndShownWhole)
{
    // Rows fetched as the view reaches their end: each batch grows the
    // count, moves the view to the last rows and gives the event loop a
    // turn. Counts and view follow each batch at once; the screen is painted
    // at most once a frame and ends showing the last rows.
    exec(QStringLiteral("create table t (id integer, name text)"));
    // The recursive query yields 1 to 600, so row n carries id n and "name n", and the last row
    // can be recognised by its text.
    exec(QStringLiteral("insert into t with recursive n(i) as (select 1 union all select i + 1 from n where i < 600) "
                        "select i, 'name ' || i from n"));
    TZQuery *q = bind(QStringLiteral("select id, name from t order by id"), false, 100);
    // A hidden widget receives no paint events. The first paint is let through before the counter
    // is installed, so it is not counted with the batches.
    grid.show();
    QApplication::processEvents();
    PaintCounter counter(grid.viewport());
    int batches = 0;
    // Starts with 100 rows held and asks for 200, 300, 400, 500 and 600: five batches. The check
    // below is "at least five", since one more fetch may be needed to learn that no row follows.
    for (int held = q->recordCount(); !q->lastRowFetched(); held = q->recordCount()) {
        q->fetchUpTo(held + 100);
        mgr.SetRecordCount(q->recordCount(), -1);
        // The count must follow at once even while painting is held back, because the next line
        // computes the new top row from it.
        EXPECT_EQ(grid.DataRowCount(), q->recordCount());
        grid.SetTopRow(grid.RowCount() - grid.VisibleRowCount());
        QApplication::processEvents();
        ++batches;
    }
    ASSERT_GE(batches, 5);
    // With a paint for each batch the two numbers would be equal or the paints higher. Fewer
    // paints show that growth was gathered up between frames.
    EXPECT_LT(counter.paints, batches) << "one paint a batch";

    // Taken before waiting, because it decides what may be expected later. If no painting is held
    // at this point the last rows may already have been drawn, and no further paint event is owed.
    const bool heldAtEnd = grid.GrowthPaintingHeld();
    const int paintsBefore = counter.paints;
    QElapsedTimer wait;
    wait.start();
    // The limit of 5000 ms turns a hold that is never released into a failed expectation on the
    // following line, not an endless loop.
    while (grid.GrowthPaintingHeld() && wait.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_FALSE(grid.GrowthPaintingHeld());
    // The release of the hold may only post the paint, so the event loop gets one more turn before
    // the counter is read.
    QApplication::processEvents();
    if (heldAtEnd)
        EXPECT_GT(counter.paints, paintsBefore) << "the last rows reach the screen";
    // A scroll bar left with updates off would stay frozen at an old position although the grid
    // itself is drawn correctly.
    EXPECT_TRUE(grid.verticalScrollBar()->updatesEnabled());
    EXPECT_EQ(grid.DataRowCount(), 600);
    EXPECT_EQ(grid.RealDataRowCount(), -1);
    // The first visible row plus the number of visible rows reaches the row count exactly, so the
    // view rests on the end of the data.
    EXPECT_EQ(grid.TopRow() + grid.VisibleRowCount(), grid.RowCount());
    // Column 0 carries the record number. Grid row 0 is the title row, so with 600 records the
    // last grid row is 600, one less than RowCount().
    EXPECT_EQ(grid.GetCellText(0, grid.RowCount() - 1, true), QStringLiteral("600"));
    EXPECT_EQ(grid.GetCellText(2, grid.RowCount() - 1, true), QStringLiteral("name 600"));
}

TEST_F(GridMgrSqlite, BindingShowsCaptionsTextsBlobsAndNulls)
{
    exec(QStringLiteral("create table t (id integer primary key, name text, price real, data blob)"));
    // The second row is null in all columns but the key, so one bind covers texts, a blob and
    // nulls.
    exec(QStringLiteral("insert into t values (1, 'one', 2.5, x'0A0B'), (2, null, null, null)"));
    bind(QStringLiteral("select * from t order by id"));
    EXPECT_EQ(mgr.DisplayMode(), dmDataSet);
    EXPECT_EQ(grid.GridMode(), gmBrowse);
    ASSERT_EQ(grid.GetDataColCount(), 4);
    EXPECT_EQ(grid.GetColCaption(2, citData), QStringLiteral("name"));
    EXPECT_EQ(grid.GetColAlignments(1, citData), taRightJustify);   // AutoAlign: numbers right
    EXPECT_EQ(grid.GetColAlignments(2, citData), taLeftJustify);
    EXPECT_EQ(grid.DataRowCount(), 2);
    EXPECT_EQ(text(2, 1), QStringLiteral("one"));
    // Until FetchBlobs is set a blob cell shows a marker in place of its content.
    EXPECT_EQ(text(4, 1), QStringLiteral("[Blob]"));
    EXPECT_TRUE(mgr.GetGridCellData(2, 2, true).isNull());
    EXPECT_EQ(mgr.GetGridCellData(1, 2, false).toInt(), 2);
    // Takes effect on the next read of the cell, without a new bind: the same cell now gives its
    // bytes in hexadecimal.
    mgr.FetchBlobs = true;
    EXPECT_EQ(text(4, 1), QStringLiteral("0A0B"));
    // Beyond the rows: empty, and nothing fails.
    EXPECT_EQ(text(2, 5), QString());
    EXPECT_TRUE(mgr.DataSetError.isEmpty());
}

TEST_F(GridMgrSqlite, ColumnSettingsApplyHeadingAlignmentFormatAndBrowseOnlyNullText)
{
    exec(QStringLiteral("create table t (id integer primary key, name text, amount real, d date)"));
    exec(QStringLiteral("insert into t values (1, null, 1234.5, '2024-01-31')"));
    vars.AddColumnSetting(QStringLiteral("name"), csHeading, QStringLiteral("Full Name"));
    vars.AddColumnSetting(QStringLiteral("name"), csNullText, QStringLiteral("<none>"));
    vars.AddColumnSetting(QStringLiteral("name"), csJustify, QStringLiteral("C"));
    vars.AddColumnSetting(QStringLiteral("amount"), csFormat, QStringLiteral("#,##0.00"));
    // A format setting serves dates as well as numbers; the column's type decides how the pattern
    // is used. Here 2024-01-31 becomes "31.01.2024", while 1234.5 becomes "1,234.50".
    vars.AddColumnSetting(QStringLiteral("d"), csFormat, QStringLiteral("dd.mm.yyyy"));
    bind(QStringLiteral("select * from t"));
    EXPECT_EQ(grid.GetColCaption(2, citData), QStringLiteral("Full Name"));
    EXPECT_EQ(grid.GetColAlignments(2, citData), taCenter);
    EXPECT_EQ(grid.GetCellText(2, 1, true), QStringLiteral("<none>"));
    EXPECT_EQ(text(3, 1), QStringLiteral("1,234.50"));
    EXPECT_EQ(text(4, 1), QStringLiteral("31.01.2024"));
    // The data behind the cell stays a date although the cell shows formatted text, so callers
    // that need the value do not have to parse the display.
    const QVariant raw = mgr.GetGridCellData(4, 1, false);
    EXPECT_EQ(raw.toDate(), QDate(2024, 1, 31));

    // Edit mode: the null text is not applied.
    TZQuery *q = open(QStringLiteral("select * from t"), true);
    mgr.SetDataSet(q, -1, false);
    EXPECT_EQ(grid.GridMode(), gmEditInsert);
    EXPECT_TRUE(grid.GetColInfo(2, citData)->NullString.isEmpty());
    EXPECT_FALSE(grid.ShowSortButtons());
}

// Editing takes two things: the query was opened with the request, and the data layer can modify
// its result. The third argument of SetDataSet can still refuse it.
TEST_F(GridMgrSqlite, EditModeNeedsTheRequestAndMakesRepeatedNamesReadOnly)
{
    exec(QStringLiteral("create table t (id integer primary key, name text)"));
    exec(QStringLiteral("insert into t values (1, 'a')"));
    bind(QStringLiteral("select id, name, id from t"));
    EXPECT_EQ(grid.GridMode(), gmBrowse);

    // With id selected twice, both columns lead to the same table column. The first stays editable
    // and the repeat becomes read-only, so one update cannot carry two values for id.
    bind(QStringLiteral("select id, name, id from t"), true);
    EXPECT_EQ(grid.GridMode(), gmEditInsert);
    EXPECT_FALSE(grid.GetColInfo(1, citData)->IsReadOnly());
    EXPECT_TRUE(grid.GetColInfo(3, citData)->IsReadOnly());

    // A query asked for editing that the layer cannot modify stays read-only.
    bind(QStringLiteral("select count(*) from t"), true);
    EXPECT_EQ(grid.GridMode(), gmBrowse);
    // Forced browse mode.
    TZQuery *q = open(QStringLiteral("select * from t"), true);
    // The query itself was opened for editing; it is the true passed here that keeps the grid in
    // browse mode.
    mgr.SetDataSet(q, -1, true);
    EXPECT_EQ(grid.GridMode(), gmBrowse);
}

TEST_F(GridMgrSqlite, LookupListIsReadOnceSortedAndRetriedAfterFailure)
{
    exec(QStringLiteral("create table colour (code text, label text)"));
    exec(QStringLiteral("insert into colour values ('R', 'red'), ('B', 'blue'), ('G', 'green')"));
    exec(QStringLiteral("create table t (id integer primary key, c text, d text)"));
    exec(QStringLiteral("insert into t values (1, 'R', 'x')"));
    vars.AddColumnSetting(QStringLiteral("c"), csHeading, QStringLiteral("Colour"));
    vars.AddColumnSetting(QStringLiteral("d"), csHeading, QStringLiteral("D"));
    // The lookup fields are written into the settings object, which outlives a bind. That is why
    // the list, once read, can be reused by the next one.
    TColSettingsObj *byKey = vars.GetColumnSettings(QStringLiteral("c"));
    byKey->FLookupTable = QStringLiteral("colour");
    byKey->FLookupKeyColumn = QStringLiteral("code");
    byKey->FLookupValueColumn = QStringLiteral("label");
    byKey->FLookupSort = lsKey;
    TColSettingsObj *missing = vars.GetColumnSettings(QStringLiteral("d"));
    // The table does not exist, so reading this list fails. The bind must go through all the same
    // and leave column d an ordinary column.
    missing->FLookupTable = QStringLiteral("no_such_table");
    missing->FLookupKeyColumn = QStringLiteral("a");
    missing->FLookupValueColumn = QStringLiteral("b");

    bind(QStringLiteral("select * from t"));
    const TColInfo *c = grid.GetColInfo(2, citData);
    ASSERT_EQ(c->LookupList.Count(), 3);
    // Ordered by key, the list is B, G, R whatever the order of insertion, so the last item is
    // "red".
    EXPECT_EQ(c->LookupList.GetItem(0).Key, QStringLiteral("B"));
    EXPECT_EQ(c->LookupList.GetItem(2).Value, QStringLiteral("red"));
    // The key is the column's data and the value only its label: table t holds "R", not "red".
    EXPECT_TRUE(c->LookupList.UseKeyAsData);
    EXPECT_EQ(c->ButtonStyle, cbsList);
    EXPECT_EQ(grid.GetColInfo(3, citData)->LookupList.Count(), 0);
    EXPECT_EQ(grid.GetColInfo(3, citData)->ButtonStyle, cbsNone);
    // One query for the list of c and one failed attempt for d.
    EXPECT_EQ(mgr.LookupQueriesRun(), 2);

    // Filled once; the failed one is tried again.
    bind(QStringLiteral("select * from t"));
    // Column c reuses its filled list and column d is tried again, so the count goes from 2 to 3,
    // not to 4.
    EXPECT_EQ(mgr.LookupQueriesRun(), 3);

    TColSettingsObj *byValue = vars.GetColumnSettings(QStringLiteral("c"));
    // Emptying the list is what makes the next bind read it again. A changed sort order alone
    // would leave the filled list in use.
    byValue->FLookupList.ClearList();
    byValue->FLookupSort = lsValue;
    byValue->FLookupUsingDialog = true;
    bind(QStringLiteral("select * from t"));
    // Fetched anew because the rebind may have rebuilt the column information that the earlier
    // pointer referred to.
    c = grid.GetColInfo(2, citData);
    ASSERT_EQ(c->LookupList.Count(), 3);
    EXPECT_EQ(c->LookupList.GetItem(0).Value, QStringLiteral("blue"));
    EXPECT_EQ(c->LookupList.GetItem(1).Value, QStringLiteral("green"));
    // Choosing through a dialog changes the cell's button from a drop-down list to an ellipsis.
    EXPECT_EQ(c->ButtonStyle, cbsEllipsis);
}

TEST_F(GridMgrSqlite, SelectedColumnAlignmentComparesTheLetterAsGiven)
{
    exec(QStringLiteral("create table t (a integer, b text)"));
    exec(QStringLiteral("insert into t values (1, 'x')"));
    bind(QStringLiteral("select * from t"));
    grid.SelectCols(1, false, true, false);
    mgr.SetSelectedColAlignment(QStringLiteral("C"));
    EXPECT_EQ(grid.GetColAlignments(1, citDisplay), taCenter);
    mgr.SetSelectedColAlignment(QStringLiteral("R"));
    EXPECT_EQ(grid.GetColAlignments(1, citDisplay), taRightJustify);
    // The lower-case letter is not taken for "C". It matches neither centre nor right and falls
    // through to left, for the cells and the caption alike.
    mgr.SetSelectedColAlignment(QStringLiteral("c"));
    EXPECT_EQ(grid.GetColAlignments(1, citDisplay), taLeftJustify);
    EXPECT_EQ(grid.GetColCaptionAlignments(1, citDisplay), taLeftJustify);
}

TEST_F(GridMgrSqlite, HideEmptyColumnsHidesColumnsWithoutText)
{
    exec(QStringLiteral("create table t (a integer, b text, c text)"));
    // Column b holds a null and a text of two blanks, and both count as empty. Column c has text
    // in one of its rows, which is enough to keep it.
    exec(QStringLiteral("insert into t values (1, null, 'x'), (2, '  ', null)"));
    bind(QStringLiteral("select * from t"), false, 1);
    mgr.HideEmptyColumns();
    ASSERT_EQ(grid.DataColCount(), 2);
    // Display positions close up after hiding: a and c remain, so display column 2 is the third
    // data column.
    EXPECT_EQ(grid.GetColInfo(2, citDisplay)->FieldName, QStringLiteral("c"));
}

// The static function merges a clicked field into an existing sort list. A field not in the list
// is appended with the direction given; one already there keeps its place and has its direction
// flipped.
TEST(GridMgrSortNames, BuildSortIndexFieldNames)
{
    struct Case
    {
        const char *current;
        const char *field;
        bool ascending;
        const char *expected;
    };
    // The cases also fix how a list is read. A missing direction means ASC, and "DES" or "dsc" are
    // understood as DESC. Semicolons and blanks inside quotes belong to the name. A name listed
    // twice is reduced to one entry with the later direction: "N" ASC;"N" DESC plus "X" gives "N"
    // DESC;"X" ASC.
    const Case cases[] = {
        {"", "\"NAME\"", true, "\"NAME\" ASC"},
        {"", "\"NAME\"", false, "\"NAME\" DESC"},
        {"\"NAME\" ASC", "\"NAME\"", true, "\"NAME\" DESC"},
        {"\"NAME\" DESC", "\"NAME\"", false, "\"NAME\" ASC"},
        {"\"NAME\" ASC", "\"X\"", true, "\"NAME\" ASC;\"X\" ASC"},
        {"\"NAME\" DES", "\"X\"", false, "\"NAME\" DESC;\"X\" DESC"},
        {"\"NAME\" dsc;\"X\"", "\"Y\"", true, "\"NAME\" DESC;\"X\" ASC;\"Y\" ASC"},
        {"\"A;B\" ASC", "\"C D\"", true, "\"A;B\" ASC;\"C D\" ASC"},
        {"\"C D\" ASC", "\"C D\"", true, "\"C D\" DESC"},
        {"\"N\" ASC;\"N\" DESC", "\"X\"", true, "\"N\" DESC;\"X\" ASC"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TGridMgr::BuildSortIndexFieldNames(QString::fromUtf8(c.current), QString::fromUtf8(c.field),
                                                     c.ascending),
                  QString::fromUtf8(c.expected))
            << c.current << " + " << c.field;
}

TEST(GridMgrDates, ParseEditDateTime)
{
    struct Case
    {
        const char *text;
        QDateTime expected;
    };
    // The expected values are in UTC because comparing QDateTime values compares moments. A result
    // in local time would differ wherever the zone is not UTC.
    const QDateTime d(QDate(2024, 1, 31), QTime(0, 0), Qt::UTC);
    const Case cases[] = {
        {"20240131", d},
        {"20240131 12:30", QDateTime(QDate(2024, 1, 31), QTime(12, 30), Qt::UTC)},
        {"2024-01-31", d},
        {"2024-01-31 08:15:30", QDateTime(QDate(2024, 1, 31), QTime(8, 15, 30), Qt::UTC)},
        {"01/31/2024", d},   // the test locale's short date
    };
    for (const Case &c : cases)
        EXPECT_EQ(TGridMgr::ParseEditDateTime(QString::fromUtf8(c.text)), c.expected) << c.text;
    EXPECT_THROW(TGridMgr::ParseEditDateTime(QStringLiteral("garbage")), EConvertError);
    // The null text is no date to this function, so a caller that wants it to clear a field has to
    // catch it first. Inserts do so; an update of a date column ends in the error message tested
    // further down.
    EXPECT_THROW(TGridMgr::ParseEditDateTime(QStringLiteral("[null]")), EConvertError);
}

// A sort works on the rows held by the data set, so the manager has to fetch the rest before it
// sorts. Otherwise the first row shown would be the smallest of a part only.
TEST_F(GridMgrSqlite, SortFetchesAllRowsFirstAndRefusesBlobs)
{
    exec(QStringLiteral("create table t (id integer primary key, name text, data blob)"));
    // Names run against the ids: id 1 gets n10000 and id 10000 gets n00001. Sorting by name
    // upwards therefore brings id 10000 to the top, while among the first 500 rows alone it would
    // be id 500 with n09501.
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000) "
                        "insert into t select i, printf('n%05d', 10001 - i), null from n"));
    TZQuery *q = bind(QStringLiteral("select * from t order by id"), false, 500);
    ASSERT_EQ(q->recordCount(), 500);
    bool clear = true, allow = true;
    // The last two arguments are passed by reference and carry the manager's answer back to the
    // grid; allow tells it whether the sort took place.
    mgr.SortButtonClicked(&grid, Qt::NoModifier, 2, sdAsc, clear, allow);
    EXPECT_TRUE(allow);
    EXPECT_EQ(q->recordCount(), 10000);
    EXPECT_EQ(grid.DataRowCount(), 10000);
    EXPECT_EQ(q->indexFieldNames(), QStringLiteral("\"name\" ASC"));
    EXPECT_EQ(text(1, 1), QStringLiteral("10000"));
    EXPECT_TRUE(statuses.contains(QStringLiteral("10,000 fetched")));

    mgr.SortButtonClicked(&grid, Qt::NoModifier, 2, sdDesc, clear, allow);
    EXPECT_EQ(q->indexFieldNames(), QStringLiteral("\"name\" DESC"));
    // Ctrl keeps the current order and flips a column already in it.
    mgr.SortButtonClicked(&grid, Qt::ControlModifier, 1, sdAsc, clear, allow);
    EXPECT_EQ(q->indexFieldNames(), QStringLiteral("\"name\" DESC;\"id\" ASC"));
    mgr.SortButtonClicked(&grid, Qt::ControlModifier, 2, sdAsc, clear, allow);
    EXPECT_EQ(q->indexFieldNames(), QStringLiteral("\"name\" ASC;\"id\" ASC"));
    // Without Ctrl the click replaces the whole order, so id drops out of the list. By name
    // downwards n10000 comes first, which is id 1.
    mgr.SortButtonClicked(&grid, Qt::NoModifier, 2, sdDesc, clear, allow);
    EXPECT_EQ(text(1, 1), QStringLiteral("1"));

    OLTest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk, QStringLiteral("Can't sort by this type of column (binary or object type.)"));
    // Set to true again so that the false expected below must come from this call.
    allow = true;
    mgr.SortButtonClicked(&grid, Qt::NoModifier, 3, sdAsc, clear, allow);
    EXPECT_FALSE(allow);
    // A refused sort leaves the data set in its former order, still matching what the grid shows.
    EXPECT_EQ(q->indexFieldNames(), QStringLiteral("\"name\" DESC"));

    // No data set: no sort, no indicator.
    mgr.SetEmptyMode();
    allow = true;
    mgr.SortButtonClicked(&grid, Qt::NoModifier, 1, sdAsc, clear, allow);
    EXPECT_FALSE(allow);
}

// The order of the rows must not change under a record being edited, so the click is refused and
// the index stays empty.
TEST_F(GridMgrSqlite, SortIsRefusedInEditMode)
{
    exec(QStringLiteral("create table t (id integer primary key, name text)"));
    exec(QStringLiteral("insert into t values (1, 'b'), (2, 'a')"));
    TZQuery *q = bind(QStringLiteral("select * from t"), true);
    bool clear = true, allow = true;
    mgr.SortButtonClicked(&grid, Qt::NoModifier, 2, sdAsc, clear, allow);
    EXPECT_FALSE(allow);
    EXPECT_TRUE(q->indexFieldNames().isEmpty());
}

// Walks one data set through insert, update and delete, checking the table and the status line
// after the steps. The records are addressed by grid position, so each step depends on those
// before it.
TEST_F(GridMgrSqlite, InsertUpdateDeleteRoundTrips)
{
    exec(QStringLiteral("create table t (id integer primary key, name text, d date)"));
    exec(QStringLiteral("insert into t values (1, 'one', '2024-01-01')"));
    TZQuery *q = bind(QStringLiteral("select * from t order by id"), true);
    ASSERT_EQ(grid.GridMode(), gmEditInsert);

    // Starts as false, so the true expected afterwards has to be set by the manager.
    bool allow = false;
    // Record 2 is the position after the single existing row, where the grid offers a new record.
    mgr.StartRecordEdit(&grid, etInsert, ecUser, 2, allow);
    EXPECT_TRUE(allow);
    EXPECT_EQ(statuses.last(), QStringLiteral("EditMode: New record started.  Press <Esc> to cancel."));
    EXPECT_TRUE(finish(etInsert, 2, buffers({{1, QStringLiteral("2")}, {2, QStringLiteral("two")},
                                             {3, QStringLiteral("20240215")}})));
    EXPECT_EQ(statuses.last(), QStringLiteral("EditMode: Record inserted."));

    // "[null]" in any case clears on insert, dates included.
    EXPECT_TRUE(finish(etInsert, 3, buffers({{1, QStringLiteral("3")}, {2, QStringLiteral("[NULL]")},
                                             {3, QStringLiteral("[Null]")}})));
    // Dates come back in the session's short format, month first: the typed 20240215 reads as
    // 02/15/2024.
    EXPECT_EQ(serverRows(QStringLiteral("select id, name, d from t order by id")),
              (QStringList{QStringLiteral("1|one|01/01/2024"), QStringLiteral("2|two|02/15/2024"),
                           QStringLiteral("3|NULL|NULL")}));

    // Nothing typed: refused, with the message.
    EXPECT_FALSE(finish(etInsert, 4, buffers({})));
    EXPECT_EQ(statuses.last(), QStringLiteral("EditMode: Can't insert empty record. Press Escape to cancel insert."));

    allow = false;
    mgr.StartRecordEdit(&grid, etUpdate, ecUser, 1, allow);
    EXPECT_EQ(statuses.last(), QStringLiteral("EditMode: Update started.  Press <Esc> to cancel."));
    // Only the column present in the buffers is changed; id and d are not mentioned and keep their
    // values.
    EXPECT_TRUE(finish(etUpdate, 1, buffers({{2, QStringLiteral("uno")}})));
    EXPECT_EQ(statuses.last(), QStringLiteral("EditMode: Record updated."));
    EXPECT_EQ(serverRows(QStringLiteral("select name from t where id = 1")), QStringList{QStringLiteral("uno")});

    // Pasted deletes report too.
    EXPECT_TRUE(finish(etDelete, 2, buffers({}), ecPaste));
    EXPECT_EQ(statuses.last(), QStringLiteral("EditMode: Record deleted."));
    EXPECT_EQ(serverRows(QStringLiteral("select id from t order by id")),
              (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    // No edit or insert may stay open on the data set once the handlers have returned.
    EXPECT_EQ(q->state(), TZDataSetState::Browse);
}

TEST_F(GridMgrSqlite, FailedEditsAreRefusedWithTheirMessage)
{
    exec(QStringLiteral("create table t (id integer primary key, name text not null, d date)"));
    exec(QStringLiteral("insert into t values (1, 'one', '2024-01-01')"));
    TZQuery *q = bind(QStringLiteral("select * from t order by id"), true);
    OLTest::ScriptedDialogs dialogs;

    // The null text in a date column on update is read as a date and fails.
    dialogs.AnswerMessage(mrOk, QStringLiteral("Couldn't update record:\r\nField d: Invalid date entered."));
    EXPECT_FALSE(finish(etUpdate, 1, buffers({{3, QStringLiteral("[null]")}})));
    EXPECT_EQ(q->state(), TZDataSetState::Browse);

    // Only the manager's own opening words are given, because what follows comes from the
    // database.
    dialogs.AnswerMessage(mrOk, QStringLiteral("Couldn't insert record:\r\n"));
    EXPECT_FALSE(finish(etInsert, 2, buffers({{1, QStringLiteral("2")}})));   // name is NOT NULL
    // After a failed insert the data set must be back in browse state. If the half-made record
    // stayed open, the next edit would start on top of it.
    EXPECT_EQ(q->state(), TZDataSetState::Browse);
    EXPECT_EQ(serverRows(QStringLiteral("select id, name, d from t")), QStringList{QStringLiteral("1|one|01/01/2024")});

    // Cancelled: refused and reported.
    bool allow = true;
    // The true before allow marks the edit as cancelled. The buffers still hold a typed value,
    // which must not be written.
    mgr.FinishRecordEdit(&grid, etUpdate, ecUser, 1, buffers({{2, QStringLiteral("x")}}), true, allow);
    EXPECT_FALSE(allow);
    EXPECT_EQ(statuses.last(), QStringLiteral("EditMode: Changes to record canceled."));

    // A data set that is not an editable query: the edit stays open.
    TZReadOnlyQuery ro;
    ro.setConnection(conn.get());
    ro.setSQL(QStringLiteral("select * from t"));
    ro.open();
    mgr.SetDataSet(&ro, -1, false);
    dialogs.AnswerMessage(mrOk, QStringLiteral("Query object couldn't be converted to an edit object."));
    EXPECT_FALSE(finish(etUpdate, 1, buffers({{2, QStringLiteral("y")}})));
    // The read-only query is a local of this test and is destroyed before TearDown runs, so the
    // manager must be released from it here.
    mgr.SetEmptyMode();
}

} // namespace

namespace {

TEST_F(GridMgrSqlite, EllipsisPicksALookupKeyAndLoadsAFileIntoABlob)
{
    exec(QStringLiteral("create table t (id integer primary key, c text, data blob)"));
    exec(QStringLiteral("insert into t values (1, 'r', null)"));
    // Set before the bind, since the dialog flag decides which button the column gets.
    colourLookup(QStringLiteral("c"))->FLookupUsingDialog = true;
    vars.AddColumnSetting(QStringLiteral("data"), csBlobEdit, QStringLiteral("ON"));
    bind(QStringLiteral("select * from t"), true);
    ASSERT_EQ(grid.GridMode(), gmEditInsert);
    ASSERT_EQ(grid.GetColInfo(2, citData)->ButtonStyle, cbsEllipsis);
    ASSERT_EQ(grid.GetColInfo(3, citData)->ButtonStyle, cbsEllipsis);

    const QString file = QDir(dir).filePath(QStringLiteral("picture.bin"));
    {
        // The inner block closes the file, so its bytes are written out before the manager reads
        // it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromHex("CAFE"));
    }
    OLTest::ScriptedDialogs dialogs;
    // Answers are used in the order in which the dialogs appear: the pick list for column 2, then
    // the file for column 3.
    dialogs.AnswerPickList(0);   // "blue [B]"; "red [R]" is preselected by the old value, ignoring case
    dialogs.AnswerOpenFile({file});
    grid.GoToCell(2, 1, true);
    mgr.ColumnEllipsisClick();
    ASSERT_GE(dialogs.Asked().size(), 1);
    // Each item reads "value [key]", and the order by key puts B before R.
    EXPECT_EQ(dialogs.Asked().at(0).Pick().Items,
              (QStringList{QStringLiteral("blue [B]"), QStringLiteral("red [R]")}));
    // The row holds "r" and the key is "R"; the comparison ignores case, so item 1 is preselected.
    EXPECT_EQ(dialogs.Asked().at(0).Pick().ItemIndex, 1);
    grid.GoToCell(3, 1, true);
    mgr.ColumnEllipsisClick();
    ASSERT_EQ(dialogs.Asked().size(), 2);
    EXPECT_EQ(dialogs.Asked().at(1).File().DefaultExtension, QStringLiteral("jpg"));
    // Both cells belong to one record edit, which is written here in a single step.
    EXPECT_TRUE(grid.EndEdit(false, ecUser));
    // The key is stored, not the label shown in the list, and the blob holds the file's two bytes.
    EXPECT_EQ(serverRows(QStringLiteral("select c, hex(data) from t")), QStringList{QStringLiteral("B|CAFE")});
}

} // namespace

namespace {

// Dates and times typed as the grid shows them: in a column's own format (day
// first, month names, AM/PM, a fraction) or in the session's formats, with
// two-digit years and microseconds; the forms every grid reads (eight digits,
// ISO) too. A text that names no date is refused and the row kept.
TEST_F(GridMgrSqlite, TypedDatesAndTimesAreReadAsTheGridShowsThem)
{
    // The date, time stamp and time types each appear twice, to test two formats side by side.
    // Column ts gets no format setting and so stands for the session's own.
    exec(QStringLiteral("create table t (id integer primary key, d date, ts timestamp, tm time, d2 date, "
                        "ts2 timestamp, tm2 time)"));
    const QString row = QStringLiteral("(1, '2024-01-31', '2024-01-31 08:15:30', '08:15:30', '2024-01-31', "
                                       "'2024-01-31 08:15:30', '08:15:30')");
    vars.AddColumnSetting(QStringLiteral("d"), csFormat, QStringLiteral("dd/mm/yyyy"));
    vars.AddColumnSetting(QStringLiteral("tm"), csFormat, QStringLiteral("hh:nn am/pm"));
    vars.AddColumnSetting(QStringLiteral("d2"), csFormat, QStringLiteral("d mmm yy"));
    vars.AddColumnSetting(QStringLiteral("ts2"), csFormat, QStringLiteral("dd.mm.yyyy hh:nn:ss.zzz"));
    vars.AddColumnSetting(QStringLiteral("tm2"), csFormat, QStringLiteral("hh:nn:ss.zzz am/pm"));
    // Restores the one row and binds it for editing. It is needed again after expectTyped, which
    // leaves the row as its last case made it.
    auto rebind = [&] {
        exec(QStringLiteral("delete from t"));
        exec(QStringLiteral("insert into t values ") + row);
        bind(QStringLiteral("select * from t"), true);
    };
    rebind();
    // Confirms that the formats are in force before anything is typed, since the cases below are
    // readings of these displays.
    ASSERT_EQ(text(2, 1), QStringLiteral("31/01/2024"));
    ASSERT_EQ(text(3, 1), QStringLiteral("01/31/2024 08:15:30"));
    ASSERT_EQ(text(4, 1), QStringLiteral("08:15 am"));
    ASSERT_EQ(text(5, 1), QStringLiteral("31 Jan 24"));

    const std::vector<const char *> columns = {"id", "d", "ts", "tm", "d2", "ts2", "tm2"};
    const QString refusal = QStringLiteral("Couldn't update record:\r\nField %1: Invalid date entered.");
    // The column's format decides the order of day and month: "05/01/2024" is 5 January in column
    // 2 but 1 May would be its month-first reading, as column 3 applies it. So "31/02/2024" fails
    // for want of a 31 February, and "13/05/2024" in column 3 for want of a month 13. Fractions
    // are stored with three digits when they are whole milliseconds, ".5" as ".500", and with six
    // otherwise.
    expectTyped(row, columns, {
        {2, "05/01/2024", "2024-01-05"},
        {2, "5/1/24", "2024-01-05"},
        {2, "20240105", "2024-01-05"},
        {2, "2024-01-05", "2024-01-05"},
        {2, "31/02/2024", nullptr},
        {3, "01/05/2024 10:11:12", "2024-01-05 10:11:12"},
        {3, "01/05/2024 10:11:12.654321", "2024-01-05 10:11:12.654321"},
        {3, "2024-01-05 10:11:12.000123", "2024-01-05 10:11:12.000123"},
        {3, "2024-01-05T10:11:12.000123", "2024-01-05 10:11:12.000123"},
        {3, "20240105 10:11:12.5", "2024-01-05 10:11:12.500"},
        {3, "01/05/2024", "2024-01-05 00:00:00"},
        {3, "13/05/2024", nullptr},
        {4, "09:30 pm", "21:30:00"},
        {4, "12:05 am", "00:05:00"},
        {4, "21:30:15", "21:30:15"},
        {5, "5 Feb 24", "2024-02-05"},
        {5, "02/05/2024", "2024-02-05"},   // no day in words: the session's format
        {6, "02.03.2024 04:05:06.789", "2024-03-02 04:05:06.789"},
        {6, "02.03.2024 04:05:06.000789", "2024-03-02 04:05:06.000789"},
        {7, "09:30:15.000123 pm", "21:30:15.000123"},
    }, refusal);

    // The refusal names the format the column shows.
    rebind();
    OLTest::ScriptedDialogs dialogs;
    // The insert path has its own wording, which adds the expected format. The typed 31/13/2024
    // fails because the format puts the month second.
    dialogs.AnswerMessage(mrOk, QStringLiteral("Couldn't insert record:\r\nField d: Invalid date entered. Format "
                                               "should be dd/mm/yyyy"));
    EXPECT_FALSE(finish(etInsert, 2, buffers({{1, QStringLiteral("2")}, {2, QStringLiteral("31/13/2024")}})));

    // A session whose dates read day first with a two-digit year, as the
    // options set it for the whole program.
    const TFormatSettings saved = FormatSettings();
    FormatSettings().ShortDateFormat = QStringLiteral("dd-mm-yy");
    FormatSettings().DateSeparator = u'-';
    // Display and edit formats are changed together, so a date is read in the same form in which
    // it is shown.
    for (TZFormatSettings *date : {&conn->formats().displayDate, &conn->formats().editDate})
        date->format = QStringLiteral("dd-mm-yy");
    // The text does not fit the column's own "d mmm yy", so the session's format is tried and
    // gives 5 January. Read month first it would have been 1 May.
    expectTyped(row, columns, {{5, "05-01-24", "2024-01-05"}}, refusal);
    FormatSettings() = saved;
}

} // namespace

namespace {

// Moving through cells with the editor open changes nothing: a NULL text is
// not stored as an empty one, a BLOB not emptied, and a value whose shown text
// is shorter than itself (a double past its shown digits, a time stamp's
// microseconds, a date shown as month and year) is not stored as that text.
TEST_F(GridMgrSqlite, CellsPassedWithTheEditorOpenKeepTheirValues)
{
    exec(QStringLiteral("create table t (id integer primary key, name text, f double, ts timestamp, m date, "
                        "data blob, note text)"));
    // The sum 0.1 + 0.2 is stored as slightly more than 0.3, a difference the shown digits do not
    // reveal. The time stamp has microseconds for the same reason.
    exec(QStringLiteral("insert into t values (1, null, 0.1 + 0.2, '2024-01-31 08:15:30.123456', '2024-01-31', "
                        "x'CAFE', 'a')"));
    // The cell shows "Jan 2024", which has lost the day; writing that text back could not restore
    // the 31st.
    vars.AddColumnSetting(QStringLiteral("m"), csFormat, QStringLiteral("mmm yyyy"));
    vars.AddColumnSetting(QStringLiteral("data"), csBlobEdit, QStringLiteral("ON"));
    // quote() tells a null from an empty text and writes blobs as hexadecimal, so a silent change
    // of either would show.
    const QString sql =
        QStringLiteral("select quote(name), quote(f), quote(ts), quote(m), quote(data), quote(note) from t");
    const QStringList before = serverRows(sql);
    bind(QStringLiteral("select * from t"), true);
    // Key events only reach the editor properly in a shown grid that has the focus.
    GridDriver::ShowFocused(grid);
    grid.GoToCell(2, 1, true);
    QTest::keyClick(&grid, Qt::Key_F2);
    // Passes columns 2 to 6 with the editor open: Tab leaves the cell and F2 opens the editor on
    // the next one. The loop ends with the editor on column 7, the note.
    for (int col = 2; col < 7; ++col) {
        QApplication::processEvents();
        ASSERT_TRUE(grid.InplaceEditor() && grid.InplaceEditor()->isVisible()) << col;
        QTest::keyClick(grid.InplaceEditor(), Qt::Key_Tab);
        QApplication::processEvents();
        QTest::keyClick(&grid, Qt::Key_F2);
    }
    ASSERT_EQ(grid.Col(), 7);
    QApplication::processEvents();
    ASSERT_TRUE(grid.InplaceEditor() && grid.InplaceEditor()->isVisible());
    // One real change makes sure that the record is written at all. Without it the test could pass
    // because no update took place.
    QTest::keyClicks(grid.InplaceEditor(), QStringLiteral("b"));
    ASSERT_TRUE(grid.EndEdit(false, ecUser));
    QStringList expected = before;
    // Just the note differs from the earlier reading, so any other column written back from its
    // display would fail the comparison.
    expected.last().replace(QStringLiteral("'a'"), QStringLiteral("'ab'"));
    EXPECT_EQ(serverRows(sql).join(u'\n').toStdString(), expected.join(u'\n').toStdString());

    // On the insert row a cell passed over is no value typed: the record
    // gets the column's default, and one with nothing typed is refused.
    exec(QStringLiteral("create table u (id integer primary key, name text default 'none', note text)"));
    bind(QStringLiteral("select * from u"), true);
    // The last grid row is the insert row; the table is empty, so there is no other record to land
    // on.
    grid.GoToCell(2, grid.RowCount() - 1, true);
    QTest::keyClick(&grid, Qt::Key_F2);
    QApplication::processEvents();
    ASSERT_TRUE(grid.InplaceEditor() && grid.InplaceEditor()->isVisible());
    QTest::keyClick(grid.InplaceEditor(), Qt::Key_Tab);
    QApplication::processEvents();
    QTest::keyClick(&grid, Qt::Key_F2);
    QApplication::processEvents();
    ASSERT_EQ(grid.Col(), 3);
    ASSERT_TRUE(grid.InplaceEditor() && grid.InplaceEditor()->isVisible());
    QTest::keyClicks(grid.InplaceEditor(), QStringLiteral("n"));
    ASSERT_TRUE(grid.EndEdit(false, ecUser)) << statuses.join(u'\n').toStdString();
    // The default 'none' appears only if the name column was left out of the insert. Had the
    // passed cell counted as typed, its empty text or null would stand there.
    EXPECT_EQ(serverRows(QStringLiteral("select quote(name), quote(note) from u")).join(u'\n').toStdString(),
              "'none'|'n'");
}

} // namespace

namespace {

// A row pasted over a row copies what the grid shows: a cell whose text is the
// one the target shows already keeps its value (a NULL text is not made empty,
// a double or time stamp is not cut to its shown digits); the cells that
// differ take the pasted texts, and no other row or column changes.
TEST_F(GridMgrSqlite, PastedCellsThatShowTheSameTextKeepTheirValues)
{
    exec(QStringLiteral("create table t (id integer primary key, name text, f double, ts timestamp, note text, "
                        "n integer)"));
    // Rows 1 and 2 show the same texts in name, f and ts and differ in note and n. Row 3 shows
    // other texts, for the second paste.
    exec(QStringLiteral("insert into t values (1, null, 0.1 + 0.2, '2024-01-31 08:15:30.123456', 'a', 1), "
                        "(2, null, 0.1 + 0.2, '2024-01-31 08:15:30.123456', 'b', 2), (3, 'c', 3, null, 'c', 3)"));
    const QString sql = QStringLiteral("select id, quote(name), quote(f), quote(ts), quote(note), quote(n) from t "
                                       "order by id");
    QStringList expected = serverRows(sql);
    bind(QStringLiteral("select * from t order by id"), true);
    grid.GoToCell(2, 2, true);
    // Extends the selection from column 2 to column 5, so name, f, ts and note are copied and n is
    // not.
    grid.GoToCell(5, 2, false);
    QGuiApplication::clipboard()->setText(grid.CopyToString(coData));
    grid.GoToCell(2, 1, true);
    grid.PasteFromClipboard();
    ASSERT_TRUE(grid.RowEditing());
    ASSERT_TRUE(grid.EndEdit(false, ecUser));
    // Of the four pasted cells only the note shows a different text, so it alone may change; row 1
    // keeps its n of 1.
    expected[0].replace(QStringLiteral("'a'"), QStringLiteral("'b'"));
    EXPECT_EQ(serverRows(sql).join(u'\n').toStdString(), expected.join(u'\n').toStdString());

    // Over a row that shows other texts, every pasted cell is written.
    grid.GoToCell(2, 3, true);
    grid.PasteFromClipboard();
    ASSERT_TRUE(grid.EndEdit(false, ecUser));
    // The clipboard carries texts alone, so where they are written the null arrives as an empty
    // text, the double as 0.3 and the time stamp without its microseconds. Column n was outside
    // the copied range and stays 3.
    EXPECT_EQ(serverRows(sql).last().toStdString(), "3|''|0.3|'2024-01-31 08:15:30'|'b'|3");
}

} // namespace

namespace {

// Numbers typed as a column format that groups digits shows them: the
// thousands separators are read where they group; anywhere else the text is
// refused, not read as another number.
TEST_F(GridMgrSqlite, TypedNumbersReadTheGroupingTheirColumnShows)
{
    // Column g has the same type and value as f but gets no format, to show that grouping is read
    // because of the column's display and not its type.
    exec(QStringLiteral("create table t (id integer primary key, i integer, f double, g double)"));
    const QString row = QStringLiteral("(1, 1234, 1234.5, 1234.5)");
    vars.AddColumnSetting(QStringLiteral("i"), csFormat, QStringLiteral("#,##0"));
    vars.AddColumnSetting(QStringLiteral("f"), csFormat, QStringLiteral("#,##0.00"));
    exec(QStringLiteral("insert into t values ") + row);
    bind(QStringLiteral("select * from t"), true);
    ASSERT_EQ(text(2, 1), QStringLiteral("1,234"));
    ASSERT_EQ(text(3, 1), QStringLiteral("1,234.50"));

    // A separator is accepted where groups of three follow it: "-1,234,567" passes, "12,34" and
    // "1,2345" do not. Digits beyond the two shown decimals are kept, as 1234567.125 shows.
    expectTyped(row, {"id", "i", "f", "g"}, {
        {2, "1,235", "1235"},
        {2, "-1,234,567", "-1234567"},
        {2, "1234567", "1234567"},
        {2, "12,34", nullptr},
        {2, "1,2345", nullptr},
        {3, "1,234.75", "1234.75"},
        {3, "-0.25", "-0.25"},
        {3, "1,234,567.125", "1234567.125"},
        {3, "1,23.5", nullptr},
        {4, "1,234.75", nullptr},   // no grouping shown: no grouping read
    }, QStringLiteral("Couldn't update record:\r\n"));
}

} // namespace

namespace {

// A key picked from a column's pick list belongs to the record it was picked
// for and to the value picked: a value typed into that column of the next
// record, or typed over the pick, is stored as typed.
TEST_F(GridMgrSqlite, APickedKeyIsStoredOnlyForItsRecordAndValue)
{
    exec(QStringLiteral("create table t (id integer primary key, c text)"));
    exec(QStringLiteral("insert into t values (1, 'R'), (2, 'R')"));
    colourLookup(QStringLiteral("c"));
    bind(QStringLiteral("select * from t order by id"), true);
    ASSERT_EQ(grid.GetColInfo(2, citData)->ButtonStyle, cbsList);
    // The list editor opened on a record's colour cell.
    auto editCell = [this](int record) -> TInplaceEditList * {
        GridDriver::ShowFocused(grid);
        grid.GoToCell(2, record, true);
        QTest::keyClick(&grid, Qt::Key_F2);
        QApplication::processEvents();
        auto *editor = qobject_cast<TInplaceEditList *>(grid.InplaceEditor());
        return editor && editor->isVisible() ? editor : nullptr;
    };
    // Works the list as a user would: Alt+Down opens it, the row is made current, and Return takes
    // it over into the editor.
    auto pick = [](TInplaceEditList &editor, int item) {
        QTest::keyClick(&editor, Qt::Key_Down, Qt::AltModifier);
        editor.PickList()->setCurrentRow(item);
        QTest::keyClick(&editor, Qt::Key_Return);
    };

    // Record 1: "blue [B]" picked; record 2: a key typed.
    TInplaceEditList *editor = editCell(1);
    ASSERT_TRUE(editor);
    pick(*editor, 0);
    // The picked key is kept in the column information, which all records share. That is why it
    // has to be tied to the record and value it was picked for.
    ASSERT_EQ(grid.GetColInfo(2, citData)->NewEditKey, QStringLiteral("B"));
    ASSERT_TRUE(grid.EndEdit(false, ecUser));
    editor = editCell(2);
    ASSERT_TRUE(editor);
    // Selecting all first makes the typed letter replace the old content, not extend it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("X"));
    ASSERT_TRUE(grid.EndEdit(false, ecUser));
    // The typed X is no key of the list and is stored as it is. A key left over from record 1
    // would give "B B".
    EXPECT_EQ(serverRows(QStringLiteral("select c from t order by id")).join(u' ').toStdString(), "B X");

    // Record 1 again: a pick typed over is the typed text.
    editor = editCell(1);
    ASSERT_TRUE(editor);
    pick(*editor, 1);
    // Shows that a picked key is really waiting before the text is typed over it; otherwise the
    // next check would prove nothing.
    ASSERT_EQ(grid.GetColInfo(2, citData)->NewEditKey, QStringLiteral("R"));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Z"));
    ASSERT_TRUE(grid.EndEdit(false, ecUser));
    // The typed Z wins over the waiting key R, and record 2 keeps its X.
    EXPECT_EQ(serverRows(QStringLiteral("select c from t order by id")).join(u' ').toStdString(), "Z X");
}

} // namespace
