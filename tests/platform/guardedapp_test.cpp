#include "platform/qtui/guardedapp.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui.h"
#include "tests/support/hangbound.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// What Qt's own frames held when an exception passed them is lost: its
// widgets are built without exceptions, so their cleanups do not run. The
// handler is the last resort for that reason; the leak checker is told to
// look away while a click throws.
struct TUnwoundFramesLeak {
#if defined(__SANITIZE_ADDRESS__)
    TUnwoundFramesLeak() { __lsan_disable(); }
    ~TUnwoundFramesLeak() { __lsan_enable(); }
#endif
};

void ClickThrowing(QWidget* button) {
    [[maybe_unused]] TUnwoundFramesLeak lost;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Records the boxes; the first one also lets the events flow while it is up,
// as a real box does, so that what throws meanwhile is seen.
class TRecordingUi final : public platform::ui::TUserInterface {
 public:
    std::vector<std::string> boxes;
    std::function<void()> whileUp;

    int QueryBox(const std::string&, const std::string&, int, platform::ui::TBoxKind) override {
        return platform::ui::qrCancel;
    }
    void MessageBox(const std::string& text, const std::string& caption,
                    platform::ui::TBoxKind kind) override {
        boxes.push_back(caption + "|" + text + (kind == platform::ui::TBoxKind::Error ? "" : "?"));
        if (auto run = std::exchange(whileUp, nullptr)) run();
    }
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
};

TEST(GuardedApplication, AnExceptionFromASlotIsToldInABoxAndTheProgramGoesOn) {
    int argc = 1;
    char name[] = "guardedapp_test";
    char* argv[] = {name, nullptr};
    platform::ui::TGuardedApplication app(argc, argv);
    TRecordingUi ui;
    platform::ui::SetUi(&ui);
    struct TReset {
        ~TReset() { platform::ui::SetUi(nullptr); }
    } reset;

    QPushButton button(QStringLiteral("OK"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++clicks;
        if (clicks == 1)
            throw std::runtime_error("Unable to write to /home/u/qel.ini: Permission denied");
        if (clicks == 2) throw 42;
    });
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button, qeltest::kHangMs));
    // A click as the user makes it, through the event dispatch.
    ClickThrowing(&button);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0], "Error|Unable to write to /home/u/qel.ini: Permission denied");
    ClickThrowing(&button);
    ASSERT_EQ(ui.boxes.size(), 2u) << "an exception of no standard kind is told too";
    EXPECT_EQ(ui.boxes[1], "Error|The command was stopped by an error of an unknown kind.");
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 3) << "the button still answers";
    EXPECT_FALSE(button.isDown());

    // Handlers that throw while the box of another is up stack no box on
    // it: what they throw is told once it is closed, each text once, in one
    // box; the first one's text again goes to standard error only, so a
    // handler that throws each time it runs cannot bring the box back.
    ui.whileUp = [] {
        for (const char* text : {"again", "first", "other", "again"})
            QTimer::singleShot(0, [text] { throw std::runtime_error(text); });
        QTest::qWait(50);
    };
    QTimer::singleShot(0, [] { throw std::runtime_error("first"); });
    testing::internal::CaptureStderr();
    QTest::qWait(50);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(ui.boxes.size(), 4u);
    EXPECT_EQ(ui.boxes[2], "Error|first");
    EXPECT_EQ(ui.boxes[3], "Error|again\n\nother");
    EXPECT_EQ(err, "first\n");

    // The loop the program runs goes on past a throwing handler.
    QTimer::singleShot(0, [] { throw std::runtime_error("in the loop"); });
    QTimer::singleShot(20, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 7);
    ASSERT_EQ(ui.boxes.size(), 5u);
    EXPECT_EQ(ui.boxes[4], "Error|in the loop");
}

}  // namespace
