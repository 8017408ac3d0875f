/*
 * Lets the user map the columns of an import file to table columns, each with a date or time
 * format. MapImportColumns loads the table, has the form build its rows from the import's reader,
 * runs the dialog, and copies the rows into the options and the format cache after OK. FSal holds
 * the rows while the dialog is open: the grid reads its cells from there, and edits stay in the
 * grid's column infos until a finished row edit or OK writes them back. Grid columns and records
 * count from 1, FSal's from 0, so the code shifts by one wherever the two meet.
 */
#include "transfer/gui/ColumnMapFrm.h"

#include "core/app/AppManager.h"
#include "core/gui/FormPlacement.h"
#include "core/text/SplitUtils.h"
#include "db/ZDBStruct.h"
#include "grid/DataGrid.h"
#include "grid/FormatEntryInterface.h"
#include "grid/InplaceEdit.h"
#include "transfer/DelimUtils.h"
#include "transfer/TransferTable.h"
#include "transfer/TranvexOptions.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

using namespace Tranvex;

namespace {

const QString kDumpHeader = QStringLiteral("ORACLEDUMP\t|");
constexpr int kSampleLength = 30;

// FSal's column numbers, in the order Setup fills a row; the grid shows each one column further
// right, so scFormat (3) is grid column 4.
enum { scLabel, scSample, scTableColumn, scFormat };

// The column a header names: exactly, else the one column that matches it
// ignoring case (as the import finds a mapped name).
const TDBColumnInfo *ColumnNamed(const TDBTableInfo &table, const QString &name)
{
    TDBColumnInfo *column = nullptr;
    // The exact match goes first so that a table with both "Name" and "NAME" still resolves a
    // header spelled like either of them.
    if (table.TryGetColumn(name, column))
        return column;
    const TDBColumnInfo *found = nullptr;
    for (int i = 0; i < table.ColCount(); ++i) {
        if (table.Column(i).Name.compare(name, Qt::CaseInsensitive) == 0) {
            // A second match that differs only in case makes the name ambiguous; null is returned
            // and Setup falls back to the column's position.
            if (found)
                return nullptr;
            found = &table.Column(i);
        }
    }
    return found;
}

} // namespace

TColMapForm::TColMapForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ColMapForm"));
    setWindowTitle(QStringLiteral("Map to database"));
    resize(640, 360);

    auto *caption = new QLabel(QStringLiteral("Choose a destination table column for each file column."), this);
    MapGrid = new TDataGrid(this);
    MapGrid->setObjectName(QStringLiteral("MapGrid"));
    MapGrid->SetDefaultRowHeight(18);
    MapGrid->SetShowSortButtons(false);
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(MapGrid, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);

    // Comes after the resize above, whose 640 by 360 stands when there is no application manager.
    if (TOlvarinAppManager *app = GetAppManager())
        LoadFormStateEx(*app, this, fsoSize | fsoCenterOnMainForm);

    MapGrid->SetCellDataHandler([this](IOLDataGridServices *, int dataCol, int dataRow, bool, QVariant &value) {
        value = FSal.GetCell(dataCol - 1, dataRow - 1);
    });
    MapGrid->SetFinishRecordEditHandler([this](IOLDataGridServices *, TEditType, TEditContext, int recordNumber,
                                               const TColInfoList &colList, bool wasCanceled, bool &allow) {
        FinishRecordEdit(recordNumber, colList, wasCanceled, allow);
    });
    // Setting key to 0 marks it as handled here. Escape closes the whole dialog, even during a
    // cell edit, and Tab in the last cell goes to OK.
    MapGrid->OnKeyDown = [this](TCustomGridEx *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Escape) {
            key = 0;
            reject();
            return;
        }
        // Enter arrives here as Tab (the data grid moves on with both).
        if (key == Qt::Key_Tab && MapGrid->Col() == MapGrid->ColCount() - 1
            && MapGrid->Row() == MapGrid->RowCount() - 1) {
            key = 0;
            OkButton->setFocus(Qt::TabFocusReason);
        }
    };
    MapGrid->OnKeyPress = [](TCustomGridEx *, QChar &key) {
        if (key == QLatin1Char('\r') || key == QLatin1Char('\n'))
            key = QChar();
    };

    connect(OkButton, &QPushButton::clicked, this, &TColMapForm::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The signal comes from the application, for any widget; with the form as context object, the
    // connection ends when the form is destroyed.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *old, QWidget *now) { FocusChanged(old, now); });
}

