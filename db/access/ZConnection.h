#pragma once

#include "db/access/ZConnectionEvents.h"
#include "db/access/ZConnectionLock.h"
#include "db/access/ZDatabaseMetadata.h"
#include "db/access/ZDriver.h"
#include "db/access/ZFormats.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class IZResultOwner;

// One database connection: its parameters, the client handle of its driver,
// its transaction state and the data sets that read from it.
//
// Threads: a connection is used by one thread at a time, and the layer makes
// that so: every member that touches the client handle (connect, disconnect,
// statements, fetches, metadata, transaction control, ping) takes lock()
// inside, so calls from several threads run one after the other. A caller
// that needs a sequence of calls kept together holds lock() across them.
// abortOperation() and connected() take no lock and may be called from any
// thread at any time. Setters of parameters are for the thread that owns the
// connection while it is not shared.
//
// Transactions: in auto-commit mode every statement commits on its own;
// startTransaction() opens an explicit transaction until commit() or
// rollback(). With auto-commit off, a transaction begins before the first
// statement after connect, commit or rollback, so inTransaction() is true
// only once work was done. After each statement the state is taken again
// from the server where the library tells it (a user's own BEGIN or COMMIT).
//
// Lifetime: data sets may outlive their connection (they keep or drop their
// rows as on a disconnect), but a connection must not be destroyed while
// another thread uses or destroys one of its data sets.
//
// Errors: EZSQLException from the server; EZSQLConnectionLost closes the
// connection (the connectionLost event fires once, data sets are detached);
// EZDatabaseError for calls that need a connection while disconnected.
class TZConnection
{
public:
    TZConnection();
    ~TZConnection();
    TZConnection(const TZConnection &) = delete;
    TZConnection &operator=(const TZConnection &) = delete;

    // Parameters, read at connect.
    void setProtocol(const QString &protocol) { FProtocol = protocol; }
    const QString &protocol() const noexcept { return FProtocol; }
    // Case-insensitive test of the protocol name.
    bool isProtocol(const QString &protocol) const;
    void setLibraryLocation(const QString &path) { FLibraryLocation = path; }
    const QString &libraryLocation() const noexcept { return FLibraryLocation; }
    TZProperties &properties() noexcept { return FProperties; }
    void setHostName(const QString &host) { FHostName = host; }
    const QString &hostName() const noexcept { return FHostName; }
    void setPort(int port) { FPort = port; }
    int port() const noexcept { return FPort; }
    void setDatabase(const QString &database) { FDatabase = database; }
    const QString &database() const noexcept { return FDatabase; }
    void setUser(const QString &user) { FUser = user; }
    const QString &user() const noexcept { return FUser; }
    void setPassword(const QString &password) { FPassword = password; }
    const QString &password() const noexcept { return FPassword; }
    void setReadOnly(bool readOnly) { FReadOnly = readOnly; }
    bool readOnly() const noexcept { return FReadOnly; }
    void setTransactIsolationLevel(TZTransactIsolationLevel level) { FIsolation = level; }
    TZTransactIsolationLevel transactIsolationLevel() const noexcept { return FIsolation; }
    // The settable catalog property (empty by default).
    void setCatalog(const QString &catalog) { FCatalog = catalog; }
    const QString &catalog() const noexcept { return FCatalog; }

    // Turning auto-commit on while a transaction is open commits it.
    void setAutoCommit(bool autoCommit);
    bool autoCommit() const noexcept { return FAutoCommit; }
    bool inTransaction() const noexcept { return FInTransaction; }

    TZConnectionEvents &events() noexcept { return FEvents; }
    TZFormats &formats() noexcept { return FFormats; }

    // Raises EZLibraryLoadError, EZNotAvailableError or EZSQLException.
    void connect();
    // Fires beforeDisconnect while the handle is open, detaches every data
    // set, closes. An open transaction ends with the handle (the server rolls
    // it back). Never raises.
    void disconnect();
    // Disconnects and connects with the same parameters. Returns whether a
    // transaction was open (its work is gone).
    bool reconnect();
    // Connected and not known to be lost; never blocks.
    bool connected() const noexcept { return FConnected.load(); }

    void startTransaction();
    void commit();
    void rollback();

    // Asks the client library to stop the statement this connection is
    // running. Takes no lock; any thread. Does nothing (false) when no
    // statement of this connection runs.
    bool abortOperation();
    // Asks the client library to stop the statement whose rows a streamed
    // result still reads from this connection. The caller holds the lock.
    bool abortStreamedRows();
    void ping();
    // Runs a text without parameters or data set; rows are read and dropped.
    // Returns the affected-row count (-1 when the library gives none).
    qint64 executeDirect(const QString &sql);

