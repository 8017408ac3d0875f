#include "grid/DataGridUtils.h"

#include <algorithm>

bool TGridRangeInfo::TOLRRangeEnumerator::MoveNext()
{
    if (!FRanges || FRanges->empty())
        return false;
    const int count = int(FRanges->size());
    if (FCurrentRangeIndex == -1) {
        FCurrentRangeIndex = 0;
        FCurrent = (*FRanges)[0].RangeStart;
    } else if (FCurrentRangeIndex >= count || FCurrent < 0) {
        return false;   // exhausted: stays so
    } else {
        ++FCurrent;
        if (FCurrent > (*FRanges)[size_t(FCurrentRangeIndex)].RangeEnd) {
            ++FCurrentRangeIndex;
            FCurrent = FCurrentRangeIndex < count ? (*FRanges)[size_t(FCurrentRangeIndex)].RangeStart : -1;
        }
    }
    return FCurrent >= 0;
}

TGridRangeInfo::iterator::iterator(const std::vector<TRangeItem> *ranges) : FEnum(ranges)
{
    FDone = !FEnum.MoveNext();
}

TGridRangeInfo::iterator &TGridRangeInfo::iterator::operator++()
{
    FDone = !FEnum.MoveNext();
    return *this;
}

void TGridRangeInfo::Clear()
{
    FRowRangeList.clear();
    FColumnRangeList.clear();
}

void TGridRangeInfo::GetColumnRange(int index, int &rangeStart, int &rangeEnd) const
{
    if (index < 1 || index > GetNumColumnRanges())
        return;
    rangeStart = FColumnRangeList[size_t(index - 1)].RangeStart;
    rangeEnd = FColumnRangeList[size_t(index - 1)].RangeEnd;
}

void TGridRangeInfo::GetRowRange(int index, int &rangeStart, int &rangeEnd) const
{
    if (index < 1 || index > GetNumRowRanges())
        return;
    rangeStart = FRowRangeList[size_t(index - 1)].RangeStart;
    rangeEnd = FRowRangeList[size_t(index - 1)].RangeEnd;
}

int TGridRangeInfo::CountOf(const std::vector<TRangeItem> &ranges)
{
    int count = 0;
    for (const TRangeItem &r : ranges)
        count += std::max(r.RangeEnd - r.RangeStart + 1, 1);
    return count;
}

void TGridRangeInfo::StartIteration(const std::vector<TRangeItem> &ranges, int &rangeIndex, int &next)
{
    rangeIndex = 0;
    next = ranges.empty() ? -1 : ranges[0].RangeStart;
}

bool TGridRangeInfo::NextOf(const std::vector<TRangeItem> &ranges, int &rangeIndex, int &next, int &result)
{
    if (next == -1 || rangeIndex >= int(ranges.size())) {
        next = -1;
        result = -1;
        return false;
    }
    result = next;
    ++next;
    if (next > ranges[size_t(rangeIndex)].RangeEnd) {
        ++rangeIndex;
        next = rangeIndex < int(ranges.size()) ? ranges[size_t(rangeIndex)].RangeStart : -1;
    }
    return true;
}
