#include "db/access/sqlite/ZSqliteConnection.h"

#include "db/access/ZExceptions.h"
#include "db/access/sqlite/ZSqliteMetadata.h"
#include "db/access/sqlite/ZSqliteStatement.h"


TZSqliteConnection::TZSqliteConnection(std::shared_ptr<const TZSqliteApi> api, const TZConnectInfo &connectInfo)
    : FDb(std::make_shared<TZSqliteDb>())
{
    FDb->api = std::move(api);
    // The layer's connection lock already keeps threads apart, so SQLite's
    // own per-call mutex would only cost time (abort needs none).
    const int flags = SQLITE_OPEN_NOMUTEX
        | (connectInfo.readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
    const QByteArray path = fileNameOf(connectInfo.database);
    sqlite3 *db = nullptr;
    const int rc = FDb->api->open_v2(path.constData(), &db, flags, nullptr);
    FDb->db = db;   // closed by the holder, also when opening failed
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(FDb->api->errmsg(db)) : QStringLiteral("out of memory");
        throw EZSQLException(cannotOpenMessage(connectInfo.database, message), QString::number(rc), rc);
    }
    FDb->api->extended_result_codes(db, 1);
    FDb->watchAborts();
    FDb->api->busy_timeout(db, connectInfo.properties.intValue(QStringLiteral("busy_timeout"), 5000));
}

TZDriverCapabilities TZSqliteConnection::capabilities() const
{
    TZDriverCapabilities caps;
    caps.paramStyle = TZParamStyle::QuestionNumbered;
    caps.multipleActiveCursors = true;
    caps.nextResultSets = true;
    caps.serverTransactionStatus = true;
    // RETURNING came with 3.35.0.
    caps.insertReturning = FDb->api->libversion_number() >= 3035000;
    caps.savepoints = true;
    return caps;
}

std::unique_ptr<IZDriverStatement> TZSqliteConnection::prepare(const TZRewrittenSql &sql, const TZProperties &)
{
    return std::make_unique<TZSqliteStatement>(FDb, sql);
}

void TZSqliteConnection::begin(TZTransactIsolationLevel, bool)
{
    // SQLite transactions are serializable whatever level is asked for;
    // read-only is a property of the opened file.
    execute(QStringLiteral("BEGIN"));
}

std::optional<bool> TZSqliteConnection::serverInTransaction()
{
    return FDb->api->get_autocommit(FDb->db) == 0;
}

bool TZSqliteConnection::cancel()
{
    // The shared holder keeps the database open while this runs.
    return FDb->abortStep();
}

TZDatabaseInfo TZSqliteConnection::databaseInfo()
{
    // SQLite takes many of its keywords as names where it can tell, but not
    // all of them and not everywhere: every keyword counts as reserved.
    const TZSqliteApi &a = *FDb->api;
    QStringList words;
    if (a.keyword_count && a.keyword_name) {
        for (int i = 0, n = a.keyword_count(); i < n; ++i) {
            const char *name = nullptr;
            int length = 0;
            if (a.keyword_name(i, &name, &length) == SQLITE_OK && name)
                words.append(QString::fromLatin1(name, length));
        }
    }
    return embeddedDatabaseInfo(QStringLiteral("SQLite"), words);
}

QString TZSqliteConnection::clientVersion()
{
    return QString::fromLatin1(FDb->api->libversion());
}

std::optional<qint64> TZSqliteConnection::lastInsertId()
{
    return qint64(FDb->api->last_insert_rowid(FDb->db));
}

QString TZSqliteConnection::loadedLibraryPath() const
{
    return FDb->api->library->loadedPath();
}

TZResultTablePtr TZSqliteConnection::metadata(TZMetaRequest request, const TZMetaArgs &args)
{
    return TZSqliteMetadata(*this).request(request, args);
}
