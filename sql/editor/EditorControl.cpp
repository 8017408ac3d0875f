/*
 * Wraps a Scintilla control behind an interface of 1-based lines and columns, where a column
 * counts UTF-16 code units while the control counts UTF-8 bytes; bytePos translates coordinates on
 * the way in and coordOf on the way out. A key press is looked up in the key table and carried out
 * by ExecuteCommand, as one Scintilla message or as a command composed here. Edits come back
 * through the control's modification notice to onModified, which emits TextChanged and marks the
 * changed lines. Between BeginBulkEdit and EndBulkEdit that notice is muted, so the edit methods
 * report to noteBulkEdit and a single signal follows at the end. Fonts, colours and gutter
 * settings are kept in fields, and applyColors and applyGutter push them to the control again
 * after a change.
 */
#include "sql/editor/EditorControl.h"

#include "core/io/EncodingMngr.h"
#include "sql/editor/SQLLexer.h"
#include "sql/editor/SynHighlighterSQL.h"

#include <QApplication>
#include <QKeyEvent>
#include <QRegularExpression>

#include <algorithm>

using B = QsciScintillaBase;

namespace {

// Marker numbers: bookmarks 0..9 take 0..9.
constexpr int MarkModified = 20;
// Both change markers lie above the bookmarks' 0..9 and below 25, where Scintilla's folding
// markers begin. A marker's number is also its bit in the masks below.
constexpr int MarkSaved = 21;
// Bits 0 to 9, one for each bookmark marker.
constexpr int BookmarkMask = 0x3FF;
constexpr int ChangeMask = (1 << MarkModified) | (1 << MarkSaved);

// Scintilla draws its margins from left to right by number, so these values also fix the order on
// screen.
constexpr int MarginMarks = 0;
constexpr int MarginNumbers = 1;
constexpr int MarginChanges = 2;
constexpr int MarginBlank = 3;

// Added to a TEditorIndicator value by indicatorNumber. Scintilla leaves indicators 0 to 7 to
// lexers, so the numbers from 20 up do not collide with them.
constexpr int FirstIndicator = 20;

// Margin widths are in pixels.
constexpr int MarksWidth = 16;
constexpr int ChangesWidth = 4;

// The document's UTF-8 bytes as text. QString::fromUtf8 would drop a U+FEFF
// at their start, which is text here (the file's own mark was taken off when
// it was loaded); the encoding's decoder keeps it.
QString documentText(const char *Bytes, qsizetype Length)
{
    // The view points straight into the control's buffer, which stays valid only until the next
    // change of the text; it must be decoded at once and not kept.
    return TEncoding::UTF8NoBOM()->decode(QByteArrayView(Bytes, Length));
}
constexpr int BlankWidth = 4;

} // namespace

TEditorControl::TEditorControl(QWidget *Parent) : QsciScintilla(Parent)
{
    // The byte conversions below rely on the buffer holding UTF-8.
    SendScintilla(SCI_SETCODEPAGE, (unsigned long)SC_CP_UTF8);
    // Scintilla keeps a UTF-16 index of line starts only when asked to. TextLength, CharIndex and
    // CoordOfCharIndex query that index and need it allocated first.
    SendScintilla(SCI_ALLOCATELINECHARACTERINDEX, (unsigned long)SC_LINECHARACTERINDEX_UTF16);
    SendScintilla(SCI_SETEOLMODE, (unsigned long)SC_EOL_CRLF);
    // Drops the control's built-in key bindings, so that keys act through the table filled by
    // AddKeystroke and the standard keys of keyPressEvent.
    SendScintilla(SCI_CLEARALLCMDKEYS);
    SendScintilla(SCI_SETMULTIPLESELECTION, 1ul);
    SendScintilla(SCI_SETADDITIONALSELECTIONTYPING, 1ul);
    // With several carets, a paste goes in at each of them and not only at the main one.
    SendScintilla(SCI_SETMULTIPASTE, (unsigned long)SC_MULTIPASTE_EACH);
    // The horizontal scroll range grows with the widest line shown, from
    // nothing: no scroll bar until a line is wider than the view.
    SendScintilla(SCI_SETSCROLLWIDTH, 1ul);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1ul);
    // The lines on screen keep their layouts from one paint to the next: a
    // view that follows a running script is painted every frame.
    SendScintilla(SCI_SETLAYOUTCACHE, (unsigned long)SC_CACHE_PAGE);
    setUtf8(true);
    setBraceMatching(NoBraceMatch);
    setFolding(NoFoldStyle);
    setIndentationGuides(false);

    // The palette supplies the starting values; the colour and font setters replace them later.
    FFont = font();
    FBackground = palette().color(QPalette::Base);
    FForeground = palette().color(QPalette::Text);
    FSelBackground = palette().color(QPalette::Highlight);
    FSelForeground = palette().color(QPalette::HighlightedText);
    FGutterColor = palette().color(QPalette::Button);
    FGutterFontColor = FForeground;
    FGutterBorderColor = palette().color(QPalette::Mid);

    // Margins: marks, line numbers, change bar, a blank strip before the text.
    SendScintilla(SCI_SETMARGINTYPEN, (unsigned long)MarginMarks, long(SC_MARGIN_COLOUR));
    // A margin's mask selects the markers it shows: here the bookmarks, in the change margin the
    // two change markers, and none in the other two.
    SendScintilla(SCI_SETMARGINMASKN, (unsigned long)MarginMarks, long(BookmarkMask));
    SendScintilla(SCI_SETMARGINTYPEN, (unsigned long)MarginNumbers, long(SC_MARGIN_NUMBER));
    SendScintilla(SCI_SETMARGINMASKN, (unsigned long)MarginNumbers, 0l);
    SendScintilla(SCI_SETMARGINTYPEN, (unsigned long)MarginChanges, long(SC_MARGIN_COLOUR));
    SendScintilla(SCI_SETMARGINMASKN, (unsigned long)MarginChanges, long(ChangeMask));
    SendScintilla(SCI_SETMARGINTYPEN, (unsigned long)MarginBlank, long(SC_MARGIN_COLOUR));
    SendScintilla(SCI_SETMARGINMASKN, (unsigned long)MarginBlank, 0l);
    // The markers' symbols follow their bands (applyGutter).
    SendScintilla(SCI_MARKERSETBACK, (unsigned long)MarkModified, QColor(0xF0, 0xD0, 0x30));
    SendScintilla(SCI_MARKERSETBACK, (unsigned long)MarkSaved, QColor(0x40, 0xB0, 0x40));

    // Every indicator is drawn under the text. The outline strength is fixed here, while the
    // fill's colour and strength come from SetIndicatorColor.
    for (int i = eiWordOccurrence; i <= eiSearchResult; ++i) {
        const unsigned long n = (unsigned long)(FirstIndicator + i);
        SendScintilla(SCI_INDICSETSTYLE, n,
                      long(i == eiSearchResult ? INDIC_ROUNDBOX : INDIC_STRAIGHTBOX));
        SendScintilla(SCI_INDICSETUNDER, n, 1l);
        SendScintilla(SCI_INDICSETOUTLINEALPHA, n, 160l);
    }
    SetIndicatorColor(eiWordOccurrence, FSelBackground, 64);
    SetIndicatorColor(eiMatchedBracket, QColor(0x40, 0x80, 0xFF), 80);
    SetIndicatorColor(eiUnmatchedBracket, QColor(0xFF, 0x30, 0x30), 100);
    SetIndicatorColor(eiSearchResult, QColor(0xFF, 0xC0, 0x00), 100);

    // The unused arguments of the notice are dropped here. It also reports changes that are not
    // edits of the text, which onModified filters out.
    connect(this, &B::SCN_MODIFIED, this,
            [this](int position, int type, const char *text, int length, int linesAdded, int line,
                   int, int, int, int) {
                onModified(position, type, text, length, linesAdded, line);
            });
    // Scintilla sends this notice after the caret, the selection, the contents or the scroll
    // position may have changed, so one signal covers them all.
    connect(this, &B::SCN_UPDATEUI, this, [this](int) { emit StatusChanged(); });

    applyColors();
    applyGutter();
}

TEditorControl::~TEditorControl()
{
    // The lexer is a child; unset it before the control goes.
    if (FLexer) {
        setLexer(nullptr);
        delete FLexer;
    }
}

// ---- Byte positions (the only conversions in the program)

long TEditorControl::lineStartByte(int Line) const
{
    return SendScintilla(SCI_POSITIONFROMLINE, (unsigned long)(Line - 1));
}

