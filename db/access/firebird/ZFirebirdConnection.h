#pragma once

#include "db/access/ZDriver.h"
#include "db/access/firebird/ZFirebirdHandles.h"

#include <QVariantList>

#include <memory>

// One attachment to a Firebird database through the client library.
//
// Connect: without a host name the database is a file opened by the
// embedded engine of the client library (no server); with one, the server
// at "host/port:database". The user name and password go in the attachment
// parameters (the password nowhere else); the connection character set is
// always UTF8 and the SQL dialect 3. Property "role" sets the SQL role.
// A file that another program holds open without a server fails with the
// engine's error and a line saying so.
//
// Transactions: see TZFirebirdDb. begin() opens a transaction with the
// isolation level's parameters (read committed with record versions for
// "none", "read uncommitted" and "read committed"; snapshot for repeatable
// read; snapshot table stability for serializable), read-only when asked.
// A typed SET TRANSACTION, COMMIT or ROLLBACK acts on the connection's
// transaction, and serverInTransaction() tells the layer.
//
// Cancel: fb_cancel_operation, while a request of this attachment runs.
//
// Stored procedures: see procedureCall().
class TZFirebirdConnection : public IZDriverConnection
{
public:
    TZFirebirdConnection(std::shared_ptr<const TZFirebirdApi> api, const TZConnectInfo &connectInfo);

    TZDriverCapabilities capabilities() const override;
    std::unique_ptr<IZDriverStatement> prepare(const TZRewrittenSql &sql, const TZProperties &options) override;
    void begin(TZTransactIsolationLevel level, bool readOnly) override;
    void commit() override;
    void rollback() override;
    std::optional<bool> serverInTransaction() override;
    bool cancel() override;
    void ping() override;
    TZDatabaseInfo databaseInfo() override;
    QString clientVersion() override;
    QString serverVersion() override;
    TZServerProvider serverProvider() override { return spFirebird; }
    TZClientEncoding clientEncoding() override;
    QString currentCatalog() override { return QString(); }
    QString loadedLibraryPath() const override;
    TZResultTablePtr metadata(TZMetaRequest request, const TZMetaArgs &args) override;
    // A function: "SELECT name(inputs) FROM RDB$DATABASE". A procedure with
    // result-set columns (selectable): "SELECT * FROM name(inputs)"; one
    // without: "EXECUTE PROCEDURE name(inputs)", whose outputs come as one
    // row. Firebird takes input arguments only.
    std::optional<TZProcedureCall> procedureCall(const TZProcedureDesc &procedure, bool returnsRows) override;

    // Runs `sql` ("?" placeholders) with `values` and returns its rows.
    QList<QVariantList> rows(const QString &sql, const QVariantList &values = {});

private:
    std::shared_ptr<TZFirebirdDb> FDb;
    QString FServerVersion;
};
