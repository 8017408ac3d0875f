#pragma once

#include "db/access/ZNativeLibrary.h"

#include <QString>

#include <cstdint>
#include <memory>

// DuckDB's C API as far as this driver uses it. The library ships without a
// header, so the types below are declared here from the library's published
// C API of major version 1; their layout must match it, which is why loading
// refuses a library of any other major version (a mismatch would corrupt
// memory instead of failing).
namespace duckdb_c {

using idx_t = uint64_t;
using duckdb_database = struct duckdb_database_ *;
using duckdb_connection = struct duckdb_connection_ *;
using duckdb_prepared_statement = struct duckdb_prepared_statement_ *;
using duckdb_extracted_statements = struct duckdb_extracted_statements_ *;
using duckdb_config = struct duckdb_config_ *;
using duckdb_logical_type = struct duckdb_logical_type_ *;
using duckdb_data_chunk = struct duckdb_data_chunk_ *;
using duckdb_vector = struct duckdb_vector_ *;

enum duckdb_state : int { DuckDBSuccess = 0, DuckDBError = 1 };

enum duckdb_type : int {
    DUCKDB_TYPE_INVALID = 0, DUCKDB_TYPE_BOOLEAN = 1, DUCKDB_TYPE_TINYINT = 2, DUCKDB_TYPE_SMALLINT = 3,
    DUCKDB_TYPE_INTEGER = 4, DUCKDB_TYPE_BIGINT = 5, DUCKDB_TYPE_UTINYINT = 6, DUCKDB_TYPE_USMALLINT = 7,
    DUCKDB_TYPE_UINTEGER = 8, DUCKDB_TYPE_UBIGINT = 9, DUCKDB_TYPE_FLOAT = 10, DUCKDB_TYPE_DOUBLE = 11,
    DUCKDB_TYPE_TIMESTAMP = 12, DUCKDB_TYPE_DATE = 13, DUCKDB_TYPE_TIME = 14, DUCKDB_TYPE_INTERVAL = 15,
    DUCKDB_TYPE_HUGEINT = 16, DUCKDB_TYPE_VARCHAR = 17, DUCKDB_TYPE_BLOB = 18, DUCKDB_TYPE_DECIMAL = 19,
    DUCKDB_TYPE_TIMESTAMP_S = 20, DUCKDB_TYPE_TIMESTAMP_MS = 21, DUCKDB_TYPE_TIMESTAMP_NS = 22,
    DUCKDB_TYPE_ENUM = 23, DUCKDB_TYPE_LIST = 24, DUCKDB_TYPE_STRUCT = 25, DUCKDB_TYPE_MAP = 26,
    DUCKDB_TYPE_UUID = 27, DUCKDB_TYPE_UNION = 28, DUCKDB_TYPE_BIT = 29, DUCKDB_TYPE_TIME_TZ = 30,
    DUCKDB_TYPE_TIMESTAMP_TZ = 31, DUCKDB_TYPE_UHUGEINT = 32, DUCKDB_TYPE_ARRAY = 33, DUCKDB_TYPE_ANY = 34,
    DUCKDB_TYPE_BIGNUM = 35, DUCKDB_TYPE_SQLNULL = 36, DUCKDB_TYPE_STRING_LITERAL = 37,
    DUCKDB_TYPE_INTEGER_LITERAL = 38, DUCKDB_TYPE_TIME_NS = 39
};

// The kinds of statement the driver tells apart (the library has more).
enum duckdb_statement_type : int {
    DUCKDB_STATEMENT_TYPE_INSERT = 2, DUCKDB_STATEMENT_TYPE_UPDATE = 3, DUCKDB_STATEMENT_TYPE_DELETE = 5
};

enum duckdb_result_type : int {
    DUCKDB_RESULT_TYPE_INVALID = 0, DUCKDB_RESULT_TYPE_CHANGED_ROWS = 1, DUCKDB_RESULT_TYPE_NOTHING = 2,
    DUCKDB_RESULT_TYPE_QUERY_RESULT = 3
};

struct duckdb_date { int32_t days; };
struct duckdb_time { int64_t micros; };
struct duckdb_timestamp { int64_t micros; };
struct duckdb_interval { int32_t months; int32_t days; int64_t micros; };
struct duckdb_hugeint { uint64_t lower; int64_t upper; };
struct duckdb_uhugeint { uint64_t lower; uint64_t upper; };
struct duckdb_list_entry { uint64_t offset; uint64_t length; };

// A string in a vector: up to 12 bytes inline, else a pointer.
struct duckdb_string_t
{
    union {
        struct { uint32_t length; char prefix[4]; const char *ptr; } pointer;
        struct { uint32_t length; char inlined[12]; } inlined;
    } value;
    uint32_t size() const { return value.inlined.length; }
    const char *data() const { return size() <= 12 ? value.inlined.inlined : value.pointer.ptr; }
};
static_assert(sizeof(duckdb_string_t) == 16);

// Allocated by the caller, filled by the library.
struct duckdb_result
{
    idx_t deprecated_column_count;
    idx_t deprecated_row_count;
    idx_t deprecated_rows_changed;
    void *deprecated_columns;
    char *deprecated_error_message;
    void *internal_data;
};

} // namespace duckdb_c

// The functions, resolved once per library file. Raises EZLibraryLoadError
// when the library or a function is missing, or when its major version is
// not one this driver knows. Immutable after load; shared by connections.
struct TZDuckDBApi
{
    static std::shared_ptr<const TZDuckDBApi> load(const QString &location);
    // Raises EZLibraryLoadError naming `path` unless `version` ("v1.5.6")
    // is of a supported major version.
    static void checkVersion(const char *version, const QString &path);
    // The default names: the library that scripts/setup placed in the build,
    // then the loader's search by name.
    static QStringList defaultNames();

    std::unique_ptr<TZNativeLibrary> library;

#define OL_DUCKDB_FN(ret, name, ...) ret (*name)(__VA_ARGS__) = nullptr;
#include "db/access/duckdb/ZDuckDBFunctions.inc"
#undef OL_DUCKDB_FN
};
