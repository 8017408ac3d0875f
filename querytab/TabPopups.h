#pragma once

#include <QPoint>
#include <QString>

class QKeyEvent;
class QWidget;
class TEditorControl;

// The query tab's view of the two shared editor popups: the completion popup
// (what to type next) and the argument popup (the parameters of a call). The
// popups are single instances owned elsewhere; the tab places them, feeds them
// the caret's context, and lets them see keys first while they are visible.
//
// Threads: UI thread only. Ownership: the tab holds a plain pointer and never
// frees it; the provider outlives every tab.
enum class TTabPopupKind { Typing, Arg };

// The caret's context handed to the completion popup before it is set up.
struct TTabPopupContext
{
    int EditorLineNumber = 0;   // 1-based caret line
    QString EditorLineText;     // the caret line
    int EditorCharIndex = 0;    // 1-based caret column
    int EditorStartIndex = 0;   // 1-based first column of the word being completed
    int EditorStopIndex = 0;    // 1-based column after it
};

class ITabPopups
{
public:
    virtual ~ITabPopups() = default;

    virtual bool IsVisible(TTabPopupKind Kind) const = 0;
    // Reason is a short text kept for the popup's own diagnostics.
    virtual void Hide(TTabPopupKind Kind, const QString &Reason) = 0;
    // The character that opened the popup ("." or "("), QChar() when asked by key.
    virtual void SetTriggerChar(TTabPopupKind Kind, QChar Value) = 0;
    // The completion popup starts on its list of tables.
    virtual void SetTablesListType() = 0;
    // Places the popup at a point of ParentWindow's client area, ParentWindow
    // becoming its parent window.
    virtual void Place(TTabPopupKind Kind, const QPoint &Point, QWidget *ParentWindow) = 0;
    virtual void SetContext(const TTabPopupContext &Context) = 0;
    // Fills the completion popup for the editor's caret; false when there is
    // nothing to offer. Forced: the user asked for it (no trigger character).
    virtual bool Setup(TEditorControl &Editor, bool Forced) = 0;
    virtual void Show(TTabPopupKind Kind) = 0;
    // A key while the popup is visible; true when the popup used it up.
    virtual bool KeyDown(TTabPopupKind Kind, QKeyEvent &Event) = 0;
    virtual bool KeyPress(TTabPopupKind Kind, QChar Char) = 0;
};
