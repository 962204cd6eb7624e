// The simulated ICD spoken to byte by byte, as the protocol tables give the
// wire: nothing of the driver is used here.
#include "standins/simicd/simicd.h"
#include "tests/standins/simicd/simicdwire.h"

#include <gtest/gtest.h>

namespace {

using simicd::Bytes;
using simicd::TDirection;
using simicd::TFault;
using simicd::TFaultKind;
using simicd::TPersonality;
using simicd::TSimIcd;

using simicdtest::ReadAll;

// Takes a by value and returns it with b appended.
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SimIcdTest, FramesAreBuiltWithTheXorOfLengthCodeAndPayload) {
    EXPECT_EQ(TSimIcd::MakeFrame(0x10, {}), (Bytes{0x04, 0x01, 0x10, 0x11}));
    // The length counts code and payload (three bytes here), and the checksum is 0x03 ^ 0x44 ^
    // 0x12 ^ 0x34 = 0x61.
    EXPECT_EQ(TSimIcd::MakeFrame(0x44, {0x12, 0x34}), (Bytes{0x04, 0x03, 0x44, 0x12, 0x34, 0x61}));
}

TEST(SimIcdTest, AGoodCommandIsAcknowledgedAndAnswered) {
    struct Case {
        Bytes command;
        Bytes answer;
    };
    // Every answer starts with the ACK 0x06. The 0x60 read of two bytes at 0x0010 gets AA and then
    // 0, so this memory's unwritten bytes read 0. 0x16 and 0x11 with 4 both get the empty 0xFF
    // frame, 04 01 FF FE.
    const Case cases[] = {
        {{0x04, 0x01, 0x10, 0x11}, Cat({0x06}, TSimIcd::MakeFrame(0x90, {2, 5, 0x25}))},
        {TSimIcd::MakeFrame(0x61, {0x10, 0x00, 0xAA}), {0x06, 0x07}},
        {TSimIcd::MakeFrame(0x60, {0x10, 0x00, 2}),
         Cat({0x06}, TSimIcd::MakeFrame(0xE0, {0x10, 0x00, 0xAA, 0}))},
        {TSimIcd::MakeFrame(0x16, {}), {0x06, 0x04, 0x01, 0xFF, 0xFE}},
        {TSimIcd::MakeFrame(0x11, {4}), Cat({0x06}, TSimIcd::MakeFrame(0xFF, {}))},
        {TSimIcd::MakeFrame(0x55, {}), Cat({0x06}, TSimIcd::MakeFrame(0xD0, {0, 1, 0, 0}))},
        {TSimIcd::MakeFrame(0x1A, {}), Cat({0x06}, TSimIcd::MakeFrame(0xE5, {7}))},
        {TSimIcd::MakeFrame(0x18, {0, 1}), Cat({0x06}, TSimIcd::MakeFrame(0xE3, {0, 0x25}))},
    };
    TSimIcd icd;
    int64_t now = 0;
    // Each reply is accepted and the clock moved 10 ms, so every command starts on an idle line.
    for (const auto& c : cases) {
        icd.HostWrite(c.command, now);
        EXPECT_EQ(ReadAll(icd, now), c.answer) << icd.TranscriptText();
        icd.HostWrite(Bytes{0x06}, now);
        now += 10;
    }
}

TEST(SimIcdTest, ABadChecksumIsRefusedAndNotCarriedOut) {
    TSimIcd icd;
    Bytes bad = TSimIcd::MakeFrame(0x55, {});
    // Flipping the checksum's low bit is enough for a NAK (0x05), and Executed stays empty, so
    // nothing ran.
    bad.back() ^= 1;
    icd.HostWrite(bad, 0);
    EXPECT_EQ(ReadAll(icd, 0), (Bytes{0x05}));
    EXPECT_TRUE(icd.Executed().empty());
}

