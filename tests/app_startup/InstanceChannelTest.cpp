/*
 * Checks the local socket channel between two starts of the program, and the InstanceManager logic
 * that decides what is sent over it and what becomes of it on arrival. A TInstanceServer lives on
 * the test's thread and needs that thread's event loop, so senders run on a worker thread while
 * the test processes events. The channel tests use a different channel name each, which keeps
 * their sockets apart. The hand-over tests skip the socket and call ReceiveHandOver directly,
 * sharing InstanceManager's global proc and its list of kept lines.
 */
#include "app/InstanceManager.h"
#include "platform/InstanceChannel.h"

#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using InstanceChannel::TSendResult;

namespace {

// Runs `work` on a thread of its own while this thread serves the event loop
// (the receiver lives here), and gives its result.
template <typename T>
T whileServing(std::function<T()> work)
{
    std::atomic<bool> done = false;
    T result{};
    std::thread worker([&] {
        result = work();
        done = true;
    });
    // The deadline ends only the serving, not the work: join below still waits for the worker.
    // Work passed in therefore needs time limits of its own, as the 5000 ms waits in this file
    // give it.
    QDeadlineTimer deadline(30000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The result may be read only after the join, which also keeps everything that `work` captured
    // by reference alive long enough.
    worker.join();
    return result;
}

TSendResult sendWhileServing(const QString &name, const QString &text)
{
    return whileServing<TSendResult>([&] { return InstanceChannel::Send(name, text, 5000, 5000); });
}

// What the handler was given, and the answer it returns; a test changes Answer between two sends
// to see both results.
struct Received
{
    QStringList Texts;
    bool Answer = true;
};

TEST(InstanceChannel, DeliversTheTextAndReturnsTheHandlersAnswer)
{
    Received got;
    TInstanceServer server(QStringLiteral("chan-answer"), [&](const QString &text) {
        got.Texts << text;
        return got.Answer;
    });
    server.listen();

    // Quotes, a space and a non-ASCII letter have to arrive unchanged.
    const QString text = QStringLiteral("prog \"/tmp/ä b.sql\" -a:/x/y.sql");
    EXPECT_EQ(sendWhileServing(QStringLiteral("chan-answer"), text), TSendResult::Handled);
    got.Answer = false;
    // An empty text is still a message: the handler is called and its no comes back as NotHandled.
    EXPECT_EQ(sendWhileServing(QStringLiteral("chan-answer"), QString()), TSendResult::NotHandled);
    EXPECT_EQ(got.Texts, QStringList({text, QString()}));
    // A no from the handler is an answer and does not count as a refusal.
    EXPECT_EQ(server.refusedCount(), 0);
}

TEST(InstanceChannel, NothingListeningIsNoReceiver)
{
    EXPECT_FALSE(InstanceChannel::IsListening(QStringLiteral("chan-none"), 1000));
    EXPECT_EQ(InstanceChannel::Send(QStringLiteral("chan-none"), QStringLiteral("x"), 1000, 1000),
              TSendResult::NoReceiver);
}

TEST(InstanceChannel, SocketAndItsFolderAreTheUsersAlone)
{
    TInstanceServer server(QStringLiteral("chan-mode"), [](const QString &) { return true; });
    server.listen();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(server.socketPath()).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // The mask keeps the bits of group and others, which must all be zero: 0600 passes, 0660
    // leaves 0060 and fails.
    EXPECT_EQ(st.st_mode & 0077, 0u) << std::oct << st.st_mode;
    EXPECT_EQ(st.st_uid, ::getuid());
    const QString folder = QFileInfo(server.socketPath()).absolutePath();
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // The folder is compared with all nine permission bits, so its owner must also have full
    // access.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << std::oct << st.st_mode;
}

// The test cannot switch users: the server is told that the admitted user is
// another one, so this process stands for a foreign peer.
TEST(InstanceChannel, PeerOfAnotherUserIsRefusedUnheard)
{
    int calls = 0;
    TInstanceServer server(QStringLiteral("chan-uid"), [&](const QString &) {
        ++calls;
        return true;
    });
    server.setAdmittedUid(::getuid() + 1);
    server.listen();
    // The sender sees Failed, not NotHandled, because no answer of a handler comes back.
    EXPECT_EQ(sendWhileServing(QStringLiteral("chan-uid"), QStringLiteral("prog -a:/tmp/evil.sql")),
              TSendResult::Failed);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(server.refusedCount(), 1);
}

// Raw peers that break the protocol: a length beyond the bound, and one that
// announces more than it sends. Neither reaches the handler or gets an answer.
TEST(InstanceChannel, MalformedMessagesAreRefused)
{
    int calls = 0;
    TInstanceServer server(QStringLiteral("chan-bad"), [&](const QString &) {
        ++calls;
        return true;
    });
    // Much shorter than the 5000 ms the client waits, so that the server gives up on the truncated
    // message first and the client sees the connection close.
    server.setReceiveTimeout(300);
    server.listen();
    const QString path = server.socketPath();

    // Count is the length announced, Body the bytes really sent.
    struct Case
    {
        const char *Name;
        quint32 Count;
        QByteArray Body;
    };
    const Case cases[] = {
        {"oversized", quint32(InstanceChannel::MaxMessageBytes) + 1, QByteArray("x")},
        {"truncated", 100, QByteArray("only a part")},
    };
    int refused = 0;
    for (const Case &c : cases) {
        const QByteArray answer = whileServing<QByteArray>([&] {
            // Made inside the worker, since a Qt socket belongs to the thread that creates it.
            QLocalSocket socket;
            socket.connectToServer(path);
            // The text returned on failure is not empty, so a missing connection fails the check
            // below instead of passing as silence.
            if (!socket.waitForConnected(5000))
                return QByteArray("no connection");
            QByteArray message(4, '\0');
            // A message is a four-byte big-endian length followed by the text. The truncated case
            // sends 00 00 00 64 for 100 and then only 11 bytes.
            qToBigEndian<quint32>(c.Count, message.data());
            socket.write(message + c.Body);
            socket.waitForBytesWritten(5000);
            // Waits until the server closes the connection or nothing comes for 5000 ms; bytes
            // that did arrive stay buffered for readAll.
            while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(5000)) {
            }
            return socket.readAll();
        });
        EXPECT_TRUE(answer.isEmpty()) << c.Name << ": " << answer.toStdString();
        // One server takes both cases, so its count has to be 1 after the first and 2 after the
        // second.
        EXPECT_EQ(server.refusedCount(), ++refused) << c.Name;
    }
    EXPECT_EQ(calls, 0);
}

// A socket file left by an instance that crashed does not keep the next one
// from listening.
TEST(InstanceChannel, StaleSocketFileIsReplaced)
{
    {
        TInstanceServer crashed(QStringLiteral("chan-stale"), [](const QString &) { return true; });
        crashed.listen();
    }
    QFile stale(InstanceChannel::socketPath(QStringLiteral("chan-stale")));
    // If the first server removed its socket file on the way out, a plain file takes its place, so
    // the next server finds the path occupied either way.
    if (!stale.exists()) {
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.close();
    }
    TInstanceServer server(QStringLiteral("chan-stale"), [](const QString &) { return true; });
    ASSERT_NO_THROW(server.listen());
    // A delivered message shows that the new server really listens, beyond listen() not throwing.
    EXPECT_EQ(sendWhileServing(QStringLiteral("chan-stale"), QStringLiteral("x")), TSendResult::Handled);
}

TEST(InstanceManager, SeparateInstanceSwitches)
{
    const QString prog = QStringLiteral("/opt/p/Skarvel2_64bit");
    struct Case
    {
        QStringList Args;
        bool Separate;
    };
    // A dash followed by s in either case is enough, whatever comes after it. A slash does not
    // count, nor does an s at the start of a file name or behind -a:.
    const Case cases[] = {
        {{prog, "-s"}, true},
        {{prog, "-S"}, true},
        {{prog, "a.sql", "-SQLLog"}, true},
        {{prog, "-sx:1"}, true},
        {{prog, "/s"}, false},
        {{prog, "s.sql", "-log", "-a:s.sql"}, false},
        {{"-s"}, false},   // the program itself is not a parameter
        {{prog}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InstanceManager::IsSeparateInstance(c.Args), c.Separate) << c.Args.join(u' ').toStdString();
}

TEST(InstanceManager, HandOverMakesFileArgumentsAbsolute)
{
    const QString cwd = QStringLiteral("/home/u/work");
    struct Case
    {
        QStringList Args;
        QStringList Sent;
    };
    // Relative names are joined to cwd and cleaned, so ../b c.sql becomes /home/u/b c.sql. The
    // file behind -a: is treated alike with the switch kept as typed, other switches pass
    // unchanged, and so does the program name, even a relative one.
    const Case cases[] = {
        {{"prog", "a.sql"}, {"prog", "/home/u/work/a.sql"}},
        {{"prog", "../b c.sql", "/abs/d.sql"}, {"prog", "/home/u/b c.sql", "/abs/d.sql"}},
        {{"prog", "-a:run.sql", "-A:/abs/r.sql"}, {"prog", "-a:/home/u/work/run.sql", "-A:/abs/r.sql"}},
        {{"prog", "-u:key", "-log", "-p:secret"}, {"prog", "-u:key", "-log", "-p:secret"}},
        {{"prog", "x"}, {"prog", "x"}},   // one character: the command line ignores it
        {{"rel/prog"}, {"rel/prog"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InstanceManager::HandOverArguments(c.Args, cwd), c.Sent) << c.Args.join(u' ').toStdString();
}

class HandOverReceive : public ::testing::Test
{
protected:
    void TearDown() override
    {
        InstanceManager::SetHandOverProc({});
        // Lets work still queued in the event loop run out before the manager is finished.
        QCoreApplication::processEvents();
        TInstanceManager::Finish();
    }
};

// The running instance answers a hand-over that comes before its window is
// ready, and keeps it until the window registers its handler.
TEST_F(HandOverReceive, LinesBeforeRegistrationAreKeptAndHandledInOrder)
{
    EXPECT_TRUE(InstanceManager::ReceiveHandOver(QStringLiteral("prog /a.sql")));
    EXPECT_TRUE(InstanceManager::ReceiveHandOver(QStringLiteral("prog /b.sql")));
    EXPECT_EQ(InstanceManager::PendingHandOverCount(), 2);

    QStringList seen;
    InstanceManager::SetHandOverProc([&] {
        // The result is true again at each call. Setting it to false at the end lets the second
        // line show that it was reset in between.
        EXPECT_TRUE(InstanceManager::HandOverResult());
        seen << InstanceManager::HandOverCommandLine();
        InstanceManager::SetHandOverResult(false);
    });
    EXPECT_TRUE(seen.isEmpty()) << "handled inside the registration";
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, QStringList({"prog /a.sql", "prog /b.sql"}));
    EXPECT_EQ(InstanceManager::PendingHandOverCount(), 0);

    // Once registered, the handler's result is the answer.
    EXPECT_FALSE(InstanceManager::ReceiveHandOver(QStringLiteral("prog /c.sql")));
    QCoreApplication::processEvents();
    // The third line was handled during ReceiveHandOver itself; the events processed since must
    // not handle it again.
    EXPECT_EQ(seen.size(), 3);
}

TEST_F(HandOverReceive, TextIsCutAtItsFirstNul)
{
    QString seen;
    InstanceManager::SetHandOverProc([&] { seen = InstanceManager::HandOverCommandLine(); });
    InstanceManager::ReceiveHandOver(QStringLiteral("prog /a.sql") + QChar(u'\0') + QStringLiteral("/b.sql"));
    // No events are processed here: with a proc registered, the line is handled before
    // ReceiveHandOver returns.
    EXPECT_EQ(seen, QStringLiteral("prog /a.sql"));
    EXPECT_EQ(InstanceManager::HandOverDataId(), 0u);
}

} // namespace
