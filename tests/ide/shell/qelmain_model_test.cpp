#include "ide/shell/qelmain_model.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/pc_dirs.h"
#include "compiler/qelcomp_model.h"
#include "ide/editor/qeldasm_model.h"
#include "ide/editor/qelfcd_model.h"
#include "ide/editor/source_model.h"
#include "ide/shell/dockinglib_model.h"
#include "platform/inifile.h"
#include "platform/ui.h"
#include "tests/support/fullfile.h"
#include "tests/support/otheruser.h"
#include "tests/support/shelltest.h"

using namespace shell;
using editor::TQelNotebookModel;
using platform::ui::qrNo;
using platform::ui::qrYes;
using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

// The windows around the main window, recording what they are asked.
class TFakeSite : public TQelMainSite {
 public:
    bool DriverLoaded() override { return driverLoaded; }
    void StopDebugger(bool hide, std::function<void()> continuation) override {
        stops.push_back(hide);
        pending = std::move(continuation);
    }
    void ShowExecutionLine(bool openFile) override {
        calls.push_back(openFile ? "ShowExecutionLine(true)" : "ShowExecutionLine(false)");
    }
    void RefreshBreakpointMarks() override { calls.push_back("RefreshBreakpointMarks"); }
    void RestoreDebugWindowLayout(const platform::TIniFile&) override {
        calls.push_back("RestoreDebugWindowLayout");
    }
    TDockFormModel* DebugForm() override { return debug; }
    TDockFormModel* OutputForm() override { return output; }
    bool IsToolbarVisible(const std::string& name) override { return toolbars[name]; }
    std::vector<std::string> FindHistory() override { return history; }
    void ApplyWindowPlace(const TWindowPlace& p) override {
        applied = p;
        placeApplied = true;
    }
    TWindowPlace CurrentWindowPlace() override { return current; }
    bool NotebookVisible() override { return true; }
    void FocusActivePage() override { ++focused; }
    void BusyCursor(bool on) override { calls.push_back(on ? "busy" : "idle"); }

    bool driverLoaded = false;
    std::vector<bool> stops;
    std::function<void()> pending;
    std::vector<std::string> calls;
    TDockFormModel* debug = nullptr;
    TDockFormModel* output = nullptr;
    std::map<std::string, bool> toolbars;
    std::vector<std::string> history;
    TWindowPlace applied, current;
    bool placeApplied = false;
    int focused = 0;
};

// One run of the IDE's main window without a display.
struct TIde {
    explicit TIde(const fs::path& ini) : model(pages, docking, site) {
        model.IniFilePath = [ini] { return ini.string(); };
        model.FormCreate();
    }
    TQelNotebookModel pages;
    TDockingLibModel docking;
    TFakeSite site;
    TQelMainModel model;
};

class QelMain : public ::testing::Test {
 protected:
    QelMain() : cwd(fs::current_path()) {
        fs::create_directories(work);
        ide = std::make_unique<TIde>(ini);
    }
    ~QelMain() override {
        ide.reset();
        fs::current_path(cwd);
    }
    // A file in the work folder, its stamp moved on by the given seconds so
    // that every change is seen whatever the clock's grain.
    std::string File(const std::string& name, const std::string& text, int later = 0) {
        const fs::path path = work / name;
        WriteText(path, text);
        if (later != 0)
            fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(later));
        return path.string();
    }
    TQelMainModel& M() { return ide->model; }
    TQelNotebookModel& Pages() { return ide->pages; }
    std::vector<std::string> Captions() {
        std::vector<std::string> out;
        for (int i = 0; i < Pages().PageCount(); ++i) out.push_back(Pages().PageCaption(i));
        return out;
    }
    std::string Boxes() { return ui.HistoryText(); }
    // The build's COFF dump tool, in the test's install base.
    void InstallZuvcoff() {
        fs::create_symlink(fs::path(QEL_TEST_BASE) / "zuvcoff", base.Dir() / "zuvcoff");
    }

    fs::path cwd;
    shelltest::TInstallBase base;  // two compilers installed
    qeltest::TempDir dir;
    fs::path ini = dir / "qel.ini";
    fs::path work = dir / "work";
    platform::ui::TScriptedUi ui;
    std::unique_ptr<TIde> ide;
};

TEST_F(QelMain, CreationFillsTheCompilerSelectorAndSelectsTheSecondOfTwo) {
    EXPECT_EQ(M().CompilerEntries(),
              (std::vector<std::string>{"Microchip 14 bit", "Microchip PIC18"}));
    EXPECT_EQ(M().compilernames, (std::vector<std::string>{"Calvo", "Ferix"}));
    EXPECT_EQ(M().CompilerIndex(), 1);
    EXPECT_FALSE(M().Action("ActionViewCOFF").visible) << "no zuvcoff in the base";
    EXPECT_FALSE(M().Action("ActionCompile").enabled) << "no page: nothing to compile";
}

TEST_F(QelMain, AFirstRunWithoutQelIni) {
    fs::create_directories(base.Dir() / "examples");
    TDockFormModel output("OutputForm", "Output"), debug("fqeldebug", "Debug");
    ide->docking.CreateDocked(output);
    ide->docking.CreateDocked(debug);
    ide->site.output = &output;
    ide->site.debug = &debug;
    M().FormShow();

    ASSERT_TRUE(ide->site.placeApplied);
    const TWindowPlace& p = ide->site.applied;
    EXPECT_EQ((std::vector<int>{p.left, p.top, p.width, p.height, p.size}),
              (std::vector<int>{0, 0, 500, 400, kSizeMaximised}));
    EXPECT_EQ(Pages().PageCount(), 0);
    const std::string b = M().BaseDir();
    EXPECT_EQ(M().includedirs, b + "devices/;" + b + "drivers/");
    EXPECT_EQ(fs::current_path(), fs::canonical(base.Dir() / "examples"));
    EXPECT_EQ(M().CompilerIndex(), 1);
    EXPECT_FALSE(M().Action("recallopenfilesaction").checked);
    // Default places: the Output window on a page of a tabbed host in the
    // bottom panel, the Debug window in the right panel.
    ASSERT_NE(output.HostDockSite(), nullptr);
    ASSERT_NE(output.HostDockSite()->TabHost(), nullptr);
    EXPECT_EQ(ide->docking.PanelOf(*output.HostDockSite()->TabHost()), &ide->docking.BottomPanel());
    EXPECT_EQ(debug.HostDockSite(), &ide->docking.RightPanel());
    EXPECT_EQ(ide->site.calls, (std::vector<std::string>{"RestoreDebugWindowLayout"}));
}

TEST_F(QelMain, APlaceSizeOrStateBeyondTheWindowSystemsReadsAsTheDefault) {
    struct Case {
        const char* text;
        TWindowPlace place;  // left and top stand for themselves: the form puts them on a screen
    } cases[] = {
        {"top=-32768\r\nleft=32767\r\nheight=32767\r\nwidth=1\r\nsize=0",
         {-32768, 32767, 32767, 1, kSizeNormal}},
        {"top=-32769\r\nleft=1000000000\r\nheight=0\r\nwidth=100000\r\nsize=3",
         {0, 0, 400, 500, kSizeMaximised}},
        {"top=x\r\nleft=$FFFF8000\r\nheight=-400\r\nwidth=32768\r\nsize=-1",
         {0, -32768, 400, 500, kSizeMaximised}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteText(ini, std::string("[qelform]\r\n") + c.text + "\r\n");
        ide = std::make_unique<TIde>(ini);
        M().FormShow();
        const TWindowPlace& p = ide->site.applied;
        EXPECT_EQ((std::vector<int>{p.top, p.left, p.height, p.width, p.size}),
                  (std::vector<int>{c.place.top, c.place.left, c.place.height, c.place.width,
                                    c.place.size}));
    }
}

// A window saved minimised would start with none shown, which a desktop
// without a task bar gives no way back from: it starts in its normal state,
// at its place.
TEST_F(QelMain, AWindowSavedMinimisedStartsInItsNormalState) {
    WriteText(ini, "[qelform]\r\ntop=30\r\nleft=40\r\nheight=300\r\nwidth=500\r\nsize=1\r\n");
    M().FormShow();
    const TWindowPlace& p = ide->site.applied;
    EXPECT_EQ((std::vector<int>{p.top, p.left, p.height, p.width, p.size}),
              (std::vector<int>{30, 40, 300, 500, kSizeNormal}));
}

// Quit maximised, the window keeps the place and size it had before it was
// maximised with its state: restored after the next start, it stands there.
TEST_F(QelMain, AMaximisedWindowKeepsThePlaceItIsRestoredTo) {
    WriteText(ini, "[qelform]\r\ntop=100\r\nleft=150\r\nheight=500\r\nwidth=700\r\nsize=0\r\n");
    M().FormShow();
    ide->site.current = {190, 50, 500, 700, kSizeMaximised};
    ASSERT_TRUE(M().FormClose());
    ide = std::make_unique<TIde>(ini);
    M().FormShow();
    const TWindowPlace& p = ide->site.applied;
    EXPECT_EQ((std::vector<int>{p.top, p.left, p.height, p.width, p.size}),
              (std::vector<int>{190, 50, 500, 700, kSizeMaximised}));
}

TEST_F(QelMain, ACompilerIndexBeyondTheEntriesSelectsTheFirst) {
    WriteText(ini, "[compiler]\r\nindex=5\r\n");
    M().FormShow();
    EXPECT_EQ(M().CompilerIndex(), 0);
}

TEST_F(QelMain, SettingsAndFilesAreRestoredAtTheNextStart) {
    const std::string mainC = File("blink.c", "void main() {}\r\n");
    const std::string header = File("blink.h", "#define X 1\r\n");
    const std::string notes = File("notes.txt", "text\r\n");
    WriteText(ini, "[editoptions]\r\nrecall=1\r\n");
    M().FormShow();
    for (const auto& f : {mainC, header, notes}) ASSERT_GE(M().doopenbyext(f, false), 0) << f;
    EXPECT_EQ(M().projectname, "blink") << "the first page names the project";
    M().setunitfile((work / "other.c").string());
    Pages().SetActivePage(1);
    M().SetCompilerIndex(0);
    M().includedirs = "/opt/inc;/usr/inc";
    ide->site.current = {10, 20, 300, 600, kSizeNormal};
    ide->site.history = {"main", "TRISB"};
    ASSERT_TRUE(M().FormClose());
    EXPECT_EQ(Pages().PageCount(), 0) << "closing closes every page";

    const platform::TIniFile written(ini);
    EXPECT_EQ(written.ReadString("openfiles", "f2", ""), header);
    EXPECT_EQ(written.ReadString("findhistory", "1", ""), "TRISB");
    EXPECT_EQ(written.ReadInteger("qelform", "width", 0), 600);

    ide = std::make_unique<TIde>(ini);
    M().FormShow();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"blink.c", "blink.h", "notes.txt"}));
    EXPECT_EQ(Pages().ActivePage(), 1) << "the current file is active again";
    EXPECT_EQ(M().projectdir + M().projectname, (work / "blink").string());
    EXPECT_EQ(M().unitname, "other");
    EXPECT_EQ(M().CompilerIndex(), 0);
    EXPECT_EQ(M().includedirs, "/opt/inc;/usr/inc");
    EXPECT_TRUE(M().Action("recallopenfilesaction").checked);
    const TWindowPlace& p = ide->site.applied;
    EXPECT_EQ((std::vector<int>{p.left, p.top, p.width, p.height, p.size}),
              (std::vector<int>{20, 10, 600, 300, kSizeNormal}));
}

