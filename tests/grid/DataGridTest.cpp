#include "tests/grid/DataGridFixture.h"
#include "tests/support/QtPrinters.h"

#include "db/access/ZTypes.h"
#include "grid/DataGridInterface.h"

#include <QFontMetrics>
#include <QPoint>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <limits>

namespace {

const QString NoRecords = QStringLiteral("** No Records **");

// Every non-empty cell of the grid as "col,row=text".
QStringList NonEmptyCells(TestDataGrid &g)
{
    QStringList cells;
    for (int r = 0; r < g.RowCount(); ++r) {
        for (int c = 0; c < g.ColCount(); ++c) {
            const QString t = g.GetCellText(c, r, true);
            if (!t.isEmpty())
                cells << QStringLiteral("%1,%2=%3").arg(c).arg(r).arg(t);
        }
    }
    return cells;
}

} // namespace

TEST(DataGrid, FreshGridIsTwoByTwoBrowse)
{
    TestDataGrid g;
    EXPECT_EQ(g.ColCount(), 2);
    EXPECT_EQ(g.RowCount(), 2);
    EXPECT_EQ(g.GridMode(), gmBrowse);
    EXPECT_EQ(g.RealDataRowCount(), -1);
    EXPECT_EQ(g.EmptyGridText(), NoRecords);
    EXPECT_TRUE(g.ProportionalScrolling());
    EXPECT_TRUE(g.Options() & goColMoving);
    EXPECT_FALSE(g.Options() & goEditing);
}

TEST(DataGrid, EmptyBrowseGridShowsPlaceholderInFirstDataCellOnly)
{
    TestDataGrid g;
    g.SetupGrid(3, 0, gmBrowse, true, false);
    for (int c = 1; c <= 3; ++c)
        g.SetColCaption(c, citDisplay, QStringLiteral("H%1").arg(c));
    // Row 1 keeps its number; the placeholder stands in the first data cell only.
    EXPECT_EQ(NonEmptyCells(g), QStringList({"1,0=H1", "2,0=H2", "3,0=H3", "0,1=1", "1,1=" + NoRecords}));

    g.SetTransposed(true);
    ASSERT_TRUE(g.Transposed());
    EXPECT_EQ(g.GetCellText(2, 1, true), NoRecords);
    EXPECT_EQ(g.GetCellText(1, 1, true), "H1");
    int placeholders = 0;
    for (const QString &cell : NonEmptyCells(g))
        placeholders += cell.endsWith(NoRecords) ? 1 : 0;
    EXPECT_EQ(placeholders, 1);

    // Edit modes show no placeholder.
    g.SetTransposed(false);
    g.SetupGrid(3, 0, gmEdit, true, false);
    EXPECT_EQ(g.GetCellText(1, 1, true), "");
}

TEST(DataGrid, RowAndColumnCountsFollowModeAndTransposition)
{
    TestDataGrid g;
    g.SetupGrid(4, 10, gmEditInsert, true, false);
    EXPECT_EQ(g.RowCount(), 12);   // captions, 10 records, the insert row
    EXPECT_EQ(g.GetRowCount(citDisplay), 11);
    EXPECT_EQ(g.GetRowCount(citData), 10);
    EXPECT_EQ(g.GetColCount(citDisplay), 4);
    EXPECT_EQ(g.GetColCount(citData), 4);
    EXPECT_EQ(g.RowMark(11), "+");

    g.SetupGrid(4, 10, gmBrowse, true, false);
    EXPECT_EQ(g.RowCount(), 11);
    g.SetTransposed(true);
    EXPECT_EQ(g.FixedCols(), 2);
    EXPECT_EQ(g.ColCount(), 12);   // row numbers, captions, 10 records
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_GE(g.Col(), 2);
    g.SetTransposed(false);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.RowCount(), 11);
}

TEST(DataGrid, TransposedCellMap)
{
    TestDataGrid g;
    g.SetupGrid(3, 4, gmBrowse, true, false);
    g.SetColCaption(2, citData, "Second");
    g.SetNullText("(null)");
    g.cell = [](int c, int r, bool) { return c == 3 && r == 2 ? QVariant() : QVariant(QStringLiteral("c%1r%2").arg(c).arg(r)); };
    g.SetTransposed(true);
    EXPECT_EQ(g.GetCellText(1, 2, true), "Second");    // captions in grid column 1
    EXPECT_EQ(g.GetCellText(2, 2, true), "c2r1");      // grid column c + 1 shows record c
    EXPECT_EQ(g.GetCellText(5, 1, true), "c1r4");
    EXPECT_EQ(g.GetCellText(3, 3, true), "(null)");
    EXPECT_EQ(g.GetCellText(3, 3, false), "");
    EXPECT_EQ(g.GetCellText(3, 0, true), "2");         // record numbers in the caption row
    EXPECT_EQ(g.GetCellText(0, 2, true), "");
    g.SetCaptionOverrides({"", "", "first", "second"});
    EXPECT_EQ(g.GetCellText(2, 0, true), "first");
    EXPECT_EQ(g.GetCellText(4, 0, true), "3");
    // Values ignore the overrides; alignments read left while transposed.
    EXPECT_EQ(g.GetCellData(2, 0, true), QVariant(1));
    EXPECT_EQ(g.GetCellData(3, 3, true), QVariant());
    g.SetColAlignments(1, citDisplay, taRightJustify);
    EXPECT_EQ(g.GetColAlignments(1, citDisplay), taLeftJustify);
    g.SetTransposed(false);
    EXPECT_EQ(g.GetColAlignments(1, citDisplay), taRightJustify);
}

