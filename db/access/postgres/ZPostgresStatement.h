#pragma once

#include "db/access/ZDriver.h"
#include "db/access/postgres/ZPostgresCursor.h"
#include "db/access/postgres/ZPostgresHandles.h"

#include <deque>
#include <memory>
#include <vector>

// A statement text for PostgreSQL. Without values it goes through the
// simple protocol, so a text of several statements runs whole and yields one
// result per statement; with values it goes through the extended protocol,
// which takes one statement only (the server says so).
//
// By default every result of a run is read at execute time and held by
// libpq, so the connection is free at once. Streamed (the data set's
// "UseResult" or "Streaming" property true), rows are read one at a time
// from the connection as the cursor fetches them.
class TZPostgresStatement : public IZDriverStatement
{
public:
    TZPostgresStatement(std::shared_ptr<TZPostgresDb> db, const TZRewrittenSql &sql, bool streamed);

    TZDriverResult execute(const QList<TZBindValue> &values) override;
    std::optional<TZDriverResult> nextResult() override;
    // Inside an open transaction, with a libpq that pipelines, one round
    // trip for the whole batch; otherwise row after row.
    TZBatchResult executeBatch(const QList<QList<TZBindValue>> &rows) override;
    // The same, with the values written from the cells into buffers the
    // statement keeps from one batch to the next. Grouped rows of an INSERT …
    // VALUES of one row go as one COPY into a plain table that COPY fills as
    // INSERT does, else a hundred to a statement; either way inside a
    // savepoint. When one fails, the batch is rolled back to it and runs
    // again one row to a statement, so that the failing row is found with
    // what the transaction held before it.
    TZBatchResult executeBatchRows(const TZBatchRows &rows) override;

private:
    std::optional<TZDriverResult> takeBuffered();
    std::optional<TZDriverResult> readStreamed();
    TZDriverResult commandResult(const PGresult *result) const;
    TZDriverResult changedRows(const PGresult *result) const;

    std::shared_ptr<TZPostgresDb> FDb;
    TZRewrittenSql FSql;
    QByteArray FUtf8;
    bool FStreamed;
    std::deque<TZPgResultPtr> FResults;
    std::shared_ptr<TZPostgresStream> FStream;
    bool canPipeline(int rows) const;
    // For an INSERT … VALUES of one row: the text up to its VALUES, and the
    // placeholders of a row; empty for any other text. Found once.
    const QByteArray &groupPrefix();
    QByteArray groupedSql(int rows, int count) const;
    // How grouped rows of this statement go, found once from the catalog.
    enum class GroupPath { Unchecked, Copy, Insert, Single };
    GroupPath groupPath();
    bool copyTakes(const TZBatchRows &rows) const;
    bool runCopy(const TZBatchRows &rows, qint64 &affected);
    void encodeValue(const TZCell &cell, size_t at);
    void pointAt(size_t from, size_t to);
    static bool holdsNul(const TZBatchRows &rows);
    bool FGroupChecked = false;
    QByteArray FGroupPrefix;
    QByteArray FGroupSql;
    GroupPath FGroupPath = GroupPath::Unchecked;
    // For the COPY: its text, and per placeholder whether its column reads
    // bytea (bytes go elsewhere in their binary form).
    QByteArray FCopySql;
    std::vector<bool> FCopyBytea;
    // A batch's values: their bytes one after the other, and per value its
    // offset (-1 for NULL), length and format.
    QByteArray FBatchBytes;
    std::vector<qsizetype> FBatchOffsets;
    std::vector<int> FBatchLengths;
    std::vector<int> FBatchFormats;
    std::vector<const char *> FBatchValues;
};
