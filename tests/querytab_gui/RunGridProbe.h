#pragma once

class TTabForm;
class TZAbstractRODataset;

TZAbstractRODataset *gridDataSet(TTabForm &Tab);
int gridDataRowCount(TTabForm &Tab);
int gridRealRowCount(TTabForm &Tab);
bool gridAutoFetching(TTabForm &Tab);
void gridSetEmpty(TTabForm &Tab);

class QString;

// The heading of a display column of the grid (1: the first data column).
QString gridHeading(TTabForm &Tab, int DisplayCol);
bool gridTransposed(TTabForm &Tab);
// The text of the first data cell (the placeholder's text when no rows are bound).
QString gridFirstCellText(TTabForm &Tab);
// The width of the first data column, and the width its first cell's text needs.
int gridFirstColumnWidth(TTabForm &Tab);
int gridFirstCellTextWidth(TTabForm &Tab);
// The width a text needs in the grid's font.
int gridTextWidth(TTabForm &Tab, const QString &Text);
