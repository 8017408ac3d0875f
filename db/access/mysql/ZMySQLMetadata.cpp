/*
 * Answers metadata requests for a MySQL or MariaDB connection by querying information_schema and
 * reshaping the rows into the layer's result tables. request() hands each kind of request to one
 * method, and a few kinds are answered without a query. A querying method creates its table,
 * composes a statement with Sql, reads the answer whole into Rows and adds the output rows from
 * it. Values are addressed by their position in the SELECT list, and ORDER BY mostly uses
 * positions too, so a change to a SELECT list must be carried into both.
 */
#include "db/access/mysql/ZMySQLMetadata.h"

#include "db/access/ZMetaResults.h"
#include "db/access/mysql/ZMySQLTypes.h"

#include <vector>

namespace {

// The rows of one result, read as text (NULL: an invalid QVariant).
class Rows
{
public:
    Rows(const TZMySQLApi &api, TZMyResultPtr result)
    {
        // A missing result counts as no rows, so the callers' loops over count() simply do not
        // run.
        if (!result)
            return;
        const unsigned columns = api.numFields(result.get());
        while (MYSQL_ROW row = api.fetchRow(result.get())) {
            // The lengths belong to the row fetched last, so they are asked for again after each
            // fetchRow(). They also let a value that contains a NUL byte come through whole.
            const unsigned long *lengths = api.fetchLengths(result.get());
            QVariantList values;
            values.reserve(columns);
            for (unsigned c = 0; c < columns; ++c)
                values.append(row[c] ? QVariant(QString::fromUtf8(row[c], qsizetype(lengths[c]))) : QVariant());
            FRows.push_back(std::move(values));
        }
    }

    int count() const { return int(FRows.size()); }
    // Keeps NULL apart from an empty text. text() turns NULL into "" and number() turns it into 0,
    // so callers test value().isNull() first where the difference matters.
    QVariant value(int row, int column) const { return FRows.at(size_t(row)).at(column); }
    QString text(int row, int column) const { return value(row, column).toString(); }
    int number(int row, int column) const { return value(row, column).toInt(); }

private:
    std::vector<QVariantList> FRows;
};

// A LIKE pattern of the layer (a backslash makes the next character
// literal) in a form that reads the same in either backslash mode of the
// server: "!" is the escape character.
QString likePattern(const QString &pattern)
{
    // Example: the pattern a\_b!% becomes a!_b!!% here. The escaped underscore stays literal, the
    // plain "!" is doubled because it is now the escape character, and the bare % remains a
    // wildcard.
    QString out;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // A backslash at the very end has nothing to escape, so it falls through to the last
        // branch and is copied as an ordinary character.
        if (c == u'\\' && i + 1 < pattern.size()) {
            const QChar next = pattern.at(++i);
            // Only these three characters mean something in the new form. Any other escaped
            // character is written bare: \x becomes x, and a doubled backslash becomes a single
            // one.
            if (next == u'%' || next == u'_' || next == u'!')
                out += u'!';
            out += next;
        } else if (c == u'!') {
            out += QStringLiteral("!!");
        } else {
            out += c;
        }
    }
    return out;
}

// A statement's text with its conditions; a condition on an empty name is
// left out ("any").
class Sql
{
public:
    // The text must already contain a WHERE with a condition before equals() or like() is called,
    // since both append " AND …". Statements without a condition of their own therefore end in
    // WHERE TRUE. Only a reference to the connection is kept, so it must outlive this object.
    Sql(TZMySQLDb &db, const char *text) : FDb(db), FText(text) {}

