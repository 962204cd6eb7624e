// The USB driver library through its C exports only, loaded the way the
// hosts load it, with the USB-serial stand-in and its simulated ICD on the
// far end: the road of a debugging session from the device database to the
// disconnect, a C program built by zuvc and debugged at its C lines with the
// watch library, the lock that keeps re-entrant calls from one another while
// DBG_GO1 waits, a stop that comes before the run has started, the answers
// before a connection and of the operations this build does not carry, and a
// host process that ends while connected.
#include "abi/zuvicd.h"
#include "abi/zuvwatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/dynamiclibrary.h"
#include "platform/pump/qelpump.h"
#include "standins/ftd2xx/ftd2xx_control.h"
#include "tests/icddriver/exports/driverlib.h"
#include "tests/support/ftd2xxstandin.h"
#include "tests/support/runprogram.h"
#include "tests/support/tempdir.h"

namespace {

std::string Fixture(const std::string& name) {
    return (std::filesystem::path(QEL_TEST_FIXTURES) / "pic16" / name).string();
}

using drivertest::TDriver;
using drivertest::Text;
using drivertest::TShort;

// The watch library's exports the debugger uses at a halt.
struct TWatch {
    platform::TDynamicLibrary lib{std::string(QEL_TEST_BASE) + "/watch/zuvwatch.so"};
#define BIND(name) decltype(&name) name##_ = lib.Function<decltype(&name)>(#name)
    BIND(ZUVWATCH_LOAD_COFF);
    BIND(ZUVWATCH_FIND_LINE);
    BIND(ZUVWATCH_EVALUATE2);
#undef BIND
};

std::vector<uint8_t> output;
void Output(uint8_t b) { output.push_back(b); }

// What the host does from its message loop while a call waits.
std::function<void()> onMessages;
void Pump() {
    if (onMessages) onMessages();
}

class ZuvUsb : public ::testing::Test {
 protected:
    void SetUp() override {
        output.clear();
        onMessages = nullptr;
        qel_pump_register(Pump);
        // The stand-in stays loaded for the whole process: each case starts
        // from an ICD and chip as a new process finds them.
        ResetStandIn();
        driver_ =
            std::make_unique<TDriver>(std::string(QEL_TEST_BASE) + "/debuggers/ZUVUSB/zuvusb.so");
        d_ = driver_.get();
    }
    void TearDown() override {
        qel_pump_register(nullptr);
        onMessages = nullptr;
        driver_.reset();
    }
    void ResetStandIn() { standIn_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")(); }
    // A settings file with the driver's section.
    TShort Ini(const std::string& port, int baud) {
        const auto file = dir_.Path() / ("qel" + std::to_string(inis_++) + ".ini");
        qeltest::WriteText(
            file, "[VED-IDO]\nPORT=" + port + "\nBAUD_RATE=" + std::to_string(baud) + "\n");
        return TShort(file.string());
    }
    bool Connect(const std::string& port = "Umbo40", int baud = 115200) {
        EXPECT_EQ(d_->DBG_SET_DIRECTORY_(), 1);
        TShort ini = Ini(port, baud);
        return d_->DBG_ESTABLISH_COMMUNICATION_(ini.buf, err_, 255) != 0;
    }
    std::vector<std::string> Options(uint8_t* ok = nullptr) {
        TShortString lines[ZUVICD_OPTION_LINES] = {};
        int32_t count = -1;
        const uint8_t r = d_->DBG_GET_OPTIONS_(lines, &count);
        if (ok) *ok = r;
        std::vector<std::string> out;
        for (int32_t i = 0; i < count; ++i) out.push_back(Text(lines[i]));
        return out;
    }
    std::string Error() const { return Text(err_); }
    // Connected, with the debugging program and its executive on the
    // simulated 16F877A, reset into the debugger.
    void StartDebugging() {
        ASSERT_TRUE(Connect()) << Error();
        TShort hex(Fixture("f877a_dbg.hex"));
        uint8_t debug = 1;
        ASSERT_EQ(d_->DBG_DOWNLOAD_TO_TARGET_(hex.buf, &debug, nullptr, err_, 255), 1) << Error();
        ASSERT_EQ(d_->DBG_RESET_(err_, 255), 1) << Error();
    }
    // DBG_GO1 with a deadline: a run that does not halt by itself in time
    // (a target that never gets there, a lost link) is stopped through
    // DBG_STOP and the test fails, naming what it waited for.
    uint8_t Go(int32_t& pc, uint8_t& value, uint8_t& result, const std::string& what) {
        const auto deadline = std::chrono::steady_clock::now() + kHaltDeadline;
        bool expired = false;
        const auto inner = onMessages;
        onMessages = [&] {
            if (inner) inner();
            if (expired || std::chrono::steady_clock::now() < deadline) return;
            expired = true;
            TShortString e = {};
            d_->DBG_STOP_(e, 255);
        };
        const uint8_t ok = d_->DBG_GO1_(&pc, &value, &result, err_, 255, 1);
        onMessages = inner;
        EXPECT_FALSE(expired) << "DBG_GO1 did not halt within " << kHaltDeadline.count()
                              << " s waiting for " << what;
        return ok;
    }
    static constexpr std::chrono::seconds kHaltDeadline{20};

    // What is tested is not the time the driver waits: the process runs on
    // a virtual clock, and its delays and timeouts cost nothing.
    qeltest::ScopedEnv clock_{"QEL_SIMICD_CLOCK", "virtual"};
    qeltest::ScopedEnv library_{"QEL_FTD2XX", qeltest::Ftd2xxStandIn()};
    qeltest::ScopedEnv noState_{"QEL_SIMICD_STATE", ""};
    qeltest::ScopedEnv target_{"QEL_SIMICD_TARGET", "PIC16F877A"};
    qeltest::ScopedEnv description_{"QEL_FTD2XX_DESCRIPTION", "ZUV Umbo40"};
    qeltest::TempDir dir_;
    int inis_ = 0;
    platform::TDynamicLibrary standIn_{qeltest::Ftd2xxStandIn()};
    std::unique_ptr<TDriver> driver_;
    TDriver* d_ = nullptr;
    TShortString err_ = {};
};

}  // namespace

TEST_F(ZuvUsb, BeforeAConnectionTheLibraryNamesItselfAndListsTheIcd) {
    TShortString name = {}, version = {};
    d_->DBG_NAME_(name);
    d_->DBG_DLL_VERSION_(version);
    EXPECT_EQ(Text(name), "VED-IDO");
    EXPECT_EQ(Text(version), "0.01");

    // The driver library was bound when the library loaded.
    std::vector<TUsbDeviceInfo> devices(ZUVICD_MAX_USB_DEVICES);
    int32_t count = -1;
    ASSERT_EQ(d_->DBG_Get_Device_info_(&count, devices.data()), 1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(Text(devices[0].Description), "ZUV Umbo40");
    EXPECT_EQ(devices[0].Index, 0);
    EXPECT_EQ(d_->DBG_UMBO_CHECK_(), 1);

    // A locking export wants a connection and leaves the lock free.
    int32_t pc = 0;
    uint8_t value = 0, result = 0;
    EXPECT_EQ(d_->DBG_GO1_(&pc, &value, &result, err_, 255, 1), 0);
    EXPECT_EQ(Error(), "No communication has been established");
    EXPECT_EQ(d_->DBG_LOCK_(), 0);
    EXPECT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << "nothing to close";
    uint8_t ok = 1;
    Options(&ok);
    EXPECT_EQ(ok, 0);
    uint32_t size = 7;
    TShortString msg = {};
    EXPECT_EQ(d_->DBG_GET_VERIFICATION_RESULTS_(nullptr, 0, &size, msg), 0);
    EXPECT_EQ(Text(msg), "Current ICD type does not support this operation");
    // The error text is cut to the caller's maximum.
    EXPECT_EQ(d_->DBG_RESET_(err_, 10), 0);
    EXPECT_EQ(Error(), "No communi");
}

// A setting is a listed device's entry or no port at all: never the device
// of its last digit or of the number it ends in, nor device 0 for a name
// the list does not hold. Devices 1 to 3 (no ICD) are attached; none is
// opened for these, as the reason given comes before any opening.
TEST_F(ZuvUsb, APortThatNamesNoListedDeviceIsNoPort) {
    const auto add = standIn_.Function<decltype(&qel_ftd2xx_add_device)>("qel_ftd2xx_add_device");
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(add(0x0403, 0x6001, "Other", "X"), i);
    for (const char* port : {"Umbo402", "Umbo4013", "ZUV Umbo40x", "ZUV Umbo40-3", "ZUV Umbo400",
                             "COM13", "COM4294967043", "Other3", ""}) {
        SCOPED_TRACE(port);
        EXPECT_FALSE(Connect(port));
        EXPECT_EQ(Error(), "COMM port does not exist");
        EXPECT_EQ(d_->DBG_LOCK_(), 0);
    }
    EXPECT_TRUE(Connect("Umbo40")) << Error();
}

// Two ICDs whose names begin alike, "ZUV Umbo" (no ICD behind it) listed
// first and the simulated "ZUV Umbo40" second: each entry the list offers,
// by either of its names, reaches its own device, and the option line lists
// both.
TEST_F(ZuvUsb, TwoIcdsWhoseNamesBeginAlikeAreEachReachedByTheirEntry) {
    standIn_.Function<decltype(&qel_ftd2xx_add_device_first)>("qel_ftd2xx_add_device_first")(
        0x0403, 0xF9D0, "ZUV Umbo", "ZUV00002");
    std::vector<TUsbDeviceInfo> devices(ZUVICD_MAX_USB_DEVICES);
    int32_t count = 0;
    ASSERT_EQ(d_->DBG_Get_Device_info_(&count, devices.data()), 1);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(Text(devices[0].Description) + std::to_string(devices[0].Index) + " " +
                  Text(devices[1].Description) + std::to_string(devices[1].Index),
              "ZUV Umbo0 ZUV Umbo401");
    const struct {
        const char* port;
        const char* error;  // "": connected to the simulated ICD
    } rows[] = {
        {"ZUV Umbo401", ""},
        {"Umbo401", ""},
        {"zuv umbo401", ""},
        {"ZUV Umbo", "No response from icd"},
        {"Umbo", "No response from icd"},
        // Device 0 is "ZUV Umbo": no "ZUV Umbo40" is listed there.
        {"ZUV Umbo40", "COMM port does not exist"},
        {"Umbo40", "COMM port does not exist"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.port);
        EXPECT_EQ(Connect(row.port), row.error[0] == '\0');
        EXPECT_EQ(Error().substr(0, std::string(row.error).size()), row.error);
        if (row.error[0] == '\0') {
            EXPECT_EQ(Options()[2],
                      "Port;SR;;Umbo,Umbo401;PC USB communications device to be "
                      "used for the ICD");
            TShort hex(Fixture("f877a.hex"));
            uint8_t debug = 0;
            EXPECT_EQ(d_->DBG_DOWNLOAD_TO_TARGET_(hex.buf, &debug, nullptr, err_, 255), 1)
                << Error();
        }
        ASSERT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
    }
    // A device of another maker ahead of both: the option line starts with
    // the first device listed, whatever its index.
    standIn_.Function<decltype(&qel_ftd2xx_add_device_first)>("qel_ftd2xx_add_device_first")(
        0x0403, 0x6001, "Other", "X");
    ASSERT_TRUE(Connect("ZUV Umbo402")) << Error();
    EXPECT_EQ(Options()[2],
              "Port;SR;;Umbo1,Umbo402;PC USB communications device to be used for the ICD");
}

// The simulated "ZUV Umbo40" at device 0 and a "ZUV Umbo" at device 40
// share the entry "ZUV Umbo40" (and "Umbo40"): either could be meant, so
// it opens neither, and the refusal names both, as the communication test
// of the settings' port does.
TEST_F(ZuvUsb, AnEntryTwoListedDevicesShareIsRefusedNamingBoth) {
    const auto add = standIn_.Function<decltype(&qel_ftd2xx_add_device)>("qel_ftd2xx_add_device");
    for (int i = 1; i < 40; ++i) ASSERT_EQ(add(0x0403, 0x6001, "Other", "X"), i);
    ASSERT_EQ(add(0x0403, 0xF9D0, "ZUV Umbo", "ZUV00040"), 40);
    for (const std::string port : {"ZUV Umbo40", "Umbo40", "zuv umbo40"}) {
        SCOPED_TRACE(port);
        EXPECT_FALSE(Connect(port));
        EXPECT_EQ(Error(), port +
                               " names 2 listed devices, ZUV Umbo40 (device 0) and ZUV Umbo "
                               "(device 40): unplug all but one of them and connect again");
        TShortString report = {};
        EXPECT_EQ(d_->DBG_TEST_COMM_(-1, report, 255), 1);
        EXPECT_EQ(Text(report).substr(0, 38), "Port result: COMM port does not exist\r");
    }
    // Neither entry is read as a part of the other.
    for (const std::string port : {"ZUV Umbo41", "Umbo"}) {
        EXPECT_FALSE(Connect(port));
        EXPECT_EQ(Error(), "COMM port does not exist") << port;
    }
}

// BAUD_RATE of the settings: a rate the ICD lacks, or none, connects at the
// default, which the options then show; one it has is taken.
TEST_F(ZuvUsb, ABaudRateTheIcdLacksConnectsAtTheDefault) {
    struct Case {
        const char* stored;
        int rate;
    } cases[] = {{"57600", 57600},       {"12345", 250000}, {"0", 250000},   {"-1", 250000},
                 {"1000000000", 250000}, {"fast", 250000},  {"$E100", 57600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const auto file = dir_.Path() / ("baud" + std::to_string(inis_++) + ".ini");
        qeltest::WriteText(file,
                           std::string("[VED-IDO]\nPORT=Umbo40\nBAUD_RATE=") + c.stored + "\n");
        TShort ini(file.string());
        ASSERT_EQ(d_->DBG_SET_DIRECTORY_(), 1);
        ASSERT_EQ(d_->DBG_ESTABLISH_COMMUNICATION_(ini.buf, err_, 255), 1) << Error();
        const auto options = Options();
        ASSERT_GE(options.size(), 4u);
        EXPECT_EQ(options[3].rfind("Baud Rate;IR;;" + std::to_string(c.rate) + ";", 0), 0u)
            << options[3];
        ASSERT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
    }
}

TEST_F(ZuvUsb, TheRoadOfADebuggingSession) {
    ASSERT_TRUE(Connect()) << Error();
    const auto options = Options();
    ASSERT_EQ(options.size(), 6u);
    EXPECT_EQ(options[0].rfind("ICD F/W;SR;;ZUV ", 0), 0u) << options[0];
    EXPECT_EQ(options[1], "Processor;SR;;PIC16F877A;The target microcontroller part number");
    EXPECT_EQ(options[2], "Port;SR;;Umbo40;PC USB communications device to be used for the ICD");
    EXPECT_EQ(options[3],
              "Baud Rate;IR;;115200;Speed for the serial communications from the PC to the ICD");
    EXPECT_EQ(options[5].rfind("Low Voltage Warning;B;;True;", 0), 0u);

    TShortString name = {};
    ASSERT_EQ(d_->DBG_GET_TARGET_NAME_(name, 255, 0, err_, 255), 1) << Error();
    EXPECT_EQ(Text(name), "PIC16F877A");
    uint8_t revision = 0xEE;
    EXPECT_EQ(d_->DBG_READ_REVISION_(&revision, err_, 255), 1) << Error();

    // Download, verify, read back.
    TShort plain(Fixture("f877a.hex"));
    uint8_t debug = 0;
    ASSERT_EQ(d_->DBG_DOWNLOAD_TO_TARGET_(plain.buf, &debug, nullptr, err_, 255), 1) << Error();
    ASSERT_EQ(d_->DBG_VERIFY_HEX_FILE_(plain.buf, nullptr, err_, 255), 1) << Error();
    uint32_t size = 7;
    TShortString msg = {};
    ASSERT_EQ(d_->DBG_GET_VERIFICATION_RESULTS_(nullptr, 0, &size, msg), 1) << Text(msg);
    EXPECT_EQ(size, 0u) << "no mismatch";
    TShort back((dir_.Path() / "back.hex").string());
    ASSERT_EQ(d_->DBG_UPLOAD_FROM_TARGET_(back.buf, nullptr, err_, 255), 1) << Error();
    // The GOTO at 0 that the file holds, in the file and in memory.
    EXPECT_NE(qeltest::ReadText(back.str()).find(":100000001028"), std::string::npos);
    uint16_t word = 0;
    ASSERT_EQ(d_->DBG_READ_ROM_(0, 0, 1, &word, err_, 255), 1) << Error();
    EXPECT_EQ(word, 0x2810);

    // The debugging program with the executive.
    TShort hex(Fixture("f877a_dbg.hex"));
    debug = 1;
    ASSERT_EQ(d_->DBG_DOWNLOAD_TO_TARGET_(hex.buf, &debug, nullptr, err_, 255), 1) << Error();
    EXPECT_EQ(debug, 1);

    // Run to a breakpoint, serving the user stream.
    ASSERT_EQ(d_->DBG_RESET_(err_, 255), 1) << Error();
    ASSERT_EQ(d_->DBG_SET_TARGET_OUTPUT_(Output), 1);
    ASSERT_EQ(d_->DBG_SEND_TARGET_INPUT_('x', err_, 255), 1) << Error();
    ASSERT_EQ(d_->DBG_SET_BREAK_(0x20, err_, 255), 1) << Error();
    int32_t pc = -1;
    uint8_t value = 0, result = 0;
    ASSERT_EQ(Go(pc, value, result, "the breakpoint at 0x20"), 1) << Error();
    EXPECT_EQ(pc, 0x21) << "one past the breakpoint";
    EXPECT_EQ(result, 1) << "halted at the breakpoint";
    EXPECT_EQ(output, std::vector<uint8_t>{'A'});
    uint8_t ram[2] = {};
    ASSERT_EQ(d_->DBG_READ_RAM_(0x21, 1, ram, err_, 255), 1) << Error();
    EXPECT_EQ(ram[0], 'x');
    ASSERT_EQ(d_->DBG_READ_RAM_(0x02, 1, ram, err_, 255), 1) << Error();
    EXPECT_EQ(ram[0], 0x21) << "PCL holds the halt address";
    ASSERT_EQ(d_->DBG_STEP_(&pc, &value, 0, err_, 255), 1) << Error();
    EXPECT_EQ(pc, 0x20);

    // Without the breakpoint the run lasts until the host stops it.
    ASSERT_EQ(d_->DBG_CLEAR_BREAK_(0x20, err_, 255), 1) << Error();
    int passes = 0;
    onMessages = [&] {
        if (++passes == 50) {
            TShortString stopErr = {};
            EXPECT_EQ(d_->DBG_STOP_(stopErr, 255), 1) << Text(stopErr);
        }
    };
    result = 0xEE;
    ASSERT_EQ(Go(pc, value, result, "the host's stop"), 1) << Error();
    onMessages = nullptr;
    EXPECT_EQ(result, 0) << "stopped, not halted";
    EXPECT_GE(passes, 50);

    ASSERT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
    EXPECT_EQ(d_->DBG_RESET_(err_, 255), 0);
    EXPECT_EQ(Error(), "No communication has been established");
}

TEST_F(ZuvUsb, AConfigurationWordIsVerifiedInTheBitsThePartHas) {
    ASSERT_TRUE(Connect()) << Error();
    TShort hex(Fixture("f877a.hex"));
    uint8_t debug = 0;
    ASSERT_EQ(d_->DBG_DOWNLOAD_TO_TARGET_(hex.buf, &debug, nullptr, err_, 255), 1) << Error();
    drivertest::CheckConfigWordVerify(*d_, hex.str(), (dir_.Path() / "config.hex").string());
}

TEST_F(ZuvUsb, AHostSeesTheTargetsRamAndW) {
    ASSERT_NO_FATAL_FAILURE(StartDebugging());

    // The halt value is W: the reset vector's GOTO, then MOVLW 'A'.
    int32_t pc = -1;
    uint8_t value = 0, result = 0;
    ASSERT_EQ(d_->DBG_STEP_(&pc, &value, 0, err_, 255), 1) << Error();
    EXPECT_EQ(pc, 0x10);
    ASSERT_EQ(d_->DBG_STEP_(&pc, &value, 0, err_, 255), 1) << Error();
    EXPECT_EQ(pc, 0x11);
    EXPECT_EQ(value, 'A') << "W after the MOVLW";

    // Each run to the loop's INCF counts once in 0x20; the program keeps
    // its input at 0x21 and in W.
    ASSERT_EQ(d_->DBG_SEND_TARGET_INPUT_('x', err_, 255), 1) << Error();
    ASSERT_EQ(d_->DBG_SET_BREAK_(0x20, err_, 255), 1) << Error();
    for (uint8_t count = 1; count <= 3; ++count) {
        ASSERT_EQ(Go(pc, value, result, "the breakpoint at 0x20"), 1) << Error();
        ASSERT_EQ(result, 1) << "halted by itself";
        EXPECT_EQ(pc, 0x21) << "one past the breakpoint";
        EXPECT_EQ(value, 'x');
        uint8_t ram[2] = {};
        ASSERT_EQ(d_->DBG_READ_RAM_(0x20, 2, ram, err_, 255), 1) << Error();
        EXPECT_EQ(ram[0], count);
        EXPECT_EQ(ram[1], 'x');
    }

    // The program's RAM in every bank and the common RAM's mirrors are
    // real; the executive's bytes are not.
    std::vector<uint8_t> map(0x200, 0xEE);
    ASSERT_EQ(d_->DBG_VALID_RAM_(0, 0x200, map.data(), err_, 255), 1) << Error();
    for (uint16_t a : {0x20, 0x21, 0x6F, 0x71, 0xA0, 0xEF, 0xF1, 0x110, 0x190, 0x1EA, 0x1FF}) {
        EXPECT_EQ(map[a], 1) << std::hex << a;
    }
    for (uint16_t a : {0x70, 0xF0, 0x170, 0x1F0, 0x1EB, 0x1EF, 0x8F}) {
        EXPECT_EQ(map[a], 0) << std::hex << a;
    }

    // What the host writes the target reads: RAM in bank 1, and W through
    // the executive's byte, which the next step takes back into W.
    const uint8_t bytes[] = {0x44};
    ASSERT_EQ(d_->DBG_WRITE_RAM_(0xA0, 1, bytes, err_, 255), 1) << Error();
    uint8_t back = 0;
    ASSERT_EQ(d_->DBG_READ_RAM_(0xA0, 1, &back, err_, 255), 1) << Error();
    EXPECT_EQ(back, 0x44);
    const uint8_t w[] = {0x33};
    ASSERT_EQ(d_->DBG_WRITE_RAM_(0x70, 1, w, err_, 255), 1) << Error();
    ASSERT_EQ(d_->DBG_STEP_(&pc, &value, 0, err_, 255), 1) << Error();
    EXPECT_EQ(pc, 0x20) << "the GOTO back";
    EXPECT_EQ(value, 0x33);
    ASSERT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
}

TEST_F(ZuvUsb, ABreakpointOutsideProgramMemoryIsRefused) {
    // Program memory ends at 8K words, 32 KB and 8K address units.
    struct Case {
        const char* part;
        int32_t address;
        bool accepted;
    } cases[] = {
        {"PIC16F877A", 0x1FFF, true},    {"PIC16F877A", 0x2000, false},
        {"PIC16F877A", 0x2010, false},   {"PIC16F877A", 0x10000, false},
        {"PIC16F877A", -2, false},       {"PIC18F452", 0x7FFE, true},
        {"PIC18F452", 0x8000, false},    {"DSPIC30F2010", 0x1FFE, true},
        {"DSPIC30F2010", 0x2000, false},
    };
    ASSERT_TRUE(Connect()) << Error();
    std::string part = "PIC16F877A";
    TShortString name = {};
    ASSERT_EQ(d_->DBG_GET_TARGET_NAME_(name, 255, 0, err_, 255), 1) << Error();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " " + std::to_string(c.address));
        if (part != c.part) {
            // Another part on the cable.
            part = c.part;
            ASSERT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
            qeltest::ScopedEnv target("QEL_SIMICD_TARGET", part);
            ResetStandIn();
            ASSERT_TRUE(Connect()) << Error();
            ASSERT_EQ(d_->DBG_GET_TARGET_NAME_(name, 255, 0, err_, 255), 1) << Error();
            ASSERT_EQ(Text(name), part);
        }
        err_[0] = 0;
        if (c.accepted) {
            EXPECT_EQ(d_->DBG_SET_BREAK_(c.address, err_, 255), 1) << Error();
            EXPECT_EQ(d_->DBG_CLEAR_BREAK_(c.address, err_, 255), 1) << Error();
        } else {
            char text[16];
            std::snprintf(text, sizeof text, "%.8X", static_cast<uint32_t>(c.address));
            EXPECT_EQ(d_->DBG_SET_BREAK_(c.address, err_, 255), 0);
            EXPECT_EQ(Error(), "Could not add breakpoint address: " + std::string(text) +
                                   ", it is outside program memory");
        }
        EXPECT_EQ(d_->DBG_LOCK_(), 0);
    }
    ASSERT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
}

TEST_F(ZuvUsb, CallsFromTheHostsMessagesDoNotDisturbARunningGo) {
    ASSERT_NO_FATAL_FAILURE(StartDebugging());
    ASSERT_EQ(d_->DBG_SEND_TARGET_INPUT_('x', err_, 255), 1) << Error();

    // A settings file of another speed, offered while the run waits.
    TShort other = Ini("Umbo40", 19200);
    int passes = 0;
    struct {
        std::string ram, establish, stack, button;
        uint8_t lock = 0, optionsOk = 1;
        size_t optionCount = 99;
    } seen;
    onMessages = [&] {
        if (++passes != 20) {
            if (passes == 40) {
                TShortString e = {};
                d_->DBG_STOP_(e, 255);
            }
            return;
        }
        TShortString e = {};
        uint8_t ram = 0;
        EXPECT_EQ(d_->DBG_READ_RAM_(0x21, 1, &ram, e, 255), 0);
        seen.ram = Text(e);
        EXPECT_EQ(d_->DBG_ESTABLISH_COMMUNICATION_(other.buf, e, 255), 0);
        seen.establish = Text(e);
        uint16_t count = 4;
        uint8_t stack[4] = {};
        EXPECT_EQ(d_->DBG_READ_STACK_(&count, stack, e, 255), 0);
        seen.stack = Text(e);
        uint8_t pressed = 0;
        EXPECT_EQ(d_->DBG_VORKA_BUTTON_PRESSED_(&pressed, e, 255), 0);
        seen.button = Text(e);
        seen.lock = d_->DBG_LOCK_();
        seen.optionCount = Options(&seen.optionsOk).size();
    };
    int32_t pc = -1;
    uint8_t value = 0, result = 0xEE;
    ASSERT_EQ(Go(pc, value, result, "the host's stop"), 1) << Error();
    onMessages = nullptr;
    ASSERT_GE(passes, 40);

    const std::string busy =
        "Cannot perform command, the ICD is still executing the last command: DBG_GO1";
    EXPECT_EQ(seen.ram, busy);
    EXPECT_EQ(seen.establish, busy);
    EXPECT_EQ(seen.stack, busy) << "the stack is not read under the run";
    EXPECT_EQ(seen.button, busy);
    EXPECT_EQ(seen.lock, 1);
    EXPECT_EQ(seen.optionsOk, 0) << "the port is not reopened under the run";
    EXPECT_EQ(seen.optionCount, 0u);

    // The run ended normally and released the lock; the refused connection
    // left the settings of the running one in place.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(d_->DBG_LOCK_(), 0);
    const auto options = Options();
    ASSERT_EQ(options.size(), 6u);
    EXPECT_EQ(options[3].rfind("Baud Rate;IR;;115200;", 0), 0u) << options[3];
    uint8_t ram = 0;
    EXPECT_EQ(d_->DBG_READ_RAM_(0x21, 1, &ram, err_, 255), 1) << Error();
    EXPECT_EQ(ram, 'x');
}

// Two host threads (a worker that runs the target and the GUI thread, say)
// that call locking exports at the same moment: one holds the lock, the
// other is refused with the text that names the holder, and every call that
// ran got its answer whole.
TEST_F(ZuvUsb, TwoThreadsCallingAtOnceAreServedOneAtATime) {
    ASSERT_NO_FATAL_FAILURE(StartDebugging());
    const uint8_t marks[] = {0x5A, 0xA5};
    ASSERT_EQ(d_->DBG_WRITE_RAM_(0x20, 2, marks, err_, 255), 1) << Error();

    const std::string busy =
        "Cannot perform command, the ICD is still executing the last command: DBG_READ_RAM";
    struct TCall {
        uint8_t ok = 0;
        uint8_t ram[2] = {};
        TShortString err = {};
    };
    auto read = [this](TCall& c) { c.ok = d_->DBG_READ_RAM_(0x20, 2, c.ram, c.err, 255); };

    // The calls meet for certain: while this thread's read waits for the
    // ICD's answer (its message loop runs), another thread reads.
    TCall mine, other;
    std::atomic<bool> met{false};
    onMessages = [&] {
        if (met.exchange(true)) return;
        std::thread second(read, std::ref(other));
        second.join();
    };
    read(mine);
    onMessages = nullptr;
    ASSERT_TRUE(met) << "the read never waited for its answer";
    EXPECT_EQ(mine.ok, 1) << Text(mine.err);
    EXPECT_EQ(mine.ram[0], 0x5A);
    EXPECT_EQ(mine.ram[1], 0xA5);
    EXPECT_EQ(other.ok, 0);
    EXPECT_EQ(Text(other.err), busy);
    ASSERT_EQ(d_->DBG_LOCK_(), 0) << "the lock was left taken";

    // Calls racing for the lock as the scheduler lets them: whichever way
    // each round goes, one is served whole and the lock is free after.
    for (int round = 0; round < 200; ++round) {
        TCall calls[2];
        std::atomic<int> ready{0};
        auto call = [&](TCall& c) {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            read(c);
        };
        std::thread second(call, std::ref(calls[1]));
        call(calls[0]);
        second.join();
        ASSERT_TRUE(calls[0].ok || calls[1].ok) << "round " << round << ": both refused";
        for (const TCall& c : calls) {
            if (c.ok) {
                EXPECT_EQ(c.ram[0], 0x5A) << "round " << round;
                EXPECT_EQ(c.ram[1], 0xA5) << "round " << round;
            } else {
                EXPECT_EQ(Text(c.err), busy) << "round " << round;
            }
        }
        ASSERT_EQ(d_->DBG_LOCK_(), 0) << "round " << round << ": the lock was left taken";
    }
    ASSERT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
}

// A 16F877A has one breakpoint. However a run with it ends, clearing it
// afterwards makes room for another, which the next run halts at.
TEST_F(ZuvUsb, AClearedBreakpointMakesRoomForTheNextAfterAnyRun) {
    ASSERT_NO_FATAL_FAILURE(StartDebugging());
    ASSERT_EQ(d_->DBG_SEND_TARGET_INPUT_('x', err_, 255), 1) << Error();
    struct Case {
        const char* what;
        int32_t first;  // where the run's breakpoint is
        bool stop;      // the host stops the run, which never reaches it
        int32_t clear;  // what is cleared afterwards (-1: everything)
    } cases[] = {
        {"a halt at it", 0x20, false, 0x20},
        {"a halt at it, all cleared", 0x21, false, -1},
        {"a stop before it", 0x1000, true, 0x1000},
        {"a stop before it, all cleared", 0x1000, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t pc = -1;
        uint8_t value = 0, result = 0xEE;
        ASSERT_EQ(d_->DBG_SET_BREAK_(c.first, err_, 255), 1) << Error();
        int messages = 0;
        if (c.stop)
            onMessages = [&] {
                if (++messages == 50) {
                    TShortString e = {};
                    d_->DBG_STOP_(e, 255);
                }
            };
        ASSERT_EQ(Go(pc, value, result, "the first breakpoint or the stop"), 1) << Error();
        onMessages = nullptr;
        EXPECT_EQ(result, c.stop ? 0 : 1);
        ASSERT_EQ(d_->DBG_CLEAR_BREAK_(c.clear, err_, 255), 1) << Error();
        ASSERT_EQ(d_->DBG_SET_BREAK_(0x21, err_, 255), 1) << Error();
        ASSERT_EQ(Go(pc, value, result, "the breakpoint at 0x21"), 1) << Error();
        EXPECT_EQ(result, 1);
        EXPECT_EQ(pc, 0x20) << "past the GOTO at 0x21";
        ASSERT_EQ(d_->DBG_CLEAR_BREAK_(0x21, err_, 255), 1) << Error();
    }
    ASSERT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
}

// DBG_GO1 checks the ICD before its run loop starts; the host's first
// message comes during that check. A stop sent then, from the host's
// messages or from another thread (the host's GUI thread while a worker
// waits in DBG_GO1), halts the run; a stop from before a run, or one that a
// run has already honoured, does not stop the next.
TEST_F(ZuvUsb, AStopBeforeTheRunLoopStartsHaltsTheRunAndNoLaterOne) {
    ASSERT_NO_FATAL_FAILURE(StartDebugging());
    ASSERT_EQ(d_->DBG_SEND_TARGET_INPUT_('x', err_, 255), 1) << Error();
    // Into the program's loop, past its request for input.
    int32_t pc = -1;
    uint8_t value = 0, result = 0xEE;
    ASSERT_EQ(d_->DBG_SET_BREAK_(0x20, err_, 255), 1) << Error();
    ASSERT_EQ(Go(pc, value, result, "the breakpoint at 0x20"), 1) << Error();
    ASSERT_EQ(result, 1);
    ASSERT_EQ(d_->DBG_CLEAR_BREAK_(0x20, err_, 255), 1) << Error();

    // Each gives "" when DBG_STOP answered true, else what went wrong.
    auto stopHere = [&]() -> std::string {
        TShortString e = {};
        return d_->DBG_STOP_(e, 255) == 1 ? "" : "DBG_STOP failed: " + Text(e);
    };
    auto stopFromAnotherThread = [&]() -> std::string {
        std::promise<std::string> answer;
        auto answered = answer.get_future();
        std::thread gui([&] { answer.set_value(stopHere()); });
        const bool inTime = answered.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        if (!inTime) ADD_FAILURE() << "DBG_STOP from another thread did not return within 5 s";
        gui.join();
        return answered.get();
    };
    struct Case {
        const char* from;
        std::function<std::string()> stop;
    } cases[] = {
        {"the host's messages", stopHere},
        {"another thread", stopFromAnotherThread},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        // No breakpoint: only the stop ends this run.
        int messages = 0;
        std::string stopped = "no stop was sent";
        onMessages = [&] {
            if (++messages == 1) stopped = c.stop();
        };
        result = 0xEE;
        ASSERT_EQ(Go(pc, value, result, "the stop sent before the run loop"), 1) << Error();
        onMessages = nullptr;
        EXPECT_EQ(stopped, "");
        EXPECT_EQ(result, 0) << "stopped, not halted";
        EXPECT_EQ(d_->DBG_LOCK_(), 0);
    }

    // A stop while nothing runs is forgotten: the next run goes on to its
    // breakpoint and halts there by itself.
    EXPECT_EQ(stopHere(), "");
    ASSERT_EQ(d_->DBG_SET_BREAK_(0x20, err_, 255), 1) << Error();
    pc = -1;
    result = 0xEE;
    ASSERT_EQ(Go(pc, value, result, "the breakpoint at 0x20"), 1) << Error();
    EXPECT_EQ(result, 1) << "a stale stop ended the run";
    EXPECT_EQ(pc, 0x21) << "one past the breakpoint";
    ASSERT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
}

TEST_F(ZuvUsb, TheIcdsFirmwareIsReplacedThroughTheExports) {
    ASSERT_TRUE(Connect()) << Error();
    TShort missing("missing.hex");
    EXPECT_EQ(d_->DBG_UPDATE_FIRMWARE_(missing.buf, nullptr, err_, 255), 0);
    EXPECT_EQ(Error(), "Could not open file: missing.hex");

    // PIC18 firmware through the application's own reload mode.
    const std::string file = (dir_ / "fw.hex").string();
    qeltest::WriteText(file,
                       ":100000000102030405060708090A0B0C0D0E0F1068\r\n"
                       ":00000001FF\r\n;ZUV firmware for PIC18F452");
    TShort name(file);
    std::vector<int> percents;
    static std::vector<int>* seen = nullptr;
    seen = &percents;
    auto progress = [](int32_t percent, uint8_t, const uint8_t*) -> uint8_t {
        seen->push_back(percent);
        return 1;
    };
    ASSERT_EQ(d_->DBG_UPDATE_FIRMWARE_(name.buf, progress, err_, 255), 1) << Error();
    EXPECT_EQ(percents.back(), 100);
    EXPECT_EQ(d_->DBG_LOCK_(), 0);
    ASSERT_EQ(d_->DBG_START_BOOTLOADER_(err_, 255), 1) << Error();
    ASSERT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
}

TEST_F(ZuvUsb, AProgrammerOperationOnAnIcdAnswersFalseWithAReason) {
    ASSERT_TRUE(Connect()) << Error();
    uint8_t pressed = 0;
    EXPECT_EQ(d_->DBG_VORKA_BUTTON_PRESSED_(&pressed, err_, 255), 0);
    EXPECT_EQ(Error(), "Current ICD type does not support this operation");
    EXPECT_EQ(d_->DBG_LOCK_(), 0);
    ASSERT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
}

TEST_F(ZuvUsb, AProgramBuiltByZuvcIsDebuggedAtItsCLinesWithItsGlobalReadFromTheTarget) {
    // The example, compiled for debugging with the COFF debug file.
    const auto work = dir_.Path() / "blink";
    std::filesystem::copy(std::filesystem::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work);
    const auto built = qeltest::RunProgram(
        {std::string(QEL_TEST_BASE) + "/zuvc/zuvc", "+DF", "+ICD", "blink.c"}, work);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    TWatch watch;
    ASSERT_EQ(watch.ZUVWATCH_LOAD_COFF_((work / "blink.cof").c_str()), 1);

    // Where the code of "blinks++;" (line 20) starts.
    uint16_t fileNo = 0, line = 20, listLine = 0;
    uint32_t address = 0;
    uint8_t exact = 0;
    ASSERT_EQ(watch.ZUVWATCH_FIND_LINE_(1, &fileNo, &line, &listLine, &address, &exact), 1);
    ASSERT_EQ(exact, 1);

    ASSERT_TRUE(Connect()) << Error();
    TShort cof((work / "blink.cof").string());
    uint8_t debug = 1;
    ASSERT_EQ(d_->DBG_DOWNLOAD_TO_TARGET_(cof.buf, &debug, nullptr, err_, 255), 1) << Error();
    EXPECT_EQ(debug, 1) << "the program turns the debug fuse on";
    ASSERT_EQ(d_->DBG_RESET_(err_, 255), 1) << Error();
    ASSERT_EQ(d_->DBG_SET_BREAK_(static_cast<int32_t>(address), err_, 255), 1) << Error();
    int32_t pc = -1;
    uint8_t value = 0, result = 0;
    ASSERT_EQ(Go(pc, value, result, "the breakpoint at blinks++"), 1) << Error();
    EXPECT_EQ(result, 1) << "halted at the breakpoint";
    EXPECT_EQ(pc, static_cast<int32_t>(address) + 1) << "the hardware halts after the instruction";
    // The halt belongs to the line of the breakpoint.
    fileNo = line = listLine = 0;
    uint32_t at = static_cast<uint32_t>(pc) - 1;
    ASSERT_EQ(watch.ZUVWATCH_FIND_LINE_(3, &fileNo, &line, &listLine, &at, &exact), 1);
    EXPECT_EQ(line, 20);

    // The host's memory callback reads the target through the driver.
    struct TTarget {
        TDriver* driver;
        uint8_t byte = 0;
        int reads = 0;
        static bool Read(void* context, uint32_t address, uint16_t count, uint8_t** data) {
            auto* t = static_cast<TTarget*>(context);
            TShortString e = {};
            ++t->reads;
            if (count != 1 ||
                !t->driver->DBG_READ_RAM_(static_cast<uint16_t>(address), 1, &t->byte, e, 255))
                return false;
            *data = &t->byte;
            return true;
        }
    } target{d_};
    auto evaluate = [&](const char* expr) {
        char out[100] = {};
        watch.ZUVWATCH_EVALUATE2_(0, 20, expr, out, sizeof out, 0, &TTarget::Read, &target);
        return std::string(out);
    };
    EXPECT_EQ(evaluate("blinks"), "1") << "the first toggle has been counted";
    EXPECT_EQ(target.reads, 2) << "both bytes of the int16 come from the target";

    // Written where the debug file says it lives, and read back.
    ASSERT_EQ(evaluate("&blinks"), "35");
    const uint8_t written[] = {0x34, 0x12};
    ASSERT_EQ(d_->DBG_WRITE_RAM_(35, 2, written, err_, 255), 1) << Error();
    EXPECT_EQ(evaluate("blinks"), "4660");
    EXPECT_EQ(evaluate("blinks,h"), "0x1234");
    ASSERT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
}

// A host that quits in the middle of a session leaves the port open: the
// library's unload closes it through the USB-serial library, which must
// still be whole then, whether the host frees the driver or the exit does.
TEST(ZuvUsbHost, AHostThatEndsWhileConnectedExitsCleanly) {
    qeltest::TempDir dir;
    qeltest::ScopedEnv library{"QEL_FTD2XX", qeltest::Ftd2xxStandIn()};
    qeltest::ScopedEnv target{"QEL_SIMICD_TARGET", "PIC16F877A"};
    qeltest::ScopedEnv description{"QEL_FTD2XX_DESCRIPTION", "ZUV Umbo40"};
    const auto ini = dir / "qel.ini";
    qeltest::WriteText(ini, "[VED-IDO]\nPORT=Umbo40\nBAUD_RATE=115200\n");
    const std::string host = QEL_EXIT_HOST;
    const std::string zuvusb = std::string(QEL_TEST_BASE) + "/debuggers/ZUVUSB/zuvusb.so";
    for (const char* how : {"unload", "exit"}) {
        // The closing port writes the simulated ICD's memories out.
        const auto state = dir / (std::string(how) + ".state");
        qeltest::ScopedEnv keep{"QEL_SIMICD_STATE", state.string()};
        const auto run = qeltest::RunProgram({host, zuvusb, ini.string(), how}, dir.Path(),
                                             std::chrono::seconds(30));
        EXPECT_EQ(run.exitCode, 0) << how << ": the host did not end cleanly";
        EXPECT_EQ(run.out, "connected to PIC16F877A\n") << how;
        EXPECT_EQ(run.err, "") << how << ": the host's diagnostics";
        EXPECT_TRUE(std::filesystem::exists(state)) << how << ": the port was not closed";
    }
}
