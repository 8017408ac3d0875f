#pragma once

#include <QStringView>

// Whether two SQL texts say the same thing once layout and letter case are
// set aside: the check a formatter's output must pass before it replaces the
// text it came from.
//
// Both texts are cut into tokens and the two sequences must be equal. Blanks
// (tab, line feed, vertical tab, form feed, carriage return, space) only
// separate tokens. A token is
//   - a word: a run of name characters (# $ 0-9 A-Z _ a-z), dots and
//     characters above U+007F other than the no-break space, with the sign and
//     digits of a number's exponent ("1e-5"), a bind or substitution prefix
//     before it (":x", "&x", "@x") and a quoted literal right after it
//     (N'x', E'x', X'0F');
//   - a string literal (plain, q'...', dollar-quoted) or a double-quoted
//     name, compared exactly;
//   - a comment, compared exactly ("--" comments without their line end and
//     trailing blanks), and a REM line before the first word, likewise;
//   - a run of operator characters (+ - * / < > = ~ ! @ % ^ & | ` ? :);
//   - any other character on its own (parentheses, comma, ";", the no-break
//     space, control characters).
// Outside literals, quoted names and comments the letter case does not count
// (a case change of keywords or names is layout here). Commas mixed with the
// comments that follow them count as standing after those comments, so
// moving a list's comma from before a comment to after it changes nothing.
//
// False when either text holds a literal, quoted name or block comment that
// never ends. Linear in the texts' length, no allocation per token; any
// thread.
bool SameSqlTokens(QStringView A, QStringView B);
