#include "db/access/sqlite/ZSqliteConnection.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZRowWriters.h"
#include "db/access/sqlite/ZSqliteMetadata.h"
#include "db/access/sqlite/ZSqliteStatement.h"

#include <QFile>

TZSqliteConnection::TZSqliteConnection(std::shared_ptr<const TZSqliteApi> api, const TZConnectInfo &connectInfo)
    : FDb(std::make_shared<TZSqliteDb>())
{
    FDb->api = std::move(api);
    // The layer's connection lock already keeps threads apart, so SQLite's
    // own per-call mutex would only cost time (abort needs none).
    const int flags = SQLITE_OPEN_NOMUTEX
        | (connectInfo.readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
    const QByteArray path = QFile::encodeName(connectInfo.database);
    sqlite3 *db = nullptr;
    const int rc = FDb->api->open_v2(path.constData(), &db, flags, nullptr);
    FDb->db = db;   // closed by the holder, also when opening failed
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(FDb->api->errmsg(db)) : QStringLiteral("out of memory");
        throw EZSQLException(QStringLiteral("Cannot open database \"%1\": %2").arg(connectInfo.database, message),
                             QString::number(rc), rc);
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

void TZSqliteConnection::execute(const char *sql)
{
    TZRewrittenSql text;
    text.sql = QString::fromLatin1(sql);
    TZSqliteStatement statement(FDb, text);
    statement.execute({});
}

void TZSqliteConnection::begin(TZTransactIsolationLevel, bool)
{
    // SQLite transactions are serializable whatever level is asked for;
    // read-only is a property of the opened file.
    execute("BEGIN");
}

void TZSqliteConnection::commit()
{
    execute("COMMIT");
}

void TZSqliteConnection::rollback()
{
    execute("ROLLBACK");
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

void TZSqliteConnection::ping()
{
    execute("SELECT 1");
}

TZDatabaseInfo TZSqliteConnection::databaseInfo()
{
    TZDatabaseInfo info;
    info.supportsMixedCaseIdentifiers = false;
    info.storesMixedCaseIdentifiers = true;
    info.storesLowerCaseIdentifiers = false;
    info.storesUpperCaseIdentifiers = false;
    info.identifierQuoteString = QStringLiteral("\"");
    info.productName = QStringLiteral("SQLite");
    // SQLite takes many of its keywords as names where it can tell, but not
    // all of them and not everywhere: every keyword counts as reserved.
    const TZSqliteApi &a = *FDb->api;
    if (a.keyword_count && a.keyword_name) {
        QStringList words;
        for (int i = 0, n = a.keyword_count(); i < n; ++i) {
            const char *name = nullptr;
            int length = 0;
            if (a.keyword_name(i, &name, &length) == SQLITE_OK && name)
                words.append(QString::fromLatin1(name, length));
        }
        info.setReservedWords(words);
    }
    info.productVersion = clientVersion();
    info.serverVersion = info.productVersion;
    return info;
}

QString TZSqliteConnection::clientVersion()
{
    return QString::fromLatin1(FDb->api->libversion());
}

QString TZSqliteConnection::serverVersion()
{
    return clientVersion();
}

TZClientEncoding TZSqliteConnection::clientEncoding()
{
    return {QStringLiteral("UTF-8"), 1, 65001};
}

std::optional<qint64> TZSqliteConnection::lastInsertId()
{
    return qint64(FDb->api->last_insert_rowid(FDb->db));
}

QString TZSqliteConnection::loadedLibraryPath() const
{
    return FDb->api->library->loadedPath();
}

QList<QVariantList> TZSqliteConnection::rows(const QString &sql, const QVariantList &values)
{
    TZRewrittenSql text;
    text.sql = sql;
    QList<TZBindValue> binds;
    for (const QVariant &v : values)
        binds.append({v, stUnknown, ptInput});
    TZSqliteStatement statement(FDb, text);
    TZDriverResult result = statement.execute(binds);
    QList<QVariantList> list;
    if (result.cursor) {
        TZVariantRowWriter row;
        for (;;) {
            row.start(result.cursor->columnCount());
            if (!result.cursor->fetch(row))
                break;
            list.append(row.takeRow());
        }
    }
    return list;
}

TZResultTablePtr TZSqliteConnection::metadata(TZMetaRequest request, const TZMetaArgs &args)
{
    return TZSqliteMetadata(*this).request(request, args);
}
