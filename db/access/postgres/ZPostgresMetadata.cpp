/*
 * Answers metadata requests for PostgreSQL by querying pg_catalog and reshaping the rows into
 * result tables with JDBC-style columns. request() picks a method, which builds a Sql text, runs
 * it on FDb and reads the returned Rows by column position, so a select list and the indexes that
 * read it must change together. Columns describing a type travel as one block, written by
 * typeColumns() and read back by typeFacts(). Methods that take arguments return an empty table
 * when these name another database than the connected one. The queries go out on the shared libpq
 * connection, so a caller must hold the layer connection's lock.
 */
#include "db/access/postgres/ZPostgresMetadata.h"

#include "db/access/ZMetaResults.h"
#include "db/access/postgres/ZPostgresTypes.h"

#include <QHash>

namespace {

// The rows of one result, read as text.
class Rows
{
public:
    // A null result counts as zero rows, so a loop over count() never touches it. The other
    // accessors don't check the row or the result themselves.
    Rows(const TZPostgresApi &api, TZPgResultPtr result)
        : FApi(api)
        , FResult(std::move(result))
        , FCount(FResult ? api.ntuples(FResult.get()) : 0)
    {
    }

    int count() const { return FCount; }
    bool isNull(int row, int column) const { return FApi.getisnull(FResult.get(), row, column); }
    // NULL gives an invalid QVariant.
    QVariant value(int row, int column) const
    {
        return isNull(row, column) ? QVariant() : QVariant(text(row, column));
    }
    // The byte length comes from libpq, so the text is not searched for its end. libpq hands out
    // an empty string for NULL, so NULL reads as empty text here; use value() where the difference
    // matters.
    QString text(int row, int column) const
    {
        return QString::fromUtf8(FApi.getvalue(FResult.get(), row, column), FApi.getlength(FResult.get(), row, column));
    }
    // The server sends numbers as decimal text. NULL or text that is no number gives 0.
    qint64 number(int row, int column) const { return QByteArray(FApi.getvalue(FResult.get(), row, column)).toLongLong(); }
    // A boolean arrives as "t" or "f". NULL arrives as an empty string, whose first byte is the
    // terminating zero, so it counts as false.
    bool flag(int row, int column) const { return *FApi.getvalue(FResult.get(), row, column) == 't'; }
    // The first byte of the text, for the catalog's one-letter codes; NULL gives the zero
    // character.
    char letter(int row, int column) const { return *FApi.getvalue(FResult.get(), row, column); }

private:
    // Members are initialised in this order: FCount asks libpq about FResult, so it must stay
    // below it. The API object is only referenced and must outlive the rows, whose deleter uses it
    // as well.
    const TZPostgresApi &FApi;
    TZPgResultPtr FResult;
    int FCount;
};

// A statement's text with its values; a condition on a name is left out
// when the name is empty ("any").
class Sql
{
public:
    // The text must already contain a WHERE with a condition, since where() adds its own with AND.
    explicit Sql(QString text) : FText(std::move(text)) {}

    // Appends `condition` with "$" replaced by the next value's marker.
    Sql &where(const QString &condition, const QString &value)
    {
        if (value.isEmpty())
            return *this;
        // The value is stored first, so that the list's new size is its marker number, counted
        // from 1. With schema "public" and name "t%", two calls add "AND n.nspname LIKE $1" and
        // "AND c.relname LIKE $2"; with an empty schema the name takes $1. The value itself never
        // enters the SQL text, so it needs no quoting.
        FValues.append(value.toUtf8());
        FText += QStringLiteral(" AND ") + QString(condition).replace(u'$', QStringLiteral("$%1").arg(FValues.size()));
        return *this;
    }
    Sql &append(const QString &text)
    {
        // Nothing may follow an ORDER BY added here: a later where() would put its condition
        // behind it.
        FText += u' ' + text;
        return *this;
    }

