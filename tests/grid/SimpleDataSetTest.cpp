#include "grid/OLSimpleDS.h"

#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

QVariant Text(const char *text)
{
    return QString::fromUtf8(text);
}

// Three fields ("ID", "Name", "Note") and two records, the second with a NULL.
void FillThreeByTwo(TOLSimpleDataSet &ds)
{
    ds.FieldCount = 3;
    ds.AddField(QStringLiteral("ID"), 0, 0, 0, 0, QLatin1Char('R'));
    ds.AddField(QStringLiteral("Name"), 0, 0, 0, 0, QLatin1Char('L'));
    ds.AddField(QStringLiteral("Note"), 0, 0, 0, 0, QChar());
    ds.AddRecordFromValues({Text("1"), Text("Ann"), Text("first")});
    ds.AddRecordFromValues({Text("22"), Text("Bo"), QVariant()});
}

TEST(SimpleDataSet, ReadsFollowDataAndGridNumbering)
{
    TOLSimpleDataSet ds;
    FillThreeByTwo(ds);

    struct Case
    {
        const char *name;
        QVariant actual;
        QVariant expected;
    };
    const Case cases[] = {
        {"data (1, 0)", ds.GetData(1, 0), Text("Ann")},
        {"data (0, 1)", ds.GetData(0, 1), Text("22")},
        {"column past the fields", ds.GetData(5, 0), Text("")},
        {"negative column", ds.GetData(-1, 0), Text("")},
        {"record past the list", ds.GetData(0, 2), Text("")},
        {"grid row 0 names the field", ds.GetGridData(1, 0), Text("Name")},
        {"grid row 1 is record 0", ds.GetGridData(1, 1), Text("Ann")},
        {"grid name past the fields", ds.GetGridData(3, 0), Text("")},
        {"normalized row 0 is 1-based", ds.GetNormalizedData(1, 0), Text("ID")},
        {"normalized data", ds.GetNormalizedData(3, 1), Text("first")},
        {"normalized column 0", ds.GetNormalizedData(0, 1), Text("")},
        {"data object", ds.GetDataObject(0, 0), Text("1")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;

    // A NULL stays a NULL, apart from an empty text.
    EXPECT_FALSE(ds.GetData(2, 1).isValid());
    EXPECT_EQ(ds.GetData(2, 1).typeId(), QMetaType::UnknownType);

    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.GetFieldName(2), QStringLiteral("Note"));
    EXPECT_EQ(ds.GetFieldName(3), QString());   // outside: empty, never stale
    EXPECT_EQ(ds.GetFieldName(-1), QString());
    EXPECT_EQ(ds.GetFieldIndex(QStringLiteral("nOTE")), 2);
    EXPECT_EQ(ds.GetFieldIndex(QStringLiteral("Other")), -1);
}

TEST(SimpleDataSet, FieldDescriptionsNormalisePrecisionAndAlignment)
{
    TOLSimpleDataSet ds;
    ds.AddField(QStringLiteral("a"), 3, 7, 10, 0, QLatin1Char('r'));
    ds.AddField(QStringLiteral("b"), 0, 0, 0, 0, QChar());
    ds.AddField(QStringLiteral("c"), 0, 0, 0, 2, QLatin1Char('c'));

    EXPECT_EQ(ds.FieldCount, 0);   // the owner keeps the count
    ASSERT_EQ(ds.FieldPropsCount(), 3);
    EXPECT_EQ(ds.GetFieldType(0), 3);
    EXPECT_EQ(ds.GetFieldDBType(0), 7);
    EXPECT_EQ(ds.GetFieldPrecision(0), 10);
    EXPECT_EQ(ds.GetFieldScale(0), 0);
    EXPECT_EQ(ds.GetFieldAlign(0), QLatin1Char('R'));
    EXPECT_EQ(ds.GetFieldPrecision(1), 38);
    EXPECT_EQ(ds.GetFieldScale(1), 38);
    EXPECT_EQ(ds.GetFieldAlign(1), QLatin1Char('L'));
    EXPECT_EQ(ds.GetFieldPrecision(2), 0);
    EXPECT_EQ(ds.GetFieldScale(2), 2);
    EXPECT_TRUE(ds.GetFieldHasDataFlag(2));
}

TEST(SimpleDataSet, RecordsAreCheckedAgainstTheOwnersFieldCount)
{
    TOLSimpleDataSet ds;
    FillThreeByTwo(ds);

    try {
        ds.AddRecordFromValues({Text("x"), Text("y")});
        FAIL() << "a short record was added";
    } catch (const EOLSimpleDataSetError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Record to add has incorrect number of fields"));
    }
    EXPECT_THROW(ds.AddRecord(std::make_unique<TDSRecord>(4)), EOLSimpleDataSetError);
    ds.AddRecord(nullptr);
    EXPECT_EQ(ds.RecordCount(), 2);

    // Writes outside the table are ignored; UpdateFieldValue takes row first.
    ds.SetData(3, 0, Text("lost"));
    ds.SetData(0, 9, Text("lost"));
    ds.UpdateFieldValue(QStringLiteral("Cy"), 1, 1);
    ds.SetData(2, 1, Text("second"));
    EXPECT_EQ(ds.GetData(1, 1), Text("Cy"));
    EXPECT_EQ(ds.GetData(2, 1), Text("second"));

    EXPECT_TRUE(ds.DeleteRecord(0));
    EXPECT_TRUE(ds.DeleteRecord(7));   // nothing there, still true
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.GetData(0, 0), Text("22"));

    // With FieldCount back at 0 the records held are not reported.
    ds.FieldCount = 0;
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_EQ(ds.GetData(0, 0), Text(""));
}

