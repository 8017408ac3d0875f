#pragma once

#include "db/access/ZNativeLibrary.h"

#include <ibase.h>

#include <QString>

#include <memory>

// The Firebird client functions the driver calls, resolved once per library
// file from the connection's library location or the default names
// ("libfbclient.so.2", "libfbclient.so"). The vendor header gives the types
// only. Raises EZLibraryLoadError when the library or a function is missing.
// Immutable after load; shared by every connection that uses the same file.
struct TZFirebirdApi
{
    static std::shared_ptr<const TZFirebirdApi> load(const QString &location);

    std::unique_ptr<TZNativeLibrary> library;

    decltype(&::isc_attach_database) attachDatabase;
    decltype(&::isc_detach_database) detachDatabase;
    decltype(&::isc_database_info) databaseInfo;
    decltype(&::isc_start_multiple) startMultiple;
    decltype(&::isc_commit_transaction) commitTransaction;
    decltype(&::isc_commit_retaining) commitRetaining;
    decltype(&::isc_rollback_transaction) rollbackTransaction;
    decltype(&::isc_dsql_allocate_statement) allocateStatement;
    decltype(&::isc_dsql_prepare) prepare;
    decltype(&::isc_dsql_describe) describe;
    decltype(&::isc_dsql_describe_bind) describeBind;
    decltype(&::isc_dsql_execute2) execute2;
    decltype(&::isc_dsql_execute_immediate) executeImmediate;
    decltype(&::isc_dsql_fetch) fetch;
    decltype(&::isc_dsql_free_statement) freeStatement;
    decltype(&::isc_dsql_sql_info) sqlInfo;
    decltype(&::isc_open_blob2) openBlob2;
    decltype(&::isc_create_blob2) createBlob2;
    decltype(&::isc_get_segment) getSegment;
    decltype(&::isc_put_segment) putSegment;
    decltype(&::isc_close_blob) closeBlob;
    decltype(&::isc_cancel_blob) cancelBlob;
    decltype(&::isc_vax_integer) vaxInteger;
    decltype(&::isc_sqlcode) sqlcode;
    decltype(&::fb_interpret) interpret;
    decltype(&::fb_sqlstate) sqlstate;
    decltype(&::fb_cancel_operation) cancelOperation;
    decltype(&::fb_ping) ping;
    decltype(&::isc_get_client_version) clientVersion;
};
