/*
 * Lays out a SELECT, WITH, INSERT, UPDATE or DELETE statement over several lines and can change
 * the letter case of its words. FormatSQLStatement repeats FormatOnce until a result lays out as
 * itself; a run picks the statement kind from the first token, compresses the white space, cuts
 * the compressed text into adjoining clause ranges and appends them in order, each through the
 * layout for its type. The ranges are positions in the compressed string and mean nothing in the
 * original text. The scanning functions treat a literal or comment as one unit, so that its
 * content is neither re-spaced nor read as a keyword. What is never closed runs to the end of the
 * text without an error, and callers compare the returned positions with the size. A statement
 * that cannot be laid out comes back unchanged with false.
 */
#include "sql/SQLFormatter.h"

#include "platform/Exception.h"
#include "sql/GenSQLUtils.h"
#include "sql/SQLFormatterOptions.h"
#include "sql/SQLTokenCompare.h"
#include "sql/SQLUtils.h"

#include <algorithm>

// Scanning primitives, statement kinds, whitespace compression, clause
// splitting, the four statement layouts and the public calls. The clause
// layouts are in SQLFormatterLayout.cpp.

namespace {

// Pairs the word that can open a clause with the layout type the clause gets. The tables are per
// statement kind because the same word can matter in one kind and not in another.
struct TClauseWord
{
    QStringView Word;
    TOSQLFormatterClauseType Type;
};

// A match here is only a candidate for ORDER, GROUP, START, CONNECT, FOR and the join words other
// than JOIN: SplitIntoClauses looks at the words behind them before it starts a clause.
constexpr TClauseWord SelectClauseWords[] = {
    {u"SELECT", fctSelect},       {u"FROM", fctFrom},           {u"WHERE", fctWhere},
    {u"GROUP", fctGroupBy},       {u"ORDER", fctOrderBy},       {u"HAVING", fctHaving},
    {u"JOIN", fctJoin},           {u"CROSS", fctJoin},          {u"INNER", fctJoin},
    {u"LEFT", fctJoin},           {u"RIGHT", fctJoin},          {u"FULL", fctJoin},
    {u"NATURAL", fctJoin},        {u"UNION", fctSetOperator},   {u"INTERSECT", fctSetOperator},
    {u"EXCEPT", fctSetOperator},  {u"MINUS", fctSetOperator},   {u"WITH", fctWith},
    {u"START", fctStartWith},     {u"CONNECT", fctConnectBy},   {u"FOR", fctForUpdate},
};

// FROM, WHERE and the other words of a query are left out on purpose of this table's use: the
// query of INSERT ... SELECT stays one range, which FormatInsertStatement hands to
// FormatSelectStatement. DEFAULT maps to fctOther, so DEFAULT VALUES is copied as it stands.
constexpr TClauseWord InsertClauseWords[] = {
    {u"INSERT", fctInsert}, {u"VALUES", fctValues},           {u"DEFAULT", fctOther},
    {u"SELECT", fctSelect}, {u"RETURNING", fctReturningInto}, {u"INTO", fctReturningInto},
};

// RETURNING and INTO are separate entries of one type, so "returning id into x" becomes two
// clauses, each starting a line.
constexpr TClauseWord UpdateClauseWords[] = {
    {u"UPDATE", fctUpdate},
    {u"SET", fctSet},
    {u"WHERE", fctWhere},
    {u"RETURNING", fctReturningInto},
    {u"INTO", fctReturningInto},
};

// FROM is not listed, so "delete from t" stays one clause and is copied whole.
constexpr TClauseWord DeleteClauseWords[] = {
    {u"DELETE", fctDelete},
    {u"WHERE", fctWhere},
    {u"RETURNING", fctReturningInto},
    {u"INTO", fctReturningInto},
};

// Two-word clause starts of SELECT statements (ORDER may also take SIBLINGS BY).
struct TTwoWords
{
    QStringView First;
    QStringView Second;
};
constexpr TTwoWords TwoWordKeywords[] = {
    {u"ORDER", u"BY"}, {u"GROUP", u"BY"}, {u"CONNECT", u"BY"}, {u"START", u"WITH"}, {u"FOR", u"UPDATE"},
};

// The words that may begin a join phrase. OUTER is missing because it only continues one, as in
// LEFT OUTER JOIN; JOIN alone is matched by the clause table without this check.
constexpr QStringView StartJoinClauseKeywords[] = {u"NATURAL", u"CROSS", u"INNER", u"LEFT", u"RIGHT", u"FULL"};
// The words that may stand between the first join word and JOIN. JOIN itself must stay out, since
// the loop in SplitIntoClauses stops at the first word not listed and then tests whether it is
// JOIN.
constexpr QStringView JoinPhraseWords[] = {u"CROSS", u"INNER", u"OUTER", u"LEFT", u"RIGHT", u"FULL", u"NATURAL"};

// The head word lists go to the clause layouts together with the clause's range. Unlike the
// constexpr tables above they are built during static initialization, so a static initializer in
// another source file must not rely on them being filled.
const QList<QStringView> SelectHeadWords = {u"SELECT", u"ALL", u"DISTINCT", u"UNIQUE"};
const QList<QStringView> FromHeadWords = {u"FROM", u"ONLY", u"OUTER"};
const QList<QStringView> OrderByHeadWords = {u"ORDER", u"BY", u"SIBLINGS"};
const QList<QStringView> GroupByHeadWords = {u"GROUP", u"BY"};
const QList<QStringView> SetHeadWords = {u"SET"};
const QList<QStringView> ReturningIntoHeadWords = {u"RETURNING", u"INTO"};
const QList<QStringView> WhereHeadWords = {u"WHERE"};
const QList<QStringView> HavingHeadWords = {u"HAVING"};
const QList<QStringView> StartWithHeadWords = {u"START", u"WITH"};
const QList<QStringView> ConnectByHeadWords = {u"CONNECT", u"BY", u"NOCYCLE"};

// Narrower than IsLayoutBlank and IsSqlBlank: vertical tab, form feed and U+00A0 do not count.
// Inside a statement CompressWhitespace therefore copies those three like any other character
// instead of folding them into a space.
inline bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r';
}

