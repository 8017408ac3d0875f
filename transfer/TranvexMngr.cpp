/*
 * Runs one transfer on a thread of its own. Execute picks a job by the specification's kind; the
 * job makes an engine on its stack, wires it to this task and runs it on the session. Feedback
 * travels from the engine's callback through ForwardFeedback into the receiver's event queue,
 * while cancelling goes the other way through the shared FCancel flag.
 */
#include "transfer/TranvexMngr.h"

#include "transfer/Tranvex.h"
#include "transfer/TranvexOptions.h"

#include "platform/Exception.h"

#include <QCoreApplication>

namespace Tranvex {

TTranvexWorker::TTranvexWorker(const QString &taskName, TZConnection *session,
                               std::unique_ptr<TTranvexOptions> options, const QString &specFile,
                               QObject *receiver, const TFormatSettings &settings)
    : FTaskName(taskName)
    , FSession(session)
    , FOptions(std::move(options))
    , FSpecFile(specFile)
    , FReceiver(receiver)
    , FSettings(settings)
{
    setObjectName(taskName);
}

// The thread reads this object's members, so it must have ended before they are destroyed.
TTranvexWorker::~TTranvexWorker()
{
    Cancel();
    wait();
}

void TTranvexWorker::ForwardFeedback(std::unique_ptr<TFeedback> feedback)
{
    // The posted event belongs to Qt's queue from here on.
    if (FReceiver)
        QCoreApplication::postEvent(FReceiver, new TFeedbackEvent(std::move(feedback), FTaskName));
}

// Must come before the run. The engine keeps a pointer to FCancel and a callback holding this
// object, which is sound because each engine lives only inside its job method.
void TTranvexWorker::Wire(TTranvex &engine)
{
    engine.CancelToken = &FCancel;
    engine.FSpecFile = FSpecFile;
    engine.OnTranvexFeedbackEvent = [this](TTranvex *, std::unique_ptr<TFeedback> feedback) {
        ForwardFeedback(std::move(feedback));
    };
}

bool TTranvexWorker::RunImportJob()
{
    TTranvex engine(FSettings);
    Wire(engine);
    return engine.RunImport(*FSession, *FOptions);
}

bool TTranvexWorker::RunExportJob()
{
    TTranvex engine(FSettings);
    Wire(engine);
    return engine.RunExport(*FSession, *FOptions);
}

bool TTranvexWorker::RunCommandJob()
{
    TTranvex engine(FSettings);
    Wire(engine);
    return engine.RunSQL(*FSession, *FOptions);
}

void TTranvexWorker::Execute()
{
    // Stays false when a job raises, so an exception leaves FSucceeded false as well.
    bool ok = false;
    try {
        if (!FSession || !FOptions)
            throw Exception(QStringLiteral("The transfer has no session or no specification."));
        switch (FOptions->GetSpecType()) {
        case TSpecType::Import:
            ok = RunImportJob();
            break;
        case TSpecType::Export:
            ok = RunExportJob();
            break;
        case TSpecType::Command:
            ok = RunCommandJob();
            break;
        }
    } catch (const Exception &e) {
        ForwardFeedback(std::make_unique<TFeedback>(fbError, e.message()));
    } catch (const std::exception &e) {
        ForwardFeedback(std::make_unique<TFeedback>(fbError, QString::fromUtf8(e.what())));
    } catch (...) {
        ForwardFeedback(std::make_unique<TFeedback>(fbError, QStringLiteral("The transfer failed.")));
    }
    FSucceeded = ok;
}

} // namespace Tranvex
