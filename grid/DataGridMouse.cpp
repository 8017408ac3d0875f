// Mouse, wheel, key, timer and focus handling of the data grid: caption and
// row-number clicks, drag selection of whole columns and rows, sort buttons,
// sizing by double click, hints and wheel scrolling. The grid control's own
// handling comes first where it has any.

#include "grid/DataGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int ColumnDragInterval = 90;
constexpr int RowDragInterval = 60;
constexpr int EdgeZone = 7;          // double-click sizing zone at a caption edge
constexpr int SizingZone = 5;        // a press this close to a caption's right edge sizes, not selects
constexpr int FarDragDistance = 40;  // beyond this a row drag jumps
constexpr int FarDragRows = 25;
constexpr int WheelNotch = 120;

} // namespace

// Right of the last column the cell a little to the left counts, so a drag
// past the end still reaches the last column.
TGridCoord TDataGrid::CellUnderPointer(QPoint pos) const
{
    TGridCoord cell = MouseCoord(pos.x(), pos.y());
    if (cell.X < 0) {
        const TGridLayout layout = CalcLayout();
        const bool rightOfCells = IsRightToLeft() ? pos.x() < ClientWidth() - layout.Horz.CellsEnd
                                                  : pos.x() >= layout.Horz.CellsEnd;
        if (rightOfCells)
            cell = MouseCoord(pos.x() + (IsRightToLeft() ? EdgeZone : -EdgeZone), pos.y());
    }
    return cell;
}

void TDataGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    FLastMousePos = pos;
    if (event->button() != Qt::LeftButton) {
        TCustomDrawGridEx::mousePressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers shift = event->modifiers();
    FAllowColMove = false;
    SetOptions(Options() & ~TGridOptions(goColMoving));
    FDragState = dsNone;
    const TGridCoord cell = CellUnderPointer(pos);
    // A selected column is dragged by its caption; elsewhere the press selects.
    if (!(shift & Qt::ShiftModifier) && cell.Y == 0 && cell.X >= FixedCols() && FGridState == gsNormal
        && !FTransposed && IsColSelected(cell.X) && !IsOnSortButton(cell.X, 0, pos.x())) {
        FAllowColMove = true;
        SetOptions(Options() | goColMoving);
    }
    TCustomDrawGridEx::mousePressEvent(event);
    event->accept();
    if (FGridState != gsNormal || cell.X < 0 || cell.Y < 0)
        return;
    if (cell.X == 0 && cell.Y == 0) {
        if (shift & Qt::ControlModifier)
            SetTransposed(!FTransposed);
        else if (WholeDataAreaSelected())
            ClearSelections(true, true, true);
        else
            SelectAllCells();
    } else if (cell.Y == 0 && cell.X >= FixedCols()) {
        CaptionPress(cell, pos, shift);
    } else if (cell.X == 0 && cell.Y >= FixedRows()) {
        if (shift & Qt::ShiftModifier) {
            if (GetSelectionType() != stRows || FAnchorIndex < 0)
                FAnchorIndex = Row();
            SelectSpan(false, FAnchorIndex, cell.Y);
        } else {
            FDragState = dsRows;
            FLastDragIndex = cell.Y;
            SelectRows(cell.Y, shift & Qt::ControlModifier, true, true);
            FSelectTimer.start(RowDragInterval, this);
        }
    }
}

void TDataGrid::CaptionPress(TGridCoord cell, QPoint pos, Qt::KeyboardModifiers shift)
{
    const TPixelRect r = CellRect(cell.X, cell.Y);
    const int toRightEdge = IsRightToLeft() ? pos.x() - r.Left : r.Right - pos.x();
    if (toRightEdge < SizingZone)
        return;
    if (shift & Qt::ShiftModifier) {
        if (GetSelectionType() != stCols || FAnchorIndex < 0)
            FAnchorIndex = Col();
        SelectSpan(true, FAnchorIndex, cell.X);
    } else if (IsOnSortButton(cell.X, cell.Y, pos.x()) && !RowEditing()) {
        FSortButtonDownCol = cell.X;
        InvalidateGridCell(cell.X, 0);
    } else {
        FDragState = dsCols;
        FLastDragIndex = cell.X;
        SelectCols(cell.X, shift & Qt::ControlModifier, true, true);
        FSelectTimer.start(ColumnDragInterval, this);
    }
}

void TDataGrid::mouseMoveEvent(QMouseEvent *event)
{
    FLastMousePos = event->position().toPoint();
    TCustomDrawGridEx::mouseMoveEvent(event);
    UpdateHint(FLastMousePos);
}

void TDataGrid::StopSelectionDrag(Qt::KeyboardModifiers shift)
{
    if (FDragState != dsNone)
        FSelectTimer.stop();
    FDragState = dsNone;
    FLastDragIndex = -1;
    if (!(shift & Qt::ShiftModifier))
        FAnchorIndex = -1;
}

void TDataGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    FLastMousePos = pos;
    // A selected caption that was pressed but not dragged was a click on it.
    const int clickedSelected = FGridState == gsColMoving && FMoveIndex == FMovePos ? FMoveIndex : -1;
    TCustomDrawGridEx::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    event->accept();
    if (clickedSelected >= 0)
        SelectCols(clickedSelected, event->modifiers() & Qt::ControlModifier, true, true);
    StopSelectionDrag(event->modifiers());
    if (FSortButtonDownCol >= 0) {
        const TGridCoord cell = CellUnderPointer(pos);
        SortButtonReleased(cell.X, cell.Y, pos.x(), event->modifiers());
    }
}

void TDataGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const TGridCoord cell = CellUnderPointer(pos);
    if (event->button() == Qt::LeftButton && cell.X >= 0 && cell.Y >= 0
        && (cell.X < FixedCols() || cell.Y < FixedRows())) {
        // A double click on a caption edge sizes the column that edge ends.
        if (cell.Y == 0) {
            const TPixelRect r = CellRect(cell.X, 0);
            const bool rtl = IsRightToLeft();
            const int fromStart = rtl ? r.Right - pos.x() : pos.x() - r.Left;
            const int toEnd = rtl ? pos.x() - r.Left : r.Right - pos.x();
            int target = -1;
            if (fromStart < EdgeZone)
                target = cell.X - 1;
            else if (toEnd < EdgeZone)
                target = cell.X;
            if (target >= FixedCols())
                AutoSize(astBoth, asrVisible, target);
        }
        event->accept();
        return;
    }
    TCustomDrawGridEx::mouseDoubleClickEvent(event);
}

// ---------------------------------------------------------------- timer 2

void TDataGrid::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == FSelectTimer.timerId()) {
        SelectionTimerTick();
        return;
    }
    TCustomDrawGridEx::timerEvent(event);
}

void TDataGrid::SelectionTimerTick()
{
    if (FDragState == dsNone)
        return;
    const QPoint pt = FLastMousePos;
    const TGridLayout layout = CalcLayout();
    const TGridCoord cell = CellUnderPointer(pt);
    const bool cols = FDragState == dsCols;
    int reached = cols ? cell.X : cell.Y;
    if (cols) {
        const TPixelRect first = CellRect(FixedCols(), 0);
        if (LeftCol() > FixedCols() && pt.x() < first.Right) {
            SetLeftCol(LeftCol() - 1);
            reached = LeftCol();
        } else if (pt.x() > ClientWidth()) {
            if (layout.Horz.LastFullVisible < ColCount() - 1) {
                SetLeftCol(LeftCol() + 1);
                reached = std::min(LeftCol() + VisibleColCount(), ColCount() - 1);
            } else {
                reached = ColCount() - 1;
            }
        }
    } else {
        const int captionBottom = layout.Vert.FixedEnd;
        if (TopRow() > FixedRows() && pt.y() < captionBottom) {
            const int step = captionBottom - pt.y() > FarDragDistance ? FarDragRows : 1;
            SetTopRow(std::max(FixedRows(), TopRow() - step));
            reached = TopRow();
        } else if (pt.y() > ClientHeight()) {
            if (layout.Vert.LastFullVisible < RowCount() - 1) {
                const int step = pt.y() - ClientHeight() > FarDragDistance ? FarDragRows : 1;
                const int perPage = DefaultRowHeight() > 0 ? ClientHeight() / DefaultRowHeight() : 1;
                SetTopRow(std::min(TopRow() + step, RowCount() - perPage + 2));
                reached = std::min(TopRow() + VisibleRowCount() + 1, RowCount() - 1);
            } else {
                reached = RowCount() - 1;
            }
        }
    }
    const int fixed = cols ? FixedCols() : FixedRows();
    const int count = cols ? ColCount() : RowCount();
    if (FAnchorIndex >= 0 && reached != FLastDragIndex && reached >= fixed && reached < count) {
        SelectSpan(cols, FAnchorIndex, reached);
        FLastDragIndex = reached;
    }
}

// ---------------------------------------------------------------- wheel, keys, focus, hints

void TDataGrid::wheelEvent(QWheelEvent *event)
{
    event->accept();
    if (EditorShown())
        return;
    TCustomDrawGridEx::wheelEvent(event);
    event->accept();
    if (event->modifiers() != Qt::NoModifier || event->buttons() != Qt::NoButton)
        return;
    // High-resolution wheels send parts of a notch; they add up to one.
    FWheelDelta += event->angleDelta().y();
    const int lines = std::clamp(QApplication::wheelScrollLines(), 1, std::max(1, VisibleRowCount()));
    bool scrolled = false;
    while (std::abs(FWheelDelta) >= WheelNotch) {
        const bool up = FWheelDelta > 0;
        for (int i = 0; i < lines; ++i)
            HandleScrollCommand(sbVertical, up ? scLineUp : scLineDown, 0, false);
        FWheelDelta += up ? -WheelNotch : WheelNotch;
        scrolled = true;
    }
    if (scrolled)
        HandleScrollCommand(sbVertical, scEndScroll, 0, false);
}

void TDataGrid::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy) {
        ClipboardCopy();
    } else if (event == QKeySequence::Cut) {
        ClipboardCut();
    } else if (event == QKeySequence::Paste) {
        ClipboardPaste();
    } else if (event == QKeySequence::SelectAll) {
        ClipboardSelectAll();
    } else if (event == QKeySequence::Undo) {
        ClipboardUndo();
    } else {
        TCustomDrawGridEx::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TDataGrid::focusInEvent(QFocusEvent *event)
{
    TCustomDrawGridEx::focusInEvent(event);
    const TSelectionType type = GetSelectionType();
    if (type == stCols || type == stRows)
        RefreshGrid();
}

void TDataGrid::focusOutEvent(QFocusEvent *event)
{
    TCustomDrawGridEx::focusOutEvent(event);
    const TSelectionType type = GetSelectionType();
    if (type == stCols || type == stRows)
        RefreshGrid();
}

void TDataGrid::enterEvent(QEnterEvent *event)
{
    TCustomDrawGridEx::enterEvent(event);
    if (FShowHeaderHints)
        UpdateHint(viewport()->mapFromGlobal(QCursor::pos()));
}

void TDataGrid::leaveEvent(QEvent *event)
{
    TCustomDrawGridEx::leaveEvent(event);
    HideHint();
}
