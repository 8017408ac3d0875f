/*
 * Turns booleans, numbers, byte counts, dates and time spans into text, and reads a few of them
 * back. The functions keep no state of their own. The elapsed-time ones share one path: partsOf
 * splits the span, styleOf picks a layout from the parts, and both the figure and its caption
 * follow that choice, so the two agree for the same span.
 */
#include "core/text/ConvertUtils.h"

#include "core/format/DateTimeFormat.h"
#include "core/format/FormatSettings.h"
#include "core/format/NumberFormat.h"

#include <limits>

namespace {

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

// The "%TS%" text: the locale's own short date and long time patterns, with
// the program's current date and time separators.
QString formatTimeStamp(const QDateTime &now)
{
    // A local copy, so putting in the program's separators leaves the locale's settings as they
    // were.
    TFormatSettings fs = LocaleFormatSettings();
    fs.DateSeparator = FormatSettings().DateSeparator;
    fs.TimeSeparator = FormatSettings().TimeSeparator;
    return TDateTimeFormat(fs.ShortDateFormat + u' ' + fs.LongTimeFormat, fs).format(now);
}

struct SpanParts
{
    qint64 totalHours;
    qint64 days;
    int hours;
    int minutes;
    int seconds;
    int millis;
};

// Splits the span by division and remainder: 93,784,005 ms gives 26 total hours, 1 day, 2 hours, 3
// minutes, 4 seconds and 5 ms. The hours field wraps at 24, while totalHours keeps counting.
SpanParts partsOf(std::chrono::milliseconds span)
{
    const qint64 ms = span.count();
    return {ms / 3'600'000, ms / 86'400'000, int(ms / 3'600'000 % 24), int(ms / 60'000 % 60),
            int(ms / 1000 % 60), int(ms % 1000)};
}

enum class SpanStyle { Hours, Seconds, Minutes };

SpanStyle styleOf(const SpanParts &p)
{
    // The days test is needed because hours wraps: exactly 24 hours has hours 0 and minutes 0, and
    // would otherwise be shown as seconds.
    if (p.days > 0 || p.hours > 0)
        return SpanStyle::Hours;
    return p.minutes == 0 ? SpanStyle::Seconds : SpanStyle::Minutes;
}

} // namespace

QString BoolToOneZero(bool Value)
{
    return Value ? QStringLiteral("1") : QStringLiteral("0");
}

bool OneZeroToBool(const QString &Text)
{
    return !(Text.isEmpty() || Text == u"0" || Text.compare(u"false", Qt::CaseInsensitive) == 0);
}

QString BoolToTrueFalse(bool Value)
{
    return Value ? QStringLiteral("True") : QStringLiteral("False");
}

QString FormatIntThousands(qint32 Value)
{
    return FormatInt64Thousands(Value);
}

QString FormatInt64Thousands(qint64 Value)
{
    return FormatInt(QStringLiteral(",0"), Value);
}

QString FormatByteSize(qint64 Bytes, bool ForceKB)
{
    constexpr qint64 KB = 1024, MB = KB * 1024, GB = MB * 1024;
    if (ForceKB)
        return FormatFloat(QStringLiteral("#.##"), double(Bytes) / KB) + QStringLiteral(" KB");
    // The comparisons are strict, so exactly 1,048,576 bytes is divided by KB, giving 1024. Counts
    // of 1024 or less, zero included, end up as "1 KB" unless ForceKB is set.
    if (Bytes > GB)
        return FormatFloat(QStringLiteral("#.##"), double(Bytes) / GB) + QStringLiteral(" GB");
    if (Bytes > MB)
        return FormatFloat(QStringLiteral("#.##"), double(Bytes) / MB) + QStringLiteral(" MB");
    if (Bytes > KB)
        return FormatFloat(QStringLiteral("#.##"), double(Bytes) / KB) + QStringLiteral(" KB");
    return QStringLiteral("1 KB");
}

// Rewrites m as n where the last letter before it, outside quotes, was an hour: "dd/mm/yyyy hh:mm"
// becomes "dd/mm/yyyy hh:nn". Separators and quoted text do not count as letters.
QString FixMinutesInDateFormat(const QString &Format)
{
    QString result = Format;
    bool inSingle = false, inDouble = false;
    char16_t remembered = 0;
    for (QChar &c : result) {
        const char16_t u = c.unicode();
        if (u == u'\'' && !inDouble) {
            inSingle = !inSingle;
        } else if (u == u'"' && !inSingle) {
            inDouble = !inDouble;
        } else if (!inSingle && !inDouble
                   && ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))) {
            // A converted m is not remembered, so the hour still stands for the next one and both
            // letters of "mm" change.
            const bool afterHour = remembered == u'h' || remembered == u'H';
            if (afterHour && (u == u'm' || u == u'M'))
                c = QChar(u == u'm' ? u'n' : u'N');
            else
                remembered = u;
        }
    }
    return result;
}

QString BytesToHex(QByteArrayView Bytes)
{
    return QString::fromLatin1(Bytes.toByteArray().toHex().toUpper());
}

