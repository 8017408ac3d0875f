#pragma once

#include <QVariant>

#include <memory>
#include <vector>

// The rows a data set holds: one QVariant per cell (its text or bytes live in
// the value's own shared buffer), kept in blocks of rows so that growing never
// moves the cells already held. Rows are numbered from 0 in fetch order.
// Owned by one data set and used by the thread that uses the data set; not
// synchronised.
class TZRowCache
{
public:
    void reset(int columnCount);
    void clear() { reset(FColumns); }
    int columnCount() const noexcept { return FColumns; }
    int rowCount() const noexcept { return FRows; }

    const QVariant &cell(int row, int column) const
    {
        return FBlocks[size_t(row) >> blockShift][(size_t(row) & blockMask) * size_t(FColumns) + size_t(column)];
    }
    QVariant &cell(int row, int column)
    {
        return FBlocks[size_t(row) >> blockShift][(size_t(row) & blockMask) * size_t(FColumns) + size_t(column)];
    }

    // Moves the values of `row` (columnCount() of them) to the end.
    void appendRow(QVariantList &row);
    // Editing: cost grows with the rows after the place.
    void insertRow(int before, const QVariantList &row);
    void removeRow(int row);

private:
    static constexpr size_t blockShift = 10;
    static constexpr size_t blockRows = size_t(1) << blockShift;
    static constexpr size_t blockMask = blockRows - 1;

    void addRowSpace();

    std::vector<std::unique_ptr<QVariant[]>> FBlocks;
    int FColumns = 0;
    int FRows = 0;
};
