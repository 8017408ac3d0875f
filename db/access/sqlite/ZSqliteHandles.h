#pragma once

#include "db/access/ZParamScanner.h"
#include "db/access/sqlite/ZSqliteApi.h"

#include <QByteArray>
#include <QVariant>

#include <atomic>
#include <memory>

// The SQLite handles of one connection, shared by its statements and cursors
// so that the database stays open while any of them lives (the connection's
// lock guards their use). Internal to the SQLite driver.
struct TZSqliteDb
{
    std::shared_ptr<const TZSqliteApi> api;
    sqlite3 *db = nullptr;

    ~TZSqliteDb();

    // Makes abortStep() work; called once the database is open. The object
    // must stay where it is from then on (it is always held by a pointer).
    void watchAborts();
    // Steps `stmt` (sqlite3_step), so that abortStep() can reach it.
    int step(sqlite3_stmt *stmt);
    // Stops the step running now with SQLITE_INTERRUPT; any thread, no lock.
    // Returns false when no step runs. Unlike sqlite3_interrupt(), a stop
    // never outlives its step: with other statements of the connection left
    // open (partly read cursors) SQLite would keep failing every later step
    // until all of them were reset.
    bool abortStep();

    // Raises EZSQLException for result code `rc` with SQLite's message. When
    // `sql` is given and SQLite names an error offset into the UTF-8 text
    // that started at byte `base` of `utf8`, the message gets a line
    // "Position: N" with N the 0-based UTF-16 index in the caller's text.
    [[noreturn]] void raise(int rc, const TZRewrittenSql *sql = nullptr, const QByteArray *utf8 = nullptr,
                            int base = 0) const;
    // Binds `value` to parameter `index` (1-based) of `stmt`.
    void bind(sqlite3_stmt *stmt, int index, const QVariant &value) const;

private:
    static int progress(void *self);

    quint64 FSteps = 0;                      // under the connection lock
    std::atomic<quint64> FRunningStep{0};    // the step running now, 0 none
    std::atomic<quint64> FAbortedStep{0};    // the step asked to stop
};

// One prepared statement. Each new run raises its generation, so a cursor of
// an earlier run knows that its rows are gone.
struct TZSqliteStmt
{
    std::shared_ptr<TZSqliteDb> db;
    sqlite3_stmt *stmt = nullptr;
    int generation = 0;

    ~TZSqliteStmt();
};
