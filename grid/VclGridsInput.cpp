// Keyboard, mouse, wheel, touch, timer and focus handling of the grid control.

#include "grid/GridKeys.h"
#include "grid/InplaceEdit.h"
#include "grid/VclGrids.h"

#include <QApplication>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPanGesture>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

using GridKeys::IsEnter;
using GridKeys::NowMs;


// ---------------------------------------------------------------- keys

void TCustomGridEx::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    // The handler gets the key by reference, so it can swap it for another or set it to 0, which
    // ends the handling here.
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
    if (key == 0)
        return;
    // A refused key is set to 0, so keyPressEvent takes it as used: it accepts the event and types
    // no character.
    if (!GridAcceptsKey(key, shift)) {
        key = 0;
        return;
    }
    const bool rtl = IsRightToLeft();
    // The sign turns a sideways key into a step in column or row numbers: with a right-to-left
    // layout, Ctrl+Left raises the column number.
    const int direction = rtl ? -1 : 1;
    const bool rowSelect = FOptions & goRowSelect;
    const TGridLayout layout = CalcLayout();
    TGridCoord topLeft = FTopLeft;
    TGridCoord cell = FCurrent;
    // A page is one line less than what is fully visible, so one line stays in sight. With top row
    // 5 and last full row 14 the step is 9, and row 14 becomes the top row. The minimum of 1 keeps
    // paging moving when barely one line fits.
    const int pageWidth = std::max(layout.Horz.LastFullVisible - FTopLeft.X, 1);
    const int pageHeight = std::max(layout.Vert.LastFullVisible - FTopLeft.Y, 1);
    // Passed to GoToCell at the end. With Shift held the anchor is not taken along, so the
    // selection spans from it to the new cell.
    bool moveAnchor = !(shift & Qt::ShiftModifier);
    // Becomes false for keys without a case here. They leave the method with their value
    // unchanged, so keyPressEvent can still turn them into a character.
    bool used = true;
    bool repaintAll = false;

    if (shift & Qt::ControlModifier) {
        switch (key) {
        // Ctrl+Up and Ctrl+Down change just the view's start; the current cell stays, even if it
        // goes out of sight.
        case Qt::Key_Up: --topLeft.Y; break;
        case Qt::Key_Down: ++topLeft.Y; break;
        case Qt::Key_Left:
            // Cell and view shift by the same amount, so the cell keeps its place on the screen.
            // With goRowSelect nothing moves, but the key still counts as used.
            if (!rowSelect) {
                cell.X -= pageWidth * direction;
                topLeft.X -= pageWidth * direction;
            }
            break;
        case Qt::Key_Right:
            if (!rowSelect) {
                cell.X += pageWidth * direction;
                topLeft.X += pageWidth * direction;
            }
            break;
        // Ctrl+PageUp and Ctrl+PageDown go to the first and last fully visible row and leave the
        // view's start as it is.
        case Qt::Key_PageUp: cell.Y = FTopLeft.Y; break;
        case Qt::Key_PageDown: cell.Y = layout.Vert.LastFullVisible; break;
        case Qt::Key_Home:
            cell = {FFixedCols, FFixedRows};
            repaintAll = rtl;
            break;
        case Qt::Key_End:
            cell = {FColCount - 1, FRowCount - 1};
            repaintAll = rtl;
            break;
        default: used = false; break;
        }
    } else {
        switch (key) {
        // The steps below may leave the grid; the clamps after the switch bring cell and view back
        // into range.
        case Qt::Key_Up: --cell.Y; break;
        case Qt::Key_Down: ++cell.Y; break;
        case Qt::Key_PageUp:
            cell.Y -= pageHeight;
            topLeft.Y -= pageHeight;
            break;
        case Qt::Key_PageDown:
            cell.Y += pageHeight;
            topLeft.Y += pageHeight;
            break;
        case Qt::Key_Home:
            // With whole rows selected a move along the row would show nothing, so Home and End go
            // to the first and last row instead.
            if (rowSelect)
                cell.Y = FFixedRows;
            else
                cell.X = FFixedCols;
            break;
        case Qt::Key_End:
            if (rowSelect)
                cell.Y = FRowCount - 1;
            else
                cell.X = FColCount - 1;
            break;
        case Qt::Key_Left:
            if (rowSelect) {
                cell.Y -= direction;
                break;
            }
            // Wraps to the row above and skips columns without a tab stop; a
            // column outside the grid counts as a tab stop, and the clamp
            // below puts it back.
            do {
                // Example with 1 fixed column of 4: from column 1 of row 3 the step gives 0, which
                // wraps to column 3 of row 2. In the first scrollable row there is no wrap. Coming
                // back to the starting column ends the loop, so it also stops when no column has a
                // tab stop.
                --cell.X;
                if (cell.X < FFixedCols && cell.Y > FFixedRows) {
                    cell.X = FColCount - 1;
                    --cell.Y;
                }
            } while (!GetTabStops(cell.X) && cell.X != FCurrent.X);
            break;
        case Qt::Key_Right:
            if (rowSelect) {
                cell.Y += direction;
                break;
            }
            do {
                // Mirror of Key_Left. In the last row the column runs past the end instead of
                // wrapping, and the clamp returns it, so the last cell stays current.
                ++cell.X;
                if (cell.X >= FColCount && cell.Y < FRowCount - 1) {
                    cell.X = FFixedCols;
                    ++cell.Y;
                }
            } while (!GetTabStops(cell.X) && cell.X != FCurrent.X);
            break;
        case Qt::Key_Tab:
            // Alt+Tab is left unused, with its key value intact.
            if (shift & Qt::AltModifier) {
                used = false;
                break;
            }
            // Unlike the arrow keys, Tab goes round the whole grid: from the last cell to the
            // first scrollable one, and with Shift the other way. The loop ends at a tab stop or
            // back at the starting column.
            do {
                if (shift & Qt::ShiftModifier) {
                    --cell.X;
                    if (cell.X < FFixedCols) {
                        cell.X = FColCount - 1;
                        if (--cell.Y < FFixedRows)
                            cell.Y = FRowCount - 1;
                    }
                } else {
                    ++cell.X;
                    if (cell.X >= FColCount) {
                        cell.X = FFixedCols;
                        if (++cell.Y >= FRowCount)
                            cell.Y = FFixedRows;
                    }
                }
            } while (!GetTabStops(cell.X) && cell.X != FCurrent.X);
            // Shift+Tab moves the cell, not the selection's far corner.
            moveAnchor = true;
            break;
        // Cell and view stay the same, so neither move below happens, but the key is still
        // reported as used.
        case Qt::Key_F2: SetEditorMode(true); break;
        default: used = false; break;
        }
    }
    if (!used)
        return;

    // The furthest useful view start is the one that shows the last cell. The inner max keeps the
    // upper bound from falling below the lower one, which std::clamp does not allow.
    const TGridCoord m = MaxTopLeftFor({FColCount - 1, FRowCount - 1}, layout);
    topLeft.X = std::clamp(topLeft.X, FFixedCols, std::max(FFixedCols, m.X));
    topLeft.Y = std::clamp(topLeft.Y, FFixedRows, std::max(FFixedRows, m.Y));
    // The view moves before the cell, so after a page step GoToCell already works with the new
    // view.
    if (!(topLeft == FTopLeft))
        SetTopLeft(topLeft.X, topLeft.Y);
    cell.X = std::clamp(cell.X, FFixedCols, FColCount - 1);
    cell.Y = std::clamp(cell.Y, FFixedRows, FRowCount - 1);
    // A key that leads nowhere, such as Up in the first scrollable row, does not go through
    // GoToCell, yet it is consumed all the same.
    if (!(cell == FCurrent))
        GoToCell(cell.X, cell.Y, moveAnchor);
    if (repaintAll)
        InvalidateClient();
    // Zero tells the caller that the grid used the key.
    key = 0;
}

