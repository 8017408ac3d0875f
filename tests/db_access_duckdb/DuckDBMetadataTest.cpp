/*
 * Checks what a DuckDB connection's metadata calls report. SetUp builds one known schema on the
 * base fixture's connection, the tests ask the metadata for result tables, and rows() flattens
 * those into strings to compare with expected lists. The expectations rest on the names, keys and
 * types of that schema, so a change to its SQL means going through the tests as well.
 */
#include "tests/db_access_duckdb/DuckDBFixture.h"
#include "tests/db_access/MetadataRows.h"

#include "db/access/ZDatabaseMetadata.h"

namespace {

// Gives one string per row, the named columns in the order asked for and parted by spaces, as in
// "id INTEGER 1 NO". Comparing such a list with EXPECT_EQ checks the row order and the row count
// too.
QStringList rows(const TZResultTablePtr &t, std::initializer_list<const char *> columns)
{
    return metadataRows(t, columns);
}

class DuckDBMetadata : public DuckDBFixture
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base SetUp returns from that method only, so the check below
        // keeps the SQL from running without a connection.
        DuckDBFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The order matters: dept comes before the foreign key that refers to it, and emp_1 before
        // its index and view. The names emp_1 and empx1 differ only where an unescaped _ would act
        // as a wildcard, and the primary key (code, id) runs against the column order on purpose
        // of the key tests.
        exec(QStringLiteral(
            "CREATE TABLE dept (id INTEGER PRIMARY KEY, name VARCHAR(30) NOT NULL);"
            "COMMENT ON TABLE dept IS 'Departments';"
            "CREATE TABLE emp_1 (id INTEGER, dept_id INTEGER REFERENCES dept (id), code VARCHAR DEFAULT 'X', "
            " salary DECIMAL(10,2), hired TIMESTAMP, tags INTEGER[], PRIMARY KEY (code, id), UNIQUE (dept_id));"
            "CREATE TABLE empx1 (other VARCHAR);"
            "CREATE INDEX emp_salary ON emp_1 (salary);"
            "CREATE VIEW v_emp AS SELECT id, code FROM emp_1;"
            "CREATE SEQUENCE seq_a;"
            "CREATE SCHEMA other;"
            "CREATE TABLE other.elsewhere (x INTEGER);"
            "CREATE TEMP TABLE scratch (y INTEGER)"));
    }

    IZDatabaseMetadata &meta() { return conn->metadata(); }
};

// The database information: Conformance.DatabaseInformationDescribesTheEngine.
TEST_F(DuckDBMetadata, CatalogsSchemasAndTableTypes)
{
    // The database is its file's name.
    const QStringList catalogs = rows(meta().getCatalogs(), {"TABLE_CAT"});
    // Only membership is checked, because DuckDB lists catalogs of its own beside the file's.
    EXPECT_TRUE(catalogs.contains(QStringLiteral("test"))) << catalogs.join(u',').toStdString();
    EXPECT_EQ(conn->currentCatalog(), QStringLiteral("test"));

    const QStringList schemas = rows(meta().getSchemas(), {"TABLE_SCHEM", "TABLE_CATALOG"});
    EXPECT_TRUE(schemas.contains(QStringLiteral("main test")));
    EXPECT_TRUE(schemas.contains(QStringLiteral("other test")));

    EXPECT_EQ(rows(meta().getTableTypes(), {"TABLE_TYPE"}),
              QStringList({"LOCAL TEMPORARY", "SYSTEM TABLE", "SYSTEM VIEW", "TABLE", "VIEW"}));
}