// Specific to User shows the settings file in force, whatever the file in
// force says, so an own file without the key is in force at the next start
// too. Where the shared file cannot be written it cannot be switched off.
TEST_F(QelMain, SpecificToUserShowsTheSettingsFileInForce) {
    const qeltest::ScopedEnv home("HOME", dir.Path().string());  // its qel.ini is ini
    pc_dirs::ResetForTest((base.Dir() / "ide" / "qel").string());
    const fs::path shared = base.Dir() / "zorvu" / "qel.ini";
    WriteText(ini, "[editoptions]\r\nrecall=0\r\n");
    ASSERT_EQ(pc_dirs::IniFilePath(), ini.string());
    M().FormShow();
    EXPECT_TRUE(M().Action("iniuser").checked) << "an own file without the key is in force";
    ASSERT_TRUE(M().FormClose());
    EXPECT_TRUE(platform::TIniFile(ini).ReadBool("qelform", "userini", false));

    ide = std::make_unique<TIde>(shared);
    M().FormShow();
    EXPECT_FALSE(M().Action("iniuser").checked) << "the shared file in force";

    ide = std::make_unique<TIde>(ini);
    M().FormShow();
    WriteText(shared, "");
    fs::permissions(shared,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    M().iniuserExecute();
    EXPECT_EQ(Boxes(), "Error: The shared settings file " + shared.string() +
                           " cannot be written; your settings stay in your own file " +
                           ini.string() + ".\n");
    EXPECT_TRUE(M().Action("iniuser").checked);
    EXPECT_TRUE(platform::TIniFile(ini).ReadBool("qelform", "userini", false));

    fs::permissions(shared, fs::perms::owner_write, fs::perm_options::add);
    M().iniuserExecute();
    EXPECT_FALSE(M().Action("iniuser").checked);
    EXPECT_FALSE(platform::TIniFile(ini).ReadBool("qelform", "userini", true));
    pc_dirs::ResetForTest("");
}

TEST_F(QelMain, TheMainFileThatWasSetIsRestoredNotTheFirstFileOpened) {
    const std::string first = File("lib.c", "");
    const std::string mainC = File("Main.C", "");
    WriteText(ini, "[editoptions]\r\nrecall=1\r\n");
    M().FormShow();
    M().doopenbyext(first, false);
    M().doopenbyext(mainC, false);
    M().setprojectfile(mainC);
    ASSERT_TRUE(M().FormClose());
    ide = std::make_unique<TIde>(ini);
    M().FormShow();
    EXPECT_EQ(M().projectname, "Main");
    EXPECT_EQ(M().Panel(3), "Main");
}

TEST_F(QelMain, AStartFileIsOpenedInsteadOfTheRecalledFiles) {
    const std::string recalled = File("old.c", "");
    const std::string start = File("start.c", "");
    WriteText(ini,
              "[editoptions]\r\nrecall=1\r\n[openfiles]\r\ncount=1\r\nf1=" + recalled + "\r\n");
    M().startfile = start;
    M().FormShow();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"start.c"}));
}

// A qel.ini the team's members share names the pages of whoever ran qel
// last: recalled, another member's state folder stays his (no page of it,
// no box); the user's own comes back, its tab saying where it is.
TEST_F(QelMain, RecalledFilesLeaveOutAnotherUsersStateFolder) {
    const fs::path homeA = dir / "homeA", homeB = dir / "homeB";
    const qeltest::ScopedEnv home("HOME", homeA.string());
    const qeltest::ScopedEnv state("XDG_STATE_HOME", (homeA / ".local" / "state").string());
    const std::string source = File("blink.c", "int a;\r\n");
    const fs::path others = homeB / ".local" / "state" / "qel" / "blink.cof.txt";
    const fs::path own = homeA / ".local" / "state" / "qel" / "compare.$$$";
    for (const fs::path& dump : {others, own}) {
        fs::create_directories(dump.parent_path());
        WriteText(dump, "a dump\r\n");
    }
    WriteText(ini, "[editoptions]\r\nrecall=1\r\n[openfiles]\r\ncount=3\r\nf1=" + source +
                       "\r\nf2=" + others.string() + "\r\nf3=" + own.string() +
                       "\r\ncurrentfile=" + others.string() + "\r\n");
    M().FormShow();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"blink.c", "~/.local/state/qel/compare.$$$"}));
    EXPECT_EQ(M().PageOfFile(others.string()), -1);
    EXPECT_TRUE(ui.History().empty()) << Boxes();
}

// Every road that opens a set of files at once tells the files the user may
// not write in one box, once they are all open, each once.
TEST_F(QelMain, ARoadOpeningManyFilesTellsTheirReadOnlyNoticesInOneBox) {
    const std::string a = File("a.c", "int a;\r\n"), b = File("b.c", "int b;\r\n");
    const std::string c = File("c.c", "int c;\r\n");
    for (const std::string& file : {a, b})
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
    const std::string pjt = File("a.pjt",
                                 "[Target Data]\r\nFileList=a.c\r\n[Opened Files]\r\n1=a.c\r\n"
                                 "2=b.c\r\n3=c.c\r\n");
    const std::string sym =
        File("a.sym", "Project Files:\r\n    " + a + "\r\n    " + b + "\r\n    " + c + "\r\n\r\n");
    const struct {
        const char* road;
        std::function<void()> open;
    } roads[] = {
        {"Recall Open Files at start",
         [&] {
             WriteText(ini, "[editoptions]\r\nrecall=1\r\n[openfiles]\r\ncount=3\r\nf1=" + a +
                                "\r\nf2=" + b + "\r\nf3=" + c + "\r\n");
             M().FormShow();
         }},
        {"Project Open", [&] { M().doopenproject(pjt); }},
        {"Project > Open Files", [&] { M().OpenProjectFiles(sym); }},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        WriteText(ini, "");
        ide = std::make_unique<TIde>(ini);
        ui.ClearHistory();
        r.open();
        EXPECT_EQ(Pages().PageCount(), 3);
        EXPECT_EQ(Boxes(), "Warning: File is marked READ ONLY: " + a +
                               "\nFile is marked READ ONLY: " + b + "\n");
    }
}

TEST_F(QelMain, ProjectNamesAndTheUnitOfTheProjectFile) {
    const struct {
        const char* file;
        const char* name;
    } cases[] = {
        {"Main.C", "Main"}, {"main.h", "main.h"}, {"blink.c", "blink"}, {"x.cpp", "x.cpp"}};
    for (const auto& c : cases) {
        M().setprojectfile((work / c.file).string());
        EXPECT_EQ(M().projectname, c.name) << c.file;
        EXPECT_EQ(M().projectdir, work.string() + "/");
        EXPECT_EQ(M().unitname, c.name) << "without a project file the unit is the main file";
        EXPECT_EQ(M().Panel(3), c.name);
    }
    File("blink.pjt", "[Units]\r\n1=C:\\src\\unit2.c\r\nLink=1\r\n");
    M().setprojectfile((work / "blink.c").string());
    EXPECT_EQ(M().unitname, "unit2");
    EXPECT_EQ(M().Panel(4), "unit2");
    EXPECT_TRUE(M().Action("separatelink").checked);
}

TEST_F(QelMain, OpeningByExtension) {
    InstallZuvcoff();
    const struct {
        std::string name, text;
        int kind;
        std::string caption;  // the name's when empty
    } cases[] = {
        {"a.c", "int a;", 1, ""},
        {"a.h", "#define A", 1, ""},
        {"x.lst", "listing", 5, ""},
        {"x.hex", ":00000001FF", 5, ""},
        {"x.sym", "Project Files:", 5, ""},
        {"x.tre", "main", 5, ""},
        {"x.$$$", "Comparing a.c and b.c", 0x15, ""},
        // Debug files show as their text dumps.
        {"x.cod", std::string("\x01\x02", 2), 5, "x.cod.txt"},
        {"x.cof", "coff", 5, "x.cof.txt"},
        {"x.o", "obj", 5, "x.o.txt"},
        {"y.txt", "text", 1, ""},
        {"bin.dat", std::string("a\0b", 3), 14, ""},
        {"z.dat", "plain text", 1, ""},
    };
    for (const auto& c : cases) {
        const int page = M().doopenbyext(File(c.name, c.text), false);
        ASSERT_GE(page, 0) << c.name;
        EXPECT_EQ(Pages().PageKind(page), c.kind) << c.name;
        EXPECT_EQ(Pages().PageCaption(page), c.caption.empty() ? c.name : c.caption);
    }
    EXPECT_EQ(Pages().Editor(M().PageOfFile((work / "a.c").string())).EditorType(),
              editor::SyntaxColoringEditor);
    EXPECT_EQ(Pages().Editor(M().PageOfFile((work / "y.txt").string())).EditorType(),
              editor::TextEditor);
    EXPECT_EQ(Pages().Editor(M().PageOfFile((work / "x.lst").string())).EditorType(),
              editor::AdvancedViewer);
    EXPECT_EQ(M().doopenbyext("", false), -1);
    EXPECT_EQ(M().doopenbyext((work / "missing.c").string(), false), -1);
    // A project file opens as a project: its main file in place of the pages.
    File("p.c", "int p;");
    EXPECT_EQ(M().doopenbyext(File("p.pjt", "[Target Data]\r\nFileList=p.c\r\n"), false), 0);
    EXPECT_EQ(Captions(), std::vector<std::string>{"p.c"});
    EXPECT_TRUE(ui.History().empty()) << "opening nothing shows nothing: " << Boxes();
}

