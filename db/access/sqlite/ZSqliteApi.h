#pragma once

#include "db/access/ZNativeLibrary.h"

#include <sqlite3.h>

#include <QString>

#include <memory>

// The SQLite client library's functions, resolved once from the library the
// connection names (or the default names). The vendor header gives the types
// only: nothing here links against SQLite. Raises EZLibraryLoadError when the
// library or a needed function is missing. Immutable after load; shared by
// the connections that use the same library.
struct TZSqliteApi
{
    static std::shared_ptr<const TZSqliteApi> load(const QString &location);

    std::unique_ptr<TZNativeLibrary> library;

    decltype(&::sqlite3_libversion) libversion;
    decltype(&::sqlite3_libversion_number) libversion_number;
    decltype(&::sqlite3_open_v2) open_v2;
    decltype(&::sqlite3_close_v2) close_v2;
    decltype(&::sqlite3_extended_result_codes) extended_result_codes;
    decltype(&::sqlite3_busy_timeout) busy_timeout;
    decltype(&::sqlite3_errmsg) errmsg;
    decltype(&::sqlite3_extended_errcode) extended_errcode;
    decltype(&::sqlite3_error_offset) error_offset;   // nullptr before 3.38
    decltype(&::sqlite3_keyword_count) keyword_count;   // nullptr before 3.24
    decltype(&::sqlite3_keyword_name) keyword_name;     // nullptr before 3.24
    decltype(&::sqlite3_progress_handler) progress_handler;
    decltype(&::sqlite3_get_autocommit) get_autocommit;
    decltype(&::sqlite3_changes64) changes64;
    decltype(&::sqlite3_total_changes64) total_changes64;
    decltype(&::sqlite3_last_insert_rowid) last_insert_rowid;
    decltype(&::sqlite3_prepare_v2) prepare_v2;
    decltype(&::sqlite3_finalize) finalize;
    decltype(&::sqlite3_reset) reset;
    decltype(&::sqlite3_step) step;
    decltype(&::sqlite3_stmt_readonly) stmt_readonly;
    decltype(&::sqlite3_clear_bindings) clear_bindings;
    decltype(&::sqlite3_bind_parameter_count) bind_parameter_count;
    decltype(&::sqlite3_bind_parameter_name) bind_parameter_name;
    decltype(&::sqlite3_bind_null) bind_null;
    decltype(&::sqlite3_bind_int64) bind_int64;
    decltype(&::sqlite3_bind_double) bind_double;
    decltype(&::sqlite3_bind_text) bind_text;
    decltype(&::sqlite3_bind_blob) bind_blob;
    decltype(&::sqlite3_column_count) column_count;
    decltype(&::sqlite3_column_name) column_name;
    decltype(&::sqlite3_column_decltype) column_decltype;
    decltype(&::sqlite3_column_type) column_type;
    decltype(&::sqlite3_column_int64) column_int64;
    decltype(&::sqlite3_column_double) column_double;
    decltype(&::sqlite3_column_text) column_text;
    decltype(&::sqlite3_column_blob) column_blob;
    decltype(&::sqlite3_column_bytes) column_bytes;
    // Present when the library was built with column metadata (Debian's is).
    decltype(&::sqlite3_column_table_name) column_table_name;
    decltype(&::sqlite3_column_origin_name) column_origin_name;
    decltype(&::sqlite3_column_database_name) column_database_name;
};
