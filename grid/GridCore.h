#pragma once

#include "grid/GridTypes.h"

#include <Qt>

#include <cstdint>
#include <vector>

// The model of the result grid control, free of widgets: counts and sizes,
// the extent tables, the layout that maps cells to pixels, the current cell
// and the selection, resizing, moving lines, the update counter, and the
// scrolling arithmetic with its 0..32767 scroll bar scale.
//
// The control (TCustomGridEx, a QAbstractScrollArea) derives from this class
// and overrides the "window" operations below (client size, invalidation,
// moving window contents, the scroll bars, the in-place editor). Without a
// control the class keeps a client size and two scroll bars of its own, so
// tests and benchmarks drive it headless.
//
// Overridable behaviour is split into hooks with neutral results; the control
// layers turn them into events or override them (the data grid).
//
// Errors: every failing operation raises EInvalidGridOperation with one of
// the fixed texts of GridMessages; ResizeGrid restores the old counts first.
// Reads of an extent table outside its range give the default.
//
// Cost: mapping cells and scroll positions walks only the lines on screen;
// without extent tables (the usual case) no operation depends on the row
// count. With a row-height table the proportional scroll bar sums every row.
//
// Thread rules: UI thread only.
class TGridCore
{
public:
    // Win32-style scroll bar values: range Min..Max, page Page, position Pos.
    // The highest position is Max - max(Page - 1, 0).
    struct TScrollInfo
    {
        int Min = 0;
        int Max = 0;
        int Page = 0;
        int Pos = 0;

        int MaxPos() const;
        bool CanScroll() const { return MaxPos() > Min; }
        friend bool operator==(const TScrollInfo &, const TScrollInfo &) = default;
    };

    static constexpr int MaxExtentCount = 134217725;
    static constexpr int ThumbScale = 32767;

    TGridCore();
    virtual ~TGridCore();

    TGridCore(const TGridCore &) = delete;
    TGridCore &operator=(const TGridCore &) = delete;

