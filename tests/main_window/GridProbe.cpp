// The grid side of the window tests: the grid's header and the editor's
// cannot meet in one unit.

#include "grid/DataGrid.h"
#include "grid/manager/GridManager.h"
#include "querytab/TabFrm.h"

namespace OLTest {

bool TabGridHasData(TTabForm *Tab)
{
    return Tab && Tab->GridManager && Tab->GridManager->HasData();
}

QString TabGridCellText(TTabForm *Tab, int Col, int Row)
{
    return Tab && Tab->ResultsGrid ? Tab->ResultsGrid->GetCellText(Col, Row, false) : QString();
}

} // namespace OLTest