TEST(DataGrid, TransposingAnEmptyOrEditingGridDoesNothing)
{
    TestDataGrid g;
    g.SetupGrid(0, 5, gmBrowse, true, false);
    g.SetTransposed(true);
    EXPECT_FALSE(g.Transposed());
    g.SetupGrid(2, 5, gmEdit, true, false);
    g.SetTransposed(true);
    EXPECT_FALSE(g.Transposed());
}

TEST(DataGrid, CellValuesAndTextRules)
{
    TestDataGrid g;
    g.SetupGrid(6, 2, gmBrowse, true, false);
    g.SetNullText("<null>");
    g.cell = [](int c, int, bool) -> QVariant {
        switch (c) {
        case 1: return QVariant();
        case 2: return true;
        case 3: return qint64(-42);
        case 4: return QString();
        case 5: return QVariant::fromValue(QPoint(1, 2));
        default: return QStringLiteral("text");
        }
    };
    EXPECT_EQ(g.GetCellText(1, 1, true), "<null>");
    EXPECT_EQ(g.GetCellText(1, 1, false), "");
    EXPECT_EQ(g.GetCellText(2, 1, true), "True");
    EXPECT_EQ(g.GetCellText(3, 1, true), "-42");
    EXPECT_EQ(g.GetCellText(4, 1, true), "");
    EXPECT_EQ(g.GetCellText(5, 1, true), "*DataError*");
    EXPECT_EQ(g.GetCellText(6, 2, true), "text");
    EXPECT_EQ(g.GetCellText(0, 2, true), "2");
    g.SetShowRowNumbers(false);
    EXPECT_EQ(g.GetCellText(0, 2, true), "");
    EXPECT_EQ(g.GetCellData(0, 2, true), QVariant(2));   // values keep the row number
    EXPECT_EQ(g.GetCellData(0, 0, true), QVariant(QString()));
}

TEST(DataGrid, CellsOutsideTheGridAreEmpty)
{
    TestDataGrid g;
    g.SetupGrid(2, 3, gmEdit, true, false);
    g.SetCurrentCell(1, 2, true, true);
    ASSERT_TRUE(g.StartEdit(ecUser));
    g.GetColInfo(1, citData)->NewEditValue = "kept";
    ASSERT_TRUE(g.EndEdit(false, ecUser));   // the buffers keep the accepted values
    for (int col : {-1, 1, 2, 5}) {
        EXPECT_EQ(g.GetCellText(col, -1, true), "") << col;
        EXPECT_EQ(g.GetCellData(col, -1, true), QVariant(QString())) << col;
    }
    g.SetupGrid(2, 3, gmBrowse, true, false);
    g.SetTransposed(true);
    g.SetCaptionOverrides({"", "", "first"});
    EXPECT_EQ(g.GetCellText(-1, 0, true), "");
    EXPECT_EQ(g.GetCellText(2, 0, true), "first");
}

TEST(DataGrid, FailingProviderShowsErrorOnceThenSilenceUntilSetup)
{
    TestDataGrid g;
    g.SetupGrid(2, 3, gmBrowse, true, false);
    g.cell = [](int, int, bool) -> QVariant { throw std::runtime_error("provider broke"); };
    EXPECT_EQ(g.GetCellText(1, 1, true), "Error");
    const int asked = g.cellRequests;
    EXPECT_EQ(g.GetCellText(2, 2, true), "");
    EXPECT_EQ(g.cellRequests, asked);
    g.cell = nullptr;
    EXPECT_EQ(g.GetCellText(2, 2, true), "");
    g.SetupGrid(2, 3, gmBrowse, true, false);
    EXPECT_EQ(g.GetCellText(2, 2, true), "c2r2");
}

TEST(DataGrid, RealDataRowCountIsKeptOnlyBelowDataRowCount)
{
    TestDataGrid g;
    g.SetupGrid(2, 150, gmBrowse, true, false);
    g.SetRealDataRowCount(150);
    EXPECT_EQ(g.RealDataRowCount(), -1);
    g.SetRealDataRowCount(100);
    EXPECT_EQ(g.RealDataRowCount(), 100);
    EXPECT_EQ(g.GetRealRowCount(), 100);
    g.SetDataRowCount(200);
    EXPECT_EQ(g.RealDataRowCount(), -1);
    EXPECT_EQ(g.GetRealRowCount(), 200);
}

TEST(DataGrid, RealExtentsOfTransposedGridKeepTheLastRealRecord)
{
    TestDataGrid g;
    g.SetupGrid(2, 50, gmBrowse, true, false);
    g.SetTransposed(true);
    g.SetRealDataRowCount(30);
    // Display column 1 holds the captions; records 1..30 are display columns 2..31.
    EXPECT_EQ(g.GetRealColCount(), 31);
    g.SelectAllCells();
    EXPECT_EQ(g.GetRealRangeSelection().Right, 31);
    EXPECT_EQ(g.GetCellText(g.GetRealRangeSelection().Right, 1, true), "c1r30");
}

