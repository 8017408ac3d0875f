// Whole-column and whole-row selection of the data grid beside the range
// selection of the grid control, and block moves of selected columns.

#include "grid/DataGrid.h"

#include <QScopedValueRollback>

#include <algorithm>

TSelectionType TDataGrid::GetSelectionType() const
{
    if (!FSelectedCols.IsEmpty())
        return stCols;
    if (!FSelectedRows.IsEmpty())
        return stRows;
    const TGridRect s = Selection();
    if (s.Left < 0)
        return stNone;
    return s.Left != s.Right || s.Top != s.Bottom ? stRange : stNone;
}

bool TDataGrid::IsCellSelected(int col, int row) const
{
    switch (GetSelectionType()) {
    case stRange: return Selection().Contains(col, row);
    case stCols: return FSelectedCols.Contains(col);
    case stRows: return FSelectedRows.Contains(row);
    case stNone: break;
    }
    return col == Col() && row == Row();
}

bool TDataGrid::IsColSelected(int displayCol) const
{
    return GetSelectionType() == stCols && FSelectedCols.Contains(displayCol);
}

bool TDataGrid::IsRowSelected(int row) const
{
    return GetSelectionType() == stRows && FSelectedRows.Contains(row);
}

void TDataGrid::SelectCols(int col, bool add, bool setAnchor, bool toggle)
{
    SelectLines(true, col, add, setAnchor, toggle);
}

void TDataGrid::SelectRows(int row, bool add, bool setAnchor, bool toggle)
{
    SelectLines(false, row, add, setAnchor, toggle);
}

void TDataGrid::SelectLines(bool cols, int index, bool add, bool setAnchor, bool toggle)
{
    const int fixed = cols ? FixedCols() : FixedRows();
    const int count = cols ? ColCount() : RowCount();
    if (RowEditing() || index < fixed || index > count - 1)
        return;
    TUniqueList &list = cols ? FSelectedCols : FSelectedRows;
    if (!(add && GetSelectionType() == (cols ? stCols : stRows)))
        ClearSelections(true, true, true);
    if (setAnchor)
        FAnchorIndex = index;
    if (list.IsEmpty()) {
        if (cols)
            MoveCurrentQuietly(index, Row(), true);
        else
            MoveCurrentQuietly(Col(), index, true);
    }
    bool changed = list.Add(index) >= 0;
    if (!changed && toggle)
        changed = list.Remove(index);
    if (changed) {
        if (cols)
            InvalidateGridColumn(index);
        else
            InvalidateGridRow(index);
    }
}

// Replaces the column (row) list by the span between two numbers.
void TDataGrid::SelectSpan(bool cols, int from, int to)
{
    std::vector<int> span;
    for (int i = std::min(from, to); i <= std::max(from, to); ++i)
        span.push_back(i);
    if (cols) {
        FSelectedRows.Clear();
        FSelectedCols.Assign(span);
    } else {
        FSelectedCols.Clear();
        FSelectedRows.Assign(span);
    }
    RefreshGrid();
}

void TDataGrid::SelectAllCells()
{
    if (RowEditing())
        return;
    ClearSelections(true, true, true);
    MoveCurrentQuietly(FixedCols(), FixedRows(), true);
    // The anchor is set as it stands, also where the options allow no range
    // selection by mouse or keys.
    FAnchor = {ColCount() - 1, RowCount() - 1};
    RefreshGrid();
}

bool TDataGrid::WholeDataAreaSelected() const
{
    return Selection() == TGridRect(FixedCols(), FixedRows(), ColCount() - 1, RowCount() - 1);
}

void TDataGrid::ClearSelections(bool cols, bool rows, bool range)
{
    // Every move of the current cell comes here: only a change repaints.
    bool changed = false;
    if (cols && !FSelectedCols.IsEmpty()) {
        FSelectedCols.Clear();
        changed = true;
    }
    if (rows && !FSelectedRows.IsEmpty()) {
        FSelectedRows.Clear();
        changed = true;
    }
    if (range && !(FAnchor == FCurrent)) {
        const TGridRect old = Selection();
        FAnchor = FCurrent;
        RepaintSelectionChange(old);
    }
    if (changed)
        RefreshGrid();
}

void TDataGrid::NormalizeSelections()
{
    switch (GetSelectionType()) {
    case stRange: {
        const TGridRect s = Selection();
        FCurrent = s.TopLeft();
        FAnchor = s.BottomRight();
        break;
    }
    case stCols:
    case stRows: {
        const bool cols = GetSelectionType() == stCols;
        const TGridCoord target = cols ? TGridCoord{FSelectedCols.First(), FixedRows()}
                                       : TGridCoord{FixedCols(), FSelectedRows.First()};
        if (!(FCurrent == target)) {
            BeginUpdate();
            const std::vector<int> kept = cols ? FSelectedCols.Items() : FSelectedRows.Items();
            try {
                MoveCurrentQuietly(target.X, target.Y, true);
            } catch (...) {
            }
            (cols ? FSelectedCols : FSelectedRows).Assign(kept);
            EndUpdate();
        }
        break;
    }
    case stNone:
        break;
    }
    RefreshGrid();
}

