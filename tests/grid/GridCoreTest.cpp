#include "tests/grid/RecordingGrid.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

void PrintTo(const TGridCoord &c, std::ostream *os)
{
    *os << "(" << c.X << ", " << c.Y << ")";
}

void PrintTo(const TGridRect &r, std::ostream *os)
{
    *os << "(" << r.Left << ", " << r.Top << ")-(" << r.Right << ", " << r.Bottom << ")";
}

void PrintTo(const TPixelRect &r, std::ostream *os)
{
    *os << "[" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

namespace {

// Runs `action` and returns the message of the grid error it raised ("" when none).
QString GridError(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EInvalidGridOperation &e) {
        return e.message();
    }
    return {};
}

TEST(GridCore, FreshGridHasTheDocumentedDefaults)
{
    RecordingGrid g;
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.Current(), (TGridCoord{1, 1}));
    EXPECT_EQ(g.Selection(), (TGridRect{1, 1, 1, 1}));
    EXPECT_EQ(g.TopLeft(), (TGridCoord{1, 1}));
    EXPECT_EQ(g.DefaultColWidth(), 64);
    EXPECT_EQ(g.DefaultRowHeight(), 24);
    EXPECT_EQ(g.GridLineWidth(), 1);
    EXPECT_EQ(g.ScrollBars(), ssBoth);
    EXPECT_EQ(g.EditRecord(), -1);
    EXPECT_FALSE(g.EditorMode());
    EXPECT_FALSE(g.ProportionalScrolling());
    EXPECT_FALSE(g.HasColWidthTable());
    // goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goFixedRowDefAlign.
    EXPECT_EQ(g.Options().toInt(), 0x8001Fu);
    // The stand-in window starts as ColCount x default width by RowCount x default height.
    EXPECT_EQ(g.ClientWidth(), 320);
    EXPECT_EQ(g.ClientHeight(), 120);
}

TEST(GridCore, OptionMemberNIsBitN)
{
    const TGridOption order[] = {
        goFixedVertLine, goFixedHorzLine, goVertLine,          goHorzLine,         goRangeSelect,
        goDrawFocusSelected, goRowSizing, goColSizing,         goRowMoving,        goColMoving,
        goEditing,       goTabs,          goRowSelect,         goAlwaysShowEditor, goThumbTracking,
        goFixedColClick, goFixedRowClick, goFixedHotTrack,     goFixedColDefAlign, goFixedRowDefAlign,
    };
    for (int n = 0; n < 20; ++n)
        EXPECT_EQ(TGridOptions(order[n]).toInt(), 1u << n) << n;
}

TEST(GridCore, CountAndFixedCountCases)
{
    struct Case
    {
        const char *name;
        std::function<void(RecordingGrid &)> action;
        QString error;
        int colCount, rowCount, fixedCols, fixedRows;
        TGridCoord current;
    };
    const Case cases[] = {
        {"ColCount 0 gives one column and no fixed one", [](RecordingGrid &g) { g.SetColCount(0); }, {}, 1, 5, 0, 1, {0, 1}},
        {"RowCount -3 gives one row", [](RecordingGrid &g) { g.SetRowCount(-3); }, {}, 5, 1, 1, 0, {1, 0}},
        {"ColCount 1 lowers the fixed count and resets the cell",
         [](RecordingGrid &g) { g.SetCurrentCell(3, 3, true, true); g.SetColCount(1); }, {}, 1, 5, 0, 1, {0, 1}},
        {"Col 0 is a fixed column", [](RecordingGrid &g) { g.SetCol(0); }, GridMessages::IndexOutOfRange(), 5, 5, 1, 1, {1, 1}},
        {"Row 5 is outside", [](RecordingGrid &g) { g.SetRow(5); }, GridMessages::IndexOutOfRange(), 5, 5, 1, 1, {1, 1}},
        {"FixedCols = ColCount", [](RecordingGrid &g) { g.SetFixedCols(5); }, GridMessages::FixedColsTooBig(), 5, 5, 1, 1, {1, 1}},
        {"FixedRows = RowCount", [](RecordingGrid &g) { g.SetFixedRows(5); }, GridMessages::FixedRowsTooBig(), 5, 5, 1, 1, {1, 1}},
        {"negative FixedCols", [](RecordingGrid &g) { g.SetFixedCols(-1); }, GridMessages::IndexOutOfRange(), 5, 5, 1, 1, {1, 1}},
        {"FixedRows 2 resets the positions",
         [](RecordingGrid &g) { g.SetCurrentCell(3, 4, true, true); g.SetFixedRows(2); }, {}, 5, 5, 1, 2, {1, 2}},
        {"RowCount below the current row clamps it",
         [](RecordingGrid &g) { g.SetCurrentCell(2, 4, true, true); g.SetRowCount(3); }, {}, 5, 3, 1, 1, {2, 2}},
    };
    for (const Case &c : cases) {
        RecordingGrid g;
        EXPECT_EQ(GridError([&] { c.action(g); }), c.error) << c.name;
        EXPECT_EQ(g.ColCount(), c.colCount) << c.name;
        EXPECT_EQ(g.RowCount(), c.rowCount) << c.name;
        EXPECT_EQ(g.FixedCols(), c.fixedCols) << c.name;
        EXPECT_EQ(g.FixedRows(), c.fixedRows) << c.name;
        EXPECT_EQ(g.Current(), c.current) << c.name;
        EXPECT_EQ(g.Anchor(), g.Current()) << c.name;
    }
}

