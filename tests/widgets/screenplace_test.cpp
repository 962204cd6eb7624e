// A stored window place brought back onto the (offscreen) screen: a place
// on the screen stays as it is, one past any edge comes back whole with its
// title bar reachable, one larger than the screen is cut to it; a window
// put there stands so framed, and one maximised keeps its state and comes
// back to that place when restored. A window shown at its place keeps it
// against a window manager's report of another place before the window is
// exposed; one that grows past the screen's edge comes back whole.
#include "widgets/screenplace.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <optional>

#include "tests/support/hangbound.h"
#include "tests/support/wmreport.h"

// Places read as "x,y" in a failure.
void PrintTo(const QPoint& p, std::ostream* os) { *os << p.x() << ',' << p.y(); }

namespace {

int argc = 1;
char appName[] = "widgets_screenplace_test";
char* argv[] = {appName, nullptr};

TEST(PlaceOnScreen, KeepsAPlaceOnTheScreenAndBringsBackOneBeyondAnEdge) {
    QGuiApplication app(argc, argv);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GE(area.width(), 400);
    ASSERT_GE(area.height(), 300);
    const QRect inside(area.left() + 10, area.top() + 20, 200, 100);
    struct Case {
        const char* what;
        QRect frame, expected;
    } cases[] = {
        {"wholly on the screen", inside, inside},
        {"title bar above the top", inside.translated(0, -inside.top() - 50),
         QRect(inside.left(), area.top(), 200, 100)},
        {"far to the left", inside.translated(-5000, 0),
         QRect(area.left(), inside.top(), 200, 100)},
        {"past the bottom right corner", QRect(area.right() - 50, area.bottom() - 20, 200, 100),
         QRect(area.right() - 199, area.bottom() - 99, 200, 100)},
        {"on no screen at all", QRect(100000, 100000, 200, 100),
         QRect(area.right() - 199, area.bottom() - 99, 200, 100)},
        {"larger than the screen",
         QRect(area.left() - 30, area.top() - 30, area.width() + 500, area.height() + 500), area},
        {"empty", QRect(), QRect()},
    };
    for (const Case& c : cases) EXPECT_EQ(widgets::PlaceOnScreen(c.frame), c.expected) << c.what;
}

// The offscreen screen frames windows as soon as they are made: each case
// puts a window made and hidden (as a program's settings are read before
// it shows), shows it, and finds its frame whole on the screen.
TEST(PlaceFrame, PutsTheFrameWholeOnTheScreenAndKeepsAMaximisedWindowSo) {
    QApplication app(argc, argv);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        QPoint place;
        QSize size, least;
        bool maximised;
        QRect expected;  // the frame; empty: wholly on the screen, cut to it
    } cases[] = {
        {"on the screen", {40, 30}, {300, 200}, {}, false, {}},
        {"larger than the screen", {40, 30}, {3840, 2160}, {}, false, area},
        {"as large as the window system goes", {0, 0}, {32767, 32767}, {}, false, area},
        {"past the bottom right corner", area.bottomRight(), {300, 200}, {}, false, {}},
        {"larger than the screen and than it can be cut to",
         {-500, -500},
         {3000, 3000},
         area.size() + QSize(100, 50),
         false,
         {}},
        {"maximised", {40, 30}, {300, 200}, {}, true, {}},
        {"maximised, larger than the screen", {40, 30}, {3840, 2160}, {}, true, area},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        if (c.least.isValid()) window.setMinimumSize(c.least);
        window.resize(c.size);
        window.winId();
        widgets::PlaceFrame(window, c.place);
        if (c.maximised) window.setWindowState(Qt::WindowMaximized);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qeltest::kHangMs));
        QCoreApplication::processEvents();
        if (c.maximised) {
            EXPECT_TRUE(window.isMaximized()) << "the place takes no state away";
            // A caret blinking in it repaints the window all session long.
            const QObject* correction = window.findChild<QObject*>(
                QStringLiteral("framecorrection"), Qt::FindDirectChildrenOnly);
            ASSERT_NE(correction, nullptr) << "the place waits for the window's restoring";
            const int reads = correction->property("framereads").toInt();
            EXPECT_GT(reads, 0) << "its maximised frame was read";
            for (int i = 0; i < 3; ++i) {
                window.repaint();
                window.update();
                QCoreApplication::processEvents();
            }
            EXPECT_EQ(correction->property("framereads").toInt(), reads)
                << "repaints of a maximised window ask for its frame again";
            window.showNormal();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        const QRect frame = window.frameGeometry();
        if (c.least.isValid()) {
            EXPECT_EQ(window.size(), c.least) << "as small as it can be";
            EXPECT_EQ(frame.topLeft(), area.topLeft()) << "its title bar on the screen";
        } else if (c.expected.isEmpty()) {
            EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y();
            EXPECT_EQ(window.size(), c.size) << "a frame the screen holds keeps its size";
            EXPECT_EQ(
                frame.topLeft(),
                widgets::PlaceOnScreen(frame.translated(c.place - frame.topLeft())).topLeft());
        } else {
            EXPECT_EQ(frame, c.expected)
                << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        }
        EXPECT_EQ(widgets::FramePlace(window), frame.topLeft());
    }
}