TEST_F(QelMain, FilterIndexOfTheOpenDialog) {
    const struct {
        const char* file;
        int index;
    } cases[] = {{"x.cof", 5}, {"x.h", 1},   {"x.HEX", 2}, {"x.pjt", 6},     {"x.txt", 3},
                 {"x.cod", 4}, {"x.zzz", 0}, {"noext", 0}, {"/a.b/noext", 0}};
    for (const auto& c : cases) EXPECT_EQ(FilterIndexOf(c.file, kOpenFilter), c.index) << c.file;
    EXPECT_EQ(UpperExt("dir/x.Cof"), "COF");
    std::string text = "stale";
    SystemErrorText(ENOENT, text);
    EXPECT_EQ(text, "No such file or directory");
    SystemErrorText(99999, text);
    EXPECT_EQ(text, "") << "a code the system has no text for";
    EXPECT_EQ(UpperExt("noext"), "");
}

TEST_F(QelMain, TheOpenCommandOpensAllFilesByTheirFilter) {
    InstallZuvcoff();
    const std::string cof = File("x.cof", "coff");
    const std::string h = File("x.h", "int h;");
    ui.AnswerFile(cof, kAllFilesFilter);
    ui.AnswerFile(h, kAllFilesFilter);
    ui.CancelFile();
    M().Open1Click();
    M().Open1Click();
    M().Open1Click();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"x.cof.txt", "x.h"}));
    EXPECT_EQ(Pages().PageKind(0), 5) << "a COFF file by the fifth filter: its dump";
    EXPECT_EQ(Pages().PageKind(1), 1) << "\"*.H\" of the first filter comes before \"*.HEX\"";
    ASSERT_EQ(ui.FileDialogs().size(), 3u);
    EXPECT_EQ(ui.FileDialogs()[0].FilterIndex, 1) << "the Source Code filter comes first";
    EXPECT_EQ(ui.FileDialogs()[1].InitialDir, "") << "a read-only page leaves the folder";
    EXPECT_EQ(ui.FileDialogs()[2].InitialDir, work.string() + "/")
        << "the folder of the last file opened in an editor";
}

TEST_F(QelMain, CompareFilesAndBinaryFilesByContent) {
    const std::string compare = File("c.$$$", "Comparing a with b\r\n");
    const std::string binary = File("b.$$$", std::string("Compared\0", 9) + "xx");
    const std::string shortOne = File("s.$$$", "Comparing");
    EXPECT_EQ(Pages().PageKind(M().doopenbytype(compare, 0)), 0x15);
    EXPECT_EQ(Pages().PageKind(M().doopenbytype(binary, 0)), 14);
    EXPECT_EQ(Pages().PageKind(M().doopenbytype(shortOne, 0)), 1) << "9 bytes are no compare file";
    EXPECT_FALSE(IsBinaryFile(File("empty.bin", "")));
    EXPECT_FALSE(IsBinaryFile((work / "none").string()));
    EXPECT_TRUE(IsBinaryFile(File("high.bin", "abc\xC8")));
}

// A named pipe or a folder opened as a file is said by name and opens no
// page: looking into a named pipe for its kind would wait for ever.
TEST_F(QelMain, WhatIsNoFileOpensNoPageAndIsNamed) {
    ASSERT_EQ(::mkfifo((work / "pipe.$$$").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((work / "pipe.txt").c_str(), 0600), 0);
    fs::create_directories(work / "folder.c");
    const struct {
        std::string file, what;
        int type;
    } cases[] = {
        {(work / "pipe.$$$").string(), "a named pipe", 0},
        {(work / "pipe.txt").string(), "a named pipe", 0},
        {(work / "folder.c").string(), "a folder", 1},
    };
    for (const auto& c : cases) {
        ui.ClearHistory();
        EXPECT_EQ(M().doopenbytype(c.file, c.type), -1) << c.file;
        EXPECT_EQ(Boxes(), "Error: " + c.file + " is " + c.what + ", not a file\n");
    }
    EXPECT_EQ(Pages().PageCount(), 0);
}

TEST_F(QelMain, OpeningAnOpenFileSelectsItsPageAndAReadOnlyFileWarns) {
    const std::string a = File("a.c", "int a;");
    const std::string b = File("b.c", "int b;");
    const int first = M().doopenfile(a, 'R');
    M().doopenfile(b, 'R');
    ASSERT_EQ(Pages().ActivePage(), 1);
    fs::current_path(work);
    EXPECT_EQ(M().doopenfile("a.c", 'R'), first) << "the same file by a relative name";
    EXPECT_EQ(M().doopenfile(a, 'D'), first) << "a compare open of an open page does not reload";
    EXPECT_EQ(Pages().ActivePage(), first);
    EXPECT_EQ(Pages().PageCount(), 2);

    const std::string ro = File("ro.c", "int r;");
    fs::permissions(ro, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    ASSERT_GE(M().doopenfile(ro, 'R'), 0);
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text, "File is marked READ ONLY: " + ro);
}

TEST_F(QelMain, SearchingASourceInTheCurrentAndTheIncludeFolders) {
    fs::create_directories(work / "inc1");
    fs::create_directories(work / "inc2");
    File("inc2/lib.h", "int lib;");
    File("here.h", "int here;");
    M().includedirs = (work / "inc1").string() + ";" + (work / "inc2").string() + "/";
    fs::current_path(work);
    ide->site.driverLoaded = true;
    EXPECT_GE(M().doopenbyext("lib.h", true), 0);
    EXPECT_EQ(Pages().ActiveFileName(), (work / "inc2" / "lib.h").string());
    EXPECT_GE(M().doopenbyext("here.h", true), 0);
    EXPECT_EQ(Pages().ActiveFileName(), (work / "here.h").string());
    EXPECT_EQ(M().doopenbyext("nowhere.h", true), -1);
    EXPECT_EQ(M().doopenbyext("lib.h", false), -1) << "not searching: only the name itself";
    // A bound driver marks the sources again after each open that got as far
    // as opening; a search that found nothing stops before.
    EXPECT_EQ(ide->site.calls.size(), 6u);
    EXPECT_EQ(ide->site.calls[0], "ShowExecutionLine(false)");
    EXPECT_EQ(ide->site.calls[1], "RefreshBreakpointMarks");
}

TEST_F(QelMain, ClosingTheActivePageActivatesItsNeighbour) {
    const struct {
        int close;
        std::vector<std::string> left;
        std::string active;
    } cases[] = {
        {0, {"b.c", "c.c"}, "b.c"},
        {2, {"a.c", "b.c"}, "b.c"},
        {1, {"a.c", "c.c"}, "a.c"},
    };
    for (const auto& c : cases) {
        for (const char* f : {"a.c", "b.c", "c.c"}) M().doopenfile(File(f, "x"), 'R');
        Pages().SetActivePage(c.close);
        EXPECT_TRUE(M().doclosefile(c.close));
        EXPECT_EQ(Captions(), c.left);
        EXPECT_EQ(Pages().PageCaption(Pages().ActivePage()), c.active) << "closing " << c.close;
        ASSERT_TRUE(M().CloseAll1Click());
    }
    EXPECT_FALSE(M().Action("ActionFormatFile").enabled);
}

TEST_F(QelMain, SaveAsOfTheMainFileMakesTheNewNameTheMainFileAndUnit) {
    const std::string mainC = File("prog.c", "int a;\r\n");
    M().doopenfile(mainC, 'R');
    ASSERT_EQ(M().projectname, "prog");
    const std::string renamed = (work / "renamed").string();
    ui.AnswerFile(renamed);
    M().SaveAs1Click();
    EXPECT_EQ(ui.FileDialogs().back().FileName, mainC) << "the dialog starts on the file";
    EXPECT_EQ(M().projectname, "renamed");
    EXPECT_EQ(M().unitname, "renamed");
    EXPECT_EQ(Captions(), (std::vector<std::string>{"renamed.c"})) << "\".c\" appended";
    EXPECT_EQ(Pages().ActiveFileName(), renamed + ".c");
    EXPECT_EQ(ReadText(renamed + ".c"), "int a;\r\n");
    EXPECT_EQ(Pages().PageFileAge(0), editor::FileAge(renamed + ".c"));
}

TEST_F(QelMain, NewCreatesAnEmptyCFileAndOpensIt) {
    ui.AnswerFile((work / "fresh").string());
    M().New1Click();
    ASSERT_TRUE(fs::exists(work / "fresh.c"));
    EXPECT_EQ(fs::file_size(work / "fresh.c"), 0u);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"fresh.c"}));
    EXPECT_TRUE(M().Action("ActionFormatFile").visible);
    ui.CancelFile();
    M().New1Click();
    EXPECT_EQ(Pages().PageCount(), 1);
}

TEST_F(QelMain, AFileChangedTwiceBetweenActivationsIsAskedAboutOnce) {
    const std::string a = File("a.c", "old\r\n");
    const std::string b = File("b.c", "b\r\n");
    M().doopenfile(a, 'R');
    M().doopenfile(b, 'R');
    File("a.c", "newer\r\n", 5);
    File("a.c", "newest\r\n", 10);
    ui.Answer(qrYes);
    M().qelactivated();
    ASSERT_EQ(ui.History().size(), 1u) << Boxes();
    EXPECT_EQ(ui.History()[0].text, "Disk copy of " + a + " has changed, Reload from disk?");
    EXPECT_EQ(Pages().Editor(0).Text(), "newest\r\n");
    M().qelactivated();
    EXPECT_EQ(ui.History().size(), 1u) << "nothing changed since: " << Boxes();

    // A No keeps the page's text and is not asked again either.
    File("b.c", "b changed\r\n", 5);
    ui.Answer(qrNo);
    M().qelactivated();
    M().qelactivated();
    EXPECT_EQ(ui.History().size(), 2u) << Boxes();
    EXPECT_EQ(Pages().Editor(1).Text(), "b\r\n");
}

TEST_F(QelMain, ChangesInThePageAreNamedInTheReloadQuestion) {
    const std::string a = File("a.c", "disk\r\n");
    M().doopenfile(a, 'R');
    Pages().Editor(0).InsertText("typed ");
    File("a.c", "disk 2\r\n", 5);
    ui.Answer(qrNo);
    M().qelactivated();
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(
        ui.History()[0].text,
        "Disk copy of " + a +
            " has changed, CHANGES HAVE BEEN MADE TO THE EDITOR COPY AS WELL, Reload from disk?");
    EXPECT_TRUE(Pages().Editor(0).Modified());
}