    // Raises when the server refuses the statement, so a Rows object stands for a query that
    // succeeded. The rows are held in memory, and the next query can be sent while they are still
    // being read.
    Rows run(TZPostgresDb &db) const { return Rows(*db.api, db.run(FText.toUtf8().constData(), FValues)); }

private:
    QString FText;
    QList<QByteArray> FValues;
};

// The columns typeFacts() reads, for the pg_type row `t` of a value whose
// type modifier is `typmod`: the base type's oid and modifier (a domain's
// base), the type's name, whether it is an array, and its kind.
QString typeColumns(const QString &t, const QString &typmod)
{
    // A domain gives the oid and modifier of its base type but keeps its own name. The catalog
    // names an array type after its element with a leading underscore, so the element's name plus
    // "[]" is used: "_int4" becomes "int4[]". The test for typlen = -1 keeps out fixed-length
    // types such as point, which also have an element type but are no arrays.
    return QStringLiteral("CASE WHEN %1.typtype = 'd' THEN %1.typbasetype ELSE %1.oid END, "
                          "CASE WHEN %1.typtype = 'd' THEN %1.typtypmod ELSE %2 END, "
                          "CASE WHEN %1.typtype <> 'd' AND %1.typelem <> 0 AND %1.typlen = -1 "
                          "THEN (SELECT e.typname FROM pg_catalog.pg_type e WHERE e.oid = %1.typelem) || '[]' "
                          "ELSE %1.typname END, "
                          "%1.typcategory = 'A', %1.typtype")
        .arg(t, typmod);
}
// Must equal the number of expressions in typeColumns(); columns() uses it to find what follows
// the block.
constexpr int typeColumnCount = 5;

struct TypeFacts
{
    TZSQLType sqlType = stUnknown;
    QString name;
    int size = 0;        // length or precision
    int length = 0;      // length alone
    int scale = 0;
    bool numeric = false;
};

// The facts of the five typeColumns() starting at `column`.
TypeFacts typeFacts(const Rows &rows, int row, int column)
{
    // The oid and modifier are already those of a domain's base type, so a domain is described
    // like the type beneath it.
    TZColumnDesc d;
    TZPostgresTypes::describe(d, unsigned(rows.number(row, column)), int(rows.number(row, column + 1)));
    TypeFacts f;
    f.name = rows.text(row, column + 2);
    // "bpchar" is the server's inner name of char(n).
    if (f.name == u"bpchar" || f.name == u"bpchar[]")
        f.name.replace(QStringLiteral("bpchar"), QStringLiteral("char"));
    const char kind = rows.letter(row, column + 4);
    // The array flag wins over everything else. Pseudo-types (kind 'p', such as record or void)
    // become stUnknown, which procedureColumns() relies on to recognise a set of "record".
    f.sqlType = rows.flag(row, column + 3) ? stArray : kind == 'p' ? stUnknown : d.sqlType;
    f.length = d.size;
    // A type with a length reports that length as its size, any other its precision.
    f.size = d.size > 0 ? d.size : d.precision;
    f.scale = d.scale;
    switch (d.sqlType) {
    // An undeclared precision has the modifier -1, so a plain timestamp gets scale 6, while
    // timestamp(3) keeps the scale that describe() found.
    case stTime:
    case stTimestamp:
        // Fractional-second digits; the server keeps 6 unless declared.
        if (int(rows.number(row, column + 1)) < 0)
            f.scale = 6;
        break;
    default:
        break;
    }
    // Relies on the order of TZSQLType: each enumerator from stByte to stBigDecimal counts as
    // numeric, so a new one placed between them does too.
    f.numeric = f.sqlType >= stByte && f.sqlType <= stBigDecimal;
    return f;
}

// JDBC's codes for foreign-key actions.
int ruleCode(char action)
{
    switch (action) {
    case 'c': return 0;   // cascade
    case 'r': return 1;   // restrict
    case 'n': return 2;   // set null
    case 'd': return 4;   // set default
    default: return 3;    // no action
    }
}

// JDBC's codes: 5 for initially deferred, 6 for initially immediate, 7 for not deferrable.
// `deferred` counts only when the key is deferrable at all.
int deferrability(bool deferrable, bool deferred)
{
    if (!deferrable)
        return 7;
    return deferred ? 5 : 6;
}

// Relations of other sessions' temporary schemas cannot be read, and the
// TOAST schemas hold only the server's storage of long values.
const QString visibleSchema = QStringLiteral(
    "n.nspname !~ '^pg_toast' AND (n.nspname !~ '^pg_temp_' OR n.oid = pg_catalog.pg_my_temp_schema())");

// tables() selects this as a boolean column instead of filtering by it, so system relations stay
// in the list and are only named differently. Like visibleSchema, it expects pg_namespace under
// the alias n.
const QString systemSchema = QStringLiteral("n.nspname IN ('pg_catalog', 'information_schema')");

} // namespace

