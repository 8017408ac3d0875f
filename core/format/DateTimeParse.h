#pragma once

#include "core/format/DateTimeFormat.h"
#include "core/format/FormatSettings.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Text to dates and times by a format in the class library's notation (see
// DateTimeFormat.h), the inverse of formatting with it:
// - Blanks and control characters at both ends of the text are ignored; a
//   blank in the format matches any run of blanks, also none.
// - Numbers take 1 or 2 digits (d, m, h, n, s), 1 to 4 (yy, yyyy) or 1 to 3
//   (z, zz: milliseconds); where two number specifiers touch ("yyyymmdd")
//   each takes exactly its width (2, or 4 for yyyy, 3 for z).
// - zzz reads a fraction of a second: ".5" is 500 ms, ".123456" 123 ms. After
//   seconds, a fraction the format does not name ("10:30:15.5" for hh:nn:ss)
//   is read the same way, with the settings' decimal separator or ".".
// - A one- or two-digit year is put within TwoDigitYearCenturyWindow years
//   before the current year, as the class library does (yy, and yyyy when
//   only two digits were typed).
// - mmm and mmmm match short or long month names, ddd and dddd day names (the
//   day name is not checked against the date); letters and quoted text match
//   without regard to case; "/" and ":" match the settings' separators.
// - am/pm, a/p and ampm match their texts (and "AM"/"PM") without regard to
//   case; with one, the hour is 1..12 (0 and 12 both give midnight with am).
// - The text may end early where only time specifiers and separators remain
//   after a complete number or name: "2024-01-05" fits "yyyy-mm-dd hh:nn:ss"
//   (midnight) and "10:30" fits "hh:nn:ss".
// - A format without date specifiers gives ZeroDate(); missing date parts are
//   the current year, January and the first of the month.
// Values are naive (no time zone, no daylight-saving shift): date-times come
// back as QDateTime in Qt::UTC, which Qt never shifts.

// A format compiled once (with the settings' separators, names and am/pm
// texts) for any number of texts. Immutable; may be shared between threads.
class TDateTimeParser
{
public:
    explicit TDateTimeParser(const QString &format, const TFormatSettings &settings = FormatSettings());

    const QString &pattern() const { return FFormat.pattern(); }

    // False, leaving Date and Time unchanged, when the text does not fit.
    bool tryParse(const QString &text, QDate &date, QTime &time) const;
    // The same; `microseconds` takes the fraction's digits past the
    // milliseconds (0 to 999), which a QTime cannot hold.
    bool tryParse(const QString &text, QDate &date, QTime &time, int &microseconds) const;

private:
    TDateTimeFormat FFormat;
    QChar FDecimalSeparator;
    QString FAMString;
    QString FPMString;
    int FCenturyWindow;
};

// By the settings' ShortDateFormat, LongTimeFormat, or both joined by a blank.
// The Try forms return false; the others raise EConvertError naming the text
// and the format. The default settings are the process-wide ones (UI thread).
bool TryStrToDate(const QString &text, QDate &date, const TFormatSettings &settings = FormatSettings());
QDate StrToDate(const QString &text, const TFormatSettings &settings = FormatSettings());
bool TryStrToTime(const QString &text, QTime &time, const TFormatSettings &settings = FormatSettings());
QTime StrToTime(const QString &text, const TFormatSettings &settings = FormatSettings());
bool TryStrToDateTime(const QString &text, QDateTime &value, const TFormatSettings &settings = FormatSettings());
QDateTime StrToDateTime(const QString &text, const TFormatSettings &settings = FormatSettings());

// By an explicit format (a connection's or query's edit format).
bool TryStrToDateFmt(const QString &text, const QString &format, QDate &date,
                     const TFormatSettings &settings = FormatSettings());
QDate StrToDateFmt(const QString &text, const QString &format, const TFormatSettings &settings = FormatSettings());
bool TryStrToTimeFmt(const QString &text, const QString &format, QTime &time,
                     const TFormatSettings &settings = FormatSettings());
QTime StrToTimeFmt(const QString &text, const QString &format, const TFormatSettings &settings = FormatSettings());
bool TryStrToDateTimeFmt(const QString &text, const QString &format, QDateTime &value,
                         const TFormatSettings &settings = FormatSettings());
QDateTime StrToDateTimeFmt(const QString &text, const QString &format,
                           const TFormatSettings &settings = FormatSettings());