    // ---- counts, fixed counts, options
    int ColCount() const { return FColCount; }
    int RowCount() const { return FRowCount; }
    void SetColCount(int value);
    void SetRowCount(int value);
    int FixedCols() const { return FFixedCols; }
    int FixedRows() const { return FFixedRows; }
    void SetFixedCols(int value);
    void SetFixedRows(int value);
    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions value);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    int GridLineWidth() const { return FGridLineWidth; }
    void SetGridLineWidth(int value);

    // ---- extent tables
    int DefaultColWidth() const { return FDefaultColWidth; }
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultColWidth(int value);
    void SetDefaultRowHeight(int value);
    int GetColWidths(int index) const;
    int GetRowHeights(int index) const;
    bool GetTabStops(int index) const;
    TAlignment GetColAlignments(int index) const;
    TAlignment GetCellAlignments(int col, int row) const;
    void SetColWidths(int index, int value);
    void SetRowHeights(int index, int value);
    void SetTabStops(int index, bool value);
    void SetColAlignments(int index, TAlignment value);
    bool HasColWidthTable() const { return !FColWidths.empty(); }
    bool HasRowHeightTable() const { return !FRowHeights.empty(); }
    bool HasTabStopTable() const { return !FTabStops.empty(); }
    bool HasColAlignmentTable() const { return !FColAlignments.empty(); }
    TAlignment DefaultColAlignment() const { return FDefaultColAlignment; }

    // ---- layout and hit tests
    TGridLayout CalcLayout() const;
    TGridLayout CalcLayoutFor(int clientWidth, int clientHeight) const;
    // The cell under a client point; (-1, -1) outside the cells.
    TGridCoord MouseCoord(int x, int y) const;
    void MouseToCell(int x, int y, int &col, int &row) const;
    // Largest first scrolling column and row with which `line` is still shown whole.
    TGridCoord MaxTopLeftFor(TGridCoord line, const TGridLayout &layout) const;
    TGridCoord MaxTopLeftFor(TGridCoord line) const { return MaxTopLeftFor(line, CalcLayout()); }
    // Client rectangle of a cell rectangle; empty when nothing of it is shown.
    // In a right-to-left layout it is mirrored unless the caller paints on a
    // canvas that is mirrored already.
    TPixelRect GridRectToClient(const TGridRect &rect, bool includeLines, bool mirrorRightToLeft = true) const;
    // The cell's client rectangle without its grid line; empty when not shown.
    TPixelRect CellRect(int col, int row) const;
    int VisibleColCount() const;
    int VisibleRowCount() const;
    int GridWidth() const { return CalcLayout().Horz.CellsEnd; }
    int GridHeight() const { return CalcLayout().Vert.CellsEnd; }

    // ---- current cell and selection
    int Col() const { return FCurrent.X; }
    int Row() const { return FCurrent.Y; }
    void SetCol(int value);
    void SetRow(int value);
    TGridCoord Current() const { return FCurrent; }
    TGridCoord Anchor() const { return FAnchor; }
    TGridRect Selection() const { return TGridRect::FromCoords(FCurrent, FAnchor); }
    void SetSelection(const TGridRect &value);
    void GoToCell(int col, int row, bool moveAnchor);

    // ---- scrolling (first scrolling column and row shown)
    int LeftCol() const { return FTopLeft.X; }
    int TopRow() const { return FTopLeft.Y; }
    TGridCoord TopLeft() const { return FTopLeft; }
    void SetLeftCol(int value);
    void SetTopRow(int value);
    bool ProportionalScrolling() const { return FProportionalScrolling; }
    void SetProportionalScrolling(bool value) { FProportionalScrolling = value; }
    int ColOffset() const { return FColOffset; }
    void UpdateScrollPos();
    // Virtual so that a layer can follow every recomputation of the ranges.
    virtual void UpdateScrollRange();
    void ApplyProportionalScrollingToGrid();
    void DoProportionalScrollbarVert();
    void DoProportionalScrollbarHorz();
    void HandleScrollCommand(TScrollBarKind bar, TScrollCode code, int pos, bool useRightToLeft);
    void ScrollCellIntoView(TGridCoord cell);
    // The scroll bars' values as the grid last set them.
    const TScrollInfo &GetScrollInfo(TScrollBarKind bar) const;

    // ---- update counter
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    bool IsUpdating() const { return FUpdateCount > 0; }

    // ---- lines
    void RelocateColumn(int fromIndex, int toIndex);
    void RelocateRow(int fromIndex, int toIndex);
    // Scales every width and height by m / d (a change of screen resolution).
    void ChangeScale(int m, int d);

    // ---- editor state (the in-place editor itself belongs to the control)
    bool EditorMode() const { return FEditorMode; }
    void SetEditorMode(bool value);
    void OpenEditor();
    void CloseEditor();
    int EditRecord() const { return FEditRecord; }

    // ---- invalidation
    void RefreshGrid();
    void InvalidateGridRect(const TGridRect &rect);
    void InvalidateGridCell(int col, int row);
    void InvalidateGridColumn(int col);
    void InvalidateGridRow(int row);

    // ---- headless window: client size and right-to-left layout of the
    // stand-in window; a control ignores these and answers from its widget.
    void SetBoundsSize(int width, int height);
    void SetHeadlessRightToLeft(bool value) { FHeadlessRightToLeft = value; }
    static constexpr int HeadlessScrollBarExtent = 17;

    // ---- overridable hooks (neutral results in this class)
    virtual bool SizingHitTest(int x, int y, TGridState &state, int &index, int &sizingPos, int &sizingOfs,
                               TGridLayout &layout) const;
    virtual TGridRect CoordToGridRect(TGridCoord coord) const;
    virtual bool CanShowEditor() const;
    virtual void RepaintSelectionChange(const TGridRect &oldSelection);
    virtual bool CanSelectCell(int col, int row);
    virtual void DeleteGridColumn(int col);
    virtual void DeleteGridRow(int row);
    virtual void AdjustLineCount(int index, int amount, bool rows);
    virtual bool EditorAcceptsKey(QChar key) const;
    virtual bool GridAcceptsKey(int key, Qt::KeyboardModifiers shift) const;
    virtual bool EditorMayModify() const { return FCanEditModify; }
    virtual void NotifyFixedCellClick(int col, int row);
    virtual QString GetEditorText(int col, int row);
    virtual void SetEditText(int col, int row, const QString &value, int index);
    virtual int GetEditorMaxLength() const { return 0; }
    virtual QString GetEditorMask(int col, int row);
    virtual TEditStyle GetEditorStyle(int col, int row);
    virtual void AfterColumnMove(int fromIndex, int toIndex);
    virtual void AfterRowMove(int fromIndex, int toIndex);
    virtual void GridSizeChanged(int oldColCount, int oldRowCount);
    virtual void NotifyTopLeftChanged();
    virtual void AfterColumnWidthsChange();
    virtual void AfterRowHeightsChange();
    virtual bool StartColumnMove(int &origin, int &destination, QPoint mousePoint);
    virtual bool StartRowMove(int &origin, int &destination, QPoint mousePoint);
    virtual bool TrackColumnMove(int &origin, int &destination, QPoint mousePoint);
    virtual bool TrackRowMove(int &origin, int &destination, QPoint mousePoint);
    virtual bool FinishColumnMove(int &origin, int &destination, QPoint mousePoint);
    virtual bool FinishRowMove(int &origin, int &destination, QPoint mousePoint);

