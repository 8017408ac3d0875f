#pragma once

#include "core/dialogs/DialogService.h"
#include "grid/ColInfo.h"
#include "grid/DataGridServices.h"
#include "grid/VclGrids.h"
#include "platform/Exception.h"

#include <QBasicTimer>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class TOLSimpleDataSet;

// The result grid. It holds no cell values of its own: every caption, text
// and value it paints, copies, measures or caches is asked of its owner
// through OnGetCellData, by data column and record number (both from 1).
//
// Columns: the data list (owning, in the owner's order) and the display list
// (the same objects in the order shown, without hidden columns). Grid row 0
// is the caption row and grid column 0 the row-number column; grid row r
// shows record r, grid column c display column c. Transposed, grid row 0
// holds the record numbers, grid column 1 the captions and grid column c + 1
// record c (two fixed columns).
//
// Rows: DataRowCount may run ahead of the records really available (the
// owner raises it so the scroll bar shows that more will come) and
// RealDataRowCount names where the real ones end (-1: all are real); copying
// and the "real" counts stop there. In gmEditInsert the last grid row is the
// insert row.
//
// Cache: CacheData copies the cell texts into the grid, which from then on
// never asks its owner again (the owner may release its result).
//
// Editing: in gmEdit and gmEditInsert the grid keeps an edit buffer in every
// column's TColInfo and tells its owner through OnStartRecordEdit and
// OnFinishRecordEdit when a record edit (update, insert or delete) begins and
// ends; the owner posts or refuses it. The grid never writes data itself.
//
// Errors: a cell handler that raises makes the cell show "Error" and silences
// the owner until the next SetupGrid; a value that cannot become text shows
// "*DataError*". Out-of-range column indexes give null or empty results.
// Messages to the user (paste checks, failed record edits) go through the
// dialog service.
//
// Cost: each painted, copied or measured cell is one OnGetCellData call, so
// the owner must answer from data at hand in constant time.
//
// The SQL side reaches it through IOLDataGridServices (grid/DataGridServices.h).
//
// Thread rules: UI thread only, handlers included.
class TDataGrid : public TCustomDrawGridEx, public IOLDataGridServices
{
    Q_OBJECT

public:
    // A saved view of the grid: position, scroll position and selection.
    struct TGridDisplayState
    {
        int Col = 0;
        int Row = 0;
        int TopRow = 0;
        int LeftCol = 0;
        TSelectionType SelType = stNone;
        TGridCoord AnchorCell;
        TGridCoord CurrentCell;
        TSelectionArray SelCols;
        TSelectionArray SelRows;
    };

    // What DeleteRow did.
    enum TDeleteResult {
        drDeleted,     // the owner accepted the delete
        drNotDeleted,  // nothing was done: an edit was open, the grid browses, or the owner refused to start
        drRefused,     // the owner refused the accept; the delete edit stays open for the caller to cancel
    };

    // The only source of cell values. Value arrives as an empty string; a
    // null QVariant stands for a database NULL.
    using TGetCellDataEvent =
        std::function<void(TDataGrid *sender, int dataCol, int dataRow, bool formatted, QVariant &value)>;
    using TStartRecordEditEvent = std::function<void(TDataGrid *sender, TEditType editType, TEditContext context,
                                                     int recordNumber, bool &allow)>;
    // colList: copies of every data column in data order, freed after the call.
    using TFinishRecordEditEvent =
        std::function<void(TDataGrid *sender, TEditType editType, TEditContext context, int recordNumber,
                           const TColInfoList &colList, bool wasCanceled, bool &allow)>;
    using TSortButtonClickedEvent = std::function<void(TDataGrid *sender, Qt::KeyboardModifiers shift, int dataCol,
                                                       TSortDir sortDir, bool &clearSelections, bool &allow)>;
    using TStatusMsgEvent = std::function<void(TDataGrid *sender, const QString &message)>;

    static constexpr int CacheTimeLimitMs = 10000;
    // Milliseconds of a monotonic clock for the cache's time limit; tests
    // replace it (null: the steady clock).
    static std::function<qint64()> TickSource;

