#pragma once

#include <QObject>
#include <QPointer>

class QTimer;

// Posts a window message (core platform/WindowMessage.h) to a receiver after
// a delay: the main window's post-start-up message, the fade-in message of
// fading forms. A timer on the receiver's thread does the waiting, so nothing
// blocks, and the pending post belongs to the receiver: when the receiver is
// destroyed first, nothing is posted.
//
// Thread rule: create it on the receiver's thread (the UI thread for forms).
class TOLDelayPostMessageThread : public QObject
{
    Q_OBJECT
public:
    // Starts the wait and returns the pending post, which deletes itself once
    // it has posted or was terminated (the pointer then turns null). Nothing
    // is started for a null receiver.
    static QPointer<TOLDelayPostMessageThread> PostDelayedMessageToWindow(uint msg,
                                                                          QObject *receiver,
                                                                          uint delayMs,
                                                                          quint64 wParam = 0,
                                                                          qint64 lParam = 0);

    // The time actually waited for a delay: up to 250 ms the delay itself;
    // beyond that the delay is counted in 50 ms slices from 0 until the count
    // passes it, so up to one slice more (300 gives 350).
    static uint EffectiveDelay(uint delayMs);

    // Cancels the post; nothing is sent.
    void Terminate();

private:
    TOLDelayPostMessageThread(QObject *receiver, uint msg, quint64 wParam, qint64 lParam);
    void post();

    QTimer *FTimer;
    uint FMsg;
    quint64 FWParam;
    qint64 FLParam;
};