void TDataGrid::FixSelections()
{
    std::vector<int> cols;
    for (int c : FSelectedCols.Items()) {
        if (c <= ColCount() - FixedCols())
            cols.push_back(c);
    }
    std::vector<int> rows;
    for (int r : FSelectedRows.Items()) {
        if (r <= RowCount() - FixedRows())
            rows.push_back(r);
    }
    FSelectedCols.Assign(cols);
    FSelectedRows.Assign(rows);
    RefreshGrid();
}

TSelectionArray TDataGrid::GetSelectedCols(bool useSelectionRange) const
{
    return SelectedLines(true, useSelectionRange);
}

TSelectionArray TDataGrid::GetSelectedRows(bool useSelectionRange) const
{
    return SelectedLines(false, useSelectionRange);
}

// The selected columns (rows); with useSelectionRange the other kinds of
// selection give theirs: the current one, the rectangle's, or all.
TSelectionArray TDataGrid::SelectedLines(bool cols, bool useSelectionRange) const
{
    const TUniqueList &list = cols ? FSelectedCols : FSelectedRows;
    if (!useSelectionRange)
        return list.Items();
    TSelectionArray result;
    auto span = [&result](int from, int to) {
        for (int i = from; i <= to; ++i)
            result.push_back(i);
    };
    const TGridRect s = Selection();
    switch (GetSelectionType()) {
    case stNone: result.push_back(cols ? Col() : Row()); break;
    case stRange: span(cols ? s.Left : s.Top, cols ? s.Right : s.Bottom); break;
    case stRows:
        if (cols)
            span(1, GetColCount(citDisplay));
        else
            result = list.Items();
        break;
    case stCols:
        if (cols)
            result = list.Items();
        else
            span(1, GetRowCount(citDisplay));
        break;
    }
    return result;
}

// ---------------------------------------------------------------- column moves

bool TDataGrid::StartColumnMove(int &origin, int &destination, QPoint mousePoint)
{
    return !RowEditing() && FAllowColMove && TCustomDrawGridEx::StartColumnMove(origin, destination, mousePoint);
}

bool TDataGrid::FinishColumnMove(int &origin, int &destination, QPoint mousePoint)
{
    if (FSelectedCols.Count() < 2)
        return TCustomDrawGridEx::FinishColumnMove(origin, destination, mousePoint);
    if (FSelectedCols.Contains(destination))
        return false;
    // The selected columns in ascending order: the first goes to the drop
    // position, each next one directly after the one placed before it. The
    // columns are followed by their TColInfo, as every move renumbers the
    // columns between.
    std::vector<TColInfo *> moving;
    for (int c : FSelectedCols.Items()) {
        if (TColInfo *info = DisplayCol(c))
            moving.push_back(info);
    }
    auto positionOf = [this](const TColInfo *info) {
        const auto it = std::find(FDisplayColList.begin(), FDisplayColList.end(), info);
        return int(it - FDisplayColList.begin()) + 1;
    };
    {
        const QScopedValueRollback<bool> block(FBlockColumnMove, true);
        int placed = -1;
        for (TColInfo *info : moving) {
            const int from = positionOf(info);
            int to = destination;
            if (placed > 0)
                to = from > placed ? placed + 1 : placed;
            to = std::clamp(to, FixedCols(), ColCount() - 1);
            RelocateColumn(from, to);
            placed = positionOf(info);
        }
    }
    std::vector<int> cols;
    for (const TColInfo *info : moving)
        cols.push_back(positionOf(info));
    FSelectedCols.Assign(cols);
    RefreshGrid();
    return false;
}

void TDataGrid::AfterColumnMove(int fromIndex, int toIndex)
{
    if (!FInternalColumnMove) {
        const int count = int(FDisplayColList.size());
        if (fromIndex >= 1 && fromIndex <= count && toIndex >= 1 && toIndex <= count) {
            TColInfo *info = FDisplayColList[size_t(fromIndex - 1)];
            FDisplayColList.erase(FDisplayColList.begin() + (fromIndex - 1));
            FDisplayColList.insert(FDisplayColList.begin() + (toIndex - 1), info);
        }
        if (!FBlockColumnMove && FSelectedCols.Remove(fromIndex))
            FSelectedCols.Add(toIndex);
        RefreshGrid();
    }
    TCustomDrawGridEx::AfterColumnMove(fromIndex, toIndex);
}