TColMapForm::~TColMapForm()
{
    // Runs after OK and after Cancel alike, so the form state is saved either way.
    if (TOlvarinAppManager *app = GetAppManager())
        SaveFormStateEx(*app, this);
}

// Keeps the address of the table for EditFormat, so the table must outlive the form. The name
// list, samples and headers must be ready before the rows are built, and the rows before
// SetupGrid, which takes its row count from FSal.
void TColMapForm::Setup(const TDBTableInfo &table, TDelimRecordReader &reader, const TTranvexOptions &options,
                        const TColumnFormatCache &cache)
{
    FTable = &table;
    FSal.Clear();
    // The empty first entry lets the user leave a file column unmapped; MapImportColumns turns it
    // into "-IGNORE-".
    FColNameList = QStringList{QString()};
    for (int i = 0; i < table.ColCount(); ++i)
        FColNameList.append(table.Column(i).Name);

    // Samples: the first record the import will read.
    reader.Reset();
    // A file without records gives no samples and therefore no rows.
    FDataSamples = reader.Eof() ? QStringList() : reader.Fields();

    FColHeaders.clear();
    const QString header = reader.Header();
    if (header.startsWith(kDumpHeader)) {
        // This header is recognised whatever FImportFileIgnoreFirstLine says. After the prefix,
        // "ID,NAME" gives two names; if the rest holds a tab, it is split at tabs instead and
        // commas stay part of the names.
        const QString names = header.mid(kDumpHeader.size());
        SplitDelimitedText(names, names.contains(QLatin1Char('\t')) ? QLatin1Char('\t') : QLatin1Char(','),
                           QLatin1Char('"'), FColHeaders, false);
    } else if (options.FImportFileIgnoreFirstLine) {
        SplitDelimitedFields(header, reader.FieldDelimiter(), reader.FieldQualifier(), FColHeaders, false);
    }
    // Names are used only when there is one for each field. Five names against four fields could
    // pair wrongly, so all are dropped and every column is proposed by position.
    if (FColHeaders.size() != FDataSamples.size())
        FColHeaders.clear();

    for (int i = 0; i < FDataSamples.size(); ++i) {
        QString label = QStringLiteral("File Col %1").arg(i + 1);
        QString column;
        if (i < FColHeaders.size()) {
            label += QLatin1Char('(') + FColHeaders.at(i) + QLatin1Char(')');
            if (const TDBColumnInfo *named = ColumnNamed(table, FColHeaders.at(i)))
                column = named->Name;
        }
        // Reached without a header match: file column 3 is proposed for the table's third column.
        // File columns beyond the table's last one stay empty.
        if (column.isEmpty() && i < table.ColCount())
            column = table.Column(i).Name;
        FSal.AddRow({label, FDataSamples.at(i).left(kSampleLength), column, cache.value(column)});
    }
    SetupGrid();
}

