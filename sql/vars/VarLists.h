#pragma once

#include <QString>

#include <memory>
#include <utility>
#include <vector>

// A list of texts that each own an object, as the variable manager keeps its
// variables: lookups ignore letter case; a sorted list keeps its keys in
// order (ignoring case) and ignores a second entry with the same key, an
// unsorted one keeps the order of adding and allows repeats. Deleting an
// entry destroys its object.
// A plain member of its owner; not synchronised; lookups are linear.
template <typename T>
class TOwnedStringList
{
public:
    explicit TOwnedStringList(bool sorted) : FSorted(sorted) {}

    int Count() const noexcept { return int(FItems.size()); }
    bool IsEmpty() const noexcept { return FItems.empty(); }
    const QString &Key(int index) const { return FItems.at(size_t(index)).first; }
    T *Object(int index) const { return FItems.at(size_t(index)).second.get(); }

    // The first entry of that key, -1 when none.
    int IndexOf(const QString &key) const
    {
        for (size_t i = 0; i < FItems.size(); ++i) {
            if (FItems[i].first.compare(key, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    }
    T *Find(const QString &key) const
    {
        const int index = IndexOf(key);
        return index < 0 ? nullptr : Object(index);
    }

    // The index of the new entry; in a sorted list that already holds the
    // key, the index of that entry (the object given is destroyed).
    int Add(const QString &key, std::unique_ptr<T> object)
    {
        if (!FSorted) {
            FItems.emplace_back(key, std::move(object));
            return int(FItems.size()) - 1;
        }
        size_t at = 0;
        while (at < FItems.size()) {
            const int order = FItems[at].first.compare(key, Qt::CaseInsensitive);
            if (order == 0)
                return int(at);
            if (order > 0)
                break;
            ++at;
        }
        FItems.emplace(FItems.begin() + std::ptrdiff_t(at), key, std::move(object));
        return int(at);
    }

    void Delete(int index) { FItems.erase(FItems.begin() + index); }
    void Clear() { FItems.clear(); }

private:
    bool FSorted;
    std::vector<std::pair<QString, std::unique_ptr<T>>> FItems;
};
