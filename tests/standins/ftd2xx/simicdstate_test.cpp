// The state file of the simulated ICD: what it keeps, and what it refuses.
#include "standins/simicd/simicdstate.h"

#include <gtest/gtest.h>

#include "common/byteorder.h"
#include "tests/support/tempdir.h"

namespace {

using simicd::Bytes;

// Recomputes the trailing CRC after a test edits an image.
void Reseal(Bytes& image) {
    // Drops the old four-byte CRC before summing, so the checksum covers everything but itself.
    image.resize(image.size() - 4);
    // The reflected CRC-32 with polynomial 0xEDB88320, all-ones start and all-ones final XOR,
    // worked one bit at a time. Each test edit is resealed this way, so the loader's checksum
    // passes and the check under test is the one that fails.
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : image) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    crc ^= 0xFFFFFFFFu;
    // Makes room again at the end and writes the new CRC in the order byteorder::PutU32 uses,
    // which is the order the loader reads it back in.
    image.resize(image.size() + 4);
    byteorder::PutU32(image, image.size() - 4, crc);
}

// Offset of a section's data in an image written by SaveState.
size_t SectionData(const Bytes& image, const char* tag) {
    // Sections start after a twelve-byte header. The header's byte 8 is the version and its U16 at
    // offset 10 is the section count, as the tests edit them. Each section is a four-byte tag, a
    // U32 length at +4, then that many data bytes.
    size_t pos = 12;
    // Needs a whole eight-byte section header, so the four trailing CRC bytes are never taken for
    // a section.
    while (pos + 8 <= image.size()) {
        const uint32_t len = byteorder::GetU32(image, pos + 4);
        if (std::equal(tag, tag + 4, image.begin() + static_cast<std::ptrdiff_t>(pos)))
            return pos + 8;
        // Steps over header and data. A forged huge length just ends the loop instead of reading
        // past the end.
        pos += 8 + len;
    }
    // 0 means not found. It cannot be a real data offset, because data starts at 20 or later,
    // which is why callers assert against it.
    return 0;
}

// Sets a byte in each memory, including both ends of the ICD EEPROM and RAM, then checks that a
// save followed by a load reproduces all of them and the target name.
TEST(SimIcdState, KeepsEveryMemoryOfTheIcdAndItsTargetAndTheChip) {
    simicd::TSimIcd icd;
    icd.Eeprom()[0] = 0x31;
    icd.Eeprom()[255] = 0x7E;
    icd.Ram()[0x20] = 0x55;
    icd.Ram()[4095] = 0xAA;
    icd.TargetEeprom()[1023] = 0x12;
    icd.Stack()[7] = 0x34;
    // Runs of program memory, with a gap, and one byte at the top address.
    for (uint32_t a = 0; a < 300; ++a) icd.TargetRom()[a] = static_cast<uint8_t>(a);
    // Program memory is addressed sparsely, so bytes far apart, up to 0xFFFFFFFF, must come back
    // without filling the space between.
    icd.TargetRom()[0x400E] = 0x3F;
    icd.TargetRom()[0xFFFFFFFF] = 0x01;
    icd.IcdRom()[0x800] = 0xEF;
    const Bytes image = simicd::SaveState(icd, {"PIC16F877A"});
    simicd::TSimIcd other;
    // The full comparison of TargetRom below only holds if loading replaces program memory rather
    // than merging into it.
    other.TargetRom()[5000] = 0x99;  // not in the file: gone after the load
    simicd::TSimStateInfo info;
    simicd::LoadState(image, other, info);
    EXPECT_EQ(info.target, "PIC16F877A");
    EXPECT_EQ(other.Eeprom(), icd.Eeprom());
    EXPECT_EQ(other.Ram(), icd.Ram());
    EXPECT_EQ(other.TargetEeprom(), icd.TargetEeprom());
    EXPECT_EQ(other.Stack(), icd.Stack());
    EXPECT_EQ(other.TargetRom(), icd.TargetRom());
    EXPECT_EQ(other.IcdRom(), icd.IcdRom());
}

