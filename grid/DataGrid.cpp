// The data grid's column and row model: set-up, counts, transposition, cell
// texts and values, the cache and the saved view.

#include "grid/DataGrid.h"

#include "core/format/DateTimeFormat.h"
#include "core/format/NumberFormat.h"
#include "core/gui/ScreenUtils.h"
#include "grid/GridKeys.h"
#include "grid/OLSimpleDS.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>

namespace {

const QString TruncatedText = QStringLiteral("Dataset Truncated");
const QString ErrorText = QStringLiteral("Error");
const QString DataErrorText = QStringLiteral("*DataError*");
// An empty text that is not null (a null text in the cache stands for NULL).
const QString EmptyText = QString(QLatin1StringView(""));

bool IsNullValue(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// The grid's variant-to-text rule. Owners usually hand over ready text when
// asked for formatted values; other kinds get the format engine's default
// notation. A kind that has no text form fails.
bool VariantToText(const QVariant &value, QString &text)
{
    switch (value.typeId()) {
    case QMetaType::QString: text = value.toString(); return true;
    case QMetaType::Bool: text = value.toBool() ? QStringLiteral("True") : QStringLiteral("False"); return true;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong: text = QString::number(value.toLongLong()); return true;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong: text = QString::number(value.toULongLong()); return true;
    case QMetaType::Double:
    case QMetaType::Float: text = FloatToStr(value.toDouble()); return true;
    case QMetaType::QDate: text = DateToStr(value.toDate()); return true;
    case QMetaType::QTime: text = TimeToStr(value.toTime()); return true;
    case QMetaType::QDateTime: text = DateTimeToStr(value.toDateTime()); return true;
    default: break;
    }
    if (!value.canConvert<QString>())
        return false;
    text = value.toString();
    return true;
}

} // namespace

std::function<qint64()> TDataGrid::TickSource;

namespace {

qint64 NowMs()
{
    return TDataGrid::TickSource ? TDataGrid::TickSource() : GridKeys::NowMs();
}

} // namespace

TDataGrid::TDataGrid(QWidget *parent) : TCustomDrawGridEx(parent), FEmptyGridText(QStringLiteral("** No Records **"))
{
    SetProportionalScrolling(true);
    ApplyModeOptions();
    ResizeGrid(2, 2);
}

TDataGrid::~TDataGrid()
{
    delete FHintWnd.data();
}

// ---------------------------------------------------------------- set-up and counts

void TDataGrid::ApplyModeOptions()
{
    const TGridOptions lines = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;
    TGridOptions options;
    if (FGridMode == gmBrowse)
        options = lines | goRangeSelect | goDrawFocusSelected | goColSizing | goColMoving | goTabs | goThumbTracking;
    else if (FAlwaysShowEditor)
        options = lines | goDrawFocusSelected | goColSizing | goEditing | goTabs | goAlwaysShowEditor | goThumbTracking;
    else
        options = lines | goRangeSelect | goDrawFocusSelected | goColSizing | goEditing | goTabs | goThumbTracking;
    SetOptions(options);
}

void TDataGrid::RequireEditFinished()
{
    if ((FGridMode == gmEdit || FGridMode == gmEditInsert) && RowEditing() && !EndEdit(false, ecUser))
        throw EDataGridError(QStringLiteral("Please finish or cancel current edit."));
}

void TDataGrid::SetupGrid(int dataColsCount, int dataRowsCount, TGridMode gridMode, bool clearSelections,
                          bool alwaysShowEditor)
{
    // The open edit is settled before its columns are replaced, so that the
    // owner still reads its buffers.
    RequireEditFinished();
    BeginUpdate();
    // An editor that is always shown would open (and start an edit) as soon
    // as the mode is set, on rows that are not there yet; it opens at the end.
    const QScopedValueRollback<bool> settingUp(FSettingUp, true);
    try {
        FUseCache = false;
        FDataCache.clear();
        FCacheStride = 0;
        FErrorInGetData = false;
        FDisplayColList.clear();
        FDataColList.clear();
        FCaptionOverrides.clear();
        if (clearSelections) {
            FSelectedCols.Clear();
            FSelectedRows.Clear();
        }
        FDataColList.reserve(size_t(std::max(dataColsCount, 0)));
        FDisplayColList.reserve(size_t(std::max(dataColsCount, 0)));
        for (int i = 1; i <= dataColsCount; ++i) {
            FDataColList.push_back(std::make_unique<TColInfo>(i));
            FDisplayColList.push_back(FDataColList.back().get());
        }
        FAlwaysShowEditor = alwaysShowEditor;
        SetGridMode(gridMode);
        SetDataRowCount(dataRowsCount);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    FSettingUp = false;
    if (Options() & goAlwaysShowEditor)
        OpenEditor();
}

int TDataGrid::GetColCount(TColIndexType indexType) const
{
    return indexType == citData ? int(FDataColList.size()) : ColCount() - 1;
}

int TDataGrid::GetRowCount(TColIndexType indexType) const
{
    return indexType == citData ? FDataRowCount : RowCount() - FixedRows();
}

void TDataGrid::SetGridMode(TGridMode value)
{
    RequireEditFinished();
    FGridMode = value;
    ApplyModeOptions();
}

void TDataGrid::SetDataRowCount(int value)
{
    RequireEditFinished();
    if (RowEditing())
        return;
    FDataRowCount = std::max(value, 0);
    FRealDataRowCount = -1;
    UpdateGridSize();
    FixSelections();
}

void TDataGrid::SetCellDataHandler(TCellDataHandler handler)
{
    if (!handler) {
        OnGetCellData = nullptr;
        return;
    }
    OnGetCellData = [handler = std::move(handler)](TDataGrid *sender, int dataCol, int dataRow, bool formatted,
                                                   QVariant &value) { handler(sender, dataCol, dataRow, formatted, value); };
}

void TDataGrid::SetFinishRecordEditHandler(TFinishRecordEditHandler handler)
{
    if (!handler) {
        OnFinishRecordEdit = nullptr;
        return;
    }
    OnFinishRecordEdit = [handler = std::move(handler)](TDataGrid *sender, TEditType editType, TEditContext context,
                                                        int recordNumber, const TColInfoList &colList,
                                                        bool wasCanceled, bool &allow) {
        handler(sender, editType, context, recordNumber, colList, wasCanceled, allow);
    };
}

// The grid's own count changes (an insert, a cancelled insert, a delete, the
// cache) bypass the edit check of the public setter, which would accept the
// very edit that changes the count.
void TDataGrid::SetDataRowCountDirect(int value)
{
    FDataRowCount = std::max(value, 0);
    UpdateGridSize();
}

void TDataGrid::SetRealDataRowCount(int value)
{
    FRealDataRowCount = value < FDataRowCount ? value : -1;
}

void TDataGrid::UpdateGridSize()
{
    const int displayCols = DataColCount();
    if (!FTransposed) {
        if (FixedCols() != 1)
            SetFixedCols(1);
        const int rows = FDataRowCount + (FGridMode == gmEditInsert ? 2 : 1);
        ResizeGrid(std::max(1 + displayCols, 2), std::max(rows, 2));
    } else {
        ResizeGrid(std::max(FDataRowCount + 2, 3), std::max(displayCols + FixedRows(), 2));
        // Setting the fixed count puts the current cell on the first record.
        if (FixedCols() != 2)
            SetFixedCols(2);
    }
    AutoSize(astRowbarOnly, asrVisible, -1);
}

void TDataGrid::SetTransposed(bool value)
{
    if (FGridMode != gmBrowse || DataColCount() < 1 || value == FTransposed)
        return;
    const auto wait = TempCursor();
    FTransposed = value;
    UpdateGridSize();
    AutoSize(astBoth, asrVisible, -1);
    SetCol(FixedCols());
}

// ---------------------------------------------------------------- columns

TColInfo *TDataGrid::GetColInfo(int index, TColIndexType indexType) const
{
    if (indexType == citData)
        return index >= 1 && index <= int(FDataColList.size()) ? FDataColList[size_t(index - 1)].get() : nullptr;
    return index >= 1 && index <= int(FDisplayColList.size()) ? FDisplayColList[size_t(index - 1)] : nullptr;
}

QString TDataGrid::GetColCaption(int index, TColIndexType indexType) const
{
    const TColInfo *info = GetColInfo(index, indexType);
    return info ? info->Caption : QString();
}

void TDataGrid::SetColCaption(int index, TColIndexType indexType, const QString &caption)
{
    TColInfo *info = GetColInfo(index, indexType);
    if (!info)
        return;
    info->Caption = caption;
    if (indexType == citDisplay) {
        if (FTransposed)
            InvalidateGridCell(1, index);
        else
            InvalidateGridCell(index, 0);
    }
}

TAlignment TDataGrid::GetColAlignments(int index, TColIndexType indexType) const
{
    const TColInfo *info = GetColInfo(index, indexType);
    return info && !FTransposed ? info->Alignment : taLeftJustify;
}

void TDataGrid::SetColAlignments(int index, TColIndexType indexType, TAlignment value)
{
    TColInfo *info = GetColInfo(index, indexType);
    if (!info)
        return;
    info->Alignment = value;
    if (indexType == citDisplay) {
        if (FTransposed)
            InvalidateGridRow(index);
        else
            InvalidateGridColumn(index);
    }
}

TAlignment TDataGrid::GetColCaptionAlignments(int index, TColIndexType indexType) const
{
    const TColInfo *info = GetColInfo(index, indexType);
    return info && !FTransposed ? info->CaptionAlignment : taLeftJustify;
}

void TDataGrid::SetColCaptionAlignments(int index, TColIndexType indexType, TAlignment value)
{
    if (TColInfo *info = GetColInfo(index, indexType))
        info->CaptionAlignment = value;
}

TSortDir TDataGrid::GetColSortIndicator(int index, TColIndexType indexType) const
{
    const TColInfo *info = GetColInfo(index, indexType);
    return info ? info->SortDir : sdNone;
}

void TDataGrid::SetColSortIndicator(int index, TColIndexType indexType, TSortDir value)
{
    if (TColInfo *info = GetColInfo(index, indexType))
        info->SortDir = value;
}

void TDataGrid::HideCol(int displayCol)
{
    if (FTransposed) {
        // The display columns are the rows here; the row heights are uniform.
        if (DataColCount() < 2 || displayCol < 1 || displayCol > DataColCount())
            return;
        FDisplayColList.erase(FDisplayColList.begin() + (displayCol - 1));
        UpdateGridSize();
    } else {
        if (ColCount() - FixedCols() < 2 || displayCol < FixedCols() || displayCol > DataColCount())
            return;
        // The column's width goes with it: it is moved to the end, then cut off.
        {
            const QScopedValueRollback<bool> hiding(FInternalColumnMove, true);
            RelocateColumn(displayCol, ColCount() - 1);
        }
        FDisplayColList.erase(FDisplayColList.begin() + (displayCol - 1));
        SetColCount(ColCount() - 1);
    }
    // The selections keep pointing at the columns they named (the rows of a
    // transposed grid).
    (FTransposed ? FSelectedRows : FSelectedCols).RemoveLine(displayCol);
    RefreshGrid();
}

// ---------------------------------------------------------------- real extents

TGridRect TDataGrid::GetRealRangeSelection() const
{
    TGridRect r = Selection();
    if (FTransposed) {
        if (FRealDataRowCount >= 0)
            r.Right = std::min(r.Right, FRealDataRowCount + FixedCols() - 1);
    } else {
        r.Bottom = std::min(r.Bottom, GetRealRowCount() + FixedRows() - 1);
    }
    return r;
}

int TDataGrid::GetRealColCount() const
{
    const int count = GetColCount(citDisplay);
    if (FTransposed && FRealDataRowCount >= 0)
        return std::min(count, FRealDataRowCount + FixedCols() - 1);
    return count;
}

int TDataGrid::GetRealRowCount() const
{
    const int count = GetRecordRowCount();
    if (!FTransposed && FRealDataRowCount >= 0)
        return std::min(count, FRealDataRowCount);
    return count;
}

int TDataGrid::GetRecordRowCount() const
{
    const int count = GetRowCount(citDisplay);
    if (!FTransposed && FGridMode == gmEditInsert)
        return std::min(count, FDataRowCount);
    return count;
}

// ---------------------------------------------------------------- cells

int TDataGrid::RecordOfRow(int row) const
{
    // Rows below a record being inserted show the record one above.
    return FEditType == etInsert && FEditRecord >= 0 && FEditRecord < row ? row - 1 : row;
}

QVariant TDataGrid::AskCell(int dataCol, int record, bool formatted, bool &failed)
{
    failed = false;
    QVariant value = QString();
    if (FErrorInGetData || !OnGetCellData)
        return value;
    try {
        OnGetCellData(this, dataCol, record, formatted, value);
    } catch (...) {
        // One failure silences the owner until the next set-up, so that a
        // broken handler is not called again for every painted cell.
        FErrorInGetData = true;
        failed = true;
    }
    return value;
}

bool TDataGrid::ValueText(const QVariant &value, QString &text) { return VariantToText(value, text); }

QString TDataGrid::GetDataText(int dataCol, int record, bool useNullTextSetting)
{
    if (FUseCache) {
        const qsizetype index = qsizetype(record - 1) * FCacheStride + (dataCol - 1);
        if (record < 1 || dataCol < 1 || dataCol > FCacheStride || index >= qsizetype(FDataCache.size()))
            return {};
        const QString &text = FDataCache[size_t(index)];
        if (text.isNull())
            return useNullTextSetting ? FNullText : QString();
        return text;
    }
    bool failed;
    const QVariant value = AskCell(dataCol, record, true, failed);
    if (failed)
        return ErrorText;
    if (IsNullValue(value))
        return useNullTextSetting ? FNullText : QString();
    QString text;
    if (!VariantToText(value, text))
        return DataErrorText;
    return text;
}

QVariant TDataGrid::GetDataValue(int dataCol, int record, bool formatted)
{
    if (FUseCache) {
        const qsizetype index = qsizetype(record - 1) * FCacheStride + (dataCol - 1);
        if (record < 1 || dataCol < 1 || dataCol > FCacheStride || index >= qsizetype(FDataCache.size()))
            return QString();
        const QString &text = FDataCache[size_t(index)];
        return text.isNull() ? QVariant() : QVariant(text);
    }
    bool failed;
    const QVariant value = AskCell(dataCol, record, formatted, failed);
    return failed ? QVariant(ErrorText) : value;
}

QString TDataGrid::GetCellText(int col, int row, bool useNullTextSetting)
{
    const int displayCols = DataColCount();
    if (FTransposed) {
        if (row == 0) {
            if (col >= 0 && col < FCaptionOverrides.size())
                return FCaptionOverrides[col];
            return col > 1 ? QString::number(col - 1) : QString();
        }
        if (col == 0)
            return {};
        if (col == 1)
            return GetColCaption(row, citDisplay);
        const TColInfo *info = DisplayCol(row);
        const int record = col - 1;
        if (info && record >= 1 && record <= FDataRowCount)
            return GetDataText(info->DataCol(), record, useNullTextSetting);
        return FGridMode == gmBrowse && col == 2 && row == 1 ? FEmptyGridText : QString();
    }
    if (row == 0)
        return col == 0 ? QString() : GetColCaption(col, citDisplay);
    if (col == 0)
        return FShowRowNumbers ? QString::number(row) : QString();
    const TColInfo *info = DisplayCol(col);
    if (info && RowEditing() && row == FEditRecord) {
        if (!info->NewEditFilename.isEmpty())
            return QStringLiteral("Pending: ") + info->NewEditFilename;
        return info->NewEditValue;
    }
    if (info && col <= displayCols && row >= 1 && row <= FDataRowCount)
        return GetDataText(info->DataCol(), RecordOfRow(row), useNullTextSetting);
    return FGridMode == gmBrowse && col == 1 && row == 1 ? FEmptyGridText : QString();
}

QVariant TDataGrid::GetCellData(int col, int row, bool formatted)
{
    if (col == 0 && row == 0)
        return QString();
    if (FTransposed) {
        if (row == 0)
            return col > 1 ? QVariant(col - 1) : QVariant(QString());
        if (col == 0)
            return QString();
        if (col == 1)
            return GetColCaption(row, citDisplay);
        const TColInfo *info = DisplayCol(row);
        const int record = col - 1;
        if (info && record >= 1 && record <= FDataRowCount)
            return GetDataValue(info->DataCol(), record, formatted);
        return FGridMode == gmBrowse && col == 2 && row == 1 ? FEmptyGridText : QString();
    }
    if (row == 0)
        return GetColCaption(col, citDisplay);
    if (col == 0)
        return row;
    const TColInfo *info = DisplayCol(col);
    if (info && RowEditing() && row == FEditRecord) {
        if (!info->NewEditFilename.isEmpty())
            return QString(QStringLiteral("Pending: ") + info->NewEditFilename);
        return info->NewEditValue;
    }
    if (info && row >= 1 && row <= FDataRowCount)
        return GetDataValue(info->DataCol(), RecordOfRow(row), formatted);
    return FGridMode == gmBrowse && col == 1 && row == 1 ? FEmptyGridText : QString();
}

// The cache is laid out by data columns, so hidden columns keep their own
// place and every record has the same stride whatever is displayed.
void TDataGrid::CacheData(int recordLimit)
{
    FUseCache = false;
    FDataCache.clear();
    const int available = FRealDataRowCount >= 0 ? FRealDataRowCount : FDataRowCount;
    int rows = available;
    bool truncated = false;
    if (recordLimit >= 0 && recordLimit < rows) {
        rows = recordLimit;
        truncated = true;
    } else if (FDataRowCount != available) {
        // Rows shown ahead of the real ones would stay blank and look like
        // empty records once the owner is gone.
        SetDataRowCountDirect(available);
    }
    const int stride = GetColCount(citData);
    FCacheStride = stride;
    FDataCache.assign(size_t(stride) * size_t(rows + (truncated ? 1 : 0)), QString());

    const qint64 started = NowMs();
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= stride; ++c) {
            const QVariant value = GetDataValue(c, r, true);
            QString text;   // stays null for a NULL
            if (!IsNullValue(value)) {
                if (!VariantToText(value, text))
                    text = DataErrorText;
                if (text.isNull())
                    text = EmptyText;
            }
            FDataCache[size_t(r - 1) * size_t(stride) + size_t(c - 1)] = text;
        }
        if (r < rows && NowMs() - started > CacheTimeLimitMs) {
            rows = r;
            truncated = true;
            FDataCache.resize(size_t(stride) * size_t(rows + 1));
            break;
        }
    }
    if (truncated) {
        const qsizetype start = qsizetype(rows) * stride;
        for (qsizetype i = start; i < qsizetype(FDataCache.size()); ++i)
            FDataCache[size_t(i)] = EmptyText;
        if (const TColInfo *first = DisplayCol(1))
            FDataCache[size_t(start) + size_t(first->DataCol() - 1)] = TruncatedText;
        SetDataRowCountDirect(rows + 1);
    }
    FRealDataRowCount = -1;
    FUseCache = true;
    RefreshGrid();
}

