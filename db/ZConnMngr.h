#pragma once

#include "core/settings/StorageInterface.h"
#include "db/ConnectString.h"
#include "db/DBOutputSource.h"
#include "db/IdentifierRules.h"
#include "db/LoginItem.h"
#include "db/ProtocolInfo.h"
#include "db/QueryTaskManager.h"
#include "db/SchemaLists.h"
#include "db/access/ZQuery.h"
#include "db/access/ZReadOnlyQuery.h"
#include "db/access/ZTypes.h"
#include "platform/Exception.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class IConnManagerUI;
class TBaseOptionHandler;
class QObject;
class TLoginListManager;
class TZConnection;

// What kind of object a name passed to IdentQuote stands for. Quoting is the
// same for every kind; the kind is kept for callers that name it.
enum TIdentifierKind { ikTable, ikProcedure, ikColumn, ikOther };

// Options of TZConnManager::GetZTableDictionary.
enum TTableListOption : quint8 { tloIncludeSys = 0x1, tloKeyIncludesSchema = 0x2 };
Q_DECLARE_FLAGS(TTableListOptions, TTableListOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TTableListOptions)

// A login that failed in a way the caller must hear of: "Could not logout
// current session.", "Login item not found in login list.", or a failed
// attempt raised with the text the user would have been shown.
class EConnManagerError : public Exception
{
public:
    using Exception::Exception;
};

// The connection manager: the one session of a program. It owns the session
// query manager (whose connection is the user's session), a metadata query
// manager that every login switches off, the profile of the session, the
// table of database types with their stored driver-library settings, and the
// schema and table caches.
//
// Logging on: Login by profile key (falling back to the dialog path of the
// installed IConnManagerUI), AttemptLogin for one profile on any connection
// (the profile editor's test uses a temporary one). Logging off: Logout, with
// the question about an open transaction (EndTransaction).
//
// Session services: state (Connected, the protocol, the server kind),
// current catalog and schema, queries bound to the session, transactions,
// keep-alive pings, server output (Oracle sessions), a diagnostics report,
// display formats, recovery from a lost connection and the forwarding of
// work to the session worker.
//
// Threads: everything here is for the UI thread, the thread that made the
// manager. Calls that talk to the server outside the worker (PingServer,
// GetConnectedSchema, QueueFreeDataSet, DBOutput*) take the session's
// critical section and so wait while a statement runs; AbortOperation takes
// no lock. Connection events caused on the worker (a transaction begun, a
// lost connection) reach the event members on the UI thread, posted.
//
// User interface: message boxes go through the dialog service; the
// client-library question, the login dialog and the beep through the
// installed IConnManagerUI (by default one without forms).
//
// Errors: login failures are shown (or raised with UseRaise) as described at
// each member; driver errors of the session services propagate as
// EZDatabaseError unless a member says it swallows them.
class TZConnManager : public IDBOutputSource
{
public:
    using TNotifyEvent = std::function<void(TZConnManager *)>;
    using TStatusTextEvent = std::function<void(TZConnManager *, const QString &)>;
    // A monotonic millisecond count.
    using TTickSource = std::function<quint64()>;

    TZConnManager();
    ~TZConnManager() override;
    TZConnManager(const TZConnManager &) = delete;
    TZConnManager &operator=(const TZConnManager &) = delete;

    // ---- Set-up (start-up and tests) ----

    // The shared store and key of the profiles and driver settings; by
    // default the application manager's common store and key. Profiles live
    // under "\Software\Olvarin\Keyfold\List", driver settings under the
    // shared key's section "DriverInfo".
    void SetSharedStorage(IOLStoragePtr AStorage, const QString &ACommonKey);
    // The options read here ("DisconnectTransactionAction", "ZCacheLobs");
    // by default the program's application options. Not owned.
    void SetOptionHandler(TBaseOptionHandler *AOptions) { FOptions = AOptions; }
    // Not owned; null restores the base implementation.
    void SetUI(IConnManagerUI *AUI);
    IConnManagerUI &UI() const { return *FUI; }
    // The clock of the ping interval (tests).
    void SetTickSource(TTickSource ATickSource);
    quint64 CurrentTick() const { return FTickSource(); }

