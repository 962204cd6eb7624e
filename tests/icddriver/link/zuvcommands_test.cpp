// The command functions of the maker's ICD against the simulated ICD: the
// request each one puts on the wire, what it makes of the reply, and each
// way it fails, with its message word for word.
#include "icddriver/link/zuvcommands.h"

#include <functional>

#include "icddriver/link/cmdutil.h"
#include "icddriver/link/icdexceptions.h"
#include "standins/simicd/simicdport.h"
#include "tests/icddriver/link/linktestsupport.h"

namespace {

using namespace linktest;
using namespace zuvcommands;
using namespace icdexceptions;
using simicd::TDirection;
using simicd::TFault;
using simicd::TFaultKind;
using simicd::TPersonality;
using simicd::TSimIcd;

// The command frames the host put on the wire, in order (ACKs, NAKs and
// user-stream bytes left out).
std::vector<TBytes> HostFrames(const TSimIcd& icd) {
    TBytes sent;
    for (const auto& w : icd.Transcript())
        if (w.direction == TDirection::ToIcd) sent.push_back(w.value);
    std::vector<TBytes> frames;
    // Only host-to-ICD bytes are kept, joined into one stream, so frames are cut by their content
    // and not by the writes that carried them. A 0x04 byte with a byte after it opens a frame
    // whose length is that next byte plus three. For the ReadTargetRom request 04 05 … 0E that
    // byte is 0x05, so n is 8 and all eight bytes form one frame. A 0x08 byte is skipped together
    // with the byte after it, and any other byte is skipped alone.
    for (size_t i = 0; i < sent.size();) {
        if (sent[i] == 0x04 && i + 1 < sent.size()) {
            const size_t n = sent[i + 1] + 3u;
            // std::min clips a frame that the end of the transcript cuts short; i then passes the
            // end and the loop stops.
            frames.emplace_back(sent.begin() + static_cast<long>(i),
                                sent.begin() + static_cast<long>(std::min(i + n, sent.size())));
            i += n;
        } else {
            i += sent[i] == 0x08 ? 2 : 1;
        }
    }
    return frames;
}

// Frames are built by the simulated ICD's own code, not the driver's.
TBytes Frame(uint8_t code, const TBytes& payload = {}) { return TSimIcd::MakeFrame(code, payload); }

// Builds the memdata block that the write commands take: a start address and its bytes.
memdata Block(uint32_t address, TBytes data) {
    memdata b;
    b.Address = address;
    b.Data = std::move(data);
    return b;
}

// Each test talks to a simulated ICD through a port the driver uses in place of a real one.
class ZuvCommandsTest : public TLinkFixture {
 public:  // the case tables reach the simulated ICD through the fixture
    // Every test begins with an application-personality ICD, and tests that need another
    // personality call Start again.
    void SetUp() override {
        TLinkFixture::SetUp();
        Start(TPersonality::Application);
    }
    // Start replaces both the simulated ICD and the driver's port. The transcript, every simulated
    // memory and all injected faults therefore begin again. The port starts at 19200 baud.
    void Start(TPersonality personality) {
        icd = std::make_shared<TSimIcd>();
        icd->SetPersonality(personality);
        comdeviceu::SetIcdPort(std::make_unique<simicd::TSimIcdPort>(icd));
        comdeviceu::IcdPort()->SetBaudRate(19200);
    }
    // Returns an empty TBytes when nothing was sent, so a comparison with an expected request
    // fails plainly instead of reading past the end.
    TBytes LastFrame() {
        auto frames = HostFrames(*icd);
        return frames.empty() ? TBytes{} : frames.back();
    }
    // Makes the ICD's next reply this frame instead of its own.
    void NextReply(uint8_t code, const TBytes& payload) {
        // A Replace fault on the ICD-to-host direction with count 1 swaps one reply for a frame
        // built by the simulator's own framing. Cases that must defeat retries inject counts 1 to
        // 3 instead.
        icd->Inject({TFaultKind::Replace, TDirection::FromIcd, 1, 0, Frame(code, payload)});
    }

