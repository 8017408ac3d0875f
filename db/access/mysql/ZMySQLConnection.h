#pragma once

#include "db/access/ZDriver.h"
#include "db/access/mysql/ZMySQLHandles.h"

#include <memory>

// One session with a MariaDB or MySQL server through the client library.
//
// Connect: host name (empty: the local socket), port, database (may be
// empty), user and password from the connection; the character set is
// always utf8mb4. Properties read (names ignore case; others are ignored):
// "MYSQL_PLUGIN_DIR" (where the library finds its authentication plugins),
// "connect_timeout" (seconds, default 10), "read_timeout" (seconds, default
// none: a statement may run as long as it takes, and the library reports a
// read time-out as a lost connection), "write_timeout" (seconds, default 30)
// and "socket" (the local socket's path). Multiple statements and results
// are on (a text of several statements, CALL); the library never reconnects
// on its own and never sends client files to the server (LOAD DATA LOCAL is
// refused). A failed connect raises one EZSQLException naming the server's
// host and port; nothing is retried.
//
// The password stays in memory while the connection lives: abort logs in a
// second time to send KILL QUERY. A read-only connection sets the session's
// transactions read-only. Identifier rules follow the server's
// lower_case_table_names (0: mixed case, case-sensitive; 1: stored in lower
// case; 2: stored as given, compared ignoring case); the quote is "`".
class TZMySQLConnection : public IZDriverConnection
{
public:
    TZMySQLConnection(std::shared_ptr<const TZMySQLApi> api, const TZConnectInfo &connectInfo);

    TZDriverCapabilities capabilities() const override;
    std::unique_ptr<IZDriverStatement> prepare(const TZRewrittenSql &sql, const TZProperties &options) override;
    void begin(TZTransactIsolationLevel level, bool readOnly) override;
    void commit() override;
    void rollback() override;
    // From the server's status flags (MariaDB's client library only).
    std::optional<bool> serverInTransaction() override;
    // LAST_INSERT_ID() of the connection: none when the last INSERT made no
    // AUTO_INCREMENT value.
    std::optional<qint64> lastInsertId() override;
    bool cancel() override;
    void ping() override;
    TZDatabaseInfo databaseInfo() override { return FInfo; }
    QString clientVersion() override;
    QString serverVersion() override;
    TZServerProvider serverProvider() override { return spMySQL; }
    TZClientEncoding clientEncoding() override;
    // The current database as the server sees it (USE changes it).
    QString currentCatalog() override;
    QStringList routineSearchPath() override;
    QString loadedLibraryPath() const override;
    TZResultTablePtr metadata(TZMetaRequest request, const TZMetaArgs &args) override;
    // A procedure is called with every argument and its outputs come back
    // through the statement's output values; a function keeps the standard
    // "SELECT name(inputs)".
    std::optional<TZProcedureCall> procedureCall(const TZProcedureDesc &procedure, bool returnsRows) override;

private:
    std::shared_ptr<TZMySQLDb> FDb;
    TZDatabaseInfo FInfo;
    int FCharsetId = 0;
};
