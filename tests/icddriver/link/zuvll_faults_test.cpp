// The link against the simulated ICD with one fault injected at a time: every
// exchange must end with the right answer or a clear error, never with a
// lost or stale reply taken for success, and the link must recover.
#include <functional>

#include "icddriver/link/icdexceptions.h"
#include "icddriver/link/zuvll.h"
#include "standins/simicd/simicdport.h"
#include "tests/icddriver/link/linktestsupport.h"

namespace {

using namespace linktest;
using namespace zuvll;
using simicd::Bytes;
using simicd::TDirection;
using simicd::TFault;
using simicd::TFaultKind;

class LinkFaultTest : public TLinkFixture {
 protected:
    void StartSim() {
        icd = std::make_shared<simicd::TSimIcd>();
        for (int i = 0; i < simicd::TSimIcd::kRamSize; ++i)
            icd->Ram()[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7);
        comdeviceu::SetIcdPort(std::make_unique<simicd::TSimIcdPort>(icd));
        ResetLinkState();
    }

    TBytes Exchange(uint8_t code, const TBytes& payload, uint8_t replyCode) {
        ZUVPacket request, reply;
        BuildPacket(request, code, payload);
        SendExpectResponse(request, replyCode, 1000, reply);
        return reply.Data;
    }

    // One step of a session: runs the exchange and says whether a success
    // told the truth about the device.
    struct TStep {
        const char* name;
        std::function<std::string(LinkFaultTest&)> run;  // empty: right or clear error
    };

    static std::vector<TStep> Session() {
        auto readRam = [](uint16_t addr, uint8_t n) {
            return [addr, n](LinkFaultTest& t) -> std::string {
                const TBytes got = t.Exchange(
                    0x60, {static_cast<uint8_t>(addr), static_cast<uint8_t>(addr >> 8), n}, 0xE0);
                TBytes want{static_cast<uint8_t>(2 + 1 + n), 0xE0, static_cast<uint8_t>(addr),
                            static_cast<uint8_t>(addr >> 8)};
                for (int i = 0; i < n; ++i) want.push_back(t.icd->Ram()[addr + i]);
                return got == want ? "" : "read RAM returned other data";
            };
        };
        auto writeRam = [](uint16_t addr, TBytes data) {
            return [addr, data](LinkFaultTest& t) -> std::string {
                TBytes payload{static_cast<uint8_t>(addr), static_cast<uint8_t>(addr >> 8)};
                payload.insert(payload.end(), data.begin(), data.end());
                t.Exchange(0x61, payload, 0x07);
                for (size_t i = 0; i < data.size(); ++i)
                    if (t.icd->Ram()[addr + i] != data[i]) return "write RAM not carried out";
                return "";
            };
        };
        auto step = [](LinkFaultTest& t) -> std::string {
            const uint32_t before = t.icd->ProgramCounter();
            const TBytes got = t.Exchange(0x55, {}, 0xD0);
            const uint32_t pc = got[3] | (got[4] << 8) | (got[5] << 16);
            if (t.icd->ProgramCounter() != before + 1) return "single step carried out twice";
            return pc == before + 1 ? "" : "single step reported another PC";
        };
        auto toggle = [](LinkFaultTest& t) -> std::string {
            const int before = t.icd->ToggleCount();
            t.Exchange(0x1C, {}, 0x07);
            return t.icd->ToggleCount() == before + 1 ? "" : "clock/data toggled twice";
        };
        return {
            {"write RAM", writeRam(0x20, {1, 2, 3})},
            {"read RAM 20", readRam(0x20, 3)},
            {"step", step},
            {"read RAM 40", readRam(0x40, 4)},
            {"step", step},
            {"toggle", toggle},
            {"read RAM 80", readRam(0x80, 2)},
            {"write RAM", writeRam(0x90, {9})},
            {"step", step},
            {"read RAM 90", readRam(0x90, 1)},
        };
    }

    // Runs the session; returns what went wrong (empty when every step was
    // right or a clear error and the link recovered).
    std::string RunSession(int* errors) {
        std::string problems;
        for (const auto& s : Session()) {
            try {
                const std::string wrong = s.run(*this);
                if (!wrong.empty()) problems += std::string(s.name) + ": " + wrong + "\n";
            } catch (const icdexceptions::EICDException& e) {
                if (std::string(e.what()).empty()) problems += std::string(s.name) + ": no text\n";
                ++*errors;
            }
        }
        // Whatever happened, once the line is quiet the link works again.
        icd->ClearFaults();
        comdeviceu::Delay(10000);
        for (int i = 0; i < 2; ++i) {
            try {
                const std::string wrong = Session()[1].run(*this);
                if (!wrong.empty()) problems += "after recovery: " + wrong + "\n";
            } catch (const icdexceptions::EICDException& e) {
                problems += std::string("after recovery: ") + e.what() + "\n";
            }
        }
        return problems;
    }

