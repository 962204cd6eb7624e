// The main window's project commands without a display: the project file's
// sections as opening, closing and the include-folder commands use them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "common/pc_chipr.h"
#include "ide/shell/dockinglib_model.h"
#include "ide/shell/qelmain_model.h"
#include "platform/inifile.h"
#include "platform/ui.h"
#include "tests/support/bigfile.h"
#include "tests/support/fullfile.h"
#include "tests/support/otheruser.h"
#include "tests/support/shelltest.h"

using namespace shell;
using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

// The dialogs the commands show, answered by the test.
class TSite : public TQelMainSite {
 public:
    // Keeps every path the model hands over, in order; tests read remembered.back() to see which
    // project was recorded last, including one that failed to open.
    void RememberProject(const std::string& file) override { remembered.push_back(file); }
    bool NotebookVisible() override { return false; }
    // Each showing of the create dialog bumps manualShown and is answered by manual; while manual
    // is empty the answer is false, as a cancel, so a test that sets nothing never creates a
    // project.
    qelmnew::TQelMnewShow ManualProjectDialog() override {
        return [this](qelmnew::TQelMnewModel& m) {
            ++manualShown;
            return manual && manual(m);
        };
    }
    // The caption of every include-list dialog is logged before it is answered, so a test can tell
    // which variant a command showed; an empty include answers false, as a cancel.
    TQelIncShow IncludeDialog() override {
        return [this](TQelIncModel& m) {
            captions.push_back(m.caption);
            return include && include(m);
        };
    }
    // Stands in for the printer: each call adds its whole file list as one entry of printed, and
    // printTabSize keeps the latest call's tab size, staying -1 until a call is made.
    void PrintFiles(const std::vector<std::string>& files, int tabSize) override {
        printed.push_back(files);
        printTabSize = tabSize;
    }
    std::vector<std::string> remembered, captions;
    std::vector<std::vector<std::string>> printed;
    int printTabSize = -1;
    qelmnew::TQelMnewShow manual;
    TQelIncShow include;
    int manualShown = 0;
};

// Fixture with one model over a headless notebook, docking model and test site. Members are built
// in declaration order, so cwd is read before the working folder moves, work and elsewhere come
// after dir, and model comes after the pages, docking and site it is constructed from.
class Projects : public ::testing::Test {
 protected:
    // The working folder is moved to elsewhere, away from work, so a relative name in a project or
    // symbol file can only be found from that file's own folder. IniFilePath is set before
    // FormCreate, so any settings access from then on goes to qel.ini in the temporary folder.
    Projects() : cwd(fs::current_path()), model(pages, docking, site) {
        fs::create_directories(work);
        fs::create_directories(elsewhere);
        fs::current_path(elsewhere);
        model.IniFilePath = [this] { return (dir / "qel.ini").string(); };
        model.FormCreate();
        pc_chipr::SetDeviceDb(std::string(QEL_TEST_BASE) + "/utils/devices.dat");
    }
    // The body runs before the members are destroyed, so the old working folder is back before dir
    // removes the tree it pointed into.
    ~Projects() override { fs::current_path(cwd); }
    // Writes text, empty by default, into work under the given name, replacing an earlier file of
    // that name, and returns the full path.
    std::string File(const std::string& name, const std::string& text = "") {
        WriteText(work / name, text);
        return (work / name).string();
    }
    // Page captions in tab order, so a whole set of pages can be compared in one expectation.
    std::vector<std::string> Captions() {
        std::vector<std::string> out;
        for (int i = 0; i < pages.PageCount(); ++i) out.push_back(pages.PageCaption(i));
        return out;
    }
    // Turning read-only on removes the write bit for owner, group and others; turning it off adds
    // back only the owner's, so group and others stay without write access afterwards.
    void ReadOnly(const fs::path& file, bool on) {
        if (on)
            fs::permissions(
                file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                fs::perm_options::remove);
        else
            fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    }

    // The working folder at construction, restored by the destructor.
    fs::path cwd;
    shelltest::TInstallBase base;  // Calvo and Ferix
    qeltest::TempDir dir;
    fs::path work = dir / "work";
    fs::path elsewhere = dir / "elsewhere";
    // XDG_STATE_HOME points into the temporary folder for the fixture's lifetime, so state written
    // under that variable stays there.
    qeltest::ScopedEnv state{"XDG_STATE_HOME", (dir / "state").string()};
    platform::ui::TScriptedUi ui;
    editor::TQelNotebookModel pages;
    TDockingLibModel docking;
    TSite site;
    TQelMainModel model;
};

