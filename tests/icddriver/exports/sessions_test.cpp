// Connections one after another in one process, in both driver builds loaded
// as the hosts load them (the simulated ICD behind the USB-serial stand-in,
// or on COM1 of the serial-lines stand-in): nothing of one session reaches
// the next, a file the target cannot take is refused in the loader's own
// words, a line that fails at the speed the settings ask for is no
// connection, and a part of each core reads back what was programmed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/pump/qelpump.h"
#include "standins/ftd2xx/ftd2xx_control.h"
#include "standins/serial/seriallines_control.h"
#include "tests/icddriver/exports/driverlib.h"
#include "tests/support/tempdir.h"

namespace {

using drivertest::Text;
using drivertest::TShort;

const std::string kBase = QEL_TEST_BASE;

std::string Fixture(const std::string& folder, const std::string& name) {
    return (std::filesystem::path(QEL_TEST_FIXTURES) / folder / name).string();
}

// Every data byte of an Intel HEX file by its file address.
std::map<uint32_t, uint8_t> HexBytes(const std::string& file) {
    std::map<uint32_t, uint8_t> bytes;
    std::ifstream in(file);
    uint32_t base = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 11 || line[0] != ':') continue;
        auto byte = [&](size_t i) {
            return static_cast<uint8_t>(std::stoul(line.substr(1 + 2 * i, 2), nullptr, 16));
        };
        const uint32_t address = uint32_t{byte(1)} << 8 | byte(2);
        if (byte(3) == 4) base = (uint32_t{byte(4)} << 8 | byte(5)) << 16;
        if (byte(3) != 0) continue;
        for (size_t i = 0; i < byte(0); ++i) bytes[base + address + i] = byte(4 + i);
    }
    return bytes;
}

enum class TBuild { Usb, Serial };

std::string BuildName(const ::testing::TestParamInfo<TBuild>& info) {
    return info.param == TBuild::Usb ? "Usb" : "Serial";
}

// A run that does not halt by itself within this is stopped and fails.
constexpr std::chrono::seconds kHaltDeadline{20};
std::chrono::steady_clock::time_point deadline;
drivertest::TDriver* running = nullptr;
void StopLateRuns() {
    if (!running || std::chrono::steady_clock::now() < deadline) return;
    TShortString err = {};
    running->DBG_STOP_(err, 255);
    running = nullptr;
}

class Sessions : public ::testing::TestWithParam<TBuild> {
 protected:
    void SetUp() override {
        qel_pump_register(StopLateRuns);
        // What is tested is not the time the driver waits: the process runs on
        // a virtual clock, and its delays and timeouts cost nothing.
        env("QEL_SIMICD_CLOCK", "virtual");
        env("QEL_SIMICD_STATE", "");
        env("QEL_SIMICD_TARGET", "PIC16F877A");
        env("QEL_SIMICD_BAUD_FAULT", "");
        if (usb()) {
            env("QEL_FTD2XX", kBase + "/standins/libftd2xx.so");
            env("QEL_FTD2XX_DESCRIPTION", "ZUV Umbo40");
            env("QEL_SERIAL_PORTS", "");
            standIn_.TryLoad(kBase + "/standins/libftd2xx.so");
            Settings(115200);
        } else {
            env("QEL_FTD2XX", (dir_ / "none.so").string());
            env("QEL_SERIAL_LINES", kBase + "/standins/seriallines.so");
            env("QEL_SERIAL_PORTS", "1=icd");
            standIn_.TryLoad(kBase + "/standins/seriallines.so");
            Settings(57600);
        }
        Restart();
        driver_ = std::make_unique<drivertest::TDriver>(
            kBase + (usb() ? "/debuggers/ZUVUSB/zuvusb.so" : "/debuggers/ZUVICD/zuvicd.so"));
        d_ = driver_.get();
        ASSERT_EQ(d_->DBG_SET_DIRECTORY_(), 1);
    }
    void TearDown() override {
        driver_.reset();
        qel_pump_register(nullptr);
    }

