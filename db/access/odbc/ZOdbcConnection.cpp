/*
 * Opens an ODBC connection and answers the layer's calls on it. The constructor connects first and
 * then asks the driver about itself; the product name gives FProvider, by which later calls choose
 * their SQL, the savepoints and the form of procedure calls. The handles and the settings read at
 * connect live in the shared FDb, which is also passed to statements and metadata requests.
 * Outside a transaction the connection is in autocommit mode: begin() switches it off, and
 * commit() or rollback() switches it on again through endTransaction().
 */
#include "db/access/odbc/ZOdbcConnection.h"

#include "db/access/ZRowWriters.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZReservedWords.h"
#include "db/access/odbc/ZOdbcConnectString.h"
#include "db/access/odbc/ZOdbcMetadata.h"
#include "db/access/odbc/ZOdbcStatement.h"

namespace {

// ODBC takes integer attributes in the pointer argument itself, so the result is a number in a
// pointer's clothing and must not be read through.
SQLPOINTER number(SQLULEN value)
{
    return reinterpret_cast<SQLPOINTER>(value);
}

// 0 stands for "no level asked for"; begin() then leaves the connection's level as it is.
SQLULEN isolationOf(TZTransactIsolationLevel level)
{
    switch (level) {
    case tiReadUncommitted: return SQL_TXN_READ_UNCOMMITTED;
    case tiReadCommitted: return SQL_TXN_READ_COMMITTED;
    case tiRepeatableRead: return SQL_TXN_REPEATABLE_READ;
    case tiSerializable: return SQL_TXN_SERIALIZABLE;
    case tiNone: break;
    }
    return 0;
}

} // namespace

// The first word found decides, at any place and in either case, so "Microsoft SQL Server" gives
// spMSSQL. A name without any of the words gives spOther, for which the calls below use their
// general ODBC path.
TZServerProvider TZOdbcConnection::providerOfProduct(const QString &productName)
{
    const auto has = [&](const char *word) { return productName.contains(QLatin1String(word), Qt::CaseInsensitive); };
    if (has("PostgreSQL"))
        return spPostgreSQL;
    if (has("MySQL") || has("MariaDB"))
        return spMySQL;
    if (has("Firebird") || has("InterBase"))
        return spFirebird;
    if (has("SQLite"))
        return spSQLite;
    if (has("DuckDB"))
        return spDuckDB;
    if (has("SQL Server"))
        return spMSSQL;
    if (has("Oracle"))
        return spOracle;
    return spOther;
}

