/*
 * Keeps a list of descriptions of a subclass's members and uses it to give defaults, to load and
 * save, and to reach members by name or address. Incoming values, whether defaults, stored texts
 * or setter arguments, pass through convert(), which yields the member's native type before
 * anything is assigned. Saving goes the other way, from the native value through storedText() to
 * the store. The list must be filled before defaults are applied, and the storage lock is held
 * around each load or save.
 */
#include "core/options/OptionsBase.h"

#include "core/text/ConvertUtils.h"
#include "core/crypto/Crypt.h"
#include "core/text/DelimitedText.h"
#include "core/log/Logger.h"
#include "core/settings/MutexUtils.h"
#include "core/format/NumberFormat.h"
#include "core/format/NumberParse.h"
#include "core/text/TextUtils.h"
#include "core/options/ValConvert.h"
#include "platform/SoftAssert.h"

namespace {

// The one copy of the setting for all objects, handed out by reference so that the setter can
// write to it. The constructor copies it, so a later change does not reach objects that already
// exist.
QString &encryptionKeySetting()
{
    static QString key = QStringLiteral("QuillMarrow");
    return key;
}

// Text that is no number gives 0 and raises nothing, so a damaged stored Float loads as 0 and not
// as its default.
double textToFloat(const QString &text)
{
    double value = 0;
    return TryStrToFloat(text, value) ? value : 0;
}

bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}

// Bool is left out on purpose of the callers' tests: convert() treats it separately and refuses it
// for Integer and Float members.
bool isInteger(const QVariant &v)
{
    return v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::UInt;
}

// Being noreturn, it lets the cases of convert() end in a call to it without falling into the next
// case.
[[noreturn]] void fail(const char *message)
{
    throw EStoredOptionError(QString::fromLatin1(message));
}

// Waits without limit end only when the lock file cannot be used at all.
void requireAcquired(const TRegWriteLockScope &lock)
{
    if (!lock.Acquired())
        throw EStoredOptionError(QStringLiteral("The settings lock is not usable."));
}

} // namespace

TStoredOptionsBase::TStoredOptionsBase(IOLStoragePtr storage, const QString &key)
    : FStorage(std::move(storage))
    , FRegKey(key)
    , FEncryptionKey(encryptionKeySetting())
{
}

TStoredOptionsBase::~TStoredOptionsBase() = default;

QString TStoredOptionsBase::StoredOptionsEncryptionKey()
{
    return encryptionKeySetting();
}

void TStoredOptionsBase::SetStoredOptionsEncryptionKey(const QString &key)
{
    encryptionKeySetting() = key;
}

// An enumeration needs its names because convert() checks ordinals against their count; with none,
// every ordinal would be refused.
void TStoredOptionsBase::addField(TOptionField f)
{
    OL_ASSERT(f.Kind != TOptionKind::Enumeration || !f.EnumNames.isEmpty(), return);
    OL_ASSERT(!FFieldsDict.contains(f.Name), return);
    // The index is taken before the push, so the first field gets 0. It also has to come before
    // the move, which may empty f.Name. Indexes stay right when the vector grows, where stored
    // pointers would not.
    FFieldsDict.insert(f.Name, FFields.size());
    FFields.push_back(std::move(f));
}

// Each field has its own try block, unlike SetDefaultValues(), where the first failure ends the
// loop. Members declared after this call would get no default here.
void TStoredOptionsBase::AfterConstruction()
{
    for (const TOptionField &f : FFields) {
        try {
            assign(f, f.DefaultValue);
        } catch (const Exception &) {
            // A default that does not convert leaves its member as it was
            // initialised; the members after it still get theirs.
        }
    }
}

// The reference points into FFields and holds only until another field is added.
const TStoredOptionsBase::TOptionField &TStoredOptionsBase::field(const QString &optionName) const
{
    const auto it = FFieldsDict.constFind(optionName);
    if (it == FFieldsDict.constEnd())
        throw EStoredOptionError(QStringLiteral("Option name [%1] not found.").arg(optionName));
    return FFields[*it];
}

