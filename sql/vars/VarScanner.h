#pragma once

#include "platform/Exception.h"
#include "sql/GenSQLUtils.h"

#include <QList>
#include <QString>

// Finds the substitution references of a statement: "&name" or "&&name",
// where a name is a run of ASCII letters, digits and "_".
//
// Rules of the scan (its own, not the statement scanner's):
// - "--" comments (to the line end) and "/* */" comments are passed over and
//   never hold references; "/*/" does not close its own comment.
// - References are live inside '...', "..." and Q'd...c' literals too, and a
//   Q' opens a literal wherever it stands in plain text (also inside a word).
// - A backslash right before "&" makes that "&" ordinary text.
// - An "&" (or "&&") without a name after it is ordinary text.
// - Rules may name the engine's own reading (scMySqlSyntax, scPostgreSqlSyntax
//   of sql/GenSQLUtils.h), so that a text the script parser read whole is
//   read whole here too: under the MySQL rules backslash escapes in '...' and
//   "...", `...` names and "#" comments, and no q-literals; under the others
//   $$...$$ and $tag$...$tag$ literals (references live inside; not with
//   scNoDollarQuotes, for texts that are no SQL), and under
//   PostgreSQL's nested block comments and E'...' strings with backslash
//   escapes. With scLineLiterals (the free text of PROMPT, PAUSE and HOST) a
//   quote opens a literal only where the same quote closes on its own line.
//
// Errors raise EVarManagerError: "Unterminated /* */ style comment.",
// "Unterminated single quote string literal.", "Unterminated double quote
// string literal.", "Unterminated q' type string literal.", "Unterminated
// dollar-quoted string.", "Unterminated backquoted name.".
// A pure function: any thread, linear in the length of the text.

class EVarManagerError : public Exception
{
public:
    using Exception::Exception;
};

// One reference. Pos is the 1-based position of its first "&"; Length counts
// the ampersands and the name (not a "." that follows).
struct TVarRef
{
    int Pos = 0;
    int Length = 0;
    QString Name;
    bool Double = false;

    bool operator==(const TVarRef &) const = default;
};

QList<TVarRef> ScanVarRefs(const QString &Text, TSqlScanOptions Rules = {});
