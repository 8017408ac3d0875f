#include "db/access/postgres/ZPostgresConnection.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZPostgresRoutines.h"
#include "db/access/postgres/ZPostgresMetadata.h"
#include "db/access/postgres/ZPostgresStatement.h"
#include "db/access/postgres/ZPostgresTypes.h"

#include <QRegularExpression>

#include <vector>

namespace {

// Keywords the driver sets from the connection's own fields.
const QStringList reservedKeywords = {
    QStringLiteral("host"), QStringLiteral("port"), QStringLiteral("dbname"), QStringLiteral("user"),
    QStringLiteral("password"), QStringLiteral("client_encoding"), QStringLiteral("expand_dbname")};

// Ordered keyword=value pairs for PQconnectdbParams.
class ConnectParams
{
public:
    void set(const QString &keyword, const QString &value)
    {
        const QByteArray key = keyword.toUtf8();
        for (auto &pair : FPairs) {
            if (pair.first == key) {
                pair.second = value.toUtf8();
                return;
            }
        }
        FPairs.append({key, value.toUtf8()});
    }

    PGconn *connect(const TZPostgresApi &api)
    {
        std::vector<const char *> keys, values;
        for (const auto &pair : std::as_const(FPairs)) {
            keys.push_back(pair.first.constData());
            values.push_back(pair.second.constData());
        }
        keys.push_back(nullptr);
        values.push_back(nullptr);
        // expand_dbname 0: a database name is only a name, never a
        // connection string that could change the host or the user.
        PGconn *conn = api.connectdbParams(keys.data(), values.data(), 0);
        // The password's copy does not stay in memory longer than needed.
        for (auto &pair : FPairs)
            pair.second.fill('\0');
        return conn;
    }

private:
    QList<QPair<QByteArray, QByteArray>> FPairs;
};

// libpq's text for a failed connect, one reason per line, without the
// "connection to server at …, port … failed: " lead of each attempt (the
// message names the server once itself).
QString connectFailureReason(const QString &libpqText)
{
    static const QRegularExpression lead(QStringLiteral("^connection to server (at|on) .*? failed: "));
    QStringList reasons;
    for (QString line : libpqText.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line.remove(lead);
        line = line.trimmed();
        if (!line.isEmpty() && !reasons.contains(line))
            reasons.append(line);
    }
    return reasons.join(QLatin1Char('\n'));
}

const char *isolationClause(TZTransactIsolationLevel level)
{
    switch (level) {
    case tiReadUncommitted: return " ISOLATION LEVEL READ UNCOMMITTED";
    case tiReadCommitted: return " ISOLATION LEVEL READ COMMITTED";
    case tiRepeatableRead: return " ISOLATION LEVEL REPEATABLE READ";
    case tiSerializable: return " ISOLATION LEVEL SERIALIZABLE";
    case tiNone: break;
    }
    return "";
}

} // namespace