    std::shared_ptr<TSimIcd> icd;
};

// The cases run in table order on one simulated ICD with no restart, so several reads check what
// an earlier write left. DebugReadRom finds the 0x11 0x22 that WriteTargetRom put at 0x200.
// EraseTarget expects the 0x77 that DebugWriteEeprom put at 0x20 to become 0xFF. CheckDebugger
// sees the target that ContinueTarget set running. Reordering the table breaks these cases.
TEST_F(ZuvCommandsTest, EachCommandSendsItsRequestAndReadsItsReply) {
    struct Case {
        const char* name;
        TBytes request;
        std::function<std::string(ZuvCommandsTest&)> run;  // "" when the result is right
    };
    // Turns a failed check into the word naming it, so a case returns "" only when every check
    // passed.
    auto expect = [](bool ok, const char* what) { return ok ? std::string() : std::string(what); };
    // Expected requests put addresses low byte first. Target ROM addresses take three bytes:
    // 0x10345 is 45 03 01 and 0x200 is 00 02 00. Data EEPROM and stack addresses take two bytes,
    // ICD EEPROM addresses one. The count or the data follows the address.
    const Case cases[] = {
        {"ReadTargetRom",
         {0x04, 0x05, 0x44, 0x45, 0x03, 0x01, 0x08, 0x0E},
         [&](ZuvCommandsTest& t) {
             // The ROM bytes are set through the simulator first, A0 to A7 at 0x10345 onward, so
             // the block read back is known.
             for (uint32_t i = 0; i < 8; ++i) t.icd->TargetRom()[0x10345 + i] = uint8_t(0xA0 + i);
             memdata b;
             ReadTargetRom(0x10345, 8, b);
             return expect(b.Address == 0x10345 &&
                               b.Data == TBytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7},
                           "block");
         }},
        {"WriteTargetRom", Frame(0x42, {0x00, 0x02, 0x00, 0x11, 0x22}),
         [&](ZuvCommandsTest& t) {
             WriteTargetRom(Block(0x200, {0x11, 0x22}));
             return expect(t.icd->TargetRomByte(0x201) == 0x22, "written");
         }},
        {"DebugReadRom", Frame(0x65, {0x00, 0x02, 0x00, 0x02}),
         [&](ZuvCommandsTest&) {
             memdata b;
             DebugReadRom(0x200, 2, b);
             return expect(b.Data == TBytes{0x11, 0x22}, "block");
         }},
        {"DebugWriteRom", Frame(0x64, {0x10, 0x00, 0x00, 0x33}),
         [&](ZuvCommandsTest& t) {
             DebugWriteRom(Block(0x10, {0x33}));
             return expect(t.icd->TargetRomByte(0x10) == 0x33, "written");
         }},
        {"WriteTargetEeprom", Frame(0x45, {0x10, 0x00, 0x55, 0x66}),
         [&](ZuvCommandsTest& t) {
             WriteTargetEeprom(Block(0x10, {0x55, 0x66}));
             return expect(t.icd->TargetEeprom()[0x11] == 0x66, "written");
         }},
        {"ReadTargetEeprom", Frame(0x46, {0x10, 0x00, 0x02}),
         [&](ZuvCommandsTest&) {
             memdata b;
             ReadTargetEeprom(0x10, 2, b);
             return expect(b.Address == 0x10 && b.Data == TBytes{0x55, 0x66}, "block");
         }},
        {"DebugWriteEeprom", Frame(0x63, {0x20, 0x00, 0x77}),
         [&](ZuvCommandsTest& t) {
             DebugWriteEeprom(Block(0x20, {0x77}));
             return expect(t.icd->TargetEeprom()[0x20] == 0x77, "written");
         }},
        {"DebugReadEeprom", Frame(0x62, {0x20, 0x00, 0x01}),
         [&](ZuvCommandsTest&) {
             memdata b;
             DebugReadEeprom(0x20, 1, b);
             return expect(b.Data == TBytes{0x77}, "block");
         }},
        {"EraseTarget", Frame(0x43, {0x01}),
         [&](ZuvCommandsTest& t) {
             EraseTarget(1);
             return expect(t.icd->Erases() == TBytes{1} && t.icd->TargetEeprom()[0x20] == 0xFF,
                           "erased");
         }},
        {"SetTargetRomAccess sends the code of the index, not the mode", Frame(0x41, {0x04}),
         [&](ZuvCommandsTest& t) {
             // The first argument is 0x99, yet the ICD receives 0x04, the code the driver sends
             // for index 13.
             SetTargetRomAccess(0x99, 13);
             return expect(t.icd->AccessCode() == 0x04, "access code");
         }},
        {"ProgrammingVoltageOn", Frame(0x40, {0x01}),
         [&](ZuvCommandsTest& t) {
             ProgrammingVoltageOn(1);
             return expect(t.icd->ProgrammingVoltage() == 1, "3 V");
         }},
        {"ProgrammingVoltageOff", Frame(0x47),
         [&](ZuvCommandsTest& t) {
             // The simulator reports -1 for no programming voltage; level 1 was set by the case
             // before this one.
             ProgrammingVoltageOff();
             return expect(t.icd->ProgrammingVoltage() == -1, "off");
         }},
        {"DebugWriteRam", Frame(0x61, {0x20, 0x00, 0x01, 0x02, 0x03}),
         [&](ZuvCommandsTest& t) {
             DebugWriteRam(Block(0x20, {1, 2, 3}));
             return expect(t.icd->Ram()[0x22] == 3, "written");
         }},
        {"DebugReadRam", Frame(0x60, {0x20, 0x00, 0x03}),
         [&](ZuvCommandsTest&) {
             memdata b;
             DebugReadRam(0x20, 3, b);
             return expect(b.Address == 0x20 && b.Data == TBytes{1, 2, 3}, "block");
         }},
        {"DebugWriteStack", Frame(0x68, {0x03, 0x00, 0x12, 0x34}),
         [&](ZuvCommandsTest& t) {
             DebugWriteStack(Block(3, {0x12, 0x34}));
             return expect(t.icd->Stack()[4] == 0x34, "written");
         }},
        {"DebugReadStack", Frame(0x67, {0x03, 0x00, 0x02}),
         [&](ZuvCommandsTest&) {
             memdata b;
             DebugReadStack(3, 2, b);
             return expect(b.Address == 3 && b.Data == TBytes{0x12, 0x34}, "block");
         }},
        {"WriteIcdEeprom", Frame(0x17, {0x40, 0x9A}),
         [&](ZuvCommandsTest& t) {
             WriteIcdEeprom(Block(0x40, {0x9A}));
             return expect(t.icd->Eeprom()[0x40] == 0x9A, "written");
         }},
        {"ReadIcdEeprom", Frame(0x18, {0x00, 0x01}),
         [&](ZuvCommandsTest&) {
             memdata b;
             ReadIcdEeprom(0, 1, b);
             // No case writes address 0 of the ICD EEPROM, so 0x25 is what the simulated ICD holds
             // there from the start.
             return expect(b.Address == 0 && b.Data == TBytes{0x25}, "revision byte");
         }},
        {"ReadIcdRom", Frame(0x34, {0x00, 0x10, 0x00, 0x02}),
         [&](ZuvCommandsTest& t) {
             t.icd->IcdRom()[0x1000] = 0xEF;
             memdata b;
             ReadIcdRom(0x1000, 2, b);
             // Only 0x1000 is set, so the 0xFF read from 0x1001 is the simulated ICD ROM's
             // unwritten content.
             return expect(b.Address == 0x1000 && b.Data == TBytes{0xEF, 0xFF}, "block");
         }},
        {"HoldTargetReset", Frame(0x50),
         [&](ZuvCommandsTest& t) {
             HoldTargetReset();
             return expect(t.icd->TargetInReset(), "held");
         }},
        {"ReleaseTargetReset", Frame(0x51),
         [&](ZuvCommandsTest& t) {
             ReleaseTargetReset();
             return expect(!t.icd->TargetInReset(), "released");
         }},
        {"ResetIntoDebugger", Frame(0x52),
         [&](ZuvCommandsTest&) {
             // Only the absence of an exception and the request frame are checked here. The
             // SingleStep and HaltTarget cases after it both expect program counter 1.
             ResetIntoDebugger();
             return std::string();
         }},
        {"SingleStep", Frame(0x55),
         [&](ZuvCommandsTest&) { return expect(SingleStep() == 1, "program counter"); }},
        {"HaltTarget", Frame(0x53),
         [&](ZuvCommandsTest&) { return expect(HaltTarget() == 1, "program counter"); }},
        {"ContinueTarget", Frame(0x54, {0x23, 0x01, 0x00, 0x01}),
         [&](ZuvCommandsTest& t) {
             // The payload is 23 01 00, the address 0x123 low byte first, followed by 01 for the
             // second argument.
             ContinueTarget(0x123, 1);
             return expect(t.icd->TargetRunning() && t.icd->ProgramCounter() == 0x123, "running");
         }},
        {"CheckDebugger while the target runs", Frame(0x56),
         [&](ZuvCommandsTest&) { return expect(CheckDebugger() == 0xFFFFFF, "running PC"); }},
        {"ReadTargetSpeed", Frame(0x66),
         [&](ZuvCommandsTest& t) {
             // The count is set on the simulator and must come back unchanged.
             t.icd->SetTargetSpeedCount(0x1234);
             return expect(ReadTargetSpeed() == 0x1234, "count");
         }},
        {"GetSupportedFamilies", Frame(0x1A),
         [&](ZuvCommandsTest&) { return expect(GetSupportedFamilies() == 7, "families"); }},
        {"GetMaxPacketSize", Frame(0x1B),
         [&](ZuvCommandsTest& t) {
             t.icd->SetMaxPacketSize(64);
             return expect(GetMaxPacketSize() == 64, "size");
         }},
        {"ReportSignalStates", Frame(0x15),
         [&](ZuvCommandsTest& t) {
             // The two analog values land in the fourth and fifth entries of the states the reply
             // fills.
             t.icd->SetAnalogInputs(126, 9);
             TSignalStates s{};
             ReportSignalStates(s);
             return expect(s[3] == 126 && s[4] == 9, "analog inputs");
         }},
        {"SetSignalStates", Frame(0x14, {0, 0, 0, 1, 2, 3}),
         [&](ZuvCommandsTest&) {
             TSignalStates s{};
             // Six bytes go out, and the check expects 1, 2 and 3, the last three of them, back in
             // the first three states.
             SetSignalStates({0, 0, 0, 1, 2, 3}, s);
             return expect(s[0] == 1 && s[1] == 2 && s[2] == 3, "ports read back");
         }},
        {"GetFirmwareVersion", Frame(0x10),
         [&](ZuvCommandsTest& t) {
             // Major 0x1A and minor 5 must come back as "1A.05". The production programmer test
             // expects another form.
             t.icd->SetFirmwareVersion(0x1A, 5);
             std::string text;
             GetFirmwareVersion(0, text);
             return expect(text == "1A.05", "version text");
         }},
        {"TestRs232Link",
         [] {
             // The 64 test bytes are i*5 cut to eight bits, so they wrap from i = 52 on: 52*5 =
             // 260 gives 4.
             TBytes b;
             for (int i = 0; i < 64; ++i) b.push_back(uint8_t(i * 5));
             return Frame(0x12, b);
         }(),
         [&](ZuvCommandsTest&) {
             // The case passes when the call does not raise and its frame matches.
             TestRs232Link(1000);
             return std::string();
         }},
        {"ToggleClockData", Frame(0x1C),
         [&](ZuvCommandsTest& t) {
             ToggleClockData();
             return expect(t.icd->ToggleCount() == 1, "toggled");
         }},
        {"ConfigurePinout", Frame(0x26),
         [&](ZuvCommandsTest& t) {
             ConfigurePinout();
             return expect(t.icd->Vorka().configured == 1, "configured");
         }},
        {"ChangeBaudRate switches the ICD, then the own port", Frame(0x11, {0x03}),
         [&](ZuvCommandsTest& t) {
             // Both ends must be at 57600 afterwards, and the request carries 0x03 for that rate.
             // The reload test sends 19200 as 0x01.
             ChangeBaudRate(57600, 1000);
             return expect(
                 t.icd->IcdBaudRate() == 57600 && comdeviceu::IcdPort()->BaudRate() == 57600,
                 "both at 57600");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An exception becomes text, so one failing case reports and the rest of the table still
        // runs.
        std::string wrong;
        try {
            wrong = c.run(*this);
        } catch (const std::exception& e) {
            wrong = std::string("raised: ") + e.what();
        }
        // A wrong result prints the whole transcript to show the exchange on the wire.
        EXPECT_EQ(wrong, "") << icd->TranscriptText();
        // Only the last command frame of the case is compared; replies and earlier frames are not
        // checked here.
        EXPECT_EQ(LastFrame(), c.request);
    }
}

TEST_F(ZuvCommandsTest, ProductionProgrammerCommandsCarryTheirBytes) {
    // The production programmer personality replaces the ICD from SetUp. Several Vorka calls are
    // checked only through the simulator's recorded state further down, not by their frames.
    Start(TPersonality::ProductionProgrammer);
    icd->SetVorkaVdd(0x1388);
    VorkaSetPinout(3, 0x88, 0x13);
    EXPECT_EQ(LastFrame(), Frame(0x20, {3, 0x88, 0x13}));
    VorkaSelectVpp(2);
    VorkaDeactivate(1);
    VorkaSetStatusLeds(5);
    VorkaButtonControl(1);
    EXPECT_EQ(LastFrame(), Frame(0x25, {1}));
    // The value set with SetVorkaVdd must come back unchanged, and the request carries the
    // argument 0.
    EXPECT_EQ(VorkaReadVdd(0), 0x1388);
    EXPECT_EQ(LastFrame(), Frame(0x24, {0}));
    const auto& v = icd->Vorka();
    EXPECT_EQ(v.pinout, (TBytes{3, 0x88, 0x13}));
    EXPECT_EQ(v.vpp, 2);
    EXPECT_EQ(v.deactivated, 1);
    EXPECT_EQ(v.leds, 5);
    EXPECT_EQ(v.button, 1);
    std::string text;
    GetFirmwareVersion(0, text);
    // The same call that yields "1A.05" in the application personality yields "2.05" here.
    EXPECT_EQ(text, "2.05");
}

// Each failure with its class and its message, prefix included.
TEST_F(ZuvCommandsTest, FailuresCarryTheirClassAndPrefixedMessage) {
    // arrange prepares the simulated ICD and call runs the command that must raise. message is
    // compared whole, prefix included, and isClass checks the exception's dynamic type.
    struct Case {
        const char* name;
        std::function<void(ZuvCommandsTest&)> arrange;
        std::function<void()> call;
        std::string message;
        std::function<bool(const EICDException&)> isClass;
    };
    // plain accepts any EICDException, for cases where only the message matters.
    auto plain = [](const EICDException&) { return true; };
    auto badCommand = [](const EICDException& e) {
        return dynamic_cast<const EICDZUVBadCommand*>(&e) != nullptr;
    };
    const std::string wrongAddress = "The returned address was not the one requested";
    const std::string wrongMode = "Unit in wrong mode or command not supported";
    // One block receives every read; its content after a failure is not checked.
    memdata b;
    const Case cases[] = {
        {"target ROM reply one byte short",
         [](ZuvCommandsTest& t) {
             // The reply carries the address 45 03 01 and seven data bytes against the eight
             // requested, and the expected message is the address one.
             t.NextReply(0xC4, {0x45, 0x03, 0x01, 1, 2, 3, 4, 5, 6, 7});
         },
         [&] { ReadTargetRom(0x10345, 8, b); }, "Could not read target ROM: " + wrongAddress,
         plain},
        {"target ROM reply for another address",
         [](ZuvCommandsTest& t) {
             // The reply address 46 03 01 is 0x10346, one above the requested 0x10345.
             t.NextReply(0xC4, {0x46, 0x03, 0x01, 1});
         },
         [&] { ReadTargetRom(0x10345, 1, b); }, "Could not read target ROM: " + wrongAddress,
         plain},
        {"debugger ROM reply for another address",
         [](ZuvCommandsTest& t) {
             t.NextReply(0xC4, {0x46, 0x03, 0x01, 1});
         },
         [&] { DebugReadRom(0x10345, 1, b); }, "Could not read target ROM: " + wrongAddress, plain},
        {"target EEPROM reply for another address",
         [](ZuvCommandsTest& t) {
             t.NextReply(0xE2, {0x11, 0x00, 1});
         },
         [&] { ReadTargetEeprom(0x10, 1, b); },
         "Could not read target data EEPROM: " + wrongAddress, plain},
        {"stack reply with another count",
         [](ZuvCommandsTest& t) {
             // The address 03 00 matches, but the count byte 01 differs from the 2 requested.
             t.NextReply(0xE6, {0x03, 0x00, 0x01, 1});
         },
         [&] { DebugReadStack(3, 2, b); }, "Could not read target ROM: " + wrongAddress, plain},
        // The four reads that took any address the reply gave.
        {"RAM reply for another address",
         [](ZuvCommandsTest& t) {
             // The reply address 21 00 is 0x21, against the 0x20 requested.
             t.NextReply(0xE0, {0x21, 0x00, 1, 2, 3});
         },
         [&] { DebugReadRam(0x20, 3, b); }, wrongAddress, plain},
        {"debugger EEPROM reply for another address",
         [](ZuvCommandsTest& t) {
             t.NextReply(0xE2, {0x20, 0x01, 1});
         },
         [&] { DebugReadEeprom(0x20, 1, b); }, wrongAddress, plain},
        {"ICD ROM reply for another address",
         [](ZuvCommandsTest& t) {
             t.NextReply(0x38, {0x00, 0x11, 0x00, 1, 2});
         },
         [&] { ReadIcdRom(0x1000, 2, b); }, wrongAddress, plain},
        {"ICD EEPROM reply for another address",
         [](ZuvCommandsTest& t) {
             // The one-byte address 01 answers a request for address 0.
             t.NextReply(0xE3, {0x01, 0x25});
         },
         [&] { ReadIcdEeprom(0, 1, b); }, wrongAddress, plain},
        {"ICD EEPROM reply without its address", [](ZuvCommandsTest& t) { t.NextReply(0xE3, {}); },
         [&] { ReadIcdEeprom(0, 1, b); }, wrongAddress, plain},
        {"erase refused", [](ZuvCommandsTest& t) { t.Start(TPersonality::NeedsReload); },
         [] { EraseTarget(0); }, "Could not erase the target: " + wrongMode, badCommand},
        {"an erase kind without payload", [](ZuvCommandsTest&) {}, [] { EraseTarget(7); },
         "Could not erase the target: " + wrongMode, badCommand},
        {"reset not held",
         [](ZuvCommandsTest& t) {
             // A status reply is a first byte followed by three program counter bytes, low first.
             // HoldTargetReset fails when the first byte is 1, and ReleaseTargetReset fails when
             // it is 0.
             t.NextReply(0xD0, {1, 0, 0, 0});
         },
         [] { HoldTargetReset(); }, "The ICD did not hold the reset", plain},
        {"reset not released",
         [](ZuvCommandsTest& t) {
             t.NextReply(0xD0, {0, 0, 0, 0});
         },
         [] { ReleaseTargetReset(); }, "The ICD did not release the reset", plain},
        {"target running after reset",
         [](ZuvCommandsTest& t) {
             // With the first status byte 1, ResetIntoDebugger raises EICDDebugNotHalted.
             t.NextReply(0xD0, {1, 0, 0, 0});
         },
         [] { ResetIntoDebugger(); }, "The target was not halted after reset",
         [](const EICDException& e) { return dynamic_cast<const EICDDebugNotHalted*>(&e); }},
        {"program counter 3 after reset",
         [](ZuvCommandsTest& t) {
             // With the first byte 0, the bytes 03 00 00 give program counter 3, which
             // ResetIntoDebugger reports as not reset.
             t.NextReply(0xD0, {0, 3, 0, 0});
         },
         [] { ResetIntoDebugger(); }, "The target was not reset",
         [](const EICDException& e) { return dynamic_cast<const EICDDebugNotReset*>(&e); }},
        {"target not halted",
         [](ZuvCommandsTest& t) {
             // HaltTarget fails on a first byte of 1; the counter FF FF FF is the 0xFFFFFF that
             // CheckDebugger returns while the target runs.
             t.NextReply(0xD0, {1, 0xFF, 0xFF, 0xFF});
         },
         [] { HaltTarget(); }, "The target was not halted",
         [](const EICDException& e) { return dynamic_cast<const EICDDebugNotHalted*>(&e); }},
        {"status reply too short", [](ZuvCommandsTest& t) { t.NextReply(0xD0, {0}); },
         [] { SingleStep(); }, "Invalid packet length returned from the ICD", plain},
        {"Vdd read on the ICD", [](ZuvCommandsTest&) {}, [] { VorkaReadVdd(0); },
         "Could read  target vdd: " + wrongMode, badCommand},
        {"RS232 test refused by the ICD",
         [](ZuvCommandsTest& t) {
             // The RS232 reply is a status byte followed by the 64 bytes. Here the data is right
             // and the status is 1, so the status alone decides the bad-data message.
             TBytes r{1};
             for (int i = 0; i < 64; ++i) r.push_back(uint8_t(i * 5));
             t.NextReply(0x92, r);
         },
         [] { TestRs232Link(1000); },
         "RS232 link failed: The ICD reported that it received bad data",
         [](const EICDException& e) { return dynamic_cast<const EICDZUVRS232LinkFailed*>(&e); }},
        {"RS232 test reply short",
         [](ZuvCommandsTest& t) {
             // Three bytes in all cannot hold a status byte and 64 data bytes, which gives the
             // length message.
             t.NextReply(0x92, {0, 0, 5});
         },
         [] { TestRs232Link(1000); },
         "RS232 link failed: The data received did not have the correct length", plain},
        {"RS232 test data changed", [](ZuvCommandsTest& t) { t.NextReply(0x92, TBytes(65, 0)); },
         [] { TestRs232Link(1000); },
         "RS232 link failed: The data received did not match the data sent", plain},
        {"RS232 test refused outright",
         [](ZuvCommandsTest& t) { t.Start(TPersonality::NeedsReload); },
         [] { TestRs232Link(1000); }, "RS232 link test failed: " + wrongMode,
         [](const EICDException& e) { return dynamic_cast<const EICDZUVRS232LinkFailed*>(&e); }},
        {"speed unanswered",
         [](ZuvCommandsTest& t) {
             // Dropping the first three replies leaves every attempt unanswered. The message then
             // carries the command's prefix, and the class is EICDZUVNoRsp.
             for (int n = 1; n <= 3; ++n) t.icd->Inject({TFaultKind::Drop, TDirection::FromIcd, n});
         },
         [] { ReadTargetSpeed(); }, "Cannot determine the target speed: No response from the ICD",
         [](const EICDException& e) { return dynamic_cast<const EICDZUVNoRsp*>(&e); }},
        {"families answered with another code",
         [](ZuvCommandsTest& t) {
             // All three attempts get code E7, and the message names both the code received and
             // the one expected, in hex.
             for (int n = 1; n <= 3; ++n)
                 t.icd->Inject({TFaultKind::Replace, TDirection::FromIcd, n, 0, Frame(0xE7, {1})});
         },
         [] { GetSupportedFamilies(); },
         "Cannot get the supported target family: An unexpected response E7, Need E5",
         [](const EICDException& e) { return dynamic_cast<const EICDZUVDifferentCommand*>(&e); }},
    };
    // Start gives each case a fresh application ICD, so one case's faults and personality never
    // reach the next. arrange runs after it and may call Start again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(TPersonality::Application);
        c.arrange(*this);
        try {
            c.call();
            // Reached only when call returned normally, which fails the case.
            ADD_FAILURE() << "no exception";
        } catch (const EICDException& e) {
            EXPECT_EQ(e.Message(), c.message) << icd->TranscriptText();
            EXPECT_TRUE(c.isClass(e)) << "another class";
        }
    }
}

// Both arguments are refused before anything reaches the port, as the empty transcript at the end
// shows.
TEST_F(ZuvCommandsTest, RefusedArgumentsSendNothing) {
    try {
        ChangeBaudRate(14400, 1000);
        FAIL() << "14400 baud accepted";
    } catch (const EICDInvalidBaudRate& e) {
        EXPECT_EQ(e.Message(), "Invalid baud rate 14400");
    }
    try {
        // The next test accepts index 48, so 49 is the first index refused here.
        SetTargetRomAccess(0, 49);
        FAIL() << "access index 49 accepted";
    } catch (const EICDException& e) {
        EXPECT_EQ(e.Message(), "Internal error with programming algorithm.");
    }
    EXPECT_TRUE(icd->Transcript().empty());
}

TEST_F(ZuvCommandsTest, TargetAccessIsTriedInTwoWholeExchanges) {
    // This ICD refuses the access command on every attempt. Six command frames show that after the
    // first exchange's three attempts fail, the driver runs a second whole exchange.
    Start(TPersonality::NeedsReload);
    try {
        SetTargetRomAccess(0, 0);
        FAIL() << "refused access taken";
    } catch (const EICDZUVBadCommand& e) {
        EXPECT_EQ(e.Message(),
                  "Could not set target ROM access: Unit in wrong mode or command not supported");
    }
    EXPECT_EQ(HostFrames(*icd).size(), 6u) << "two exchanges of three attempts";
    Start(TPersonality::Application);
    // The first three replies become 0xFF frames, so the whole first exchange fails. Only the
    // second exchange reaches the ICD, which records 0x34 for index 48.
    icd->Inject({TFaultKind::Replace, TDirection::FromIcd, 1, 0, Frame(0xFF)});
    icd->Inject({TFaultKind::Replace, TDirection::FromIcd, 2, 0, Frame(0xFF)});
    icd->Inject({TFaultKind::Replace, TDirection::FromIcd, 3, 0, Frame(0xFF)});
    SetTargetRomAccess(0, 48);
    EXPECT_EQ(icd->AccessCode(), 0x34);
}

TEST_F(ZuvCommandsTest, MaxPacketSizeOfOlderFirmwareIsZero) {
    // Under this personality GetMaxPacketSize gives 0 instead of raising.
    Start(TPersonality::NeedsReload);
    EXPECT_EQ(GetMaxPacketSize(), 0);
}

TEST_F(ZuvCommandsTest, FirmwareReloadWritesWholeWordsAtTheAddressWidthOfTheMode) {
    // Starting at 57600, the reload must first put the ICD back to 19200 with code 0x01 and then
    // send 0x31. The port ends at 19200.
    ChangeBaudRate(57600, 1000);
    StartFirmwareReload(1000, 1);
    auto frames = HostFrames(*icd);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[frames.size() - 2], Frame(0x11, {0x01})) << "back to 19200 first";
    EXPECT_EQ(frames.back(), Frame(0x31));
    EXPECT_EQ(comdeviceu::IcdPort()->BaudRate(), 19200);
    EXPECT_TRUE(icd->Reloading());

