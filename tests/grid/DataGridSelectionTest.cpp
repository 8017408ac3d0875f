#include "tests/grid/DataGridFixture.h"

#include "tests/support/QtPrinters.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace {

// Lets the grid's timers run until `done` holds (or a generous deadline
// passes, so a broken drag fails instead of hanging); the result of `done`.
bool RunTimersUntil(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(10);
    return done();
}

TSelectionArray Span(int from, int to)
{
    TSelectionArray span;
    for (int i = from; i <= to; ++i)
        span.push_back(i);
    return span;
}

class DataGridDragTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g.SetupGrid(8, 60, gmBrowse, true, false);
        for (int c = 1; c <= 8; ++c)
            g.SetColWidths(c, 100);
        g.ShowFocused();
    }
    TestDataGrid g;
};

TEST_F(DataGridDragTest, DraggingOverRowNumbersSelectsTheSpanAndScrollsBelow)
{
    g.Mouse(QEvent::MouseButtonPress, g.CenterOf(0, 2));
    EXPECT_EQ(g.GetSelectedRows(false), TSelectionArray({2}));
    g.Mouse(QEvent::MouseMove, g.CenterOf(0, 5));
    ASSERT_TRUE(RunTimersUntil([&] { return g.GetSelectedRows(false) == Span(2, 5); }));

    // Below the client area the view scrolls and the span follows it.
    const int top = g.TopRow();
    g.Mouse(QEvent::MouseMove, QPoint(10, g.viewport()->height() + 10));
    ASSERT_TRUE(RunTimersUntil([&] { return g.TopRow() >= top + 2; }));
    g.Mouse(QEvent::MouseButtonRelease, QPoint(10, g.viewport()->height() + 10), Qt::NoModifier, Qt::NoButton);
    const TSelectionArray rows = g.GetSelectedRows(false);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows, Span(2, rows.back()));
    EXPECT_GT(rows.back(), 5);
    EXPECT_LE(rows.back(), g.TopRow() + g.VisibleRowCount() + 1);

    // Released: the timer no longer scrolls, and a Shift-click spans from
    // the current row, as the anchor went with the release.
    const int topAfterRelease = g.TopRow();
    QTest::qWait(200);
    EXPECT_EQ(g.TopRow(), topAfterRelease);
    EXPECT_EQ(g.GetSelectedRows(false), rows);
    g.SetTopRow(1);
    g.Click(g.CenterOf(0, 4), Qt::ShiftModifier);
    EXPECT_EQ(g.GetSelectedRows(false), Span(2, 4));
}

TEST_F(DataGridDragTest, DraggingOverCaptionsSelectsColumnsAndCtrlClicksToggleRows)
{
    g.Mouse(QEvent::MouseButtonPress, g.CenterOf(1, 0));
    g.Mouse(QEvent::MouseMove, g.CenterOf(3, 0));
    ASSERT_TRUE(RunTimersUntil([&] { return g.GetSelectedCols(false) == Span(1, 3); }));
    g.Mouse(QEvent::MouseButtonRelease, g.CenterOf(3, 0), Qt::NoModifier, Qt::NoButton);
    EXPECT_EQ(g.GetSelectionType(), stCols);
    EXPECT_EQ(g.Current(), (TGridCoord{1, 1}));

    // Rows: Ctrl adds and toggles, a plain click starts again.
    g.Click(g.CenterOf(0, 2));
    g.Click(g.CenterOf(0, 4), Qt::ControlModifier);
    g.Click(g.CenterOf(0, 6), Qt::ControlModifier);
    EXPECT_EQ(g.GetSelectedRows(false), TSelectionArray({2, 4, 6}));
    EXPECT_TRUE(g.GetSelectedCols(false).empty());
    g.Click(g.CenterOf(0, 4), Qt::ControlModifier);
    EXPECT_EQ(g.GetSelectedRows(false), TSelectionArray({2, 6}));
    EXPECT_TRUE(g.IsCellSelected(5, 6));
    EXPECT_FALSE(g.IsCellSelected(5, 4));
    g.Click(g.CenterOf(0, 3));
    EXPECT_EQ(g.GetSelectedRows(false), TSelectionArray({3}));
}

TEST(DataGridSelection, NothingIsSelectedWhileARecordIsEdited)
{
    TestDataGrid g;
    g.SetupGrid(3, 5, gmEdit, true, false);
    g.ShowFocused();
    g.SetCurrentCell(2, 2, true, true);
    ASSERT_TRUE(g.StartEdit(ecUser));
    g.Click(g.CenterOf(3, 0));
    g.Click(g.CenterOf(0, 2));
    g.SelectAllCells();
    EXPECT_TRUE(g.RowEditing());
    EXPECT_EQ(g.GetSelectionType(), stNone);
    EXPECT_EQ(g.Current(), (TGridCoord{2, 2}));
}

TEST(DataGridSelection, WholeColumnsCoverTheInsertRow)
{
    TestDataGrid g;
    g.SetupGrid(3, 4, gmEditInsert, true, false);
    g.SelectCols(2, false, true, false);
    EXPECT_EQ(g.GetSelectedRows(true), Span(1, 5));   // the insert row included
    EXPECT_EQ(g.GetSelectedCols(true), TSelectionArray({2}));
    g.ClearSelections(true, true, true);
    g.SetCurrentCell(3, 2, true, true);
    EXPECT_EQ(g.GetSelectedCols(true), TSelectionArray({3}));
    EXPECT_EQ(g.GetSelectedRows(true), TSelectionArray({2}));
    EXPECT_TRUE(g.GetSelectedRows(false).empty());
}

TEST(DataGridSelection, NormalizeMovesTheCurrentCellToTheTopLeftOfTheSelection)
{
    TestDataGrid g;
    g.SetupGrid(5, 10, gmBrowse, true, false);
    g.SetCurrentCell(4, 6, true, true);
    g.SetAnchorCell({2, 3}, false);
    g.NormalizeSelections();
    EXPECT_EQ(g.Current(), (TGridCoord{2, 3}));
    EXPECT_EQ(g.Anchor(), (TGridCoord{4, 6}));
    EXPECT_EQ(g.GetSelectionType(), stRange);

    g.SelectCols(4, false, true, false);
    g.SelectCols(3, true, false, false);
    g.SetTopRow(5);
    g.NormalizeSelections();
    EXPECT_EQ(g.Current(), (TGridCoord{3, 1}));
    EXPECT_EQ(g.GetSelectedCols(false), TSelectionArray({3, 4}));   // kept through the move

    g.SelectRows(7, false, true, false);
    g.SelectRows(5, true, false, false);
    g.NormalizeSelections();
    EXPECT_EQ(g.Current(), (TGridCoord{1, 5}));
    EXPECT_EQ(g.GetSelectedRows(false), TSelectionArray({5, 7}));
}

TEST(DataGridSelection, KeptSelectionsLoseWhatANewResultNoLongerHas)
{
    TestDataGrid g;
    g.SetupGrid(5, 10, gmBrowse, true, false);
    g.SelectCols(2, false, true, false);
    g.SelectCols(5, true, false, false);
    g.SetupGrid(3, 10, gmBrowse, false, false);
    EXPECT_EQ(g.GetSelectedCols(false), TSelectionArray({2}));

    g.SelectRows(3, false, true, false);
    g.SelectRows(9, true, false, false);
    g.SetupGrid(3, 5, gmBrowse, false, false);
    EXPECT_EQ(g.GetSelectedRows(false), TSelectionArray({3}));
    g.SetupGrid(3, 5, gmBrowse, true, false);
    EXPECT_EQ(g.GetSelectionType(), stNone);
}

} // namespace
