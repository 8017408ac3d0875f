/*
 * An event filter on the editor and its viewport turns keys into popup requests. Each request
 * waits in FPending with its own timer object, whose posted message comes back through event to
 * activationDone; that takes the request off the list and opens the popup only if focus and
 * selection start still match. While a popup is visible, handleKey offers it the key first and
 * looks for new triggers only if the popup did not take it. A popup already showing is hidden as
 * soon as a new request starts.
 */
#include "sql/editor/PopupTrigger.h"

#include "core/app/CmdLineUtils.h"
#include "core/gui/DialogPlacement.h"
#include "core/options/AppOptionHandler.h"
#include "platform/WindowMessage.h"
#include "sql/GenSQLUtils.h"
#include "sql/editor/ArgPopupFrm.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/PopupActivationThrd.h"
#include "sql/editor/SynEditHelper.h"
#include "sql/editor/TypingPopupFrm.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

// A keyboard request opens (almost) at once.
constexpr int kKeyboardDelayMs = 20;
constexpr int kDefaultTypedDelayMs = 250;
const QString kTyping = QStringLiteral("TYPING");
const QString kArg = QStringLiteral("ARG");

// The editor holds its window's focus and that window, or one of the popups
// beside it, is the active one: a popup that the window system activated
// when it showed does not count as the user moving away.
bool editorHasFocus(TEditorControl &AEditor)
{
    // The window's own focusWidget is asked, not the application's, because it still names the
    // editor while a popup is the active window.
    QWidget *window = AEditor.window();
    QWidget *active = QApplication::activeWindow();
    if (window->focusWidget() != &AEditor || !active)
        return false;
    return active == window || (TypingPopupFormExists() && active == GetTypingPopupForm())
           || (ArgPopupFormExists() && active == GetArgPopupForm());
}

bool isIdentChar(QChar c)
{
    // The same set decides in both directions where a word ends in showTypingPopup, so a dot, a
    // space or a quote is a boundary.
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

} // namespace

// One waiting request: the timer object and the character that caused it. Trigger is null for the
// keyboard command. Destroying the entry destroys the timer object with it.
struct TEditorPopupTrigger::TPending
{
    std::unique_ptr<TPopupActivationThread> Thread;
    QChar Trigger;
};

TEditorPopupTrigger::TEditorPopupTrigger(TEditorControl *AEditor, TBaseOptionHandler *AOptions, QObject *Parent)
    : QObject(Parent), FEditor(AEditor), FOptions(AOptions)
{
    if (AEditor) {
        AEditor->installEventFilter(this);
        AEditor->viewport()->installEventFilter(this);
    }
}

TEditorPopupTrigger::~TEditorPopupTrigger()
{
    for (auto &pending : FPending)
        pending->Thread->Terminate();
}

QString TEditorPopupTrigger::option(const QString &AName) const
{
    // A handler given to the constructor takes the place of the program's; the two are not merged.
    // A missing handler or unknown name gives an empty string, which TypedDelay reads as "no
    // number".
    TBaseOptionHandler *options = FOptions ? FOptions : GetAppOptionHandler();
    return options && options->Exists(AName) ? options->GetOption(AName) : QString();
}

bool TEditorPopupTrigger::boolOption(const QString &AName) const
{
    TBaseOptionHandler *options = FOptions ? FOptions : GetAppOptionHandler();
    // An option that does not exist counts as off.
    return options && options->Exists(AName) && options->GetBooleanOption(AName);
}

int TEditorPopupTrigger::TypedDelay() const
{
    bool ok = false;
    // Text such as "abc" or a missing option leaves ok false and gives 250; "400" gives 400. A
    // negative number is returned as it is and becomes 0 only in TPopupActivationThread::Start.
    const int delay = option(QStringLiteral("TypingPopupDelay")).trimmed().toInt(&ok);
    return ok ? delay : kDefaultTypedDelayMs;
}

bool TEditorPopupTrigger::typingPopupAllowed() const
{
    // Asked when the request is made, not again when the delay has passed.
    return FEditor && !FEditor->ReadOnly() && !boolOption(QStringLiteral("NoBuilder"))
           && !CLManager().CLParamExists(QStringLiteral("npu"));
}

bool TEditorPopupTrigger::argPopupAllowed() const
{
    return FEditor && !FEditor->ReadOnly();
}

void TEditorPopupTrigger::RequestTypingPopup(QChar ATrigger)
{
    if (typingPopupAllowed())
        startActivation(kTyping, ATrigger);
}

void TEditorPopupTrigger::RequestArgPopup(QChar ATrigger)
{
    if (argPopupAllowed())
        startActivation(kArg, ATrigger);
}

