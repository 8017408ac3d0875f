/*
 * Holds the grid and cell range shared by the export writers and turns the ranges into columns,
 * row counts and cell texts. FRangeInfo is the pointer used for reading, whether it refers to the
 * caller's range or to the one held in FOwnedRange.
 */
#include "export/BaseExport.h"

#include "grid/DataGridInterface.h"
#include "platform/SoftAssert.h"

#include <algorithm>

TBaseExport::TBaseExport() = default;

TBaseExport::~TBaseExport() = default;

void TBaseExport::SetGrid(IOLGridInterface *grid)
{
    FGrid = grid;
    if (FRangeInfo || !grid)
        return;
    FOwnedRange = std::make_unique<TGridRangeInfo>();
    FOwnedRange->AddRowRange(1, grid->GetRowCount());
    FOwnedRange->AddColumnRange(1, grid->GetColCount());
    FRangeInfo = FOwnedRange.get();
}

void TBaseExport::SetRangeInfo(TGridRangeInfo *rangeInfo)
{
    // Passing null drops the range, so the next SetGrid with a grid builds a full one again.
    FOwnedRange.reset();
    FRangeInfo = rangeInfo;
}

void TBaseExport::CheckReady() const
{
    OL_ASSERT(FGrid && FRangeInfo, throw EExportError(QStringLiteral("There is no grid to export.")));
}

std::vector<int> TBaseExport::ExportColumns() const
{
    std::vector<int> cols;
    const int ranges = FRangeInfo->GetNumColumnRanges();
    for (int i = 1; i <= ranges; ++i) {
        // Ranges are numbered from 1. The preset 0 and -1 describe an empty range.
        int first = 0;
        int last = -1;
        FRangeInfo->GetColumnRange(i, first, last);
        for (int col = first; col <= last; ++col)
            cols.push_back(col);
    }
    return cols;
}

bool TBaseExport::HasDataRows() const
{
    return FGrid->GetDataRowCount() > 0;
}

int TBaseExport::ExportRowCount() const
{
    if (!HasDataRows())
        return 0;
    int count = 0;
    const int ranges = FRangeInfo->GetNumRowRanges();
    for (int i = 1; i <= ranges; ++i) {
        int first = 0;
        int last = -1;
        FRangeInfo->GetRowRange(i, first, last);
        // Rows 3 to 7 count 5; a reversed range such as 5 to 2 would give -2 and counts 0.
        count += std::max(0, last - first + 1);
    }
    return count;
}

QString TBaseExport::CellText(int col, int row) const
{
    const QVariant value = FGrid->GetCellData(col, row, true);
    return value.isNull() ? QString() : value.toString();
}
