#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <chrono>

// Conversions to and from text, number and size texts, and elapsed times.
// Stateless and reentrant; the routines that use the program's format settings
// (FormatSettings()) read them on the calling thread, so call them on the UI
// thread or pass your own copy where a routine takes one.

// "1" / "0".
QString BoolToOneZero(bool Value);

// False for an empty text, "0" and "false" in any letter case; true otherwise.
bool OneZeroToBool(const QString &Text);

// "True" / "False".
QString BoolToTrueFalse(bool Value);

// Decimal digits grouped by threes with the program's thousands separator.
QString FormatIntThousands(qint32 Value);
QString FormatInt64Thousands(qint64 Value);

// A size as "#.## KB" (Bytes / 1024) with ForceKB; otherwise "#.## GB" above
// 1 GiB, "#.## MB" above 1 MiB, "#.## KB" above 1 KiB, and "1 KB" for 1024
// bytes or fewer. "#.##" has at most two decimals, no trailing zeros and no
// digit before the separator below 1: 1536 gives "1.5 KB", 512 with ForceKB
// ".5 KB".
QString FormatByteSize(qint64 Bytes, bool ForceKB);

// A date/time format in the class library's notation with every "m"/"M" that
// follows an hour letter turned into the minute letter "n"/"N"; quoted parts
// are left alone. "hh:mm:ss" gives "hh:nn:ss"; "mm/dd" stays.
QString FixMinutesInDateFormat(const QString &Format);

// Two upper-case hexadecimal digits per byte.
QString BytesToHex(QByteArrayView Bytes);

// 32 upper-case hexadecimal digits: data1, data2, data3 and the 8 final bytes,
// without braces or dashes.
QString GuidToHex32(const QUuid &Guid);

// The run of digits that follows the first Marker (after any non-digits):
// "ERROR at line 12, column 5" with "line" gives 12. False when there is no
// marker, no digit, or the number does not fit in 32 bits.
bool ExtractIntAfter(const QString &Text, const QString &Marker, int &Value);

// Text with "%YMD%" (yyyymmdd), "%YYYY%", "%MM%", "%DD%", "%ISOTS%"
// (yyyymmddThhnnss) and "%TS%" (the short date and long time formats of
// FormatSettings(), a blank between) replaced by the current local date and
// time, in that order.
QString ExpandFileNameTemplate(const QString &Text);
QString ExpandFileNameTemplate(const QString &Text, const QDateTime &Now);

// Now - Start modulo 2^32: counts on across the wrap of a 32-bit tick counter.
quint32 TickCountDiff(quint32 Start, quint32 Now) noexcept;

// An elapsed time as text. Short style: "1h 2m 3s" (an hour or more),
// "1m 5.250s", "5.250s"; clock style: "01:02:03", "01:05.250", "5.250". Hours
// are whole hours and may exceed 23 ("25h 0m 0s", "25:00:00").
QString FormatElapsedTime(std::chrono::milliseconds Span, bool Short);

// The units the clock style shows for Span: "Hours:Minutes:Seconds",
// "Minutes:Seconds.Milliseconds" or "Seconds.Milliseconds".
QString ElapsedTimeCaption(std::chrono::milliseconds Span);

QString FormatElapsedMs(quint64 Ms, bool Short);
QString ElapsedMsCaption(quint64 Ms);