    // Appends " AND <column> = '<value>'", compared case-sensitively where
    // `exactCase` says so.
    Sql &equals(const char *column, const QString &value, bool exactCase = false)
    {
        // An empty value widens the query instead of matching nothing. Methods that need a table
        // or routine name must return before they get here.
        if (value.isEmpty())
            return *this;
        const QByteArray literal = FDb.quote(value);
        // With exactCase and a server that keeps names as given, "Emp" for TABLE_NAME yields: AND
        // TABLE_NAME = 'Emp' AND BINARY TABLE_NAME = BINARY 'Emp'. The column name goes in
        // unquoted, so it has to be a constant of the code.
        FText += QByteArray(" AND ") + column + " = " + literal;
        // The plain comparison keeps the server's fast lookup; the binary one
        // tells "Emp" from "emp".
        if (exactCase && FDb.caseSensitiveNames)
            FText += QByteArray(" AND BINARY ") + column + " = BINARY " + literal;
        return *this;
    }
    Sql &like(const char *column, const QString &pattern)
    {
        if (pattern.isEmpty())
            return *this;
        // The ESCAPE character must be the one likePattern() writes. The pattern is converted
        // first and quoted afterwards, so that quoting works on the final text.
        FText += QByteArray(" AND ") + column + " LIKE " + FDb.quote(likePattern(pattern)) + " ESCAPE '!'";
        return *this;
    }
    Sql &append(const char *text)
    {
        // The leading space keeps the piece from running into the text before it.
        FText += ' ';
        FText += text;
        return *this;
    }

    // The values are copied out of the server's result, so the Rows returned can be read while
    // other statements run.
    Rows run() const { return Rows(*FDb.api, FDb.run(FText)); }

private:
    TZMySQLDb &FDb;
    QByteArray FText;
};

// The server's own databases.
const char *const systemDatabase =
    "IN ('information_schema', 'mysql', 'performance_schema', 'sys')";

// Example: "int" with the column type "int(10) unsigned" gives "INT UNSIGNED". Lengths never
// appear, because the name itself comes from the data type alone.
QString typeName(const QString &dataType, const QString &columnType)
{
    QString name = dataType.toUpper();
    if (columnType.contains(QLatin1String("unsigned"), Qt::CaseInsensitive))
        name += QStringLiteral(" UNSIGNED");
    return name;
}

// Relies on the order of TZSQLType: whatever is declared from stByte to stBigDecimal counts as
// numeric.
bool isNumeric(TZSQLType type)
{
    return type >= stByte && type <= stBigDecimal;
}

// A function and a procedure of one database may share their name: the
// routine's kind tells them apart.
QString specificName(const QString &name, const QString &routineType)
{
    // Example: the function calc becomes "calc_function" and the procedure calc "calc_procedure".
    // procedures() and procedureColumns() both build SPECIFIC_NAME here, so that their rows can be
    // matched.
    return name + u'_' + routineType.toLower();
}

} // namespace

TZResultTablePtr TZMySQLMetadata::request(TZMetaRequest request, const TZMetaArgs &args)
{
    switch (request) {
    case TZMetaRequest::Catalogs: return catalogs();
    case TZMetaRequest::Schemas: return TZMetaResults::empty(request);
    case TZMetaRequest::TableTypes:
        // A fixed list, which has to agree with the names tables() puts together.
        return TZMetaResults::tableTypes({"SEQUENCE", "SYSTEM TABLE", "SYSTEM VIEW", "TABLE", "VIEW"});
    case TZMetaRequest::Tables: return tables(args);
    case TZMetaRequest::Procedures: return procedures(args);
    case TZMetaRequest::Sequences: return sequences(args);
    case TZMetaRequest::Columns: return columns(args);
    case TZMetaRequest::PrimaryKeys: return primaryKeys(args);
    case TZMetaRequest::IndexInfo: return indexInfo(args);
    case TZMetaRequest::ImportedKeys: return importedKeys(args);
    case TZMetaRequest::ProcedureColumns: return procedureColumns(args);
    }
    // A request without a case gets a null pointer, not an empty table.
    return {};
}

TZResultTablePtr TZMySQLMetadata::catalogs()
{
    auto t = MakeResultTable({"TABLE_CAT"});
    const Rows rows = Sql(FDb, "SELECT SCHEMA_NAME FROM information_schema.SCHEMATA ORDER BY 1").run();
    for (int r = 0; r < rows.count(); ++r)
        t->addRow({rows.text(r, 0)});
    return t;
}

