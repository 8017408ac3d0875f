#pragma once

#include "db/access/ZDriver.h"

class TZFirebirdConnection;

// Metadata of a Firebird database, read from the RDB$ system tables with the
// names bound as values. Runs on the connection under the layer's lock, in
// the connection's transaction; nothing is cached.
//
// Firebird has no catalogs or schemas: those requests give no rows, and
// catalog and schema arguments are ignored. TABLE_TYPE: "TABLE", "VIEW",
// "GLOBAL TEMPORARY"; system relations (RDB$, MON$, SEC$ …, marked by
// RDB$SYSTEM_FLAG) "SYSTEM TABLE" and "SYSTEM VIEW". Sequences are the
// generators that are no system objects.
//
// Procedures are the stored procedures (PROCEDURE_TYPE 1) and the functions
// (2) outside packages. Procedure columns of a procedure: its inputs
// (pctIn) in order, then its outputs: pctResultSet for a selectable
// procedure (it returns rows), pctOut for an executable one. Of a function:
// its result first ("returnValue", pctReturn), then its arguments (pctIn).
class TZFirebirdMetadata
{
public:
    explicit TZFirebirdMetadata(TZFirebirdConnection &connection) : FConnection(connection) {}

    TZResultTablePtr request(TZMetaRequest request, const TZMetaArgs &args);

private:
    TZResultTablePtr tables(const TZMetaArgs &args);
    TZResultTablePtr procedures(const TZMetaArgs &args);
    TZResultTablePtr sequences(const TZMetaArgs &args);
    TZResultTablePtr columns(const TZMetaArgs &args);
    TZResultTablePtr primaryKeys(const TZMetaArgs &args);
    TZResultTablePtr indexInfo(const TZMetaArgs &args);
    TZResultTablePtr importedKeys(const TZMetaArgs &args);
    TZResultTablePtr procedureColumns(const TZMetaArgs &args);

    TZFirebirdConnection &FConnection;
};
