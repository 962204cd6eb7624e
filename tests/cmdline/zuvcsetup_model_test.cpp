// zuvc's setup on a drive root, install base, IDE settings file and
// registry of the test's own: the progress lines word for word, the tool
// files byte for byte, and what a write that fails leaves.
#include "cmdline/zuvcsetup_model.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/toolcommands.h"
#include "platform/inifile.h"
#include "platform/registrystore.h"
#include "platform/ui.h"
#include "tests/support/tempdir.h"

using qeltest::ReadText;
using qeltest::WriteText;
using zuvc::TZuvcSetupModel;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

class Setup : public ::testing::Test {
 protected:
    // Every place the setup reads or writes lies under the temporary folder; includeDirs is built
    // the way zuvc.ini's I= line is expected to read.
    Setup() {
        // An install folder whose path holds a blank.
        places.installFolder = (dir / "zuv base").string() + "/";
        places.qelIni = dir / "home" / "qel.ini";
        places.zuvcProgram = (dir / "zuv base" / "zuvc" / "zuvc").string();
        places.icdProgram = (dir / "zuv base" / "icd" / "icd").string();
        places.includeDirs = places.installFolder + "devices/;" + places.installFolder + "drivers/";
        // A drive root whose path holds a blank and ".com".
        places.driveRoot = dir / "my.company files" / "c";
        // The registry is a file in the temporary folder, so Registry reads what a run wrote there
        // and returns empty when the value is absent.
        places.registryFile = dir / "registry.ini";
        fs::create_directories(places.driveRoot);
        fs::create_directories(dir / "zuv base");
        fs::create_directories(dir / "home");
    }
    // Each call builds a fresh model over the same places, so a later Run sees the files an
    // earlier one left; SetupIdle runs the setup before Lines or Failed are read.
    TZuvcSetupModel Run(const std::vector<std::string>& compilers = {"Calvo", "Ferix"}) {
        TZuvcSetupModel m(places, compilers);
        m.SetupIdle();
        return m;
    }
    fs::path Base(const std::string& name) { return dir / "zuv base" / name; }
    fs::path Root(const std::string& name) { return places.driveRoot / name; }
    std::string Registry(const char* key, const char* value) {
        return platform::TRegistryStore(places.registryFile).ReadString(key, value, "");
    }

    qeltest::TempDir dir;
    zuvc::TSetupPlaces places;
    platform::ui::TScriptedUi ui;
};

// Expected byte for byte, including the CRLF line ends and the lines that hold a single blank.
const char* const kZuvcMtc =
    "// Microchip Language Tools Configuration File\r\n// ZUV ZUV C Compiler\r\n \r\n"
    "[Tool]\r\nTool=C-COMPILER\r\nSourceExtension=c\r\nHeaderExtension=h\r\nMultipleNodes=0\r\n"
    " \r\n[0]\r\nDescription=Compiler\r\nOptionList=Brisa;Calvo;Ferix\r\nDefault=Calvo\r\n"
    "Brisa=+FB\r\nCalvo=+FM\r\nFerix=+FH\r\nData=0\r\nMultipleOptions=0\r\n \r\n[1]\r\n"
    "Description=Generate Call Tree\r\nSwitch=+T\r\nData=0\r\n";
const char* const kTlZuvIni =
    "// Microchip Language Tools Configuration File\r\n// ZUV Language Suite\r\n \r\n"
    "[Language_Suite]\r\nLanguageSuite=ZUV\r\nDefaultFilename=default.ht\r\nObject=OBJ\r\n"
    "Target=HEX\r\nLibrary=LIB\r\nSource=C\r\nHeader=H\r\nLkrScripts=\r\n"
    "Output=LST;ERR;SYM;HEX;TRE\r\nDebug=COD\r\nMTC_Files=zuvc\r\n";

}  // namespace