TZResultTablePtr TZMySQLMetadata::tables(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "TABLE_TYPE", "REMARKS"});
    // The list ends in a comma because the next append() adds a fifth column: the test whether the
    // database is one of the server's own, which arrives as 1 or 0 and is read below as column 4.
    Sql sql(FDb, "SELECT TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE, TABLE_COMMENT, ");
    sql.append(QByteArray(QByteArray("TABLE_SCHEMA ") + systemDatabase).constData())
        .append("FROM information_schema.TABLES WHERE TRUE");
    sql.equals("TABLE_SCHEMA", args.catalog, true).like("TABLE_NAME", args.name);
    const Rows rows = sql.append("ORDER BY 1, 2").run();
    for (int r = 0; r < rows.count(); ++r) {
        const QString serverType = rows.text(r, 2);
        QString type;
        // Matches both "VIEW" and the server's "SYSTEM VIEW". Reducing them to "VIEW" first keeps
        // the prefix added below from appearing twice.
        if (serverType.contains(QLatin1String("VIEW")))
            type = QStringLiteral("VIEW");
        else if (serverType == u"SEQUENCE")
            type = QStringLiteral("SEQUENCE");
        else
            type = QStringLiteral("TABLE");
        // The database decides about "SYSTEM ", not the server's type: a "BASE TABLE" in mysql
        // becomes "SYSTEM TABLE".
        if (rows.number(r, 4) != 0)
            type.prepend(QStringLiteral("SYSTEM "));
        // The filter runs on the finished names, so a caller asks for "TABLE" and not for the
        // server's "BASE TABLE". An empty list lets every type through.
        if (!args.types.isEmpty() && !args.types.contains(type, Qt::CaseInsensitive))
            continue;
        // A view's comment is the server's "VIEW", not the user's.
        const QVariant remarks = type.endsWith(QLatin1String("VIEW")) || rows.text(r, 3).isEmpty()
            ? QVariant() : rows.value(r, 3);
        t->addRow({rows.text(r, 0), QString(), rows.text(r, 1), type, remarks});
    }
    return t;
}

TZResultTablePtr TZMySQLMetadata::procedures(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"PROCEDURE_CAT", "PROCEDURE_SCHEM", "PROCEDURE_NAME", "REMARKS", "PROCEDURE_TYPE",
                              "SPECIFIC_NAME"});
    Sql sql(FDb, "SELECT ROUTINE_SCHEMA, ROUTINE_NAME, ROUTINE_TYPE, ROUTINE_COMMENT "
                 "FROM information_schema.ROUTINES WHERE ROUTINE_TYPE IN ('PROCEDURE', 'FUNCTION')");
    sql.equals("ROUTINE_SCHEMA", args.catalog, true).like("ROUTINE_NAME", args.name);
    const Rows rows = sql.append("ORDER BY 1, 2").run();
    for (int r = 0; r < rows.count(); ++r) {
        const QVariant remarks = rows.text(r, 3).isEmpty() ? QVariant() : rows.value(r, 3);
        // PROCEDURE_TYPE is 1 for a procedure and 2 for a function, as in JDBC, where 2 means that
        // a result is returned.
        t->addRow({rows.text(r, 0), QString(), rows.text(r, 1), remarks, rows.text(r, 2) == u"PROCEDURE" ? 1 : 2,
                   specificName(rows.text(r, 1), rows.text(r, 2))});
    }
    return t;
}

TZResultTablePtr TZMySQLMetadata::sequences(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"SEQUENCE_CAT", "SEQUENCE_SCHEM", "SEQUENCE_NAME"});
    // MariaDB lists sequences among the tables. A server without them has no such rows, so the
    // answer is empty rather than an error.
    Sql sql(FDb, "SELECT TABLE_SCHEMA, TABLE_NAME FROM information_schema.TABLES WHERE TABLE_TYPE = 'SEQUENCE'");
    sql.equals("TABLE_SCHEMA", args.catalog, true).like("TABLE_NAME", args.name);
    const Rows rows = sql.append("ORDER BY 1, 2").run();
    for (int r = 0; r < rows.count(); ++r)
        t->addRow({rows.text(r, 0), QString(), rows.text(r, 1)});
    return t;
}

