/*
 * Answers the layer's metadata requests through ODBC's catalog functions. The method chosen by
 * request() turns the caller's names into arguments, runCatalog() makes the call on a statement
 * handle of its own and reads the answer whole, and the method copies the rows it keeps into a
 * table with the layer's columns. Rows are read by position, counted from 0 in the order ODBC
 * defines for that function, so each number is right only next to its own call. Where a driver may
 * match more than was asked for, the rows are checked again after the call.
 */
#include "db/access/odbc/ZOdbcMetadata.h"

#include "db/access/ZRowWriters.h"
#include "db/access/odbc/ZOdbcCursor.h"
#include "db/access/odbc/ZOdbcTypes.h"

#include <functional>

namespace {

// A name argument of a catalog function: NULL ("any"), or a text.
class Arg
{
public:
    // Starts as NULL, which a catalog function reads as no restriction. An empty text is a
    // different argument: it matches only objects without such a qualifier.
    Arg() = default;
    explicit Arg(const QString &text) : FText(text.toStdU16String()), FNull(false) {}
    // Empty text is NULL.
    static Arg orNull(const QString &text) { return text.isEmpty() ? Arg() : Arg(text); }

    // The pointer leads into FText, so the Arg must outlive the catalog call; the callers keep
    // theirs as locals of the lambda that makes it.
    SQLWCHAR *data() { return FNull ? nullptr : ZOdbcWide(FText); }
    SQLSMALLINT length() const { return FNull ? 0 : SQLSMALLINT(FText.size()); }

private:
    std::u16string FText;
    bool FNull = true;
};

using Rows = QList<QVariantList>;

// Runs a catalog function on a new statement handle and reads its answer.
Rows runCatalog(const std::shared_ptr<TZOdbcDb> &db, const std::function<SQLRETURN(SQLHSTMT)> &call)
{
    auto statement = std::make_shared<TZOdbcStatementHandle>(db);
    SQLRETURN ret;
    {
        // Marks the handle for cancel() during the call alone; the inner block ends the mark
        // before diagnostics or rows are read.
        TZOdbcDb::Running running(*db, statement->handle);
        ret = call(statement->handle);
    }
    // An empty answer and not an error, so it has to be caught before the check that raises.
    if (ret == SQL_NO_DATA)
        return {};
    if (!ZOdbcSucceeded(ret))
        statement->raise();
    TZOdbcCursor cursor(statement);
    return ZReadAllRows(cursor);
}

// A driver may answer with fewer columns than the current ODBC defines. Reading position 17 of a
// 13-column row gives an invalid QVariant, which counts as null, instead of running past the end.
QVariant at(const QVariantList &row, int column)
{
    return column < row.size() ? row.at(column) : QVariant();
}

QString textAt(const QVariantList &row, int column)
{
    const QVariant v = at(row, column);
    return v.isNull() ? QString() : v.toString();
}

// The layer's SQL type ordinal of an ODBC type code in a catalog answer.
QVariant layerType(const QVariant &odbcType, const QString &typeName)
{
    // A null code stays null; toInt() would turn it into 0, which is ODBC's unknown type.
    if (odbcType.isNull())
        return QVariant();
    // ODBC's SQL type codes carry no sign, so it is taken from the type name: "INT UNSIGNED"
    // counts as unsigned, "INT" does not.
    const bool isUnsigned = typeName.contains(QStringLiteral("unsigned"), Qt::CaseInsensitive);
    return int(TZOdbcTypes::sqlTypeOf(odbcType.toInt(), isUnsigned));
}

int procedureColumnType(int odbcType)
{
    switch (odbcType) {
    case SQL_PARAM_INPUT: return pctIn;
    case SQL_PARAM_INPUT_OUTPUT: return pctInOut;
    case SQL_RESULT_COL: return pctResultSet;
    case SQL_PARAM_OUTPUT: return pctOut;
    case SQL_RETURN_VALUE: return pctReturn;
    default: return pctUnknown;
    }
}

// "YES"/"NO" from IS_NULLABLE, or from NULLABLE when the driver left it empty.
QString isNullable(const QString &text, const QVariant &nullable)
{
    if (text.compare(u"YES", Qt::CaseInsensitive) == 0)
        return QStringLiteral("YES");
    if (text.compare(u"NO", Qt::CaseInsensitive) == 0)
        return QStringLiteral("NO");
    // Only SQL_NULLABLE gives "YES"; a null NULLABLE and SQL_NULLABLE_UNKNOWN both come out as
    // "NO".
    return nullable.toInt() == SQL_NULLABLE ? QStringLiteral("YES") : QStringLiteral("NO");
}

// True when `value` names `wanted` exactly; an empty `wanted` is any.
bool same(const QString &wanted, const QString &value)
{
    return wanted.isEmpty() || wanted == value;
}

// True when the row's catalog (in `column`) is another than the one asked
// for: drivers of servers that reach one database (psqlODBC) pass over the
// catalog argument.
bool elsewhere(const QString &wanted, const QVariantList &row, int column = 0)
{
    // A row without a catalog is kept, since it contradicts nothing. Asked for "sales", a row from
    // "hr" is elsewhere, while rows from "sales" or with a null catalog are not.
    const QString catalog = textAt(row, column);
    return !catalog.isEmpty() && !same(wanted, catalog);
}

} // namespace

