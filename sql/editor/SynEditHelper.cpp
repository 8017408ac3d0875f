/*
 * Equips SQL editors with a shared highlighter, keys, options and colours, and provides the
 * commands that work on their text: case change, line comments, word occurrences, brackets, caret
 * moves, loading and saving. The functions hold no state per editor; they read from and write to
 * the TEditorControl passed in. Coordinates are {Char, Line}, both counted from 1, and Char may be
 * one past the line's last character. The set-up functions clear the editor's keystrokes, so keys
 * of a caller's own have to be added after them.
 */
#include "sql/editor/SynEditHelper.h"

#include "core/io/EncodingMngr.h"
#include "core/io/FileErrors.h"
#include "core/io/FileUtils.h"
#include "core/text/TextUtils.h"
#include "sql/editor/SynHighlighterSQL.h"
#include "sql/editor/ThemeUtils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIODevice>

#include <functional>
#include <memory>

// ---- Shared highlighter

TSynOzSQLSyn *GetSharedSQLHighlighter()
{
    // Built at the first call and owned by this static until the program ends; editors borrow the
    // pointer. A change of its dialect or words therefore shows in every editor that uses it.
    static const std::unique_ptr<TSynOzSQLSyn> shared = [] {
        auto syn = std::make_unique<TSynOzSQLSyn>();
        syn->SetSQLDialect(sqlOracle);
        return syn;
    }();
    return shared.get();
}

void AssignSQLHighlighter(TEditorControl &Editor)
{
    Editor.SetHighlighter(GetSharedSQLHighlighter());
}

void SetHighlighterAddedKeywords(const QStringList &Words)
{
    QStringList functions;
    QStringList ignore;
    for (const QString &w : Words) {
        // A leading hyphen marks a word to be ignored: "NVL3" joins the functions, while "-LEVEL"
        // puts "LEVEL" in the ignore list.
        if (w.startsWith(u'-'))
            ignore.append(w.mid(1));
        else
            functions.append(w);
    }
    GetSharedSQLHighlighter()->SetAddedWords({}, functions, ignore);
}

// ---- Set-up and appearance

namespace {

void addCommonKeys(TEditorControl &Editor)
{
    using K = QKeyCombination;
    const auto none = Qt::NoModifier;
    const auto shift = Qt::ShiftModifier;
    const auto ctrl = Qt::ControlModifier;
    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const auto alt = Qt::AltModifier;
    struct Row
    {
        Qt::Key key;
        TSynEditorCommand plain, withShift, withCtrl, withCtrlShift;
    };
    const Row rows[] = {
        {Qt::Key_Up, ecUp, ecSelUp, ecScrollUp, ecNone},
        {Qt::Key_Down, ecDown, ecSelDown, ecScrollDown, ecNone},
        {Qt::Key_Left, ecLeft, ecSelLeft, ecWordLeft, ecSelWordLeft},
        {Qt::Key_Right, ecRight, ecSelRight, ecWordRight, ecSelWordRight},
        {Qt::Key_PageDown, ecPageDown, ecSelPageDown, ecPageBottom, ecSelPageBottom},
        {Qt::Key_PageUp, ecPageUp, ecSelPageUp, ecPageTop, ecSelPageTop},
        {Qt::Key_Home, ecLineStart, ecSelLineStart, ecEditorTop, ecSelEditorTop},
        {Qt::Key_End, ecLineEnd, ecSelLineEnd, ecEditorBottom, ecSelEditorBottom},
    };
    for (const Row &r : rows) {
        Editor.AddKeystroke(K(none, r.key), r.plain);
        Editor.AddKeystroke(K(shift, r.key), r.withShift);
        Editor.AddKeystroke(K(ctrl, r.key), r.withCtrl);
        // ecNone marks a combination without a command, here Ctrl+Shift with Up and Down, which
        // stays unbound.
        if (r.withCtrlShift != ecNone)
            Editor.AddKeystroke(K(ctrlShift, r.key), r.withCtrlShift);
    }
    for (int n = 0; n < 10; ++n) {
        const Qt::Key digit = Qt::Key(Qt::Key_0 + n);
        // Counts on the ten marker commands of each kind being numbered in a row: Ctrl+3 goes to
        // ecGotoMarker0 + 3 and Ctrl+Shift+3 sets the same marker.
        Editor.AddKeystroke(K(ctrl, digit), TSynEditorCommand(ecGotoMarker0 + n));
        Editor.AddKeystroke(K(ctrlShift, digit), TSynEditorCommand(ecSetMarker0 + n));
    }
    Editor.AddKeystroke(K(none, Qt::Key_Insert), ecToggleMode);
    Editor.AddKeystroke(K(ctrl, Qt::Key_Insert), ecCopy);
    Editor.AddKeystroke(K(shift, Qt::Key_Delete), ecCut);
    Editor.AddKeystroke(K(shift, Qt::Key_Insert), ecPaste);
    Editor.AddKeystroke(K(none, Qt::Key_Delete), ecDeleteChar);
    Editor.AddKeystroke(K(none, Qt::Key_Backspace), ecDeleteLastChar);
    Editor.AddKeystroke(K(ctrl, Qt::Key_Backspace), ecDeleteLastWord);
    Editor.AddKeystroke(K(alt, Qt::Key_Backspace), ecUndo);
    Editor.AddKeystroke(K(alt | shift, Qt::Key_Backspace), ecRedo);
    // Qt reports the main key as Key_Return and the keypad's as Key_Enter, so both need a binding.
    Editor.AddKeystroke(K(none, Qt::Key_Return), ecLineBreak);
    Editor.AddKeystroke(K(shift, Qt::Key_Return), ecLineBreak);
    Editor.AddKeystroke(K(none, Qt::Key_Enter), ecLineBreak);
    Editor.AddKeystroke(K(shift, Qt::Key_Enter), ecLineBreak);
    Editor.AddKeystroke(K(none, Qt::Key_Tab), ecTab);
    // Qt reports Shift+Tab as Backtab.
    Editor.AddKeystroke(K(shift, Qt::Key_Backtab), ecShiftTab);
    Editor.AddKeystroke(K(shift, Qt::Key_Tab), ecShiftTab);
}

void commonSetup(TEditorControl &Editor)
{
    Editor.setFolding(QsciScintilla::NoFoldStyle);
    Editor.setIndentationGuides(false);
    Editor.SendScintilla(QsciScintillaBase::SCI_SETSELEOLFILLED, 0ul);
    Editor.SetSelectionOpacity(115);
    const QPalette palette = Editor.palette();
    Editor.SetGutterColors(palette.color(QPalette::Button), Editor.FontColor(),
                           palette.color(QPalette::Shadow));
    // Starting from an empty key map lets an editor be set up again without keeping keys of its
    // former role.
    Editor.ClearKeystrokes();
    addCommonKeys(Editor);
}

} // namespace

