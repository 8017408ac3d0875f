#pragma once

#include <QString>

class TMainForm;
class TTabForm;
class TZAbstractRODataset;

namespace OLTest {

// The result grid of a query tab filled from the connection manager's session
// (kept apart from the window fixture: the grid and editor headers cannot
// meet in one file).

// Logs the window on to the profile "LocalSQLite" and makes the table
// t (id integer primary key, name text) there holding `rows`, a VALUES list
// such as "(1, 'a'), (2, 'b')".
void LogOnWithNamesTable(TMainForm &form, const QString &rows);

// Opens `sql` on the connection manager's session and binds the result to
// the tab's grid, which then owns it; `editable` asks for the grid's edit
// mode.
void BindTabGrid(TTabForm &tab, const QString &sql, bool editable);
// Binds `sql` as a run binds a partly fetched result: `fetched` rows held,
// and room for 100 rows more in the grid. Returns the result (the grid's).
TZAbstractRODataset *BindTabGridPartly(TTabForm &tab, const QString &sql, int fetched);
// The row count the grid gives the printer and the exporters.
int TabGridInterfaceRows(TTabForm &tab);
// Asks the grid for a cell, as painting or printing does.
QString TabGridCellText(TTabForm &tab, int col, int row);
// Starts an update of grid record `record` (1-based); whether it started.
bool StartTabRowEdit(TTabForm &tab, int record);
void CancelTabRowEdit(TTabForm &tab);
// Selects every cell of the tab's grid.
void SelectAllTabCells(TTabForm &tab);

} // namespace OLTest

namespace OLTest {

// The data rows of the tab's grid (title row not counted).
int TabGridDataRows(TTabForm &tab);
bool TabGridTransposed(TTabForm &tab);
// Makes grid cell (col, row) current; col 1 and row 1 are the first data cell.
void SetTabGridCell(TTabForm &tab, int col, int row);

} // namespace OLTest
