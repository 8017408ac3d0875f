/*
 * Feeds a data grid from a data set and carries the user's sorting and editing back to it. The
 * grid calls in through the handlers set by Wire. A cell request moves the data set to the wanted
 * record and reads one field, so the data set's current record is state shared by painting,
 * editing and INSERT text. SetDataSet binds rows and lays out the columns, while the running and
 * empty modes show one placeholder cell instead. A record edit starts in StartRecordEdit, gathers
 * its input in the grid's column infos and is written and posted by FinishRecordEdit.
 */
#include "grid/manager/GridManager.h"

#include "core/dialogs/Dialogs.h"
#include "core/dialogs/FileDialogManager.h"
#include "core/format/ConvertError.h"
#include "core/format/DateTimeParse.h"
#include "core/format/FormatSettings.h"
#include "core/text/ConvertUtils.h"
#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "db/access/ZReadOnlyQuery.h"
#include "db/access/ZRowCache.h"
#include "db/access/ZTemporal.h"
#include "grid/CancelFrm.h"
#include "sql/vars/VarMgr.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

#include <new>

namespace {

// A date, time, time stamp, number, byte or Boolean value as an INSERT
// statement needs it, whatever the grid's display formats show: dates as
// "yyyy-mm-dd", times and time stamps with the fraction they have (to the
// microsecond from a held cell), numbers in invariant notation (decimals as
// their exact text), bytes as a QByteArray and Booleans as a bool, which the
// writer spells as the connection's literals. False for any
// other value, and for a date outside the years 1 to 9999, which engines
// spell each in their own way.
bool InIsoYears(const QDate &date)
{
    // An invalid QDate reports year 0, so it fails this test as well as years before 1 or after
    // 9999.
    return date.year() >= 1 && date.year() <= 9999;
}

// Takes the value from a held cell by its stored kind. `literal` is set only on the way to a true
// result; on false GetInsertStmtText falls back to the text the grid shows.
bool InsertLiteralOf(const TZCell &cell, QVariant &literal)
{
    switch (cell.kind()) {
    case TZCellKind::Date:
        if (!InIsoYears(QDate::fromJulianDay(cell.julianDay())))
            return false;
        literal = QDate::fromJulianDay(cell.julianDay()).toString(Qt::ISODate);
        return true;
    case TZCellKind::Time:
        // A MySQL time may lie outside one day; its display text is kept.
        if (cell.microsecondsOfDay() < 0 || cell.microsecondsOfDay() >= microsecondsPerDay)
            return false;
        literal = timeOfDayText(cell.microsecondsOfDay());
        return true;
    case TZCellKind::Timestamp:
        if (!InIsoYears(cell.timestamp().date()))
            return false;
        literal = cell.timestamp().toText();
        return true;
    case TZCellKind::Decimal:
        literal = cell.text();
        return true;
    // The three number kinds share one path. An infinite or NaN double is handed on as a double,
    // because it has no digits to write; the other values become invariant text.
    case TZCellKind::Int64:
    case TZCellKind::UInt64:
    case TZCellKind::Double:
        // A number in a column the writer quotes (SQLite keeps doubles in
        // decimal columns): the number, not its display text.
        literal = cell.kind() == TZCellKind::Double && !std::isfinite(cell.toDouble())
                      ? QVariant(cell.toDouble())
                      : InvariantNumberText(cell.toVariant());
        return true;
    case TZCellKind::Bytes:
        literal = cell.bytes();
        return true;
    case TZCellKind::Boolean:
        literal = cell.toBoolean();
        return true;
    default:
        return false;
    }
}

// A number as SQL reads it bare: digits with an optional sign, point and
// exponent.
bool IsNumberLiteral(const QString &text)
{
    // \A and \z bind the whole text, where $ would also let a trailing line break through.
    // "-1.5e3", "7." and ".5" match; "1,000", "1 2" and an empty text do not, so GetInsertStmtText
    // quotes them.
    static const QRegularExpression number(QStringLiteral(R"(\A[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\z)"));
    return number.match(text).hasMatch();
}

// The same service for a plain variant, used when there is no field to ask: the grid holds the
// rows itself or the row is being edited. Bytes and Booleans pass through unchanged. Numbers and
// texts give false and are left to the caller.
bool InsertLiteralOf(const QVariant &raw, QVariant &literal)
{
    switch (raw.typeId()) {
    case QMetaType::QDate:
        if (!InIsoYears(raw.toDate()))
            return false;
        literal = raw.toDate().toString(Qt::ISODate);
        return true;
    case QMetaType::QTime:
        literal = timeOfDayText(microsecondsOfTime(raw.toTime()));
        return true;
    case QMetaType::QDateTime:
        if (!InIsoYears(TZTimestamp::fromDateTime(raw.toDateTime()).date()))
            return false;
        literal = TZTimestamp::fromDateTime(raw.toDateTime()).toText();
        return true;
    case QMetaType::QByteArray:
    case QMetaType::Bool:
        literal = raw;
        return true;
    default:
        return false;
    }
}

const QString NoRecordsText = QStringLiteral("No records");
const QString RunningText = QStringLiteral("Running...");

// An empty text stands for the default wording, so SetEmptyMode can be called without choosing
// one.
QString placeholderText(const QString &emptyText)
{
    return emptyText.isEmpty() ? NoRecordsText : emptyText;
}

// IsFieldaNumber answers from this list alone. Auto-increment, byte, short, single and extended
// columns are therefore not numbers to it, although IsFormattedNumber adds them for display and
// for typed input.
bool IsNumberType(TFieldType t)
{
    switch (t) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD:
    case ftLargeint: case ftFMTBcd: case ftLongWord:
        return true;
    default:
        return false;
    }
}

// Numbers the layer formats by a display format (the listed ones plus the
// small and extended kinds the drivers also give).
bool IsFormattedNumber(TFieldType t)
{
    return IsNumberType(t) || t == ftAutoInc || t == ftShortint || t == ftByte || t == ftExtended || t == ftSingle;
}

bool IsDateType(TFieldType t)
{
    return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp;
}

bool IsMemoType(TFieldType t) { return t == ftMemo || t == ftWideMemo || t == ftFmtMemo || t == ftOraClob; }

// ftBytes and ftVarBytes are left out on purpose of the test in GetFieldData: those short values
// are shown as hexadecimal whether or not blobs are fetched.
bool IsBlobType(TFieldType t) { return t == ftBlob || t == ftOraBlob || t == ftGraphic || t == ftTypedBinary; }

// SortButtonClicked refuses these types with a message before it fetches anything.
bool IsUnsortableType(TFieldType t)
{
    return t == ftBlob || t == ftADT || t == ftArray || t == ftDataSet || t == ftOraBlob || t == ftObject;
}

TAlignment AlignmentOf(const TZField &field)
{
    // Only the right flag is looked at, so a centred field comes out left-justified.
    return (field.alignment() & Qt::AlignRight) ? taRightJustify : taLeftJustify;
}

// Splits at `sep` outside double quotes.
QStringList SplitQuoted(const QString &text, QChar sep)
{
    // The quotes stay in the parts. Split at ';', the text "A;B" ASC;"C" DESC gives two parts,
    // "A;B" ASC and "C" DESC. A doubled quote inside a name flips the state twice and so leaves it
    // unchanged.
    QStringList parts;
    QString cur;
    bool quoted = false;
    for (QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        if (c == sep && !quoted) {
            parts.append(cur);
            cur.clear();
        } else {
            cur.append(c);
        }
    }
    // The last part is added even when it is empty: an empty text gives one empty part, which
    // BuildSortIndexFieldNames skips.
    parts.append(cur);
    return parts;
}

// The layer's own Exception carries its message as a QString and is asked first; for other
// exceptions what() is read as UTF-8.
QString ErrorText(const std::exception &e)
{
    if (auto *ex = dynamic_cast<const Exception *>(&e))
        return ex->message();
    return QString::fromUtf8(e.what());
}

} // namespace

// ---- TColumnCache

void TColumnCache::Clear()
{
    // Empties the texts but keeps the number of slots, so indexes stay valid after a sort has
    // cleared the cache.
    for (QString &s : FCacheArray)
        s.clear();
}

QString TColumnCache::GetCache(int i) const
{
    // A bad index gives a visible text instead of an exception, since the result may go straight
    // into a painted cell. SetCache ignores a bad index silently.
    if (i < 0 || i >= GetSize())
        return QStringLiteral("Bad Cache Index");
    return FCacheArray[size_t(i)];
}

