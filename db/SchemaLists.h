#pragma once

#include "db/ZConnTypes.h"
#include "db/ZDBStruct.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

// The lists the connection manager hands out about a session's schema: the
// named entries of a table list, and the table dictionary of completion.
// Plain values; used by one thread at a time.

// One name of a table list; Object is null for names that came from a
// pattern request, which gives names only. Objects are shared and never
// changed once listed, so copies of a list are cheap.
struct TSchemaListEntry
{
    QString Name;
    std::shared_ptr<const TSchemaObject> Object;
};
using TSchemaObjectList = QList<TSchemaListEntry>;

// Key -> table description, keys compared ignoring case; enumerates in the
// order of its keys sorted ignoring case. Owns its descriptions.
class TZTableDictionary
{
public:
    int Count() const noexcept { return int(FItems.size()); }
    const QString &KeyAt(int AIndex) const { return FItems.at(size_t(AIndex)).first; }
    TDBTableInfo &At(int AIndex) const { return *FItems.at(size_t(AIndex)).second; }
    // Null when the key is not there.
    TDBTableInfo *Find(const QString &AKey) const;
    bool ContainsKey(const QString &AKey) const { return Find(AKey) != nullptr; }
    QStringList Keys() const;

    // Builds a dictionary from entries in any order: of entries whose keys
    // are equal ignoring case, the first one is kept and the others dropped;
    // the rest are sorted by key ignoring case (equal keys keep their order).
    static std::unique_ptr<TZTableDictionary>
    FromEntries(std::vector<std::pair<QString, std::unique_ptr<TDBTableInfo>>> AEntries);

private:
    std::vector<std::pair<QString, std::unique_ptr<TDBTableInfo>>> FItems;
    QHash<QString, int> FIndex;   // case-folded key -> position
};
