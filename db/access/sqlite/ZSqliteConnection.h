#pragma once

#include "db/access/ZEmbeddedConnection.h"
#include "db/access/sqlite/ZSqliteHandles.h"

#include <memory>

// One open SQLite database file. A missing file is created (that is how
// users make a new database), except on a read-only connection. Properties:
// "busy_timeout" in milliseconds (default 5000).
class TZSqliteConnection : public TZEmbeddedConnection
{
public:
    TZSqliteConnection(std::shared_ptr<const TZSqliteApi> api, const TZConnectInfo &connectInfo);

    TZDriverCapabilities capabilities() const override;
    std::unique_ptr<IZDriverStatement> prepare(const TZRewrittenSql &sql, const TZProperties &options) override;
    void begin(TZTransactIsolationLevel level, bool readOnly) override;
    std::optional<bool> serverInTransaction() override;
    bool cancel() override;
    TZDatabaseInfo databaseInfo() override;
    QString clientVersion() override;
    TZServerProvider serverProvider() override { return spSQLite; }
    QString currentCatalog() override { return QStringLiteral("main"); }
    QString loadedLibraryPath() const override;
    std::optional<qint64> lastInsertId() override;
    TZResultTablePtr metadata(TZMetaRequest request, const TZMetaArgs &args) override;

private:
    std::shared_ptr<TZSqliteDb> FDb;
};
