#pragma once

#include "platform/Exception.h"

#include <QHash>
#include <QString>

#include <utility>
#include <vector>

// A dictionary from text keys to values that keeps the order in which entries
// were added; positions are positions in that order. Keys compare exactly
// (case-sensitive). Adding a key that is already there keeps the first entry.
// The value type may own (std::unique_ptr) or point (raw pointer).
// A plain value of its owner; not synchronised.
template <typename T>
class TOLOrderedDict
{
public:
    int Count() const noexcept { return int(FItems.size()); }

    // Raises Exception for a position outside the dictionary.
    T &At(int index)
    {
        checkIndex(index);
        return FItems[size_t(index)].second;
    }
    const T &At(int index) const
    {
        checkIndex(index);
        return FItems[size_t(index)].second;
    }
    const QString &KeyAt(int index) const
    {
        checkIndex(index);
        return FItems[size_t(index)].first;
    }

    // Null when the key is not there.
    T *Find(const QString &key)
    {
        const auto it = FIndex.constFind(key);
        return it == FIndex.constEnd() ? nullptr : &FItems[size_t(*it)].second;
    }
    const T *Find(const QString &key) const
    {
        const auto it = FIndex.constFind(key);
        return it == FIndex.constEnd() ? nullptr : &FItems[size_t(*it)].second;
    }
    bool Contains(const QString &key) const { return FIndex.contains(key); }

    // False, and `value` dropped, when the key is already there.
    bool Add(const QString &key, T value)
    {
        if (FIndex.contains(key))
            return false;
        FIndex.insert(key, int(FItems.size()));
        FItems.emplace_back(key, std::move(value));
        return true;
    }

    void Clear()
    {
        FIndex.clear();
        FItems.clear();
    }

private:
    void checkIndex(int index) const
    {
        if (index < 0 || index >= Count())
            throw Exception(QStringLiteral("Position %1 is outside the list of %2 entries.").arg(index).arg(Count()));
    }

    std::vector<std::pair<QString, T>> FItems;
    QHash<QString, int> FIndex;
};
