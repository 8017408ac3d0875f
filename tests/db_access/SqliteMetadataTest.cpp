#include "tests/db_access/SqliteFixture.h"

namespace {

class SqliteMetadata : public SqliteFixture
{
protected:
    void SetUp() override
    {
        SqliteFixture::SetUp();
        const QString aux = QDir(dir).filePath(QStringLiteral("aux's.db"));
        exec(QStringLiteral("create table dept (id integer primary key autoincrement, name varchar(30) not null)"));
        exec(QStringLiteral("create table emp_1 (id integer, dept_id int references dept on delete cascade, "
                            "code char(4) default 'X', salary numeric(10,2), "
                            "primary key (code, id), foreign key (code) references codes(c))"));
        exec(QStringLiteral("create table empx1 (other text)"));
        exec(QStringLiteral("create unique index emp_code on emp_1 (code, dept_id)"));
        exec(QStringLiteral("create index emp_salary on emp_1 (salary)"));
        exec(QStringLiteral("create view v_emp as select id, code from emp_1"));
        exec(QStringLiteral("insert into dept (name) values ('x')"));   // makes sqlite_sequence
        TZQuery attach;
        attach.setConnection(conn.get());
        attach.setSQL(QStringLiteral("attach database :file as \"aux'1\""));
        attach.params()[0].setValue(aux);
        attach.execSQL();
        exec(QStringLiteral("create table \"aux'1\".remote (r int primary key)"));
    }

    static QStringList column(const TZResultTablePtr &t, const char *name)
    {
        QStringList values;
        for (int r = 0; r < t->rowCount(); ++r)
            values << t->text(r, QString::fromLatin1(name));
        return values;
    }