QString GuidToHex32(const QUuid &Guid)
{
    // The RFC 4122 bytes hold data1, data2 and data3 in big-endian order, so
    // their hex digits are the fields' digits in order.
    return QString::fromLatin1(Guid.toRfc4122().toHex().toUpper());
}

bool ExtractIntAfter(const QString &Text, const QString &Marker, int &Value)
{
    // An empty marker would match at position 0, so it counts as not found. Only the first
    // occurrence of the marker is tried.
    const qsizetype at = Marker.isEmpty() ? -1 : Text.indexOf(Marker);
    if (at < 0)
        return false;
    qsizetype i = at + Marker.size();
    // Skips whatever stands before the first digit, a minus sign included: "-12" gives 12.
    while (i < Text.size() && !(Text[i] >= u'0' && Text[i] <= u'9'))
        ++i;
    qint64 number = 0;
    qsizetype digits = 0;
    for (; i < Text.size() && Text[i] >= u'0' && Text[i] <= u'9'; ++i, ++digits) {
        number = number * 10 + (Text[i].unicode() - u'0');
        // Checked after each digit, so the 64-bit sum cannot overflow: 2147483647 is accepted,
        // 2147483648 is refused. Value is left alone on every failure.
        if (number > std::numeric_limits<qint32>::max())
            return false;
    }
    if (digits == 0)
        return false;
    Value = int(number);
    return true;
}

QString ExpandFileNameTemplate(const QString &Text)
{
    // The clock is read once, so the date and time placeholders describe the same moment.
    return ExpandFileNameTemplate(Text, QDateTime::currentDateTime());
}

QString ExpandFileNameTemplate(const QString &Text, const QDateTime &Now)
{
    if (!Text.contains(u'%'))
        return Text;
    const QDate d = Now.date();
    const QTime t = Now.time();
    const QString year = QString::number(d.year()).rightJustified(4, u'0');
    // 7 March 2024 gives "20240307". Month and day need their leading zeros to keep the width
    // fixed.
    const QString ymd = year + twoDigits(d.month()) + twoDigits(d.day());
    QString result = Text;
    result.replace(QStringLiteral("%YMD%"), ymd);
    result.replace(QStringLiteral("%YYYY%"), year);
    result.replace(QStringLiteral("%MM%"), twoDigits(d.month()));
    result.replace(QStringLiteral("%DD%"), twoDigits(d.day()));
    if (result.contains(QStringLiteral("%ISOTS%"))) {
        result.replace(QStringLiteral("%ISOTS%"), ymd + u'T' + twoDigits(t.hour())
                                                       + twoDigits(t.minute()) + twoDigits(t.second()));
    }
    // Replaced last, so the locale's text is not searched for the other placeholders.
    if (result.contains(QStringLiteral("%TS%")))
        result.replace(QStringLiteral("%TS%"), formatTimeStamp(Now));
    return result;
}

quint32 TickCountDiff(quint32 Start, quint32 Now) noexcept
{
    // Unsigned subtraction wraps, so the result holds when the counter passes zero once: Start
    // 0xFFFFFFF0 and Now 0x10 give 32.
    return Now - Start;
}

QString FormatElapsedTime(std::chrono::milliseconds Span, bool Short)
{
    const SpanParts p = partsOf(Span);
    // Padded to three digits because it follows a decimal point: 42 ms must read ".042", not
    // ".42".
    const QString ms3 = QString::number(p.millis).rightJustified(3, u'0');
    switch (styleOf(p)) {
    case SpanStyle::Hours:
        if (Short) {
            return QStringLiteral("%1h %2m %3s").arg(p.totalHours).arg(p.minutes).arg(p.seconds);
        }
        // Uses the total hours, so a span over a day reads "26:03:04"; 100 hours or more simply
        // take more digits. The milliseconds are dropped.
        return QString::number(p.totalHours).rightJustified(2, u'0') + u':' + twoDigits(p.minutes)
               + u':' + twoDigits(p.seconds);
    case SpanStyle::Seconds:
        // 5042 ms gives "5.042", or "5.042s" when Short.
        return QString::number(p.seconds) + u'.' + ms3 + (Short ? QStringLiteral("s") : QString());
    case SpanStyle::Minutes:
        // 65,042 ms gives "1m 5.042s" here and "01:05.042" in the long form.
        if (Short)
            return QStringLiteral("%1m %2.%3s").arg(p.minutes).arg(p.seconds).arg(ms3);
        return twoDigits(p.minutes) + u':' + twoDigits(p.seconds) + u'.' + ms3;
    }
    return QString();
}

QString ElapsedTimeCaption(std::chrono::milliseconds Span)
{
    switch (styleOf(partsOf(Span))) {
    case SpanStyle::Hours: return QStringLiteral("Hours:Minutes:Seconds");
    case SpanStyle::Seconds: return QStringLiteral("Seconds.Milliseconds");
    case SpanStyle::Minutes: break;
    }
    return QStringLiteral("Minutes:Seconds.Milliseconds");
}

QString FormatElapsedMs(quint64 Ms, bool Short)
{
    return FormatElapsedTime(std::chrono::milliseconds(qint64(Ms)), Short);
}

QString ElapsedMsCaption(quint64 Ms)
{
    return ElapsedTimeCaption(std::chrono::milliseconds(qint64(Ms)));
}
