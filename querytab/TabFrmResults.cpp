// The query tab's operations on its result grid after a run: edit mode and
// its record buttons, deleting rows, the local filter, find, go to record,
// keeping rows after the result is released, column formats, transposing and
// the grid's context menu. The grid's headers and the editor's cannot meet in
// one source file: this one sees the grid's.

#include "querytab/TabFrm.h"

#include "core/app/AppManager.h"
#include "core/dialogs/Dialogs.h"
#include "core/gui/ProgramIcons.h"
#include "core/gui/ScreenUtils.h"
#include "core/options/AppOptionHandler.h"
#include "core/text/TextUtils.h"
#include "db/ZConnMngr.h"
#include "db/access/ZAbstractRODataset.h"
#include "db/access/ZConnection.h"
#include "db/access/ZQuery.h"
#include "grid/ColumnFormatNumeric.h"
#include "grid/DataGrid.h"
#include "grid/FormatEntryInterface.h"
#include "grid/FormatNumberFrm.h"
#include "grid/manager/GridManager.h"
#include "querytab/script/RunTexts.h"
#include "sql/vars/VarMgr.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QToolBar>

#include <functional>
#include <limits>

namespace {

// Default serves twice: for an option that is not there, and as the fallback handed to
// GetIntegerOption for one that is.
int intOption(const char *Name, int Default)
{
    const TBaseOptionHandler *h = GetAppOptionHandler();
    return h && h->Exists(QLatin1String(Name)) ? h->GetIntegerOption(QLatin1String(Name), Default) : Default;
}

QString textOption(const char *Name, const QString &Default)
{
    const TBaseOptionHandler *h = GetAppOptionHandler();
    return h && h->Exists(QLatin1String(Name)) ? h->GetOption(QLatin1String(Name)) : Default;
}

void inform(const QString &Message, QObject *Owner)
{
    ShowMessageDialog(Message, mtInformation, mbOK, mbOK, Owner);
}

// Hands the grid's context-menu events to the tab: those of the viewport
// (the mouse) and of the grid itself (the menu key).
class TGridMenuEventFilter : public QObject
{
public:
    // The parent owns the filter, so it goes with the tab and needs no delete of its own.
    TGridMenuEventFilter(QObject *Parent, std::function<void(QPoint)> Popup)
        : QObject(Parent), FPopup(std::move(Popup))
    {
    }

protected:
    // Returning true ends the handling of the event, so the grid does not see it as well. The menu
    // key is passed on as the point (-1, -1), which ResultsGridContextPopup and GridContextArea
    // recognise.
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() != QEvent::ContextMenu)
            return QObject::eventFilter(Watched, Event);
        const auto *menuEvent = static_cast<QContextMenuEvent *>(Event);
        FPopup(menuEvent->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1) : menuEvent->pos());
        return true;
    }

private:
    std::function<void(QPoint)> FPopup;
};

// The rows that really hold data: the shown count, cut where the real rows
// end while more are still to come.
int realDataRows(const TDataGrid &Grid)
{
    // A negative real count means that the shown count is the real one. With 600 shown and 500
    // real the result is 500; once the end is known and the real count is -1, the shown count is
    // taken as it is.
    const int real = Grid.RealDataRowCount();
    return real >= 0 ? qMin(Grid.DataRowCount(), real) : Grid.DataRowCount();
}

}  // namespace

// ---------------------------------------------------------------- set-up

