// Editor keys, commands and the delayed popups of a query tab.

#include "querytab/TabFrm.h"

#include "app/DocMngr.h"
#include "core/app/CmdLineUtils.h"
#include "core/dialogs/Dialogs.h"
#include "core/options/AppOptionHandler.h"
#include "db/ZConnMngr.h"
#include "querytab/TabInfoInterface.h"
#include "querytab/run/RunCycle.h"
#include "querytab/script/ScriptDispatch.h"
#include "sql/SQLFormatter.h"
#include "sql/SQLFormatterOptions.h"
#include "sql/ScriptFormatter.h"
#include "sql/ScriptParser.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/LangCopyOptionHand.h"
#include "sql/editor/SynEditHelper.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>

// Carries the editing side of a query tab: clipboard, comment, case and formatting commands on
// ScriptText, its key handling, and the popups that open after a delay. Events reach eventFilter,
// and editorKeyPress either uses a key up, starts a run, or lets the editor type it.
// StartPopupActivation queues a request with its own timer in FPopupRequests; onPopupTimer takes
// it out again and calls ShowPopupAtCaret only if the caret stands where the request expected it.
// Status changes are compared with FLastModified and FLastReadOnly, so icons and panels are
// refreshed only on a real change.
struct TTabForm::TPopupRequest
{
    TTabPopupKind Kind = TTabPopupKind::Typing;
    bool WasUserRequested = false;
    int SelStart = 0;   // 0-based UTF-16 index the selection must still start at
    QTimer *Timer = nullptr;
};

namespace {

// Default answers both for a missing option handler and for an option the handler doesn't know, so
// callers need no check of their own.
bool optionOn(const char *Name, bool Default)
{
    const TBaseOptionHandler *h = GetAppOptionHandler();
    return h && h->Exists(QLatin1String(Name)) ? h->GetBooleanOption(QLatin1String(Name)) : Default;
}

int optionInt(const char *Name, int Default)
{
    const TBaseOptionHandler *h = GetAppOptionHandler();
    return h && h->Exists(QLatin1String(Name)) ? h->GetIntegerOption(QLatin1String(Name), Default) : Default;
}

// Characters of a word the completion popup completes.
bool isPopupWordChar(QChar c)
{
    const char16_t u = c.unicode();
    // Only ASCII counts, so an accented letter ends the word just as a space does.
    if (u > 127)
        return false;
    // The dot counts as a word character here; ShowPopupAtCaret tests for it separately to stop at
    // a qualifier.
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '"' || u == '#' ||
           u == '$' || u == '&' || u == '\'' || u == '*' || u == '.' || u == '@' || u == '_';
}

bool isEnterKey(int Key) { return Key == Qt::Key_Return || Key == Qt::Key_Enter; }

}  // namespace

// ---------------------------------------------------------------- commands

bool TTabForm::editorFocused() const { return ScriptText->hasFocus(); }

// Redo follows the application's focus rather than this tab's editor, so it also works in a plain
// text memo. With the focus anywhere else, or nowhere, both casts give null and nothing happens.
void TTabForm::EditRedo()
{
    QWidget *focused = QApplication::focusWidget();
    if (auto *editor = qobject_cast<TEditorControl *>(focused))
        editor->ExecuteCommand(ecRedo);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(focused))
        memo->redo();
}

void TTabForm::LanguageCopy()
{
    // The copy reads literals and comments as the session's engine does.
    const TZConnManager *cm = GetConnManager();
    if (TLangCopyManager *m = GetLangCopyManager())
        m->LanguageCopy(*ScriptText, SqlScanRulesOf(cm && cm->Connected() ? cm->GetDBType() : spUnknown));
}

void TTabForm::LanguagePaste()
{
    // Pasting needs the focus and a writable script, while LanguageCopy asks for neither because
    // it doesn't change the text.
    if (!editorFocused() || ScriptText->ReadOnly())
        return;
    if (TLangCopyManager *m = GetLangCopyManager())
        m->LanguagePaste(*ScriptText);
}

