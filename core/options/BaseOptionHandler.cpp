/*
 * Keeps options as text in a map and moves them to and from one section of the settings store.
 * SetOption changes memory and marks the option and the handler as modified; loads, saves and
 * single writes then go through sectionKey, which refuses an incomplete handler, and through a
 * lock shared with other programs. The raw read, write and delete helpers take no lock themselves.
 * FLoadSkipped links a load that could not get the lock to the next save, which then merges with
 * the store instead of overwriting it.
 */
#include "core/options/BaseOptionHandler.h"

#include "core/text/CaseUtils.h"
#include "core/text/ConvertUtils.h"
#include "core/crypto/Crypt.h"
#include "core/text/DelimitedText.h"
#include "core/log/Logger.h"
#include "core/settings/MutexUtils.h"
#include "core/text/TextUtils.h"
#include "core/options/ValConvert.h"

namespace {

// Applies to LoadFromStorage and SaveToStorage alone; the other lock scopes are made without a
// limit.
constexpr int WholeLoadSaveWaitMs = 10000;

// Per code unit, so that a name never changes length.
QString foldKey(const QString &name)
{
    // Registration and lookup both pass through here, so "TabSize" and "tabsize" meet at the key
    // "TABSIZE".
    return ApplyCaseChange(ccUpper, name);
}

const TCharSet &blanks()
{
    // Covers character 0 up to and including the space, so tabs and line breaks are trimmed too.
    static const TCharSet set = TCharSet().addRange(0, u' ');
    return set;
}

} // namespace

QString TSingleOption::GetEncryptedValue() const
{
    return EncryptionKey.isEmpty() ? Value : EncryptString(Value, EncryptionKey);
}

TBaseOptionHandler::TBaseOptionHandler() = default;

// Registers no options: SetupOptions is still pure virtual while this constructor runs, so it has
// to be called once the derived object is complete.
TBaseOptionHandler::TBaseOptionHandler(IOLStoragePtr storage, const QString &appRegKey,
                                       const QString &appOptionsRegSection)
    : FStorage(std::move(storage))
    , FRegSection(appOptionsRegSection)
{
    SetRegKey(appRegKey);
}

TBaseOptionHandler::~TBaseOptionHandler() = default;

// Changes the path only and leaves the options in memory alone. An empty key is accepted here and
// refused by sectionKey on the first store access.
void TBaseOptionHandler::SetRegKey(const QString &regKey)
{
    // sectionKey adds the separator itself, so a trailing one would be doubled in the path.
    if (regKey.endsWith(u'\\'))
        throw EAssertionFailed(QStringLiteral("Options RegKey can not end with a \\ char."));
    FRegKey = regKey;
}

void TBaseOptionHandler::AddOption(const QString &name, const QString &defaultValue, const QString &initialValue,
                                   bool shouldBeLoaded, bool shouldBeStored, const QString &altKeyName,
                                   const QString &encryptionKey)
{
    const QString key = foldKey(name);
    // Running SetupOptions twice without clearing the map therefore keeps current values, defaults
    // and flags.
    if (FOptions.count(key))
        return;
    auto option = std::make_unique<TSingleOption>();
    option->Name = name;
    option->AltKeyName = altKeyName;
    option->DefaultValue = defaultValue;
    // An empty initial text cannot be told from none, so an option can start empty only if its
    // default is empty.
    option->Value = initialValue.isEmpty() ? defaultValue : initialValue;
    option->EncryptionKey = encryptionKey;
    option->ShouldBeLoaded = shouldBeLoaded;
    option->ShouldBeStored = shouldBeStored;
    FOptions.emplace(key, std::move(option));
}

// The pointer stays valid while other options are added, but not beyond ResetOptions, which frees
// the options.
TSingleOption *TBaseOptionHandler::find(const QString &optionName) const
{
    const auto it = FOptions.find(foldKey(optionName));
    return it == FOptions.end() ? nullptr : it->second.get();
}

