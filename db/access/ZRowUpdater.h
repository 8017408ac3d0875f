#pragma once

#include "db/access/ZDriver.h"
#include "db/access/ZRowCache.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class IZResultOwner;
class TZConnection;
class TZField;

// Writes the row changes of an updatable query to its base table: one INSERT,
// UPDATE or DELETE per change, at once, and reads rows back by their key.
// Internal to the data sets.
//
// Base table: the table every field with an origin comes from (as the driver
// reports origins; a driver that reports none has them read from the
// statement when it is a plain single-table SELECT, see TZPlainSelect, and
// checked against the table's columns in the metadata); fields without one, from another table, or naming a
// column or label a field before them already names are not editable. Key:
// the primary key when all its columns are in the result, else a unique index
// over NOT NULL columns likewise, else SQLite's rowid when it is in the
// result, else every non-LOB editable column compared with its old value (NULL
// as IS NULL). PostgreSQL's ctid is no key (it moves with every change): the
// driver gives system columns no origin, so they are neither edited nor compared.
//
// Every change is made so that it is made whole or not at all: inside a
// transaction it runs under a savepoint (where the driver has them), so a
// failure leaves the caller's transaction usable. An UPDATE or DELETE that
// finds no row raises and changes nothing; one without a unique key runs in a
// transaction (or savepoint) and is rolled back when it would change another
// number of rows than one. Values go to the server as the rows hold them:
// exact numbers as their decimal text, bytes as bytes, time stamps with their
// microseconds.
//
// Threads: the data set's (see TZAbstractRODataset). Each call locks the
// connection for its statement(s). Errors: EZSQLException from the server,
// EZDatabaseError for a change that could not be made.
class TZRowUpdater
{
public:
    // Reads the base table's keys and columns from the connection's metadata.
    // A metadata request the driver cannot answer leaves the key unknown.
    // `sql` is the statement the fields are the result of.
    TZRowUpdater(TZConnection &connection, const std::vector<std::unique_ptr<TZField>> &fields,
                 const QString &sql = QString());

    // One base table and at least one editable field.
    bool modifiable() const noexcept { return FModifiable; }
    bool editable(int column) const;
    // The key identifies rows (primary key or a unique index over NOT NULL columns).
    bool uniqueKey() const noexcept { return FUniqueKey; }
    const QString &tableName() const noexcept { return FTable; }

    // Inserts the values of `assigned` columns of `row` (every column default
    // when none is assigned), then stores what the server made of the row
    // (generated keys, defaults) back into it where the driver can tell.
    void insertRow(IZResultOwner *owner, TZRowCache &rows, int row, const std::vector<bool> &assigned);
    // Updates the `modified` columns to the values of `row`; the row is found
    // by the key values of `old`'s row `oldRow`. Sends nothing when no
    // editable column was modified.
    void updateRow(IZResultOwner *owner, const TZRowCache &old, int oldRow, const TZRowCache &rows, int row,
                   const std::vector<bool> &modified);
    void deleteRow(IZResultOwner *owner, const TZRowCache &rows, int row);
    // Reads the row again by its key and stores the editable columns' values.
    // Raises EZDatabaseError when the row is gone.
    void refreshRow(IZResultOwner *owner, TZRowCache &rows, int row);

private:
    struct Statement;

    QString quote(const QString &identifier) const;
    // Fills the origins of `descs` from `sql`; false (nothing changed) when
    // the statement is not a plain single-table SELECT of a known table.
    // `driverTable`: the table the driver named, looked up as it named it.
    bool originsFromStatement(const QString &sql, std::vector<TZColumnDesc> &descs,
                              const TZColumnDesc *driverTable = nullptr) const;
    // A driver may give a column's label as its base column (ODBC over
    // SQLite does for an alias): when an origin names no column of the
    // table, a plain statement's reading replaces it where it places the field.
    void checkOrigins(const QString &sql, std::vector<TZColumnDesc> &descs) const;
    // "<key> = :pN AND …" over `rows`' row `row`; adds the values to `statement`.
    QString whereClause(const TZRowCache &rows, int row, Statement &statement) const;
    QString selectList() const;
    // Runs `statement`; rows it returns go to `rowsOut` when given.
    qint64 run(IZDriverConnection &driver, const Statement &statement, TZRowCache *rowsOut) const;
    // Runs `body` so that a failure undoes it (savepoint or own transaction);
    // `needTransaction` also wraps it outside a transaction.
    void guarded(IZDriverConnection &driver, bool needTransaction, const std::function<void()> &body) const;
    void storeReturned(const TZRowCache &returned, TZRowCache &rows, int row) const;
    void changeOneRow(IZResultOwner *owner, const QString &sqlHead, const Statement &head, const TZRowCache &keyRows,
                      int keyRow);

    TZConnection &FConnection;
    bool FModifiable = false;
    bool FUniqueKey = false;
    QString FCatalog;
    QString FSchema;
    QString FTable;
    QString FQuotedTable;
    std::vector<QString> FBaseColumns;   // per field; empty when not editable
    std::vector<bool> FLob;              // per field
    std::vector<TZSQLType> FSqlTypes;    // per field
    // How a time stamp with a zone is held: as the session's clock time
    // (PostgreSQL), which in the hour a clock repeats stands for two
    // instants, or as the clock time in UTC (DuckDB), which the server would
    // take for the session's clock time when written back as it is.
    enum class TZoneClock : quint8 { None, Session, Utc };
    std::vector<TZoneClock> FZoneClock;   // per field
    // The marker of a value of field f in a statement, as the column takes it.
    QString valueMarker(Statement &statement, const TZCell &cell, size_t f) const;
    std::vector<int> FKey;               // field indexes
    QString FOpenQuote;
    QString FCloseQuote;
};
