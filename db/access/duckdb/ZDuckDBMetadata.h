#pragma once

#include "db/access/ZDriver.h"

class TZDuckDBConnection;

// Metadata of a DuckDB connection from the duckdb_*() table functions:
// attached databases are the catalogs, schemas the schemas; internal tables
// and views are "SYSTEM TABLE"/"SYSTEM VIEW", temporary tables "LOCAL
// TEMPORARY". Keys come from duckdb_constraints(), indexes from
// duckdb_indexes() plus the unique indexes that primary-key and unique
// constraints make. DuckDB has no stored procedures: those results are
// empty. Names are bound as values, never spliced into the text.
class TZDuckDBMetadata
{
public:
    explicit TZDuckDBMetadata(TZDuckDBConnection &connection) : FConnection(connection) {}

    TZResultTablePtr request(TZMetaRequest request, const TZMetaArgs &args);

    // The SQL type of a DuckDB type name as duckdb_columns() spells it.
    static TZSQLType sqlTypeOfName(const QString &typeName);

private:
    TZResultTablePtr tables(const TZMetaArgs &args);
    TZResultTablePtr columns(const TZMetaArgs &args);
    TZResultTablePtr primaryKeys(const TZMetaArgs &args);
    TZResultTablePtr indexInfo(const TZMetaArgs &args);
    TZResultTablePtr importedKeys(const TZMetaArgs &args);

    TZDuckDBConnection &FConnection;
};
