#include "db/access/ZResultTable.h"

TZResultTable::TZResultTable(const QStringList &columns, const QList<TZSQLType> &types)
    : FColumns(columns)
    , FTypes(types)
{
}

TZSQLType TZResultTable::columnType(int column) const
{
    return column >= 0 && column < FTypes.size() ? FTypes.at(column) : stUnknown;
}

int TZResultTable::findColumn(const QString &name) const
{
    for (int i = 0; i < FColumns.size(); ++i) {
        if (FColumns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant TZResultTable::value(int row, int column) const
{
    if (row < 0 || row >= FRows.size() || column < 0 || column >= FColumns.size())
        return QVariant();
    return FRows.at(row).value(column);
}

QVariant TZResultTable::value(int row, const QString &column) const
{
    return value(row, findColumn(column));
}

QString TZResultTable::text(int row, const QString &column) const
{
    const QVariant v = value(row, column);
    return v.isNull() ? QString() : v.toString();
}

int TZResultTable::intValue(int row, const QString &column, int defaultValue) const
{
    bool ok = false;
    const int v = value(row, column).toInt(&ok);
    return ok ? v : defaultValue;
}

void TZResultTable::addRow(QVariantList values)
{
    while (values.size() < FColumns.size())
        values.append(QVariant());
    FRows.append(std::move(values));
}

std::shared_ptr<TZResultTable> MakeResultTable(std::initializer_list<const char *> columns)
{
    QStringList names;
    for (const char *c : columns)
        names.append(QString::fromLatin1(c));
    return std::make_shared<TZResultTable>(names);
}
