// The simulated ICD's command set and its Microchip-ICD personality, spoken
// to byte by byte as the protocol tables give them: nothing of the driver is
// used here.
#include <gtest/gtest.h>

#include <string>

#include "standins/simicd/simicd.h"
#include "tests/standins/simicd/simicdwire.h"

namespace {

using simicd::Bytes;
using simicd::TMcFault;
using simicd::TMcFaultKind;
using simicd::TPersonality;
using simicd::TSimIcd;

using simicdtest::ReadAll;

// Sends one command frame and returns what came back after the ACK, then
// accepts it.
Bytes Command(TSimIcd& icd, uint8_t code, const Bytes& payload, int64_t& now) {
    // Only a leading ACK is removed, so a NAK or silence shows in the result; the 0x06 sent after
    // reading accepts the reply.
    icd.HostWrite(TSimIcd::MakeFrame(code, payload), now);
    Bytes got = ReadAll(icd, now);
    icd.HostWrite(Bytes{0x06}, now);
    now += 10;
    if (!got.empty() && got[0] == 0x06) got.erase(got.begin());
    return got;
}

// Builds the exact frame an answer is expected to be.
Bytes Reply(uint8_t code, const Bytes& payload) { return TSimIcd::MakeFrame(code, payload); }

TEST(SimIcdCommandsTest, MemoriesAnswerWithTheirAddressEchoed) {
    TSimIcd icd;
    int64_t now = 0;
    const Bytes done{0x07};
    const Bytes wrongMode = Reply(0xFF, {});
    struct Step {
        uint8_t code;
        Bytes payload;
        Bytes answer;
    };
    // Addresses go low byte first: 0x42 writes AB CD at 0x010345, and 0x65 reading at 0x010346
    // gets CD, so both codes reach the same memory; unwritten bytes there read 0xFF. 0x45, 0x46
    // and 0x62 work the same way on two-byte addresses. 0x43 with 2 blanks the first memory, as
    // the following read of 0xFF shows.
    const Step steps[] = {
        {0x42, {0x45, 0x03, 0x01, 0xAB, 0xCD}, done},
        {0x44, {0x45, 0x03, 0x01, 3}, Reply(0xC4, {0x45, 0x03, 0x01, 0xAB, 0xCD, 0xFF})},
        {0x65, {0x46, 0x03, 0x01, 1}, Reply(0xC4, {0x46, 0x03, 0x01, 0xCD})},
        {0x44, {0, 0, 0, 252}, wrongMode},  // the reply would not fit a packet
        {0x45, {0x10, 0x00, 0x55}, done},
        {0x46, {0x10, 0x00, 2}, Reply(0xE2, {0x10, 0x00, 0x55, 0xFF})},
        {0x62, {0x10, 0x00, 1}, Reply(0xE2, {0x10, 0x00, 0x55})},
        {0x68, {0x02, 0x00, 0x12, 0x34}, done},
        {0x67, {0x02, 0x00, 2}, Reply(0xE6, {0x02, 0x00, 2, 0x12, 0x34})},
        {0x18, {0x00, 1}, Reply(0xE3, {0x00, 0x25})},
        {0x34, {0x00, 0x10, 0x00, 1}, Reply(0x38, {0x00, 0x10, 0x00, 0xFF})},
        {0x32, {0x00, 0x10, 0x01, 0x02}, wrongMode},  // only while reloading
        {0x43, {2}, done},
        {0x44, {0x45, 0x03, 0x01, 1}, Reply(0xC4, {0x45, 0x03, 0x01, 0xFF})},
        {0x43, {3}, wrongMode},
        {0x41, {0x04}, done},
        {0x40, {0x01}, done},
        {0x66, {}, Reply(0x97, {0x08, 0x00})},
        {0x24, {0}, wrongMode},  // the production programmer's command
    };
    // On a failure the command code and the transcript of every byte so far are printed.
    for (const auto& s : steps)
        EXPECT_EQ(Command(icd, s.code, s.payload, now), s.answer)
            << "command " << int(s.code) << "\n"
            << icd.TranscriptText();
    // Only the accepted erase is recorded; the refused 0x43 with 3 leaves no trace.
    EXPECT_EQ(icd.Erases(), (Bytes{2}));
    EXPECT_EQ(icd.AccessCode(), 0x04);
    EXPECT_EQ(icd.ProgrammingVoltage(), 1);
}

TEST(SimIcdCommandsTest, AnalogInputZeroReadsTheTargetSupply) {
    TSimIcd icd;
    int64_t now = 0;
    // B4, an input at first, shows RTS off.
    EXPECT_EQ(Command(icd, 0x15, {}, now), Reply(0x95, {0, 0x10, 0, 191, 0})) << "5 V by default";
    icd.SetTargetVdd(3.3);
    // The answer carries three line bytes as read back, then two analog bytes. The supply reads
    // 191 at 5 V and 126 at 3.3 V; both fit 191 × V / 5 (3.3 × 191 / 5 ≈ 126.06).
    EXPECT_EQ(Command(icd, 0x14, {0, 0, 0, 1, 2, 3}, now), Reply(0x95, {1, 2, 3, 126, 0}));
}

TEST(SimIcdCommandsTest, RtsReachesB4AndB5DrivesCtsBothInverted) {
    TSimIcd icd;
    int64_t now = 0;
    // B4 an input, B5 an output; the levels written are all ones.
    const Bytes lines{0xFF, 0xDF, 0x99, 0x00, 0xFF, 0x40};
    icd.HostSetRts(false, now);
    // With RTS off, B4 (bit 0x10) reads high. In the second direction byte, 0xDF clears bit 0x20,
    // making B5 an output; 0xEF further down clears 0x10 instead, making B4 one.
    EXPECT_EQ(Command(icd, 0x14, lines, now), Reply(0x95, {0x00, 0xFF, 0x40, 191, 0}));
    // CTS is the inverse of B5: with B5 written high, CTS is false.
    EXPECT_FALSE(icd.HostCts()) << "B5 high";
    icd.HostSetRts(true, now);
    // With RTS on, B4 reads low, turning 0xFF into 0xEF.
    EXPECT_EQ(Command(icd, 0x15, {}, now), Reply(0x95, {0x00, 0xEF, 0x40, 191, 0}));
    EXPECT_EQ(Command(icd, 0x14, {0xFF, 0xDF, 0x99, 0x00, 0x00, 0x40}, now),
              Reply(0x95, {0x00, 0x00, 0x40, 191, 0}));
    EXPECT_TRUE(icd.HostCts()) << "B5 low";
    // B4 as an output shows what was written; B5 as an input drives nothing.
    EXPECT_EQ(Command(icd, 0x14, {0xFF, 0xEF, 0x99, 0x00, 0x10, 0x40}, now),
              Reply(0x95, {0x00, 0x10, 0x40, 191, 0}));
    EXPECT_FALSE(icd.HostCts());
    // The programming voltage shows on AI1 while it is on.
    EXPECT_EQ(Command(icd, 0x40, {0}, now), Bytes{0x07});
    // Index 7 is the second analog byte: 0x04, length, 0x95, three line bytes, then AI0 and AI1.
    EXPECT_EQ(Command(icd, 0x15, {}, now)[7], TSimIcd::kVppReading);
}

TEST(SimIcdCommandsTest, ReloadTakesSixteenBitAddressesAndTheBootloaderTwentyFour) {
    TSimIcd icd;
    int64_t now = 0;
    EXPECT_EQ(Command(icd, 0x31, {}, now), Reply(0xB1, {}));
    // The reload address is two bytes, low first: 00 10 is 0x1000, so the data bytes land at
    // 0x1000 and 0x1001.
    EXPECT_EQ(Command(icd, 0x32, {0x00, 0x10, 0x01, 0x02}, now), Bytes{0x07});
    EXPECT_EQ(icd.IcdRomByte(0x1001), 0x02);
    // An odd count of data bytes is refused.
    EXPECT_EQ(Command(icd, 0x32, {0x00, 0x10, 0x01}, now), Reply(0xFF, {})) << "half a word";
    EXPECT_EQ(Command(icd, 0x3A, {0x00, 0x10, 0x00, 1}, now), Bytes{0x07});
    EXPECT_EQ(icd.IcdRomByte(0x1001), 0xFF);
    EXPECT_EQ(Command(icd, 0x33, {}, now), Bytes{0x07});
    EXPECT_FALSE(icd.Reloading());

    TSimIcd boot;
    boot.SetPersonality(TPersonality::IcdBootloader);
    // PowerOn starts the bootloader without a DTR edge; its announcement is drained at 100 ms,
    // before the first command.
    boot.PowerOn(0);
    now = 100;
    ReadAll(boot, now);
    // The bootloader reads three address bytes: 00 01 00 is 0x000100, so BB lands at byte 0x0101.
    EXPECT_EQ(Command(boot, 0x32, {0x00, 0x01, 0x00, 0xAA, 0xBB}, now), Bytes{0x07});
    EXPECT_EQ(boot.IcdRomByte(0x0101), 0xBB);
}

// --- the Microchip ICD ---

class SimMcIcdTest : public ::testing::Test {
 protected:
    // Only the personality is set here; each test raises RTS itself when answers must flow.
    SimMcIcdTest() { icd.SetPersonality(TPersonality::MicrochipIcd); }
    void Write(const std::string& text) { icd.HostWrite(Bytes(text.begin(), text.end()), now); }
    // Takes one answer the way the host must: RTS down, take a byte, RTS up.
    Bytes TakeAnswer(int bytes = 2) {
        // Stops as soon as nothing is available, so a held-back byte shows as a short answer. The
        // default of two fits a command; one fits the speed probe.
        Bytes got;
        for (int i = 0; i < bytes && icd.HostAvailable(now) > 0; ++i) {
            icd.HostSetRts(false, now);
            got.push_back(icd.HostRead(now));
            icd.HostSetRts(true, now);
        }
        return got;
    }