protected:
    // ---- the window: a control answers these from its widget
    virtual int ClientWidth() const;
    virtual int ClientHeight() const;
    virtual bool HandleAllocated() const { return true; }
    virtual bool IsShowing() const { return true; }
    virtual bool IsRightToLeft() const { return FHeadlessRightToLeft; }
    virtual void InvalidateClientRect(const TPixelRect &rect);
    virtual void InvalidateClient();
    // Moves the pixels of `clip` by (dx, dy) and invalidates what is uncovered.
    virtual void ScrollClientRect(int dx, int dy, const TPixelRect &clip);
    // Paints what is pending now, before the window contents move.
    virtual void UpdatePendingPainting() {}
    // The bar's values changed; a control shows them.
    virtual void ScrollBarChanged(TScrollBarKind) {}
    // Height of a horizontal bar (sbHorizontal) or width of a vertical one.
    virtual int ScrollBarExtent(TScrollBarKind) const { return HeadlessScrollBarExtent; }
    // Width of the digit "0" in the grid's font (pixel scrolling of one column).
    virtual int ZeroCharWidth() const { return 8; }
    // A scroll command takes the focus when the control can take it.
    virtual void FocusForScrollCommand() {}
    // Whether the grid (or its editor) holds the focus of the active window.
    virtual bool HasActiveFocus() const { return true; }
    // The control's click event.
    virtual void Click() {}
    // The in-place editor: the control places, loads and hides it.
    virtual void SyncEditor();
    virtual void HideEditorWindow();
    virtual void MoveEditorTo(const TPixelRect &) {}
    // Writing EditorMode True: the open editor's text is deselected.
    virtual void DeselectEditor() {}

    // ---- model operations for the layers above
    void ResizeGrid(int newColCount, int newRowCount);
    void SetCurrentCell(int col, int row, bool moveAnchor, bool show);
    void SetAnchorCell(TGridCoord newAnchor, bool show);
    void ResetPositions();
    void SetTopLeft(int left, int top);
    void AfterTopLeftMove(TGridCoord oldTopLeft);
    void ScrollCells(int dx, int dy);
    // Reloads the editor for the current cell (its cell changed under it).
    void InvalidateEditor();
    void SetScrollRange(TScrollBarKind bar, int min, int max);
    void SetScrollPos(TScrollBarKind bar, int pos);
    void SetScrollInfo(TScrollBarKind bar, const TScrollInfo &info);
    // Pixel start of a line on one axis (0 for a scrolling line that is not shown).
    int LinePos(const TGridAxisLayout &axis, bool horz, int line) const;
    int LineExtent(bool horz, int line) const { return horz ? GetColWidths(line) : GetRowHeights(line); }
    // Sum of extent + lineWidth over lines [from, to); 64-bit so that huge grids do not overflow.
    std::int64_t SumExtents(bool horz, int from, int to, int lineWidth) const;
    bool HasBar(TScrollBarKind bar) const;

    // Fields the control layers and the data grid use.
    TGridCoord FAnchor;
    TGridCoord FCurrent;
    TGridCoord FTopLeft;
    int FColCount = 5;
    int FRowCount = 5;
    int FFixedCols = 1;
    int FFixedRows = 1;
    int FDefaultColWidth = 64;
    int FDefaultRowHeight = 24;
    int FGridLineWidth = 1;
    TGridOptions FOptions;
    TScrollStyle FScrollBars = ssBoth;
    bool FCanEditModify = true;
    bool FEditorMode = false;
    bool FEditorModeBeforeMoving = false;
    int FInplaceCol = -1;
    int FInplaceRow = -1;
    int FColOffset = 0;
    int FUpdateCount = 0;
    int FAlignSuspended = 0;   // above 0 while scaling: no scroll range, no refresh
    bool FProportionalScrolling = false;
    TAlignment FDefaultColAlignment = taLeftJustify;
    int FEditRecord = -1;
    TGridState FGridState = gsNormal;
    THotTrackCellInfo FHotTrackCell;

private:
    using TExtentTable = std::vector<std::int32_t>;   // empty: absent, every line has the default

    static void ChangeExtents(TExtentTable &table, int amount, int index, std::int32_t defaultValue);
    static void MoveExtent(TExtentTable &table, int fromIndex, int toIndex);
    void EnsureTable(TExtentTable &table, int count, std::int32_t defaultValue);
    void CheckColIndex(int index) const;
    void ResizeGuarded();
    void ClampTopLeftToCounts();
    void CalcAxis(TGridAxisLayout &axis, bool horz) const;
    int MaxTopLeftAxis(const TGridAxisLayout &axis, bool horz, int line) const;
    int CellAtAxis(const TGridAxisLayout &axis, bool horz, int pos) const;
    bool AxisToPixels(const TGridAxisLayout &axis, bool horz, int start, int end, bool includeLines, int &from,
                      int &to) const;
    void UpdateHorzRange(int clientWidth, int clientHeight, TGridCoord oldTopLeft, bool &painted);
    void UpdateVertRange(int clientWidth, int clientHeight, TGridCoord oldTopLeft, bool &painted);
    int NextScrollLine(TScrollBarKind bar, TScrollCode code, int pos, int direction, int current,
                       const TGridLayout &layout, int minLine, int maxLine) const;
    void ScrollOneColumnPixels(TScrollCode code, int pos, int direction);
    TScrollInfo &Bar(TScrollBarKind bar) { return bar == sbHorizontal ? FHorzScroll : FVertScroll; }

    TExtentTable FColWidths;
    TExtentTable FRowHeights;
    TExtentTable FTabStops;
    TExtentTable FColAlignments;
    TScrollInfo FHorzScroll;
    TScrollInfo FVertScroll;
    bool FInScrollRange = false;
    int FHeadlessWidth;
    int FHeadlessHeight;
    bool FHeadlessRightToLeft = false;
};
