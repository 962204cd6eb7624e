// The simulated ICD's own flash, its bootloader and the Microchip ICD taking
// the maker's bootloader, spoken to byte by byte as the protocol tables give
// them: nothing of the driver is used here.
#include <gtest/gtest.h>

#include <string>

#include "standins/simicd/simicd.h"
#include "tests/standins/simicd/simicdwire.h"

namespace {

using simicd::Bytes;
using simicd::TIcdProcessor;
using simicd::TPersonality;
using simicd::TSimIcd;

using simicdtest::ReadAll;

// Wraps the frame builder: a frame is 0x04, then a length counting the code and payload, then the
// code, the payload, and the XOR of length, code and payload. So Frame(0xFF, {}) gives 04 01 FF
// FE.
Bytes Frame(uint8_t code, const Bytes& payload) { return TSimIcd::MakeFrame(code, payload); }

// A bare 0x07 byte, not a frame, answers a command that finishes without data; kWrongMode, the
// empty 0xFF frame, is what every refused case below expects.
const Bytes kDone{0x07};
const Bytes kWrongMode = Frame(0xFF, {});

// Sends one command frame and returns what came back after the ACK, then
// accepts it.
Bytes Command(TSimIcd& icd, uint8_t code, const Bytes& payload, int64_t& now) {
    // The frame goes out and only what is readable at that same instant is taken, so a reply the
    // simulation holds for later is not waited for.
    icd.HostWrite(Frame(code, payload), now);
    Bytes got = ReadAll(icd, now);
    // The reply must be accepted here, because an unaccepted reply can be asked for again with
    // 0x05.
    icd.HostWrite(Bytes{0x06}, now);
    // Moving the clock 10 ms keeps the next command's bytes apart from this exchange.
    now += 10;
    // Only a leading ACK is removed, so a NAK (0x05) or an empty read comes back as it was and
    // fails the comparison.
    if (!got.empty() && got[0] == 0x06) got.erase(got.begin());
    return got;
}

// Resets the ICD on DTR and returns its announcement (accepted).
Bytes Reset(TSimIcd& icd, int64_t& now) {
    // A reset needs DTR to fall and then rise. The announcement is due kStartupMs after the rising
    // edge, which is why the clock is moved past that point before reading.
    icd.HostSetDtr(false, now);
    icd.HostSetDtr(true, now + 1);
    now += 1 + TSimIcd::kStartupMs;
    Bytes got = ReadAll(icd, now);
    // The announcement is a reply like any other and is accepted the same way.
    icd.HostWrite(Bytes{0x06}, now);
    now += 10;
    return got;
}

// Puts the address in three bytes, low byte first; bits above 23 are dropped. Example: 0x1EFF
// gives FF 1E 00.
Bytes A24(uint32_t a) {
    return {static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a >> 16)};
}

// Takes a by value, so the caller's bytes stay untouched, and returns a followed by b.
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A unit whose bootloader has announced itself (0xE4) and waits.
struct Bootloader {
    // Processor and personality must be set before the reset, so that the announcement and the
    // address rules come from them. The reset leaves the clock just past the startup time, with
    // the announcement accepted.
    explicit Bootloader(TIcdProcessor processor) {
        icd.SetIcdProcessor(processor);
        icd.SetPersonality(TPersonality::IcdBootloader);
        Reset(icd, now);
    }
    // Each Run moves now on by 10 ms through Command.
    Bytes Run(uint8_t code, const Bytes& payload) { return Command(icd, code, payload, now); }
    TSimIcd icd;
    int64_t now = 0;
};

