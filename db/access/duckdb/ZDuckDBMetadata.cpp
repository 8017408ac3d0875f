/*
 * Answers metadata requests by querying DuckDB's catalog functions and reshaping the rows into
 * result tables with fixed column names. `request` dispatches: it builds the short results on the
 * spot and passes the larger ones to a private method per kind. The queries go through the
 * connection's `rows`, with catalog, schema and name bound as $1, $2 and $3. Rows are read by
 * position, so a SELECT list and the `addRow` that reads it must change together. Schemas,
 * sequences and tables are matched with LIKE patterns, while columns, keys and indexes match exact
 * names.
 */
#include "db/access/duckdb/ZDuckDBMetadata.h"

#include "db/access/ZMetaResults.h"
#include "db/access/duckdb/ZDuckDBConnection.h"

#include <QHash>

namespace {

// Filters shared by the requests: $1 catalog (empty: any), $2 schema.
const char *const scopeFilter = "($1 = '' OR database_name = $1) AND ($2 = '' OR schema_name = $2)";

// Index expressions as duckdb_indexes() gives them ("[a, \"b c\"]").
QStringList expressionColumns(const QString &text)
{
    // The brackets go only as a pair, so a text without them is split as it stands.
    QString t = text.trimmed();
    if (t.startsWith(u'[') && t.endsWith(u']'))
        t = t.mid(1, t.size() - 2);
    QStringList names;
    // Empty parts are skipped, so "[]" gives no names and its index adds no rows.
    for (QString part : t.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        part = part.trimmed();
        // Takes off one pair of quotes of either kind: `[a, "b c"]` ends as the names a and b c.
        if ((part.startsWith(u'\'') && part.endsWith(u'\'')) || (part.startsWith(u'"') && part.endsWith(u'"')))
            part = part.mid(1, part.size() - 2);
        names.append(part);
    }
    return names;
}

} // namespace

// Goes from names with variable parts to fixed ones: nested types and DECIMAL carry their details
// in the name and are matched by prefix or suffix, the rest must equal a key of the table.
// Trimming and upper-casing come first because the comparisons are case-sensitive.
TZSQLType TZDuckDBMetadata::sqlTypeOfName(const QString &typeName)
{
    const QString t = typeName.trimmed().toUpper();
    // This test has to precede the DECIMAL one: "DECIMAL(18,3)[]" ends in a bracket and is a list,
    // shown as text, while "DECIMAL(18,3)" falls through to stBigDecimal.
    if (t.endsWith(u']') || t.startsWith(QStringLiteral("STRUCT")) || t.startsWith(QStringLiteral("MAP"))
        || t.startsWith(QStringLiteral("UNION")))
        return stUnicodeString;
    if (t.startsWith(QStringLiteral("DECIMAL")) || t == u"HUGEINT" || t == u"UHUGEINT")
        return stBigDecimal;
    static const QHash<QString, TZSQLType> names = {
        {QStringLiteral("BOOLEAN"), stBoolean}, {QStringLiteral("TINYINT"), stShort},
        {QStringLiteral("UTINYINT"), stByte}, {QStringLiteral("SMALLINT"), stSmall},
        {QStringLiteral("USMALLINT"), stWord}, {QStringLiteral("INTEGER"), stInteger},
        {QStringLiteral("UINTEGER"), stLongWord}, {QStringLiteral("BIGINT"), stLong},
        {QStringLiteral("UBIGINT"), stULong}, {QStringLiteral("FLOAT"), stFloat},
        {QStringLiteral("DOUBLE"), stDouble}, {QStringLiteral("DATE"), stDate},
        {QStringLiteral("TIME"), stTime}, {QStringLiteral("TIME_NS"), stTime},
        {QStringLiteral("TIMESTAMP"), stTimestamp}, {QStringLiteral("TIMESTAMP_S"), stTimestamp},
        {QStringLiteral("TIMESTAMP_MS"), stTimestamp}, {QStringLiteral("TIMESTAMP_NS"), stTimestamp},
        {QStringLiteral("TIMESTAMP WITH TIME ZONE"), stTimestamp}, {QStringLiteral("UUID"), stGUID},
        {QStringLiteral("BLOB"), stBinaryStream}, {QStringLiteral("VARCHAR"), stUnicodeString}};
    // Names outside the table, such as INTERVAL or an ENUM, are text, which agrees with the
    // default in TZDuckDBTypes::describe.
    return names.value(t, stUnicodeString);
}