void TColumnCache::SetCache(int i, const QString &text)
{
    if (i >= 0 && i < GetSize())
        FCacheArray[size_t(i)] = text;
}

// ---- TGridMgr

TGridMgr::TGridMgr() = default;

TGridMgr::~TGridMgr()
{
    // The data set is let go and not deleted: the manager uses it but does not own it.
    FDataSet = nullptr;
}

// The handlers capture this, so the manager has to outlive the grid's use of them. A null grid is
// allowed: the methods here test DataGrid before they use it.
void TGridMgr::Wire(TDataGrid *grid)
{
    DataGrid = grid;
    if (!grid)
        return;
    grid->OnGetCellData = [this](TDataGrid *, int dataCol, int dataRow, bool formatted, QVariant &value) {
        value = GetGridCellData(dataCol, dataRow, formatted);
    };
    grid->OnSortButtonClickedEvent = [this](TDataGrid *sender, Qt::KeyboardModifiers shift, int dataCol,
                                            TSortDir dir, bool &clear, bool &allow) {
        SortButtonClicked(sender, shift, dataCol, dir, clear, allow);
    };
    grid->OnStartRecordEdit = [this](TDataGrid *sender, TEditType type, TEditContext context, int record,
                                     bool &allow) { StartRecordEdit(sender, type, context, record, allow); };
    grid->OnFinishRecordEdit = [this](TDataGrid *sender, TEditType type, TEditContext context, int record,
                                      const TColInfoList &cols, bool canceled, bool &allow) {
        FinishRecordEdit(sender, type, context, record, cols, canceled, allow);
    };
    // Messages of the grid go out with the grid as their sender, while Status sends the manager's
    // own with this.
    grid->OnStatusMessage = [this](TDataGrid *sender, const QString &message) {
        if (OnStatusMessage)
            OnStatusMessage(sender, message);
    };
}

void TGridMgr::Status(const QString &message)
{
    if (OnStatusMessage)
        OnStatusMessage(this, message);
}

// ---- modes and binding

bool TGridMgr::PlaceholderShown() const
{
    // With a data set bound, or in data set mode, the layout is not even looked at: a result of
    // one row and one column could otherwise pass for a placeholder.
    if (FDisplayMode == dmDataSet || FDataSet || !DataGrid)
        return false;
    const TDataGrid &g = *DataGrid;
    const int col = g.GetFixedCols();
    const int row = g.GetFixedRows();
    // These tests mirror what SetPlaceholderMode sets up in full. A property added there has to be
    // tested here too, or the short way between two placeholders would leave an old value of it
    // standing.
    return g.DataColCount() == 1 && g.DataRowCount() == 1 && g.GridMode() == gmBrowse && !g.Transposed()
           && g.Col() == col && g.Row() == row && g.LeftCol() == col && g.TopRow() == row && !g.ShowSortButtons()
           && g.GetColCaption(1, citData).isEmpty() && g.GetColCaptionAlignments(1, citData) == taLeftJustify
           && g.GetColAlignments(1, citData) == taLeftJustify;
}

void TGridMgr::SetPlaceholderMode(TGmDisplayMode mode)
{
    DataSetError.clear();
    // Between the statements of a script the grid goes from one placeholder
    // to the other: only the text of its one cell changes.
    const bool shown = PlaceholderShown();
    // Changed only after PlaceholderShown has looked at the old mode and data set. Done earlier, a
    // grid that was just showing a result would be judged by its layout alone.
    FDisplayMode = mode;
    FDataSet = nullptr;
    FCacheList.clear();
    FFieldCache.clear();
    if (!DataGrid)
        return;
    if (shown) {
        // The cell's text is not stored anywhere: the repaint asks GetGridCellData, which answers
        // from the mode and the empty text just set.
        FitPlaceholder();
        DataGrid->InvalidateGridCell(DataGrid->GetFixedCols(), DataGrid->GetFixedRows());
        return;
    }
    DataGrid->BeginUpdate();
    DataGrid->SetupGrid(1, 1, gmBrowse, false, false);
    // Cell positions count the fixed columns and rows, data columns count from 1. The single cell
    // thus lies at (GetFixedCols(), GetFixedRows()), while its caption and alignment belong to
    // data column 1.
    DataGrid->GoToCell(DataGrid->GetFixedCols(), DataGrid->GetFixedRows(), true);
    DataGrid->SetTopRow(DataGrid->GetFixedRows());
    DataGrid->SetLeftCol(DataGrid->GetFixedCols());
    DataGrid->SetColCaption(1, citData, QString());
    DataGrid->SetColCaptionAlignments(1, citData, taLeftJustify);
    DataGrid->SetColAlignments(1, citData, taLeftJustify);
    DataGrid->SetShowSortButtons(false);
    FitPlaceholder();
    DataGrid->EndUpdate();
}

// Widens the placeholder's column to its text and never narrows it. A script that alternates
// between a long and a short text therefore keeps the wider column instead of jumping at each
// statement.
void TGridMgr::FitPlaceholder()
{
    if (!DataGrid || (FDisplayMode != dmRunning && FDisplayMode != dmEmpty))
        return;
    const int column = DataGrid->GetFixedCols();
    // The text must be the one GetGridCellData returns for the same mode, or the measured width
    // would not match what is painted. Measured widths are dropped when the font changes or 64
    // texts are held, as callers of SetEmptyMode may pass ever new ones.
    const QString text = FDisplayMode == dmRunning ? RunningText : placeholderText(FEmptyText);
    // The statements of a script show the same few texts: each is measured
    // once for the grid's font.
    if (DataGrid->font() != FPlaceholderFit.Font || FPlaceholderFit.Widths.size() >= 64)
        FPlaceholderFit = {DataGrid->font(), {}};
    auto known = FPlaceholderFit.Widths.constFind(text);
    if (known == FPlaceholderFit.Widths.constEnd())
        known = FPlaceholderFit.Widths.insert(text, DataGrid->GetTextWidth(text));
    const int needed = known.value();
    if (DataGrid->GetColWidths(column) < needed)
        DataGrid->SetColWidths(column, needed);
}

void TGridMgr::SetRunningMode() { SetPlaceholderMode(dmRunning); }

void TGridMgr::SetEmptyMode(const QString &Text)
{
    // Stored before the mode is set, because SetPlaceholderMode measures this text to fit the
    // column.
    FEmptyText = Text;
    SetPlaceholderMode(dmEmpty);
}

// Binds a data set, or lets go of the present one when `value` is null. Letting go leaves the
// display mode and the grid's layout as they are; SetRunningMode or SetEmptyMode replaces them. A
// positive `forceRowCount` sets the rows shown in browse mode, and `forceBrowseMode` keeps an
// editable query out of edit mode.
void TGridMgr::SetDataSet(TZAbstractRODataset *value, int forceRowCount, bool forceBrowseMode)
{
    if (!value) {
        FDataSet = nullptr;
        FSourceProvider = spUnknown;
        if (DataGrid)
            DataGrid->SetRealDataRowCount(-1);
        return;
    }
    // The same rows bound again after their session ended keep their engine.
    const TZConnection *connection = value->connection();
    const TZServerProvider provider = connection ? connection->serverProvider() : spUnknown;
    // A data set without a known engine resets the stored provider only if it differs from the one
    // bound before.
    if (provider != spUnknown || value != FDataSet)
        FSourceProvider = provider;
    DataSetError.clear();
    if (DataGrid)
        DataGrid->BeginUpdate();
    try {
        // Mode and data set are set before the columns: SetupGridColumns reads FDataSet, and it
        // returns at once when that is null.
        FDisplayMode = dmDataSet;
        FDataSet = value;
        FCacheList.clear();
        FFieldCache.clear();
        // Edit mode needs a TZQuery that was asked to be editable and can in fact be modified. Any
        // other kind of data set is shown for browsing.
        bool editMode = false;
        if (const auto *query = dynamic_cast<TZQuery *>(value); !forceBrowseMode && query && query->editRequested)
            editMode = query->canModify();
        SetupGridColumns(editMode, forceRowCount);
        if (DataGrid) {
            // The number of rows held goes in beside the number shown, since a forced count can
            // make the two differ.
            DataGrid->SetRealDataRowCount(value->recordCount());
            DataGrid->SetShowSortButtons(!editMode && ShowSortButtonsOption);
        }
    } catch (...) {
        // Pairs with BeginUpdate above, so a failed setup does not leave the grid's update open.
        // The new binding itself is not undone.
        if (DataGrid)
            DataGrid->EndUpdate();
        throw;
    }
    if (DataGrid)
        DataGrid->EndUpdate();
}