void TTabForm::BlockIndent()
{
    if (editorFocused())
        EditorBlockIndent(*ScriptText);
}

void TTabForm::BlockUnindent()
{
    if (editorFocused())
        EditorBlockUnindent(*ScriptText);
}

void TTabForm::BlockComment()
{
    if (editorFocused() && !ScriptText->ReadOnly())
        CommentSelectedLines(*ScriptText, QStringLiteral("--"));
}

void TTabForm::BlockUnComment()
{
    if (editorFocused() && !ScriptText->ReadOnly())
        UncommentSelectedLines(*ScriptText, QStringLiteral("--"));
}

void TTabForm::ToggleSelectedCase()
{
    if (editorFocused())
        CycleSelectionCase(*ScriptText);
}

void TTabForm::ToggleViewWhitespace()
{
    // Either kind of mark counts as shown, so the two can't stay out of step: with whitespace
    // hidden but line ends visible, the first toggle hides both and the next one shows both.
    const bool shown = ScriptText->whitespaceVisibility() != QsciScintilla::WsInvisible || ScriptText->eolVisibility();
    ScriptText->setWhitespaceVisibility(shown ? QsciScintilla::WsInvisible : QsciScintilla::WsVisible);
    ScriptText->setEolVisibility(!shown);
}

void TTabForm::ToggleLinenumbers1Click()
{
    ScriptText->SetGutterBandVisible(gbLineNumbers, !ScriptText->GutterBandVisible(gbLineNumbers));
}

void TTabForm::FindNextCharMatch() { GotoMatchingBracket(*ScriptText); }

void TTabForm::FindPrevCharMatch() { GotoMatchingBracket(*ScriptText); }

void TTabForm::FindMatchingBracket() { SelectToMatchingBracket(*ScriptText); }

void TTabForm::ReformatSQL()
{
    if (CheckIsReadOnly()) {
        ShowMessageDialog(QStringLiteral("Tab is read-only and can't be reformatted."), mtInformation, mbOK, mbOK,
                          this);
        return;
    }
    // The formatter keeps only a pointer to its options. The fallback is declared before the
    // formatter so that it outlives it.
    TSQLFormatterOptions detached;
    TOSQLFormatter formatter;
    formatter.Options = FormatterOptions ? FormatterOptions : &detached;

    // A selection is handled here to the end: if it can't be formatted or fails validation it
    // stays as it is, and the whole script is not tried instead.
    if (ScriptText->SelAvail()) {
        const QString original = ScriptText->SelText();
        QString formatted;
        if (formatter.FormatSQLStatement(original, formatted, true) &&
            formatter.ValidateFormatting(original, formatted)) {
            // Line breaks are converted before the comparison, otherwise text that is already
            // formatted could count as changed merely by its line ends.
            formatted = WithLineBreak(formatted, ScriptText->LineBreak());
            if (formatted != original) {   // a formatted selection gets no undo step
                ScriptText->BeginUndoBlock();
                ScriptText->SetSelText(formatted);
                ScriptText->EndUndoBlock();
            }
            SetStatusBarMessageText(
                QStringLiteral("SQL has been formatted, use Undo to go back to old version if needed."), false);
        }
        return;
    }
    formatWholeScript(formatter, formatter.Options->EmptyLineBetweenStatements);
}