    // In application mode the ICD ROM address takes two bytes, low first, and data goes in
    // two-byte words. Of five bytes only four are sent.
    WriteIcdRom(Block(0x0800, {1, 2, 3, 4, 5}));
    EXPECT_EQ(LastFrame(), Frame(0x32, {0x00, 0x08, 1, 2, 3, 4})) << "the odd byte stays behind";
    // The erase payload is 00 08 00 01 for address 0x0800 and count 1, and the byte written there
    // just before must read 0xFF afterwards.
    EraseIcdRom(0x0800, 1);
    EXPECT_EQ(LastFrame(), Frame(0x3A, {0x00, 0x08, 0x00, 0x01}));
    EXPECT_EQ(icd->IcdRomByte(0x0800), 0xFF);
    FinishFirmwareReload();
    EXPECT_EQ(LastFrame(), Frame(0x33));
    EXPECT_FALSE(icd->Reloading());

    // A type 2 ICD is already waiting for its reload at 19200.
    Start(TPersonality::NeedsReload);
    // Type 2 sends one command frame and no baud change before it.
    StartFirmwareReload(1000, 2);
    EXPECT_EQ(HostFrames(*icd).size(), 1u);

    // In its bootloader the ICD takes 24-bit addresses.
    Start(TPersonality::IcdBootloader);
    // The bootloader ICD is powered on and given its startup time. Bytes it sent while starting
    // are purged so they are not taken as a reply, and the driver's flag then selects three-byte
    // addresses.
    icd->PowerOn(Now());
    clock.Advance(TSimIcd::kStartupMs);
    comdeviceu::IcdPort()->PurgeRx();
    zuvll::IcdBootloaderPresent = true;
    // 0x10000 goes out as 00 00 01, low first, and two bytes make one whole word, so both are
    // written.
    WriteIcdRom(Block(0x10000, {0xAA, 0xBB}));
    EXPECT_EQ(LastFrame(), Frame(0x32, {0x00, 0x00, 0x01, 0xAA, 0xBB}));
    EXPECT_EQ(icd->IcdRomByte(0x10001), 0xBB);
}

