#pragma once

#include "core/settings/StorageInterface.h"
#include "platform/Registry.h"

// IOLStorage over the current user's registry hive (platform/Registry.h).
//
// Every operation checks its key with CheckAbsoluteKeyPath first (raising
// EOLKeyPathError) and is one transaction of the hive, so the other program's
// writes are seen at once. Beyond IOLStorage:
// - ValueExists creates a missing key (it opens the key for writing);
// - DeleteKey removes the keys below too;
// - ReadString of a value that is not a string raises ERegistryException;
// - GetKeyData leaves out every key whose path ends in "\Toolbars" and all
//   below it, lists a key's values (sorted by name, letter case ignored)
//   before its sub-keys (sorted likewise), and dumps a non-string value as "";
// - a write that the hive refuses (disk full, unwritable file) is logged and
//   otherwise lost, as callers expect writes not to raise.
// Not for simultaneous use by two threads.
class TRegStorage : public IOLStorage
{
public:
    TRegStorage();

    const QString &FileName() const { return FReg.fileName(); }
    // Why the hive cannot be opened (a damaged file: it is then left
    // untouched, and every write of the store is lost), or that it opens for
    // reading only (it is read; every write is lost); empty when it opens.
    QString OpenError();

    TStorageSource GetSource() const override { return TStorageSource::rsWinRegistry; }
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
    void dumpKey(const QString &path, bool recursive, QStringList &lines);

    Registry FReg;
};
