/*
 * Checks what the connection's metadata object reports about tables, columns, keys, indexes and
 * routines of a real Firebird database. A small schema is built anew before each test, and the
 * expected values follow from its CREATE statements. Results come as tables that are read by row
 * number and column name. The tests also pin down which calls take a name as a pattern and which
 * take it literally.
 */
#include "tests/db_access_firebird/FirebirdFixture.h"

namespace {

// The tests share one schema whose objects are chosen in pairs that are easy to confuse: two
// look-alike table names, and two procedures that differ in how they return their outputs.
class FirebirdMetadata : public FirebirdFixture
{
protected:
    void SetUp() override
    {
        // Has to come first, since it creates the database and opens the connection that the
        // statements below use.
        FirebirdFixture::SetUp();
        exec(QStringLiteral("CREATE TABLE dept (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(30) DEFAULT 'none')"));
        // Refers to dept, so that table must exist already. Only the delete action is spelled out,
        // which lets the test tell a given rule from the default one.
        exec(QStringLiteral("CREATE TABLE emp_1 (id BIGINT NOT NULL, dept INTEGER, salary NUMERIC(12,2), "
                            "CONSTRAINT pk_emp PRIMARY KEY (id), "
                            "CONSTRAINT fk_dept FOREIGN KEY (dept) REFERENCES dept (id) ON DELETE CASCADE)"));
        // Differs from emp_1 just where that name has its underscore, so the pattern EMP_1 matches
        // both tables.
        exec(QStringLiteral("CREATE TABLE empx1 (id INTEGER)"));
        // The index names salary before dept, the reverse of their order in the table, so a
        // listing in table order would be noticed.
        exec(QStringLiteral("CREATE UNIQUE INDEX ix_salary ON emp_1 (salary, dept)"));
        exec(QStringLiteral("CREATE VIEW v_dept AS SELECT id, name FROM dept"));
        // SUSPEND in the loop makes this procedure selectable. The next one has none, and the kind
        // reported for their outputs depends on that.
        exec(QStringLiteral("CREATE PROCEDURE get_emp (dept_id INTEGER) RETURNS (emp_id BIGINT) AS "
                            "BEGIN FOR SELECT id FROM emp_1 WHERE dept = :dept_id INTO :emp_id DO SUSPEND; END"));
        exec(QStringLiteral("CREATE PROCEDURE raise_pay (pct NUMERIC(5,2)) RETURNS (changed INTEGER) AS "
                            "BEGIN changed = 0; END"));
        exec(QStringLiteral("CREATE FUNCTION net (gross NUMERIC(12,2), rate DOUBLE PRECISION) RETURNS NUMERIC(12,2) "
                            "AS BEGIN RETURN gross * (1 - rate); END"));
    }

