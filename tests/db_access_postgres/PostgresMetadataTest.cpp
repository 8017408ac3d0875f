/*
 * Checks what the metadata interface reports about a PostgreSQL schema whose contents are known in
 * advance, then calls the schema's routines and traces result columns back to their tables. Before
 * each test, setUpSession creates a fresh schema, puts it first on the search path and fills it
 * from a fixed list of statements. The tests ask for that schema by name and compare the rows,
 * flattened to strings by rows(), with literal lists. Those lists depend on the names, column
 * order and constraints in the statements, so changing one statement can alter the expected
 * results of several tests.
 */
#include "tests/db_access_postgres/PostgresFixture.h"
#include "tests/db_access/MetadataRows.h"

#include "db/access/ZDatabaseMetadata.h"
#include "db/access/ZStoredProc.h"

namespace {

// Gives one string per result row, with the requested columns in the order asked for and a space
// between them. An empty value still keeps its separator, which is why some expected strings below
// end in a space.
QStringList rows(const TZResultTablePtr &t, std::initializer_list<const char *> columns)
{
    return metadataRows(t, columns);
}

// A schema of its own per test (tests run side by side on one database),
// holding one object of every kind; the session's search path starts there.
class PostgresMetadata : public PostgresFixture
{
protected:
    // Runs at the end of the fixture's SetUp, once the connection is open, so every test body
    // finds the schema already filled.
    void setUpSession() override
    {
        makeSchema(QStringLiteral("meta"));
        // The statements below use unqualified names; with the new schema first on the path, their
        // objects are created there and not in public, where tests running at the same time would
        // collide.
        exec(QStringLiteral("set search_path to %1, public").arg(schema));
        // The order matters: dept comes before the tables that reference it, emp_1 before its
        // views and emps(), and code4 before uses_domain. The foreign table needs a foreign server
        // named ol_test_server to exist in the database already. Several objects are deliberate
        // near misses: empx1 and addxone match emp_1 and add_one when "_" is taken as a wildcard,
        // the dropped column leaves a gap in the server's column numbers, and the primary key
        // (code, id) runs against the column order.
        const char *statements[] = {
            "create table dept (id serial primary key, name varchar(30) not null)",
            "comment on table dept is 'Departments'",
            "create table emp_1 (id integer, dept_id int references dept on delete cascade, code char(4) default 'X', "
            "salary numeric(10,2), hired timestamp, note text, tags int[], primary key (code, id))",
            "comment on column emp_1.salary is 'Monthly'",
            "create table empx1 (other text, gone int, kept date)",
            "alter table empx1 drop column gone",
            "create unique index emp_code on emp_1 (code, dept_id)",
            "create index emp_salary on emp_1 (salary desc)",
            "create index emp_lower on emp_1 (lower(note)) where note is not null",
            "create table assignment (emp_code char(4), emp_id int, dept int, "
            "constraint asg_emp foreign key (emp_code, emp_id) references emp_1 (code, id) "
            "on update cascade deferrable initially deferred, "
            "constraint asg_dept foreign key (dept) references dept on delete set null)",
            "create view v_emp as select id, code from emp_1",
            "create materialized view mv_emp as select id from emp_1",
            "create sequence seq_a",
            "create foreign table ft (a int, b text) server ol_test_server",
            "create table part (k int, v text) partition by range (k)",
            "create domain code4 as varchar(4) not null",
            "create table uses_domain (c code4)",
            "create function add_one(x integer) returns integer language sql as 'select x + 1'",
            "create function add_one(x integer, y integer) returns integer language sql as 'select x + y + 1'",
            "create function addxone(q integer) returns integer language sql as 'select q'",
            "comment on function addxone(integer) is 'Look-alike'",
            "create function split(in a int, inout b int, out c text) language sql as 'select b * a, b::text'",
            "create function emps(d int) returns setof emp_1 language sql as 'select * from emp_1 where dept_id = d'",
            "create function pairs(n int) returns table (i int, sq bigint) language sql "
            "as 'select g, g::bigint * g from generate_series(1, n) g'",
            "create function nothing() returns void language sql as ''",
            "create function anon(int, text) returns text language sql as 'select $2 || $1'",
            "create procedure bump(inout v int, step int default 1) language plpgsql as 'begin v := v + step; end'",
        };
        for (const char *statement : statements)
            exec(QString::fromUtf8(statement));
    }