TZResultTablePtr TZDuckDBMetadata::request(TZMetaRequest request, const TZMetaArgs &args)
{
    switch (request) {
    case TZMetaRequest::Catalogs: {
        auto t = MakeResultTable({"TABLE_CAT"});
        for (const QVariantList &row :
             FConnection.rows(QStringLiteral("SELECT database_name FROM duckdb_databases() ORDER BY 1")))
            t->addRow({row.value(0)});
        return t;
    }
    case TZMetaRequest::Schemas: {
        auto t = MakeResultTable({"TABLE_SCHEM", "TABLE_CATALOG"});
        // An empty catalog matches every database. The schema is a LIKE pattern in which a
        // backslash makes % or _ literal. The sort is by database first, although the schema is
        // selected first.
        const QString sql = QStringLiteral("SELECT DISTINCT schema_name, database_name FROM duckdb_schemas() "
                                           "WHERE ($1 = '' OR database_name = $1) AND schema_name LIKE $2 ESCAPE '\\' "
                                           "ORDER BY 2, 1");
        for (const QVariantList &row : FConnection.rows(sql, {args.catalog, TZMetaResults::patternOrAny(args.schema)}))
            t->addRow({row.value(0), row.value(1)});
        return t;
    }
    case TZMetaRequest::TableTypes:
        // These are the kinds that the CASE expressions in `tables` produce; a new kind has to be
        // added in both places.
        return TZMetaResults::tableTypes({"LOCAL TEMPORARY", "SYSTEM TABLE", "SYSTEM VIEW", "TABLE", "VIEW"});
    case TZMetaRequest::Tables: return tables(args);
    case TZMetaRequest::Procedures:
        return TZMetaResults::empty(request);
    case TZMetaRequest::Sequences: {
        auto t = MakeResultTable({"SEQUENCE_CAT", "SEQUENCE_SCHEM", "SEQUENCE_NAME"});
        const QString sql = QStringLiteral("SELECT database_name, schema_name, sequence_name FROM duckdb_sequences() "
                                           "WHERE ($1 = '' OR database_name = $1) AND schema_name LIKE $2 ESCAPE '\\' "
                                           "AND sequence_name LIKE $3 ESCAPE '\\' ORDER BY 1, 2, 3");
        // The SELECT list has the order of the result's columns, so rows are added unchanged.
        for (const QVariantList &row :
             FConnection.rows(sql, {args.catalog, TZMetaResults::patternOrAny(args.schema), TZMetaResults::patternOrAny(args.name)}))
            t->addRow(row);
        return t;
    }
    case TZMetaRequest::Columns: return columns(args);
    case TZMetaRequest::PrimaryKeys: return primaryKeys(args);
    case TZMetaRequest::IndexInfo: return indexInfo(args);
    case TZMetaRequest::ImportedKeys: return importedKeys(args);
    case TZMetaRequest::ProcedureColumns:
        return TZMetaResults::empty(request);
    }
    // Reached only by a value that no case handles; the caller then gets an empty pointer, not an
    // empty table.
    return {};
}