TEST(DataGrid, CacheDataStopsAtTheLimitWithATruncationRow)
{
    TestDataGrid g;
    g.SetupGrid(3, 250, gmBrowse, true, false);
    g.SetNullText("(null)");
    g.cell = [](int c, int r, bool) { return c == 2 && r == 5 ? QVariant() : QVariant(QStringLiteral("c%1r%2").arg(c).arg(r)); };
    g.CacheData(100);
    EXPECT_TRUE(g.UsingDataCache());
    EXPECT_EQ(g.DataRowCount(), 101);
    EXPECT_EQ(g.RowCount(), 102);
    g.cell = [](int, int, bool) -> QVariant { throw std::runtime_error("the owner is gone"); };
    const int asked = g.cellRequests;
    EXPECT_EQ(g.RowTexts(101), QStringList({"101", "Dataset Truncated", "", ""}));
    EXPECT_EQ(g.RowTexts(100), QStringList({"100", "c1r100", "c2r100", "c3r100"}));
    EXPECT_EQ(g.GetCellText(2, 5, true), "(null)");   // a cached NULL is still a NULL
    EXPECT_EQ(g.GetCellData(2, 5, true), QVariant());
    EXPECT_EQ(g.cellRequests, asked);
}

TEST(DataGrid, CacheDataWithHiddenColumnsKeepsEveryColumnInItsPlace)
{
    TestDataGrid g;
    g.SetupGrid(4, 20, gmBrowse, true, false);
    g.HideCol(2);
    g.HideCol(1);   // display columns now show data columns 3 and 4
    ASSERT_EQ(g.DataColCount(), 2);
    ASSERT_EQ(g.GetColInfo(1, citDisplay)->DataCol(), 3);
    g.CacheData(-1);
    EXPECT_EQ(g.DataRowCount(), 20);
    for (int r = 1; r <= 20; ++r) {
        EXPECT_EQ(g.GetCellText(1, r, true), QStringLiteral("c3r%1").arg(r));
        EXPECT_EQ(g.GetCellText(2, r, true), QStringLiteral("c4r%1").arg(r));
        // Hidden columns are cached too, in data order.
        EXPECT_EQ(g.GetCellData(1, r, true), QVariant(QStringLiteral("c3r%1").arg(r)));
    }
}

TEST(DataGrid, CacheDataCutsAtTheTimeLimitAndDropsRowsNeverFetched)
{
    TestDataGrid g;
    g.SetupGrid(2, 500, gmBrowse, true, false);
    g.SetRealDataRowCount(300);
    qint64 now = 0;
    TDataGrid::TickSource = [&now] { return now; };
    // Each record costs 100 "ms": the limit passes after record 101.
    g.cell = [&now](int c, int r, bool) {
        if (c == 1)
            now += 100;
        return QVariant(QStringLiteral("c%1r%2").arg(c).arg(r));
    };
    g.CacheData(1000);
    TDataGrid::TickSource = nullptr;
    EXPECT_EQ(g.DataRowCount(), 102);
    EXPECT_EQ(g.GetCellText(1, 101, true), "c1r101");
    EXPECT_EQ(g.GetCellText(1, 102, true), "Dataset Truncated");

    // Within the time, rows shown ahead of the fetched ones are dropped.
    g.SetupGrid(2, 500, gmBrowse, true, false);
    g.SetRealDataRowCount(300);
    g.cell = nullptr;
    g.CacheData(1000);
    EXPECT_EQ(g.DataRowCount(), 300);
    EXPECT_EQ(g.GetCellText(2, 300, true), "c2r300");
}

TEST(DataGrid, HideColKeepsWidthsAndSelectionWithTheirColumns)
{
    TestDataGrid g;
    g.SetupGrid(4, 3, gmBrowse, true, false);
    for (int c = 1; c <= 4; ++c) {
        g.SetColWidths(c, 50 + c);
        g.SetColCaption(c, citData, QStringLiteral("H%1").arg(c));
    }
    g.SelectCols(4, false, true, false);
    g.HideCol(2);
    EXPECT_EQ(g.ColCount(), 4);
    EXPECT_EQ(g.GetColCaption(2, citDisplay), "H3");
    EXPECT_EQ(g.GetColWidths(2), 53);
    EXPECT_EQ(g.GetColWidths(3), 54);
    EXPECT_EQ(g.GetSelectedCols(false), TSelectionArray({3}));
    EXPECT_EQ(g.GetColCaption(2, citData), "H2");   // the data stays
    g.HideCol(1);
    g.HideCol(1);
    EXPECT_EQ(g.DataColCount(), 1);
    g.HideCol(1);   // the last column stays
    EXPECT_EQ(g.DataColCount(), 1);
}