// Queues a request without cancelling earlier ones: several may wait at once, and each is judged
// by its own SelStart when its message arrives. Callers check that the popup is allowed first,
// which also guarantees that FEditor is not null here.
void TEditorPopupTrigger::startActivation(const QString &AType, QChar ATrigger)
{
    if (IsTypingPopupVisible())
        GetTypingPopupForm()->HidePopupForm(QStringLiteral("new request"));
    if (IsArgPopupVisible())
        GetArgPopupForm()->HidePopupForm(QStringLiteral("new request"));
    auto pending = std::make_unique<TPending>();
    pending->Trigger = ATrigger;
    pending->Thread = std::make_unique<TPopupActivationThread>();
    TPopupActivationThread &thread = *pending->Thread;
    thread.CallingForm = this;
    thread.PopupType = AType;
    // A null trigger stands for the keyboard command throughout: it selects the 20 ms delay,
    // leaves SelStart at the current position and later becomes AForced in showTypingPopup.
    thread.WasUserRequested = ATrigger.isNull();
    thread.PopupDelay = ATrigger.isNull() ? kKeyboardDelayMs : TypedDelay();
    // A typed trigger is not in the text yet: the caret will stand after it.
    thread.SelStart = FEditor->CharIndex(FEditor->BlockBegin()) + (ATrigger.isNull() ? 0 : 1);
    // Starting before the request is in FPending is harmless to the lookup: the timer fires from
    // the event loop, which runs only after this method has returned.
    thread.Start();
    FPending.push_back(std::move(pending));
}

bool TEditorPopupTrigger::event(QEvent *Event)
{
    // The message carries the request's address in WParam; other events go on to QObject.
    if (Event->type() == TWindowMessageEvent::typeOf(kPopupActivationMessage)) {
        activationDone(static_cast<TWindowMessageEvent *>(Event)->WParam());
        return true;
    }
    return QObject::event(Event);
}

void TEditorPopupTrigger::activationDone(quint64 AWParam)
{
    // The address is compared as a number and not dereferenced, so a message whose request has
    // already gone finds no entry and is dropped.
    auto it = std::find_if(FPending.begin(), FPending.end(), [&](const auto &p) {
        return quint64(reinterpret_cast<quintptr>(p->Thread.get())) == AWParam;
    });
    if (it == FPending.end())
        return;
    // Ownership moves to a local before the erase, which keeps the request alive for the checks
    // below and frees it on every way out.
    std::unique_ptr<TPending> pending = std::move(*it);
    FPending.erase(it);
    TEditorControl *editor = FEditor.data();
    // The user has moved on (or away) while the delay ran.
    if (!editor || !editorHasFocus(*editor) || editor->CharIndex(editor->BlockBegin()) != pending->Thread->SelStart)
        return;
    // Of the two types, anything other than "TYPING" is treated as the argument popup.
    if (pending->Thread->PopupType == kTyping)
        showTypingPopup(pending->Trigger, pending->Thread->WasUserRequested);
    else
        placeArgPopup();
}

// Works out the context and position, hands them to the popup and shows it if Setup succeeds.
// AForced is true for the keyboard command, where the word around the caret is selected first; a
// typed dot leaves the selection alone.
void TEditorPopupTrigger::showTypingPopup(QChar ATrigger, bool AForced)
{
    TEditorControl &editor = *FEditor;
    // Only a dot is passed on as context; the forced path below may still set it from the text.
    QChar trigger = ATrigger == u'.' ? ATrigger : QChar();
    const TBufferCoord caret = editor.CaretXY();
    const QString line = editor.LineText(caret.Line);
    if (AForced && !editor.SelAvail()) {
        // The identifier around the caret becomes the selection; a dot
        // before it makes the word before the dot the context.
        int begin = caret.Char - 1, end = caret.Char - 1;   // 0-based, end exclusive
        // With "e.sal" and the caret at Char 4, begin and end start at 3; begin moves back to 2,
        // where the dot stops it, and end runs to 5. The selection becomes Char 3 to 6 and the dot
        // at index 1 makes the trigger ".".
        while (begin > 0 && isIdentChar(line.at(begin - 1)))
            --begin;
        while (end < line.size() && isIdentChar(line.at(end)))
            ++end;
        if (end > begin)
            editor.SetSelection(TBufferCoord{begin + 1, caret.Line}, TBufferCoord{end + 1, caret.Line});
        if (begin > 0 && line.at(begin - 1) == u'.')
            trigger = u'.';
    }
    // Read after the selection may have changed, so a forced request anchors the popup at the
    // start of the word it just selected. Without a selection, the start of the word at the caret
    // is used.
    const TBufferCoord start = editor.SelAvail() ? editor.BlockBegin() : editor.WordStart(editor.CaretXY());

    TTypingPopupForm *popup = GetTypingPopupForm();
    const QPoint cell = editor.CoordToPoint(start);
    const QPoint below(cell.x(), cell.y() + editor.LineHeightPixels() + 5);
    popup->move(editor.viewport()->mapToGlobal(below));
    popup->EditorLineText = editor.LineText(editor.CaretXY().Line);
    popup->EditorCharIndex = editor.CaretXY().Char;
    popup->EditorStartIndex = start.Char;
    popup->ContextTriggerChar = trigger;
    // The check stands before Setup, so a busy tab gets its popup positioned and its fields set,
    // but neither filled nor shown.
    if (IsBusy && IsBusy())
        return;
    if (popup->Setup(&editor, AForced))
        popup->show();
}