// The cast is there because Address takes a non-const object; only an address is computed and
// nothing is written. Addresses are those of this object's members, so the same member of another
// object is not found.
const TStoredOptionsBase::TOptionField *TStoredOptionsBase::fieldAt(const void *address) const
{
    auto &self = const_cast<TStoredOptionsBase &>(*this);
    for (const TOptionField &f : FFields)
        if (f.Address(self) == address)
            return &f;
    return nullptr;
}

QStringList TStoredOptionsBase::OptionNames() const
{
    QStringList names;
    for (const TOptionField &f : FFields)
        names.append(f.Name);
    return names;
}

// The result has the type that f.Set expects: int for Integer and Enumeration, otherwise bool,
// double, QString or QStringList. Text is judged differently by kind: a bad number becomes 0 for
// Integer and Float, but raises an error for Enumeration.
QVariant TStoredOptionsBase::convert(const TOptionField &f, const QVariant &value) const
{
    const bool text = isText(value);
    const bool integer = isInteger(value);
    const bool boolean = value.typeId() == QMetaType::Bool;
    const bool floating = value.typeId() == QMetaType::Double;
    const bool list = value.typeId() == QMetaType::QStringList;
    switch (f.Kind) {
    case TOptionKind::Integer:
        if (integer)
            return value.toInt();
        if (text)
            return ValStrToIntDef(value.toString(), 0);
        // The fraction is cut off, not rounded: 2.9 gives 2 and -2.9 gives -2.
        if (floating)
            return int(value.toDouble());
        fail("Cannot convert value to Integer.");
    case TOptionKind::Boolean:
        if (boolean)
            return value;
        if (text)
            return OneZeroToBool(value.toString());
        // Compared at 64 bits, since 4294967296 would have only zero bits left in an int and read
        // as false.
        if (integer)
            return value.toLongLong() != 0;
        fail("Cannot convert value to Boolean.");
    case TOptionKind::Enumeration: {
        int ordinal = -1;
        if (integer || boolean) {
            ordinal = value.toInt();
        } else if (text) {
            // Only the ordinal is accepted as text, not the member name that GetString() returns.
            // With three names, "2" passes and "3" fails the range check below.
            if (!IsDigitsOnly(value.toString()) || !ValStrToInt(value.toString(), ordinal))
                fail("Cannot convert value to enumeration.");
        } else {
            fail("Cannot convert value to Boolean.");   // the class library's wording for this case
        }
        // An ordinal that names no member would leave the member undefined.
        if (ordinal < 0 || ordinal >= f.EnumNames.size())
            fail("Cannot convert value to enumeration.");
        return ordinal;
    }
    case TOptionKind::Float:
        if (floating)
            return value;
        if (integer)
            return value.toDouble();
        if (text)
            return textToFloat(value.toString());
        fail("Cannot convert value to Float.");
    case TOptionKind::String:
        if (text)
            return value;
        // Handled before the general toString(), which would write "true" in small letters where
        // GetString() gives "True".
        if (boolean)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        if (floating)
            return FloatToStr(value.toDouble());
        if (list)
            return StringsToSemicolonText(value.toStringList());
        return value.toString();
    case TOptionKind::StringList:
        if (list)
            return value;
        if (text)
            return SemicolonTextToStrings(value.toString());
        fail("Cannot convert value to TStringList.");
    }
    fail("Unsupported field type");
}

// The conversion finishes before Set runs, so a value that is refused leaves the member unchanged.
// LoadFromStorage() relies on this to go on after an error.
void TStoredOptionsBase::assign(const TOptionField &f, const QVariant &value)
{
    f.Set(*this, convert(f, value));
}