TEST_F(QelMain, ADeletedFileIsNotReloadedAndIsAskedAboutOnceWhenItIsBack) {
    const std::string a = File("a.c", "kept\r\n");
    M().doopenfile(a, 'R');
    Pages().Editor(0).InsertText("typed ");
    fs::remove(a);
    ui.SetDefaultAnswer(qrYes);
    M().qelactivated();
    M().qelactivated();
    EXPECT_TRUE(ui.History().empty()) << "a missing file is not offered: " << Boxes();
    EXPECT_EQ(Pages().Editor(0).Text(), "typed kept\r\n") << "the page keeps its text";

    File("a.c", "back\r\n", 5);
    M().qelactivated();
    M().qelactivated();
    EXPECT_EQ(ui.History().size(), 1u) << Boxes();
    EXPECT_EQ(Pages().Editor(0).Text(), "back\r\n");
}

TEST_F(QelMain, AFailedSaveKeepsItsPageStopsCloseAllAndRefusesTheClose) {
    const std::string a = File("a.c", "a\r\n");
    const std::string ro = File("ro.c", "on disk\r\n");
    const std::string c = File("c.c", "c\r\n");
    for (const auto& f : {a, ro, c}) M().doopenfile(f, 'R');
    ui.ClearHistory();
    Pages().Editor(1).InsertText("typed ");
    fs::permissions(ro, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    ui.SetDefaultAnswer(qrYes);

    Pages().SetActivePage(1);
    EXPECT_FALSE(M().doclosefile(1));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"a.c", "ro.c", "c.c"}));
    EXPECT_EQ(Pages().ActivePage(), 1) << "the page stays the one shown";
    EXPECT_EQ(Pages().Editor(1).Text(), "typed on disk\r\n");
    ASSERT_EQ(ui.History().size(), 2u) << Boxes();
    EXPECT_EQ(ui.History()[0].text, "Save changes to " + ro);
    EXPECT_NE(ui.History()[1].text.find(ro), std::string::npos) << "the failure names the file";
    EXPECT_EQ(ui.History()[1].kind, platform::ui::TBoxKind::Error);

    EXPECT_FALSE(M().CloseAll1Click());
    EXPECT_EQ(Captions(), (std::vector<std::string>{"ro.c", "c.c"})) << "Close All stops there";
    EXPECT_FALSE(M().FormClose()) << "the window stays";
    EXPECT_EQ(Pages().Editor(0).Text(), "typed on disk\r\n");
    EXPECT_EQ(ReadText(ro), "on disk\r\n");

    fs::permissions(ro, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_TRUE(M().FormClose());
    EXPECT_EQ(ReadText(ro), "typed on disk\r\n");
    EXPECT_EQ(Pages().PageCount(), 0);
}

// A source the user may write in a folder he may not (root's) is saved,
// staying his; no backup can be made there, which a warning tells once the
// file is saved. Save As to another such file says the same.
TEST_F(QelMain, ASaveInAFolderTheUserMayNotWriteWarnsOfTheBackupItCouldNotMake) {
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes folders of another user";
    fs::permissions(dir.Path(), fs::perms(0755));
    const fs::path closed = dir / "closed";
    fs::create_directories(closed);
    const std::string blink = (closed / "blink.c").string(), other = (closed / "other.c").string();
    WriteText(blink, "int a;\r\n");
    WriteText(other, "");
    qeltest::GiveToOtherUser(dir.Path());
    ::chown(closed.c_str(), 0, 0);
    ::chmod(closed.c_str(), 0755);
    const auto warning = [&](const std::string& file) {
        return "Warning: Saved " + file + " without its backup file " +
               fs::path(file).replace_extension(".bak").string() + ": its folder " +
               closed.string() + " cannot be written (Permission denied)";
    };
    const std::string outcome = qeltest::AsOtherUser([&]() -> std::string {
        M().doopenfile(blink, 'R');
        ui.ClearHistory();
        Pages().ActiveEditor().InsertTextAt({1, 1}, "/* new */ ");
        M().Save1Click();
        if (Pages().ActiveEditor().Modified()) return "still modified after Save";
        std::string boxes = Boxes();
        ui.ClearHistory();
        ui.AnswerFile(other);
        M().SaveAs1Click();
        return boxes + "--\n" + Boxes();
    });
    EXPECT_EQ(outcome, warning(blink) + "\n--\n" + warning(other) + "\n");
    EXPECT_EQ(ReadText(blink), "/* new */ int a;\r\n");
    EXPECT_EQ(ReadText(other), "/* new */ int a;\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(blink.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, qeltest::kOtherId);
    EXPECT_EQ(std::distance(fs::directory_iterator(closed), {}), 2);
}

// A team member saves a source of the team's whatever the owner left where
// its backup goes. The owner's older backup that he may not write (saved
// once with umask 022) is made anew, his, in a 2775 folder; in a 3775 one,
// which keeps the owner's, the source is saved without it and a warning
// says so. A link into the owner's private folder, or to a folder not
// there, gives its name to his new backup. A folder or a named pipe stays,
// and the warning says what it is. A torn backup, with the hidden copy a
// write of it cut short left, is made anew and the warning names that copy,
// which stays.
TEST_F(QelMain, AMembersSaveIsNeverStoppedByAnotherMembersBackup) {
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes files of other users";
    fs::permissions(dir.Path(), fs::perms(0755));
    enum TOld { Backup, LinkToPrivate, LinkToNothing, Folder, Pipe, Torn };
    const struct {
        const char* what;
        unsigned folderMode;
        TOld old;
        const char* warning;  // after "Saved <file> ": {bak} the backup, {team} the folder
        bool madeAnew;        // a backup of the saver's, what the source held
    } cases[] = {
        {"the owner's 644 backup, 2775", 02775, Backup, "", true},
        {"the owner's 644 backup, 3775", 03775, Backup,
         "without its backup file {bak}: only 60001 may write or replace it, as the folder "
         "{team} lets only a file's owner replace it; 60001 may let the group write it (chmod "
         "g+w) or remove it",
         false},
        {"a link into the owner's private folder", 02775, LinkToPrivate, "", true},
        {"a link to a folder not there", 02775, LinkToNothing, "", true},
        {"the owner's folder", 02775, Folder, "without its backup file {bak}: a folder, not a file",
         false},
        {"the owner's named pipe", 02775, Pipe,
         "without its backup file {bak}: a named pipe, not a file", false},
        {"the owner's backup left torn", 02775, Torn,
         "and made its backup file {bak} anew: a write of the old one was cut short, and what it "
         "held before is kept in {team}/.blink.bak.old-content (remove that file when you no "
         "longer need it)",
         true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path team = dir / ("team" + std::to_string(++n)), closed = dir / "closed";
        qeltest::MakeTeamFolder(team);
        ::chmod(team.c_str(), c.folderMode);
        const std::string blink = (team / "blink.c").string();
        const fs::path backup = team / "blink.bak";
        qeltest::MakeTeamFile(blink, "int a;\r\n");
        switch (c.old) {
            case Backup:
            case Torn:
                qeltest::MakeTeamFile(backup, "int older;\r\n");
                if (c.old == Torn) qeltest::MakeTeamFile(team / ".blink.bak.old-content", "int");
                ::chmod(backup.c_str(), c.old == Torn ? 0664 : 0644);
                break;
            case LinkToPrivate:
                fs::create_directories(closed);
                ::chown(closed.c_str(), qeltest::kOwnerId, qeltest::kTeamId);
                ::chmod(closed.c_str(), 0700);
                qeltest::MakeTeamFile(closed / "blink.bak", "int older;\r\n");
                fs::create_symlink(closed / "blink.bak", backup);
                break;
            case LinkToNothing:
                fs::create_symlink(dir / "gone" / "blink.bak", backup);
                break;
            case Folder:
                fs::create_directory(backup);
                break;
            case Pipe:
                ASSERT_EQ(::mkfifo(backup.c_str(), 0644), 0);
                break;
        }
        ::lchown(backup.c_str(), qeltest::kOwnerId, qeltest::kTeamId);
        const std::string outcome = qeltest::AsTeamMember([&]() -> std::string {
            M().doopenfile(blink, 'R');
            ui.ClearHistory();
            Pages().ActiveEditor().InsertTextAt({1, 1}, "/* b */ ");
            M().Save1Click();
            if (Pages().ActiveEditor().Modified()) return "still modified after Save";
            return Boxes();
        });
        std::string warning = c.warning;
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"{bak}", backup.string()},
              {"{team}", team.string()}})
            for (size_t at; (at = warning.find(from)) != std::string::npos;)
                warning.replace(at, from.size(), to);
        EXPECT_EQ(outcome, warning.empty() ? "" : "Warning: Saved " + blink + " " + warning + "\n");
        EXPECT_EQ(ReadText(blink), "/* b */ int a;\r\n") << "saved in " << team;
        struct stat st {};
        ASSERT_EQ(::stat(blink.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, qeltest::kOwnerId) << "the source stays its owner's";
        ASSERT_EQ(::lstat(backup.c_str(), &st), 0);
        if (c.madeAnew) {
            EXPECT_TRUE(S_ISREG(st.st_mode)) << "a file of its own";
            EXPECT_EQ(ReadText(backup), "int a;\r\n");
            EXPECT_EQ(st.st_uid, qeltest::kMemberId) << "the backup made anew is the saver's";
            EXPECT_EQ(st.st_mode & 07777, 0664u);
        } else {
            EXPECT_EQ(st.st_uid, qeltest::kOwnerId) << "what the owner left stays his";
        }
        if (c.old == Backup && !c.madeAnew) {
            EXPECT_EQ(ReadText(backup), "int older;\r\n");
        }
        if (c.old == LinkToPrivate) {
            EXPECT_EQ(ReadText(closed / "blink.bak"), "int older;\r\n") << "where the link led";
            fs::remove_all(closed);
        }
        EXPECT_FALSE(fs::exists(dir / "gone"));
        EXPECT_EQ(std::distance(fs::directory_iterator(team), {}), c.old == Torn ? 3 : 2)
            << "left beside them";
    }
}