TEST_F(ZuvCommandsTest, FinishFirmwareReloadIgnoresAMissingAcknowledgement) {
    Start(TPersonality::NeedsReload);
    // The first reply after injection is dropped, and FinishFirmwareReload must still return
    // without raising.
    icd->Inject({TFaultKind::Drop, TDirection::FromIcd, 1});
    EXPECT_NO_THROW(FinishFirmwareReload());
}

// --- cmdutil ---

TEST_F(ZuvCommandsTest, ClockFollowsTheRevisionsModelClass) {
    struct Case {
        uint8_t revision;
        uint16_t count;
        double mhz;
    };
    // Each case gives a revision, a count and the expected MHz. At count 8, revisions 0x25 and
    // 0x40 give 80 and 0x60 gives 160. 0x00, 0x80, 0xC3 and 0xE0 give 14.72, and 0xA0 is tried at
    // count 4, giving 320.
    const Case cases[] = {{0x25, 8, 80},  {0xC3, 8, 14.72}, {0x00, 8, 14.72}, {0x40, 8, 80},
                          {0x60, 8, 160}, {0x80, 8, 14.72}, {0xA0, 4, 320},   {0xE0, 8, 14.72}};
    for (const auto& c : cases)
        EXPECT_NEAR(cmdutil::ClockMhzFromCount(c.revision, c.count), c.mhz, 1e-9)
            << int(c.revision);
    // TargetClockMhz takes only the count and must give 160 at count 8.
    EXPECT_NEAR(cmdutil::TargetClockMhz(8), 160, 1e-9);
    const std::string bad =
        "Invalid clock value from the debugger. Debugging may not have been enabled.";
    // The unary plus turns each captureless lambda into a plain function pointer, so both share
    // one type in the braced list. Each call must raise for count 0.
    for (auto f :
         {+[] { cmdutil::ClockMhzFromCount(0x20, 0); }, +[] { cmdutil::TargetClockMhz(0); }}) {
        try {
            f();
            ADD_FAILURE() << "count 0 accepted";
        } catch (const EICDException& e) {
            EXPECT_EQ(e.Message(), bad);
        }
    }
}

