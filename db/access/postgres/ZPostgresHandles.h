#pragma once

#include "db/access/ZParamScanner.h"
#include "db/access/postgres/ZPostgresApi.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Deletes a libpq result.
struct TZPgResultDeleter
{
    const TZPostgresApi *api;
    void operator()(PGresult *result) const
    {
        if (result)
            api->clear(result);
    }
};
using TZPgResultPtr = std::unique_ptr<PGresult, TZPgResultDeleter>;

// The values of one row of a pipelined run, as send() takes them.
struct TZPgRowParams
{
    const char *const *values;
    const int *lengths;
    const int *formats;
};

// The libpq connection of one layer connection, shared by its statements and
// cursors so that it stays open while any of them lives. Every member runs
// under the layer connection's lock, except cancel(). Internal to the driver.
//
// libpq runs one query at a time: a query is "pending" from its send until
// libpq has handed out its last result. A query whose results were left
// unread (a streamed result closed early) is read to its end before the next
// one is sent, so the connection always stays in step with the server.
struct TZPostgresDb
{
    std::shared_ptr<const TZPostgresApi> api;
    PGconn *conn = nullptr;
    PGcancel *cancelHandle = nullptr;
    QString place;                 // "host:port" for messages
    int moneyScale = 2;
    QStringList notices;           // collected until the layer takes them
    quint64 queries = 0;           // counts sends; a streamed result belongs to one

    ~TZPostgresDb();

    TZPgResultPtr wrap(PGresult *result) const { return TZPgResultPtr(result, TZPgResultDeleter{api.get()}); }

    // Sends a query (parameters in the server's text form, or binary where
    // `formats` says so); raises when libpq cannot send it.
    void send(const QByteArray &sql, int count, const unsigned *types, const char *const *values,
              const int *lengths, const int *formats, bool singleRow);
    // The next result of the pending query, nullptr when it has no more.
    // COPY results never stay open: COPY FROM STDIN is refused to the server
    // and COPY TO STDOUT data is read and dropped.
    TZPgResultPtr nextResult();
    bool pending() const { return FPending; }
    // Reads and drops what is left of the pending query.
    void finishPending();
    // Runs a text of statements without values and returns the last result
    // (nullptr for an empty text); raises on failure.
    TZPgResultPtr run(const char *sql);
    // Runs one statement with `values` for $1, $2, … in the server's text
    // form, each typed by the server from where it stands (a null
    // QByteArray is NULL), and returns its result; raises on failure.
    TZPgResultPtr run(const char *sql, const QList<QByteArray> &values);

    // Prepares `sql` as the unnamed statement and runs it once per row, all
    // in one pipeline (api->canPipeline()): one round trip for the lot. The
    // server runs the rows in order and skips those after a failure. Returns
    // the rows that ran; the first failure's result goes to `failure` (null
    // when every row ran); `affected` sums the counts of the rows that ran.
    // Meant for an open transaction: outside one the server would run the
    // lot as one implicit transaction. Raises when the connection is lost.
    int runPipeline(const QByteArray &sql, int count, const std::vector<TZPgRowParams> &rows,
                    TZPgResultPtr &failure, qint64 &affected);

    // Runs `groups` groups through `groupSql` (each group's values are those
    // of several rows one after the other; `group` gives the values of group
    // i, called in order just before it is sent, so that the groups libpq has
    // passed on run on the server while the next are written) and then `rows`
    // rows through `sql` (`row` gives the values of row i, likewise), all in
    // one pipeline inside a savepoint, in that order. True when every
    // statement ran (`affected` then sums their counts); false after a
    // failure, with the transaction rolled back to the savepoint, as it was
    // before the call: the caller finds the failing row by running the rows
    // one at a time. `groupSql` stays prepared on the connection under a
    // name of its own while the same text comes again, so that the server
    // plans it once rather than for every group. Meant for an open
    // transaction; raises when the connection is lost.
    bool runGroupedPipeline(const QByteArray &groupSql, int groupCount, size_t groups,
                            const std::function<TZPgRowParams(size_t)> &group, const QByteArray &sql, int count,
                            size_t rows, const std::function<TZPgRowParams(size_t)> &row, qint64 &affected);

    // Runs `sql`, a COPY … FROM STDIN, inside a savepoint, with the data
    // that `next` writes: each call appends to the buffer (emptied before)
    // and says whether more follows; the buffer goes to the server after each
    // call. True when the COPY ran (`affected` then adds its count); false
    // after a failure, with the transaction rolled back to the savepoint, as
    // it was before the call. Meant for an open transaction; raises when the
    // connection is lost, and the server's error after a cancel (the
    // transaction rolled back to the savepoint).
    bool runCopy(const QByteArray &sql, QByteArray &buffer, const std::function<bool(QByteArray &)> &next,
                 qint64 &affected);

    // Asks the server to stop the pending query; any thread, no lock.
    // Returns false when no query is pending.
    bool cancel();

    // Raises the error of `result` (EZSQLConnectionLost when the connection
    // is gone). `sql`: the statement sent, for mapping the server's
    // position back to the caller's text.
    [[noreturn]] void raise(const PGresult *result, const TZRewrittenSql *sql = nullptr) const;
    // Raises libpq's own error text (no result to describe it).
    [[noreturn]] void raiseConnectionError() const;

    static void receiveNotice(void *self, const PGresult *result);

private:
    // Rolls the transaction back to the savepoint of a failed batch.
    void undoBatch();
    bool FPending = false;
    // The grouped statement prepared under FGroupName (empty: none), its
    // text, and the names given so far.
    QByteArray FGroupName;
    QByteArray FGroupText;
    int FGroupNames = 0;
    std::atomic<bool> FRunning{false};   // read by cancel()
};
