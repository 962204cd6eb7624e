// The download progress window's behaviour behind the driver's callback.
#include "icd/progressview_model.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class TView final : public icd::TProgressView {
 public:
    std::string log;

 protected:
    void ShowView() override { log += "show "; }
    void HideView() override { log += "hide "; }
    void ProcessMessages() override { log += "pump "; }
};

}  // namespace

TEST(ProgressView, FirstCallShowsCancelHidesAndStopsTheDriver) {
    TView view;
    EXPECT_TRUE(view.CanClose());
    EXPECT_TRUE(view.Progress(0, true, "Erase"));
    EXPECT_EQ(view.log, "show pump ");
    EXPECT_TRUE(view.Shown());
    EXPECT_FALSE(view.CanClose()) << "no closing while shown";
    EXPECT_EQ(view.Caption(), "Erase");
    EXPECT_EQ(view.PercentText(), "0%");

    EXPECT_TRUE(view.Progress(300, false, "Write Data: a.hex"));
    EXPECT_EQ(view.Position(), 44) << "the bar takes the low byte";
    EXPECT_FALSE(view.CancelEnabled());

    view.Cancel();
    EXPECT_FALSE(view.Progress(50, true, "Write Data: a.hex"));
    EXPECT_EQ(view.log, "show pump hide ");
    EXPECT_FALSE(view.Shown());
    EXPECT_TRUE(view.Stopped());

    // The next download shows it afresh, not cancelled.
    EXPECT_TRUE(view.Progress(1, true, "Erase"));
    EXPECT_FALSE(view.Cancelled());
    EXPECT_FALSE(view.Stopped());
    // A step that cannot be cancelled goes on: the driver was not stopped.
    view.Cancel();
    EXPECT_FALSE(view.Progress(2, false, "Write Data: a.hex"));
    EXPECT_FALSE(view.Stopped());
    view.Finish();
    EXPECT_FALSE(view.Shown());
    EXPECT_EQ(view.log, "show pump hide show pump hide hide ");
}

TEST(ProgressView, TheDriversCallbackReachesTheActiveView) {
    uint8_t text[256] = {5, 'W', 'r', 'i', 't', 'e'};
    EXPECT_EQ(icd::ShowDownloadProgress(10, 1, text), 1) << "no view: go on";
    TView view;
    icd::SetActiveProgressView(&view);
    EXPECT_EQ(icd::ShowDownloadProgress(10, 1, text), 1);
    EXPECT_EQ(view.Caption(), "Write");
    view.Cancel();
    EXPECT_EQ(icd::ShowDownloadProgress(20, 1, text), 0);
    icd::SetActiveProgressView(nullptr);
}