    explicit TDataGrid(QWidget *parent = nullptr);
    ~TDataGrid() override;

    // ---- set-up and counts
    // Rebuilds the grid for a new result: fresh columns (left aligned, no
    // captions, DataCol 1..n), the mode, the row count; drops the cache and
    // the error flag. Raises "Please finish or cancel current edit." when an
    // open edit cannot be accepted.
    void SetupGrid(int dataColsCount, int dataRowsCount, TGridMode gridMode, bool clearSelections,
                   bool alwaysShowEditor) override;
    // citData: data columns; citDisplay: the grid's column count minus 1.
    int GetColCount(TColIndexType indexType) const;
    // citData: DataRowCount; citDisplay: the grid's rows below the fixed ones (the insert row included).
    int GetRowCount(TColIndexType indexType) const;
    int GetFixedCols() const override { return FixedCols(); }
    int GetFixedRows() const override { return FixedRows(); }
    int FixedDataCols() const { return FixedCols() - 1; }
    int FixedDataRows() const { return FixedRows() - 1; }
    void SetFixedDataCols(int value) override { SetFixedCols(value + 1); }
    void SetFixedDataRows(int value) { SetFixedRows(value + 1); }

    TGridMode GridMode() const { return FGridMode; }
    // Raises "Please finish or cancel current edit." when an open edit cannot be accepted.
    void SetGridMode(TGridMode value);
    int DataRowCount() const { return FDataRowCount; }
    // As SetGridMode for an open edit; resets RealDataRowCount to -1.
    void SetDataRowCount(int value) override;
    int RealDataRowCount() const { return FRealDataRowCount; }
    // Kept only when below DataRowCount, else -1.
    void SetRealDataRowCount(int value);
    int DataColCount() const { return int(FDisplayColList.size()); }
    // The data columns, hidden ones included.
    int GetDataColCount() const override { return int(FDataColList.size()); }
    bool Transposed() const { return FTransposed; }
    // Only in gmBrowse with at least one display column.
    void SetTransposed(bool value);
    bool UsingDataCache() const { return FUseCache; }

    // ---- columns (1-based index in the chosen list)
    TColInfo *GetColInfo(int index, TColIndexType indexType) const override;
    QString GetColCaption(int index, TColIndexType indexType) const;
    void SetColCaption(int index, TColIndexType indexType, const QString &caption);
    // Left-justified while transposed.
    TAlignment GetColAlignments(int index, TColIndexType indexType) const;
    void SetColAlignments(int index, TColIndexType indexType, TAlignment value);
    TAlignment GetColCaptionAlignments(int index, TColIndexType indexType) const;
    void SetColCaptionAlignments(int index, TColIndexType indexType, TAlignment value);
    TSortDir GetColSortIndicator(int index, TColIndexType indexType) const;
    void SetColSortIndicator(int index, TColIndexType indexType, TSortDir value);
    using TGridCore::GetColAlignments;
    using TGridCore::SetColAlignments;
    // Takes a display column out of the display (its data stays); ignored
    // unless another non-fixed column is left.
    void HideCol(int displayCol);

    // ---- real extents (stopping at RealDataRowCount)
    // Without the insert row of gmEditInsert, which shows no record.
    TGridRect GetRealRangeSelection() const;
    int GetRealColCount() const;
    // Without the insert row of gmEditInsert, which shows no record.
    int GetRealRowCount() const;
    // Display rows without the insert row of gmEditInsert (rows that run
    // ahead of the real ones included).
    int GetRecordRowCount() const;

    // ---- cells (grid coordinates)
    // The grid's text of a cell value: texts as they are, numbers, dates and
    // times in the format engine's default notation, Booleans "True"/"False".
    // False for a kind that has no text form.
    static bool ValueText(const QVariant &value, QString &text);
    QString GetCellText(int col, int row, bool useNullTextSetting);
    QVariant GetCellData(int col, int row, bool formatted);
    // Copies up to recordLimit records (negative: all) into the grid's own
    // cache. A copy cut by the limit or by CacheTimeLimitMs ends in a row
    // showing "Dataset Truncated"; rows that were never really available are
    // dropped.
    void CacheData(int recordLimit);

