#pragma once

#include <QString>
#include <QStringList>

// The stored form of a most-recently-used list (recent files, recent
// workspaces): one text value holding the names, most recent first, joined by
// commas with no blank; a name holding a comma, a double quote or a line break
// is put in double quotes with inner quotes doubled. File names are compared
// with letter case (this platform's file names are case-sensitive).
// Pure functions.

QStringList MRUListFromText(const QString &text);
QString MRUListToText(const QStringList &names);

// Puts `name` first (removing an equal entry further down) and drops entries
// past `maxCount` (a negative count keeps none).
void MRUListAdd(QStringList &names, const QString &name, int maxCount);

void MRUListRemove(QStringList &names, const QString &name);