TZOdbcConnection::TZOdbcConnection(std::shared_ptr<const TZOdbcApi> api, const TZConnectInfo &connectInfo)
    : FDb(std::make_shared<TZOdbcDb>())
{
    // The environment has to exist before the connection handle, which is allocated from it.
    FDb->env = std::make_unique<TZOdbcEnvironment>(std::move(api));
    const TZOdbcApi &a = FDb->api();
    if (!ZOdbcSucceeded(a.allocHandle(SQL_HANDLE_DBC, FDb->env->handle(), &FDb->dbc))) {
        FDb->dbc = SQL_NULL_HDBC;
        throw EZDatabaseError(QStringLiteral("Couldn't allocate a DBC handle"));
    }
    const TZProperties &properties = connectInfo.properties;
    // The login timeout only counts when set before the connect. Its result is not checked, so a
    // driver that does not know the attribute can still connect.
    const int loginTimeout = properties.seconds(QStringLiteral("connect_timeout"), 10);
    a.setConnectAttr(FDb->dbc, SQL_ATTR_LOGIN_TIMEOUT, number(SQLULEN(loginTimeout)), 0);

    std::u16string text =
        ZOdbcConnectString(connectInfo.database, connectInfo.user, connectInfo.password).toStdU16String();
    // SQL_DRIVER_NOPROMPT keeps the driver from opening a dialog; when something is missing from
    // the string, the connect fails instead.
    const SQLRETURN ret = a.driverConnect(FDb->dbc, nullptr, ZOdbcWide(text), SQLSMALLINT(text.size()), nullptr, 0,
                                          nullptr, SQL_DRIVER_NOPROMPT);
    // The password's copy does not stay in memory longer than needed.
    std::fill(text.begin(), text.end(), u'\0');
    if (!ZOdbcSucceeded(ret)) {
        // Read before any other call on this handle, since the next ODBC call would discard the
        // diagnostics.
        const TZOdbcDiagnostics d = TZOdbcDiagnostics::of(a, SQL_HANDLE_DBC, FDb->dbc);
        throw EZSQLException(QStringLiteral("Cannot connect to the ODBC data source:\n")
                                 + (d.lines.isEmpty() ? QStringLiteral("(the driver gave no reason)") : d.text()),
                             d.sqlState.isEmpty() ? QStringLiteral("08001") : d.sqlState, d.nativeCode);
    }
    FDb->connected = true;

    FDb->queryTimeout = properties.seconds(QStringLiteral("StatementTimeOut"), 0);
    // ODBC gives 0 when there is no limit or it is not known, so only an exact 1 restricts the
    // connection to one statement at a time.
    FDb->oneActiveStatement = FDb->infoSmall(SQL_MAX_CONCURRENT_ACTIVITIES) == 1;
    const SQLUSMALLINT commitBehaviour = FDb->infoSmall(SQL_CURSOR_COMMIT_BEHAVIOR);
    // After a commit, SQL_CB_CLOSE closes the cursors and SQL_CB_DELETE drops the prepared
    // statements as well; in both cases an open cursor cannot be read on.
    FDb->cursorsEndWithTransaction = commitBehaviour == SQL_CB_DELETE || commitBehaviour == SQL_CB_CLOSE;
    FDb->searchPatternEscape = FDb->infoText(SQL_SEARCH_PATTERN_ESCAPE).trimmed();
    // Only a clear "N" turns this off; any other answer counts as support for several results.
    FMultipleResults = FDb->infoText(SQL_MULT_RESULT_SETS) != u"N";

    FInfo.productName = FDb->infoText(SQL_DBMS_NAME);
    FInfo.productVersion = FDb->infoText(SQL_DBMS_VER);
    FInfo.serverVersion = FInfo.productVersion;
    switch (FDb->infoSmall(SQL_IDENTIFIER_CASE)) {
    case SQL_IC_UPPER:
        FInfo.storesUpperCaseIdentifiers = true;
        FInfo.storesMixedCaseIdentifiers = false;
        break;
    case SQL_IC_LOWER:
        FInfo.storesLowerCaseIdentifiers = true;
        FInfo.storesMixedCaseIdentifiers = false;
        break;
    case SQL_IC_SENSITIVE:
        FInfo.supportsMixedCaseIdentifiers = true;
        FInfo.storesMixedCaseIdentifiers = true;
        break;
    default:   // SQL_IC_MIXED: kept as written, compared ignoring case
        FInfo.storesMixedCaseIdentifiers = true;
        break;
    }
    // A blank means the driver has no identifier quotes.
    const QString quote = FDb->infoText(SQL_IDENTIFIER_QUOTE_CHAR);
    FInfo.identifierQuoteString = quote.trimmed().isEmpty() ? QString() : quote.trimmed();
    // Has to come after the product name is read and before the reserved words and setReadOnly(),
    // which both depend on it.
    FProvider = providerOfProduct(FInfo.productName);
    // ODBC's own words, those the driver names as the data source's, and
    // the layer's list of the engine behind it (drivers seldom name them all).
    FInfo.setReservedWords(ZOdbcReservedWords() + FDb->infoText(SQL_KEYWORDS).split(u',')
                           + ZKnownReservedWords(FProvider));
    if (connectInfo.readOnly)
        setReadOnly();
    const QString driverName = FDb->infoText(SQL_DRIVER_NAME);
    const QString driverVersion = FDb->infoText(SQL_DRIVER_VER);
    FClientVersion = driverName.isEmpty() ? driverVersion : driverName + u' ' + driverVersion;
}

