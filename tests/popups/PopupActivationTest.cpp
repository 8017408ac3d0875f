// The delayed popup request: it posts its message once the delay has
// passed, and never once it was told to stop.
#include "platform/WindowMessage.h"
#include "sql/editor/PopupActivationThrd.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Aims three delayed requests at one receiver, which records the WParam of every popup activation
// message it gets. One request runs out, one is terminated, and one is destroyed at the end of its
// block. The test pumps events until the first has finished, then expects its address as the sole
// entry.
class Receiver : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() != TWindowMessageEvent::typeOf(kPopupActivationMessage))
            return QObject::event(e);
        auto *m = static_cast<TWindowMessageEvent *>(e);
        wParams.append(m->WParam());
        return true;
    }
    QList<quint64> wParams;
};

} // namespace

TEST(PopupActivation, PostsItselfAfterTheDelayUnlessTerminated)
{
    Receiver receiver;
    TPopupActivationThread posted, stopped;
    for (TPopupActivationThread *t : {&posted, &stopped}) {
        t->CallingForm = &receiver;
        t->PopupType = QStringLiteral("TYPING");
        t->PopupDelay = 20;
        t->Start();
    }
    stopped.Terminate();
    {
        TPopupActivationThread destroyed;
        destroyed.CallingForm = &receiver;
        destroyed.PopupDelay = 1;
        destroyed.Start();
    }
    QElapsedTimer timer;
    timer.start();
    while (!posted.Finished() && timer.elapsed() < 5000)
        QTest::qWait(5);
    EXPECT_TRUE(posted.Finished());
    // A further 50 ms outlasts the 20 ms and 1 ms delays, so a message from the terminated or the
    // destroyed request would still land in the list.
    QTest::qWait(50);
    EXPECT_EQ(receiver.wParams, (QList<quint64>{quint64(reinterpret_cast<quintptr>(&posted))}));
    EXPECT_TRUE(stopped.Terminated());
    EXPECT_FALSE(stopped.Finished());
}
