// The snapshot writer over a source of fixed answers: every section's text
// and order, the counters of Monitor and Break Log lines, unique names,
// ranges cut to memory, appending, failures and the printer's copy. Then
// the Debug window's snapshots of a halted session on the simulated ICD:
// after each step, through the dialog's "Now", and on the printer.
#include "ide/debugger/udbgform_snapshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "ide/debugger/qeldbgsnap.h"
#include "ide/debugger/udbgform.h"
#include "ide/debugger/udebugformbreaks.h"
#include "ide/debugger/udebugformeval.h"
#include "ide/debugger/udebugformwatches.h"
#include "ide/shell/dockinglib.h"
#include "ide/shell/prevprinter.h"
#include "ide/shell/printfile.h"
#include "platform/dynamiclibrary.h"
#include "platform/inifile.h"
#include "platform/pump/qelpump.h"
#include "platform/ui.h"
#include "standins/ftd2xx/ftd2xx_control.h"
#include "tests/ide/debugger/debugwindowtest.h"
#include "tests/ide/debugger/runsession.h"
#include "tests/ide/debugger/sessionfakes.h"
#include "tests/ide/shell/printcheck.h"
#include "tests/support/fullfile.h"
#include "tests/support/otheruser.h"
#include "tests/support/runprogram.h"
#include "tests/support/tempdir.h"

using namespace debugger;
namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary mode into a string, so every byte, including line ends, can be
// compared exactly; a file that cannot be opened yields an empty string.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Answers every query the snapshot writer makes with fixed values that the tests can change field
// by field, and counts or records the calls that change state (watch refreshes, evaluations,
// action toggles, prints), so a test can check both the text written and what the writer did to
// its source.
struct TFixedSource final : TSnapshotSource {
    // Only 0x12 is resolved to a source line by FindLine, so the Next C line resolves and the Last
    // one fails: 0x10 is reported as address 16.
    int32_t pc = 0x0012, lastPc = 0x0010;
    uint8_t w = 0x5A;
    bool pic18 = false;
    // The second watch name keeps its ",x" format suffix; the writer is expected to copy both name
    // and value as given.
    std::vector<std::pair<std::string, std::string>> watches = {{"count", "3"},
                                                                {"flags,x", "0x0F"}};
    // Counts only the Watches calls that returned, not those that threw.
    int watchRefreshes = 0;
    std::vector<std::string> breaks = {"0010   main.c:7"};
    // The constructor makes each RAM byte equal its own address, so a dump line reads as its
    // addresses: the line at 020 shows 20 21 22 and so on.
    std::vector<uint8_t> ram = std::vector<uint8_t>(0x40);
    // Twenty EEPROM bytes hold 0xE0 plus their index, E0 to F3, so they are easy to tell apart
    // from RAM in the output.
    std::vector<uint8_t> eeprom = std::vector<uint8_t>(20);
    std::vector<std::string> monitor = {"hello", "world"};
    std::vector<std::string> log = {"break 1", "break 2"};
    // ClearErrorLog empties this list, so a test can check that written errors are not written a
    // second time.
    std::vector<std::string> errors = {"10:00:00  Target lost"};
    std::string expression = "count+1", value = "4";
    int evaluations = 0;
    // actionEnabled holds the last state the writer asked for; actionOffs counts the calls that
    // turned the action off, so a test can tell one disable followed by a re-enable from no call
    // at all.
    bool actionEnabled = true;
    int actionOffs = 0;
    // Throws from the watches while the file is open.
    bool failWatches = false;
    // Filled by PrintFile at the moment of printing, because the writer deletes the copy
    // afterwards and it can no longer be read.
    std::string printed, printedText;

    TFixedSource() {
        for (size_t i = 0; i < ram.size(); ++i) ram[i] = static_cast<uint8_t>(i);
        for (size_t i = 0; i < eeprom.size(); ++i) eeprom[i] = static_cast<uint8_t>(0xE0 + i);
    }
    // A fixed time of day lets the heading line be compared byte for byte.
    std::string TimeOfDay() override { return "12:34:56"; }
    std::string ProjectBasePath() override { return "/home/u/proj"; }
    std::string StatusText() override { return "Ready"; }
    int32_t Pc() override { return pc; }
    int32_t LastPc() override { return lastPc; }
    uint8_t W() override { return w; }
    bool Pic18() override { return pic18; }
    std::vector<std::pair<std::string, std::string>> Watches() override {
        if (failWatches) throw std::runtime_error("Target not responding");
        ++watchRefreshes;
        return watches;
    }
    std::vector<std::string> Breaks() override { return breaks; }
    std::vector<uint8_t> Ram() override { return ram; }
    std::vector<uint8_t> Eeprom() override { return eeprom; }
    // 0x40 words means valid word indexes 0 to 63; the ROM ranges in the tests are expected to
    // stop at word 63.
    int32_t RomWords() override { return 0x40; }
    // Each ROM word prints as "W" and its decimal index, so W18 is word 0x12, the default PC.
    std::string RomText(int32_t word) override { return "W" + std::to_string(word); }
    bool FindLine(uint32_t address, int& fileNo, int& line) override {
        if (address != 0x12) return false;
        fileNo = 1;
        line = 9;
        return true;
    }
    std::string SourceLineText(int fileNo, int line) override {
        return "line " + std::to_string(fileNo) + "." + std::to_string(line);
    }
    // Overwrites both arguments with the fixed expression and value, whatever the caller passed
    // in.
    void Evaluate(std::string& e, std::string& v) override {
        ++evaluations;
        e = expression;
        v = value;
    }
    std::vector<std::string> PeripheralLines() override { return {"Timer 0", "TMR0  01"}; }
    std::vector<std::string> StackLines() override { return {"main()", "sub()"}; }
    std::vector<std::string> MonitorLines() override { return monitor; }
    std::vector<std::string> LogLines() override { return log; }
    std::vector<std::string> ErrorLog() override { return errors; }
    void ClearErrorLog() override { errors.clear(); }
    std::string DebuggerName() override { return "VED-IDO"; }
    std::string Processor() override { return "PIC16F877A"; }
    void EnableSnapshotAction(bool enable) override {
        actionEnabled = enable;
        if (!enable) ++actionOffs;
    }
    fs::path printDir;
    // Creates an empty file in printDir and returns its path; the writer is expected to fill it
    // before handing it to PrintFile.
    std::string MakePrintFile() override {
        const fs::path file = printDir / "print-copy.txt";
        std::ofstream{file};
        return file.string();
    }
    // Reads the copy right away, while it still exists.
    void PrintFile(const std::string& fileName) override {
        printed = fileName;
        printedText = ReadFile(fileName);
    }
};