TEST_F(ZuvCommandsTest, ProgrammingVoltageFollowsRevisionAndTargetSupply) {
    struct Case {
        uint8_t revision;
        bool checkVdd;
        double vdd;
        int level;  // 1 the 3 V supply
    };
    // Revision 0x1F picks the 3 V supply, level 1, unless the Vdd check is on and the target reads
    // 5.0 V. Revision 0x20 gives level 0 whether or not Vdd is checked.
    const Case cases[] = {{0x1F, true, 3.3, 1},
                          {0x1F, true, 5.0, 0},
                          {0x1F, false, 5.0, 1},
                          {0x20, false, 3.3, 0},
                          {0x20, true, 3.3, 0}};
    for (const auto& c : cases) {
        // Each case starts a fresh ICD, so the level read is the one this case selected.
        Start(TPersonality::Application);
        icd->SetTargetVdd(c.vdd);
        cmdutil::SelectProgrammingVoltage(c.revision, c.checkVdd);
        EXPECT_EQ(icd->ProgrammingVoltage(), c.level) << int(c.revision) << " at " << c.vdd << " V";
    }
    icd->SetTargetVdd(3.3);
    // At 3.3 V the expected reading is 126 times 0.026195, about 3.30057 V, the same count as the
    // analog input case above, and IsTargetVddLow must report it as low.
    EXPECT_NEAR(cmdutil::ReadTargetVdd(), 126 * 0.026195, 1e-9);
    EXPECT_TRUE(cmdutil::IsTargetVddLow());
}