// The end lies before the line break characters, so lengths and columns computed from it never
// include the break.
long TEditorControl::lineEndByte(int Line) const
{
    return SendScintilla(SCI_GETLINEENDPOSITION, (unsigned long)(Line - 1));
}

// The coordinate is clamped to the text first; the result is in pixels within the control's view
// and may lie outside the visible area when the position is scrolled away.
QPoint TEditorControl::CoordToPoint(const TBufferCoord &Value) const
{
    const long pos = bytePos(ValidCoord(Value));
    return QPoint(int(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, pos)),
                  int(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, pos)));
}

int TEditorControl::LineHeightPixels() const
{
    return int(SendScintilla(SCI_TEXTHEIGHT, 0UL, 0L));
}

// Clamps instead of failing: a line outside the text becomes the first or last one, a column below
// 1 the line's start, a column past the end the line's end. Example: the line "aéb" starts at byte
// 10 and column 3 is asked for; that is 2 units, "a" takes one byte and "é" two, so the result is
// 13.
long TEditorControl::bytePos(const TBufferCoord &Value) const
{
    const int line = std::clamp(Value.Line, 1, LineCount());
    const long ls = lineStartByte(line);
    const long le = lineEndByte(line);
    const long units = Value.Char - 1;
    if (units <= 0)
        return ls;
    // Without this check the relative step below would run across the line break into the
    // following line.
    if (units >= SendScintilla(SCI_COUNTCODEUNITS, (unsigned long)ls, le))
        return le;
    // Inside a surrogate pair, the position after the pair.
    return std::min(le, SendScintilla(SCI_POSITIONRELATIVECODEUNITS, (unsigned long)ls, units));
}

// The inverse of bytePos. BytePos must lie on a character boundary. With "aéb" starting at byte
// 10, byte 13 is 2 units into the line and gives column 3.
TBufferCoord TEditorControl::coordOf(long BytePos) const
{
    const long line = SendScintilla(SCI_LINEFROMPOSITION, (unsigned long)BytePos);
    const long ls = SendScintilla(SCI_POSITIONFROMLINE, (unsigned long)line);
    return {int(SendScintilla(SCI_COUNTCODEUNITS, (unsigned long)ls, BytePos)) + 1, int(line) + 1};
}

// ---- Text and lines

QString TEditorControl::Text() const
{
    // By length, not as a C string: a NUL in the text must not end it.
    const long length = SendScintilla(SCI_GETLENGTH);
    // This pointer makes Scintilla lay its whole buffer out in one piece. It is valid only until
    // the text changes, so it is used at once.
    const char *p = reinterpret_cast<const char *>(SendScintilla(SCI_GETCHARACTERPOINTER));
    return documentText(p, length);
}

// Gives the text a single line end style, the editor's current one: CR LF, a lone CR and a lone LF
// each count as one break. Unbroken runs are copied whole. With LF set, "a\r\nb\rc" becomes
// "a\nb\nc".
QString TEditorControl::normalizeLineEnds(const QString &Value) const
{
    const QString lb = LineBreak();
    QString out;
    // The extra thirty-second leaves room for breaks that grow from one character to two; more
    // breaks than that only cost a reallocation.
    out.reserve(Value.size() + Value.size() / 32);
    const QChar *s = Value.constData();
    const qsizetype n = Value.size();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        out.append(s + runStart, i - runStart);
        out.append(lb);
        // Steps over the LF of a CR LF pair, which would otherwise be taken for a second, empty
        // line.
        if (c == u'\r' && i + 1 < n && s[i + 1] == u'\n')
            ++i;
        runStart = i + 1;
    }
    // The tail after the last break; empty when the text ends with one.
    out.append(s + runStart, n - runStart);
    return out;
}

// Replaces the whole text, also in a read-only editor: Scintilla refuses changes while read-only
// is set, so it is lifted for the replacement and put back afterwards.
void TEditorControl::SetText(const QString &Value)
{
    const bool ro = isReadOnly();
    if (ro)
        setReadOnly(false);
    const QByteArray bytes = normalizeLineEnds(Value).toUtf8();
    // SCI_SETTEXT would stop at a NUL in the text; the target takes a length.
    // One undo step, the caret at the start, as SCI_SETTEXT leaves them.
    SendScintilla(SCI_SETTARGETRANGE, 0ul, SendScintilla(SCI_GETLENGTH));
    SendScintilla(SCI_REPLACETARGET, (uintptr_t)bytes.size(), bytes.constData());
    SendScintilla(SCI_SETEMPTYSELECTION, 0ul);
    if (ro)
        setReadOnly(true);
}

// Loads a document as a fresh start: nothing to undo, no change marks, not modified. The first
// line break found decides the line end style of the whole text; a text without breaks keeps the
// current style.
void TEditorControl::LoadFromText(const QString &Value)
{
    // The style has to be settled before SetText, which converts every break to the current one.
    const qsizetype i = Value.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (i >= 0) {
        if (Value.at(i) == u'\n')
            SetLineBreak(QStringLiteral("\n"));
        else if (i + 1 < Value.size() && Value.at(i + 1) == u'\n')
            SetLineBreak(QStringLiteral("\r\n"));
        else
            SetLineBreak(QStringLiteral("\r"));
    }
    // While this is set, onModified still emits TextChanged but leaves the lines unmarked.
    FLoading = true;
    // The order matters: recording is off while the text is replaced, and the buffer is emptied
    // before recording resumes, since older undo steps hold positions that no longer fit the text.
    SendScintilla(SCI_SETUNDOCOLLECTION, 0ul);
    SetText(Value);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1ul);
    FLoading = false;
    ClearChanges();
    SetModified(false);
}

// Goes through SetText, so it also works on a read-only editor and, unlike LoadFromText, can be
// undone.
void TEditorControl::Clear()
{
    SetText(QString());
}

int TEditorControl::LineCount() const
{
    return int(SendScintilla(SCI_GETLINECOUNT));
}

// The line without its break; empty for a line number outside the text.
QString TEditorControl::LineText(int Line) const
{
    if (Line < 1 || Line > LineCount())
        return {};
    const long ls = lineStartByte(Line);
    const long le = lineEndByte(Line);
    const char *p = reinterpret_cast<const char *>(
        SendScintilla(SCI_GETRANGEPOINTER, (unsigned long)ls, long(le - ls)));
    return documentText(p, le - ls);
}

// The length in UTF-16 units without the line break, the same unit columns use, so LineLength + 1
// is the last valid column.
int TEditorControl::LineLength(int Line) const
{
    if (Line < 1 || Line > LineCount())
        return 0;
    return int(SendScintilla(SCI_COUNTCODEUNITS, (unsigned long)lineStartByte(Line), lineEndByte(Line)));
}

// Asks for the start of the line after the last one, which equals the length of the whole text in
// UTF-16 units, line breaks included. "ab\r\nc" has 2 lines, and index 2 gives 5.
int TEditorControl::TextLength() const
{
    const long lines = SendScintilla(SCI_GETLINECOUNT);
    return int(SendScintilla(SCI_INDEXPOSITIONFROMLINE, (unsigned long)lines,
                             long(SC_LINECHARACTERINDEX_UTF16)));
}

QString TEditorControl::LineBreak() const
{
    switch (SendScintilla(SCI_GETEOLMODE)) {
    case SC_EOL_LF:
        return QStringLiteral("\n");
    case SC_EOL_CR:
        return QStringLiteral("\r");
    default:
        return QStringLiteral("\r\n");
    }
}

// Any value other than a lone LF or a lone CR selects CR LF. When the mode is already set, the
// text is left untouched.
void TEditorControl::SetLineBreak(const QString &Value)
{
    const int mode = Value == u"\n" ? SC_EOL_LF : Value == u"\r" ? SC_EOL_CR : SC_EOL_CRLF;
    if (SendScintilla(SCI_GETEOLMODE) == mode)
        return;
    SendScintilla(SCI_SETEOLMODE, (unsigned long)mode);
    const bool ro = isReadOnly();
    if (ro)
        setReadOnly(false);
    // The mode alone governs only breaks typed from now on; those already in the text have to be
    // converted, which needs a writable document.
    SendScintilla(SCI_CONVERTEOLS, (unsigned long)mode);
    if (ro)
        setReadOnly(true);
}

// Scintilla cannot be told that an unedited text is modified, so FForcedModified carries that case
// beside the control's own flag.
bool TEditorControl::Modified() const
{
    return SendScintilla(SCI_GETMODIFY) != 0 || FForcedModified;
}

// True only sets the forced flag. False clears it and also moves the save point, so both sources
// that Modified reads become false.
void TEditorControl::SetModified(bool Value)
{
    FForcedModified = Value;
    if (!Value)
        SendScintilla(SCI_SETSAVEPOINT);
}

