/*
 * Compiles a date/time format text into a list of tokens and renders values by walking that list.
 * The TDateTimeFormat constructor copies the month and day names and runs the compiler, which
 * resolves separators, am/pm texts and named formats from the settings. Rendering then needs only
 * the tokens and the copied names, so one compiled object can format many values. The free
 * functions at the end compile a format for a single use.
 */
#include "core/format/DateTimeFormat.h"

#include "core/text/TextBuilder.h"

#include <algorithm>
#include <cstdlib>

namespace {

using TToken = TDateTimeFormat::TToken;

// Formats named by a specifier (c, t, ddddd...) are expanded once: a named
// format that names formats again would otherwise make the compiled form grow
// with a power of the settings' lengths (or never end, naming itself).
constexpr int MaxNesting = 1;

// The size test comes first so that a text ending too early is rejected before the slice is taken;
// `at` must not lie beyond the end.
bool startsWithIgnoreCase(QStringView text, qsizetype at, QLatin1String what)
{
    return text.size() - at >= what.size()
           && text.mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Folds only a to z; other characters pass through, so no non-ASCII letter can turn into a
// specifier.
char16_t upperAscii(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'a' && u <= u'z' ? char16_t(u - 32) : u;
}

bool isAsciiLetter(char16_t u)
{
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

const QString &nameAt(const QStringList &names, int index)
{
    // Static because the function returns a reference, which must stay valid after the call.
    static const QString empty;
    return index >= 0 && index < names.size() ? names[index] : empty;
}

} // namespace

// Turns a format text into tokens, expanding the formats that specifiers name.
class TDateTimeFormatCompiler
{
public:
    TDateTimeFormatCompiler(TDateTimeFormat &target, const TFormatSettings &settings)
        : FTarget(target), FSettings(settings)
    {
    }

    void compile(QStringView format, int level);

private:
    void literal(QStringView text);
    void literal(QChar c) { literal(QStringView(&c, 1)); }
    void number(TToken::TKind kind, int digits, bool hour12 = false);
    void nested(const QString &format, int level);
    bool amPmAhead(QStringView format, qsizetype from) const;

    TDateTimeFormat &FTarget;
    // Held by reference, so the settings must outlive the compiler; the constructor uses both
    // within one scope.
    const TFormatSettings &FSettings;
    // True once an am/pm applies to the hours of the format being compiled; compile() saves and
    // restores it around each nested format.
    bool FUse12HourClock = false;
    // Index of the first token that literal() may extend; tokens before it are closed to merging.
    size_t FMergeFrom = 0;
};

// Plain characters arrive one at a time, so joining neighbours keeps a text such as " - " in a
// single token.
void TDateTimeFormatCompiler::literal(QStringView text)
{
    if (text.isEmpty())
        return;
    std::vector<TToken> &tokens = FTarget.FTokens;
    // Merging never crosses the edge of a tkTimeIfSet group, whose skip count
    // counts tokens.
    if (tokens.size() > FMergeFrom && tokens.back().Kind == TToken::tkLiteral)
        tokens.back().Text += text;
    else
        tokens.push_back({TToken::tkLiteral, 0, false, 0, text.toString(), {}});
}

void TDateTimeFormatCompiler::number(TToken::TKind kind, int digits, bool hour12)
{
    FTarget.FTokens.push_back({kind, quint8(digits), hour12, 0, {}, {}});
}

void TDateTimeFormatCompiler::nested(const QString &format, int level)
{
    // The caller's format runs at level 0 and may open named formats at level 1. There, a further
    // name such as "c" inside ShortDateFormat produces nothing.
    if (level < MaxNesting)
        compile(format, level + 1);
}

// Whether an am/pm specifier follows the hour at From before the next hour
// specifier; the first "a" outside quotes decides.
bool TDateTimeFormatCompiler::amPmAhead(QStringView format, qsizetype from) const
{
    // A null character means "outside quotes"; otherwise it holds the quote that must close the
    // text, so the other kind of quote can appear inside.
    QChar quote;
    for (qsizetype i = from; i < format.size(); ++i) {
        const QChar c = format[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'h' || c == u'H') {
            // An am/pm beyond this point is left for the later hour to find with its own search.
            return false;
        } else if (c == u'a' || c == u'A') {
            return startsWithIgnoreCase(format, i, QLatin1String("am/pm"))
                   || startsWithIgnoreCase(format, i, QLatin1String("a/p"))
                   || startsWithIgnoreCase(format, i, QLatin1String("ampm"));
        }
    }
    return false;
}

void TDateTimeFormatCompiler::compile(QStringView format, int level)
{
    // Each format has its own clock: an am/pm of a named format neither
    // reaches the hours around it nor takes those of the format naming it.
    const bool outerClock = FUse12HourClock;
    FUse12HourClock = false;
    // A blank start means that a leading m is a month.
    char16_t lastToken = u' ';
    qsizetype i = 0;
    const qsizetype n = format.size();
    while (i < n) {
        const QChar starter = format[i];
        // A run of the same character (same case) is one specifier.
        qsizetype count = 1;
        // The comparison respects case, so "dd" is one two-digit day while "dD" is two one-digit
        // days.
        while (i + count < n && format[i + count] == starter)
            ++count;
        char16_t token = upperAscii(starter);
        if (isAsciiLetter(token)) {
            // Only m and mm become minutes after an hour; mmm and mmmm stay
            // month names.
            if (token == u'M' && lastToken == u'H' && count <= 2)
                token = u'N';
            // Only letters are remembered, so the colon in "hh:mm" does not hide the hour. The
            // converted token is stored: in "h:m:m" the first m becomes N, and the second is a
            // month again.
            lastToken = token;
        }

        switch (token) {
        case u'Y':
            // One or two letters give the two-digit year; three or more give the four-digit one.
            number(count <= 2 ? TToken::tkYear2 : TToken::tkYear4, count <= 2 ? 2 : 4);
            i += count;
            break;
        case u'M':
            if (count <= 2)
                number(TToken::tkMonth, int(count));
            else
                number(count == 3 ? TToken::tkMonthShortName : TToken::tkMonthLongName, 0);
            i += count;
            break;
        case u'D':
            // One or two letters print the day number, three and four its name, five the short
            // date format, and six or more the long one.
            if (count <= 2)
                number(TToken::tkDay, int(count));
            else if (count <= 4)
                number(count == 3 ? TToken::tkDayShortName : TToken::tkDayLongName, 0);
            else
                nested(count == 5 ? FSettings.ShortDateFormat : FSettings.LongDateFormat, level);
            i += count;
            break;
        case u'H':
            // The flag is set by an am/pm already passed, by an earlier hour that found one, or by
            // one found ahead. "h:nn am/pm" thus prints 15:07 as "3:07 pm", although the marker
            // comes after the hour.
            FUse12HourClock = FUse12HourClock || amPmAhead(format, i + count);
            number(TToken::tkHour, int(std::min<qsizetype>(count, 2)), FUse12HourClock);
            i += count;
            break;
        case u'N':
            number(TToken::tkMinute, int(std::min<qsizetype>(count, 2)));
            i += count;
            break;
        case u'S':
            number(TToken::tkSecond, int(std::min<qsizetype>(count, 2)));
            i += count;
            break;
        case u'Z':
            number(TToken::tkMsec, int(std::min<qsizetype>(count, 3)));
            i += count;
            break;
        case u'T':
            nested(count == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat, level);
            i += count;
            break;
        // Expands to the short date, then a group holding a blank and the long time. The group is
        // guarded by a tkTimeIfSet token that lets format() leave it out at midnight.
        case u'C': {
            nested(FSettings.ShortDateFormat, level);
            if (level < MaxNesting) {
                std::vector<TToken> &tokens = FTarget.FTokens;
                // An index rather than a reference, because the pushes that follow may reallocate
                // the vector.
                const size_t group = tokens.size();
                tokens.push_back({TToken::tkTimeIfSet, 0, false, 0, {}, {}});
                // Keeps the blank from joining a literal that ends the date, which would print it
                // even when the time is left out.
                FMergeFrom = tokens.size();
                literal(u' ');
                nested(FSettings.LongTimeFormat, level);
                // Counts the tokens after the guard. With "hh:nn:ss" these are the blank, three
                // numbers and two separators, so Skip is 6.
                tokens[group].Skip = int(tokens.size() - group - 1);
                // Text after the "c" must start a token of its own; merged into the group, it
                // would vanish at midnight.
                FMergeFrom = tokens.size();
            }
            i += count;
            break;
        }
        case u'A':
            // The two halves are cut from the format itself and keep its letter case: "AM/PM"
            // prints AM or PM, "am/pm" prints am or pm. Only "ampm" takes the texts from the
            // settings.
            if (startsWithIgnoreCase(format, i, QLatin1String("am/pm"))) {
                FTarget.FTokens.push_back({TToken::tkAmPm, 0, false, 0, format.mid(i, 2).toString(),
                                           format.mid(i + 3, 2).toString()});
                i += 5;
            } else if (startsWithIgnoreCase(format, i, QLatin1String("a/p"))) {
                FTarget.FTokens.push_back({TToken::tkAmPm, 0, false, 0, format.mid(i, 1).toString(),
                                           format.mid(i + 2, 1).toString()});
                i += 3;
            } else if (startsWithIgnoreCase(format, i, QLatin1String("ampm"))) {
                FTarget.FTokens.push_back(
                    {TToken::tkAmPm, 0, false, 0, FSettings.TimeAMString, FSettings.TimePMString});
                i += 4;
            } else {
                // Any other "a" is ordinary text. The break leaves the switch before the 12-hour
                // flag is set.
                literal(starter);
                ++i;
                break;
            }
            // Covers hours written after the marker, as in "am/pm h", which the forward search
            // from an hour cannot see.
            FUse12HourClock = true;
            break;
        case u'/':
            // A null separator drops the character from the output instead of printing a null.
            if (!FSettings.DateSeparator.isNull())
                literal(FSettings.DateSeparator);
            ++i;
            break;
        case u':':
            if (!FSettings.TimeSeparator.isNull())
                literal(FSettings.TimeSeparator);
            ++i;
            break;
        case u'"':
        case u'\'': {
            // An unclosed quote takes the rest of the format as text; i then becomes n + 1, which
            // ends the loop.
            qsizetype end = format.indexOf(starter, i + 1);
            if (end < 0)
                end = n;
            literal(format.mid(i + 1, end - i - 1));
            i = end + 1;
            break;
        }
        default:
            // Takes one character even when the run is longer; the next passes add the rest to the
            // same token.
            literal(starter);
            ++i;
            break;
        }
    }
    FUse12HourClock = outerClock;
}

TDateTimeFormat::TDateTimeFormat(const QString &format, const TFormatSettings &settings)
    : FPattern(format)
{
    // Settings built field by field may lack the name lists; English fills in.
    static const TFormatSettings invariant = TFormatSettings::Invariant();
    auto names = [](const QStringList &given, const QStringList &fallback) {
        // A list of the wrong length is replaced as a whole, so given and English names never mix
        // within one list.
        return given.size() == fallback.size() ? given : fallback;
    };
    FShortMonthNames = names(settings.ShortMonthNames, invariant.ShortMonthNames);
    FLongMonthNames = names(settings.LongMonthNames, invariant.LongMonthNames);
    FShortDayNames = names(settings.ShortDayNames, invariant.ShortDayNames);
    FLongDayNames = names(settings.LongDayNames, invariant.LongDayNames);

    TDateTimeFormatCompiler compiler(*this, settings);
    // An empty format behaves like "c": short date, then the time unless it is midnight.
    compiler.compile(format.isEmpty() ? QStringView(u"c") : QStringView(format), 0);}

QString TDateTimeFormat::format(QDate date, QTime time) const
{
    // Invalid parts are replaced, not reported. An invalid time counts as midnight, so "c" then
    // prints the date alone.
    if (!date.isValid())
        date = ZeroDate();
    if (!time.isValid())
        time = QTime(0, 0);
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    const int hour = time.hour();
    const int minute = time.minute();
    const int second = time.second();
    const int msec = time.msec();

    TTextBuilder out;
    const size_t count = FTokens.size();
    for (size_t i = 0; i < count; ++i) {
        const TToken &t = FTokens[i];
        switch (t.Kind) {
        case TToken::tkLiteral:
            out.append(t.Text);
            break;
        case TToken::tkDay:
            out.appendNumber(day, t.Digits);
            break;
        case TToken::tkDayShortName:
            // Qt numbers Monday 1 to Sunday 7; the remainder moves Sunday to 0, so the name lists
            // start with Sunday.
            out.append(nameAt(FShortDayNames, date.dayOfWeek() % 7));
            break;
        case TToken::tkDayLongName:
            out.append(nameAt(FLongDayNames, date.dayOfWeek() % 7));
            break;
        case TToken::tkMonth:
            out.appendNumber(month, t.Digits);
            break;
        case TToken::tkMonthShortName:
            out.append(nameAt(FShortMonthNames, month - 1));
            break;
        case TToken::tkMonthLongName:
            out.append(nameAt(FLongMonthNames, month - 1));
            break;
        case TToken::tkYear2:
            // 1999 gives 99 and 2005 gives 5, with 2 as the digit count; abs() keeps the remainder
            // positive for negative years.
            out.appendNumber(std::abs(year) % 100, 2);
            break;
        case TToken::tkYear4:
            out.appendNumber(year, 4);
            break;
        case TToken::tkHour: {
            // On the 12-hour clock 0 becomes 12, 12 stays and 13 becomes 1.
            int h = hour;
            if (t.Hour12)
                h = h == 0 ? 12 : h > 12 ? h - 12 : h;
            out.appendNumber(h, t.Digits);
            break;
        }
        case TToken::tkMinute:
            out.appendNumber(minute, t.Digits);
            break;
        case TToken::tkSecond:
            out.appendNumber(second, t.Digits);
            break;
        case TToken::tkMsec:
            out.appendNumber(msec, t.Digits);
            break;
        case TToken::tkAmPm:
            // Decided from the 24-hour value, since the 12-hour conversion above changes only its
            // own copy.
            out.append(hour < 12 ? t.Text : t.Text2);
            break;
        case TToken::tkTimeIfSet:
            // Moves to the last token of the group, and the loop's ++i then steps past it: a guard
            // at 3 with Skip 6 continues at 10.
            if (hour == 0 && minute == 0 && second == 0 && msec == 0)
                i += size_t(t.Skip);
            break;
        }
    }
    return out.toString();
}

QString FormatDateTime(const QString &format, const QDateTime &value, const TFormatSettings &settings)
{
    // The format is compiled anew on each call; for many values with one format, keep a
    // TDateTimeFormat instead.
    return TDateTimeFormat(format, settings).format(value);
}

QString FormatDateTime(const QString &format, QDate date, QTime time, const TFormatSettings &settings)
{
    return TDateTimeFormat(format, settings).format(date, time);
}

QString DateToStr(QDate date, const TFormatSettings &settings)
{
    return TDateTimeFormat(settings.ShortDateFormat, settings).format(date);
}

QString TimeToStr(QTime time, const TFormatSettings &settings)
{
    return TDateTimeFormat(settings.LongTimeFormat, settings).format(time);
}

QString DateTimeToStr(const QDateTime &value, const TFormatSettings &settings)
{
    // Uses "c" so that a value at exactly midnight prints as a date without a time.
    return TDateTimeFormat(QStringLiteral("c"), settings).format(value);
}
