#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// An ordered list of name=value pairs whose names compare ignoring case
// (driver properties, data-set options). Setting an existing name replaces its
// value in place, so later sources win without reordering the list. Unknown
// names are kept: each driver reads the names it knows.
// A plain value type; not synchronised.
class TZProperties
{
public:
    void setValue(const QString &name, const QString &value);
    QString value(const QString &name, const QString &defaultValue = QString()) const;
    bool contains(const QString &name) const;
    // True for "True", "Yes", "1", "On" (any case); `defaultValue` when absent.
    bool boolValue(const QString &name, bool defaultValue = false) const;
    // The value as an integer, `defaultValue` when absent or not a number.
    int intValue(const QString &name, int defaultValue) const;
    // A number of seconds: the value when it is a whole number from 0 up,
    // else `defaultValue`.
    int seconds(const QString &name, int defaultValue) const;
    void remove(const QString &name);
    void clear() { FItems.clear(); }

    // Adds "name=value"; a text without "=" sets the name to empty text.
    void addPair(const QString &pair);
    QStringList toStringList() const;   // "name=value" each

    int count() const { return int(FItems.size()); }
    const QString &name(int i) const { return FItems.at(i).first; }
    const QString &valueAt(int i) const { return FItems.at(i).second; }

private:
    int indexOf(const QString &name) const;

    QList<QPair<QString, QString>> FItems;
};
