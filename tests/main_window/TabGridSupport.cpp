/*
 * Fills and drives the result grid of a query tab for the window tests. A log-on comes first,
 * since the bind functions take their query from the connection manager; they open it and hand it
 * to the tab's GridManager, and the other helpers then read, move or edit what is bound.
 */
#include "TabGridSupport.h"

#include "app/MainFrm.h"
#include "db/ZConnMngr.h"
#include "db/access/ZConnection.h"
#include "db/access/ZQuery.h"
#include "grid/DataGrid.h"
#include "grid/manager/GridManager.h"
#include "querytab/TabFrm.h"

namespace OLTest {

void LogOnWithNamesTable(TMainForm &form, const QString &rows)
{
    form.LoginWith(QStringLiteral("LocalSQLite"), QString());
    TZConnection &session = GetConnManager()->ZConn();
    session.executeDirect(QStringLiteral("create table t (id integer primary key, name text)"));
    // The text is joined in as SQL, so it has to be a complete VALUES list.
    session.executeDirect(QStringLiteral("insert into t values ") + rows);
}

void BindTabGrid(TTabForm &tab, const QString &sql, bool editable)
{
    std::unique_ptr<TZQuery> q = GetConnManager()->GetQuery();
    q->setSQL(sql);
    q->editRequested = editable;
    q->open();
    q->fetchUpTo(-1);
    // The last argument is the reverse of editable, in step with editRequested above.
    tab.GridManager->SetDataSet(q.release(), -1, !editable);
}

TZAbstractRODataset *BindTabGridPartly(TTabForm &tab, const QString &sql, int fetched)
{
    std::unique_ptr<TZQuery> q = GetConnManager()->GetQuery();
    q->setSQL(sql);
    q->open();
    q->fetchUpTo(fetched);
    // Taken before release() empties the unique_ptr. The caller borrows this pointer and must not
    // delete it.
    TZAbstractRODataset *dataSet = q.get();
    // With 20 rows fetched the grid is given 120 here and the count of 20 just after.
    tab.GridManager->SetDataSet(q.release(), fetched + 100, false);
    tab.GridManager->SetRecordCount(-1, fetched);
    return dataSet;
}

int TabGridInterfaceRows(TTabForm &tab) { return tab.GridManager->GetRowCount(); }

QString TabGridCellText(TTabForm &tab, int col, int row) { return tab.GridManager->GetCellText(col, row); }

bool StartTabRowEdit(TTabForm &tab, int record)
{
    tab.ResultsGrid->GoToCell(1, record, true);
    // StartEdit takes no position, so the cell has to be made current first.
    return tab.ResultsGrid->StartEdit(ecUser) && tab.GridManager->IsRowEditing();
}

void CancelTabRowEdit(TTabForm &tab)
{
    tab.GridManager->CancelEditing();
}

void SelectAllTabCells(TTabForm &tab)
{
    tab.ResultsGrid->SelectAllCells();
}

} // namespace OLTest

namespace OLTest {

int TabGridDataRows(TTabForm &tab) { return tab.ResultsGrid->RowCount() - tab.ResultsGrid->FixedRows(); }

bool TabGridTransposed(TTabForm &tab) { return tab.GridManager && tab.GridManager->Transposed(); }

void SetTabGridCell(TTabForm &tab, int col, int row) { tab.ResultsGrid->GoToCell(col, row, true); }

} // namespace OLTest
