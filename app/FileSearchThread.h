#pragma once

#include "app/FavDir.h"
#include "platform/WindowMessage.h"

#include <QStringList>
#include <QThread>

#include <memory>

class QObject;

// The favourites scan on a thread of its own, and the hand-over of its tree.

// Message 0x807A: a finished favourites tree for the receiver.
inline constexpr uint WM_FAVORITESLOADED = 0x807A;

// The event that carries a finished tree (type TWindowMessageEvent::typeOf(
// WM_FAVORITESLOADED)). It owns the tree until a receiver takes it, so a tree
// whose event is never delivered (the receiver is gone) is freed with it.
class TFavoritesLoadedEvent : public TWindowMessageEvent
{
public:
    TFavoritesLoadedEvent(std::unique_ptr<TFavDir> Tree, quint64 ScanId);
    ~TFavoritesLoadedEvent() override;

    // The scan that made the tree (TFileSearchThread::ScanId).
    quint64 ScanId() const noexcept { return FScanId; }
    // The tree, once; null afterwards.
    std::unique_ptr<TFavDir> TakeTree() { return std::move(FTree); }

private:
    std::unique_ptr<TFavDir> FTree;
    quint64 FScanId;
};

// One scan (ScanFavoritesFolder) of RootDir on its own thread. When the scan
// ends without an interruption request the tree is posted to the receiver in
// a TFavoritesLoadedEvent; after an interruption request (or when there is no
// receiver) the thread frees the tree itself. No exception leaves the thread:
// a failed scan delivers the tree as far as it got.
//
// The receiver must outlive the thread. Created and destroyed on the
// receiver's thread; destroying the object interrupts the scan and waits for
// it (the scan checks between entries, so the wait is one entry's work).
class TFileSearchThread : public QThread
{
public:
    TFileSearchThread(std::unique_ptr<TFavDir> RootDir, const QStringList &FavExtensions, QObject *Receiver,
                      quint64 ScanId);
    ~TFileSearchThread() override;

    quint64 ScanId() const noexcept { return FScanId; }

protected:
    void run() override;

private:
    std::unique_ptr<TFavDir> FRootDir;
    const QStringList FFavExtensions;
    QObject *const FReceiver;
    const quint64 FScanId;
};

// At most one favourites scan at a time for one receiver: starting a scan
// ends the one before it, and only the tree of the scan started last is
// accepted, so a refresh during a scan shows the second result only.
// Receiver's thread only.
class TFavoritesScanner
{
public:
    explicit TFavoritesScanner(QObject *Receiver);
    ~TFavoritesScanner();

    TFavoritesScanner(const TFavoritesScanner &) = delete;
    TFavoritesScanner &operator=(const TFavoritesScanner &) = delete;

    // Interrupts and waits for the running scan, then scans Root (used as
    // given: a relative root is relative to the current folder) for files with
    // Extensions (FavoritesExtensionsFromFilters). A root shorter than two
    // characters is no favourites folder: nothing is scanned and the result
    // is false (the menu is hidden).
    bool Start(const QString &Root, const QStringList &Extensions);
    // Interrupts and waits for the running scan; its tree is freed.
    void Stop();

    // The tree of a TFavoritesLoadedEvent from the scan started last; null for
    // any other event, and for the tree of an older scan, which is freed.
    std::unique_ptr<TFavDir> TakeTree(QEvent *Event);

private:
    QObject *const FReceiver;
    std::unique_ptr<TFileSearchThread> FThread;
    quint64 FLastScanId = 0;
};