void TGridMgr::SetupGridColumns(bool editMode, int forceRowCount)
{
    if (!DataGrid || !FDataSet)
        return;
    const int fieldCount = FDataSet->fieldCount();
    // Edit mode shows the rows held: a forced count would promise records the
    // data set cannot position on for an edit.
    const int rowCount = (!editMode && forceRowCount > 0) ? forceRowCount : FDataSet->recordCount();
    // Records are edited as rows, so a transposed layout is turned back before the edit columns
    // are set up.
    if (editMode) {
        DataGrid->SetTransposed(false);
        DataGrid->SetupGrid(fieldCount, rowCount, gmEditInsert, true, false);
    } else {
        DataGrid->SetupGrid(fieldCount, rowCount, gmBrowse, true, false);
    }
    QStringList seenNames;
    for (int i = 1; i <= fieldCount; ++i) {
        TZField &field = FDataSet->field(i - 1);
        TColInfo *col = DataGrid->GetColInfo(i, citData);
        if (!col)
            continue;
        // Settings that exist but are switched off count as none: the column then takes the
        // field's own name and alignment.
        TColSettingsObj *settings = VarManager ? VarManager->GetColumnSettings(field.fieldName()) : nullptr;
        if (settings && !settings->FOn)
            settings = nullptr;
        col->FieldName = field.fieldName();
        col->DataType = int(field.dataType());
        // AutoAlign matters only for columns without settings. A column with settings passes the
        // field's alignment to GetAlignment in either case.
        const TAlignment fieldAlign = AutoAlign ? AlignmentOf(field) : taLeftJustify;
        if (settings) {
            DataGrid->SetColCaption(i, citData, settings->GetHeading(field.displayName()));
            const TAlignment a = settings->GetAlignment(AlignmentOf(field));
            DataGrid->SetColCaptionAlignments(i, citData, a);
            DataGrid->SetColAlignments(i, citData, a);
            col->DisplayFormatString = settings->FFormat;
            // Set in browse mode only. In edit mode the column keeps no null text from the
            // settings, so FinishRecordEdit recognises a typed null by the grid's text or by
            // "[null]".
            if (!editMode && !settings->FNullText.isEmpty())
                col->NullString = settings->FNullText;
            if (editMode && settings->FBlobEdit && (field.dataType() == ftBlob || field.dataType() == ftOraBlob)) {
                col->ButtonStyle = cbsEllipsis;
                col->OnEllipsisClick = [this](TColInfo *) { ColumnEllipsisClick(); };
            }
            if (!settings->FLookupTable.isEmpty()) {
                col->LookupList.UseKeyAsData = true;
                // The pairs are kept in the settings, so later binds reuse them without a query. A
                // lookup that failed or found nothing leaves the list empty and is run again at
                // the next bind.
                if (settings->FLookupList.Count() == 0)
                    FillLookupList(*settings);
            }
            col->LookupList.AlwaysShowValue = settings->FLookupAlwaysShowValue;
            if (settings->FLookupList.Count() > 0) {
                // This replaces the button a blob column may have got above: a pick list wins.
                col->ButtonStyle = settings->FLookupUsingDialog ? cbsEllipsis : cbsList;
                if (settings->FLookupUsingDialog)
                    col->OnEllipsisClick = [this](TColInfo *) { ColumnEllipsisClick(); };
                // The column gets its own copy of the pairs. Clearing first keeps them from being
                // added to pairs the column may already have.
                col->LookupList.ClearList();
                for (int p = 0; p < settings->FLookupList.Count(); ++p) {
                    const TLookupPair &pair = settings->FLookupList.GetItem(p);
                    col->LookupList.AddPair(pair.Key, pair.Value);
                }
            }
        } else {
            DataGrid->SetColCaption(i, citData, field.displayName());
            DataGrid->SetColCaptionAlignments(i, citData, fieldAlign);
            DataGrid->SetColAlignments(i, citData, fieldAlign);
        }
        if (editMode) {
            // Names are compared without case. Of two columns ID and Id the first stays editable
            // and the second becomes read-only, as the name alone cannot tell them apart.
            const QString upper = field.fieldName().toUpper();
            if (seenNames.contains(upper))
                field.setReadOnly(true);
            seenNames.append(upper);
            if (field.dataType() == ftADT || field.dataType() == ftObject)
                field.setReadOnly(true);
            // Passes the field's final state to the grid, so it comes after the tests above, which
            // may have made the field read-only.
            col->SetReadOnly(field.readOnly());
        } else {
            field.setVisible(true);
        }
        if (CacheClobs && IsMemoType(field.dataType())) {
            // Only the Oracle driver loads large texts on access; the others
            // hold them with the row, so a cache would only copy them.
            const auto *conn = FDataSet->connection();
            Q_UNUSED(conn);
        }
    }
    if (DataGrid->Transposed())
        DataGrid->AutoSize(astRowbarOnly, asrVisible, -1);
}

void TGridMgr::FillLookupList(TColSettingsObj &settings)
{
    // Without a connection there is nobody to ask; the list stays empty and the column has no pick
    // list.
    if (!FDataSet || !FDataSet->connection())
        return;
    // The names are the user's own COLUMN command, used as written.
    QString sql = QStringLiteral("select ") + settings.FLookupKeyColumn + QStringLiteral(", ") +
                  settings.FLookupValueColumn + QStringLiteral(" from ") + settings.FLookupTable;
    // Sorting by value adds the key as second term, so equal values keep a steady order. With any
    // other setting the rows come in the order the server gives them.
    if (settings.FLookupSort == lsKey)
        sql += QStringLiteral(" order by ") + settings.FLookupKeyColumn;
    else if (settings.FLookupSort == lsValue)
        sql += QStringLiteral(" order by ") + settings.FLookupValueColumn + QStringLiteral(", ") +
               settings.FLookupKeyColumn;
    // Counted before the query runs, so failed lookups are included.
    ++FLookupQueries;
    try {
        TZReadOnlyQuery q;
        q.setConnection(FDataSet->connection());
        // With parameter checking off, a colon in the user's names is sent as written and not read
        // as a parameter.
        q.setParamCheck(false);
        q.setSQL(sql);
        q.open();
        // Pairs are gathered aside and handed over after the last row, so a fetch that breaks off
        // halfway adds none of them.
        TLookupList pairs;
        if (q.fieldCount() >= 2) {
            for (; !q.eof(); q.next())
                pairs.AddPair(q.field(0).asString(), q.field(1).asString());
        }
        for (int p = 0; p < pairs.Count(); ++p)
            settings.FLookupList.AddPair(pairs.GetItem(p).Key, pairs.GetItem(p).Value);
    } catch (const std::exception &) {
        // A failed lookup leaves the column without a pick list.
        settings.FLookupList.ClearList();
    }
}

// `newCount` is the number of rows to show and `realCount` the number known to be there. A
// negative `newCount` leaves the shown rows alone and updates only the second figure.
// SortButtonClicked passes -1 as `realCount` once the last row has been fetched.
void TGridMgr::SetRecordCount(int newCount, int realCount)
{
    if (!DataGrid)
        return;
    // The rows of the result grow as they are fetched.
    if (newCount > DataGrid->DataRowCount())
        DataGrid->PaceGrowthPainting();
    if (newCount >= 0)
        DataGrid->SetDataRowCount(newCount);
    DataGrid->SetRealDataRowCount(realCount);
}

// ---- cells

QVariant TGridMgr::GetGridCellData(int dataCol, int dataRow, bool formatted)
{
    // Columns and rows count from 1 here. The answer starts as an empty string, not null, and
    // stays so for a cell outside the data, which keeps the grid from drawing its null text there.
    QVariant value = QString();
    if (FDataSet && FDataSet->active()) {
        // The result's rows are gone, so no record can be positioned on; each cell says so instead
        // of raising an error while painting.
        if (FDataSet->resultClosed())
            return QStringLiteral("*Disc*");
        if (dataCol < 1 || dataCol > FDataSet->fieldCount() || dataRow < 1)
            return value;
        try {
            if (dataRow > FDataSet->recordCount()) {
                // Painting never waits for a statement another thread runs
                // on the connection: the cell stays empty until rows come.
                if (FDataSet->lastRowFetched() || FDataSet->tryFetchUpTo(dataRow) < dataRow)
                    return value;
            }
            // Cells of one row are asked for one after another, so moving only when the record
            // differs saves a positioning for each further cell.
            if (FDataSet->recNo() != dataRow)
                FDataSet->setRecNo(dataRow);
        } catch (const std::exception &e) {
            // The first error since the last bind is kept for the caller; the errors of further
            // cells show in those cells but do not replace it.
            if (DataSetError.isEmpty())
                DataSetError = ErrorText(e);
            return QStringLiteral("#Data Error: %1#").arg(ErrorText(e));
        }
        const TColInfo *col = DataGrid ? DataGrid->GetColInfo(dataCol, citData) : nullptr;
        GetFieldData(FDataSet->field(dataCol - 1), col, formatted, value);
        return value;
    }
    // Reached without an active data set. In data set mode neither test holds and the cell stays
    // empty.
    if (FDisplayMode == dmEmpty)
        return placeholderText(FEmptyText);
    if (FDisplayMode == dmRunning)
        return RunningText;
    return value;
}