// Builds the path, so key "A" and section "B" give "A\B", and doubles as the check for a usable
// handler. Some callers use it for the check alone and drop the result.
QString TBaseOptionHandler::sectionKey(const QString &section) const
{
    if (!FStorage || FRegKey.isEmpty() || section.isEmpty())
        throw EAssertionFailed(QStringLiteral("BaseOptionHandler not initialized."));
    return FRegKey + u'\\' + section;
}

void TBaseOptionHandler::DeleteOptionSection(const QString &section)
{
    const QString key = sectionKey(section);
    const TRegWriteLockScope lock;
    if (!lock.Acquired())
        return lockUnusable(QStringLiteral("section not deleted"));
    FStorage->DeleteKey(key);
}

// Like the delete and write helpers below, relies on its caller to hold the storage lock.
QString TBaseOptionHandler::ReadOptionValue(const QString &section, const QString &name, const QString &defaultValue)
{
    const QString key = sectionKey(section);
    if (name.isEmpty())
        throw EAssertionFailed(QStringLiteral("BaseOptionHandler not initialized."));
    return FStorage->ReadString(key, name, defaultValue);
}

void TBaseOptionHandler::DeleteOptionValue(const QString &section, const QString &name)
{
    const QString key = sectionKey(section);
    if (name.isEmpty())
        throw EAssertionFailed(QStringLiteral("BaseOptionHandler not initialized."));
    FStorage->DeleteValue(key, name);
}

void TBaseOptionHandler::WriteOptionValue(const QString &section, const QString &name, const QString &value)
{
    const QString key = sectionKey(section);
    if (name.isEmpty())
        throw EAssertionFailed(QStringLiteral("BaseOptionHandler not initialized."));
    FStorage->WriteString(key, name, value);
}

// The comparison uses the plain value, before any enciphering. With the default "Bold", a value
// "bold" is deleted and comes back as "Bold" on the next load. ShouldBeStored is not tested here;
// that is left to the callers.
void TBaseOptionHandler::storeOne(const TSingleOption &option)
{
    if (option.Value.compare(option.DefaultValue, Qt::CaseInsensitive) == 0)
        DeleteOptionValue(FRegSection, option.StorageName());
    else
        WriteOptionValue(FRegSection, option.StorageName(), option.GetEncryptedValue());
}

void TBaseOptionHandler::lockUnusable(const QString &what) const
{
    // A wait without limit fails only when the lock file cannot be used.
    Log(QStringLiteral("Options of \"%1\" %2: the settings lock is not usable.").arg(FRegSection, what));
}

// The lock is held from the deletion to the end of SetupOptions, so no other program that honours
// it can write in between. SetupOptions may load and so take the lock again, which is why it must
// be re-entrant.
void TBaseOptionHandler::ResetOptions()
{
    const TRegWriteLockScope lock;
    if (!lock.Acquired())
        return lockUnusable(QStringLiteral("not reset"));
    // A handler without a section has nothing stored and is only reset in memory; sectionKey would
    // raise for it. Deleting comes before clearing, so a store error leaves the options in memory
    // intact.
    if (!FRegSection.isEmpty())
        DeleteOptionSection(FRegSection);
    FOptions.clear();
    SetupOptions();
}

void TBaseOptionHandler::LoadFromStorage()
{
    // Called for its check only; the returned path is not needed.
    sectionKey(FRegSection);   // a handler without store or key fails before waiting
    const TRegWriteLockScope lock(WholeLoadSaveWaitMs);
    if (!lock.Acquired()) {
        // Tells the next SaveToStorage that memory does not reflect the store. The options keep
        // the values they had.
        FLoadSkipped = true;
        Log(QStringLiteral("Options of \"%1\" not loaded: the settings were locked by another program.")
                .arg(FRegSection));
        return;
    }
    // A value that is not stored reads back as this marker, which no stored
    // text can be: only texts really read are deciphered.
    const QString missing(QChar(0));
    for (auto &[key, option] : FOptions) {
        if (!option->ShouldBeLoaded)
            continue;
        if (option->EncryptionKey.isEmpty()) {
            option->Value = ReadOptionValue(FRegSection, option->StorageName(), option->DefaultValue);
        } else {
            const QString stored = ReadOptionValue(FRegSection, option->StorageName(), missing);
            // The default is plain text and must not go through DecryptString, so a missing value
            // has to be told apart from a stored one before deciphering.
            option->Value = stored == missing ? option->DefaultValue : DecryptString(stored, option->EncryptionKey);
        }
    }
    // Reached only when the loop has finished; an exception on the way leaves the flag as it was.
    FLoadSkipped = false;
}

