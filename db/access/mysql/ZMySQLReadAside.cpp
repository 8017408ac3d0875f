#include "db/access/mysql/ZMySQLReadAside.h"

#include "db/access/mysql/ZMySQLHandles.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

// Rows handed to the cursor at a time. A cursor that waits gets what came
// within a short time, at first as few as 64 rows, twice as many each time it
// waits again (one hand-over a row would cost more than the row).
constexpr int chunkRows = 65536;
constexpr int firstWaitedRows = 64;
constexpr qint64 waitedChunkNs = 2'000'000;

} // namespace

TZMySQLReadAside::TZMySQLReadAside(TZMySQLDb &db, MYSQL_RES *result, QList<TZMySQLTypes::Kind> kinds,
                                   qint64 keep)
    : FDb(db)
    , FResult(result)
    , FKinds(std::move(kinds))
    , FKeep(keep)
{
    FTaking.reset(int(FKinds.size()));
    FThread = std::thread([this] { run(); });
}

TZMySQLReadAside::~TZMySQLReadAside()
{
    finish();
}

void TZMySQLReadAside::run()
{
    const TZMySQLApi &api = *FDb.api;
    const int columns = int(FKinds.size());
    TZRowCache filling;
    filling.reset(columns);
    qint64 kept = 0;
    int waitedRows = firstWaitedRows;
    QElapsedTimer waited;
    std::exception_ptr error;
    {
        // Marked running throughout, so that a cancel reaches the server
        // whenever it comes.
        TZMySQLDb::Running running(FDb);
        for (;;) {
            const MYSQL_ROW values = api.fetchRow(FResult);
            if (!values) {
                // Past the rows kept, a failure (a stop) cuts nothing short.
                const bool whole = FKeep > 0 && kept >= FKeep;
                if (!error && !whole && api.errorNumber(FDb.conn) != 0) {
                    try {
                        FDb.raise();
                    } catch (...) {
                        error = std::current_exception();
                    }
                }
                break;
            }
            if (FDropping.load(std::memory_order_relaxed) || (FKeep > 0 && kept >= FKeep))
                continue;
            const unsigned long *lengths = api.fetchLengths(FResult);
            try {
                IZRowWriter &row = filling.beginRow();
                for (int c = 0; c < columns; ++c) {
                    if (!values[c])
                        row.setNull(c);
                    else
                        TZMySQLTypes::write(row, c, FKinds.at(c), values[c], qsizetype(lengths[c]));
                }
                filling.commitRow();
            } catch (...) {
                // Out of memory: the rows end here with the failure, the
                // rest is read and dropped.
                filling.discardRow();
                error = std::current_exception();
                try {
                    publish(filling);
                } catch (...) {
                }
                FDropping.store(true, std::memory_order_relaxed);
                continue;
            }
            ++kept;
            // A waiting cursor gets what is there soon; otherwise rows go
            // over in chunks.
            bool hand = filling.rowCount() >= chunkRows;
            if (!hand && FWanted.load(std::memory_order_relaxed)) {
                if (!waited.isValid())
                    waited.start();
                hand = filling.rowCount() >= waitedRows || waited.nsecsElapsed() >= waitedChunkNs;
                if (hand)
                    waitedRows = std::min(waitedRows * 2, chunkRows);
            }
            if (hand) {
                publish(filling);
                filling.reset(columns);
                waited.invalidate();
            }
        }
    }
    {
        std::lock_guard guard(FMutex);
        if (filling.rowCount() > 0 && !FDropping.load(std::memory_order_relaxed))
            FChunks.push_back(std::move(filling));
        FError = error;
        FDone = true;
    }
    FEnded.store(true, std::memory_order_release);
    FReady.notify_all();
}

void TZMySQLReadAside::publish(TZRowCache &filling)
{
    {
        std::lock_guard guard(FMutex);
        if (FDropping.load(std::memory_order_relaxed))
            return;
        FChunks.push_back(std::move(filling));
    }
    FReady.notify_all();
}

bool TZMySQLReadAside::fetch(IZRowWriter &row)
{
    while (FTaken >= FTaking.rowCount()) {
        std::unique_lock lock(FMutex);
        FTaking.reset(int(FKinds.size()));
        FTaken = 0;
        while (FChunks.empty() && !FDone) {
            FWanted.store(true, std::memory_order_relaxed);
            FReady.wait(lock);
        }
        FWanted.store(false, std::memory_order_relaxed);
        if (FChunks.empty()) {
            if (std::exception_ptr error = std::exchange(FError, nullptr))
                std::rethrow_exception(error);
            return false;
        }
        FTaking = std::move(FChunks.front());
        FChunks.pop_front();
    }
    FTaking.writeRow(FTaken++, row);
    return true;
}

void TZMySQLReadAside::dropRows()
{
    FDropping.store(true, std::memory_order_relaxed);
    std::lock_guard guard(FMutex);
    FChunks.clear();
    FTaking.reset(int(FKinds.size()));
    FTaken = 0;
}

void TZMySQLReadAside::finish()
{
    FDropping.store(true, std::memory_order_relaxed);
    if (FThread.joinable())
        FThread.join();
}