    // ---- Database types and driver libraries ----

    TProtocolMap &ProtocolMap() const { return *FProtocolMap; }
    // Reads section "DriverInfo" under the storage lock (waiting without
    // limit): each value named by a display name of the map sets that entry's
    // DriverFile32, DriverFile64 and Properties from its D32, D64 and DPR
    // entries; other value names are ignored.
    void LoadProtocolProperties();
    // Writes D32, D64 and DPR of every Modified entry into its stored value,
    // keeping the value's other entries. Store errors raise.
    void SaveProtocolProperties();

    // ---- Logging on and off ----

    // Logs on: with a key, the stored profile of that key (LoginPw, when not
    // empty, replacing its password); without a key, or when that attempt
    // fails, the dialog path of the UI. A session that is open is logged out
    // first (with the transaction question). Raises EConnManagerError
    // "Could not logout current session." or "Login item not found in login
    // list."; callers learn the outcome from Connected().
    void Login(const QString &LoginKey, const QString &LoginPw = QString());
    // Configures AConn (null: a temporary connection, freed before
    // returning) from the profile and connects it, then runs the profile's
    // auto-script. True when the connection is connected at the end. With
    // UseRaise false failures are shown to the user and false returned; with
    // it set they raise EConnManagerError. An auto-script error is shown (or
    // raised) once and leaves the connection connected.
    bool AttemptLogin(TZConnection *AConn, const TLoginItem &ALoginItem, bool UseRaise);
    // The driver properties every keyed login starts from (buffer size,
    // per-protocol statement time-out and quoting).
    void SetConnectionProperties(TZConnection &AConn) const;
    // The session's catalog, schema and identifier rules, after a login.
    void ReadSessionInfo();
    // Switches the metadata manager off (all metadata work runs on the
    // session worker); errors are ignored.
    void SetupMetaManager();
    // Ends the session: with CheckTrans the open transaction is settled
    // first (EndTransaction), and false is returned when the user cancelled.
    // Waits for the session worker's queued items before disconnecting.
    bool Logout(bool CheckTrans);
    // Settles an open transaction before a disconnect, by the option
    // "DisconnectTransactionAction" ("Ask" when missing): commit, roll back,
    // or ask. False to cancel the disconnect (also for an option value it
    // does not know).
    bool EndTransaction();

    TLoginListManager &LoginListManager();
    TLoginItem &LoginItem() { return FLoginItem; }
    const TLoginItem &LoginItem() const { return FLoginItem; }
    int LoginCounter() const { return FLoginCounter.load(); }

    // ---- Session state ----

    bool Connected() const;
    bool ReadOnly() const;
    TZConnection &ZConn() const;
    TQueryManager &QueryManager() const { return *FQueryManager; }
    TQueryManager &MetaManager() const { return *FMetaManager; }
    // The profile's protocol display name, else the connection's protocol.
    QString GetOurProtocol() const;
    // S equals (ignoring case) the connection's protocol or GetOurProtocol.
    bool IsProtocol(const QString &S) const;
    TZServerProvider GetDBType() const;
    // Without a connection, true only for spUnknown.
    bool IsDBType(TZServerProvider ADBType) const;
    // For the program's exception handler: a lost connection is reconnected
    // and the user told so (naming a transaction whose work was lost, or the
    // reason the reconnect failed); true then. False for any other exception,
    // which the caller shows. Never raises.
    bool HandleException(const std::exception &E);

    // ---- Catalog and schema ----