TEST(GridCore, ShrinkingBelowTheCurrentRowCollapsesARangeSelection)
{
    RecordingGrid g;
    g.SetCurrentCell(2, 4, true, true);
    g.SetAnchorCell({4, 2}, false);
    ASSERT_EQ(g.Selection(), (TGridRect{2, 2, 4, 4}));
    g.SetRowCount(3);
    EXPECT_EQ(g.Current(), (TGridCoord{2, 2}));
    EXPECT_EQ(g.Selection(), (TGridRect{2, 2, 2, 2}));
}

TEST(GridCore, ExtentTablesAreCreatedOnTheFirstWrite)
{
    RecordingGrid g;
    EXPECT_EQ(GridError([&] { g.SetColWidths(2, 10); }), QString());
    ASSERT_TRUE(g.HasColWidthTable());
    const int expected[] = {64, 64, 10, 64, 64};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(g.GetColWidths(i), expected[i]) << i;
    // Reads outside the table give the default.
    EXPECT_EQ(g.GetColWidths(5), 64);
    EXPECT_EQ(g.GetColWidths(-1), 64);
    EXPECT_EQ(GridError([&] { g.SetColWidths(5, 10); }), GridMessages::IndexOutOfRange());
    EXPECT_EQ(GridError([&] { g.SetColWidths(-1, 10); }), GridMessages::IndexOutOfRange());
    EXPECT_EQ(GridError([&] { g.SetRowHeights(5, 10); }), GridMessages::IndexOutOfRange());

    // Growing fills new entries with the default; shrinking and growing again forgets them.
    g.SetColCount(7);
    EXPECT_EQ(g.GetColWidths(6), 64);
    g.SetColCount(2);
    g.SetColCount(5);
    EXPECT_EQ(g.GetColWidths(2), 64);

    g.SetColWidths(3, 20);
    g.SetDefaultColWidth(30);
    EXPECT_FALSE(g.HasColWidthTable());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(g.GetColWidths(i), 30) << i;
}

TEST(GridCore, TabStopsAndAlignmentsDefaultUntilWritten)
{
    RecordingGrid g;
    EXPECT_TRUE(g.GetTabStops(2));
    g.SetTabStops(2, false);
    EXPECT_FALSE(g.GetTabStops(2));
    EXPECT_TRUE(g.GetTabStops(9));
    EXPECT_EQ(g.GetColAlignments(3), taLeftJustify);
    g.SetColAlignments(3, taRightJustify);
    EXPECT_EQ(g.GetColAlignments(3), taRightJustify);
    // goFixedRowDefAlign is on: the caption row keeps the default alignment.
    EXPECT_EQ(g.GetCellAlignments(3, 0), taLeftJustify);
    EXPECT_EQ(g.GetCellAlignments(3, 1), taRightJustify);
    EXPECT_EQ(GridError([&] { g.SetTabStops(5, true); }), GridMessages::IndexOutOfRange());
}