void SetupScriptEditor(TEditorControl &Editor)
{
    Editor.SetOptions(eoAutoIndent | eoDragDropEditing | eoGroupUndo | eoKeepCaretX | eoTabIndent
                      | eoTabsToSpaces | eoAccessibility);
    Editor.SetScrollOptions(eoHideShowScrollbars | eoScrollPastEol | eoShowScrollHint);
    Editor.SendScintilla(QsciScintillaBase::SCI_ANNOTATIONCLEARALL);
    Editor.SetBrackets(QStringLiteral("()[]{}"));
    // Must precede the keys below, because it clears the keystrokes.
    commonSetup(Editor);

    using K = QKeyCombination;
    const auto shift = Qt::ShiftModifier;
    const auto ctrl = Qt::ControlModifier;
    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const auto altShift = Qt::AltModifier | Qt::ShiftModifier;
    Editor.AddKeystroke(K(shift, Qt::Key_Backspace), ecDeleteLastChar);
    Editor.AddKeystroke(K(ctrl, Qt::Key_Delete), ecDeleteWord);
    Editor.AddKeystroke(K(ctrlShift, Qt::Key_Delete), ecDeleteEOL);
    Editor.AddKeystroke(K(ctrlShift, Qt::Key_Backspace), ecDeleteBOL);
    Editor.AddKeystroke(K(ctrlShift, Qt::Key_Comma), ecPrevChange);
    Editor.AddKeystroke(K(ctrlShift, Qt::Key_Period), ecNextChange);
    Editor.AddKeystroke(K(Qt::NoModifier, Qt::Key_Escape), ecCancelSelections);
    Editor.AddKeystroke(K(altShift, Qt::Key_Left), ecSelColumnLeft);
    Editor.AddKeystroke(K(altShift, Qt::Key_Right), ecSelColumnRight);
    Editor.AddKeystroke(K(altShift, Qt::Key_Up), ecSelColumnUp);
    Editor.AddKeystroke(K(altShift, Qt::Key_Down), ecSelColumnDown);
    Editor.AddKeystroke(K(altShift, Qt::Key_PageUp), ecSelColumnPageUp);
    Editor.AddKeystroke(K(altShift, Qt::Key_PageDown), ecSelColumnPageDown);
    Editor.AddKeystroke(K(Qt::AltModifier, Qt::Key_End), ecCaretsAtLineEnds);
}

void SetupOutputEditor(TEditorControl &Editor)
{
    Editor.SetOptions(eoGroupUndo | eoKeepCaretX | eoTabIndent | eoTabsToSpaces);
    Editor.SetScrollOptions(eoShowScrollHint);
    Editor.SetRightEdge(0);
    Editor.SetWordWrap(false);
    Editor.SetTabWidth(2);
    commonSetup(Editor);
    // SetupScriptEditor gives this key another command, which is why it is not among the common
    // keys.
    Editor.AddKeystroke(QKeyCombination(Qt::ShiftModifier, Qt::Key_Backspace), ecDeleteBOL);
}

