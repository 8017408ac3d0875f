// The result grid side of a query tab.

#include "querytab/TabFrm.h"

#include "core/options/AppOptionHandler.h"
#include "db/ZConnMngr.h"
#include "db/access/ZAbstractRODataset.h"
#include "grid/CancelFrm.h"
#include "grid/DataGrid.h"
#include "grid/manager/GridManager.h"
#include "querytab/script/RunTexts.h"
#include "sql/vars/VarMgr.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QToolBar>

#include <limits>

namespace {

// A missing option handler and an option the handler does not know both give Default, so callers
// need no check of their own.
bool gridOption(const char *Name, bool Default)
{
    const TBaseOptionHandler *h = GetAppOptionHandler();
    return h && h->Exists(QLatin1String(Name)) ? h->GetBooleanOption(QLatin1String(Name)) : Default;
}

QString gridText(const char *Name, const QString &Default)
{
    const TBaseOptionHandler *h = GetAppOptionHandler();
    return h && h->Exists(QLatin1String(Name)) ? h->GetOption(QLatin1String(Name)) : Default;
}

}  // namespace

// The delete needs the complete TGridMgr, which this file includes. A smart pointer with this
// deleter can then be declared where the manager is only forward declared.
void TTabForm::TGridMgrDeleter::operator()(TGridMgr *Manager) const { delete Manager; }

QWidget *TTabForm::createResultsGrid()
{
    ResultsGrid = new TDataGrid;
    ResultsGrid->setObjectName(QStringLiteral("ResultsGrid"));
    return ResultsGrid;
}

// Needs the grid from createResultsGrid and a tab that already has its VarManager. Wire comes
// before wireResultsGrid, because the latter saves the handlers it finds on the grid and calls
// them from its own. In the other order the manager's handlers would be missing from that chain.
void TTabForm::createGridManager()
{
    GridManager.reset(new TGridMgr);
    GridManager->Wire(ResultsGrid);
    GridManager->OnStatusMessage = [this](void *, const QString &Message) { SpreadStatusMessage(Message); };
    // The manager only borrows this pointer; the tab's smart pointer keeps the ownership.
    GridManager->VarManager = VarManager.get();
    ResultsGrid->OnTopLeftChanged = [this](TCustomDrawGridEx *) { ResultsGridTopLeftChanged(); };
    wireResultsGrid();
    ResultsGrid->OnDblClick = [this](TCustomGridEx *) { ResultsGridDblClick(); };
}

// Does nothing on a second call, since the manager is null by then. The data set is taken into a
// local owner first and unbound from the manager before it is handed on, so the grid cannot read
// rows from a result that is being freed.
void TTabForm::releaseGridManager()
{
    if (!GridManager)
        return;
    // The tab owns the bound result; the connection manager frees it under
    // its lock, since a worker may still be reading from the same connection.
    std::unique_ptr<TZAbstractRODataset> dataSet(GridManager->GetDataSet());
    if (dataSet)
        GridManager->SetDataSet(nullptr);
    GridManager->SetEmptyMode();
    if (dataSet) {
        // Without a connection manager the local owner frees the data set when this function
        // returns, after the grid and its manager are gone.
        if (TZConnManager *cm = GetConnManager())
            cm->QueueFreeDataSet(std::move(dataSet));
    }
    // The grid calls the manager back while it lives: it goes first.
    delete ResultsGrid;
    ResultsGrid = nullptr;
    // Cleared before the manager is deleted, so that it does not hold the address of the grid just
    // deleted.
    GridManager->DataGrid = nullptr;
    GridManager.reset();
}

void TTabForm::initializeGrid()
{
    // The placeholder and the new column widths are set within one update bracket, so the grid
    // shows them as one change.
    ResultsGrid->BeginUpdate();
    GridManager->SetEmptyMode();
    ResultsGrid->AutoSize(astBoth, asrVisible, -1);
    ResultsGrid->EndUpdate();
}

void TTabForm::applyGridFont(const QFont &Font)
{
    ResultsGrid->SetUseAltHighlight(true);
    ResultsGrid->setFont(Font);
    // The placeholder is fitted last because the room it needs depends on the font just set.
    GridManager->FitPlaceholder();
}