void TTabForm::formatWholeScript(TOSQLFormatter &Formatter, bool EmptyLineBetween)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ScriptText->BeginUpdate();
    // All edits are worked out on one snapshot of the text, so their character positions refer to
    // the script before the first replacement.
    const QList<TScriptFormatEdit> edits = FormatScriptStatements(*ScriptParser, ScriptText->Text(), Formatter,
                                                                  EmptyLineBetween, ScriptText->LineBreak());
    // From the last statement to the first: each change leaves the positions
    // of the ones before it as they were. One undo step per changed statement.
    for (const TScriptFormatEdit &edit : edits) {
        // The loop runs forward, so the list itself must be ordered from the last statement to the
        // first. With edits at 50 to 80 and 10 to 30, replacing the later one first leaves 10 to
        // 30 valid; the other way round, a first statement growing by 5 would push the second to
        // 55.
        const TBufferCoord from = ScriptText->CoordOfCharIndex(int(edit.Begin));
        const TBufferCoord to = ScriptText->CoordOfCharIndex(int(edit.End));
        ScriptText->BeginUndoBlock();
        ScriptText->ReplaceRange(from, to, edit.Text);
        ScriptText->EndUndoBlock();
    }
    ScriptText->SetCaretXY(TBufferCoord{1, 1});
    ScriptText->EndUpdate();
    // The long lines that were there may have scrolled the view away.
    ScriptText->EnsureCursorPosVisible();
    QApplication::restoreOverrideCursor();
    SetStatusBarMessageText(
        QStringLiteral("SQL has been formatted, use Undo (once for each statement) to go back to old version if needed."),
        false);
}

// ---------------------------------------------------------------- run

void TTabForm::RunQuery()
{
    // The signal goes out before the run cycle starts, so directly connected slots have finished
    // by then.
    emit RunQueryRequested();
    RunCycle->RunQuery();
}

bool TTabForm::SQLBreak() { return RunCycle->SQLBreak(); }

// ---------------------------------------------------------------- keys

bool TTabForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == LogMemo && Event->type() == QEvent::Show)
        FlushLog();
    if (Watched == ScriptText && Event->type() == QEvent::KeyPress)
        return editorKeyPress(*static_cast<QKeyEvent *>(Event));
    if (Watched == ScriptText && Event->type() == QEvent::ContextMenu) {
        auto *menuEvent = static_cast<QContextMenuEvent *>(Event);
        // The tab's own menu wins; the shared one from the option handler is used only when the
        // tab has none.
        QMenu *menu = EditorPopupMenu;
        if (!menu)
            if (const TAppOptionHandler *options = GetAppOptionHandler())
                menu = options->EditorPopupMenu;
        if (menu) {
            // A menu opened from the keyboard has no useful mouse position, so it appears near the
            // editor's top left corner. A right click with Ctrl held shows no menu.
            if (menuEvent->reason() == QContextMenuEvent::Keyboard)
                menu->popup(ScriptText->mapToGlobal(QPoint(10, 10)));
            else if (!menuEvent->modifiers().testFlag(Qt::ControlModifier))
                menu->popup(menuEvent->globalPos());
        }
        // The event is used up even when no menu was shown, which keeps the editor's built-in
        // context menu from appearing.
        return true;
    }
    if (Watched == ScriptText && Event->type() == QEvent::MouseButtonPress) {
        // The press closes open popups but isn't used up, so the click still reaches the editor
        // and moves the caret.
        for (TTabPopupKind kind : {TTabPopupKind::Typing, TTabPopupKind::Arg})
            if (popupVisible(kind))
                Popups->Hide(kind, QString());
    }
    return QWidget::eventFilter(Watched, Event);
}

// A missing Popups object counts as not visible, so code that got true may use the pointer without
// another test.
bool TTabForm::popupVisible(TTabPopupKind Kind) const { return Popups && Popups->IsVisible(Kind); }