void SetEditorGutter(TEditorControl &Editor, bool ShowBookmarks, bool ShowLineNumbers,
                     bool ShowChangeTracker)
{
    if (!ShowBookmarks && !ShowLineNumbers && !ShowChangeTracker) {
        Editor.SetGutterVisible(false);
        return;
    }
    Editor.SetGutterVisible(true);
    // Past the first test this means that the change tracker alone is wanted: its band stands by
    // itself on the editor's colour, without the margin band.
    if (!ShowBookmarks && !ShowLineNumbers) {
        Editor.SetGutterBandVisible(gbMarks, false);
        Editor.SetGutterBandVisible(gbLineNumbers, false);
        Editor.SetGutterBandVisible(gbMargin, false);
        Editor.SetGutterBandVisible(gbChanges, true);
        Editor.SetChangeBandOnEditorColor(true);
        return;
    }
    Editor.SetGutterBandVisible(gbMarks, ShowBookmarks);
    Editor.SetGutterBandVisible(gbLineNumbers, ShowLineNumbers);
    Editor.SetGutterBandVisible(gbChanges, ShowChangeTracker);
    // This and the margin band below undo what an earlier call for the change tracker alone may
    // have left.
    Editor.SetChangeBandOnEditorColor(false);
    Editor.SetGutterBandVisible(gbMargin, true);
}

void ApplyEditorStyleColors(TEditorControl &Editor)
{
    const QPalette palette = QApplication::palette();
    // Set before the gutter, which takes its text colour from the editor's FontColor.
    Editor.SetEditorColors(palette.color(QPalette::Base), palette.color(QPalette::Text));
    Editor.SetGutterColors(palette.color(QPalette::Button), Editor.FontColor(),
                           palette.color(QPalette::Shadow));
    Editor.SetSelectionColors(palette.color(QPalette::HighlightedText),
                              palette.color(QPalette::Highlight));
    ApplySelectionOpacity(Editor);
    Editor.viewport()->update();
}

void ApplySelectionOpacity(TEditorControl &Editor)
{
    Editor.SetSelectionOpacity(GetSynEditStyleKind(&Editor) == 2 ? 255 : 115);
}

void RegisterWordIndicatorSpec(TEditorControl &Editor)
{
    // Indexed by the style kind, which has to be 0, 1 or 2. The opacity is scaled to 255 and
    // rounded: 0.15 gives 38.75, cut to 38.
    static const double alpha[] = {0.15, 0.3, 0.6};
    const int kind = GetSynEditStyleKind(&Editor);
    Editor.SetIndicatorColor(eiWordOccurrence, Editor.SelectionBackground(),
                             int(alpha[kind] * 255 + 0.5));
}

// ---- Word occurrences

namespace {

bool isWordUnit(QChar c)
{
    // Half of a surrogate pair counts as part of a word, so a match that touches such a character
    // is not a whole word.
    return c.isLetterOrNumber() || c == u'_' || c.isSurrogate();
}

} // namespace

