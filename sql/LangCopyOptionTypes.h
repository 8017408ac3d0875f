#pragma once

#include "sql/GenSQLUtils.h"

#include <QString>
#include <QStringList>

// Language styles for copying SQL as string literals of a programming
// language and pasting such program text back as SQL. Pure text routines,
// no state; any thread.

// How a string delimiter inside the copied text is escaped.
enum TEscaping {
    lceDouble,   // the delimiter is doubled
    lceCStyle,   // a backslash is doubled, then the delimiter gets a backslash in front
    lceNone,     // nothing is escaped
};

// "Double Delimiter", "C-Style Escaping", "None": display and stored names,
// in the order of TEscaping.
const QStringList &EscapingNames();
// The member named `name` (exact); false when none is.
bool EscapingFromName(const QString &name, TEscaping &escaping);
QString EscapingName(TEscaping escaping);

// The text with every line comment that another line follows made a block
// comment ("/*" + its text + "*/"; see below): the copied lines become one
// string joined by blanks, in which a line comment would take in the lines
// after it (a DELETE losing its WHERE). So is MySQL's "--" without a blank
// after it, a comment only where a line starts. Literals, quoted names and comments
// are read as the session's engine reads them (`rules`: scMySqlSyntax with
// its backslash escapes, "#" comments and "--" before a blank only;
// scPostgreSqlSyntax with E'...' strings and nested block comments; none:
// the standard rules), and a dollar-quoted body as SQL of its own, as a
// routine's body is read. A "*/" or "/*" in the comment's text is parted by
// a blank. (In MySQL's versioned code, /*! ... */, a MySQL server reads a
// block comment as one.) Text after a literal or comment that never closes
// is left as it is.
QString LangCopyCloseLineComments(const QString &text, TSqlScanOptions rules = {});

// One language style.
struct TLangOptions
{
    QString LangName;
    QString StringDelim;        // up to 3 characters as the dialog edits it
    QString LineContinuation;   // up to 20 characters as the dialog edits it
    TEscaping Escaping = lceCStyle;

    TLangOptions() = default;
    TLangOptions(const QString &langName, const QString &stringDelim, const QString &lineContinuation,
                 TEscaping escaping)
        : LangName(langName), StringDelim(stringDelim), LineContinuation(lineContinuation), Escaping(escaping)
    {
    }
};

// A text as lines: line breaks are CR LF, LF or a lone CR; a break at the
// very end starts no further line, and an empty text has no lines.
QStringList LangCopyTextLines(const QString &text);

// One line escaped by the style, after its trailing blanks (every character
// up to U+0020) are removed. An empty delimiter escapes no delimiter. In a
// style whose strings expand variables (see below) a "$" is escaped too.
QString LangCopyEscapeLine(const QString &line, const TLangOptions &options);

// Whether the style's strings read "$" as the start of a variable: double
// quotes with C-style escapes, joined by "." (PHP's and Perl's join).
bool LangCopyExpandsVariables(const TLangOptions &options);

// Lines as literals: each escaped, then the last one D + line + D and every
// other one D + line + " " + D + continuation.
QStringList LangCopyWrapLines(const QStringList &lines, const TLangOptions &options);

// One line of program text back as SQL, the reverse of the two above: the
// line is trimmed at both ends, unescaped (C style: backslash + D becomes D,
// backslash + "$" "$" where the style escapes it, then two backslashes one;
// double: after a leading D is taken off, D D becomes D), loses a leading D, is cut
// before the last D it still holds (the closing delimiter and the
// continuation behind it) and loses its trailing blanks. A line that never
// was a literal comes through trimmed and, where it holds a D, cut.
QString LangCopyUnwrapLine(const QString &line, const TLangOptions &options);

// The program text of a copy, line by line: the SQL with its line comments
// closed under `rules` (LangCopyCloseLineComments), as lines, wrapped.
QStringList LangCopyProgramLines(const QString &sql, const TLangOptions &options, TSqlScanOptions rules = {});

// The SQL lines of pasted program text: each line unwrapped.
QStringList LangCopySqlLines(const QString &programText, const TLangOptions &options);