// Takes a typed character after KeyDown left its key unused. A null character on return means
// consumed, which keyPressEvent turns into an accepted event.
void TCustomGridEx::KeyPress(QChar &key)
{
    if (OnKeyPress)
        OnKeyPress(this, key);
    if (key.isNull())
        return;
    // Enter switches the editor on and off and is then consumed. With goAlwaysShowEditor there is
    // nothing to toggle, so the character stays with the caller.
    if (!(FOptions & goAlwaysShowEditor) && key == QLatin1Char('\r')) {
        if (FEditorMode)
            CloseEditor();
        else
            OpenEditor();
        key = QChar();
    }
}

// A key passes through up to three stages: KeyDown for moves, then the editor for text if
// goEditing is set, then KeyPress. What no stage uses is ignored, so Qt offers it to the parent
// widget.
void TCustomGridEx::keyPressEvent(QKeyEvent *event)
{
    GridKeys::TKey k = GridKeys::Read(event);
    // A reference into k, so a key changed by OnKeyDown is also the one TypedChar sees.
    int &key = k.Key;
    const Qt::KeyboardModifiers shift = k.Shift;
    // Without goEditing the grid leaves Enter to the window (a dialog's default button).
    if (IsEnter(key) && !(FOptions & goEditing)) {
        // The handler still hears of the Enter, but the event is ignored whatever it does with the
        // key.
        if (OnKeyDown)
            OnKeyDown(this, key, shift);
        event->ignore();
        return;
    }
    KeyDown(key, shift);
    if (key == 0) {
        event->accept();
        return;
    }
    // Null means the key has no character, as with a bare modifier; such events go on to the
    // parent.
    QChar ch = GridKeys::TypedChar(event, k);
    if (ch.isNull()) {
        event->ignore();
        return;
    }
    // A character that opens the editor reaches the grid's key-press
    // handling through the editor, once; the others take it here.
    if ((FOptions & goEditing) && (ch == QLatin1Char('\b') || ch >= QLatin1Char(' '))) {
        // Taken for backspace and for characters from the space upwards. Other control characters,
        // such as the one of Enter, go to KeyPress below.
        OpenEditorWithChar(ch);
        event->accept();
        return;
    }
    KeyPress(ch);
    event->setAccepted(ch.isNull());
}

