#include "db/ZDBStruct.h"

#include "tests/db/TaskFixture.h"
#include "tests/db_access/FakeMetadata.h"

#include <gtest/gtest.h>

namespace {

QVariantList columnRow(const char *table, const char *column, int position, const char *nullable = "YES",
                       const char *defaultValue = "", const char *remark = "")
{
    return {QString(), QStringLiteral("hr"), QString::fromLatin1(table), QString::fromLatin1(column),
            int(stInteger), QStringLiteral("INTEGER"), 10, 0, QString::fromLatin1(remark),
            QString::fromLatin1(defaultValue), position, QString::fromLatin1(nullable)};
}

class MetaObjects : public FakeFixture
{
protected:
    void setMeta(TZMetaRequest request, const QList<QVariantList> &rows)
    {
        server->metadata.insert(int(request), metaTable(request, rows));
    }

    void setEmpColumns()
    {
        setMeta(TZMetaRequest::Columns, {columnRow("emp", "id", 1, "NO", "", "key"), columnRow("emp", "dept", 2),
                                         columnRow("emp", "name", 3, "NO", "'x'")});
    }
};

} // namespace

TEST(MetaInfoNames, FullNamesSplitIntoSchemaAndName)
{
    struct Case
    {
        const char *full;
        const char *schema;
        const char *name;
    };
    const Case cases[] = {
        {"HR.\"EMP.OLD\"", "HR", "EMP.OLD"},
        {"sales.hr.emp", "hr", "emp"},
        {"emp", "", "emp"},
        {"\"My \"\"Big\"\" Table\"", "", "My \"Big\" Table"},
        {"hr. emp ", "hr", " emp "},
    };
    for (const Case &c : cases) {
        const TDBTableInfo info{QString::fromLatin1(c.full)};
        EXPECT_TRUE(info.Catalog().isEmpty()) << c.full;
        EXPECT_EQ(info.Schema(), QString::fromLatin1(c.schema)) << c.full;
        EXPECT_EQ(info.Name(), QString::fromLatin1(c.name)) << c.full;
    }
    const TDBSProcInfo proc(QStringLiteral("c"), QStringLiteral("s"), QStringLiteral("p"));
    EXPECT_EQ(proc.Catalog(), QStringLiteral("c"));
}

TEST(MetaInfoTexts, ColumnTypeTexts)
{
    struct Case
    {
        const char *typeName;
        int code;
        int size;
        int digits;
        const char *expected;
    };
    const Case cases[] = {
        {"VARCHAR2", stString, 30, 0, "varchar2(30)"},
        {"NVARCHAR2", stString, 0, 0, "nvarchar2"},
        {"NUMBER", stBigDecimal, 10, 2, "number(10,2)"},
        {"NUMBER", stBigDecimal, 10, 0, "number(10)"},
        {"NUMBER", stBigDecimal, 0, 2, "number"},
        {"TIMESTAMP", stTimestamp, 0, 6, "timestamp(6)"},
        {"time", stTime, 0, 0, "time(0)"},
        {"timestamp with timezone", stTimestamp, 0, 3, "timestamptz(3)"},
        {"timestamp with time zone", stTimestamp, 0, 3, "timestamp with time zone"},
        {"VARCHAR(20)", stString, 20, 0, "varchar(20)"},
        {"INTEGER", stInteger, 10, 0, "integer"},
        {"", stUnicodeString, 40, 0, "varchar(40) *"},
        {"", stString, 0, 0, "varchar(0) *"},
        {"", stLong, 19, 0, "long *"},
        {"", stResultSet, 0, 0, "resultset *"},
        {"", 26, 0, 0, " *"},
    };
    for (const Case &c : cases) {
        TDBColumnInfo column;
        column.DatatypeName = QString::fromLatin1(c.typeName);
        column.Datatype = c.code;
        column.ZSQLType = c.code <= stResultSet ? TZSQLType(c.code) : stUnknown;
        column.ColSize = c.size;
        column.ColDecDigits = c.digits;
        EXPECT_EQ(column.GetDatatypeAsString(), QString::fromLatin1(c.expected)) << c.typeName << " " << c.code;
    }
    TDBColumnInfo column;
    EXPECT_EQ(column.GetNullableAsString(), QStringLiteral("No"));
    EXPECT_EQ(column.GetPKOrdAsString(), QString());
    column.Nullable = true;
    column.PKOrdNum = 2;
    EXPECT_EQ(column.GetNullableAsString(), QStringLiteral("Yes"));
    EXPECT_EQ(column.GetPKOrdAsString(), QStringLiteral("P2"));
}