void TEditorPopupTrigger::placeArgPopup()
{
    TEditorControl &editor = *FEditor;
    const TBufferCoord caret = editor.CaretXY();
    // Only the text before the caret is searched. The result serves below as a 1-based column, and
    // 0 or less means there is no open parenthesis to anchor to.
    const int paren = FindUnclosedParen(editor.LineText(caret.Line).left(caret.Char - 1));
    if (paren <= 0)
        return;
    TArgPopupForm *popup = GetArgPopupForm();
    const QPoint cell = editor.CoordToPoint(TBufferCoord{paren, caret.Line});
    popup->move(editor.viewport()->mapToGlobal(QPoint(cell.x(), cell.y() + editor.LineHeightPixels() + 5)));
    popup->CallingEditor = &editor;
    popup->BeginParenPos = paren;
    popup->EditorLine = caret.Line;
    // What an argument list should hold is not settled: nothing fills or
    // shows the popup yet.
}

bool TEditorPopupTrigger::eventFilter(QObject *Watched, QEvent *Event)
{
    // A true result keeps the key from the editor; a false one lets the editor handle it as usual.
    if (FEditor && Watched == FEditor.data() && Event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent *>(Event));
    // Clicks arrive at the viewport, not at the editor widget, which is why the constructor
    // installs the filter on both. The click is not consumed, so it still moves the caret.
    if (FEditor && Watched == FEditor->viewport() && Event->type() == QEvent::MouseButtonPress) {
        if (IsTypingPopupVisible())
            GetTypingPopupForm()->HidePopupForm(QStringLiteral("click"));
        if (IsArgPopupVisible())
            GetArgPopupForm()->HidePopupForm(QStringLiteral("click"));
    }
    return QObject::eventFilter(Watched, Event);
}

bool TEditorPopupTrigger::handleKey(QKeyEvent *Event)
{
    const int key = Event->key();
    const Qt::KeyboardModifiers mods = Event->modifiers();
    const QString text = Event->text();
    bool swallowed = false;

    // A visible popup that belongs to another editor is ignored, so its keys are not taken from
    // that editor's user here.
    if (IsTypingPopupVisible() && GetTypingPopupForm()->CallingEditor() == FEditor.data()) {
        TTypingPopupForm *popup = GetTypingPopupForm();
        // A working copy: the popup sets it to 0 to say it has used the key, while key keeps the
        // original value for the tests that follow.
        int down = key;
        popup->KeyDownHandler(down, mods);
        swallowed = down == 0 || key == Qt::Key_Return || key == Qt::Key_Enter;
        // Backspace and Enter are given fixed characters rather than relying on the event's text;
        // a key without text leaves typed null and skips the press handler.
        QChar typed = key == Qt::Key_Backspace ? QChar(0x08) : (text.isEmpty() ? QChar() : text.at(0));
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            typed = u'\r';
        // Visibility is asked again because the key-down handler may have closed the popup. Tab
        // and Ctrl combinations are not passed on as characters.
        if (popup->isVisible() && !typed.isNull() && key != Qt::Key_Tab && !(mods & Qt::ControlModifier)) {
            popup->KeyPressHandler(typed);
            // KeyPressHandler clears typed when it has used the character, which then must not
            // reach the editor as well.
            swallowed = swallowed || typed.isNull();
        }
    } else if (IsArgPopupVisible() && GetArgPopupForm()->CallingEditor == FEditor.data()) {
        TArgPopupForm *popup = GetArgPopupForm();
        int down = key;
        popup->KeyDownHandler(down, mods);
        swallowed = down == 0;
        if (text == QLatin1String("\r") || text == QLatin1String("\n") || text == QLatin1String(")"))
            popup->HidePopupForm(QStringLiteral("closed"));
    }
    if (swallowed)
        return true;

    // Returning true below keeps the space itself out of the text, even when the request was
    // refused.
    if (key == Qt::Key_Space && (mods & Qt::ControlModifier)) {
        if (mods & Qt::ShiftModifier)
            RequestArgPopup(QChar());
        else
            RequestTypingPopup(QChar());
        return true;
    }
    if (text == QLatin1String(".") || text == QLatin1String("(")) {
        const bool on = boolOption(QStringLiteral("UseTypingPopup"));
        const TBufferCoord caret = FEditor->CaretXY();
        // The character before the caret is examined because the typed one is not in the text yet;
        // at column 1 there is none, so the test is skipped and the trigger counts as ordinary
        // text.
        const bool inText = caret.Char > 1 && IsInCommentOrString(*FEditor, TBufferCoord{caret.Char - 1, caret.Line});
        if (on && !inText) {
            if (text == QLatin1String("."))
                RequestTypingPopup(u'.');
            else
                RequestArgPopup(u'(');
        }
    }
    // The trigger character still goes to the editor, which startActivation counts on when it adds
    // 1 to SelStart.
    return false;
}
