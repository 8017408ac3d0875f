/*
 * Loads libpq at run time and fills a table of its function pointers, which connections then
 * share. A call first looks for a live table in a process-wide cache; otherwise it opens the
 * library, resolves the required functions, then the optional ones, and asks libpq itself for its
 * connection keywords. The table enters the cache only when complete, so a failed load leaves
 * nothing behind and the next call tries again.
 */
#include "db/access/postgres/ZPostgresApi.h"

#include <QHash>

#include <mutex>
#include <type_traits>

std::shared_ptr<const TZPostgresApi> TZPostgresApi::load(const QString &location)
{
    // One table per library file for the whole process.
    static std::mutex mutex;
    // Weak pointers keep the cache from holding a table alive: once its last user lets go, lock()
    // gives null, as for a location not yet seen, and the table is built anew.
    static QHash<QString, std::weak_ptr<const TZPostgresApi>> loaded;
    // Held until the return, so two threads asking for the same location at once get one table.
    std::lock_guard guard(mutex);
    if (auto api = loaded.value(location).lock())
        return api;

    auto api = std::make_shared<TZPostgresApi>();
    api->library = std::make_unique<TZNativeLibrary>(
        location, QStringList{QStringLiteral("libpq.so.5"), QStringLiteral("libpq.so")});
    const TZNativeLibrary &lib = *api->library;
    lib.resolve(api->libVersion, "PQlibVersion");
    lib.resolve(api->conndefaults, "PQconndefaults");
    lib.resolve(api->conninfoFree, "PQconninfoFree");
    lib.resolve(api->connectdbParams, "PQconnectdbParams");
    lib.resolve(api->finish, "PQfinish");
    lib.resolve(api->status, "PQstatus");
    lib.resolve(api->errorMessage, "PQerrorMessage");
    lib.resolve(api->transactionStatus, "PQtransactionStatus");
    lib.resolve(api->parameterStatus, "PQparameterStatus");
    lib.resolve(api->serverVersion, "PQserverVersion");
    lib.resolve(api->clientEncoding, "PQclientEncoding");
    lib.resolve(api->db, "PQdb");
    lib.resolve(api->host, "PQhost");
    lib.resolve(api->port, "PQport");
    lib.resolve(api->backendPID, "PQbackendPID");
    lib.resolve(api->getCancel, "PQgetCancel");
    lib.resolve(api->freeCancel, "PQfreeCancel");
    lib.resolve(api->cancel, "PQcancel");
    lib.resolve(api->setNoticeReceiver, "PQsetNoticeReceiver");
    lib.resolve(api->exec, "PQexec");
    lib.resolve(api->sendQuery, "PQsendQuery");
    lib.resolve(api->sendQueryParams, "PQsendQueryParams");
    lib.resolve(api->setSingleRowMode, "PQsetSingleRowMode");
    lib.resolve(api->getResult, "PQgetResult");
    lib.resolve(api->putCopyData, "PQputCopyData");
    lib.resolve(api->putCopyEnd, "PQputCopyEnd");
    lib.resolve(api->getCopyData, "PQgetCopyData");
    lib.resolve(api->freemem, "PQfreemem");
    lib.resolve(api->resultStatus, "PQresultStatus");
    lib.resolve(api->resultErrorField, "PQresultErrorField");
    lib.resolve(api->resultErrorMessage, "PQresultErrorMessage");
    lib.resolve(api->clear, "PQclear");
    lib.resolve(api->ntuples, "PQntuples");
    lib.resolve(api->nfields, "PQnfields");
    lib.resolve(api->fname, "PQfname");
    lib.resolve(api->ftype, "PQftype");
    lib.resolve(api->fmod, "PQfmod");
    lib.resolve(api->ftable, "PQftable");
    lib.resolve(api->ftablecol, "PQftablecol");
    lib.resolve(api->getvalue, "PQgetvalue");
    lib.resolve(api->getlength, "PQgetlength");
    lib.resolve(api->getisnull, "PQgetisnull");
    lib.resolve(api->cmdTuples, "PQcmdTuples");
    lib.resolve(api->cmdStatus, "PQcmdStatus");
    // For functions that may be missing: the pointer is then null instead of the load failing, so
    // callers must ask canPipeline() before using them.
    auto optional = [&lib](auto &function, const char *name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(lib.optionalSymbol(name));
    };
    optional(api->enterPipelineMode, "PQenterPipelineMode");
    optional(api->exitPipelineMode, "PQexitPipelineMode");
    optional(api->pipelineSync, "PQpipelineSync");
    optional(api->sendPrepare, "PQsendPrepare");
    optional(api->sendQueryPrepared, "PQsendQueryPrepared");

    // PQconndefaults gives null when out of memory; the keywords then stay empty and the
    // connection hands none of its extra properties to libpq.
    if (PQconninfoOption *options = api->conndefaults()) {
        // The array ends with an entry whose keyword is null.
        for (const PQconninfoOption *o = options; o->keyword; ++o)
            api->keywords.insert(QString::fromLatin1(o->keyword));
        api->conninfoFree(options);
    }
    // Also replaces an expired entry for the same location.
    loaded.insert(location, api);
    return api;
}