TEST(GridCore, TooLargeATableRestoresTheOldCounts)
{
    RecordingGrid g;
    g.SetColWidths(1, 10);
    EXPECT_EQ(GridError([&] { g.SetColCount(TGridCore::MaxExtentCount + 1); }), GridMessages::TooLarge());
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.GetColWidths(1), 10);
    EXPECT_EQ(g.GetColWidths(4), 64);
    // Without a table a count of any size costs nothing.
    g.SetRowCount(200000000);
    EXPECT_EQ(g.RowCount(), 200000000);
    EXPECT_FALSE(g.HasRowHeightTable());
}

TEST(GridCore, LayoutMapsLinesToPixels)
{
    struct Case
    {
        const char *name;
        int lineWidth;
        TGridOptions options;
        int zeroWidthCol;   // -1: none
        int fixedEnd, cellsEnd, lastFullVisible, fullVisibleEnd, lineWidthUsed;
    };
    const TGridOptions lines = goFixedVertLine | goVertLine | goFixedHorzLine | goHorzLine;
    const Case cases[] = {
        // 64 + 1 per column in a client 300 wide: columns 1..3 end at 130, 195, 260; 4 would end at 325.
        {"line width 1", 1, lines, -1, 65, 300, 3, 260, 1},
        {"line width 0", 0, lines, -1, 64, 300, 3, 256, 0},
        {"line width 2", 2, lines, -1, 66, 300, 3, 264, 2},
        {"vertical lines off", 2, goFixedHorzLine | goHorzLine, -1, 64, 300, 3, 256, 0},
        // Columns end at 130, 131, 196, 261: all fit, so CellsEnd is the last end.
        {"a zero-width column takes only its line", 1, lines, 2, 65, 261, 4, 261, 1},
    };
    for (const Case &c : cases) {
        RecordingGrid g;
        RecordingGrid::MakeFixedClient(g, 300, 200);
        g.SetGridLineWidth(c.lineWidth);
        g.SetOptions(c.options);
        if (c.zeroWidthCol >= 0)
            g.SetColWidths(c.zeroWidthCol, 0);
        const TGridAxisLayout h = g.CalcLayout().Horz;
        EXPECT_EQ(h.LineWidth, c.lineWidthUsed) << c.name;
        EXPECT_EQ(h.FixedEnd, c.fixedEnd) << c.name;
        EXPECT_EQ(h.CellsEnd, c.cellsEnd) << c.name;
        EXPECT_EQ(h.LastFullVisible, c.lastFullVisible) << c.name;
        EXPECT_EQ(h.FullVisibleEnd, c.fullVisibleEnd) << c.name;
        EXPECT_EQ(h.ClientExtent, 300) << c.name;
    }
}

TEST(GridCore, CellsEndStopsAtTheLastCellWhenAllFit)
{
    RecordingGrid g;
    RecordingGrid::MakeFixedClient(g, 500, 500);
    const TGridLayout l = g.CalcLayout();
    EXPECT_EQ(l.Horz.CellsEnd, 325);
    EXPECT_EQ(l.Horz.LastFullVisible, 4);
    EXPECT_EQ(l.Vert.CellsEnd, 125);
    EXPECT_EQ(g.GridWidth(), 325);
    EXPECT_EQ(g.VisibleColCount(), 4);
    EXPECT_EQ(g.VisibleRowCount(), 4);
}

