#pragma once

#include "db/access/ZDatabaseInfo.h"
#include "db/access/ZDriver.h"
#include "db/access/ZResultTable.h"

#include <QString>
#include <QStringList>

class TZConnection;

// The metadata of one connection. Each request runs on the connection under
// its lock and returns a complete table that any thread may read afterwards.
// Columns (extra columns may follow; DATA_TYPE holds TZSQLType ordinals,
// COLUMN_TYPE TZProcedureColumnType ordinals):
//   getCatalogs        TABLE_CAT
//   getSchemas         TABLE_SCHEM, TABLE_CATALOG
//   getTableTypes      TABLE_TYPE
//   getTables          TABLE_CAT, TABLE_SCHEM, TABLE_NAME, TABLE_TYPE, REMARKS
//   getProcedures      PROCEDURE_CAT, PROCEDURE_SCHEM, PROCEDURE_NAME, REMARKS, PROCEDURE_TYPE
//   getSequences       SEQUENCE_CAT, SEQUENCE_SCHEM, SEQUENCE_NAME
//   getColumns         TABLE_CAT, TABLE_SCHEM, TABLE_NAME, COLUMN_NAME, DATA_TYPE, TYPE_NAME,
//                      COLUMN_SIZE, DECIMAL_DIGITS, REMARKS, COLUMN_DEF, ORDINAL_POSITION, IS_NULLABLE
//   getPrimaryKeys     TABLE_CAT, TABLE_SCHEM, TABLE_NAME, COLUMN_NAME, KEY_SEQ, PK_NAME
//   getIndexInfo       TABLE_CAT, TABLE_SCHEM, TABLE_NAME, NON_UNIQUE, INDEX_NAME,
//                      ORDINAL_POSITION, COLUMN_NAME (grouped by index, in key order)
//   getImportedKeys    PKTABLE_CAT, PKTABLE_SCHEM, PKTABLE_NAME, PKCOLUMN_NAME, FKTABLE_CAT,
//                      FKTABLE_SCHEM, FKTABLE_NAME, FKCOLUMN_NAME, KEY_SEQ, UPDATE_RULE,
//                      DELETE_RULE, FK_NAME, PK_NAME, DEFERRABILITY
//   getProcedureColumns PROCEDURE_CAT, PROCEDURE_SCHEM, PROCEDURE_NAME, COLUMN_NAME, COLUMN_TYPE,
//                      DATA_TYPE, TYPE_NAME, PRECISION, LENGTH, SCALE, RADIX, NULLABLE, REMARKS
// Empty catalog or schema arguments mean "any". Table and procedure name
// patterns of getTables/getProcedures/getSequences use LIKE wildcards ("%",
// "_"; a backslash before one makes it literal); the per-object requests
// (columns, keys, indexes, procedure columns) take exact names. Nothing is
// cached: every request reaches the server.
// Raises EZSQLException; EZDatabaseError when not connected.
class IZDatabaseMetadata
{
public:
    explicit IZDatabaseMetadata(TZConnection &connection) : FConnection(connection) {}

    // The snapshot taken at connect.
    TZDatabaseInfo getDatabaseInfo() const;

    TZResultTablePtr getCatalogs();
    TZResultTablePtr getSchemas();
    TZResultTablePtr getTableTypes();
    TZResultTablePtr getTables(const QString &catalog, const QString &schemaPattern,
                               const QString &tableNamePattern, const QStringList &types = {});
    TZResultTablePtr getProcedures(const QString &catalog, const QString &schemaPattern,
                                   const QString &procedureNamePattern);
    TZResultTablePtr getSequences(const QString &catalog, const QString &schemaPattern,
                                  const QString &sequenceNamePattern);
    TZResultTablePtr getColumns(const QString &catalog, const QString &schema, const QString &table);
    TZResultTablePtr getPrimaryKeys(const QString &catalog, const QString &schema, const QString &table);
    TZResultTablePtr getIndexInfo(const QString &catalog, const QString &schema, const QString &table,
                                  bool uniqueOnly);
    TZResultTablePtr getImportedKeys(const QString &catalog, const QString &schema, const QString &table);
    TZResultTablePtr getProcedureColumns(const QString &catalog, const QString &schema,
                                         const QString &procedure);
    // Nothing is cached; kept for callers that clear caches.
    void clearCache() {}

    // The columns a request's answer begins with, in order (listed above).
    static QStringList resultColumns(TZMetaRequest request);

private:
    TZConnection &FConnection;
};
