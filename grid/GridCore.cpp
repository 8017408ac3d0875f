#include "grid/GridCore.h"

#include <algorithm>
#include <utility>

namespace {

// Where a position inside a moved range of lines ends up.
int ShiftedPosition(int pos, int fromIndex, int toIndex)
{
    if (pos == fromIndex)
        return toIndex;
    if (fromIndex < toIndex && pos > fromIndex && pos <= toIndex)
        return pos - 1;
    if (fromIndex > toIndex && pos >= toIndex && pos < fromIndex)
        return pos + 1;
    return pos;
}

} // namespace

int TGridCore::TScrollInfo::MaxPos() const
{
    return std::max(Min, Max - std::max(Page - 1, 0));
}

TGridCore::TGridCore()
    : FOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect | goFixedRowDefAlign)
{
    FHeadlessWidth = FColCount * FDefaultColWidth;
    FHeadlessHeight = FRowCount * FDefaultRowHeight;
    FTopLeft = {FFixedCols, FFixedRows};
    FCurrent = FTopLeft;
    FAnchor = FTopLeft;
}

TGridCore::~TGridCore() = default;

// ---------------------------------------------------------------- counts

void TGridCore::SetColCount(int value)
{
    if (value == FColCount)
        return;
    value = std::max(value, 1);
    if (FFixedCols >= value)
        SetFixedCols(value - 1);
    ResizeGrid(value, FRowCount);
    if (FOptions & goRowSelect) {
        FAnchor.X = FColCount - 1;
        InvalidateClient();
    }
}

void TGridCore::SetRowCount(int value)
{
    if (value == FRowCount)
        return;
    value = std::max(value, 1);
    if (FFixedRows >= value)
        SetFixedRows(value - 1);
    ResizeGrid(FColCount, value);
}

void TGridCore::SetFixedCols(int value)
{
    if (value == FFixedCols)
        return;
    if (value < 0)
        throw EInvalidGridOperation(GridMessages::IndexOutOfRange());
    if (value >= FColCount)
        throw EInvalidGridOperation(GridMessages::FixedColsTooBig());
    FFixedCols = value;
    ResetPositions();
    RefreshGrid();
}

void TGridCore::SetFixedRows(int value)
{
    if (value == FFixedRows)
        return;
    if (value < 0)
        throw EInvalidGridOperation(GridMessages::IndexOutOfRange());
    if (value >= FRowCount)
        throw EInvalidGridOperation(GridMessages::FixedRowsTooBig());
    FFixedRows = value;
    ResetPositions();
    RefreshGrid();
}

void TGridCore::SetOptions(TGridOptions value)
{
    if (value == FOptions)
        return;
    if (value & goRowSelect)
        value &= ~TGridOptions(goAlwaysShowEditor);
    FOptions = value;
    if (!FEditorMode) {
        if (FOptions & goAlwaysShowEditor)
            OpenEditor();
        else
            CloseEditor();
    }
    if (FOptions & goRowSelect)
        SetCurrentCell(FCurrent.X, FCurrent.Y, true, false);
    RefreshGrid();
}

void TGridCore::SetScrollBars(TScrollStyle value)
{
    if (value == FScrollBars)
        return;
    FScrollBars = value;
    // A bar the grid no longer has is empty (hidden).
    for (TScrollBarKind bar : {sbHorizontal, sbVertical}) {
        if (!HasBar(bar) && Bar(bar) != TScrollInfo{}) {
            Bar(bar) = TScrollInfo{};
            ScrollBarChanged(bar);
        }
    }
    UpdateScrollRange();
}

void TGridCore::SetGridLineWidth(int value)
{
    if (value == FGridLineWidth)
        return;
    FGridLineWidth = value;
    RefreshGrid();
}

