// The driver binding: libraries refused for a missing name (and freed
// again), the wrappers' arguments as the library receives them, the
// download relay, and the unload protocol against the real USB driver with
// the USB-serial stand-in and its simulated ICD on the far end.
#include "ide/debugger/udbgproxy.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/pump/qelpump.h"
#include "standins/ftd2xx/ftd2xx_control.h"
#include "tests/support/tempdir.h"

using debugger::TDbgProxy;
using debugger::TRequestUnloadException;

namespace {

// Reads a length-prefixed short string: byte 0 holds the length and the characters follow, so the
// bytes {3,'a','b','c'} give "abc" and a zeroed buffer gives "".
std::string Text(const uint8_t* s) {
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// RTLD_NOLOAD hands back a handle only when the file is already mapped and never loads it; that
// dlopen still raises the reference count, so the dlclose undoes it and the check leaves the count
// as it found it.
bool IsLoaded(const std::string& file) {
    void* h = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr) ::dlclose(h);
    return h != nullptr;
}

// Constructing TDbgProxy throws std::runtime_error when binding fails; "(bound)" makes a binding
// that should have failed show up as a readable mismatch.
std::string BindError(const std::string& file) {
    try {
        TDbgProxy proxy(file);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(bound)";
}

// Each case checks both the exact message and that the refused file is no longer mapped
// afterwards; the last proxy stays in scope, so the complete fake driver must remain loaded.
TEST(DbgProxyBinding, ALibraryWithoutEveryNameIsRefusedNamingTheFirstMissingOneAndFreed) {
    const std::string missing = std::string(QEL_TEST_BINARY_DIR) + "/nothere.so";
    struct Case {
        std::string file, message;
    } cases[] = {
        {missing,
         "Couldn't load the debugging library. The file \"" + missing + "\" couldn't be found."},
        {QEL_FAKE_DRIVER_NOVORKA,
         std::string("The file \"") + QEL_FAKE_DRIVER_NOVORKA +
             "\" doesn't seem to be a valid ZUV debugging library. The function "
             "DBG_VORKA_DEACTIVATE coudln't be found"},
        {QEL_FAKE_DRIVER_NONAME,
         std::string("The file \"") + QEL_FAKE_DRIVER_NONAME +
             "\" doesn't seem to be a valid ZUV debugging library. The function DBG_NAME "
             "coudln't be found"},
    };
    // The missing file is never mapped at all, while the two fake libraries are opened and must be
    // released once a name lookup fails.
    for (const auto& c : cases) {
        EXPECT_EQ(BindError(c.file), c.message);
        EXPECT_FALSE(IsLoaded(c.file)) << c.file << " stays loaded after the failed binding";
    }
    TDbgProxy proxy(QEL_FAKE_DRIVER);
    EXPECT_EQ(proxy.DllPath, QEL_FAKE_DRIVER);
    EXPECT_TRUE(IsLoaded(QEL_FAKE_DRIVER));
}

// Binds the fake driver twice: once through the proxy under test, and once through lib only to
// reach fake_driver_calls, which reports the calls the fake has seen.
class FakeDriver : public ::testing::Test {
 protected:
    // The tests rely on each read returning only the calls made since the previous read, so a
    // first read discards anything left over.
    std::string Calls() {
        char buffer[8192];
        calls_(buffer, sizeof buffer);
        return buffer;
    }
    std::string Error() const { return Text(err); }

    TDbgProxy proxy{QEL_FAKE_DRIVER};
    platform::TDynamicLibrary lib{QEL_FAKE_DRIVER};
    // Must stay declared after lib, since members initialise in declaration order and this lookup
    // needs the library already open.
    int (*calls_)(char*, int) = lib.Function<int (*)(char*, int)>("fake_driver_calls");
    // Zero-filled, so the length byte is 0 and Error() reads "" until a call writes a failure
    // text.
    TShortString err = {};
};

// Each expected line is how the fake prints the arguments it received, such as 0x77 as 119, 0x123
// as 291, 'A' as 65 and 0x5A as 90; BusyCount must be back to 0 after every wrapper returns.
TEST_F(FakeDriver, WrappersHandTheCallersArgumentsOnInTheLibrarysOrder) {
    Calls();
    // pc goes in as 0x77 (DBG_STEP prints 119), and the fake later overwrites it with 0x123.
    int32_t pc = 0x77;
    uint8_t w = 0, kind = 0, revision = 0, map[4] = {}, eeprom[2] = {}, ram[3] = {};
    const uint8_t data[1] = {0x5A};
    // Enters as the capacity of stack (8, printed in the call) and comes back as the count the
    // fake filled, 3.
    uint16_t stackCount = 8;
    uint32_t stack[8] = {};
    double mhz = 0;
    TConnectionSettings settings{};
    TShortString name = {}, options[4] = {};
    int32_t optionCount = 4;
    // Starts at 99 so that the 0 checked below can only come from the library.
    uint32_t size = 99;
    struct Case {
        const char* call;
        std::function<bool()> run;
        bool result;
    } cases[] = {
        {"DBG_GET_OPTIONS 4", [&] { return proxy.GetOptions(options, optionCount); }, true},
        {"DBG_READ_REVISION 255", [&] { return proxy.ReadRevision(revision, err, 255); }, true},
        {"DBG_SET_TARGET_OUTPUT none", [&] { return proxy.SetTargetOutput(nullptr); }, true},
        {"DBG_STOP 255", [&] { return proxy.Stop(err, 255); }, true},
        {"DBG_STARTLOG 255", [&] { return proxy.StartLog(err, 255); }, true},
        {"DBG_SET_DIRECTORY", [&] { return proxy.SetDirectory("/base/utils/devices.dat"); }, true},
        {"DBG_RESET 255", [&] { return proxy.Reset(err, 255); }, true},
        {"DBG_GET_TARGET_NAME 255 1 200",
         [&] { return proxy.GetTargetName(name, 255, 1, err, 200); }, true},
        {"DBG_SEND_TARGET_INPUT 65 255", [&] { return proxy.SendTargetInput('A', err, 255); },
         true},
        {"DBG_STEP 119 0 255", [&] { return proxy.Step(pc, w, 0, err, 255); }, true},
        {"DBG_SET_BREAK 291 255", [&] { return proxy.SetBreak(0x123, err, 255); }, false},
        {"DBG_CLEAR_BREAK -1 255", [&] { return proxy.ClearBreak(-1, err, 255); }, true},
        {"DBG_READ_STACK 8 stack 255", [&] { return proxy.ReadStack(stackCount, stack, err, 255); },
         true},
        {"DBG_GET_VERIFICATION_RESULTS nil 0 why",
         [&] { return proxy.GetVerificationResults(nullptr, 0, size, "why"); }, true},
        {"DBG_VALID_RAM 32 4 255", [&] { return proxy.ValidRam(32, 4, map, err, 255); }, true},
        {"DBG_ESTABLISH_COMMUNICATION /home/qel.ini 255",
         [&] { return proxy.EstablishCommunication("/home/qel.ini", err, 255); }, false},
        {"DBG_VORKA_SET_TARGET b 3300 255",
         [&] { return proxy.VorkaSetTarget('b', 3300, err, 255); }, true},
        {"DBG_VORKA_DEACTIVATE 2 255", [&] { return proxy.VorkaDeactivate(2, err, 255); }, true},
        {"DBG_GO1 255 1", [&] { return proxy.Go(pc, w, kind, err, 255, 1); }, true},
        {"DBG_LAUNCH_CONFIGURATION /opt/icd 255",
         [&] { return proxy.LaunchConfiguration("/opt/icd", settings, err, 255); }, true},
        {"DBG_READ_RAM 16 3 255", [&] { return proxy.ReadRam(16, 3, ram, err, 255); }, true},
        {"DBG_READ_EEPROM 1 5 2 255", [&] { return proxy.ReadEeprom(1, 5, 2, eeprom, err, 255); },
         true},
        {"DBG_WRITE_RAM 16 1 90 255", [&] { return proxy.WriteRam(16, 1, data, err, 255); }, true},
        {"DBG_WRITE_EEPROM 0 7 1 90 255",
         [&] { return proxy.WriteEeprom(0, 7, 1, data, err, 255); }, true},
        {"DBG_FORCE_CHIP PIC16F877A 255", [&] { return proxy.ForceChip("PIC16F877A", err, 255); },
         true},
        {"DBG_GET_CLOCK_SPEED 1 255", [&] { return proxy.GetClockSpeed(1, mhz, err, 255); }, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.run(), c.result) << c.call;
        EXPECT_EQ(Calls(), c.call);
        EXPECT_EQ(proxy.BusyCount(), 0) << c.call;
    }
    // What the library answered comes back.
    EXPECT_EQ(optionCount, 1);
    // These are the values the fake wrote back through the reference arguments.
    EXPECT_EQ(revision, 0x42);
    EXPECT_EQ(Text(name), "PART");
    EXPECT_EQ(pc, 0x123);
    EXPECT_EQ(w, 0x45);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(stackCount, 3);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(settings.Port, 3);
    EXPECT_EQ(settings.Baud, 57600);
    EXPECT_EQ(ram[2], 18);
    EXPECT_EQ(eeprom[1], 0xEE);
    EXPECT_DOUBLE_EQ(mhz, 19.6608);
    // EstablishCommunication is the last case that answers false, so "no ICD" is its text.
    EXPECT_EQ(Error(), "no ICD") << "the failure text of the last failing call";
    EXPECT_FALSE(proxy.GoRunning());
}

// A short string holds at most 255 characters, so a 300-character text arrives as its first 255.
TEST_F(FakeDriver, TextsLongerThanAShortStringReachTheLibraryCut) {
    Calls();
    const std::string path(300, 'p');
    proxy.ForceChip(path, err, 255);
    EXPECT_EQ(Calls(), "DBG_FORCE_CHIP " + std::string(255, 'p') + " 255");
}

// Plain globals, because the progress callback is a bare function pointer that cannot capture test
// state.
uint8_t lastPercent = 0;
std::string lastText;
uint8_t answer = 1;
// Records the last percent and text it was given; returning 0 asks the download to cancel.
uint8_t CallerProgress(int32_t percent, uint8_t, const uint8_t* text) {
    lastPercent = static_cast<uint8_t>(percent);
    lastText = Text(text);
    return answer;
}

// With no callback the download still succeeds and debug comes back as 7 from the fake; a callback
// answering 0 makes Download fail with the cancel text after one report of 50 and "step".
TEST_F(FakeDriver, DownloadRelaysProgressToTheCallerUntilAnUnloadIsRequested) {
    uint8_t debug = 1;
    ASSERT_TRUE(proxy.Download("a.hex", debug, nullptr, err, 255)) << "no callback goes on";
    EXPECT_EQ(debug, 7);
    EXPECT_EQ(Calls(), "DBG_DOWNLOAD_TO_TARGET a.hex 1 255");

    answer = 0;
    EXPECT_FALSE(proxy.Download("a.hex", debug, CallerProgress, err, 255));
    EXPECT_EQ(Error(), "Canceled by the user");
    EXPECT_EQ(lastPercent, 50);
    EXPECT_EQ(lastText, "step");

    answer = 1;
    // RequestUnload answers true here because no call is inside the library at this point.
    ASSERT_TRUE(proxy.RequestUnload());
    lastText.clear();
    // Once an unload is requested, the relay answers 0 (cancel) on its own and never reaches
    // CallerProgress.
    EXPECT_EQ(debugger::DownloadProgressRelay(10, 1, err), 0) << "cancels after the request";
    EXPECT_EQ(lastText, "") << "and no longer asks the caller";
}

// After the request every wrapper throws TRequestUnloadException before reaching the library, so
// nothing is recorded and the busy count is untouched.
TEST_F(FakeDriver, AfterAnUnloadRequestNoCallReachesTheLibrary) {
    Calls();
    EXPECT_TRUE(proxy.RequestUnload());
    EXPECT_TRUE(proxy.UnloadRequested());
    uint8_t ram[1];
    EXPECT_THROW(proxy.ReadRam(0, 1, ram, err, 255), TRequestUnloadException);
    EXPECT_THROW(proxy.SetDirectory(""), TRequestUnloadException);
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(proxy.BusyCount(), 0);
    // The direct entry points are the caller's own business.
    EXPECT_EQ(proxy.DBG_SET_BREAK_MODE(1, err, 255), 1);
    EXPECT_TRUE(proxy.RequestUnload());
}

// --- The real USB driver -----------------------------------------------------

std::function<void()> onMessages;
// Registered with the platform pump; the tests count passes made while a library call is running
// and use onMessages to act at a chosen pass.
void Pump() {
    if (onMessages) onMessages();
}

int stops = 0;
// Holds the driver's own DBG_STOP, so that CountingStop can forward to it after the proxy's
// pointer has been replaced.
decltype(&DBG_STOP) realStop = nullptr;
uint8_t CountingStop(uint8_t* ErrBuf, int32_t MaxLen) {
    ++stops;
    return realStop(ErrBuf, MaxLen);
}

int reports = 0;
// Counts every report and always answers 1, so the download is never cancelled.
uint8_t CountingProgress(int32_t, uint8_t, const uint8_t*) {
    ++reports;
    return 1;
}

class UsbDriver : public ::testing::Test {
 protected:
    void SetUp() override {
        qel_pump_register(Pump);
        onMessages = nullptr;
        ASSERT_TRUE(standIn_.TryLoad(StandIn())) << standIn_.LastError();
        recordCalls_ =
            standIn_.Function<decltype(&qel_ftd2xx_record_calls)>("qel_ftd2xx_record_calls");
        calls_ = standIn_.Function<decltype(&qel_ftd2xx_calls)>("qel_ftd2xx_calls");
        standIn_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
    }
    void TearDown() override {
        onMessages = nullptr;
        qel_pump_register(nullptr);
        // Passes 0 to the record switch, leaving recording off after the test.
        recordCalls_(0);
    }
    static std::string StandIn() { return std::string(QEL_TEST_BASE) + "/standins/libftd2xx.so"; }
    static std::string Driver() {
        return std::string(QEL_TEST_BASE) + "/debuggers/ZUVUSB/zuvusb.so";
    }
    static std::string Hex() { return std::string(QEL_TEST_FIXTURES) + "/pic16/f877a_dbg.hex"; }
    // The stand-in's record of D2XX calls since the last look.
    std::string StandInCalls() {
        // The first query with no buffer returns the length needed; one extra byte leaves room for
        // the terminator.
        std::string all(static_cast<size_t>(calls_(nullptr, 0)) + 1, '\0');
        // Trims the string to the count actually written by the second query.
        all.resize(static_cast<size_t>(calls_(all.data(), static_cast<int>(all.size()))));
        // Passes 1 to the record switch, so the next look sees only calls made after this one.
        recordCalls_(1);
        return all;
    }
    void Connect(TDbgProxy& proxy) {
        ASSERT_TRUE(proxy.SetDirectory("ignored"));
        const auto ini = dir_ / "qel.ini";
        // The ini names the port "Umbo40", matching the device description set through
        // QEL_FTD2XX_DESCRIPTION.
        qeltest::WriteText(ini, "[VED-IDO]\nPORT=Umbo40\nBAUD_RATE=115200\n");
        ASSERT_TRUE(proxy.EstablishCommunication(ini.string(), err_, 255)) << Text(err_);
    }

    qeltest::ScopedEnv library_{"QEL_FTD2XX", StandIn()};
    qeltest::ScopedEnv noState_{"QEL_SIMICD_STATE", ""};
    qeltest::ScopedEnv target_{"QEL_SIMICD_TARGET", "PIC16F877A"};
    qeltest::ScopedEnv description_{"QEL_FTD2XX_DESCRIPTION", "ZUV Umbo40"};
    qeltest::TempDir dir_;
    platform::TDynamicLibrary standIn_;
    decltype(&qel_ftd2xx_record_calls) recordCalls_ = nullptr;
    decltype(&qel_ftd2xx_calls) calls_ = nullptr;
    TShortString err_ = {};
};

// The unload is requested twice while DBG_GO1 is inside the driver; both requests answer false,
// exactly one DBG_STOP is issued, and Go ends by throwing rather than reporting a halt.
TEST_F(UsbDriver, AnUnloadRequestStopsARunningGoOnceAndEndsItQuietly) {
    TDbgProxy proxy(Driver());
    Connect(proxy);
    uint8_t debug = 1;
    ASSERT_TRUE(proxy.Download(Hex(), debug, nullptr, err_, 255)) << Text(err_);
    ASSERT_TRUE(proxy.Reset(err_, 255)) << Text(err_);

    stops = 0;
    // Save the real stop before swapping it in place, so the proxy's own stop passes through
    // CountingStop.
    realStop = proxy.DBG_STOP;
    proxy.DBG_STOP = CountingStop;
    int passes = 0;
    bool first = true, second = true;
    int busyInside = -1;
    onMessages = [&] {
        // The twentieth pass gives Go time to be running on the target before the unload is
        // requested.
        if (++passes != 20) return;
        EXPECT_TRUE(proxy.GoRunning());
        first = proxy.RequestUnload();
        second = proxy.RequestUnload();
        busyInside = proxy.BusyCount();
    };
    int32_t pc = -1;
    // kind starts at 0xEE so that the 0 checked below shows the driver reported a stop.
    uint8_t w = 0, kind = 0xEE;
    EXPECT_THROW(proxy.Go(pc, w, kind, err_, 255, 1), TRequestUnloadException);
    onMessages = nullptr;
    ASSERT_GE(passes, 20) << "DBG_GO1 returned before the stop timer ran: " << Text(err_);
    EXPECT_FALSE(first) << "DBG_GO1 was still inside the library";
    EXPECT_FALSE(second);
    // Inside Go the busy count is 1, which is why both requests answer false.
    EXPECT_EQ(busyInside, 1);
    EXPECT_EQ(stops, 1) << "one DBG_STOP for two requests";
    EXPECT_EQ(kind, 0) << "the target was stopped, not halted at a breakpoint";
    EXPECT_EQ(proxy.BusyCount(), 0);
    EXPECT_FALSE(proxy.GoRunning());
    EXPECT_TRUE(proxy.RequestUnload());

    // This read discards the D2XX traffic of the session so far, so the check below sees only the
    // refused calls.
    StandInCalls();
    uint8_t ram[1];
    EXPECT_THROW(proxy.ReadRam(0x20, 1, ram, err_, 255), TRequestUnloadException);
    EXPECT_THROW(proxy.Go(pc, w, kind, err_, 255, 1), TRequestUnloadException);
    EXPECT_EQ(StandInCalls(), "") << "a refused call talked to the ICD";
    EXPECT_EQ(stops, 1);
}

// Requests an unload on the fifth pump pass of a download; the next proxy is a fresh binding whose
// download must call the caller's callback again.
TEST_F(UsbDriver, AnUnloadRequestCancelsADownloadAndTheNextSessionRelaysAgain) {
    {
        TDbgProxy proxy(Driver());
        Connect(proxy);
        int passes = 0;
        onMessages = [&] {
            if (++passes == 5) proxy.RequestUnload();
        };
        uint8_t debug = 1;
        EXPECT_THROW(proxy.Download(Hex(), debug, CountingProgress, err_, 255),
                     TRequestUnloadException);
        onMessages = nullptr;
        EXPECT_GE(passes, 5);
        EXPECT_EQ(Text(err_), "Canceled by the user");
        EXPECT_EQ(proxy.BusyCount(), 0);
        // With the cancelled download unwound, no call is inside the driver, so the request now
        // answers true; the proxy's scope ends here.
        EXPECT_TRUE(proxy.RequestUnload());
    }
    TDbgProxy next(Driver());
    Connect(next);
    reports = 0;
    uint8_t debug = 1;
    ASSERT_TRUE(next.Download(Hex(), debug, CountingProgress, err_, 255)) << Text(err_);
    // reports was reset just before, so any count shows the relay is working again in the new
    // session.
    EXPECT_GT(reports, 0) << "the caller's callback heard nothing";
    EXPECT_EQ(debug, 1);
}

}  // namespace