void TTabForm::createEditToolbarItems()
{
    // Icons of the program's set, as on the main window's bars: the caption
    // is the tool tip, the hint goes to the status bar.
    EditModeToolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Makes one action, owned by the toolbar, and ties it to a member function of this tab. The
    // object names let the actions be found by name.
    auto item = [this](const char *Name, const QString &Caption, const QString &Hint, const char *Icon,
                       void (TTabForm::*Handler)()) {
        auto *action = new QAction(ProgramIcon(QLatin1String(Icon)), Caption, EditModeToolbar);
        action->setObjectName(QLatin1String(Name));
        action->setToolTip(Caption);
        action->setStatusTip(Hint);
        connect(action, &QAction::triggered, this, [this, Handler] { (this->*Handler)(); });
        EditModeToolbar->addAction(action);
        return action;
    };
    auto *label = new QLabel(QStringLiteral("Editing:"), EditModeToolbar);
    label->setObjectName(QStringLiteral("EditToolbarLabelItem"));
    EditModeToolbar->addWidget(label);
    FirstRecSpTBXItem = item("FirstRecSpTBXItem", QStringLiteral("First Record"), QStringLiteral("Goto First Record"),
                             "go-first", &TTabForm::FirstRecordClick);
    PrevRecSpTBXItem = item("PrevRecSpTBXItem", QStringLiteral("Previous Record"), QStringLiteral("Goto previous record"),
                            "go-previous", &TTabForm::PreviousRecordClick);
    NextRecSpTBXItem = item("NextRecSpTBXItem", QStringLiteral("Next Record"), QStringLiteral("Goto next record"),
                            "go-next", &TTabForm::NextRecordClick);
    LastRecSpTBXItem = item("LastRecSpTBXItem", QStringLiteral("Last Record"), QStringLiteral("Goto last record"),
                            "go-last", &TTabForm::LastRecordClick);
    EditModeToolbar->addSeparator();
    AddRecSpTBXItem = item("AddRecSpTBXItem", QStringLiteral("Add record"), QStringLiteral("Add record"), "list-add",
                           &TTabForm::InsertRecordClick);
    InsertRecSpTBXItem = item("InsertRecSpTBXItem", QStringLiteral("Insert record"), QStringLiteral("Insert record"),
                              "record-insert", &TTabForm::InsertAtPositionButtonClick);
    EditModeToolbar->addSeparator();
    DeleteRecSpTBXItem = item("DeleteRecSpTBXItem", QStringLiteral("Delete record"), QStringLiteral("Delete record"),
                              "list-remove", &TTabForm::DeleteRecordClick);
    EditModeToolbar->addSeparator();
    AcceptRecSpTBXItem = item("AcceptRecSpTBXItem", QStringLiteral("Accept record"), QStringLiteral("Accept record"),
                              "dialog-ok-apply", &TTabForm::AcceptRecordClick);
    CancelRecSpTBXItem = item("CancelRecSpTBXItem", QStringLiteral("Cancel"),
                              QStringLiteral("Cancel current record changes"), "dialog-cancel",
                              &TTabForm::CancelRecordEditingClick);
    EditModeToolbar->addSeparator();
    DoneEditingSpTBXItem = item("DoneEditingSpTBXItem", QStringLiteral("Done editing"), QStringLiteral("Stop edit mode"),
                                "record-edit-done", &TTabForm::FinishEditingClick);
}

// Meant to run once for each grid, after the manager's Wire: a second call would add the toolbar
// buttons again and wrap the handlers in themselves.
void TTabForm::wireResultsGrid()
{
    createEditToolbarItems();
    // The user (or a search) moving the current cell forgets the last hit;
    // FindNextInGrid records its hit after moving.
    ResultsGrid->OnSelectCell = [this](TCustomDrawGridEx *, int, int, bool &) {
        // Zero stands for no hit. findInGrid skips the cell recorded here, so a stale record would
        // make it pass over a match the user has since moved to.
        GridLastFoundDisplayRow = 0;
        GridLastFoundDisplayCol = 0;
    };
    // The key inserts at the current row only in insert mode, the same condition the toolbar's
    // insert button checks.
    ResultsGrid->OnKeyDown = [this](TCustomGridEx *, int &Key, Qt::KeyboardModifiers) {
        if (Key == Qt::Key_Insert && ResultsGrid->GridMode() == gmEditInsert)
            ResultsGrid->InsertAtCurrent();
    };
    // After a local sort the rows pane tells how many rows the result holds.
    auto sortToManager = ResultsGrid->OnSortButtonClickedEvent;
    // The handler found on the grid is captured before it is replaced and runs first, so the count
    // is read after the manager has done its part of the sort.
    ResultsGrid->OnSortButtonClickedEvent = [this, sortToManager](TDataGrid *Sender, Qt::KeyboardModifiers Shift,
                                                                  int DataCol, TSortDir SortDir, bool &ClearSelections,
                                                                  bool &Allow) {
        if (sortToManager)
            sortToManager(Sender, Shift, DataCol, SortDir, ClearSelections, Allow);
        if (const TZAbstractRODataset *dataSet = GridManager->GetDataSet())
            showRowCount(*dataSet);
    };
    // The rows pane follows the inserts and deletes edit mode posts.
    auto editToManager = ResultsGrid->OnFinishRecordEdit;
    ResultsGrid->OnFinishRecordEdit = [this, editToManager](TDataGrid *Sender, TEditType EditType,
                                                            TEditContext Context, int RecordNumber,
                                                            const TColInfoList &ColList, bool WasCanceled,
                                                            bool &Allow) {
        // Runs before the test below because it may change Allow. A refused or cancelled edit
        // leaves the number of rows as it was.
        if (editToManager)
            editToManager(Sender, EditType, Context, RecordNumber, ColList, WasCanceled, Allow);
        const TZAbstractRODataset *dataSet = GridManager->GetDataSet();
        // An update changes no row count, so only inserts and deletes refresh the rows pane.
        if (dataSet && Allow && !WasCanceled && (EditType == etInsert || EditType == etDelete))
            showRowCount(*dataSet);
    };
    auto *filter = new TGridMenuEventFilter(this, [this](QPoint Pos) { ResultsGridContextPopup(Pos); });
    ResultsGrid->installEventFilter(filter);
    ResultsGrid->viewport()->installEventFilter(filter);
}

