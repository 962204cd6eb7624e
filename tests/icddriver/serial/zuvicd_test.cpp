// The serial driver library through its C exports only, loaded the way the
// hosts load it, with the serial-lines stand-in behind its COM ports: the
// connection to each kind of ICD with its option lines, the ports a PORT
// setting names, the kinds that cannot be used, a chip programmed and read
// back, the firmware updates of the maker's bootloader and of Microchip's
// ICD, a revision read after the ICD did not answer at first, and the same
// export names as the USB build.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/pump/qelpump.h"
#include "standins/ftd2xx/ftd2xx_control.h"
#include "standins/serial/seriallines_control.h"
#include "tests/icddriver/exports/driverlib.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using drivertest::Text;
using drivertest::TShort;

const std::string kBase = QEL_TEST_BASE;

std::string Fixture(const std::string& folder, const std::string& name) {
    return (fs::path(QEL_TEST_FIXTURES) / folder / name).string();
}

// The functions a shared library defines for others, read from its
// dynamic symbol table.
std::set<std::string> ExportedFunctions(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Bytes [offset, offset + size) of the file; the library is large, so
    // only the tables are read.
    auto read = [&](uint64_t offset, uint64_t size) {
        std::string bytes(size, '\0');
        in.seekg(static_cast<std::streamoff>(offset));
        if (!in.read(bytes.data(), static_cast<std::streamsize>(size)))
            throw std::runtime_error("truncated ELF file " + file.string());
        return bytes;
    };
    auto get = [](const std::string& bytes, size_t at, auto& out) {
        std::memcpy(&out, bytes.data() + at, sizeof out);
    };
    Elf64_Ehdr header;
    get(read(0, sizeof header), 0, header);
    const std::string sections = read(header.e_shoff, header.e_shnum * sizeof(Elf64_Shdr));
    std::set<std::string> names;
    for (size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section;
        get(sections, i * sizeof section, section);
        if (section.sh_type != SHT_DYNSYM || section.sh_link >= header.e_shnum) continue;
        Elf64_Shdr strings;
        get(sections, section.sh_link * sizeof strings, strings);
        const std::string symbols = read(section.sh_offset, section.sh_size);
        const std::string text = read(strings.sh_offset, strings.sh_size) + '\0';
        for (size_t s = 0; s + sizeof(Elf64_Sym) <= symbols.size(); s += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            get(symbols, s, sym);
            if (sym.st_shndx == SHN_UNDEF || ELF64_ST_TYPE(sym.st_info) != STT_FUNC ||
                sym.st_name >= text.size())
                continue;
            names.insert(text.c_str() + sym.st_name);
        }
    }
    return names;
}

class ZuvIcd : public ::testing::Test {
 protected:
    void SetUp() override {
        qel_pump_register(nullptr);
        // Loaded here too for its knobs: the driver's load finds it loaded.
        standIn_ = std::make_unique<platform::TDynamicLibrary>(kBase + "/standins/seriallines.so");
        reset_ = standIn_->Function<decltype(&qel_serial_reset)>("qel_serial_reset");
        mute_ = standIn_->Function<decltype(&qel_serial_mute)>("qel_serial_mute");
        isOpen_ = standIn_->Function<decltype(&qel_serial_is_open)>("qel_serial_is_open");
        reset_();
        driver_ = std::make_unique<drivertest::TDriver>(kBase + "/debuggers/ZUVICD/zuvicd.so");
        d_ = driver_.get();
    }
    void TearDown() override {
        driver_.reset();
        reset_();
        standIn_.reset();
    }
    // The ports the stand-in presents from now on (a fresh stand-in).
    void Ports(const std::string& list) {
        // The old setting goes first, so the new one is not undone by it.
        ports_.reset();
        ports_ = std::make_unique<qeltest::ScopedEnv>("QEL_SERIAL_PORTS", list);
        reset_();
    }
    bool Connect(const std::string& port = "Com1", int baud = 57600) {
        EXPECT_EQ(d_->DBG_SET_DIRECTORY_(), 1);
        const auto file = dir_ / ("qel" + std::to_string(inis_++) + ".ini");
        qeltest::WriteText(file, "[ZER-IZIVUR]\r\nPORT=" + port +
                                     "\r\nBAUD_RATE=" + std::to_string(baud) + "\r\n");
        TShort ini(file.string());
        err_[0] = 0;
        return d_->DBG_ESTABLISH_COMMUNICATION_(ini.buf, err_, 255) != 0;
    }
    std::vector<std::string> Options() {
        TShortString lines[ZUVICD_OPTION_LINES] = {};
        int32_t count = -1;
        EXPECT_EQ(d_->DBG_GET_OPTIONS_(lines, &count), 1);
        std::vector<std::string> out;
        for (int32_t i = 0; i < count; ++i) out.push_back(Text(lines[i]));
        return out;
    }
    std::string FirmwareLine() {
        const auto lines = Options();
        return lines.empty() ? "(no options)" : lines[0];
    }
    void Disconnect() { ASSERT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error(); }
    std::string Error() const { return Text(err_); }
    static std::string Fw(const std::string& version) {
        return "ICD F/W;SR;;" + version + ";The version of the firmware in the ICD unit";
    }

