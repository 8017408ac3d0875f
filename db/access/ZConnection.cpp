/*
 * Serializes the work of several threads and result owners on one driver connection and keeps the
 * connected and transaction flags in step with the server. A typical call takes FLock, lets owners
 * with blocking results drain them, runs on the driver, and closes the connection if it turns out
 * to be lost. Calls nest on one thread (reconnect() into disconnect(), setAutoCommit() into
 * commit()), so FLock has to be recursive; event handlers run while it is held. The abort calls
 * bypass FLock, and the server facts have their own FInfoMutex, so neither waits for a running
 * statement.
 */
#include "db/access/ZConnection.h"

#include "db/access/ZDriverRegistry.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZResultOwner.h"
#include "db/access/ZRowWriters.h"
#include "db/access/ZSQLMonitor.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <mutex>

namespace {

// Skips to the first letter and takes the run of letters from there, in upper case: "  rollback;"
// gives "ROLLBACK". Text without letters gives an empty string.
QString firstWord(const QString &sql)
{
    int i = 0;
    while (i < sql.size() && !sql.at(i).isLetter())
        ++i;
    int j = i;
    while (j < sql.size() && sql.at(j).isLetter())
        ++j;
    return sql.mid(i, j - i).toUpper();
}

// Marks a statement of the connection as running, so that abort may act.
class ExecutingMark
{
public:
    // A count rather than a flag, so that a nested run on the same thread does not clear the mark
    // of the outer one. The destructor takes it back when the work throws, too.
    explicit ExecutingMark(std::atomic<int> &counter) : FCounter(counter) { ++FCounter; }
    ~ExecutingMark() { --FCounter; }

private:
    std::atomic<int> &FCounter;
};

} // namespace