    // A detached copy of the data in data order (hidden columns included),
    // fields named by the captions; NULL stays null, every other value is
    // its text. Stops at the real records, and after the record during
    // which more than timeOutMs passed (0: no limit). The caller owns it.
    std::unique_ptr<TOLSimpleDataSet> GetSimpleDS(int timeOutMs);

    // ---- view
    void GetGridDisplayState(TGridDisplayState &state) const;
    // Positions and selections that no longer fit are skipped.
    void SetGridDisplayState(const TGridDisplayState &state);
    // Width of a text on one line in the grid's font plus both margins.
    int GetTextWidth(const QString &text) const override;
    TInplaceEdit *GetInplaceEditor() const { return FInplaceEdit; }
    // Keeps the current row marginRows rows off the top and bottom of the
    // visible rows (counted with the default row height); whether it scrolled.
    bool AdjustTopRow(int marginRows);

    // ---- appearance
    bool ShowRowNumbers() const { return FShowRowNumbers; }
    void SetShowRowNumbers(bool value) { FShowRowNumbers = value; }
    bool ShowSortButtons() const { return FShowSortButtons; }
    void SetShowSortButtons(bool value);
    bool ShowCellEllipses() const { return FShowCellEllipses; }
    void SetShowCellEllipses(bool value);
    bool AutoSortButtonHandling() const { return FAutoSortButtonHandling; }
    void SetAutoSortButtonHandling(bool value) { FAutoSortButtonHandling = value; }
    bool ShowHeaderHints() const { return FShowHeaderHints; }
    void SetShowHeaderHints(bool value) { FShowHeaderHints = value; }
    bool ShowAltRowColor() const { return FShowAltRowColor; }
    void SetShowAltRowColor(bool value);
    TColor AltRowBackgroundColor() const { return FAltRowColor; }
    void SetAltRowBackgroundColor(TColor value);
    bool UseAltHighlight() const { return FUseAltHighlight; }
    void SetUseAltHighlight(bool value);
    int CellMarginHorz() const { return FCellMarginHorz; }
    void SetCellMarginHorz(int value);
    int CellMarginVert() const { return FCellMarginVert; }
    void SetCellMarginVert(int value);
    QString NullText() const { return FNullText; }
    void SetNullText(const QString &value);
    QString EmptyGridText() const { return FEmptyGridText; }
    void SetEmptyGridText(const QString &value) { FEmptyGridText = value; }
    // Texts of the transposed caption row by grid column; cleared by SetupGrid.
    QStringList CaptionOverrides() const { return FCaptionOverrides; }
    void SetCaptionOverrides(const QStringList &value);
    int SortButtonWidth() const { return FSortButtonWidth; }

    // ---- selection
    TSelectionType GetSelectionType() const;
    bool IsCellSelected(int col, int row) const;
    bool IsColSelected(int displayCol) const;
    bool IsRowSelected(int row) const;
    // Whole columns by display number (rows by grid row); ignored while a
    // record is edited or outside the scrolling area.
    void SelectCols(int col, bool add, bool setAnchor, bool toggle);
    void SelectRows(int row, bool add, bool setAnchor, bool toggle);
    void SelectAllCells();
    void ClearSelections(bool cols, bool rows, bool range);
    // Makes the current cell the top-left cell of what is selected.
    void NormalizeSelections();
    // Drops selected columns and rows the grid no longer has.
    void FixSelections();
    TSelectionArray GetSelectedCols(bool useSelectionRange) const;
    TSelectionArray GetSelectedRows(bool useSelectionRange) const;

    // ---- clipboard
    // The selection as tab-separated, CSV or strict spreadsheet text; one
    // line without a line break, several each ended by CR LF.
    QString CopyToString(TCopyOptions copyOptions);
    void CopyToClipboard(TCopyOptions copyOptions);
    // Clipboard records (or one dropped file) as updates or inserts through
    // the record-edit events; only in gmEdit and gmEditInsert.
    void PasteFromClipboard(TPasteOptions pasteOptions = {});
    // The clipboard commands of the grid window: the in-place editor's when
    // it is shown, else the grid's (cut only copies).
    void ClipboardCopy();
    void ClipboardCut();
    void ClipboardPaste();
    void ClipboardUndo();
    void ClipboardSelectAll();

