#include "db/ZConnTypes.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(MetaTypes, DisplayNamesAndOrdinalsAreTheStoredOnes)
{
    const QStringList names = {QStringLiteral("None"),          QStringLiteral("Database Details"),
                               QStringLiteral("Catalogs"),      QStringLiteral("Schemas"),
                               QStringLiteral("TableTypes"),    QStringLiteral("Tables"),
                               QStringLiteral("Table Details"), QStringLiteral("System Tables"),
                               QStringLiteral("Stored Procedures"),
                               QStringLiteral("Stored Procedure Details"),
                               QStringLiteral("Sequences")};
    for (int ordinal = 0; ordinal < names.size(); ++ordinal) {
        ASSERT_TRUE(IsValidMetaTypeOrdinal(ordinal));
        const auto type = TOzMetaType(ordinal);
        EXPECT_EQ(MetaTypeToOrdinal(type), ordinal);
        EXPECT_EQ(MetaTypeToDisplayName(type), names.at(ordinal));
    }
    EXPECT_EQ(MetaTypeToOrdinal(zolTableInfo), 6);
    EXPECT_FALSE(IsValidMetaTypeOrdinal(-1));
    EXPECT_FALSE(IsValidMetaTypeOrdinal(11));
}

TEST(SProcInfo, ParamVarFromIndexSkipsTheResultParameter)
{
    TSProcInfo call;
    call.ParamVarList = {QStringLiteral("A"), QStringLiteral("B")};
    struct Case
    {
        bool hasResult;
        int index;
        const char *expected;
    };
    const Case cases[] = {
        {false, 0, "A"}, {false, 1, "B"}, {false, 2, ""}, {false, -1, ""},
        {true, 0, ""},   {true, 1, "A"},  {true, 2, "B"}, {true, 3, ""},
    };
    for (const Case &c : cases) {
        call.HasResult = c.hasResult;
        EXPECT_EQ(call.GetParamVarFromIndex(c.index), QString::fromLatin1(c.expected))
            << "result " << c.hasResult << ", index " << c.index;
    }
}

TEST(SchemaObject, SynonymTestIgnoresCaseButNotTheWord)
{
    TSchemaObject object;
    for (const char *type : {"SYNONYM", "synonym", "Synonym"}) {
        object.ObjType = QString::fromLatin1(type);
        EXPECT_TRUE(object.IsSynonym()) << type;
    }
    for (const char *type : {"SYNONYMS", "TABLE", ""}) {
        object.ObjType = QString::fromLatin1(type);
        EXPECT_FALSE(object.IsSynonym()) << type;
    }
}

TEST(SchemaObject, CloneIsAnIndependentCopy)
{
    TSchemaObject object;
    object.Catalog = QStringLiteral("c");
    object.Schema = QStringLiteral("s");
    object.ObjNameRaw = QStringLiteral("Emp");
    object.ObjName = QStringLiteral("\"Emp\"");
    object.ObjType = QStringLiteral("TABLE");
    object.Comment = QStringLiteral("staff");
    const std::unique_ptr<TSchemaObject> copy = object.Clone();
    EXPECT_EQ(copy->ObjName, QStringLiteral("\"Emp\""));
    EXPECT_EQ(copy->Comment, QStringLiteral("staff"));
    EXPECT_TRUE(copy->SynTableSchema.isEmpty());
    EXPECT_TRUE(copy->SynTableName.isEmpty());
    EXPECT_TRUE(copy->SynTabletype.isEmpty());
    copy->Schema = QStringLiteral("other");
    EXPECT_EQ(object.Schema, QStringLiteral("s"));
}
