#include "grid/DataGrid.h"
#include "tests/support/FakeDataGrid.h"

#include <gtest/gtest.h>

#include <memory>

// The data grid and the test double of its services keep the same contract,
// so that code tested against the double behaves the same on the grid.

namespace {

template <typename Grid>
struct GridHolder;

template <>
struct GridHolder<TDataGrid>
{
    std::unique_ptr<TDataGrid> grid = std::make_unique<TDataGrid>();
    GridHolder() { grid->resize(600, 400); }
    IOLDataGridServices &services() { return *grid; }
    bool startEdit(int record)
    {
        grid->SetCol(1);
        grid->SetRow(record);
        return grid->StartEdit(ecUser);
    }
    QVariant cell(int dataCol, int record) { return grid->GetCellData(dataCol, record, false); }
};

template <>
struct GridHolder<TFakeDataGrid>
{
    TFakeDataGrid grid;
    IOLDataGridServices &services() { return grid; }
    bool startEdit(int record) { return grid.StartEdit(record); }
    QVariant cell(int dataCol, int record) { return grid.CellData(dataCol, record, false); }
};

template <typename Grid>
class DataGridServices : public ::testing::Test
{
protected:
    GridHolder<Grid> holder;
    IOLDataGridServices &grid() { return holder.services(); }
};

using GridKinds = ::testing::Types<TDataGrid, TFakeDataGrid>;
TYPED_TEST_SUITE(DataGridServices, GridKinds);

TYPED_TEST(DataGridServices, SetupGivesFreshNumberedColumns)
{
    IOLDataGridServices &g = this->grid();
    g.SetupGrid(3, 5, gmBrowse, true, false);
    g.GetColInfo(2, citData)->Alignment = taRightJustify;
    g.GetColInfo(2, citData)->SortDir = sdAsc;
    g.GetColInfo(2, citData)->LookupList.AddPair(QStringLiteral("k"), QStringLiteral("v"));
    g.SetupGrid(3, 5, gmEdit, false, false);
    ASSERT_EQ(g.GetDataColCount(), 3);
    for (int i = 1; i <= 3; ++i) {
        const TColInfo *col = g.GetColInfo(i, citData);
        ASSERT_NE(col, nullptr);
        EXPECT_EQ(col->DataCol(), i);
        EXPECT_EQ(col->Alignment, taLeftJustify);
        EXPECT_FALSE(col->IsReadOnly());
        EXPECT_EQ(col->SortDir, sdNone);
        EXPECT_FALSE(col->Modified);
        EXPECT_EQ(col->LookupList.Count(), 0);
    }
    EXPECT_EQ(g.GetColInfo(0, citData), nullptr);
    EXPECT_EQ(g.GetColInfo(4, citData), nullptr);
    EXPECT_EQ(g.GetColInfo(-1, citDisplay), nullptr);
}

TYPED_TEST(DataGridServices, FixedColumnsCountTheRowHeader)
{
    IOLDataGridServices &g = this->grid();
    g.SetupGrid(4, 2, gmBrowse, true, false);
    EXPECT_EQ(g.GetFixedCols(), 1);
    EXPECT_EQ(g.GetFixedRows(), 1);
    g.SetFixedDataCols(2);
    EXPECT_EQ(g.GetFixedCols(), 3);
}

TYPED_TEST(DataGridServices, TextWidthAddsBothMargins)
{
    IOLDataGridServices &g = this->grid();
    const int empty = g.GetTextWidth(QString());
    EXPECT_GT(empty, 0);
    EXPECT_GT(g.GetTextWidth(QStringLiteral("abc")), empty);
}

TYPED_TEST(DataGridServices, CellsComeFromTheHandlerWithTheServicesAsSender)
{
    IOLDataGridServices &g = this->grid();
    g.SetupGrid(2, 3, gmBrowse, true, false);
    IOLDataGridServices *sender = nullptr;
    g.SetCellDataHandler([&](IOLDataGridServices *s, int dataCol, int dataRow, bool, QVariant &value) {
        sender = s;
        value = QStringLiteral("%1/%2").arg(dataCol).arg(dataRow);
    });
    EXPECT_EQ(this->holder.cell(2, 3).toString(), QStringLiteral("2/3"));
    EXPECT_EQ(sender, &g);
}

TYPED_TEST(DataGridServices, ARefusedEditStaysOpenAndBlocksRowCountChanges)
{
    IOLDataGridServices &g = this->grid();
    g.SetupGrid(2, 3, gmEdit, true, false);
    EXPECT_TRUE(g.EndEdit(false, ecUser));   // nothing open

    bool allow = false;
    int calls = 0;
    g.SetFinishRecordEditHandler([&](IOLDataGridServices *, TEditType, TEditContext, int recordNumber,
                                     const TColInfoList &cols, bool, bool &allowOut) {
        ++calls;
        EXPECT_EQ(recordNumber, 2);
        ASSERT_EQ(cols.size(), 2u);
        EXPECT_EQ(cols[1]->DataCol(), 2);
        EXPECT_NE(cols[1].get(), g.GetColInfo(2, citData));   // copies, not the grid's columns
        allowOut = allow;
    });
    ASSERT_TRUE(this->holder.startEdit(2));
    EXPECT_FALSE(g.EndEdit(false, ecUser));
    try {
        g.SetDataRowCount(10);
        FAIL() << "no exception";
    } catch (const EDataGridError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Please finish or cancel current edit."));
    }
    EXPECT_THROW(g.SetupGrid(1, 1, gmBrowse, true, false), EDataGridError);
    EXPECT_EQ(g.GetDataColCount(), 2);

    allow = true;
    g.SetDataRowCount(10);   // ends the edit first
    EXPECT_TRUE(g.EndEdit(false, ecUser));
    EXPECT_EQ(calls, 4);
}

} // namespace