TZResultTablePtr TZPostgresMetadata::request(TZMetaRequest request, const TZMetaArgs &args)
{
    // There is no default label, so a compiler can warn when a new request is not handled here.
    switch (request) {
    case TZMetaRequest::Catalogs: return catalogs();
    case TZMetaRequest::Schemas: return schemas();
    case TZMetaRequest::TableTypes:
        // tables() matches its finished type names against args.types, so names listed here must
        // be spelled as it builds them.
        return TZMetaResults::tableTypes({"FOREIGN TABLE", "MATERIALIZED VIEW", "SEQUENCE", "SYSTEM TABLE",
                                          "SYSTEM VIEW", "TABLE", "VIEW"});
    case TZMetaRequest::Tables: return tables(args);
    case TZMetaRequest::Procedures: return procedures(args);
    case TZMetaRequest::Sequences: return sequences(args);
    case TZMetaRequest::Columns: return columns(args);
    case TZMetaRequest::PrimaryKeys: return primaryKeys(args);
    case TZMetaRequest::IndexInfo: return indexInfo(args);
    case TZMetaRequest::ImportedKeys: return importedKeys(args);
    case TZMetaRequest::ProcedureColumns: return procedureColumns(args);
    }
    // Reached only by a value outside the cases above. It gives a null pointer, unlike the empty
    // table of a request that finds nothing.
    return {};
}

QString TZPostgresMetadata::database() const
{
    // libpq knows the name from connecting, so this costs no query.
    return QString::fromUtf8(FDb.api->db(FDb.conn));
}

bool TZPostgresMetadata::isOwnCatalog(const QString &catalog) const
{
    // An empty catalog means the connected one. The comparison is exact and case-sensitive, and
    // the name is not taken as a pattern.
    return catalog.isEmpty() || catalog == database();
}

TZResultTablePtr TZPostgresMetadata::catalogs()
{
    auto t = MakeResultTable({"TABLE_CAT"});
    // pg_database is shared by the whole server, so this lists the other databases as well,
    // although the remaining methods can describe only the connected one. Templates and databases
    // that accept no connections are left out.
    const Rows rows = Sql(QStringLiteral("SELECT datname FROM pg_catalog.pg_database "
                                         "WHERE datallowconn AND NOT datistemplate ORDER BY 1"))
                          .run(FDb);
    for (int r = 0; r < rows.count(); ++r)
        t->addRow({rows.text(r, 0)});
    return t;
}

TZResultTablePtr TZPostgresMetadata::schemas()
{
    auto t = MakeResultTable({"TABLE_SCHEM", "TABLE_CATALOG"});
    const Rows rows = Sql(QStringLiteral("SELECT n.nspname FROM pg_catalog.pg_namespace n WHERE ") + visibleSchema
                          + QStringLiteral(" ORDER BY 1"))
                          .run(FDb);
    // The schemas seen are those of the connected database, so one name serves for every row.
    const QString catalog = database();
    for (int r = 0; r < rows.count(); ++r)
        t->addRow({rows.text(r, 0), catalog});
    return t;
}

TZResultTablePtr TZPostgresMetadata::tables(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "TABLE_TYPE", "REMARKS"});
    if (!isOwnCatalog(args.catalog))
        return t;
    // The relation kinds leave out indexes, composite types and TOAST tables. The fourth column
    // tells whether the relation lies in a system schema.
    Sql sql(QStringLiteral("SELECT n.nspname, c.relname, c.relkind, %1, pg_catalog.obj_description(c.oid, 'pg_class') "
                           "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                           "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'S', 'f') AND %2")
                .arg(systemSchema, visibleSchema));
    // Schema and name are LIKE patterns here: "%" matches any text and "_" any one character, so
    // "a_b" also finds "axb".
    sql.where(QStringLiteral("n.nspname LIKE $"), args.schema).where(QStringLiteral("c.relname LIKE $"), args.name);
    const Rows rows = sql.append(QStringLiteral("ORDER BY 1, 2")).run(FDb);
    const QString catalog = database();
    for (int r = 0; r < rows.count(); ++r) {
        QString type;
        // Ordinary ('r') and partitioned ('p') tables both end in the default case.
        switch (rows.letter(r, 2)) {
        case 'v': type = QStringLiteral("VIEW"); break;
        case 'm': type = QStringLiteral("MATERIALIZED VIEW"); break;
        case 'S': type = QStringLiteral("SEQUENCE"); break;
        case 'f': type = QStringLiteral("FOREIGN TABLE"); break;
        default: type = QStringLiteral("TABLE"); break;
        }
        // The prefix must be set before the filter below, which compares the finished name: asking
        // for "TABLE" does not return a "SYSTEM TABLE". The filter runs here because these names
        // exist only on the client.
        if (rows.flag(r, 3))
            type.prepend(QStringLiteral("SYSTEM "));
        if (!args.types.isEmpty() && !args.types.contains(type, Qt::CaseInsensitive))
            continue;
        t->addRow({catalog, rows.text(r, 0), rows.text(r, 1), type, rows.value(r, 4)});
    }
    return t;
}

