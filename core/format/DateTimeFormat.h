#pragma once

#include "core/format/FormatSettings.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <vector>

// Date and time formatting in the class library's notation. Letters are
// matched without regard to case; a run of one letter is one specifier:
//   d, dd        day 1..31, dd with a leading zero
//   ddd, dddd    short and long day name; ddddd the short date format,
//                dddddd (or longer) the long date format
//   m, mm        month 1..12; mmm, mmmm short and long month name. Right
//                after an hour specifier (only other characters between),
//                m and mm are the minutes
//   yy, yyyy     two-digit year, four-digit year (y counts as yy, yyy as yyyy)
//   h, hh        hour; on the 12-hour clock when an am/pm specifier follows
//                before the next hour specifier (or came earlier), both in
//                the same format: a named format (c, t...) keeps its own clock
//   n, nn        minutes; s, ss seconds; z, zz, zzz milliseconds, with at
//                least 1, 2 or 3 digits
//   am/pm, a/p   "am"/"pm" or "a"/"p" in the letter case written
//   ampm         the settings' TimeAMString or TimePMString
//   c            the short date format, then a blank and the long time
//                format unless the time is exactly midnight
//   t, tt        the short and the long time format
//   /  :         the settings' date and time separators
//   '...' "..."  text as it stands; any other character stands for itself
// An empty format means "c". A format named by a specifier is expanded once:
// inside it, specifiers that name formats (c, t, tt, ddddd, dddddd) write
// nothing, so the compiled form grows at most with the product of the
// format's and the settings' lengths. Values are naive wall-clock values: no time zone conversion is
// ever made, so a time in a daylight-saving gap shows as given. An invalid
// date counts as the zero date (ZeroDate()) and an invalid time as midnight.

// The class library's zero date-time, 30 December 1899: the date of a
// time-only value.
inline QDate ZeroDate()
{
    return QDate(1899, 12, 30);
}

// A format compiled once with the settings given (separators, names and the
// formats that c, t, ddddd... name are taken at construction), then used for
// any number of values. Immutable after construction: it may be shared
// between threads. Formatting costs one pass over the compiled specifiers.
class TDateTimeFormat
{
public:
    explicit TDateTimeFormat(const QString &format, const TFormatSettings &settings = FormatSettings());

    const QString &pattern() const { return FPattern; }

    QString format(QDate date, QTime time) const;
    // The date and time a QDateTime holds, as they are (no zone conversion).
    QString format(const QDateTime &dateTime) const { return format(dateTime.date(), dateTime.time()); }
    QString format(QDate date) const { return format(date, QTime(0, 0)); }
    QString format(QTime time) const { return format(ZeroDate(), time); }

    // The compiled form, shared with the parser.
    struct TToken
    {
        enum TKind : quint8 {
            tkLiteral, tkDay, tkDayShortName, tkDayLongName, tkMonth, tkMonthShortName, tkMonthLongName,
            tkYear2, tkYear4, tkHour, tkMinute, tkSecond, tkMsec,
            tkAmPm,        // Text / Text2: the am and pm texts
            tkTimeIfSet    // the next Skip tokens are written only when the time is not midnight
        };
        TKind Kind;
        quint8 Digits = 0;     // numbers: least digits
        bool Hour12 = false;   // tkHour
        int Skip = 0;          // tkTimeIfSet
        QString Text;
        QString Text2;
    };
    const std::vector<TToken> &tokens() const { return FTokens; }
    // The names the compiled format uses (12 months, 7 days from Sunday).
    const QStringList &shortMonthNames() const { return FShortMonthNames; }
    const QStringList &longMonthNames() const { return FLongMonthNames; }
    const QStringList &shortDayNames() const { return FShortDayNames; }
    const QStringList &longDayNames() const { return FLongDayNames; }

private:
    friend class TDateTimeFormatCompiler;

    QString FPattern;
    std::vector<TToken> FTokens;
    QStringList FShortMonthNames;
    QStringList FLongMonthNames;
    QStringList FShortDayNames;
    QStringList FLongDayNames;
};

// Free forms. Each call compiles its format: a caller that formats many values
// with one format keeps a TDateTimeFormat instead. The default settings are
// the process-wide ones, which only the UI thread may use; a worker passes its
// own copy.
QString FormatDateTime(const QString &format, const QDateTime &value, const TFormatSettings &settings = FormatSettings());
QString FormatDateTime(const QString &format, QDate date, QTime time, const TFormatSettings &settings = FormatSettings());
// The short date format; the long time format; "c".
QString DateToStr(QDate date, const TFormatSettings &settings = FormatSettings());
QString TimeToStr(QTime time, const TFormatSettings &settings = FormatSettings());
QString DateTimeToStr(const QDateTime &value, const TFormatSettings &settings = FormatSettings());
