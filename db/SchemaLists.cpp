/*
 * Builds and searches a dictionary whose keys ignore case. FromEntries drops repeated keys, sorts
 * what is left and then fills a hash of positions, so that Find goes from a folded key straight to
 * its item.
 */
#include "db/SchemaLists.h"

#include <QSet>

#include <algorithm>

TDBTableInfo *TZTableDictionary::Find(const QString &AKey) const
{
    const auto it = FIndex.constFind(AKey.toCaseFolded());
    return it == FIndex.constEnd() ? nullptr : FItems[size_t(*it)].second.get();
}

QStringList TZTableDictionary::Keys() const
{
    QStringList keys;
    keys.reserve(Count());
    for (const auto &item : FItems)
        keys.append(item.first);
    return keys;
}

std::unique_ptr<TZTableDictionary>
TZTableDictionary::FromEntries(std::vector<std::pair<QString, std::unique_ptr<TDBTableInfo>>> AEntries)
{
    auto dict = std::make_unique<TZTableDictionary>();
    QSet<QString> seen;
    for (auto &entry : AEntries) {
        const QString folded = entry.first.toCaseFolded();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        dict->FItems.push_back(std::move(entry));
    }
    std::stable_sort(dict->FItems.begin(), dict->FItems.end(), [](const auto &a, const auto &b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    // Positions are taken after the sort, because earlier ones would point at other items. With
    // keys "b" and "A", "a" gets 0 and "b" gets 1.
    for (int i = 0; i < dict->Count(); ++i)
        dict->FIndex.insert(dict->FItems[size_t(i)].first.toCaseFolded(), i);
    return dict;
}