TZResultTablePtr TZMySQLMetadata::columns(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "COLUMN_NAME", "DATA_TYPE", "TYPE_NAME",
                    "COLUMN_SIZE", "DECIMAL_DIGITS", "REMARKS", "COLUMN_DEF", "ORDINAL_POSITION", "IS_NULLABLE"});
    // Without this return, equals() would drop the empty name and the columns of every table would
    // be listed.
    if (args.name.isEmpty())
        return t;
    Sql sql(FDb, "SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, DATA_TYPE, COLUMN_TYPE, "
                 "CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE, DATETIME_PRECISION, "
                 "COLUMN_COMMENT, COLUMN_DEFAULT, ORDINAL_POSITION, IS_NULLABLE "
                 "FROM information_schema.COLUMNS WHERE TRUE");
    sql.equals("TABLE_SCHEMA", args.catalog, true).equals("TABLE_NAME", args.name, true);
    const Rows rows = sql.append("ORDER BY 1, 2, ORDINAL_POSITION").run();
    for (int r = 0; r < rows.count(); ++r) {
        const QString dataType = rows.text(r, 3);
        const QString columnType = rows.text(r, 4);
        const TZSQLType sqlType = TZMySQLTypes::sqlTypeOfSchemaType(dataType, columnType);
        int size = 0, digits = 0;
        // The first of three measures that is not NULL decides. varchar(40) gives size 40 and
        // digits 0, decimal(10,2) gives 10 and 2, and datetime(3) leaves size at 0 and gives
        // digits 3. A type with none of them keeps 0 for both.
        if (!rows.value(r, 5).isNull()) {
            size = rows.number(r, 5);
        } else if (!rows.value(r, 6).isNull()) {
            size = rows.number(r, 6);
            digits = rows.number(r, 7);
        } else if (!rows.value(r, 8).isNull()) {
            digits = rows.number(r, 8);
        }
        // The server writes "NULL" for a default of NULL; a text default comes quoted.
        QVariant def = rows.value(r, 10);
        if (def.toString() == u"NULL")
            def = QVariant();
        const QVariant remarks = rows.text(r, 9).isEmpty() ? QVariant() : rows.value(r, 9);
        t->addRow({rows.text(r, 0), QString(), rows.text(r, 1), rows.text(r, 2), int(sqlType),
                   typeName(dataType, columnType), size, digits, remarks, def, rows.number(r, 11), rows.text(r, 12)});
    }
    return t;
}

TZResultTablePtr TZMySQLMetadata::primaryKeys(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "COLUMN_NAME", "KEY_SEQ", "PK_NAME"});
    if (args.name.isEmpty())
        return t;
    // The server reserves the index name PRIMARY for the primary key, so the index statistics are
    // enough to find its columns.
    Sql sql(FDb, "SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, SEQ_IN_INDEX FROM information_schema.STATISTICS "
                 "WHERE INDEX_NAME = 'PRIMARY'");
    sql.equals("TABLE_SCHEMA", args.catalog, true).equals("TABLE_NAME", args.name, true);
    // Position 4 is SEQ_IN_INDEX: the columns come in the order of the key, which may differ from
    // their order in the table.
    const Rows rows = sql.append("ORDER BY 1, 2, 4").run();
    for (int r = 0; r < rows.count(); ++r)
        t->addRow({rows.text(r, 0), QString(), rows.text(r, 1), rows.text(r, 2), rows.number(r, 3),
                   QStringLiteral("PRIMARY")});
    return t;
}

