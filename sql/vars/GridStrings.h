#pragma once

#include "platform/Exception.h"

#include <QString>
#include <QStringList>

#include <vector>

// A wrong row width given to TGridStrings::AddRow.
class EGridStringsError : public Exception
{
public:
    using Exception::Exception;
};

// A small table of text cells with a column count fixed at creation: the
// rows the bind-parameter editor shows and edits. Columns and rows count
// from 0. Any thread, one at a time.
class TGridStrings
{
public:
    explicit TGridStrings(int colCount) : FColCount(colCount < 0 ? 0 : colCount) {}

    // Appends a row; raises "Incorrect number of columns in AddRow" for a row
    // of another width than ColCount().
    void AddRow(const QStringList &rowStrings);
    // The cell's text; empty for a column or row outside the table.
    QString GetCell(int col, int row) const;
    // Replaces one cell; a cell outside the table is left alone.
    void SetCell(int col, int row, const QString &value);
    int ColCount() const { return FColCount; }
    int RowCount() const { return int(FGs.size()); }
    void Clear() { FGs.clear(); }

private:
    int FColCount;
    std::vector<QStringList> FGs;
};
