// A stored window place brought back onto the (offscreen) screen: a place
// on the screen stays as it is, one past any edge comes back whole with its
// title bar reachable, one larger than the screen is cut to it.
#include "widgets/screenplace.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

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

}  // namespace
