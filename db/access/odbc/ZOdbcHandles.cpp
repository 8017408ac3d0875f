/*
 * Owns the ODBC handles and turns the driver's diagnostics into exceptions. The environment, the
 * connection and each statement free their handle on destruction, and a statement shares ownership
 * of its connection, so the disconnect comes after the last statement is freed. Errors on
 * connections and statements are read by TZOdbcDiagnostics::of() and thrown as EZSQLConnectionLost
 * or EZSQLException, which lets callers tell a dead session from a failed statement. The running
 * statement is kept under a mutex so that cancel() can come from another thread.
 */
#include "db/access/odbc/ZOdbcHandles.h"

#include "db/access/ZExceptions.h"

TZOdbcEnvironment::TZOdbcEnvironment(std::shared_ptr<const TZOdbcApi> api)
    : FApi(std::move(api))
{
    if (!ZOdbcSucceeded(FApi->allocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &FHandle))) {
        FHandle = SQL_NULL_HENV;
        throw EZDatabaseError(QStringLiteral("Couldn't allocate an Environment handle"));
    }
    // A driver manager older than ODBC 3.8 refuses 3.80; 3.0 serves this
    // driver as well (it uses no 3.8 feature).
    FVersion = SQL_OV_ODBC3_80;
    if (!ZOdbcSucceeded(FApi->setEnvAttr(FHandle, SQL_ATTR_ODBC_VERSION,
                                         reinterpret_cast<SQLPOINTER>(SQLLEN(SQL_OV_ODBC3_80)), 0))) {
        FVersion = SQL_OV_ODBC3;
        if (!ZOdbcSucceeded(FApi->setEnvAttr(FHandle, SQL_ATTR_ODBC_VERSION,
                                             reinterpret_cast<SQLPOINTER>(SQLLEN(SQL_OV_ODBC3)), 0))) {
            // A constructor that throws gets no destructor call, so the handle has to be freed
            // here.
            FApi->freeHandle(SQL_HANDLE_ENV, FHandle);
            FHandle = SQL_NULL_HENV;
            throw EZDatabaseError(QStringLiteral("Couln't set minimum ODBC-Version 3.0"));
        }
    }
}

TZOdbcEnvironment::~TZOdbcEnvironment()
{
    if (FHandle != SQL_NULL_HENV)
        FApi->freeHandle(SQL_HANDLE_ENV, FHandle);
}

// Reads the records from 1 until the driver has no more. The first record alone gives the state
// and native code of the exception; the later ones add only their lines. A null handle gives an
// empty result, and the callers then use their fallback text.
TZOdbcDiagnostics TZOdbcDiagnostics::of(const TZOdbcApi &api, SQLSMALLINT type, SQLHANDLE handle)
{
    TZOdbcDiagnostics d;
    if (handle == SQL_NULL_HANDLE)
        return d;
    // A driver may keep many records (one per failed row of a batch); the
    // first ones tell what went wrong.
    for (SQLSMALLINT record = 1; record <= 50; ++record) {
        // Five characters of SQLSTATE and the NUL.
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        std::u16string message(1024, u'\0');
        SQLRETURN ret = api.getDiagRec(type, handle, record, state, &native, ZOdbcWide(message),
                                       SQLSMALLINT(message.size()), &length);
        if (ret == SQL_SUCCESS_WITH_INFO && length >= SQLSMALLINT(message.size())) {
            // The message was cut: ask again with room for all of it.
            message.assign(size_t(length) + 1, u'\0');
            ret = api.getDiagRec(type, handle, record, state, &native, ZOdbcWide(message),
                                 SQLSMALLINT(message.size()), &length);
        }
        if (!ZOdbcSucceeded(ret))
            break;
        const QString stateText = ZOdbcText(state, 5);
        QString text = ZOdbcText(reinterpret_cast<const SQLWCHAR *>(message.data()),
                                 qMin<qsizetype>(length, qsizetype(message.size()) - 1));
        while (text.endsWith(u'\n') || text.endsWith(u'\r'))
            text.chop(1);
        if (record == 1) {
            d.sqlState = stateText;
            d.nativeCode = int(native);
        }
        d.lines.append(stateText + QStringLiteral(": ") + text);
    }
    return d;
}

// Only states that say an open session is gone count. Others of class 08, such as 08001 for a
// connect that failed, stay ordinary errors.
bool ZOdbcIsLostState(const QString &sqlState)
{
    return sqlState == u"08S01" || sqlState == u"08003" || sqlState == u"08007";
}

// Judges a lost connection by the state alone, as it has no TZOdbcDb to ask; TZOdbcDb::raise()
// also asks the driver.
void ZOdbcRaise(const TZOdbcApi &api, SQLSMALLINT type, SQLHANDLE handle, const QString &fallback)
{
    const TZOdbcDiagnostics d = TZOdbcDiagnostics::of(api, type, handle);
    const QString message = d.lines.isEmpty() ? fallback : d.text();
    if (ZOdbcIsLostState(d.sqlState))
        throw EZSQLConnectionLost(message, d.sqlState, d.nativeCode);
    throw EZSQLException(message, d.sqlState, d.nativeCode);
}

TZOdbcDb::~TZOdbcDb()
{
    // The order matters: ODBC refuses to free a connection handle that is still connected.
    if (dbc != SQL_NULL_HDBC) {
        if (connected)
            api().disconnect(dbc);
        api().freeHandle(SQL_HANDLE_DBC, dbc);
    }
}

