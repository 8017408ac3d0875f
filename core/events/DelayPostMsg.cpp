/*
 * Waits with a single-shot timer and then posts one window message to the parent object.
 * PostDelayedMessageToWindow creates and starts the pending object; either post() or Terminate()
 * ends it.
 */
#include "core/events/DelayPostMsg.h"

#include "platform/WindowMessage.h"

#include <QTimer>

#include <climits>

TOLDelayPostMessageThread::TOLDelayPostMessageThread(QObject *receiver, uint msg, quint64 wParam,
                                                     qint64 lParam)
    // A child of the receiver: destroyed with it, which cancels the post.
    : QObject(receiver), FTimer(new QTimer(this)), FMsg(msg), FWParam(wParam), FLParam(lParam)
{
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this, &TOLDelayPostMessageThread::post);
}

QPointer<TOLDelayPostMessageThread>
TOLDelayPostMessageThread::PostDelayedMessageToWindow(uint msg, QObject *receiver, uint delayMs,
                                                      quint64 wParam, qint64 lParam)
{
    if (!receiver)
        return nullptr;
    auto *pending = new TOLDelayPostMessageThread(receiver, msg, wParam, lParam);
    // QTimer takes an int, so longer delays are capped at INT_MAX.
    pending->FTimer->start(int(qMin<quint64>(EffectiveDelay(delayMs), INT_MAX)));
    return pending;
}

uint TOLDelayPostMessageThread::EffectiveDelay(uint delayMs)
{
    constexpr uint OnePiece = 250;
    constexpr uint Slice = 50;
    if (delayMs <= OnePiece)
        return delayMs;
    // 300 / 50 + 1 is 7 slices, or 350 ms. The 64-bit arithmetic keeps the rounding up from
    // wrapping near UINT_MAX.
    return qMin<quint64>((quint64(delayMs) / Slice + 1) * Slice, UINT_MAX);
}

void TOLDelayPostMessageThread::Terminate()
{
    // deleteLater() acts only when the event loop runs again, so the timer must stop first or it
    // could still fire.
    FTimer->stop();
    deleteLater();
}

void TOLDelayPostMessageThread::post()
{
    PostWindowMessage(parent(), FMsg, FWParam, FLParam);
    deleteLater();
}
