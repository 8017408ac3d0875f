#pragma once

#include "core/format/FormatSettings.h"
#include "db/WorkerFeedback.h"

#include <QEvent>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

class TZConnection;

namespace Tranvex {

class TTranvex;
class TTranvexOptions;

// The task names of the window's transfers.
inline const QString kImportTaskName = QStringLiteral("TranvexWorkTask");
inline const QString kExportTaskName = QStringLiteral("ExportTask");

// One feedback of a transfer on its way to the window (message 0x81F5), with
// the name of the task that sent it, so that it reaches that transfer's page
// whatever page shows when it arrives. The event owns the feedback until the
// receiver takes it; a feedback still queued when the receiver goes is freed
// with its event.
class TFeedbackEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::Type(QEvent::User + 0x81F5);

    explicit TFeedbackEvent(std::unique_ptr<TFeedback> feedback, const QString &taskName = QString())
        : QEvent(EventType)
        , FFeedback(std::move(feedback))
        , FTaskName(taskName)
    {
    }
    const TFeedback &Feedback() const { return *FFeedback; }
    // Hands the feedback over; the event holds none afterwards.
    std::unique_ptr<TFeedback> TakeFeedback() { return std::move(FFeedback); }
    // Empty when the sender gave none.
    const QString &TaskName() const { return FTaskName; }

private:
    std::unique_ptr<TFeedback> FFeedback;
    QString FTaskName;
};

// The background task of one transfer. kImportTaskName runs an import,
// kExportTaskName an export; a command runs under any name (the kind always
// comes from the specification).
//
// The window makes the task with the session and the specification (whose
// ownership moves into the task), starts it, and gets each feedback as a
// TFeedbackEvent posted to its receiver, then QThread::finished on its own
// thread. Nothing leaves the task as an exception: every failure, an export
// error or an unknown kind of transfer among them, arrives as an fbError
// feedback, so that no failure passes for success.
//
// Threads: the session is used by the task's thread only while it runs; the
// window must not touch it meanwhile. Cancel() may be called from any thread;
// the engine stops at its next test of the token. The receiver must outlive
// the task: the destructor cancels and waits for the thread, so a window
// that destroys its task first is safe.
class TTranvexWorker : public QThread
{
public:
    TTranvexWorker(const QString &taskName, TZConnection *session, std::unique_ptr<TTranvexOptions> options,
                   const QString &specFile, QObject *receiver,
                   const TFormatSettings &settings = FormatSettings());
    ~TTranvexWorker() override;

    const QString &TaskName() const noexcept { return FTaskName; }
    const QString &SpecFile() const noexcept { return FSpecFile; }
    TZConnection *OraSession() const noexcept { return FSession; }
    const TTranvexOptions &Options() const noexcept { return *FOptions; }

    void Cancel() noexcept { FCancel = true; }
    bool Cancelled() const noexcept { return FCancel.load(); }
    // After the thread ended: the run reported success (import without a
    // failed record, export written, command ran).
    bool Succeeded() const noexcept { return FSucceeded.load(); }

    // Runs the job for the specification's kind on the calling thread.
    void Execute();

protected:
    void run() override { Execute(); }

private:
    bool RunImportJob();
    bool RunExportJob();
    bool RunCommandJob();
    void Wire(TTranvex &engine);
    void ForwardFeedback(std::unique_ptr<TFeedback> feedback);

    QString FTaskName;
    TZConnection *FSession;
    std::unique_ptr<TTranvexOptions> FOptions;
    QString FSpecFile;
    QObject *FReceiver;
    TFormatSettings FSettings;
    std::atomic_bool FCancel{false};
    std::atomic_bool FSucceeded{false};
};

} // namespace Tranvex
