#include "core/text/SplitUtils.h"

#include "core/text/QuotedRuns.h"
#include "core/text/TextUtils.h"
#include "platform/Exception.h"

#include <QSet>

namespace {

// The one field rule of the split routines. `strict` makes an unclosed quote
// raise even when the quotes are dropped. `afterQuote`, when given, takes the
// index of the first field that follows a closing quote directly.
void splitFields(QStringView text, QStringView delim, QChar quote, bool keepQuotes, bool strict,
                 QStringList &out, qsizetype *afterQuote = nullptr)
{
    out.clear();
    if (afterQuote)
        *afterQuote = -1;
    const qsizetype n = text.size();
    const QChar *const b = text.data();
    qsizetype pos = 0;
    bool quoteClosedHere = false;
    while (pos < n) {
        if (quoteClosedHere && afterQuote && *afterQuote < 0)
            *afterQuote = out.size();
        quoteClosedHere = false;
        if (text[pos] == quote) {
            if (keepQuotes) {
                const QChar *p = b + pos;
                out << ReadQuotedRun(p, b + n, quote);
                pos = p - b;
            } else {
                bool closed = true;
                const qsizetype start = pos;
                out << ExtractQuotedStr(text, pos, quote, &closed);
                if (!closed && strict)
                    SkipQuotedRun(b + start, b + n, quote);   // raises the message of the quote
                quoteClosedHere = closed;
            }
        } else {
            const qsizetype at = delim.isEmpty() ? -1 : text.indexOf(delim, pos);
            const qsizetype end = at < 0 ? n : at;
            out << text.sliced(pos, end - pos).toString();
            pos = end;
        }
        if (!delim.isEmpty() && text.sliced(pos).startsWith(delim)) {
            pos += delim.size();
            quoteClosedHere = false;
            if (pos == n)
                out << QString();
        }
    }
}

qsizetype leadingWordEnd(const QString &text, const TCharSet &stops)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].unicode() >= 33 && !stops.contains(text[i]))
        ++i;
    return i;
}

} // namespace

QString TextBeforeDelimiter(const QString &Text, const QString &Delimiter, int MissingMode)
{
    const qsizetype at = Delimiter.isEmpty() ? -1 : Text.indexOf(Delimiter);
    if (at >= 0)
        return Text.left(at);
    if (MissingMode == mdRaise)
        throw Exception(QStringLiteral("No Delimiter Found."));
    return MissingMode == mdEmpty ? QString() : Text;
}

QString TextAfterDelimiter(const QString &Text, const QString &Delimiter, int MissingMode)
{
    const qsizetype at = Delimiter.isEmpty() ? -1 : Text.indexOf(Delimiter);
    if (at >= 0)
        return Text.mid(at + Delimiter.size());
    if (MissingMode == mdRaise)
        throw Exception(QStringLiteral("No Delimiter Found."));
    return MissingMode == mdEmpty ? QString() : Text;
}

QString GetDelimitedField(const QString &Text, const QString &Delimiter, int N)
{
    qsizetype position = 1;
    QString token;
    for (int i = 1; i <= N; ++i) {
        if (!NextDelimitedToken(Text, Delimiter, position, token))
            return QString();
        if (i == N)
            return token;
    }
    return QString();
}

bool NextDelimitedToken(const QString &Text, const QString &Delimiter, qsizetype &Position,
                        QString &Token)
{
    if (Position == 0)
        return false;
    if (Text.isEmpty()) {
        Token.clear();
        Position = 0;
        return false;
    }
    const qsizetype from = std::max<qsizetype>(Position, 1) - 1;
    const qsizetype at = Delimiter.isEmpty() ? -1 : Text.indexOf(Delimiter, from);
    if (at >= 0) {
        Token = Text.mid(from, at - from);
        Position = at + Delimiter.size() + 1;
    } else {
        Token = Text.mid(from);
        Position = 0;
    }
    return true;
}