// In a 3775 folder where the owner's backups are 644 (he saved once with
// umask 022) a member's saves go without them, and he is told so once, with
// whose they are and how the team gets on: not at every save of the page,
// and once for all the pages one Save All (a build) saves, whose backups
// two pages may share. The owner's next save gives his backup the source's
// mode, 664, and the member's next save keeps one again. One kept, then
// made 644 again, is told again in the same run.
TEST_F(QelMain, AMemberIsToldOnceOfABackupHeCannotKeep) {
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes files of other users";
    using qeltest::kOwnerId, qeltest::kTeamId;
    fs::permissions(dir.Path(), fs::perms(0755));
    const fs::path team = dir / "team";
    qeltest::MakeTeamFolder(team);
    ::chmod(team.c_str(), 03775);
    for (const char* name : {"blink.c", "blink.h", "other.c"})
        qeltest::MakeTeamFile(team / name, "int a;\r\n");
    for (const char* name : {"blink.bak", "other.bak"}) {
        qeltest::MakeTeamFile(team / name, "int older;\r\n");
        ::chmod((team / name).c_str(), 0644);
    }
    const auto without = [&](const char* file, const char* bak) {
        return "Saved " + (team / file).string() + " without its backup file " +
               (team / bak).string() + ": only 60001 may write or replace it, as the folder " +
               team.string() +
               " lets only a file's owner replace it; 60001 may let the group write it (chmod "
               "g+w) or remove it";
    };
    const auto edit = [&](int page) { Pages().Editor(page).InsertTextAt({1, 1}, "/* b */ "); };
    const std::string member = qeltest::AsTeamMember([&]() -> std::string {
        ::umask(002);
        for (const char* name : {"blink.c", "blink.h", "other.c"})
            M().doopenfile((team / name).string(), 'R');
        ui.ClearHistory();
        std::string told;
        // Page by page, each save of blink.c, then blink.h whose backup is
        // the same file.
        for (const int page : {0, 0, 1}) {
            Pages().SetActivePage(page);
            edit(page);
            M().Save1Click();
            told += "Save: " + Boxes();
            ui.ClearHistory();
        }
        // Save All: one box, other.bak alone is news; then none.
        for (int twice = 0; twice < 2; ++twice) {
            for (const int page : {0, 1, 2}) edit(page);
            M().SaveAll1Click();
            told += "Save All: " + Boxes();
            ui.ClearHistory();
        }
        return told;
    });
    EXPECT_EQ(member, "Save: Warning: " + without("blink.c", "blink.bak") + "\nSave: Save: " +
                          "Save All: Warning: " + without("other.c", "other.bak") + "\nSave All: ");
    EXPECT_EQ(ReadText(team / "blink.bak"), "int older;\r\n") << "the owner's stays his";

    // A fresh run of the member's: one Save All of two pages whose backups
    // he cannot keep is one box.
    const std::string once = qeltest::AsTeamMember([&]() -> std::string {
        for (const char* name : {"blink.c", "other.c"}) M().doopenfile((team / name).string(), 'R');
        ui.ClearHistory();
        edit(0);
        edit(1);
        M().SaveAll1Click();
        return std::to_string(ui.History().size()) + " " + Boxes();
    });
    EXPECT_EQ(once, "1 Warning: " + without("blink.c", "blink.bak") + "\n" +
                        without("other.c", "other.bak") + "\n");

    // The owner saves with umask 022: his backup takes the source's mode.
    EXPECT_EQ(qeltest::AsTeamOwner([&]() -> std::string {
                  ::umask(022);
                  M().doopenfile((team / "blink.c").string(), 'R');
                  ui.ClearHistory();
                  edit(0);
                  M().Save1Click();
                  return Boxes();
              }),
              "");
    struct stat st {};
    ASSERT_EQ(::stat((team / "blink.bak").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(st.st_uid, kOwnerId);
    const std::string before = ReadText(team / "blink.c");
    EXPECT_EQ(qeltest::AsTeamMember([&]() -> std::string {
                  M().doopenfile((team / "blink.c").string(), 'R');
                  ui.ClearHistory();
                  edit(0);
                  M().Save1Click();
                  return Boxes();
              }),
              "");
    EXPECT_EQ(ReadText(team / "blink.bak"), before) << "the member's save kept a backup";
    ASSERT_EQ(::stat((team / "blink.bak").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOwnerId) << "written where it is";
    EXPECT_EQ(st.st_gid, kTeamId);
    EXPECT_EQ(std::distance(fs::directory_iterator(team), {}), 5) << "nothing left beside them";

    // In one run of the member's: told, kept once the owner lets the group
    // write it, told again once he no longer does.
    const auto ownerMakes = [&](mode_t mode) {
        return [&team, mode] { ::chmod((team / "blink.bak").c_str(), mode); };
    };
    ::chmod((team / "blink.bak").c_str(), 0644);
    const std::string source = ReadText(team / "blink.c");
    const std::string turns =
        qeltest::AsTeamMemberMeanwhile([&](const qeltest::TMeanwhile& meanwhile) -> std::string {
            M().doopenfile((team / "blink.c").string(), 'R');
            std::string told;
            for (const mode_t mode : {0644, 0664, 0644}) {
                meanwhile(ownerMakes(mode));
                ui.ClearHistory();
                edit(0);
                M().Save1Click();
                told += std::to_string(mode == 0644) + ": " + Boxes();
            }
            return told;
        });
    EXPECT_EQ(turns, "1: Warning: " + without("blink.c", "blink.bak") +
                         "\n0: 1: Warning: " + without("blink.c", "blink.bak") + "\n");
    EXPECT_EQ(ReadText(team / "blink.bak"), "/* b */ " + source) << "kept by the second save";
}

TEST_F(QelMain, AnsweringNoDiscardsTheChanges) {
    const std::string a = File("a.c", "a\r\n");
    M().doopenfile(a, 'R');
    Pages().Editor(0).InsertText("typed ");
    ui.Answer(qrNo);
    EXPECT_TRUE(M().doclosefile(0));
    EXPECT_EQ(ReadText(a), "a\r\n");
    EXPECT_EQ(Pages().PageCount(), 0);
}

TEST_F(QelMain, ClosingWithABoundDriverStopsTheDebuggerFirst) {
    ide->site.driverLoaded = true;
    int closes = 0;
    EXPECT_FALSE(M().FormCloseQuery([&] { ++closes; }));
    ASSERT_EQ(ide->site.stops, (std::vector<bool>{true})) << "hiding the debugger";
    ide->site.driverLoaded = false;
    ide->site.pending();
    EXPECT_EQ(closes, 1) << "the close resumes by itself";
    EXPECT_TRUE(M().FormCloseQuery([] {}));
}

// Stands in for the compile status window: its message pump asks for the
// close, as a click on the window's close box would while the engine runs.
class TClosingStatusView : public TCompileStatusView {
 public:
    void StateChanged(bool) override {}
    void ShowWindow() override {}
    void HideWindow() override {}
    TModalResult ShowModal() override { return TModalResult::Cancel; }
    void EndModal(TModalResult) override {}
    void ProcessMessages() override {
        if (CompileRunning()) answers.push_back(onPump());
    }
    std::function<bool()> onPump;
    std::vector<bool> answers;
};

TEST_F(QelMain, TheCloseIsRefusedWhileACompileRuns) {
    File("main.c", "int a;\n");
    File("main.engine", "callback 0 70 Working\n");
    TClosingStatusView view;
    view.onPump = [this] { return M().FormCloseQuery([] {}); };
    CompileStatusWindow() = TCompileStatusModel();
    CompileStatusWindow().SetView(&view);
    TCompileRequest request;
    request.Compiler = "Calvo";
    request.BasePath = (work / "main").string();
    request.SourceExt = "c";
    request.BaseDir = base.Dir().Path().string() + "/";
    request.OutputMode = "hex";
    request.ErrorFileName = request.BasePath + ".err";
    TCompileResult result;
    uint16_t lastMessage = 0xFFFF;
    RunCompiler(request, result, lastMessage);
    CompileStatusWindow().SetView(nullptr);
    ASSERT_FALSE(view.answers.empty()) << "the engine let messages through";
    EXPECT_EQ(view.answers, std::vector<bool>(view.answers.size(), false));
    EXPECT_TRUE(M().FormCloseQuery([] {})) << "after the compile";
}

// The pages below the project's folder are kept by their names there, so a
// copy of the project reopens its own files; others by their whole names.
TEST_F(QelMain, ProjectOpenedFilesAreWrittenAndRead) {
    File("prog.pjt", "[Units]\r\n");
    const std::string mainC = File("prog.c", "");
    const std::string h = File("inc/prog.h", "");
    const std::string notes = (work.parent_path() / "notes.txt").string();
    WriteText(notes, "");
    M().doopenfile(mainC, 'R');
    M().doopenfile(h, 'R');
    M().doopenfile(notes, 'T');
    M().SaveOpenedFiles();
    const platform::TIniFile pjt(work / "prog.pjt");
    EXPECT_EQ(pjt.ReadString("Opened Files", "1", ""), "prog.c");
    EXPECT_EQ(pjt.ReadString("Opened Files", "2", ""), "inc/prog.h");
    EXPECT_EQ(pjt.ReadString("Opened Files", "3", ""), notes);
    EXPECT_TRUE(pjt.ValueExists("Opened Files", "4"));
    ASSERT_TRUE(M().CloseAll1Click());

    const fs::path copy = work.parent_path() / "copy";
    fs::copy(work, copy, fs::copy_options::recursive);
    for (const fs::path& folder : {work, copy}) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(M().CloseAll1Click());
        M().setprojectfile((folder / "prog.c").string());
        M().LoadOpenedFiles();
        std::vector<std::string> names;
        for (int i = 0; i < Pages().PageCount(); ++i) names.push_back(Pages().PageFileName(i));
        EXPECT_EQ(names, (std::vector<std::string>{(folder / "prog.c").string(),
                                                   (folder / "inc/prog.h").string(), notes}));
    }
}

TEST_F(QelMain, ActionsFollowThePagesAndTheCompilersOutputFiles) {
    M().updateactions(0);
    for (const char* name : {"ActionCompile", "ActionViewList", "ActionViewStatistics",
                             "ActionDbgEnable", "ActionDbgDisable", "ActionProjectClose"})
        EXPECT_FALSE(M().Action(name).enabled) << name;
    const std::string mainC = File("prog.c", "");
    M().doopenfile(mainC, 'R');
    EXPECT_TRUE(M().Action("ActionCompile").enabled);
    EXPECT_FALSE(M().Action("ActionViewMap").enabled) << "no .sym yet";
    for (const char* ext : {".sym", ".lst", ".tre"}) File(std::string("prog") + ext, "");
    M().updateactions(1);
    for (const char* name : {"ActionViewMap", "ActionDbgEnable", "ActionViewList",
                             "ActionViewCallTree", "ActionProjectIncludeDirs"})
        EXPECT_TRUE(M().Action(name).enabled) << name;
    EXPECT_FALSE(M().Action("ActionViewStatistics").enabled) << "no .sta";
    M().setunitfile((work / "unit2.c").string());
    EXPECT_FALSE(M().Action("ActionViewMap").enabled) << "another unit needs its .osym";
    File("unit2.osym", "");
    M().updateactions(1);
    EXPECT_TRUE(M().Action("ActionViewMap").enabled);
    EXPECT_EQ(M().Panel(2), mainC);
}

// Saves and formats go to the file a page shows: through a symbolic link
// to its target, and never into a page opened for reading.
TEST_F(QelMain, SaveThroughALinkWritesItsTargetAndFormatFileLeavesAListingAlone) {
    const std::string real = File("real.c", "int a;\r\n");
    const fs::path link = work / "link.c";
    fs::create_symlink("real.c", link);
    ASSERT_GE(M().doopenfile(link.string(), 'R'), 0);
    Pages().ActiveEditor().InsertTextAt({1, 1}, "/* new */ ");
    M().Save1Click();
    EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
    EXPECT_EQ(ReadText(real), "/* new */ int a;\r\n") << "the target has the new text";
    EXPECT_TRUE(editor::FormatActivePage(M(), {})) << Boxes();
    EXPECT_TRUE(fs::is_symlink(link)) << "formatting keeps the link too";
    EXPECT_EQ(ReadText(real).substr(0, 9), "/* new */");
    EXPECT_NE(ReadText(real).find("INT a;"), std::string::npos) << ReadText(real);

    const std::string listing = File("prog.lst", "x=1;\r\n");
    M().doopenreadonly(listing, 'R');
    const int pages = Pages().PageCount();
    TIdleFacts facts;
    M().qelIdleHandler(facts);
    EXPECT_FALSE(M().Action("ActionFormatFile").enabled) << "a listing page";
    EXPECT_TRUE(M().Action("ActionFormatFile").visible);
    // The Format Source Code window may still be open from another page.
    EXPECT_FALSE(editor::FormatActivePage(M(), {}));
    EXPECT_EQ(ReadText(listing), "x=1;\r\n") << "the file on disk is unchanged";
    EXPECT_EQ(Pages().PageCount(), pages);
    EXPECT_EQ(Pages().ActiveFileName(), listing);
    EXPECT_TRUE(Pages().ActiveEditor().ReadOnly()) << "the page stays read-only";
    EXPECT_NE(Boxes().find("prog.lst is open read-only"), std::string::npos) << Boxes();
    Pages().SetActivePage(0);
    M().qelIdleHandler(facts);
    EXPECT_TRUE(M().Action("ActionFormatFile").enabled) << "an editable page";
}

TEST_F(QelMain, IdleRulesByThePageAndTheClipboard) {
    ide->site.toolbars = {{"Edit", true}};
    TIdleFacts facts;
    facts.clipboardHasText = true;
    M().qelIdleHandler(facts);
    for (const char* name : {"ActionEditCopy", "ActionEditPaste", "ActionEditGotoLine",
                             "ActionEditFind", "ActionEditUndo"})
        EXPECT_FALSE(M().Action(name).enabled) << name << " without pages";
    EXPECT_TRUE(M().Action("ActionToolbarsEdit").checked);
    EXPECT_FALSE(M().Action("ActionToolbarsGeneral").checked);

    M().doopenfile(File("a.c", "int a;\r\n"), 'R');
    M().qelIdleHandler(facts);
    EXPECT_FALSE(M().Action("ActionEditCopy").enabled) << "nothing selected";
    EXPECT_TRUE(M().Action("ActionEditPaste").enabled);
    EXPECT_TRUE(M().Action("ActionEditUndo").enabled);
    Pages().Editor(0).SetSelection(1, 1, 1, 4, true);
    M().qelIdleHandler(facts);
    EXPECT_TRUE(M().Action("ActionEditCopy").enabled);
    EXPECT_TRUE(M().Action("ActionEditformatSelection").enabled);
    facts.clipboardHasText = false;
    M().qelIdleHandler(facts);
    EXPECT_FALSE(M().Action("ActionEditPaste").enabled);

    facts.clipboardHasText = true;
    M().doopenreadonly(File("x.lst", "list\r\n"), 'R');
    M().qelIdleHandler(facts);
    EXPECT_FALSE(M().Action("ActionEditPaste").enabled) << "read-only";
    EXPECT_TRUE(M().Action("ActionEditGotoLine").enabled);
    M().doopenreadonly(File("x.cod", "cod"), 'H');
    M().qelIdleHandler(facts);
    EXPECT_FALSE(M().Action("ActionEditGotoLine").enabled) << "a hex view";
    EXPECT_FALSE(M().Action("ActionEditUndo").enabled) << "a viewer";
    EXPECT_TRUE(M().Action("ActionEditFind").enabled);

    facts.notebookFocused = true;
    const int before = ide->site.focused;
    M().qelIdleHandler(facts);
    EXPECT_EQ(ide->site.focused, before + 1) << "the page's control takes the focus";
}

TEST_F(QelMain, TheCaretEventShowsLineAndColumnAndEndsAnErrorShown) {
    const std::string a = File("a.c", "int a;\r\nint b;\r\n");
    M().doopenfile(a, 'R');
    M().errorshown = true;
    M().SetPanel(2, "Error 12: something");
    Pages().Editor(0).SetCaretPos(2, 3);
    EXPECT_EQ(M().Panel(0), "2:3");
    EXPECT_FALSE(M().errorshown);
    EXPECT_EQ(M().Panel(2), a);
}

}  // namespace

TEST(QelOutputViews, ProjectFilesOpenReadOnlyOrAskForACompile) {
    qeltest::TempDir dir;
    platform::ui::TScriptedUi ui;
    TIde ide(dir / "qel.ini");
    auto& m = ide.model;
    m.projectdir = dir.Path().string() + "/";
    m.projectname = "main";
    m.unitname = "unit";
    m.CASMList1Click();
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text, "Project must be compiled");
    EXPECT_EQ(ui.History()[0].kind, platform::ui::TBoxKind::Warning);

    WriteText(dir / "main.lst", "list\r\n");
    WriteText(dir / "main.tre", "tree\r\n");
    WriteText(dir / "main.sym", "sym\r\n");
    m.CASMList1Click();
    ASSERT_EQ(ide.pages.PageCount(), 1);
    EXPECT_EQ(ide.pages.PageFileName(0), (dir / "main.lst").string());
    EXPECT_NE(ide.pages.PageKind(0) & editor::pkReadOnly, 0);
    m.CallTree1Click();
    EXPECT_EQ(ide.pages.ActiveEditor().Font().Name, "Terminal");
    // The unit's map is looked for after the project's .sym is found; a
    // missing one opens nothing and says nothing.
    m.Symbols1Click();
    EXPECT_EQ(ide.pages.PageCount(), 2);
    WriteText(dir / "unit.osym", "osym\r\n");
    m.Symbols1Click();
    EXPECT_EQ(ide.pages.ActiveFileName(), (dir / "unit.osym").string());
    m.Statistics1Click();
    EXPECT_EQ(ui.History().size(), 2u);
}

