/*
 * Implements a case-insensitive one-to-one map and its comma-text form in a settings store. Dict
 * holds two tables, entries by folded key and folded keys by folded value, which have to change
 * together for lookups in both directions to agree. Changes go to the in-memory Dict first; in
 * synchronised mode storeChange then applies the same change to a fresh copy read from the store
 * and writes that back under the storage lock. Load has to come before Save or a synchronised
 * change, since it records the path, name and mode they use.
 */
#include "core/settings/PairList.h"

#include "core/text/SplitUtils.h"
#include "core/text/TextUtils.h"

#include <QtDebug>

namespace {

QString commaItem(const QString &item)
{
    // Blanks alone do not call for quotes. An item such as a"b becomes "a""b".
    if (!item.contains(u',') && !item.contains(u'"'))
        return item;
    return QuotedStr(item, u'"');
}

} // namespace

QString FoldPairText(const QString &text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0, n = text.size(); i < n; ++i)
        dst[i] = text.at(i).toCaseFolded();
    return out;
}

QString PairsToCommaText(const TOLPairs &pairs)
{
    QStringList items;
    items.reserve(pairs.size() * 2);
    for (const auto &pair : pairs)
        items << commaItem(pair.first) << commaItem(pair.second);
    return items.join(u',');
}

TOLPairs CommaTextToPairs(const QString &text)
{
    QStringList items;
    SplitCommaText(text, items);
    TOLPairs pairs;
    for (qsizetype i = 0; i + 1 < items.size(); i += 2)
        pairs.append({items.at(i), items.at(i + 1)});
    return pairs;
}

void TOLPairList::Dict::clear()
{
    FEntries.clear();
    FKeyOfValue.clear();
}

void TOLPairList::Dict::add(const QString &key, const QString &value)
{
    if (value.isEmpty()) {
        remove(key);
        return;
    }
    // With a=1 and b=2, adding a=2 first drops b, the holder of 2, then the old pair of a, and
    // leaves a=2 alone.
    const QString foldedValue = FoldPairText(value);
    const auto holder = FKeyOfValue.constFind(foldedValue);
    // The entry goes first, as holder points into FKeyOfValue and would not survive the removal
    // that follows.
    if (holder != FKeyOfValue.constEnd())
        FEntries.remove(*holder);
    FKeyOfValue.remove(foldedValue);
    if (key.isEmpty())
        return;
    // Also clears the reverse link of the key's old value, which a plain overwrite in FEntries
    // would leave behind.
    remove(key);
    const QString foldedKey = FoldPairText(key);
    FEntries.insert(foldedKey, {key, value});
    FKeyOfValue.insert(foldedValue, foldedKey);
}

void TOLPairList::Dict::remove(const QString &key)
{
    const auto it = FEntries.find(FoldPairText(key));
    if (it == FEntries.end())
        return;
    // Has to precede the erase, which would invalidate the iterator the value is read from.
    FKeyOfValue.remove(FoldPairText(it->second));
    FEntries.erase(it);
}

void TOLPairList::Dict::loadFrom(const QString &commaText)
{
    clear();
    // From "a,1,b,1,a,2" the pair of b is skipped because 1 is taken, and a ends with 2.
    for (const auto &[key, value] : CommaTextToPairs(commaText)) {
        // A repeated value keeps its first pair; a repeated key its last value.
        if (key.isEmpty() || value.isEmpty() || FKeyOfValue.contains(FoldPairText(value)))
            continue;
        add(key, value);
    }
}

QString TOLPairList::Dict::commaText() const
{
    return PairsToCommaText(pairs());
}

QString TOLPairList::Dict::valueOf(const QString &key) const
{
    const auto it = FEntries.constFind(FoldPairText(key));
    return it == FEntries.constEnd() ? QString() : it->second;
}

QString TOLPairList::Dict::keyOf(const QString &value) const
{
    const auto holder = FKeyOfValue.constFind(FoldPairText(value));
    // Goes through FEntries to return the key as it was given, since FKeyOfValue holds just the
    // folded form.
    return holder == FKeyOfValue.constEnd() ? QString() : FEntries.value(*holder).first;
}