// Every section off: each test turns on what it looks at.
TSnapshotChoices Nothing() {
    // Only these three flags are cleared here; Where, FileName and the ranges keep the defaults of
    // TSnapshotChoices.
    TSnapshotChoices c;
    c.Status = c.Watches = c.RomPc = false;
    return c;
}

// Each test gets a fresh temporary folder, a scripted UI that records message boxes instead of
// showing them, a dialog model and a fixed source.
class Snapshot : public ::testing::Test {
 protected:
    // Points the dialog at debuglog.txt in the temporary folder on every call, writes one snapshot
    // and returns the whole file, so with swAppend the result includes every earlier block.
    std::string Write() {
        dialog_.Choices.FileName = (dir_ / "debuglog.txt").string();
        WriteSnapshot(dialog_, source_);
        return ReadFile(dir_ / "debuglog.txt");
    }
    qeltest::TempDir dir_;
    // History() lists the boxes shown; an empty history shows that the writer reported nothing to
    // the user.
    platform::ui::TScriptedUi ui_;
    TfqeldbgsnapModel dialog_;
    TFixedSource source_;
};

// Turns on every section to check their order and exact text. RAM 0x20 to 0x31 gives a full line
// of sixteen bytes at 020 and a line of two at 030. PC 0x12 is word 18, so RomPcPm6 lists W12 to
// W24 (18 - 6 to 18 + 6) and marks W18. RomRange 0x3E to 0x41 stops at W63, the last word.
TEST_F(Snapshot, EverySectionIsWrittenInItsOrderWithItsText) {
    TSnapshotChoices& c = dialog_.Choices;
    // Starts from the defaults so that no choice from the fixture's dialog carries over.
    c = TSnapshotChoices{};
    c.Where = swOverwrite;
    c.Status = c.Watches = c.Breaks = c.Ram = c.Eeprom = true;
    c.RamStart = 0x20;
    c.RamEnd = 0x31;
    c.RomPc = c.RomPcPm6 = c.RomRange = true;
    c.RomStart = 0x3E;
    c.RomEnd = 0x41;
    c.LastC = c.NextC = c.Perifs = c.Stack = c.Eval = true;
    c.MonitorAll = c.MonitorNew = c.LogAll = c.LogNew = c.Errors = c.Config = true;
    // Zeroes the counters as a session's connect would, so "all" and "new" lines are counted from
    // the start.
    dialog_.ResetCounters();
    const std::string text = Write();
    const std::string expected =
        "\n"
        "12:34:56  /home/u/proj   Ready\n"
        "   PC=0012,  W=5A\n"
        "\n   Watches:\n"
        "      count  =>  3\n"
        "      flags,x  =>  0x0F\n"
        "\n"
        "\n   Breaks:\n"
        "   Break set at 0010   main.c:7\n"
        "\n"
        "\n   Ram Data:\n"
        "   RAM  020: 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F \n"
        "   RAM  030: 30 31 \n"
        "\n"
        "\n   Eeprom Data:\n"
        "   Data EEPROM  00: E0 E1 E2 E3 E4 E5 E6 E7 E8 E9 EA EB EC ED EE EF \n"
        "   Data EEPROM  10: F0 F1 F2 F3 \n"
        "\n"
        "\n   Rom Data:\n"
        "   W18    <<<<<<\n"
        "\n"
        "\n   Rom Data:\n"
        "   W12\n   W13\n   W14\n   W15\n   W16\n   W17\n   W18    <<<<<<\n"
        "   W19\n   W20\n   W21\n   W22\n   W23\n   W24\n"
        "\n"
        "\n   Rom Data:\n"
        "   W62\n   W63\n"
        "\n"
        "\n   Next C line:\n"
        "   Last =>   (0,0)  Error getting the source line. Cannot resolve the address at: 16\n"
        "\n"
        "\n   Next C line:\n"
        "   Next =>   (1,9)  line 1.9\n"
        "\n"
        "\n   Peripherals:\n"
        "   Timer 0\n   TMR0  01\n"
        "\n"
        "\n   Stack:\n"
        "   main()\n   sub()\n"
        "\n"
        "\n   Evaluate Expressions:\n"
        "   count+1  =>  4\n"
        "\n"
        "\n   Monitor Data:\n"
        "   Monitor:  hello\n   Monitor:  world\n"
        "\n"
        "\n   Monitor Data:\n"
        "\n"
        "\n   Log Data:\n"
        "   Log:  break 1\n   Log:  break 2\n"
        "\n"
        "\n   Log Data:\n"
        "\n"
        "\n   Errors:\n"
        "   Error log: 10:00:00  Target lost\n"
        "\n"
        "\n   Configuration:\n"
        "   Debugger: VED-IDO    PIC16F877A\n"
        "\n";
    // MonitorNew and LogNew come after MonitorAll and LogAll have written every line, so both
    // "new" sections are only a heading.
    EXPECT_EQ(text, expected);
    EXPECT_TRUE(source_.errors.empty()) << "the error log is emptied once written";
    // The counters the writer leaves behind: 2 for the two Monitor lines and 1 for the Log.
    EXPECT_EQ(dialog_.MonitorLinesWritten, 2);
    EXPECT_EQ(dialog_.LogLinesWritten, 1);
    // The writer turns the Snapshot action off exactly once and back on when it is done.
    EXPECT_EQ(source_.actionOffs, 1);
    EXPECT_TRUE(source_.actionEnabled) << "the Snapshot action comes back";
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
}