// A firmware update in one process is what the next one finds.
TEST(SimIcdState, KeepsWhatTheIcdsOwnFirmwareHasBecome) {
    simicd::TSimIcd icd;
    icd.SetPersonality(simicd::TPersonality::IcdBootloader);
    icd.SetIcdProcessor(simicd::TIcdProcessor::Pic16);
    icd.SetApplicationValid(false);
    icd.SetFirmwareVersion(3, 7);
    const Bytes image = simicd::SaveState(icd, {"PIC16F877A"});
    simicd::TSimIcd other;
    simicd::TSimStateInfo info;
    simicd::LoadState(image, other, info);
    EXPECT_EQ(other.Personality(), simicd::TPersonality::IcdBootloader);
    EXPECT_EQ(other.IcdProcessor(), simicd::TIcdProcessor::Pic16);
    EXPECT_FALSE(other.ApplicationValid());
    EXPECT_EQ(other.FirmwareVersion(), (std::array<uint8_t, 2>{3, 7}));

    // A file written before the section existed leaves the set-up alone.
    Bytes old = image;
    // SectionData returns the data offset. Subtracting 8 moves back to the IDEV tag.
    const size_t at = SectionData(old, "IDEV") - 8;
    // Removes the eight-byte header plus the five data bytes an IDEV record holds, as the
    // short-record case below confirms.
    old.erase(old.begin() + static_cast<std::ptrdiff_t>(at),
              old.begin() + static_cast<std::ptrdiff_t>(at + 8 + 5));
    // The section count at offset 10 has to drop by one too, or the loader would look for a
    // section that is not there.
    byteorder::PutU16(old, 10, static_cast<uint16_t>(byteorder::GetU16(old, 10) - 1));
    Reseal(old);
    simicd::TSimIcd vorka;
    // A value that differs from the saved one. It survives only if a missing IDEV leaves the
    // device settings untouched.
    vorka.SetPersonality(simicd::TPersonality::ProductionProgrammer);
    simicd::LoadState(old, vorka, info);
    EXPECT_EQ(vorka.Personality(), simicd::TPersonality::ProductionProgrammer);
    // Unlike the loaded image above, which set this false, the device keeps the value a fresh
    // TSimIcd has.
    EXPECT_TRUE(vorka.ApplicationValid());
}

TEST(SimIcdState, ALaterSectionItDoesNotKnowIsSkipped) {
    simicd::TSimIcd icd;
    icd.Ram()[1] = 9;
    Bytes image = simicd::SaveState(icd, {"PIC16F877A"});
    // An unknown PROG section with two data bytes. The length is laid out as in the file's own U32
    // fields.
    const Bytes extra{'P', 'R', 'O', 'G', 2, 0, 0, 0, 0x12, 0x34};
    // Inserted just before the CRC, so it follows every known section.
    image.insert(image.end() - 4, extra.begin(), extra.end());
    // The section count grows by one so the loader actually reaches the extra section.
    byteorder::PutU16(image, 10, static_cast<uint16_t>(byteorder::GetU16(image, 10) + 1));
    Reseal(image);
    simicd::TSimIcd other;
    simicd::TSimStateInfo info;
    simicd::LoadState(image, other, info);
    EXPECT_EQ(other.Ram()[1], 9);
}

