#include "db/access/postgres/ZPostgresCursor.h"

TZPostgresCursor::TZPostgresCursor(std::shared_ptr<TZPostgresDb> db, TZPgResultPtr result)
    : FDb(std::move(db))
    , FResult(std::move(result))
{
    describe();
    FRows = FDb->api->ntuples(FResult.get());
}

TZPostgresCursor::TZPostgresCursor(std::shared_ptr<TZPostgresDb> db, TZPgResultPtr first,
                                   std::shared_ptr<TZPostgresStream> stream)
    : FDb(std::move(db))
    , FResult(std::move(first))
    , FStream(std::move(stream))
{
    describe();
    FRows = FDb->api->ntuples(FResult.get());
    FStream->rowsPending = true;
}

void TZPostgresCursor::describe()
{
    const TZPostgresApi &api = *FDb->api;
    const PGresult *r = FResult.get();
    const int count = api.nfields(r);
    FColumns.reserve(count);
    FKinds.reserve(count);
    for (int c = 0; c < count; ++c) {
        TZColumnDesc d;
        d.label = QString::fromUtf8(api.fname(r, c));
        FKinds.append(TZPostgresTypes::describe(d, api.ftype(r, c), api.fmod(r, c)));
        FColumns.append(d);
    }
}

void TZPostgresCursor::writeRow(IZRowWriter &row) const
{
    const TZPostgresApi &api = *FDb->api;
    const PGresult *r = FResult.get();
    const int count = int(FKinds.size());
    for (int c = 0; c < count; ++c) {
        if (api.getisnull(r, FRow, c))
            row.setNull(c);
        else
            TZPostgresTypes::write(row, c, FKinds.at(c), api.getvalue(r, FRow, c), api.getlength(r, FRow, c),
                                   FDb->moneyScale);
    }
}

bool TZPostgresCursor::readStreamedRow()
{
    // Another statement took the connection: what was left is gone.
    if (FStream->query != FDb->queries) {
        FEnded = true;
        return false;
    }
    TZPgResultPtr next = FDb->nextResult();
    if (!next) {
        FEnded = true;
        FStream->rowsPending = false;
        return false;
    }
    switch (FDb->api->resultStatus(next.get())) {
    case PGRES_SINGLE_TUPLE:
        FResult = std::move(next);
        FRow = 0;
        FRows = 1;
        return true;
    case PGRES_TUPLES_OK:
        FEnded = true;
        FStream->rowsPending = false;
        return false;
    default:
        FEnded = true;
        FStream->rowsPending = false;
        FDb->finishPending();
        FDb->raise(next.get(), &FStream->sql);
    }
}

bool TZPostgresCursor::fetch(IZRowWriter &row)
{
    if (FEnded)
        return false;
    if (FRow >= FRows) {
        if (!FStream) {
            FEnded = true;
            FResult.reset();   // the rows are the data set's now
            return false;
        }
        if (!readStreamedRow())
            return false;
    }
    writeRow(row);
    ++FRow;
    return true;
}
