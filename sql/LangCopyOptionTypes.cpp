#include "sql/LangCopyOptionTypes.h"

#include "core/text/QuotedRuns.h"
#include "sql/GenSQLUtils.h"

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
        if (s.startsWith(d))
            s.remove(0, d.size());
        const qsizetype last = s.lastIndexOf(d);
        if (last >= 0)
            s.truncate(last);
    }
    return trimRight(s);
}

QString LangCopyCloseLineComments(const QString &text)
{
    const QChar *const begin = text.constData();
    const QChar *const end = begin + text.size();
    const QChar *p = begin;
    QString out;
    qsizetype copied = 0;
    try {
        while (p < end) {
            const QChar c = *p;
            const QChar *next = p;
            if (c == u'\'' || c == u'N' || c == u'n' || c == u'Q' || c == u'q')
                next = SkipSQLStringLiteral(p, end);
            else if (c == u'"' || c == u'`')
                next = SkipQuotedRun(p, end, c);
            else if (c == u'$')
                next = SkipDollarQuotedLiteral(p, end, begin);
            else if (c == u'/' && p + 1 < end && p[1] == u'*')
                next = PassBlockComment(p, end);
            if (next != p) {
                p = next;
                continue;
            }
            if (!StartsSqlLineComment(p, end, {}, false)) {
                ++p;
                continue;
            }
            const QChar *stop = p;
            while (stop < end && *stop != u'\n' && *stop != u'\r')
                ++stop;
            if (stop < end) {
                QString body(p + 2, stop - (p + 2));
                body.replace(QStringLiteral("*/"), QStringLiteral("* /"));
                body.replace(QStringLiteral("/*"), QStringLiteral("/ *"));
                out += QStringView(begin + copied, p - (begin + copied));
                out += QStringLiteral("/*") + body + QStringLiteral("*/");
                copied = stop - begin;
            }
            p = stop;
        }
    } catch (...) {
        // An unterminated literal or comment: the rest stays as written.
    }
    if (copied == 0)
        return text;
    out += QStringView(begin + copied, end - (begin + copied));
    return out;
}
