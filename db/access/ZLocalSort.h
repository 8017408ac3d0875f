#pragma once

#include "db/access/ZTypes.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class TZCell;
class TZRowCache;

// The order of a data set's local sort, from its IndexFieldNames text:
// items separated by ";", each a field name (bare or in double quotes)
// optionally followed by "ASC" or "DESC" ("DES", "DSC" too). NULLs sort
// first; texts compare ignoring case; exact decimals
// compare exactly. A pure value; thread-safe to read.
class TZLocalSort
{
public:
    // `fieldIndex` gives a field's column (-1 when unknown) and `fieldType`
    // its type. Raises EZDatabaseError on an unknown field or an empty item.
    TZLocalSort(const QString &indexFieldNames, const std::function<int(const QString &)> &fieldIndex,
                const std::function<TFieldType(int)> &fieldType);

    bool less(const TZRowCache &rows, int a, int b) const;
    // Stable: rows that compare equal keep their fetch order.
    void sort(std::vector<int> &order, const TZRowCache &rows) const;

    // -1, 0, 1; NULL (invalid) first. Kinds are ordered first (numbers,
    // date-times, times, texts, bytes); numbers compare by value across
    // widths, NaN first; texts ignore case.
    static int compareValues(const QVariant &a, const QVariant &b, TFieldType type);
    // The same order on held cells, without making QVariants; time stamps
    // and times compare to the microsecond.
    static int compareCells(const TZCell &a, const TZCell &b, TFieldType type);

private:
    struct Key
    {
        int column;
        TFieldType type;
        bool descending;
    };
    QList<Key> FKeys;
};
