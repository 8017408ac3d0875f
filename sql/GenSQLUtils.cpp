/*
 * Scans SQL text character by character, without building a syntax tree, to find words, statement
 * ends, tokens and quoted runs. Small readers for comments, string literals and quoted names sit
 * at the bottom; FindSqlToken combines them under option flags, and the keyword, blank and token
 * searches are thin calls to it. On top of these come normalizing, word splitting, the test
 * whether a statement returns rows, and a few helpers for the text before the caret. The dialect
 * flags change what opens a comment or a string, and MySQL wins when PostgreSQL is set as well.
 * Searches return null when nothing is found, while many readers throw on a comment or literal
 * that does not close, so callers have to expect both.
 */
#include "sql/GenSQLUtils.h"

#include "core/text/QuotedRuns.h"
#include "core/text/TextUtils.h"
#include "platform/Exception.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Bit flags, so one table entry can hold several roles: part of an identifier, start or part of a
// token, and part of the name read backwards from the caret.
enum CharClass : quint8 { kIdent = 1, kTokenStart = 2, kCaretName = 4 };

// Letters, digits, "#", "$" and "_" get all three roles. "&", "*", "." and "@" belong to tokens
// and caret names but not to identifiers, so "scott.emp" is one token made of two identifiers.
// Quotes only start tokens.
constexpr std::array<quint8, 128> makeClasses()
{
    std::array<quint8, 128> t{};
    for (char16_t c = u'0'; c <= u'9'; ++c)
        t[c] = kIdent | kTokenStart | kCaretName;
    for (char16_t c = u'A'; c <= u'Z'; ++c) {
        t[c] = kIdent | kTokenStart | kCaretName;
        t[c + 32] = kIdent | kTokenStart | kCaretName;
    }
    for (char16_t c : {u'#', u'$', u'_'})
        t[c] = kIdent | kTokenStart | kCaretName;
    for (char16_t c : {u'&', u'*', u'.', u'@'})
        t[c] = kTokenStart | kCaretName;
    t[u'"'] |= kTokenStart;
    t[u'\''] |= kTokenStart;
    return t;
}
constexpr std::array<quint8, 128> kClasses = makeClasses();

// Characters that may begin a comment, literal, quoted name or REM line, or
// end a line: every other character is passed over at once while a word or a
// statement end is searched.
constexpr std::array<bool, 128> makeScanStops()
{
    // Each construct FindSqlToken recognizes before it compares the word needs its first character
    // here, or the fast path would run over it. "E" is not needed for E'...' strings, because the
    // quote itself stops the scan and opensEscapeString looks back from there. The semicolon is
    // tested separately.
    std::array<bool, 128> t{};
    for (char16_t c : {u'/', u'-', u'#', u'\'', u'"', u'`', u'$', u'N', u'n', u'Q', u'q', u'R', u'r', u'\r', u'\n'})
        t[c] = true;
    return t;
}
constexpr std::array<bool, 128> kScanStops = makeScanStops();

inline bool hasClass(char16_t c, quint8 cls)
{
    // The range test guards the table access and leaves characters beyond ASCII without any class.
    // Code that accepts them in names has to test for them itself, as dollarOpenerLength does.
    return c < 128 && (kClasses[c] & cls);
}

inline bool isBlank(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0;
}