    QString Catalog() const { return FQueryManager->CurrentCatalog(); }
    void SetCatalog(const QString &Value) { FQueryManager->SetCurrentCatalog(Value); }
    QString Schema() const { return FQueryManager->CurrentSchema(); }
    void SetSchema(const QString &Value) { FQueryManager->SetCurrentSchema(Value); }
    // Always empty.
    QString GetConnectedCatalog() const;
    // Asks the server for the current schema (PostgreSQL, MySQL, DuckDB,
    // Oracle, SQL Server); empty for others or when disconnected.
    QString GetConnectedSchema() override;
    void RefreshCurrentSchema();
    void ClearMetaCache(bool AAll);
    // The schema and table caches as they stand (filled lazily below).
    const QStringList &SchemaList() const { return FSchemaList; }
    const TSchemaObjectList &TableList() const { return FTableList; }

    // ---- Identifiers (names on the session's server) ----

    // ccUnchanged when the server supports mixed-case identifiers; else by
    // the option "TableCasePastes": exactly "Uppercase" gives ccUpper, exactly
    // "Lowercase" ccLower, anything else ccUnchanged.
    TCaseChange CaseChange() const;
    // Per-character upper or lower casing (the same under every locale).
    static QString ChangeCase(const QString &AInput, TCaseChange ACaseChange);
    // A name as it is pasted into SQL on this session: quoted by the
    // server's rules when needed (a quoted input is kept) and, when still
    // unquoted, cased by ACaseChange. While disconnected the input itself.
    QString IdentQuote(const QString &AInput, TIdentifierKind AInputType = ikTable,
                       TCaseChange ACaseChange = ccUnchanged) const;
    // The same for a name as the server's metadata gives it, which is never
    // taken for a name already quoted (TIdentifierRules::QuoteStoredName).
    QString QuoteStoredName(const QString &AName, TCaseChange ACaseChange = ccUnchanged) const;
    // See ::ParseIdentName (db/IdentifierRules.h); ParseTableName is the same.
    static void ParseIdentName(const QString &AInput, QString &Schema, QString &Table);
    static void ParseTableName(const QString &AInput, QString &Schema, QString &Table);
    // The table cache (loaded on first use) holds AInput, ignoring case.
    bool IsIdentATable(const QString &AInput);
    // The schema cache holds AInput, ignoring case; an empty cache is first
    // filled with the session's schema names (also on MySQL).
    bool IsIdentASchema(const QString &AInput);
    const TIdentifierRules &IdentifierRules() const { return FIdentRules; }

    // ---- Schema and table lists (UI thread; driver errors propagate) ----

    // The schema cache, filled when empty: catalog names for a MySQL
    // session, else schema names; sorted ignoring case, without repeats.
    QStringList GetSchemaList();
    // Table names quoted by IdentQuote (table kind, ACaseChange). With a
    // pattern (an empty schema pattern meaning the current schema) the names
    // come from the server and carry no object; without, from the table
    // cache (loaded on first use) with their objects. Pattern results never
    // touch the cache.
    TSchemaObjectList GetTableList(const QString &ASchemaPattern, const QString &ATablePattern,
                                   TCaseChange ACaseChange = ccUnchanged);
    // The same names as "schema.name" (the schema used: the pattern, or the
    // current schema; the name quoted as above; empty parts left out).
    // Takes the session's critical section, so it waits for a running
    // statement.
    QStringList GetTableListWithSchema(const QString &ASchemaPattern, const QString &ATablePattern,
                                       TCaseChange ACaseChange = ccUnchanged);
    // A fresh dictionary of the tables of ACatalog and ASchema (empty: any)
    // for completion, columns not loaded: rows whose type contains
    // "SEQUENCE" are left out, and those whose type contains "SYSTEM" unless
    // tloIncludeSys. Keys: "schema.name" with tloKeyIncludesSchema, else the
    // quoted name; one name in two schemas keeps its first row. One metadata
    // round trip under the session's critical section.
    std::unique_ptr<TZTableDictionary> GetZTableDictionary(const QString &ACatalog, const QString &ASchema,
                                                           TTableListOptions AOptions = {});
    // Refills the table cache with the tables and views (and synonyms) of
    // the current catalog and schema. Does not take the critical section.
    void LoadTableCache();
    // For a synonym (table type "SYNONYM", ignoring case): asks the server
    // (an Oracle dictionary query) for its target and sets the info's
    // synonym schema and table. False for anything else and on any error.
    bool ResolveSynonym(TDBTableInfo &ATableInfo);

