#pragma once

#include <iterator>
#include <vector>

// One closed range of 1-based display column or grid row numbers (both ends
// included).
struct TRangeItem
{
    int RangeStart = 0;
    int RangeEnd = 0;
};

// Which rows and which columns of a result grid an operation works on: two
// independent lists of closed ranges, visited in the order they were added.
// Ranges are never merged, sorted or validated, so overlapping ranges visit
// the shared numbers twice. A range whose end lies before its start visits
// its start once. Empty lists visit nothing.
//
// Walks: a for-each over ColEnumerator() / RowEnumerator() (the enumerators
// are independent of each other and of the pull iteration), an index walk
// with GetNum*Ranges / Get*Range, or the pull iteration kept inside the
// object (one at a time per direction). A plain value; not thread-safe.
class TGridRangeInfo
{
public:
    // Steps through the numbers of one range list (MoveNext, then GetCurrent).
    class TOLRRangeEnumerator
    {
    public:
        explicit TOLRRangeEnumerator(const std::vector<TRangeItem> *ranges) : FRanges(ranges) {}
        bool MoveNext();
        int GetCurrent() const { return FCurrent; }

    private:
        const std::vector<TRangeItem> *FRanges;
        int FCurrentRangeIndex = -1;
        int FCurrent = -1;
    };

    // Input iterator over the numbers, for range-based for.
    class iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = int;
        using difference_type = std::ptrdiff_t;
        using pointer = const int *;
        using reference = int;

        iterator() = default;
        explicit iterator(const std::vector<TRangeItem> *ranges);
        int operator*() const { return FEnum.GetCurrent(); }
        iterator &operator++();
        void operator++(int) { ++*this; }
        friend bool operator==(const iterator &a, const iterator &b) { return a.FDone == b.FDone; }

    private:
        TOLRRangeEnumerator FEnum{nullptr};
        bool FDone = true;
    };

    // A view of one range list that hands out enumerators; valid while the
    // range info lives and its lists are not changed.
    class TOLRRangeEnumFactory
    {
    public:
        explicit TOLRRangeEnumFactory(const std::vector<TRangeItem> *ranges) : FRanges(ranges) {}
        TOLRRangeEnumerator GetEnumerator() const { return TOLRRangeEnumerator(FRanges); }
        iterator begin() const { return iterator(FRanges); }
        iterator end() const { return iterator(); }

    private:
        const std::vector<TRangeItem> *FRanges;
    };

    void AddColumnRange(int rangeStart, int rangeEnd) { FColumnRangeList.push_back({rangeStart, rangeEnd}); }
    void AddRowRange(int rangeStart, int rangeEnd) { FRowRangeList.push_back({rangeStart, rangeEnd}); }
    void Clear();

    int GetNumColumnRanges() const { return int(FColumnRangeList.size()); }
    int GetNumRowRanges() const { return int(FRowRangeList.size()); }
    // Index counts from 1; outside 1..count the outputs are left as they were.
    void GetColumnRange(int index, int &rangeStart, int &rangeEnd) const;
    void GetRowRange(int index, int &rangeStart, int &rangeEnd) const;
    // Numbers a full enumeration visits.
    int GetColCount() const { return CountOf(FColumnRangeList); }
    int GetRowCount() const { return CountOf(FRowRangeList); }

    TOLRRangeEnumFactory ColEnumerator() const { return TOLRRangeEnumFactory(&FColumnRangeList); }
    TOLRRangeEnumFactory RowEnumerator() const { return TOLRRangeEnumFactory(&FRowRangeList); }

    void StartColumnsIteration() { StartIteration(FColumnRangeList, FColumnsIterationRangeIndex, FColumnsIterationNextColumn); }
    // The next column and true; false (and -1) when the iteration is exhausted.
    bool GetNextColumn(int &nextColumn)
    {
        return NextOf(FColumnRangeList, FColumnsIterationRangeIndex, FColumnsIterationNextColumn, nextColumn);
    }
    void StartRowsIteration() { StartIteration(FRowRangeList, FRowsIterationRangeIndex, FRowsIterationNextRow); }
    bool GetNextRow(int &nextRow) { return NextOf(FRowRangeList, FRowsIterationRangeIndex, FRowsIterationNextRow, nextRow); }

    const std::vector<TRangeItem> &ColumnRangeList() const { return FColumnRangeList; }
    const std::vector<TRangeItem> &RowRangeList() const { return FRowRangeList; }

private:
    static int CountOf(const std::vector<TRangeItem> &ranges);
    static void StartIteration(const std::vector<TRangeItem> &ranges, int &rangeIndex, int &next);
    static bool NextOf(const std::vector<TRangeItem> &ranges, int &rangeIndex, int &next, int &result);

    std::vector<TRangeItem> FRowRangeList;
    std::vector<TRangeItem> FColumnRangeList;
    int FColumnsIterationRangeIndex = 0;
    int FColumnsIterationNextColumn = -1;
    int FRowsIterationRangeIndex = 0;
    int FRowsIterationNextRow = -1;
};

using TOLRColEnumerator = TGridRangeInfo::TOLRRangeEnumerator;
using TOLRRowEnumerator = TGridRangeInfo::TOLRRangeEnumerator;
using TOLRColEnumFactory = TGridRangeInfo::TOLRRangeEnumFactory;
using TOLRRowEnumFactory = TGridRangeInfo::TOLRRangeEnumFactory;
