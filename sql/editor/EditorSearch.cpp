/*
 * Runs find, replace and replace-all on one editor, where the selection and caret carry the state
 * from one step to the next. Text without a line feed is matched line by line by an engine; text
 * with one is located through a one-line pattern and then compared as a whole. A single replace
 * first tests the selection against the search text, edits it if it matches, and then searches on
 * from the caret. Replace-all makes one edit per line for one-line texts, but alternates search
 * and edit for multi-line ones. The engines are shared between calls, so an engine reference is
 * good only until another pattern of its kind is requested.
 */
#include "sql/editor/EditorSearch.h"

#include "core/dialogs/Dialogs.h"
#include "core/gui/KeyState.h"
#include "core/gui/ScreenUtils.h"
#include "core/text/ConvertUtils.h"
#include "core/text/TextUtils.h"
#include "platform/Exception.h"
#include "sql/editor/EditorSearchEngine.h"
#include "sql/editor/SynEditHelper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace {

// The shared engines, set up for the last pattern asked for.
class TSharedEngines
{
public:
    // Returns a reference to one of two long-lived engines and sets its pattern only when the text
    // or an option differs from the last request. A later call with the same RegEx value and
    // another pattern changes the engine behind a reference already handed out.
    TEditorSearchEngine &get(const QString &Pattern, bool RegEx, bool MatchCase, bool WholeWord)
    {
        TEditorSearchEngine &engine = RegEx ? *FRegEx : *FPlain;
        Key &key = RegEx ? FRegExKey : FPlainKey;
        const Key wanted{Pattern, MatchCase, WholeWord, true};
        if (!(key == wanted)) {
            // Forgetting the old key first matters when SetPattern raises: otherwise a later
            // request for the old pattern would match the key and skip setting up an engine that
            // the failed call may have altered.
            key = Key{};
            engine.SetPattern(Pattern, MatchCase, WholeWord);  // may raise: key stays unset
            key = wanted;
        }
        return engine;
    }

private:
    struct Key
    {
        QString pattern;
        bool matchCase = false;
        bool wholeWord = false;
        // Tells a cleared key from a request for an empty pattern with both options off; without
        // it those two would compare equal and SetPattern would be skipped.
        bool set = false;
        bool operator==(const Key &) const = default;
    };
    std::unique_ptr<TEditorSearchEngine> FPlain = TEditorSearchEngine::CreatePlain();
    std::unique_ptr<TEditorSearchEngine> FRegEx = TEditorSearchEngine::CreateRegEx();
    Key FPlainKey;
    Key FRegExKey;
};

TSharedEngines &engines()
{
    // Built on the first search and kept from then on, so both patterns outlive the single
    // request.
    static TSharedEngines shared;
    return shared;
}

const QString CRLF = QStringLiteral("\r\n");

// The next hit from Pos: forward one starting at or after it, backwards one
// ending at or before it (an empty one strictly before it).
bool findHit(TEditorControl &Editor, const TEditorSearchEngine &Engine, const TBufferCoord &Pos,
             bool Forward, TBufferCoord *Begin, TBufferCoord *End)
{
    // Hits count from 0 and editor columns from 1, so a hit with Start 3 and Length 2 becomes
    // columns 4 to 6. Begin precedes End in both directions, and neither is written when nothing
    // is found.
    const int lines = Editor.LineCount();
    if (Forward) {
        for (int line = Pos.Line; line <= lines; ++line) {
            for (const TSearchHit &h : Engine.FindAll(Editor.LineText(line))) {
                if (line == Pos.Line && h.Start < Pos.Char - 1)
                    continue;
                *Begin = {h.Start + 1, line};
                *End = {h.Start + h.Length + 1, line};
                return true;
            }
        }
        return false;
    }
    for (int line = Pos.Line; line >= 1; --line) {
        const QList<TSearchHit> hits = Engine.FindAll(Editor.LineText(line));
        // Walks the line's hits from the right, so the first one accepted is the nearest before
        // Pos. This relies on FindAll listing hits from left to right.
        for (auto it = hits.crbegin(); it != hits.crend(); ++it) {
            if (line == Pos.Line) {
                const int end = it->Start + it->Length;
                // With Pos.Char 5 the limit is 4: a hit with Start 2 and Length 2 ends at 4 and
                // counts, while an empty hit at 4 does not. Accepting that one would return the
                // same place again on a repeated backward search.
                if (end > Pos.Char - 1 || (it->Length == 0 && it->Start >= Pos.Char - 1))
                    continue;
            }
            *Begin = {it->Start + 1, line};
            *End = {it->Start + it->Length + 1, line};
            return true;
        }
    }
    return false;
}

