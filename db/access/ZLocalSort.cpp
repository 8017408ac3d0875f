#include "db/access/ZLocalSort.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZRowCache.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

// Compares two decimal texts ("-12.3400") exactly.
int compareDecimalText(QStringView a, QStringView b)
{
    auto split = [](QStringView s, bool &negative, QStringView &whole, QStringView &fraction) {
        s = s.trimmed();
        negative = s.startsWith(u'-');
        if (negative || s.startsWith(u'+'))
            s = s.mid(1);
        const qsizetype dot = s.indexOf(u'.');
        whole = dot < 0 ? s : s.left(dot);
        fraction = dot < 0 ? QStringView() : s.mid(dot + 1);
        while (whole.startsWith(u'0'))
            whole = whole.mid(1);
        while (fraction.endsWith(u'0'))
            fraction.chop(1);
        if (whole.isEmpty() && fraction.isEmpty())
            negative = false;
    };
    bool na, nb;
    QStringView wa, fa, wb, fb;
    split(a, na, wa, fa);
    split(b, nb, wb, fb);
    if (na != nb)
        return na ? -1 : 1;
    int magnitude;
    if (wa.size() != wb.size())
        magnitude = wa.size() < wb.size() ? -1 : 1;
    else if (const int c = wa.compare(wb); c != 0)
        magnitude = c < 0 ? -1 : 1;
    else if (const int f = fa.compare(fb); f != 0)
        magnitude = f < 0 ? -1 : 1;
    else
        magnitude = 0;
    return na ? -magnitude : magnitude;
}

template <typename T>
int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

enum class ValueKind { Number, DateTime, Time, Text, Bytes };

ValueKind kindOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return ValueKind::Number;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return ValueKind::DateTime;
    case QMetaType::QTime:
        return ValueKind::Time;
    case QMetaType::QByteArray:
        return ValueKind::Bytes;
    default:
        return ValueKind::Text;
    }
}

bool isUnsigned(const QVariant &v)
{
    return v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::ULongLong;
}

bool isFloating(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Numbers of any width and signedness; NaN sorts before every other number.
int compareNumbers(const QVariant &a, const QVariant &b)
{
    if (isFloating(a) || isFloating(b)) {
        const double da = a.toDouble(), db = b.toDouble();
        const bool nanA = std::isnan(da), nanB = std::isnan(db);
        if (nanA || nanB)
            return nanA == nanB ? 0 : (nanA ? -1 : 1);
        return threeWay(da, db);
    }
    if (isUnsigned(a) && isUnsigned(b))
        return threeWay(a.toULongLong(), b.toULongLong());
    if (isUnsigned(a) || isUnsigned(b)) {
        const bool aSigned = !isUnsigned(a);
        const qlonglong s = aSigned ? a.toLongLong() : b.toLongLong();
        const qulonglong u = aSigned ? b.toULongLong() : a.toULongLong();
        const int signedVsUnsigned = s < 0 ? -1 : threeWay(qulonglong(s), u);
        return aSigned ? signedVsUnsigned : -signedVsUnsigned;
    }
    return threeWay(a.toLongLong(), b.toLongLong());
}

} // namespace

int TZLocalSort::compareValues(const QVariant &a, const QVariant &b, TFieldType type)
{
    const bool nullA = !a.isValid() || a.isNull(), nullB = !b.isValid() || b.isNull();
    if (nullA || nullB)
        return nullA == nullB ? 0 : (nullA ? -1 : 1);
    if (type == ftFMTBcd || type == ftBCD || type == ftCurrency) {
        if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
            return compareDecimalText(a.toString(), b.toString());
    }
    // One column may hold values of several kinds (SQLite keeps numbers and
    // texts side by side), so kinds are ordered first; comparing across kinds
    // by conversion would give no consistent order, and the sort relies on one.
    const ValueKind kindA = kindOf(a), kindB = kindOf(b);
    if (kindA != kindB)
        return kindA < kindB ? -1 : 1;
    switch (kindA) {
    case ValueKind::Number:
        return compareNumbers(a, b);
    case ValueKind::DateTime:
        return threeWay(a.toDateTime(), b.toDateTime());
    case ValueKind::Time:
        return threeWay(a.toTime(), b.toTime());
    case ValueKind::Bytes:
        return threeWay(a.toByteArray(), b.toByteArray());
    case ValueKind::Text:
        break;
    }
    // Texts that differ only in case are equal here, so the next sort item
    // (or the fetch order) decides between them.
    const int c = a.toString().compare(b.toString(), Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

TZLocalSort::TZLocalSort(const QString &indexFieldNames, const std::function<int(const QString &)> &fieldIndex,
                         const std::function<TFieldType(int)> &fieldType)
{
    for (const QString &rawItem : indexFieldNames.split(u';', Qt::SkipEmptyParts)) {
        QString item = rawItem.trimmed();
        if (item.isEmpty())
            continue;
        QString name;
        QString rest;
        if (item.startsWith(u'"')) {
            const qsizetype close = item.indexOf(u'"', 1);
            if (close < 0)
                throw EZDatabaseError(QStringLiteral("Invalid sort item: %1").arg(item));
            name = item.mid(1, close - 1);
            rest = item.mid(close + 1).trimmed();
        } else {
            const qsizetype blank = item.lastIndexOf(u' ');
            const QString tail = blank < 0 ? QString() : item.mid(blank + 1).toUpper();
            const bool hasDirection = tail == u"ASC" || tail == u"DESC" || tail == u"DES" || tail == u"DSC";
            name = hasDirection ? item.left(blank).trimmed() : item;
            rest = hasDirection ? tail : QString();
        }
        const QString direction = rest.toUpper();
        const bool descending = direction == u"DESC" || direction == u"DES" || direction == u"DSC"
            || direction == u"DESCENDING";
        if (!descending && !direction.isEmpty() && direction != u"ASC" && direction != u"ASCENDING")
            throw EZDatabaseError(QStringLiteral("Invalid sort direction: %1").arg(rest));
        const int column = fieldIndex(name);
        if (column < 0)
            throw EZDatabaseError(QStringLiteral("Field \"%1\" not found.").arg(name));
        FKeys.append({column, fieldType(column), descending});
    }
}

bool TZLocalSort::less(const TZRowCache &rows, int a, int b) const
{
    for (const Key &key : FKeys) {
        const int c = compareValues(rows.cell(a, key.column), rows.cell(b, key.column), key.type);
        if (c != 0)
            return key.descending ? c > 0 : c < 0;
    }
    return false;
}

void TZLocalSort::sort(std::vector<int> &order, const TZRowCache &rows) const
{
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(rows, a, b); });
}