// Releases are reported but left unaccepted, so parent widgets get them too.
void TCustomGridEx::keyReleaseEvent(QKeyEvent *event)
{
    if (OnKeyUp)
        OnKeyUp(this, event->key(), GridKeys::Shift(event->modifiers()));
    event->ignore();
}

bool TCustomGridEx::event(QEvent *event)
{
    // With goEditing the grid keeps Enter for itself, before any shortcut.
    if (event->type() == QEvent::ShortcutOverride && (FOptions & goEditing)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (IsEnter(key->key())) {
            // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press,
            // which then reaches keyPressEvent, instead of firing a shortcut bound to it.
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// Returning false makes Qt hand Tab to keyPressEvent, where KeyDown moves the cell. With
// goRowSelect there are no single cells to step through, so Tab changes the focus as usual.
bool TCustomGridEx::focusNextPrevChild(bool next)
{
    // goTabs: Tab moves between cells instead of leaving the grid.
    if ((FOptions & goTabs) && !(FOptions & goRowSelect))
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// ---------------------------------------------------------------- mouse

void TCustomGridEx::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Kept for TimerTick, which has no event of its own to take a position from.
    FHitTest = pos;
    // Stamped before MousePress, since that call may open the editor on the clicked cell.
    if (FInplaceEdit && event->button() == Qt::LeftButton)
        FInplaceEdit->FClickTime = NowMs();
    MousePress(event->button(), GridKeys::Shift(event->modifiers()), pos, false);
    event->accept();
}

// Qt sends this event in place of the second press, so it takes the same path with the flag set; a
// release still follows.
void TCustomGridEx::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    FHitTest = pos;
    MousePress(event->button(), GridKeys::Shift(event->modifiers()), pos, true);
    event->accept();
}

void TCustomGridEx::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

// Decides what a press begins: sizing a line, moving a row or column, pressing a fixed cell,
// selecting or editing. It records the choice in FGridState, which mouseMoveEvent and TimerTick
// follow and mouseReleaseEvent completes. OnMouseDown comes last and for every button.
void TCustomGridEx::MousePress(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos, bool doubleClick)
{
    // The editor goes out of sight first; the paths that go on editing bring it back through
    // OpenEditor or SyncEditor, some of them not until the button is released.
    HideEditorWindow();
    if (focusPolicy() & Qt::ClickFocus) {
        setFocus(Qt::MouseFocusReason);
        // The press only counts when the grid became its window's focused control.
        if (window()->focusWidget() != this)
            return;
    }
    const bool left = button == Qt::LeftButton;
    // A double click starts no selection or drag: FGridState is left alone, and just DblClick and
    // OnMouseDown run.
    if (left && doubleClick) {
        DblClick();
    } else if (left) {
        TGridLayout layout = CalcLayout();
        TGridState sizing;
        // A line border is tested before the cells, so a press near it sizes the line rather than
        // pressing or selecting the cell beneath.
        if (SizingHitTest(pos.x(), pos.y(), sizing, FSizingIndex, FSizingPos, FSizingOfs, layout)) {
            FGridState = sizing;
            // The hit test works in mirrored coordinates, while the guide is kept in screen ones.
            // In a client area 400 wide, 150 becomes 250; mouseReleaseEvent turns it back.
            if (sizing == gsColSizing && IsRightToLeft())
                FSizingPos = ClientWidth() - FSizingPos;
            InvalidateSizingGuide();
        } else {
            const TGridCoord cell = MouseCoord(pos.x(), pos.y());
            if (cell.X < FFixedCols || cell.Y < FFixedRows) {
                // Editing is suspended for a possible move. The saved mode returns below if no
                // move starts, or in mouseReleaseEvent when the move is done.
                FEditorModeBeforeMoving = FEditorMode;
                if (FEditorMode)
                    CloseEditor();
                // A Left of -1 means that no fixed cell is hot. The Pressed mark is what later
                // lets the release count as a click.
                if (FHotTrackCell.Rect.Left != -1) {
                    FHotTrackCell.Pressed = true;
                    FHotTrackCell.Button = button;
                    InvalidateGridRect(FHotTrackCell.Rect);
                }
                bool moving = false;
                // A row is grabbed by its fixed cells and a column by its own. The corner, where
                // both are fixed, matches neither condition, and negative coordinates, outside the
                // cells, are ruled out.
                if ((FOptions & goRowMoving) && cell.X >= 0 && cell.X < FFixedCols && cell.Y >= FFixedRows) {
                    FMoveIndex = FMovePos = cell.Y;
                    // The hook can refuse the move; the press then counts as a plain one on a
                    // fixed cell.
                    if (StartRowMove(FMoveIndex, FMovePos, pos)) {
                        FGridState = gsRowMoving;
                        moving = true;
                    }
                } else if ((FOptions & goColMoving) && cell.Y >= 0 && cell.Y < FFixedRows && cell.X >= FFixedCols) {
                    FMoveIndex = FMovePos = cell.X;
                    if (StartColumnMove(FMoveIndex, FMovePos, pos)) {
                        FGridState = gsColMoving;
                        moving = true;
                    }
                }
                if (moving) {
                    InvalidateMoveGuide();
                    // The timer keeps the view scrolling when the pointer rests beyond the edge
                    // and sends no more mouse moves.
                    FDragTimer.start(DragTimerInterval, this);
                } else {
                    FEditorMode = FEditorModeBeforeMoving;
                    SyncEditor();
                }
            } else {
                // Shift keeps the current cell and takes the selection's anchor to the clicked
                // one; without it both start anew at that cell.
                auto startSelecting = [&](bool showCell) {
                    FGridState = gsSelecting;
                    FDragTimer.start(DragTimerInterval, this);
                    if (shift & Qt::ShiftModifier)
                        SetAnchorCell(cell, false);
                    else
                        SetCurrentCell(cell.X, cell.Y, true, showCell);
                };
                if (!(FOptions & goEditing)) {
                    startSelecting(true);
                } else {
                    // A press on the cell that is already current opens its editor and starts no
                    // selection, so moving the mouse afterwards drags nothing.
                    if (cell == FCurrent) {
                        OpenEditor();
                    } else {
                        // The clicked cell is not scrolled into view: a drag may follow.
                        startSelecting(false);
                        SyncEditor();
                    }
                    Click();
                }
            }
        }
    }
    try {
        if (OnMouseDown)
            OnMouseDown(this, button, shift, pos.x(), pos.y());
    } catch (...) {
        if (FGridState == gsRowMoving || FGridState == gsColMoving)
            InvalidateMoveGuide();
        throw;
    }
}

// Continues what MousePress began, or, with no drag under way, updates the hot cell and the
// cursor. mouseReleaseEvent also calls it to end a selection.
void TCustomGridEx::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    FHitTest = pos;
    const TGridLayout layout = CalcLayout();
    switch (FGridState) {
    case gsSelecting:
    case gsRowMoving:
    case gsColMoving: {
        const TGridCoord cell = MouseCoord(pos.x(), pos.y());
        // The extra 1 admits the partly visible line at the edge: with last full row 14, row 15
        // still counts. Anything further out, and the fixed cells, are left to the timer, which
        // scrolls at a steady pace.
        if (cell.X >= FFixedCols && cell.Y >= FFixedRows && cell.X <= layout.Horz.LastFullVisible + 1
            && cell.Y <= layout.Vert.LastFullVisible + 1) {
            if (FGridState == gsSelecting) {
                // Most moves stay within one cell; the test spares the selection an update for
                // each of them.
                if (!(cell == FAnchor))
                    SetAnchorCell(cell, false);
            } else if (FGridState == gsRowMoving) {
                TrackMoveAndScroll(pos.y(), cell.Y, layout, false, pos);
            } else {
                TrackMoveAndScroll(pos.x(), cell.X, layout, true, pos);
            }
        }
        break;
    }
    case gsRowSizing:
    case gsColSizing:
        // Invalidated before and after the change: first to erase the guide at its old place, then
        // to paint it at the new one.
        InvalidateSizingGuide();
        // The offset taken at the press keeps the guide at the same distance from the pointer, so
        // it does not jump when the drag begins.
        if (FGridState == gsRowSizing)
            FSizingPos = pos.y() + FSizingOfs;
        else
            // The offset was taken in the mirrored coordinates of a right-to-left layout.
            FSizingPos = IsRightToLeft() ? pos.x() - FSizingOfs : pos.x() + FSizingOfs;
        InvalidateSizingGuide();
        break;
    case gsNormal: {
        UpdateHotTrack(MouseCoord(pos.x(), pos.y()));
        // Hovering uses a copy of the layout and local results, so the sizing fields stay
        // untouched until a press.
        TGridLayout probe = layout;
        TGridState state;
        int index, sizingPos, sizingOfs;
        SizingHitTest(pos.x(), pos.y(), state, index, sizingPos, sizingOfs, probe);
        if (state == gsRowSizing)
            viewport()->setCursor(Qt::SplitVCursor);
        else if (state == gsColSizing)
            viewport()->setCursor(Qt::SplitHCursor);
        else
            viewport()->unsetCursor();
        break;
    }
    }
    if (OnMouseMove)
        OnMouseMove(this, GridKeys::Shift(event->modifiers()), pos.x(), pos.y());
}

// Makes the fixed cell under the pointer the hot one, provided its click option is set; over other
// cells the hot mark is cleared.
void TCustomGridEx::UpdateHotTrack(TGridCoord cell)
{
    const bool overFixedRow = (FOptions & goFixedRowClick) && cell.Y >= 0 && cell.Y < FFixedRows;
    const bool overFixedCol = (FOptions & goFixedColClick) && cell.X >= 0 && cell.X < FFixedCols;
    if (overFixedRow || overFixedCol) {
        InvalidateGridRect(FHotTrackCell.Rect);
        // On the same cell the record stays, and with it Pressed. A different cell gets a fresh
        // record, so pressing one fixed cell and releasing over another is no click, even after a
        // detour back.
        if (!(FHotTrackCell.Rect.TopLeft() == cell)) {
            FHotTrackCell = {false, Qt::NoButton, CoordToGridRect(cell)};
            InvalidateGridRect(FHotTrackCell.Rect);
        }
    } else {
        ClearHotTrack();
    }
}

void TCustomGridEx::ClearHotTrack()
{
    if (FHotTrackCell.Rect.Left == -1)
        return;
    InvalidateGridRect(FHotTrackCell.Rect);
    FHotTrackCell = THotTrackCellInfo{};
}

void TCustomGridEx::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    FHitTest = pos;
    // The destructor ends the drag however the block is left, also by an exception from a hook.
    // The switch still needs the old state, hence the reset at the end of the block; OnMouseUp,
    // after it, finds the grid at gsNormal.
    struct Reset
    {
        TCustomGridEx *grid;
        ~Reset()
        {
            grid->FGridState = gsNormal;
            grid->FHotTrackCell.Pressed = false;
            grid->InvalidateGridRect(grid->FHotTrackCell.Rect);
        }
    };
    {
        Reset reset{this};
        switch (FGridState) {
        case gsSelecting:
            // Brings the selection to the release position, in case the last move event lagged
            // behind. OnMouseMove fires once more through this call.
            mouseMoveEvent(event);
            FDragTimer.stop();
            SyncEditor();
            Click();
            break;
        case gsRowSizing:
        case gsColSizing: {
            InvalidateSizingGuide();
            const bool cols = FGridState == gsColSizing;
            int sizingPos = FSizingPos;
            // Back from screen to layout coordinates, since the sum below counts from the layout's
            // start.
            if (cols && IsRightToLeft())
                sizingPos = ClientWidth() - sizingPos;
            const TGridLayout layout = CalcLayout();
            const TGridAxisLayout &axis = cols ? layout.Horz : layout.Vert;
            // Near edge of the sized line: the end of the fixed part plus the scrolled lines
            // before it. With a fixed end of 50, 160 for the lines before and the guide at 300,
            // the start is 210 and the new size 90.
            const int start = axis.FixedEnd + int(SumExtents(cols, axis.FirstScrollCell, FSizingIndex, axis.LineWidth));
            const int size = sizingPos - start;
            // A line dragged to a width of 1 pixel or less keeps its size.
            if (size > 1) {
                if (cols)
                    SetColWidths(FSizingIndex, size);
                else
                    SetRowHeights(FSizingIndex, size);
            }
            break;
        }
        case gsRowMoving:
        case gsColMoving: {
            const bool cols = FGridState == gsColMoving;
            InvalidateMoveGuide();
            FDragTimer.stop();
            // The hook is asked even if the line is back where it began; relocation needs both its
            // consent and a different position.
            const bool agreed = cols ? FinishColumnMove(FMoveIndex, FMovePos, pos) : FinishRowMove(FMoveIndex, FMovePos, pos);
            if (agreed && FMoveIndex != FMovePos) {
                if (cols)
                    RelocateColumn(FMoveIndex, FMovePos);
                else
                    RelocateRow(FMoveIndex, FMovePos);
            }
            // Restored before SyncEditor, which would otherwise still see the editing mode as
            // switched off for the move.
            FEditorMode = FEditorModeBeforeMoving;
            SyncEditor();
            break;
        }
        case gsNormal: {
            SyncEditor();
            const TGridCoord cell = MouseCoord(pos.x(), pos.y());
            const bool fixedCol = (FOptions & goFixedColClick) && cell.X >= 0 && cell.X < FFixedCols;
            const bool fixedRow = (FOptions & goFixedRowClick) && cell.Y >= 0 && cell.Y < FFixedRows;
            // A click needs the left button, a press still marked on the hot cell, and a release
            // over a fixed cell whose click option is set.
            if (event->button() == Qt::LeftButton && FHotTrackCell.Pressed && FHotTrackCell.Rect.Left != -1
                && (fixedCol || fixedRow))
                NotifyFixedCellClick(cell.X, cell.Y);
            break;
        }
        }
    }
    if (OnMouseUp)
        OnMouseUp(this, event->button(), GridKeys::Shift(event->modifiers()), pos.x(), pos.y());
}

