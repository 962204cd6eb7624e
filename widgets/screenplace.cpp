#include "widgets/screenplace.h"

#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QMargins>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#if defined(QEL_HAVE_XCB) && QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace widgets {

namespace {

#if defined(QEL_HAVE_XCB) && QT_CONFIG(xcb)
// The frame extents the window manager has set on the X window, in the
// window system's pixels; none before it has framed it.
std::optional<QMargins> XcbFrameExtents(xcb_connection_t* connection, xcb_window_t window) {
    struct TFree {
        void operator()(void* p) const { std::free(p); }
    };
    static xcb_connection_t* atomConnection = nullptr;
    constexpr auto kNoAtom = static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    static xcb_atom_t atom = kNoAtom;
    if (atomConnection != connection) {
        static constexpr char kName[] = "_NET_FRAME_EXTENTS";
        // Only an atom the server knows: no window manager says it otherwise.
        const std::unique_ptr<xcb_intern_atom_reply_t, TFree> reply(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, sizeof kName - 1, kName), nullptr));
        atom = reply ? reply->atom : kNoAtom;
        atomConnection = connection;
    }
    if (atom == kNoAtom) return std::nullopt;
    const std::unique_ptr<xcb_get_property_reply_t, TFree> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom, XCB_ATOM_CARDINAL, 0, 4),
        nullptr));
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // Left, right, top, bottom.
    const auto side = [](uint32_t n) { return static_cast<int>(std::min<uint32_t>(n, 0x7fff)); };
    return QMargins(side(v[0]), side(v[2]), side(v[1]), side(v[3]));
}
#endif

// The frame the window manager has put round the top-level window; none
// before it has framed it. On X11 the window manager says so itself: Qt
// keeps the margins it read last until the window is next configured, and
// read before the window manager framed the window (on a busy machine) they
// stay zero, which would leave the window where its client area was put.
std::optional<QMargins> WindowFrame(const QWidget& window) {
    QWindow* handle = window.windowHandle();
    if (handle == nullptr || handle->handle() == nullptr) return std::nullopt;
#if defined(QEL_HAVE_XCB) && QT_CONFIG(xcb)
    if (const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        if (const auto extents =
                XcbFrameExtents(x11->connection(), static_cast<xcb_window_t>(handle->winId()))) {
            const qreal ratio = handle->devicePixelRatio();
            const auto scaled = [ratio](int n) { return static_cast<int>(std::lround(n / ratio)); };
            return QMargins(scaled(extents->left()), scaled(extents->top()),
                            scaled(extents->right()), scaled(extents->bottom()));
        }
    }
#endif
    const QRect frame = window.frameGeometry(), client = window.geometry();
    if (frame == client) return std::nullopt;
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
}

// The frame of a top-level window that the window manager has done with:
// while a shown window is on its way to the screen, the window manager may
// say frames it is still making (openbox says none at first); hidden, it
// keeps the frame it last had.
std::optional<QMargins> SettledFrame(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    if (window.isVisible() && (handle == nullptr || !handle->isExposed())) return std::nullopt;
    return WindowFrame(window);
}

// The smallest client area the window can have.
QSize LeastSize(const QWidget& window) {
    return window.minimumSize().expandedTo(window.minimumSizeHint()).expandedTo(QSize(1, 1));
}

// The client area of a window whose frame, margins round a client area of
// size, should stand at place: the frame brought whole onto a screen and the
// size cut to it, as far as the window can be so small (its left and top
// edges stay on the screen then).
QRect FitToArea(const QWidget& window, QPoint place, QSize size, const QMargins& margins) {
    QRect frame = PlaceOnScreen(QRect(place, size.grownBy(margins)));
    const QSize room = frame.size().shrunkBy(margins);
    const QSize client = size.boundedTo(room).expandedTo(LeastSize(window).boundedTo(size));
    if (client != room) frame = PlaceOnScreen(QRect(place, client.grownBy(margins)));
    return QRect(frame.topLeft() + QPoint(margins.left(), margins.top()), client);
}

constexpr Qt::WindowStates kMaximisedStates = Qt::WindowMaximized | Qt::WindowFullScreen;
constexpr Qt::WindowStates kWindowManagersStates = Qt::WindowMinimized | kMaximisedStates;

// Watches a window until the window manager has framed it and the window
// is in its normal state, then puts its frame where it was asked to stand
// (without a place, where it stands, brought onto a screen), its size
// fitted to the screen with the frame as it is, once.
class TFrameCorrection final : public QObject {
 public:
    TFrameCorrection(QWidget& window, std::optional<QPoint> place, QSize size)
        : QObject(&window), window_(window), place_(place), size_(size) {
        setObjectName("framecorrection");
        window.installEventFilter(this);
    }

 protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The frame comes with no event of its own (with openbox, before the
        // window is exposed, which paints it), and a maximised window comes
        // back to its normal state with a state change: these events ask.
        switch (event->type()) {
            case QEvent::Paint:
            case QEvent::UpdateRequest:
                // The window has them whenever any child repaints (a caret
                // blinks): once its maximised frame is known, they have
                // nothing to tell until it is restored, and each asking is a
                // round trip to the window system.
                if (managed_ && (window_.windowState() & kMaximisedStates) != 0) return false;
                break;
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowActivate:
            case QEvent::WindowStateChange:
                break;
            default:
                return false;
        }
        // Put right after the event: a paint is no time to move a window.
        if (!due_) {
            due_ = true;
            QTimer::singleShot(0, this, [this] { Correct(); });
        }
        return false;
    }

 private:
    void Correct() {
        due_ = false;
        if (!window_.isVisible()) return;
        // Read by tests: each asking may be a round trip to the window system.
        setProperty("framereads", ++frameReads_);
        const std::optional<QMargins> margins = SettledFrame(window_);
        if (!margins) return;
        // A maximised window's place and size belong to the window manager;
        // a move would take the state away. Its normal place is put right
        // once it is restored, and not before the window manager has: it
        // says the state first, its frame and size after.
        const Qt::WindowStates state = window_.windowState();
        if ((state & kMaximisedStates) != 0) {
            managed_ = {*margins, window_.size()};
            return;
        }
        if ((state & Qt::WindowMinimized) != 0) return;
        if (managed_ && managed_->first == *margins && managed_->second == window_.size()) return;
        window_.removeEventFilter(this);
        // The size it was given since, unless that is the maximised one.
        const QSize size = managed_ ? size_ : window_.size();
        const QPoint place =
            place_.value_or(window_.geometry().topLeft() - QPoint(margins->left(), margins->top()));
        const QRect client = FitToArea(window_, place, size, *margins);
        if (client != window_.geometry()) window_.setGeometry(client);
        deleteLater();
    }

    QWidget& window_;
    std::optional<QPoint> place_;
    QSize size_;
    bool due_ = false;
    int frameReads_ = 0;
    // The frame and size the window had when last maximised.
    std::optional<std::pair<QMargins, QSize>> managed_;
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

// Where the frame of the top-level window stands now: as the window manager
// has framed it, else where the window system has it.
QPoint CurrentFramePlace(const QWidget& window) {
    if (const std::optional<QMargins> margins = WindowFrame(window))
        return window.geometry().topLeft() - QPoint(margins->left(), margins->top());
    return window.frameGeometry().topLeft();
}

// Whether the window shows in its normal state, its place made: before it
// is exposed the window manager may still be placing it.
bool ShownNormal(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return window.isVisible() && handle != nullptr && handle->isExposed() &&
           (window.windowState() & kWindowManagersStates) == 0;
}

// Keeps where a window stands while it is in its normal state. A place is
// taken once the events that came with a move or resize are handled: once
// for all of them (a drag brings many, and each asks the window system for
// the frame), and only when the window is still in its normal state then,
// so a state that comes with the maximised frame and size keeps them out.
class TNormalPlace final : public QObject {
 public:
    explicit TNormalPlace(QWidget& window) : QObject(&window), window_(window) {
        setObjectName("normalplace");
        window.installEventFilter(this);
    }
    // The frame's place and the client area's size.
    QRect Place() const { return QRect(frame_, client_.size()); }
    // The client area.
    QRect Geometry() const { return client_; }
    // The frame at place, the client area within it as the window has it.
    void SetPlace(QRect place) {
        frame_ = place.topLeft();
        client_ = QRect(window_.geometry().topLeft() + (frame_ - CurrentFramePlace(window_)),
                        place.size());
    }

 protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowActivate:
                break;
            default:
                return false;
        }
        if (!due_) {
            due_ = true;
            QTimer::singleShot(0, this, [this] {
                due_ = false;
                if (!ShownNormal(window_)) return;
                frame_ = CurrentFramePlace(window_);
                client_ = window_.geometry();
            });
        }
        return false;
    }

 private:
    QWidget& window_;
    QPoint frame_;
    QRect client_;
    bool due_ = false;
};

// Whether the frame lies wholly within the available area of a screen.
bool WholeOnAScreen(const QRect& frame) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [&frame](const QScreen* screen) {
        return screen->availableGeometry().contains(frame);
    });
}

// Puts the frame of a shown top-level window whole onto a screen at its
// size, cut to the screen as far as the window can be so small.
void BringWholeOnScreen(QWidget& window) {
    if (!window.isVisible() || (window.windowState() & kWindowManagersStates) != 0) return;
    const QMargins margins = WindowFrame(window).value_or(QMargins());
    const QPoint place = window.geometry().topLeft() - QPoint(margins.left(), margins.top());
    const QRect client = FitToArea(window, place, window.size(), margins);
    if (client != window.geometry()) window.setGeometry(client);
}

