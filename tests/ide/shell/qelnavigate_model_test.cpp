// The project tree panel without a display: the project list in qel.ini,
// the Files tree of a project built by the stand-in engine, the writers of
// [Units] and [Documentation], the commands with their enabling, and the
// Properties texts.
#include "ide/shell/qelnavigate_model.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <thread>

#include "ide/shell/dockinglib_model.h"
#include "ide/shell/qelmain_model.h"
#include "platform/inifile.h"
#include "platform/ui.h"
#include "tests/support/bigfile.h"
#include "tests/support/hangbound.h"
#include "tests/support/shelltest.h"

using namespace shell;
using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

// What the panel showed, recorded.
class TView : public TNavigateView {
 public:
    // Records the balloon's text and the point it was shown at, for the Properties checks.
    void ShowInfoBalloon(const std::string& text, int x, int y) override {
        balloon = text;
        at = {x, y};
    }
    void OpenDocument(const std::string& file) override { opened.push_back(file); }
    // Returns whichever dialog function the test last set, so each test decides what the
    // description window answers.
    TDocDescShow DocumentDialog() override { return dialog; }
    std::string balloon;
    std::pair<int, int> at;
    std::vector<std::string> opened;
    TDocDescShow dialog;
};

// The tree's lines, one a node, indented two blanks a level.
std::vector<std::string> Lines(const TTreeNode& node, int depth = 0) {
    // Each node gives one line: two blanks per depth, then its text. Its children's lines follow
    // it in order, so the root "a.pjt" at depth 0 is followed by "  Source" at depth 1.
    std::vector<std::string> out{std::string(static_cast<size_t>(depth) * 2, ' ') + node.Text};
    for (const auto& c : node.Children)
        for (auto& line : Lines(*c, depth + 1)) out.push_back(std::move(line));
    return out;
}

// Every line, the last included, ends in a newline, and no lines give an empty string.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

// Depth-first and in child order, it returns the first match below the node given, not the node
// itself, or nullptr when nothing matches.
TTreeNode* Find(const TTreeNode& node, const std::string& text) {
    for (const auto& c : node.Children) {
        if (c->Text == text) return c.get();
        if (TTreeNode* found = Find(*c, text)) return found;
    }
    return nullptr;
}