std::unique_ptr<TOLSimpleDataSet> TDataGrid::GetSimpleDS(int timeOutMs)
{
    auto dataSet = std::make_unique<TOLSimpleDataSet>();
    const int cols = GetColCount(citData);
    dataSet->FieldCount = cols;
    for (int c = 1; c <= cols; ++c)
        dataSet->AddField(GetColCaption(c, citData), 0, 0, 0, 0, u'L');
    // The rows shown ahead of the fetched ones hold nothing to copy, nor does
    // a new record still being inserted: the owner has neither.
    int records = FDataRowCount - (RowEditing() && FEditType == etInsert ? 1 : 0);
    if (FRealDataRowCount >= 0)
        records = std::min(records, FRealDataRowCount);
    const qint64 started = NowMs();
    QVariantList values;
    for (int r = 1; r <= records; ++r) {
        values.clear();
        for (int c = 1; c <= cols; ++c) {
            const QVariant value = GetDataValue(c, r, true);
            QString text;
            if (IsNullValue(value))
                values << QVariant();
            else
                values << (VariantToText(value, text) ? text : DataErrorText);
        }
        dataSet->AddRecordFromValues(values);
        if (timeOutMs > 0 && NowMs() - started > timeOutMs)
            break;
    }
    return dataSet;
}