TZResultTablePtr TZMySQLMetadata::indexInfo(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "NON_UNIQUE", "INDEX_NAME", "ORDINAL_POSITION",
                    "COLUMN_NAME"});
    if (args.name.isEmpty())
        return t;
    Sql sql(FDb, "SELECT TABLE_SCHEMA, TABLE_NAME, NON_UNIQUE, INDEX_NAME, SEQ_IN_INDEX, COLUMN_NAME "
                 "FROM information_schema.STATISTICS WHERE TRUE");
    if (args.uniqueOnly)
        sql.append("AND NON_UNIQUE = 0");
    sql.equals("TABLE_SCHEMA", args.catalog, true).equals("TABLE_NAME", args.name, true);
    // Sorted by index name and then by position within the index, so the rows of one index stay
    // together. An index on (a, b) gives two rows, with ORDINAL_POSITION 1 and 2.
    const Rows rows = sql.append("ORDER BY 1, 2, 4, 5").run();
    for (int r = 0; r < rows.count(); ++r)
        t->addRow({rows.text(r, 0), QString(), rows.text(r, 1), rows.number(r, 2) != 0, rows.text(r, 3),
                   rows.number(r, 4), rows.text(r, 5)});
    return t;
}

TZResultTablePtr TZMySQLMetadata::importedKeys(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"PKTABLE_CAT", "PKTABLE_SCHEM", "PKTABLE_NAME", "PKCOLUMN_NAME", "FKTABLE_CAT",
                    "FKTABLE_SCHEM", "FKTABLE_NAME", "FKCOLUMN_NAME", "KEY_SEQ", "UPDATE_RULE", "DELETE_RULE",
                    "FK_NAME", "PK_NAME", "DEFERRABILITY"});
    if (args.name.isEmpty())
        return t;
    // KEY_COLUMN_USAGE also lists primary and unique keys; the test on REFERENCED_TABLE_NAME
    // leaves only foreign keys. The join adds the update and delete rules, which that view lacks.
    Sql sql(FDb, "SELECT k.REFERENCED_TABLE_SCHEMA, k.REFERENCED_TABLE_NAME, k.REFERENCED_COLUMN_NAME, "
                 "k.TABLE_SCHEMA, k.TABLE_NAME, k.COLUMN_NAME, k.ORDINAL_POSITION, r.UPDATE_RULE, r.DELETE_RULE, "
                 "k.CONSTRAINT_NAME, r.UNIQUE_CONSTRAINT_NAME "
                 "FROM information_schema.KEY_COLUMN_USAGE k JOIN information_schema.REFERENTIAL_CONSTRAINTS r "
                 "ON r.CONSTRAINT_SCHEMA = k.CONSTRAINT_SCHEMA AND r.CONSTRAINT_NAME = k.CONSTRAINT_NAME "
                 "AND r.TABLE_NAME = k.TABLE_NAME WHERE k.REFERENCED_TABLE_NAME IS NOT NULL");
    // The conditions apply to the table that holds the foreign key, not the one it refers to. The
    // prefix "k." is required because both views have a TABLE_NAME.
    sql.equals("k.TABLE_SCHEMA", args.catalog, true).equals("k.TABLE_NAME", args.name, true);
    // Position 10 is the constraint's name and 7 the column's place in it, so the columns of a
    // multi-column key follow one another in order.
    const Rows rows = sql.append("ORDER BY 1, 2, 10, 7").run();
    for (int r = 0; r < rows.count(); ++r) {
        // Foreign keys are never deferrable here (JDBC's importedKeyNotDeferrable).
        t->addRow({rows.text(r, 0), QString(), rows.text(r, 1), rows.text(r, 2), rows.text(r, 3), QString(),
                   rows.text(r, 4), rows.text(r, 5), rows.number(r, 6), TZMetaResults::ruleCode(rows.text(r, 7)),
                   TZMetaResults::ruleCode(rows.text(r, 8)), rows.text(r, 9), rows.value(r, 10), 7});
    }
    return t;
}

