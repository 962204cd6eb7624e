#include "icddriver/link/fileloaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "common/pc_dirs.h"
#include "icddriver/link/icdexceptions.h"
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
    EXPECT_EQ(error, "Bad file format or checksum");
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

TEST_F(FileLoaders, CoffCodeSectionsAtDoubledAddressesForFourteenBitParts) {
    TLoadChip chip;
    chip.shift = 0x100;
    std::string error;
    const std::string file = Fixture("pic16/f877a.cof");
    chip.LoadFile(FileLoaderRegistry().LoaderFor(file).get(), error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(chip.FileName, "f877a.cof");
    EXPECT_EQ(chip.adjusted, 0) << "COFF addresses are not adjusted";
    EXPECT_FALSE(chip.withLoader);
    // The same blocks as the HEX file gplink wrote beside it (in section
    // order rather than address order).
    TLoadChip hex;
    hex.LoadFile(FileLoaderRegistry().LoaderFor(Fixture("pic16/f877a.hex")).get(), error);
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

    TLoadChip withData;
    withData.LoadFile(FileLoaderRegistry().LoaderFor(Fixture("coff/p14.cof")).get(), error);
    EXPECT_EQ(error, "");
    for (const auto& r : withData.records) EXPECT_FALSE(r.Data.empty()) << "no udata section";
}

TEST_F(FileLoaders, CoffFailuresLeaveTheChipAlone) {
    qeltest::TempDir dir;
    TLoadChip chip;
    chip.records.push_back({});
    std::string error;
    const std::string newer = Fixture("coff/new.o");
    chip.LoadFile(FileLoaderRegistry().LoaderFor(newer).get(), error);
    EXPECT_EQ(error, "Error loading the COF file: " + newer);
    EXPECT_EQ(chip.clears, 0);
    EXPECT_EQ(chip.configChecks, 0);
    const std::string missing = (dir.Path() / "none.cof").string();
    chip.LoadFile(FileLoaderRegistry().LoaderFor(missing).get(), error);
    EXPECT_EQ(error, "Error loading the COF file: " + missing);
}