    TSimIcd icd;
    int64_t now = 0;
};

TEST_F(SimMcIcdTest, TheSecondByteWaitsForTheRtsHandshake) {
    icd.HostSetRts(true, now);
    Write("$6300\r");
    ASSERT_EQ(icd.HostAvailable(now), 1u);
    EXPECT_EQ(icd.HostRead(now), 0x63);
    EXPECT_EQ(icd.HostAvailable(now), 0u) << "RTS has not been cycled";
    icd.HostSetRts(false, now);
    icd.HostSetRts(true, now);
    ASSERT_EQ(icd.HostAvailable(now), 1u);
    EXPECT_EQ(icd.HostRead(now), 0x00);
    // After both bytes the ICD waits for the host's "$" before it takes another command.
    EXPECT_TRUE(icd.Mc().AwaitingAck());
    Write("$");
    EXPECT_FALSE(icd.Mc().AwaitingAck());
}

TEST_F(SimMcIcdTest, AnswersFollowTheCommandTable) {
    struct Step {
        std::string command;
        Bytes answer;
    };
    // $2010 selects word 0x10, and $9234 and $bfff store 0x1234 and 0x3FFF there and in the next
    // word, keeping 14 bits. After $7006, $2005 selects data byte 0x05, and $8041 stores 0x41,
    // answered with 0x3F above it. $4800 followed by the two opening commands writes own word
    // 0x800.
    const Step steps[] = {
        {"$6300\r", {0x63, 0x00}}, {"$7005\r", {0x70, 0x05}}, {"$2010\r", {0x20, 0x10}},
        {"$9234\r", {0x12, 0x34}}, {"$bfff\r", {0x3F, 0xFF}},  // lower case is taken too
        {"$7001\r", {0x70, 0x01}}, {"$7006\r", {0x70, 0x06}}, {"$2005\r", {0x20, 0x05}},
        {"$8041\r", {0x3F, 0x41}}, {"$4800\r", {0x48, 0x00}}, {"$6356\r", {0x63, 0x56}},
        {"$6365\r", {0x63, 0x65}}, {"$018A\r", {0x01, 0x8A}}, {"$6308\r", {0x63, 0x08}},
    };
    icd.HostSetRts(true, now);
    for (const auto& s : steps) {
        Write(s.command);
        EXPECT_EQ(TakeAnswer(), s.answer) << s.command;
        Write("$");
    }
    EXPECT_EQ(icd.Mc().ProgramWord(0x10), 0x1234);
    EXPECT_EQ(icd.Mc().ProgramWord(0x11), 0x3FFF);
    EXPECT_EQ(icd.Mc().DataByte(0x05), 0x41);
    EXPECT_EQ(icd.Mc().OwnWord(0x800), 0x018A);
}

TEST_F(SimMcIcdTest, ACommandBeforeTheAcknowledgementIsLost) {
    icd.HostSetRts(true, now);
    Write("$6300\r");
    TakeAnswer();
    Write("$7001\r");  // its "$" is taken as the acknowledgement
    EXPECT_EQ(icd.HostAvailable(now), 0u);
    // The rest of that command is counted as ignored and never reaches the command list, which
    // holds only 0x6300.
    EXPECT_EQ(icd.Mc().CommandsIgnored(), 1);
    EXPECT_EQ(icd.Mc().Commands(), (std::vector<uint16_t>{0x6300}));
}

TEST_F(SimMcIcdTest, TheProbeLocksOnToTheCallersSpeed) {
    icd.HostSetBaudRate(57600);
    Write("U");
    // The "U" probe is answered with "u" and sets the ICD's speed to the caller's.
    EXPECT_EQ(TakeAnswer(1), Bytes{'u'});
    EXPECT_EQ(icd.Mc().IcdBaudRate(), 57600);
    icd.HostSetBaudRate(115200);
    Write("U");
    EXPECT_EQ(icd.HostAvailable(now), 0u) << "a speed it cannot lock on to";
    Write("$6300\r");
    EXPECT_EQ(icd.HostAvailable(now), 0u) << "garbled at another speed";
    // The injected WrongProbe fault makes the next probe, at 19200, be answered with 'x' instead
    // of 'u'.
    icd.Mc().Inject({TMcFaultKind::WrongProbe, 3, 0, 'x'});
    icd.HostSetBaudRate(19200);
    Write("U");
    EXPECT_EQ(TakeAnswer(1), Bytes{'x'});
}

}  // namespace