    // ---- The database field of a profile ----

    // See ::ParseConnectString (db/ConnectString.h).
    static TConnectStringParts ParseConnectString(const QString &AProtocol, const QString &AConnString);
    // Lets the user build a database field for AProtocol with the dialog
    // that suits it, starting from AConnString; returns the new field, or
    // AConnString when nothing was chosen. A file dialog for SQLite and
    // DuckDB (and for any protocol while Ctrl is held); the ODBC prompt of
    // the installed UI (its password entry removed); for SQL Server, OLE DB
    // and ADO a message that the data-link dialog does not exist here; the
    // server-details question otherwise. AParent: the form asking, or null.
    QString BuildConnectString(QObject *AParent, const QString &AProtocol, const QString &AConnString);

    // ---- Queries (the caller owns them) ----

    std::unique_ptr<TZQuery> GetQuery() const;
    std::unique_ptr<TZReadOnlyQuery> GetQueryReadOnly() const;
    // "select * from <ATable>" with a limit of ARows in the session's
    // dialect; no limit for negative ARows or an unknown protocol.
    QString GetQueryWithLimit(const QString &ATable, int ARows) const;

    // ---- Transactions ----

    void TransactionStart();
    void TransactionCommit();
    void TransactionRollback();

    // ---- Keep-alive ----

    quint64 PingElapsedMS() const;
    // At most one round trip per second; errors propagate.
    void PingServer();

    // ---- Server output (Oracle) ----

    void DBOutputOpen() override;
    QString DBOutputUpdate() override;
    void DBOutputClose() override;

    // ---- The server output window ----

    // Makes the one server output window, owned by the main form; installed
    // by the program's window layer. Without one the window operations do
    // nothing.
    using TDBOutputFormFactory = std::function<IDBOutputForm *(TZConnManager &)>;
    void SetDBOutputFormFactory(TDBOutputFormFactory AFactory) { FDBOutputFormFactory = std::move(AFactory); }
    // Makes the window on first use, then shows it when hidden and hides it
    // when shown.
    void DBOutputFormToggle();
    // When the window exists and shows: fetches and appends pending output.
    void DBOutputFormUpdate();
    // When the window exists and shows: empties its text.
    void DBOutputClear();
    // The window while it exists (its owner may have destroyed it); null
    // before the first toggle.
    IDBOutputForm *DBOutputForm() const;

    // ---- Other ----

    QString GetDatabaseDiagnostics() const;
    void SetDefaultFormats(const QString &ADateFormat, const QString &ATimeFormat);
    // Asks the driver to stop the session's running statement. True also
    // when the protocol has no abort (OLE DB, ADO, Firebird, ODBC) and when
    // the request failed (beeped and logged).
    bool AbortOperation();

    // ---- Work for the session worker ----

    TWorkItemPtr QueueQuery(TZAbstractRODataset *Q, int ARecLimit, TDoneMethod DoneMethod,
                            TCancelEvent CancelEvent, int AFetchSize);
    TWorkItemPtr QueueCommand(TZAbstractRODataset *Q, TDoneMethod DoneMethod, TCancelEvent CancelEvent);
    TWorkItemPtr QueueSProc(TSProcInfo *SProcInfo, TDoneMethod DoneMethod, TCancelEvent CancelEvent,
                            int AFetchSize);
    TWorkItemPtr QueueFetch(TZAbstractRODataset *Q, TDoneMethod DoneMethod, TCancelEvent CancelEvent,
                            int AFetchSize);
    void QueueAProc(std::function<void()> AProc);
    TWorkItemPtr QueueMetaData(TOzMetaType MetaType, const QString &ACat, const QString &ASchema,
                               const QString &AName, TDoneMethod DoneMethod, TCancelEvent CancelEvent);
    TWorkItemPtr QueueMetaDataEx(TOzMetaType MetaType, const TSchemaObject *AObj, TDoneMethod DoneMethod,
                                 TCancelEvent CancelEvent);
    void QueueAMetaProc(std::function<void()> AProc);
    // Frees Q at once on this thread under the critical section; errors
    // while freeing are ignored.
    void QueueFreeDataSet(std::unique_ptr<TZAbstractRODataset> Q);