// Gives a pointer into the static table, or null when the token opens no clause. The whole token
// must match, so "from," or "select*" finds nothing.
template <size_t N>
const TClauseWord *findClauseWord(const TClauseWord (&words)[N], QStringView token)
{
    for (const TClauseWord &w : words)
        if (token.size() == w.Word.size() && token.compare(w.Word, Qt::CaseInsensitive) == 0)
            return &w;
    return nullptr;
}

template <size_t N>
bool isOneOf(const QStringView (&words)[N], QStringView token)
{
    return std::any_of(std::begin(words), std::end(words), [token](QStringView w) {
        return token.size() == w.size() && token.compare(w, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

// ---------------------------------------------------------------------------
// Helpers

bool TOSQLFormatter::SameWord(QStringView token, QStringView word)
{
    // An empty token, which is what GetNextToken returns when nothing is left, differs in length
    // from every keyword, so callers may compare without testing for the end first.
    if (token.size() != word.size())
        return false;
    for (qsizetype i = 0; i < token.size(); ++i) {
        char16_t a = token[i].unicode();
        char16_t b = word[i].unicode();
        // Both sides are folded, so callers may pass the keyword in either case. Only a to z
        // change: "e" is 0x65, and 0x65 - 32 gives 0x45, "E".
        if (a >= u'a' && a <= u'z')
            a -= 32;
        if (b >= u'a' && b <= u'z')
            b -= 32;
        if (a != b)
            return false;
    }
    return true;
}

QString TOSQLFormatter::Blanks(int count)
{
    // A negative count gives an empty string, so callers may pass the result of a subtraction.
    return QString(std::max(count, 0), u' ');
}

void TOSQLFormatter::EndLine(QString &out)
{
    // Adds nothing to empty output, so the result does not begin with an empty line, and nothing
    // after a line feed, so a comment that was copied with its line end is not followed by an
    // empty line.
    if (!out.isEmpty() && !out.endsWith(u'\n'))
        out += QStringLiteral("\r\n");
}

// The white space the layout may take away or put in: tab, line feed,
// vertical tab, form feed, carriage return and space. Any other control
// character is part of the statement and stays where it is.
bool TOSQLFormatter::IsLayoutBlank(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || u == 0x20;
}

// A clause that follows text on the same line of the output (a second
// statement without a terminator) starts a line of its own: its first word
// must never join the last word before it.
void TOSQLFormatter::SeparateClause(QString &out)
{
    // One trailing blank of any kind is enough here, so the clause may stay on the current line;
    // EndLine, in contrast, insists on a line feed.
    if (!out.isEmpty() && !IsSqlBlank(out.back()))
        out += QStringLiteral("\r\n");
}

bool TOSQLFormatter::IsLineCommentAt(const QString &s, int pos)
{
    return pos + 1 < s.size() && s[pos] == u'-' && s[pos + 1] == u'-';
}

bool TOSQLFormatter::IsBlockCommentAt(const QString &s, int pos)
{
    return pos + 1 < s.size() && s[pos] == u'/' && s[pos + 1] == u'*';
}

// "REM" in any letter case followed by a blank or a line end.
bool TOSQLFormatter::IsRemLineAt(const QString &s, int pos)
{
    // One more character must follow the three letters, so REM as the last word of the text is no
    // remark line. REMARK fails too, as its fourth character is "A". What stands before pos is not
    // looked at; that is up to the caller.
    if (pos + 3 >= s.size() || !SameWord(QStringView(s).mid(pos, 3), u"REM"))
        return false;
    const char16_t next = s[pos + 3].unicode();
    return next == u' ' || next == u'\t' || next == u'\r' || next == u'\n';
}

// The position just after a literal (plain, national, alternative quoting,
// dollar-quoted) or double-quoted name starting at pos, or pos when none
// starts there; one past the end for one that is never closed.
int TOSQLFormatter::LiteralEnd(const QString &s, int pos)
{
    // Reads s[pos] without a test, so pos must lie inside the text. The N of a national literal is
    // passed as an ordinary character, and the quote behind it then opens the literal.
    const int n = s.size();
    const QChar c = s[pos];
    // SkipQuoted returns the closing quote's position, or n when there is none; adding 1 and
    // capping at n covers both results.
    if (c == u'\'' || c == u'"' || c == u'`')
        return std::min(SkipQuoted(s, pos + 1, c) + 1, n);
    if ((c == u'q' || c == u'Q') && pos + 1 < n && s[pos + 1] == u'\'') {
        if (pos + 2 >= n)
            return n;
        // The content begins after q, the quote and the delimiter. For q'[it's]' at 0 the search
        // starts at 3, passes the quote at 5, finds "]" at 7 with the quote at 8 behind it, and
        // the literal ends at 9.
        return std::min(SkipAltQuote(s, pos + 3, s[pos + 2]) + 1, n);
    }
    if (c == u'$') {
        // The rest of the program steps over dollar-quoted bodies; so must the
        // layout, or it would re-space a function body.
        try {
            // The start of the whole text goes along so that the callee can see the character
            // before the "$": in v$session the "$" continues a name, and pos comes back unchanged.
            const QChar *start = s.constData();
            return int(SkipDollarQuotedLiteral(start + pos, start + n, start) - start);
        } catch (const Exception &) {
            // An unclosed body takes the rest of the text as literal, so the layout leaves all of
            // it as written.
            return n;
        }
    }
    return pos;
}

// Tells whether engines could disagree on where literals and comments end, in which case
// FormatOnce refuses the statement. A "#" outside literals, quoted names and comments is enough,
// as it opens a comment for some servers and is an ordinary character for others.
bool TOSQLFormatter::ReadDifferentlyByServers(const QString &s)
{
    // Without either character the loop below could not return true, so the usual statement costs
    // only two searches.
    if (!s.contains(u'#') && !s.contains(u'\\'))
        return false;
    for (int i = 0; i < s.size();) {
        const QChar c = s[i];
        if (c == u'#')
            return true;
        // Only these characters can open a comment, literal or quoted name.
        if (!QStringView(u"-/'\"`$qQ").contains(c)) {
            ++i;
            continue;
        }
        if (IsLineCommentAt(s, i)) {
            i = SkipLineComment(s, i) + 1;
        } else if (IsBlockCommentAt(s, i)) {
            i = SkipBlockComment(s, i, false) + 1;
        } else {
            const int after = LiteralEnd(s, i);
            if (after == i) {
                ++i;
                continue;
            }
            if (c == u'\'' || c == u'"') {
                // Looks for a backslash right before a quote of the same kind, the closing one
                // included. In 'it\'s' the plain rules end the literal at the second quote, while
                // backslash escapes carry it on to the third.
                for (int k = i + 1; k + 1 < after; ++k) {
                    if (s[k] == u'\\' && s[k + 1] == c) {
                        // Only where the escapes' reading closes every
                        // literal can such a server run the statement.
                        bool closed = false;
                        InsideUnderBackslashEscapes(s, &closed);
                        if (closed)
                            return true;
                        // The answer covers the whole text, so further backslashes in this literal
                        // could not change it.
                        break;
                    }
                }
            }
            i = after;
        }
    }
    return false;
}

// Trims blanks at both ends, but never the line end
// that closes a "--" comment at the end of the text: whatever the layout puts
// after the item would otherwise become part of the comment.
QString TOSQLFormatter::TrimItem(QStringView text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && IsLayoutBlank(text[b]))
        ++b;
    while (e > b && IsLayoutBlank(text[e - 1]))
        --e;
    // When nothing was cut at the right end no line end was lost, and the scan for an open comment
    // can be left out.
    if (e < text.size()) {
        // Does the kept text end inside a line comment?
        const QString kept = text.mid(b, e - b).toString();
        bool inLineComment = false;
        // The kept text has to be scanned from its start, since a "--" inside a literal or a block
        // comment opens no line comment.
        for (int i = 0; i < kept.size();) {
            if (IsLineCommentAt(kept, i)) {
                const int lineEnd = SkipLineComment(kept, i);
                if (lineEnd >= kept.size()) {
                    inLineComment = true;
                    break;
                }
                i = lineEnd + 1;
            } else if (IsBlockCommentAt(kept, i)) {
                i = SkipBlockComment(kept, i, false) + 1;
            } else {
                const int after = LiteralEnd(kept, i);
                i = after != i ? after : i + 1;
            }
        }
        if (inLineComment) {
            // Goes on from the cut to the line end and puts it back, along with any blanks before
            // it. For "a -- x", CR LF and two spaces, e is first 6; the CR stands at 6 and the LF
            // at 7, so e becomes 8 and only the two spaces go.
            qsizetype lineEnd = e;
            while (lineEnd < text.size() && text[lineEnd] != u'\n' && text[lineEnd] != u'\r')
                ++lineEnd;
            if (lineEnd < text.size()) {
                if (text[lineEnd] == u'\r' && lineEnd + 1 < text.size() && text[lineEnd + 1] == u'\n')
                    ++lineEnd;
                e = lineEnd + 1;
            }
        }
    }
    return text.mid(b, e - b).toString();
}

QString TOSQLFormatter::TrimLeftBlanks(QStringView text)
{
    qsizetype b = 0;
    while (b < text.size() && IsLayoutBlank(text[b]))
        ++b;
    return text.mid(b).toString();
}

QString TOSQLFormatter::TrimRightBlanks(QStringView text)
{
    qsizetype e = text.size();
    while (e > 0 && IsLayoutBlank(text[e - 1]))
        --e;
    return text.left(e).toString();
}

// True when the next token after the "(" at parenPos is SELECT.
bool TOSQLFormatter::StartsSubQuery(const QString &s, int parenPos)
{
    // Literals and parentheses are not passed over, so the token is what really stands first. For
    // "((SELECT a" with parenPos 0 it is "(SELECT", which does not count: the query must follow
    // this very parenthesis.
    int start = -1;
    const QStringView token = GetNextToken(s, parenPos + 1, s.size() - 1, start, false, false);
    return SameWord(token, u"SELECT");
}

// ---------------------------------------------------------------------------
// Scanning primitives

int TOSQLFormatter::SkipQuoted(const QString &s, int pos, QChar quote)
{
    // pos is the first character after the opening quote. A doubled quote is content: in 'a''b'
    // the search from 1 meets the pair at 2 and 3, skips it and returns 5, the closing quote
    // itself. Without a closing quote the result is the text's size.
    const int n = s.size();
    for (int i = pos; i < n; ++i) {
        if (s[i] == quote) {
            if (i + 1 < n && s[i + 1] == quote) {
                ++i;
                continue;
            }
            return i;
        }
    }
    return n;
}

int TOSQLFormatter::SkipAltQuote(const QString &s, int pos, QChar delimiter)
{
    // The four bracket pairs close with their counterpart, while any other delimiter closes with
    // itself. The closer counts only with a quote right behind it, and the result is the position
    // of that quote.
    QChar closer = delimiter;
    switch (delimiter.unicode()) {
    case u'(': closer = u')'; break;
    case u'<': closer = u'>'; break;
    case u'[': closer = u']'; break;
    case u'{': closer = u'}'; break;
    default: break;
    }
    const int n = s.size();
    for (int i = pos; i + 1 < n; ++i)
        if (s[i] == closer && s[i + 1] == u'\'')
            return i + 1;
    return n;
}

// The line end of a "--" comment or REM line: the position of its line feed,
// of a carriage return that no line feed follows, or one past the end.
int TOSQLFormatter::SkipLineComment(const QString &s, int pos)
{
    const int n = s.size();
    for (int i = pos; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c == u'\n')
            return i;
        // A CR before an LF is passed, so that the result is the last character of the line end
        // and "+ 1" starts the next line. With no line end the result is n, and "+ 1" then lies
        // beyond the text, which is why callers loop on "i < n".
        if (c == u'\r' && (i + 1 >= n || s[i + 1] != u'\n'))
            return i;
    }
    return n;
}

// pos stands on the "/" of "/*"; the closing "*/" is searched from the third
// character on, so "/*/" is not closed.
int TOSQLFormatter::SkipBlockComment(const QString &s, int pos, bool withLineEnd)
{
    const int n = s.size();
    for (int i = pos + 2; i + 1 < n; ++i) {
        if (s[i] == u'*' && s[i + 1] == u'/') {
            int result = i + 1;
            if (withLineEnd && result + 1 < n) {
                if (s[result + 1] == u'\r' && result + 2 < n && s[result + 2] == u'\n')
                    result += 2;
                else if (s[result + 1] == u'\n' || s[result + 1] == u'\r')
                    result += 1;   // LF, or a lone CR (see CompressWhitespace)
            }
            return result;
        }
    }
    return n;
}

int TOSQLFormatter::FindClosingParen(const QString &s, int pos)
{
    const int n = s.size();
    // The opening parenthesis lies before pos and is already counted, so for "(a(b))" the search
    // from 1 returns 5. Parentheses inside literals and comments are stepped over. An unclosed one
    // gives n, and callers that add 1 must expect n + 1.
    int depth = 1;
    int i = pos;
    while (i < n) {
        const QChar c = s[i];
        const int after = LiteralEnd(s, i);
        if (after != i) {
            i = after;
            continue;
        }
        if (IsLineCommentAt(s, i)) {
            i = SkipLineComment(s, i) + 1;
            continue;
        }
        if (IsBlockCommentAt(s, i)) {
            i = SkipBlockComment(s, i, false) + 1;
            continue;
        }
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth == 0)
                return i;
        }
        ++i;
    }
    return n;
}