void TGridCore::ResizeGrid(int newColCount, int newRowCount)
{
    TGridLayout oldLayout;
    const bool hadWindow = HandleAllocated();
    if (hadWindow)
        oldLayout = CalcLayout();
    const int oldColCount = FColCount;
    const int oldRowCount = FRowCount;
    const int oldFixedCols = FFixedCols;
    const int oldFixedRows = FFixedRows;
    FColCount = newColCount;
    FRowCount = newRowCount;
    // The invariant is fixed < count, so a count equal to the fixed count lowers it too.
    if (FFixedCols >= newColCount)
        FFixedCols = newColCount - 1;
    if (FFixedRows >= newRowCount)
        FFixedRows = newRowCount - 1;
    try {
        ResizeGuarded();
    } catch (...) {
        FColCount = oldColCount;
        FRowCount = oldRowCount;
        FFixedCols = oldFixedCols;
        FFixedRows = oldFixedRows;
        ResizeGuarded();
        RefreshGrid();
        throw;
    }
    if (!IsUpdating()) {
        if (hadWindow) {
            if (FTopLeft.X != oldLayout.Horz.FirstScrollCell || FTopLeft.Y != oldLayout.Vert.FirstScrollCell) {
                RefreshGrid();
            } else {
                const TGridLayout layout = CalcLayout();
                const int cw = ClientWidth();
                const int ch = ClientHeight();
                const int col = std::min(oldLayout.Horz.LastFullVisible, layout.Horz.LastFullVisible);
                const int row = std::min(oldLayout.Vert.LastFullVisible, layout.Vert.LastFullVisible);
                InvalidateClientRect({LinePos(layout.Horz, true, col), 0, cw, ch});
                InvalidateClientRect({0, LinePos(layout.Vert, false, row), cw, ch});
            }
        }
        UpdateScrollRange();
    }
    GridSizeChanged(oldColCount, oldRowCount);
}

// The part of a resize that is undone when it fails: the tables follow the
// counts, and the current cell, anchor and view are brought inside them.
void TGridCore::ResizeGuarded()
{
    auto follow = [](TExtentTable &table, int count, std::int32_t def) {
        if (!table.empty())
            ChangeExtents(table, count - int(table.size()), int(table.size()), def);
    };
    follow(FColWidths, FColCount, FDefaultColWidth);
    follow(FTabStops, FColCount, 1);
    follow(FColAlignments, FColCount, FDefaultColAlignment);
    follow(FRowHeights, FRowCount, FDefaultRowHeight);

    // A view that starts beyond the last line would show no cells at all,
    // also on a grid without scroll bars (whose range step never clamps it).
    ClampTopLeftToCounts();

    TGridCoord cell{std::clamp(FCurrent.X, FFixedCols, FColCount - 1), std::clamp(FCurrent.Y, FFixedRows, FRowCount - 1)};
    if (!(cell == FCurrent)) {
        SetCurrentCell(cell.X, cell.Y, true, true);
        if (!(FCurrent == cell) && (FCurrent.X >= FColCount || FCurrent.Y >= FRowCount))
            FCurrent = cell;   // a refusing CanSelectCell must not leave the cell outside the grid
    }
    TGridCoord anchor = FCurrent;
    if (FOptions & goRowSelect)
        anchor.X = FColCount - 1;
    if (!(FAnchor == anchor))
        FAnchor = anchor;
}

void TGridCore::ClampTopLeftToCounts()
{
    const bool badX = FTopLeft.X < FFixedCols || FTopLeft.X >= FColCount;
    const bool badY = FTopLeft.Y < FFixedRows || FTopLeft.Y >= FRowCount;
    if (!badX && !badY)
        return;
    const TGridCoord m = MaxTopLeftFor({FColCount - 1, FRowCount - 1});
    if (badX)
        FTopLeft.X = std::clamp(FTopLeft.X, FFixedCols, std::max(FFixedCols, m.X));
    if (badY)
        FTopLeft.Y = std::clamp(FTopLeft.Y, FFixedRows, std::max(FFixedRows, m.Y));
}

