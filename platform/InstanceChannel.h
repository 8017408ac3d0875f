#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

// The channel through which a later start of the program hands its command
// line to the instance already running: a local socket named
// "<PrivatePaths::runtimeDir()>/<name>".
//
// Protocol, one exchange per connection: the sender writes a 4-byte
// big-endian byte count and that many bytes of UTF-8 text; the receiver
// answers one byte, 1 (handled) or 0 (not handled), and closes. A count above
// MaxMessageBytes, a message that does not arrive within the receive time or a
// peer that runs as another user gets no answer: the connection is closed
// and the sender sees a failed hand-over.
//
// Security: the socket's folder is user-only (runtimeDir checks it), the
// socket file itself is user-only, and both sides check the other's user id
// (SO_PEERCRED), so no other local user can hand over a command line (which
// may open files and run scripts) nor pose as the running instance.
namespace InstanceChannel {

inline constexpr int MaxMessageBytes = 1 << 20;

// The socket file of a channel name. Raises Exception when the runtime folder
// cannot be used.
QString socketPath(const QString &name);

enum class TSendResult {
    NoReceiver,   // nothing listens on the name
    Handled,      // the receiver answered 1
    NotHandled,   // the receiver answered 0
    Failed,       // connected, but no valid answer (refused, closed, timed out)
};

// Sends `text` to the receiver of `name`: waits at most `timeoutMs` to connect
// and deliver, then at most `answerTimeoutMs` (negative: until the receiver
// answers or closes) for the answer. Blocks the calling thread; never raises.
TSendResult Send(const QString &name, const QString &text, int timeoutMs, int answerTimeoutMs);

// Whether a receiver of this user listens on `name` (connects, checks the
// peer and closes without sending anything). Never raises.
bool IsListening(const QString &name, int timeoutMs);

} // namespace InstanceChannel

// The receiving side, owned by the running instance. Each complete message is
// passed to the handler on the thread of the server's event loop (the UI
// thread); the handler's result is the answer.
class TInstanceServer : public QObject
{
    Q_OBJECT
public:
    using THandler = std::function<bool(const QString &text)>;

    TInstanceServer(const QString &name, THandler handler, QObject *parent = nullptr);
    ~TInstanceServer() override;

    // Removes a socket file left by an instance that ended without closing it,
    // then listens. Call only while holding the lock that serialises starting
    // instances: removing the file of a live receiver would cut it off.
    // Raises Exception when the socket cannot be made.
    void listen();
    bool isListening() const;
    QString socketPath() const { return FPath; }

    // The user id whose peers are admitted: this process's unless a test sets
    // another one to stand for a peer of a different user.
    void setAdmittedUid(uint uid) { FAdmittedUid = uid; }
    // Connections closed without an answer so far (foreign peer, oversized or
    // incomplete message).
    int refusedCount() const { return FRefused; }

    // How long a connected peer may take to deliver its message (ms).
    void setReceiveTimeout(int ms) { FReceiveTimeoutMs = ms; }

private:
    void accept();
    void readFrom(QLocalSocket *socket);
    void refuse(QLocalSocket *socket);

    QString FName;
    QString FPath;
    THandler FHandler;
    QLocalServer *FServer;
    uint FAdmittedUid;
    int FRefused = 0;
    int FReceiveTimeoutMs = 5000;
};
