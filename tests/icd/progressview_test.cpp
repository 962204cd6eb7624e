// The "Download" progress window offscreen: shown by the first progress
// call, closed by nothing while shown, and its Cancel button ending a real
// download of the USB driver library on the simulated ICD with the driver's
// own text.
#include "icd/progressview.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>

#include "icd/controlwnd_model.h"
#include "platform/pump/qelpump.h"
#include "platform/qtui/qtui.h"
#include "tests/icd/icdprogtest.h"
#include "tests/icd/icduitest.h"
#include "tests/support/icdtest.h"

namespace {

template <typename T>
T* Child(QWidget& w, const char* name) {
    auto* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

}  // namespace

TEST(ProgressWindow, FollowsTheDriversCallsAndRefusesToCloseWhileShown) {
    icdtest::TApp app;
    // Made as icd makes it, owned by the main window.
    QWidget main;
    main.show();
    icd::Tprogressview form(&main);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.Progress(0, true, "Erase Target"));
    EXPECT_TRUE(form.isVisible());
    // Above its owner only: kept above all, it would cover icd's own boxes
    // and other programs.
    EXPECT_FALSE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_NE(form.windowHandle(), nullptr);
    EXPECT_EQ(form.windowHandle()->transientParent(), main.windowHandle());
    EXPECT_TRUE(form.Progress(42, false, "Write Data: f877a.hex"));
    EXPECT_EQ(form.windowTitle().toStdString(), "Write Data: f877a.hex");
    EXPECT_EQ(Child<QLabel>(form, "percentlabel")->text().toStdString(), "42%");
    EXPECT_EQ(Child<QProgressBar>(form, "ProgressBar1")->value(), 42);
    EXPECT_FALSE(Child<QPushButton>(form, "cancelbutton")->isEnabled());
    icdtest::Picture(form, "progress_download");

    EXPECT_FALSE(form.close()) << "no closing while the download runs";
    EXPECT_TRUE(form.isVisible());

    EXPECT_TRUE(form.Progress(60, true, "Write Data: f877a.hex"));
    Child<QPushButton>(form, "cancelbutton")->click();
    EXPECT_FALSE(form.Progress(61, true, "Write Data: f877a.hex"));
    EXPECT_FALSE(form.isVisible()) << "Cancel hides the window at the next call";
    EXPECT_TRUE(form.close());
}

namespace {

class ProgressOnTheSimulatedIcd : public icdtest::TSimulatedIcd {
 protected:
    icdtest::TApp app_;
};

}  // namespace

TEST_F(ProgressOnTheSimulatedIcd, CancelEndsTheDownloadWithTheDriversText) {
    platform::ui::RegisterQtMessagePump();
    icd::Tprogressview form;
    icd::TControlWndModel model;
    model.Connection.IcdKind = icd::ikOwn;
    model.Connection.Port = "ZUV Umbo40";
    model.Views.Progress = &form;
    // Cancel is pressed from inside the driver's progress call once the
    // writing is under way (the bar moved past 10% of "Write Data"), so the
    // download is still running whatever the machine's speed; a verify
    // cancelled ends quietly, so it must not be the verify's bar.
    bool pictured = false;
    QObject::connect(Child<QProgressBar>(form, "ProgressBar1"), &QProgressBar::valueChanged, &form,
                     [&](int value) {
                         if (pictured || value < 10 || !form.isVisible() ||
                             !form.Caption().starts_with("Write Data: "))
                             return;
                         icdtest::Picture(form, "progress_real_download");
                         pictured = true;
                         Child<QPushButton>(form, "cancelbutton")->click();
                     });
    EXPECT_FALSE(model.ProgramTarget(icdtest::Pic16Fixture("f877a.hex")));
    qel_pump_register(nullptr);
    EXPECT_TRUE(pictured) << "the writing never reached 10%";
    EXPECT_EQ(ui_.HistoryText(), "ICD Error: Canceled by the user\n");
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(model.Busy());
}