// ---- the dumps of debug files and the hex view

namespace {

const fs::path kFixtures = QEL_TEST_FIXTURES;

class QelDumps : public QelMain {
 protected:
    std::string Copy(const fs::path& from, const std::string& name) {
        const fs::path to = work / name;
        fs::create_directories(to.parent_path());
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        return to.string();
    }
    std::string PageText(int page) {
        std::string text;
        auto& editor = Pages().Editor(page);
        for (int i = 1; i <= editor.LineCount(); ++i) text += editor.Line(i) + "\n";
        return text;
    }
    // The COFF dump tool and what it loads, copies the team's members may
    // run from a base they may enter.
    void InstallZuvcoffForTeam() {
        fs::copy_file(fs::path(QEL_TEST_BASE) / "zuvcoff", base.Dir() / "zuvcoff");
        fs::copy_file(fs::path(QEL_TEST_BASE) / "dll" / "libqelpump.so",
                      base.Dir() / "dll" / "libqelpump.so");
        for (const fs::path& open : {base.Dir().Path(), base.Dir() / "dll", dir.Path()})
            fs::permissions(open, fs::perms(0755));
    }
    // In a member's run: his mask, and the sanitizers' options naming
    // files he may read, for the tool he runs.
    static void MemberRun(mode_t mask) {
        ::umask(mask);
        const auto options = qeltest::otheruser_detail::SanitizerOptions();
        for (size_t i = 1; i < options.size(); ++i) {
            const size_t eq = options[i].find('=');
            ::setenv(options[i].substr(0, eq).c_str(), options[i].substr(eq + 1).c_str(), 1);
        }
    }
};

TEST_F(QelDumps, ACoffFileIsDumpedBesideItselfAndTheSecondDumpReplacesTheFirst) {
    InstallZuvcoff();
    // Blanks and quotes reach the tool as one argument.
    const std::string cof = Copy(kFixtures / "coff" / "p14.cof", "my \"linked\" prog.cof");
    const int page = M().doCoffDebugFileOpen(cof);
    ASSERT_GE(page, 0) << Boxes();
    EXPECT_EQ(Pages().PageFileName(page), cof + ".txt");
    EXPECT_NE(Pages().PageKind(page) & editor::pkReadOnly, 0);
    const std::string first = ReadText(cof + ".txt");
    for (const char* part : {"f_nscns=4", "proc_type=0x0000877A", "s_name=udata1"})
        EXPECT_NE(first.find(part), std::string::npos) << part << "\n" << first;
    EXPECT_EQ(ide->site.calls, (std::vector<std::string>{"busy", "idle"}));

    // The open page reads the new dump; the file holds it whole, nothing left
    // of what was there.
    WriteText(cof + ".txt", first + std::string(5000, 'x'));
    EXPECT_EQ(M().doCoffDebugFileOpen(cof), page);
    EXPECT_EQ(ReadText(cof + ".txt"), first);
    EXPECT_EQ(Pages().PageCount(), 1);
    EXPECT_EQ(PageText(page), ReadText(cof + ".txt"));
    EXPECT_EQ(Boxes(), "");

    // A file the tool cannot read gets its reason as the dump.
    const std::string o = Copy(kFixtures / "coff" / "new.o", "new.o");
    M().doopenbyext(o, false);
    EXPECT_EQ(Pages().ActiveFileName(), o + ".txt");
    EXPECT_NE(ReadText(o + ".txt").find("does not appear to be a valid COFF file"),
              std::string::npos);
}

TEST_F(QelDumps, WithoutTheToolTheDumpIsEmptyAndTheToolIsNamed) {
    const std::string cof = Copy(kFixtures / "coff" / "p14.cof", "a.cof");
    WriteText(cof + ".txt", "an old dump\r\n");
    EXPECT_EQ(M().doopenbytype(cof, 5), -1);
    EXPECT_EQ(ReadText(cof + ".txt"), "");
    EXPECT_EQ(Pages().PageCount(), 0);
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text,
              "Cannot start the coff viewer tool: " + (base.Dir() / "zuvcoff").string());
    EXPECT_EQ(ui.History()[0].kind, platform::ui::TBoxKind::Error);
    EXPECT_EQ(ide->site.calls, (std::vector<std::string>{"busy", "idle"}))
        << "the cursor is back before the box";

