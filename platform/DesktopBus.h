#pragma once

#include <QString>

// Desktop services reached over the session message bus (D-Bus). Each call
// is best effort: where the desktop offers no such service, or there is no
// session bus at all, the call reports it and does nothing else. UI thread
// only (the session bus connection belongs to the thread that first used it).
namespace DesktopBus {

// Tells the desktop that the user is active, so that neither the screen saver
// nor system sleep start during a long session
// (org.freedesktop.ScreenSaver.SimulateUserActivity). Sends and does not wait
// for an answer; returns whether the message could be sent.
bool SimulateUserActivity();

// Asks the desktop's file manager to show `filePath` selected in its folder
// (org.freedesktop.FileManager1.ShowItems). Waits at most `timeoutMs` for the
// answer; false when no file manager answered or it refused, with the
// reason in `*reason` when given.
bool ShowItemInFileManager(const QString &filePath, QString *reason = nullptr, int timeoutMs = 3000);

} // namespace DesktopBus
