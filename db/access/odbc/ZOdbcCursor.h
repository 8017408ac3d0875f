#pragma once

#include "db/access/ZDriver.h"
#include "db/access/ZRowWriter.h"
#include "db/access/odbc/ZOdbcHandles.h"
#include "db/access/odbc/ZOdbcTypes.h"

#include <QList>

#include <memory>
#include <vector>

// The rows of one ODBC result, fetched from the driver one row at a time
// (SQLFetch, then SQLGetData for each column in order, long values in
// pieces), so every value, however long, is read whole at fetch.
//
// While rows are left, the cursor blocks the connection when the driver runs
// one active statement at a time, and ends with the transaction when the
// driver closes cursors at commit or rollback (the layer drains it first in
// both cases). It ends early, without error, once its statement moved on to
// another run or result.
//
// Column origins (for editing): the catalog, schema, base table and base
// column the driver names, where it does.
class TZOdbcCursor : public IZDriverCursor
{
public:
    // The result the statement handle is at now; describes its columns.
    explicit TZOdbcCursor(std::shared_ptr<TZOdbcStatementHandle> statement);

    int columnCount() const override { return int(FColumns.size()); }
    const TZColumnDesc &column(int index) const override { return FColumns.at(index); }
    bool fetch(IZRowWriter &row) override;
    bool blocksConnection() const override;
    bool endsWithTransaction() const override;
    // Drivers count the rows of a data change that returns rows each their
    // own way (some as a query's rows, some not at all); it returns each row
    // it changed once, so the rows read are the count.
    void countChangedRows() { FCountsChanges = true; }
    qint64 rowsChanged() const override { return FCountsChanges && FEnded ? FRowsRead : -1; }

private:
    void describe();
    QString textAttribute(int column, SQLUSMALLINT field) const;
    void readValue(IZRowWriter &row, int column);
    // Reads a character or binary value in pieces; false for NULL.
    bool readLong(int column, SQLSMALLINT cType, QByteArray &bytes);

    std::shared_ptr<TZOdbcStatementHandle> FStatement;
    quint64 FResult;
    QList<TZColumnDesc> FColumns;
    QList<TZOdbcTypes::Kind> FKinds;
    std::vector<char> FBuffer;
    bool FEnded = false;
    bool FCountsChanges = false;
    qint64 FRowsRead = 0;
};
