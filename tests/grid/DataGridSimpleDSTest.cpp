#include "tests/grid/DataGridFixture.h"

#include "grid/OLSimpleDS.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(DataGridSimpleDS, ARecordStillBeingInsertedIsNotCopied)
{
    TestDataGrid g;
    g.SetupGrid(2, 3, gmEditInsert, true, false);
    g.SetCurrentCell(1, g.RowCount() - 1, true, true);
    ASSERT_TRUE(g.StartEdit(ecUser));
    ASSERT_EQ(g.DataRowCount(), 4);
    std::vector<int> asked;
    g.cell = [&asked](int c, int r, bool) {
        asked.push_back(r);
        return QVariant(QStringLiteral("c%1r%2").arg(c).arg(r));
    };
    EXPECT_EQ(g.GetSimpleDS(0)->RecordCount(), 3);
    EXPECT_EQ(*std::max_element(asked.begin(), asked.end()), 3);
    ASSERT_TRUE(g.EndEdit(true, ecUser));

    // The same for an insert in the middle; the owner's records keep their numbers.
    g.SetCurrentCell(1, 2, true, true);
    ASSERT_TRUE(g.InsertAtCurrent());
    const auto ds = g.GetSimpleDS(0);
    ASSERT_EQ(ds->RecordCount(), 3);
    EXPECT_EQ(ds->GetData(0, 1), QVariant("c1r2"));
    EXPECT_EQ(ds->GetData(1, 2), QVariant("c2r3"));
}

} // namespace
