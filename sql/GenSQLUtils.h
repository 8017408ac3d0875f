#pragma once

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// Stateless scanning routines on SQL text: finding a keyword or a statement end
// while stepping over comments, string literals, quoted names and REM lines;
// the token at a position; the one-line form of a statement; splitting command
// lines into words; the abbreviation test of script commands; the returns-rows
// test.
//
// Pointer forms take a position P into a text and the text's end E (one past
// the last character; for a QString, constData() + size()) and return a
// position in the same text, or null for "not found". They never read at or
// beyond E. Positions in strings are 1-based; the offsets stored with words
// are 0-based from the start of the scanned text.
//
// Character classes (nothing above U+007F belongs to the last three):
//   blank           U+0009-U+000D, U+0020, U+00A0
//   identifier      # $ 0-9 A-Z _ a-z
//   token start     " # $ & ' * . 0-9 @ A-Z _ a-z
//   caret name      # $ & * . 0-9 @ A-Z _ a-z
// Case-insensitive comparisons fold the ASCII letters only. A line end is
// CR LF, LF or a lone CR.
//
// String literals are the plain, national and alternative-quoting forms of
// core/text/QuotedRuns.h, and dollar-quoted bodies ($$...$$, $tag$...$tag$) where
// the "$" does not continue a name (v$session is a name). Under scMySqlSyntax
// the MySQL client's rules hold instead: backslash escapes in '...' and "...",
// `...` names, "#" line comments, "--" a comment only before a blank or a
// control character, /*! and /*M! (versioned code) and /*+ (hints) not
// comments, and no alternative-quoting or dollar-quoted literals. Under
// scPostgreSqlSyntax (PostgreSQL and DuckDB) a block comment nests, each "/*"
// inside it needing its own "*/", and an E'...' string takes backslash escapes.
//
// Errors raise Exception: "Unterminated block comment.", "Unterminated
// doublequote string.", "Unterminated dollar-quoted string.", "Unterminated
// backquoted name.", and the literal and comment messages of core/text/QuotedRuns.h.
// Every routine is a pure function and may run on any thread; scanning is one
// pass without copying.

enum TSqlScanOption : quint16 {
    scSkipComments = 0x0001,     // block comments and "--" line comments
    scSkipSingleQuoted = 0x0002, // string literals of every form
    scSkipDoubleQuoted = 0x0004, // names in double quotes
    scSkipRemLines = 0x0008,     // REM and REMARK lines
    scPostgreSqlSyntax = 0x0010, // PostgreSQL's nested block comments and E'...' strings
    scNoIdentBefore = 0x0020,    // a match after an identifier character does not count
    scNoIdentAfter = 0x0040,     // a match followed by an identifier character does not count
    scCaseSensitive = 0x0080,    // compare the word exactly
    scStatementEnd = 0x0100,     // find a ";" that only blanks and comments follow on its line
    scFirstNonBlank = 0x0200,    // with no word: the first character that is not blank
    scStopAtParen = 0x0400,      // with no word: stop at "(" too
    scMySqlSyntax = 0x0800,      // the MySQL/MariaDB client's quoting and comment rules
    scStopAtLineEnd = 0x1000,    // a line end outside comments and literals is a result too
    scNoDollarQuotes = 0x2000,   // "$" opens no dollar-quoted literal (text that names a delimiter)
    scLineLiterals = 0x4000,     // a literal or quoted name that does not close on its own line is
                                 // plain text (the free text of a script command)
};
Q_DECLARE_FLAGS(TSqlScanOptions, TSqlScanOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSqlScanOptions)

// One word of a split command line or statement with its 0-based offset.
struct TSqlWord
{
    QString Text;
    qsizetype Offset = 0;
    bool operator==(const TSqlWord &) const = default;
};
using TSqlWordList = QList<TSqlWord>;

bool IsSqlBlank(QChar c);
bool IsSqlIdentChar(QChar c);
bool IsSqlTokenStart(QChar c);

// The position just after a dollar-quoted literal ($$...$$ or $tag$...$tag$)
// starting at P, or P when none starts there: the tag is a name without "$",
// and a "$" right after a name character (TextStart tells whether there is
// one) continues that name. Raises "Unterminated dollar-quoted string.".
const QChar *SkipDollarQuotedLiteral(const QChar *P, const QChar *E, const QChar *TextStart);

