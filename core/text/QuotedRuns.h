#pragma once

#include <QChar>
#include <QString>

// The lowest layer of SQL text scanning: stepping over (or reading) a run in a
// quote character, an SQL string literal, a block comment and the rest of a
// line. These routines know nothing of statements or keywords.
//
// String literal forms (letters N and Q in either case):
//   'a''b'        plain: a doubled quote stands for one
//   N'abc'        national: as plain
//   Q'd...c'      alternative quoting: c is ')' for '(', '>' for '<', ']' for
//                 '[', '}' for '{', else d itself; the closer is c followed by '
//   NQ'd...c'     national alternative quoting: as alternative quoting
//
// Pointer forms take a position P into a text and the text's end E (one past
// the last character; for a QString, constData() + size()). They never read at
// or beyond E, so an embedded NUL is an ordinary character and a text cut short
// raises instead of being read past. A null P is "no text". The reading forms
// advance the position they are given.
//
// Index forms take a text and a 1-based position that they move.
//
// A line end is CR LF, LF or a lone CR; CR LF counts as one.
//
// Errors raise Exception with these messages:
//   "Unterminated single-quoted string" / "Unterminated double-quoted string" /
//   "Unterminated qualified string" (any other quote character),
//   "Unterminated Oracle q' type string.", "Unterminated /* */ style comment.".
// No routine changes its input. All are stateless and thread-safe; cost is
// linear in the characters passed over.

// P when P is null, at E or not on Quote; otherwise the position just after the
// closing quote, a doubled quote counting as one character of the run.
const QChar *SkipQuotedRun(const QChar *P, const QChar *E, QChar Quote);

// The run SkipQuotedRun passes over, quotes included and doubled quotes left as
// written; empty (P unchanged) when no run starts at P.
QString ReadQuotedRun(const QChar *&P, const QChar *E, QChar Quote);

// The position just after a literal of one of the four forms starting at P, or
// P itself when none does (an N or Q not followed by a quote is no literal).
const QChar *SkipSQLStringLiteral(const QChar *P, const QChar *E);

// The literal SkipSQLStringLiteral passes over, as written; empty when none.
QString ReadSQLStringLiteral(const QChar *&P, const QChar *E);

// P stands on the Q of an alternative-quoting literal (Q, quote, delimiter).
// Returns the position just after its closing quote. The delimiter is the third
// character and the closer is searched from the fourth on; text that ends
// before a delimiter or closer raises "Unterminated Oracle q' type string.".
const QChar *SkipQQuotedLiteral(const QChar *P, const QChar *E);

// P stands on a slash-star. Returns the position just after the next
// star-slash searched from the third character on (so "/*/" is not closed).
const QChar *PassBlockComment(const QChar *P, const QChar *E);

// The position just after the next line end, or E when none follows.
const QChar *PassLineEnd(const QChar *P, const QChar *E);

// The comment from the slash-star at P up to and including its star-slash
// (searched from the third character on); P moves past it. Empty for null P.
QString ReadBlockComment(const QChar *&P, const QChar *E);

// The text from P up to and including the next line end, or to E. At E (or for
// a null P) the result is empty and P does not move.
QString ReadToLineEnd(const QChar *&P, const QChar *E);

// Pos becomes the position just after the first star-slash found from Pos on.
// When Pos stands on a slash-star the search starts after it, as for
// PassBlockComment. Nothing happens for an empty text.
void SkipBlockCommentAt(const QString &Text, qsizetype &Pos);

// Pos becomes the position just after the first line end found from Pos on, or
// 0 when none follows (callers take 0 as the end of the text). Nothing happens
// for an empty text.
void SkipToLineEndAt(const QString &Text, qsizetype &Pos);