void TGridCore::AdjustLineCount(int index, int amount, bool rows)
{
    if (amount == 0)
        return;
    const int oldColCount = FColCount;
    const int oldRowCount = FRowCount;
    const int count = rows ? FRowCount : FColCount;
    const int fixed = rows ? FFixedRows : FFixedCols;
    if (count + amount < index || count + amount <= fixed)
        throw EInvalidGridOperation(GridMessages::TooManyDeleted());
    if (index < 0 || index > count)
        throw EInvalidGridOperation(GridMessages::IndexOutOfRange());
    if (rows) {
        if (!FRowHeights.empty())
            ChangeExtents(FRowHeights, amount, index, FDefaultRowHeight);
        FRowCount += amount;
    } else {
        // Every column table keeps the column count, or a read past its end would follow.
        if (!FColWidths.empty())
            ChangeExtents(FColWidths, amount, index, FDefaultColWidth);
        if (!FTabStops.empty())
            ChangeExtents(FTabStops, amount, index, 1);
        if (!FColAlignments.empty())
            ChangeExtents(FColAlignments, amount, index, FDefaultColAlignment);
        FColCount += amount;
    }
    auto moved = [&](int pos) {
        if (pos < index)
            return pos;
        if (amount < 0 && pos < index - amount)
            return index;
        return pos + amount;
    };
    TGridCoord cell = FCurrent;
    if (rows)
        cell.Y = moved(cell.Y);
    else
        cell.X = moved(cell.X);
    cell.X = std::clamp(cell.X, FFixedCols, FColCount - 1);
    cell.Y = std::clamp(cell.Y, FFixedRows, FRowCount - 1);
    ClampTopLeftToCounts();
    // The lines from `index` on changed place; they are painted again rather
    // than moved, which shows the same.
    if (HandleAllocated()) {
        const TGridLayout layout = CalcLayout();
        const int cw = ClientWidth();
        const int ch = ClientHeight();
        if (rows) {
            const int start = index < layout.Vert.FirstScrollCell && index >= layout.Vert.FixedCount
                                  ? layout.Vert.FixedEnd
                                  : LinePos(layout.Vert, false, std::min(index, FRowCount - 1));
            InvalidateClientRect({0, start, cw, ch});
        } else {
            const int start = index < layout.Horz.FirstScrollCell && index >= layout.Horz.FixedCount
                                  ? layout.Horz.FixedEnd
                                  : LinePos(layout.Horz, true, std::min(index, FColCount - 1));
            InvalidateClientRect(IsRightToLeft() ? TPixelRect{0, 0, cw - start, ch} : TPixelRect{start, 0, cw, ch});
        }
    }
    GridSizeChanged(oldColCount, oldRowCount);
    if (!(cell == FCurrent))
        SetCurrentCell(cell.X, cell.Y, true, true);
}

void TGridCore::DeleteGridColumn(int col)
{
    RelocateColumn(col, FColCount - 1);
    SetColCount(FColCount - 1);
}

void TGridCore::DeleteGridRow(int row)
{
    RelocateRow(row, FRowCount - 1);
    SetRowCount(FRowCount - 1);
}

// ---------------------------------------------------------------- extent tables

void TGridCore::ChangeExtents(TExtentTable &table, int amount, int index, std::int32_t defaultValue)
{
    if (amount == 0)
        return;
    const int oldCount = int(table.size());
    if (index < 0 || index > oldCount)
        throw EInvalidGridOperation(GridMessages::IndexOutOfRange());
    const std::int64_t newCount = std::int64_t(oldCount) + amount;
    if (newCount < 0)
        throw EInvalidGridOperation(GridMessages::TooManyDeleted());
    if (newCount > MaxExtentCount)
        throw EInvalidGridOperation(GridMessages::TooLarge());
    if (newCount == 0) {
        TExtentTable().swap(table);
        return;
    }
    table.resize(size_t(newCount));
    std::fill(table.begin() + std::min<std::int64_t>(index, newCount), table.end(), defaultValue);
}

void TGridCore::MoveExtent(TExtentTable &table, int fromIndex, int toIndex)
{
    if (table.empty() || fromIndex == toIndex)
        return;
    if (fromIndex < toIndex)
        std::rotate(table.begin() + fromIndex, table.begin() + fromIndex + 1, table.begin() + toIndex + 1);
    else
        std::rotate(table.begin() + toIndex, table.begin() + fromIndex, table.begin() + fromIndex + 1);
}

void TGridCore::EnsureTable(TExtentTable &table, int count, std::int32_t defaultValue)
{
    if (table.empty())
        table.assign(size_t(count), defaultValue);
}

void TGridCore::CheckColIndex(int index) const
{
    if (index < 0 || index >= FColCount)
        throw EInvalidGridOperation(GridMessages::IndexOutOfRange());
}

int TGridCore::GetColWidths(int index) const
{
    if (!FColWidths.empty() && index >= 0 && index < FColCount)
        return FColWidths[size_t(index)];
    return FDefaultColWidth;
}

int TGridCore::GetRowHeights(int index) const
{
    if (!FRowHeights.empty() && index >= 0 && index < FRowCount)
        return FRowHeights[size_t(index)];
    return FDefaultRowHeight;
}

bool TGridCore::GetTabStops(int index) const
{
    if (!FTabStops.empty() && index >= 0 && index < FColCount)
        return FTabStops[size_t(index)] != 0;
    return true;
}

TAlignment TGridCore::GetColAlignments(int index) const
{
    if (!FColAlignments.empty() && index >= 0 && index < FColCount)
        return TAlignment(FColAlignments[size_t(index)]);
    return FDefaultColAlignment;
}

TAlignment TGridCore::GetCellAlignments(int col, int row) const
{
    if ((col < FFixedCols && (FOptions & goFixedColDefAlign)) || (row < FFixedRows && (FOptions & goFixedRowDefAlign)))
        return FDefaultColAlignment;
    return GetColAlignments(col);
}