// Whether the quote at P opens PostgreSQL's E'...' string: an E that does not
// end a longer name stands right before it (at or after TextStart).
bool OpensEscapeStringAt(const QChar *P, const QChar *TextStart);

// The position after the string literal or quoted name that opens at P as
// Rules (scMySqlSyntax, scPostgreSqlSyntax) read them, or P when none opens
// there: literals of every form, names in double quotes, and under the MySQL
// rules `...` names. TextStart is where the text begins (an E or a name
// character before P counts). Raises the scanner's messages for one that
// never closes.
const QChar *SkipSqlQuotedAt(const QChar *P, const QChar *E, const QChar *TextStart, TSqlScanOptions Rules);

// Whether a block comment opens at P: "/*", but under scMySqlSyntax not the
// versioned code and optimizer hints ("/*!", "/*M!", "/*+") a MySQL server
// reads as statement text.
bool StartsSqlBlockComment(const QChar *P, const QChar *E, TSqlScanOptions Rules);

// Whether a line comment opens at P: "--" (under scMySqlSyntax only before a
// blank or a control character, or where a line starts), and "#" under
// scMySqlSyntax.
bool StartsSqlLineComment(const QChar *P, const QChar *E, TSqlScanOptions Rules, bool LineStart);

// The position after the block comment opened at P, with the comments nested
// in it under scPostgreSqlSyntax. Raises "Unterminated block comment.".
const QChar *PassSqlBlockComment(const QChar *P, const QChar *E, TSqlScanOptions Rules);

// Per character of the text, whether the servers whose literals take
// backslash escapes read it as inside a literal, quoted name or comment: a
// backslash escapes the next character in '...' and "...", "#" and "--"
// open line comments; q'...', dollar quotes and block comments are read as
// the plain rules read them. What never ends counts to the end of the text,
// and AClosed (when given) is then false.
std::vector<bool> InsideUnderBackslashEscapes(const QString &Text, bool *AClosed = nullptr);

// Whether the text holds what only scPostgreSqlSyntax reads as it is meant:
// a block comment nested in another, or an E'...' string with a backslash.
// Readers of the plain rules (the formatter's layout) leave such text alone.
bool HoldsPostgreSqlForms(QStringView Text);

// The general scanner. With a word: its first occurrence outside what the
// options skip. With an empty word: the first token-start character (or what
// scFirstNonBlank / scStopAtParen ask for). scStatementEnd ignores the word and
// forces the three skip options on and scSkipRemLines off. A "--" comment or a
// REM line that no line end follows ends the search with null.
const QChar *FindSqlToken(const QChar *P, const QChar *E, QStringView Word, TSqlScanOptions Options);

// The word outside comments and string literals (and outside double quotes
// unless the word itself begins with one). An empty word is never found.
// Extra may add scMySqlSyntax and scStopAtLineEnd.
const QChar *FindSqlKeyword(const QChar *P, const QChar *E, QStringView Word, bool CaseSensitive,
                            bool NoIdentBefore, bool NoIdentAfter, TSqlScanOptions Extra = {});

// The first character that is neither blank nor inside a comment or REM line.
const QChar *SkipSqlBlanks(const QChar *P, const QChar *E, TSqlScanOptions Extra = {});

// The next token-start character outside comments (literals are not stepped
// over: their opening quote is a token start).
const QChar *NextSqlTokenStart(const QChar *P, const QChar *E);

// True when only blanks and comments follow up to the end of the line (a block
// comment that crosses the line end counts as reaching it).
bool IsRestOfLineBlank(const QChar *P, const QChar *E);

// The token beginning at P: a string literal through its end, else the longest
// run of token-start characters, a double quote in the run carrying it to the
// next double quote. Empty for a null or empty text.
QString GetSqlTokenAt(const QChar *P, const QChar *E);

// What the one-line forms should do.
enum TSqlNormalizeOption : quint8 {
    snTrimSemicolons = 0x01,   // remove every trailing ";"
    snBlankOutStrings = 0x02,  // a string literal becomes one blank
    snSkipRemLines = 0x04,     // drop REM ... REMARK lines
    snNoBlanks = 0x08,         // blanks and comments vanish entirely
    snCommaSpacing = 0x10,     // commas come out as ", "
    snNoDollarQuotes = 0x20,   // "$" opens no dollar-quoted literal
};
Q_DECLARE_FLAGS(TSqlNormalizeOptions, TSqlNormalizeOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSqlNormalizeOptions)

