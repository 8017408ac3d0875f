#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

// The window message a popup activation posts when its delay has passed:
// WParam is the activation object, LParam its MsgLParam.
inline constexpr uint kPopupActivationMessage = 0x8069;

// One delayed popup request: waits PopupDelay milliseconds after a trigger
// key, then posts kPopupActivationMessage (platform/WindowMessage.h) to
// CallingForm, so that a user who types on quickly gets no popup. The wait is
// a timer on the UI thread; no thread is involved.
//
// Lifetime: the caller creates and owns it (the editor's trigger keeps its
// pending activations in a list), starts it with Start and destroys it after
// handling its message. Terminate, or destroying it before the delay has
// passed, means nothing is posted; a message already posted names an object
// the receiver must look up in its own list before using it.
//
// Threads: UI thread only.
class TPopupActivationThread : public QObject
{
    Q_OBJECT
public:
    explicit TPopupActivationThread(QObject *Parent = nullptr);

    QPointer<QObject> CallingForm;   // receives the message
    QString PopupType;               // "TYPING" or "ARG"
    bool WasUserRequested = false;   // opened by the keyboard command, not a typed character
    qint64 MsgLParam = 0;
    int SelStart = 0;                // the editor's selection start when the request was made
    int PopupDelay = 0;              // milliseconds

    void Start();
    void Terminate();
    bool Terminated() const { return FTerminated; }
    // The delay has passed and the message was posted.
    bool Finished() const { return FFinished; }

private:
    void expired();

    QTimer FTimer;
    bool FTerminated = false;
    bool FFinished = false;
};