namespace {

// The kind of a pg_proc row ('f' function, 'p' procedure, 'a' aggregate,
// 'w' window function); servers before 11 have no column for it.
QString procKind(int serverVersion)
{
    // libpq gives version 11 as 110000. The text is an SQL expression over the alias p, fit for a
    // select list and a condition alike. Before 11 there were no procedures, so the older form
    // never yields 'p'.
    return serverVersion >= 110000
        ? QStringLiteral("p.prokind")
        : QStringLiteral("CASE WHEN p.proisagg THEN 'a' WHEN p.proiswindow THEN 'w' ELSE 'f' END");
}

QString specificName(const QString &name, const QString &oid)
{
    // Overloaded routines share a name, and the oid tells them apart: "total" with oid 16400
    // becomes "total_16400". procedures() and procedureColumns() both build the name here, so that
    // their rows can be matched.
    return name + u'_' + oid;
}

} // namespace

TZResultTablePtr TZPostgresMetadata::procedures(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"PROCEDURE_CAT", "PROCEDURE_SCHEM", "PROCEDURE_NAME", "REMARKS", "PROCEDURE_TYPE", "SPECIFIC_NAME"});
    if (!isOwnCatalog(args.catalog))
        return t;
    const QString kind = procKind(FDb.api->serverVersion(FDb.conn));
    // The kind expression is filled in twice, as a column and as the filter that drops aggregates
    // and window functions. The oid is selected for the specific name and as the last sort key,
    // which gives overloads a fixed order.
    Sql sql(QStringLiteral("SELECT n.nspname, p.proname, %1, pg_catalog.obj_description(p.oid, 'pg_proc'), p.oid "
                           "FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace "
                           "WHERE %1 IN ('f', 'p')")
                .arg(kind));
    sql.where(QStringLiteral("n.nspname LIKE $"), args.schema).where(QStringLiteral("p.proname LIKE $"), args.name);
    const Rows rows = sql.append(QStringLiteral("ORDER BY 1, 2, 5")).run(FDb);
    const QString catalog = database();
    for (int r = 0; r < rows.count(); ++r) {
        // JDBC's codes: 1 for a routine without a result, 2 for one that returns a result. A
        // function returning void also counts as 2, since only the kind is looked at.
        t->addRow({catalog, rows.text(r, 0), rows.text(r, 1), rows.value(r, 3), rows.letter(r, 2) == 'p' ? 1 : 2,
                   specificName(rows.text(r, 1), rows.text(r, 4))});
    }
    return t;
}

TZResultTablePtr TZPostgresMetadata::sequences(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"SEQUENCE_CAT", "SEQUENCE_SCHEM", "SEQUENCE_NAME"});
    if (!isOwnCatalog(args.catalog))
        return t;
    Sql sql(QStringLiteral("SELECT n.nspname, c.relname "
                           "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                           "WHERE c.relkind = 'S' AND ")
            + visibleSchema);
    // LIKE patterns again, as in tables(); an empty argument leaves its condition out.
    sql.where(QStringLiteral("n.nspname LIKE $"), args.schema).where(QStringLiteral("c.relname LIKE $"), args.name);
    const Rows rows = sql.append(QStringLiteral("ORDER BY 1, 2")).run(FDb);
    const QString catalog = database();
    for (int r = 0; r < rows.count(); ++r)
        t->addRow({catalog, rows.text(r, 0), rows.text(r, 1)});
    return t;
}

