/*
 * Chooses the layer's column type for an SQLite column and converts dates, times and REAL values
 * to and from text. describe() works through an ordered chain of tests on the declared name.
 * parseTemporal() reads raw bytes with digits(), readTime() and gregorianDay(), where a negative
 * number or false means refused text and is passed up to the caller. No function keeps state
 * between calls.
 */
#include "db/access/sqlite/ZSqliteTypes.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace {

// "NUMERIC(10,2)" gives size and precision 10 and scale 2; "VARCHAR(20)" gives 20, 20 and 0,
// because the missing second group converts to 0. Without a bracketed number the column keeps the
// zeros describe() has set.
void sizeFromDeclaration(TZColumnDesc &column, const QString &declared)
{
    static const QRegularExpression numbers(QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)"));
    const QRegularExpressionMatch m = numbers.match(declared);
    if (!m.hasMatch())
        return;
    column.size = m.captured(1).toInt();
    column.precision = column.size;
    column.scale = m.captured(2).toInt();
}

} // namespace

void TZSqliteTypes::describe(TZColumnDesc &column, const QByteArray &declaredType, int firstStorageClass)
{
    const QString declared = QString::fromUtf8(declaredType).trimmed();
    const QString upper = declared.toUpper();
    column.typeName = declared;
    column.size = column.precision = column.scale = 0;
    // The name without its bracket, for the exact comparisons; the contains() tests look at the
    // whole text. Their order matters: SMALLINT has to be tested before the general "INT", which
    // would otherwise take it as a 64-bit type.
    const QString base = upper.section(u'(', 0, 0).trimmed();
    TZSQLType type;
    if (declared.isEmpty()) {
        // An expression has no declared type, so the first value decides; NULL and the 0 for no
        // row both end as a string.
        switch (firstStorageClass) {
        case SQLITE_INTEGER: type = stLong; break;
        case SQLITE_FLOAT: type = stDouble; break;
        case SQLITE_BLOB: type = stBinaryStream; break;
        default: type = stUnicodeString; break;
        }
    } else if (base == u"BOOLEAN" || base == u"BOOL") {
        type = stBoolean;
    } else if (base == u"SMALLINT" || base == u"INT2" || base == u"TINYINT") {
        type = stSmall;
    } else if (upper.contains(u"INT")) {
        type = stLong;   // SQLite integers are 64-bit
    } else if (base == u"DATE") {
        type = stDate;
    } else if (base == u"TIME") {
        type = stTime;
    } else if (base == u"DATETIME" || base.startsWith(u"TIMESTAMP")) {
        type = stTimestamp;
    } else if (base == u"GUID" || base == u"UUID") {
        type = stGUID;
    } else if (base == u"TEXT" || upper.contains(u"CLOB")) {
        type = stUnicodeStream;
    } else if (upper.contains(u"CHAR")) {
        type = stUnicodeString;
        sizeFromDeclaration(column, declared);
    } else if (upper.contains(u"BLOB")) {
        type = stBinaryStream;
    } else if (upper.contains(u"REAL") || upper.contains(u"FLOA") || upper.contains(u"DOUB")) {
        type = stDouble;
    } else if (base == u"MONEY" || base == u"CURRENCY") {
        type = stCurrency;
    } else {
        // NUMERIC, DECIMAL and any other name: numeric affinity, kept exact.
        type = stBigDecimal;
        sizeFromDeclaration(column, declared);
    }
    column.sqlType = type;
    column.fieldType = fieldTypeOfSqlType(type);
}

