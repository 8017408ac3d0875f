/*
 * Checks what the metadata calls of a MariaDB connection report about a known set of tables, a
 * view, a sequence and two routines. The fixture makes a database for the process, SetUp fills it,
 * and each test then asks a catalog call and compares the rows it gets by position and column
 * name. The expected lists and counts come straight from the create statements in SetUp, so a new
 * object or column there changes several tests. The last two tests go past the catalog calls, to
 * the column descriptions of a query result and to calling a stored function.
 */
#include "tests/db_access_mysql/MySQLFixture.h"

#include "db/access/ZDatabaseMetadata.h"
#include "db/access/ZStoredProc.h"

namespace {

// GoogleTest builds a new fixture object for each test and runs SetUp again, so the objects below
// are made anew each time and no test sees another's changes.
class MySQLMetadata : public MySQLFixture
{
protected:
    void SetUp() override
    {
        // Must come first: the base class connects and selects the new database with "use", which
        // is where the unqualified names below end up.
        MySQLFixture::SetUp();
        // A failed ASSERT or FAIL leaves only the function it stands in, so a failure in the base
        // SetUp still comes back here. Without this check the create statements would run without
        // a working connection.
        if (HasFatalFailure())
            return;
        // One column for each type mapping under test. The doubled quote in the default is SQL for
        // a single one, so the stored value is n'a.
        exec(QStringLiteral("create table emp_1 (id int primary key, Name varchar(40) not null default 'n''a', "
                            "pay decimal(10,2) comment 'monthly', born datetime(3), flag bit(1), "
                            "big bigint unsigned, note text) comment 'people'"));
        // Differs from emp_1 only where that name has its underscore, which tells a wildcard "_"
        // from a literal one.
        exec(QStringLiteral("create table empx1 (id int)"));
        exec(QStringLiteral("create table Emp_1 (id int)"));   // differs in case only
        // The key lists b before a, against the order of the columns, so a test can tell key order
        // from column order.
        exec(QStringLiteral("create table dept (a int, b int, label varchar(5), primary key (b, a), "
                            "unique key u_label (label))"));
        // Needs dept to exist already. The pairs are db to b and da to a; only the delete rule is
        // given, so the update rule is the server's default.
        exec(QStringLiteral("create table worker (id int primary key, da int, db int, "
                            "constraint fk_dept foreign key (db, da) references dept (b, a) on delete cascade)"));
        exec(QStringLiteral("create view v_emp as select id from emp_1"));
        exec(QStringLiteral("create sequence seq_1"));
        // One parameter of each direction. The body contains semicolons, so the text has to reach
        // the server as one statement.
        exec(QStringLiteral("create procedure proc_a(in a int, inout b varchar(10), out c decimal(8,3)) "
                            "comment 'three' begin set b = concat(b, a); set c = 1.5; end"));
        exec(QStringLiteral("create function func_b(x int unsigned) returns bigint return x * 2"));
    }

    IZDatabaseMetadata &meta() { return conn->metadata(); }

