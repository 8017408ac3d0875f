#pragma once

#include "grid/ColInfo.h"
#include "platform/Exception.h"

#include <QString>
#include <QVariant>

#include <functional>

// A refused data-grid operation ("Please finish or cancel current edit.",
// "Attempt to delete the insert row.").
class EDataGridError : public Exception
{
public:
    using Exception::Exception;
};

// What the SQL side (variables and the bind-parameter editor) asks of a data
// grid, without widgets: the data grid (grid/DataGrid.h) implements it, and
// tests of those callers may put a double in its place.
//
// Numbering: data columns and records count from 1; column 0 of the grid is
// its own row-header column, so GetFixedCols() is the fixed data columns plus
// one. GetColInfo gives null outside 1..count, never raises.
//
// Editing: while a record is in edit (gmEdit, gmEditInsert), SetDataRowCount
// and SetupGrid first end that edit; when the owner refuses, they raise
// EDataGridError "Please finish or cancel current edit.". EndEdit is true when
// the edit ended, also when none was open; an owner that clears `allow` in the
// finish handler keeps the record in edit.
//
// Handlers: the cell handler is the only source of cell values (a null
// QVariant is a database NULL); the finish handler gets copies of the columns,
// freed after the call. A second Set... replaces the handler; an empty one
// removes it.
//
// Ownership: the columns belong to the grid and live until the next
// SetupGrid. UI thread only.
class IOLDataGridServices
{
public:
    using TCellDataHandler =
        std::function<void(IOLDataGridServices *sender, int dataCol, int dataRow, bool formatted, QVariant &value)>;
    using TFinishRecordEditHandler =
        std::function<void(IOLDataGridServices *sender, TEditType editType, TEditContext context, int recordNumber,
                           const TColInfoList &colList, bool wasCanceled, bool &allow)>;

    virtual ~IOLDataGridServices() = default;

    // Fresh columns numbered 1..dataColsCount (left aligned, not read-only,
    // unsorted, no edit state), the row count and the mode. Selections are
    // cleared when asked, else those still valid are kept.
    virtual void SetupGrid(int dataColsCount, int dataRowsCount, TGridMode gridMode, bool clearSelections,
                           bool alwaysShowEditor) = 0;
    virtual TColInfo *GetColInfo(int index, TColIndexType indexType) const = 0;
    virtual void SetDataRowCount(int value) = 0;
    // The first `value` data columns stay in place when scrolling.
    virtual void SetFixedDataCols(int value) = 0;
    // Column widths from captions and/or data; asrAll measures every row
    // (its cost grows with rows times columns), asrVisible the rows shown.
    // col -1: every column.
    virtual void AutoSize(TAutoSizeType autoSizeType, TAutoSizeUseRows autoSizeRecords, int col) = 0;
    // Width of a text in the grid's font plus twice the horizontal cell margin.
    virtual int GetTextWidth(const QString &text) const = 0;
    virtual bool EndEdit(bool cancel, TEditContext context) = 0;
    virtual int GetDataColCount() const = 0;
    virtual int GetFixedCols() const = 0;
    virtual int GetFixedRows() const = 0;
    // Move the current cell (grid coordinates); nothing happens when it is
    // there already.
    virtual void SetCol(int value) = 0;
    virtual void SetRow(int value) = 0;
    // Shows the cell editor (its text not selected) or hides it.
    virtual void SetEditorMode(bool value) = 0;

    virtual void SetCellDataHandler(TCellDataHandler handler) = 0;
    virtual void SetFinishRecordEditHandler(TFinishRecordEditHandler handler) = 0;
};
