// The firmware finder over images in a temporary install base's compiler
// folder: descriptions, the scan, the compatible, newest and latest-per-
// target images, and the old-firmware check.
#include "common/fwfinder.h"

#include <gtest/gtest.h>

#include "common/fwarchive.h"
#include "tests/support/bigfile.h"
#include "tests/support/icdtest.h"

using icdtest::WriteFirmware;
using Refs = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh install base, while finder_ is a reference to the object FirmwareFinder()
// returns, so every lookup below sees whatever base_ holds in its compiler folder at that moment.
class Finder : public ::testing::Test {
 protected:
    // An image of the maker's for PIC16 and PIC18 on the Umbo-40.
    void Image(const std::string& name, const std::string& major, const std::string& minor,
               const std::string& types = "0x60,0x61", const std::string& targets = "1,2") {
        WriteFirmware(base_.Compiler(name), {"FIRMWARE_MAJOR=" + major, "FIRMWARE_MINOR=" + minor,
                                             "FIRMWARE_TYPES=" + types, "TARGET_TYPES=" + targets});
    }
    std::string Ref(const std::string& name) { return base_.Compiler(name); }
    // tar runs in the compiler folder, so members are stored under their bare names; the finder
    // names a member as the archive path, '|' and that name. The member files stay on disk until a
    // test removes them.
    std::string Tar(const std::string& archive, const std::vector<std::string>& members) {
        std::vector<std::string> args = {"--format=ustar", "-cf", archive};
        args.insert(args.end(), members.begin(), members.end());
        icdtest::RunTool("tar", args, base_.Compiler());
        return Ref(archive);
    }

    icdtest::TInstallBase base_;
    icd::TFirmwareFinder& finder_ = icd::FirmwareFinder();
};

}  // namespace

TEST(FirmwareTexts, ModelsTargetsAndTargetFlags) {
    // Each listed revision becomes one model name joined by " or ", duplicates included, so
    // 0x60,0x61 repeats Umbo-40; an entry that is no number, such as zz, is dropped.
    const std::pair<const char*, const char*> models[] = {
        {"0x60,0x61", "Umbo-40 or Umbo-40"},
        {"0x00,0x80", "Tavi"},
        {"0x80,0x02,0x00,0x20", "Tavi or Vorka or Tavi-20"},
        {"0x40,0xA3,0x99,0xA0", "Umbo or Tavi-40 or Tavi-40"},
        {"0x63,0x64,zz", "Umbo-40 or Umbo-40"},
        {"", ""},
    };
    for (const auto& [types, text] : models) EXPECT_EQ(icd::ModelsText(types), text) << types;
    EXPECT_EQ(icd::TargetsText(7), "PIC16, PIC18, DSPIC");
    EXPECT_EQ(icd::TargetsText(icd::ttDspic), "DSPIC");
    EXPECT_EQ(icd::TargetsText(0), "");
    // Values are ORed as given, not used as bit numbers: 1 and 2 give 3, and 0x4 gives 4 rather
    // than 8.
    EXPECT_EQ(icd::ParseTargets("1,2"), 3);
    EXPECT_EQ(icd::ParseTargets("0x4"), 4);
    EXPECT_EQ(icd::ParseTargets(""), 0);
    EXPECT_EQ(icd::ParseTargets("1,zz"), 0xFFFF) << "a value that is no number sets every bit";
    EXPECT_TRUE(icd::RevisionInList("0x60,0x61", 0x61));
    EXPECT_FALSE(icd::RevisionInList("0x60,zz", 0xFF)) << "-1 matches no revision byte";
}