// On a PIC18 the PC and the ROM range are byte addresses. PC 4 is word 2, so the window from (4 -
// 6) / 2 to (4 + 6) / 2 becomes W0 to W5, with W2 marked. The range 0x7C to 0x90 starts at word 62
// and stops at W63.
TEST_F(Snapshot, Pic18RomRangesAreByteAddressesAndRangesStopAtTheEndsOfMemory) {
    dialog_.Choices = Nothing();
    dialog_.Choices.Where = swOverwrite;
    dialog_.Choices.RomPcPm6 = dialog_.Choices.RomRange = true;
    dialog_.Choices.RomStart = 0x7C;
    dialog_.Choices.RomEnd = 0x90;
    source_.pic18 = true;
    source_.pc = 0x0004;
    EXPECT_EQ(Write(),
              "\n"
              "\n   Rom Data:\n"
              "   W0\n   W1\n   W2    <<<<<<\n   W3\n   W4\n   W5\n"
              "\n"
              "\n   Rom Data:\n"
              "   W62\n   W63\n"
              "\n")
        << "words from (PC-6)/2, cut at word 0, and a range cut at the last word";
}

// Each case writes only the RAM section, with a range chosen to test one edge: past the end of
// memory, start above end, or exactly one full line.
TEST_F(Snapshot, RamAndEepromSectionsFollowWhatTheWindowsHold) {
    struct Case {
        const char* what;
        uint16_t start, end;
        size_t eeprom;
        const char* expected;
    } cases[] = {
        {"a range past the RAM is cut at its last address", 0x3E, 0x200, 20,
         "\n\n   Ram Data:\n   RAM  03E: 3E 3F \n\n"},
        {"a start above the end writes the heading and the closing lines", 0x10, 0x0F, 20,
         "\n\n   Ram Data:\n\n\n"},
        {"exactly sixteen bytes end their line and one more", 0x00, 0x0F, 20,
         "\n\n   Ram Data:\n   RAM  000: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n\n\n"},
    };
    // The choices are reset for every case, so only the RAM range changes from one case to the
    // next.
    for (const Case& k : cases) {
        dialog_.Choices = Nothing();
        dialog_.Choices.Where = swOverwrite;
        dialog_.Choices.Ram = true;
        dialog_.Choices.RamStart = k.start;
        dialog_.Choices.RamEnd = k.end;
        // A full line of sixteen bytes is followed by one more empty line than a partial line:
        // compare "0F \n\n\n" with "3F \n\n".
        EXPECT_EQ(Write(), k.expected) << k.what;
    }
    dialog_.Choices = Nothing();
    dialog_.Choices.Where = swOverwrite;
    dialog_.Choices.Eeprom = dialog_.Choices.Config = true;
    // An empty EEPROM stands for a part that has none; the Configuration heading follows directly,
    // with no closing blank line.
    source_.eeprom.clear();
    EXPECT_EQ(Write(),
              "\n\n   Eeprom Data:\n"
              "\n   Configuration:\n   Debugger: VED-IDO    PIC16F877A\n\n")
        << "a part without EEPROM ends the section after its heading";
}

// Checks that the "new lines" sections skip what an earlier snapshot already wrote, using the
// dialog's counters across three writes to the same file.
TEST_F(Snapshot, NewLinesOnlyWritesWhatNoSnapshotWroteBefore) {
    dialog_.Choices = Nothing();
    dialog_.Choices.Where = swOverwrite;
    dialog_.Choices.MonitorNew = dialog_.Choices.LogNew = true;
    // As a session's connect leaves the counters.
    dialog_.ResetCounters();
    EXPECT_EQ(Write(),
              "\n"
              "\n   Monitor Data:\n   Monitor:  hello\n   Monitor:  world\n\n"
              "\n   Log Data:\n   Log:  break 1\n   Log:  break 2\n\n")
        << "right after a session start the Monitor's first line is written too";
    // One line is added to each list; only these lines should appear in the next snapshot.
    source_.monitor.push_back("again");
    source_.log.push_back("break 3");
    EXPECT_EQ(Write(),
              "\n"
              "\n   Monitor Data:\n   Monitor:  again\n\n"
              "\n   Log Data:\n   Log:  break 3\n\n");
    // The Break Log's Clear.
    dialog_.LogLinesWritten = -1;
    // With the counter at -1, every line in the replaced log is new, so "fresh" is written. The
    // Monitor has nothing new and gets only its heading.
    source_.log = {"fresh"};
    EXPECT_EQ(Write(),
              "\n"
              "\n   Monitor Data:\n\n"
              "\n   Log Data:\n   Log:  fresh\n\n");
}

// The writer clears the error log once it has written it, so the second snapshot shows only the
// message added after the first.
TEST_F(Snapshot, ErrorMessagesAreWrittenOnce) {
    dialog_.Choices = Nothing();
    dialog_.Choices.Where = swOverwrite;
    dialog_.Choices.Errors = true;
    EXPECT_EQ(Write(), "\n\n   Errors:\n   Error log: 10:00:00  Target lost\n\n");
    source_.errors.push_back("10:00:05  Newer");
    EXPECT_EQ(Write(), "\n\n   Errors:\n   Error log: 10:00:05  Newer\n\n");
}

