#include "app/InstanceManager.h"

#include "core/app/CmdLineUtils.h"
#include "core/log/Logger.h"
#include "platform/Exception.h"
#include "platform/InstanceChannel.h"
#include "platform/NamedMutex.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>

#include <deque>
#include <memory>

namespace {

struct TModuleState
{
    QString CommandLine;
    quint32 DataId = 0;
    bool Result = true;
    InstanceManager::THandOverProc Proc;
    std::deque<QString> Pending;
    bool ReplayQueued = false;
    std::unique_ptr<TInstanceServer> Server;
};

TModuleState &state()
{
    static TModuleState s;
    return s;
}

// Runs the handler over one received text; the handler's result is the answer.
bool handle(const QString &text, quint32 dataId)
{
    TModuleState &s = state();
    s.CommandLine = text;
    s.DataId = dataId;
    s.Result = true;
    s.Proc();
    return s.Result;
}

void replayPending()
{
    TModuleState &s = state();
    s.ReplayQueued = false;
    // The handler may show messages and so run a nested event loop in which
    // another hand-over arrives: take one text at a time.
    while (s.Proc && !s.Pending.empty()) {
        const QString text = s.Pending.front();
        s.Pending.pop_front();
        handle(text, 0);
    }
}

void queueReplay()
{
    TModuleState &s = state();
    if (s.ReplayQueued || s.Pending.empty() || !QCoreApplication::instance())
        return;
    s.ReplayQueued = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &replayPending, Qt::QueuedConnection);
}

QString absoluteIfRelative(const QString &path, const QDir &dir)
{
    if (path.isEmpty() || path.startsWith(u'"') || QDir::isAbsolutePath(path))
        return path;
    return QDir::cleanPath(dir.absoluteFilePath(path));
}

} // namespace

namespace InstanceManager {

QString InstanceName()
{
    return QStringLiteral("OlvarinSkarvelApp");
}

bool IsSeparateInstance(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i).left(2).compare(QLatin1String("-s"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QStringList HandOverArguments(const QStringList &arguments, const QString &currentDir)
{
    const QDir dir(currentDir);
    QStringList out;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (i == 0 || arg.size() <= 1 || arg.startsWith(u'/')) {
            out << arg;
        } else if (arg.startsWith(u'-')) {
            // "-a:<file>" names a script to run: the receiver's folder is not ours.
            if (arg.size() > 3 && arg.at(1).toUpper() == u'A' && arg.at(2) == u':')
                out << arg.left(3) + absoluteIfRelative(arg.mid(3), dir);
            else
                out << arg;
        } else {
            out << absoluteIfRelative(arg, dir);
        }
    }
    return out;
}

void SetHandOverProc(THandOverProc proc)
{
    state().Proc = std::move(proc);
    if (state().Proc)
        queueReplay();
}

bool HandOverProcRegistered()
{
    return bool(state().Proc);
}

QString HandOverCommandLine()
{
    return state().CommandLine;
}

quint32 HandOverDataId()
{
    return state().DataId;
}

bool HandOverResult()
{
    return state().Result;
}

void SetHandOverResult(bool value)
{
    state().Result = value;
}

bool ReceiveHandOver(const QString &text, quint32 dataId)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    const QString line = nul < 0 ? text : text.left(nul);
    TModuleState &s = state();
    if (!s.Proc) {
        // Not lost: handled once the main window registers its handler.
        s.Pending.push_back(line);
        s.CommandLine = line;
        s.DataId = dataId;
        return true;
    }
    if (!s.Pending.empty()) {
        // Keep the order in which the lines arrived.
        s.Pending.push_back(line);
        replayPending();
        return true;
    }
    return handle(line, dataId);
}

int PendingHandOverCount()
{
    return int(state().Pending.size());
}

} // namespace InstanceManager

TInstanceManager::TStartResult TInstanceManager::Start(const QStringList &arguments, int lockWaitMs)
{
    using namespace InstanceManager;
    NamedMutex lock(InstanceName());
    if (!lock.lock(lockWaitMs)) {
        // The running instance may be stuck; opening the files here beats
        // ending without opening anything.
        LogDebug(QStringLiteral("Instance lock not free within %1 ms; starting on its own.").arg(lockWaitMs));
        return srIndependent;
    }
    struct TUnlock
    {
        NamedMutex &Mutex;
        ~TUnlock() { Mutex.unlock(); }
    } unlock{lock};

    if (!InstanceChannel::IsListening(InstanceName(), LockWaitMs)) {
        // The first instance, separate or not, receives the later starts.
        auto server = std::make_unique<TInstanceServer>(
            InstanceName(), [](const QString &text) { return ReceiveHandOver(text, 0); });
        try {
            server->listen();
        } catch (const Exception &e) {
            Log(QStringLiteral("Single-instance channel not available: ") + e.message());
            return srIndependent;
        }
        state().Server = std::move(server);
        return srFirstInstance;
    }
    if (IsSeparateInstance(arguments))
        return srIndependent;
    const QString text = CommandLineFromArguments(HandOverArguments(arguments, QDir::currentPath()));
    // The running instance answers when its handler is done, which may wait
    // for the user (a message about a missing file): no limit on the answer.
    const auto sent = InstanceChannel::Send(InstanceName(), text, LockWaitMs, -1);
    if (sent == InstanceChannel::TSendResult::Handled)
        return srHandedOver;
    if (sent == InstanceChannel::TSendResult::Failed)
        Log(QStringLiteral("Hand-over to the running instance failed; starting on its own."));
    return srIndependent;
}

void TInstanceManager::Finish()
{
    TModuleState &s = state();
    s.Server.reset();
    s.CommandLine.clear();
    s.Pending.clear();
}

TInstanceServer *TInstanceManager::Server()
{
    return state().Server.get();
}
