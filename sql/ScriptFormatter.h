#pragma once

#include <QList>
#include <QString>

class TOSQLFormatter;
class TScriptParser;

// One change of a whole-script reformat: the characters [Begin, End) of the
// script (0-based) become Text.
struct TScriptFormatEdit
{
    qsizetype Begin = 0;
    qsizetype End = 0;
    QString Text;
    bool operator==(const TScriptFormatEdit &) const = default;
};

// The changes that lay out every statement of Script in place, as the query
// tab's reformat command makes them: the script is cut by Parser (its rule
// set, MySQL or GO mode, as the caller set it; its statement list is replaced)
// and each statement that Formatter formats and validates gets its laid-out
// text with LineBreak as line end and the blanks at its end removed, preceded
// by the line breaks that make an empty line before it when EmptyLineBetween
// is set and none stands there.
//
// What the statements mean never changes: a statement whose end would no
// longer meet its delimiter (a line comment that would swallow it, a
// delimiter that would join a comment opener) keeps a line break at its end,
// or stays as it was; under the MySQL rules a statement that the layout
// would read otherwise than the client (a "#" comment, a backquoted name, a
// backslash escape, versioned code or a hint, "--" before a name) stays as it
// was; a statement whose text would stay the same gets no
// change, so formatting a formatted script changes nothing. A statement that
// the parser could not close (an unclosed literal or comment) stays as it was.
//
// The changes come from the last statement to the first, so each one can be
// applied to the text the previous ones left. Any thread; linear in the script
// per statement's length.
QList<TScriptFormatEdit> FormatScriptStatements(TScriptParser &Parser, const QString &Script,
                                                TOSQLFormatter &Formatter, bool EmptyLineBetween,
                                                const QString &LineBreak);

// Text with every line end (CR LF, LF, lone CR) written as LineBreak, except
// those inside string literals and quoted names, which are part of a value.
QString WithLineBreak(QString Text, const QString &LineBreak);

// Script with Edits applied in their order.
QString ApplyScriptFormatEdits(QString Script, const QList<TScriptFormatEdit> &Edits);
