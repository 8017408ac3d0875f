#pragma once

#include "db/access/ZRowCache.h"
#include "db/access/mysql/ZMySQLTypes.h"

#include <QList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

struct TZMySQLDb;

// The rows of a streamed result, read from the connection by a thread of
// their own as fast as the server sends them and kept, packed, until the
// cursor takes them. The server never waits for the reader (it drops a
// client that takes nothing for its net_write_timeout) and the client
// library never holds the whole result. Rows past the first `keep` (0: all)
// are read and dropped, so that the statement ends on the server as it does
// when its rows are read whole. A failure of the reading (the statement
// stopped, the connection lost) comes after the rows read before it.
//
// The thread is the connection's only user until it reaches the end of the
// result; the connection lock's holders wait for that through finish() (or
// a cursor that they read to its end). Internal to the driver.
class TZMySQLReadAside
{
public:
    TZMySQLReadAside(TZMySQLDb &db, MYSQL_RES *result, QList<TZMySQLTypes::Kind> kinds, qint64 keep);
    ~TZMySQLReadAside();
    TZMySQLReadAside(const TZMySQLReadAside &) = delete;
    TZMySQLReadAside &operator=(const TZMySQLReadAside &) = delete;

    // The next row into `row`: false at the end; raises the reading's failure
    // once the rows read before it are taken. Waits for the thread when it
    // has nothing ready. One caller at a time.
    bool fetch(IZRowWriter &row);
    // True while the thread still reads from the connection.
    bool reading() const { return !FEnded.load(std::memory_order_acquire); }
    // Forgets the rows kept and keeps no more.
    void dropRows();
    // Keeps no more rows and waits for the end of the result (the rows kept
    // stay readable); the connection is free afterwards.
    void finish();

private:
    void run();
    void publish(TZRowCache &filling);

    TZMySQLDb &FDb;
    MYSQL_RES *FResult;
    const QList<TZMySQLTypes::Kind> FKinds;
    const qint64 FKeep;

    std::mutex FMutex;
    std::condition_variable FReady;
    std::deque<TZRowCache> FChunks;       // read, not yet taken (under FMutex)
    std::exception_ptr FError;            // under FMutex
    bool FDone = false;                   // under FMutex: nothing more comes
    std::atomic<bool> FEnded{false};      // the thread is past the result's end
    std::atomic<bool> FWanted{false};     // the cursor waits for rows
    std::atomic<bool> FDropping{false};   // keep no further rows

    TZRowCache FTaking;                   // the cursor's chunk
    int FTaken = 0;
    std::thread FThread;
};