    IZDatabaseMetadata &meta() { return conn->metadata(); }
};

TEST_F(SqliteMetadata, CatalogsAreTheAttachedDatabases)
{
    EXPECT_EQ(column(meta().getCatalogs(), "TABLE_CAT"), QStringList({"main", "aux'1"}));
    EXPECT_EQ(meta().getSchemas()->rowCount(), 0);
    EXPECT_EQ(conn->catalogNames(), QStringList({"main", "aux'1"}));
    EXPECT_EQ(column(meta().getTableTypes(), "TABLE_TYPE"), QStringList({"SYSTEM TABLE", "TABLE", "VIEW"}));
    EXPECT_EQ(conn->currentCatalog(), QStringLiteral("main"));
}

TEST_F(SqliteMetadata, TablesWithTypesAndPatterns)
{
    const TZResultTablePtr all = meta().getTables(QString(), QString(), QString());
    EXPECT_EQ(column(all, "TABLE_NAME"),
              QStringList({"dept", "emp_1", "empx1", "sqlite_sequence", "v_emp", "remote"}));
    EXPECT_EQ(column(all, "TABLE_TYPE"),
              QStringList({"TABLE", "TABLE", "TABLE", "SYSTEM TABLE", "VIEW", "TABLE"}));
    EXPECT_EQ(column(all, "TABLE_CAT"), QStringList({"main", "main", "main", "main", "main", "aux'1"}));
    EXPECT_EQ(all->text(0, QStringLiteral("TABLE_SCHEM")), QString());

    const TZResultTablePtr typed = meta().getTables(QStringLiteral("main"), QString(), QStringLiteral("emp%"),
                                                    {QStringLiteral("TABLE"), QStringLiteral("VIEW")});
    EXPECT_EQ(column(typed, "TABLE_NAME"), QStringList({"emp_1", "empx1"}));
    EXPECT_EQ(column(meta().getTables(QString(), QString(), QStringLiteral("v\\_%")), "TABLE_NAME"),
              QStringList({"v_emp"}));
    EXPECT_EQ(conn->tableNames(QString(), QStringLiteral("ZPINGZ")), QStringList());
    EXPECT_EQ(column(meta().getTables(QStringLiteral("aux'1"), QString(), QString()), "TABLE_NAME"),
              QStringList({"remote"}));
    // Procedures and sequences (none): the Conformance cases
    // AStoredProcedureCallFillsItsOutputs and SequencesAreListedWhereTheEngineHasThem.
}

TEST_F(SqliteMetadata, ColumnsOfExactlyTheNamedTable)
{
    const TZResultTablePtr cols = meta().getColumns(QString(), QString(), QStringLiteral("emp_1"));
    EXPECT_EQ(column(cols, "COLUMN_NAME"), QStringList({"id", "dept_id", "code", "salary"}));
    EXPECT_EQ(column(cols, "ORDINAL_POSITION"), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(column(cols, "DATA_TYPE"),
              QStringList({QString::number(stLong), QString::number(stLong), QString::number(stUnicodeString),
                           QString::number(stBigDecimal)}));
    EXPECT_EQ(column(cols, "TYPE_NAME"), QStringList({"INTEGER", "INT", "char(4)", "numeric(10,2)"}));
    EXPECT_EQ(column(cols, "COLUMN_SIZE"), QStringList({"0", "0", "4", "10"}));
    EXPECT_EQ(column(cols, "DECIMAL_DIGITS"), QStringList({"0", "0", "0", "2"}));
    EXPECT_EQ(column(cols, "COLUMN_DEF"), QStringList({"", "", "'X'", ""}));
    EXPECT_EQ(column(meta().getColumns(QString(), QString(), QStringLiteral("dept")), "IS_NULLABLE"),
              QStringList({"YES", "NO"}));
    EXPECT_EQ(column(meta().getColumns(QString(), QString(), QStringLiteral("v_emp")), "COLUMN_NAME"),
              QStringList({"id", "code"}));
    EXPECT_EQ(meta().getColumns(QString(), QString(), QStringLiteral("emp%"))->rowCount(), 0);
    EXPECT_EQ(column(meta().getColumns(QStringLiteral("aux'1"), QString(), QStringLiteral("remote")), "TABLE_CAT"),
              QStringList({"aux'1"}));
}

TEST_F(SqliteMetadata, KeysAndIndexes)
{
    const TZResultTablePtr pk = meta().getPrimaryKeys(QString(), QString(), QStringLiteral("emp_1"));
    EXPECT_EQ(column(pk, "COLUMN_NAME"), QStringList({"code", "id"}));
    EXPECT_EQ(column(pk, "KEY_SEQ"), QStringList({"1", "2"}));

    const TZResultTablePtr idx = meta().getIndexInfo(QString(), QString(), QStringLiteral("emp_1"), false);
    QStringList rows;
    for (int r = 0; r < idx->rowCount(); ++r) {
        rows << QStringList{idx->text(r, QStringLiteral("INDEX_NAME")), idx->text(r, QStringLiteral("NON_UNIQUE")),
                            idx->text(r, QStringLiteral("ORDINAL_POSITION")), idx->text(r, QStringLiteral("COLUMN_NAME"))}
                    .join(u' ');
    }
    EXPECT_EQ(rows, QStringList({"emp_code false 1 code", "emp_code false 2 dept_id", "emp_salary true 1 salary",
                                 "sqlite_autoindex_emp_1_1 false 1 code", "sqlite_autoindex_emp_1_1 false 2 id"}));
    EXPECT_EQ(meta().getIndexInfo(QString(), QString(), QStringLiteral("emp_1"), true)->rowCount(), 4);

    const TZResultTablePtr fk = meta().getImportedKeys(QString(), QString(), QStringLiteral("emp_1"));
    ASSERT_EQ(fk->rowCount(), 2);
    QStringList refs;
    for (int r = 0; r < fk->rowCount(); ++r) {
        refs << QStringList{fk->text(r, QStringLiteral("FKCOLUMN_NAME")), fk->text(r, QStringLiteral("PKTABLE_NAME")),
                            fk->text(r, QStringLiteral("PKCOLUMN_NAME")), fk->text(r, QStringLiteral("DELETE_RULE"))}
                    .join(u' ');
    }
    refs.sort();
    EXPECT_EQ(refs, QStringList({"code codes c 3", "dept_id dept id 0"}));
}

// SQLite keeps a foreign key's name only in the table's statement: a name
// given there, as a table's constraint or in a column's definition, is the
// key's name; a key without one is named by its table and number.
TEST_F(SqliteMetadata, ForeignKeysTakeTheNamesTheirTableStatementGives)
{
    exec(QStringLiteral("create table named (a int, \"b c\" int constraint \"by \"\"b\"\"\" references dept, "
                        "d int references dept, -- constraint no foreign key (d)\n"
                        "/* constraint nor foreign key (a) */ constraint by_a foreign key (a) references dept (id))"));
    const TZResultTablePtr fk = meta().getImportedKeys(QString(), QString(), QStringLiteral("NAMED"));
    QStringList names;
    for (int r = 0; r < fk->rowCount(); ++r)
        names << fk->text(r, QStringLiteral("FKCOLUMN_NAME")) + u':' + fk->text(r, QStringLiteral("FK_NAME"));
    names.sort();
    EXPECT_EQ(names, QStringList({"a:by_a", "b c:by \"b\"", "d:FK_NAMED_1"}));

    // SQLite lets a name be given twice, and columns refer twice: such keys keep their numbers.
    exec(QStringLiteral("create table twice (a int, b int, constraint same foreign key (a) references dept, "
                        "constraint SAME foreign key (b) references dept, constraint one foreign key (a) references "
                        "named (a))"));
    const TZResultTablePtr twice = meta().getImportedKeys(QString(), QString(), QStringLiteral("twice"));
    names.clear();
    for (int r = 0; r < twice->rowCount(); ++r)
        names << twice->text(r, QStringLiteral("FK_NAME"));
    names.sort();
    EXPECT_EQ(names, QStringList({"FK_twice_0", "FK_twice_1", "FK_twice_2"}));
}

} // namespace