bool TOSQLFormatter::IsWordAt(const QString &s, QStringView word, int pos, int rangeEnd)
{
    const int len = int(word.size());
    // rangeEnd is inclusive: a word of three letters at 5 fits a range that ends at 7.
    if (pos < 0 || pos + len - 1 > rangeEnd || pos + len > s.size())
        return false;
    if (!SameWord(QStringView(s).mid(pos, len), word))
        return false;
    auto separates = [](QChar c) {
        return isBlank(c) || c == u'(' || c == u')' || c == u',' || c.unicode() == 0xA0;
    };
    // The character before pos is tested even when it lies outside the range the caller is working
    // on, so the tail of a longer name does not match.
    if (pos > 0 && !separates(s[pos - 1]))
        return false;
    const int after = pos + len;
    // A word that ends exactly with the range needs no separator behind it; otherwise a separator
    // must follow.
    return after - 1 == rangeEnd || (after < s.size() && separates(s[after]));
}

// Tokens end at blanks, U+00A0 and comments, not at commas or operators: "a,b" is one token. With
// skipLiterals a literal's inner blanks do not end the token, as in a||'x y'||b, and with
// skipParens neither do those in count(a, b). limit is exclusive.
int TOSQLFormatter::FindTokenEnd(const QString &s, int pos, bool skipLiterals, bool skipParens, int limit)
{
    limit = std::min<int>(limit, s.size());
    int i = pos;
    while (i < limit) {
        const QChar c = s[i];
        if (isBlank(c) || c.unicode() == 0xA0 || IsLineCommentAt(s, i) || IsBlockCommentAt(s, i))
            break;
        if (skipLiterals) {
            const int after = LiteralEnd(s, i);
            if (after != i) {
                i = after;
                continue;
            }
        } else if ((c == u'q' || c == u'Q') && i + 1 < limit && s[i + 1] == u'\'') {
            i += 2;
            continue;
        }
        if (skipParens && c == u'(') {
            i = FindClosingParen(s, i + 1) + 1;
            continue;
        }
        ++i;
    }
    // A literal or parenthesis may reach past limit, or past the text when it is unclosed, so the
    // end is cut back here.
    return std::min(i, limit);
}