// Each damaged image must raise ESimStateError with the expected text and change neither the
// device nor the info passed in.
TEST(SimIcdState, RejectsDamagedImagesAndLeavesTheDeviceAlone) {
    simicd::TSimIcd source;
    const Bytes good = simicd::SaveState(source, {"PIC16F877A"});
    // Copies the good image, applies one damage and reseals it, so that only the intended fault is
    // present.
    auto edit = [&](auto change) {
        Bytes image = good;
        change(image);
        Reseal(image);
        return image;
    };
    struct Case {
        const char* what;
        Bytes image;
        const char* message;
    } cases[] = {
        {"empty", {}, "not a simulated ICD state file"},
        {"version 0", edit([](Bytes& b) { b[8] = 0; }), "version 0 is not supported"},
        {"more sections than there are", edit([](Bytes& b) { byteorder::PutU16(b, 10, 9); }),
         "runs past the end"},
        {"section longer than the file",
         edit([](Bytes& b) { byteorder::PutU32(b, 16, 0x7FFFFFFF); }), "TARG runs past the end"},
        {"short EEPROM", edit([](Bytes& b) {
             // The length field and the data shrink together. The file stays well formed and only
             // the EEPROM size is wrong: 255 instead of 256.
             const size_t at = SectionData(b, "IEEP");
             byteorder::PutU32(b, at - 4, 255);
             b.erase(b.begin() + static_cast<std::ptrdiff_t>(at));
         }),
         "section IEEP holds 255 bytes, not 256"},
        {"no RAM", edit([](Bytes& b) { b[SectionData(b, "TRAM") - 8] = 'X'; }),
         "section TRAM is missing"},
        {"twice", edit([](Bytes& b) {
             // Renaming TRAM to IEEP makes IEEP occur twice and removes TRAM. The expected text
             // shows the duplicate is the error reported.
             const size_t at = SectionData(b, "TRAM") - 8;
             std::copy_n("IEEP", 4, b.begin() + static_cast<std::ptrdiff_t>(at));
         }),
         "section IEEP appears twice"},
        {"stray tail", edit([](Bytes& b) { b.insert(b.end() - 4, 0); }), "stray bytes"},
        {"unknown personality", edit([](Bytes& b) { b[SectionData(b, "IDEV")] = 6; }),
         "section IDEV has a value out of range"},
        {"short device record", edit([](Bytes& b) {
             // Shortens the IDEV record to 4 bytes in both length and data, one byte short of the
             // 5 the loader requires.
             const size_t at = SectionData(b, "IDEV");
             byteorder::PutU32(b, at - 4, 4);
             b.erase(b.begin() + static_cast<std::ptrdiff_t>(at));
         }),
         "section IDEV holds 4 bytes, not 5"},
        {"empty run", edit([](Bytes& b) {
             // An IROM run is a U32 address, a U32 byte count, then the bytes. This one has a
             // count of 0.
             const size_t at = SectionData(b, "IROM");
             const Bytes run{0, 1, 0, 0, 0, 0, 0, 0};
             b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
             // The section length is set to cover just the inserted run.
             byteorder::PutU32(b, at - 4, 8);
         }),
         "section IROM has a run of a wrong length"},
        {"overlapping runs", edit([](Bytes& b) {
             const size_t at = SectionData(b, "IROM");
             // The first run covers 0x10 and 0x11. The second starts at 0x11, so both claim that
             // address.
             const Bytes runs{0x10, 0, 0, 0, 2, 0, 0, 0, 0xAA, 0xBB,
                              0x11, 0, 0, 0, 1, 0, 0, 0, 0xCC};
             b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), runs.begin(), runs.end());
             byteorder::PutU32(b, at - 4, static_cast<uint32_t>(runs.size()));
         }),
         "section IROM has overlapping runs"},
        {"cut run", edit([](Bytes& b) {
             const size_t at = SectionData(b, "IROM");
             // Only an address is present. The byte count and the data the run needs are cut off
             // by the section's end.
             const Bytes runs{0x10, 0, 0, 0};
             b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), runs.begin(), runs.end());
             byteorder::PutU32(b, at - 4, static_cast<uint32_t>(runs.size()));
         }),
         "section IROM ends inside a run"},
    };
    // Each case starts from a fresh ICD with a marker in RAM and a marker target name. Finding
    // both intact after the throw shows the load changed nothing.
    for (const auto& c : cases) {
        simicd::TSimIcd icd;
        icd.Ram()[7] = 0x77;
        simicd::TSimStateInfo info{"kept"};
        try {
            simicd::LoadState(c.image, icd, info);
            // ADD_FAILURE rather than FAIL, so one accepted image does not hide the cases after
            // it.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const simicd::ESimStateError& e) {
            // Matches the message as a substring, because the full text may carry more context.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
        }
        EXPECT_EQ(icd.Ram()[7], 0x77) << c.what;
        EXPECT_EQ(info.target, "kept") << c.what;
    }
}

// A missing file makes LoadStateFile return false rather than throw. An unreadable file throws,
// and the message names the path before the reason.
TEST(SimIcdState, FilesAreWrittenWholeAndNamedInErrors) {
    qeltest::TempDir dir;
    const auto file = dir / "state.bin";
    simicd::TSimIcd icd;
    simicd::TSimStateInfo info;
    EXPECT_FALSE(simicd::LoadStateFile(file, icd, info)) << "no file yet";
    icd.Eeprom()[3] = 3;
    simicd::SaveStateFile(file, icd, {"PIC16F877A"});
    simicd::TSimIcd back;
    ASSERT_TRUE(simicd::LoadStateFile(file, back, info));
    EXPECT_EQ(back.Eeprom()[3], 3);
    // Overwrites the saved file with text too short to be an image.
    qeltest::WriteText(file, "junk");
    try {
        simicd::LoadStateFile(file, back, info);
        FAIL() << "junk accepted";
    } catch (const simicd::ESimStateError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "simulated ICD state file " + file.string() + ": not a simulated ICD state file");
    }
}

}  // namespace

