// What the window system does when a window manager reports a top-level
// window at another place: the native window's position changes under the
// widget, which learns it through a move from the window system. Offscreen
// tests use it to stand for a window manager that reports the screen's
// origin while it maps a window.
#pragma once

#include <QtTest/qtestspontaneevent.h>
#include <QCoreApplication>
#include <QMoveEvent>
#include <QWidget>
#include <QWindow>

namespace qeltest {

inline void ReportPlace(QWidget& window, QPoint at) {
    QWindow* handle = window.windowHandle();
    const QPoint before = handle->position();
    handle->setPosition(at);
    QMoveEvent move(at, before);
    // Sent as the window system sends it (sendEvent would take that away).
    QSpontaneKeyEvent::setSpontaneous(&move);
    QCoreApplication::instance()->notify(handle, &move);
}

}  // namespace qeltest
