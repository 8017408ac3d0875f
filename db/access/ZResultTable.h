#pragma once

#include "db/access/ZTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// A result read completely into memory: metadata results and other small
// answers. It holds no connection or client handle, so once built it can be
// handed to any thread; callers share it as TZResultTablePtr and never change
// it after that. Column names compare ignoring case.
class TZResultTable
{
public:
    explicit TZResultTable(const QStringList &columns = {}, const QList<TZSQLType> &types = {});

    int columnCount() const noexcept { return int(FColumns.size()); }
    const QString &columnName(int column) const { return FColumns.at(column); }
    TZSQLType columnType(int column) const;
    // -1 when there is no column of that name.
    int findColumn(const QString &name) const;

    int rowCount() const noexcept { return int(FRows.size()); }
    const QVariantList &row(int row) const { return FRows.at(row); }
    // Invalid QVariant (NULL) when the column is unknown or the cell is NULL.
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString &column) const;
    // NULL gives "".
    QString text(int row, const QString &column) const;
    int intValue(int row, const QString &column, int defaultValue = 0) const;

    // Building; a row shorter than the column list is padded with NULLs.
    void addRow(QVariantList values);

private:
    QStringList FColumns;
    QList<TZSQLType> FTypes;
    QList<QVariantList> FRows;
};

// An empty result table with these column names (Latin-1 literals), for the
// drivers' metadata answers.
std::shared_ptr<TZResultTable> MakeResultTable(std::initializer_list<const char *> columns);


using TZResultTablePtr = std::shared_ptr<const TZResultTable>;
