#include <algorithm>

#include "widgets/screenplace.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace widgets {

namespace {

// Watches a window until the window manager has framed it, then moves its
// frame where it was asked to stand, once.
class TFrameCorrection final : public QObject {
 public:
    TFrameCorrection(QWidget& window, QPoint place) : QObject(&window), place_(place) {
        setObjectName("framecorrection");
        window.installEventFilter(this);
    }

 protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The frame's extents come with no event of their own (with
        // openbox, before the window is first activated): every event asks.
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() != QEvent::DeferredDelete && window->isVisible() &&
            window->frameGeometry() != window->geometry()) {
            window->removeEventFilter(this);
            if (window->frameGeometry().topLeft() != place_) window->move(place_);
            deleteLater();
        }
        return false;
    }

 private:
    QPoint place_;
};

// Watches a window's showings for the window manager's first report of a
// place other than the one it was shown at, before the window is exposed.
class TMappingHold final : public QObject {
 public:
    explicit TMappingHold(QWidget& window) : QObject(&window) {
        setObjectName("mappinghold");
        window.installEventFilter(this);
    }

 protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWidget*>(watched);
        const QWindow* handle = window->windowHandle();
        switch (event->type()) {
            case QEvent::Show:
                // A window shown without a place is the window manager's to place.
                armed_ = window->isWindow() && window->testAttribute(Qt::WA_Moved);
                place_ = window->geometry().topLeft();
                break;
            case QEvent::Hide:
                armed_ = false;
                break;
            case QEvent::Move:
                if (!armed_) break;
                if (handle != nullptr && handle->isExposed()) {
                    armed_ = false;
                } else if (!event->spontaneous()) {
                    place_ = window->geometry().topLeft();
                } else if (window->geometry().topLeft() != place_) {
                    // Once only: a window manager that keeps its own place wins.
                    armed_ = false;
                    window->setGeometry(QRect(place_, window->size()));
                }
                break;
            default:
                break;
        }
        return false;
    }

 private:
    bool armed_ = false;
    QPoint place_;
};

}  // namespace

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

void PlaceFrame(QWidget& window, QPoint place) {
    // A place asked for earlier and not yet reached gives way to this one.
    for (QObject* pending : window.findChildren<QObject*>(QStringLiteral("framecorrection"),
                                                          Qt::FindDirectChildrenOnly))
        delete pending;
    const QPoint placed = PlaceOnScreen(QRect(place, window.frameGeometry().size())).topLeft();
    window.move(placed);
    // Framed already, or never made: the move put the frame there.
    const bool framed = window.frameGeometry() != window.geometry();
    if (window.windowHandle() != nullptr && !framed) new TFrameCorrection(window, placed);
}

void HoldPlaceWhileMapping(QWidget& window) {
    if (window.findChild<QObject*>(QStringLiteral("mappinghold"), Qt::FindDirectChildrenOnly) ==
        nullptr)
        new TMappingHold(window);
}

QPoint FramePlace(const QWidget& window) { return window.frameGeometry().topLeft(); }

}  // namespace widgets
