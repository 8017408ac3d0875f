// What the run tests read of a tab's grid; apart from them because the
// grid's and the editor's headers cannot meet in one source file.

#include "tests/querytab_gui/RunGridProbe.h"

#include "grid/DataGrid.h"
#include "grid/manager/GridManager.h"
#include "querytab/TabFrm.h"

TZAbstractRODataset *gridDataSet(TTabForm &Tab) { return Tab.GridManager->GetDataSet(); }
int gridDataRowCount(TTabForm &Tab) { return Tab.ResultsGrid->DataRowCount(); }
int gridRealRowCount(TTabForm &Tab) { return Tab.ResultsGrid->RealDataRowCount(); }
bool gridAutoFetching(TTabForm &Tab) { return Tab.GridManager->AutoFetching; }
void gridSetEmpty(TTabForm &Tab) { Tab.GridManager->SetEmptyMode(); }

QString gridHeading(TTabForm &Tab, int DisplayCol) { return Tab.GridManager->GetHeading(DisplayCol); }
bool gridTransposed(TTabForm &Tab) { return Tab.GridManager->Transposed(); }

QString gridFirstCellText(TTabForm &Tab)
{
    return Tab.ResultsGrid->GetCellText(Tab.ResultsGrid->GetFixedCols(), Tab.ResultsGrid->GetFixedRows(), false);
}

int gridFirstColumnWidth(TTabForm &Tab) { return Tab.ResultsGrid->GetColWidths(Tab.ResultsGrid->GetFixedCols()); }

int gridFirstCellTextWidth(TTabForm &Tab) { return gridTextWidth(Tab, gridFirstCellText(Tab)); }

int gridTextWidth(TTabForm &Tab, const QString &Text) { return Tab.ResultsGrid->GetTextWidth(Text); }
