#pragma once

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QFlags>
#include <QHash>
#include <QKeyCombination>
#include <QList>
#include <QPointer>
#include <QString>

class TSynOzSQLSyn;
class TSynHighlighterAttributes;
class TSQLLexer;

// A place in the editor's text: a 1-based character column and a 1-based
// line. Columns count UTF-16 code units of the line (an astral character
// takes two), never the control's bytes.
struct TBufferCoord
{
    int Char = 1;
    int Line = 1;

    friend bool operator==(const TBufferCoord &, const TBufferCoord &) = default;
    friend bool operator<(const TBufferCoord &a, const TBufferCoord &b)
    {
        return a.Line < b.Line || (a.Line == b.Line && a.Char < b.Char);
    }
    friend bool operator<=(const TBufferCoord &a, const TBufferCoord &b) { return !(b < a); }
};

// One selection: where it was started and where the caret is. Empty when
// both are the same.
struct TEditorSelection
{
    TBufferCoord Anchor;
    TBufferCoord Caret;
    friend bool operator==(const TEditorSelection &, const TEditorSelection &) = default;
};

// The editor commands that key bindings and callers run (ExecuteCommand).
enum TSynEditorCommand {
    ecNone,
    ecLeft, ecRight, ecUp, ecDown, ecWordLeft, ecWordRight, ecLineStart, ecLineEnd,
    ecPageUp, ecPageDown, ecPageTop, ecPageBottom, ecEditorTop, ecEditorBottom,
    ecScrollUp, ecScrollDown,
    ecSelLeft, ecSelRight, ecSelUp, ecSelDown, ecSelWordLeft, ecSelWordRight,
    ecSelLineStart, ecSelLineEnd, ecSelPageUp, ecSelPageDown, ecSelPageTop, ecSelPageBottom,
    ecSelEditorTop, ecSelEditorBottom, ecSelectAll,
    ecSelColumnLeft, ecSelColumnRight, ecSelColumnUp, ecSelColumnDown,
    ecSelColumnPageUp, ecSelColumnPageDown,
    ecCaretsAtLineEnds, ecCancelSelections,
    ecGotoMarker0, ecGotoMarker1, ecGotoMarker2, ecGotoMarker3, ecGotoMarker4,
    ecGotoMarker5, ecGotoMarker6, ecGotoMarker7, ecGotoMarker8, ecGotoMarker9,
    ecSetMarker0, ecSetMarker1, ecSetMarker2, ecSetMarker3, ecSetMarker4,
    ecSetMarker5, ecSetMarker6, ecSetMarker7, ecSetMarker8, ecSetMarker9,
    ecPrevChange, ecNextChange,
    ecToggleMode, ecCopy, ecCut, ecPaste,
    ecDeleteChar, ecDeleteLastChar, ecDeleteWord, ecDeleteLastWord, ecDeleteBOL, ecDeleteEOL,
    ecUndo, ecRedo, ecLineBreak, ecTab, ecShiftTab,
    ecBlockIndent, ecBlockUnindent,
    ecUpperCase, ecLowerCase, ecTitleCase,
};

enum TSynEditorOption {
    eoAutoIndent = 0x1,
    eoDragDropEditing = 0x2,
    eoGroupUndo = 0x4,
    eoKeepCaretX = 0x8,
    eoTabIndent = 0x10,
    eoTabsToSpaces = 0x20,
    eoAccessibility = 0x40,
    // Home goes to the line's first non-blank character, and from there to
    // the line start; End goes after its last non-blank character, and from
    // there to the line end (each toggles between its two places).
    eoEnhanceHomeKey = 0x80,
    eoEnhanceEndKey = 0x100,
};
Q_DECLARE_FLAGS(TSynEditorOptions, TSynEditorOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSynEditorOptions)

enum TSynEditorScrollOption {
    eoHideShowScrollbars = 0x1,
    eoScrollPastEol = 0x2,
    eoShowScrollHint = 0x4,
};
Q_DECLARE_FLAGS(TSynEditorScrollOptions, TSynEditorScrollOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSynEditorScrollOptions)

// The bands of the gutter, left to right.
enum TGutterBand { gbMarks, gbLineNumbers, gbChanges, gbMargin };