SQLHSTMT TZOdbcDb::allocStatement()
{
    SQLHSTMT statement = SQL_NULL_HSTMT;
    // There is no statement handle to ask after a failed allocation; the diagnostics are on the
    // connection.
    if (!ZOdbcSucceeded(api().allocHandle(SQL_HANDLE_STMT, dbc, &statement)))
        raise(SQL_HANDLE_DBC, dbc);
    if (queryTimeout > 0) {
        // A driver without time-outs answers with a warning or an error;
        // statements then run as long as they take.
        api().setStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(queryTimeout)), 0);
    }
    return statement;
}

void TZOdbcDb::raise(SQLSMALLINT type, SQLHANDLE handle) const
{
    // Read before the connection attribute is asked for below, because another call on the same
    // handle replaces its diagnostics.
    const TZOdbcDiagnostics d = TZOdbcDiagnostics::of(api(), type, handle);
    const QString message =
        d.lines.isEmpty() ? QStringLiteral("The ODBC driver reported an error without a description.") : d.text();
    bool lost = ZOdbcIsLostState(d.sqlState);
    if (!lost && connected) {
        // A server that ended the session sends its own state (PostgreSQL's
        // 57P01, say); the driver knows the connection is dead all the same.
        SQLUINTEGER dead = SQL_CD_FALSE;
        lost = ZOdbcSucceeded(api().getConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr))
            && dead == SQL_CD_TRUE;
    }
    if (lost)
        throw EZSQLConnectionLost(message, d.sqlState, d.nativeCode);
    throw EZSQLException(message, d.sqlState, d.nativeCode);
}

void TZOdbcDb::keepWarnings(SQLSMALLINT type, SQLHANDLE handle)
{
    notices += TZOdbcDiagnostics::of(api(), type, handle).lines;
}

// SQLGetInfo counts in bytes, the buffer in UTF-16 units. The first try has room for 1024 bytes; a
// text of 1500 bytes is cut, so the buffer becomes 751 units and the second call brings all 750
// characters. A failure gives an empty text.
QString TZOdbcDb::infoText(SQLUSMALLINT item) const
{
    std::u16string buffer(512, u'\0');
    SQLSMALLINT length = 0;
    SQLRETURN ret = api().getInfo(dbc, item, ZOdbcWide(buffer), SQLSMALLINT(buffer.size() * sizeof(SQLWCHAR)), &length);
    if (ret == SQL_SUCCESS_WITH_INFO && length >= SQLSMALLINT(buffer.size() * sizeof(SQLWCHAR))) {
        buffer.assign(size_t(length) / sizeof(SQLWCHAR) + 1, u'\0');
        ret = api().getInfo(dbc, item, ZOdbcWide(buffer), SQLSMALLINT(buffer.size() * sizeof(SQLWCHAR)), &length);
    }
    if (!ZOdbcSucceeded(ret))
        return QString();
    const qsizetype chars = qMin<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), qsizetype(buffer.size()) - 1);
    return ZOdbcText(reinterpret_cast<const SQLWCHAR *>(buffer.data()), chars);
}

// A failed request gives 0, which the caller cannot tell from a driver that answers 0.
SQLUINTEGER TZOdbcDb::infoNumber(SQLUSMALLINT item) const
{
    SQLUINTEGER value = 0;
    return ZOdbcSucceeded(api().getInfo(dbc, item, &value, sizeof(value), nullptr)) ? value : 0;
}

// For items the driver answers with 16 bits; infoNumber() would pass a variable of the wrong width
// for them.
SQLUSMALLINT TZOdbcDb::infoSmall(SQLUSMALLINT item) const
{
    SQLUSMALLINT value = 0;
    return ZOdbcSucceeded(api().getInfo(dbc, item, &value, sizeof(value), nullptr)) ? value : 0;
}

// The connection has one slot for the running statement, so these guards must not nest: the inner
// one would clear the slot while the outer call still runs.
TZOdbcDb::Running::Running(TZOdbcDb &db, SQLHSTMT statement)
    : FDb(db)
{
    std::lock_guard guard(FDb.FRunningMutex);
    FDb.FRunning = statement;
}

TZOdbcDb::Running::~Running()
{
    std::lock_guard guard(FDb.FRunningMutex);
    FDb.FRunning = SQL_NULL_HSTMT;
}

// True means only that the driver took the request; the interrupted call ends in its own thread
// and reports its own result. False also covers the case that no guarded call is running.
bool TZOdbcDb::cancel()
{
    // Held across the call: the handle cannot be freed before the running
    // call has returned and cleared it, which waits for this mutex.
    std::lock_guard guard(FRunningMutex);
    if (FRunning == SQL_NULL_HSTMT)
        return false;
    return ZOdbcSucceeded(api().cancel(FRunning));
}

// The second initialiser uses the member db, since owner is already moved from; db must therefore
// stay declared before handle.
TZOdbcStatementHandle::TZOdbcStatementHandle(std::shared_ptr<TZOdbcDb> owner)
    : db(std::move(owner))
    , handle(db->allocStatement())
{
}

// The body runs before the member db is released, so the connection still exists while its
// statement is freed.
TZOdbcStatementHandle::~TZOdbcStatementHandle()
{
    if (handle != SQL_NULL_HSTMT)
        db->api().freeHandle(SQL_HANDLE_STMT, handle);
}
