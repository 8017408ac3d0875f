#pragma once

#include "core/settings/MutexUtils.h"
#include "core/settings/StorageInterface.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// A case-insensitive one-to-one map (each key has one value, each value one
// key), kept in one value of the settings store as comma text:
// key 1, value 1, key 2, value 2 ... (an item holding "," or '"' is quoted,
// inner quotes doubled; blanks stay bare; empty map = empty text).
//
// Keys and values compare without regard to letter case (every letter, one
// UTF-16 code unit at a time), so "É" and "é" are the same value. Neither a
// key nor a value is ever empty: adding a pair with an empty value deletes the
// key (as the stored form would), and pairs with an empty side are not loaded.
//
// Storage options:
//   stsoNone     memory only; Load reads nothing.
//   stsoManual   Load reads, Save writes.
//   stsoSynched  Load reads, and every change is re-read, applied and written
//                back at once under the storage lock, so that instances in
//                both programs merge their edits. Memory is not refreshed from
//                the store: another instance's pairs show after the next Load.
// Load, Save and synchronised changes wait at most LockWaitMs for the storage
// lock. When the wait fails, the store is not touched, a log line is written
// and the call returns false; a change stays in memory (so the caller can tell
// the user and nothing typed is lost at once). Store errors raise.
//
// UI thread only.
enum class TOLStorageOption { stsoNone, stsoManual, stsoSynched };
enum class TOLRegKeyOption { strkSingle, strkMultiple };

using TOLPairs = QList<QPair<QString, QString>>;

// The stored form of key/value pairs shared by pair lists and string tables.
QString PairsToCommaText(const TOLPairs &pairs);
// Reads a stored form into pairs; a last item without a partner is dropped.
TOLPairs CommaTextToPairs(const QString &text);
// The lookup form of a key or value: every code unit case-folded on its own,
// so equal texts hash equal and the length never changes.
QString FoldPairText(const QString &text);

class TOLPairList
{
public:
    explicit TOLPairList(IOLStoragePtr storage);

    // Empties the map, records the settings and, unless `storageOption` is
    // stsoNone, reads the stored value. `regKeyOption` is kept; only the
    // single-value form exists. False when the lock wait failed.
    bool Load(const QString &regPath, const QString &regKey, TOLStorageOption storageOption,
              TOLRegKeyOption regKeyOption = TOLRegKeyOption::strkSingle);
    // Writes the map when manual storage is set up (path and name given);
    // otherwise does nothing and returns true. False when the lock wait failed.
    bool Save();

    // Frees `value` from the key that held it, then sets `key` to it. An empty
    // key only frees the value; an empty value deletes the key.
    // False when a synchronised change could not be stored.
    bool AddPair(const QString &key, const QString &value);
    bool DeleteKey(const QString &key);
    bool DeleteKeys(const QStringList &keys);

    QString GetValFromKey(const QString &key) const;
    QString GetKeyFromVal(const QString &value) const;
    // The pairs in order of their keys (letter case ignored).
    TOLPairs InternalDict() const;
    int Count() const { return int(FPairList.size()); }

    TOLStorageOption StorageOption() const { return FStorageOption; }
    TOLRegKeyOption RegKeyOption() const { return FRegKeyOption; }

    // How long Load, Save and synchronised changes wait for the storage lock.
    int LockWaitMs = kRegWriteLockDefaultWaitMs;

private:
    // The bidirectional map itself; the stored form is read into a fresh one
    // for every synchronised change.
    class Dict
    {
    public:
        void clear();
        void add(const QString &key, const QString &value);   // the rule of AddPair
        void remove(const QString &key);
        void loadFrom(const QString &commaText);
        QString commaText() const;
        QString valueOf(const QString &key) const;
        QString keyOf(const QString &value) const;
        TOLPairs pairs() const;
        qsizetype size() const { return FEntries.size(); }

    private:
        QMap<QString, QPair<QString, QString>> FEntries;   // folded key -> (key, value)
        QHash<QString, QString> FKeyOfValue;                // folded value -> folded key
    };

    bool synched() const;
    bool storeChange(const char *what, const std::function<void(Dict &)> &change);

    IOLStoragePtr FStorage;
    TOLRegKeyOption FRegKeyOption = TOLRegKeyOption::strkSingle;
    TOLStorageOption FStorageOption = TOLStorageOption::stsoNone;
    QString FRegPath;
    QString FRegKey;
    Dict FPairList;
};