// Each case is a name and the name expected after it. A name with no digit gets 1; a last digit
// below 9 goes up by one; "9" becomes "19" and "19" becomes "29". The number goes before ".txt" or
// ".dat" but after ".text", and the 7 in the folder "dir7" is left alone.
TEST(SnapshotNames, AUniqueNameCountsUpAtTheEndOfTheName) {
    const struct {
        const char* from;
        const char* to;
    } cases[] = {
        {"debuglog.txt", "debuglog1.txt"},
        {"debuglog1.txt", "debuglog2.txt"},
        {"log9.txt", "log19.txt"},
        {"log19.txt", "log29.txt"},
        {"log", "log1"},
        {"9", "19"},
        {"log8", "log9"},
        {"dir7/log.dat", "dir7/log1.dat"},
        {"a.text", "a.text1"},
    };
    for (const auto& c : cases) EXPECT_EQ(NextSnapshotName(c.from), c.to) << c.from;
}

TEST_F(Snapshot, AUniqueFileTakesTheNextFreeNameAndKeepsItInTheDialog) {
    dialog_.Choices = Nothing();
    dialog_.Choices.Where = swUnique;
    dialog_.Choices.Status = true;
    std::ofstream(dir_ / "debuglog.txt") << "kept\n";
    const std::string first = (dir_ / "debuglog1.txt").string();
    dialog_.Choices.FileName = (dir_ / "debuglog.txt").string();
    WriteSnapshot(dialog_, source_);
    EXPECT_EQ(dialog_.Choices.FileName, first);
    EXPECT_EQ(ReadFile(first), "\n12:34:56  /home/u/proj   Ready\n   PC=0012,  W=5A\n");
    WriteSnapshot(dialog_, source_);
    EXPECT_EQ(dialog_.Choices.FileName, (dir_ / "debuglog2.txt").string());
    EXPECT_TRUE(fs::exists(dir_ / "debuglog2.txt"));
    EXPECT_EQ(ReadFile(dir_ / "debuglog.txt"), "kept\n");
}

// swAppend adds a block after the content already there, starting with the line that existed
// before; switching to swOverwrite leaves only the newest block.
TEST_F(Snapshot, AppendAddsABlockEachTimeAndOverwriteStartsAgain) {
    dialog_.Choices = Nothing();
    dialog_.Choices.Status = true;
    dialog_.Choices.Where = swAppend;
    const std::string block = "\n12:34:56  /home/u/proj   Ready\n   PC=0012,  W=5A\n";
    std::ofstream(dir_ / "debuglog.txt") << "before\n";
    Write();
    source_.pc = 0x13;
    const std::string second = "\n12:34:56  /home/u/proj   Ready\n   PC=0013,  W=5A\n";
    EXPECT_EQ(Write(), "before\n" + block + second);
    dialog_.Choices.Where = swOverwrite;
    EXPECT_EQ(Write(), second);
}

// Watches throws while the file is open. The file ends after the Watches heading with the error
// line, no sections after it are written, no box is shown, and the action is turned back on.
TEST_F(Snapshot, AFailureWhileWritingEndsTheFileWithItsMessage) {
    dialog_.Choices = Nothing();
    dialog_.Choices.Where = swOverwrite;
    dialog_.Choices.Status = dialog_.Choices.Watches = dialog_.Choices.Config = true;
    source_.failWatches = true;
    EXPECT_EQ(Write(),
              "\n12:34:56  /home/u/proj   Ready\n   PC=0012,  W=5A\n"
              "\n   Watches:\n"
              "**** ERROR while doing the snapshot: Target not responding\n");
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
    EXPECT_TRUE(source_.actionEnabled);
}

// The default file, a name without a folder, goes to the dialog's folder
// (the project's, in the IDE), or the user's state folder without one;
// never the working folder, which may be an installation he cannot write.
// A file that cannot be written is named by its full path.
TEST_F(Snapshot, AFileNamedWithoutAFolderGoesWhereTheUserMayWrite) {
    // Redirects the state folder into the temporary folder, so the fallback file lands under
    // state/qel there.
    qeltest::ScopedEnv state("XDG_STATE_HOME", (dir_ / "state").string());
    const fs::path project = dir_ / "project";
    fs::create_directories(project);
    dialog_.Choices = Nothing();
    dialog_.Choices.Status = true;
    // The bare file name is what sends the file to a folder chosen by the writer.
    ASSERT_EQ(dialog_.Choices.FileName, "debuglog.txt") << "a fresh dialog's name";
    // Folder is a callable on the dialog; a null callable and one that returns an empty string
    // should both fall back to the state folder.
    const struct {
        const char* what;
        std::function<std::string()> folder;
        int where;
        fs::path written;
    } cases[] = {
        {"the project's folder", [&] { return project.string(); }, swAppend,
         project / "debuglog.txt"},
        {"a unique name there", [&] { return project.string(); }, swUnique,
         project / "debuglog1.txt"},
        {"no folder given", nullptr, swOverwrite, dir_ / "state" / "qel" / "debuglog.txt"},
        {"an empty one", [] { return std::string(); }, swOverwrite,
         dir_ / "state" / "qel" / "debuglog.txt"},
    };
    for (const auto& c : cases) {
        // Every case expects state/qel to exist already.
        fs::create_directories(dir_ / "state" / "qel");
        dialog_.Folder = c.folder;
        dialog_.Choices.Where = c.where;
        dialog_.Choices.FileName = "debuglog.txt";
        EXPECT_TRUE(WriteSnapshot(dialog_, source_)) << c.what;
        EXPECT_TRUE(ui_.History().empty()) << c.what << ": " << ui_.HistoryText();
        // Only the start is compared, because the append case and the repeated overwrite of the
        // same file may leave other blocks after the first.
        EXPECT_EQ(ReadFile(c.written).substr(0, 10), "\n12:34:56 ") << c.what;
    }
    // No case wrote to the working folder.
    EXPECT_FALSE(fs::exists(fs::current_path() / "debuglog.txt"));

    // A folder that does not exist: the error box should give the full path that was tried, not
    // the bare name.
    dialog_.Folder = [&] { return (dir_ / "gone").string(); };
    dialog_.Choices.Where = swAppend;
    dialog_.Choices.FileName = "debuglog.txt";
    WriteSnapshot(dialog_, source_);
    EXPECT_EQ(ui_.HistoryText(), ": Error while doing the snapshot. " +
                                     (dir_ / "gone" / "debuglog.txt").string() +
                                     ": No such file or directory\n");
}

