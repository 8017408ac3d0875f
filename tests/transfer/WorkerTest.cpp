// The worker task: feedback arrives on the receiver's thread in the engine's
// order and before the termination notice, cancelling ends a run with its
// summary, every failure arrives as an error, and feedback still queued when
// the receiver goes is freed with it.
#include "tests/transfer/TransferFixture.h"

#include "transfer/TranvexMngr.h"

#include "core/format/NumberFormat.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

using namespace Tranvex;

namespace {

// Collects the feedback events posted to it, in order.
class Receiver : public QObject
{
public:
    // Each feedback is owned here once it has been taken from its event, so a test can still read
    // it after the worker is gone.
    std::vector<std::unique_ptr<TFeedback>> received;
    // Runs inside event() on the receiver's thread, before the feedback is stored, so `received`
    // does not yet hold the one passed in. Left empty, it is skipped.
    std::function<void(const TFeedback &)> onFeedback;

    bool event(QEvent *e) override
    {
        if (e->type() != TFeedbackEvent::EventType)
            return QObject::event(e);
        // Qt deletes a posted event after delivery, so the feedback has to be moved out of it to
        // outlive this call.
        auto fb = static_cast<TFeedbackEvent *>(e)->TakeFeedback();
        if (onFeedback)
            onFeedback(*fb);
        received.push_back(std::move(fb));
        return true;
    }

    // Filters by type but keeps arrival order, which is what lets the tests below use fixed
    // positions and last().
    QStringList texts(TFeedbackType type) const
    {
        QStringList list;
        for (const auto &fb : received) {
            if (fb->FeedbackType == type)
                list << fb->FeedbackString;
        }
        return list;
    }
};

// Runs the worker task on a thread of its own against a SQLite file. The connection is opened here
// and lent to the task as a raw pointer; the test reads the table through it only once the run is
// over.
class Worker : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        conn = std::make_unique<TZConnection>();
        conn->setProtocol(QStringLiteral("sqlite"));
        conn->setDatabase(QDir(dir).filePath(QStringLiteral("test.db")));
        conn->connect();
        // SQLite then no longer waits for the disk on commit. That gives up durability on a system
        // crash, which a test database does not need.
        conn->executeDirect(QStringLiteral("PRAGMA synchronous = OFF"));
        conn->executeDirect(QStringLiteral("create table t (n integer, s text)"));
    }

    // The tasks are locals of the test bodies, so they are gone before the connection they point
    // to is released.
    void TearDown() override { conn.reset(); }

    // Runs the task to its termination notice; returns how many feedback
    // events had arrived when the notice came.
    size_t runTask(TTranvexWorker &task)
    {
        QEventLoop loop;
        size_t seenAtEnd = 0;
        // The loop is the context object, so this lambda is queued to the test's thread, the same
        // thread the feedback events are posted to. Feedback posted before the notice is therefore
        // delivered before it, and the count taken here shows whether any came later.
        QObject::connect(&task, &QThread::finished, &loop, [&] {
            seenAtEnd = receiver.received.size();
            loop.quit();
        });
        // A task that hangs ends the loop after 60 seconds and then fails the isFinished() check,
        // instead of blocking the whole test run.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        task.start();
        loop.exec();
        EXPECT_TRUE(task.isFinished());
        return seenAtEnd;
    }

    // The task gets its own copy of the options, so later changes to `options` do not reach it.
    // The connection and the receiver are only pointed to and must outlive the task.
    std::unique_ptr<TTranvexWorker> task(const QString &name)
    {
        return std::make_unique<TTranvexWorker>(name, conn.get(), std::make_unique<TTranvexOptions>(options),
                                                QString(), &receiver);
    }

    std::unique_ptr<TZConnection> conn;
    Receiver receiver;
};

TEST_F(Worker, ImportFeedbackArrivesInOrderBeforeTheTerminationNotice)
{
    QByteArray file;
    for (int i = 1; i <= 1000; ++i)
        file += QByteArray::number(i) + ",x\n";
    writeInput(file);
    auto t = task(QStringLiteral("TranvexWorkTask"));
    const size_t atEnd = runTask(*t);
    // Delivers whatever is still queued after the notice. If anything were, the total would exceed
    // `atEnd` and the next check would fail.
    QCoreApplication::processEvents();
    EXPECT_EQ(atEnd, receiver.received.size());
    EXPECT_TRUE(t->Succeeded());
    const QStringList info = receiver.texts(fbInfo);
    ASSERT_GE(info.size(), 5);
    EXPECT_EQ(info.mid(0, 3), (QStringList{QString(), QStringLiteral("** Start Import **\r\n"),
                                           QStringLiteral("Importing Records into table t from file %1.")
                                               .arg(options.FImportFilename)}));
    EXPECT_EQ(info.mid(3, 2), (QStringList{QStringLiteral("Records Read: ") + FloatToStrF(1000, ffNumber, 18, 0), QStringLiteral("Records Commited: ") + FloatToStrF(1000, ffNumber, 18, 0)}));
    // The progress of 100 % with no text comes right before the summary.
    size_t summary = 0;
    // The last match wins. Zero stands for "not found", and ASSERT_GT rules it out, which also
    // keeps `summary - 1` from wrapping round.
    for (size_t i = 0; i < receiver.received.size(); ++i) {
        if (receiver.received[i]->FeedbackString.startsWith(QLatin1String("Records Read")))
            summary = i;
    }
    ASSERT_GT(summary, 0u);
    EXPECT_EQ(receiver.received[summary - 1]->FeedbackType, fbProgress);
    EXPECT_EQ(receiver.received[summary - 1]->FeedbackTag, 100u);
    EXPECT_TRUE(receiver.received[summary - 1]->FeedbackString.isEmpty());
    EXPECT_TRUE(receiver.texts(fbError).isEmpty());
}

