#pragma once

#include "db/access/ZDriver.h"
#include "db/access/ZRowWriter.h"
#include "db/access/mysql/ZMySQLHandles.h"
#include "db/access/mysql/ZMySQLTypes.h"

#include <QList>

#include <memory>
#include <optional>

// The rows of one MariaDB/MySQL result. Either a whole result that the
// client library holds (the connection is free for other statements), or a
// streamed one read row by row from the connection: that one blocks the
// connection until its last row is read, and ends early, without error,
// when another statement took the connection meanwhile (the layer drains
// such a cursor before that happens). A streamed result read aside (see
// TZMySQLReadAside) blocks the connection only until its thread has read
// the last row; the rows it kept stay readable after that.
//
// Column origins (for editing): the database, table and column the server
// names for a plain column of a table or view.
class TZMySQLCursor : public IZDriverCursor
{
public:
    // A whole result.
    TZMySQLCursor(std::shared_ptr<TZMySQLDb> db, TZMyResultPtr result);
    // A streamed result; with `keep` set, its rows are read aside, the first
    // *keep of them kept (0: all).
    TZMySQLCursor(std::shared_ptr<TZMySQLDb> db, std::shared_ptr<TZMySQLStream> stream,
                  std::optional<qint64> keep = std::nullopt);
    ~TZMySQLCursor() override;

    int columnCount() const override { return int(FColumns.size()); }
    const TZColumnDesc &column(int index) const override { return FColumns.at(index); }
    bool fetch(IZRowWriter &row) override;
    bool blocksConnection() const override;
    // The server counts no changed rows for a data change that returns rows
    // (it ends them as it ends a query's); it returns each row it changed
    // once, so the rows read are the count.
    void countChangedRows() { FCountsChanges = true; }
    qint64 rowsChanged() const override { return FCountsChanges && FEnded ? FRowsRead : -1; }

private:
    void describe(MYSQL_RES *result);
    MYSQL_RES *current() const;

    std::shared_ptr<TZMySQLDb> FDb;
    TZMyResultPtr FResult;
    std::shared_ptr<TZMySQLStream> FStream;
    QList<TZColumnDesc> FColumns;
    QList<TZMySQLTypes::Kind> FKinds;
    bool FEnded = false;
    bool FCountsChanges = false;
    qint64 FRowsRead = 0;
};
