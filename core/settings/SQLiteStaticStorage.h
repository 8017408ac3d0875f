#pragma once

#include "core/settings/StorageInterface.h"
#include "platform/SqliteDb.h"

// IOLStorage over one SQLite file, "<dir>/<baseFileName>.db", for portable
// installations. One table OlRegistry (OlKey, OlName, OlValue; key and name
// compare ignoring ASCII letter case) and a view OlRegView over it.
//
// Differences from TRegStorage, on purpose:
// - a key exists only while it holds a value (no empty keys);
// - DeleteKey removes the values of that very key only, not of keys below it;
// - only GetKeyData checks the key path; ReadStringHKLM always gives the default;
// - GetKeyData leaves no key out, and orders by key, then name.
//
// Two programs may use one file at once: each statement waits up to 5 s for the
// other's write. When the file cannot be opened (unwritable folder, not a
// database) the store runs without it: reads give defaults, writes do nothing,
// and IsOpen()/OpenError() tell start-up so that it can tell the user once
// (a log line is written too). An SQLite error during an operation raises
// SqliteError. A folder that cannot be created raises Exception from the
// constructor, or, with TMissingFolder::RunWithoutFile, leaves the store
// without its file as above. Files and folders made here are user-only.
// Used by one thread at a time.
class TSQLiteStorage : public IOLStorage
{
public:
    enum class TMissingFolder { Raise, RunWithoutFile };

    TSQLiteStorage(const QString &dir, const QString &baseFileName,
                   TMissingFolder missingFolder = TMissingFolder::Raise);

    bool IsOpen() const { return FDB.isOpen(); }
    const QString &FileName() const { return FFileName; }
    // Why the file could not be opened, or that it opened for reading only
    // (it is then read, and every write raises); empty when it is open.
    const QString &OpenError() const { return FOpenError; }

    TStorageSource GetSource() const override { return TStorageSource::rsSQLite; }
    bool KeyExists(const QString &key) override;
    bool ValueExists(const QString &key, const QString &name) override;
    void GetValueNames(const QString &key, QStringList &names) override;
    QString ReadString(const QString &key, const QString &name, const QString &defaultValue) override;
    void WriteString(const QString &key, const QString &name, const QString &value) override;
    QString ReadStringHKLM(const QString &key, const QString &name, const QString &defaultValue) override;
    void DeleteKey(const QString &key) override;
    void DeleteValue(const QString &key, const QString &name) override;
    void GetKeyData(const QString &key, QStringList &lines, bool append) override;

private:
    void open();
    void noFile(const QString &error);

    SqliteDb FDB;
    QString FFileName;
    QString FOpenError;
};