// Brings editor text to CR LF so that it can be compared with a search text joined the same way:
// with LF as the editor's break, "a\nb" becomes "a\r\nb". The copy is needed because replace works
// in place.
QString withCRLF(const TEditorControl &Editor, const QString &Text)
{
    const QString lineBreak = Editor.LineBreak();
    return lineBreak == CRLF ? Text : QString(Text).replace(lineBreak, CRLF);
}

// The reverse of withCRLF, for text about to be inserted. It converts only CR LF pairs, so a
// caller must have brought other line ends to that form first.
QString withEditorBreaks(const TEditorControl &Editor, const QString &Text)
{
    const QString lineBreak = Editor.LineBreak();
    return lineBreak == CRLF ? Text : QString(Text).replace(CRLF, lineBreak);
}

bool sameText(const QString &A, const QString &B, bool MatchCase)
{
    return MatchCase ? A == B : AsciiUpperCase(A) == AsciiUpperCase(B);
}

// Finds candidates with a pattern for a single line, selects as much text as the whole search text
// is long, and compares that selection literally, even when RegEx is chosen. Precondition: the
// text holds a line feed, which guarantees at least two entries in lines. A failed search may
// leave the caret or selection changed, so a caller that cares must save them.
bool searchLines(TEditorControl &Editor, const QString &SearchText, TFindUserChoices Choices)
{
    const bool forward = Choices.IsForward();
    const QStringList lines = SplitSearchLines(SearchText);
    const QString joined = lines.join(CRLF);
    // The word test is part of the pattern, which is why the engine is asked for with whole word
    // off. Searching "foo\nbar" as a whole word looks for "\bfoo$".
    const QString wordBreak = Choices.WholeWord() ? QStringLiteral("\\b") : QString();
    QString pattern;
    bool startsAtSecondLine = false;
    if (!lines.at(0).isEmpty()) {
        pattern = wordBreak + QuoteRegExMetaChars(lines.at(0)) + u'$';
    } else if (lines.size() > 1 && !lines.at(1).isEmpty()) {
        // With an empty first line there is nothing to look for on it, so "\nbar" is located
        // through "^bar". That hit lies one line below where the match starts, and
        // startsAtSecondLine has the loop step back over the break.
        pattern = u'^' + QuoteRegExMetaChars(lines.at(1)) + wordBreak;
        startsAtSecondLine = true;
    } else {
        // Both leading lines are empty, so line ends or line starts serve as candidates and the
        // comparison in the loop decides.
        pattern = (forward ? QStringLiteral("$") : QStringLiteral("^")) + wordBreak;
        startsAtSecondLine = !forward;
    }
    const TEditorSearchEngine &engine = engines().get(pattern, true, Choices.MatchCase(), false);

    const TBufferCoord textEnd = EditorEndCoord(Editor);
    const TBufferCoord textStart = EditorStartCoord();
    TBufferCoord pos = Editor.BlockBegin();
    if ((forward && pos == textEnd) || (!forward && pos == textStart))
        return false;
    pos = Editor.CaretXY();
    bool havePrevious = false;
    TBufferCoord previous;
    while (true) {
        TBufferCoord hitBegin;
        TBufferCoord hitEnd;
        if (!findHit(Editor, engine, pos, forward, &hitBegin, &hitEnd))
            return false;
        // Finding the same start twice in a row would repeat forever, so the loop gives up with an
        // error instead.
        if (havePrevious && hitBegin == previous)
            throw Exception(QStringLiteral("Successful search didn't change caret pos."));
        havePrevious = true;
        previous = hitBegin;

        TBufferCoord begin = hitBegin;
        if (startsAtSecondLine)
            RetreatBufferCoord(Editor, begin, 2);
        TBufferCoord end = begin;
        // The length counts two for each break: "foo\r\nbar" is 8. The selection fits only if the
        // step helpers count an editor line break as two as well, which is also why the step back
        // above is 2.
        AdvanceBufferCoord(Editor, end, int(joined.size()));
        Editor.SetSelection(begin, end);
        if (sameText(withCRLF(Editor, Editor.SelText()), joined, Choices.MatchCase()))
            return true;
        // A candidate that reaches the end of the text and fails leaves too little text for any
        // later one.
        if (forward && end == textEnd) {
            Editor.SetCaretXY(end);
            return false;
        }
        if (!forward && begin == textStart) {
            Editor.SetCaretXY(begin);
            return false;
        }
        if (forward) {
            pos = end;
            if (!(hitEnd < pos))  // the next hit must lie beyond this one
                pos = hitEnd;
            // An empty hit, such as "$" on a blank line, would be found again from the same
            // position, so the search moves one further; a hit with text needs no extra step.
            AdvanceBufferCoord(Editor, pos, hitBegin == hitEnd ? 1 : 0);
        } else {
            TBufferCoord next = begin;
            if (next == pos)
                RetreatBufferCoord(Editor, next, 2);
            pos = next;
        }
    }
}

