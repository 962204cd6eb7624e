// End-to-end runs of the zuvc program from an install base of its own, with
// the stand-in engine as its compilers and no display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "tests/common/dbfixture.h"
#include "tests/support/tempdir.h"

using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

struct TRun {
    int exitCode = -1;
    std::string out, err;
};

class ZuvcProgram : public ::testing::Test {
 protected:
    ZuvcProgram() {
        const fs::path built = fs::path(QEL_TEST_BASE);
        fs::create_directories(base / "zuvc");
        fs::create_directories(base / "dll");
        fs::create_directories(base / "utils");
        fs::create_directories(work);
        fs::copy_file(built / "zuvc" / "zuvc", base / "zuvc" / "zuvc");
        for (const char* lib : {"calvo.so", "ferix.so", "libqelpump.so"})
            fs::copy_file(built / "dll" / lib, base / "dll" / lib);
    }

    // Runs zuvc in the work folder without a display.
    TRun Zuvc(const std::vector<std::string>& args) {
        const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
        std::vector<std::string> argv{(base / "zuvc" / "zuvc").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(work.c_str()) != 0) ::_exit(126);
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int in = ::open("/dev/null", O_RDONLY);
            ::dup2(o, 1);
            ::dup2(e, 2);
            ::dup2(in, 0);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::execv(cargv[0], cargv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        TRun run;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.out = ReadText(out);
        run.err = ReadText(err);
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
    fs::path base = dir / "base";
    fs::path work = dir / "work";
};

TEST_F(ZuvcProgram, ACompileWithErrorsWritesTheErrorFileAndEchoesIt) {
    WriteText(work / "m.c", "int main(void) { return x; }\n");
    WriteText(work / "m.engine", "error||1|25|25|12|Undefined identifier   x\n");
    const TRun run = Zuvc({"+ST", "+P5", "m.c"});
    EXPECT_EQ(run.exitCode, 0);
    const std::string err = ReadText(work / "m.err");
    EXPECT_NE(err.find("*** Error 12 \"m.c\" Line 1(25,25): Undefined identifier   x\r\n"),
              std::string::npos)
        << err;
    EXPECT_NE(run.err.find("*** Error 12 \"m.c\" Line 1(25,25): Undefined identifier   x"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(work / "m.hex"));
    EXPECT_EQ(Logged("m.enginelog", "OptionBits"), std::vector<std::string>{"0x0080"});
}

TEST_F(ZuvcProgram, ACleanCompileWritesTheProgramAndNothingOnStandardError) {
    WriteText(work / "m.c", "int main(void) { return 0; }\n");
    WriteText(base / "zuvc.ini", "+FH I=\"/inc a;/inc b\" ");
    const TRun run = Zuvc({"+DS", "#LED=1", "m.c"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(fs::exists(work / "m.HEX")) << "the output mode names the extension";
    EXPECT_NE(ReadText(work / "m.err").find("0 Errors"), std::string::npos);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(ReadText(work / "m.enginelog").find("[ferix]"), std::string::npos);
    EXPECT_EQ(Logged("m.enginelog", "IncludeDirs"), std::vector<std::string>{"/inc a;/inc b"});
    EXPECT_EQ(Logged("m.enginelog", "GlobalDefines"), std::vector<std::string>{"LED=1\t"});
    EXPECT_EQ(Logged("m.enginelog", "DebugFormat"), std::vector<std::string>{"1"});
    EXPECT_EQ(Logged("m.enginelog", "BaseDir"), std::vector<std::string>{base.string() + "/"});
}

TEST_F(ZuvcProgram, AProjectBuildCompilesTheUnitsAndLinksThem) {
    WriteText(work / "main.c", "int main(void) { return f(); }\n");
    WriteText(work / "util.c", "int f(void) { return 1; }\n");
    const std::string pjt =
        "[Project]\r\nName=main\r\n[Units]\r\nCount=2\r\n1=main.c (main)\r\n"
        "2=util.c\r\n";
    WriteText(work / "main.pjt", pjt);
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

TEST_F(ZuvcProgram, TheExampleProjectBuilds) {
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work / "blink");
    work /= "blink";
    const TRun run = Zuvc({"+ST", "BUILD=blink.pjt"});
    EXPECT_EQ(run.err, "      0 Errors,  0 Warnings.\r\n");
    EXPECT_NE(ReadText(work / "blink.hex").find(":00000001FF"), std::string::npos);
    EXPECT_TRUE(fs::exists(work / "blink.cod"));
}

TEST_F(ZuvcProgram, ATrySuggestionIsReportedAndNotFollowed) {
    WriteText(work / "m.c", "#device PIC18F452\n");
    WriteText(work / "m.engine", "try Ferix\n");
    const TRun run = Zuvc({"+ST", "m.c"});
    EXPECT_EQ(run.exitCode, 0);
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
    EXPECT_EQ(run.exitCode, 0);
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
    TRun run = Zuvc({"+K", "m.c"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.err.find("Invalid option: +K"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(work / "m.enginelog"));

    run = Zuvc({});  // the file name prompt cannot be answered: nothing runs
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(fs::exists(work / "NONAME.enginelog"));

    run = Zuvc({"+SETUP"});
    EXPECT_EQ(run.exitCode, 0);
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
    WriteText(base / "Drivers" / "lcd.c", "");
    WriteText(base / "Devices" / "16F877.h", "");
    EXPECT_EQ(Zuvc({"+X", "lcd.c"}).out, (base / "Drivers" / "lcd.c").string() + "\n");
    EXPECT_EQ(Zuvc({"+X", "16F877.h"}).out, (base / "Devices" / "16F877.h").string() + "\n");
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

}  // namespace