void TGridCore::SetColWidths(int index, int value)
{
    EnsureTable(FColWidths, FColCount, FDefaultColWidth);
    CheckColIndex(index);
    if (value == FColWidths[size_t(index)])
        return;
    if (FAlignSuspended == 0)
        RefreshGrid();
    FColWidths[size_t(index)] = value;
    if (!IsUpdating())
        AfterColumnWidthsChange();
}

void TGridCore::SetRowHeights(int index, int value)
{
    EnsureTable(FRowHeights, FRowCount, FDefaultRowHeight);
    if (index < 0 || index >= FRowCount)
        throw EInvalidGridOperation(GridMessages::IndexOutOfRange());
    if (value == FRowHeights[size_t(index)])
        return;
    if (FAlignSuspended == 0)
        RefreshGrid();
    FRowHeights[size_t(index)] = value;
    AfterRowHeightsChange();
}

void TGridCore::SetTabStops(int index, bool value)
{
    EnsureTable(FTabStops, FColCount, 1);
    CheckColIndex(index);
    FTabStops[size_t(index)] = value ? 1 : 0;
}

void TGridCore::SetColAlignments(int index, TAlignment value)
{
    EnsureTable(FColAlignments, FColCount, FDefaultColAlignment);
    CheckColIndex(index);
    FColAlignments[size_t(index)] = value;
    InvalidateGridColumn(index);
}

void TGridCore::SetDefaultColWidth(int value)
{
    TExtentTable().swap(FColWidths);
    FDefaultColWidth = value;
    AfterColumnWidthsChange();
    RefreshGrid();
}

void TGridCore::SetDefaultRowHeight(int value)
{
    TExtentTable().swap(FRowHeights);
    FDefaultRowHeight = value;
    AfterRowHeightsChange();
    RefreshGrid();
}

std::int64_t TGridCore::SumExtents(bool horz, int from, int to, int lineWidth) const
{
    if (to <= from)
        return 0;
    const TExtentTable &table = horz ? FColWidths : FRowHeights;
    if (table.empty())
        return std::int64_t(to - from) * ((horz ? FDefaultColWidth : FDefaultRowHeight) + lineWidth);
    std::int64_t sum = 0;
    for (int i = from; i < to; ++i)
        sum += LineExtent(horz, i) + lineWidth;
    return sum;
}

void TGridCore::RelocateColumn(int fromIndex, int toIndex)
{
    if (fromIndex == toIndex)
        return;
    CheckColIndex(fromIndex);
    CheckColIndex(toIndex);
    // Each table moves on its own, so an alignment or tab-stop table follows
    // its column also when no width was ever set.
    MoveExtent(FColWidths, fromIndex, toIndex);
    MoveExtent(FTabStops, fromIndex, toIndex);
    MoveExtent(FColAlignments, fromIndex, toIndex);
    FCurrent.X = ShiftedPosition(FCurrent.X, fromIndex, toIndex);
    FAnchor.X = ShiftedPosition(FAnchor.X, fromIndex, toIndex);
    if (FInplaceCol != -1)
        FInplaceCol = ShiftedPosition(FInplaceCol, fromIndex, toIndex);
    InvalidateGridRect({std::min(fromIndex, toIndex), 0, std::max(fromIndex, toIndex), FRowCount - 1});
    AfterColumnMove(fromIndex, toIndex);
    if (!FColWidths.empty())
        AfterColumnWidthsChange();
    InvalidateEditor();
}

void TGridCore::RelocateRow(int fromIndex, int toIndex)
{
    if (fromIndex < 0 || fromIndex >= FRowCount || toIndex < 0 || toIndex >= FRowCount)
        throw EInvalidGridOperation(GridMessages::IndexOutOfRange());
    MoveExtent(FRowHeights, fromIndex, toIndex);
    FCurrent.Y = ShiftedPosition(FCurrent.Y, fromIndex, toIndex);
    FAnchor.Y = ShiftedPosition(FAnchor.Y, fromIndex, toIndex);
    if (FInplaceRow != -1)
        FInplaceRow = ShiftedPosition(FInplaceRow, fromIndex, toIndex);
    AfterRowMove(fromIndex, toIndex);
    if (!FRowHeights.empty())
        AfterRowHeightsChange();
    InvalidateEditor();
}