// Reads the field at the data set's current record, so the caller has to position it first.
// Standard exceptions do not leave this method: they become the cell's text, and the first one is
// kept in DataSetError, so one bad value does not stop the painting of the rest.
void TGridMgr::GetFieldData(TZField &field, const TColInfo *colInfo, bool formatted, QVariant &value)
{
    const QString displayFormat = colInfo ? colInfo->DisplayFormatString : QString();
    const QString nullString = colInfo ? colInfo->NullString : QString();
    try {
        const TFieldType type = field.dataType();
        // A null gives an empty variant, which callers can tell from an empty text. The column's
        // null text is put in at the end, and only for formatted values.
        if (field.isNull()) {
            value = QVariant();
        } else if (IsFormattedNumber(type)) {
            // A column format is applied to numbers even when `formatted` is false. Whoever needs
            // the plain number has to read the field itself, as GetInsertStmtText does.
            field.setDisplayFormat(displayFormat);
            value = displayFormat.isEmpty() ? field.value() : QVariant(field.displayText());
        } else if (IsDateType(type)) {
            // Unlike numbers, dates come back as raw values when no formatting is asked for,
            // whatever format the column has.
            if (!formatted) {
                value = field.value();
            } else {
                field.setDisplayFormat(displayFormat);
                value = field.displayText();
            }
        } else if (IsMemoType(type)) {
            auto it = FFieldCache.constFind(field.index());
            if (CacheClobs && it != FFieldCache.constEnd()) {
                const int i = FDataSet->recNo() - 1;
                QString text = it.value()->GetCache(i);
                if (text.isEmpty()) {
                    text = field.asString();
                    it.value()->SetCache(i, text);
                }
                value = text;
            } else {
                value = field.asString();
            }
        } else if (IsBlobType(type)) {
            if (FetchBlobs) {
                // Set once a blob has been turned into hexadecimal, so other code can tell that
                // cells hold hex digits and not raw data.
                BlobsAsHex = true;
                value = QString::fromLatin1(field.asBytes().toHex().toUpper());
            } else {
                value = QStringLiteral("[Blob]");
            }
        } else if (type == ftBytes || type == ftVarBytes) {
            // Two digits a byte, in upper case: the bytes 10 and 255 show as 0AFF.
            value = QString::fromLatin1(field.asBytes().toHex().toUpper());
        } else {
            value = formatted ? QVariant(field.displayText()) : field.value();
        }
        if (formatted && !nullString.isEmpty() && field.isNull())
            value = nullString;
    } catch (const std::bad_alloc &) {
        // std::bad_alloc derives from std::exception, so its handler has to stand first. It uses
        // fixed texts and does not ask the exception for a message.
        value = QStringLiteral("#OutOfMemory#");
        if (DataSetError.isEmpty())
            DataSetError = QStringLiteral("Out of memory");
    } catch (const std::exception &e) {
        const QString message = ErrorText(e);
        value = QStringLiteral("#Data Error: ") + message + QStringLiteral("#");
        if (DataSetError.isEmpty())
            DataSetError = message;
    }
}

// Goes from the column's place on screen to its data column, which may differ once columns have
// been moved or hidden. The current record is not touched.
TZField *TGridMgr::FieldOfDisplayCol(int displayCol) const
{
    if (!DataGrid || !FDataSet || !FDataSet->active())
        return nullptr;
    const TColInfo *col = DataGrid->GetColInfo(displayCol, citDisplay);
    if (!col || col->DataCol() < 1 || col->DataCol() > FDataSet->fieldCount())
        return nullptr;
    return &FDataSet->field(col->DataCol() - 1);
}

// Returns the field with the data set moved to the cell's record. The pointer shows that record
// only until the next positioning, so read it before asking for another cell.
TZField *TGridMgr::GetCellField(int displayCol, int displayRow)
{
    if (!DataGrid || !FDataSet || !FDataSet->active())
        return nullptr;
    int colIndex = displayCol;
    int record = displayRow;
    // In a transposed grid the fields run down and the records run across. With one fixed data
    // column, display column 3 is record 2.
    if (DataGrid->Transposed()) {
        colIndex = displayRow;
        record = displayCol - DataGrid->FixedDataCols();
    }
    const TColInfo *col = DataGrid->GetColInfo(colIndex, citDisplay);
    if (!col || col->DataCol() < 1 || col->DataCol() > FDataSet->fieldCount() || record < 1)
        return nullptr;
    // This may wait for rows, unlike the painting path, which uses tryFetchUpTo. A record beyond
    // the last row gives null.
    if (record > FDataSet->recordCount() && FDataSet->fetchUpTo(record) < record)
        return nullptr;
    FDataSet->setRecNo(record);
    return &FDataSet->field(col->DataCol() - 1);
}

QStringList TGridMgr::GetFieldClassList() const
{
    QStringList names;
    if (!FDataSet)
        return names;
    for (int i = 0; i < FDataSet->fieldCount(); ++i)
        names.append(QStringLiteral("T%1Field").arg(fieldTypeName(FDataSet->field(i).dataType())));
    return names;
}

// Answers from the type SetupGridColumns stored in the column, so the data set is not needed. A
// negative stored type counts as unknown.
bool TGridMgr::IsFieldaDate(int displayCol) const
{
    const TColInfo *col = DataGrid ? DataGrid->GetColInfo(displayCol, citDisplay) : nullptr;
    return col && col->DataType >= 0 && IsDateType(TFieldType(col->DataType));
}

bool TGridMgr::IsFieldaNumber(int displayCol) const
{
    const TColInfo *col = DataGrid ? DataGrid->GetColInfo(displayCol, citDisplay) : nullptr;
    return col && col->DataType >= 0 && IsNumberType(TFieldType(col->DataType));
}

// Rows outlive the connection in two cases: the grid keeps a copy of them, or the data set is a
// query that was told to keep its data.
bool TGridMgr::IsGridRetainingData() const
{
    if (DataGrid && DataGrid->UsingDataCache())
        return true;
    return FDataSet && FDataSet->kind() == TZDatasetKind::Query && FDataSet->keepDataOnDisconnect();
}

bool TGridMgr::IsRowEditing() const { return DataGrid && DataGrid->RowEditing(); }

int TGridMgr::GetEditRow() const { return DataGrid ? DataGrid->GetEditRow() : -1; }

void TGridMgr::SetSelectedColAlignment(const QString &letter)
{
    if (!DataGrid)
        return;
    // Letters other than C and R mean left, in this exact upper case.
    const TAlignment a = letter == QStringLiteral("C") ? taCenter
                         : letter == QStringLiteral("R") ? taRightJustify
                                                         : taLeftJustify;
    for (int displayCol : DataGrid->GetSelectedCols(false)) {
        DataGrid->SetColCaptionAlignments(displayCol, citDisplay, a);
        DataGrid->SetColAlignments(displayCol, citDisplay, a);
    }
    DataGrid->viewport()->update();
}

void TGridMgr::CopyToClipboard(bool allFlag, TCopyOptions copyOptions)
{
    if (!DataGrid)
        return;
    // This changes the grid's real selection, which stays on everything after the copy.
    if (allFlag)
        DataGrid->SelectAllCells();
    DataGrid->CopyToClipboard(copyOptions);
}

void TGridMgr::SelectAll()
{
    if (DataGrid)
        DataGrid->SelectAllCells();
}