void SplitAndTrim(const QString &Text, QChar Delimiter, QStringList &List)
{
    List.clear();
    const QString delimiter(Delimiter);
    const TCharSet blanks = TCharSet().addRange(0, u' ');
    qsizetype position = 1;
    QString token;
    while (NextDelimitedToken(Text, delimiter, position, token))
        List << TrimChars(token, blanks, tsBoth);
}

void SplitDelimitedText(const QString &Text, QChar Delimiter, QChar Quote, QStringList &List,
                        bool KeepQuotes)
{
    splitFields(Text, QStringView(&Delimiter, 1), Quote, KeepQuotes, false, List);
}

void SplitCommaText(const QString &Text, QStringList &List)
{
    SplitDelimitedText(Text, u',', u'"', List, false);
}

void SplitDelimitedFields(const QString &Text, const QString &Delimiter, QChar Qualifier,
                          QStringList &List, bool KeepQuotes)
{
    splitFields(Text, Delimiter, Qualifier, KeepQuotes, false, List);
}

void SplitDelimitedFields(const QString &Text, const QString &Delimiter, QChar Qualifier,
                          QStringList &List, bool KeepQuotes, qsizetype &TextAfterQuote)
{
    splitFields(Text, Delimiter, Qualifier, KeepQuotes, false, List, &TextAfterQuote);
}

QStringList SplitCommaTextToArray(const QString &Text, bool KeepQuotes)
{
    QStringList fields;
    splitFields(Text, u",", u'"', KeepQuotes, true, fields);
    return fields;
}

QString JoinNonEmptyStrings(const QString &Separator, const QStringList &Strings,
                            bool RemoveDuplicates, bool CaseSensitive)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString &s : Strings) {
        if (s.isEmpty())
            continue;
        if (RemoveDuplicates) {
            const QString key = CaseSensitive ? s : AsciiUpperCase(s);
            if (seen.contains(key))
                continue;
            seen.insert(key);
        }
        kept << s;
    }
    return kept.join(Separator);
}

QString StringArrayToCSVLine(const QStringList &Strings, QChar Delimiter)
{
    QString line;
    for (qsizetype i = 0; i < Strings.size(); ++i) {
        if (i > 0)
            line += Delimiter;
        const QString &s = Strings[i];
        const bool quote = s.contains(u'\r') || s.contains(u'\n') || s.contains(u'"')
                           || s.contains(Delimiter);
        line += quote ? QuotedStr(s, u'"') : s;
    }
    return line;
}

QString StringListToCSVLine(QStringList &List, int MinFields, bool QuoteAll)
{
    while (MinFields >= 0 && List.size() < MinFields)
        List << QString();
    QString line;
    for (qsizetype i = 0; i < List.size(); ++i) {
        if (i > 0)
            line += u',';
        const QString &s = List[i];
        const bool quote = QuoteAll || s.contains(u',') || s.contains(u'"')
                           || (i == 0 && SubStrAtPosIgnoreCase(s, u"ID", 1));
        line += quote ? QuotedStr(s, u'"') : s;
    }
    return line;
}

QString LeadingWord(const QString &Text, const TCharSet &Stops)
{
    return Text.left(leadingWordEnd(Text, Stops));
}

QString TextAfterLeadingWord(const QString &Text, const TCharSet &Stops)
{
    const qsizetype end = leadingWordEnd(Text, Stops);
    return end < Text.size() ? Text.mid(end + 1) : QString();
}

QString SafeListGet(const QStringList &List, qsizetype Index)
{
    return Index >= 0 && Index < List.size() ? List[Index] : QString();
}

bool TextInArray(const QStringList &Strings, QStringView Text) noexcept
{
    for (const QString &s : Strings) {
        if (s.size() == Text.size() && SubStrAtPosIgnoreCase(s, Text, 1))
            return true;
    }
    return false;
}

QStringList SplitLines(const QString &Text)
{
    QStringList lines;
    if (Text.isEmpty())
        return lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines << Text.mid(start, i - start);
        if (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lines << Text.mid(start);
    return lines;
}
