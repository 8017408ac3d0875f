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
    // Without a backslash or "#" both readings agree.
    const bool twoReadings = Text.contains(u'\\') || Text.contains(u'#');
    const std::vector<bool> escapedInside = twoReadings ? InsideUnderBackslashEscapes(Text) : std::vector<bool>();
    auto keeps = [&](const QChar *from, const QChar *to) {
        if (!twoReadings)
            return false;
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