TEST(DataGrid, HideColOfATransposedGridKeepsTheSelectionsWithTheirLines)
{
    TestDataGrid g;
    g.SetupGrid(4, 5, gmBrowse, true, false);
    for (int c = 1; c <= 4; ++c)
        g.SetColCaption(c, citData, QStringLiteral("H%1").arg(c));
    g.SetTransposed(true);
    // Display columns are the rows here, records the columns.
    g.SelectRows(3, false, true, false);
    g.SelectRows(4, true, false, false);
    g.HideCol(2);
    EXPECT_EQ(g.GetColCaption(2, citDisplay), "H3");
    EXPECT_EQ(g.GetSelectedRows(false), TSelectionArray({2, 3}));
    g.SetCurrentCell(2, 1, true, true);
    g.SelectCols(4, false, true, false);
    g.HideCol(2);
    EXPECT_EQ(g.GetSelectedCols(false), TSelectionArray({4}));
    EXPECT_EQ(g.GetCellText(4, 2, true), "c4r3");
}

TEST(DataGrid, GridModeChangeWithRefusedEditRaises)
{
    TestDataGrid g;
    g.SetupGrid(2, 3, gmEdit, true, false);
    ASSERT_TRUE(g.StartEdit(ecUser));
    g.allowFinish = false;
    try {
        g.SetGridMode(gmBrowse);
        FAIL() << "no exception";
    } catch (const EDataGridError &e) {
        EXPECT_EQ(e.message(), "Please finish or cancel current edit.");
    }
    EXPECT_THROW(g.SetDataRowCount(10), EDataGridError);
    EXPECT_EQ(g.GridMode(), gmEdit);
    g.allowFinish = true;
    g.SetGridMode(gmBrowse);
    EXPECT_FALSE(g.RowEditing());
    EXPECT_FALSE(g.Options() & goEditing);
}

TEST(DataGrid, ModeOptionSets)
{
    TestDataGrid g;
    g.SetupGrid(2, 3, gmEdit, true, false);
    EXPECT_TRUE(g.Options() & goEditing);
    EXPECT_TRUE(g.Options() & goRangeSelect);
    EXPECT_FALSE(g.Options() & goColMoving);
    g.SetupGrid(2, 3, gmEditInsert, true, true);
    EXPECT_TRUE(g.Options() & goAlwaysShowEditor);
    EXPECT_FALSE(g.Options() & goRangeSelect);
}

TEST(DataGrid, DisplayStateRoundTripsAndSkipsWhatNoLongerFits)
{
    TestDataGrid g;
    g.SetupGrid(5, 40, gmBrowse, true, false);
    g.SetCurrentCell(2, 3, true, true);
    g.SetAnchorCell({4, 6}, false);
    TDataGrid::TGridDisplayState range;
    g.GetGridDisplayState(range);
    EXPECT_EQ(range.SelType, stRange);

    g.SelectRows(7, false, true, false);
    g.SelectRows(9, true, false, false);
    TDataGrid::TGridDisplayState rows;
    g.GetGridDisplayState(rows);

    g.SetGridDisplayState(range);
    EXPECT_EQ(g.GetSelectionType(), stRange);
    EXPECT_EQ(g.Selection(), TGridRect(2, 3, 4, 6));
    EXPECT_EQ(g.Current(), (TGridCoord{2, 3}));
    EXPECT_EQ(g.Anchor(), (TGridCoord{4, 6}));

    g.SetGridDisplayState(rows);
    EXPECT_EQ(g.GetSelectedRows(false), TSelectionArray({7, 9}));

    // A saved row beyond the grid leaves the position as it is.
    g.ClearSelections(true, true, true);
    g.SetCurrentCell(1, 2, true, true);
    TDataGrid::TGridDisplayState far = range;
    far.SelType = stNone;
    far.Row = 100;
    g.SetGridDisplayState(far);
    EXPECT_EQ(g.Current(), (TGridCoord{1, 2}));
}

TEST(DataGrid, AdjustTopRowKeepsAMarginAroundTheCurrentRow)
{
    TestDataGrid g;
    g.SetupGrid(2, 200, gmBrowse, true, false);
    g.ShowFocused();
    g.SetCurrentCell(1, 100, true, true);
    const int visible = (g.viewport()->height() - g.DefaultRowHeight()) / g.DefaultRowHeight() - 1;
    EXPECT_TRUE(g.AdjustTopRow(3));
    EXPECT_EQ(g.TopRow(), 100 + 3 - visible);
    EXPECT_FALSE(g.AdjustTopRow(3));
    EXPECT_FALSE(g.AdjustTopRow(visible));
}

// ---------------------------------------------------------------- sorting

class DataGridSortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g.SetupGrid(3, 5, gmBrowse, true, false);
        for (int c = 1; c <= 3; ++c)
            g.SetColWidths(c, 120);
        g.ShowFocused();
    }
    TestDataGrid g;
};

