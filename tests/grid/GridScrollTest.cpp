#include "tests/grid/RecordingGrid.h"

#include <gtest/gtest.h>

namespace {

// 100 rows of 20 pixels under one fixed row, only a vertical bar, a client
// `height` pixels high.
void MakeTallGrid(RecordingGrid &g, int height, bool proportional)
{
    g.SetScrollBars(ssVertical);
    g.SetProportionalScrolling(proportional);
    g.SetDefaultRowHeight(20);
    g.SetRowCount(100);
    g.SetBoundsSize(400, height);
}

TEST(GridScroll, MulDivRoundsAndReportsDivisionByZero)
{
    struct Case
    {
        int a, b, c, expected;
    };
    const Case cases[] = {
        {16384, 80, 32767, 40}, {40, 32767, 80, 16384}, {5, 1, 2, 3}, {-5, 1, 2, -3},
        {7, 1, -2, -4},         {1, 1, 0, -1},          {2147483647, 2, 1, -1}, {0, 5, 7, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(GridScroll, ProportionalBarShowsTheVisibleShare)
{
    RecordingGrid g;
    MakeTallGrid(g, 400, true);
    // FixedH = 21, ScrollH = 99 x 21 = 2079, ratio (400 - 21) / 2079 = 0.1823.
    const TGridCore::TScrollInfo bar = g.GetScrollInfo(sbVertical);
    EXPECT_EQ(bar.Min, 0);
    EXPECT_EQ(bar.Max, 40072);
    EXPECT_EQ(bar.Page, 7306);
    EXPECT_EQ(bar.MaxPos(), 32767);
    EXPECT_EQ(bar.Pos, 0);
    g.HandleScrollCommand(sbVertical, scBottom, 0, true);
    EXPECT_EQ(g.TopRow(), 82);
    EXPECT_EQ(g.GetScrollInfo(sbVertical).Pos, 32767);
}

TEST(GridScroll, PlainBarRunsOverTheWholeScale)
{
    RecordingGrid g;
    MakeTallGrid(g, 400, false);
    const TGridCore::TScrollInfo bar = g.GetScrollInfo(sbVertical);
    EXPECT_EQ(bar.Max, 32767);
    EXPECT_EQ(bar.Page, 0);
    g.SetTopRow(41);
    // MulDiv(40, 32767, 81) = 16181
    EXPECT_EQ(g.GetScrollInfo(sbVertical).Pos, 16181);
}

TEST(GridScroll, ProportionalStepLeavesABarAloneWhenAllRowsFit)
{
    RecordingGrid g;
    g.SetScrollBars(ssVertical);
    g.SetProportionalScrolling(true);
    g.SetBoundsSize(400, 1000);
    EXPECT_FALSE(g.GetScrollInfo(sbVertical).CanScroll());
    g.DoProportionalScrollbarVert();
    EXPECT_EQ(g.GetScrollInfo(sbVertical), TGridCore::TScrollInfo{});
}

TEST(GridScroll, TopRowKeepsTheLastPageFull)
{
    RecordingGrid g;
    MakeTallGrid(g, 400, true);
    EXPECT_EQ(g.VisibleRowCount(), 18);
    g.SetTopRow(1000);
    EXPECT_EQ(g.TopRow(), 82);
    EXPECT_EQ(g.CalcLayout().Vert.LastFullVisible, 99);
    g.SetTopRow(-5);
    EXPECT_EQ(g.TopRow(), 1);
    g.SetLeftCol(0);
    EXPECT_EQ(g.LeftCol(), 1);
}

TEST(GridScroll, ThumbPositionsMapOntoTheFirstRows)
{
    RecordingGrid g;
    // 420 pixels show 19 rows, so TopRow runs from 1 to 81.
    MakeTallGrid(g, 420, true);
    ASSERT_EQ(g.MaxTopLeftFor({4, 99}).Y, 81);
    g.HandleScrollCommand(sbVertical, scThumbTrack, 16384, true);
    EXPECT_EQ(g.TopRow(), 1);   // no thumb tracking: the view waits for the release
    g.SetOptions(g.Options() | goThumbTracking);
    g.HandleScrollCommand(sbVertical, scThumbTrack, 16384, true);
    EXPECT_EQ(g.TopRow(), 41);
    EXPECT_EQ(g.GetScrollInfo(sbVertical).Pos, 16384);   // MulDiv(40, 32767, 80)
    g.HandleScrollCommand(sbVertical, scThumbPosition, 0, true);
    EXPECT_EQ(g.TopRow(), 1);
}

TEST(GridScroll, LinePageTopAndBottomCommands)
{
    struct Case
    {
        TScrollCode code;
        int startTop;
        int expectedTop;
    };
    // 400 pixels: 18 whole rows, TopRow 1..82.
    const Case cases[] = {
        {scLineDown, 1, 2},  {scLineUp, 5, 4},     {scLineUp, 1, 1},    {scLineDown, 82, 82},
        {scPageDown, 1, 18}, {scPageDown, 80, 82}, {scPageUp, 40, 23},  {scPageUp, 3, 1},
        {scTop, 50, 1},      {scBottom, 5, 82},    {scEndScroll, 7, 7},
    };
    for (const Case &c : cases) {
        RecordingGrid g;
        MakeTallGrid(g, 400, true);
        g.SetTopRow(c.startTop);
        ASSERT_EQ(g.TopRow(), c.startTop);
        g.HandleScrollCommand(sbVertical, c.code, 0, true);
        EXPECT_EQ(g.TopRow(), c.expectedTop) << "code " << c.code << " from " << c.startTop;
    }
}

TEST(GridScroll, HiddenRowsAreSteppedOver)
{
    RecordingGrid g;
    MakeTallGrid(g, 400, true);
    g.SetRowHeights(2, 0);
    g.SetRowHeights(3, 0);
    g.HandleScrollCommand(sbVertical, scLineDown, 0, true);
    EXPECT_EQ(g.TopRow(), 4);
    g.HandleScrollCommand(sbVertical, scLineUp, 0, true);
    EXPECT_EQ(g.TopRow(), 1);
}

TEST(GridScroll, EnlargingUntilAllFitsResetsTheViewAndHidesTheBars)
{
    RecordingGrid g;
    g.SetRowCount(100);
    g.SetColCount(20);
    g.SetBoundsSize(400, 300);
    ASSERT_TRUE(g.GetScrollInfo(sbVertical).CanScroll());
    ASSERT_TRUE(g.GetScrollInfo(sbHorizontal).CanScroll());
    g.SetTopRow(50);
    g.SetLeftCol(10);
    ASSERT_EQ(g.TopRow(), 50);
    g.ClearRecords();
    g.SetBoundsSize(3000, 3000);
    EXPECT_EQ(g.TopRow(), 1);
    EXPECT_EQ(g.LeftCol(), 1);
    EXPECT_FALSE(g.GetScrollInfo(sbVertical).CanScroll());
    EXPECT_FALSE(g.GetScrollInfo(sbHorizontal).CanScroll());
    EXPECT_EQ(g.ClientWidth(), 3000);
}

TEST(GridScroll, AVerticalBarThatAppearsNarrowsTheHorizontalRange)
{
    // Five columns end at 325: they fit a 330 pixel window, but not once the
    // vertical bar of 100 rows takes 17 pixels of it.
    RecordingGrid g;
    g.SetBoundsSize(330, 300);
    EXPECT_FALSE(g.GetScrollInfo(sbHorizontal).CanScroll());
    g.SetRowCount(100);
    EXPECT_TRUE(g.GetScrollInfo(sbVertical).CanScroll());
    EXPECT_EQ(g.ClientWidth(), 313);
    EXPECT_TRUE(g.GetScrollInfo(sbHorizontal).CanScroll());
    EXPECT_EQ(g.ClientHeight(), 283);
}

TEST(GridScroll, SmallMovesScrollPixelsAndLargeOnesRepaint)
{
    RecordingGrid g;
    MakeTallGrid(g, 400, true);
    g.ClearRecords();
    g.SetTopRow(3);
    ASSERT_EQ(g.scrolls.size(), 1u);
    EXPECT_EQ(g.scrolls[0].dx, 0);
    EXPECT_EQ(g.scrolls[0].dy, -42);
    EXPECT_EQ(g.scrolls[0].clip, (TPixelRect{0, 21, 383, 400}));
    EXPECT_EQ(g.refreshes, 0);

    g.ClearRecords();
    g.SetTopRow(2);
    ASSERT_EQ(g.scrolls.size(), 1u);
    EXPECT_EQ(g.scrolls[0].dy, 21);

    // 18 rows (378 pixels) is the whole visible scrolling area; 19 is more.
    g.ClearRecords();
    g.SetTopRow(20);
    EXPECT_EQ(g.scrolls.size(), 1u);
    g.ClearRecords();
    g.SetTopRow(39);
    EXPECT_TRUE(g.scrolls.empty());
    EXPECT_EQ(g.refreshes, 1);
}

TEST(GridScroll, BothAxesMoveThreeStrips)
{
    RecordingGrid g;
    g.SetRowCount(100);
    g.SetColCount(50);
    RecordingGrid::MakeFixedClient(g, 400, 300);
    g.ClearRecords();
    g.HandleScrollCommand(sbVertical, scLineDown, 0, true);
    g.ClearRecords();
    // A current cell below and right of the view pulls both axes by one line.
    g.SetCurrentCell(6, 13, true, true);
    ASSERT_EQ(g.TopLeft(), (TGridCoord{2, 3}));
    ASSERT_EQ(g.scrolls.size(), 3u);
    EXPECT_EQ(g.scrolls[0].dx, -65);
    EXPECT_EQ(g.scrolls[0].clip, (TPixelRect{65, 0, 400, 25}));
    EXPECT_EQ(g.scrolls[1].dy, -25);
    EXPECT_EQ(g.scrolls[1].clip, (TPixelRect{0, 25, 65, 300}));
    EXPECT_EQ(g.scrolls[2].dx, -65);
    EXPECT_EQ(g.scrolls[2].dy, -25);
}

TEST(GridScroll, CurrentCellIsScrolledIntoViewAtTheBottomEdge)
{
    RecordingGrid g;
    MakeTallGrid(g, 400, true);
    g.SetCurrentCell(1, 50, true, true);
    EXPECT_EQ(g.TopRow(), 33);
    EXPECT_EQ(g.CalcLayout().Vert.LastFullVisible, 50);
    g.SetCurrentCell(1, 10, true, true);
    EXPECT_EQ(g.TopRow(), 10);
    // Without Show the view stays.
    g.SetCurrentCell(1, 90, true, false);
    EXPECT_EQ(g.TopRow(), 10);
}

TEST(GridScroll, OneColumnGridScrollsInPixels)
{
    RecordingGrid g;
    g.SetScrollBars(ssHorizontal);
    g.SetColCount(1);
    g.SetColWidths(0, 500);
    g.SetBoundsSize(300, 200);
    const TGridCore::TScrollInfo bar = g.GetScrollInfo(sbHorizontal);
    EXPECT_EQ(bar.Max, 200);
    g.ClearRecords();
    g.HandleScrollCommand(sbHorizontal, scLineDown, 0, true);
    EXPECT_EQ(g.ColOffset(), 8);   // the width of "0"
    ASSERT_FALSE(g.scrolls.empty());
    EXPECT_EQ(g.scrolls[0].dx, -8);
    EXPECT_EQ(g.GetScrollInfo(sbHorizontal).Pos, 8);
    g.HandleScrollCommand(sbHorizontal, scPageDown, 0, true);
    EXPECT_EQ(g.ColOffset(), 200);   // 8 + 300 clipped to the largest offset
    g.HandleScrollCommand(sbHorizontal, scThumbPosition, 150, true);
    EXPECT_EQ(g.ColOffset(), 150);
    g.HandleScrollCommand(sbHorizontal, scTop, 0, true);
    EXPECT_EQ(g.ColOffset(), 0);
}

TEST(GridScroll, RightToLeftMirrorsTheHorizontalBar)
{
    RecordingGrid g;
    g.SetHeadlessRightToLeft(true);
    g.SetColCount(50);
    g.SetScrollBars(ssHorizontal);
    g.SetBoundsSize(400, 200);
    // At the first column the thumb sits at the right end of the scale.
    EXPECT_EQ(g.GetScrollInfo(sbHorizontal).Pos, 32767);
    g.HandleScrollCommand(sbHorizontal, scLineUp, 0, true);
    EXPECT_EQ(g.LeftCol(), 2);
    g.HandleScrollCommand(sbHorizontal, scLineUp, 0, false);
    EXPECT_EQ(g.LeftCol(), 1);
}

TEST(GridScroll, HugeGridsKeepExactArithmetic)
{
    RecordingGrid g;
    g.SetScrollBars(ssVertical);
    g.SetProportionalScrolling(true);
    g.SetRowCount(100000000);
    g.SetBoundsSize(400, 400);
    // 99,999,999 rows of 25 pixels pass 32 bits; the page is the smallest the scale allows.
    const TGridCore::TScrollInfo bar = g.GetScrollInfo(sbVertical);
    EXPECT_EQ(bar.MaxPos(), 32767);
    EXPECT_GE(bar.Page, 1);
    g.HandleScrollCommand(sbVertical, scBottom, 0, true);
    EXPECT_EQ(g.TopRow(), 100000000 - 15);
    EXPECT_EQ(g.GetScrollInfo(sbVertical).Pos, 32767);
    g.HandleScrollCommand(sbVertical, scThumbPosition, 16384, true);
    EXPECT_EQ(g.TopRow(), 1 + MulDiv(16384, 100000000 - 16, 32767));
}

} // namespace