void TTabForm::applyGridOptions()
{
    GridManager->AutoAlign = gridOption("AutoAlign", true);
    ResultsGrid->SetNullText(gridText("NullText", QString()));
    // The option is kept in the manager as well as applied to the grid: PutDataGridInCachedMode
    // hides the grid's sort buttons without changing what the user chose.
    GridManager->ShowSortButtonsOption = gridOption("ShowSortButtons", true);
    ResultsGrid->SetShowSortButtons(GridManager->ShowSortButtonsOption);
    ResultsGrid->SetShowCellEllipses(gridOption("ShowCellEllipses", true));
    GridManager->CacheClobs = false;
    GridManager->FetchBlobs = gridOption("FetchBlobs", false);
    ResultsGrid->viewport()->update();
}

bool TTabForm::isEditingData() const { return GridManager->IsRowEditing(); }

// Wider than isEditingData: the grid can be out of browse mode while no single row is being
// edited.
bool TTabForm::isGridInEditMode() const { return ResultsGrid->GridMode() != gmBrowse; }

// The mode is an index into the table, so 0 gives astRowbarOnly and 2 gives astBoth. A mode
// outside 0 to 3 changes neither the widths nor LastAutoSizeMode.
void TTabForm::AutoSizeGrid()
{
    static const TAutoSizeType types[] = {astRowbarOnly, astData, astBoth, astTitle};
    const int mode = AutoSizeOptionValue(gridText("AutoSize", QStringLiteral("2")));
    if (mode < 0 || mode > 3)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ResultsGrid->AutoSize(types[mode], asrVisible, -1);
    QApplication::restoreOverrideCursor();
    LastAutoSizeMode = mode;
}

// ---------------------------------------------------------------- fetching

void TTabForm::showRowCount(const TZAbstractRODataset &DataSet)
{
    SetStatusbarAffectedText(QueryFeedbackText(DataSet.recordCount(), DataSet.lastRowFetched()), false);
}

// Rows is the total to hold afterwards, not the number to add: with 200 rows held, 500 reads up to
// 300 more. A negative value reads to the end. The result is false only when the user stopped the
// fetch; having nothing to read counts as success, and a failing read throws.
bool TTabForm::FetchNext(int Rows)
{
    TZAbstractRODataset *dataSet = GridManager->GetDataSet();
    if (FetchSize <= 0 || !dataSet)
        return true;
    const int limit = Rows < 0 ? std::numeric_limits<int>::max() : Rows;
    // A real row count of zero or more means the grid still shows more rows than are held, so it
    // has not yet been told that the end was reached.
    if (dataSet->lastRowFetched() && ResultsGrid->RealDataRowCount() >= 0) {
        // Rows read while the grid was painted or printed reached the end:
        // the room kept for rows still to come goes.
        GridManager->SetRecordCount(dataSet->recordCount(), -1);
        showRowCount(*dataSet);
        return true;
    }
    // Holding exactly limit rows does not return here. The loop below then reads nothing, but the
    // grid's counts and the rows pane are still brought up to date.
    if (dataSet->recordCount() > limit || dataSet->lastRowFetched())
        return true;

    bool wasCanceled = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        RunWithCancelForm([&](const TBreakFunction &Break) {
            QElapsedTimer stopwatch;
            stopwatch.start();
            // Small batches between the runner's checks: the stop test of
            // fetchUpTo runs under the connection's lock, where no events
            // may be processed.
            while (!dataSet->lastRowFetched() && dataSet->recordCount() < limit) {
                if (Break(stopwatch, dataSet->recordCount())) {
                    wasCanceled = true;
                    break;
                }
                const int held = dataSet->recordCount();
                // Adding at most limit - held keeps the target from passing the limit, and from
                // overflowing when the limit is the largest int. With 480 held and a limit of 500
                // the target is at most 500.
                dataSet->fetchUpTo(held + qMin(limit - held, kFetchBatchRows));
            }
            return dataSet->recordCount();
        });
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();

    // A stopped fetch keeps the rows it read. While more may follow, the grid shows 100 rows
    // beyond them as room to scroll: 500 held are shown as 600, with 500 given as the real count.
    const int held = dataSet->recordCount();
    if (dataSet->lastRowFetched())
        GridManager->SetRecordCount(held, -1);
    else
        GridManager->SetRecordCount(held + 100, held);
    showRowCount(*dataSet);
    return !wasCanceled;
}