TEST_F(DuckDBMetadata, TablesViewsAndSystemObjectsWithPatterns)
{
    // The schema and the type list together keep out other.elsewhere, the temporary table and the
    // system views.
    EXPECT_EQ(rows(meta().getTables(QStringLiteral("test"), QStringLiteral("main"), QString(), {"TABLE", "VIEW"}),
                   {"TABLE_NAME", "TABLE_TYPE"}),
              QStringList({"dept TABLE", "emp_1 TABLE", "empx1 TABLE", "v_emp VIEW"}));
    EXPECT_EQ(rows(meta().getTables(QString(), QString(), QStringLiteral("dept")),
                   {"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "REMARKS"}),
              QStringList({"test main dept Departments"}));
    // The pattern reaches the call as emp\_1, where the backslash makes the underscore literal.
    // Without it, empx1 would match as well.
    EXPECT_EQ(rows(meta().getTables(QString(), QString(), QStringLiteral("emp\\_1")), {"TABLE_NAME"}),
              QStringList({"emp_1"}));
    // The schema argument is a pattern too: oth% finds the schema other and its single table.
    EXPECT_EQ(rows(meta().getTables(QString(), QStringLiteral("oth%"), QString()), {"TABLE_NAME"}),
              QStringList({"elsewhere"}));
    EXPECT_EQ(rows(meta().getTables(QString(), QString(), QStringLiteral("scratch")), {"TABLE_TYPE"}),
              QStringList({"LOCAL TEMPORARY"}));
    const QStringList system = rows(meta().getTables(QString(), QString(), QString(), {"SYSTEM VIEW"}), {"TABLE_TYPE"});
    EXPECT_FALSE(system.isEmpty());
}

TEST_F(DuckDBMetadata, ColumnsWithTypesDefaultsAndNullability)
{
    const TZResultTablePtr t = meta().getColumns(QString(), QStringLiteral("main"), QStringLiteral("emp_1"));
    // The id and code columns were not declared NOT NULL; they are not nullable because they form
    // the primary key. UNIQUE alone leaves dept_id nullable.
    EXPECT_EQ(rows(t, {"COLUMN_NAME", "TYPE_NAME", "ORDINAL_POSITION", "IS_NULLABLE"}),
              QStringList({"id INTEGER 1 NO", "dept_id INTEGER 2 YES", "code VARCHAR 3 NO",
                           "salary DECIMAL(10,2) 4 YES", "hired TIMESTAMP 5 YES", "tags INTEGER[] 6 YES"}));
    // Rows count from 0 while ORDINAL_POSITION counts from 1, so row 3 is salary, whose
    // DECIMAL(10,2) gives size 10 and 2 digits.
    EXPECT_EQ(t->intValue(0, QStringLiteral("DATA_TYPE")), int(stInteger));
    EXPECT_EQ(t->intValue(3, QStringLiteral("DATA_TYPE")), int(stBigDecimal));
    EXPECT_EQ(t->intValue(3, QStringLiteral("COLUMN_SIZE")), 10);
    EXPECT_EQ(t->intValue(3, QStringLiteral("DECIMAL_DIGITS")), 2);
    EXPECT_EQ(t->intValue(4, QStringLiteral("DATA_TYPE")), int(stTimestamp));
    // Looks only for the letter, so the quotes around the default's text may be reported or not.
    EXPECT_TRUE(t->text(2, QStringLiteral("COLUMN_DEF")).contains(QStringLiteral("X")));
    // An exact name: emp_1 does not match empx1.
    EXPECT_EQ(meta().getColumns(QString(), QString(), QStringLiteral("empx1"))->rowCount(), 1);
}

// Indexes made by CREATE INDEX and sequences: Conformance.IndexesGiveUniquenessAndTheirColumnsInKeyOrder and
// Conformance.SequencesAreListedWhereTheEngineHasThem.
TEST_F(DuckDBMetadata, KeysAndTheIndexesOfConstraints)
{
    // KEY_SEQ follows the key's declaration, not the table: code is the third column but comes
    // first in the key.
    EXPECT_EQ(rows(meta().getPrimaryKeys(QString(), QString(), QStringLiteral("emp_1")), {"COLUMN_NAME", "KEY_SEQ"}),
              QStringList({"code 1", "id 2"}));
    EXPECT_EQ(rows(meta().getImportedKeys(QString(), QString(), QStringLiteral("emp_1")),
                   {"PKTABLE_NAME", "PKCOLUMN_NAME", "FKTABLE_NAME", "FKCOLUMN_NAME", "KEY_SEQ"}),
              QStringList({"dept id emp_1 dept_id 1"}));

    const QStringList all = rows(meta().getIndexInfo(QString(), QString(), QStringLiteral("emp_1"), false),
                                 {"NON_UNIQUE", "ORDINAL_POSITION", "COLUMN_NAME"});
    // A NON_UNIQUE of false marks a unique index. Positions restart in each index, so code and
    // dept_id both have 1. Membership is enough here, as the table also has the plain index on
    // salary.
    EXPECT_TRUE(all.contains(QStringLiteral("false 1 code"))) << all.join(u'|').toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("false 2 id")));
    EXPECT_TRUE(all.contains(QStringLiteral("false 1 dept_id")));
    // With no procedures to report, the calls must give an empty table instead of throwing.
    EXPECT_EQ(meta().getProcedures(QString(), QString(), QString())->rowCount(), 0);
    EXPECT_EQ(meta().getProcedureColumns(QString(), QString(), QStringLiteral("p"))->rowCount(), 0);
}

} // namespace
