#include "platform/qtui/qtui.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/pump/qelpump.h"

namespace {

// Presses the button with the given role on the box that is shown next;
// NoButton closes the box without any of its buttons.
void PressWhenShown(QMessageBox::StandardButton which, QStringList* buttonsSeen) {
    QTimer::singleShot(0, [which, buttonsSeen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (auto* b : box->buttons()) buttonsSeen->append(b->text().remove('&'));
        if (which == QMessageBox::NoButton)
            box->done(0);
        else
            box->button(which)->click();
    });
}

TEST(QtUi, QueryBoxShowsTheFlagsButtonsAndMapsTheAnswer) {
    int argc = 1;
    char name[] = "qtui_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    using namespace platform::ui;
    TQtUi ui;
    struct Case {
        int flags;
        QMessageBox::StandardButton press;
        int answer;
        int buttons;
        const char* names;  // in sorted order
    } cases[] = {
        {mbYes | mbNo, QMessageBox::Yes, qrYes, 2, "No,Yes"},
        {mbYes | mbNo, QMessageBox::No, qrNo, 2, "No,Yes"},
        {mbYes | mbNo | mbCancel, QMessageBox::Cancel, qrCancel, 3, "Cancel,No,Yes"},
        {mbYes | mbNo | mbCancel, QMessageBox::Yes, qrYes, 3, "Cancel,No,Yes"},
        {mbOK | mbCancel, QMessageBox::Ok, qrOK, 2, "Cancel,OK"},
        {mbOK | mbCancel, QMessageBox::Cancel, qrCancel, 2, "Cancel,OK"},
        {0, QMessageBox::Ok, qrOK, 1, "OK"},
        {mbCancel, QMessageBox::Ok, qrOK, 1, "OK"},
        {mbYes | mbNo, QMessageBox::NoButton, qrOther, 2, "No,Yes"},
    };
    for (const auto& c : cases) {
        QStringList seen;
        PressWhenShown(c.press, &seen);
        EXPECT_EQ(ui.QueryBox("text", "caption", c.flags, TBoxKind::Question), c.answer)
            << "flags " << c.flags;
        EXPECT_EQ(seen.size(), c.buttons) << seen.join(",").toStdString();
        seen.sort();
        EXPECT_EQ(seen.join(",").toStdString(), c.names) << "flags " << c.flags;
    }

    // The pump registration reaches the shared pump library.
    RegisterQtMessagePump();
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    qel_pump_run();
    EXPECT_TRUE(ran);
    qel_pump_register(nullptr);
}

}  // namespace
