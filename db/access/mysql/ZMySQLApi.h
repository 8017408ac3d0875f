#pragma once

#include "db/access/ZNativeLibrary.h"

#include <mysql.h>

#include <QString>

#include <memory>

// The client-library functions the MariaDB/MySQL driver calls, resolved once
// per library file from the connection's library location or the default
// names ("libmariadb.so.3", "libmariadb.so", "libmysqlclient.so.21",
// "libmysqlclient.so"). The vendor header gives the types only. Raises
// EZLibraryLoadError when the library or a function is missing. The library
// is initialised once at load (its global set-up is not thread-safe).
// Immutable after load; shared by every connection that uses the same file.
struct TZMySQLApi
{
    static std::shared_ptr<const TZMySQLApi> load(const QString &location);

    std::unique_ptr<TZNativeLibrary> library;

    decltype(&::mysql_server_init) serverInit;
    decltype(&::mysql_init) init;
    decltype(&::mysql_options) options;
    decltype(&::mysql_real_connect) realConnect;
    decltype(&::mysql_close) close;
    decltype(&::mysql_error) error;
    decltype(&::mysql_errno) errorNumber;
    decltype(&::mysql_sqlstate) sqlState;
    decltype(&::mysql_real_query) realQuery;
    decltype(&::mysql_store_result) storeResult;
    decltype(&::mysql_use_result) useResult;
    decltype(&::mysql_next_result) nextResult;
    decltype(&::mysql_more_results) moreResults;
    decltype(&::mysql_field_count) fieldCount;
    decltype(&::mysql_affected_rows) affectedRows;
    decltype(&::mysql_insert_id) insertId;
    decltype(&::mysql_num_fields) numFields;
    decltype(&::mysql_fetch_fields) fetchFields;
    decltype(&::mysql_fetch_row) fetchRow;
    decltype(&::mysql_fetch_lengths) fetchLengths;
    decltype(&::mysql_free_result) freeResult;
    decltype(&::mysql_real_escape_string) realEscapeString;
    decltype(&::mysql_get_client_info) clientInfo;
    decltype(&::mysql_get_server_info) serverInfo;
    decltype(&::mysql_thread_id) threadId;
    decltype(&::mysql_ping) ping;
    decltype(&::mysql_character_set_name) characterSetName;
    // The warnings of the last statement (nullptr when missing).
    decltype(&::mysql_warning_count) warningCount = nullptr;
    // MariaDB's client library only (nullptr with MySQL's): the server's
    // status flags, for the transaction state.
    decltype(&::mariadb_get_infov) getInfo = nullptr;
    // A query sent and its answer read in two steps (nullptr when missing).
    decltype(&::mysql_send_query) sendQuery = nullptr;
    decltype(&::mysql_read_query_result) readQueryResult = nullptr;
    // Prepared statements, for rows sent as arrays of values (nullptr when
    // missing).
    decltype(&::mysql_stmt_init) stmtInit = nullptr;
    decltype(&::mysql_stmt_prepare) stmtPrepare = nullptr;
    decltype(&::mysql_stmt_attr_set) stmtAttrSet = nullptr;
    decltype(&::mysql_stmt_bind_param) stmtBindParam = nullptr;
    decltype(&::mysql_stmt_execute) stmtExecute = nullptr;
    decltype(&::mysql_stmt_affected_rows) stmtAffectedRows = nullptr;
    decltype(&::mysql_stmt_errno) stmtErrorNumber = nullptr;
    decltype(&::mysql_stmt_error) stmtError = nullptr;
    decltype(&::mysql_stmt_sqlstate) stmtSqlState = nullptr;
    decltype(&::mysql_stmt_close) stmtClose = nullptr;
};
