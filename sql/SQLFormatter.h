#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

class TSQLFormatterOptions;

// Kinds of clause a statement is cut into.
enum TOSQLFormatterClauseType {
    fctOther,   // copied unchanged
    fctSelect,
    fctFrom,
    fctWhere,
    fctGroupBy,
    fctOrderBy,
    fctHaving,
    fctJoin,
    fctSetOperator,
    fctInsert,
    fctValues,
    fctUpdate,
    fctSet,
    fctReturningInto,
    fctDelete,
    fctWith,
    fctStartWith,
    fctConnectBy,
    fctForUpdate,
};

// One clause of a statement: its first and last character (0-based, both
// included) and the kind of its first word.
struct TSQLClauseInfo
{
    int ClauseStartPos = 0;
    int ClauseEndPos = -1;
    TOSQLFormatterClauseType ClauseType = fctOther;
};

enum TOSQLFormatterCommentType { fcmtLineComment, fcmtBlockComment };

// Marks an entry of a split list that is a comment.
struct TOSQLFormatterCommentInfo
{
    TOSQLFormatterCommentType CommentType = fcmtLineComment;
    bool HasLeadingCRLF = false;    // the character just before it is a line feed
    bool HasTrailingCRLF = false;   // its text ends with a line feed
};

enum TOSQLFormatterCaseSubclauseType {
    fcaseCaseSubclause,        // up to the first WHEN (or a nested CASE up to its WHEN)
    fcaseWhenSubclause,        // WHEN ... THEN ...
    fcaseElseSubclause,
    fcaseEndSubclause,         // END and what follows it up to the next part
    fcaseContinuedSubclause,   // the text after a comment inside the expression
};

// Marks an entry of a split list that is one part of a CASE expression.
struct TOSQLFormatterCaseInfo
{
    TOSQLFormatterCaseSubclauseType CaseSubclauseType = fcaseCaseSubclause;
};

// One entry of a split list: a list item or condition (no marker), a comment
// or a CASE part.
struct TOSQLFormatterEntry
{
    QString Text;
    std::optional<TOSQLFormatterCommentInfo> Comment;
    std::optional<TOSQLFormatterCaseInfo> Case;
};
using TOSQLFormatterEntryList = QList<TOSQLFormatterEntry>;

// Lays out one SQL statement of kind SELECT (or WITH), INSERT, UPDATE or
// DELETE over several lines: clauses on their own lines, list items one per
// line or wrapped, conditions split at AND and OR, joins, set operators,
// common table expressions, sub-queries and CASE expressions indented, and
// optionally keywords and other words re-cased. Nothing but white space and
// letter case changes: comments, literals and the order of all other
// characters stay as they were. Line breaks the layout adds are CR LF.
//
// Use: create, point Options at an options object (not owned; it must outlive
// the call), call FormatSQLStatement and, when it returns true,
// ValidateFormatting; use the result only when both are true.
//
// The formatter keeps nothing between calls but the Options reference, so one
// instance may format any number of statements. It raises nothing: a text it
// cannot handle comes back unchanged with false, and unbalanced quotes,
// parentheses, comments or CASE expressions are scanned to the end of the
// text. Cost is linear in the statement per nesting level of sub-queries;
// sub-queries nested deeper than MaxSubQueryDepth are copied as written.
// UI thread only (any one thread per instance).
class TOSQLFormatter
{
public:
    static constexpr int MaxSubQueryDepth = 64;
    static constexpr int MaxLayoutRounds = 3;

    TOSQLFormatter() = default;

    // The options in force; must be set before formatting.
    TSQLFormatterOptions *Options = nullptr;

    // Formats one statement. False and a copy of Statement when its kind is
    // not handled (or a requested case change meets a literal or comment
    // that never ends); otherwise true and the laid-out text. DoCaseChange
    // applies the options' keyword and other-word cases. An input whose
    // trailing blanks hold a line break gives an output that ends with one.
    // The output formats as itself (the layout is repeated until it does, at
    // most MaxLayoutRounds more times; a text that does not settle comes back
    // unchanged with false), so formatting formatted SQL changes nothing.
    bool FormatSQLStatement(const QString &Statement, QString &FormattedStatement, bool DoCaseChange);