TEST(SimIcdTest, ARefusedReplyIsSentAgain) {
    TSimIcd icd;
    icd.HostWrite(TSimIcd::MakeFrame(0x56, {}), 0);
    const Bytes reply = TSimIcd::MakeFrame(0xD0, {0, 0, 0, 0});
    EXPECT_EQ(ReadAll(icd, 0), Cat({0x06}, reply));
    // A NAK brings the reply back alone, without a second ACK byte.
    icd.HostWrite(Bytes{0x05}, 1);
    EXPECT_EQ(ReadAll(icd, 1), reply);
    icd.HostWrite(Bytes{0x06}, 2);
    // Once the reply is accepted, a later NAK gets nothing.
    icd.HostWrite(Bytes{0x05}, 3);
    EXPECT_TRUE(ReadAll(icd, 3).empty()) << "an accepted reply is not repeated";
}

TEST(SimIcdTest, AnUnfinishedFrameIsRefusedAfterTheFrameTimeOut) {
    TSimIcd icd;
    // The length byte promises three bytes but only the code arrives; the NAK comes one ms after
    // kFrameTimeoutMs, not at it.
    icd.HostWrite(Bytes{0x04, 0x03, 0x60}, 0);
    EXPECT_TRUE(ReadAll(icd, TSimIcd::kFrameTimeoutMs).empty());
    EXPECT_EQ(ReadAll(icd, TSimIcd::kFrameTimeoutMs + 1), (Bytes{0x05}));
}

TEST(SimIcdTest, ResetAnnouncesThePersonalityAtTheResetSpeed) {
    const std::pair<TPersonality, uint8_t> table[] = {
        {TPersonality::Application, 0x90},   {TPersonality::ProductionProgrammer, 0xA1},
        {TPersonality::IcdBootloader, 0xE4}, {TPersonality::VorkaBootloader, 0xE1},
        {TPersonality::NeedsReload, 0xB1},
    };
    // Only the fall at 100 and the rise at 200 reset the unit, and the announcement appears
    // exactly kStartupMs after the rise, with its code byte at index 2.
    for (auto [personality, code] : table) {
        TSimIcd icd;
        icd.SetPersonality(personality);
        icd.HostSetDtr(true, 0);
        EXPECT_TRUE(ReadAll(icd, 100).empty()) << "DTR on alone is no reset";
        icd.HostSetDtr(false, 100);
        icd.HostSetDtr(true, 200);
        EXPECT_TRUE(ReadAll(icd, 200 + TSimIcd::kStartupMs - 1).empty());
        const Bytes got = ReadAll(icd, 200 + TSimIcd::kStartupMs);
        ASSERT_GE(got.size(), 4u);
        EXPECT_EQ(got[2], code);
    }
    // At another speed the host hears nothing it can use.
    TSimIcd icd;
    // With the host at 115200, the announcement sent at the reset speed cannot be heard.
    icd.HostSetBaudRate(115200);
    icd.HostSetDtr(false, 0);
    icd.HostSetDtr(true, 10);
    EXPECT_TRUE(ReadAll(icd, 1000).empty());
}

TEST(SimIcdTest, BootloaderStartsItsApplicationOnStartFirmware) {
    TSimIcd icd;
    icd.SetPersonality(TPersonality::IcdBootloader);
    icd.PowerOn(0);
    // The power-on announcement is drained and accepted before any command.
    ReadAll(icd, 100);
    icd.HostWrite(Bytes{0x06}, 100);
    icd.HostWrite(TSimIcd::MakeFrame(0x10, {}), 101);
    // Inside the bootloader 0x10 is answered with the empty 0xFF frame, while 0xB0 below starts
    // the application, which answers with its 0x90 announcement.
    EXPECT_EQ(ReadAll(icd, 101), Cat({0x06}, TSimIcd::MakeFrame(0xFF, {})));
    icd.HostWrite(Bytes{0x06}, 102);
    icd.HostWrite(TSimIcd::MakeFrame(0xB0, {}), 103);
    EXPECT_EQ(ReadAll(icd, 103), Cat({0x06}, TSimIcd::MakeFrame(0x90, {2, 5, 0x25})));
}