TEST_F(Projects, OpeningTakesTheMainFileAndTheCompilerFromTheProjectFile) {
    // other.c lies outside work, so the "a full path" case opens a main file from a folder other
    // than the project's.
    const std::string other = (dir / "other.c").string();
    WriteText(other, "");
    for (const char* name : {"noname.c", "first.c", "second.c"}) File(name);
    struct Case {
        const char* what;
        std::string text, page;
        int before, after;  // the compiler selected: 0 Calvo, 1 Ferix, -1 none
    } cases[] = {
        {"no [Target Data]", "[PROJECT]\r\nProcessor=0x6C74\r\n", "noname.c", 1, 1},
        {"two names", "[Target Data]\r\nFileList=first.c;second.c\r\nOptionString=+FH\r\n",
         "first.c", 0, 1},
        // Ulvan is not installed: none is selected, and a compile says so.
        {"a full path", "[Target Data]\r\nFileList=" + other + "\r\nOptionString=+FU\r\n",
         "other.c", 0, -1},
        {"+F at the end", "[Target Data]\r\nFileList=second.c\r\nOptionString=x +F\r\n", "second.c",
         1, 1},
        {"M is Calvo", "[Target Data]\r\nFileList=first.c\r\nOptionString=-A +FM -B\r\n", "first.c",
         1, 0},
    };
    // Every case rewrites the same p.pjt and opens it over the previous project on one model;
    // before is set first so that after shows only what the file did. For "two names", FileList
    // first.c;second.c opens only first.c and +FH moves the selection from 0 to 1; +F with nothing
    // after it leaves 1; a file with [PROJECT] but no [Target Data] opens noname.c.
    for (const auto& c : cases) {
        model.SetCompilerIndex(c.before);
        const std::string pjt = File("p.pjt", c.text);
        const int page = model.doopenproject(pjt);
        EXPECT_EQ(Captions(), std::vector<std::string>{c.page}) << c.what;
        EXPECT_EQ(page, 0) << c.what;
        EXPECT_EQ(model.CompilerIndex(), c.after) << c.what;
        // The path recorded is the .pjt file's, not the main file's.
        EXPECT_EQ(site.remembered.back(), pjt) << c.what;
        EXPECT_TRUE(model.Action("ActionFormatFile").enabled) << c.what;
    }
    // The name comes from the last case's main file, first.c, not from p.pjt.
    EXPECT_EQ(model.projectname, "first");
    // No case shows a box, not even the one whose compiler is missing.
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

// Projects opened one after another from the user's own selection (Ferix):
// one whose compiler is not installed sets it aside however often such a
// project is opened, and a project that names none compiles with it again.
TEST_F(Projects, TheSelectionAProjectOfAMissingCompilerSetAsideComesBack) {
    // p.c is the main file each project below names.
    File("p.c");
    const struct {
        const char* what;
        std::vector<const char*> options;  // each project's, in turn; nullptr: none
        std::vector<int> selected;
    } rows[] = {
        {"missing, then none", {"+FU", nullptr}, {-1, 1}},
        {"missing twice, then none", {"+FU", "+FU", nullptr}, {-1, -1, 1}},
        {"two missing, then none", {"+FU", "+FD", nullptr}, {-1, -1, 1}},
        {"missing, installed, then none", {"+FU", "+FM", nullptr}, {-1, 0, 0}},
    };
    // Each row starts again from selection 1 on the same model. In "missing, installed, then
    // none", +FU gives -1, +FM gives 0, and the project naming none keeps 0: the set-aside
    // selection returns only when no installed compiler was picked after it.
    for (const auto& r : rows) {
        model.SetCompilerIndex(1);
        for (size_t i = 0; i < r.options.size(); ++i) {
            // With options[i] null the OptionString line is left out entirely, not written empty.
            const std::string pjt = File(
                "p.pjt", std::string("[Target Data]\r\nFileList=p.c\r\n") +
                             (r.options[i] ? "OptionString=" + std::string(r.options[i]) + "\r\n"
                                           : std::string()));
            ASSERT_EQ(model.doopenproject(pjt), 0) << r.what;
            EXPECT_EQ(model.CompilerIndex(), r.selected[i]) << r.what << ", project " << i + 1;
        }
    }
}

TEST_F(Projects, AFileThatOpensNoMainFileSaysWhy) {
    const struct {
        const char* what;
        std::string text;  // empty: no project file
        std::string said;
    } cases[] = {
        {"a build list, no project of ours",
         "[Project]\r\nName=blink\r\n[Units]\r\nCount=1\r\n1=blink.c (main)\r\n",
         (work / "p.pjt").string() + " is not a project file: it has no [Target Data] section "
                                     "naming the project's main file."},
        {"its main file is gone", "[Target Data]\r\nFileList=gone.c\r\n",
         "The main file of the project " + (work / "p.pjt").string() +
             " does not exist: " + (work / "gone.c").string()},
        {"no such file", "", "The project file " + (work / "p.pjt").string() + " does not exist."},
    };
    for (const auto& c : cases) {
        // The old p.pjt goes first so that the "no such file" case, whose empty text writes
        // nothing, really finds none.
        fs::remove(work / "p.pjt");
        if (!c.text.empty()) File("p.pjt", c.text);
        // Cleared per case so exactly one box is counted for each.
        ui.ClearHistory();
        EXPECT_EQ(model.doopenproject((work / "p.pjt").string()), -1) << c.what;
        ASSERT_EQ(ui.History().size(), 1u) << c.what << ui.HistoryText();
        EXPECT_EQ(ui.History()[0].text, c.said) << c.what;
    }
}

TEST_F(Projects, OpeningReopensTheRecordedPagesUpToTheFirstEmptyKey) {
    const std::string mainC = File("prog.c"), a = File("a.h"), b = File("b.txt"),
                      old = File("old.h");
    const std::string pjt =
        File("prog.pjt", "[Target Data]\r\nFileList=prog.c\r\n[Opened Files]\r\n1=" + a +
                             "\r\n2=" + b + "\r\n3=\r\n4=" + old + "\r\n");
    // stray.c is opened first to show that opening a project closes pages that are not the
    // project's.
    model.doopenfile(File("stray.c"), 'R');
    EXPECT_EQ(model.doopenproject(pjt), 0);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"prog.c", "a.h", "b.txt"}))
        << "the old pages close; key 4 lies beyond the empty key 3";
    EXPECT_EQ(pages.ActivePage(), 0) << "the main file's page is selected again";
    // projectdir ends with the separator, since joining it to projectname gives work/prog with
    // nothing between; the name comes from prog.c.
    EXPECT_EQ(model.projectdir + model.projectname, (work / "prog").string());

    // A project among the pages (the project itself, say) is passed over:
    // it would open again from inside its own opening, without end.
    File("other.c");
    const std::string other = File("other.pjt", "[Target Data]\r\nFileList=other.c\r\n");
    ASSERT_EQ(model.doopenproject(other), 0);  // prog's pages are recorded and closed
    // Rewritten after that recording, so this list is the one read: entries 1 and 3 are project
    // files and are skipped while 2=a.h still opens; a skipped entry does not end the list the way
    // an empty one does.
    File("prog.pjt", "[Target Data]\r\nFileList=prog.c\r\n[Opened Files]\r\n1=" + pjt +
                         "\r\n2=" + a + "\r\n3=" + other + "\r\n");
    EXPECT_EQ(model.doopenproject(pjt), 0);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"prog.c", "a.h"}));

    // A main file that is missing: every page closed, nothing reopened.
    const std::string gone =
        File("gone.pjt", "[Target Data]\r\nFileList=gone.c\r\n[Opened Files]\r\n1=" + a + "\r\n");
    // The pages are closed before the missing main file is found, so the failure leaves none open.
    EXPECT_EQ(model.doopenproject(gone), -1);
    EXPECT_EQ(pages.PageCount(), 0);
    EXPECT_EQ(site.remembered.back(), gone) << "the list keeps a project that failed to open";
}