TEST(SimIcdBootloaderTest, WritesAndErasesStayOutOfTheLoaderRegionAndTheFlashEnds) {
    struct Case {
        const char* what;
        TIcdProcessor processor;
        uint8_t code;
        Bytes payload;
        Bytes answer;
    };
    const auto P16 = TIcdProcessor::Pic16;
    const auto P18 = TIcdProcessor::Pic18;
    // The limits follow from the cases. On a PIC16 the loader starts at word 0x1F00 and the flash
    // ends at word 0x2000: two bytes at 0x1EFF fill the last word, four reach 0x1F00 and are
    // refused, and one 32-word erase block from 0x1EE0 ends exactly at 0x1F00. On a PIC18 the
    // loader starts at byte 0x1FE00 (0x1FDFE + 2), blocks are 64 bytes (0x1FDC0 + 0x40) and the
    // flash ends at 0x20000. Reads may enter the loader but not pass the flash end.
    const Case cases[] = {
        {"last application word", P16, 0x32, Cat(A24(0x1EFF), {0x01, 0x02}), kDone},
        {"a write running into the loader", P16, 0x32, Cat(A24(0x1EFF), {1, 2, 3, 4}), kWrongMode},
        {"a write inside the loader", P16, 0x32, Cat(A24(0x1F00), {1, 2}), kWrongMode},
        {"past the flash", P16, 0x32, Cat(A24(0x2000), {1, 2}), kWrongMode},
        {"last application block", P16, 0x3A, Cat(A24(0x1EE0), {1}), kDone},
        {"an erase of two blocks into the loader", P16, 0x3A, Cat(A24(0x1EE0), {2}), kWrongMode},
        {"the loader can be read", P16, 0x34, Cat(A24(0x1FFF), {2}),
         Frame(0x38, Cat(A24(0x1FFF), {0xFF, 0x3F}))},
        {"a read past the flash", P16, 0x34, Cat(A24(0x1FFF), {4}), kWrongMode},
        {"last application bytes", P18, 0x32, Cat(A24(0x1FDFE), {0x01, 0x02}), kDone},
        {"a write running into the loader", P18, 0x32, Cat(A24(0x1FDFE), {1, 2, 3, 4}), kWrongMode},
        {"past the flash", P18, 0x32, Cat(A24(0x20000), {1, 2}), kWrongMode},
        {"last application block", P18, 0x3A, Cat(A24(0x1FDC0), {1}), kDone},
        {"an erase of two blocks into the loader", P18, 0x3A, Cat(A24(0x1FDC0), {2}), kWrongMode},
        {"an erase from inside the loader", P18, 0x3A, Cat(A24(0x1FF00), {0}), kWrongMode},
        {"the loader can be read", P18, 0x34, Cat(A24(0x1FFFE), {2}),
         Frame(0x38, Cat(A24(0x1FFFE), {0xFF, 0xFF}))},
        {"a read past the flash", P18, 0x34, Cat(A24(0x1FFFF), {2}), kWrongMode},
    };
    for (const auto& c : cases) {
        Bootloader boot(c.processor);
        // Marks the last application word or byte. The PIC16 ROM is byte-indexed at two bytes to a
        // word, so word 0x1EFF is byte 0x3DFE. A refused write or erase that still touched the
        // edge then shows in the comparison below.
        boot.icd.IcdRom()[c.processor == P16 ? 0x1EFF * 2 : 0x1FDFF] = 0x55;
        const auto before = boot.icd.IcdRom();
        EXPECT_EQ(boot.Run(c.code, c.payload), c.answer) << c.what;
        // Only refused commands are checked for an unchanged ROM; accepted ones are meant to
        // change it.
        if (c.answer == kWrongMode) {
            EXPECT_EQ(boot.icd.IcdRom(), before) << c.what << ": changed";
        }
    }
}

