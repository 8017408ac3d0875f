/*
 * Loads the MySQL or MariaDB client library and fills a table of its function pointers, which
 * connections share. A process-wide cache, guarded by a mutex, maps each requested location to a
 * weak reference, so a table is reused while someone holds it and can be unloaded afterwards. A
 * new table is resolved first, then the library is initialised, and it enters the cache only when
 * both have succeeded.
 */
#include "db/access/mysql/ZMySQLApi.h"

#include "db/access/ZExceptions.h"

#include <QHash>

#include <mutex>
#include <type_traits>

std::shared_ptr<const TZMySQLApi> TZMySQLApi::load(const QString &location)
{
    // One table per library file for the whole process.
    static std::mutex mutex;
    // Weak references keep the cache from holding a library open after its last user has gone.
    static QHash<QString, std::weak_ptr<const TZMySQLApi>> loaded;
    // Held through loading and initialisation, so two threads that ask for the same location
    // cannot both set the library up.
    std::lock_guard guard(mutex);
    // An unknown location gives an empty weak pointer and an unused table an expired one. Both
    // lock to null and lead to a fresh load.
    if (auto api = loaded.value(location).lock())
        return api;

    auto api = std::make_shared<TZMySQLApi>();
    // The table owns the library, so the function pointers stay valid as long as the table is
    // held.
    api->library = std::make_unique<TZNativeLibrary>(
        location, QStringList{QStringLiteral("libmariadb.so.3"), QStringLiteral("libmariadb.so"),
                              QStringLiteral("libmysqlclient.so.21"), QStringLiteral("libmysqlclient.so")});
    const TZNativeLibrary &lib = *api->library;
    lib.resolve(api->serverInit, "mysql_server_init");
    lib.resolve(api->init, "mysql_init");
    lib.resolve(api->options, "mysql_options");
    lib.resolve(api->realConnect, "mysql_real_connect");
    lib.resolve(api->close, "mysql_close");
    lib.resolve(api->error, "mysql_error");
    lib.resolve(api->errorNumber, "mysql_errno");
    lib.resolve(api->sqlState, "mysql_sqlstate");
    lib.resolve(api->realQuery, "mysql_real_query");
    lib.resolve(api->storeResult, "mysql_store_result");
    lib.resolve(api->useResult, "mysql_use_result");
    lib.resolve(api->nextResult, "mysql_next_result");
    lib.resolve(api->moreResults, "mysql_more_results");
    lib.resolve(api->fieldCount, "mysql_field_count");
    lib.resolve(api->affectedRows, "mysql_affected_rows");
    lib.resolve(api->insertId, "mysql_insert_id");
    lib.resolve(api->numFields, "mysql_num_fields");
    lib.resolve(api->fetchFields, "mysql_fetch_fields");
    lib.resolve(api->fetchRow, "mysql_fetch_row");
    lib.resolve(api->fetchLengths, "mysql_fetch_lengths");
    lib.resolve(api->freeResult, "mysql_free_result");
    lib.resolve(api->realEscapeString, "mysql_real_escape_string");
    lib.resolve(api->clientInfo, "mysql_get_client_info");
    lib.resolve(api->serverInfo, "mysql_get_server_info");
    lib.resolve(api->threadId, "mysql_thread_id");
    lib.resolve(api->ping, "mysql_ping");
    lib.resolve(api->characterSetName, "mysql_character_set_name");
    // Takes the pointer type from the member itself, so the cast cannot drift from the
    // declaration. A missing symbol leaves nullptr, which callers have to test before the call.
    const auto optional = [&lib](auto &function, const char *name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(lib.optionalSymbol(name));
    };
    optional(api->getInfo, "mariadb_get_infov");
    optional(api->warningCount, "mysql_warning_count");
    optional(api->sendQuery, "mysql_send_query");
    optional(api->readQueryResult, "mysql_read_query_result");
    optional(api->stmtInit, "mysql_stmt_init");
    optional(api->stmtPrepare, "mysql_stmt_prepare");
    optional(api->stmtAttrSet, "mysql_stmt_attr_set");
    optional(api->stmtBindParam, "mysql_stmt_bind_param");
    optional(api->stmtExecute, "mysql_stmt_execute");
    optional(api->stmtAffectedRows, "mysql_stmt_affected_rows");
    optional(api->stmtErrorNumber, "mysql_stmt_errno");
    optional(api->stmtError, "mysql_stmt_error");
    optional(api->stmtSqlState, "mysql_stmt_sqlstate");
    optional(api->stmtClose, "mysql_stmt_close");

    // Runs before the table is handed to anyone. A failure throws before the insert, so the next
    // load() starts again.
    if (api->serverInit(0, nullptr, nullptr) != 0)
        throw EZDatabaseError(QStringLiteral("The MySQL client library %1 could not be initialised.")
                                  .arg(lib.loadedPath()));
    // Also replaces the expired entry of an earlier load.
    loaded.insert(location, api);
    return api;
}
