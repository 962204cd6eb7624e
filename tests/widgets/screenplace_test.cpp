// A stored window place brought back onto the (offscreen) screen: a place
// on the screen stays as it is, one past any edge comes back whole with its
// title bar reachable, one larger than the screen is cut to it. A window
// shown at its place keeps it against a window manager's report of another
// place before the window is exposed.
#include "widgets/screenplace.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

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
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << c.what;
        } else {
            ASSERT_FALSE(window.windowHandle()->isExposed()) << c.what;
        }
        qeltest::ReportPlace(window, origin);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << c.what;
        QCoreApplication::processEvents();
        EXPECT_EQ(window.geometry().topLeft(), c.expected) << c.what;
        // Shown again, it is held at the place it had.
        if (c.hold) {
            window.hide();
            QCoreApplication::processEvents();
            ASSERT_FALSE(window.windowHandle()->isExposed()) << c.what;
            window.show();
            qeltest::ReportPlace(window, QPoint(5, 5));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << c.what;
            QCoreApplication::processEvents();
            EXPECT_EQ(window.geometry().topLeft(), c.expected) << c.what << ", shown again";
        }
    }
}

}  // namespace
