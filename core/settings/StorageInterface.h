#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// The settings store: a tree of absolute key paths ("\Software\Olvarin\Skarvel2\Options"),
// each key holding named text values. Everything that keeps settings uses it
// through IOLStorage only; the application manager picks the implementation at
// start-up (TRegStorage or TSQLiteStorage) and hands out shared pointers.
//
// Values are text. Booleans are stored as "1"/"0" and read as false for "",
// "0" and "false" (any case), true for any other text; integers as decimal
// text, a text that does not convert reading as the caller's default.
//
// Thread rules: a store object is used by one thread at a time (the UI thread).
// Multi-value work that another program may interleave takes the storage lock
// (core/settings/MutexUtils.h) first.

enum class TStorageSource { rsWinRegistry, rsSQLite };

class IOLStorage
{
public:
    virtual ~IOLStorage() = default;

    virtual TStorageSource GetSource() const = 0;
    virtual bool KeyExists(const QString &key) = 0;
    virtual bool ValueExists(const QString &key, const QString &name) = 0;
    // Clears `names`, then adds the value names of the key.
    virtual void GetValueNames(const QString &key, QStringList &names) = 0;
    // The value, or `defaultValue` when the key or the value is missing.
    virtual QString ReadString(const QString &key, const QString &name, const QString &defaultValue) = 0;
    // Creates the key when needed.
    virtual void WriteString(const QString &key, const QString &name, const QString &value) = 0;

    bool ReadBool(const QString &key, const QString &name, bool defaultValue);
    void WriteBool(const QString &key, const QString &name, bool value);
    int ReadInteger(const QString &key, const QString &name, int defaultValue);
    void WriteInteger(const QString &key, const QString &name, int value);

    // The same path and name in the machine-wide hive (administrator policies).
    virtual QString ReadStringHKLM(const QString &key, const QString &name, const QString &defaultValue) = 0;
    virtual void DeleteKey(const QString &key) = 0;
    virtual void DeleteValue(const QString &key, const QString &name) = 0;
    // Adds one line per value of the key (with a key ending in "\*", also of
    // every key below it): key path, value name and value, each field quoted
    // when it holds a comma, a double quote, CR or LF (StorageDumpLine).
    // Clears `lines` first unless `append`. Raises EOLKeyPathError for a bad key.
    virtual void GetKeyData(const QString &key, QStringList &lines, bool append) = 0;
};

using IOLStoragePtr = std::shared_ptr<IOLStorage>;

// One line of a key dump. Both stores write the same form, so a value holding
// a line break stays one record when the dump is read back as CSV.
QString StorageDumpLine(const QString &key, const QString &name, const QString &value);

// Splits "<key>\*" into the key and whether the dump goes below it.
struct TKeyDumpRequest
{
    QString Key;
    bool Recursive = false;
};
TKeyDumpRequest ParseKeyDumpRequest(const QString &key);