TEST(SimpleDataSet, RecordReadsOutsideTheArrayGiveEmptyText)
{
    TDSRecord rec(2);
    rec.SetFieldValue(1, 5);
    rec.SetFieldValue(2, 6);
    EXPECT_EQ(rec.GetField(1), QVariant(5));
    EXPECT_EQ(rec.GetFieldValue(2), Text(""));
    EXPECT_EQ(rec.GetFieldValue(-1), Text(""));
    TDSRecord copy = rec;
    rec.Clear();
    EXPECT_EQ(rec.Count(), 0);
    EXPECT_EQ(copy.GetFieldValue(1), QVariant(5));
}

TEST(SimpleDataSet, AssignMakesAnIndependentCopy)
{
    TOLSimpleDataSet source;
    FillThreeByTwo(source);
    TOLSimpleDataSet copy;
    copy.FieldCount = 1;
    copy.AddField(QStringLiteral("old"), 0, 0, 0, 0, QChar());
    copy.AddRecordFromValues({Text("old")});

    copy.Assign(source);
    source.SetData(1, 0, Text("changed"));
    source.Clear();

    EXPECT_EQ(copy.FieldCount, 3);
    EXPECT_EQ(copy.RecordCount(), 2);
    EXPECT_EQ(copy.FieldPropsCount(), 3);
    EXPECT_EQ(copy.GetGridData(0, 0), Text("ID"));
    EXPECT_EQ(copy.GetData(1, 0), Text("Ann"));
    EXPECT_FALSE(copy.GetData(2, 1).isValid());
    EXPECT_EQ(copy.GetFieldAlign(0), QLatin1Char('R'));
}

TEST(SimpleDataSet, WidthsAndHasDataFlagsLookAtEveryRecord)
{
    TOLSimpleDataSet ds;
    ds.FieldCount = 3;
    for (const char *name : {"a", "b", "c"})
        ds.AddField(QString::fromUtf8(name), 0, 0, 0, 0, QChar());
    ds.AddRecordFromValues({Text("wide text"), Text("  "), Text("x")});
    ds.AddRecordFromValues({Text("w"), QVariant(), Text("")});

    ds.CalcMaxFieldWidths();
    EXPECT_EQ(ds.MaxFieldWidths, (std::vector<int>{9, 2, 1}));

    ds.FillFieldHasDataFlags();
    EXPECT_TRUE(ds.GetFieldHasDataFlag(0));
    EXPECT_FALSE(ds.GetFieldHasDataFlag(1));   // blanks and NULL only
    EXPECT_TRUE(ds.GetFieldHasDataFlag(2));    // its only value is in the first record
}

TEST(SimpleDataSet, ClearEmptiesUnlessProtected)
{
    TOLSimpleDataSet ds;
    FillThreeByTwo(ds);
    {
        OLTest::ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mrOk, QStringLiteral("Trying to clear a protected dataset."));
        ds.IsProtected = true;
        EXPECT_FALSE(ds.Clear());
        EXPECT_EQ(ds.RecordCount(), 2);
        EXPECT_EQ(ds.FieldPropsCount(), 3);
    }
    ds.IsProtected = false;
    EXPECT_TRUE(ds.Clear());
    EXPECT_EQ(ds.FieldCount, 0);
    EXPECT_EQ(ds.FieldPropsCount(), 0);
    ds.FieldCount = 1;
    EXPECT_EQ(ds.RecordCount(), 0);

    // Destroying a protected set frees it without a dialog (none is scripted).
    OLTest::ScriptedDialogs none;
    auto doomed = std::make_unique<TOLSimpleDataSet>();
    FillThreeByTwo(*doomed);
    doomed->IsProtected = true;
    doomed.reset();
}

} // namespace