// ---------------------------------------------------------------- edit mode

bool TTabForm::EnterEditMode(const QString &StatementText)
{
    Q_UNUSED(StatementText);
    // The cast gives null both for an empty grid and for a data set that is not a TZQuery, so
    // either ends here with false, as does a query that cannot be modified.
    auto *query = dynamic_cast<TZQuery *>(GridManager->GetDataSet());
    if (!query || !query->canModify())
        return false;
    const QString iconSize = textOption("IconSize", QStringLiteral("1"));
    // The option "0" gives 16 pixels, "2" gives 32, and any other text, including the default "1",
    // gives 24.
    const int pixels = iconSize == u"0" ? 16 : iconSize == u"2" ? 32 : 24;
    EditModeToolbar->setIconSize(QSize(pixels, pixels));
    EditModeToolbar->setVisible(true);
    // A tab in the background must not take the keyboard focus from the one the user works in.
    if (IsActiveTab()) {
        ResultsGrid->setFocus();
        ResultsGrid->viewport()->update();
    }
    // The flag is set before the same query is bound again, so that the manager finds it during
    // the binding. The query object stays the same; no ownership changes hands.
    query->editRequested = true;
    GridManager->SetDataSet(query, 0, false);
    return true;
}

void TTabForm::moveGridRow(int Row)
{
    ResultsGrid->setFocus();
    ResultsGrid->SetRow(Row);
}

// The row after the last data row is the insert row, so moving there starts a new record. With 10
// records it is row 11.
void TTabForm::InsertRecordClick() { moveGridRow(ResultsGrid->DataRowCount() + 1); }

void TTabForm::InsertAtPositionButtonClick()
{
    if (ResultsGrid->GridMode() != gmEditInsert)
        return;
    ResultsGrid->setFocus();
    ResultsGrid->InsertAtCurrent();
}

void TTabForm::FirstRecordClick() { moveGridRow(1); }

void TTabForm::PreviousRecordClick()
{
    if (ResultsGrid->Row() > 1)
        moveGridRow(ResultsGrid->Row() - 1);
}

// One row past the data is still allowed, so stepping on from the last record reaches the insert
// row and stops there.
void TTabForm::NextRecordClick()
{
    if (ResultsGrid->Row() < ResultsGrid->DataRowCount() + 1)
        moveGridRow(ResultsGrid->Row() + 1);
}

// An empty grid has no last record; the lower bound of 1 keeps the move off the heading row.
void TTabForm::LastRecordClick() { moveGridRow(qMax(1, ResultsGrid->DataRowCount())); }

void TTabForm::AcceptRecordClick()
{
    ResultsGrid->setFocus();
    ResultsGrid->EndEdit(false, ecUser);
}

void TTabForm::CancelRecordEditingClick()
{
    ResultsGrid->setFocus();
    GridManager->CancelEditing();
}

void TTabForm::FinishEditingClick()
{
    // Ending edit mode can fail, for instance on a record that is not accepted. The toolbar stays
    // in view until the grid is really back in browse mode, or the user would have no buttons to
    // finish with.
    GridManager->FinishEditMode();
    if (ResultsGrid->GridMode() == gmBrowse)
        EditModeToolbar->setVisible(false);
}

