#pragma once

#include "db/access/ZAbstractRODataset.h"

// The read/write query the session hands out: where canModify() is true its
// rows can be edited, inserted and deleted on the server (see
// TZAbstractRODataset and TZRowUpdater).
class TZQuery : public TZAbstractRODataset
{
public:
    TZQuery() : TZAbstractRODataset(TZDatasetKind::Query) {}

    // Set by the run that asked to edit these rows (an edit run of the query
    // tab): a grid binds such a query for editing where canModify() allows.
    // Nothing in this layer reads it.
    bool editRequested = false;
};
