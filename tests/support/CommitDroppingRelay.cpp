#include "tests/support/CommitDroppingRelay.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace OLTest {

namespace {

// Bytes held for one direction before the relay stops reading the other side.
constexpr qsizetype kMaxPending = 1 << 20;
constexpr int kPollMs = 50;

// Non-blocking, and each write sent at once (no waiting to fill a segment).
void prepareSocket(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int connectToServer(const QByteArray &host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    return fd;
}

// One relayed connection: side 0 is the client, side 1 the server; out[i]
// holds what waits to be written to side i.
struct Link
{
    int fd[2] = {-1, -1};
    QByteArray out[2];
    QByteArray tail;        // the client's last bytes, for a COMMIT split over two reads
    bool dropping = false;  // the next answer of the server is thrown away
    bool closed = false;

    void close()
    {
        for (int &f : fd) {
            if (f >= 0)
                ::close(f);
            f = -1;
        }
        closed = true;
    }
};

bool isWordByte(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The word (upper case) in any case (COMMIT: not "autocommit" nor a longer
// name), ending at or after `from`.
bool containsWord(const QByteArray &bytes, qsizetype from, const QByteArray &word)
{
    const QByteArray upper = bytes.toUpper();
    for (qsizetype at = upper.indexOf(word); at >= 0; at = upper.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        if (end >= from && (at == 0 || !isWordByte(upper.at(at - 1)))
            && (end == upper.size() || !isWordByte(upper.at(end))))
            return true;
    }
    return false;
}

} // namespace

CommitDroppingRelay::CommitDroppingRelay(const QString &serverHost, int serverPort)
    : FServerHost(serverHost.toUtf8())
    , FServerPort(serverPort)
{
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(FListen, 4) != 0 || ::getsockname(FListen, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ADD_FAILURE() << "the relay cannot listen on the loopback interface: " << std::strerror(errno);
        if (FListen >= 0)
            ::close(FListen);
        FListen = -1;
        return;
    }
    ::fcntl(FListen, F_SETFL, ::fcntl(FListen, F_GETFL) | O_NONBLOCK);
    FPort = ntohs(address.sin_port);
    FThread = std::thread([this] { Run(); });
}

CommitDroppingRelay::~CommitDroppingRelay()
{
    FStop = true;
    if (FThread.joinable())
        FThread.join();
    if (FListen >= 0)
        ::close(FListen);
}

void CommitDroppingRelay::dropAnswerToCommit(int n)
{
    dropAnswerToStatement("COMMIT", n);
}

void CommitDroppingRelay::dropAnswerToStatement(const QByteArray &word, int n)
{
    FCommitsToPass = -1;
    FWord = word.toUpper();
    FDropped = false;
    FCommitsToPass = n;
}

void CommitDroppingRelay::Run()
{
    std::vector<Link> links;
    std::vector<pollfd> fds;
    char buffer[65536];
    while (!FStop.load()) {
        fds.clear();
        fds.push_back(pollfd{FListen, POLLIN, 0});
        for (const Link &link : links) {
            for (int side = 0; side < 2; ++side) {
                short events = 0;
                if (link.out[1 - side].size() < kMaxPending)
                    events |= POLLIN;
                if (!link.out[side].isEmpty())
                    events |= POLLOUT;
                fds.push_back(pollfd{link.fd[side], events, 0});
            }
        }
        if (::poll(fds.data(), nfds_t(fds.size()), kPollMs) <= 0)
            continue;

        for (size_t l = 0; l < links.size(); ++l) {
            Link &link = links[l];
            for (int side = 0; side < 2 && !link.closed; ++side) {
                const short revents = fds[1 + 2 * l + size_t(side)].revents;
                if (revents & POLLOUT) {
                    QByteArray &out = link.out[side];
                    const ssize_t sent = ::send(link.fd[side], out.constData(), size_t(out.size()), MSG_NOSIGNAL);
                    if (sent > 0)
                        out.remove(0, sent);
                    else if (sent < 0 && errno != EAGAIN && errno != EINTR)
                        link.close();
                }
                if (link.closed || !(revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t got = ::recv(link.fd[side], buffer, sizeof buffer, 0);
                if (got < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                if (got <= 0) {
                    link.close();
                    continue;
                }
                const QByteArray data(buffer, got);
                if (side == 1) {
                    if (link.dropping) {
                        // The server answered the COMMIT: it committed. The
                        // client never learns it (and finds the relay's
                        // record made before its connection ends).
                        FDropped = true;
                        link.close();
                    } else {
                        link.out[0] += data;
                    }
                    continue;
                }
                if (link.dropping)
                    continue;
                // The last bytes of the read before, for a word split over two
                // reads; a word already seen there is not counted again.
                const QByteArray seen = link.tail + data;
                const qsizetype fresh = link.tail.size() + 1;
                link.tail = seen.right(16);   // longer than any word looked for
                if (FCommitsToPass.load() > 0 && containsWord(seen, fresh, FWord) && --FCommitsToPass == 0) {
                    FCommitsToPass = -1;
                    link.dropping = true;
                }
                link.out[1] += data;
            }
        }
        std::erase_if(links, [](const Link &link) { return link.closed; });

        if (fds[0].revents & POLLIN) {
            const int client = ::accept(FListen, nullptr, nullptr);
            if (client < 0)
                continue;
            const int server = connectToServer(FServerHost, FServerPort);
            if (server < 0) {
                ::close(client);
                continue;
            }
            prepareSocket(client);
            prepareSocket(server);
            Link link;
            link.fd[0] = client;
            link.fd[1] = server;
            links.push_back(std::move(link));
        }
    }
    for (Link &link : links)
        link.close();
}

} // namespace OLTest