    bool usb() const { return GetParam() == TBuild::Usb; }
    void env(const char* name, const std::string& value) {
        env_.push_back(std::make_unique<qeltest::ScopedEnv>(name, value));
    }
    // The settings file names the build's own port at this speed.
    void Settings(int baud) {
        qeltest::WriteText(dir_ / "qel.ini", std::string(usb() ? "[VED-IDO]\r\nPORT=Umbo40"
                                                               : "[ZER-IZIVUR]\r\nPORT=Com1") +
                                                 "\r\nBAUD_RATE=" + std::to_string(baud) + "\r\n");
    }
    // The stand-in starts again from the environment, as in a new process.
    void Restart() {
        if (usb())
            standIn_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
        else
            standIn_.Function<decltype(&qel_serial_reset)>("qel_serial_reset")();
    }
    // DBG_ESTABLISH_COMMUNICATION's answer; its text in Error().
    uint8_t Establish() {
        TShort ini((dir_ / "qel.ini").string());
        err_[0] = 0;
        return d_->DBG_ESTABLISH_COMMUNICATION_(ini.buf, err_, 255);
    }
    std::string Error() const { return Text(err_); }
    // DBG_GO1 until the target halts by itself; the program counter, or -1.
    int32_t RunToHalt() {
        int32_t pc = -1;
        uint8_t value = 0, result = 0;
        deadline = std::chrono::steady_clock::now() + kHaltDeadline;
        running = d_;
        const uint8_t ok = d_->DBG_GO1_(&pc, &value, &result, err_, 255, 1);
        const bool stopped = running == nullptr;
        running = nullptr;
        EXPECT_FALSE(stopped) << "no halt within " << kHaltDeadline.count() << " s";
        EXPECT_EQ(ok, 1) << Error();
        EXPECT_EQ(result, 1) << "halted by itself";
        return ok && result == 1 ? pc : -1;
    }

    qeltest::TempDir dir_;
    std::vector<std::unique_ptr<qeltest::ScopedEnv>> env_;
    platform::TDynamicLibrary standIn_;
    std::unique_ptr<drivertest::TDriver> driver_;
    drivertest::TDriver* d_ = nullptr;
    TShortString err_ = {};
};

}  // namespace

// A host that connects again without unloading the driver: the second
// session's breakpoint is its only one, though the first left its own set,
// and a verification report a session left unfetched goes with it.
TEST_P(Sessions, ASecondSessionKeepsNothingOfTheFirst) {
    const struct {
        int32_t breakpoint;
        int32_t haltPc;  // one instruction past the breakpoint
    } sessions[] = {{0x20, 0x21}, {0x10, 0x11}};
    TShort hex(Fixture("pic16", "f877a_dbg.hex"));
    for (const auto& s : sessions) {
        SCOPED_TRACE("breakpoint " + std::to_string(s.breakpoint));
        ASSERT_EQ(Establish(), 1) << Error();
        uint8_t debug = 1;
        ASSERT_EQ(d_->DBG_DOWNLOAD_TO_TARGET_(hex.buf, &debug, nullptr, err_, 255), 1) << Error();
        ASSERT_EQ(d_->DBG_RESET_(err_, 255), 1) << Error();
        ASSERT_EQ(d_->DBG_SEND_TARGET_INPUT_('x', err_, 255), 1) << Error();
        ASSERT_EQ(d_->DBG_SET_BREAK_(s.breakpoint, err_, 255), 1) << Error();
        EXPECT_EQ(RunToHalt(), s.haltPc);
        // A file the chip does not hold: its differences wait to be fetched.
        TShort other(Fixture("pic16", "f877a.hex"));
        ASSERT_EQ(d_->DBG_VERIFY_HEX_FILE_(other.buf, nullptr, err_, 255), 1) << Error();
        uint32_t size = 0;
        ASSERT_EQ(d_->DBG_GET_VERIFICATION_RESULTS_(nullptr, 0, &size, err_), 1) << Error();
        ASSERT_NE(size, 0u) << "the verify found the debug program";
        // The session ends with its breakpoint still set.
        ASSERT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
        ASSERT_EQ(d_->DBG_GET_VERIFICATION_RESULTS_(nullptr, 0, &size, err_), 1) << Error();
        EXPECT_EQ(size, 0u) << "the report of the session that ended";
    }
}

