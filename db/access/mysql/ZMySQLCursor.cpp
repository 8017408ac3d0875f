/*
 * Turns a client-library result into column descriptions and rows written to an IZRowWriter. Both
 * constructors first derive the columns and their value kinds from the result's field list, and
 * fetch() then converts one row per call with those kinds. Rows come from a whole result in
 * memory, straight from the connection, or from the reader attached to the stream. In all three
 * cases FEnded makes the end final, so a later fetch() returns false without touching the library.
 */
#include "db/access/mysql/ZMySQLCursor.h"

#include "db/access/mysql/ZMySQLReadAside.h"

TZMySQLCursor::TZMySQLCursor(std::shared_ptr<TZMySQLDb> db, TZMyResultPtr result)
    : FDb(std::move(db))
    , FResult(std::move(result))
{
    describe(FResult.get());
}

TZMySQLCursor::TZMySQLCursor(std::shared_ptr<TZMySQLDb> db, std::shared_ptr<TZMySQLStream> stream,
                             std::optional<qint64> keep)
    : FDb(std::move(db))
    , FResult(FDb->wrap(nullptr))
    , FStream(std::move(stream))
{
    describe(FStream->result.get());
    // This must follow describe(), because the reader is given FKinds to interpret the rows.
    if (keep)
        FStream->aside = std::make_unique<TZMySQLReadAside>(*FDb, FStream->result.get(), FKinds, *keep);
}

TZMySQLCursor::~TZMySQLCursor()
{
    // Nobody reads the rows kept any more; the thread reads on to the end.
    if (FStream && FStream->aside)
        FStream->aside->dropRows();
}

void TZMySQLCursor::describe(MYSQL_RES *result)
{
    const TZMySQLApi &api = *FDb->api;
    const unsigned count = api.numFields(result);
    const MYSQL_FIELD *fields = api.fetchFields(result);
    FColumns.reserve(count);
    FKinds.reserve(count);
    for (unsigned c = 0; c < count; ++c) {
        const MYSQL_FIELD &f = fields[c];
        TZColumnDesc d;
        d.label = QString::fromUtf8(f.name, f.name_length);
        FKinds.append(TZMySQLTypes::describe(d, f));
        // A computed column such as COUNT(*) has no original table or column name, so its origin
        // stays empty.
        if (f.org_table_length > 0 && f.org_name_length > 0) {
            d.catalogName = QString::fromUtf8(f.db, f.db_length);
            d.tableName = QString::fromUtf8(f.org_table, f.org_table_length);
            d.columnName = QString::fromUtf8(f.org_name, f.org_name_length);
        }
        FColumns.append(d);
    }
}

// A stream is valid only while no later text was sent: one begun as query 7 yields null here once
// FDb->queries is 8.
MYSQL_RES *TZMySQLCursor::current() const
{
    if (FStream)
        return FStream->query == FDb->queries ? FStream->result.get() : nullptr;
    return FResult.get();
}

bool TZMySQLCursor::blocksConnection() const
{
    if (FStream && FStream->aside)
        return !FEnded && FStream->aside->reading();
    return FStream && !FEnded && current();
}

bool TZMySQLCursor::fetch(IZRowWriter &row)
{
    if (FEnded)
        return false;
    if (FStream && FStream->aside) {
        try {
            if (FStream->aside->fetch(row)) {
                ++FRowsRead;
                return true;
            }
        } catch (...) {
            // The end is recorded before the error travels on, so a further call does not ask the
            // failed reader again.
            FEnded = true;
            throw;
        }
        FEnded = true;
        return false;
    }
    MYSQL_RES *result = current();
    if (!result) {
        // Another statement took the connection: what was left is gone.
        FEnded = true;
        return false;
    }
    const TZMySQLApi &api = *FDb->api;
    MYSQL_ROW values;
    if (FStream) {
        // Reading a streamed row can wait for the server, so it is marked for cancel(); rows of a
        // whole result are already in memory.
        TZMySQLDb::Running running(*FDb);
        values = api.fetchRow(result);
    } else {
        values = api.fetchRow(result);
    }
    if (!values) {
        FEnded = true;
        if (FStream) {
            // A null row means either the end or a failed read; only the error number tells them
            // apart.
            if (api.errorNumber(FDb->conn) != 0) {
                // The error is read before the result goes.
                try {
                    FDb->raise();
                } catch (...) {
                    FStream->result.reset();
                    throw;
                }
            }
            FStream->result.reset();
        } else {
            FResult.reset();   // the rows are the data set's now
        }
        return false;
    }
    // The lengths belong to the row just fetched, and they are needed because a value may contain
    // zero bytes.
    const unsigned long *lengths = api.fetchLengths(result);
    const int count = int(FKinds.size());
    for (int c = 0; c < count; ++c) {
        if (!values[c])
            row.setNull(c);
        else
            TZMySQLTypes::write(row, c, FKinds.at(c), values[c], qsizetype(lengths[c]));
    }
    ++FRowsRead;
    return true;
}