// Abandons a drag without its result: no size is set and no line relocated. The guides are
// invalidated while their positions still hold, and the next paint, finding gsNormal, draws none.
void TCustomGridEx::CancelGridState()
{
    switch (FGridState) {
    case gsSelecting:
        FDragTimer.stop();
        break;
    case gsRowSizing:
    case gsColSizing:
        InvalidateSizingGuide();
        break;
    case gsRowMoving:
    case gsColMoving:
        InvalidateMoveGuide();
        FDragTimer.stop();
        break;
    case gsNormal:
        break;
    }
    FGridState = gsNormal;
}

// ---------------------------------------------------------------- timer and drag scrolling

void TCustomGridEx::timerEvent(QTimerEvent *event)
{
    // The growth timer is dealt with here, so TimerTick and its overrides do not get to see it.
    if (event->timerId() == FGrowthTimer.timerId()) {
        ReleaseGrowthPainting();
        return;
    }
    TimerTick(event->timerId());
}

// Repeats the drag's effect at the last known pointer position, so scrolling goes on while the
// mouse is still. Outside a selection or move a tick does nothing.
void TCustomGridEx::TimerTick(int)
{
    if (FGridState != gsSelecting && FGridState != gsRowMoving && FGridState != gsColMoving)
        return;
    // The pointer as the last mouse event over the grid left it; while a
    // drag holds the mouse every move reaches the grid, also outside it.
    const QPoint pt = FHitTest;
    const TGridLayout layout = CalcLayout();
    const TGridCoord cell = MouseCoord(pt.x(), pt.y());
    if (FGridState == gsSelecting) {
        const int cw = ClientWidth();
        bool left = false;
        bool right = false;
        // Layout distances count from the right edge here, and left means towards lower columns.
        // In a client area 400 wide with a fixed end of 50, an x above 350 is over the fixed
        // columns and scrolls towards them.
        if (IsRightToLeft()) {
            right = pt.x() < cw - layout.Horz.FullVisibleEnd;
            left = !right && pt.x() > cw - layout.Horz.FixedEnd;
        } else {
            // Over the fixed cells the selection runs back towards the start; past the last drawn
            // cells it runs on towards the end.
            left = pt.x() < layout.Horz.FixedEnd;
            right = pt.x() > layout.Horz.CellsEnd;
        }
        const bool up = pt.y() < layout.Vert.FixedEnd;
        const bool down = pt.y() > layout.Vert.CellsEnd;
        if (left || right || up || down)
            AutoScrollSelection(left, right, up, down);
    } else if (FGridState == gsRowMoving) {
        TrackMoveAndScroll(pt.y(), cell.Y, layout, false, pt);
    } else {
        TrackMoveAndScroll(pt.x(), cell.X, layout, true, pt);
    }
}