TZResultTablePtr TZOdbcMetadata::request(TZMetaRequest request, const TZMetaArgs &args)
{
    switch (request) {
    case TZMetaRequest::Catalogs: return catalogs();
    case TZMetaRequest::Schemas: return schemas();
    case TZMetaRequest::TableTypes: return tableTypes();
    case TZMetaRequest::Tables: return tables(args, false);
    case TZMetaRequest::Procedures: return procedures(args);
    case TZMetaRequest::Sequences: return tables(args, true);
    case TZMetaRequest::Columns: return columns(args);
    case TZMetaRequest::PrimaryKeys: return primaryKeys(args);
    case TZMetaRequest::IndexInfo: return indexInfo(args);
    case TZMetaRequest::ImportedKeys: return importedKeys(args);
    case TZMetaRequest::ProcedureColumns: return procedureColumns(args);
    }
    return {};
}

// With a backslash as the driver's escape, order_items becomes order\_items; unescaped, the
// underscore would match any character and bring in orderXitems too. The escape itself is doubled,
// so that it stands for itself. Without an escape the name goes out as it is, and the callers'
// same() checks drop the extra rows.
QString TZOdbcMetadata::exact(const QString &name) const
{
    const QString escape = FDb->searchPatternEscape;
    if (escape.isEmpty())
        return name;
    QString text;
    for (const QChar c : name) {
        if (c == u'%' || c == u'_' || QStringView(&c, 1) == escape)
            text += escape;
        text += c;
    }
    return text;
}

// Translates only a backslash that stands before % or _; another backslash, also one at the very
// end, is an ordinary character. With ! as the driver's escape, a\_b% becomes a!_b%: the
// underscore is literal and the percent sign stays a wildcard.
QString TZOdbcMetadata::pattern(const QString &text) const
{
    const QString escape = FDb->searchPatternEscape;
    if (escape == u"\\")
        return text;
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' && i + 1 < text.size() && (text.at(i + 1) == u'%' || text.at(i + 1) == u'_')) {
            // Without an escape the wildcard cannot be made literal; it
            // stays a wildcard, and finds more rather than nothing.
            result += escape;
            result += text.at(++i);
        } else {
            result += c;
        }
    }
    return result;
}