// The comparable one-line form behind StripSqlComments and NormalizeSQL:
// comments and line breaks become single blanks, runs of blanks collapse, the
// result is trimmed of characters at or below U+0020. Literals and quoted names
// are kept as written. Rules (scMySqlSyntax, scPostgreSqlSyntax) read the
// literals, quoted names and comments as that engine does; with scLineLiterals
// a quote that does not close on its own line is text. Raises
// "Unterminated /* */ style comment." and the literal messages.
QString NormalizeSqlText(const QString &Text, TSqlNormalizeOptions Options, TSqlScanOptions Rules = {});

// The one-line form of a statement (see NormalizeSqlText).
QString StripSqlComments(const QString &Text, bool TrimSemicolons, bool BlankOutStrings, bool SkipRemLines,
                         TSqlScanOptions Rules = {});

// Up to Count tokens from P appended to List with their offsets from P; with
// Pad, empty words fill List up to Count.
void GetLeadingSqlTokens(const QChar *P, const QChar *E, int Count, TSqlWordList &List, bool Pad);

// List is cleared and receives the words of Text separated by U+0001-U+0020; a
// word that begins with a single or double quote is read whole as a quoted
// run (an unclosed one raises), any other word ends at a separator or a quote.
// Under Rules whose literals take backslash escapes (MySQL's '...' and "...",
// PostgreSQL's E'...') an escaped quote does not end the run; under MySQL's
// a `...` name is one word too. With scLineLiterals a quote that does not
// close on its own line is a character of its word.
void SplitQuotedWords(const QString &Text, TSqlWordList &List, TSqlScanOptions Rules = {});

// SplitQuotedWords of the one-line form (trailing semicolons removed) unless
// Raw, then empty words added up to MinCount.
void SplitStatementWords(const QString &Text, TSqlWordList &List, int MinCount, bool Raw,
                         TSqlScanOptions Rules = {});

// The words SplitStatementWords lists; Count > 0 cuts or pads to exactly Count.
QStringList SplitStatementWordsArray(const QString &Text, int Count, bool Raw, TSqlScanOptions Rules = {});

// True when Word, folded to upper case, equals the first
// max(MinLength, length of Word) characters of Keyword ("desc" for DESCRIBE
// with 4). MinLength <= 0 means the keyword's length.
bool IsAbbreviationOf(QStringView Word, QStringView Keyword, int MinLength);

// True when the statement at P (its first character) is a script command whose
// rest is free text, not SQL: PROMPT, PAUSE, HOST (or a first word that begins
// with "$"). A quote in such text opens a literal only where it closes on its
// own line (scLineLiterals): "PROMPT Don't forget" holds no literal.
bool IsFreeTextCommandAt(const QChar *P, const QChar *E);

// Rules for reading a statement's words or references: with scLineLiterals
// added when the statement (blanks and comments may come first) is such a
// command.
TSqlScanOptions StatementScanRules(QStringView Statement, TSqlScanOptions Rules);

// Index of the first word that abbreviates Keyword, or -1.
int IndexOfAbbreviatedWord(QStringView Keyword, int MinLength, const QStringList &List);
int IndexOfAbbreviatedWord(QStringView Keyword, int MinLength, const TSqlWordList &List);

// Whether the statement returns rows (is opened rather than executed) on a
// connection of the given kind ("ORACLE", "SQLITE", "DUCKDB", others; letter
// case ignored). The first word counts up to the first character that cannot
// continue a name, so "select*from t" is a query. A WITH statement is judged
// by the statement its common table expressions lead into, EXPLAIN ANALYZE by
// the statement it runs.
bool StatementReturnsRows(const QString &Statement, const QString &DatabaseKind);

// 1-based position of the last "(" not closed after it, or 0. Literals and
// comments are not considered.
int FindUnclosedParen(const QString &Text);

// The (possibly dotted) name that ends the text: caret-name characters and
// double-quoted parts. Upper-cased unless KeepCase or it holds a double quote.
QString GetIdentifierBeforeCaret(const QString &TextBeforeCaret, bool KeepCase);