TZResultTablePtr TZPostgresMetadata::columns(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "COLUMN_NAME", "DATA_TYPE", "TYPE_NAME",
                    "COLUMN_SIZE", "DECIMAL_DIGITS", "REMARKS", "COLUMN_DEF", "ORDINAL_POSITION", "IS_NULLABLE"});
    // Without a name, where() would drop its condition and the query would describe every relation
    // in the database, so the answer is left empty instead.
    if (!isOwnCatalog(args.catalog) || args.name.isEmpty())
        return t;
    // A generated column's expression is no default (servers from 12 on).
    const QString generated = FDb.api->serverVersion(FDb.conn) >= 120000 ? QStringLiteral("a.attgenerated <> ''")
                                                                         : QStringLiteral("false");
    // Positive attnum leaves out system columns such as ctid. Dropped columns keep their number in
    // the catalog, so row_number() closes the gaps: live columns with attnum 1 and 3 get positions
    // 1 and 2. A column counts as NOT NULL through its own constraint or through that of its
    // domain.
    Sql sql(QStringLiteral("SELECT n.nspname, c.relname, a.attname, %1, pg_catalog.col_description(c.oid, a.attnum), "
                           "CASE WHEN %2 THEN NULL ELSE pg_catalog.pg_get_expr(d.adbin, d.adrelid) END, "
                           "pg_catalog.row_number() OVER (PARTITION BY c.oid ORDER BY a.attnum), "
                           "a.attnotnull OR (t.typtype = 'd' AND t.typnotnull) "
                           "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                           "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
                           "JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
                           "LEFT JOIN pg_catalog.pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum "
                           "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f')")
                .arg(typeColumns(QStringLiteral("t"), QStringLiteral("a.atttypmod")), generated));
    // The name is compared exactly, unlike in tables(), so "_" and "%" stand for themselves. With
    // an empty schema, relations of this name from each schema are returned.
    sql.where(QStringLiteral("c.relname = $"), args.name).where(QStringLiteral("n.nspname = $"), args.schema);
    const Rows rows = sql.append(QStringLiteral("ORDER BY 1, a.attnum")).run(FDb);
    const QString catalog = database();
    // Three names come first, then the five type columns at 3 to 7. So 8 is the remark, 9 the
    // default, 10 the position and 11 the NOT NULL flag.
    constexpr int after = 3 + typeColumnCount;
    for (int r = 0; r < rows.count(); ++r) {
        const TypeFacts type = typeFacts(rows, r, 3);
        t->addRow({catalog, rows.text(r, 0), rows.text(r, 1), rows.text(r, 2), int(type.sqlType), type.name, type.size,
                   type.scale, rows.value(r, after), rows.value(r, after + 1), int(rows.number(r, after + 2)),
                   rows.flag(r, after + 3) ? QStringLiteral("NO") : QStringLiteral("YES")});
    }
    return t;
}

TZResultTablePtr TZPostgresMetadata::primaryKeys(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "COLUMN_NAME", "KEY_SEQ", "PK_NAME"});
    if (!isOwnCatalog(args.catalog) || args.name.isEmpty())
        return t;
    // unnest() turns the key's array of column numbers into one row per column, and ord is the
    // place within the key, not within the table. For PRIMARY KEY (b, a), column b gets KEY_SEQ 1
    // and a gets 2, whichever was declared first in the table.
    Sql sql(QStringLiteral("SELECT n.nspname, c.relname, a.attname, k.ord, co.conname "
                           "FROM pg_catalog.pg_constraint co JOIN pg_catalog.pg_class c ON c.oid = co.conrelid "
                           "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                           "CROSS JOIN LATERAL pg_catalog.unnest(co.conkey) WITH ORDINALITY AS k(attnum, ord) "
                           "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum = k.attnum "
                           "WHERE co.contype = 'p'"));
    sql.where(QStringLiteral("c.relname = $"), args.name).where(QStringLiteral("n.nspname = $"), args.schema);
    const Rows rows = sql.append(QStringLiteral("ORDER BY 1, 2, 4")).run(FDb);
    const QString catalog = database();
    for (int r = 0; r < rows.count(); ++r) {
        t->addRow({catalog, rows.text(r, 0), rows.text(r, 1), rows.text(r, 2), int(rows.number(r, 3)),
                   rows.text(r, 4)});
    }
    return t;
}