// Tables and views are united in a subquery so that one filter and one sort order cover both.
// `internal` is tested before `temporary`, so a table that is both counts as "SYSTEM TABLE".
// Sorting by column 4 first groups the rows by kind.
TZResultTablePtr TZDuckDBMetadata::tables(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "TABLE_TYPE", "REMARKS"});
    const QString sql = QStringLiteral(
        "SELECT * FROM ("
        " SELECT database_name, schema_name, table_name AS name,"
        "  CASE WHEN internal THEN 'SYSTEM TABLE' WHEN temporary THEN 'LOCAL TEMPORARY' ELSE 'TABLE' END AS kind,"
        "  comment FROM duckdb_tables()"
        " UNION ALL"
        " SELECT database_name, schema_name, view_name,"
        "  CASE WHEN internal THEN 'SYSTEM VIEW' ELSE 'VIEW' END, comment FROM duckdb_views()) "
        "WHERE ($1 = '' OR database_name = $1) AND schema_name LIKE $2 ESCAPE '\\' AND name LIKE $3 ESCAPE '\\' "
        "ORDER BY 4, 1, 2, 3");
    for (const QVariantList &row :
         FConnection.rows(sql, {args.catalog, TZMetaResults::patternOrAny(args.schema), TZMetaResults::patternOrAny(args.name)})) {
        // The kinds are filtered here and not in the SQL; an empty list lets every kind through,
        // and case does not matter.
        if (!args.types.isEmpty() && !args.types.contains(row.value(3).toString(), Qt::CaseInsensitive))
            continue;
        t->addRow(row);
    }
    return t;
}

// The table name must match exactly, while an empty catalog or schema matches any. The %1 in the
// text receives nothing but the constant `scopeFilter`; the caller's names stay bound values.
TZResultTablePtr TZDuckDBMetadata::columns(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "COLUMN_NAME", "DATA_TYPE", "TYPE_NAME",
                    "COLUMN_SIZE", "DECIMAL_DIGITS", "REMARKS", "COLUMN_DEF", "ORDINAL_POSITION", "IS_NULLABLE"});
    // Sizes and digits count characters or decimal digits; the precision of
    // integers and floating-point numbers, which DuckDB gives in bits, is left out.
    const QString sql = QStringLiteral(
        "SELECT database_name, schema_name, table_name, column_name, data_type,"
        " coalesce(character_maximum_length, CASE WHEN numeric_precision_radix = 10 THEN numeric_precision END),"
        " CASE WHEN numeric_precision_radix = 10 THEN numeric_scale END, comment, column_default,"
        " column_index, is_nullable FROM duckdb_columns() WHERE %1 AND table_name = $3 "
        "ORDER BY 1, 2, column_index").arg(QLatin1String(scopeFilter));
    for (const QVariantList &row : FConnection.rows(sql, {args.catalog, args.schema, args.name})) {
        // DATA_TYPE is computed from the type name in row 4, which then follows as TYPE_NAME, so
        // from there on the result runs one column ahead of the row. A DECIMAL(18,3) gives
        // stBigDecimal, its name, size 18 and digits 3; an INTEGER has null for both numbers,
        // which become 0.
        t->addRow({row.value(0), row.value(1), row.value(2), row.value(3), int(sqlTypeOfName(row.value(4).toString())),
                   row.value(4), row.value(5).isNull() ? QVariant(0) : row.value(5),
                   row.value(6).isNull() ? QVariant(0) : row.value(6), row.value(7),
                   row.value(8), row.value(9).toInt(),
                   row.value(10).toBool() ? QStringLiteral("YES") : QStringLiteral("NO")});
    }
    return t;
}

// Two unnest calls in one SELECT advance together, so a key on (a, b) gives the rows a, 1 and b,
// 2. Sorting by the sequence number keeps the columns in key order.
TZResultTablePtr TZDuckDBMetadata::primaryKeys(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "COLUMN_NAME", "KEY_SEQ", "PK_NAME"});
    const QString sql = QStringLiteral(
        "SELECT database_name, schema_name, table_name, unnest(constraint_column_names),"
        " unnest(generate_series(1, len(constraint_column_names))), constraint_name "
        "FROM duckdb_constraints() WHERE constraint_type = 'PRIMARY KEY' AND %1 AND table_name = $3 "
        "ORDER BY 1, 2, 5").arg(QLatin1String(scopeFilter));
    for (const QVariantList &row : FConnection.rows(sql, {args.catalog, args.schema, args.name}))
        t->addRow({row.value(0), row.value(1), row.value(2), row.value(3), row.value(4).toInt(), row.value(5)});
    return t;
}

