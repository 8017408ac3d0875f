/*
 * Reads dates and times from text by walking the compiled tokens of a format in step with the
 * text. A parse collects raw numbers in a TParts, and only when the whole text is used up are they
 * turned into a checked QDate and QTime. Each token either uses up some text at the current
 * position or ends the parse, except that time fields at the end may be missing. The free
 * functions build a parser for a single call: the Try forms report failure as false, and the
 * raising forms wrap them through one template.
 */
#include "core/format/DateTimeParse.h"

#include "core/format/ConvertError.h"

namespace {

using TToken = TDateTimeFormat::TToken;

// Everything up to U+0020 counts, control characters included; isSpace() adds blanks beyond ASCII,
// such as the no-break space.
bool isBlank(QChar c)
{
    return c.unicode() <= u' ' || c.isSpace();
}

// ASCII digits only, as readNumber() and readFraction() get a digit's value by subtracting '0'.
// QChar::isDigit() would also let in digits of other scripts, for which that gives wrong values.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The kinds read as digits. Names are not among them, so in "dmmm" the day is not touching another
// number and "5Mar" fits.
bool isNumber(TToken::TKind kind)
{
    switch (kind) {
    case TToken::tkDay:
    case TToken::tkMonth:
    case TToken::tkYear2:
    case TToken::tkYear4:
    case TToken::tkHour:
    case TToken::tkMinute:
    case TToken::tkSecond:
    case TToken::tkMsec:
        return true;
    default:
        return false;
    }
}

// The fields that may be missing at the end of a text, as TParts starts them at midnight or
// without am/pm.
bool isTimeField(TToken::TKind kind)
{
    return kind == TToken::tkHour || kind == TToken::tkMinute || kind == TToken::tkSecond
           || kind == TToken::tkMsec || kind == TToken::tkAmPm;
}

// The result is a view into Text, which must outlive it. tryParse() also uses it to tell whether a
// literal consists of blanks only.
QStringView trimmed(const QString &text)
{
    QStringView v(text);
    qsizetype begin = 0;
    qsizetype end = v.size();
    while (begin < end && isBlank(v[begin]))
        ++begin;
    while (end > begin && isBlank(v[end - 1]))
        --end;
    return v.mid(begin, end - begin);
}

// Folds one UTF-16 unit at a time, so texts of different length never match ("ß" is not "ss").
bool sameLetter(QChar a, QChar b)
{
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// An empty What never matches, so an empty name or am/pm text in the settings cannot pass as
// found. The length test keeps the loop inside the text.
bool matchesAt(QStringView text, qsizetype pos, QStringView what)
{
    if (what.isEmpty() || text.size() - pos < what.size())
        return false;
    for (qsizetype i = 0; i < what.size(); ++i) {
        if (!sameLetter(text[pos + i], what[i]))
            return false;
    }
    return true;
}

// Index of the longest name in either list found at Pos, -1 when none; Length gets its length.
int matchName(QStringView text, qsizetype pos, const QStringList &a, const QStringList &b, qsizetype &length)
{
    int found = -1;
    length = 0;
    for (const QStringList *names : {&a, &b}) {
        for (int i = 0; i < names->size(); ++i) {
            const QString &name = names->at(i);
            // Only a strictly longer match replaces the one found. "March" first matches the short
            // name "Mar" (3) and then "March" (5); stopping at the first would leave "ch" behind
            // and fail the parse. On equal lengths the earlier entry stays.
            if (name.size() > length && matchesAt(text, pos, name)) {
                found = i;
                length = name.size();
            }
        }
    }
    return found;
}

// Reads MinDigits..MaxDigits digits; false when fewer than MinDigits are there.
bool readNumber(QStringView text, qsizetype &pos, int minDigits, int maxDigits, int &value, int &digits)
{
    value = 0;
    digits = 0;
    // Stops at MaxDigits even when more digits follow; they are left for the next token, so "123"
    // for dd gives 12 and the "3" must fit whatever comes next. With the widths used here, at most
    // 4 digits, the value cannot overflow.
    while (digits < maxDigits && pos < text.size() && isDigit(text[pos])) {
        value = value * 10 + (text[pos].unicode() - u'0');
        ++pos;
        ++digits;
    }
    return digits >= minDigits && digits > 0;
}

// Digits after a decimal point as milliseconds and the microseconds past
// them; digits past the sixth are dropped.
bool readFraction(QStringView text, qsizetype &pos, int maxDigits, int &msec, int &usec)
{
    int digits = 0;
    int micros = 0;
    while (digits < maxDigits && pos < text.size() && isDigit(text[pos])) {
        // Later digits are still stepped over, so that they do not stay behind as unread text.
        if (digits < 6)
            micros = micros * 10 + (text[pos].unicode() - u'0');
        ++pos;
        ++digits;
    }
    // Scales a short fraction up to microseconds: "5" becomes 500000, that is 500 ms and 0 us;
    // "1234" becomes 123400, that is 123 ms and 400 us.
    for (int d = digits; d < 6; ++d)
        micros *= 10;
    msec = micros / 1000;
    usec = micros % 1000;
    return digits > 0;
}

// Puts Year into the hundred years that start at the current year less Window. With 2024 and a
// window of 50 the pivot is 1974: 80 gives 1980, 74 gives 1974, and 24 gives 1924, which lies
// before the pivot and so becomes 2024. A window of 0 or less means the current century. The
// result depends on the system date.
int expandTwoDigitYear(int year, int window)
{
    const int current = QDate::currentDate().year();
    if (window <= 0)
        return year + current / 100 * 100;
    const int pivot = current - window;
    year += pivot / 100 * 100;
    if (year < pivot)
        year += 100;
    return year;
}

// What the fields have given so far, not yet checked for range. -1 marks a date part or am/pm that
// was not read, which must stay distinct from a typed 0; time parts need no such mark, since a
// missing one simply counts as 0.
struct TParts
{
    int Year = -1;
    int Month = -1;
    int Day = -1;
    bool TwoDigitYear = false;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Msec = 0;
    int Usec = 0;    // microseconds past Msec
    int AmPm = -1;   // 0 am, 1 pm
};

// The text ended before token From: fine when only time parts and
// separators are left, at least one of them a time part.
bool optionalTail(const std::vector<TToken> &tokens, size_t from)
{
    bool anyTime = false;
    for (size_t i = from; i < tokens.size(); ++i) {
        const TToken::TKind kind = tokens[i].Kind;
        // A date field or a name still to come refuses the text: "05/03" does not fit
        // "dd/mm/yyyy".
        if (isTimeField(kind))
            anyTime = true;
        else if (kind != TToken::tkLiteral && kind != TToken::tkTimeIfSet)
            return false;
    }
    // False when only literals are left, so the closing dot of "dd.mm.yyyy." has to be typed.
    return anyTime;
}

// Ends with the time format, so a date alone is accepted through optionalTail() when
// LongTimeFormat holds only time specifiers.
QString dateTimeFormat(const TFormatSettings &settings)
{
    return settings.ShortDateFormat + QLatin1Char(' ') + settings.LongTimeFormat;
}

} // namespace

// The decimal separator, the am/pm texts and the century window are copied because the compiled
// format does not offer them; later changes to the settings do not reach this parser.
TDateTimeParser::TDateTimeParser(const QString &format, const TFormatSettings &settings)
    : FFormat(format, settings),
      FDecimalSeparator(settings.DecimalSeparator),
      FAMString(settings.TimeAMString),
      FPMString(settings.TimePMString),
      FCenturyWindow(settings.TwoDigitYearCenturyWindow)
{
}

// Drops the microseconds; the text is accepted or refused exactly as in the other overload.
bool TDateTimeParser::tryParse(const QString &input, QDate &date, QTime &time) const
{
    int microseconds = 0;
    return tryParse(input, date, time, microseconds);
}

// One pass over the tokens without going back: Pos only moves forward, and a token that does not
// fit ends the parse at once. After the loop the text must be used up, then the parts are checked
// and combined.
bool TDateTimeParser::tryParse(const QString &input, QDate &date, QTime &time, int &microseconds) const
{
    const QStringView text = trimmed(input);
    const qsizetype end = text.size();
    const std::vector<TToken> &tokens = FFormat.tokens();
    TParts p;
    qsizetype pos = 0;
    // True while the last thing read, blanks aside, was a field; the text may end early only then.
    bool afterField = false;
    bool afterSeconds = false;

    // A fraction of a second that the format does not name, right after the seconds.
    auto secondsFraction = [&](QStringView nextLiteral) {
        if (!afterSeconds || pos + 1 >= end || !isDigit(text[pos + 1]))
            return;
        const QChar c = text[pos];
        // When the format's next literal starts with the same character, as in "ss.zzz", the
        // separator belongs to that literal and the fraction to zzz.
        if ((c == u'.' || c == FDecimalSeparator) && !(nextLiteral.size() > 0 && nextLiteral[0] == c)) {
            ++pos;
            readFraction(text, pos, 9, p.Msec, p.Usec);
        }
    };

    for (size_t ti = 0; ti < tokens.size(); ++ti) {
        const TToken &t = tokens[ti];
        // Uses up no text. The tokens it governs are read like others, and a time left out is
        // handled by optionalTail().
        if (t.Kind == TToken::tkTimeIfSet)
            continue;
        if (pos == end) {
            // The text has been trimmed, so blanks in the format have nothing left to match here
            // and must not count as missing.
            if (t.Kind == TToken::tkLiteral && trimmed(t.Text).isEmpty())
                continue;
            // With "hh:nn", "10" gives 10:00, but "10:" is refused: the separator has cleared
            // afterField. Empty text fails here too.
            if (!afterField || !optionalTail(tokens, ti))
                return false;
            break;
        }
        if (t.Kind == TToken::tkLiteral) {
            // Must come before the literal is matched: in "10:30:15.5 PM" the ".5" has to be read
            // before the blank in front of the am/pm text.
            secondsFraction(t.Text);
            for (const QChar c : t.Text) {
                if (isBlank(c)) {
                    while (pos < end && isBlank(text[pos]))
                        ++pos;
                } else if (pos < end && sameLetter(text[pos], c)) {
                    ++pos;
                } else {
                    return false;
                }
            }
            if (!trimmed(t.Text).isEmpty()) {
                afterField = false;
                afterSeconds = false;
            }
            continue;
        }

        afterField = true;
        afterSeconds = t.Kind == TToken::tkSecond;
        if (isNumber(t.Kind)) {
            // Touching number specifiers ("yyyymmdd") each take their full width.
            size_t next = ti + 1;
            // A tkTimeIfSet token stands for no text, so the numbers on either side of it still
            // touch.
            while (next < tokens.size() && tokens[next].Kind == TToken::tkTimeIfSet)
                ++next;
            size_t prev = ti;
            while (prev > 0 && tokens[prev - 1].Kind == TToken::tkTimeIfSet)
                --prev;
            // Both neighbours count, so the last number of a run is held to its full width as
            // well: with "yyyymmdd", "2024105" gives 2024 and 10 and is then refused, as "5" is
            // one digit short.
            const bool touching = (next < tokens.size() && isNumber(tokens[next].Kind))
                                  || (prev > 0 && isNumber(tokens[prev - 1].Kind));
            // A year in full is accepted where the format shows two digits,
            // as a typed "05/03/2024" must not be refused under "dd/mm/yy".
            const bool fullYear = t.Kind == TToken::tkYear4 || (t.Kind == TToken::tkYear2 && !touching);
            const int width = fullYear ? 4 : t.Kind == TToken::tkMsec ? 3 : 2;
            // Here the digits are a fraction, so "5" is 500 ms; with z or zz they are a plain
            // number and "5" is 5 ms. A touching zzz stops at three digits to leave the rest to
            // its neighbour.
            if (t.Kind == TToken::tkMsec && t.Digits >= 3) {
                if (!readFraction(text, pos, touching ? 3 : 9, p.Msec, p.Usec))
                    return false;
                continue;
            }
            int value = 0;
            int digits = 0;
            if (!readNumber(text, pos, touching ? width : 1, width, value, digits))
                return false;
            switch (t.Kind) {
            case TToken::tkDay:
                p.Day = value;
                break;
            case TToken::tkMonth:
                p.Month = value;
                break;
            case TToken::tkYear2:
            case TToken::tkYear4:
                p.Year = value;
                // Goes by the digits typed, not by the specifier: "24" is expanded under yyyy too,
                // while "0024" stays the year 24.
                p.TwoDigitYear = digits <= 2;
                break;
            case TToken::tkHour:
                p.Hour = value;
                break;
            case TToken::tkMinute:
                p.Minute = value;
                break;
            case TToken::tkSecond:
                p.Second = value;
                break;
            default:
                p.Msec = value;
                break;
            }
            continue;
        }

        qsizetype length = 0;
        switch (t.Kind) {
        case TToken::tkMonthShortName:
        case TToken::tkMonthLongName: {
            // Both lists are searched whichever form the format shows. They run in parallel, so
            // the index gives the month from either one.
            const int index = matchName(text, pos, FFormat.shortMonthNames(), FFormat.longMonthNames(), length);
            if (index < 0)
                return false;
            p.Month = index + 1;
            break;
        }
        case TToken::tkDayShortName:
        case TToken::tkDayLongName:
            if (matchName(text, pos, FFormat.shortDayNames(), FFormat.longDayNames(), length) < 0)
                return false;
            break;
        case TToken::tkAmPm: {
            // The format's own text comes with the settings' text and plain AM, and the longest
            // match counts: under "a/p" a typed "am" is taken whole instead of leaving the "m"
            // unread.
            const QStringList am{t.Text, FAMString, QStringLiteral("AM")};
            const QStringList pm{t.Text2, FPMString, QStringLiteral("PM")};
            const int amIndex = matchName(text, pos, am, {}, length);
            qsizetype pmLength = 0;
            const int pmIndex = matchName(text, pos, pm, {}, pmLength);
            if (amIndex < 0 && pmIndex < 0)
                return false;
            // The longer match decides, and a length of 0 stands for no match. On equal lengths am
            // wins.
            p.AmPm = pmLength > length ? 1 : 0;
            length = std::max(length, pmLength);
            break;
        }
        default:
            break;
        }
        pos += length;
    }
    // No literal follows seconds at the very end of the format, so their fraction is picked up
    // here.
    if (pos < end)
        secondsFraction({});
    if (pos != end)
        return false;

    QDate d = ZeroDate();
    // One date part is enough to leave the zero date: "2024" under "yyyy" gives 1 January 2024.
    // Without a year, 29 February is accepted only when the current year is a leap year.
    if (p.Year >= 0 || p.Month >= 0 || p.Day >= 0) {
        int year = p.Year >= 0 ? p.Year : QDate::currentDate().year();
        if (p.Year >= 0 && p.TwoDigitYear)
            year = expandTwoDigitYear(year, FCenturyWindow);
        d = QDate(year, p.Month >= 0 ? p.Month : 1, p.Day >= 0 ? p.Day : 1);
        // Catches days the month does not have, such as 31 April, since nothing was checked while
        // reading.
        if (!d.isValid() || year == 0)
            return false;
    }
    int hour = p.Hour;
    if (p.AmPm >= 0) {
        if (hour > 12)
            return false;
        // 12 counts as 0 before the half-day is added: 12 am gives 0, 12 pm gives 12 and 3 pm
        // gives 15.
        hour = hour % 12 + (p.AmPm == 1 ? 12 : 0);
    }
    if (hour > 23 || p.Minute > 59 || p.Second > 59 || p.Msec > 999)
        return false;
    // The results are written only here, after the last check, which is what leaves the caller's
    // values unchanged on failure.
    date = d;
    time = QTime(hour, p.Minute, p.Second, p.Msec);
    microseconds = p.Usec;
    return true;
}

// The format may name time parts as well; they must be valid, but their value is dropped.
bool TryStrToDateFmt(const QString &text, const QString &format, QDate &date, const TFormatSettings &settings)
{
    QTime time;
    return TDateTimeParser(format, settings).tryParse(text, date, time);
}

// A date in the text is checked and then dropped, in the same way.
bool TryStrToTimeFmt(const QString &text, const QString &format, QTime &time, const TFormatSettings &settings)
{
    QDate date;
    return TDateTimeParser(format, settings).tryParse(text, date, time);
}

bool TryStrToDateTimeFmt(const QString &text, const QString &format, QDateTime &value,
                         const TFormatSettings &settings)
{
    QDate date;
    QTime time;
    if (!TDateTimeParser(format, settings).tryParse(text, date, time))
        return false;
    // UTC has no daylight-saving gap, so a time such as 02:30 on a changeover day stays as typed.
    // Microseconds are not kept.
    value = QDateTime(date, time, Qt::UTC);
    return true;
}

namespace {

// Default arguments are not part of a function pointer's type, so calls through it must pass the
// settings.
template <typename T>
using TTryParse = bool (*)(const QString &, const QString &, T &, const TFormatSettings &);

// Runs a Try form and turns false into an EConvertError, such as "'31/02/2024' is not a valid date
// (format dd/mm/yyyy)". What is the noun for the message.
template <typename T>
T parsedOrRaise(TTryParse<T> tryParse, const QString &text, const QString &format, const TFormatSettings &settings,
                const char *what)
{
    T value;
    // arg() gets all three texts in one call, so a "%2" typed in the text is not itself replaced.
    if (!tryParse(text, format, value, settings))
        throw EConvertError(QStringLiteral("'%1' is not a valid %2 (format %3)").arg(text, QLatin1String(what), format));
    return value;
}

} // namespace

QDate StrToDateFmt(const QString &text, const QString &format, const TFormatSettings &settings)
{
    return parsedOrRaise<QDate>(TryStrToDateFmt, text, format, settings, "date");
}

QTime StrToTimeFmt(const QString &text, const QString &format, const TFormatSettings &settings)
{
    return parsedOrRaise<QTime>(TryStrToTimeFmt, text, format, settings, "time");
}

QDateTime StrToDateTimeFmt(const QString &text, const QString &format, const TFormatSettings &settings)
{
    return parsedOrRaise<QDateTime>(TryStrToDateTimeFmt, text, format, settings, "date and time");
}

// The whole text must fit ShortDateFormat, so a time after the date is refused unless that format
// names one.
bool TryStrToDate(const QString &text, QDate &date, const TFormatSettings &settings)
{
    return TryStrToDateFmt(text, settings.ShortDateFormat, date, settings);
}

QDate StrToDate(const QString &text, const TFormatSettings &settings)
{
    return StrToDateFmt(text, settings.ShortDateFormat, settings);
}

// Shorter times pass: "10:30" under "hh:nn:ss" gives 10:30:00.
bool TryStrToTime(const QString &text, QTime &time, const TFormatSettings &settings)
{
    return TryStrToTimeFmt(text, settings.LongTimeFormat, time, settings);
}

QTime StrToTime(const QString &text, const TFormatSettings &settings)
{
    return StrToTimeFmt(text, settings.LongTimeFormat, settings);
}

// Also takes text in the form "c" writes at midnight, the date alone, when LongTimeFormat holds
// only time specifiers.
bool TryStrToDateTime(const QString &text, QDateTime &value, const TFormatSettings &settings)
{
    return TryStrToDateTimeFmt(text, dateTimeFormat(settings), value, settings);
}

QDateTime StrToDateTime(const QString &text, const TFormatSettings &settings)
{
    return StrToDateTimeFmt(text, dateTimeFormat(settings), settings);
}
