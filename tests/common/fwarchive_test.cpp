// Firmware archives made here by GNU tar (ustar): members listed and
// copied into temporary files of our own, the cache of copies, and damaged
// archives that leave neither an entry nor a file behind.
#include "common/fwarchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/bigfile.h"
#include "tests/support/icdtest.h"
#include "tests/support/tempdir.h"

using icd::EFWArchiveError;
using icd::TFWArchiveAccess;
using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

class FWArchive : public ::testing::Test {
 protected:
    void SetUp() override {
        fs::create_directories(tmp_);
        // Member contents of their own, so a copy of the wrong one shows.
        const std::pair<const char*, std::string> files[] = {
            {"a.HEX", ReadText(icdtest::Fixture("fw.hex"))},
            {"b.hex", ":00000001FF\n"},
            {"notes.txt", "notes\n"},
            {"ver.txt", "[Version]\n"},
            {"sub/c.hex", "c in a folder\n"},
        };
        for (const auto& [name, text] : files) WriteText(dir_ / "src" / name, text);
        WriteText(dir_ / "x.hex", "outside\n");
        fs::create_symlink("a.HEX", dir_ / "src" / "link.hex");
        // -P keeps "../x.hex" as it is written: a name that must never be
        // taken as a path.
        icdtest::RunTool("tar",
                         {"--format=ustar", "-P", "-cf", archive_, "a.HEX", "b.hex", "notes.txt",
                          "ver.txt", "sub", "link.hex", "../x.hex"},
                         dir_ / "src");
    }
    std::string Source(const std::string& member) { return ReadText(dir_ / "src" / member); }
    size_t TempFiles() { return size_t(std::distance(fs::directory_iterator(tmp_), {})); }
    // A copy of the archive cut after size bytes.
    std::string Truncated(size_t size) {
        std::string text = ReadText(archive_);
        text.resize(size);
        const std::string file = (dir_ / ("cut" + std::to_string(size) + ".fw")).string();
        WriteText(file, text);
        return file;
    }

    qeltest::TempDir dir_;
    // Upper-case letters in the folder: a copy's path must stay as made. It
    // lies two below the test's own folder, so that a member's "../" taken
    // as a path from it lands in a folder of the test's (dir_/temp).
    fs::path tmp_ = dir_ / "temp" / "Tmp";
    qeltest::ScopedEnv tmpdir_{"TMPDIR", tmp_.string()};
    std::string archive_ = (dir_ / "fw.fw").string();
    TFWArchiveAccess access_;
};

}  // namespace