TEST_F(DataGridSortTest, ButtonCyclesAscDescAsc)
{
    for (TSortDir expected : {sdAsc, sdDesc, sdAsc}) {
        g.Click(g.SortButtonOf(2));
        ASSERT_FALSE(g.sorts.empty());
        EXPECT_EQ(g.sorts.back().dir, expected);
        EXPECT_EQ(g.sorts.back().dataCol, 2);
        EXPECT_EQ(g.GetColSortIndicator(2, citDisplay), expected);
        EXPECT_EQ(g.SortButtonDownCol(), -1);
    }
    EXPECT_EQ(g.sorts.size(), 3u);
    // A plain click on another column's button clears the first indicator.
    g.Click(g.SortButtonOf(1));
    EXPECT_EQ(g.GetColSortIndicator(2, citDisplay), sdNone);
    EXPECT_EQ(g.GetColSortIndicator(1, citDisplay), sdAsc);
}

TEST_F(DataGridSortTest, RefusedSortLeavesIndicators)
{
    g.Click(g.SortButtonOf(1));
    g.allowSort = false;
    g.Click(g.SortButtonOf(2));
    EXPECT_EQ(g.sorts.size(), 2u);
    EXPECT_EQ(g.GetColSortIndicator(1, citDisplay), sdAsc);
    EXPECT_EQ(g.GetColSortIndicator(2, citDisplay), sdNone);
}

TEST_F(DataGridSortTest, CtrlClickAddsTheColumnAndShowsItsDirection)
{
    g.Click(g.SortButtonOf(1));
    g.Click(g.SortButtonOf(3), Qt::ControlModifier);
    ASSERT_EQ(g.sorts.size(), 2u);
    EXPECT_TRUE(g.sorts.back().shift & Qt::ControlModifier);
    EXPECT_EQ(g.sorts.back().dir, sdAsc);
    EXPECT_EQ(g.GetColSortIndicator(1, citDisplay), sdAsc);
    EXPECT_EQ(g.GetColSortIndicator(3, citDisplay), sdAsc);
}

TEST_F(DataGridSortTest, PressAndReleaseMustStayOnTheButton)
{
    g.Mouse(QEvent::MouseButtonPress, g.SortButtonOf(2));
    EXPECT_EQ(g.SortButtonDownCol(), 2);
    EXPECT_TRUE(g.GetSelectedCols(false).empty());   // no selection starts on a button
    g.Mouse(QEvent::MouseButtonRelease, g.CenterOf(2, 2), Qt::NoModifier, Qt::NoButton);
    EXPECT_TRUE(g.sorts.empty());
    EXPECT_EQ(g.SortButtonDownCol(), -1);
}

TEST_F(DataGridSortTest, SortColumnSendsTheRequestAndUndoesARefusal)
{
    g.SortColumn(2, sdDesc, false, false);
    ASSERT_EQ(g.sorts.size(), 1u);
    EXPECT_EQ(g.sorts[0].dir, sdDesc);
    EXPECT_EQ(g.sorts[0].shift, Qt::NoModifier);
    EXPECT_EQ(g.GetColSortIndicator(2, citDisplay), sdDesc);
    g.allowSort = false;
    g.SortColumn(3, sdAsc, false, true);
    EXPECT_TRUE(g.sorts.back().shift & Qt::ControlModifier);
    EXPECT_EQ(g.GetColSortIndicator(3, citDisplay), sdNone);
    EXPECT_EQ(g.GetColSortIndicator(2, citDisplay), sdDesc);
    g.ClearAllSortIndicators();
    EXPECT_EQ(g.GetColSortIndicator(2, citDisplay), sdNone);
}

TEST_F(DataGridSortTest, CaptionClicksSelectColumns)
{
    g.Click(g.CenterOf(1, 0), Qt::ControlModifier);
    g.Click(g.CenterOf(2, 0), Qt::ControlModifier);
    g.Click(g.CenterOf(3, 0), Qt::ControlModifier);
    EXPECT_EQ(g.GetSelectedCols(false), TSelectionArray({1, 2, 3}));
    g.Click(g.CenterOf(2, 0), Qt::ControlModifier);
    EXPECT_EQ(g.GetSelectedCols(false), TSelectionArray({1, 3}));
    EXPECT_EQ(g.GetSelectionType(), stCols);
    // Shift spans from the anchor (the current column).
    g.Click(g.CenterOf(1, 0));
    g.Click(g.CenterOf(3, 0), Qt::ShiftModifier);
    EXPECT_EQ(g.GetSelectedCols(false), TSelectionArray({1, 2, 3}));
    // Row numbers select rows; the corner selects everything.
    g.Click(g.CenterOf(0, 2));
    EXPECT_EQ(g.GetSelectedRows(false), TSelectionArray({2}));
    EXPECT_TRUE(g.GetSelectedCols(false).empty());
    g.Click(g.CenterOf(0, 0));
    EXPECT_EQ(g.Selection(), TGridRect(1, 1, 3, 5));
    EXPECT_EQ(g.Current(), (TGridCoord{1, 1}));
    g.Click(g.CenterOf(0, 0));
    EXPECT_EQ(g.GetSelectionType(), stNone);
    g.Click(g.CenterOf(0, 0), Qt::ControlModifier);
    EXPECT_TRUE(g.Transposed());
}

