#pragma once

#include "core/text/CaseUtils.h"

#include <QChar>
#include <QString>
#include <QStringList>

// The texts the SQL builder panel writes: keywords and names pasted into an
// editor, the statements it composes for a table, tips, and the small rules
// of its alias edit and splitters. Pure functions of their arguments.
//
// Line breaks in the results are CR LF; the caller turns them into the line
// end of the editor that receives them (ToEditorLineBreak).
//
// The "previous character" arguments are the character before the caret as
// the editor adapter gives it (GetCharNearCaret with offset -1): a null QChar
// on an empty line.

// The keyword as pasted. With SmartFormat: "from", "where", "order by" and
// "and" (any case) get CR LF in front, every keyword one blank behind, and a
// blank in front unless the keyword is "select", "*", "delete", "update" or
// "insert" or the previous character is a blank. The result is then cased.
QString KeywordPasteText(const QString &AKeyword, QChar APrev, bool ASmartFormat, TCaseChange ACase);

// What is put in front of a name pasted from a list. AFromList: the source
// is the object or the detail list (not a popup item). AAtTextStart: the
// caret is at the very start of the text, or there is a selection (nothing
// is put in front then).
QString IdentifierPastePrefix(const QString &AText, QChar APrev, bool ASmartFormat, bool AFromList,
                              bool AAtTextStart);

// Only "#", "$", "0"-"9", "A"-"Z", "_" and "a"-"z" of a column name, in
// order: "\"Order Date\"" gives "OrderDate".
QString BindNameOf(const QString &AColumnName);

// The bind names of a sample insert or update, one per column name: each
// BindNameOf, made a name a parameter marker takes whole (one that does not
// begin with a letter or "_" gets a "p" in front, an empty one "p" and the
// column's position) and told apart from the ones before it ignoring case,
// as markers are ("_2", "_3", ... after a repeated one), so that every
// column gets a value of its own.
QStringList BindNamesOf(const QStringList &AColumnNames);

// "select" + CR LF + two blanks per name, joined by ", ", CR LF, "from " +
// the object, " " + the alias when it is not empty, ";". The sample full
// select and the query of the selected columns.
QString SelectStatementText(const QStringList &ANames, const QString &AObject, const QString &AAlias);
// "insert into <o>" CR LF "  (a, b)" CR LF "values" CR LF "  (:a, :b);".
QString InsertStatementText(const QStringList &ANames, const QString &AObject);
// "update <o> set" then per name CR LF "  name = :bind", joined by ",",
// then CR LF "where ...;".
QString UpdateStatementText(const QStringList &ANames, const QString &AObject);
// "  " + the names joined by ",", CR LF and two blanks; empty for no names.
QString NamesWithLineBreaks(const QStringList &ANames);

// The alias of a column name as displayed: its first part when the name
// splits at "." (a dot inside the server's identifier quotes AQuoteDelim,
// one character or an opening and a closing one, does not count) into more
// than one part; else empty.
QString AliasOfColumnName(const QString &AName, const QString &AQuoteDelim = QStringLiteral("\""));
// The names with their first APrefixLength characters removed (the alias
// and its dot); the names themselves for a length of 0.
QStringList WithoutAliasPrefix(const QStringList &ANames, int APrefixLength);

// "Comment: " + the comment, a comment longer than 500 characters cut to
// its first 490 and "..."; empty for an empty comment.
QString CommentTip(const QString &AComment);

// Whether the alias edit takes a typed character: while empty only the
// letters A-Z and a-z; afterwards also "$", the digits and "_".
bool AliasCharAccepted(QChar AChar, bool AEditEmpty);

// The splitter shares as the panel opens: the keyword grid's stored share
// (below 5 becomes 25) and the object list's (below 5 or from 96 up becomes
// 50).
int KeywordShareFromStored(int AStored);
int ObjectShareFromStored(int AStored);

// The keywords of the grid, cased, in grid order (row by row, left to
// right); the grid has (count + 1) / 2 rows of two.
QStringList KeywordGridTexts(const QStringList &AKeywords, TCaseChange ACase);

// Every CR LF of AText as ALineBreak.
QString ToEditorLineBreak(const QString &AText, const QString &ALineBreak);
