#pragma once

#include "platform/Exception.h"

#include <QString>

#include <memory>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

// A failure reported by SQLite; `code()` is the extended result code.
class SqliteError : public Exception
{
public:
    SqliteError(const QString &message, int code);
    int code() const noexcept { return FCode; }
    // The file is not a database, or a damaged one.
    bool damagedFile() const noexcept;

private:
    int FCode;
};

// A small RAII layer over the SQLite C API for the project's own files (the
// settings hives and the portable settings files). Databases the user works
// with go through the database-access layer, never through this.
//
// Thread rules: one connection is used by one thread at a time; the object may
// move between threads between calls. Prepared statements are cached per
// connection and live until close(); a SqliteQuery borrows one for one run.
// Errors raise SqliteError.
class SqliteDb
{
public:
    enum class Access { ReadOnly, ReadWrite };

    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb &) = delete;
    SqliteDb &operator=(const SqliteDb &) = delete;

    // Opens `file`; ReadWrite creates a missing file (the caller creates the
    // folder and, where the file must be private, the empty file first).
    // Waits up to `busyTimeoutMs` for another process's lock on every statement.
    void open(const QString &file, Access access, int busyTimeoutMs);
    void close() noexcept;
    bool isOpen() const noexcept { return FDb != nullptr; }
    // Opened for reading only: a file asked for read and write that the
    // system lets this process read but not write.
    bool isReadOnly() const noexcept;
    const QString &fileName() const noexcept { return FFileName; }

    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const noexcept;

    // Runs one or more statements without parameters or results.
    void exec(const char *sql);

    // The statement for `sql`, prepared on first use.
    sqlite3_stmt *cachedStatement(const char *sql);

    // Raises SqliteError with SQLite's message for `code`, prefixed by `what`.
    [[noreturn]] void raise(int code, const char *what) const;

private:
    sqlite3 *FDb = nullptr;
    QString FFileName;
    std::unordered_map<std::string, sqlite3_stmt *> FStatements;
};

// One run of a cached statement: bind, step, read columns. The destructor
// resets the statement and clears its bindings, so a raise in between leaves
// nothing locked.
class SqliteQuery
{
public:
    SqliteQuery(SqliteDb &db, const char *sql);
    ~SqliteQuery();
    SqliteQuery(const SqliteQuery &) = delete;
    SqliteQuery &operator=(const SqliteQuery &) = delete;

    // Parameters are numbered from 1; texts are bound as UTF-8.
    SqliteQuery &bind(int index, const QString &text);
    SqliteQuery &bind(int index, qint64 value);
    SqliteQuery &bindNull(int index);

    // Steps once: true with a row, false when done.
    bool next();
    // Steps to the end (for statements without rows).
    void run();

    QString text(int column) const;
    qint64 integer(int column) const;
    bool isNull(int column) const;

private:
    SqliteDb &FDb;
    sqlite3_stmt *FStmt;
};

// A transaction as a scope: begins in the constructor, rolls back in the
// destructor unless committed. The destructor never throws.
// Immediate takes the write lock at once (waiting through the busy timeout),
// which every writing transaction needs: a deferred one that upgrades later
// fails at once when another process writes.
class SqliteTransaction
{
public:
    enum class Kind { Deferred, Immediate };

    SqliteTransaction(SqliteDb &db, Kind kind);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    void commit();

private:
    SqliteDb &FDb;
    bool FOpen = true;
};
