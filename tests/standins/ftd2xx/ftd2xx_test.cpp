// The USB-serial stand-in: the simulated ICD's memories kept between
// processes, damaged or foreign state files, the attached chip and its
// supply, the device's identity and the transcript of its line.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/d2commu.h"
#include "icddriver/link/zuvll.h"
#include "standins/simicd/simicdstate.h"
#include "tests/standins/ftd2xx/standin.h"
#include "tests/support/tempdir.h"

namespace {

using icdtransport::TBytes;

class StandInTest : public ftdtest::TStandInFixture {
 protected:
    void Connect() {
        auto port = std::make_unique<d2commu::TD2Comm>();
        port->SetBaudRate(19200);
        ASSERT_TRUE(port->OpenByIndex(0)) << port->LastErrorText() << " / " << knobs->lastError();
        comdeviceu::SetIcdPort(std::move(port));
        comdeviceu::PulseIcdReset();
        comdeviceu::Delay(500);
        zuvll::WaitForIcdAnnouncement();
    }
    // Sends one packet and waits up to 1000 for a reply with code expect. Only the reply's payload
    // is returned; its parsed code in got is dropped.
    TBytes Exchange(uint8_t code, const TBytes& payload, uint8_t expect) {
        zuvll::ZUVPacket request, reply;
        zuvll::BuildPacket(request, code, payload);
        zuvll::SendExpectResponse(request, expect, 1000, reply);
        uint8_t got = 0;
        TBytes p;
        zuvll::ParsePacket(reply, got, p);
        return p;
    }
    uint32_t Attached() {
        // Starting at 99 means a call that never writes the count cannot pass as zero devices
        // attached.
        uint32_t n = 99;
        EXPECT_EQ(d2xxunit::Ftdi().ListDevicesCount(&n, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
        return n;
    }
    // Returns the bytes of a state file saved from a fresh simulated ICD for target, as a string,
    // so a test can write it out or alter it.
    static std::string Image(const std::string& target) {
        simicd::TSimIcd icd;
        const auto bytes = simicd::SaveState(icd, {target});
        return std::string(bytes.begin(), bytes.end());
    }

    // dir is declared before statePath, so it is built first; statePath is initialised from it and
    // depends on that order.
    qeltest::TempDir dir;
    std::string statePath = (dir / "icd.state").string();
};

TEST_F(StandInTest, AChipWrittenByOneProcessIsReadBackByAnother) {
    qeltest::ScopedEnv state("QEL_SIMICD_STATE", statePath);
    Connect();
    Exchange(0x17, {0x10, 0xAB, 0xCD}, 0x07);
    comdeviceu::FreeIcdPort();  // closing keeps the memories
    knobs->reset();             // a new process
    Connect();
    // The reply repeats the leading byte and holds the two bytes written before the reset, which
    // only the state file can have carried across.
    EXPECT_EQ(Exchange(0x18, {0x10, 2}, 0xE3), (TBytes{0x10, 0xAB, 0xCD}));
    EXPECT_STREQ(knobs->lastError(), "");
}

TEST_F(StandInTest, ClosingThePortLeavesTheIcdRunningAtItsSpeedUntilDtrDrops) {
    // A host that closes and reopens the device (to list the devices)
    // finds the ICD where it left it; only DTR low restarts it.
    Connect();
    Exchange(0x11, {7}, 0x91);
    auto* port = dynamic_cast<d2commu::TD2Comm*>(comdeviceu::IcdPort());
    ASSERT_NE(port, nullptr);
    comdeviceu::Delay(100);
    // The speed is set before the close and again after the reopen, so the answer at 250000 shows
    // the ICD kept its speed through the close.
    port->SetBaudRate(250000);
    ASSERT_TRUE(port->Close());
    ASSERT_TRUE(port->Reopen());
    port->SetBaudRate(250000);
    EXPECT_EQ(Exchange(0x18, {0, 1}, 0xE3).size(), 2u) << "answered at 250000 baud";

    // DTR held low for 100, then raised after the port is back at 19200, restarts the ICD;
    // announcement code 0x90 at that speed shows it.
    port->SetDtr(false);
    comdeviceu::Delay(100);
    port->SetBaudRate(19200);
    port->SetDtr(true);
    comdeviceu::Delay(500);
    EXPECT_EQ(zuvll::WaitForIcdAnnouncement(), 0x90) << "restarted at 19200 baud";
}

TEST_F(StandInTest, ADamagedStateFileKeepsTheIcdAwayAndStaysAsItWas) {
    // Byte 20 flipped must fail the checksum, and byte 8 set to 2 is reported as version 2. This
    // follows from the messages each case expects.
    const std::string good = Image("PIC16F877A");
    std::string flipped = good;
    flipped[20] = static_cast<char>(flipped[20] ^ 1);
    std::string newer = good;
    newer[8] = 2;
    struct Case {
        const char* what;
        std::string content;
        const char* message;
    } cases[] = {
        {"text", "hello", "not a simulated ICD state file"},
        {"flipped bit", flipped, "damaged (checksum mismatch)"},
        {"later version", newer, "version 2 is not supported"},
        {"cut short", good.substr(0, good.size() - 10), "damaged"},
        {"other chip", Image("PIC18F452"), "keeps the memories of PIC18F452, not of PIC16F877A"},
    };
    qeltest::ScopedEnv state("QEL_SIMICD_STATE", statePath);
    for (const auto& c : cases) {
        qeltest::WriteText(statePath, c.content);
        knobs->reset();
        EXPECT_EQ(Attached(), 0u) << c.what;
        const std::string error = knobs->lastError();
        EXPECT_NE(error.find(statePath), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        // After the refusal, save still returns 1, and a further reset must leave the bad file
        // byte for byte as written, so the refusal never overwrites it.
        EXPECT_EQ(knobs->save(), 1);
        knobs->reset();
        EXPECT_EQ(qeltest::ReadText(statePath), c.content) << c.what;
    }
}

TEST_F(StandInTest, TheAttachedChipMustBeInTheDeviceDatabase) {
    {
        // The inner scope ends the first ScopedEnv, so the second sets the target afresh rather
        // than stacking on it.
        qeltest::ScopedEnv target("QEL_SIMICD_TARGET", "PIC18F452");
        knobs->reset();
        EXPECT_EQ(Attached(), 1u) << knobs->lastError();
    }
    qeltest::ScopedEnv target("QEL_SIMICD_TARGET", "PIC99X1");
    knobs->reset();
    EXPECT_EQ(Attached(), 0u);
    EXPECT_NE(std::string(knobs->lastError()).find("QEL_SIMICD_TARGET PIC99X1: no such device"),
              std::string::npos)
        << knobs->lastError();
}

TEST_F(StandInTest, TheTargetSupplyIsWhatTheIcdMeasures) {
    // The signal report's first analog input, in steps of 0.026195 V.
    struct Case {
        const char* volts;
        uint8_t steps;
    } cases[] = {{"", 191}, {"3.3", 126}, {"5", 191}, {"0", 0}};
    for (const auto& c : cases) {
        qeltest::ScopedEnv vdd("QEL_SIMICD_VDD", c.volts);
        knobs->reset();
        Connect();
        const TBytes signals = Exchange(0x15, {}, 0x95);
        ASSERT_EQ(signals.size(), 5u);
        EXPECT_EQ(signals[3], c.steps) << "QEL_SIMICD_VDD=" << c.volts;
        // The port is freed each round, so the next Connect opens a fresh one under the new
        // supply.
        comdeviceu::FreeIcdPort();
    }
    // Words, a unit suffix, 7 and -1 are all refused; the error names the knob with the exact
    // value given.
    for (const char* bad : {"low", "3.3V", "7", "-1"}) {
        qeltest::ScopedEnv vdd("QEL_SIMICD_VDD", bad);
        knobs->reset();
        EXPECT_EQ(Attached(), 0u) << bad;
        EXPECT_NE(std::string(knobs->lastError()).find(std::string("QEL_SIMICD_VDD ") + bad),
                  std::string::npos)
            << knobs->lastError();
    }
}

TEST_F(StandInTest, AStuckLoopThatCannotBeReadKeepsTheDeviceAway) {
    // Each is refused: a missing or non-0/1 level, an RTS line, one line given twice, a trailing
    // comma, and lower case. Two distinct lines with 0/1 levels, comma-separated, attach.
    for (const char* bad : {"B4", "B4:2", "RTS:1", "B4:1,B4:0", "CTS:1,", "b4:1"}) {
        qeltest::ScopedEnv stuck("QEL_SIMICD_STUCK_LOOP", bad);
        knobs->reset();
        EXPECT_EQ(Attached(), 0u) << bad;
        EXPECT_NE(std::string(knobs->lastError()).find(std::string("QEL_SIMICD_STUCK_LOOP ") + bad),
                  std::string::npos)
            << knobs->lastError();
    }
    qeltest::ScopedEnv stuck("QEL_SIMICD_STUCK_LOOP", "B4:1,CTS:0");
    knobs->reset();
    EXPECT_EQ(Attached(), 1u) << knobs->lastError();
}

// A worn word names a program word of a 12- or 14-bit core chip; anything
// else keeps the device away, saying which knob.
TEST_F(StandInTest, AWornWordThatCannotBeReadKeepsTheDeviceAway) {
    // Hex and decimal words both attach on the 12- and 14-bit chips, and an empty value attaches
    // too. A malformed or negative word, and the two other chips listed, keep the device away.
    const struct {
        const char* target;
        const char* word;
        bool attached;
    } cases[] = {
        {"PIC16F877A", "0x100", true}, {"PIC10F200", "64", true}, {"PIC16F877A", "0x1x", false},
        {"PIC16F877A", "-1", false},   {"PIC16F877A", "", true},  {"PIC18F452", "0x100", false},
        {"PIC16C74", "0x100", false},
    };
    for (const auto& c : cases) {
        qeltest::ScopedEnv target("QEL_SIMICD_TARGET", c.target);
        qeltest::ScopedEnv worn("QEL_SIMICD_WORN_WORD", c.word);
        knobs->reset();
        EXPECT_EQ(Attached(), c.attached ? 1u : 0u) << c.target << " " << c.word;
        // The error is checked only for refused cases, since an attached device leaves no error
        // naming the knob.
        if (!c.attached) {
            EXPECT_NE(
                std::string(knobs->lastError()).find(std::string("QEL_SIMICD_WORN_WORD ") + c.word),
                std::string::npos)
                << knobs->lastError();
        }
    }
}

TEST_F(StandInTest, TheDeviceShowsTheConfiguredIdentity) {
    qeltest::ScopedEnv description("QEL_FTD2XX_DESCRIPTION", "ZUV VORKA");
    qeltest::ScopedEnv serial("QEL_FTD2XX_SERIAL", "VK0042");
    knobs->reset();
    EXPECT_TRUE(d2commu::VorkaCheck());
    EXPECT_FALSE(d2commu::UmboCheck());
    std::array<uint8_t, d2commu::kMaxUsbDevices * d2commu::kUsbDeviceInfoSize> list{};
    int32_t count = 0;
    ASSERT_TRUE(d2commu::GetDeviceInfo(count, list));
    ASSERT_EQ(count, 1);
    // In the device list, the first entry's serial starts at byte 257, with its length in byte
    // 256.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&list[257]), list[256]), "VK0042");
    // The production programmer comes up in its bootloader: it announces
    // 0xE1 with its version and hardware revision, and on 0xB0 starts its
    // application, which announces 0xA1 and answers as the programmer.
    auto port = std::make_unique<d2commu::TD2Comm>();
    port->SetBaudRate(19200);
    ASSERT_TRUE(port->OpenBySerial("VK0042"));
    comdeviceu::SetIcdPort(std::move(port));
    comdeviceu::PulseIcdReset();
    comdeviceu::Delay(500);
    zuvll::ZUVPacket packet;
    ASSERT_TRUE(zuvll::ReceivePacket(packet, 1000));
    uint8_t code = 0;
    TBytes payload;
    zuvll::ParsePacket(packet, code, payload);
    EXPECT_EQ(code, 0xE1);
    ASSERT_EQ(payload.size(), 3u);
    // The bootloader's announcement carries three bytes, the third being the hardware revision
    // 0x25.
    EXPECT_EQ(payload[2], 0x25) << "the hardware revision";
    EXPECT_EQ(Exchange(0xB0, {}, 0xA1).size(), 3u);
    // The reply is little-endian: 0xF4, 0x01 is 0x01F4, or 500 hundredths, which is 5.00 V.
    EXPECT_EQ(Exchange(0x24, {0}, 0xA2), (TBytes{0xF4, 0x01})) << "5.00 V in hundredths";
}

}  // namespace

TEST_F(StandInTest, TheTranscriptHoldsTheLinesBytesBothWaysFromAnyPoint) {
    // With a null buffer and count 0, transcript copies nothing and returns the total number of
    // bytes recorded so far.
    EXPECT_EQ(knobs->transcript(0, nullptr, 0), 0) << "no ICD has started yet";
    Connect();
    const int before = knobs->transcript(0, nullptr, 0);
    EXPECT_GT(before, 0) << "the ICD announced itself";
    Exchange(0x17, {0x10, 0xAB, 0xCD}, 0x07);
    const int total = knobs->transcript(0, nullptr, 0);
    ASSERT_GT(total, before);

    // The buffer has two spare entries. The return value is still the total, not the count copied,
    // so the vector is cut back to the bytes between before and total.
    std::vector<qel_ftd2xx_wire_byte> bytes(static_cast<size_t>(total - before) + 2);
    EXPECT_EQ(knobs->transcript(before, bytes.data(), static_cast<int>(bytes.size())), total);
    bytes.resize(static_cast<size_t>(total - before));
    TBytes sent, received;
    for (size_t i = 0; i < bytes.size(); ++i) {
        (bytes[i].toIcd ? sent : received).push_back(bytes[i].value);
        if (i > 0) {
            EXPECT_GE(bytes[i].timeMs, bytes[i - 1].timeMs) << "in the order sent";
        }
    }
    const TBytes payload{0x10, 0xAB, 0xCD};
    EXPECT_NE(std::search(sent.begin(), sent.end(), payload.begin(), payload.end()), sent.end())
        << "the command went to the ICD";
    EXPECT_FALSE(received.empty()) << "and its answer came back";

    // A window of the transcript: count bounds the copy, past the end none.
    qel_ftd2xx_wire_byte one[2] = {{-1, 9, 9}, {-1, 9, 9}};
    // The entries are preset to marker values, so an entry the call leaves alone is visible. A
    // count of 1 copies exactly one entry, and a start at total copies none while still returning
    // total.
    EXPECT_EQ(knobs->transcript(before, one, 1), total);
    EXPECT_EQ(one[0].value, bytes[0].value);
    EXPECT_EQ(one[1].toIcd, 9) << "nothing beyond count";
    EXPECT_EQ(knobs->transcript(total, one, 2), total);
    EXPECT_EQ(one[1].toIcd, 9);
}
