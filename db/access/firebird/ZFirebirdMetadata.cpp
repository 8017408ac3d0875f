/*
 * Answers the layer's metadata requests from Firebird's system tables. request() picks a method by
 * the kind asked for; the method runs its query through the connection's rows() and copies the
 * rows into a result table with the columns the layer expects. Values are taken from a row by
 * index, so a change to a select list must be carried over to the row.value() calls below it.
 * Columns and routine parameters share FieldType, which reads seven neighbouring type columns in a
 * fixed order.
 */
#include "db/access/firebird/ZFirebirdMetadata.h"

#include "db/access/ZDatabaseMetadata.h"
#include "db/access/ZMetaResults.h"
#include "db/access/firebird/ZFirebirdConnection.h"
#include "db/access/firebird/ZFirebirdTypes.h"

namespace {

// A procedure and a function may share a name; each routine's own name.
std::shared_ptr<TZResultTable> routineTable(TZMetaRequest request)
{
    // SPECIFIC_NAME comes after the standard columns, so rows added to this table end with the
    // value from specificName().
    return std::make_shared<TZResultTable>(IZDatabaseMetadata::resultColumns(request)
                                           << QStringLiteral("SPECIFIC_NAME"));
}

QString specificName(const QVariant &name, bool function)
{
    // A procedure and a function both called CALC become "CALC_procedure" and "CALC_function".
    return name.toString() + (function ? QStringLiteral("_function") : QStringLiteral("_procedure"));
}

// "DEFAULT 0" as the system tables keep it -> "0".
QVariant defaultOf(const QVariant &source)
{
    // Null means the column has no default, and it must stay distinct from a default that is an
    // empty text.
    if (source.isNull())
        return QVariant();
    QString text = source.toString().trimmed();
    // The keyword has 7 characters and may be in either case. Text that does not start with it is
    // returned trimmed but otherwise whole.
    if (text.startsWith(QStringLiteral("DEFAULT"), Qt::CaseInsensitive))
        text = text.mid(7).trimmed();
    return text;
}

// The type columns of a field description: field type, sub type, length,
// precision, scale, character length, character set (in this order from
// `at` on in `row`).
struct FieldType
{
    TZSQLType sqlType;
    QString typeName;
    int size;
    int digits;

    // The callers pass 1 for `at`, as the name stands in column 0. The type then fills columns 1
    // to 7 and their own values go on from 8.
    FieldType(const QVariantList &row, int at)
    {
        const int type = row.value(at).toInt();
        const int subType = row.value(at + 1).toInt();
        const int length = row.value(at + 2).toInt();
        const int precision = row.value(at + 3).toInt();
        const int scale = row.value(at + 4).toInt();
        const QVariant characters = row.value(at + 5);
        // A null must not turn into 0, as toInt() would make it, because 0 is the id of a real
        // character set (NONE).
        const int charset = row.value(at + 6).isNull() ? -1 : row.value(at + 6).toInt();
        sqlType = TZFirebirdTypes::sqlTypeOfField(type, subType, scale, charset);
        typeName = TZFirebirdTypes::typeNameOfField(type, subType, scale);
        // The system tables store the scale as a negative power of ten: -2 means two digits after
        // the point.
        digits = scale < 0 ? -scale : 0;
        // Scaled numbers use the stored precision, or a limit by storage type when it is null or
        // 0: type 8 with scale -2 gives size 9 and digits 2. Character types count characters, not
        // bytes: type 37 with 20 characters in 80 bytes gives 20, and the byte length serves only
        // when the character count is null. Unscaled integers get the decimal digits of their
        // range, 5, 10 or 19. Other types report 0.
        if (scale < 0)
            size = precision > 0 ? precision : (type == 7 ? 4 : type == 8 ? 9 : type == 26 ? 38 : 18);
        else if (type == 14 || type == 37 || type == 40)
            size = characters.isNull() ? length : characters.toInt();
        else if (type == 7 || type == 8 || type == 16)
            size = type == 7 ? 5 : type == 8 ? 10 : 19;
        else
            size = 0;
    }
};

// For queries that join RDB$FIELDS under the alias f. The order is the one FieldType reads, so the
// two change together.
const char *fieldTypeColumns =
    "f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, f.RDB$FIELD_LENGTH, f.RDB$FIELD_PRECISION, f.RDB$FIELD_SCALE, "
    "f.RDB$CHARACTER_LENGTH, f.RDB$CHARACTER_SET_ID";

} // namespace

