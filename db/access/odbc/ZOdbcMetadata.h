#pragma once

#include "db/access/ZDriver.h"
#include "db/access/odbc/ZOdbcHandles.h"

#include <memory>

// Metadata of an ODBC connection through the catalog functions (SQLTables,
// SQLColumns, SQLPrimaryKeys, SQLStatistics, SQLForeignKeys, SQLProcedures,
// SQLProcedureColumns), their answers read whole and given the layer's
// columns. Runs on the connection under the layer's lock; each request is
// one catalog call and nothing is cached.
//
// Renames and codes: DATA_TYPE holds the layer's SQL type of the ODBC type
// code (the driver's code stays in SQL_DATA_TYPE where the driver gives
// it); procedure columns take COLUMN_SIZE as PRECISION, BUFFER_LENGTH as
// LENGTH, DECIMAL_DIGITS as SCALE and NUM_PREC_RADIX as RADIX, and their
// COLUMN_TYPE becomes the layer's (result column pctResultSet, output
// pctOut, return value pctReturn, input pctIn, input/output pctInOut).
// TABLE_TYPE stays the driver's, except "BASE TABLE", which is "TABLE".
// IS_NULLABLE is "YES" or "NO" (from NULLABLE where the driver leaves it
// empty). Columns after the layer's are the driver's others.
//
// Names: empty catalog and schema arguments are no filter; table and
// procedure name patterns keep LIKE wildcards (a backslash before one makes
// it literal, in the driver's own escape); the per-object requests escape
// their names and keep only rows of exactly that name. Raises EZSQLException.
class TZOdbcMetadata
{
public:
    explicit TZOdbcMetadata(std::shared_ptr<TZOdbcDb> db) : FDb(std::move(db)) {}

    TZResultTablePtr request(TZMetaRequest request, const TZMetaArgs &args);

private:
    TZResultTablePtr catalogs();
    TZResultTablePtr schemas();
    TZResultTablePtr tableTypes();
    TZResultTablePtr tables(const TZMetaArgs &args, bool sequences);
    TZResultTablePtr procedures(const TZMetaArgs &args);
    TZResultTablePtr columns(const TZMetaArgs &args);
    TZResultTablePtr primaryKeys(const TZMetaArgs &args);
    TZResultTablePtr indexInfo(const TZMetaArgs &args);
    TZResultTablePtr importedKeys(const TZMetaArgs &args);
    TZResultTablePtr procedureColumns(const TZMetaArgs &args);

    // An exact name as a pattern argument (wildcards escaped).
    QString exact(const QString &name) const;
    // A caller's pattern (backslash escapes) in the driver's escape.
    QString pattern(const QString &text) const;

    std::shared_ptr<TZOdbcDb> FDb;
};