// Expects a native value, as Get or convert() gives it. Enumerations are stored by ordinal, so
// reordering an enumeration changes the meaning of values already stored.
QString TStoredOptionsBase::storedText(const TOptionField &f, const QVariant &native) const
{
    switch (f.Kind) {
    case TOptionKind::Boolean:
        return native.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case TOptionKind::Integer:
    case TOptionKind::Enumeration:
        return QString::number(native.toInt());
    case TOptionKind::Float:
        return FloatToStr(native.toDouble());
    case TOptionKind::String:
        return native.toString();
    case TOptionKind::StringList:
        return StringsToSemicolonText(native.toStringList());
    }
    return {};
}

QString TStoredOptionsBase::valueName(const TOptionField &f) const
{
    return f.StorageName.isEmpty() ? f.Name : f.StorageName;
}

// Stops at the first default that does not convert, with the members before it already set.
void TStoredOptionsBase::SetDefaultValues()
{
    for (const TOptionField &f : FFields)
        assign(f, f.DefaultValue);
}

// Goes through the virtual call, so a subclass's own SetDefaultValues() takes part.
void TStoredOptionsBase::RevertToDefaults()
{
    SetDefaultValues();
}

void TStoredOptionsBase::loadField(const TOptionField &f)
{
    const QString name = valueName(f);
    // An absent value leaves the member as it is at the moment, which is the default only if
    // nothing has changed it since.
    if (!FStorage || !FStorage->ValueExists(FRegKey, name))
        return;
    QString text = FStorage->ReadString(FRegKey, name, QString());
    // A text with other characters was stored in clear.
    if (f.Encrypt && IsHexText(text, true))
        text = DecryptString(text, FEncryptionKey);
    assign(f, text);
}

void TStoredOptionsBase::saveField(const TOptionField &f)
{
    if (!FStorage)
        return;
    const QString name = valueName(f);
    const QString current = storedText(f, f.Get(*this));
    QString defaultText;
    bool hasDefault = true;
    // The default is put through the same two conversions as the member, so that differing forms
    // compare equal: a Boolean declared as "true" or as 1 gives "1" either way. A default that
    // does not convert has no text to compare with, and the value is then always written.
    try {
        defaultText = storedText(f, convert(f, f.DefaultValue));
    } catch (const EStoredOptionError &) {
        hasDefault = false;
    }
    // The comparison uses the clear text, before any enciphering. As a value equal to its default
    // is not kept in the store, a new default in a later build applies to it.
    if (hasDefault && current == defaultText)
        FStorage->DeleteValue(FRegKey, name);
    else
        FStorage->WriteString(FRegKey, name, f.Encrypt ? EncryptString(current, FEncryptionKey) : current);
}

void TStoredOptionsBase::LoadFromStorage()
{
    if (!FStorage)
        return;
    // Taken once for the whole loop, so the values are read under a single hold of the lock.
    const TRegWriteLockScope lock;
    if (!lock.Acquired()) {
        Log(QStringLiteral("Options under \"%1\" not loaded: the settings lock is not usable.").arg(FRegKey));
        return;
    }
    for (const TOptionField &f : FFields) {
        try {
            loadField(f);
        } catch (const Exception &e) {
            // Only this member keeps its value; the message names no value.
            Log(QStringLiteral("Option \"%1\" under \"%2\" not loaded: %3").arg(f.Name, FRegKey, e.message()));
        }
    }
}

// There is no catch per field: the first error ends the save, with the fields before it already
// written or deleted.
void TStoredOptionsBase::SaveToStorage()
{
    if (!FStorage)
        return;
    const TRegWriteLockScope lock;
    requireAcquired(lock);
    for (const TOptionField &f : FFields)
        saveField(f);
}

