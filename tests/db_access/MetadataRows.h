#pragma once

#include "db/access/ZResultTable.h"

#include <QStringList>

#include <initializer_list>

// The named columns of every row of a metadata answer, joined by blanks: one
// text per row ("emp_1 TABLE").
inline QStringList metadataRows(const TZResultTablePtr &table, const QStringList &columns)
{
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList row;
        for (const QString &column : columns)
            row.append(table->text(r, column));
        rows.append(row.join(u' '));
    }
    return rows;
}

inline QStringList metadataRows(const TZResultTablePtr &table, std::initializer_list<const char *> columns)
{
    QStringList names;
    for (const char *column : columns)
        names.append(QString::fromLatin1(column));
    return metadataRows(table, names);
}
