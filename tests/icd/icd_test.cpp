// End-to-end runs of the icd program without a display, each from an
// install base of its own (icd writes error.txt and its log beside itself)
// with its own per-user folders (the one-copy lock), qel.ini and simulated
// ICD state: the unattended download, program read-back and data EEPROM
// read-back through the USB driver library and the D2XX stand-in, their
// failures with their exit codes and the reason each gives (on standard
// error, or in error.txt with +L), files refused before the chip is
// touched, and before anything connects where no chip is needed, an ID
// burned into the data EEPROM, a burn counted only on a chip that
// verifies, the serial check on the serial build with
// the serial-lines stand-in, the one-copy rule and the modes that need a
// display.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QLockFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/inifile.h"
#include "standins/simicd/simicd.h"
#include "standins/simicd/simicdstate.h"
#include "tests/support/bigfile.h"
#include "tests/support/ftd2xxstandin.h"
#include "tests/support/hexrecord.h"
#include "tests/support/otheruser.h"
#include "tests/support/runprogram.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;
using qeltest::ReadText;
using qeltest::TRun;
using qeltest::WriteText;

namespace {

const std::string kFixture = std::string(QEL_TEST_FIXTURES) + "/pic16/f877a.hex";

class IcdProgram : public ::testing::Test {
 protected:
    IcdProgram() {
        const fs::path built = QEL_TEST_BASE;
        fs::create_directories(base_ / "icd");
        fs::create_directories(base_ / "zorvu");
        for (const char* f : {"icd", "icd.version", "spbu.bmp"})
            fs::copy_file(built / "icd" / f, base_ / "icd" / f);
        // The libraries and the device database are only read.
        for (const char* d : {"dll", "debuggers", "utils"})
            fs::create_directory_symlink(built / d, base_ / d);
    }

    // Runs icd from now on through the words that start it as another user.
    // He may not reach the build tree (a checkout in a folder only its owner
    // may enter), so the base's links become copies, and the stand-in
    // libraries are copied into the base, where they find its device
    // database as in the build's.
    void RunAs(std::vector<std::string> words) {
        qeltest::CopyInPlaceOfLinks(base_);
        fs::create_directories(base_ / "standins");
        const auto copy = [this](const char* name) {
            const fs::path built = std::getenv(name);
            fs::copy_file(built, base_ / "standins" / built.filename(),
                          fs::copy_options::overwrite_existing);
            return (base_ / "standins" / built.filename()).string();
        };
        ownLibrary_.emplace("QEL_FTD2XX", copy("QEL_FTD2XX"));
        ownSerialLines_.emplace("QEL_SERIAL_LINES", copy("QEL_SERIAL_LINES"));
        runAs_ = std::move(words);
    }

    // Runs icd with args (the USB build forced first); the run is reported
    // when it did not end in time.
    TRun Icd(std::vector<std::string> args, bool usb = true) {
        if (!runAs_.empty()) {
            EXPECT_EQ(qeltest::InTheTrees(
                          {base_, std::getenv("QEL_FTD2XX"), std::getenv("QEL_SERIAL_LINES")}),
                      "")
                << "icd, run as another user, reads these of the trees, which he may not reach";
        }
        std::vector<std::string> argv = runAs_;
        argv.push_back((base_ / "icd" / "icd").string());
        if (usb) argv.push_back("+U");
        argv.insert(argv.end(), args.begin(), args.end());
        TRun run = qeltest::RunProgram(argv, dir_.Path(), std::chrono::seconds(120));
        EXPECT_FALSE(run.timedOut) << run.err;
        return run;
    }
    std::string ErrorFile() const { return ReadText(base_ / "icd" / "error.txt"); }
    // The header a hex file of ours starts with, then the fixture's records.
    std::string Hex(const std::string& name, const std::string& header,
                    const std::string& body = ReadText(kFixture)) {
        WriteText(dir_ / name, ";$\r\n\r\n" + header + body);
        return (dir_ / name).string();
    }
    // The chip as the simulated ICD left it in its state file.
    simicd::TTargetState Chip(const std::string& part = "PIC16F877A") {
        simicd::TSimIcd icd;
        EXPECT_TRUE(icd.AttachTarget(part));
        simicd::TSimStateInfo info;
        EXPECT_TRUE(simicd::LoadStateFile(state_, icd, info)) << state_;
        return icd.Target()->State();
    }

    // The words that start icd as another user; none: as this process.
    std::vector<std::string> runAs_;
    qeltest::TempDir dir_;
    fs::path base_ = dir_ / "base";
    fs::path state_ = dir_ / "simicd.state";
    qeltest::ScopedEnv home_{"HOME", (dir_ / "home").string()};
    qeltest::ScopedEnv runtime_{"XDG_RUNTIME_DIR", (dir_ / "run").string()};
    qeltest::ScopedEnv stateHome_{"XDG_STATE_HOME", (dir_ / "home/state").string()};
    qeltest::ScopedEnv config_{"XDG_CONFIG_HOME", (dir_ / "home/config").string()};
    qeltest::ScopedEnv data_{"XDG_DATA_HOME", (dir_ / "home/data").string()};
    // What is tested is not the time the driver waits: the process runs on
    // a virtual clock, and its delays and timeouts cost nothing.
    qeltest::ScopedEnv clock_{"QEL_SIMICD_CLOCK", "virtual"};
    qeltest::ScopedEnv library_{"QEL_FTD2XX", qeltest::Ftd2xxStandIn()};
    qeltest::ScopedEnv simState_{"QEL_SIMICD_STATE", state_.string()};
    qeltest::ScopedEnv target_{"QEL_SIMICD_TARGET", "PIC16F877A"};
    qeltest::ScopedEnv description_{"QEL_FTD2XX_DESCRIPTION", "ZUV Umbo40"};
    // The serial build sees the serial-lines stand-in with no port on it, so
    // no run touches the machine's own serial ports.
    qeltest::ScopedEnv serialLines_{"QEL_SERIAL_LINES",
                                    std::string(QEL_TEST_BASE) + "/standins/seriallines.so"};
    qeltest::ScopedEnv noSerialPorts_{"QEL_SERIAL_PORTS", ""};
    // The stand-ins' copies in the base, once icd runs as another user.
    std::optional<qeltest::ScopedEnv> ownLibrary_, ownSerialLines_;
};

const std::string kEnd = ":00000001FF\r\n";
// The PIC16F877A's memories as a refusal names them.
const std::string k877aMemories =
    "PIC16F877A (program memory 0x0000-0x3FFF, ID locations 0x4000-0x4007, configuration "
    "0x400E-0x400F, data EEPROM 0x4200-0x43FF)";

// Runs a tool of srecord; its exit code.
int Srec(const std::string& command) { return std::system(command.c_str()); }

// One Intel HEX data record.
std::string Record(uint16_t address, const std::vector<uint8_t>& data) {
    return qeltest::HexRecord(0, address, data);
}

}  // namespace

TEST_F(IcdProgram, DownloadRunsTheProgramAndTheReadBacksEqualTheFile) {
    const fs::path transcript = dir_ / "line.txt";
    TRun download;
    {
        qeltest::ScopedEnv line("QEL_FTD2XX_TRANSCRIPT", transcript.string());
        download = Icd({"-T" + kFixture, "+L"});
    }
    ASSERT_EQ(download.exitCode, 0) << download.err;
    EXPECT_EQ(ErrorFile(), "") << "no error was written";
    EXPECT_NE(download.err.find("ICD: The program should now be running"), std::string::npos)
        << download.err;
    // The stand-in wrote the bytes of its line for measuring.
    const std::string bytes = ReadText(transcript);
    EXPECT_NE(bytes.find(" > "), std::string::npos) << "no byte to the ICD in the transcript";
    EXPECT_NE(bytes.find(" < "), std::string::npos) << "no byte from the ICD in the transcript";

    // The chip holds the file; its configuration word 0x3F72 is written as
    // 0x2F42 under the part's RESERVED bits, and the part reads its
    // unimplemented bits 12, 5 and 4 as 1: the file's word again.
    const auto chip = Chip();
    struct Word {
        uint32_t address;
        uint16_t value;
    } words[] = {{0x0000, 0x2810}, {0x0004, 0x0009}, {0x0010, 0x3055}, {0x0011, 0x0086},
                 {0x0012, 0x0187}, {0x0013, 0x0A87}, {0x0014, 0x2814}, {0x0800, 0x30AA},
                 {0x0801, 0x0008}, {0x0001, 0x3FFF}};
    for (const auto& w : words) {
        ASSERT_LT(w.address, chip.program.size());
        EXPECT_EQ(chip.program[w.address], w.value) << std::hex << "program word 0x" << w.address;
    }
    EXPECT_EQ(chip.config.at(7), 0x3F72) << "configuration word";
    EXPECT_EQ(std::string(chip.eeprom.begin(), chip.eeprom.begin() + 7),
              std::string("EEPROM\0", 7));

    // The program read back, cropped to the file's addresses, is the file,
    // configuration word and all.
    const fs::path readBack = dir_ / "read.hex";
    const TRun read = Icd({"/RA" + readBack.string()});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    EXPECT_NE(read.err.find("ICD: The device is read to the supplied file"), std::string::npos)
        << read.err;
    const std::string crop = "srec_cat " + readBack.string() + " -intel -crop -within " + kFixture +
                             " -intel -o " + (dir_ / "crop.hex").string() + " -intel 2>/dev/null";
    ASSERT_EQ(Srec(crop), 0) << crop;
    EXPECT_EQ(Srec("srec_cmp " + (dir_ / "crop.hex").string() + " -intel " + kFixture + " -intel"),
              0)
        << "the read-back differs from the file:\n"
        << ReadText(dir_ / "crop.hex");

    // The data EEPROM read back holds the file's bytes at the EEPROM's
    // place in the hex address space.
    const fs::path eeprom = dir_ / "ee.hex";
    const TRun readData = Icd({"/rd" + eeprom.string()});
    ASSERT_EQ(readData.exitCode, 0) << readData.err;
    EXPECT_NE(readData.err.find("ICD: The device data eeprom is read to the supplied file"),
              std::string::npos)
        << readData.err;
    EXPECT_EQ(ReadText(eeprom).rfind(":1042000045004500500052004F004D000000FF00E7\r\n", 0), 0u)
        << ReadText(eeprom);
}

TEST_F(IcdProgram, FailedUnattendedRunsEndWithExitCodeOne) {
    // A file for another part: the question has no one to say yes, and the
    // run says that it stopped.
    const std::string otherHex = Hex("other.hex", ";PIC18F452\r\n");
    const TRun other = Icd({"-T" + otherHex});
    EXPECT_EQ(other.exitCode, 1) << other.err;
    EXPECT_NE(other.err.find("ICD Error: The detected target name: PIC16F877A does not match "
                             "the code's target: PIC18F452, and without a display nobody can "
                             "say to continue: " +
                             otherHex + " was not programmed, and the chip was left as it was\n"),
              std::string::npos)
        << other.err;
    EXPECT_EQ(other.err.find("Do you want to continue"), std::string::npos) << other.err;

    // A damaged file with +L: its error goes to error.txt, and the log of
    // +DEBUGLOG is finished on this way out too.
    std::string body = ReadText(kFixture);
    body.replace(body.find(":0A0020"), 3, ":0B");
    const TRun damaged = Icd({"-T" + Hex("bad.hex", "", body), "+L", "+DEBUGLOG"});
    EXPECT_EQ(damaged.exitCode, 1) << damaged.err;
    EXPECT_EQ(ErrorFile(), "The file " + (dir_ / "bad.hex").string() +
                               " is not a valid Intel HEX file (bad format or checksum): the "
                               "chip was left as it was\n");
    const std::string log = ReadText(base_ / "icd" / "umbolog.txt");
    EXPECT_NE(log.find("End of log"), std::string::npos) << "the log was not finished:\n" << log;
}

// Each build of the driver logs the ICD link to a file of its own
// (umbolog.txt the USB build, tavilog.txt the serial one): icd starts and
// finishes the log of both, and neither harms the other's. Each log is
// whole, its head first and once, its end last.
// Each run starts and finishes only the log of the build it uses: the
// other build's file keeps the log of the run that used it last.
TEST_F(IcdProgram, EachDriverBuildLogsTheLinkToAFileOfItsOwn) {
    const std::string head = "******ZUVICD.DLL communication log file******\n";
    const std::string end = "***************End of log********************\n";
    const auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    fs::create_directories(dir_ / "home");
    std::string lastUsb, lastSerial;
    for (const bool usb : {true, false, true}) {
        SCOPED_TRACE(usb ? "USB" : "serial");
        qeltest::ScopedEnv noUsb("QEL_FTD2XX",
                                 usb ? qeltest::Ftd2xxStandIn() : (dir_ / "none.so").string());
        qeltest::ScopedEnv ports("QEL_SERIAL_PORTS", "3=icd");
        WriteText(dir_ / "home" / "qel.ini", std::string("[qelform]\r\nuserini=1\r\n") +
                                                 (usb ? "" : "[ZER-IZIVUR]\r\nPORT=COM3\r\n"));
        const TRun run =
            Icd({usb ? "+U" : "+S", "/RA" + (dir_ / "x.hex").string(), "+DEBUGLOG", "+L"}, false);
        ASSERT_EQ(run.exitCode, 0) << run.err << ErrorFile();
        const fs::path usbLog = base_ / "icd" / "umbolog.txt";
        const fs::path serialLog = base_ / "icd" / "tavilog.txt";
        const std::string used = ReadText(usb ? usbLog : serialLog);
        EXPECT_TRUE(used.starts_with(head)) << used.substr(0, 200);
        EXPECT_TRUE(used.ends_with(end))
            << used.substr(used.size() - std::min<size_t>(200, used.size()));
        EXPECT_EQ(count(used, head), 1u);
        EXPECT_EQ(count(used, end), 1u);
        EXPECT_NE(used.find("Device: PC"), std::string::npos) << "the link was not logged";
        // The idle build's file is the last log it wrote, or none.
        const fs::path idle = usb ? serialLog : usbLog;
        const std::string& kept = usb ? lastSerial : lastUsb;
        EXPECT_EQ(fs::exists(idle), !kept.empty());
        EXPECT_EQ(ReadText(idle), kept);
        (usb ? lastUsb : lastSerial) = used;
    }
}

