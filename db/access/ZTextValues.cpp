#include "db/access/ZTextValues.h"

#include <QDate>

#include <charconv>
#include <cstring>

namespace TZTextValues {

namespace {

// Writes the whole text as a number of type T with `set`.
template <typename T>
bool writeNumber(IZRowWriter &row, int column, const char *text, qsizetype length, void (IZRowWriter::*set)(int, T))
{
    T value;
    const auto [end, ec] = std::from_chars(text, text + length, value);
    if (ec != std::errc() || end != text + length)
        return false;
    (row.*set)(column, value);
    return true;
}

bool readEra(const char *&p, const char *end, const TZDateForm &form, int &year)
{
    if (form.era && end - p == 3 && std::memcmp(p, " BC", 3) == 0) {
        year = -year;
        p = end;
    }
    return p == end;
}

void skipZone(const char *&p, const char *end, const TZDateForm &form)
{
    if (form.zone && p != end && (*p == '+' || *p == '-')) {
        ++p;
        while (p != end && ((*p >= '0' && *p <= '9') || *p == ':'))
            ++p;
    }
}

} // namespace

bool readDigits(const char *&p, const char *end, int count, int &value)
{
    value = 0;
    for (int i = 0; i < count; ++i, ++p) {
        if (p == end || *p < '0' || *p > '9')
            return false;
        value = value * 10 + (*p - '0');
    }
    return true;
}

bool readChar(const char *&p, const char *end, char c)
{
    if (p == end || *p != c)
        return false;
    ++p;
    return true;
}

bool readDate(const char *&p, const char *end, int maxYearDigits, int &year, int &month, int &day)
{
    year = 0;
    int n = 0;
    while (p != end && *p >= '0' && *p <= '9' && n < maxYearDigits) {
        year = year * 10 + (*p - '0');
        ++p;
        ++n;
    }
    return n >= 4 && readChar(p, end, '-') && readDigits(p, end, 2, month) && readChar(p, end, '-')
        && readDigits(p, end, 2, day);
}

bool readClock(const char *&p, const char *end, int maxFractionDigits, qint64 &microseconds)
{
    int h, m, s;
    if (!readDigits(p, end, 2, h) || !readChar(p, end, ':') || !readDigits(p, end, 2, m)
        || !readChar(p, end, ':') || !readDigits(p, end, 2, s))
        return false;
    qint64 fraction = 0;
    if (p != end && *p == '.') {
        ++p;
        int n = 0;
        while (p != end && *p >= '0' && *p <= '9') {
            if (n == maxFractionDigits)
                return false;
            if (n < 6)
                fraction = fraction * 10 + (*p - '0');
            ++p;
            ++n;
        }
        if (n == 0)
            return false;
        for (; n < 6; ++n)
            fraction *= 10;
    }
    if (h > 23 || m > 59 || s > 59)
        return false;
    microseconds = ((h * 60 + m) * 60 + s) * qint64(1000000) + fraction;
    return true;
}

bool julianDay(int year, int month, int day, qint64 &julianDay)
{
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    julianDay = date.toJulianDay();
    return true;
}

bool parseDate(const char *text, qsizetype length, const TZDateForm &form, qint64 &julianDay)
{
    const char *p = text, *end = text + length;
    int year, month, day;
    return readDate(p, end, form.maxYearDigits, year, month, day) && readEra(p, end, form, year)
        && TZTextValues::julianDay(year, month, day, julianDay);
}

bool parseTime(const char *text, qsizetype length, const TZDateForm &form, qint64 &microseconds)
{
    const char *p = text, *end = text + length;
    return readClock(p, end, form.maxFractionDigits, microseconds) && p == end;
}

bool parseTimestamp(const char *text, qsizetype length, const TZDateForm &form, qint64 &julianDay,
                    qint64 &microseconds)
{
    const char *p = text, *end = text + length;
    int year, month, day;
    if (!readDate(p, end, form.maxYearDigits, year, month, day) || !readChar(p, end, ' ')
        || !readClock(p, end, form.maxFractionDigits, microseconds))
        return false;
    skipZone(p, end, form);
    return readEra(p, end, form, year) && TZTextValues::julianDay(year, month, day, julianDay);
}

bool isDecimalText(const char *text, qsizetype length)
{
    const char *p = text, *end = text + length;
    if (p != end && *p == '-')
        ++p;
    bool digit = false, point = false;
    for (; p != end; ++p) {
        if (*p >= '0' && *p <= '9')
            digit = true;
        else if (*p == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

bool writeInt64(IZRowWriter &row, int column, const char *text, qsizetype length)
{
    return writeNumber<qint64>(row, column, text, length, &IZRowWriter::setInt64);
}

bool writeUInt64(IZRowWriter &row, int column, const char *text, qsizetype length)
{
    return writeNumber<quint64>(row, column, text, length, &IZRowWriter::setUInt64);
}

bool writeDouble(IZRowWriter &row, int column, const char *text, qsizetype length)
{
    return writeNumber<double>(row, column, text, length, &IZRowWriter::setDouble);
}

bool writeDate(IZRowWriter &row, int column, const char *text, qsizetype length, const TZDateForm &form)
{
    qint64 day;
    if (!parseDate(text, length, form, day))
        return false;
    row.setDate(column, day);
    return true;
}

bool writeTime(IZRowWriter &row, int column, const char *text, qsizetype length, const TZDateForm &form)
{
    qint64 microseconds;
    if (!parseTime(text, length, form, microseconds))
        return false;
    row.setTime(column, microseconds);
    return true;
}

bool writeTimestamp(IZRowWriter &row, int column, const char *text, qsizetype length, const TZDateForm &form)
{
    qint64 day, microseconds;
    if (!parseTimestamp(text, length, form, day, microseconds))
        return false;
    row.setTimestamp(column, day, microseconds);
    return true;
}

} // namespace TZTextValues