TZResultTablePtr TZOdbcMetadata::catalogs()
{
    auto t = MakeResultTable({"TABLE_CAT"});
    const Rows rows = runCatalog(FDb, [&](SQLHSTMT h) {
        // A % as the catalog with empty texts for the rest is ODBC's special form for listing
        // catalogs. The others must be empty and not NULL, since NULL would make it an ordinary
        // search for tables. The braces are needed, because none(QString()) would declare a
        // function.
        Arg all(QStringLiteral(SQL_ALL_CATALOGS)), none{QString()}, none2{QString()}, none3{QString()};
        return FDb->api().tables(h, all.data(), all.length(), none.data(), none.length(), none2.data(),
                                 none2.length(), none3.data(), none3.length());
    });
    // Keeps each name once, in the driver's order: an answer of main, main, temp gives two rows.
    QStringList seen;
    for (const QVariantList &row : rows) {
        const QString name = textAt(row, 0);
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen.append(name);
        t->addRow({name});
    }
    return t;
}

TZResultTablePtr TZOdbcMetadata::schemas()
{
    auto t = MakeResultTable({"TABLE_SCHEM", "TABLE_CATALOG"});
    const Rows rows = runCatalog(FDb, [&](SQLHSTMT h) {
        Arg all(QStringLiteral(SQL_ALL_SCHEMAS)), none{QString()}, none2{QString()}, none3{QString()};
        return FDb->api().tables(h, none.data(), none.length(), all.data(), all.length(), none2.data(),
                                 none2.length(), none3.data(), none3.length());
    });
    for (const QVariantList &row : rows) {
        // The table puts the schema first and the catalog second, the reverse of the answer.
        if (!textAt(row, 1).isEmpty())
            t->addRow({textAt(row, 1), at(row, 0)});
    }
    return t;
}

TZResultTablePtr TZOdbcMetadata::tableTypes()
{
    auto t = MakeResultTable({"TABLE_TYPE"});
    const Rows rows = runCatalog(FDb, [&](SQLHSTMT h) {
        Arg all(QStringLiteral(SQL_ALL_TABLE_TYPES)), none{QString()}, none2{QString()}, none3{QString()};
        return FDb->api().tables(h, none.data(), none.length(), none2.data(), none2.length(), none3.data(),
                                 none3.length(), all.data(), all.length());
    });
    for (const QVariantList &row : rows) {
        if (!textAt(row, 3).isEmpty())
            t->addRow({textAt(row, 3)});
    }
    return t;
}

