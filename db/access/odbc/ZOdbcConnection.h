#pragma once

#include "db/access/ZDriver.h"
#include "db/access/ZPostgresRoutines.h"
#include "db/access/odbc/ZOdbcHandles.h"

#include <memory>

// One session with a data source through the ODBC driver manager.
//
// Connect: the connection's database field is the connection string (or a
// data source name, see ZOdbcConnectString), with the user and password
// added when the string has none; host name and port are not used (the
// string names the server). The driver manager never prompts. A failed
// connect raises one EZSQLException with the driver's diagnostics
// ("SQLSTATE: message" lines); nothing is retried. Properties read (names
// ignore case): "StatementTimeOut" (seconds every statement may run, default
// none; a statement that runs longer fails with the driver's time-out
// state, HYT00) and "connect_timeout" (seconds, default 10, for drivers that
// honour it). A read-only connection asks the driver for read-only access
// (drivers may ignore it) and, on PostgreSQL, MySQL/MariaDB and SQLite, the
// server for a read-only session.
//
// Transactions: auto-commit until begin(), which sets the isolation level
// (where the driver takes it) and switches auto-commit off until the commit
// or rollback. The server's own view is not available (no resync of a
// user's BEGIN or COMMIT).
//
// What the driver tells at connect decides the rest: identifier rules from
// SQL_IDENTIFIER_CASE and SQL_IDENTIFIER_QUOTE_CHAR; product from
// SQL_DBMS_NAME and SQL_DBMS_VER, and the server kind from the product name
// (PostgreSQL, MySQL or MariaDB, Firebird, SQLite, DuckDB, Microsoft SQL
// Server, Oracle; any other is spOther); a driver that runs one active
// statement at a time (SQL_MAX_CONCURRENT_ACTIVITIES 1) makes its cursors
// block the connection, and one that closes cursors at commit makes them end
// with the transaction. Text travels as UTF-16 (the wide functions).
class TZOdbcConnection : public IZDriverConnection
{
public:
    TZOdbcConnection(std::shared_ptr<const TZOdbcApi> api, const TZConnectInfo &connectInfo);

    TZDriverCapabilities capabilities() const override;
    // The key the last INSERT made, asked of a SQLite or MySQL server; none elsewhere.
    std::optional<qint64> lastInsertId() override;
    std::unique_ptr<IZDriverStatement> prepare(const TZRewrittenSql &sql, const TZProperties &options) override;
    void begin(TZTransactIsolationLevel level, bool readOnly) override;
    void commit() override;
    void rollback() override;
    bool cancel() override;
    // A catalog request for a table named "ZPINGZ": a round trip for every
    // driver that asks its server.
    void ping() override;
    TZDatabaseInfo databaseInfo() override { return FInfo; }
    QString clientVersion() override { return FClientVersion; }
    QString serverVersion() override { return FInfo.serverVersion; }
    TZServerProvider serverProvider() override { return FProvider; }
    TZClientEncoding clientEncoding() override;
    QString currentCatalog() override;
    QString loadedLibraryPath() const override;
    TZResultTablePtr metadata(TZMetaRequest request, const TZMetaArgs &args) override;
    QStringList takeNotices() override;
    // "{call name(arguments)}", "{:result = call name(arguments)}" for a
    // function; output values come back through the statement. A routine of
    // a PostgreSQL server is called as through libpq (ZPostgresProcedureCall):
    // its driver turns every call into a select, which a procedure refuses,
    // and loses the inputs of "{? = call f(?)}" when it prepares on the server.
    std::optional<TZProcedureCall> procedureCall(const TZProcedureDesc &procedure, bool returnsRows) override;
    // A PostgreSQL server's search path; empty (every schema) elsewhere.
    QStringList routineSearchPath() override;

    // The server kind a product name (SQL_DBMS_NAME) stands for.
    static TZServerProvider providerOfProduct(const QString &productName);

private:
    void setAutoCommit(bool on);
    // The session read-only: the access mode, and the server's own setting
    // where the product has one. Raises when the server refuses it.
    void setReadOnly();
    void endTransaction(SQLSMALLINT completion);
    // The first column of each row `sql` gives, its markers ("?") bound to `values` as texts.
    QStringList firstColumn(const QString &sql, const QStringList &values);
    // A PostgreSQL server's catalog through this session.
    TZPostgresCatalog postgresCatalog();

    std::shared_ptr<TZOdbcDb> FDb;
    TZDatabaseInfo FInfo;
    QString FClientVersion;
    TZServerProvider FProvider = spOther;
    bool FMultipleResults = true;
};
