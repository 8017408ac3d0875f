#pragma once

#include "sql/editor/EditorControl.h"

#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;
class TEncoding;
class TSynOzSQLSyn;

// The shared configuration and editing commands of the program's SQL editors,
// as routines over an editor control (sql/editor/EditorControl.h). They keep
// no state of their own but the one shared SQL highlighter.
//
// Positions are editor coordinates (TBufferCoord: 1-based UTF-16 column and
// line). Where a routine speaks of a character index, it is a UTF-16 index
// into the editor's text, counted as the routine says.
//
// Editing commands leave a read-only editor as it is. Positions outside the
// text give 0, false or no change; nothing here raises but the file routines.
//
// UI thread only.

// ---- Shared highlighter

// The one SQL highlighter of the program, in the Oracle dialect, created on
// first use and living until the program ends.
TSynOzSQLSyn *GetSharedSQLHighlighter();
// Gives the editor the shared highlighter.
void AssignSQLHighlighter(TEditorControl &Editor);
// The user's added keywords: each word beginning with "-" goes, without the
// hyphen, to the shared highlighter's words to ignore, every other word to its
// function names (drawn as keywords). Earlier added words are dropped.
void SetHighlighterAddedKeywords(const QStringList &Words);

// ---- Set-up and appearance

// A script editor: editing options, scroll options, brackets "()[]{}", no
// folding or indent guides, selection opacity 115, and the script editor's
// key table (Shift+Backspace deletes one character).
void SetupScriptEditor(TEditorControl &Editor);
// A read-only style output editor: fewer options, tab width 2, no right edge,
// no word wrap, and the output key table (Shift+Backspace deletes to the line
// start, no column selection or change navigation).
void SetupOutputEditor(TEditorControl &Editor);

// With no flag the gutter is hidden; with the change tracker alone it shows
// only the change bar, on the editor's background; otherwise marks, line
// numbers and change bar follow their flags and the margin band shows.
void SetEditorGutter(TEditorControl &Editor, bool ShowBookmarks, bool ShowLineNumbers,
                     bool ShowChangeTracker);

// Colours from the active visual theme's palette: editor, text, gutter,
// selection; selection opacity 255 on a dark theme and 115 otherwise.
void ApplyEditorStyleColors(TEditorControl &Editor);
void ApplySelectionOpacity(TEditorControl &Editor);
// The word-occurrence marks: the selection background with opacity 0.15
// without theme, 0.3 on a light and 0.6 on a dark theme.
void RegisterWordIndicatorSpec(TEditorControl &Editor);

// ---- Word occurrences

enum TFindAllOption { faoBackwards = 0x1, faoMatchCase = 0x2, faoWholeWord = 0x4 };
Q_DECLARE_FLAGS(TFindAllOptions, TFindAllOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFindAllOptions)

// 1-based start positions of all matches of a plain pattern in the text, in
// text order (reversed with faoBackwards). Matches do not overlap. A whole
// word has no letter, digit or "_" just before or after it. Empty pattern:
// none.
QList<int> FindAllInText(const QString &Pattern, const QString &Text, TFindAllOptions Options);

// True when the text holds a letter or decimal digit and no blank
// (U+0009-U+000D, U+0020, U+00A0) and no surrogate.
bool IsSingleWordText(const QString &Text);

// The other places on one line of the selected word (whole word, letter case
// ignored), as ranges; none when the editor's painting is held, nothing is
// selected or the selection is not a single word. A match that starts inside
// the selection is left out.
QList<TEditorSelection> GetWordOccurrenceIndicators(TEditorControl &Editor, int Line);
// Replaces the word-occurrence marks with those of the lines First to Last
// (the editor calls it for its visible lines when the view or selection changes).
void HighlightWordOccurrences(TEditorControl &Editor, int First, int Last);

// ---- Editing commands

// lower -> Title -> UPPER -> lower, judged by the ASCII letters of the
// selection, or of the word at the caret when nothing is selected; text
// without letters is left alone, and so are several carets when any of them
// has no selection. One undo step; the view does not scroll.
void CycleSelectionCase(TEditorControl &Editor);

// Puts Prefix in front of each selected line (the selection widened to whole
// lines; a selection ending in column 1 leaves that line out) and selects the
// lines. One undo step.
void CommentSelectedLines(TEditorControl &Editor, const QString &Prefix);
// Removes Prefix where a selected line begins with it, in column 1 only.
void UncommentSelectedLines(TEditorControl &Editor, const QString &Prefix);

void EditorBlockIndent(TEditorControl &Editor);
void EditorBlockUnindent(TEditorControl &Editor);

// Selects the word at the caret: from its start to its end, caret at the end.
void SelectWordAtCaret(TEditorControl &Editor);

// Empties the editor (undo list too), line break CR LF; writable with the flag.
void ResetEditor(TEditorControl &Editor, bool MakeWritable);

