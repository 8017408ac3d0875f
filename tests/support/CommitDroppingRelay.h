#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

namespace OLTest {

// A TCP relay on the loopback interface between clients and a database
// server, that can make a connection die at the worst moment of a commit:
// when armed, it passes the client's COMMIT on to the server, waits for the
// server's answer (so the server has committed), throws the answer away and
// closes both ends. The client then sees its connection lost during the
// commit, while the work is in the server. Used with servers whose clients
// send COMMIT as plain statement text (the PostgreSQL and MariaDB protocols
// without TLS).
//
// The relay serves its connections on a thread of its own until destroyed;
// every wait there is bounded, so a broken test never hangs on it.
class CommitDroppingRelay
{
public:
    // Listens on 127.0.0.1 at a free port; fails the test when it cannot.
    CommitDroppingRelay(const QString &serverHost, int serverPort);
    ~CommitDroppingRelay();   // closes every connection and stops the thread
    CommitDroppingRelay(const CommitDroppingRelay &) = delete;
    CommitDroppingRelay &operator=(const CommitDroppingRelay &) = delete;

    // The port clients connect to (on 127.0.0.1); 0 when listening failed.
    int port() const noexcept { return FPort; }
    // Drops the answer to the n-th COMMIT sent through the relay from now on
    // (1 = the next one) and closes that connection.
    void dropAnswerToCommit(int n);
    // The same for the n-th statement holding `word` (a keyword such as
    // INSERT, in any case): an auto-commit session's statement that the
    // server ran and committed, its answer lost.
    void dropAnswerToStatement(const QByteArray &word, int n);
    // True once an answer to a COMMIT was dropped.
    bool dropped() const noexcept { return FDropped.load(); }

private:
    void Run();

    QByteArray FServerHost;
    int FServerPort;
    int FListen = -1;
    int FPort = 0;
    QByteArray FWord = "COMMIT";           // set while not armed
    std::atomic<int> FCommitsToPass{-1};   // -1: not armed
    std::atomic_bool FDropped{false};
    std::atomic_bool FStop{false};
    std::thread FThread;
};

} // namespace OLTest