    // True when both texts hold the same tokens in the same order: words,
    // numbers, literals, quoted names, operators, comments and terminators,
    // with blanks between them and the letter case outside literals, quoted
    // names and comments set aside (SameSqlTokens, sql/SQLTokenCompare.h).
    // False also when either text holds a literal or comment that never ends.
    bool ValidateFormatting(const QString &OriginalStatement, const QString &FormattedStatement) const;

private:
    enum class TStatementKind { None, Select, Insert, Update, Delete };

    // One layout of Statement (FormatSQLStatement without the repeat).
    bool FormatOnce(const QString &Statement, QString &FormattedStatement, bool DoCaseChange);
    enum class TListFlavour { Select, Insert };

    // Scanning primitives. Positions are 0-based into `s`; ranges name their
    // first and last character. "One past the end" is s.size().
    static int SkipQuoted(const QString &s, int pos, QChar quote);
    static int SkipAltQuote(const QString &s, int pos, QChar delimiter);
    static int SkipLineComment(const QString &s, int pos);
    static int SkipBlockComment(const QString &s, int pos, bool withLineEnd);
    static int FindClosingParen(const QString &s, int pos);
    static bool IsWordAt(const QString &s, QStringView word, int pos, int rangeEnd);
    static int FindTokenEnd(const QString &s, int pos, bool skipLiterals, bool skipParens, int limit);
    static QStringView GetNextToken(const QString &s, int from, int to, int &tokenStart, bool skipLiterals,
                                    bool skipParens);
    static bool EndsWithLineBreak(QStringView text);
    static int LastLineLength(QStringView text);

    // Statement steps.
    static QStringView GetFirstToken(const QString &s, int &tokenStart);
    static TStatementKind GetStatementType(const QString &statement);
    static QString CompressWhitespace(const QString &text);
    static QList<TSQLClauseInfo> SplitIntoClauses(const QString &s, TStatementKind kind);
    QString FormatSelectStatement(const QString &text, int indent, int depth);
    QString FormatInsertStatement(const QString &text);
    QString FormatUpdateStatement(const QString &text, bool isDelete);

    // Clause layouts.
    QString FormatListClause(const QString &s, int from, int to, const QList<QStringView> &headWords, int indent,
                             int depth);
    TOSQLFormatterEntryList SplitList(const QString &s, int from, int to, bool prefixCommas) const;
    QString FormatList(const QString &s, int from, int to, int lineLength, int indent, bool onNewLine,
                       TListFlavour flavour, int depth);
    QString FormatListItem(const QString &item, int column, int indent, TListFlavour flavour, int depth);
    QString FormatConditionClause(const QString &s, int from, int to, const QList<QStringView> &headWords,
                                  int indent, int depth);
    QStringList SplitConditions(const QString &s, int from, int to) const;
    static int FindCaseEnd(const QString &s, int pos, int rangeEnd);
    QString FormatCondition(const QString &condition, int indent, int depth);
    QString FormatJoinClause(const QString &s, int from, int to, int indent) const;
    static QString FormatSetOperator(const QString &s, int from, int to, int indent);
    QString FormatWithClause(const QString &s, int from, int to, int indent, int depth);
    QString FormatInsertList(const QString &s, int from, int to, int depth);
    static TOSQLFormatterEntryList SplitCase(const QString &text);
    QString FormatCase(const QString &text, int indent) const;

    // Helpers shared by both halves.
    static QString Blanks(int count);
    static void EndLine(QString &out);
    static void SeparateClause(QString &out);
    static bool IsLayoutBlank(QChar c);
    static QString TrimItem(QStringView text);
    static QString TrimLeftBlanks(QStringView text);
    static QString TrimRightBlanks(QStringView text);
    static int LiteralEnd(const QString &s, int pos);
    // Whether servers read the statement's code apart differently, so that
    // the layout cannot tell where its code goes on: a "#" outside literals,
    // quoted names and comments (a line comment to some servers, an
    // operator to others), or a backslash before a quote inside a literal
    // or double-quoted name (an escape to some servers, where the quote
    // then does not end it) in a statement whose literals such a server
    // closes all the same.
    static bool ReadDifferentlyByServers(const QString &s);
    static bool IsLineCommentAt(const QString &s, int pos);
    static bool IsBlockCommentAt(const QString &s, int pos);
    static bool IsRemLineAt(const QString &s, int pos);
    static bool SameWord(QStringView token, QStringView word);
    static bool StartsSubQuery(const QString &s, int parenPos);
};