TZResultTablePtr TZOdbcMetadata::tables(const TZMetaArgs &args, bool sequences)
{
    auto t = sequences ? MakeResultTable({"SEQUENCE_CAT", "SEQUENCE_SCHEM", "SEQUENCE_NAME"})
                       : MakeResultTable({"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "TABLE_TYPE", "REMARKS"});
    QStringList types = sequences ? QStringList{QStringLiteral("SEQUENCE")} : args.types;
    // Some drivers call plain tables BASE TABLE, so a caller who asks for TABLE gets both looked
    // for. The row loop below names them TABLE again.
    if (types.contains(QStringLiteral("TABLE"), Qt::CaseInsensitive)
        && !types.contains(QStringLiteral("BASE TABLE"), Qt::CaseInsensitive))
        types.append(QStringLiteral("BASE TABLE"));
    QStringList quoted;
    // ODBC takes the types as one list of quoted names: TABLE and VIEW go out as
    // 'TABLE','VIEW','BASE TABLE'. Without types the joined text is empty and orNull() makes it
    // NULL, so tables of every type are found.
    for (const QString &type : std::as_const(types))
        quoted.append(u'\'' + type + u'\'');
    const Rows rows = runCatalog(FDb, [&](SQLHSTMT h) {
        Arg catalog = Arg::orNull(args.catalog);
        Arg schema = Arg::orNull(pattern(args.schema));
        Arg name(args.name.isEmpty() ? QStringLiteral("%") : pattern(args.name));
        Arg type = Arg::orNull(quoted.join(u','));
        return FDb->api().tables(h, catalog.data(), catalog.length(), schema.data(), schema.length(), name.data(),
                                 name.length(), type.data(), type.length());
    });
    for (const QVariantList &row : rows) {
        if (elsewhere(args.catalog, row))
            continue;
        QString type = textAt(row, 3);
        if (type.compare(u"BASE TABLE", Qt::CaseInsensitive) == 0)
            type = QStringLiteral("TABLE");
        if (sequences)
            t->addRow({at(row, 0), at(row, 1), at(row, 2)});
        else
            t->addRow({at(row, 0), at(row, 1), at(row, 2), type, at(row, 4)});
    }
    return t;
}

TZResultTablePtr TZOdbcMetadata::procedures(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"PROCEDURE_CAT", "PROCEDURE_SCHEM", "PROCEDURE_NAME", "REMARKS", "PROCEDURE_TYPE",
                              "NUM_INPUT_PARAMS", "NUM_OUTPUT_PARAMS", "NUM_RESULT_SETS"});
    const Rows rows = runCatalog(FDb, [&](SQLHSTMT h) {
        Arg catalog = Arg::orNull(args.catalog);
        Arg schema = Arg::orNull(pattern(args.schema));
        Arg name(args.name.isEmpty() ? QStringLiteral("%") : pattern(args.name));
        return FDb->api().procedures(h, catalog.data(), catalog.length(), schema.data(), schema.length(),
                                     name.data(), name.length());
    });
    for (const QVariantList &row : rows) {
        if (elsewhere(args.catalog, row))
            continue;
        // ODBC puts the three counts before the remarks and the type; the layer has them last. A
        // missing type is reported as SQL_PT_UNKNOWN, not as null.
        const QVariant type = at(row, 7);
        t->addRow({at(row, 0), at(row, 1), at(row, 2), at(row, 6), type.isNull() ? QVariant(int(SQL_PT_UNKNOWN)) : type,
                   at(row, 3), at(row, 4), at(row, 5)});
    }
    return t;
}

TZResultTablePtr TZOdbcMetadata::columns(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "COLUMN_NAME", "DATA_TYPE", "TYPE_NAME",
                              "COLUMN_SIZE", "DECIMAL_DIGITS", "REMARKS", "COLUMN_DEF", "ORDINAL_POSITION",
                              "IS_NULLABLE", "BUFFER_LENGTH", "NUM_PREC_RADIX", "NULLABLE", "SQL_DATA_TYPE",
                              "CHAR_OCTET_LENGTH"});
    const Rows rows = runCatalog(FDb, [&](SQLHSTMT h) {
        Arg catalog = Arg::orNull(args.catalog);
        Arg schema = Arg::orNull(exact(args.schema));
        Arg table(exact(args.name));
        Arg column;
        return FDb->api().columns(h, catalog.data(), catalog.length(), schema.data(), schema.length(), table.data(),
                                  table.length(), column.data(), column.length());
    });
    for (const QVariantList &row : rows) {
        // Needed even after the escaping: a driver without an escape character takes an underscore
        // in the name as a wildcard, and the rows of other tables it finds are dropped here.
        if (!same(args.name, textAt(row, 2)) || !same(args.schema, textAt(row, 1)) || elsewhere(args.catalog, row))
            continue;
        const QString typeName = textAt(row, 5);
        // Column 4 is used twice, as the layer's type in DATA_TYPE and untouched in SQL_DATA_TYPE.
        // That is the driver's concise code and not ODBC's own SQL_DATA_TYPE from column 13: a
        // date gives 91 here, where column 13 would hold 9.
        t->addRow({at(row, 0), at(row, 1), at(row, 2), at(row, 3), layerType(at(row, 4), typeName), typeName,
                   at(row, 6), at(row, 8), at(row, 11), at(row, 12), at(row, 16),
                   isNullable(textAt(row, 17), at(row, 10)), at(row, 7), at(row, 9), at(row, 10), at(row, 4),
                   at(row, 15)});
    }
    return t;
}

