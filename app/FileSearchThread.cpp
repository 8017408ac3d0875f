/*
 * Runs the folder scan on a worker thread and passes the tree on by moving its ownership: scanner
 * to thread, thread to event, event to the receiver that takes it. Each started scan gets the next
 * number, and the event carries it back for comparison.
 */
#include "app/FileSearchThread.h"

#include <QCoreApplication>

TFavoritesLoadedEvent::TFavoritesLoadedEvent(std::unique_ptr<TFavDir> Tree, quint64 ScanId)
    : TWindowMessageEvent(WM_FAVORITESLOADED)
    , FTree(std::move(Tree))
    , FScanId(ScanId)
{
}

TFavoritesLoadedEvent::~TFavoritesLoadedEvent() = default;

TFileSearchThread::TFileSearchThread(std::unique_ptr<TFavDir> RootDir, const QStringList &FavExtensions,
                                     QObject *Receiver, quint64 ScanId)
    : FRootDir(std::move(RootDir))
    , FFavExtensions(FavExtensions)
    , FReceiver(Receiver)
    , FScanId(ScanId)
{
}

TFileSearchThread::~TFileSearchThread()
{
    // The thread must have ended before the members that run uses are destroyed.
    requestInterruption();
    wait();
}

void TFileSearchThread::run()
{
    try {
        ScanFavoritesFolder(*FRootDir, FFavExtensions, [this] { return isInterruptionRequested(); });
    } catch (...) {
        // Out of memory or the like: the tree read so far is still a tree.
    }
    if (isInterruptionRequested() || !FReceiver) {
        FRootDir.reset();
        return;
    }
    QCoreApplication::postEvent(FReceiver, new TFavoritesLoadedEvent(std::move(FRootDir), FScanId));
}

TFavoritesScanner::TFavoritesScanner(QObject *Receiver)
    : FReceiver(Receiver)
{
}

TFavoritesScanner::~TFavoritesScanner()
{
    Stop();
}

bool TFavoritesScanner::Start(const QString &Root, const QStringList &Extensions)
{
    // Also ends the running scan when the new root is then refused.
    Stop();
    if (Root.size() < 2)
        return false;
    FThread = std::make_unique<TFileSearchThread>(std::make_unique<TFavDir>(Root), Extensions, FReceiver,
                                                  ++FLastScanId);
    FThread->start();
    return true;
}

void TFavoritesScanner::Stop()
{
    FThread.reset();
}

std::unique_ptr<TFavDir> TFavoritesScanner::TakeTree(QEvent *Event)
{
    auto *loaded = dynamic_cast<TFavoritesLoadedEvent *>(Event);
    if (!loaded)
        return nullptr;
    // Taken before the comparison, so a stale tree is freed on return. Stopping a thread does not
    // recall an event already queued: after a second start, number 1 no longer matches 2.
    std::unique_ptr<TFavDir> tree = loaded->TakeTree();
    if (loaded->ScanId() != FLastScanId)
        return nullptr;
    return tree;
}