TEST_F(Projects, CloseProjectNeedsTheSymbolFileAndClosesOnlyItsFiles) {
    const std::string mainC = File("prog.c"), h = File("prog.h"), notes = File("notes.txt");
    // A project file with only [Units] and no [Target Data]; Close Project still needs prog.sym,
    // which does not exist yet.
    File("prog.pjt", "[Units]\r\n");
    model.doopenfile(mainC, 'R');
    model.doopenfile(h, 'R');
    model.doopenfile(notes, 'T');
    model.ActionProjectCloseExecute();
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text, "Project must be compiled first.");
    EXPECT_EQ(pages.PageCount(), 3) << "nothing is closed";

    // Under Project Files the symbol file lists prog.c and prog.h, plus x.c marked "(link)", which
    // is not open; notes.txt is not listed, so it is the only page left.
    File("prog.sym", "Project Files:\r\n    " + mainC + "\r\n    " + h +
                         "\r\n    x.c (link)\r\n\r\nOutput Files:\r\n");
    model.ActionProjectCloseExecute();
    EXPECT_EQ(Captions(), std::vector<std::string>{"notes.txt"});
    // notes.txt was the third page and is stored by its bare name, though it was opened by full
    // path.
    EXPECT_EQ(platform::TIniFile(work / "prog.pjt").ReadString("Opened Files", "3", ""),
              "notes.txt")
        << "the open pages were recorded first";
    EXPECT_TRUE(model.Action("ActionFormatFile").enabled) << "a page is left";
    EXPECT_EQ(model.Panel(3), "prog") << "the project stays in force while a page is open";
    // Closing notes.txt, the remaining page, is what clears panels 3 and 4.
    model.doclosefile(0);
    EXPECT_EQ(model.Panel(3), "") << "the last page closed";
    EXPECT_EQ(model.Panel(4), "");
    // A second Close Project with no page open turns the page commands and the notebook off.
    model.ActionProjectCloseExecute();
    EXPECT_FALSE(model.Action("ActionFormatFile").enabled);
    EXPECT_FALSE(pages.Enabled());

    // Close Project that closes the last page: no project or unit shown.
    model.doopenfile(mainC, 'R');
    EXPECT_EQ(model.Panel(3), "prog");
    EXPECT_EQ(model.Panel(4), "prog");
    model.ActionProjectCloseExecute();
    EXPECT_EQ(pages.PageCount(), 0);
    EXPECT_EQ(model.Panel(3), "");
    EXPECT_EQ(model.Panel(4), "");
}