QList<int> FindAllInText(const QString &Pattern, const QString &Text, TFindAllOptions Options)
{
    QList<int> out;
    // An empty pattern would be found at every position without moving the search on, and the loop
    // would not end.
    if (Pattern.isEmpty())
        return out;
    const Qt::CaseSensitivity cs =
        Options.testFlag(faoMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    qsizetype from = 0;
    while (true) {
        const qsizetype i = Text.indexOf(Pattern, from, cs);
        if (i < 0)
            break;
        const qsizetype end = i + Pattern.size();
        // The text's ends count as word borders. "id" in "id, idx" matches at column 1 only, since
        // an "x" follows the second one.
        const bool whole = !Options.testFlag(faoWholeWord)
                           || ((i == 0 || !isWordUnit(Text.at(i - 1)))
                               && (end >= Text.size() || !isWordUnit(Text.at(end))));
        if (whole) {
            out.append(int(i) + 1);
            // Accepted matches do not overlap: "aa" is found once in "aaa".
            from = end;
        } else {
            // Moves on by one only, because a valid match may overlap the rejected one: for "a a"
            // in "xa a a" the match at column 2 fails and the one at column 4 is found.
            from = i + 1;
        }
    }
    if (Options.testFlag(faoBackwards))
        std::reverse(out.begin(), out.end());
    return out;
}

bool IsSingleWordText(const QString &Text)
{
    bool hasWordChar = false;
    for (const QChar c : Text) {
        const char16_t u = c.unicode();
        // White space, line breaks and characters outside the basic plane rule the text out at
        // once.
        if ((u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0xA0 || c.isSurrogate())
            return false;
        // At least one letter or digit is needed; other signs are let through. "a.b" passes, while
        // "--" and the empty text do not.
        if (c.isLetter() || c.category() == QChar::Number_DecimalDigit)
            hasWordChar = true;
    }
    return hasWordChar;
}

QList<TEditorSelection> GetWordOccurrenceIndicators(TEditorControl &Editor, int Line)
{
    QList<TEditorSelection> out;
    if (Editor.Updating() || !Editor.SelAvail())
        return out;
    const QString word = Editor.SelText();
    // Text with a line break fails this test, so from here on the selection lies within one line.
    if (!IsSingleWordText(word))
        return out;
    const TBufferCoord begin = Editor.BlockBegin();
    const TBufferCoord end = Editor.BlockEnd();
    for (int start : FindAllInText(word, Editor.LineText(Line), faoWholeWord)) {
        const TBufferCoord at{start, Line};
        // Leaves out the selected word itself. With the second word of "emp, emp" selected
        // (columns 6 to 9), only the range from 1 to 4 is returned.
        if (begin <= at && at <= end)
            continue;
        out.append({at, {start + int(word.size()), Line}});
    }
    return out;
}

void HighlightWordOccurrences(TEditorControl &Editor, int First, int Last)
{
    // Old marks go first, even when nothing is selected now. Only lines First to Last get new
    // ones, so lines that come into view later need another call.
    Editor.ClearIndicator(eiWordOccurrence);
    for (int line = std::max(1, First); line <= std::min(Last, Editor.LineCount()); ++line)
        for (const TEditorSelection &r : GetWordOccurrenceIndicators(Editor, line))
            Editor.AddIndicator(eiWordOccurrence, r.Anchor, r.Caret);
}

// ---- Editing commands

void CycleSelectionCase(TEditorControl &Editor)
{
    if (Editor.ReadOnly())
        return;
    const QList<TEditorSelection> sels = Editor.Selections();
    if (sels.size() > 1)
        for (const TEditorSelection &s : sels)
            if (s.Anchor == s.Caret)
                return;
    // The case kind of this one text picks the command for everything that is selected. A kind
    // other than 1 to 3 changes nothing.
    const QString text = Editor.SelAvail() ? Editor.SelText() : Editor.WordAtCursor();
    TSynEditorCommand command = ecNone;
    switch (LetterCaseKind(text, 0)) {
    case 1:
        command = ecUpperCase;
        break;
    case 2:
        command = ecTitleCase;
        break;
    case 3:
        command = ecLowerCase;
        break;
    default:
        return;
    }
    // The command may scroll the editor. The top line is put back inside the update block, before
    // EndUpdate.
    const int top = Editor.TopLine();
    Editor.BeginUpdate();
    Editor.ExecuteCommand(command);
    if (Editor.TopLine() != top)
        Editor.SetTopLine(top);
    Editor.EndUpdate();
}

namespace {

// The range of whole lines that a selection touches; begin is at column 1.
struct LineBlock
{
    TBufferCoord begin;
    TBufferCoord end;
    bool endsAtColumnOne;  // the selection ended in column 1 of a later line
};

LineBlock wholeLines(TEditorControl &Editor)
{
    LineBlock block;
    block.begin = {1, Editor.BlockBegin().Line};
    const TBufferCoord e = Editor.BlockEnd();
    block.endsAtColumnOne = e.Line > block.begin.Line && e.Char == 1;
    block.end = block.endsAtColumnOne ? e : TBufferCoord{Editor.LineLength(e.Line) + 1, e.Line};
    return block;
}

// Runs Change on each line the selection touches, replaces them in one step and selects the
// result. Change has to return a single line, since the closing selection relies on unchanged line
// numbers.
void rewriteLines(TEditorControl &Editor, const std::function<QString(const QString &)> &Change)
{
    if (Editor.ReadOnly())
        return;
    const LineBlock block = wholeLines(Editor);
    const QString lineBreak = Editor.LineBreak();
    QStringList pieces = Editor.TextRange(block.begin, block.end).split(lineBreak);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // When the block ends with a line break, split leaves an empty last piece that belongs to
        // the next line: "a", "b" and "" must not become three commented lines. An empty last line
        // is left alone in the same way.
        if (i == pieces.size() - 1 && pieces[i].isEmpty())
            break;
        pieces[i] = Change(pieces[i]);
    }
    const QString text = pieces.join(lineBreak);
    // Equal text is not written back, so a command without effect does not count as an edit.
    if (text != Editor.TextRange(block.begin, block.end))
        Editor.ReplaceRange(block.begin, block.end, text);
    const int lastLine = block.endsAtColumnOne ? block.end.Line - 1 : block.end.Line;
    // The line's length is read again, because the replacement may have changed it.
    const TBufferCoord end = block.endsAtColumnOne ? TBufferCoord{1, block.end.Line}
                                                   : TBufferCoord{Editor.LineLength(lastLine) + 1,
                                                                  lastLine};
    Editor.SetSelection(block.begin, end);
}

} // namespace

void CommentSelectedLines(TEditorControl &Editor, const QString &Prefix)
{
    rewriteLines(Editor, [&](const QString &line) { return Prefix + line; });
}

void UncommentSelectedLines(TEditorControl &Editor, const QString &Prefix)
{
    rewriteLines(Editor, [&](const QString &line) {
        // Takes off one prefix, and only at column 1: with "--", "----x" becomes "--x", and an
        // indented comment stays as it is.
        return !Prefix.isEmpty() && line.startsWith(Prefix) ? line.mid(Prefix.size()) : line;
    });
}

void EditorBlockIndent(TEditorControl &Editor)
{
    Editor.ExecuteCommand(ecBlockIndent);
}

void EditorBlockUnindent(TEditorControl &Editor)
{
    Editor.ExecuteCommand(ecBlockUnindent);
}

void SelectWordAtCaret(TEditorControl &Editor)
{
    const TBufferCoord caret = Editor.CaretXY();
    Editor.SetSelection(Editor.WordStart(caret), Editor.WordEnd(caret));
}

void ResetEditor(TEditorControl &Editor, bool MakeWritable)
{
    Editor.LoadFromText(QString());
    Editor.SetLineBreak(QStringLiteral("\r\n"));
    if (MakeWritable)
        Editor.SetReadOnly(false);
}

void LoadEditorFromStream(TEditorControl &Editor, QIODevice &Stream, const TEncoding *Encoding)
{
    const QByteArray bytes = Stream.readAll();
    // readAll reports no failure itself. On a random-access device, stopping short of the end
    // shows one; a sequential device has no such end to test.
    if (Stream.isSequential() ? false : !Stream.atEnd())
        throw EReadError(QString(), Stream.errorString());
    int preamble = 0;
    const TEncoding *bom = DetectBOM(bytes, &preamble);
    // Without a given encoding the byte order mark decides, and ANSI is the fallback. With one
    // given, the mark is skipped only if it belongs to that encoding; two UTF-8 variants count as
    // the same, so UTF-8 without mark still drops a leading EF BB BF. Any other mark is decoded as
    // text.
    const TEncoding *encoding = Encoding;
    if (!encoding)
        encoding = bom ? bom : TEncoding::ANSI();
    else if (!(bom && (bom == encoding || (bom->isUTF8() && encoding->isUTF8()))))
        preamble = 0;
    const QString text = encoding->decode(QByteArrayView(bytes).sliced(preamble));
    Editor.BeginUpdate();
    Editor.LoadFromText(text);
    Editor.EndUpdate();
}

void SaveEditorToFile(TEditorControl &Editor, const QString &FileName, const TEncoding *Encoding)
{
    const TEncoding *encoding = Encoding ? Encoding : TEncoding::UTF8NoBOM();
    // Encoded before the file is touched, replaced only when whole.
    SaveStringToFile(Editor.Text(), FileName, encoding);
    // Comes after the write, so an exception thrown there leaves the changes marked as unsaved.
    Editor.MarkChangesSaved();
}

// ---- Brackets

namespace {

const QString AllBrackets = QStringLiteral("()[]{}<>");

// Finds the bracket at the caret or, failing that, just before it. In "f(x)" a caret at column 2
// gives column 2, and one at column 5, behind the text, gives column 4. The caret may be at most
// one past the line's end.
bool bracketNear(TEditorControl &Editor, const QString &Brackets, TBufferCoord *At)
{
    const TBufferCoord caret = Editor.CaretXY();
    const QString line = Editor.LineText(caret.Line);
    if (caret.Char <= line.size() && Brackets.contains(line.at(caret.Char - 1))) {
        *At = caret;
        return true;
    }
    if (caret.Char > 1 && Brackets.contains(line.at(caret.Char - 2))) {
        *At = {caret.Char - 1, caret.Line};
        return true;
    }
    return false;
}

} // namespace

void GotoMatchingBracket(TEditorControl &Editor)
{
    TBufferCoord at;
    TBufferCoord partner;
    if (!bracketNear(Editor, AllBrackets, &at))
        return;
    // MatchingBracket works with the editor's own bracket set, so the wider set is lent to it for
    // this search and the old one put back.
    const QString saved = Editor.Brackets();
    Editor.SetBrackets(AllBrackets);
    const bool found = Editor.MatchingBracket(at, &partner);
    Editor.SetBrackets(saved);
    if (found && partner != Editor.CaretXY()) {
        Editor.SetCaretXY(partner);
        EnsureCaretVisible(Editor);
    }
}

void SelectToMatchingBracket(TEditorControl &Editor)
{
    const TBufferCoord caret = Editor.CaretXY();
    TBufferCoord pos = caret;
    if (Editor.SelAvail()) {
        // Starts one character before the selection, so that repeating the command grows it to the
        // next enclosing pair. In "f(a, (b))" a caret at column 7 selects columns 6 to 8, and the
        // next call starts at column 5 and selects columns 2 to 9. At the start of the text
        // nothing is left to enclose it.
        pos = Editor.BlockBegin();
        if (!RetreatBufferCoord(Editor, pos, 1))
            return;
    }
    const QString saved = Editor.Brackets();
    Editor.SetBrackets(AllBrackets);
    for (int lineNo = pos.Line; lineNo >= 1; --lineNo) {
        const QString line = Editor.LineText(lineNo);
        // The caret may stand behind the last character, which line.at must not be asked for.
        int col = lineNo == pos.Line ? std::min<int>(pos.Char, line.size()) : line.size();
        for (; col >= 1; --col) {
            const QChar c = line.at(col - 1);
            if (c != u'(' && c != u'[' && c != u'{')
                continue;
            TBufferCoord partner;
            const TBufferCoord open{col, lineNo};
            // The pair has to enclose the caret: one that closes before it, as in "(a) b", is
            // passed over and the search goes on to the left.
            if (Editor.MatchingBracket(open, &partner) && open <= caret && caret <= partner) {
                Editor.SetBrackets(saved);
                // The caret ends up at the opening bracket, the selection's start, and so lies
                // inside the next outer pair when the command is repeated.
                Editor.SetSelection({partner.Char + 1, partner.Line}, open);
                return;
            }
        }
    }
    Editor.SetBrackets(saved);
}

namespace {

// What the scan is inside of. It is carried from line to line, because strings, quoted names and
// block comments may span several; a line comment needs no flag, as it ends with its line.
struct ScanState
{
    bool inString = false;
    bool inName = false;
    bool inComment = false;
    bool quiet() const { return !inString && !inName && !inComment; }
};

// Column (0-based) of the first two hyphens outside quotes, or the length.
qsizetype codeEnd(const QString &line)
{
    bool inString = false;
    bool inName = false;
    // Quotes are judged from this line alone, and a single hyphen at the end cannot start a
    // comment.
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'\'' && !inName)
            inString = !inString;
        else if (c == u'"' && !inString)
            inName = !inName;
        else if (c == u'-' && line.at(i + 1) == u'-' && !inString && !inName)
            return i;
    }
    return line.size();
}

} // namespace