TEST_F(Setup, WithoutMplabItSaysSoAndAStrayIniInTheCurrentFolderIsIgnored) {
    WriteText(dir / "cwd" / "mplab.ini", "[x]\r\n");
    const fs::path cwd = fs::current_path();
    // The working folder is put back right after the two runs, so the expectations below run from
    // where the test started.
    fs::current_path(dir / "cwd");
    const Lines first = Run().Lines();
    const Lines second = Run().Lines();
    fs::current_path(cwd);
    EXPECT_EQ(first, (Lines{"Created ZUVC.INI", "Looking for MPLAB", "Did not find MPLAB.INI",
                            "Setup utility complete"}));
    EXPECT_EQ(second,
              (Lines{"Looking for MPLAB", "Did not find MPLAB.INI", "Setup utility complete"}))
        << "an existing zuvc.ini is kept";
    // zuvc.ini holds only the include folders, quoted because the install path contains a blank.
    EXPECT_EQ(ReadText(Base("zuvc.ini")), "I=\"" + places.includeDirs + "\"\r\n");
    EXPECT_EQ(ReadText(dir / "cwd" / "mplab.ini"), "[x]\r\n");
    EXPECT_FALSE(fs::exists(dir / "cwd" / "ZUVC.MTC"));
    EXPECT_EQ(Registry(toolcmd::kQelRegistryKey, "MPLAB"), "");
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

TEST_F(Setup, Mplab5GetsTheToolFilesTheRegistryValueAndTheIdesDebuggerEntry) {
    // Version 5 of the IDE is found by its MPLAB.INI under Program Files/MPLAB on the drive root;
    // because zuvc.ini is already there, no Created line appears.
    WriteText(Root("Program Files/MPLAB/MPLAB.INI"), "[Other]\r\nx=1\r\n");
    WriteText(places.qelIni, "[debugger1]\r\nname=old\r\n");
    WriteText(Base("zuvc.ini"), "+FH\r\n");
    const std::string mplab = Root("Program Files/MPLAB/").string();
    EXPECT_EQ(Run().Lines(), (Lines{"Looking for MPLAB", "Installing into MPLAB 5",
                                    "Installed in " + mplab, "Setup utility complete"}));
    EXPECT_EQ(ReadText(mplab + "ZUVC.MTC"), kZuvcMtc);
    EXPECT_EQ(ReadText(mplab + "TLZUV.INI"), kTlZuvIni);
    // The program quoted, the blank in its path and all, with the w behind.
    EXPECT_EQ(ReadText(mplab + "MPLAB.INI"),
              "[Other]\r\nx=1\r\n[ZUV]\r\nC-COMPILER=\"" + places.zuvcProgram + "\"w\r\n");
    // The registry value names mplab.exe directly in the IDE folder, while the debugger command
    // below names dlls/mplab.exe.
    EXPECT_EQ(Registry(toolcmd::kQelRegistryKey, "MPLAB"), mplab + "mplab.exe");
    // The command keeps its program whole, blanks and ".com" and all.
    const platform::TIniFile qel(places.qelIni);
    // The old debugger1 entry is overwritten; its command is stored encoded, so it is decoded
    // before the comparison.
    EXPECT_EQ(qel.ReadString("debugger1", "name", ""), "MPLAB");
    EXPECT_EQ(toolcmd::DecodeIniCommand(qel.ReadString("debugger1", "command", "")),
              "\"" + mplab + "dlls/mplab.exe\" %p");
    EXPECT_FALSE(fs::exists(Base("qel.ini"))) << "the IDE does not read the install folder's copy";
}

TEST_F(Setup, AWriteThatFailsIsNamedAndTheSuccessLineIsLeftOut) {
    // An all-lower-case mplab/mplab.ini is also found as version 5.
    WriteText(Root("mplab/mplab.ini"), "");
    WriteText(places.qelIni, "[debugger1]\r\nname=old\r\n");
    ::chmod(places.qelIni.c_str(), 0444);
    // A read-only qel.ini and a folder standing where zuvc.ini goes make two writes fail; the mode
    // is restored right after the run.
    fs::create_directories(Base("zuvc.ini"));  // a folder where the file would go
    const TZuvcSetupModel m = Run();
    const Lines lines = m.Lines();
    ::chmod(places.qelIni.c_str(), 0644);
    EXPECT_TRUE(m.Failed());
    // Each failure is a line at its own step, with the reason, and the run ends with did not
    // complete instead of complete; the qel.ini that failed keeps its old text, while the IDE's
    // tool files are still written.
    EXPECT_EQ(lines, (Lines{"Could not write " + Base("zuvc.ini").string() + ": Is a directory",
                            "Looking for MPLAB", "Installing into MPLAB 5",
                            "Could not write " + places.qelIni.string() + ": the file is read-only",
                            "Setup utility did not complete"}));
    EXPECT_EQ(ReadText(places.qelIni), "[debugger1]\r\nname=old\r\n");
    EXPECT_EQ(ReadText(Root("mplab/ZUVC.MTC")), kZuvcMtc) << "the other files are written";
    fs::remove(Base("zuvc.ini"));
    EXPECT_FALSE(Run().Failed()) << "a run with nothing in the way";
}

TEST_F(Setup, Mplab6IsRegisteredWithItsProgramAndAskedForThePlugIn) {
    // Version 6 is found through its InstallDir value; the C: path is read as a folder under the
    // drive root, so C:\Mplab6 becomes Root("Mplab6").
    platform::TRegistryStore(places.registryFile)
        .WriteString("\\Software\\Microchip\\MPLAB IDE", "InstallDir", "C:\\Mplab6");
    WriteText(Base("zuvc.ini"), "");
    EXPECT_EQ(Run().Lines(),
              (Lines{"Looking for MPLAB", "Installed into MPLAB 6", "Setup utility complete"}));
    EXPECT_EQ(Registry(toolcmd::kQelRegistryKey, "MPLAB"), Root("Mplab6/core/mplab.exe").string())
        << "without dlls\\mplab.exe the core one, whether or not it is there";
    // Suite_ZuvPIC.dll is not in the base, so one box asks for the plug-in.
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text,
              "Before you can use this compiler with MPLAB 6 you must download and install the "
              "MPLAB 6 plug-in from the ZUV website.");

    ui.ClearHistory();
    // The upper-case MPLAB6/DLLS/MPLAB.EXE still matches the registered folder; with it and the
    // plug-in file both present, the registry names it and no box appears.
    WriteText(Root("MPLAB6/DLLS/MPLAB.EXE"), "");
    WriteText(Base("Suite_ZuvPIC.dll"), "");
    Run();
    EXPECT_EQ(Registry(toolcmd::kQelRegistryKey, "MPLAB"), Root("MPLAB6/DLLS/MPLAB.EXE").string());
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

TEST_F(Setup, TheEmulatorGetsZuvcWithTheFamilyOfTheInstalledCompilers) {
    WriteText(Base("zuvc.ini"), "");
    WriteText(Root("Windows/ICEPIC32.INI"), "");
    const struct {
        std::vector<std::string> compilers;
        const char* setting;
        const char* name;
    } cases[] = {{{"Brisa", "Ferix", "Calvo"}, " +FM", "Calvo"},
                 {{"Brisa", "Ferix"}, " +FH", "Ferix"},
                 {{"Brisa"}, " +FB", "Brisa"},
                 {{"Nimbo", "Ferix"}, " +FH", "Ferix"}};
    // Calvo is chosen when it is installed, then Ferix, then Brisa, and Nimbo beside Ferix does
    // not change the choice; the setting is the quoted program followed by a blank and the family
    // option, and one box names it.
    for (const auto& c : cases) {
        ui.ClearHistory();
        // With zuvc.ini already present, the ICEPIC32 line comes first.
        EXPECT_EQ(Run(c.compilers).Lines().front(), "Installed into ICEPIC32");
        EXPECT_EQ(
            platform::TIniFile(Root("Windows/ICEPIC32.INI")).ReadString("App", "Compiler", ""),
            "\"" + places.zuvcProgram + "\"" + c.setting);
        ASSERT_EQ(ui.History().size(), 1u);
        EXPECT_EQ(ui.History()[0].text,
                  std::string("Use the ICEPIC32 options|tools window to change the compiler if "
                              "needed, it is now set to") +
                      c.setting + " for " + c.name);
    }
}

TEST_F(Setup, TheOldIcdProgramsFilesGoOnlyWhenTheUserSaysYes) {
    WriteText(Base("zuvc.ini"), "");
    WriteText(places.icdProgram, "");
    const char* old[] = {"tavi.exe", "TAVI.HLP", "tavi.cnt"};
    for (const char* name : old) WriteText(Base(name), "");
    const std::string command = R"("c:\program files\zorvu\TAVI.EXE" \T%H)";
    // The programmer entry in qel.ini names the old program in a quoted path with an argument
    // after it.
    WriteText(places.qelIni, "[prgmer2]\r\ncommand=" + command + "\r\n");
    // Answering No keeps all three files; the question is asked once in the run.
    ui.Answer(platform::ui::qrNo);
    Run();
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text,
              "The file TAVI.EXE has been replaced with ICD.EXE.  TAVI.HLP and TAVI.CNT has been "
              "replaced with ICD.CHM.  Confirm deletion of the old files.");
    for (const char* name : old) EXPECT_TRUE(fs::exists(Base(name))) << name;

    // Yes deletes them and rewrites the programmer command to name ICD.EXE, keeping the quoting
    // and the argument.
    ui.Answer(platform::ui::qrYes);
    Run();
    for (const char* name : old) EXPECT_FALSE(fs::exists(Base(name))) << name;
    EXPECT_EQ(platform::TIniFile(places.qelIni).ReadString("prgmer2", "command", ""),
              R"("c:\program files\zorvu\ICD.EXE" \T%H)");
}