TZResultTablePtr TZPostgresMetadata::indexInfo(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "NON_UNIQUE", "INDEX_NAME", "ORDINAL_POSITION",
                    "COLUMN_NAME", "FILTER_CONDITION"});
    if (!isOwnCatalog(args.catalog) || args.name.isEmpty())
        return t;
    // INCLUDE columns (servers from 11 on) follow the key columns; they are
    // no part of the key.
    const QString keyColumns =
        FDb.api->serverVersion(FDb.conn) >= 110000 ? QStringLiteral("i.indnkeyatts") : QStringLiteral("i.indnatts");
    // An expression in an index has attnum 0 and no pg_attribute row: the LEFT JOIN keeps it and
    // pg_get_indexdef() supplies its text. For an index on (a, lower(b)) INCLUDE (c), ord 1 gives
    // "a", ord 2 gives the expression, and ord 3 is cut off by the key column count of 2. The last
    // column is a partial index's condition, NULL for a full index.
    Sql sql(QStringLiteral("SELECT n.nspname, c.relname, NOT i.indisunique, ic.relname, k.ord, "
                           "CASE WHEN k.attnum = 0 THEN pg_catalog.pg_get_indexdef(i.indexrelid, k.ord::int, true) "
                           "ELSE a.attname END, "
                           "pg_catalog.pg_get_expr(i.indpred, i.indrelid, true) "
                           "FROM pg_catalog.pg_index i JOIN pg_catalog.pg_class c ON c.oid = i.indrelid "
                           "JOIN pg_catalog.pg_class ic ON ic.oid = i.indexrelid "
                           "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                           "CROSS JOIN LATERAL pg_catalog.unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, ord) "
                           "LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum = k.attnum "
                           "WHERE k.ord <= %1")
                .arg(keyColumns));
    // This condition has no value, so append() adds it with its own AND; it must come before the
    // ORDER BY.
    if (args.uniqueOnly)
        sql.append(QStringLiteral("AND i.indisunique"));
    sql.where(QStringLiteral("c.relname = $"), args.name).where(QStringLiteral("n.nspname = $"), args.schema);
    const Rows rows = sql.append(QStringLiteral("ORDER BY 1, 2, 4, 5")).run(FDb);
    const QString catalog = database();
    for (int r = 0; r < rows.count(); ++r) {
        t->addRow({catalog, rows.text(r, 0), rows.text(r, 1), rows.flag(r, 2), rows.text(r, 3), int(rows.number(r, 4)),
                   rows.text(r, 5), rows.value(r, 6)});
    }
    return t;
}

// Lists the foreign keys that the named table holds, one row per column pair. ROWS FROM walks both
// column arrays in step: (a, b) REFERENCES t (x, y) gives a-x with 1 and b-y with 2, where two
// separate unnest() joins would give all four combinations. The referenced constraint is looked up
// by its index, a primary key before a unique one; a plain unique index has no constraint, so
// PK_NAME is then NULL.
TZResultTablePtr TZPostgresMetadata::importedKeys(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"PKTABLE_CAT", "PKTABLE_SCHEM", "PKTABLE_NAME", "PKCOLUMN_NAME", "FKTABLE_CAT",
                    "FKTABLE_SCHEM", "FKTABLE_NAME", "FKCOLUMN_NAME", "KEY_SEQ", "UPDATE_RULE", "DELETE_RULE",
                    "FK_NAME", "PK_NAME", "DEFERRABILITY"});
    if (!isOwnCatalog(args.catalog) || args.name.isEmpty())
        return t;
    // The referenced key is the constraint whose index the reference uses.
    Sql sql(QStringLiteral(
        "SELECT pn.nspname, pc.relname, pa.attname, n.nspname, c.relname, fa.attname, k.ord, "
        "co.confupdtype, co.confdeltype, co.conname, "
        "(SELECT pk.conname FROM pg_catalog.pg_constraint pk WHERE pk.conrelid = co.confrelid "
        "AND pk.conindid = co.conindid AND pk.contype IN ('p', 'u') ORDER BY pk.contype LIMIT 1), "
        "co.condeferrable, co.condeferred "
        "FROM pg_catalog.pg_constraint co JOIN pg_catalog.pg_class c ON c.oid = co.conrelid "
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "JOIN pg_catalog.pg_class pc ON pc.oid = co.confrelid "
        "JOIN pg_catalog.pg_namespace pn ON pn.oid = pc.relnamespace "
        "CROSS JOIN LATERAL ROWS FROM (pg_catalog.unnest(co.conkey), pg_catalog.unnest(co.confkey)) "
        "WITH ORDINALITY AS k(fkatt, pkatt, ord) "
        "JOIN pg_catalog.pg_attribute fa ON fa.attrelid = c.oid AND fa.attnum = k.fkatt "
        "JOIN pg_catalog.pg_attribute pa ON pa.attrelid = pc.oid AND pa.attnum = k.pkatt "
        "WHERE co.contype = 'f'"));
    // Both conditions apply to the referencing table; pc and pn are the referenced side.
    sql.where(QStringLiteral("c.relname = $"), args.name).where(QStringLiteral("n.nspname = $"), args.schema);
    // One key's rows together, in key order.
    const Rows rows = sql.append(QStringLiteral("ORDER BY 1, 2, 10, 7")).run(FDb);
    const QString catalog = database();
    for (int r = 0; r < rows.count(); ++r) {
        // A foreign key cannot leave its database, so both catalog columns hold the same name.
        t->addRow({catalog, rows.text(r, 0), rows.text(r, 1), rows.text(r, 2), catalog, rows.text(r, 3),
                   rows.text(r, 4), rows.text(r, 5), int(rows.number(r, 6)), ruleCode(rows.letter(r, 7)),
                   ruleCode(rows.letter(r, 8)), rows.text(r, 9), rows.value(r, 10),
                   deferrability(rows.flag(r, 11), rows.flag(r, 12))});
    }
    return t;
}

