#include "grid/DataGridUtils.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> ByEnumerator(const TGridRangeInfo::TOLRRangeEnumFactory &factory)
{
    std::vector<int> seen;
    TOLRColEnumerator e = factory.GetEnumerator();
    while (e.MoveNext())
        seen.push_back(e.GetCurrent());
    return seen;
}

std::vector<int> ByRangeFor(const TGridRangeInfo::TOLRRangeEnumFactory &factory)
{
    std::vector<int> seen;
    for (int n : factory)
        seen.push_back(n);
    return seen;
}

std::vector<int> ByPull(TGridRangeInfo &info)
{
    std::vector<int> seen;
    info.StartColumnsIteration();
    int next = 0;
    while (info.GetNextColumn(next))
        seen.push_back(next);
    EXPECT_EQ(next, -1);
    EXPECT_FALSE(info.GetNextColumn(next));   // stays exhausted
    return seen;
}

TEST(GridRangeInfo, EveryWalkVisitsTheRangesInTheOrderAdded)
{
    struct Case
    {
        const char *name;
        std::vector<TRangeItem> ranges;
        std::vector<int> visits;
    };
    const Case cases[] = {
        {"two ranges", {{2, 4}, {7, 7}}, {2, 3, 4, 7}},
        {"overlapping ranges are not merged", {{3, 5}, {4, 6}}, {3, 4, 5, 4, 5, 6}},
        {"added out of order", {{9, 10}, {1, 2}}, {9, 10, 1, 2}},
        {"pull over (2,3)", {{2, 3}}, {2, 3}},
        {"an inverted range gives its start once", {{5, 3}, {8, 8}}, {5, 8}},
        {"no ranges", {}, {}},
    };
    for (const Case &c : cases) {
        TGridRangeInfo info;
        for (const TRangeItem &r : c.ranges)
            info.AddColumnRange(r.RangeStart, r.RangeEnd);
        EXPECT_EQ(ByEnumerator(info.ColEnumerator()), c.visits) << c.name;
        EXPECT_EQ(ByRangeFor(info.ColEnumerator()), c.visits) << c.name;
        EXPECT_EQ(ByPull(info), c.visits) << c.name;
        EXPECT_EQ(info.GetColCount(), int(c.visits.size())) << c.name;
        EXPECT_EQ(info.GetNumColumnRanges(), int(c.ranges.size())) << c.name;
        // The other direction is independent.
        EXPECT_EQ(info.GetRowCount(), 0) << c.name;
        EXPECT_TRUE(ByRangeFor(info.RowEnumerator()).empty()) << c.name;
    }
}

TEST(GridRangeInfo, RowsAndColumnsNestAsTheExportWritersWalkThem)
{
    TGridRangeInfo info;
    info.AddRowRange(1, 2);
    info.AddRowRange(5, 5);
    info.AddColumnRange(3, 4);
    std::vector<std::pair<int, int>> cells;
    for (int row : info.RowEnumerator())
        for (int col : info.ColEnumerator())
            cells.emplace_back(row, col);
    const std::vector<std::pair<int, int>> expected = {{1, 3}, {1, 4}, {2, 3}, {2, 4}, {5, 3}, {5, 4}};
    EXPECT_EQ(cells, expected);

    std::vector<int> rows;
    int row = 0;
    info.StartRowsIteration();
    while (info.GetNextRow(row))
        rows.push_back(row);
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 5}));
}

TEST(GridRangeInfo, RangesAreReadByOneBasedIndex)
{
    TGridRangeInfo info;
    info.AddColumnRange(2, 4);
    info.AddColumnRange(7, 9);
    int start = -10;
    int end = -20;
    info.GetColumnRange(2, start, end);
    EXPECT_EQ(start, 7);
    EXPECT_EQ(end, 9);
    start = -10;
    end = -20;
    info.GetColumnRange(3, start, end);
    info.GetColumnRange(0, start, end);
    EXPECT_EQ(start, -10);
    EXPECT_EQ(end, -20);
    info.GetRowRange(1, start, end);
    EXPECT_EQ(start, -10);

    info.Clear();
    EXPECT_EQ(info.GetNumColumnRanges(), 0);
    EXPECT_EQ(info.GetColCount(), 0);
}

} // namespace