TEST(MetaInfoTexts, ParameterTypeTexts)
{
    struct Case
    {
        const char *typeName;
        int code;
        int precision;
        int length;
        int scale;
        const char *expected;
    };
    const Case cases[] = {
        {"VARCHAR2", stString, 0, 0, 0, "VARCHAR2(0)"},
        {"varchar", stString, 0, 20, 0, "varchar(20)"},
        {"NUMBER", stBigDecimal, 0, 0, 0, "NUMBER"},
        {"Numeric", stBigDecimal, 12, 0, 3, "Numeric(12,3)"},
        {"DECIMAL", stBigDecimal, 8, 0, 0, "DECIMAL(8)"},
        {"Integer", stInteger, 10, 4, 0, "Integer"},
        {"", stTimestamp, 0, 0, 0, "TimeStamp *"},
        {"", stGUID, 0, 0, 0, "GUID *"},
        {"", stUnicodeString, 0, 50, 0, "varchar *"},
    };
    for (const Case &c : cases) {
        TDBSProcParamInfo param;
        param.DatatypeName = QString::fromLatin1(c.typeName);
        param.Datatype = c.code;
        param.Precision = c.precision;
        param.Length = c.length;
        param.Scale = c.scale;
        EXPECT_EQ(param.GetDataTypeAsString(), QString::fromLatin1(c.expected)) << c.typeName << " " << c.code;
    }
    const char *kinds[] = {"Unknown", "In", "InOut", "Out", "Result", "ResultSet"};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(ProcedureColumnTypeName(TZProcedureColumnType(k)), QString::fromLatin1(kinds[k]));
}

TEST(MetaInfoTexts, NeverLoadedObjectsSaySo)
{
    TDBTableInfo table(QStringLiteral("emp"));
    EXPECT_EQ(table.ColCount(), 0);
    EXPECT_EQ(table.IndexCount(), 0);
    EXPECT_EQ(table.FkCount(), 0);
    TDBColumnInfo *found = nullptr;
    EXPECT_FALSE(table.TryGetColumn(QStringLiteral("id"), found));
    auto messageOf = [](auto call) {
        try {
            call();
        } catch (const Exception &e) {
            return e.message();
        }
        return QStringLiteral("no error");
    };
    EXPECT_EQ(messageOf([&] { table.Column(0); }), QStringLiteral("Table Info not loaded."));
    EXPECT_EQ(messageOf([&] { table.Index(0); }), QStringLiteral("Table Info not loaded."));
    EXPECT_EQ(messageOf([&] { table.Fk(0); }), QStringLiteral("Table Info not loaded."));
    EXPECT_EQ(messageOf([&] { table.ColumnFromName(QStringLiteral("id")); }), QStringLiteral("Table Info not loaded."));
    TDBSProcInfo proc(QStringLiteral("p"));
    EXPECT_EQ(proc.ParamCount(), 0);
    EXPECT_EQ(messageOf([&] { proc.Param(0); }), QStringLiteral("Procedure Info not loaded."));
}

