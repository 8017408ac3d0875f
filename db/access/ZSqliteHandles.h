#pragma once

#include "db/access/ZParamScanner.h"
#include "db/access/ZSqliteApi.h"

#include <QByteArray>
#include <QVariant>

#include <memory>

// The SQLite handles of one connection, shared by its statements and cursors
// so that the database stays open while any of them lives (the connection's
// lock guards their use). Internal to the SQLite driver.
struct TZSqliteDb
{
    std::shared_ptr<const TZSqliteApi> api;
    sqlite3 *db = nullptr;

    ~TZSqliteDb();

    // Raises EZSQLException for result code `rc` with SQLite's message. When
    // `sql` is given and SQLite names an error offset into the UTF-8 text
    // that started at byte `base` of `utf8`, the message gets a line
    // "Position: N" with N the 0-based UTF-16 index in the caller's text.
    [[noreturn]] void raise(int rc, const TZRewrittenSql *sql = nullptr, const QByteArray *utf8 = nullptr,
                            int base = 0) const;
    // Binds `value` to parameter `index` (1-based) of `stmt`.
    void bind(sqlite3_stmt *stmt, int index, const QVariant &value) const;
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