// Takes the anchor one cell per tick in each wanted direction, which at 60 ms is about 16 cells a
// second. Two directions together move it diagonally, and at the grid's edges it stops.
void TCustomGridEx::AutoScrollSelection(bool left, bool right, bool up, bool down)
{
    TGridCoord anchor = FAnchor;
    if (left && anchor.X > FFixedCols)
        --anchor.X;
    if (right && anchor.X < FColCount - 1)
        ++anchor.X;
    if (up && anchor.Y > FFixedRows)
        --anchor.Y;
    if (down && anchor.Y < FRowCount - 1)
        ++anchor.Y;
    // The scrolling comes from SetAnchorCell, called with true here but with false for a drag
    // inside the view.
    if (!(anchor == FAnchor))
        SetAnchorCell(anchor, true);
}

// Finds the place where a dragged row or column would land and scrolls by one line when the
// pointer is past the edge. Mouse moves and timer ticks both come here; FMovePos holds the place
// between calls and is what the release uses.
void TCustomGridEx::TrackMoveAndScroll(int pos, int cell, const TGridLayout &startLayout, bool horz, QPoint point)
{
    if (horz && IsRightToLeft())
        pos = ClientWidth() - pos;
    const TGridAxisLayout &axis = horz ? startLayout.Horz : startLayout.Vert;
    // Nothing to do if the place is unchanged or, in the next two tests, already the first or last
    // possible one with the pointer still beyond it.
    if (cell == FMovePos)
        return;
    if (FMovePos == axis.FixedCount && pos < axis.FixedEnd)
        return;
    if (FMovePos == axis.CellCount - 1 && pos > axis.CellsEnd)
        return;
    InvalidateMoveGuide();
    const TScrollBarKind bar = horz ? sbHorizontal : sbVertical;
    int target;
    if (pos < axis.FixedEnd) {
        if (FMovePos > axis.FixedCount) {
            HandleScrollCommand(bar, scLineUp, 0, false);
            UpdatePendingPainting();
        }
        // Scrolling has changed which lines are visible, so the layout passed in is out of date
        // and a new one supplies the target.
        const TGridLayout layout = CalcLayout();
        target = (horz ? layout.Horz : layout.Vert).FirstScrollCell;
    } else if (pos >= axis.FullVisibleEnd) {
        // The first step past the edge just takes the place to the last full line; scrolling
        // starts once it is there. With last full row 14 and place 10, the first call gives 14 and
        // the next one scrolls.
        if (FMovePos == axis.LastFullVisible && FMovePos < axis.CellCount - 1) {
            HandleScrollCommand(bar, scLineDown, 0, false);
            UpdatePendingPainting();
        }
        const TGridLayout layout = CalcLayout();
        target = (horz ? layout.Horz : layout.Vert).LastFullVisible;
    } else {
        // A negative cell means that the pointer is over none, and the place stays as it was.
        target = cell < 0 ? FMovePos : cell;
    }
    // The hook may reject this target; the former place then stays in force.
    const bool agreed = horz ? TrackColumnMove(FMoveIndex, target, point) : TrackRowMove(FMoveIndex, target, point);
    if (agreed)
        FMovePos = target;
    InvalidateMoveGuide();
}