TZResultTablePtr TZFirebirdMetadata::request(TZMetaRequest request, const TZMetaArgs &args)
{
    switch (request) {
    case TZMetaRequest::Catalogs:
    case TZMetaRequest::Schemas:
        // Answered with no rows; in keeping with this, the rows added by the methods below leave
        // their first two columns null.
        return TZMetaResults::empty(request);
    case TZMetaRequest::TableTypes:
        return TZMetaResults::tableTypes({"GLOBAL TEMPORARY", "SYSTEM TABLE", "SYSTEM VIEW", "TABLE", "VIEW"});
    case TZMetaRequest::Tables: return tables(args);
    case TZMetaRequest::Procedures: return procedures(args);
    case TZMetaRequest::Sequences: return sequences(args);
    case TZMetaRequest::Columns: return columns(args);
    case TZMetaRequest::PrimaryKeys: return primaryKeys(args);
    case TZMetaRequest::IndexInfo: return indexInfo(args);
    case TZMetaRequest::ImportedKeys: return importedKeys(args);
    case TZMetaRequest::ProcedureColumns: return procedureColumns(args);
    }
    // Reached only by a value outside the cases above; the result is then a null pointer, not an
    // empty table.
    return {};
}

TZResultTablePtr TZFirebirdMetadata::tables(const TZMetaArgs &args)
{
    auto t = TZMetaResults::empty(TZMetaRequest::Tables);
    // The name is a LIKE pattern with backslash as the escape character. TRIM is needed because
    // the system tables pad names with blanks, and LIKE, unlike =, takes trailing blanks into
    // account.
    const QList<QVariantList> rows = FConnection.rows(
        QStringLiteral("SELECT TRIM(r.RDB$RELATION_NAME), r.RDB$VIEW_BLR IS NOT NULL, COALESCE(r.RDB$SYSTEM_FLAG, 0), "
                       "COALESCE(r.RDB$RELATION_TYPE, 0), r.RDB$DESCRIPTION FROM RDB$RELATIONS r "
                       "WHERE TRIM(r.RDB$RELATION_NAME) LIKE ? ESCAPE '\\' ORDER BY 1"),
        {TZMetaResults::patternOrAny(args.name)});
    for (const QVariantList &row : rows) {
        const bool view = row.value(1).toBool();
        const bool system = row.value(2).toInt() != 0;
        const int relationType = row.value(3).toInt();
        // The view test comes first, then temporary tables by relation type. System relations are
        // kept out of the temporary kind, so the prefix added below yields only "SYSTEM TABLE" or
        // "SYSTEM VIEW", both of which request() lists as table types.
        QString type = view ? QStringLiteral("VIEW")
            : (relationType == 4 || relationType == 5) && !system ? QStringLiteral("GLOBAL TEMPORARY")
                                                                   : QStringLiteral("TABLE");
        if (system)
            type = QStringLiteral("SYSTEM ") + type;
        // Filtered here and not in the query, because the type name is made up from several
        // columns. An empty list lets every type through.
        if (!args.types.isEmpty() && !args.types.contains(type, Qt::CaseInsensitive))
            continue;
        t->addRow({QVariant(), QVariant(), row.value(0), type, row.value(4)});
    }
    return t;
}

TZResultTablePtr TZFirebirdMetadata::procedures(const TZMetaArgs &args)
{
    auto t = routineTable(TZMetaRequest::Procedures);
    // Procedures and functions come from two tables, joined into one list with a third column
    // telling them apart: 1 for a procedure, 2 for a function. Routines inside packages are left
    // out. Sorting by name and then by that column puts a procedure before a function of the same
    // name.
    const QList<QVariantList> rows = FConnection.rows(
        QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME), RDB$DESCRIPTION, 1 FROM RDB$PROCEDURES "
                       "WHERE RDB$PACKAGE_NAME IS NULL AND TRIM(RDB$PROCEDURE_NAME) LIKE ? ESCAPE '\\' "
                       "UNION ALL "
                       "SELECT TRIM(RDB$FUNCTION_NAME), RDB$DESCRIPTION, 2 FROM RDB$FUNCTIONS "
                       "WHERE RDB$PACKAGE_NAME IS NULL AND TRIM(RDB$FUNCTION_NAME) LIKE ? ESCAPE '\\' "
                       "ORDER BY 1, 3"),
        {TZMetaResults::patternOrAny(args.name), TZMetaResults::patternOrAny(args.name)});
    // The pattern was bound twice, once for each half of the union; here the third column is
    // passed on as the routine's kind and also picks the suffix of the specific name.
    for (const QVariantList &row : rows)
        t->addRow({QVariant(), QVariant(), row.value(0), row.value(1), row.value(2).toInt(),
                   specificName(row.value(0), row.value(2).toInt() == 2)});
    return t;
}