// ---------------------------------------------------------------- view

void TDataGrid::GetGridDisplayState(TGridDisplayState &state) const
{
    state.Col = Col();
    state.Row = Row();
    state.LeftCol = LeftCol();
    state.TopRow = TopRow();
    state.SelType = GetSelectionType();
    state.AnchorCell = Anchor();
    state.CurrentCell = Current();
    state.SelCols = FSelectedCols.Items();
    state.SelRows = FSelectedRows.Items();
}

bool TDataGrid::ValidPoint(int col, int row) const
{
    return col >= FixedCols() && col < ColCount() && row >= FixedRows() && row < RowCount();
}

void TDataGrid::MoveCurrentQuietly(int col, int row, bool moveAnchor)
{
    const QScopedValueRollback<bool> ignore(FIgnoreCellSelect, true);
    SetCurrentCell(col, row, moveAnchor, true);
}

void TDataGrid::SetGridDisplayState(const TGridDisplayState &state)
{
    BeginUpdate();
    try {
        // Moving the current cell drops the column and row selections; the
        // saved ones are put back below.
        if (ValidPoint(state.Col, state.Row))
            SetCurrentCell(state.Col, state.Row, true, true);
        if (ValidPoint(state.LeftCol, state.TopRow))
            SetTopLeft(state.LeftCol, state.TopRow);
        switch (state.SelType) {
        case stRange:
            if (ValidPoint(state.AnchorCell.X, state.AnchorCell.Y) && ValidPoint(state.CurrentCell.X, state.CurrentCell.Y)) {
                SetCurrentCell(state.AnchorCell.X, state.AnchorCell.Y, true, true);
                SetCurrentCell(state.CurrentCell.X, state.CurrentCell.Y, false, true);
            }
            break;
        case stCols:
            for (int c : state.SelCols) {
                if (ValidPoint(c, FixedRows()))
                    SelectCols(c, true, false, false);
            }
            break;
        case stRows:
            for (int r : state.SelRows) {
                if (ValidPoint(FixedCols(), r))
                    SelectRows(r, true, false, false);
            }
            break;
        case stNone:
            break;
        }
    } catch (...) {
        try {
            SetCurrentCell(FixedCols(), FixedRows(), true, true);
        } catch (...) {
        }
    }
    EndUpdate();
}