TEST(SimIcdBootloaderTest, APic16IcdAddressesFourteenBitWordsAndAPic18OneBytes) {
    Bootloader p16(TIcdProcessor::Pic16);
    // On a PIC16 the address counts words, and each two payload bytes, low byte first, make one
    // word: 34 12 gives 0x1234 at 0x0100, FF FF goes to 0x0101, and 8A 01 gives 0x018A at 0x0102.
    EXPECT_EQ(p16.Run(0x32, Cat(A24(0x0100), {0x34, 0x12, 0xFF, 0xFF, 0x8A, 0x01})), kDone);
    EXPECT_EQ(p16.icd.IcdRomWord(0x0100), 0x1234);
    EXPECT_EQ(p16.icd.IcdRomWord(0x0101), 0x3FFF) << "the flash keeps 14 bits";
    // Four bytes read from word 0x0101 span two words, with the address echoed ahead of the data.
    EXPECT_EQ(p16.Run(0x34, Cat(A24(0x0101), {4})),
              Frame(0x38, Cat(A24(0x0101), {0xFF, 0x3F, 0x8A, 0x01})));
    // Placed at 0x0120, one past the 32-word block 0x0100..0x011F, so the erase below shows where
    // a block ends.
    EXPECT_EQ(p16.Run(0x32, Cat(A24(0x0120), {0x01, 0x00})), kDone);
    EXPECT_EQ(p16.Run(0x3A, Cat(A24(0x0100), {1})), kDone) << "32 words";
    EXPECT_EQ(p16.icd.IcdRomWord(0x0102), 0x3FFF);
    EXPECT_EQ(p16.icd.IcdRomWord(0x0120), 0x0001) << "the next block is kept";

    Bootloader p18(TIcdProcessor::Pic18);
    // On a PIC18 the address counts bytes: the same two bytes make 0x1234 at byte 0x0100, and
    // 0x0140 is the first byte after the 64-byte block 0x0100..0x013F.
    EXPECT_EQ(p18.Run(0x32, Cat(A24(0x0100), {0x34, 0x12})), kDone);
    EXPECT_EQ(p18.Run(0x32, Cat(A24(0x0140), {0x01, 0x00})), kDone);
    EXPECT_EQ(p18.icd.IcdRomWord(0x0100), 0x1234);
    EXPECT_EQ(p18.Run(0x3A, Cat(A24(0x0100), {1})), kDone) << "64 bytes";
    EXPECT_EQ(p18.icd.IcdRomByte(0x0101), 0xFF);
    EXPECT_EQ(p18.icd.IcdRomWord(0x0140), 0x0001) << "the next block is kept";
}