inline bool isLineEnd(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

inline char16_t asciiUpper(char16_t c)
{
    // Only ASCII letters change, so the result does not depend on the locale and the length stays
    // the same.
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

bool matchesAt(const QChar *p, const QChar *e, QStringView word, bool caseSensitive)
{
    return caseSensitive ? StartsWithPChar(p, e, word) : StartsWithPCharIgnoreCase(p, e, word);
}

const QChar *findLineEnd(const QChar *p, const QChar *e)
{
    while (p < e && !isLineEnd(p->unicode()))
        ++p;
    return p;
}

// The star-slash that closes a block comment opened at p, or null. Where
// comments nest, a slash-star inside opens one that closes first.
const QChar *findCommentClose(const QChar *p, const QChar *e, bool nested = false)
{
    int depth = 1;
    for (p += 2; p + 1 < e; ++p) {
        if (*p == u'*' && p[1] == u'/') {
            if (--depth == 0)
                return p;
            ++p;
        } else if (nested && *p == u'/' && p[1] == u'*') {
            ++depth;
            ++p;
        }
    }
    return nullptr;
}

// Versioned code and optimizer hints look like comments but are sent to a
// MySQL server as statement text.
bool isMySqlCodeComment(const QChar *p, const QChar *e)
{
    if (e - p < 3)
        return false;
    const char16_t c = p[2].unicode();
    return c == u'!' || c == u'+' || (c == u'M' && e - p >= 4 && p[3] == u'!');
}

// "#" opens a comment only in MySQL. "5--1" shows the other difference: MySQL reads a subtraction
// because "1" follows the dashes, while elsewhere the rest of the line is a comment. The caller
// must pass p before e.
bool startsLineComment(const QChar *p, const QChar *e, bool mySql, bool lineStart = false)
{
    if (*p == u'#')
        return mySql;
    if (*p != u'-' || e - p < 2 || p[1] != u'-')
        return false;
    // The MySQL client takes "--" as a comment only before a blank or control
    // character, or at the start of a line, which it skips whole.
    return !mySql || lineStart || e - p == 2 || p[2].unicode() <= 0x20;
}

bool startsBlockComment(const QChar *p, const QChar *e, bool mySql)
{
    return *p == u'/' && e - p >= 2 && p[1] == u'*' && !(mySql && isMySqlCodeComment(p, e));
}

inline bool isDollarTagChar(char16_t c, bool first)
{
    if (c >= 0x80)
        return true;
    // A digit may not come first in a tag, so in "$1$" no quote opens and numbered parameters such
    // as $1 remain plain text.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || (!first && c >= u'0' && c <= u'9');
}

// The length of the dollar-quote opener ($$ or $tag$) at p, or 0. A "$" right
// after a name character continues the name (v$session), so it opens nothing.
qsizetype dollarOpenerLength(const QChar *p, const QChar *e, const QChar *textStart)
{
    if (*p != u'$')
        return 0;
    if (p > textStart) {
        const char16_t before = p[-1].unicode();
        if (hasClass(before, kIdent) || before >= 0x80)
            return 0;
    }
    const QChar *q = p + 1;
    while (q < e && *q != u'$') {
        if (!isDollarTagChar(q->unicode(), q == p + 1))
            return 0;
        ++q;
    }
    // The length covers both dollar signs: 2 for "$$" and 4 for "$fn$". A tag that runs into the
    // end of the text without its second "$" opens nothing.
    return q < e ? q - p + 1 : 0;
}

const QChar *skipDollarQuoted(const QChar *p, const QChar *e, qsizetype openerLength)
{
    // The closer must equal the opener exactly, case included. A body opened by "$a$" can
    // therefore hold "$$" or "$A$" and still ends only at the next "$a$".
    const QStringView tag(p, openerLength);
    for (const QChar *q = p + openerLength; q + openerLength <= e; ++q) {
        if (*q == u'$' && QStringView(q, openerLength) == tag)
            return q + openerLength;
    }
    throw Exception(QStringLiteral("Unterminated dollar-quoted string."));
}

// A MySQL string: doubled quotes and backslash escapes stay inside.
const QChar *skipBackslashQuoted(const QChar *p, const QChar *e, const QString &unterminated)
{
    const QChar quote = *p;
    for (++p; p < e; ++p) {
        // The character after a backslash is passed unseen, so in 'it\'s' the middle quote does
        // not end the string. A doubled quote is stepped over in the same way, and the result is
        // the position behind the closing quote.
        if (*p == u'\\') {
            ++p;
        } else if (*p == quote) {
            if (p + 1 < e && p[1] == quote)
                ++p;
            else
                return p + 1;
        }
    }
    throw Exception(unterminated);
}

const QString &unterminatedDoubleQuote()
{
    static const QString message = QStringLiteral("Unterminated doublequote string.");
    return message;
}

const QString &unterminatedSingleQuote()
{
    static const QString message = QStringLiteral("Unterminated single-quoted string");
    return message;
}

const QChar *skipDoubleQuotedName(const QChar *p, const QChar *e)
{
    // A doubled quote is not joined here: "a""b" is read as "a" and, on the next call, as "b". A
    // scan that only skips names still ends up at the same place.
    for (const QChar *q = p + 1; q < e; ++q) {
        if (*q == u'"')
            return q + 1;
    }
    throw Exception(unterminatedDoubleQuote());
}

const QChar *skipBackquotedName(const QChar *p, const QChar *e)
{
    for (const QChar *q = p + 1; q < e; ++q) {
        if (*q == u'`')
            return q + 1;
    }
    throw Exception(QStringLiteral("Unterminated backquoted name."));
}

// Whether the quote at p opens PostgreSQL's E'...' string: an E that does not
// end a longer name stands right before it.
bool opensEscapeString(const QChar *p, const QChar *textStart)
{
    if (*p != u'\'' || p == textStart || (p[-1] != u'E' && p[-1] != u'e'))
        return false;
    // Looking one character further back tells the prefix from the end of a word: in "= E'x'" the
    // E stands alone, but in "DATE'x'" it follows a "T" and the quote opens an ordinary string.
    return p - 1 == textStart || !hasClass(p[-2].unicode(), kIdent);
}

// The position after a string literal of any form starting at p, or p.
const QChar *skipStringLiteral(const QChar *p, const QChar *e, const QChar *textStart, bool mySql,
                               bool dollarQuotes = true, bool postgreSql = false)
{
    // Getting p back means that no literal starts here; callers compare the two to decide. Under
    // MySQL only a single quote counts, since double quotes and backquotes are handled by the
    // callers. TextStart is the limit for looking back, and a literal that does not close throws.
    const char16_t c = p->unicode();
    if (mySql || (postgreSql && opensEscapeString(p, textStart)))
        return c == u'\'' ? skipBackslashQuoted(p, e, unterminatedSingleQuote()) : p;
    // An E'...' string read from its E (a search may start there).
    if (postgreSql && (c == u'E' || c == u'e') && e - p > 1 && p[1] == u'\''
        && (p == textStart || !hasClass(p[-1].unicode(), kIdent)))
        return skipBackslashQuoted(p + 1, e, unterminatedSingleQuote());
    if (c == u'$')
        return dollarQuotes ? SkipDollarQuotedLiteral(p, e, textStart) : p;
    if (c == u'\'' || c == u'N' || c == u'n' || c == u'Q' || c == u'q')
        return SkipSQLStringLiteral(p, e);
    return p;
}

// The end of the literal or quoted name `read` passes over at p. Under
// scLineLiterals (the free text of a script command) only one that closes on
// its own line counts: else p, its quote being text.
template <typename Read>
const QChar *readOnItsLine(const QChar *p, const QChar *e, bool lineLiterals, Read read)
{
    // Cutting the range at the line end makes a literal that continues on the next line look
    // unclosed, and the exception is turned into "nothing here". In "PROMPT don't stop" the
    // apostrophe thus stays text instead of swallowing the lines below.
    if (!lineLiterals)
        return read(p, e);
    try {
        return read(p, findLineEnd(p, e));
    } catch (const Exception &) {
        return p;
    }
}

// Comments count as blank, so "; -- done" leaves a blank rest while "; select" does not. The end
// of the text counts as a line end. A block comment that does not close throws.
bool isRestOfLineBlank(const QChar *p, const QChar *e, bool mySql, bool nested = false)
{
    while (p < e) {
        const char16_t c = p->unicode();
        if (isLineEnd(c))
            return true;
        if (startsBlockComment(p, e, mySql)) {
            const QChar *close = findCommentClose(p, e, nested);
            if (!close)
                throw Exception(QStringLiteral("Unterminated block comment."));
            // A comment that spans lines contains the end of this line, so whatever follows it
            // stands on another line and no longer matters.
            if (std::any_of(p + 2, close, [](QChar ch) { return isLineEnd(ch.unicode()); }))
                return true;
            p = close + 2;
        } else if (startsLineComment(p, e, mySql)) {
            return true;
        } else if (isBlank(c)) {
            ++p;
        } else {
            return false;
        }
    }
    return true;
}

// REM + blank, or REMARK + space, tab or line end: the scanner's REM line.
bool startsRemLine(const QChar *p, const QChar *e)
{
    // At least one character must follow the word, so a bare "REM" at the very end of the text is
    // not matched. "REMOTE x" fails both tests, because neither a blank after three letters nor
    // the word REMARK is found.
    if (!matchesAt(p, e, u"REM", false) || e - p < 4)
        return false;
    if (isBlank(p[3].unicode()))
        return true;
    if (!matchesAt(p, e, u"REMARK", false) || e - p < 7)
        return false;
    const char16_t after = p[6].unicode();
    return after == u' ' || after == u'\t' || isLineEnd(after);
}

} // namespace

// Null or an empty rest comes back unchanged, like a "$" that opens no quote, so a result equal to
// P means nothing was skipped. An opened quote without its closer throws.
const QChar *SkipDollarQuotedLiteral(const QChar *P, const QChar *E, const QChar *TextStart)
{
    const qsizetype opener = P && P < E ? dollarOpenerLength(P, E, TextStart) : 0;
    return opener ? skipDollarQuoted(P, E, opener) : P;
}

bool IsSqlBlank(QChar c)
{
    return isBlank(c.unicode());
}

bool IsSqlIdentChar(QChar c)
{
    return hasClass(c.unicode(), kIdent);
}

bool IsSqlTokenStart(QChar c)
{
    return hasClass(c.unicode(), kTokenStart);
}

// Works in three ways: with scStatementEnd it looks for a semicolon that ends its line, with a
// word for that word, and with an empty word for the next token start or nonblank character. At
// each position comments, REM lines and quoted runs are passed first, as far as the options ask
// for it, and only then is the character tested.
const QChar *FindSqlToken(const QChar *P, const QChar *E, QStringView Word, TSqlScanOptions Options)
{
    if (!P)
        return nullptr;
    // A semicolon inside a comment, literal or quoted name does not end a statement, so these
    // skips are switched on whatever the caller passed. Skipping REM lines is switched off.
    if (Options & scStatementEnd) {
        Options |= scSkipComments | scSkipSingleQuoted | scSkipDoubleQuoted;
        Options &= ~TSqlScanOptions(scSkipRemLines);
    }
    const bool skipComments = Options & scSkipComments;
    const bool skipLiterals = Options & scSkipSingleQuoted;
    const bool skipQuotedNames = Options & scSkipDoubleQuoted;
    const bool skipRem = Options & scSkipRemLines;
    const bool statementEnd = Options & scStatementEnd;
    const bool caseSensitive = Options & scCaseSensitive;
    const bool mySql = Options & scMySqlSyntax;
    const bool postgreSql = !mySql && (Options & scPostgreSqlSyntax);
    const bool stopAtLineEnd = Options & scStopAtLineEnd;
    const qsizetype wordLength = Word.size();
    const char16_t first = wordLength ? asciiUpper(Word[0].unicode()) : 0;
    const bool wordStartsWithDollar = wordLength && Word[0] == u'$';

    const bool lineLiterals = Options & scLineLiterals;
    // The end of the literal or quoted name that the options skip at q, or q.
    auto skipQuotedAt = [&](const QChar *q, const QChar *end, const QChar *textStart, bool delimiterHere) {
        const char16_t ch = q->unicode();
        // Literals are tried before quoted names. If the searched delimiter itself stands here,
        // the literal test is left out, or a "$$" delimiter would be taken for the opener of a
        // string and passed over.
        if (skipLiterals && !delimiterHere) {
            const QChar *after =
                skipStringLiteral(q, end, textStart, mySql, !(Options & scNoDollarQuotes), postgreSql);
            if (after != q)
                return after;
        }
        if (skipQuotedNames) {
            if (ch == u'"')
                return mySql ? skipBackslashQuoted(q, end, unterminatedDoubleQuote()) : skipDoubleQuotedName(q, end);
            if (ch == u'`' && mySql)
                return skipBackquotedName(q, end);
        }
        return q;
    };

    // With an empty word and no statement end wanted, almost any character could be the answer, so
    // each one has to go through the full tests.
    const bool fastPath = wordLength || statementEnd;
    const QChar *p = P;
    while (p < E) {
        const char16_t c = p->unicode();
        // The comparison ignores case even in a case-sensitive search. That only lets a few more
        // characters through to the exact test below and cannot lose a match.
        if (fastPath && c != u';' && (c >= 128 || !kScanStops[c]) && asciiUpper(c) != first) {
            ++p;
            continue;
        }
        if (skipComments) {
            if (startsBlockComment(p, E, mySql)) {
                const QChar *close = findCommentClose(p, E, postgreSql);
                if (!close)
                    throw Exception(QStringLiteral("Unterminated block comment."));
                p = close + 2;
                continue;
            }
            // The start of the range counts as a line start, and so does any position behind a
            // line break; MySQL accepts "--" there without a following blank.
            if (startsLineComment(p, E, mySql, p == P || isLineEnd(p[-1].unicode()))) {
                // "#" opens a comment with one character, "--" with two;
                // the line end is examined next.
                p = findLineEnd(p + (c == u'#' ? 1 : 2), E);
                if (p >= E)
                    return nullptr;
                continue;
            }
        }
        if (skipRem && (c == u'R' || c == u'r') && startsRemLine(p, E)) {
            // The scan stops on the line end and does not pass it, so the next round can still
            // report it under scStopAtLineEnd.
            p = findLineEnd(p + 3, E);
            if (p >= E)
                return nullptr;
            continue;
        }
        if (skipLiterals || skipQuotedNames) {
            // A delimiter such as "$$" wins over a dollar quote where it stands.
            const bool delimiterHere = c == u'$' && wordStartsWithDollar && matchesAt(p, E, Word, caseSensitive);
            const QChar *after = p;
            if (!lineLiterals) {
                after = skipQuotedAt(p, E, P, delimiterHere);
            } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'$' || c == u'N' || c == u'n' || c == u'Q'
                       || c == u'q') {
                // Only a literal closed on its own line counts; any other
                // quote is a character of the text.
                try {
                    // The range ends with the line, but P stays the text start, so the look back
                    // for a prefix or a name before "$" still works.
                    after = skipQuotedAt(p, findLineEnd(p, E), P, delimiterHere);
                } catch (const Exception &) {
                    after = p;
                }
            }
            if (after != p) {
                p = after;
                continue;
            }
        }
        if (stopAtLineEnd && isLineEnd(c))
            return p;
        if (statementEnd) {
            // Only a semicolon with nothing but blanks or comments behind it on its line ends the
            // statement. In "a; b" the scan goes on, and the search ends at a later semicolon or
            // returns null.
            if (c == u';' && isRestOfLineBlank(p + 1, E, mySql, postgreSql))
                return p;
            ++p;
            continue;
        }
        if (!wordLength) {
            // With scFirstNonBlank any visible character is an answer, punctuation included.
            // Otherwise punctuation is passed until a token start, or an opening parenthesis if
            // scStopAtParen asks for it.
            if (Options & scFirstNonBlank) {
                if (!isBlank(c))
                    return p;
            } else if (((Options & scStopAtParen) && c == u'(') || hasClass(c, kTokenStart)) {
                return p;
            }
            ++p;
            continue;
        }
        const bool match = caseSensitive ? matchesAt(p, E, Word, true)
                                         : asciiUpper(c) == first && matchesAt(p, E, Word, false);
        if (!match) {
            ++p;
            continue;
        }
        // Rejects a word that is the tail of a longer name, such as END in BACKEND. Characters
        // before P are not looked at, so a search that begins inside a name can match at its first
        // position.
        if ((Options & scNoIdentBefore) && p > P && hasClass(p[-1].unicode(), kIdent)) {
            p += wordLength;
            continue;
        }
        // The counterpart for the other side: AS is not found at the start of ASSET. A match that
        // ends exactly at E passes, since nothing follows it.
        if ((Options & scNoIdentAfter) && p + wordLength < E && hasClass(p[wordLength].unicode(), kIdent)) {
            p += wordLength;
            continue;
        }
        return p;
    }
    return nullptr;
}