// Scintilla also sets its save point here, so Modified reports false afterwards unless the forced
// flag is set.
void TEditorControl::ClearUndo()
{
    SendScintilla(SCI_EMPTYUNDOBUFFER);
}

// Calls may nest; only the outermost pair stops and resumes painting.
void TEditorControl::BeginUpdate()
{
    if (FUpdateCount++ == 0)
        viewport()->setUpdatesEnabled(false);
}

// A call without a matching BeginUpdate is ignored. The repaint is requested explicitly because
// the changes made meanwhile were not shown.
void TEditorControl::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0) {
        viewport()->setUpdatesEnabled(true);
        viewport()->update();
    }
}

// Everything edited up to the matching EndUndoBlock is undone in one step. Scintilla counts nested
// blocks and closes the step with the outermost.
void TEditorControl::BeginUndoBlock()
{
    SendScintilla(SCI_BEGINUNDOACTION);
}

void TEditorControl::EndUndoBlock()
{
    SendScintilla(SCI_ENDUNDOACTION);
}

// Starts a run of edits without a notice for each one: with an empty event mask the control sends
// no modification notices, so onModified does not run. Only the outermost call saves the mask; a
// nested one would save the zero set here, and notices would stay off for good.
void TEditorControl::BeginBulkEdit()
{
    if (FBulkCount++ > 0)
        return;
    FBulkSavedMask = SendScintilla(SCI_GETMODEVENTMASK);
    FBulkChanged = false;
    SendScintilla(SCI_SETMODEVENTMASK, 0ul);
}

// Ends the run once the outermost level closes; a surplus call does nothing. The mask is restored
// first, then the gutter is refitted and TextChanged emitted once, but only when some edit was
// noted.
void TEditorControl::EndBulkEdit()
{
    if (FBulkCount == 0 || --FBulkCount > 0)
        return;
    SendScintilla(SCI_SETMODEVENTMASK, (unsigned long)FBulkSavedMask);
    if (FBulkChanged) {
        FBulkChanged = false;
        if (GutterBandVisible(gbLineNumbers))
            applyGutter();
        emit TextChanged();
    }
}

void TEditorControl::noteBulkEdit(long BytePos, const QString &Value)
{
    if (FBulkCount == 0)
        return;
    FBulkChanged = true;
    const long first = SendScintilla(SCI_LINEFROMPOSITION, (unsigned long)BytePos);
    // The inserted text holds the editor's own line ends (one style per text).
    const QString lb = LineBreak();
    markLinesChanged(first, long(Value.count(lb)));
}

// ---- Positions

TBufferCoord TEditorControl::CaretXY() const
{
    return coordOf(SendScintilla(SCI_GETCURRENTPOS));
}

// Drops any selection, additional carets included, and does not scroll; callers that want the
// caret in view follow with EnsureCursorPosVisible.
void TEditorControl::SetCaretXY(const TBufferCoord &Value)
{
    SendScintilla(SCI_SETEMPTYSELECTION, (unsigned long)bytePos(Value));
    // Makes the new column the one that moving up and down tries to keep; otherwise the column
    // from before the jump would still count.
    SendScintilla(SCI_CHOOSECARETX);
}

TBufferCoord TEditorControl::BlockBegin() const
{
    return coordOf(SendScintilla(SCI_GETSELECTIONSTART));
}

TBufferCoord TEditorControl::BlockEnd() const
{
    return coordOf(SendScintilla(SCI_GETSELECTIONEND));
}

// Byte positions are enough for this comparison and save two conversions.
bool TEditorControl::SelAvail() const
{
    return SendScintilla(SCI_GETSELECTIONSTART) != SendScintilla(SCI_GETSELECTIONEND);
}

QString TEditorControl::SelText() const
{
    return TextRange(BlockBegin(), BlockEnd());
}

void TEditorControl::SetSelText(const QString &Value)
{
    const QByteArray bytes = Value.toUtf8();
    // Taken before the edit, since the caret stands behind the new text afterwards.
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    // A read-only control ignores the edit, so its lines must not be marked as changed.
    const bool editable = !isReadOnly();
    // SCI_REPLACESEL takes a C string and would stop at a NUL in the text:
    // the selection goes, then the text is added by its length, in one undo
    // step, the caret after it and in view as SCI_REPLACESEL leaves it.
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_REPLACESEL, "");
    SendScintilla(SCI_ADDTEXT, (uintptr_t)bytes.size(), bytes.constData());
    SendScintilla(SCI_ENDUNDOACTION);
    SendScintilla(SCI_SCROLLCARET);
    if (editable)
        noteBulkEdit(start, Value);
}

// Scintilla expects the caret first and the anchor second. The anchor may lie after the caret,
// which gives a backward selection; additional selections are dropped.
void TEditorControl::SetSelection(const TBufferCoord &Anchor, const TBufferCoord &Caret)
{
    SendScintilla(SCI_SETSELECTION, (unsigned long)bytePos(Caret), bytePos(Anchor));
    SendScintilla(SCI_CHOOSECARETX);
}

// The main selection comes first whatever its number in the control, the others follow in the
// control's order. SetSelections makes the first entry the main one, so a list read here can be
// put back unchanged.
QList<TEditorSelection> TEditorControl::Selections() const
{
    QList<TEditorSelection> out;
    const long n = SendScintilla(SCI_GETSELECTIONS);
    const long main = SendScintilla(SCI_GETMAINSELECTION);
    auto one = [this](long i) {
        return TEditorSelection{
            coordOf(SendScintilla(SCI_GETSELECTIONNANCHOR, (unsigned long)i)),
            coordOf(SendScintilla(SCI_GETSELECTIONNCARET, (unsigned long)i))};
    };
    out.append(one(main));
    for (long i = 0; i < n; ++i)
        if (i != main)
            out.append(one(i));
    return out;
}

// An empty list is ignored, since the control always has at least one selection.
void TEditorControl::SetSelections(const QList<TEditorSelection> &Value)
{
    if (Value.isEmpty())
        return;
    SetSelection(Value.first().Anchor, Value.first().Caret);
    for (qsizetype i = 1; i < Value.size(); ++i)
        SendScintilla(SCI_ADDSELECTION, (unsigned long)bytePos(Value[i].Caret),
                      bytePos(Value[i].Anchor));
    // Each added selection becomes the main one, so the role is handed back to the first.
    SendScintilla(SCI_SETMAINSELECTION, 0ul);
}

int TEditorControl::SelectionCount() const
{
    return int(SendScintilla(SCI_GETSELECTIONS));
}

// The ends may come in either order, and breaks between lines are part of the result.
QString TEditorControl::TextRange(const TBufferCoord &Begin, const TBufferCoord &End) const
{
    long b = bytePos(Begin);
    long e = bytePos(End);
    if (e < b)
        std::swap(b, e);
    if (b == e)
        return {};
    const char *p =
        reinterpret_cast<const char *>(SendScintilla(SCI_GETRANGEPOINTER, (unsigned long)b, e - b));
    return documentText(p, e - b);
}

// Returns the coordinate just behind the new text, from which a caller can go on. On a read-only
// editor nothing changes and the end of the range is returned. The text goes in as it stands, so
// its line breaks must already be in the editor's style.
TBufferCoord TEditorControl::ReplaceRange(const TBufferCoord &Begin, const TBufferCoord &End,
                                          const QString &Value)
{
    long b = bytePos(Begin);
    long e = bytePos(End);
    if (e < b)
        std::swap(b, e);
    if (isReadOnly())
        return coordOf(e);
    const QByteArray bytes = Value.toUtf8();
    // Works through the control's target rather than the selection, so the user's selection is not
    // needed for the edit and the view does not scroll.
    SendScintilla(SCI_SETTARGETRANGE, (unsigned long)b, e);
    SendScintilla(SCI_REPLACETARGET, (uintptr_t)bytes.size(), bytes.constData());
    noteBulkEdit(b, Value);
    return coordOf(b + bytes.size());
}

int TEditorControl::CharIndex(const TBufferCoord &Value) const
{
    const TBufferCoord c = ValidCoord(Value);
    return int(SendScintilla(SCI_INDEXPOSITIONFROMLINE, (unsigned long)(c.Line - 1),
                             long(SC_LINECHARACTERINDEX_UTF16)))
           + c.Char - 1;
}