// Pos and the result count characters from 1. Gives -1 if no bracket stands at Pos, 0 if no
// partner was found or the time ran out, and otherwise the partner's position. The scan takes Pos
// to be outside strings and comments, which HighlightMatchingBrackets checks before calling.
int FindMatchingBracketPos(TEditorControl &Editor, int Pos, int TimeLimitMs)
{
    if (Pos < 1 || Pos > Editor.TextLength())
        return -1;
    const TBufferCoord at = Editor.CoordOfCharIndex(Pos - 1);
    const QString startLine = Editor.LineText(at.Line);
    // The index lies on a line break.
    if (at.Char > startLine.size())
        return -1;
    static const QString brackets = QStringLiteral("()[]{}");
    const qsizetype k = brackets.indexOf(startLine.at(at.Char - 1));
    if (k < 0)
        return -1;
    // Pairs start at even places: "]" has k = 3, so open is at 2 and close at 3, and the odd k
    // makes the scan run backwards.
    const QChar open = brackets.at(k & ~1);
    const QChar close = brackets.at(k | 1);
    const bool forward = (k & 1) == 0;
    // Only this kind of bracket changes the depth; the others are ignored, so in "([)" the round
    // ones match.
    const QChar same = forward ? open : close;
    const QChar partner = forward ? close : open;

    QElapsedTimer timer;
    timer.start();
    ScanState st;
    int depth = 1;
    const int lines = Editor.LineCount();
    for (int lineNo = at.Line; forward ? lineNo <= lines : lineNo >= 1;
         lineNo += forward ? 1 : -1) {
        // Checked once per line, so a line that was begun is scanned to its end even past the
        // limit.
        if (timer.elapsed() > TimeLimitMs)
            return 0;
        const QString line = lineNo == at.Line ? startLine : Editor.LineText(lineNo);
        if (forward) {
            // at.Char counts from 1, so used as an index from 0 it already names the character
            // after the bracket.
            for (qsizetype i = lineNo == at.Line ? at.Char : 0; i < line.size(); ++i) {
                const QChar c = line.at(i);
                const QChar n = i + 1 < line.size() ? line.at(i + 1) : QChar();
                if (st.inComment) {
                    if (c == u'*' && n == u'/') {
                        st.inComment = false;
                        ++i;
                    }
                } else if (c == u'\'' && !st.inName) {
                    // A doubled quote inside a string toggles twice and so leaves the string open,
                    // as SQL means it.
                    st.inString = !st.inString;
                } else if (c == u'"' && !st.inString) {
                    st.inName = !st.inName;
                } else if (!st.quiet()) {
                    continue;
                } else if (c == u'/' && n == u'*') {
                    st.inComment = true;
                    ++i;
                } else if (c == u'-' && n == u'-') {
                    break;
                } else if (c == same) {
                    ++depth;
                } else if (c == partner && --depth == 0) {
                    return Editor.CharIndex({int(i) + 1, lineNo}) + 1;
                }
            }
        } else {
            // Read from the right, a line comment would be noticed only after its text had been
            // scanned, so codeEnd cuts it off beforehand. On the first line the scan starts just
            // left of the bracket.
            const qsizetype from = lineNo == at.Line ? at.Char - 2 : codeEnd(line) - 1;
            for (qsizetype i = from; i >= 0; --i) {
                const QChar c = line.at(i);
                const QChar p = i > 0 ? line.at(i - 1) : QChar();
                if (st.inComment) {
                    if (c == u'*' && p == u'/') {
                        st.inComment = false;
                        --i;
                    }
                } else if (c == u'\'' && !st.inName) {
                    st.inString = !st.inString;
                } else if (c == u'"' && !st.inString) {
                    st.inName = !st.inName;
                } else if (!st.quiet()) {
                    continue;
                } else if (c == u'/' && p == u'*') {
                    st.inComment = true;
                    --i;
                } else if (c == same) {
                    ++depth;
                } else if (c == partner && --depth == 0) {
                    return Editor.CharIndex({int(i) + 1, lineNo}) + 1;
                }
            }
        }
    }
    return 0;
}