// Watches the program's top-level windows for a growth that takes the frame
// of one past the edge of the screen it stood whole on.
class TGrowthWatch final : public QObject {
 public:
    explicit TGrowthWatch(QObject* application) : QObject(application) {
        setObjectName("growthwatch");
        application->installEventFilter(this);
    }

 protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Resize || !watched->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow() || !window->isVisible()) return false;
        const Qt::WindowType type = window->windowType();
        if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool) return false;
        if ((window->windowState() & kWindowManagersStates) != 0) return false;
        // Before it is exposed the window's first place is being made.
        const QWindow* handle = window->windowHandle();
        if (handle == nullptr || !handle->isExposed()) return false;
        const auto* resize = static_cast<const QResizeEvent*>(event);
        const QSize before = resize->oldSize(), after = resize->size();
        if (!before.isValid() ||
            (after.width() <= before.width() && after.height() <= before.height()))
            return false;
        const QMargins margins = WindowFrame(*window).value_or(QMargins());
        const QPoint place = window->geometry().topLeft() - QPoint(margins.left(), margins.top());
        if (!WholeOnAScreen(QRect(place, before.grownBy(margins))) ||
            WholeOnAScreen(QRect(place, after.grownBy(margins))))
            return false;
        // Put right after the event: the window is still being resized.
        QTimer::singleShot(0, window, [window] { BringWholeOnScreen(*window); });
        return false;
    }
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
    const QSize size = window.size();
    // The place restoring it goes to, should it be shown maximised.
    KeepNormalPlace(window, QRect(place, size));
    if ((window.windowState() & kWindowManagersStates) != 0 && window.isVisible()) {
        // Moved now, it would lose its state: the place waits for its restoring.
        new TFrameCorrection(window, place, size);
        return;
    }
    const std::optional<QMargins> margins = SettledFrame(window);
    const QRect client = FitToArea(window, place, size, margins.value_or(QMargins()));
    if (margins) {
        // Framed: the client area goes where the frame puts it.
        window.setGeometry(client);
        if (window.isVisible()) return;
    } else {
        // Not framed yet, or never made: a move of a window never made puts
        // its frame there, of one made its client area, until the frame is
        // known.
        window.resize(client.size());
        window.move(client.topLeft());
    }
    // Looked at again once shown: the window manager may frame it otherwise
    // than before, or maximise it.
    new TFrameCorrection(window, place, size);
}

void FitToScreen(QWidget& window) {
    const QWidget* parent =
        window.parentWidget() != nullptr ? window.parentWidget()->window() : nullptr;
    const QScreen* screen = parent != nullptr ? parent->screen() : window.screen();
    if (screen == nullptr) return;
    // Not framed yet, it will most likely be framed as its parent is.
    std::optional<QMargins> margins = WindowFrame(window);
    if (!margins && parent != nullptr) margins = WindowFrame(*parent);
    const QSize room = screen->availableGeometry().size().shrunkBy(margins.value_or(QMargins()));
    const QSize size =
        window.size().boundedTo(room).expandedTo(LeastSize(window).boundedTo(window.size()));
    if (size != window.size()) window.resize(size);
    // Once shown, its frame as it is.
    if (!window.isVisible() && window.findChild<QObject*>(QStringLiteral("framecorrection"),
                                                          Qt::FindDirectChildrenOnly) == nullptr)
        new TFrameCorrection(window, std::nullopt, window.size());
}

void KeepGrowingWindowsOnScreen() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr ||
        application->findChild<QObject*>(QStringLiteral("growthwatch"),
                                         Qt::FindDirectChildrenOnly) != nullptr)
        return;
    new TGrowthWatch(application);
}

void HoldPlaceWhileMapping(QWidget& window) {
    if (window.findChild<QObject*>(QStringLiteral("mappinghold"), Qt::FindDirectChildrenOnly) ==
        nullptr)
        new TMappingHold(window);
}

void KeepNormalPlace(QWidget& window, QRect place) {
    auto* kept =
        window.findChild<TNormalPlace*>(QStringLiteral("normalplace"), Qt::FindDirectChildrenOnly);
    if (kept == nullptr) kept = new TNormalPlace(window);
    kept->SetPlace(place);
}

QRect NormalPlace(const QWidget& window) {
    const auto* kept =
        window.findChild<TNormalPlace*>(QStringLiteral("normalplace"), Qt::FindDirectChildrenOnly);
    if (kept != nullptr && !ShownNormal(window)) return kept->Place();
    return QRect(CurrentFramePlace(window), window.size());
}

QRect NormalGeometry(const QWidget& window) {
    const auto* kept =
        window.findChild<TNormalPlace*>(QStringLiteral("normalplace"), Qt::FindDirectChildrenOnly);
    if (kept != nullptr && !ShownNormal(window)) return kept->Geometry();
    return window.geometry();
}

QPoint FramePlace(const QWidget& window) {
    if ((window.windowState() & kWindowManagersStates) != 0) return NormalPlace(window).topLeft();
    return CurrentFramePlace(window);
}

}  // namespace widgets
