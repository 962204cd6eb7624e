// Driving modal windows from a test: the step runs once the window it looks
// for is up; a window that does not come up within five seconds fails the
// test, and one left up by a step that failed an assertion is closed.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace shelltest {

// step gets the active modal window of type W and drives it.
template <typename W>
void OnModal(std::function<void(W&)> step) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step, polls = 0]() mutable {
        if (auto* w = dynamic_cast<W*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            QPointer<QWidget> window(w);
            step(*w);
            // A step stopped by a failed assertion left its window up, and
            // the test would wait for it for ever.
            if (::testing::Test::HasFatalFailure() && window && window->isVisible())
                window->close();
            return;
        }
        if (++polls < 500) return;
        timer->stop();
        timer->deleteLater();
        ADD_FAILURE() << "the modal window the test waits for did not come up";
        if (QWidget* other = QApplication::activeModalWidget()) other->close();
    });
    timer->start();
}

}  // namespace shelltest
