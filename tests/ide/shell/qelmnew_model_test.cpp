/*
 * Tests the new-project model. WriteProjectFile and WriteMplabProject fill a DEFAULT.PJT or
 * DEFAULT.MCP template from the compiler folder and write the result beside the main file, and the
 * writers and ProjectFileText refuse oversized output before anything is written.
 * SetProjectProcessor edits only an existing, writable project. CreateManualProject runs the
 * manual dialog through TManualProjectEnv, whose show callback plays the dialog: returning true
 * asks for the project to be made, and false cancels. TScriptedUi answers the confirmations from
 * queued answers and records each box, so a test can check what was asked and in what order.
 */
#include "ide/shell/qelmnew_model.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "common/pc_chipr.h"
#include "compiler/buildunits.h"
#include "platform/atomicfile.h"
#include "platform/inifile.h"
#include "platform/ui.h"
#include "tests/support/bigfile.h"
#include "tests/support/shelltest.h"

using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

// Fixture that moves the working folder into a temporary work folder, points HOME at a temporary
// home and loads the device database, so a test can check that nothing lands in the working
// folder.
class NewProject : public ::testing::Test {
 protected:
    // cwd is taken in the initialiser list, before the body changes the working folder, so the
    // destructor can return to it.
    NewProject() : cwd(fs::current_path()) {
        fs::create_directories(work);
        fs::current_path(work);
        pc_chipr::SetDeviceDb(std::string(QEL_TEST_BASE) + "/utils/devices.dat");
    }
    // The destructor body restores the working folder before the members are destroyed, so the
    // temporary folder is no longer the working folder when it is removed.
    ~NewProject() override { fs::current_path(cwd); }
    // Writes the named template into the install base's compiler folder, where the project writers
    // read it.
    void Template(const std::string& text, const char* name = "DEFAULT.PJT") {
        WriteText(base.Folders().compilerDir / name, text);
    }

    fs::path cwd;
    shelltest::TInstallBase base{std::vector<std::string>{}};
    qeltest::TempDir dir;
    // work is declared after dir, so dir already exists when this path is built from it.
    fs::path work = dir / "work";
    // HOME points under the temporary folder; the home folder itself is only created by the tests
    // that need it.
    qeltest::ScopedEnv home{"HOME", (dir / "home").string()};
    platform::ui::TScriptedUi ui;
};

