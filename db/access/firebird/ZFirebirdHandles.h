#pragma once

#include "db/access/ZParamScanner.h"
#include "db/access/ZTypes.h"
#include "db/access/firebird/ZFirebirdApi.h"

#include <QString>

#include <atomic>
#include <memory>

// One Firebird transaction of a connection. Internal to the driver.
struct TZFirebirdTx
{
    isc_tr_handle handle = 0;
    // The driver's own read-committed transaction of auto-commit mode, as
    // opposed to one the layer (or a user's SET TRANSACTION) began.
    bool autoCommit = false;
    int cursors = 0;        // open cursors reading in it
    bool ended = false;     // committed or rolled back: its cursors and BLOB ids are gone
};

// The attachment of one layer connection, shared by its statements and
// cursors so that it stays open while any of them lives. Every member runs
// under the layer connection's lock, except cancel(). Internal to the driver.
//
// Transactions: statements run in the explicit transaction when one is open,
// else in the auto-commit transaction, begun when a statement needs it. After
// each statement in the auto-commit transaction its work is committed: a
// hard commit when no cursor reads in it, else a commit that keeps its
// context (the cursors stay open); the hard commit follows when its last
// cursor ends.
struct TZFirebirdDb
{
    std::shared_ptr<const TZFirebirdApi> api;
    isc_db_handle db = 0;
    bool embedded = false;
    bool readOnly = false;
    std::shared_ptr<TZFirebirdTx> explicitTx;
    std::shared_ptr<TZFirebirdTx> autoTx;
    QString characterSet;   // of the database's default

    ~TZFirebirdDb();

    // Raises the error in `status` when there is one. `sql`: the statement
    // sent, for mapping positions back to the caller's text.
    void check(const ISC_STATUS *status, const TZRewrittenSql *sql = nullptr) const
    {
        if (status[0] == 1 && status[1] != 0)
            raise(status, sql);
    }
    [[noreturn]] void raise(const ISC_STATUS *status, const TZRewrittenSql *sql = nullptr) const;

    std::shared_ptr<TZFirebirdTx> begin(TZTransactIsolationLevel level, bool readOnly, bool autoCommit);
    // The transaction the next statement runs in.
    std::shared_ptr<TZFirebirdTx> current();
    // After a statement ran in `tx`: commits auto-commit work.
    void statementDone(TZFirebirdTx &tx, bool failed);
    // A cursor reading in `tx` ended (read to its end or dropped).
    void cursorEnded(TZFirebirdTx &tx);
    void commit(TZFirebirdTx &tx);
    void rollback(TZFirebirdTx &tx);

    // Asks the engine to stop the running request; any thread, no lock.
    bool cancel();
    std::atomic<int> running{0};
};

// Marks a request of the attachment as running, for cancel().
class TZFirebirdRunning
{
public:
    explicit TZFirebirdRunning(TZFirebirdDb &db) : FDb(db) { ++FDb.running; }
    ~TZFirebirdRunning() { --FDb.running; }

private:
    TZFirebirdDb &FDb;
};

namespace TZFirebirdErrors {
// The status vector's messages, one a line (fb_interpret).
QString messageOf(const TZFirebirdApi &api, const ISC_STATUS *status);
// Rewrites every "line N, column M" of `message` (positions in `sql.sql`,
// both 1-based, the column counted in UTF-8 bytes) into positions of the
// caller's text; `index` gets the 0-based UTF-16 index of the last one
// there, -1 when the message names none.
QString mapPositions(const QString &message, const TZRewrittenSql &sql, int &index);
}
