/*
 * Checks the traffic log used by the ICD link: the decoder that turns frames and control bytes
 * into readable text, the elapsed-time stamp, where the file is placed, and how starting,
 * finishing and unloading manage it. The fixture places the host executable in a temporary folder,
 * so by default the log lands there as umbolog.txt. DebugLog hands out the log that every call
 * here shares. Start opens and truncates the file, each entry is stamped with the time since
 * Start, and Finish or FreeDebugLog writes the footer. The last test sends a real exchange through
 * zuvll to show that the link logs both directions.
 */
#include "icddriver/link/debuglog.h"

#include <sys/stat.h>

#include "tests/icddriver/link/linktestsupport.h"
#include "tests/support/otheruser.h"
#include "tests/support/tempdir.h"

namespace {

using namespace linktest;
using debuglog::DecodeTraffic;

class DebugLogTest : public TLinkFixture {
 protected:
    void SetUp() override {
        TLinkFixture::SetUp();
        // The log is written beside the host executable, so naming it inside the temp folder gives
        // each test its own file.
        applicationinfo::ApplicationInfo().SetExeName(dir / "host");
    }
    std::string LogText() { return qeltest::ReadText(dir / "umbolog.txt"); }
    qeltest::TempDir dir;
};

TEST_F(DebugLogTest, DecodesFramesAndControlBytesAsTheyAreShown) {
    struct Case {
        TBytes bytes;
        bool sent;
        std::string text;
    };
    // Direction changes the wording, as with 0x07, which reads "Acknowledgement " received but
    // "Acknowledgment " sent. A frame whose checksum byte is wrong adds a BAD CS line with the raw
    // bytes. Frames shorter than their header, such as 08 alone or 04 01, decode as too short.
    const Case cases[] = {
        {{0x04, 0x01, 0x10, 0x11}, true, "Report firmware version \t"},
        {{0x04, 0x01, 0x10, 0x12},
         true,
         "Report firmware version \t\n*** BAD CS *** \n\n\t\t\t\t\t04 01 10 12 "},
        {{0x06}, false, "Packet accepted "},
        {{0x05}, true, "Packet not accepted "},
        {{0x07}, false, "Acknowledgement "},
        {{0x07}, true, "Acknowledgment "},
        {{0x08, 0x41}, false, "User Stream \n\tDisplay data \n08 41 \n"},
        {{0x08, 0x01}, false, "User Stream \n\tRequest data \n08 01 \n"},
        {{0x08, 0x5A}, true, "User Stream "},
        {{0x08}, false, "Packet length is too short "},
        {{0x04, 0x01}, true, "Packet length is too short "},
        {{0x41, 0x42}, true, "Unknown data: 41 42 \n"},
        {{0x41}, false, "\tUnknown data: \n41 \n"},
        {Frame(0x11, {6}), true, "Change baud rate \n\tBaud rate: 115200\t"},
        {Frame(0x44, {0x45, 0x03, 0x01, 0x08}), true,
         "Read from the target ROM \n\tAddress: 010345\n\tCount: 08\t"},
        {Frame(0x61, {0x20, 0x00, 1, 2}), true,
         "Debugger write RAM \n\tAddress: 0020\n\tData:\n\t01 02 \t"},
        {Frame(0x41, {0x04}), true, "Set target ROM access \nPIC16F81x erase program\t"},
        {Frame(0x41, {0x99}), true, "Set target ROM access \nUnknown access\t"},
        {Frame(0x43, {2}), true, "Erase the target \nBulk erase\t"},
        {Frame(0x67, {0x10, 0x00, 4}), true,
         "Debugger reads target stack\n\tAddress: 0010\n\tCount:04\t"},
        {Frame(0xB2, {1, 0x28, 9}), true, "Set target \nPIC18\nPIC18Fxx2xx8 program only\n9\t"},
        {Frame(0x44, {0x45}), true, "Read from the target ROM \t"},
        {Frame(0x90, {2, 5, 0}), false,
         "Report ICD firmware version \n\tMajor version number: 02\n\tMinor version number: "
         "05\t"},
        {Frame(0xD0, {1, 0xFF, 0xFF, 0xFF}), false,
         "Target status \n\tTarget running\n\tCurrent PC: FFFFFF\t"},
        {Frame(0x97, {0x34, 0x12}), false, "ICD reads target speed \n\tSpeed: 12 34\t"},
        {Frame(0xE4, {1, 2, 0x43}), false,
         "ICD Bootloader hardware revision \n\tMajor version: 01\n\tMinor version number: "
         "02\n\tHardware revision: 43\t"},
        {Frame(0xE5, {3}), false, "ICD reads supported target family\n\tPIC16 and PIC18\t"},
        {Frame(0xE7, {64}), false, "ICD reads maximum supported packet size \n\tPacket Size: 40\t"},
        {Frame(0xFF), false, "The ICD unit is in the wrong mode \t"},
        {Frame(0x77, {0}), false, "Unknown Response 04 02 77 00 75 \n\t"},
        {Frame(0xA2, {0x34, 0x12}), false, "VORKA reads target VDD \n\thvdd,lvdd: 1234\t"},
        {Frame(0x40, {1}), true, "Turn on progamming voltage \ntavi-3v running at 3 volts\t"},
    };
    // Each case must decode to exactly its text, tabs, spaces and newlines included.
    for (const auto& c : cases) EXPECT_EQ(DecodeTraffic(c.bytes, c.sent), c.text);
}

TEST_F(DebugLogTest, ElapsedTimeDropsWholeHours) {
    // The stamp is minutes, seconds and milliseconds with whole hours dropped, so 1 h 2 min 3.004
    // s prints as 02:03:004.
    EXPECT_EQ(debuglog::FormatElapsed(0), "00:00:000");
    EXPECT_EQ(debuglog::FormatElapsed(3600000 + 2 * 60000 + 3004), "02:03:004");
}

TEST_F(DebugLogTest, OffTouchesNoFile) {
    auto& log = debuglog::DebugLog();
    // Before Start the log is off: logging, writing and finishing create no file.
    log.LogSent({0x04, 0x01, 0x10, 0x11});
    log.WriteLine("ERROR: No ACK ");
    log.Finish();
    EXPECT_FALSE(std::filesystem::exists(dir / "umbolog.txt"));
}

TEST_F(DebugLogTest, EntriesAreStampedAndFramedByHeaderAndFooter) {
    auto& log = debuglog::DebugLog();
    // The clock runs 5000 ms before Start, yet the entries below read 01:02:007, the 62007 ms
    // since Start, so stamps count from Start.
    clock.Advance(5000);
    log.Start();
    clock.Advance(62 * 1000 + 7);
    log.LogSent({0x04, 0x01, 0x10, 0x11});
    log.LogReceived({0x06});
    log.WriteLine("ERROR: No ACK ");
    log.WriteLine("");
    log.LogSent({});
    log.Finish();
    const std::string text = LogText();
    EXPECT_EQ(text.rfind("******ZUVICD.DLL communication log file******\nLog created: ", 0), 0u)
        << text;
    const std::string body =
        "\n\n\n01:02:007:\tDevice: PC\tReport firmware version \t\n"
        "01:02:007:\tDevice: ICD\tPacket accepted \n"
        "01:02:007:\tERROR: No ACK \n"
        "\n\nLog finished: ";
    // The header opens the file, then these entries appear in this order before the finish line
    // and the footer.
    EXPECT_NE(text.find(body), std::string::npos) << text;
    const std::string footer = "\n***************End of log********************\n";
    EXPECT_EQ(text.substr(text.size() - footer.size()), footer);
}

TEST_F(DebugLogTest, StartingTwiceClosesTheFirstLogAndBeginsAfresh) {
    auto& log = debuglog::DebugLog();
    log.Start();
    log.WriteLine("first");
    // A second Start closes the first file and truncates it.
    log.Start();
    EXPECT_EQ(LogText().find("first"), std::string::npos) << "the second start must truncate";
    log.WriteLine("second");
    debuglog::FreeDebugLog();  // unloading finishes a running log
    const std::string text = LogText();
    EXPECT_NE(text.find("second"), std::string::npos);
    EXPECT_NE(text.find("End of log"), std::string::npos);
}

TEST_F(DebugLogTest, GoesToTheStateFolderWhenTheHostFolderCannotBeWritten) {
    qeltest::TempDir state;
    qeltest::ScopedEnv env("XDG_STATE_HOME", state.Path().string());
    // The host's folder does not exist, so the log falls back to a subfolder of XDG_STATE_HOME,
    // which is why its grandparent is the state folder.
    applicationinfo::ApplicationInfo().SetExeName(dir / "missing" / "host");
    auto& log = debuglog::DebugLog();
    log.Start();
    log.Finish();
    EXPECT_EQ(log.LogFilePath().parent_path().parent_path(), state.Path());
    EXPECT_TRUE(std::filesystem::exists(log.LogFilePath()));
}

// A log beside the host that this user may not write (another user's, left
// in a folder they share) sends his own to his state folder; the other's
// stays as it was.
TEST_F(DebugLogTest, GoesToTheStateFolderWhenTheLogThereMayNotBeWritten) {
    namespace fs = std::filesystem;
    qeltest::TempDir state;
    qeltest::WriteText(dir / "umbolog.txt", "another's log");
    ::chmod((dir / "umbolog.txt").c_str(), 0444);
    for (const fs::path& open : {dir.Path(), state.Path()}) fs::permissions(open, fs::perms::all);
    const std::string outcome = qeltest::AsOtherUser([&]() -> std::string {
        ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
        auto& log = debuglog::DebugLog();
        log.Start();
        log.WriteLine("mine");
        log.Finish();
        return log.LogFilePath().string();
    });
    // The fallback is the qel subfolder of the state folder, and the read-only log beside the host
    // keeps its text.
    EXPECT_EQ(outcome, (state / "qel" / "umbolog.txt").string());
    EXPECT_EQ(LogText(), "another's log");
    EXPECT_NE(qeltest::ReadText(state / "qel" / "umbolog.txt").find("mine"), std::string::npos);
}

TEST_F(DebugLogTest, AFailedStartReportsTheReasonAndLeavesLoggingOff) {
    qeltest::TempDir state;
    // A file where the state folder should be: nothing can be created there.
    qeltest::WriteText(state / "blocked", "x");
    qeltest::ScopedEnv env("XDG_STATE_HOME", (state / "blocked").string());
    applicationinfo::ApplicationInfo().SetExeName(dir / "missing" / "host");
    auto& log = debuglog::DebugLog();
    try {
        log.Start();
        // Start must throw when no place can be written.
        FAIL() << "started a log nowhere";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()), "");
    }
    // After the failure the log stays off.
    EXPECT_FALSE(log.Logging());
}

TEST_F(DebugLogTest, TheLinkLogsEveryFrameOfAnExchange) {
    auto& port = UseScriptedPort();
    // Every frame the link sends, marked by first byte 0x04, is answered at once with an accepted
    // byte and a reply frame of code 0xE7, so the exchange completes without waiting.
    port.onWrite = [&](const TBytes& b) {
        if (b[0] == 0x04) {
            port.Arrive({0x06}, Now());
            port.Arrive(Frame(0xE7, {64}), Now());
        }
    };
    debuglog::DebugLog().Start();
    zuvll::ZUVPacket request, reply;
    zuvll::BuildPacket(request, 0x1B);
    zuvll::SendExpectResponse(request, 0xE7, 1000, reply);
    debuglog::DebugLog().Finish();
    const std::string text = LogText();
    // Both directions must appear: the request, the ICD's accept and reply, and the PC's own
    // accept of that reply.
    for (const char* line :
         {"Device: PC\tgets maximum supported packet size\t\n", "Device: ICD\tPacket accepted \n",
          "Device: ICD\tICD reads maximum supported packet size \n\tPacket "
          "Size: 40\t\n",
          "Device: PC\tPacket accepted \n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n---\n" << text;
}

}  // namespace