    // A dump that cannot be made beside the file goes to the user's state
    // folder; where even that cannot be made, nothing starts.
    ui.ClearHistory();
    InstallZuvcoff();
    const std::string b = Copy(kFixtures / "coff" / "p14.cof", "b.cof");
    fs::create_directories(work / "b.cof.txt");
    const qeltest::ScopedEnv state("XDG_STATE_HOME", (dir / "state").string());
    const int page = M().doCoffDebugFileOpen(b);
    ASSERT_GE(page, 0) << Boxes();
    EXPECT_EQ(Pages().PageFileName(page), (dir / "state" / "qel" / "b.cof.txt").string());
    EXPECT_NE(PageText(page).find("f_nscns=4"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(work / "b.cof.txt")) << "the folder stays as it was";
    fs::remove(dir / "state" / "qel" / "b.cof.txt");
    fs::create_directories(dir / "state" / "qel" / "b.cof.txt");
    EXPECT_EQ(M().doCoffDebugFileOpen(b), -1);
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text, "Cannnot create the file " +
                                        (dir / "state" / "qel" / "b.cof.txt").string() +
                                        ": a folder, not a file");
    EXPECT_EQ(ui.History()[0].kind, platform::ui::TBoxKind::Error);
}

// A dump that cannot be written whole (a file-size limit, as a full disk)
// is told with its reason, as the COD dump's is; the last dump stays as it
// was and no page opens on a part of it.
TEST_F(QelDumps, ACoffDumpThatCannotBeWrittenIsToldAndLeavesTheLastDump) {
    InstallZuvcoff();
    const std::string cof = Copy(kFixtures / "coff" / "p14.cof", "full.cof");
    WriteText(cof + ".txt", "the last dump\r\n");
    {
        qeltest::TFileSizeLimit limit(64);
        EXPECT_EQ(M().doCoffDebugFileOpen(cof), -1);
    }
    ASSERT_EQ(ui.History().size(), 1u) << Boxes();
    EXPECT_EQ(ui.History()[0].text, "Unable to write to " + cof + ".txt: File too large");
    EXPECT_EQ(ui.History()[0].kind, platform::ui::TBoxKind::Error);
    EXPECT_EQ(ReadText(cof + ".txt"), "the last dump\r\n");
    EXPECT_EQ(Pages().PageCount(), 0);
    EXPECT_EQ(ide->site.calls, (std::vector<std::string>{"busy", "idle"}));
}

TEST_F(QelDumps, TheCodListingIsNamedAfterTheFileNotAFolder) {
    struct Case {
        const char* cod;
        const char* listing;
    } cases[] = {
        {"v1.2/p14.cod", "v1.2/p14.lst"},
        {"v1.2/p14", "v1.2/p14.lst"},  // no extension: ".lst" is added
        {"v1.2/p14.x.cod", "v1.2/p14.x.lst"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cod);
        const std::string cod = Copy(kFixtures / "coddump" / "p14.cod", c.cod);
        Copy(kFixtures / "coddump" / "p14.lst", c.listing);
        const int page = M().doDebugFileOpen(cod);
        ASSERT_GE(page, 0) << Boxes();
        EXPECT_EQ(Pages().PageFileName(page), cod + ".txt");
        EXPECT_NE(PageText(page).find("start:  clrf    count"), std::string::npos)
            << "the listing's lines are in the dump";
        fs::remove(work / c.listing);
    }
    // The menu command picks the file with the fourth filter.
    ui.AnswerFile((work / "v1.2/p14.cod").string());
    M().CODDebugFile1Click();
    EXPECT_EQ(ui.FileDialogs().back().FilterIndex, 4);
    EXPECT_EQ(Pages().ActiveFileName(), (work / "v1.2/p14.cod.txt").string());

    // A file that cannot be read is reported and opens nothing.
    const int pages = Pages().PageCount();
    EXPECT_EQ(M().doopenbyext((work / "gone.cod").string(), false), -1);
    EXPECT_NE(Boxes(), "");
    EXPECT_EQ(Pages().PageCount(), pages);
}

// Two members of a team view the same debug files in turn, each with his
// own umask (the owner's folder, 2775 or 3775), and compare and disassemble
// beside them: what the other left never stops a view. A dump or listing
// the member may write is written where it is; one he may not is made
// anew, his; in a 3775 folder, where only its owner may replace it, a dump
// goes to his own state folder and the page shows it from there, its tab
// saying where. The listing is the file he named: never put elsewhere, it
// is refused there, naming whose it is and how to get on. The owner's next
// view, over what the member left, is as whole.
TEST_F(QelDumps, ATeamMemberViewsWhatAnotherMemberLeftThere) {
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes files of other users";
    using qeltest::kMemberId, qeltest::kOwnerId, qeltest::kTeamId;
    InstallZuvcoffForTeam();
    const struct {
        const char* what;
        unsigned folderMode;
        mode_t ownerMask, memberMask;
        bool memberBeside;  // the member's views beside the files, else in his state folder
    } cases[] = {
        {"2775, the owner's umask 022", 02775, 022, 002, true},
        {"2775, both umask 022", 02775, 022, 022, true},
        {"3775, the owner's umask 022", 03775, 022, 002, false},
        {"3775, both umask 022", 03775, 022, 022, false},
        {"3775, the owner's umask 002", 03775, 002, 022, true},
    };
    const std::vector<std::string> dumps = {"blink.cof.txt", "blink.cod.txt", "compare.$$$",
                                            "asmoutput.c"};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path team = dir / ("team" + std::to_string(++n));
        qeltest::MakeTeamFolder(team);
        ::chmod(team.c_str(), c.folderMode);
        for (const auto& [from, to] : std::vector<std::pair<fs::path, std::string>>{
                 {kFixtures / "coff" / "p14.cof", "blink.cof"},
                 {kFixtures / "coddump" / "p14.cod", "blink.cod"},
                 {kFixtures / "coddump" / "p14.lst", "blink.lst"},
                 {kFixtures / "hex" / "prog14.hex", "blink.hex"}}) {
            fs::copy_file(from, team / to);
            ::chown((team / to).c_str(), kOwnerId, kTeamId);
        }
        qeltest::MakeTeamFile(team / "blink.c", "int a;\r\n");
        qeltest::MakeTeamFile(team / "blink.h", "int b;\r\n");
        const fs::path ownerState = team.string() + "-owner",
                       memberState = team.string() + "-member";
        for (const auto& [state, uid] :
             {std::pair{ownerState, kOwnerId}, {memberState, kMemberId}}) {
            fs::create_directories(state);
            ::chown(state.c_str(), uid, kTeamId);
        }
        // One view of each kind: the file each page shows, a line each.
        const auto views = [&](mode_t mask, const fs::path& state) {
            return [&, mask, state]() -> std::string {
                MemberRun(mask);
                ::setenv("XDG_STATE_HOME", state.c_str(), 1);
                ui.ClearHistory();
                std::string shown;
                const auto page = [&](int i) {
                    shown += (i < 0 ? std::string("no page") : Pages().PageFileName(i)) + "\n";
                    const std::string file = Pages().PageFileName(i);
                    const std::string caption = file.starts_with(state.string())
                                                    ? file
                                                    : fs::path(file).filename().string();
                    if (i >= 0 && Pages().PageCaption(i) != caption)
                        shown += "captioned " + Pages().PageCaption(i) + "\n";
                };
                page(M().doCoffDebugFileOpen((team / "blink.cof").string()));
                page(M().doDebugFileOpen((team / "blink.cod").string()));
                editor::TfqelfcdModel compare;
                compare.File1 = (team / "blink.c").string();
                compare.File2 = (team / "blink.h").string();
                shown += (compare.Compare() == editor::mrYes ? compare.OutputFile() : "no result") +
                         "\n";
                editor::TfqeldasmModel dasm;
                dasm.InFile = (team / "blink.hex").string();
                dasm.ChooseOpcode(editor::doOpcode14);
                dasm.ChooseInput(editor::diHex);
                shown += (dasm.Run() ? dasm.Result() : "no listing") + "\n";
                return shown + Boxes();
            };
        };
        const auto expected = [&](const fs::path& where) {
            std::string text;
            for (const std::string& name : dumps)
                text += (name == "asmoutput.c" ? team : where).string() + "/" + name + "\n";
            if (where == team) return text;
            const std::string listing = (team / "asmoutput.c").string();
            text.replace(text.find(listing), listing.size(), "no listing");
            return text + "Error: Unable to write to " + listing + ": only 60001 may write or " +
                   "replace it, as the folder " + team.string() +
                   " lets only a file's owner replace it; 60001 may let the group write it " +
                   "(chmod g+w) or remove it; name another Output file\n";
        };
        for (int round = 1; round <= 2; ++round) {
            EXPECT_EQ(qeltest::AsTeamOwner(views(c.ownerMask, ownerState)), expected(team))
                << "the owner's round " << round;
            EXPECT_EQ(qeltest::AsTeamMember(views(c.memberMask, memberState)),
                      expected(c.memberBeside ? team : memberState / "qel"))
                << "the member's round " << round;
        }
        struct stat listing {};
        ASSERT_EQ(::stat((team / "asmoutput.c").c_str(), &listing), 0);
        // The member's last, made anew his in a 2775 folder; in a 3775 one
        // the owner's, written in place where the group may write it.
        EXPECT_EQ(listing.st_uid, c.folderMode == 02775 ? kMemberId : kOwnerId);
        // Each member's dump is whole wherever it went, the COFF dump as the
        // tool wrote it.
        for (const fs::path& where : {team, memberState / "qel"}) {
            if (where != team && c.memberBeside) continue;
            EXPECT_NE(ReadText(where / "blink.cof.txt").find("f_nscns=4"), std::string::npos)
                << where;
            EXPECT_NE(ReadText(where / "blink.cod.txt").find("start:  clrf    count"),
                      std::string::npos)
                << where;
            EXPECT_NE(ReadText(where / "compare.$$$").find("D <! int a;"), std::string::npos)
                << where;
        }
    }
}

