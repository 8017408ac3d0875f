#include "db/access/ZFormatBridge.h"

#include <QRegularExpression>

// A small reader of the class library's patterns, enough for the data set's
// own needs: numeric date and time parts, month and day names, AM/PM,
// separators and quoted literals; number patterns of one section.

namespace {

struct Token
{
    enum Kind { Literal, Year4, Year2, Month, Month2, MonthShort, MonthLong, Day, Day2, DayShort, DayLong,
                Hour, Hour2, Minute, Minute2, Second, Second2, Milli, Milli3, AmPm, DateSep, TimeSep } kind;
    QString text;
};

QList<Token> tokenize(const QString &pattern)
{
    QList<Token> tokens;
    const QString p = pattern;
    const QString lower = p.toLower();
    bool lastWasHour = false;
    qsizetype i = 0;
    auto run = [&](QChar c) {
        qsizetype j = i;
        while (j < lower.size() && lower.at(j) == c)
            ++j;
        return int(j - i);
    };
    while (i < p.size()) {
        const QChar c = lower.at(i);
        if (c == u'"' || c == u'\'') {
            const qsizetype close = p.indexOf(p.at(i), i + 1);
            const qsizetype end = close < 0 ? p.size() : close;
            tokens.append(Token{Token::Literal, p.mid(i + 1, end - i - 1)});
            i = end + 1;
            continue;
        }
        if (lower.mid(i, 5) == u"am/pm") {
            tokens.append(Token{Token::AmPm, {}});
            i += 5;
            continue;
        }
        int n = 0;
        switch (c.unicode()) {
        case 'y':
            n = run(c);
            tokens.append(Token{n <= 2 ? Token::Year2 : Token::Year4, {}});
            break;
        case 'm': {
            n = run(c);
            if (lastWasHour && n <= 2)
                tokens.append(Token{n == 1 ? Token::Minute : Token::Minute2, {}});
            else
                tokens.append(Token{n == 1 ? Token::Month : n == 2 ? Token::Month2 : n == 3 ? Token::MonthShort
                                                                                       : Token::MonthLong, {}});
            break;
        }
        case 'd':
            n = run(c);
            tokens.append(Token{n == 1 ? Token::Day : n == 2 ? Token::Day2 : n == 3 ? Token::DayShort : Token::DayLong, {}});
            break;
        case 'h':
            n = run(c);
            tokens.append(Token{n == 1 ? Token::Hour : Token::Hour2, {}});
            break;
        case 'n':
            n = run(c);
            tokens.append(Token{n == 1 ? Token::Minute : Token::Minute2, {}});
            break;
        case 's':
            n = run(c);
            tokens.append(Token{n == 1 ? Token::Second : Token::Second2, {}});
            break;
        case 'z':
            n = run(c);
            tokens.append(Token{n < 3 ? Token::Milli : Token::Milli3, {}});
            break;
        case '/':
            n = 1;
            tokens.append(Token{Token::DateSep, {}});
            break;
        case ':':
            n = 1;
            tokens.append(Token{Token::TimeSep, {}});
            break;
        default:
            n = 1;
            tokens.append(Token{Token::Literal, p.mid(i, 1)});
            break;
        }
        if (tokens.last().kind != Token::Literal && tokens.last().kind != Token::DateSep
            && tokens.last().kind != Token::TimeSep)
            lastWasHour = tokens.last().kind == Token::Hour || tokens.last().kind == Token::Hour2;
        i += n;
    }
    return tokens;
}

bool hasAmPm(const QList<Token> &tokens)
{
    return std::any_of(tokens.begin(), tokens.end(), [](const Token &t) { return t.kind == Token::AmPm; });
}

QString pad(int v, int width)
{
    return QString::number(v).rightJustified(width, u'0');
}

} // namespace

