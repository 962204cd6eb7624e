#include "icddriver/link/fileloaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "icddriver/chips/chip_dspic.h"
#include "icddriver/chips/chip_pic16.h"
#include "icddriver/link/icdexceptions.h"
#include "tests/support/hexrecord.h"
#include "tests/support/tempdir.h"

using fileloaders::FileLoaderRegistry;

namespace {

// A chip that keeps what the loaders hand it.
struct TLoadChip : icdchips::TVirtualChip {
    bool VerifyAfterProgram() override { return false; }
    void ClearImage() override {
        ++clears;
        records.clear();
    }
    bool AddHexRecord(const hexfile::memdata& r, hexfile::THEXLoader* loader) override {
        records.push_back(r);
        withLoader = loader != nullptr;
        return true;
    }
    void AdjustAddress(uint32_t& a) override {
        ++adjusted;
        a += shift;
    }
    void CheckConfigBits() override {
        ++configChecks;
        if (configFails) throw icdexceptions::EICDZUVNoRsp("No response from the ICD");
    }
    std::vector<hexfile::memdata> records;
    int clears = 0, adjusted = 0, configChecks = 0;
    uint32_t shift = 0;
    bool withLoader = false;
    bool configFails = false;
};

// The 14-bit model as the driver has it, with the configuration the part
// would give (the loaders lay the file's over it; no ICD is asked here).
struct TPic16 : icdchips::TFPIC16 {
    void CheckConfigBits() override { ConfigRecords.clear(); }
};
struct TDsPic : icdchips::Tfdspic {
    void CheckConfigBits() override { ConfigRecords.clear(); }
};

using qeltest::HexRecord;

// The two ways a HEX file reaches a chip model: the loader the registry
// hands out, and the chip's own LoadHexFile. The error text of each.
std::string ThroughTheLoader(icdchips::TFPIC& chip, const std::string& file) {
    std::string error;
    chip.LoadFile(FileLoaderRegistry().LoaderFor(file).get(), error);
    return error;
}
std::string ThroughLoadHexFile(icdchips::TFPIC& chip, const std::string& file) {
    std::string comment, error;
    chip.LoadHexFile(file, comment, error);
    return error;
}
const std::pair<const char*, std::string (*)(icdchips::TFPIC&, const std::string&)> kHexLoads[] = {
    {"the HEX loader", ThroughTheLoader}, {"LoadHexFile", ThroughLoadHexFile}};

std::vector<std::pair<int32_t, std::vector<uint8_t>>> Blocks(const icdchips::TMemImage& image) {
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> out;
    for (const auto& b : image) out.emplace_back(b.Address, b.Data);
    return out;
}

std::string Fixture(const std::string& name) {
    return (std::filesystem::path(QEL_TEST_FIXTURES) / name).string();
}

class FileLoaders : public ::testing::Test {
 protected:
    void SetUp() override {
        // As if run from the install base, so readers find its devices.dat.
        pc_dirs::ResetForTest(std::string(QEL_TEST_BASE) + "/ide/qel");
        fileloaders::RegisterFileLoaders();
    }
    void TearDown() override {
        fileloaders::FreeFileLoaderRegistry();
        pc_dirs::ResetForTest("");
    }
};

}  // namespace