TOLPairs TOLPairList::Dict::pairs() const
{
    TOLPairs out;
    out.reserve(FEntries.size());
    for (const auto &entry : FEntries)
        out.append(entry);
    return out;
}

TOLPairList::TOLPairList(IOLStoragePtr storage)
    : FStorage(std::move(storage))
{
}

bool TOLPairList::Load(const QString &regPath, const QString &regKey, TOLStorageOption storageOption,
                       TOLRegKeyOption regKeyOption)
{
    FPairList.clear();
    // Recorded before the lock wait, so changes in synchronised mode can still reach the store
    // after a failed load.
    FRegPath = regPath;
    FRegKey = regKey;
    FStorageOption = storageOption;
    FRegKeyOption = regKeyOption;
    if (storageOption == TOLStorageOption::stsoNone)
        return true;
    const bool done = ExecuteWithRegWriteLock(
        [this] { FPairList.loadFrom(FStorage->ReadString(FRegPath, FRegKey, QString())); }, LockWaitMs);
    if (!done)
        qWarning().noquote() << "Pair list" << FRegPath << FRegKey << "not loaded: the settings lock was busy";
    return done;
}

bool TOLPairList::Save()
{
    // Synchronised mode returns here too, since its changes are written as they happen.
    if (FRegPath.isEmpty() || FRegKey.isEmpty() || FStorageOption != TOLStorageOption::stsoManual)
        return true;
    const bool done = ExecuteWithRegWriteLock(
        [this] { FStorage->WriteString(FRegPath, FRegKey, FPairList.commaText()); }, LockWaitMs);
    if (!done)
        qWarning().noquote() << "Pair list" << FRegPath << FRegKey << "not saved: the settings lock was busy";
    return done;
}

bool TOLPairList::synched() const
{
    return FStorageOption == TOLStorageOption::stsoSynched && !FRegPath.isEmpty() && !FRegKey.isEmpty();
}

bool TOLPairList::storeChange(const char *what, const std::function<void(Dict &)> &change)
{
    // Re-read under the lock, so that what other instances stored meanwhile
    // survives; memory keeps its own view.
    const bool done = ExecuteWithRegWriteLock(
        [&] {
            Dict stored;
            stored.loadFrom(FStorage->ReadString(FRegPath, FRegKey, QString()));
            // The change runs on the stored pairs, not on FPairList, so pairs added by another
            // instance are written back and not lost.
            change(stored);
            FStorage->WriteString(FRegPath, FRegKey, stored.commaText());
        },
        LockWaitMs);
    if (!done)
        qWarning().noquote() << "Pair list" << FRegPath << FRegKey << "- the settings lock was busy;"
                             << what << "is kept in memory only";
    return done;
}

bool TOLPairList::AddPair(const QString &key, const QString &value)
{
    FPairList.add(key, value);
    if (!synched())
        return true;
    return storeChange("an added pair", [&](Dict &stored) { stored.add(key, value); });
}

bool TOLPairList::DeleteKey(const QString &key)
{
    FPairList.remove(key);
    if (!synched())
        return true;
    return storeChange("a deleted pair", [&](Dict &stored) { stored.remove(key); });
}

bool TOLPairList::DeleteKeys(const QStringList &keys)
{
    for (const QString &key : keys)
        FPairList.remove(key);
    if (!synched())
        return true;
    // One call for the whole batch means one lock wait and one rewrite, however many keys are
    // given.
    return storeChange("deleted pairs", [&](Dict &stored) {
        for (const QString &key : keys)
            stored.remove(key);
    });
}

QString TOLPairList::GetValFromKey(const QString &key) const
{
    return FPairList.valueOf(key);
}

QString TOLPairList::GetKeyFromVal(const QString &value) const
{
    return FPairList.keyOf(value);
}

TOLPairs TOLPairList::InternalDict() const
{
    return FPairList.pairs();
}
