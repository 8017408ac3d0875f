/*
 * Serves the settings store from the current user's registry hive, with one read path into the
 * machine hive. Methods that take a key check its path before touching the registry, so a
 * malformed one raises EOLKeyPathError, while a missing key or value yields a default or an empty
 * list. GetKeyData produces export lines by walking a key depth first through dumpKey.
 */
#include "core/settings/RegistryStorage.h"

#include "core/settings/KeyPath.h"
#include "core/settings/RegistryUtils.h"

#include <algorithm>

namespace {

bool lessIgnoringCase(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

} // namespace

TRegStorage::TRegStorage()
    : FReg(Registry::Hive::CurrentUser)
{
}

QString TRegStorage::OpenError()
{
    // An empty result means success.
    return FReg.open() ? QString() : FReg.lastError();
}

bool TRegStorage::KeyExists(const QString &key)
{
    CheckAbsoluteKeyPath(key);
    return FReg.keyExists(key);
}

bool TRegStorage::ValueExists(const QString &key, const QString &name)
{
    CheckAbsoluteKeyPath(key);
    // Asking opens the key for writing, which creates it: callers see an
    // empty key afterwards, as they always have.
    if (!FReg.createKey(key))
        return false;
    return FReg.valueExists(key, name);
}

void TRegStorage::GetValueNames(const QString &key, QStringList &names)
{
    CheckAbsoluteKeyPath(key);
    names.clear();
    // Without a result from the hive the list stays empty and nothing is raised.
    if (const auto found = FReg.valueNames(key))
        names = *found;
}

QString TRegStorage::ReadString(const QString &key, const QString &name, const QString &defaultValue)
{
    CheckAbsoluteKeyPath(key);
    const auto value = FReg.readValue(key, name);
    // Absence and a wrong type are told apart: the first gives the default, the second raises.
    if (!value)
        return defaultValue;
    if (!value->isString())
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    return value->Text;
}

void TRegStorage::WriteString(const QString &key, const QString &name, const QString &value)
{
    CheckAbsoluteKeyPath(key);
    // A refused write is logged by the hive; callers do not expect a raise.
    FReg.writeString(key, name, value);
}

QString TRegStorage::ReadStringHKLM(const QString &key, const QString &name, const QString &defaultValue)
{
    CheckAbsoluteKeyPath(key);
    // FReg is bound to the current user's hive, so this read goes around it.
    return ReadRegistryString64(Registry::Hive::LocalMachine, key, name, defaultValue);
}

void TRegStorage::DeleteKey(const QString &key)
{
    CheckAbsoluteKeyPath(key);
    FReg.deleteKey(key);
}

void TRegStorage::DeleteValue(const QString &key, const QString &name)
{
    CheckAbsoluteKeyPath(key);
    FReg.deleteValue(key, name);
}

void TRegStorage::GetKeyData(const QString &key, QStringList &lines, bool append)
{
    // Parsed first because the key may carry a "\*" suffix asking for the keys below; the check
    // then applies to the bare path.
    const TKeyDumpRequest request = ParseKeyDumpRequest(key);
    CheckAbsoluteKeyPath(request.Key);
    if (!append)
        lines.clear();
    dumpKey(request.Key, request.Recursive, lines);
}

void TRegStorage::dumpKey(const QString &path, bool recursive, QStringList &lines)
{
    // The toolbar layout always lives in this hive, also in portable mode; it
    // is never exported.
    if (path.endsWith(QLatin1String("\\Toolbars"), Qt::CaseInsensitive))
        return;
    auto data = FReg.readKey(path);
    if (!data)
        return;
    // Sorted so that the dump does not depend on the order in which the hive returns names.
    std::sort(data->Values.begin(), data->Values.end(),
              [](const auto &a, const auto &b) { return lessIgnoringCase(a.first, b.first); });
    // A value that is not a string keeps its line, with empty text.
    for (const auto &[name, value] : std::as_const(data->Values))
        lines.append(StorageDumpLine(path, name, value.isString() ? value.Text : QString()));
    if (!recursive)
        return;
    std::sort(data->SubKeys.begin(), data->SubKeys.end(), lessIgnoringCase);
    // The root already ends with a separator; adding another would double it.
    const QString prefix = path.endsWith(u'\\') ? path : path + u'\\';
    // A key's own values thus come before its subkeys, and one subtree is finished before the next
    // begins.
    for (const QString &sub : std::as_const(data->SubKeys))
        dumpKey(prefix + sub, true, lines);
}
