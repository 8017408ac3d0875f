#include "platform/NamedMutex.h"

#include "platform/Exception.h"
#include "platform/PrivatePaths.h"
#include "platform/SoftAssert.h"

#include <QFile>
#include <QHash>
#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

struct NamedMutex::State
{
    QString Name;
    std::mutex Guard;              // guards Owner and Depth
    std::condition_variable Freed;
    std::thread::id Owner;         // no thread when free
    int Depth = 0;
    int Fd = -1;                   // touched only by the owning thread

    // Gives up the hold of the calling thread entirely; Guard must be held.
    void releaseLocked()
    {
        ::flock(Fd, LOCK_UN);
        Depth = 0;
        Owner = std::thread::id();
        Freed.notify_all();
    }
};

namespace {

using StatePtr = std::shared_ptr<NamedMutex::State>;

// One state per name for the whole process: flock() locks belong to an open
// file, so two files of one name in one process would exclude each other.
StatePtr stateFor(const QString &name)
{
    static std::mutex mapGuard;
    static QHash<QString, StatePtr> states;
    std::lock_guard lock(mapGuard);
    StatePtr &state = states[name];
    if (!state) {
        state = std::make_shared<NamedMutex::State>();
        state->Name = name;
    }
    return state;
}

// The mutexes the current thread holds. When the thread ends still holding
// one, the hold is given up, so that the next waiter obtains an abandoned
// mutex instead of waiting for ever.
struct ThreadHolds
{
    std::vector<StatePtr> Held;

    ~ThreadHolds()
    {
        const auto me = std::this_thread::get_id();
        for (const StatePtr &state : Held) {
            std::lock_guard lock(state->Guard);
            if (state->Owner == me && state->Depth > 0) {
                qWarning().noquote() << "Named mutex" << state->Name << "abandoned by an ending thread";
                state->releaseLocked();
            }
        }
    }
};

thread_local ThreadHolds tHolds;

bool openLockFile(NamedMutex::State &state)
{
    if (state.Fd >= 0)
        return true;
    QString path;
    try {
        path = NamedMutex::lockFilePath(state.Name);
    } catch (const Exception &e) {
        qWarning().noquote() << "Named mutex" << state.Name << "-" << e.message();
        return false;
    }
    // Close-on-exec: a started program must not inherit (and so keep) the lock.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        qWarning().noquote() << "Named mutex" << state.Name << "- cannot open" << path << ":"
                             << QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    state.Fd = fd;
    return true;
}

bool lockFile(NamedMutex::State &state, std::optional<Clock::time_point> deadline)
{
    if (!openLockFile(state))
        return false;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(state.Fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            qWarning().noquote() << "Named mutex" << state.Name << "- flock failed:"
                                 << QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (!deadline) {
            while (::flock(state.Fd, LOCK_EX) != 0) {
                if (errno != EINTR)
                    return false;
            }
            return true;
        }
        const auto now = Clock::now();
        if (now >= *deadline)
            return false;
        // flock() has no timed wait: poll, quickly at first for short holds.
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, *deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

} // namespace

NamedMutex::NamedMutex(const QString &name)
    : FName(name)
    , FState(stateFor(name))
{
}

NamedMutex::~NamedMutex() = default;

QString NamedMutex::lockFilePath(const QString &name)
{
    const QByteArray safe = name.toUtf8().toPercentEncoding("-_.");
    return PrivatePaths::runtimeDir() + u'/' + QString::fromLatin1(safe) + QStringLiteral(".lock");
}

bool NamedMutex::lock(int timeoutMs)
{
    State &s = *FState;
    std::optional<Clock::time_point> deadline;
    if (timeoutMs >= 0)
        deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto me = std::this_thread::get_id();

    std::unique_lock guard(s.Guard);
    if (s.Owner == me) {
        ++s.Depth;
        return true;
    }
    const auto isFree = [&s] { return s.Depth == 0; };
    if (deadline) {
        if (!s.Freed.wait_until(guard, *deadline, isFree))
            return false;
    } else {
        s.Freed.wait(guard, isFree);
    }
    // Claim the process's side first, so that other threads wait on the
    // condition instead of all polling the file.
    s.Owner = me;
    s.Depth = 1;
    guard.unlock();

    if (!lockFile(s, deadline)) {
        guard.lock();
        s.Depth = 0;
        s.Owner = std::thread::id();
        s.Freed.notify_all();
        return false;
    }
    tHolds.Held.push_back(FState);
    return true;
}

void NamedMutex::unlock()
{
    State &s = *FState;
    std::unique_lock guard(s.Guard);
    OL_ASSERT(s.Owner == std::this_thread::get_id() && s.Depth > 0, return);
    if (--s.Depth > 0)
        return;
    s.releaseLocked();
    guard.unlock();
    auto &held = tHolds.Held;
    const auto it = std::find(held.begin(), held.end(), FState);
    if (it != held.end())
        held.erase(it);
}

bool NamedMutex::isHeldByCurrentThread() const
{
    std::lock_guard guard(FState->Guard);
    return FState->Owner == std::this_thread::get_id() && FState->Depth > 0;
}
