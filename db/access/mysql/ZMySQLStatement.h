#pragma once

#include "db/access/ZDriver.h"
#include "db/access/mysql/ZMySQLCursor.h"
#include "db/access/mysql/ZMySQLHandles.h"

#include <deque>
#include <memory>
#include <optional>
#include <vector>

// A statement text for MariaDB/MySQL; it may hold several statements, each
// giving its own result (so does a CALL of a procedure that returns rows;
// the CALL's own closing status is not passed on when rows came before it).
//
// Values are written into the text on the client: each ":name" marker is
// replaced by a literal — NULL; numbers as digits (a text sent for a numeric
// parameter must be a number, else EZConversionError); bytes as X'…'; dates
// and times quoted; texts quoted with the connection's escape function, so
// a value stays a value in either backslash mode of the server. Markers are
// found like the layer finds them (not inside literals, quoted names or
// comments).
//
// Output parameters of a CALL (direction out or in/out): each marker becomes
// a session variable set to the input value before the call and read after
// it; outputValues() gives one entry per value passed (NULL for inputs).
//
// By default every result of a run is read at execute time and held by the
// client library, so the connection is free at once. Streamed (the data
// set's "UseResult" or "Streaming" property true), rows are read one at a
// time from the connection as the cursor fetches them; a CALL with output
// parameters is never streamed. Streamed and read aside (`readAside` set:
// the property "ReadAside" true, "ReadAsideRows" the rows to keep, 0 for
// all), a thread reads the rows from the connection as they come and keeps
// them until the cursor takes them, so that the server never waits for a
// reader that pauses; a CALL is then read whole, as its later statements
// run only as its results are read.
class TZMySQLStatement : public IZDriverStatement
{
public:
    TZMySQLStatement(std::shared_ptr<TZMySQLDb> db, const TZRewrittenSql &sql, bool streamed,
                     std::optional<qint64> readAside = std::nullopt);
    ~TZMySQLStatement() override;

    TZDriverResult execute(const QList<TZBindValue> &values) override;
    std::optional<TZDriverResult> nextResult() override;
    QVariantList outputValues() const override { return FOutputs; }
    // Grouped rows of an INSERT … VALUES of one row into a table of a
    // transactional engine without triggers, in a session of a strict SQL
    // mode, go many to a statement: on a MariaDB server with MariaDB's
    // client library, one execution of the statement prepared with arrays
    // of values (groups of up to 1 MB), else texts of many rows of some
    // 16 KB, always within max_allowed_packet. Such a statement lands whole
    // or not at all, and strict mode refuses in it what it refuses in a
    // one-row INSERT; when it fails, its rows run again one to a statement,
    // so that the failing row is found with its own error. Other batches run
    // row after row.
    // One row after the other, each row's warnings collected.
    TZBatchResult executeBatch(const QList<QList<TZBindValue>> &rows) override;
    TZBatchResult executeBatchRows(const TZBatchRows &rows) override;

    // The literal the text gets for `value` (for tests).
    static QByteArray literal(const TZMySQLDb &db, const TZBindValue &value);

private:
    // `first`: the result of the text's first statement.
    TZDriverResult current(bool streamed, bool first);
    void readOutputs(const QByteArray &select, const QList<int> &valueOfVariable, int valueCount);
    // The text up to the VALUES row, when the text can be grouped (found
    // once; empty otherwise).
    const QByteArray &groupPrefix();
    // The session's max_allowed_packet, or 0 when the session or the table
    // does not allow grouping.
    qsizetype groupPacket();
    // The INSERT prepared for arrays of values (kept for the next batches);
    // nullptr when the library, the server or the text does not take it.
    // Raises when the connection is lost.
    MYSQL_STMT *prepareArrays();

    std::shared_ptr<TZMySQLDb> FDb;
    TZRewrittenSql FSql;
    bool FStreamed;
    std::optional<qint64> FReadAside;
    bool FIsCall;
    bool FDataChange;   // the text starts with a data change
    std::deque<TZDriverResult> FResults;
    std::shared_ptr<TZMySQLStream> FStream;
    quint64 FQuery = 0;
    QVariantList FOutputs;
    bool FGroupChecked = false;
    QByteArray FGroupPrefix;
    std::vector<int> FGroupValues;   // per marker of the VALUES row, its value's index
    QString FGroupSchema, FGroupTable;   // the table, as the text names it
    std::optional<bool> FGroupTableFits;
    QByteArray FGroupText;   // kept from one batch to the next
    bool FArraysRefused = false;   // prepareArrays() found no way
    MYSQL_STMT *FArrays = nullptr;   // what prepareArrays() made
};