// A regular expression stays as typed because unescaping would change its meaning: "a\\." matches
// a backslash and one more character, but reduced to "a\." it would match a full stop. Once the
// unescaped text holds a line feed, the search is the literal multi-line one and needs the
// unescaped form.
QString searchTextOf(const QString &Typed, TFindUserChoices Choices)
{
    const QString unescaped = UnescapeSearchText(Typed);
    return Choices.RegEx() && !unescaped.contains(u'\n') ? Typed : unescaped;
}

void showCaret(TEditorControl &Editor)
{
    // The horizontal scroll is reset first; the last call then scrolls sideways again only as far
    // as the caret requires.
    Editor.SetLeftChar(1);
    const int line = Editor.CaretXY().Line;
    const int top = Editor.TopLine();
    const int rows = std::max(1, Editor.LinesInWindow());
    if (line < top || line >= top + rows)
        Editor.SetTopLine(std::max(1, line - rows / 2));
    Editor.EnsureCursorPosVisible();
}

// Step 3 of a replace: is the selection the current hit? Then replace it.
bool replaceCurrent(TEditorControl &Editor, const QString &SearchText, const QString &Replacement,
                    TFindUserChoices Choices)
{
    // A lone "^" or "$" matches a position without text, so there is no selection to require and
    // the caret column is judged instead.
    const bool anchorOnly = Choices.RegEx() && (SearchText == u"^" || SearchText == u"$");
    if (!Editor.SelAvail() && !anchorOnly)
        return false;
    const QString selected = Editor.SelText();
    QString replacement = Replacement;
    bool match = false;
    if (Choices.RegEx() && !SearchText.contains(u'\n')) {
        const TBufferCoord caret = Editor.CaretXY();
        if (SearchText == u"^") {
            match = caret.Char == 1;
        } else if (SearchText == u"$") {
            match = caret.Char == Editor.LineLength(caret.Line) + 1;
        } else {
            const TEditorSearchEngine &engine =
                engines().get(SearchText, true, Choices.MatchCase(), Choices.WholeWord());
            const TBufferCoord b = Editor.BlockBegin();
            const TBufferCoord e = Editor.BlockEnd();
            if (selected.isEmpty()) {
                match = false;
            } else if (b.Line == e.Line) {
                // Judged within its line, as a search would have found it.
                const QString line = Editor.LineText(b.Line);
                // Columns 4 to 7 become Start 3 and Length 3. Passing the whole line lets a
                // pattern such as "(?<=a)b" see the "a" before a selected "b".
                const TSearchHit hit{b.Char - 1, e.Char - b.Char};
                match = engine.MatchesHit(line, hit);
                if (match)
                    replacement = engine.ExpandHit(line, hit, Replacement);
            } else {
                match = engine.MatchesWhole(selected);
                if (match)
                    replacement = engine.Expand(selected, Replacement);
            }
        }
    } else {
        match = sameText(withCRLF(Editor, selected), SplitSearchLines(SearchText).join(CRLF),
                         Choices.MatchCase());
    }
    if (!match)
        return false;
    // Read before the edit, because replacing the selection changes it.
    const TBufferCoord begin = Editor.BlockBegin();
    Editor.SetSelText(withEditorBreaks(Editor, replacement));
    // A backward search continues from before the new text; with the caret after it, the
    // replacement itself could be found next.
    if (!Choices.IsForward())
        Editor.SetCaretXY(begin);
    return true;
}