TEST_F(IcdProgram, NoConnectionEndsUnattendedRunsWithExitCodeOne) {
    // With +L the reason replaces the last run's error in error.txt.
    WriteText(base_ / "icd" / "error.txt", "an earlier run\n");
    // No D2XX library: no USB port to connect to.
    {
        qeltest::ScopedEnv gone("QEL_FTD2XX", (dir_ / "none.so").string());
        const TRun run = Icd({"/RA" + (dir_ / "x.hex").string(), "+DEBUGLOG", "+L"});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("icd: no port was found to connect to the ICD"), std::string::npos)
            << run.err;
        EXPECT_EQ(ErrorFile(), "No port was found to connect to the ICD\n");
        EXPECT_FALSE(fs::exists(dir_ / "x.hex"));
        EXPECT_NE(ReadText(base_ / "icd" / "umbolog.txt").find("End of log"), std::string::npos);
    }
    // No driver library at all.
    fs::remove(base_ / "debuggers");
    fs::create_directories(base_ / "debuggers");
    const TRun none = Icd({"-T" + kFixture, "+L"});
    EXPECT_EQ(none.exitCode, 1) << none.err;
    EXPECT_NE(none.err.find("Error loading: ZUVICD library"), std::string::npos) << none.err;
    EXPECT_EQ(ErrorFile(), "Error loading: ZUVICD library\n");
}

TEST_F(IcdProgram, AFileThatCannotMakeAWholeChipIsRefusedBeforeTheChipIsTouched) {
    // A chip that already holds a program, to see that nothing erases it.
    {
        simicd::TSimIcd icd;
        ASSERT_TRUE(icd.AttachTarget("PIC16F877A"));
        icd.Target()->State().program[0x10] = 0x1234;
        simicd::SaveStateFile(state_, icd, {"PIC16F877A"});
    }
    WriteText(dir_ / "empty.hex", "");
    struct Case {
        const char* what;
        std::string file;
        bool toFile;  // +L
        std::string error;
    } cases[] = {
        {"an empty file", (dir_ / "empty.hex").string(), true,
         "The file " + (dir_ / "empty.hex").string() +
             " holds no program (no Intel HEX data records): the chip was left as it was"},
        {"a text file", Hex("text.hex", "", "Hello\r\n:not a record\r\n"), false,
         "The file " + (dir_ / "text.hex").string() +
             " is not a valid Intel HEX file (bad format or checksum): the chip was left as it "
             "was"},
        {"a file that is not there", (dir_ / "gone.hex").string(), true,
         "Could not open file: " + (dir_ / "gone.hex").string() + " (not found)"},
        {"a folder", dir_.Path().string(), false,
         "Could not open file: " + dir_.Path().string() + " (a folder, not a file)"},
        {"a record beyond the part's memories",
         Hex("beyond.hex", "", Record(0, {0x00, 0x00}) + Record(0x4100, {1, 0}) + kEnd), true,
         "The file " + (dir_ / "beyond.hex").string() +
             " holds data at 0x4100, outside the memories of the " + k877aMemories +
             ": the chip was left as it was"},
        {"data only behind an extended address",
         Hex("far.hex", "", ":020000041234B4\r\n" + Record(0, {0x00, 0x00}) + kEnd), true,
         "The file " + (dir_ / "far.hex").string() + " holds no data for the " + k877aMemories +
             ": the chip was left as it was"},
        {"configuration and EEPROM data alone, judged against the chip found",
         Hex("config.hex", "", Record(0x400E, {0x72, 0x3F}) + Record(0x4200, {1, 0}) + kEnd), true,
         "The file " + (dir_ / "config.hex").string() +
             " holds no program for the PIC16F877A: nothing in its program memory 0x0000-0x3FFF: "
             "the chip was left as it was"},
        {"an ID burned where the part has no program memory",
         Hex("id.hex", ";BURNTIME 0x2100,0x2101 BINARY NEXT=\"1\"\r\n"), true,
         "The ID code location 0x2100-0x2101 lies outside the PIC16F877A's program memory "
         "(0x0000-0x1FFF) and ID locations (0x2000-0x2003): " +
             (dir_ / "id.hex").string() + " was refused before programming"},
        {"a value only a user can give",
         Hex("prompt.hex", ";BURNTIME 0x100,0x101 BINARY NEXT=\"1\" PROMPT=\"Serial\"\r\n"), true,
         "The ID burn of " + (dir_ / "prompt.hex").string() +
             " needs an answer from the user (it asks \"Serial\"), and without a display nobody "
             "can give one"},
        {"a counter below zero", Hex("minus.hex", ";BURNTIME 0x100,0x101 BINARY NEXT=\"-x3\"\r\n"),
         true,
         "The ID burn of " + (dir_ / "minus.hex").string() +
             " was refused before programming: the NEXT counter of the line ;BURNTIME "
             "0x100,0x101 BINARY NEXT=\"-x3\" is \"-x3\", not a whole number from 0 to "
             "2147483646"},
        {"a burn line that cannot be read, in a message of two lines",
         Hex("line.hex", ";BURNTIME 0x2100 BINARY NEXT=\"1\"\r\n"), true,
         "The ID burn line of " + (dir_ / "line.hex").string() +
             " is not valid: ;BURNTIME 0x2100 BINARY NEXT=\"1\""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"-T" + c.file};
        if (c.toFile) args.push_back("+L");
        const TRun run = Icd(args);
        EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.err;
        if (c.toFile)
            EXPECT_EQ(ErrorFile(), c.error + "\n") << c.what;
        else
            EXPECT_NE(run.err.find("ICD Error: " + c.error + "\n"), std::string::npos)
                << c.what << "\n"
                << run.err;
        EXPECT_EQ(run.err.find("should now be running"), std::string::npos) << c.what;
        EXPECT_EQ(Chip().program.at(0x10), 0x1234) << c.what << ": the chip was touched";
    }
}

TEST_F(IcdProgram, AnEmptyDataRecordEndsNothingAndRecordsTheDriverDropsAreSaid) {
    const std::string file = Hex("gap.hex", "",
                                 Record(0, {0x00, 0x00}) + ":0000000000\r\n" +
                                     Record(0x20, {0x34, 0x12}) + Record(0x4400, {1, 0}) + kEnd);
    const TRun run = Icd({"-T" + file, "+L"});
    ASSERT_EQ(run.exitCode, 0) << run.err << ErrorFile();
    EXPECT_EQ(Chip().program.at(0x10), 0x1234) << "the word after the empty record";
    const std::string notice = "The file " + file +
                               " holds 1 record beyond the memories of the PIC16F877A, the "
                               "first at 0x4400: ignored";
    EXPECT_NE(run.err.find("icd: " + notice + "\n"), std::string::npos) << run.err;
    EXPECT_EQ(ErrorFile(), notice + "\n");
}

TEST_F(IcdProgram, AFileThatCannotBeReadIsSaidBeforeConnecting) {
    // No ICD is there: a run that connected first would say that instead.
    qeltest::ScopedEnv gone("QEL_FTD2XX", (dir_ / "none.so").string());
    const fs::path locked = dir_ / "locked.hex";
    WriteText(locked, ReadText(kFixture));
    fs::permissions(locked, fs::perms::none);
    struct Case {
        fs::path file;
        const char* why;
    };
    // What is there but no file is named as what it is, at once: a named
    // pipe would keep the read waiting for ever.
    ASSERT_EQ(::mkfifo((dir_ / "pipe.hex").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir_ / "pipe.cof").c_str(), 0600), 0);
    fs::create_directories(dir_ / "folder.hex");
    std::vector<Case> cases = {{dir_ / "gone.hex", "not found"},
                               {dir_ / "pipe.hex", "a named pipe, not a file"},
                               {dir_ / "pipe.cof", "a named pipe, not a file"},
                               {dir_ / "folder.hex", "a folder, not a file"},
                               {"/dev/stdin", "a device, not a file"}};
    // Root reads every file.
    if (::geteuid() != 0) cases.push_back({locked, "no permission to read it"});
    for (const auto& c : cases) {
        const TRun run = Icd({"-T" + c.file.string(), "+L"});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(ErrorFile(), "Could not open file: " + c.file.string() + " (" + c.why + ")\n");
        EXPECT_EQ(run.err.find("no port was found"), std::string::npos) << run.err;
    }
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(IcdProgram, WhatNeedsNoChipIsJudgedBeforeAnythingConnects) {
    const fs::path huge = dir_ / "huge.hex";
    qeltest::MakeSparseFile(huge, uint64_t{2} << 30);
    WriteText(dir_ / "empty.hex", "");
    std::string body = ReadText(kFixture);
    body.replace(body.find(":0A0020"), 3, ":0B");
    const std::string damaged = Hex("damaged.hex", "", body);
    const std::string outside =
        Hex("outside.hex", ";PIC16F877A\r\n", Record(0, {0, 0}) + Record(0x4100, {1, 0}) + kEnd);
    fs::create_directories(dir_ / "folder.hex");
    ASSERT_EQ(::mkfifo((dir_ / "pipe.hex").c_str(), 0600), 0);
    // COFF files: junk, empty, and a real one cut short.
    const std::string junk = (dir_ / "junk.cof").string();
    WriteText(junk, std::string(200, 'x'));
    const std::string emptyCoff = (dir_ / "empty.cof").string();
    WriteText(emptyCoff, "");
    const std::string cut = (dir_ / "cut.cof").string();
    WriteText(cut, ReadText(std::string(QEL_TEST_FIXTURES) + "/coff/p14.cof").substr(0, 300));
    // A whole COFF file for the part whose code section holds nothing, and
    // one for a processor the device database does not hold.
    const std::string noCode = std::string(QEL_TEST_FIXTURES) + "/coff/empty.cof";
    const std::string p876 = std::string(QEL_TEST_FIXTURES) + "/coff/p876.cof";
    // COFF files that hold configuration words or data EEPROM alone, and
    // an object file the linker never saw.
    const std::string configCoff = std::string(QEL_TEST_FIXTURES) + "/coff/config.cof";
    const std::string eepromCoff = std::string(QEL_TEST_FIXTURES) + "/coff/eeprom.cof";
    const std::string object = std::string(QEL_TEST_FIXTURES) + "/coff/p877.o";
    // A configuration word alone, for the part the file names.
    const std::string config =
        Hex("config.hex", ";PIC16F877A\r\n", Record(0x400E, {0x72, 0x3F}) + kEnd);
    // A program file of no kind the driver loads.
    const std::string text = (dir_ / "blink.txt").string();
    WriteText(text, ReadText(kFixture));
    // Names that end in a blank, there and not: the blank shows.
    const std::string blank = (dir_ / "blink.hex ").string();
    WriteText(blank, ReadText(kFixture));
    const std::string left = ": the chip was left as it was";
    const struct {
        const char* what;
        std::string arg;
        std::string error;
    } cases[] = {
        {"a name that ends in a blank", "-T" + blank,
         "Unrecognized file format for file: \"" + blank + "\"" + left},
        {"a name not there that ends in a blank", "-T" + (dir_ / "gone.hex ").string(),
         "Could not open file: \"" + (dir_ / "gone.hex ").string() + "\" (not found)"},
        {"a 2 GB file", "-T" + huge.string(),
         huge.string() + " is 2147483648 bytes; an Intel HEX file holds at most 16777216 bytes" +
             left},
        {"a damaged file", "-T" + damaged,
         "The file " + damaged + " is not a valid Intel HEX file (bad format or checksum)" + left},
        {"an empty file", "-T" + (dir_ / "empty.hex").string(),
         "The file " + (dir_ / "empty.hex").string() +
             " holds no program (no Intel HEX data records)" + left},
        {"data outside the part the file names", "-T" + outside,
         "The file " + outside + " holds data at 0x4100, outside the memories of the " +
             k877aMemories + left},
        {"a COFF file of junk", "-T" + junk,
         "The file " + junk + " is not a valid COFF file (Coff file '" + junk +
             "' does not appear to be a valid COFF file.)" + left},
        {"an empty COFF file", "-T" + emptyCoff,
         "The file " + emptyCoff + " is not a valid COFF file (Coff file '" + emptyCoff +
             "' couldn't read file header.)" + left},
        {"a COFF file cut short", "-T" + cut,
         "The file " + cut + " is not a valid COFF file (Coff file '" + cut +
             "' could not read string table length.)" + left},
        {"a COFF file whose code sections are empty", "-T" + noCode,
         "The file " + noCode + " holds no program (no code sections)" + left},
        {"a COFF file for a processor the database does not hold", "-T" + p876,
         "The file " + p876 +
             " was built for processor type 0x876A, which the device database does not hold" +
             left},
        {"a COFF file of configuration words alone", "-T" + configCoff,
         "The file " + configCoff +
             " holds no program for the PIC16F877A: nothing in its program memory 0x0000-0x3FFF" +
             left},
        {"a COFF file of data EEPROM alone", "-T" + eepromCoff,
         "The file " + eepromCoff +
             " holds no program for the PIC16F877A: nothing in its program memory 0x0000-0x3FFF" +
             left},
        {"an object file never linked", "-T" + object,
         "The file " + object +
             " is an object file that was never linked (its addresses are not fixed yet): link "
             "it and program the COFF file the linker writes" +
             left},
        {"configuration alone for the part the file names", "-T" + config,
         "The file " + config +
             " holds no program for the PIC16F877A: nothing in its program memory 0x0000-0x3FFF" +
             left},
        {"a file of no kind the driver loads", "-T" + text,
         "Unrecognized file format for file: " + text + left},
        {"a program read into a folder that is not there", "/RA" + (dir_ / "no/read.hex").string(),
         "Could not write file: " + (dir_ / "no/read.hex").string() + " (its folder " +
             (dir_ / "no").string() + " does not exist)"},
        {"data EEPROM read onto a folder", "/RD" + (dir_ / "folder.hex").string(),
         "Could not write file: " + (dir_ / "folder.hex").string() + " (a folder, not a file)"},
        {"a program read onto a named pipe", "/RA" + (dir_ / "pipe.hex").string(),
         "Could not write file: " + (dir_ / "pipe.hex").string() + " (a named pipe, not a file)"},
    };
    for (const bool attached : {true, false}) {
        // Attached, the ICD's line carries no byte; without it, the file's
        // fault is said, not the missing ICD.
        const fs::path transcript = dir_ / "line.txt";
        qeltest::ScopedEnv line("QEL_FTD2XX_TRANSCRIPT", transcript.string());
        qeltest::ScopedEnv library(
            "QEL_FTD2XX", attached ? qeltest::Ftd2xxStandIn() : (dir_ / "none.so").string());
        for (const auto& c : cases) {
            const std::string what = std::string(c.what) + (attached ? ", ICD attached" : "");
            const TRun run = Icd({c.arg, "+L"});
            EXPECT_EQ(run.exitCode, 1) << what << "\n" << run.err;
            EXPECT_EQ(ErrorFile(), c.error + "\n") << what;
            EXPECT_EQ(run.err.find("no port was found"), std::string::npos) << what << run.err;
            EXPECT_EQ(run.err.find("Connecting to ICD"), std::string::npos) << what << run.err;
            const std::string bytes = fs::exists(transcript) ? ReadText(transcript) : "";
            EXPECT_TRUE(bytes.empty())
                << what << ": " << std::count(bytes.begin(), bytes.end(), '\n')
                << " bytes crossed the ICD's line";
        }
    }
    EXPECT_FALSE(fs::exists(dir_ / "no")) << "nothing was made";
    fs::remove(huge);
}