// A file that cannot be opened, or whose disk fills up on the way, is told
// in an error box naming the file and its own reason, and the snapshot
// counts as not made; the log it was to overwrite is left whole.
TEST_F(Snapshot, AFileThatCannotBeOpenedOrFillsTheDiskIsReportedInAnErrorBox) {
    // An old log of about 6000 bytes, far larger than the 16-byte cap, so a cut copy could not
    // pass as the original.
    std::string old;
    while (old.size() < 6000) old += "\n12:00:00  /home/u/proj   Ready\n   PC=0000,  W=00\n";
    const struct {
        const char* what;
        fs::path file;
        // Every case expects the write to fail, with the message given in reason.
        rlim_t sizeLimit;  // 0: none
        const char* reason;
    } cases[] = {
        {"a folder that is gone", dir_ / "no such folder" / "log.txt", 0,
         "No such file or directory"},
        {"a disk that fills up", dir_ / "log.txt", 16, "File too large"},
        {"a disk that fills up over an old log", dir_ / "old.txt", 16, "File too large"},
    };
    std::ofstream(dir_ / "old.txt", std::ios::binary) << old;
    for (const auto& c : cases) {
        dialog_.Choices = Nothing();
        dialog_.Choices.Where = swOverwrite;
        dialog_.Choices.Status = true;
        dialog_.Choices.FileName = c.file.string();
        ui_.ClearHistory();
        // The size cap is held only during the write and released before the results are read
        // back.
        std::optional<qeltest::TFileSizeLimit> limit;
        if (c.sizeLimit > 0) limit.emplace(c.sizeLimit);
        const bool made = WriteSnapshot(dialog_, source_);
        limit.reset();
        EXPECT_FALSE(made) << c.what;
        // Exactly one box per failure, with the file's full path and the reason the system gave.
        ASSERT_EQ(ui_.History().size(), 1u) << c.what;
        EXPECT_EQ(ui_.History()[0].text,
                  "Error while doing the snapshot. " + c.file.string() + ": " + c.reason);
        EXPECT_EQ(ui_.History()[0].kind, platform::ui::TBoxKind::Error) << c.what;
        EXPECT_TRUE(source_.actionEnabled) << c.what;
    }
    // The old log must survive an overwrite that could not finish.
    EXPECT_EQ(ReadFile(dir_ / "old.txt"), old) << "the old log was cut";
    // Only old.txt remains: no new log, no folder created, and no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), {}), 1)
        << "a temporary file is left";
}

// "Append to file" on a disk that fills up part way through the snapshot
// leaves the log as it was: the old one its length, a new one not made.
TEST_F(Snapshot, AnAppendThatCannotBeWrittenWholeLeavesTheLogAsItWas) {
    // The same large old log as above, so an append that fails part way would show up as a change
    // in length.
    std::string old;
    while (old.size() < 6000) old += "\n12:00:00  /home/u/proj   Ready\n   PC=0000,  W=00\n";
    std::ofstream(dir_ / "old.txt", std::ios::binary) << old;
    const struct {
        fs::path file;
        rlim_t sizeLimit;  // a part of the snapshot fits
    } cases[] = {{dir_ / "old.txt", old.size() + 20}, {dir_ / "new.txt", 20}};
    for (const auto& c : cases) {
        dialog_.Choices = Nothing();
        dialog_.Choices.Where = swAppend;
        dialog_.Choices.Status = true;
        dialog_.Choices.FileName = c.file.string();
        ui_.ClearHistory();
        std::optional<qeltest::TFileSizeLimit> limit(c.sizeLimit);
        const bool made = WriteSnapshot(dialog_, source_);
        limit.reset();
        EXPECT_FALSE(made) << c.file;
        EXPECT_EQ(ui_.HistoryText(),
                  ": Error while doing the snapshot. " + c.file.string() + ": File too large\n");
    }
    // The failed append into old.txt must not leave the part of the block that fit.
    EXPECT_EQ(ReadFile(dir_ / "old.txt"), old) << "a cut snapshot was left";
    // A new file whose append failed must not be left behind.
    EXPECT_FALSE(fs::exists(dir_ / "new.txt"));
}

