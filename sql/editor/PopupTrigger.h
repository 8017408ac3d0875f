#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class TBaseOptionHandler;
class TEditorControl;
class TPopupActivationThread;

// The completion and argument popups' triggers for one SQL editor (the query
// tab owns one per editor):
//
// - Typing "." while the option "UseTypingPopup" is on, and the character
//   before the caret is not drawn as comment or string, asks for the
//   completion popup after "TypingPopupDelay" milliseconds (250 when the
//   option is no number); "(" likewise asks for the argument popup.
//   Ctrl+Space asks for the completion popup and Ctrl+Shift+Space for the
//   argument popup after 20 ms. The option "NoBuilder" and the switch "-npu"
//   suppress the completion popup; a read-only editor suppresses both.
// - When the delay has passed, the popup opens only while the editor has
//   the focus and its selection start is still where the request left it.
// - While the completion popup shows, the editor's keys go to it first
//   (TTypingPopupForm::KeyDownHandler, KeyPressHandler); Enter is never typed
//   into the editor then. While the argument popup shows, its key handler
//   sees the keys, and CR, LF and ")" hide it. A click in the editor hides
//   both.
//
// The argument popup is placed under the last unclosed "(" of the caret
// line but neither filled nor shown.
//
// Threads: UI thread only. The editor is watched, not owned; pending
// requests die with the trigger and post nothing then.
class TEditorPopupTrigger : public QObject
{
    Q_OBJECT
public:
    // AOptions: the options read (null: the program's option handler).
    explicit TEditorPopupTrigger(TEditorControl *AEditor, TBaseOptionHandler *AOptions = nullptr,
                                 QObject *Parent = nullptr);
    ~TEditorPopupTrigger() override;

    // True while the tab runs a statement: the popup then does not load
    // (metadata would wait for the session). Unset: never busy.
    std::function<bool()> IsBusy;

    // Asks for a popup as the keys above do: ATrigger is "." or "(" for a
    // typed character (not yet in the text), null for the keyboard command.
    void RequestTypingPopup(QChar ATrigger);
    void RequestArgPopup(QChar ATrigger);

    // Requests waiting for their delay.
    int PendingCount() const { return int(FPending.size()); }

    // The delay of a typed trigger: "TypingPopupDelay", 250 when no number.
    int TypedDelay() const;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    bool event(QEvent *Event) override;

private:
    struct TPending;

    bool handleKey(QKeyEvent *Event);
    bool typingPopupAllowed() const;
    bool argPopupAllowed() const;
    void startActivation(const QString &AType, QChar ATrigger);
    void activationDone(quint64 AWParam);
    void showTypingPopup(QChar ATrigger, bool AForced);
    void placeArgPopup();
    QString option(const QString &AName) const;
    bool boolOption(const QString &AName) const;

    QPointer<TEditorControl> FEditor;
    TBaseOptionHandler *FOptions;
    std::vector<std::unique_ptr<TPending>> FPending;
};