    // Gives one column of an answer as text, in row order, and an empty list when there are no
    // rows. Comparing the result with a fixed list therefore checks the order of the rows too.
    static QStringList column(const TZResultTablePtr &t, const QString &name)
    {
        QStringList values;
        for (int r = 0; r < t->rowCount(); ++r)
            values.append(t->text(r, name));
        return values;
    }
};

TEST_F(MySQLMetadata, DatabasesAreTheCatalogsAndThereAreNoSchemas)
{
    const QStringList catalogs = column(meta().getCatalogs(), QStringLiteral("TABLE_CAT"));
    EXPECT_TRUE(catalogs.contains(own));
    EXPECT_TRUE(catalogs.contains(QStringLiteral("information_schema")));
    // No rows, but the answer still has its columns, so the name of column 0 can be read.
    EXPECT_EQ(meta().getSchemas()->rowCount(), 0);
    EXPECT_EQ(meta().getSchemas()->columnName(0), QStringLiteral("TABLE_SCHEM"));
    EXPECT_TRUE(column(meta().getTableTypes(), QStringLiteral("TABLE_TYPE")).contains(QStringLiteral("TABLE")));
    // Other test cases create and drop databases of their own meanwhile:
    // the two lists are compared without them.
    const auto stable = [this](QStringList names) {
        // Works on a copy of the list. With own being "ol_test_p812", "ol_test_p813" of another
        // process is removed, while own stays although it has the same prefix.
        names.removeIf([this](const QString &n) { return n != own && n.startsWith(QLatin1String("ol_test_p")); });
        return names;
    };
    EXPECT_EQ(stable(conn->catalogNames()), stable(catalogs));
}

TEST_F(MySQLMetadata, TablesOfEveryKindWithPatternsAndTypeFilter)
{
    // Empty schema and name arguments set no restriction, so everything SetUp made is expected.
    const TZResultTablePtr all = meta().getTables(own, QString(), QString());
    QStringList rows;
    for (int r = 0; r < all->rowCount(); ++r) {
        EXPECT_EQ(all->text(r, QStringLiteral("TABLE_CAT")), own);
        EXPECT_TRUE(all->value(r, QStringLiteral("TABLE_SCHEM")).toString().isEmpty());
        // Name and type are joined, as in "v_emp:VIEW", so one comparison checks both.
        rows.append(all->text(r, QStringLiteral("TABLE_NAME")) + u':' + all->text(r, QStringLiteral("TABLE_TYPE")));
    }
    // Makes the comparison independent of the answer's order. Sorting goes by character code:
    // capitals come before small letters, so Emp_1 is first, and "_" comes before "x", so emp_1
    // precedes empx1.
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"Emp_1:TABLE", "dept:TABLE", "emp_1:TABLE", "empx1:TABLE", "seq_1:SEQUENCE",
                                 "v_emp:VIEW", "worker:TABLE"}));
    // The C++ literal holds a single backslash, which makes the underscore stand for itself. That
    // leaves emp_1 and Emp_1 and shuts out empx1.
    const TZResultTablePtr one = meta().getTables(own, QString(), QStringLiteral("emp\\_1"));
    EXPECT_EQ(column(one, QStringLiteral("TABLE_NAME")).size(), 2);   // names match ignoring case
    EXPECT_FALSE(column(one, QStringLiteral("TABLE_NAME")).contains(QStringLiteral("empx1")));
    EXPECT_EQ(meta().getTables(own, QString(), QStringLiteral("emp_1"))->rowCount(), 3);   // "_" is a wildcard
    for (int r = 0; r < one->rowCount(); ++r) {
        // Only emp_1 was created with a comment. For Emp_1 the remark must be a null QVariant, not
        // an empty string.
        EXPECT_EQ(one->value(r, QStringLiteral("REMARKS")),
                  one->text(r, QStringLiteral("TABLE_NAME")) == u"emp_1" ? QVariant(QStringLiteral("people")) : QVariant());
    }
    const TZResultTablePtr views = meta().getTables(own, QString(), QString(), {QStringLiteral("VIEW")});
    EXPECT_EQ(column(views, QStringLiteral("TABLE_NAME")), QStringList{QStringLiteral("v_emp")});
    // System views and the list of sequences: the Conformance cases
    // SystemObjectsAreListedAsSystemAndOnlyWhenAskedFor and SequencesAreListedWhereTheEngineHasThem.
    EXPECT_TRUE(conn->tableNames(QString(), QStringLiteral("dep%")).contains(QStringLiteral("dept")));
}