void TGridCore::ChangeScale(int m, int d)
{
    if (m == d || d == 0)
        return;
    ++FAlignSuspended;
    FDefaultColWidth = MulDiv(FDefaultColWidth, m, d);
    for (std::int32_t &w : FColWidths)
        w = MulDiv(w, m, d);
    FDefaultRowHeight = MulDiv(FDefaultRowHeight, m, d);
    for (std::int32_t &h : FRowHeights)
        h = MulDiv(h, m, d);
    --FAlignSuspended;
    UpdateScrollRange();
    RefreshGrid();
}

// ---------------------------------------------------------------- layout

void TGridCore::CalcAxis(TGridAxisLayout &axis, bool horz) const
{
    const bool lines = horz ? bool(FOptions & (goFixedVertLine | goVertLine))
                            : bool(FOptions & (goFixedHorzLine | goHorzLine));
    axis.LineWidth = lines ? FGridLineWidth : 0;
    axis.FixedCount = horz ? FFixedCols : FFixedRows;
    axis.FixedEnd = int(SumExtents(horz, 0, axis.FixedCount, axis.LineWidth));
    axis.FirstScrollCell = horz ? FTopLeft.X : FTopLeft.Y;
    axis.CellCount = horz ? FColCount : FRowCount;
    axis.CellsEnd = axis.FixedEnd;
    axis.FullVisibleEnd = axis.FixedEnd;
    axis.LastFullVisible = axis.FirstScrollCell;
    for (int i = axis.FirstScrollCell; i < axis.CellCount; ++i) {
        axis.CellsEnd += LineExtent(horz, i) + axis.LineWidth;
        if (axis.CellsEnd > axis.ClientExtent + axis.LineWidth) {
            axis.CellsEnd = axis.ClientExtent;
            break;
        }
        axis.LastFullVisible = i;
        axis.FullVisibleEnd = axis.CellsEnd;
    }
}

TGridLayout TGridCore::CalcLayoutFor(int clientWidth, int clientHeight) const
{
    TGridLayout layout;
    layout.Horz.ClientExtent = clientWidth;
    layout.Vert.ClientExtent = clientHeight;
    CalcAxis(layout.Horz, true);
    CalcAxis(layout.Vert, false);
    return layout;
}

TGridLayout TGridCore::CalcLayout() const
{
    return CalcLayoutFor(ClientWidth(), ClientHeight());
}

int TGridCore::CellAtAxis(const TGridAxisLayout &axis, bool horz, int pos) const
{
    if (horz && IsRightToLeft())
        pos = axis.ClientExtent - pos;
    int end;
    int first;
    int last;
    if (pos < axis.FixedEnd) {
        end = 0;
        first = 0;
        last = axis.FixedCount;
    } else {
        end = axis.FixedEnd;
        first = axis.FirstScrollCell;
        last = axis.CellCount;
    }
    for (int i = first; i < last; ++i) {
        end += LineExtent(horz, i) + axis.LineWidth;
        if (end > pos)
            return i;
    }
    return -1;
}

TGridCoord TGridCore::MouseCoord(int x, int y) const
{
    const TGridLayout layout = CalcLayout();
    TGridCoord c{CellAtAxis(layout.Horz, true, x), CellAtAxis(layout.Vert, false, y)};
    if (c.X == -1)
        c.Y = -1;
    if (c.Y == -1)
        c.X = -1;
    return c;
}

void TGridCore::MouseToCell(int x, int y, int &col, int &row) const
{
    const TGridCoord c = MouseCoord(x, y);
    col = c.X;
    row = c.Y;
}

int TGridCore::MaxTopLeftAxis(const TGridAxisLayout &axis, bool horz, int line) const
{
    if (line < axis.FixedCount)
        return line;
    int room = axis.ClientExtent + axis.LineWidth - axis.FixedEnd;
    int result = line;
    for (int i = line; i >= axis.FixedCount; --i) {
        const int extent = LineExtent(horz, i);
        if (extent > 0) {
            room -= extent + axis.LineWidth;
            if (room < 0)
                break;
        }
        result = i;
    }
    return result;
}

TGridCoord TGridCore::MaxTopLeftFor(TGridCoord line, const TGridLayout &layout) const
{
    return {MaxTopLeftAxis(layout.Horz, true, line.X), MaxTopLeftAxis(layout.Vert, false, line.Y)};
}

int TGridCore::LinePos(const TGridAxisLayout &axis, bool horz, int line) const
{
    if (line < axis.FixedCount)
        return int(SumExtents(horz, 0, line, axis.LineWidth));
    if (line < axis.FirstScrollCell)
        return 0;
    std::int64_t pos = axis.FixedEnd;
    for (int i = axis.FirstScrollCell; i < line; ++i) {
        pos += LineExtent(horz, i) + axis.LineWidth;
        if (pos > axis.ClientExtent)
            return 0;
    }
    return int(pos);
}