TZResultTablePtr TZMySQLMetadata::procedureColumns(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"PROCEDURE_CAT", "PROCEDURE_SCHEM", "PROCEDURE_NAME", "COLUMN_NAME", "COLUMN_TYPE",
                    "DATA_TYPE", "TYPE_NAME", "PRECISION", "LENGTH", "SCALE", "RADIX", "NULLABLE", "REMARKS",
                    "SPECIFIC_NAME"});
    if (args.name.isEmpty())
        return t;
    // Routines without parameters have no rows in PARAMETERS; a function's
    // result is its row with position 0.
    Sql sql(FDb, "SELECT SPECIFIC_SCHEMA, SPECIFIC_NAME, PARAMETER_NAME, PARAMETER_MODE, ORDINAL_POSITION, "
                 "DATA_TYPE, DTD_IDENTIFIER, CHARACTER_MAXIMUM_LENGTH, CHARACTER_OCTET_LENGTH, NUMERIC_PRECISION, "
                 "NUMERIC_SCALE, DATETIME_PRECISION, ROUTINE_TYPE FROM information_schema.PARAMETERS WHERE TRUE");
    // With no current database, DATABASE() is NULL and COALESCE compares SPECIFIC_SCHEMA with
    // itself, which holds for every row.
    if (args.catalog.isEmpty()) {
        // A routine named without its database is the current database's,
        // as the server resolves a CALL; same-named routines of other
        // databases are other routines.
        sql.append("AND SPECIFIC_SCHEMA = COALESCE(DATABASE(), SPECIFIC_SCHEMA)");
    }
    // The routine's name is compared without exactCase, since the server ignores case in routine
    // names whatever it does for tables.
    sql.equals("SPECIFIC_SCHEMA", args.catalog, true).equals("SPECIFIC_NAME", args.name);
    // ROUTINE_TYPE comes before the position so that a function and a procedure of the same name
    // do not have their parameters interleaved.
    const Rows rows = sql.append("ORDER BY 1, 2, ROUTINE_TYPE, 5").run();
    for (int r = 0; r < rows.count(); ++r) {
        const QString mode = rows.text(r, 3);
        TZProcedureColumnType type = pctIn;
        QString name = rows.text(r, 2);
        // Position 0 is tested before the mode, because a function's result has neither a mode nor
        // a name on the server. Any mode other than OUT and INOUT stays pctIn.
        if (rows.number(r, 4) == 0) {
            type = pctReturn;
            name = QStringLiteral("returnValue");
        } else if (mode == u"OUT") {
            type = pctOut;
        } else if (mode == u"INOUT") {
            type = pctInOut;
        }
        const QString dataType = rows.text(r, 5);
        const QString columnType = rows.text(r, 6);
        const TZSQLType sqlType = TZMySQLTypes::sqlTypeOfSchemaType(dataType, columnType);
        int precision = 0, length = 0, scale = 0;
        // Precision counts characters and length counts bytes: varchar(20) in utf8mb4 gives 20 and
        // 80. Numbers and times leave length at 0; decimal(10,2) gives precision 10 and scale 2,
        // and datetime(6) only scale 6.
        if (!rows.value(r, 7).isNull()) {
            precision = rows.number(r, 7);
            length = rows.number(r, 8);
        } else if (!rows.value(r, 9).isNull()) {
            precision = rows.number(r, 9);
            scale = rows.number(r, 10);
        } else if (!rows.value(r, 11).isNull()) {
            scale = rows.number(r, 11);
        }
        // RADIX is 10 for numeric types and 0 for the rest. NULLABLE is the constant 1 and REMARKS
        // is NULL for every parameter, as neither is read from the server.
        t->addRow({rows.text(r, 0), QString(), rows.text(r, 1), name, int(type), int(sqlType),
                   typeName(dataType, columnType), precision, length, scale, isNumeric(sqlType) ? 10 : 0, 1,
                   QVariant(), specificName(rows.text(r, 1), rows.text(r, 12))});
    }
    return t;
}