TEST_F(IcdProgram, TheSerialCheckShowsAReportThatNamesAFailedStepAndSaysSoInItsCode) {
    const struct {
        const char* what;
        const char* ports;
        const char* fault;
        const char* port;
        int code;
        std::string report;  // its start; empty: none shown
    } cases[] = {
        {"a silent ICD", "1=icd", "19200:mute", "1", 1,
         "Port result: ok\r\nReset result: No response from the device.\r\n"},
        {"a foreign device", "1=foreign", "", "1", 1,
         "Port result: ok\r\nReset result: Bad response from the ICD.\r\n"},
        {"a port that is not there", "1=icd", "", "5", 1,
         "Port result: Port number: 5 is not avalible\r\n"},
        {"an ICD that answers", "1=icd", "", "1", 0, ""},
    };
    for (const auto& c : cases) {
        qeltest::ScopedEnv ports("QEL_SERIAL_PORTS", c.ports);
        qeltest::ScopedEnv fault("QEL_SIMICD_BAUD_FAULT", c.fault);
        const TRun run = Icd({"+S", std::string("+SERIALCHECK") + c.port}, false);
        EXPECT_EQ(run.exitCode, c.code) << c.what << "\n" << run.err;
        const size_t at = run.err.find("ICD Interface Program: ");
        if (c.report.empty()) {
            EXPECT_EQ(at, std::string::npos) << c.what << "\n" << run.err;
        } else {
            ASSERT_NE(at, std::string::npos) << c.what << "\n" << run.err;
            EXPECT_EQ(run.err.compare(at + 23, c.report.size(), c.report), 0) << c.what << "\n"
                                                                              << run.err;
        }
    }
}

TEST_F(IcdProgram, FilesFarLargerThanTheirKindAreRefusedBeforeTheyAreRead) {
    const auto size = std::to_string(qeltest::kHugeFileBytes);
    const std::string listBurn =
        Hex("list.hex", ";BURNTIME 0x2110,0x2113 STRING EEPROM LISTFILE=\"list.txt\"\r\n");
    const std::string counterBurn =
        Hex("count.hex", ";BURNTIME 0x2110,0x2113 STRING EEPROM NEXTFILE=\"count.txt\"\r\n");
    const std::string burnRefused = " was refused before programming: ";
    const struct {
        const char* what;
        fs::path file;
        std::vector<std::string> args;
        std::string message;
        // What the file begins with (a whole file of its kind); zeros follow.
        fs::path head;
    } cases[] = {
        {"a program file",
         dir_ / "huge.hex",
         {"-T" + (dir_ / "huge.hex").string()},
         (dir_ / "huge.hex").string() + " is " + size +
             " bytes; an Intel HEX file holds at most 16777216 bytes",
         {}},
        {"the settings file",
         dir_ / "home" / "qel.ini",
         {"-T" + kFixture},
         (dir_ / "home" / "qel.ini").string() + " is " + size +
             " bytes; a settings or project file holds at most 4194304 bytes",
         {}},
        {"a COFF file",
         dir_ / "huge.cof",
         {"-T" + (dir_ / "huge.cof").string()},
         (dir_ / "huge.cof").string() + " is " + size +
             " bytes; a COFF file holds at most 67108864 bytes",
         fs::path(QEL_TEST_FIXTURES) / "coff" / "p14.cof"},
        {"the list of IDs to burn",
         dir_ / "list.txt",
         {"-T" + listBurn},
         "The ID burn of " + listBurn + burnRefused + (dir_ / "list.txt").string() + " is " + size +
             " bytes; an ID counter or list file holds at most 4194304 bytes",
         {}},
        {"the counter of IDs to burn",
         dir_ / "count.txt",
         {"-T" + counterBurn},
         "The ID burn of " + counterBurn + burnRefused + (dir_ / "count.txt").string() + " is " +
             size + " bytes; an ID counter or list file holds at most 4194304 bytes",
         {}},
    };
    for (const auto& c : cases) {
        if (c.head.empty()) {
            qeltest::MakeSparseFile(c.file);
        } else {
            fs::copy_file(c.head, c.file);
            fs::resize_file(c.file, qeltest::kHugeFileBytes);
        }
        const qeltest::TFileStamp before = qeltest::StampOf(c.file);
        const uint64_t readBefore = qeltest::BytesReadSoFar();
        const TRun run = Icd(c.args);
        EXPECT_LT(qeltest::BytesReadSoFar() - readBefore, qeltest::kRefusalReadBytes) << c.what;
        EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << "\n" << run.err;
        EXPECT_LT(qeltest::ChildrenPeakBytes(), qeltest::kRefusalPeakBytes) << c.what;
        EXPECT_EQ(qeltest::StampOf(c.file), before) << c.what << ": the file was changed";
        fs::remove(c.file);
    }
}