// What 0xB0 answers after the bootloader erased and wrote: the version sits
// in the low bytes of words 0x10/0x11 (PIC16) or at bytes 0x20/0x22 (PIC18).
TEST(SimIcdBootloaderTest, TheApplicationIsValidOnlyWithAResetVectorAndAnnouncesItsVersion) {
    struct Case {
        const char* what;
        TIcdProcessor processor;
        bool erase;
        std::vector<Bytes> writes;  // 0x32 payloads
        Bytes answer;               // to 0xB0
    };
    const auto P16 = TIcdProcessor::Pic16;
    const auto P18 = TIcdProcessor::Pic18;
    const Bytes version16 = Cat(A24(0x0010), {0x03, 0x34, 0x07, 0x34});  // retlw 3, retlw 7
    const Bytes version18 = Cat(A24(0x0020), {0x03, 0x0C, 0x07, 0x0C});
    // From the cases: after an erase, a write inside the first block (word 0x0000, or only word
    // 0x0010) makes the application count again, while one at 0x0040 leaves the 0xB1 answer. The
    // version changes only when both version words are written; otherwise the default 2.5 stays.
    // An unerased application stays valid and takes new version words directly.
    const Case cases[] = {
        {"untouched", P16, false, {}, Frame(0x90, {2, 5, 0x25})},
        {"erased", P16, true, {}, Frame(0xB1, {})},
        {"erased, written past the first block",
         P16,
         true,
         {Cat(A24(0x0040), {0x8A, 0x01})},
         Frame(0xB1, {})},
        {"erased, reset vector written",
         P16,
         true,
         {Cat(A24(0x0000), {0x8A, 0x01})},
         Frame(0x90, {2, 5, 0x25})},
        {"erased, reset vector and version written",
         P16,
         true,
         {Cat(A24(0x0000), {0x8A, 0x01}), version16},
         Frame(0x90, {3, 7, 0x25})},
        {"only the major version word",
         P16,
         true,
         {Cat(A24(0x0010), {0x03, 0x34})},
         Frame(0x90, {2, 5, 0x25})},
        {"written without an erase", P16, false, {version16}, Frame(0x90, {3, 7, 0x25})},
        {"erased", P18, true, {}, Frame(0xB1, {})},
        {"erased, written past the first block",
         P18,
         true,
         {Cat(A24(0x0040), {0x8A, 0xEF})},
         Frame(0xB1, {})},
        {"erased, reset vector and version written",
         P18,
         true,
         {Cat(A24(0x0000), {0x8A, 0xEF}), version18},
         Frame(0x90, {3, 7, 0x25})},
    };
    for (const auto& c : cases) {
        Bootloader boot(c.processor);
        if (c.erase) {
            // Four erase blocks from address 0 clear 128 words on a PIC16 and 256 bytes on a
            // PIC18, covering the reset vector and the version words.
            EXPECT_EQ(boot.Run(0x3A, Cat(A24(0), {4})), kDone) << c.what;
        }
        for (const auto& w : c.writes) EXPECT_EQ(boot.Run(0x32, w), kDone) << c.what;
        EXPECT_EQ(boot.Run(0xB0, {}), c.answer) << c.what;
        // Index 2 is the code byte of the answer frame; only a running application (0x90) is
        // started with 0x10 and then reset.
        if (c.answer[2] == 0x90) {
            EXPECT_EQ(boot.Run(0x10, {}), c.answer) << c.what << ": the application runs";
            // With this personality the reset goes back through the bootloader (0xE4) even though
            // the application is valid.
            EXPECT_EQ(Reset(boot.icd, boot.now)[2], 0xE4)
                << c.what << ": a reset enters the bootloader";
        }
    }
}

TEST(SimIcdBootloaderTest, TheProductionProgrammersBootloaderStartsItsApplicationWithA1) {
    TSimIcd icd;
    int64_t now = 0;
    icd.SetPersonality(TPersonality::VorkaBootloader);
    icd.SetIcdProcessor(TIcdProcessor::Pic18);
    EXPECT_EQ(Reset(icd, now), Frame(0xE1, {2, 5, 0x25}));
    // On a PIC18, bytes 0x0020 and 0x0022 hold the version, so 04 0C 01 0C gives 4.1. Nothing was
    // erased, so the application stays valid and 0xB0 answers with 0xA1.
    EXPECT_EQ(Command(icd, 0x32, Cat(A24(0x0020), {0x04, 0x0C, 0x01, 0x0C}), now), kDone);
    EXPECT_EQ(Command(icd, 0xB0, {}, now), Frame(0xA1, {4, 1, 0x25}));
}

