#include <gtest/gtest.h>

#include "platform/atomicfile.h"
#include "platform/registrystore.h"
#include "platform/userdirs.h"
#include "tests/support/tempdir.h"

using qeltest::ScopedEnv;
using qeltest::TempDir;

namespace {

TEST(RegistryStore, KeyPathsAreSectionsWhateverTheSeparator) {
    TempDir dir;
    platform::TRegistryStore reg(dir / "registry.ini");
    reg.WriteString("Software\\Qel\\Print", "Margin", "10");
    reg.WriteInteger("software/qel/print/", "Copies", 2);
    EXPECT_EQ(reg.ReadString("SOFTWARE\\Qel\\Print", "margin", ""), "10");
    EXPECT_EQ(reg.ReadInteger("Software\\Qel\\Print", "Copies", 0), 2);
    EXPECT_TRUE(reg.KeyExists("Software/Qel/Print"));
    EXPECT_FALSE(reg.KeyExists("Software\\Qel"));
    reg.DeleteValue("Software\\Qel\\Print", "Copies");
    EXPECT_FALSE(reg.ValueExists("Software\\Qel\\Print", "Copies"));
    reg.DeleteKey("Software\\Qel\\Print");
    EXPECT_FALSE(reg.KeyExists("Software\\Qel\\Print"));
}

TEST(RegistryStore, DefaultStoreLivesInTheUserConfigFolder) {
    TempDir dir;
    ScopedEnv env("XDG_CONFIG_HOME", dir.Path().string());
    platform::TRegistryStore reg;
    EXPECT_EQ(reg.FileName(), dir / "qel" / "registry.ini");
}

TEST(UserDirs, FollowTheXdgVariablesAndAreCreated) {
    TempDir dir;
    ScopedEnv home("HOME", (dir / "home").string());
    ScopedEnv state("XDG_STATE_HOME", (dir / "state").string());
    ScopedEnv runtime("XDG_RUNTIME_DIR", (dir / "run").string());
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(platform::HomeDir(), dir / "home");
    EXPECT_EQ(platform::UserConfigDir(), dir / "home" / ".config" / "qel");
    EXPECT_EQ(platform::UserStateDir(), dir / "state" / "qel");
    EXPECT_EQ(platform::UserRuntimeDir(), dir / "run" / "qel");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "state" / "qel"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "home" / ".config" / "qel"));
}

TEST(UserDirs, ExecutablePathIsThisTest) {
    EXPECT_EQ(platform::ExecutablePath().filename(), "platform_test");
}

TEST(AtomicFile, ReplacesContentAndKeepsMode) {
    for (const auto durability : {platform::TDurability::Durable, platform::TDurability::Visible}) {
        TempDir dir;
        auto f = dir / "x.txt";
        qeltest::WriteText(f, "old");
        std::filesystem::permissions(f, std::filesystem::perms(0640));
        platform::WriteFileAtomically(f, "new content", durability);
        EXPECT_EQ(qeltest::ReadText(f), "new content");
        EXPECT_EQ(std::filesystem::status(f).permissions(), std::filesystem::perms(0640));
        // No temporary file is left beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    }
}

TEST(AtomicFile, MissingFolderIsReported) {
    TempDir dir;
    EXPECT_THROW(platform::WriteFileAtomically(dir / "no" / "x.txt", "a"),
                 platform::EFileWriteError);
}

size_t EntriesIn(const std::filesystem::path& dir) {
    return size_t(std::distance(std::filesystem::directory_iterator(dir), {}));
}

// A save through a link writes the file the link points to; the link stays.
TEST(AtomicFile, ALinkStaysALinkAndItsTargetGetsTheContent) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        const char* link;    // relative to the test folder
        const char* points;  // what the link holds
        const char* target;  // the file that gets the content, relative to the folder
        bool targetExists;
    };
    const Case cases[] = {
        {"relative link", "link.c", "real.c", "real.c", true},
        {"link into another folder", "link.c", "src/real.c", "src/real.c", true},
        {"link from a folder upwards", "src/link.c", "../real.c", "real.c", true},
        {"link to a link", "link.c", "middle.c", "real.c", true},
        {"link to a file not made yet", "link.c", "new.c", "new.c", false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fs::create_directories(dir / "src");
        if (c.targetExists) {
            qeltest::WriteText(dir / c.target, "old");
            fs::permissions(dir / c.target, fs::perms(0600));
        }
        if (std::string(c.points) == "middle.c") fs::create_symlink("real.c", dir / "middle.c");
        fs::create_symlink(c.points, dir / c.link);
        platform::WriteFileAtomically(dir / c.link, "new");
        EXPECT_TRUE(fs::is_symlink(dir / c.link)) << c.what;
        EXPECT_EQ(fs::read_symlink(dir / c.link), c.points) << c.what;
        EXPECT_EQ(qeltest::ReadText(dir / c.target), "new") << c.what;
        if (c.targetExists) {
            EXPECT_EQ(fs::status(dir / c.target).permissions(), fs::perms(0600))
                << c.what << ": the target keeps its permissions";
        }
        for (const auto& e : fs::recursive_directory_iterator(dir.Path()))
            EXPECT_NE(e.path().filename().string()[0], '.')
                << c.what << ": a temporary file is left: " << e.path();
    }
}

TEST(AtomicFile, FailuresLeaveNoTemporaryFileAndTheOldContent) {
    namespace fs = std::filesystem;
    TempDir dir;
    // The rename fails: a folder stands where the file would go.
    fs::create_directory(dir / "taken.c");
    EXPECT_THROW(platform::WriteFileAtomically(dir / "taken.c", "x"), platform::EFileWriteError);
    EXPECT_EQ(EntriesIn(dir.Path()), 1u) << "only the folder is left";

    // A cycle of links names no file.
    fs::create_symlink("b.c", dir / "a.c");
    fs::create_symlink("a.c", dir / "b.c");
    try {
        platform::WriteFileAtomically(dir / "a.c", "x");
        ADD_FAILURE() << "a cycle of links was written";
    } catch (const platform::EFileWriteError& e) {
        EXPECT_NE(std::string(e.what()).find("a.c"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_symlink(dir / "a.c"));
    EXPECT_EQ(EntriesIn(dir.Path()), 3u);

    // A file marked read-only (also for root, who could write it) is
    // refused with the reason.
    qeltest::WriteText(dir / "ro.c", "old");
    fs::permissions(dir / "ro.c", fs::perms::owner_read | fs::perms::group_read);
    try {
        platform::WriteFileAtomically(dir / "ro.c", "x");
        ADD_FAILURE() << "a read-only file was written";
    } catch (const platform::EFileWriteError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unable to write to " + (dir / "ro.c").string() + ": the file is read-only");
    }
    EXPECT_EQ(EntriesIn(dir.Path()), 4u);
}

}  // namespace
