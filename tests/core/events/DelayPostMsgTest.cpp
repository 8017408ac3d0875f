/*
 * Checks delayed posting of a window message by running a real Qt event loop. A Receiver keeps a
 * copy of the events numbered 0x8065 that reach it, and processUntil spins the loop until a test's
 * condition holds. The tests watch the pending post through a QPointer, which turns null when its
 * object is deleted, so delivery and self-deletion can be observed separately.
 */
#include "core/events/DelayPostMsg.h"
#include "platform/WindowMessage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>

#include <gtest/gtest.h>

namespace {

class Receiver : public QObject
{
public:
    QList<TWindowMessageEvent> Received;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == TWindowMessageEvent::typeOf(0x8065)) {
            // The copy is needed because Qt deletes a posted event once its delivery is over.
            Received.append(*static_cast<TWindowMessageEvent *>(e));
            return true;
        }
        return QObject::event(e);
    }
};

// Runs the event loop until `done` or a generous deadline (a safety net for a
// broken build, not a timing check).
template <typename F>
void processUntil(F done)
{
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

TEST(DelayPostMessage, EffectiveDelayTable)
{
    const struct
    {
        // The rows fit this rule: a delay up to 250 stays as it is, a longer one moves to the next
        // multiple of 50 strictly above it. So 251 and 260 both give 300, while 300 itself gives
        // 350.
        uint delay, expected;
    } rows[] = {{0, 0}, {100, 100}, {250, 250}, {251, 300}, {260, 300}, {300, 350}, {1000, 1050}};
    for (const auto &r : rows)
        EXPECT_EQ(TOLDelayPostMessageThread::EffectiveDelay(r.delay), r.expected) << r.delay;
}

TEST(DelayPostMessage, PostsTheMessageWithItsParametersOnce)
{
    Receiver r;
    QPointer<TOLDelayPostMessageThread> pending =
        TOLDelayPostMessageThread::PostDelayedMessageToWindow(0x8065, &r, 1, 7, -3);
    ASSERT_TRUE(pending);
    // Waits for the delivery and for the deletion of the pending object, as the two need not
    // happen in the same pass of the loop.
    processUntil([&] { return !r.Received.isEmpty() && !pending; });
    ASSERT_EQ(r.Received.size(), 1);
    EXPECT_EQ(r.Received[0].Msg(), 0x8065u);
    EXPECT_EQ(r.Received[0].WParam(), 7u);
    EXPECT_EQ(r.Received[0].LParam(), -3);
    EXPECT_FALSE(pending);   // freed itself
}

TEST(DelayPostMessage, AReceiverDestroyedFirstReceivesNothingAndNothingCrashes)
{
    QPointer<TOLDelayPostMessageThread> pending;
    {
        Receiver r;
        pending = TOLDelayPostMessageThread::PostDelayedMessageToWindow(0x8065, &r, 1);
    }
    // No event loop has run since the post, so the receiver's destruction alone must have deleted
    // the pending object.
    EXPECT_FALSE(pending);
    QCoreApplication::processEvents();
    EXPECT_EQ(TOLDelayPostMessageThread::PostDelayedMessageToWindow(0x8065, nullptr, 1), nullptr);
}

TEST(DelayPostMessage, TerminatedPostSendsNothing)
{
    Receiver r, marker;
    QPointer<TOLDelayPostMessageThread> pending =
        TOLDelayPostMessageThread::PostDelayedMessageToWindow(0x8065, &r, 1);
    pending->Terminate();
    // A later post to another receiver passes the moment the first was due.
    TOLDelayPostMessageThread::PostDelayedMessageToWindow(0x8065, &marker, 20);
    processUntil([&] { return !marker.Received.isEmpty(); });
    // Carries out outstanding deleteLater() requests directly, so that the check of `pending` does
    // not depend on the loop having done it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(r.Received.isEmpty());
    EXPECT_FALSE(pending);
}