// The editor's key handling ahead of its own: first as a key (commands,
// Enter with Ctrl or Shift), then as the character it types. True when the
// editor must not see the key.
bool TTabForm::editorKeyPress(QKeyEvent &Event)
{
    const Qt::KeyboardModifiers mods = Event.modifiers();
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const bool alt = mods.testFlag(Qt::AltModifier);
    const int key = Event.key();
    bool keyGone = false;   // the key as a key is used up; its character still follows

    // Enter on an open completion popup skips KeyDown and is offered to KeyPress as a carriage
    // return. If the popup declines it, the keyGone test further down still stops it, so no line
    // break gets into the script.
    if (popupVisible(TTabPopupKind::Typing) && isEnterKey(key))
        keyGone = true;
    // None of these shortcuts apply with Alt held: on Windows AltGr is reported as Ctrl plus Alt,
    // and characters typed that way must get through.
    if (!alt) {
        if (ctrl && key == Qt::Key_Minus) {
            if (shift)
                BlockUnComment();
            else
                BlockComment();
            return true;
        }
        // Ctrl+Shift+Enter runs at once, even over an open popup. Ctrl+Enter and Shift+Enter are
        // only marked here and wait for the character stage, where an open popup takes precedence
        // over a run. None of the three inserts a line break, and while the tab is busy they are
        // swallowed without a run.
        if (isEnterKey(key) && (ctrl || shift)) {
            keyGone = true;
            if (ctrl && shift) {
                if (!isBusy()) {
                    ScriptRunType = rtSingleStatement;
                    ScriptOptions = soNoCaretMove;
                    RunQuery();
                }
                return true;
            }
        }
        if (ctrl && shift && key == Qt::Key_Space && !popupVisible(TTabPopupKind::Typing) &&
            !popupVisible(TTabPopupKind::Arg)) {
            StartPopupActivation(TTabPopupKind::Arg, QChar(), false);
            return true;
        }
    }
    if (!keyGone) {
        if (popupVisible(TTabPopupKind::Typing) && Popups->KeyDown(TTabPopupKind::Typing, Event))
            return true;
        if (popupVisible(TTabPopupKind::Arg) && Popups->KeyDown(TTabPopupKind::Arg, Event))
            return true;
    }

    // The character the key types.
    QChar ch;
    // Enter and Space are taken from the key code, because with Ctrl held the event's text need
    // not be the plain character.
    if (isEnterKey(key))
        ch = QChar(u'\r');
    else if (key == Qt::Key_Space)
        ch = QChar(u' ');
    else if (!Event.text().isEmpty())
        ch = Event.text().at(0);
    // Keys without a character, such as the arrows, leave here. Only Enter sets keyGone and Enter
    // has a character, so these keys go on to the editor.
    if (ch.isNull())
        return keyGone;

    if (popupVisible(TTabPopupKind::Typing)) {
        if (Popups->KeyPress(TTabPopupKind::Typing, ch))
            return true;
    } else if (popupVisible(TTabPopupKind::Arg)) {
        // Closing the argument popup doesn't use up the character: a closing bracket or a plain
        // Enter is still typed.
        if (ch == u'\r' || ch == u'\n' || ch == u')')
            Popups->Hide(TTabPopupKind::Arg, QString());
    } else {
        if (ch == u' ' && ctrl && !alt) {
            StartPopupActivation(TTabPopupKind::Typing, QChar(), false);
            return true;
        }
        if (ch == u'\r' && !alt && (ctrl || shift)) {
            // Shift and Ctrl together were dealt with above, so exactly one of them is down here.
            // Ctrl runs the current statement; Shift runs the script, but only once
            // DisableShiftEnterHotkey is turned off, as it defaults to true.
            if (ctrl) {
                if (!isBusy()) {
                    ScriptRunType = rtSingleStatement;
                    ScriptOptions = {};
                    RunQuery();
                }
            } else if (!isBusy() && !optionOn("DisableShiftEnterHotkey", true)) {
                ScriptRunType = rtScript;
                ScriptOptions = {};
                RunQuery();
            }
            return true;
        }
    }
    if (keyGone)
        return true;

    if ((ch == u'.' || ch == u'(') && optionOn("UseTypingPopup", false)) {
        const TBufferCoord caret = ScriptText->CaretXY();
        // The character isn't in the text yet, so the comment and string test looks one column
        // left of the caret: column 7 gives 6, and column 1 stays 1. The method then returns false
        // so that the editor types the character.
        const TBufferCoord before{qMax(1, caret.Char - 1), caret.Line};
        if (!IsInCommentOrString(*ScriptText, before)) {
            if (ch == u'.')
                StartPopupActivation(TTabPopupKind::Typing, ch, true);
            else
                StartPopupActivation(TTabPopupKind::Arg, ch, true);
        }
    }
    return false;
}

// ---------------------------------------------------------------- editor status