TEST_F(Projects, OpenAllFilesOpensWhatTheSymbolFileListsAndKeepsTheActivePage) {
    const std::string mainC = File("prog.c"), h = File("prog.h"), notes = File("notes.txt");
    // notes.txt is open and active before the command runs.
    model.doopenfile(notes, 'T');
    // prog.sym is missing at this point.
    model.OpenProjectFiles((work / "prog.sym").string());
    EXPECT_EQ(ui.History().at(0).text, "Project must be compiled first.");
    File("prog.sym", "Project Files:\r\n    " + mainC + "\r\n    " + h + "\r\n\r\n");
    model.OpenProjectFiles((work / "prog.sym").string());
    // Listed files are added after the existing page, in the symbol file's order, and page 0 stays
    // active.
    EXPECT_EQ(Captions(), (std::vector<std::string>{"notes.txt", "prog.c", "prog.h"}));
    EXPECT_EQ(pages.ActivePage(), 0);
}

TEST_F(Projects, PrintAllFilesSavesFirstAndPrintsTheListedFilesInOrder) {
    const std::string mainC = File("prog.c", "int x;\r\n"), h = File("prog.h");
    // With no symbol file the box is shown and PrintFiles is never called.
    model.PrintProjectFiles((work / "prog.sym").string());
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text, "Project must be compiled first.");
    EXPECT_TRUE(site.printed.empty());

    model.doopenfile(mainC, 'R');
    // An unsaved change, to show that printing saves it first.
    pages.ActiveEditor().InsertText("changed ");
    File("prog.sym", "Project Files:\r\n    " + mainC + "\r\n    " + h + "\r\n\r\n");
    model.PrintProjectFiles((work / "prog.sym").string());
    ASSERT_EQ(site.printed.size(), 1u);
    EXPECT_EQ(site.printed[0], (std::vector<std::string>{mainC, h}));
    EXPECT_EQ(site.printTabSize, site.EditorOptions().TabSize);
    EXPECT_EQ(ReadText(mainC).substr(0, 8), "changed ") << "all files are saved first";

    // A page whose save is refused (the disk is full): the files on the
    // disk are not the pages, and nothing is printed.
    site.printed.clear();
    ui.ClearHistory();
    pages.ActiveEditor().InsertText("more ");
    {
        // The limit holds only inside the braces; while it lives the save of the changed page
        // fails with "File too large", and ReadText below is unaffected.
        const qeltest::TFileSizeLimit full(4);
        model.PrintProjectFiles((work / "prog.sym").string());
    }
    EXPECT_TRUE(site.printed.empty());
    ASSERT_EQ(ui.History().size(), 1u) << ui.HistoryText();
    EXPECT_NE(ui.History()[0].text.find("File too large"), std::string::npos)
        << ui.History()[0].text;
    // The disk keeps the earlier save; "more " never reached it.
    EXPECT_EQ(ReadText(mainC).substr(0, 8), "changed ");
}