void TZOdbcConnection::setReadOnly()
{
    const TZOdbcApi &a = FDb->api();
    // The result is ignored on purpose, as the attribute is only a hint; the statement below,
    // where there is one, is checked.
    a.setConnectAttr(FDb->dbc, SQL_ATTR_ACCESS_MODE, number(SQL_MODE_READ_ONLY), 0);
    // The access mode is a hint that drivers may pass over (the SQLite and
    // PostgreSQL drivers do); where the server has a read-only session of
    // its own, it is asked for as well.
    QString sql;
    switch (FProvider) {
    case spPostgreSQL: sql = QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"); break;
    case spMySQL: sql = QStringLiteral("SET SESSION TRANSACTION READ ONLY"); break;
    case spSQLite: sql = QStringLiteral("PRAGMA query_only = 1"); break;
    default: return;
    }
    TZOdbcStatementHandle statement(FDb);
    std::u16string text = sql.toStdU16String();
    SQLRETURN ret = a.prepare(statement.handle, ZOdbcWide(text), SQLINTEGER(text.size()));
    // Executed only when the prepare succeeded, so that `ret` keeps the first failure.
    if (ZOdbcSucceeded(ret))
        ret = a.execute(statement.handle);
    if (!ZOdbcSucceeded(ret))
        statement.raise();
}

TZDriverCapabilities TZOdbcConnection::capabilities() const
{
    TZDriverCapabilities caps;
    caps.paramStyle = TZParamStyle::Question;
    caps.multipleActiveCursors = !FDb->oneActiveStatement;
    caps.nextResultSets = FMultipleResults;
    caps.serverTransactionStatus = false;
    caps.insertReturning = FProvider == spPostgreSQL;
    // Not on PostgreSQL: its ODBC driver guards each statement with savepoints
    // of its own, and a rollback to one of ours drops the driver's, which
    // aborts the transaction at its next release.
    caps.savepoints = FProvider == spSQLite || FProvider == spMySQL || FProvider == spFirebird;
    return caps;
}

// Only SQLite and MySQL/MariaDB have a query for this that needs no table or sequence name; for
// other providers the answer is empty. Both functions work per connection, so the query has to run
// on the one that did the insert.
std::optional<qint64> TZOdbcConnection::lastInsertId()
{
    TZRewrittenSql text;
    if (FProvider == spSQLite)
        text.sql = QStringLiteral("SELECT last_insert_rowid()");
    else if (FProvider == spMySQL)
        text.sql = QStringLiteral("SELECT LAST_INSERT_ID()");
    else
        return std::nullopt;
    // The statement is a temporary that is gone after this line, so the cursor in the result has
    // to be usable without it.
    const TZDriverResult result = prepare(text, TZProperties())->execute({});
    if (!result.cursor)
        return std::nullopt;
    TZVariantRowWriter row;
    row.start(1);
    // Both functions give 0 when no id was generated, so 0 is reported as no id, the same as NULL
    // or an empty result.
    if (!result.cursor->fetch(row) || row.row().value(0).isNull() || row.row().value(0).toLongLong() == 0)
        return std::nullopt;
    return row.row().value(0).toLongLong();
}

std::unique_ptr<IZDriverStatement> TZOdbcConnection::prepare(const TZRewrittenSql &sql, const TZProperties &options)
{
    return std::make_unique<TZOdbcStatement>(FDb, sql, options);
}