TBufferCoord TEditorControl::CoordOfCharIndex(int Index) const
{
    const int index = std::clamp(Index, 0, TextLength());
    const long line = SendScintilla(SCI_LINEFROMINDEXPOSITION, (unsigned long)index,
                                    long(SC_LINECHARACTERINDEX_UTF16));
    const long start = SendScintilla(SCI_INDEXPOSITIONFROMLINE, (unsigned long)line,
                                     long(SC_LINECHARACTERINDEX_UTF16));
    return ValidCoord({int(index - start) + 1, int(line) + 1});
}

// Clamps the line to the text and the column to 1..length + 1, where the last value stands behind
// the final character.
TBufferCoord TEditorControl::ValidCoord(const TBufferCoord &Value) const
{
    const int line = std::clamp(Value.Line, 1, LineCount());
    const int ch = std::clamp(Value.Char, 1, LineLength(line) + 1);
    // A column between the halves of a surrogate pair moves after the pair.
    if (ch > 1 && ch <= LineLength(line)) {
        // In a line of "x", a surrogate pair and "y", column 3 falls between the halves: the unit
        // after it is a low one, the unit before it a high one, so column 4 is returned.
        const QString text = LineText(line);
        if (text.at(ch - 1).isLowSurrogate() && text.at(ch - 2).isHighSurrogate())
            return {ch + 1, line};
    }
    return {ch, line};
}

namespace {

// Tells whether the unit at index i belongs to a word; i must be inside the text. The low half of
// a pair is answered by its high half, so both get the same result and a word never ends inside a
// character.
bool isWordChar(const TSynOzSQLSyn *syn, const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate())
        return isWordChar(syn, text, i - 1);
    char32_t cp = c.unicode();
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        cp = QChar::surrogateToUcs4(c, text.at(i + 1));
    // The highlighter decides which characters identifiers may hold; without one, letters, digits
    // and the underscore count.
    if (syn)
        return syn->IsIdentChar(cp);
    return cp == '_' || QChar::isLetterOrNumber(cp);
}

} // namespace

// The start of the word that the position touches, or the clamped position itself when there is
// none.
TBufferCoord TEditorControl::WordStart(const TBufferCoord &Value) const
{
    const TBufferCoord c = ValidCoord(Value);
    const QString text = LineText(c.Line);
    qsizetype i = c.Char - 1;
    // A position right behind a word still belongs to it. In "ab cd", column 3 has the blank to
    // its right and "b" to its left, so the search steps back and ends at column 1.
    if (!(i < text.size() && isWordChar(FHighlighter, text, i))) {
        if (i > 0 && isWordChar(FHighlighter, text, i - 1))
            --i;
        else
            return c;
    }
    while (i > 0 && isWordChar(FHighlighter, text, i - 1))
        --i;
    return {int(i) + 1, c.Line};
}

// Searches forward from WordStart so that both agree on the word: column 3 of "ab cd" starts at 1
// and ends at 3. Without a word both return the same position, and WordAtCursor is then empty.
TBufferCoord TEditorControl::WordEnd(const TBufferCoord &Value) const
{
    const TBufferCoord start = WordStart(Value);
    const QString text = LineText(start.Line);
    qsizetype i = start.Char - 1;
    if (!(i < text.size() && isWordChar(FHighlighter, text, i)))
        return ValidCoord(Value);
    while (i < text.size() && isWordChar(FHighlighter, text, i))
        ++i;
    return {int(i) + 1, start.Line};
}

QString TEditorControl::WordAtCursor() const
{
    const TBufferCoord caret = CaretXY();
    return TextRange(WordStart(caret), WordEnd(caret));
}

// Wrapped lines take several rows on screen, so the first visible row has to be mapped back to a
// line of the document.
int TEditorControl::TopLine() const
{
    const long visible = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    return int(SendScintilla(SCI_DOCLINEFROMVISIBLE, (unsigned long)visible)) + 1;
}

void TEditorControl::SetTopLine(int Value)
{
    const int line = std::clamp(Value, 1, LineCount());
    SendScintilla(SCI_SETFIRSTVISIBLELINE,
                  (unsigned long)SendScintilla(SCI_VISIBLEFROMDOCLINE, (unsigned long)(line - 1)));
}

// The horizontal scroll offset as a column, measured in blanks of the default style. With a blank
// of 7 pixels, an offset of 70 gives column 11. The lower bound of 1 keeps the division defined.
int TEditorControl::LeftChar() const
{
    const long blank = std::max(1l, SendScintilla(SCI_TEXTWIDTH, (unsigned long)STYLE_DEFAULT, " "));
    return int(SendScintilla(SCI_GETXOFFSET) / blank) + 1;
}

// The inverse of LeftChar: column 11 with a 7 pixel blank scrolls to 70. Values below 1 count as
// 1.
void TEditorControl::SetLeftChar(int Value)
{
    const long blank = std::max(1l, SendScintilla(SCI_TEXTWIDTH, (unsigned long)STYLE_DEFAULT, " "));
    SendScintilla(SCI_SETXOFFSET, (unsigned long)(std::max(1, Value) - 1) * blank);
}

int TEditorControl::LinesInWindow() const
{
    return int(SendScintilla(SCI_LINESONSCREEN));
}

QPoint TEditorControl::PointOfCoord(const TBufferCoord &Value) const
{
    const long pos = bytePos(ValidCoord(Value));
    return QPoint(int(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, pos)),
                  int(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, pos)));
}

void TEditorControl::EnsureCursorPosVisible()
{
    SendScintilla(SCI_SCROLLCARET);
}

// Moves the caret and scrolls to it when the editor is shown. In a hidden editor only the position
// is set, and the costly rest is left to SettleCaret, so many calls in a row end in a single
// layout.
void TEditorControl::FollowCaret(const TBufferCoord &Value)
{
    if (isVisible()) {
        FCaretUnsettled = false;
        SetCaretXY(Value);
        EnsureCursorPosVisible();
        return;
    }
    // Both the caret's column and the scroll would lay out its line.
    SendScintilla(SCI_SETEMPTYSELECTION, (unsigned long)bytePos(Value));
    FCaretUnsettled = true;
}

// Finishes the last FollowCaret made while the editor was hidden; does nothing when there was
// none.
void TEditorControl::SettleCaret()
{
    if (!FCaretUnsettled)
        return;
    FCaretUnsettled = false;
    SendScintilla(SCI_CHOOSECARETX);
    EnsureCursorPosVisible();
}

void TEditorControl::showEvent(QShowEvent *Event)
{
    QsciScintilla::showEvent(Event);
    SettleCaret();
}

// ---- Commands and keys

void TEditorControl::ClearKeystrokes()
{
    FKeys.clear();
}

// A combination that is already in the table gets the new command in place of the old one.
void TEditorControl::AddKeystroke(QKeyCombination Key, TSynEditorCommand Command)
{
    FKeys.insert(Key.toCombined(), Command);
}

TSynEditorCommand TEditorControl::CommandOfKey(QKeyCombination Key) const
{
    return FKeys.value(Key.toCombined(), ecNone);
}

// Looks up the key as reported first, then, with Shift held, the key that carries the shifted
// symbol. ecNone means that neither is bound.
TSynEditorCommand TEditorControl::commandOfEvent(const QKeyEvent *Event) const
{
    // Keys of the numeric pad carry an extra modifier, which would keep them from matching the
    // table.
    const Qt::KeyboardModifiers mods = Event->modifiers() & ~Qt::KeypadModifier;
    TSynEditorCommand command = CommandOfKey(QKeyCombination(mods, Qt::Key(Event->key())));
    if (command == ecNone && (mods & Qt::ShiftModifier)) {
        // Key tables name the unshifted key (Ctrl+Shift+1, Ctrl+Shift+comma);
        // Qt reports the shifted symbol of the keyboard layout instead.
        static const QHash<int, Qt::Key> unshifted = {
            {Qt::Key_Exclam, Qt::Key_1},      {Qt::Key_At, Qt::Key_2},
            {Qt::Key_NumberSign, Qt::Key_3},  {Qt::Key_Dollar, Qt::Key_4},
            {Qt::Key_Percent, Qt::Key_5},     {Qt::Key_AsciiCircum, Qt::Key_6},
            {Qt::Key_Ampersand, Qt::Key_7},   {Qt::Key_Asterisk, Qt::Key_8},
            {Qt::Key_ParenLeft, Qt::Key_9},   {Qt::Key_ParenRight, Qt::Key_0},
            {Qt::Key_Less, Qt::Key_Comma},    {Qt::Key_Greater, Qt::Key_Period},
        };
        // Shift stays in the combination: Ctrl+Shift+1 reported as Ctrl+Shift+exclamation mark is
        // looked up again as Ctrl+Shift+1.
        if (const auto it = unshifted.constFind(Event->key()); it != unshifted.constEnd())
            command = CommandOfKey(QKeyCombination(mods, it.value()));
    }
    return command;
}

