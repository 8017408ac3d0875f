#pragma once

#include "platform/Exception.h"
#include "platform/SqliteDb.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The registry of this platform: a tree of keys holding named, typed values,
// kept in one SQLite file per hive.
//
//   CurrentUser   $XDG_CONFIG_HOME/Olvarin/registry.db, or $OLVARIN_HKCU;
//                 created on first use, user-only (folder 0700, file 0600).
//   LocalMachine  /etc/xdg/Olvarin/registry.db, or $OLVARIN_HKLM; opened
//                 read-only, an administrator writes it (keep it in the
//                 default rollback-journal mode so that readers need no write
//                 access to its folder). A missing file is an empty hive.
//
// Key paths are relative to the hive's root; one leading "\" is allowed and
// ignored, the root is "" (or "\"). A path with an empty component ("a\\b",
// "a\") names no key. Key and value names compare without regard to letter
// case (every letter, one UTF-16 code unit at a time, locale-independent) and
// keep the case they were created with. A key may be empty; the empty value
// name is the key's default value.
//
// Every call is one SQLite transaction, and writers wait up to 5 s for another
// process's writer, so the two programs may read and write one hive at the same
// time. Nothing is cached between calls: a value written by the other program
// is seen by the next call.
//
// Failures never raise: reads report "missing", writes return false, and
// lastError() says why (the hive could not be opened, the disk is full, the
// hive is read-only ...). A damaged file is left untouched: see open().
//
// Thread rules: an object and its connection belong to one thread at a time;
// open one object per thread that needs the registry.
class Registry
{
public:
    enum class Hive { CurrentUser, LocalMachine };
    enum class Access { ReadOnly, ReadWrite };

    // Windows' own type numbers, so that exported data keeps its meaning.
    enum class ValueType { String = 1, ExpandString = 2, DWord = 4 };

    struct Value
    {
        ValueType Type = ValueType::String;
        QString Text;        // String and ExpandString (never expanded here)
        quint32 Number = 0;  // DWord

        static Value string(const QString &text) { return {ValueType::String, text, 0}; }
        static Value dword(quint32 number) { return {ValueType::DWord, QString(), number}; }
        bool isString() const { return Type == ValueType::String || Type == ValueType::ExpandString; }
    };

    // All values and direct sub-keys of one key, read in one transaction;
    // names in the case they were created with, in no particular order.
    struct KeyData
    {
        QList<QPair<QString, Value>> Values;
        QStringList SubKeys;
    };

    // Opens the hive's file (CurrentUser read-write, LocalMachine read-only).
    explicit Registry(Hive hive);
    // Opens a hive file by name; ReadWrite is how an administrator (or a test)
    // fills a machine-wide hive. Such a file keeps SQLite's rollback journal,
    // so that users who cannot write its folder can still read it.
    Registry(const QString &file, Access access);

    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    // The file behind a hive, after the environment overrides.
    static QString hiveFile(Hive hive);

    const QString &fileName() const { return FFile; }
    const QString &lastError() const { return FLastError; }

    // Opens the hive now (every call opens it when needed). False when it
    // cannot, or when a hive opened for writing takes no write (the file is
    // read-only to this process: it is still read); lastError() says why. A
    // file found damaged (not a database, or a broken one) is never opened
    // again by this object, so nothing is written into it.
    bool open();

    bool keyExists(const QString &key);
    // Creates the key and its missing parents. True when the key exists afterwards.
    bool createKey(const QString &key);
    // Removes the key with every key and value below it. True when it existed
    // and is gone; the root cannot be deleted.
    bool deleteKey(const QString &key);

    // Nothing when the key does not exist.
    std::optional<KeyData> readKey(const QString &key);
    std::optional<QStringList> valueNames(const QString &key);
    std::optional<QStringList> subKeyNames(const QString &key);

    // Nothing when the key or the value does not exist.
    std::optional<Value> readValue(const QString &key, const QString &name);
    bool valueExists(const QString &key, const QString &name);

    // Creates the key when needed. True when the value was stored.
    bool writeValue(const QString &key, const QString &name, const Value &value);
    bool writeString(const QString &key, const QString &name, const QString &text)
    {
        return writeValue(key, name, Value::string(text));
    }
    // True when the value existed and is gone.
    bool deleteValue(const QString &key, const QString &name);

private:
    struct Path
    {
        bool Valid = false;
        QStringList Parts;  // as given
        QString Fold;       // folded, components joined by "\", "" for the root
    };

    static Path parse(const QString &key);
    bool ensureOpen();
    bool ensureWritable();
    bool fail(const QString &what, const Exception &e);
    bool fail(const QString &text);
    bool existsIn(const Path &path);
    void createIn(const Path &path);
    QString displayPath(const QString &fold);

    QString FFile;
    Access FAccess;
    bool FUserHive = false;  // the current user's own hive: write-ahead log
    SqliteDb FDb;
    bool FOpenTried = false;
    bool FMissing = false;  // a read-only hive whose file does not exist
    QString FLastError;
    QString FDamage;  // why the file was found damaged; empty while it was not
};

// Raised by callers that read a value as a string when it holds another type;
// the message names the value.
class ERegistryException : public Exception
{
public:
    using Exception::Exception;
};
