/*
 * Opens a MySQL or MariaDB session and offers it to the database layer as a driver connection. The
 * constructor sets the client options, connects, then asks the server for the facts that decide
 * how names are quoted and compared. The session itself lives in a shared TZMySQLDb, which is also
 * handed to the statements, so they all work on one handle. Transaction control goes as plain SQL
 * through its run(), while version, encoding and insert id are asked of the client library
 * directly.
 */
#include "db/access/mysql/ZMySQLConnection.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZReservedWords.h"
#include "db/access/mysql/ZMySQLMetadata.h"
#include "db/access/mysql/ZMySQLStatement.h"

namespace {

// Gives nullptr for tiNone, on which begin() leaves the session's own isolation level in force.
const char *isolationName(TZTransactIsolationLevel level)
{
    switch (level) {
    case tiReadUncommitted: return "READ UNCOMMITTED";
    case tiReadCommitted: return "READ COMMITTED";
    case tiRepeatableRead: return "REPEATABLE READ";
    case tiSerializable: return "SERIALIZABLE";
    case tiNone: break;
    }
    return nullptr;
}

// The first value of the first row of `result` as text, empty when none.
QByteArray firstValue(const TZMySQLApi &api, MYSQL_RES *result)
{
    if (!result)
        return {};
    MYSQL_ROW row = api.fetchRow(result);
    if (!row || !row[0])
        return {};
    // The lengths belong to the row fetched last, so they are read after fetchRow. Using them
    // keeps a value with zero bytes whole.
    return QByteArray(row[0], qsizetype(api.fetchLengths(result)[0]));
}

} // namespace