// Printable text counts as typing only in a writable editor and without Ctrl, Meta or Alt. event
// and keyPressEvent share this test, so a key claimed from the shortcuts as typing also types when
// no command is bound to it.
bool TEditorControl::typesText(const QKeyEvent *Event) const
{
    const QString text = Event->text();
    return !isReadOnly() && !text.isEmpty() && text.at(0).isPrint()
           && !(Event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier));
}

bool TEditorControl::event(QEvent *Event)
{
    if (Event->type() == QEvent::ShortcutOverride) {
        // Only typing outranks the window's shortcuts: an enabled command of
        // the window takes its key first, and the editor's own key table
        // has the keys no shortcut takes (the base control would keep every
        // key of a key table of its own, which this editor does not use).
        auto *key = static_cast<QKeyEvent *>(Event);
        // An accepted override makes Qt deliver the key to the editor as a normal press; a refused
        // one lets a matching shortcut of the window run.
        key->setAccepted(typesText(key));
        return true;
    }
    return QsciScintilla::event(Event);
}

// The key table comes first, then typing, then the platform's standard edit keys; the first match
// ends the search.
void TEditorControl::keyPressEvent(QKeyEvent *Event)
{
    if (const TSynEditorCommand command = commandOfEvent(Event); command != ecNone) {
        ExecuteCommand(command);
        Event->accept();
        return;
    }
    // Unbound keys only type their text; shortcuts go on to the window.
    if (typesText(Event)) {
        QsciScintilla::keyPressEvent(Event);
        return;
    }
    // The standard edit keys, where no shortcut of the window took them (an
    // editor in a dialog of its own).
    static const struct
    {
        QKeySequence::StandardKey Key;
        TSynEditorCommand Command;
    } standard[] = {{QKeySequence::Copy, ecCopy},   {QKeySequence::Cut, ecCut},   {QKeySequence::Paste, ecPaste},
                    {QKeySequence::Undo, ecUndo},   {QKeySequence::Redo, ecRedo}, {QKeySequence::SelectAll, ecSelectAll}};
    for (const auto &s : standard) {
        if (Event->matches(s.Key)) {
            ExecuteCommand(s.Command);
            Event->accept();
            return;
        }
    }
    // An ignored event travels on to the parent widget.
    Event->ignore();
}

// Tries the Home and End variants set by options, then the two message tables, then the commands
// composed from several steps, and last the numbered bookmark commands. A command that none of
// these knows has no effect.
void TEditorControl::ExecuteCommand(TSynEditorCommand Command)
{
    // Commands that leave the text alone and therefore also run in a read-only editor. One that
    // edits belongs in the second table, which is guarded by the read-only check.
    static const QHash<int, unsigned> direct = {
        {ecLeft, SCI_CHARLEFT},
        {ecRight, SCI_CHARRIGHT},
        {ecUp, SCI_LINEUP},
        {ecDown, SCI_LINEDOWN},
        {ecWordLeft, SCI_WORDLEFT},
        {ecWordRight, SCI_WORDRIGHT},
        {ecLineStart, SCI_HOME},
        {ecLineEnd, SCI_LINEEND},
        {ecPageUp, SCI_PAGEUP},
        {ecPageDown, SCI_PAGEDOWN},
        {ecEditorTop, SCI_DOCUMENTSTART},
        {ecEditorBottom, SCI_DOCUMENTEND},
        {ecScrollUp, SCI_LINESCROLLUP},
        {ecScrollDown, SCI_LINESCROLLDOWN},
        {ecSelLeft, SCI_CHARLEFTEXTEND},
        {ecSelRight, SCI_CHARRIGHTEXTEND},
        {ecSelUp, SCI_LINEUPEXTEND},
        {ecSelDown, SCI_LINEDOWNEXTEND},
        {ecSelWordLeft, SCI_WORDLEFTEXTEND},
        {ecSelWordRight, SCI_WORDRIGHTEXTEND},
        {ecSelLineStart, SCI_HOMEEXTEND},
        {ecSelLineEnd, SCI_LINEENDEXTEND},
        {ecSelPageUp, SCI_PAGEUPEXTEND},
        {ecSelPageDown, SCI_PAGEDOWNEXTEND},
        {ecSelEditorTop, SCI_DOCUMENTSTARTEXTEND},
        {ecSelEditorBottom, SCI_DOCUMENTENDEXTEND},
        {ecSelectAll, SCI_SELECTALL},
        {ecSelColumnLeft, SCI_CHARLEFTRECTEXTEND},
        {ecSelColumnRight, SCI_CHARRIGHTRECTEXTEND},
        {ecSelColumnUp, SCI_LINEUPRECTEXTEND},
        {ecSelColumnDown, SCI_LINEDOWNRECTEXTEND},
        {ecSelColumnPageUp, SCI_PAGEUPRECTEXTEND},
        {ecSelColumnPageDown, SCI_PAGEDOWNRECTEXTEND},
        {ecToggleMode, SCI_EDITTOGGLEOVERTYPE},
        {ecCopy, SCI_COPY},
    };
    static const QHash<int, unsigned> editing = {
        {ecCut, SCI_CUT},
        {ecPaste, SCI_PASTE},
        {ecDeleteChar, SCI_CLEAR},
        {ecDeleteLastChar, SCI_DELETEBACK},
        {ecDeleteWord, SCI_DELWORDRIGHT},
        {ecDeleteLastWord, SCI_DELWORDLEFT},
        {ecDeleteBOL, SCI_DELLINELEFT},
        {ecDeleteEOL, SCI_DELLINERIGHT},
        {ecUndo, SCI_UNDO},
        {ecRedo, SCI_REDO},
        {ecLineBreak, SCI_NEWLINE},
        {ecTab, SCI_TAB},
        {ecShiftTab, SCI_BACKTAB},
    };
    // Must come before the table lookup, which also holds the plain forms of these commands and
    // would win.
    if ((Command == ecLineStart || Command == ecSelLineStart) && FOptions.testFlag(eoEnhanceHomeKey)) {
        SendScintilla(Command == ecLineStart ? SCI_VCHOME : SCI_VCHOMEEXTEND);
        return;
    }
    if ((Command == ecLineEnd || Command == ecSelLineEnd) && FOptions.testFlag(eoEnhanceEndKey)) {
        enhancedLineEnd(Command == ecSelLineEnd);
        return;
    }
    if (const auto it = direct.constFind(Command); it != direct.constEnd()) {
        SendScintilla(it.value());
        return;
    }
    if (const auto it = editing.constFind(Command); it != editing.constEnd()) {
        if (isReadOnly())
            return;
        if (Command == ecUndo || Command == ecRedo) {
            // One step may hold a whole replace-all run: taken as a bulk edit,
            // so that it costs no notice per edit. The lines it touches carry
            // the change marks of the edits it undoes or redoes; the lines the
            // selection lands on (the last edit's) are marked as well.
            const bool can = SendScintilla(Command == ecUndo ? SCI_CANUNDO : SCI_CANREDO) != 0;
            // The mask is off while the step runs, so no modification notice marks lines or emits
            // TextChanged.
            BeginBulkEdit();
            SendScintilla(it.value());
            if (can) {
                // Set by hand, as an undo or redo does not pass through noteBulkEdit. With nothing
                // to undo it stays false, and no TextChanged goes out.
                FBulkChanged = true;
                const int first = BlockBegin().Line;
                markLinesChanged(first - 1, BlockEnd().Line - first);
            }
            EndBulkEdit();
            return;
        }
        SendScintilla(it.value());
        return;
    }
    switch (Command) {
    case ecPageTop:
    case ecSelPageTop:
    case ecPageBottom:
    case ecSelPageBottom: {
        const bool top = Command == ecPageTop || Command == ecSelPageTop;
        const int line = top ? TopLine() : std::min(LineCount(), TopLine() + LinesInWindow() - 1);
        // Keeps the caret's column where the target line is long enough, else its end.
        const TBufferCoord target = ValidCoord({CaretXY().Char, line});
        if (Command == ecSelPageTop || Command == ecSelPageBottom)
            SetSelection(coordOf(SendScintilla(SCI_GETANCHOR)), target);
        else
            SetCaretXY(target);
        return;
    }
    case ecCaretsAtLineEnds:
        caretsAtLineEnds();
        return;
    case ecCancelSelections:
        cancelSelections();
        return;
    case ecPrevChange:
    case ecNextChange:
        changeCommand(Command == ecNextChange);
        return;
    case ecBlockIndent:
    case ecBlockUnindent: {
        if (isReadOnly())
            return;
        const TBufferCoord b = BlockBegin();
        TBufferCoord e = BlockEnd();
        int last = e.Line;
        if (e.Line > b.Line && e.Char == 1)
            --last;
        // An indent size of zero means "use the tab width" in Scintilla.
        const long step = SendScintilla(SCI_GETINDENT) > 0 ? SendScintilla(SCI_GETINDENT)
                                                           : SendScintilla(SCI_GETTABWIDTH);
        BeginUndoBlock();
        for (int line = b.Line; line <= last; ++line) {
            const long indent =
                SendScintilla(SCI_GETLINEINDENTATION, (unsigned long)(line - 1));
            // Unindenting stops at the margin: an indent of 2 with a step of 4 gives 0, not -2.
            const long next = Command == ecBlockIndent ? indent + step
                                                       : std::max(0l, indent - step);
            SendScintilla(SCI_SETLINEINDENTATION, (unsigned long)(line - 1), next);
        }
        EndUndoBlock();
        return;
    }
    case ecUpperCase:
    case ecLowerCase:
    case ecTitleCase:
        caseCommand(Command);
        return;
    default:
        break;
    }
    // This test and the next rely on the ten commands of each group having consecutive values, so
    // that the difference is the bookmark's number.
    if (Command >= ecGotoMarker0 && Command <= ecGotoMarker9) {
        gotoBookmarkCommand(Command - ecGotoMarker0);
        return;
    }
    if (Command >= ecSetMarker0 && Command <= ecSetMarker9) {
        setBookmarkCommand(Command - ecSetMarker0);
        return;
    }
}

