/*
 * Exercises the ZUV link layer in two stages. The first fixture runs each call against a scripted
 * port. Bytes queued with Arrive reach the line at the given time, every write is kept in
 * port.written, and onWrite lets a test answer a frame the moment it is written; that is how ACKs,
 * NAKs and replies are scripted, and how long each call waited is checked through Now(). The
 * second fixture puts a simulated ICD behind the port for resets, bootloader checks, the button
 * report and a baud change, then checks the simulator's own state after each exchange.
 */
#include "icddriver/link/zuvll.h"

#include "icddriver/link/icdexceptions.h"
#include "standins/simicd/simicdport.h"
#include "tests/icddriver/link/linktestsupport.h"

namespace {

using namespace linktest;
using namespace zuvll;
using namespace icdexceptions;

class ZuvllTest : public TLinkFixture {};

TEST_F(ZuvllTest, PacketsAreFramedWithTheXorOfLengthCodeAndPayload) {
    // A frame is 0x04, the length (code plus payload bytes), the code and the XOR checksum; here
    // 0x01 ^ 0x10 = 0x11.
    EXPECT_EQ(Frame(0x10), (TBytes{0x04, 0x01, 0x10, 0x11}));
    ZUVPacket p;
    // Data holds length, code and payload but not the checksum: 0x03 ^ 0x44 ^ 0x12 ^ 0x34 = 0x61.
    BuildPacket(p, 0x44, TBytes{0x12, 0x34});
    EXPECT_EQ(p.Data, (TBytes{0x03, 0x44, 0x12, 0x34}));
    EXPECT_EQ(p.Checksum, 0x61);
    // The XOR over no bytes is 0.
    EXPECT_EQ(PacketChecksum(ZUVPacket{}), 0);
    uint8_t code = 0;
    TBytes payload;
    ParsePacket(p, code, payload);
    EXPECT_EQ(code, 0x44);
    EXPECT_EQ(payload, (TBytes{0x12, 0x34}));
    // 255 payload bytes plus the code would need a length of 256, which does not fit the length
    // byte.
    EXPECT_THROW(BuildPacket(p, 0x42, TBytes(255, 0)), EICDException);
    try {
        // An empty packet is refused with the checksum exception rather than parsed.
        ParsePacket(ZUVPacket{}, code, payload);
        FAIL() << "an empty packet parsed";
    } catch (const EICDZUVInvalidCheckSum& e) {
        EXPECT_STREQ(e.what(), "Packet code 0.2 has a bad checksum");
    }
}

TEST_F(ZuvllTest, BaudCodesFollowTheTableAndRefuseOtherRates) {
    // Codes 4 and 5 are absent from the table, so 115200 maps to 6.
    const std::pair<int, uint8_t> table[] = {{9600, 0},  {19200, 1},  {38400, 2},
                                             {57600, 3}, {115200, 6}, {250000, 7}};
    for (auto [baud, code] : table) {
        EXPECT_EQ(BaudToCode(baud), code);
        EXPECT_EQ(CodeToBaud(code), baud);
    }
    // An unlisted rate maps to 255 and an unlisted code to 0, so each direction has its own
    // sentinel.
    EXPECT_EQ(BaudToCode(14400), 255);
    EXPECT_EQ(CodeToBaud(4), 0);
}

TEST_F(ZuvllTest, SendWritesTheFrameAgainOnNakAndSucceedsOnAck) {
    auto& port = UseScriptedPort();
    int frames = 0;
    // Only writes starting with 0x04 are frames. The first is answered with NAK 0x05 and later
    // ones with ACK 0x06, so the same four bytes must appear twice.
    port.onWrite = [&](const TBytes& b) {
        if (b[0] == 0x04) port.Arrive({++frames == 1 ? uint8_t{0x05} : uint8_t{0x06}}, Now());
    };
    ZUVPacket p;
    BuildPacket(p, 0x15);
    SendPacket(p);
    EXPECT_EQ(port.written, (TBytes{0x04, 0x01, 0x15, 0x14, 0x04, 0x01, 0x15, 0x14}));
}

TEST_F(ZuvllTest, SendAcceptsAPacketArrivingInPlaceOfTheAckAndSendsAgain) {
    auto& port = UseScriptedPort();
    int frames = 0;
    // The first frame is answered with an A0 frame where the ACK was awaited. The link ACKs that
    // packet (the lone 0x06 in written), then writes its own frame again, which gets the real ACK.
    port.onWrite = [&](const TBytes& b) {
        if (b[0] != 0x04) return;
        if (++frames == 1)
            port.Arrive(Frame(0xA0, {0x01}), Now());
        else
            port.Arrive({0x06}, Now());
    };
    ZUVPacket p;
    BuildPacket(p, 0x15);
    SendPacket(p);
    EXPECT_EQ(port.written, (TBytes{0x04, 0x01, 0x15, 0x14, 0x06, 0x04, 0x01, 0x15, 0x14}));
}

TEST_F(ZuvllTest, SendWithoutAckNamesTheCommandOrAsksForPower) {
    // Command 0x10 gets the power hint; any other code is named in hex.
    const std::pair<uint8_t, const char*> cases[] = {{0x10, "Check ICD power"},
                                                     {0x44, "Did not ack message 44"},
                                                     {0xB0, "Did not ack message B0"}};
    for (auto [code, text] : cases) {
        UseScriptedPort();
        const int64_t start = Now();
        ZUVPacket p;
        BuildPacket(p, code);
        try {
            SendPacket(p);
            FAIL() << "no ACK but the send succeeded";
        } catch (const EICDZUVNoAck& e) {
            EXPECT_STREQ(e.what(), text);
        }
        // With nothing arriving, the send waits at least 1000 ms for an ACK and gives up before
        // 2200 ms.
        EXPECT_GE(Now() - start, 1000);
        EXPECT_LT(Now() - start, 2200);
    }
}

TEST_F(ZuvllTest, ReceiveRefusesADamagedReplyAndAcceptsTheResentOne) {
    auto& port = UseScriptedPort();
    TBytes bad = Frame(0xD0, {0, 1, 2, 3});
    // Flipping the checksum byte makes the first frame fail; each NAK the link writes brings a
    // good copy.
    bad.back() ^= 0xFF;
    port.Arrive(bad);
    port.onWrite = [&](const TBytes& b) {
        if (b == TBytes{0x05}) port.Arrive(Frame(0xD0, {0, 1, 2, 3}), Now());
    };
    ZUVPacket reply;
    ASSERT_TRUE(ReceivePacket(reply, 1000));
    EXPECT_EQ(reply.Data, (TBytes{0x05, 0xD0, 0, 1, 2, 3}));
    // One NAK for the damaged frame, then one ACK for the good one.
    EXPECT_EQ(port.written, (TBytes{0x05, 0x06}));
    EXPECT_GE(Now(), 100) << "the NAK must follow the 100 ms pause";
}

TEST_F(ZuvllTest, ReceiveTakesAFrameStartedWith03AndGivesUpAfterTenDamagedOnes) {
    auto& port = UseScriptedPort();
    TBytes alt = Frame(0x91, {1});
    // 0x03 is taken as a frame start as well as 0x04.
    alt[0] = 0x03;
    port.Arrive(alt);
    ZUVPacket reply;
    ASSERT_TRUE(ReceivePacket(reply, 1000));
    EXPECT_EQ(reply.Data, (TBytes{0x02, 0x91, 0x01}));
    port.written.clear();

    TBytes bad = Frame(0x91, {1});
    bad.back() ^= 1;
    // Every NAK brings the same damaged frame back, so the receive gives up after the tenth.
    port.onWrite = [&](const TBytes& b) {
        if (b == TBytes{0x05}) port.Arrive(bad, Now());
    };
    port.Arrive(bad);
    EXPECT_FALSE(ReceivePacket(reply, 1000));
    EXPECT_EQ(port.written, TBytes(10, 0x05)) << "one NAK per damaged attempt, ten attempts";
}

TEST_F(ZuvllTest, ReceiveTakesTheSingleAcknowledgementAndKeepsGarbageForTheMessage) {
    auto& port = UseScriptedPort();
    // A lone 0x07 is taken as a complete packet with length 1 and code 0x07, and it is not ACKed.
    port.Arrive({0x07});
    ZUVPacket reply;
    ASSERT_TRUE(ReceivePacket(reply, 1000));
    EXPECT_EQ(reply.Data, (TBytes{0x01, 0x07}));
    EXPECT_TRUE(port.written.empty()) << "the acknowledgement byte is not answered";

    // Bytes that form no frame are left in reply.Data and draw no NAK.
    port.Arrive({0x41, 0x42, 0x43});
    EXPECT_FALSE(ReceivePacket(reply, 1000));
    EXPECT_EQ(reply.Data, (TBytes{0x41, 0x42, 0x43}));
    EXPECT_TRUE(port.written.empty()) << "garbage gets no NAK";

    const int64_t start = Now();
    // With a silent line the receive waits out the whole timeout before returning false.
    EXPECT_FALSE(ReceivePacket(reply, 300));
    EXPECT_GE(Now() - start, 300);
}

TEST_F(ZuvllTest, ReceiveWithUserStreamDecodesTheStreamFrames) {
    struct Case {
        TBytes line;
        TBytes data;
    };
    // A line starting with 0x08 is a stream frame whose Data is everything after that byte, while
    // a normal frame still decodes as a packet; the first byte read is handed back in first.
    const Case cases[] = {
        {{0x08, 0x02, 0x08, 0x41}, {0x02, 0x08, 0x41}},
        {{0x08, 0x41}, {0x41}},
        {{0x08, 0x01}, {0x01}},
        {{0x08, 0x03}, {0x03}},
        {Frame(0xD0, {0, 5, 0, 0}), {0x05, 0xD0, 0, 5, 0, 0}},
    };
    for (const auto& c : cases) {
        auto& port = UseScriptedPort();
        // The bytes come 20 ms late, so the receive has to wait for them.
        port.Arrive(c.line, Now() + 20);
        ZUVPacket p;
        uint8_t first = 0;
        ASSERT_TRUE(ReceiveWithUserStream(p, first, 1000));
        EXPECT_EQ(first, c.line[0]);
        EXPECT_EQ(p.Data, c.data);
    }
    auto& port = UseScriptedPort();
    port.Arrive({0x08, 0x02, 0x09, 0x41});
    ZUVPacket p;
    uint8_t first = 0;
    // Here 0x09 stands where the repeated 0x08 belongs, and the next call finds nothing it accepts
    // either.
    EXPECT_FALSE(ReceiveWithUserStream(p, first, 100)) << "a push must repeat 0x08";
    EXPECT_FALSE(ReceiveWithUserStream(p, first, 100));
    SendUserStreamByte(0x5A);
    // A stream byte goes out as 0x08 followed by the byte itself.
    EXPECT_EQ(port.written, (TBytes{0x08, 0x5A}));
}

TEST_F(ZuvllTest, ExpectResponseTellsWrongModeAndWrongCodesApart) {
    struct Case {
        TBytes line;
        std::string text;
    };
    // 0xFF means wrong mode, and any other code names both the received and the needed code.
    // Leftover bytes on an otherwise silent line are listed in hex after the no-response text.
    const Case cases[] = {
        {Frame(0xFF), "Unit in wrong mode or command not supported"},
        {Frame(0x91, {1}), "An unexpected response 91, Need 90"},
        {{}, "No response from the ICD"},
        {{0x04, 0x05}, "No response from the ICD Data in buffer: 04 05"},
    };
    for (const auto& c : cases) {
        auto& port = UseScriptedPort();
        port.Arrive(c.line);
        ZUVPacket p;
        try {
            ExpectResponse(0x90, 200, p);
            FAIL() << c.text;
        } catch (const EICDException& e) {
            EXPECT_EQ(e.Message(), c.text);
        }
    }
    auto& port = UseScriptedPort();
    port.Arrive(Frame(0x38));
    ZUVPacket p;
    try {
        ExpectEitherResponse(0x90, 0xA1, 200, p);
        FAIL();
    } catch (const EICDZUVDifferentCommand& e) {
        EXPECT_STREQ(e.what(), "An unexpected response 38, Need 90 or A1");
    }
    // After the failure the port still carries the next matching reply, and Data[1] holds its
    // code.
    port.Arrive(Frame(0xA1, {1, 2, 3}));
    ExpectEitherResponse(0x90, 0xA1, 200, p);
    EXPECT_EQ(p.Data[1], 0xA1);
}

TEST_F(ZuvllTest, SendExpectResponseSendsAgainWhenTheFirstReplyIsLost) {
    auto& port = UseScriptedPort();
    int frames = 0;
    // Every frame is ACKed at once, but only the second gets its reply, 5 ms later. The reply seen
    // therefore comes from a resend after the first wait ran out.
    port.onWrite = [&](const TBytes& b) {
        if (b[0] != 0x04) return;
        port.Arrive({0x06}, Now());
        if (++frames == 2) port.Arrive(Frame(0xE7, {64}), Now() + 5);
    };
    ZUVPacket request, reply;
    BuildPacket(request, 0x1B);
    SendExpectResponse(request, 0xE7, 1000, reply);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(reply.Data, (TBytes{0x02, 0xE7, 64}));
}

TEST_F(ZuvllTest, SendExpectResponseReportsTheLastAttempt) {
    struct Case {
        TBytes reply;
        std::string text;
    };
    const Case cases[] = {
        {{}, "No response from the ICD"},
        {Frame(0xFF), "Unit in wrong mode or command not supported"},
        {Frame(0xA0, {0}), "An unexpected response A0, Need E7"},
    };
    for (const auto& c : cases) {
        auto& port = UseScriptedPort();
        int frames = 0;
        // Every attempt is ACKed and gets the same wrong or missing reply; after three frames the
        // error of the last attempt is thrown.
        port.onWrite = [&](const TBytes& b) {
            if (b[0] != 0x04) return;
            ++frames;
            port.Arrive({0x06}, Now());
            port.Arrive(c.reply, Now());
        };
        ZUVPacket request, reply;
        BuildPacket(request, 0x1B);
        try {
            SendExpectResponse(request, 0xE7, 500, reply);
            FAIL() << c.text;
        } catch (const EICDException& e) {
            EXPECT_EQ(e.Message(), c.text);
        }
        EXPECT_EQ(frames, 3);
    }
}

TEST_F(ZuvllTest, AStaleReplyInsideTheQuietWindowIsDiscarded) {
    auto& port = UseScriptedPort();
    // Bytes join the line in the order of their arrival times.
    auto arrive = [&](const TBytes& bytes, int64_t atMs) {
        // Skips every byte due at or before atMs and inserts there, so bytes with equal times keep
        // their order of arrival and a burst stays contiguous.
        auto at = port.incoming.begin();
        while (at != port.incoming.end() && at->atMs <= atMs) ++at;
        for (uint8_t b : bytes) at = std::next(port.incoming.insert(at, {atMs, b}));
    };
    // Each command is acknowledged at once and answered 150 ms later.
    std::vector<int64_t> sentAt;
    // Records each frame's send time. From the second frame on, the E0 reply for address 0x30
    // follows 150 ms later.
    port.onWrite = [&](const TBytes& b) {
        if (b[0] != 0x04) return;
        sentAt.push_back(Now());
        arrive({0x06}, Now() + 1);
        if (sentAt.size() > 1) arrive(Frame(0xE0, {0x30, 0x00, 0xAA}), Now() + 150);
    };
    // The first read's reply is late; the link gives up on it.
    ZUVPacket read10, read30, reply;
    BuildPacket(read10, 0x60, TBytes{0x10, 0x00, 1});
    SendPacket(read10);
    // The first frame gets its ACK but never a reply, so this 100 ms wait must time out.
    EXPECT_THROW(ExpectResponse(0xE0, 100, reply), EICDException);
    // It arrives 90 ms later, while the next read waits for a quiet line.
    const int64_t stale = Now() + 90;
    // The stale E0 reply for 0x10 lands 90 ms from now, while the next send is waiting for 100 ms
    // of quiet.
    arrive(Frame(0xE0, {0x10, 0x00, 0x70}), stale);
    BuildPacket(read30, 0x60, TBytes{0x30, 0x00, 1});
    SendExpectResponse(read30, 0xE0, 1000, reply);
    EXPECT_EQ(reply.Data, (TBytes{0x04, 0xE0, 0x30, 0x00, 0xAA}))
        << "the stale reply was taken for the next command's";
    ASSERT_EQ(sentAt.size(), 2u);
    // The next send went out only 100 ms after the stale bytes, and the stale frame was consumed
    // without being taken as the reply.
    EXPECT_GE(sentAt[1], stale + 100) << "sent before the line was quiet for 100 ms";
    EXPECT_TRUE(port.incoming.empty());
}

// --- against the simulated ICD ---

class ZuvllSimTest : public TLinkFixture {
 protected:
    // Each call builds a fresh simulator and installs a port onto it, so nothing from an earlier
    // case carries over; the member icd keeps a handle for later checks.
    simicd::TSimIcd& UseSim() {
        icd = std::make_shared<simicd::TSimIcd>();
        comdeviceu::SetIcdPort(std::make_unique<simicd::TSimIcdPort>(icd));
        return *icd;
    }
    std::shared_ptr<simicd::TSimIcd> icd;
};

TEST_F(ZuvllSimTest, AnnouncementAfterAResetBringsTheIcdIntoItsApplication) {
    using simicd::TPersonality;
    struct Case {
        TPersonality personality;
        bool appValid;
        int result;  // the code returned, or -1 with the exception text
        std::string text;
        bool icdBoot = false, vorkaBoot = false;
    };
    // The ICD bootloader answers 0x90 when the application is valid and asks for a reload
    // otherwise. The Vorka bootloader answers 0xA1, and a production programmer counts as a bad
    // response.
    const Case cases[] = {
        {TPersonality::Application, true, 0x90, ""},
        {TPersonality::ProductionProgrammer, true, -1, "Bad response from the ICD."},
        {TPersonality::IcdBootloader, true, 0x90, "", true, false},
        {TPersonality::VorkaBootloader, true, 0xA1, "", false, true},
        {TPersonality::IcdBootloader, false, -1, "The Zuv firmware needs reloading", true},
        {TPersonality::NeedsReload, true, -1, "The Zuv firmware needs reloading"},
    };
    for (const auto& c : cases) {
        auto& sim = UseSim();
        sim.SetPersonality(c.personality);
        sim.SetApplicationValid(c.appValid);
        sim.SetHardwareRevision(0x43);
        ResetLinkState();
        comdeviceu::IcdPort()->SetBaudRate(115200);
        comdeviceu::PulseIcdReset();
        comdeviceu::Delay(500);
        try {
            EXPECT_EQ(WaitForIcdAnnouncement(), c.result) << sim.TranscriptText();
        } catch (const EICDException& e) {
            EXPECT_EQ(c.result, -1) << e.what();
            EXPECT_EQ(e.Message(), c.text);
        }
        // The bootloader flags and revision are set by the announcement. The revision given to the
        // simulator, 0x43, is reported whenever either bootloader is present.
        EXPECT_EQ(IcdBootloaderPresent, c.icdBoot);
        EXPECT_EQ(VorkaBootloaderPresent, c.vorkaBoot);
        if (c.icdBoot || c.vorkaBoot) {
            EXPECT_EQ(BootloaderRevision, 0x43);
        }
    }
    // The two reload cases are told apart by class.
    auto& sim = UseSim();
    // Both reload cases share one message, so only the exception class separates NeedsReload from
    // the ICD bootloader with no valid application.
    sim.SetPersonality(TPersonality::NeedsReload);
    comdeviceu::PulseIcdReset();
    comdeviceu::Delay(500);
    EXPECT_THROW(WaitForIcdAnnouncement(), EICDZUVFirmwareNeedsReloading);
    UseSim().SetPersonality(TPersonality::IcdBootloader);
    icd->SetApplicationValid(false);
    comdeviceu::PulseIcdReset();
    comdeviceu::Delay(500);
    EXPECT_THROW(WaitForIcdAnnouncement(), EICDZUVNewFirmwareNeedsReloading);
}

TEST_F(ZuvllSimTest, SilenceAfterAResetIsNoResponseAndTheBootloaderIsExpectedByCode) {
    // Without a reset pulse the simulator stays silent, which gives the device wording of the
    // no-response text rather than the link's.
    UseSim();
    try {
        WaitForIcdAnnouncement();
        FAIL();
    } catch (const EICDZUVNoRsp& e) {
        EXPECT_STREQ(e.what(), "No response from the device.");
    }
    auto& sim = UseSim();
    sim.SetPersonality(simicd::TPersonality::VorkaBootloader);
    comdeviceu::PulseIcdReset();
    // ExpectVorkaBootloader returns the code 0xE1, and ExpectIcdBootloader refuses the same
    // personality as a bad response.
    EXPECT_EQ(ExpectVorkaBootloader(), 0xE1);
    comdeviceu::PulseIcdReset();
    try {
        ExpectIcdBootloader();
        FAIL();
    } catch (const EICDZUVBadRsp& e) {
        EXPECT_STREQ(e.what(), "Bad response from the ICD.");
    }
}

TEST_F(ZuvllSimTest, ReadVorkaButtonReportsAPressAsOne) {
    auto& sim = UseSim();
    // The report's data byte is 0 for a press and 1 for none, so ReadVorkaButton inverts it.
    sim.SendRaw(simicd::TSimIcd::MakeFrame(0xA0, {0}), Now());
    EXPECT_EQ(ReadVorkaButton(), 1);
    sim.SendRaw(simicd::TSimIcd::MakeFrame(0xA0, {1}), Now());
    EXPECT_EQ(ReadVorkaButton(), 0);
    EXPECT_EQ(ReadVorkaButton(), 0) << "silence is no press";
}

TEST_F(ZuvllSimTest, BaudChangeSwitchesTheIcdAfterItsReplyAtTheOldSpeed) {
    auto& sim = UseSim();
    ZUVPacket request, reply;
    // The reply is read at the old speed and carries the new code 6 back; the simulator changes
    // its rate after answering.
    BuildPacket(request, 0x11, TBytes{BaudToCode(115200)});
    SendExpectResponse(request, 0x91, 1000, reply);
    EXPECT_EQ(reply.Data, (TBytes{0x02, 0x91, 0x06}));
    EXPECT_EQ(sim.IcdBaudRate(), 115200);
    // The host changes its own port only after the reply, then talks at 115200.
    comdeviceu::Delay(100);
    comdeviceu::IcdPort()->SetBaudRate(115200);
    BuildPacket(request, 0x10);
    SendExpectResponse(request, 0x90, 1000, reply);
    EXPECT_EQ(reply.Data[1], 0x90);
}

}  // namespace