const QChar *FindSqlKeyword(const QChar *P, const QChar *E, QStringView Word, bool CaseSensitive,
                            bool NoIdentBefore, bool NoIdentAfter, TSqlScanOptions Extra)
{
    // An empty word would match everywhere; a parser looking for an empty
    // delimiter would never advance.
    if (Word.isEmpty())
        return nullptr;
    TSqlScanOptions options = Extra | scSkipComments | scSkipSingleQuoted;
    // A word that itself begins with a double quote would be skipped as a quoted name before it
    // could be compared, so that skip is left out for it.
    if (Word[0] != u'"')
        options |= scSkipDoubleQuoted;
    if (CaseSensitive)
        options |= scCaseSensitive;
    if (NoIdentBefore)
        options |= scNoIdentBefore;
    if (NoIdentAfter)
        options |= scNoIdentAfter;
    return FindSqlToken(P, E, Word, options);
}

// Comments and REM lines count as blanks here, but literals do not, so an opening quote is a valid
// result. Null means that only blanks were left, and callers must test for it before reading the
// character.
const QChar *SkipSqlBlanks(const QChar *P, const QChar *E, TSqlScanOptions Extra)
{
    return FindSqlToken(P, E, {}, Extra | scSkipComments | scSkipRemLines | scFirstNonBlank);
}

