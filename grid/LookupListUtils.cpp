#include "grid/LookupListUtils.h"

void TLookupList::AddPair(const QString &key, const QString &value)
{
    FPairs.push_back({key, value});
}

void TLookupList::ClearList()
{
    FPairs.clear();
}

bool TLookupList::ContainsKey(const QString &key) const
{
    for (const TLookupPair &pair : FPairs) {
        if (pair.Key == key)
            return true;
    }
    return false;
}

int TLookupList::GetKeyIndex(const QString &key) const
{
    for (int i = 0; i < Count(); ++i) {
        if (FPairs[size_t(i)].Key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TLookupList::GetValIndex(const QString &value) const
{
    for (int i = Count() - 1; i >= 0; --i) {
        if (FPairs[size_t(i)].Value == value)
            return i;
    }
    return -1;
}

QString TLookupList::GetValFromKey(const QString &key) const
{
    for (auto it = FPairs.rbegin(); it != FPairs.rend(); ++it) {
        if (it->Key == key)
            return it->Value;
    }
    return {};
}

QString TLookupList::GetKeyFromVal(const QString &value) const
{
    const int index = GetValIndex(value);
    return index < 0 ? QString() : FPairs[size_t(index)].Key;
}
