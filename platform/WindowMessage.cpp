#include "platform/WindowMessage.h"

#include "platform/SoftAssert.h"

#include <QCoreApplication>

TWindowMessageEvent::TWindowMessageEvent(uint msg, quint64 wParam, qint64 lParam)
    : QEvent(typeOf(msg)), FMsg(msg), FWParam(wParam), FLParam(lParam)
{
}

QEvent::Type TWindowMessageEvent::typeOf(uint msg)
{
    OL_ASSERT(msg < uint(QEvent::MaxUser - QEvent::User), return QEvent::None);
    return QEvent::Type(QEvent::User + int(msg));
}

void PostWindowMessage(QObject *receiver, uint msg, quint64 wParam, qint64 lParam)
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new TWindowMessageEvent(msg, wParam, lParam));
}