QString TZFormatBridge::formatDateTime(const QString &pattern, const QDateTime &value, const TFormatSettings &fs)
{
    const QList<Token> tokens = tokenize(pattern);
    const bool twelve = hasAmPm(tokens);
    const QDate d = value.date();
    const QTime t = value.time();
    int hour = t.hour();
    if (twelve) {
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    QString out;
    for (const Token &token : tokens) {
        switch (token.kind) {
        case Token::Literal: out += token.text; break;
        case Token::Year4: out += pad(d.year(), 4); break;
        case Token::Year2: out += pad(d.year() % 100, 2); break;
        case Token::Month: out += QString::number(d.month()); break;
        case Token::Month2: out += pad(d.month(), 2); break;
        case Token::MonthShort: out += fs.ShortMonthNames.value(d.month() - 1); break;
        case Token::MonthLong: out += fs.LongMonthNames.value(d.month() - 1); break;
        case Token::Day: out += QString::number(d.day()); break;
        case Token::Day2: out += pad(d.day(), 2); break;
        case Token::DayShort: out += fs.ShortDayNames.value(d.dayOfWeek() % 7); break;
        case Token::DayLong: out += fs.LongDayNames.value(d.dayOfWeek() % 7); break;
        case Token::Hour: out += QString::number(hour); break;
        case Token::Hour2: out += pad(hour, 2); break;
        case Token::Minute: out += QString::number(t.minute()); break;
        case Token::Minute2: out += pad(t.minute(), 2); break;
        case Token::Second: out += QString::number(t.second()); break;
        case Token::Second2: out += pad(t.second(), 2); break;
        case Token::Milli: out += QString::number(t.msec()); break;
        case Token::Milli3: out += pad(t.msec(), 3); break;
        case Token::AmPm: out += t.hour() < 12 ? fs.TimeAMString : fs.TimePMString; break;
        case Token::DateSep: out += fs.DateSeparator; break;
        case Token::TimeSep: out += fs.TimeSeparator; break;
        }
    }
    return out;
}

std::optional<QDateTime> TZFormatBridge::parseDateTime(const QString &text, const QString &pattern,
                                                       const TFormatSettings &fs)
{
    const QList<Token> tokens = tokenize(pattern);
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, msec = 0;
    bool pm = false, am = false, hasDate = false;
    qsizetype i = 0;
    auto number = [&](int maxDigits, int &out) {
        qsizetype j = i;
        while (j < text.size() && j - i < maxDigits && text.at(j).isDigit())
            ++j;
        if (j == i)
            return false;
        out = text.mid(i, j - i).toInt();
        i = j;
        return true;
    };
    auto name = [&](const QStringList &names, int &out) {
        for (int k = 0; k < names.size(); ++k) {
            if (!names.at(k).isEmpty() && text.mid(i, names.at(k).size()).compare(names.at(k), Qt::CaseInsensitive) == 0) {
                out = k + 1;
                i += names.at(k).size();
                return true;
            }
        }
        return false;
    };
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const Token &token = tokens.at(k);
        bool ok = true;
        int ignored = 0;
        switch (token.kind) {
        case Token::Literal: {
            const QString lit = token.text.trimmed();
            while (i < text.size() && text.at(i).isSpace())
                ++i;
            if (!lit.isEmpty()) {
                ok = text.mid(i, lit.size()).compare(lit, Qt::CaseInsensitive) == 0;
                i += lit.size();
            }
            break;
        }
        case Token::Year4:
        case Token::Year2: {
            const qsizetype start = i;
            ok = number(4, year);
            if (ok && i - start <= 2) {
                const int now = QDate::currentDate().year();
                const int window = now - fs.TwoDigitYearCenturyWindow;
                year += (window / 100) * 100;
                if (fs.TwoDigitYearCenturyWindow > 0 && year < window)
                    year += 100;
            }
            hasDate = true;
            break;
        }
        case Token::Month:
        case Token::Month2: ok = number(2, month); hasDate = true; break;
        case Token::MonthShort: ok = name(fs.ShortMonthNames, month); hasDate = true; break;
        case Token::MonthLong: ok = name(fs.LongMonthNames, month); hasDate = true; break;
        case Token::Day:
        case Token::Day2: ok = number(2, day); hasDate = true; break;
        case Token::DayShort: ok = name(fs.ShortDayNames, ignored); break;
        case Token::DayLong: ok = name(fs.LongDayNames, ignored); break;
        case Token::Hour:
        case Token::Hour2: ok = number(2, hour); break;
        case Token::Minute:
        case Token::Minute2: ok = number(2, minute); break;
        case Token::Second:
        case Token::Second2: ok = number(2, second); break;
        case Token::Milli:
        case Token::Milli3: ok = number(3, msec); break;
        case Token::AmPm:
            while (i < text.size() && text.at(i).isSpace())
                ++i;
            if (text.mid(i, fs.TimePMString.size()).compare(fs.TimePMString, Qt::CaseInsensitive) == 0) {
                pm = true;
                i += fs.TimePMString.size();
            } else if (text.mid(i, fs.TimeAMString.size()).compare(fs.TimeAMString, Qt::CaseInsensitive) == 0) {
                am = true;
                i += fs.TimeAMString.size();
            } else {
                ok = false;
            }
            break;
        case Token::DateSep:
            ok = i < text.size() && (text.at(i) == fs.DateSeparator || text.at(i) == u'/' || text.at(i) == u'-'
                                     || text.at(i) == u'.');
            ++i;
            break;
        case Token::TimeSep:
            ok = i < text.size() && (text.at(i) == fs.TimeSeparator || text.at(i) == u':');
            ++i;
            break;
        }
        if (!ok)
            return std::nullopt;
        // A pattern with a time part also reads a text that stops after the date.
        if (i >= text.size() && hasDate && k + 1 < tokens.size()) {
            const bool restIsTime = std::all_of(tokens.cbegin() + k + 1, tokens.cend(), [](const Token &t) {
                return t.kind != Token::Year4 && t.kind != Token::Year2 && t.kind != Token::Month
                    && t.kind != Token::Month2 && t.kind != Token::Day && t.kind != Token::Day2
                    && t.kind != Token::MonthShort && t.kind != Token::MonthLong;
            });
            if (restIsTime)
                break;
        }
    }
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i < text.size())
        return std::nullopt;
    if (pm && hour < 12)
        hour += 12;
    if (am && hour == 12)
        hour = 0;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