TEST_F(MetaObjects, TableLoadsColumnsAndPrimaryKey)
{
    setEmpColumns();
    setMeta(TZMetaRequest::PrimaryKeys,
            {{QString(), QStringLiteral("hr"), QStringLiteral("emp"), QStringLiteral("dept"), 2, QStringLiteral("pk")},
             {QString(), QStringLiteral("hr"), QStringLiteral("emp"), QStringLiteral("id"), 1, QStringLiteral("pk")}});
    conn->connect();
    TDBTableInfo table(QStringLiteral("main"), QStringLiteral("hr"), QStringLiteral("emp"));
    ASSERT_TRUE(table.LoadFromDB(*conn, toPrimaryKey));

    ASSERT_EQ(table.ColCount(), 3);
    EXPECT_EQ(table.Column(0).Name, QStringLiteral("id"));
    EXPECT_EQ(table.Column(2).Name, QStringLiteral("name"));
    EXPECT_EQ(table.Column(2).ColumnID, 3);
    EXPECT_FALSE(table.Column(0).Nullable);
    EXPECT_TRUE(table.Column(1).Nullable);
    EXPECT_EQ(table.Column(0).ZSQLType, stInteger);
    EXPECT_EQ(table.Column(0).PKOrdNum, 1);
    EXPECT_EQ(table.Column(1).PKOrdNum, 2);
    EXPECT_EQ(table.Column(2).PKOrdNum, 0);
    EXPECT_EQ(table.ColumnFromName(QStringLiteral("name")).DefaultVal, QStringLiteral("'x'"));
    EXPECT_TRUE(table.HasPrimaryKey);
    EXPECT_TRUE(table.HasColumnDefaults);
    EXPECT_TRUE(table.HasColumnComments);
    EXPECT_EQ(table.IndexCount(), 0);
    EXPECT_THROW(table.Column(3), Exception);
    EXPECT_THROW(table.ColumnFromName(QStringLiteral("ID")), Exception);

    const auto requests = server->metadataRequests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].first, TZMetaRequest::Columns);
    EXPECT_EQ(requests[0].second.catalog, QStringLiteral("main"));
    EXPECT_EQ(requests[0].second.schema, QStringLiteral("hr"));
    EXPECT_EQ(requests[0].second.name, QStringLiteral("emp"));
    EXPECT_EQ(requests[1].first, TZMetaRequest::PrimaryKeys);

    // Loading again replaces everything.
    setMeta(TZMetaRequest::Columns, {columnRow("emp", "only", 1)});
    setMeta(TZMetaRequest::PrimaryKeys, {});
    table.LoadFromDB(*conn, toPrimaryKey);
    ASSERT_EQ(table.ColCount(), 1);
    EXPECT_FALSE(table.HasPrimaryKey);
    EXPECT_FALSE(table.HasColumnDefaults);
}

TEST_F(MetaObjects, RowsOfOtherTablesAndRepeatedNamesDoNotBreakTheLoad)
{
    // A driver that matched the name as a pattern: emp_1 also finds empx1.
    setMeta(TZMetaRequest::Columns,
            {columnRow("emp_1", "id", 1), columnRow("empx1", "id", 1), columnRow("empx1", "extra", 2),
             columnRow("emp_1", "ID", 2), columnRow("emp_1", "id", 3)});
    conn->connect();
    TDBTableInfo table(QString(), QStringLiteral("hr"), QStringLiteral("emp_1"));
    table.LoadFromDB(*conn, {});
    ASSERT_EQ(table.ColCount(), 2);
    EXPECT_EQ(table.Column(0).Name, QStringLiteral("id"));
    EXPECT_EQ(table.Column(0).ColumnID, 1);
    EXPECT_EQ(table.Column(1).Name, QStringLiteral("ID"));
}

