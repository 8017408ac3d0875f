#pragma once

#include "grid/DataGridServices.h"

#include <QList>

#include <algorithm>
#include <memory>
#include <vector>

// A data grid without widgets for tests of the code that drives one through
// IOLDataGridServices. It keeps columns, counts, the current cell and one
// record edit as the contract says, and records what it was asked to do.
// Text is measured as CharWidth pixels per character.
class TFakeDataGrid : public IOLDataGridServices
{
public:
    static constexpr int CharWidth = 7;
    static constexpr int CellMarginHorz = 3;

    struct TAutoSizeCall
    {
        TAutoSizeType Type;
        TAutoSizeUseRows Records;
        int Col;
    };

    TGridMode GridMode = gmBrowse;
    bool AlwaysShowEditor = false;
    int DataRowCount = 0;
    int FixedDataCols = 0;
    int Col = 1;
    int Row = 1;
    int CellMoves = 0;            // SetCol/SetRow calls that moved the cell
    bool EditorMode = false;
    int EditRecord = 0;           // the record in edit, 0 when none
    TEditType EditType = etUpdate;
    QList<TAutoSizeCall> AutoSizeCalls;
    TCellDataHandler OnCellData;
    TFinishRecordEditHandler OnFinishRecordEdit;

    void SetupGrid(int dataColsCount, int dataRowsCount, TGridMode gridMode, bool clearSelections,
                   bool alwaysShowEditor) override
    {
        Q_UNUSED(clearSelections);
        RequireEditFinished();
        FColumns.clear();
        for (int i = 1; i <= dataColsCount; ++i)
            FColumns.push_back(std::make_unique<TColInfo>(i));
        GridMode = gridMode;
        AlwaysShowEditor = alwaysShowEditor;
        DataRowCount = std::max(dataRowsCount, 0);
    }
    TColInfo *GetColInfo(int index, TColIndexType indexType) const override
    {
        Q_UNUSED(indexType);   // no column is ever moved or hidden here
        return index >= 1 && index <= int(FColumns.size()) ? FColumns[size_t(index - 1)].get() : nullptr;
    }
    void SetDataRowCount(int value) override
    {
        RequireEditFinished();
        DataRowCount = std::max(value, 0);
    }
    void SetFixedDataCols(int value) override { FixedDataCols = value; }
    void AutoSize(TAutoSizeType autoSizeType, TAutoSizeUseRows autoSizeRecords, int col) override
    {
        AutoSizeCalls.append({autoSizeType, autoSizeRecords, col});
    }
    int GetTextWidth(const QString &text) const override { return int(text.size()) * CharWidth + 2 * CellMarginHorz; }
    bool EndEdit(bool cancel, TEditContext context) override
    {
        if (EditRecord == 0)
            return true;
        bool allow = true;
        if (OnFinishRecordEdit) {
            TColInfoList copies;
            for (const auto &col : FColumns) {
                copies.push_back(std::make_unique<TColInfo>());
                copies.back()->Assign(*col);
            }
            OnFinishRecordEdit(this, EditType, context, EditRecord, copies, cancel, allow);
        }
        if (!allow && !cancel)
            return false;
        EditRecord = 0;
        for (const auto &col : FColumns) {
            col->Modified = false;
            col->OldEditValue.clear();
            col->NewEditValue.clear();
        }
        return true;
    }
    int GetDataColCount() const override { return int(FColumns.size()); }
    int GetFixedCols() const override { return FixedDataCols + 1; }
    int GetFixedRows() const override { return 1; }
    void SetCol(int value) override
    {
        if (value != Col) {
            Col = value;
            ++CellMoves;
        }
    }
    void SetRow(int value) override
    {
        if (value != Row) {
            Row = value;
            ++CellMoves;
        }
    }
    void SetEditorMode(bool value) override { EditorMode = value; }
    void SetCellDataHandler(TCellDataHandler handler) override { OnCellData = std::move(handler); }
    void SetFinishRecordEditHandler(TFinishRecordEditHandler handler) override
    {
        OnFinishRecordEdit = std::move(handler);
    }

    // ---- what the user would do
    // Opens an edit of `record` (edit modes only), as typing into a row does.
    bool StartEdit(int record, TEditType editType = etUpdate)
    {
        if (GridMode == gmBrowse || EditRecord != 0)
            return false;
        EditRecord = record;
        EditType = editType;
        return true;
    }
    // A cell's value as the grid would ask its owner for it; the empty text
    // without a handler.
    QVariant CellData(int dataCol, int dataRow, bool formatted)
    {
        QVariant value = QString();
        if (OnCellData)
            OnCellData(this, dataCol, dataRow, formatted, value);
        return value;
    }

private:
    void RequireEditFinished()
    {
        if (GridMode != gmBrowse && EditRecord != 0 && !EndEdit(false, ecUser))
            throw EDataGridError(QStringLiteral("Please finish or cancel current edit."));
    }

    std::vector<std::unique_ptr<TColInfo>> FColumns;
};
