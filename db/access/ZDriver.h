#pragma once

#include "db/access/ZDatabaseInfo.h"
#include "db/access/ZParamScanner.h"
#include "db/access/ZProperties.h"
#include "db/access/ZResultTable.h"
#include "db/access/ZRowCache.h"
#include "db/access/ZRowWriter.h"
#include "db/access/ZTypes.h"

#include <QString>
#include <QVariant>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

// The interface between the layer and one client library (the driver SPI).
// The layer calls every member of a driver connection, statement and cursor
// with the connection's lock held, from whichever thread holds it; the one
// exception is IZDriverConnection::cancel(). Drivers report failures by
// raising EZSQLException (EZSQLConnectionLost when the connection died).

// One column of a result as the client library describes it.
struct TZColumnDesc
{
    QString label;                 // the name the server gives the column
    QString typeName;              // the vendor's type name
    TZSQLType sqlType = stUnknown;
    TFieldType fieldType = ftUnknown;
    int size = 0;                  // characters or bytes; 0 unlimited or unknown
    int precision = 0;
    int scale = 0;
    bool nullable = true;
    // Where the column comes from, when the library knows it (for editing).
    QString catalogName;
    QString schemaName;
    QString tableName;
    QString columnName;
};

// A value sent for one placeholder.
struct TZBindValue
{
    QVariant value;                // invalid = NULL
    TZSQLType sqlType = stUnknown;
    TParamType direction = ptInput;
};

struct TZDriverCapabilities
{
    TZParamStyle paramStyle = TZParamStyle::Question;
    bool multipleActiveCursors = true;   // cursors stay usable while other statements run
    bool nextResultSets = false;
    bool serverTransactionStatus = false;
    // "INSERT … RETURNING <columns>" gives the inserted row's values.
    bool insertReturning = false;
    // "SAVEPOINT n", "ROLLBACK TO SAVEPOINT n" and "RELEASE SAVEPOINT n" work
    // inside a transaction (editing uses them to undo one change only).
    bool savepoints = false;
    // A statement that fails inside a transaction leaves it unable to do
    // more work until it is rolled back (PostgreSQL, DuckDB). A failure that
    // ends the transaction outright shows in the connection's state instead.
    bool failureAbortsTransaction = false;
};

struct TZClientEncoding
{
    QString name;
    int id = 0;
    int codePage = 0;
};

struct TZConnectInfo
{
    QString protocol;
    QString libraryLocation;
    QString hostName;
    int port = 0;
    QString database;
    QString user;
    QString password;
    TZProperties properties;
    bool readOnly = false;
};

// Metadata requests; each returns the columns IZDatabaseMetadata documents.
enum class TZMetaRequest {
    Catalogs, Schemas, TableTypes, Tables, Procedures, Sequences, Columns, PrimaryKeys,
    IndexInfo, ImportedKeys, ProcedureColumns
};

struct TZMetaArgs
{
    QString catalog;               // empty: no filter
    QString schema;                // a LIKE pattern for Tables/Procedures/Sequences, else exact
    QString name;                  // likewise
    QStringList types;             // Tables: TABLE_TYPE values wanted, empty for all
    bool uniqueOnly = false;       // IndexInfo
};

// A result being read. Rows come in order; `fetch` returns false at the end
// and may then be called again (it keeps returning false).
class IZDriverCursor
{
public:
    virtual ~IZDriverCursor() = default;
    virtual int columnCount() const = 0;
    virtual const TZColumnDesc &column(int index) const = 0;
    // Reads the next row into `row`, one writer call per column (see
    // IZRowWriter): the call that matches the value as the server holds it,
    // exact numbers as decimal text, date-times naive with their microseconds.
    // Returns false at the end without calling the writer. On an exception
    // the caller drops what the writer got for this row.
    virtual bool fetch(IZRowWriter &row) = 0;
    // True while unread rows keep the connection from running anything else.
    virtual bool blocksConnection() const { return false; }
    // True when the rows become unreadable once the transaction ends.
    virtual bool endsWithTransaction() const { return false; }
    // Once `fetch` returned false: the rows changed by the data change whose
    // rows these are (INSERT … RETURNING); -1 for a query, or while unknown.
    virtual qint64 rowsChanged() const { return -1; }
};

