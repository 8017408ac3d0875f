#include "db/access/ZDatabaseMetadata.h"

#include "db/access/ZConnection.h"
#include "platform/SoftAssert.h"

QStringList IZDatabaseMetadata::resultColumns(TZMetaRequest request)
{
    switch (request) {
    case TZMetaRequest::Catalogs: return {QStringLiteral("TABLE_CAT")};
    case TZMetaRequest::Schemas: return {QStringLiteral("TABLE_SCHEM"), QStringLiteral("TABLE_CATALOG")};
    case TZMetaRequest::TableTypes: return {QStringLiteral("TABLE_TYPE")};
    case TZMetaRequest::Tables:
        return {QStringLiteral("TABLE_CAT"), QStringLiteral("TABLE_SCHEM"), QStringLiteral("TABLE_NAME"),
                QStringLiteral("TABLE_TYPE"), QStringLiteral("REMARKS")};
    case TZMetaRequest::Procedures:
        return {QStringLiteral("PROCEDURE_CAT"), QStringLiteral("PROCEDURE_SCHEM"),
                QStringLiteral("PROCEDURE_NAME"), QStringLiteral("REMARKS"), QStringLiteral("PROCEDURE_TYPE")};
    case TZMetaRequest::Sequences:
        return {QStringLiteral("SEQUENCE_CAT"), QStringLiteral("SEQUENCE_SCHEM"), QStringLiteral("SEQUENCE_NAME")};
    case TZMetaRequest::Columns:
        return {QStringLiteral("TABLE_CAT"), QStringLiteral("TABLE_SCHEM"), QStringLiteral("TABLE_NAME"),
                QStringLiteral("COLUMN_NAME"), QStringLiteral("DATA_TYPE"), QStringLiteral("TYPE_NAME"),
                QStringLiteral("COLUMN_SIZE"), QStringLiteral("DECIMAL_DIGITS"), QStringLiteral("REMARKS"),
                QStringLiteral("COLUMN_DEF"), QStringLiteral("ORDINAL_POSITION"), QStringLiteral("IS_NULLABLE")};
    case TZMetaRequest::PrimaryKeys:
        return {QStringLiteral("TABLE_CAT"), QStringLiteral("TABLE_SCHEM"), QStringLiteral("TABLE_NAME"),
                QStringLiteral("COLUMN_NAME"), QStringLiteral("KEY_SEQ"), QStringLiteral("PK_NAME")};
    case TZMetaRequest::IndexInfo:
        return {QStringLiteral("TABLE_CAT"), QStringLiteral("TABLE_SCHEM"), QStringLiteral("TABLE_NAME"),
                QStringLiteral("NON_UNIQUE"), QStringLiteral("INDEX_NAME"), QStringLiteral("ORDINAL_POSITION"),
                QStringLiteral("COLUMN_NAME")};
    case TZMetaRequest::ImportedKeys:
        return {QStringLiteral("PKTABLE_CAT"), QStringLiteral("PKTABLE_SCHEM"), QStringLiteral("PKTABLE_NAME"),
                QStringLiteral("PKCOLUMN_NAME"), QStringLiteral("FKTABLE_CAT"), QStringLiteral("FKTABLE_SCHEM"),
                QStringLiteral("FKTABLE_NAME"), QStringLiteral("FKCOLUMN_NAME"), QStringLiteral("KEY_SEQ"),
                QStringLiteral("UPDATE_RULE"), QStringLiteral("DELETE_RULE"), QStringLiteral("FK_NAME"),
                QStringLiteral("PK_NAME"), QStringLiteral("DEFERRABILITY")};
    case TZMetaRequest::ProcedureColumns:
        return {QStringLiteral("PROCEDURE_CAT"), QStringLiteral("PROCEDURE_SCHEM"),
                QStringLiteral("PROCEDURE_NAME"), QStringLiteral("COLUMN_NAME"), QStringLiteral("COLUMN_TYPE"),
                QStringLiteral("DATA_TYPE"), QStringLiteral("TYPE_NAME"), QStringLiteral("PRECISION"),
                QStringLiteral("LENGTH"), QStringLiteral("SCALE"), QStringLiteral("RADIX"),
                QStringLiteral("NULLABLE"), QStringLiteral("REMARKS")};
    }
    return {};
}

