#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// One running instance of the main program per user: a later start hands its
// command line to the running instance and ends, so that the files it names
// open as tabs of the existing window.
//
// The program's entry calls TInstanceManager::Start before anything else of
// the program runs. Start serialises starting processes on the named lock
// "OlvarinSkarvelApp" (waiting at most 5000 ms) and, holding it:
//  - when no instance listens on the channel "OlvarinSkarvelApp"
//    (platform/InstanceChannel.h), becomes the running instance: it listens
//    from then on, and the answer is srFirstInstance;
//  - when one listens and this process is not a separate instance, sends it
//    this process's command line with relative file arguments made absolute
//    (HandOverArguments); when the answer is positive, srHandedOver: the
//    entry ends the process with exit code 0;
//  - otherwise (a separate instance, the running one opened nothing, the
//    hand-over failed, or the lock was not free within the wait) the process
//    runs on its own without a channel: srIndependent.
//
// Receiving: each handed-over command line is kept in HandOverCommandLine
// (cut at its first NUL) and HandOverDataId (always 0); the registered
// handler (SetHandOverProc, done by the main window) is called with
// HandOverResult set to true; it sets the result to false at its start and to
// true when it opened anything, and the result is the answer. A command line
// that arrives before a handler is registered is answered 1 and kept; it is
// handled, in arrival order, from the event loop once a handler is
// registered.
//
// All of it runs on the UI thread; the handler runs from the event loop.
namespace InstanceManager {

inline constexpr int LockWaitMs = 5000;

// The name of the lock and of the channel.
QString InstanceName();

// Whether an argument after the program begins with "-s" in any letter case
// ("-s", "-S", "-SQLLog"; not "/s").
bool IsSeparateInstance(const QStringList &arguments);

// The arguments as they are handed over: the program first, then each file
// argument that is a relative path made absolute against `currentDir`, and
// the value of "-a" likewise; switches, absolute paths and one-character
// arguments (which the command line ignores) stay as they are.
QStringList HandOverArguments(const QStringList &arguments, const QString &currentDir);

using THandOverProc = std::function<void()>;

// Registers the handler (an empty one unregisters it). Kept command lines
// are handled from the event loop after this returns.
void SetHandOverProc(THandOverProc proc);
bool HandOverProcRegistered();

// What the handler reads and sets.
QString HandOverCommandLine();
quint32 HandOverDataId();
bool HandOverResult();
void SetHandOverResult(bool value);

// The receiver's step for one message (also the channel's handler): keeps the
// text, calls the handler when one is registered, and gives the answer.
bool ReceiveHandOver(const QString &text, quint32 dataId = 0);

// Command lines received before a handler was registered and not yet handled.
int PendingHandOverCount();

} // namespace InstanceManager

class TInstanceServer;

class TInstanceManager
{
public:
    enum TStartResult { srFirstInstance, srIndependent, srHandedOver };

    // See the namespace comment. `arguments` are the process's (program
    // first); `lockWaitMs` is the wait for the start lock. Never raises: a
    // channel that cannot be made leaves the process independent (logged).
    static TStartResult Start(const QStringList &arguments, int lockWaitMs = InstanceManager::LockWaitMs);

    // Closes the channel and forgets the received text. Called at exit,
    // while the application object still exists.
    static void Finish();

    // The listening channel of the first instance, or null.
    static TInstanceServer *Server();
};
