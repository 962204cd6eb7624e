// End-to-end runs of the zuvc program from an install base of its own (in a
// folder whose name holds a blank and a letter outside ASCII), with the
// stand-in engine as its compilers, a fresh home and no display.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <sstream>

#include "tests/common/dbfixture.h"
#include "tests/support/bigfile.h"
#include "tests/support/orderedpairs.h"
#include "tests/support/otheruser.h"
#include "tests/support/runprogram.h"
#include "tests/support/tempdir.h"

using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

using qeltest::TRun;

// Hidden files a compile set aside and left behind.
std::vector<std::string> HiddenFiles(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".")) names.push_back(entry.path());
    return names;
}

class ZuvcProgram : public ::testing::Test {
 protected:
    ZuvcProgram() {
        const fs::path built = fs::path(QEL_TEST_BASE);
        fs::create_directories(base / "zuvc");
        fs::create_directories(base / "dll");
        fs::create_directories(base / "utils");
        fs::create_directories(work);
        fs::create_directories(home);
        fs::copy_file(built / "zuvc" / "zuvc", base / "zuvc" / "zuvc");
        for (const char* lib : {"calvo.so", "ferix.so", "libqelpump.so"})
            fs::copy_file(built / "dll" / lib, base / "dll" / lib);
    }

    // Runs zuvc in the work folder without a display.
    TRun Zuvc(const std::vector<std::string>& args) {
        std::vector<std::string> argv{(base / "zuvc" / "zuvc").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        TRun run = qeltest::RunProgram(argv, work);
        EXPECT_FALSE(run.timedOut) << run.err;
        return run;
    }

    // Engine calls logged beside a source: one value per call.
    std::vector<std::string> Logged(const std::string& file, const std::string& key) {
        std::vector<std::string> values;
        std::istringstream in(ReadText(work / file));
        for (std::string line; std::getline(in, line);)
            if (line.rfind(key + "=", 0) == 0) values.push_back(line.substr(key.size() + 1));
        return values;
    }

    qeltest::TempDir dir;
    fs::path base = dir / "zuv b\xc3\xa4se";
    fs::path work = dir / "work";
    // The user's folders; the drive root of the outside tools is the state
    // folder's "qel".
    fs::path home = dir / "home";
    fs::path driveRoot = home / ".local" / "state" / "qel";
    qeltest::ScopedEnv homeEnv{"HOME", home.string()};
    qeltest::ScopedEnv stateEnv{"XDG_STATE_HOME", (home / ".local" / "state").string()};
    qeltest::ScopedEnv configEnv{"XDG_CONFIG_HOME", (home / ".config").string()};
};

TEST_F(ZuvcProgram, ACompileWithErrorsWritesTheErrorFileAndEchoesIt) {
    WriteText(work / "m.c", "int main(void) { return x; }\n");
    WriteText(work / "m.engine", "error||1|25|25|12|Undefined identifier   x\n");
    const TRun run = Zuvc({"+ST", "+P5", "m.c"});
    EXPECT_EQ(run.exitCode, 1) << "a compile with errors failed";
    const std::string err = ReadText(work / "m.err");
    EXPECT_NE(err.find("*** Error 12 \"m.c\" Line 1(25,25): Undefined identifier   x\r\n"),
              std::string::npos)
        << err;
    EXPECT_NE(run.err.find("*** Error 12 \"m.c\" Line 1(25,25): Undefined identifier   x"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(work / "m.hex"));
    EXPECT_EQ(Logged("m.enginelog", "OptionBits"), std::vector<std::string>{"0x0080"});

    // The compile driver's own row is echoed too.
    const TRun missing = Zuvc({"+ST", "+FD", "m.c"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err,
              "Error: The selected compiler: \"Klym\" is not installed on this PC\r\n");
}

// Nothing that is not a readable source reaches the engine: the run names
// it as given with the reason, and an error file an earlier run left says
// so instead of that run's result; none is made beside it.
TEST_F(ZuvcProgram, ASourceThatCannotBeReadIsNamedAndNeverReachesTheEngine) {
    fs::create_directories(work / "folder.c");
    WriteText(work / "folder.err", "      0 Errors,  0 Warnings.\r\n");
    const struct {
        const char* name;
        const char* why;
        bool earlierErrorFile;
    } cases[] = {{"nosuch.c", "No such file or directory", false},
                 {"folder.c", "Is a directory", true}};
    for (const auto& c : cases) {
        for (const bool echo : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (echo ? " +ST" : ""));
            const TRun run = echo ? Zuvc({"+ST", c.name}) : Zuvc({c.name});
            EXPECT_EQ(run.exitCode, 1);
            const std::string text =
                std::string("Cannot read the source file ") + c.name + ": " + c.why;
            EXPECT_EQ(run.err, "ZUV C Compiler: " + text + "\n");
            const fs::path errorFile = work / (fs::path(c.name).stem().string() + ".err");
            if (c.earlierErrorFile) {
                EXPECT_EQ(ReadText(errorFile), "Error: " + text + "\r\n");
            } else {
                EXPECT_FALSE(fs::exists(errorFile));
            }
        }
    }
    EXPECT_TRUE(fs::is_empty(work / "folder.c"));
    EXPECT_FALSE(fs::exists(work / "nosuch.enginelog"));
    EXPECT_FALSE(fs::exists(work / "folder.enginelog"));
}

// A disk that fills while the engine writes, as a file-size limit makes it
// (zuvc ignores SIGXFSZ itself): the run fails and names the file and the
// reason, the error file never tells an earlier run's success, and the
// outputs are as an earlier compile left them.
TEST_F(ZuvcProgram, AWriteThatFailsPartwayFailsTheRunAndNamesTheFile) {
    WriteText(work / "m.c", "int main(void) { return 0; }\n");
    const std::string clean = "      0 Errors,  0 Warnings.\r\n";
    const std::string oldHex = ":00000001FF\r\n;old\r\n";
    const struct {
        const char* what;
        rlim_t limit;
        bool echo;
        const char* script;
        std::string failed;     // the file the engine could not write
        std::string errorFile;  // what m.err holds afterwards; empty: it is gone
    } cases[] = {
        {"the symbol file, partway", 128, true, "", "m.sym",
         "Error: Unable to write to m.sym: File too large\r\n      1 Errors,  0 Warnings.\r\n"},
        {"nothing written", 0, false, "", "m.err", ""},
        {"the error row, partway", 20, true, "error||1|25|25|12|Undefined identifier   x\n",
         "m.err", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(work / "m.err", clean);
        WriteText(work / "m.hex", oldHex);
        WriteText(work / "m.engine", c.script);
        std::vector<std::string> argv{(base / "zuvc" / "zuvc").string(), "m.c"};
        if (c.echo) argv.insert(argv.begin() + 1, "+ST");
        const TRun run = qeltest::RunProgramWithFileLimit(argv, work, c.limit);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        const std::string reason = "Unable to write to " + c.failed + ": File too large";
        if (c.echo) {
            EXPECT_NE(run.err.find("Error: " + reason + "\r\n"), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find(clean + "\r\n"), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.err, "ZUV C Compiler: " + reason + "\n");
        }
        if (c.errorFile.empty()) {
            EXPECT_FALSE(fs::exists(work / "m.err")) << ReadText(work / "m.err");
        } else {
            EXPECT_EQ(ReadText(work / "m.err"), c.errorFile);
        }
        // The program an earlier compile left stays; what this one cut short goes.
        EXPECT_EQ(ReadText(work / "m.hex"), oldHex);
        EXPECT_FALSE(fs::exists(work / "m.sym"));
    }
}

// A small ext2 file system mounted for a test, whose stamps are of whole
// seconds (128-byte inodes); mounted stays false where that cannot be done.
struct TWholeSecondFileSystem {
    TWholeSecondFileSystem(const fs::path& image, const fs::path& at) : mountPoint(at) {
        fs::create_directories(at);
        if (!qeltest::RunsAsRoot()) return;
        const auto ok = [](const std::vector<std::string>& argv) {
            return qeltest::RunProgram(argv, fs::temp_directory_path()).exitCode == 0;
        };
        mounted = ok({"truncate", "-s", "4M", image.string()}) &&
                  ok({"mke2fs", "-q", "-F", "-I", "128", "-t", "ext2", image.string()}) &&
                  ok({"mount", "-o", "loop", image.string(), at.string()});
    }
    ~TWholeSecondFileSystem() {
        if (mounted)
            qeltest::RunProgram({"umount", mountPoint.string()}, fs::temp_directory_path());
    }
    fs::path mountPoint;
    bool mounted = false;
};

// On a file system of whole-second stamps an output an earlier compile left
// (even within the second) is told from one this compile wrote, and keeps
// its own time; a COFF asked for from an assembler source is written.
TEST_F(ZuvcProgram, OutputsAreJudgedOnAFileSystemOfWholeSecondStamps) {
    const TWholeSecondFileSystem ext2(dir / "ext2.img", dir / "mnt");
    if (!ext2.mounted) GTEST_SKIP() << "no ext2 file system can be mounted here";
    const fs::path at = ext2.mountPoint;
    const auto zuvc = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv{(base / "zuvc" / "zuvc").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return qeltest::RunProgram(argv, at);
    };
    WriteText(at / "m.c", "int main(void) { return 0; }\n");
    WriteText(at / "m.engine", "");  // the stand-in's script: a clean compile
    WriteText(at / "m.cod", "old");
    const auto oldTime = fs::last_write_time(at / "m.cod") - std::chrono::hours(24);
    fs::last_write_time(at / "m.cod", oldTime);
    const TRun left = zuvc({"m.c"});
    EXPECT_EQ(left.exitCode, 1);
    EXPECT_EQ(left.err, "ZUV C Compiler: The compiler did not write its output file " +
                            (at / "m.cod").string() + ": it is as an earlier compile left it\n");
    EXPECT_EQ(ReadText(at / "m.cod"), "old");
    EXPECT_EQ(fs::last_write_time(at / "m.cod"), oldTime);

    WriteText(at / "m.asm", "\tlist p=16f84a\n\torg 0\nstart\tgoto start\n\tend\n");
    WriteText(at / "m.cof", "old");
    const TRun coff = zuvc({"+DF", "m.asm"});
    EXPECT_EQ(coff.exitCode, 0) << coff.err;
    EXPECT_NE(ReadText(at / "m.cof"), "old");
}

// An output that is a link leads the engine's write to the link's end: a
// folder that is not there, or one the user may not write, is named before
// the engine runs, and the error file an earlier compile left says so; a
// folder that takes the file gets the program.
TEST_F(ZuvcProgram, AnOutputLinkedWhereNoFileCanBeMadeIsRefusedBeforeTheEngine) {
    const auto other = qeltest::OtherUserCommand();
    fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    fs::create_directories(dir / "theirs");
    fs::permissions(dir / "theirs", fs::perms(0555));
    fs::create_directories(dir / "mine");
    WriteText(work / "m.c", "int main(void) { return 0; }\n");
    WriteText(work / "m.engine", "");  // the stand-in's script: a clean compile
    qeltest::GiveToOtherUser(dir / "mine");
    const struct {
        const char* what;
        const char* output;
        fs::path target;
        std::string why;  // empty: compiled
    } cases[] = {
        {"a folder that is not there", "m.hex", "/nonexistent-qeltest/dir/m.hex",
         "No such file or directory"},
        {"a folder of another user", "m.cod", dir / "theirs" / "m.cod", "Permission denied"},
        {"a folder that takes it", "m.hex", dir / "mine" / "m.hex", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!other) GTEST_SKIP() << "no setpriv to run as another user";
        WriteText(work / "m.err", "      0 Errors,  0 Warnings.\r\n");
        fs::remove(work / "m.enginelog");
        fs::create_symlink(c.target, work / c.output);
        qeltest::GiveToOtherUser(work);
        std::vector<std::string> argv = *other;
        argv.push_back((base / "zuvc" / "zuvc").string());
        argv.push_back("m.c");
        const TRun run = qeltest::RunProgram(argv, work);
        if (c.why.empty()) {
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_TRUE(fs::is_symlink(work / c.output));
            EXPECT_EQ(ReadText(c.target), ":00000001FF\r\n");
        } else {
            const std::string text = "The compiler cannot write its output file " +
                                     (work / c.output).string() + ", a link to " +
                                     c.target.string() + ": " + c.why;
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.err, "ZUV C Compiler: " + text + "\n");
            EXPECT_EQ(ReadText(work / "m.err"), "Error: " + text + "\r\n");
            EXPECT_FALSE(fs::exists(work / "m.enginelog")) << "the engine ran";
        }
        fs::remove(work / c.output);
    }
}

// A link reads the units' objects, no source: a good one succeeds; one
// whose object cannot be read is named with the reason as a source is, and
// the error file an earlier link left says so.
TEST_F(ZuvcProgram, ALinkReadsNoSourceAndSucceedsWhenItsProgramIsWritten) {
    WriteText(work / "a.o", "");
    WriteText(work / "b.o", "");
    WriteText(work / "prog.engine", "");  // the stand-in's script: a clean link
    ASSERT_EQ(::mkfifo((work / "p.o").c_str(), 0644), 0);
    const struct {
        const char* objects;
        const char* why;
    } refused[] = {
        {"a.o,nothere.o", "Cannot read the object file nothere.o: No such file or directory"},
        {"p.o,a.o", "p.o is a named pipe, not a file"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.objects);
        WriteText(work / "prog.err", "      0 Errors,  0 Warnings.\r\n");
        const TRun run = Zuvc({"+ST", std::string("LINK=prog.hex=") + c.objects});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, std::string("ZUV C Compiler: ") + c.why + "\n");
        EXPECT_EQ(ReadText(work / "prog.err"), std::string("Error: ") + c.why + "\r\n");
        EXPECT_FALSE(fs::exists(work / "prog.hex"));
    }
    for (const bool echo : {false, true}) {
        SCOPED_TRACE(echo ? "+ST" : "");
        fs::remove(work / "prog.hex");
        const TRun run =
            echo ? Zuvc({"+ST", "LINK=prog.hex=a.o,b.o"}) : Zuvc({"LINK=prog.hex=a.o,b.o"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, echo ? "      0 Errors,  0 Warnings.\r\n" : "");
        EXPECT_TRUE(fs::exists(work / "prog.hex"));
        EXPECT_EQ(ReadText(work / "prog.err"), "      0 Errors,  0 Warnings.\r\n");
    }
    EXPECT_EQ(Logged("prog.enginelog", "OutputMode"),
              (std::vector<std::string>{"Lprog.hex=a.o,b.o", "Lprog.hex=a.o,b.o"}));
}

// The files of a folder as they stand (content and modification time), to
// tell afterwards what a run changed.
std::map<std::string, std::pair<std::string, fs::file_time_type>> FolderState(const fs::path& at) {
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    for (const auto& entry : fs::directory_iterator(at))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = {ReadText(entry.path()),
                                                       fs::last_write_time(entry.path())};
    return files;
}

// A source the stand-in has no image for gets no program: the compile is
// no success, and the error file and standard error name the script.
TEST_F(ZuvcProgram, ACompileThatWritesNoProgramFailsNamingTheScript) {
    WriteText(work / "m.c", "void main(void) {}\n");
    const TRun run = Zuvc({"+ST", "m.c"});
    EXPECT_EQ(run.exitCode, 1);
    // Named as the compile names its source: from the folder it ran in.
    const std::string row =
        "*** Error 3 \"m.c\" Line 1(1,1): The stand-in compiler has no program for this source: "
        "there is no script m.engine";
    EXPECT_EQ(ReadText(work / "m.err"), row + "\r\n      1 Errors,  0 Warnings.\r\n");
    EXPECT_NE(run.err.find(row), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(work / "m.hex"));
}

// A build takes the program of the last compile only when that compile was
// asked for what the build asks: one made for the debugger (+ICD, as Enable
// Debugger compiles), with another debug file or by another compiler is
// compiled again, and the next build then finds it up to date.
TEST_F(ZuvcProgram, ABuildCompilesAgainWhatWasCompiledWithOtherSettings) {
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work);
    const auto compiles = [&] { return Logged("blink.enginelog", "SourcePath").size(); };
    const std::string upToDate = "All files are up to date: nothing needed compiling.";
    struct Case {
        const char* why;
        std::vector<std::string> compile, build;
        bool again;
    } cases[] = {
        {"the debugger's compile, a plain build",
         {"+DF", "+ICD", "blink.c"},
         {"+DF", "BUILD=blink.pjt"},
         true},
        {"the same settings", {"+DF", "blink.c"}, {"+DF", "BUILD=blink.pjt"}, false},
        {"a plain compile, a build for the debugger",
         {"+DF", "blink.c"},
         {"+DF", "+ICD", "BUILD=blink.pjt"},
         true},
        {"another debug file", {"+DF", "blink.c"}, {"BUILD=blink.pjt"}, true},
        {"another compiler than the project's (+FM)",
         {"+DF", "+FH", "blink.c"},
         {"+DF", "BUILD=blink.pjt"},
         true},
        {"the build names another compiler",
         {"+DF", "blink.c"},
         {"+DF", "+FH", "BUILD=blink.pjt"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TRun run = Zuvc(c.compile);
        ASSERT_EQ(run.exitCode, 0) << run.err << ReadText(work / "blink.err");
        const size_t before = compiles();
        for (int build = 1; build <= 2; ++build) {
            SCOPED_TRACE(build);
            run = Zuvc(c.build);
            EXPECT_EQ(run.exitCode, 0) << run.err << ReadText(work / "blink.err");
            const bool compiled = build == 1 && c.again;
            EXPECT_EQ(compiles(), before + (c.again ? 1 : 0));
            EXPECT_EQ(ReadText(work / "blink.err").find(upToDate) == std::string::npos, compiled)
                << ReadText(work / "blink.err");
        }
        const std::string sym = ReadText(work / "blink.sym");
        const bool forDebugger = std::find(c.build.begin(), c.build.end(), "+ICD") != c.build.end();
        EXPECT_NE(sym.find(forDebugger ? "ICD Provisions: Yes" : "ICD Provisions: No"),
                  std::string::npos)
            << sym;
    }
}

// The outputs a build of blink asks for with these options (the stand-in
// writes a debug file for standard and expanded COD and COFF).
std::vector<std::string> AskedOutputs(const std::string& base,
                                      const std::vector<std::string>& args) {
    const auto has = [&](const char* option) {
        return std::find(args.begin(), args.end(), option) != args.end();
    };
    std::vector<std::string> files{base + ".hex", base + ".lst", base + ".sym", base + ".made"};
    if (has("+DS") || has("+DC")) files.push_back(base + ".cod");
    if (has("+DF")) files.push_back(base + ".cof");
    if (has("+T")) files.push_back(base + ".tre");
    return files;
}

// The judgement of BUILD=, held in one table of settings: each row changes
// what reaches the compile as a user changes it on the command line and
// builds (the unit is compiled again, and every output the build asks for
// is there and new), then builds again with the same settings (up to date,
// nothing compiled). The rows run in order on the example project, each
// from the settings of the row before.
class ZuvcBuildSettings : public ZuvcProgram {
 protected:
    struct Row {
        Row(std::string w, std::vector<std::string> a, bool c = true, std::string e = {},
            std::string g = {})
            : why(std::move(w)),
              args(std::move(a)),
              compiles(c),
              edit(std::move(e)),
              gone(std::move(g)) {}
        std::string why;
        std::vector<std::string> args;  // besides BUILD=
        bool compiles;
        std::string edit;  // a line added to blink.c first
        std::string gone;  // an output removed first
    };

    ZuvcBuildSettings() { fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work); }

    void Check(const std::vector<Row>& rows) {
        const auto compiles = [&] { return Logged("blink.enginelog", "SourcePath").size(); };
        const std::string upToDate = "All files are up to date: nothing needed compiling.";
        for (const Row& row : rows) {
            SCOPED_TRACE(row.why);
            if (!row.edit.empty())
                WriteText(work / "blink.c", ReadText(work / "blink.c") + row.edit);
            if (!row.gone.empty()) {
                ASSERT_TRUE(fs::remove(work / row.gone)) << row.gone;
            }
            std::map<std::string, fs::file_time_type> before;
            for (const auto& file : AskedOutputs("blink", row.args))
                if (fs::exists(work / file)) before[file] = fs::last_write_time(work / file);
            std::vector<std::string> args = row.args;
            args.push_back("BUILD=blink.pjt");
            const size_t was = compiles();
            TRun run = Zuvc(args);
            ASSERT_EQ(run.exitCode, 0) << run.err << ReadText(work / "blink.err");
            EXPECT_EQ(compiles(), was + (row.compiles ? 1 : 0));
            EXPECT_EQ(ReadText(work / "blink.err").find(upToDate) == std::string::npos,
                      row.compiles)
                << ReadText(work / "blink.err");
            for (const auto& file : AskedOutputs("blink", row.args)) {
                ASSERT_TRUE(fs::exists(work / file)) << file;
                if (row.compiles && before.count(file)) {
                    EXPECT_GT(fs::last_write_time(work / file), before[file]) << file << " is old";
                }
            }
            // Again: nothing to compile.
            run = Zuvc(args);
            ASSERT_EQ(run.exitCode, 0) << run.err << ReadText(work / "blink.err");
            EXPECT_EQ(compiles(), was + (row.compiles ? 1 : 0)) << "compiled on the second build";
            EXPECT_NE(ReadText(work / "blink.err").find(upToDate), std::string::npos)
                << ReadText(work / "blink.err");
            // What was asked reached the engine.
            const bool icd = std::find(args.begin(), args.end(), "+ICD") != args.end();
            const auto bits = Logged("blink.enginelog", "OptionBits");
            ASSERT_FALSE(bits.empty());
            EXPECT_EQ(std::stoul(bits.back(), nullptr, 16) & 0x40u, icd ? 0x40u : 0u);
        }
    }
};

// Every debug file kind to each other: -D, +DS, +DM, +DC, +DF, +D6, on a
// walk that takes each step once, in three parts that run apart.
class ZuvcDebugFileKinds : public ZuvcBuildSettings, public ::testing::WithParamInterface<int> {};

TEST_P(ZuvcDebugFileKinds, EachToEachOtherIsCompiledAgain) {
    const std::vector<std::string> kinds = {"-D", "+DS", "+DM", "+DC", "+DF", "+D6"};
    const std::vector<int> walk = qeltest::EveryOrderedPair(static_cast<int>(kinds.size()));
    const size_t steps = walk.size() - 1, part = (steps + 2) / 3;
    const size_t first = 1 + static_cast<size_t>(GetParam()) * part;
    const size_t end = std::min(walk.size(), first + part);
    std::vector<Row> rows{{"the first build", {kinds[walk[first - 1]]}}};
    for (size_t i = first; i < end; ++i)
        rows.push_back(
            {"the debug file " + kinds[walk[i - 1]] + " to " + kinds[walk[i]], {kinds[walk[i]]}});
    Check(rows);
}

INSTANTIATE_TEST_SUITE_P(ThirdsOfTheWalk, ZuvcDebugFileKinds, ::testing::Values(0, 1, 2));

// The newcomer's round (a COD, an edit built without one, the COD asked
// again describes the new program), a define added, changed and removed,
// and include folders given.
TEST_F(ZuvcBuildSettings, ADefineOrIncludeFolderChangedIsCompiledAgain) {
    Check({
        {"the first build, +DS", {"+DS"}},
        {"the source edited, built without a debug file", {"-D"}, true, "// edited\n"},
        {"+DS again: the COD of the new program", {"+DS"}},
        {"a define added", {"+DS", "#DEBUG_LED=1"}},
        {"the define changed", {"+DS", "#DEBUG_LED=2"}},
        {"the define removed", {"+DS"}},
        {"a define given with +G", {"+DS", "+GDEBUG_LED=1"}},
        {"an include folder", {"+DS", "I=" + (work / "inc").string()}},
        {"another include folder", {"+DS", "I=" + (work / "other").string()}},
        {"no include folder", {"+DS"}},
    });
}

// The compiler changed, code for the debugger asked for and not, and
// options given; the messages on standard error (+ST) change no output and
// compile nothing. The last rows are a source with "#device ICD=TRUE",
// which the compiler lists as made for the debugger whatever the build
// asks: the build asked for the same, so the next build is up to date.
TEST_F(ZuvcBuildSettings, TheCompilerTheDebuggerOrAnOptionChangedIsCompiledAgain) {
    Check({
        {"the first build, +DS", {"+DS"}},
        {"another compiler than the project's (+FM)", {"+DS", "+FH"}},
        {"the project's compiler", {"+DS"}},
        {"code for the debugger", {"+DS", "+ICD"}},
        {"no code for the debugger", {"+DS"}},
        {"a call tree", {"+DS", "+T"}},
        {"another optimisation level", {"+DS", "+T", "+Y5"}},
        {"the scratch files kept", {"+DS", "+T", "+Y5", "+Z"}},
        {"the options dropped", {"+DS"}},
        {"the messages on standard error", {"+DS", "+ST"}, false},
        {"the source says #device ICD=TRUE", {"+DS"}, true, "#device ICD=TRUE\n"},
        {"the same settings as the build before", {"+DS"}, false},
    });
    // The compiler's word: the source asked for the debugger.
    EXPECT_NE(ReadText(work / "blink.sym").find("ICD Provisions: Yes"), std::string::npos);
}

// An output the build asks for that is gone makes its unit to be compiled
// again, as make makes a missing target, whichever it is; the next build
// is up to date.
TEST_F(ZuvcBuildSettings, AnOutputTheBuildAsksForThatIsGoneIsMadeAgain) {
    const std::vector<std::string> args{"+DS", "+T"};
    std::vector<Row> rows{{"the first build, a COD and a call tree", args}};
    for (const char* file :
         {"blink.hex", "blink.lst", "blink.sym", "blink.cod", "blink.tre", "blink.made"})
        rows.push_back({std::string(file) + " removed", args, true, {}, file});
    Check(rows);
}

// The PIC Wizard writes "#device ICD=TRUE" into the project's header when
// its ICD box is ticked. The header is the compile's as much as the source:
// once the line is taken out of it, the build compiles again, and the
// program is the plain one.
TEST_F(ZuvcBuildSettings, AHeaderThatAsksForTheDebuggerEditedIsCompiledAgain) {
    WriteText(work / "blink.h", "#device ICD=TRUE\n");
    Check({{"the source includes the wizard's header", {"+DS"}, true, "#include \"blink.h\"\n"}});
    EXPECT_NE(ReadText(work / "blink.sym").find("ICD Provisions: Yes"), std::string::npos);
    WriteText(work / "blink.h", "// no debugger\n");
    Check({{"the line taken out of the header", {"+DS"}}});
    EXPECT_NE(ReadText(work / "blink.sym").find("ICD Provisions: No"), std::string::npos);
}

// The same judgement of the units of a separately linked project, each
// compiled to its object: a unit compiled with other settings is compiled
// again, its outputs new, and the next build compiles no unit (it links).
TEST_F(ZuvcProgram, ABuildCompilesAgainTheUnitsCompiledWithOtherSettings) {
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work);
    WriteText(work / "unit2.c", "int f(void) { return 1; }\n");
    WriteText(work / "unit2.engine", "");  // a unit without an image of its own
    WriteText(work / "two.pjt",
              "[Units]\r\nCount=2\r\nLink=1\r\n1=blink.c (main)\r\n2=unit2.c\r\n");
    const auto compiles = [&](const char* unit) {
        return Logged(std::string(unit) + ".enginelog", "SourcePath").size();
    };
    const std::vector<std::vector<std::string>> rows = {
        {"+DS"}, {"+DS", "#DEBUG_LED=1"}, {"+DS", "+ICD"}, {"+DF"}, {"+DF", "I=/nowhere"}, {"+DF"}};
    for (const auto& args : rows) {
        std::string why;
        for (const auto& a : args) why += a + " ";
        SCOPED_TRACE(why);
        std::map<std::string, fs::file_time_type> before;
        for (const char* file : {"blink.o", "blink.osym", "blink.omade", "unit2.o", "unit2.osym",
                                 "unit2.omade", "two.hex"})
            if (fs::exists(work / file)) before[file] = fs::last_write_time(work / file);
        std::vector<std::string> build = args;
        build.push_back("BUILD=two.pjt");
        const size_t blink = compiles("blink"), unit2 = compiles("unit2");
        TRun run = Zuvc(build);
        ASSERT_EQ(run.exitCode, 0) << run.err << ReadText(work / "two.err");
        EXPECT_EQ(compiles("blink"), blink + 1);
        EXPECT_EQ(compiles("unit2"), unit2 + 1);
        EXPECT_EQ(Logged("unit2.enginelog", "OutputMode").back(), "E");
        for (const auto& [file, time] : before)
            EXPECT_GT(fs::last_write_time(work / file), time) << file << " is old";
        run = Zuvc(build);
        ASSERT_EQ(run.exitCode, 0) << run.err << ReadText(work / "two.err");
        EXPECT_EQ(compiles("blink"), blink + 1) << "compiled on the second build";
        EXPECT_EQ(compiles("unit2"), unit2 + 1) << "compiled on the second build";
        // The link takes blink's program from its object.
        EXPECT_NE(ReadText(work / "two.hex").find(":02400E00"), std::string::npos)
            << ReadText(work / "two.hex");
    }
}

// Every link form the README shows writes its program: the stand-in takes
// it from the objects it links, as a linker does (LINK=prog.hex=blink.o
// names the program apart from its units), to a unit's own name, and of two
// units to a third name.
TEST_F(ZuvcProgram, EveryLinkFormWritesItsProgram) {
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work);
    WriteText(work / "unit2.c", "int f(void) { return 1; }\n");
    WriteText(work / "unit2.engine", "");  // a unit without an image of its own
    TRun run = Zuvc({"+ST", "blink.c"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string whole = ReadText(work / "blink.hex");
    for (const char* unit : {"blink.c", "unit2.c"}) {
        run = Zuvc({"+ST", "+EXPORT", unit});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    // blink's program: its records, the end record and the part line.
    const struct {
        const char* link;
        const char* program;
    } cases[] = {
        {"LINK=prog.hex=blink.o", "prog.hex"},
        {"LINK=blink.hex=blink.o", "blink.hex"},
        {"LINK=both.hex=blink.o,unit2.o", "both.hex"},
        {"LINK=both2.hex=unit2,blink", "both2.hex"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        fs::remove(work / c.program);
        run = Zuvc({"+ST", c.link});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "      0 Errors,  0 Warnings.\r\n");
        EXPECT_EQ(ReadText(work / c.program), whole);
    }
    // Objects that hold no program (of units the stand-in had no script
    // for) make none: the link says so.
    WriteText(work / "bare.c", "int g;\n");
    ASSERT_EQ(Zuvc({"+EXPORT", "bare.c"}).exitCode, 0);
    run = Zuvc({"+ST", "LINK=none.hex=bare.o"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("The stand-in compiler has no program for this link: no object it "
                           "links holds one, and there is no script none.engine"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(work / "none.hex"));
}

// make takes a target newer than its sources as current: a compile that
// failed, or that Ctrl+C or a kill cut short, leaves every output as it
// was, time included (removing those it made), and no temporary folder, so
// the next make compiles again. Interrupted, make itself deletes the target
// whose time it finds changed, at once, while zuvc puts the old one back:
// on a busy machine it may delete what zuvc put back. The target is
// precious here, so that what is judged is zuvc's own putting back.
TEST_F(ZuvcProgram, WhatAFailedOrInterruptedCompileLeavesMakeCompilesAgain) {
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work);
    const std::string script = ReadText(work / "blink.engine");
    // A name without blanks: make runs zuvc itself, no shell between, and
    // waits for it.
    fs::create_directories(dir / "bin");
    fs::create_symlink(base / "zuvc" / "zuvc", dir / "bin" / "zuvc");
    WriteText(work / "Makefile", ".PRECIOUS: blink.hex\nblink.hex: blink.c\n\t" +
                                     (dir / "bin" / "zuvc").string() + " +DF blink.c\n");
    const fs::path temp = dir / "tmp";
    fs::create_directories(temp);
    const qeltest::ScopedEnv tmpdir{"TMPDIR", temp.string()};
    const auto make = [&] { return qeltest::RunProgram({"make"}, work); };
    ASSERT_EQ(make().exitCode, 0);
    const auto yesterday = fs::file_time_type::clock::now() - std::chrono::hours(24);
    const auto changeSource = [&] {
        for (const char* ext : {".hex", ".lst", ".sym", ".cof", ".err"})
            fs::last_write_time(work / (std::string("blink") + ext), yesterday);
        fs::last_write_time(work / "blink.c", fs::file_time_type::clock::now());
    };
    const auto compiles = [&] { return Logged("blink.enginelog", "SourcePath").size(); };

    // A disk that fills while the symbols are written (a file-size limit).
    std::string projectFiles;
    for (int i = 0; i < 40; ++i)
        projectFiles += "project /include/a-header-of-the-project-" + std::to_string(i) + ".h\n";
    WriteText(work / "blink.engine", script + projectFiles);
    changeSource();
    auto before = FolderState(work);
    const TRun full = qeltest::RunProgramWithFileLimit({"make"}, work, 1500);
    EXPECT_NE(full.exitCode, 0) << full.err;
    EXPECT_NE(full.err.find(": File too large"), std::string::npos) << full.err;
    auto after = FolderState(work);
    for (const char* ext : {".hex", ".lst", ".sym", ".cof"}) {
        const std::string name = std::string("blink") + ext;
        EXPECT_EQ(after[name], before[name]) << name << " is not as it was";
    }
    WriteText(work / "blink.engine", script);
    size_t ran = compiles();
    TRun run = make();
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(compiles(), ran + 1) << "make compiled again";

    // Ctrl+C and a kill of the job while the engine runs, the program written.
    const struct {
        const char* what;
        std::vector<int> signals;
    } interrupts[] = {{"Ctrl+C", {SIGINT}}, {"kill", {SIGTERM}}};
    WriteText(work / "blink.engine", script + "pause 30\n");
    for (const auto& c : interrupts) {
        SCOPED_TRACE(c.what);
        changeSource();
        before = FolderState(work);
        // The program is set aside: the one there is this compile's.
        const uint64_t oldHex = qeltest::StampOf(work / "blink.hex").inode;
        ran = compiles();
        const auto started = std::chrono::steady_clock::now();
        run = qeltest::RunProgramInterrupted(
            {"make"}, work,
            [&] {
                const uint64_t hex = qeltest::StampOf(work / "blink.hex").inode;
                return compiles() > ran && hex != 0 && hex != oldHex;
            },
            c.signals, std::chrono::seconds(20));
        EXPECT_FALSE(run.timedOut) << run.err;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
        EXPECT_NE(run.exitCode, 0) << run.out << run.err;
        after = FolderState(work);
        after.erase("blink.enginelog");
        before.erase("blink.enginelog");
        EXPECT_EQ(after, before) << "a file is not as it was";
        EXPECT_TRUE(fs::is_empty(temp)) << "the engine's temporary folder stayed";
        EXPECT_TRUE(HiddenFiles(work).empty()) << HiddenFiles(work).front();
    }
    WriteText(work / "blink.engine", script);
    ran = compiles();
    run = make();
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(compiles(), ran + 1) << "make compiled again";
}

// A compile run under nohup, or by a make run so, whose terminal closes
// while it compiles ends as it would have: the hang-up it ignores stays
// ignored, and the program it wrote stays.
TEST_F(ZuvcProgram, AHangUpTheRunIgnoresLeavesTheCompileWhole) {
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work);
    WriteText(work / "blink.engine", ReadText(work / "blink.engine") + "pause 4\n");
    fs::create_directories(dir / "bin");
    fs::create_symlink(base / "zuvc" / "zuvc", dir / "bin" / "zuvc");
    WriteText(work / "Makefile",
              "blink.hex: blink.c\n\t" + (dir / "bin" / "zuvc").string() + " +DF blink.c\n");
    const auto compiles = [&] { return Logged("blink.enginelog", "SourcePath").size(); };
    const struct {
        const char* what;
        std::vector<std::string> argv;
    } cases[] = {{"nohup zuvc", {"nohup", (dir / "bin" / "zuvc").string(), "+DF", "blink.c"}},
                 {"nohup make", {"nohup", "make"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto yesterday = fs::file_time_type::clock::now() - std::chrono::hours(24);
        for (const auto& entry : fs::directory_iterator(work))
            if (entry.path().filename() != "blink.c") fs::last_write_time(entry.path(), yesterday);
        WriteText(work / "blink.c", ReadText(work / "blink.c") + "// edited\n");
        const uint64_t oldHex = qeltest::StampOf(work / "blink.hex").inode;
        const size_t ran = compiles();
        const TRun run = qeltest::RunProgramInterrupted(
            c.argv, work,
            [&] {
                const uint64_t hex = qeltest::StampOf(work / "blink.hex").inode;
                return compiles() > ran && hex != 0 && hex != oldHex;
            },
            {SIGHUP}, std::chrono::seconds(30));
        EXPECT_FALSE(run.timedOut) << run.err;
        EXPECT_EQ(run.err.find("[only"), std::string::npos) << "the hang-up came after the compile";
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_GE(fs::last_write_time(work / "blink.hex"), fs::last_write_time(work / "blink.c"));
        EXPECT_TRUE(HiddenFiles(work).empty());
    }
}

// An engine that does not come back soon: Ctrl+C is held until it does,
// and a second one puts every file back at once and ends zuvc.
TEST_F(ZuvcProgram, ASecondCtrlCPutsEveryFileBackAtOnce) {
    WriteText(work / "m.c", "int main(void) { return 0; }\n");
    WriteText(work / "m.engine", "busy 30\n");
    const auto yesterday = fs::file_time_type::clock::now() - std::chrono::hours(24);
    WriteText(work / "m.hex", ":00000001FF\r\n;earlier\r\n");
    WriteText(work / "m.err", "      0 Errors,  0 Warnings.\r\n");
    for (const char* name : {"m.hex", "m.err"}) fs::last_write_time(work / name, yesterday);
    const auto before = FolderState(work);
    const auto started = std::chrono::steady_clock::now();
    const TRun run = qeltest::RunProgramInterrupted(
        {(base / "zuvc" / "zuvc").string(), "m.c"}, work,
        [&] { return ReadText(work / "m.hex") == ":00000001FF\r\n"; }, {SIGINT, SIGINT},
        std::chrono::seconds(20));
    EXPECT_FALSE(run.timedOut) << run.err;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(run.exitCode, 128 + SIGINT) << run.err;
    auto after = FolderState(work);
    after.erase("m.enginelog");
    EXPECT_EQ(after, before) << "a file is not as it was";
    EXPECT_TRUE(HiddenFiles(work).empty());
}

// A build whose compile failed (a disk that fills while the symbols are
// written) leaves nothing the next build takes for current: with room it
// compiles again, a whole program and a unit of a separately linked
// project alike.
TEST_F(ZuvcProgram, ABuildThatFailedIsBuiltAgain) {
    std::string projectFiles;
    for (int i = 0; i < 40; ++i)
        projectFiles += "project /include/a-header-of-the-project-" + std::to_string(i) + ".h\n";
    WriteText(work / "blink.c", "int main(void) { return 0; }\n");
    WriteText(work / "unit2.c", "int f(void) { return 1; }\n");
    WriteText(work / "blink.engine", "");  // the stand-in's script: a clean compile
    const struct {
        const char* what;
        std::string project;
        const char* failing;  // the unit whose symbols fill the disk
        std::string file;     // the file the compile could not write
    } cases[] = {
        {"one program", "[Units]\r\nCount=1\r\n1=blink.c (main)\r\n", "blink", "blink.sym"},
        {"a unit of two", "[Units]\r\nCount=2\r\nLink=1\r\n1=blink.c (main)\r\n2=unit2.c\r\n",
         "unit2", "unit2.osym"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(work / "blink.pjt", c.project);
        WriteText(work / (std::string(c.failing) + ".engine"), projectFiles);
        const std::vector<std::string> argv{(base / "zuvc" / "zuvc").string(), "+ST",
                                            "BUILD=blink.pjt"};
        const TRun full = qeltest::RunProgramWithFileLimit(argv, work, 1500);
        EXPECT_EQ(full.exitCode, 1);
        EXPECT_NE(full.err.find("Error: Unable to write to " + c.file + ": File too large"),
                  std::string::npos)
            << full.err;
        EXPECT_FALSE(fs::exists(work / c.file)) << "the cut file stayed";
        WriteText(work / (std::string(c.failing) + ".engine"), "");
        const TRun again = Zuvc({"+ST", "BUILD=blink.pjt"});
        EXPECT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(again.err.find("up to date"), std::string::npos) << again.err;
        EXPECT_GT(fs::file_size(work / c.file), 0u) << "it compiled again";
        for (const char* ext : {".hex", ".sym", ".lst", ".o", ".osym", ".err", ".cod"})
            for (const char* unit : {"blink", "unit2"})
                fs::remove(work / (std::string(unit) + ext));
    }
}

// A build that Ctrl+C or a kill cuts short, in a unit or in the link, once
// or twice: its error file and a unit's own are as they were before the
// build, content and time (never a "0 Errors" of a run that did not end),
// and the compile it cut gives its files back. A build not cut short then
// says its own result.
TEST_F(ZuvcProgram, AnInterruptedBuildLeavesItsErrorFileAsItWas) {
    WriteText(work / "blink.c", "int main(void) { return 0; }\n");
    WriteText(work / "unit2.c", "int f(void) { return 1; }\n");
    WriteText(work / "two.pjt",
              "[Units]\r\nCount=2\r\nLink=1\r\n1=blink.c (main)\r\n2=unit2.c\r\n");
    const std::string earlier =
        "*** Error 12 \"unit2.c\" Line 1(1,1): an earlier build's\r\n"
        "      1 Errors,  0 Warnings.\r\n";
    const auto yesterday = fs::file_time_type::clock::now() - std::chrono::hours(24);
    const std::string zuvc = (base / "zuvc" / "zuvc").string();
    const struct {
        const char* what;
        const char* script;  // the engine script that makes the compile long
        const char* command;
        const char* written;  // the file written before the wait
        std::string text;
        std::vector<int> signals;
        // The units' compiles, before the link, went through: their own
        // error files went with them.
        bool unitsCompiled;
    } cases[] = {
        {"Ctrl+C in the link",
         "two.engine",
         "pause 30\n",
         "two.hex",
         ":00000001FF\r\n",
         {SIGINT},
         true},
        {"a kill in a unit",
         "unit2.engine",
         "pause 30\n",
         "unit2.o",
         "stand-in object of unit2.c\n:00000001FF\r\n",
         {SIGTERM},
         false},
        {"Ctrl+C twice in a unit that does not come back",
         "unit2.engine",
         "busy 30\n",
         "unit2.o",
         "stand-in object of unit2.c\n:00000001FF\r\n",
         {SIGINT, SIGINT},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(work / "two.err", earlier);
        WriteText(work / "unit2.err", "unit2's own rows\r\n");
        for (const char* name : {"two.err", "unit2.err"})
            fs::last_write_time(work / name, yesterday);
        for (const char* name : {"blink.o", "blink.osym", "unit2.o", "unit2.osym"})
            fs::remove(work / name);
        WriteText(work / c.script, c.command);
        const auto before = FolderState(work);
        const auto started = std::chrono::steady_clock::now();
        const TRun run = qeltest::RunProgramInterrupted(
            {zuvc, "+ST", "BUILD=two.pjt"}, work,
            [&] { return ReadText(work / c.written) == c.text; }, c.signals,
            std::chrono::seconds(20));
        EXPECT_FALSE(run.timedOut) << run.err;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
        EXPECT_EQ(run.exitCode, 128 + c.signals.front()) << run.err;
        auto after = FolderState(work);
        EXPECT_EQ(after["two.err"], before.at("two.err")) << "the build's error file";
        if (c.unitsCompiled) {
            EXPECT_FALSE(fs::exists(work / "unit2.err"));
            EXPECT_EQ(ReadText(work / "unit2.o"), "stand-in object of unit2.c\n");
        } else {
            EXPECT_EQ(after["unit2.err"], before.at("unit2.err")) << "the unit's own error file";
        }
        EXPECT_FALSE(fs::exists(work / c.written)) << "the cut compile's output stayed";
        EXPECT_TRUE(HiddenFiles(work).empty()) << HiddenFiles(work).front();
        WriteText(work / c.script, "");  // a clean compile or link again
    }
    const TRun run = Zuvc({"+ST", "BUILD=two.pjt"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(ReadText(work / "two.err").ends_with("      0 Errors,  0 Warnings.\r\n"));
    EXPECT_FALSE(fs::exists(work / "unit2.err")) << "a unit's own earlier rows stayed";
}

// No output is written over a file the compile reads: a typo in a link or
// an output option that names the source is refused before the compiler
// runs, and so is a link of no objects (an empty $(OBJS)), which would
// write an empty program.
TEST_F(ZuvcProgram, AnOutputOverAnInputOrALinkOfNothingIsRefused) {
    const std::string source = "int main(void) { return 0; }\n";
    WriteText(work / "blink.c", source);
    WriteText(work / "blink.o", "object");
    WriteText(work / "unit2.o", "object");
    const fs::path at = work;
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"a link over the source",
         {"LINK=blink.c=blink.o,unit2.o"},
         "The compiler cannot write its output file " + (at / "blink.c").string() +
             ": it is the source file of a unit of the link"},
        {"an output option naming the source",
         {"+O8c", "blink.c"},
         "The compiler cannot write its output file " + (at / "blink.c").string() +
             ": it is the source file"},
        {"a link of nothing",
         {"LINK=prog.hex="},
         "Nothing to link: the link of prog.hex names no "
         "object file"},
        {"a link without objects",
         {"LINK=prog.hex"},
         "Nothing to link: the link of prog.hex "
         "names no object file"},
        {"a link of empty names",
         {"LINK=prog.hex=,,"},
         "Nothing to link: the link of prog.hex "
         "names no object file"},
        {"a link of a blank name",
         {"LINK=prog.hex= "},
         "Nothing to link: the link of prog.hex names no object file"},
        {"a link over a unit's symbol file",
         {"LINK=unit2.osym=blink.o,unit2.o"},
         "The compiler cannot write its output file " + (at / "unit2.osym").string() +
             ": it is the symbol file of a unit of the link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TRun run = Zuvc(c.args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "ZUV C Compiler: " + c.message + "\n");
        EXPECT_EQ(ReadText(work / "blink.c"), source);
        EXPECT_FALSE(fs::exists(work / "prog.hex"));
        EXPECT_FALSE(fs::exists(work / "blink.enginelog")) << "the engine ran";
        EXPECT_FALSE(fs::exists(work / "prog.enginelog")) << "the engine ran";
        EXPECT_FALSE(fs::exists(work / "unit2.osym"));
    }
}

// A build writes no output over a file another compile of it reads: a
// unit's object or symbol file that leads to another unit's source (a
// link, a second name) is refused before that unit's engine, naming it,
// and the source stays. Without it the build goes through.
TEST_F(ZuvcProgram, ABuildWritesNoOutputOverAnotherUnitsSource) {
    const std::string util = "int f(void) { return 1; }\n";
    WriteText(work / "main.c", "int main(void) { return 0; }\n");
    WriteText(work / "util.c", util);
    WriteText(work / "p.pjt", "[Units]\r\nCount=2\r\nLink=1\r\n1=main.c (main)\r\n2=util.c\r\n");
    WriteText(work / "p.engine", "");  // the stand-in's script: a clean link
    const struct {
        const char* what;
        const char* output;
        bool hard;
    } cases[] = {
        {"an object linked to it", "main.o", false},
        {"a symbol file linked to it", "main.osym", false},
        {"an object that is a second name of it", "main.o", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.hard)
            fs::create_hard_link(work / "util.c", work / c.output);
        else
            fs::create_symlink("util.c", work / c.output);
        const TRun run = Zuvc({"BUILD=p.pjt"});
        EXPECT_EQ(run.exitCode, 1);
        const std::string message = "The compiler cannot write its output file " +
                                    (work / c.output).string() +
                                    ": it is the source file of a unit of the build";
        EXPECT_EQ(run.err, "ZUV C Compiler: " + message + "\n");
        EXPECT_TRUE(ReadText(work / "p.err").ends_with("Error: " + message + "\r\n"))
            << ReadText(work / "p.err");
        EXPECT_EQ(ReadText(work / "util.c"), util);
        EXPECT_FALSE(fs::exists(work / "p.hex"));
        fs::remove(work / c.output);
    }
    const TRun run = Zuvc({"BUILD=p.pjt"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadText(work / "util.c"), util);
    EXPECT_TRUE(fs::exists(work / "p.hex"));
}

// A build list in a folder with a dot in its name: the build's error file
// goes beside the list, named after it, and one beside the folder stays.
TEST_F(ZuvcProgram, ABuildListInADottedFolderKeepsItsErrorFileBesideIt) {
    WriteText(work / "proj.v2" / "main.c", "int main(void) { return 0; }\n");
    WriteText(work / "proj.v2" / "main.engine", "");  // the stand-in's script: a clean compile
    WriteText(work / "proj.v2" / "units", "main.c\n");
    WriteText(work / "proj.err", "another project's rows\r\n");
    const TRun run = Zuvc({"+ST", "BUILD=proj.v2/units"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadText(work / "proj.v2" / "units.err"), "      0 Errors,  0 Warnings.\r\n");
    EXPECT_EQ(ReadText(work / "proj.err"), "another project's rows\r\n");
    EXPECT_TRUE(fs::exists(work / "proj.v2" / "main.hex"));
}

// zuvc run by root (sudo -E) in a user's home: every file a compile or a
// build makes there is his, the engine's own files too, and an output it
// replaces keeps his owner and permissions, so his own next compile and
// build go through.
TEST_F(ZuvcProgram, WhatACompileRunByRootMakesInTheUsersHomeIsHis) {
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes files of another user";
    const fs::path proj = home / "blink";
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", proj);
    WriteText(proj / "unit2.c", "int f(void) { return 1; }\n");
    WriteText(proj / "two.pjt",
              "[Units]\r\nCount=2\r\nLink=1\r\n1=blink.c (main)\r\n2=unit2.c\r\n");
    WriteText(proj / "two.engine", "");  // the stand-in's script: a clean link
    WriteText(proj / "blink.lst", "his listing\r\n");
    fs::permissions(proj / "blink.lst", fs::perms(0640));
    qeltest::GiveToOtherUser(home);
    ::chmod(dir.Path().c_str(), 0755);
    const std::string zuvc = (base / "zuvc" / "zuvc").string();
    // The build deletes a unit's own error file: the compile comes after it.
    const std::vector<std::vector<std::string>> runs = {{"BUILD=two.pjt"},
                                                        {"+T", "+DF", "blink.c"}};
    for (const auto& args : runs) {
        std::vector<std::string> argv{zuvc};
        argv.insert(argv.end(), args.begin(), args.end());
        const TRun run = qeltest::RunProgram(argv, proj);
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
    for (const char* name :
         {"blink.err", "blink.hex", "blink.lst", "blink.sym", "blink.cof", "blink.tre",
          "blink.enginelog", "unit2.o", "unit2.osym", "two.hex", "two.err"})
        EXPECT_TRUE(fs::exists(proj / name)) << name;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        struct stat st {};
        ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, qeltest::kOtherId) << entry.path();
        EXPECT_EQ(st.st_gid, qeltest::kOtherId) << entry.path();
    }
    EXPECT_EQ(fs::status(proj / "blink.lst").permissions(), fs::perms(0640));
    // His own compile and build, the sources changed since.
    fs::last_write_time(proj / "unit2.c",
                        fs::file_time_type::clock::now() + std::chrono::seconds(5));
    for (const auto& args : runs) {
        std::vector<std::string> argv = *qeltest::OtherUserCommand();
        argv.push_back(zuvc);
        argv.insert(argv.end(), args.begin(), args.end());
        const TRun run = qeltest::RunProgram(argv, proj);
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
}

// The same however the home or the source is reached: HOME given through a
// link, the source named through a link to his folder; and when a second
// Ctrl+C ends a compile whose engine does not come back, what it made is
// his too and the engine's temporary folder is gone.
TEST_F(ZuvcProgram, WhatRootLeavesInTheUsersHomeIsHisHoweverItIsReachedOrCutShort) {
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes files of another user";
    const fs::path proj = home / "blink";
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", proj);
    qeltest::GiveToOtherUser(home);
    ::chmod(dir.Path().c_str(), 0755);
    fs::create_symlink(home, dir / "homelink");
    fs::create_symlink(proj, dir / "projlink");
    const fs::path temp = dir / "tmp";
    fs::create_directories(temp);
    fs::permissions(temp, fs::perms::all | fs::perms::sticky_bit);
    const qeltest::ScopedEnv tmpdir{"TMPDIR", temp.string()};
    const std::string zuvc = (base / "zuvc" / "zuvc").string();
    const std::string script = ReadText(proj / "blink.engine");
    const auto outputs = [&] {
        for (const char* ext : {".err", ".hex", ".lst", ".sym", ".cof", ".enginelog"})
            fs::remove(proj / (std::string("blink") + ext));
    };
    const auto everyFileHis = [&] {
        for (const auto& entry : fs::recursive_directory_iterator(home)) {
            struct stat st {};
            ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, qeltest::kOtherId) << entry.path();
            EXPECT_EQ(st.st_gid, qeltest::kOtherId) << entry.path();
        }
    };
    {
        SCOPED_TRACE("HOME through a link");
        outputs();
        const qeltest::ScopedEnv homeLink{"HOME", (dir / "homelink").string()};
        const TRun run = qeltest::RunProgram({zuvc, "+ST", "blink.c"}, proj);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(fs::exists(proj / "blink.hex"));
        everyFileHis();
    }
    {
        SCOPED_TRACE("the source through a link");
        outputs();
        const TRun run =
            qeltest::RunProgram({zuvc, "+ST", (dir / "projlink" / "blink.c").string()}, work);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(fs::exists(proj / "blink.hex"));
        everyFileHis();
    }
    {
        SCOPED_TRACE("a second Ctrl+C");
        outputs();
        WriteText(proj / "blink.engine", script + "busy 30\n");
        ::chown((proj / "blink.engine").c_str(), qeltest::kOtherId, qeltest::kOtherId);
        const TRun run = qeltest::RunProgramInterrupted(
            {zuvc, "+ST", "blink.c"}, proj, [&] { return fs::exists(proj / "blink.hex"); },
            {SIGINT, SIGINT}, std::chrono::seconds(20));
        EXPECT_FALSE(run.timedOut) << run.err;
        EXPECT_EQ(run.exitCode, 128 + SIGINT) << run.err;
        EXPECT_FALSE(fs::exists(proj / "blink.hex")) << "the cut program stayed";
        EXPECT_TRUE(fs::exists(proj / "blink.enginelog"));
        everyFileHis();
        EXPECT_TRUE(fs::is_empty(temp)) << "the engine's temporary folder stayed";
        EXPECT_TRUE(HiddenFiles(proj).empty()) << HiddenFiles(proj).front();
    }
    // His own compile goes through.
    WriteText(proj / "blink.engine", script);
    std::vector<std::string> argv = *qeltest::OtherUserCommand();
    argv.insert(argv.end(), {zuvc, "+ST", "blink.c"});
    const TRun his = qeltest::RunProgram(argv, proj);
    EXPECT_EQ(his.exitCode, 0) << his.err;
}

TEST_F(ZuvcProgram, ABuildFailsWhileAUnitCannotBeCompiled) {
    WriteText(work / "main.c", "int main(void) { return f(); }\n");
    WriteText(work / "util.c", "int f(void) { return 1; }\n");
    WriteText(work / "main.pjt", "[Units]\r\nCount=2\r\n1=main.c (main)\r\n2=util.c\r\n");
    WriteText(work / "main.engine", "");  // the stand-in's script: a clean compile
    WriteText(work / "util.engine", "error||1|5|5|12|Undefined identifier   f\n");
    EXPECT_EQ(Zuvc({"BUILD=main.pjt"}).exitCode, 1) << "a unit with errors";
    // With "+ST" the unit's rows, which go to the build's error file.
    const TRun failed = Zuvc({"+ST", "BUILD=main.pjt"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.err,
              "*** Error 12 \"util.c\" Line 1(5,5): Undefined identifier   f\r\n"
              "      1 Errors,  0 Warnings.\r\n");
    fs::remove(work / "util.engine");
    fs::rename(work / "util.c", work / "util.keep");
    const TRun gone = Zuvc({"BUILD=main.pjt"});
    EXPECT_EQ(gone.exitCode, 1) << "a unit's source gone";
    EXPECT_EQ(gone.err,
              "ZUV C Compiler: Cannot read the source file util.c: No such file or directory\n");
    // The build's error file tells this run's refusal.
    const std::string err = ReadText(work / "main.err");
    EXPECT_TRUE(
        err.ends_with("Error: Cannot read the source file util.c: No such file or directory\r\n"))
        << err;
    fs::rename(work / "util.keep", work / "util.c");
    EXPECT_EQ(Zuvc({"BUILD=main.pjt"}).exitCode, 0) << ReadText(work / "main.err");
    EXPECT_TRUE(fs::exists(work / "main.hex"));
}

// A build file that is not there, is a folder, or is a copy of a project
// (which holds no list of sources) is named, and nothing is compiled.
// A build file that is not there or no file is named, and refused before
// any file is touched: the error file named after it may be another
// compile's, and is left as it was or not made.
TEST_F(ZuvcProgram, ABuildFileThatIsNoProjectOrListIsNamedAndNothingIsCompiled) {
    WriteText(work / "main.c", "int main(void) { return 0; }\n");
    WriteText(work / "main.pjt.bak", "[Units]\r\nCount=1\r\n1=main.c (main)\r\n");
    WriteText(work / "main-old.bak", "[Units]\r\nCount=1\r\n1=main.c (main)\r\n");
    WriteText(work / "dir.err", "the last compile's rows\r\n");
    fs::create_directories(work / "dir.pjt");
    const struct {
        const char* build;
        std::string text;
    } cases[] = {
        {"nothere.pjt", "Cannot read the build file nothere.pjt: No such file or directory"},
        {"dir.pjt", "Cannot read the build file dir.pjt: Is a directory"},
        {"main.pjt.bak", "Cannot build main.pjt.bak: a project builds from its .pjt file"},
        {"main-old.bak", "Cannot build main-old.bak: a project builds from its .pjt file"},
    };
    const auto before = FolderState(work);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.build);
        TRun run = Zuvc({"BUILD=" + std::string(c.build)});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "ZUV C Compiler: " + c.text + "\n");
        run = Zuvc({"+ST", "BUILD=" + std::string(c.build)});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "Error: " + c.text + "\r\n");
        EXPECT_EQ(FolderState(work), before) << "a file was written";
    }
    EXPECT_FALSE(fs::exists(work / "main.enginelog"));
}

TEST_F(ZuvcProgram, ABuildFileFarLargerThanAProjectIsRefusedBeforeItIsRead) {
    for (const std::string name : {"huge.pjt", "huge.txt"}) {
        const fs::path file = work / name;
        qeltest::MakeSparseFile(file);
        const qeltest::TFileStamp before = qeltest::StampOf(file);
        const uint64_t readBefore = qeltest::BytesReadSoFar();
        const TRun run = Zuvc({"+ST", "BUILD=" + name});
        EXPECT_LT(qeltest::BytesReadSoFar() - readBefore, qeltest::kRefusalReadBytes) << name;
        EXPECT_EQ(run.exitCode, 1) << name;
        // The file as the command line names it.
        const std::string message = "Error: " + name + " is " +
                                    std::to_string(qeltest::kHugeFileBytes) +
                                    " bytes; a settings or project file holds at most 4194304 "
                                    "bytes\r\n";
        EXPECT_FALSE(fs::exists(work / "huge.err")) << name << ": refused, it wrote an error file";
        EXPECT_NE(run.err.find(message.substr(0, message.size() - 2)), std::string::npos)
            << name << "\n"
            << run.err;
        EXPECT_LT(qeltest::ChildrenPeakBytes(), qeltest::kRefusalPeakBytes) << name;
        EXPECT_EQ(qeltest::StampOf(file), before) << name << ": the file was changed";
        fs::remove(file);
    }
}

TEST_F(ZuvcProgram, AnOptionFileFarLargerThanACommandLineIsRefusedBeforeItIsRead) {
    WriteText(work / "m.c", "int main(void) { return 0; }\n");
    const struct {
        const char* what;
        fs::path file;
        std::string named;  // as the message names it
        std::vector<std::string> args;
    } rows[] = {
        {"a response file", work / "huge.opt", "huge.opt", {"@huge.opt", "m.c"}},
        {"zuvc.ini", base / "zuvc.ini", (base / "zuvc.ini").string(), {"m.c"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        qeltest::MakeSparseFile(row.file);
        const qeltest::TFileStamp before = qeltest::StampOf(row.file);
        const TRun run = Zuvc(row.args);
        EXPECT_EQ(run.exitCode, 1);
        const std::string message = row.named + " is " + std::to_string(qeltest::kHugeFileBytes) +
                                    " bytes; an option file holds at most 1048576 bytes";
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(work / "m.err")) << "nothing was compiled";
        EXPECT_LT(qeltest::ChildrenPeakBytes(), qeltest::kRefusalPeakBytes);
        EXPECT_EQ(qeltest::StampOf(row.file), before) << "the file was changed";
        fs::remove(row.file);
    }
}

// A named pipe where zuvc or its engine reads a file would keep the run
// waiting for ever: each is refused at once, by name.
TEST_F(ZuvcProgram, ANamedPipeIsRefusedWhereverAFileIsRead) {
    WriteText(work / "m.c", "int main(void) { return 0; }\n");
    const struct {
        const char* what;
        const char* pipe;
        std::vector<std::string> args;
        std::string message;
    } rows[] = {
        {"the source", "pipe.c", {"pipe.c"}, "pipe.c is a named pipe, not a file"},
        {"a response file",
         "pipe.opt",
         {"@pipe.opt", "m.c"},
         "pipe.opt is a named pipe, not a file"},
        {"a project",
         "pipe.pjt",
         {"+ST", "BUILD=pipe.pjt"},
         "Error: pipe.pjt is a named pipe, not a file"},
        {"a build list",
         "pipe.txt",
         {"+ST", "BUILD=pipe.txt"},
         "Error: pipe.txt is a named pipe, not a file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(::mkfifo((work / row.pipe).c_str(), 0600), 0);
        const TRun run = Zuvc(row.args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(work / "pipe.err")) << "refused, it wrote an error file";
        EXPECT_FALSE(fs::exists(work / "m.err")) << "nothing was compiled";
        EXPECT_TRUE(fs::is_fifo(work / row.pipe));
        fs::remove(work / row.pipe);
        fs::remove(work / "pipe.err");
    }
}

TEST_F(ZuvcProgram, ACleanCompileWritesTheProgramAndNothingOnStandardError) {
    WriteText(work / "m.c", "int main(void) { return 0; }\n");
    WriteText(work / "m.engine", "");  // the stand-in's script: a clean compile
    WriteText(base / "zuvc.ini", "+FH I=\"/inc a;/inc b\" ");
    const TRun run = Zuvc({"+DS", "#LED=1", "m.c"});
    EXPECT_EQ(run.exitCode, 0);
    // Every road writes the program as "name.hex", the IDE's and a build's too.
    EXPECT_TRUE(fs::exists(work / "m.hex"));
    EXPECT_FALSE(fs::exists(work / "m.HEX"));
    EXPECT_NE(ReadText(work / "m.err").find("0 Errors"), std::string::npos);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(ReadText(work / "m.enginelog").find("[ferix]"), std::string::npos);
    EXPECT_EQ(Logged("m.enginelog", "IncludeDirs"), std::vector<std::string>{"/inc a;/inc b"});
    EXPECT_EQ(Logged("m.enginelog", "GlobalDefines"), std::vector<std::string>{"LED=1\t"});
    EXPECT_EQ(Logged("m.enginelog", "DebugFormat"), std::vector<std::string>{"1"});
    EXPECT_EQ(Logged("m.enginelog", "BaseDir"), std::vector<std::string>{base.string() + "/"});

    // A program another tool wrote as "m.HEX" is found all the same: the
    // build, asking for what the compile was asked for, finds the unit up to
    // date and compiles nothing.
    fs::rename(work / "m.hex", work / "m.HEX");
    fs::remove(work / "m.enginelog");
    WriteText(work / "m.txt", "m.c\r\n");
    EXPECT_EQ(Zuvc({"+DS", "#LED=1", "BUILD=m.txt"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(work / "m.enginelog"));
}

TEST_F(ZuvcProgram, AProjectBuildCompilesTheUnitsAndLinksThem) {
    WriteText(work / "main.c", "int main(void) { return f(); }\n");
    WriteText(work / "util.c", "int f(void) { return 1; }\n");
    const std::string pjt =
        "[Project]\r\nName=main\r\n[Units]\r\nCount=2\r\n1=main.c (main)\r\n"
        "2=util.c\r\n";
    WriteText(work / "main.pjt", pjt);
    WriteText(work / "main.engine", "");  // the stand-in's script: a clean link
    const TRun run = Zuvc({"BUILD=main.pjt"});
    EXPECT_EQ(run.exitCode, 0);
    // Every stale unit is compiled on its own, from the last to the first,
    // then the link runs; the project file gains only the Link key.
    EXPECT_EQ(Logged("util.enginelog", "OutputMode"), std::vector<std::string>{"E"});
    EXPECT_EQ(Logged("main.enginelog", "OutputMode"),
              (std::vector<std::string>{"E", "Lmain.hex=main.o,util.o"}));
    EXPECT_EQ(ReadText(work / "main.pjt"), pjt + "Link=0\r\n");

    // With separate linking only the changed unit is compiled again.
    WriteText(work / "main.pjt", pjt + "Link=1\r\n");
    fs::remove(work / "main.enginelog");
    fs::remove(work / "util.enginelog");
    fs::last_write_time(work / "util.c",
                        fs::last_write_time(work / "util.osym") + std::chrono::seconds(5));
    Zuvc({"BUILD=main.pjt"});
    EXPECT_EQ(Logged("util.enginelog", "OutputMode"), std::vector<std::string>{"E"});
    EXPECT_EQ(Logged("main.enginelog", "OutputMode"),
              (std::vector<std::string>{"Lmain.hex=main.o,util.o"}));
    EXPECT_TRUE(fs::exists(work / "main.hex"));
    EXPECT_TRUE(fs::exists(work / "util.o"));
    EXPECT_EQ(ReadText(work / "main.pjt"), pjt + "Link=1\r\n");
}

// A damaged unit count reads the units the project lists; a second build
// finds them built and has nothing to compile.
TEST_F(ZuvcProgram, AProjectWithAHugeUnitCountBuildsTheUnitsItLists) {
    WriteText(work / "main.c", "int main(void) { return f(); }\n");
    WriteText(work / "util.c", "int f(void) { return 1; }\n");
    WriteText(work / "main.pjt",
              "[Units]\r\nCount=2147483647\r\nLink=1\r\n1=main.c (main)\r\n2=util.c\r\n");
    WriteText(work / "main.engine", "");  // the stand-in's script: a clean link
    TRun run = Zuvc({"BUILD=main.pjt"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Logged("util.enginelog", "OutputMode"), std::vector<std::string>{"E"});
    EXPECT_EQ(Logged("main.enginelog", "OutputMode"),
              (std::vector<std::string>{"E", "Lmain.hex=main.o,util.o"}));

    fs::remove(work / "main.enginelog");
    fs::remove(work / "util.enginelog");
    run = Zuvc({"BUILD=main.pjt"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(fs::exists(work / "util.enginelog")) << "util was built";
    EXPECT_EQ(Logged("main.enginelog", "OutputMode"),
              (std::vector<std::string>{"Lmain.hex=main.o,util.o"}));
}

TEST_F(ZuvcProgram, TheExampleProjectBuilds) {
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work / "blink");
    work /= "blink";
    const TRun run = Zuvc({"+ST", "BUILD=blink.pjt"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "      0 Errors,  0 Warnings.\r\n");
    EXPECT_NE(ReadText(work / "blink.hex").find(":00000001FF"), std::string::npos);
    EXPECT_TRUE(fs::exists(work / "blink.cod"));
    // Nothing to compile the second time: a success the error file, the
    // exit code and "+ST" all tell, and the engine never ran.
    fs::remove(work / "blink.enginelog");
    const TRun again = Zuvc({"+ST", "BUILD=blink.pjt"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.err,
              "All files are up to date: nothing needed compiling.\r\n"
              "      0 Errors,  0 Warnings.\r\n");
    EXPECT_EQ(ReadText(work / "blink.err"), again.err);
    EXPECT_FALSE(fs::exists(work / "blink.enginelog"));
    // An error file that cannot be written fails the build, named.
    fs::remove(work / "blink.err");
    fs::create_directory(work / "blink.err");
    WriteText(work / "blink.err" / "keep", "");
    const TRun refused = Zuvc({"BUILD=blink.pjt"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("blink.err"), std::string::npos) << refused.err;
}

// A project of two names (a hard link in a deploy folder): the Link line
// the build writes shows under both, and they stay one file.
TEST_F(ZuvcProgram, AProjectOfTwoNamesShowsWhatTheBuildWroteUnderBoth) {
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work / "blink");
    fs::create_directories(work / "deploy");
    fs::create_hard_link(work / "blink" / "blink.pjt", work / "deploy" / "blink.pjt");
    work /= "blink";
    const TRun run = Zuvc({"+ST", "BUILD=blink.pjt"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string project = ReadText(work / "blink.pjt");
    EXPECT_NE(project.find("Link=0"), std::string::npos) << project;
    EXPECT_EQ(ReadText(work.parent_path() / "deploy" / "blink.pjt"), project);
    EXPECT_EQ(fs::hard_link_count(work / "blink.pjt"), 2u);
    for (const auto& entry : fs::directory_iterator(work))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();
}

// A team's project: the files one member's, group-writable in a folder of
// the group's (2775). Another member builds it: the project file, the
// build's error file and the program it writes over stay their owner's,
// with their group and mode, and the program is made.
TEST_F(ZuvcProgram, AMemberOfTheProjectsGroupBuildsItAndItStaysItsOwners) {
    const auto member = qeltest::TeamMemberCommand();
    if (!member) GTEST_SKIP() << "only root with setpriv runs a program as another user";
    fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work / "blink");
    const fs::path team = work / "blink";
    qeltest::MakeTeamFolder(team);
    WriteText(team / "blink.err", "an earlier build's\r\n");
    WriteText(team / "blink.hex", ":00000001FF\r\n");
    for (const auto& entry : fs::directory_iterator(team))
        qeltest::MakeTeamFile(entry.path(), ReadText(entry.path()));
    qeltest::GiveToOtherUser(home);
    std::vector<std::string> argv = *member;
    argv.insert(argv.end(), {"env", "HOME=" + (home / "member").string(),
                             (base / "zuvc" / "zuvc").string(), "+ST", "BUILD=blink.pjt"});
    fs::create_directories(home / "member");
    ::chown((home / "member").c_str(), qeltest::kMemberId, qeltest::kTeamId);
    const std::string before = ReadText(team / "blink.pjt");
    const TRun run = qeltest::RunProgram(argv, team);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(ReadText(team / "blink.hex").find(":00000001FF"), std::string::npos);
    for (const char* name : {"blink.pjt", "blink.err", "blink.hex"}) {
        struct stat st {};
        ASSERT_EQ(::stat((team / name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_uid, qeltest::kOwnerId) << name;
        EXPECT_EQ(st.st_gid, qeltest::kTeamId) << name;
        EXPECT_EQ(st.st_mode & 07777, 0664u) << name;
    }
    EXPECT_NE(ReadText(team / "blink.err").find("0 Errors"), std::string::npos);
    EXPECT_NE(ReadText(team / "blink.pjt"), before) << "the build wrote the project's processor";
    for (const auto& entry : fs::directory_iterator(team))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();
}

// Two members of a team build one project in turn, each with his own mask,
// in a folder of the group's (2775) and one that keeps each file its
// owner's to replace (3775): every build and compile goes through, a
// separately linked project named apart from its units too, and every file
// they leave beside the sources is one the group may write, as the sources
// are. Files an earlier build left that the group may not write are made
// anew where the folder lets a member replace them, and given the group's
// bits where the owner compiles over his own; where the folder keeps them
// their owner's (3775), the member's compile is refused once, naming them,
// whose they are and how the team gets on.
TEST_F(ZuvcProgram, TeamMembersBuildInTurnWhateverMaskEachWorksWith) {
    const auto memberCommand = qeltest::TeamMemberCommand();
    if (!memberCommand) GTEST_SKIP() << "only root with setpriv runs a program as another user";
    auto ownerCommand = *memberCommand;
    ownerCommand[1] = "--reuid=" + std::to_string(qeltest::kOwnerId);
    fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    qeltest::GiveToOtherUser(home);
    for (const auto& [who, id] :
         {std::pair{"owner", qeltest::kOwnerId}, std::pair{"member", qeltest::kMemberId}}) {
        fs::create_directories(home / who);
        ::chown((home / who).c_str(), id, qeltest::kTeamId);
    }
    const char* const outputs[] = {"blink.hex", "blink.lst", "blink.sym", "blink.err"};
    // Runs zuvc in the team folder as who, with mask.
    const auto zuvc = [&](const fs::path& team, bool owner, const char* mask,
                          const std::string& what) {
        std::vector<std::string> argv = owner ? ownerCommand : *memberCommand;
        argv.insert(argv.end(),
                    {"env", "HOME=" + (home / (owner ? "owner" : "member")).string(), "sh", "-c",
                     std::string("umask ") + mask + " && exec \"$0\" \"$@\"",
                     (base / "zuvc" / "zuvc").string(), "+ST", what});
        return qeltest::RunProgram(argv, team);
    };
    // The masks each way in a 3775 folder, where no member may replace
    // another's file; a 2775 one, where he may, with the mask that keeps
    // the group out.
    const struct {
        mode_t folderMode;
        const char* ownerMask;
        const char* memberMask;
    } rows[] = {{02775, "022", "022"},
                {03775, "022", "022"},
                {03775, "022", "002"},
                {03775, "002", "022"},
                {03775, "002", "002"}};
    int row = 0;
    for (const auto& [folderMode, ownerMask, memberMask] : rows) {
        const fs::path team = work / ("team" + std::to_string(row++));
        SCOPED_TRACE(team.filename().string() + ": folder " + std::to_string(folderMode) +
                     ", owner's mask " + ownerMask + ", member's " + memberMask);
        fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", team);
        // A program linked of two units, named apart from both.
        WriteText(team / "unit2.c", "int f(void) { return 1; }\n");
        WriteText(team / "prog.pjt",
                  "[Units]\r\nCount=2\r\nLink=1\r\n1=blink.c (main)\r\n2=unit2.c\r\n");
        WriteText(team / "prog.engine", "");  // the stand-in's script: a clean link
        qeltest::MakeTeamFolder(team);
        ::chmod(team.c_str(), folderMode);
        for (const auto& entry : fs::directory_iterator(team))
            qeltest::MakeTeamFile(entry.path(), ReadText(entry.path()));
        // The owner builds, the member builds after him, and each
        // compiles the source alone, then builds the linked program.
        const struct {
            bool owner;
            const char* what;
        } turns[] = {{true, "BUILD=blink.pjt"}, {false, "BUILD=blink.pjt"},
                     {true, "blink.c"},         {false, "blink.c"},
                     {true, "BUILD=prog.pjt"},  {false, "BUILD=prog.pjt"}};
        for (const auto& turn : turns) {
            SCOPED_TRACE(std::string(turn.owner ? "owner: " : "member: ") + turn.what);
            const TRun run = zuvc(team, turn.owner, turn.owner ? ownerMask : memberMask, turn.what);
            EXPECT_EQ(run.exitCode, 0) << run.err;
            // The linked build takes the place of its units' own error files.
            const bool linked = std::string(turn.what) == "BUILD=prog.pjt";
            for (const char* name : outputs)
                EXPECT_EQ(fs::exists(team / name), !linked || name != std::string("blink.err"))
                    << name;
            // Every file there, the project too; not the stand-in
            // engine's own log of its calls, which is no output.
            for (const auto& entry : fs::directory_iterator(team)) {
                if (entry.path().extension() == ".enginelog") continue;
                struct stat st {};
                ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
                EXPECT_EQ(st.st_gid, qeltest::kTeamId) << entry.path();
                EXPECT_EQ(st.st_mode & 0060, 0060u)
                    << entry.path() << " is not the team's to write";
            }
            EXPECT_EQ(HiddenFiles(team), std::vector<std::string>{});
        }
        for (const char* name : {"prog.hex", "prog.err", "unit2.o", "unit2.osym"})
            EXPECT_TRUE(fs::exists(team / name)) << name;
    }

    // What an earlier build left that the group may not write: the owner's
    // outputs 644. A member replaces them in a 2775 folder; in a 3775 one
    // the folder keeps them the owner's, and the compile says so once.
    for (const mode_t folderMode : {02775, 03775}) {
        const fs::path team = work / ("left" + std::to_string(folderMode));
        SCOPED_TRACE(team.filename().string());
        fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", team);
        qeltest::MakeTeamFolder(team);
        ::chmod(team.c_str(), folderMode);
        for (const auto& entry : fs::directory_iterator(team))
            qeltest::MakeTeamFile(entry.path(), ReadText(entry.path()));
        ASSERT_EQ(zuvc(team, true, "022", "blink.c").exitCode, 0);
        // The owner compiling again over his own 644 outputs gives them the
        // group's bits the source has.
        for (const char* name : outputs) ::chmod((team / name).c_str(), 0644);
        ASSERT_EQ(zuvc(team, true, "022", "blink.c").exitCode, 0);
        for (const char* name : outputs) {
            struct stat st {};
            ASSERT_EQ(::stat((team / name).c_str(), &st), 0) << name;
            EXPECT_EQ(st.st_uid, qeltest::kOwnerId) << name;
            EXPECT_EQ(st.st_mode & 0777, 0664u) << name;
        }
        for (const char* name : outputs) ::chmod((team / name).c_str(), 0644);
        const std::string hex = ReadText(team / "blink.hex");
        const TRun run = zuvc(team, false, "022", "blink.c");
        if (folderMode == 02775) {
            EXPECT_EQ(run.exitCode, 0) << run.err;
            for (const char* name : outputs) {
                struct stat st {};
                ASSERT_EQ(::stat((team / name).c_str(), &st), 0) << name;
                EXPECT_EQ(st.st_uid, qeltest::kMemberId) << name;
                EXPECT_EQ(st.st_mode & 0777, 0664u) << name;
            }
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << run.err;
        const std::string said = "The compiler cannot write " + (team / "blink.err").string() +
                                 ", " + (team / "blink.hex").string();
        EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(said), run.err.rfind(said)) << "said once: " << run.err;
        EXPECT_NE(
            run.err.find("only 60001 may write or replace them, as the folder " + team.string() +
                         " lets only a file's owner replace it; 60001 "
                         "may let the group write them (chmod g+w) or remove them"),
            std::string::npos)
            << run.err;
        EXPECT_EQ(ReadText(team / "blink.hex"), hex) << "the owner's program stays";
        EXPECT_EQ(HiddenFiles(team), std::vector<std::string>{});
        // A build that finds nothing to compile says it of its error file.
        const TRun build = zuvc(team, false, "022", "BUILD=blink.pjt");
        EXPECT_EQ(build.exitCode, 1) << build.err;
        EXPECT_NE(
            build.err.find("The compiler cannot write " + (team / "blink.err").string() +
                           ": only 60001 may write or replace it, as the folder " + team.string() +
                           " lets only a file's owner replace it; 60001 may let the "
                           "group write it (chmod g+w) or remove it"),
            std::string::npos)
            << build.err;
        // Files of two owners are named with whose each is; the group of one
        // is not the member's, so letting the group write is no way on.
        ASSERT_EQ(::chown((team / "blink.hex").c_str(), qeltest::kOtherId, qeltest::kOtherId), 0);
        const TRun two = zuvc(team, false, "022", "blink.c");
        EXPECT_EQ(two.exitCode, 1) << two.err;
        EXPECT_NE(two.err.find("The compiler cannot write " + (team / "blink.err").string() +
                               " (60001's), " + (team / "blink.hex").string() + " (nobody's)"),
                  std::string::npos)
            << two.err;
        EXPECT_NE(two.err.find(": only a file's owner may write or replace them, as the folder " +
                               team.string() +
                               " lets only a file's owner replace it; its owner may remove them"),
                  std::string::npos)
            << two.err;
    }
}

// An output a team member may write but does not own is written in place,
// and only its owner may set its time back: a build of his that was cut
// short gives the program back through a copy with its old bytes and time
// (his then, in the team's group), so the next build compiles again rather
// than take it for current.
TEST_F(ZuvcProgram, AMembersCutBuildLeavesTheTeamsProgramOldInTimeToo) {
    const auto member = qeltest::TeamMemberCommand();
    if (!member) GTEST_SKIP() << "only root with setpriv runs a program as another user";
    fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work / "blink");
    const fs::path team = work / "blink";
    ASSERT_EQ(Zuvc({"+ST", "BUILD=blink/blink.pjt"}).exitCode, 0);
    const std::string script = ReadText(team / "blink.engine");
    const std::string old = ReadText(team / "blink.hex") + "; old\r\n";
    WriteText(team / "blink.hex", old);
    qeltest::MakeTeamFolder(team);
    for (const auto& entry : fs::directory_iterator(team))
        qeltest::MakeTeamFile(entry.path(), ReadText(entry.path()));
    WriteText(team / "blink.engine", script + "pause 30\n");
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    for (const char* name : {"blink.hex", "blink.lst", "blink.sym", "blink.cof", "blink.err"})
        if (fs::exists(team / name)) fs::last_write_time(team / name, longAgo);
    fs::last_write_time(team / "blink.c", longAgo + std::chrono::hours(24));
    qeltest::GiveToOtherUser(home);
    fs::create_directories(home / "member");
    ::chown((home / "member").c_str(), qeltest::kMemberId, qeltest::kTeamId);
    std::vector<std::string> argv = *member;
    argv.insert(argv.end(), {"env", "HOME=" + (home / "member").string(),
                             (base / "zuvc" / "zuvc").string(), "+ST", "BUILD=blink.pjt"});
    const auto hexBefore = fs::last_write_time(team / "blink.hex");
    const TRun cut = qeltest::RunProgramInterrupted(
        argv, team,
        [&] {
            const std::string hex = ReadText(team / "blink.hex");
            return !hex.empty() && hex != old;
        },
        {SIGINT}, std::chrono::seconds(20));
    EXPECT_FALSE(cut.timedOut) << cut.err;
    EXPECT_EQ(cut.exitCode, 128 + SIGINT) << cut.err;
    EXPECT_EQ(ReadText(team / "blink.hex"), old);
    EXPECT_EQ(fs::last_write_time(team / "blink.hex"), hexBefore) << "the program looks current";
    struct stat st {};
    ASSERT_EQ(::stat((team / "blink.hex").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, qeltest::kMemberId);
    EXPECT_EQ(st.st_gid, qeltest::kTeamId);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    for (const auto& entry : fs::directory_iterator(team))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();

    WriteText(team / "blink.engine", script);
    const TRun next = qeltest::RunProgram(argv, team);
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(next.err.find("up to date"), std::string::npos) << "the old program taken as current";
    EXPECT_NE(ReadText(team / "blink.hex"), old);
}

// The build record of a team member's compile, which another member's
// compile writes in place, vouches for nothing while that compile runs: one
// killed outright (no signal it may handle: a kill -9, a crash, the power)
// after the engine wrote a program made for the debugger leaves no record
// that calls it the plain program the next build asks for. A compile that
// fails gives the record back, its owner's.
TEST_F(ZuvcProgram, AMembersKilledCompileLeavesNoRecordThatVouchesForItsOutputs) {
    const auto member = qeltest::TeamMemberCommand();
    if (!member) GTEST_SKIP() << "only root with setpriv runs a program as another user";
    fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work / "blink");
    const fs::path team = work / "blink";
    ASSERT_EQ(Zuvc({"+ST", "BUILD=blink/blink.pjt"}).exitCode, 0);
    const std::string script = ReadText(team / "blink.engine");
    const std::string plain = ReadText(team / "blink.hex");
    const auto build = [&](std::vector<std::string> args) {
        std::vector<std::string> argv = *member;
        argv.insert(argv.end(), {"env", "HOME=" + (home / "member").string(),
                                 (base / "zuvc" / "zuvc").string(), "+ST"});
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back("BUILD=blink.pjt");
        return argv;
    };
    qeltest::MakeTeamFolder(team);
    for (const auto& entry : fs::directory_iterator(team))
        qeltest::MakeTeamFile(entry.path(), ReadText(entry.path()));
    // Dated as the build left them: the source, the outputs, the record.
    const auto yesterday = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const auto& entry : fs::directory_iterator(team))
        fs::last_write_time(entry.path(), yesterday);
    fs::last_write_time(team / "blink.c", yesterday - std::chrono::hours(1));
    fs::last_write_time(team / "blink.made", yesterday + std::chrono::hours(1));
    const std::string record = ReadText(team / "blink.made");
    ASSERT_FALSE(record.empty());
    qeltest::GiveToOtherUser(home);
    fs::create_directories(home / "member");
    ::chown((home / "member").c_str(), qeltest::kMemberId, qeltest::kTeamId);
    // Up to date as it is.
    EXPECT_NE(qeltest::RunProgram(build({}), team).err.find("up to date"), std::string::npos);

    // A compile that fails: the record is as it was, its owner's.
    WriteText(team / "blink.engine", script + "error||1|1|1|1|a fault\n");
    EXPECT_EQ(qeltest::RunProgram(build({"+ICD"}), team).exitCode, 1);
    EXPECT_EQ(ReadText(team / "blink.made"), record);
    struct stat st {};
    ASSERT_EQ(::stat((team / "blink.made").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, qeltest::kOwnerId);

    WriteText(team / "blink.engine", script + "busy 30\n");
    const TRun killed = qeltest::RunProgramInterrupted(
        build({"+ICD"}), team,
        [&] {
            const std::string hex = ReadText(team / "blink.hex");
            return !hex.empty() && hex != plain;
        },
        {SIGKILL}, std::chrono::seconds(20));
    EXPECT_FALSE(killed.timedOut) << killed.err;
    EXPECT_EQ(killed.exitCode, 128 + SIGKILL) << killed.err;
    ASSERT_NE(ReadText(team / "blink.hex"), plain) << "killed before the engine wrote";

    WriteText(team / "blink.engine", script);
    const TRun next = qeltest::RunProgram(build({}), team);
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(next.err.find("up to date"), std::string::npos)
        << "the killed compile's program taken for the plain one";
    EXPECT_EQ(ReadText(team / "blink.hex"), plain);
}

// Where no copy can go over it either (another's program in a sticky
// folder), the compile cut short says the program has its old bytes but a
// new time, as make would take it for current.
TEST_F(ZuvcProgram, AProgramOnlyItsOwnerMayDateBackIsNamed) {
    const auto other = qeltest::OtherUserCommand();
    if (!other || other->empty()) GTEST_SKIP() << "only root with setpriv runs as another user";
    fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    const fs::path shared = dir / "shared";
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", shared);
    ASSERT_EQ(qeltest::RunProgram({(base / "zuvc" / "zuvc").string(), "blink.c"}, shared).exitCode,
              0);
    const std::string script = ReadText(shared / "blink.engine");
    const std::string old = ReadText(shared / "blink.hex") + "; old\r\n";
    const std::string zuvc = (base / "zuvc" / "zuvc").string();
    std::vector<std::string> argv = *other;
    argv.insert(argv.end(), {"env", "HOME=" + home.string(), zuvc, "blink.c"});
    qeltest::GiveToOtherUser(home);
    const auto yesterday = fs::file_time_type::clock::now() - std::chrono::hours(24);
    const auto reset = [&] {
        WriteText(shared / "blink.hex", old);
        for (const auto& entry : fs::directory_iterator(shared)) {
            fs::permissions(entry.path(), fs::perms(0666));
            fs::last_write_time(entry.path(), yesterday);
        }
        fs::last_write_time(shared / "blink.c", fs::file_time_type::clock::now());
        fs::permissions(shared, fs::perms(01777));
    };
    const std::string said = (shared / "blink.hex").string() +
                             " has its old content but a new time (only its owner may set it "
                             "back): make may take it for current";

    reset();
    WriteText(shared / "blink.engine", script + "pause 30\n");
    const TRun cut = qeltest::RunProgramInterrupted(
        argv, shared,
        [&] {
            const std::string hex = ReadText(shared / "blink.hex");
            return !hex.empty() && hex != old;
        },
        {SIGINT}, std::chrono::seconds(20));
    EXPECT_EQ(cut.exitCode, 128 + SIGINT) << cut.err;
    EXPECT_NE(cut.err.find("Error: " + said), std::string::npos) << cut.err;
    EXPECT_EQ(ReadText(shared / "blink.hex"), old);

    struct stat st {};
    ASSERT_EQ(::stat((shared / "blink.hex").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u) << "the program stays its owner's";
    for (const auto& entry : fs::directory_iterator(shared))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();
}

// A build's error file that is a file the build reads (a second name or a
// link of a unit's source, the project, the build list itself) is refused
// before anything is written in it, naming it; the input stays whole and
// no engine runs. Without it the build goes through.
TEST_F(ZuvcProgram, ABuildsErrorFileThatIsAnInputIsRefusedAndWrittenInNot) {
    const std::string unit2 = "int f(void) { return 1; }\n";
    const std::string p3 = "[Units]\r\nCount=2\r\nLink=1\r\n1=blink.c (main)\r\n2=unit2.c\r\n";
    const std::string p1 = "[Units]\r\nCount=1\r\n1=blink.c (main)\r\n";
    const std::string list = "blink.c\n";
    WriteText(work / "blink.c", "int main(void) { return 0; }\n");
    WriteText(work / "blink.engine", "");  // the stand-in's script: a clean compile
    const struct {
        const char* what;
        const char* build;
        const char* input;
        std::string text;
        bool hard;
        std::string is;
    } cases[] = {
        {"a second name of a unit's source", "blink.pjt", "unit2.c", unit2, true,
         "the source file of a unit of the build"},
        {"a link to a unit's source", "blink.pjt", "unit2.c", unit2, false,
         "the source file of a unit of the build"},
        {"a second name of the project", "blink.pjt", "blink.pjt", p1, true, "the project file"},
        {"a link to the project", "blink.pjt", "blink.pjt", p1, false, "the project file"},
        {"the build list itself", "blink.err", "blink.err", list, false, "the build list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(work / "unit2.c", unit2);
        WriteText(work / "blink.pjt", c.input == std::string("unit2.c") ? p3 : p1);
        WriteText(work / c.input, c.text);
        if (c.input != std::string("blink.err")) {
            if (c.hard)
                fs::create_hard_link(work / c.input, work / "blink.err");
            else
                fs::create_symlink(c.input, work / "blink.err");
        }
        const auto before = FolderState(work);
        for (const bool st : {false, true}) {
            const TRun run = st ? Zuvc({"+ST", std::string("BUILD=") + c.build})
                                : Zuvc({std::string("BUILD=") + c.build});
            const std::string message = "The compiler cannot write its error file " +
                                        (work / "blink.err").string() + ": it is " + c.is;
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.err,
                      st ? "Error: " + message + "\r\n" : "ZUV C Compiler: " + message + "\n");
            EXPECT_EQ(FolderState(work), before) << "a file was written";
            EXPECT_EQ(ReadText(work / c.input), c.text);
        }
        fs::remove(work / "blink.err");
    }
    WriteText(work / "blink.pjt", p3);
    const TRun run = Zuvc({"BUILD=blink.pjt"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadText(work / "unit2.c"), unit2);
    EXPECT_TRUE(fs::exists(work / "blink.hex"));
}

// Two units whose compiles make one object (unit2.c and unit2.asm both
// make unit2.o) would have it linked twice: the build is refused before
// any engine runs, naming both, from a project or a list alike.
TEST_F(ZuvcProgram, TwoUnitsOfOneObjectAreRefusedBeforeTheEngine) {
    WriteText(work / "blink.c", "int main(void) { return 0; }\n");
    WriteText(work / "unit2.c", "int f(void) { return 1; }\n");
    WriteText(work / "unit2.asm", "; unit2\n");
    const struct {
        const char* what;
        const char* build;
        const char* errorFile;
        std::string text;
        std::string units = "unit2.c and unit2.asm";
    } cases[] = {
        {"a project", "blink.pjt", "blink.err",
         "[Units]\r\nCount=3\r\nLink=1\r\n1=blink.c (main)\r\n2=unit2.c\r\n3=unit2.asm\r\n"},
        {"a build list", "units", "units.err", "blink.c\nunit2.c\nunit2.asm\n"},
        // One folder spelled two ways.
        {"a build list with ./", "units", "units.err", "blink.c\n./unit2.c\nunit2.asm\n",
         "./unit2.c and unit2.asm"},
        {"a project with a whole path", "blink.pjt", "blink.err",
         "[Units]\r\nCount=3\r\nLink=1\r\n1=blink.c (main)\r\n2=unit2.c\r\n3=" +
             (work / "unit2.asm").string() + "\r\n",
         "unit2.c and " + (work / "unit2.asm").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(work / c.build, c.text);
        const TRun run = Zuvc({std::string("BUILD=") + c.build});
        EXPECT_EQ(run.exitCode, 1);
        const std::string message =
            std::string("Cannot build ") + c.build + ": its units " + c.units + " both make ";
        EXPECT_EQ(run.err.rfind("ZUV C Compiler: " + message, 0), 0u) << run.err;
        EXPECT_FALSE(fs::exists(work / c.errorFile)) << "a refused build made its error file";
        EXPECT_FALSE(fs::exists(work / "unit2.enginelog")) << "the engine ran";
        EXPECT_FALSE(fs::exists(work / "blink.enginelog")) << "the engine ran";
    }
}

// A build refused before it compiles anything (its compiler not
// installed, named by the project or the command line; a unit's source
// gone) leaves every file as it was: no Link= line in the project, which
// version control would show as changed, and no error file; one there
// before says why, so that it never tells an earlier build's result. The
// same build with a compiler that is installed goes on.
TEST_F(ZuvcProgram, ABuildRefusedBeforeItCompilesLeavesEveryFileAsItWas) {
    WriteText(work / "w18.c", "int main(void) { return 0; }\n");
    WriteText(work / "util.c", "int f(void) { return 1; }\n");
    const std::string units = "[Units]\r\nCount=1\r\n1=w18.c (main)\r\n";
    const std::string two = "[Units]\r\nCount=2\r\n1=w18.c (main)\r\n2=util.c\r\n";
    const std::string missing = "The selected compiler: \"Klym\" is not installed on this PC";
    const struct {
        const char* what;
        std::string project;
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {"its options name Klym", "[Target Data]\r\nOptionString=+FD\r\n" + units, {}, missing},
        {"two units linked by Klym", "[Target Data]\r\nOptionString=+FD\r\n" + two, {}, missing},
        {"the command line names Klym", units, {"+FD"}, missing},
        {"a unit's source gone",
         "[Target Data]\r\nOptionString=+FM\r\n[Units]\r\nCount=3\r\n1=w18.c (main)\r\n"
         "2=util.c\r\n3=gone.c\r\n",
         {},
         "Cannot read the source file gone.c: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(work / "w18.pjt", c.project);
        fs::remove(work / "w18.err");
        for (const bool earlier : {false, true}) {
            if (earlier) WriteText(work / "w18.err", "      0 Errors,  0 Warnings.\r\n");
            const auto before = FolderState(work);
            std::vector<std::string> args = c.args;
            args.push_back("BUILD=w18.pjt");
            const TRun run = Zuvc(args);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.err, "ZUV C Compiler: " + c.said + "\n");
            auto after = FolderState(work);
            if (earlier) {
                EXPECT_EQ(after["w18.err"].first, "Error: " + c.said + "\r\n");
                after["w18.err"] = before.at("w18.err");
            }
            EXPECT_EQ(after, before) << "a file was written";
        }
    }
    EXPECT_FALSE(fs::exists(work / "w18.enginelog")) << "the engine ran";

    // Installed, the build goes on and records how the project links.
    WriteText(work / "w18.pjt", "[Target Data]\r\nOptionString=+FM\r\n" + units);
    WriteText(work / "w18.engine", "");
    const TRun built = Zuvc({"BUILD=w18.pjt"});
    EXPECT_EQ(built.exitCode, 0) << built.err;
    EXPECT_NE(ReadText(work / "w18.pjt").find("Link=0\r\n"), std::string::npos)
        << ReadText(work / "w18.pjt");
}

// A member of the group who may read the shipped project (no Link= line)
// but not write it builds it all the same: the program is made, the exit
// code tells the build's result, and the project not written is told as a
// warning on standard error and in the error file. The project stays as it
// was.
TEST_F(ZuvcProgram, AMemberWhoMayOnlyReadTheProjectBuildsIt) {
    const auto member = qeltest::TeamMemberCommand();
    if (!member) GTEST_SKIP() << "only root with setpriv runs a program as another user";
    fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work / "blink");
    const fs::path team = work / "blink";
    qeltest::MakeTeamFolder(team);
    for (const auto& entry : fs::directory_iterator(team))
        qeltest::MakeTeamFile(entry.path(), ReadText(entry.path()));
    ::chmod((team / "blink.pjt").c_str(), 0644);
    const std::string before = ReadText(team / "blink.pjt");
    ASSERT_EQ(before.find("Link="), std::string::npos);
    std::vector<std::string> argv = *member;
    argv.insert(argv.end(), {"env", "HOME=" + (home / "member").string(),
                             (base / "zuvc" / "zuvc").string(), "+ST", "BUILD=blink.pjt"});
    fs::create_directories(home / "member");
    ::chown((home / "member").c_str(), qeltest::kMemberId, qeltest::kTeamId);
    const std::string warning = "Warning: Unable to write to blink.pjt: Permission denied";
    const TRun run = qeltest::RunProgram(argv, team);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.rfind(warning + "\r\n", 0), 0u) << run.err;
    EXPECT_NE(ReadText(team / "blink.hex").find(":00000001FF"), std::string::npos);
    const std::string err = ReadText(team / "blink.err");
    EXPECT_NE(err.find(warning + "\r\n"), std::string::npos) << err;
    EXPECT_NE(err.find("0 Errors"), std::string::npos) << err;
    EXPECT_EQ(ReadText(team / "blink.pjt"), before);
    // Nothing to compile the second time: the error file made anew tells
    // it again.
    const TRun again = qeltest::RunProgram(argv, team);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(ReadText(team / "blink.err").find(warning), std::string::npos);
    EXPECT_NE(again.err.find(warning), std::string::npos) << again.err;
}

TEST_F(ZuvcProgram, ATrySuggestionIsReportedAndNotFollowed) {
    WriteText(work / "m.c", "#device PIC18F452\n");
    WriteText(work / "m.engine", "try Ferix\n");
    const TRun run = Zuvc({"+ST", "m.c"});
    EXPECT_EQ(run.exitCode, 1) << "nothing was compiled";
    const std::string err = ReadText(work / "m.err");
    EXPECT_EQ(err.rfind("*** This program is for another compiler - Try Ferix\r\n", 0), 0u) << err;
    EXPECT_NE(run.err.find("- Try Ferix"), std::string::npos) << run.err;
    EXPECT_EQ(Logged("m.enginelog", "SourcePath").size(), 1u) << "one compile, by Calvo";
    EXPECT_EQ(ReadText(work / "m.enginelog").find("[ferix]"), std::string::npos);
}

TEST_F(ZuvcProgram, TextsLongerThanTheEngineTakesAreReportedNotCut) {
    WriteText(work / "m.c", "int x;\n");
    const std::string dirs(300, 'd');
    const TRun run = Zuvc({"+ST", "I=" + dirs, "m.c"});
    EXPECT_EQ(run.exitCode, 1) << "nothing was compiled";
    EXPECT_FALSE(fs::exists(work / "m.enginelog")) << "the engine never saw the cut text";
    EXPECT_NE(ReadText(work / "m.err").find("Include folders too long"), std::string::npos)
        << ReadText(work / "m.err");

    std::string defines;
    for (int i = 0; i < 120; ++i) defines += "+GNAME" + std::to_string(i) + "=1 ";
    WriteText(work / "defs.rsp", defines);
    Zuvc({"@defs.rsp", "m.c"});
    EXPECT_FALSE(fs::exists(work / "m.enginelog"));
    EXPECT_NE(ReadText(work / "m.err").find("Global defines too long"), std::string::npos);
}

TEST_F(ZuvcProgram, OptionErrorsStopTheWorkAndNothingWaits) {
    WriteText(work / "m.c", "int x;\n");
    // A refused command line fails the run like a failed compile.
    TRun run = Zuvc({"+K", "m.c"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Invalid option: +K"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(work / "m.enginelog"));

    // The file name prompt cannot be answered: nothing runs, and the run
    // fails with the reason.
    run = Zuvc({});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "ZUV C Compiler: No file to compile: name a C file, or BUILD= and a project, on "
              "the command line\n");
    EXPECT_FALSE(fs::exists(work / "NONAME.enginelog"));

    run = Zuvc({"+SETUP"});
    EXPECT_EQ(run.exitCode, 0);

    // A family letter that names no compiler is refused with the letters.
    run = Zuvc({"+FX", "m.c"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("+FX: X is not a compiler family letter; the letters are A Lumet, "
                           "B Brisa, C Nimbo, D Klym, G Dorla, H Ferix, M Calvo, S Nimbo, "
                           "U Ulvan"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("is not installed"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(work / "m.enginelog"));
}

// Every absolute path begins with "/", which also leads an option: a source
// named by its absolute path is compiled whatever letter its first folder
// begins with, and every option after "/" stays that option.
TEST_F(ZuvcProgram, AnAbsolutePathIsTheSourceAndEverySlashOptionStaysAnOption) {
    WriteText(work / "m.c", "int main(void) { return 0; }\n");
    WriteText(work / "m.engine", "");  // the stand-in's script: a clean compile
    const std::string noFile =
        "ZUV C Compiler: No file to compile: name a C file, or BUILD= and a project, on the "
        "command line\n";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string compiled;              // the source the engine was handed, or none
        std::string key = "", value = "";  // a value the engine was handed
        std::string err = "";              // a part of standard error
    };
    std::vector<Case> cases = {
        // Folders whose names begin with T and P.
        {{(work / "m.c").string()}, 0, (work / "m.c").string()},
        {{"/proc/self/cwd/m.c"}, 0, "/proc/self/cwd/m.c"},
        {{"+ST", (work / "m.c").string()}, 0, (work / "m.c").string(), "OptionBits", "0x0080"},
        {{"m.c"}, 0, "m.c"},
        {{}, 1, "", "", "", noFile},
        {{"+ST"}, 1, "", "", "", noFile},
        {{"/ST", "/FH"}, 1, "", "", "", noFile},
        // Each option the command line takes after "/".
        {{"/A", "m.c"}, 0, "m.c"},
        {{"/DS", "m.c"}, 0, "m.c", "DebugFormat", "1"},
        {{"/EA", "m.c"}, 0, "m.c", "ErrorFormat", "0xC000"},
        {{"/EW", "m.c"}, 0, "m.c", "ErrorFormat", "0x4001"},
        {{"/ES", "m.c"}, 0, "m.c", "ErrorFormat", "0x0000"},
        {{"/EXPORT", "m.c"}, 0, "m.c", "OutputMode", "E"},
        {{"/FH", "m.c"}, 0, "m.c"},
        {{"/Gdiv=1/2", "/#p=/usr", "m.c"}, 0, "m.c", "GlobalDefines", "DIV=1/2\tP=/USR\t"},
        {{"/ICD", "m.c"}, 0, "m.c", "OptionBits", "0x0040"},
        {{"/J", "/M", "m.c"}, 0, "m.c", "OptionBits", "0x0000"},
        {{"/LS", "m.c"}, 0, "m.c", "ListFormat", "1"},
        {{"/OW", "m.c"}, 0, "m.c", "ObjectFormat", "1"},
        {{"/P", "/PN", "/PE", "/P5", "m.c"}, 0, "m.c"},
        {{"/ST", "m.c"}, 0, "m.c", "OptionBits", "0x0080", "0 Errors"},
        {{"/T", "/Z", "m.c"}, 0, "m.c", "OptionBits", "0x0009"},
        {{"/Y=12", "m.c"}, 0, "m.c", "YLevel", "12"},
        {{"/Y7", "m.c"}, 0, "m.c", "YLevel", "7"},
        {{"/Q", "m.c"}, 0, ""},
        {{"/?", "m.c"}, 0, ""},
        {{"/V", "m.c"}, 0, "", "", "", "Calvo version "},
        {{"/X", "m.c"}, 0, ""},
        {{"/K", "m.c"}, 1, "", "", "", "Invalid option: /K"},
    };
    // A file in the root folder whose extension is no C source's is a file
    // all the same, and no setup or examples mode runs for its letter; a
    // device is no source.
    for (const char* name : {"/sqeltest-none.asm", "/sqeltest-none.cpp", "/xqeltest-none.h"})
        cases.push_back(
            {{"+ST", name},
             1,
             "",
             "",
             "",
             std::string("Cannot read the source file ") + name + ": No such file or directory"});
    cases.push_back(
        {{"/dev/zero"}, 1, "", "", "", "ZUV C Compiler: /dev/zero is a device, not a file\n"});
    // A first folder that begins with each letter an option begins with; no
    // such folder exists, and the run names the source that is not there.
    for (const char letter : std::string("#?adefgijlmopqstvxyz")) {
        const std::string folder = std::string("/") + letter + "qeltest-none";
        cases.push_back(
            {{"+ST", folder + "/m.c"},
             1,
             "",
             "",
             "",
             "Cannot read the source file " + folder + "/m.c: No such file or directory"});
    }
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        fs::remove(work / "m.enginelog");
        const TRun run = Zuvc(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(Logged("m.enginelog", "SourcePath"), c.compiled.empty()
                                                           ? std::vector<std::string>{}
                                                           : std::vector<std::string>{c.compiled});
        if (!c.key.empty()) {
            EXPECT_EQ(Logged("m.enginelog", c.key), std::vector<std::string>{c.value});
        }
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        if (c.exitCode == 0) {
            EXPECT_EQ(run.err.find("Invalid option"), std::string::npos) << run.err;
        }
    }
    EXPECT_FALSE(fs::exists(base / "zuvc.ini")) << "the setup ran";
    EXPECT_FALSE(fs::exists("/dev/zero.err"));
}

// A build started from another folder, as a make file starts one, builds
// the units beside the project; a plain list's units lie beside it too.
TEST_F(ZuvcProgram, ABuildFromAnotherFolderFindsTheUnitsBesideTheProject) {
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work / "blink");
    WriteText(work / "two" / "main.c", "int main(void) { return f(); }\n");
    WriteText(work / "two" / "main.engine", "");  // the stand-in's script: a clean link
    WriteText(work / "two" / "lib" / "util.c", "int f(void) { return 1; }\n");
    WriteText(work / "two" / "main.txt", "main.c\r\nlib/util.c\r\n");
    // A list in a folder whose name reads like a project: a list all the
    // same, and its program is named after the list, not the folder.
    WriteText(work / "v1.pjt" / "main.c", "int main(void) { return 0; }\n");
    WriteText(work / "v1.pjt" / "main.engine", "");
    WriteText(work / "v1.pjt" / "main.txt", "main.c\r\n");
    fs::create_directories(work / "elsewhere");
    const fs::path blink = work / "blink";
    const struct {
        std::string build;
        fs::path hex;
    } cases[] = {
        {"BUILD=../blink/blink.pjt", blink / "blink.hex"},
        {"BUILD=" + (blink / "blink.pjt").string(), blink / "blink.hex"},
        {"BUILD=../two/main.txt", work / "two" / "main.hex"},
        {"BUILD=../v1.pjt/main.txt", work / "v1.pjt" / "main.hex"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.build);
        fs::remove(c.hex);
        fs::remove(blink / "blink.sym");
        std::vector<std::string> argv{(base / "zuvc" / "zuvc").string(), "+ST", c.build};
        const TRun run = qeltest::RunProgram(argv, work / "elsewhere");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(fs::exists(c.hex)) << run.err;
    }
    EXPECT_TRUE(fs::exists(work / "two" / "lib" / "util.o"));
    EXPECT_TRUE(fs::is_empty(work / "elsewhere")) << "nothing is written where the build started";
}

// A build started from another folder judges each unit where it was last
// compiled, whichever folder that compile ran in: an edited unit is compiled
// again though a copy of the project with older files of the units' names
// lies where the build starts; nothing changed, nothing is compiled, from
// any folder.
TEST_F(ZuvcProgram, ABuildFromAnotherFolderJudgesEachUnitWhereItWasCompiled) {
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work / "blink");
    WriteText(work / "two" / "main.c", "int main(void) { return f(); }\n");
    WriteText(work / "two" / "main.engine", "");  // the stand-in's script: a clean link
    WriteText(work / "two" / "unit2.c", "int f(void) { return 1; }\n");
    WriteText(work / "two" / "main.pjt",
              "[Units]\r\nCount=2\r\nLink=1\r\n1=main.c (main)\r\n2=unit2.c\r\n");
    fs::create_directories(work / "elsewhere");
    const auto zuvc = [&](const std::string& build, const fs::path& from) {
        const TRun run =
            qeltest::RunProgram({(base / "zuvc" / "zuvc").string(), "+ST", build}, from);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0) << build << " from " << from << ": " << run.err;
        return run;
    };
    const auto compiles = [&](const fs::path& log) { return Logged(log, "SourcePath").size(); };
    const struct {
        const char* project;  // the folder in work, and the project in it
        const char* unit;     // the unit that is edited
        const char* output;   // what its compile writes
    } projects[] = {{"blink/blink.pjt", "blink/blink.c", "blink/blink.hex"},
                    {"two/main.pjt", "two/unit2.c", "two/unit2.o"}};
    for (const auto& p : projects) {
        SCOPED_TRACE(p.project);
        const fs::path project = work / p.project, folder = project.parent_path();
        const fs::path copy = folder.string() + "copy";
        const std::string name = project.filename().string();
        const fs::path log = fs::path(p.unit).replace_extension(".enginelog");
        zuvc("BUILD=" + name, folder);
        // The copy, its units dated before the build, beside the project.
        ASSERT_EQ(qeltest::RunProgram({"cp", "-a", folder.string(), copy.string()}, work).exitCode,
                  0);
        const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(48);
        for (const auto& entry : fs::directory_iterator(copy))
            if (entry.path().extension() == ".c") fs::last_write_time(entry.path(), longAgo);
        const auto yesterday = fs::file_time_type::clock::now() - std::chrono::hours(24);
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() != ".c") fs::last_write_time(entry.path(), yesterday);
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".c") fs::last_write_time(entry.path(), longAgo);
        WriteText(work / p.unit, ReadText(work / p.unit) + "// edited\n");

        const std::string fromCopy = "BUILD=../" + folder.filename().string() + "/" + name;
        size_t ran = compiles(log);
        TRun run = zuvc(fromCopy, copy);
        EXPECT_EQ(run.err.find("up to date"), std::string::npos) << run.err;
        EXPECT_EQ(compiles(log), ran + 1) << "the edited unit was compiled";
        EXPECT_GE(fs::last_write_time(work / p.output), fs::last_write_time(work / p.unit));

        // Built; from the copy, the project's folder and elsewhere alike.
        ran = compiles(log);
        for (const auto& [build, from] : std::vector<std::pair<std::string, fs::path>>{
                 {fromCopy, copy},
                 {"BUILD=" + name, folder},
                 {"BUILD=" + project.string(), work / "elsewhere"}}) {
            run = zuvc(build, from);
            EXPECT_EQ(compiles(log), ran) << build << " from " << from << ": " << run.err;
        }

        // Compiled through a whole path, its symbol files name whole paths;
        // a copy of the project then names the first one's files, and its
        // edited unit is compiled all the same.
        WriteText(work / p.unit, ReadText(work / p.unit) + "// edited again\n");
        zuvc("BUILD=" + project.string(), work / "elsewhere");
        ASSERT_EQ(compiles(log), ran + 1);
        const fs::path second = folder.string() + "second";
        ASSERT_EQ(
            qeltest::RunProgram({"cp", "-a", folder.string(), second.string()}, work).exitCode, 0);
        const fs::path secondUnit = second / fs::path(p.unit).filename();
        WriteText(secondUnit, ReadText(secondUnit) + "// edited in the copy\n");
        const std::string secondLog = (second.filename() / log.filename()).string();
        const size_t before = Logged(secondLog, "SourcePath").size();
        zuvc("BUILD=" + name, second);
        EXPECT_EQ(Logged(secondLog, "SourcePath").size(), before + 1)
            << "the copy's edited unit was compiled";
    }
    EXPECT_TRUE(fs::is_empty(work / "elsewhere")) << "nothing is written where the build started";
}

// A source compiled by a name relative to where zuvc ran (./blink.c, as a
// shell's completion gives it; ../blink/blink.c) is listed so in the
// symbol file, and read from that folder: an edit after it is compiled by
// the next build, from the project's folder or another, and a build with
// nothing changed compiles nothing.
TEST_F(ZuvcProgram, AUnitCompiledByARelativeNameIsJudgedWhereThatCompileRan) {
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work / "blink");
    fs::create_directories(work / "elsewhere");
    const fs::path blink = work / "blink";
    const auto zuvc = [&](const std::string& arg, const fs::path& from) {
        const TRun run = qeltest::RunProgram({(base / "zuvc" / "zuvc").string(), "+ST", arg}, from);
        EXPECT_EQ(run.exitCode, 0) << arg << ": " << run.err;
    };
    const auto compiles = [&] { return Logged("blink/blink.enginelog", "SourcePath").size(); };
    const struct {
        const char* source;
        fs::path compiledFrom;
        const char* build;
        fs::path builtFrom;
    } rows[] = {
        {"./blink.c", blink, "BUILD=blink.pjt", blink},
        {"./blink.c", blink, "BUILD=../blink/blink.pjt", work / "elsewhere"},
        {"../blink/blink.c", work / "elsewhere", "BUILD=blink.pjt", blink},
        {"blink/./blink.c", work, "BUILD=blink/blink.pjt", work},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.source) + " then " + r.build);
        zuvc(r.source, r.compiledFrom);
        ASSERT_NE(ReadText(blink / "blink.sym").find("    " + std::string(r.source) + "\r\n"),
                  std::string::npos)
            << ReadText(blink / "blink.sym");
        const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (const char* output : {"blink.sym", "blink.hex"})
            fs::last_write_time(blink / output, past);
        fs::last_write_time(blink / "blink.c", past - std::chrono::minutes(1));
        size_t ran = compiles();
        zuvc(r.build, r.builtFrom);
        EXPECT_EQ(compiles(), ran) << "nothing changed, nothing compiled";
        WriteText(blink / "blink.c", ReadText(blink / "blink.c") + "// edited\n");
        zuvc(r.build, r.builtFrom);
        EXPECT_EQ(compiles(), ran + 1) << "the edited unit was compiled";
    }
}

// A project builds with the compiler its options name ("+FH" PIC18,
// Ferix), as qel compiles it, over the default and zuvc.ini's family; a
// family given on the command line or in an option file it names wins.
TEST_F(ZuvcProgram, AProjectBuildsWithTheCompilerItsOptionsName) {
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work);
    WriteText(work / "family.txt", "+FM\n");
    const struct {
        const char* options;  // [Target Data] OptionString
        const char* zuvcIni;  // zuvc.ini in the base, "" for none
        std::vector<std::string> args;
        const char* engine;
    } cases[] = {
        {"+FH", "", {}, "ferix"},      {"+fh +Y9", "", {}, "ferix"},
        {"+FM", "", {}, "calvo"},      {"", "", {}, "calvo"},
        {"+FH", "+FM\n", {}, "ferix"}, {"", "+FH\n", {}, "ferix"},
        {"+FH", "", {"+FM"}, "calvo"}, {"+FH", "", {"@family.txt"}, "calvo"},
        {"+FM", "", {"+FH"}, "ferix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("OptionString=") + c.options + " zuvc.ini=" + c.zuvcIni);
        WriteText(work / "blink.pjt",
                  "[Target Data]\r\nFileList=blink.c\r\nOptionString=" + std::string(c.options) +
                      "\r\n[Units]\r\nCount=1\r\n1=blink.c (main)\r\n");
        fs::remove(base / "zuvc.ini");
        if (*c.zuvcIni != '\0') WriteText(base / "zuvc.ini", c.zuvcIni);
        fs::remove(work / "blink.sym");
        fs::remove(work / "blink.enginelog");
        std::vector<std::string> args = c.args;
        args.push_back("BUILD=blink.pjt");
        const TRun run = Zuvc(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string log = ReadText(work / "blink.enginelog");
        EXPECT_EQ(log.substr(0, log.find('\n')), "[" + std::string(c.engine) + "]");
    }
    fs::remove(base / "zuvc.ini");
}

// A header beside the project's folder, named from the source's folder
// ("../inc/board.h"), is dated where the compile read it: through a linked
// folder of another name as the file system takes it, never a header of
// that name where the build starts; a build given whole paths judges it
// too, and a build with nothing changed compiles nothing.
TEST_F(ZuvcProgram, AHeaderBesideTheProjectIsJudgedWhereTheCompileReadIt) {
    const fs::path real = work / "real";
    fs::create_directories(real);
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", real / "p");
    WriteText(real / "p" / "blink.engine",
              ReadText(real / "p" / "blink.engine") + "project ../inc/board.h\n");
    WriteText(real / "inc" / "board.h", "#define LED 1\n");
    fs::create_directories(work / "links");
    fs::create_directory_symlink("../real/p", work / "links" / "plink");
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(48);
    for (const fs::path& decoy : {work / "links" / "inc" / "board.h", work / "inc" / "board.h"}) {
        WriteText(decoy, "#define LED 0\n");
        fs::last_write_time(decoy, longAgo);
    }
    const auto compiles = [&] { return Logged("real/p/blink.enginelog", "SourcePath").size(); };
    const struct {
        const char* what;
        bool edit;  // the header is changed first
        fs::path from;
        std::string build;
        bool compiled;
    } steps[] = {
        {"first build", false, real / "p", "BUILD=blink.pjt", true},
        {"nothing changed", false, real / "p", "BUILD=blink.pjt", false},
        {"through the link, nothing changed", false, work / "links", "BUILD=plink/blink.pjt",
         false},
        {"through the link, edited", true, work / "links", "BUILD=plink/blink.pjt", true},
        {"through the link again", false, work / "links", "BUILD=plink/blink.pjt", false},
        {"named through the link, edited", true, work / "links", "BUILD=plink/blink.pjt", true},
        {"whole path, edited", true, work, "BUILD=" + (real / "p" / "blink.pjt").string(), true},
        {"whole path, nothing changed", false, work, "BUILD=" + (real / "p" / "blink.pjt").string(),
         false},
        {"in the folder, nothing changed", false, real / "p", "BUILD=blink.pjt", false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.edit)
            WriteText(real / "inc" / "board.h", ReadText(real / "inc" / "board.h") + "// more\n");
        const size_t ran = compiles();
        const TRun run =
            qeltest::RunProgram({(base / "zuvc" / "zuvc").string(), "+ST", step.build}, step.from);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(compiles(), ran + (step.compiled ? 1 : 0)) << run.err;
    }
}

// A program cut short to nothing is no program: the next build compiles.
TEST_F(ZuvcProgram, AnEmptyProgramIsBuiltAgain) {
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work);
    ASSERT_EQ(Zuvc({"+ST", "BUILD=blink.pjt"}).exitCode, 0);
    fs::resize_file(work / "blink.hex", 0);
    const size_t ran = Logged("blink.enginelog", "SourcePath").size();
    const TRun run = Zuvc({"+ST", "BUILD=blink.pjt"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Logged("blink.enginelog", "SourcePath").size(), ran + 1) << run.err;
    EXPECT_GT(fs::file_size(work / "blink.hex"), 0u);
}

// A file that is no build list or project named where one goes (a source,
// a file a compile writes, a listing, the engine's script, MPLAB's or
// another tool's project, a backup, the name without its extension) is
// said for what it is, named as given; nothing is compiled and no file is
// touched, its error file (the last compile's messages) least of all. A
// list saved with an editor's UTF-8 mark is the same list.
TEST_F(ZuvcProgram, ASourceGivenAsTheBuildFileIsSaidToBeOne) {
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work);
    ASSERT_EQ(Zuvc({"blink.c"}).exitCode, 0);
    const std::string project = ReadText(work / "blink.pjt");
    WriteText(work / "blink.mcp",
              "[HEADER]\r\nmagic_cookie={66E99B07-E706-4689-9E80-9B2582898A13}\r\n");
    WriteText(work / "blink.ini", "[blink]\r\nlast=blink.c\r\n");
    WriteText(work / "blink.bak", project);
    WriteText(work / "blink.pjt.bak", project);
    WriteText(work / "blink.txt", "\r\n");
    const std::string source =
        "it is a source file, not a build list or project; compile it "
        "without BUILD=";
    const std::string output = "it is a file a compile writes, not a build list or project";
    const std::string copy = "a project builds from its .pjt file";
    const struct {
        const char* file;
        std::string why;
    } cases[] = {
        {"blink.c", source},
        {"blink.asm", source},
        {"blink.hex", output},
        {"blink.sym", output},
        {"blink.mcp", copy},
        {"blink.ini", copy},
        {"blink.bak", copy},
        {"blink.pjt.bak", copy},
        {"blink", "Cannot read the build file blink: No such file or directory"},
        {"blink.txt", "No files to build in blink.txt"},
        // Its first line, quoted whole: no name is cut out of it.
        {"blink.engine",
         "its line \"# What the stand-in compiler reports for blink.c: the processor (0x877A,\" "
         "names no unit"},
        {"blink.lst", "its line \""},
    };
    const size_t ran = Logged("blink.enginelog", "SourcePath").size();
    const auto before = FolderState(work);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string said = c.why.starts_with("Cannot read") || c.why.starts_with("No files")
                                     ? c.why
                                     : "Cannot build " + std::string(c.file) + ": " + c.why;
        for (const char* st : {"", "+ST"}) {
            std::vector<std::string> args{"BUILD=" + std::string(c.file)};
            if (*st != '\0') args.insert(args.begin(), st);
            const TRun run = Zuvc(args);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("\n"), run.err.size() - 1) << "one line: " << run.err;
            EXPECT_EQ(run.err.find("blinkocessor"), std::string::npos) << "a name cut out of text";
        }
        EXPECT_EQ(FolderState(work), before) << "a file was written";
    }
    EXPECT_EQ(Logged("blink.enginelog", "SourcePath").size(), ran);

    // A list of units under a name of its own is read as a list still, also
    // with an editor's mark before its first line; so is a project.
    for (const std::string& list : {std::string("blink.c\r\n"), std::string("\xEF\xBB\xBF"
                                                                            "blink.c\r\n")}) {
        WriteText(work / "units.lst", list);
        fs::remove(work / "blink.sym");
        fs::remove(work / "blink.enginelog");
        const TRun run = Zuvc({"+ST", "BUILD=units.lst"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Logged("blink.enginelog", "SourcePath").size(), 1u) << run.err;
    }
    fs::remove(work / "blink.enginelog");
    WriteText(work / "blink.pjt", "\xEF\xBB\xBF" + project);
    fs::remove(work / "blink.sym");
    const TRun run = Zuvc({"+ST", "BUILD=blink.pjt"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Logged("blink.enginelog", "SourcePath").size(), 1u) << run.err;
    EXPECT_EQ(ReadText(work / "blink.pjt").substr(0, 3), "\xEF\xBB\xBF") << "the mark is kept";
}

// A program with a second name (a copy deployed by a hard link) shows the
// new program under both names once it is compiled.
TEST_F(ZuvcProgram, AProgramsOtherNameShowsTheNewProgram) {
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work);
    WriteText(work / "blink.hex", ":00000001FF\r\n;earlier\r\n");
    fs::create_directories(dir / "deploy");
    fs::create_hard_link(work / "blink.hex", dir / "deploy" / "blink.hex");
    const TRun run = Zuvc({"+ST", "blink.c"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadText(dir / "deploy" / "blink.hex"), ReadText(work / "blink.hex"));
    EXPECT_EQ(ReadText(work / "blink.hex").find(";earlier"), std::string::npos);
    EXPECT_EQ(fs::hard_link_count(work / "blink.hex"), 2u);
}

TEST_F(ZuvcProgram, VersionListNamesTheInstalledCompilers) {
    const TRun run = Zuvc({"+V", "+Q"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.err.find("Calvo version "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Ferix version "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Brisa"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << "the version list wins over the chip list";
}

TEST_F(ZuvcProgram, ExamplesComeFromTheExamplesDriversOrDevicesFolder) {
    WriteText(base / "drivers" / "lcd.c", "");
    WriteText(base / "devices" / "16F877.h", "");
    EXPECT_EQ(Zuvc({"+X", "lcd.c"}).out, (base / "drivers" / "lcd.c").string() + "\n");
    EXPECT_EQ(Zuvc({"+X", "16F877.h"}).out, (base / "devices" / "16F877.h").string() + "\n");
    EXPECT_EQ(Zuvc({"+X", "none.c"}).out, "");
    // "FE" stands for both the examples and the drivers folder.
    WriteText(base / "FE" / "ex.c", "");
    EXPECT_EQ(Zuvc({"+X", "ex.c"}).out, (base / "FE" / "ex.c").string() + "\n");
    EXPECT_EQ(Zuvc({"+X", "lcd.c"}).out, "");
}

TEST_F(ZuvcProgram, ChipListShowsTheCompilerFamiliesInFileOrder) {
    using F = pc_chipr::TDeviceFamily;
    qeltest::TDbFixture db({"WDT"});
    db.Add(qeltest::TDbFixture::Device("PIC16F877", F::Pic14Bit));
    db.Add(qeltest::TDbFixture::Device("AT90S", F::Avr));
    db.Add(qeltest::TDbFixture::Device("SX28", F::Sx));
    db.Add(qeltest::TDbFixture::Device("PIC12C508", F::Pic12Bit));
    db.Add(qeltest::TDbFixture::Device("24LC256", F::Memory));
    db.Add(qeltest::TDbFixture::Device("PIC18F452", F::Pic18));
    db.Add(qeltest::TDbFixture::Device("dsPIC30F", F::Pic24Bit));
    db.Add(qeltest::TDbFixture::Device("PIC17C44", F::Pic17));
    db.Save(base / "utils" / "devices.dat");
    const TRun run = Zuvc({"+Q"});
    EXPECT_EQ(run.out,
              "PIC16F877\tCalvo\nSX28\t\tNimbo\nPIC12C508\tBrisa\nPIC18F452\tFerix\n"
              "dsPIC30F\tKlym\nPIC17C44\tUlvan\n");
    EXPECT_EQ(Zuvc({"+Q", "+K"}).out, "") << "an option error ends the program first";
}

TEST_F(ZuvcProgram, SetupFillsTheDriveRootAndTheIdesSettingsAndAnswersItsQuestionNo) {
    const fs::path mplab = driveRoot / "MPLAB";
    WriteText(mplab / "MPLAB.INI", "");
    WriteText(driveRoot / "windows" / "icepic32.ini", "");
    WriteText(home / "qel.ini", "[qelform]\r\n");
    WriteText(base / "tavi.exe", "");
    WriteText(base / "icd" / "icd", "");
    const std::string zuvc = (base / "zuvc" / "zuvc").string();
    const TRun run = Zuvc({"+SETUP"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err,
              "Created ZUVC.INI\nInstalled into ICEPIC32\n"
              "ZUV C Compiler: Use the ICEPIC32 options|tools window to change the compiler if "
              "needed, it is now set to +FM for Calvo\n"
              "ZUV C Compiler: The file TAVI.EXE has been replaced with ICD.EXE.  TAVI.HLP and "
              "TAVI.CNT has been replaced with ICD.CHM.  Confirm deletion of the old files.\n"
              "Looking for MPLAB\nInstalling into MPLAB 5\nInstalled in " +
                  mplab.string() + "/\nSetup utility complete\n");
    EXPECT_TRUE(fs::exists(base / "tavi.exe")) << "the question is answered No";
    EXPECT_TRUE(fs::exists(mplab / "ZUVC.MTC"));
    EXPECT_TRUE(fs::exists(mplab / "TLZUV.INI"));
    // The program is quoted: its folder holds a blank.
    EXPECT_EQ(ReadText(mplab / "MPLAB.INI"), "[ZUV]\r\nC-COMPILER=\"" + zuvc + "\"w\r\n");
    EXPECT_EQ(ReadText(driveRoot / "windows" / "icepic32.ini"),
              "[App]\r\nCompiler=\"" + zuvc + "\" +FM\r\n");
    EXPECT_NE(ReadText(home / ".config" / "qel" / "registry.ini")
                  .find("MPLAB=" + (mplab / "mplab.exe").string()),
              std::string::npos);
    // The IDE's entry goes where the IDE reads it: the user's own copy.
    EXPECT_NE(ReadText(home / "qel.ini").find("[debugger1]\r\nname=MPLAB\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(base / "qel.ini"));

    // zuvc.ini names the include folders qel's list starts with, and a
    // compile reads them back byte for byte.
    const std::string includes = base.string() + "/devices/;" + base.string() + "/drivers/";
    EXPECT_EQ(ReadText(base / "zuvc.ini"), "I=\"" + includes + "\"\r\n");
    WriteText(work / "m.asm", "\tprocessor 16f877a\n\torg 0\n\tgoto 0\n\tend\n");
    EXPECT_EQ(Zuvc({"m.asm"}).exitCode, 0) << ReadText(work / "m.err");
    EXPECT_EQ(Logged("m.enginelog", "IncludeDirs"), std::vector<std::string>{includes});
}

// A base before its setup, or an install whose zuvc.ini the user could not
// make, compiles with the header folders qel and the setup's zuvc.ini name;
// a zuvc.ini or the command line that names others is taken.
TEST_F(ZuvcProgram, WithoutAZuvcIniACompileIsGivenTheHeaderFoldersQelUses) {
    const std::string includes = base.string() + "/devices/;" + base.string() + "/drivers/";
    WriteText(work / "m.asm", "\tprocessor 16f877a\n\torg 0\n\tgoto 0\n\tend\n");
    const struct {
        const char* zuvcIni;  // nullptr: none
        std::vector<std::string> args;
        std::string given;
    } cases[] = {
        {nullptr, {}, includes},
        {"", {}, includes},
        {"I+=\"/more\"", {}, includes + ";/more"},
        {"I=\"/mine\"", {}, "/mine"},
        {nullptr, {"I=/line"}, "/line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zuvcIni == nullptr ? "no zuvc.ini" : c.zuvcIni);
        fs::remove(base / "zuvc.ini");
        if (c.zuvcIni != nullptr) WriteText(base / "zuvc.ini", c.zuvcIni);
        fs::remove(work / "m.enginelog");
        std::vector<std::string> args = c.args;
        args.push_back("m.asm");
        EXPECT_EQ(Zuvc(args).exitCode, 0) << ReadText(work / "m.err");
        EXPECT_EQ(Logged("m.enginelog", "IncludeDirs"), std::vector<std::string>{c.given});
    }
    fs::remove(base / "zuvc.ini");
}

// Setup run by root (sudo -E) in a user's home makes its files and folders
// there his: one of root's would refuse his own next setup, and a root-owned
// ~/.config his other programs. His next setup then writes them all again.
TEST_F(ZuvcProgram, WhatSetupRunByRootMakesInTheUsersHomeIsHis) {
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes files of another user";
    const fs::path mplab = driveRoot / "MPLAB";
    WriteText(mplab / "MPLAB.INI", "");
    WriteText(base / "zuvc.ini", "");
    qeltest::GiveToOtherUser(home);
    ASSERT_FALSE(fs::exists(home / ".config"));
    EXPECT_EQ(Zuvc({"+SETUP"}).exitCode, 0);
    ASSERT_TRUE(fs::exists(home / ".config" / "qel" / "registry.ini"));
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        struct stat st {};
        ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, qeltest::kOtherId) << entry.path();
        EXPECT_EQ(st.st_gid, qeltest::kOtherId) << entry.path();
    }
    // The user's own run, reaching his home through folders he may enter,
    // writes them all again; one file left root's is refused for the true
    // reason, not as read-only: its mode lets its owner write it.
    ::chmod(dir.Path().c_str(), 0755);
    ::chown((mplab / "TLZUV.INI").c_str(), 0, 0);
    const auto other = qeltest::OtherUserCommand();
    if (!other) GTEST_SKIP() << "no setpriv to run as another user";
    std::vector<std::string> argv = *other;
    argv.insert(argv.end(), {(base / "zuvc" / "zuvc").string(), "+SETUP"});
    const TRun run = qeltest::RunProgram(argv, home);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::string told = "Looking for MPLAB\nInstalling into MPLAB 5\nCould not write " +
                             (mplab / "TLZUV.INI").string() +
                             ": Permission denied\nSetup utility did not complete\n";
    EXPECT_TRUE(run.err.ends_with(told)) << run.err;
}

// The user's own settings file while it is in force, else the shared one in
// the compiler folder: the one the IDE reads.
TEST_F(ZuvcProgram, SetupWritesTheSettingsFileTheIdeReads) {
    WriteText(driveRoot / "mplab" / "mplab.ini", "");
    WriteText(base / "zuvc.ini", "");
    const std::string shared = (base / "zorvu" / "qel.ini").string();
    const struct {
        const char* own;  // the user's qel.ini, or null for none
        std::string written;
    } cases[] = {{"", (home / "qel.ini").string()},
                 {"[qelform]\r\nuserini=0\r\n", shared},
                 {nullptr, shared}};
    for (const auto& c : cases) {
        WriteText(shared, "");
        fs::remove(home / "qel.ini");
        if (c.own != nullptr) WriteText(home / "qel.ini", c.own);
        EXPECT_EQ(Zuvc({"+SETUP"}).exitCode, 0) << c.written;
        EXPECT_NE(ReadText(c.written).find("name=MPLAB"), std::string::npos) << c.written;
        const std::string other = c.written == shared ? (home / "qel.ini").string() : shared;
        EXPECT_EQ(ReadText(other).find("name=MPLAB"), std::string::npos) << other;
    }
    EXPECT_FALSE(fs::exists(base / "qel.ini"));
}

TEST_F(ZuvcProgram, ASetupWhoseWriteFailsSaysSoAndFails) {
    const fs::path mplabIni = driveRoot / "mplab" / "mplab.ini";
    WriteText(mplabIni, "");
    ::chmod(mplabIni.c_str(), 0444);
    const TRun run = Zuvc({"+SETUP"});
    ::chmod(mplabIni.c_str(), 0644);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "Created ZUVC.INI\nLooking for MPLAB\nInstalling into MPLAB 5\nCould not write " +
                  mplabIni.string() + ": the file is read-only\nSetup utility did not complete\n");
    EXPECT_EQ(ReadText(mplabIni), "");
}

// The SX compiler alone: the setup links the SX-Key program, or, without
// it, names what is missing, links nothing and fails, so a later run with
// the program in place still makes the link.
TEST_F(ZuvcProgram, SetupLinksSxKeyOnlyWhenItIsThere) {
    for (const char* lib : {"calvo.so", "ferix.so"}) fs::remove(base / "dll" / lib);
    fs::copy_file(fs::path(QEL_TEST_BASE) / "dll" / "nimbo.so", base / "dll" / "nimbo.so");
    WriteText(home / "qel.ini", "[debugger1]\r\nname=MPLAB\r\n");
    const fs::path sxFolder = driveRoot / "Program Files" / "Parallax Inc" / "SX-Key v3.1";
    fs::create_directories(sxFolder);
    TRun run = Zuvc({"+SETUP"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Created ZUVC.INI\nDid not find SXKEY.EXE in " + sxFolder.string() +
                           "/: not linked to SXKEY\nSetup utility did not complete\n");
    EXPECT_EQ(ReadText(home / "qel.ini"), "[debugger1]\r\nname=MPLAB\r\n");

    WriteText(sxFolder / "SXKey.exe", "");
    run = Zuvc({"+SETUP"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "Linked to SXKEY\nSetup utility complete\n");
    const std::string linked = ReadText(home / "qel.ini");
    EXPECT_NE(linked.find("nimbo=1\r\ncommand={" + (sxFolder / "SXKey.exe").string() + "{ {/d{"),
              std::string::npos)
        << linked;
}

}  // namespace