TEST_F(Finder, ImagesAreToldByTheirKeysOrByTheirLegacyNames) {
    Image("new.hex", "0x02", "0x1A");
    WriteFirmware(Ref("zuvicd20.hex"), {"FIRMWARE_MAJOR=0x01", "FIRMWARE_MINOR=0x5"});
    WriteFirmware(Ref("ZUVICD.HEX"), {});
    WriteFirmware(Ref("mpl876.hex"), {});
    fs::copy_file(icdtest::Fixture("fw.hex"), Ref("other.hex"));
    // A member is read through a copy with another name: no legacy name.
    fs::copy_file(Ref("ZUVICD.HEX"), Ref("zuvicd40.hex"));
    const std::string member = Tar("legacy.fw", {"zuvicd40.hex"}) + "|zuvicd40.hex";
    fs::remove(Ref("zuvicd40.hex"));

    // Legacy images are described by their file name and report revisions without 0x.
    // FIRMWARE_MINOR=0x5 shows as 01.5 in VersionText but v01.05 in the description, and
    // ZUVICD.HEX, with no keys, reads as "." and v00.00, so legacy names match without case.
    const struct {
        std::string ref;
        bool own, legacy;
        const char* version;
        const char* description;
        uint16_t targets;
        const char* revisions;
    } cases[] = {
        {Ref("new.hex"), true, false, "02.1A",
         "ZUV Umbo-40 or Umbo-40 for PIC16, PIC18 targets v02.1A", 3, "0x60,0x61"},
        {Ref("zuvicd20.hex"), true, true, "01.5", "ZUV Tavi-20 or Umbo Firmware v01.05", 3,
         "20,40"},
        {Ref("ZUVICD.HEX"), true, true, ".", "ZUV Tavi Firmware v00.00", 3, "00,80"},
        {Ref("mpl876.hex"), false, true, "MPL", "Microchip MPLAB Firmware", 1, "00"},
        {Ref("other.hex"), false, false, "", "", 0, ""},
        {member, false, false, "", "", 0, ""},
    };
    Refs refs;
    for (const auto& c : cases) {
        const icd::TFirmwareInfo info = finder_.ReadFirmwareInfo(c.ref);
        EXPECT_EQ(info.IsOwn, c.own) << c.ref;
        EXPECT_EQ(info.LegacyImage, c.legacy) << c.ref;
        EXPECT_EQ(info.VersionText, c.version) << c.ref;
        EXPECT_EQ(info.Description, c.description) << c.ref;
        EXPECT_EQ(finder_.Describe(c.ref), c.description) << c.ref;
        EXPECT_EQ(info.Targets, c.targets) << c.ref;
        EXPECT_EQ(info.Revisions, c.revisions) << c.ref;
        refs.push_back(c.ref);
    }
    Refs descriptions = {"stale"};
    // DescribeAll replaces the list rather than appending: the stale entry is gone and the result
    // holds one description per ref, in order.
    finder_.DescribeAll(refs, descriptions);
    ASSERT_EQ(descriptions.size(), refs.size());
    EXPECT_EQ(descriptions[3], "Microchip MPLAB Firmware");

    Refs own;
    // Only IsOwn images appear, ordered by byte value, which puts upper-case ZUVICD.HEX before
    // new.hex; mpl876.hex, other.hex and the archive member are left out.
    finder_.ListOwnFirmware(own);
    EXPECT_EQ(own, (Refs{Ref("ZUVICD.HEX"), Ref("new.hex"), Ref("zuvicd20.hex")}))
        << "the maker's images, by name";
}

TEST_F(Finder, TheScanTakesHexFilesThenArchiveMembersAndNothingElse) {
    // Names probe each rule: upper-case extensions, a non-hex extension, a subfolder, and '|', the
    // character the finder puts between archive and member.
    for (const char* name : {"b.hex", "a.HEX", "c.txt", "sub/d.hex", "e|f.hex", "m1.hex", "M2.HEX",
                             "notes.txt", "g|h.hex"})
        WriteFirmware(Ref(name), {});
    fs::create_directories(Ref("dir.hex"));
    Tar("z.fw", {"m1.hex", "notes.txt", "M2.HEX", "g|h.hex"});
    for (const char* name : {"m1.hex", "M2.HEX", "notes.txt", "g|h.hex", "e|f.hex"})
        fs::remove(Ref(name));

    Refs list = {"kept"};
    // ScanFolder appends, keeping "kept" in front; loose HEX files come first, then archive
    // members in stored order, with g|h.hex, notes.txt and sub/d.hex left out.
    finder_.ScanFolder(base_.Compiler().string() + "/", list);
    EXPECT_EQ(list, (Refs{"kept", Ref("a.HEX"), Ref("b.hex"), Ref("z.fw") + "|m1.hex",
                          Ref("z.fw") + "|M2.HEX"}));
    Refs none;
    finder_.ScanFolder(base_.Dir().string() + "/missing/", none);
    EXPECT_TRUE(none.empty());

    EXPECT_TRUE(finder_.SkippedArchives().empty());
}

