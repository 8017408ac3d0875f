#pragma once

#include "transfer/Tranvex.h"

#include "db/access/ZQuery.h"
#include "db/access/ZRowCache.h"

#include <QElapsedTimer>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace Tranvex {

struct TBindConversion;
struct TFeedChunk;
struct TFeedItem;
struct TTransferTable;

// One import, from the set-up to the summary, as named steps:
//   set-up and mapping   Begin, DeleteExistingData, OpenFile, MapColumns,
//                        PrepareStatement
//   the record feed      FeedRecords takes what the reader thread found, in
//                        file order (TakeRow, TakeFailure, TakeStep), with
//                        BindRecord run on that thread
//   the batch sender     SendBatch, the one place where bound records reach
//                        the server (each engine's batch path lies behind
//                        TZQuery::execBatch), and RecordFailed
//   commit points        CommitWork, RollbackWork, AtCommitPoint
//   the ending           End (the last batch and the last commit), Fail (a
//                        failure outside the records), Report (the summary)
//
// Threads, transactions and errors are those of TTranvex::RunImport, which
// makes one object for one run; Run is called once. The object reports
// through its engine and fills the engine's counts.
class TTranvex::TImportRun
{
public:
    TImportRun(TTranvex &engine, TZConnection &session, TTranvexOptions &options);
    ~TImportRun();
    TImportRun(const TImportRun &) = delete;
    TImportRun &operator=(const TImportRun &) = delete;

    // True when the run set up and no record failed.
    bool Run();

private:
    // The records of a commit whose answer never came.
    struct TUnknownCommit
    {
        int Records;
        int FirstRecord;
        int LastRecord;
        bool WithDeletion;
    };
    // A record bound but not yet sent: its ordinal and the line where it begins.
    struct TPending
    {
        int Record;
        int Line;
    };

    // set-up and mapping
    void Begin();
    void StartOwnTransaction();
    void DeleteExistingData(const TTransferTable &dest);
    void OpenFile();
    void MapColumns(const TTransferTable &dest);
    void PrepareStatement(const TTransferTable &dest);

    // the record feed
    void FeedRecords();
    bool TakeRow(TFeedChunk &chunk, int &rowAt, const TFeedItem &item);
    bool TakeFailure(const TFeedItem &item);
    bool TakeStep(const TFeedItem &item, qint64 fileSize);
    void BindRecord(IZRowWriter &row, int record, int line) const;

    // the batch sender
    int Unsent() const;
    void DropRows();
    bool SendBatch();
    bool RecordFailed(int record, int line, const std::exception_ptr &error);
    void GroupFailed(const TPending &first, const TPending &last, const std::exception_ptr &error);
    bool InsertFailed(const QString &where, int lastRecord, const std::exception_ptr &error);

    // commit points
    void CommitWork();
    void RollbackWork();
    bool TransactionEndedOnServer() const;
    void TransactionEnded();
    bool AtCommitPoint(int recordIndex);
    bool LimitReached();
    void ReportProgress(qint64 bytesRead, qint64 fileSize);

    // the ending
    void End();
    void Fail(const std::exception_ptr &error);
    void Report();

    TTranvex &FEngine;
    TZConnection &FSession;
    TTranvexOptions &FOptions;
    const bool FPostgres;
    // A failed statement leaves the transaction unable to go on until it
    // is rolled back (PostgreSQL, DuckDB), as the session's driver says.
    bool FFailureAbortsTransaction = false;
    QElapsedTimer FOverall;
    QElapsedTimer FProgress;

    int FInserted = 0;
    int FErrors = 0;
    int FCommitted = 0;
    int FUncommitted = 0;          // inserted since the last commit
    int FRecordsRead = 0;          // ordinal of the last record the run finished with
    int FLastCommitRecord = 0;     // the last record of the last commit
    quint32 FLastPercent = 0;      // the progress last reported
    bool FSetupFailed = false;
    bool FCancelled = false;
    bool FTransactionOpen = false;     // the run's work is in a transaction not yet ended
    bool FOwnTransaction = false;      // the run began it on an auto-commit session
    bool FChanged = false;             // the run changed data that is not committed
    bool FDeletionUncommitted = false; // "Delete existing data" ran and is not committed
    bool FLost = false;
    // A commit whose connection died: what it held may or may not be in the table.
    std::optional<TUnknownCommit> FUnknownCommit;

    std::unique_ptr<TDelimRecordReader> FReader;
    TZQuery FQuery;
    QList<TBindInfo> FBinds;
    std::vector<TBindConversion> FConversions;
    int FParamCount = 0;

    // Rows before FFirstUnsent were sent; FPending[i] is row FFirstUnsent + i.
    TZRowCache FRows;
    int FFirstUnsent = 0;
    std::vector<TPending> FPending;
};

} // namespace Tranvex