// Built in two passes, constraints first and then created indexes. The constraint rows ignore
// `uniqueOnly` because they are unique by definition, hence the constant false for NON_UNIQUE.
TZResultTablePtr TZDuckDBMetadata::indexInfo(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "NON_UNIQUE", "INDEX_NAME", "ORDINAL_POSITION",
                    "COLUMN_NAME"});
    // Primary-key and unique constraints are unique indexes that duckdb_indexes() does not list.
    const QString constraints = QStringLiteral(
        "SELECT database_name, schema_name, table_name, constraint_name, unnest(constraint_column_names),"
        " unnest(generate_series(1, len(constraint_column_names))) "
        "FROM duckdb_constraints() WHERE constraint_type IN ('PRIMARY KEY', 'UNIQUE') AND %1 AND table_name = $3 "
        "ORDER BY 1, 2, 4, 6").arg(QLatin1String(scopeFilter));
    // The query yields the column name before its position and the result wants them the other way
    // round, so 5 is read before 4.
    for (const QVariantList &row : FConnection.rows(constraints, {args.catalog, args.schema, args.name}))
        t->addRow({row.value(0), row.value(1), row.value(2), false, row.value(3), row.value(5).toInt(), row.value(4)});
    // The cast turns the expressions into one text, the form that `expressionColumns` takes apart.
    const QString indexes = QStringLiteral(
        "SELECT database_name, schema_name, table_name, index_name, is_unique, CAST(expressions AS VARCHAR) "
        "FROM duckdb_indexes() WHERE %1 AND table_name = $3 ORDER BY 1, 2, 4").arg(QLatin1String(scopeFilter));
    for (const QVariantList &row : FConnection.rows(indexes, {args.catalog, args.schema, args.name})) {
        // The result column is NON_UNIQUE, so this flag is used as it is for the filter and
        // negated for the row.
        const bool unique = row.value(4).toBool();
        if (args.uniqueOnly && !unique)
            continue;
        const QStringList names = expressionColumns(row.value(5).toString());
        // Positions count from 1, as generate_series does for the constraints above: a unique
        // index on (a, b) gives a at 1 and b at 2.
        for (int i = 0; i < names.size(); ++i)
            t->addRow({row.value(0), row.value(1), row.value(2), !unique, row.value(3), i + 1, names.at(i)});
    }
    return t;
}

// The arguments name the referencing table, since $3 is compared with `table_name`. The three
// unnest calls advance together: FOREIGN KEY (a, b) REFERENCES p (x, y) gives x with a as 1 and y
// with b as 2.
TZResultTablePtr TZDuckDBMetadata::importedKeys(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"PKTABLE_CAT", "PKTABLE_SCHEM", "PKTABLE_NAME", "PKCOLUMN_NAME", "FKTABLE_CAT",
                    "FKTABLE_SCHEM", "FKTABLE_NAME", "FKCOLUMN_NAME", "KEY_SEQ", "UPDATE_RULE", "DELETE_RULE",
                    "FK_NAME", "PK_NAME", "DEFERRABILITY"});
    // A reference names a table of the same schema; DuckDB's foreign keys have
    // no actions (NO ACTION = 3) and are not deferrable (7).
    const QString sql = QStringLiteral(
        "SELECT database_name, schema_name, referenced_table, unnest(referenced_column_names), table_name,"
        " unnest(constraint_column_names), unnest(generate_series(1, len(constraint_column_names))),"
        " constraint_name "
        "FROM duckdb_constraints() WHERE constraint_type = 'FOREIGN KEY' AND %1 AND table_name = $3 "
        "ORDER BY 1, 2, 8, 7").arg(QLatin1String(scopeFilter));
    // Database and schema are read twice because both ends of the key share them. PK_NAME stays
    // null, as the query does not fetch the name of the referenced key.
    for (const QVariantList &row : FConnection.rows(sql, {args.catalog, args.schema, args.name}))
        t->addRow({row.value(0), row.value(1), row.value(2), row.value(3), row.value(0), row.value(1), row.value(4),
                   row.value(5), row.value(6).toInt(), 3, 3, row.value(7), QVariant(), 7});
    return t;
}