// Marks drawn over text ranges.
enum TEditorIndicator {
    eiWordOccurrence,     // other places of the selected word
    eiMatchedBracket,     // a bracket and its partner
    eiUnmatchedBracket,   // a bracket without partner
    eiSearchResult,       // hits of a search
};

// A line's state in the change tracker.
enum TLineChange { lcNone, lcModified, lcSaved };

// The SQL editor control: QScintilla behind the program's own terms.
//
// Positions: every position this class takes or gives is a TBufferCoord (a
// 1-based UTF-16 column and a 1-based line) or, for CharIndex and
// CoordOfCharIndex, a 0-based UTF-16 index into Text(). This class is the one
// place that converts them to the control's byte positions. The inherited
// QsciScintilla API speaks byte positions and code-point indexes: code
// outside this class uses it only for what has no position in it (widget
// geometry, printing, zoom).
//
// Line ends: the text holds one line-end style, LineBreak() (CR LF after
// construction). SetText and LoadFromText turn every CR LF, LF and lone CR
// into it; LoadFromText first takes the style of the text's first line end,
// so a file keeps its own style when it is saved again.
//
// Columns beyond a line's end: the caret stays within the text (columns 1 to
// line length + 1); a column past the end is taken as the line end.
//
// Keys: the control runs its own key table (AddKeystroke): keys bound there
// run their command; any other key only types its text. The control's
// built-in key bindings are removed.
//
// Read-only: editing commands and typing change nothing while ReadOnly();
// SetText, LoadFromText and Clear still work (the program fills read-only
// output editors that way).
//
// Threads: UI thread only. Owned by its parent widget.
class TEditorControl : public QsciScintilla
{
    Q_OBJECT

public:
    explicit TEditorControl(QWidget *Parent = nullptr);
    ~TEditorControl() override;

