/*
 * Measures user inactivity by keeping the second of the last key press, mouse press, mouse move or
 * wheel event seen through an application-wide event filter, and subtracting it from the clock
 * when asked.
 */
#include "app/LastInputClock.h"

#include <QCoreApplication>
#include <QEvent>

#include <chrono>

namespace {

quint64 steadySeconds()
{
    return quint64(std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count());
}

} // namespace

TLastInputClock::TLastInputClock(TSecondsClock clock, QObject *parent)
    : QObject(parent)
    , FClock(clock ? std::move(clock) : TSecondsClock(&steadySeconds))
{
    FLast = FClock();
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

TLastInputClock::~TLastInputClock()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void TLastInputClock::SetClock(TSecondsClock clock)
{
    FClock = clock ? std::move(clock) : TSecondsClock(&steadySeconds);
    // Readings of two different clocks cannot be compared, so the inactivity count starts again
    // from the new clock's present second.
    FLast = FClock();
}

quint32 TLastInputClock::SecondsSinceLastInput() const
{
    const quint64 now = FClock();
    // The comparison keeps the unsigned subtraction from wrapping to a huge value when now lies
    // below FLast.
    return now > FLast ? quint32(qMin<quint64>(now - FLast, 0xFFFFFFFFu)) : 0;
}

void TLastInputClock::Touch()
{
    FLast = FClock();
}

bool TLastInputClock::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        FLast = FClock();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