// The host learns why the file cannot go to the part, in the words of the
// loader that refused it.
TEST_P(Sessions, ADownloadTheTargetCannotTakeIsRefusedInTheLoadersWords) {
    qeltest::WriteText(dir_ / "cut.hex", ":10000000FFFF");
    const struct {
        const char* target;
        std::string file;
        std::string error;  // the start of it
    } cases[] = {
        {"DSPIC30F2010", Fixture("pic16", "f877a.hex"),
         "f877a.hex holds data at 0x400E, outside the memories of the DSPIC30F2010 (program "
         "memory 0x0000-"},
        {"PIC16F877A", (dir_ / "cut.hex").string(),
         "Bad file format or checksum: Record cut short by the end of the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        env("QEL_SIMICD_TARGET", c.target);
        Restart();
        ASSERT_EQ(Establish(), 1) << Error();
        TShort hex(c.file);
        uint8_t debug = 0;
        EXPECT_EQ(d_->DBG_DOWNLOAD_TO_TARGET_(hex.buf, &debug, nullptr, err_, 255), 0);
        EXPECT_EQ(Error().rfind(c.error, 0), 0u) << Error();
        ASSERT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
    }
}

// A COFF file built for another part names both parts, and the chip keeps
// what it held; the right file programs it, in a folder whose name reads
// like another kind of file too.
TEST_P(Sessions, ACoffFileBuiltForAnotherPartLeavesTheChipAsItWas) {
    ASSERT_EQ(Establish(), 1) << Error();
    TShort hex(Fixture("pic16", "f877a.hex"));
    uint8_t debug = 0;
    ASSERT_EQ(d_->DBG_DOWNLOAD_TO_TARGET_(hex.buf, &debug, nullptr, err_, 255), 1) << Error();
    // Whether the chip holds file, as a verification finds it.
    const auto holds = [&](TShort& file) {
        uint32_t size = 7;
        EXPECT_EQ(d_->DBG_VERIFY_HEX_FILE_(file.buf, nullptr, err_, 255), 1) << Error();
        EXPECT_EQ(d_->DBG_GET_VERIFICATION_RESULTS_(nullptr, 0, &size, err_), 1) << Error();
        return size == 0;
    };

    // Another part the database holds, and one it does not (whose code
    // would land at other addresses).
    const std::pair<const char*, std::string> others[] = {
        {"p18.cof", "p18.cof was built for the PIC18F452, not for the PIC16F877A that is attached"},
        {"p876.cof",
         "p876.cof was built for processor type 0x876A, which the device database does not "
         "hold"}};
    for (const auto& [name, refused] : others) {
        SCOPED_TRACE(name);
        TShort other(Fixture("coff", name));
        EXPECT_EQ(d_->DBG_DOWNLOAD_TO_TARGET_(other.buf, &debug, nullptr, err_, 255), 0);
        EXPECT_EQ(Error(), refused);
        EXPECT_TRUE(holds(hex)) << "the chip was erased or written";
        EXPECT_EQ(d_->DBG_VERIFY_HEX_FILE_(other.buf, nullptr, err_, 255), 0);
        EXPECT_EQ(Error(), refused);
    }

    const auto folder = dir_ / "v1.hex" / "my.obj";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(Fixture("pic16", "f877a.cof"), folder / "f877a.cof");
    TShort coff((folder / "f877a.cof").string());
    EXPECT_EQ(d_->DBG_DOWNLOAD_TO_TARGET_(coff.buf, &debug, nullptr, err_, 255), 1) << Error();
    EXPECT_TRUE(holds(coff));
    ASSERT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
}

// A line that carries the ICD's talk at the speeds it starts at but fails
// at the one the settings ask for: the connection is refused, saying so and
// leaving no port; at a speed the line holds it is made.
TEST_P(Sessions, ALineThatFailsAtTheSettingsSpeedIsNoConnection) {
    for (const std::string fault : {"250000:drop", "250000:mute"}) {
        SCOPED_TRACE(fault);
        env("QEL_SIMICD_BAUD_FAULT", fault);
        Restart();
        Settings(250000);
        EXPECT_EQ(Establish(), 0);
        EXPECT_EQ(Error(),
                  "The ICD does not communicate at 250000 baud, choose a lower baud rate: RS232 "
                  "link test failed: Did not ack message 12");
        TShortString name = {};
        EXPECT_EQ(d_->DBG_GET_TARGET_NAME_(name, 255, 0, err_, 255), 0);
        EXPECT_EQ(Error(), "No communication has been established");

        Settings(115200);
        ASSERT_EQ(Establish(), 1) << Error();
        EXPECT_EQ(Error(), "");
        ASSERT_EQ(d_->DBG_GET_TARGET_NAME_(name, 255, 0, err_, 255), 1) << Error();
        EXPECT_EQ(Text(name), "PIC16F877A");
        ASSERT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
    }
}

// What a part of each core was given reads back byte for byte, in an upload,
// through DBG_READ_EEPROM (a 12-bit part has no data EEPROM to read) and
// through DBG_READ_ROM from an odd address across the read pieces: no
// word shifted, doubled or lost (a 12-bit part keeps 12-bit words, its
// configuration word at 0xFFF); a verify of the file finds nothing, and one
// of a copy with a byte changed finds the difference.
TEST_P(Sessions, APartOfEachCoreReadsBackWhatWasProgrammed) {
    const struct {
        const char* part;
        bool forced;  // the part has no device ID
        std::string file;
        std::vector<std::pair<uint32_t, uint32_t>> regions;  // file addresses compared
        uint16_t erased;
        uint32_t calibration;   // file address of the factory's word, or 0
        int32_t romAt;          // a DBG_READ_ROM word address, -1 none
        uint32_t eeprom, step;  // file address and step of the data EEPROM's bytes, 0 none
    } cases[] = {
        {"PIC10F200",
         true,
         Fixture("pic16", "f10f200.hex"),
         {{0, 0x200}, {0x200, 0x208}, {0x1FFE, 0x2000}},
         0x0FFF,
         0x1FE,
         0x81,
         0,
         0},
        {"PIC16F877A",
         false,
         Fixture("pic16", "f877a.hex"),
         {{0, 0x4000}, {0x4200, 0x4400}},
         0x3FFF,
         0,
         0x11,
         0x4200,
         2},
        {"PIC18F452",
         false,
         Fixture("pic18", "f452.hex"),
         {{0, 0x8000}, {0xF00000, 0xF00100}},
         0xFFFF,
         0,
         -1,
         0xF00000,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        env("QEL_SIMICD_TARGET", c.part);
        Restart();
        ASSERT_EQ(Establish(), 1) << Error();
        // The forced part stays for the library's life; an empty name ends it.
        TShort part(c.forced ? c.part : "");
        ASSERT_EQ(d_->DBG_FORCE_CHIP_(part.buf, err_, 255), 1) << Error();
        TShort hex(c.file);
        uint8_t debug = 0;
        ASSERT_EQ(d_->DBG_DOWNLOAD_TO_TARGET_(hex.buf, &debug, nullptr, err_, 255), 1) << Error();
        const auto file = HexBytes(c.file);

        const auto upload = dir_ / (std::string(c.part) + ".hex");
        TShort out(upload.string());
        ASSERT_EQ(d_->DBG_UPLOAD_FROM_TARGET_(out.buf, nullptr, err_, 255), 1) << Error();
        const auto back = HexBytes(upload.string());
        for (const auto& [from, to] : c.regions)
            for (uint32_t a = from; a < to; ++a)
                if (file.count(a)) {
                    ASSERT_TRUE(back.count(a)) << std::hex << a;
                    ASSERT_EQ(back.at(a), file.at(a)) << std::hex << a;
                }
        // Program memory holds nothing but the file's words (and the factory's).
        for (uint32_t a = c.regions[0].first; a < c.regions[0].second; a += 2) {
            const uint16_t w = static_cast<uint16_t>(back.at(a) | back.at(a + 1) << 8);
            if (!file.count(a) && a != c.calibration) {
                ASSERT_EQ(w, c.erased) << std::hex << a;
            }
        }

        if (c.romAt >= 0) {
            uint16_t words[16] = {};
            ASSERT_EQ(d_->DBG_READ_ROM_(0, c.romAt, 16, words, err_, 255), 1) << Error();
            for (uint32_t i = 0; i < 16; ++i) {
                const uint32_t a = 2 * (static_cast<uint32_t>(c.romAt) + i);
                const uint16_t want = file.count(a)
                                          ? static_cast<uint16_t>(file.at(a) | file.at(a + 1) << 8)
                                          : c.erased;
                EXPECT_EQ(words[i], want) << std::hex << a / 2;
            }
        }

        uint8_t data[10] = {};
        const uint8_t read = d_->DBG_READ_EEPROM_(0, 0, 10, data, err_, 255);
        EXPECT_EQ(read, c.eeprom != 0) << Error();
        for (uint32_t i = 0; read && i < 10; ++i) {
            const uint32_t a = c.eeprom + i * c.step;
            EXPECT_EQ(data[i], file.count(a) ? file.at(a) : 0xFF) << i;
        }

        uint32_t size = 7;
        ASSERT_EQ(d_->DBG_VERIFY_HEX_FILE_(hex.buf, nullptr, err_, 255), 1) << Error();
        ASSERT_EQ(d_->DBG_GET_VERIFICATION_RESULTS_(nullptr, 0, &size, err_), 1) << Error();
        EXPECT_EQ(size, 0u) << "the chip holds the file";
        // A copy whose first data record has its first byte changed.
        std::string text;
        std::ifstream in(c.file);
        bool changed = false;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!changed && line.rfind(":", 0) == 0 && line.substr(7, 2) == "00") {
                line[9] = line[9] == '0' ? '1' : '0';    // the first byte's high digit
                line.replace(line.size() - 2, 2, "00");  // the checksum, put right below
                unsigned sum = 0;
                for (size_t i = 1; i + 2 < line.size(); i += 2)
                    sum += static_cast<unsigned>(std::stoul(line.substr(i, 2), nullptr, 16));
                char check[3];
                std::snprintf(check, sizeof check, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
                line.replace(line.size() - 2, 2, check);
                changed = true;
            }
            text += line + "\n";
        }
        qeltest::WriteText(dir_ / "changed.hex", text);
        TShort other((dir_ / "changed.hex").string());
        ASSERT_EQ(d_->DBG_VERIFY_HEX_FILE_(other.buf, nullptr, err_, 255), 1) << Error();
        ASSERT_EQ(d_->DBG_GET_VERIFICATION_RESULTS_(nullptr, 0, &size, err_), 1) << Error();
        EXPECT_NE(size, 0u) << "a word the chip does not hold";
        ASSERT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
    }
}

// A part in the database that the simulated ICD does not model leaves its
// socket empty: the download is taken, but nothing reads back, and the
// verify that follows it lists every word.
TEST_P(Sessions, AnEmptySocketVerifiesNothing) {
    env("QEL_SIMICD_TARGET", "PIC16C74");
    Restart();
    ASSERT_EQ(Establish(), 1) << Error();
    TShort part("PIC16C74");
    ASSERT_EQ(d_->DBG_FORCE_CHIP_(part.buf, err_, 255), 1) << Error();
    TShort hex(Fixture("pic16", "f877a.hex"));
    uint8_t debug = 0;
    ASSERT_EQ(d_->DBG_DOWNLOAD_TO_TARGET_(hex.buf, &debug, nullptr, err_, 255), 1) << Error();
    uint32_t size = 0;
    ASSERT_EQ(d_->DBG_GET_VERIFICATION_RESULTS_(nullptr, 0, &size, err_), 1) << Error();
    std::string text(size, '\0');
    ASSERT_EQ(
        d_->DBG_GET_VERIFICATION_RESULTS_(text.data(), static_cast<int32_t>(size), &size, err_), 1);
    EXPECT_EQ(text.rfind("0000\t0000\t2810\t", 0), 0u) << text;
    uint16_t words[2] = {0xEEEE, 0xEEEE};
    ASSERT_EQ(d_->DBG_READ_ROM_(0, 0, 2, words, err_, 255), 1) << Error();
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[1], 0);
    ASSERT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
}

INSTANTIATE_TEST_SUITE_P(Builds, Sessions, ::testing::Values(TBuild::Usb, TBuild::Serial),
                         BuildName);