QStringView TOSQLFormatter::GetNextToken(const QString &s, int from, int to, int &tokenStart, bool skipLiterals,
                                         bool skipParens)
{
    // to is inclusive here while FindTokenEnd takes an exclusive limit, hence the "to + 1" below.
    // The returned view points into s and is valid only as long as s is alive and unchanged.
    to = std::min<int>(to, s.size() - 1);
    int i = std::max(from, 0);
    while (i <= to) {
        const QChar c = s[i];
        if (isBlank(c)) {
            ++i;
            continue;
        }
        if (IsLineCommentAt(s, i)) {
            i = SkipLineComment(s, i) + 1;
            continue;
        }
        if (IsBlockCommentAt(s, i)) {
            i = SkipBlockComment(s, i, false) + 1;
            continue;
        }
        const int literalEnd = LiteralEnd(s, i);
        if (literalEnd != i) {
            // A literal at the start of a token is either passed over or returned as a token of
            // its own; further inside a token FindTokenEnd decides.
            if (skipLiterals) {
                i = literalEnd;
                continue;
            }
            tokenStart = i;
            return QStringView(s).mid(i, std::min(literalEnd, to + 1) - i);
        }
        if (skipParens && c == u'(') {
            i = FindClosingParen(s, i + 1) + 1;
            continue;
        }
        // The end equals i only on U+00A0, which isBlank does not count but FindTokenEnd stops at.
        // An empty token would leave SplitIntoClauses at the same position forever.
        int end = FindTokenEnd(s, i, skipLiterals, skipParens, to + 1);
        if (end == i)
            end = i + 1;   // a no-break space: a token of its own, so no text is passed by
        tokenStart = i;
        return QStringView(s).mid(i, end - i);
    }
    tokenStart = -1;
    return {};
}