TZMySQLConnection::TZMySQLConnection(std::shared_ptr<const TZMySQLApi> api, const TZConnectInfo &connectInfo)
    : FDb(std::make_shared<TZMySQLDb>())
{
    FDb->api = std::move(api);
    const TZMySQLApi &a = *FDb->api;
    const TZProperties &properties = connectInfo.properties;

    TZMySQLEndpoint &e = FDb->endpoint;
    e.host = connectInfo.hostName.toUtf8();
    // Port 0 leaves the choice to the client library; the text for messages below shows 3306 in
    // that case.
    e.port = connectInfo.port > 0 ? unsigned(connectInfo.port) : 0;
    e.socket = properties.value(QStringLiteral("socket")).toUtf8();
    e.user = connectInfo.user.toUtf8();
    e.password = connectInfo.password.toUtf8();
    e.pluginDir = properties.value(QStringLiteral("MYSQL_PLUGIN_DIR")).toUtf8();
    FDb->place = (connectInfo.hostName.isEmpty() ? QStringLiteral("the local socket") : connectInfo.hostName)
        + QLatin1Char(':') + QString::number(e.port > 0 ? e.port : 3306);

    FDb->conn = a.init(nullptr);
    if (!FDb->conn)
        throw EZSQLException(QStringLiteral("Cannot connect to the MySQL server: out of memory."), QStringLiteral("08001"));
    const unsigned connectTimeout = unsigned(properties.seconds(QStringLiteral("connect_timeout"), 10));
    const unsigned readTimeout = unsigned(properties.seconds(QStringLiteral("read_timeout"), 0));
    const unsigned writeTimeout = unsigned(properties.seconds(QStringLiteral("write_timeout"), 30));
    const my_bool off = 0;
    const unsigned noLocalFiles = 0;
    // These options take effect when the connection is made, so they are set between init and
    // realConnect.
    a.options(FDb->conn, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    // Without a positive value the option is left alone, so a long-running query is not cut off by
    // a limit set here.
    if (readTimeout > 0)
        a.options(FDb->conn, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
    a.options(FDb->conn, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
    // Texts are converted with toUtf8() and fromUtf8() throughout, which holds only while the
    // session speaks UTF-8; utf8mb4 covers four-byte characters too.
    a.options(FDb->conn, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // A silent reconnect would lose the open transaction, session variables and settings while the
    // caller carried on as if they were there.
    a.options(FDb->conn, MYSQL_OPT_RECONNECT, &off);
    // Keeps LOAD DATA LOCAL from reading files on the client's machine.
    a.options(FDb->conn, MYSQL_OPT_LOCAL_INFILE, &noLocalFiles);
    if (!e.pluginDir.isEmpty())
        a.options(FDb->conn, MYSQL_PLUGIN_DIR, e.pluginDir.constData());

    const QByteArray database = connectInfo.database.toUtf8();
    // Found rows: a statement's count is of the rows it matched, as other
    // engines count, not only of those whose stored values changed. An
    // UPDATE that leaves a row as it was (a value the column rounds back, one
    // another session set already) still found its row.
    if (!a.realConnect(FDb->conn, e.host.isEmpty() ? nullptr : e.host.constData(), e.user.constData(),
                       e.password.constData(), database.isEmpty() ? nullptr : database.constData(), e.port,
                       e.socket.isEmpty() ? nullptr : e.socket.constData(),
                       CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS | CLIENT_FOUND_ROWS)) {
        // Code, state and message are read from the handle, which is still there after a failed
        // connect.
        const unsigned code = a.errorNumber(FDb->conn);
        const QString state = QString::fromLatin1(a.sqlState(FDb->conn));
        throw EZSQLException(QStringLiteral("Cannot connect to the MySQL server at %1: %2")
                                 .arg(FDb->place, QString::fromUtf8(a.error(FDb->conn))),
                             state.isEmpty() || state == u"HY000" ? QStringLiteral("08001") : state, int(code));
    }
    FDb->threadId = a.threadId(FDb->conn);

    // Changes the session's default, so it also covers statements outside an explicit transaction
    // and a START TRANSACTION that names no access mode.
    if (connectInfo.readOnly)
        FDb->run("SET SESSION TRANSACTION READ ONLY");
    TZMyResultPtr facts = FDb->run("SELECT @@lower_case_table_names, @@collation_connection, "
                                   "(SELECT id FROM information_schema.collations WHERE collation_name = @@collation_connection), "
                                   "@@max_allowed_packet");
    // Zero stands when the query gives no row or the cell is NULL, and names are then treated as
    // case-sensitive.
    int lowerCase = 0;
    if (facts) {
        if (MYSQL_ROW row = a.fetchRow(facts.get())) {
            lowerCase = row[0] ? QByteArray(row[0]).toInt() : 0;
            FCharsetId = row[2] ? QByteArray(row[2]).toInt() : 0;
            FDb->maxPacket = row[3] ? QByteArray(row[3]).toLongLong() : 0;
        }
    }
    // The server setting has three values: 0 stores names as written and compares them exactly, 1
    // stores them in lower case, 2 stores them as written but compares them without case. With 2,
    // storesMixedCaseIdentifiers is true and supportsMixedCaseIdentifiers false.
    FDb->caseSensitiveNames = lowerCase == 0;
    FInfo.identifierQuoteString = QStringLiteral("`");
    FInfo.storesUpperCaseIdentifiers = false;
    FInfo.storesLowerCaseIdentifiers = lowerCase == 1;
    FInfo.storesMixedCaseIdentifiers = lowerCase != 1;
    FInfo.supportsMixedCaseIdentifiers = lowerCase == 0;
    FInfo.productVersion = serverVersion();
    // Both servers speak the same protocol; MariaDB is recognised by its name in the version text.
    FInfo.productName = FInfo.productVersion.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive)
        ? QStringLiteral("MariaDB") : QStringLiteral("MySQL");
    FInfo.serverVersion = FInfo.productVersion;
    FInfo.setReservedWords(ZKnownReservedWords(spMySQL));
}

// The server reports 0 when the last statement generated no AUTO_INCREMENT value, so 0 means
// "none" here. Ask before running another statement, which would replace the value.
std::optional<qint64> TZMySQLConnection::lastInsertId()
{
    const quint64 id = FDb->api->insertId(FDb->conn);
    if (id == 0)
        return std::nullopt;
    return qint64(id);
}

TZDriverCapabilities TZMySQLConnection::capabilities() const
{
    TZDriverCapabilities caps;
    // Markers stay in the text; the statement writes the values in.
    caps.paramStyle = TZParamStyle::Named;
    caps.multipleActiveCursors = true;   // whole results; a streamed one says it blocks
    caps.nextResultSets = true;
    // Depends on the library that was loaded, not on the server: the function exists in MariaDB's
    // client alone.
    caps.serverTransactionStatus = FDb->api->getInfo != nullptr;
    return caps;
}

// Either option name turns streaming on. The statement shares FDb, so the session data outlives
// this object if the statement does.
std::unique_ptr<IZDriverStatement> TZMySQLConnection::prepare(const TZRewrittenSql &sql, const TZProperties &options)
{
    const bool streamed = options.boolValue(QStringLiteral("UseResult")) || options.boolValue(QStringLiteral("Streaming"));
    // Empty means reading aside is off; 0 means it is on without a row count. A negative count is
    // raised to 0.
    std::optional<qint64> readAside;
    if (options.boolValue(QStringLiteral("ReadAside")))
        readAside = qMax(0, options.intValue(QStringLiteral("ReadAsideRows"), 0));
    return std::make_unique<TZMySQLStatement>(FDb, sql, streamed, readAside);
}

// The level has to come first: SET TRANSACTION without SESSION applies to the next transaction
// alone and is refused inside an open one. Both go as one text, which needs the
// CLIENT_MULTI_STATEMENTS flag given at connect.
void TZMySQLConnection::begin(TZTransactIsolationLevel level, bool readOnly)
{
    QByteArray sql;
    if (const char *name = isolationName(level))
        sql = QByteArray("SET TRANSACTION ISOLATION LEVEL ") + name + "; ";
    sql += readOnly ? "START TRANSACTION READ ONLY" : "START TRANSACTION";
    FDb->run(sql);
}

void TZMySQLConnection::commit()
{
    FDb->run("COMMIT");
}

void TZMySQLConnection::rollback()
{
    FDb->run("ROLLBACK");
}

std::optional<bool> TZMySQLConnection::serverInTransaction()
{
    return FDb->inTransaction();
}

bool TZMySQLConnection::cancel()
{
    return FDb->cancel();
}

// The protocol takes no new command while an answer is still unread, so pending results are
// finished before the ping.
void TZMySQLConnection::ping()
{
    FDb->finishPending();
    int failed;
    {
        // The inner block ends Running as soon as the call returns, before raise() can throw.
        TZMySQLDb::Running running(*FDb);
        failed = FDb->api->ping(FDb->conn);
    }
    if (failed)
        FDb->raise();
}

QString TZMySQLConnection::clientVersion()
{
    return QString::fromUtf8(FDb->api->clientInfo());
}

QString TZMySQLConnection::serverVersion()
{
    return QString::fromUtf8(FDb->api->serverInfo(FDb->conn));
}

// The name comes from the client library at each call, the id from the server's answer at connect.
TZClientEncoding TZMySQLConnection::clientEncoding()
{
    return {QString::fromLatin1(FDb->api->characterSetName(FDb->conn)), FCharsetId, 65001};
}

// DATABASE() is NULL when no database is selected, which firstValue() turns into an empty text.
QString TZMySQLConnection::currentCatalog()
{
    TZMyResultPtr result = FDb->run("SELECT DATABASE()");
    return QString::fromUtf8(firstValue(*FDb->api, result.get()));
}

QStringList TZMySQLConnection::routineSearchPath()
{
    // A routine named without its database is the current database's.
    const QString database = currentCatalog();
    // Without a current database the path is an empty list, not a list with one empty name.
    return database.isEmpty() ? QStringList() : QStringList{database};
}

QString TZMySQLConnection::loadedLibraryPath() const
{
    return FDb->api->library->loadedPath();
}

TZResultTablePtr TZMySQLConnection::metadata(TZMetaRequest request, const TZMetaArgs &args)
{
    return TZMySQLMetadata(*FDb).request(request, args);
}

// Builds the text with named markers, the parameter style capabilities() announces. Parameters
// marked a and b give "CALL name(:a, :b)", and a procedure without parameters still gets its
// brackets.
std::optional<TZProcedureCall> TZMySQLConnection::procedureCall(const TZProcedureDesc &procedure, bool)
{
    // A leading result parameter marks a function, which CALL cannot run; the empty answer leaves
    // it to the caller.
    if (!procedure.params.isEmpty() && procedure.params.first().direction == ptResult)
        return std::nullopt;
    QStringList arguments;
    for (const TZProcedureParam &p : procedure.params)
        arguments.append(u':' + p.marker);
    TZProcedureCall call;
    call.sql = QStringLiteral("CALL %1(%2)").arg(procedure.callName, arguments.join(QStringLiteral(", ")));
    // OUT and INOUT values travel through session variables, which the
    // statement reads back after the call.
    call.outputs = TZProcedureOutputs::Statement;
    return call;
}