bool TGridCore::AxisToPixels(const TGridAxisLayout &axis, bool horz, int start, int end, bool includeLines,
                             int &from, int &to) const
{
    if (start >= axis.FixedCount && start < axis.FirstScrollCell) {
        if (end < axis.FirstScrollCell)
            return false;
        start = axis.FirstScrollCell;
    }
    if (end > axis.LastFullVisible) {
        end = std::min(axis.LastFullVisible + 1, axis.CellCount - 1);
        if (end > start && end >= axis.FixedCount && LinePos(axis, horz, end) == 0)
            --end;
    }
    from = LinePos(axis, horz, start);
    int endPos = LinePos(axis, horz, end);
    if (endPos == 0)
        endPos = from;
    to = std::min(endPos + LineExtent(horz, end), axis.ClientExtent);
    if (includeLines)
        to += axis.LineWidth;
    return true;
}

TPixelRect TGridCore::GridRectToClient(const TGridRect &rect, bool includeLines, bool mirrorRightToLeft) const
{
    if (rect.Right < rect.Left || rect.Bottom < rect.Top)
        return {};
    const TGridLayout layout = CalcLayout();
    if (rect.Left > layout.Horz.LastFullVisible + 1 || rect.Top > layout.Vert.LastFullVisible + 1)
        return {};
    TPixelRect r;
    if (!AxisToPixels(layout.Horz, true, rect.Left, rect.Right, includeLines, r.Left, r.Right)
        || !AxisToPixels(layout.Vert, false, rect.Top, rect.Bottom, includeLines, r.Top, r.Bottom))
        return {};
    if (mirrorRightToLeft && IsRightToLeft()) {
        const int cw = layout.Horz.ClientExtent;
        r = {cw - r.Right, r.Top, cw - r.Left, r.Bottom};
    }
    return r;
}

TPixelRect TGridCore::CellRect(int col, int row) const
{
    return GridRectToClient({col, row, col, row}, false);
}

int TGridCore::VisibleColCount() const
{
    return CalcLayout().Horz.LastFullVisible - FTopLeft.X + 1;
}

int TGridCore::VisibleRowCount() const
{
    return CalcLayout().Vert.LastFullVisible - FTopLeft.Y + 1;
}

// ---------------------------------------------------------------- current cell and selection

void TGridCore::SetCurrentCell(int col, int row, bool moveAnchor, bool show)
{
    if (col < FFixedCols || col >= FColCount || row < FFixedRows || row >= FRowCount)
        throw EInvalidGridOperation(GridMessages::IndexOutOfRange());
    if (!CanSelectCell(col, row))
        return;
    const TGridRect oldSelection = Selection();
    const TGridCoord oldCurrent = FCurrent;
    FCurrent = {col, row};
    if (!(FOptions & goAlwaysShowEditor))
        CloseEditor();
    if (moveAnchor || !(FOptions & goRangeSelect)) {
        FAnchor = FCurrent;
        if (FOptions & goRowSelect)
            FAnchor.X = FColCount - 1;
    }
    if (FOptions & goRowSelect)
        FCurrent.X = FFixedCols;
    if (show)
        ScrollCellIntoView(FCurrent);
    RepaintSelectionChange(oldSelection);
    InvalidateGridCell(oldCurrent.X, oldCurrent.Y);
    InvalidateGridCell(FCurrent.X, FCurrent.Y);
}

void TGridCore::SetAnchorCell(TGridCoord newAnchor, bool show)
{
    if (!(FOptions & goRangeSelect) || FEditorMode || FEditRecord != -1) {
        SetCurrentCell(newAnchor.X, newAnchor.Y, true, true);
        return;
    }
    const TGridRect oldSelection = Selection();
    FAnchor = newAnchor;
    if (FOptions & goRowSelect)
        FAnchor.X = FColCount - 1;
    if (show)
        ScrollCellIntoView(FAnchor);
    RepaintSelectionChange(oldSelection);
}

void TGridCore::GoToCell(int col, int row, bool moveAnchor)
{
    SetCurrentCell(col, row, moveAnchor, true);
    InvalidateEditor();
    Click();
}

void TGridCore::SetCol(int value)
{
    if (value != FCurrent.X)
        GoToCell(value, FCurrent.Y, true);
}

