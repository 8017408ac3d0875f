#include "TabGridSupport.h"

#include "db/ZConnMngr.h"
#include "db/access/ZQuery.h"
#include "grid/manager/GridManager.h"
#include "querytab/TabFrm.h"

namespace OLTest {

void BindTabGrid(TTabForm &tab, const QString &sql, bool editable)
{
    std::unique_ptr<TZQuery> q = GetConnManager()->GetQuery();
    q->setSQL(sql);
    q->tag = editable ? TGridMgr::EditQueryTag : 0;
    q->open();
    q->fetchUpTo(-1);
    tab.GridManager->SetDataSet(q.release(), -1, !editable);
}

bool StartTabRowEdit(TTabForm &tab, int record)
{
    tab.ResultsGrid->GoToCell(1, record, true);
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
