/*
 * Builds the program's number, date and time conventions, either from fixed English values or from
 * a QLocale. The locale path starts from the fixed values, reads the separators out of Qt's
 * patterns, then rewrites those patterns piece by piece into the class library's notation.
 * Currency layouts are found by formatting a sample amount and looking at the order of its parts.
 * Two function-local statics hold the results: a changeable process-wide set and a constant set
 * for the system locale, which start-up copies into the first.
 */
#include "core/format/FormatSettings.h"

#include <QLocale>

#include <algorithm>
#include <cstdlib>

// Sets only the name lists; the other fields keep the defaults of the struct. FromLocale() later
// assigns the names by index, so the lists must already hold 12 and 7 entries here.
TFormatSettings TFormatSettings::Invariant()
{
    TFormatSettings fs;
    fs.ShortMonthNames = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                          QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                          QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                          QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    fs.LongMonthNames = {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
                         QStringLiteral("April"), QStringLiteral("May"), QStringLiteral("June"),
                         QStringLiteral("July"), QStringLiteral("August"), QStringLiteral("September"),
                         QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    fs.ShortDayNames = {QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"),
                        QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"),
                        QStringLiteral("Sat")};
    fs.LongDayNames = {QStringLiteral("Sunday"), QStringLiteral("Monday"), QStringLiteral("Tuesday"),
                       QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
                       QStringLiteral("Saturday")};
    return fs;
}

// Built on the first call. Callers get a reference to the one object, so a change made through it
// is what later callers read.
TFormatSettings &FormatSettings()
{
    static TFormatSettings settings = TFormatSettings::Invariant();
    return settings;
}

namespace {

// Letters may be read as specifiers, '/' and ':' as the places of the settings' separators, and a
// quote mark would open a quoted run.
bool needsQuotes(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'/' || u == u':' || u == u'"'
           || u == u'\'';
}

// Text that must read as itself in the class library's notation: runs of
// characters it would take for specifiers go in quotes.
void appendLiteral(QString &out, const QString &text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (!needsQuotes(text[i])) {
            out += text[i++];
            continue;
        }
        qsizetype j = i;
        while (j < n && needsQuotes(text[j]))
            ++j;
        const QString run = text.mid(i, j - i);
        if (!run.contains(u'"')) {
            out += u'"' + run + u'"';
        } else if (!run.contains(u'\'')) {
            out += u'\'' + run + u'\'';
        } else {
            // With both kinds of quote in the run no single pair can enclose it, so each character
            // is quoted alone: a double quote in single quotes, anything else in double quotes.
            for (const QChar c : run)
                out += c == u'"' ? QStringLiteral("'\"'") : u'"' + QString(c) + u'"';
        }
        i = j;
    }
}

// "dd.MM.yy" gives '.'. The result is null when no punctuation stands outside quotes, and
// FromLocale() then keeps the default separator.
QChar firstUnquotedPunctuation(const QString &qtFormat)
{
    bool quoted = false;
    for (const QChar c : qtFormat) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c.isPunct())
            return c;
    }
    return QChar();
}

// A setting holds a single QChar, so only the first character of a longer separator text is kept.
QChar firstChar(const QString &text, QChar fallback)
{
    return text.isEmpty() ? fallback : text.at(0);
}

// The letter case of Qt's am/pm specifier in a pattern: 'U', 'L' or none.
char amPmCase(const QString &qtFormat)
{
    bool quoted = false;
    for (qsizetype i = 0; i < qtFormat.size(); ++i) {
        const QChar c = qtFormat[i];
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && (c == u'a' || c == u'A'))
            return c == u'a' ? 'L' : 'U';
    }
    return 0;
}