void TTabForm::onEditorStatusChanged()
{
    if (UseOlBraceHighlighting)
        HighlightMatchingBrackets(*ScriptText, 100);
    if (optionOn("WordMultiHighlight", true)) {
        // Only the lines in view are searched for the word, so the cost doesn't grow with the
        // script.
        const int top = ScriptText->TopLine();
        HighlightWordOccurrences(*ScriptText, top, top + ScriptText->LinesInWindow());
    }
    const bool modified = ScriptText->Modified();
    const bool readOnly = ScriptText->ReadOnly();
    // The remembered values must not be updated here: onEditorModificationChanged makes the same
    // comparison and would return without doing anything.
    if (modified != FLastModified || readOnly != FLastReadOnly)
        onEditorModificationChanged();
    UpdateCaretPosPanel();
}

void TTabForm::onEditorModificationChanged()
{
    const bool modified = ScriptText->Modified();
    const bool readOnly = ScriptText->ReadOnly();
    if (modified == FLastModified && readOnly == FLastReadOnly)
        return;
    // Both values are stored before the calls below, so a nested notification with the same state
    // returns at once.
    FLastModified = modified;
    FLastReadOnly = readOnly;
    UpdateTabIcon();
    UpdateScriptStatusPanel();
    if (TabInfoInterface)
        TabInfoInterface->MarkWorkspaceModified(ScriptText);
    if (modified)
        CheckIsReadOnly();
}

// ---------------------------------------------------------------- popups

int TTabForm::PendingPopupActivations() const { return int(FPopupRequests.size()); }

// Open popups are closed first, even if a read-only script or an option then prevents a new one.
// Requests already waiting aren't cancelled; each one checks the caret for itself when its timer
// fires.
void TTabForm::StartPopupActivation(TTabPopupKind Kind, QChar TriggerChar, bool Auto)
{
    if (!Popups)
        return;
    if (Popups->IsVisible(TTabPopupKind::Typing))
        Popups->Hide(TTabPopupKind::Typing, QStringLiteral("Start Popup Thread"));
    if (Popups->IsVisible(TTabPopupKind::Arg))
        Popups->Hide(TTabPopupKind::Arg, QString());
    if (ScriptText->ReadOnly())
        return;
    if (Kind == TTabPopupKind::Typing) {
        // These switches turn off the completion popup only; the argument popup ignores them.
        if (optionOn("NoBuilder", false) || CLManager().CLParamExists(QStringLiteral("npu")))
            return;
        Popups->SetTriggerChar(Kind, TriggerChar);
        if (!Auto)
            Popups->SetTablesListType();
    } else {
        Popups->SetTriggerChar(Kind, TriggerChar);
    }

    auto request = std::make_shared<TPopupRequest>();
    request->Kind = Kind;
    // A null trigger character marks a request made by shortcut, and it later arrives in
    // ShowPopupAtCaret as Forced.
    request->WasUserRequested = TriggerChar.isNull();
    // The trigger character is typed after this handler: the caret will
    // stand one further on when the delay runs out.
    request->SelStart = ScriptText->CharIndex(ScriptText->BlockBegin()) + (TriggerChar.isNull() ? 0 : 1);
    request->Timer = new QTimer(this);
    request->Timer->setSingleShot(true);
    const int delay = Auto ? optionInt("TypingPopupDelay", 250) : 20;
    // The timer's handler holds the request weakly, so the list alone decides how long it lives;
    // once it is gone from the list, a late timeout finds nothing.
    std::weak_ptr<TPopupRequest> weak = request;
    connect(request->Timer, &QTimer::timeout, this, [this, weak] {
        if (auto r = weak.lock())
            onPopupTimer(r);
    });
    // The list holds the lasting reference. Without this line the request would end with this
    // method and the timer would fire for nothing.
    FPopupRequests.append(request);
    request->Timer->start(qMax(0, delay));
}

