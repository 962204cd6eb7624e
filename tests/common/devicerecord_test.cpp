/*
 * Checks TDeviceRecord and TIcdRecord against fixed byte offsets in two ways: it writes raw bytes
 * with SetU8 and reads them back through typed getters, or it sets values through typed setters
 * and reads them back raw with U8, U16 and Bit. Composite values split over low and high fields
 * are traced with concrete numbers. Fuse entries are checked in each of their three areas. An ICD
 * record is round-tripped through the device record type. The last tests pin the style-key naming
 * and the entry counts of the editor's lists.
 */
#include "common/devicerecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using pc_chipr::TDeviceFamily;
using pc_chipr::TDeviceRecord;
using pc_chipr::TIcdRecord;

namespace {

// Each field read from the bytes at its documented offset, little-endian.
TEST(DeviceRecord, FieldsLieAtTheirOffsets) {
    // Each case gives a getter, the offset of its first byte and its width in bytes; getters widen
    // to uint64_t so that one comparison serves widths 1 to 8.
    struct Case {
        const char* field;
        size_t off;
        int width;
        std::function<uint64_t(const TDeviceRecord&)> get;
    } cases[] = {
        {"CDeviceId", 528, 2, [](auto& r) { return r.CDeviceId(); }},
        {"Family", 530, 1, [](auto& r) { return uint64_t(r.Family()); }},
        {"ProgramWords", 532, 2, [](auto& r) { return r.ProgramWords(); }},
        {"DataEe", 536, 1, [](auto& r) { return r.DataEe(); }},
        {"Comparator", 539, 1, [](auto& r) { return r.Comparator(); }},
        {"HwDeviceId", 549, 2, [](auto& r) { return r.HwDeviceId(); }},
        {"HwMask", 551, 2, [](auto& r) { return r.HwMask(); }},
        {"ProgrammingAlgorithm", 553, 1, [](auto& r) { return r.ProgrammingAlgorithm(); }},
        {"IcdRecordNo", 554, 1, [](auto& r) { return r.IcdRecordNo(); }},
        {"DataEeHigh", 586, 1, [](auto& r) { return r.DataEeHigh(); }},
        {"ConfigLocation", 588, 2, [](auto& r) { return r.ConfigLocation(); }},
        {"DataEeStart", 590, 4, [](auto& r) { return r.DataEeStart(); }},
        {"IdLocation", 601, 2, [](auto& r) { return r.IdLocation(); }},
        {"PortMask A", 603, 1, [](auto& r) { return r.PortMask('A'); }},
        {"PortMask G", 609, 1, [](auto& r) { return r.PortMask('G'); }},
        {"PortMask H", 923, 1, [](auto& r) { return r.PortMask('H'); }},
        {"PortMask J", 924, 1, [](auto& r) { return r.PortMask('J'); }},
        {"PortMask K", 933, 1, [](auto& r) { return r.PortMask('K'); }},
        {"Errata", 610, 4, [](auto& r) { return r.Errata(); }},
        {"MplabId", 824, 2, [](auto& r) { return r.MplabId(); }},
        {"OsccalLocation", 826, 1, [](auto& r) { return r.OsccalLocation(); }},
        {"Stack", 830, 1, [](auto& r) { return r.Stack(); }},
        {"Obsolete", 864, 1, [](auto& r) { return r.Obsolete(); }},
        {"DipPins", 915, 1, [](auto& r) { return r.DipPins(); }},
        {"ProgramWordsHigh", 931, 1, [](auto& r) { return r.ProgramWordsHigh(); }},
        {"Rcv2", 943, 1, [](auto& r) { return r.Rcv2(); }},
        {"AdcContinuousLoop", 958, 1, [](auto& r) { return r.AdcContinuousLoop(); }},
        {"Interrupts", 959, 8, [](auto& r) { return r.Interrupts(); }},
        {"Created", 975, 2, [](auto& r) { return r.Created(); }},
        {"Timer67", 996, 1, [](auto& r) { return r.Timer67(); }},
        {"FirstYLocation", 1012, 2, [](auto& r) { return r.FirstYLocation(); }},
        {"UsbBus", 1020, 1, [](auto& r) { return r.UsbBus(); }},
        {"DataRam", 1021, 2, [](auto& r) { return r.DataRam(); }},
        {"SecondBlock", 1023, 1, [](auto& r) { return r.SecondBlock(); }},
        {"IcPin 1", 26, 1, [](auto& r) { return r.IcPin(1); }},
        {"OcPin 8", 41, 1, [](auto& r) { return r.OcPin(8); }},
        {"IntPin 0", 42, 1, [](auto& r) { return r.IntPin(0); }},
        {"OcfbPin", 53, 1, [](auto& r) { return r.OcfbPin(); }},
        {"FuseConfigWord 1", 256, 1, [](auto& r) { return r.FuseConfigWord(1); }},
        {"FuseConfigWord 80", 335, 1, [](auto& r) { return r.FuseConfigWord(80); }},
    };
    // Each case uses a fresh record, so only the field under test is nonzero. Byte i gets
    // 0x11*(i+1), so byte order matters: width 2 at 528 stores 11 22 and expects 0x2211, while a
    // big-endian read would give 0x1122; width 8 expects 0x8877665544332211.
    for (const auto& c : cases) {
        TDeviceRecord rec;
        uint64_t expect = 0;
        for (int i = 0; i < c.width; ++i) {
            rec.SetU8(c.off + i, uint8_t(0x11 * (i + 1)));
            expect |= uint64_t(0x11 * (i + 1)) << (8 * i);
        }
        EXPECT_EQ(c.get(rec), expect) << c.field;
    }
}

TEST(DeviceRecord, NamesAndCompositeSizes) {
    TDeviceRecord rec;
    // The length byte at 512 is capped at 15 and the text is cut to its first 15 characters.
    rec.SetName("PIC16F877A-TOO-LONG-NAME");
    EXPECT_EQ(rec.U8(512), 15);
    EXPECT_EQ(rec.Name(), "PIC16F877A-TOO-");
    rec.SetDataSheet("39582b");
    EXPECT_EQ(rec.U8(831), 6);
    EXPECT_EQ(rec.U8(832), '3');
    // 70000 words keep their bits 16-23 at 931.
    rec.SetProgramSize(70000);
    // 70000 is 0x11170: its low 16 bits, 0x1170 = 4464, go to ProgramWords and 1 goes to
    // ProgramWordsHigh, which ProgramSize recombines as 65536+4464.
    EXPECT_EQ(rec.ProgramWords(), 4464);
    EXPECT_EQ(rec.ProgramWordsHigh(), 1);
    EXPECT_EQ(rec.ProgramSize(), 70000u);
    rec.SetDataEeBytes(8192);
    // Per these numbers DataEe counts 16-byte units: 8192 bytes are 512 units = 0x200, giving a
    // low byte of 0 and a high byte of 2. 256 bytes are 16 units, and setting this smaller size
    // must clear the high byte again.
    EXPECT_EQ(rec.DataEe(), 0);
    EXPECT_EQ(rec.DataEeHigh(), 2);
    EXPECT_EQ(rec.DataEeBytes(), 8192u);
    rec.SetDataEeBytes(256);
    EXPECT_EQ(rec.DataEe(), 16);
    EXPECT_EQ(rec.DataEeHigh(), 0);
    rec.SetChanged(45000.5);
    EXPECT_DOUBLE_EQ(rec.Changed(), 45000.5);
    // Byte 974 is the top byte of 967..974 and holds the sign and upper exponent bits; 45000.5 has
    // exponent field 0x40E, so the byte is 0x40.
    EXPECT_EQ(rec.U8(974), 0x40) << "little-endian double at 967";
}

TEST(DeviceRecord, FuseEntriesOfTheThreeAreas) {
    // The cases are the first and last entries of each area, so an off-by-one at a boundary fails.
    // Entries 1–50 have masks every 4 bytes from 615 and names every byte from 865, and entries
    // 51–80 have masks from 366 and names from 336. Entries 81–130 use 6-byte slots from 1024,
    // with the name at slot+4, e.g. 130 gives 1024+6*49=1318 and 1322.
    struct Case {
        int entry;
        size_t maskOff, nameOff;
    } cases[] = {{1, 615, 865},  {50, 811, 914},   {51, 366, 336},
                 {80, 482, 365}, {81, 1024, 1028}, {130, 1318, 1322}};
    for (const auto& c : cases) {
        TDeviceRecord rec;
        rec.SetFuse(c.entry, 0x1234, 0x5678, 0x1AB);
        EXPECT_EQ(rec.U16(c.maskOff), 0x1234) << c.entry;
        EXPECT_EQ(rec.U16(c.maskOff + 2), 0x5678) << c.entry;
        // The name index 0x1AB needs nine bits: its low byte 0xAB sits at the name offset and bit
        // 8 sits in the bit array read by Bit(557, entry). The second SetFuse with 0x0AB must
        // clear that bit.
        EXPECT_EQ(rec.U8(c.nameOff), 0xAB) << c.entry;
        EXPECT_TRUE(rec.Bit(557, c.entry)) << c.entry;
        EXPECT_EQ(rec.RawFuseNameIndex(c.entry), 0x1AB) << c.entry;
        rec.SetFuse(c.entry, 1, 1, 0x0AB);
        EXPECT_FALSE(rec.Bit(557, c.entry)) << "bit 8 cleared again";
    }
    TDeviceRecord rec;
    // For entries 81–130 the raw config word follows the name byte, so entry 81 uses 1029. For
    // entries 1–80 it lies at 256+entry-1, so entry 3 uses 258.
    rec.SetRawFuseConfigWord(81, 7);
    EXPECT_EQ(rec.U8(1029), 7);
    rec.SetRawFuseConfigWord(3, 2);
    EXPECT_EQ(rec.U8(258), 2);
    rec.SetFuseConfigWord2(9, true);
    EXPECT_EQ(rec.U8(816), 0x02);
    // An entry past 130 throws, and so does a name index of 512, which needs more than nine bits.
    EXPECT_THROW(rec.SetFuse(131, 0, 0, 0), std::out_of_range);
    EXPECT_THROW(rec.SetFuse(1, 0, 0, 512), std::out_of_range);
}

TEST(IcdRecord, ImageSurvivesTheSecondBlockFlagAndContinuationName) {
    TIcdRecord icd;
    // The image is filled with i*7+1 (mod 256) so that neighbouring bytes differ and a shifted
    // byte shows; every other field is set as well, so any overlap with the image would corrupt
    // one of them.
    for (size_t i = 0; i < TIcdRecord::kImageSize; ++i) icd.SetImage(i, uint8_t(i * 7 + 1));
    icd.SetName("@ICDA 16F87X");
    icd.SetDebugStart(0x1F00);
    icd.SetDebugSize(0x100);
    for (int r = 0; r < TIcdRecord::kReservedRamRows; ++r)
        icd.SetReservedRam(r, uint16_t(0xA000 + r));
    icd.SetRomStart(0x11223344);
    icd.SetRomEnd(0x55667788);
    icd.SetWAddress(0x1EB);
    for (int k = 0; k < TIcdRecord::kReadAlgorithmSlots; ++k)
        icd.SetReadAlgorithm(k, {uint16_t(k), uint8_t(k + 1), uint8_t(k % 7)});
    for (int k = 0; k < TIcdRecord::kForcedFuses; ++k) icd.SetForcedFuse(k, uint16_t(300 + k));
    icd.SetChanged(1.25);
    icd.SetLastLoad(2.5);
    icd.SetBytesLoaded(1600);
    icd.SetSecondBlock(1);
    icd.MarkContinuation();

    // Round trip through the reader's record type, as FindIcdRecord gives it.
    TIcdRecord back(icd.ToDeviceRecord());
    for (size_t i = 0; i < TIcdRecord::kImageSize; ++i)
        ASSERT_EQ(back.Image(i), uint8_t(i * 7 + 1)) << "image byte " << i;
    EXPECT_EQ(back.Name(), "@ICDA 16F87X");
    EXPECT_EQ(back.DebugStart(), 0x1F00u);
    EXPECT_EQ(back.DebugSize(), 0x100);
    for (int r = 0; r < TIcdRecord::kReservedRamRows; ++r)
        EXPECT_EQ(back.ReservedRam(r), 0xA000 + r) << r;
    // RamStart reads the same value as reserved RAM row 0.
    EXPECT_EQ(back.RamStart(), 0xA000);
    EXPECT_EQ(back.RomStart(), 0x11223344u);
    EXPECT_EQ(back.RomEnd(), 0x55667788u);
    EXPECT_EQ(back.WAddress(), 0x1EB);
    for (int k = 0; k < TIcdRecord::kReadAlgorithmSlots; ++k)
        EXPECT_EQ(back.ReadAlgorithm(k),
                  (pc_chipr::TReadAlgorithmEntry{uint16_t(k), uint8_t(k + 1), uint8_t(k % 7)}));
    for (int k = 0; k < TIcdRecord::kForcedFuses; ++k) EXPECT_EQ(back.ForcedFuse(k), 300 + k);
    EXPECT_EQ(back.Changed(), 1.25);
    EXPECT_EQ(back.LastLoad(), 2.5);
    EXPECT_EQ(back.BytesLoaded(), 1600);
    EXPECT_EQ(back.SecondBlock(), 1);
    EXPECT_EQ(back.ContinuationName(), "@CONT");
    EXPECT_EQ(back.U8(2047), 0);

    // The image keeps its documented places everywhere else.
    EXPECT_EQ(TIcdRecord::ImageOffset(511), 511u);
    // Image offsets are the identity up to 511, then skip 512–895: 512 maps to 896 and 1599 to
    // 896+1087=1983. The set below proves that no two image indices share an offset.
    EXPECT_EQ(TIcdRecord::ImageOffset(512), 896u);
    EXPECT_EQ(TIcdRecord::ImageOffset(1599), 1983u);
    std::set<size_t> places;
    for (size_t i = 0; i < TIcdRecord::kImageSize; ++i) places.insert(TIcdRecord::ImageOffset(i));
    EXPECT_EQ(places.size(), TIcdRecord::kImageSize);
}

TEST(IcdRecord, StyleKeysAndNames) {
    // One character follows "@ICD": 1–26 give A–Z, 27 gives a and 0 gives @. StyleOfName maps
    // back, so b gives 28, and it returns 0 for a bare "@ICD" or for a name without the prefix.
    EXPECT_EQ(TIcdRecord::StyleKey(1), "@ICDA");
    EXPECT_EQ(TIcdRecord::StyleKey(26), "@ICDZ");
    EXPECT_EQ(TIcdRecord::StyleKey(27), "@ICDa");
    EXPECT_EQ(TIcdRecord::StyleKey(0), "@ICD@");
    EXPECT_EQ(TIcdRecord::StyleOfName("@ICDb PIC18"), 28);
    EXPECT_EQ(TIcdRecord::StyleOfName("@ICD"), 0);
    EXPECT_EQ(TIcdRecord::StyleOfName("PIC16F877A"), 0);
}

TEST(DeviceLists, EditorListsHaveTheirEntryCounts) {
    namespace l = pc_chipr::lists;
    // Each count, together with one chosen entry, pins both the number and the order of entries,
    // so a lost or extra separator fails.
    EXPECT_EQ(l::Split(l::kProgramming).size(), 37u);
    EXPECT_EQ(l::Split(l::kProgramming)[36], "PIC18FXXJXX");
    EXPECT_EQ(l::Split(l::kErrata).size(), 32u);
    EXPECT_EQ(l::Split(l::kErrata)[13], "Don't use RETFIE 1");
    EXPECT_EQ(l::Split(l::kComparator).size(), 17u);
    // The counts fit nine entries per unit of the argument plus one: 9*8+1=73 and 9*16+1=145.
    EXPECT_EQ(l::PinList(8).size(), 73u);
    EXPECT_EQ(l::PinList(16).size(), 145u);
    EXPECT_EQ(l::PinList(8)[72], "J7");
}

}  // namespace
