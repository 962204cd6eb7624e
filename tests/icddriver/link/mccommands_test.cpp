// The link and command sequences of Microchip's ICD against the simulated
// ICD's ASCII personality: the command text, the per-byte RTS handshake and
// the "$" after each answer, the baud probe, the write sequences and their
// restarts, and the failures with their messages.
#include "icddriver/link/mccommands.h"

#include "icddriver/link/icdexceptions.h"
#include "icddriver/link/mcll.h"
#include "standins/simicd/simicdport.h"
#include "tests/icddriver/link/linktestsupport.h"

namespace {

using namespace linktest;
using namespace mccommands;
using namespace icdexceptions;
using simicd::TMcFault;
using simicd::TMcFaultKind;
using simicd::TPersonality;
using simicd::TSimIcd;

memdata McBlock(uint32_t address, TBytes data) {
    memdata b;
    b.Address = address;
    b.Data = std::move(data);
    return b;
}

class McCommandsTest : public TLinkFixture {
 protected:
    void SetUp() override {
        TLinkFixture::SetUp();
        icd = std::make_shared<TSimIcd>();
        icd->SetPersonality(TPersonality::MicrochipIcd);
        comdeviceu::SetIcdPort(std::make_unique<simicd::TSimIcdPort>(icd));
        comdeviceu::IcdPort()->SetBaudRate(19200);
        mcll::ResetMcLink();
        ResetMcAddresses();
    }
    // Everything the host wrote, as text.
    std::string Sent() {
        std::string s;
        for (const auto& w : icd->Mc().Transcript())
            if (w.toIcd) s.push_back(static_cast<char>(w.value));
        return s;
    }
    const std::vector<uint16_t>& Commands() { return icd->Mc().Commands(); }

    std::shared_ptr<TSimIcd> icd;
};

// A port that records the order of RTS changes, reads and writes.
class TRtsPort final : public icdtransport::TIcdTransport {
 public:
    int Available(int) override { return static_cast<int>(incoming.size()); }
    uint8_t ReadByte() override {
        events += "r";
        const uint8_t b = incoming.front();
        incoming.erase(incoming.begin());
        return b;
    }
    uint8_t PeekByte(int pos) override { return incoming[static_cast<size_t>(pos - 1)]; }
    void WriteByte(uint8_t b) override { events += "w" + std::string(1, char(b)); }
    void WriteString(std::span<const uint8_t> bytes) override {
        events += "W" + std::string(bytes.begin(), bytes.end());
    }
    void SetBaudRate(int) override {}
    int BaudRate() const override { return 19200; }
    void PurgeRx() override {}
    void PurgeTx() override {}
    void SetDtr(bool) override {}
    void SetRts(bool on) override { events += on ? "+" : "-"; }
    bool GetCts() override { return false; }

