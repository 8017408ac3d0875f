#pragma once

#include "db/access/ZDriver.h"
#include "db/access/ZField.h"
#include "db/access/ZFormats.h"
#include "db/access/ZParams.h"
#include "db/access/ZResultOwner.h"
#include "db/access/ZRowCache.h"

#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TZConnection;
class TZLocalSort;
class TZLocalFilter;
class TZRowUpdater;

enum class TZDatasetKind { Query, ReadOnlyQuery, StoredProc };

// Inactive: closed. Edit: the current row is being changed. Insert: the
// current row is a new one, not yet on the server.
enum class TZDataSetState { Inactive, Browse, Edit, Insert };

// A statement's result as the program reads it: a row cache that grows as rows
// are fetched, its fields, a current row, local sort and filter.
//
// Rows: open() runs the statement and fetches the first row; further rows are
// fetched on demand (next(), setRecNo() beyond the held rows, fetchUpTo()).
// recordCount() counts held rows (the matching ones while filtered), not the
// total. Record numbers are 1-based over the visible rows. setMaxRows(n)
// makes the n-th row the last one. A statement without a result opens with
// no fields and no rows; execSQL() of a row-returning statement reads and
// drops the rows.
//
// Threads: a data set is used by one thread at a time. Held rows and fields
// need no connection: reading them never waits. Calls that reach the server
// (open, execSQL, fetching) take the connection's lock per call; while
// another thread holds it they wait, except tryFetchUpTo(), which returns at
// once. The connection may read the rest of a blocking cursor into a side
// buffer from the thread that runs the next statement; those rows join the
// cache on this data set's next fetch, and a failure met while reading them
// is raised by the fetch that follows them.
//
// Disconnect: held rows stay readable when keepDataOnDisconnect() is set; the
// cursor is abandoned and the last row counts as fetched. Otherwise
// resultClosed() turns true.
//
// Editing (queries only, see canModify()): edit(), insert() and append()
// start a change of the current row or a new row; fields take values;
// post() writes the change to the server at once (INSERT, UPDATE of the
// changed columns only, nothing when none changed) and cancel() restores the
// row. deleteRecord() deletes the current row on the server and from the
// held rows. A failed post() keeps the change open and the values as they
// were given; the server is left unchanged. Moving to another row, sorting or
// filtering while a change is open posts it first; close() drops it. Rows
// found by values (a table without a usable key) are changed only when
// exactly one row matches. See TZRowUpdater for the statements.
//
// Errors: EZSQLException from the server; EZDatabaseError for misuse (no
// connection, closed data set, unknown field).
class TZAbstractRODataset : private IZResultOwner
{
public:
    explicit TZAbstractRODataset(TZDatasetKind kind);
    virtual ~TZAbstractRODataset();
    TZAbstractRODataset(const TZAbstractRODataset &) = delete;
    TZAbstractRODataset &operator=(const TZAbstractRODataset &) = delete;

    TZDatasetKind kind() const noexcept { return FKind; }

    // Takes a copy of the connection's formats. Closes the data set.
    void setConnection(TZConnection *connection);
    TZConnection *connection() const noexcept { return FConnection.load(); }

    // Setting the text closes the data set; with the parameter check on, the
    // markers of the text become the parameters (values of kept names stay).
    void setSQL(const QString &sql);
    const QString &sql() const noexcept { return FSql; }
    void setParamCheck(bool check);
    bool paramCheck() const noexcept { return FParamCheck; }
    TZParams &params() noexcept { return FParams; }
    const TZParams &params() const noexcept { return FParams; }
    TZProperties &properties() noexcept { return FProperties; }
    TZFormats &formats() noexcept { return FFormats; }
    const TZFormats &formats() const noexcept { return FFormats; }

    QString name;
    int tag = 0;
    void setKeepDataOnDisconnect(bool keep) noexcept { FKeepData = keep; }
    bool keepDataOnDisconnect() const noexcept { return FKeepData; }