    // ---- Text and lines
    QString Text() const;
    // Replaces the whole text as one undoable step; line ends become LineBreak().
    void SetText(const QString &Value);
    // As SetText, after taking the text's first line end as LineBreak(); the
    // undo list is cleared and the editor is not modified afterwards.
    void LoadFromText(const QString &Value);
    void Clear();
    // Lines of the text, at least 1 (an empty text is one empty line).
    int LineCount() const;
    // A line without its line end; empty outside 1..LineCount().
    QString LineText(int Line) const;
    int LineLength(int Line) const;
    // UTF-16 length of Text().
    int TextLength() const;
    QString LineBreak() const;
    // "\r\n", "\n" or "\r"; the present text is converted.
    void SetLineBreak(const QString &Value);

    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool Value) { setReadOnly(Value); }
    bool Modified() const;
    void SetModified(bool Value);
    void ClearUndo();

    // Painting is held while at least one update is open.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }
    // Changes between these two undo and redo as one step.
    void BeginUndoBlock();
    void EndUndoBlock();
    // A long run of edits: while at least one bulk edit is open, the control
    // sends no notice of each edit (QScintilla's accessibility layer counts the
    // text up to every edited position, which makes a run of many edits
    // quadratic in the text's length); SetSelText and ReplaceRange still mark
    // the lines they change. The last EndBulkEdit emits TextChanged once when
    // anything changed. Edits made by other means while a bulk edit is open
    // go untracked.
    void BeginBulkEdit();
    void EndBulkEdit();

    // ---- Positions
    TBufferCoord CaretXY() const;
    // Caret to the position (clamped to the text); the selection is dropped.
    void SetCaretXY(const TBufferCoord &Value);
    // The main selection, ordered; both the caret when nothing is selected.
    TBufferCoord BlockBegin() const;
    TBufferCoord BlockEnd() const;
    bool SelAvail() const;
    QString SelText() const;
    // Replaces the main selection (or inserts at the caret); caret after the text.
    void SetSelText(const QString &Value);
    // One selection from Anchor to Caret; the caret ends at Caret.
    void SetSelection(const TBufferCoord &Anchor, const TBufferCoord &Caret);
    // All selections, the main one first.
    QList<TEditorSelection> Selections() const;
    // Replaces all selections; the first becomes the main one. Ignored when empty.
    void SetSelections(const QList<TEditorSelection> &Value);
    int SelectionCount() const;

    // Text between two positions (ordered), line ends as in the text.
    QString TextRange(const TBufferCoord &Begin, const TBufferCoord &End) const;
    // Replaces the text between two positions (ordered); returns the position
    // after the new text.
    TBufferCoord ReplaceRange(const TBufferCoord &Begin, const TBufferCoord &End,
                              const QString &Value);

    // 0-based UTF-16 index into Text() and back; clamped to the text.
    int CharIndex(const TBufferCoord &Value) const;
    TBufferCoord CoordOfCharIndex(int Index) const;
    // The position clamped into the text.
    TBufferCoord ValidCoord(const TBufferCoord &Value) const;
    // The top-left pixel of the character cell at the position, in viewport
    // coordinates (it may lie outside the viewport when scrolled away).
    QPoint CoordToPoint(const TBufferCoord &Value) const;
    // Height of one text line in pixels.
    int LineHeightPixels() const;

    // The start and the end (one past) of the word at or just before the
    // position (letters, digits and "_"); both the position when there is none.
    TBufferCoord WordStart(const TBufferCoord &Value) const;
    TBufferCoord WordEnd(const TBufferCoord &Value) const;
    QString WordAtCursor() const;

    // First visible line (1-based) and first visible column (1-based, in
    // widths of a blank).
    int TopLine() const;
    void SetTopLine(int Value);
    int LeftChar() const;
    void SetLeftChar(int Value);
    int LinesInWindow() const;
    // Top left of the character cell at the position (clamped to the text),
    // in viewport pixels.
    QPoint PointOfCoord(const TBufferCoord &Value) const;
    void EnsureCursorPosVisible();
    // Caret to the position, as a running script follows its statements:
    // shown, the view scrolls to it at once; hidden, the caret is only
    // placed, and the column that up and down keep and the scroll that shows
    // it are settled when the control is shown or by SettleCaret(), so that
    // a run in a tab behind others lays out no line for each statement.
    void FollowCaret(const TBufferCoord &Value);
    // Settles a caret that FollowCaret placed while hidden; nothing else.
    void SettleCaret();

    // ---- Commands and keys
    void ExecuteCommand(TSynEditorCommand Command);
    void ClearKeystrokes();
    void AddKeystroke(QKeyCombination Key, TSynEditorCommand Command);
    // ecNone when the key is not bound.
    TSynEditorCommand CommandOfKey(QKeyCombination Key) const;

    TSynEditorOptions Options() const { return FOptions; }
    void SetOptions(TSynEditorOptions Value);
    TSynEditorScrollOptions ScrollOptions() const { return FScrollOptions; }
    void SetScrollOptions(TSynEditorScrollOptions Value);
    // Brackets the control's own matching knows (as pairs, "()[]{}" after construction).
    QString Brackets() const { return FBrackets; }
    void SetBrackets(const QString &Value) { FBrackets = Value; }
    // The partner of the bracket at the position among Brackets(), found by
    // nesting alone (quotes and comments are not looked at); false without one.
    bool MatchingBracket(const TBufferCoord &Value, TBufferCoord *Partner) const;

    // ---- Highlighter
    // The editor draws its text with the highlighter (shared, not owned; null
    // for plain text). The highlighter's changes restyle the editor.
    void SetHighlighter(TSynOzSQLSyn *Value);
    TSynOzSQLSyn *Highlighter() const { return FHighlighter; }
    // The attribute of the token at the position; null without highlighter,
    // outside the text, or for a token kind without attribute.
    TSynHighlighterAttributes *AttributeAt(const TBufferCoord &Value);

    // ---- Appearance
    void SetEditorFont(const QFont &Value);
    QFont EditorFont() const { return FFont; }
    // Invalid colours fall back to the palette's base and text colours.
    void SetEditorColors(const QColor &Background, const QColor &Foreground);
    QColor EditorColor() const { return FBackground; }
    QColor FontColor() const { return FForeground; }
    void SetSelectionColors(const QColor &Foreground, const QColor &Background);
    QColor SelectionBackground() const { return FSelBackground; }
    // 0 (transparent) to 255 (opaque).
    void SetSelectionOpacity(int Value);
    int SelectionOpacity() const { return FSelOpacity; }
    void SetRightEdge(int Column);  // 0: none
    void SetTabWidth(int Value);
    void SetWordWrap(bool Value);

    // ---- Gutter
    void SetGutterVisible(bool Value);
    bool GutterVisible() const { return FGutterVisible; }
    void SetGutterBandVisible(TGutterBand Band, bool Value);
    bool GutterBandVisible(TGutterBand Band) const;
    // The gutter's colours; the change band may take the editor's background.
    void SetGutterColors(const QColor &Background, const QColor &Foreground,
                         const QColor &Border);
    void SetChangeBandOnEditorColor(bool Value);
    bool ChangeBandOnEditorColor() const { return FChangeBandOnEditorColor; }
    // Pixel width of a band as drawn now (0 when hidden).
    int GutterBandWidth(TGutterBand Band) const;

    // ---- Bookmarks 0..9 (one line each)
    void SetBookmark(int Number, const TBufferCoord &Value);
    void ClearBookmark(int Number);
    bool GetBookmark(int Number, TBufferCoord *Value) const;

    // ---- Change tracker: lines changed since loading, and since saving
    TLineChange LineChange(int Line) const;
    // Changed lines become saved ones (called after the text was written).
    void MarkChangesSaved();
    void ClearChanges();

    // ---- Indicators over text ranges
    void SetIndicatorColor(TEditorIndicator Indicator, const QColor &Color, int Alpha);
    void AddIndicator(TEditorIndicator Indicator, const TBufferCoord &Begin,
                      const TBufferCoord &End);
    void ClearIndicator(TEditorIndicator Indicator);
    // Start and end of each range of the indicator, in text order.
    QList<TEditorSelection> IndicatorRanges(TEditorIndicator Indicator) const;

    // A standard beep (a refused action); observable through Beeped().
    void Beep();

