#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace OLTest {

// Calls `act` with the modal dialog as soon as one is open, from inside its
// event loop, so a test can look at it and close it. A dialog that `act`
// leaves open is rejected, so no test ever waits on a modal window; when no
// dialog opens within a few hundred event-loop turns the test fails.
inline void WhenModal(std::function<void(QWidget *)> act)
{
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, act] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w) {
            if (++*tries > 500) {
                ADD_FAILURE() << "no modal dialog opened";
                timer->deleteLater();
                timer->stop();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        act(w);
        if (QApplication::activeModalWidget() == w)
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
    });
    timer->start(1);
}

} // namespace OLTest