TEST(GridCore, MouseCoordFindsTheCellUnderAPoint)
{
    struct Case
    {
        int x, y;
        TGridCoord expected;
    };
    RecordingGrid g;
    RecordingGrid::MakeFixedClient(g, 500, 500);
    const Case cases[] = {
        {0, 0, {0, 0}},     {64, 24, {0, 0}},    {65, 25, {1, 1}},   {129, 49, {1, 1}},
        {130, 50, {2, 2}},  {324, 124, {4, 4}},  {325, 10, {-1, -1}}, {10, 125, {-1, -1}},
        {499, 499, {-1, -1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(g.MouseCoord(c.x, c.y), c.expected) << c.x << "," << c.y;

    // Scrolled: the first pixel after the fixed row belongs to TopRow.
    g.SetRowCount(50);
    RecordingGrid::MakeFixedClient(g, 500, 200);
    g.SetTopRow(10);
    EXPECT_EQ(g.MouseCoord(70, 25), (TGridCoord{1, 10}));
    EXPECT_EQ(g.MouseCoord(70, 24), (TGridCoord{1, 0}));

    // Right to left: columns count from the right edge.
    g.SetHeadlessRightToLeft(true);
    EXPECT_EQ(g.MouseCoord(499, 30), (TGridCoord{0, 10}));
    EXPECT_EQ(g.MouseCoord(499 - 65, 30), (TGridCoord{1, 10}));
}

TEST(GridCore, MaxTopLeftKeepsTheLastPageFullWithMixedHeights)
{
    RecordingGrid g;
    g.SetRowCount(6);
    RecordingGrid::MakeFixedClient(g, 400, 100);
    // Row 0 (fixed) ends at 20, so 81 pixels are left for rows 5, 4, 3 (41 + 21 + 31).
    const int heights[] = {19, 10, 50, 30, 20, 40};
    for (int i = 0; i < 6; ++i)
        g.SetRowHeights(i, heights[i]);
    EXPECT_EQ(g.MaxTopLeftFor({4, 5}).Y, 4);
    // A row of height 0 takes no room: row 3 then fits as well.
    g.SetRowHeights(4, 0);
    EXPECT_EQ(g.MaxTopLeftFor({4, 5}).Y, 3);
    // A fixed line is its own answer; a line that does not fit alone is too.
    EXPECT_EQ(g.MaxTopLeftFor({4, 0}).Y, 0);
    g.SetRowHeights(2, 500);
    EXPECT_EQ(g.MaxTopLeftFor({4, 2}).Y, 2);
}

TEST(GridCore, CellRectsAndGridRectsInClientPixels)
{
    RecordingGrid g;
    RecordingGrid::MakeFixedClient(g, 300, 100);
    g.SetRowCount(20);
    EXPECT_EQ(g.CellRect(1, 1), (TPixelRect{65, 25, 129, 49}));
    EXPECT_EQ(g.GridRectToClient({1, 1, 2, 2}, true), (TPixelRect{65, 25, 195, 75}));
    EXPECT_EQ(g.CellRect(0, 0), (TPixelRect{0, 0, 64, 24}));
    // The partly shown cell after the last whole one is clipped to the client.
    EXPECT_EQ(g.CellRect(4, 1), (TPixelRect{260, 25, 300, 49}));
    // Beyond the line after the last whole one, and inverted rectangles, are empty.
    EXPECT_TRUE(g.CellRect(1, 5).IsEmpty());
    EXPECT_TRUE(g.GridRectToClient({2, 2, 1, 1}, true).IsEmpty());
    // Scrolled out of view above: empty; a rectangle reaching into view starts at TopRow.
    g.SetTopRow(5);
    EXPECT_TRUE(g.CellRect(1, 2).IsEmpty());
    EXPECT_EQ(g.GridRectToClient({1, 2, 1, 5}, false), (TPixelRect{65, 25, 129, 49}));
}

TEST(GridCore, RepaintSelectionChangeInvalidatesOnlyWhatChanged)
{
    RecordingGrid g;
    RecordingGrid::MakeFixedClient(g, 500, 500);
    g.SetSelection({1, 1, 2, 2});
    g.ClearRecords();
    g.SetSelection({1, 1, 3, 3});
    // Union (65,25)-(260,100) minus intersection (65,25)-(195,75): the right and bottom strips.
    EXPECT_EQ(g.invalidated.size(), 2u);
    EXPECT_EQ(g.invalidated[0], (TPixelRect{195, 25, 260, 100}));
    EXPECT_EQ(g.invalidated[1], (TPixelRect{65, 75, 195, 100}));

    // A selection moved inside a larger one: all four strips, no more.
    g.SetSelection({1, 1, 4, 4});
    g.ClearRecords();
    g.SetSelection({2, 2, 3, 3});
    EXPECT_EQ(g.invalidated.size(), 4u);

    // Disjoint selections: both rectangles.
    g.ClearRecords();
    g.SetSelection({4, 4, 4, 4});
    ASSERT_EQ(g.invalidated.size(), 2u);
    EXPECT_EQ(g.invalidated[0], (TPixelRect{130, 50, 260, 100}));
    EXPECT_EQ(g.invalidated[1], (TPixelRect{260, 100, 325, 125}));
}

TEST(GridCore, UpdateCounterDefersRangeAndRepaintToTheEnd)
{
    RecordingGrid g;
    g.SetBoundsSize(300, 200);
    g.ClearRecords();
    g.BeginUpdate();
    g.BeginUpdate();
    g.SetRowCount(1000);
    g.SetColCount(30);
    for (int i = 0; i < 30; ++i)
        g.SetColWidths(i, 40 + i);
    for (int i = 0; i < 20; ++i)
        g.SetRowHeights(i, 20 + i);
    g.EndUpdate();
    EXPECT_EQ(g.rangeComputations, 0);
    EXPECT_EQ(g.refreshes, 0);
    EXPECT_TRUE(g.invalidated.empty());
    g.EndUpdate();
    EXPECT_EQ(g.rangeComputations, 1);
    EXPECT_EQ(g.refreshes, 1);
    EXPECT_TRUE(g.GetScrollInfo(sbVertical).CanScroll());
    g.EndUpdate();   // an unbalanced end does nothing
    EXPECT_EQ(g.rangeComputations, 1);
}

TEST(GridCore, CurrentCellAndAnchorFollowTheRules)
{
    RecordingGrid g;
    RecordingGrid::MakeFixedClient(g, 500, 500);
    g.SetCurrentCell(2, 2, true, true);
    g.SetAnchorCell({4, 3}, false);
    EXPECT_EQ(g.Selection(), (TGridRect{2, 2, 4, 3}));
    EXPECT_EQ(g.Current(), (TGridCoord{2, 2}));
    // A record being edited turns an anchor move into a move of the current cell.
    g.FEditRecord = 7;
    g.SetAnchorCell({3, 4}, false);
    EXPECT_EQ(g.Current(), (TGridCoord{3, 4}));
    EXPECT_EQ(g.Selection(), (TGridRect{3, 4, 3, 4}));
    g.FEditRecord = -1;
    // Without goRangeSelect the anchor always follows.
    g.SetOptions(g.Options() & ~TGridOptions(goRangeSelect));
    g.SetCurrentCell(1, 1, false, true);
    EXPECT_EQ(g.Selection(), (TGridRect{1, 1, 1, 1}));
}

TEST(GridCore, RowSelectSpansWholeRows)
{
    RecordingGrid g;
    g.SetOptions(g.Options() | goRowSelect | goAlwaysShowEditor);
    EXPECT_FALSE(g.Options() & goAlwaysShowEditor);
    EXPECT_EQ(g.Selection(), (TGridRect{1, 1, 4, 1}));
    g.SetCurrentCell(3, 2, true, true);
    EXPECT_EQ(g.Current(), (TGridCoord{1, 2}));
    EXPECT_EQ(g.Selection(), (TGridRect{1, 2, 4, 2}));
    g.SetAnchorCell({2, 4}, false);
    EXPECT_EQ(g.Selection(), (TGridRect{1, 2, 4, 4}));
    g.SetRowCount(3);
    EXPECT_EQ(g.Selection(), (TGridRect{1, 2, 4, 2}));
    g.SetColCount(7);
    EXPECT_EQ(g.Selection(), (TGridRect{1, 2, 6, 2}));
}

TEST(GridCore, MovingAColumnMovesEveryTableOnItsOwn)
{
    RecordingGrid g;
    // An alignment table without a width table still follows its column.
    g.SetColAlignments(1, taRightJustify);
    g.SetTabStops(1, false);
    g.SetCurrentCell(2, 1, true, true);
    g.RelocateColumn(1, 3);
    EXPECT_EQ(g.GetColAlignments(3), taRightJustify);
    EXPECT_EQ(g.GetColAlignments(1), taLeftJustify);
    EXPECT_FALSE(g.GetTabStops(3));
    EXPECT_TRUE(g.GetTabStops(1));
    EXPECT_FALSE(g.HasColWidthTable());
    EXPECT_EQ(g.Current(), (TGridCoord{1, 1}));   // column 2 slid one place towards the old position

    g.SetColWidths(4, 11);
    g.RelocateColumn(4, 1);
    EXPECT_EQ(g.GetColWidths(1), 11);
    EXPECT_EQ(g.GetColWidths(4), 64);
    EXPECT_EQ(g.GetColAlignments(4), taRightJustify);

    g.SetRowHeights(3, 9);
    g.SetCurrentCell(1, 3, true, true);
    g.RelocateRow(3, 1);
    EXPECT_EQ(g.GetRowHeights(1), 9);
    EXPECT_EQ(g.Current(), (TGridCoord{1, 1}));
    EXPECT_EQ(GridError([&] { g.RelocateColumn(0, 5); }), GridMessages::IndexOutOfRange());
}

TEST(GridCore, DeletingAndInsertingLines)
{
    RecordingGrid g;
    g.SetColWidths(2, 33);
    g.DeleteGridColumn(2);
    EXPECT_EQ(g.ColCount(), 4);
    EXPECT_EQ(g.GetColWidths(2), 64);
    g.SetCurrentCell(1, 4, true, true);
    g.DeleteGridRow(2);
    EXPECT_EQ(g.RowCount(), 4);
    EXPECT_EQ(g.Current(), (TGridCoord{1, 3}));

    g.AdjustLineCount(2, 3, true);
    EXPECT_EQ(g.RowCount(), 7);
    EXPECT_EQ(g.Current(), (TGridCoord{1, 6}));
    g.AdjustLineCount(2, -2, true);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.Current(), (TGridCoord{1, 4}));
    EXPECT_EQ(GridError([&] { g.AdjustLineCount(4, -5, true); }), GridMessages::TooManyDeleted());
}

TEST(GridCore, ScalingMultipliesEveryExtent)
{
    RecordingGrid g;
    g.SetColWidths(1, 100);
    g.SetRowHeights(2, 30);
    g.ChangeScale(3, 2);
    EXPECT_EQ(g.DefaultColWidth(), 96);
    EXPECT_EQ(g.GetColWidths(1), 150);
    EXPECT_EQ(g.GetColWidths(0), 96);
    EXPECT_EQ(g.DefaultRowHeight(), 36);
    EXPECT_EQ(g.GetRowHeights(2), 45);
}

TEST(GridCore, SizingZonesSitOnTheLinesOfTheFixedArea)
{
    struct Case
    {
        int x, y;
        TGridState state;
        int index, sizingPos, sizingOfs;
    };
    RecordingGrid g;
    RecordingGrid::MakeFixedClient(g, 500, 500);
    g.SetOptions(g.Options() | goColSizing | goRowSizing);
    // Column 1 ends at 129 (its line follows); the zone is 129-3 .. 129+7-3.
    const Case cases[] = {
        {129, 5, gsColSizing, 1, 129, 0},  {126, 5, gsColSizing, 1, 129, 3},
        {133, 5, gsColSizing, 1, 129, -4}, {125, 5, gsNormal, -1, 0, 0},
        {129, 30, gsNormal, -1, 0, 0},     // below the caption row
        {10, 49, gsRowSizing, 1, 49, 0},   {10, 53, gsRowSizing, 1, 49, -4},
        {10, 20, gsNormal, -1, 0, 0},      // inside the fixed corner
    };
    for (const Case &c : cases) {
        TGridLayout layout = g.CalcLayout();
        TGridState state;
        int index, pos = 0, ofs = 0;
        g.SizingHitTest(c.x, c.y, state, index, pos, ofs, layout);
        EXPECT_EQ(state, c.state) << c.x << "," << c.y;
        EXPECT_EQ(index, c.index) << c.x << "," << c.y;
        if (c.state != gsNormal) {
            EXPECT_EQ(pos, c.sizingPos) << c.x << "," << c.y;
            EXPECT_EQ(ofs, c.sizingOfs) << c.x << "," << c.y;
        }
    }
}

} // namespace