TZResultTablePtr TZOdbcMetadata::primaryKeys(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "COLUMN_NAME", "KEY_SEQ", "PK_NAME"});
    const Rows rows = runCatalog(FDb, [&](SQLHSTMT h) {
        Arg catalog = Arg::orNull(args.catalog);
        // SQLPrimaryKeys takes plain names and not patterns. An escaped name would be searched for
        // with its escape characters in it, so exact() must not be used here; the same goes for
        // SQLStatistics and SQLForeignKeys below.
        Arg schema = Arg::orNull(args.schema);
        Arg table(args.name);
        return FDb->api().primaryKeys(h, catalog.data(), catalog.length(), schema.data(), schema.length(),
                                      table.data(), table.length());
    });
    for (const QVariantList &row : rows) {
        if (!elsewhere(args.catalog, row))
            t->addRow({at(row, 0), at(row, 1), at(row, 2), at(row, 3), at(row, 4), at(row, 5)});
    }
    return t;
}

TZResultTablePtr TZOdbcMetadata::indexInfo(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "NON_UNIQUE", "INDEX_NAME",
                              "ORDINAL_POSITION", "COLUMN_NAME", "INDEX_QUALIFIER", "TYPE", "ASC_OR_DESC",
                              "CARDINALITY", "PAGES", "FILTER_CONDITION"});
    const Rows rows = runCatalog(FDb, [&](SQLHSTMT h) {
        Arg catalog = Arg::orNull(args.catalog);
        Arg schema = Arg::orNull(args.schema);
        Arg table(args.name);
        // With SQL_QUICK the driver gives CARDINALITY and PAGES only when it has them at hand, so
        // both may be null.
        return FDb->api().statistics(h, catalog.data(), catalog.length(), schema.data(), schema.length(),
                                     table.data(), table.length(),
                                     args.uniqueOnly ? SQL_INDEX_UNIQUE : SQL_INDEX_ALL, SQL_QUICK);
    });
    for (const QVariantList &row : rows) {
        // The table's own statistics row names no index.
        if (at(row, 6).toInt() == SQL_TABLE_STAT || textAt(row, 5).isEmpty() || elsewhere(args.catalog, row))
            continue;
        // Each row is one column of an index. NON_UNIQUE becomes a bool, 0 false and 1 true, but
        // an unknown value stays null, since false would claim that the index is unique.
        const QVariant nonUnique = at(row, 3);
        t->addRow({at(row, 0), at(row, 1), at(row, 2), nonUnique.isNull() ? QVariant() : QVariant(nonUnique.toInt() != 0),
                   at(row, 5), at(row, 7), at(row, 8), at(row, 4), at(row, 6), at(row, 9), at(row, 10), at(row, 11),
                   at(row, 12)});
    }
    return t;
}

TZResultTablePtr TZOdbcMetadata::importedKeys(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"PKTABLE_CAT", "PKTABLE_SCHEM", "PKTABLE_NAME", "PKCOLUMN_NAME", "FKTABLE_CAT",
                              "FKTABLE_SCHEM", "FKTABLE_NAME", "FKCOLUMN_NAME", "KEY_SEQ", "UPDATE_RULE",
                              "DELETE_RULE", "FK_NAME", "PK_NAME", "DEFERRABILITY"});
    const Rows rows = runCatalog(FDb, [&](SQLHSTMT h) {
        // The first three arguments name the referenced table and the last three the referring
        // one. Only the latter are given, so the driver returns the keys this table holds on
        // others; exchanged, it would return the keys others hold on this table.
        Arg none, none2, none3;
        Arg catalog = Arg::orNull(args.catalog);
        Arg schema = Arg::orNull(args.schema);
        Arg table(args.name);
        return FDb->api().foreignKeys(h, none.data(), none.length(), none2.data(), none2.length(), none3.data(),
                                      none3.length(), catalog.data(), catalog.length(), schema.data(),
                                      schema.length(), table.data(), table.length());
    });
    for (const QVariantList &row : rows) {
        // Column 4 is FKTABLE_CAT, the catalog of the table asked about. Column 0 belongs to the
        // referenced table, which may lie in another catalog.
        if (elsewhere(args.catalog, row, 4))
            continue;
        QVariantList values;
        // The layer's 14 columns stand in ODBC's own order, so they are copied straight across; a
        // heading added above needs this bound raised too.
        for (int c = 0; c < 14; ++c)
            values.append(at(row, c));
        t->addRow(values);
    }
    return t;
}

