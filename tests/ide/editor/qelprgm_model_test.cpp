// The programmer and debugger entries: the command split and placeholders,
// the stored form, the launch with a helper that writes its arguments, and
// the outside tools' files under a drive root of the test's own.
#include "ide/editor/qelprgm_model.h"

#include <gtest/gtest.h>

#include <chrono>

#include "common/toolcommands.h"
#include "platform/inifile.h"
#include "platform/registrystore.h"
#include "platform/ui.h"
#include "tests/support/bigfile.h"
#include "tests/support/runprogram.h"
#include "tests/support/tempdir.h"

using namespace editor;
using qeltest::AwaitFile;
using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

// One recorded call to a launch callback, holding the program path and arguments exactly as
// passed.
struct TStarted {
    std::string program;
    std::vector<std::string> args;
};

// Points the launch site into the temp folder: a drive root "c" for Windows-style paths, a
// registry file and a zuvc folder. It swaps start, runAndWait and writeMplabProject for recorders,
// so no process runs unless a test puts the default back.
class Launch : public ::testing::Test {
 protected:
    Launch() {
        site.driveRoot = dir / "c";
        site.registryFile = dir / "registry.ini";
        // The trailing slash matters because the setup helper's path is this folder with "zuvc"
        // appended, as the older-setup test expects.
        site.zuvcDir = (dir / "zuvc").string() + "/";
        site.start = [this](const std::string& p, const std::vector<std::string>& a) {
            started.push_back({p, a});
        };
        site.runAndWait = [this](const std::string& p, const std::vector<std::string>& a) {
            waited.push_back({p, a});
        };
        site.writeMplabProject = [this](const std::string& base) { mcp.push_back(base); };
        fs::create_directories(dir / "c");
        // An empty file at tool is enough for the model to find the program when a command names
        // it.
        WriteText(tool, "");
    }
    // Each call builds a fresh model on the same settings path and site. A second model therefore
    // loads what an earlier one saved.
    TQelPrgmModel Model() {
        return TQelPrgmModel([this] { return ini.string(); }, site);
    }

    qeltest::TempDir dir;
    fs::path ini = dir / "qel.ini";
    fs::path tool = dir / "bin" / "tool";
    TLaunchSite site;
    std::vector<TStarted> started, waited;
    std::vector<std::string> mcp;
    // Collects the messages the model shows; tests read them back through History and HistoryText.
    platform::ui::TScriptedUi ui;
};

}  // namespace

// The cases show the splitting rules. A double-quoted program keeps its spaces. An unquoted one
// keeps spaces up to a word ending ".BAT", and without such an ending it stops at the first space.
// Single quotes are plain characters. Double-quoted arguments lose their quotes. A runaway quote
// runs to the end, and runs of spaces collapse.
TEST(ToolCommand, SplitsTheProgramAndTheArgumentsWithoutChangingCase) {
    struct Case {
        std::string command, program;
        std::vector<std::string> args;
    } cases[] = {
        {R"("C:\Program Files\Tool Dir\Dbg.exe" -p %H)",
         R"(C:\Program Files\Tool Dir\Dbg.exe)",
         {"-p", "%H"}},
        {R"(C:\PROGRA~1\ZORVU\VORKA.EXE  "-T%H" "%D")",
         R"(C:\PROGRA~1\ZORVU\VORKA.EXE)",
         {"-T%H", "%D"}},
        {"/opt/My Tools/run.BAT -x", "/opt/My Tools/run.BAT", {"-x"}},
        {"/opt/My Tools/run -x", "/opt/My", {"Tools/run", "-x"}},
        {"/opt/my.company/run.bat -x 'a b'", "/opt/my.company/run.bat", {"-x", "'a", "b'"}},
        {"/usr/bin/Debugger", "/usr/bin/Debugger", {}},
        {"/usr/bin/dbg \"two words\" %P", "/usr/bin/dbg", {"two words", "%P"}},
        {"\"/opt/no close", "/opt/no close", {}},
        {"", "", {}},
    };
    for (const auto& c : cases) {
        const TToolCommand t = SplitToolCommand(c.command);
        EXPECT_EQ(t.program, c.program) << c.command;
        EXPECT_EQ(t.args, c.args) << c.command;
    }
}