// Unlike SkipSqlBlanks this also passes punctuation that starts no token: from "(select" it
// returns the "s". Quotes do start tokens and are returned.
const QChar *NextSqlTokenStart(const QChar *P, const QChar *E)
{
    return FindSqlToken(P, E, {}, scSkipComments);
}

// Null counts as a blank rest. Comments are read by the rules without MySQL forms and without
// nesting.
bool IsRestOfLineBlank(const QChar *P, const QChar *E)
{
    return !P || isRestOfLineBlank(P, E, false);
}

bool OpensEscapeStringAt(const QChar *P, const QChar *TextStart)
{
    return opensEscapeString(P, TextStart);
}

// P coming back unchanged means no quoted run starts here. TextStart should be the start of the
// whole text and not P, because the prefix of an escape string and the name before a "$" are found
// by looking back.
const QChar *SkipSqlQuotedAt(const QChar *P, const QChar *E, const QChar *TextStart, TSqlScanOptions Rules)
{
    if (!P || P >= E)
        return P;
    const bool mySql = Rules & scMySqlSyntax;
    const bool postgreSql = !mySql && (Rules & scPostgreSqlSyntax);
    const QChar *after = skipStringLiteral(P, E, TextStart, mySql, true, postgreSql);
    if (after != P)
        return after;
    if (*P == u'"')
        return mySql ? skipBackslashQuoted(P, E, unterminatedDoubleQuote()) : skipDoubleQuotedName(P, E);
    if (*P == u'`' && mySql)
        return skipBackquotedName(P, E);
    return P;
}

bool StartsSqlBlockComment(const QChar *P, const QChar *E, TSqlScanOptions Rules)
{
    return P && P < E && startsBlockComment(P, E, Rules & scMySqlSyntax);
}

bool StartsSqlLineComment(const QChar *P, const QChar *E, TSqlScanOptions Rules, bool LineStart)
{
    return P < E && startsLineComment(P, E, Rules & scMySqlSyntax, LineStart);
}

// P must stand on the opening slash-star, which is not checked again. Comments nest only under
// PostgreSQL rules, and not if the MySQL flag is set too.
const QChar *PassSqlBlockComment(const QChar *P, const QChar *E, TSqlScanOptions Rules)
{
    const QChar *close = findCommentClose(P, E, (Rules & scPostgreSqlSyntax) && !(Rules & scMySqlSyntax));
    if (!close)
        throw Exception(QStringLiteral("Unterminated block comment."));
    return close + 2;
}

