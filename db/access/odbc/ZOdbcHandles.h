#pragma once

#include "db/access/odbc/ZOdbcApi.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

// An environment handle of the driver manager with the ODBC version
// attribute set: 3.80, else 3.0 for a driver manager that refuses 3.80.
// Raises EZDatabaseError "Couldn't allocate an Environment handle" or
// "Couln't set minimum ODBC-Version 3.0" (the texts users know). Not
// copyable; frees the handle when destroyed. One thread at a time.
class TZOdbcEnvironment
{
public:
    explicit TZOdbcEnvironment(std::shared_ptr<const TZOdbcApi> api);
    ~TZOdbcEnvironment();
    TZOdbcEnvironment(const TZOdbcEnvironment &) = delete;
    TZOdbcEnvironment &operator=(const TZOdbcEnvironment &) = delete;

    const TZOdbcApi &api() const noexcept { return *FApi; }
    const std::shared_ptr<const TZOdbcApi> &sharedApi() const noexcept { return FApi; }
    SQLHENV handle() const noexcept { return FHandle; }
    // SQL_OV_ODBC3_80 or SQL_OV_ODBC3.
    SQLINTEGER version() const noexcept { return FVersion; }

private:
    std::shared_ptr<const TZOdbcApi> FApi;
    SQLHENV FHandle = SQL_NULL_HENV;
    SQLINTEGER FVersion = SQL_OV_ODBC3;
};

// The diagnostic records of a handle, one line "SQLSTATE: message" each (the
// driver's own prefixes kept), and the first record's state and native code.
struct TZOdbcDiagnostics
{
    QStringList lines;
    QString sqlState;
    int nativeCode = 0;

    static TZOdbcDiagnostics of(const TZOdbcApi &api, SQLSMALLINT type, SQLHANDLE handle);
    QString text() const { return lines.join(QLatin1Char('\n')); }
};

// True for the SQL states of a connection that is gone (08S01 communication
// link failure, 08003 connection not open, 08007 connection failure during
// a transaction).
bool ZOdbcIsLostState(const QString &sqlState);

// Raises the diagnostics of `handle` as EZSQLException (EZSQLConnectionLost
// for the states above); `fallback` is the text when the handle has no
// record.
[[noreturn]] void ZOdbcRaise(const TZOdbcApi &api, SQLSMALLINT type, SQLHANDLE handle, const QString &fallback);

// The connection handle of one layer connection, shared by its statements
// and cursors so that it stays open while any of them lives. Every member
// runs under the layer connection's lock, except cancel(). Internal to the
// driver.
struct TZOdbcDb
{
    std::unique_ptr<TZOdbcEnvironment> env;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    // What the driver told at connect.
    bool oneActiveStatement = false;        // SQL_MAX_CONCURRENT_ACTIVITIES 1
    bool cursorsEndWithTransaction = false; // SQL_CURSOR_COMMIT_BEHAVIOR not "preserve"
    QString searchPatternEscape;            // empty: the driver has none
    int queryTimeout = 0;                   // seconds for every statement, 0 none
    QStringList notices;                    // warnings collected until the layer takes them

    ~TZOdbcDb();

    const TZOdbcApi &api() const { return env->api(); }

    // A new statement handle with the connection's query time-out; raises.
    SQLHSTMT allocStatement();
    // Raises the diagnostics of a statement or the connection; as
    // EZSQLConnectionLost for a lost state or when the driver says the
    // connection is dead.
    [[noreturn]] void raise(SQLSMALLINT type, SQLHANDLE handle) const;
    // Keeps the warnings of a call that returned SQL_SUCCESS_WITH_INFO.
    void keepWarnings(SQLSMALLINT type, SQLHANDLE handle);
    // A text or number the driver tells about itself (SQLGetInfo); empty or
    // 0 when it does not say.
    QString infoText(SQLUSMALLINT item) const;
    SQLUINTEGER infoNumber(SQLUSMALLINT item) const;
    SQLUSMALLINT infoSmall(SQLUSMALLINT item) const;

    // Marks a call that can wait for the server on `statement`, so that
    // cancel() can reach it.
    class Running
    {
    public:
        Running(TZOdbcDb &db, SQLHSTMT statement);
        ~Running();
        Running(const Running &) = delete;
        Running &operator=(const Running &) = delete;

    private:
        TZOdbcDb &FDb;
    };

    // Asks the driver to stop the statement that runs (SQLCancel, which
    // ODBC allows from another thread); any thread, no lock. False when no
    // statement runs or the driver refused.
    bool cancel();

private:
    std::mutex FRunningMutex;           // guards FRunning against its handle's release
    SQLHSTMT FRunning = SQL_NULL_HSTMT;
};

// A statement handle shared by a statement and the cursors of its results.
// `result` counts the results the handle moved to: a cursor of an earlier
// one has ended. Frees the handle when the last owner goes.
struct TZOdbcStatementHandle
{
    std::shared_ptr<TZOdbcDb> db;
    SQLHSTMT handle = SQL_NULL_HSTMT;
    quint64 result = 0;

    explicit TZOdbcStatementHandle(std::shared_ptr<TZOdbcDb> owner);
    ~TZOdbcStatementHandle();
    TZOdbcStatementHandle(const TZOdbcStatementHandle &) = delete;
    TZOdbcStatementHandle &operator=(const TZOdbcStatementHandle &) = delete;

    // Raises this handle's diagnostics.
    [[noreturn]] void raise() const { db->raise(SQL_HANDLE_STMT, handle); }
};
