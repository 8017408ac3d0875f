// The result grid side of a query tab.

#include "querytab/TabFrm.h"

#include "core/options/AppOptionHandler.h"
#include "db/ZConnMngr.h"
#include "db/access/ZAbstractRODataset.h"
#include "grid/DataGrid.h"
#include "grid/manager/GridManager.h"
#include "sql/vars/VarMgr.h"

#include <QApplication>

namespace {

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

void TTabForm::TGridMgrDeleter::operator()(TGridMgr *Manager) const { delete Manager; }

QWidget *TTabForm::createResultsGrid()
{
    ResultsGrid = new TDataGrid;
    ResultsGrid->setObjectName(QStringLiteral("ResultsGrid"));
    return ResultsGrid;
}

void TTabForm::createGridManager()
{
    GridManager.reset(new TGridMgr);
    GridManager->Wire(ResultsGrid);
    GridManager->OnStatusMessage = [this](void *, const QString &Message) { SpreadStatusMessage(Message); };
    GridManager->VarManager = VarManager.get();
}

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
        if (TZConnManager *cm = GetConnManager())
            cm->QueueFreeDataSet(std::move(dataSet));
    }
    // The grid calls the manager back while it lives: it goes first.
    delete ResultsGrid;
    ResultsGrid = nullptr;
    GridManager->DataGrid = nullptr;
    GridManager.reset();
}

void TTabForm::initializeGrid()
{
    ResultsGrid->BeginUpdate();
    GridManager->SetEmptyMode();
    ResultsGrid->AutoSize(astBoth, asrVisible, -1);
    ResultsGrid->EndUpdate();
}

void TTabForm::applyGridFont(const QFont &Font)
{
    ResultsGrid->SetUseAltHighlight(true);
    ResultsGrid->setFont(Font);
}

void TTabForm::applyGridOptions()
{
    GridManager->AutoAlign = gridOption("AutoAlign", true);
    ResultsGrid->SetNullText(gridText("NullText", QString()));
    GridManager->ShowSortButtonsOption = gridOption("ShowSortButtons", true);
    ResultsGrid->SetShowSortButtons(GridManager->ShowSortButtonsOption);
    ResultsGrid->SetShowCellEllipses(gridOption("ShowCellEllipses", true));
    GridManager->CacheClobs = false;
    GridManager->FetchBlobs = gridOption("FetchBlobs", false);
    ResultsGrid->viewport()->update();
}

bool TTabForm::isEditingData() const { return GridManager->IsRowEditing(); }

bool TTabForm::isGridInEditMode() const { return ResultsGrid->GridMode() != gmBrowse; }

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
