#include "core/StorageInterface.h"

namespace {

QString boolToOneZero(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

bool oneZeroToBool(const QString &text)
{
    return !(text.isEmpty() || text == QLatin1String("0")
             || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

QString csvField(const QString &field)
{
    const bool quote = field.contains(u',') || field.contains(u'"') || field.contains(u'\r')
                       || field.contains(u'\n');
    if (!quote)
        return field;
    QString doubled = field;
    doubled.replace(u'"', QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

} // namespace

bool IOLStorage::ReadBool(const QString &key, const QString &name, bool defaultValue)
{
    return oneZeroToBool(ReadString(key, name, boolToOneZero(defaultValue)));
}

void IOLStorage::WriteBool(const QString &key, const QString &name, bool value)
{
    WriteString(key, name, boolToOneZero(value));
}

int IOLStorage::ReadInteger(const QString &key, const QString &name, int defaultValue)
{
    bool ok = false;
    const int value = ReadString(key, name, QString::number(defaultValue)).toInt(&ok, 10);
    return ok ? value : defaultValue;
}

void IOLStorage::WriteInteger(const QString &key, const QString &name, int value)
{
    WriteString(key, name, QString::number(value));
}

QString StorageDumpLine(const QString &key, const QString &name, const QString &value)
{
    return csvField(key) + u',' + csvField(name) + u',' + csvField(value);
}

TKeyDumpRequest ParseKeyDumpRequest(const QString &key)
{
    if (key.endsWith(QLatin1String("\\*")))
        return {key.chopped(2), true};
    return {key, false};
}