TEST_F(Setup, SxKeyAloneLinksTheIdesEntriesOnce) {
    const fs::path sx = Root("Program Files/Parallax Inc/SX-Key v3.1/SXKey.exe");
    WriteText(sx, "");
    // With Nimbo alone, the run does not look for the IDE; it finds SXKey.exe at its known path
    // and links the entries.
    EXPECT_EQ(Run({"Nimbo"}).Lines(),
              (Lines{"Created ZUVC.INI", "Linked to SXKEY", "Setup utility complete"}));
    // Each part of a command sits between two braces, and the parts are separated by blanks,
    // starting with the program path.
    const std::string program = "{" + sx.string() + "{ ";
    EXPECT_EQ(ReadText(places.qelIni),
              "[debugger1]\r\nname=Download and Debug\r\nnimbo=1\r\ncommand=" + program +
                  "{/d{ {/h{ {%c{\r\n[debugger2]\r\nname=Debug\r\ncommand=" + program +
                  "{/da{ {/h{ {%c{\r\n[debugger3]\r\nname=\r\ncommand=\r\n[prgmer]\r\n"
                  "name=Program\r\ncommand=" +
                  program +
                  "{/p{ {%c{\r\n[prgmer2]\r\nname=\r\n"
                  "command=\r\n[fileformats]\r\ndebug=1\r\n");

    const std::string linked = ReadText(places.qelIni);
    // Removing zuvc.ini makes the next run create it again, but no Linked line appears and qel.ini
    // stays byte for byte the same, so an existing link is left as it is.
    fs::remove(Base("zuvc.ini"));
    EXPECT_EQ(Run({"Nimbo"}).Lines(), (Lines{"Created ZUVC.INI", "Setup utility complete"}));
    EXPECT_EQ(ReadText(places.qelIni), linked);
}