// Each case gives a template line and the line it must become. The first case shows the
// placeholders: "%S %O %P %F %E" for motor, c, 0x6C74 and family 1 gives "motor.c +FM 6C74 motor
// c", that is the name with its extension, the family's option, the id as four upper-case hex
// digits, the name, and the extension.
TEST_F(NewProject, TheTemplateWriterFillsEveryPlaceholderAndCopiesWholeLines) {
    const std::string seventy(70, 'x');
    std::string longList;
    // Builds an include list past 200 characters, so a long substitution is checked as well as the
    // 70-character plain line.
    while (longList.size() < 200)
        longList += "/opt/pic/include/drivers" + std::to_string(longList.size()) + "/;";
    struct Case {
        const char* what;
        std::string line, name, ext;
        uint16_t id;
        uint8_t family;
        std::string includes, expected;
    } cases[] = {
        {"motor.c of family 1", "%S %O %P %F %E", "motor", "c", 0x6C74, 1, "",
         "motor.c +FM 6C74 motor c"},
        {"every family's option", "%O", "m", "c", 0, 3, "", "+FH"},
        {"family 0", "%O", "m", "c", 0, 0, "", "+FB"},
        {"family 2", "%O", "m", "c", 0, 2, "", "+FU"},
        {"family 4, SX", "%O", "m", "c", 0, 4, "", "+FS"},
        {"family 5", "%O", "m", "c", 0, 5, "", "+FA"},
        {"family 6, the 24-bit cores", "[%O]", "m", "c", 0, 6, "", "[+FD]"},
        {"family 7 has none", "[%O]", "m", "c", 0, 7, "", "[]"},
        {"a name without a dot", "%S", "readme", "", 0, 1, "", "readme."},
        {"lower case and unknown letters vanish", "a%ob%Xc", "m", "c", 0, 1, "", "abc"},
        {"a % at the end vanishes", "100%", "m", "c", 0, 1, "", "100"},
        {"a line of 70 characters", seventy, "m", "c", 0, 1, "", seventy},
        {"a list of 200 characters", "Include=%I", "m", "c", 0, 1, longList, "Include=" + longList},
        {"a % put in is not read again", "%I|%S", "50%Fun", "c", 0, 1, "/a/%S;/b/%I;",
         "/a/%S;/b/%I;|50%Fun.c"},
        {"four digits, upper case", "0x%P", "m", "c", 0x00ab, 1, "", "0x00AB"},
    };
    for (const auto& c : cases) {
        // The template line ends in a bare "\n", but the expected output ends in "\r\n", so every
        // line is written with CR LF and the "[x]" line is copied through unchanged.
        Template("[x]\r\n" + c.line + "\n");
        const fs::path name = work / c.name;
        qelmnew::WriteProjectFile(name.string(), c.ext, c.id, c.family, c.includes);
        EXPECT_EQ(ReadText(name.string() + ".pjt"), "[x]\r\n" + c.expected + "\r\n") << c.what;
        // Each case's project is removed, so the next case writes a new file and does not meet an
        // existing one, which would be kept.
        fs::remove(name.string() + ".pjt");
    }
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

// Folder names with dots must not be taken for the main file's extension; the project goes beside
// motor in each folder.
TEST_F(NewProject, TheProjectLiesBesideItsMainFileWhateverDotsItsFoldersHold) {
    Template("FileList=%S\r\n");
    Template("file_000=%S\r\n", "DEFAULT.MCP");
    for (const char* folder : {"My.Code", ".local", "a.C.d"}) {
        const fs::path f = work / folder;
        fs::create_directories(f);
        qelmnew::WriteProjectFile((f / "motor").string(), "c", 1, 1, "");
        qelmnew::WriteMplabProject((f / "motor").string(), "c", 1, 1, "");
        EXPECT_EQ(ReadText(f / "motor.pjt"), "FileList=motor.c\r\n") << folder;
        EXPECT_EQ(ReadText(f / "motor.mcp"), "file_000=motor.c\r\n") << folder;
    }
    // Every entry left directly in work must be a folder: a project cut at a dot in the folder
    // part would show up here as a file.
    for (const auto& entry : fs::directory_iterator(work))
        EXPECT_TRUE(entry.is_directory()) << "written outside its folder: " << entry.path();

    // A name that still holds ".C" is cut at its first dot, in the file name.
    qelmnew::WriteProjectFile((work / "My.Code" / "prog.C").string(), "c", 1, 1, "");
    EXPECT_EQ(ReadText(work / "My.Code" / "prog.pjt"), "FileList=prog.c\r\n");
    qelmnew::WriteMplabProject((work / "My.Code" / "prog.v2").string(), "c", 1, 1, "");
    EXPECT_TRUE(fs::exists(work / "My.Code" / "prog.mcp"));
}

TEST_F(NewProject, AnExistingProjectIsKeptAndAMissingTemplateGivesAnEmptyFile) {
    // The existing keep.pjt holds different text from the template, so an overwrite would show.
    WriteText(work / "keep.pjt", "[Units]\r\nCount=2\r\n");
    Template("FileList=%S\r\n");
    qelmnew::WriteProjectFile((work / "keep").string(), "c", 1, 1, "");
    EXPECT_EQ(ReadText(work / "keep.pjt"), "[Units]\r\nCount=2\r\n");

    // Without DEFAULT.PJT the project is still made, as an empty file.
    fs::remove(base.Folders().compilerDir / "DEFAULT.PJT");
    qelmnew::WriteProjectFile((work / "bare").string(), "c", 1, 1, "");
    ASSERT_TRUE(fs::exists(work / "bare.pjt"));
    EXPECT_EQ(fs::file_size(work / "bare.pjt"), 0u);

    // A main file in folders that do not exist throws EInOutError, and no folder is created on the
    // way.
    EXPECT_THROW(qelmnew::WriteProjectFile((work / "no" / "such" / "x").string(), "c", 1, 1, ""),
                 shell::EInOutError);
    EXPECT_FALSE(fs::exists(work / "no"));
}

// A template is read whole into the project it makes: one far larger than a
// project file can be is refused unread, and no project is written.
TEST_F(NewProject, ATemplateFarLargerThanAProjectFileIsRefusedUnread) {
    for (const char* name : {"DEFAULT.PJT", "DEFAULT.MCP"}) {
        const fs::path file = base.Folders().compilerDir / name;
        // MakeSparseFile gives the template a size of kHugeFileBytes; the exact size in the
        // message proves the size was checked rather than the file read.
        qeltest::MakeSparseFile(file);
        try {
            if (std::string(name) == "DEFAULT.PJT")
                qelmnew::WriteProjectFile((work / "motor").string(), "c", 1, 1, "");
            else
                qelmnew::WriteMplabProject((work / "motor").string(), "c", 1, 1, "");
            ADD_FAILURE() << name << " was read";
        } catch (const shell::EInOutError& e) {
            EXPECT_EQ(std::string(e.what()),
                      file.string() + " is " + std::to_string(qeltest::kHugeFileBytes) +
                          " bytes; a settings or project file holds at most 4194304 bytes");
        }
        // Checked for both templates: a refused template leaves work empty.
        EXPECT_TRUE(fs::is_empty(work)) << name;
    }
}

// Include folders are written into the project as they are: a project that
// grows past what the IDE opens again is refused on every road to it, the
// text a caller writes with its sources included, and nothing is written.
TEST_F(NewProject, AProjectLargerThanTheIdeOpensIsRefusedBeforeAnythingIsWritten) {
    Template("Include=%I\r\n");
    Template("Include=%I\r\n", "DEFAULT.MCP");
    // The include list alone fills the whole file limit. With the 8 bytes of "Include=" and the 2
    // of CR LF, the project would be 4194304 + 10 = 4194314 bytes, which is the size the messages
    // report.
    const std::string folders(platform::TIniFile::kMaxFileBytes, 'i');
    const std::string expected = " bytes; a settings or project file holds at most 4194304 bytes";
    // Runs one writer and returns its EInOutError message, or "written" when nothing was thrown.
    const auto refusal = [&](const std::function<void()>& write) -> std::string {
        try {
            write();
        } catch (const shell::EInOutError& e) {
            return e.what();
        }
        return "written";
    };
    // These out-parameters start as "kept"; a refused ProjectFileText must leave both as they are.
    std::string target = "kept", text = "kept";
    EXPECT_EQ(
        refusal([&] {
            qelmnew::ProjectFileText((work / "motor").string(), "c", 1, 1, folders, target, text);
        }),
        "Unable to write to " + (work / "motor.pjt").string() + ": it would be 4194314" + expected);
    EXPECT_TRUE(target == "kept" && text == "kept") << "the text was given out";
    EXPECT_EQ(
        refusal([&] { qelmnew::WriteProjectFile((work / "motor").string(), "c", 1, 1, folders); }),
        "Unable to write to " + (work / "motor.pjt").string() + ": it would be 4194314" + expected);
    EXPECT_EQ(
        refusal([&] { qelmnew::WriteMplabProject((work / "motor").string(), "c", 1, 1, folders); }),
        "Unable to write to " + (work / "motor.mcp").string() + ": it would be 4194314" + expected);
    // None of the three refusals created a file in work.
    EXPECT_TRUE(fs::is_empty(work));
}

TEST_F(NewProject, TheShippedTemplateMakesAProjectThatOpens) {
    // Uses the shipped template folder; SetShellFolders passes the changed folders on to the code
    // under test.
    base.Folders().compilerDir = fs::path(QEL_TEST_BASE) / "zorvu";
    shell::SetShellFolders(base.Folders());
    qelmnew::WriteProjectFile((work / "motor").string(), "c", 0x6C74, 1, "/inc/;/drv/;");
    // Reads the result back as an INI file, so the shipped template must yield sections and keys
    // the IDE reads.
    const platform::TIniFile pjt(work / "motor.pjt");
    EXPECT_EQ(pjt.ReadString("Target Data", "FileList", ""), "motor.c");
    EXPECT_EQ(pjt.ReadString("Target Data", "OptionString", ""), "+FM");
    EXPECT_EQ(pjt.ReadString("PROJECT", "Processor", ""), "0x6C74");
    EXPECT_EQ(pjt.ReadString("Directories", "Include", ""), "/inc/;/drv/;");
    qelmnew::WriteMplabProject((work / "motor").string(), "c", 0, 1, "/inc/;");
    EXPECT_NE(ReadText(work / "motor.mcp").find("motor.c"), std::string::npos);
}

TEST_F(NewProject, TheProcessorIsWrittenOnlyIntoAWritableProject) {
    const fs::path pjt = work / "p.pjt";
    // No project exists yet; the call must not create one.
    qelmnew::SetProjectProcessor(pjt.string(), 0x1234);
    EXPECT_FALSE(fs::exists(pjt)) << "never makes a project file";
    WriteText(pjt, "[PROJECT]\r\nProcessor=0x0001\r\n");
    // Makes the project read-only, so the next call must leave Processor at 0x0001.
    fs::permissions(pjt, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    qelmnew::SetProjectProcessor(pjt.string(), 0x1234);
    // Write permission comes back before the reads and the last write.
    fs::permissions(pjt, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(platform::TIniFile(pjt).ReadString("PROJECT", "Processor", ""), "0x0001");
    qelmnew::SetProjectProcessor(pjt.string(), 0xbeef);
    // A writable project takes the new id, written as upper-case hex.
    EXPECT_EQ(platform::TIniFile(pjt).ReadString("PROJECT", "Processor", ""), "0xBEEF");
}

// ---------------------------------------------------------------- Manual Project Create

TEST_F(NewProject, TheDeviceListAndItsSelectionFollowTheWizardsOnOffer) {
    // Each case lists which wizards are visible, the device that should be preselected, and
    // whether SX28AC should be in the list. With neither wizard visible, nothing is preselected.
    struct Case {
        bool pic, sx;
        const char* selected;
        bool hasSx;
    } cases[] = {{true, true, "PIC16C74", true},
                 {true, false, "PIC16C74", false},
                 {false, true, "SX28AC", true},
                 {false, false, "", false}};
    for (const auto& c : cases) {
        qelmnew::TManualProjectEnv env;
        env.picWizardVisible = c.pic;
        env.sxWizardVisible = c.sx;
        std::vector<std::string> devices;
        std::string selected = "?";
        // show copies the list and selection, then returns false to cancel, so CreateManualProject
        // must clear created.
        env.show = [&](qelmnew::TQelMnewModel& m) {
            devices = m.devices;
            selected = m.SelectedDevice();
            EXPECT_EQ(m.mainfile, "/p/proposed.c");
            return false;
        };
        std::string created = "old";
        qelmnew::CreateManualProject("/p/proposed.c", "/inc/;", created, env);
        EXPECT_TRUE(created.empty()) << "cancelled";
        EXPECT_EQ(selected, c.selected) << c.pic << c.sx;
        const bool sx = std::find(devices.begin(), devices.end(), "SX28AC") != devices.end();
        EXPECT_EQ(sx, c.hasSx) << c.pic << c.sx;
        EXPECT_NE(std::find(devices.begin(), devices.end(), "PIC16C74"), devices.end());
        EXPECT_NE(std::find(devices.begin(), devices.end(), "PIC18F452"), devices.end());
    }
    EXPECT_TRUE(fs::is_empty(work)) << "a cancelled dialog writes nothing";
}

// A main file named without a folder is made beside the proposed one (the
// open project's), never in the working folder, which may be an
// installation the user cannot write.
TEST_F(NewProject, CreateWritesTheSkeletonOnYesAndTheProjectInAnyCase) {
    base.Folders().compilerDir = fs::path(QEL_TEST_BASE) / "zorvu";
    shell::SetShellFolders(base.Folders());
    const fs::path proj = dir / "proj";
    fs::create_directories(proj);
    const std::string proposed = (proj / "blink.c").string();
    qelmnew::TManualProjectEnv env;
    env.show = [](qelmnew::TQelMnewModel& m) {
        m.mainfile = "motor.c";
        return true;
    };
    // The Yes answers "does not exist, Create?", which writes the skeleton; its header comes from
    // the chosen part, here 16C74.h for id 0x6C74.
    ui.Answer(platform::ui::qrYes);
    std::string created;
    qelmnew::CreateManualProject(proposed, "/inc/;", created, env);
    EXPECT_EQ(created, (proj / "motor.c").string());
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text, (proj / "motor.c").string() + " does not exist, Create?");
    EXPECT_EQ(ReadText(proj / "motor.c"), "#include <16C74.h>\r\n\r\nvoid main() {\r\n\r\n}\r\n");
    const platform::TIniFile pjt(proj / "motor.pjt");
    EXPECT_EQ(pjt.ReadString("PROJECT", "Processor", ""), "0x6C74");
    EXPECT_EQ(pjt.ReadString("Target Data", "OptionString", ""), "+FM");
    EXPECT_EQ(pjt.ReadString("Directories", "Include", ""), "/inc/;");

    // No: no skeleton, but the project.
    env.show = [](qelmnew::TQelMnewModel& m) {
        m.mainfile = "later.c";
        // Picks PIC18F452 by its list position, which gives option +FH.
        const auto it = std::find(m.devices.begin(), m.devices.end(), "PIC18F452");
        m.target = static_cast<int>(it - m.devices.begin());
        return true;
    };
    ui.ClearHistory();
    ui.Answer(platform::ui::qrNo);
    // The No answer means later.c is not created, but later.pjt is still written.
    qelmnew::CreateManualProject(proposed, "", created, env);
    EXPECT_EQ(created, (proj / "later.c").string());
    EXPECT_FALSE(fs::exists(proj / "later.c"));
    EXPECT_EQ(platform::TIniFile(proj / "later.pjt").ReadString("Target Data", "OptionString", ""),
              "+FH");

    // A part typed in another case, or pasted with blanks around it, is the
    // list's entry.
    for (const char* typed : {"pic18f452", " PIC18F452\t"}) {
        env.show = [typed](qelmnew::TQelMnewModel& m) {
            m.mainfile = "typed.c";
            // DeviceIndex is given the typed text; both the lower-case spelling and the one with
            // surrounding blanks must resolve to the list's PIC18F452.
            m.target = m.DeviceIndex(typed);
            return true;
        };
        fs::remove(proj / "typed.pjt");
        ui.Answer(platform::ui::qrNo);
        qelmnew::CreateManualProject(proposed, "", created, env);
        EXPECT_EQ(
            platform::TIniFile(proj / "typed.pjt").ReadString("Target Data", "OptionString", ""),
            "+FH")
            << "'" << typed << "'";
    }
    // One the list does not hold (a 24-bit part, a misspelt name), or none,
    // makes nothing (a project for no part would have a header "<.h>" and
    // no compiler) and says how to get on; a blank typed is seen.
    const std::string howToGetOn =
        "; choose a part from the list, or make a project for a 24-bit part with the PIC Wizard";
    // Each refused case pairs the typed part with the reason shown. A trailing blank is kept and
    // quoted in the message, while text that is only blanks counts as no choice.
    const struct {
        const char* typed;
        std::string said;
    } refused[] = {
        {"DSPIC30F2010", "the Target Device list has no part DSPIC30F2010"},
        {"PIC16F87", "the Target Device list has no part PIC16F87"},
        {"PIC16F87 ", "the Target Device list has no part \"PIC16F87 \""},
        {"", "no Target Device is chosen"},
        {"  ", "no Target Device is chosen"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string("'") + c.typed + "'");
        ui.ClearHistory();
        // Create is called inside show, so the refusal happens while the dialog is open. show then
        // returns false to close it, and nothing may exist afterwards.
        env.show = [&c](qelmnew::TQelMnewModel& m) {
            m.mainfile = "other.c";
            m.target = m.DeviceIndex(c.typed);
            m.typedDevice = c.typed;
            EXPECT_FALSE(m.Create()) << "the dialog stays open";
            return false;
        };
        qelmnew::CreateManualProject(proposed, "", created, env);
        EXPECT_EQ(created, "");
        ASSERT_EQ(ui.History().size(), 1u);
        EXPECT_EQ(ui.History()[0].text, "Cannot create the project: " + c.said + howToGetOn);
        EXPECT_FALSE(fs::exists(proj / "other.c"));
        EXPECT_FALSE(fs::exists(proj / "other.pjt"));
    }

    // Without a project the home folder takes it, where "..." browses.
    fs::create_directories(dir / "home");
    env.show = [](qelmnew::TQelMnewModel& m) {
        m.mainfile = "free.c";
        return true;
    };
    ui.Answer(platform::ui::qrYes);
    // A proposed ".c" has no folder, so free.c and its project go to the home folder.
    qelmnew::CreateManualProject(".c", "", created, env);
    EXPECT_EQ(created, (dir / "home" / "free.c").string());
    EXPECT_TRUE(fs::exists(dir / "home" / "free.pjt"));
    EXPECT_TRUE(fs::is_empty(work)) << "nothing in the working folder";
}

// A project that cannot be written where the user said (a folder gone) is
// told naming the file, and the dialog stays as he left it; Create then
// makes it where he puts it right.
TEST_F(NewProject, ARefusedWriteKeepsTheDialogOpenWithItsEntries) {
    base.Folders().compilerDir = fs::path(QEL_TEST_BASE) / "zorvu";
    shell::SetShellFolders(base.Folders());
    const fs::path gone = work / "gone" / "motor.c";
    qelmnew::TManualProjectEnv env;
    int shown = 0;
    // On the first show, Create fails for the missing folder, keeps the entries, then succeeds
    // once mainfile is corrected. shown staying 1 proves the dialog was not shown again.
    env.show = [&](qelmnew::TQelMnewModel& m) {
        if (++shown == 1) {
            m.mainfile = gone.string();
            const auto it = std::find(m.devices.begin(), m.devices.end(), "PIC18F452");
            m.target = static_cast<int>(it - m.devices.begin());
            EXPECT_FALSE(m.Create()) << "the dialog stays open";
            EXPECT_EQ(m.mainfile, gone.string());
            EXPECT_EQ(m.SelectedDevice(), "PIC18F452");
            m.mainfile = (work / "motor.c").string();
            EXPECT_TRUE(m.Create());
        }
        return true;
    };
    // Two Yes answers cover the two "does not exist, Create?" questions that the history below
    // expects.
    ui.Answer(platform::ui::qrYes);
    ui.Answer(platform::ui::qrYes);
    std::string created;
    qelmnew::CreateManualProject("", "/inc/;", created, env);
    EXPECT_EQ(shown, 1) << "made from the open dialog";
    EXPECT_EQ(created, (work / "motor.c").string());
    EXPECT_EQ(ui.HistoryText(), "Confirm: " + gone.string() +
                                    " does not exist, Create?\nError: Unable to write to " +
                                    gone.string() + ": No such file or directory\nConfirm: " +
                                    (work / "motor.c").string() + " does not exist, Create?\n");
    // Only the header line is compared; 21 is the length of "#include <18F452.h>\r\n".
    EXPECT_EQ(ReadText(work / "motor.c").substr(0, 21), "#include <18F452.h>\r\n");
    EXPECT_EQ(platform::TIniFile(work / "motor.pjt").ReadString("Target Data", "OptionString", ""),
              "+FH");
    EXPECT_FALSE(fs::exists(work / "gone"));

    // A show that closes with Create without making the project has it
    // made, and comes up again while it cannot be.
    shown = 0;
    // show never calls Create. The first return tries the missing folder, fails, and shows the
    // dialog again; the second return, with bare.c, succeeds, so shown reaches 2.
    env.show = [&](qelmnew::TQelMnewModel& m) {
        m.mainfile = (++shown == 1 ? gone : work / "bare.c").string();
        return true;
    };
    ui.ClearHistory();
    // Two No answers, one for each attempt's skeleton question.
    ui.Answer(platform::ui::qrNo);
    ui.Answer(platform::ui::qrNo);
    qelmnew::CreateManualProject("", "", created, env);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(created, (work / "bare.c").string());
    EXPECT_TRUE(fs::exists(work / "bare.pjt"));
}

// What names no main file, or no file at all, makes no project: an empty
// field (or one of blanks) is refused naming it (no project for a made-up name), a folder or a
// named pipe as the main file or where the project file goes is refused
// with its reason. Each is told and the dialog stays open as it was left;
// nothing is written.
TEST_F(NewProject, AnEmptyFieldOrSomethingNotAFileIsRefusedAndTheDialogStays) {
    base.Folders().compilerDir = fs::path(QEL_TEST_BASE) / "zorvu";
    shell::SetShellFolders(base.Folders());
    // A folder named folder.c, a folder named taken.pjt and a FIFO named piped.pjt each stand
    // where a main file or project file would be written.
    fs::create_directory(work / "folder.c");
    fs::create_directory(work / "taken.pjt");
    ASSERT_EQ(::mkfifo((work / "piped.pjt").c_str(), 0600), 0);
    const std::string folderPjt = (work / "taken.pjt").string();
    const struct {
        const char* typed;
        std::string told;
    } cases[] = {
        {"", "Cannot create the project: the Main File field is empty"},
        {"   ", "Cannot create the project: the Main File field is empty"},
        {"folder.c",
         "Cannot create the project: " + (work / "folder.c").string() + " is a folder, not a file"},
        {"taken.c",
         "Unable to write to " + folderPjt + ": " + platform::FileWriteRefusal(folderPjt)},
        {"piped.c",
         "Unable to write to " + (work / "piped.pjt").string() + ": a named pipe, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ui.ClearHistory();
        // SetDefaultAnswer answers No to every skeleton question in this case.
        ui.SetDefaultAnswer(platform::ui::qrNo);  // no skeleton
        qelmnew::TManualProjectEnv env;
        int shown = 0;
        env.show = [&](qelmnew::TQelMnewModel& m) {
            ++shown;
            m.mainfile = c.typed;
            EXPECT_FALSE(m.Create()) << "the dialog stays open";
            EXPECT_EQ(m.mainfile, c.typed);
            return false;
        };
        std::string created = "before";
        qelmnew::CreateManualProject((work / "proposed.c").string(), "", created, env);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(created, "");
        ASSERT_FALSE(ui.History().empty());
        // Only the last box is checked, because a Create? question can come before the error.
        EXPECT_EQ(ui.History().back().text, c.told);
        EXPECT_EQ(ui.History().back().kind, platform::ui::TBoxKind::Error);
    }
    // The FIFO is still a FIFO, so it was never replaced or written through.
    EXPECT_TRUE(fs::is_fifo(work / "piped.pjt"));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(work)) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    // Only the three prepared entries remain, so no project or main file was written.
    EXPECT_EQ(left, (std::vector<std::string>{"folder.c", "piped.pjt", "taken.pjt"}))
        << "no project and no main file written";
}

TEST_F(NewProject, TheDialogsButtonsBrowseInTheHomeFolderAndEditItsOwnList) {
    std::vector<std::string> defaults;
    qelmnew::TManualProjectEnv env;
    // makeDefault collects each list the user chose to make the default.
    env.makeDefault = [&](const std::string& list) { defaults.push_back(list); };
    bool tick = false;
    // The include dialog adds "/more/" on every call; it is ticked only once tick is set.
    env.includeDialog = [&](shell::TQelIncModel& m) {
        EXPECT_EQ(m.caption, "Make this list the default for new projects");
        EXPECT_FALSE(m.ticked);
        m.newname = "/more/";
        m.Add();
        m.ticked = tick;
        return true;
    };
    std::string list, picked;
    // Button1Click browses for the main file using the queued answer. BitBtn3Click opens the
    // include dialog twice, first unticked and then ticked.
    env.show = [&](qelmnew::TQelMnewModel& m) {
        ui.AnswerFile("/somewhere/picked.c");
        m.Button1Click();
        picked = m.mainfile;
        m.BitBtn3Click();
        tick = true;
        m.BitBtn3Click();
        list = m.includeList;
        return false;
    };
    std::string created;
    qelmnew::CreateManualProject("x.c", "/inc/;", created, env);
    // The one file dialog was for C files and opened in the home folder.
    ASSERT_EQ(ui.FileDialogs().size(), 1u);
    EXPECT_EQ(ui.FileDialogs()[0].Filter, "C Files|*.c|All Files|*.*");
    EXPECT_EQ(ui.FileDialogs()[0].InitialDir, (dir / "home").string());
    EXPECT_EQ(picked, "/somewhere/picked.c");
    EXPECT_EQ(list, "/inc/;/more/;/more/;") << "the dialog's list keeps both edits";
    EXPECT_EQ(defaults, std::vector<std::string>{"/inc/;/more/;/more/;"})
        << "only the ticked edit becomes the default";
}

}  // namespace
