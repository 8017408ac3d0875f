// The record-edit lifecycle of the data grid and the in-place editor's hooks.

#include "grid/DataGrid.h"

#include "grid/GridKeys.h"
#include "grid/InplaceEdit.h"
#include "grid/PromptDialogs.h"
#include "platform/SoftAssert.h"

#include <algorithm>
#include <exception>

namespace {

// Runs one record edit at a time: an edit opens on a row, collects values in per-column buffers
// and closes by being accepted or cancelled. FEditRecord holds the row of the open edit and goes
// back to -1 on closing, while FEditType tells update, insert and delete apart. Loading the
// in-place editor opens an edit when none is open, the editor's text then flows into the buffers,
// and leaving the row ends the edit. The owner is asked through OnStartRecordEdit before an edit
// opens and told through OnFinishRecordEdit before it closes. An insert raises FDataRowCount as it
// opens, so cancelling it must lower the count again.
QString MessageOf(const std::exception &e)
{
    // This exception type carries its text as a QString; what() of the others is read as UTF-8.
    if (const auto *own = dynamic_cast<const Exception *>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

} // namespace

TColInfoList TDataGrid::CopyColumns() const
{
    TColInfoList list;
    list.reserve(FDataColList.size());
    for (const auto &info : FDataColList) {
        auto copy = std::make_unique<TColInfo>();
        copy->Assign(*info);
        list.push_back(std::move(copy));
    }
    return list;
}

// Used on cancel. The edit keys are left alone here; opening the next update or insert clears
// them.
void TDataGrid::ClearEditBuffers()
{
    for (const auto &info : FDataColList) {
        info->OldEditValue.clear();
        info->NewEditValue.clear();
        info->NewEditFilename.clear();
        info->Modified = false;
    }
}

void TDataGrid::RefuseStart(const QString &prefix, const QString &message)
{
    CloseEditor();
    ShowPromptDialog(prefix + message, mtError, mbOK, mbOK, window());
}

// Asks the owner whether an update or insert may open; a handler that raises
// is shown to the user and counts as a refusal.
bool TDataGrid::AskStart(TEditType editType, TEditContext context, int recordNumber, const QString &errorPrefix)
{
    // Starts as true, so a handler that leaves it untouched accepts the edit.
    bool allow = true;
    if (!OnStartRecordEdit)
        return true;
    try {
        OnStartRecordEdit(this, editType, context, recordNumber, allow);
    } catch (const std::exception &e) {
        RefuseStart(errorPrefix, MessageOf(e));
        return false;
    }
    if (!allow)
        CloseEditor();
    return allow;
}

bool TDataGrid::StartEdit(TEditContext context)
{
    OL_ASSERT(!RowEditing() && "StartEdit with existing edit!", return false);
    ClearSelections(true, true, true);
    const int row = Row();
    // Only the bottom row in gmEditInsert opens an insert. With a RowCount of 5 that is row 4;
    // rows above it open as updates.
    FEditType = FGridMode == gmEditInsert && row == RowCount() - 1 ? etInsert : etUpdate;
    if (!AskStart(FEditType, context, row, QStringLiteral("Start of record edit returned an error: ")))
        return false;
    // Set only after the owner agreed, so a refused start leaves no edit open and the buffers
    // untouched.
    FEditRecord = row;
    InvalidateGridRow(row);
    for (const auto &info : FDataColList) {
        QString old;
        if (FEditType == etUpdate)
            old = GetDataText(info->DataCol(), row, false);
        // The "[blob]" text is a marker for display, not a value, and must not reach the buffers
        // as one.
        if (info->IsBlob() && old.compare(QLatin1String("[blob]"), Qt::CaseInsensitive) == 0)
            old.clear();
        // A key picked for the record edited before is none of this one's.
        info->OldEditKey.clear();
        info->NewEditKey.clear();
        info->OldEditValue = old;
        info->NewEditValue = old;
        info->NewEditFilename.clear();
        info->Modified = false;
    }
    // A fresh insert row appears below the new record.
    if (FEditType == etInsert)
        SetDataRowCountDirect(FDataRowCount + 1);
    return true;
}

// Opens an insert at the current row instead of the bottom one. With 5 records and row 2 current,
// FEditRecord becomes 2 and the count 6. The buffers start empty because no record's text is read.
bool TDataGrid::InsertAtCurrent()
{
    if (FGridMode != gmEditInsert || RowEditing())
        return false;
    ClearSelections(true, true, true);
    FEditType = etInsert;
    const int row = Row();
    if (!AskStart(etInsert, ecUser, row, QStringLiteral("Insert at current record returned an error: ")))
        return false;
    FEditRecord = row;
    InvalidateGridRow(row);
    for (const auto &info : FDataColList) {
        info->OldEditKey.clear();
        info->NewEditKey.clear();
        info->OldEditValue.clear();
        info->NewEditValue.clear();
        info->NewEditFilename.clear();
        info->Modified = false;
    }
    SetDataRowCountDirect(FDataRowCount + 1);
    RefreshGrid();
    return true;
}

// Returns true when no edit is open or the edit was closed, false when the owner refuses to accept
// it. A cancel cannot be refused: the handler is still told, but its answer is not used.
bool TDataGrid::EndEdit(bool cancel, TEditContext context)
{
    if (!RowEditing())
        return true;
    // Closing the editor hands its text to the buffers, so this has to come before the columns are
    // copied.
    if (EditorShown() && !(Options() & goAlwaysShowEditor))
        CloseEditor();
    const int row = FEditRecord;
    const TColInfoList colList = CopyColumns();
    bool allow = true;
    // FEditRecord is still set during this call, so an exception from the handler leaves the edit
    // open.
    if (OnFinishRecordEdit)
        OnFinishRecordEdit(this, FEditType, context, row, colList, cancel, allow);
    if (cancel) {
        ClearEditBuffers();
        // The edit is closed before the count changes, so that moving the
        // current cell off a vanished row does not try to end it again.
        FEditRecord = -1;
        if (FEditType == etInsert)
            SetDataRowCountDirect(FDataRowCount - 1);
        InvalidateGridRow(row);
        RefreshGrid();
        return true;
    }
    // A refusal keeps the edit and its buffers, so the values can be corrected and ended again.
    if (!allow)
        return false;
    // An accepted insert needs no change of the count, which was raised when it opened.
    FEditRecord = -1;
    if (FEditType == etDelete)
        SetDataRowCountDirect(FDataRowCount - 1);
    InvalidateGridRow(row);
    return true;
}

// Deletes by opening an edit of type etDelete and ending it at once, so the owner gets the same
// two calls as for other edits. Unlike in AskStart, an exception from the start handler goes on to
// the caller.
TDataGrid::TDeleteResult TDataGrid::DeleteRow(int row)
{
    if (row < 1 || row > FDataRowCount)
        throw EDataGridError(QStringLiteral("Attempt to delete the insert row."));
    if (RowEditing() || FGridMode == gmBrowse)
        return drNotDeleted;
    FEditType = etDelete;
    bool allow = true;
    if (OnStartRecordEdit)
        OnStartRecordEdit(this, etDelete, ecUser, row, allow);
    if (!allow)
        return drNotDeleted;
    FEditRecord = row;
    InvalidateGridRow(row);
    for (const auto &info : FDataColList) {
        // Old and new values both hold the record's text, so the finish handler can see which
        // record is going.
        info->OldEditValue = GetDataText(info->DataCol(), row, false);
        info->NewEditValue = info->OldEditValue;
        info->NewEditFilename.clear();
        info->Modified = false;
    }
    if (!EndEdit(false, ecUser))
        return drRefused;
    FSelectedRows.RemoveLine(row);
    RefreshGrid();
    return drDeleted;
}

// ---------------------------------------------------------------- hooks

bool TDataGrid::CanSelectCell(int col, int row)
{
    // Moving to another row ends the open edit first; if the owner refuses, the current cell stays
    // where it is.
    if (RowEditing() && row != FEditRecord && !EndEdit(false, ecUser))
        return false;
    if (!TCustomDrawGridEx::CanSelectCell(col, row))
        return false;
    if (row != Row()) {
        // The row marks move with the current row.
        InvalidateGridCell(0, Row());
        InvalidateGridCell(0, row);
    }
    if (!FIgnoreCellSelect)
        ClearSelections(true, true, false);
    return true;
}

bool TDataGrid::EditorShown() const
{
    return FInplaceEdit && FInplaceEdit->isVisible();
}

bool TDataGrid::CanShowEditor() const
{
    if (FSettingUp || !TCustomDrawGridEx::CanShowEditor())
        return false;
    const TColInfo *info = GetColInfo(Col(), citDisplay);
    // A blob column is editable only through its button, so without one it gets no editor.
    if (!info || info->IsReadOnly() || (info->IsBlob() && info->ButtonStyle == cbsNone))
        return false;
    if (FInplaceEdit) {
        // The editor blends into the row it stands on.
        QPalette pal = FInplaceEdit->palette();
        pal.setColor(QPalette::Base, FShowAltRowColor && Row() % 2 == 0 ? TColorToQColor(FAltRowColor, palette())
                                                                         : palette().color(QPalette::Base));
        FInplaceEdit->setPalette(pal);
    }
    return true;
}

TInplaceEdit *TDataGrid::MakeInplaceEditor()
{
    auto *editor = new TInplaceEditList(this);
    editor->OnGetPickListitems = [this](int col, int, TLookupList *&lookupList) {
        // The editor is pointed at the column's own list, not a copy of it.
        if (TColInfo *info = DisplayCol(col))
            lookupList = &info->LookupList;
    };
    editor->OnEditButtonClick = [this](TCustomGridEx *) {
        TColInfo *info = DisplayCol(Col());
        if (info && info->OnEllipsisClick)
            info->OnEllipsisClick(info);
    };
    return editor;
}

QString TDataGrid::GetEditorText(int col, int row)
{
    Q_UNUSED(row);
    // Loading the editor's text is what opens the record edit; if the start is refused, the editor
    // closes again.
    if (!RowEditing() && !StartEdit(ecUser)) {
        CloseEditor();
        EndEdit(true, ecUser);
        return {};
    }
    const TColInfo *info = GetColInfo(col, citDisplay);
    if (!info)
        return {};
    if (!info->NewEditFilename.isEmpty())
        return QStringLiteral("Pending: ") + info->NewEditFilename;
    return info->NewEditValue;
}

void TDataGrid::SetEditText(int col, int row, const QString &value, int index)
{
    if (!RowEditing() || row != FEditRecord)
        return;
    TColInfo *info = GetColInfo(col, citDisplay);
    if (!info)
        return;
    // An index within the lookup list means a picked item. With key "7" and text "Paris", the
    // value becomes "7" under UseKeyAsData and "Paris" otherwise; NewEditKey is "7" either way.
    if (index >= 0 && index < info->LookupList.Count()) {
        const QString key = info->LookupList.GetItem(index).Key;
        info->NewEditKey = key;
        info->NewEditValue = info->LookupList.UseKeyAsData ? key : value;
        info->Modified = true;
    } else {
        // A text typed over a picked value is no longer that value's key.
        if (value != info->NewEditValue)
            info->NewEditKey.clear();
        info->NewEditValue = value;
        // The editor hands back its text when it closes, also when nothing
        // was typed: the shown text of a value is not the value (a NULL, a
        // double past its shown digits, a date in a column format without
        // its day), so only a text that differs from it is a change.
        if (value != info->OldEditValue)
            info->Modified = true;
    }
}

int TDataGrid::GetEditorMaxLength() const
{
    const TColInfo *info = GetColInfo(Col(), citDisplay);
    return info ? info->FieldCharLength : 0;
}

TEditStyle TDataGrid::GetEditorStyle(int col, int row)
{
    Q_UNUSED(row);
    const TColInfo *info = GetColInfo(col, citDisplay);
    switch (info ? info->ButtonStyle : cbsNone) {
    case cbsEllipsis: return esEllipsis;
    case cbsList: return esPickList;
    case cbsListForce: return esPickListForce;
    case cbsNone: break;
    }
    return esSimple;
}

// ---------------------------------------------------------------- keys

void TDataGrid::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    if (GridKeys::IsEnter(key)) {
        key = Qt::Key_Tab;
    } else if (key == Qt::Key_Escape) {
        if (EditorShown()) {
            // Closing hands the typed text to the buffers, so the old values are put back
            // afterwards; in the reverse order the typed text would return.
            CloseEditor();
            if (TColInfo *info = DisplayCol(Col())) {
                info->NewEditKey = info->OldEditKey;
                info->NewEditValue = info->OldEditValue;
                info->NewEditFilename.clear();
                info->Modified = false;
            }
            // Changes in other columns keep the record edit open, and a further Escape without an
            // editor cancels them. If nothing is modified, the whole edit is cancelled now.
            const bool anyModified = std::any_of(FDataColList.begin(), FDataColList.end(),
                                                 [](const auto &info) { return info->Modified; });
            if (!anyModified)
                EndEdit(true, ecUser);
            InvalidateGridCell(Col(), Row());
        } else if (RowEditing()) {
            EndEdit(true, ecUser);
        }
    } else if ((key == Qt::Key_Plus || key == Qt::Key_Equal) && (shift & Qt::ControlModifier)
               && !(shift & Qt::AltModifier)) {
        // With Shift only the current column is passed; without it, -1.
        AutoSize(astBoth, asrVisible, shift & Qt::ShiftModifier ? Col() : -1);
        key = 0;
        return;
    }
    TCustomDrawGridEx::KeyDown(key, shift);
}

void TDataGrid::KeyPress(QChar &key)
{
    if (key == QLatin1Char('\r')) {
        if (EditorShown()) {
            key = QChar();
            // KeyDown takes the key by reference, so the Tab that stands in for Enter needs a
            // variable.
            int tab = Qt::Key_Tab;
            KeyDown(tab, Qt::NoModifier);
            return;
        }
        if (!(Options() & goAlwaysShowEditor)) {
            key = QChar();
            return;
        }
    }
    TCustomDrawGridEx::KeyPress(key);
}