// Setting read-only removes every write bit. Clearing it gives back only the owner's write bit,
// which is enough for the test to rewrite and remove the file.
void ReadOnly(const fs::path& file, bool on) {
    if (on)
        fs::permissions(file,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    else
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
}

// The panel over the real main window's rules, as the IDE has it.
class Navigate : public ::testing::Test {
 protected:
    // The main model is built over the page, docking and site members, and the panel is built over
    // the main model. Their declaration order below is what makes both available in time.
    // FormCreate runs after the settings path is set, so it reads the test's qel.ini.
    Navigate() : model(pages, docking, site), nav(model) {
        fs::create_directories(work);
        model.IniFilePath = [this] { return (dir / "qel.ini").string(); };
        model.FormCreate();
        nav.SetView(&view);
    }
    // Full path of a name in the work folder.
    std::string P(const std::string& name) const { return (work / name).string(); }
    // Writes the file, empty by default, and returns its path, so it can be used inside the
    // project file texts.
    std::string File(const std::string& name, const std::string& text = "") {
        WriteText(work / name, text);
        return P(name);
    }
    std::string TreeText() const { return Joined(Lines(*nav.Root())); }

    shelltest::TInstallBase base;  // Calvo and Ferix
    qeltest::TempDir dir;
    fs::path work = dir / "work";
    qeltest::ScopedEnv state{"XDG_STATE_HOME", (dir / "state").string()};
    platform::ui::TScriptedUi ui;
    editor::TQelNotebookModel pages;
    TDockingLibModel docking;
    TQelMainSite site;
    // Declared after pages, docking and site, and before nav, because members are constructed in
    // declaration order and each of those is passed on.
    TQelMainModel model;
    TNavigateModel nav;
    TView view;
};

// The counts of the files are bounded by the entries they hold: a huge
// count reads the entries there are, a negative or non-numeric one none,
// and no missing entry raises a box. The project list and the recalled
// pages of qel.ini, and a project's documentation, alike.
TEST_F(Navigate, DamagedCountsReadTheEntriesThereAre) {
    const std::string doc = File("manual.txt", "read me\r\n");
    struct Case {
        const char* count;
        size_t entries;
    } cases[] = {{"2147483647", 1}, {"-7", 0}, {"twelve", 0}};
    for (const auto& c : cases) {
        const std::string count = c.count;
        File("p.pjt", "[Documentation]\r\nCount=" + count + "\r\n1=" + doc + "\r\n1T=Manual\r\n");
        WriteText(dir / "qel.ini", "[ProjectList]\r\nCount=" + count + "\r\n1=" + P("p.pjt") +
                                       "\r\n[editoptions]\r\nrecall=1\r\n[openfiles]\r\ncount=" +
                                       count + "\r\nf1=" + doc + "\r\n");
        ui.ClearHistory();
        // The project is opened by its base path, without the .pjt extension.
        nav.buildprojecttree(P("p"));
        EXPECT_EQ(nav.DocumentationNode()->Children.size(), c.entries) << count;
        nav.LoadProjectList();
        EXPECT_EQ(nav.ProjectList().size(), c.entries) << count;
        // All pages are closed first, so FormShow's recall starts from none and the page count is
        // exactly what was read.
        ASSERT_TRUE(model.CloseAll1Click());
        model.FormShow();
        EXPECT_EQ(static_cast<size_t>(pages.PageCount()), c.entries) << count;
        EXPECT_TRUE(ui.History().empty()) << count << ": " << ui.HistoryText();
    }
}

TEST_F(Navigate, TheProjectListMovesAKnownProjectToTheTopAndKeepsItsOrderInQelIni) {
    // Traced: one, then two, then three, each going to the top. The second "one" moves to the top,
    // giving one, three, two. "ONE" is a new entry ahead of them, giving ONE, one, three, two.
    for (const char* name :
         {"/p/one.pjt", "/p/two.pjt", "/p/three.pjt", "/p/one.pjt", "/p/ONE.pjt"})
        nav.AddToProjectList(name);
    auto names = [this] {
        std::vector<std::string> out;
        for (const auto& e : nav.ProjectList()) out.push_back(e.Text);
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"ONE", "one", "three", "two"}))
        << "a project already listed moves up; paths differing in case are two files";
    // The entry's text is the bare name; its data keeps the full path and the project kind.
    EXPECT_EQ(nav.ProjectList()[1].Data.FileName, "/p/one.pjt");
    EXPECT_EQ(nav.ProjectList()[1].Data.Kind, nkProject);

    // The move and remove commands below act on the Projects page's selection.
    nav.SetActivePage(kProjectsPage);
    nav.SelectProject(0);
    nav.RunTreeCommand(tcMoveUp);
    EXPECT_EQ(names().front(), "ONE") << "Move up on the first entry does nothing";
    nav.RunTreeCommand(tcMoveDown);
    EXPECT_EQ(names(), (std::vector<std::string>{"one", "ONE", "three", "two"}));
    EXPECT_EQ(nav.SelectedProject(), 1) << "the selection follows";
    // Down on the last entry is a no-op. The following Up moves "two" above "three", and removing
    // entry 0 then leaves ONE, two, three.
    nav.SelectProject(3);
    nav.RunTreeCommand(tcMoveDown);
    EXPECT_EQ(names().back(), "two") << "Move down on the last entry does nothing";
    nav.RunTreeCommand(tcMoveUp);
    nav.SelectProject(0);
    nav.RunTreeCommand(tcRemoveUnit);
    EXPECT_EQ(names(), (std::vector<std::string>{"ONE", "two", "three"}));

    // "Add file to list" through the panel's Open dialog.
    ui.AnswerFile("/q/four.pjt", 1);
    nav.RunTreeCommand(tcAddUnit);
    EXPECT_EQ(ui.FileDialogs().back().Title, "Add file");
    EXPECT_EQ(ui.FileDialogs().back().FilterIndex, 1);
    EXPECT_EQ(names().front(), "four");

    // The list is saved in its shown order, numbered from 1, with its count; a second panel then
    // reads it back the same.
    nav.SaveProjectList();
    const platform::TIniFile ini(dir / "qel.ini");
    EXPECT_EQ(ini.ReadInteger("ProjectList", "Count", 0), 4);
    EXPECT_EQ(ini.ReadString("ProjectList", "1", ""), "/q/four.pjt");
    EXPECT_EQ(ini.ReadString("ProjectList", "4", ""), "/p/three.pjt");
    TNavigateModel again(model);
    again.LoadProjectList();
    ASSERT_EQ(again.ProjectList().size(), 4u);
    EXPECT_EQ(again.ProjectList()[2].Data.FileName, "/p/two.pjt");

    // Properties of a list entry: the path and when its .sym was written.
    nav.RightClickAt(30, 40);
    nav.SelectProject(1);
    nav.ListProperties();
    EXPECT_EQ(view.balloon, "/p/ONE.pjt\r\nLast Compiled: ???\r\n");
    EXPECT_EQ(view.at, (std::pair<int, int>{30, 50})) << "the balloon sits 10 below the click";
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