namespace {

TZResultTablePtr request(TZConnection &connection, TZMetaRequest kind, const TZMetaArgs &args)
{
    TZResultTablePtr table = connection.runMetadata(kind, args);
    const QStringList wanted = IZDatabaseMetadata::resultColumns(kind);
    if (!table)
        return std::make_shared<TZResultTable>(wanted);
    for (int i = 0; i < wanted.size(); ++i) {
        OL_ASSERT(i < table->columnCount() && table->columnName(i).compare(wanted.at(i), Qt::CaseInsensitive) == 0,
                  break);
    }
    return table;
}

TZMetaArgs args(const QString &catalog, const QString &schema, const QString &name)
{
    TZMetaArgs a;
    a.catalog = catalog;
    a.schema = schema;
    a.name = name;
    return a;
}

} // namespace

TZDatabaseInfo IZDatabaseMetadata::getDatabaseInfo() const
{
    return FConnection.databaseInfo();
}

TZResultTablePtr IZDatabaseMetadata::getCatalogs()
{
    return request(FConnection, TZMetaRequest::Catalogs, {});
}

TZResultTablePtr IZDatabaseMetadata::getSchemas()
{
    return request(FConnection, TZMetaRequest::Schemas, {});
}

TZResultTablePtr IZDatabaseMetadata::getTableTypes()
{
    return request(FConnection, TZMetaRequest::TableTypes, {});
}

TZResultTablePtr IZDatabaseMetadata::getTables(const QString &catalog, const QString &schemaPattern,
                                               const QString &tableNamePattern, const QStringList &types)
{
    TZMetaArgs a = args(catalog, schemaPattern, tableNamePattern);
    a.types = types;
    return request(FConnection, TZMetaRequest::Tables, a);
}

TZResultTablePtr IZDatabaseMetadata::getProcedures(const QString &catalog, const QString &schemaPattern,
                                                   const QString &procedureNamePattern)
{
    return request(FConnection, TZMetaRequest::Procedures, args(catalog, schemaPattern, procedureNamePattern));
}

TZResultTablePtr IZDatabaseMetadata::getSequences(const QString &catalog, const QString &schemaPattern,
                                                  const QString &sequenceNamePattern)
{
    return request(FConnection, TZMetaRequest::Sequences, args(catalog, schemaPattern, sequenceNamePattern));
}

TZResultTablePtr IZDatabaseMetadata::getColumns(const QString &catalog, const QString &schema,
                                                const QString &table)
{
    return request(FConnection, TZMetaRequest::Columns, args(catalog, schema, table));
}

TZResultTablePtr IZDatabaseMetadata::getPrimaryKeys(const QString &catalog, const QString &schema,
                                                    const QString &table)
{
    return request(FConnection, TZMetaRequest::PrimaryKeys, args(catalog, schema, table));
}

TZResultTablePtr IZDatabaseMetadata::getIndexInfo(const QString &catalog, const QString &schema,
                                                  const QString &table, bool uniqueOnly)
{
    TZMetaArgs a = args(catalog, schema, table);
    a.uniqueOnly = uniqueOnly;
    return request(FConnection, TZMetaRequest::IndexInfo, a);
}

TZResultTablePtr IZDatabaseMetadata::getImportedKeys(const QString &catalog, const QString &schema,
                                                     const QString &table)
{
    return request(FConnection, TZMetaRequest::ImportedKeys, args(catalog, schema, table));
}

TZResultTablePtr IZDatabaseMetadata::getProcedureColumns(const QString &catalog, const QString &schema,
                                                         const QString &procedure)
{
    return request(FConnection, TZMetaRequest::ProcedureColumns, args(catalog, schema, procedure));
}