    qeltest::TempDir dir_;
    // What is tested is not the time the driver waits: the process runs on
    // a virtual clock, and its delays and timeouts cost nothing.
    qeltest::ScopedEnv clock_{"QEL_SIMICD_CLOCK", "virtual"};
    qeltest::ScopedEnv lines_{"QEL_SERIAL_LINES", kBase + "/standins/seriallines.so"};
    qeltest::ScopedEnv noUsb_{"QEL_FTD2XX", (dir_ / "none.so").string()};
    qeltest::ScopedEnv noState_{"QEL_SIMICD_STATE", ""};
    qeltest::ScopedEnv target_{"QEL_SIMICD_TARGET", "PIC16F877A"};
    std::unique_ptr<qeltest::ScopedEnv> ports_ =
        std::make_unique<qeltest::ScopedEnv>("QEL_SERIAL_PORTS", "1=icd,3=loopback");
    std::unique_ptr<platform::TDynamicLibrary> standIn_;
    decltype(&qel_serial_reset) reset_ = nullptr;
    decltype(&qel_serial_mute) mute_ = nullptr;
    decltype(&qel_serial_is_open) isOpen_ = nullptr;
    std::unique_ptr<drivertest::TDriver> driver_;
    drivertest::TDriver* d_ = nullptr;
    int inis_ = 0;
    TShortString err_ = {};
};

}  // namespace

TEST_F(ZuvIcd, TheLibraryNamesItselfAndExportsWhatTheUsbBuildExports) {
    TShortString name = {}, version = {};
    d_->DBG_NAME_(name);
    d_->DBG_DLL_VERSION_(version);
    EXPECT_EQ(Text(name), "ZER-Izivur");
    EXPECT_EQ(Text(version), "0.01");

    const auto serial = ExportedFunctions(kBase + "/debuggers/ZUVICD/zuvicd.so");
    const auto usb = ExportedFunctions(kBase + "/debuggers/ZUVUSB/zuvusb.so");
    EXPECT_EQ(serial, usb);
    EXPECT_EQ(serial.size(), 77u);
    EXPECT_TRUE(std::all_of(serial.begin(), serial.end(),
                            [](const std::string& n) { return n.rfind("DBG_", 0) == 0; }));

    // Before a connection the options list the ports there are.
    const auto options = Options();
    ASSERT_EQ(options.size(), 6u);
    EXPECT_EQ(options[0], Fw("Unknown"));
    EXPECT_EQ(options[1], "Processor;SR;;Unknown;The target microcontroller part number");
    EXPECT_EQ(options[2],
              "Port;L;Com1,Com3;Com1;PC Serial communications port to be used for the ICD");
    EXPECT_EQ(options[3],
              "Baud Rate;I;;115200;Speed for the serial communications from the PC to the ICD");
}

