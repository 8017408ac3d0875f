#include "platform/DesktopBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QUrl>

namespace DesktopBus {

bool SimulateUserActivity()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage message =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                       QStringLiteral("/org/freedesktop/ScreenSaver"),
                                       QStringLiteral("org.freedesktop.ScreenSaver"),
                                       QStringLiteral("SimulateUserActivity"));
    // The answer is of no interest: a desktop without the service answers
    // with an error that nobody needs to see.
    message.setAutoStartService(false);
    message.setDelayedReply(false);
    return bus.send(message);
}

bool ShowItemInFileManager(const QString &filePath, QString *reason, int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (reason)
            *reason = QStringLiteral("There is no desktop session bus");
        return false;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                          QStringLiteral("/org/freedesktop/FileManager1"),
                                                          QStringLiteral("org.freedesktop.FileManager1"),
                                                          QStringLiteral("ShowItems"));
    message << QStringList{QUrl::fromLocalFile(filePath).toString()} << QString();
    const QDBusMessage answer = bus.call(message, QDBus::Block, timeoutMs);
    if (answer.type() == QDBusMessage::ReplyMessage)
        return true;
    if (reason)
        *reason = answer.errorMessage().isEmpty() ? answer.errorName() : answer.errorMessage();
    return false;
}

} // namespace DesktopBus
