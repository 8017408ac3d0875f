#pragma once

#include <QEvent>
#include <QtGlobal>

class QObject;

// A window message of the program's own numbering (0x8063, 0x8065, ...) as a
// Qt event. Its event type is QEvent::User plus the message number, so a
// receiver tests `event->type() == TWindowMessageEvent::typeOf(0x8065)`.
class TWindowMessageEvent : public QEvent
{
public:
    TWindowMessageEvent(uint msg, quint64 wParam = 0, qint64 lParam = 0);

    // The event type of message number `msg`; `msg` must be below
    // QEvent::MaxUser - QEvent::User.
    static QEvent::Type typeOf(uint msg);

    uint Msg() const noexcept { return FMsg; }
    quint64 WParam() const noexcept { return FWParam; }
    qint64 LParam() const noexcept { return FLParam; }

private:
    uint FMsg;
    quint64 FWParam;
    qint64 FLParam;
};

// Posts (never sends) the message to `receiver`; it is handled later on the
// receiver's thread. Safe from any thread while the receiver exists; the
// event is dropped when the receiver is destroyed before it is handled.
// A null receiver posts nothing.
void PostWindowMessage(QObject *receiver, uint msg, quint64 wParam = 0, qint64 lParam = 0);