// While a replace-all run processes events, user input reaches no window
// but the find dialog, and there only its keys (Escape cancels the run): the
// windows act disabled while the dialog can still hear its cancel key.
class TRunInputGuard : public QObject
{
public:
    explicit TRunInputGuard(QWidget *Dialog) : FDialog(Dialog)
    {
        // A filter on the application object sees the events of every object in the UI thread
        // before their receivers do, so no window has to be disabled one by one.
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installEventFilter(this);
    }
    ~TRunInputGuard() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        switch (Event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
            // Returning true swallows the event, so keys pass only when they are on their way to
            // the dialog.
            return !inDialog(Watched);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::Drop:
            // Pointer input is stopped for the dialog too, so its buttons cannot start another
            // request during the run.
            return true;
        default:
            // Everything else passes, including the paint events that keep the progress text
            // visible.
            return false;
        }
    }

private:
    bool inDialog(QObject *Watched) const
    {
        // Without a dialog widget no receiver qualifies, so all key events are swallowed during
        // the run.
        if (!FDialog)
            return false;
        // Qt delivers a key event to the native window first and to the focused widget afterwards;
        // both stages must be recognised or the key would be lost on the way.
        if (auto *w = qobject_cast<QWidget *>(Watched))
            return w->window() == FDialog;
        if (auto *win = qobject_cast<QWindow *>(Watched))
            return win == FDialog->windowHandle();
        return false;
    }

    QWidget *FDialog;
};

QString replacedMessage(const char *Text, int Count, qint64 Ms)
{
    // Both values are filled in by one arg call, so the text of the first is not scanned for the
    // second marker.
    return QString::fromLatin1(Text).arg(FormatIntThousands(Count), FormatInt64Thousands(Ms));
}

} // namespace

