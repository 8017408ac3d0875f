#include "sql/vars/VarScanner.h"

#include "core/text/QuotedRuns.h"

namespace {

enum TScanState { ssNormal, ssSingle, ssDouble, ssQQuoted };

bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
}

QChar qCloser(QChar delimiter)
{
    switch (delimiter.unicode()) {
    case '(': return u')';
    case '<': return u'>';
    case '[': return u']';
    case '{': return u'}';
    default: return delimiter;
    }
}

} // namespace

QList<TVarRef> ScanVarRefs(const QString &Text)
{
    QList<TVarRef> refs;
    const QChar *const begin = Text.constData();
    const QChar *const end = begin + Text.size();
    const QChar *p = begin;
    TScanState state = ssNormal;
    QChar closer;

    while (p < end) {
        const QChar c = *p;
        const QChar next = p + 1 < end ? p[1] : QChar();

        if (state == ssNormal) {
            if ((c == u'Q' || c == u'q') && next == u'\'') {
                // The delimiter follows the quote; the text may end before it,
                // which the end-of-text check reports.
                if (p + 2 >= end) {
                    state = ssQQuoted;
                    p = end;
                    break;
                }
                closer = qCloser(p[2]);
                state = ssQQuoted;
                p += 3;
                continue;
            }
            if (c == u'-' && next == u'-') {
                p = PassLineEnd(p + 2, end);
                continue;
            }
            if (c == u'/' && next == u'*') {
                try {
                    p = PassBlockComment(p, end);
                } catch (const Exception &) {
                    throw EVarManagerError(QStringLiteral("Unterminated /* */ style comment."));
                }
                continue;
            }
        }
        if (state == ssQQuoted && c == closer && next == u'\'') {
            state = ssNormal;
            p += 2;
            continue;
        }
        if (c == u'\'' && (state == ssNormal || state == ssSingle)) {
            state = state == ssNormal ? ssSingle : ssNormal;
            ++p;
            continue;
        }
        if (c == u'"' && (state == ssNormal || state == ssDouble)) {
            state = state == ssNormal ? ssDouble : ssNormal;
            ++p;
            continue;
        }
        if (c == u'\\' && next == u'&') {
            p += 2;
            continue;
        }
        if (c == u'&') {
            const QChar *q = p + 1;
            const bool isDouble = q < end && *q == u'&';
            if (isDouble)
                ++q;
            const QChar *nameStart = q;
            while (q < end && isNameChar(*q))
                ++q;
            if (q > nameStart) {
                TVarRef ref;
                ref.Pos = int(p - begin) + 1;
                ref.Length = int(q - p);
                ref.Name = QString(nameStart, q - nameStart);
                ref.Double = isDouble;
                refs.append(ref);
            }
            p = q;
            continue;
        }
        ++p;
    }

    switch (state) {
    case ssSingle: throw EVarManagerError(QStringLiteral("Unterminated single quote string literal."));
    case ssDouble: throw EVarManagerError(QStringLiteral("Unterminated double quote string literal."));
    case ssQQuoted: throw EVarManagerError(QStringLiteral("Unterminated q' type string literal."));
    case ssNormal: break;
    }
    return refs;
}