// Changes the case of every selection, or of the word at the caret where a selection is empty.
// Title case raises the first letter of each word and lowers the others.
void TEditorControl::caseCommand(TSynEditorCommand Command)
{
    if (isReadOnly())
        return;
    QList<TEditorSelection> sels = Selections();
    // Work from the end of the text so that earlier positions stay valid; the
    // case change keeps every UTF-16 length, so the selections stay too.
    QList<TEditorSelection> order = sels;
    std::sort(order.begin(), order.end(), [](const TEditorSelection &a, const TEditorSelection &b) {
        return std::min(b.Anchor, b.Caret) < std::min(a.Anchor, a.Caret);
    });
    BeginUndoBlock();
    for (const TEditorSelection &s : std::as_const(order)) {
        TBufferCoord b = std::min(s.Anchor, s.Caret);
        TBufferCoord e = std::max(s.Anchor, s.Caret);
        if (b == e) {  // no selection: the word at the caret
            b = WordStart(s.Caret);
            e = WordEnd(s.Caret);
        }
        QString text = TextRange(b, e);
        if (text.isEmpty())
            continue;
        // True while the next letter would begin a word. Each selection starts afresh, so its
        // first letter is raised even when the selection begins inside a word.
        bool wordStart = true;
        for (QChar &c : text) {
            switch (Command) {
            case ecUpperCase:
                c = c.toUpper();
                break;
            case ecLowerCase:
                c = c.toLower();
                break;
            default: {
                // Digits and underscores continue a word: "foo_bar BAZ" becomes "Foo_bar Baz".
                const bool letter = c.isLetterOrNumber() || c == u'_';
                if (c.isLetter())
                    c = wordStart ? c.toUpper() : c.toLower();
                wordStart = !letter && !c.isSurrogate();
                break;
            }
            }
        }
        // Text that already has the wanted case is left alone, so it gets no change mark and no
        // entry in the undo step.
        if (text != TextRange(b, e))
            ReplaceRange(b, e, text);
    }
    EndUndoBlock();
    // The replacements may have shifted the selections, so the ones read at the start are put
    // back.
    SetSelections(sels);
}

// Turns a selection over several lines into one caret at the end of each line it touches, the last
// one included; the caret on the first line becomes the main one. Within a single line nothing
// happens.
void TEditorControl::caretsAtLineEnds()
{
    const TBufferCoord b = BlockBegin();
    const TBufferCoord e = BlockEnd();
    if (b.Line == e.Line)
        return;
    QList<TEditorSelection> sels;
    for (int line = b.Line; line <= e.Line; ++line) {
        const TBufferCoord end{LineLength(line) + 1, line};
        sels.append({end, end});
    }
    SetSelections(sels);
}

// Setting the caret to its own place reduces several selections to the main caret without moving
// it.
void TEditorControl::cancelSelections()
{
    const TBufferCoord caret = CaretXY();
    SetCaretXY(caret);
}

// Acts as a toggle: on the line that already holds this bookmark it is removed, anywhere else it
// moves to the caret.
void TEditorControl::setBookmarkCommand(int Number)
{
    TBufferCoord existing;
    const TBufferCoord caret = CaretXY();
    if (GetBookmark(Number, &existing) && existing.Line == caret.Line)
        ClearBookmark(Number);
    else
        SetBookmark(Number, caret);
}

void TEditorControl::gotoBookmarkCommand(int Number)
{
    TBufferCoord c;
    if (GetBookmark(Number, &c)) {
        SetCaretXY(c);
        EnsureCursorPosVisible();
    }
}

// Numbers outside 0..9 are ignored; they would collide with other markers or overrun
// FBookmarkCols.
void TEditorControl::SetBookmark(int Number, const TBufferCoord &Value)
{
    if (Number < 0 || Number > 9)
        return;
    // A marker may stand on several lines at once, so the old one goes first to keep each bookmark
    // on a single line.
    ClearBookmark(Number);
    const TBufferCoord c = ValidCoord(Value);
    SendScintilla(SCI_MARKERADD, (unsigned long)(c.Line - 1), long(Number));
    FBookmarkCols[Number] = c;
}

void TEditorControl::ClearBookmark(int Number)
{
    if (Number < 0 || Number > 9)
        return;
    SendScintilla(SCI_MARKERDELETEALL, (unsigned long)Number);
}

// Returns false when the bookmark is not set or the number is out of range, and leaves Value
// untouched then. Value must not be null.
bool TEditorControl::GetBookmark(int Number, TBufferCoord *Value) const
{
    if (Number < 0 || Number > 9)
        return false;
    // The search takes a mask of markers, not a number: bookmark 3 is bit 3, or 8. A negative
    // result means that no line has it.
    const long line = SendScintilla(SCI_MARKERNEXT, 0ul, long(1 << Number));
    if (line < 0)
        return false;
    // The mark moves with its line; the column is the one it was set at.
    *Value = ValidCoord({FBookmarkCols[Number].Char, int(line) + 1});
    return true;
}

// ---- Change tracker

void TEditorControl::onModified(int Position, int ModificationType, const char *, int,
                                int LinesAdded, int)
{
    // Styling, markers and other events arrive through the same notice; only inserted or deleted
    // text counts as a change.
    if (!(ModificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)))
        return;
    emit TextChanged();
    if (LinesAdded != 0 && GutterBandVisible(gbLineNumbers))
        applyGutter();  // the numbers may need another digit
    if (FLoading)
        return;
    // A deletion reports a negative line count, which marks just the line where the text was
    // removed.
    markLinesChanged(SendScintilla(SCI_LINEFROMPOSITION, (unsigned long)Position), LinesAdded);
}

// Marks the zero-based line First and the lines added below it as modified: 3 with 2 added lines
// marks 3, 4 and 5, and a negative count marks only 3. The bound on LineCount keeps the walk
// inside the text.
void TEditorControl::markLinesChanged(long First, long LinesAdded)
{
    const long first = First;
    const long last = first + std::max(0l, LinesAdded);
    for (long line = first; line <= last && line < LineCount(); ++line) {
        // A line edited again after saving changes from saved to modified.
        SendScintilla(SCI_MARKERDELETE, (unsigned long)line, long(MarkSaved));
        // Scintilla stores a marker once per add and removes one copy per delete, so adding it
        // repeatedly would pile up copies with every keystroke.
        if (!(SendScintilla(SCI_MARKERGET, (unsigned long)line) & (1 << MarkModified)))
            SendScintilla(SCI_MARKERADD, (unsigned long)line, long(MarkModified));
    }
}

// Modified outranks saved: a line can carry both marks, since Scintilla joins the markers of lines
// that are merged.
TLineChange TEditorControl::LineChange(int Line) const
{
    if (Line < 1 || Line > LineCount())
        return lcNone;
    const long marks = SendScintilla(SCI_MARKERGET, (unsigned long)(Line - 1));
    if (marks & (1 << MarkModified))
        return lcModified;
    if (marks & (1 << MarkSaved))
        return lcSaved;
    return lcNone;
}

