#pragma once

#include "db/access/ZAbstractRODataset.h"

// A query whose rows are only read.
class TZReadOnlyQuery : public TZAbstractRODataset
{
public:
    TZReadOnlyQuery() : TZAbstractRODataset(TZDatasetKind::ReadOnlyQuery) {}
};