// Works in three steps: the selection is turned into selected rows, the user confirms their
// number, and the rows are deleted from the bottom up. Until the confirmation no data has changed,
// though the selection may have.
void TTabForm::DeleteRecordClick()
{
    TDataGrid &grid = *ResultsGrid;
    const int dataRows = grid.DataRowCount();
    // The selection as rows: a range gives its rows, a column selection
    // every data row, no selection the current row. The insert row never.
    TSelectionArray rows;
    switch (grid.GetSelectionType()) {
    case stNone:
        rows.push_back(grid.Row());
        break;
    case stRange: {
        const TGridRect range = grid.Selection();
        for (int r = range.Top; r <= range.Bottom; ++r)
            rows.push_back(r);
        break;
    }
    case stCols:
        for (int r = 1; r <= dataRows; ++r)
            rows.push_back(r);
        break;
    // Rows are selected already, so the list stays empty and the grid's own selection is used as
    // it stands.
    case stRows:
        break;
    }
    bool first = true;
    for (int r : rows) {
        if (r < 1 || r > dataRows)
            continue;
        // The first row starts a new selection and each later one is added to it. The flag is
        // cleared only after a valid row, so passed-over rows do not disturb this.
        grid.SelectRows(r, !first, first, false);
        first = false;
    }
    // Still no selected rows means that every candidate lay outside the data, as with the current
    // row of an empty grid.
    if (grid.GetSelectionType() != stRows)
        return;
    // A selected insert row holds no record: it is passed over.
    const int count = int(grid.GetSelectedRows(false).size());
    // Two counts are kept: count covers all selected entries and drives the loop below, while
    // records covers only those with data and goes into the question. With 10 data rows and rows
    // 3, 4 and 11 selected, count is 3 and records is 2.
    int records = 0;
    for (int r : grid.GetSelectedRows(false))
        records += r >= 1 && r <= dataRows ? 1 : 0;
    if (records == 0)
        return;
    const QString question = records == 1 ? QStringLiteral("Delete selected Record?")
                                          : QStringLiteral("Delete %1 selected records?").arg(records);
    if (ShowMessageDialog(question, mtConfirmation, mbYes | mbNo, mbYes, this) != mrYes)
        return;

    int deleted = 0;
    // Called on both ways out, so the status bar tells how many rows are gone even when a later
    // delete throws.
    auto report = [this, &deleted] {
        SetStatusBarMessageText(QStringLiteral("EditMode: Deleted %1 records.").arg(deleted), true);
    };
    const auto cursor = TempCursor();
    grid.BeginUpdate();
    try {
        // Last entry first, reading the live list: each delete renumbers the
        // selected rows below it, and a refused one stays selected.
        for (int i = count - 1; i >= 0; --i) {
            // Rows 2, 5 and 7 are taken as 7, then 5, then 2. Removing 7 leaves entries 0 and 1 in
            // place, so the falling index still meets each remaining row. If the list has shrunk
            // further, an index beyond its end is skipped.
            const TSelectionArray selected = grid.GetSelectedRows(false);
            if (i >= int(selected.size()))
                continue;
            const int row = selected[size_t(i)];
            // The row count is read anew, since it falls with each delete and the value from the
            // start no longer holds.
            if (row < 1 || row > grid.DataRowCount())
                continue;
            // A refused delete leaves an edit pending, which is cancelled so that the next row can
            // be tried. Only real deletes are counted.
            switch (grid.DeleteRow(row)) {
            case TDataGrid::drDeleted: ++deleted; break;
            case TDataGrid::drRefused: GridManager->CancelEditing(); break;
            case TDataGrid::drNotDeleted: break;
            }
        }
    } catch (...) {
        // Closes the bracket opened before the loop; without it a failed delete would leave the
        // grid frozen.
        grid.EndUpdate();
        report();
        throw;
    }
    grid.EndUpdate();
    report();
}

// ---------------------------------------------------------------- filter

void TTabForm::rebindGridDataSet()
{
    TZAbstractRODataset *dataSet = GridManager->GetDataSet();
    if (!dataSet)
        return;
    // As the run binds a partly fetched result: room to scroll on while more
    // rows come.
    const int held = dataSet->recordCount();
    // Passing 0 leaves the count to the data set once all rows are read. Otherwise the grid shows
    // 100 more than are held: 200 held are shown as 300.
    GridManager->SetDataSet(dataSet, dataSet->lastRowFetched() ? 0 : held + 100, false);
    showRowCount(*dataSet);
}

// A positive type filters on the value of the current cell; zero or less removes the filter. Only
// setting a filter is barred in a transposed grid, so an existing one can still be removed there.
void TTabForm::FilterGrid(int FilterType)
{
    if (FilterType > 0 && GridManager->Transposed()) {
        inform(QStringLiteral("Can't filter transposed data."), this);
        return;
    }
    // A grid in cached mode shows retained rows after its data set was released, so there is
    // nothing left for a filter to act on.
    if (ResultsGrid->UsingDataCache()) {
        inform(QStringLiteral("Can't filter cached data."), this);
        return;
    }
    TZAbstractRODataset *dataSet = GridManager->GetDataSet();
    if (!dataSet || !dataSet->active())
        return;
    const auto cursor = TempCursor();
    auto removeFilter = [this, dataSet] {
        dataSet->setFilter(QString());
        dataSet->setFiltered(false);
        // Binding again is what makes the grid take up the changed number of rows; the filter
        // calls alone act only on the data set.
        rebindGridDataSet();
    };
    if (FilterType <= 0) {
        removeFilter();
    } else {
        const int col = ResultsGrid->Col();
        const int row = ResultsGrid->Row();
        const TColInfo *info = ResultsGrid->GetColInfo(col, citDisplay);
        // A cell without column information or in the heading has no value to compare with, and
        // the filter already in force stays.
        if (!info || row < ResultsGrid->FixedRows())
            return;
        const TZConnManager *cm = GetConnManager();
        const QString name = cm ? cm->IdentQuote(info->FieldName, ikColumn, ccUnchanged) : info->FieldName;
        QString filter;
        // Null needs its own test, since a comparison with "=" does not match it.
        if (ResultsGrid->GetCellData(col, row, false).isNull()) {
            filter = name + QStringLiteral(" is null");
        } else {
            QString text = ResultsGrid->GetCellText(col, row, false);
            // Backslashes are doubled before the quoting, so that the filter reads each pair as
            // one plain character: C:\tmp goes in as C:\\tmp.
            text.replace(u'\\', QStringLiteral("\\\\"));
            filter = name + QStringLiteral(" = ") + QuotedStr(text, u'\'');
        }
        try {
            // The text is set before the filter is switched on, so the data set does not apply the
            // previous text in between.
            dataSet->setFilter(filter);
            dataSet->setFiltered(true);
            rebindGridDataSet();
        } catch (const std::exception &) {
            // A filter the data set cannot apply leaves every row shown.
            try {
                // Removing the filter can fail as well. That failure is dropped too, so the
                // refresh below is still reached.
                removeFilter();
            } catch (const std::exception &) {
            }
        }
    }
    ResultsGrid->RefreshGrid();
}