void TColMapForm::SetupGrid()
{
    MapGrid->SetupGrid(4, 0, gmEdit, false, true);
    const QStringList captions = {QStringLiteral("File Column #"), QStringLiteral("Data Sample"),
                                  QStringLiteral("Table Column"), QStringLiteral("Date/Time Format")};
    for (int c = 1; c <= 4; ++c) {
        TColInfo *info = MapGrid->GetColInfo(c, citData);
        info->Caption = captions.at(c - 1);
        info->CaptionAlignment = taLeftJustify;
        info->Alignment = taLeftJustify;
        info->SetReadOnly(c <= 2);
    }
    TColInfo *tableColumn = MapGrid->GetColInfo(3, citData);
    tableColumn->ButtonStyle = cbsListForce;
    // Emptied first, so that another Setup does not add the names twice.
    tableColumn->LookupList.ClearList();
    for (int i = 0; i < FColNameList.size(); ++i)
        tableColumn->LookupList.AddPair(QString::number(i), FColNameList.at(i));
    TColInfo *format = MapGrid->GetColInfo(4, citData);
    format->ButtonStyle = cbsEllipsis;
    format->OnEllipsisClick = [this](TColInfo *) { EditFormat(); };

    MapGrid->SetDataRowCount(FSal.RowCount());
    MapGrid->AutoSize(astBoth, asrAll, -1);
    const int extra = MapGrid->GetTextWidth(QStringLiteral("WWW"));
    // The two editable columns, which carry the list and the ellipsis, get the width of three
    // letters on top of the automatic size.
    for (int c = 3; c <= 4; ++c)
        MapGrid->SetColWidths(c, MapGrid->GetColWidths(c) + extra);
    MapGrid->SetFixedDataCols(2);
    MapGrid->SetEditorMode(true);
}

// Called by the grid when a row edit ends. A cancelled edit leaves FSal as it was, and the edit is
// never refused. Only changed cells are written: data column 4 of record 2 goes to FSal column 3,
// row 1.
void TColMapForm::FinishRecordEdit(int recordNumber, const TColInfoList &colList, bool wasCanceled, bool &allow)
{
    allow = true;
    if (wasCanceled)
        return;
    for (const auto &col : colList) {
        if (col->Modified && col->NewEditValue != col->OldEditValue)
            FSal.SetCell(col->DataCol() - 1, recordNumber - 1, col->NewEditValue);
    }
}

// Copies the pending values of the open row edit to FSal without ending that edit, by the same
// test as FinishRecordEdit. Does nothing when no row is being edited.
void TColMapForm::StoreOpenEdit()
{
    if (!MapGrid->RowEditing())
        return;
    const int row = MapGrid->GetEditRow() - 1;
    for (int c = 1; c <= MapGrid->GetDataColCount(); ++c) {
        const TColInfo *col = MapGrid->GetColInfo(c, citData);
        if (col->Modified && col->NewEditValue != col->OldEditValue)
            FSal.SetCell(c - 1, row, col->NewEditValue);
    }
}

void TColMapForm::FocusChanged(QWidget *old, QWidget *now)
{
    // A null widget counts as outside the grid, so the edit also ends when the focus goes to no
    // widget of the program.
    const auto inGrid = [this](const QWidget *w) { return w && (w == MapGrid || MapGrid->isAncestorOf(w)); };
    // Leaving the grid finishes its open edit, as a click elsewhere would.
    if (!FEditingFormat && inGrid(old) && !inGrid(now) && MapGrid->RowEditing() && isVisible())
        MapGrid->EndEdit(false, ecUser);
}

