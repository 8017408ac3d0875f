#pragma once

#include <QString>

// The text work of the multi-line replace command: every occurrence of a
// text that may span several lines is replaced, in the editor's line ends.
// Widget-free and pure; cost linear in the text (one copy of it).

struct TMultiLineReplaceInput
{
    QString Text;          // the editor's whole text, or its selected text
    bool OnlySelection = false;
    QString FindText;      // as typed (any line ends)
    QString ReplaceWith;   // as typed (any line ends)
    bool CaseSensitive = false;
    QString LineBreak = QStringLiteral("\n");   // the editor's line end
};

struct TMultiLineReplaceResult
{
    QString Text;          // what replaces the editor's text or selection
    int Count = 0;         // occurrences replaced
};

// The find and replacement texts take the editor's line ends. Without
// OnlySelection the text is processed as its lines each followed by a line
// end (so a find text ending in a line break matches at the last line); the
// line end added after the last line is removed again when it is still
// there, so a replace that matched nothing changes nothing. An empty find
// text replaces nothing.
TMultiLineReplaceResult MultiLineReplace(const TMultiLineReplaceInput &Input);

// Every CR LF, LF and lone CR of the text becomes LineBreak.
QString WithLineBreaks(const QString &Text, const QString &LineBreak);