TZPostgresConnection::TZPostgresConnection(std::shared_ptr<const TZPostgresApi> api, const TZConnectInfo &connectInfo)
    : FDb(std::make_shared<TZPostgresDb>())
{
    FDb->api = std::move(api);
    const TZPostgresApi &a = *FDb->api;

    ConnectParams params;
    params.set(QStringLiteral("connect_timeout"), QStringLiteral("10"));
    params.set(QStringLiteral("keepalives"), QStringLiteral("1"));
    params.set(QStringLiteral("keepalives_idle"), QStringLiteral("10"));
    params.set(QStringLiteral("keepalives_interval"), QStringLiteral("5"));
    params.set(QStringLiteral("keepalives_count"), QStringLiteral("3"));
    const TZProperties &properties = connectInfo.properties;
    for (int i = 0; i < properties.count(); ++i) {
        const QString keyword = properties.name(i).toLower();
        if (a.keywords.contains(keyword) && !reservedKeywords.contains(keyword))
            params.set(keyword, properties.valueAt(i));
    }
    if (!connectInfo.hostName.isEmpty())
        params.set(QStringLiteral("host"), connectInfo.hostName);
    if (connectInfo.port > 0)
        params.set(QStringLiteral("port"), QString::number(connectInfo.port));
    params.set(QStringLiteral("dbname"), connectInfo.database);
    params.set(QStringLiteral("user"), connectInfo.user);
    if (!connectInfo.password.isEmpty())
        params.set(QStringLiteral("password"), connectInfo.password);
    params.set(QStringLiteral("client_encoding"), QStringLiteral("UTF8"));

    FDb->conn = params.connect(a);
    if (!FDb->conn)
        throw EZSQLException(QStringLiteral("Cannot connect to the PostgreSQL server: out of memory."), QStringLiteral("08001"));
    const char *port = a.port(FDb->conn);
    FDb->place = (connectInfo.hostName.isEmpty() ? QStringLiteral("the local socket") : connectInfo.hostName)
        + QLatin1Char(':')
        + (connectInfo.port > 0 ? QString::number(connectInfo.port)
                                : (port && *port ? QString::fromLatin1(port) : QStringLiteral("5432")));
    if (a.status(FDb->conn) != CONNECTION_OK) {
        throw EZSQLException(QStringLiteral("Cannot connect to the PostgreSQL server at %1: %2")
                                 .arg(FDb->place, connectFailureReason(QString::fromUtf8(a.errorMessage(FDb->conn)))),
                             QStringLiteral("08001"));
    }
    FDb->cancelHandle = a.getCancel(FDb->conn);
    a.setNoticeReceiver(FDb->conn, &TZPostgresDb::receiveNotice, FDb.get());

    // The forms the driver reads values in, and the decimals of money in
    // the server's monetary locale (1.5 shows as "$1.50": two).
    QByteArray setup = "SET DateStyle TO 'ISO, YMD'; SET IntervalStyle TO 'postgres'; SET bytea_output TO 'hex'; ";
    if (connectInfo.readOnly)
        setup += "SET default_transaction_read_only TO on; ";
    setup += "SELECT 1.5::numeric::money::text";
    TZPgResultPtr money = FDb->run(setup.constData());
    if (money && a.ntuples(money.get()) == 1) {
        const int scale = TZPostgresTypes::moneyScaleOf(a.getvalue(money.get(), 0, 0), a.getlength(money.get(), 0, 0));
        if (scale >= 0)
            FDb->moneyScale = scale;
    }
    // Every keyword but the unreserved ones: the reserved ones (some of
    // which may name a function or type) and those that may name a column
    // but no function or type. A server without the list leaves the
    // layer's own words in force.
    FReservedWords.clear();
    try {
        TZPgResultPtr words = FDb->run("SELECT upper(word) FROM pg_catalog.pg_get_keywords() WHERE catcode <> 'U'");
        for (int r = 0; words && r < a.ntuples(words.get()); ++r)
            FReservedWords.append(QString::fromUtf8(a.getvalue(words.get(), r, 0)));
    } catch (const EZSQLConnectionLost &) {
        throw;
    } catch (const EZSQLException &) {
    }
}

TZDriverCapabilities TZPostgresConnection::capabilities() const
{
    TZDriverCapabilities caps;
    caps.paramStyle = TZParamStyle::Dollar;
    caps.multipleActiveCursors = true;   // whole results; a streamed one says it blocks
    caps.nextResultSets = true;
    caps.serverTransactionStatus = true;
    caps.insertReturning = true;
    caps.savepoints = true;
    caps.failureAbortsTransaction = true;
    return caps;
}

std::unique_ptr<IZDriverStatement> TZPostgresConnection::prepare(const TZRewrittenSql &sql, const TZProperties &options)
{
    const bool streamed = options.boolValue(QStringLiteral("UseResult")) || options.boolValue(QStringLiteral("Streaming"));
    return std::make_unique<TZPostgresStatement>(FDb, sql, streamed);
}

void TZPostgresConnection::begin(TZTransactIsolationLevel level, bool readOnly)
{
    const QByteArray sql = QByteArray("BEGIN") + isolationClause(level) + (readOnly ? " READ ONLY" : "");
    FDb->run(sql.constData());
}