// ---------------------------------------------------------------- wheel, touch, leave

void TCustomGridEx::wheelEvent(QWheelEvent *event)
{
    // The base grid's wheel moves neither the view nor the current cell; it
    // only offers the turn to the wheel events.
    bool handled = false;
    const int delta = event->angleDelta().y();
    const QPoint pos = event->position().toPoint();
    const Qt::KeyboardModifiers shift = GridKeys::Shift(event->modifiers());
    // A turn without a vertical part has delta 0 and goes to neither handler.
    if (delta < 0 && OnMouseWheelDown)
        OnMouseWheelDown(this, shift, pos, handled);
    else if (delta > 0 && OnMouseWheelUp)
        OnMouseWheelUp(this, shift, pos, handled);
    // An unhandled turn is ignored, so a scrollable parent can take it.
    event->setAccepted(handled);
}

// Scrolls in whole lines as the finger moves. The start of the gesture just notes the point that
// later distances are measured from.
void TCustomGridEx::PanTo(QPoint location, bool start)
{
    if (start) {
        FPanPoint = location;
        return;
    }
    // Whole lines only: the first non-empty line from the view's start gives the step.
    auto pan = [&](bool vertical) {
        // False means too little movement on this axis, and lets the caller try the other.
        // Vertical goes first, so one step scrolls along one axis at most.
        const int d = vertical ? location.y() - FPanPoint.y() : location.x() - FPanPoint.x();
        if (std::abs(d) < 2)
            return false;
        int extent = 0;
        const int count = vertical ? FRowCount : FColCount;
        // Lines of extent 0 are passed over, as they would give a step size of 0 and a division by
        // zero below.
        for (int i = vertical ? FTopLeft.Y : FTopLeft.X; i < count && extent == 0; ++i)
            extent = LineExtent(!vertical, i);
        if (extent <= 0)
            return true;
        const int n = std::abs(d) / extent;
        // Less than one line leaves FPanPoint alone, so small movements add up until they make a
        // full line. With lines of 20 pixels, a distance of 15 waits and one of 50 scrolls 2
        // lines.
        if (std::abs(d) % extent != 0 && n == 0)
            return true;
        // The content follows the finger: dragging down or to the right brings earlier lines into
        // view.
        const TScrollCode code = d > 0 ? scLineUp : scLineDown;
        for (int i = 0; i < n; ++i)
            HandleScrollCommand(vertical ? sbVertical : sbHorizontal, code, 0, true);
        FPanPoint = location;
        if (vertical)
            FPanPoint.ry() += d % extent;
        else
            FPanPoint.rx() += d % extent;
        return true;
    };
    if (!pan(true))
        pan(false);
}