// Reports text that reads differently under PostgreSQL rules: a block comment whose nested end
// differs from its plain end, or an E'...' string with a backslash in it. E'ab' alone is not
// enough, as both readings end at the same quote.
bool HoldsPostgreSqlForms(QStringView Text)
{
    const QChar *const start = Text.data();
    const QChar *const e = start + Text.size();
    try {
        for (const QChar *p = start; p < e;) {
            const QChar *after = p + 1;
            if (startsBlockComment(p, e, false)) {
                const QChar *close = findCommentClose(p, e, true);
                if (!close || close != findCommentClose(p, e))
                    return true;
                after = close + 2;
            } else if (startsLineComment(p, e, false)) {
                after = findLineEnd(p, e);
            } else if (*p == u'"') {
                after = skipDoubleQuotedName(p, e);
            } else if (opensEscapeString(p, start)) {
                after = skipBackslashQuoted(p, e, unterminatedSingleQuote());
                if (std::find(p, after, u'\\') != after)
                    return true;
            } else if (const QChar *literalEnd = skipStringLiteral(p, e, start, false); literalEnd != p) {
                after = literalEnd;
            }
            p = after;
        }
    } catch (const Exception &) {
        return true; // unclosed: nothing reads it whole
    }
    return false;
}

// A literal standing at P is returned whole. Otherwise the token is the run of token characters,
// in which a double-quoted part may hold anything: scott."My Table" comes back as one token. Null,
// the end of the text or plain punctuation gives an empty string.
QString GetSqlTokenAt(const QChar *P, const QChar *E)
{
    if (!P || P >= E)
        return {};
    const QChar *after = SkipSQLStringLiteral(P, E);
    if (after != P)
        return QString(P, after - P);
    const QChar *p = P;
    while (p < E && hasClass(p->unicode(), kTokenStart)) {
        if (*p == u'"') {
            // The inner loop stops on the closing quote, and the step below passes it. If there is
            // none, the token reaches to the end of the text.
            ++p;
            while (p < E && *p != u'"')
                ++p;
            if (p >= E)
                break;
        }
        ++p;
    }
    return QString(P, p - P);
}

QString NormalizeSqlText(const QString &Text, TSqlNormalizeOptions Options, TSqlScanOptions Rules)
{
    const bool lineLiterals = Rules & scLineLiterals;
    const bool mySql = Rules & scMySqlSyntax;
    const bool postgreSql = !mySql && (Rules & scPostgreSqlSyntax);
    const bool blankOutStrings = Options & snBlankOutStrings;
    const bool skipRem = Options & snSkipRemLines;
    const bool noBlanks = Options & snNoBlanks;
    const bool commaSpacing = Options & snCommaSpacing;

    QString out;
    out.reserve(Text.size()); // the result is never longer than the text
    // True means that another blank would be superfluous, either because one was just added or
    // because nothing has been written yet.
    bool blankPending = true; // no leading blank
    bool blankWritten = false;
    bool lineStart = true;
    // However many blanks and comments follow each other, only the first call writes. blankWritten
    // records that the last character of the result is such a blank, which the comma branch may
    // take back.
    auto addBlank = [&] {
        if (!blankPending && !noBlanks) {
            out.append(u' ');
            blankWritten = true;
        }
        blankPending = true;
    };
    auto write = [&](QStringView s) {
        out.append(s);
        blankPending = false;
        blankWritten = false;
    };

    const QChar *const start = Text.constData();
    const QChar *const e = start + Text.size();
    const QChar *p = start;
    while (p < e) {
        const char16_t c = p->unicode();
        const QChar *after = readOnItsLine(p, e, lineLiterals, [&](const QChar *q, const QChar *end) {
            return skipStringLiteral(q, end, start, mySql, !(Options & snNoDollarQuotes), postgreSql);
        });
        if (after != p) {
            // Only string literals are blanked out; quoted names go through the branch below and
            // are kept, since they are identifiers.
            if (blankOutStrings)
                addBlank();
            else
                write(QStringView(p, after));
            p = after;
            lineStart = false;
            continue;
        }
        if (c == u'"' || (mySql && c == u'`')) {
            after = readOnItsLine(p, e, lineLiterals, [&](const QChar *q, const QChar *end) {
                if (!mySql)
                    return SkipQuotedRun(q, end, u'"');
                return c == u'"' ? skipBackslashQuoted(q, end, unterminatedDoubleQuote()) : skipBackquotedName(q, end);
            });
            if (after != p) {
                write(QStringView(p, after));
                p = after;
                lineStart = false;
                continue;
            }
        }
        if (startsLineComment(p, e, mySql, p == start || isLineEnd(p[-1].unicode()))) {
            // The blank stands in for the comment and its line break, so the words before and
            // after them do not run together. The next character then counts as the start of a
            // line, where REM is recognized.
            p = PassLineEnd(p, e);
            addBlank();
            lineStart = true;
            continue;
        }
        if (startsBlockComment(p, e, mySql)) {
            const QChar *close = findCommentClose(p, e, postgreSql);
            if (!close)
                throw Exception(QStringLiteral("Unterminated /* */ style comment."));
            p = close + 2;
            addBlank();
            lineStart = false;
            continue;
        }
        if (skipRem && lineStart && matchesAt(p, e, u"REM", false)) {
            const QChar *wordEnd = p;
            while (wordEnd < e && wordEnd->unicode() > 0x20)
                ++wordEnd;
            // REM, REMA, REMAR and REMARK drop the line. A word such as REMOTE only shares the
            // first letters and is copied in one piece. Blanks leave lineStart set, so an indented
            // REM line is found as well.
            if (IsAbbreviationOf(QStringView(p, wordEnd), u"REMARK", 3)) {
                p = PassLineEnd(wordEnd, e);
                addBlank();
            } else {
                write(QStringView(p, wordEnd));
                p = wordEnd;
                lineStart = false;
            }
            continue;
        }
        if (isBlank(c)) {
            if (isLineEnd(c))
                lineStart = true;
            addBlank();
        } else if (c == u',' && commaSpacing) {
            // Traced for "a , b": the blank after "a" is written, taken back here, and "," plus
            // one blank follow; the blank before "b" is then superfluous. The result is "a, b".
            if (blankWritten)
                out.chop(1);
            write(u",");
            addBlank();
            lineStart = false;
        } else {
            write(QStringView(p, 1));
            lineStart = false;
        }
        ++p;
    }

    QString result = TrimControlChars(out);
    // The second trim removes the blank that stood before the semicolons: "select 1 ;;" first
    // becomes "select 1 " and then "select 1".
    if (Options & snTrimSemicolons) {
        while (result.endsWith(u';'))
            result.chop(1);
        result = TrimControlChars(result);
    }
    return result;
}