TEST(FWReference, FieldsOfOneTwoAndThreeFieldReferences) {
    const struct {
        const char* reference;
        const char* archive;
        const char* member;
        const char* last;
    } cases[] = {
        {"/z/fw.hex", "/z/fw.hex", "", "/z/fw.hex"},
        {"/z/fw.fw|a.hex", "/z/fw.fw", "a.hex", "a.hex"},
        {"/z/fw.fw|sub/a.hex|/tmp/icd123", "/z/fw.fw", "sub/a.hex", "/tmp/icd123"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(icd::ReferenceArchive(c.reference), c.archive) << c.reference;
        EXPECT_EQ(icd::ReferenceMember(c.reference), c.member) << c.reference;
        EXPECT_EQ(icd::ReferenceLast(c.reference), c.last) << c.reference;
    }
}

TEST_F(FWArchive, ListsRegularFileMembersInArchiveOrder) {
    std::vector<std::string> list = {"kept"};
    access_.ListMembers(archive_, list, false);
    EXPECT_EQ(list, (std::vector<std::string>{"kept", "a.HEX", "b.hex", "notes.txt", "ver.txt",
                                              "sub/c.hex", "../x.hex"}))
        << "folders and links are no members";
    list.clear();
    access_.ListMembers(archive_, list, true);
    EXPECT_EQ(list, (std::vector<std::string>{"a.HEX", "b.hex", "sub/c.hex", "../x.hex"}));
    EXPECT_EQ(TempFiles(), 0u);
}

TEST_F(FWArchive, MembersAreCopiedWholeIntoOurOwnTemporaryFiles) {
    EXPECT_EQ(access_.GetLocalFile("/no/such/fw.hex"), "/no/such/fw.hex");
    EXPECT_EQ(access_.CacheSize(), 0u);
    const char* members[] = {"a.HEX", "b.hex", "notes.txt", "sub/c.hex", "../x.hex"};
    for (const char* member : members) {
        const std::string copy = access_.GetLocalFile(archive_ + "|" + member);
        EXPECT_EQ(fs::path(copy).parent_path(), tmp_) << member;
        EXPECT_EQ(fs::path(copy).filename().string().rfind("icd", 0), 0u) << copy;
        EXPECT_EQ(ReadText(copy), Source(member)) << member;
    }
    EXPECT_EQ(TempFiles(), 5u);
    EXPECT_EQ(ReadText(dir_ / "x.hex"), "outside\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp_.parent_path()), {}), 1)
        << "only the temporary folder in " << tmp_.parent_path();
    access_.CleanUp();
    EXPECT_EQ(TempFiles(), 0u);
    EXPECT_EQ(access_.CacheSize(), 0u);
}

TEST_F(FWArchive, TheCacheSharesACopyUntilItIsReleased) {
    const std::string copy = access_.GetLocalFile(archive_ + "|a.HEX");
    ASSERT_TRUE(fs::exists(copy)) << "the cache keeps the path as made: " << copy;
    // The member name compares without case, the archive's path exactly
    // (stored references may separate folders with '\').
    std::string backslashed = archive_;
    for (char& c : backslashed)
        if (c == '/') c = '\\';
    EXPECT_EQ(access_.GetLocalFile(archive_ + "|a.hex"), copy);
    EXPECT_EQ(access_.GetLocalFile(backslashed + "|A.HEX"), copy);
    EXPECT_EQ(access_.CacheSize(), 1u);
    EXPECT_THROW(access_.GetLocalFile(dir_.Path().string() + "/FW.fw|a.HEX"), EFWArchiveError);

    EXPECT_EQ(access_.ArchiveOfLocalFile(copy), archive_);
    EXPECT_EQ(access_.ArchiveOfLocalFile("/elsewhere/a.hex"), "/elsewhere/a.hex");
    const std::string entry = access_.ReferenceOfLocalFile(copy);
    EXPECT_EQ(entry, archive_ + "|a.HEX|" + copy);
    EXPECT_EQ(access_.ReferenceOfLocalFile("/elsewhere/a.hex"), "/elsewhere/a.hex");

    access_.Release(entry);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(access_.CacheSize(), 0u);
    access_.Release(entry);  // nothing left to release
    access_.Release("/plain/path.hex");

    const std::string again = access_.GetLocalFile(archive_ + "|a.hex");
    EXPECT_EQ(ReadText(again), Source("a.HEX")) << "extracted anew";
    fs::remove(again);
    access_.Release(archive_ + "|A.hex");  // a copy gone already is no error
    EXPECT_EQ(access_.CacheSize(), 0u);
}

TEST_F(FWArchive, DamagedArchivesAndMissingMembersLeaveNothingBehind) {
    WriteText(dir_ / "text.fw", "this is no tar archive at all\n");
    qeltest::MakeSparseFile(dir_ / "huge.fw");
    const struct {
        std::string archive;
        std::string member;
        bool listable;
    } cases[] = {
        {archive_, "missing.hex", true},
        {archive_, "link.hex", true},
        {archive_, "sub", true},
        {(dir_ / "none.fw").string(), "a.HEX", false},
        {(dir_ / "text.fw").string(), "a.HEX", false},
        // Far larger than a few firmware images can make: not even opened.
        {(dir_ / "huge.fw").string(), "a.HEX", false},
        // The header of a.HEX is whole but its contents are cut.
        {Truncated(512 + 40), "a.HEX", false},
        // b.hex is whole, but what follows it is cut: no member of a
        // damaged archive is taken.
        {Truncated(3 * 512 + 100), "b.hex", false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> list;
        if (c.listable) {
            EXPECT_NO_THROW(access_.ListMembers(c.archive, list, true));
        } else {
            EXPECT_THROW(access_.ListMembers(c.archive, list, true), EFWArchiveError) << c.archive;
            EXPECT_TRUE(list.empty()) << c.archive;
        }
        try {
            access_.GetLocalFile(c.archive + "|" + c.member);
            ADD_FAILURE() << c.archive << "|" << c.member << " gave a copy";
        } catch (const EFWArchiveError& e) {
            EXPECT_FALSE(std::string(e.what()).empty());
        }
        EXPECT_EQ(access_.CacheSize(), 0u) << c.archive << "|" << c.member;
        EXPECT_EQ(TempFiles(), 0u) << c.archive << "|" << c.member;
    }
    std::vector<std::string> list;
    try {
        access_.ListMembers((dir_ / "huge.fw").string(), list, true);
    } catch (const EFWArchiveError& e) {
        EXPECT_EQ(std::string(e.what()), (dir_ / "huge.fw").string() + " is " +
                                             std::to_string(qeltest::kHugeFileBytes) +
                                             " bytes; a firmware archive holds at most "
                                             "67108864 bytes");
    }
}

// The holes of a sparse member take no room in the archive: one that would
// come out larger than the whole archive is no member (a few blocks must not
// become gigabytes of copy), one within its size is read whole.
TEST_F(FWArchive, AMemberLargerThanItsArchiveIsNone) {
    const fs::path src = dir_ / "sparse";
    WriteText(src / "text.hex", std::string(24 * 1024, 'x'));
    const std::string line = ":00000001FF\n";
    for (const auto& [name, size] : {std::pair{"holes.hex", 16 << 10}, {"bomb.hex", 64 << 20}}) {
        std::ofstream out(src / name, std::ios::binary);
        out.seekp(size - static_cast<int>(line.size()));
        out << line;
    }
    const std::string archive = (dir_ / "sparse.fw").string();
    icdtest::RunTool(
        "tar", {"--format=gnu", "--sparse", "-cf", archive, "text.hex", "holes.hex", "bomb.hex"},
        src);
    ASSERT_LT(fs::file_size(archive), 1u << 20) << "tar stored bomb.hex whole";

    std::vector<std::string> list;
    access_.ListMembers(archive, list, true);
    EXPECT_EQ(list, (std::vector<std::string>{"text.hex", "holes.hex"}));
    EXPECT_EQ(ReadText(access_.GetLocalFile(archive + "|holes.hex")), ReadText(src / "holes.hex"));
    EXPECT_THROW(access_.GetLocalFile(archive + "|bomb.hex"), EFWArchiveError);
    EXPECT_EQ(TempFiles(), 1u) << "no copy of bomb.hex";
}

TEST_F(FWArchive, NoTemporaryFolderIsReported) {
    qeltest::ScopedEnv missing("TMPDIR", (dir_ / "gone").string());
    try {
        access_.GetLocalFile(archive_ + "|a.HEX");
        ADD_FAILURE() << "a copy without a temporary folder";
    } catch (const EFWArchiveError& e) {
        EXPECT_STREQ(e.what(),
                     "Internal error on getting temp file name: No such file or directory");
    }
    EXPECT_EQ(access_.CacheSize(), 0u);
}