// "Overwrite file" of a log the user may write in a folder he may not
// (root's) overwrites it in place, the log staying his with its mode; on a
// disk that fills up on the way the old log is left whole and the error
// box names the reason.
TEST_F(Snapshot, AnOverwriteInAFolderTheUserMayNotWriteWritesTheLogInPlace) {
    // Only root can hand the log to another user and then run code as that user.
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes folders of another user";
    std::string old;
    while (old.size() < 6000) old += "\n12:00:00  /home/u/proj   Ready\n   PC=0000,  W=00\n";
    // The folder stays root's with mode 0755, so the other user can write the log but cannot
    // create a file beside it.
    fs::permissions(dir_.Path(), fs::perms(0755));
    const fs::path log = dir_ / "debuglog.txt";
    // Two rounds: no cap, where the overwrite should succeed, and a 16-byte cap, where it should
    // fail.
    for (const rlim_t sizeLimit : {rlim_t(0), rlim_t(16)}) {
        std::ofstream(log, std::ios::binary | std::ios::trunc) << old;
        ::chown(log.c_str(), qeltest::kOtherId, qeltest::kOtherId);
        ::chmod(log.c_str(), 0644);
        // The write runs as the other user; the lambda returns whether the snapshot was made and
        // the box text, joined by "|".
        const std::string outcome = qeltest::AsOtherUser([&]() -> std::string {
            dialog_.Choices = Nothing();
            dialog_.Choices.Where = swOverwrite;
            dialog_.Choices.Status = true;
            dialog_.Choices.FileName = log.string();
            std::optional<qeltest::TFileSizeLimit> limit;
            if (sizeLimit > 0) limit.emplace(sizeLimit);
            const bool made = WriteSnapshot(dialog_, source_);
            return (made ? "made" : "not made") + ("|" + ui_.HistoryText());
        });
        // Owner and mode are checked after both rounds: the log must be the same file, written in
        // place.
        struct stat st {};
        ASSERT_EQ(::stat(log.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, qeltest::kOtherId);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        // Only the log is left in the folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), {}), 1) << "a file is left";
        if (sizeLimit == 0) {
            EXPECT_EQ(outcome, "made|");
            EXPECT_EQ(ReadFile(log), "\n12:34:56  /home/u/proj   Ready\n   PC=0012,  W=5A\n");
        } else {
            EXPECT_EQ(outcome, "not made|: Error while doing the snapshot. " + log.string() +
                                   ": File too large\n");
            EXPECT_EQ(ReadFile(log), old) << "the old log was cut";
        }
    }
}

// The snapshot file refuses what the comment appended to it refuses, in the
// same words: a log marked read-only, whoever runs the debugger (root could
// write it all the same), and a named pipe, before an open that would wait
// for a reader. Either file is left as it was.
TEST_F(Snapshot, AFileTheCommentWouldRefuseIsRefusedAlike) {
    // One log with every write bit removed and one named pipe; both should be refused before any
    // write.
    const fs::path log = dir_ / "debuglog.txt", pipe = dir_ / "pipe.txt";
    std::ofstream(log) << "kept\n";
    fs::permissions(log, qeltest::kAllWrite, fs::perm_options::remove);
    // mkfifo makes a real pipe, so opening it for writing with no reader would block.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        fs::path file;
        std::string why;
    } cases[] = {
        {log, log.string() + ": the file is read-only"},
        {pipe, pipe.string() + " is a named pipe, not a file"},
    };
    dialog_.Choices = Nothing();
    dialog_.Choices.Status = true;
    for (const auto& c : cases) {
        // Append and Overwrite must refuse each file in the same words.
        for (const int where : {swAppend, swOverwrite}) {
            ui_.ClearHistory();
            dialog_.Choices.Where = where;
            dialog_.Choices.FileName = c.file.string();
            WriteSnapshot(dialog_, source_);
            EXPECT_EQ(ui_.HistoryText(), ": Error while doing the snapshot. " + c.why + "\n")
                << "where " << where;
        }
    }
    // The read-only log keeps its content even when run as root.
    EXPECT_EQ(ReadFile(log), "kept\n");
    EXPECT_TRUE(source_.actionEnabled);
}

// With swPrinter the file name in the dialog gives way to a fixed one, the copy is made through
// MakePrintFile in the temporary folder and printed, and then it is deleted.
TEST_F(Snapshot, ThePrinterGetsATemporaryCopyThatIsDeletedAfterwards) {
    dialog_.Choices = Nothing();
    dialog_.Choices.Where = swPrinter;
    dialog_.Choices.Status = true;
    dialog_.Choices.FileName = "mine.txt";
    source_.printDir = dir_.Path();
    WriteSnapshot(dialog_, source_);
    EXPECT_EQ(dialog_.Choices.FileName, "qel-debug-snapshot.txt");
    EXPECT_EQ(source_.printed, (dir_ / "print-copy.txt").string());
    EXPECT_EQ(source_.printedText, "\n12:34:56  /home/u/proj   Ready\n   PC=0012,  W=5A\n");
    EXPECT_FALSE(fs::exists(source_.printed)) << "the printed copy is deleted";
    // The fixed name is never created in the working folder.
    EXPECT_FALSE(fs::exists("qel-debug-snapshot.txt")) << "nothing is left in the current folder";
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
}

// ---------------------------------------------------------------- the window

class SnapshotWindow : public sessiontest::TDebugWindowTest {
 protected:
    // Builds the Debug window over the simulated ICD, gives it a project and a snapshot dialog,
    // and starts the debugger. The test stops here if it does not reach dsReady.
    void SetUp() override {
        TDebugWindowTest::SetUp();
        // The print dialog keeps its choices in the shell's settings, as the
        // main window has it: never in the base's shared file.
        shell::SetPrintIniPath([this] { return shell_.ini; });
        // The project under work holds prog.c, which the breakpoint and the expected source lines
        // refer to.
        runtest::MakeRunProject(dir_ / "work");
        shell_.format = kDebugFormatExpandedCod;
        // Sets the debugger type that the Configuration section reports as VED-IDO.
        Ini().WriteString("qeldebug", "Debugger-type", "VED-IDO");
        // The dialog is a child of the main window and is handed to the Debug window, which uses
        // it for Snapshot.
        snapshot_ = std::make_unique<Tfqeldbgsnap>(main_.get());
        dbg_->SetSnapshotDialog(snapshot_.get());
        dbg_->EnableDebugger();
        ASSERT_EQ(dbg_->Model().State(), dsReady) << ui_.HistoryText();
    }
    void TearDown() override {
        // The dialog is the main window's child: it goes first.
        if (dbg_) dbg_->SetSnapshotDialog(nullptr);
        snapshot_.reset();
        // Removes the callback, which captures this fixture.
        shell::SetPrintIniPath(nullptr);
        TDebugWindowTest::TearDown();
    }
    TSnapshotChoices& Choices() { return snapshot_->Model().Choices; }
    std::string Log() const { return ReadFile(dir_ / "debuglog.txt"); }
    // The time of day is the one thing that differs from run to run.
    static std::string Masked(std::string text) {
        const auto digit = [&](size_t i) { return text[i] >= '0' && text[i] <= '9'; };
        // i + 8 <= size makes sure the eight characters read at i all exist.
        for (size_t i = 0; i + 8 <= text.size(); ++i)
            if (digit(i) && digit(i + 1) && text[i + 2] == ':' && digit(i + 3) && digit(i + 4) &&
                text[i + 5] == ':' && digit(i + 6) && digit(i + 7))
                text.replace(i, 8, "hh:mm:ss");
        return text;
    }