// Turns the modified marks into saved ones, going from one marked line to the next. Lines marked
// as saved earlier keep their mark.
void TEditorControl::MarkChangesSaved()
{
    long line = -1;
    while ((line = SendScintilla(SCI_MARKERNEXT, (unsigned long)(line + 1),
                                 long(1 << MarkModified)))
           >= 0) {
        SendScintilla(SCI_MARKERDELETE, (unsigned long)line, long(MarkModified));
        SendScintilla(SCI_MARKERADD, (unsigned long)line, long(MarkSaved));
    }
}

void TEditorControl::ClearChanges()
{
    SendScintilla(SCI_MARKERDELETEALL, (unsigned long)MarkModified);
    SendScintilla(SCI_MARKERDELETEALL, (unsigned long)MarkSaved);
}

void TEditorControl::changeCommand(bool Forward)
{
    // To the first line of the next (previous) run of changed lines.
    const int caret = CaretXY().Line - 1;
    const int count = LineCount();
    auto changed = [this](long line) {
        return (SendScintilla(SCI_MARKERGET, (unsigned long)line) & ChangeMask) != 0;
    };
    long line = caret;
    if (Forward) {
        while (line < count && changed(line))
            ++line;
        while (line < count && !changed(line))
            ++line;
        if (line >= count)
            return;
    } else {
        while (line >= 0 && changed(line))
            --line;
        while (line >= 0 && !changed(line))
            --line;
        if (line < 0)
            return;
        // The backward search meets a run at its last line, so it goes on up to the first.
        while (line > 0 && changed(line - 1))
            --line;
    }
    SetCaretXY({1, int(line) + 1});
    EnsureCursorPosVisible();
}

// ---- Options

void TEditorControl::enhancedLineEnd(bool Extend)
{
    // The control has a "first non-blank" Home (VCHome) but no such End.
    const TBufferCoord caret = CaretXY();
    const QString line = LineText(caret.Line);
    int lastNonBlank = int(line.size());
    while (lastNonBlank > 0 && (line.at(lastNonBlank - 1) == u' ' || line.at(lastNonBlank - 1) == u'\t'))
        --lastNonBlank;
    const int lineEnd = int(line.size()) + 1;
    // Switches between two places: in "abc" followed by two blanks the first press goes to column
    // 4, behind the text, and a press at column 4 goes to column 6, the real end. A line of blanks
    // only has just the real end.
    const int target = lastNonBlank > 0 && caret.Char != lastNonBlank + 1 ? lastNonBlank + 1 : lineEnd;
    if (Extend) {
        const QList<TEditorSelection> selections = Selections();
        // The first entry is the main selection, whose fixed end stays in place while the caret
        // moves.
        const TBufferCoord anchor = selections.isEmpty() ? caret : selections.first().Anchor;
        SetSelection(anchor, {target, caret.Line});
    } else {
        SetCaretXY({target, caret.Line});
    }
}

// The options are also kept, because ExecuteCommand reads the Home and End choices when those
// commands run.
void TEditorControl::SetOptions(TSynEditorOptions Value)
{
    FOptions = Value;
    setAutoIndent(Value.testFlag(eoAutoIndent));
    setIndentationsUseTabs(!Value.testFlag(eoTabsToSpaces));
    setTabIndents(Value.testFlag(eoTabIndent));
    setBackspaceUnindents(false);
}

void TEditorControl::SetScrollOptions(TSynEditorScrollOptions Value)
{
    FScrollOptions = Value;
    // Scroll bars appear when needed (with eoHideShowScrollbars) or always;
    // past the end of the longest line the view may scroll when asked to, the
    // caret stays within the text.
    SendScintilla(SCI_SETSCROLLWIDTH, 1ul);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1ul);
    // Both bars are switched on in Scintilla, and Qt's policy below then decides when they can be
    // seen.
    SendScintilla(SCI_SETHSCROLLBAR, 1ul);
    SendScintilla(SCI_SETVSCROLLBAR, 1ul);
    const Qt::ScrollBarPolicy policy =
        Value.testFlag(eoHideShowScrollbars) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
}

// Finds the partner of the bracket right after the position. Returns false, with Partner
// untouched, at the end of a line, on any other character, or when no partner exists.
bool TEditorControl::MatchingBracket(const TBufferCoord &Value, TBufferCoord *Partner) const
{
    const TBufferCoord c = ValidCoord(Value);
    const QString line = LineText(c.Line);
    if (c.Char > line.size())
        return false;
    const QChar ch = line.at(c.Char - 1);
    const qsizetype k = FBrackets.indexOf(ch);
    if (k < 0)
        return false;
    // FBrackets lists pairs, the opening bracket at an even index and the closing one at the next.
    // Index 3 is thus a closing bracket whose partner is at 2, and the search goes backward.
    const QChar open = FBrackets.at(k & ~1);
    const QChar close = FBrackets.at(k | 1);
    const bool forward = (k & 1) == 0;
    // Brackets are ASCII: the walk goes over bytes.
    const char openB = char(open.unicode());
    const char closeB = char(close.unicode());
    long pos = bytePos(c);
    const long length = SendScintilla(SCI_GETLENGTH);
    // The starting bracket itself raises the depth to 1, so zero is reached only at its partner.
    // From the start of "(a(b))" the depth runs 1, 2, 1, 0 and stops at the last character.
    int depth = 0;
    while (pos >= 0 && pos < length) {
        // Bytes of longer UTF-8 characters are all 0x80 or above, so none of them can be taken for
        // an ASCII bracket.
        const char b = char(SendScintilla(SCI_GETCHARAT, (unsigned long)pos));
        if (b == openB)
            depth += forward ? 1 : -1;
        else if (b == closeB)
            depth += forward ? -1 : 1;
        if (depth == 0) {
            *Partner = coordOf(pos);
            return true;
        }
        pos += forward ? 1 : -1;
    }
    return false;
}

// ---- Highlighter

void TEditorControl::SetHighlighter(TSynOzSQLSyn *Value)
{
    if (FHighlighter == Value)
        return;
    // The highlighter is only referred to and never deleted here, so it must live as long as it is
    // set. The lexer built around it belongs to this control.
    FHighlighter = Value;
    // The old lexer is kept until the control has let go of it, and deleted only after that.
    TSQLLexer *old = FLexer;
    FLexer = nullptr;
    if (Value) {
        FLexer = new TSQLLexer(Value, this);
        setLexer(FLexer);
    } else {
        setLexer(nullptr);
    }
    delete old;
    // A new lexer has no fonts or colours of this editor yet; without one the plain colours have
    // to be set again.
    applyColors();
}

// Null without a highlighter, and for a position at the end of a line, where no character stands.
TSynHighlighterAttributes *TEditorControl::AttributeAt(const TBufferCoord &Value)
{
    if (!FHighlighter || !FLexer)
        return nullptr;
    const TBufferCoord c = ValidCoord(Value);
    if (c.Char > LineLength(c.Line))
        return nullptr;
    const long pos = bytePos(c);
    // The control styles text only as far as it has been needed, so the line is styled now to make
    // sure the style read next is current.
    SendScintilla(SCI_COLOURISE, (unsigned long)lineStartByte(c.Line), lineEndByte(c.Line));
    const long style = SendScintilla(SCI_GETSTYLEAT, (unsigned long)pos);
    return FHighlighter->Attribute(int(style));
}

// ---- Appearance

void TEditorControl::SetEditorFont(const QFont &Value)
{
    FFont = Value;
    applyColors();
}

// An invalid colour stands for the palette's own.
void TEditorControl::SetEditorColors(const QColor &Background, const QColor &Foreground)
{
    FBackground = Background.isValid() ? Background : palette().color(QPalette::Base);
    FForeground = Foreground.isValid() ? Foreground : palette().color(QPalette::Text);
    applyColors();
}

void TEditorControl::SetSelectionColors(const QColor &Foreground, const QColor &Background)
{
    FSelForeground = Foreground;
    FSelBackground = Background;
    applyColors();
}

// Runs from 0, invisible, to 255, where the selection is drawn opaque without any blending.
void TEditorControl::SetSelectionOpacity(int Value)
{
    FSelOpacity = std::clamp(Value, 0, 255);
    const bool opaque = FSelOpacity >= 255;
    SendScintilla(SCI_SETSELALPHA, (unsigned long)(opaque ? SC_ALPHA_NOALPHA : FSelOpacity));
    // A translucent selection is laid over the text in its own colours; the
    // selection's text colour (light, for an opaque dark selection) would
    // vanish under it.
    SendScintilla(SCI_SETSELFORE, (unsigned long)(opaque && FSelForeground.isValid()),
                  FSelForeground.isValid() ? FSelForeground : FForeground);
}