TEST_F(ZuvIcd, TheUsbDeviceListComesFromTheUsbDriverLibraryWhenThereIsOne) {
    driver_.reset();
    qeltest::ScopedEnv usb("QEL_FTD2XX", kBase + "/standins/libftd2xx.so");
    qeltest::ScopedEnv description("QEL_FTD2XX_DESCRIPTION", "ZUV Umbo40");
    driver_ = std::make_unique<drivertest::TDriver>(kBase + "/debuggers/ZUVICD/zuvicd.so");
    d_ = driver_.get();
    std::vector<TUsbDeviceInfo> devices(ZUVICD_MAX_USB_DEVICES);
    int32_t count = -1;
    ASSERT_EQ(d_->DBG_Get_Device_info_(&count, devices.data()), 1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(Text(devices[0].Description), "ZUV Umbo40");
    EXPECT_EQ(d_->DBG_UMBO_CHECK_(), 1);
}

TEST_F(ZuvIcd, EachIcdIsConnectedWithItsOptionLines) {
    struct Case {
        const char* ports;
        const char* setting;
        const char* firmware;
        const char* processor;
        const char* portLine;
    } cases[] = {
        {"1=icd,3=loopback", "Com1", "ZUV 2.05", "PIC16F877A", "Com1,Com3;Com1"},
        {"1=vorka,3=loopback", "Com1", "ZUV VORKA 2.05", "", "Com1,Com3;Com1"},
        // The minor number without its top bit, in lower-case hexadecimal.
        {"1=microchip,3=loopback", "Com1", "MC b.05", "", "Com1,Com3;Com1"},
        // The whole number counts: COM12, not COM2, past the ports listed.
        {"2=loopback,12=icd", "Com12", "ZUV 2.05", "PIC16F877A", "Com2;Com12"},
        // The list runs to the last port there is.
        {"3=loopback,9=icd", "Com9", "ZUV 2.05", "PIC16F877A", "Com3,Com9;Com9"},
        // "COM" and the digits of its number, zeros before them or not.
        {"1=loopback,3=icd", "com003", "ZUV 2.05", "PIC16F877A", "Com1,Com3;Com3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ports + std::string(" ") + c.setting);
        Ports(c.ports);
        ASSERT_TRUE(Connect(c.setting)) << Error();
        EXPECT_EQ(Options(),
                  (std::vector<std::string>{
                      Fw(c.firmware),
                      "Processor;SR;;" + std::string(c.processor) +
                          ";The target microcontroller part number",
                      "Port;L;" + std::string(c.portLine) +
                          ";PC Serial communications port to be used for the ICD",
                      "Baud Rate;I;;57600;Speed for the serial communications from the PC to the "
                      "ICD",
                      "CPU Fuse Warning;B;;True;Warns when the CCP2MX is set to Microprocessor "
                      "mode",
                      "Low Voltage Warning;B;;True;Warns when the current settings are not "
                      "compatible with 3V programming"}));
        EXPECT_EQ(d_->DBG_LOCK_(), 0);
        Disconnect();
    }
}

// BAUD_RATE of the settings: a rate the ICD lacks, or none, connects at the
// default, which the options then show; one it has is taken.
TEST_F(ZuvIcd, ABaudRateTheIcdLacksConnectsAtTheDefault) {
    struct Case {
        const char* stored;
        int rate;
    } cases[] = {{"57600", 57600},       {"12345", 115200}, {"0", 115200},   {"-1", 115200},
                 {"1000000000", 115200}, {"fast", 115200},  {"$E100", 57600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(d_->DBG_SET_DIRECTORY_(), 1);
        const auto file = dir_ / ("baud" + std::to_string(inis_++) + ".ini");
        qeltest::WriteText(
            file, std::string("[ZER-IZIVUR]\r\nPORT=Com1\r\nBAUD_RATE=") + c.stored + "\r\n");
        TShort ini(file.string());
        ASSERT_EQ(d_->DBG_ESTABLISH_COMMUNICATION_(ini.buf, err_, 255), 1) << Error();
        const auto options = Options();
        ASSERT_GE(options.size(), 4u);
        EXPECT_EQ(options[3].rfind("Baud Rate;I;;" + std::to_string(c.rate) + ";", 0), 0u)
            << options[3];
        Disconnect();
    }
}

TEST_F(ZuvIcd, WhatCannotBeUsedIsReported) {
    const std::string reload = "The ZUV firmware needs to be reloaded";
    struct Case {
        const char* ports;
        const char* setting;
        int muteOpens;
        bool connected;
        const char* error;
        const char* firmware;  // nullptr: no port is left to ask
    } cases[] = {
        // Firmware that needs reloading still connects, for the reload.
        {"1=icd-reload", "Com1", 0, true, reload.c_str(), "Unknown"},
        {"1=icd-bootloader", "Com1", 0, true, reload.c_str(), "Unknownnew"},
        {"1=foreign", "Com1", 0, false, "No response from icd, The firmware loaded is wrong ",
         nullptr},
        // Nothing announces itself: Microchip's ICD is tried, and a plug
        // answers its speed probe with the probe itself.
        {"1=loopback", "Com1", 0, false, "Cannot detect ICD type", nullptr},
        {"1=icd", "Com1", 100, false, "No response from icd, check connection and power to icd",
         nullptr},
        {"1=icd", "Com5", 0, false, "COMM port does not exist", nullptr},
        {"1=icd", "ComX", 0, false, "COMM port does not exist", nullptr},
        // Never the port of the last digit, nor of a number wrapped past
        // what an int holds, nor of the digits of a name that is no port.
        {"3=icd", "COM13", 0, false, "COMM port does not exist", nullptr},
        {"3=icd", "COM4294967043", 0, false, "COMM port does not exist", nullptr},
        {"3=icd", "COM4294967299", 0, false, "COMM port does not exist", nullptr},
        {"3=icd", "COM-3", 0, false, "COMM port does not exist", nullptr},
        {"3=icd", "COMx3", 0, false, "COMM port does not exist", nullptr},
        {"3=icd", "\\\\.\\COM3", 0, false, "COMM port does not exist", nullptr},
        // "COM1:" (as a port is often written) is not COM20, nor "COM:" COM10.
        {"20=icd", "COM1:", 0, false, "COMM port does not exist", nullptr},
        {"10=icd", "COM:", 0, false, "COMM port does not exist", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ports + std::string(" ") + c.setting);
        Ports(c.ports);
        if (c.muteOpens) mute_(1, c.muteOpens);
        EXPECT_EQ(Connect(c.setting), c.connected);
        EXPECT_EQ(Error(), c.error);
        EXPECT_EQ(d_->DBG_LOCK_(), 0);
        if (c.firmware) {
            EXPECT_EQ(FirmwareLine(), Fw(c.firmware));
        }
        Disconnect();
        EXPECT_EQ(isOpen_(1), 0) << "the port is let go";
        mute_(1, 0);
    }
}

TEST_F(ZuvIcd, AProgramIsDownloadedVerifiedAndReadBackAndTheIcdLetGoOfTwice) {
    ASSERT_TRUE(Connect()) << Error();
    TShort hex(Fixture("pic16", "f877a.hex"));
    uint8_t debug = 0;
    ASSERT_EQ(d_->DBG_DOWNLOAD_TO_TARGET_(hex.buf, &debug, nullptr, err_, 255), 1) << Error();
    ASSERT_EQ(d_->DBG_VERIFY_HEX_FILE_(hex.buf, nullptr, err_, 255), 1) << Error();
    uint32_t size = 7;
    TShortString msg = {};
    ASSERT_EQ(d_->DBG_GET_VERIFICATION_RESULTS_(nullptr, 0, &size, msg), 1) << Text(msg);
    EXPECT_EQ(size, 0u) << "no mismatch";
    TShort back((dir_ / "back.hex").string());
    ASSERT_EQ(d_->DBG_UPLOAD_FROM_TARGET_(back.buf, nullptr, err_, 255), 1) << Error();
    // The GOTO at 0 that the file holds.
    EXPECT_NE(qeltest::ReadText(back.str()).find(":100000001028"), std::string::npos);

    EXPECT_EQ(isOpen_(1), 1);
    EXPECT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << Error();
    EXPECT_EQ(isOpen_(1), 0);
    EXPECT_EQ(d_->DBG_DISCONNECT_(err_, 255), 1) << "nothing left to let go of";
    EXPECT_EQ(d_->DBG_RESET_(err_, 255), 0);
    EXPECT_EQ(Error(), "No communication has been established");
}

TEST_F(ZuvIcd, AConfigurationWordIsVerifiedInTheBitsThePartHas) {
    ASSERT_TRUE(Connect()) << Error();
    TShort hex(Fixture("pic16", "f877a.hex"));
    uint8_t debug = 0;
    ASSERT_EQ(d_->DBG_DOWNLOAD_TO_TARGET_(hex.buf, &debug, nullptr, err_, 255), 1) << Error();
    drivertest::CheckConfigWordVerify(*d_, hex.str(), (dir_ / "config.hex").string());
}

TEST_F(ZuvIcd, TheMakersBootloaderTakesNewFirmware) {
    qeltest::ScopedEnv state("QEL_SIMICD_STATE", (dir_ / "icd.state").string());
    Ports("1=icd-bootloader");
    ASSERT_TRUE(Connect()) << Error();
    EXPECT_EQ(FirmwareLine(), Fw("Unknownnew"));
    TShort fw(Fixture("serial", "fw18.hex"));
    ASSERT_EQ(d_->DBG_UPDATE_FIRMWARE_(fw.buf, nullptr, err_, 255), 1) << Error();
    Disconnect();
    // Another process finds the ICD with the new firmware.
    reset_();
    ASSERT_TRUE(Connect()) << Error();
    EXPECT_EQ(FirmwareLine(), Fw("ZUV 3.07"));
    Disconnect();
}

TEST_F(ZuvIcd, MicrochipsIcdTakesTheMakersFirmwareInTwoStages) {
    // booload.hex lies beside the host's executable, as in an installation.
    ASSERT_TRUE(fs::exists(fs::read_symlink("/proc/self/exe").parent_path() / "booload.hex"));
    Ports("1=microchip");
    ASSERT_TRUE(Connect()) << Error();
    EXPECT_EQ(FirmwareLine(), Fw("MC b.05"));
    TShort fw(Fixture("serial", "fw16.hex"));
    err_[0] = 0;
    ASSERT_EQ(d_->DBG_UPDATE_FIRMWARE_(fw.buf, nullptr, err_, 255), 1) << Error();
    EXPECT_EQ(d_->DBG_LOCK_(), 0);
    Disconnect();
    ASSERT_TRUE(Connect()) << Error();
    EXPECT_EQ(FirmwareLine(), Fw("ZUV 4.01"));
    Disconnect();
}

// The ICD says nothing until its port has been opened again a number of
// times: the read resets it once itself when the ICD does not answer, and
// once more when that did not bring it back.
TEST_F(ZuvIcd, TheRevisionIsReadAfterTheIcdCameBack) {
    ASSERT_TRUE(Connect()) << Error();
    ASSERT_EQ(d_->DBG_WRITE_REVISION_(0x45, err_, 255), 1) << Error();
    struct Case {
        int muteOpens;
        bool read;
    } cases[] = {{2, true}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.muteOpens);
        mute_(1, c.muteOpens);
        uint8_t revision = 0;
        err_[0] = 0;
        EXPECT_EQ(d_->DBG_READ_REVISION_(&revision, err_, 255), c.read ? 1 : 0);
        if (c.read) {
            EXPECT_EQ(revision, 0x45);
        } else {
            EXPECT_EQ(Error().rfind("Could not read the revision number: ", 0), 0u) << Error();
        }
        EXPECT_EQ(d_->DBG_LOCK_(), 0);
    }
    Disconnect();
}