signals:
    // Caret or selection moved, or the text changed.
    void StatusChanged();
    // The text changed.
    void TextChanged();
    void Beeped();

protected:
    // A key that types nothing is left to the window's shortcuts first; one
    // that no shortcut takes runs the editor's command for it, or, for a
    // standard edit key (copy, cut, paste, undo, redo, select all), that.
    bool event(QEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    TSynEditorCommand commandOfEvent(const QKeyEvent *Event) const;
    bool typesText(const QKeyEvent *Event) const;
    void enhancedLineEnd(bool Extend);
    long bytePos(const TBufferCoord &Value) const;
    TBufferCoord coordOf(long BytePos) const;
    long lineStartByte(int Line) const;
    long lineEndByte(int Line) const;
    QString normalizeLineEnds(const QString &Value) const;
    void caseCommand(TSynEditorCommand Command);
    void setBookmarkCommand(int Number);
    void gotoBookmarkCommand(int Number);
    void changeCommand(bool Forward);
    void caretsAtLineEnds();
    void cancelSelections();
    void applyColors();
    void applyGutter();
    // The change tracker's mark on the lines First to First + LinesAdded (0-based).
    void markLinesChanged(long First, long LinesAdded);
    // Inside a bulk edit: the lines an edit at BytePos that inserts Value changes.
    void noteBulkEdit(long BytePos, const QString &Value);
    void onModified(int Position, int ModificationType, const char *Text, int Length,
                    int LinesAdded, int Line);
    int indicatorNumber(TEditorIndicator Indicator) const;

    TSynOzSQLSyn *FHighlighter = nullptr;
    TSQLLexer *FLexer = nullptr;
    QHash<int, TSynEditorCommand> FKeys;  // QKeyCombination::toCombined()
    TSynEditorOptions FOptions;
    TSynEditorScrollOptions FScrollOptions;
    QString FBrackets = QStringLiteral("()[]{}");
    bool FCaretUnsettled = false;
    QFont FFont;
    QColor FBackground;
    QColor FForeground;
    QColor FSelForeground;
    QColor FSelBackground;
    int FSelOpacity = 255;
    QColor FGutterColor;
    QColor FGutterFontColor;
    QColor FGutterBorderColor;
    bool FGutterVisible = true;
    bool FBands[4] = {true, true, true, true};
    bool FChangeBandOnEditorColor = false;
    TBufferCoord FBookmarkCols[10];
    int FUpdateCount = 0;
    bool FLoading = false;
    int FBulkCount = 0;
    long FBulkSavedMask = 0;
    bool FBulkChanged = false;
    bool FForcedModified = false;
};
