#pragma once

#include "core/text/CaseUtils.h"

#include <QString>

// Case change and normalisation of SQL text without a database. Pure
// functions: any thread, nothing kept between calls, linear cost (one keyword
// set lookup per word).

// The text with every keyword (sql/SQLKeywords.h) in KeywordCase and every
// other word in OtherCase; string literals (plain, national, alternative
// quoting, dollar-quoted bodies), double-quoted names and comments are left as
// written. A word is a run of letters, decimal digits and "_" (so "v$lock" is
// "v", "$", "lock"); other characters outside those parts get OtherCase. Case
// mapping never changes the length of the text.
// Raises "Unterminated parse state, string or comment." when the text ends
// inside a literal, quoted name or block comment (the end of a line comment is
// fine); nothing is returned then.
QString ChangeSQLCase(const QString &Text, TCaseChange KeywordCase, TCaseChange OtherCase);

// A statement reduced to a comparable form: comments and line breaks become
// single blanks, runs of blanks collapse, the ends are trimmed (see
// NormalizeSqlText in sql/GenSQLUtils.h). TrimSemicolon removes one trailing
// ";"; BlankOutStrings turns each literal into one blank; SkipRemLines drops
// REM lines; NoBlanks drops every blank and comment; CommaSpacing writes
// commas as ", ". Raises the literal and comment errors of core/text/QuotedRuns.h.
QString NormalizeSQL(const QString &Text, bool TrimSemicolon, bool BlankOutStrings, bool SkipRemLines,
                     bool NoBlanks, bool CommaSpacing);
