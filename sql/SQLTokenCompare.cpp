#include "sql/SQLTokenCompare.h"

#include "core/text/QuotedRuns.h"
#include "platform/Exception.h"
#include "sql/GenSQLUtils.h"

#include <vector>

namespace {

enum class TKind { End, Code, Literal, Comment, Comma };

struct TToken
{
    TKind Kind = TKind::End;
    QStringView Text;
    qsizetype ExactFrom = 0; // characters from here on compare exactly
};

inline bool isLayoutBlank(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20;
}

inline bool isWordChar(char16_t c)
{
    return (c < 0x80 && IsSqlIdentChar(QChar(c))) || c == u'.' || (c >= 0x80 && c != 0xA0);
}

inline bool isOperatorChar(char16_t c)
{
    switch (c) {
    case u'+': case u'-': case u'*': case u'/': case u'<': case u'>': case u'=': case u'~': case u'!':
    case u'@': case u'%': case u'^': case u'&': case u'|': case u'?': case u':':
        return true;
    default:
        return false;
    }
}

inline bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

inline bool sameLetter(QChar a, QChar b)
{
    if (a == b)
        return true;
    const char16_t x = a.unicode();
    const char16_t y = b.unicode();
    if (x < 0x80 && y < 0x80)
        return (x | 0x20) == (y | 0x20) && (x | 0x20) >= u'a' && (x | 0x20) <= u'z';
    return a.toUpper() == b.toUpper() || a.toLower() == b.toLower();
}

struct TBroken
{
};

// Cuts a text into the tokens described in the header, one at a time.
class TTokenReader
{
public:
    explicit TTokenReader(QStringView text)
        : FBegin(text.data()), FPos(text.data()), FEnd(text.data() + text.size())
    {
    }

    // The next token with the comma rule applied. Throws TBroken for a text
    // that ends inside a literal, quoted name or block comment.
    TToken next()
    {
        if (FQueued < FQueue.size())
            return FQueue[FQueued++];
        FQueue.clear();
        FQueued = 0;
        const TToken token = pull();
        if (token.Kind != TKind::Comma)
            return token;
        // Commas and comments that follow one another: the comments first.
        FCommas.clear();
        FCommas.push_back(token);
        TToken after = pull();
        while (after.Kind == TKind::Comment || after.Kind == TKind::Comma) {
            (after.Kind == TKind::Comma ? FCommas : FQueue).push_back(after);
            after = pull();
        }
        FPushedBack = after;
        FHasPushedBack = true;
        FQueue.insert(FQueue.end(), FCommas.begin(), FCommas.end());
        return FQueue[FQueued++];
    }

private:
    TToken pull()
    {
        if (FHasPushedBack) {
            FHasPushedBack = false;
            return FPushedBack;
        }
        return raw();
    }

    TToken make(TKind kind, const QChar *from, const QChar *to, const QChar *exactFrom)
    {
        FPos = to;
        return {kind, QStringView(from, to), exactFrom - from};
    }

    const QChar *lineEnd(const QChar *p) const
    {
        while (p < FEnd && *p != u'\n' && *p != u'\r')
            ++p;
        return p;
    }

    // A comment or REM line up to its line end, trailing blanks left out.
    TToken lineToken(const QChar *p)
    {
        const QChar *end = lineEnd(p);
        const QChar *last = end;
        while (last > p && isLayoutBlank(last[-1].unicode()))
            --last;
        TToken token = make(TKind::Comment, p, last, p);
        FPos = end;
        return token;
    }

    bool remLineAt(const QChar *p) const
    {
        if (FEnd - p < 4 || !sameLetter(p[0], u'R') || !sameLetter(p[1], u'E') || !sameLetter(p[2], u'M'))
            return false;
        const char16_t next = p[3].unicode();
        return next == u' ' || next == u'\t' || next == u'\r' || next == u'\n';
    }

    // The end of a quoted run whose doubled quotes stay inside.
    const QChar *quotedEnd(const QChar *p) const
    {
        const QChar quote = *p;
        for (const QChar *q = p + 1; q < FEnd; ++q) {
            if (*q == quote) {
                if (q + 1 < FEnd && q[1] == quote) {
                    ++q;
                    continue;
                }
                return q + 1;
            }
        }
        throw TBroken();
    }

    bool alternativeQuoteAt(const QChar *p) const
    {
        return (*p == u'q' || *p == u'Q') && p + 1 < FEnd && p[1] == u'\'';
    }