// Each placeholder is replaced only at its first occurrence across the whole list: "%H" in the
// first argument leaves "%h" in the second. Letters match in either case, since "%p" gives the
// project value. Text put in is not scanned again, so "%C" inside the project value survives.
// Unknown letters and a lone "%" stay as typed.
TEST(ToolCommand, EachPlaceholderIsReplacedOnceAndItsValueIsNotReadAgain) {
    const TPlaceholders v{"/p/%C.pjt", "/p/x.cod", "/h/x.hex", "PIC16F877A"};
    struct Case {
        std::vector<std::string> in, out;
    } cases[] = {
        {{"-T%H", "%h"}, {"-T/h/x.hex", "%h"}},
        {{"%p", "%C"}, {"/p/%C.pjt", "/p/x.cod"}},
        {{"%D%d%X%"}, {"PIC16F877A%d%X%"}},
        {{"100%", "%%H"}, {"100%", "%/h/x.hex"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandPlaceholders(c.in, v), c.out) << c.in.front();
}

// Each double quote becomes "{". The second case, quoted and naming a program files folder, is
// also wrapped whole in double quotes, while the unquoted third stays as it is. After writing and
// reading the settings file, decoding must give back the command.
TEST(ToolCommand, StoredFormQuotesAsBracesAndWrapsProgramFiles) {
    const std::pair<std::string, std::string> cases[] = {
        {R"("/opt/icd" "-T%H")", R"({/opt/icd{ {-T%H{)"},
        {R"("c:\program files\x.exe" %P)", R"("{c:\program files\x.exe{ %P")"},
        {R"(c:\Program Files\x.exe)", R"(c:\Program Files\x.exe)"},
        {"", ""},
    };
    for (const auto& [command, stored] : cases) {
        EXPECT_EQ(toolcmd::EncodeIniCommand(command), stored);
        // A fresh folder for each case means every read sees only that case's write.
        qeltest::TempDir dir;
        platform::TIniFile ini(dir / "qel.ini");
        ini.WriteString("prgmer", "command", stored);
        EXPECT_EQ(toolcmd::DecodeIniCommand(ini.ReadString("prgmer", "command", "")), command)
            << stored;
    }
}

// The part name is the last line's text after its semicolon. With the Warp13 tool path it loses
// its leading letters. A last line without a semicolon gives the record's digits after ':'. Empty
// and missing files give an empty name, and both CRLF and LF endings work.
TEST(ToolCommand, ThePartNameIsTheHexFilesLastLine) {
    qeltest::TempDir dir;
    WriteText(dir / "a.hex", ":00000001FF\r\n;PIC16F877A\r\n");
    WriteText(dir / "b.hex", ":00000001FF\n");
    WriteText(dir / "empty.hex", "");
    EXPECT_EQ(BasePartNumber((dir / "a.hex").string(), "/opt/icd"), "PIC16F877A");
    EXPECT_EQ(BasePartNumber((dir / "a.hex").string(), "/opt/Warp13/prog"), "16F877A");
    EXPECT_EQ(BasePartNumber((dir / "b.hex").string(), "/opt/warp"), "00000001FF");
    EXPECT_EQ(BasePartNumber((dir / "empty.hex").string(), "/opt/icd"), "");
    EXPECT_EQ(BasePartNumber((dir / "none.hex").string(), "/opt/icd"), "");
    // One far larger than a HEX file can be is not read through to its end.
    WriteText(dir / "huge.hex", ":00000001FF\r\n;PIC16F877A\r\n");
    // resize_file pads the file with zeros. The empty result, together with the small count of
    // bytes read, shows the file is turned away by its size rather than scanned.
    fs::resize_file(dir / "huge.hex", qeltest::kHugeFileBytes);
    const uint64_t readBefore = qeltest::BytesReadSoFar();
    EXPECT_EQ(BasePartNumber((dir / "huge.hex").string(), "/opt/icd"), "");
    EXPECT_LT(qeltest::BytesReadSoFar() - readBefore, qeltest::kRefusalReadBytes);
}

// The default start runs the argument-dump helper for real. Per the expected text, it writes its
// working directory and then each argument after the first, one per line, to the file named by its
// first argument. The hex file's last line holds quotes, semicolons, $HOME and backticks. It must
// arrive unchanged as the single %D argument, and the single quotes round %C stay literal.
TEST_F(Launch, EachPlaceholderReachesTheProgramAsOneArgumentWhateverTheHexFileHolds) {
    const fs::path project = dir / "my proj" / "blink";
    const std::string hex = project.string() + ".hex";
    WriteText(hex, ":00000001FF\r\n;PIC16F877A \"x y\" ; rm -rf $HOME `id`\r\n");
    site.start = DefaultLaunchSite().start;
    TQelPrgmModel m = Model();
    const fs::path out = dir / "args.txt";
    m.Entry(kDebugger2) = {"Dump", "\"" + std::string(QEL_ARGDUMP) + "\" \"" + out.string() +
                                       "\" \"-T%H\" %D \"%p\" '%C' plain"};
    m.LaunchExternalTool(kDebugger2, hex, project.string());
    // AwaitFile waits for the helper's output, because start returns without waiting for the
    // program.
    EXPECT_EQ(AwaitFile(out), "cwd=" + fs::current_path().string() + "\n-T" + hex +
                                  "\nPIC16F877A \"x y\" ; rm -rf $HOME `id`\n" + project.string() +
                                  ".pjt\n'" + project.string() + ".cod'\nplain\n");
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

TEST_F(Launch, AMissingProgramIsNamedAndNothingStarts) {
    TQelPrgmModel m = Model();
    const std::pair<std::string, std::string> cases[] = {
        {"/no/such/tool %H", "Cannot find program: /no/such/tool"},
        {"nosuchtool", "Cannot find program: nosuchtool"},
        {"", "Cannot find program: "},
    };
    for (const auto& [command, message] : cases) {
        // The history is cleared on each pass, so exactly one message belongs to each launch. The
        // name in it is the program part of the split, or nothing for an empty command.
        ui.ClearHistory();
        m.Entry(kPrgmer) = {"P", command};
        m.LaunchExternalTool(kPrgmer, "/p/x.hex", "/p/x");
        ASSERT_EQ(ui.History().size(), 1u) << command;
        EXPECT_EQ(ui.History()[0].text, message);
    }
    EXPECT_TRUE(started.empty());
}

TEST_F(Launch, WithoutAProjectTheToolStartsWithoutParameters) {
    TQelPrgmModel m = Model();
    m.Entry(kDebugger1) = {"Tool", "\"" + tool.string() + "\" %P %H -x"};
    // With no hex file or project, every argument is dropped, the literal "-x" as well.
    m.LaunchExternalTool(kDebugger1, "", "");
    ASSERT_EQ(started.size(), 1u) << ui.HistoryText();
    EXPECT_EQ(started[0].program, tool.string());
    EXPECT_TRUE(started[0].args.empty());
    // A path on the Windows drive is looked for under the drive root.
    WriteText(dir / "c" / "Tools" / "Dbg.exe", "");
    // "C:\TOOLS\DBG.EXE" is found as "Tools/Dbg.exe" under the drive root, so the lookup ignores
    // case.
    m.Entry(kDebugger1) = {"Tool", R"(C:\TOOLS\DBG.EXE /x)"};
    m.LaunchExternalTool(kDebugger1, "", "");
    ASSERT_EQ(started.size(), 2u) << ui.HistoryText();
    EXPECT_EQ(started[1].program, (dir / "c" / "Tools" / "Dbg.exe").string());
}

TEST_F(Launch, MplabGetsItsProjectFileAndTheEmulatorItsIniFile) {
    TQelPrgmModel m = Model();
    const std::string base = (dir / "p" / "blink").string();
    // The commands are told apart by the words they hold, so the tool is
    // named by its drive path: the temporary folder's random name could
    // hold such a word.
    WriteText(dir / "c" / "Bin" / "tool", "");
    const std::string onDrive = R"(C:\BIN\TOOL)";
    // The %P value depends on the entry. Here it is the .pjt file, while the "-dlls" entry gets a
    // .mcp and writeMplabProject is called once with the base path.
    m.Entry(kDebugger1) = {"Mplab 6", "\"" + onDrive + "\" %P"};
    m.Entry(kDebugger2) = {"mplab", "\"" + onDrive + "\" -dlls %P"};
    m.LaunchExternalTool(kDebugger1, base + ".hex", base);
    m.LaunchExternalTool(kDebugger2, base + ".hex", base);
    ASSERT_EQ(started.size(), 2u) << ui.HistoryText();
    EXPECT_EQ(started[0].args, std::vector<std::string>{base + ".pjt"});
    EXPECT_EQ(started[1].args, (std::vector<std::string>{"-dlls", base + ".mcp"}));
    EXPECT_EQ(mcp, std::vector<std::string>{base}) << "MPLAB with its DLLS folder gets a .mcp";

    // The "/icepic32" entry writes an ini file into the drive root's windows folder. Its CRLF
    // lines point at the project's .cod and .c files.
    m.Entry(kDebugger3) = {"Emulator", "\"" + onDrive + "\" /icepic32"};
    m.LaunchExternalTool(kDebugger3, base + ".hex", base);
    EXPECT_EQ(ReadText(dir / "c" / "windows" / "icepic32.ini"),
              "[Main Window]\r\nFile=" + base +
                  ".cod\r\n[Editor]\r\nLoad=2\r\n[Emul]\r\n"
                  "CodeMem=56\r\n[Recent File List]\r\nFile1=" +
                  base + ".c\r\n");
}

TEST_F(Launch, TheOlderMplabGetsTheProjectsProcessorOrTheSetupRuns) {
    TQelPrgmModel m = Model();
    const std::string base = (dir / "blink").string();
    // With no stored value in the registry file, the zuvc helper is run with "+SETUP" through
    // runAndWait.
    m.PrepareOlderMplab(base);
    ASSERT_EQ(waited.size(), 1u) << "no MPLAB value: the setup registers it";
    EXPECT_EQ(waited[0].program, site.zuvcDir + "zuvc");
    EXPECT_EQ(waited[0].args, std::vector<std::string>{"+SETUP"});

    platform::TRegistryStore(site.registryFile)
        .WriteString(toolcmd::kQelRegistryKey, "MPLAB", R"(C:\MPLAB\mplab.exe)");
    fs::create_directories(dir / "c" / "mplab");
    // Leading hex digits are kept ("0x877Azz" gives "0x877A"), and a decimal value is turned to
    // hex (2175 = 0x087F). Junk, empty text and values over 16 bits write "0x0000".
    const std::pair<const char*, const char*> cases[] = {
        {"0x877Azz", "0x877A"},
        {"2175", "0x087F"},
        {"junk", "0x0000"},
        {"", "0x0000"},
        {"100218", "0x0000"}};  // past 16 bits: no device (once 0x877A)
    for (const auto& [processor, written] : cases) {
        platform::TIniFile(base + ".pjt").WriteString("PROJECT", "Processor", processor);
        m.PrepareOlderMplab(base);
        EXPECT_EQ(platform::TIniFile(dir / "c" / "mplab" / "mplab.ini")
                      .ReadString("configuration", "Processor", ""),
                  written)
            << processor;
    }
    // Once the registry value exists, the setup is not run again.
    EXPECT_EQ(waited.size(), 1u);

    // The value the setup stores is a plain path; the settings file beside
    // the program is found whatever the case of its name.
    const fs::path mplab5 = dir / "Mplab 5";
    // The existing upper-case settings file gets the configuration section added after its own,
    // and no lower-case second file is made.
    WriteText(mplab5 / "MPLAB.INI", "[ZUV]\r\nx=1\r\n");
    platform::TRegistryStore(site.registryFile)
        .WriteString(toolcmd::kQelRegistryKey, "MPLAB", (mplab5 / "mplab.exe").string());
    m.PrepareOlderMplab(base);
    EXPECT_EQ(ReadText(mplab5 / "MPLAB.INI"),
              "[ZUV]\r\nx=1\r\n[configuration]\r\nProcessor=0x0000\r\n");
    EXPECT_FALSE(fs::exists(mplab5 / "mplab.ini")) << "no second settings file";
}

TEST_F(Launch, EntriesAreStoredInTheirOrderAndDriveTheActions) {
    TQelPrgmModel m = Model();
    // Loading with no settings file gives the defaults: "ICD" for the second programmer, and a
    // first debugger under the drive root's lower-case program files path.
    m.Load();
    EXPECT_EQ(m.Entry(kPrgmer2).name, "ICD");
    EXPECT_EQ(m.Entry(kDebugger1).name, "MPLAB");
    EXPECT_EQ(m.Entry(kDebugger1).command,
              "\"" + (dir / "c" / "program files" / "mplab ide" / "dlls" / "mplab.exe").string() +
                  "\" %P");
    m.Entry(kPrgmer) = {"", "/bin/p"};
    m.Entry(kPrgmer2) = {"Burn", "\"/program files/icd\" \"-T%H\""};
    m.Entry(kDebugger1) = {"Sim", "/opt/Mplab/x"};
    m.Entry(kDebugger2) = {"Emu", "/opt/mplab/ICEPIC"};
    m.Entry(kDebugger3) = {"", ""};
    m.Save();
    // The two programmer sections write command before name and the debugger sections name before
    // command. Only the quoted second-programmer command takes the encoded form.
    EXPECT_EQ(ReadText(ini),
              "[prgmer]\r\ncommand=/bin/p\r\nname=\r\n"
              "[prgmer2]\r\ncommand=\"{/program files/icd{ {-T%H{\"\r\nname=Burn\r\n"
              "[debugger1]\r\nname=Sim\r\ncommand=/opt/Mplab/x\r\n"
              "[debugger2]\r\nname=Emu\r\ncommand=/opt/mplab/ICEPIC\r\n"
              "[debugger3]\r\nname=\r\ncommand=\r\n");
    TQelPrgmModel again = Model();
    again.Load();
    EXPECT_EQ(again.Entry(kPrgmer2).command, m.Entry(kPrgmer2).command);

    // The five states come in this order: tool1 to tool3 for the debuggers, then
    // ActionToolsProgramChip for kPrgmer2 and ActionToolsProgramChip2 for kPrgmer. An empty name
    // hides an action even when the command is set, as with "/bin/p". The image follows the
    // command's words, and a programmer action gets its name as its hint instead of an image.
    const auto states = again.UpdateToolActions();
    ASSERT_EQ(states.size(), 5u);
    const struct {
        const char* action;
        bool visible;
        const char* caption;
        std::optional<int> image;
        std::optional<std::string> hint;
    } expected[] = {
        {"tool1action", true, "Sim", kImageMplab, {}},
        {"tool2action", true, "Emu", kImageIcepic, {}},
        {"tool3action", false, "", kImageNone, {}},
        {"ActionToolsProgramChip", true, "Burn", {}, "Burn"},
        {"ActionToolsProgramChip2", false, "", {}, ""},
    };
    for (size_t i = 0; i < states.size(); ++i) {
        EXPECT_EQ(states[i].action, expected[i].action);
        EXPECT_EQ(states[i].visible, expected[i].visible) << states[i].action;
        EXPECT_EQ(states[i].caption, expected[i].caption) << states[i].action;
        EXPECT_EQ(states[i].image, expected[i].image) << states[i].action;
        EXPECT_EQ(states[i].hint, expected[i].hint) << states[i].action;
    }
}
