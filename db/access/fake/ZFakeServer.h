#pragma once

#include "db/access/ZDriver.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// A scripted database for tests, reached through the protocol "fake" with the
// server's name as the database. Tests say what each statement returns, can
// hold statements until released or aborted, make the connection "die", and
// read a journal of what the driver was asked. The fake checks the rules the
// real client libraries impose: it fails a statement that runs while a
// connection-blocking cursor has unread rows ("Commands out of sync"), a
// fetch of a cursor whose transaction ended, and it counts calls that two
// threads made into one connection at once.
// Thread-safe.

// One result of a statement: rows, or an affected count, or an error.
struct TZFakeResult
{
    QList<TZColumnDesc> columns;
    QList<QVariantList> rows;
    qint64 rowsAffected = -1;
    QString error;            // non-empty: the statement fails with this text
    QString sqlState;
    int errorPosition = -1;   // in the text the driver received, 0-based
    QString fetchError;       // non-empty: reading past the last row fails with this
                              // text and sqlState (an error in the middle of a result)
    QVariantList outputValues; // what the statement gives as output values, per placeholder
                              // (from the text's first result)
};

class TZFakeServer
{
public:
    // A new server, reachable under `name` until the last reference goes.
    static std::shared_ptr<TZFakeServer> create(const QString &name);
    static std::shared_ptr<TZFakeServer> find(const QString &name);
    ~TZFakeServer();

    // Registers the "fake" protocol (idempotent).
    static void registerDriver();

    // What a statement text (as the driver receives it, trimmed) returns;
    // several results for a text of several statements.
    void setResults(const QString &sql, const QList<TZFakeResult> &results);
    void setResult(const QString &sql, const TZFakeResult &result) { setResults(sql, {result}); }
    // Asked for texts without a scripted result; by default they affect 0 rows.
    std::function<QList<TZFakeResult>(const QString &sql, const QList<TZBindValue> &values)> handler;

    // Shorthand for a result of integer columns "C1".."Cn" with rows 1..rowCount.
    static TZFakeResult numbers(int rowCount, int columnCount = 1);

    // Behaviour.
    TZDriverCapabilities capabilities;
    bool blockingCursors = false;          // cursors block the connection until read
    bool cursorsEndWithTransaction = false;
    bool reportsTransactionStatus = false; // answers serverInTransaction()
    QString password;                      // required when not empty
    TZDatabaseInfo databaseInfo;
    TZServerProvider serverProvider = spOther; // the server the connection reports
    QHash<int, TZResultTablePtr> metadata; // by TZMetaRequest
    // Asked before `metadata` when set; a null answer falls back to it.
    std::function<TZResultTablePtr(TZMetaRequest request, const TZMetaArgs &args)> metadataHandler;
    // The driver's call form of procedures; unset: the layer's standard forms.
    std::function<std::optional<TZProcedureCall>(const TZProcedureDesc &procedure, bool returnsRows)> procedureCall;
    // Called by a cursor before it hands out a row (1-based, per cursor).
    std::function<void(int row)> fetchHook;

    // Holding: while on, every execute waits until release() or an abort.
    void setHold(bool hold);
    void release();
    // Waits until a statement is held (for the other thread of a test).
    void waitUntilHeld();

    // The next call of any connection raises EZSQLConnectionLost.
    void loseConnections();

    // Journal: "connect", "begin", "commit", "rollback", "execute <sql>",
    // "cancel", "ping", "metadata", "disconnect".
    QStringList journal() const;
    void clearJournal();
    // Calls that found another thread inside the same connection.
    int overlappingCalls() const { return FOverlaps.load(); }
    TZConnectInfo lastConnectInfo() const;
    // Every metadata request with its arguments, in order.
    QList<QPair<TZMetaRequest, TZMetaArgs>> metadataRequests() const;

    // --- for the fake driver ---
    void note(const QString &entry);
    QList<TZFakeResult> resultsFor(const QString &sql, const QList<TZBindValue> &values);
    // Waits while holding is on; raises the cancel error when aborted.
    void waitIfHeld(std::atomic<bool> &cancelled);
    void wakeAll();
    bool takeLoss();
    void setConnectInfo(const TZConnectInfo &connectInfo);
    void countOverlap() { ++FOverlaps; }
    TZResultTablePtr metadataFor(TZMetaRequest request, const TZMetaArgs &args);

private:
    TZFakeServer() = default;

    QString FName;
    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    QHash<QString, QList<TZFakeResult>> FResults;
    QStringList FJournal;
    bool FHold = false;
    int FHeld = 0;
    int FReleases = 0;
    bool FLose = false;
    std::atomic<int> FOverlaps{0};
    TZConnectInfo FConnectInfo;
    QList<QPair<TZMetaRequest, TZMetaArgs>> FMetadataRequests;
};