QString UnescapeSearchText(const QString &Text)
{
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        // A backslash at the very end has no partner and is copied as it is.
        if (c == u'\\' && i + 1 < Text.size()) {
            const QChar n = Text.at(i + 1);
            const QChar mapped = n == u'\\' ? QChar(u'\\')
                                 : n == u'n' ? QChar(u'\n')
                                 : n == u'r' ? QChar(u'\r')
                                 : n == u't' ? QChar(u'\t')
                                             : QChar();
            if (!mapped.isNull()) {
                out.append(mapped);
                // Skips the second character of the pair, so a doubled backslash followed by "n"
                // yields a backslash and an "n", not a line feed.
                ++i;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

QStringList SplitSearchLines(const QString &Text)
{
    QStringList out;
    if (Text.isEmpty())
        return out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        out.append(Text.mid(start, i - start));
        // Takes CR LF as one break: "a\r\nb\n" gives "a", "b" and an empty line, whereas LF
        // followed by CR counts as two breaks.
        if (c == u'\r' && i + 1 < Text.size() && Text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    out.append(Text.mid(start));  // empty after a final line end
    return out;
}

bool SearchInEditor(TEditorControl &Editor, const QString &SearchText, TFindUserChoices Choices)
{
    if (SearchText.contains(u'\n'))
        return searchLines(Editor, SearchText, Choices);
    const TEditorSearchEngine &engine =
        engines().get(SearchText, Choices.RegEx(), Choices.MatchCase(), Choices.WholeWord());
    TBufferCoord begin;
    TBufferCoord end;
    const bool forward = Choices.IsForward();
    if (!findHit(Editor, engine, Editor.CaretXY(), forward, &begin, &end))
        return false;
    // The second argument is where the caret goes, so repeating the search continues beyond this
    // hit in either direction.
    if (forward)
        Editor.SetSelection(begin, end);
    else
        Editor.SetSelection(end, begin);
    return true;
}

bool FindInEditor(TEditorControl &Editor, IFindResultsView *Dialog, const QString &SearchText,
                  TFindUserChoices Choices)
{
    // Taken before the selection is turned round below, so a failed search can put back exactly
    // what the user had.
    const QList<TEditorSelection> saved = SaveEditorSelections(Editor);
    const bool forward = Choices.IsForward();
    // Puts the caret on the selection's far side in the search direction. With a hit selected from
    // column 4 to 7, a forward search starts at 7 and does not find that hit again.
    if (Editor.SelAvail()) {
        const TBufferCoord b = Editor.BlockBegin();
        const TBufferCoord e = Editor.BlockEnd();
        if (forward)
            Editor.SetSelection(b, e);
        else
            Editor.SetSelection(e, b);
    }
    const QString text = searchTextOf(SearchText, Choices);
    bool found = false;
    bool wrapped = false;
    {
        const auto cursor = TempCursor();
        Editor.BeginUpdate();
        try {
            // Ctrl held (as with a Ctrl-click on "Find Next"): from the top.
            if (IsCtrlDown())
                Editor.SetCaretXY(EditorStartCoord());
            found = SearchInEditor(Editor, text, Choices);
            if (!found && Choices.Wrap() && !Choices.AcrossTabs()) {
                // The second pass runs through the whole text, not just up to the old caret, so a
                // sole hit that was already selected is found again and reported as wrapped.
                Editor.SetCaretXY(forward ? EditorStartCoord() : EditorEndCoord(Editor));
                found = wrapped = SearchInEditor(Editor, text, Choices);
            }
        } catch (...) {
            // Balances BeginUpdate when a bad pattern raises; otherwise the editor would stay in
            // its update state.
            Editor.EndUpdate();
            throw;
        }
        Editor.EndUpdate();
    }
    const bool showsResults = Dialog && Dialog->ShowsResults();
    if (Choices.AcrossTabs()) {
        if (showsResults)
            Dialog->SetResultsText(QString());
        return found;
    }
    if (!found)
        RestoreEditorSelections(Editor, saved);
    const QString message = !found ? QStringLiteral("Not found.")
                            : wrapped ? QStringLiteral("Wrapped and found.")
                                      : QStringLiteral("Found.");
    if (showsResults)
        Dialog->SetResultsText(message);
    else if (!found)
        ShowMessageDialog(message, mtInformation, mbOK, mbOK);
    if (found && !forward && Editor.BlockBegin().Line < Editor.TopLine())
        Editor.SetTopLine(std::max(1, Editor.BlockBegin().Line - 1));
    showCaret(Editor);
    return found;
}

bool ReplaceInEditor(TEditorControl &Editor, IFindResultsView *Dialog, const QString &SearchText,
                     const QString &Replacement, TFindUserChoices Choices)
{
    if (Editor.ReadOnly())
        return true;
    const QString text = searchTextOf(SearchText, Choices);
    // The result is ignored on purpose: when the selection is no hit, nothing is replaced and the
    // request just finds the next one. The return value below therefore tells whether a next hit
    // exists, not whether text was replaced.
    replaceCurrent(Editor, text, UnescapeSearchText(Replacement), Choices);
    // Passes the typed text, since FindInEditor unescapes it itself. Unescaping twice would turn a
    // typed "\\n" first into "\n" and then into a line feed.
    const bool found = FindInEditor(Editor, Dialog, SearchText, Choices);
    showCaret(Editor);
    return found;
}

int ReplaceAllInEditor(TEditorControl &Editor, IFindResultsView *Dialog, const QString &SearchText,
                       const QString &Replacement, TFindUserChoices Choices)
{
    if (Editor.ReadOnly())
        return 0;
    if (Choices.Wrap()) {
        // Must precede the computation of fromTop, which depends on the caret position and selects
        // the final message.
        Editor.SetCaretXY(EditorStartCoord());
        Choices = Choices + frucDown - frucUp - frucWrap;
    }
    const bool forward = Choices.IsForward();
    const bool fromTop = Editor.CaretXY() == EditorStartCoord() && !Editor.SelAvail();
    const QString text = searchTextOf(SearchText, Choices);
    // Brings every line end to CR LF, the only form withEditorBreaks converts to the editor's own
    // break.
    const QString replacement = SplitSearchLines(UnescapeSearchText(Replacement)).join(CRLF);
    const bool anchorOnly = Choices.RegEx() && (text == u"^" || text == u"$");
    const bool multiLine = text.contains(u'\n');
    // A bad pattern raises here, before anything changed.
    const TEditorSearchEngine *engine =
        multiLine ? nullptr
                  : &engines().get(text, Choices.RegEx(), Choices.MatchCase(), Choices.WholeWord());

    int count = 0;
    const TBufferCoord selStart = Editor.BlockBegin();
    if (replaceCurrent(Editor, text, replacement, Choices))
        ++count;
    // Sets the starting point of the run. Backwards with nothing replaced, it is the start of the
    // selection; after a replacement, replaceCurrent has already left the caret on the proper side
    // of the new text.
    Editor.SetCaretXY(forward ? Editor.CaretXY() : (count ? Editor.CaretXY() : selStart));

    bool cancelled = false;
    QElapsedTimer run;
    run.start();
    QElapsedTimer progress;
    progress.start();
    {
        const auto cursor = TempCursor();
        const long caretStyle = Editor.SendScintilla(QsciScintillaBase::SCI_GETCARETSTYLE);
        Editor.SendScintilla(QsciScintillaBase::SCI_SETCARETSTYLE,
                             (unsigned long)QsciScintillaBase::CARETSTYLE_INVISIBLE);
        Editor.BeginUndoBlock();
        Editor.BeginUpdate();
        Editor.BeginBulkEdit();
        if (Dialog)
            Dialog->SetRunning(true);
        // Undoes the setup in its destructor, so an exception or a cancel also closes the bulk
        // edit, the update and the undo block, innermost first, and gives the caret its style
        // back.
        struct Restore
        {
            TEditorControl &ed;
            IFindResultsView *dialog;
            long caretStyle;
            ~Restore()
            {
                ed.EndBulkEdit();
                ed.EndUpdate();
                ed.EndUndoBlock();
                ed.SendScintilla(QsciScintillaBase::SCI_SETCARETSTYLE, (unsigned long)caretStyle);
                if (dialog)
                    dialog->SetRunning(false);
            }
        } restore{Editor, Dialog, caretStyle};
        // Declared after restore and so destroyed before it: the filter is gone by the time the
        // dialog is told that the run has ended. The cast gives null for a missing dialog or one
        // that is no widget.
        TRunInputGuard guard(dynamic_cast<QWidget *>(Dialog));

        auto reportProgress = [&] {
            // Events are processed only past this test, so a cancel key pressed meanwhile takes
            // effect after the next report, when the loop asks the dialog again.
            if (progress.elapsed() < 501)
                return;
            progress.restart();
            if (Dialog && Dialog->ShowsResults())
                Dialog->SetResultsText(QStringLiteral("Working ... Replaced: ")
                                       + FormatIntThousands(count)
                                       + QStringLiteral(" [Esc] to cancel."));
            QCoreApplication::processEvents();
        };

        // The engine is the shared one, so nothing that runs during the loop may request another
        // pattern of the same kind. The earlier replaceCurrent call asked for the same pattern and
        // options, if any.
        if (engine) {
            // One edit per line with hits: the hits are those of the line as it
            // was, so a replacement is never searched again.
            const QString lineReplacement = withEditorBreaks(Editor, replacement);
            const int breaksPerHit =
                int(lineReplacement.count(Editor.LineBreak()));
            const TBufferCoord from = Editor.CaretXY();
            TBufferCoord caret = from;
            // The line count is read anew each time because replacements with line breaks add
            // lines.
            for (int line = from.Line; line >= 1 && line <= Editor.LineCount();
                 line += forward ? 1 : -1) {
                if (Dialog && Dialog->CancelRequested()) {
                    cancelled = true;
                    break;
                }
                const QString lineText = Editor.LineText(line);
                QList<TSearchHit> hits;
                for (const TSearchHit &h : engine->FindAll(lineText)) {
                    if (h.Length == 0 && !anchorOnly)
                        continue;  // an empty hit replaces nothing
                    // Only the starting line is limited by the caret, by the same rule as in
                    // findHit; from column 5, a forward run takes hits with Start 4 or more.
                    if (line == from.Line) {
                        const int at = from.Char - 1;
                        if (forward ? h.Start < at
                                    : (h.Start + h.Length > at || (h.Length == 0 && h.Start >= at)))
                            continue;
                    }
                    hits.append(h);
                }
                if (!hits.isEmpty()) {
                    // Collects the text from the first hit's start to the last hit's end.
                    // Replacing "1" by "22" in "a1b1c" builds "22b22" and writes it over columns 2
                    // to 5, leaving "a" and "c" untouched.
                    QString segment;
                    int at = hits.first().Start;
                    for (const TSearchHit &h : hits) {
                        segment += QStringView(lineText).mid(at, h.Start - at);
                        // Only a regular expression expands its replacement, against the line as
                        // it was; plain text and lone anchors insert it unchanged.
                        segment += Choices.RegEx() && !anchorOnly
                                       ? engine->ExpandHit(lineText, h, lineReplacement)
                                       : lineReplacement;
                        at = h.Start + h.Length;
                    }
                    const TBufferCoord begin{hits.first().Start + 1, line};
                    const TBufferCoord after = Editor.ReplaceRange(begin, {at + 1, line}, segment);
                    count += int(hits.size());
                    // Forward the caret ends after the last replacement, backwards
                    // where the replaced text began.
                    caret = forward ? after : begin;
                    if (forward)
                        line += breaksPerHit * int(hits.size());
                }
                reportProgress();
            }
            // The caret is set once, after the loop; without any hit it returns to where the run
            // began.
            Editor.SetCaretXY(caret);
        } else {
            // Each edit can change which lines follow one another, so every hit is searched for
            // afresh from the caret that the last replacement left.
            while (SearchInEditor(Editor, text, Choices)) {
                // Asked before the edit, so after a cancel the hit just found stays unreplaced.
                if (Dialog && Dialog->CancelRequested()) {
                    cancelled = true;
                    break;
                }
                if (Editor.SelAvail()) {
                    const TBufferCoord begin = Editor.BlockBegin();
                    Editor.SetSelText(withEditorBreaks(Editor, replacement));
                    ++count;
                    if (!forward)
                        Editor.SetCaretXY(begin);
                } else {
                    // A multi-line hit is never empty; should one be, step past it.
                    TBufferCoord pos = Editor.CaretXY();
                    const bool moved = forward ? AdvanceBufferCoord(Editor, pos, 1)
                                               : RetreatBufferCoord(Editor, pos, 1);
                    if (!moved || pos == Editor.CaretXY())
                        break;
                    Editor.SetCaretXY(pos);
                }
                reportProgress();
            }
        }
    }
    if (Choices.AcrossTabs())
        return count;
    // Read after the block has closed, so the time includes ending the bulk edit and the undo
    // block.
    const qint64 ms = run.elapsed();
    const QString message =
        cancelled ? QStringLiteral("Canceled after %1 replacements.").arg(FormatIntThousands(count))
        : fromTop ? replacedMessage("Replaced all: %1 items in %2ms.", count, ms)
        : forward ? replacedMessage("Replaced to end: %1 items in %2ms.", count, ms)
                  : replacedMessage("Replaced to beginning: %1 items in %2ms.", count, ms);
    if (Dialog && Dialog->ShowsResults())
        Dialog->SetResultsText(message);
    else
        ShowMessageDialog(message, mtInformation, mbOK, mbOK);
    showCaret(Editor);
    return count;
}
