#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/atomicfile.h"
#include "platform/fileowner.h"
#include "platform/registrystore.h"
#include "platform/userdirs.h"
#include "tests/support/bigfile.h"
#include "tests/support/fullfile.h"
#include "tests/support/otheruser.h"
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

// A file of a user's state folder is known as such: this user's wherever
// XDG_STATE_HOME puts it (through a link too), any user's usual one by its
// name, another's where it is not this user's own; and is shown from his
// home.
TEST(UserDirs, AFileOfAUsersStateFolderIsKnownAndShownFromHome) {
    TempDir dir;
    ScopedEnv home("HOME", (dir / "home").string());
    ScopedEnv state("XDG_STATE_HOME", (dir / "state").string());
    std::filesystem::create_directories(dir / "state" / "qel");
    std::filesystem::create_directory_symlink(dir / "state", dir / "link");
    const struct {
        std::filesystem::path file;
        bool inState;
        bool others;  // not this user's own
        std::string shown;
    } cases[] = {
        {dir / "state" / "qel" / "compare.$$$", true, false,
         (dir / "state" / "qel" / "compare.$$$").string()},
        {dir / "link" / "qel" / "blink.cof.txt", true, false,
         (dir / "link" / "qel" / "blink.cof.txt").string()},
        {"/home/b/.local/state/qel/blink.cod.txt", true, true,
         "/home/b/.local/state/qel/blink.cod.txt"},
        {dir / "home" / ".local" / "state" / "qel" / "x.txt", true, true,
         "~/.local/state/qel/x.txt"},
        {dir / "state" / "blink.c", false, false, (dir / "state" / "blink.c").string()},
        {dir / "state" / "qel", false, false, (dir / "state" / "qel").string()},
        {dir / "home" / "proj" / "qel" / "blink.c", false, false, "~/proj/qel/blink.c"},
        {dir / "home2" / "blink.c", false, false, (dir / "home2" / "blink.c").string()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::InUserStateDir(c.file), c.inState) << c.file;
        EXPECT_EQ(platform::InOthersStateDir(c.file), c.others) << c.file;
        EXPECT_EQ(platform::ShownFromHome(c.file), c.shown) << c.file;
    }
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

// A file made anew has the mode any new file gets there: the umask a team
// shares its files with (002) gives the group write, a private one none.
TEST(AtomicFile, AFileMadeAnewTakesTheModeTheUmaskGives) {
    const struct {
        mode_t umask;
        unsigned mode;
    } cases[] = {{022, 0644}, {002, 0664}, {077, 0600}};
    for (const auto& c : cases) {
        TempDir dir;
        const mode_t was = ::umask(c.umask);
        platform::WriteFileAtomically(dir / "new.c", "new");
        platform::WriteFilesAtomically({{dir / "new.h", "h"}});
        ::umask(was);
        for (const char* name : {"new.c", "new.h"}) {
            struct stat st {};
            ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.mode) << name << " with umask " << c.umask;
        }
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

// A named pipe or a socket where a file is to be written stays what it is:
// the write is refused with its reason, where a rename would have put a
// file in its place; a link to one is refused the same way.
TEST(AtomicFile, ANamedPipeOrASocketIsNotReplaced) {
    namespace fs = std::filesystem;
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    ASSERT_TRUE(qeltest::MakeSocketFile(dir / "socket"));
    fs::create_symlink(dir / "pipe", dir / "link");
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"pipe", "a named pipe, not a file"},
        {"socket", "a socket, not a file"},
        {"link", "a named pipe, not a file"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(platform::CanWriteFileAtomically(dir / c.name)) << c.name;
        try {
            platform::WriteFileAtomically(dir / c.name, "x");
            ADD_FAILURE() << c.name << " was written";
        } catch (const platform::EFileWriteError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Unable to write to " + (dir / c.name).string() + ": " + c.reason);
            EXPECT_EQ(e.Reason(), c.reason);
        }
    }
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
    EXPECT_TRUE(fs::is_socket(dir / "socket"));
    EXPECT_EQ(EntriesIn(dir.Path()), 3u);
}

// A file root replaces keeps its owner and group (a user's project stays his
// after he started the program with sudo), its mode with it, whether it is
// written alone, through a link or with the files that belong with it.
TEST(AtomicFile, ReplacedByRootAFileKeepsItsOwnerAndGroup) {
    namespace fs = std::filesystem;
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes files of another user";
    constexpr uid_t kOther = qeltest::kOtherId;
    const struct {
        const char* what;
        const char* written;  // the name written
        const char* file;     // the file that gets the content
        uid_t uid;
        gid_t gid;
        unsigned mode;
        bool together;  // with another file, as the wizards write
    } cases[] = {
        {"a user's project", "blink.pjt", "blink.pjt", kOther, kOther, 0644, false},
        {"through a link, root's file in the user's group", "link.ini", "qel.ini", 0, kOther, 0660,
         false},
        {"the user's, in root's group, set-group-ID", "tool", "tool", kOther, 0, 02755, false},
        {"a source written with its header", "main.c", "main.c", kOther, kOther, 0640, true},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const fs::path file = dir / c.file;
        qeltest::WriteText(file, "old");
        ASSERT_EQ(::chown(file.c_str(), c.uid, c.gid), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        if (std::string(c.written) != c.file) fs::create_symlink(c.file, dir / c.written);
        if (c.together)
            platform::WriteFilesAtomically({{dir / c.written, "new"}, {dir / "main.h", "h"}});
        else
            platform::WriteFileAtomically(dir / c.written, "new");
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0) << c.what;
        EXPECT_EQ(qeltest::ReadText(file), "new") << c.what;
        EXPECT_EQ(st.st_uid, c.uid) << c.what;
        EXPECT_EQ(st.st_gid, c.gid) << c.what;
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.what;
        EXPECT_EQ(fs::is_symlink(dir / c.written), std::string(c.written) != c.file) << c.what;
    }
}

// The owner, group and mode of a file, and what it holds.
struct TFileFacts {
    uid_t uid = 0;
    gid_t gid = 0;
    unsigned mode = 0;
    std::string text;
    bool operator==(const TFileFacts&) const = default;
};

TFileFacts FactsOf(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return {};
    return {st.st_uid, st.st_gid, st.st_mode & 07777, qeltest::ReadText(file)};
}

std::string Describe(const TFileFacts& f) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", f.mode);
    return std::to_string(f.uid) + ":" + std::to_string(f.gid) + " " + mode + " \"" +
           f.text.substr(0, 40) + (f.text.size() > 40 ? "...\"" : "\"");
}

// What a folder holds but the names given: anything a write left behind.
std::string LeftIn(const std::filesystem::path& dir, std::vector<std::string> expected) {
    std::string left;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) left += " " + name;
    }
    return left;
}

