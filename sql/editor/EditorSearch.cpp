#include "sql/editor/EditorSearch.h"

#include "core/dialogs/Dialogs.h"
#include "core/text/TextUtils.h"
#include "platform/Exception.h"
#include "sql/editor/EditorSearchEngine.h"
#include "sql/editor/SynEditHelper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocale>

#include <memory>

namespace {

// The shared engines, set up for the last pattern asked for.
class TSharedEngines
{
public:
    TEditorSearchEngine &get(const QString &Pattern, bool RegEx, bool MatchCase, bool WholeWord)
    {
        TEditorSearchEngine &engine = RegEx ? *FRegEx : *FPlain;
        Key &key = RegEx ? FRegExKey : FPlainKey;
        const Key wanted{Pattern, MatchCase, WholeWord, true};
        if (!(key == wanted)) {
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
    static TSharedEngines shared;
    return shared;
}

const QString CRLF = QStringLiteral("\r\n");

// The next hit from Pos: forward one starting at or after it, backwards one
// ending at or before it (an empty one strictly before it).
bool findHit(TEditorControl &Editor, const TEditorSearchEngine &Engine, const TBufferCoord &Pos,
             bool Forward, TBufferCoord *Begin, TBufferCoord *End)
{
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
        for (auto it = hits.crbegin(); it != hits.crend(); ++it) {
            if (line == Pos.Line) {
                const int end = it->Start + it->Length;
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

QString withCRLF(const TEditorControl &Editor, const QString &Text)
{
    const QString lineBreak = Editor.LineBreak();
    return lineBreak == CRLF ? Text : QString(Text).replace(lineBreak, CRLF);
}

QString withEditorBreaks(const TEditorControl &Editor, const QString &Text)
{
    const QString lineBreak = Editor.LineBreak();
    return lineBreak == CRLF ? Text : QString(Text).replace(CRLF, lineBreak);
}

bool sameText(const QString &A, const QString &B, bool MatchCase)
{
    return MatchCase ? A == B : AsciiUpperCase(A) == AsciiUpperCase(B);
}

bool searchLines(TEditorControl &Editor, const QString &SearchText, TFindUserChoices Choices)
{
    const bool forward = Choices.IsForward();
    const QStringList lines = SplitSearchLines(SearchText);
    const QString joined = lines.join(CRLF);
    const QString wordBreak = Choices.WholeWord() ? QStringLiteral("\\b") : QString();
    QString pattern;
    bool startsAtSecondLine = false;
    if (!lines.at(0).isEmpty()) {
        pattern = wordBreak + QuoteRegExMetaChars(lines.at(0)) + u'$';
    } else if (lines.size() > 1 && !lines.at(1).isEmpty()) {
        pattern = u'^' + QuoteRegExMetaChars(lines.at(1)) + wordBreak;
        startsAtSecondLine = true;
    } else {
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
        if (havePrevious && hitBegin == previous)
            throw Exception(QStringLiteral("Successful search didn't change caret pos."));
        havePrevious = true;
        previous = hitBegin;

        TBufferCoord begin = hitBegin;
        if (startsAtSecondLine)
            RetreatBufferCoord(Editor, begin, 2);
        TBufferCoord end = begin;
        AdvanceBufferCoord(Editor, end, int(joined.size()));
        Editor.SetSelection(begin, end);
        if (sameText(withCRLF(Editor, Editor.SelText()), joined, Choices.MatchCase()))
            return true;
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
            AdvanceBufferCoord(Editor, pos, hitBegin == hitEnd ? 1 : 0);
        } else {
            TBufferCoord next = begin;
            if (next == pos)
                RetreatBufferCoord(Editor, next, 2);
            pos = next;
        }
    }
}

QString searchTextOf(const QString &Typed, TFindUserChoices Choices)
{
    const QString unescaped = UnescapeSearchText(Typed);
    return Choices.RegEx() && !unescaped.contains(u'\n') ? Typed : unescaped;
}

void showCaret(TEditorControl &Editor)
{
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
            match = !selected.isEmpty() && engine.MatchesWhole(selected);
            if (match)
                replacement = engine.Expand(selected, Replacement);
        }
    } else {
        match = sameText(withCRLF(Editor, selected), SplitSearchLines(SearchText).join(CRLF),
                         Choices.MatchCase());
    }
    if (!match)
        return false;
    const TBufferCoord begin = Editor.BlockBegin();
    Editor.SetSelText(withEditorBreaks(Editor, replacement));
    if (!Choices.IsForward())
        Editor.SetCaretXY(begin);
    return true;
}

class TOverrideCursor
{
public:
    TOverrideCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TOverrideCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

QString UnescapeSearchText(const QString &Text)
{
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c == u'\\' && i + 1 < Text.size()) {
            const QChar n = Text.at(i + 1);
            const QChar mapped = n == u'\\' ? QChar(u'\\')
                                 : n == u'n' ? QChar(u'\n')
                                 : n == u'r' ? QChar(u'\r')
                                 : n == u't' ? QChar(u'\t')
                                             : QChar();
            if (!mapped.isNull()) {
                out.append(mapped);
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
    if (forward)
        Editor.SetSelection(begin, end);
    else
        Editor.SetSelection(end, begin);
    return true;
}

bool FindInEditor(TEditorControl &Editor, IFindResultsView *Dialog, const QString &SearchText,
                  TFindUserChoices Choices)
{
    const QList<TEditorSelection> saved = SaveEditorSelections(Editor);
    const bool forward = Choices.IsForward();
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
        TOverrideCursor cursor;
        Editor.BeginUpdate();
        try {
            if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier)
                Editor.SetCaretXY(EditorStartCoord());
            found = SearchInEditor(Editor, text, Choices);
            if (!found && Choices.Wrap() && !Choices.AcrossTabs()) {
                Editor.SetCaretXY(forward ? EditorStartCoord() : EditorEndCoord(Editor));
                found = wrapped = SearchInEditor(Editor, text, Choices);
            }
        } catch (...) {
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
    replaceCurrent(Editor, text, UnescapeSearchText(Replacement), Choices);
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
        Editor.SetCaretXY(EditorStartCoord());
        Choices = Choices + frucDown - frucUp - frucWrap;
    }
    const bool forward = Choices.IsForward();
    const bool fromTop = Editor.CaretXY() == EditorStartCoord() && !Editor.SelAvail();
    const QString text = searchTextOf(SearchText, Choices);
    const QString replacement = SplitSearchLines(UnescapeSearchText(Replacement)).join(CRLF);
    const bool anchorOnly = Choices.RegEx() && (text == u"^" || text == u"$");

    int count = 0;
    const TBufferCoord selStart = Editor.BlockBegin();
    if (replaceCurrent(Editor, text, replacement, Choices))
        ++count;
    Editor.SetCaretXY(forward ? Editor.CaretXY() : (count ? Editor.CaretXY() : selStart));

    bool cancelled = false;
    QElapsedTimer run;
    run.start();
    QElapsedTimer progress;
    progress.start();
    {
        TOverrideCursor cursor;
        const long caretStyle = Editor.SendScintilla(QsciScintillaBase::SCI_GETCARETSTYLE);
        Editor.SendScintilla(QsciScintillaBase::SCI_SETCARETSTYLE,
                             (unsigned long)QsciScintillaBase::CARETSTYLE_INVISIBLE);
        Editor.BeginUndoBlock();
        Editor.BeginUpdate();
        if (Dialog)
            Dialog->SetRunning(true);
        struct Restore
        {
            TEditorControl &ed;
            IFindResultsView *dialog;
            long caretStyle;
            ~Restore()
            {
                ed.EndUpdate();
                ed.EndUndoBlock();
                ed.SendScintilla(QsciScintillaBase::SCI_SETCARETSTYLE, (unsigned long)caretStyle);
                if (dialog)
                    dialog->SetRunning(false);
            }
        } restore{Editor, Dialog, caretStyle};

        while (SearchInEditor(Editor, text, Choices)) {
            if (Dialog && Dialog->CancelRequested()) {
                cancelled = true;
                break;
            }
            const bool empty = !Editor.SelAvail();
            if (!empty || anchorOnly) {
                const TBufferCoord begin = Editor.BlockBegin();
                QString r = replacement;
                if (Choices.RegEx() && !anchorOnly && !text.contains(u'\n')) {
                    const QString selected = Editor.SelText();
                    r = engines().get(text, true, Choices.MatchCase(), Choices.WholeWord())
                            .Expand(selected, replacement);
                }
                Editor.SetSelText(withEditorBreaks(Editor, r));
                ++count;
                if (!forward)
                    Editor.SetCaretXY(begin);
            }
            if (empty) {
                // An empty hit: go on one character further, or stop at the end.
                TBufferCoord pos = Editor.CaretXY();
                const bool moved = forward ? AdvanceBufferCoord(Editor, pos, 1)
                                           : RetreatBufferCoord(Editor, pos, 1);
                if (!moved || pos == Editor.CaretXY())
                    break;
                Editor.SetCaretXY(pos);
            }
            if (progress.elapsed() >= 501) {
                progress.restart();
                if (Dialog && Dialog->ShowsResults())
                    Dialog->SetResultsText(QStringLiteral("Working ... Replaced: ")
                                           + QLocale().toString(count)
                                           + QStringLiteral(" [Esc] to cancel."));
                QCoreApplication::processEvents();
            }
        }
    }
    if (Choices.AcrossTabs())
        return count;
    const QString n = QLocale().toString(count);
    const QString ms = QLocale().toString(run.elapsed());
    const QString message =
        cancelled ? QStringLiteral("Canceled after %1 replacements.").arg(n)
        : fromTop ? QStringLiteral("Replaced all: %1 items in %2ms.").arg(n, ms)
        : forward ? QStringLiteral("Replaced to end: %1 items in %2ms.").arg(n, ms)
                  : QStringLiteral("Replaced to beginning: %1 items in %2ms.").arg(n, ms);
    if (Dialog && Dialog->ShowsResults())
        Dialog->SetResultsText(message);
    else
        ShowMessageDialog(message, mtInformation, mbOK, mbOK);
    showCaret(Editor);
    return count;
}