    std::shared_ptr<simicd::TSimIcd> icd;
};

TEST_F(LinkFaultTest, CleanLineCarriesEveryStepWithoutErrors) {
    StartSim();
    int errors = 0;
    EXPECT_EQ(RunSession(&errors), "") << icd->TranscriptText();
    EXPECT_EQ(errors, 0);
}

TEST_F(LinkFaultTest, EveryInjectedFaultEndsInTheRightAnswerOrAClearError) {
    const Bytes stray{0x00, 0x33};
    const Bytes strayFrameStart{0x04, 0x02};
    const Bytes strayAck{0x06};
    const Bytes strayNak{0x05};
    const Bytes button = simicd::TSimIcd::MakeFrame(0xA0, {0x01});
    const Bytes status = simicd::TSimIcd::MakeFrame(0x90, {2, 5, 0});
    struct Case {
        const char* name;
        TFault fault;
    };
    std::vector<Case> faults;
    for (TDirection d : {TDirection::ToIcd, TDirection::FromIcd}) {
        const bool to = d == TDirection::ToIcd;
        faults.push_back({to ? "drop frame to ICD" : "drop frame from ICD", {TFaultKind::Drop, d}});
        faults.push_back(
            {to ? "corrupt frame to ICD" : "corrupt frame from ICD", {TFaultKind::Corrupt, d}});
        faults.push_back(
            {to ? "truncate frame to ICD" : "truncate frame from ICD", {TFaultKind::Truncate, d}});
        faults.push_back({to ? "drop PC's ACK" : "drop ICD's ACK", {TFaultKind::DropAck, d}});
        faults.push_back({to ? "stray bytes to ICD" : "stray bytes from ICD",
                          {TFaultKind::Stray, d, 1, 0, stray}});
        faults.push_back({to ? "stray frame start to ICD" : "stray ACK from ICD",
                          {TFaultKind::Stray, d, 1, 0, to ? strayFrameStart : strayAck}});
        faults.push_back({to ? "stray NAK to ICD" : "stray NAK from ICD",
                          {TFaultKind::Stray, d, 1, 0, strayNak}});
        for (int delay : {30, 200, 1500})
            faults.push_back({to ? "stall frame to ICD" : "stall frame from ICD",
                              {TFaultKind::Stall, d, 1, delay}});
    }
    faults.push_back({"ICD refuses a good frame", {TFaultKind::Nak, TDirection::ToIcd}});
    faults.push_back({"unsolicited button report",
                      {TFaultKind::Unsolicited, TDirection::FromIcd, 1, 0, button}});
    faults.push_back(
        {"unsolicited announcement", {TFaultKind::Unsolicited, TDirection::FromIcd, 1, 0, status}});
    for (int delay : {300, 1500, 2500, 5000})
        faults.push_back({"late reply", {TFaultKind::Late, TDirection::FromIcd, 1, delay}});

    int totalErrors = 0;
    for (const auto& c : faults) {
        // Each fault hits each exchange of the session in turn (frames and
        // ACKs are counted per direction, so late positions are covered too).
        for (int nth = 1; nth <= 12; ++nth) {
            StartSim();
            TFault f = c.fault;
            f.nth = nth;
            icd->Inject(f);
            int errors = 0;
            const std::string problems = RunSession(&errors);
            totalErrors += errors;
            EXPECT_EQ(problems, "") << c.name << " at " << nth << " (delay " << f.delayMs << ")\n"
                                    << icd->TranscriptText();
        }
    }
    EXPECT_GT(totalErrors, 0) << "no fault ever surfaced as an error";
}

TEST_F(LinkFaultTest, NonRepeatableCommandsAreNeverSentTwice) {
    // The step's reply is lost: a second transmission could step again, so the
    // exchange ends in a clear error after the one step the ICD did.
    StartSim();
    icd->Inject({TFaultKind::Drop, TDirection::FromIcd, 1});
    try {
        Exchange(0x55, {}, 0xD0);
        FAIL() << "a lost reply was reported as a step";
    } catch (const icdexceptions::EICDZUVNoRsp& e) {
        EXPECT_STREQ(e.what(), "No response from the ICD");
    }
    EXPECT_EQ(icd->ProgramCounter(), 1u);
    // The ICD's ACK is lost and the reply comes where the ACK was awaited.
    StartSim();
    icd->Inject({TFaultKind::DropAck, TDirection::FromIcd, 1});
    EXPECT_THROW(Exchange(0x55, {}, 0xD0), icdexceptions::EICDZUVNoAck);
    EXPECT_EQ(icd->ProgramCounter(), 1u);
    // A repeatable command in the same situation is sent again and answered.
    StartSim();
    icd->Inject({TFaultKind::Drop, TDirection::FromIcd, 1});
    EXPECT_EQ(Exchange(0x60, {0x10, 0x00, 1}, 0xE0), (TBytes{0x04, 0xE0, 0x10, 0x00, 0x70}));
}

TEST_F(LinkFaultTest, AStaleReplyIsNotTakenForTheNextCommands) {
    // The first read's reply comes after the link gave up on it; the next
    // read of another address must get its own data.
    StartSim();
    icd->Inject({TFaultKind::Late, TDirection::FromIcd, 1, 3500});
    EXPECT_THROW(Exchange(0x60, {0x10, 0x00, 1}, 0xE0), icdexceptions::EICDException);
    for (uint8_t addr : {0x30, 0x31, 0x32}) {
        try {
            EXPECT_EQ(Exchange(0x60, {addr, 0x00, 1}, 0xE0),
                      (TBytes{0x04, 0xE0, addr, 0x00, static_cast<uint8_t>(addr * 7)}))
                << icd->TranscriptText();
        } catch (const icdexceptions::EICDException&) {
        }
    }
    comdeviceu::Delay(5000);
    EXPECT_EQ(Exchange(0x60, {0x33, 0x00, 1}, 0xE0),
              (TBytes{0x04, 0xE0, 0x33, 0x00, static_cast<uint8_t>(0x33 * 7)}));
}

}  // namespace
