// Copying a data grid's selection as text and pasting clipboard records into
// it as record edits.

#include "grid/DataGrid.h"

#include "grid/InplaceEdit.h"
#include "grid/PromptDialogs.h"
#include "core/text/SplitUtils.h"
#include "core/text/TextUtils.h"
#include "core/gui/ScreenUtils.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// A button the dialog does not show: no default button.
constexpr TMsgDlgBtn NoDefaultButton = mbOK;

// Records of a clipboard text: CR LF, CR and LF each end one; a break at the
// very end adds no empty record. With CSV quoting a line break inside a
// quoted field (a quote at the start of a field up to its closing quote, a
// doubled quote standing for one) belongs to the field, as the CSV copy
// writes it; a quote left open at the end makes every line a record again.
QStringList SplitRecords(const QString &text, bool csvQuoting)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    bool quoted = false;
    bool fieldStart = true;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (csvQuoting) {
            if (quoted) {
                if (c == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"')
                        ++i;
                    else
                        quoted = false;
                }
                continue;
            }
            if (c == u'"' && fieldStart) {
                quoted = true;
                fieldStart = false;
                continue;
            }
            fieldStart = c == u',' || c == u'\r' || c == u'\n';
        }
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (quoted)
        return SplitRecords(text, false);
    if (start < n)
        lines << text.mid(start);
    return lines;
}

} // namespace

struct TDataGrid::TPasteRecords
{
    std::vector<QStringList> Records;
    int ColCount = 0;
    QString Head;   // "Clipboard contains ..."
};

// ---------------------------------------------------------------- copy

QString TDataGrid::JoinFields(const QStringList &fields, TCopyOptions copyOptions) const
{
    if (!(copyOptions & (coCSVFormat | coStrictExcelFormat)))
        return fields.join(u'\t');
    // Both quoting modes keep a line of one empty field visible.
    if (fields.size() == 1 && fields.front().isEmpty())
        return QStringLiteral("\"\"");
    return StringArrayToCSVLine(fields, copyOptions & coCSVFormat ? u',' : u'\t');
}

QString TDataGrid::CopyToString(TCopyOptions copyOptions)
{
    std::vector<int> cols;
    std::vector<int> rows;
    // The insert row and the placeholder of an empty grid hold no record, and
    // a copy pasted back would turn them into empty records; spans of whole
    // columns or rows, and the range, also stop at the real records.
    const int records = FRealDataRowCount >= 0 ? std::min(FRealDataRowCount, FDataRowCount) : FDataRowCount;
    const int lastRecordRow = records + FixedRows() - 1;
    const int lastRecordCol = records + FixedCols() - 1;
    const int lastGridRecordRow = FDataRowCount + FixedRows() - 1;
    const int lastGridRecordCol = FDataRowCount + FixedCols() - 1;
    switch (GetSelectionType()) {
    case stNone:
    case stRange: {
        TGridRect r = Selection();
        if (FTransposed)
            r.Right = std::min(r.Right, lastRecordCol);
        else
            r.Bottom = std::min(r.Bottom, lastRecordRow);
        for (int c = r.Left; c <= r.Right; ++c)
            cols.push_back(c);
        for (int row = r.Top; row <= r.Bottom; ++row)
            rows.push_back(row);
        break;
    }
    case stCols: {
        for (int c : FSelectedCols.Items()) {
            if (!FTransposed || c <= lastGridRecordCol)
                cols.push_back(c);
        }
        const int last = FTransposed ? RowCount() - 1 : std::min(RowCount() - 1, lastRecordRow);
        for (int row = 1; row <= last; ++row)
            rows.push_back(row);
        break;
    }
    case stRows: {
        for (int row : FSelectedRows.Items()) {
            if (FTransposed || row <= lastGridRecordRow)
                rows.push_back(row);
        }
        const int last = FTransposed ? std::min(ColCount() - 1, lastRecordCol) : ColCount() - 1;
        for (int c = FixedCols(); c <= last; ++c)
            cols.push_back(c);
        break;
    }
    }

    const bool titles = copyOptions & coTitles;
    const bool data = copyOptions & coData;
    QStringList lines;
    if (titles && !FTransposed) {
        QStringList captions;
        for (int c : cols)
            captions << GetColCaption(c, citDisplay);
        lines << JoinFields(captions, copyOptions);
    }
    if (data) {
        for (int row : rows) {
            QStringList fields;
            if (FTransposed && titles)
                fields << GetCellText(1, row, false);
            for (int c : cols)
                fields << GetCellText(c, row, false);
            lines << JoinFields(fields, copyOptions);
        }
    } else if (titles && FTransposed) {
        for (int row : rows)
            lines << JoinFields({GetCellText(1, row, false)}, copyOptions);
    }
    if (lines.size() == 1)
        return lines.front();
    QString result;
    for (const QString &line : lines)
        result += line + CrLf;
    return result;
}