// A member of a team opens its project (in a 3775 folder, where the owner's
// dumps keep his in the member's state folder), views the debug files,
// compares, disassembles, views the list file and the program in hex, and
// saves: the project names every page but those of his state folder, whose
// tabs say where they are. The owner opening it then meets none of them,
// and no box; nor does he where an older save named them. Each opening of
// the project tells the member of each file he may not write once, in one
// box, the main file too, which the project also lists.
TEST_F(QelDumps, ATeamsProjectNamesNoMembersStateFileAndTellsEachNoticeOnce) {
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes files of other users";
    using qeltest::kMemberId, qeltest::kOwnerId, qeltest::kTeamId;
    InstallZuvcoffForTeam();
    const fs::path team = dir / "team", homeA = dir / "homeA", homeB = dir / "homeB";
    qeltest::MakeTeamFolder(team);
    ::chmod(team.c_str(), 03775);
    for (const auto& [home, uid] : {std::pair{homeA, kOwnerId}, {homeB, kMemberId}}) {
        fs::create_directories(home);
        ::chown(home.c_str(), uid, kTeamId);
        ::chmod(home.c_str(), 0755);
    }
    for (const auto& [from, to] : std::vector<std::pair<fs::path, std::string>>{
             {kFixtures / "coff" / "p14.cof", "blink.cof"},
             {kFixtures / "coddump" / "p14.cod", "blink.cod"},
             {kFixtures / "coddump" / "p14.lst", "blink.lst"},
             {kFixtures / "hex" / "prog14.hex", "blink.hex"}})
        qeltest::MakeTeamFile(team / to, ReadText(from));
    qeltest::MakeTeamFile(team / "blink.c", "int a;\r\n");
    qeltest::MakeTeamFile(team / "blink.h", "int b;\r\n");
    qeltest::MakeTeamFile(team / "blink.pjt",
                          "[Target Data]\r\nFileList=blink.c\r\n[Opened Files]\r\n1=blink.c\r\n"
                          "2=blink.h\r\n3=\r\n");
    // The owner's, left with umask 022: the member's own go elsewhere.
    for (const char* name : {"blink.cof.txt", "blink.cod.txt", "compare.$$$"})
        qeltest::MakeTeamFile(team / name, "the owner's\r\n");
    for (const char* name : {"blink.c", "blink.h", "blink.cof.txt", "blink.cod.txt", "compare.$$$"})
        ::chmod((team / name).c_str(), 0644);
    const std::string pjt = (team / "blink.pjt").string();
    const fs::path stateB = homeB / ".local" / "state" / "qel";
    const auto in = [&](const fs::path& home) {
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_STATE_HOME");
        ui.ClearHistory();
    };
    const auto pages = [&] {
        std::string text;
        for (int i = 0; i < Pages().PageCount(); ++i)
            text += Pages().PageCaption(i) + " " + Pages().PageFileName(i) + "\n";
        return text;
    };
    const std::string readOnly =
        "Warning: File is marked READ ONLY: " + (team / "blink.c").string() +
        "\nFile is marked READ ONLY: " + (team / "blink.h").string() + "\n";

    const std::string member = qeltest::AsTeamMember([&]() -> std::string {
        MemberRun(002);
        in(homeB);
        std::string told;
        for (int opening = 1; opening <= 2; ++opening) {
            ui.ClearHistory();
            if (M().doopenproject(pjt) < 0) return "the project did not open: " + Boxes();
            told += "opening " + std::to_string(opening) + ": " + Boxes();
        }
        ui.ClearHistory();
        M().doCoffDebugFileOpen((team / "blink.cof").string());
        M().doDebugFileOpen((team / "blink.cod").string());
        editor::TfqelfcdModel compare;
        compare.File1 = (team / "blink.c").string();
        compare.File2 = (team / "blink.h").string();
        if (compare.Compare() == editor::mrYes) M().ShowCompareResult(compare.OutputFile());
        editor::TfqeldasmModel dasm;
        dasm.InFile = (team / "blink.hex").string();
        dasm.FileName = "mylisting.asm";
        dasm.ChooseOpcode(editor::doOpcode14);
        dasm.ChooseInput(editor::diHex);
        if (dasm.Run()) M().ShowWrittenPage(dasm.Result(), 'T');
        M().CASMList1Click();
        M().doopenreadonly((team / "blink.hex").string(), 'H');
        M().SaveAll1Click();
        return told + "views: " + Boxes() + pages();
    });
    const auto shown = [&](const std::string& name) {
        return "~/.local/state/qel/" + name + " " + (stateB / name).string() + "\n";
    };
    const auto beside = [&](const std::string& name) {
        return name + " " + (team / name).string() + "\n";
    };
    EXPECT_EQ(member, "opening 1: " + readOnly + "opening 2: " + readOnly +
                          "views: " + beside("blink.c") + beside("blink.h") +
                          shown("blink.cof.txt") + shown("blink.cod.txt") + shown("compare.$$$") +
                          beside("mylisting.asm") + beside("blink.lst") + beside("blink.hex"));
    std::vector<std::string> listed;
    const platform::TIniFile project(pjt);
    for (int n = 1; n <= 7; ++n)
        listed.push_back(project.ReadString("Opened Files", std::to_string(n), "-"));
    EXPECT_EQ(listed, (std::vector<std::string>{"blink.c", "blink.h", "mylisting.asm", "blink.lst",
                                                "blink.hex", "", "-"}));

    // The owner opens it as the member left it, then as an older save left
    // it, naming the member's dumps.
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "an older save" : "the member's save");
        if (older) {
            platform::TIniFile ini(pjt);
            ini.WriteString("Opened Files", "6", (stateB / "compare.$$$").string());
            ini.WriteString("Opened Files", "7", (stateB / "blink.cof.txt").string());
            ini.WriteString("Opened Files", "8", "");
        }
        const std::string owner = qeltest::AsTeamOwner([&]() -> std::string {
            in(homeA);
            if (M().doopenproject(pjt) < 0) return "the project did not open: " + Boxes();
            return Boxes() + pages();
        });
        EXPECT_EQ(owner, beside("blink.c") + beside("blink.h") + beside("mylisting.asm") +
                             beside("blink.lst") + beside("blink.hex"));
    }
}

// Each Open dialog with a filter preselected proposes a file of its kind:
// the one last chosen where it is one, else the project's own where it is
// there (not the project file under "COFF Debug files"), else none.
TEST_F(QelDumps, TheOpenDialogsProposeAFileOfTheirFiltersKind) {
    InstallZuvcoff();
    for (const char* name : {"blink.c", "blink.cof", "other.cof"}) File(name, "x\r\n");
    const std::string pjt = File("blink.pjt", "[Target Data]\r\nFileList=blink.c\r\n");
    ui.AnswerFile(pjt);
    M().ActionProjectOpenExecute();
    ASSERT_EQ(Pages().ActiveFileName(), (work / "blink.c").string()) << Boxes();
    const struct {
        const char* what;
        void (TQelMainModel::*command)();
        int filter;
        std::string proposed;
        std::string chosen;  // else cancelled
    } rows[] = {
        {"COFF after the project", &TQelMainModel::ActionViewCOFFExecute, 5,
         (work / "blink.cof").string(), ""},
        {"COD, the project has none", &TQelMainModel::CODDebugFile1Click, 4, "", ""},
        {"Open, the project's source", &TQelMainModel::Open1Click, 1, (work / "blink.c").string(),
         ""},
        {"Project Open", &TQelMainModel::ActionProjectOpenExecute, 6, pjt, ""},
        {"COFF", &TQelMainModel::ActionViewCOFFExecute, 5, (work / "blink.cof").string(),
         (work / "other.cof").string()},
        {"COFF, the one last chosen", &TQelMainModel::ActionViewCOFFExecute, 5,
         (work / "other.cof").string(), ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.chosen.empty())
            ui.CancelFile();
        else
            ui.AnswerFile(row.chosen);
        (M().*row.command)();
        ASSERT_FALSE(ui.FileDialogs().empty());
        EXPECT_EQ(ui.FileDialogs().back().FilterIndex, row.filter);
        EXPECT_EQ(ui.FileDialogs().back().FileName, row.proposed);
    }
}

TEST_F(QelDumps, BinaryFileShowsTheChosenFileInHex) {
    const std::string hex = Copy(kFixtures / "hex" / "prog14.hex", "prog14.hex");
    ui.AnswerFile(hex);
    M().BinaryFile1Click();
    EXPECT_EQ(ui.FileDialogs().back().FilterIndex, 6);
    ASSERT_EQ(Pages().PageCount(), 1);
    ASSERT_TRUE(Pages().IsViewer(0));
    EXPECT_NE(Pages().PageKind(0) & editor::pkHex, 0);
    EXPECT_TRUE(Pages().Viewer(0).HexMode());
    // ":" and the first byte count of the record, as hex digits.
    EXPECT_NE(Pages().Viewer(0).Line(1).find("3A"), std::string::npos) << Pages().Viewer(0).Line(1);
    ui.CancelFile();
    M().BinaryFile1Click();
    EXPECT_EQ(Pages().PageCount(), 1);
}

}  // namespace

namespace {

// Panels 3 and 4 share what is left; a half goes to the even neighbour.
TEST(StatusBar, PanelWidthsFollowTheBar) {
    const struct {
        int bar;
        std::array<int, 3> want;
    } cases[] = {
        {800, {400, 108, 108}},  // 217 / 2 = 108.5
        {801, {400, 109, 109}},  // 218 / 2
        {804, {402, 110, 110}},  // 109.5
        {808, {404, 110, 110}},  // 110.5
        {812, {406, 112, 112}},  // 111.5
        {300, {150, 0, 0}},      // negative: none
        {0, {0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(shell::StatusPanelWidths(c.bar), c.want) << c.bar;
}

}  // namespace