TEST(DataGridDrag, RowDragBelowTheGridScrollsAndExtendsTheSelection)
{
    TestDataGrid g;
    g.SetupGrid(2, 500, gmBrowse, true, false);
    g.ShowFocused();
    g.Mouse(QEvent::MouseButtonPress, g.CenterOf(0, 2));
    ASSERT_GT(g.SelectTimerId(), 0);
    EXPECT_EQ(g.GetSelectedRows(false), TSelectionArray({2}));
    const int below = g.viewport()->height() + 10;
    g.Mouse(QEvent::MouseMove, QPoint(5, below));
    g.Tick(g.SelectTimerId());
    EXPECT_EQ(g.TopRow(), 2);   // one row at a time close to the edge
    const int reached = g.TopRow() + g.VisibleRowCount() + 1;
    EXPECT_EQ(g.GetSelectedRows(false).back(), reached);
    EXPECT_EQ(g.GetSelectedRows(false).front(), 2);
    g.Mouse(QEvent::MouseMove, QPoint(5, below + 50));
    g.Tick(g.SelectTimerId());
    EXPECT_EQ(g.TopRow(), 27);   // far below: 25 rows at a time
    g.Mouse(QEvent::MouseButtonRelease, QPoint(5, below + 50), Qt::NoModifier, Qt::NoButton);
    EXPECT_EQ(g.SelectTimerId(), 0);
    EXPECT_EQ(g.GetSelectionType(), stRows);
}

TEST(DataGridDrag, ColumnDragAcrossCaptions)
{
    TestDataGrid g;
    g.SetupGrid(5, 3, gmBrowse, true, false);
    g.ShowFocused();
    g.Mouse(QEvent::MouseButtonPress, g.CenterOf(2, 0));
    g.Mouse(QEvent::MouseMove, g.CenterOf(4, 0));
    g.Tick(g.SelectTimerId());
    EXPECT_EQ(g.GetSelectedCols(false), TSelectionArray({2, 3, 4}));
    g.Mouse(QEvent::MouseMove, g.CenterOf(1, 0));
    g.Tick(g.SelectTimerId());
    EXPECT_EQ(g.GetSelectedCols(false), TSelectionArray({1, 2}));
    g.Mouse(QEvent::MouseButtonRelease, g.CenterOf(1, 0), Qt::NoModifier, Qt::NoButton);
    EXPECT_EQ(g.GetSelectedCols(false), TSelectionArray({1, 2}));
}

// ---------------------------------------------------------------- sizing

class DataGridSizeTest : public ::testing::Test
{
protected:
    void SetUp() override { g.ShowFocused(); }
    int Widest() const { return 18 * QFontMetrics(g.font()).horizontalAdvance(QLatin1Char('M')); }
    int Free() const { return g.viewport()->width() - g.GetColWidths(0); }
    TestDataGrid g;
};

TEST_F(DataGridSizeTest, RowbarAndRowHeightFollowTheFont)
{
    g.SetupGrid(2, 1234, gmBrowse, true, false);
    const QFontMetrics fm(g.font());
    EXPECT_EQ(g.DefaultRowHeight(), fm.height() + 2 * g.CellMarginVert());
    EXPECT_EQ(g.GetColWidths(0), fm.horizontalAdvance(QStringLiteral("123588")) + 2 * g.CellMarginHorz());
    EXPECT_EQ(g.GetTextWidth("abc"), fm.horizontalAdvance("abc") + 2 * g.CellMarginHorz());
}

TEST_F(DataGridSizeTest, LongTextIsCutToTheCap)
{
    const QString huge(5000, QLatin1Char('x'));
    g.cell = [&](int c, int, bool) { return c == 1 ? QVariant(huge) : QVariant(QStringLiteral("short")); };
    g.SetupGrid(1, 3, gmBrowse, true, false);
    g.AutoSize(astBoth, asrVisible, -1);
    EXPECT_EQ(g.GetColWidths(1), std::max(Free() - 30, Widest()));

    // With several columns sized, all but the last are cut to half the free width.
    g.SetupGrid(3, 3, gmBrowse, true, false);
    g.cell = [&](int, int, bool) { return QVariant(huge); };
    g.AutoSize(astBoth, asrVisible, -1);
    const int expectedOther = Widest() < Free() ? std::max(Widest(), Free() / 2) : std::max(Free() - 30, Widest());
    EXPECT_EQ(g.GetColWidths(1), expectedOther);
    EXPECT_EQ(g.GetColWidths(2), expectedOther);
    EXPECT_EQ(g.GetColWidths(3), std::max(Free() - 30, Widest()));
}

TEST_F(DataGridSizeTest, BlobColumnsStayNarrowAndCaptionsMakeRoomForTheButton)
{
    g.SetupGrid(2, 3, gmBrowse, true, false);
    g.GetColInfo(1, citData)->DataType = ftBlob;
    g.GetColInfo(2, citData)->Caption = QStringLiteral("A rather long caption");
    g.cell = [](int c, int, bool) { return c == 1 ? QVariant(QString(300, QLatin1Char('W'))) : QVariant(QStringLiteral("x")); };
    g.AutoSize(astBoth, asrAll, -1);
    EXPECT_EQ(g.GetColWidths(1), 400);
    const QFontMetrics fm(g.font());
    const int caption = fm.horizontalAdvance(QStringLiteral("A rather long caption")) + 2 * g.CellMarginHorz()
        + g.SortButtonWidth() + 2 * g.CellMarginHorz();
    EXPECT_EQ(g.GetColWidths(2), caption);
    // Data only: the caption no longer counts; a column is at least 30 wide.
    g.AutoSize(astData, asrAll, 2);
    EXPECT_EQ(g.GetColWidths(2), 30);
    g.GetColInfo(2, citData)->MinWidth = 77;
    g.AutoSize(astData, asrAll, 2);
    EXPECT_EQ(g.GetColWidths(2), 77);
}

