// The mouse wheel turned over a control in an offscreen test: Qt hands a
// turn to the control under the pointer, so the test hands it there too.
#pragma once

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

namespace qeltest {

// delta in eighths of a degree, 120 a notch; negative turns towards the
// user (down the page).
inline void TurnWheel(QWidget& w, int delta) {
    const QPointF at(w.width() / 2.0, w.height() / 2.0);
    QWheelEvent wheel(at, w.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &wheel);
}

}  // namespace qeltest