// Commands naming no program would be stored as linked and never repaired:
// without SXKey.exe nothing is linked, and the setup says what is missing.
TEST_F(Setup, WithoutSxKeyNothingIsLinkedAndTheSetupFails) {
    const std::string known = Root("program files/Parallax Inc/SX-Key v3.1/").string();
    const std::string chosenDir = (dir / "sx").string() + "/";
    WriteText(dir / "sx" / "other.exe", "");
    const struct {
        bool answer;  // the chooser is answered with other.exe
        std::string folder;
    } cases[] = {{false, known}, {true, chosenDir}};
    // First the file chooser is cancelled and the known folder, with its lower-case program files,
    // is named; then it returns other.exe, and the folder of that choice is named, since SXKEY.EXE
    // is not in it.
    for (const auto& c : cases) {
        if (c.answer) ui.AnswerFile(chosenDir + "other.exe");
        TZuvcSetupModel m(places, {"Nimbo"});
        m.SetupIdle();
        EXPECT_TRUE(m.Failed()) << c.folder;
        EXPECT_EQ(m.Lines().back(), "Setup utility did not complete");
        EXPECT_EQ(m.Lines()[m.Lines().size() - 2],
                  "Did not find SXKEY.EXE in " + c.folder + ": not linked to SXKEY");
        // Nothing is linked, so qel.ini is never created.
        EXPECT_FALSE(fs::exists(places.qelIni)) << c.folder;
    }
    ASSERT_EQ(ui.FileDialogs().size(), 2u) << "asked once a run";
    EXPECT_EQ(ui.FileDialogs()[0].Title, "Please locate SXKEY.EXE");
    EXPECT_EQ(ui.FileDialogs()[0].Filter, "EXE Files|*.exe|All files|*.*");

    // A later run with the program found makes the link.
    WriteText(dir / "sx" / "SXKEY.EXE", "");
    ui.AnswerFile(chosenDir + "SXKEY.EXE");
    TZuvcSetupModel chosen(places, {"Nimbo"});
    chosen.SetupIdle();
    EXPECT_FALSE(chosen.Failed());
    EXPECT_EQ(chosen.SxKeyFolder, chosenDir);
    EXPECT_EQ(platform::TIniFile(places.qelIni).ReadString("prgmer", "command", ""),
              "{" + chosenDir + "SXKEY.EXE{ {/p{ {%c{");
    EXPECT_EQ(platform::TIniFile(places.qelIni).ReadString("debugger1", "nimbo", ""), "1");
}
