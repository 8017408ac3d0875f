/*
 * Turns libpq results into rows for the driver layer: the constructors read the column layout
 * once, and each fetch() writes one row from the result then held. A whole result is walked from
 * FRow to FRows and freed at its end, while a streamed one is replaced by the next result whenever
 * its row is used up. The stream record's query number, checked against the connection's counter,
 * shows whether the remaining rows can still be read.
 */
#include "db/access/postgres/ZPostgresCursor.h"

TZPostgresCursor::TZPostgresCursor(std::shared_ptr<TZPostgresDb> db, TZPgResultPtr result)
    : FDb(std::move(db))
    , FResult(std::move(result))
{
    describe();
    FRows = FDb->api->ntuples(FResult.get());
    // While a query is pending the connection can run nothing else; such
    // columns stay without origin.
    if (!FDb->pending())
        describeOrigins();
}

TZPostgresCursor::TZPostgresCursor(std::shared_ptr<TZPostgresDb> db, TZPgResultPtr first,
                                   std::shared_ptr<TZPostgresStream> stream)
    : FDb(std::move(db))
    , FResult(std::move(first))
    , FStream(std::move(stream))
{
    // No origin lookup here: run() begins with finishPending(), which would discard the rows still
    // to come.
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

namespace {

// "{1259,2615}"
QByteArray oidArray(const QList<Oid> &oids)
{
    QByteArray text = "{";
    for (const Oid oid : oids) {
        if (text.size() > 1)
            text += ',';
        text += QByteArray::number(oid);
    }
    return text + '}';
}

} // namespace

// Collects each column's table and position, looks all the tables up in one query, then matches
// the answers back by that pair.
void TZPostgresCursor::describeOrigins()
{
    const TZPostgresApi &api = *FDb->api;
    const PGresult *r = FResult.get();
    // The server names a column's table and position only by number.
    QList<QPair<Oid, int>> origins;
    QList<Oid> tables;
    for (int c = 0; c < FColumns.size(); ++c) {
        const Oid table = api.ftable(r, c);
        const int position = api.ftablecol(r, c);
        origins.append({table, position});
        // Expressions have no table, and system columns such as ctid have negative positions, so
        // neither causes a lookup.
        if (table != InvalidOid && position > 0 && !tables.contains(table))
            tables.append(table);
    }
    if (tables.isEmpty())
        return;
    // Materialised views cannot be changed, so their columns get no origin.
    TZPgResultPtr names = FDb->run(
        "SELECT c.oid, n.nspname, c.relname, a.attnum, a.attname "
        "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
        "WHERE c.oid = ANY ($1::pg_catalog.oid[]) AND c.relkind IN ('r', 'p', 'v', 'f')",
        {oidArray(tables)});
    const int rows = names ? api.ntuples(names.get()) : 0;
    for (int row = 0; row < rows; ++row) {
        const Oid table = Oid(QByteArray(api.getvalue(names.get(), row, 0)).toULongLong());
        const int position = QByteArray(api.getvalue(names.get(), row, 3)).toInt();
        // No stop at the first match: in "SELECT a, a FROM t" both columns share one pair and both
        // need the names.
        for (int c = 0; c < origins.size(); ++c) {
            if (origins.at(c).first != table || origins.at(c).second != position)
                continue;
            TZColumnDesc &d = FColumns[c];
            d.schemaName = QString::fromUtf8(api.getvalue(names.get(), row, 1));
            d.tableName = QString::fromUtf8(api.getvalue(names.get(), row, 2));
            d.columnName = QString::fromUtf8(api.getvalue(names.get(), row, 4));
        }
    }
}

void TZPostgresCursor::writeRow(IZRowWriter &row) const
{
    const TZPostgresApi &api = *FDb->api;
    const PGresult *r = FResult.get();
    const int count = int(FKinds.size());
    for (int c = 0; c < count; ++c) {
        // libpq gives an empty string for NULL too, so only this test tells the two apart.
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
        // Reading on would take the other statement's results, as when this stream holds query 7
        // and the counter is at 8.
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
        // The previous row is freed here; with FRows at 1, the next fetch() comes back for
        // another.
        FResult = std::move(next);
        FRow = 0;
        FRows = 1;
        return true;
    // The rows end with this result; the null result after it stays unread until finishPending()
    // runs.
    case PGRES_TUPLES_OK:
        FEnded = true;
        FStream->rowsPending = false;
        return false;
    default:
        FEnded = true;
        FStream->rowsPending = false;
        // Drains the connection before raise() throws; `next` still owns the error result.
        FDb->finishPending();
        FDb->raise(next.get(), &FStream->sql);
    }
}

bool TZPostgresCursor::fetch(IZRowWriter &row)
{
    // Must come first, since FResult may already be freed.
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