    // Collects one column in row order without sorting, so a comparison with its result also
    // checks the order of the rows.
    static QStringList column(const TZResultTablePtr &t, const QString &name)
    {
        QStringList values;
        for (int r = 0; r < t->rowCount(); ++r)
            values.append(t->text(r, name));
        return values;
    }
};

TEST_F(FirebirdMetadata, TablesViewsAndSystemRelations)
{
    IZDatabaseMetadata &md = conn->metadata();
    const TZResultTablePtr all = md.getTables(QString(), QString(), QString());
    const QStringList names = column(all, QStringLiteral("TABLE_NAME"));
    for (const char *name : {"DEPT", "EMP_1", "EMPX1", "V_DEPT", "RDB$RELATIONS", "MON$STATEMENTS"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    // Goes through every listed relation. Whatever has no system prefix and is not V_DEPT must be
    // a plain table, so another view added to the schema needs a branch of its own here.
    for (int r = 0; r < all->rowCount(); ++r) {
        const QString name = all->text(r, QStringLiteral("TABLE_NAME"));
        const QString type = all->text(r, QStringLiteral("TABLE_TYPE"));
        if (name.startsWith(QStringLiteral("RDB$")) || name.startsWith(QStringLiteral("MON$"))
            || name.startsWith(QStringLiteral("SEC$")))
            EXPECT_TRUE(type.startsWith(QStringLiteral("SYSTEM "))) << name.toStdString();
        else if (name == u"V_DEPT")
            EXPECT_EQ(type, QStringLiteral("VIEW"));
        else
            EXPECT_EQ(type, QStringLiteral("TABLE")) << name.toStdString();
    }
    // Types filter; an underscore pattern is a wildcard, escaped it is not.
    EXPECT_EQ(column(md.getTables(QString(), QString(), QStringLiteral("%"), {QStringLiteral("VIEW")}),
                     QStringLiteral("TABLE_NAME")),
              QStringList{QStringLiteral("V_DEPT")});
    QStringList lookAlikes = column(md.getTables(QString(), QString(), QStringLiteral("EMP_1")), QStringLiteral("TABLE_NAME"));
    // Sorted so that the check does not depend on the order of the listing. X comes before the
    // underscore in character order, which puts EMPX1 first.
    lookAlikes.sort();
    EXPECT_EQ(lookAlikes, (QStringList{QStringLiteral("EMPX1"), QStringLiteral("EMP_1")}));
    // The C++ literal stands for EMP\_1. The backslash takes the wildcard meaning from the
    // underscore, so EMPX1 drops out.
    EXPECT_EQ(column(md.getTables(QString(), QString(), QStringLiteral("EMP\\_1")), QStringLiteral("TABLE_NAME")),
              QStringList{QStringLiteral("EMP_1")});
    // A name that matches nothing gives an empty list, not an error.
    EXPECT_EQ(conn->tableNames(QString(), QStringLiteral("ZPINGZ")), QStringList());

    // Catalogs (none), sequences and the system table type: the Conformance cases CatalogsListTheSessionsOwn,
    // SequencesAreListedWhereTheEngineHasThem, SystemObjectsAreListedAsSystemAndOnlyWhenAskedFor.
    EXPECT_EQ(md.getSchemas()->rowCount(), 0);
}

TEST_F(FirebirdMetadata, ColumnsKeysIndexesAndForeignKeysByExactName)
{
    IZDatabaseMetadata &md = conn->metadata();
    // The name is taken literally here. Read as a pattern it would also match EMPX1 and return
    // that table's column as a fourth row.
    const TZResultTablePtr cols = md.getColumns(QString(), QString(), QStringLiteral("EMP_1"));
    ASSERT_EQ(cols->rowCount(), 3);
    EXPECT_EQ(column(cols, QStringLiteral("COLUMN_NAME")),
              (QStringList{QStringLiteral("ID"), QStringLiteral("DEPT"), QStringLiteral("SALARY")}));
    EXPECT_EQ(cols->intValue(0, QStringLiteral("DATA_TYPE")), int(stLong));
    EXPECT_EQ(cols->text(0, QStringLiteral("IS_NULLABLE")), QStringLiteral("NO"));
    EXPECT_EQ(cols->text(1, QStringLiteral("IS_NULLABLE")), QStringLiteral("YES"));
    EXPECT_EQ(cols->intValue(2, QStringLiteral("DATA_TYPE")), int(stBigDecimal));
    EXPECT_EQ(cols->text(2, QStringLiteral("TYPE_NAME")), QStringLiteral("NUMERIC"));
    // Size and digits are those of the declaration NUMERIC(12,2), not of the integer in which the
    // engine stores the value.
    EXPECT_EQ(cols->intValue(2, QStringLiteral("COLUMN_SIZE")), 12);
    EXPECT_EQ(cols->intValue(2, QStringLiteral("DECIMAL_DIGITS")), 2);
    // Positions count from 1, so the row with index 2 has position 3.
    EXPECT_EQ(cols->intValue(2, QStringLiteral("ORDINAL_POSITION")), 3);

    const TZResultTablePtr dept = md.getColumns(QString(), QString(), QStringLiteral("DEPT"));
    // The default is reported as the SQL text of the declaration, quotes included, not as the bare
    // value.
    EXPECT_EQ(dept->text(1, QStringLiteral("COLUMN_DEF")), QStringLiteral("'none'"));
    EXPECT_EQ(dept->intValue(1, QStringLiteral("COLUMN_SIZE")), 30);
    EXPECT_EQ(dept->intValue(1, QStringLiteral("DATA_TYPE")), int(stUnicodeString));

    const TZResultTablePtr pk = md.getPrimaryKeys(QString(), QString(), QStringLiteral("EMP_1"));
    ASSERT_EQ(pk->rowCount(), 1);
    EXPECT_EQ(pk->text(0, QStringLiteral("COLUMN_NAME")), QStringLiteral("ID"));
    EXPECT_EQ(pk->intValue(0, QStringLiteral("KEY_SEQ")), 1);
    EXPECT_EQ(pk->text(0, QStringLiteral("PK_NAME")), QStringLiteral("PK_EMP"));

    const TZResultTablePtr ix = md.getIndexInfo(QString(), QString(), QStringLiteral("EMP_1"), true);
    QStringList unique;
    for (int r = 0; r < ix->rowCount(); ++r) {
        // Filtered by name because the table has another unique index, the one behind its primary
        // key. An index over two columns takes two rows, one for each column in key order.
        if (ix->text(r, QStringLiteral("INDEX_NAME")) == u"IX_SALARY")
            unique.append(ix->text(r, QStringLiteral("COLUMN_NAME")));
    }
    EXPECT_EQ(unique, (QStringList{QStringLiteral("SALARY"), QStringLiteral("DEPT")}));

    const TZResultTablePtr fk = md.getImportedKeys(QString(), QString(), QStringLiteral("EMP_1"));
    ASSERT_EQ(fk->rowCount(), 1);
    EXPECT_EQ(fk->text(0, QStringLiteral("PKTABLE_NAME")), QStringLiteral("DEPT"));
    EXPECT_EQ(fk->text(0, QStringLiteral("PKCOLUMN_NAME")), QStringLiteral("ID"));
    EXPECT_EQ(fk->text(0, QStringLiteral("FKCOLUMN_NAME")), QStringLiteral("DEPT"));
    EXPECT_EQ(fk->text(0, QStringLiteral("FK_NAME")), QStringLiteral("FK_DEPT"));
    // 0 stands for CASCADE, the action given in the constraint.
    EXPECT_EQ(fk->intValue(0, QStringLiteral("DELETE_RULE")), 0);
    // Firebird records an action left out as RESTRICT.
    EXPECT_EQ(fk->intValue(0, QStringLiteral("UPDATE_RULE")), 1);

    // A percent sign is no wildcard for this call. As a pattern it would have found both EMP_1 and
    // EMPX1.
    EXPECT_EQ(md.getColumns(QString(), QString(), QStringLiteral("EMP%"))->rowCount(), 0);
}

TEST_F(FirebirdMetadata, ProceduresAndFunctionsWithTheirParameters)
{
    IZDatabaseMetadata &md = conn->metadata();
    const TZResultTablePtr procs = md.getProcedures(QString(), QString(), QString());
    QStringList listed;
    for (int r = 0; r < procs->rowCount(); ++r) {
        // Name and type are joined into one string, so a single contains checks both. Procedures
        // carry type 1 and functions type 2, and both appear in the same listing.
        listed.append(procs->text(r, QStringLiteral("PROCEDURE_NAME")) + QLatin1Char(':')
                      + procs->text(r, QStringLiteral("PROCEDURE_TYPE")));
    }
    EXPECT_TRUE(listed.contains(QStringLiteral("GET_EMP:1")));
    EXPECT_TRUE(listed.contains(QStringLiteral("RAISE_PAY:1")));
    EXPECT_TRUE(listed.contains(QStringLiteral("NET:2")));

    struct Expected
    {
        QString name;
        int kind;
        TZSQLType type;
    };
    // Compares a routine's parameters row by row, so the expected list must be in the order of the
    // result. The ASSERT on the count keeps the loop from reading past that list; it leaves only
    // the lambda, so the checks of the other routines still run.
    const auto check = [&](const QString &procedure, const QList<Expected> &expected) {
        SCOPED_TRACE(procedure.toStdString());
        const TZResultTablePtr t = md.getProcedureColumns(QString(), QString(), procedure);
        ASSERT_EQ(t->rowCount(), expected.size());
        for (int r = 0; r < t->rowCount(); ++r) {
            EXPECT_EQ(t->text(r, QStringLiteral("COLUMN_NAME")), expected.at(r).name);
            EXPECT_EQ(t->intValue(r, QStringLiteral("COLUMN_TYPE")), expected.at(r).kind);
            EXPECT_EQ(t->intValue(r, QStringLiteral("DATA_TYPE")), int(expected.at(r).type));
        }
    };
    // The output of a selectable procedure counts as a result set column, because it comes once
    // for each row.
    check(QStringLiteral("GET_EMP"), {{QStringLiteral("DEPT_ID"), pctIn, stInteger},
                                      {QStringLiteral("EMP_ID"), pctResultSet, stLong}});
    // Without SUSPEND the output is an ordinary out parameter.
    check(QStringLiteral("RAISE_PAY"), {{QStringLiteral("PCT"), pctIn, stBigDecimal},
                                        {QStringLiteral("CHANGED"), pctOut, stInteger}});
    // A function goes through the same call. Its result comes first, under the fixed name
    // returnValue, followed by the arguments in the order of their declaration.
    check(QStringLiteral("NET"), {{QStringLiteral("returnValue"), pctReturn, stBigDecimal},
                                  {QStringLiteral("GROSS"), pctIn, stBigDecimal},
                                  {QStringLiteral("RATE"), pctIn, stDouble}});
}

} // namespace