void TDataGrid::CopyToClipboard(TCopyOptions copyOptions)
{
    QGuiApplication::clipboard()->setText(CopyToString(copyOptions));
}

// ---------------------------------------------------------------- paste

TModalResult TDataGrid::Prompt(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons,
                               TMsgDlgBtn defaultButton)
{
    return ShowPromptDialog(message, type, buttons, defaultButton, nullptr);
}

void TDataGrid::Status(const QString &message)
{
    if (OnStatusMessage)
        OnStatusMessage(this, message);
}

bool TDataGrid::ReadPasteRecords(TPasteOptions pasteOptions, TPasteRecords &records)
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    QStringList lines;
    QStringList files;
    if (mime && mime->hasUrls()) {
        for (const QUrl &url : mime->urls()) {
            if (url.isLocalFile())
                files << url.toLocalFile();
        }
    }
    if (!files.isEmpty()) {
        if (files.size() > 1) {
            Prompt(QStringLiteral("Only one file can be copied from Explorer at a time.  Please see the help file "
                                  "under \"How to paste files\"."),
                   mtWarning, mbCancel, mbCancel);
            return false;
        }
        lines = files;
    } else {
        const QString text = mime ? mime->text() : QString();
        if (text.isEmpty())
            return false;
        lines = SplitRecords(text, pasteOptions & poCSVFormat);
        if (lines.isEmpty())
            return false;
    }
    for (const QString &line : lines) {
        QStringList fields;
        if (pasteOptions & poCSVFormat)
            SplitDelimitedText(line, u',', u'"', fields, false);
        else
            fields = line.split(u'\t');
        records.Records.push_back(fields);
    }
    records.ColCount = int(records.Records.front().size());
    records.Head = QStringLiteral("Clipboard contains %1 records with %2 columns.")
                       .arg(records.Records.size())
                       .arg(records.ColCount);
    return true;
}

// The fields of one record go into the edit buffers of the columns from the
// start column on. A blob column takes a file name (the file's contents are
// stored by the owner); read-only columns keep their values.
void TDataGrid::PutPasteFields(const QStringList &fields, int startCol)
{
    for (int i = 0; i < fields.size(); ++i) {
        const int col = startCol + i;
        SetCurrentCell(col, Row(), true, true);
        TColInfo *info = DisplayCol(col);
        if (!info)
            continue;
        if (info->IsBlob()) {
            const QString fileName = StripQuotes(fields[i]);
            if (!fileName.isEmpty() && QFileInfo(fileName).isFile()) {
                info->NewEditFilename = fileName;
                info->Modified = true;
            }
        } else if (!info->IsReadOnly()) {
            info->NewEditValue = fields[i];
            // A record's cell that already shows the pasted text keeps its
            // value, which its text may not say whole (as with the editor).
            if (FEditType != etUpdate || fields[i] != info->OldEditValue)
                info->Modified = true;
        }
    }
}

