#pragma once

#include "db/access/ZRowWriter.h"

#include <QtGlobal>

#include <climits>

// Values in the text forms of the servers' text protocols (MariaDB's and
// PostgreSQL's): numbers, exact decimals, dates "yyyy-mm-dd" and clock times
// "hh:mm:ss[.ffffff]". Pure functions, thread-safe.
//
// A reader takes its form at `p` (before `end`) and leaves `p` after it;
// when the text has another form it returns false and `p` is left anywhere.
namespace TZTextValues {

// A fraction of seconds may have any number of digits.
constexpr int anyFractionDigits = INT_MAX;

// Exactly `count` decimal digits.
bool readDigits(const char *&p, const char *end, int count, int &value);
// The character `c`.
bool readChar(const char *&p, const char *end, char c);
// "yyyy-mm-dd" with four to `maxYearDigits` year digits. The numbers are not
// checked (see julianDay).
bool readDate(const char *&p, const char *end, int maxYearDigits, int &year, int &month, int &day);
// "hh:mm:ss" with an optional fraction of one to `maxFractionDigits` digits
// (those beyond the sixth cut off), as microseconds of one day: "24:00:00"
// and other times beyond the day are refused.
bool readClock(const char *&p, const char *end, int maxFractionDigits, qint64 &microseconds);
// The Julian day of a date of the proleptic Gregorian calendar (years before
// 1 negative, no year 0); false for no such date.
bool julianDay(int year, int month, int day, qint64 &julianDay);

// How a protocol writes dates, times and time stamps: "yyyy-mm-dd",
// "hh:mm:ss[.f]" and the two joined by a space.
struct TZDateForm
{
    int maxYearDigits = 4;
    int maxFractionDigits = 6;
    // " BC" may end a date or time stamp: the year counts backwards, and
    // the year 1 BC is the year before 1.
    bool era = false;
    // A time stamp may carry its zone ("+05:30", "-08", "+00:00:12"), which
    // is dropped: the wall time stands.
    bool zone = false;
};

// The whole text in `form`; false when it has another form or names no
// such day or time of day.
bool parseDate(const char *text, qsizetype length, const TZDateForm &form, qint64 &julianDay);
bool parseTime(const char *text, qsizetype length, const TZDateForm &form, qint64 &microseconds);
bool parseTimestamp(const char *text, qsizetype length, const TZDateForm &form, qint64 &julianDay,
                    qint64 &microseconds);

// "-12.50", "7", ".5": an optional minus, digits with at most one point.
bool isDecimalText(const char *text, qsizetype length);

// Writes the whole of `text` as a number of the kind the call names and
// returns true; returns false and writes nothing when the text is not one.
bool writeInt64(IZRowWriter &row, int column, const char *text, qsizetype length);
bool writeUInt64(IZRowWriter &row, int column, const char *text, qsizetype length);
bool writeDouble(IZRowWriter &row, int column, const char *text, qsizetype length);
// The same for the values parseDate, parseTime and parseTimestamp read.
bool writeDate(IZRowWriter &row, int column, const char *text, qsizetype length, const TZDateForm &form);
bool writeTime(IZRowWriter &row, int column, const char *text, qsizetype length, const TZDateForm &form);
bool writeTimestamp(IZRowWriter &row, int column, const char *text, qsizetype length, const TZDateForm &form);

} // namespace TZTextValues