TEST_F(MetaObjects, IndexesAndKeysGroupTheirColumnsInKeyOrder)
{
    setEmpColumns();
    auto indexRow = [](bool nonUnique, const char *index, int position, const char *column) {
        return QVariantList{QString(),         QStringLiteral("hr"), QStringLiteral("emp"), nonUnique,
                            QString::fromLatin1(index), position,    QString::fromLatin1(column)};
    };
    setMeta(TZMetaRequest::IndexInfo,
            {indexRow(true, "", 0, ""),                       // statistics row, no index
             indexRow(false, "pk_emp", 1, "id"), indexRow(true, "ix_gap", 1, "dept"),
             indexRow(true, "ix_gap", 3, "name"),             // position 2 missing: not taken
             indexRow(true, "ix_two", 1, "name"), indexRow(true, "ix_two", 2, "dept")});
    auto keyRow = [](const char *fk, const char *pkColumn, const char *fkColumn, int seq) {
        return QVariantList{QStringLiteral("main"), QStringLiteral("hr"),   QStringLiteral("dept"),
                            QString::fromLatin1(pkColumn), QString(), QStringLiteral("hr"),
                            QStringLiteral("emp"), QString::fromLatin1(fkColumn), seq,
                            1, 2, QString::fromLatin1(fk), QStringLiteral("pk_dept"), 7};
    };
    setMeta(TZMetaRequest::ImportedKeys,
            {keyRow("", "x", "dept", 1),   // an unnamed key of SQLite cannot be grouped
             keyRow("fk_dept", "dept_id", "dept", 1), keyRow("fk_dept", "dept_name", "name", 2)});
    conn->connect();
    TDBTableInfo table(QString(), QStringLiteral("hr"), QStringLiteral("emp"));
    table.LoadFromDB(*conn, toIndexes | toImportedKeys);

    ASSERT_EQ(table.IndexCount(), 3);
    EXPECT_EQ(table.Index(0).IndexName, QStringLiteral("pk_emp"));
    EXPECT_TRUE(table.Index(0).UniqueFlag);
    EXPECT_EQ(table.Index(0).TableName, QStringLiteral("emp"));
    ASSERT_EQ(table.Index(0).Columns.Count(), 1);
    EXPECT_EQ(table.Index(0).Columns.At(0), &table.Column(0));
    EXPECT_FALSE(table.Index(1).UniqueFlag);
    ASSERT_EQ(table.Index(1).Columns.Count(), 1);
    EXPECT_EQ(table.Index(1).Columns.KeyAt(0), QStringLiteral("dept"));
    ASSERT_EQ(table.Index(2).Columns.Count(), 2);
    EXPECT_EQ(table.Index(2).Columns.KeyAt(1), QStringLiteral("dept"));

    ASSERT_EQ(table.FkCount(), 1);
    const TDBKeyInfo &key = table.Fk(0);
    EXPECT_EQ(key.FkName, QStringLiteral("fk_dept"));
    EXPECT_EQ(key.PkName, QStringLiteral("pk_dept"));
    EXPECT_EQ(key.PkTableCatalog, QStringLiteral("main"));
    EXPECT_EQ(key.PkTableName, QStringLiteral("dept"));
    EXPECT_EQ(key.PkColumnNames, QStringList({QStringLiteral("dept_id"), QStringLiteral("dept_name")}));
    ASSERT_EQ(key.FkColumns.Count(), 2);
    EXPECT_EQ(key.FkColumns.At(1), &table.Column(2));
    EXPECT_EQ(key.UpdateRule, 1);
    EXPECT_EQ(key.DeleteRule, 2);
    EXPECT_EQ(key.Deferrability, 7);
}

TEST_F(MetaObjects, ProcedureLoadsItsParametersInOrder)
{
    setMeta(TZMetaRequest::ProcedureColumns,
            {{QString(), QStringLiteral("hr"), QStringLiteral("raise"), QStringLiteral("result"), int(pctReturn),
              int(stBigDecimal), QStringLiteral("NUMBER"), 10, 0, 2, 10, 1, QString()},
             {QString(), QStringLiteral("hr"), QStringLiteral("raise"), QStringLiteral("who"), int(pctIn),
              int(stString), QStringLiteral("VARCHAR2"), 0, 30, 0, 0, 0, QStringLiteral("the worker")}});
    conn->connect();
    TDBSProcInfo proc(QStringLiteral("pkg"), QStringLiteral("hr"), QStringLiteral("raise"));
    ASSERT_TRUE(proc.LoadFromDB(*conn));
    ASSERT_EQ(proc.ParamCount(), 2);
    EXPECT_EQ(proc.Param(0).ParamType, pctReturn);
    EXPECT_EQ(proc.Param(0).GetDataTypeAsString(), QStringLiteral("NUMBER(10,2)"));
    EXPECT_EQ(proc.Param(1).ParamID, 1);
    EXPECT_EQ(proc.Param(1).ParamName, QStringLiteral("who"));
    EXPECT_EQ(proc.Param(1).GetDataTypeAsString(), QStringLiteral("VARCHAR2(30)"));
    EXPECT_EQ(proc.Param(1).Comment, QStringLiteral("the worker"));
    EXPECT_THROW(proc.Param(2), Exception);

    // The catalog is not passed, except where procedures live in catalogs.
    const auto requests = server->metadataRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].second.catalog, QString());
    EXPECT_EQ(requests[0].second.schema, QStringLiteral("hr"));
    EXPECT_EQ(requests[0].second.name, QStringLiteral("raise"));
}

TEST_F(MetaObjects, MySqlProceduresAreLookedUpInTheirCatalog)
{
    ScopedFakeProtocol mysql(QStringLiteral("mysql"));
    conn->setProtocol(QStringLiteral("mysql"));
    conn->connect();
    TDBSProcInfo proc(QStringLiteral("shop"), QString(), QStringLiteral("restock"));
    proc.LoadFromDB(*conn);
    const auto requests = server->metadataRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].second.catalog, QStringLiteral("shop"));
}