// ---------------------------------------------------------------- find

// One pass over the grid; true when a cell matched (it becomes current).
bool TTabForm::findInGrid(const QString &TextToFind, int SearchMethod, bool MatchCase, bool MatchWholeCellOnly,
                          bool StartFromTop)
{
    // The placeholder texts of an empty or running grid are no cells.
    if (GridManager->DisplayMode() != dmDataSet)
        return false;
    TDataGrid &grid = *ResultsGrid;
    const int firstDataCol = grid.FixedCols();
    int startRow = grid.Row();
    int startCol = grid.Col();
    // A search from the top also forgets the last hit, so that a match in that very cell can be
    // found again.
    if (StartFromTop) {
        startRow = grid.FixedRows();
        startCol = firstDataCol;
        GridLastFoundDisplayRow = 0;
        GridLastFoundDisplayCol = 0;
    }
    // The search ends at the rows really held, not at the empty ones shown as room to scroll.
    // FindNextInGrid offers to fetch the rest.
    const int lastRow = grid.GetRealRowCount();
    int lastCol = grid.GetRealColCount();
    // Method 0 stays in the current column, even when starting from the top. Method 2 goes row by
    // row, and the others go column by column through the same bounds.
    if (SearchMethod == 0) {
        startCol = grid.Col();
        lastCol = grid.Col();
    }
    const Qt::CaseSensitivity cs = MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The search starts at the current cell, which after a hit is the hit itself. Skipping that
    // one cell lets a repeated search move on while a start elsewhere still tests its own cell.
    auto matches = [&](int col, int row) {
        if (row == GridLastFoundDisplayRow && col == GridLastFoundDisplayCol)
            return false;
        const QString text = grid.GetCellText(col, row, false);
        return MatchWholeCellOnly ? text.compare(TextToFind, cs) == 0 : text.contains(TextToFind, cs);
    };
    auto hit = [&](int col, int row) {
        // The move comes first because selecting a cell resets the last hit; recorded earlier, it
        // would be lost.
        grid.GoToCell(col, row, true);
        GridLastFoundDisplayRow = row;
        GridLastFoundDisplayCol = col;
        return true;
    };
    if (SearchMethod == 2) {
        for (int row = startRow; row <= lastRow; ++row) {
            // Only the first row begins at the start column. From row 4, column 3, the search
            // reads the rest of row 4 and then row 5 from its first data column.
            for (int col = row == startRow ? startCol : firstDataCol; col <= lastCol; ++col) {
                if (matches(col, row))
                    return hit(col, row);
            }
        }
    } else {
        for (int col = startCol; col <= lastCol; ++col) {
            // Likewise only the first column begins at the start row; the later ones are read from
            // just below the headings.
            for (int row = col == startCol ? startRow : grid.FixedRows(); row <= lastRow; ++row) {
                if (matches(col, row))
                    return hit(col, row);
            }
        }
    }
    return false;
}