// The application's own reload (no bootloader): 16-bit addresses; after 0x33
// the ICD acknowledges, restarts and announces the new application.
TEST(SimIcdBootloaderTest, TheApplicationsOwnReloadEndsInTheNewApplicationAnnouncingItself) {
    TSimIcd icd;
    int64_t now = 0;
    icd.SetIcdProcessor(TIcdProcessor::Pic16);
    EXPECT_EQ(Reset(icd, now), Frame(0x90, {2, 5, 0x25}));
    // 0x31 enters the reload and is answered with the empty 0xB1 frame.
    EXPECT_EQ(Command(icd, 0x31, {}, now), Frame(0xB1, {}));
    // The reload takes a 16-bit address, low byte first, here word 0x0010; the words 0x3404 and
    // 0x3402 give version 4.2.
    EXPECT_EQ(Command(icd, 0x32, {0x10, 0x00, 0x04, 0x34, 0x02, 0x34}, now), kDone);
    // Sent by hand rather than through Command, because 0x33 is answered with an ACK and 0x07 and
    // then a restart, and the new announcement has to be read and accepted on its own.
    icd.HostWrite(Frame(0x33, {}), now);
    EXPECT_EQ(ReadAll(icd, now), (Bytes{0x06, 0x07}));
    EXPECT_FALSE(icd.Reloading());
    // One ms short of kStartupMs the line is still silent.
    EXPECT_TRUE(ReadAll(icd, now + TSimIcd::kStartupMs - 1).empty()) << "restarting";
    now += TSimIcd::kStartupMs;
    EXPECT_EQ(ReadAll(icd, now), Frame(0x90, {4, 2, 0x25}));
    icd.HostWrite(Bytes{0x06}, now);
    now += 10;
    EXPECT_EQ(Command(icd, 0x10, {}, now), Frame(0x90, {4, 2, 0x25}));
    // The new version outlasts a DTR reset.
    EXPECT_EQ(Reset(icd, now), Frame(0x90, {4, 2, 0x25}));
}

TEST(SimIcdBootloaderTest, AUnitWithoutABootloaderAndNoApplicationTakesOnlyAReload) {
    struct Case {
        TPersonality personality;
        bool writeVector;
        uint8_t after;  // announced after 0x33 and after the next reset
    };
    // A NeedsReload unit starts in the reload, so it takes 0x32 and 0x33 without a 0x31; the
    // others are first put there and erased.
    const Case cases[] = {
        {TPersonality::Application, false, 0xB1},         {TPersonality::Application, true, 0x90},
        {TPersonality::ProductionProgrammer, true, 0xA1}, {TPersonality::NeedsReload, false, 0xB1},
        {TPersonality::NeedsReload, true, 0x90},
    };
    for (const auto& c : cases) {
        TSimIcd icd;
        int64_t now = 0;
        icd.SetPersonality(c.personality);
        if (c.personality != TPersonality::NeedsReload) {
            EXPECT_NE(Reset(icd, now)[2], 0xB1);
            EXPECT_EQ(Command(icd, 0x31, {}, now), Frame(0xB1, {}));
            // Erasing the first four blocks removes the application, which ApplicationValid then
            // reports.
            EXPECT_EQ(Command(icd, 0x3A, {0x00, 0x00, 0x00, 4}, now), kDone);
            EXPECT_FALSE(icd.ApplicationValid());
        }
        // Without a 0x33 the unit comes back from a reset still waiting for a reload.
        EXPECT_EQ(Reset(icd, now), Frame(0xB1, {})) << "its application is gone";
        EXPECT_EQ(Command(icd, 0x10, {}, now), kWrongMode) << "it takes only a reload";
        if (c.writeVector) {
            // A write at address 0 gives a reset vector; without it the reload ends with no valid
            // application (0xB1).
            EXPECT_EQ(Command(icd, 0x32, {0x00, 0x00, 0x8A, 0xEF}, now), kDone);
        }
        icd.HostWrite(Frame(0x33, {}), now);
        // 0x33 is answered and the unit restarts, so everything is read only once the startup time
        // has passed.
        now += TSimIcd::kStartupMs;
        const Bytes got = ReadAll(icd, now);
        icd.HostWrite(Bytes{0x06}, now);
        now += 10;
        // got holds the ACK, then 0x07, then the announcement frame, whose code byte is at index
        // 4.
        ASSERT_GE(got.size(), 5u);
        EXPECT_EQ(got[4], c.after) << int(c.personality);
        // The same code after a further reset shows that the result is kept.
        EXPECT_EQ(Reset(icd, now)[2], c.after) << int(c.personality);
        EXPECT_EQ(icd.ApplicationValid(), c.after != 0xB1);
    }
}

// --- Microchip's ICD taking the maker's bootloader ---