    IZDatabaseMetadata &meta() { return conn->metadata(); }
};

TEST_F(PostgresMetadata, CatalogsSchemasAndTableTypes)
{
    // Membership is tested, not the whole list, because the server can hold other databases.
    EXPECT_TRUE(rows(meta().getCatalogs(), {"TABLE_CAT"}).contains(server.database));
    EXPECT_EQ(conn->currentCatalog(), server.database);

    // Schemas of tests running side by side can appear here too, so only the expected ones are
    // looked for, each paired with the connected database.
    const QStringList schemas = rows(meta().getSchemas(), {"TABLE_SCHEM", "TABLE_CATALOG"});
    for (const QString &wanted : {schema, QStringLiteral("public"), QStringLiteral("pg_catalog"),
                                  QStringLiteral("information_schema")})
        EXPECT_TRUE(schemas.contains(wanted + u' ' + server.database)) << wanted.toStdString();
    for (const QString &s : schemas)
        EXPECT_FALSE(s.startsWith(QStringLiteral("pg_toast"))) << s.toStdString();

    // This list is fixed by the layer and not by the schema's contents, so it is compared whole,
    // order included.
    EXPECT_EQ(rows(meta().getTableTypes(), {"TABLE_TYPE"}),
              QStringList({"FOREIGN TABLE", "MATERIALIZED VIEW", "SEQUENCE", "SYSTEM TABLE", "SYSTEM VIEW", "TABLE",
                           "VIEW"}));
}

// How names are stored and quoted: Conformance.DatabaseInformationDescribesTheEngine.
TEST_F(PostgresMetadata, DatabaseInformationGivesTheServersVersionAndTheQuotesAProfileSets)
{
    const TZDatabaseInfo info = meta().getDatabaseInfo();
    EXPECT_EQ(info.productVersion, conn->serverVersion());
    EXPECT_EQ(info.serverVersion, conn->serverVersion());

    // The quotes are a connection property set before connect(), so a second connection is opened;
    // the fixture's own one is already connected and keeps its defaults.
    auto other = server.connection();
    other->properties().setValue(QStringLiteral("identifier_quotes"), QStringLiteral("[]"));
    other->connect();
    EXPECT_EQ(other->metadata().getDatabaseInfo().identifierQuoteString, QStringLiteral("[]"));
}

TEST_F(PostgresMetadata, TablesOfEveryKindWithPatternsAndTypeFilter)
{
    // An empty catalog and an empty name pattern restrict nothing. The serial column of dept
    // brings its own sequence, dept_id_seq, and the partitioned table counts as a plain TABLE;
    // indexes, domains and routines are not listed.
    EXPECT_EQ(rows(meta().getTables(QString(), schema, QString()), {"TABLE_NAME", "TABLE_TYPE"}),
              QStringList({"assignment TABLE", "dept TABLE", "dept_id_seq SEQUENCE", "emp_1 TABLE", "empx1 TABLE",
                           "ft FOREIGN TABLE", "mv_emp MATERIALIZED VIEW", "part TABLE", "seq_a SEQUENCE",
                           "uses_domain TABLE", "v_emp VIEW"}));
    // Naming the connected database as the catalog finds the same table, and the text of "comment
    // on table" arrives as REMARKS.
    const TZResultTablePtr dept = meta().getTables(server.database, schema, QStringLiteral("dept"));
    EXPECT_EQ(rows(dept, {"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "REMARKS"}),
              QStringList({server.database + u' ' + schema + QStringLiteral(" dept Departments")}));

    // An empty `types` list means no filter by type; an empty `expected` list means that no row
    // may come back.
    struct Case
    {
        const char *pattern;
        QStringList types;
        QStringList expected;
    };
    // The pattern has to match the whole name, so "emp%" leaves out v_emp. In the second case the
    // C++ literal stands for emp\_1, whose escaped underscore matches only itself. "%emp" fits
    // both v_emp and mv_emp, but the filter removes mv_emp, whose type is MATERIALIZED VIEW; the
    // filter's lower-case "view" shows that case does not count there.
    const Case cases[] = {
        {"emp%", {"TABLE", "VIEW"}, {"emp_1", "empx1"}},
        {"emp\\_1", {}, {"emp_1"}},
        {"emp_1", {}, {"emp_1", "empx1"}},   // a pattern: "_" is any character
        {"%emp", {"view"}, {"v_emp"}},
        {"ZPINGZ", {}, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rows(meta().getTables(QString(), schema, QString::fromLatin1(c.pattern), c.types), {"TABLE_NAME"}),
                  c.expected)
            << c.pattern;
    }
    // The connection's shortcut takes the same kind of pattern and returns bare names, without the
    // schema.
    EXPECT_EQ(conn->tableNames(schema, QStringLiteral("v%")), QStringList({"v_emp"}));
    // A catalog other than the connected database gives an empty result, not an error.
    EXPECT_EQ(meta().getTables(QStringLiteral("other_db"), schema, QString())->rowCount(), 0);

    // The server's own catalogs are system objects.
    EXPECT_EQ(rows(meta().getTables(QString(), QStringLiteral("pg_catalog"), QStringLiteral("pg_class")), {"TABLE_TYPE"}),
              QStringList({"SYSTEM TABLE"}));
    EXPECT_EQ(rows(meta().getTables(QString(), QStringLiteral("information_schema"), QStringLiteral("tables")),
                   {"TABLE_TYPE"}),
              QStringList({"SYSTEM VIEW"}));
    // A filter on TABLE does not let system tables through; they have to be asked for as SYSTEM
    // TABLE.
    EXPECT_EQ(rows(meta().getTables(QString(), QStringLiteral("pg\\_cat%"), QStringLiteral("pg_proc"),
                                    {QStringLiteral("TABLE")}),
                   {"TABLE_NAME"}),
              QStringList());

    // The sequence behind the serial column is listed next to the one created explicitly.
    EXPECT_EQ(rows(meta().getSequences(QString(), schema, QString()), {"SEQUENCE_SCHEM", "SEQUENCE_NAME"}),
              QStringList({schema + QStringLiteral(" dept_id_seq"), schema + QStringLiteral(" seq_a")}));
    EXPECT_EQ(rows(meta().getSequences(QString(), schema, QStringLiteral("seq%")), {"SEQUENCE_NAME"}),
              QStringList({"seq_a"}));
}

TEST_F(PostgresMetadata, ColumnsOfExactlyTheNamedTable)
{
    const TZResultTablePtr cols = meta().getColumns(QString(), schema, QStringLiteral("emp_1"));
    // Rows follow the column order of the table, not that of the key. id and code are reported as
    // not nullable only because they belong to the primary key. numeric(10,2) gives size 10 and 2
    // digits, a timestamp declared without a precision gives 6 digits, and types without a
    // declared length give size 0.
    EXPECT_EQ(rows(cols, {"COLUMN_NAME", "DATA_TYPE", "TYPE_NAME", "COLUMN_SIZE", "DECIMAL_DIGITS", "ORDINAL_POSITION",
                          "IS_NULLABLE"}),
              QStringList({QStringLiteral("id %1 int4 0 0 1 NO").arg(stInteger),
                           QStringLiteral("dept_id %1 int4 0 0 2 YES").arg(stInteger),
                           QStringLiteral("code %1 char 4 0 3 NO").arg(stUnicodeString),
                           QStringLiteral("salary %1 numeric 10 2 4 YES").arg(stBigDecimal),
                           QStringLiteral("hired %1 timestamp 0 6 5 YES").arg(stTimestamp),
                           QStringLiteral("note %1 text 0 0 6 YES").arg(stUnicodeStream),
                           QStringLiteral("tags %1 int4[] 0 0 7 YES").arg(stArray)}));
    // A default is the server's own rendering of the expression, so 'X' on a char column comes
    // back with its cast.
    EXPECT_EQ(rows(cols, {"COLUMN_DEF"}), QStringList({"", "", "'X'::bpchar", "", "", "", ""}));
    EXPECT_EQ(rows(cols, {"REMARKS"}), QStringList({"", "", "", "Monthly", "", "", ""}));
    EXPECT_EQ(rows(cols, {"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME"}).first(),
              server.database + u' ' + schema + QStringLiteral(" emp_1"));
    // Only the start of the serial column's default is compared; the rest names the sequence.
    EXPECT_TRUE(meta().getColumns(QString(), schema, QStringLiteral("dept"))
                    ->text(0, QStringLiteral("COLUMN_DEF"))
                    .startsWith(QStringLiteral("nextval(")));

    // Exact names: no pattern, no look-alike; positions skip dropped columns.
    EXPECT_EQ(meta().getColumns(QString(), schema, QStringLiteral("emp%"))->rowCount(), 0);
    // empx1 was created as other, gone, kept. The server still numbers kept as 3 after the drop,
    // while the reported position counts the remaining columns and gives 2.
    EXPECT_EQ(rows(meta().getColumns(QString(), schema, QStringLiteral("empx1")), {"COLUMN_NAME", "ORDINAL_POSITION"}),
              QStringList({"other 1", "kept 2"}));
    // Case counts too: the argument is compared with the stored name and is not folded to lower
    // case as an unquoted SQL name would be.
    EXPECT_EQ(meta().getColumns(QString(), schema, QStringLiteral("EMP_1"))->rowCount(), 0);

    // A domain column keeps the domain's name as its type name, but takes data type and size from
    // the base type varchar(4) and NOT NULL from the domain itself.
    EXPECT_EQ(rows(meta().getColumns(QString(), schema, QStringLiteral("uses_domain")),
                   {"TYPE_NAME", "DATA_TYPE", "COLUMN_SIZE", "IS_NULLABLE"}),
              QStringList({QStringLiteral("code4 %1 4 NO").arg(stUnicodeString)}));
    for (const char *relation : {"v_emp", "mv_emp", "ft", "part"})
        EXPECT_GT(meta().getColumns(QString(), schema, QString::fromLatin1(relation))->rowCount(), 0) << relation;
}

TEST_F(PostgresMetadata, KeysIndexesAndReferences)
{
    // KEY_SEQ follows the key as declared, (code, id), although id is the first column of the
    // table.
    EXPECT_EQ(rows(meta().getPrimaryKeys(QString(), schema, QStringLiteral("emp_1")),
                   {"COLUMN_NAME", "KEY_SEQ", "PK_NAME"}),
              QStringList({"code 1 emp_1_pkey", "id 2 emp_1_pkey"}));
    EXPECT_EQ(meta().getPrimaryKeys(QString(), schema, QStringLiteral("empx1"))->rowCount(), 0);

    // There is one row per index column. An index on an expression shows the expression as its
    // column name, and a partial index shows its predicate as the filter; the other rows end in a
    // space because their filter is empty.
    const QStringList indexes = rows(meta().getIndexInfo(QString(), schema, QStringLiteral("emp_1"), false),
                                     {"INDEX_NAME", "NON_UNIQUE", "ORDINAL_POSITION", "COLUMN_NAME", "FILTER_CONDITION"});
    EXPECT_EQ(indexes, QStringList({"emp_1_pkey false 1 code ", "emp_1_pkey false 2 id ", "emp_code false 1 code ",
                                    "emp_code false 2 dept_id ", "emp_lower true 1 lower(note) note IS NOT NULL",
                                    "emp_salary true 1 salary "}));
    // With the last argument true only unique indexes remain. The 4 counts rows: two columns of
    // emp_1_pkey and two of emp_code.
    EXPECT_EQ(meta().getIndexInfo(QString(), schema, QStringLiteral("emp_1"), true)->rowCount(), 4);

    const QStringList refs =
        rows(meta().getImportedKeys(QString(), schema, QStringLiteral("assignment")),
             {"FK_NAME", "KEY_SEQ", "FKCOLUMN_NAME", "PKTABLE_NAME", "PKCOLUMN_NAME", "PK_NAME", "UPDATE_RULE",
              "DELETE_RULE", "DEFERRABILITY"});
    // The last three numbers are update rule, delete rule and deferrability. asg_dept declares
    // only "on delete set null": 3 is no action, 2 set null, 7 not deferrable. asg_emp declares
    // "on update cascade" and "initially deferred": 0 is cascade, 3 no action, 5 initially
    // deferred. Its two rows pair the columns by position, emp_code with code and emp_id with id.
    EXPECT_EQ(refs, QStringList({"asg_dept 1 dept dept id dept_pkey 3 2 7",
                                 "asg_emp 1 emp_code emp_1 code emp_1_pkey 0 3 5",
                                 "asg_emp 2 emp_id emp_1 id emp_1_pkey 0 3 5"}));
    EXPECT_EQ(rows(meta().getImportedKeys(QString(), schema, QStringLiteral("assignment")), {"PKTABLE_SCHEM", "FKTABLE_NAME"})
                  .first(),
              schema + QStringLiteral(" assignment"));
}

TEST_F(PostgresMetadata, ProceduresAndTheirOverloads)
{
    const TZResultTablePtr procs = meta().getProcedures(QString(), schema, QString());
    // Type 1 is a procedure and 2 a function, also when the function returns void or a set. Each
    // overload has a row of its own.
    EXPECT_EQ(rows(procs, {"PROCEDURE_NAME", "PROCEDURE_TYPE"}),
              QStringList({"add_one 2", "add_one 2", "addxone 2", "anon 2", "bump 1", "emps 2", "nothing 2", "pairs 2",
                           "split 2"}));
    // Rows 0 and 1 are the two add_one overloads; they share a name, so SPECIFIC_NAME is what
    // tells them apart. Row 2 is addxone.
    EXPECT_NE(procs->text(0, QStringLiteral("SPECIFIC_NAME")), procs->text(1, QStringLiteral("SPECIFIC_NAME")));
    EXPECT_EQ(procs->text(2, QStringLiteral("REMARKS")), QStringLiteral("Look-alike"));
    EXPECT_EQ(rows(meta().getProcedures(QString(), schema, QStringLiteral("add\\_%")), {"PROCEDURE_NAME"}),
              QStringList({"add_one", "add_one"}));
    // Functions of the server itself are listed too.
    EXPECT_EQ(meta().getProcedures(QString(), QStringLiteral("pg_catalog"), QStringLiteral("pg_backend_pid"))->rowCount(), 1);
}

TEST_F(PostgresMetadata, ProcedureColumnsWithDirectionsResultsAndResultSets)
{
    const auto columns = [&](const char *name) {
        return rows(meta().getProcedureColumns(QString(), schema, QString::fromLatin1(name)),
                    {"COLUMN_NAME", "COLUMN_TYPE", "TYPE_NAME"});
    };
    // Builds an expected string in the form rows() produces, with the column type as its number.
    const auto row = [](const char *name, TZProcedureColumnType type, const char *typeName) {
        return QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(name)).arg(int(type)).arg(QString::fromLatin1(typeName));
    };
    // Both overloads, each with its result first; never the look-alike "addxone".
    EXPECT_EQ(columns("add_one"), QStringList({row("returnValue", pctReturn, "int4"), row("x", pctIn, "int4"),
                                               row("returnValue", pctReturn, "int4"), row("x", pctIn, "int4"),
                                               row("y", pctIn, "int4")}));
    // A function with output arguments has no separate returnValue row, since those arguments
    // carry its result; an inout argument is one row, not two.
    EXPECT_EQ(columns("split"),
              QStringList({row("a", pctIn, "int4"), row("b", pctInOut, "int4"), row("c", pctOut, "text")}));
    EXPECT_EQ(columns("bump"), QStringList({row("v", pctInOut, "int4"), row("step", pctIn, "int4")}));
    // The columns of "returns table" follow the inputs and are marked as result set columns, not
    // as output parameters.
    EXPECT_EQ(columns("pairs"), QStringList({row("n", pctIn, "int4"), row("i", pctResultSet, "int4"),
                                             row("sq", pctResultSet, "int8")}));
    // "setof emp_1" is expanded into the columns of that table, in table order, so a change to
    // emp_1 changes this list.
    EXPECT_EQ(columns("emps"),
              QStringList({row("d", pctIn, "int4"), row("id", pctResultSet, "int4"), row("dept_id", pctResultSet, "int4"),
                           row("code", pctResultSet, "char"), row("salary", pctResultSet, "numeric"),
                           row("hired", pctResultSet, "timestamp"), row("note", pctResultSet, "text"),
                           row("tags", pctResultSet, "int4[]")}));
    EXPECT_EQ(columns("nothing"), QStringList({row("returnValue", pctReturn, "void")}));
    // Arguments without a name are called by their position, $1 and $2.
    EXPECT_EQ(columns("anon"), QStringList({row("returnValue", pctReturn, "text"), row("$1", pctIn, "int4"),
                                            row("$2", pctIn, "text")}));
    // Unlike getProcedures, this call takes an exact name, so the percent sign matches nothing.
    EXPECT_EQ(columns("add%"), QStringList());

    const TZResultTablePtr addOne = meta().getProcedureColumns(QString(), schema, QStringLiteral("add_one"));
    EXPECT_EQ(rows(addOne, {"DATA_TYPE", "RADIX", "NULLABLE"}).first(), QStringLiteral("%1 10 1").arg(stInteger));
    EXPECT_EQ(rows(addOne, {"PROCEDURE_CAT", "PROCEDURE_SCHEM", "PROCEDURE_NAME"}).first(),
              server.database + u' ' + schema + QStringLiteral(" add_one"));
    // Rows 0 and 1 are the result and x of the one-argument overload; row 2 starts the other
    // overload, so its specific name has to differ.
    const QStringList specific = rows(addOne, {"SPECIFIC_NAME"});
    EXPECT_EQ(specific.at(0), specific.at(1));
    EXPECT_NE(specific.at(1), specific.at(2));
    EXPECT_EQ(rows(meta().getProcedureColumns(QString(), schema, QStringLiteral("nothing")), {"DATA_TYPE"}),
              QStringList({QString::number(stUnknown)}));
}

// Each kind of routine is called in the form the server takes it in, and
// output values come back into the parameters.
TEST_F(PostgresMetadata, RoutinesAreCalledInTheirOwnForm)
{
    // Returns a prepared call. The argument count is set before prepare(), which needs it to
    // choose among overloads; the default of -1 leaves the choice open. prepare() also fills the
    // parameter list, so callers can set values at once.
    const auto proc = [&](const char *name, int inputs = -1) {
        auto p = std::make_unique<TZStoredProc>();
        p->setConnection(conn.get());
        p->setStoredProcName(schema + u'.' + QString::fromLatin1(name));
        p->setArgumentCount(inputs);
        p->prepare();
        return p;
    };
    const auto values = [](TZStoredProc &p) {
        QStringList list;
        for (int i = 0; i < p.params().count(); ++i)
            list << p.params()[i].name() + u'=' + p.params()[i].value().toString();
        return list;
    };

    // A function with output arguments.
    auto split = proc("split");
    // b returns as 3 * 4 = 12, while c is the text of b as it was passed in, hence 4.
    split->params()[0].setValue(3);
    split->params()[1].setValue(4);
    split->execProc();
    EXPECT_EQ(values(*split), QStringList({"a=3", "b=12", "c=4"}));

    // A procedure with an INOUT argument.
    auto bump = proc("bump");
    bump->params()[0].setValue(10);
    bump->params()[1].setValue(5);
    bump->execProc();
    EXPECT_EQ(values(*bump), QStringList({"v=15", "step=5"}));

    // Functions returning sets give their rows.
    auto pairs = proc("pairs");
    // For n = 3 the function returns 3 rows, and last() moves to the final one, where sq is 3 * 3
    // = 9.
    pairs->params()[0].setValue(3);
    pairs->open();
    ASSERT_EQ(pairs->fieldCount(), 2);
    EXPECT_EQ(pairs->field(1).fieldName(), QStringLiteral("sq"));
    pairs->last();
    EXPECT_EQ(pairs->recordCount(), 3);
    EXPECT_EQ(pairs->field(1).value().toLongLong(), 9);
    // The schema is new, so the serial column gives this row the id 1, which the employee below
    // refers to and emps(1) looks up.
    exec(QStringLiteral("insert into dept (name) values ('x')"));
    exec(QStringLiteral("insert into emp_1 (id, dept_id, code) values (7, 1, 'A')"));
    auto emps = proc("emps");
    emps->params()[0].setValue(1);
    emps->open();
    EXPECT_EQ(emps->fieldCount(), 7);
    EXPECT_EQ(emps->recordCount(), 1);
    EXPECT_EQ(emps->field(0).value().toInt(), 7);
    // A function returning a set can also be run without asking for its rows.
    EXPECT_NO_THROW(emps->execProc());

    // Overloads by the number of inputs; scalar results first.
    auto addOne = proc("add_one", 2);
    // Parameter 0 is the result, so the inputs start at 1; the function returns 1 + 2 + 1 = 4.
    addOne->params()[1].setValue(1);
    addOne->params()[2].setValue(2);
    addOne->execProc();
    EXPECT_EQ(addOne->params()[0].value().toInt(), 4);
    // Two overloads exist and no count is given, so prepare() inside the helper throws.
    EXPECT_THROW(proc("add_one"), EZDatabaseError);

    auto anon = proc("anon");
    anon->params()[1].setValue(1);
    anon->params()[2].setValue(QStringLiteral("a"));
    anon->execProc();
    EXPECT_EQ(anon->params()[0].value().toString(), QStringLiteral("a1"));
    EXPECT_NO_THROW(proc("nothing")->execProc());
}

TEST_F(PostgresMetadata, ResultColumnsNameTheirTableColumn)
{
    // Runs a query and gives schema.table.column for each result column, or "-" where the
    // description names no table. Properties are set before open() so that they apply to this
    // result.
    const auto origins = [&](const QString &sql, const QVariantMap &properties = {}) {
        TZQuery q;
        q.setConnection(conn.get());
        for (auto it = properties.begin(); it != properties.end(); ++it)
            q.properties().setValue(it.key(), it.value().toString());
        q.setSQL(sql);
        q.open();
        QStringList list;
        for (int i = 0; i < q.fieldCount(); ++i) {
            const TZColumnDesc &d = q.field(i).columnDesc();
            list << (d.tableName.isEmpty() ? QStringLiteral("-")
                                           : QStringList{d.schemaName, d.tableName, d.columnName}.join(u'.'));
        }
        return list;
    };
    const QString s = schema + u'.';
    // An alias does not hide the origin: "e.code as c" still leads to emp_1.code. The constant and
    // the product belong to no table column.
    EXPECT_EQ(origins(QStringLiteral("select e.code as c, e.id, d.name, 1 as one, e.salary * 2, d.id as dept "
                                     "from emp_1 e join dept d on d.id = e.dept_id")),
              QStringList({s + "emp_1.code", s + "emp_1.id", s + "dept.name", "-", "-", s + "dept.id"}));
    // The select list is in the opposite order to the table, and kept lies behind the dropped
    // column, so neither result position nor a count of live columns would lead to the right name.
    EXPECT_EQ(origins(QStringLiteral("select kept, other from empx1")),
              QStringList({s + "empx1.kept", s + "empx1.other"}));   // after a dropped column
    // A column read through a view is attributed to the view, not to the table underneath.
    EXPECT_EQ(origins(QStringLiteral("select code from v_emp")), QStringList({s + "v_emp.code"}));
    // A materialised view cannot be changed; nor can a streamed result say.
    EXPECT_EQ(origins(QStringLiteral("select id from mv_emp")), QStringList({"-"}));
    EXPECT_EQ(origins(QStringLiteral("select id from dept"), {{QStringLiteral("UseResult"), QStringLiteral("True")}}),
              QStringList({"-"}));
}

} // namespace