    IZDatabaseMetadata &metadata() noexcept { return FMetadata; }
    // Snapshots taken at connect (empty before).
    TZDatabaseInfo databaseInfo() const;
    QString clientVersion() const;
    QString serverVersion() const;
    TZServerProvider serverProvider() const;
    TZClientEncoding clientEncoding() const;
    QString loadedLibraryPath() const;
    // The server's current catalog (database); asks the server.
    QString currentCatalog();
    // IZDriverConnection::routineSearchPath; asks the server.
    QStringList routineSearchPath();
    QStringList catalogNames();
    QStringList tableNames(const QString &schemaPattern, const QString &tablePattern);
    // Messages the server sent beside results (notices, warnings) since the
    // last call, oldest first; each also goes to the SQL monitor.
    QStringList takeNotices();

    // The connection's critical section.
    TZConnectionLock &lock() noexcept { return FLock; }

    // --- For the layer's data sets and metadata (lock taken inside) ---
    void addOwner(IZResultOwner *owner);
    void removeOwner(IZResultOwner *owner);
    // Runs `work` as one statement: other owners' blocking cursors are
    // drained first, a manual-mode transaction begins, abort can reach it,
    // the transaction state is resynchronised afterwards, and a lost
    // connection is closed and reported. `sql` is for the monitor.
    void runStatement(IZResultOwner *requester, const QString &sql,
                      const std::function<void(IZDriverConnection &)> &work);
    // Runs `work` (fetching rows of a data set's cursor) under the lock;
    // abort reaches it and a lost connection is handled. Does nothing when
    // the connection is closed. With `wait` false it returns false at once
    // when another thread holds the lock.
    bool runFetch(const std::function<void()> &work, bool wait = true);
    TZDriverCapabilities capabilities() const;
    // The driver's call form of a procedure (IZDriverConnection::procedureCall).
    std::optional<TZProcedureCall> procedureCall(const TZProcedureDesc &procedure, bool returnsRows);
    TZResultTablePtr runMetadata(TZMetaRequest request, const TZMetaArgs &args);

private:
    IZDriverConnection &driverConnection() const;
    void drainOthers(IZResultOwner *requester, bool transactionEnd);
    // `ask`'s answer from the driver, under the lock with the other results
    // read; a lost connection is handled and raised.
    template <typename Ask>
    auto askServer(Ask ask);
    void beginIfNeeded(IZDriverConnection &driver);
    // `failed`: the statement raised; a transaction it ended was rolled back.
    void syncTransactionState(IZDriverConnection &driver, const QString &sql, bool failed = false);
    void handleLost();
    void closeHandle();
    void endTransaction(bool commit);
    void fire(const std::function<void()> &handler);
    void monitor(int category, const QString &text) const;
    void collectNotices(IZDriverConnection &driver);

    QString FProtocol;
    QString FLibraryLocation;
    TZProperties FProperties;
    QString FHostName;
    int FPort = 0;
    QString FDatabase;
    QString FUser;
    QString FPassword;
    bool FReadOnly = false;
    TZTransactIsolationLevel FIsolation = tiNone;
    QString FCatalog;
    bool FAutoCommit = true;
    bool FInTransaction = false;

    TZConnectionEvents FEvents;
    TZFormats FFormats;
    IZDatabaseMetadata FMetadata;
    mutable TZConnectionLock FLock;

    // The handle's owner; abort reads it without the lock, so it is replaced
    // atomically and stays alive while an abort uses it.
    std::atomic<std::shared_ptr<IZDriverConnection>> FDriver;
    std::atomic<bool> FConnected{false};
    std::atomic<int> FExecuting{0};

    QList<IZResultOwner *> FOwners;   // guarded by FLock
    QStringList FNotices;             // guarded by FLock
    mutable std::mutex FInfoMutex;    // guards the snapshots below, never held long
    TZDatabaseInfo FInfo;
    QString FClientVersion;
    QString FServerVersion;
    TZServerProvider FServerProvider = spUnknown;
    TZClientEncoding FEncoding;
    QString FLoadedLibraryPath;
};

// A database field as logs and captions show it: the values of its
// connection-string entries "PWD=..." and "Password=..." (any case, a braced
// value whole) replaced by "***".
QString MaskConnectionSecrets(const QString &ADatabase);