struct McHost {
    // Starting with RTS raised lets the first answer byte out; every later byte needs RTS dropped
    // and raised again.
    McHost() {
        icd.SetPersonality(TPersonality::MicrochipIcd);
        icd.HostSetRts(true, now);
    }
    void Write(const std::string& text) { icd.HostWrite(Bytes(text.begin(), text.end()), now); }
    // One command as the host exchanges it: the answer taken with the RTS
    // handshake, then acknowledged with "$".
    Bytes Exchange(const std::string& command) {
        // At most two bytes are taken, and the loop stops once nothing is available, so a short
        // answer comes back short instead of blocking. The "$" written afterwards is the
        // acknowledgement; without it the next command's leading "$" would be taken as one and
        // that command lost.
        Write(command);
        Bytes got;
        for (int i = 0; i < 2 && icd.HostAvailable(now) > 0; ++i) {
            icd.HostSetRts(false, now);
            got.push_back(icd.HostRead(now));
            icd.HostSetRts(true, now);
        }
        Write("$");
        now += 5;
        return got;
    }
    void OwnWrite(const std::string& address, const std::vector<std::string>& words) {
        // The address command picks an own word by its low 12 bits (0x4100 gives word 0x100). The
        // two checked commands open the write, and each word then goes to the next own word. The
        // caller still has to close it with "$6308\r".
        Exchange("$" + address + "\r");
        EXPECT_EQ(Exchange("$6356\r"), (Bytes{0x63, 0x56}));
        EXPECT_EQ(Exchange("$6365\r"), (Bytes{0x63, 0x65}));
        for (const auto& w : words) Exchange("$" + w + "\r");
    }

    TSimIcd icd;
    int64_t now = 0;
};

TEST(SimMcBootloaderTest, AFinishedOwnWriteRestartsItAsTheMakersBootloader) {
    McHost h;
    auto& icd = h.icd;
    int64_t& now = h.now;
    h.OwnWrite("4000", {"2834", "018A"});
    // The echo marks one run as closed; the firmware is not replaced by it.
    EXPECT_EQ(h.Exchange("$6308\r"), (Bytes{0x63, 0x08})) << "one run of the write closed";
    now += 100;
    h.OwnWrite("4100", {"0064"});
    now += 1000;
    // The restart is timed from this last closing command, which the host never reads or
    // acknowledges.
    h.Write("$6308\r");  // the last one, written raw: nobody reads its answer
    now += simicd::TSimMcIcd::kRestartMs - 1;
    // HostAvailable is called only to run the simulation up to now; one ms short of kRestartMs the
    // old firmware is still in place.
    icd.HostAvailable(now);
    EXPECT_FALSE(icd.McFirmwareReplaced());
    now += 1;
    icd.HostAvailable(now);
    EXPECT_TRUE(icd.McFirmwareReplaced());
    EXPECT_EQ(icd.Mc().OwnWord(0x0000), 0x2834);
    EXPECT_EQ(icd.Mc().OwnWord(0x0001), 0x018A);
    EXPECT_EQ(icd.Mc().OwnWord(0x0100), 0x0064);

    // The new firmware sends nothing on its own.
    EXPECT_EQ(ReadAll(icd, now + 1000), Bytes{}) << "quiet until a reset";
    // The bootloader announces at 19200, the reset speed, so the host must listen there.
    icd.HostSetBaudRate(19200);
    EXPECT_EQ(Reset(icd, now), Frame(0xE4, {2, 5, 0x25}));
    EXPECT_EQ(Command(icd, 0xB0, {}, now), Frame(0xB1, {})) << "no application yet";
    // The maker's bootloader comes up as a PIC16 unit, so the 0x0010 write below addresses words.
    EXPECT_EQ(icd.IcdProcessor(), TIcdProcessor::Pic16);
    EXPECT_EQ(Command(icd, 0x32, Cat(A24(0x0010), {0x01, 0x34, 0x03, 0x34}), now), kDone);
    // The words 0x3401 and 0x3403 give version 1.3 and make the application valid without an
    // erase.
    EXPECT_EQ(Command(icd, 0xB0, {}, now), Frame(0x90, {1, 3, 0x25}));
}