TEST_F(Projects, FilesASymbolFileListsWithoutAFolderLieBesideIt) {
    // zuvc run in the project's folder lists the names it was given; qel
    // runs elsewhere.
    const std::string mainC = File("prog.c", "int x;\r\n"), h = File("inc/prog.h");
    // prog.c has no folder and inc/prog.h only a relative one; with the working folder at
    // elsewhere they can only be found beside prog.sym.
    const std::string sym =
        File("prog.sym", "Project Files:\r\n    prog.c\r\n    inc/prog.h\r\n\r\n");
    model.PrintProjectFiles(sym);
    ASSERT_EQ(site.printed.size(), 1u) << ui.HistoryText();
    // Printing and opening both turn the listed names into full paths under work.
    EXPECT_EQ(site.printed[0], (std::vector<std::string>{mainC, h}));
    model.OpenProjectFiles(sym);
    ASSERT_EQ(pages.PageCount(), 2);
    EXPECT_EQ(pages.PageFileName(0), mainC);
    EXPECT_EQ(pages.PageFileName(1), h);
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

// A symbol file far larger than one can be: each command that reads its
// list says so and leaves the pages as they were.
TEST_F(Projects, TheFileCommandsRefuseASymbolFileFarLargerThanOneCanBe) {
    const std::string mainC = File("prog.c"), notes = File("notes.txt");
    // Gives Close Project a project, so its refusal can only come from the symbol file.
    File("prog.pjt", "[Units]\r\n");
    const fs::path sym = work / "prog.sym";
    // A sparse file of kHugeFileBytes: its reported size is huge while it takes little disk space.
    qeltest::MakeSparseFile(sym);
    model.doopenfile(mainC, 'R');
    model.doopenfile(notes, 'T');
    const std::string refused = sym.string() + " is " + std::to_string(qeltest::kHugeFileBytes) +
                                " bytes; a symbol file holds at most 16777216 bytes";
    const struct {
        const char* what;
        std::function<void()> run;
    } commands[] = {
        {"Close Project", [&] { model.ActionProjectCloseExecute(); }},
        {"Open All Files", [&] { model.OpenProjectFiles(sym.string()); }},
        {"Print All Files", [&] { model.PrintProjectFiles(sym.string()); }},
    };
    // Each command runs against the same two pages and must leave exactly one box with the refusal
    // and the pages as they were.
    for (const auto& c : commands) {
        ui.ClearHistory();
        c.run();
        ASSERT_EQ(ui.History().size(), 1u) << c.what << "\n" << ui.HistoryText();
        EXPECT_EQ(ui.History()[0].text, refused) << c.what;
        EXPECT_EQ(Captions(), (std::vector<std::string>{"prog.c", "notes.txt"})) << c.what;
    }
    EXPECT_TRUE(site.printed.empty());
    // The size is unchanged, so no command truncated or rewrote the symbol file.
    EXPECT_EQ(fs::file_size(sym), qeltest::kHugeFileBytes);
}

TEST_F(Projects, SeparateLinkFollowsTheProjectFileAndAReadOnlyOneSaysSo) {
    const std::string mainC = File("prog.c");
    model.doopenfile(mainC, 'R');
    // No prog.pjt exists yet, so the toggle changes only the check mark.
    model.separatelinkExecute();
    EXPECT_TRUE(model.Action("separatelink").checked);
    EXPECT_FALSE(fs::exists(work / "prog.pjt")) << "without a project only the check mark";

    // The file says Link=1 while the check mark is on from the toggle above.
    const std::string pjt = File("prog.pjt", "[Units]\r\nLink=1\r\n");
    model.separatelinkExecute();
    EXPECT_FALSE(model.Action("separatelink").checked);
    EXPECT_EQ(platform::TIniFile(pjt).ReadString("Units", "Link", ""), "0");

    ReadOnly(pjt, true);
    // This toggle cannot write: both the check mark and the file keep the previous value, 0.
    model.separatelinkExecute();
    ReadOnly(pjt, false);
    ASSERT_EQ(ui.History().size(), 1u) << "a read-only project must not fail silently";
    EXPECT_NE(ui.History()[0].text.find(pjt), std::string::npos) << ui.HistoryText();
    EXPECT_FALSE(model.Action("separatelink").checked) << "the check mark keeps the file's value";
    EXPECT_EQ(platform::TIniFile(pjt).ReadString("Units", "Link", ""), "0");

    model.doopenfile(File("other.c"), 'R');
    // other.c was just opened and is the active page; the project becomes other.
    model.MakeFileProject();
    EXPECT_EQ(model.projectname, "other");
}

// A user's project that root toggles (qel started with sudo) stays the
// user's, and he can toggle it again himself.
TEST_F(Projects, ARootToggleLeavesTheUsersProjectHis) {
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes files of another user";
    const std::string pjt = File("prog.pjt", "[Units]\r\nLink=1\r\n");
    model.doopenfile(File("prog.c"), 'R');
    // Hands the whole temporary tree to the other user before root writes the project.
    qeltest::GiveToOtherUser(dir.Path());
    model.separatelinkExecute();
    // After root's write, owner and group are still the other user's.
    struct stat st {};
    ASSERT_EQ(::stat(pjt.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, qeltest::kOtherId);
    EXPECT_EQ(st.st_gid, qeltest::kOtherId);
    EXPECT_EQ(platform::TIniFile(pjt).ReadString("Units", "Link", ""), "0");
    // The second toggle runs as the other user, shows no box and writes Link back to 1.
    EXPECT_EQ(qeltest::AsOtherUser([&]() -> std::string {
                  model.separatelinkExecute();
                  return ui.HistoryText();
              }),
              "");
    EXPECT_EQ(platform::TIniFile(pjt).ReadString("Units", "Link", ""), "1");
}

TEST_F(Projects, ClosingTheIncludeFilesWindowChangesNothingInAllThreeUses) {
    const std::string pjt = File("prog.pjt", "[Directories]\r\nInclude=/proj/;\r\n");
    // Kept to show below that no command rewrote the project file.
    const std::string text = ReadText(pjt);
    model.doopenfile(File("prog.c"), 'R');
    model.includedirs = "/default/;";
    // Each include dialog changes the list and flips the tick, then is cancelled.
    site.include = [](TQelIncModel& m) {
        m.lines = {"/changed/"};
        m.ticked = !m.ticked;
        return false;
    };
    model.Action70Execute();
    model.ActionProjectIncludeDirsExecute();
    // The create dialog opens the include-list dialog through BitBtn3Click and is then cancelled
    // itself.
    site.manual = [](qelmnew::TQelMnewModel& m) {
        m.BitBtn3Click();
        return false;
    };
    model.Action20Execute();
    // With a project's page open, Options > Include Dirs offers assigning the list to the project,
    // while Project > Include Dirs and the create dialog both offer making it the default.
    EXPECT_EQ(site.captions,
              (std::vector<std::string>{"Assign new list to current project",
                                        "Make this list the default for new projects",
                                        "Make this list the default for new projects"}));
    EXPECT_EQ(model.includedirs, "/default/;");
    EXPECT_EQ(ReadText(pjt), text);
    // A cancelled create opens no page.
    EXPECT_EQ(pages.PageCount(), 1);
}

TEST_F(Projects, TheIncludeDirsCommandsMoveListsBetweenTheDefaultAndTheProject) {
    const std::string pjt = File("prog.pjt", "[Directories]\r\nInclude=/proj/;\r\n");
    model.includedirs = "/default/;";
    // Each dialog adds /new/ once, sets the tick as asked and accepts.
    auto edit = [](bool tick) {
        return [tick](TQelIncModel& m) {
            m.newname = "/new/";
            m.Add();
            m.ticked = tick;
            return true;
        };
    };
    // Options > Include Dirs with no page open: only the default list.
    site.include = edit(true);
    model.Action70Execute();
    EXPECT_EQ(model.includedirs, "/default/;/new/;");
    EXPECT_EQ(platform::TIniFile(pjt).ReadString("Directories", "Include", ""), "/proj/;");

    model.doopenfile(File("prog.c"), 'R');
    site.include = edit(false);
    // Unticked, Options > Include Dirs changes only the default list, which now holds /new/ twice.
    model.Action70Execute();
    EXPECT_EQ(platform::TIniFile(pjt).ReadString("Directories", "Include", ""), "/proj/;")
        << "not ticked";
    site.include = edit(true);
    model.Action70Execute();
    // The default had two /new/; this third edit adds one more and, ticked, copies the whole
    // default list into the project.
    EXPECT_EQ(platform::TIniFile(pjt).ReadString("Directories", "Include", ""),
              "/default/;/new/;/new/;/new/;");

    // Project > Include Dirs edits the project's list; ticked, it becomes
    // the default too.
    model.includedirs = "/default/;";
    site.include = edit(false);
    // Project > Include Dirs starts from the project's own list, so the project gets a fourth
    // /new/ while the default stays as reset.
    model.ActionProjectIncludeDirsExecute();
    EXPECT_EQ(platform::TIniFile(pjt).ReadString("Directories", "Include", ""),
              "/default/;/new/;/new/;/new/;/new/;");
    EXPECT_EQ(model.includedirs, "/default/;");
    site.include = edit(true);
    model.ActionProjectIncludeDirsExecute();
    // Ticked, the fifth /new/ goes to the project and that same list becomes the default.
    EXPECT_EQ(model.includedirs, "/default/;/new/;/new/;/new/;/new/;/new/;");

    // Options > Include Dirs into a read-only project: reported.
    ReadOnly(pjt, true);
    // site.include still ticks, so this edit tries to write the project file and fails.
    model.Action70Execute();
    ReadOnly(pjt, false);
    ASSERT_EQ(ui.History().size(), 1u) << "a read-only project must not fail silently";
    EXPECT_NE(ui.History()[0].text.find(pjt), std::string::npos) << ui.HistoryText();
}

TEST_F(Projects, ManualCreateOpensTheNewMainFileAndIncludeDirsWithoutAProjectOpensNothing) {
    // The compiler folder's DEFAULT.PJT gives the text of a new project file; motor.pjt's FileList
    // below shows %S became the main file's bare name.
    WriteText(base.Folders().compilerDir / "DEFAULT.PJT",
              "[Target Data]\r\nFileList=%S\r\nOptionString=%O\r\n");
    model.doopenfile(File("stray.c"), 'R');
    model.includedirs = "/default/;";
    std::string proposed, list;
    // Records what the dialog was offered, then answers with a main file of another name.
    site.manual = [&](qelmnew::TQelMnewModel& m) {
        proposed = m.mainfile;
        list = m.includeList;
        m.mainfile = (work / "motor.c").string();
        return true;
    };
    ui.Answer(platform::ui::qrYes);
    model.Action20Execute();
    // The proposed main file is the base path taken from stray.c with .c added.
    EXPECT_EQ(proposed, (work / "stray").string() + ".c") << "the project base path and .c";
    EXPECT_EQ(list, "/default/;");
    // stray.c's page is closed; only the new main file is open.
    EXPECT_EQ(Captions(), std::vector<std::string>{"motor.c"});
    EXPECT_EQ(model.projectname, "motor");
    EXPECT_EQ(platform::TIniFile(work / "motor.pjt").ReadString("Target Data", "FileList", ""),
              "motor.c");

    // Removed so that motor.c has no project file when the next command runs.
    fs::remove(work / "motor.pjt");
    site.manual = [&](qelmnew::TQelMnewModel& m) {
        m.mainfile = (work / "other.c").string();
        return true;
    };
    ui.Answer(platform::ui::qrYes);
    model.ActionProjectIncludeDirsExecute();
    // Finding no project file, Project > Include Dirs shows the create dialog a second time.
    EXPECT_EQ(site.manualShown, 2) << "no project file: the create dialog instead";
    EXPECT_TRUE(fs::exists(work / "other.pjt"));
    EXPECT_EQ(Captions(), std::vector<std::string>{"motor.c"}) << "and nothing is opened";
}

}  // namespace