TEST_F(FileLoaders, TheExtensionChoosesTheLoader) {
    struct {
        const char* name;
        const char* first;  // first extension of the loader, "" for none
    } cases[] = {{"PROG.hex", ".HEX"}, {"prog.HEX", ".HEX"}, {"dir.x/prog.obj", ".HEX"},
                 {"prog.cof", ".COF"}, {"prog.o", ".COF"},   {"prog.out", ".COF"},
                 {"prog.bin", ""},     {"prog", ""},         {"dir.hex/prog", ""}};
    for (const auto& c : cases) {
        auto loader = FileLoaderRegistry().LoaderFor(c.name);
        if (!*c.first) {
            EXPECT_EQ(loader, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(loader, nullptr) << c.name;
        std::vector<std::string> exts;
        loader->GetExtensions(exts);
        EXPECT_EQ(exts.front(), c.first) << c.name;
        EXPECT_EQ(loader->GetFileName(), c.name);
    }
    auto a = FileLoaderRegistry().LoaderFor("a.hex");
    auto b = FileLoaderRegistry().LoaderFor("b.hex");
    EXPECT_EQ(a, b) << "one shared instance";
    EXPECT_EQ(a->GetFileName(), "b.hex");
    auto clone = a->Clone();
    EXPECT_NE(clone, a);
    EXPECT_EQ(clone->GetFileName(), "b.hex");
}

TEST_F(FileLoaders, HexFileFillsTheChipThroughItsAddressRule) {
    TLoadChip chip;
    chip.shift = 0x100;
    std::string error = "old";
    const std::string file = Fixture("pic16/f877a.hex");
    chip.LoadFile(FileLoaderRegistry().LoaderFor(file).get(), error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(chip.clears, 1);
    EXPECT_EQ(chip.FileName, "f877a.hex");
    EXPECT_TRUE(chip.withLoader);
    EXPECT_EQ(chip.configChecks, 1);
    ASSERT_EQ(chip.records.size(), 6u);
    EXPECT_EQ(chip.adjusted, 6);
    EXPECT_EQ(chip.records[0].Address, 0x100u);
    EXPECT_EQ(chip.records[4].Address, 0x400Eu + 0x100);
}

TEST_F(FileLoaders, HexFailuresBecomeTheErrorText) {
    qeltest::TempDir dir;
    TLoadChip chip;
    std::string error;
    const std::string missing = (dir.Path() / "none.hex").string();
    chip.LoadFile(FileLoaderRegistry().LoaderFor(missing).get(), error);
    EXPECT_EQ(error, "Could not open file: " + missing);
    EXPECT_EQ(chip.configChecks, 0);

    const auto bad = dir.Path() / "bad.hex";
    qeltest::WriteText(bad, ":020000001028C7\n:00000001FF\n");
    chip.LoadFile(FileLoaderRegistry().LoaderFor(bad.string()).get(), error);
    EXPECT_EQ(error, "Bad file format or checksum: Bad checksum");
    EXPECT_EQ(chip.configChecks, 0) << "no final check after a bad record";

    const auto noEnd = dir.Path() / "noend.hex";
    qeltest::WriteText(noEnd, ":020000001028C6\n:020008000900ED\n");
    chip.LoadFile(FileLoaderRegistry().LoaderFor(noEnd.string()).get(), error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(chip.records.size(), 2u) << "stops at the end of the file";

    // The configuration check reads the part; a link failure there is the
    // load's error text, not an exception out of the loader.
    chip.configFails = true;
    EXPECT_NO_THROW(chip.LoadFile(FileLoaderRegistry().LoaderFor(noEnd.string()).get(), error));
    EXPECT_EQ(error, "No response from the ICD");
}

// A 12-bit and a 14-bit part's COFF addresses are words: their code lands
// where the HEX file gplink wrote beside it puts it.
TEST_F(FileLoaders, CoffCodeSectionsAtDoubledAddressesForWordAddressedParts) {
    std::string error;
    for (const std::string name : {"pic16/f877a", "coff/p10"}) {
        SCOPED_TRACE(name);
        TLoadChip chip;
        chip.shift = 0x100;
        const std::string file = Fixture(name + ".cof");
        chip.LoadFile(FileLoaderRegistry().LoaderFor(file).get(), error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(chip.FileName, std::filesystem::path(file).filename());
        EXPECT_EQ(chip.adjusted, 0) << "COFF addresses are not adjusted";
        EXPECT_FALSE(chip.withLoader);
        // The same blocks as the HEX file (in section order rather than
        // address order).
        TLoadChip hex;
        hex.LoadFile(FileLoaderRegistry().LoaderFor(Fixture(name + ".hex")).get(), error);
        auto byAddress = [](std::vector<hexfile::memdata> v) {
            std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.Address < b.Address; });
            return v;
        };
        const auto fromCoff = byAddress(chip.records);
        const auto fromHex = byAddress(hex.records);
        ASSERT_EQ(fromCoff.size(), fromHex.size());
        for (size_t i = 0; i < fromHex.size(); ++i) {
            EXPECT_EQ(fromCoff[i].Address, fromHex[i].Address) << i;
            EXPECT_EQ(fromCoff[i].Data, fromHex[i].Data) << i;
        }
    }

    TLoadChip withData;
    withData.LoadFile(FileLoaderRegistry().LoaderFor(Fixture("coff/p14.cof")).get(), error);
    EXPECT_EQ(error, "");
    for (const auto& r : withData.records) EXPECT_FALSE(r.Data.empty()) << "no udata section";
}

TEST_F(FileLoaders, CoffFailuresSayTheReadersReasonAndLeaveTheChipAlone) {
    qeltest::TempDir dir;
    const std::string whole = qeltest::ReadText(Fixture("coff/p14.cof"));
    const struct {
        const char* what;
        std::string file;
        const char* reason;  // part of the reader's message
    } cases[] = {
        {"a newer format", Fixture("coff/new.o"), "does not appear to be a valid COFF file"},
        {"a missing file", (dir.Path() / "none.cof").string(), "cannot open file"},
        {"an empty file", "empty.cof|", "couldn't read file header"},
        {"a file cut short", "cut.cof|" + whole.substr(0, whole.size() / 2), "'"},
        {"junk", "junk.cof|" + std::string(200, 'x'), "does not appear to be a valid COFF file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = c.file;
        if (const size_t bar = file.find('|'); bar != std::string::npos) {
            qeltest::WriteText(dir.Path() / file.substr(0, bar), file.substr(bar + 1));
            file = (dir.Path() / file.substr(0, bar)).string();
        }
        TLoadChip chip;
        chip.records.push_back({});
        std::string error;
        chip.LoadFile(FileLoaderRegistry().LoaderFor(file).get(), error);
        const std::string head = "Error loading the COF file: " + file + ": ";
        EXPECT_EQ(error.rfind(head, 0), 0u) << error;
        EXPECT_NE(error.find(c.reason, head.size()), std::string::npos) << error;
        EXPECT_EQ(chip.clears, 0);
        EXPECT_EQ(chip.configChecks, 0);
        EXPECT_EQ(chip.records.size(), 1u);
    }
}

// A COFF file's addresses are its processor's: one for a processor the
// database does not hold is refused, named, before the images change,
// whatever chip it is loaded into (gplink's PIC16F876A file has its code at
// word 0x100, which a byte-addressed reading puts at word 0x80).
TEST_F(FileLoaders, ACoffFileForAProcessorTheDatabaseLacksIsRefused) {
    pc_chipr::SetDeviceDb(std::string(QEL_TEST_BASE) + "/utils/devices.dat");
    pc_chipr::TDeviceRecord part;
    ASSERT_TRUE(pc_chipr::FindDevice("PIC16F877A", part));
    const std::string file = Fixture("coff/p876.cof");
    const std::string refusal =
        "p876.cof was built for processor type 0x876A, which the device database does not hold";
    TPic16 chip;
    chip.SetDeviceRecord(part);
    std::string error;
    chip.LoadFile(FileLoaderRegistry().LoaderFor(Fixture("pic16/f877a.cof")).get(), error);
    ASSERT_EQ(error, "");
    const auto program = Blocks(chip.ProgramImage);
    chip.LoadFile(FileLoaderRegistry().LoaderFor(file).get(), error);
    EXPECT_EQ(error, refusal);
    EXPECT_EQ(Blocks(chip.ProgramImage), program) << "the images changed";
    // So is an object file the linker never saw: its jump is not fixed yet.
    chip.LoadFile(FileLoaderRegistry().LoaderFor(Fixture("coff/p877.o")).get(), error);
    EXPECT_EQ(error,
              "p877.o is an object file that was never linked (its addresses are not fixed yet): "
              "link it and program the COFF file the linker writes");
    EXPECT_EQ(Blocks(chip.ProgramImage), program) << "the images changed";

    TLoadChip any;
    any.LoadFile(FileLoaderRegistry().LoaderFor(file).get(), error);
    EXPECT_EQ(error, refusal) << "a chip without a part of its own";
    EXPECT_EQ(any.clears, 0);
}

TEST_F(FileLoaders, AHexFileIsReadWholeAndJudgedAgainstThePartBeforeTheImages) {
    pc_chipr::SetDeviceDb(std::string(QEL_TEST_BASE) + "/utils/devices.dat");
    pc_chipr::TDeviceRecord part;
    ASSERT_TRUE(pc_chipr::FindDevice("PIC16F877A", part));
    qeltest::TempDir dir;
    const std::string end = HexRecord(1, 0, {});
    const std::string word = HexRecord(0, 0, {0x10, 0x28});
    const struct {
        const char* what;
        std::string text;
        std::string error;             // the start of it; "" when the file loads
        std::vector<int32_t> program;  // addresses of the program image when it loads
    } cases[] = {
        {"an empty data record ends nothing",
         word + HexRecord(0, 0x10, {}) + HexRecord(0, 0x20, {0x55, 0x30}) + end,
         "",
         {0, 0x20}},
        {"a record beyond the program memory",
         word + HexRecord(0, 0x4100, {1, 2}) + end,
         "f.hex holds data at 0x4100, outside the memories of the PIC16F877A (program memory "
         "0x0000-0x3FFF, ID locations 0x4000-0x4007, configuration 0x400E-0x400F, data EEPROM "
         "0x4200-0x43FF)",
         {}},
        {"a record that runs past the ID locations names its first byte past them",
         HexRecord(0, 0x4006, {1, 2, 3, 4}) + end,
         "f.hex holds data at 0x4008, outside",
         {}},
        // Its bytes are filed where each lands.
        {"a record from the last program word into the ID locations",
         HexRecord(0, 0x3FFE, {1, 2, 3, 4}) + end,
         "",
         {0x3FFE, 0x4000}},
        {"a program word wider than 14 bits",
         HexRecord(0, 0, {0x12, 0x40}) + end,
         "f.hex holds 0x40 at 0x0001, the upper byte of the program memory word 0x0000",
         {}},
        {"data only behind an extended address",
         HexRecord(4, 0, {0x12, 0x34}) + HexRecord(0, 0, {1, 2}) + end,
         "f.hex holds no data for the PIC16F877A",
         {}},
        {"a damaged record after good ones",
         word + ":0200100001FF00\r\n" + end,
         "Bad file format or checksum: Bad checksum",
         {}},
    };
    const auto file = dir.Path() / "f.hex";
    for (const auto& [how, load] : kHexLoads) {
        for (const auto& c : cases) {
            TPic16 chip;
            chip.SetDeviceRecord(part);
            // What an earlier file left: a refused file must not change it.
            qeltest::WriteText(file,
                               HexRecord(0, 0x100, {7, 0}) + HexRecord(0, 0x4200, {9, 0}) + end);
            ASSERT_EQ(load(chip, file.string()), "") << how;
            const auto program = Blocks(chip.ProgramImage);
            const auto eeprom = Blocks(chip.EepromImage);

            qeltest::WriteText(file, c.text);
            const std::string error = load(chip, file.string());
            if (c.error.empty()) {
                EXPECT_EQ(error, "") << how << ": " << c.what;
                std::vector<int32_t> addresses;
                for (const auto& b : chip.ProgramImage) addresses.push_back(b.Address);
                EXPECT_EQ(addresses, c.program) << how << ": " << c.what;
                EXPECT_TRUE(chip.EepromImage.empty()) << how << ": " << c.what;
                continue;
            }
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << how << ": " << c.what << ": " << error;
            EXPECT_EQ(Blocks(chip.ProgramImage), program) << how << ": " << c.what;
            EXPECT_EQ(Blocks(chip.EepromImage), eeprom) << how << ": " << c.what;
        }
    }
}

// A 24-bit part takes a file's words as four bytes with a zero fourth,
// each byte placed by its address whatever record holds it. A file made
// for another family is refused for where its data lie, in both ways in,
// before the bytes of words it never held could be blamed.
TEST_F(FileLoaders, AFileOfAnotherFamilyIsRefusedForWhereItsDataLie) {
    pc_chipr::SetDeviceDb(std::string(QEL_TEST_BASE) + "/utils/devices.dat");
    pc_chipr::TDeviceRecord part;
    ASSERT_TRUE(pc_chipr::FindDevice("DSPIC30F2010", part));
    qeltest::TempDir dir;
    const std::string end = HexRecord(1, 0, {});
    const struct {
        const char* what;
        std::string file;
        std::string error;                // the start of it; "" when the file loads
        std::vector<uint8_t> words = {};  // the program image's, when it loads
    } cases[] = {
        {"a PIC16 program", Fixture("pic16/f877a.hex"),
         "f877a.hex holds data at 0x400E, outside the memories of the DSPIC30F2010 ("},
        {"a word with its fourth byte set", "d.hex|" + HexRecord(0, 0, {1, 2, 3, 9}) + end,
         "Bad file format or checksum: Non-zero unused byte of a 24-bit word at 0x000003"},
        {"two words",
         "d.hex|" + HexRecord(0, 0, {1, 2, 3, 0, 4, 5, 6, 0}) + end,
         "",
         {1, 2, 3, 4, 5, 6}},
        // Bytes are placed by address, whichever record holds them.
        {"a word over two records",
         "d.hex|" + HexRecord(0, 0, {0x11, 0x22, 0x33, 0, 0x94, 0x55}) +
             HexRecord(0, 6, {0xF8, 0}) + end,
         "",
         {0x11, 0x22, 0x33, 0x94, 0x55, 0xF8}},
        {"part of a word", "d.hex|" + HexRecord(0, 0, {0x05, 0x28}) + end, "", {0x05, 0x28, 0xFF}},
        {"a dsPIC33F's FICD and user ID bytes on a dsPIC30F",
         "d.hex|" + HexRecord(4, 0, {0x01, 0xF0}) +
             HexRecord(0, 0x0018, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}) + end,
         "d.hex holds data at 0x1F0001C, outside the memories of the DSPIC30F2010 ("},
    };
    for (const auto& [how, load] : kHexLoads) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(how) + ": " + c.what);
            std::string file = c.file;
            if (const size_t bar = file.find('|'); bar != std::string::npos) {
                qeltest::WriteText(dir.Path() / file.substr(0, bar), file.substr(bar + 1));
                file = (dir.Path() / file.substr(0, bar)).string();
            }
            TDsPic chip;
            chip.SetDeviceRecord(part);
            chip.DsPicAddressing = true;
            const std::string error = load(chip, file);
            if (!c.error.empty()) {
                EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
                EXPECT_TRUE(chip.ProgramImage.empty());
                continue;
            }
            EXPECT_EQ(error, "");
            ASSERT_EQ(chip.ProgramImage.size(), 1u);
            EXPECT_EQ(chip.ProgramImage[0].Data, c.words);
        }
    }
}
