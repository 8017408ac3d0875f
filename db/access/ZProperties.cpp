#include "db/access/ZProperties.h"

int TZProperties::indexOf(const QString &name) const
{
    for (int i = 0; i < count(); ++i) {
        if (FItems.at(i).first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TZProperties::setValue(const QString &name, const QString &value)
{
    const int i = indexOf(name);
    if (i >= 0)
        FItems[i].second = value;
    else
        FItems.append({name, value});
}

QString TZProperties::value(const QString &name, const QString &defaultValue) const
{
    const int i = indexOf(name);
    return i >= 0 ? FItems.at(i).second : defaultValue;
}

bool TZProperties::contains(const QString &name) const
{
    return indexOf(name) >= 0;
}

bool TZProperties::boolValue(const QString &name, bool defaultValue) const
{
    const int i = indexOf(name);
    if (i < 0)
        return defaultValue;
    const QString v = FItems.at(i).second.trimmed();
    return v.compare(u"true", Qt::CaseInsensitive) == 0 || v.compare(u"yes", Qt::CaseInsensitive) == 0
        || v == u"1" || v.compare(u"on", Qt::CaseInsensitive) == 0;
}

int TZProperties::intValue(const QString &name, int defaultValue) const
{
    bool ok = false;
    const int v = value(name).trimmed().toInt(&ok);
    return ok ? v : defaultValue;
}

int TZProperties::seconds(const QString &name, int defaultValue) const
{
    bool ok = false;
    const int v = value(name).trimmed().toInt(&ok);
    return ok && v >= 0 ? v : defaultValue;
}

void TZProperties::remove(const QString &name)
{
    const int i = indexOf(name);
    if (i >= 0)
        FItems.removeAt(i);
}

void TZProperties::addPair(const QString &pair)
{
    const qsizetype eq = pair.indexOf(u'=');
    if (eq < 0)
        setValue(pair.trimmed(), QString());
    else
        setValue(pair.left(eq).trimmed(), pair.mid(eq + 1));
}

QStringList TZProperties::toStringList() const
{
    QStringList list;
    list.reserve(count());
    for (const auto &item : FItems)
        list.append(item.first + u'=' + item.second);
    return list;
}
