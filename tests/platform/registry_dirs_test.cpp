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

}  // namespace