    const QChar *wordEnd(const QChar *p) const
    {
        const bool number = isDigit(p->unicode()) || (*p == u'.' && p + 1 < FEnd && isDigit(p[1].unicode()));
        // q' opens a literal wherever it stands, as the layout and the case
        // change read it.
        p = wordPartEnd(p, p);
        // The sign of an exponent belongs to its number.
        if (number && p + 1 < FEnd && (p[-1] == u'e' || p[-1] == u'E') && (*p == u'+' || *p == u'-')
            && isDigit(p[1].unicode()))
            p = wordPartEnd(p + 1, p + 1);
        return p;
    }

    // The end of the word characters from p on.
    const QChar *wordPartEnd(const QChar *p, const QChar *start) const
    {
        while (p < FEnd && isWordChar(p->unicode()) && !alternativeQuoteAt(p)) {
            // After a dot a "$" may open a dollar-quoted literal.
            if (*p == u'$' && p > start && p[-1] == u'.')
                break;
            ++p;
        }
        return p;
    }

    TToken raw()
    {
        const QChar *p = FPos;
        while (p < FEnd && isLayoutBlank(p->unicode()))
            ++p;
        if (p >= FEnd)
            return make(TKind::End, FEnd, FEnd, FEnd);
        const char16_t c = p->unicode();
        const char16_t next = p + 1 < FEnd ? p[1].unicode() : 0;
        // "#" opens a line comment on some servers: what follows it on its
        // line stays there.
        if ((c == u'-' && next == u'-') || c == u'#')
            return lineToken(p);
        if (c == u'/' && next == u'*') {
            for (const QChar *q = p + 2; q + 1 < FEnd; ++q) {
                if (*q == u'*' && q[1] == u'/')
                    return make(TKind::Comment, p, q + 2, p);
            }
            throw TBroken();
        }
        if (!FCodeSeen && remLineAt(p))
            return lineToken(p);
        FCodeSeen = true;
        if (c == u'\'' || c == u'"' || c == u'`')
            return make(TKind::Literal, p, quotedEnd(p), p);
        if (alternativeQuoteAt(p)) {
            try {
                return make(TKind::Literal, p, SkipQQuotedLiteral(p, FEnd), p);
            } catch (const Exception &) {
                throw TBroken();
            }
        }
        if (c == u'$') {
            try {
                const QChar *after = SkipDollarQuotedLiteral(p, FEnd, FBegin);
                if (after != p)
                    return make(TKind::Literal, p, after, p);
            } catch (const Exception &) {
                throw TBroken();
            }
        }
        if (c == u',')
            return make(TKind::Comma, p, p + 1, p + 1);
        // A "$" after an operator may open a dollar-quoted literal: never a
        // bind name's first character here.
        const bool bindPrefix =
            (c == u':' || c == u'&' || c == u'@') && isWordChar(next) && next != u'.' && next != u'$';
        if (isWordChar(c) || bindPrefix) {
            const QChar *end = wordEnd(bindPrefix ? p + 1 : p);
            if (end < FEnd && *end == u'\'')
                return make(TKind::Code, p, quotedEnd(end), end); // N'x', E'x', X'0F'
            return make(TKind::Code, p, end, end);
        }
        if (isOperatorChar(c)) {
            const QChar *q = p;
            while (q < FEnd && isOperatorChar(q->unicode())) {
                if (q + 1 < FEnd && ((*q == u'-' && q[1] == u'-') || (*q == u'/' && q[1] == u'*')))
                    break;
                ++q;
            }
            if (q == p)
                ++q; // "--" or "/*" was handled above; a lone "-" cannot stop here
            return make(TKind::Code, p, q, q);
        }
        return make(TKind::Code, p, p + 1, p + 1);
    }

    const QChar *FBegin;
    const QChar *FPos;
    const QChar *FEnd;
    bool FCodeSeen = false;
    std::vector<TToken> FQueue;
    std::vector<TToken> FCommas;
    size_t FQueued = 0;
    TToken FPushedBack;
    bool FHasPushedBack = false;
};

bool sameToken(const TToken &a, const TToken &b)
{
    if (a.Kind != b.Kind || a.Text.size() != b.Text.size() || a.ExactFrom != b.ExactFrom)
        return false;
    const qsizetype folded = a.ExactFrom;
    for (qsizetype i = 0; i < folded; ++i) {
        if (!sameLetter(a.Text[i], b.Text[i]))
            return false;
    }
    return a.Text.mid(folded) == b.Text.mid(folded);
}

} // namespace

bool SameSqlTokens(QStringView A, QStringView B)
{
    TTokenReader a(A);
    TTokenReader b(B);
    try {
        for (;;) {
            const TToken x = a.next();
            const TToken y = b.next();
            if (!sameToken(x, y))
                return false;
            if (x.Kind == TKind::End)
                return true;
        }
    } catch (const TBroken &) {
        return false;
    }
}
