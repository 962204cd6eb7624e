#include "platform/fileowner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>

#include "platform/heldsignals.h"
#include "tests/support/otheruser.h"
#include "tests/support/tempdir.h"

using qeltest::ScopedEnv;
using qeltest::TempDir;
namespace fs = std::filesystem;

namespace {

// What root makes anew in a user's own folders is his, however they are
// named: HOME or an XDG folder given through a link, a file reached through
// a link to a folder of his. Where the links lead decides, so a link in
// his home to a folder elsewhere is not his tree, and root's own folders
// stay root's.
TEST(FileOwner, WhatRootMakesInTheUsersFoldersIsHisWhereverTheLinksLead) {
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes files of another user";
    constexpr uid_t kHis = qeltest::kOtherId;
    TempDir dir;
    const fs::path home = dir / "home", config = dir / "config", shared = dir / "shared";
    for (const fs::path& folder : {home / "blink", config, shared, dir / "root's"})
        fs::create_directories(folder);
    for (const fs::path& folder : {home, home / "blink", config, shared})
        ASSERT_EQ(::chown(folder.c_str(), kHis, kHis), 0);
    fs::create_symlink(home, dir / "homelink");
    fs::create_symlink(home / "blink", dir / "blinklink");
    fs::create_symlink(config, dir / "configlink");
    fs::create_symlink(shared, home / "out");
    const struct {
        const char* what;
        fs::path homeEnv;
        fs::path configEnv;
        fs::path made;
        uid_t owner;
    } cases[] = {
        {"in his home", home, home / ".config", home / "blink" / "a.err", kHis},
        {"HOME through a link", dir / "homelink", home / ".config", home / "blink" / "b.err", kHis},
        {"the file through a link to his folder", home, home / ".config",
         dir / "blinklink" / "c.err", kHis},
        {"both through links", dir / "homelink", home / ".config", dir / "blinklink" / "d.err",
         kHis},
        {"his XDG folder through a link", home, dir / "configlink", config / "qel.ini", kHis},
        {"a folder of his outside his tree", home, home / ".config", shared / "e.err", 0},
        {"a link in his home to a folder elsewhere", home, home / ".config", home / "out" / "f.err",
         0},
        {"a folder of root's", home, dir / "root's", dir / "root's" / "g.ini", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedEnv homeVar("HOME", c.homeEnv.string());
        const ScopedEnv configVar("XDG_CONFIG_HOME", c.configEnv.string());
        const ScopedEnv stateVar("XDG_STATE_HOME", (c.homeEnv / ".local" / "state").string());
        const ScopedEnv dataVar("XDG_DATA_HOME", (c.homeEnv / ".local" / "share").string());
        const ScopedEnv runVar("XDG_RUNTIME_DIR", (dir / "run").string());
        ASSERT_TRUE(platform::OpenOutputFile(c.made, std::ios::binary).good());
        struct stat st {};
        ASSERT_EQ(::lstat(c.made.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, c.owner);
        // The same rule, taken beforehand for work a signal handler does.
        uid_t uid = 0;
        gid_t gid = 0;
        EXPECT_EQ(platform::NewFileOwnerIn(c.made.parent_path(), uid, gid), c.owner != 0);
        if (c.owner != 0) {
            EXPECT_EQ(uid, c.owner);
        }
    }
}

volatile sig_atomic_t g_delivered = 0;

// Holders nest (a compile within a build): the inner one sees the signal
// the outer one holds and ends without delivering it; the outer one
// delivers it once, at its end.
TEST(HeldSignals, AHolderWithinAnotherLeavesTheSignalToTheOuterOne) {
    struct sigaction mine {
    }, old{};
    mine.sa_handler = [](int sig) { g_delivered = sig; };
    ASSERT_EQ(::sigaction(SIGTERM, &mine, &old), 0);
    g_delivered = 0;
    {
        platform::THeldSignals outer;
        {
            platform::THeldSignals inner;
            EXPECT_EQ(inner.Held(), 0);
            ::raise(SIGTERM);
            EXPECT_EQ(inner.Held(), SIGTERM);
            EXPECT_EQ(outer.Held(), SIGTERM);
            inner.Deliver();
            EXPECT_EQ(g_delivered, 0) << "the inner holder delivered";
        }
        // A holder made once the signal came sees it too (a build's next
        // compile runs no engine).
        {
            platform::THeldSignals late;
            EXPECT_EQ(late.Held(), SIGTERM);
        }
        EXPECT_EQ(g_delivered, 0);
        outer.Deliver();
        EXPECT_EQ(g_delivered, SIGTERM);
    }
    // The old handler is back: a signal now goes straight to it.
    g_delivered = 0;
    ::raise(SIGTERM);
    EXPECT_EQ(g_delivered, SIGTERM);
    ::sigaction(SIGTERM, &old, nullptr);
}

}  // namespace
