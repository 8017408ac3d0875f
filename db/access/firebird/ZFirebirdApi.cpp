/*
 * Loads the Firebird client library and fills a table of function pointers from it. load() first
 * looks in a process-wide cache of weak references under a mutex; on a miss it opens the library,
 * resolves the functions by their exported names and caches the new table. Connections hold the
 * table by shared pointer, and the library stays loaded as long as the table does.
 */
#include "db/access/firebird/ZFirebirdApi.h"

#include <QHash>

#include <mutex>

std::shared_ptr<const TZFirebirdApi> TZFirebirdApi::load(const QString &location)
{
    // One table per library file for the whole process.
    static std::mutex mutex;
    // Weak references, so the cache keeps no library loaded; an expired entry is overwritten by
    // the next load of that location. The key is the location text as given.
    static QHash<QString, std::weak_ptr<const TZFirebirdApi>> loaded;
    std::lock_guard guard(mutex);
    // An unknown location gives an empty weak pointer, so lock() returns null for it as for an
    // expired entry.
    if (auto api = loaded.value(location).lock())
        return api;

    auto api = std::make_shared<TZFirebirdApi>();
    api->library = std::make_unique<TZNativeLibrary>(
        location, QStringList{QStringLiteral("libfbclient.so.2"), QStringLiteral("libfbclient.so")});
    const TZNativeLibrary &lib = *api->library;
    lib.resolve(api->attachDatabase, "isc_attach_database");
    lib.resolve(api->detachDatabase, "isc_detach_database");
    lib.resolve(api->databaseInfo, "isc_database_info");
    lib.resolve(api->startMultiple, "isc_start_multiple");
    lib.resolve(api->commitTransaction, "isc_commit_transaction");
    lib.resolve(api->commitRetaining, "isc_commit_retaining");
    lib.resolve(api->rollbackTransaction, "isc_rollback_transaction");
    lib.resolve(api->allocateStatement, "isc_dsql_allocate_statement");
    lib.resolve(api->prepare, "isc_dsql_prepare");
    lib.resolve(api->describe, "isc_dsql_describe");
    lib.resolve(api->describeBind, "isc_dsql_describe_bind");
    lib.resolve(api->execute2, "isc_dsql_execute2");
    lib.resolve(api->executeImmediate, "isc_dsql_execute_immediate");
    lib.resolve(api->fetch, "isc_dsql_fetch");
    lib.resolve(api->freeStatement, "isc_dsql_free_statement");
    lib.resolve(api->sqlInfo, "isc_dsql_sql_info");
    lib.resolve(api->openBlob2, "isc_open_blob2");
    lib.resolve(api->createBlob2, "isc_create_blob2");
    lib.resolve(api->getSegment, "isc_get_segment");
    lib.resolve(api->putSegment, "isc_put_segment");
    lib.resolve(api->closeBlob, "isc_close_blob");
    lib.resolve(api->cancelBlob, "isc_cancel_blob");
    lib.resolve(api->vaxInteger, "isc_vax_integer");
    lib.resolve(api->sqlcode, "isc_sqlcode");
    lib.resolve(api->interpret, "fb_interpret");
    lib.resolve(api->sqlstate, "fb_sqlstate");
    lib.resolve(api->cancelOperation, "fb_cancel_operation");
    lib.resolve(api->ping, "fb_ping");
    lib.resolve(api->clientVersion, "isc_get_client_version");
    // Cached only after the last resolve, so an exception above leaves no half-filled table
    // behind.
    loaded.insert(location, api);
    return api;
}