void TZOdbcConnection::setAutoCommit(bool on)
{
    const SQLRETURN ret = FDb->api().setConnectAttr(
        FDb->dbc, SQL_ATTR_AUTOCOMMIT, number(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    if (!ZOdbcSucceeded(ret))
        FDb->raise(SQL_HANDLE_DBC, FDb->dbc);
}

void TZOdbcConnection::begin(TZTransactIsolationLevel level, bool readOnly)
{
    (void)readOnly;   // asked for at connect
    // The level is set while autocommit is still on, because ODBC does not allow a change of level
    // inside an open transaction. It stays on the connection, so a later begin() with tiNone runs
    // at the level set last.
    if (const SQLULEN isolation = isolationOf(level)) {
        // A driver that knows one level only refuses the others; the
        // transaction then runs at the level it has.
        if (!ZOdbcSucceeded(FDb->api().setConnectAttr(FDb->dbc, SQL_ATTR_TXN_ISOLATION, number(isolation), 0)))
            FDb->keepWarnings(SQL_HANDLE_DBC, FDb->dbc);
    }
    // ODBC has no call to start a transaction: with autocommit off, the next statement opens one.
    setAutoCommit(false);
}

// Autocommit comes back only after the transaction has ended. The order matters, because switching
// it on with a transaction still open would commit that transaction, even when a rollback was
// asked for. When endTran fails, the error is raised with autocommit still off.
void TZOdbcConnection::endTransaction(SQLSMALLINT completion)
{
    const TZOdbcApi &a = FDb->api();
    const SQLRETURN ret = a.endTran(SQL_HANDLE_DBC, FDb->dbc, completion);
    if (!ZOdbcSucceeded(ret))
        FDb->raise(SQL_HANDLE_DBC, FDb->dbc);
    setAutoCommit(true);
}

void TZOdbcConnection::commit()
{
    endTransaction(SQL_COMMIT);
}

void TZOdbcConnection::rollback()
{
    endTransaction(SQL_ROLLBACK);
}

bool TZOdbcConnection::cancel()
{
    return FDb->cancel();
}

// Asks the catalog for a table by a made-up name, which needs no SQL that some engine might not
// know. The answer is dropped; only an error counts.
void TZOdbcConnection::ping()
{
    TZMetaArgs args;
    args.name = QStringLiteral("ZPINGZ");
    TZOdbcMetadata(FDb).request(TZMetaRequest::Tables, args);
}

TZClientEncoding TZOdbcConnection::clientEncoding()
{
    return {QStringLiteral("UTF-16"), 0, 1200};
}

QString TZOdbcConnection::currentCatalog()
{
    std::u16string buffer(512, u'\0');
    SQLINTEGER length = 0;
    // Both the buffer size passed and the length returned are in bytes, not characters: 512
    // characters are passed as 1024.
    const SQLRETURN ret = FDb->api().getConnectAttr(FDb->dbc, SQL_ATTR_CURRENT_CATALOG, ZOdbcWide(buffer),
                                                    SQLINTEGER(buffer.size() * sizeof(SQLWCHAR)), &length);
    if (ZOdbcSucceeded(ret) && length > 0) {
        // A name of 5 characters comes back as length 10 and gives 10 / 2 = 5. For a name that was
        // cut, the length is that of the full name, so 2000 bytes would give 1000 characters; the
        // limit of 511 keeps the read inside the buffer and leaves out the closing null.
        const qsizetype chars = qMin<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), qsizetype(buffer.size()) - 1);
        return ZOdbcText(reinterpret_cast<const SQLWCHAR *>(buffer.data()), chars);
    }
    return FDb->infoText(SQL_DATABASE_NAME);
}

QString TZOdbcConnection::loadedLibraryPath() const
{
    return FDb->api().library->loadedPath();
}

TZResultTablePtr TZOdbcConnection::metadata(TZMetaRequest request, const TZMetaArgs &args)
{
    return TZOdbcMetadata(FDb).request(request, args);
}

QStringList TZOdbcConnection::takeNotices()
{
    // The exchange empties the list, so a notice is handed out once.
    return std::exchange(FDb->notices, {});
}