TEST_F(Navigate, TheTreeOfAThreeUnitProjectShowsItsUnitsTheirFilesAndOutputs) {
    for (const char* unit : {"a", "b", "c"}) File(std::string(unit) + ".c", "int x;\r\n");
    File("a.h", "#define A\r\n");
    File("a.engine", std::string("project ") + P("a.h") + "\n");
    File("a.pjt", "[Units]\r\nCount=3\r\nLink=1\r\n1=" + P("a.c") + " (main)\r\n2=" + P("b.c") +
                      "\r\n3=" + P("c.c") + "\r\n");
    // Opening a.c makes a the current project, and the build runs on it.
    model.doopenfile(P("a.c"), 'R');
    model.buildproject(true, false);
    // a.hex comes from the whole build; b.osym is unit b's own symbol file, from which the tree
    // reads its files.
    ASSERT_TRUE(fs::exists(P("a.hex"))) << ui.HistoryText();
    ASSERT_TRUE(fs::exists(P("b.osym")));

    nav.buildprojecttree(model.ProjectBasePath());
    const std::string tree = TreeText();
    // The units in [Units] order, each with the files its symbol file lists.
    EXPECT_NE(tree.find("a.pjt\n  Source\n    a\n      a.c\n      a.h\n    b\n      b.c\n    c\n"
                        "      c.c\n  Output\n"),
              std::string::npos)
        << tree;
    // The project's own outputs first, then one node per unit.
    EXPECT_NE(tree.find("  Output\n    a.err\n    a.hex\n    a.lst\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("    b\n      a.err\n      b.o\n"), std::string::npos) << tree;
    EXPECT_TRUE(tree.ends_with("  Documentation\n")) << tree;

    const TTreeNode* source = nav.SourceNode();
    ASSERT_EQ(source->Children.size(), 3u);
    EXPECT_EQ(source->Data.Kind, nkSource);
    // Under a separate link a unit's node names its object file, b.o, though Open goes to its C
    // file.
    EXPECT_EQ(source->Children[1]->Data.FileName, P("b.o"));
    EXPECT_EQ(source->Children[1]->Data.Kind, nkUnit);
    EXPECT_EQ(source->Children[0]->Children[1]->Data.FileName, P("a.h"));
    EXPECT_EQ(source->Children[0]->Children[1]->Data.Kind, nkUnitFile);
    EXPECT_EQ(nav.Root()->Data.FileName, P("a"));
    EXPECT_EQ(nav.Root()->Data.Kind, nkProject);
    EXPECT_EQ(nav.OutputNode()->Children[0]->Data.Kind, nkOutputFile);
    // A freshly built tree is fully expanded, down to the units.
    EXPECT_TRUE(nav.Root()->Expanded && source->Children[2]->Expanded) << "the tree is expanded";

    // Collapse folds the units, one level; Expand opens everything again.
    nav.RunTreeCommand(tcCollapseTree);
    EXPECT_FALSE(source->Children[0]->Expanded);
    EXPECT_TRUE(source->Expanded);
    nav.RunTreeCommand(tcExpandTree);
    EXPECT_TRUE(source->Children[0]->Expanded);

    // Open on a unit opens its C file; on a unit's file, that file.
    nav.Select(source->Children[2].get());
    nav.RunTreeCommand(tcOpen);
    EXPECT_EQ(pages.PageFileName(pages.ActivePage()), P("c.c"));
    nav.Select(source->Children[0]->Children[1].get());
    nav.RunTreeCommand(tcOpen);
    EXPECT_EQ(pages.PageFileName(pages.ActivePage()), P("a.h"));

    // Make current unit.
    nav.Select(source->Children[1].get());
    // Making b the current unit sets the model's unitname to its bare name.
    nav.RunTreeCommand(tcMakeCurrentUnit);
    EXPECT_EQ(model.unitname, "b");
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

// A unit's symbol file far larger than one can be is refused unread: said
// once, and the tree keeps what was read before it and the rest of its
// branches.
TEST_F(Navigate, AUnitSymbolFileFarLargerThanOneCanBeIsSaidAndTheTreeStands) {
    // A two-unit project in which b's symbol file is huge and sparse; a has no symbol file at all.
    File("a.pjt",
         "[Units]\r\nCount=2\r\nLink=1\r\n1=" + P("a.c") + " (main)\r\n2=" + P("b.c") + "\r\n");
    qeltest::MakeSparseFile(P("b.osym"));
    nav.buildprojecttree(P("a"));
    ASSERT_EQ(ui.History().size(), 1u) << ui.HistoryText();
    // 16777216 is 16 MiB, the limit the message gives for a symbol file.
    EXPECT_EQ(ui.History()[0].text, P("b.osym") + " is " + std::to_string(qeltest::kHugeFileBytes) +
                                        " bytes; a symbol file holds at most 16777216 bytes");
    // Both units still appear, without files, and the folders below them stand.
    EXPECT_EQ(TreeText(), "a.pjt\n  Source\n    a\n    b\n  Output\n  Documentation\n");
}

// A project file far larger than one can be: said, with the file named,
// and the tree stands without its units and documents.
TEST_F(Navigate, AProjectFileFarTooLargeIsSaidAndTheTreeStands) {
    // One byte over the settings-file limit, so the message gives 4194305 against 4194304.
    qeltest::MakeSparseFile(P("a.pjt"), platform::TIniFile::kMaxFileBytes + 1);
    nav.buildprojecttree(P("a"));
    ASSERT_FALSE(ui.History().empty());
    // There may be more than one box, but every one shown is this refusal.
    for (const auto& shown : ui.History())
        EXPECT_EQ(shown.text, P("a.pjt") +
                                  " is 4194305 bytes; a settings or project file holds at most "
                                  "4194304 bytes");
    // Only the three fixed folders remain, with no units and no documents.
    EXPECT_EQ(TreeText(), "a.pjt\n  Source\n  Output\n  Documentation\n");
}

TEST_F(Navigate, AProjectWithoutUnitsShowsItsMainFileAsTheOneUnit) {
    File("blink.c", "int x;\r\n");
    File("blink.engine", "");  // the stand-in's script: a clean compile
    model.doopenfile(P("blink.c"), 'R');
    model.buildproject(true, true);
    ASSERT_TRUE(fs::exists(P("blink.sym")));
    nav.buildprojecttree(model.ProjectBasePath());
    const std::string tree = TreeText();
    // With no [Units] section, the main file's base name is the only unit, holding blink.c.
    EXPECT_EQ(tree.substr(0, tree.find("  Output")),
              "blink.pjt\n  Source\n    blink\n      blink.c\n");
    const auto& outputs = nav.OutputNode()->Children;
    ASSERT_FALSE(outputs.empty());
    // Every output is an output-file node, and the pairwise check finds no name shown twice.
    for (size_t i = 0; i < outputs.size(); ++i) {
        EXPECT_EQ(outputs[i]->Data.Kind, nkOutputFile) << outputs[i]->Text;
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(outputs[i]->Text, outputs[j]->Text) << "an output shown twice:\n" << tree;
    }
    // Open on the one unit, known by its base path only, opens blink.c.
    model.CloseAll1Click();
    nav.Select(nav.SourceNode()->Children[0].get());
    nav.RunTreeCommand(tcOpen);
    ASSERT_EQ(pages.PageCount(), 1);
    EXPECT_EQ(pages.PageFileName(0), P("blink.c"));
}

// With no project file yet, adding a unit writes the main unit first. It is "m.c (main)" when
// separate link is off and "m.o" when it is on, followed by the new unit, with Link recording the
// choice.
TEST_F(Navigate, AddUnitWritesTheMainUnitFirstAsSeparateLinkSays) {
    struct Case {
        bool link;
        const char* first;
    } cases[] = {{false, ".c (main)"}, {true, ".o"}};
    for (const auto& c : cases) {
        // Each case starts with no project file, so both cases write from the beginning.
        fs::remove(P("m.pjt"));
        model.Action("separatelink").checked = c.link;
        nav.AddProjectUnit(P("m"), P("lcd.c"));
        const platform::TIniFile pjt(P("m.pjt"));
        EXPECT_EQ(pjt.ReadString("Units", "Count", ""), "2") << c.link;
        EXPECT_EQ(pjt.ReadString("Units", "Link", ""), c.link ? "1" : "0");
        EXPECT_EQ(pjt.ReadString("Units", "1", ""), P("m") + c.first) << c.link;
        EXPECT_EQ(pjt.ReadString("Units", "2", ""), P("lcd.c")) << c.link;
    }
    // The next unit comes after the others; the tree shows it.
    File("m.c");
    model.doopenfile(P("m.c"), 'R');
    nav.buildprojecttree(model.ProjectBasePath());
    nav.Select(nav.SourceNode());
    // The panel's dialog for a new unit is answered with keys.c and filter 2.
    ui.AnswerFile(P("keys.c"), 2);
    nav.RunTreeCommand(tcAddUnit);
    EXPECT_EQ(ui.FileDialogs().back().Title, "Main File Name");
    EXPECT_EQ(ui.FileDialogs().back().FilterIndex, 2);
    const platform::TIniFile pjt(P("m.pjt"));
    EXPECT_EQ(pjt.ReadString("Units", "Count", ""), "3");
    EXPECT_EQ(pjt.ReadString("Units", "3", ""), P("keys.c"));
    ASSERT_NE(Find(*nav.SourceNode(), "keys"), nullptr) << TreeText();

    // A read-only project is reported and left as it is.
    const std::string before = ReadText(P("m.pjt"));
    // Write permission is restored before the checks, so a failing assertion leaves a file the
    // temporary folder can still remove.
    ReadOnly(P("m.pjt"), true);
    nav.AddProjectUnit(P("m"), P("more.c"));
    ReadOnly(P("m.pjt"), false);
    // Exactly one box, naming the project file, and the file's text unchanged.
    ASSERT_EQ(ui.History().size(), 1u) << "a read-only project must not fail silently";
    EXPECT_NE(ui.History()[0].text.find(P("m.pjt")), std::string::npos) << ui.HistoryText();
    EXPECT_EQ(ReadText(P("m.pjt")), before);
}

TEST_F(Navigate, RemoveUnitDropsEveryEntryOfThatUnitAndKeepsTheOthersMarks) {
    // Unit lcd appears three times: as its C file, its object file and an #import. keys has one
    // #import, and p.c is the main unit.
    const std::string pjt =
        File("p.pjt", "[Units]\r\nCount=5\r\n1=" + P("p.c") + " (main)\r\n2=" + P("lcd.c") +
                          "\r\n3=" + P("lcd.o") + "\r\n4=" + P("lcd") +
                          " (#import)\r\n5=" + P("keys") + " (#import)\r\n");
    // Removing by lcd.o drops all three lcd entries. The two left are renumbered 1 and 2, and the
    // count becomes 2.
    nav.RemoveProjectUnit(pjt, P("lcd.o"));
    const platform::TIniFile ini(pjt);
    EXPECT_EQ(ini.ReadString("Units", "Count", ""), "2");
    EXPECT_EQ(ini.ReadString("Units", "1", ""), P("p.c") + " (main)");
    EXPECT_EQ(ini.ReadString("Units", "2", ""), P("keys") + " (#import)");
    // The old key 5 is still in the file but lies above the new count, so it is never read as a
    // unit.
    EXPECT_EQ(ini.ReadString("Units", "5", ""), P("keys") + " (#import)")
        << "keys above the count stay unread";
    EXPECT_EQ(nav.Root()->Text, "p.pjt") << "the tree is rebuilt";

    // Through the command: only on a unit.
    File("p.c");
    model.doopenfile(P("p.c"), 'R');
    nav.buildprojecttree(model.ProjectBasePath());
    // Remove on the Source folder does nothing; on the keys unit it brings the count to 1.
    nav.Select(nav.SourceNode());
    nav.RunTreeCommand(tcRemoveUnit);
    EXPECT_EQ(ini.ReadString("Units", "Count", ""), "2") << "the Source folder is no unit";
    nav.Select(Find(*nav.SourceNode(), "keys"));
    nav.RunTreeCommand(tcRemoveUnit);
    EXPECT_EQ(ini.ReadString("Units", "Count", ""), "1");
}

TEST_F(Navigate, DocumentsAreKeptAcrossReopeningAndACloseBoxAddsNothing) {
    File("p.c");
    File("manual.txt", "read me\r\n");
    File("wiring.pdf", "%PDF");
    const std::string pjt =
        File("p.pjt", "[Documentation]\r\nCount=2\r\n1=\r\n1T=gone\r\n2=" + P("manual.txt") +
                          "\r\n2T=Manual\r\n2W=0\r\n");
    model.doopenfile(P("p.c"), 'R');
    nav.buildprojecttree(model.ProjectBasePath());
    ASSERT_EQ(nav.DocumentationNode()->Children.size(), 1u) << "an empty path is skipped";

    // Add Documentation: the dialog proposes the file's name as its title.
    std::vector<std::string> proposed;
    view.dialog = [&](TDocDescModel& m) {
        proposed.push_back(m.title);
        EXPECT_EQ(m.openwith, kOpenInIde);
        m.title = "Wiring";
        m.openwith = kOpenWithProgram;
        m.exename = "/usr/bin/viewer";
        return true;
    };
    ui.AnswerFile(P("wiring.pdf"), 3);
    nav.Select(nav.DocumentationNode());
    nav.RunTreeCommand(tcAddDocumentation);
    EXPECT_EQ(ui.FileDialogs().back().Title, "Add Documentation");
    EXPECT_EQ(ui.FileDialogs().back().FilterIndex, 3);
    EXPECT_EQ(proposed, std::vector<std::string>{"wiring.pdf"});
    const platform::TIniFile ini(pjt);
    EXPECT_EQ(ini.ReadString("Documentation", "Count", ""), "2");
    EXPECT_EQ(ini.ReadString("Documentation", "1", ""), P("manual.txt")) << "the empty one dropped";
    EXPECT_EQ(ini.ReadString("Documentation", "2T", ""), "Wiring");
    EXPECT_EQ(ini.ReadString("Documentation", "2E", ""), "/usr/bin/viewer");
    // Opening by a program is stored as W=2, with the program under the E key.
    EXPECT_EQ(ini.ReadString("Documentation", "2W", ""), "2");

    // The description window closed by its close box adds nothing.
    view.dialog = [](TDocDescModel&) { return false; };
    ui.AnswerFile(P("manual.txt"), 3);
    nav.RunTreeCommand(tcAddDocumentation);
    EXPECT_EQ(ini.ReadString("Documentation", "Count", ""), "2");

    // Reopened, the documents show under their titles with their ways.
    TNavigateModel again(model);
    again.buildprojecttree(model.ProjectBasePath());
    const auto& docs = again.DocumentationNode()->Children;
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0]->Text, "Manual");
    EXPECT_EQ(docs[1]->Text, "Wiring");
    EXPECT_EQ(docs[1]->Data.Kind, kOpenWithProgram);
    EXPECT_EQ(docs[1]->Data.Program, "/usr/bin/viewer");

    // A read-only project is reported and the tree shows what the file has.
    ReadOnly(pjt, true);
    view.dialog = [](TDocDescModel&) { return true; };
    ui.AnswerFile(P("manual.txt"), 3);
    nav.RunTreeCommand(tcAddDocumentation);
    ReadOnly(pjt, false);
    ASSERT_EQ(ui.History().size(), 1u) << "a read-only project must not fail silently";
    EXPECT_EQ(nav.DocumentationNode()->Children.size(), 2u);
}

TEST_F(Navigate, DocumentsOpenTheirOwnWay) {
    File("p.c");
    const std::string made = P("made-by-program.txt");
    // W=0 opens the document in the IDE, W=1 passes it to the view's OpenDocument, and W=2 runs
    // the program in E with the document's path.
    File("p.pjt", "[Documentation]\r\nCount=3\r\n1=" + File("a.txt", "text\r\n") +
                      "\r\n1T=A\r\n1W=0\r\n2=" + P("b.pdf") + "\r\n2T=B\r\n2W=1\r\n3=" + made +
                      "\r\n3T=C\r\n3E=/usr/bin/touch\r\n3W=2\r\n");
    model.doopenfile(P("p.c"), 'R');
    nav.buildprojecttree(model.ProjectBasePath());
    const auto& docs = nav.DocumentationNode()->Children;
    ASSERT_EQ(docs.size(), 3u);
    nav.Select(docs[0].get());
    nav.RunTreeCommand(tcOpen);
    EXPECT_EQ(pages.PageFileName(pages.ActivePage()), P("a.txt")) << "in the IDE";
    nav.Select(docs[1].get());
    nav.RunTreeCommand(tcOpen);
    EXPECT_EQ(view.opened, std::vector<std::string>{P("b.pdf")}) << "by the desktop";
    // The program gets the document as its one argument, without a shell.
    nav.Select(docs[2].get());
    nav.RunTreeCommand(tcOpen);
    const auto deadline = std::chrono::steady_clock::now() + qeltest::kHang;
    // Polled every 10 ms up to the hang bound, because the test does not assume that Open waits
    // for the program.
    while (!fs::exists(made) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(made)) << "the program was not started with the document";
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

TEST_F(Navigate, DeleteOutputFilesDeletesOnlyWhatACompileWrites) {
    File("p.c");
    const std::string listed = File("listed.c", "int keep;\r\n");
    // Four outputs of the kind a compile writes exist as files; listed.c is a source that the
    // symbol file also lists under its outputs.
    for (const char* out : {"p.hex", "p.lst", "p.cod", "p.err"}) File(out, "x");
    // Each output line: three blanks, the label in 14 columns, the path.
    std::string outputs;
    for (const char* out : {"p.hex", "p.lst", "p.cod", "p.err", "listed.c"})
        outputs += "   Output:        " + P(out) + "\r\n";
    File("p.sym",
         "Project Files:\r\n    " + P("p.c") + "\r\n\r\nOutput Files:\r\n" + outputs + "\r\n");
    model.doopenfile(P("p.c"), 'R');
    nav.buildprojecttree(model.ProjectBasePath());
    ASSERT_NE(Find(*nav.OutputNode(), "listed.c"), nullptr) << TreeText();

    // Delete is run on the Output folder twice: first answered No, then Yes. The second question
    // is the one checked.
    nav.Select(nav.OutputNode());
    ui.Answer(platform::ui::qrNo);
    nav.RunTreeCommand(tcDeleteOutput);
    EXPECT_TRUE(fs::exists(P("p.hex"))) << "No deletes nothing";
    ui.Answer(platform::ui::qrYes);
    nav.RunTreeCommand(tcDeleteOutput);
    ASSERT_EQ(ui.History().size(), 2u);
    EXPECT_EQ(ui.History()[1].text, "Delete all output files?");
    for (const char* out : {"p.hex", "p.lst", "p.cod", "p.err"})
        EXPECT_FALSE(fs::exists(P(out))) << out;
    // Only the compile's own outputs go; listed.c stays although the symbol file lists it as an
    // output.
    EXPECT_TRUE(fs::exists(listed)) << "a source the symbol file lists is no output";
}

TEST_F(Navigate, NamesASymbolFileListsWithoutAFolderAreTheProjectsFiles) {
    // zuvc run in the project's folder lists the names it was given; qel
    // runs in another folder, which holds files of those names too.
    File("p.c");
    const std::string header = File("inc/p.h");
    File("p.hex", "x");
    File("p.sym",
         "Project Files:\r\n    p.c\r\n    inc/p.h\r\n\r\nOutput Files:\r\n   Output:        "
         "p.hex\r\n\r\n");
    const fs::path elsewhere = dir / "elsewhere";
    WriteText(elsewhere / "p.hex", "not the project's");
    struct TInFolder {
        // Its destructor puts the working folder back when the test ends, even after a failed
        // assertion.
        fs::path was = fs::current_path();
        ~TInFolder() { fs::current_path(was); }
    } restore;
    fs::current_path(elsewhere);
    model.doopenfile(P("p.c"), 'R');
    nav.buildprojecttree(model.ProjectBasePath());
    const TTreeNode* unit = nav.SourceNode()->Children.at(0).get();
    ASSERT_EQ(unit->Children.size(), 2u) << TreeText();
    // Both listed names resolve into the work folder: p.c, and inc/p.h as written by File.
    EXPECT_EQ(unit->Children[0]->Data.FileName, P("p.c"));
    EXPECT_EQ(unit->Children[1]->Data.FileName, header);
    ASSERT_FALSE(nav.OutputNode()->Children.empty()) << TreeText();
    EXPECT_EQ(nav.OutputNode()->Children[0]->Data.FileName, P("p.hex"));

    nav.Select(nav.OutputNode());
    ui.Answer(platform::ui::qrYes);
    // Only the project's p.hex is deleted; the other folder's file of the same name keeps its
    // text.
    nav.RunTreeCommand(tcDeleteOutput);
    EXPECT_FALSE(fs::exists(P("p.hex"))) << "the project's output goes";
    EXPECT_EQ(ReadText(elsewhere / "p.hex"), "not the project's") << "a file elsewhere stays";
}

TEST_F(Navigate, PropertiesShowDatesSizesAndLinesByKind) {
    struct Size {
        size_t bytes;
        const char* shown;
    } sizes[] = {{0, "0K"},   {100, "0K"},  {127, "0K"},  {128, "1K"},
                 {500, "1K"}, {1023, "1K"}, {1024, "1K"}, {4095, "3K"}};
    for (const auto& s : sizes) {
        File("s.lst", std::string(s.bytes, 'x'));
        EXPECT_EQ(FileSizeText(P("s.lst")), s.shown) << s.bytes << " bytes";
    }
    EXPECT_EQ(FileSizeText(P("none")), "???");
    EXPECT_EQ(FileDateText(P("none")), "???");
    // "dd-MMM-yy hh:mm": digits and an English month's name.
    const std::string shape = FileDateText(P("s.lst"));
    std::string pattern;
    // Digits are replaced by 9, so "05-Mar-24 14:07" becomes "99-Mar-99 99:99". Taking out the
    // month, characters 3 to 5, leaves "99--99 99:99".
    for (char c : shape) pattern += std::isdigit(static_cast<unsigned char>(c)) ? '9' : c;
    static const std::string kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    ASSERT_EQ(pattern.size(), 15u) << shape;
    EXPECT_EQ(pattern.substr(0, 3) + pattern.substr(6), "99--99 99:99") << shape;
    const size_t month = kMonths.find(shape.substr(3, 3));
    // The month must be found at a multiple of 3 in the name list, so it is a whole month's name
    // and not a piece spanning two names.
    EXPECT_TRUE(month != std::string::npos && month % 3 == 0) << shape;

    struct Lines {
        const char* text;
        const char* count;
    } lines[] = {{"", "0"}, {"a", "1"}, {"a\r\n", "1"}, {"a\r\nb", "2"}, {"a\nb\n\n", "3"}};
    for (const auto& l : lines) {
        File("l.c", l.text);
        EXPECT_EQ(FileLinesText(P("l.c")), l.count) << l.text;
    }
    EXPECT_EQ(FileLinesText(P("none")), "???");
    // Counting reads the file through: not one larger than the editor opens.
    qeltest::MakeSparseFile(P("huge.lst"));
    const uint64_t readBefore = qeltest::BytesReadSoFar();
    EXPECT_EQ(FileLinesText(P("huge.lst")), "???");
    EXPECT_LT(qeltest::BytesReadSoFar() - readBefore, qeltest::kRefusalReadBytes);
    EXPECT_EQ(FileSizeText(P("huge.lst")), std::to_string(qeltest::kHugeFileBytes / 1024) + "K");

    const std::string date = FileDateText(P("s.lst"));
    File("s.osym", "");
    File("s.sym", "");
    struct Case {
        TreeNodeData data;
        std::string text;
    } cases[] = {
        {{P("s.lst"), "", "", 10},
         P("s.lst") + "\r\nC/ASM List file\r\nLast Changed: " + date + "\r\nSize: 3K"},
        {{P("s.xyz"), "", "", 10}, P("s.xyz") + "\r\n\r\nLast Changed: ???\r\nSize: ???"},
        {{P("s.lst"), "", "", 1}, P("s.lst") + "\r\nLast Changed: " + date + "\r\nSize: 3K"},
        {{P("s"), "", "", 4}, P("s") + "\r\nLast Compiled: " + FileDateText(P("s.sym")) + "\r\n"},
        {{P("s.o"), "", "", 5},
         P("s.o") + "\r\nLast Compiled: " + FileDateText(P("s.osym")) + "\r\n"},
        {{P("l.c"), "", "", 6},
         P("l.c") + "\r\nLast Changed: " + FileDateText(P("l.c")) + "\r\nLines: 3"},
        {{P("s.lst"), "", "", 8}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TNavigateModel::PropertiesText(c.data), c.text) << int(c.data.Kind);

    struct Ext {
        const char* file;
        const char* description;
    } exts[] = {{"a.LST", "C/ASM List file"},
                {"a.hex", "Intel HEX file"},
                {"a.cod", "Microchip Debug File"},
                {"a.cof", "COFF Debug file"},
                {"a.sta", "Statistics text file"},
                {"a.sym", "Project Symbol text file"},
                {"a.osym", "Unit Symbol text file"},
                {"a.tre", "Call tree text file"},
                {"a.o", "Relocatable Object file"},
                {"a.err", "Error message text file"},
                {"a.c", ""},
                {"my.lst/a", ""}};
    for (const auto& e : exts) EXPECT_EQ(OutputFileDescription(e.file), e.description) << e.file;
}

TEST_F(Navigate, CommandsAreOnlyOnForTheirKindsOfNode) {
    // The enabling table, kind by kind (0 to 10), for each command.
    const std::map<int, std::string> on = {
        {tcOpen, "11100110001"},
        {tcAddUnit, "11101101100"},
        {tcRemoveUnit, "00001101000"},
        {tcAddDocumentation, "11101001010"},
        {tcCompileUnit, "00000100000"},
        {tcBuildAll, "00001101100"},
        {tcBuildNeeded, "00001101100"},
        {tcDeleteOutput, "00001000101"},
        {tcMakeCurrentUnit, "00000100000"},
        {tcSearchText, "00001101000"},
        {tcPrintSource, "00001101000"},
        {tcOpenSource, "00001101000"},
        {tcProperties, "11101110001"},
        {tcExpandTree, "11111111111"},
        {tcCollapseTree, "11111111111"},
    };
    for (const auto& [command, kinds] : on)
        for (uint8_t kind = 0; kind <= 10; ++kind)
            EXPECT_EQ(TNavigateModel::CommandOnForKind(command, kind), kinds[kind] == '1')
                << "command " << command << ", kind " << int(kind);

    // The bar's first buttons, then those of the page shown.
    ASSERT_EQ(nav.ToolButtons().size(), 5u);
    EXPECT_EQ(nav.ToolButtons()[0].hint, "About QEL");
    EXPECT_EQ(nav.ToolButtons()[4].hint, "Move Down");
    nav.SetActivePage(kIdentifiersPage);
    EXPECT_TRUE(nav.ToolButtons().empty());
    nav.SetActivePage(kFilesPage);
    std::vector<int> images;
    for (const auto& b : nav.ToolButtons()) images.push_back(b.image);
    EXPECT_EQ(images, (std::vector<int>{0, 1, 2, 5, 8, 15, 16}));

    // Selecting a node sets buttons and popup items by its kind.
    nav.buildprojecttree(P("p"));
    nav.Select(nav.OutputNode());
    // A button's image is its command number, so each button's enabling follows the table for the
    // Output folder.
    for (const auto& b : nav.ToolButtons())
        EXPECT_EQ(b.enabled, TNavigateModel::CommandOnForKind(b.image, nkOutput)) << b.hint;
    for (const auto& item : nav.TreePopup()) {
        // Popup items with a negative tag carry no command and are not checked.
        if (item.tag < 0) continue;
        EXPECT_EQ(item.visible, TNavigateModel::CommandOnForKind(item.tag, nkOutput))
            << item.caption;
    }
    EXPECT_FALSE(nav.ToolButtons()[0].enabled) << "Open is off on the Output folder";
}

// The commands that hand over to the main window, recorded.
class THost : public TNavigateHost {
 public:
    std::string ProjectBasePath() const override { return base; }
    std::string SettingsFile() const override { return {}; }
    bool SeparateLinkOn() const override { return false; }
    // The comma operator records the call and then returns 0.
    int doopenbyext(const std::string& f, bool) override { return Note("open " + f), 0; }
    int doopenproject(const std::string& f) override { return Note("project " + f), 0; }
    void setunitfile(const std::string& f) override { Note("unit " + f); }
    void buildproject(bool whole, bool only) override {
        Note("build " + std::to_string(whole) + std::to_string(only));
    }
    void FindTextInProject() override { Note("find"); }
    void OpenProjectFiles(const std::string& f) override { Note("open all " + f); }
    void PrintProjectFiles(const std::string& f) override { Note("print all " + f); }
    void Note(const std::string& what) { calls.push_back(what); }
    std::string base;
    std::vector<std::string> calls;
};

TEST(NavigateCommands, TheBuildAndSourceCommandsGoToTheMainWindow) {
    qeltest::TempDir dir;
    platform::ui::TScriptedUi ui;
    THost host;
    host.base = (dir / "p").string();
    const std::string u = (dir / "u").string();
    WriteText(u + ".osym", "");
    WriteText(host.base + ".sym", "");
    // Here the panel runs over the stub host rather than the main model, so every command that
    // goes to the main window is recorded.
    TNavigateModel nav(host);
    nav.buildprojecttree(host.base);
    // A unit added by hand, named by its object file, whose .osym was written above.
    TTreeNode& unit = nav.SourceNode()->Add("u", {u + ".o", "", "", nkUnit});

    struct Case {
        TTreeNode* selected;
        int command;
        std::vector<std::string> calls;
    } cases[] = {
        {&unit, tcCompileUnit, {"unit " + u + ".o", "build 00"}},
        {nav.OutputNode(), tcCompileUnit, {"build 00"}},
        {nullptr, tcBuildAll, {"build 10"}},
        {nullptr, tcBuildNeeded, {"build 11"}},
        {nullptr, tcSearchText, {"find"}},
        {nullptr, tcOpen, {}},
        {&unit, tcPrintSource, {"print all " + u + ".osym"}},
        {&unit, tcOpenSource, {"open all " + u + ".osym"}},
        {nav.SourceNode(), tcOpenSource, {"open all " + host.base + ".sym"}},
    };
    for (const auto& c : cases) {
        host.calls.clear();
        nav.Select(c.selected);
        nav.RunTreeCommand(c.command);
        EXPECT_EQ(host.calls, c.calls) << "command " << c.command;
    }
    // The Projects page opens the selected project, and nothing without one.
    nav.AddToProjectList("/p/x.pjt");
    nav.SetActivePage(kProjectsPage);
    host.calls.clear();
    // This Open comes before any project is selected and must do nothing; only the Open after
    // selecting entry 0 opens /p/x.pjt.
    nav.RunTreeCommand(tcOpen);
    nav.SelectProject(0);
    nav.RunTreeCommand(tcOpen);
    EXPECT_EQ(host.calls, std::vector<std::string>{"project /p/x.pjt"});
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

}  // namespace
