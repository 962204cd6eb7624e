/*
 * Checks how pc_dirs finds the install tree and the files in it. ResetForTest restarts discovery
 * as if the program ran from a given executable path. From that path the module finds the base
 * folder, caches the named folders and the chosen settings file until the next reset, and answers
 * paths for the device database, debugger libraries, profiles, headers, drivers and examples.
 * Tests build trees in TempDir folders and steer HOME and XDG_STATE_HOME with ScopedEnv, and one
 * test runs as another user to test write permissions.
 */
#include "common/pc_dirs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/filelimit.h"
#include "platform/inifile.h"
#include "tests/support/bigfile.h"
#include "tests/support/otheruser.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;
using qeltest::ScopedEnv;
using qeltest::TempDir;

namespace {

// A temporary install tree; the module derives its base from a pretended
// executable inside it.
class PcDirsTest : public ::testing::Test {
 protected:
    // An empty path clears the cached discovery, so the next test starts unset.
    void TearDown() override { pc_dirs::ResetForTest(""); }

    // Base paths in these tests end in "/", the form the module returns.
    std::string Root() const { return tmp_.Path().string() + "/"; }
    void MakeDir(const std::string& rel) { fs::create_directories(tmp_ / rel); }
    void Touch(const std::string& rel, const std::string& text = "x") {
        qeltest::WriteText(tmp_ / rel, text);
    }
    // Every answer below depends on the executable path set here, not on where the process really
    // runs from.
    void RunFrom(const std::string& relExe) { pc_dirs::ResetForTest(Root() + relExe); }