void TBaseOptionHandler::SaveToStorage(bool onlyIfModified)
{
    // The handler's flag is never cleared, so after the first assignment in a run this test no
    // longer holds back a save.
    if (onlyIfModified && !FModified)
        return;
    sectionKey(FRegSection);
    const TRegWriteLockScope lock(WholeLoadSaveWaitMs);
    if (!lock.Acquired()) {
        Log(QStringLiteral("Options of \"%1\" not saved: the settings were locked by another program.")
                .arg(FRegSection));
        // The values and flags stay in memory, so a later save can still write them.
        return;
    }
    if (FLoadSkipped) {
        // The options never got the stored values: writing them all would
        // replace what the user had stored by defaults. The options changed
        // in this run are written; the others take the stored values now.
        const QString missing(QChar(0));
        // Example: TabSize has the default "2" and the user stored "4". After a skipped load
        // memory holds "2", and a whole save would see the default and delete the "4". Here the
        // unmodified option reads "4" instead, while one set in this run is written.
        for (const auto &[key, option] : FOptions) {
            if (option->Modified) {
                // A modified option that may not be stored, such as a forced policy, keeps its
                // value in memory and is neither written nor read.
                if (option->ShouldBeStored)
                    storeOne(*option);
            } else if (option->ShouldBeLoaded) {
                const QString stored = ReadOptionValue(FRegSection, option->StorageName(), missing);
                if (stored == missing)
                    option->Value = option->DefaultValue;
                else
                    option->Value = option->EncryptionKey.isEmpty() ? stored : DecryptString(stored, option->EncryptionKey);
            }
        }
        // Cleared only after the loop, so if a store or cipher error interrupts it the next save
        // merges again.
        FLoadSkipped = false;
        Log(QStringLiteral("Options of \"%1\" saved after a skipped load: the options changed in this run were "
                           "written, the others read.")
                .arg(FRegSection));
        return;
    }
    for (const auto &[key, option] : FOptions)
        if (option->ShouldBeStored)
            storeOne(*option);
}

// An unknown name returns before the check, so it raises nothing even on a handler without a
// store. ShouldBeStored is not consulted: the caller asked for this option by name.
void TBaseOptionHandler::WriteSingleOptionToStorage(const QString &optionName)
{
    const TSingleOption *option = find(optionName);
    if (!option)
        return;
    sectionKey(FRegSection);
    const TRegWriteLockScope lock;
    if (!lock.Acquired())
        return lockUnusable(QStringLiteral("\"%1\" not written").arg(optionName));
    // Under the same storage name as whole loads and saves use.
    storeOne(*option);
}

void TBaseOptionHandler::SetOption(const QString &optionName, const QString &optionValue, bool forceSet, bool saveNow)
{
    TSingleOption *option = find(optionName);
    if (!option)
        return;
    // Forcing an equal value still marks the option as modified, which decides whether a save
    // after a skipped load writes it or replaces it with the stored text.
    if (forceSet || option->Value != optionValue) {
        option->Value = optionValue;
        option->Modified = true;
        FModified = true;
    }
    if (saveNow)
        WriteSingleOptionToStorage(optionName);
}

// Without this overload a string literal would pick the bool one, because the built-in
// pointer-to-bool conversion is preferred to building a QString, and the option would become "1".
void TBaseOptionHandler::SetOption(const QString &optionName, const char *optionValue, bool forceSet, bool saveNow)
{
    SetOption(optionName, QString::fromUtf8(optionValue), forceSet, saveNow);
}

