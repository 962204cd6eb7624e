// A driver library state connected to the simulated ICD in-process, on a
// virtual clock, as the operation tests need it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "icddriver/chips/chip_pic16.h"
#include "icddriver/chips/debugcapable.h"
#include "icddriver/chips/getpic.h"
#include "icddriver/exports/icdconnect.h"
#include "icddriver/exports/icdprogram.h"
#include "icddriver/exports/zuvicdimp.h"
#include "icddriver/link/applicationinfo.h"
#include "icddriver/link/comdeviceu.h"
#include "platform/clock.h"
#include "standins/simicd/simicdport.h"

namespace qeltest {

inline std::string Pic16Fixture(const std::string& name) {
    return (std::filesystem::path(QEL_TEST_FIXTURES) / "pic16" / name).string();
}

class SimIcdFixture : public ::testing::Test {
 protected:
    // Far beyond any run a test makes to a breakpoint.
    static constexpr int64_t kHaltDeadlineMs = 5000;

    void SetUp() override {
        pc_dirs::ResetForTest(std::string(QEL_TEST_BASE) + "/ide/qel");
        pc_chipr::SetDeviceDb(pc_dirs::DeviceDbPath(false));
        zuvicdimp::LibraryLoad();
        icd_ = std::make_shared<simicd::TSimIcd>();
    }
    void TearDown() override {
        applicationinfo::ApplicationInfo().SetIdleCallback(nullptr);
        zuvicdimp::LibraryUnload();
        pc_dirs::ResetForTest("");
    }
    // Attaches part (none: an empty socket) and connects as the export does.
    bool Connect(const char* part = "PIC16F877A") {
        if (part) {
            EXPECT_TRUE(icd_->AttachTarget(part));
        }
        comdeviceu::SetIcdPort(std::make_unique<simicd::TSimIcdPort>(icd_));
        return icdconnect::ConnectIcd(err_, 255);
    }
    std::string Error() const { return zuvicdimp::FromShortString(err_); }
    // The verification results as the host fetches them ("" when none).
    std::string Report() {
        int32_t size = 0;
        EXPECT_TRUE(icdprogram::GetVerificationResults({}, size, err_, 255));
        std::vector<char> text(static_cast<size_t>(std::max(size, 1)));
        EXPECT_TRUE(icdprogram::GetVerificationResults(text, size, err_, 255));
        return size ? std::string(text.data()) : "";
    }
    // Calls wait, which returns once the target halts, with a deadline on
    // the virtual clock: past it the run is stopped (a target that never
    // halts, a lost link) and the test fails, naming what it waited for.
    // The idle hook is the deadline's for the call.
    template <class F>
    auto UntilHalt(const std::string& what, F&& wait) {
        const int64_t deadline = platform::Clock().NowMs() + kHaltDeadlineMs;
        bool expired = false;
        applicationinfo::ApplicationInfo().SetIdleCallback([&] {
            if (expired || platform::Clock().NowMs() < deadline) return;
            expired = true;
            if (auto* chip =
                    dynamic_cast<icdchips::TDebugCapable*>(icdchips::GetPic().TargetChip()))
                chip->Stop();
        });
        struct TRestore {
            ~TRestore() { applicationinfo::ApplicationInfo().SetIdleCallback(nullptr); }
        } restore;
        try {
            auto result = wait();
            EXPECT_FALSE(expired) << "no halt within " << kHaltDeadlineMs
                                  << " ms of target time waiting for " << what;
            return result;
        } catch (...) {
            ADD_FAILURE() << "the wait for " << what << " ended in an exception"
                          << (expired ? " after its deadline" : "");
            throw;
        }
    }
    int Vpp() { return icd_->Target()->State().vpp; }
    icdchips::TFPIC16* Chip() {
        return dynamic_cast<icdchips::TFPIC16*>(icdchips::GetPic().TargetChip());
    }
    // A program or configuration word of the simulated target.
    uint16_t Word(uint32_t address) {
        auto& s = icd_->Target()->State();
        return address >= 0x2000 ? s.config.at(address - 0x2000) : s.program.at(address);
    }

    platform::TVirtualClock clock_;
    platform::TScopedClock scoped_{clock_};
    std::shared_ptr<simicd::TSimIcd> icd_;
    TShortString err_ = {};
};

}  // namespace qeltest
