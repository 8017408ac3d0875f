#include "db/access/fake/ZFakeServer.h"

#include "db/access/ZExceptions.h"
#include "db/access/fake/ZFakeDriver.h"
#include "db/access/ZDriverRegistry.h"

namespace {

std::mutex registryMutex;

QHash<QString, std::weak_ptr<TZFakeServer>> &servers()
{
    static QHash<QString, std::weak_ptr<TZFakeServer>> map;
    return map;
}

} // namespace

std::shared_ptr<TZFakeServer> TZFakeServer::create(const QString &name)
{
    std::shared_ptr<TZFakeServer> server(new TZFakeServer);
    server->FName = name;
    server->capabilities.paramStyle = TZParamStyle::QuestionNumbered;
    server->capabilities.nextResultSets = true;
    std::lock_guard guard(registryMutex);
    servers().insert(name, server);
    return server;
}

std::shared_ptr<TZFakeServer> TZFakeServer::find(const QString &name)
{
    std::lock_guard guard(registryMutex);
    return servers().value(name).lock();
}

TZFakeServer::~TZFakeServer()
{
    std::lock_guard guard(registryMutex);
    auto it = servers().find(FName);
    if (it != servers().end() && it->expired())
        servers().erase(it);
}

void TZFakeServer::registerDriver()
{
    if (!TZDriverRegistry::isKnown(QStringLiteral("fake")))
        TZDriverRegistry::registerDriver(QStringLiteral("fake"), std::make_shared<TZFakeDriver>());
}

void TZFakeServer::setResults(const QString &sql, const QList<TZFakeResult> &results)
{
    std::lock_guard guard(FMutex);
    FResults.insert(sql.trimmed(), results);
}

TZFakeResult TZFakeServer::numbers(int rowCount, int columnCount)
{
    TZFakeResult result;
    for (int c = 1; c <= columnCount; ++c) {
        TZColumnDesc column;
        column.label = QStringLiteral("C%1").arg(c);
        column.sqlType = stInteger;
        column.fieldType = ftInteger;
        result.columns.append(column);
    }
    for (int r = 1; r <= rowCount; ++r) {
        QVariantList row;
        for (int c = 1; c <= columnCount; ++c)
            row.append(qlonglong(r));
        result.rows.append(row);
    }
    return result;
}

QList<TZFakeResult> TZFakeServer::resultsFor(const QString &sql, const QList<TZBindValue> &values)
{
    {
        std::lock_guard guard(FMutex);
        const auto it = FResults.constFind(sql.trimmed());
        if (it != FResults.constEnd())
            return *it;
    }
    if (handler)
        return handler(sql, values);
    TZFakeResult none;
    none.rowsAffected = 0;
    return {none};
}

void TZFakeServer::setHold(bool hold)
{
    std::lock_guard guard(FMutex);
    FHold = hold;
    FChanged.notify_all();
}

void TZFakeServer::release()
{
    std::lock_guard guard(FMutex);
    ++FReleases;
    FChanged.notify_all();
}

void TZFakeServer::waitUntilHeld()
{
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [this] { return FHeld > 0; });
}

void TZFakeServer::waitIfHeld(std::atomic<bool> &cancelled)
{
    std::unique_lock lock(FMutex);
    if (!FHold)
        return;
    const int ticket = FReleases;
    ++FHeld;
    FChanged.notify_all();
    FChanged.wait(lock, [&] { return FReleases != ticket || !FHold || cancelled.load(); });
    --FHeld;
    if (cancelled.load())
        throw EZSQLException(QStringLiteral("canceling statement due to user request"), QStringLiteral("57014"));
}

void TZFakeServer::wakeAll()
{
    std::lock_guard guard(FMutex);
    FChanged.notify_all();
}

void TZFakeServer::loseConnections()
{
    std::lock_guard guard(FMutex);
    FLose = true;
}

bool TZFakeServer::takeLoss()
{
    std::lock_guard guard(FMutex);
    return std::exchange(FLose, false);
}

void TZFakeServer::note(const QString &entry)
{
    std::lock_guard guard(FMutex);
    FJournal.append(entry);
}

QStringList TZFakeServer::journal() const
{
    std::lock_guard guard(FMutex);
    return FJournal;
}

void TZFakeServer::clearJournal()
{
    std::lock_guard guard(FMutex);
    FJournal.clear();
}

void TZFakeServer::setConnectInfo(const TZConnectInfo &connectInfo)
{
    std::lock_guard guard(FMutex);
    FConnectInfo = connectInfo;
}

TZConnectInfo TZFakeServer::lastConnectInfo() const
{
    std::lock_guard guard(FMutex);
    return FConnectInfo;
}

TZResultTablePtr TZFakeServer::metadataFor(TZMetaRequest request, const TZMetaArgs &args)
{
    {
        std::lock_guard guard(FMutex);
        FMetadataRequests.append({request, args});
    }
    if (metadataHandler) {
        if (TZResultTablePtr table = metadataHandler(request, args))
            return table;
    }
    return metadata.value(int(request));
}

QList<QPair<TZMetaRequest, TZMetaArgs>> TZFakeServer::metadataRequests() const
{
    std::lock_guard guard(FMutex);
    return FMetadataRequests;
}