void HighlightMatchingBrackets(TEditorControl &Editor, int TimeLimitMs)
{
    // Cleared before any early return, so the marks vanish once the caret leaves the bracket.
    Editor.ClearIndicator(eiMatchedBracket);
    Editor.ClearIndicator(eiUnmatchedBracket);
    TBufferCoord at;
    if (!bracketNear(Editor, QStringLiteral("()[]{}"), &at))
        return;
    // The bracket before the caret wins over the one at it.
    const TBufferCoord caret = Editor.CaretXY();
    // bracketNear prefers the bracket at the caret; here that is reversed. With the caret between
    // the two of ")(", the ")" is taken.
    if (at == caret && caret.Char > 1) {
        const QChar before = Editor.LineText(caret.Line).at(caret.Char - 2);
        if (QStringLiteral("()[]{}").contains(before))
            at = {caret.Char - 1, caret.Line};
    }
    if (IsInCommentOrString(Editor, at)) {
        Editor.Beep();
        return;
    }
    // CharIndex counts from 0 and the search from 1, hence the + 1 here and the - 1 on the way
    // back. A result of -1 draws nothing.
    const int pos = FindMatchingBracketPos(Editor, Editor.CharIndex(at) + 1, TimeLimitMs);
    if (pos > 0) {
        const TBufferCoord partner = Editor.CoordOfCharIndex(pos - 1);
        Editor.AddIndicator(eiMatchedBracket, at, {at.Char + 1, at.Line});
        Editor.AddIndicator(eiMatchedBracket, partner, {partner.Char + 1, partner.Line});
    } else if (pos == 0) {
        Editor.AddIndicator(eiUnmatchedBracket, at, {at.Char + 1, at.Line});
    }
}