// A writer that cannot give a new copy the file's owner and group, but may
// write the file (a member of its group in a team's folder, anyone for a
// file all may write, its owner outside its group), writes it in place: the
// file stays its owner's, in its group, with its mode, longer or shorter,
// alone, through a link, with the files written beside it and with a backup;
// nothing is left beside it. A backup made anew is the writer's own, in
// the file's group, with the file's mode.
TEST(AtomicFile, AGroupMemberWritesTheFileInPlaceKeepingItsOwner) {
    namespace fs = std::filesystem;
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes files of other users";
    enum TWay { Alone, ThroughLink, Together, WithBackup, WithOldBackup };
    const struct {
        const char* what;
        uid_t uid;
        gid_t gid;
        unsigned mode;
        bool member;  // written by the team's member, else by uid 65534
        TWay way;
        const char* content;
    } cases[] = {
        {"the owner's source, longer", qeltest::kOwnerId, qeltest::kTeamId, 0664, true, Alone,
         "int main(void) { for (;;); }\n"},
        {"the owner's project, shorter", qeltest::kOwnerId, qeltest::kTeamId, 0664, true, Alone,
         "[a]\n"},
        {"emptied", qeltest::kOwnerId, qeltest::kTeamId, 0660, true, Alone, ""},
        {"through a link", qeltest::kOwnerId, qeltest::kTeamId, 0664, true, ThroughLink, "new"},
        {"with the header written beside it", qeltest::kOwnerId, qeltest::kTeamId, 0664, true,
         Together, "new source"},
        {"a save with a backup made anew", qeltest::kOwnerId, qeltest::kTeamId, 0664, true,
         WithBackup, "saved"},
        {"a save over the owner's backup", qeltest::kOwnerId, qeltest::kTeamId, 0664, true,
         WithOldBackup, "saved again"},
        {"root's file that all may write", 0, 0, 0666, false, Alone, "new"},
        {"the writer's own file in root's group", qeltest::kOtherId, 0, 0666, false, Alone, "new"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        fs::permissions(dir.Path(), fs::perms::all);
        const fs::path team = dir / "team";
        qeltest::MakeTeamFolder(team);
        // One all may write for a writer of no group of the folder's.
        if (!c.member) fs::permissions(team, fs::perms::all, fs::perm_options::add);
        const fs::path file = team / "blink.c";
        qeltest::MakeTeamFile(file, "old content of the file\n");
        ASSERT_EQ(::chown(file.c_str(), c.uid, c.gid), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        std::vector<std::string> names = {"blink.c"};
        if (c.way == ThroughLink) {
            fs::create_symlink("blink.c", team / "link.c");
            names.push_back("link.c");
        }
        if (c.way == WithOldBackup) qeltest::MakeTeamFile(team / "blink.bak", "older");
        if (c.way == Together || c.way == WithBackup || c.way == WithOldBackup)
            names.push_back(c.way == Together ? "blink.h" : "blink.bak");
        const auto write = [&]() -> std::string {
            try {
                if (!platform::CanWriteFileAtomically(file)) return "may not write";
                switch (c.way) {
                    case Alone:
                        platform::WriteFileAtomically(file, c.content);
                        break;
                    case ThroughLink:
                        platform::WriteFileAtomically(team / "link.c", c.content);
                        break;
                    case Together:
                        platform::WriteFilesAtomically(
                            {{file, c.content}, {team / "blink.h", "h"}});
                        break;
                    case WithBackup:
                    case WithOldBackup:
                        platform::WriteFileKeepingBackup(file, c.content, team / "blink.bak");
                        break;
                }
            } catch (const platform::EFileWriteError& e) {
                return e.what();
            }
            return "";
        };
        const std::string outcome =
            c.member ? qeltest::AsTeamMember(write) : qeltest::AsOtherUser(write);
        EXPECT_EQ(outcome, "") << c.what;
        const TFileFacts expected{c.uid, c.gid, c.mode, c.content};
        EXPECT_EQ(FactsOf(file), expected)
            << c.what << ": " << Describe(FactsOf(file)) << ", not " << Describe(expected);
        EXPECT_EQ(LeftIn(team, names), "") << c.what << ": left beside it";
        EXPECT_EQ(fs::is_symlink(team / "link.c"), c.way == ThroughLink) << c.what;
        if (c.way == WithBackup) {
            const TFileFacts backup{qeltest::kMemberId, qeltest::kTeamId, 0664,
                                    "old content of the file\n"};
            EXPECT_EQ(FactsOf(team / "blink.bak"), backup)
                << c.what << ": " << Describe(FactsOf(team / "blink.bak"));
        }
        if (c.way == WithOldBackup) {
            const TFileFacts backup{qeltest::kOwnerId, qeltest::kTeamId, 0664,
                                    "old content of the file\n"};
            EXPECT_EQ(FactsOf(team / "blink.bak"), backup)
                << c.what << ": " << Describe(FactsOf(team / "blink.bak"));
        }
    }
}

// A save's backup is the saver's, and never stops his save. One there that
// he may not write (another member's, left with another umask; one made
// read-only; one a write cut short left beside a hidden copy, which stays
// and is told) is made anew, his, in the file's group with the file's mode;
// one he may write stays its owner's, written in place, and takes the
// file's mode where it is his (so the team may write it next). The folder's
// owner replaces what a member left even in a 3775 folder. A link is written
// where it leads, or made anew there; one that leads nowhere he may write
// (into the owner's private folder, to a folder not there) gives its name
// to the new one. Where the folder lets only a file's owner replace it
// (3775), the other member's stays as it was; a folder or a named pipe
// stays too: the file is saved without a backup, which the save tells.
// Nothing else is left beside them.
TEST(AtomicFile, ABackupTheSaverMayNotWriteIsMadeAnewOrTheSaveTellsItWentWithout) {
    namespace fs = std::filesystem;
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes files of other users";
    using qeltest::kMemberId, qeltest::kOwnerId, qeltest::kTeamId;
    const uid_t kRoot = 0;
    // What stands where the backup goes: the old backup (torn: with the
    // hidden copy a write of it cut short left), a link to one in the
    // owner's private folder, in another team folder, or in a folder not
    // there, a folder or a named pipe.
    enum TOld { Backup, Torn, LinkToPrivate, LinkToTeam, LinkToNothing, Folder, Pipe };
    // The owner's file is told with whose it is and how to get on; a link
    // of his, with the reasons that stop the member.
    const std::string kStuck =
        "only 60001 may write or replace it, as the folder {team} lets only a file's owner "
        "replace it; 60001 may let the group write it (chmod g+w) or remove it";
    const std::string kSticky =
        "it cannot be written (Permission denied), and its folder {team} "
        "lets only its owner replace it";
    const struct {
        const char* what;
        unsigned folderMode;
        TOld old;
        uid_t backupOwner;
        unsigned backupMode;  // of what stands there, or where the link leads
        uid_t writer;
        TFileFacts backup;  // through its name afterwards ("older": as it was)
        bool link;          // still a link
        std::string told;   // the note; {team} stands for the folder
    } cases[] = {
        {"the owner's 644 backup, 2775",
         02775,
         Backup,
         kOwnerId,
         0644,
         kMemberId,
         {kMemberId, kTeamId, 0664, "old"},
         false,
         ""},
        {"the owner's 644 backup, 3775",
         03775,
         Backup,
         kOwnerId,
         0644,
         kMemberId,
         {kOwnerId, kTeamId, 0644, "older"},
         false,
         kStuck},
        {"the member's own read-only backup, 3775",
         03775,
         Backup,
         kMemberId,
         0444,
         kMemberId,
         {kMemberId, kTeamId, 0664, "old"},
         false,
         ""},
        {"the owner's backup the group may write, 3775",
         03775,
         Backup,
         kOwnerId,
         0664,
         kMemberId,
         {kOwnerId, kTeamId, 0664, "old"},
         false,
         ""},
        {"root, over the owner's read-only backup",
         02775,
         Backup,
         kOwnerId,
         0444,
         kRoot,
         {kOwnerId, kTeamId, 0664, "old"},
         false,
         ""},
        // The folder's owner may replace what a member left in it.
        {"the folder's owner, over the member's 644 backup, 3775",
         03775,
         Backup,
         kMemberId,
         0644,
         kOwnerId,
         {kOwnerId, kTeamId, 0664, "old"},
         false,
         ""},
        // His own backup takes the file's mode, so the team may write it.
        {"the owner, over his own 644 backup, 3775",
         03775,
         Backup,
         kOwnerId,
         0644,
         kOwnerId,
         {kOwnerId, kTeamId, 0664, "old"},
         false,
         ""},
        {"the member, over his own 600 backup, 2775",
         02775,
         Backup,
         kMemberId,
         0600,
         kMemberId,
         {kMemberId, kTeamId, 0664, "old"},
         false,
         ""},
        {"the owner's backup left torn, 2775",
         02775,
         Torn,
         kOwnerId,
         0664,
         kMemberId,
         {kMemberId, kTeamId, 0664, "old"},
         false,
         "made anew beside {team}/.blink.bak.old-content"},
        {"the owner's backup left torn, 3775",
         03775,
         Torn,
         kOwnerId,
         0664,
         kMemberId,
         {kOwnerId, kTeamId, 0664, "older"},
         false,
         "it cannot be written (a write of it was cut short, and what it held before is kept "
         "in {team}/.blink.bak.old-content (remove that file to write it again)), and its "
         "folder {team} lets only its owner replace it"},
        {"a link into the owner's private folder, 2775",
         02775,
         LinkToPrivate,
         kOwnerId,
         0644,
         kMemberId,
         {kMemberId, kTeamId, 0664, "old"},
         false,
         ""},
        {"the owner's link into his private folder, 3775",
         03775,
         LinkToPrivate,
         kOwnerId,
         0644,
         kMemberId,
         {kOwnerId, kTeamId, 0644, "older"},
         true,
         kSticky},
        {"a link to a folder not there, 2775",
         02775,
         LinkToNothing,
         kOwnerId,
         0644,
         kMemberId,
         {kMemberId, kTeamId, 0664, "old"},
         false,
         ""},
        {"a link to a backup the saver may write",
         02775,
         LinkToTeam,
         kOwnerId,
         0664,
         kMemberId,
         {kOwnerId, kTeamId, 0664, "old"},
         true,
         ""},
        {"a link to the owner's 644 backup in a team folder",
         02775,
         LinkToTeam,
         kOwnerId,
         0644,
         kMemberId,
         {kMemberId, kTeamId, 0664, "old"},
         true,
         ""},
        {"the owner's folder, 2775",
         02775,
         Folder,
         kOwnerId,
         0755,
         kMemberId,
         {},
         false,
         "a folder, not a file"},
        {"the owner's named pipe, 2775",
         02775,
         Pipe,
         kOwnerId,
         0644,
         kMemberId,
         {},
         false,
         "a named pipe, not a file"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        fs::permissions(dir.Path(), fs::perms::all);
        const fs::path team = dir / "team", elsewhere = dir / "elsewhere";
        qeltest::MakeTeamFolder(team);
        ::chmod(team.c_str(), c.folderMode);
        const fs::path file = team / "blink.c", backup = team / "blink.bak";
        qeltest::MakeTeamFile(file, "old");
        // Where a link leads, as it is made.
        fs::path end = backup;
        if (c.old == LinkToPrivate || c.old == LinkToTeam) {
            qeltest::MakeTeamFolder(elsewhere);
            if (c.old == LinkToPrivate) ::chmod(elsewhere.c_str(), 0700);
            end = elsewhere / "blink.bak";
        }
        if (c.old == LinkToNothing) end = elsewhere / "blink.bak";
        if (end != backup) {
            fs::create_symlink(end, backup);
            ::lchown(backup.c_str(), kOwnerId, kTeamId);
        }
        const fs::path left = team / ".blink.bak.old-content";
        if (c.old == Folder) {
            fs::create_directory(backup);
        } else if (c.old == Pipe) {
            ASSERT_EQ(::mkfifo(backup.c_str(), 0600), 0);
        } else if (c.old != LinkToNothing) {
            qeltest::MakeTeamFile(end, "older");
            if (c.old == Torn) qeltest::MakeTeamFile(left, "oldest");
        }
        ::chown(end.c_str(), c.backupOwner, kTeamId);
        ::chmod(end.c_str(), c.backupMode);
        struct stat was {};
        ::lstat(end.c_str(), &was);
        const auto save = [&]() -> std::string {
            try {
                const platform::TBackupNote note =
                    platform::WriteFileKeepingBackup(file, "saved", backup);
                return note.leftover.empty() ? note.unkept
                                             : "made anew beside " + note.leftover.string();
            } catch (const platform::EFileWriteError& e) {
                return std::string("refused: ") + e.what();
            }
        };
        const std::string outcome = c.writer == kRoot      ? save()
                                    : c.writer == kOwnerId ? qeltest::AsTeamOwner(save)
                                                           : qeltest::AsTeamMember(save);
        std::string told = c.told;
        for (size_t at; (at = told.find("{team}")) != std::string::npos;)
            told.replace(at, 6, team.string());
        EXPECT_EQ(outcome, told) << c.what;
        EXPECT_EQ(FactsOf(file), (TFileFacts{kOwnerId, kTeamId, 0664, "saved"}))
            << c.what << ": " << Describe(FactsOf(file));
        EXPECT_EQ(fs::is_symlink(backup), c.link) << c.what;
        struct stat now {};
        if (c.old == Folder || c.old == Pipe) {
            // As it was, and nothing put in the folder.
            ASSERT_EQ(::lstat(backup.c_str(), &now), 0) << c.what;
            EXPECT_EQ(now.st_ino, was.st_ino) << c.what;
            EXPECT_EQ(now.st_mode, was.st_mode) << c.what;
            if (c.old == Folder) {
                EXPECT_TRUE(fs::is_empty(backup)) << c.what;
            }
        } else {
            EXPECT_EQ(FactsOf(backup), c.backup) << c.what << ": " << Describe(FactsOf(backup));
        }
        // Where the link no longer leads, what it led to is as it was.
        if (end != backup && !c.link) {
            const TFileFacts before =
                c.old == LinkToNothing ? TFileFacts{}
                                       : TFileFacts{c.backupOwner, kTeamId, c.backupMode, "older"};
            EXPECT_EQ(FactsOf(end), before) << c.what << ": " << Describe(FactsOf(end));
        }
        std::vector<std::string> names = {"blink.c", "blink.bak"};
        if (c.old == Torn) {
            names.push_back(left.filename());
            EXPECT_EQ(qeltest::ReadText(left), "oldest") << c.what << ": the hidden copy stays";
        }
        EXPECT_EQ(LeftIn(team, names), "") << c.what << ": left beside it";
        if (fs::exists(elsewhere)) {
            EXPECT_EQ(LeftIn(elsewhere, {"blink.bak"}), "") << c.what << ": left where it led";
        }
    }
}

// A by-product of what the user asked (a dump for a view, a listing, a
// comparison's result) is his, and what another member left where it goes
// never stops him. One there that he may not write (the owner's, left with
// umask 022; his own made read-only; one a write cut short left torn) is
// made anew, his, with the mode his umask gives a new file; one he may
// write is written, staying its owner's. Where none can be made there (the
// owner's in a 3775 folder, a folder, a named pipe, a folder he may not
// write) it goes to the same name in his state folder, and what stood
// there stays as it was. ByProductPath names the same place beforehand.
TEST(AtomicFile, AByProductIsTheWritersWhateverAnotherMemberLeftWhereItGoes) {
    namespace fs = std::filesystem;
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes files of other users";
    using qeltest::kMemberId, qeltest::kOwnerId, qeltest::kTeamId;
    enum TOld { None, File, Torn, Folder, Pipe };
    const struct {
        const char* what;
        unsigned folderMode;
        TOld old;
        uid_t oldOwner;
        unsigned oldMode;
        mode_t umask;  // the member's
        bool beside;   // else in his state folder
        TFileFacts made;
    } cases[] = {
        {"none there, 2775, umask 002",
         02775,
         None,
         0,
         0,
         002,
         true,
         {kMemberId, kTeamId, 0664, "dump"}},
        {"none there, 3775, umask 022",
         03775,
         None,
         0,
         0,
         022,
         true,
         {kMemberId, kTeamId, 0644, "dump"}},
        {"the owner's 644, 2775, umask 002",
         02775,
         File,
         kOwnerId,
         0644,
         002,
         true,
         {kMemberId, kTeamId, 0664, "dump"}},
        {"the owner's 644, 2775, umask 022",
         02775,
         File,
         kOwnerId,
         0644,
         022,
         true,
         {kMemberId, kTeamId, 0644, "dump"}},
        {"the owner's 644, 3775, umask 002",
         03775,
         File,
         kOwnerId,
         0644,
         002,
         false,
         {kMemberId, kTeamId, 0664, "dump"}},
        {"the owner's 644, 3775, umask 022",
         03775,
         File,
         kOwnerId,
         0644,
         022,
         false,
         {kMemberId, kTeamId, 0644, "dump"}},
        {"the owner's 664, 3775, umask 022",
         03775,
         File,
         kOwnerId,
         0664,
         022,
         true,
         {kOwnerId, kTeamId, 0664, "dump"}},
        {"his own read-only one, 3775, umask 002",
         03775,
         File,
         kMemberId,
         0444,
         002,
         true,
         {kMemberId, kTeamId, 0664, "dump"}},
        {"the owner's left torn, 2775, umask 022",
         02775,
         Torn,
         kOwnerId,
         0664,
         022,
         true,
         {kMemberId, kTeamId, 0644, "dump"}},
        {"the owner's folder, 2775",
         02775,
         Folder,
         kOwnerId,
         0755,
         002,
         false,
         {kMemberId, kTeamId, 0664, "dump"}},
        {"the owner's named pipe, 2775",
         02775,
         Pipe,
         kOwnerId,
         0644,
         002,
         false,
         {kMemberId, kTeamId, 0664, "dump"}},
        {"none there, a folder he may not write",
         0755,
         None,
         0,
         0,
         022,
         false,
         {kMemberId, kTeamId, 0644, "dump"}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        fs::permissions(dir.Path(), fs::perms(0755));
        const fs::path team = dir / "team", state = dir / "state";
        qeltest::MakeTeamFolder(team);
        ::chmod(team.c_str(), c.folderMode);
        fs::create_directories(state);
        ::chown(state.c_str(), kMemberId, kTeamId);
        const fs::path dump = team / "blink.cof.txt", own = state / "qel" / "blink.cof.txt";
        std::vector<std::string> names;
        if (c.old == File || c.old == Torn) qeltest::MakeTeamFile(dump, "old dump");
        if (c.old == Torn) {
            qeltest::MakeTeamFile(team / ".blink.cof.txt.old-content", "older");
            names.push_back(".blink.cof.txt.old-content");
        }
        if (c.old == Folder) fs::create_directory(dump);
        if (c.old == Pipe) {
            ASSERT_EQ(::mkfifo(dump.c_str(), 0644), 0);
        }
        if (c.old != None) {
            names.push_back("blink.cof.txt");
            ::chown(dump.c_str(), c.oldOwner, kTeamId);
            ::chmod(dump.c_str(), c.oldMode);
        }
        if (c.beside) names.push_back("blink.cof.txt");
        struct stat was {};
        ::lstat(dump.c_str(), &was);
        const std::string outcome = qeltest::AsTeamMember([&]() -> std::string {
            ::umask(c.umask);
            ::setenv("XDG_STATE_HOME", state.c_str(), 1);
            try {
                const fs::path planned = platform::ByProductPath(dump);
                const fs::path written = platform::WriteByProduct(dump, "dump");
                return planned == written
                           ? written.string()
                           : "planned " + planned.string() + ", written " + written.string();
            } catch (const platform::EFileWriteError& e) {
                return std::string("refused: ") + e.what();
            }
        });
        EXPECT_EQ(outcome, (c.beside ? dump : own).string()) << c.what;
        const fs::path made = c.beside ? dump : own;
        EXPECT_EQ(FactsOf(made), c.made) << c.what << ": " << Describe(FactsOf(made));
        if (!c.beside && c.old != None) {
            struct stat now {};
            ASSERT_EQ(::lstat(dump.c_str(), &now), 0) << c.what;
            EXPECT_EQ(now.st_ino, was.st_ino) << c.what << ": what stood there stays";
            EXPECT_EQ(now.st_mode, was.st_mode) << c.what;
            if (c.old == File) {
                EXPECT_EQ(qeltest::ReadText(dump), "old dump") << c.what;
            }
        }
        if (c.old == Torn) {
            EXPECT_EQ(qeltest::ReadText(team / ".blink.cof.txt.old-content"), "older") << c.what;
        }
        EXPECT_EQ(LeftIn(team, names), "") << c.what << ": left beside it";
    }
}

// A backup that is the file saved itself (a .bak saved, the owner's in a
// team folder and so written in place, or one of several names; a .bak
// that links to the source or is another name of it) cannot hold the old
// content beside the new: the file is saved whole, with its owner, and no
// backup is made, which is told unless the name is the file's own.
TEST(AtomicFile, ABackupThatIsTheFileSavedIsNotMade) {
    namespace fs = std::filesystem;
    using qeltest::kMemberId, qeltest::kOwnerId, qeltest::kTeamId;
    const bool root = qeltest::RunsAsRoot();
    enum TForm { OwnName, SecondName, LinkToFile, HardLinkToFile };
    const struct {
        const char* what;
        unsigned folderMode;
        TForm form;
        bool member;  // saved by the team's member (root only), else by its owner
        bool told;
    } cases[] = {
        {"a .bak saved by its owner", 02775, OwnName, false, false},
        {"a .bak of two names saved by its owner", 02775, SecondName, false, false},
        {"the owner's .bak saved by a member, 2775", 02775, OwnName, true, false},
        {"the owner's .bak saved by a member, 3775", 03775, OwnName, true, false},
        {"a .bak that links to the source", 02775, LinkToFile, true, true},
        {"a .bak that is another name of the source", 02775, HardLinkToFile, false, true},
    };
    for (const auto& c : cases) {
        if (c.member && !root) continue;
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::permissions(dir.Path(), fs::perms::all);
        const fs::path team = dir / "team", deploy = dir / "deploy";
        fs::create_directories(team);
        fs::create_directories(deploy);
        if (root) {
            qeltest::MakeTeamFolder(team);
            ::chmod(team.c_str(), c.folderMode);
        }
        const bool ofBak = c.form == OwnName || c.form == SecondName;
        const fs::path file = team / (ofBak ? "notes.bak" : "blink.c");
        const fs::path backup = team / (ofBak ? "notes.bak" : "blink.bak");
        if (root) {
            qeltest::MakeTeamFile(file, "old text\n");
        } else {
            qeltest::WriteText(file, "old text\n");
        }
        if (c.form == SecondName) fs::create_hard_link(file, deploy / "notes.bak");
        if (c.form == LinkToFile) fs::create_symlink("blink.c", backup);
        if (c.form == HardLinkToFile) fs::create_hard_link(file, backup);
        struct stat was {};
        ::stat(file.c_str(), &was);
        const auto save = [&]() -> std::string {
            try {
                const platform::TBackupNote note =
                    platform::WriteFileKeepingBackup(file, "new text\n", backup);
                return note.unkept +
                       (note.leftover.empty() ? "" : " left " + note.leftover.string());
            } catch (const platform::EFileWriteError& e) {
                return std::string("refused: ") + e.what();
            }
        };
        const std::string outcome = c.member ? qeltest::AsTeamMember(save) : save();
        EXPECT_EQ(outcome, c.told ? "it is another name of the file saved" : "");
        EXPECT_EQ(qeltest::ReadText(file), "new text\n");
        struct stat now {};
        ASSERT_EQ(::stat(file.c_str(), &now), 0);
        EXPECT_EQ(now.st_uid, was.st_uid) << "the file stays its owner's";
        if (c.form == SecondName) {
            EXPECT_EQ(qeltest::ReadText(deploy / "notes.bak"), "new text\n");
        }
        if (c.form == LinkToFile) {
            EXPECT_TRUE(fs::is_symlink(backup));
        }
        std::vector<std::string> names = {file.filename()};
        if (backup != file) names.push_back(backup.filename());
        EXPECT_EQ(LeftIn(team, names), "") << "left beside it";
    }
}

// A file of several names (hard links, one in another folder) is written in
// place by every writer, so that each name shows the new content: its
// owner, root for him, a member of its group; written with others, and
// saved with a backup (the backup of several names alike). It keeps its
// owner, group and mode, and nothing is left beside it.
TEST(AtomicFile, EveryNameOfAFileOfSeveralNamesShowsWhatWasWritten) {
    namespace fs = std::filesystem;
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes files of other users";
    enum TWay { Alone, Together, WithBackup, OverABackupOfTwoNames };
    enum TWriter { Owner, Root, Member };
    const struct {
        const char* what;
        TWriter writer;
        TWay way;
    } cases[] = {
        {"by its owner", Owner, Alone},
        {"by root", Root, Alone},
        {"by a member of its group", Member, Alone},
        {"with a header beside it", Member, Together},
        {"saved with a backup", Owner, WithBackup},
        {"saved over a backup of two names", Member, OverABackupOfTwoNames},
    };
    for (const auto& c : cases) {
        TempDir dir;
        fs::permissions(dir.Path(), fs::perms::all);
        const fs::path team = dir / "team", deploy = dir / "deploy";
        qeltest::MakeTeamFolder(team);
        qeltest::MakeTeamFolder(deploy);
        const fs::path file = team / "blink.c", other = deploy / "blink.c";
        const fs::path backup = team / "blink.bak", otherBackup = deploy / "blink.bak";
        qeltest::MakeTeamFile(file, "old content\n");
        fs::create_hard_link(file, other);
        std::vector<std::string> names = {"blink.c"};
        if (c.way == OverABackupOfTwoNames) {
            qeltest::MakeTeamFile(backup, "older");
            fs::create_hard_link(backup, otherBackup);
        }
        if (c.way == WithBackup || c.way == OverABackupOfTwoNames) names.push_back("blink.bak");
        if (c.way == Together) names.push_back("blink.h");
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        const auto write = [&]() -> std::string {
            try {
                switch (c.way) {
                    case Alone:
                        platform::WriteFileAtomically(file, "new content");
                        break;
                    case Together:
                        platform::WriteFilesAtomically(
                            {{team / "blink.h", "h"}, {file, "new content"}});
                        break;
                    case WithBackup:
                    case OverABackupOfTwoNames:
                        return platform::WriteFileKeepingBackup(file, "new content", backup).unkept;
                }
            } catch (const platform::EFileWriteError& e) {
                return e.what();
            }
            return "";
        };
        const std::string outcome =
            c.writer == Root     ? write()
            : c.writer == Member ? qeltest::AsTeamMember(write)
                                 : qeltest::InChildProcess([&] {
                                       if (!qeltest::BecomeUser(qeltest::kOwnerId, qeltest::kTeamId,
                                                                {qeltest::kTeamId}))
                                           return std::string("no owner");
                                       return write();
                                   });
        EXPECT_EQ(outcome, "") << c.what;
        const TFileFacts expected{qeltest::kOwnerId, qeltest::kTeamId, 0664, "new content"};
        EXPECT_EQ(FactsOf(file), expected) << c.what << ": " << Describe(FactsOf(file));
        EXPECT_EQ(FactsOf(other), expected)
            << c.what << ": the other name is " << Describe(FactsOf(other));
        struct stat after {};
        ASSERT_EQ(::stat(other.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what << ": one file still";
        if (c.way == WithBackup || c.way == OverABackupOfTwoNames) {
            EXPECT_EQ(qeltest::ReadText(backup), "old content\n") << c.what;
        }
        if (c.way == OverABackupOfTwoNames) {
            EXPECT_EQ(qeltest::ReadText(otherBackup), "old content\n")
                << c.what << ": the backup's other name";
        }
        EXPECT_EQ(LeftIn(team, names), "") << c.what << ": left beside it";
        EXPECT_EQ(LeftIn(deploy, {"blink.c", "blink.bak"}), "") << c.what;
    }
}

// Written in place, a write that fails part way (a file-size limit, also
// one below the old content's size, a disk that fills up under the new
// content, or under the backup itself) puts or leaves the old content
// whole, with its owner, names the reason, and leaves no backup behind:
// by a member of the file's group in the team's folder (after a backup
// beside it), and by a user who may write the file in a folder he may not
// (its old content held in memory). A file he may write but not read is
// refused with why.
TEST(AtomicFile, AFailedWriteInPlaceLeavesTheOldFileWhole) {
    namespace fs = std::filesystem;
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes files of other users";
    enum TFault { SizeLimit, DiskFillsUnderTheContent, DiskFillsUnderTheBackup, WriteOnly };
    const struct {
        const char* what;
        TFault fault;
        bool closedFolder;  // root's, 755: no file can be made beside it
        size_t oldBytes, newBytes;
        const char* reason;  // @ stands for the folder
    } cases[] = {
        {"a file-size limit", SizeLimit, false, 1000, 8192, "File too large"},
        {"a file-size limit below the old content", SizeLimit, false, 6000, 9000, "File too large"},
        {"a disk that fills under the new content", DiskFillsUnderTheContent, false, 16 << 10,
         200 << 10, "No space left on device"},
        {"a disk that fills under the backup", DiskFillsUnderTheBackup, false, 40 << 10, 100,
         "No space left on device"},
        {"a file the member may write but not read", WriteOnly, false, 100, 200,
         "it cannot be read to keep its old content (Permission denied)"},
        {"a file-size limit, in a closed folder", SizeLimit, true, 1000, 8192, "File too large"},
        {"a file-size limit below the old content, in a closed folder", SizeLimit, true, 6000, 9000,
         "File too large"},
        {"a disk that fills, in a closed folder", DiskFillsUnderTheContent, true, 16 << 10,
         200 << 10, "No space left on device"},
        {"a file he may write but not read, in a closed folder", WriteOnly, true, 100, 200,
         "its folder @ cannot be written (Permission denied) and it cannot be read to keep its "
         "old content (Permission denied)"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        fs::permissions(dir.Path(), fs::perms::all);
        const fs::path team = dir / "team";
        fs::create_directories(team);
        const fs::path file = team / "blink.c";
        std::string old;
        for (size_t i = 0; old.size() < c.oldBytes; ++i) old += "line " + std::to_string(i) + "\n";
        old.resize(c.oldBytes);
        // What went wrong with the file, or nothing.
        const auto Looked = [&]() {
            std::string wrong;
            const TFileFacts facts = FactsOf(file);
            if (facts.text != old) wrong += "; the old content was lost: " + Describe(facts);
            if (facts.uid != qeltest::kOwnerId || facts.gid != qeltest::kTeamId)
                wrong += "; the owner was lost: " + Describe(facts);
            if (const std::string left = LeftIn(team, {"blink.c"}); !left.empty())
                wrong += "; left beside it:" + left;
            return wrong;
        };
        const bool small =
            c.fault == DiskFillsUnderTheContent || c.fault == DiskFillsUnderTheBackup;
        const std::string outcome = qeltest::InChildProcess([&]() -> std::string {
            if (small) {
                if (const std::string why = qeltest::MountSmallFileSystem(team, 64 << 10);
                    !why.empty())
                    return "skip: " + why;
            }
            qeltest::MakeTeamFolder(team);
            qeltest::MakeTeamFile(file, old);
            if (c.fault == WriteOnly) ::chmod(file.c_str(), 0620);
            if (c.closedFolder && (::chown(team.c_str(), 0, 0) != 0 || ::chmod(team.c_str(), 0755)))
                return "the folder could not be closed";
            if (!qeltest::BecomeUser(qeltest::kMemberId, qeltest::kTeamId, {qeltest::kTeamId}))
                return "the child could not become the team's member";
            std::string result;
            {
                std::optional<qeltest::TFileSizeLimit> limit;
                if (c.fault == SizeLimit) limit.emplace(4096);
                try {
                    platform::WriteFileAtomically(file, std::string(c.newBytes, 'n'));
                    result = "written";
                } catch (const platform::EFileWriteError& e) {
                    result = e.what();
                }
            }
            // The small file system goes with the child: it is looked at here.
            return small ? result + Looked() : result;
        });
        if (outcome.rfind("skip: ", 0) == 0) {
            std::cout << c.what << ": " << outcome << "\n";
            continue;
        }
        std::string reason = c.reason;
        if (const size_t at = reason.find('@'); at != std::string::npos)
            reason.replace(at, 1, team.string());
        EXPECT_EQ(small ? outcome : outcome + Looked(),
                  "Unable to write to " + file.string() + ": " + reason)
            << c.what;
    }
}

// A file the user may write in a folder he may not (root's, 755) is written
// in place by every replace function, alone, through a link, beside
// another file and with its backup: it keeps its owner, group and mode, and
// nothing is left beside it. A backup that is there is written the same
// way; one that is not cannot be made there, so the file is written
// without it and the writer is told why.
TEST(AtomicFile, AFileTheUserMayWriteInAFolderHeMayNotIsWrittenInPlace) {
    namespace fs = std::filesystem;
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes folders of another user";
    enum TWay { Alone, ThroughLink, Together, WithOldBackup, WithoutBackup };
    const struct {
        const char* what;
        TWay way;
        const char* content;
    } cases[] = {
        {"longer", Alone, "int main(void) { for (;;); }\n"},
        {"shorter", Alone, "[a]\n"},
        {"through a link from a folder of his", ThroughLink, "linked"},
        {"with another file of that folder", Together, "together"},
        {"over the backup that is there", WithOldBackup, "saved"},
        {"where no backup can be made", WithoutBackup, "saved alone"},
    };
    const std::string old = "old content of the file\n";
    for (const auto& c : cases) {
        TempDir dir;
        fs::permissions(dir.Path(), fs::perms(0755));
        const fs::path closed = dir / "closed";
        fs::create_directories(closed);
        ::chmod(closed.c_str(), 0755);
        const fs::path file = closed / "blink.c";
        const TFileFacts was{qeltest::kOtherId, qeltest::kOtherId, 0644, old};
        const auto make = [](const fs::path& f, const std::string& text) {
            qeltest::WriteText(f, text);
            ::chown(f.c_str(), qeltest::kOtherId, qeltest::kOtherId);
            ::chmod(f.c_str(), 0644);
        };
        make(file, old);
        std::vector<std::string> names = {"blink.c"};
        if (c.way == Together) make(closed / "blink.h", "old h"), names.push_back("blink.h");
        if (c.way == WithOldBackup)
            make(closed / "blink.bak", "older"), names.push_back("blink.bak");
        const fs::path mine = dir / "mine";
        fs::create_directories(mine);
        qeltest::GiveToOtherUser(mine);
        fs::create_symlink(file, mine / "link.c");
        std::string told;
        const std::string outcome = qeltest::AsOtherUser([&]() -> std::string {
            std::string result;
            try {
                if (!platform::CanWriteFileAtomically(file)) return "may not write";
                switch (c.way) {
                    case Alone:
                        platform::WriteFileAtomically(file, c.content);
                        break;
                    case ThroughLink:
                        platform::WriteFileAtomically(mine / "link.c", c.content);
                        break;
                    case Together:
                        platform::WriteFilesAtomically(
                            {{file, c.content}, {closed / "blink.h", "h"}});
                        break;
                    case WithOldBackup:
                    case WithoutBackup:
                        result =
                            platform::WriteFileKeepingBackup(file, c.content, closed / "blink.bak")
                                .unkept;
                        break;
                }
            } catch (const platform::EFileWriteError& e) {
                return e.what();
            }
            return result;
        });
        EXPECT_EQ(outcome, c.way == WithoutBackup ? "its folder " + closed.string() +
                                                        " cannot be written (Permission denied)"
                                                  : "")
            << c.what;
        TFileFacts expected = was;
        expected.text = c.content;
        EXPECT_EQ(FactsOf(file), expected) << c.what << ": " << Describe(FactsOf(file));
        EXPECT_EQ(LeftIn(closed, names), "") << c.what << ": left beside it";
        EXPECT_TRUE(fs::is_symlink(mine / "link.c")) << c.what;
        if (c.way == Together) {
            EXPECT_EQ(qeltest::ReadText(closed / "blink.h"), "h") << c.what;
        }
        if (c.way == WithOldBackup) {
            expected.text = old;
            EXPECT_EQ(FactsOf(closed / "blink.bak"), expected) << c.what;
        }
    }
}

// A save with a backup that fails (a file-size limit) leaves the file and
// its older backup as they were on every road the two take: written in
// place by a member of their group (a backup of the owner's, in place too,
// or of the member's own, renamed), or in a folder the user may not write
// (both in place, held in memory); and files written together stay as they
// were, the one written before the failure put back.
TEST(AtomicFile, AFailedWriteLeavesTheFileAndItsOlderBackupAsTheyWere) {
    namespace fs = std::filesystem;
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes files of other users";
    enum TRoad { TeamBackupOfTheOwner, TeamBackupOfTheMember, ClosedFolder, Together };
    const struct {
        const char* what;
        TRoad road;
    } cases[] = {
        {"in a team folder, the owner's backup", TeamBackupOfTheOwner},
        {"in a team folder, the member's own backup", TeamBackupOfTheMember},
        {"in a folder he may not write", ClosedFolder},
        {"the files written together", Together},
    };
    const std::string old(600, 'o'), older = "OLDER BAK CONTENT";
    for (const auto& c : cases) {
        TempDir dir;
        fs::permissions(dir.Path(), fs::perms::all);
        const fs::path team = dir / "team";
        qeltest::MakeTeamFolder(team);
        const fs::path file = team / "big.c",
                       second = team / (c.road == Together ? "a.h" : "big.bak");
        qeltest::MakeTeamFile(file, old);
        qeltest::MakeTeamFile(second, older);
        if (c.road == TeamBackupOfTheMember)
            ::chown(second.c_str(), qeltest::kMemberId, qeltest::kTeamId);
        if (c.road == ClosedFolder) {
            ::chown(team.c_str(), 0, 0);
            ::chmod(team.c_str(), 0755);
        }
        const std::map<std::string, TFileFacts> before = {{"big.c", FactsOf(file)},
                                                          {second.filename(), FactsOf(second)}};
        const std::string outcome = qeltest::AsTeamMember([&]() -> std::string {
            qeltest::TFileSizeLimit limit(1024);
            try {
                if (c.road == Together)
                    platform::WriteFilesAtomically({{second, "h"}, {file, std::string(1100, 'n')}});
                else
                    platform::WriteFileKeepingBackup(file, std::string(1100, 'n'), second);
            } catch (const platform::EFileWriteError& e) {
                return e.what();
            }
            return "written";
        });
        EXPECT_EQ(outcome, "Unable to write to " + file.string() + ": File too large") << c.what;
        for (const auto& [name, facts] : before)
            EXPECT_EQ(FactsOf(team / name), facts)
                << c.what << ": " << name << " is " << Describe(FactsOf(team / name));
        EXPECT_EQ(LeftIn(team, {"big.c", second.filename()}), "") << c.what << ": left beside it";
    }
}

// A write in place cut short by the program's end (killed part way) leaves
// the file torn and its old content in a backup beside it: the next write
// of the file, by whichever road, is refused with where that backup is,
// and leaves both as they are; once the user has removed it, the file is
// written again. Other files of the folder are written as ever.
TEST(AtomicFile, AWriteInPlaceCutShortIsToldByTheNextWrite) {
    namespace fs = std::filesystem;
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes files of other users";
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms::all);
    const fs::path team = dir / "team";
    qeltest::MakeTeamFolder(team);
    const fs::path file = team / "blink.c", backup = team / ".blink.c.old-content";
    const std::string old(3000, 'o');
    qeltest::MakeTeamFile(file, old);
    qeltest::MakeTeamFile(team / "other.c", "other");
    // Killed as the write passes the file-size limit: at that point exactly.
    const std::string killed = qeltest::AsTeamMember([&]() -> std::string {
        const rlimit small{4096, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &small);
        std::signal(SIGXFSZ, [](int) { ::kill(::getpid(), SIGKILL); });
        platform::WriteFileAtomically(file, std::string(8192, 'n'));
        return "written";
    });
    ASSERT_EQ(killed, "the child ended by signal 9");
    const std::string torn = qeltest::ReadText(file);
    ASSERT_EQ(torn, std::string(4096, 'n')) << "the write was not cut where it was meant to be";
    ASSERT_EQ(qeltest::ReadText(backup), old);
    const std::string told = "Unable to write to " + file.string() +
                             ": a write of it was cut short, and what it held before is kept in " +
                             backup.string() + " (remove that file to write it again)";
    const auto write = [&](const fs::path& f) {
        return [f]() -> std::string {
            try {
                platform::WriteFileAtomically(f, "new");
            } catch (const platform::EFileWriteError& e) {
                return e.what();
            }
            return "written";
        };
    };
    // Checks made before a write (a burn's counter, before the chip) say so.
    EXPECT_EQ(platform::FileWriteRefusal(file), told.substr(told.find(": ") + 2));
    EXPECT_EQ(qeltest::AsTeamMember(write(file)), told) << "by its group's member";
    EXPECT_EQ(write(file)(), told) << "by root";
    EXPECT_EQ(qeltest::ReadText(file), torn);
    EXPECT_EQ(qeltest::ReadText(backup), old);
    EXPECT_EQ(qeltest::AsTeamMember(write(team / "other.c")), "written");
    fs::remove(backup);
    EXPECT_EQ(qeltest::AsTeamMember(write(file)), "written");
    EXPECT_EQ(FactsOf(file), (TFileFacts{qeltest::kOwnerId, qeltest::kTeamId, 0664, "new"}));
    EXPECT_EQ(LeftIn(team, {"blink.c", "other.c"}), "");
}

// A write cut short names its own reason, not that of a call made after it
// (a new file was told "No such file or directory"), and leaves the old
// content whole and no temporary file.
TEST(AtomicFile, AWriteCutShortNamesItsOwnReason) {
    namespace fs = std::filesystem;
    TempDir dir;
    qeltest::WriteText(dir / "old.c", "old");
    const std::string big(4096, 'x');
    for (const char* name : {"old.c", "new.c"}) {
        std::string what;
        {
            qeltest::TFileSizeLimit limit(1024);
            try {
                platform::WriteFilesAtomically({{dir / "first.h", "h"}, {dir / name, big}});
            } catch (const platform::EFileWriteError& e) {
                what = e.what();
            }
        }
        EXPECT_EQ(what, "Unable to write to " + (dir / name).string() + ": File too large");
        EXPECT_EQ(qeltest::ReadText(dir / "old.c"), "old");
        EXPECT_EQ(EntriesIn(dir.Path()), 1u) << name << ": only the old file is left";
    }
}

// On a file system that fills up the reason is the system's own.
TEST(AtomicFile, AFullDiskIsToldAsSuch) {
    namespace fs = std::filesystem;
    TempDir dir;
    fs::create_directory(dir / "small");
    const fs::path file = dir / "small" / "big.c";
    const std::string outcome = qeltest::InChildProcess([&]() -> std::string {
        if (const std::string why = qeltest::MountSmallFileSystem(dir / "small", 64 << 10);
            !why.empty())
            return "skip: " + why;
        try {
            platform::WriteFileAtomically(file, std::string(256 << 10, 'x'));
        } catch (const platform::EFileWriteError& e) {
            return EntriesIn(dir / "small") == 0 ? e.what() : "a temporary file is left";
        }
        return "written";
    });
    if (outcome.rfind("skip: ", 0) == 0) GTEST_SKIP() << outcome.substr(6);
    EXPECT_EQ(outcome, "Unable to write to " + file.string() + ": No space left on device");
}

// A file the user may not write, as in an install that belongs to another
// user, is refused with the file's name and the reason, and nothing is
// left behind; one he may write and read in a folder he may not is written
// (in place), keeping its owner.
TEST(AtomicFile, AFileTheUserMayNotWriteIsRefusedWithItsReason) {
    namespace fs = std::filesystem;
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    const struct {
        const char* what;
        const char* file;
        bool exists, fileReadOnly, folderReadOnly, unreadable;
        const char* reason;  // nullptr: written; @ stands for the folder
    } cases[] = {
        {"read-only file", "a/file.ini", true, true, false, false, ": the file is read-only"},
        {"writable file in a read-only folder", "b/file.ini", true, false, true, false, nullptr},
        {"writable file it may not read in a read-only folder", "e/file.ini", true, false, true,
         true,
         ": its folder @ cannot be written (Permission denied) and it cannot be read to keep its "
         "old content (Permission denied)"},
        {"new file in a read-only folder", "c/file.ini", false, false, true, false,
         ": Permission denied"},
        {"new file in a writable folder", "d/file.ini", false, false, false, false, nullptr},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / c.file;
        fs::create_directories(file.parent_path());
        if (c.exists) qeltest::WriteText(file, "old");
        qeltest::GiveToOtherUser(file.parent_path());
        if (c.fileReadOnly) fs::permissions(file, qeltest::kAllWrite, fs::perm_options::remove);
        if (c.unreadable) fs::permissions(file, fs::perms(0200));
        if (c.folderReadOnly)
            fs::permissions(file.parent_path(), qeltest::kAllWrite, fs::perm_options::remove);
        const std::string outcome = qeltest::AsOtherUser([&]() -> std::string {
            const bool may = platform::CanWriteFileAtomically(file);
            try {
                platform::WriteFileAtomically(file, "new");
            } catch (const platform::EFileWriteError& e) {
                return std::string(may ? "may write, " : "") + e.what();
            }
            return may ? "" : "may not write, but wrote";
        });
        fs::permissions(file.parent_path(), fs::perms::owner_all, fs::perm_options::add);
        struct stat st {};
        if (c.reason == nullptr) {
            EXPECT_EQ(outcome, "") << c.what;
            EXPECT_EQ(qeltest::ReadText(file), "new") << c.what;
            EXPECT_EQ(EntriesIn(file.parent_path()), 1u) << c.what << ": a file is left beside it";
            ASSERT_EQ(::stat(file.c_str(), &st), 0) << c.what;
            if (qeltest::RunsAsRoot()) {
                EXPECT_EQ(st.st_uid, qeltest::kOtherId) << c.what;
            }
        } else {
            std::string reason = c.reason;
            if (const size_t at = reason.find('@'); at != std::string::npos)
                reason.replace(at, 1, file.parent_path().string());
            EXPECT_EQ(outcome, "Unable to write to " + file.string() + reason) << c.what;
            if (c.unreadable) fs::permissions(file, fs::perms::owner_read, fs::perm_options::add);
            EXPECT_EQ(qeltest::ReadText(file), c.exists ? "old" : "") << c.what;
            EXPECT_EQ(EntriesIn(file.parent_path()), c.exists ? 1u : 0u)
                << c.what << ": a temporary file is left";
        }
    }
}

// A write through a link lands at the link's end: a link that points
// nowhere is refused when no file can be made there, with the system's
// reason, as is a path that cannot be looked at.
TEST(AtomicFile, WhyAWriteThroughALinkOrAPathCannotLand) {
    namespace fs = std::filesystem;
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    fs::create_directories(dir / "theirs");
    fs::create_directories(dir / "mine");
    qeltest::WriteText(dir / "plain.txt", "");
    fs::create_symlink("/nonexistent-qeltest/dir/x.hex", dir / "nowhere.hex");
    fs::create_symlink(dir / "theirs" / "x.hex", dir / "theirs.hex");
    fs::create_symlink(dir / "mine" / "x.hex", dir / "mine.hex");
    fs::create_symlink("loop2.hex", dir / "loop1.hex");
    fs::create_symlink("loop1.hex", dir / "loop2.hex");
    qeltest::GiveToOtherUser(dir / "mine");
    fs::permissions(dir / "theirs", fs::perms(0555));
    const struct {
        const char* name;
        std::string reason;
    } cases[] = {
        {"nowhere.hex", "No such file or directory"},
        {"theirs.hex", "Permission denied"},
        {"mine.hex", ""},
        {"plain.txt/x.hex", "Not a directory"},
        {"loop1.hex", "Too many levels of symbolic links"},
        {"new.hex", ""},
    };
    for (const auto& c : cases) {
        // Permissions bind root only as another user.
        const std::string outcome = qeltest::AsOtherUser([&]() -> std::string {
            const std::string why =
                platform::FileWriteRefusal(dir / c.name, platform::TReadOnlyRule::Access);
            return why == c.reason ? "" : "the reason is \"" + why + "\"";
        });
        EXPECT_EQ(outcome, "") << c.name;
    }
}

}  // namespace
