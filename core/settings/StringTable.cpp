/*
 * Keeps the table as a list sorted by folded key, so lookups are binary searches and the saved
 * text comes out in order. Changes go through apply, whether they come from SetValue or from
 * loading stored text, so both follow the same folding and deletion rules. RegPath and
 * RegValueName must be set before anything touches the store.
 */
#include "core/settings/StringTable.h"

#include "core/settings/MutexUtils.h"
#include "core/settings/PairList.h"
#include "core/text/TextUtils.h"

#include <algorithm>

TOLStringTable::TOLStringTable(IOLStoragePtr storage)
    : FStorage(std::move(storage))
{
}

QString TOLStringTable::keyToStore(const QString &key) const
{
    return UpperCaseKeys ? AsciiUpperCase(key) : key;
}

qsizetype TOLStringTable::lowerBound(const QString &foldedKey) const
{
    const auto it = std::lower_bound(FEntries.cbegin(), FEntries.cend(), foldedKey,
                                     [](const Entry &e, const QString &f) { return e.Fold < f; });
    return it - FEntries.cbegin();
}

TOLSTAction TOLStringTable::apply(const QString &key, const QString &value)
{
    const QString storedKey = keyToStore(key);
    // Upper-cases only when the option is on and the value holds no double quote.
    const QString storedValue = !UpperCaseValuesWOraCheck || value.contains(u'"') ? value : AsciiUpperCase(value);
    const QString foldedKey = FoldPairText(storedKey);
    // The old entry is removed before the new one goes in, so this position stays right for the
    // insert and a folded key occurs once. The new entry also brings its own spelling of the key.
    const qsizetype at = lowerBound(foldedKey);
    const bool existed = at < FEntries.size() && FEntries.at(at).Fold == foldedKey;
    if (existed)
        FEntries.removeAt(at);
    // The removal above has already done the deleting; an empty value for an unknown key changes
    // nothing.
    if (storedValue.isEmpty())
        return existed ? TOLSTAction::staDeleted : TOLSTAction::staNone;
    FEntries.insert(at, {foldedKey, storedKey, storedValue});
    return existed ? TOLSTAction::staUpdated : TOLSTAction::staAdded;
}

TOLSTAction TOLStringTable::SetValue(const QString &key, const QString &value)
{
    if (StorageOption != TStringTableStorageOption::stsoSynched)
        return apply(key, value);
    TRegWriteLockScope lock;
    // Without the lock, neither the table nor the store is touched.
    if (!lock.Acquired())
        return TOLSTAction::staNone;
    // Starting from the stored text keeps pairs that another program has saved meanwhile; entries
    // held only in memory are dropped.
    SetAllFromString(FStorage->ReadString(RegPath, RegValueName, QString()));
    const TOLSTAction action = apply(key, value);
    FStorage->WriteString(RegPath, RegValueName, GetAllAsString());
    return action;
}

QString TOLStringTable::GetValue(const QString &key) const
{
    const int index = GetKeyIndex(keyToStore(key));
    return index < 0 ? QString() : FEntries.at(index).Txt;
}

QString TOLStringTable::GetKeyByIndex(int index) const
{
    return index >= 0 && index < FEntries.size() ? FEntries.at(index).Key : QString();
}

QString TOLStringTable::GetValByIndex(int index) const
{
    return index >= 0 && index < FEntries.size() ? FEntries.at(index).Txt : QString();
}

int TOLStringTable::GetKeyIndex(const QString &key) const
{
    const QString foldedKey = FoldPairText(key);
    const qsizetype at = lowerBound(foldedKey);
    return at < FEntries.size() && FEntries.at(at).Fold == foldedKey ? int(at) : -1;
}

QString TOLStringTable::GetAllAsString() const
{
    TOLPairs pairs;
    pairs.reserve(FEntries.size());
    for (const Entry &e : FEntries)
        pairs.append({e.Key, e.Txt});
    return PairsToCommaText(pairs);
}

void TOLStringTable::SetAllFromString(const QString &text)
{
    Clear();
    // When two pairs fold to the same key, the later one wins.
    for (const auto &[key, value] : CommaTextToPairs(text))
        apply(key, value);
}

bool TOLStringTable::LoadFromStorage()
{
    TRegWriteLockScope lock;
    if (!lock.Acquired())
        return false;
    SetAllFromString(FStorage->ReadString(RegPath, RegValueName, QString()));
    return true;
}

bool TOLStringTable::SaveToStorage()
{
    TRegWriteLockScope lock;
    if (!lock.Acquired())
        return false;
    FStorage->WriteString(RegPath, RegValueName, GetAllAsString());
    return true;
}