// ---- Caret and positions

void GotoLineFromText(TEditorControl &Editor, const QString &Text)
{
    const TBufferCoord caret = Editor.CaretXY();
    // Text that is not a number falls back to the caret's own line or column.
    auto number = [](const QString &s, int fallback) {
        bool ok = false;
        const int n = s.trimmed().toInt(&ok);
        return ok ? n : fallback;
    };
    const qsizetype comma = Text.indexOf(u',');
    if (comma >= 0)
        GotoLineCol(Editor, number(Text.mid(comma + 1), caret.Line),
                    number(Text.left(comma), caret.Char));
    else
        GotoLineCol(Editor, number(Text, caret.Line), -1);
}

void GotoLineCol(TEditorControl &Editor, int Line, int Column)
{
    const TBufferCoord caret = Editor.CaretXY();
    // A negative line or column keeps the caret's own.
    const TBufferCoord target =
        Editor.ValidCoord({Column < 0 ? caret.Char : Column, Line < 0 ? caret.Line : Line});
    if (target != caret)
        Editor.SetCaretXY(target);
    // Runs even when the caret does not move, so a caret that was scrolled out of view is shown
    // again.
    EnsureCaretVisible(Editor);
}

void EnsureCaretVisible(TEditorControl &Editor)
{
    Editor.EnsureCursorPosVisible();
}

void MoveCaretToLastLine(TEditorControl &Editor)
{
    Editor.SetCaretXY({1, Editor.LineCount()});
}

TBufferCoord EditorStartCoord()
{
    return {1, 1};
}

TBufferCoord EditorEndCoord(TEditorControl &Editor)
{
    const int last = Editor.LineCount();
    return {Editor.LineLength(last) + 1, last};
}