// Repeats three steps until one ends the search: a pass over the held rows, an offer to fetch more
// if the result is incomplete, and an offer to start again from the top once it is complete.
void TTabForm::FindNextInGrid(const QString &TextToFind, int SearchMethod, bool MatchCase, bool MatchWholeCellOnly,
                              bool StartFromTop)
{
    const auto cursor = TempCursor();
    bool fromTop = StartFromTop;
    for (;;) {
        if (findInGrid(TextToFind, SearchMethod, MatchCase, MatchWholeCellOnly, fromTop))
            return;
        TZAbstractRODataset *dataSet = GridManager->GetDataSet();
        // With FetchSize at zero or less FetchNext would read nothing, so no fetch is offered.
        if (FetchSize > 0 && dataSet && !dataSet->lastRowFetched()) {
            const TModalResult choice = ShowMessageDialogEx(
                QStringLiteral("Not found, but more records can be fetched.  Fetch and search again?"),
                mtConfirmation, mbYes | mbNo | mbCancel,
                {QStringLiteral("Fetch Next Block"), QStringLiteral("Fetch All"), QStringLiteral("Exit")}, mbCancel,
                QStringLiteral("Fetch more?"), this);
            // The buttons carry captions of their own: mrYes is the next block, mrNo is
            // everything, and any other answer, including a closed dialog, ends the search.
            if (choice != mrYes && choice != mrNo)
                return;
            const int held = dataSet->recordCount();
            // FetchNext takes a total, so a block is asked for as the present rows plus FetchSize,
            // and -1 asks for all.
            const bool completed = FetchNext(choice == mrYes ? ResultsGrid->GetRealRowCount() + FetchSize : -1);
            // A stopped fetch ends the search; so does one that brought
            // nothing, which would only ask again.
            if (!completed || (dataSet->recordCount() == held && !dataSet->lastRowFetched()))
                return;
            // The new rows lie below those already searched, so the next pass goes on from the
            // current cell instead of repeating the top.
            fromTop = false;
            continue;
        }
        // The last hit is forgotten before a retry. Otherwise a text that occurs in one cell only
        // would be reported as not found when the search comes round to it.
        GridLastFoundDisplayRow = 0;
        GridLastFoundDisplayCol = 0;
        // A failed pass from the top has covered the whole range, so asking for another would only
        // repeat it. This also ends the loop after one retry.
        if (fromTop) {
            inform(QStringLiteral("Search string not found."), this);
            return;
        }
        if (ShowMessageDialog(QStringLiteral("Search string not found.  Retry from top?"), mtConfirmation,
                              mbOK | mbCancel, mbOK, this) != mrOk)
            return;
        fromTop = true;
    }
}

// ---------------------------------------------------------------- go to

void TTabForm::GotoRecordNumber()
{
    // The prompt starts with the last number that was accepted.
    QString value = GotoRecNumString;
    if (!ShowInputQuery(QStringLiteral("Goto Record Number"), QStringLiteral("Enter the record number to goto:"),
                        value, this))
        return;
    bool ok = false;
    int number = value.trimmed().toInt(&ok);
    // Covers empty input, text that is no number, and numbers too large for an int, since toInt
    // reports failure for each.
    if (!ok) {
        inform(QStringLiteral("Must be a number."), this);
        return;
    }
    // Zero and negative numbers go to the first record.
    number = qMax(1, number);
    TDataGrid &grid = *ResultsGrid;
    // A real count of zero or more means that rows may still be missing. With 500 held and 600
    // shown, asking for 550 fetches up to a total of 550; without the cut in realDataRows the
    // empty row 550 would pass as present.
    if (grid.RealDataRowCount() >= 0 && realDataRows(grid) < number)
        FetchNext(number);
    if (realDataRows(grid) < number) {
        inform(QStringLiteral("Number higher than number of records, setting location to last record in grid."),
               this);
        // The last row that holds a record: after a stopped fetch the rows
        // beyond it are only room to scroll.
        number = qMax(1, realDataRows(grid));
    }
    // Records are columns in a transposed grid and start after its fixed data columns, so those
    // are added to the number.
    if (grid.Transposed())
        grid.SetCol(number + grid.FixedDataCols());
    else
        grid.SetRow(number);
    // Kept only now, so a cancelled or invalid entry does not replace the remembered one. It is
    // the text as typed, not the number after it was cut to the last record.
    GotoRecNumString = value;
    grid.setFocus();
}

// ---------------------------------------------------------------- cached mode