// A sized column paints its widest text whole: painting elides a text that
// passes the room between the margins by any part of a pixel, and fonts
// measure in fractions of one.
TEST_F(DataGridSizeTest, SizedColumnsShowTheirWidestTextWhole)
{
    QFont font(QStringLiteral("monospace"));
    font.setPointSize(10);
    g.setFont(font);
    const QStringList texts{QStringLiteral("No records"), QStringLiteral("15 Jul 2020"), QStringLiteral("Kit"),
                            QStringLiteral("Fußgängerübergänge"), QStringLiteral("iiiiiiiiiiiii")};
    const QFontMetricsF fm(g.font());
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        g.cell = [&](int, int, bool) { return QVariant(text); };
        g.SetupGrid(1, 1, gmBrowse, true, false);
        g.AutoSize(astData, asrAll, 1);
        EXPECT_GE(g.GetColWidths(1) - 2 * g.CellMarginHorz(), fm.horizontalAdvance(text));
        EXPECT_GE(g.GetTextWidth(text) - 2 * g.CellMarginHorz(), fm.horizontalAdvance(text));
    }
}

TEST_F(DataGridSizeTest, DoubleClickOnCaptionEdgeSizesTheColumn)
{
    g.SetupGrid(2, 3, gmBrowse, true, false);
    g.cell = [](int, int, bool) { return QVariant(QString(40, QLatin1Char('w'))); };
    g.SetColWidths(1, 40);
    const TPixelRect r = g.CellRect(1, 0);
    g.Mouse(QEvent::MouseButtonDblClick, QPoint(r.Right - 2, (r.Top + r.Bottom) / 2));
    EXPECT_EQ(g.GetColWidths(1), QFontMetrics(g.font()).horizontalAdvance(QString(40, QLatin1Char('w'))) + 2 * g.CellMarginHorz());
}

// ---------------------------------------------------------------- drawing decisions

TEST(DataGridDraw, RowMarkFollowsTheCurrentRowAndTheEdit)
{
    TestDataGrid g;
    g.SetupGrid(2, 5, gmEditInsert, true, false);
    g.SetCurrentCell(1, 3, true, true);
    EXPECT_EQ(g.RowMark(3), QString(QChar(0x276F)));
    EXPECT_EQ(g.RowMark(2), "");
    EXPECT_EQ(g.RowMark(g.RowCount() - 1), "+");
    ASSERT_TRUE(g.StartEdit(ecUser));
    EXPECT_EQ(g.RowMark(3), QString(QChar(0x2731)));
}

TEST(DataGridDraw, PaintingAsksOnlyForCellsOnScreen)
{
    TestDataGrid g;
    g.SetupGrid(5, 1000000, gmBrowse, true, false);
    g.ShowFocused();
    QImage image(g.viewport()->size(), QImage::Format_ARGB32);
    g.cellRequests = 0;
    g.viewport()->render(&image);
    EXPECT_GT(g.cellRequests, 0);
    EXPECT_LE(g.cellRequests, 5 * (g.VisibleRowCount() + 2));
}

TEST(DataGridDraw, ControlCharactersAreMadeVisible)
{
    EXPECT_EQ(MakeControlCharsVisible(QStringLiteral("a\tb\nc\rd\x1c\x1f")),
              QStringLiteral("a\u2192b\u00B6c\u200Bd\u25A1\u25A1"));
}

TEST(DataGridDraw, NoHintForACaptionThatFits)
{
    TestDataGrid g;
    g.SetupGrid(2, 3, gmBrowse, true, false);
    g.SetShowHeaderHints(true);
    g.SetColCaption(1, citDisplay, "ID");
    g.SetColCaption(2, citDisplay, QString(60, QLatin1Char('W')));
    g.ShowFocused();
    g.Hover(g.CenterOf(1, 0));
    EXPECT_FALSE(g.HintVisible());
    ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    g.Hover(g.CenterOf(2, 0));
    EXPECT_TRUE(g.HintVisible());
    EXPECT_EQ(g.HintCell(), (TGridCoord{2, 0}));
    g.Hover(g.CenterOf(2, 1));
    EXPECT_FALSE(g.HintVisible());
}

