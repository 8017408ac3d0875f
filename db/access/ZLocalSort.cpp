#include "db/access/ZLocalSort.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZRowCache.h"

#include <QDateTime>

#include <cstring>

#include <algorithm>
#include <cmath>

namespace {

// Compares two decimal texts ("-12.3400") exactly; `View` is QStringView or
// QLatin1StringView.
template <typename View>
int compareDecimalText(View a, View b)
{
    auto split = [](View s, bool &negative, View &whole, View &fraction) {
        s = s.trimmed();
        negative = s.startsWith(u'-');
        if (negative || s.startsWith(u'+'))
            s = s.mid(1);
        const qsizetype dot = s.indexOf(u'.');
        whole = dot < 0 ? s : s.left(dot);
        fraction = dot < 0 ? View() : s.mid(dot + 1);
        while (whole.startsWith(u'0'))
            whole = whole.mid(1);
        while (fraction.endsWith(u'0'))
            fraction.chop(1);
        if (whole.isEmpty() && fraction.isEmpty())
            negative = false;
    };
    bool na, nb;
    View wa, fa, wb, fb;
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

QDateTime naiveDateTime(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
    return v.toDateTime();
}

bool isDecimalType(TFieldType type)
{
    return type == ftFMTBcd || type == ftBCD || type == ftCurrency;
}

ValueKind kindOf(TZCellKind kind)
{
    switch (kind) {
    case TZCellKind::Boolean:
    case TZCellKind::Int64:
    case TZCellKind::UInt64:
    case TZCellKind::Double:
        return ValueKind::Number;
    case TZCellKind::Date:
    case TZCellKind::Timestamp:
        return ValueKind::DateTime;
    case TZCellKind::Time:
        return ValueKind::Time;
    case TZCellKind::Bytes:
        return ValueKind::Bytes;
    default:
        return ValueKind::Text;
    }
}

bool isTextCell(TZCellKind kind)
{
    return kind == TZCellKind::Text || kind == TZCellKind::Decimal;
}

// compareNumbers() on cells: a Boolean counts as the signed number 0 or 1.
int compareNumberCells(const TZCell &a, const TZCell &b)
{
    const TZCellKind ka = a.kind(), kb = b.kind();
    auto asDouble = [](const TZCell &c) {
        switch (c.kind()) {
        case TZCellKind::Double: return c.toDouble();
        case TZCellKind::UInt64: return double(c.toUInt64());
        case TZCellKind::Boolean: return c.toBoolean() ? 1.0 : 0.0;
        default: return double(c.toInt64());
        }
    };
    auto asSigned = [](const TZCell &c) {
        return c.kind() == TZCellKind::Boolean ? qint64(c.toBoolean() ? 1 : 0) : c.toInt64();
    };
    if (ka == TZCellKind::Double || kb == TZCellKind::Double) {
        const double da = asDouble(a), db = asDouble(b);
        const bool nanA = std::isnan(da), nanB = std::isnan(db);
        if (nanA || nanB)
            return nanA == nanB ? 0 : (nanA ? -1 : 1);
        return threeWay(da, db);
    }
    const bool ua = ka == TZCellKind::UInt64, ub = kb == TZCellKind::UInt64;
    if (ua && ub)
        return threeWay(a.toUInt64(), b.toUInt64());
    if (ua || ub) {
        const qint64 s = ua ? asSigned(b) : asSigned(a);
        const quint64 u = ua ? a.toUInt64() : b.toUInt64();
        const int signedVsUnsigned = s < 0 ? -1 : threeWay(quint64(s), u);
        return ua ? -signedVsUnsigned : signedVsUnsigned;
    }
    return threeWay(asSigned(a), asSigned(b));
}

// Case-insensitive, as QString::compare(..., Qt::CaseInsensitive) orders.
int compareTextCells(const TZCell &a, const TZCell &b)
{
    if (a.isAscii() && b.isAscii()) {
        // ASCII folds to its lower case, as Qt's case folding does.
        const QByteArrayView x = a.utf8(), y = b.utf8();
        const qsizetype n = qMin(x.size(), y.size());
        for (qsizetype i = 0; i < n; ++i) {
            char cx = x[i], cy = y[i];
            if (cx >= 'A' && cx <= 'Z')
                cx = char(cx + 32);
            if (cy >= 'A' && cy <= 'Z')
                cy = char(cy + 32);
            if (cx != cy)
                return cx < cy ? -1 : 1;
        }
        return threeWay(x.size(), y.size());
    }
    if (a.isUtf16() && b.isUtf16()) {
        const int c = a.utf16().compare(b.utf16(), Qt::CaseInsensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const int c = a.text().compare(b.text(), Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compareDecimalCells(const TZCell &a, const TZCell &b)
{
    if (a.isAscii() && b.isAscii())
        return compareDecimalText(a.ascii(), b.ascii());
    const QString x = a.text(), y = b.text();
    return compareDecimalText(QStringView(x), QStringView(y));
}

int compareBytes(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = qMin(a.size(), b.size());
    if (n > 0) {
        if (const int c = std::memcmp(a.data(), b.data(), size_t(n)); c != 0)
            return c < 0 ? -1 : 1;
    }
    return threeWay(a.size(), b.size());
}

} // namespace

int TZLocalSort::compareCells(const TZCell &a, const TZCell &b, TFieldType type)
{
    const TZCellKind ka = a.kind(), kb = b.kind();
    const bool nullA = ka == TZCellKind::Null, nullB = kb == TZCellKind::Null;
    if (nullA || nullB)
        return nullA == nullB ? 0 : (nullA ? -1 : 1);
    if (isDecimalType(type) && (isTextCell(ka) || isTextCell(kb))) {
        if (isTextCell(ka) && isTextCell(kb))
            return compareDecimalCells(a, b);
        // A number beside decimal texts compares as its text, as a value would.
        return compareValues(a.toVariant(), b.toVariant(), type);
    }
    const ValueKind kindA = kindOf(ka), kindB = kindOf(kb);
    if (kindA != kindB)
        return kindA < kindB ? -1 : 1;
    switch (kindA) {
    case ValueKind::Number:
        return compareNumberCells(a, b);
    case ValueKind::DateTime:
        return threeWay(a.timestamp(), b.timestamp());
    case ValueKind::Time:
        return threeWay(a.microsecondsOfDay(), b.microsecondsOfDay());
    case ValueKind::Bytes:
        return compareBytes(a.byteView(), b.byteView());
    case ValueKind::Text:
        break;
    }
    return compareTextCells(a, b);
}

int TZLocalSort::compareValues(const QVariant &a, const QVariant &b, TFieldType type)
{
    const bool nullA = !a.isValid() || a.isNull(), nullB = !b.isValid() || b.isNull();
    if (nullA || nullB)
        return nullA == nullB ? 0 : (nullA ? -1 : 1);
    if (isDecimalType(type)) {
        if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) {
            const QString x = a.toString(), y = b.toString();
            return compareDecimalText(QStringView(x), QStringView(y));
        }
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
        // Naive values: a date is its midnight, whatever the local zone.
        return threeWay(naiveDateTime(a), naiveDateTime(b));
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
        const int c = compareCells(rows.cell(a, key.column), rows.cell(b, key.column), key.type);
        if (c != 0)
            return key.descending ? c > 0 : c < 0;
    }
    return false;
}

void TZLocalSort::sort(std::vector<int> &order, const TZRowCache &rows) const
{
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(rows, a, b); });
}