void TGridCore::SetRow(int value)
{
    if (value != FCurrent.Y)
        GoToCell(FCurrent.X, value, true);
}

void TGridCore::ResetPositions()
{
    FTopLeft = {FFixedCols, FFixedRows};
    FCurrent = FTopLeft;
    FAnchor = FTopLeft;
    if (FOptions & goRowSelect)
        FAnchor.X = FColCount - 1;
}

void TGridCore::SetSelection(const TGridRect &value)
{
    const TGridRect oldSelection = Selection();
    FAnchor = value.TopLeft();
    FCurrent = value.BottomRight();
    RepaintSelectionChange(oldSelection);
}

void TGridCore::RepaintSelectionChange(const TGridRect &oldSelection)
{
    if (!HandleAllocated())
        return;
    const TPixelRect oldRect = GridRectToClient(oldSelection, true);
    const TPixelRect newRect = GridRectToClient(Selection(), true);
    if (!oldRect.Intersects(newRect)) {
        InvalidateClientRect(oldRect);
        InvalidateClientRect(newRect);
        return;
    }
    const TPixelRect u{std::min(oldRect.Left, newRect.Left), std::min(oldRect.Top, newRect.Top),
                       std::max(oldRect.Right, newRect.Right), std::max(oldRect.Bottom, newRect.Bottom)};
    const TPixelRect i{std::max(oldRect.Left, newRect.Left), std::max(oldRect.Top, newRect.Top),
                       std::min(oldRect.Right, newRect.Right), std::min(oldRect.Bottom, newRect.Bottom)};
    const TPixelRect strips[] = {
        {u.Left, u.Top, i.Left, u.Bottom},
        {i.Left, u.Top, i.Right, i.Top},
        {i.Right, u.Top, u.Right, u.Bottom},
        {i.Left, i.Bottom, i.Right, u.Bottom},
    };
    for (const TPixelRect &strip : strips) {
        if (!strip.IsEmpty())
            InvalidateClientRect(strip);
    }
}

// ---------------------------------------------------------------- invalidation and updates

void TGridCore::RefreshGrid()
{
    if (!IsUpdating())
        InvalidateClient();
}

void TGridCore::InvalidateGridRect(const TGridRect &rect)
{
    if (!HandleAllocated())
        return;
    const TPixelRect r = GridRectToClient(rect, true);
    if (!r.IsEmpty())
        InvalidateClientRect(r);
}

void TGridCore::InvalidateGridCell(int col, int row)
{
    InvalidateGridRect({col, row, col, row});
}

void TGridCore::InvalidateGridColumn(int col)
{
    InvalidateGridRect({col, 0, col, FRowCount - 1});
}

void TGridCore::InvalidateGridRow(int row)
{
    InvalidateGridRect({0, row, FColCount - 1, row});
}

void TGridCore::InvalidateClientRect(const TPixelRect &)
{
}

void TGridCore::InvalidateClient()
{
}

void TGridCore::ScrollClientRect(int, int, const TPixelRect &)
{
}

void TGridCore::EndUpdate()
{
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0) {
        UpdateScrollRange();
        RefreshGrid();
    }
}

void TGridCore::SetBoundsSize(int width, int height)
{
    FHeadlessWidth = width;
    FHeadlessHeight = height;
    UpdateScrollRange();
}

int TGridCore::ClientWidth() const
{
    const bool vertShown = HasBar(sbVertical) && FVertScroll.CanScroll();
    return std::max(0, FHeadlessWidth - (vertShown ? ScrollBarExtent(sbVertical) : 0));
}

int TGridCore::ClientHeight() const
{
    const bool horzShown = HasBar(sbHorizontal) && FHorzScroll.CanScroll();
    return std::max(0, FHeadlessHeight - (horzShown ? ScrollBarExtent(sbHorizontal) : 0));
}

// ---------------------------------------------------------------- editor state

void TGridCore::SetEditorMode(bool value)
{
    if (value) {
        OpenEditor();
        DeselectEditor();
    } else {
        CloseEditor();
    }
}

void TGridCore::OpenEditor()
{
    FEditorMode = true;
    SyncEditor();
}

void TGridCore::CloseEditor()
{
    FEditorMode = false;
    HideEditorWindow();
}

void TGridCore::SyncEditor()
{
    if (!CanShowEditor())
        FEditorMode = false;
}

void TGridCore::HideEditorWindow()
{
    FInplaceCol = -1;
    FInplaceRow = -1;
}

void TGridCore::InvalidateEditor()
{
    FInplaceCol = -1;
    FInplaceRow = -1;
    SyncEditor();
}

