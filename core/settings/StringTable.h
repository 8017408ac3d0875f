#pragma once

#include "core/settings/StorageInterface.h"

#include <QList>
#include <QString>

// A key-to-value table sorted by key, looked up without regard to letter case,
// optionally upper-casing keys and values, kept in one value of the settings
// store in the pair list's stored form (core/settings/PairList.h).
//
// Upper-casing folds the ASCII letters only. A value containing a double quote
// (a quoted identifier) keeps its letter case. A pair with an empty value is
// never held: setting one deletes the key.
//
// With StorageOption stsoSynched every SetValue re-reads the stored table,
// applies the change and writes it back under the storage lock, waiting
// without limit. With the other options the owner calls LoadFromStorage and
// SaveToStorage (both under the lock) itself. Store errors raise.
//
// UI thread only.
enum class TOLSTAction { staNone, staAdded, staUpdated, staDeleted };
enum class TStringTableStorageOption { stsoNone, stsoBegEnd, stsoSynched };

class TOLStringTable
{
public:
    explicit TOLStringTable(IOLStoragePtr storage);

    TOLSTAction SetValue(const QString &key, const QString &value);
    QString GetValue(const QString &key) const;

    int Count() const { return int(FEntries.size()); }
    // In sorted key order; empty text for an index out of range.
    QString GetKeyByIndex(int index) const;
    QString GetValByIndex(int index) const;
    // The key's position in sorted order, or -1.
    int GetKeyIndex(const QString &key) const;
    void Clear() { FEntries.clear(); }

    // The stored form, in sorted key order.
    QString GetAllAsString() const;
    // Clears the table and sets every stored pair through the SetValue rule
    // (upper-casing again, pairs with an empty value dropped), without storage.
    void SetAllFromString(const QString &text);

    // Under the storage lock (without limit): read RegValueName of RegPath
    // into the table, or write the table there. False when the lock could not
    // be had (nothing happened).
    bool LoadFromStorage();
    bool SaveToStorage();

    TStringTableStorageOption StorageOption = TStringTableStorageOption::stsoNone;
    bool UpperCaseKeys = true;
    bool UpperCaseValuesWOraCheck = true;
    QString RegPath;
    QString RegValueName;

private:
    struct Entry
    {
        QString Fold;   // the sort and lookup key
        QString Key;
        QString Txt;
    };

    QString keyToStore(const QString &key) const;
    TOLSTAction apply(const QString &key, const QString &value);
    qsizetype lowerBound(const QString &fold) const;

    IOLStoragePtr FStorage;
    QList<Entry> FEntries;   // sorted by Fold
};