    // ---- record editing
    // Opens an update (or an insert on the insert row) on the current row.
    bool StartEdit(TEditContext context);
    // Accepts or cancels the open edit; whether the edit is closed (true
    // when none was open).
    bool EndEdit(bool cancel, TEditContext context) override;
    // Opens an insert at the current row, pushing the rows from there down.
    bool InsertAtCurrent();
    // Deletes the record of grid row `row` through a delete edit. Raises
    // "Attempt to delete the insert row." outside 1..DataRowCount.
    TDeleteResult DeleteRow(int row);
    bool RowEditing() const { return FEditRecord >= 0; }
    int GetEditRow() const { return FEditRecord; }
    TEditType EditType() const { return FEditType; }

    // ---- sorting and sizing
    // Sets a column's indicator and sends the sort request (toggle unused).
    void SortColumn(int displayIndex, TSortDir sortDir, bool toggle, bool addToSort);
    void ClearAllSortIndicators();
    // Row height and the row-number column always; column widths from
    // captions and/or data (all display columns, or `col` alone when not -1).
    void AutoSize(TAutoSizeType autoSizeType, TAutoSizeUseRows autoSizeRecords, int col) override;

    // ---- painting decisions, shared by painting and the tests
    // The mark the row-number cell of a grid row shows ("❯", "✱", "+" or empty).
    QString RowMark(int row) const;
    // The display column whose sort button is held down, -1 when none.
    int SortButtonDownCol() const { return FSortButtonDownCol; }
    // Whether a client point lies on the sort button of a caption cell.
    bool IsOnSortButton(int col, int row, int x) const;
    bool HintVisible() const;
    TGridCoord HintCell() const { return FHintCell; }

    // ---- events
    TGetCellDataEvent OnGetCellData;
    TStartRecordEditEvent OnStartRecordEdit;
    TFinishRecordEditEvent OnFinishRecordEdit;
    TSortButtonClickedEvent OnSortButtonClickedEvent;
    TStatusMsgEvent OnStatusMessage;

    // ---- the services of IOLDataGridServices not named above
    void SetCol(int value) override { TCustomDrawGridEx::SetCol(value); }
    void SetRow(int value) override { TCustomDrawGridEx::SetRow(value); }
    void SetEditorMode(bool value) override { TCustomDrawGridEx::SetEditorMode(value); }
    // Installed as OnGetCellData and OnFinishRecordEdit.
    void SetCellDataHandler(TCellDataHandler handler) override;
    void SetFinishRecordEditHandler(TFinishRecordEditHandler handler) override;

protected:
    // ---- hooks of the grid control
    void PaintCell(QPainter &canvas, int col, int row, const TPixelRect &rect, TGridDrawState state) override;
    bool CanSelectCell(int col, int row) override;
    bool CanShowEditor() const override;
    QString GetEditorText(int col, int row) override;
    void SetEditText(int col, int row, const QString &value, int index) override;
    int GetEditorMaxLength() const override;
    TEditStyle GetEditorStyle(int col, int row) override;
    void AfterColumnMove(int fromIndex, int toIndex) override;
    void GridSizeChanged(int oldColCount, int oldRowCount) override;
    void AfterColumnWidthsChange() override;
    void AfterRowHeightsChange() override;
    bool StartColumnMove(int &origin, int &destination, QPoint mousePoint) override;
    bool FinishColumnMove(int &origin, int &destination, QPoint mousePoint) override;
    TInplaceEdit *MakeInplaceEditor() override;
    // Timer 2: scrolls while whole columns or rows are drag-selected.
    int SelectTimerId() const { return FSelectTimer.timerId(); }

public:
    // Enter moves on as Tab; Escape undoes the current column or cancels the
    // edit; Ctrl with plus sizes the columns (Shift: the current one).
    void KeyDown(int &key, Qt::KeyboardModifiers shift) override;
    // Enter is swallowed (with the editor shown it moves on as Tab).
    void KeyPress(QChar &key) override;

protected:

    // ---- Qt events
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct TPasteRecords;

    // ---- model
    bool EditorShown() const;
    void UpdateGridSize();
    void ApplyModeOptions();
    void RequireEditFinished();
    void SetDataRowCountDirect(int value);
    QString GetDataText(int dataCol, int record, bool useNullTextSetting);
    QVariant GetDataValue(int dataCol, int record, bool formatted);
    QVariant AskCell(int dataCol, int record, bool formatted, bool &failed);
    int RecordOfRow(int row) const;
    TColInfo *DisplayCol(int index) const { return GetColInfo(index, citDisplay); }
    bool ValidPoint(int col, int row) const;
    void MoveCurrentQuietly(int col, int row, bool moveAnchor);

    // ---- selection
    void SelectLines(bool cols, int index, bool add, bool setAnchor, bool toggle);
    void SelectSpan(bool cols, int from, int to);
    TSelectionArray SelectedLines(bool cols, bool useSelectionRange) const;
    void RepaintSelectedLines();
    bool WholeDataAreaSelected() const;

    // ---- clipboard
    QString JoinFields(const QStringList &fields, TCopyOptions copyOptions) const;
    bool ReadPasteRecords(TPasteOptions pasteOptions, TPasteRecords &records);
    void PutPasteFields(const QStringList &fields, int startCol);
    TModalResult Prompt(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton);
    void Status(const QString &message);

    // ---- editing
    TColInfoList CopyColumns() const;
    void RefuseStart(const QString &prefix, const QString &message);
    bool AskStart(TEditType editType, TEditContext context, int recordNumber, const QString &errorPrefix);
    void ClearEditBuffers();

    // ---- painting, sizing, sorting
    void PaintSortButton(QPainter &canvas, const QRect &cell, int col);
    void SortButtonReleased(int col, int row, int x, Qt::KeyboardModifiers shift);
    void UpdateHint(QPoint pos);
    void HideHint();

    // ---- mouse
    TGridCoord CellUnderPointer(QPoint pos) const;
    void CaptionPress(TGridCoord cell, QPoint pos, Qt::KeyboardModifiers shift);
    void SelectionTimerTick();
    void StopSelectionDrag(Qt::KeyboardModifiers shift);

    TGridMode FGridMode = gmBrowse;
    bool FAlwaysShowEditor = false;
    bool FSettingUp = false;
    bool FErrorInGetData = false;
    int FDataRowCount = 0;
    int FRealDataRowCount = -1;
    std::vector<std::unique_ptr<TColInfo>> FDataColList;
    std::vector<TColInfo *> FDisplayColList;   // the same objects in display order
    TUniqueList FSelectedCols;
    TUniqueList FSelectedRows;
    bool FIgnoreCellSelect = false;
    TDragState FDragState = dsNone;
    int FAnchorIndex = -1;
    int FLastDragIndex = -1;
    bool FAllowColMove = false;
    bool FInternalColumnMove = false;   // a move that is not the user's (hiding a column)
    bool FBlockColumnMove = false;      // a block move rebuilds the column selection itself
    bool FTransposed = false;
    int FSortButtonDownCol = -1;
    int FSortButtonWidth = 14;
    bool FUseAltHighlight = false;
    QStringList FCaptionOverrides;
    QString FEmptyGridText;
    int FCellMarginHorz = 3;
    int FCellMarginVert = 2;
    bool FShowRowNumbers = true;
    bool FShowSortButtons = true;
    bool FShowCellEllipses = true;
    bool FAutoSortButtonHandling = true;
    bool FShowAltRowColor = false;
    TColor FAltRowColor = GridColors::clSilver;
    bool FShowHeaderHints = false;
    QPointer<QLabel> FHintWnd;
    TGridCoord FHintCell{-1, -1};
    TEditType FEditType = etUpdate;
    QString FNullText;
    bool FUseCache = false;
    int FCacheStride = 0;
    std::vector<QString> FDataCache;   // a null text stands for a NULL
    QBasicTimer FSelectTimer;          // timer 2: scrolls while whole columns or rows are dragged
    QPoint FLastMousePos;
    int FWheelDelta = 0;
};