QString StripSqlComments(const QString &Text, bool TrimSemicolons, bool BlankOutStrings, bool SkipRemLines,
                         TSqlScanOptions Rules)
{
    TSqlNormalizeOptions options;
    options.setFlag(snTrimSemicolons, TrimSemicolons);
    options.setFlag(snBlankOutStrings, BlankOutStrings);
    options.setFlag(snSkipRemLines, SkipRemLines);
    return NormalizeSqlText(Text, options, Rules);
}

// Each entry holds a token and its offset from P. "select * from emp" with Count 2 gives "select"
// at 0 and "*" at 7. The list is appended to and not cleared, and Pad fills it with empty words so
// that callers can index up to Count.
void GetLeadingSqlTokens(const QChar *P, const QChar *E, int Count, TSqlWordList &List, bool Pad)
{
    const QChar *p = P;
    for (int i = 0; i < Count && p; ++i) {
        p = NextSqlTokenStart(p, E);
        // When no token is left, p is null here and the token comes back empty, which ends the
        // loop before the offset is computed.
        const QString token = GetSqlTokenAt(p, E);
        if (token.isEmpty())
            break;
        List.append({token, p - P});
        p += token.size();
    }
    while (Pad && List.size() < Count)
        List.append(TSqlWord());
}

// Cuts at blanks, control characters and quotes, and each quoted run becomes a word with its
// quotes: a'b'c gives a, 'b' and c. Comments are not recognized, so they must have been removed
// before if they are not to appear as words.
void SplitQuotedWords(const QString &Text, TSqlWordList &List, TSqlScanOptions Rules)
{
    const bool lineLiterals = Rules & scLineLiterals;
    const bool mySql = Rules & scMySqlSyntax;
    const bool postgreSql = !mySql && (Rules & scPostgreSqlSyntax);
    List.clear();
    const QChar *const start = Text.constData();
    const QChar *const e = start + Text.size();
    const QChar *p = start;
    while (p < e) {
        if (p->unicode() <= 0x20) {
            ++p;
            continue;
        }
        const qsizetype offset = p - start;
        const QChar *quotedEnd = readOnItsLine(p, e, lineLiterals, [&](const QChar *q, const QChar *end) {
            if (*q == u'\'' || *q == u'"') {
                if (mySql || (postgreSql && opensEscapeString(q, start)))
                    return skipBackslashQuoted(q, end, *q == u'"' ? unterminatedDoubleQuote() : unterminatedSingleQuote());
                return SkipQuotedRun(q, end, *q);
            }
            return mySql && *q == u'`' ? skipBackquotedName(q, end) : q;
        });
        if (quotedEnd != p) {
            List.append({QString(p, quotedEnd - p), offset});
            p = quotedEnd;
            continue;
        }
        // A quote that opens nothing (free text) is part of its word.
        const QChar *wordEnd = p;
        // The first character is taken without a test, so the loop moves on even when that
        // character is a quote that opens nothing. Under scLineLiterals quotes inside a word do
        // not split it.
        do {
            ++wordEnd;
        } while (wordEnd < e && wordEnd->unicode() > 0x20
                 && ((*wordEnd != u'\'' && *wordEnd != u'"') || lineLiterals));
        List.append({QString(p, wordEnd - p), offset});
        p = wordEnd;
    }
}

// Unless Raw is set, the words come from the text after its comments and trailing semicolons were
// removed, so their offsets refer to that shortened text and not to Text. Empty words fill the
// list up to MinCount.
void SplitStatementWords(const QString &Text, TSqlWordList &List, int MinCount, bool Raw, TSqlScanOptions Rules)
{
    SplitQuotedWords(Raw ? Text : StripSqlComments(Text, true, false, false, Rules), List, Rules);
    while (List.size() < MinCount)
        List.append(TSqlWord());
}

QStringList SplitStatementWordsArray(const QString &Text, int Count, bool Raw, TSqlScanOptions Rules)
{
    TSqlWordList words;
    SplitStatementWords(Text, words, 0, Raw, Rules);
    QStringList result;
    result.reserve(words.size());
    for (const TSqlWord &w : words)
        result.append(w.Text);
    // A positive Count fixes the size: surplus words are dropped and missing ones are added as
    // empty strings.
    if (Count > 0)
        result.resize(Count);
    return result;
}

// The word must be a beginning of the keyword with at least MinLength letters. For PROMPT with 3,
// "PROM" matches, "PR" is too short and "PROMPTS" too long. A MinLength of 0 or less demands the
// whole keyword.
bool IsAbbreviationOf(QStringView Word, QStringView Keyword, int MinLength)
{
    if (MinLength <= 0)
        MinLength = int(Keyword.size());
    const qsizetype length = std::max<qsizetype>(MinLength, Word.size());
    if (length > Keyword.size() || Word.size() != length)
        return false;
    return StartsWithPCharIgnoreCase(Word.data(), Word.data() + Word.size(), Keyword.first(length));
}

// Looks only at the first command after leading blanks and comments. For a free text command it
// adds scLineLiterals, so that an apostrophe in the text does not open a literal running into the
// next lines; otherwise the rules come back as they were.
TSqlScanOptions StatementScanRules(QStringView Statement, TSqlScanOptions Rules)
{
    const QChar *const end = Statement.data() + Statement.size();
    const QChar *first = nullptr;
    try {
        first = SkipSqlBlanks(Statement.data(), end, Rules & (scMySqlSyntax | scPostgreSqlSyntax));
    } catch (const Exception &) {
        return Rules; // an unclosed comment: no command follows
    }
    return IsFreeTextCommandAt(first, end) ? Rules | scLineLiterals : Rules;
}