// Keeps the key and replaces only its value: "Server=db;PWD={a;b}};c};UID=x" becomes
// "Server=db;PWD=***;UID=x". The braced alternative must stay first, since the plain one would
// stop at the ";" inside the braces and leave the rest readable. A key such as MYPWD does not
// match.
QString MaskConnectionSecrets(const QString &ADatabase)
{
    // An entry begins the text or follows ";"; a value in braces may hold
    // ";" and doubled "}", and runs to the end of the text when unclosed.
    static const QRegularExpression password(
        QStringLiteral("((?:^|;)\\s*(?:PWD|PASSWORD)\\s*=\\s*)(\\{(?:[^}]|\\}\\})*\\}?|[^;]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QString text = ADatabase;
    return text.replace(password, QStringLiteral("\\1***"));
}

TZConnection::TZConnection()
    : FFormats(TZFormats::fromGlobalSettings())
    , FMetadata(*this)
{
}

// Owners still registered get two calls: connectionClosing() from disconnect() if the connection
// was open, then connectionDestroyed(), after which they must not use their pointer to this
// object.
TZConnection::~TZConnection()
{
    disconnect();
    std::lock_guard guard(FLock);
    for (IZResultOwner *owner : std::as_const(FOwners))
        owner->connectionDestroyed();
    FOwners.clear();
}

bool TZConnection::isProtocol(const QString &protocol) const
{
    return FProtocol.compare(protocol, Qt::CaseInsensitive) == 0;
}

void TZConnection::monitor(int category, const QString &text) const
{
    TZSQLMonitor::instance().log(TZMonitorCategory(category), FProtocol, text);
}

// Handlers run on the calling thread with FLock held: they may call back into the connection, but
// waiting there for another thread that needs the connection would deadlock.
void TZConnection::fire(const std::function<void()> &handler)
{
    if (handler)
        handler();
}

// The reference outlives the temporary shared_ptr only because FDriver holds another one. Callers
// therefore keep FLock while they use it and do not touch it after closeHandle() or handleLost().
IZDriverConnection &TZConnection::driverConnection() const
{
    IZDriverConnection *driver = FDriver.load().get();
    if (!driver || !FConnected)
        throw EZDatabaseError(QStringLiteral("Not connected."));
    return *driver;
}

void TZConnection::connect()
{
    std::lock_guard guard(FLock);
    if (FConnected)
        return;
    TZConnectInfo connectInfo;
    connectInfo.protocol = FProtocol;
    connectInfo.libraryLocation = FLibraryLocation;
    connectInfo.hostName = FHostName;
    connectInfo.port = FPort;
    connectInfo.database = FDatabase;
    connectInfo.user = FUser;
    connectInfo.password = FPassword;
    connectInfo.properties = FProperties;
    connectInfo.readOnly = FReadOnly;

    std::shared_ptr<IZDriverConnection> driver;
    try {
        driver = TZDriverRegistry::driver(FProtocol)->connect(connectInfo);
    } catch (const EZDatabaseError &e) {
        monitor(int(TZMonitorCategory::Error),
                QStringLiteral("Connect to \"%1\" as user \"%2\" failed: %3")
                    .arg(MaskConnectionSecrets(FDatabase), FUser, e.message()));
        throw;
    }
    {
        // The facts are read while `driver` is still local: if one of these calls throws, FDriver
        // and FConnected are untouched and the new connection goes away with the variable.
        std::lock_guard info(FInfoMutex);
        FInfo = driver->databaseInfo();
        const QString quotes = FProperties.value(QStringLiteral("identifier_quotes"));
        // A non-empty identifier_quotes property overrides the quotes the driver reports.
        if (!quotes.isEmpty())
            FInfo.identifierQuoteString = quotes;
        FClientVersion = driver->clientVersion();
        FServerVersion = driver->serverVersion();
        FServerProvider = driver->serverProvider();
        FEncoding = driver->clientEncoding();
        FLoadedLibraryPath = driver->loadedLibraryPath();
    }
    FDriver.store(std::move(driver));
    FInTransaction = false;
    // Set after the driver and its facts are in place, because serverProvider() reads this flag
    // without FLock.
    FConnected = true;
    monitor(int(TZMonitorCategory::Connect),
            QStringLiteral("Connect to \"%1\" as user \"%2\"").arg(MaskConnectionSecrets(FDatabase), FUser));
    fire(FEvents.afterConnect);
}

// Expects FLock to be held. Owners are told first, while the driver connection still exists, so
// that they can let go of what they hold from it. They must not add or remove owners from that
// call, since it would change FOwners during the loop.
void TZConnection::closeHandle()
{
    for (IZResultOwner *owner : std::as_const(FOwners))
        owner->connectionClosing();
    FConnected = false;
    FInTransaction = false;
    // An abort running right now keeps its own reference; the handle closes
    // when the last one goes.
    FDriver.store(nullptr);
}

void TZConnection::disconnect()
{
    std::lock_guard guard(FLock);
    if (!FConnected)
        return;
    // Fired while still connected, so a handler can still run statements. An open transaction is
    // neither committed nor rolled back explicitly here.
    fire(FEvents.beforeDisconnect);
    closeHandle();
    monitor(int(TZMonitorCategory::Disconnect), QStringLiteral("Disconnect from \"%1\"").arg(MaskConnectionSecrets(FDatabase)));
}

// Returns true when an open transaction went with the old connection. The flag is read first
// because closeHandle() resets it, and the lock spans both steps so that no other thread gets in
// between. If connect() throws, the connection stays closed.
bool TZConnection::reconnect()
{
    std::lock_guard guard(FLock);
    const bool hadTransaction = FInTransaction;
    disconnect();
    connect();
    return hadTransaction;
}

// Called with FLock held from the catch blocks. An error rethrown through nested calls finds the
// connection closed by the inner one and is not reported a second time. The event comes last, so
// its handler sees a closed connection.
void TZConnection::handleLost()
{
    if (!FConnected)
        return;
    monitor(int(TZMonitorCategory::Error), QStringLiteral("Connection lost"));
    closeHandle();
    fire(FEvents.connectionLost);
}

void TZConnection::setAutoCommit(bool autoCommit)
{
    std::lock_guard guard(FLock);
    if (autoCommit == FAutoCommit)
        return;
    // Switching on commits the open transaction first; if that commit throws, the old mode stays.
    // Switching off starts nothing yet: the next runStatement() does, through beginIfNeeded().
    if (autoCommit && FInTransaction)
        commit();
    FAutoCommit = autoCommit;
}

// Makes other owners read their pending rows aside before the connection is used for something
// else. The requester is skipped; a null requester spares nobody. With `transactionEnd`, results
// that do not block but would end with the transaction are drained as well.
void TZConnection::drainOthers(IZResultOwner *requester, bool transactionEnd)
{
    for (IZResultOwner *owner : std::as_const(FOwners)) {
        if (owner == requester)
            continue;
        if (owner->blocksConnection() || (transactionEnd && owner->endsWithTransaction()))
            owner->drainResult();
    }
}

// With auto-commit off, the first statement opens a transaction and later ones join it until it
// ends. The flag is set only after begin() succeeded, so a failed start is tried again by the next
// statement.
void TZConnection::beginIfNeeded(IZDriverConnection &driver)
{
    if (FAutoCommit || FInTransaction)
        return;
    driver.begin(FIsolation, FReadOnly);
    FInTransaction = true;
    monitor(int(TZMonitorCategory::Transaction), QStringLiteral("Start transaction"));
    fire(FEvents.startTransaction);
}

// Catches transactions begun or ended by the statement text itself. "BEGIN" turns the server's
// state to true and fires startTransaction; a later "COMMIT" fires commit, while "ROLLBACK" or a
// failed statement that ended the transaction fires rollback. A driver that cannot tell returns an
// empty optional, and the flag stays as it is.
void TZConnection::syncTransactionState(IZDriverConnection &driver, const QString &sql, bool failed)
{
    const std::optional<bool> server = driver.serverInTransaction();
    if (!server || *server == FInTransaction)
        return;
    FInTransaction = *server;
    if (FInTransaction) {
        fire(FEvents.startTransaction);
    } else if (failed || firstWord(sql) == u"ROLLBACK") {
        fire(FEvents.rollback);
    } else {
        fire(FEvents.commit);
    }
}

// Notices go to the monitor at once and also pile up in FNotices until takeNotices() hands them
// over and empties the list.
void TZConnection::collectNotices(IZDriverConnection &driver)
{
    const QStringList notices = driver.takeNotices();
    for (const QString &notice : notices)
        monitor(int(TZMonitorCategory::Other), notice);
    FNotices += notices;
}

QStringList TZConnection::takeNotices()
{
    std::lock_guard guard(FLock);
    return std::exchange(FNotices, {});
}

// `sql` serves the log and the transaction check only; `work` does the actual run. Without a
// connection this raises before the try block, so nothing is logged.
void TZConnection::runStatement(IZResultOwner *requester, const QString &sql,
                                const std::function<void(IZDriverConnection &)> &work)
{
    std::lock_guard guard(FLock);
    IZDriverConnection &driver = driverConnection();
    QElapsedTimer timer;
    // Started after the lock was obtained: the logged time includes draining other owners and
    // starting a transaction, but not the wait for another thread.
    timer.start();
    try {
        drainOthers(requester, false);
        beginIfNeeded(driver);
        {
            ExecutingMark mark(FExecuting);
            work(driver);
        }
        collectNotices(driver);
        syncTransactionState(driver, sql);
    } catch (const EZSQLConnectionLost &) {
        handleLost();
        throw;
    } catch (const EZSQLException &e) {
        // The connection is still usable here, unlike in the handler above, so the driver can be
        // asked for the notices that came with the failure; they are logged ahead of the error.
        collectNotices(driver);
        monitor(int(TZMonitorCategory::Error), e.message() + QStringLiteral(" in: ") + sql);
        // A failed statement can end the server's transaction too.
        syncTransactionState(driver, sql, true);
        throw;
    }
    monitor(int(TZMonitorCategory::Execute),
            sql + QStringLiteral(" [%1 ms]").arg(timer.elapsed()));
}

// Continues a result that is already open, so it neither drains others nor starts a transaction.
// False means only that `wait` was off and another thread held the lock; a closed connection
// returns true without calling `work`.
bool TZConnection::runFetch(const std::function<void()> &work, bool wait)
{
    std::unique_lock guard(FLock, std::defer_lock);
    if (wait)
        guard.lock();
    else if (!guard.try_lock())
        return false;
    // Closed meanwhile by another thread: the detach already ended the rows.
    if (!FConnected)
        return true;
    try {
        ExecutingMark mark(FExecuting);
        work();
    } catch (const EZSQLConnectionLost &) {
        handleLost();
        throw;
    }
    return true;
}

TZDriverCapabilities TZConnection::capabilities() const
{
    std::lock_guard guard(FLock);
    return driverConnection().capabilities();
}

std::optional<TZProcedureCall> TZConnection::procedureCall(const TZProcedureDesc &procedure, bool returnsRows)
{
    std::lock_guard guard(FLock);
    IZDriverConnection &driver = driverConnection();
    try {
        return driver.procedureCall(procedure, returnsRows);
    } catch (const EZSQLConnectionLost &) {
        handleLost();
        throw;
    }
}

TZResultTablePtr TZConnection::runMetadata(TZMetaRequest request, const TZMetaArgs &args)
{
    TZResultTablePtr result;
    std::lock_guard guard(FLock);
    IZDriverConnection &driver = driverConnection();
    try {
        drainOthers(nullptr, false);
        ExecutingMark mark(FExecuting);
        result = driver.metadata(request, args);
    } catch (const EZSQLConnectionLost &) {
        handleLost();
        throw;
    }
    return result;
}

// Works with auto-commit on, too. A second call inside an open transaction does nothing, so
// transactions do not nest.
void TZConnection::startTransaction()
{
    std::lock_guard guard(FLock);
    IZDriverConnection &driver = driverConnection();
    if (FInTransaction)
        return;
    try {
        drainOthers(nullptr, false);
        driver.begin(FIsolation, FReadOnly);
    } catch (const EZSQLConnectionLost &) {
        handleLost();
        throw;
    }
    FInTransaction = true;
    monitor(int(TZMonitorCategory::Transaction), QStringLiteral("Start transaction"));
    fire(FEvents.startTransaction);
}

// Does nothing without an open transaction, but raises when not connected. Results that would end
// with the transaction are drained before the driver call, while their rows can still be read.
void TZConnection::endTransaction(bool commit)
{
    std::lock_guard guard(FLock);
    IZDriverConnection &driver = driverConnection();
    if (!FInTransaction)
        return;
    try {
        drainOthers(nullptr, true);
        if (commit)
            driver.commit();
        else
            driver.rollback();
    } catch (const EZSQLConnectionLost &) {
        // The outcome of a commit whose connection died is unknown; the
        // error says so through its own text and type.
        handleLost();
        throw;
    } catch (const EZSQLException &) {
        // A commit the server refused may still have ended the transaction
        // (in a rollback): the state follows the server's.
        if (driver.serverInTransaction() == false) {
            // Reached only when the driver reports a definite "no transaction". An empty optional
            // does not equal false, so for a driver that cannot tell the flag stays set and
            // rollback() still reaches the server.
            FInTransaction = false;
            monitor(int(TZMonitorCategory::Transaction), QStringLiteral("Rollback"));
            fire(FEvents.rollback);
        }
        throw;
    }
    FInTransaction = false;
    monitor(int(TZMonitorCategory::Transaction), commit ? QStringLiteral("Commit") : QStringLiteral("Rollback"));
    fire(commit ? FEvents.commit : FEvents.rollback);
}

void TZConnection::commit()
{
    endTransaction(true);
}

void TZConnection::rollback()
{
    endTransaction(false);
}

// Meant for another thread than the one running the statement. It must not take FLock, which that
// thread holds until the statement ends.
bool TZConnection::abortOperation()
{
    if (FExecuting.load() == 0)
        return false;
    return abortStreamedRows();
}

bool TZConnection::abortStreamedRows()
{
    // The local copy keeps the driver connection alive during cancel(), even if another thread
    // disconnects meanwhile. FExecuting is not tested here, because a streamed result has no mark
    // between two fetches.
    const std::shared_ptr<IZDriverConnection> driver = FDriver.load();
    return driver && driver->cancel();
}

void TZConnection::ping()
{
    std::lock_guard guard(FLock);
    IZDriverConnection &driver = driverConnection();
    try {
        drainOthers(nullptr, false);
        ExecutingMark mark(FExecuting);
        driver.ping();
    } catch (const EZSQLConnectionLost &) {
        handleLost();
        throw;
    }
}

// Sums the counts of all results and ignores those without one: 3, -1, 2 gives 5. It stays -1 when
// no result reports a count, which differs from 0 for a statement that changed nothing.
qint64 TZConnection::executeDirect(const QString &sql)
{
    qint64 affected = -1;
    runStatement(nullptr, sql, [&](IZDriverConnection &driver) {
        TZRewrittenSql text;
        text.sql = sql;
        // Declared before `result`, so that a cursor still held there is destroyed ahead of its
        // statement, also when an exception leaves the lambda.
        std::unique_ptr<IZDriverStatement> statement = driver.prepare(text, TZProperties());
        std::optional<TZDriverResult> result = statement->execute({});
        TZSkipRowWriter row;
        while (result) {
            // Rows are read to the end and dropped before the next result is asked for.
            if (result->cursor) {
                while (result->cursor->fetch(row)) {
                }
            }
            if (const qint64 changed = result->rowsChanged(); changed >= 0)
                affected = qMax<qint64>(affected, 0) + changed;
            result = statement->nextResult();
        }
    });
    return affected;
}

// Returns a copy under FInfoMutex. The values are those of the last successful connect() and
// remain after a disconnect.
TZDatabaseInfo TZConnection::databaseInfo() const
{
    std::lock_guard guard(FInfoMutex);
    return FInfo;
}

QString TZConnection::clientVersion() const
{
    std::lock_guard guard(FInfoMutex);
    return FClientVersion;
}

QString TZConnection::serverVersion() const
{
    std::lock_guard guard(FInfoMutex);
    return FServerVersion;
}

TZServerProvider TZConnection::serverProvider() const
{
    std::lock_guard guard(FInfoMutex);
    // Unlike the other facts, this one is hidden while the connection is closed.
    return FConnected ? FServerProvider : spUnknown;
}

TZClientEncoding TZConnection::clientEncoding() const
{
    std::lock_guard guard(FInfoMutex);
    return FEncoding;
}

QString TZConnection::loadedLibraryPath() const
{
    std::lock_guard guard(FInfoMutex);
    return FLoadedLibraryPath;
}

// Defined ahead of its callers because the return type is deduced from the body. It sets no
// ExecutingMark, so abortOperation() does not act on these short questions.
template <typename Ask>
auto TZConnection::askServer(Ask ask)
{
    std::lock_guard guard(FLock);
    IZDriverConnection &driver = driverConnection();
    try {
        drainOthers(nullptr, false);
        return ask(driver);
    } catch (const EZSQLConnectionLost &) {
        handleLost();
        throw;
    }
}

QString TZConnection::currentCatalog()
{
    return askServer([](IZDriverConnection &driver) { return driver.currentCatalog(); });
}

QStringList TZConnection::routineSearchPath()
{
    return askServer([](IZDriverConnection &driver) { return driver.routineSearchPath(); });
}

QStringList TZConnection::catalogNames()
{
    QStringList names;
    const TZResultTablePtr table = FMetadata.getCatalogs();
    for (int r = 0; r < table->rowCount(); ++r)
        names.append(table->value(r, 0).toString());
    return names;
}

QStringList TZConnection::tableNames(const QString &schemaPattern, const QString &tablePattern)
{
    QStringList names;
    const TZResultTablePtr table = FMetadata.getTables(QString(), schemaPattern, tablePattern);
    const int column = table->findColumn(QStringLiteral("TABLE_NAME"));
    for (int r = 0; r < table->rowCount(); ++r)
        names.append(table->value(r, column).toString());
    return names;
}

// Adding an owner twice has no effect, so it is not drained or notified twice.
void TZConnection::addOwner(IZResultOwner *owner)
{
    std::lock_guard guard(FLock);
    if (!FOwners.contains(owner))
        FOwners.append(owner);
}

// FOwners holds plain pointers, so an owner must be removed before it is destroyed. Since the
// notifications run under FLock, none from another thread is still in progress once this returns.
void TZConnection::removeOwner(IZResultOwner *owner)
{
    std::lock_guard guard(FLock);
    FOwners.removeAll(owner);
}