// Describes arguments and results of the named routines. Three queries with the same filter fetch
// the routines, their arguments and the fields of returned row types; the rows are then matched by
// the routine's oid, so that overloads stay apart.
TZResultTablePtr TZPostgresMetadata::procedureColumns(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"PROCEDURE_CAT", "PROCEDURE_SCHEM", "PROCEDURE_NAME", "COLUMN_NAME", "COLUMN_TYPE",
                    "DATA_TYPE", "TYPE_NAME", "PRECISION", "LENGTH", "SCALE", "RADIX", "NULLABLE", "REMARKS",
                    "SPECIFIC_NAME"});
    if (!isOwnCatalog(args.catalog) || args.name.isEmpty())
        return t;
    const QString kind = procKind(FDb.api->serverVersion(FDb.conn));
    const QString from = QStringLiteral("FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace ");
    // Takes and returns the statement by value, so that a temporary can be passed in and the ORDER
    // BY chained on. The conditions begin with AND, which is why texts without a condition of
    // their own end in "WHERE true".
    const auto filtered = [&](Sql sql) {
        sql.append(QStringLiteral("AND %1 IN ('f', 'p')").arg(kind));
        sql.where(QStringLiteral("p.proname = $"), args.name).where(QStringLiteral("n.nspname = $"), args.schema);
        return sql;
    };

    // The routines, with their result type.
    const Rows routines =
        filtered(Sql(QStringLiteral("SELECT p.oid, n.nspname, p.proname, %1, p.proretset, "
                                    "COALESCE(p.proargmodes && ARRAY['o', 'b', 't']::\"char\"[], false), %2 ")
                         .arg(kind, typeColumns(QStringLiteral("rt"), QStringLiteral("-1")))
                     + from + QStringLiteral("JOIN pg_catalog.pg_type rt ON rt.oid = p.prorettype WHERE true")))
            .append(QStringLiteral("ORDER BY 2, 3, 1"))
            .run(FDb);
    // Without routines the two further queries would find nothing, so they are not sent.
    if (routines.count() == 0)
        return t;
    // Their arguments, in declaration order.
    const Rows arguments =
        filtered(Sql(QStringLiteral("SELECT p.oid, COALESCE(NULLIF(p.proargnames[a.ord], ''), '$' || a.ord), "
                                    "COALESCE(p.proargmodes[a.ord], 'i'), %1 ")
                         .arg(typeColumns(QStringLiteral("t"), QStringLiteral("-1")))
                     + from
                     + QStringLiteral("CROSS JOIN LATERAL pg_catalog.unnest(COALESCE(p.proallargtypes, "
                                      "p.proargtypes::pg_catalog.oid[])) WITH ORDINALITY AS a(typ, ord) "
                                      "JOIN pg_catalog.pg_type t ON t.oid = a.typ WHERE true")))
            .append(QStringLiteral("ORDER BY 1, a.ord"))
            .run(FDb);
    // The fields of the row types that functions return sets of.
    const Rows fields =
        filtered(Sql(QStringLiteral("SELECT p.oid, f.attname, %1 ")
                         .arg(typeColumns(QStringLiteral("t"), QStringLiteral("f.atttypmod")))
                     + from
                     + QStringLiteral("JOIN pg_catalog.pg_type rt ON rt.oid = p.prorettype "
                                      "JOIN pg_catalog.pg_attribute f ON f.attrelid = rt.typrelid "
                                      "AND f.attnum > 0 AND NOT f.attisdropped "
                                      "JOIN pg_catalog.pg_type t ON t.oid = f.atttypid "
                                      "WHERE p.proretset AND rt.typtype = 'c'")))
            .append(QStringLiteral("ORDER BY 1, f.attnum"))
            .run(FDb);

    // Row numbers by routine, in order.
    QHash<QString, QList<int>> argumentRows, fieldRows;
    // Rows are appended in result order, so each list keeps the order of declaration that the
    // queries sorted by.
    for (int r = 0; r < arguments.count(); ++r)
        argumentRows[arguments.text(r, 0)].append(r);
    for (int r = 0; r < fields.count(); ++r)
        fieldRows[fields.text(r, 0)].append(r);

    const QString catalog = database();
    for (int p = 0; p < routines.count(); ++p) {
        const QString oid = routines.text(p, 0);
        const QString schema = routines.text(p, 1);
        const QString name = routines.text(p, 2);
        const bool procedure = routines.letter(p, 3) == 'p';
        const bool returnsSet = routines.flag(p, 4);
        // True when an argument is OUT, INOUT or a column of RETURNS TABLE. The catalog leaves the
        // modes NULL when all arguments are plain IN ones, which the query turns into false.
        const bool hasOutputs = routines.flag(p, 5);
        const QString specific = specificName(name, oid);
        // The radix is 10 for numeric types and 0 otherwise. The constant 1 is JDBC's code for
        // "nullable", and the remarks stay NULL.
        const auto add = [&](const QString &column, TZProcedureColumnType type, const TypeFacts &f) {
            t->addRow({catalog, schema, name, column, int(type), int(f.sqlType), f.name, f.size, f.length, f.scale,
                       f.numeric ? 10 : 0, 1, QVariant(), specific});
        };
        // The type block starts at column 6, behind the oid, two names, the kind and two flags.
        const TypeFacts result = typeFacts(routines, p, 6);
        // With output arguments the result type only repeats them: f(a int, OUT b int) lists a and
        // b but no "returnValue". A function returning void does get the row, with type stUnknown.
        if (!procedure && !returnsSet && !hasOutputs)
            add(QStringLiteral("returnValue"), pctReturn, result);
        // An argument without a name comes from the query as "$" and its position, for instance
        // "$2". A routine without arguments has no entry in the hash and gives an empty list.
        for (const int a : argumentRows.value(oid)) {
            TZProcedureColumnType type = pctIn;
            // IN and VARIADIC arguments keep pctIn. An OUT argument of a function that returns a
            // set is a column of its rows, so it is reported as pctResultSet, while INOUT stays
            // pctInOut because the caller must still pass it.
            switch (arguments.letter(a, 2)) {
            case 'b': type = pctInOut; break;
            case 'o': type = returnsSet ? pctResultSet : pctOut; break;
            case 't': type = pctResultSet; break;
            default: break;
            }
            add(arguments.text(a, 1), type, typeFacts(arguments, a, 3));
        }
        // Output arguments have already described the columns above. Otherwise a function
        // returning SETOF a table type gets one row per field of that type, and SETOF int, which
        // has no fields, gets a single "returnValue" row.
        if (returnsSet && !hasOutputs) {
            const QList<int> rowFields = fieldRows.value(oid);
            for (const int f : rowFields)
                add(fields.text(f, 1), pctResultSet, typeFacts(fields, f, 2));
            // A set of single values; a set of "record" says nothing of its columns.
            if (rowFields.isEmpty() && result.sqlType != stUnknown)
                add(QStringLiteral("returnValue"), pctResultSet, result);
        }
    }
    return t;
}