// A column counts as filled when any record shows more than blanks in it. The test uses formatted
// text, so a column whose nulls show a null text of its own is filled. With no rows nothing gets
// marked, and each column is handed to HideCol.
void TGridMgr::HideEmptyColumns()
{
    if (!DataGrid || !FDataSet || !FDataSet->active())
        return;
    const int n = FDataSet->fieldCount();
    std::vector<bool> hasText(size_t(n), false);
    int missing = n;
    // The walk fetches rows as it goes and stops as soon as every column has shown a text. It
    // leaves the data set on another record; GetGridCellData positions it again for the next cell.
    for (FDataSet->first(); !FDataSet->eof() && missing > 0; FDataSet->next()) {
        for (int i = 0; i < n; ++i) {
            if (hasText[size_t(i)])
                continue;
            QVariant v;
            GetFieldData(FDataSet->field(i), DataGrid->GetColInfo(i + 1, citData), true, v);
            if (!v.isNull() && !v.toString().trimmed().isEmpty()) {
                hasText[size_t(i)] = true;
                --missing;
            }
        }
    }
    // Hide from the right so the display numbers of the rest stay put.
    for (int d = DataGrid->DataColCount(); d >= 1; --d) {
        // Display order need not be field order, so the mark is looked up by the column's data
        // number, which starts at 1 while `hasText` starts at 0.
        const TColInfo *col = DataGrid->GetColInfo(d, citDisplay);
        if (col && col->DataCol() >= 1 && col->DataCol() <= n && !hasText[size_t(col->DataCol() - 1)])
            DataGrid->HideCol(d);
    }
}

void TGridMgr::Autosize()
{
    if (DataGrid)
        DataGrid->AutoSize(AutoSizeType, asrVisible, -1);
}

bool TGridMgr::Transposed() const { return DataGrid && DataGrid->Transposed(); }

void TGridMgr::SetTransposed(bool value)
{
    if (DataGrid)
        DataGrid->SetTransposed(value);
}

// ---- sorting