int TDataGrid::GetTextWidth(const QString &text) const
{
    // The least width that paints the text whole: painting elides a text
    // whose fractional width passes the room between the margins by any part
    // of a pixel.
    return int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text))) + 2 * FCellMarginHorz;
}

bool TDataGrid::AdjustTopRow(int marginRows)
{
    const int height = DefaultRowHeight();
    if (height <= 0)
        return false;
    const int visible = (ClientHeight() - FixedRows() * height) / height - 1;
    if (marginRows >= visible)
        return false;
    const int oldTop = TopRow();
    if (Row() < TopRow() + marginRows)
        SetTopRow(Row() - marginRows);
    else if (Row() > TopRow() + visible - marginRows)
        SetTopRow(Row() + marginRows - visible);
    return TopRow() != oldTop;
}

// ---------------------------------------------------------------- appearance

void TDataGrid::SetShowSortButtons(bool value)
{
    FShowSortButtons = value;
    InvalidateGridRow(0);
}

void TDataGrid::SetShowCellEllipses(bool value)
{
    FShowCellEllipses = value;
    RefreshGrid();
}

void TDataGrid::SetShowAltRowColor(bool value)
{
    FShowAltRowColor = value;
    RefreshGrid();
}

void TDataGrid::SetAltRowBackgroundColor(TColor value)
{
    FAltRowColor = value;
    RefreshGrid();
}

void TDataGrid::SetUseAltHighlight(bool value)
{
    FUseAltHighlight = value;
    RefreshGrid();
}

void TDataGrid::SetCellMarginHorz(int value)
{
    FCellMarginHorz = value;
    RefreshGrid();
}

void TDataGrid::SetCellMarginVert(int value)
{
    FCellMarginVert = value;
    RefreshGrid();
}

void TDataGrid::SetNullText(const QString &value)
{
    FNullText = value;
    RefreshGrid();
}

void TDataGrid::SetCaptionOverrides(const QStringList &value)
{
    FCaptionOverrides = value;
    InvalidateGridRow(0);
}

// ---------------------------------------------------------------- hooks

void TDataGrid::GridSizeChanged(int oldColCount, int oldRowCount)
{
    TCustomDrawGridEx::GridSizeChanged(oldColCount, oldRowCount);
    RefreshGrid();
}

void TDataGrid::AfterColumnWidthsChange()
{
    TCustomDrawGridEx::AfterColumnWidthsChange();
    ApplyProportionalScrollingToGrid();
}

void TDataGrid::AfterRowHeightsChange()
{
    TCustomDrawGridEx::AfterRowHeightsChange();
    ApplyProportionalScrollingToGrid();
}