// Any line end counts (CR LF, LF or a lone CR), whatever the text's style.
bool TOSQLFormatter::EndsWithLineBreak(QStringView text)
{
    // The loop stops at the first character that is not blank, so only a line end among the
    // trailing blanks counts, even with spaces behind it.
    for (qsizetype i = text.size() - 1; i >= 0 && IsLayoutBlank(text[i]); --i)
        if (text[i] == u'\r' || text[i] == u'\n')
            return true;
    return false;
}

int TOSQLFormatter::LastLineLength(QStringView text)
{
    // Counts from the last LF: "ab", CR LF, "cd" has its LF at 3 and size 6, so the result is 2. A
    // lone CR does not start a line here; CompressWhitespace turns those that end comments into CR
    // LF.
    const qsizetype lf = text.lastIndexOf(u'\n');
    return int(lf < 0 ? text.size() : text.size() - lf - 1);
}

// ---------------------------------------------------------------------------
// Statement steps

QStringView TOSQLFormatter::GetFirstToken(const QString &s, int &tokenStart)
{
    // Passes remark lines as well, which GetNextToken does not, because a remark can only stand
    // before the statement's first word. A start of -1 means the text holds nothing but blanks,
    // comments and remarks.
    const int n = s.size();
    int i = 0;
    while (i < n) {
        if (isBlank(s[i])) {
            ++i;
        } else if (IsLineCommentAt(s, i) || IsRemLineAt(s, i)) {
            i = SkipLineComment(s, i) + 1;
        } else if (IsBlockCommentAt(s, i)) {
            i = SkipBlockComment(s, i, false) + 1;
        } else {
            break;
        }
    }
    if (i >= n) {
        tokenStart = -1;
        return {};
    }
    const int end = FindTokenEnd(s, i, true, false, n);
    tokenStart = i;
    return QStringView(s).mid(i, end - i);
}

TOSQLFormatter::TStatementKind TOSQLFormatter::GetStatementType(const QString &statement)
{
    int start = -1;
    const QStringView token = GetFirstToken(statement, start);
    // "select* from t" needs its own comparison because a token ends only at a blank or comment,
    // so the star belongs to it. WITH uses the SELECT layout, which has a clause type for it.
    if (SameWord(token, u"select") || SameWord(token, u"select*") || SameWord(token, u"with"))
        return TStatementKind::Select;
    if (SameWord(token, u"insert"))
        return TStatementKind::Insert;
    if (SameWord(token, u"update"))
        return TStatementKind::Update;
    if (SameWord(token, u"delete"))
        return TStatementKind::Delete;
    return TStatementKind::None;
}