TEST_F(Finder, ADamagedArchiveIsSkippedWithALineAndTheGoodOnesStayListed) {
    Image("good.hex", "0x02", "0x10");
    Tar("good.fw", {"good.hex"});
    fs::remove(Ref("good.hex"));
    Image("loose.hex", "0x01", "0x00");
    // Half a download: the archive ends inside its member.
    std::string bytes = qeltest::ReadText(Ref("good.fw"));
    // 700 bytes lies past the 512-byte ustar header, so the archive opens but cannot be read to
    // its end.
    qeltest::WriteText(Ref("cut.fw"), bytes.substr(0, 700));
    qeltest::WriteText(Ref("junk.fw"), "no archive");

    Refs list;
    finder_.ScanFolder(base_.Compiler().string() + "/", list);
    // Damaged archives drop only their own entries; each gets one skip line holding its path,
    // cut.fw before junk.fw.
    EXPECT_EQ(list, (Refs{Ref("loose.hex"), Ref("good.fw") + "|good.hex"}));
    const Refs& skipped = finder_.SkippedArchives();
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_NE(skipped[0].find(Ref("cut.fw")), std::string::npos) << skipped[0];
    EXPECT_NE(skipped[1].find(Ref("junk.fw")), std::string::npos) << skipped[1];

    // What the start's check and the update road ask still works.
    EXPECT_EQ(finder_.FindNewest(0x60, 0xFFFF), Ref("good.fw") + "|good.hex");
    EXPECT_TRUE(finder_.IsOlderThanNewest(0x60, 0xFFFF, "1.0"));
    // FindNewest and IsOlderThanNewest scan again, and the count staying at two shows each scan
    // replaces the skip lines instead of adding to them.
    EXPECT_EQ(finder_.SkippedArchives().size(), 2u) << "each scan says it again";
}

TEST_F(Finder, AnImageFarLargerThanAHexFileIsSkippedUnreadWithALine) {
    Image("good.hex", "0x02", "0x10");
    // The newest version of all, were its header read.
    Image("huge.hex", "0x09", "0x00");
    // The file grows to kHugeFileBytes, so the finder must refuse it from its size alone; although
    // its header says 9.0, good.hex stays the newest.
    fs::resize_file(Ref("huge.hex"), qeltest::kHugeFileBytes);

    Refs list;
    finder_.ScanFolder(base_.Compiler().string() + "/", list);
    EXPECT_EQ(list, Refs{Ref("good.hex")});
    EXPECT_EQ(finder_.SkippedArchives(),
              Refs{Ref("huge.hex") + " is " + std::to_string(qeltest::kHugeFileBytes) +
                   " bytes; an Intel HEX file holds at most 16777216 bytes (skipped)"});
    EXPECT_EQ(finder_.FindNewest(0x60, 0xFFFF), Ref("good.hex"));
    // Named by the user: no description, as for a file that cannot be read.
    EXPECT_EQ(finder_.Describe(Ref("huge.hex")), "");
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kilobytes on Linux, hence the factor 1024; a peak below kRefusalPeakBytes
    // shows the huge file was not read into memory.
    EXPECT_LT(uint64_t(usage.ru_maxrss) * 1024, qeltest::kRefusalPeakBytes);
}

TEST_F(Finder, NewestAndLatestPerTargetFollowTheScanOrder) {
    const struct {
        const char* first;   // version of a.hex
        const char* second;  // version of b.hex
        const char* newest;
        Refs latest;
    } cases[] = {
        {"0x10", "0x05", "a.hex", {"a.hex", "b.hex"}},
        {"0x05", "0x10", "b.hex", {"b.hex"}},
        {"0x05", "0x05", "a.hex", {"a.hex", "b.hex"}},
    };
    // Image rewrites a.hex and b.hex in each round, so every case sees exactly these two images;
    // with equal versions the first in scan order wins.
    for (const auto& c : cases) {
        Image("a.hex", "0x02", c.first);
        Image("b.hex", "0x02", c.second);
        EXPECT_EQ(finder_.FindNewest(0x60, 0xFFFF), Ref(c.newest)) << c.first << " " << c.second;
        Refs latest = {"stale"};
        // LatestPerTarget replaces the stale entry; an older b.hex is still listed after a newer
        // a.hex, but an older a.hex is dropped before a newer b.hex.
        finder_.LatestPerTarget(0x60, latest);
        Refs expected;
        for (const auto& name : c.latest) expected.push_back(Ref(name));
        EXPECT_EQ(latest, expected) << c.first << " " << c.second;
    }
}