TEST(SimIcdTest, BaudChangeTakesEffectOnceItsReplyIsAccepted) {
    TSimIcd icd;
    icd.HostWrite(TSimIcd::MakeFrame(0x11, {6}), 0);
    // The 0x91 answer still goes out at 19200; the ICD moves to 115200 only when the host's ACK
    // for it arrives.
    EXPECT_EQ(ReadAll(icd, 0), Cat({0x06}, TSimIcd::MakeFrame(0x91, {6})));
    EXPECT_EQ(icd.IcdBaudRate(), 19200);
    icd.HostWrite(Bytes{0x06}, 1);
    EXPECT_EQ(icd.IcdBaudRate(), 115200);
    icd.HostWrite(TSimIcd::MakeFrame(0x10, {}), 2);
    // The host is still at 19200, so nothing it can use comes back.
    EXPECT_TRUE(ReadAll(icd, 50).empty()) << "heard at the old speed";
    icd.HostSetBaudRate(115200);
    icd.HostWrite(TSimIcd::MakeFrame(0x10, {}), 100);
    // Eight bytes: the ACK plus the seven-byte 0x90 announcement frame.
    EXPECT_EQ(ReadAll(icd, 100).size(), 8u);
}

// A line that fails at 250000 baud only: at 19200 both a short command and
// the link test's 64-byte burst pass; at 250000 a dropping line still
// carries the short one, a mute one carries nothing back.
TEST(SimIcdTest, ABaudFaultActsAtItsOwnSpeedOnly) {
    const Bytes shortFrame = TSimIcd::MakeFrame(0x10, {});
    const Bytes burst = TSimIcd::MakeFrame(0x12, Bytes(64, 0x55));
    struct Case {
        simicd::TBaudFaultKind kind;
        bool shortAnswered, burstAnswered;
    };
    for (const Case& c : {Case{simicd::TBaudFaultKind::Drop, true, false},
                          Case{simicd::TBaudFaultKind::Mute, false, false}}) {
        TSimIcd icd;
        icd.SetBaudFault(250000, c.kind);
        int64_t now = 0;
        for (const Bytes& frame : {shortFrame, burst}) {
            icd.HostWrite(frame, now);
            EXPECT_FALSE(ReadAll(icd, now + 5).empty()) << "at 19200";
            icd.HostWrite(Bytes{0x06}, now + 5);
            now += 10;
        }
        // 0x11 with 7 selects 250000, the one speed the fault acts on, as the assertion below
        // confirms.
        icd.HostWrite(TSimIcd::MakeFrame(0x11, {7}), now);
        EXPECT_FALSE(ReadAll(icd, now + 5).empty()) << "the switch is answered at the old speed";
        icd.HostWrite(Bytes{0x06}, now + 5);
        ASSERT_EQ(icd.IcdBaudRate(), 250000);
        icd.HostSetBaudRate(250000);
        now += 10;
        icd.HostWrite(shortFrame, now);
        EXPECT_EQ(!ReadAll(icd, now + 100).empty(), c.shortAnswered) << static_cast<int>(c.kind);
        icd.HostWrite(Bytes{0x06}, now + 100);
        now += 200;
        icd.HostWrite(burst, now);
        EXPECT_EQ(!ReadAll(icd, now + 100).empty(), c.burstAnswered) << static_cast<int>(c.kind);
    }
}

TEST(SimIcdTest, ALateReplyKeepsTheIcdDeafUntilItIsSent) {
    TSimIcd icd;
    // The first reply from the ICD is held until 1500 ms, while its ACK goes out at once.
    icd.Inject({TFaultKind::Late, TDirection::FromIcd, 1, 1500});
    icd.HostWrite(TSimIcd::MakeFrame(0x55, {}), 0);
    EXPECT_EQ(ReadAll(icd, 1499), (Bytes{0x06}));
    icd.HostWrite(TSimIcd::MakeFrame(0x55, {}), 1000);  // lost: the ICD is busy
    EXPECT_EQ(ReadAll(icd, 1500), TSimIcd::MakeFrame(0xD0, {0, 1, 0, 0}));
    // ProgramCounter shows one 0x55 carried out, so the command written at 1000 never ran.
    EXPECT_EQ(icd.ProgramCounter(), 1u);
}