TEST_F(MySQLMetadata, ColumnsOfExactlyTheNamedTable)
{
    const TZResultTablePtr t = meta().getColumns(own, QString(), QStringLiteral("emp_1"));
    EXPECT_EQ(column(t, QStringLiteral("COLUMN_NAME")),
              (QStringList{"id", "Name", "pay", "born", "flag", "big", "note"}));
    // What is expected of one column of emp_1; the entry's index is the row in the answer.
    struct Expect
    {
        const char *name;
        TZSQLType type;
        const char *typeName;
        int size;
        int digits;
        const char *nullable;
    };
    // In the order of the create statement. Sizes of whole numbers are decimal digits: the largest
    // unsigned bigint, 18446744073709551615, has 20. For born the 3 counts fractional digits of
    // the seconds. id is not nullable because a primary key implies it.
    const Expect expects[] = {
        {"id", stInteger, "INT", 10, 0, "NO"},
        {"Name", stUnicodeString, "VARCHAR", 40, 0, "NO"},
        {"pay", stBigDecimal, "DECIMAL", 10, 2, "YES"},
        {"born", stTimestamp, "DATETIME", 0, 3, "YES"},
        {"flag", stBytes, "BIT", 1, 0, "YES"},
        {"big", stULong, "BIGINT UNSIGNED", 20, 0, "YES"},
        {"note", stUnicodeStream, "TEXT", 65535, 0, "YES"},
    };
    for (int r = 0; r < t->rowCount(); ++r) {
        const Expect &e = expects[r];
        // The checks below are the same lines for each row, so a failure needs the column's name
        // to be traceable.
        SCOPED_TRACE(e.name);
        EXPECT_EQ(t->intValue(r, QStringLiteral("DATA_TYPE")), int(e.type));
        EXPECT_EQ(t->text(r, QStringLiteral("TYPE_NAME")), QString::fromLatin1(e.typeName));
        EXPECT_EQ(t->intValue(r, QStringLiteral("COLUMN_SIZE")), e.size);
        EXPECT_EQ(t->intValue(r, QStringLiteral("DECIMAL_DIGITS")), e.digits);
        EXPECT_EQ(t->text(r, QStringLiteral("IS_NULLABLE")), QString::fromLatin1(e.nullable));
        EXPECT_EQ(t->intValue(r, QStringLiteral("ORDINAL_POSITION")), r + 1);
        EXPECT_EQ(t->text(r, QStringLiteral("TABLE_CAT")), own);
    }
    // The default comes back as SQL text, with its outer quotes and the doubled inner one, not as
    // the plain value n'a.
    EXPECT_EQ(t->text(1, QStringLiteral("COLUMN_DEF")), QStringLiteral("'n''a'"));
    // born has no default clause, which must show as a null value and not as some text.
    EXPECT_TRUE(t->value(3, QStringLiteral("COLUMN_DEF")).isNull());
    EXPECT_EQ(t->text(2, QStringLiteral("REMARKS")), QStringLiteral("monthly"));
    // The name that differs in case only is another table.
    EXPECT_EQ(meta().getColumns(own, QString(), QStringLiteral("Emp_1"))->rowCount(), 1);
    // Here "%" is no wildcard: the name is taken literally, and no table is called that.
    EXPECT_EQ(meta().getColumns(own, QString(), QStringLiteral("emp%"))->rowCount(), 0);
}

TEST_F(MySQLMetadata, KeysIndexesAndReferences)
{
    const TZResultTablePtr pk = meta().getPrimaryKeys(own, QString(), QStringLiteral("dept"));
    // Rows follow the key (b, a), not the table's column order; KEY_SEQ counts from 1, so a has 2.
    EXPECT_EQ(column(pk, QStringLiteral("COLUMN_NAME")), (QStringList{"b", "a"}));
    EXPECT_EQ(pk->intValue(1, QStringLiteral("KEY_SEQ")), 2);

    const TZResultTablePtr indexes = meta().getIndexInfo(own, QString(), QStringLiteral("dept"), false);
    QStringList seen;
    // Builds one string per index column: index, column, position and "u" for unique or "n" for
    // not. The second column of the primary key gives "PRIMARY.a.2.u".
    for (int r = 0; r < indexes->rowCount(); ++r)
        seen.append(indexes->text(r, QStringLiteral("INDEX_NAME")) + u'.'
                    + indexes->text(r, QStringLiteral("COLUMN_NAME")) + u'.'
                    + indexes->text(r, QStringLiteral("ORDINAL_POSITION")) + u'.'
                    + (indexes->value(r, QStringLiteral("NON_UNIQUE")).toBool() ? u'n' : u'u'));
    EXPECT_EQ(seen, (QStringList{"PRIMARY.b.1.u", "PRIMARY.a.2.u", "u_label.label.1.u"}));

    const TZResultTablePtr fk = meta().getImportedKeys(own, QString(), QStringLiteral("worker"));
    // One row for each column pair of the constraint. It is an ASSERT because rows 0 and 1 are
    // read next.
    ASSERT_EQ(fk->rowCount(), 2);
    EXPECT_EQ(fk->text(0, QStringLiteral("FK_NAME")), QStringLiteral("fk_dept"));
    EXPECT_EQ(fk->text(0, QStringLiteral("PKTABLE_CAT")), own);
    EXPECT_EQ(fk->text(0, QStringLiteral("PKTABLE_NAME")), QStringLiteral("dept"));
    EXPECT_EQ(fk->text(0, QStringLiteral("PKCOLUMN_NAME")), QStringLiteral("b"));
    EXPECT_EQ(fk->text(0, QStringLiteral("FKCOLUMN_NAME")), QStringLiteral("db"));
    EXPECT_EQ(fk->intValue(1, QStringLiteral("KEY_SEQ")), 2);
    EXPECT_EQ(fk->intValue(0, QStringLiteral("DELETE_RULE")), 0);   // cascade
    EXPECT_EQ(fk->intValue(0, QStringLiteral("UPDATE_RULE")), 1);   // restrict, the server's default
}