TEST(SimMcBootloaderTest, ItKeepsItsOwnFirmwareWithoutAFinishedOwnWrite) {
    const std::vector<std::string> cases[] = {
        {"$6308\r"},                                   // nothing was open
        {"$4000\r", "$6356\r", "$6365\r", "$6308\r"},  // opened, no word written
        {"$4000\r", "$6356\r", "$6365\r", "$2834\r"},  // never closed
    };
    // Each sequence either never opens a write, opens one without a word, or never closes it.
    // Later the ICD still answers from its own command table.
    for (const auto& sequence : cases) {
        McHost h;
        for (const auto& c : sequence) h.Exchange(c);
        h.now += 5000;
        EXPECT_EQ(h.Exchange("$6300\r"), (Bytes{0x63, 0x00})) << sequence.size();
        EXPECT_FALSE(h.icd.McFirmwareReplaced()) << sequence.size();
    }
}

// The sequences that program a target through Microchip's ICD, as the
// command table lists them.
TEST(SimMcBootloaderTest, TargetProgramAndDataWritesLandWhereTheirAddressesSay) {
    McHost h;
    auto& icd = h.icd;
    struct Step {
        std::string command;
        Bytes answer;  // empty: a word that is not compared
    };
    // A step with an empty answer only has its length checked. Word commands keep 14 bits: $B0FF
    // stores 0x30FF and $A834 stores 0x2834, and data bytes answer with 0x3F above them.
    const Step steps[] = {
        // Target program memory from word 0x0004, then a run from 0x0100.
        {"$7005\r", {0x70, 0x05}},
        {"$7020\r", {}},
        {"$7000\r", {}},
        {"$7005\r", {0x70, 0x05}},
        {"$2004\r", {}},
        {"$B0FF\r", {0x30, 0xFF}},
        {"$8064\r", {0x00, 0x64}},
        {"$7001\r", {0x70, 0x01}},
        {"$7005\r", {0x70, 0x05}},
        {"$7020\r", {}},
        {"$7000\r", {}},
        {"$7005\r", {0x70, 0x05}},
        {"$2100\r", {}},
        {"$A834\r", {0x28, 0x34}},
        {"$7001\r", {0x70, 0x01}},
        // Target data memory from byte 0x10.
        {"$7000\r", {}},
        {"$7006\r", {0x70, 0x06}},
        {"$2010\r", {}},
        {"$8041\r", {0x3F, 0x41}},
        {"$80FE\r", {0x3F, 0xFE}},
        {"$7001\r", {0x70, 0x01}},
    };
    for (const auto& s : steps) {
        const Bytes got = h.Exchange(s.command);
        EXPECT_EQ(got.size(), 2u) << s.command;
        if (!s.answer.empty()) {
            EXPECT_EQ(got, s.answer) << s.command;
        }
    }
    // Words go to consecutive addresses from the one set by $2004, and the word after the last
    // stays erased at 0x3FFF; data bytes do the same, leaving 0xFF.
    EXPECT_EQ(icd.Mc().ProgramWord(0x0004), 0x30FF);
    EXPECT_EQ(icd.Mc().ProgramWord(0x0005), 0x0064);
    EXPECT_EQ(icd.Mc().ProgramWord(0x0006), 0x3FFF);
    EXPECT_EQ(icd.Mc().ProgramWord(0x0100), 0x2834);
    EXPECT_EQ(icd.Mc().DataByte(0x10), 0x41);
    EXPECT_EQ(icd.Mc().DataByte(0x11), 0xFE);
    EXPECT_EQ(icd.Mc().DataByte(0x12), 0xFF);
    EXPECT_FALSE(icd.McFirmwareReplaced());
}

}  // namespace
