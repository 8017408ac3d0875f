#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <compare>

// Naive dates, times and time stamps with the server's full precision.
// QTime and QDateTime stop at milliseconds; these keep microseconds, so that
// a value written back, compared in a WHERE clause or exported is the one
// the server sent. Dates are Julian day numbers (QDate::toJulianDay), times
// microseconds since midnight. Plain values; thread-safe.

constexpr qint64 microsecondsPerDay = 86'400'000'000LL;

// The QTime of a time of day, cut to milliseconds; an invalid QTime for a
// value outside one day (a server's "24:00:00", say).
QTime timeOfMicroseconds(qint64 microsecondsOfDay);
qint64 microsecondsOfTime(const QTime &time);   // 0 for an invalid time

// "hh:mm:ss", with a fraction of as many digits (up to six) as it needs.
QString timeOfDayText(qint64 microsecondsOfDay);

struct TZTimestamp
{
    qint64 julianDay = 0;
    qint64 microsecondsOfDay = 0;   // 0 .. microsecondsPerDay - 1 once normalised

    // Carries whole days of `microseconds` (negative too) into the day.
    static TZTimestamp normalized(qint64 julianDay, qint64 microseconds);
    // The date and clock time as the value reads them, whatever its time zone setting (UTC, local or offset).
    static TZTimestamp fromDateTime(const QDateTime &value);

    QDate date() const { return QDate::fromJulianDay(julianDay); }
    // Held as Qt::UTC so that no daylight-saving gap moves it; microseconds
    // beyond the millisecond are cut.
    QDateTime toDateTime() const;
    // "yyyy-mm-dd hh:mm:ss" with a fraction of as many digits as it needs,
    // as SQL and the export formats read it.
    QString toText() const;

    friend auto operator<=>(const TZTimestamp &, const TZTimestamp &) = default;
};