TEST(DataGridDraw, WheelMovesTheViewNotTheCurrentCell)
{
    TestDataGrid g;
    g.SetupGrid(2, 500, gmBrowse, true, false);
    g.ShowFocused();
    const TGridCoord before = g.Current();
    const QPoint pos = g.CenterOf(1, 2);
    QWheelEvent down(QPointF(pos), QPointF(g.viewport()->mapToGlobal(pos)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(g.viewport(), &down);
    const int lines = std::clamp(QApplication::wheelScrollLines(), 1, g.VisibleRowCount());
    EXPECT_EQ(g.TopRow(), 1 + lines);
    EXPECT_EQ(g.Current(), before);
    // Half notches add up.
    QWheelEvent half(QPointF(pos), QPointF(g.viewport()->mapToGlobal(pos)), QPoint(), QPoint(0, 60), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(g.viewport(), &half);
    EXPECT_EQ(g.TopRow(), 1 + lines);
    QApplication::sendEvent(g.viewport(), &half);
    EXPECT_EQ(g.TopRow(), 1);
}

TEST(DataGridDraw, BackgroundColoursOfRowsAndSelections)
{
    TestDataGrid g;
    g.SetupGrid(3, 6, gmBrowse, true, false);
    g.cell = [](int, int, bool) { return QVariant(QStringLiteral("x")); };
    g.SetShowAltRowColor(true);
    g.SetUseAltHighlight(true);
    g.ShowFocused();
    g.SetCurrentCell(2, 3, true, true);
    g.SetAnchorCell({3, 3}, false);
    QImage image(g.viewport()->size(), QImage::Format_ARGB32);
    g.viewport()->render(&image);
    // A pixel of the cell's background, clear of its text.
    auto background = [&](int col, int row) {
        const TPixelRect r = g.CellRect(col, row);
        return QColor(image.pixel(r.Right - 2, r.Bottom - 2));
    };
    EXPECT_EQ(background(1, 2), QColor(192, 192, 192));
    EXPECT_EQ(background(1, 1), g.palette().color(QPalette::Base));
    EXPECT_EQ(background(3, 3), QColor(135, 205, 250));
}

TEST(DataGridDraw, EveryLayoutPaints)
{
    // Sort indicators, read-only columns, the edit row, transposition and a
    // mirrored layout all go through the painting path.
    TestDataGrid g;
    g.SetupGrid(3, 4, gmEditInsert, true, false);
    g.GetColInfo(1, citData)->SetReadOnly(true);
    g.GetColInfo(2, citData)->SortDir = sdDesc;
    g.GetColInfo(3, citData)->SortDir = sdAsc;
    g.ShowFocused();
    g.SetCurrentCell(2, 2, true, true);
    ASSERT_TRUE(g.StartEdit(ecUser));
    QImage image(g.viewport()->size(), QImage::Format_ARGB32);
    g.viewport()->render(&image);
    ASSERT_TRUE(g.EndEdit(true, ecUser));
    g.SetGridMode(gmBrowse);
    g.SetTransposed(true);
    g.viewport()->render(&image);
    g.setLayoutDirection(Qt::RightToLeft);
    g.viewport()->render(&image);
    SUCCEED();
}

// ---------------------------------------------------------------- grid data interface

TEST(GridDataInterface, ColumnKindsAndQuoting)
{
    struct Case
    {
        int fieldType;
        TOLInterfaceDataType kind;
        bool quoted;
    };
    const Case cases[] = {
        {ftSmallint, idtNumber, false}, {ftInteger, idtNumber, false}, {ftFloat, idtNumber, false},
        {ftLargeint, idtNumber, false}, {ftWord, idtNumber, true},     {ftCurrency, idtNumber, true},
        {ftBCD, idtNumber, true},       {ftFMTBcd, idtNumber, true},   {ftAutoInc, idtNumber, true},
        {ftShortint, idtNumber, true},  {ftByte, idtNumber, true},     {ftExtended, idtNumber, true},
        {ftSingle, idtNumber, true},    {ftLongWord, idtNumber, true}, {ftDate, idtDate, true},
        {ftTime, idtDate, true},        {ftDateTime, idtDate, true},   {ftTimeStamp, idtDate, true},
        {ftString, idtString, true},    {ftMemo, idtString, true},     {ftBlob, idtString, true},
        {ftADT, idtString, false},      {ftArray, idtString, false},   {ftObject, idtString, false},
        {-1, idtString, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(InterfaceDataTypeOf(c.fieldType), c.kind) << "field type " << c.fieldType;
        EXPECT_EQ(InsertValueNeedsQuoting(c.fieldType), c.quoted) << "field type " << c.fieldType;
    }
}

TEST(GridDataInterface, UnquotedNumbersUseInvariantNotation)
{
    EXPECT_EQ(InvariantNumberText(1234.5), QVariant(QStringLiteral("1234.5")));
    EXPECT_EQ(InvariantNumberText(0.1), QVariant(QStringLiteral("0.1")));
    EXPECT_EQ(InvariantNumberText(-1e-7), QVariant(QStringLiteral("-1e-07")));
    EXPECT_EQ(InvariantNumberText(std::numeric_limits<qint64>::min()), QVariant(QStringLiteral("-9223372036854775808")));
    EXPECT_EQ(InvariantNumberText(QStringLiteral("123456789012345678901234")), QVariant(QStringLiteral("123456789012345678901234")));
    EXPECT_FALSE(InvariantNumberText(QVariant()).isValid());
    // Whatever the user's number format, the text reads back as the same number.
    const double value = 1234567.891;
    EXPECT_EQ(InvariantNumberText(value).toString().toDouble(), value);
}