bool TCustomGridEx::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Leave:
        ClearHotTrack();
        break;
    case QEvent::Gesture: {
        auto *gesture = static_cast<QGestureEvent *>(event);
        if (auto *p = static_cast<QPanGesture *>(gesture->gesture(Qt::PanGesture))) {
            const QPoint location = (p->hotSpot() + p->offset()).toPoint();
            // The gesture reports screen positions, while PanTo compares points within the
            // viewport.
            const QPoint local = viewport()->mapFromGlobal(location);
            if (p->state() == Qt::GestureStarted)
                PanTo(local, true);
            else if (p->state() == Qt::GestureUpdated)
                PanTo(local, false);
            gesture->accept(p);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// ---------------------------------------------------------------- focus

void TCustomGridEx::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    const bool fromEditor = FFocusFromEditor;
    // The flag holds for a single focus change. When the focus comes from the grid's own editor,
    // neither the selection's look nor the editor needs renewing.
    FFocusFromEditor = false;
    if (!fromEditor) {
        InvalidateGridRect(Selection());
        SyncEditor();
    }
}

void TCustomGridEx::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    InvalidateGridRect(Selection());
    // Qt has already named the new focus widget when this event arrives. It is null when no widget
    // of the application has the focus.
    QWidget *next = QApplication::focusWidget();
    // The grid's own editor counts as part of the grid, so the editor stays open and the grid
    // state is kept.
    if (IsOwnEditor(next))
        return;
    // Another window or control took the focus: a drag ends here.
    CancelGridState();
    HideEditorWindow();
    // The editor is hidden in each of these cases but closed in fewer. It stays open for focus
    // inside the grid, a change of the active window, a popup such as a menu, or
    // goAlwaysShowEditor, so that SyncEditor in focusInEvent can show it again on return.
    const bool inside = next && (next == viewport() || isAncestorOf(next));
    const Qt::FocusReason reason = event->reason();
    if (!inside && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
        && !(FOptions & goAlwaysShowEditor))
        CloseEditor();
}
