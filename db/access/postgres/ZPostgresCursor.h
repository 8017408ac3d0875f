#pragma once

#include "db/access/ZDriver.h"
#include "db/access/ZRowWriter.h"
#include "db/access/postgres/ZPostgresHandles.h"
#include "db/access/postgres/ZPostgresTypes.h"

#include <QList>

#include <memory>

// The query a streamed result belongs to, shared by the statement and its
// cursor: `rowsPending` is true while rows of the current result are still
// to come from the connection.
struct TZPostgresStream
{
    quint64 query = 0;
    bool rowsPending = false;
    TZRewrittenSql sql;   // for error positions
};

// The rows of one PostgreSQL result. Either a whole result that libpq holds
// (the connection is free for other statements), or a streamed result read
// row by row from the connection (single-row mode): that one blocks the
// connection until its last row is read, and ends early, without error, when
// another statement took the connection meanwhile (the layer drains such a
// cursor before that happens).
//
// Column origins (for editing): a whole result made while the connection is
// free names the schema, table and column of each column that is a plain
// column of a table, view or foreign table, at the cost of one catalog
// lookup when it has such columns; a streamed result names none.
class TZPostgresCursor : public IZDriverCursor
{
public:
    // A whole result.
    TZPostgresCursor(std::shared_ptr<TZPostgresDb> db, TZPgResultPtr result);
    // A streamed result whose first row is `first`.
    TZPostgresCursor(std::shared_ptr<TZPostgresDb> db, TZPgResultPtr first, std::shared_ptr<TZPostgresStream> stream);

    int columnCount() const override { return int(FColumns.size()); }
    const TZColumnDesc &column(int index) const override { return FColumns.at(index); }
    bool fetch(IZRowWriter &row) override;
    bool blocksConnection() const override { return FStream && !FEnded; }

private:
    void describe();
    void describeOrigins();
    void writeRow(IZRowWriter &row) const;
    bool readStreamedRow();

    std::shared_ptr<TZPostgresDb> FDb;
    TZPgResultPtr FResult;
    std::shared_ptr<TZPostgresStream> FStream;
    QList<TZColumnDesc> FColumns;
    QList<TZPostgresTypes::Kind> FKinds;
    int FRow = 0;
    int FRows = 0;
    bool FEnded = false;
};
