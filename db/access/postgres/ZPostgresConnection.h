#pragma once

#include "db/access/ZDriver.h"
#include "db/access/postgres/ZPostgresHandles.h"

#include <memory>

// One session with a PostgreSQL server through libpq.
//
// Connect: host name, port, database, user and password from the connection;
// the password reaches libpq only through its parameter arrays, and the
// database name is never read as a connection string. Every connection
// property whose name is a libpq keyword goes to libpq as it stands (except
// those above and client_encoding, which is always UTF8); others are ignored.
// Unless a property says otherwise, a connect gives up after 10 seconds
// ("connect_timeout") and TCP keep-alives ("keepalives_idle" 10,
// "keepalives_interval" 5, "keepalives_count" 3) end a statement on a dead
// network in about half a minute. A failed connect raises one EZSQLException
// (SQL state 08001) naming the server's host and port; nothing is retried.
//
// The session runs with DateStyle ISO, IntervalStyle postgres and
// bytea_output hex, the forms the driver reads; a read-only connection also
// sets default_transaction_read_only. Notices the server sends are kept
// until takeNotices().
class TZPostgresConnection : public IZDriverConnection
{
public:
    TZPostgresConnection(std::shared_ptr<const TZPostgresApi> api, const TZConnectInfo &connectInfo);

    TZDriverCapabilities capabilities() const override;
    std::unique_ptr<IZDriverStatement> prepare(const TZRewrittenSql &sql, const TZProperties &options) override;
    void begin(TZTransactIsolationLevel level, bool readOnly) override;
    // A transaction that a failed statement had spoiled ends in a rollback
    // on the server; commit() then raises (SQL state 25P02) instead of
    // reporting a commit.
    void commit() override;
    void rollback() override;
    std::optional<bool> serverInTransaction() override;
    bool cancel() override;
    void ping() override;
    TZDatabaseInfo databaseInfo() override;
    QString clientVersion() override;
    QString serverVersion() override;
    TZServerProvider serverProvider() override { return spPostgreSQL; }
    TZClientEncoding clientEncoding() override;
    QString currentCatalog() override;
    QStringList routineSearchPath() override;
    QString loadedLibraryPath() const override;
    TZResultTablePtr metadata(TZMetaRequest request, const TZMetaArgs &args) override;
    QStringList takeNotices() override;
    // See ZPostgresProcedureCall.
    std::optional<TZProcedureCall> procedureCall(const TZProcedureDesc &procedure, bool returnsRows) override;

private:
    std::shared_ptr<TZPostgresDb> FDb;
    QStringList FReservedWords;   // read at connect
};
