/*
 * Builds the typed reads and writes on the virtual ReadString and WriteString, so a store
 * implements text values only, and holds the dump helpers.
 */
#include "core/settings/StorageInterface.h"

#include "core/text/ConvertUtils.h"
#include "core/text/SplitUtils.h"

bool IOLStorage::ReadBool(const QString &key, const QString &name, bool defaultValue)
{
    // The default travels as text too: for a missing value, true becomes "1" and reads back as
    // true.
    return OneZeroToBool(ReadString(key, name, BoolToOneZero(defaultValue)));
}

void IOLStorage::WriteBool(const QString &key, const QString &name, bool value)
{
    WriteString(key, name, BoolToOneZero(value));
}

int IOLStorage::ReadInteger(const QString &key, const QString &name, int defaultValue)
{
    bool ok = false;
    const int value = ReadString(key, name, QString::number(defaultValue)).toInt(&ok, 10);
    // Text such as "12x", or a number beyond int, fails toInt.
    return ok ? value : defaultValue;
}

void IOLStorage::WriteInteger(const QString &key, const QString &name, int value)
{
    WriteString(key, name, QString::number(value));
}

QString StorageDumpLine(const QString &key, const QString &name, const QString &value)
{
    return StringArrayToCSVLine({key, name, value}, u',');
}

TKeyDumpRequest ParseKeyDumpRequest(const QString &key)
{
    // "\A\*" gives "\A" and true.
    if (key.endsWith(QLatin1String("\\*")))
        return {key.chopped(2), true};
    return {key, false};
}
