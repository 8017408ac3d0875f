#include "db/access/ZRowCache.h"

void TZRowCache::reset(int columnCount)
{
    FCells = std::vector<QVariant>();
    FColumns = columnCount;
    FEmptyRows = 0;
}

void TZRowCache::clear()
{
    reset(FColumns);
}

void TZRowCache::appendRow(QVariantList &row)
{
    if (FColumns == 0) {
        ++FEmptyRows;
        return;
    }
    for (int c = 0; c < FColumns; ++c)
        FCells.push_back(c < row.size() ? std::move(row[c]) : QVariant());
}

void TZRowCache::insertRow(int before, const QVariantList &row)
{
    if (FColumns == 0) {
        ++FEmptyRows;
        return;
    }
    std::vector<QVariant> values(static_cast<size_t>(FColumns));
    for (int c = 0; c < FColumns && c < row.size(); ++c)
        values[static_cast<size_t>(c)] = row.at(c);
    FCells.insert(FCells.begin() + std::ptrdiff_t(before) * FColumns, values.begin(), values.end());
}

void TZRowCache::removeRow(int row)
{
    if (FColumns == 0) {
        --FEmptyRows;
        return;
    }
    const auto first = FCells.begin() + std::ptrdiff_t(row) * FColumns;
    FCells.erase(first, first + FColumns);
}
