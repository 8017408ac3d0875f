#pragma once

#include "db/access/ZDriver.h"
#include "db/access/postgres/ZPostgresHandles.h"

#include <memory>

// Metadata of a PostgreSQL connection, read from pg_catalog with the names
// bound as values. Runs on the connection under the layer's lock; each
// request is one or a few round trips and nothing is cached.
//
// The catalog is the connected database: getCatalogs lists every database
// that accepts connections, and a request naming another catalog gets no
// rows (a session reads only its own database). Schemas are pg_namespace
// without the TOAST schemas and other sessions' temporary schemas.
//
// TABLE_TYPE: "TABLE" (also partitioned and temporary tables), "VIEW",
// "MATERIALIZED VIEW", "SEQUENCE", "FOREIGN TABLE"; in pg_catalog and
// information_schema "SYSTEM " goes before it ("SYSTEM TABLE", "SYSTEM VIEW").
// TYPE_NAME is the type's own name ("varchar", "int4", "numeric",
// "timestamptz"; blank-padded character "char"; arrays "int4[]"; a domain
// its name, with the base type's DATA_TYPE and sizes). COLUMN_SIZE is the
// declared length or precision, 0 when none; DECIMAL_DIGITS the scale or
// the fractional-second digits (6 when not declared).
//
// Procedures are functions and procedures (not aggregates or window
// functions); PROCEDURE_TYPE 1 for a procedure, 2 for a function. Overloads
// come one after the other, told apart by the extra column SPECIFIC_NAME
// (name, "_" and the function's oid) that procedures and procedure columns
// carry. Procedure columns of one routine, in this order: a function's
// result ("returnValue", pctReturn) unless the function has output
// arguments or returns a set; then its arguments in declaration order
// (unnamed ones "$1", "$2", …): IN and VARIADIC pctIn, INOUT pctInOut, OUT
// pctOut, and the columns of a set-returning function pctResultSet (its OUT
// and TABLE arguments, or the fields of the row type it returns, or one
// "returnValue" for a set of single values).
//
// Index information lists key columns only (an expression as its text) and
// carries the extra column FILTER_CONDITION, the predicate of a partial
// index, NULL for others.
class TZPostgresMetadata
{
public:
    explicit TZPostgresMetadata(TZPostgresDb &db) : FDb(db) {}

    TZResultTablePtr request(TZMetaRequest request, const TZMetaArgs &args);

private:
    // False when `catalog` names another database than the connected one.
    bool isOwnCatalog(const QString &catalog) const;
    QString database() const;

    TZResultTablePtr catalogs();
    TZResultTablePtr schemas();
    TZResultTablePtr tables(const TZMetaArgs &args);
    TZResultTablePtr procedures(const TZMetaArgs &args);
    TZResultTablePtr sequences(const TZMetaArgs &args);
    TZResultTablePtr columns(const TZMetaArgs &args);
    TZResultTablePtr primaryKeys(const TZMetaArgs &args);
    TZResultTablePtr indexInfo(const TZMetaArgs &args);
    TZResultTablePtr importedKeys(const TZMetaArgs &args);
    TZResultTablePtr procedureColumns(const TZMetaArgs &args);

    TZPostgresDb &FDb;
};
