// Test support: the USB-serial stand-in bound the way the transport binds
// it (QEL_FTD2XX), its knobs at hand, and its simulated ICD on the test's
// virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "icddriver/link/applicationinfo.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/d2xxunit.h"
#include "platform/clock.h"
#include "platform/dynamiclibrary.h"
#include "standins/ftd2xx/ftd2xx_control.h"
#include "tests/support/ftd2xxstandin.h"
#include "tests/support/tempdir.h"

namespace ftdtest {

inline std::string StandInPath() { return qeltest::Ftd2xxStandIn(); }

struct TKnobs {
    explicit TKnobs(const platform::TDynamicLibrary& lib)
        : setClock(lib.Function<decltype(&qel_ftd2xx_set_clock)>("qel_ftd2xx_set_clock")),
          reset(lib.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")),
          plug(lib.Function<decltype(&qel_ftd2xx_plug)>("qel_ftd2xx_plug")),
          hold(lib.Function<decltype(&qel_ftd2xx_hold)>("qel_ftd2xx_hold")),
          addDevice(lib.Function<decltype(&qel_ftd2xx_add_device)>("qel_ftd2xx_add_device")),
          failListing(lib.Function<decltype(&qel_ftd2xx_fail_listing)>("qel_ftd2xx_fail_listing")),
          save(lib.Function<decltype(&qel_ftd2xx_save)>("qel_ftd2xx_save")),
          recordCalls(lib.Function<decltype(&qel_ftd2xx_record_calls)>("qel_ftd2xx_record_calls")),
          calls(lib.Function<decltype(&qel_ftd2xx_calls)>("qel_ftd2xx_calls")),
          transcript(lib.Function<decltype(&qel_ftd2xx_transcript)>("qel_ftd2xx_transcript")),
          lastError(lib.Function<decltype(&qel_ftd2xx_last_error)>("qel_ftd2xx_last_error")),
          widths(lib.Function<decltype(&qel_ftd2xx_widths)>("qel_ftd2xx_widths")) {}
    // The entry points called since recording started, without the status
    // queries that precede every transfer.
    std::string Calls() const {
        // The first call, with no buffer, gives the length. One more byte is allocated for the
        // terminator the second call writes.
        std::string all(static_cast<size_t>(calls(nullptr, 0)) + 1, '\0');
        // The second call fills the buffer. Its result trims the string back to the characters
        // actually written.
        all.resize(static_cast<size_t>(calls(all.data(), static_cast<int>(all.size()))));
        std::string kept;
        size_t pos = 0;
        // Splits on single spaces and rejoins without FT_GetStatus: "FT_Open FT_GetStatus FT_Read"
        // becomes "FT_Open FT_Read". An empty record stays empty.
        while (pos < all.size()) {
            size_t end = all.find(' ', pos);
            if (end == std::string::npos) end = all.size();
            const std::string name = all.substr(pos, end - pos);
            if (name != "FT_GetStatus") kept += (kept.empty() ? "" : " ") + name;
            pos = end + 1;
        }
        return kept;
    }
    decltype(&qel_ftd2xx_set_clock) setClock;
    decltype(&qel_ftd2xx_reset) reset;
    decltype(&qel_ftd2xx_plug) plug;
    decltype(&qel_ftd2xx_hold) hold;
    decltype(&qel_ftd2xx_add_device) addDevice;
    decltype(&qel_ftd2xx_fail_listing) failListing;
    decltype(&qel_ftd2xx_save) save;
    decltype(&qel_ftd2xx_record_calls) recordCalls;
    decltype(&qel_ftd2xx_calls) calls;
    decltype(&qel_ftd2xx_transcript) transcript;
    decltype(&qel_ftd2xx_last_error) lastError;
    decltype(&qel_ftd2xx_widths) widths;
};

inline int64_t VirtualNow() { return platform::Clock().NowMs(); }

// Every test starts with a fresh stand-in (one simulated ICD, nothing held,
// no state file) bound by the driver, on a virtual clock: the one at path.
class TStandInFixture : public ::testing::Test {
 protected:
    // path_ is declared before library, so it is set when library points QEL_FTD2XX at it.
    explicit TStandInFixture(std::string path = StandInPath())
        : path_(std::move(path)), library{"QEL_FTD2XX", path_} {}
    void SetUp() override {
        // The driver is loaded before the knobs. It reads QEL_FTD2XX, and the knobs are then taken
        // from the same path.
        comdeviceu::InitComDevice();
        applicationinfo::ApplicationInfo().SetIdleCallback([] {});
        d2xxunit::LoadFtdiDriver();
        ASSERT_TRUE(d2xxunit::FtdiDriverLoaded()) << d2xxunit::LoadErrorText();
        ASSERT_TRUE(lib.TryLoad(path_)) << lib.LastError();
        knobs = std::make_unique<TKnobs>(lib);
        // Reset comes before installing the clock, so every test begins with one simulated ICD and
        // nothing held.
        knobs->reset();
        knobs->setClock(VirtualNow);
    }
    void TearDown() override {
        comdeviceu::FreeIcdPort();
        knobs->reset();
        knobs->recordCalls(0);
        knobs->setClock(nullptr);
        d2xxunit::FreeFtdiDriver();
        applicationinfo::FreeApplicationInfo();
    }

    std::string path_;
    qeltest::ScopedEnv library;
    // Tests choose their own knobs; none comes from the caller's environment.
    qeltest::ScopedEnv noState{"QEL_SIMICD_STATE", ""};
    qeltest::ScopedEnv defaultTarget{"QEL_SIMICD_TARGET", ""};
    qeltest::ScopedEnv defaultDescription{"QEL_FTD2XX_DESCRIPTION", "ZUV Umbo40"};
    qeltest::ScopedEnv defaultSerial{"QEL_FTD2XX_SERIAL", "ZUV00001"};
    platform::TVirtualClock clock;
    // Declared after clock, so it is destroyed first and never outlives the clock it installs.
    platform::TScopedClock scoped{clock};
    platform::TDynamicLibrary lib;
    // Declared after lib and destroyed before it, so no function pointer outlives the loaded
    // library.
    std::unique_ptr<TKnobs> knobs;
};

}  // namespace ftdtest