void TDataGrid::PasteFromClipboard(TPasteOptions pasteOptions)
{
    if (FGridMode != gmEdit && FGridMode != gmEditInsert)
        return;
    TPasteRecords paste;
    if (!ReadPasteRecords(pasteOptions, paste))
        return;
    const int recordCount = int(paste.Records.size());
    {
        const auto wait = TempCursor();
        for (const QStringList &record : paste.Records) {
            if (record.size() != paste.ColCount) {
                Prompt(QStringLiteral("The clipboard records don't all have the same number of columns.  This can "
                                      "happen if the data contains tabs or CRLF's.  Please see the help file under "
                                      "\"How to paste records\"."),
                       mtWarning, mbCancel, mbCancel);
                return;
            }
        }
    }
    NormalizeSelections();
    const int startCol = Col();
    const int startRow = Row();
    if (startCol + paste.ColCount - 1 > ColCount() - 1) {
        Prompt(paste.Head + CrLf + QStringLiteral("Paste will not fit in the grid starting at the currently selected cell."),
               mtWarning, mbCancel, mbCancel);
        return;
    }
    if (FEditType == etInsert && RowEditing() && FEditRecord < FDataRowCount && recordCount > 1) {
        Prompt(QStringLiteral("Can not paste multiple records into this insert row.  Please paste them into the insert "
                              "row at the bottom of the datagrid."),
               mtError, mbCancel, mbCancel);
        return;
    }
    const bool insert = startRow > FDataRowCount;
    const bool multi = recordCount > 1;
    TEditContext context = ecUser;
    if (insert) {
        if (multi) {
            if (Prompt(paste.Head + CrLf
                           + QStringLiteral("You are about to insert %1 records starting with the selected field.  "
                                            "Continue?")
                                 .arg(recordCount),
                       mtConfirmation, mbYes | mbNo, NoDefaultButton)
                != mrYes)
                return;
            context = ecPaste;
            Status(QStringLiteral("EditMode: Inserting %1 records...").arg(recordCount));
        }
    } else {
        if (startRow + recordCount - 1 > FDataRowCount) {
            Prompt(paste.Head + CrLf
                       + QStringLiteral("Paste will not fit in the grid starting at the currently selected cell.  Note "
                                        "that you must do updates and inserts as separate pastes."),
                   mtError, mbCancel, mbCancel);
            return;
        }
        if (multi) {
            if (Prompt(paste.Head + CrLf
                           + QStringLiteral("You are about to update %1 records.  Continue?").arg(recordCount),
                       mtConfirmation, mbYes | mbNo, mbYes)
                != mrYes)
                return;
            context = ecPaste;
            Status(QStringLiteral("EditMode: Updating %1 records...").arg(recordCount));
        }
    }

    RefreshGrid();
    BeginUpdate();
    int done = 0;
    int lastRow = startRow;
    try {
        const auto wait = TempCursor();
        for (int i = 0; i < recordCount; ++i) {
            if (!(i == 0 && RowEditing())) {
                const int row = insert ? RowCount() - 1 : startRow + i;
                SetCurrentCell(Col(), row, true, true);
                // A record whose edit the owner refuses is left out and not counted.
                if (RowEditing() || Row() != row || !StartEdit(context))
                    continue;
            }
            PutPasteFields(paste.Records[size_t(i)], startCol);
            SetCurrentCell(startCol, Row(), true, true);
            lastRow = Row();
            if (multi) {
                if (!EndEdit(false, context))
                    break;
            }
            ++done;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    if (multi) {
        Status((insert ? QStringLiteral("EditMode: Paste inserted %1 records.")
                       : QStringLiteral("EditMode: Paste updated %1 records."))
                   .arg(done));
    }
    if (Row() != lastRow)
        SetCurrentCell(Col(), lastRow, true, true);
    // An always-shown editor still holds the text of the cell it was loaded
    // for, and typing into it would reach no open edit. Reloaded, it shows
    // the pasted values and, as after every move, has an edit open.
    if (Options() & goAlwaysShowEditor)
        InvalidateEditor();
}

// ---------------------------------------------------------------- clipboard commands

void TDataGrid::ClipboardCopy()
{
    if (EditorShown())
        FInplaceEdit->copy();
    else
        CopyToClipboard(coData);
}

void TDataGrid::ClipboardCut()
{
    // The grid removes nothing: cutting cells only copies them.
    if (EditorShown())
        FInplaceEdit->cut();
    else
        CopyToClipboard(coData);
}

void TDataGrid::ClipboardPaste()
{
    if (EditorShown())
        FInplaceEdit->PasteFromClipboard();
    else
        PasteFromClipboard({});
}

void TDataGrid::ClipboardUndo()
{
    if (EditorShown())
        FInplaceEdit->undo();
}

void TDataGrid::ClipboardSelectAll()
{
    if (EditorShown())
        FInplaceEdit->selectAll();
    else
        SelectAllCells();
}