// Folds runs of blanks outside literals and comments to one space and drops leading ones, but
// keeps comments that started a line on their own line. From "a", CR LF, "-- c", CR LF, "b" comes
// "a ", CR LF, "-- c", CR LF, "b": without the line end after the comment, b would become part of
// it.
QString TOSQLFormatter::CompressWhitespace(const QString &text)
{
    const int n = text.size();
    QString out;
    out.reserve(n + 16);
    int i = 0;
    while (i < n && IsLayoutBlank(text[i]))
        ++i;
    bool lineStart = false;        // only spaces and tabs since a line break of the input
    bool suppressBlank = false;    // the blanks after a comment that took its line end
    bool codeSeen = false;         // a word or literal of the statement came before
    auto ensureOwnLine = [&] {
        if (lineStart && !out.isEmpty() && !out.endsWith(u'\n'))
            out += QStringLiteral("\r\n");
    };
    // Copies a "--" comment or REM line through its line end; a lone CR
    // becomes CR LF so that the layout's own line tests see the line end.
    auto copyLine = [&](int from) {
        // SkipLineComment stops at a CR only when no LF follows, so the second branch below
        // handles just the lone CR.
        const int lineEnd = SkipLineComment(text, from);
        if (lineEnd >= n) {
            out += QStringView(text).mid(from);
        } else if (text[lineEnd] == u'\r') {
            out += QStringView(text).mid(from, lineEnd - from);
            out += QStringLiteral("\r\n");
        } else {
            out += QStringView(text).mid(from, lineEnd + 1 - from);
        }
        // The line end already separates the words, so the next line's indentation is dropped, and
        // a comment that follows still counts as starting a line.
        suppressBlank = true;
        lineStart = true;
        return lineEnd + 1;
    };
    while (i < n) {
        const QChar c = text[i];
        if (isBlank(c)) {
            // Carriage returns join the run: dropping a lone one would glue
            // the words on either side of it.
            while (i < n && isBlank(text[i])) {
                if (text[i] == u'\n' || text[i] == u'\r')
                    lineStart = true;
                ++i;
            }
            if (!suppressBlank)
                out += u' ';
            suppressBlank = false;
            continue;
        }
        if (IsLineCommentAt(text, i)) {
            ensureOwnLine();
            i = copyLine(i);
            continue;
        }
        if (IsBlockCommentAt(text, i)) {
            ensureOwnLine();
            // With the line end taken along, end is its last character. A CR there must be a lone
            // one and is written as CR LF; the cap at n covers an unclosed comment.
            const int end = SkipBlockComment(text, i, true);
            const bool tookLineEnd = end < n && (text[end] == u'\n' || text[end] == u'\r');
            if (end < n && text[end] == u'\r') {
                out += QStringView(text).mid(i, end - i);
                out += QStringLiteral("\r\n");
            } else {
                out += QStringView(text).mid(i, std::min(end + 1, n) - i);
            }
            // A block comment with text behind it on the same line takes no line end, so the blank
            // after it is kept and a second comment stays on that line.
            suppressBlank = tookLineEnd;
            lineStart = tookLineEnd;
            i = end + 1;
            continue;
        }
        // Once a word of the statement has been copied, "rem" may be a column or alias and must
        // not swallow its line. The "/" allows for a remark directly after a block comment.
        if (!codeSeen && IsRemLineAt(text, i) && (i == 0 || isBlank(text[i - 1]) || text[i - 1] == u'/')) {
            i = copyLine(i);
            continue;
        }
        const int literalEnd = LiteralEnd(text, i);
        if (literalEnd != i) {
            // Copied in one piece, so blanks and line breaks inside a literal survive.
            out += QStringView(text).mid(i, literalEnd - i);
            i = literalEnd;
        } else {
            out += c;
            ++i;
        }
        codeSeen = true;
        lineStart = false;
        suppressBlank = false;
    }
    return out;
}