// Attached-part memories are saved in sections named by the part's kind. They reload into the same
// part, leave a different part with equal sizes untouched, and are refused as a whole if a
// section's size is wrong.
TEST(SimIcdState, KeepsTheAttachedPartsMemoriesForThatPartOnly) {
    struct Case {
        const char* part;
        const char* other;  // a part of the same sizes
        const char* tag;    // its program memory's section
    } cases[] = {
        {"PIC16F877A", "PIC16F887", "PPGM"},
        {"PIC18F452", "PIC18F4520", "PFLS"},
        {"DSPIC30F2010", "DSPIC30F2010", "PFLS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        simicd::TSimIcd icd;
        ASSERT_TRUE(icd.AttachTarget(c.part));
        auto& s = icd.Target()->State();
        // Wide parts are changed through Poke and their fuses and test cells. The others take
        // direct program and config words. The EEPROM is edited for both.
        if (icd.Target()->Wide()) {
            ASSERT_TRUE(icd.Target()->Poke(0x10, {1, 2, 3, 4, 5, 6}));
            s.fuses[1] = 0x02;  // a bit both parts' second configuration cell has
            s.test[0] = 0x33;
        } else {
            s.program[0x10] = 0x1234;
            s.config[7] = 0x3F72;
        }
        s.eeprom[3] = 0x44;
        Bytes image = simicd::SaveState(icd, {c.part});

        simicd::TSimIcd same;
        ASSERT_TRUE(same.AttachTarget(c.part));
        simicd::TSimStateInfo info;
        simicd::LoadState(image, same, info);
        const auto& t = same.Target()->State();
        EXPECT_EQ(t.program, s.program);
        EXPECT_EQ(t.config, s.config);
        EXPECT_EQ(t.flash, s.flash);
        EXPECT_EQ(t.fuses, s.fuses);
        EXPECT_EQ(t.test, s.test);
        EXPECT_EQ(t.eeprom, s.eeprom);

        // Another part keeps its own memories.
        simicd::TSimIcd another;
        ASSERT_TRUE(another.AttachTarget(c.other));
        // The dsPIC case names itself as the other part, so there is no different part to test.
        if (std::string(c.other) != c.part) {
            simicd::LoadState(image, another, info);
            // A fresh part reads 0xFF here, so finding 0xFF shows the saved EEPROM was not given
            // to another part.
            EXPECT_EQ(another.Target()->State().eeprom[3], 0xFF);
        }

        // A section of another size is refused before anything is taken.
        const size_t at = SectionData(image, c.tag);
        ASSERT_NE(at, 0u);
        // Removes two bytes from the program-memory section, both its length and its data. Only
        // the size mismatch remains.
        byteorder::PutU32(image, at - 4, byteorder::GetU32(image, at - 4) - 2);
        image.erase(image.begin() + static_cast<std::ptrdiff_t>(at),
                    image.begin() + static_cast<std::ptrdiff_t>(at) + 2);
        Reseal(image);
        simicd::TSimIcd fresh;
        ASSERT_TRUE(fresh.AttachTarget(c.part));
        EXPECT_THROW(simicd::LoadState(image, fresh, info), simicd::ESimStateError);
        // The EEPROM stays at the fresh 0xFF. The whole file is checked before any memory is
        // written, whatever order the sections come in.
        EXPECT_EQ(fresh.Target()->State().eeprom[3], 0xFF);
    }
}

TEST(SimIcdState, AConfigurationWordFromAFileReadsAsThePartsDoes) {
    // A file may hold a word the part cannot: one written by a stand-in
    // that kept every bit. The PIC16F877A reads its bits 12, 5 and 4 as 1.
    simicd::TSimIcd icd;
    ASSERT_TRUE(icd.AttachTarget("PIC16F877A"));
    Bytes image = simicd::SaveState(icd, {"PIC16F877A"});
    const size_t at = SectionData(image, "PCFG");
    ASSERT_NE(at, 0u);
    // Config words are two bytes each, so word 7 sits at byte 14. OR-ing in bits 12, 5 and 4 gives
    // 0x2F42 | 0x1030 = 0x3F72, the value the part must report.
    byteorder::PutU16(image, at + 2 * 7, 0x2F42);
    Reseal(image);
    simicd::TSimIcd loaded;
    ASSERT_TRUE(loaded.AttachTarget("PIC16F877A"));
    simicd::TSimStateInfo info;
    simicd::LoadState(image, loaded, info);
    EXPECT_EQ(loaded.Target()->State().config.at(7), 0x3F72);
}