void TTabForm::onPopupTimer(const std::shared_ptr<TPopupRequest> &Request)
{
    // A dot typed at index 12 stored 13. If the user types another letter before the delay runs
    // out, the caret is at 14 and the request is dropped without a popup.
    const bool caretStayed =
        editorFocused() && ScriptText->CharIndex(ScriptText->BlockBegin()) == Request->SelStart;
    FPopupRequests.removeOne(Request);
    // The timer is still emitting its signal here, so it is deleted later from the event loop.
    Request->Timer->deleteLater();
    if (caretStayed)
        ShowPopupAtCaret(Request->Kind, Request->WasUserRequested);
}

void TTabForm::ShowPopupAtCaret(TTabPopupKind Kind, bool Forced)
{
    if (!Popups)
        return;
    const TBufferCoord caret = ScriptText->CaretXY();
    const int x = caret.Char;
    const QString line = ScriptText->LineText(caret.Line);
    int start = x;
    int stop = x;

    if (Kind == TTabPopupKind::Typing && Forced && !ScriptText->SelAvail()) {
        // Columns count from 1, so this is the character left of the caret, held to the line's end
        // if the caret stands beyond it. In "SELECT e.nam FROM emp" with the caret at 13, the scan
        // runs from 12 back to the dot at 9, and the word selected is columns 10 up to 13.
        int col = qMin(x - 1, int(line.size()));
        while (col >= 1 && isPopupWordChar(line.at(col - 1))) {
            if (line.at(col - 1) == u'.') {
                Popups->SetTriggerChar(TTabPopupKind::Typing, QChar(u'.'));
                break;
            }
            --col;
        }
        start = col + 1;
        stop = start;
        while (stop <= line.size() && isPopupWordChar(line.at(stop - 1)) && line.at(stop - 1) != u'.')
            ++stop;
        ScriptText->SetCaretXY({start, caret.Line});
        ScriptText->SetSelection({start, caret.Line}, {stop, caret.Line});
    } else if (Kind == TTabPopupKind::Arg) {
        // Looks back for the bracket still open at the caret, on this line only. In "f(a, g(b), "
        // the closing bracket at 9 raises depth to 1, the opening one at 7 brings it back to 0,
        // and the one at 2 is the match. Without a match no popup is placed.
        int depth = 0;
        int found = 0;
        for (int col = qMin(x - 1, int(line.size())); col >= 1 && !found; --col) {
            const QChar c = line.at(col - 1);
            if (c == u')')
                ++depth;
            else if (c == u'(' && depth-- == 0)
                found = col;
        }
        if (!found)
            return;
        start = found;
    }

    QPoint point;
    if (ScriptText->SelAvail()) {
        // A selection, including the word just selected above, anchors the popup at its first
        // column and replaces the start and stop found so far.
        const TBufferCoord begin = ScriptText->BlockBegin();
        point = ScriptText->PointOfCoord(begin);
        start = begin.Char;
        stop = ScriptText->BlockEnd().Char;
    } else {
        point = ScriptText->PointOfCoord({start, caret.Line});
    }
    // Moves the point below the text line, so that the popup doesn't cover it.
    point.ry() += QFontMetrics(ScriptText->EditorFont()).height() + 5;
    QWidget *top = window();
    point = ScriptText->viewport()->mapTo(top, point);

    if (Kind == TTabPopupKind::Typing) {
        Popups->Place(Kind, point, top);
        TTabPopupContext context;
        context.EditorLineNumber = caret.Line;
        context.EditorLineText = line;
        // This is the caret column read on entry, before the word was selected; in the example
        // above it is 13 while the start is 10.
        context.EditorCharIndex = x;
        context.EditorStartIndex = start;
        context.EditorStopIndex = stop;
        Popups->SetContext(context);
        // Completion is not set up while any tab is busy. Without a TabInfoInterface no tab counts
        // as busy.
        const bool anyBusy = TabInfoInterface && TabInfoInterface->IsAnyTabBusy();
        if (!anyBusy && Popups->Setup(*ScriptText, Forced))
            Popups->Show(Kind);
    } else {
        Popups->Place(Kind, point, top);
    }
}