void TBaseOptionHandler::SetOption(const QString &optionName, bool optionValue, bool forceSet, bool saveNow)
{
    SetOption(optionName, optionValue ? QStringLiteral("1") : QStringLiteral("0"), forceSet, saveNow);
}

void TBaseOptionHandler::SetOption(const QString &optionName, int optionValue, bool forceSet, bool saveNow)
{
    SetOption(optionName, QString::number(optionValue), forceSet, saveNow);
}

bool TBaseOptionHandler::Exists(const QString &optionName) const
{
    return find(optionName) != nullptr;
}

QString TBaseOptionHandler::GetOption(const QString &optionName) const
{
    const TSingleOption *option = find(optionName);
    // Empty text may also be the value of a registered option; Exists tells the two apart.
    return option ? option->Value : QString();
}

QString TBaseOptionHandler::GetOptionDefault(const QString &optionName) const
{
    const TSingleOption *option = find(optionName);
    return option ? option->DefaultValue : QString();
}

bool TBaseOptionHandler::GetBooleanOption(const QString &optionName) const
{
    return OneZeroToBool(GetOption(optionName));
}

int TBaseOptionHandler::GetIntegerOption(const QString &optionName, int optionDefault) const
{
    // The fallback is the caller's argument, not the default the option was registered with.
    return ValStrToIntDef(GetOption(optionName), optionDefault);
}

TColor TBaseOptionHandler::GetColorOption(const QString &optionName) const
{
    const QString text = GetOption(optionName);
    TColor color = 0;
    // Digits are taken as the colour number itself, so "255" gives 255; digits that do not
    // convert, for instance because they overflow, give 0 and are not tried as a name.
    if (IsDigitsOnly(text)) {
        int number = 0;
        return ValStrToInt(text, number) ? number : 0;
    }
    return TryStringToColor(text, color) ? color : 0;
}

// Unlike option names, the texts are compared with their letter case, so "bold" yields the empty
// set.
TFontStyles TBaseOptionHandler::GetFontStyleOption(const QString &optionName) const
{
    const QString text = GetOption(optionName);
    if (text == u"Bold" || text == u"1")
        return fsBold;
    if (text == u"Italic" || text == u"2")
        return fsItalic;
    if (text == u"Bold Italic" || text == u"3")
        return fsBold | fsItalic;
    return 0;
}

QString TBaseOptionHandler::GetMultiLineOptionWithSep(const QString &optionName, const QString &separator) const
{
    QStringList items = CommaTextToStrings(GetOption(optionName));
    // Trims the ends of each item only: "SUM " and " MAX" with the separator "|" become "SUM|MAX",
    // while the blanks inside "IS NOT NULL" stay.
    for (QString &item : items)
        item = TrimChars(item, blanks(), tsBoth);
    return items.join(separator);
}

void TBaseOptionHandler::SetFontFromOption(const QString &optionName, TFontDesc &font,
                                           const std::function<void()> &fontChanged) const
{
    ApplyFontText(GetOption(optionName), font);
    if (fontChanged)
        fontChanged();
}

// Replaces the list's former contents instead of adding to them.
void TBaseOptionHandler::FillListOption(const QString &optionName, QStringList &listToFill) const
{
    listToFill = CommaTextToStrings(GetOption(optionName));
}

// Reads the registered default and ignores the current value, so a caller can show the original
// list without resetting the option.
void TBaseOptionHandler::FillListOptionDefault(const QString &optionName, QStringList &listToFill) const
{
    listToFill = CommaTextToStrings(GetOptionDefault(optionName));
}

// Since the handler's flag stays set, SaveToStorage(true) still writes afterwards. If the last
// load was skipped, clearing the flags makes the next save replace these changes with the stored
// values.
void TBaseOptionHandler::ClearAllModifiedFlags()
{
    for (auto &[key, option] : FOptions)
        option->Modified = false;
}

bool TBaseOptionHandler::GetOptionModifiedFlag(const QString &optionName) const
{
    const TSingleOption *option = find(optionName);
    return option && option->Modified;
}