void TTabForm::PutDataGridInCachedMode()
{
    // Stands outside the try block on purpose of control flow: this exception reaches the caller
    // with the grid untouched, while a failure inside the block clears the grid.
    if (GridManager->IsRowEditing())
        throw Exception(QStringLiteral("Please finish or cancel editing."));
    const auto cursor = TempCursor();
    try {
        GridManager->FinishEditMode();
        if (ResultsGrid->GridMode() != gmBrowse)
            return;
        EditModeToolbar->setVisible(false);
        // The rows are already retained, so a repeated call changes nothing.
        if (GridManager->IsGridRetainingData())
            return;
        // The rows must be copied while the data set is still bound; once it is released there is
        // nothing left to copy from.
        ResultsGrid->CacheData(intOption("DataGridRetainDataSize", 100));
        ResultsGrid->SetShowSortButtons(false);
        std::unique_ptr<TZAbstractRODataset> dataSet(GridManager->GetDataSet());
        GridManager->SetDataSet(nullptr, 0, false);
        if (dataSet) {
            // A failure here is kept from the outer handler, which would clear the grid and with
            // it the rows just retained. Without a connection manager the data set is closed here
            // and freed at the end of the enclosing block.
            try {
                // Under the session's lock: a worker may be reading from the
                // same connection.
                if (TZConnManager *cm = GetConnManager())
                    cm->QueueFreeDataSet(std::move(dataSet));
                else
                    dataSet->close();
            } catch (...) {
            }
        }
        ResultsGrid->viewport()->update();
    } catch (...) {
        // If the rows could not be retained, the grid is emptied rather than left half way between
        // its data set and the cache.
        ClearSpreadsheet();
    }
}

// ---------------------------------------------------------------- formats

void TTabForm::FormatColumn(bool Clear)
{
    TDataGrid &grid = *ResultsGrid;
    // A transposed grid shows its fields as rows.
    const bool transposed = grid.Transposed();
    TSelectionArray cols;
    for (int c : transposed ? grid.GetSelectedRows(true) : grid.GetSelectedCols(true)) {
        if (c >= 1 && c <= grid.DataColCount())
            cols.push_back(c);
    }
    if (cols.empty())
        return;
    // Gives the column's own record, so writing to its format string changes how the grid shows
    // that column.
    auto info = [&grid](int col) { return grid.GetColInfo(col, citDisplay); };

    if (Clear) {
        QString timestampFormat;
        if (const TZAbstractRODataset *dataSet = GridManager->GetDataSet())
            timestampFormat = dataSet->formats().displayTimestamp.format;
        // The formats of a live connection take precedence over those of the data set, which serve
        // when there is no connection.
        if (TZConnManager *cm = GetConnManager(); cm && cm->Connected())
            timestampFormat = cm->ZConn().formats().displayTimestamp.format;
        for (int c : cols) {
            TColInfo *ci = info(c);
            // A date column goes back to the timestamp format found above. The others get an empty
            // string, meaning no format of their own.
            ci->DisplayFormatString = GridManager->IsFieldaDate(c) ? timestampFormat : QString();
            // The stored setting is removed too, or the format would come back with the next
            // result that has a field of this name.
            VarManager->ClearColumnSetting(ci->FieldName, csFormat);
        }
        grid.viewport()->update();
        return;
    }

    // The first selected column decides the kind, and the loop below holds the others to it.
    const bool numbers = GridManager->IsFieldaNumber(cols.front());
    const bool dates = !numbers && GridManager->IsFieldaDate(cols.front());
    if (!numbers && !dates) {
        inform(QStringLiteral("Only dates and numbers can be formatted."), this);
        return;
    }
    for (int c : cols) {
        if (numbers && !GridManager->IsFieldaNumber(c)) {
            inform(QStringLiteral("Not all selected columns are number data types."), this);
            return;
        }
        if (dates && !GridManager->IsFieldaDate(c)) {
            inform(QStringLiteral("Not all selected columns are date data types."), this);
            return;
        }
    }
    // Column settings read a format as a mask of their own unless it starts
    // with "~"; the chosen format is stored as it stands.
    auto keep = [this](const TColInfo *ci, const QString &Format) {
        // Settings are stored by field name, so they apply beyond this result. A chosen format of
        // 0.00 is stored as ~0.00.
        VarManager->AddColumnSetting(ci->FieldName, csFormat, QStringLiteral("~") + Format);
    };

    if (numbers) {
        TColumnFormatNumeric format;
        TFormatNumberForm dialog(this);
        dialog.SetCurrentFormat(format);
        if (dialog.exec() != QDialog::Accepted)
            return;
        dialog.GetCurrentFormat(format);
        const QString text = format.GetFormatString();
        const bool persistent = dialog.PersistentCheckbox()->isChecked();
        for (int c : cols) {
            TColInfo *ci = info(c);
            ci->DisplayFormatString = text;
            // The format applies to the shown column in any case; the box only decides whether it
            // is also stored for later results.
            if (persistent)
                keep(ci, text);
        }
        grid.viewport()->update();
        return;
    }

    bool allDates = true;
    bool allTimes = true;
    for (int c : cols) {
        allDates = allDates && info(c)->DataType == int(ftDate);
        allTimes = allTimes && info(c)->DataType == int(ftTime);
    }
    // The dialog offers the narrower kinds only if all columns share them. One date column
    // together with one timestamp column gives fetTimestamp.
    const TFormatEntryType kind = allDates ? fetDate : allTimes ? fetTime : fetTimestamp;
    std::unique_ptr<IFormatEntry> entry = CreateFormatEntry();
    // The entry starts with blank formats and without future use, so what is read back comes from
    // this dialog.
    entry->SetDateFormat(QString());
    entry->SetTimeFormat(QString());
    entry->SetUseInFuture(false);
    TOlvarinAppManager *app = GetAppManager();
    // Without an application manager the dialog gets an empty storage and an empty key, and is
    // still shown.
    const IOLStoragePtr storage = app ? app->Storage() : IOLStoragePtr();
    const QString key = app ? app->GetKey(QStringLiteral("FormatEntry")) : QString();
    if (!entry->Execute(storage, kind, feoAllowNones | feoShowUseInFuture, key, QStringLiteral("FormatHist")))
        return;
    for (int c : cols) {
        TColInfo *ci = info(c);
        // Each column takes the format of its own type, whatever kind the dialog was opened for.
        // In a mixed selection a date column gets the date format and a timestamp column the full
        // one.
        const QString text = ci->DataType == int(ftDate)   ? entry->GetDateFormat()
                             : ci->DataType == int(ftTime) ? entry->GetTimeFormat()
                                                           : entry->GetTimestampFormat();
        ci->DisplayFormatString = text;
        if (entry->GetUseInFuture())
            keep(ci, text);
    }
    grid.viewport()->update();
}