    void open();
    // Returns the affected-row count (-1 when the server gives none).
    qint64 execSQL();
    // Runs the statement (a data change without rows of its own) once per
    // entry of `rows`, each holding one value per parameter in params()
    // order (an invalid QVariant is NULL; the parameters give type and
    // direction). The statement stays prepared for the next call until the
    // text changes or the data set closes. Rows run in order up to the first
    // failure, and each has the outcome execSQL() would have given it; the
    // driver may send a batch together (PostgreSQL pipelines it inside an
    // open transaction). The failure comes back in the result, not raised:
    // a lost connection is handled as for execSQL() (the connection closes)
    // and returned too. Cost: one lock and one statement run per call.
    TZBatchResult execBatch(const QList<QVariantList> &rows);
    // The same for rows held packed (no QVariant per value): rows `first`
    // to the last of `rows`, whose columns are the parameters in params()
    // order. `grouped`: see TZBatchRows (PostgreSQL sends an INSERT … VALUES
    // of one row as statements of many rows). Cost: as above, without a
    // value made per cell.
    TZBatchResult execBatch(const TZRowCache &rows, int first = 0, bool grouped = false);
    void close();
    bool active() const noexcept { return FActive; }
    qint64 rowsAffected() const noexcept { return FRowsAffected; }
    // True when the statement produced rows that execSQL() dropped.
    bool producedRows() const noexcept { return FProducedRows; }
    // Open, but its rows went with a closed connection.
    bool resultClosed() const noexcept { return FActive && FResultClosed.load(); }

    int fieldCount() const noexcept { return int(FFields.size()); }
    TZField &field(int index) { return *FFields.at(size_t(index)); }
    // The first field of that name, ignoring case; nullptr / EZDatabaseError.
    TZField *findField(const QString &name) const;
    TZField &fieldByName(const QString &name) const;

    // Navigation over the visible rows.
    int recordCount() const;
    int recNo() const;                 // 1-based; 0 without rows
    void setRecNo(int recNo);          // fetches when beyond the held rows
    bool eof() const noexcept { return FEof; }
    bool bof() const noexcept { return FBof; }
    void first();
    void next();
    void prior();
    void last();                       // fetches every row
    void moveToLastHeld();             // the last held row, fetching nothing
    bool lastRowFetched() const;
    void setMaxRows(int maxRows);      // 0 for no limit
    int maxRows() const noexcept { return FMaxRows; }

    // Fetches until `rows` rows are held (-1: all), the last row came, or
    // `stop` (polled between rows, with the connection locked: it must be
    // cheap and process no events) says so. Returns recordCount().
    int fetchUpTo(int rows, const std::function<bool(int held)> &stop = {});
    // For a result still being read from the connection (streamed): asks the
    // server to stop sending it and reads what it sent meanwhile aside, so
    // that the server ends the statement without waiting for another read.
    // The rows held stay; the rest ends with the server's cancel error, which
    // the next fetch raises. False when the result has no such rows or the
    // cancel did not go out.
    bool abortPendingRows();
    // Like fetchUpTo, but returns -1 at once when another thread holds the
    // connection (for painting).
    int tryFetchUpTo(int rows);

    // Reads the open result forward once, for a consumer that needs each row
    // only once (an export): calls `each` with every row, held rows first,
    // then fetched ones, in order, until it returns false or the rows end.
    // Rows are dropped once `each` has seen them, so at most one fetch batch
    // (256 rows) is held whatever the size of the result; the data set is at
    // its end afterwards and holds no rows. Local sort and filter are not
    // applied. The row is valid during the call only. Returns the rows seen.
    // Errors as for fetchUpTo().
    int readForward(const std::function<bool(const TZRowCache &rows, int row)> &each);

    // Moves to the next result of the statement: fields and rows are replaced.
    // Returns false, and leaves the data set as it was, when there is none.
    bool nextResultSet();

    // Local sort: items separated by ";", each a field name (optionally in
    // double quotes) and "ASC" or "DESC" after a blank. Sorts the held rows;
    // empty text restores fetch order. An unknown field raises and leaves
    // the order as it was. NULLs sort first.
    void setIndexFieldNames(const QString &names);
    const QString &indexFieldNames() const noexcept { return FIndexFieldNames; }
    // Local filter: `<field> is null` or `<field> = '<text>'`, the field name
    // bare or quoted, the text compared with the field's display text
    // (quotes doubled, backslashes doubled). A bad expression raises when
    // the filter is switched on.
    void setFilter(const QString &filter);
    const QString &filter() const noexcept { return FFilter; }
    void setFiltered(bool filtered);
    bool filtered() const noexcept { return FFiltered; }

    // True for an open query over one base table (see TZRowUpdater), on a
    // connected connection that is not read-only. The first call after open
    // asks the server for the table's keys; fields that cannot be written
    // become read-only then. Never raises.
    virtual bool canModify() const;
    TZDataSetState state() const noexcept { return FActive ? FState : TZDataSetState::Inactive; }
    // Raise "Query not open for editing." on a closed data set and
    // "Cannot modify a read-only dataset." where canModify() is false.
    void edit();
    void insert();          // a new row before the current one
    void append();          // a new row after the last; fetches every row first
    void post();            // does nothing in browse state
    void cancel();
    void deleteRecord();
    // Reads the current row again from the server by its key (posting an open
    // change first). Raises EZDatabaseError when the row is gone.
    void refreshCurrentRow();
    // A field of the open change was given a value.
    bool modified() const;