// Brings the control in line with the stored font and colours; safe to repeat, since it only sets
// values.
void TEditorControl::applyColors()
{
    // QScintilla ignores its own default font when a lexer is attached, so the lexer has to set up
    // the styles in that case.
    if (FLexer) {
        FLexer->ApplyStyles();
    } else {
        setFont(FFont);
        setColor(FForeground);
        setPaper(FBackground);
    }
    SendScintilla(SCI_STYLESETBACK, (unsigned long)STYLE_DEFAULT, FBackground);
    SendScintilla(SCI_STYLESETFORE, (unsigned long)STYLE_DEFAULT, FForeground);
    setCaretForegroundColor(FForeground);
    SendScintilla(SCI_SETSELBACK, 1ul, FSelBackground);
    // The selection's text colour depends on the opacity, so it is set again along with the
    // colours.
    SetSelectionOpacity(FSelOpacity);
    // Comes last because the width of the number margin depends on the font and the change band
    // may take the editor's background.
    applyGutter();
}

// ---- Gutter

void TEditorControl::SetGutterVisible(bool Value)
{
    FGutterVisible = Value;
    applyGutter();
}

// The choice is remembered while the whole gutter is hidden and counts again once it is shown.
void TEditorControl::SetGutterBandVisible(TGutterBand Band, bool Value)
{
    FBands[Band] = Value;
    applyGutter();
}

bool TEditorControl::GutterBandVisible(TGutterBand Band) const
{
    return FGutterVisible && FBands[Band];
}

void TEditorControl::SetGutterColors(const QColor &Background, const QColor &Foreground,
                                     const QColor &Border)
{
    FGutterColor = Background;
    FGutterFontColor = Foreground;
    FGutterBorderColor = Border;
    applyGutter();
}

void TEditorControl::SetChangeBandOnEditorColor(bool Value)
{
    FChangeBandOnEditorColor = Value;
    applyGutter();
}

int TEditorControl::GutterBandWidth(TGutterBand Band) const
{
    // Indexed by the band's value, so the entries must follow the order of TGutterBand.
    static const int margin[] = {MarginMarks, MarginNumbers, MarginChanges, MarginBlank};
    return int(SendScintilla(SCI_GETMARGINWIDTHN, (unsigned long)margin[Band]));
}

// Derives widths, marker symbols and colours of all margins from the stored settings, so any
// change to them can be followed by this one call. A hidden band gets width 0.
void TEditorControl::applyGutter()
{
    auto width = [this](TGutterBand band, int w) { return GutterBandVisible(band) ? w : 0; };
    // A sample text for measuring the widest number: 1000 lines give "_1999". The minimum of 99
    // keeps room for two digits in short texts, and the underscore adds some space beside the
    // number.
    const QByteArray digits =
        QByteArray("_") + QByteArray::number(std::max(99, LineCount())).replace('0', '9');
    const int numbersWidth =
        int(SendScintilla(SCI_TEXTWIDTH, (unsigned long)STYLE_LINENUMBER, digits.constData()));
    SendScintilla(SCI_SETMARGINWIDTHN, (unsigned long)MarginMarks, long(width(gbMarks, MarksWidth)));
    SendScintilla(SCI_SETMARGINWIDTHN, (unsigned long)MarginNumbers,
                  long(width(gbLineNumbers, numbersWidth)));
    SendScintilla(SCI_SETMARGINWIDTHN, (unsigned long)MarginChanges,
                  long(width(gbChanges, ChangesWidth)));
    SendScintilla(SCI_SETMARGINWIDTHN, (unsigned long)MarginBlank, long(width(gbMargin, BlankWidth)));
    // The control paints the markers of a margin without width over the
    // line's text: those of a hidden band draw nothing (they are still kept).
    const bool marks = GutterBandVisible(gbMarks);
    // Each bookmark shows its own digit: marker 3 is drawn as the character "3".
    for (int n = 0; n < 10; ++n)
        SendScintilla(SCI_MARKERDEFINE, (unsigned long)n, long(marks ? SC_MARK_CHARACTER + '0' + n : SC_MARK_EMPTY));
    const long changes = GutterBandVisible(gbChanges) ? SC_MARK_FULLRECT : SC_MARK_EMPTY;
    SendScintilla(SCI_MARKERDEFINE, (unsigned long)MarkModified, changes);
    SendScintilla(SCI_MARKERDEFINE, (unsigned long)MarkSaved, changes);

    SendScintilla(SCI_SETMARGINBACKN, (unsigned long)MarginMarks, FGutterColor);
    SendScintilla(SCI_SETMARGINBACKN, (unsigned long)MarginChanges,
                  FChangeBandOnEditorColor ? FBackground : FGutterColor);
    SendScintilla(SCI_SETMARGINBACKN, (unsigned long)MarginBlank, FGutterColor);
    SendScintilla(SCI_STYLESETBACK, (unsigned long)STYLE_LINENUMBER, FGutterColor);
    SendScintilla(SCI_STYLESETFORE, (unsigned long)STYLE_LINENUMBER, FGutterFontColor);
    // The marker's background equals the gutter's, so only the digit stands out.
    for (int n = 0; n < 10; ++n) {
        SendScintilla(SCI_MARKERSETFORE, (unsigned long)n, FGutterFontColor);
        SendScintilla(SCI_MARKERSETBACK, (unsigned long)n, FGutterColor);
    }
}

// Zero or a negative column switches the edge line off.
void TEditorControl::SetRightEdge(int Column)
{
    if (Column <= 0) {
        setEdgeMode(EdgeNone);
    } else {
        setEdgeMode(EdgeLine);
        setEdgeColumn(Column);
    }
}

// Indentation follows the tab width, so block indenting moves by the same step as a tab.
void TEditorControl::SetTabWidth(int Value)
{
    setTabWidth(Value);
    setIndentationWidth(Value);
}

void TEditorControl::SetWordWrap(bool Value)
{
    setWrapMode(Value ? WrapWord : WrapNone);
}

// ---- Indicators

int TEditorControl::indicatorNumber(TEditorIndicator Indicator) const
{
    return FirstIndicator + int(Indicator);
}

// Alpha is the strength of the fill, limited to 0..255; the outline keeps the value set in the
// constructor.
void TEditorControl::SetIndicatorColor(TEditorIndicator Indicator, const QColor &Color, int Alpha)
{
    const unsigned long n = (unsigned long)indicatorNumber(Indicator);
    SendScintilla(SCI_INDICSETFORE, n, Color);
    SendScintilla(SCI_INDICSETALPHA, n, long(std::clamp(Alpha, 0, 255)));
}

// The ends may come in either order, and an empty range is ignored.
void TEditorControl::AddIndicator(TEditorIndicator Indicator, const TBufferCoord &Begin,
                                  const TBufferCoord &End)
{
    long b = bytePos(Begin);
    long e = bytePos(End);
    if (e < b)
        std::swap(b, e);
    if (b == e)
        return;
    // The current indicator is a single setting of the control shared by all kinds, so it must be
    // chosen before each fill or clear.
    SendScintilla(SCI_SETINDICATORCURRENT, (unsigned long)indicatorNumber(Indicator));
    SendScintilla(SCI_INDICATORFILLRANGE, (unsigned long)b, e - b);
}

void TEditorControl::ClearIndicator(TEditorIndicator Indicator)
{
    SendScintilla(SCI_SETINDICATORCURRENT, (unsigned long)indicatorNumber(Indicator));
    SendScintilla(SCI_INDICATORCLEARRANGE, 0ul, SendScintilla(SCI_GETLENGTH));
}

// Collects the filled ranges by walking the text run by run: each step ends where the indicator's
// value changes, and only runs with a value other than zero are kept. Ranges that touch or overlap
// come back as one.
QList<TEditorSelection> TEditorControl::IndicatorRanges(TEditorIndicator Indicator) const
{
    QList<TEditorSelection> out;
    const unsigned long n = (unsigned long)indicatorNumber(Indicator);
    const long length = SendScintilla(SCI_GETLENGTH);
    long pos = 0;
    while (pos < length) {
        const long end = SendScintilla(SCI_INDICATOREND, n, pos);
        if (SendScintilla(SCI_INDICATORVALUEAT, n, pos) != 0)
            out.append({coordOf(pos), coordOf(end)});
        // A run that does not advance would keep the loop going forever.
        if (end <= pos)
            break;
        pos = end;
    }
    return out;
}

void TEditorControl::Beep()
{
    emit Beeped();
    QApplication::beep();
}