// ---------------------------------------------------------------- hooks

bool TGridCore::SizingHitTest(int x, int y, TGridState &state, int &index, int &sizingPos, int &sizingOfs,
                              TGridLayout &layout) const
{
    state = gsNormal;
    index = -1;
    if (!(FOptions & (goRowSizing | goColSizing)))
        return false;
    layout.Horz.ClientExtent = ClientWidth();
    layout.Vert.ClientExtent = ClientHeight();
    const bool rtl = IsRightToLeft();
    const int cw = layout.Horz.ClientExtent;

    auto testAxis = [&](const TGridAxisLayout &axis, bool horz, int pos, TGridState sizingState) {
        const int w = axis.LineWidth;
        const int d = w <= 6 ? (7 - w) / 2 : 0;
        const int zone = std::max(w, 7);
        int end = axis.FixedEnd;
        for (int i = axis.FirstScrollCell; i < axis.CellCount; ++i) {
            end += LineExtent(horz, i);
            if (end > axis.CellsEnd)
                break;
            if (end - d <= pos && pos <= end + zone - d) {
                state = sizingState;
                sizingPos = end;
                sizingOfs = end - pos;
                index = i;
                return;
            }
            end += w;
        }
        if (axis.CellsEnd == axis.ClientExtent && axis.ClientExtent - d <= pos && pos <= axis.ClientExtent) {
            state = sizingState;
            sizingPos = axis.ClientExtent;
            sizingOfs = axis.ClientExtent - pos;
            index = std::min(axis.LastFullVisible + 1, axis.CellCount - 1);
        }
    };

    const bool rightOfFixedCols = rtl ? x < cw - layout.Horz.FixedEnd : x > layout.Horz.FixedEnd;
    const bool inFixedCols = rtl ? x >= cw - layout.Horz.FixedEnd : x < layout.Horz.FixedEnd;
    if (rightOfFixedCols && (FOptions & goColSizing) && y < layout.Vert.FixedEnd)
        testAxis(layout.Horz, true, rtl ? cw - x : x, gsColSizing);
    else if (y > layout.Vert.FixedEnd && (FOptions & goRowSizing) && inFixedCols)
        testAxis(layout.Vert, false, y, gsRowSizing);
    return state != gsNormal;
}

TGridRect TGridCore::CoordToGridRect(TGridCoord coord) const
{
    return {coord.X, coord.Y, coord.X, coord.Y};
}

bool TGridCore::CanShowEditor() const
{
    return (FOptions & goEditing) && !(FOptions & goRowSelect) && FEditorMode && HandleAllocated()
        && ((FOptions & goAlwaysShowEditor) || HasActiveFocus());
}

bool TGridCore::CanSelectCell(int, int)
{
    return true;
}

bool TGridCore::EditorAcceptsKey(QChar) const
{
    return true;
}

bool TGridCore::GridAcceptsKey(int, Qt::KeyboardModifiers) const
{
    return true;
}

void TGridCore::NotifyFixedCellClick(int, int)
{
}

QString TGridCore::GetEditorText(int, int)
{
    return {};
}

void TGridCore::SetEditText(int, int, const QString &, int)
{
}

QString TGridCore::GetEditorMask(int, int)
{
    return {};
}

TEditStyle TGridCore::GetEditorStyle(int, int)
{
    return esSimple;
}

void TGridCore::AfterColumnMove(int, int)
{
}

void TGridCore::AfterRowMove(int, int)
{
}

void TGridCore::GridSizeChanged(int, int)
{
}

void TGridCore::NotifyTopLeftChanged()
{
    if (FEditorMode)
        MoveEditorTo(CellRect(FCurrent.X, FCurrent.Y));
}

void TGridCore::AfterColumnWidthsChange()
{
    if (FAlignSuspended == 0)
        UpdateScrollRange();
    InvalidateEditor();
}

void TGridCore::AfterRowHeightsChange()
{
    if (FAlignSuspended == 0)
        UpdateScrollRange();
    InvalidateEditor();
}

bool TGridCore::StartColumnMove(int &, int &, QPoint)
{
    return true;
}

bool TGridCore::StartRowMove(int &, int &, QPoint)
{
    return true;
}

bool TGridCore::TrackColumnMove(int &, int &, QPoint)
{
    return true;
}

bool TGridCore::TrackRowMove(int &, int &, QPoint)
{
    return true;
}

bool TGridCore::FinishColumnMove(int &, int &, QPoint)
{
    return true;
}

bool TGridCore::FinishRowMove(int &, int &, QPoint)
{
    return true;
}