void TTabForm::TransposeColumnsRecords()
{
    const auto cursor = TempCursor();
    GridManager->SetTransposed(!GridManager->Transposed());
}

// ---------------------------------------------------------------- context menu

int TTabForm::GridMenuItemTag(const QAction *Item) { return Item->property(GridMenuTagProperty).toInt(); }

// Gives null once the menu has been deleted, as the guarded pointer is cleared with it.
QMenu *TTabForm::ShownGridPopupMenu() const { return FShownGridPopupMenu.data(); }

// Tells where the menu was asked for: 2 for the corner cell at the top left, 1 for the rest of the
// heading row, 0 for anywhere else. The menu key and a transposed grid, whose top row holds no
// field names, also give 0.
int TTabForm::GridContextArea(QPoint MousePos) const
{
    if (MousePos == QPoint(-1, -1) || ResultsGrid->Transposed())
        return 0;
    if (MousePos.y() < 0 || MousePos.y() >= ResultsGrid->GetRowHeights(0))
        return 0;
    return MousePos.x() >= 0 && MousePos.x() < ResultsGrid->GetColWidths(0) ? 2 : 1;
}

void TTabForm::ResultsGridContextPopup(QPoint MousePos)
{
    // The tab's own menu, else the one the main window handed to the
    // option handler.
    QMenu *source = GridPopupMenu;
    if (!source)
        if (const TAppOptionHandler *options = GetAppOptionHandler())
            source = options->GridPopupMenu;
    // The menu does not open in edit mode, nor when neither the tab nor the option handler has
    // one.
    if (!source || ResultsGrid->GridMode() != gmBrowse)
        return;
    const bool keyboard = MousePos == QPoint(-1, -1);
    const int area = GridContextArea(MousePos);
    if (area != 0) {
        const TGridCoord cell = ResultsGrid->MouseCoord(MousePos.x(), MousePos.y());
        // A click on a heading selects its column so that the menu's commands act on it. A column
        // that is already selected is left alone, which keeps a selection of several columns
        // together.
        if (!ResultsGrid->IsColSelected(cell.X))
            ResultsGrid->SelectCols(cell.X, false, true, false);
    }
    // A menu of its own: hiding the shared actions would hide them in the
    // main window's menus too.
    delete FShownGridPopupMenu;
    auto *menu = new QMenu(ResultsGrid);
    menu->setObjectName(QStringLiteral("ShownGridPopupMenu"));
    // Deletion waits for the event loop because the menu is still at work when it hides: the
    // chosen action is triggered after this signal.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    // Items tagged 0 are shown everywhere and those tagged 1 only over a column heading; other
    // tags are left out. The menu does not own the actions added here, so deleting it leaves them
    // in the source menu.
    for (QAction *item : source->actions()) {
        const int tag = GridMenuItemTag(item);
        if (tag == 0 || (tag == 1 && area == 1))
            menu->addAction(item);
    }
    FShownGridPopupMenu = menu;
    // The menu key has no mouse position, so a fixed point inside the grid is used. A mouse
    // position is relative to the viewport and has to be mapped from there.
    const QPoint at = keyboard ? ResultsGrid->mapToGlobal(QPoint(50, 50))
                               : ResultsGrid->viewport()->mapToGlobal(MousePos);
    menu->popup(at);
}