    // Owned here, apart from the Debug window, so TearDown can detach it and free it first.
    std::unique_ptr<Tfqeldbgsnap> snapshot_;
};

// Turns on snapshots on every step with swAppend, takes three steps, then presses "Now" in the
// dialog; the log should hold four blocks, one for each step and one for Now.
TEST_F(SnapshotWindow, EachStepAppendsABlockAndNowAddsOneMore) {
    const std::string source = (dir_ / "work" / "prog.c").string();
    ASSERT_GE(dbg_->BreaksWindow().Model().AddBreakpointAtLine(source, 12), 0) << ui_.HistoryText();
    dbg_->WatchesWindow().Model().AddWatch("count");
    dbg_->EvalWindow().Model().Expression = "hits";
    TSnapshotChoices& c = Choices();
    c = Nothing();
    c.Where = swAppend;
    c.FileName = (dir_ / "debuglog.txt").string();
    // WhenStep makes each Step write a block, with the choices set below.
    c.WhenStep = true;
    c.Status = c.Watches = c.Breaks = c.Ram = c.RomPc = c.LastC = c.NextC = c.Eval = true;
    c.RamStart = 0x20;
    c.RamEnd = 0x23;
    c.Config = true;
    snapshot_->ShowModel();
    // Three steps reach the CALL at 0x12; the assert confirms the simulated program is where the
    // expected text assumes.
    for (int i = 0; i < 3; ++i) dbg_->Step();
    ASSERT_EQ(dbg_->Model().PC, runtest::aCallBump) << ui_.HistoryText();
    // "Now" in the dialog.
    bool shown = false;
    // singleShot(0) fires once the dialog's modal loop is running, so it can check that the dialog
    // is the active modal widget and click BitBtn1, the "Now" button.
    QTimer::singleShot(0, [&] {
        shown = QApplication::activeModalWidget() == snapshot_.get();
        QTest::mouseClick(snapshot_->Button("BitBtn1"), Qt::LeftButton);
    });
    // Shows the dialog and returns only after the button has closed it.
    dbg_->Snapshot();
    EXPECT_TRUE(shown) << "Snapshot shows the dialog";

    // Builds one expected block. The watch value is ram[1], the second character of the RAM hex:
    // "01 00 00 00 " gives '1'. This works only because count stays below 10.
    const auto block = [&](const char* state, const char* pc, const char* ram, const char* rom,
                           const char* last, const char* next) {
        return "\nhh:mm:ss  " + shell_.base + "   " + state + "\n   PC=" + pc + ",  W=00\n" +
               "\n   Watches:\n      count  =>  " + ram[1] + "\n\n" +
               "\n   Breaks:\n   Break set at 0012   " + source + ":12\n\n" +
               "\n   Ram Data:\n   RAM  020: " + ram + "\n\n" + "\n   Rom Data:\n   " + rom +
               "    <<<<<<\n\n" + "\n   Next C line:\n   Last =>   " + last + "\n\n" +
               "\n   Next C line:\n   Next =>   " + next + "\n\n" +
               "\n   Evaluate Expressions:\n   hits  =>  0\n\n" +
               "\n   Configuration:\n   Debugger: VED-IDO    PIC16F877A\n\n";
    };
    const char* line1 = "(0,1)  unsigned int8 count;";
    const char* line9 = "(0,9)     count = 0;";
    const char* line11 = "(0,11)        count++;";
    const char* line12 = "(0,12)        bump();";
    const char* at12 = "0012:  2016   CALL   016";
    // Written while the step's aftermath runs: the state shows "Busy".
    const std::string expected =
        block("Busy", "0010", "00 00 00 00 ", "0010:  01A0   CLRF   20", line1, line9) +
        block("Busy", "0011", "00 00 00 00 ", "0011:  0AA0   INCF   20,F", line9, line11) +
        block("Busy", "0012", "01 00 00 00 ", at12, line11, line12) +
        block("Ready MCU at 4.00 MHz", "0012", "01 00 00 00 ", at12, line11, line12);
    EXPECT_EQ(Masked(Log()), expected);
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
}

// A "Now" that cannot write its file is told in an error box and keeps the
// dialog open with the choices that failed, as the other dialogs stay; put
// right, "Now" writes and closes it.
TEST_F(SnapshotWindow, AFailedNowKeepsTheDialogOpenWithItsChoices) {
    // Starts with a file in a folder that does not exist, so the first press of Now fails.
    TSnapshotChoices& c = Choices();
    c = Nothing();
    c.Where = swOverwrite;
    c.Status = true;
    const fs::path gone = dir_ / "gone" / "snap.txt";
    const fs::path right = dir_ / "snap.txt";
    c.FileName = gone.string();
    bool openAfterFailure = false;
    std::string field;
    // In one callback: press Now, which fails; check that the dialog is still the modal widget;
    // read the file field; enter a folder that exists; press Now again, which should write the
    // file and close the dialog.
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(snapshot_->Button("BitBtn1"), Qt::LeftButton);
        openAfterFailure = QApplication::activeModalWidget() == snapshot_.get();
        field = snapshot_->Field("snapfilename")->text().toStdString();
        snapshot_->Field("snapfilename")->setText(QString::fromStdString(right.string()));
        QTest::mouseClick(snapshot_->Button("BitBtn1"), Qt::LeftButton);
    });
    dbg_->Snapshot();
    EXPECT_TRUE(openAfterFailure) << "the dialog stays open after the failure";
    EXPECT_EQ(field, gone.string());
    // Only the first press shows a box; the second writes without one.
    ASSERT_EQ(ui_.History().size(), 1u) << ui_.HistoryText();
    EXPECT_EQ(ui_.History()[0].text,
              "Error while doing the snapshot. " + gone.string() + ": No such file or directory");
    EXPECT_EQ(ui_.History()[0].kind, platform::ui::TBoxKind::Error);
    // After the second press the dialog is closed and the new file holds a snapshot.
    EXPECT_FALSE(snapshot_->isVisible());
    EXPECT_NE(ReadFile(right).find("PC="), std::string::npos) << ReadFile(right);
}

