/*
 * Collects the "&name" and "&&name" references of an SQL text in one pass from left to right, so
 * the list comes back in text order. A small state machine remembers which kind of literal is
 * open. References count inside literals as well as outside them, while comments are recognised
 * only outside literals and skipped whole. The rule flags choose the quoting dialect at each step.
 * A literal or block comment left open raises EVarManagerError, and the caller then gets no list
 * at all.
 */
#include "sql/vars/VarScanner.h"

#include "core/text/QuotedRuns.h"

#include <algorithm>

namespace {

// Just one literal is open at a time; while it is, the other kinds of quote are plain text.
enum TScanState { ssNormal, ssSingle, ssDouble, ssQQuoted, ssBackquoted };

bool isNameChar(QChar c)
{
    // ASCII only: an accented letter, "$", "#" or "." ends the name.
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
}

// A bracket closes with its counterpart, other delimiters with themselves: q'[a]' ends at ]' and
// q'!a!' at !'.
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

QList<TVarRef> ScanVarRefs(const QString &Text, TSqlScanOptions Rules)
{
    const bool mySql = Rules & scMySqlSyntax;
    // MySQL wins when both dialect flags are set.
    const bool postgreSql = !mySql && (Rules & scPostgreSqlSyntax);
    QList<TVarRef> refs;
    const QChar *const begin = Text.constData();
    const QChar *const end = begin + Text.size();

    // The reference whose first "&" is at p (none when no name follows); the
    // position after it.
    auto takeReference = [&](const QChar *p) {
        const QChar *q = p + 1;
        const bool isDouble = q < end && *q == u'&';
        if (isDouble)
            ++q;
        const QChar *nameStart = q;
        while (q < end && isNameChar(*q))
            ++q;
        // A bare "&" or "&&" adds nothing, yet the returned position lies past it, so the scan
        // still advances.
        if (q > nameStart) {
            TVarRef ref;
            // Positions count from 1 and the length includes the ampersands: in "a &&x" Pos is 3,
            // Length 3, Name "x".
            ref.Pos = int(p - begin) + 1;
            ref.Length = int(q - p);
            ref.Name = QString(nameStart, q - nameStart);
            ref.Double = isDouble;
            refs.append(ref);
        }
        return q;
    };

    // In the free text of a script command (scLineLiterals) a quote opens a
    // literal only where the same quote closes it on its own line.
    const bool lineLiterals = Rules & scLineLiterals;
    // Asked only where a quote could open a literal: the apostrophe of a lone "don't" is then
    // text.
    auto quoteIsText = [&](const QChar *q, QChar quote) {
        if (!lineLiterals)
            return false;
        for (++q; q < end && *q != u'\n' && *q != u'\r'; ++q) {
            if (*q == quote)
                return false;
        }
        return true;
    };

    const QChar *p = begin;
    TScanState state = ssNormal;
    QChar closer;
    bool escapes = false; // a backslash in the open literal escapes the next character

    while (p < end) {
        const QChar c = *p;
        const QChar next = p + 1 < end ? p[1] : QChar();

        if (state == ssNormal) {
            // Tested before the plain quote, or q'[it's]' would end at its inner apostrophe.
            if (!mySql && (c == u'Q' || c == u'q') && next == u'\'' && !quoteIsText(p + 1, u'\'')) {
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
            if (StartsSqlLineComment(p, end, Rules, p == begin || p[-1] == u'\n' || p[-1] == u'\r')) {
                p = PassLineEnd(p + 1, end);
                continue;
            }
            if (c == u'/' && next == u'*') {
                try {
                    p = PassSqlBlockComment(p, end, Rules);
                } catch (const Exception &) {
                    throw EVarManagerError(QStringLiteral("Unterminated /* */ style comment."));
                }
                continue;
            }
            if (c == u'$' && !mySql && !(Rules & scNoDollarQuotes)) {
                const QChar *after = p;
                // With line literals the closing tag must come before the line end; otherwise the
                // error is dropped, "after" stays at p and the "$" is ordinary text.
                const QChar *lineEnd = lineLiterals ? std::find_if(p, end, [](QChar ch) {
                    return ch == u'\n' || ch == u'\r';
                }) : end;
                try {
                    after = SkipDollarQuotedLiteral(p, lineEnd, begin);
                } catch (const Exception &e) {
                    if (!lineLiterals)
                        throw EVarManagerError(e.message());
                }
                if (after != p) {
                    // Quotes in its body are text; references stay live.
                    const qsizetype tag = std::find(p + 1, after, u'$') + 1 - p;
                    // The tag length is cut from both ends: "$a$x &y$a$" has tag 3, so only "x &y"
                    // is walked. Reading q[1] stays in range because the closing tag follows the
                    // body.
                    for (const QChar *q = p + tag; q < after - tag;) {
                        if (*q == u'\\' && q[1] == u'&')
                            q += 2;
                        else if (*q == u'&')
                            q = takeReference(q);
                        else
                            ++q;
                    }
                    p = after;
                    continue;
                }
            }
        }
        if (state == ssQQuoted && c == closer && next == u'\'') {
            state = ssNormal;
            p += 2;
            continue;
        }
        // Comes before the quote tests so that the \' in 'a\'b' does not close the literal; the
        // minimum keeps a final backslash from stepping past the end.
        if (escapes && c == u'\\' && (state == ssSingle || state == ssDouble)) {
            p = std::min(p + 2, end);
            continue;
        }
        if (c == u'\'' && (state == ssSingle || (state == ssNormal && !quoteIsText(p, c)))) {
            // Reads the state before the next line flips it, so a closing quote also resets the
            // flag.
            escapes = state == ssNormal && (mySql || (postgreSql && OpensEscapeStringAt(p, begin)));
            state = state == ssNormal ? ssSingle : ssNormal;
            ++p;
            continue;
        }
        if (c == u'"' && (state == ssDouble || (state == ssNormal && !quoteIsText(p, c)))) {
            escapes = state == ssNormal && mySql;
            state = state == ssNormal ? ssDouble : ssNormal;
            ++p;
            continue;
        }
        if (mySql && c == u'`' && (state == ssBackquoted || (state == ssNormal && !quoteIsText(p, c)))) {
            state = state == ssNormal ? ssBackquoted : ssNormal;
            ++p;
            continue;
        }
        // Steps over both characters, so this "&" starts no reference.
        if (c == u'\\' && next == u'&') {
            p += 2;
            continue;
        }
        if (c == u'&') {
            p = takeReference(p);
            continue;
        }
        ++p;
    }

    switch (state) {
    case ssSingle: throw EVarManagerError(QStringLiteral("Unterminated single quote string literal."));
    case ssDouble: throw EVarManagerError(QStringLiteral("Unterminated double quote string literal."));
    case ssQQuoted: throw EVarManagerError(QStringLiteral("Unterminated q' type string literal."));
    case ssBackquoted: throw EVarManagerError(QStringLiteral("Unterminated backquoted name."));
    case ssNormal: break;
    }
    return refs;
}