namespace {

// Reads `count` digits at `p`; -1 when one is not a digit.
int digits(const char *p, int count)
{
    int v = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// "hh:mm", "hh:mm:ss" or "hh:mm:ss.f…" (fraction digits past the sixth are
// dropped); -1 when the text has another form or names no time of day.
qint64 readTime(const char *p, int n)
{
    // The length is tested before p[2] is read, as the bytes need not end in a zero.
    if (n < 5 || p[2] != ':')
        return -1;
    const int h = digits(p, 2), m = digits(p + 3, 2);
    int sec = 0, us = 0;
    if (n > 5) {
        if (n < 8 || p[5] != ':')
            return -1;
        sec = digits(p + 6, 2);
        if (n > 8) {
            if (p[8] != '.' || n == 9)
                return -1;
            // Weight of the next fraction digit in microseconds: ".5" adds 5 * 100000. After six
            // digits the weight is 0, so further ones add nothing but must still be digits.
            int scale = 100000;
            for (int i = 9; i < n; ++i) {
                if (p[i] < '0' || p[i] > '9')
                    return -1;
                us += (p[i] - '0') * scale;
                scale /= 10;
            }
        }
    }
    // The -1 that digits() gives for a bad character is caught here too.
    if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59)
        return -1;
    // "23:59:58.5" is 86398 seconds and 500000 µs, so 86398500000.
    return ((qint64(h) * 60 + m) * 60 + sec) * 1'000'000 + us;
}

// QDate's Julian day of a Gregorian date of the years 1 to 9999 (there is
// no year 0), without the calendar machinery: this runs for every value.
bool gregorianDay(int y, int m, int d, qint64 &julianDay)
{
    static constexpr int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Also refuses the -1 of an unreadable year, month or day, and keeps the month inside the
    // table.
    if (y < 1 || m < 1 || m > 12 || d < 1)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > monthDays[m - 1] + (m == 2 && leap ? 1 : 0))
        return false;
    // Counts years from March, so that the leap day falls at the end of a year. For 2024-12-31, a
    // is 0, yy 6824 and mm 9: 31 + 275 + 2490760 + 1706 - 68 + 17 - 32045 = 2460676.
    const int a = (14 - m) / 12;
    const qint64 yy = qint64(y) + 4800 - a;
    const int mm = m + 12 * a - 3;
    julianDay = d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
    return true;
}

} // namespace

// The outputs may be partly written when this returns false, so a caller must use them only after
// true.
bool TZSqliteTypes::parseTemporal(TZSQLType type, const char *p, int n, qint64 &julianDay,
                                  qint64 &microsecondsOfDay)
{
    while (n > 0 && p[0] == ' ') {
        ++p;
        --n;
    }
    while (n > 0 && p[n - 1] == ' ')
        --n;
    julianDay = 0;
    microsecondsOfDay = 0;
    if (type == stTime) {
        microsecondsOfDay = readTime(p, n);
        return microsecondsOfDay >= 0;
    }
    if (n < 10 || p[4] != '-' || p[7] != '-')
        return false;
    const int y = digits(p, 4), mo = digits(p + 5, 2), d = digits(p + 8, 2);
    if (!gregorianDay(y, mo, d, julianDay))
        return false;
    // A date column takes no time part, not even midnight, while a timestamp may be a date alone
    // and then means 00:00:00.
    if (type == stDate)
        return n == 10;
    if (n == 10)
        return true;
    if (p[10] != ' ' && p[10] != 'T')
        return false;
    // What follows the separator. "2024-12-31T23:59:58Z" has 20 bytes, so 9 remain, and 8 without
    // the "Z"; the time is kept as written, with no zone shift.
    int rest = n - 11;
    if (rest > 0 && p[n - 1] == 'Z')
        --rest;
    microsecondsOfDay = readTime(p + 11, rest);
    return microsecondsOfDay >= 0;
}

QString TZSqliteTypes::decimalText(double value)
{
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(u'e'))
        return text;
    // Spell the exponent out: decimal texts are compared and parsed digit by digit.
    text = QString::number(value, 'f', 15 + qMax(0, -int(std::floor(std::log10(std::abs(value))))));
    if (text.contains(u'.')) {
        // The point stops the loop, so zeros of the whole part survive: "100.000" becomes "100."
        // and then "100".
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

QString TZSqliteTypes::temporalText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        return t.toString(t.msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss"));
    }
    default: {
        // Any other type is converted to a date and time; milliseconds are written only when they
        // are not zero.
        const QDateTime dt = value.toDateTime();
        return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                            : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    }
}