// A window saved maximised keeps the place it is restored to: the one it was
// moved and resized to before it was maximised (the offscreen screen gives
// the maximised frame before the state, as some window managers do), or,
// shown maximised from the start, the place it was put at.
TEST(FramePlace, AMaximisedWindowGivesThePlaceItHadInItsNormalState) {
    QApplication app(argc, argv);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const bool movedFirst : {true, false}) {
        SCOPED_TRACE(movedFirst ? "moved, then maximised" : "shown maximised");
        QWidget window;
        window.resize(300, 200);
        window.winId();
        widgets::PlaceFrame(window, QPoint(40, 30));
        if (!movedFirst) window.setWindowState(Qt::WindowMaximized);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qeltest::kHangMs));
        QCoreApplication::processEvents();
        QRect normal(40, 30, 300, 200);
        if (movedFirst) {
            window.move(60, 90);
            window.resize(320, 210);
            QCoreApplication::processEvents();
            normal = QRect(widgets::FramePlace(window), window.size());
            ASSERT_EQ(normal, QRect(60, 90, 320, 210));
            window.setWindowState(Qt::WindowMaximized);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(window.isMaximized());
        ASSERT_EQ(window.frameGeometry().topLeft(), area.topLeft()) << "maximised";
        EXPECT_EQ(widgets::FramePlace(window), normal.topLeft());
        EXPECT_EQ(widgets::NormalPlace(window), normal);
    }
}

// A dialog of a designed size larger than the screen opens cut to it; a
// smaller one keeps its size.
TEST(FitToScreen, CutsADialogLargerThanTheScreen) {
    QApplication app(argc, argv);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    owner.setGeometry(100, 100, 300, 200);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner, qeltest::kHangMs));
    const QMargins frame(owner.geometry().left() - owner.frameGeometry().left(),
                         owner.geometry().top() - owner.frameGeometry().top(),
                         owner.frameGeometry().right() - owner.geometry().right(),
                         owner.frameGeometry().bottom() - owner.geometry().bottom());
    QDialog large(&owner), small(&owner);
    large.resize(area.width() + 350, area.height() + 40);
    small.resize(400, 300);
    widgets::FitToScreen(large);
    widgets::FitToScreen(small);
    EXPECT_EQ(large.size(), area.size().shrunkBy(frame));
    EXPECT_EQ(small.size(), QSize(400, 300));
}

// A window shown whole on the screen that grows past its edge (a page that
// needs more room than the one before) stands whole on it again, cut to it
// as far as it can be; one the user left partly off the screen stays there.
TEST(KeepGrowingWindowsOnScreen, AWindowThatGrowsPastAnEdgeComesBackWhole) {
    QApplication app(argc, argv);
    widgets::KeepGrowingWindowsOnScreen();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        QPoint place;
        QSize grown;
        bool leastGrows;                 // grown by its layout's minimum, as a page grows it
        std::optional<QPoint> expected;  // the frame's place; none: whole on the screen
    } cases[] = {
        {"past the bottom", {40, area.bottom() - 250}, {300, 400}, true, {}},
        {"past the right edge", {area.right() - 350, 40}, {500, 200}, false, {}},
        {"larger than the screen", {40, 30}, area.size() + QSize(200, 100), false, {}},
        {"larger than the screen and than it can be cut to",
         {40, 30},
         area.size() + QSize(100, 50),
         true,
         area.topLeft()},
        {"left partly off the screen",
         {area.right() - 100, 40},
         {300, 400},
         true,
         QPoint(area.right() - 100, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.resize(300, 200);
        window.move(c.place);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qeltest::kHangMs));
        QCoreApplication::processEvents();
        const QPoint shownAt = window.frameGeometry().topLeft();
        ASSERT_EQ(shownAt, c.place) << "shown where it was put";
        if (c.leastGrows)
            window.setMinimumSize(c.grown);
        else
            window.resize(c.grown);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        const QRect frame = window.frameGeometry();
        if (c.expected) {
            EXPECT_EQ(frame.topLeft(), *c.expected);
        } else {
            EXPECT_TRUE(area.contains(frame))
                << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
            EXPECT_EQ(window.size(), c.grown.boundedTo(area.size().shrunkBy(
                                         QMargins(window.geometry().left() - frame.left(),
                                                  window.geometry().top() - frame.top(),
                                                  frame.right() - window.geometry().right(),
                                                  frame.bottom() - window.geometry().bottom()))))
                << "as large as it grew, as far as the screen holds it";
        }
    }
}

TEST(HoldPlaceWhileMapping, AReportBeforeTheWindowIsExposedIsNotKept) {
    QApplication app(argc, argv);
    const QPoint place(400, 300), origin(0, 0);
    struct Case {
        const char* what;
        bool hold, exposedFirst;
        QPoint expected;
    } cases[] = {
        {"held, reported while mapping", true, false, place},
        {"held, moved once exposed (the user's move)", true, true, origin},
        {"not held, reported while mapping", false, false, origin},
    };
    for (const Case& c : cases) {
        QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        window.setGeometry(QRect(place, QSize(260, 320)));
        if (c.hold) widgets::HoldPlaceWhileMapping(window);
        window.show();
        if (c.exposedFirst) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qeltest::kHangMs)) << c.what;
        } else {
            ASSERT_FALSE(window.windowHandle()->isExposed()) << c.what;
        }
        qeltest::ReportPlace(window, origin);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qeltest::kHangMs)) << c.what;
        QCoreApplication::processEvents();
        EXPECT_EQ(window.geometry().topLeft(), c.expected) << c.what;
        // Shown again, it is held at the place it had.
        if (c.hold) {
            window.hide();
            QCoreApplication::processEvents();
            ASSERT_FALSE(window.windowHandle()->isExposed()) << c.what;
            window.show();
            qeltest::ReportPlace(window, QPoint(5, 5));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qeltest::kHangMs)) << c.what;
            QCoreApplication::processEvents();
            EXPECT_EQ(window.geometry().topLeft(), c.expected) << c.what << ", shown again";
        }
    }
}

}  // namespace
