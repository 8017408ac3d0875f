#pragma once

#include <QString>
#include <QStringList>

// The words of a script command that names files (SPOOL, EXPORT), read so
// that a file name is one word whole: "/tmp/out/e2.csv" or "my-file.v2.csv"
// is one word, not the SQL tokens it would split into.
//
// Words are separated by blanks and line breaks (characters at or below
// U+0020). A word that begins with a single or double quote runs to its
// closing quote (a doubled quote inside belongs to it) and is kept with its
// quotes; any other word runs to the next separator. A "--" or "/*" at the
// start of a word begins a comment, which is passed over; inside a word they
// are part of it. Semicolons that end the text are not part of the last word.
//
// A word that cannot be taken whole raises: a quote inside an unquoted word
// or right after a closing quote ("it's.csv", "'a'b"), an unclosed quote or
// comment. So a name is never cut short and the command never writes a file
// other than the one named. Pure function; any thread.
//
// Raises EScriptError (seError) with BadlyFormedText; Exception
// "Unterminated /* */ style comment." for an unclosed comment.
QStringList SplitFileCommandWords(const QString &Text, const QString &BadlyFormedText);
