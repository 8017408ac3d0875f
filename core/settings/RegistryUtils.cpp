/*
 * Opens the hive for a single read and sorts the outcome into three exits: no value, a value of
 * another type, and a string.
 */
#include "core/settings/RegistryUtils.h"

QString ReadRegistryString(Registry::Hive Root, const QString &KeyPath, const QString &ValueName,
                           const QString &Default)
{
    Registry hive(Root);
    const auto value = hive.readValue(KeyPath, ValueName);
    if (!value)
        return Default;
    if (!value->isString())
        return QString();
    // Without a NUL the text is returned whole; "ab", NUL, "cd" gives "ab".
    const qsizetype nul = value->Text.indexOf(QChar(u'\0'));
    return nul < 0 ? value->Text : value->Text.left(nul);
}

QString ReadRegistryString64(Registry::Hive Root, const QString &KeyPath, const QString &ValueName,
                             const QString &Default)
{
    return ReadRegistryString(Root, KeyPath, ValueName, Default);
}
