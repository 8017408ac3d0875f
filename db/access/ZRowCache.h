#pragma once

#include <QVariant>

#include <vector>

// The rows a data set holds, cell after cell in one array: a held cell costs
// one QVariant (its text or bytes live in the value's own shared buffer).
// Rows are numbered from 0 in fetch order. Owned by one data set and used by
// the thread that uses the data set; not synchronised.
class TZRowCache
{
public:
    void reset(int columnCount);
    int columnCount() const noexcept { return FColumns; }
    int rowCount() const noexcept { return FColumns ? int(FCells.size() / size_t(FColumns)) : FEmptyRows; }

    const QVariant &cell(int row, int column) const { return FCells[size_t(row) * size_t(FColumns) + size_t(column)]; }
    QVariant &cell(int row, int column) { return FCells[size_t(row) * size_t(FColumns) + size_t(column)]; }

    // Moves the values of `row` (columnCount() of them) to the end.
    void appendRow(QVariantList &row);
    void insertRow(int before, const QVariantList &row);
    void removeRow(int row);
    void clear();

private:
    std::vector<QVariant> FCells;
    int FColumns = 0;
    int FEmptyRows = 0;   // rows of a result without columns
};