TZResultTablePtr TZFirebirdMetadata::sequences(const TZMetaArgs &args)
{
    auto t = TZMetaResults::empty(TZMetaRequest::Sequences);
    // Generators with a system flag other than 0 are the engine's own and are not listed; a null
    // flag counts as 0.
    const QList<QVariantList> rows = FConnection.rows(
        QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                       "AND TRIM(RDB$GENERATOR_NAME) LIKE ? ESCAPE '\\' ORDER BY 1"),
        {TZMetaResults::patternOrAny(args.name)});
    for (const QVariantList &row : rows)
        t->addRow({QVariant(), QVariant(), row.value(0)});
    return t;
}

TZResultTablePtr TZFirebirdMetadata::columns(const TZMetaArgs &args)
{
    auto t = TZMetaResults::empty(TZMetaRequest::Columns);
    // The name is compared with = here, so it must be the exact stored name and wildcards have no
    // meaning. A column's own default goes before that of its domain, and its own null flag
    // likewise; with neither flag set the column is nullable. After the type columns come default,
    // null flag and description at 8, 9 and 10.
    const QList<QVariantList> rows = FConnection.rows(
        QStringLiteral("SELECT TRIM(rf.RDB$FIELD_NAME), %1, COALESCE(rf.RDB$DEFAULT_SOURCE, f.RDB$DEFAULT_SOURCE), "
                       "COALESCE(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0), rf.RDB$DESCRIPTION, rf.RDB$FIELD_POSITION "
                       "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                       "WHERE rf.RDB$RELATION_NAME = ? ORDER BY rf.RDB$FIELD_POSITION")
            .arg(QLatin1String(fieldTypeColumns)),
        {args.name});
    // Ordinals are counted from 1 in query order. The stored field position serves only for
    // sorting, so gaps in it do not show in the result.
    int position = 0;
    for (const QVariantList &row : rows) {
        const FieldType type(row, 1);
        const bool notNull = row.value(9).toInt() != 0;
        t->addRow({QVariant(), QVariant(), args.name, row.value(0), int(type.sqlType), type.typeName, type.size,
                   type.digits, row.value(10), defaultOf(row.value(8)), ++position,
                   notNull ? QStringLiteral("NO") : QStringLiteral("YES")});
    }
    return t;
}

TZResultTablePtr TZFirebirdMetadata::primaryKeys(const TZMetaArgs &args)
{
    auto t = TZMetaResults::empty(TZMetaRequest::PrimaryKeys);
    // The path goes from the constraint to the index that enforces it, and from there to the
    // index's segments, which name the key columns.
    const QList<QVariantList> rows = FConnection.rows(
        QStringLiteral("SELECT TRIM(s.RDB$FIELD_NAME), s.RDB$FIELD_POSITION, TRIM(rc.RDB$CONSTRAINT_NAME) "
                       "FROM RDB$RELATION_CONSTRAINTS rc "
                       "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = rc.RDB$INDEX_NAME "
                       "WHERE rc.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND rc.RDB$RELATION_NAME = ? "
                       "ORDER BY s.RDB$FIELD_POSITION"),
        {args.name});
    // Stored positions start at 0 and the result's at 1: a key over two columns yields 1 and 2.
    for (const QVariantList &row : rows)
        t->addRow({QVariant(), QVariant(), args.name, row.value(0), row.value(1).toInt() + 1, row.value(2)});
    return t;
}

TZResultTablePtr TZFirebirdMetadata::indexInfo(const TZMetaArgs &args)
{
    auto t = TZMetaResults::empty(TZMetaRequest::IndexInfo);
    // One row for each column of an index, in index order. Because of the inner join, an index
    // without segment rows does not appear.
    const QList<QVariantList> rows = FConnection.rows(
        QStringLiteral("SELECT TRIM(i.RDB$INDEX_NAME), COALESCE(i.RDB$UNIQUE_FLAG, 0), s.RDB$FIELD_POSITION, "
                       "TRIM(s.RDB$FIELD_NAME) FROM RDB$INDICES i "
                       "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                       "WHERE i.RDB$RELATION_NAME = ? ORDER BY 1, 3"),
        {args.name});
    for (const QVariantList &row : rows) {
        const bool unique = row.value(1).toInt() != 0;
        // With uniqueOnly set, the rows of an index that allows duplicates are dropped here.
        if (args.uniqueOnly && !unique)
            continue;
        // The fourth column says "not unique", so the flag is inverted: a unique index gives
        // false.
        t->addRow({QVariant(), QVariant(), args.name, !unique, row.value(0), row.value(2).toInt() + 1, row.value(3)});
    }
    return t;
}

TZResultTablePtr TZFirebirdMetadata::importedKeys(const TZMetaArgs &args)
{
    auto t = TZMetaResults::empty(TZMetaRequest::ImportedKeys);
    // The foreign key leads through RDB$REF_CONSTRAINTS to the constraint it refers to, which may
    // be a primary key or a unique one. The segments of both indexes are paired by position: a key
    // (A, B) that refers to (X, Y) gives the two rows A to X and B to Y, where a join without the
    // position test would give four. The order is by referenced table, then constraint name, then
    // position, which keeps the columns of one key together.
    const QList<QVariantList> rows = FConnection.rows(
        QStringLiteral("SELECT TRIM(pk.RDB$RELATION_NAME), TRIM(ps.RDB$FIELD_NAME), TRIM(fs.RDB$FIELD_NAME), "
                       "fs.RDB$FIELD_POSITION, ref.RDB$UPDATE_RULE, ref.RDB$DELETE_RULE, "
                       "TRIM(fk.RDB$CONSTRAINT_NAME), TRIM(pk.RDB$CONSTRAINT_NAME) "
                       "FROM RDB$RELATION_CONSTRAINTS fk "
                       "JOIN RDB$REF_CONSTRAINTS ref ON ref.RDB$CONSTRAINT_NAME = fk.RDB$CONSTRAINT_NAME "
                       "JOIN RDB$RELATION_CONSTRAINTS pk ON pk.RDB$CONSTRAINT_NAME = ref.RDB$CONST_NAME_UQ "
                       "JOIN RDB$INDEX_SEGMENTS fs ON fs.RDB$INDEX_NAME = fk.RDB$INDEX_NAME "
                       "JOIN RDB$INDEX_SEGMENTS ps ON ps.RDB$INDEX_NAME = pk.RDB$INDEX_NAME "
                       "AND ps.RDB$FIELD_POSITION = fs.RDB$FIELD_POSITION "
                       "WHERE fk.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND fk.RDB$RELATION_NAME = ? "
                       "ORDER BY 1, 7, 4"),
        {args.name});
    for (const QVariantList &row : rows) {
        // The referenced table and column come first, the referring ones after args.name. The
        // position is moved from base 0 to base 1, and the rules, stored as text, are turned into
        // codes.
        t->addRow({QVariant(), QVariant(), row.value(0), row.value(1), QVariant(), QVariant(), args.name,
                   row.value(2), row.value(3).toInt() + 1, TZMetaResults::ruleCode(row.value(4).toString()),
                   TZMetaResults::ruleCode(row.value(5).toString()), row.value(6), row.value(7), 7});
    }
    return t;
}

TZResultTablePtr TZFirebirdMetadata::procedureColumns(const TZMetaArgs &args)
{
    // Both queries below run for the same name. If a procedure and a function share it, the table
    // holds the parameters of both, and only SPECIFIC_NAME tells them apart.
    auto t = routineTable(TZMetaRequest::ProcedureColumns);
    // Sorted by parameter type first, so inputs (0) come before outputs (1), each group in its
    // declared order. A procedure without a stored type counts as type 1, selectable.
    const QList<QVariantList> procedure = FConnection.rows(
        QStringLiteral("SELECT TRIM(pp.RDB$PARAMETER_NAME), %1, pp.RDB$PARAMETER_TYPE, "
                       "COALESCE(pp.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0), pp.RDB$DESCRIPTION, "
                       "COALESCE(p.RDB$PROCEDURE_TYPE, 1) "
                       "FROM RDB$PROCEDURE_PARAMETERS pp "
                       "JOIN RDB$PROCEDURES p ON p.RDB$PROCEDURE_NAME = pp.RDB$PROCEDURE_NAME "
                       "AND p.RDB$PACKAGE_NAME IS NULL "
                       "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = pp.RDB$FIELD_SOURCE "
                       "WHERE pp.RDB$PROCEDURE_NAME = ? AND pp.RDB$PACKAGE_NAME IS NULL "
                       "ORDER BY pp.RDB$PARAMETER_TYPE, pp.RDB$PARAMETER_NUMBER")
            .arg(QLatin1String(fieldTypeColumns)),
        {args.name});
    for (const QVariantList &row : procedure) {
        const FieldType type(row, 1);
        const bool output = row.value(8).toInt() == 1;
        const bool selectable = row.value(11).toInt() == 1;
        // Outputs of a selectable procedure are columns of a result set, while those of an
        // executable one are plain output parameters. This is the difference between SELECT and
        // EXECUTE PROCEDURE in TZFirebirdConnection::procedureCall().
        const int kind = !output ? pctIn : selectable ? pctResultSet : pctOut;
        // The nullable column is 0 for a parameter declared NOT NULL and 1 otherwise.
        t->addRow({QVariant(), QVariant(), args.name, row.value(0), kind, int(type.sqlType), type.typeName,
                   type.size, type.size, type.digits, 10, row.value(9).toInt() != 0 ? 0 : 1, row.value(10),
                   specificName(args.name, false)});
    }
    // Function arguments; the result (position 0, or the legacy function's
    // return argument) first.
    const QList<QVariantList> function = FConnection.rows(
        QStringLiteral("SELECT TRIM(a.RDB$ARGUMENT_NAME), "
                       "COALESCE(f.RDB$FIELD_TYPE, a.RDB$FIELD_TYPE), COALESCE(f.RDB$FIELD_SUB_TYPE, a.RDB$FIELD_SUB_TYPE), "
                       "COALESCE(f.RDB$FIELD_LENGTH, a.RDB$FIELD_LENGTH), COALESCE(f.RDB$FIELD_PRECISION, a.RDB$FIELD_PRECISION), "
                       "COALESCE(f.RDB$FIELD_SCALE, a.RDB$FIELD_SCALE), COALESCE(f.RDB$CHARACTER_LENGTH, a.RDB$CHARACTER_LENGTH), "
                       "COALESCE(f.RDB$CHARACTER_SET_ID, a.RDB$CHARACTER_SET_ID), "
                       "CASE WHEN a.RDB$ARGUMENT_POSITION = fn.RDB$RETURN_ARGUMENT THEN 1 ELSE 0 END, "
                       "COALESCE(a.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0), a.RDB$DESCRIPTION "
                       "FROM RDB$FUNCTION_ARGUMENTS a "
                       "JOIN RDB$FUNCTIONS fn ON fn.RDB$FUNCTION_NAME = a.RDB$FUNCTION_NAME AND fn.RDB$PACKAGE_NAME IS NULL "
                       "LEFT JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = a.RDB$FIELD_SOURCE "
                       "WHERE a.RDB$FUNCTION_NAME = ? AND a.RDB$PACKAGE_NAME IS NULL "
                       "ORDER BY 9 DESC, a.RDB$ARGUMENT_POSITION"),
        {args.name});
    for (const QVariantList &row : function) {
        const FieldType type(row, 1);
        // The result gets the fixed name "returnValue", whatever its name column holds. Since it
        // is sorted first, procedureCall() can recognise a function by its first parameter.
        const bool result = row.value(8).toInt() == 1;
        t->addRow({QVariant(), QVariant(), args.name,
                   result ? QVariant(QStringLiteral("returnValue")) : row.value(0), result ? pctReturn : pctIn,
                   int(type.sqlType), type.typeName, type.size, type.size, type.digits, 10,
                   row.value(9).toInt() != 0 ? 0 : 1, row.value(10), specificName(args.name, true)});
    }
    return t;
}