    // --- for fields ---
    // The current row's value; NULL without a current row.
    TZCell currentCell(int column) const noexcept;
    QVariant currentValue(int column) const { return currentCell(column).toVariant(); }
    // In edit or insert state the field must be writable (else
    // EZDatabaseError); in browse state only the held value changes.
    void setCurrentValue(int column, const QVariant &value);
    // The same from a text, converted to the column's type with the edit
    // formats as a fetch reads it (EZConversionError): a fraction keeps its
    // microseconds, which a QVariant of a time cannot hold.
    void setCurrentText(int column, const QString &text);
    // A time of day to the microsecond, which a QVariant of a time cannot hold.
    void setCurrentTime(int column, qint64 microsecondsOfDay);

protected:
    // The text sent for open/execSQL; stored procedures build their call.
    virtual QString statementText() const { return FSql; }
    // Called before each run, `forRows` for open() (else execSQL()).
    virtual void prepareRun(bool forRows) { (void)forRows; }
    // Called when open() has positioned on the first row.
    virtual void opened() {}

private:
    // Writes one value of the current row (the edit row in edit or insert state).
    void setCurrentWith(int column, const std::function<void(IZRowWriter &, int)> &write);
    // IZResultOwner (called with the connection locked)
    bool blocksConnection() const override;
    bool endsWithTransaction() const override;
    void drainResult() override;
    void connectionClosing() override;
    void connectionDestroyed() override;

    TZConnection &requireConnection() const;
    void run(bool keepRows);
    void takeResult(TZDriverResult &result);
    // False only when `wait` is off and another thread holds the connection.
    bool readRows(int wanted, const std::function<bool(int)> &stop, bool wait);
    bool takeDrained();
    void raiseDrainError();
    void clearDrained();
    bool fetchOne();
    void releaseCursor();
    void rebuildOrder();
    int visibleCount() const;
    int cacheRow(int visibleIndex) const;
    void appendVisible(int cacheRow);
    bool rowMatches(int cacheRow) const;
    // Editing.
    TZRowUpdater *updater() const;
    void requireModifiable() const;
    void checkBrowseMode();
    void drainOwnCursor();
    void endEdit();
    int insertVisible(int visibleIndex);
    void removeVisible(int visibleIndex);

    const TZDatasetKind FKind;
    std::atomic<TZConnection *> FConnection{nullptr};
    QString FSql;
    bool FParamCheck = true;
    TZParams FParams;
    TZProperties FProperties;
    TZFormats FFormats;
    bool FKeepData = false;

    bool FActive = false;
    qint64 FRowsAffected = -1;
    bool FProducedRows = false;
    std::atomic<bool> FResultClosed{false};

    std::unique_ptr<IZDriverStatement> FStatement;   // under the connection lock
    // FStatement was prepared by execBatch(); per value sent, the index of
    // its parameter.
    bool FBatchPrepared = false;
    std::vector<int> FBatchSlots;
    // Runs `send` on the batch statement, prepared first where needed.
    TZBatchResult runBatch(const std::function<TZBatchResult(IZDriverStatement &)> &send);
    std::unique_ptr<IZDriverCursor> FCursor;         // likewise
    std::atomic<bool> FCursorDone{true};
    int FFromCursor = 0;                             // rows read from the cursor; likewise
    mutable std::mutex FDrainedMutex;
    TZRowCache FDrained;                             // under FDrainedMutex
    int FDrainedTaken = 0;                           // likewise: rows of FDrained that joined FRows
    std::exception_ptr FDrainError;                  // likewise: why the drained rows end early
    std::atomic<bool> FHasDrained{false};            // FDrained or FDrainError is not empty

    std::vector<std::unique_ptr<TZField>> FFields;
    TZRowCache FRows;
    int FMaxRows = 0;

    // Visible rows, in order, when sorted or filtered; else every held row.
    bool FUseOrder = false;
    std::vector<int> FOrder;
    int FCurrent = -1;          // visible index
    bool FEof = true;
    bool FBof = true;

    QString FIndexFieldNames;
    std::unique_ptr<TZLocalSort> FSort;
    QString FFilter;
    bool FFiltered = false;
    std::unique_ptr<TZLocalFilter> FFilterExpr;

    TZDataSetState FState = TZDataSetState::Browse;
    int FEditRow = -1;                   // cache row of the open change
    TZRowCache FOldRow;                  // its values before the change
    std::vector<bool> FModified;         // per column, for the open change
    mutable bool FUpdaterResolved = false;
    mutable std::unique_ptr<TZRowUpdater> FUpdater;
};
