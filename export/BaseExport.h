#pragma once

#include "grid/DataGridUtils.h"
#include "platform/Exception.h"

#include <QString>

#include <memory>
#include <vector>

class IOLGridInterface;

// A refused export: the message is for the user.
class EExportError : public Exception
{
public:
    using Exception::Exception;
};

// Base of every grid writer: the grid, the cells of it to export and whether
// the headings go out. Writers are one-shot objects: the caller sets the
// properties, calls the concrete writer's own Execute once and frees it.
//
// Range: SetGrid keeps the interface and, when no range has been set, builds
// a range of its own over the whole grid (rows 1..GetRowCount, columns
// 1..GetColCount), which the writer frees. SetRangeInfo frees such an owned
// range and takes the given one without owning it; the caller keeps it alive
// until Execute has returned. Set the range before the grid, so that no full
// range is built for nothing.
//
// Walk: column ranges and row ranges in the order they were added, each from
// its start to its end; a range whose end lies before its start contributes
// nothing, overlapping ranges give their shared numbers twice. Rows are
// visited only when the grid's GetDataRowCount is above 0. Numbers are the
// grid's display numbers (1-based; row 0 is the heading row).
//
// The grid is not owned: it outlives the writer. UI thread only.
class TBaseExport
{
public:
    TBaseExport();
    virtual ~TBaseExport();
    TBaseExport(const TBaseExport &) = delete;
    TBaseExport &operator=(const TBaseExport &) = delete;

    IOLGridInterface *Grid() const { return FGrid; }
    void SetGrid(IOLGridInterface *grid);
    TGridRangeInfo *RangeInfo() const { return FRangeInfo; }
    void SetRangeInfo(TGridRangeInfo *rangeInfo);
    // True when RangeInfo was built by SetGrid and is freed with the writer.
    bool OwnsRangeInfo() const { return FOwnedRange != nullptr; }

    // Collect timings into StatusText (the live spreadsheet writer).
    bool DebugMode = false;
    // Left by the writer for the caller's status message.
    QString StatusText;
    bool ExportHeaders = true;

protected:
    // Raises when Execute is called without a grid or a range (a caller's
    // mistake, reported rather than exporting nothing as if it worked).
    void CheckReady() const;
    // The exported display columns, in export order.
    std::vector<int> ExportColumns() const;
    // Calls `visit(row)` for every exported row, in export order, when the
    // grid has data rows.
    template<typename Visit>
    void ForEachExportRow(Visit &&visit) const;
    // How many rows ForEachExportRow visits.
    int ExportRowCount() const;
    // The formatted cell text; a null value gives the empty text.
    QString CellText(int col, int row) const;

private:
    bool HasDataRows() const;

    IOLGridInterface *FGrid = nullptr;
    TGridRangeInfo *FRangeInfo = nullptr;
    std::unique_ptr<TGridRangeInfo> FOwnedRange;
};

template<typename Visit>
void TBaseExport::ForEachExportRow(Visit &&visit) const
{
    if (!HasDataRows())
        return;
    const int ranges = FRangeInfo->GetNumRowRanges();
    for (int i = 1; i <= ranges; ++i) {
        int first = 0;
        int last = -1;
        FRangeInfo->GetRowRange(i, first, last);
        for (int row = first; row <= last; ++row)
            visit(row);
    }
}
