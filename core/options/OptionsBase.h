#pragma once

#include "core/settings/StorageInterface.h"
#include "platform/Exception.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <type_traits>
#include <vector>

// Raised by stored options objects with the fixed messages of their
// conversions and accessors ("Cannot convert value to Integer.", ...).
class EStoredOptionError : public Exception
{
public:
    using Exception::Exception;
};

// An options record written as a class: each option is a typed member of a
// subclass, declared with its default, the value name it is stored under and
// whether its stored form is enciphered. All values live under one settings
// key; access by name serves dialogs that bind controls to options by name.
//
// A subclass declares its members in its constructor with DeclareOption and
// then calls AfterConstruction(), which sets every member to its default
// (a default that does not convert leaves that member as it was initialised).
//
// Member kinds: int, bool, double, QString, QStringList and enumerations
// (declared with their member names; stored as the decimal ordinal). Stored
// texts: Booleans "1"/"0", numbers in decimal, string lists as semicolon
// text. Booleans are read with the program's common rule (false for "", "0"
// and "false" in any letter case). A value equal to its default (exact
// comparison) is deleted rather than written.
//
// Loads, saves and single-option loads and saves take the storage lock
// without limit. A whole load goes on past a value it cannot convert: that
// member keeps its value and the problem is logged (no value is logged).
// Saving errors pass to the caller. An object without a store (a "detached"
// one, to read defaults) never reads or writes.
//
// Enciphered members use the module's key (StoredOptionsEncryptionKey); this
// hides values from a casual look, it is no protection against anyone who
// has the program. UI thread only.
class TStoredOptionsBase
{
public:
    // `storage` may be null (detached). `key` is the absolute key of all values.
    TStoredOptionsBase(IOLStoragePtr storage, const QString &key);
    virtual ~TStoredOptionsBase();
    TStoredOptionsBase(const TStoredOptionsBase &) = delete;
    TStoredOptionsBase &operator=(const TStoredOptionsBase &) = delete;

    const IOLStoragePtr &Storage() const { return FStorage; }
    const QString &RegKey() const { return FRegKey; }

    // Every member to its declared default; conversion errors pass to the caller.
    virtual void SetDefaultValues();
    void RevertToDefaults();
    virtual void LoadFromStorage();
    virtual void SaveToStorage();

    // One member by name. Raise "RegKey not set.", "OptionName is empty." or
    // "Option name [<name>] not found." first.
    void LoadOption(const QString &optionName);
    void SaveOption(const QString &optionName);
    // One member by its address in this object; nothing for an address that
    // holds no declared option.
    void LoadOption(const void *fieldAddress);
    void SaveOption(const void *fieldAddress);
    // Raises "Invalid field address passed to GetOptionName." for an address
    // that holds no declared option.
    QString GetOptionName(const void *fieldAddress) const;

    bool GetBoolean(const QString &optionName) const;
    void SetBoolean(const QString &optionName, bool value);
    // An int member, or an enumeration's (or Boolean's) ordinal.
    int GetInteger(const QString &optionName) const;
    void SetInteger(const QString &optionName, int value);
    // Numbers in decimal, enumerations and Booleans by member name, text as
    // it is; a string list raises "Field "<name>" has unsupported type (tkClass)".
    QString GetString(const QString &optionName) const;
    void SetString(const QString &optionName, const QString &value);
    // The member itself (owned by this object).
    QStringList &GetStringList(const QString &optionName);

    // The declared names in declaration order.
    QStringList OptionNames() const;

    // The key of enciphered members: a configuration value of this module,
    // "QuillMarrow" unless changed. Read by each object when it is made.
    static QString StoredOptionsEncryptionKey();
    static void SetStoredOptionsEncryptionKey(const QString &key);

protected:
    enum class TOptionKind { Integer, Boolean, Enumeration, Float, String, StringList };

    // Declares a member. `defaultValue` may be text, a Boolean or an integer
    // (an enumeration's ordinal); it goes through the conversion table.
    template <class Derived, class T>
    void DeclareOption(T Derived::*member, const QString &name, const QVariant &defaultValue,
                       const QString &storageName = QString(), bool encrypt = false,
                       const QStringList &enumNames = QStringList());

    // Call last in the subclass constructor.
    void AfterConstruction();

private:
    struct TOptionField
    {
        QString Name;
        TOptionKind Kind;
        QVariant DefaultValue;
        QString StorageName;
        bool Encrypt = false;
        QStringList EnumNames;
        std::function<void *(TStoredOptionsBase &)> Address;
        std::function<QVariant(const TStoredOptionsBase &)> Get;        // the member's native value
        std::function<void(TStoredOptionsBase &, const QVariant &)> Set; // a native value
    };

    void addField(TOptionField field);
    const TOptionField &field(const QString &optionName) const;
    const TOptionField *fieldAt(const void *address) const;
    QVariant convert(const TOptionField &f, const QVariant &value) const;
    void assign(const TOptionField &f, const QVariant &value);
    QString storedText(const TOptionField &f, const QVariant &native) const;
    QString valueName(const TOptionField &f) const;
    void loadField(const TOptionField &f);
    void saveField(const TOptionField &f);
    // By name, with the checks and the lock of single-option loads and saves.
    void oneField(const QString &optionName, void (TStoredOptionsBase::*operation)(const TOptionField &));

    IOLStoragePtr FStorage;
    QString FRegKey;
    QString FEncryptionKey;
    std::vector<TOptionField> FFields;
    QHash<QString, size_t> FFieldsDict;   // exact, case-sensitive names
};

template <class Derived, class T>
void TStoredOptionsBase::DeclareOption(T Derived::*member, const QString &name, const QVariant &defaultValue,
                                       const QString &storageName, bool encrypt, const QStringList &enumNames)
{
    static_assert(std::is_base_of_v<TStoredOptionsBase, Derived>);
    TOptionField f;
    f.Name = name;
    f.DefaultValue = defaultValue;
    f.StorageName = storageName;
    f.Encrypt = encrypt;
    f.EnumNames = enumNames;
    f.Address = [member](TStoredOptionsBase &self) -> void * { return &(static_cast<Derived &>(self).*member); };
    f.Get = [member](const TStoredOptionsBase &self) -> QVariant {
        const T &v = static_cast<const Derived &>(self).*member;
        if constexpr (std::is_enum_v<T>)
            return QVariant(int(v));
        else
            return QVariant::fromValue(v);
    };
    f.Set = [member](TStoredOptionsBase &self, const QVariant &v) {
        T &target = static_cast<Derived &>(self).*member;
        if constexpr (std::is_enum_v<T>)
            target = T(v.toInt());
        else
            target = v.value<T>();
    };
    if constexpr (std::is_same_v<T, bool>)
        f.Kind = TOptionKind::Boolean;
    else if constexpr (std::is_enum_v<T>)
        f.Kind = TOptionKind::Enumeration;
    else if constexpr (std::is_same_v<T, int>)
        f.Kind = TOptionKind::Integer;
    else if constexpr (std::is_same_v<T, double>)
        f.Kind = TOptionKind::Float;
    else if constexpr (std::is_same_v<T, QString>)
        f.Kind = TOptionKind::String;
    else if constexpr (std::is_same_v<T, QStringList>)
        f.Kind = TOptionKind::StringList;
    else
        static_assert(!sizeof(T), "unsupported option member type");
    addField(std::move(f));
}