QStringList TZOdbcConnection::firstColumn(const QString &sql, const QStringList &values)
{
    TZRewrittenSql text;
    text.sql = sql;
    QList<TZBindValue> binds;
    for (const QString &value : values) {
        // The index is taken before the name is added, since it is the current count of names. Two
        // values give the indexes 0 and 1 and the names "1" and "2".
        text.placeholderParams.append(int(text.paramNames.size()));
        text.paramNames.append(QString::number(text.paramNames.size() + 1));
        binds.append(TZBindValue{value, stUnicodeString, ptInput});
    }
    const TZDriverResult result = prepare(text, TZProperties())->execute(binds);
    QStringList rows;
    if (result.cursor) {
        for (const QVariantList &row : ZReadAllRows(*result.cursor))
            rows.append(row.value(0).toString());
    }
    return rows;
}

namespace {

// "15.4", "9.6.24" or "15.0004" (SQL_DBMS_VER) as libpq's version number.
int postgresVersion(const QString &text)
{
    const QStringList parts = text.trimmed().split(u'.');
    const int major = parts.value(0).toInt(), minor = parts.value(1).toInt();
    // From version 10 on the second part is the minor release: "15.4" and "15.0004" both give 15 *
    // 10000 + 4 = 150004. Before that there are three parts: "9.6.24" gives 90000 + 600 + 24 =
    // 90624. A part that is absent counts as 0.
    return major >= 10 ? major * 10000 + minor : major * 10000 + minor * 100 + parts.value(2).toInt();
}

} // namespace

TZPostgresCatalog TZOdbcConnection::postgresCatalog()
{
    TZPostgresCatalog catalog;
    catalog.serverVersion = postgresVersion(FInfo.serverVersion);
    // ODBC markers carry no number, so the position is ignored; the values have to be passed in
    // the order of the markers in the text.
    catalog.marker = [](int) { return QStringLiteral("?"); };
    // The function keeps a plain pointer to this connection, so the catalog must not be used after
    // the connection is gone.
    catalog.rows = [this](const QString &sql, const QStringList &values) { return firstColumn(sql, values); };
    return catalog;
}

QStringList TZOdbcConnection::routineSearchPath()
{
    return FProvider == spPostgreSQL ? ZPostgresRoutineSearchPath(postgresCatalog()) : QStringList();
}

// PostgreSQL gets a call text made from its own catalog; the others get ODBC's call escape, which
// the driver turns into the engine's syntax. A procedure "calc" with result r and parameters a and
// b gives "{:r = call calc(:a, :b)}", and one without any gives "{call calc()}".
std::optional<TZProcedureCall> TZOdbcConnection::procedureCall(const TZProcedureDesc &procedure, bool returnsRows)
{
    (void)returnsRows;
    if (FProvider == spPostgreSQL)
        return ZPostgresProcedureCall(procedure, postgresCatalog());
    TZProcedureCall call;
    QStringList arguments;
    QString result;
    bool outputs = false;
    for (const TZProcedureParam &param : procedure.params) {
        // The result stands before the call and not among the arguments, wherever it comes in the
        // parameter list.
        if (param.direction == ptResult) {
            result = u':' + param.marker;
            outputs = true;
            continue;
        }
        if (param.direction == ptOutput || param.direction == ptInputOutput)
            outputs = true;
        arguments.append(u':' + param.marker);
    }
    // The three texts are put in by a single arg() call, so a "%1" inside a procedure's name is
    // not taken for a place to fill.
    call.sql = QStringLiteral("{%1call %2(%3)}")
                   .arg(result.isEmpty() ? QString() : result + QStringLiteral(" = "), procedure.callName,
                        arguments.join(QStringLiteral(", ")));
    call.outputs = outputs ? TZProcedureOutputs::Statement : TZProcedureOutputs::None;
    return call;
}