TEST(SimIcdTest, FaultsShapeTheNthFrame) {
    const Bytes reply = TSimIcd::MakeFrame(0xD0, {0, 1, 0, 0});
    Bytes corrupt = reply;
    corrupt.back() ^= 0x5A;
    struct Case {
        TFault fault;
        Bytes seen;  // what the host reads after the command
    };
    // Toward the host, Drop removes the reply but keeps the ACK, Corrupt XORs its last byte with
    // 0x5A, Truncate keeps its first four bytes, DropAck removes only the ACK, and Stray puts its
    // byte between ACK and reply. Toward the ICD, Drop loses the command unanswered, Corrupt and
    // Nak bring 0x05, and stray bytes ahead of the frame still let it be answered.
    const Case cases[] = {
        {{TFaultKind::Drop, TDirection::FromIcd}, {0x06}},
        {{TFaultKind::Corrupt, TDirection::FromIcd}, Cat({0x06}, corrupt)},
        {{TFaultKind::Truncate, TDirection::FromIcd},
         Cat({0x06}, Bytes(reply.begin(), reply.begin() + 4))},
        {{TFaultKind::DropAck, TDirection::FromIcd}, reply},
        {{TFaultKind::Stray, TDirection::FromIcd, 1, 0, {0x33}}, Cat({0x06, 0x33}, reply)},
        {{TFaultKind::Drop, TDirection::ToIcd}, {}},
        {{TFaultKind::Corrupt, TDirection::ToIcd}, {0x05}},
        {{TFaultKind::Nak, TDirection::ToIcd}, {0x05}},
        {{TFaultKind::Stray, TDirection::ToIcd, 1, 0, {0x00, 0x06}}, Cat({0x06}, reply)},
    };
    for (const auto& c : cases) {
        TSimIcd icd;
        icd.Inject(c.fault);
        icd.HostWrite(TSimIcd::MakeFrame(0x55, {}), 0);
        EXPECT_EQ(ReadAll(icd, 0), c.seen) << icd.TranscriptText();
    }
    TSimIcd icd;
    // Stall splits the reply: the ACK and the first four bytes arrive at once, the rest 300 ms
    // later.
    icd.Inject({TFaultKind::Stall, TDirection::FromIcd, 1, 300});
    icd.HostWrite(TSimIcd::MakeFrame(0x55, {}), 0);
    EXPECT_EQ(ReadAll(icd, 299), Cat({0x06}, Bytes(reply.begin(), reply.begin() + 4)));
    EXPECT_EQ(ReadAll(icd, 300), Bytes(reply.begin() + 4, reply.end()));
}

TEST(SimIcdTest, TranscriptHoldsEveryByteBothWaysAndUserStreamInputIsKept) {
    TSimIcd icd;
    // An 0x08 byte ahead of 0x41 passes 0x41 to TargetInput instead of starting a frame.
    icd.HostWrite(Bytes{0x08, 0x41}, 5);
    // 0x1C counts one toggle and is answered with an ACK and 0x07.
    icd.HostWrite(TSimIcd::MakeFrame(0x1C, {}), 6);
    ReadAll(icd, 6);
    // SendRaw puts bytes on the line from the ICD side, here 08 42 at 7 ms.
    icd.SendRaw({0x08, 0x42}, 7);
    EXPECT_EQ(icd.TargetInput(), (Bytes{0x41}));
    EXPECT_EQ(icd.ToggleCount(), 1);
    const auto& t = icd.Transcript();
    // Ten bytes: two user-stream bytes, four frame bytes, the ACK and 0x07, and the two raw bytes.
    ASSERT_EQ(t.size(), 2u + 4u + 2u + 2u);
    EXPECT_EQ(t[0].timeMs, 5);
    EXPECT_EQ(t[0].direction, TDirection::ToIcd);
    EXPECT_EQ(t[6].direction, TDirection::FromIcd);
    EXPECT_EQ(t[6].value, 0x06);
    EXPECT_EQ(t[7].value, 0x07);
    // A new line starts at each change of direction, stamped with its first byte's time
    // right-aligned in six places, so the raw bytes sent at 7 ms join the ICD line stamped 6.
    EXPECT_EQ(icd.TranscriptText(), "     5 PC> 08 41 04 01 1C 1D\n     6 ICD> 06 07 08 42");
}

}  // namespace
