#include "tests/grid/DataGridFixture.h"

#include "grid/OLSimpleDS.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

// Three fields, two records.
void Fill(TOLSimpleDataSet &ds)
{
    ds.AddField("ID", 3, 0, 10, 0, u'r');
    ds.AddField("Name", 1, 0, 0, 0, QChar());
    ds.AddField("Note", 1, 0, 0, 0, u'c');
    ds.FieldCount = 3;
    ds.AddRecordFromValues({1, "one", QVariant()});
    ds.AddRecordFromValues({2, "two", "  "});
}

} // namespace

TEST(SimpleDataSet, FieldDescriptions)
{
    TOLSimpleDataSet ds;
    Fill(ds);
    EXPECT_EQ(ds.GetFieldPrecision(0), 10);
    EXPECT_EQ(ds.GetFieldScale(0), 0);
    EXPECT_EQ(ds.GetFieldAlign(0), u'R');
    EXPECT_EQ(ds.GetFieldPrecision(1), 38);
    EXPECT_EQ(ds.GetFieldScale(1), 38);
    EXPECT_EQ(ds.GetFieldAlign(1), u'L');
    EXPECT_EQ(ds.GetFieldAlign(2), u'C');
    EXPECT_EQ(ds.GetFieldType(0), 3);
    EXPECT_EQ(ds.GetFieldIndex("name"), 1);
    EXPECT_EQ(ds.GetFieldIndex("missing"), -1);
    EXPECT_EQ(ds.GetFieldName(2), "Note");
    EXPECT_EQ(ds.GetFieldName(3), "");
    EXPECT_EQ(ds.GetFieldName(-1), "");
}

TEST(SimpleDataSet, DataAndGridNumbering)
{
    TOLSimpleDataSet ds;
    Fill(ds);
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.GetData(1, 1), QVariant("two"));
    EXPECT_EQ(ds.GetData(5, 0), QVariant(QString()));
    EXPECT_EQ(ds.GetData(0, 9), QVariant(QString()));
    EXPECT_TRUE(ds.GetData(2, 0).isNull());
    EXPECT_EQ(ds.GetGridData(1, 0), QVariant("Name"));
    EXPECT_EQ(ds.GetNormalizedData(1, 0), QVariant("ID"));
    EXPECT_EQ(ds.GetGridData(1, 2), QVariant("two"));
    EXPECT_EQ(ds.GetNormalizedData(1, 2), QVariant(2));

    ds.SetData(1, 0, "uno");
    ds.UpdateFieldValue("dos", 1, 1);
    ds.SetData(7, 0, "ignored");
    EXPECT_EQ(ds.GetData(1, 0), QVariant("uno"));
    EXPECT_EQ(ds.GetData(1, 1), QVariant("dos"));

    ds.CalcMaxFieldWidths();
    EXPECT_EQ(ds.MaxFieldWidths, std::vector<int>({1, 3, 2}));
    ds.FillFieldHasDataFlags();
    EXPECT_TRUE(ds.GetFieldHasDataFlag(0));
    EXPECT_FALSE(ds.GetFieldHasDataFlag(2));   // NULL and blanks only

    EXPECT_TRUE(ds.DeleteRecord(0));
    EXPECT_TRUE(ds.DeleteRecord(10));
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.GetData(0, 0), QVariant(2));
}

TEST(SimpleDataSet, RecordsMustMatchTheFieldCount)
{
    TOLSimpleDataSet ds;
    Fill(ds);
    try {
        ds.AddRecordFromValues({1, 2});
        FAIL() << "no exception";
    } catch (const EOLSimpleDataSetError &e) {
        EXPECT_EQ(e.message(), "Record to add has incorrect number of fields");
    }
    ds.AddRecord(nullptr);
    EXPECT_EQ(ds.RecordCount(), 2);
    // Without fields there are no records, whatever was added before.
    ds.FieldCount = 0;
    EXPECT_EQ(ds.RecordCount(), 0);
}

TEST(SimpleDataSet, AssignCopiesDeeply)
{
    TOLSimpleDataSet ds;
    Fill(ds);
    TOLSimpleDataSet copy;
    copy.Assign(ds);
    ds.SetData(1, 0, "changed");
    EXPECT_EQ(copy.FieldCount, 3);
    EXPECT_EQ(copy.RecordCount(), 2);
    EXPECT_EQ(copy.GetData(1, 0), QVariant("one"));
    EXPECT_EQ(copy.GetFieldName(0), "ID");
}

TEST(SimpleDataSet, ProtectedSetRefusesToClear)
{
    OLTest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk, "Trying to clear a protected dataset.");
    dialogs.AnswerMessage(mrOk, "Trying to clear a protected dataset.");
    {
        TOLSimpleDataSet ds;
        Fill(ds);
        ds.IsProtected = true;
        ds.Clear();
        EXPECT_EQ(ds.RecordCount(), 2);
        EXPECT_EQ(ds.FieldCount, 3);
    }   // freeing says it once more
    TOLSimpleDataSet plain;
    Fill(plain);
    plain.Clear();
    EXPECT_EQ(plain.FieldCount, 0);
    EXPECT_EQ(plain.FieldDescriptionCount(), 0);
}

TEST(SimpleDataSet, GridCopyKeepsNullsAndStopsAtTheRealRecords)
{
    TestDataGrid g;
    g.SetupGrid(3, 120, gmBrowse, true, false);
    g.SetColCaption(1, citData, "A");
    g.SetColCaption(2, citData, "B");
    g.SetColCaption(3, citData, "C");
    g.cell = [](int c, int r, bool formatted) -> QVariant {
        EXPECT_TRUE(formatted);
        if (c == 2)
            return r % 2 == 0 ? QVariant() : QVariant(r * 10);
        return QStringLiteral("c%1r%2").arg(c).arg(r);
    };
    g.SetRealDataRowCount(20);
    g.HideCol(3);
    const std::unique_ptr<TOLSimpleDataSet> ds = g.GetSimpleDS(0);
    EXPECT_EQ(ds->FieldCount, 3);
    EXPECT_EQ(ds->RecordCount(), 20);
    EXPECT_EQ(ds->GetFieldName(2), "C");
    EXPECT_EQ(ds->GetData(1, 0), QVariant("10"));   // values other than NULL become text
    EXPECT_TRUE(ds->GetData(1, 1).isNull());
    EXPECT_EQ(ds->GetData(2, 19), QVariant("c3r20"));   // hidden columns are copied
}

TEST(SimpleDataSet, GridCopyWithinTheTimeLimit)
{
    TestDataGrid g;
    g.SetupGrid(1, 50, gmBrowse, true, false);
    qint64 now = 0;
    TDataGrid::TickSource = [&now] { return now; };
    g.cell = [&now](int, int r, bool) {
        now += 4000;
        return QVariant(QString::number(r));
    };
    const std::unique_ptr<TOLSimpleDataSet> slow = g.GetSimpleDS(10000);
    TDataGrid::TickSource = nullptr;
    // After the third record more than 10 s have passed; that record stays.
    EXPECT_EQ(slow->RecordCount(), 3);
    EXPECT_EQ(slow->GetData(0, 2), QVariant("3"));

    // A cached grid still gives its texts.
    g.cell = nullptr;
    g.CacheData(-1);
    g.cell = [](int, int, bool) -> QVariant { throw std::runtime_error("gone"); };
    const std::unique_ptr<TOLSimpleDataSet> cached = g.GetSimpleDS(0);
    EXPECT_EQ(cached->RecordCount(), 50);
    EXPECT_EQ(cached->GetData(0, 49), QVariant("c1r50"));
}