TEST_F(SnapshotWindow, ThePrinterPrintsATemporaryCopyWhileTheActionIsOff) {
    // The printer a user gets: the program's own, printing to a PDF file;
    // the copy's lines are held against the layout the preview shows.
    const fs::path pdf = dir_ / "snapshot.pdf";
    // The shared printer; with no printer listed, setting a PDF file makes the print dialog ask
    // for a file and write there.
    QPrinter& printer = shell::Printer();
    // Stops the test if the machine lists a printer, since the dialog would then offer it instead
    // of a file.
    ASSERT_FALSE(shell::PrinterInstalled()) << "this machine lists a printer";
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    std::string printed, title;
    bool existed = false, actionOn = true;
    printcheck::TLaidOut laid;
    // The copy's words found once in it, each the first of its line: their
    // line and column.
    std::map<std::string, std::pair<int, int>> lineStarts;
    // Stands in for the shell's print call. It records the file, its title, whether it exists, and
    // whether any Snapshot action is on, then prints through the real print dialog. A word that
    // appears once in the whole copy, first on a line with no tab, is recorded with its 1-based
    // line and its column, to be checked against the PDF.
    shell_.print = [&](const std::string& file, const std::string& t) {
        printed = file;
        title = t;
        existed = fs::exists(file);
        actionOn = dbg_->ToolAction("Snapshot")->isEnabled() || shell_.shownActions.Snapshot;
        const std::string text = ReadFile(file);
        std::map<std::string, int> count;
        std::istringstream words(text);
        for (std::string w; words >> w;) ++count[w];
        std::istringstream lines(text);
        int n = 0;
        for (std::string line; std::getline(lines, line);) {
            ++n;
            std::istringstream first(line);
            std::string w;
            if (line.find('\t') == std::string::npos && first >> w && count[w] == 1)
                lineStarts.emplace(w, std::make_pair(n, static_cast<int>(line.find(w))));
        }
        // Once the print dialog is modal, the callback points it at the PDF file, presses OK and
        // keeps the layout it used.
        QTimer::singleShot(0, [&laid, &pdf] {
            if (auto* d = dynamic_cast<shell::TFPrintFile*>(QApplication::activeModalWidget())) {
                // No printer is listed: the dialog asks for the file.
                printcheck::AcceptPrintDialog(pdf);
                QTest::mouseClick(d->btnOk, Qt::LeftButton);
                laid = printcheck::LaidOut(*d);
            }
        });
        shell::PrintSourceFile(file, t, 8, nullptr);
    };
    ASSERT_TRUE(dbg_->ToolAction("Snapshot")->isEnabled());
    TSnapshotChoices& c = Choices();
    c = Nothing();
    c.Where = swPrinter;
    c.Status = c.Perifs = c.Stack = c.Config = true;
    // Writes the snapshot directly, without showing the dialog.
    dbg_->WriteSnapshot();

    EXPECT_TRUE(existed) << "the copy is printed from a file: " << printed;
    EXPECT_FALSE(fs::exists(printed)) << "and deleted afterwards";
    EXPECT_EQ(title, "qel-debug-snapshot.txt");
    // Both the Debug window's action and the main window's were off while the copy was printed,
    // and both are on again afterwards.
    EXPECT_FALSE(actionOn) << "the Snapshot action is off while the snapshot is written";
    EXPECT_TRUE(dbg_->ToolAction("Snapshot")->isEnabled());
    EXPECT_TRUE(shell_.shownActions.Snapshot) << "the main window's Snapshot comes back too";
    EXPECT_EQ(snapshot_->Field("snapfilename")->text(), "qel-debug-snapshot.txt");
    EXPECT_FALSE(fs::exists("qel-debug-snapshot.txt"));
    // pdftotext -layout pulls the printed text back out, so the words can be looked for on the
    // page.
    const qeltest::TRun run =
        qeltest::RunProgram({"pdftotext", "-layout", pdf.string(), "-"}, dir_.Path());
    // The PDF's text keeps the words, not every blank between them.
    for (const char* words :
         {"Ready MCU at 4.00 MHz", "W=00", "Peripherals:", "Analog/Digital Conv", "ADCON0",
          "Stack:", "Code outside all functions", "Configuration:", "Debugger: VED-IDO",
          "PIC16F877A"})
        EXPECT_NE(run.out.find(words), std::string::npos) << words << ":\n" << run.out << run.err;
    // Without at least "Stack:" recorded, the layout check below would compare nothing.
    ASSERT_GT(lineStarts.count("Stack:"), 0u);
    // A word that was not recorded maps to (0, 0).
    const auto at = [&](const std::string& w) {
        const auto it = lineStarts.find(w);
        return it == lineStarts.end() ? std::make_pair(0, 0) : it->second;
    };
    // Compares the line and column of each recorded word in the copy with where it sits in the PDF
    // on a Letter page.
    printcheck::ExpectPrintedAsLaidOut(
        pdf, laid, QPageSize::Letter, [&](const std::string& w) { return at(w).first; },
        [&](const std::string& w) { return at(w).second; });
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
}

}  // namespace
