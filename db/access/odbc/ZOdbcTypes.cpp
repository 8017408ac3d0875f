/*
 * Maps ODBC type codes to the layer's SQL types and back, and turns the text a driver gives for a
 * value into a typed cell of a row. describe() returns the Kind that writeText() takes to pick a
 * parser; when that parser refuses the text, the text itself is written. The date and time parsers
 * share helpers that move one position through the text, and accept a value only when the whole
 * text is used up.
 */
#include "db/access/odbc/ZOdbcTypes.h"

#include <QDate>

namespace TZOdbcTypes {

// The unsigned flag matters for the integer codes only. ODBC's FLOAT is double precision, so it
// goes with DOUBLE and only REAL becomes stFloat.
TZSQLType sqlTypeOf(int odbcType, bool isUnsigned) noexcept
{
    switch (odbcType) {
    case SQL_BIT: return stBoolean;
    case SQL_TINYINT: return isUnsigned ? stByte : stShort;
    case SQL_SMALLINT: return isUnsigned ? stWord : stSmall;
    case SQL_INTEGER: return isUnsigned ? stLongWord : stInteger;
    case SQL_BIGINT: return isUnsigned ? stULong : stLong;
    case SQL_REAL: return stFloat;
    case SQL_FLOAT:
    case SQL_DOUBLE: return stDouble;
    case SQL_NUMERIC:
    case SQL_DECIMAL: return stBigDecimal;
    case SQL_DATE:
    case SQL_TYPE_DATE: return stDate;
    case SQL_TIME:
    case SQL_TYPE_TIME: return stTime;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP: return stTimestamp;
    case SQL_GUID: return stGUID;
    case SQL_CHAR:
    case SQL_VARCHAR: return stString;
    case SQL_WCHAR:
    case SQL_WVARCHAR: return stUnicodeString;
    case SQL_LONGVARCHAR: return stAsciiStream;
    case SQL_WLONGVARCHAR: return stUnicodeStream;
    case SQL_BINARY:
    case SQL_VARBINARY: return stBytes;
    case SQL_LONGVARBINARY: return stBinaryStream;
    case SQL_UNKNOWN_TYPE: return stUnknown;
    default: break;
    }
    // Intervals and driver-specific codes: their text.
    return stString;
}

Kind describe(TZColumnDesc &column, int odbcType, qint64 columnSize, int decimalDigits, bool isUnsigned)
{
    column.sqlType = sqlTypeOf(odbcType, isUnsigned);
    // BINARY and VARBINARY both became stBytes, so the fixed-length case is passed on from the
    // ODBC code itself.
    column.fieldType = fieldTypeOfSqlType(column.sqlType, odbcType == SQL_BINARY);
    // Zero, negative and huge sizes become 0, which also keeps the cast in range: 255 stays 255,
    // 0x40000000 gives 0.
    const int size = columnSize > 0 && columnSize < 0x40000000 ? int(columnSize) : 0;
    column.size = 0;
    column.precision = 0;
    column.scale = 0;
    switch (column.sqlType) {
    case stBoolean: return Kind::Boolean;
    case stByte:
    case stWord:
    case stLongWord:
    case stULong: return Kind::Unsigned;
    case stShort:
    case stSmall:
    case stInteger:
    case stLong: return Kind::Signed;
    case stFloat:
    case stDouble: return Kind::Float;
    case stBigDecimal:
        // For exact numbers the column size counts digits: NUMERIC(10,2) gives precision 10 and
        // scale 2.
        column.precision = size;
        column.scale = qMax(0, decimalDigits);
        return Kind::Decimal;
    case stDate: return Kind::Date;
    case stTime:
        column.scale = qMax(0, decimalDigits);
        return Kind::Time;
    case stTimestamp:
        column.scale = qMax(0, decimalDigits);
        return Kind::Timestamp;
    case stBytes:
        column.size = size;
        return Kind::Bytes;
    case stBinaryStream: return Kind::Bytes;
    case stString:
    case stUnicodeString:
        column.size = size;
        return Kind::Text;
    case stGUID: return Kind::Guid;
    default: break;
    }
    return Kind::Text;
}

// Not an exact inverse of sqlTypeOf(): the codes carry no sign, so stByte and stShort both go out
// as TINYINT, and stCurrency becomes NUMERIC, which reads back as stBigDecimal.
SQLSMALLINT odbcTypeOf(TZSQLType type) noexcept
{
    switch (type) {
    case stBoolean: return SQL_BIT;
    case stByte:
    case stShort: return SQL_TINYINT;
    case stWord:
    case stSmall: return SQL_SMALLINT;
    case stLongWord:
    case stInteger: return SQL_INTEGER;
    case stULong:
    case stLong: return SQL_BIGINT;
    case stFloat: return SQL_REAL;
    case stDouble: return SQL_DOUBLE;
    case stCurrency:
    case stBigDecimal: return SQL_NUMERIC;
    case stDate: return SQL_TYPE_DATE;
    case stTime: return SQL_TYPE_TIME;
    case stTimestamp: return SQL_TYPE_TIMESTAMP;
    case stGUID: return SQL_GUID;
    case stString: return SQL_VARCHAR;
    case stAsciiStream: return SQL_LONGVARCHAR;
    case stUnicodeStream: return SQL_WLONGVARCHAR;
    case stBytes: return SQL_VARBINARY;
    case stBinaryStream: return SQL_LONGVARBINARY;
    default: break;
    }
    return SQL_WVARCHAR;
}

namespace {

// Reads `count` digits at `pos` into `value`.
bool digits(QStringView text, qsizetype &pos, int count, int &value)
{
    value = 0;
    for (int i = 0; i < count; ++i, ++pos) {
        // isDigit() also accepts digits of other scripts; the comparison with '9' keeps just the
        // ASCII ones, which the subtraction below relies on.
        if (pos >= text.size() || !text.at(pos).isDigit() || text.at(pos).unicode() > '9')
            return false;
        value = value * 10 + (text.at(pos).unicode() - '0');
    }
    return true;
}

// Reads a date from pos and leaves pos just after the day; what follows is for the caller to
// judge. The year has exactly four digits, so "12024-01-01" fails at the missing dash.
bool dateAt(QStringView text, qsizetype &pos, qint64 &julianDay)
{
    int y = 0, m = 0, d = 0;
    bool negative = false;
    if (pos < text.size() && text.at(pos) == u'-') {
        negative = true;
        ++pos;
    }
    if (!digits(text, pos, 4, y) || pos >= text.size() || text.at(pos) != u'-')
        return false;
    ++pos;
    if (!digits(text, pos, 2, m) || pos >= text.size() || text.at(pos) != u'-')
        return false;
    ++pos;
    if (!digits(text, pos, 2, d))
        return false;
    // QDate refuses days that do not exist, such as 2023-02-29, and the year 0.
    const QDate date(negative ? -y : y, m, d);
    if (!date.isValid())
        return false;
    julianDay = date.toJulianDay();
    return true;
}

// Seconds and fraction are optional. pos ends just after the time, where parseTimestamp() looks
// for a zone.
bool timeAt(QStringView text, qsizetype &pos, qint64 &microseconds)
{
    int h = 0, m = 0, s = 0;
    if (!digits(text, pos, 2, h) || pos >= text.size() || text.at(pos) != u':')
        return false;
    ++pos;
    if (!digits(text, pos, 2, m))
        return false;
    if (pos < text.size() && text.at(pos) == u':') {
        ++pos;
        if (!digits(text, pos, 2, s))
            return false;
    }
    // 24:00:00 and a leap second (60) are refused too, so writeText() passes them on as text.
    if (h > 23 || m > 59 || s > 59)
        return false;
    qint64 fraction = 0;
    if (pos < text.size() && text.at(pos) == u'.') {
        ++pos;
        int count = 0;
        while (pos < text.size() && text.at(pos).unicode() >= '0' && text.at(pos).unicode() <= '9') {
            // Six digits count, the seventh to ninth are dropped without rounding, and a tenth
            // fails the parse: ".1234567" gives 123456.
            if (count < 6)
                fraction = fraction * 10 + (text.at(pos).unicode() - '0');
            else if (count >= 9)
                return false;
            ++count;
            ++pos;
        }
        if (count == 0)
            return false;
        // Fills a short fraction up to microseconds: ".5" has one digit, so 5 is multiplied by ten
        // five times to 500000.
        for (int i = count; i < 6; ++i)
            fraction *= 10;
    }
    // 01:02:03.5 is 3723 seconds and a half, so 3723500000; the 64-bit start keeps the product
    // from overflowing an int.
    microseconds = ((qint64(h) * 60 + m) * 60 + s) * 1'000'000 + fraction;
    return true;
}

// A zone after a time: "Z", "+hh", "-hh:mm", "+hhmm"; nothing else.
bool zoneAt(QStringView text, qsizetype pos)
{
    if (pos < text.size() && text.at(pos) == u' ')
        ++pos;
    // No zone at all is fine, which is how a plain time stamp passes.
    if (pos == text.size())
        return true;
    if (text.at(pos) == u'Z')
        return pos + 1 == text.size();
    if (text.at(pos) != u'+' && text.at(pos) != u'-')
        return false;
    ++pos;
    int v = 0;
    if (!digits(text, pos, 2, v))
        return false;
    if (pos < text.size() && text.at(pos) == u':')
        ++pos;
    if (pos < text.size() && !digits(text, pos, 2, v))
        return false;
    return pos == text.size();
}

} // namespace

// A valid date followed by more text returns false with julianDay already set, so use the output
// only when the result is true.
bool parseDate(QStringView text, qint64 &julianDay)
{
    qsizetype pos = 0;
    return dateAt(text, pos, julianDay) && pos == text.size();
}

// Unlike parseTimestamp(), this accepts no zone: "10:00:00+02" returns false.
bool parseTime(QStringView text, qint64 &microseconds)
{
    qsizetype pos = 0;
    return timeAt(text, pos, microseconds) && pos == text.size();
}

bool parseTimestamp(QStringView text, qint64 &julianDay, qint64 &microseconds)
{
    qsizetype pos = 0;
    if (!dateAt(text, pos, julianDay))
        return false;
    if (pos == text.size()) {
        microseconds = 0;
        return true;
    }
    if (text.at(pos) != u' ' && text.at(pos) != u'T')
        return false;
    ++pos;
    return timeAt(text, pos, microseconds) && zoneAt(text, pos);
}

// Digits are kept as they are, without rounding or trimming zeros, so the scale the driver sent
// survives: "12.50" stays "12.50".
bool normalizedDecimal(QStringView text, QByteArray &decimal)
{
    text = text.trimmed();
    decimal.clear();
    qsizetype pos = 0;
    bool negative = false;
    if (pos < text.size() && (text.at(pos) == u'-' || text.at(pos) == u'+')) {
        negative = text.at(pos) == u'-';
        ++pos;
    }
    QByteArray whole;
    QByteArray fraction;
    bool point = false;
    for (; pos < text.size(); ++pos) {
        const char16_t c = text.at(pos).unicode();
        if (c >= '0' && c <= '9')
            (point ? fraction : whole) += char(c);
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    // Refuses an empty text, a lone sign and a lone point.
    if (whole.isEmpty() && fraction.isEmpty())
        return false;
    if (whole.isEmpty())
        whole = "0";
    decimal = (negative ? QByteArray("-") : QByteArray()) + whole;
    // A point with no digits after it is dropped: "5." gives "5".
    if (!fraction.isEmpty())
        decimal += '.' + fraction;
    return true;
}

// A parser that succeeds writes its value and returns; one that refuses breaks out to the last
// line, which writes the text unchanged. Each path sets the column once.
void writeText(IZRowWriter &row, int column, Kind kind, QStringView text)
{
    qint64 day = 0;
    qint64 microseconds = 0;
    switch (kind) {
    case Kind::Date:
        if (parseDate(text, day)) {
            row.setDate(column, day);
            return;
        }
        break;
    case Kind::Time:
        if (parseTime(text, microseconds)) {
            row.setTime(column, microseconds);
            return;
        }
        break;
    case Kind::Timestamp:
        if (parseTimestamp(text, day, microseconds)) {
            row.setTimestamp(column, day, microseconds);
            return;
        }
        break;
    case Kind::Decimal: {
        QByteArray decimal;
        if (normalizedDecimal(text, decimal)) {
            row.setDecimalText(column, decimal.constData(), decimal.size());
            return;
        }
        break;
    }
    case Kind::Guid: {
        // Drivers write GUIDs in capitals (the Windows form); the servers and
        // their own clients in small letters.
        const QString lower = text.toString().toLower();
        row.setUtf16(column, reinterpret_cast<const char16_t *>(lower.utf16()), lower.size());
        return;
    }
    default: break;
    }
    row.setUtf16(column, text.utf16(), text.size());
}

} // namespace TZOdbcTypes
