#include "tests/grid/DataGridFixture.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TSelectionArray Span(int from, int to)
{
    TSelectionArray span;
    for (int i = from; i <= to; ++i)
        span.push_back(i);
    return span;
}

TEST(DataGridSelection, ReleaseStopsTheDragAndForgetsTheAnchor)
{
    TestDataGrid g;
    g.SetupGrid(3, 30, gmBrowse, true, false);
    g.ShowFocused();
    g.Mouse(QEvent::MouseButtonPress, g.CenterOf(0, 4));
    g.Mouse(QEvent::MouseMove, g.CenterOf(0, 6));
    g.Tick(g.SelectTimerId());
    ASSERT_EQ(g.GetSelectedRows(false), Span(4, 6));
    g.Mouse(QEvent::MouseButtonRelease, g.CenterOf(0, 6), Qt::NoModifier, Qt::NoButton);
    EXPECT_EQ(g.SelectTimerId(), 0);

    // Without the anchor a Shift-click spans from the current row, which the
    // first press moved to.
    ASSERT_EQ(g.Row(), 4);
    g.Click(g.CenterOf(0, 2), Qt::ShiftModifier);
    EXPECT_EQ(g.GetSelectedRows(false), Span(2, 4));
    // With Shift held at the release the anchor stays for the next span.
    g.Mouse(QEvent::MouseButtonPress, g.CenterOf(0, 8));
    g.Mouse(QEvent::MouseButtonRelease, g.CenterOf(0, 8), Qt::ShiftModifier, Qt::NoButton);
    g.Click(g.CenterOf(0, 10), Qt::ShiftModifier);
    EXPECT_EQ(g.GetSelectedRows(false), Span(8, 10));
}

TEST(DataGridSelection, CtrlClicksOnRowNumbersAddAndToggle)
{
    TestDataGrid g;
    g.SetupGrid(3, 10, gmBrowse, true, false);
    g.ShowFocused();
    g.Click(g.CenterOf(0, 2));
    g.Click(g.CenterOf(0, 4), Qt::ControlModifier);
    g.Click(g.CenterOf(0, 6), Qt::ControlModifier);
    EXPECT_EQ(g.GetSelectedRows(false), TSelectionArray({2, 4, 6}));
    g.Click(g.CenterOf(0, 4), Qt::ControlModifier);
    EXPECT_EQ(g.GetSelectedRows(false), TSelectionArray({2, 6}));
    EXPECT_TRUE(g.IsCellSelected(3, 6));
    EXPECT_FALSE(g.IsCellSelected(3, 4));
    EXPECT_EQ(g.GetSelectedCols(true), Span(1, 3));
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