QString TGridMgr::BuildSortIndexFieldNames(const QString &current, const QString &fieldName, bool ascending)
{
    // Rebuilds the sort list with one field added or turned round. From "A" ASC;"B" DESC and the
    // field "B" comes "A" ASC;"B" ASC. A field not yet in the list goes to the end in the
    // direction asked for, so an empty list and "C" descending give "C" DESC.
    QStringList names;
    QList<bool> descending;
    for (const QString &item : SplitQuoted(current, u';')) {
        QStringList parts;
        for (const QString &p : SplitQuoted(item.trimmed(), u' '))
            if (!p.isEmpty())
                parts.append(p);
        if (parts.isEmpty())
            continue;
        // The word after the name is the direction. A missing or unknown word means ascending.
        const QString dir = parts.size() > 1 ? parts.at(1).toUpper() : QString();
        const bool desc = dir == QStringLiteral("DESC") || dir == QStringLiteral("DES") || dir == QStringLiteral("DSC");
        const int at = names.indexOf(parts.at(0));
        // A name given twice keeps its first place and takes its last direction.
        if (at >= 0) {
            descending[at] = desc;
        } else {
            names.append(parts.at(0));
            descending.append(desc);
        }
    }
    // The comparison is exact, with quotes and case, so the caller has to pass the name quoted as
    // it stands in the list.
    const int at = names.indexOf(fieldName);
    if (at < 0) {
        names.append(fieldName);
        descending.append(!ascending);
    } else {
        // For a field already listed `ascending` is ignored: the present direction is reversed.
        descending[at] = !descending[at];
    }
    QStringList items;
    for (int i = 0; i < names.size(); ++i)
        items.append(names.at(i) + (descending.at(i) ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
    return items.join(u';');
}

// `allow` goes back to the grid and is set to false on each path where the order asked for does
// not come about. It is left untouched on success.
void TGridMgr::SortButtonClicked(TDataGrid *sender, Qt::KeyboardModifiers shift, int dataCol, TSortDir sortDir,
                                 bool &clearSelections, bool &allow)
{
    Q_UNUSED(sender);
    Q_UNUSED(clearSelections);
    // A sort that does not happen leaves no indicator behind.
    if (!FDataSet || !FDataSet->active() || dataCol < 1 || dataCol > FDataSet->fieldCount()) {
        allow = false;
        return;
    }
    TZField &field = FDataSet->field(dataCol - 1);
    if (IsUnsortableType(field.dataType())) {
        ShowMessageDialog(QStringLiteral("Can't sort by this type of column (binary or object type.)"),
                          mtInformation, mbOK, mbOK);
        allow = false;
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (DataGrid)
        DataGrid->BeginUpdate();
    // Undoes the wait cursor and the grid's update together. It has to run exactly once on each
    // way out below, including the canceled fetch and the rethrown exception.
    auto finish = [this] {
        if (DataGrid)
            DataGrid->EndUpdate();
        QApplication::restoreOverrideCursor();
    };
    try {
        // The order is made from the rows held on this side, so a sort before the last row has
        // come would order only a part of the result.
        if (!FDataSet->lastRowFetched()) {
            TZAbstractRODataset *ds = FDataSet;
            // Large text columns are held with their rows, so fetching the
            // rows is all a sort needs; the break function runs between
            // fetches, never with the connection locked.
            const int result = RunWithCancelForm([ds](const TBreakFunction &breakFunction) {
                QElapsedTimer stopwatch;
                stopwatch.start();
                int count = 0;
                while (!ds->lastRowFetched()) {
                    // One more row is asked for, but a fetch may bring a whole block, so the
                    // number that really arrived is added up for the cancel form.
                    const int before = ds->recordCount();
                    ds->fetchUpTo(before + 1);
                    count += ds->recordCount() - before;
                    // The user is asked only while rows are still missing: a fetch that just
                    // finished is not thrown away by a late cancel.
                    if (!ds->lastRowFetched() && breakFunction(stopwatch, count))
                        return -1;
                }
                return count;
            });
            const int rows = FDataSet->recordCount();
            // With rows still to come, 100 more are shown than are held: 350 fetched rows give 450
            // shown and 350 real. Scrolling into the spare rows makes GetGridCellData fetch on.
            if (FDataSet->lastRowFetched())
                SetRecordCount(rows, -1);
            else
                SetRecordCount(rows + 100, rows);
            Status(FormatIntThousands(rows) + QStringLiteral(" fetched"));
            // After a cancel the rows fetched so far stay in the grid, unsorted.
            if (result < 0) {
                allow = false;
                finish();
                return;
            }
        }
        // Cached texts are filed by row number. Once the order changes they would show up beside
        // other records.
        for (auto &cache : FCacheList)
            cache->Clear();
        // Quoting keeps a name with blanks or semicolons in one piece for SplitQuoted. A display
        // name that is already quoted is taken as it is.
        QString name = field.displayName();
        if (!name.startsWith(u'"'))
            name = u'"' + name + u'"';
        // With Ctrl the column joins the present order, or is reversed in it. Without Ctrl the
        // list starts empty, so the direction clicked applies.
        const QString current = shift.testFlag(Qt::ControlModifier) ? FDataSet->indexFieldNames() : QString();
        try {
            FDataSet->setIndexFieldNames(BuildSortIndexFieldNames(current, name, sortDir == sdAsc));
        } catch (const std::exception &) {
            // A refused sort leaves the rows with no order at all, not with the one they had
            // before.
            FDataSet->setIndexFieldNames(QString());
            allow = false;
        }
        // Outside browse mode the order just set is taken away again and the click is refused.
        if (DataGrid && DataGrid->GridMode() != gmBrowse) {
            FDataSet->setIndexFieldNames(QString());
            allow = false;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// ---- record editing

void TGridMgr::StartRecordEdit(TDataGrid *sender, TEditType editType, TEditContext context, int recordNumber,
                               bool &allow)
{
    Q_UNUSED(sender);
    // Prepares the data set before the grid opens a record. It puts nothing into edit state yet:
    // FinishRecordEdit calls edit, insert, append or delete when the user is done.
    if (!FDataSet)
        throw Exception(QStringLiteral("No current data."));
    if (editType == etUpdate || editType == etDelete) {
        FDataSet->setRecNo(recordNumber);
        // A user's edit starts from freshly read values, so a change made elsewhere since the
        // fetch is seen before it is overwritten. Edits started by the program skip this extra
        // trip to the server.
        if (context == ecUser) {
            try {
                FDataSet->refreshCurrentRow();
            } catch (const std::exception &) {
                // Best effort: the held row stays as it was.
            }
            if (editType == etUpdate)
                Status(QStringLiteral("EditMode: Update started.  Press <Esc> to cancel."));
        }
    } else if (editType == etInsert && context == ecUser) {
        Status(QStringLiteral("EditMode: New record started.  Press <Esc> to cancel."));
    }
    allow = true;
}

namespace {

// By the settings' short date and long time formats, with the digits of a
// fraction past the milliseconds.
bool TryReadDateTime(const QString &text, const TFormatSettings &settings, QDateTime &value, int &microseconds)
{
    // `value` is set only on success. `microseconds` receives what QTime cannot hold: for a
    // fraction of .123456 the time keeps .123 and this gets 456.
    QDate date;
    QTime time;
    if (!TDateTimeParser(settings.ShortDateFormat + u' ' + settings.LongTimeFormat, settings)
             .tryParse(text, date, time, microseconds))
        return false;
    // UTC has no daylight saving gaps, so every clock time typed is valid and stays as typed.
    value = QDateTime(date, time, Qt::UTC);
    return true;
}

// Stores a date and clock time as the field's kind holds it; a time stamp
// and a clock time keep the microseconds.
void SetDateValue(TZField &field, const QDateTime &value, int microseconds)
{
    // A date field drops the clock. For a time field both parts are added: 12:00:00.123 with 456
    // further microseconds is stored as 43200123456.
    if (field.dataType() == ftDate) {
        field.setValue(value.date());
    } else if (field.dataType() == ftTime) {
        field.setTimeOfDay(microsecondsOfTime(value.time()) + microseconds);
    } else {
        TZTimestamp stamp = TZTimestamp::fromDateTime(value);
        stamp.microsecondsOfDay += microseconds;
        field.setValue(QVariant::fromValue(stamp));
    }
}

// Reads a typed value by the display format of its column, the form the grid
// shows it in. False when the text does not fit, or when the format leaves out
// a part the field holds (a date shown as its month and year, a time stamp as
// its clock time): such a text cannot say the whole value.
bool SetDateByFormat(TZField &field, const QString &text, const QString &format, const TFormatSettings &locale)
{
    using TToken = TDateTimeFormat::TToken;
    const TDateTimeParser parser(format, locale);
    const TDateTimeFormat compiled(format, locale);
    // Finds out which parts the format shows. "mm/yyyy" has a month and a year but no day, so for
    // a date field it is refused here and ApplyDateText goes on to its other readings.
    bool day = false, month = false, year = false, clock = false;
    for (const TToken &t : compiled.tokens()) {
        day = day || t.Kind == TToken::tkDay;
        month = month || t.Kind == TToken::tkMonth || t.Kind == TToken::tkMonthShortName ||
                t.Kind == TToken::tkMonthLongName;
        year = year || t.Kind == TToken::tkYear2 || t.Kind == TToken::tkYear4;
        clock = clock || t.Kind == TToken::tkHour;
    }
    // A time field needs at least the hour; the other kinds need day, month and year. A time stamp
    // shown without its clock passes this test.
    if (field.dataType() == ftTime ? !clock : !(day && month && year))
        return false;
    QDate date;
    QTime time;
    int microseconds = 0;
    // Nothing has been stored so far, so on false the field still holds its old value.
    if (!parser.tryParse(text, date, time, microseconds))
        return false;
    SetDateValue(field, QDateTime(date, time, Qt::UTC), microseconds);
    return true;
}

// A number typed as its column's format shows it: when the format groups
// digits, the locale's thousands separators come out where they group the
// whole part (a first group of one to three digits, then groups of three).
// Any other text is given back as typed, for the field to read or refuse.
QString UngroupedNumber(const QString &text, const QString &displayFormat, const TFormatSettings &locale)
{
    // Without a comma in the format no digits are grouped. A separator equal to the decimal one
    // could not be told from it, so such a text is left alone.
    const QChar separator = locale.ThousandSeparator;
    if (!displayFormat.contains(u',') || separator.isNull() || separator == locale.DecimalSeparator ||
        !text.contains(separator))
        return text;
    const QString t = text.trimmed();
    // The sign is set aside so that it does not count among the digits of the first group.
    const qsizetype start = t.startsWith(u'-') || t.startsWith(u'+') ? 1 : 0;
    qsizetype end = t.indexOf(locale.DecimalSeparator, start);
    if (end < 0)
        end = t.size();
    const QStringList groups = t.mid(start, end - start).split(separator);
    // With ',' and '.' as separators "1,234.5" has the groups 1 and 234 and becomes "1234.5". In
    // "12,34" the second group has two digits, so the text comes back as typed instead of turning
    // into 1234.
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QString &group = groups[i];
        const bool sized = i == 0 ? !group.isEmpty() && group.size() <= 3 : group.size() == 3;
        if (!sized || !std::all_of(group.begin(), group.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return text;
    }
    // The part from the decimal separator on is put back unchecked; the field judges it.
    return t.left(start) + groups.join(QString()) + t.mid(end);
}

} // namespace

// For callers that can do with milliseconds: the digits beyond them are dropped.
QDateTime TGridMgr::ParseEditDateTime(const QString &text)
{
    int microseconds = 0;
    return ParseEditDateTime(text, microseconds);
}

QDateTime TGridMgr::ParseEditDateTime(const QString &text, int &microseconds)
{
    microseconds = 0;
    QString s = text;
    // Three shapes are tried as year, month, day: four digits and a dash, a blank after eight
    // characters, or eight characters in all. The last also catches "10:30:00", which then fails
    // the ISO reading and goes on to the next one.
    const bool isoLike = (s.length() >= 5 && s.at(4) == u'-' &&
                          std::all_of(s.begin(), s.begin() + 4, [](QChar c) { return c.isDigit(); })) ||
                         (s.length() >= 9 && s.at(8) == u' ') || s.length() == 8;
    if (isoLike) {
        if (s.length() >= 8 && std::all_of(s.begin(), s.begin() + 8, [](QChar c) { return c.isDigit(); })) {
            // The later dash goes in first, so that the earlier position does not shift:
            // "20240131" becomes "202401-31" and then "2024-01-31".
            s.insert(6, u'-');
            s.insert(4, u'-');
        }
        // ISO's "T" between the date and the time, read as the blank.
        if (s.length() > 10 && s.at(10) == u'T')
            s[10] = u' ';
        // A copy: the process-wide settings are never changed.
        TFormatSettings settings = FormatSettings();
        settings.DateSeparator = u'-';
        settings.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
        QDateTime value;
        if (TryReadDateTime(s, settings, value, microseconds))
            return value;
    }
    QDateTime value;
    // This reads the text as typed, not the copy that was reshaped for the ISO attempt.
    if (TryReadDateTime(text, FormatSettings(), value, microseconds))
        return value;
    // Qt's own ISO reader is the last resort, with a fraction first and then without.
    value = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!value.isValid())
        value = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!value.isValid())
        throw EConvertError(QStringLiteral("Could not convert variant of type (UnicodeString) into type (Date)"));
    // Relabels the value as UTC and keeps the clock digits as typed. A conversion would shift the
    // hour by the local offset.
    value.setTimeSpec(Qt::UTC);
    return value;
}

void TGridMgr::ApplyDateText(TZField &field, const QString &value, bool onUpdate, const QString &displayFormat,
                             const TFormatSettings &displayLocale)
{
    // An emptied date cell means null, and that is settled before any format is looked at.
    if (value.isEmpty()) {
        field.clear();
        return;
    }
    const TFormatSettings &global = FormatSettings();
    // The grid shows the value in its column's format, else in the session's
    // formats, which are also its edit formats: a text is read by what it was
    // shown in before the forms every grid reads, so that a day-first date or
    // a two-digit year is not taken for year, month and day.
    if (!displayFormat.isEmpty() && SetDateByFormat(field, value, displayFormat, displayLocale))
        return;
    const QString format =
        displayFormat.isEmpty() ? global.ShortDateFormat + u' ' + global.LongTimeFormat : displayFormat;
    // The field's own refusal is kept, as it says more than the later attempts. It is shown only
    // for updates.
    QString lastError;
    try {
        field.setAsString(value);
        return;
    } catch (const std::exception &e) {
        lastError = ErrorText(e);
    }
    // A failure here is not reported: one more reading follows, and the message at the end covers
    // them all.
    try {
        int microseconds = 0;
        const QDateTime dt = ParseEditDateTime(value, microseconds);
        SetDateValue(field, dt, microseconds);
        return;
    } catch (const std::exception &) {
    }
    QDateTime dt;
    if (TryStrToDateTime(value, dt, global)) {
        field.setValue(dt);
        return;
    }
    // Names the format the user sees in the column, else the session's, so the text can be
    // corrected to what is displayed.
    QString message = QStringLiteral("Field %1: Invalid date entered. Format should be %2").arg(field.fieldName(), format);
    if (onUpdate)
        message += QStringLiteral("\r\n") + lastError;
    throw Exception(message);
}

// Saves or cancels the record the grid has been editing. Entry i of `colList` belongs to field i,
// and only entries marked as modified are written, so untouched columns keep their values. Except
// after a cancel, `allow` set to false tells the grid that nothing was stored and the input should
// stay.
void TGridMgr::FinishRecordEdit(TDataGrid *sender, TEditType editType, TEditContext context, int recordNumber,
                                const TColInfoList &colList, bool wasCanceled, bool &allow)
{
    TDataGrid *grid = sender ? sender : DataGrid;
    // The cast also gives null when no data set is bound, so both cases end in the same message.
    auto *query = dynamic_cast<TZQuery *>(FDataSet);
    if (!query) {
        ShowMessageDialog(QStringLiteral("Query object couldn't be converted to an edit object."), mtInformation,
                          mbOK, mbOK);
        // Nothing was saved: the edit stays open with the user's input.
        allow = false;
        return;
    }
    if (!query->active()) {
        ShowMessageDialog(QStringLiteral("Query not open for editing."), mtInformation, mbOK, mbOK);
        // A closed query cannot take the changes, so the edit is ended as a cancel, whatever the
        // caller asked for.
        wasCanceled = true;
    }
    if (wasCanceled) {
        try {
            // The data set is moved only from browse state and to a record it holds. An insert or
            // edit that is under way is left where it is for cancel() to undo.
            if (query->active() && recordNumber >= 1 && recordNumber <= query->recordCount() &&
                query->state() == TZDataSetState::Browse)
                query->setRecNo(recordNumber);
            query->cancel();
        } catch (const std::exception &e) {
            // A second try after a failed cancel. Its own error is dropped so that the user sees
            // the first one.
            try {
                query->cancel();
            } catch (const std::exception &) {
            }
            ShowMessageDialog(QStringLiteral("Session or query error during cancel, please refresh query and check "
                                             "edits.\r\n") + ErrorText(e),
                              mtWarning, mbOK, mbOK);
        }
        allow = false;
        Status(QStringLiteral("EditMode: Changes to record canceled."));
        ReloadAlwaysShownEditor();
        return;
    }
    const QString gridNull = grid ? grid->NullText() : QString();
    // The text that means null when typed: the column's own, else the grid's, else "[null]". It is
    // compared without case, so "[NULL]" clears a field too.
    auto nullTextOf = [&gridNull](const TColInfo &col) {
        if (!col.NullString.isEmpty())
            return col.NullString;
        if (!gridNull.isEmpty())
            return gridNull;
        return QStringLiteral("[null]");
    };
    const TFormatSettings &displayLocale = query->formats().displayTimestamp.locale;
    // Only numbers lose their thousands separators. In a text column "1,234" is stored as typed.
    auto typedText = [&displayLocale](const TColInfo &col, const TZField &field) {
        return IsFormattedNumber(field.dataType())
                   ? UngroupedNumber(col.NewEditValue, col.DisplayFormatString, displayLocale)
                   : col.NewEditValue;
    };
    // An insert on an auto-commit session is stored as the server runs it:
    // when the connection is lost before its answer came, the row may be
    // there although the post failed.
    const TZConnection *session = query->connection();
    // Read before anything is posted: once the connection is lost, its state may no longer tell
    // how the statement was run.
    const bool storedAsItRuns = session && session->autoCommit() && !session->inTransaction();
    try {
        if (editType == etInsert) {
            // With 10 rows held, record 11 is appended, while record 4 is inserted at the place of
            // the present fourth row.
            if (query->recordCount() < recordNumber) {
                query->append();
            } else {
                query->setRecNo(recordNumber);
                query->insert();
            }
            bool anyModified = false;
            for (size_t i = 0; i < colList.size() && int(i) < query->fieldCount(); ++i) {
                const TColInfo &col = *colList[i];
                if (!col.Modified)
                    continue;
                anyModified = true;
                TZField &field = query->field(int(i));
                // The null text is tested ahead of the field's type, so in an insert it works for
                // dates and blobs as well.
                if (col.NewEditValue.compare(nullTextOf(col), Qt::CaseInsensitive) == 0) {
                    field.clear();
                } else if (col.IsBlob()) {
                    if (isBlobField(field.dataType()) && !col.NewEditFilename.isEmpty())
                        field.loadFromFile(col.NewEditFilename);
                } else if (IsDateType(field.dataType())) {
                    ApplyDateText(field, col.NewEditValue, false, col.DisplayFormatString, displayLocale);
                } else if (col.LookupList.UseKeyAsData && !col.NewEditKey.isEmpty()) {
                    // The field gets the key behind the picked entry, not the value shown for it.
                    field.setAsString(col.NewEditKey);
                } else {
                    field.setAsString(typedText(col, field));
                }
            }
            // An insert without any input is taken back, so that no row of nulls or defaults is
            // posted.
            if (!anyModified) {
                query->cancel();
                allow = false;
                if (context == ecUser)
                    Status(QStringLiteral("EditMode: Can't insert empty record. Press Escape to cancel insert."));
                return;
            }
            query->post();
            // Reads the stored row back so that defaults and trigger results show. The record is
            // already saved at this point, so a failure here must not be reported as a failed
            // insert.
            try {
                query->refreshCurrentRow();
            } catch (const std::exception &) {
            }
            if (context == ecUser)
                Status(QStringLiteral("EditMode: Record inserted."));
        } else if (editType == etUpdate) {
            // Position first: edit() opens whichever record is current, and painting may have
            // moved the data set since the edit began.
            query->setRecNo(recordNumber);
            query->edit();
            for (size_t i = 0; i < colList.size() && int(i) < query->fieldCount(); ++i) {
                const TColInfo &col = *colList[i];
                if (!col.Modified)
                    continue;
                TZField &field = query->field(int(i));
                if (col.IsBlob() && !col.NewEditFilename.isEmpty()) {
                    field.clear();
                    field.loadFromFile(col.NewEditFilename);
                } else if (IsDateType(field.dataType())) {
                    ApplyDateText(field, col.NewEditValue, true, col.DisplayFormatString, displayLocale);
                } else if (col.NewEditValue.compare(nullTextOf(col), Qt::CaseInsensitive) == 0) {
                    field.clear();
                } else if (col.LookupList.UseKeyAsData && !col.NewEditKey.isEmpty()) {
                    field.setAsString(col.NewEditKey);
                } else {
                    field.setAsString(typedText(col, field));
                }
            }
            query->post();
            // As after an insert, the row is already stored and a failed reading back is not an
            // error of the edit.
            try {
                query->refreshCurrentRow();
            } catch (const std::exception &) {
            }
            if (context == ecUser)
                Status(QStringLiteral("EditMode: Record updated."));
        } else if (editType == etDelete) {
            // The delete acts on the current record, so the positioning has to come directly
            // before it.
            query->setRecNo(recordNumber);
            query->deleteRecord();
            Status(QStringLiteral("EditMode: Record deleted."));
        }
        ReloadAlwaysShownEditor();
    } catch (const std::exception &e) {
        // Takes the data set out of its edit or insert state after the failure. An error in doing
        // so is dropped, so the dialog shows the cause and not its consequence.
        try {
            query->cancel();
        } catch (const std::exception &) {
        }
        const QString prefix = editType == etInsert   ? QStringLiteral("Couldn't insert record:")
                               : editType == etUpdate ? QStringLiteral("Couldn't update record:")
                               : editType == etDelete ? QStringLiteral("Couldn't delete record:")
                                                      : QStringLiteral("Record edit failure:");
        QString text = prefix + QStringLiteral("\r\n");
        // Warns against posting twice. Inside a transaction the lost connection would take the row
        // with it, so the hint is limited to inserts that are stored as they run.
        if (editType == etInsert && storedAsItRuns && dynamic_cast<const EZSQLConnectionLost *>(&e))
            text += QStringLiteral("The connection was lost before the server answered: the record may have been "
                                   "inserted. Refresh the query to see whether it was before you post it again.\r\n");
        ShowMessageDialog(text + ErrorText(e), mtWarning, mbOK, mbOK);
        // The grid keeps the record open with the user's input for another try.
        allow = false;
    }
}

void TGridMgr::ReloadAlwaysShownEditor()
{
    // Switching the editor off and on makes it load the cell's present value. Without an open
    // editor nothing is done, so none appears by surprise.
    if (DataGrid && DataGrid->EditorMode()) {
        DataGrid->SetEditorMode(false);
        DataGrid->SetEditorMode(true);
    }
}

void TGridMgr::FinishEditMode()
{
    if (!DataGrid || DataGrid->GridMode() == gmBrowse)
        return;
    // A record still being edited is saved first. If that is refused, the grid stays in edit mode
    // with the input; otherwise the same data set is bound again for browsing, with the rows it
    // holds.
    if (!DataGrid->RowEditing() || DataGrid->EndEdit(false, ecUser))
        SetDataSet(FDataSet, -1, true);
}

void TGridMgr::CancelEditing()
{
    if (!DataGrid)
        return;
    DataGrid->EndEdit(true, ecUser);
    DataGrid->viewport()->update();
}

void TGridMgr::ColumnEllipsisClick()
{
    if (!DataGrid)
        return;
    TColInfo *col = DataGrid->GetColInfo(DataGrid->Col(), citDisplay);
    if (!col || col->IsReadOnly())
        return;
    // The choice made below is kept in the column info of a record edit, so one has to be open. If
    // it cannot be started, no dialog appears.
    if (!DataGrid->RowEditing() && !DataGrid->StartEdit(ecUser))
        return;
    DataGrid->SetEditorMode(false);
    if (col->IsBlob()) {
        TOpenFileDialogManager dialog;
        dialog.FileTypeList = QStringLiteral("All Files (*.*)|*.*");
        dialog.DefaultExtension = QStringLiteral("jpg");
        // A file goes into the field as its bytes: no encoding is asked for.
        dialog.UseEncoding = false;
        if (dialog.Execute()) {
            // Only the file's name is noted here. FinishRecordEdit reads the file when the record
            // is saved, so it has to exist until then.
            col->Modified = true;
            col->NewEditFilename = dialog.FileName;
        }
    } else if (col->LookupList.Count() > 0) {
        QStringList items;
        int selected = -1;
        for (int i = 0; i < col->LookupList.Count(); ++i) {
            const TLookupPair &pair = col->LookupList.GetItem(i);
            // Where the key is what gets stored it is shown too, as in "Sales [30]" for the key
            // 30.
            items.append(col->LookupList.UseKeyAsData ? pair.Value + QStringLiteral(" [") + pair.Key + u']'
                                                      : pair.Value);
            // Preselects the first entry whose key equals the old value; -1 means that none does.
            if (selected < 0 && pair.Key.compare(col->OldEditValue, Qt::CaseInsensitive) == 0)
                selected = i;
        }
        const int chosen = ShowPickList(col->Caption, items, selected);
        if (chosen >= 0 && chosen < col->LookupList.Count()) {
            // The key becomes the edit value, even though the list showed the value beside it. A
            // canceled list gives an index below 0 and changes nothing.
            col->NewEditValue = col->LookupList.GetItem(chosen).Key;
            col->Modified = true;
        }
    }
    DataGrid->viewport()->update();
}

// ---- IOLGridInterface: display coordinates are the data grid's own, so
// every call is a forward.

const TColInfo *TGridMgr::ColInfoOfCell(int displayCol, int displayRow) const
{
    if (!DataGrid)
        return nullptr;
    // In a transposed grid the display row names the field, and cells in the first display column
    // belong to none. Otherwise the display column names it; row 0, the heading, gives null both
    // ways.
    if (DataGrid->Transposed())
        return displayRow >= 1 && displayCol > 1 ? DataGrid->GetColInfo(displayRow, citDisplay) : nullptr;
    return displayRow >= 1 ? DataGrid->GetColInfo(displayCol, citDisplay) : nullptr;
}

bool TGridMgr::IsTransposed() { return Transposed(); }

QFont TGridMgr::GetGridFont() { return DataGrid ? DataGrid->font() : QFont(); }

int TGridMgr::GetRowCount() { return DataGrid ? DataGrid->GetRecordRowCount() : 0; }

int TGridMgr::GetDataRowCount() { return DataGrid ? DataGrid->GetRowCount(citData) : 0; }

int TGridMgr::GetColCount() { return DataGrid ? DataGrid->GetColCount(citDisplay) : 0; }

int TGridMgr::GetColWidths(int col) { return DataGrid ? DataGrid->GetColWidths(col) : 0; }

TAlignment TGridMgr::GetColAlignment(int col)
{
    return DataGrid ? DataGrid->GetColAlignments(col, citDisplay) : taLeftJustify;
}

QString TGridMgr::GetHeading(int displayCol)
{
    // Row 0 of a column is its caption.
    return DataGrid ? DataGrid->GetCellText(displayCol, 0, false) : QString();
}

TAlignment TGridMgr::GetHeadingAlignment(int col)
{
    return DataGrid ? DataGrid->GetColCaptionAlignments(col, citDisplay) : taLeftJustify;
}

TOLInterfaceDataType TGridMgr::GetColDataType(int displayCol)
{
    // In a transposed grid one display column runs through fields of different types, so text is
    // the one type that fits.
    if (!DataGrid || DataGrid->Transposed())
        return idtString;
    const TColInfo *col = DataGrid->GetColInfo(displayCol, citDisplay);
    return InterfaceDataTypeOf(col ? col->DataType : -1);
}

int TGridMgr::GetColMaxLength(int col, int maxRowsToCheck)
{
    if (!DataGrid)
        return 0;
    // The limit keeps a large result from being read through for a width. The heading is not
    // measured, as the loop starts at row 1.
    const int rows = qMin(DataGrid->GetRowCount(citDisplay), maxRowsToCheck);
    int longest = 0;
    for (int row = 1; row <= rows; ++row)
        longest = qMax(longest, int(DataGrid->GetCellText(col, row, false).size()));
    return longest;
}

QVariant TGridMgr::GetCellData(int displayCol, int displayRow, bool formatted)
{
    return DataGrid ? DataGrid->GetCellData(displayCol, displayRow, formatted) : QVariant();
}

QString TGridMgr::GetCellText(int displayCol, int displayRow)
{
    return DataGrid ? DataGrid->GetCellText(displayCol, displayRow, true) : QString();
}

QString TGridMgr::GetFieldName(int col) { return GetHeading(col); }

// Gives a cell's value for an INSERT statement and says in `doQuoting` whether it goes in quotes.
// The column's type decides first; a value in a number column that is no number turns quoting on
// afterwards. A null field comes back as a null variant.
QVariant TGridMgr::GetInsertStmtText(int col, int row, bool &doQuoting)
{
    if (!DataGrid)
        return {};
    const TColInfo *info = ColInfoOfCell(col, row);
    doQuoting = InsertValueNeedsQuoting(info ? info->DataType : -1);
    // A bare number must read back as the same number in SQL, whatever
    // display format (a COLUMN FORMAT shows even "unformatted" cells in it)
    // or locale the grid shows it in: the field's own value while the data
    // set is there, the grid's raw value once it holds the rows itself.
    TZField *field = nullptr;
    // While a row is being edited its new values are in the grid, not in the data set, and
    // positioning could disturb the edit. In that case, and when the grid holds the rows, the
    // field stays null and the grid is asked.
    if (!DataGrid->UsingDataCache() && !(IsRowEditing() && row == GetEditRow()))
        field = GetCellField(col, row);
    if (!doQuoting) {
        const QVariant raw = field ? (field->isNull() ? QVariant() : field->value())
                                   : DataGrid->GetCellData(col, row, false);
        // An infinite or NaN double has no number literal: the writer spells
        // it as the connection reads it.
        if (raw.typeId() == QMetaType::Double && !std::isfinite(raw.toDouble()))
            return raw;
        // A value of 1234.5 that the grid shows as 1.234,50 goes out in invariant form, with a
        // point and no grouping.
        const QVariant number = InvariantNumberText(raw);
        // SQLite keeps texts in number columns too: what is not a number
        // literal goes quoted, never bare into the statement.
        if (!number.isNull() && !IsNumberLiteral(number.toString()))
            doQuoting = true;
        return number;
    }
    // Dates, times, time stamps, bytes and Booleans must read back as the
    // same values too: not in the display formats, which may cut a fraction
    // or spell a date as only some engines read it, nor as the hexadecimal
    // text the grid shows of bytes.
    QVariant literal;
    // For a null field the || stops before InsertLiteralOf, so `literal` is still empty and is
    // returned as the null.
    if (field ? field->isNull() || InsertLiteralOf(field->cell(), literal)
              : InsertLiteralOf(DataGrid->GetCellData(col, row, false), literal))
        return literal;
    // What is left, such as plain texts, goes out as the grid shows it.
    return DataGrid->GetCellData(col, row, true);
}
