#pragma once

#include "db/access/ZDriver.h"
#include "db/access/mysql/ZMySQLHandles.h"

// Metadata of a MariaDB/MySQL connection, read from information_schema with
// the names written in as escaped literals. Runs on the connection under the
// layer's lock; each request is one round trip (two for procedure columns)
// and nothing is cached.
//
// Databases are the catalogs: TABLE_CAT (PROCEDURE_CAT, …) names the
// database and TABLE_SCHEM is empty; getSchemas has no rows, and a schema
// argument is ignored. An empty catalog means every database.
//
// TABLE_TYPE: "TABLE" (also system-versioned tables), "VIEW", "SEQUENCE";
// objects of the server's own databases (information_schema, mysql,
// performance_schema, sys) get "SYSTEM " before it ("SYSTEM TABLE",
// "SYSTEM VIEW"). TYPE_NAME is the server's type name in capitals with
// " UNSIGNED" where declared. COLUMN_SIZE is the declared length or
// precision, 0 when none; DECIMAL_DIGITS the scale or the fractional-second
// digits. COLUMN_DEF is the default as an SQL expression (a text default
// quoted), NULL when none.
//
// Exact names (columns, keys, indexes, procedure columns) compare as the
// server compares table names: case-sensitively when it keeps names as
// given (lower_case_table_names 0), ignoring case otherwise. Procedure
// columns: without a catalog, the routine of the current database (the one
// a CALL of the bare name reaches; every database when none is current); a
// function's result first ("returnValue", pctReturn), then the
// arguments in order (IN pctIn, INOUT pctInOut, OUT pctOut).
class TZMySQLMetadata
{
public:
    explicit TZMySQLMetadata(TZMySQLDb &db) : FDb(db) {}

    TZResultTablePtr request(TZMetaRequest request, const TZMetaArgs &args);

private:
    TZResultTablePtr catalogs();
    TZResultTablePtr tables(const TZMetaArgs &args);
    TZResultTablePtr procedures(const TZMetaArgs &args);
    TZResultTablePtr sequences(const TZMetaArgs &args);
    TZResultTablePtr columns(const TZMetaArgs &args);
    TZResultTablePtr primaryKeys(const TZMetaArgs &args);
    TZResultTablePtr indexInfo(const TZMetaArgs &args);
    TZResultTablePtr importedKeys(const TZMetaArgs &args);
    TZResultTablePtr procedureColumns(const TZMetaArgs &args);

    TZMySQLDb &FDb;
};