void TZPostgresConnection::commit()
{
    TZPgResultPtr result = FDb->run("COMMIT");
    // The server answers COMMIT of a transaction that a failed statement
    // spoiled with "ROLLBACK" and no error: the work is gone.
    if (result && qstrcmp(FDb->api->cmdStatus(result.get()), "ROLLBACK") == 0) {
        throw EZSQLException(QStringLiteral("ERROR:  The transaction was rolled back, not committed: "
                                            "a statement in it had failed."),
                             QStringLiteral("25P02"));
    }
}

void TZPostgresConnection::rollback()
{
    FDb->run("ROLLBACK");
}

std::optional<bool> TZPostgresConnection::serverInTransaction()
{
    // While a streamed result is being read the server reports "active".
    switch (FDb->api->transactionStatus(FDb->conn)) {
    case PQTRANS_IDLE: return false;
    case PQTRANS_INTRANS:
    case PQTRANS_INERROR: return true;
    default: return std::nullopt;
    }
}

bool TZPostgresConnection::cancel()
{
    return FDb->cancel();
}

void TZPostgresConnection::ping()
{
    // An empty query is the lightest round trip the server answers.
    FDb->run("");
}

TZDatabaseInfo TZPostgresConnection::databaseInfo()
{
    TZDatabaseInfo info;
    info.supportsMixedCaseIdentifiers = false;
    info.storesLowerCaseIdentifiers = true;
    info.storesUpperCaseIdentifiers = false;
    info.storesMixedCaseIdentifiers = false;
    info.identifierQuoteString = QStringLiteral("\"");
    info.productName = QStringLiteral("PostgreSQL");
    info.setReservedWords(FReservedWords);
    info.productVersion = serverVersion();
    info.serverVersion = info.productVersion;
    return info;
}

QString TZPostgresConnection::clientVersion()
{
    // 150018 is 15.18; before 10 the form was 90624 for 9.6.24.
    const int v = FDb->api->libVersion();
    if (v >= 100000)
        return QStringLiteral("%1.%2").arg(v / 10000).arg(v % 10000);
    return QStringLiteral("%1.%2.%3").arg(v / 10000).arg(v / 100 % 100).arg(v % 100);
}

QString TZPostgresConnection::serverVersion()
{
    const char *version = FDb->api->parameterStatus(FDb->conn, "server_version");
    return version ? QString::fromUtf8(version) : QString();
}

TZClientEncoding TZPostgresConnection::clientEncoding()
{
    return {QStringLiteral("UTF8"), FDb->api->clientEncoding(FDb->conn), 65001};
}

QString TZPostgresConnection::currentCatalog()
{
    return QString::fromUtf8(FDb->api->db(FDb->conn));
}

namespace {

// The server's catalog through the connection: values in their text form.
TZPostgresCatalog catalogOf(TZPostgresDb &db)
{
    TZPostgresCatalog catalog;
    catalog.serverVersion = db.api->serverVersion(db.conn);
    catalog.marker = [](int n) { return QStringLiteral("$%1").arg(n); };
    catalog.rows = [&db](const QString &sql, const QStringList &values) {
        QList<QByteArray> texts;
        for (const QString &value : values)
            texts.append(value.toUtf8());
        const TZPgResultPtr result = db.run(sql.toUtf8().constData(), texts);
        QStringList rows;
        for (int r = 0; result && r < db.api->ntuples(result.get()); ++r)
            rows.append(QString::fromUtf8(db.api->getvalue(result.get(), r, 0)));
        return rows;
    };
    return catalog;
}

} // namespace

QStringList TZPostgresConnection::routineSearchPath()
{
    return ZPostgresRoutineSearchPath(catalogOf(*FDb));
}

QString TZPostgresConnection::loadedLibraryPath() const
{
    return FDb->api->library->loadedPath();
}

TZResultTablePtr TZPostgresConnection::metadata(TZMetaRequest request, const TZMetaArgs &args)
{
    return TZPostgresMetadata(*FDb).request(request, args);
}

QStringList TZPostgresConnection::takeNotices()
{
    return std::exchange(FDb->notices, {});
}

std::optional<TZProcedureCall> TZPostgresConnection::procedureCall(const TZProcedureDesc &procedure, bool returnsRows)
{
    (void)returnsRows;
    return ZPostgresProcedureCall(procedure, catalogOf(*FDb));
}
