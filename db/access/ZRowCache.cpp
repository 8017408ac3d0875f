#include "db/access/ZRowCache.h"

void TZRowCache::reset(int columnCount)
{
    FBlocks.clear();
    FColumns = columnCount;
    FRows = 0;
}

void TZRowCache::addRowSpace()
{
    if ((size_t(FRows) & blockMask) == 0 && FColumns > 0 && size_t(FRows) >> blockShift >= FBlocks.size())
        FBlocks.push_back(std::make_unique<QVariant[]>(blockRows * size_t(FColumns)));
    ++FRows;
}

void TZRowCache::appendRow(QVariantList &row)
{
    addRowSpace();
    if (FColumns == 0)
        return;
    const int last = FRows - 1;
    const int n = qMin(FColumns, int(row.size()));
    for (int c = 0; c < n; ++c)
        cell(last, c) = std::move(row[c]);
}

void TZRowCache::insertRow(int before, const QVariantList &row)
{
    addRowSpace();
    for (int r = FRows - 1; r > before; --r) {
        for (int c = 0; c < FColumns; ++c)
            cell(r, c) = std::move(cell(r - 1, c));
    }
    for (int c = 0; c < FColumns; ++c)
        cell(before, c) = c < row.size() ? row.at(c) : QVariant();
}

void TZRowCache::removeRow(int row)
{
    for (int r = row; r + 1 < FRows; ++r) {
        for (int c = 0; c < FColumns; ++c)
            cell(r, c) = std::move(cell(r + 1, c));
    }
    for (int c = 0; c < FColumns; ++c)
        cell(FRows - 1, c) = QVariant();
    --FRows;
}