    TempDir tmp_;
};

TEST_F(PcDirsTest, BaseIsTheFirstFolderUpwardsThatHoldsDll) {
    struct Case {
        std::vector<std::string> dirs;
        std::string exe, base;
    } cases[] = {
        {{"X/dll", "X/bin"}, "X/bin/qel", "X/"},
        {{"X/dll", "X/bin/dll"}, "X/bin/qel", "X/bin/"},
        // No dll anywhere: the grandparent is taken without a test.
        {{"X/a/b"}, "X/a/b/qel", "X/"},
        {{"X/dll", "X/a/b"}, "X/a/b/qel", "X/"},
    };
    // The base is the nearest folder, starting from the executable's own, that holds dll/. In the
    // first case X/bin has none, so X/ is taken; in the second, X/bin/dll wins over X/dll. The
    // last case walks two levels up to X/, the same answer the third case's fallback gives.
    for (const auto& c : cases) {
        TempDir t;
        for (const auto& d : c.dirs) fs::create_directories(t / d);
        pc_dirs::ResetForTest(t.Path().string() + "/" + c.exe);
        EXPECT_EQ(pc_dirs::BaseDir(), t.Path().string() + "/" + c.base) << c.exe;
        EXPECT_EQ(pc_dirs::DllDir(), pc_dirs::BaseDir() + "dll/");
        // DllDir and DebuggerProfilesDir are the base plus a fixed folder name, here in a base
        // this test may write.
        EXPECT_EQ(pc_dirs::DebuggerProfilesDir(), pc_dirs::BaseDir() + "Debugger Profiles/");
    }
}

TEST_F(PcDirsTest, NamedFoldersFallBackAndTheFallbackIsKept) {
    MakeDir("dll");
    MakeDir("ide");
    MakeDir("zorvu");
    // Running from ide/qel still finds the base one level up, because ide/ holds no dll/.
    RunFrom("ide/qel");
    EXPECT_EQ(pc_dirs::BaseDir(), Root());
    EXPECT_EQ(pc_dirs::IdeDir(), Root() + "ide/");
    EXPECT_EQ(pc_dirs::CompilerDir(), Root() + "zorvu/");
    // A missing utils/ falls back to the base itself, a missing watch/ falls back to dll/, and
    // each folder in the loop below falls back to the base.
    EXPECT_EQ(pc_dirs::UtilsDir(), Root());
    EXPECT_EQ(pc_dirs::WatchDir(), Root() + "dll/");
    for (auto f : {pc_dirs::ZuvcDir, pc_dirs::SuloDir, pc_dirs::IcdDir, pc_dirs::VorkaDir,
                   pc_dirs::DownloadDir})
        EXPECT_EQ(f(), Root());
    // Folders made after the first answer are not seen by this process.
    MakeDir("utils");
    MakeDir("watch");
    EXPECT_EQ(pc_dirs::UtilsDir(), Root());
    EXPECT_EQ(pc_dirs::WatchDir(), Root() + "dll/");
    // DeviceDbPath uses the cached utils folder, so it names the base's devices.dat even though
    // utils/ now exists.
    EXPECT_EQ(pc_dirs::DeviceDbPath(false), Root() + "devices.dat");
    // A reset looks again and picks up both new folders.
    pc_dirs::ResetForTest(Root() + "ide/qel");
    EXPECT_EQ(pc_dirs::UtilsDir(), Root() + "utils/");
    EXPECT_EQ(pc_dirs::WatchDir(), Root() + "watch/");
}

// One answer to where the chip headers, the drivers and the examples lie,
// in the base's own letter case: its FH/ and FE/ when it holds them, else
// devices/, drivers/ and examples/, whether or not they are there yet.
TEST_F(PcDirsTest, HeadersDriversAndExamplesHaveOneFolderEach) {
    struct Case {
        std::vector<std::string> dirs;
        std::string devices, drivers, examples;
    } cases[] = {
        {{}, "devices/", "drivers/", "examples/"},
        {{"devices", "drivers"}, "devices/", "drivers/", "examples/"},
        {{"FH"}, "FH/", "drivers/", "examples/"},
        {{"FE"}, "devices/", "FE/", "FE/"},
        // Another letter case is another folder here.
        {{"Devices", "Drivers"}, "devices/", "drivers/", "examples/"},
    };
    // FE/ serves both drivers and examples when present, while FH/ serves only headers. Names are
    // compared exactly, so Devices/ and Drivers/ are passed over and the lower-case names are
    // used.
    for (const auto& c : cases) {
        TempDir t;
        for (const auto& d : c.dirs) fs::create_directories(t / d);
        const std::string base = t.Path().string() + "/";
        SCOPED_TRACE(testing::PrintToString(c.dirs));
        EXPECT_EQ(pc_dirs::DevicesDir(base), base + c.devices);
        EXPECT_EQ(pc_dirs::DriversDir(base), base + c.drivers);
        EXPECT_EQ(pc_dirs::ExamplesDir(base), base + c.examples);
        // The include list is the headers folder, then the drivers folder, joined by ";".
        EXPECT_EQ(pc_dirs::DefaultIncludeDirs(base), base + c.devices + ";" + base + c.drivers);
    }
}

TEST_F(PcDirsTest, DeviceDbPathPrefersAStrictlyNewerPatch) {
    MakeDir("dll");
    MakeDir("utils");
    RunFrom("qel");
    const std::string main = Root() + "utils/devices.dat", patch = Root() + "utils/devicesp.dat";
    // With neither file present, the main file's name is still returned.
    EXPECT_EQ(pc_dirs::DeviceDbPath(true), main) << "neither file";
    Touch("utils/devicesp.dat");
    // When only the patch exists, DeviceDbPath(true) takes it; DeviceDbPath(false) never considers
    // the patch.
    EXPECT_EQ(pc_dirs::DeviceDbPath(true), patch) << "only the patch";
    EXPECT_EQ(pc_dirs::DeviceDbPath(false), main);
    Touch("utils/devices.dat");
    auto t = fs::last_write_time(main);
    // Giving the patch the main file's exact time shows that a tie keeps the main file; only a
    // strictly later patch wins.
    fs::last_write_time(patch, t);
    EXPECT_EQ(pc_dirs::DeviceDbPath(true), main) << "equal age";
    fs::last_write_time(patch, t + std::chrono::seconds(5));
    EXPECT_EQ(pc_dirs::DeviceDbPath(true), patch) << "newer patch";
    fs::last_write_time(main, t + std::chrono::seconds(10));
    EXPECT_EQ(pc_dirs::DeviceDbPath(true), main) << "newer main";
}

TEST_F(PcDirsTest, DebuggerListTakesSoFilesOfTheThreeFoldersInOrder) {
    MakeDir("dll");
    Touch("dll/zuvusb.so");
    Touch("dll/notes.txt");
    RunFrom("qel");
    std::vector<std::string> list{"stale"};
    // The list is replaced, not appended to; without a debuggers/ folder, only .so files directly
    // in dll/ are taken.
    pc_dirs::ListDebuggerDlls(list);
    EXPECT_EQ(list, std::vector<std::string>{Root() + "dll/zuvusb.so"});

    Touch("debuggers/SIMDLL/sim.so");
    Touch("debuggers/ZUVUSB/zuvusb.SO");
    Touch("debuggers/ZUVICD/zuvicd.so");
    Touch("debuggers/ZUVICD/.hidden.so");
    Touch("debuggers/ZUVICD/readme.txt");
    MakeDir("debuggers/ZUVICD/folder.so");
    // Once debuggers/ exists, dll/ is no longer searched. Subfolders come in the fixed order
    // ZUVICD, ZUVUSB, SIMDLL, which is not alphabetical. The .so match ignores letter case, and
    // hidden files, other extensions and folders named like libraries are left out.
    pc_dirs::ListDebuggerDlls(list);
    EXPECT_EQ(list, (std::vector<std::string>{Root() + "debuggers/ZUVICD/zuvicd.so",
                                              Root() + "debuggers/ZUVUSB/zuvusb.SO",
                                              Root() + "debuggers/SIMDLL/sim.so"}));
}

TEST_F(PcDirsTest, DriverLibraryLiesInItsOwnDebuggersFolderElseInDll) {
    MakeDir("dll");
    RunFrom("qel");
    // Without debuggers/, the library is dll/<name>.so.
    EXPECT_EQ(pc_dirs::DebuggerDllPath("zuvusb"), Root() + "dll/zuvusb.so")
        << "no debuggers folder";
    MakeDir("debuggers");
    // The folder is tested at every call; the name keeps its letters.
    EXPECT_EQ(pc_dirs::DebuggerDllPath("zuvicd"), Root() + "debuggers/ZUVICD/zuvicd.so");
    // The subfolder is the name in capitals while the file keeps the caller's letters, so "ZuvUsb"
    // gives ZUVUSB/ZuvUsb.so.
    EXPECT_EQ(pc_dirs::DebuggerDllPath("ZuvUsb"), Root() + "debuggers/ZUVUSB/ZuvUsb.so");
}

// Profiles are saved where the user may write: in the base's folder, or
// in his state folder when the base belongs to another user.
TEST_F(PcDirsTest, DebuggerProfilesLieWhereTheUserMayWrite) {
    struct Case {
        const char* what;
        bool baseReadOnly, folderInBase;
        bool inBase;
    } cases[] = {
        {"writable base", false, false, true},
        {"read-only base", true, false, false},
        {"writable folder in a read-only base", true, true, true},
    };
    for (const auto& c : cases) {
        qeltest::TempDir t;
        // Others get read and search rights on the temporary folder so that the other user can
        // reach base and state inside it.
        fs::permissions(t.Path(), fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
        const fs::path base = t / "base";
        fs::create_directories(base / "dll");
        if (c.folderInBase) fs::create_directories(base / "Debugger Profiles");
        fs::create_directories(t / "state");
        qeltest::GiveToOtherUser(t.Path());
        if (c.baseReadOnly) {
            qeltest::MakeReadOnlyTree(base);
            if (c.folderInBase) {
                // Only the profiles folder gets write back, so the lookup has to test that folder
                // itself, not just the base.
                fs::permissions(base / "Debugger Profiles", fs::perms::owner_write,
                                fs::perm_options::add);
            }
        }
        ScopedEnv state("XDG_STATE_HOME", (t / "state").string());
        const std::string expected = c.inBase ? (base / "Debugger Profiles").string() + "/"
                                              : (t / "state/qel/Debugger Profiles").string() + "/";
        // The lambda returns a message on failure and "" on success, so the whole outcome is
        // checked here with one comparison. When the state folder is chosen, it must also have
        // been created.
        EXPECT_EQ(qeltest::AsOtherUser([&]() -> std::string {
                      pc_dirs::ResetForTest((base / "qel").string());
                      const std::string dir = pc_dirs::DebuggerProfilesDir();
                      if (dir != expected) return "the profiles lie in " + dir;
                      if (!c.inBase && !fs::is_directory(dir)) return dir + " was not made";
                      return "";
                  }),
                  "")
            << c.what;
        // Write permission is given back to base and dll/ so the temporary tree can be removed
        // when t ends.
        fs::permissions(base, fs::perms::owner_write, fs::perm_options::add);
        fs::permissions(base / "dll", fs::perms::owner_write, fs::perm_options::add);
    }
}

class PcDirsIniTest : public PcDirsTest {
 protected:
    // Every ini test starts from a base with dll/, a compiler folder zorvu/ that holds the shared
    // qel.ini, and an empty home.
    void SetUp() override {
        MakeDir("dll");
        MakeDir("zorvu");
        MakeDir("home");
        RunFrom("qel");
    }
    std::string Home() const { return Root() + "home/"; }
    std::string Shared() const { return Root() + "zorvu/qel.ini"; }
    // Members are built before SetUp runs, so HOME and XDG_STATE_HOME already point into the
    // temporary tree when RunFrom runs.
    ScopedEnv home_{"HOME", (tmp_ / "home").string()};
    ScopedEnv state_{"XDG_STATE_HOME", (tmp_ / "state").string()};
};

TEST_F(PcDirsIniTest, SharedFileIsTheDefaultAndOwnCopyNeedsUserini) {
    // With no own copy in HOME, the shared file in the compiler folder is used.
    EXPECT_EQ(pc_dirs::IniFilePath(), Shared());

    // userini=0 under [qelform] in the own copy sends the module back to the shared file; the
    // reset makes it look again.
    Touch("home/qel.ini", "[qelform]\r\nuserini=0\r\n");
    pc_dirs::ResetForTest(Root() + "qel");
    EXPECT_EQ(pc_dirs::IniFilePath(), Shared()) << "userini false";

    Touch("home/qel.ini", "[other]\r\nx=1\r\n");
    pc_dirs::ResetForTest(Root() + "qel");
    EXPECT_EQ(pc_dirs::IniFilePath(), Home() + "qel.ini") << "userini defaults to true";
    // The answer is cached even when the file goes away.
    fs::remove(tmp_ / "home/qel.ini");
    EXPECT_EQ(pc_dirs::IniFilePath(), Home() + "qel.ini");
}

TEST_F(PcDirsIniTest, WithoutAUsableHomeTheStateFolderStandsInForTheDriveRoot) {
    ScopedEnv noHome("HOME", (tmp_ / "missing").string());
    Touch("state/qel/qel.ini", "[qelform]\r\nuserini=1\r\n");
    // HOME names a missing folder, so the own copy is looked for under XDG_STATE_HOME/qel instead.
    EXPECT_EQ(pc_dirs::IniFilePath(), (tmp_ / "state/qel/qel.ini").string());
}

TEST_F(PcDirsIniTest, SetUserIniCopiesTheSharedFileAndSwitches) {
    Touch("zorvu/qel.ini", "[Editor]\nTabSize=4\n");
    EXPECT_EQ(pc_dirs::IniFilePath(), Shared());
    // Copies the shared file into HOME, adds userini=1 to the copy, and switches IniFilePath at
    // once.
    pc_dirs::SetUserIni(true);
    EXPECT_EQ(pc_dirs::IniFilePath(), Home() + "qel.ini");
    platform::TIniFile own(Home() + "qel.ini");
    EXPECT_EQ(own.ReadInteger("Editor", "TabSize", 0), 4);
    EXPECT_TRUE(own.ReadBool("qelform", "userini", false));

    // Switching back keeps the cached answer until the next start.
    pc_dirs::SetUserIni(false);
    EXPECT_EQ(pc_dirs::IniFilePath(), Home() + "qel.ini");
    // The own file now holds userini=0 while IniFilePath still answers it; only the reset goes
    // back to the shared file.
    EXPECT_FALSE(own.ReadBool("qelform", "userini", true));
    pc_dirs::ResetForTest(Root() + "qel");
    EXPECT_EQ(pc_dirs::IniFilePath(), Shared());
}

TEST_F(PcDirsIniTest, SetUserIniFalseStillCreatesTheOwnCopy) {
    Touch("zorvu/qel.ini", "[Editor]\r\nTabSize=8\r\n");
    EXPECT_EQ(pc_dirs::IniFilePath(), Shared());
    // Turning the option off still writes an own copy with userini=0, while the shared file stays
    // in force.
    pc_dirs::SetUserIni(false);
    EXPECT_EQ(pc_dirs::IniFilePath(), Shared());
    platform::TIniFile own(Home() + "qel.ini");
    EXPECT_EQ(own.ReadInteger("Editor", "TabSize", 0), 8);
    EXPECT_FALSE(own.ReadBool("qelform", "userini", true));
}

TEST_F(PcDirsIniTest, SetUserIniWithoutASharedFileMakesAnOwnFileOfTheKeyAlone) {
    // An install ships no shared qel.ini: its settings read as defaults.
    pc_dirs::SetUserIni(true);
    EXPECT_EQ(pc_dirs::IniFilePath(), Home() + "qel.ini");
    // The own file is written with CRLF line ends and holds the one key.
    EXPECT_EQ(qeltest::ReadText(tmp_ / "home/qel.ini"), "[qelform]\r\nuserini=1\r\n");
}

TEST_F(PcDirsIniTest, SetUserIniReportsASharedFileItCannotRead) {
    MakeDir("zorvu/qel.ini");
    // A folder in the shared file's place cannot be read, so SetUserIni throws EDirsError.
    EXPECT_THROW(pc_dirs::SetUserIni(true), pc_dirs::EDirsError);
    // The answer has turned to the own file even though none was written.
    EXPECT_EQ(pc_dirs::IniFilePath(), Home() + "qel.ini");
    EXPECT_FALSE(fs::exists(tmp_ / "home/qel.ini"));
}

// An install its users cannot write: the shared file in force but not
// writable, the user's own file is taken, made as Specific to User makes
// it. A file without its owner's write bit is read-only to root too.
TEST_F(PcDirsIniTest, AReadOnlySharedFileHandsTheSettingsToTheUsersOwnFile) {
    struct Case {
        const char* what;
        const char* shared;  // nullptr: none
        bool sharedReadOnly;
        const char* own;       // nullptr: none
        const char* ownAfter;  // nullptr: not taken
    } cases[] = {
        {"writable shared file", "[Editor]\r\nTabSize=4\r\n", false, nullptr, nullptr},
        {"no own file", "[Editor]\r\nTabSize=4\r\n", true, nullptr,
         "[Editor]\r\nTabSize=4\r\n[qelform]\r\nuserini=1\r\n"},
        {"own file in force", "[Editor]\r\nTabSize=4\r\n", true, "[Editor]\r\nTabSize=2\r\n",
         nullptr},
        {"own file left for the shared one", "[Editor]\r\nTabSize=4\r\n", true,
         "[qelform]\r\nuserini=0\r\n", "[qelform]\r\nuserini=1\r\n"},
    };
    for (const auto& c : cases) {
        // Each case starts with neither file, so no case inherits another's files.
        fs::remove(tmp_ / "home/qel.ini");
        fs::remove(tmp_ / "zorvu/qel.ini");
        if (c.shared) Touch("zorvu/qel.ini", c.shared);
        if (c.sharedReadOnly)
            fs::permissions(tmp_ / "zorvu/qel.ini", qeltest::kAllWrite, fs::perm_options::remove);
        if (c.own) Touch("home/qel.ini", c.own);
        RunFrom("qel");
        const std::string before = pc_dirs::IniFilePath();
        // SharedIniWritable answers false exactly for the cases whose shared file lost its write
        // bits.
        EXPECT_EQ(pc_dirs::SharedIniWritable(), !c.sharedReadOnly) << c.what;
        // Returns a notice only when it switches to the own file; otherwise it returns "" and
        // leaves the path and the own file as they were.
        const std::string notice = pc_dirs::TakeUserIniWhenSharedIsReadOnly();
        if (c.ownAfter == nullptr) {
            EXPECT_EQ(notice, "") << c.what;
            EXPECT_EQ(pc_dirs::IniFilePath(), before) << c.what;
            // An own file already in force is left byte for byte, and none is made when the shared
            // file is writable.
            EXPECT_EQ(qeltest::ReadText(tmp_ / "home/qel.ini"), c.own ? c.own : "") << c.what;
            continue;
        }
        EXPECT_EQ(notice, "The shared settings file " + Shared() +
                              " cannot be written; your settings are kept in your own file " +
                              Home() + "qel.ini (Options > Specific to User).")
            << c.what;
        EXPECT_EQ(pc_dirs::IniFilePath(), Home() + "qel.ini") << c.what;
        // A new own file is a copy of the shared one plus userini=1. An existing own file that had
        // chosen the shared file only has its key turned to 1 and gains no shared settings.
        EXPECT_EQ(qeltest::ReadText(tmp_ / "home/qel.ini"), c.ownAfter) << c.what;
        // A fresh start finds userini=1 in the own file, keeps it, and gives no second notice.
        RunFrom("qel");
        EXPECT_EQ(pc_dirs::IniFilePath(), Home() + "qel.ini") << c.what << ": the next start";
        EXPECT_EQ(pc_dirs::TakeUserIniWhenSharedIsReadOnly(), "") << c.what << ": said once";
    }
}

TEST_F(PcDirsIniTest, AnOwnFileThatCannotBeMadeLeavesTheSharedFileInForce) {
    Touch("zorvu/qel.ini", "[Editor]\r\nTabSize=4\r\n");
    fs::permissions(tmp_ / "zorvu/qel.ini", qeltest::kAllWrite, fs::perm_options::remove);
    // A folder in the own file's place: no process, root included, makes it.
    MakeDir("home/qel.ini");
    // When the own copy cannot be made, the call throws and the shared path stays in force, even
    // though the shared file is read-only.
    EXPECT_THROW(pc_dirs::TakeUserIniWhenSharedIsReadOnly(), pc_dirs::EDirsError);
    EXPECT_EQ(pc_dirs::IniFilePath(), Shared());
}

// A settings file far too large is refused, not passed over for the shared
// one (that would hide why the user's settings are gone), and never copied.
TEST_F(PcDirsIniTest, ASettingsFileFarTooLargeIsRefusedWhereverItLies) {
    // Makes a sparse file one byte over the limit and returns the message the check should give:
    // 4194305 is kMaxFileBytes + 1, against a limit of 4194304 bytes.
    const auto huge = [](const fs::path& file) {
        qeltest::MakeSparseFile(file, platform::TIniFile::kMaxFileBytes + 1);
        return file.string() +
               " is 4194305 bytes; a settings or project file holds at most "
               "4194304 bytes";
    };
    std::string message = huge(tmp_ / "home/qel.ini");
    // An own copy that is too large makes IniFilePath throw EFileTooLarge instead of falling back
    // to the shared file.
    try {
        pc_dirs::IniFilePath();
        ADD_FAILURE() << "an own copy far too large was taken";
    } catch (const platform::EFileTooLarge& e) {
        EXPECT_EQ(e.what(), message);
    }
    fs::remove(tmp_ / "home/qel.ini");
    message = huge(tmp_ / "zorvu/qel.ini");
    // With no own copy, the oversized shared file throws in the same way.
    EXPECT_THROW(pc_dirs::IniFilePath(), platform::EFileTooLarge);
    try {
        // SetUserIni reports the oversized shared file as EDirsError with the same message and
        // creates no own copy.
        pc_dirs::SetUserIni(true);
        ADD_FAILURE() << "a shared file far too large was copied";
    } catch (const pc_dirs::EDirsError& e) {
        EXPECT_EQ(e.what(), message);
    }
    EXPECT_FALSE(fs::exists(tmp_ / "home/qel.ini"));
}

TEST(PcDirsNames, FileNameFunctionsAcceptEverySeparator) {
    struct Case {
        const char* path;
        const char* bare;
        const char* strip;
        const char* ext;
        const char* noExt;
    } cases[] = {
        {"c:\\a\\b.c", "b", "b.c", "c", "c:\\a\\b"},
        {"c:\\a.b\\c", "c", "c", "", "c:\\a"},
        {"/home/u/proj/motor.pjt", "motor", "motor.pjt", "pjt", "/home/u/proj/motor"},
        {"c:motor.C", "motor", "motor.C", "C", "c:motor"},
        {"plain", "plain", "plain", "", "plain"},
        {"dir/archive.tar.gz", "archive.tar", "archive.tar.gz", "gz", "dir/archive.tar"},
        // The old routines kept ten characters of an extension at most.
        {"x/f.abcdefghijkl", "fjkl", "f.abcdefghijkl", "abcdefghij", "x/f"},
        {"x\\", "", "", "", "x\\"},
    };
    // Backslashes, slashes and a drive colon all end the folder part. In "c:\a.b\c" the dot lies
    // in a folder, so there is no extension; only the last dot counts, so "archive.tar.gz" has the
    // extension gz. A trailing separator leaves empty names, and RemoveExtension then returns the
    // path unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(pc_dirs::BareFileName(c.path), c.bare) << c.path;
        EXPECT_EQ(pc_dirs::StripPath(c.path), c.strip) << c.path;
        EXPECT_EQ(pc_dirs::FileExt(c.path), c.ext) << c.path;
        EXPECT_EQ(pc_dirs::RemoveExtension(c.path), c.noExt) << c.path;
    }
}

}  // namespace