// Returns ranges with inclusive ends that adjoin and cover the text, so appending them all loses
// nothing. "select a from b" gives 0 to 8 as fctSelect and 9 to 14 as fctFrom; the blank before a
// clause word belongs to the clause before it.
QList<TSQLClauseInfo> TOSQLFormatter::SplitIntoClauses(const QString &s, TStatementKind kind)
{
    QList<TSQLClauseInfo> clauses;
    const int n = s.size();
    const int last = n - 1;
    auto startClause = [&](int start, TOSQLFormatterClauseType type) {
        // Text before the first clause word, such as remarks and comments, becomes an fctOther
        // range of its own. Each new clause first reaches to the end of the text and is shortened
        // when the next one starts.
        if (clauses.isEmpty()) {
            if (start > 0)
                clauses.append({0, start - 1, fctOther});
        } else {
            clauses.last().ClauseEndPos = start - 1;
        }
        clauses.append({start, last, type});
    };

    // GetFirstToken moves pos behind leading remark lines, whose words could otherwise be taken
    // for clause words. For a text without any token it sets -1, and the loop does not run.
    int pos = 0;
    GetFirstToken(s, pos);
    while (pos >= 0 && pos < n) {
        int start = -1;
        // Literals and parentheses are passed over, so the FROM of a subquery does not split the
        // outer statement.
        const QStringView token = GetNextToken(s, pos, last, start, true, true);
        if (start < 0)
            break;
        const int next = start + int(token.size());
        const TClauseWord *word = nullptr;
        switch (kind) {
        case TStatementKind::Select: word = findClauseWord(SelectClauseWords, token); break;
        case TStatementKind::Insert: word = findClauseWord(InsertClauseWords, token); break;
        case TStatementKind::Update: word = findClauseWord(UpdateClauseWords, token); break;
        case TStatementKind::Delete: word = findClauseWord(DeleteClauseWords, token); break;
        case TStatementKind::None: break;
        }
        if (!word) {
            pos = next;
            continue;
        }
        // resume is where the search goes on after a clause start. It lies behind the whole phrase
        // because later words of it are in the tables too: the WITH of START WITH, the JOIN of
        // LEFT JOIN and the INTO of INSERT INTO would each open another clause.
        bool starts = true;
        int resume = next;
        auto nextToken = [&](int from, int &tokenEnd) {
            int st = -1;
            const QStringView t = GetNextToken(s, from, last, st, true, true);
            tokenEnd = st < 0 ? n : st + int(t.size());
            return t;
        };
        if (kind == TStatementKind::Select) {
            const auto twoWords = std::find_if(std::begin(TwoWordKeywords), std::end(TwoWordKeywords),
                                               [&](const TTwoWords &w) { return SameWord(token, w.First); });
            if (twoWords != std::end(TwoWordKeywords)) {
                int end2 = 0;
                const QStringView second = nextToken(next, end2);
                if (SameWord(second, twoWords->Second)) {
                    resume = end2;
                } else if (SameWord(token, u"ORDER") && SameWord(second, u"SIBLINGS")) {
                    int end3 = 0;
                    if (SameWord(nextToken(end2, end3), u"BY"))
                        resume = end3;
                    else
                        starts = false;
                } else {
                    // The first word alone is an ordinary word. The search then goes on right
                    // behind it, so the word just looked at is still judged by itself.
                    starts = false;
                }
            } else if (isOneOf(StartJoinClauseKeywords, token)) {
                // Any run of join words that ends with JOIN.
                int end = next;
                // The start is passed by value and the end by reference, so using one variable for
                // both moves it one token on. At the end of the text the token is empty, which
                // ends the loop below.
                QStringView t = nextToken(end, end);
                while (isOneOf(JoinPhraseWords, t))
                    t = nextToken(end, end);
                if (SameWord(t, u"JOIN"))
                    resume = end;
                else
                    starts = false;
            }
        } else if (kind == TStatementKind::Insert) {
            int end2 = 0;
            // INSERT and DEFAULT open their clause even when the expected second word is missing;
            // only the point where the search resumes differs.
            if (SameWord(token, u"INSERT")) {
                if (SameWord(nextToken(next, end2), u"INTO"))
                    resume = end2;
            } else if (SameWord(token, u"DEFAULT")) {
                if (SameWord(nextToken(next, end2), u"VALUES"))
                    resume = end2;
            }
        }
        if (starts)
            startClause(start, word->Type);
        pos = starts ? resume : next;
    }
    if (clauses.isEmpty())
        clauses.append({0, last, fctOther});
    return clauses;
}

QString TOSQLFormatter::FormatSelectStatement(const QString &text, int indent, int depth)
{
    // Bounds the recursion: a query nested deeper than the limit goes into the output as it was
    // passed in.
    if (depth > MaxSubQueryDepth)
        return text;
    const QString s = CompressWhitespace(text);
    const QList<TSQLClauseInfo> clauses = SplitIntoClauses(s, TStatementKind::Select);
    QString out;
    out.reserve(s.size() * 2);
    for (const TSQLClauseInfo &c : clauses) {
        const int from = c.ClauseStartPos;
        const int to = c.ClauseEndPos;
        // SELECT and WITH may go on in the current line when it ends with a blank, so the text
        // laid out before them decides where they stand. The other clauses start a new line.
        if (c.ClauseType != fctSelect && c.ClauseType != fctWith)
            EndLine(out);
        else
            SeparateClause(out);
        switch (c.ClauseType) {
        case fctFrom:
        case fctWhere:
        case fctGroupBy:
        case fctOrderBy:
        case fctHaving:
        case fctJoin:
        case fctStartWith:
        case fctConnectBy:
            out += Blanks(indent);
            break;
        default:
            break;
        }
        switch (c.ClauseType) {
        case fctSelect: out += FormatListClause(s, from, to, SelectHeadWords, indent, depth); break;
        case fctFrom: out += FormatListClause(s, from, to, FromHeadWords, indent, depth); break;
        case fctGroupBy: out += FormatListClause(s, from, to, GroupByHeadWords, indent, depth); break;
        case fctOrderBy: out += FormatListClause(s, from, to, OrderByHeadWords, indent, depth); break;
        case fctWhere: out += FormatConditionClause(s, from, to, WhereHeadWords, indent, depth); break;
        case fctHaving: out += FormatConditionClause(s, from, to, HavingHeadWords, indent, depth); break;
        case fctStartWith: out += FormatConditionClause(s, from, to, StartWithHeadWords, indent, depth); break;
        case fctConnectBy: out += FormatConditionClause(s, from, to, ConnectByHeadWords, indent, depth); break;
        case fctJoin: out += FormatJoinClause(s, from, to, indent); break;
        case fctSetOperator: out += FormatSetOperator(s, from, to, indent); break;
        case fctWith: out += FormatWithClause(s, from, to, indent, depth); break;
        // Takes FOR UPDATE and the text before the first clause, which are copied from the
        // compressed string as they are.
        default: out += QStringView(s).mid(from, to - from + 1); break;
        }
    }
    return out;
}