// A burn whose counter or log could not be written after the chip was
// programmed is refused before anything connects: no chip gets an ID that
// no file records, and the files keep what they held. A read-only file is
// kept so also from root.
TEST_F(IcdProgram, ABurnWhoseFilesCannotBeWrittenIsRefusedBeforeTheChip) {
    const fs::path counter = dir_ / "counter.txt";
    WriteText(counter, "41\r\n");
    fs::permissions(counter, fs::perms::owner_read | fs::perms::group_read);
    fs::create_directories(dir_ / "folder.log");
    ASSERT_EQ(::mkfifo((dir_ / "pipe.log").c_str(), 0600), 0);
    WriteText(dir_ / "kept.log", "an earlier chip\r\n");
    fs::permissions(dir_ / "kept.log", fs::perms::owner_read | fs::perms::group_read);
    const struct {
        const char* burn;
        std::string why;
    } cases[] = {
        {"NEXTFILE=counter.txt LOG=burn.log",
         "the counter " + counter.string() + " cannot be written (the file is read-only)"},
        {"NEXT=\"7\" LOG=folder.log",
         "the burn log " + (dir_ / "folder.log").string() + " cannot be written (Is a directory)"},
        {"NEXT=\"7\" LOG=pipe.log", "the burn log " + (dir_ / "pipe.log").string() +
                                        " cannot be written (a named pipe, not a file)"},
        {"NEXT=\"7\" LOG=kept.log", "the burn log " + (dir_ / "kept.log").string() +
                                        " cannot be written (the file is read-only)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.burn);
        const std::string file =
            Hex("burn.hex", std::string(";BURNTIME 0x100,0x101 BINARY ") + c.burn + "\r\n");
        const TRun run = Icd({"-T" + file, "+L"});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(ErrorFile(),
                  "The ID burn of " + file + " was refused before programming: " + c.why + "\n");
        EXPECT_EQ(run.err.find("Connecting to ICD"), std::string::npos) << run.err;
        EXPECT_NE(ReadText(file).find(c.burn), std::string::npos) << "the counter moved on";
    }
    EXPECT_EQ(ReadText(counter), "41\r\n");
    EXPECT_EQ(ReadText(dir_ / "kept.log"), "an earlier chip\r\n");
    EXPECT_FALSE(fs::exists(dir_ / "burn.log"));
}

// A burn file that is a link is judged where it leads: a counter, a list
// or the hex file holding NEXT that leads to a file the user may not write
// in a folder he cannot write (none can be replaced or written in place),
// or a log that leads to a new file there, refuses the burn before
// anything connects, naming where it leads. A log and a counter that lead
// to files he may write in such a folder (written in place), and a counter
// that leads into his own folder, are burned.
TEST_F(IcdProgram, ABurnFileThroughALinkIsJudgedWhereItLeads) {
    const auto other = qeltest::OtherUserCommand();
    if (!other || other->empty()) GTEST_SKIP() << "needs root and setpriv to run as another user";
    const fs::path theirs = dir_ / "theirs";
    fs::create_directories(theirs);
    fs::create_directories(dir_ / "mine");
    for (const char* f : {"counter.txt", "list.txt", "next.hex", "kept.log", "open.txt"}) {
        const std::string name = f;
        WriteText(theirs / f,
                  name == "counter.txt" || name == "open.txt" ? "41\r\n" : "AB\r\nCD\r\n");
    }
    WriteText(theirs / "next.hex",
              ";$\r\n\r\n;BURNTIME 0x100,0x101 BINARY NEXT=\"7\"\r\n" + ReadText(kFixture));
    WriteText(dir_ / "mine" / "counter.txt", "41\r\n");
    fs::create_symlink(theirs / "counter.txt", dir_ / "cnt.lnk");
    fs::create_symlink(theirs / "list.txt", dir_ / "list.lnk");
    fs::create_symlink(theirs / "next.hex", dir_ / "next.hex");
    fs::create_symlink(theirs / "new.log", dir_ / "new.lnk");
    fs::create_symlink(theirs / "kept.log", dir_ / "kept.lnk");
    fs::create_symlink(dir_ / "mine" / "counter.txt", dir_ / "mine.lnk");
    fs::create_symlink(theirs / "open.txt", dir_ / "open.lnk");
    const std::string hex = (dir_ / "next.hex").string();
    const struct {
        const char* what;
        std::string file;
        std::string why;  // empty: burned
        int id = 0;       // the ID burned
    } cases[] = {
        {"a counter", Hex("c.hex", ";BURNTIME 0x100,0x101 BINARY NEXTFILE=cnt.lnk\r\n"),
         "the counter " + (dir_ / "cnt.lnk").string() + " cannot be written (it leads to " +
             (theirs / "counter.txt").string() + ": Permission denied)"},
        {"a list", Hex("l.hex", ";BURNTIME 0x2110,0x2113 STRING EEPROM LISTFILE=list.lnk\r\n"),
         "the list " + (dir_ / "list.lnk").string() + " cannot be written (it leads to " +
             (theirs / "list.txt").string() + ": Permission denied)"},
        {"the hex file of NEXT", hex,
         "the file " + hex + ", whose NEXT counter moves on, cannot be written (it leads to " +
             (theirs / "next.hex").string() + ": Permission denied)"},
        {"a new log", Hex("n.hex", ";BURNTIME 0x100,0x101 BINARY NEXT=\"7\" LOG=new.lnk\r\n"),
         "the burn log " + (dir_ / "new.lnk").string() + " cannot be written (it leads to " +
             (theirs / "new.log").string() + ": its folder " + theirs.string() +
             " cannot be written: Permission denied)"},
        {"a log he may add to",
         Hex("k.hex", ";BURNTIME 0x100,0x101 BINARY NEXT=\"7\" LOG=kept.lnk\r\n"), "", 7},
        {"a counter he may write there",
         Hex("o.hex", ";BURNTIME 0x100,0x101 BINARY NEXTFILE=open.lnk\r\n"), "", 41},
        {"a counter in his own folder",
         Hex("m.hex", ";BURNTIME 0x100,0x101 BINARY NEXTFILE=mine.lnk\r\n"), "", 41},
    };
    qeltest::GiveToOtherUser(dir_.Path());
    fs::permissions(dir_.Path(), fs::perms(0755));
    for (const auto& entry : fs::directory_iterator(theirs)) {
        ::lchown(entry.path().c_str(), 0, 0);
        const std::string name = entry.path().filename().string();
        fs::permissions(entry.path(),
                        fs::perms(name == "kept.log" || name == "open.txt" ? 0666 : 0644));
    }
    ::lchown(theirs.c_str(), 0, 0);
    fs::permissions(theirs, fs::perms(0555));
    RunAs(*other);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(state_);
        const TRun run = Icd({"-T" + c.file, "+L"});
        if (c.why.empty()) {
            EXPECT_EQ(run.exitCode, 0) << run.err << ErrorFile();
            EXPECT_EQ(Chip().program.at(0x100), 0x3400 + c.id);
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(ErrorFile(),
                  "The ID burn of " + c.file + " was refused before programming: " + c.why + "\n");
        EXPECT_EQ(run.err.find("Connecting to ICD"), std::string::npos) << run.err;
    }
    EXPECT_EQ(ReadText(theirs / "counter.txt"), "41\r\n");
    EXPECT_EQ(ReadText(theirs / "list.txt"), "AB\r\nCD\r\n");
    EXPECT_NE(ReadText(theirs / "kept.log").find("ID value: 7"), std::string::npos);
    EXPECT_EQ(ReadText(dir_ / "mine" / "counter.txt"), "42\r\n");
    EXPECT_TRUE(fs::is_symlink(dir_ / "mine.lnk")) << "the link stays a link";
    EXPECT_EQ(ReadText(theirs / "open.txt"), "42\r\n");
    struct stat st {};
    ASSERT_EQ(::stat((theirs / "open.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u) << "written in place, it stays its owner's";
}

// A 24-bit part's words are put together by address, whichever records
// hold their bytes (records made here with their checksums: gputils writes
// no dsPIC file): a word split over two records and part of a word (the
// rest stays erased) are programmed whole. A fourth byte that is not zero
// is refused once the part is known, before the chip is touched.
TEST_F(IcdProgram, A24BitPartsWordsAreProgrammedWholeWhicheverRecordsHoldThem) {
    qeltest::ScopedEnv target("QEL_SIMICD_TARGET", "DSPIC30F2010");
    const struct {
        const char* what;
        std::string records;
        std::vector<uint8_t> flash;  // the first two words, three bytes each
    } cases[] = {
        {"one word over two records",
         Record(0, {0x11, 0x22, 0x33, 0, 0x94, 0x55}) + Record(6, {0xF8, 0}),
         {0x11, 0x22, 0x33, 0x94, 0x55, 0xF8}},
        {"part of a word", Record(0, {0x05, 0x28}), {0x05, 0x28, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    const auto flash = [&] {
        const auto chip = Chip("DSPIC30F2010");
        return std::vector<uint8_t>(chip.flash.begin(), chip.flash.begin() + 6);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(state_);
        WriteText(dir_ / "words.hex", c.records + kEnd);
        const TRun run = Icd({"-T" + (dir_ / "words.hex").string(), "+L"});
        EXPECT_EQ(run.exitCode, 0) << run.err << ErrorFile();
        EXPECT_EQ(ErrorFile(), "");
        EXPECT_EQ(flash(), c.flash);
    }
    const std::string fourth = Hex("fourth.hex", "", Record(0, {1, 2, 3, 9, 4, 5, 6, 0}) + kEnd);
    const TRun run = Icd({"-T" + fourth, "+L"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(ErrorFile(), "The file " + fourth +
                               " is not a valid Intel HEX file for the DSPIC30F2010 (Non-zero "
                               "unused byte of a 24-bit word at 0x000003): the chip was left as "
                               "it was\n");
    EXPECT_EQ(flash(), cases[1].flash) << "the chip was touched";
}

// A word's bytes are placed by address in every family, whatever the
// records' order and lengths: bytes of one word in descending order, a
// later record's byte over an earlier one's, and a byte whose word the file
// does not give whole (the rest erased) are programmed as they land.
TEST_F(IcdProgram, EveryFamilysBytesArePlacedByAddressWhateverTheirRecords) {
    const struct {
        const char* part;
        const char* what;
        std::string records;
        std::vector<uint8_t> bytes;  // the chip's first bytes, as the ICD reads them
    } cases[] = {
        {"PIC16F877A",
         "a word's bytes in descending order",
         Record(1, {0x28}) + Record(0, {0x05}),
         {0x05, 0x28}},
        {"PIC16F877A",
         "the high byte of a word alone",
         Record(1, {0x28}) + Record(2, {0x05, 0x28}),
         {0xFF, 0x28, 0x05, 0x28}},
        {"PIC18F4520",
         "a word's bytes in descending order",
         Record(1, {0x28}) + Record(0, {0x05}),
         {0x05, 0x28}},
        {"PIC18F4520",
         "a later byte over an earlier one",
         Record(0, {0x01, 0x02, 0x03, 0x04}) + Record(2, {0x09}),
         {0x01, 0x02, 0x09, 0x04}},
        {"PIC16F877A",
         "a word over two records",
         Record(0, {0x05, 0x28, 0x06}) + Record(3, {0x28}),
         {0x05, 0x28, 0x06, 0x28}},
        {"PIC16F877A",
         "records at 0 (2 bytes) and at 3 (1 byte)",
         Record(0, {0x05, 0x28}) + Record(3, {0x28}),
         {0x05, 0x28, 0xFF, 0x28}},
        {"DSPIC30F2010",
         "a word that runs into the next record",
         Record(0, {0x11, 0x22, 0x33, 0, 0x94, 0x55}) + Record(6, {0xF8, 0}),
         {0x11, 0x22, 0x33, 0x94, 0x55, 0xF8}},
        {"DSPIC30F2010",
         "two words in descending order",
         Record(4, {0x94, 0x55, 0xF8, 0}) + Record(0, {0x11, 0x22, 0x33, 0}),
         {0x11, 0x22, 0x33, 0x94, 0x55, 0xF8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.part) + ": " + c.what);
        qeltest::ScopedEnv target("QEL_SIMICD_TARGET", c.part);
        fs::remove(state_);
        WriteText(dir_ / "bytes.hex", c.records + kEnd);
        const TRun run = Icd({"-T" + (dir_ / "bytes.hex").string(), "+L"});
        EXPECT_EQ(run.exitCode, 0) << run.err << ErrorFile();
        EXPECT_EQ(ErrorFile(), "");
        const auto chip = Chip(c.part);
        std::vector<uint8_t> got;
        if (std::string(c.part) == "PIC16F877A") {
            for (size_t w = 0; w < c.bytes.size() / 2; ++w)
                got.insert(got.end(),
                           {uint8_t(chip.program.at(w)), uint8_t(chip.program.at(w) >> 8)});
        } else {
            got.assign(chip.flash.begin(), chip.flash.begin() + long(c.bytes.size()));
        }
        EXPECT_EQ(got, c.bytes);
    }
}

// A program to the last word of program memory with the user IDs after it
// (gputils made both files): the last word and the IDs adjoin in the file,
// and each memory is written whole, on the PIC16F877A and the PIC16F887,
// also where one record runs from the last word into the IDs.
TEST_F(IcdProgram, AProgramToTheLastWordAndTheIdsAfterItAreProgrammedWhole) {
    const std::string fixtures = std::string(QEL_TEST_FIXTURES) + "/pic16/";
    const std::string one = Hex(
        "one.hex", "",
        Record(0, {0x01, 0x28, 0x42, 0x30, 0x02, 0x28}) +
            Record(0x3FFE, {0x99, 0x34, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00}) + kEnd);
    const struct {
        const char* part;
        std::string file;
    } cases[] = {
        {"PIC16F877A", fixtures + "f877a_full.hex"},
        {"PIC16F877A", fixtures + "f877a_full.cof"},
        {"PIC16F887", fixtures + "f877a_full.hex"},
        {"PIC16F877A", one},
        {"PIC16F887", one},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.part) + ": " + c.file);
        qeltest::ScopedEnv target("QEL_SIMICD_TARGET", c.part);
        fs::remove(state_);
        const TRun run = Icd({"-T" + c.file, "+L"});
        EXPECT_EQ(run.exitCode, 0) << run.err << ErrorFile();
        EXPECT_EQ(ErrorFile(), "");
        const auto chip = Chip(c.part);
        EXPECT_EQ(std::vector<uint16_t>(chip.program.begin(), chip.program.begin() + 3),
                  (std::vector<uint16_t>{0x2801, 0x3042, 0x2802}));
        EXPECT_EQ(chip.program.at(0x1FFF), 0x3499);
        EXPECT_EQ(std::vector<uint16_t>(chip.config.begin(), chip.config.begin() + 4),
                  (std::vector<uint16_t>{1, 2, 3, 4}))
            << "the ID locations";
    }
}

// A program or ID word with bits beyond the core's words would be
// programmed without them and fail its verify with the old program gone:
// it is refused, naming where, before anything connects (the part from the
// file's trailer) and before the chip is touched (the part found). The
// configuration word's and the EEPROM byte's upper bits are the part's to
// drop, as before.
TEST_F(IcdProgram, AWordWiderThanTheCoresIsRefusedBeforeTheChipIsTouched) {
    const struct {
        const char* part;
        std::string records;
        std::string why;
    } cases[] = {
        {"PIC16F877A", Record(0, {0x12, 0x40}),
         "holds 0x40 at 0x0001, the upper byte of the program memory word 0x0000: bits beyond "
         "the 14 of the PIC16F877A's words"},
        {"PIC16F877A", Record(0, {0x12, 0x00}) + Record(0x4002, {0x05, 0x80}),
         "holds 0x80 at 0x4003, the upper byte of the ID locations word 0x2001: bits beyond "
         "the 14 of the PIC16F877A's words"},
        {"PIC10F200", Record(0, {0x12, 0x0A, 0x34, 0x10}),
         "holds 0x10 at 0x0003, the upper byte of the program memory word 0x0001: bits beyond "
         "the 12 of the PIC10F200's words"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        qeltest::ScopedEnv target("QEL_SIMICD_TARGET", c.part);
        {
            simicd::TSimIcd icd;
            ASSERT_TRUE(icd.AttachTarget(c.part));
            icd.Target()->State().program[0x10] = 0x0123;
            simicd::SaveStateFile(state_, icd, {c.part});
        }
        // A 12-bit part is not detected: its files name it.
        const bool detected = std::string(c.part) != "PIC10F200";
        for (const bool trailer : {true, false}) {
            if (!trailer && !detected) continue;
            const std::string file = (dir_ / "wide.hex").string();
            WriteText(file, c.records + kEnd + (trailer ? ";" + std::string(c.part) : ""));
            const TRun run = Icd({"-T" + file, "+L", "+DEBUGLOG"});
            EXPECT_EQ(run.exitCode, 1) << run.err;
            const std::string why = "The file " + file + " " + c.why;
            if (trailer) {
                EXPECT_EQ(ErrorFile(), why + ": the chip was left as it was\n");
                // Without +L it is shown.
                const TRun shown = Icd({"-T" + file});
                EXPECT_EQ(shown.exitCode, 1) << shown.err;
                EXPECT_NE(shown.err.find("ICD Error: " + why + ": the chip was left as it was\n"),
                          std::string::npos)
                    << shown.err;
                EXPECT_EQ(ReadText(base_ / "icd" / "umbolog.txt").find("Device: PC"),
                          std::string::npos)
                    << "nothing connected";
            } else {
                EXPECT_NE(ErrorFile().find(c.why), std::string::npos) << ErrorFile();
            }
            EXPECT_EQ(Chip(c.part).program.at(0x10), 0x0123) << "the chip was touched";
        }
    }
    // The configuration word's upper bits and an EEPROM byte's upper byte
    // pass as before.
    const std::string kept = Hex("kept.hex", "",
                                 Record(0, {0x12, 0x00}) + Record(0x400E, {0x72, 0xFF}) +
                                     Record(0x4200, {0x05, 0xFF}) + kEnd);
    fs::remove(state_);
    const TRun run = Icd({"-T" + kept, "+L"});
    EXPECT_EQ(run.exitCode, 0) << run.err << ErrorFile();
    EXPECT_EQ(Chip().program.at(0), 0x0012);
    EXPECT_EQ(Chip().eeprom.at(0), 0x05);
}

// A 24-bit part's program is its words' three data bytes: a file whose
// program records hold only the unused fourth byte of a word holds no
// program, and is refused once the part is known, before the chip is
// touched, beside configuration words as alone.
TEST_F(IcdProgram, A24BitFileWhoseProgramIsOnlyFourthBytesIsRefused) {
    qeltest::ScopedEnv target("QEL_SIMICD_TARGET", "DSPIC30F2010");
    const std::string earlier = (dir_ / "earlier.hex").string();
    WriteText(earlier, Record(0, {0x11, 0x22, 0x33, 0}) + kEnd);
    ASSERT_EQ(Icd({"-T" + earlier, "+L"}).exitCode, 0) << ErrorFile();
    const std::string config = ":020000040000FA\r\n" + Record(3, {0}) + ":0200000401F009\r\n" +
                               Record(0, {0x0F, 0xC3, 0, 0}) + kEnd;
    const struct {
        const char* what;
        std::string file;
        std::string why;
    } cases[] = {
        {"beside configuration", config,
         "holds no program for the DSPIC30F2010: nothing in its program memory 0x0000-0x3FFF"},
        {"alone", Record(7, {0}) + kEnd,
         "holds no data for the DSPIC30F2010 (program memory 0x0000-0x3FFF, data EEPROM "
         "0xFFF800-0xFFFFFF, ID locations 0x1000000-0x1000B7F, configuration "
         "0x1F00000-0x1F0001B)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = (dir_ / "fourth.hex").string();
        WriteText(file, c.file);
        const TRun run = Icd({"-T" + file, "+L"});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(ErrorFile(),
                  "The file " + file + " " + c.why + ": the chip was left as it was\n");
        const auto chip = Chip("DSPIC30F2010");
        EXPECT_EQ(std::vector<uint8_t>(chip.flash.begin(), chip.flash.begin() + 3),
                  (std::vector<uint8_t>{0x11, 0x22, 0x33}))
            << "the chip was touched";
    }
}

// A COFF file programs the chip as the HEX file the same program makes:
// its program, IDs, configuration (a PIC18's CONFIG directive puts its
// bytes in sections of data for program memory, not of code) and data
// EEPROM. gputils made both files of each pair.
TEST_F(IcdProgram, ACoffFileProgramsTheChipAsItsHexFileDoes) {
    const std::string fixtures = QEL_TEST_FIXTURES;
    const struct {
        const char* part;
        std::string coff, hex;
    } cases[] = {
        {"PIC16F877A", fixtures + "/pic16/f877a.cof", fixtures + "/pic16/f877a.hex"},
        {"PIC18F4520", fixtures + "/pic18/f4520_linked.cof", fixtures + "/pic18/f4520.hex"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        qeltest::ScopedEnv target("QEL_SIMICD_TARGET", c.part);
        std::vector<simicd::TTargetState> chips;
        for (const std::string& file : {c.hex, c.coff}) {
            fs::remove(state_);
            const TRun run = Icd({"-T" + file, "+L"});
            ASSERT_EQ(run.exitCode, 0) << file << "\n" << run.err << ErrorFile();
            chips.push_back(Chip(c.part));
        }
        const auto& hex = chips[0];
        const auto& coff = chips[1];
        EXPECT_EQ(coff.program, hex.program);
        EXPECT_EQ(coff.config, hex.config) << "a 14-bit part's IDs and configuration";
        EXPECT_EQ(coff.flash, hex.flash);
        EXPECT_EQ(coff.test, hex.test) << "a PIC18's IDs";
        EXPECT_EQ(coff.fuses, hex.fuses) << "a PIC18's configuration";
        EXPECT_EQ(coff.eeprom, hex.eeprom);
    }
}

// A dsPIC program of a realistic size, with its configuration and data
// EEPROM, is programmed and read back whole through both builds of the
// driver: packets hold whole 24-bit words also where the ICD reports no
// packet size, and the data EEPROM is written where the part keeps it.
TEST_F(IcdProgram, ADsPicProgramOfRealisticSizeIsProgrammedAndReadBackWhole) {
    constexpr uint32_t kWords = 300;
    const auto word = [](uint32_t w) { return (w * 0x010203 + 0x123) & 0xFFFFFF; };
    std::string program = ":020000040000FA\r\n", records;
    for (uint32_t w = 0; w < kWords; w += 4) {
        std::vector<uint8_t> data;
        for (uint32_t k = w; k < w + 4; ++k)
            data.insert(data.end(),
                        {uint8_t(word(k)), uint8_t(word(k) >> 8), uint8_t(word(k) >> 16), 0});
        program += Record(uint16_t(w * 4), data);
    }
    const std::string file = (dir_ / "big.hex").string();
    // The data EEPROM at 0xFFF800, two words; the first configuration word.
    WriteText(file, program + qeltest::HexRecord(4, 0, {0x00, 0xFF}) +
                        Record(0xF800, {0x11, 0x22, 0, 0, 0x33, 0x44, 0, 0}) +
                        qeltest::HexRecord(4, 0, {0x01, 0xF0}) + Record(0, {0x0F, 0xC3, 0, 0}) +
                        kEnd);
    qeltest::ScopedEnv target("QEL_SIMICD_TARGET", "DSPIC30F2010");
    fs::create_directories(dir_ / "home");
    for (const bool usb : {true, false}) {
        SCOPED_TRACE(usb ? "USB" : "serial");
        qeltest::ScopedEnv noUsb("QEL_FTD2XX",
                                 usb ? qeltest::Ftd2xxStandIn() : (dir_ / "none.so").string());
        qeltest::ScopedEnv ports("QEL_SERIAL_PORTS", "3=icd");
        WriteText(dir_ / "home" / "qel.ini", std::string("[qelform]\r\nuserini=1\r\n") +
                                                 (usb ? "" : "[ZER-IZIVUR]\r\nPORT=COM3\r\n"));
        fs::remove(state_);
        const TRun run = Icd({usb ? "+U" : "+S", "-T" + file, "+L"}, false);
        ASSERT_EQ(run.exitCode, 0) << run.err << ErrorFile();
        const auto chip = Chip("DSPIC30F2010");
        for (uint32_t w = 0; w < kWords; ++w)
            ASSERT_EQ(chip.flash.at(3 * w) | chip.flash.at(3 * w + 1) << 8 |
                          chip.flash.at(3 * w + 2) << 16,
                      int(word(w)))
                << "word " << w;
        EXPECT_EQ(chip.flash.at(3 * kWords), 0xFF) << "written past the program";
        EXPECT_EQ(std::vector<uint8_t>(chip.eeprom.end() - 1024, chip.eeprom.end() - 1020),
                  (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
        EXPECT_EQ(std::vector<uint8_t>(chip.fuses.begin(), chip.fuses.begin() + 2),
                  (std::vector<uint8_t>{0x0F, 0xC3}));
        const fs::path read = dir_ / "read.hex";
        fs::remove(read);
        const TRun back = Icd({usb ? "+U" : "+S", "/RA" + read.string(), "+L"}, false);
        ASSERT_EQ(back.exitCode, 0) << back.err << ErrorFile();
        // The read-back holds the program's records as the file does.
        const std::string text = ReadText(read);
        for (size_t at = 0; at < program.size(); at = program.find("\r\n", at) + 2) {
            const std::string line = program.substr(at, program.find("\r\n", at) - at);
            EXPECT_NE(text.find(line), std::string::npos) << line << " was not read back";
        }
    }
}

// A data EEPROM word holds fewer bytes than the file gives it: a dsPIC's is
// 16 bits (its upper two file bytes hold nothing and read as 0), a 14-bit
// part's is one byte of two. A word given short or with those bytes not 0,
// and a dsPIC configuration word with its unimplemented upper byte set,
// are programmed as the file says and verify.
TEST_F(IcdProgram, BytesADataEepromWordDoesNotHoldNeverFailTheVerify) {
    const std::string dsProgram =
        qeltest::HexRecord(4, 0, {0, 0}) + Record(0, {0x11, 0x22, 0x33, 0});
    const std::string dsEeprom = qeltest::HexRecord(4, 0, {0x00, 0xFF});
    const struct {
        const char* part;
        const char* what;
        std::string records;
        std::vector<uint8_t> eeprom;  // the first bytes of the part's data EEPROM
    } cases[] = {
        {"DSPIC30F2010",
         "two bytes",
         dsProgram + dsEeprom + Record(0xF800, {0x33, 0x44}),
         {0x33, 0x44}},
        {"DSPIC30F2010", "one byte", dsProgram + dsEeprom + Record(0xF800, {0x33}), {0x33, 0xFF}},
        {"DSPIC30F2010",
         "three bytes ending FF",
         dsProgram + dsEeprom + Record(0xF800, {0x33, 0x44, 0xFF}),
         {0x33, 0x44}},
        {"DSPIC30F2010",
         "an upper byte AB, then a word short",
         dsProgram + dsEeprom + Record(0xF800, {0x33, 0x44, 0xAB, 0, 0x55}),
         {0x33, 0x44, 0x55, 0xFF}},
        {"DSPIC30F2010",
         "the configuration's upper byte set",
         dsProgram + qeltest::HexRecord(4, 0, {0x01, 0xF0}) + Record(0, {0x0F, 0xC3, 0xAB, 0}),
         {0xFF, 0xFF}},
        {"PIC16F877A",
         "high bytes set",
         Record(0, {0, 0x30}) + Record(0x4200, {0x33, 0xAB, 0x44, 0xFF}),
         {0x33, 0x44}},
        {"PIC18F452",
         "bytes",
         Record(0, {0, 0xEF, 0, 0xF0}) + qeltest::HexRecord(4, 0, {0x00, 0xF0}) +
             Record(0, {0x33, 0x44}),
         {0x33, 0x44}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.part) + ": " + c.what);
        qeltest::ScopedEnv target("QEL_SIMICD_TARGET", c.part);
        fs::remove(state_);
        WriteText(dir_ / "ee.hex", c.records + kEnd);
        const TRun run = Icd({"-T" + (dir_ / "ee.hex").string(), "+L"});
        EXPECT_EQ(run.exitCode, 0) << run.err << ErrorFile();
        EXPECT_EQ(ErrorFile(), "");
        const auto chip = Chip(c.part);
        // A dsPIC's data EEPROM ends where program space reads it.
        const auto first = std::string(c.part).starts_with("DSPIC") ? chip.eeprom.end() - 1024
                                                                    : chip.eeprom.begin();
        EXPECT_EQ(std::vector<uint8_t>(first, first + ptrdiff_t(c.eeprom.size())), c.eeprom);
    }
}

// A read of the data EEPROM that could hold nothing (a part without one, a
// 24-bit part whose EEPROM is not read back) is said, writes no file and
// ends with exit code 1; a part's EEPROM is read as ever.
TEST_F(IcdProgram, ADataEepromReadThatCouldHoldNothingIsRefused) {
    const struct {
        const char* part;
        std::string said;  // empty: read
    } cases[] = {
        {"DSPIC33FJ128GP7", "The DSPIC33FJ128GP7 has no data EEPROM: nothing was read"},
        {"DSPIC30F2010",
         "The data EEPROM of the DSPIC30F2010 cannot be read back: nothing was read"},
        {"PIC18F452", ""},
    };
    const fs::path ee = dir_ / "ee.hex";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        qeltest::ScopedEnv target("QEL_SIMICD_TARGET", c.part);
        fs::remove(state_);
        fs::remove(ee);
        const TRun run = Icd({"/RD" + ee.string(), "+L"});
        if (c.said.empty()) {
            EXPECT_EQ(run.exitCode, 0) << run.err << ErrorFile();
            EXPECT_NE(ReadText(ee).find(":0200000400F00A"), std::string::npos) << "no EEPROM";
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(ErrorFile(), c.said + "\n");
        EXPECT_EQ(run.err.find("read to the supplied file"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(ee));
    }
    // Through a link that leads where nothing is yet: the file made for the
    // read goes again, and the link stays as the user made it.
    qeltest::ScopedEnv target("QEL_SIMICD_TARGET", "DSPIC33FJ128GP7");
    fs::remove(state_);
    fs::create_symlink("ee3.hex", dir_ / "ee.lnk");
    const TRun run = Icd({"/RD" + (dir_ / "ee.lnk").string(), "+L"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(ErrorFile(), std::string(cases[0].said) + "\n");
    EXPECT_TRUE(fs::is_symlink(dir_ / "ee.lnk"));
    EXPECT_FALSE(fs::exists(dir_ / "ee3.hex"));
}

// Started as root with a user's HOME (sudo -E, to reach a USB ICD), icd
// leaves every file it makes in his home his: the burn log, the hex file's
// NEXT line, the read-backs, error.txt and the link log of an install in his
// home, the settings, and a log or read-back made where a link of his leads;
// his next burn and read-back, as himself, work.
TEST_F(IcdProgram, FilesRootMakesInTheUsersHomeAreHis) {
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes files for another user";
    const auto other = qeltest::OtherUserCommand();
    if (!other) GTEST_SKIP() << "no setpriv to run as another user";
    const fs::path home = dir_ / "home";
    const fs::path install = home / "qel";
    fs::create_directories(install);
    // An install of his own holds its files, not links to the build's.
    fs::copy(base_, install, fs::copy_options::recursive);
    fs::create_directories(home / "work" / "sub");
    fs::create_directories(dir_ / "run");
    const std::string burn = (home / "work" / "blink.hex").string();
    WriteText(burn, ";$\r\n\r\n;BURNTIME 0x100,0x101 BINARY NEXT=\"7\" LOG=burnl.log\r\n" +
                        ReadText(kFixture));
    // Links that lead where nothing is yet: what is made is made there.
    fs::create_symlink("burn.log", home / "work" / "burnl.log");
    fs::create_symlink("sub/rb.hex", home / "work" / "rbl.hex");
    fs::create_symlink(home / "work" / "sub" / "ee2.hex", home / "work" / "eel.hex");
    qeltest::GiveToOtherUser(home);
    qeltest::GiveToOtherUser(dir_ / "run");
    fs::permissions(dir_.Path(), fs::perms(0755));
    base_ = install;
    const std::vector<std::vector<std::string>> runs = {
        {"-T" + burn, "+L", "+DEBUGLOG"},
        {"/RA" + (home / "work" / "out.hex").string(), "+L"},
        {"/RD" + (home / "work" / "ee.hex").string(), "+L"},
        {"/RA" + (home / "work" / "rbl.hex").string(), "+L"},
        {"/RD" + (home / "work" / "eel.hex").string(), "+L"},
    };
    for (const auto& args : runs) {
        const TRun run = Icd(args);
        EXPECT_EQ(run.exitCode, 0) << args.front() << "\n" << run.err << ErrorFile();
    }
    for (const char* link : {"burnl.log", "rbl.hex", "eel.hex"})
        EXPECT_TRUE(fs::is_symlink(home / "work" / link)) << link << ": the link stays a link";
    std::string roots;
    for (const auto& e : fs::recursive_directory_iterator(home)) {
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) == 0 && st.st_uid != qeltest::kOtherId)
            roots += e.path().string() + "\n";
    }
    EXPECT_EQ(roots, "") << "root's in the user's home";
    for (const char* made : {"work/burn.log", "work/out.hex", "work/ee.hex", "work/sub/rb.hex",
                             "work/sub/ee2.hex", "qel/icd/error.txt", "qel/icd/umbolog.txt"})
        EXPECT_TRUE(fs::exists(home / made)) << made;

    // The simulated ICD's state is the hardware's, not a file of the tools.
    ::chown(dir_.Path().c_str(), qeltest::kOtherId, qeltest::kOtherId);
    ::chown(state_.c_str(), qeltest::kOtherId, qeltest::kOtherId);
    RunAs(*other);
    for (const auto& args : runs) {
        const TRun run = Icd(args);
        EXPECT_EQ(run.exitCode, 0) << args.front() << "\n" << run.err << ErrorFile();
    }
    EXPECT_NE(ReadText(home / "work" / "burn.log").find("ID value: 8"), std::string::npos);
    EXPECT_EQ(Chip().program.at(0x100), 0x3408);
}

TEST_F(IcdProgram, AnEepromIdAtTheAddressesHexFilesUseIsBurned) {
    const std::string file =
        Hex("ee.hex", ";BURNTIME 0x2110,0x2113 STRING EEPROM NEXT=\"42\" LOG=\"burn.log\"\r\n");
    const TRun run = Icd({"-T" + file, "+L"});
    ASSERT_EQ(run.exitCode, 0) << run.err << ErrorFile();
    EXPECT_EQ(ErrorFile(), "");
    const auto chip = Chip();
    EXPECT_EQ(std::string(chip.eeprom.begin() + 0x10, chip.eeprom.begin() + 0x14), "0042");
    EXPECT_EQ(std::string(chip.eeprom.begin(), chip.eeprom.begin() + 6), "EEPROM")
        << "the file's own EEPROM bytes";
    EXPECT_NE(ReadText(file).find("NEXT=\"43\""), std::string::npos);
}

// Without a display as in the window, a chip is logged and counted only
// when it verifies: a good one is, a faulty one (a program word that does
// not take what is written) fails its verify with exit code 1 and leaves
// the counter and the log as they were; a 24-bit part's program memory,
// which takes no ID, is refused before anything connects.
TEST_F(IcdProgram, WithoutADisplayOnlyAChipThatVerifiesIsLoggedAndCounted) {
    const std::string dsPic = Record(0, {0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66, 0}) + kEnd;
    const struct {
        const char* what;
        const char* chip;
        const char* worn;  // "" none
        std::string file;
        bool counted;
        std::string said;  // in error.txt; "" when counted
    } rows[] = {
        {"a good chip", "PIC16F877A", "",
         Hex("good.hex", ";BURNTIME 0x100,0x101 BINARY NEXT=\"7\" LOG=\"good.log\"\r\n"), true, ""},
        {"a faulty chip", "PIC16F877A", "0x100",
         Hex("faulty.hex", ";BURNTIME 0x100,0x101 BINARY NEXT=\"7\" LOG=\"faulty.log\"\r\n"), false,
         "Verification failed: program memory differs at 0100 (expected 3407, read 3FFF); its ID "
         "7 was neither logged nor counted"},
        {"a 24-bit part's program memory", "DSPIC30F2010", "",
         Hex("wide.hex",
             ";DSPIC30F2010\r\n;BURNTIME 0x100,0x101 BINARY NEXT=\"7\" "
             "LOG=\"wide.log\"\r\n",
             dsPic),
         false,
         "the DSPIC30F2010's program memory holds 24-bit instruction words, in which the ID burn "
         "writes no ID"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        fs::remove(state_);
        qeltest::ScopedEnv chip("QEL_SIMICD_TARGET", r.chip);
        std::optional<qeltest::ScopedEnv> worn;
        if (*r.worn) worn.emplace("QEL_SIMICD_WORN_WORD", r.worn);
        const TRun run = Icd({"-T" + r.file, "+L"});
        EXPECT_EQ(run.exitCode, r.counted ? 0 : 1) << run.err << ErrorFile();
        const fs::path log = fs::path(r.file).replace_extension(".log");
        EXPECT_EQ(fs::exists(log), r.counted);
        EXPECT_NE(ReadText(r.file).find(r.counted ? "NEXT=\"8\"" : "NEXT=\"7\""),
                  std::string::npos);
        if (r.counted) {
            EXPECT_NE(ReadText(log).find("\t" + r.file + "\tID value: 7"), std::string::npos);
            EXPECT_EQ(Chip().program.at(0x100), 0x3407);
        } else {
            EXPECT_NE(ErrorFile().find(r.said), std::string::npos) << ErrorFile();
        }
    }
    const auto flash = Chip("DSPIC30F2010").flash;
    EXPECT_EQ(std::count(flash.begin(), flash.end(), 0xFF), std::ssize(flash))
        << "the 24-bit part was written";
}

// A hex file whose NEXT counter moves on, and a counter file, each with a
// second name (a hard link in another folder): every name shows the next
// value after a burn, not only the one icd was given.
TEST_F(IcdProgram, ACounterOfTwoNamesMovesOnUnderBoth) {
    const fs::path deploy = dir_ / "deploy";
    fs::create_directories(deploy);
    const std::string next = Hex("next.hex", ";BURNTIME 0x100,0x101 BINARY NEXT=\"7\"\r\n");
    WriteText(dir_ / "count.txt", "41\r\n");
    const std::string counted =
        Hex("counted.hex", ";BURNTIME 0x100,0x101 BINARY NEXTFILE=count.txt\r\n");
    fs::create_hard_link(next, deploy / "next.hex");
    fs::create_hard_link(dir_ / "count.txt", deploy / "count.txt");
    for (const std::string& file : {next, counted}) {
        const TRun run = Icd({"-T" + file, "+L"});
        ASSERT_EQ(run.exitCode, 0) << file << "\n" << run.err << ErrorFile();
    }
    EXPECT_NE(ReadText(deploy / "next.hex").find("NEXT=\"8\""), std::string::npos)
        << ReadText(deploy / "next.hex");
    EXPECT_EQ(ReadText(deploy / "next.hex"), ReadText(next));
    EXPECT_EQ(ReadText(deploy / "count.txt"), "42\r\n");
    EXPECT_EQ(fs::hard_link_count(dir_ / "count.txt"), 2u) << "one file still";
    EXPECT_EQ(fs::hard_link_count(next), 2u);
}

TEST_F(IcdProgram, TheUsbBuildKeepsToItsOwnPortOnAMachineWithComPorts) {
    // A COM port is listed beside the USB device. The USB build's section
    // must not take it: read as a device index it names no device, and the
    // run after would not connect.
    qeltest::ScopedEnv ports("QEL_SERIAL_PORTS", "1=loopback");
    const fs::path ini = base_ / "zorvu" / "qel.ini";
    auto port = [&] {
        const std::string text = ReadText(ini);
        const size_t at = text.find("PORT=");
        return at == std::string::npos
                   ? std::string()
                   : text.substr(at + 5, text.find_first_of("\r\n", at) - at - 5);
    };
    const TRun download = Icd({"-T" + kFixture, "+L"});
    ASSERT_EQ(download.exitCode, 0) << download.err;
    EXPECT_EQ(port(), "ZUV Umbo40");
    const TRun read = Icd({"/RA" + (dir_ / "read.hex").string()});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(port(), "ZUV Umbo40");
}

// A file's kind is its name's extension: a good COFF file in a folder named
// like a hex file programs the chip, and a damaged one there is called a
// damaged COFF file.
TEST_F(IcdProgram, AFilesKindComesFromItsOwnNameNotItsFolders) {
    const std::string cof = std::string(QEL_TEST_FIXTURES) + "/pic16/f877a.cof";
    for (const char* folder : {"my.hexfiles", "v1.obj"}) {
        SCOPED_TRACE(folder);
        fs::create_directories(dir_ / folder);
        const fs::path good = dir_ / folder / "f877a.cof";
        fs::copy_file(cof, good, fs::copy_options::overwrite_existing);
        const TRun run = Icd({"-T" + good.string(), "+L"});
        EXPECT_EQ(run.exitCode, 0) << run.err << ErrorFile();
        EXPECT_EQ(Chip().program.at(0x0010), 0x3055) << "the COFF file's program";

        const fs::path damaged = dir_ / folder / "damaged.cof";
        WriteText(damaged, std::string(200, 'x'));
        const TRun refused = Icd({"-T" + damaged.string(), "+L"});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(ErrorFile(), "The file " + damaged.string() +
                                   " is not a valid COFF file (Coff file '" + damaged.string() +
                                   "' does not appear to be a valid COFF file.): the chip was left "
                                   "as it was\n");
    }
    // And a hex file in a folder named like a COFF file is a hex file.
    fs::create_directories(dir_ / "out.cof");
    fs::copy_file(kFixture, dir_ / "out.cof" / "blink.hex");
    const TRun hex = Icd({"-T" + (dir_ / "out.cof" / "blink.hex").string(), "+L"});
    EXPECT_EQ(hex.exitCode, 0) << hex.err << ErrorFile();
}

// A COFF file built for another part is refused before the chip is erased,
// naming both parts: the chip keeps its program.
TEST_F(IcdProgram, ACoffFileForAnotherPartIsNotProgrammed) {
    {
        simicd::TSimIcd icd;
        ASSERT_TRUE(icd.AttachTarget("PIC16F877A"));
        icd.Target()->State().program[0x10] = 0x1234;
        simicd::SaveStateFile(state_, icd, {"PIC16F877A"});
    }
    const std::string p18 = std::string(QEL_TEST_FIXTURES) + "/coff/p18.cof";
    const TRun run = Icd({"-T" + p18, "+L"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(ErrorFile(),
              "The detected target name: PIC16F877A does not match the code's target: "
              "PIC18F452. A COFF file is programmed only into the part it was built for: " +
                  p18 + " was not programmed, and the chip was left as it was\n");
    EXPECT_EQ(Chip().program.at(0x10), 0x1234) << "the chip was touched";
}

// The forms users' scripts hold work as written: an option's letters and
// the file right after them ("/RAout.hex", "/RDee.hex", "/Tblink.hex"), or
// any path there. A place is never cut into an option and a file: a
// parameter that could also name one (an existing file, a path below an
// existing first folder) is refused naming both readings, and nothing is
// connected, programmed or written. Every form icd gives is taken as given.
TEST_F(IcdProgram, AnOptionTakesTheFileAfterItAndAPlaceIsNeverCut) {
    WriteText(dir_ / "-Tthere.hex", ReadText(kFixture));
    const std::string below = "/tmp/qeltest-none/x.hex";
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> said;
    } refused[] = {
        {{"/T", "/test-qeltest.hex"},
         {"The parameter /T names no file, and the next one, /test-qeltest.hex, is not taken as "
          "its file",
          "give -T/test-qeltest.hex"}},
        {{"/RD", "/rd-qeltest/x.hex"}, {"give /RD/rd-qeltest/x.hex"}},
        {{"/RA", "out2.hex"}, {"give /RAout2.hex"}},
        // Below /tmp, which is there: never /T and "mp/...".
        {{below},
         {"The parameter " + below + " reads two ways: as the path " + below +
          ", or as /t with the file mp/qeltest-none/x.hex. It was refused and nothing was done: "
          "give -T" +
          below + " for the first, -T./mp/qeltest-none/x.hex for the second"}},
        {{"-Tthere.hex"},
         {"The parameter -Tthere.hex reads two ways: as the path -Tthere.hex, or as -T with the "
          "file there.hex. It was refused and nothing was done: give -T-Tthere.hex for the "
          "first, -T./there.hex for the second"}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.args.back());
        const TRun run = Icd(c.args);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        for (const auto& text : c.said) EXPECT_NE(run.err.find(text), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(state_)) << "something was connected";
    }
    EXPECT_FALSE(fs::exists(dir_ / "there.hex"));

    // The forms that read one way, the form advised above among them.
    fs::create_directories(dir_ / "sub");
    fs::copy_file(kFixture, dir_ / "sub" / "x.hex");
    fs::copy_file(kFixture, dir_ / "x.hex");
    fs::copy_file(kFixture, dir_ / "blink.hex");
    for (const char* download : {"/Tblink.hex", "\\Tblink.hex", "/Tsub/x.hex", "/T./x.hex",
                                 "-Tsub/x.hex", "-T-Tthere.hex"}) {
        const TRun run = Icd({download, "+L"});
        EXPECT_EQ(run.exitCode, 0) << download << "\n" << run.err << ErrorFile();
    }
    for (const char* read :
         {"/RAout.hex", "/RAout2.hex", "/RDee.hex", "/RAsub/out.hex", "/RDsub/d.hex"}) {
        const TRun run = Icd({read, "+L"});
        EXPECT_EQ(run.exitCode, 0) << read << "\n" << run.err << ErrorFile();
        EXPECT_TRUE(fs::exists(dir_ / (read + 3))) << read;
    }

    // Two download files, and a read-back beside them: the ones not used
    // are named.
    const TRun both = Icd({"-Tsub/none.hex", "-Tsub/x.hex", "/RAsub/r.hex"});
    EXPECT_EQ(both.exitCode, 0) << both.err;
    EXPECT_NE(both.err.find("The parameter -Tsub/none.hex was not used: the later -Tsub/x.hex "
                            "replaces it"),
              std::string::npos)
        << both.err;
    EXPECT_NE(both.err.find("The parameter /RAsub/r.hex was not used: only the download "
                            "(-Tsub/x.hex) runs"),
              std::string::npos)
        << both.err;
    EXPECT_FALSE(fs::exists(dir_ / "sub" / "r.hex"));
}

// Blanks alone after an option (a script's "/RD $F" with F empty), in its
// parameter or as the next one (`icd /RD "$F"`), name no file, as the
// option's letters alone do: the run goes as it goes for them, each is
// named so that its blanks show, no "./" form is advised, and no file
// named by blanks is read or written.
TEST_F(IcdProgram, BlanksAfterAnOptionNameNoFile) {
    const TRun bare = Icd({"/RD"});
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> said;
    } cases[] = {
        {{"/RD "}, {"The parameter \"/RD \" names no file"}},
        {{"/ra  "}, {"The parameter \"/ra  \" names no file"}},
        {{"-T "}, {"The parameter \"-T \" names no file"}},
        {{"/T\t"}, {"The parameter \"/T\t\" names no file"}},
        {{"\\T "}, {"The parameter \"\\T \" names no file"}},
        {{"/RA", " "},
         {"The parameter /RA names no file",
          "The parameter \" \" holds blanks alone and names nothing; it was ignored"}},
        {{"-T", "  "},
         {"The parameter -T names no file",
          "The parameter \"  \" holds blanks alone and names nothing; it was ignored"}},
        {{"/RD", "\t"}, {"The parameter \"\t\" holds blanks alone and names nothing"}},
        {{"/RA", ""},
         {"The parameter /RA names no file",
          "The parameter \"\" is empty and names nothing; it was ignored"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said.front());
        const TRun run = Icd(c.args);
        EXPECT_EQ(run.exitCode, bare.exitCode) << run.err;
        for (const std::string& said : c.said)
            EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("not taken as its file"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("./"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(state_)) << "something was connected";
    }
    const TRun next = Icd({"/RD ", "ee.hex"});
    EXPECT_EQ(next.exitCode, 1) << next.err;
    EXPECT_NE(next.err.find("The parameter \"/RD \" names no file, and the next one, ee.hex, is "
                            "not taken as its file"),
              std::string::npos)
        << next.err;
    EXPECT_NE(next.err.find("give /RDee.hex"), std::string::npos) << next.err;
    EXPECT_FALSE(fs::exists(state_)) << "something was connected";
    for (const auto& e : fs::directory_iterator(dir_.Path()))
        EXPECT_NE(e.path().filename().string().find_first_not_of(" \t"), std::string::npos)
            << "a file named by blanks was written";
}

// A name that holds a blank: what icd advises for an option given apart
// from it is quoted, and typed into a shell as given it programs the chip
// or reads it into that file. A name given apart that begins with a blank
// is advised as it is where it is there, else without its blanks, saying
// so. One parameter that holds the option, blanks and a name (a script's
// "/RA $F") names that file, never one whose name begins with a blank.
TEST_F(IcdProgram, WhatIcdAdvisesForANameWithABlankIsTypedAsGiven) {
    fs::create_directories(dir_ / "sub dir");
    fs::copy_file(kFixture, dir_ / "sub dir" / "blink.hex");
    fs::copy_file(kFixture, dir_ / "blink.hex");
    const struct {
        std::vector<std::string> args;
        std::string advice;
        fs::path made;  // the file the advice reads the chip into
    } cases[] = {
        {{"/RA", "my out.hex"}, "'/RAmy out.hex'", dir_ / "my out.hex"},
        {{"-T", "sub dir/blink.hex"}, "'-Tsub dir/blink.hex'", {}},
        // The blanks before a name given apart are no part of it.
        {{"/RA", "  lead.hex"},
         "/RAlead.hex (the blanks it begins with are no part of the name: no file of the name "
         "with them is there)",
         dir_ / "lead.hex"},
        // A name that truly begins with a blank, where it is there, is the
        // one advised.
        {{"-T", " only.hex"}, "'-T./ only.hex'", {}},
    };
    fs::copy_file(kFixture, dir_ / " only.hex");
    const std::string icd = (base_ / "icd" / "icd").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.advice);
        fs::remove(state_);
        const TRun refused = Icd(c.args);
        EXPECT_EQ(refused.exitCode, 1) << refused.err;
        EXPECT_NE(refused.err.find("nothing was done: give " + c.advice + "\n"), std::string::npos)
            << refused.err;
        EXPECT_FALSE(fs::exists(state_)) << "something was connected";
        const std::string typedAdvice = c.advice.substr(0, c.advice.find(" ("));
        const TRun typed =
            qeltest::RunProgram({"/bin/sh", "-c", "'" + icd + "' +U " + typedAdvice + " +L"},
                                dir_.Path(), std::chrono::seconds(120));
        EXPECT_EQ(typed.exitCode, 0) << typed.err << ErrorFile();
        EXPECT_EQ(ErrorFile(), "");
        if (!c.made.empty()) {
            EXPECT_NE(ReadText(c.made).find(":00000001FF"), std::string::npos);
        }
    }
    EXPECT_FALSE(fs::exists(dir_ / "my"));

    for (const std::string p :
         {"/RA out.hex", "/ra\t out2.hex", "-T blink.hex", "/T  sub dir/blink.hex"}) {
        SCOPED_TRACE(p);
        const TRun run = Icd({p, "+L"});
        EXPECT_EQ(run.exitCode, 0) << run.err << ErrorFile();
        EXPECT_EQ(ErrorFile(), "");
    }
    EXPECT_TRUE(fs::exists(dir_ / "out.hex"));
    EXPECT_TRUE(fs::exists(dir_ / "out2.hex"));
    for (const auto& e : fs::directory_iterator(dir_.Path())) {
        if (e.path().filename() == " only.hex") continue;
        EXPECT_NE(e.path().filename().string().find_first_of(" \t"), 0u)
            << "a file whose name begins with a blank was written: " << e.path();
    }
}

// A part that cannot be detected (no device ID, its name written in any
// case): without a display the question to assign it is answered No, and
// nobody is there to assign it or to say to program another part that
// detection finds. So a file that names such a part is refused, naming
// the true reason: no chip detected, or the chip attached is another part
// (a COFF file too). A file that names no part, on a chip that cannot be
// detected, keeps the driver's reason and the firmware advice, and is told
// that a part without a device ID is assigned in icd's window; so is a
// read-back (/RA, /RD) of such a chip, which leaves no file. The chip is
// left as it was.
TEST_F(IcdProgram, AnUndetectablePartWithoutADisplayIsRefusedForItsOwnReason) {
    const std::string f10f200 = std::string(QEL_TEST_FIXTURES) + "/pic16/f10f200";
    const std::string named = Hex("n10f200.hex", ";PIC10F200\r\n", ReadText(f10f200 + ".hex"));
    const std::string c74 = Hex("c74.hex", ";PIC16C74\r\n", ReadText(f10f200 + ".hex"));
    const std::string plain = Hex("plain.hex", "", ReadText(f10f200 + ".hex"));
    // Compilers write the part's name in upper case; a line in any case
    // names the same part.
    const std::string lower = Hex("l10f200.hex", ";pic10f200\r\n", ReadText(f10f200 + ".hex"));
    const std::string mixed = Hex("m10f200.hex", ";Pic10F200\r\n", ReadText(f10f200 + ".hex"));
    const std::string coff = f10f200 + ".cof";
    const std::string assign =
        "The code's target cannot be automatically detected. Would you like to assign the "
        "device?\n";
    const std::string notAssigned =
        " cannot be detected automatically, so it is assigned in icd's window, and without a "
        "display there is none";
    const std::string left = " was not programmed, and the chip was left as it was";
    const std::string firmware =
        "ICD Error: Could not detect target chip\n\nTarget detection problems may be due to "
        "the ICD firmware not supporting\n";
    const std::string noId =
        "\n\nA part without a device ID (the PIC10F200, PIC10F202, PIC10F204, PIC10F206, "
        "PIC12F508, PIC12F509, PIC12F510, PIC16F505, PIC16F506, PIC16F54, PIC16F57, PIC16F59, "
        "PIC16F83 or PIC16F84, or any part with a C after its PIC, such as the PIC16C74) cannot "
        "be detected: it is assigned in icd's window, and without a display there is none.\n";
    const std::string back = (dir_ / "back.hex").string();
    const std::string notFound = "ICD Error: Could not detect";
    const struct {
        const char* chip;
        std::string file;
        std::vector<std::string> said;
        const char* option = "-T";
    } cases[] = {
        {"PIC16F877A",
         named,
         {assign, "ICD Error: The code's target PIC10F200" + notAssigned +
                      "; the chip attached is a PIC16F877A, another part: " + named + left + "\n"}},
        {"PIC16F877A",
         c74,
         {assign, "ICD Error: The code's target PIC16C74" + notAssigned +
                      "; the chip attached is a PIC16F877A, another part: " + c74 + left + "\n"}},
        {"PIC16F877A",
         coff,
         {assign, "ICD Error: The code's target PIC10F200" + notAssigned +
                      "; the chip attached is a PIC16F877A, another part: " + coff + left + "\n"}},
        {"PIC10F200",
         named,
         {assign, "ICD Error: The code's target PIC10F200" + notAssigned + ": " + named + left +
                      ". Start icd with a display and answer Yes to assign the device\n"}},
        {"PIC16F877A",
         lower,
         {assign, "ICD Error: The code's target pic10f200" + notAssigned +
                      "; the chip attached is a PIC16F877A, another part: " + lower + left + "\n"}},
        {"PIC10F200",
         mixed,
         {assign, "ICD Error: The code's target Pic10F200" + notAssigned + ": " + mixed + left +
                      ". Start icd with a display and answer Yes to assign the device\n"}},
        {"PIC10F200", plain, {firmware, noId}},
        {"PIC16C74", plain, {firmware, noId}},
        {"PIC10F200", back, {notFound, noId}, "/RA"},
        {"PIC16C74", back, {notFound, noId}, "/RD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chip) + " " + c.file);
        qeltest::ScopedEnv target("QEL_SIMICD_TARGET", c.chip);
        fs::remove(state_);
        // A chip that holds a program of its own, where one can be put.
        const bool programmed = std::string(c.chip) == "PIC16F877A";
        if (programmed) {
            ASSERT_EQ(Icd({"-T" + kFixture}).exitCode, 0);
        }
        const auto before = programmed ? Chip().program : std::vector<uint16_t>{};
        const TRun run = Icd({c.option + c.file});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_FALSE(fs::exists(back)) << "a read-back of nothing was left";
        for (const std::string& said : c.said)
            EXPECT_NE(run.err.find(said), std::string::npos) << said << "\n" << run.err;
        EXPECT_EQ(run.err.find("should now be running"), std::string::npos) << run.err;
        if (programmed) {
            EXPECT_EQ(Chip().program, before) << "the chip was written";
        } else if (simicd::TSimIcd fresh; fs::exists(state_) && fresh.AttachTarget(c.chip)) {
            // A part the simulated ICD holds memories of is still blank.
            EXPECT_EQ(Chip(c.chip).program, fresh.Target()->State().program)
                << "the chip was written";
        }
    }
}

// The user's own qel.ini cannot be written: remembering the connection
// fails, the connection does not. That is said once, the chip is
// programmed, and the file keeps what it held; the copy that held the
// connection for the run goes with it.
TEST_F(IcdProgram, ASettingsFileThatCannotBeWrittenIsSaidOnceAndTheChipIsProgrammed) {
    fs::create_directories(dir_ / "home");
    const fs::path ini = dir_ / "home" / "qel.ini";
    const std::string stored = "[qelform]\r\nuserini=1\r\n[VED-IDO]\r\nPORT=ZUV Umbo40\r\n";
    WriteText(ini, stored);
    fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read);
    const TRun run = Icd({"-T" + kFixture, "+L"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ErrorFile(), "Could not write to the ini file. Make sure " + ini.string() +
                               " is not read-only. (the file is read-only) The connection is "
                               "used for this run, but it is not remembered.\n");
    EXPECT_NE(run.err.find("The program should now be running"), std::string::npos) << run.err;
    EXPECT_EQ(Chip().program.at(0x0010), 0x3055);
    EXPECT_EQ(ReadText(ini), stored);
    EXPECT_FALSE(fs::exists(dir_ / "home/state/qel/icd-connection.ini"));

    // A file that already holds the connection chosen has no connection to
    // keep, and says nothing of one (the download's own settings, new to
    // this file, are still said once).
    const std::string whole = stored + "BAUD_RATE=115200\r\n[Tavi-DEBUGGER]\r\nICD-KIND=1\r\n";
    fs::permissions(ini, fs::perms::owner_write, fs::perm_options::add);
    WriteText(ini, whole);
    fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read);
    // The copy a run killed by force left behind goes at the next start.
    fs::create_directories(dir_ / "home/state/qel");
    WriteText(dir_ / "home/state/qel/icd-connection.ini", "[VED-IDO]\r\nPORT=COM9\r\n");
    const TRun again = Icd({"-T" + kFixture, "+L"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(ErrorFile().find("not remembered"), std::string::npos) << ErrorFile();
    EXPECT_NE(again.err.find("The program should now be running"), std::string::npos) << again.err;
    EXPECT_EQ(ReadText(ini), whole);
    EXPECT_FALSE(fs::exists(dir_ / "home/state/qel/icd-connection.ini"));
}

// Settings only read need no write: a run after the one that wrote
// qel.ini finds every setting it would keep there already, and says
// nothing of the file being read-only. A file without the ICD kind holds
// the default one, the USB build's: the same for a USB connection, a
// setting to keep for a serial one.
TEST_F(IcdProgram, ASettingsFileOnlyReadIsNotSaidToBeReadOnly) {
    fs::create_directories(dir_ / "home");
    const fs::path ini = dir_ / "home" / "qel.ini";  // the user's own
    const fs::path read = dir_ / "r.hex";
    for (const bool usb : {true, false}) {
        SCOPED_TRACE(usb ? "USB" : "serial");
        qeltest::ScopedEnv noUsb("QEL_FTD2XX",
                                 usb ? qeltest::Ftd2xxStandIn() : (dir_ / "none.so").string());
        qeltest::ScopedEnv ports("QEL_SERIAL_PORTS", "3=icd");
        if (fs::exists(ini)) fs::permissions(ini, fs::perms::owner_write, fs::perm_options::add);
        WriteText(ini, std::string("[qelform]\r\nuserini=1\r\n") +
                           (usb ? "" : "[ZER-IZIVUR]\r\nPORT=COM3\r\n"));
        ASSERT_EQ(Icd({usb ? "+U" : "+S", "/RA" + read.string()}, false).exitCode, 0)
            << ErrorFile();
        const std::string written = ReadText(ini);
        std::string withoutKind = written;
        const size_t kind = withoutKind.find("ICD-KIND=");
        ASSERT_NE(kind, std::string::npos) << written;
        withoutKind.erase(kind, withoutKind.find('\n', kind) + 1 - kind);
        for (const std::string& stored : {written, withoutKind}) {
            fs::remove(base_ / "icd" / "error.txt");
            fs::permissions(ini, fs::perms::owner_write, fs::perm_options::add);
            WriteText(ini, stored);
            fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read);
            const TRun run = Icd({usb ? "+U" : "+S", "/RA" + read.string(), "+L"}, false);
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(run.err.find("Could not write"), std::string::npos) << run.err;
            EXPECT_EQ(ErrorFile(), !usb && stored == withoutKind
                                       ? "Could not write to the ini file. Make sure " +
                                             ini.string() +
                                             " is not read-only. (the file is read-only) The "
                                             "connection is used for this run, but it is not "
                                             "remembered.\n"
                                       : "")
                << stored;
            EXPECT_EQ(ReadText(ini), stored);
        }
    }
}

// PORT names a COM port by "COM" and its number, a USB ICD by its list
// entry: the port it names or none, never the port of its last digit or of
// a number wrapped past what an int holds, nor device 0 for a name the
// list does not hold; the setting stays as it was, programmed or refused.
TEST_F(IcdProgram, APortSettingIsThePortItNamesOrNone) {
    const fs::path ini = base_ / "zorvu" / "qel.ini";
    struct Row {
        bool usb;
        const char* ports;  // the serial-lines stand-in's
        const char* setting;
        bool programmed;
    } rows[] = {
        {false, "3=icd", "COM13", false},
        {false, "3=icd", "COM4294967043", false},
        {false, "3=icd", "COM4294967299", false},
        {false, "3=icd", "COM-3", false},
        {false, "3=icd", "COMx3", false},
        {false, "13=icd", "COM13", true},
        {false, "3=icd", "COM03", true},
        {true, "", "ZUV Umbo40x", false},
        {true, "", "ZUV Umbo40-0", false},
        {true, "", "ZUV Umbo40", true},
        // Spelled in another case, or by the short name: kept as spelled.
        {false, "3=icd", "com3", true},
        {true, "", "zuv umbo40", true},
        {true, "", "Umbo40", true},
        // An empty setting names no port, and says so.
        {false, "3=icd", "", false},
        {true, "", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.setting);
        // The serial stand-in alone keeps the state file.
        qeltest::ScopedEnv noUsb("QEL_FTD2XX",
                                 row.usb ? qeltest::Ftd2xxStandIn() : (dir_ / "none.so").string());
        qeltest::ScopedEnv ports("QEL_SERIAL_PORTS", row.ports);
        {
            simicd::TSimIcd icd;
            ASSERT_TRUE(icd.AttachTarget("PIC16F877A"));
            icd.Target()->State().program[0x10] = 0x1234;
            simicd::SaveStateFile(state_, icd, {"PIC16F877A"});
        }
        const char* section = row.usb ? "VED-IDO" : "ZER-IZIVUR";
        WriteText(ini, std::string("[") + section + "]\r\nPORT=" + row.setting + "\r\n");
        const TRun run = Icd({row.usb ? "+U" : "+S", "-T" + kFixture, "+L"}, false);
        if (row.programmed) {
            EXPECT_EQ(run.exitCode, 0) << run.err << ErrorFile();
            EXPECT_EQ(Chip().program.at(0x0010), 0x3055);
        } else {
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_EQ(ErrorFile(),
                      *row.setting == '\0'
                          ? "The settings name no port for the ICD: choose its port and press "
                            "Connect.\n"
                          : std::string("Could not connect to the ICD on ") + row.setting +
                                ": COMM port does not exist\n");
            EXPECT_EQ(Chip().program.at(0x10), 0x1234) << "a chip was programmed";
        }
        EXPECT_EQ(platform::TIniFile(ini).ReadString(section, "PORT", "<none>"), row.setting);
    }
}

// Without +U or +S the first connection goes through the build qel.ini
// names, else the USB build, as qel's debugger takes it (Tools > ICD and
// the debugger's ICD Program button start icd so). One that fails says
// why, and names the ICD that is there through the other build.
TEST_F(IcdProgram, TheFirstConnectionTakesTheStoredBuildElseUsbAndAFailureNamesTheIcdThere) {
    const fs::path ini = base_ / "zorvu" / "qel.ini";
    const std::string usbThere =
        "A USB ICD is listed (ZUV Umbo40): choose it and press Connect, or start icd with +U.";
    const struct {
        const char* stored;  // ICD-KIND; nullptr: none
        bool usb;            // the simulated ICD behind the USB build
        const char* ports;   // the serial-lines stand-in's
        const char* said;    // the failure; nullptr: programmed
        const char* kept;    // ICD-KIND afterwards
    } rows[] = {
        {nullptr, true, "", nullptr, "1"},
        {"x", true, "", nullptr, "1"},
        {"0", false, "1=icd", nullptr, "0"},
        {"0", true, "", "No serial port (COM1 to COM8) opens: check that you may open it. ", "0"},
        {"0", true, "3=foreign", "Could not connect to the ICD on COM1: COMM port does not exist. ",
         "0"},
        {nullptr, false, "3=icd",
         "No USB ICD was found: check that it is plugged in and has power, and that the USB "
         "driver library (libftd2xx.so) is installed. The ports listed are serial ports of this "
         "computer (COM3): for an ICD on one of them, choose its port and press Connect.",
         nullptr},
        {"1", false, "1=icd",
         "No USB ICD was found: check that it is plugged in and has power, and that the USB "
         "driver library (libftd2xx.so) is installed. The ports listed are serial ports of this "
         "computer (COM1): for an ICD on one of them, choose its port and press Connect.",
         "1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.stored ? row.stored : "none") + (row.usb ? " usb " : " ") +
                     row.ports);
        // One stand-in keeps the state file at a time.
        qeltest::ScopedEnv noUsb("QEL_FTD2XX",
                                 row.usb ? qeltest::Ftd2xxStandIn() : (dir_ / "none.so").string());
        qeltest::ScopedEnv ports("QEL_SERIAL_PORTS", row.ports);
        {
            simicd::TSimIcd icd;
            ASSERT_TRUE(icd.AttachTarget("PIC16F877A"));
            icd.Target()->State().program[0x10] = 0x1234;
            simicd::SaveStateFile(state_, icd, {"PIC16F877A"});
        }
        fs::remove(ini);
        if (row.stored != nullptr)
            WriteText(ini, std::string("[Tavi-DEBUGGER]\r\nICD-KIND=") + row.stored + "\r\n");
        const TRun run = Icd({"-T" + kFixture, "+L"}, false);
        if (row.said == nullptr) {
            EXPECT_EQ(run.exitCode, 0) << run.err << ErrorFile();
            EXPECT_EQ(Chip().program.at(0x0010), 0x3055);
        } else {
            EXPECT_EQ(run.exitCode, 1) << run.err;
            const std::string said = row.said;
            EXPECT_EQ(ErrorFile(), (said.ends_with(' ') ? said + usbThere : said) + "\n");
            EXPECT_EQ(Chip().program.at(0x10), 0x1234) << "a chip was programmed";
        }
        EXPECT_EQ(platform::TIniFile(ini).ReadString("Tavi-DEBUGGER", "ICD-KIND", "<none>"),
                  row.kept ? row.kept : "<none>");
    }
}

TEST_F(IcdProgram, ASecondCopyEndsWithExitCodeFive) {
    fs::create_directories(dir_ / "run/qel");
    QLockFile lock(QString::fromStdString((dir_ / "run/qel/icd.lock").string()));
    ASSERT_TRUE(lock.tryLock(0));
    const TRun run = Icd({"-T" + kFixture});
    EXPECT_EQ(run.exitCode, 5) << run.err;
    EXPECT_NE(run.err.find("A copy of the ICD Interface Program is already running."),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(state_)) << "the second copy touched no ICD";
}

// A copy stopped while it wrote its lock (here by the file-size limit)
// leaves it empty: the next copy takes it over. A lock that cannot be
// written at all is said with its reason, and nothing runs.
TEST_F(IcdProgram, ALockLeftEmptyIsTakenOverAndOneThatCannotBeMadeIsSaid) {
    fs::create_directories(dir_ / "run/qel");
    const fs::path lock = dir_ / "run/qel/icd.lock";
    const std::string icd = (base_ / "icd" / "icd").string();
    // Standard error goes through a pipe, which the limit does not stop.
    const TRun limited = qeltest::RunProgram(
        {"/bin/sh", "-c", "(ulimit -f 0; \"$0\" +U /RA\"$1\"; echo \"exit $?\") 2>&1 | cat >&2",
         icd, (dir_ / "read.hex").string()},
        dir_.Path(), std::chrono::seconds(120));
    EXPECT_NE(limited.err.find("exit 1"), std::string::npos) << limited.err;
    EXPECT_NE(limited.err.find("The ICD Interface Program cannot run: its lock file " +
                               lock.string() + " cannot be made: File too large"),
              std::string::npos)
        << limited.err;
    EXPECT_FALSE(fs::exists(state_)) << "a copy without its lock touched the ICD";

    WriteText(lock, "");
    const TRun after = Icd({"/RA" + (dir_ / "read.hex").string()});
    EXPECT_EQ(after.exitCode, 0) << after.err;
    EXPECT_TRUE(fs::exists(dir_ / "read.hex"));
}

// A read-back the disk cannot take (here the file-size limit, 1 KB) is
// said with its reason, and leaves neither the file icd made for it nor a
// temporary file; a file the user had keeps what it held.
TEST_F(IcdProgram, AReadBackThatCannotBeWrittenLeavesNoFileBehind) {
    fs::create_directories(dir_ / "out");
    WriteText(dir_ / "out" / "kept.hex", "the user's file\r\n");
    for (const char* option : {"/RA", "/RD"})
        for (const char* name : {"new.hex", "kept.hex"}) {
            const std::string file = (dir_ / "out" / name).string();
            SCOPED_TRACE(std::string(option) + file);
            const TRun run = qeltest::RunProgram(
                {"/bin/sh", "-c",
                 "(ulimit -f 2; \"$0\" +U \"$1\"; echo \"exit $?\") 2>&1 | cat >&2",
                 (base_ / "icd" / "icd").string(), option + file},
                dir_.Path(), std::chrono::seconds(120));
            EXPECT_NE(run.err.find("exit 1"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("Unable to write to " + file + ": File too large"),
                      std::string::npos)
                << run.err;
            std::vector<std::string> left;
            for (const auto& e : fs::directory_iterator(dir_ / "out"))
                left.push_back(e.path().filename().string());
            EXPECT_EQ(left, std::vector<std::string>{"kept.hex"});
        }
    EXPECT_EQ(ReadText(dir_ / "out" / "kept.hex"), "the user's file\r\n");
}

TEST_F(IcdProgram, TheWindowsOfTheOtherModesNeedADisplay) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"+T"}, {"+NODEBUGLOAD", "+SERIALCHECKabc"}}) {
        const TRun run = Icd(args);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.err, "icd: the ICD Interface Program's windows need a display\n");
        EXPECT_FALSE(fs::exists(state_)) << "nothing was connected";
    }
}
