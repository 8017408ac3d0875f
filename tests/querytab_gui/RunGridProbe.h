#pragma once

class TTabForm;
class TZAbstractRODataset;

TZAbstractRODataset *gridDataSet(TTabForm &Tab);
int gridDataRowCount(TTabForm &Tab);
int gridRealRowCount(TTabForm &Tab);
bool gridAutoFetching(TTabForm &Tab);
void gridSetEmpty(TTabForm &Tab);
