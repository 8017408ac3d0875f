#include "sql/SQLUtils.h"

#include "core/text/QuotedRuns.h"
#include "core/text/TextUtils.h"
#include "platform/Exception.h"
#include "sql/GenSQLUtils.h"
#include "sql/SQLKeywords.h"

#include <algorithm>
#include <vector>

namespace {

bool isWordChar(QChar c)
{
    return c == u'_' || c.isLetter() || c.isDigit();
}

// The end of a quoted run from `i` (a quote) in which a backslash escapes
// the next character, except in back-quoted names; the text's end for one
// that never ends.
qsizetype backslashQuotedEnd(const QString &Text, qsizetype i)
{
    const QChar quote = Text.at(i);
    const qsizetype n = Text.size();
    qsizetype end = i + 1;
    while (end < n) {
        const QChar c = Text.at(end);
        if (c == u'\\' && quote != u'`') {
            end += 2;
        } else if (c != quote) {
            ++end;
        } else if (end + 1 < n && Text.at(end + 1) == quote) {
            end += 2;
        } else {
            return end + 1;
        }
    }
    return n;
}

// The characters that the servers whose literals take backslash escapes
// read as inside a literal, quoted name or comment: a backslash escapes the
// next character in '...' and "...", "#" and "--" open line comments;
// q'...' and dollar quotes are read as the case change reads them. What
// never ends counts to the end of the text.
std::vector<bool> insideUnderBackslashEscapes(const QString &Text)
{
    const qsizetype n = Text.size();
    const QChar *const begin = Text.constData();
    std::vector<bool> inside(size_t(n), false);
    qsizetype i = 0;
    while (i < n) {
        const QChar c = Text.at(i);
        const QChar next = i + 1 < n ? Text.at(i + 1) : QChar();
        qsizetype end = i;
        try {
            if ((c == u'Q' || c == u'q') && next == u'\'')
                end = SkipQQuotedLiteral(begin + i, begin + n) - begin;
            else if (c == u'$')
                end = SkipDollarQuotedLiteral(begin + i, begin + n, begin) - begin;
            else if (c == u'\'' || c == u'"' || c == u'`')
                end = backslashQuotedEnd(Text, i);
            else if (c == u'#' || (c == u'-' && next == u'-'))
                for (end = i; end < n && Text.at(end) != u'\n' && Text.at(end) != u'\r';)
                    ++end;
            else if (c == u'/' && next == u'*')
                end = PassBlockComment(begin + i, begin + n) - begin;
        } catch (const Exception &) {
            end = n;
        }
        if (end <= i) {
            ++i;
            continue;
        }
        std::fill(inside.begin() + i, inside.begin() + std::min(end, n), true);
        i = end;
    }
    return inside;
}

} // namespace

QString ChangeSQLCase(const QString &Text, TCaseChange KeywordCase, TCaseChange OtherCase)
{
    const TSQLKeywordSet &keywords = GetSQLKeywordSet();
    QString out;
    out.reserve(Text.size());
    const QChar *const start = Text.constData();
    const QChar *const e = start + Text.size();
    const QChar *p = start;
    const QChar *wordStart = nullptr;
    // Where a backslash escapes a quote the servers read literals apart
    // differently: what either reading takes for a literal, quoted name or
    // comment keeps its letters.
    const std::vector<bool> escapedInside = insideUnderBackslashEscapes(Text);
    auto keeps = [&](const QChar *from, const QChar *to) {
        for (const QChar *q = from; q < to; ++q)
            if (escapedInside[size_t(q - start)])
                return true;
        return false;
    };
    auto flush = [&] {
        if (!wordStart)
            return;
        const QString word(wordStart, p - wordStart);
        out += keeps(wordStart, p) ? word : ApplyCaseChange(keywords.contains(word) ? KeywordCase : OtherCase, word);
        wordStart = nullptr;
    };

    try {
        while (p < e) {
            const QChar c = *p;
            const QChar next = p + 1 < e ? p[1] : QChar();
            // Literals, quoted names and comments are copied as written.
            const QChar *after = p;
            if ((c == u'Q' || c == u'q') && next == u'\'')
                after = SkipQQuotedLiteral(p, e);
            else if (c == u'\'' || c == u'"' || c == u'`')
                after = SkipQuotedRun(p, e, c);
            else if (c == u'/' && next == u'*')
                after = PassBlockComment(p, e);
            else if (c == u'$')
                after = SkipDollarQuotedLiteral(p, e, start);
            else if ((c == u'-' && next == u'-') || c == u'#') {
                // "#" opens a line comment on some servers; where it is an
                // operator, the rest of its line merely keeps its letters.
                after = p + 1;
                while (after < e && *after != u'\n' && *after != u'\r')
                    ++after;
            }
            if (after != p) {
                flush();
                out += QStringView(p, after);
                p = after;
                continue;
            }
            if (isWordChar(c)) {
                if (!wordStart)
                    wordStart = p;
            } else {
                flush();
                out += keeps(p, p + 1) ? c : ApplyCaseChangeToChar(OtherCase, c);
            }
            ++p;
        }
    } catch (const Exception &) {
        // The text ends inside a literal, quoted name or block comment.
        throw Exception(QStringLiteral("Unterminated parse state, string or comment."));
    }
    flush();
    return out;
}

QString NormalizeSQL(const QString &Text, bool TrimSemicolon, bool BlankOutStrings, bool SkipRemLines,
                     bool NoBlanks, bool CommaSpacing)
{
    TSqlNormalizeOptions options;
    options.setFlag(snBlankOutStrings, BlankOutStrings);
    options.setFlag(snSkipRemLines, SkipRemLines);
    options.setFlag(snNoBlanks, NoBlanks);
    options.setFlag(snCommaSpacing, CommaSpacing);
    const QString result = NormalizeSqlText(Text, options);
    return TrimSemicolon ? TrimControlChars(TrimRightSemicolon(result)) : result;
}