// Moves Pos on by Count characters, a line break counting as two whatever the editor uses. From
// {2, 1} in a line "abc", 5 takes two to the line's end and two for the break, and the last one
// gives {2, 2}. Returns false if the text ends first, with Pos at its end.
bool AdvanceBufferCoord(TEditorControl &Editor, TBufferCoord &Pos, int Count)
{
    Pos = Editor.ValidCoord(Pos);
    const int lines = Editor.LineCount();
    while (Count > 0) {
        const int room = Editor.LineLength(Pos.Line) + 1 - Pos.Char;  // to the line end
        if (Count <= room) {
            Pos.Char += Count;
            return true;
        }
        if (Pos.Line >= lines) {
            Pos.Char += room;
            return false;
        }
        // A count that ends in the middle of a break becomes -1 here; the loop then stops at the
        // start of the next line.
        Count -= room + 2;
        Pos = {1, Pos.Line + 1};
    }
    return true;
}

bool RetreatBufferCoord(TEditorControl &Editor, TBufferCoord &Pos, int Count)
{
    Pos = Editor.ValidCoord(Pos);
    while (Count > 0) {
        const int room = Pos.Char - 1;  // to the line start
        if (Count <= room) {
            Pos.Char -= Count;
            return true;
        }
        if (Pos.Line <= 1) {
            Pos.Char = 1;
            return false;
        }
        Count -= room + 2;
        Pos = {Editor.LineLength(Pos.Line - 1) + 1, Pos.Line - 1};
    }
    return true;
}

QChar CharAtBufferCoord(TEditorControl &Editor, const TBufferCoord &Pos)
{
    // A position outside the text, or on a line's end, gives a null character rather than an
    // error.
    if (Pos.Line < 1 || Pos.Line > Editor.LineCount() || Pos.Char < 1)
        return QChar();
    const QString line = Editor.LineText(Pos.Line);
    return Pos.Char <= line.size() ? line.at(Pos.Char - 1) : QChar();
}

QChar GetCharNearCaret(TEditorControl &Editor, int Offset)
{
    const TBufferCoord caret = Editor.CaretXY();
    const QString line = Editor.LineText(caret.Line);
    if (line.isEmpty())
        return QChar();
    const int col = caret.Char + Offset;
    // Past either end of the line its last character is returned: in "abc", column 4 gives "c",
    // and so does column 0.
    if (col < 1 || col > line.size())
        return line.back();
    return line.at(col - 1);
}

QString GetEditorWordAtCursor(TEditorControl &Editor)
{
    return Editor.WordAtCursor();
}

QString GetCaretLineText(TEditorControl &Editor)
{
    return Editor.LineText(Editor.CaretXY().Line);
}

bool EditorHasSelection(TEditorControl &Editor)
{
    return Editor.SelAvail();
}

int GetEditorTextLength(TEditorControl &Editor)
{
    return Editor.TextLength();
}

TBufferCoord EditorCharIndexToRowCol(TEditorControl &Editor, int Index)
{
    // Index counts two characters per line break. With CRLF the editor's own count agrees; for
    // other breaks the lines are added up below: with lines "ab" and "cd", index 4 is {1, 2}.
    if (Editor.LineBreak() == u"\r\n")
        return Editor.CoordOfCharIndex(Index);
    // An index on a line's break gives that line's end.
    const int index = std::max(0, Index);
    int chars = 0;
    const int lines = Editor.LineCount();
    for (int line = 1; line <= lines; ++line) {
        const int length = Editor.LineLength(line);
        if (chars + length + 2 > index)
            return Editor.ValidCoord({index - chars + 1, line});
        chars += length + 2;
    }
    return EditorEndCoord(Editor);
}

bool IsInCommentOrString(TEditorControl &Editor, const TBufferCoord &Pos)
{
    TSynOzSQLSyn *syn = Editor.Highlighter();
    if (!syn)
        return false;
    const TSynHighlighterAttributes *attr = Editor.AttributeAt(Pos);
    // Compares pointers, so only the highlighter's own default attributes 0 and 3 count. Without a
    // highlighter the answer is false.
    return attr && (attr == syn->GetDefaultAttribute(0) || attr == syn->GetDefaultAttribute(3));
}

TEditorViewState GetEditorViewState(TEditorControl &Editor)
{
    return {Editor.TopLine(), Editor.LeftChar(), Editor.CaretXY(), Editor.BlockBegin(),
            Editor.BlockEnd()};
}

void SetEditorViewState(TEditorControl &Editor, const TEditorViewState &State)
{
    if (State.BlockBegin == State.BlockEnd)
        Editor.SetCaretXY(State.Caret);
    else if (State.Caret == State.BlockBegin)
        Editor.SetSelection(State.BlockEnd, State.BlockBegin);
    else
        Editor.SetSelection(State.BlockBegin, State.BlockEnd);
    // The scroll position comes last, since setting the caret or the selection may scroll the
    // editor.
    Editor.SetLeftChar(State.LeftChar);
    Editor.SetTopLine(State.TopLine);
}

QList<TEditorSelection> SaveEditorSelections(TEditorControl &Editor)
{
    return Editor.Selections();
}

void RestoreEditorSelections(TEditorControl &Editor, const QList<TEditorSelection> &Selections)
{
    Editor.SetSelections(Selections);
}