void TColMapForm::EditFormat()
{
    // Turns the grid row into an FSal row: with one fixed row, grid row 1 becomes 0. A current row
    // in the heading gives a negative number and is turned away below.
    const int row = MapGrid->Row() - MapGrid->GetFixedRows();
    if (row < 0 || row >= FSal.RowCount())
        return;
    const QString columnName = FSal.GetCell(scTableColumn, row);
    QString format = FSal.GetCell(scFormat, row);
    // While this row is being edited, a format typed but not yet stored in FSal takes precedence
    // over the stored one.
    if (MapGrid->RowEditing() && MapGrid->GetEditRow() - 1 == row) {
        const TColInfo *info = MapGrid->GetColInfo(scFormat + 1, citData);
        if (info->Modified && info->NewEditValue != format)
            format = info->NewEditValue;
    }

    std::unique_ptr<IFormatEntry> entry = CreateFormatEntry();
    // Stays the timestamp kind when the row has no table column, or one that is neither a date nor
    // a time.
    TFormatEntryType kind = fetTimestamp;
    TDBColumnInfo *column = nullptr;
    if (FTable && FTable->TryGetColumn(columnName, column)) {
        if (column->ZSQLType == stDate) {
            kind = fetDate;
            entry->SetDateFormat(format);
        } else if (column->ZSQLType == stTime) {
            kind = fetTime;
            entry->SetTimeFormat(format);
        }
    }
    // The format dialog takes the focus: that must not end the row's edit.
    FEditingFormat = true;
    const bool chose = [&] {
        // The guard clears the flag even if the dialog throws; left set, it would keep
        // FocusChanged from ending any later edit.
        const auto done = qScopeGuard([this] { FEditingFormat = false; });
        return entry->Execute(FormatStorage, kind, feoAllowNones, FormatRegPath, QStringLiteral("VuntalFormats"));
    }();
    if (!chose)
        return;
    QString chosen = kind == fetDate ? entry->GetDateFormat()
        : kind == fetTime            ? entry->GetTimeFormat()
                                     : entry->GetTimestampFormat();
    // A single blank is stored as an empty format, which stands for the connection's own.
    if (chosen == u" ")
        chosen.clear();
    // The choice goes through the cell's editor, not straight to FSal, so it belongs to the row's
    // edit and is stored or dropped along with it.
    if (TInplaceEdit *editor = MapGrid->GetInplaceEditor(); editor && editor->isVisible()) {
        if (!MapGrid->RowEditing())
            MapGrid->StartEdit(ecUser);
        editor->setText(chosen);
        editor->setModified(true);
        // The grid takes the editor's text on this signal, as for typing.
        emit editor->textEdited(chosen);
    }
}

void TColMapForm::accept()
{
    // OK takes the rows as they stand, an edit still open included.
    StoreOpenEdit();
    if (MapGrid->RowEditing()) {
        // The values are in FSal by now, so the handler is removed before the edit is closed and
        // cannot act on the row again.
        MapGrid->SetFinishRecordEditHandler({});
        MapGrid->EndEdit(true, ecUser);
    }
    QDialog::accept();
}

void TColMapForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The first cell past the fixed columns and rows becomes current, so the keyboard starts
    // there.
    MapGrid->SetCol(MapGrid->GetFixedCols());
    MapGrid->SetRow(MapGrid->GetFixedRows());
    MapGrid->setFocus();
}

// The options and the cache change only after OK, so Cancel or an exception before that leaves
// both untouched.
bool MapImportColumns(TZConnection &session, const QString &table, TDelimRecordReader &reader,
                      TTranvexOptions &options, TColumnFormatCache &cache, QWidget *parent,
                      const IOLStoragePtr &formatStorage, const QString &formatRegPath)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor if loading the table or reading the file throws.
    auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    const TTransferTable info = LoadTransferTable(session, table);
    if (info.Info->ColCount() == 0)
        throw Exception(QStringLiteral("Could not load columns from table.  Please check the table name."));

    // Declared after info, so the form, which points into it, is destroyed first.
    TColMapForm form(parent);
    form.FormatStorage = formatStorage;
    form.FormatRegPath = formatRegPath;
    form.Setup(*info.Info, reader, options, cache);
    // The wait cursor must be gone before the dialog runs. Dismissing the guard keeps it from
    // restoring a second time on return.
    restore.dismiss();
    QApplication::restoreOverrideCursor();
    if (form.exec() != QDialog::Accepted)
        return false;

    TGridStrings &rows = form.GridStrings();
    QStringList names;
    QStringList formats;
    for (int i = 0; i < rows.RowCount(); ++i) {
        const QString column = rows.GetCell(scTableColumn, i);
        const QString format = rows.GetCell(scFormat, i);
        // Every row yields an entry, so both lists stay aligned with the file's columns: rows
        // mapped to ID, nothing and NAME give "ID", "-IGNORE-", "NAME".
        names.append(column.trimmed().isEmpty() ? QStringLiteral("-IGNORE-") : column);
        formats.append(format);
        // When two rows name the same column, the later row's format is the one remembered.
        cache.insert(column, format);
    }
    options.FColumnNameList = names;
    options.FColumnFormatList = formats;
    return true;
}
