#pragma once

#include "db/access/ZAbstractRODataset.h"

// The read/write query the session hands out: where canModify() is true its
// rows can be edited, inserted and deleted on the server (see
// TZAbstractRODataset and TZRowUpdater).
class TZQuery : public TZAbstractRODataset
{
public:
    TZQuery() : TZAbstractRODataset(TZDatasetKind::Query) {}
};
