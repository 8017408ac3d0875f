#pragma once

#include "core/options/ColorNames.h"
#include "core/options/FontText.h"
#include "core/settings/StorageInterface.h"
#include "platform/Exception.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

// A broken precondition of the options framework, raised with its fixed
// message ("BaseOptionHandler not initialized.", ...).
class EAssertionFailed : public Exception
{
public:
    using Exception::Exception;
};

// One registered option: a text value with a text default.
class TSingleOption
{
public:
    QString Name;
    QString AltKeyName;      // stored under this name instead of Name when set
    QString DefaultValue;
    QString Value;
    QString EncryptionKey;   // when set, the stored form is EncryptString(Value, key)
    bool ShouldBeLoaded = true;
    bool ShouldBeStored = true;
    bool Modified = false;

    // Value enciphered with EncryptionKey, or Value itself without a key.
    QString GetEncryptedValue() const;
    // The value name in the store.
    const QString &StorageName() const { return AltKeyName.isEmpty() ? Name : AltKeyName; }
};

// A set of named text options kept in memory and persisted as string values
// of one section (RegKey + "\" + RegSection) of the settings store. A subclass
// registers its options in SetupOptions (and usually loads them there).
//
// Names are matched without regard to letter case; the first registration of
// a name stands. Values are text; the typed getters read Booleans ("1"/"0",
// false for "", "0" and "false" in any case), integers (the class library's
// integer rules, else the caller's default), colours (a number or a colour
// name, else 0), font styles, font texts and comma-text lists, and never raise.
//
// Storage: a value equal to its default (letter case ignored) is deleted
// rather than written. Whole loads and saves wait at most 10000 ms for the
// storage lock and are skipped when the wait fails (logged). The first save
// after a skipped load writes only the options whose Modified flag is set
// and reads the others from the store, so
// that options still at their defaults never delete the user's stored values
// and no change made in this run is lost; later loads and saves are whole
// again. Resets and single writes wait without limit. Store and cipher errors pass to the caller after the lock is
// released; a handler without store, key or section raises EAssertionFailed
// "BaseOptionHandler not initialized." on its first store access.
//
// UI thread only. The getters touch memory only (a sorted map lookup).
class TBaseOptionHandler
{
public:
    // A handler that cannot load or save (see above).
    TBaseOptionHandler();
    // Raises EAssertionFailed "Options RegKey can not end with a \ char." for
    // a key ending with "\".
    TBaseOptionHandler(IOLStoragePtr storage, const QString &appRegKey, const QString &appOptionsRegSection);
    virtual ~TBaseOptionHandler();
    TBaseOptionHandler(const TBaseOptionHandler &) = delete;
    TBaseOptionHandler &operator=(const TBaseOptionHandler &) = delete;

    const IOLStoragePtr &Storage() const { return FStorage; }
    const QString &RegKey() const { return FRegKey; }
    void SetRegKey(const QString &regKey);
    const QString &RegSection() const { return FRegSection; }
    // Set by every SetOption that assigns a value; never cleared.
    bool Modified() const { return FModified; }

    virtual void SetupOptions() = 0;
    // Deletes the whole stored section (also values of no registered option),
    // frees every option and runs SetupOptions again, all under the storage
    // lock (re-entrant).
    virtual void ResetOptions();
    // Reads every loadable option; a missing stored value resets it to its
    // default. Modified flags are not touched.
    virtual void LoadFromStorage();
    // Writes (or deletes) every storable option; with `onlyIfModified`, only
    // when the handler's Modified flag is set. No flag is cleared.
    virtual void SaveToStorage(bool onlyIfModified);
    // Writes or deletes one option's stored value (under its storage name).
    virtual void WriteSingleOptionToStorage(const QString &optionName);

    // Assigns when `forceSet` or the text differs exactly (letter case
    // counts), setting the option's and the handler's Modified; with
    // `saveNow` the option is written (or deleted) at once, changed or not.
    // An unregistered name does nothing at all.
    void SetOption(const QString &optionName, const QString &optionValue, bool forceSet = false, bool saveNow = false);
    void SetOption(const QString &optionName, const char *optionValue, bool forceSet = false, bool saveNow = false);
    void SetOption(const QString &optionName, bool optionValue, bool forceSet = false, bool saveNow = false);
    void SetOption(const QString &optionName, int optionValue, bool forceSet = false, bool saveNow = false);

    bool Exists(const QString &optionName) const;
    // Value or default text; empty for an unregistered name.
    QString GetOption(const QString &optionName) const;
    QString GetOptionDefault(const QString &optionName) const;

    bool GetBooleanOption(const QString &optionName) const;
    int GetIntegerOption(const QString &optionName, int optionDefault) const;
    TColor GetColorOption(const QString &optionName) const;
    // Exactly "Bold" or "1", "Italic" or "2", "Bold Italic" or "3"; anything
    // else is the empty set.
    TFontStyles GetFontStyleOption(const QString &optionName) const;
    // The comma-text items, each trimmed of blanks, joined by `separator`.
    QString GetMultiLineOptionWithSep(const QString &optionName, const QString &separator) const;
    // Applies the font text to `font` as far as its fields convert, then
    // calls `fontChanged` once (when given), whatever happened.
    void SetFontFromOption(const QString &optionName, TFontDesc &font,
                           const std::function<void()> &fontChanged = {}) const;
    // The list's items from the option's comma text (value or default).
    void FillListOption(const QString &optionName, QStringList &listToFill) const;
    void FillListOptionDefault(const QString &optionName, QStringList &listToFill) const;

    // Clears every option's Modified (not the handler's).
    void ClearAllModifiedFlags();
    bool GetOptionModifiedFlag(const QString &optionName) const;

    // "-debug": file-open errors show their full detail.
    bool Debug = false;
    // The page the options dialog opens on.
    QString CurrentPageName;

protected:
    // Registers one option; a name registered before (in any letter case) is
    // left as it is. An empty `initialValue` starts the option at its default.
    void AddOption(const QString &name, const QString &defaultValue, const QString &initialValue = QString(),
                   bool shouldBeLoaded = true, bool shouldBeStored = true, const QString &altKeyName = QString(),
                   const QString &encryptionKey = QString());

private:
    TSingleOption *find(const QString &optionName) const;
    QString sectionKey(const QString &section) const;
    void DeleteOptionSection(const QString &section);
    QString ReadOptionValue(const QString &section, const QString &name, const QString &defaultValue);
    void DeleteOptionValue(const QString &section, const QString &name);
    void WriteOptionValue(const QString &section, const QString &name, const QString &value);
    void storeOne(const TSingleOption &option);
    void lockUnusable(const QString &what) const;

    IOLStoragePtr FStorage;
    QString FRegKey;
    QString FRegSection;
    // Keyed by the upper-cased name: sorted, letter case ignored.
    std::map<QString, std::unique_ptr<TSingleOption>> FOptions;
    bool FModified = false;
    bool FLoadSkipped = false;
};