bool IsFreeTextCommandAt(const QChar *P, const QChar *E)
{
    if (!P || P >= E)
        return false;
    if (*P == u'$')
        return true;
    // The command word as the dispatch reads it: up to a separator or a quote.
    const QChar *q = P;
    while (q < E && q->unicode() > 0x20 && *q != u'\'' && *q != u'"')
        ++q;
    const QStringView word(P, q);
    // PROMPT and PAUSE may be shortened to three letters, but HOST must be written in full, as its
    // minimum equals its length.
    return IsAbbreviationOf(word, u"PROMPT", 3) || IsAbbreviationOf(word, u"PAUSE", 3)
        || IsAbbreviationOf(word, u"HOST", 4);
}

int IndexOfAbbreviatedWord(QStringView Keyword, int MinLength, const QStringList &List)
{
    // The list holds the possibly shortened words and Keyword is the full form, so the roles must
    // not be swapped. The first match wins.
    for (int i = 0; i < List.size(); ++i) {
        if (IsAbbreviationOf(List[i], Keyword, MinLength))
            return i;
    }
    return -1;
}

int IndexOfAbbreviatedWord(QStringView Keyword, int MinLength, const TSqlWordList &List)
{
    for (int i = 0; i < List.size(); ++i) {
        if (IsAbbreviationOf(List[i].Text, Keyword, MinLength))
            return i;
    }
    return -1;
}

namespace {

// The leading run of identifier characters at p (the first word), upper-cased.
QString leadingWordUpper(const QChar *p, const QChar *e)
{
    const QChar *q = p;
    while (q < e && hasClass(q->unicode(), kIdent))
        ++q;
    return AsciiUpperCase(QStringView(p, q));
}

bool isWordAt(const QChar *p, const QChar *e, QStringView upperWord)
{
    // A null p, as SkipSqlBlanks returns at the end of the text, is simply no match. The test of
    // the following character keeps AS from matching ASC.
    return p && matchesAt(p, e, upperWord, false)
        && (p + upperWord.size() >= e || !hasClass(p[upperWord.size()].unicode(), kIdent));
}

// The statement a WITH clause leads into: the first statement verb outside
// parentheses that is not itself the name of a common table expression.
const QChar *statementAfterWith(const QChar *p, const QChar *e)
{
    static const QStringList verbs = {QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                      QStringLiteral("DELETE"), QStringLiteral("MERGE"), QStringLiteral("VALUES"),
                                      QStringLiteral("TABLE"), QStringLiteral("REPLACE"), QStringLiteral("UPSERT")};
    const QChar *const start = p;
    // Counting parentheses hides the queries inside the table expressions. After WITH, "x AS
    // (select 1) select * from x" has its first select at depth 1, which is ignored, and the
    // second at depth 0, which is returned.
    int depth = 0;
    while (p < e) {
        if (startsBlockComment(p, e, false)) {
            p = PassBlockComment(p, e);
            continue;
        }
        if (startsLineComment(p, e, false)) {
            p = PassLineEnd(p, e);
            continue;
        }
        const QChar *after = skipStringLiteral(p, e, start, false);
        if (after != p) {
            p = after;
            continue;
        }
        const char16_t c = p->unicode();
        if (c == u'"') {
            p = skipDoubleQuotedName(p, e);
            continue;
        }
        if (hasClass(c, kIdent)) {
            const QString word = leadingWordUpper(p, e);
            if (depth == 0 && verbs.contains(word)) {
                // A verb followed by AS is the name of a table expression, as in "WITH update AS
                // (...)", so the search goes on behind it.
                const QChar *next = SkipSqlBlanks(p + word.size(), e);
                if (!isWordAt(next, e, u"AS"))
                    return p;
            }
            p += word.size();
            continue;
        }
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        ++p;
    }
    return nullptr;
}

// Reads the option list of EXPLAIN and moves p, which is passed by reference, behind the closing
// parenthesis, where the caller goes on. If the list is not closed, p ends at e.
bool parenthesisedAnalyze(const QChar *&p, const QChar *e)
{
    bool analyze = false;
    int depth = 0;
    const QChar *const start = p;
    while (p < e) {
        const char16_t c = p->unicode();
        const QChar *after = skipStringLiteral(p, e, start, false);
        if (after != p) {
            p = after;
            continue;
        }
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth == 0) {
                ++p;
                return analyze;
            }
        } else if (hasClass(c, kIdent)) {
            const QString word = leadingWordUpper(p, e);
            if (word == u"ANALYZE" || word == u"ANALYSE") {
                const QChar *next = SkipSqlBlanks(p + word.size(), e);
                const QString value = next ? leadingWordUpper(next, e) : QString();
                // ANALYZE without a value is on: in "(ANALYZE, VERBOSE)" a comma follows and the
                // value is empty. Only FALSE, OFF and 0 turn it off, and the last ANALYZE in the
                // list decides.
                analyze = value != u"FALSE" && value != u"OFF" && value != u"0";
            }
            p += word.size();
            continue;
        }
        ++p;
    }
    return analyze;
}

// EXPLAIN ANALYZE runs its statement: the statement it runs, or null for a
// plain EXPLAIN.
const QChar *statementRunByExplain(const QChar *p, const QChar *e)
{
    bool analyze = false;
    p = SkipSqlBlanks(p, e);
    if (p && *p == u'(') {
        analyze = parenthesisedAnalyze(p, e);
        p = SkipSqlBlanks(p, e);
    }
    // Steps over the options written without parentheses and stops at the first other word, which
    // begins the explained statement. FORMAT may bring "= value", which has to be passed as well
    // or the value would be taken for the statement.
    while (p && hasClass(p->unicode(), kIdent)) {
        const QString word = leadingWordUpper(p, e);
        if (word == u"ANALYZE" || word == u"ANALYSE")
            analyze = true;
        else if (word != u"VERBOSE" && word != u"EXTENDED" && word != u"PARTITIONS" && word != u"FORMAT")
            break;
        p = SkipSqlBlanks(p + word.size(), e);
        if (word == u"FORMAT" && p && *p == u'=') {
            p = SkipSqlBlanks(p + 1, e);
            while (p && p < e && hasClass(p->unicode(), kIdent))
                ++p;
            p = SkipSqlBlanks(p, e);
        }
    }
    return analyze ? p : nullptr;
}