// Gives the row count to show, and grows it only when the bottom of the view comes within a margin
// of the end. Margin and growth rise with Count: 600 rows with Bottom at 520 pass the mark of 500
// and give 700, while Bottom at 450 leaves 600. Above 10000 rows the margin is 500 and the growth
// 1000.
int TTabForm::AutoFetchStep(int Count, int Bottom)
{
    struct TStep
    {
        int upTo;
        int margin;
        int growth;
    };
    static const TStep steps[] = {{1000, 100, 100}, {2500, 200, 300}, {10000, 300, 500}};
    for (const TStep &s : steps) {
        if (Count <= s.upTo)
            return Bottom >= Count - s.margin ? Count + s.growth : Count;
    }
    return Bottom >= Count - 500 ? Count + 1000 : Count;
}

// Scrolling first widens the room to scroll and then reads rows, but only if the view has reached
// past those held.
void TTabForm::ResultsGridTopLeftChanged()
{
    TZAbstractRODataset *dataSet = GridManager->GetDataSet();
    if (FetchSize <= 0 || !dataSet || dataSet->lastRowFetched())
        return;
    // Without automatic fetching the shown count is cut to the rows held, so the user cannot
    // scroll into rows that were not read.
    if (!GridManager->AutoFetching) {
        GridManager->SetRecordCount(dataSet->recordCount(), -1);
        return;
    }
    // A transposed grid lays its records out as columns, so the horizontal position and the column
    // count take the place of the vertical ones.
    const bool transposed = GridManager->Transposed();
    const int bottom = transposed ? ResultsGrid->LeftCol() + ResultsGrid->VisibleColCount()
                                  : ResultsGrid->TopRow() + ResultsGrid->VisibleRowCount();
    const int count = transposed ? ResultsGrid->DataColCount() : ResultsGrid->DataRowCount();
    const int shown = AutoFetchStep(count, bottom);
    const int held = dataSet->recordCount();
    if (shown > count)
        GridManager->SetRecordCount(shown, held);
    // Rows already held fill the view, so nothing is read. With 500 held, a bottom of 480 stops
    // here and a bottom of 530 reads on to at least 530.
    if (bottom < held)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // At least one batch, and on to the bottom of the view. The painting
        // thread rule holds: the wait is for the connection this tab's own
        // result uses, which no run holds while the grid scrolls.
        dataSet->fetchUpTo(qMax(bottom, held + kFetchBatchRows));
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    const int now = dataSet->recordCount();
    if (dataSet->lastRowFetched())
        GridManager->SetRecordCount(now, -1);
    else
        GridManager->SetRecordCount(-1, now);
    showRowCount(*dataSet);
}

// Throws while a row is being edited, before anything has changed. If edit mode cannot be ended,
// it returns quietly and leaves the result bound.
void TTabForm::ClearSpreadsheet()
{
    if (GridManager->IsRowEditing())
        throw Exception(QStringLiteral("Please finish editing the current record before clearing the spreadsheet."));
    GridManager->FinishEditMode();
    if (ResultsGrid->GridMode() != gmBrowse)
        return;
    if (EditModeToolbar)
        EditModeToolbar->setVisible(false);
    std::unique_ptr<TZAbstractRODataset> dataSet(GridManager->GetDataSet());
    if (dataSet)
        GridManager->SetDataSet(nullptr);
    GridManager->SetEmptyMode();
    if (dataSet) {
        // The grid is already empty here. A failure to queue the old result stays inside this
        // block, so the sizing below still runs and the caller sees a cleared grid.
        try {
            if (TZConnManager *cm = GetConnManager())
                cm->QueueFreeDataSet(std::move(dataSet));
        } catch (...) {
        }
    }
    AutoSizeGrid();
}
