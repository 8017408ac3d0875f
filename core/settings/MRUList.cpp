/*
 * Keeps a most-recently-used name list in order and converts it to and from one line of comma
 * text.
 */
#include "core/settings/MRUList.h"

#include "core/text/SplitUtils.h"

QStringList MRUListFromText(const QString &text)
{
    QStringList names;
    SplitCommaText(text, names);
    return names;
}

QString MRUListToText(const QStringList &names)
{
    return StringArrayToCSVLine(names, u',');
}

void MRUListAdd(QStringList &names, const QString &name, int maxCount)
{
    names.removeAll(name);
    names.prepend(name);
    // A limit of zero drops even the name just added.
    while (names.size() > qMax(maxCount, 0))
        names.removeLast();
}

void MRUListRemove(QStringList &names, const QString &name)
{
    names.removeAll(name);
}
