#pragma once

#include "db/access/ZAbstractRODataset.h"

// The read/write query the session hands out. Updating rows on the server
// is not part of it yet: canModify() stays false.
class TZQuery : public TZAbstractRODataset
{
public:
    TZQuery() : TZAbstractRODataset(TZDatasetKind::Query) {}
};