TEST_F(ZuvCommandsTest, RevisionComesFromTheBootloaderOrTheIcdEeprom) {
    icd->SetHardwareRevision(0x43);
    // With no bootloader flag set, the revision is asked of the ICD.
    EXPECT_EQ(cmdutil::GetIcdRevision(0), 0x43);
    // These are driver globals; the test clears VorkaBootloaderPresent itself before the last
    // part.
    zuvll::VorkaBootloaderPresent = true;
    zuvll::BootloaderRevision = 0x61;
    // The transcript length before the call lets the next check show that the bootloader revision
    // came from the global alone.
    const size_t sent = icd->Transcript().size();
    EXPECT_EQ(cmdutil::GetIcdRevision(0), 0x61);
    EXPECT_EQ(icd->Transcript().size(), sent) << "nothing asked of the ICD";
    zuvll::VorkaBootloaderPresent = false;
    Start(TPersonality::Application);
    // The reply holds only the address byte and no revision byte, which gives the length message.
    NextReply(0xE3, {0x00});
    try {
        cmdutil::GetIcdRevision(0);
        FAIL() << "an empty revision read taken";
    } catch (const EICDException& e) {
        EXPECT_EQ(e.Message(), "Invalid packet length returned from the ICD");
    }
}

TEST_F(ZuvCommandsTest, EraseRegionsFollowTheMemoryFlags) {
    struct Case {
        uint8_t flags;
        bool skip;
        TBytes erases;
    };
    // Flags 7 erase kinds 2, 0 and 1, in that order, and with skip only 2 remains. Flags 1 and 2
    // erase kinds 0 and 1 alone, while 3 with skip and 4 alone erase nothing.
    const Case cases[] = {{7, false, {2, 0, 1}}, {7, true, {2}}, {1, false, {0}},
                          {2, false, {1}},       {3, true, {}},  {4, false, {}}};
    for (const auto& c : cases) {
        Start(TPersonality::Application);
        cmdutil::EraseTargetRegions(c.flags, c.skip);
        EXPECT_EQ(icd->Erases(), c.erases) << int(c.flags) << (c.skip ? " skipped" : "");
    }
}

}  // namespace