QString TZFormatBridge::formatNumber(const QString &pattern, const QString &decimalText, const TFormatSettings &fs)
{
    const QString section = pattern.section(u';', 0, 0);
    const qsizetype first = section.indexOf(QRegularExpression(QStringLiteral("[0#]")));
    if (first < 0)
        return section;
    qsizetype last = first;
    for (qsizetype k = first; k < section.size(); ++k) {
        const QChar c = section.at(k);
        if (c == u'0' || c == u'#' || c == u',' || c == u'.')
            last = k;
        else
            break;
    }
    const QString prefix = section.left(first);
    const QString suffix = section.mid(last + 1);
    const QString body = section.mid(first, last - first + 1);
    const qsizetype dot = body.indexOf(u'.');
    const QString intPart = dot < 0 ? body : body.left(dot);
    const QString fracPart = dot < 0 ? QString() : body.mid(dot + 1);
    const bool thousands = intPart.contains(u',');
    const int minInt = int(intPart.count(u'0'));
    const int minFrac = int(fracPart.count(u'0'));
    const int maxFrac = minFrac + int(fracPart.count(u'#'));

    bool ok = false;
    const double v = decimalText.toDouble(&ok);
    if (!ok)
        return decimalText;
    QString digits = QString::number(std::abs(v), 'f', maxFrac);
    QString whole = digits.section(u'.', 0, 0);
    QString fraction = digits.section(u'.', 1, 1);
    while (fraction.size() > minFrac && fraction.endsWith(u'0'))
        fraction.chop(1);
    if (whole == u"0" && minInt == 0)
        whole.clear();
    while (whole.size() < minInt)
        whole.prepend(u'0');
    if (thousands) {
        for (qsizetype k = whole.size() - 3; k > 0; k -= 3)
            whole.insert(k, fs.ThousandSeparator);
    }
    // "-0.00" would show a sign the rounded value no longer has.
    const bool negative = v < 0 && (whole + fraction).contains(QRegularExpression(QStringLiteral("[1-9]")));
    QString out = whole;
    if (!fraction.isEmpty())
        out += fs.DecimalSeparator + fraction;
    return (negative ? QStringLiteral("-") : QString()) + prefix + out + suffix;
}
