/*
 * Runs a database session from login to logout. A login fills FLoginItem, prepares the
 * connection's properties, connects, runs the login script and then reads the current schema and
 * identifier rules. The connection is reached through the query manager, whose worker runs the
 * queued statements, so direct requests to the server mostly take that manager's lock. Connection
 * events set the transaction flag on the thread that raised them and pass the rest to the UI
 * thread, where the cached lists are cleared and the program's handlers run.
 */
#include "db/ZConnMngr.h"

#include "core/app/AppManager.h"
#include "core/app/CmdLineUtils.h"
#include "core/dialogs/Dialogs.h"
#include "core/log/Logger.h"
#include "core/options/AppOptionHandler.h"
#include "core/settings/MutexUtils.h"
#include "core/text/ConvertUtils.h"
#include "core/text/SplitUtils.h"
#include "core/text/TextUtils.h"
#include "db/ConnManagerUI.h"
#include "db/DLLBitnessUtils.h"
#include "db/LoginListMngr.h"
#include "db/NVPList.h"
#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZSQLMonitor.h"
#include "platform/ShellFolders.h"
#include "sql/GenSQLUtils.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <chrono>

namespace {

const QString kLoginListKey = QStringLiteral("\\Software\\Olvarin\\Keyfold\\List");
const QString kDriverInfoSection = QStringLiteral("DriverInfo");

// A static inside the function is made on first use, so code that runs during start-up cannot meet
// it before it is constructed. GetConnManager and SetConnManager share it.
std::unique_ptr<TZConnManager> &globalManager()
{
    static std::unique_ptr<TZConnManager> manager;
    return manager;
}

// The steady clock does not follow changes of the system time, so setting the clock cannot upset
// the keep-alive interval.
quint64 steadyTickMs()
{
    using namespace std::chrono;
    return quint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The three forms in which the drivers report a client library that could
// not be loaded.
bool IsLibraryLoadFailure(const QString &AMessage)
{
    // The first phrase may stand anywhere but must match in case; the other two must open the
    // message, in upper or lower case.
    return AMessage.contains(QLatin1String(" is not a valid "))
           || AMessage.startsWith(QLatin1String("None of the dynamic libraries"), Qt::CaseInsensitive)
           || AMessage.startsWith(QLatin1String("Client-Library "), Qt::CaseInsensitive);
}

QString WrapLoginMessage(const QString &AMessage)
{
    // A message with line breaks of its own keeps its layout; only single-line text is wrapped.
    if (AMessage.contains(u'\n'))
        return AMessage;
    return WrapLongText(AMessage, QStringLiteral("\r\n"), TCharSet(u" \t-"), 70);
}

// Why an attempt failed, and whether it was the auto-script (which is never
// taken for a library that could not be loaded).
struct TAttemptFailure
{
    QString Message;
    bool FromAutoScript = false;
};

// Sets a failed login script apart from a failed connect: when this is thrown, the session is
// already open. AttemptLogin catches it by type.
class TAutoScriptError : public Exception
{
public:
    using Exception::Exception;
};

} // namespace

QString SessionCaption(const TLoginItem &AItem, const QString &AProtocol)
{
    // The database text is masked before it is cut to 10 characters. Cut first, a secret could
    // lose the part by which the masking recognises it.
    if (AItem.KeyName().isEmpty())
        return AItem.Username + u'@' + MaskConnectionSecrets(AItem.Database).left(10);
    // The protocol is put in front unless the name contains it in any case: "Sales" with "Oracle"
    // gives "Oracle Sales", while "oracle test" stays as it is. An empty protocol is contained in
    // every name, so it adds nothing.
    return AItem.KeyName().toUpper().contains(AProtocol.toUpper()) ? AItem.KeyName()
                                                                   : AProtocol + u' ' + AItem.KeyName();
}

TZConnManager *GetConnManager()
{
    return globalManager().get();
}

std::unique_ptr<TZConnManager> SetConnManager(std::unique_ptr<TZConnManager> manager)
{
    // After the swap the parameter holds the former manager, which goes back to the caller. It is
    // destroyed when the caller lets go of it, at which time the new one is already in place.
    std::swap(globalManager(), manager);
    return manager;
}

// ---------------------------------------------------------------------------
// Construction

TZConnManager::TZConnManager()
    : FQueryManager(std::make_unique<TQueryManager>())
    , FMetaManager(std::make_unique<TQueryManager>())
    , FProtocolMap(TProtocolMap::CreateDefault())
    , FDefaultUI(std::make_unique<IConnManagerUI>())
    , FTickSource(steadyTickMs)
    , FContext(std::make_unique<QObject>())
{
    // FUI starts at the built-in UI and SetUI returns to it on null, so the calls through FUI need
    // no null check. A UI passed to SetUI is not owned and has to outlive its use here.
    FUI = FDefaultUI.get();
    HookSessionEvents();
}

TZConnManager::~TZConnManager()
{
    // The output window calls back into this manager; it must not outlive it.
    delete FDBOutputFormGuard.data();
    // The session closes with its query manager below; nothing of this
    // object may hear of it any more.
    ZConn().events() = TZConnectionEvents();
    // The monitor is one instance for the whole process, so it is switched off only by a manager
    // that went through the start in StartSQLMonitor.
    if (FSQLMonitorStarted)
        TZSQLMonitor::instance().setActive(false);
    // Events still posted from the worker are dropped with the context.
    FContext.reset();
    // Reset by hand, so that the connections close while the remaining members still exist,
    // instead of at a moment set by the order of the declarations.
    FMetaManager.reset();
    FQueryManager.reset();
    FLoginListManager.reset();
}

void TZConnManager::SetSharedStorage(IOLStoragePtr AStorage, const QString &ACommonKey)
{
    FSharedStorage = std::move(AStorage);
    FCommonKey = ACommonKey;
    // A flag of its own is needed because null is a valid setting: it means no storage at all, and
    // SharedStorage then does not turn to the application's.
    FSharedStorageSet = true;
}

void TZConnManager::SetUI(IConnManagerUI *AUI)
{
    FUI = AUI ? AUI : FDefaultUI.get();
}

void TZConnManager::SetTickSource(TTickSource ATickSource)
{
    // PingElapsedMS calls the source without a check, so an empty one is replaced by the steady
    // clock.
    FTickSource = ATickSource ? std::move(ATickSource) : TTickSource(steadyTickMs);
}

IOLStoragePtr TZConnManager::SharedStorage() const
{
    if (FSharedStorageSet)
        return FSharedStorage;
    TOlvarinAppManager *app = GetAppManager();
    return app ? app->CommonStorage() : IOLStoragePtr();
}

QString TZConnManager::DriverInfoKey() const
{
    // Makes the same choice as SharedStorage, so that key and storage belong together. A common
    // key of "K" gives "K\DriverInfo".
    if (FSharedStorageSet)
        return FCommonKey + u'\\' + kDriverInfoSection;
    TOlvarinAppManager *app = GetAppManager();
    return app ? app->GetCommonKey(kDriverInfoSection) : QString();
}

bool TZConnManager::CacheLobsOnLoad() const
{
    // Options set on this manager come before the application's. With no handler, or with the
    // option missing, the answer is false.
    const TBaseOptionHandler *options = FOptions ? FOptions : GetAppOptionHandler();
    return options && options->Exists(QStringLiteral("ZCacheLobs"))
           && options->GetBooleanOption(QStringLiteral("ZCacheLobs"));
}

QString TZConnManager::OptionValue(const QString &AName, const QString &ADefault, bool &AExists) const
{
    const TBaseOptionHandler *options = FOptions ? FOptions : GetAppOptionHandler();
    // AExists lets the caller tell a missing option from one that holds the same text as the
    // default; EndTransaction asks the user in the first case.
    AExists = options && options->Exists(AName);
    return AExists ? options->GetOption(AName) : ADefault;
}

void TZConnManager::OnUiThread(std::function<void()> AProc)
{
    // The UI thread is the one the context object belongs to. A call from there runs before this
    // method returns; a call from another thread is queued, so by the time it runs the session may
    // have moved on from the state that caused it.
    if (QThread::currentThread() == FContext->thread()) {
        AProc();
        return;
    }
    QMetaObject::invokeMethod(FContext.get(), std::move(AProc), Qt::QueuedConnection);
}

void TZConnManager::Raise(const TNotifyEvent &AEvent)
{
    if (AEvent)
        AEvent(this);
}

void TZConnManager::HookSessionEvents()
{
    // The layer calls these on the thread that caused the event, with the
    // connection locked: the transaction flag is kept at once (a loss reads
    // it), everything that reaches the program runs on the UI thread.
    TZConnectionEvents &events = ZConn().events();
    // A new session starts without a transaction, with empty lists and with server output off,
    // since dbms_output is enabled for each session separately.
    events.afterConnect = [this] {
        FSessionInTransaction = false;
        OnUiThread([this] {
            ++FLoginCounter;
            ClearCaches();
            FDBOutputOpened = false;
            Log(QStringLiteral("Connect: ") + ZConn().user() + QStringLiteral(" : ")
                + MaskConnectionSecrets(ZConn().database()));
            Raise(ConnectEvent);
        });
    };
    // The connection still stands at this point, so DBOutputClose can send its statement if the
    // event comes on the UI thread. If it is queued from another thread, the connection may be
    // closed by then; IsDBType denies Oracle and nothing is sent.
    events.beforeDisconnect = [this] {
        FSessionInTransaction = false;
        OnUiThread([this] {
            Log(QStringLiteral("Disconnect"));
            DBOutputClose();
            Raise(DisconnectEvent);
        });
    };
    events.connectionLost = [this] {
        // Reads and clears the flag in one step. The old value is kept for HandleException, which
        // tells the user whether an open transaction went down with the connection.
        FLostInTransaction = FSessionInTransaction.exchange(false);
        Log(QStringLiteral("Connection Lost"));
        OnUiThread([this] { Raise(DisconnectEvent); });
    };
    events.startTransaction = [this] {
        FSessionInTransaction = true;
        OnUiThread([this] { Raise(StartTransactionEvent); });
    };
    events.commit = [this] {
        FSessionInTransaction = false;
        OnUiThread([this] { Raise(CommitEvent); });
    };
    events.rollback = [this] {
        FSessionInTransaction = false;
        OnUiThread([this] { Raise(RollbackEvent); });
    };
}

void TZConnManager::ClearCaches()
{
    FSchemaList.clear();
    FTableList.clear();
}

// ---------------------------------------------------------------------------
// Driver settings

void TZConnManager::LoadProtocolProperties()
{
    const IOLStoragePtr storage = SharedStorage();
    if (!storage)
        return;
    const QString key = DriverInfoKey();
    TRegWriteLockScope lock;
    // Without the lock the settings in memory stay as they are and the caller is not told. Once
    // acquired, the lock is held until the method returns.
    if (!lock.Acquired())
        return;
    QStringList names;
    storage->GetValueNames(key, names);
    for (const QString &name : std::as_const(names)) {
        // A stored name that the protocol map does not have is passed over, so loading adds no
        // protocols.
        TProtocolInfo *info = FProtocolMap->Find(name);
        if (!info)
            continue;
        TOlvarinNVPList list;
        list.LoadFromCommaList(storage->ReadString(key, name, QString()), true);
        // Replaces what the map held for this protocol. Modified is not set, so values that were
        // just loaded are not written back by the next save.
        info->DriverFile32 = list.GetValue(QStringLiteral("D32"));
        info->DriverFile64 = list.GetValue(QStringLiteral("D64"));
        info->Properties = list.GetValue(QStringLiteral("DPR"));
    }
}

void TZConnManager::SaveProtocolProperties()
{
    const IOLStoragePtr storage = SharedStorage();
    if (!storage)
        return;
    const QString key = DriverInfoKey();
    TRegWriteLockScope lock;
    if (!lock.Acquired())
        return;
    for (int i = 0; i < FProtocolMap->Count(); ++i) {
        const TProtocolInfo &info = FProtocolMap->At(i);
        // Unchanged protocols are left out, which keeps their built-in settings from being written
        // to the storage.
        if (!info.Modified)
            continue;
        const QString &name = FProtocolMap->KeyAt(i);
        TOlvarinNVPList list;
        // The stored list is read again and changed in place, so that entries other than the three
        // set here are carried over into the new text.
        list.LoadFromCommaList(storage->ReadString(key, name, QString()), true);
        list.SetValue(QStringLiteral("D32"), info.DriverFile32);
        list.SetValue(QStringLiteral("D64"), info.DriverFile64);
        list.SetValue(QStringLiteral("DPR"), info.Properties);
        storage->WriteString(key, name, list.GetCommaList());
    }
}

// ---------------------------------------------------------------------------
// Logging on

void TZConnManager::SetConnectionProperties(TZConnection &AConn) const
{
    TZProperties &props = AConn.properties();
    // Starts from an empty list, so nothing set for the previous session's database carries over.
    // This has to run before AttemptLogin, which adds the driver's and the login item's own
    // properties to the same list.
    props.clear();
    props.setValue(QStringLiteral("internal_buffer_size"), QString::number(1048576));
    // The name comes from FLoginItem when that is filled, so Login copies the item before it calls
    // this. Otherwise the settings would follow the protocol of the session before.
    const QString protocol = GetOurProtocol().toUpper();
    if (protocol == u"ORACLE") {
        props.setValue(QStringLiteral("BlobPrefetchSize"), QString::number(32768));
        props.setValue(QStringLiteral("OCIMultiThreaded"), QStringLiteral("True"));
        props.setValue(QStringLiteral("codepage"), QStringLiteral("UTF16"));
    }
    // ODBC counts by its first letters, so a name such as "ODBC_W" matches too. These protocols
    // get both the timeout and the quote character below, while SQLSERVER gets the timeout alone.
    const bool oleDbLike = protocol == u"OLEDB" || protocol == u"ADO" || protocol.startsWith(u"ODBC");
    if (oleDbLike || protocol == u"SQLSERVER")
        props.setValue(QStringLiteral("StatementTimeOut"), QStringLiteral("120"));
    if (oleDbLike)
        props.setValue(QStringLiteral("identifier_quotes"), QStringLiteral("\""));
}

void TZConnManager::RunAutoScript(TZConnection &AConn, const TLoginItem &ALoginItem)
{
    // The text is cut at each semicolon, whatever surrounds it. "set a 1; ;set b 2" gives three
    // pieces: the blank one is skipped and ran ends at 2.
    const QStringList pieces = ALoginItem.AutoScript.split(u';');
    const QString kind = AConn.protocol().toUpper();
    int ran = 0;
    try {
        for (const QString &piece : pieces) {
            const QString sql = piece.trimmed();
            if (sql.isEmpty())
                continue;
            TZQuery query;
            query.setConnection(&AConn);
            // Script pieces are sent as written; a ":" in them is no marker.
            query.setParamCheck(false);
            query.setSQL(sql);
            ++ran;
            // Statements that return rows have to be opened and the others executed. The rows are
            // not used, and the query goes away at the end of each round, before the next piece
            // runs.
            if (StatementReturnsRows(sql, kind))
                query.open();
            else
                query.execSQL();
        }
        // Without auto-commit the script's changes would stay in an open transaction and could be
        // undone by the user's first rollback. They are committed, and a new transaction is begun
        // if the commit left none open. A script of blank pieces skips this step.
        if (ran > 0 && !AConn.autoCommit()) {
            AConn.commit();
            if (!AConn.autoCommit() && !AConn.inTransaction())
                AConn.startTransaction();
        }
    } catch (const std::exception &) {
        throw TAutoScriptError(CurrentExceptionMessage());
    }
}

// Returns whether the connection is open at the end. With a null AConn the attempt is a mere test,
// because its temporary connection closes on return. UseRaise chooses between an exception and a
// dialog for the report. One failure gives neither: when the user picks another driver file, the
// result is simply false.
bool TZConnManager::AttemptLogin(TZConnection *AConn, const TLoginItem &ALoginItem, bool UseRaise)
{
    // The temporary connection goes on every path out of here.
    std::unique_ptr<TZConnection> temporary;
    if (!AConn) {
        temporary = std::make_unique<TZConnection>();
        AConn = temporary.get();
    }
    TZConnection &conn = *AConn;
    // Removes the driver file of an earlier attempt, which may belong to another protocol. If none
    // is set below, the location stays empty and the library is looked for in the system path.
    conn.setLibraryLocation(QString());

    TProtocolInfo *info = FProtocolMap->Find(ALoginItem.Protocol);
    TAttemptFailure failure;
    bool failed = false;
    try {
        if (info) {
            conn.setProtocol(info->ZeosName);
            // PickDriverDLL takes both paths in one text, the 32-bit one first. With only a 64-bit
            // path "C:\db\x.dll" the text is "|C:\db\x.dll"; with neither it is a bare "|" and no
            // location is set.
            const QString joined = info->DriverFile32 + u'|' + info->DriverFile64;
            if (joined != u"|")
                conn.setLibraryLocation(PickDriverDLL(joined, u'|'));
            // The MySQL client loads authentication plugins from this directory, taken to lie
            // beside the library: "/opt/my/client.so" gives "/opt/my/plugin". The library location
            // must therefore be settled first.
            if (conn.isProtocol(QStringLiteral("mysql")) && !conn.libraryLocation().isEmpty())
                conn.properties().setValue(QStringLiteral("MYSQL_PLUGIN_DIR"),
                                           QFileInfo(conn.libraryLocation()).path() + QStringLiteral("/plugin"));
            TOlvarinNVPList protocolProps;
            protocolProps.LoadFromCommaList(info->Properties, true);
            // These pairs, and the login item's lines after them, are added to what
            // SetConnectionProperties prepared; the list is not cleared here.
            for (const QString &pair : protocolProps.Items())
                conn.properties().addPair(pair);
            for (const QString &line : SplitLines(ALoginItem.DBProps)) {
                if (!line.isEmpty())
                    conn.properties().addPair(line);
            }
        } else {
            // A protocol missing from the map is handed to the layer under its own name. No driver
            // file is set, and neither driver properties nor the item's DBProps are added.
            conn.setProtocol(ALoginItem.Protocol);
        }

        conn.setUser(ALoginItem.Username);
        conn.setPassword(ALoginItem.Password());
        const TConnectStringParts parts = ALoginItem.ParseDatabase();
        bool portOk = false;
        // Spaces around the number are allowed, but empty text fails the conversion. The parsed
        // parts must therefore carry a port even for a database that has no use for one.
        const int port = parts.Port.trimmed().toInt(&portOk);
        // Said without the conversion error's wording, which would read as
        // a library that could not be loaded.
        if (!portOk)
            throw EConnManagerError(QStringLiteral("The port \"%1\" is not a number.").arg(parts.Port));
        conn.setHostName(parts.Host);
        conn.setPort(port);
        conn.setDatabase(parts.Database);
        conn.setReadOnly(ALoginItem.ReadOnly);
        conn.setTransactIsolationLevel(ALoginItem.IsolationLevel);
        conn.setAutoCommit(ALoginItem.AutoCommit);

        conn.connect();
        // Connecting was traffic in itself, so the keep-alive interval starts anew here.
        StampPing();
        try {
            RunAutoScript(conn, ALoginItem);
        } catch (const TAutoScriptError &e) {
            // With UseRaise the error goes on to the outer handler and ends the attempt, marked so
            // that its text is not searched for library failures. Without it the user is told and
            // the login stands, since the session is open.
            if (UseRaise) {
                failure.FromAutoScript = true;
                throw;
            }
            ShowMessageDialog(QStringLiteral("Error in login autoscript: ") + QStringLiteral("\r\n") + e.message(),
                              mtInformation, mbOK, mbOK);
        }
    } catch (const std::exception &) {
        failed = true;
        // The function takes no argument, so it has to be called while the exception is being
        // handled. The dialogs wait until the handler has been left.
        failure.Message = CurrentExceptionMessage();
    }

    if (failed) {
        QString message = WrapLoginMessage(failure.Message);
        // The test reads the unwrapped text, because wrapping could put a line break inside one of
        // the phrases that IsLibraryLoadFailure looks for.
        if (!failure.FromAutoScript && IsLibraryLoadFailure(failure.Message)) {
            const QString samples = info ? info->SampleDriverFiles : QString();
            const QString location = conn.libraryLocation();
            // A location means that a chosen file did not load; without one, the search in the
            // system path found nothing usable. The advice to the user differs accordingly.
            if (!location.isEmpty())
                message = QStringLiteral("Error: Could not load the database driver \"%1\". Make sure it points to "
                                         "the correct file and is %2. The correct driver file for %3 is often named %4.")
                              .arg(location, QStringLiteral("64-bit"), ALoginItem.Protocol, samples);
            else
                message = QStringLiteral("Error: Could not find a %1 database driver for %2 in the system path. "
                                         "The correct driver file for %3 is often named %4.")
                              .arg(QStringLiteral("64-bit"), ALoginItem.Protocol, ALoginItem.Protocol, samples);
            // Only native protocols offer the choice of another file. After a choice the message
            // is dropped and no second attempt is made here: the connection is still closed, the
            // result is false, and Login goes on to its dialog, where the new file can be tried.
            if (info && info->IsNative) {
                QString driverFile = location;
                if (FUI->AskDriverFile(message, ALoginItem.Protocol, samples, driverFile)) {
                    info->DriverFile64 = driverFile;
                    // Has to be set before the save, which skips protocols without it.
                    info->Modified = true;
                    SaveProtocolProperties();
                    message.clear();
                }
            }
        }
        if (!message.isEmpty()) {
            if (UseRaise)
                throw EConnManagerError(message);
            ShowMessageDialog(message, mtInformation, mbOK, mbOK);
        }
    }
    return conn.connected();
}

void TZConnManager::StartSQLMonitor()
{
    // Logging is asked for by the SQLLog command-line parameter. The flag is set before the work
    // begins, so a start that fails is not repeated at each later login.
    if (FSQLMonitorStarted || !CLManager().CLParamExists(QStringLiteral("SQLLog")))
        return;
    FSQLMonitorStarted = true;
    TOlvarinAppManager *app = GetAppManager();
    const QString appName = app ? app->AppName() : QCoreApplication::applicationName();
    const QString folder = ShellFolders::roamingAppData() + QStringLiteral("/Olvarin Software/") + appName;
    const QString fileName = folder + QStringLiteral("/DBLog") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
                             + QStringLiteral(".log");
    QDir().mkpath(folder);
    // The name changes with the day alone, so a second run on the same day drops the first run's
    // log and begins an empty one.
    QFile::remove(fileName);
    // Statements may carry passwords: the log is the user's alone.
    {
        // The permissions are narrowed while the file is still empty. The inner block closes it
        // before the monitor opens it by name.
        QFile file(fileName);
        if (file.open(QIODevice::WriteOnly))
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    TZSQLMonitor &monitor = TZSQLMonitor::instance();
    monitor.setFileName(fileName);
    monitor.setAutoSave(true);
    if (!monitor.setActive(true))
        Log(QStringLiteral("The SQL log could not be opened: ") + fileName);
}

TLoginListManager &TZConnManager::LoginListManager()
{
    // The list is loaded on first use, with the storage in force at that moment; a
    // SetSharedStorage call after that does not change it. The member is set once Load has
    // returned, so if Load throws, the next call begins again instead of finding a half-filled
    // list.
    if (!FLoginListManager) {
        auto manager = std::make_unique<TLoginListManager>(SharedStorage());
        manager->RegPath = kLoginListKey;
        manager->Load();
        FLoginListManager = std::move(manager);
    }
    return *FLoginListManager;
}

bool TZConnManager::AfterLogin()
{
    // The login dialog's word alone is not enough: the steps below question the server and need an
    // open session.
    if (!Connected())
        return false;
    ReadSessionInfo();
    SetupMetaManager();
    return true;
}

void TZConnManager::Login(const QString &LoginKey, const QString &LoginPw)
{
    StartSQLMonitor();
    TLoginListManager &list = LoginListManager();

    if (!LoginKey.isEmpty()) {
        // The running session ends first, with its open transaction settled. If the user cancels
        // that question, the exception leaves here with the old session still open and FLoginItem
        // unchanged.
        if (Connected() && !Logout(true))
            throw EConnManagerError(QStringLiteral("Could not logout current session."));
        FLoginItem.Clear();
        TLoginItem *found = list.GetLoginItem(LoginKey);
        if (!found)
            throw EConnManagerError(QStringLiteral("Login item not found in login list."));
        // The item is copied through its text form, so the session has one of its own and a
        // password given for this login is not put into the stored list.
        FLoginItem.SetAsString(found->AsString());
        if (!LoginPw.isEmpty())
            FLoginItem.SetLoginPassword(LoginPw);
        SetConnectionProperties(ZConn());
        if (AttemptLogin(&ZConn(), FLoginItem, false)) {
            AfterLogin();
            return;
        }
    }
    // Reached with an empty key, or after a direct attempt that did not connect. The dialog gets
    // the same key and password to start from.
    if (FUI->DialogLogin(*this, LoginKey, LoginPw))
        AfterLogin();
}

void TZConnManager::ReadSessionInfo()
{
    // MySQL makes no difference between a schema and a database, so its current database becomes
    // the catalog and the schema stays empty. With database "shop" the pair is "shop" and empty; a
    // PostgreSQL session in "public" gives an empty catalog and "public".
    if (FLoginItem.Protocol.compare(QLatin1String("MySQL"), Qt::CaseInsensitive) != 0) {
        SetCatalog(GetConnectedCatalog());
        SetSchema(GetConnectedSchema());
    } else {
        SetCatalog(GetConnectedSchema());
        SetSchema(QString());
    }
    // Asked again because the requests above may have met a lost connection. In that case the
    // identifier rules stay as they were.
    if (!ZConn().connected())
        return;
    FIdentRules = TIdentifierRules::FromDatabaseInfo(ZConn().databaseInfo());
}

void TZConnManager::SetupMetaManager()
{
    // With the flag off, the metadata methods below use the session's own queue. A second
    // connection left open is closed, and an error in doing so is dropped, as it must not spoil a
    // login that has succeeded.
    FUseMetaManager = false;
    try {
        if (FMetaManager->ZConn().connected())
            FMetaManager->ZConn().disconnect();
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------
// Logging off

bool TZConnManager::StopManager(TQueryManager &AManager)
{
    // The queue is dealt with before the connection its worker uses is closed.
    AManager.StartQueue(false);
    AManager.ZConn().disconnect();
    // Cleared so that the connection object does not hold the password between sessions;
    // AttemptLogin sets it again.
    AManager.ZConn().setPassword(QString());
    return true;
}

bool TZConnManager::Logout(bool CheckTrans)
{
    bool result = true;
    if (Connected()) {
        // With CheckTrans, an open transaction can stop the logout: both connections then stay
        // open and the result is false. Without it, what becomes of the transaction is left to the
        // disconnect.
        if (CheckTrans)
            result = EndTransaction();
        if (result)
            StopManager(*FQueryManager);
    }
    // Stands outside the check above, so the metadata connection is closed even if the main one is
    // already gone.
    if (result && FMetaManager->ZConn().connected())
        StopManager(*FMetaManager);
    return result;
}

bool TZConnManager::EndTransaction()
{
    // True here means that nothing stands in the way of a logout, which also holds without a
    // session or a transaction.
    if (!Connected() || !ZConn().inTransaction())
        return true;
    bool exists = false;
    // Compared in capitals, so "commit" works like "COMMIT". A missing option asks the user, while
    // one with an unknown or empty value returns false below: nothing is committed or rolled back
    // and the session stays open.
    const QString action = OptionValue(QStringLiteral("DisconnectTransactionAction"), QString(), exists).toUpper();
    bool commit = false;
    if (!exists || action == u"ASK") {
        // The standard buttons get new captions but keep their results: Yes stands for Commit and
        // No for Rollback. Whatever else closes the dialog counts as Cancel.
        const TModalResult answer = ShowMessageDialogEx(
            QStringLiteral("There is an existing transaction.  What would you like to do with it?"), mtInformation,
            mbYes | mbNo | mbCancel, {QStringLiteral("Commit"), QStringLiteral("Rollback"), QStringLiteral("Cancel")},
            mbYes, QStringLiteral("Transaction"));
        if (answer == mrYes)
            commit = true;
        else if (answer != mrNo)
            return false;
    } else if (action == u"COMMIT") {
        commit = true;
    } else if (action != u"ROLLBACK") {
        return false;
    }
    if (commit)
        ZConn().commit();
    else
        ZConn().rollback();
    return true;
}

// ---------------------------------------------------------------------------
// Session state

bool TZConnManager::Connected() const
{
    return ZConn().connected();
}

bool TZConnManager::ReadOnly() const
{
    return ZConn().readOnly();
}

TZConnection &TZConnManager::ZConn() const
{
    // This const method hands out a connection that can be changed, because the constness of the
    // manager does not reach through the pointer to FQueryManager.
    return FQueryManager->ZConn();
}

QString TZConnManager::GetOurProtocol() const
{
    // The login item carries the name under which the protocol map lists the driver, and the layer
    // may call it something else, since AttemptLogin sets ZeosName there. The layer's name serves
    // while the item is empty.
    return FLoginItem.Protocol.isEmpty() ? ZConn().protocol() : FLoginItem.Protocol;
}

bool TZConnManager::IsProtocol(const QString &S) const
{
    // Either name will do, so callers need not know whether they hold the layer's name or the
    // login item's.
    return ZConn().isProtocol(S) || GetOurProtocol().compare(S, Qt::CaseInsensitive) == 0;
}

TZServerProvider TZConnManager::GetDBType() const
{
    return ZConn().serverProvider();
}

bool TZConnManager::IsDBType(TZServerProvider ADBType) const
{
    // Without a connection there is no server to name, so only spUnknown matches. After a
    // disconnect IsDBType(spOracle) is false, which the server output methods rely on.
    if (!ZConn().connected())
        return ADBType == spUnknown;
    return GetDBType() == ADBType;
}

bool TZConnManager::HandleException(const std::exception &E)
{
    // False leaves the exception to the caller. A lost connection gives true even if the reconnect
    // fails, because the user has been told of it here; callers that need a session must check
    // Connected.
    if (!dynamic_cast<const EZSQLConnectionLost *>(&E))
        return false;
    // The layer closed the session when it met the loss; what was open then
    // is gone with it, and the auto-script does not run again.
    const bool lostTransaction = FLostInTransaction.exchange(false);
    try {
        ZConn().reconnect();
        QString message = QStringLiteral("The connection to the database was lost and has been re-established.");
        if (lostTransaction)
            message += QStringLiteral("\r\n\r\nThe open transaction was lost: its changes were not committed.");
        message += QStringLiteral("\r\n\r\nSession settings made after the login (such as those of the login "
                                  "autoscript) are not restored.");
        ShowMessageDialog(message, mtWarning, mbOK, mbOK);
    } catch (const std::exception &) {
        const QString reason = CurrentExceptionMessage();
        Log(QStringLiteral("Reconnect failed: ") + reason);
        // Guarded by itself, so that a dialog that throws does not turn a loss already dealt with
        // into a second exception.
        try {
            ShowMessageDialog(QStringLiteral("The connection to the database was lost and could not be "
                                             "re-established:\r\n")
                                  + reason,
                              mtError, mbOK, mbOK);
        } catch (...) {
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Catalog and schema

QString TZConnManager::GetConnectedCatalog() const
{
    // Empty for each kind of database. ReadSessionInfo fills the MySQL catalog from
    // GetConnectedSchema instead.
    return QString();
}

QString TZConnManager::GetConnectedSchema()
{
    if (!Connected())
        return QString();
    TZConnection &conn = ZConn();
    // Held until the method returns, because the worker uses the same connection for its
    // statements.
    std::lock_guard guard(FQueryManager->ZCrit());
    const QString protocol = conn.protocol().toUpper();
    const auto currentSchemaQuery = [this](const QString &sql) {
        std::unique_ptr<TZQuery> query = GetQuery();
        query->setParamCheck(false);
        query->setSQL(sql);
        query->open();
        // An answer without rows gives empty text, as does a database kind that is not handled
        // below.
        return query->eof() ? QString() : query->fieldByName(QStringLiteral("CURRENT_SCHEMA")).asString();
    };
    // DuckDB and Oracle start from the connection's catalog property, which
    // the server's answer then replaces; errors give empty text.
    if (protocol == u"DUCKDB") {
        try {
            return currentSchemaQuery(QStringLiteral("select current_schema() as CURRENT_SCHEMA"));
        } catch (const std::exception &) {
            return QString();
        }
    }
    if (protocol == u"ORACLE") {
        try {
            return conn.currentCatalog();
        } catch (const std::exception &) {
            return QString();
        }
    }
    // From here on errors are not caught, unlike for the two kinds above, so a lost connection
    // reaches the caller as an exception.
    if (protocol == u"MYSQL")
        return conn.currentCatalog();
    if (protocol == u"POSTGRESQL")
        return currentSchemaQuery(QStringLiteral("select current_schema() as CURRENT_SCHEMA"));
    if (protocol == u"OLEDB") {
        QString schema = conn.currentCatalog();
        // OLE DB can stand before different servers. SQL Server is asked for its schema, so
        // catalog "Sales" may give "dbo"; for other servers the catalog itself is the answer.
        if (conn.serverProvider() == spMSSQL)
            schema = currentSchemaQuery(QStringLiteral("select schema_name() as CURRENT_SCHEMA"));
        return schema;
    }
    return QString();
}

void TZConnManager::RefreshCurrentSchema()
{
    // The lists are dropped before the server is asked, so that a failed request leaves them empty
    // and not filled from the former schema.
    ClearCaches();
    SetSchema(GetConnectedSchema());
    ClearMetaCache(true);
}

void TZConnManager::ClearMetaCache(bool AAll)
{
    // The layer keeps no metadata cache: every request reaches the server,
    // so there is nothing to drop, for one schema or for all.
    Q_UNUSED(AAll);
    ZConn().metadata().clearCache();
    if (FUseMetaManager && FMetaManager->ZConn().connected())
        FMetaManager->ZConn().metadata().clearCache();
}

// ---------------------------------------------------------------------------
// Queries

namespace {

void SetLobCacheMode(TZAbstractRODataset &AQuery, bool ACacheOnLoad)
{
    // OnLoad brings large values in together with their rows; OnAccess waits until a value is
    // asked for, which needs the connection at that later time.
    AQuery.properties().setValue(QStringLiteral("LobCacheMode"),
                                 ACacheOnLoad ? QStringLiteral("OnLoad") : QStringLiteral("OnAccess"));
}

} // namespace

std::unique_ptr<TZQuery> TZConnManager::GetQuery() const
{
    auto query = std::make_unique<TZQuery>();
    query->setConnection(&ZConn());
    SetLobCacheMode(*query, CacheLobsOnLoad());
    // Rows already read stay usable after the session ends, so a result on show does not vanish
    // with the connection.
    query->setKeepDataOnDisconnect(true);
    return query;
}

std::unique_ptr<TZReadOnlyQuery> TZConnManager::GetQueryReadOnly() const
{
    auto query = std::make_unique<TZReadOnlyQuery>();
    query->setConnection(&ZConn());
    // UseResult makes the MySQL client hand rows over as they arrive instead of storing the whole
    // result first. It saves memory, but the connection is taken up until the rows are read or the
    // query is closed.
    if (ZConn().isProtocol(QStringLiteral("mysql")))
        query->properties().setValue(QStringLiteral("UseResult"), QStringLiteral("True"));
    SetLobCacheMode(*query, CacheLobsOnLoad());
    return query;
}

QString TZConnManager::GetQueryWithLimit(const QString &ATable, int ARows) const
{
    const QString plain = QStringLiteral("select * from ") + ATable;
    // A negative count means no limit, while 0 is a real limit that gives no rows. ATable goes
    // into the text as it is, so the caller does any quoting.
    if (ARows < 0)
        return plain;
    const QString rows = QString::number(ARows);
    // For table T and 10 rows this gives "select * from T LIMIT 10", and for SQL Server "select
    // top 10 * from T". IsProtocol also accepts the login item's name, so the right form is found
    // when the layer uses another.
    if (IsProtocol(QStringLiteral("MYSQL")) || IsProtocol(QStringLiteral("SQLITE")) || IsProtocol(QStringLiteral("DUCKDB"))
        || IsProtocol(QStringLiteral("POSTGRESQL")))
        return plain + QStringLiteral(" LIMIT ") + rows;
    if (IsProtocol(QStringLiteral("ORACLE")))
        return plain + QStringLiteral(" FETCH FIRST ") + rows + QStringLiteral(" ROWS ONLY");
    if (IsProtocol(QStringLiteral("SQLSERVER")))
        return QStringLiteral("select top ") + rows + QStringLiteral(" * from ") + ATable;
    if (IsProtocol(QStringLiteral("FIREBIRD")))
        return plain + QStringLiteral(" ROWS ") + rows;
    // For other protocols the count does not appear in the statement, so a caller that needs a
    // limit has to stop the fetch itself.
    return plain;
}

// ---------------------------------------------------------------------------
// Transactions

void TZConnManager::TransactionStart()
{
    // A call inside an open transaction does nothing, so one already under way is neither nested
    // nor replaced.
    if (!ZConn().inTransaction())
        ZConn().startTransaction();
}

// In auto-commit mode only a transaction the session's own statements began
// (BEGIN, as the server reports it) is open, and the user's COMMIT or
// ROLLBACK is meant for it.
void TZConnManager::TransactionCommit()
{
    TZConnection &conn = ZConn();
    if (conn.autoCommit() && !conn.inTransaction())
        return;
    conn.commit();
    // Without auto-commit the session is meant to go on inside a transaction, so the next one
    // starts here unless the connection has already begun it.
    if (!conn.autoCommit() && !conn.inTransaction())
        conn.startTransaction();
}

void TZConnManager::TransactionRollback()
{
    TZConnection &conn = ZConn();
    if (conn.autoCommit() && !conn.inTransaction())
        return;
    conn.rollback();
    // Written after the rollback has returned, so one that failed does not show up in the log as
    // done.
    Log(QStringLiteral("Rollback"));
    if (!conn.autoCommit() && !conn.inTransaction())
        conn.startTransaction();
}

// ---------------------------------------------------------------------------
// Keep-alive

quint64 TZConnManager::PingElapsedMS() const
{
    // The result is unsigned: a source that ran backwards would give a huge number and make a ping
    // due at once.
    return FTickSource() - FLastPingTick;
}

void TZConnManager::PingServer()
{
    // At exactly 1000 ms nothing happens; at 1001 the ping goes on. Queued queries stamp the same
    // clock, so a session kept busy is not pinged in between.
    if (PingElapsedMS() <= 1000)
        return;
    FUI->SystemInUse();
    // Stamped before the server is asked, so a ping that fails is not repeated at the next call.
    // Without a session the interval holds as well.
    StampPing();
    if (!Connected())
        return;
    TZConnection &conn = ZConn();
    std::lock_guard guard(FQueryManager->ZCrit());
    const QString protocol = conn.protocol().toUpper();
    // The answer is not used; the request just has to reach the server. Protocols with neither a
    // ping call here nor the SQL Server statement get a table list request for one fixed name.
    if (protocol == u"MYSQL" || protocol == u"ORACLE" || protocol == u"POSTGRESQL")
        conn.ping();
    else if (conn.serverProvider() == spMSSQL)
        conn.executeDirect(QStringLiteral("select current_timestamp"));
    else
        conn.tableNames(QString(), QStringLiteral("ZPINGZ"));
}

// ---------------------------------------------------------------------------
// Server output

void TZConnManager::DBOutputOpen()
{
    // The dbms_output package belongs to Oracle, and the flag turns a repeated call into nothing.
    // It is set once the statement has succeeded, so after a failure, which stays silent, the next
    // call tries again.
    if (FDBOutputOpened || !IsDBType(spOracle))
        return;
    std::lock_guard guard(FQueryManager->ZCrit());
    try {
        ZConn().executeDirect(QStringLiteral("begin dbms_output.enable(20000); end;"));
        FDBOutputOpened = true;
    } catch (const std::exception &) {
    }
}

QString TZConnManager::DBOutputUpdate()
{
    if (!FDBOutputOpened || !IsDBType(spOracle))
        return QString();
    std::lock_guard guard(FQueryManager->ZCrit());
    QStringList lines;
    std::unique_ptr<TZQuery> query = GetQuery();
    // The parameter check stays on for this query, since the two names have to become parameters
    // for the server to fill.
    query->setSQL(QStringLiteral("begin dbms_output.get_line(:MyLine, :MyStatus); end;"));
    // Found by their order in the statement, the line first and the status second. The references
    // are kept across the loop, where each run puts new values into the same two parameters.
    TZParam &line = query->params()[0];
    TZParam &status = query->params()[1];
    line.setParamType(ptOutput);
    line.setDataType(ftString);
    status.setParamType(ptOutput);
    status.setDataType(ftInteger);
    for (;;) {
        // Each run takes one line from the server's buffer. Status 0 means a line was there and 1
        // that none was left: with two lines waiting, the statement runs three times, with 0, 0
        // and 1.
        query->execSQL();
        lines.append(line.asString());
        // A status the driver did not hand back ends the read as well: the
        // loop must not spin on a value that never changes.
        if (status.isNull() || status.value().toInt() != 0)
            break;
    }
    QString text;
    for (const QString &l : std::as_const(lines))
        text += l + QStringLiteral("\r\n");
    return text;
}

IDBOutputForm *TZConnManager::DBOutputForm() const
{
    // The guard turns null when the form object is destroyed elsewhere, while the plain pointer
    // would still hold the old address. The pointer is therefore read through this method.
    return FDBOutputFormGuard ? FDBOutputForm : nullptr;
}

void TZConnManager::DBOutputFormToggle()
{
    IDBOutputForm *form = DBOutputForm();
    if (!form) {
        if (!FDBOutputFormFactory)
            return;
        form = FDBOutputFormFactory(*this);
        if (!form)
            return;
        // Pointer and guard are set together, since DBOutputForm trusts the one on the word of the
        // other. A form made by the factory but hidden is shown by this same toggle.
        FDBOutputForm = form;
        FDBOutputFormGuard = form->FormObject();
    }
    form->SetShowing(!form->Showing());
}

void TZConnManager::DBOutputFormUpdate()
{
    if (IDBOutputForm *form = DBOutputForm(); form && form->Showing())
        form->UpdateDBOutput();
}

void TZConnManager::DBOutputClear()
{
    if (IDBOutputForm *form = DBOutputForm(); form && form->Showing())
        form->ClearDBOutput();
}

void TZConnManager::DBOutputClose()
{
    // Does nothing for output that was not opened, so beforeDisconnect can call it for each kind
    // of database.
    if (!FDBOutputOpened || !IsDBType(spOracle))
        return;
    std::lock_guard guard(FQueryManager->ZCrit());
    try {
        ZConn().executeDirect(QStringLiteral("begin dbms_output.disable; end;"));
    } catch (const std::exception &) {
    }
    // Cleared even if the statement failed: an error must not hold up the disconnect that called
    // this, and a later DBOutputOpen has to send its statement again.
    FDBOutputOpened = false;
}

// ---------------------------------------------------------------------------
// Other

QString TZConnManager::GetDatabaseDiagnostics() const
{
    QStringList lines{QStringLiteral("Connection Information:"), QString()};
    TZConnection &conn = ZConn();
    if (!Connected()) {
        lines.append(QStringLiteral("  No current connection"));
    } else {
        lines.append(QStringLiteral("  Session Connected"));
        lines.append(QStringLiteral("  Session Type: ") + conn.protocol().toUpper());
        // The file that was set and the one in use are listed apart, because with no file set the
        // library comes from the system path and only the second line can tell which it was.
        if (!conn.libraryLocation().isEmpty())
            lines.append(QStringLiteral("  Set Driver DLL: ") + conn.libraryLocation());
        const QString loaded = conn.loadedLibraryPath();
        if (!loaded.isEmpty())
            lines.append(QStringLiteral("  Actual Driver DLL: ") + loaded);
        lines.append(QStringLiteral("  Client Version: ") + conn.clientVersion());
        lines.append(QStringLiteral("  Server Version: ") + conn.serverVersion());
        // Cp: the Windows code page number of the client encoding (65001
        // for UTF-8), as the drivers report it.
        const TZClientEncoding encoding = conn.clientEncoding();
        if (!encoding.name.isEmpty())
            lines.append(QStringLiteral("  Encoding: %1 (Id: %2 Cp: %3)")
                             .arg(encoding.name)
                             .arg(encoding.id)
                             .arg(encoding.codePage));
        QString catalog;
        // A lost connection goes on to the caller, who can hand it to HandleException. It must be
        // caught first, as the general handler would match it too; that one just leaves the
        // catalog line empty.
        try {
            catalog = conn.currentCatalog();
        } catch (const EZSQLConnectionLost &) {
            throw;
        } catch (const std::exception &) {
        }
        lines.append(QStringLiteral("  Catalog result: ") + catalog);
        lines.append(FIdentRules.CaseSensitive ? QStringLiteral("  Identifier Case: Sensitive")
                                      : QStringLiteral("  Identifier Case: Insensitive"));
        if (FIdentRules.StoresUpper)
            lines.append(QStringLiteral("  Schema Info Case: Upper"));
        if (FIdentRules.StoresLower)
            lines.append(QStringLiteral("  Schema Info Case: Lower"));
        if (FIdentRules.StoresMixed)
            lines.append(QStringLiteral("  Schema Info Case: Mixed"));
        lines.append(QStringLiteral("  Isolation Level: ") + isolationLevelName(conn.transactIsolationLevel()));
        lines.append(conn.autoCommit() ? QStringLiteral("  Autocommit is True")
                                       : QStringLiteral("  Autocommit is False"));
    }
    QString text;
    for (const QString &line : std::as_const(lines))
        text += line + QStringLiteral("\r\n");
    return text;
}

void TZConnManager::SetDefaultFormats(const QString &ADateFormat, const QString &ATimeFormat)
{
    const TFormatSettings &locale = FormatSettings();
    const QString dateFormat = ADateFormat.isEmpty() ? locale.ShortDateFormat : ADateFormat;
    // The time format is corrected before it is joined to the date, so the timestamp carries the
    // same text. "dd.mm.yyyy" and "hh:nn:ss" make "dd.mm.yyyy hh:nn:ss". An empty argument takes
    // the locale's format.
    const QString timeFormat = FixMinutesInDateFormat(ATimeFormat.isEmpty() ? locale.LongTimeFormat : ATimeFormat);
    const QString stampFormat = dateFormat + u' ' + timeFormat;
    TZFormats &formats = ZConn().formats();
    // Display and edit formats are set alike, here and below, so a value can be typed in the form
    // in which it is shown.
    for (TZFormatSettings *date : {&formats.displayDate, &formats.editDate}) {
        date->locale = locale;
        date->format = dateFormat;
    }
    for (TZFormatSettings *time : {&formats.displayTime, &formats.editTime}) {
        time->locale = locale;
        time->format = timeFormat;
    }
    for (TZFormatSettings *stamp : {&formats.displayTimestamp, &formats.editTimestamp}) {
        stamp->locale = locale;
        stamp->format = stampFormat;
        // The two parts are also stored separately, for use where the joined format does not
        // serve.
        stamp->datePartFormat = dateFormat;
        stamp->timePartFormat = timeFormat;
    }
}

bool TZConnManager::AbortOperation()
{
    // Takes no lock, unlike the other requests to the server: the worker may be holding it for the
    // very statement that is to be stopped.
    const QString protocol = ZConn().protocol().toUpper();
    // For these protocols no request is sent, and true is returned as it is after a failed one
    // below. Stopping is then left to the cancel event.
    if (protocol == u"OLEDB" || protocol == u"ADO" || protocol == u"FIREBIRD" || protocol.startsWith(u"ODBC"))
        return true;
    try {
        return ZConn().abortOperation();
    } catch (const std::exception &) {
        // The cancel event still stops the row walk; the user hears that the
        // server was not reached, and the log says why.
        Log(QStringLiteral("Abort failed: ") + CurrentExceptionMessage());
        FUI->Beep();
        return true;
    }
}

// ---------------------------------------------------------------------------
// Work for the session worker

TWorkItemPtr TZConnManager::QueueQuery(TZAbstractRODataset *Q, int ARecLimit, TDoneMethod DoneMethod,
                                       TCancelEvent CancelEvent, int AFetchSize)
{
    TWorkItemPtr item = FQueryManager->QueueQuery(Q, ARecLimit, std::move(DoneMethod), std::move(CancelEvent), AFetchSize);
    // Queued work counts as traffic and puts off the next ping. The stamp comes after the
    // hand-over, so a queue that throws leaves the clock as it was.
    StampPing();
    return item;
}

TWorkItemPtr TZConnManager::QueueCommand(TZAbstractRODataset *Q, TDoneMethod DoneMethod, TCancelEvent CancelEvent)
{
    TWorkItemPtr item = FQueryManager->QueueCommand(Q, std::move(DoneMethod), std::move(CancelEvent));
    StampPing();
    return item;
}

TWorkItemPtr TZConnManager::QueueSProc(TSProcInfo *SProcInfo, TDoneMethod DoneMethod, TCancelEvent CancelEvent,
                                       int AFetchSize)
{
    TWorkItemPtr item = FQueryManager->QueueSProc(SProcInfo, std::move(DoneMethod), std::move(CancelEvent), AFetchSize);
    StampPing();
    return item;
}

TWorkItemPtr TZConnManager::QueueFetch(TZAbstractRODataset *Q, TDoneMethod DoneMethod, TCancelEvent CancelEvent,
                                       int AFetchSize)
{
    TWorkItemPtr item = FQueryManager->QueueFetch(Q, std::move(DoneMethod), std::move(CancelEvent), AFetchSize);
    StampPing();
    return item;
}

void TZConnManager::QueueAProc(std::function<void()> AProc)
{
    // A procedure need not touch the server at all, so it does not put off the next ping.
    FQueryManager->QueueAProc(std::move(AProc));
}

TWorkItemPtr TZConnManager::QueueMetaData(TOzMetaType MetaType, const QString &ACat, const QString &ASchema,
                                          const QString &AName, TDoneMethod DoneMethod, TCancelEvent CancelEvent)
{
    // The second session is used when the flag is on and it is connected; otherwise the request
    // joins the session's own queue behind the work already there. SetupMetaManager switches the
    // flag off after each login.
    TQueryManager &manager = FUseMetaManager && FMetaManager->ZConn().connected() ? *FMetaManager : *FQueryManager;
    TWorkItemPtr item = manager.QueueMetaData(MetaType, ACat, ASchema, AName, std::move(DoneMethod),
                                              std::move(CancelEvent));
    StampPing();
    return item;
}

TWorkItemPtr TZConnManager::QueueMetaDataEx(TOzMetaType MetaType, const TSchemaObject *AObj, TDoneMethod DoneMethod,
                                            TCancelEvent CancelEvent)
{
    TQueryManager &manager = FUseMetaManager && FMetaManager->ZConn().connected() ? *FMetaManager : *FQueryManager;
    TWorkItemPtr item = manager.QueueMetaDataEx(MetaType, AObj, std::move(DoneMethod), std::move(CancelEvent));
    StampPing();
    return item;
}

void TZConnManager::QueueAMetaProc(std::function<void()> AProc)
{
    // Chooses as the two metadata requests do, so a procedure queued after them goes to the same
    // queue as long as flag and connection stay unchanged.
    TQueryManager &manager = FUseMetaManager && FMetaManager->ZConn().connected() ? *FMetaManager : *FQueryManager;
    manager.QueueAProc(std::move(AProc));
}

void TZConnManager::QueueFreeDataSet(std::unique_ptr<TZAbstractRODataset> Q)
{
    try {
        // Despite its name this works at once, on the calling thread. Closing can involve the
        // connection that the worker uses, hence the lock. Errors are dropped, since the caller
        // has given the dataset away and can do nothing more with it.
        std::lock_guard guard(FQueryManager->ZCrit());
        if (Q)
            Q->close();
        // Destroyed here, while the lock is held, and not when the parameter goes at the end of
        // the call.
        Q.reset();
    } catch (...) {
    }
}
