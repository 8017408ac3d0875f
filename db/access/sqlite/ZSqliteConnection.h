#pragma once

#include "db/access/ZDriver.h"
#include "db/access/sqlite/ZSqliteHandles.h"

#include <memory>

// One open SQLite database file. A missing file is created (that is how
// users make a new database), except on a read-only connection. Properties:
// "busy_timeout" in milliseconds (default 5000).
class TZSqliteConnection : public IZDriverConnection
{
public:
    TZSqliteConnection(std::shared_ptr<const TZSqliteApi> api, const TZConnectInfo &connectInfo);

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
    TZServerProvider serverProvider() override { return spSQLite; }
    TZClientEncoding clientEncoding() override;
    QString currentCatalog() override { return QStringLiteral("main"); }
    QString loadedLibraryPath() const override;
    std::optional<qint64> lastInsertId() override;
    TZResultTablePtr metadata(TZMetaRequest request, const TZMetaArgs &args) override;

    // Runs one statement with values and returns its rows (for metadata).
    QList<QVariantList> rows(const QString &sql, const QVariantList &values = {});

private:
    void execute(const char *sql);

    std::shared_ptr<TZSqliteDb> FDb;
};
