#pragma once

#include "grid/DataGridInterface.h"
#include "platform/Exception.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

// A grid interface over a small table of cells for the export tests. Columns
// and rows count from 1; GetCellData gives the cell as stored (a null QVariant
// is a null cell) whatever `formatted` says, GetInsertStmtText the column's
// insert value and quoting. A cell function replaces the table for large
// grids. FailAtRow makes every cell read of that row raise.
class FakeGrid : public IOLGridInterface
{
public:
    struct Column
    {
        QString Heading;
        TAlignment Alignment = taLeftJustify;
        TOLInterfaceDataType DataType = idtString;
        bool QuoteInsert = true;
    };

    QList<Column> Columns;
    QList<QList<QVariant>> Rows;
    // When set, the cells (and the row count) come from here instead of Rows.
    std::function<QVariant(int col, int row)> Cell;
    int RowCount = 0;             // with Cell
    int DataRowCountOverride = -1;
    int FailAtRow = 0;
    int CellReads = 0;

    FakeGrid() = default;
    FakeGrid(QList<Column> columns, QList<QList<QVariant>> rows) : Columns(std::move(columns)), Rows(std::move(rows)) {}

    bool IsTransposed() override { return false; }
    QFont GetGridFont() override { return QFont(); }
    int GetRowCount() override { return Cell ? RowCount : int(Rows.size()); }
    int GetDataRowCount() override { return DataRowCountOverride >= 0 ? DataRowCountOverride : GetRowCount(); }
    int GetColCount() override { return int(Columns.size()); }
    int GetColWidths(int) override { return 64; }
    TAlignment GetColAlignment(int col) override { return Columns.at(col - 1).Alignment; }
    QString GetHeading(int col) override { return Columns.at(col - 1).Heading; }
    TAlignment GetHeadingAlignment(int) override { return taLeftJustify; }
    TOLInterfaceDataType GetColDataType(int col) override { return Columns.at(col - 1).DataType; }
    int GetColMaxLength(int, int) override { return 0; }
    QVariant GetCellData(int col, int row, bool) override { return read(col, row); }
    QString GetCellText(int col, int row) override { return read(col, row).toString(); }
    QString GetFieldName(int col) override { return Columns.at(col - 1).Heading; }
    QVariant GetInsertStmtText(int col, int row, bool &doQuoting) override
    {
        if (!Columns.at(col - 1).QuoteInsert)
            doQuoting = false;
        return read(col, row);
    }

private:
    QVariant read(int col, int row)
    {
        ++CellReads;
        if (row == FailAtRow)
            throw Exception(QStringLiteral("The connection was lost while row %1 was fetched.").arg(row));
        return Cell ? Cell(col, row) : Rows.at(row - 1).at(col - 1);
    }
};
