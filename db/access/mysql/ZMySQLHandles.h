#pragma once

#include "db/access/mysql/ZMySQLApi.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

// Deletes a client-library result (an unread streamed one is read to its
// end by the library first).
struct TZMyResultDeleter
{
    const TZMySQLApi *api;
    void operator()(MYSQL_RES *result) const
    {
        if (result)
            api->freeResult(result);
    }
};
using TZMyResultPtr = std::unique_ptr<MYSQL_RES, TZMyResultDeleter>;

class TZMySQLReadAside;

// A streamed result being read from the connection, shared by the statement
// and its cursor; `result` is null once its rows are read or abandoned.
// With `aside`, a thread of its own reads the rows from the connection.
struct TZMySQLStream
{
    quint64 query = 0;
    TZMyResultPtr result;
    std::unique_ptr<TZMySQLReadAside> aside;   // ends before `result` goes

    TZMySQLStream();
    ~TZMySQLStream();
    // Leaves the connection free: the rows not read yet are read and
    // dropped (those read aside stay with `aside`), then the result goes.
    void finish();
};

// What a second, short-lived connection needs to stop a statement (the
// server's KILL QUERY): where the server is and who logs in.
struct TZMySQLEndpoint
{
    QByteArray host;          // empty: the local socket
    unsigned port = 0;
    QByteArray socket;        // empty: the library's default
    QByteArray user;
    QByteArray password;
    QByteArray pluginDir;     // empty: the library's default
};

// The client connection of one layer connection, shared by its statements
// and cursors so that it stays open while any of them lives. Every member
// runs under the layer connection's lock, except cancel(). Internal to the
// driver.
//
// The library runs one query at a time: results of a query that nobody read
// (a streamed result closed early, results after it) are read and dropped
// before the next query is sent, so the connection never falls out of step
// ("Commands out of sync").
struct TZMySQLDb
{
    std::shared_ptr<const TZMySQLApi> api;
    MYSQL *conn = nullptr;
    TZMySQLEndpoint endpoint;
    unsigned long threadId = 0;
    QString place;                 // "host:port" for messages
    bool caseSensitiveNames = true;   // the server keeps table names as given
    quint64 queries = 0;           // counts sends; a streamed result belongs to one
    std::shared_ptr<TZMySQLStream> stream;   // the streamed result being read, if any
    // The server's status flags come with its answers, but an error carries
    // none: after one the library still holds those of the answer before,
    // while the error may have ended the transaction (a deadlock, a lock
    // wait time-out with innodb_rollback_on_timeout).
    mutable bool statusStale = false;
    // The server's max_allowed_packet, read at connect (0: not known). A
    // text longer is refused before it is sent: the server would drop the
    // connection.
    qsizetype maxPacket = 0;

    ~TZMySQLDb();

    TZMyResultPtr wrap(MYSQL_RES *result) const { return TZMyResultPtr(result, TZMyResultDeleter{api.get()}); }

    // Sends a text (after dropping what is left of the previous one); raises
    // when the server refuses its first statement.
    void send(const QByteArray &sql);
    // send() in two steps, so that the caller may work while the server
    // runs the text: sendOnly() (the library's sendQuery must be there)
    // and then, before anything else on the connection, readAnswer(); each
    // raises what the server says.
    void sendOnly(const QByteArray &sql);
    void readAnswer();
    // Reads and drops every result the connection still owes.
    void finishPending();
    // Closes a prepared statement of this connection: at once when the
    // connection owes no result, else once it is free (closing sends to the
    // server, which must not come between the rows of a streamed result).
    void closeStatement(MYSQL_STMT *statement);
    // Moves to the next result of the current text: false when there is
    // none; raises when its statement failed.
    bool next();
    // Runs a text and returns the rows of its last row result whole (nullptr
    // when it had none); raises on failure.
    TZMyResultPtr run(const QByteArray &sql);
    // Whether the server has a transaction open on this connection: from
    // the status flags of the last answer, or, after an error, asked of the
    // server. nullopt when it cannot be told (a streamed result is being
    // read, the library gives no status, the question failed).
    std::optional<bool> inTransaction();
    // The server's warnings of the last statement, as "Warning 1265: …"
    // (notes left out); empty when there were none or a streamed result is
    // being read.
    QStringList takeWarnings();
    // `text` as a string literal for this connection ('…', escaped the way
    // the server's current mode reads it).
    QByteArray quote(const QString &text) const;
    QByteArray quote(const QByteArray &utf8) const;

    // Marks a call into the library that can wait for the server, so that
    // cancel() knows a statement is running.
    class Running
    {
    public:
        explicit Running(TZMySQLDb &db) : FDb(db) { FDb.FRunning = true; }
        ~Running() { FDb.FRunning = false; }
        Running(const Running &) = delete;
        Running &operator=(const Running &) = delete;

    private:
        TZMySQLDb &FDb;
    };

    // Stops the running statement by KILL QUERY over a second connection
    // that gives up after a few seconds; any thread, no lock. Returns false
    // when no statement runs or the server could not be told.
    bool cancel();

    // Raises the connection's last error (EZSQLConnectionLost for the codes
    // of a connection that is gone).
    [[noreturn]] void raise() const;
    // The same for the last error of a prepared statement.
    [[noreturn]] void raise(MYSQL_STMT *statement) const;
    static bool isLostCode(unsigned code);

private:
    // Sends `sql` through `call` (the client library's query or send-only
    // function) with the bookkeeping both share; raises on failure.
    using TQueryCall = decltype(&::mysql_real_query);
    void sendWith(TQueryCall call, const QByteArray &sql);
    [[noreturn]] void raiseWith(unsigned code, const char *text, const char *sqlState) const;

    std::atomic<bool> FRunning{false};   // read by cancel()
    std::vector<MYSQL_STMT *> FClosing;   // prepared statements to close once the connection is free
};