QString TOSQLFormatter::FormatInsertStatement(const QString &text)
{
    const QString s = CompressWhitespace(text);
    const QList<TSQLClauseInfo> clauses = SplitIntoClauses(s, TStatementKind::Insert);
    QString out;
    out.reserve(s.size() * 2);
    for (const TSQLClauseInfo &c : clauses) {
        const int from = c.ClauseStartPos;
        const int to = c.ClauseEndPos;
        if (c.ClauseType == fctInsert)
            SeparateClause(out);
        else if (!EndsWithLineBreak(out))
            out += QStringLiteral("\r\n");
        switch (c.ClauseType) {
        case fctInsert:
        case fctValues: out += FormatInsertList(s, from, to, 0); break;
        // The query gets a fresh pass through SplitIntoClauses with the SELECT table, since the
        // INSERT table does not divide it. It starts at depth 1, being nested in another
        // statement.
        case fctSelect: out += FormatSelectStatement(s.mid(from, to - from + 1), 0, 1); break;
        case fctReturningInto: out += FormatListClause(s, from, to, ReturningIntoHeadWords, 0, 0); break;
        default: out += QStringView(s).mid(from, to - from + 1); break;
        }
    }
    return out;
}

QString TOSQLFormatter::FormatUpdateStatement(const QString &text, bool isDelete)
{
    const QString s = CompressWhitespace(text);
    // UPDATE and DELETE differ only in their clause table and head type. The DELETE table has no
    // SET, so the fctSet case below is reached for UPDATE only.
    const QList<TSQLClauseInfo> clauses =
        SplitIntoClauses(s, isDelete ? TStatementKind::Delete : TStatementKind::Update);
    const TOSQLFormatterClauseType head = isDelete ? fctDelete : fctUpdate;
    QString out;
    out.reserve(s.size() * 2);
    for (const TSQLClauseInfo &c : clauses) {
        const int from = c.ClauseStartPos;
        const int to = c.ClauseEndPos;
        if (c.ClauseType == head)
            SeparateClause(out);
        else
            out += QStringLiteral("\r\n");
        switch (c.ClauseType) {
        case fctSet: out += FormatListClause(s, from, to, SetHeadWords, 0, 0); break;
        case fctWhere: out += FormatConditionClause(s, from, to, WhereHeadWords, 0, 0); break;
        case fctReturningInto: out += FormatListClause(s, from, to, ReturningIntoHeadWords, 0, 0); break;
        default: out += QStringView(s).mid(from, to - from + 1); break;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Public calls

bool TOSQLFormatter::FormatSQLStatement(const QString &Statement, QString &FormattedStatement, bool DoCaseChange)
{
    // The layout reads the line breaks of its input (a comment at the start
    // of a line keeps a line of its own), so a first layout can differ from
    // the layout of that layout. The result is the first one that lays out
    // as itself: formatting formatted SQL then changes nothing.
    QString current;
    // A refusal in the first round means that nothing was laid out, and the caller gets the input
    // and false.
    if (!FormatOnce(Statement, current, DoCaseChange)) {
        FormattedStatement = Statement;
        return false;
    }
    for (int round = 0; round < MaxLayoutRounds; ++round) {
        QString again;
        // A refusal of text that is already laid out is no failure: FormatOnce would hand it back
        // unchanged, so current is final.
        if (!FormatOnce(current, again, DoCaseChange) || again == current) {
            FormattedStatement = current;
            return true;
        }
        current = std::move(again);
    }
    // No stable layout within the allowed rounds: the original is returned instead of a text that
    // another call would change again.
    FormattedStatement = Statement;
    return false;
}

bool TOSQLFormatter::FormatOnce(const QString &Statement, QString &FormattedStatement, bool DoCaseChange)
{
    Q_ASSERT(Options);
    const TStatementKind kind = GetStatementType(Statement);
    // Q_ASSERT vanishes in release builds, so missing Options are tested again here and leave the
    // statement as it is.
    if (kind == TStatementKind::None || !Options || ReadDifferentlyByServers(Statement)) {
        FormattedStatement = Statement;
        return false;
    }
    QString out;
    switch (kind) {
    case TStatementKind::Select: out = FormatSelectStatement(Statement, 0, 0); break;
    case TStatementKind::Insert: out = FormatInsertStatement(Statement); break;
    case TStatementKind::Update: out = FormatUpdateStatement(Statement, false); break;
    case TStatementKind::Delete: out = FormatUpdateStatement(Statement, true); break;
    case TStatementKind::None: break;
    }
    if (DoCaseChange && (Options->KeywordCaseChange != ccUnchanged || Options->OtherCaseChange != ccUnchanged)) {
        // REM lines before the statement are remarks: they keep their letters
        // as comments do.
        int codeStart = 0;
        // The output is searched, not the input, because the layout has moved the positions.
        // Comments before the first word are left out of the case change as well.
        GetFirstToken(out, codeStart);
        if (codeStart < 0)
            codeStart = out.size();
        try {
            out = out.left(codeStart)
                + ChangeSQLCase(out.mid(codeStart), Options->KeywordCaseChange, Options->OtherCaseChange);
        } catch (const Exception &) {
            // A literal or comment that never ends: the case change cannot say
            // where code is, so the statement is left as it was.
            FormattedStatement = Statement;
            return false;
        }
    }
    // A line break at the end of the input is kept, as one CR LF whatever its style was; a missing
    // one is not added.
    if (!out.endsWith(u'\n') && EndsWithLineBreak(Statement))
        out += QStringLiteral("\r\n");
    FormattedStatement = out;
    return true;
}

bool TOSQLFormatter::ValidateFormatting(const QString &OriginalStatement, const QString &FormattedStatement) const
{
    // FormatSQLStatement does not run this check itself. A caller that wants the original and the
    // result compared token by token has to call it with both texts.
    return SameSqlTokens(OriginalStatement, FormattedStatement);
}
