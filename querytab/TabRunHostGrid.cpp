// The result grid side of the tab's run host.

#include "querytab/TabRunHost.h"

#include "db/ZConnMngr.h"
#include "db/access/ZAbstractRODataset.h"
#include "db/access/ZQuery.h"
#include "grid/DataGrid.h"
#include "grid/manager/GridManager.h"
#include "querytab/TabFrm.h"
#include "sql/vars/VarMgr.h"

#include <QToolBar>

bool TTabRunHost::GridRowEditing() { return Tab.GridManager->IsRowEditing(); }

bool TTabRunHost::GridInEditMode() { return Tab.isGridInEditMode(); }

// The toolbar, which may be null, is hidden only once the grid is really back in browse mode. If
// FinishEditMode leaves it in another mode, the toolbar stays.
void TTabRunHost::FinishGridEditing()
{
    Tab.GridManager->FinishEditMode();
    if (Tab.ResultsGrid->GridMode() == gmBrowse && Tab.EditModeToolbar)
        Tab.EditModeToolbar->setVisible(false);
}

TZAbstractRODataset *TTabRunHost::GridDataSet() { return Tab.GridManager->GetDataSet(); }

// Clears the grid for a new run. The display state is read while the old result is still bound,
// and BindGridDataSet applies it to the next one.
std::unique_ptr<TZAbstractRODataset> TTabRunHost::StartGridRunning(bool SaveDisplayState)
{
    TGridMgr &m = *Tab.GridManager;
    if (SaveDisplayState)
        Tab.ResultsGrid->GetGridDisplayState(m.GridDisplayState);
    // Detached from the grid before it is returned, so the grid no longer refers to it when the
    // caller frees it.
    std::unique_ptr<TZAbstractRODataset> old(m.GetDataSet());
    if (old)
        m.SetDataSet(nullptr);
    // Between the statements of a script the grid goes from one placeholder
    // to the other, its one column kept wide enough for each text; it is
    // sized anew when it showed a result.
    const bool placeholder = m.PlaceholderShown();
    // This puts up a placeholder itself, so PlaceholderShown has to be read before it.
    m.SetRunningMode();
    if (!placeholder)
        Tab.ResultsGrid->AutoSize(astBoth, asrVisible, -1);
    return old;
}

// Binds the data set and applies the saved display state inside one update block, so the grid is
// not drawn between the two steps.
void TTabRunHost::BindGridDataSet(TZAbstractRODataset *DataSet, int ForceRowCount)
{
    TDataGrid &g = *Tab.ResultsGrid;
    g.BeginUpdate();
    try {
        Tab.GridManager->SetDataSet(DataSet, ForceRowCount, false);
        g.SetGridDisplayState(Tab.GridManager->GridDisplayState);
    } catch (...) {
        // BeginUpdate needs its EndUpdate on this path too, or the grid would stay locked after a
        // failed bind.
        g.EndUpdate();
        throw;
    }
    g.EndUpdate();
}

void TTabRunHost::SetGridEmptyMode(const QString &Text) { Tab.GridManager->SetEmptyMode(Text); }

void TTabRunHost::SetGridAutoFetching(bool Value) { Tab.GridManager->AutoFetching = Value; }

void TTabRunHost::AutoSizeGrid() { Tab.AutoSizeGrid(); }

void TTabRunHost::RepaintGrid() { Tab.ResultsGrid->viewport()->update(); }

void TTabRunHost::SetGridTransposed(bool Value) { Tab.GridManager->SetTransposed(Value); }

// A hook, when set, replaces the form's own export entirely.
void TTabRunHost::ExportAdvanced(const TExportOptions &Options)
{
    if (Tab.ExportAdvancedHook)
        Tab.ExportAdvancedHook(Options);
    else
        Tab.ExportAdvanced(Options);
}

// The FETCH command passes -1 here to ask for all rows.
bool TTabRunHost::FetchNext(int Rows) { return Tab.FetchNext(Rows); }

void TTabRunHost::ClearSpreadsheet() { Tab.ClearSpreadsheet(); }

bool TTabRunHost::EnterEditMode(const QString &StatementText)
{
    return Tab.EnterEditMode(StatementText);
}

// Null when the grid had no data set. The grid is put in empty mode either way.
std::unique_ptr<TZAbstractRODataset> TTabRunHost::TakeGridDataSet()
{
    std::unique_ptr<TZAbstractRODataset> dataSet(Tab.GridManager->GetDataSet());
    if (dataSet)
        Tab.GridManager->SetDataSet(nullptr);
    Tab.GridManager->SetEmptyMode();
    return dataSet;
}

void TTabRunHost::WriteDataSetToTextView(TZAbstractRODataset *DataSet) { Tab.WriteDataSetToTextView(DataSet); }

void TTabRunHost::WriteDataSetToSpool(TZAbstractRODataset *DataSet) { Tab.WriteDataSetToSpool(DataSet); }

void TTabRunHost::PrepareQueryParams(TZAbstractRODataset *Query) { Tab.PrepareQueryParams(Query); }
