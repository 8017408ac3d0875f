/*
 * Routes a tab's popup requests to the shared completion window or the shared argument window,
 * chosen by kind. SetContext and Setup concern the completion window alone, and the context has to
 * be handed over before Setup runs. The class holds no state of its own; trigger character,
 * context and position live in the windows, so what one tab sets stays there until it is
 * overwritten.
 */
#include "querytab/TabPopupWindows.h"

#include "sql/editor/ArgPopupFrm.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/TypingPopupFrm.h"

#include <QKeyEvent>
#include <QWidget>

bool TTabPopupWindows::IsVisible(TTabPopupKind Kind) const
{
    return Kind == TTabPopupKind::Typing ? IsTypingPopupVisible() : IsArgPopupVisible();
}

void TTabPopupWindows::Hide(TTabPopupKind Kind, const QString &Reason)
{
    if (Kind == TTabPopupKind::Typing) {
        // The existence check comes first because the getter would otherwise create a window just
        // to hide it.
        if (TypingPopupFormExists())
            GetTypingPopupForm()->HidePopupForm(Reason);
    } else if (ArgPopupFormExists()) {
        GetArgPopupForm()->HidePopupForm(Reason);
    }
}

void TTabPopupWindows::SetTriggerChar(TTabPopupKind Kind, QChar Value)
{
    if (Kind == TTabPopupKind::Typing)
        GetTypingPopupForm()->ContextTriggerChar = Value;
    else
        GetArgPopupForm()->ContextTriggerChar = Value;
}

void TTabPopupWindows::SetTablesListType()
{
    // Nothing to load ahead: the popup's Setup starts on the tables itself
    // unless a dot before the word names a context, which the tab reports
    // through the trigger character.
}

void TTabPopupWindows::Place(TTabPopupKind Kind, const QPoint &Point, QWidget *ParentWindow)
{
    // Without a parent window the point is taken as global screen coordinates already.
    const QPoint global = ParentWindow ? ParentWindow->mapToGlobal(Point) : Point;
    if (Kind == TTabPopupKind::Typing)
        GetTypingPopupForm()->move(global);
    else
        GetArgPopupForm()->move(global);
}

// The line number and stop index of the context are not passed on.
void TTabPopupWindows::SetContext(const TTabPopupContext &Context)
{
    TTypingPopupForm *popup = GetTypingPopupForm();
    popup->EditorLineText = Context.EditorLineText;
    popup->EditorCharIndex = Context.EditorCharIndex;
    popup->EditorStartIndex = Context.EditorStartIndex;
}

bool TTabPopupWindows::Setup(TEditorControl &Editor, bool Forced)
{
    return GetTypingPopupForm()->Setup(&Editor, Forced);
}

void TTabPopupWindows::Show(TTabPopupKind Kind)
{
    if (Kind == TTabPopupKind::Typing)
        GetTypingPopupForm()->show();
    else
        GetArgPopupForm()->show();
}

bool TTabPopupWindows::KeyDown(TTabPopupKind Kind, QKeyEvent &Event)
{
    // The handler works on a local copy of the key and sets it to 0 to show that it used the key;
    // the event itself is not changed.
    int key = Event.key();
    if (Kind == TTabPopupKind::Typing)
        GetTypingPopupForm()->KeyDownHandler(key, Event.modifiers());
    else
        GetArgPopupForm()->KeyDownHandler(key, Event.modifiers());
    return key == 0;
}

bool TTabPopupWindows::KeyPress(TTabPopupKind Kind, QChar Char)
{
    // The argument popup takes no typed characters, so they are reported as unused.
    if (Kind != TTabPopupKind::Typing)
        return false;
    QChar typed = Char;
    GetTypingPopupForm()->KeyPressHandler(typed);
    // As with KeyDown, a cleared value means the popup consumed the input, here a null character.
    return typed.isNull();
}

ITabPopups *ProgramTabPopups()
{
    static TTabPopupWindows popups;
    return &popups;
}