TZResultTablePtr TZOdbcMetadata::procedureColumns(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"PROCEDURE_CAT", "PROCEDURE_SCHEM", "PROCEDURE_NAME", "COLUMN_NAME", "COLUMN_TYPE",
                              "DATA_TYPE", "TYPE_NAME", "PRECISION", "LENGTH", "SCALE", "RADIX", "NULLABLE",
                              "REMARKS", "COLUMN_DEF", "SQL_DATA_TYPE", "ORDINAL_POSITION", "IS_NULLABLE",
                              "SPECIFIC_NAME"});
    const Rows rows = runCatalog(FDb, [&](SQLHSTMT h) {
        Arg catalog = Arg::orNull(args.catalog);
        Arg schema = Arg::orNull(exact(args.schema));
        Arg name(exact(args.name));
        // NULL is "every column"; some drivers take "%" as a name.
        Arg column;
        return FDb->api().procedureColumns(h, catalog.data(), catalog.length(), schema.data(), schema.length(),
                                           name.data(), name.length(), column.data(), column.length());
    });
    // ODBC names no routine of a row. Overloads are told apart by their
    // rows' positions: each routine's rows come together, a return value at
    // 0 and parameters counted from 1, then result columns counted from 1; a
    // position that does not grow (other than at the first result column)
    // starts the name's next routine.
    QString routineOf;
    int routine = 0, lastPosition = -1;
    bool lastResultColumn = false;
    for (const QVariantList &row : rows) {
        if (!same(args.name, textAt(row, 2)) || !same(args.schema, textAt(row, 1)) || elsewhere(args.catalog, row))
            continue;
        // The separator keeps the parts apart: without it, a and bc would give the same key as ab
        // and c.
        const QString name = textAt(row, 0) + u'\x1f' + textAt(row, 1) + u'\x1f' + textAt(row, 2);
        // A row without a position gets -1, which never counts as the start of another routine.
        const int position = at(row, 17).isNull() ? -1 : at(row, 17).toInt();
        const bool resultColumn = at(row, 4).toInt() == SQL_RESULT_COL;
        if (name != routineOf) {
            routineOf = name;
            routine = 1;
        } else if (position >= 0 && position <= lastPosition && !(resultColumn && !lastResultColumn)) {
            // Parameter positions 1, 2, 1 under one name give routines 1, 1, 2, since the last 1
            // does not grow past 2. Parameters 1, 2 followed by result columns 1, 2 stay in
            // routine 1: the restart falls on the first result column, which the condition
            // excepts.
            ++routine;
        }
        lastPosition = position;
        lastResultColumn = resultColumn;
        const QString typeName = textAt(row, 6);
        // SPECIFIC_NAME joins the name and the routine's number, so the rows of the second
        // overload of total carry total;2 and can be grouped by it.
        t->addRow({at(row, 0), at(row, 1), at(row, 2), at(row, 3), procedureColumnType(at(row, 4).toInt()),
                   layerType(at(row, 5), typeName), typeName, at(row, 7), at(row, 8), at(row, 9), at(row, 10),
                   at(row, 11), at(row, 12), at(row, 13), at(row, 5), at(row, 17), at(row, 18),
                   QStringLiteral("%1;%2").arg(textAt(row, 2)).arg(routine)});
    }
    return t;
}