bool returnsRows(const QChar *p, const QChar *e, const QString &kind, int depth)
{
    // The token search also passes opening parentheses and comments, so "(select 1)" is judged by
    // its SELECT. The depth limit ends the recursion through nested EXPLAIN and WITH with false.
    p = NextSqlTokenStart(p, e);
    if (!p || depth > 8)
        return false;
    const QString word = leadingWordUpper(p, e);
    const QChar *const afterWord = p + word.size();
    if (word == u"SELECT")
        return true;
    if (word == u"WITH") {
        const QChar *main = nullptr;
        try {
            main = statementAfterWith(afterWord, e);
        } catch (const Exception &) {
            // Broken text after WITH: the server refuses it whichever way it is sent.
        }
        // If no main statement can be made out after WITH, the text is treated as a query.
        if (!main)
            return true;
        // After WITH, VALUES and TABLE are queries too (alone they are not
        // taken for one).
        if (isWordAt(main, e, u"VALUES") || isWordAt(main, e, u"TABLE"))
            return true;
        return returnsRows(main, e, kind, depth + 1);
    }
    // The kinds below return early, so SHOW, DESCRIBE and EXPLAIN are considered only for
    // databases not named here.
    if (kind == u"ORACLE")
        return false;
    if (kind == u"SQLITE")
        return word == u"PRAGMA";
    if (kind == u"DUCKDB")
        return word == u"PRAGMA" || word == u"SUMMARIZE" || word == u"FROM";
    if (word == u"EXPLAIN") {
        const QChar *run = nullptr;
        try {
            run = statementRunByExplain(afterWord, e);
        } catch (const Exception &) {
        }
        // A plain EXPLAIN yields its plan as rows. With ANALYZE the answer is that of the
        // statement it runs, so it is true around a SELECT and false around an UPDATE.
        return run ? returnsRows(run, e, kind, depth + 1) : true;
    }
    return word == u"SHOW" || IsAbbreviationOf(word, u"DESCRIBE", 4);
}

} // namespace

// The kind is compared in upper case, so callers may pass it in any case. Empty text returns no
// rows, but a block comment that does not close before the first word throws.
bool StatementReturnsRows(const QString &Statement, const QString &DatabaseKind)
{
    if (Statement.isEmpty())
        return false;
    const QChar *p = Statement.constData();
    return returnsRows(p, p + Statement.size(), AsciiUpperCase(DatabaseKind), 0);
}

// Walks back from the end and returns the 1-based position of the nearest parenthesis still open,
// or 0. In "f(a, g(b)" the ")" raises the depth to 2, the inner "(" lowers it to 1, and the "("
// after f gives 2. Quotes and comments get no special treatment.
int FindUnclosedParen(const QString &Text)
{
    int depth = 1;
    for (qsizetype i = Text.size() - 1; i >= 0; --i) {
        if (Text[i] == u')') {
            ++depth;
        } else if (Text[i] == u'(') {
            if (depth == 1)
                return int(i + 1);
            --depth;
        }
    }
    return 0;
}

// Collects the name backwards from the caret, dots included, so "select scott.em" gives
// "SCOTT.EM". Between double quotes any character belongs to the name. A name with a quoted part
// keeps its case, because quoting makes case matter.
QString GetIdentifierBeforeCaret(const QString &TextBeforeCaret, bool KeepCase)
{
    bool inQuotes = false;
    bool hasQuote = false;
    qsizetype i = TextBeforeCaret.size();
    while (i > 0) {
        const QChar c = TextBeforeCaret[i - 1];
        if (c == u'"') {
            inQuotes = !inQuotes;
            hasQuote = true;
        } else if (!inQuotes && !hasClass(c.unicode(), kCaretName)) {
            break;
        }
        --i;
    }
    const QString result = TextBeforeCaret.mid(i);
    if (result.isEmpty() || hasQuote || KeepCase)
        return result;
    return AsciiUpperCase(result);
}

namespace {

// The end of a quoted run from `i` (a quote) in which a backslash escapes
// the next character, except in back-quoted names; -1 for one that never
// ends.
qsizetype backslashQuotedEnd(const QString &Text, qsizetype i)
{
    const QChar quote = Text.at(i);
    const qsizetype n = Text.size();
    qsizetype end = i + 1;
    while (end < n) {
        const QChar c = Text.at(end);
        if (c == u'\\' && quote != u'`') {
            // The step of two may pass the end when the backslash is the last character; the loop
            // then ends and -1 reports the run as unclosed.
            end += 2;
        } else if (c != quote) {
            ++end;
        } else if (end + 1 < n && Text.at(end + 1) == quote) {
            end += 2;
        } else {
            return end + 1;
        }
    }
    return -1;
}

} // namespace

// Gives one flag per character, set for literals, quoted names and comments with their delimiters;
// in "a 'b' c" the positions 2 to 4 are set. No dialect is passed in: "#" and "--" open comments,
// and backslashes escape in single and double quotes.
std::vector<bool> InsideUnderBackslashEscapes(const QString &Text, bool *AClosed)
{
    const qsizetype n = Text.size();
    const QChar *const begin = Text.constData();
    std::vector<bool> inside(size_t(n), false);
    bool closed = true;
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
            end = -1;
        }
        // Both kinds of failure, the -1 and a thrown exception, meet here: everything from the
        // opener to the end counts as inside, and AClosed reports false.
        if (end < 0) {
            end = n;
            closed = false;
        }
        // No run was opened at this character, as with a lone "$", so it stays outside and the
        // scan moves on by one. Without this step the loop would stand still.
        if (end <= i) {
            ++i;
            continue;
        }
        std::fill(inside.begin() + i, inside.begin() + std::min(end, n), true);
        i = end;
    }
    if (AClosed)
        *AClosed = closed;
    return inside;
}