TEST_F(MySQLMetadata, ProceduresAndTheirColumns)
{
    const TZResultTablePtr procs = meta().getProcedures(own, QString(), QString());
    // Functions are listed together with procedures, func_b before proc_a; the type is 2 for the
    // function and 1 for the procedure.
    ASSERT_EQ(procs->rowCount(), 2);
    EXPECT_EQ(procs->text(0, QStringLiteral("PROCEDURE_NAME")), QStringLiteral("func_b"));
    EXPECT_EQ(procs->intValue(0, QStringLiteral("PROCEDURE_TYPE")), 2);
    EXPECT_EQ(procs->text(1, QStringLiteral("PROCEDURE_NAME")), QStringLiteral("proc_a"));
    EXPECT_EQ(procs->intValue(1, QStringLiteral("PROCEDURE_TYPE")), 1);
    EXPECT_EQ(procs->text(1, QStringLiteral("REMARKS")), QStringLiteral("three"));
    EXPECT_EQ(procs->text(1, QStringLiteral("PROCEDURE_CAT")), own);

    const TZResultTablePtr a = meta().getProcedureColumns(own, QString(), QStringLiteral("proc_a"));
    EXPECT_EQ(column(a, QStringLiteral("COLUMN_NAME")), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(a->intValue(0, QStringLiteral("COLUMN_TYPE")), int(pctIn));
    EXPECT_EQ(a->intValue(1, QStringLiteral("COLUMN_TYPE")), int(pctInOut));
    EXPECT_EQ(a->intValue(2, QStringLiteral("COLUMN_TYPE")), int(pctOut));
    EXPECT_EQ(a->intValue(2, QStringLiteral("DATA_TYPE")), int(stBigDecimal));
    // From decimal(8,3): precision 8 and scale 3. For the varchar(10) parameter the precision is
    // its length.
    EXPECT_EQ(a->intValue(2, QStringLiteral("PRECISION")), 8);
    EXPECT_EQ(a->intValue(2, QStringLiteral("SCALE")), 3);
    EXPECT_EQ(a->intValue(1, QStringLiteral("PRECISION")), 10);

    const TZResultTablePtr b = meta().getProcedureColumns(own, QString(), QStringLiteral("func_b"));
    // A function's result is an extra row ahead of its arguments, so x is row 1 here, while
    // proc_a's first argument is row 0.
    EXPECT_EQ(column(b, QStringLiteral("COLUMN_NAME")), (QStringList{"returnValue", "x"}));
    EXPECT_EQ(b->intValue(0, QStringLiteral("COLUMN_TYPE")), int(pctReturn));
    EXPECT_EQ(b->intValue(0, QStringLiteral("DATA_TYPE")), int(stLong));
    EXPECT_EQ(b->intValue(1, QStringLiteral("DATA_TYPE")), int(stLongWord));
}

TEST_F(MySQLMetadata, ResultColumnsNameTheirDatabaseTableAndColumn)
{
    // Covers a plain column, a renamed one and a computed one. The table has an alias too, yet the
    // description must give the real name emp_1, not e.
    auto q = open(QStringLiteral("select e.id, e.Name as label, 1 as one from emp_1 e"));
    const TZColumnDesc &label = q->field(1).columnDesc();
    EXPECT_EQ(label.label, QStringLiteral("label"));
    EXPECT_EQ(label.catalogName, own);
    EXPECT_TRUE(label.schemaName.isEmpty());
    EXPECT_EQ(label.tableName, QStringLiteral("emp_1"));
    EXPECT_EQ(label.columnName, QStringLiteral("Name"));
    // The constant comes from no table, so its table name is empty.
    EXPECT_TRUE(q->field(2).columnDesc().tableName.isEmpty());
}

TEST_F(MySQLMetadata, AStoredFunctionIsCalledThroughItsResultParameter)
{
    TZStoredProc proc;
    proc.setConnection(conn.get());
    proc.setStoredProcName(QStringLiteral("func_b"));
    proc.prepare();
    // The test declares no parameters itself; after prepare() there must be two, the result and x.
    ASSERT_EQ(proc.params().count(), 2);
    EXPECT_EQ(proc.params()[0].paramType(), ptResult);
    // Index 0 is the result, so the argument goes to index 1. The function doubles it: 21 gives
    // 42.
    proc.params()[1].setValue(21);
    proc.execProc();
    EXPECT_EQ(proc.params()[0].value(), QVariant(42));
}

} // namespace