    TBytes incoming;
    std::string events;
};

TEST_F(McCommandsTest, CommandsAreDollarFourUpperCaseDigitsAndReturn) {
    mcll::SendMcCommand(0x6300);
    mcll::SendMcCommand(0x7fff);
    mcll::SendMcCommand(0x00ab);
    EXPECT_EQ(Sent(), "$6300\r$7FFF\r$00AB\r");
}

TEST_F(McCommandsTest, AnAnswerIsTakenByteByByteUnderRtsAndAcknowledged) {
    auto port = std::make_unique<TRtsPort>();
    auto* raw = port.get();
    comdeviceu::SetIcdPort(std::move(port));
    mcll::SendMcCommand(0x6300);
    raw->incoming = {0x12, 0x34};
    uint16_t word = 0x6300;
    mcll::ReadMcWord(word, 1000);
    EXPECT_EQ(word, 0x1234);
    EXPECT_EQ(raw->events, "+W$6300\r-r+-r+-w$");
}

TEST_F(McCommandsTest, InitializeIsEchoedAndAcknowledged) {
    McInitializeIcd(1000);
    EXPECT_EQ(Sent(), "$6300\r$");
    EXPECT_FALSE(icd->Mc().AwaitingAck());
}

TEST_F(McCommandsTest, ProgramWordsContinueOrRestartTheSequence) {
    McStartTargetReload(McBlock(0x100, {}));
    EXPECT_EQ(McProgramAddress, 0x100u);
    EXPECT_EQ(Commands(), (std::vector<uint16_t>{0x7005, 0x7020, 0x7000, 0x7005, 0x2100}));
    McWriteProgramWord(McBlock(0x100, {0x34, 0x12, 0x78, 0x56}));
    EXPECT_EQ(Commands().size(), 7u);
    EXPECT_EQ(Commands()[5], 0x9234);
    EXPECT_EQ(Commands()[6], 0xD678);
    EXPECT_EQ(McProgramAddress, 0x102u);
    EXPECT_EQ(icd->Mc().ProgramWord(0x100), 0x1234);
    EXPECT_EQ(icd->Mc().ProgramWord(0x101), 0x5678);

    McWriteProgramWord(McBlock(0x102, {0xFF, 0x3F, 0x01}));  // the odd byte is ignored
    EXPECT_EQ(Commands().size(), 8u) << "continues without a restart";
    EXPECT_EQ(icd->Mc().ProgramWord(0x102), 0x3FFF);

    McWriteProgramWord(McBlock(0x200, {0x01, 0x00}));
    const std::vector<uint16_t> restart{0x7001, 0x7005, 0x7020, 0x7000, 0x7005, 0x2200, 0x8001};
    EXPECT_EQ(std::vector<uint16_t>(Commands().begin() + 8, Commands().end()), restart);
    EXPECT_EQ(icd->Mc().ProgramWord(0x200), 0x0001);

    const size_t before = Commands().size();
    McWriteProgramWord(McBlock(0x300, {}));
    EXPECT_EQ(Commands().size(), before) << "an empty block sends nothing";
}

TEST_F(McCommandsTest, DataBytesAreTheLowBytesOfTheWords) {
    McWriteDataByte(McBlock(0x10, {0x41, 0x00, 0x42, 0x00}));
    EXPECT_EQ(Commands(), (std::vector<uint16_t>{0x7001, 0x7000, 0x7006, 0x2010, 0x8041, 0x8042}));
    EXPECT_EQ(icd->Mc().DataByte(0x10), 0x41);
    EXPECT_EQ(icd->Mc().DataByte(0x11), 0x42);
    EXPECT_EQ(McDataAddress, 0x12u);
}

TEST_F(McCommandsTest, IcdMemoryIsOpenedWithItsTwoStepsAndWrittenWordByWord) {
    McWriteIcdMemory(McBlock(0x0800, {0x8A, 0x01, 0x00, 0x28}));
    EXPECT_EQ(Commands(), (std::vector<uint16_t>{0x6308, 0x4800, 0x6356, 0x6365, 0x018A, 0x2800}));
    EXPECT_EQ(icd->Mc().OwnWord(0x0800), 0x018A);
    EXPECT_EQ(icd->Mc().OwnWord(0x0801), 0x2800);
    EXPECT_EQ(McIcdAddress, 0x0802u);
    EXPECT_GE(clock.NowMs(), 300) << "the three settling waits";
    McFinishIcdWrite();
    EXPECT_EQ(Commands().back(), 0x6308);
}

TEST_F(McCommandsTest, FailuresCarryTheirPrefixAndMessage) {
    struct Case {
        const char* name;
        TMcFault fault;
        std::function<void()> call;
        std::string message;
        bool noRsp;
    };
    const Case cases[] = {
        {"a program word answered wrongly",
         {TMcFaultKind::WrongAnswer, 1, 0, 0x0041},
         [] {
             McWriteProgramWord(McBlock(0, {0xFF, 0x3F}));
         },
         "Cannot write to target program memory: The response 0041 did not match 3FFF",
         false},
        {"a restart that is not answered",
         {TMcFaultKind::Mute, 2},
         [] {
             McWriteProgramWord(McBlock(5, {1, 0}));
         },
         "Cannot write to target program memory: Cannot start target reload: "
         "The ICD did not respond to a MC command 7005",
         true},
        {"a data byte answered wrongly",
         {TMcFaultKind::WrongAnswer, 5, 0, 0x3F40},
         [] {
             McWriteDataByte(McBlock(1, {0x41, 0}));
         },
         "Could not write target data: The response 3F40 did not match 3F41",
         false},
        {"data write not opened",
         {TMcFaultKind::Mute, 3},
         [] {
             McWriteDataByte(McBlock(1, {0x41, 0}));
         },
         "Could not write target data: Could not start writting to target data memory: "
         "The ICD did not respond to a MC command 7006",
         true},
        {"own memory not opened",
         {TMcFaultKind::WrongAnswer, 3, 0, 0x0000},
         [] {
             McWriteIcdMemory(McBlock(2, {0, 0}));
         },
         "Could not write to ICD memory: Could not start writting to ICD memory: "
         "The response 0000 did not match 6356",
         false},
        {"initialise unanswered",
         {TMcFaultKind::Mute, 1},
         [] { McInitializeIcd(500); },
         "Could not initialize ICD: The ICD did not respond to a MC command 6300",
         true},
        {"finish unanswered",
         {TMcFaultKind::Mute, 1},
         [] { McFinishTargetReload(); },
         "Cannot finish target reload: The ICD did not respond to a MC command 7001",
         true},
        {"data finish unanswered",
         {TMcFaultKind::Mute, 1},
         [] { McFinishDataWrite(); },
         "Could not finish the write to target data memory: "
         "The ICD did not respond to a MC command 7001",
         true},
        {"own finish unanswered",
         {TMcFaultKind::Mute, 1},
         [] { McFinishIcdWrite(); },
         "Could not finish writting to ICD memory: The ICD did not respond to a MC command 6308",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        icd->Mc().Inject(c.fault);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const EICDException& e) {
            EXPECT_EQ(e.Message(), c.message) << icd->Mc().TranscriptText();
            if (c.noRsp)
                EXPECT_NE(dynamic_cast<const EICDMCNoRsp*>(&e), nullptr);
            else
                EXPECT_NE(dynamic_cast<const EICDMCBadCommand*>(&e), nullptr);
        }
    }
}

TEST_F(McCommandsTest, AHalfAnswerFailsAndTheNextCommandIsReadInStep) {
    // The second byte of the answer comes after the driver gave up on it.
    icd->Mc().Inject({TMcFaultKind::Stall, 1, 1050});
    try {
        McInitializeIcd(1000);
        FAIL() << "half an answer taken";
    } catch (const EICDMCNoRsp& e) {
        EXPECT_EQ(e.Message(),
                  "Could not initialize ICD: The ICD did not respond to a MC command 6300");
    }
    // The late byte must not be taken as the first byte of the next answer.
    McFinishTargetReload();
    McInitializeIcd(1000);
    EXPECT_EQ(Commands(), (std::vector<uint16_t>{0x6300, 0x7001, 0x6300}));
}

TEST_F(McCommandsTest, BaudProbeLocksTheIcdOnOrRestoresTheOldRate) {
    McSetBaudRate(57600);
    EXPECT_EQ(icd->Mc().IcdBaudRate(), 57600);
    EXPECT_EQ(comdeviceu::IcdPort()->BaudRate(), 57600);
    EXPECT_EQ(Sent(), "U");
    McInitializeIcd(1000);  // and it is heard at the new rate

    // A rate the ICD cannot lock on to: five probes, then the old rate.
    const int64_t start = clock.NowMs();
    try {
        McSetBaudRate(115200);
        FAIL() << "no answer taken";
    } catch (const EICDnoresponse& e) {
        EXPECT_EQ(e.Message(), "No response");
    }
    EXPECT_EQ(comdeviceu::IcdPort()->BaudRate(), 57600);
    EXPECT_EQ(Sent(), "U$6300\r$UUUUU");
    EXPECT_GE(clock.NowMs() - start, 5 * 50);

    for (int n = 7; n <= 11; ++n) icd->Mc().Inject({TMcFaultKind::WrongProbe, n, 0, 'x'});
    try {
        McSetBaudRate(19200);
        FAIL() << "a wrong answer taken";
    } catch (const EICDCannotChangeBaudRate& e) {
        EXPECT_EQ(e.Message(), "Cannot change the baud rate of MC");
    }
    EXPECT_EQ(comdeviceu::IcdPort()->BaudRate(), 57600);
}

}  // namespace