// One result of a statement: rows (a cursor) or a count of affected rows;
// for a data change that returns rows (INSERT … RETURNING) the count is here
// where the library gives it with the result, else the cursor's rowsChanged().
struct TZDriverResult
{
    std::unique_ptr<IZDriverCursor> cursor;
    qint64 rowsAffected = -1;

    // The count once the cursor's rows are read: the library's, else the
    // cursor's (-1 when neither has one).
    qint64 rowsChanged() const { return rowsAffected >= 0 || !cursor ? rowsAffected : cursor->rowsChanged(); }
};

// What a batched run did: rows run in order up to the first that failed.
// `done` rows ran; `error`, when set, is the failure of row `done` (rows
// after it did not run); `rowsAffected` sums the rows that ran.
struct TZBatchResult
{
    int done = 0;
    qint64 rowsAffected = 0;
    std::exception_ptr error;
    // The rows the error belongs to, from row `done`: 1, or more for rows
    // sent as one statement whose failure could not be traced to one of
    // them (it ended the transaction, so they could not run again).
    int errorRows = 1;
    // What the server warned of for rows that ran (a value it cut or
    // replaced), where the driver collects it: each with the row's index.
    struct Warning
    {
        int row = 0;
        QString text;
    };
    std::vector<Warning> warnings;
};

// The rows of a batched run held packed, without a QVariant per value: run
// row r is row `first + r` of `rows`, and its value for placeholder p is that
// row's column columns[p] (NULL where columns[p] is negative), sent as types[p]
// in direction directions[p]. Borrowed: valid for the call it is given to.
struct TZBatchRows
{
    const TZRowCache *rows = nullptr;
    int first = 0;
    std::vector<int> columns;
    std::vector<TZSQLType> types;
    std::vector<TParamType> directions;
    // The rows may go to the server several to a statement where the driver
    // can do so and still give each row its own outcome: statement-level
    // triggers then fire once per group instead of once per row.
    bool grouped = false;

    int count() const noexcept { return rows ? rows->rowCount() - first : 0; }
    int placeholderCount() const noexcept { return int(columns.size()); }
    TZCell cell(int row, int placeholder) const noexcept
    {
        const int column = columns[size_t(placeholder)];
        return column < 0 ? TZCell() : rows->cell(first + row, column);
    }
    // One run row as execute() takes it.
    QList<TZBindValue> bindValues(int row) const;
};

// A prepared statement text; it may hold several statements, whose results
// come one after the other. It can be executed again with new values.
class IZDriverStatement
{
public:
    virtual ~IZDriverStatement() = default;
    // Runs the statement once per entry of `rows`, in order, stopping at the
    // first row that fails; every result is read to its end. The outcome of
    // each row is that of execute() with its values. A failure is returned
    // in the result, not raised (a lost connection too: the caller raises
    // it). This default sends one row after the other; a driver may send
    // them together where that keeps each row's outcome.
    virtual TZBatchResult executeBatch(const QList<QList<TZBindValue>> &rows);
    // The same for rows held packed, with the same outcome per row. This
    // default makes the values of executeBatch() from the cells; a driver
    // may read the cells directly.
    virtual TZBatchResult executeBatchRows(const TZBatchRows &rows);
    // Runs the text (its first statement, for a text of several) and returns
    // the first result. A previous run's results are abandoned.
    virtual TZDriverResult execute(const QList<TZBindValue> &values) = 0;
    // The next result of the text, or nullopt when there is none. Runs the
    // next statement of a text of several.
    virtual std::optional<TZDriverResult> nextResult() = 0;
    // Values of output parameters after a run: one entry per value the run
    // was given, in the same order (entries of input values are ignored).
    virtual QVariantList outputValues() const { return {}; }

    // Executes with `values` (input parameters of no declared type) and
    // returns every row of the first result, read whole: for the drivers'
    // own short queries (metadata, settings). Raises as execute() does.
    QList<QVariantList> fetchAllRows(const QVariantList &values);
};

