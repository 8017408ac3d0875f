#include "grid/CancelFrm.h"

#include "db/access/ZConnectionLock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Counts the events posted to it that were delivered.
class TEventCounter : public QObject
{
public:
    int Delivered = 0;

    void Post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }

protected:
    void customEvent(QEvent *) override { ++Delivered; }
};

// Lets the stopwatch pass the refresh interval.
void WaitPastRefresh()
{
    QThread::msleep(TCancelForm::RefreshIntervalMs + 20);
}

TCancelForm *RunningForm()
{
    return qobject_cast<TCancelForm *>(QApplication::activeModalWidget());
}

// Work that stops on request: the call after the one that saw `request`
// being posted is the first that may answer true. Returns -1 when stopped.
int StoppableWork(const TBreakFunction &breakFn, const std::function<void(TCancelForm *)> &request,
                  int &callsAfterRefresh)
{
    QElapsedTimer sw;
    sw.start();
    request(RunningForm());
    // Within the interval nothing is processed, so the request is not seen.
    if (breakFn(sw, 1))
        return -2;
    WaitPastRefresh();
    // This call processes the request but answers with the state before it.
    if (breakFn(sw, 2))
        return -3;
    callsAfterRefresh = 0;
    for (int count = 3; count < 1000; ++count) {
        ++callsAfterRefresh;
        if (breakFn(sw, count))
            return -1;
    }
    return 1000;
}

} // namespace

TEST(CancelForm, QuickWorkNeitherShowsProgressNorProcessesEvents)
{
    TEventCounter counter;
    QString textDuringWork;
    bool sawStop = false;
    const int result = RunWithCancelForm([&](const TBreakFunction &breakFn) {
        QElapsedTimer sw;
        sw.start();
        counter.Post();
        for (int i = 1; i <= 100; ++i)
            sawStop = sawStop || breakFn(sw, i);
        textDuringWork = RunningForm()->TextPanel()->text();
        EXPECT_EQ(counter.Delivered, 0);
        return 42;
    });
    EXPECT_EQ(result, 42);
    EXPECT_FALSE(sawStop);
    EXPECT_EQ(textDuringWork, "Working.  Press Escape to stop.");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(CancelForm, ProgressTextShowsTheCountWithThousandsSeparators)
{
    EXPECT_EQ(TCancelForm::ProgressText(12345), "Fetched: 12,345.  Click or Escape to stop.");
    EXPECT_EQ(TCancelForm::ProgressText(7), "Fetched: 7.  Click or Escape to stop.");

    TEventCounter counter;
    QString shown;
    RunWithCancelForm([&](const TBreakFunction &breakFn) {
        QElapsedTimer sw;
        sw.start();
        counter.Post();
        WaitPastRefresh();
        const qint64 startedAt = sw.msecsSinceReference();
        breakFn(sw, 12345);
        shown = RunningForm()->TextPanel()->text();
        EXPECT_EQ(counter.Delivered, 1) << "a refresh processes pending events";
        // The refresh restarted the stopwatch (its start moved on, however
        // long the refresh itself took on a busy machine).
        EXPECT_GT(sw.msecsSinceReference(), startedAt);
        return 0;
    });
    EXPECT_EQ(shown, "Fetched: 12,345.  Click or Escape to stop.");
}

TEST(CancelForm, StopRequestsAreSeenByTheCallAfterTheRefresh)
{
    struct Case
    {
        const char *name;
        std::function<void(TCancelForm *)> request;
    } cases[] = {
        {"Escape",
         [](TCancelForm *f) {
             QCoreApplication::postEvent(f, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
         }},
        {"Pause",
         [](TCancelForm *f) {
             QCoreApplication::postEvent(f, new QKeyEvent(QEvent::KeyPress, Qt::Key_Pause, Qt::NoModifier));
         }},
        {"Ctrl+Break",
         [](TCancelForm *f) {
             QCoreApplication::postEvent(f, new QKeyEvent(QEvent::KeyPress, Qt::Key_Cancel, Qt::ControlModifier));
         }},
        {"click on the panel",
         [](TCancelForm *f) {
             const QPointF at(10, 10);
             QCoreApplication::postEvent(f->TextPanel(),
                                         new QMouseEvent(QEvent::MouseButtonPress, at, f->TextPanel()->mapToGlobal(at),
                                                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
         }},
        {"click on the form",
         [](TCancelForm *f) {
             const QPointF at(2, 2);
             QCoreApplication::postEvent(f, new QMouseEvent(QEvent::MouseButtonPress, at, f->mapToGlobal(at),
                                                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
         }},
        {"close box", [](TCancelForm *f) { QMetaObject::invokeMethod(f, &QWidget::close, Qt::QueuedConnection); }},
    };
    for (const Case &c : cases) {
        int callsAfterRefresh = -1;
        bool stillOpen = false;
        const int result = RunWithCancelForm([&](const TBreakFunction &breakFn) {
            const int r = StoppableWork(breakFn, c.request, callsAfterRefresh);
            stillOpen = RunningForm() != nullptr;
            return r;
        });
        EXPECT_EQ(result, -1) << c.name;
        EXPECT_EQ(callsAfterRefresh, 1) << c.name;
        EXPECT_TRUE(stillOpen) << c.name << ": the window stays until the work returns";
    }
    // Another key does not stop.
    int callsAfterRefresh = -1;
    const int result = RunWithCancelForm([&](const TBreakFunction &breakFn) {
        return StoppableWork(
            breakFn,
            [](TCancelForm *f) {
                QCoreApplication::postEvent(f, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
            },
            callsAfterRefresh);
    });
    EXPECT_EQ(result, 1000);
}

TEST(CancelForm, AnExceptionLeavingTheWorkReachesTheCaller)
{
    EXPECT_THROW(RunWithCancelForm([](const TBreakFunction &) -> int { throw std::runtime_error("lost"); }),
                 std::runtime_error);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(CancelForm, NoEventsAreProcessedInsideAConnectionLock)
{
    TEventCounter counter;
    TZConnectionLock lock;
    RunWithCancelForm([&](const TBreakFunction &breakFn) {
        QElapsedTimer sw;
        sw.start();
        counter.Post();
        WaitPastRefresh();
        {
            std::lock_guard<TZConnectionLock> held(lock);
            EXPECT_TRUE(TZConnectionLock::anyHeldByCurrentThread());
            breakFn(sw, 10);
            EXPECT_EQ(counter.Delivered, 0);
        }
        EXPECT_FALSE(TZConnectionLock::anyHeldByCurrentThread());
        WaitPastRefresh();
        breakFn(sw, 20);
        EXPECT_EQ(counter.Delivered, 1);
        return 0;
    });
}
