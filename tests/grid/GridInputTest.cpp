#include "tests/grid/EditGrid.h"

#include <QScrollBar>

#include <gtest/gtest.h>

#include <ostream>

void PrintTo(const TGridCoord &c, std::ostream *os);
void PrintTo(const TGridRect &r, std::ostream *os);

namespace {

TEST(GridInput, KeysMoveTheCurrentCell)
{
    struct Case
    {
        const char *name;
        TGridCoord start;
        int key;
        Qt::KeyboardModifiers modifiers;
        TGridCoord expected;
        TGridRect selection;
    };
    // 5 columns and 8 rows, one fixed of each; columns 1..4, rows 1..7.
    const Case cases[] = {
        {"Right wraps to the next row", {4, 5}, Qt::Key_Right, {}, {1, 6}, {1, 6, 1, 6}},
        {"Right at the last cell stays", {4, 7}, Qt::Key_Right, {}, {4, 7}, {4, 7, 4, 7}},
        {"Left at the first cell stays", {1, 1}, Qt::Key_Left, {}, {1, 1}, {1, 1, 1, 1}},
        {"Left wraps to the row above", {1, 3}, Qt::Key_Left, {}, {4, 2}, {4, 2, 4, 2}},
        {"Tab moves right", {2, 3}, Qt::Key_Tab, {}, {3, 3}, {3, 3, 3, 3}},
        {"Tab at the last cell goes to the first", {4, 7}, Qt::Key_Tab, {}, {1, 1}, {1, 1, 1, 1}},
        {"Shift+Tab wraps and collapses the selection", {1, 3}, Qt::Key_Tab, Qt::ShiftModifier, {4, 2}, {4, 2, 4, 2}},
        {"Shift+Tab at the first cell goes to the last", {1, 1}, Qt::Key_Backtab, Qt::ShiftModifier, {4, 7}, {4, 7, 4, 7}},
        {"Shift+Down extends the selection", {2, 2}, Qt::Key_Down, Qt::ShiftModifier, {2, 3}, {2, 2, 2, 3}},
        {"Up at the top stays", {2, 1}, Qt::Key_Up, {}, {2, 1}, {2, 1, 2, 1}},
        {"Home", {3, 4}, Qt::Key_Home, {}, {1, 4}, {1, 4, 1, 4}},
        {"End", {2, 4}, Qt::Key_End, {}, {4, 4}, {4, 4, 4, 4}},
        {"Ctrl+Home", {3, 4}, Qt::Key_Home, Qt::ControlModifier, {1, 1}, {1, 1, 1, 1}},
        {"Ctrl+End", {2, 2}, Qt::Key_End, Qt::ControlModifier, {4, 7}, {4, 7, 4, 7}},
    };
    for (const Case &c : cases) {
        EditGrid g;
        g.SetRowCount(8);
        g.SetOptions(g.Options() | goTabs);
        g.ShowFocused();
        g.SetCurrentCell(c.start.X, c.start.Y, true, true);
        QTest::keyClick(&g, Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(g.Current(), c.expected) << c.name;
        EXPECT_EQ(g.Selection(), c.selection) << c.name;
    }
}

TEST(GridInput, ArrowsSkipColumnsWithoutTabStops)
{
    EditGrid g;
    g.SetTabStops(2, false);
    g.SetTabStops(3, false);
    g.ShowFocused();
    QTest::keyClick(&g, Qt::Key_Right);
    EXPECT_EQ(g.Current(), (TGridCoord{4, 1}));
    QTest::keyClick(&g, Qt::Key_Left);
    EXPECT_EQ(g.Current(), (TGridCoord{1, 1}));
}

TEST(GridInput, CtrlArrowsScrollTheViewAndPagesMoveByAScreen)
{
    EditGrid g;
    g.SetRowCount(200);
    g.ShowFocused();
    QTest::keyClick(&g, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(g.TopRow(), 2);
    EXPECT_EQ(g.Current(), (TGridCoord{1, 1}));
    QTest::keyClick(&g, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(g.TopRow(), 1);

    const int page = g.CalcLayout().Vert.LastFullVisible - g.TopRow();
    QTest::keyClick(&g, Qt::Key_PageDown);
    EXPECT_EQ(g.Current().Y, 1 + page);
    EXPECT_EQ(g.TopRow(), 1 + page);
    QTest::keyClick(&g, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(g.Current().Y, g.CalcLayout().Vert.LastFullVisible);
}

TEST(GridInput, RowSelectMovesRowsWithLeftAndRight)
{
    EditGrid g;
    g.SetOptions(g.Options() | goRowSelect);
    g.ShowFocused();
    QTest::keyClick(&g, Qt::Key_Right);
    EXPECT_EQ(g.Current(), (TGridCoord{1, 2}));
    EXPECT_EQ(g.Selection(), (TGridRect{1, 2, 4, 2}));
    QTest::keyClick(&g, Qt::Key_Left);
    EXPECT_EQ(g.Current(), (TGridCoord{1, 1}));
}

TEST(GridInput, TypedLetterOpensTheEditorAndEnterClosesIt)
{
    EditGrid g;
    g.SetOptions(g.Options() | goEditing);
    g.cells[{1, 1}] = QStringLiteral("old");
    g.ShowFocused();
    QTest::keyClick(&g, Qt::Key_Q);
    QApplication::processEvents();   // the typed letter is posted to the editor
    ASSERT_TRUE(g.EditorShown());
    EXPECT_TRUE(g.EditorMode());
    EXPECT_EQ(g.Editor()->text(), QStringLiteral("q"));
    EXPECT_EQ(g.cells[(std::pair{1, 1})], QStringLiteral("q"));   // each keystroke reaches the owner
    QTest::keyClick(g.Editor(), Qt::Key_Return);
    EXPECT_FALSE(g.EditorMode());
    EXPECT_FALSE(g.EditorShown());
    EXPECT_EQ(g.cells[(std::pair{1, 1})], QStringLiteral("q"));

    // Enter on the grid opens the editor on the cell's text; F2 too.
    QTest::keyClick(&g, Qt::Key_Return);
    ASSERT_TRUE(g.EditorShown());
    EXPECT_EQ(g.Editor()->selectedText(), QStringLiteral("q"));
    QTest::keyClick(g.Editor(), Qt::Key_Escape);   // passed to the grid: nothing there
    QTest::keyClick(g.Editor(), Qt::Key_Return);
    EXPECT_FALSE(g.EditorShown());
    QTest::keyClick(&g, Qt::Key_F2);
    ASSERT_TRUE(g.EditorShown());
    EXPECT_FALSE(g.Editor()->hasSelectedText());
    EXPECT_EQ(g.Editor()->cursorPosition(), 1);
}

TEST(GridInput, WithoutEditingEnterIsLeftToTheWindow)
{
    EditGrid g;
    g.ShowFocused();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(&g, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(g.EditorMode());
}

TEST(GridInput, ClickAndDragSelectsARectangleWithoutScrollingTheClickedCell)
{
    EditGrid g;
    g.SetRowCount(100);
    g.SetOptions(g.Options() | goEditing);
    g.ShowFocused();
    const TGridLayout layout = g.CalcLayout();
    const int partRow = layout.Vert.LastFullVisible + 1;   // shown only in part
    const QRect part = g.CellRect(2, partRow).ToQRect();
    g.Press(QPoint(part.center().x(), part.top() + 2));
    EXPECT_EQ(g.Current(), (TGridCoord{2, partRow}));
    EXPECT_EQ(g.TopRow(), 1);
    g.Drag(g.CenterOf(3, partRow - 2));
    g.Release(g.CenterOf(3, partRow - 2));
    EXPECT_EQ(g.Selection(), (TGridRect{2, partRow - 2, 3, partRow}));
    EXPECT_EQ(g.Current(), (TGridCoord{2, partRow}));
    EXPECT_FALSE(g.DragTimerId() > 0);

    // Without goEditing the clicked cell is brought into view.
    g.SetOptions(g.Options() & ~TGridOptions(goEditing));
    g.Press(QPoint(part.center().x(), part.top() + 2));
    g.Release(QPoint(part.center().x(), part.top() + 2));
    EXPECT_EQ(g.TopRow(), 2);
}

TEST(GridInput, HoldingBelowTheCellsExtendsOneRowPerTick)
{
    EditGrid g;
    g.SetRowCount(100);
    g.ShowFocused();
    g.Press(g.CenterOf(1, 3));
    ASSERT_GT(g.DragTimerId(), 0);
    const QPoint below(g.CenterOf(1, 3).x(), g.viewport()->height() + 20);
    g.Drag(below);
    const int anchorAfterMove = g.Anchor().Y;
    for (int i = 0; i < 15; ++i)
        g.TimerTick(g.DragTimerId());
    EXPECT_EQ(g.Anchor().Y, anchorAfterMove + 15);
    EXPECT_EQ(g.CalcLayout().Vert.LastFullVisible, g.Anchor().Y);   // scrolled along
    EXPECT_EQ(g.Current(), (TGridCoord{1, 3}));
    g.Release(below);
    EXPECT_FALSE(g.DragTimerId() > 0);
    g.TimerTick(0);   // no drag: nothing
    EXPECT_EQ(g.Anchor().Y, anchorAfterMove + 15);
}

TEST(GridInput, DraggingAColumnLineResizesIt)
{
    EditGrid g;
    g.SetOptions(g.Options() | goColSizing | goRowSizing);
    g.ShowFocused();
    // Column 1 ends at 129 in the caption row.
    g.Press(QPoint(129, 10));
    g.Drag(QPoint(160, 10));
    g.Release(QPoint(160, 10));
    EXPECT_EQ(g.GetColWidths(1), 95);
    // Down to one pixel or less: the old width stays.
    g.Press(QPoint(160, 10));
    g.Drag(QPoint(66, 10));
    g.Release(QPoint(66, 10));
    EXPECT_EQ(g.GetColWidths(1), 95);
    // Rows from the fixed column.
    g.Press(QPoint(10, 49));
    g.Drag(QPoint(10, 70));
    g.Release(QPoint(10, 70));
    EXPECT_EQ(g.GetRowHeights(1), 45);
}

TEST(GridInput, DraggingACaptionMovesTheColumn)
{
    EditGrid g;
    g.SetColCount(6);
    g.SetOptions(g.Options() | goColMoving);
    std::vector<std::pair<int, int>> moves;
    g.OnColumnMoved = [&](TCustomDrawGridEx *, int from, int to) { moves.emplace_back(from, to); };
    g.SetColWidths(1, 50);
    g.ShowFocused();
    g.Press(g.CenterOf(1, 0));
    g.Drag(g.CenterOf(3, 0));
    g.TimerTick(g.DragTimerId());   // the caption row is tracked by the drag timer
    g.Drag(g.CenterOf(3, 2));       // and the scrolling rows by the moves
    g.Release(g.CenterOf(3, 2));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], (std::pair{1, 3}));
    EXPECT_EQ(g.GetColWidths(3), 50);
    EXPECT_EQ(g.GetColWidths(1), 64);
}

TEST(GridInput, FixedCellClicksAreReportedOnReleaseOverAFixedCell)
{
    EditGrid g;
    g.SetOptions(g.Options() | goFixedRowClick);
    std::vector<TGridCoord> clicks;
    g.OnFixedCellClick = [&](TCustomGridEx *, int col, int row) { clicks.push_back({col, row}); };
    g.ShowFocused();
    g.Hover(g.CenterOf(2, 0));
    g.Press(g.CenterOf(2, 0));
    g.Release(g.CenterOf(2, 0));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], (TGridCoord{2, 0}));
    // Released over a scrolling cell: no click.
    g.Hover(g.CenterOf(3, 0));
    g.Press(g.CenterOf(3, 0));
    g.Release(g.CenterOf(3, 2));
    EXPECT_EQ(clicks.size(), 1u);
    // The current cell never moved.
    EXPECT_EQ(g.Current(), (TGridCoord{1, 1}));
}

TEST(GridInput, DoubleClickReachesTheGrid)
{
    EditGrid g;
    g.ShowFocused();
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, g.CenterOf(2, 2));
    EXPECT_EQ(g.dblClicks, 1);
}

TEST(GridInput, TouchPanScrollsWholeLines)
{
    EditGrid g;
    g.SetRowCount(100);
    g.ShowFocused();
    g.PanTo(QPoint(100, 200), true);
    g.PanTo(QPoint(100, 190), false);   // less than a row of 24 pixels: wait
    EXPECT_EQ(g.TopRow(), 1);
    g.PanTo(QPoint(100, 140), false);   // 60 pixels up: two rows down
    EXPECT_EQ(g.TopRow(), 3);
    g.PanTo(QPoint(100, 250), false);   // down again: rows up
    EXPECT_LT(g.TopRow(), 3);
}

} // namespace
