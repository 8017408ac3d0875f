/*
 * Start arms a single-shot timer and expired posts the message; Terminate also sets a flag that
 * expired checks, so a cancelled request stays silent even if it is started again.
 */
#include "sql/editor/PopupActivationThrd.h"

#include "platform/WindowMessage.h"

TPopupActivationThread::TPopupActivationThread(QObject *Parent) : QObject(Parent)
{
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TPopupActivationThread::expired);
}

void TPopupActivationThread::Start()
{
    // A negative PopupDelay counts as 0.
    FTimer.start(qMax(0, PopupDelay));
}

void TPopupActivationThread::Terminate()
{
    FTerminated = true;
    FTimer.stop();
}

void TPopupActivationThread::expired()
{
    if (FTerminated)
        return;
    FFinished = true;
    PostWindowMessage(CallingForm.data(), kPopupActivationMessage, quint64(reinterpret_cast<quintptr>(this)),
                      MsgLParam);
}
