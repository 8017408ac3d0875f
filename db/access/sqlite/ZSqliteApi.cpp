/*
 * Loads the SQLite library at run time and fills a table of function pointers from it, shared by
 * everyone who asks for the same location. load() first looks in a process-wide cache guarded by a
 * mutex, and builds a new table only when no live one is found. Functions the driver cannot do
 * without go through resolve(), the others through optional(), which may leave a null pointer.
 */
#include "db/access/sqlite/ZSqliteApi.h"

#include "db/access/ZExceptions.h"

#include <QHash>

#include <mutex>

namespace {

// F is deduced from the table's member, so the symbol is cast to the signature the vendor header
// declares. Whoever calls such a function must test the pointer for null first.
template <typename F>
void optional(const TZNativeLibrary &lib, F &function, const char *name)
{
    function = reinterpret_cast<F>(lib.optionalSymbol(name));
}

} // namespace

std::shared_ptr<const TZSqliteApi> TZSqliteApi::load(const QString &location)
{
    // One table per library file for the whole process.
    static std::mutex mutex;
    // Weak pointers let a table and its library object go when the last user drops them. The key
    // is the location as given, so two spellings of one path get two tables.
    static QHash<QString, std::weak_ptr<const TZSqliteApi>> loaded;
    // Held through the whole load, so two threads asking for the same location cannot both build a
    // table.
    std::lock_guard guard(mutex);
    if (auto api = loaded.value(location).lock())
        return api;

    auto api = std::make_shared<TZSqliteApi>();
    // The table owns the library object, so the function pointers must not be used after the table
    // is gone.
    api->library = std::make_unique<TZNativeLibrary>(
        location, QStringList{QStringLiteral("libsqlite3.so.0"), QStringLiteral("libsqlite3.so")});
    const TZNativeLibrary &lib = *api->library;
    lib.resolve(api->libversion, "sqlite3_libversion");
    lib.resolve(api->libversion_number, "sqlite3_libversion_number");
    lib.resolve(api->open_v2, "sqlite3_open_v2");
    lib.resolve(api->close_v2, "sqlite3_close_v2");
    lib.resolve(api->extended_result_codes, "sqlite3_extended_result_codes");
    lib.resolve(api->busy_timeout, "sqlite3_busy_timeout");
    lib.resolve(api->errmsg, "sqlite3_errmsg");
    lib.resolve(api->extended_errcode, "sqlite3_extended_errcode");
    optional(lib, api->error_offset, "sqlite3_error_offset");
    optional(lib, api->keyword_count, "sqlite3_keyword_count");
    optional(lib, api->keyword_name, "sqlite3_keyword_name");
    lib.resolve(api->progress_handler, "sqlite3_progress_handler");
    lib.resolve(api->get_autocommit, "sqlite3_get_autocommit");
    // The 64-bit counters are required, so a library too old to have them fails to load.
    lib.resolve(api->changes64, "sqlite3_changes64");
    lib.resolve(api->total_changes64, "sqlite3_total_changes64");
    lib.resolve(api->last_insert_rowid, "sqlite3_last_insert_rowid");
    lib.resolve(api->prepare_v2, "sqlite3_prepare_v2");
    lib.resolve(api->finalize, "sqlite3_finalize");
    lib.resolve(api->reset, "sqlite3_reset");
    lib.resolve(api->step, "sqlite3_step");
    lib.resolve(api->stmt_readonly, "sqlite3_stmt_readonly");
    lib.resolve(api->clear_bindings, "sqlite3_clear_bindings");
    lib.resolve(api->bind_parameter_count, "sqlite3_bind_parameter_count");
    lib.resolve(api->bind_parameter_name, "sqlite3_bind_parameter_name");
    lib.resolve(api->bind_null, "sqlite3_bind_null");
    lib.resolve(api->bind_int64, "sqlite3_bind_int64");
    lib.resolve(api->bind_double, "sqlite3_bind_double");
    lib.resolve(api->bind_text, "sqlite3_bind_text");
    lib.resolve(api->bind_blob, "sqlite3_bind_blob");
    lib.resolve(api->column_count, "sqlite3_column_count");
    lib.resolve(api->column_name, "sqlite3_column_name");
    lib.resolve(api->column_decltype, "sqlite3_column_decltype");
    lib.resolve(api->column_type, "sqlite3_column_type");
    lib.resolve(api->column_int64, "sqlite3_column_int64");
    lib.resolve(api->column_double, "sqlite3_column_double");
    lib.resolve(api->column_text, "sqlite3_column_text");
    lib.resolve(api->column_blob, "sqlite3_column_blob");
    lib.resolve(api->column_bytes, "sqlite3_column_bytes");
    optional(lib, api->column_table_name, "sqlite3_column_table_name");
    optional(lib, api->column_origin_name, "sqlite3_column_origin_name");
    optional(lib, api->column_database_name, "sqlite3_column_database_name");
    // Stored only once complete: when a required symbol is missing, the exception leaves no
    // half-filled table in the cache. An expired entry for the location is replaced.
    loaded.insert(location, api);
    return api;
}
