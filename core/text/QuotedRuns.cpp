#include "core/text/QuotedRuns.h"

#include "platform/Exception.h"

namespace {

const QString kUnterminatedQ = QStringLiteral("Unterminated Oracle q' type string.");
const QString kUnterminatedComment = QStringLiteral("Unterminated /* */ style comment.");

[[noreturn]] void raiseUnterminatedRun(QChar quote)
{
    if (quote == u'\'')
        throw Exception(QStringLiteral("Unterminated single-quoted string"));
    if (quote == u'"')
        throw Exception(QStringLiteral("Unterminated double-quoted string"));
    throw Exception(QStringLiteral("Unterminated qualified string"));
}

bool isLetter(const QChar *p, const QChar *e, char16_t upper)
{
    return p < e && (p->unicode() == upper || p->unicode() == upper + 32);
}

bool isQuote(const QChar *p, const QChar *e)
{
    return p < e && *p == u'\'';
}

QChar qCloser(QChar delimiter)
{
    switch (delimiter.unicode()) {
    case u'(': return u')';
    case u'<': return u'>';
    case u'[': return u']';
    case u'{': return u'}';
    default: return delimiter;
    }
}

// The star-slash at or after `from`, or null.
const QChar *findCommentEnd(const QChar *from, const QChar *e)
{
    for (const QChar *p = from; p + 1 < e; ++p) {
        if (*p == u'*' && p[1] == u'/')
            return p;
    }
    return nullptr;
}

// The first CR or LF at or after `from`, or e.
const QChar *findLineBreak(const QChar *from, const QChar *e)
{
    const QChar *p = from;
    while (p < e && *p != u'\r' && *p != u'\n')
        ++p;
    return p;
}

// Past the line end at p (which stands on CR or LF): CR LF is one line end.
const QChar *passBreak(const QChar *p, const QChar *e)
{
    if (*p == u'\r' && p + 1 < e && p[1] == u'\n')
        return p + 2;
    return p + 1;
}

} // namespace

const QChar *SkipQuotedRun(const QChar *P, const QChar *E, QChar Quote)
{
    if (!P || P >= E || *P != Quote)
        return P;
    const QChar *p = P + 1;
    for (;;) {
        while (p < E && *p != Quote)
            ++p;
        if (p >= E)
            raiseUnterminatedRun(Quote);
        ++p;
        if (p < E && *p == Quote)
            ++p;   // a doubled quote stands for one and the run goes on
        else
            return p;
    }
}

QString ReadQuotedRun(const QChar *&P, const QChar *E, QChar Quote)
{
    const QChar *start = P;
    const QChar *end = SkipQuotedRun(P, E, Quote);
    P = end;
    return start ? QString(start, end - start) : QString();
}

const QChar *SkipSQLStringLiteral(const QChar *P, const QChar *E)
{
    if (!P || P >= E)
        return P;
    if (isQuote(P, E))
        return SkipQuotedRun(P, E, u'\'');
    const QChar *q = P;
    if (isLetter(q, E, u'N')) {
        if (isQuote(q + 1, E))
            return SkipQuotedRun(q + 1, E, u'\'');
        ++q;
    }
    if (isLetter(q, E, u'Q') && isQuote(q + 1, E))
        return SkipQQuotedLiteral(q, E);
    return P;
}

QString ReadSQLStringLiteral(const QChar *&P, const QChar *E)
{
    const QChar *start = P;
    const QChar *end = SkipSQLStringLiteral(P, E);
    P = end;
    return start ? QString(start, end - start) : QString();
}

const QChar *SkipQQuotedLiteral(const QChar *P, const QChar *E)
{
    // Text ending right after "q'" has no delimiter: reading one would run past
    // the end of the text.
    if (!P || E - P < 3)
        throw Exception(kUnterminatedQ);
    const QChar closer = qCloser(P[2]);
    for (const QChar *p = P + 3; p + 1 < E; ++p) {
        if (*p == closer && p[1] == u'\'')
            return p + 2;
    }
    throw Exception(kUnterminatedQ);
}

const QChar *PassBlockComment(const QChar *P, const QChar *E)
{
    if (!P)
        return P;
    const QChar *close = findCommentEnd(E - P > 2 ? P + 2 : E, E);
    if (!close)
        throw Exception(kUnterminatedComment);
    return close + 2;
}

const QChar *PassLineEnd(const QChar *P, const QChar *E)
{
    if (!P)
        return P;
    const QChar *p = findLineBreak(P, E);
    return p < E ? passBreak(p, E) : E;
}

QString ReadBlockComment(const QChar *&P, const QChar *E)
{
    if (!P)
        return QString();
    const QChar *start = P;
    P = PassBlockComment(P, E);
    return QString(start, P - start);
}

QString ReadToLineEnd(const QChar *&P, const QChar *E)
{
    if (!P || P >= E)
        return QString();
    const QChar *start = P;
    P = PassLineEnd(P, E);
    return QString(start, P - start);
}

void SkipBlockCommentAt(const QString &Text, qsizetype &Pos)
{
    if (Text.isEmpty())
        return;
    const QChar *b = Text.constData();
    const QChar *e = b + Text.size();
    const QChar *from = b + qBound<qsizetype>(0, Pos - 1, Text.size());
    if (from + 1 < e && *from == u'/' && from[1] == u'*')
        from += 2;
    const QChar *close = findCommentEnd(from, e);
    if (!close)
        throw Exception(kUnterminatedComment);
    Pos = close + 2 - b + 1;
}

void SkipToLineEndAt(const QString &Text, qsizetype &Pos)
{
    if (Text.isEmpty())
        return;
    const QChar *b = Text.constData();
    const QChar *e = b + Text.size();
    const QChar *p = findLineBreak(b + qBound<qsizetype>(0, Pos - 1, Text.size()), e);
    Pos = p < e ? passBreak(p, e) - b + 1 : 0;
}
