// The "Firmware Selection" window's model over a GNU tar archive: only the
// .HEX members that suit the ICD are offered, in archive order with their
// descriptions, and the one picked comes back as a reference.
#include "icd/archivesel_model.h"

#include <gtest/gtest.h>

#include "common/fwarchive.h"
#include "common/fwfinder.h"
#include "tests/support/icdtest.h"

using Refs = std::vector<std::string>;

namespace {

class TWindow final : public icd::TArchiveSelModel {
 public:
    int pick = 0;  // -1: Cancel
    int shown = 0;

 protected:
    bool ShowModal() override {
        ++shown;
        if (pick < 0) return false;
        SetItemIndex(pick);
        return true;
    }
};

class ArchiveSelection : public ::testing::Test {
 protected:
    void SetUp() override {
        const auto stage = base_.Dir() / "stage";
        auto image = [&](const char* name, const std::string& types, const std::string& targets) {
            icdtest::WriteFirmware(stage / name,
                                   {"FIRMWARE_MAJOR=0x02", "FIRMWARE_MINOR=0x08",
                                    "FIRMWARE_TYPES=" + types, "TARGET_TYPES=" + targets});
        };
        image("z18.HEX", "0x25", "2");
        image("umbo.hex", "0x60", "1");
        image("a16.hex", "0x20,0x25", "1");
        qeltest::WriteText(stage / "notes.txt", "FIRMWARE_TYPES=0x25\n");
        icdtest::RunTool(
            "tar",
            {"--format=ustar", "-cf", archive_, "z18.HEX", "umbo.hex", "notes.txt", "a16.hex"},
            stage);
    }
    std::string Ref(const std::string& member) const { return archive_ + "|" + member; }

    icdtest::TInstallBase base_;
    std::string archive_ = (base_.Dir() / "set.fw").string();
    TWindow window_;
};

}  // namespace

TEST_F(ArchiveSelection, OnlyTheMembersThatSuitTheIcdAreOffered) {
    struct Case {
        uint8_t revision;
        uint16_t targets;
        int pick;
        Refs offered;
        std::string chosen;
    } cases[] = {
        {0x25, 0xFFFF, 1, {Ref("z18.HEX"), Ref("a16.hex")}, Ref("a16.hex")},
        {0x25, 0xFFFF, 0, {Ref("z18.HEX"), Ref("a16.hex")}, Ref("z18.HEX")},
        {0x25, 0x0001, 0, {Ref("a16.hex")}, Ref("a16.hex")},
        {0x25, 0xFFFF, -1, {Ref("z18.HEX"), Ref("a16.hex")}, ""},
        {0x40, 0xFFFF, 0, {}, ""},
    };
    for (const auto& c : cases) {
        window_.pick = c.pick;
        EXPECT_EQ(window_.SelectMember(archive_, c.revision, true, c.targets), c.chosen)
            << int(c.revision) << " pick " << c.pick;
        EXPECT_EQ(window_.References(), c.offered) << int(c.revision);
        Refs descriptions;
        icd::FirmwareFinder().DescribeAll(c.offered, descriptions);
        EXPECT_EQ(window_.Descriptions(), descriptions);
    }
    EXPECT_EQ(window_.shown, 5) << "shown also when nothing suits";
}

TEST_F(ArchiveSelection, AnArchiveThatCannotBeReadRaisesItsError) {
    const std::string broken = (base_.Dir() / "broken.fw").string();
    qeltest::WriteText(broken, std::string(700, 'x'));
    EXPECT_THROW(window_.SelectMember(broken, 0x25, true, 0xFFFF), icd::EFWArchiveError);
    EXPECT_EQ(window_.shown, 0);
}
