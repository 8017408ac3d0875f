#include "sql/LangCopyOptionTypes.h"

#include "platform/Exception.h"

#include <algorithm>

namespace {

bool isBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

QString trimRight(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && isBlank(s.at(n - 1)))
        --n;
    return s.left(n);
}

QString trimBoth(const QString &s)
{
    qsizetype b = 0;
    while (b < s.size() && isBlank(s.at(b)))
        ++b;
    return trimRight(s.mid(b));
}

const QString Backslash = QStringLiteral("\\");
const QString TwoBackslashes = QStringLiteral("\\\\");
const QString Dollar = QStringLiteral("$");

} // namespace

const QStringList &EscapingNames()
{
    static const QStringList names = {QStringLiteral("Double Delimiter"), QStringLiteral("C-Style Escaping"),
                                      QStringLiteral("None")};
    return names;
}

bool EscapingFromName(const QString &name, TEscaping &escaping)
{
    const qsizetype i = EscapingNames().indexOf(name);
    if (i < 0)
        return false;
    escaping = TEscaping(i);
    return true;
}

QString EscapingName(TEscaping escaping)
{
    return EscapingNames().value(int(escaping));
}

QStringList LangCopyTextLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool LangCopyExpandsVariables(const TLangOptions &options)
{
    return options.Escaping == lceCStyle && options.StringDelim == u'"'
           && options.LineContinuation.trimmed().endsWith(u'.');
}

QString LangCopyEscapeLine(const QString &line, const TLangOptions &options)
{
    const QString &delim = options.StringDelim;
    QString s = trimRight(line);
    // An empty delimiter has nothing to escape; replacing an empty text would
    // insert the replacement between every two characters.
    switch (options.Escaping) {
    case lceDouble:
        if (!delim.isEmpty())
            s.replace(delim, delim + delim);
        break;
    case lceCStyle:
        s.replace(Backslash, TwoBackslashes);
        if (!delim.isEmpty())
            s.replace(delim, Backslash + delim);
        if (LangCopyExpandsVariables(options))
            s.replace(Dollar, Backslash + Dollar);
        break;
    case lceNone:
        break;
    }
    return s;
}

QStringList LangCopyWrapLines(const QStringList &lines, const TLangOptions &options)
{
    const QString &d = options.StringDelim;
    QStringList out;
    out.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString escaped = LangCopyEscapeLine(lines.at(i), options);
        if (i == lines.size() - 1)
            out.append(d + escaped + d);
        else
            out.append(d + escaped + QLatin1Char(' ') + d + options.LineContinuation);
    }
    return out;
}

QString LangCopyUnwrapLine(const QString &line, const TLangOptions &options)
{
    const QString &d = options.StringDelim;
    QString s = trimBoth(line);
    // The opening delimiter goes first where escaping doubles it: read
    // together with the escaped delimiters behind it, it would pair with one
    // of them, and a line of delimiters only would lose one.
    bool opened = false;
    if (options.Escaping == lceDouble && !d.isEmpty() && s.startsWith(d)) {
        s.remove(0, d.size());
        opened = true;
    }
    switch (options.Escaping) {
    case lceCStyle:
        if (!d.isEmpty())
            s.replace(Backslash + d, d);
        if (LangCopyExpandsVariables(options))
            s.replace(Backslash + Dollar, Dollar);
        s.replace(TwoBackslashes, Backslash);
        break;
    case lceDouble:
        if (!d.isEmpty())
            s.replace(d + d, d);
        break;
    case lceNone:
        break;
    }
    if (!d.isEmpty()) {
        // For a one-character delimiter this is "the first character equals
        // D" and "the last occurrence of D"; a longer custom delimiter is
        // taken whole, so that its own copies paste back.
        if (!opened && s.startsWith(d))
            s.remove(0, d.size());
        const qsizetype last = s.lastIndexOf(d);
        if (last >= 0)
            s.truncate(last);
    }
    return trimRight(s);
}

namespace {

bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// A line comment's text as a block comment: a "*/" or "/*" in it parted by a
// blank, and a blank after a closing slash, so that the comment ends where
// its text does whether or not block comments nest. Under MySQL's rules a
// text that would make it versioned code or a hint ("/*!", "/*M!", "/*+")
// gets a blank in front.
QString asBlockComment(QStringView text, bool mySql)
{
    QString body = text.toString();
    body.replace(QStringLiteral("*/"), QStringLiteral("* /"));
    body.replace(QStringLiteral("/*"), QStringLiteral("/ *"));
    if (body.endsWith(u'/'))
        body += u' ';
    if (mySql && (body.startsWith(u'!') || body.startsWith(u'+') || body.startsWith(QLatin1String("M!"))))
        body.prepend(u' ');
    return QStringLiteral("/*") + body + QStringLiteral("*/");
}

// Appends `text` to `out` with its line comments closed (see
// LangCopyCloseLineComments). A dollar-quoted body is read as SQL text of its
// own: a routine's body is.
void closeLineComments(QStringView text, TSqlScanOptions rules, QString &out)
{
    const bool mySql = rules & scMySqlSyntax;
    const QChar *const begin = text.data();
    const QChar *const end = begin + text.size();
    const QChar *p = begin;
    const QChar *copied = begin;
    try {
        while (p < end) {
            const QChar c = *p;
            if (c == u'$' && !mySql) {
                const QChar *after = SkipDollarQuotedLiteral(p, end, begin);
                if (after != p) {
                    const qsizetype tag = std::find(p + 1, after, u'$') - p + 1;
                    out += QStringView(copied, p + tag);
                    closeLineComments(QStringView(p + tag, after - tag), rules, out);
                    copied = after - tag;
                    p = after;
                    continue;
                }
            }
            const QChar *after = SkipSqlQuotedAt(p, end, begin, rules);
            if (after != p) {
                p = after;
                continue;
            }
            if (StartsSqlBlockComment(p, end, rules)) {
                p = PassSqlBlockComment(p, end, rules);
                continue;
            }
            if (!StartsSqlLineComment(p, end, rules, p == begin || isLineEnd(p[-1]))) {
                ++p;
                continue;
            }
            const QChar *stop = p;
            while (stop < end && !isLineEnd(*stop))
                ++stop;
            // MySQL's "--" without a blank after it is a comment only where
            // a line starts, which in the joined string it no longer does.
            const bool onlyAtLineStart = mySql && c == u'-' && !StartsSqlLineComment(p, end, rules, false);
            if (stop < end || onlyAtLineStart) {
                out += QStringView(copied, p);
                out += asBlockComment(QStringView(p + (c == u'#' ? 1 : 2), stop), mySql);
                copied = stop;
            }
            p = stop;
        }
    } catch (const Exception &) {
        // An unterminated literal or comment: the rest stays as written.
    }
    out += QStringView(copied, end);
}

} // namespace

QString LangCopyCloseLineComments(const QString &text, TSqlScanOptions rules)
{
    QString out;
    out.reserve(text.size());
    closeLineComments(text, rules, out);
    return out;
}

QStringList LangCopyProgramLines(const QString &sql, const TLangOptions &options, TSqlScanOptions rules)
{
    return LangCopyWrapLines(LangCopyTextLines(LangCopyCloseLineComments(sql, rules)), options);
}

QStringList LangCopySqlLines(const QString &programText, const TLangOptions &options)
{
    QStringList lines = LangCopyTextLines(programText);
    for (QString &line : lines)
        line = LangCopyUnwrapLine(line, options);
    return lines;
}