// A stored procedure or function, described for its call.
struct TZProcedureParam
{
    QString marker;                // the parameter's marker name in the call text (without ":")
    QString name;                  // as the server describes it (may be empty)
    TParamType direction = ptUnknown;
    TZSQLType sqlType = stUnknown;
    QString typeName;              // the vendor's type name
};

struct TZProcedureDesc
{
    // Name parts as the server stores them (no quotes); empty parts are absent.
    QString catalog;
    QString schema;
    QString name;
    // The qualified name ready for a statement text, quoted where needed.
    QString callName;
    // In declaration order; a function's result first (ptResult).
    // Result-set columns are no parameters.
    QList<TZProcedureParam> params;
    bool hasResultSetColumns = false;   // the description listed result-set columns
};

// Where a call's output parameters (ptOutput, ptInputOutput, ptResult) get
// their values after the call.
enum class TZProcedureOutputs {
    None,
    // The columns of the first row of the call's first result, in the order of
    // the output parameters (a column whose label names a parameter goes to it).
    FirstRow,
    // IZDriverStatement::outputValues(), one per placeholder of the text.
    Statement
};

// How a procedure is called: the text, with ":" + marker for parameter values
// (each marker at most once; a parameter whose marker is absent is not sent).
struct TZProcedureCall
{
    QString sql;
    TZProcedureOutputs outputs = TZProcedureOutputs::FirstRow;
};

class IZDriverConnection
{
public:
    virtual ~IZDriverConnection() = default;

    virtual TZDriverCapabilities capabilities() const = 0;
    // `options` are the data set's properties. Raises on a syntax error where
    // the library prepares at once.
    virtual std::unique_ptr<IZDriverStatement> prepare(const TZRewrittenSql &sql,
                                                       const TZProperties &options) = 0;

    virtual void begin(TZTransactIsolationLevel level, bool readOnly) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // What the server says, for libraries that tell; nullopt otherwise.
    virtual std::optional<bool> serverInTransaction() { return std::nullopt; }

    // Asks the library to stop the running statement. Called without the lock,
    // from any thread, while this object lives; it must be the library's
    // thread-safe cancel path. Returns whether a request was made.
    virtual bool cancel() = 0;

    virtual void ping() = 0;
    virtual TZDatabaseInfo databaseInfo() = 0;
    virtual QString clientVersion() = 0;
    virtual QString serverVersion() = 0;
    virtual TZServerProvider serverProvider() = 0;
    virtual TZClientEncoding clientEncoding() = 0;
    virtual QString currentCatalog() = 0;
    // Where the server looks for a routine named without its schema (or,
    // where routines live in catalogs, without its database): those names in
    // the order the server tries them. Empty: the library does not say, and
    // every schema counts.
    virtual QStringList routineSearchPath() { return {}; }
    virtual QString loadedLibraryPath() const = 0;

    virtual TZResultTablePtr metadata(TZMetaRequest request, const TZMetaArgs &args) = 0;
    // Messages the server sent beside results (notices, warnings) since the
    // last call, oldest first.
    virtual QStringList takeNotices() { return {}; }

    // The key the server generated for the row this connection inserted last
    // (an auto-increment or row id), for libraries that tell; nullopt
    // otherwise. Used after an INSERT where insertReturning is false.
    virtual std::optional<qint64> lastInsertId() { return std::nullopt; }

    // The call of a described procedure; `returnsRows` when the caller opens
    // the call for its rows (else it only executes it). nullopt: the layer's
    // standard forms, "SELECT name(inputs)" for a function (its value in the
    // first row) and "CALL name(every argument)" for a procedure (output
    // values, if any, in the first row). Raises EZSQLException (or
    // EZDatabaseError) when the procedure cannot be called as described.
    virtual std::optional<TZProcedureCall> procedureCall(const TZProcedureDesc &procedure, bool returnsRows)
    {
        (void)procedure;
        (void)returnsRows;
        return std::nullopt;
    }
};

class IZDriver
{
public:
    virtual ~IZDriver() = default;
    // Loads the client library if needed and opens a connection. Raises
    // EZLibraryLoadError, EZNotAvailableError or EZSQLException.
    virtual std::unique_ptr<IZDriverConnection> connect(const TZConnectInfo &connectInfo) = 0;
};