TEST_F(Worker, CancelEndsTheImportWithItsSummaryAndNotice)
{
    QByteArray file;
    for (int i = 1; i <= 300000; ++i)
        file += QByteArray::number(i) + ",x\n";
    writeInput(file);
    auto t = task(QStringLiteral("TranvexWorkTask"));
    // The hook calls Cancel() from the test's thread while the worker is already importing, so the
    // row at which it stops differs from run to run. The 300000 records are there to give the
    // cancel time to land before the import is done.
    receiver.onFeedback = [&](const TFeedback &fb) {
        if (fb.FeedbackString.startsWith(QLatin1String("Importing")))
            t->Cancel();
    };
    runTask(*t);
    QCoreApplication::processEvents();
    const QStringList info = receiver.texts(fbInfo);
    ASSERT_FALSE(info.isEmpty());
    EXPECT_EQ(info.last(), QStringLiteral("Import canceled by user."));
    // The records committed before the cancel stay in the table. Their number is not fixed, so it
    // is read back and the summary has to name exactly that count.
    const int rows = rowsOf(*conn, QStringLiteral("select count(*) from t")).value(0).toInt();
    EXPECT_LT(rows, 300000);
    EXPECT_TRUE(info.contains(QStringLiteral("Records Commited: ") + FloatToStrF(rows, ffNumber, 18, 0)));
}

TEST_F(Worker, FailuresArriveAsErrorsBeforeTheNotice)
{
    // `change` edits the fixture's options before the task copies them. `error` is compared as a
    // prefix, and an empty `lastInfo` skips the check of the last info line.
    struct Case
    {
        const char *name;
        std::function<void(TTranvexOptions &)> change;
        QString error;      // the start of the one fbError
        QString lastInfo;   // the last info line
    };
    const Case cases[] = {
        {"unknown kind", [](TTranvexOptions &o) { o = TTranvexOptions(); },
         QStringLiteral("Specification file is not valid."), QString()},
        {"export file cannot be created",
         [this](TTranvexOptions &o) {
             o.FImportTable.clear();
             o.FExportSQL = QStringLiteral("select 1");
             o.FExportFilename = QDir(dir).filePath(QStringLiteral("missing/folder/out.csv"));
         },
         QString(), QStringLiteral("Export aborted after error.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the fixture's options: the first one wipes them completely, and
        // without the restore at the end the second would build on that.
        TTranvexOptions saved = options;
        c.change(options);
        // The receiver is shared by all cases, so the events of the previous run must go or the
        // count of errors would add up.
        receiver.received.clear();
        auto t = task(QStringLiteral("ExportTask"));
        const size_t atEnd = runTask(*t);
        EXPECT_EQ(atEnd, receiver.received.size());
        EXPECT_FALSE(t->Succeeded());
        const QStringList errorLines = receiver.texts(fbError);
        ASSERT_EQ(errorLines.size(), 1);
        EXPECT_TRUE(errorLines.at(0).startsWith(c.error)) << errorLines.at(0).toStdString();
        if (!c.lastInfo.isEmpty())
            EXPECT_EQ(receiver.texts(fbInfo).last(), c.lastInfo);
        options = saved;
    }
}

TEST_F(Worker, FeedbackQueuedForAGoneReceiverIsFreedWithIt)
{
    writeInput("1,a\n2,b\n");
    auto gone = std::make_unique<Receiver>();
    {
        TTranvexWorker t(QStringLiteral("TranvexWorkTask"), conn.get(), std::make_unique<TTranvexOptions>(options),
                         QString(), gone.get());
        // wait() blocks this thread without running an event loop, so the feedback posted by the
        // worker stays queued for `gone`.
        t.start();
        t.wait();
        EXPECT_TRUE(t.Succeeded());
    }
    // Nothing was delivered; the events go with the receiver (a leak checker
    // sees every feedback freed).
    EXPECT_TRUE(gone->received.empty());
    // Destroying a QObject also removes and deletes the events still posted to it. The
    // processEvents() after it would deliver to a dead object if one were left.
    gone.reset();
    QCoreApplication::processEvents();
}

} // namespace

namespace {

TEST_F(Worker, CancelledExportLeavesTheTargetAsItWas)
{
    {
        // The block closes the file, so "old" is on disk before the export starts.
        QFile target(options.FExportFilename);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write("old");
    }
    options.FImportTable.clear();
    // The query makes up to 3000000 rows without needing a table, enough for the cancel to arrive
    // while the export is still writing.
    options.FExportSQL = QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c "
                                        "where x < 3000000) select x, 'row ' || x from c");
    auto t = task(QStringLiteral("ExportTask"));
    receiver.onFeedback = [&](const TFeedback &fb) {
        if (fb.FeedbackString.startsWith(QLatin1String("Exporting")))
            t->Cancel();
    };
    runTask(*t);
    QCoreApplication::processEvents();
    const QStringList info = receiver.texts(fbInfo);
    EXPECT_TRUE(info.contains(QStringLiteral("User cancelled the export"))) << info.join(u'\n').toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Export stopped: %1 was not written.").arg(options.FExportFilename)));
    EXPECT_FALSE(info.contains(QStringLiteral("Export complete.")));
    QFile target(options.FExportFilename);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("old"));
    // Hidden files are listed too, so a temporary file with a leading dot would be counted. The
    // one match expected is the target itself.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("out")).size(), 1)
        << "no temporary file stays behind";
}

} // namespace
