#include <algorithm>

#include "widgets/screenplace.h"

#include <QGuiApplication>
#include <QScreen>

namespace widgets {

QRect PlaceOnScreen(const QRect& frame) {
    if (frame.isEmpty()) return frame;
    const QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(frame);
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = screen;
        }
    }
    if (!best) best = QGuiApplication::primaryScreen();
    if (!best) return frame;
    const QRect area = best->availableGeometry();
    if (area.contains(frame)) return frame;
    QRect placed = frame;
    placed.setWidth(std::min(frame.width(), area.width()));
    placed.setHeight(std::min(frame.height(), area.height()));
    // Right and bottom edges first, so a frame wider than the area keeps its
    // left edge (and title bar) on the screen.
    if (placed.right() > area.right()) placed.moveRight(area.right());
    if (placed.bottom() > area.bottom()) placed.moveBottom(area.bottom());
    if (placed.left() < area.left()) placed.moveLeft(area.left());
    if (placed.top() < area.top()) placed.moveTop(area.top());
    return placed;
}

}  // namespace widgets