// The name is looked up before the lock is taken, so a wrong name fails without waiting.
// Conversion errors reach the caller here even when loading, while LoadFromStorage() logs them.
void TStoredOptionsBase::oneField(const QString &optionName, void (TStoredOptionsBase::*operation)(const TOptionField &))
{
    if (FRegKey.isEmpty())
        fail("RegKey not set.");
    if (optionName.isEmpty())
        fail("OptionName is empty.");
    const TOptionField &f = field(optionName);
    const TRegWriteLockScope lock;
    requireAcquired(lock);
    (this->*operation)(f);
}

void TStoredOptionsBase::LoadOption(const QString &optionName)
{
    oneField(optionName, &TStoredOptionsBase::loadField);
}

void TStoredOptionsBase::SaveOption(const QString &optionName)
{
    oneField(optionName, &TStoredOptionsBase::saveField);
}

// Passes on the name and not the field, so that the key check and the lock in oneField() apply
// here too.
void TStoredOptionsBase::LoadOption(const void *fieldAddress)
{
    if (const TOptionField *f = fieldAt(fieldAddress))
        LoadOption(f->Name);
}

void TStoredOptionsBase::SaveOption(const void *fieldAddress)
{
    if (const TOptionField *f = fieldAt(fieldAddress))
        SaveOption(f->Name);
}

QString TStoredOptionsBase::GetOptionName(const void *fieldAddress) const
{
    const TOptionField *f = fieldAt(fieldAddress);
    if (!f)
        fail("Invalid field address passed to GetOptionName.");
    return f->Name;
}

bool TStoredOptionsBase::GetBoolean(const QString &optionName) const
{
    const TOptionField &f = field(optionName);
    if (f.Kind != TOptionKind::Boolean)
        throw EStoredOptionError(QStringLiteral("Option field [%1] is not a boolean.").arg(optionName));
    return f.Get(*this).toBool();
}

// The member need not be a Boolean: true becomes "True" in a String and ordinal 1 in an
// enumeration, while Integer, Float and StringList members raise an error.
void TStoredOptionsBase::SetBoolean(const QString &optionName, bool value)
{
    assign(field(optionName), value);
}

int TStoredOptionsBase::GetInteger(const QString &optionName) const
{
    const TOptionField &f = field(optionName);
    switch (f.Kind) {
    case TOptionKind::Integer:
    case TOptionKind::Enumeration:
    case TOptionKind::Boolean:
        return f.Get(*this).toInt();
    default:
        throw EStoredOptionError(QStringLiteral("Option field [%1] is not an integer.").arg(optionName));
    }
}

// Any kind but StringList takes an integer: a Boolean becomes true for every value but 0, and an
// enumeration checks the range.
void TStoredOptionsBase::SetInteger(const QString &optionName, int value)
{
    assign(field(optionName), value);
}

QString TStoredOptionsBase::GetString(const QString &optionName) const
{
    const TOptionField &f = field(optionName);
    const QVariant v = f.Get(*this);
    switch (f.Kind) {
    case TOptionKind::Integer:
        return QString::number(v.toInt());
    case TOptionKind::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TOptionKind::Enumeration:
        // value() gives an empty string for an ordinal without a name, which a member assigned
        // directly can hold.
        return f.EnumNames.value(v.toInt());
    case TOptionKind::Float:
        return FloatToStr(v.toDouble());
    case TOptionKind::String:
        return v.toString();
    case TOptionKind::StringList:
        break;
    }
    throw EStoredOptionError(QStringLiteral("Field \"%1\" has unsupported type (%2)").arg(optionName, QStringLiteral("tkClass")));
}

void TStoredOptionsBase::SetString(const QString &optionName, const QString &value)
{
    assign(field(optionName), value);
}

// Changes made through the reference bypass convert() and reach the store only with the next save.
QStringList &TStoredOptionsBase::GetStringList(const QString &optionName)
{
    const TOptionField &f = field(optionName);
    if (f.Kind != TOptionKind::StringList)
        fail("Field is not a TStringList.");
    // The cast from void * is valid only because the check above has shown the member to be a
    // QStringList.
    return *static_cast<QStringList *>(f.Address(*this));
}