// Reads the whole device from its position, in Encoding (null: by its
// byte-order mark, else ANSI); a leading byte-order mark of the encoding is
// skipped. The text replaces the editor's, its first line end becomes the
// editor's line break, the undo list is cleared and the editor is not
// modified. Raises EReadError when the device cannot be read.
void LoadEditorFromStream(TEditorControl &Editor, QIODevice &Stream, const TEncoding *Encoding);

// Writes the editor's text, with the encoding's byte-order mark when it has
// one, through a temporary file that replaces FileName only when every byte
// is written: a failure never destroys the file that was there. Raises
// EEncodingError (nothing written) when the text cannot be written in the
// encoding, EFCreateError / EWriteError on file errors. On success the
// change tracker's changed lines become saved lines; Modified() is the
// caller's to clear.
void SaveEditorToFile(TEditorControl &Editor, const QString &FileName, const TEncoding *Encoding);

// ---- Brackets

// Caret to the partner (among "()[]{}<>", by nesting) of the bracket at the
// caret, or just before it, and into view.
void GotoMatchingBracket(TEditorControl &Editor);
// Selects the innermost bracketed part around the caret (or around the
// selection's start): from its "(", "[" or "{" to after the partner, caret at
// the opening bracket. Without one nothing changes.
void SelectToMatchingBracket(TEditorControl &Editor);
// The partner of the bracket of "()[]{}" at Pos, skipping brackets inside
// single-quoted strings, double-quoted names and block comments, and the rest
// of a line after two hyphens outside those. Pos and the result are 1-based
// indexes into the editor's text (CharIndex + 1). 0 when no partner is found
// before TimeLimitMs has passed (checked before each line), -1 when Pos holds
// no such bracket.
int FindMatchingBracketPos(TEditorControl &Editor, int Pos, int TimeLimitMs);
// Marks the bracket just before the caret (else at it) and its partner with
// the matched-bracket indicator, or the bracket alone with the unmatched one.
// A bracket drawn as comment or string beeps and marks nothing. Old marks go.
void HighlightMatchingBrackets(TEditorControl &Editor, int TimeLimitMs);

// ---- Caret and positions

// "25": line 25, column kept; "7,25": column 7 of line 25; a part that is no
// number keeps the current line or column.
void GotoLineFromText(TEditorControl &Editor, const QString &Text);
// A negative line or column means the current one; the target is clamped
// into the text. The caret moves when the target differs, and is made visible.
void GotoLineCol(TEditorControl &Editor, int Line, int Column);
void EnsureCaretVisible(TEditorControl &Editor);
void MoveCaretToLastLine(TEditorControl &Editor);

TBufferCoord EditorStartCoord();
// One past the last character of the last line; (1, 1) when empty.
TBufferCoord EditorEndCoord(TEditorControl &Editor);
// Moves the position by Count characters, a line break counting two whatever
// the editor's line break (a move ending inside a line break ends at the next
// line's start, backwards at the previous line's end). False, with the
// position at the text end (start), when that is reached first.
bool AdvanceBufferCoord(TEditorControl &Editor, TBufferCoord &Pos, int Count);
bool RetreatBufferCoord(TEditorControl &Editor, TBufferCoord &Pos, int Count);
// The UTF-16 unit at the position; QChar() outside the text or at a line end.
QChar CharAtBufferCoord(TEditorControl &Editor, const TBufferCoord &Pos);
// The unit at the caret column plus Offset on the caret line; the line's last
// one when that column is outside the line; QChar() for an empty line.
QChar GetCharNearCaret(TEditorControl &Editor, int Offset);
QString GetEditorWordAtCursor(TEditorControl &Editor);
QString GetCaretLineText(TEditorControl &Editor);
bool EditorHasSelection(TEditorControl &Editor);
// UTF-16 length of the text, line breaks at the editor's line-break length.
int GetEditorTextLength(TEditorControl &Editor);
// The position of a 0-based character index, a line break counting two (CR LF);
// an index on a line break gives that line's end, one past the text its end.
TBufferCoord EditorCharIndexToRowCol(TEditorControl &Editor, int Index);
// True when the editor has a highlighter and the position is drawn as comment
// or string.
bool IsInCommentOrString(TEditorControl &Editor, const TBufferCoord &Pos);

struct TEditorViewState
{
    int TopLine = 1;
    int LeftChar = 1;
    TBufferCoord Caret;
    TBufferCoord BlockBegin;
    TBufferCoord BlockEnd;
};
TEditorViewState GetEditorViewState(TEditorControl &Editor);
// Restores caret, selection, left column and top line, in that order.
void SetEditorViewState(TEditorControl &Editor, const TEditorViewState &State);

QList<TEditorSelection> SaveEditorSelections(TEditorControl &Editor);
void RestoreEditorSelections(TEditorControl &Editor, const QList<TEditorSelection> &Selections);