// The class library's negative currency format code for a locale.
int negativeCurrencyFormat(const QLocale &locale, int positiveFormat)
{
    QString text = locale.toCurrencyString(-1.0, QStringLiteral("\u00A4"), 0);
    // A locale may use another minus character, such as U+2212, while the table knows only '-'.
    text.replace(locale.negativeSign(), QStringLiteral("-"));
    QString shape;
    for (const QChar c : text) {
        // isSpace() also accepts no-break spaces, which would not match the table's plain blank.
        if (c.isSpace())
            shape += u' ';
        else if (c == u'\u00A4')
            shape += u'$';
        else if (c.isDigit())
            shape += u'1';
        else if (c == u'-' || c == u'(' || c == u')')
            shape += c;
    }
    static const char *const shapes[] = {"($1)", "-$1", "$-1", "$1-", "(1$)", "-1$", "1-$", "1$-",
                                         "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
    for (int i = 0; i < 16; ++i) {
        if (shape == QLatin1String(shapes[i]))
            return i;
    }
    // For a shape outside the table, the minus is put in front of the positive layout: positive
    // format 3 ("1 $") gives 8 ("-1 $"). The bit mask keeps the index within the four entries.
    static const int leadingMinus[] = {1, 5, 9, 8};
    return leadingMinus[positiveFormat & 3];
}

int positiveCurrencyFormat(const QLocale &locale)
{
    const QString text = locale.toCurrencyString(1.0, QStringLiteral("\u00A4"), 0);
    const qsizetype symbol = text.indexOf(u'\u00A4');
    const qsizetype digit = text.indexOf(u'1');
    if (symbol < 0 || digit < 0)
        return 0;
    // Neighbours differ by one position; a larger distance means a blank or the like lies between.
    // In "1 ¤" the digit is at 0 and the symbol at 2, so the format is 3.
    const bool spaced = std::abs(int(symbol - digit)) > 1;
    if (symbol < digit)
        return spaced ? 2 : 0;
    return spaced ? 3 : 1;
}

// A two-digit year outside quotes becomes a four-digit one.
QString widenYear(const QString &qtFormat)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < qtFormat.size(); ++i) {
        const QChar c = qtFormat[i];
        if (c == u'\'')
            quoted = !quoted;
        qsizetype count = 1;
        if (!quoted && c == u'y') {
            while (i + count < qtFormat.size() && qtFormat[i + count] == u'y')
                ++count;
            out += QString(count == 2 ? 4 : count, u'y');
            i += count - 1;
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

// Plain text gathers in literal and moves to out just before the next specifier or separator. That
// way quoted and unquoted neighbours are quoted as one text, and the time zone case can still take
// blanks back. The Qt pattern d 'de' MMMM becomes d "de" mmmm.
QString QtToClassLibraryFormat(const QString &qtFormat, QChar separator, QChar placeholder)
{
    QString out;
    QString literal;
    auto flush = [&] {
        appendLiteral(out, literal);
        literal.clear();
    };
    const qsizetype n = qtFormat.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = qtFormat[i];
        if (c == u'\'') {
            // Quoted text; two quotes in a row stand for one quote.
            if (i + 1 < n && qtFormat[i + 1] == u'\'') {
                literal += u'\'';
                i += 2;
                continue;
            }
            ++i;
            // A quote left open takes the rest of the pattern as text.
            while (i < n) {
                if (qtFormat[i] == u'\'') {
                    if (i + 1 < n && qtFormat[i + 1] == u'\'') {
                        literal += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal += qtFormat[i++];
            }
            continue;
        }
        qsizetype count = 1;
        while (i + count < n && qtFormat[i + count] == c)
            ++count;
        const char16_t u = c.unicode();
        QString specifier;
        switch (u) {
        case u'd':
            specifier = QString(std::min<qsizetype>(count, 4), u'd');
            break;
        case u'M':
            specifier = QString(std::min<qsizetype>(count, 4), u'm');
            break;
        case u'y':
            specifier = QLatin1String(count <= 2 ? "yy" : "yyyy");
            break;
        case u'h':
        case u'H':
            specifier = QLatin1String(count == 1 ? "h" : "hh");
            break;
        case u'm':
            // Minutes must turn into n, because m already stands for the month in the target
            // notation.
            specifier = QLatin1String(count == 1 ? "n" : "nn");
            break;
        case u's':
            specifier = QLatin1String(count == 1 ? "s" : "ss");
            break;
        case u'z':
            specifier = QLatin1String(count >= 3 ? "zzz" : "z");
            break;
        case u'a':
        case u'A':
            // "AP", "ap", "A", "a" (and mixed case): one am/pm specifier.
            specifier = QStringLiteral("ampm");
            // The run count covers equal characters only, so the p is added here; otherwise it
            // would follow the specifier as literal text.
            if (count == 1 && i + 1 < n && (qtFormat[i + 1] == u'p' || qtFormat[i + 1] == u'P'))
                count = 2;
            break;
        case u't':
            // The blanks before the zone can be removed because literal has not been flushed yet.
            // In "h:mm:ss (t)" this loop stops at the bracket, so the blanks are taken off once
            // the bracket is gone.
            while (!literal.isEmpty() && literal.back().isSpace())
                literal.chop(1);
            i += count;
            // A zone written in brackets, "(t)", leaves with its brackets.
            if (!literal.isEmpty() && literal.back() == u'(' && i < n && qtFormat[i] == u')') {
                literal.chop(1);
                ++i;
                while (!literal.isEmpty() && literal.back().isSpace())
                    literal.chop(1);
            }
            continue;
        default:
            if (!separator.isNull() && c == separator) {
                // Text gathered so far has to go out first to keep its place before the separator.
                flush();
                out += QString(count, placeholder);
            } else {
                literal += qtFormat.mid(i, count);
            }
            i += count;
            continue;
        }
        flush();
        out += specifier;
        i += count;
    }
    flush();
    // Dropping a zone at the front, as in "t h:mm", leaves a blank at the start.
    return out.trimmed();
}

// The order matters: the separators are set before the patterns are converted, since the
// conversion looks for them, and CurrencyFormat before NegCurrFormat, which may fall back on it.
// Fields not set here, such as CurrencyDecimals, keep their invariant values.
TFormatSettings TFormatSettings::FromLocale(const QLocale &locale)
{
    TFormatSettings fs = Invariant();
    fs.DecimalSeparator = firstChar(locale.decimalPoint(), u'.');
    // An empty group separator becomes a null character, which the number formatter takes as no
    // grouping.
    fs.ThousandSeparator = firstChar(locale.groupSeparator(), QChar());
    fs.ListSeparator = fs.DecimalSeparator == u',' ? u';' : u',';

    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString longTime = locale.timeFormat(QLocale::LongFormat);
    const QChar dateSeparator = firstUnquotedPunctuation(shortDate);
    const QChar timeSeparator = firstUnquotedPunctuation(longTime);
    if (!dateSeparator.isNull())
        fs.DateSeparator = dateSeparator;
    if (!timeSeparator.isNull())
        fs.TimeSeparator = timeSeparator;

    // "dd.MM.yy" ends up as "dd/mm/yyyy" with DateSeparator '.', so changing the separator alone
    // changes the dates.
    fs.ShortDateFormat = QtToClassLibraryFormat(widenYear(shortDate), fs.DateSeparator, u'/');
    // Punctuation in a long date is part of the words ("5. März"), not a separator.
    fs.LongDateFormat = QtToClassLibraryFormat(locale.dateFormat(QLocale::LongFormat), QChar(), u'/');
    fs.LongTimeFormat = QtToClassLibraryFormat(longTime, fs.TimeSeparator, u':');
    fs.ShortTimeFormat = QtToClassLibraryFormat(locale.timeFormat(QLocale::ShortFormat), fs.TimeSeparator, u':');

    fs.TimeAMString = locale.amText();
    fs.TimePMString = locale.pmText();
    // The converted pattern says "ampm" whatever the case was, so the case of Qt's specifier is
    // carried over into the two strings.
    const char amPm = amPmCase(longTime);
    if (amPm == 'U') {
        fs.TimeAMString = fs.TimeAMString.toUpper();
        fs.TimePMString = fs.TimePMString.toUpper();
    } else if (amPm == 'L') {
        fs.TimeAMString = fs.TimeAMString.toLower();
        fs.TimePMString = fs.TimePMString.toLower();
    }

    fs.CurrencyString = locale.currencySymbol(QLocale::CurrencySymbol);
    fs.CurrencyFormat = positiveCurrencyFormat(locale);
    fs.NegCurrFormat = negativeCurrencyFormat(locale, fs.CurrencyFormat);

    for (int m = 1; m <= 12; ++m) {
        fs.ShortMonthNames[m - 1] = locale.monthName(m, QLocale::ShortFormat);
        fs.LongMonthNames[m - 1] = locale.monthName(m, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        // Qt counts from Monday = 1 to Sunday = 7; the settings from Sunday.
        const int qtDay = d == 0 ? 7 : d;
        fs.ShortDayNames[d] = locale.dayName(qtDay, QLocale::ShortFormat);
        fs.LongDayNames[d] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    return fs;
}

const TFormatSettings &LocaleFormatSettings()
{
    static const TFormatSettings settings = TFormatSettings::FromLocale(QLocale::system());
    return settings;
}

void InitFormatSettings()
{
    // This assigns a copy, so later changes to FormatSettings() leave the cached locale set as it
    // was.
    FormatSettings() = LocaleFormatSettings();
}