TEST_F(Finder, CompatibilityByRevisionAndTargets) {
    // Each image fails a different check: dspic.hex its target mask, zero.hex its version 0.0,
    // tavi.hex the revision 0x60, while zuvicd20.hex is matched through its legacy revisions.
    Image("pic16.hex", "0x02", "0x01", "0x60,0x63", "1");
    Image("dspic.hex", "0x03", "0x00", "0x60", "4");
    Image("tavi.hex", "0x01", "0x00", "0x00,0x80", "1,2");
    Image("zero.hex", "0x00", "0x00", "0x02", "1");
    WriteFirmware(Ref("zuvicd20.hex"), {"FIRMWARE_MAJOR=0x01"});

    Refs list;
    finder_.ListCompatible(0x60, 3, list);
    EXPECT_EQ(list, (Refs{Ref("pic16.hex")})) << "TARGET_TYPES 4 lies outside the mask 3";
    list.clear();
    finder_.ListCompatible(0x60, 0xFFFF, list);
    EXPECT_EQ(list, (Refs{Ref("dspic.hex"), Ref("pic16.hex")}));
    list.clear();
    finder_.ListCompatible(0x40, 0xFFFF, list);
    EXPECT_EQ(list, (Refs{Ref("zuvicd20.hex")})) << "a legacy image by its revisions";
    EXPECT_EQ(finder_.FindNewest(0x02, 0xFFFF), "") << "version 0.0 is never chosen";
    EXPECT_EQ(finder_.FindNewest(0x61, 0xFFFF), "");

    EXPECT_TRUE(finder_.IsCompatible(Ref("pic16.hex"), 0x63, true, 1));
    // With exact set the revision must be in FIRMWARE_TYPES: 0x63 is, 0x64 is not.
    EXPECT_FALSE(finder_.IsCompatible(Ref("pic16.hex"), 0x64, true, 0xFFFF));
    EXPECT_FALSE(finder_.IsCompatible(Ref("dspic.hex"), 0x60, false, 3));
    // Without exact, 0x45 is accepted for the legacy image listing 20 and 40, and a mask of 0 does
    // not reject it; with exact set it is rejected.
    EXPECT_TRUE(finder_.IsCompatible(Ref("zuvicd20.hex"), 0x45, false, 0));
    EXPECT_FALSE(finder_.IsCompatible(Ref("zuvicd20.hex"), 0x45, true, 0xFFFF));
}

TEST_F(Finder, OlderThanTheNewestCompatibleImage) {
    EXPECT_FALSE(finder_.IsOlderThanNewest(0x60, 0xFFFF, "2.5")) << "no image at all";
    const struct {
        const char* minor;
        const char* version;
        bool older;
    } cases[] = {
        {"0x10", "2.5", true},  {"0x05", "2.5", false}, {"0x10", " 2.34", false},
        {"0x10", "1.FF", true}, {"0x10", "3.0", false},
    };
    // The version text is read as hexadecimal major and minor, major first: 1.FF is older than
    // 02.10 despite its larger minor, 2.5 equals 02.05 and so is not older, and 2.34, leading
    // space and all, is newer than 02.10.
    for (const auto& c : cases) {
        Image("fw.hex", "0x02", c.minor);
        EXPECT_EQ(finder_.IsOlderThanNewest(0x60, 0xFFFF, c.version), c.older)
            << "0x02." << c.minor << " against " << c.version;
    }
    EXPECT_FALSE(finder_.IsOlderThanNewest(0x20, 0xFFFF, "0.1")) << "none for this revision";
}