    // ---- Identifier rules (read after each login) ----

    bool DBCaseSensitive() const { return FIdentRules.CaseSensitive; }
    bool DBStoresUpper() const { return FIdentRules.StoresUpper; }
    bool DBStoresLower() const { return FIdentRules.StoresLower; }
    bool DBStoresMixed() const { return FIdentRules.StoresMixed; }
    const QString &DBQuoteDelim() const { return FIdentRules.QuoteDelim; }

    // ---- Events (on the UI thread; unassigned ones are skipped) ----

    TNotifyEvent DisconnectEvent;
    TNotifyEvent ConnectEvent;
    TStatusTextEvent SetStatusbarTextEvent;   // never raised by the manager
    TNotifyEvent StartTransactionEvent;
    TNotifyEvent CommitEvent;
    TNotifyEvent RollbackEvent;

private:
    void HookSessionEvents();
    void OnUiThread(std::function<void()> AProc);
    void Raise(const TNotifyEvent &AEvent);
    void ClearCaches();
    void StartSQLMonitor();
    void RunAutoScript(TZConnection &AConn, const TLoginItem &ALoginItem);
    bool AfterLogin();
    bool StopManager(TQueryManager &AManager);
    bool CacheLobsOnLoad() const;
    QString OptionValue(const QString &AName, const QString &ADefault, bool &AExists) const;
    IOLStoragePtr SharedStorage() const;
    QString DriverInfoKey() const;
    void StampPing() { FLastPingTick = FTickSource(); }
    void AddToSchemaCache(const QString &AName);
    QString EscapedSchemaPattern(const QString &ASchema) const;

    std::unique_ptr<TLoginListManager> FLoginListManager;
    TLoginItem FLoginItem;
    std::unique_ptr<TQueryManager> FQueryManager;
    std::unique_ptr<TQueryManager> FMetaManager;
    // Sorted ignoring case, no repeats.
    QStringList FSchemaList;
    TSchemaObjectList FTableList;
    std::unique_ptr<TProtocolMap> FProtocolMap;
    std::atomic<int> FLoginCounter{0};
    bool FDBOutputOpened = false;
    quint64 FLastPingTick = 0;
    bool FSQLMonitorStarted = false;
    TIdentifierRules FIdentRules;
    bool FUseMetaManager = false;

    // A transaction of the session is open, as its events tell; read when
    // the connection is lost (the layer has closed it by then).
    std::atomic<bool> FSessionInTransaction{false};
    std::atomic<bool> FLostInTransaction{false};

    IOLStoragePtr FSharedStorage;
    QString FCommonKey;
    bool FSharedStorageSet = false;
    TBaseOptionHandler *FOptions = nullptr;
    IConnManagerUI *FUI;
    TDBOutputFormFactory FDBOutputFormFactory;
    // Not owned; the guard tells when its owner destroyed it.
    IDBOutputForm *FDBOutputForm = nullptr;
    QPointer<QObject> FDBOutputFormGuard;
    std::unique_ptr<IConnManagerUI> FDefaultUI;
    TTickSource FTickSource;
    // Lives on the UI thread; events caused elsewhere are posted to it.
    std::unique_ptr<QObject> FContext;
};

// A session's name in the programs' window captions: the profile's key name,
// with the protocol name `AProtocol` in front unless the key name holds it
// (ignoring case); for a login without a key, the user name + "@" + the first
// ten characters of the database field, its secrets masked.
QString SessionCaption(const TLoginItem &AItem, const QString &AProtocol);

// The program's connection manager; null before the start-up made it.
TZConnManager *GetConnManager();
// Makes `manager` the program's (start-up and tests) and returns the one
// before it.
std::unique_ptr<TZConnManager> SetConnManager(std::unique_ptr<TZConnManager> manager);
