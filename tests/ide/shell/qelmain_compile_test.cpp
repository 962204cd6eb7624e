// Compile and Build from the real main window, through the compile driver
// and the stand-in engine, whose argument log tells what each compile was
// handed. The status window is not held after a compile.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>

#include "common/devicerecord.h"
#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "common/qelhelp.h"
#include "ide/editor/qeldef.h"
#include "ide/editor/qelnotebook.h"
#include "ide/editor/sourceeditorview.h"
#include "ide/editor/uerrorlist.h"
#include "ide/editor/ufindresultslist.h"
#include "ide/editor/uoutputform.h"
#include "ide/shell/dockinglib.h"
#include "ide/shell/dockinglib_model.h"
#include "ide/shell/prefer.h"
#include "ide/shell/qelapp.h"
#include "ide/shell/qelmain.h"
#include "ide/shell/qelmnew.h"
#include "ide/shell/qelstart.h"
#include "ide/wizards/qelsxwiz.h"
#include "ide/wizards/qelwizard.h"
#include "platform/inifile.h"
#include "platform/ui.h"
#include "tests/ide/shell/modaltest.h"
#include "tests/ide/shell/shelluitest.h"
#include "tests/support/bigfile.h"
#include "tests/support/fullfile.h"
#include "tests/support/orderedpairs.h"
#include "tests/support/otheruser.h"
#include "tests/support/runprogram.h"
#include "tests/support/shelltest.h"

using namespace shell;
using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

using shelluitest::argc;
using shelluitest::argv;
using shelluitest::SavePicture;
using shelluitest::Settle;

// The values of one argument in an engine's log, one per compile.
std::vector<std::string> Logged(const fs::path& log, const std::string& key) {
    std::vector<std::string> out;
    std::istringstream in(ReadText(log));
    for (std::string line; std::getline(in, line);) {
        if (key == "engine" && line.starts_with("["))
            out.push_back(line.substr(1, line.size() - 2));
        else if (line.starts_with(key + "="))
            out.push_back(line.substr(key.size() + 1));
    }
    return out;
}

class THelpRecorder : public qelhelp::THelpViewer {
 public:
    bool OpenUrl(const std::string& url) override {
        urls.push_back(url);
        return true;
    }
    std::vector<std::string> urls;
};

class CompileRoad : public ::testing::Test {
 protected:
    CompileRoad() : cwd(fs::current_path()) {
        SetDebugLogLevel(kTraceOff);
        fs::create_directories(work);
        // The IDE itself is installed: the driver then keeps the statistics bit.
        WriteText(base.Dir() / "ide" / "qel", "");
        WriteText(base.Dir() / "ide" / "qel.version", "[040904E4]\r\nFileVersion=1.0\r\n");
        CheckInstallation();
        WriteText(ini, "[fileformats]\r\nstayupne=0\r\n[compiler]\r\nindex=1\r\n");
        std::string text;
        for (int i = 1; i <= 45; ++i) text += "int v" + std::to_string(i) + ";\r\n";
        source = File("blink.c", text);
    }
    ~CompileRoad() override {
        app.reset();
        fs::current_path(cwd);
    }
    // The start's windows over the test's qel.ini, shown, with startFile open.
    Tfqelmain& Show(const std::string& startFile = "") {
        app = std::make_unique<TQelApplication>();
        app->CreateWindows(startFile);
        Tfqelmain& m = app->Main();
        m.Model().IniFilePath = [this] { return ini.string(); };
        Options().LoadSettings();
        m.show();
        Settle();
        return m;
    }
    TPreferencesModel& Options() { return dynamic_cast<Tpreferences&>(*app->Window(3)).Model(); }
    std::string File(const std::string& name, const std::string& text) {
        WriteText(work / name, text);
        return (work / name).string();
    }
    void Script(const std::string& base, const std::string& text) { File(base + ".engine", text); }
    fs::path Log(const std::string& base) { return work / (base + ".enginelog"); }
    void Compile(Tfqelmain& m) {
        ASSERT_TRUE(m.ActionNamed("ActionCompile")->isEnabled());
        m.ActionNamed("ActionCompile")->trigger();
        Settle();
    }
    std::vector<std::string> Rows(Tfqelmain& m) { return m.OutputWindow().Errors().Lines(); }

    fs::path cwd;
    QApplication qapp{argc, argv};
    shelltest::TInstallBase base;  // Calvo and Ferix
    qeltest::TempDir dir;
    fs::path ini = dir / "qel.ini";
    fs::path work = dir / "work";
    qeltest::ScopedEnv state{"XDG_STATE_HOME", (dir / "state").string()};
    platform::ui::TScriptedUi ui;
    std::string source;
    std::unique_ptr<TQelApplication> app;
};

TEST_F(CompileRoad, ACompileSeesTheGlobalDefinesWhileTheyAreEnabled) {
    Tfqelmain& m = Show(source);
    auto& defines = dynamic_cast<editor::Tfqeldef&>(*app->Window(10));
    defines.Grid()->item(0, 0)->setText("my flag");
    defines.Grid()->item(0, 1)->setText("1");
    Compile(m);
    defines.EnabledBox()->click();
    Compile(m);
    EXPECT_EQ(Logged(Log("blink"), "GlobalDefines"), (std::vector<std::string>{"", "myflag=1\t"}));
}

TEST_F(CompileRoad, CompileListsTheMessagesAndPutsTheCaretOnTheFirstError) {
    Script("blink",
           "warning||3|1|4|203|Unused variable\nwarning||4|1|2|204|Another one\n"
           "error||40|5|9|71|Undefined identifier\n");
    Tfqelmain& m = Show(source);
    Compile(m);

    const auto log = Log("blink");
    EXPECT_EQ(Logged(log, "engine"), std::vector<std::string>{"ferix"});
    EXPECT_EQ(Logged(log, "SourcePath"), std::vector<std::string>{source});
    EXPECT_EQ(Logged(log, "OutputMode"), std::vector<std::string>{"hex"});
    EXPECT_EQ(Logged(log, "OptionBits"), std::vector<std::string>{"0x0003"})
        << "call tree and statistics kept, nothing else";
    EXPECT_EQ(Logged(log, "DebugFormat"), std::vector<std::string>{"4"});
    EXPECT_EQ(Logged(log, "ErrorFormat"), std::vector<std::string>{"0x0001"});
    EXPECT_EQ(Logged(log, "YLevel"), std::vector<std::string>{"9"});
    EXPECT_EQ(Logged(log, "ErrorFileName"),
              std::vector<std::string>{(work / "blink.err").string()});
    EXPECT_EQ(Logged(log, "LastMessage"), std::vector<std::string>{"65535"});

    const auto rows = Rows(m);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2], "*** Error 71 \"" + source + "\" Line 40(5,9): Undefined identifier");
    EXPECT_EQ(m.OutputWindow().Errors().Selected(), 2) << "the first error row, the third row";
    EXPECT_EQ(m.OutputWindow().ErrorList()->currentRow(), 2);

    auto& editor = m.Pages().Editor(0);
    EXPECT_EQ(editor.SelStart(), (editor::TTextPos{40, 5}));
    EXPECT_EQ(editor.SelEnd(), (editor::TTextPos{40, 9}));
    EXPECT_EQ(editor.CaretPos(), (editor::TTextPos{40, 9}));
    EXPECT_EQ(editor.TopLine(), 30);
    EXPECT_EQ(m.StatusPanel(2)->Text(), "Undefined identifier");
    EXPECT_TRUE(m.StatusPanel(2)->Error());
    EXPECT_TRUE(m.ActionNamed("ActionCompile")->isEnabled()) << "the guard is lifted again";
    SavePicture(m, "compile-error.png");

    // An error near the top keeps the top line at 1; a first row with an
    // asterisk is the one selected. The status window, which the last
    // compile left saying it was complete, says this one failed, though
    // the engine counts no lines.
    Script("blink", "lines 0\n");
    Compile(m);
    const auto* line2 = app->Window(5)->findChild<QLabel*>("line2");
    ASSERT_NE(line2, nullptr);
    EXPECT_EQ(line2->text(), "Compilation complete.");
    Script("blink", "error||5|2|3|12|Expecting a ;\nlines 0\n");
    Compile(m);
    EXPECT_EQ(line2->text(), "Compilation failed.");
    EXPECT_EQ(m.OutputWindow().Errors().Selected(), 0);
    EXPECT_EQ(editor.SelStart(), (editor::TTextPos{5, 2}));
    EXPECT_EQ(editor.TopLine(), 1);
    EXPECT_EQ(Logged(log, "LastMessage"), (std::vector<std::string>{"65535", "71", "71"}))
        << "the engine's last message number is handed back to it";
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

// A source the stand-in has no image for (a new project has no script)
// gets no program: F9 says so in the Output window, the error file and the
// status bar, naming the script, and the status window says it failed.
TEST_F(CompileRoad, ACompileThatWritesNoProgramIsNoSuccess) {
    Tfqelmain& m = Show(source);
    Compile(m);
    const std::string row = "*** Error 3 \"" + source +
                            "\" Line 1(1,1): The stand-in compiler has no program for this "
                            "source: there is no script " +
                            (work / "blink.engine").string();
    const std::vector<std::string> rows = {row, "      1 Errors,  0 Warnings."};
    EXPECT_EQ(Rows(m), rows);
    EXPECT_EQ(ReadText(work / "blink.err"), rows[0] + "\r\n" + rows[1] + "\r\n");
    EXPECT_TRUE(m.StatusPanel(2)->Error());
    EXPECT_NE(m.StatusPanel(2)->Text().toStdString().find("there is no script"), std::string::npos)
        << m.StatusPanel(2)->Text().toStdString();
    const auto* line2 = app->Window(5)->findChild<QLabel*>("line2");
    ASSERT_NE(line2, nullptr);
    EXPECT_EQ(line2->text(), "Compilation failed.");
    EXPECT_FALSE(fs::exists(work / "blink.hex"));
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

TEST_F(CompileRoad, TheResultStaysInTheStatusBarAfterTheStatusWindowHasGone) {
    Script("blink", "warning||3|1|4|203|Unused variable\n");
    Tfqelmain& m = Show(source);
    Compile(m);
    Settle();
    EXPECT_FALSE(app->Window(5)->isVisible()) << "the status window closed by itself";
    EXPECT_EQ(m.StatusPanel(2)->Text(), "blink.c: 0 Errors, 1 Warnings.");
    EXPECT_EQ(m.StatusPanel(2)->accessibleName(), m.StatusPanel(2)->Text()) << "read out";
    EXPECT_FALSE(m.StatusPanel(2)->Error());
    // The status window keeps its place where the main window keeps the
    // settings, though that file was named after the windows were made.
    EXPECT_TRUE(platform::TIniFile(ini).ValueExists("compilestatus", "left"));
    SavePicture(m, "main-window-compiled.png");

    // Like an error, it gives way to the file name when the caret moves.
    m.Pages().Editor(0).SetCaretPos(2, 1);
    Settle();
    EXPECT_EQ(m.StatusPanel(2)->Text(), QString::fromStdString(source));
    EXPECT_EQ(CompileResultText("/w/a.c", {}), "a.c: Compilation complete.");
}

TEST_F(CompileRoad, TheOutputWindowJumpsFromItsRowsAndOffersHelpOnAMessage) {
    Script("blink", "warning||7|1|4|203|Unused variable\nerror||20|5|8|71|Undefined identifier\n");
    // Multi-Lines with warnings: the error word's bit 14 shows the Output
    // window and jumps from its list.
    WriteText(ini,
              "[fileformats]\r\nstayupne=0\r\nerror=2\r\nallwarnings=1\r\n"
              "[compiler]\r\nindex=1\r\n");
    Tfqelmain& m = Show(source);
    Compile(m);
    editor::TOutputForm& out = m.OutputWindow();
    EXPECT_EQ(Logged(Log("blink"), "ErrorFormat"), std::vector<std::string>{"0x4000"});
    ASSERT_TRUE(m.DockingLib().IsDockFormVisible(out));
    EXPECT_EQ(out.ShownTab(), 0);
    EXPECT_TRUE(out.ErrorList()->isVisible());
    EXPECT_FALSE(out.FindResultsList()->isVisible());
    auto& editor = m.Pages().Editor(0);
    EXPECT_EQ(editor.SelStart(), (editor::TTextPos{20, 5}));
    EXPECT_EQ(editor.SelEnd(), (editor::TTextPos{20, 8}));
    EXPECT_EQ(editor.TopLine(), 10);

    // A double-click on the warning's row goes to its line.
    editor.SetCaretPos(1, 1);
    QListWidget* list = out.ErrorList();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                       list->visualItemRect(list->item(0)).center());
    Settle();
    EXPECT_EQ(editor.SelStart(), (editor::TTextPos{7, 1}));
    EXPECT_EQ(editor.SelEnd(), (editor::TTextPos{7, 4}));
    SavePicture(out, "output-window.png");

    // Help on the error's message: topic 1071 of the compiler's help.
    WriteText(base.Folders().compilerDir / "zuvc.hlp", "");
    qelhelp::SetHelpFile("zuvc");
    THelpRecorder help;
    qelhelp::SetHelpViewer(&help);
    QMenu* popup = out.PopupMenu();
    QAction* helpItem = popup->findChild<QAction*>("Helponthismessage1");
    ASSERT_NE(helpItem, nullptr);
    EXPECT_EQ(helpItem->text(), "Help on this message");
    helpItem->trigger();
    EXPECT_TRUE(help.urls.empty()) << "the warning's row names no error";
    list->setCurrentRow(1);
    helpItem->trigger();
    qelhelp::SetHelpViewer(nullptr);
    EXPECT_EQ(help.urls,
              std::vector<std::string>{
                  "file://" + (base.Folders().compilerDir / "zuvc.hlp").string() + "#1071"});

    // The Find tab shows the find list; a result opens its own file.
    const std::string other = File("my notes.h", "#define A 1\r\n#define LED 2\r\n");
    out.FindResults().AddResult("... \"my notes.h\" Line 2(9,12): #define LED 2", other);
    QTabBar* tabs = out.TabSet();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    Settle();
    EXPECT_EQ(out.ShownTab(), 1);
    EXPECT_TRUE(out.FindResultsList()->isVisible());
    EXPECT_FALSE(out.ErrorList()->isVisible());
    QListWidget* found = out.FindResultsList();
    QTest::mouseDClick(found->viewport(), Qt::LeftButton, {},
                       found->visualItemRect(found->item(0)).center());
    Settle();
    const int page = m.Model().PageOfFile(other);
    ASSERT_GE(page, 0);
    EXPECT_EQ(m.Pages().ActivePage(), page);
    EXPECT_EQ(m.Pages().Editor(page).SelStart(), (editor::TTextPos{2, 9}));
    EXPECT_EQ(m.Pages().Editor(page).SelEnd(), (editor::TTextPos{2, 12}));
    SavePicture(out, "output-window-find.png");
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

// A project opened at start (a file manager's Open, "qel blink.pjt")
// compiles with the compiler its options name, whichever was selected when
// the IDE last closed; the one last selected serves a project naming none,
// and a source opened alone.
TEST_F(CompileRoad, AProjectOpenedAtStartCompilesWithItsOwnCompiler) {
    const struct {
        const char* options;  // the project's OptionString; nullptr: a source alone
        int saved;            // [compiler] index when the IDE last closed
        const char* engine;
        int selected;
    } cases[] = {
        {"+FH", 0, "ferix", 1},     {"+FM", 1, "calvo", 0}, {"+FH", 1, "ferix", 1},
        {"", 0, "calvo", 0},        {"+FZ", 1, "ferix", 1}, {nullptr, 0, "calvo", 0},
        {"+y9 +fh", 0, "ferix", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.options ? c.options : "(source)") + " after index " +
                     std::to_string(c.saved));
        app.reset();
        fs::remove(Log("blink"));
        WriteText(ini, "[fileformats]\r\nstayupne=0\r\n[compiler]\r\nindex=" +
                           std::to_string(c.saved) + "\r\n");
        std::string start = source;
        if (c.options != nullptr) {
            start = File("blink.pjt", "[Target Data]\r\nFileList=blink.c\r\nOptionString=" +
                                          std::string(c.options) +
                                          "\r\n[Units]\r\nCount=1\r\n1=blink.c (main)\r\n");
        }
        Tfqelmain& m = Show(start);
        EXPECT_EQ(m.CompilerSelector()->currentIndex(), c.selected);
        Compile(m);
        EXPECT_EQ(Logged(Log("blink"), "engine"), std::vector<std::string>{c.engine});
        EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
    }
}

// Every road that makes a project current, a row each, reading the engine
// that compiled it in qel (F9 right after the road) and, for a project
// with a project file, in zuvc (BUILD=). The compiler last selected is
// Ulvan's, which no row's project names: a road that chose no compiler
// shows it.
enum TRoad {
    kStartPjt,  // qel x.pjt
    kStartC,    // qel x.c, x.pjt beside it
    kOpenAfterCloseAll,
    kRecall,  // Options > Recall Open Files at the next start
    kProjectOpen,
    kReopen,
    kMakeFileProject,
    kPicWizard,
    kSxWizard,
    kManualCreate,
};
struct TRoadRow {
    const char* what;
    TRoad road;
    const char* family;  // the project's letter, or the device a new project is for
    const char* engine;
    // A wizard's: the letter of an older project of the same name it writes
    // over, which the user agrees to replace; nullptr, a folder of its own.
    const char* older = nullptr;
};
const TRoadRow kRoads[] = {
    {"qel x.pjt", kStartPjt, "D", "klym"},
    {"qel x.c", kStartC, "H", "ferix"},
    {"File Open x.c after Close All", kOpenAfterCloseAll, "B", "brisa"},
    {"Recall Open Files", kRecall, "M", "calvo"},
    {"Project Open", kProjectOpen, "S", "nimbo"},
    {"Project Reopen", kReopen, "D", "klym"},
    {"Make file project", kMakeFileProject, "H", "ferix"},
    {"PIC Wizard 12-bit", kPicWizard, "PIC10F200", "brisa"},
    {"PIC Wizard 14-bit", kPicWizard, "PIC16F877A", "calvo"},
    {"PIC Wizard PIC18", kPicWizard, "PIC18F452", "ferix"},
    {"PIC Wizard dsPIC30", kPicWizard, "DSPIC30F2010", "klym"},
    {"PIC Wizard dsPIC33", kPicWizard, "DSPIC33FJ128GP7", "klym"},
    {"PIC Wizard PIC24", kPicWizard, "PIC24FJ64GA002", "klym"},
    {"SX Wizard", kSxWizard, "SX28AC", "nimbo"},
    {"PIC Wizard 14-bit over a PIC18 project", kPicWizard, "PIC16F877A", "calvo", "H"},
    {"PIC Wizard PIC18 over a 14-bit project", kPicWizard, "PIC18F452", "ferix", "M"},
    {"SX Wizard over a PIC18 project", kSxWizard, "SX28AC", "nimbo", "H"},
    {"Manual Create 12-bit", kManualCreate, "PIC10F200", "brisa"},
    {"Manual Create 14-bit", kManualCreate, "PIC16F877A", "calvo"},
    {"Manual Create PIC18", kManualCreate, "PIC18F452", "ferix"},
    {"Manual Create SX", kManualCreate, "SX28AC", "nimbo"},
};

void PrintTo(const TRoadRow& row, std::ostream* out) { *out << row.what << ", " << row.family; }

class ProjectRoads : public CompileRoad, public ::testing::WithParamInterface<TRoadRow> {
 protected:
    ProjectRoads() {
        for (const char* engine : {"brisa", "klym", "nimbo", "ulvan"}) base.InstallEngine(engine);
        const fs::path built(QEL_TEST_BASE);
        fs::create_directories(base.Dir() / "utils");
        for (const char* file : {"devices.dat", "drivers.dat"})
            fs::copy_file(built / "utils" / file, base.Dir() / "utils" / file);
        for (const char* file : {"DEFAULT.PJT", "fuses.txt", "ints.txt", "QEL.HT"})
            fs::copy_file(built / "zorvu" / file, base.Folders().compilerDir / file);
        pc_dirs::ResetForTest((base.Dir() / "ide" / "qel").string());
    }
    ~ProjectRoads() override {
        app.reset();
        pc_dirs::ResetForTest("");
    }
    static constexpr const char* kSettings =
        "[fileformats]\r\nstayupne=0\r\n[compiler]\r\nindex=3\r\n";
};

TEST_P(ProjectRoads, CompilesTheProjectWithItsFamilysCompiler) {
    const TRoadRow& r = GetParam();
    WriteText(ini, kSettings);
    // The project p, whose options name the row's letter, in a folder of its own.
    const fs::path folder = work / "p";
    const fs::path pjt = folder / "p.pjt", main = folder / "p.c";
    WriteText(main, "int v;\r\n");
    WriteText(pjt, "[Target Data]\r\nFileList=p.c\r\nOptionString=+F" + std::string(r.family) +
                       "\r\n[Units]\r\nCount=1\r\n1=p.c (main)\r\n");
    const std::string other = File("other.c", "int o;\r\n");
    Tfqelmain* m = nullptr;
    switch (r.road) {
        case kStartPjt:
            m = &Show(pjt.string());
            break;
        case kStartC:
            m = &Show(main.string());
            break;
        case kOpenAfterCloseAll:
            m = &Show(other);
            m->ActionNamed("CloseAll1")->trigger();
            ui.AnswerFile(main.string(), 1);
            m->ActionNamed("Open1")->trigger();
            break;
        case kRecall:
            WriteText(ini, std::string(kSettings) +
                               "[editoptions]\r\nrecall=1\r\n[openfiles]\r\ncount=2\r\nf1=" +
                               other + "\r\nf2=" + main.string() +
                               "\r\nprojectfile=" + (folder / "p").string() + "\r\n");
            m = &Show();
            break;
        case kProjectOpen:
            m = &Show();
            ui.AnswerFile(pjt.string(), 6);
            m->ActionNamed("ActionProjectOpen")->trigger();
            break;
        case kReopen: {
            WriteText(ini,
                      std::string(kSettings) + "[MRUP]\r\ncount=1\r\n0=" + pjt.string() + "\r\n");
            m = &Show();
            auto* reopen = m->menuBar()->findChild<QMenu*>("ReopenProject1");
            ASSERT_NE(reopen, nullptr);
            ASSERT_FALSE(reopen->actions().isEmpty());
            reopen->actions().at(0)->trigger();
            break;
        }
        case kMakeFileProject:
            m = &Show(other);
            ASSERT_GE(m->Model().doopenbyext(main.string(), false), 0);
            m->ActionNamed("Makefileproject1")->trigger();
            break;
        case kPicWizard:
        case kSxWizard:
            if (r.older == nullptr) {
                fs::remove_all(folder);
                fs::create_directories(folder);
            } else {
                // An older project p of another part, with units and folders
                // of its own; the user agrees to replace it.
                WriteText(pjt, "[Target Data]\r\nFileList=p.c\r\nOptionString=+F" +
                                   std::string(r.older) +
                                   " +Y9\r\n[PROJECT]\r\nProcessor=0x452F\r\n[Units]\r\n"
                                   "Count=1\r\n1=p.c (main)\r\n[Directories]\r\nInclude=mine\r\n");
            }
            m = &Show();
            ui.AnswerFile((folder / "p").string());
            if (r.older != nullptr) ui.Answer(platform::ui::qrYes);
            if (r.road == kPicWizard) {
                shelltest::OnModal<wizards::Tfqelwizard>([&](wizards::Tfqelwizard& form) {
                    auto* device = form.findChild<QComboBox*>("NP_DEVICE");
                    device->setCurrentIndex(device->findText(r.family));
                    ASSERT_EQ(device->currentText(), r.family);
                    emit device->activated(device->currentIndex());
                    QTest::mouseClick(form.OKBtn(), Qt::LeftButton);
                });
                m->ActionNamed("wizardaction")->trigger();
            } else {
                shelltest::OnModal<wizards::Tfqelsxwiz>([](wizards::Tfqelsxwiz& form) {
                    QTest::mouseClick(form.OKBtn(), Qt::LeftButton);
                });
                m->ActionNamed("sxwizardaction")->trigger();
            }
            break;
        case kManualCreate:
            fs::remove_all(folder);
            fs::create_directories(folder);
            m = &Show();
            shelltest::OnModal<Tfqelmnew>([&](Tfqelmnew& form) {
                form.MainFile()->setText(QString::fromStdString(main.string()));
                form.Target()->setEditText(r.family);
                QTest::mouseClick(form.Button("BitBtn1"), Qt::LeftButton);
            });
            ui.Answer(platform::ui::qrYes);  // the main file is made
            m->ActionNamed("Action20")->trigger();
            break;
    }
    Settle();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->Model().ProjectBasePath(), (folder / "p").string()) << ui.HistoryText();
    const fs::path log = folder / "p.enginelog";
    WriteText(folder / "p.engine", "");  // the stand-in's script: a clean compile
    Compile(*m);
    EXPECT_EQ(Logged(log, "engine"), std::vector<std::string>{r.engine}) << ui.HistoryText();
    // zuvc builds the project file the road left with the same compiler.
    if (fs::exists(pjt)) {
        fs::remove(folder / "p.sym");
        const auto run = qeltest::RunProgram(
            {(fs::path(QEL_TEST_BASE) / "zuvc" / "zuvc").string(), "+ST", "BUILD=p.pjt"}, folder);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Logged(log, "engine"), (std::vector<std::string>{r.engine, r.engine})) << run.err;
    } else {
        EXPECT_EQ(r.road, kSxWizard) << "only the SX Wizard makes no project file";
    }
    if (r.older != nullptr) {
        // The older project names the new part and its compiler, and keeps
        // its own lines; the question named it.
        const platform::TIniFile project(pjt);
        pc_chipr::TDeviceRecord part;
        ASSERT_TRUE(pc_chipr::FindDevice(r.family, part));
        char id[8];
        std::snprintf(id, sizeof id, "0x%04X", part.MplabId());
        EXPECT_EQ(project.ReadString("PROJECT", "Processor", ""), id);
        EXPECT_EQ(project.ReadString("Target Data", "OptionString", "").substr(3), " +Y9");
        EXPECT_EQ(project.ReadString("Units", "1", ""), "p.c (main)");
        EXPECT_EQ(project.ReadString("Directories", "Include", ""), "mine");
        ASSERT_EQ(ui.History().size(), 1u) << ui.HistoryText();
        EXPECT_EQ(ui.History()[0].text, main.string() + "\n" + pjt.string() +
                                            "\nalready exists. Do you want to replace it?");
        return;
    }
    // Manual Create asks whether to make the main file; nothing else asks.
    EXPECT_EQ(ui.History().size(), r.road == kManualCreate ? 1u : 0u) << ui.HistoryText();
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, ProjectRoads, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<TRoadRow>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c != '\0'; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// A project whose compiler is not installed (compilers are sold apart):
// the selector shows none, F9 says so as zuvc does and compiles nothing;
// the compiler the user then picks compiles it, and a source opened alone
// compiles with the one selected before, also at the next start.
TEST_F(CompileRoad, AProjectWhoseCompilerIsNotInstalledIsToldAndNothingIsCompiled) {
    const std::string pjt = File("blink.pjt",
                                 "[Target Data]\r\nFileList=blink.c\r\nOptionString=+FD\r\n"
                                 "[Units]\r\nCount=1\r\n1=blink.c (main)\r\n");
    const std::string alone = File("alone.c", "int a;\r\n");
    const std::string missing =
        "Error: The selected compiler: \"Klym\" is not installed on this PC";
    for (const std::string& start : {pjt, source}) {
        SCOPED_TRACE(start);
        app.reset();
        fs::remove(Log("blink"));
        WriteText(ini, "[fileformats]\r\nstayupne=0\r\n[compiler]\r\nindex=1\r\n");
        Tfqelmain& m = Show(start);
        EXPECT_EQ(m.CompilerSelector()->currentIndex(), -1) << "none is selected";
        Compile(m);
        EXPECT_FALSE(fs::exists(Log("blink"))) << "an engine ran";
        EXPECT_EQ(Rows(m), std::vector<std::string>{missing});
        EXPECT_EQ(m.StatusPanel(2)->Text(), QString::fromStdString(missing));
        EXPECT_TRUE(m.StatusPanel(2)->Error());
        EXPECT_EQ(ReadText(work / "blink.err"), missing + "\r\n");
        SavePicture(m, "compiler-not-installed.png");

        // Another project, and a source alone: the compiler selected before.
        m.Model().CloseAll1Click();
        ASSERT_GE(m.Model().doopenfile(alone, 'R'), 0);
        EXPECT_EQ(m.CompilerSelector()->currentIndex(), 1);
        Compile(m);
        EXPECT_EQ(Logged(Log("alone"), "engine"), std::vector<std::string>{"ferix"});
        m.Model().CloseAll1Click();
        const int page =
            start == pjt ? m.Model().doopenproject(pjt) : m.Model().doopenfile(source, 'R');
        ASSERT_GE(page, 0);
        EXPECT_EQ(m.CompilerSelector()->currentIndex(), -1);
        // Closed now, the selection kept is the user's, not the blank.
        m.close();
        Settle();
        EXPECT_EQ(platform::TIniFile(ini).ReadInteger("compiler", "index", -9), 1);
        fs::remove(Log("alone"));
    }

    // The user picks a compiler: it compiles the project.
    app.reset();
    Tfqelmain& m = Show(pjt);
    m.CompilerSelector()->setCurrentIndex(0);
    emit m.CompilerSelector()->activated(0);
    Compile(m);
    EXPECT_EQ(Logged(Log("blink"), "engine"), std::vector<std::string>{"calvo"});
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

TEST_F(CompileRoad, TryFollowsTheNamedCompilerButNotTheCurrentOne) {
    Script("blink", "try Calvo\n");
    Tfqelmain& m = Show(source);
    Compile(m);
    EXPECT_EQ(Logged(Log("blink"), "engine"), (std::vector<std::string>{"ferix", "calvo"}));
    EXPECT_EQ(m.Model().CompilerIndex(), 0) << "the named compiler stays selected";
    EXPECT_EQ(m.CompilerSelector()->currentIndex(), 0);
    ASSERT_FALSE(Rows(m).empty());
    EXPECT_EQ(Rows(m).front(), "*** This program is for another compiler - Try Calvo");

    // The current compiler named: no second compile.
    Compile(m);
    EXPECT_EQ(Logged(Log("blink"), "engine"),
              (std::vector<std::string>{"ferix", "calvo", "calvo"}));
    EXPECT_TRUE(m.ActionNamed("ActionCompile")->isEnabled());
}

TEST_F(CompileRoad, EnginesThatNameEachOtherAreEachTriedOnce) {
    Script("blink", "tryfrom ferix Calvo\ntryfrom calvo Ferix\n");
    Tfqelmain& m = Show(source);
    Compile(m);
    EXPECT_EQ(Logged(Log("blink"), "engine"), (std::vector<std::string>{"ferix", "calvo"}));
    EXPECT_EQ(Rows(m).front(), "*** This program is for another compiler - Try Ferix");
    EXPECT_TRUE(m.ActionNamed("ActionCompile")->isEnabled());
}

TEST_F(CompileRoad, AMissingErrorFileIsReportedAndThePagesAndCompileComeBack) {
    // The listing of an earlier compile, named by its symbol file, is open.
    const std::string listing = File("blink.lst", "a listing\r\n");
    File("blink.sym", "Project Files:\r\n    " + source + "\r\n\r\nOutput Files:\r\n" +
                          "   Listing:       " + listing + "\r\n\r\n");
    // An engine that writes no error file at all.
    base.InstallEngine("ferix", QEL_ENGINE_SILENT);
    Tfqelmain& m = Show(source);
    const int page = m.Model().doopenbyext(listing, false);
    ASSERT_GE(page, 0);
    m.Pages().SetActivePage(0);
    Compile(m);
    const std::string failure = "The compiler did not write its error file " +
                                (work / "blink.err").string() + ": it is not there";
    ASSERT_EQ(ui.History().size(), 1u) << ui.HistoryText();
    EXPECT_EQ(ui.History()[0].text, failure);
    EXPECT_TRUE(m.ActionNamed("ActionCompile")->isEnabled());
    EXPECT_TRUE(m.Pages().Editor(page).IsOpen()) << "the released page has its file again";
    EXPECT_EQ(m.Pages().Editor(page).Line(1), "a listing");
    EXPECT_EQ(Rows(m), std::vector<std::string>{"Error: " + failure});
}

// An engine that leaves an old error file far larger than one can be: it
// is not read, the compile comes back with the reason, and the file says
// this compile's result.
TEST_F(CompileRoad, AnErrorFileFarLargerThanItsKindIsRefusedUnread) {
    const fs::path err = work / "blink.err";
    qeltest::MakeSparseFile(err);
    base.InstallEngine("ferix", QEL_ENGINE_SILENT);
    Tfqelmain& m = Show(source);
    Compile(m);
    const std::string failure = "The compiler did not write its error file " + err.string() +
                                ": it is as an earlier compile left it";
    ASSERT_EQ(ui.History().size(), 1u) << ui.HistoryText();
    EXPECT_EQ(ui.History()[0].text, failure);
    EXPECT_TRUE(m.ActionNamed("ActionCompile")->isEnabled());
    EXPECT_EQ(ReadText(err), "Error: " + failure + "\r\n");
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(uint64_t(usage.ru_maxrss) * 1024, qeltest::kRefusalPeakBytes);
}

// F9 on a disk that fills while the engine writes, as a file-size limit
// makes it: the box, the Output window and the status bar name the file and
// the reason, the compile takes no success road (the project is given no
// processor) and leaves no output; with room a build compiles again and
// succeeds.
TEST_F(CompileRoad, F9WhoseWritesFailPartwayIsNoSuccess) {
    std::string script = "processor 0x877A\n";
    for (int i = 0; i < 20; ++i)
        script += "project /include/a-header-of-the-project-" + std::to_string(i) + ".h\n";
    Script("blink", script);
    const std::string pjt = File("blink.pjt", "[Units]\r\nCount=1\r\n1=blink.c (main)\r\n");
    Tfqelmain& m = Show(source);
    QWidget* editor = m.Notebook().EditorWindow(0);
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    {
        const qeltest::TFileSizeLimit limit(512);
        QTest::keyClick(editor, Qt::Key_F9);
        Settle();
    }
    const std::string failure =
        "Unable to write to " + (work / "blink.sym").string() + ": File too large";
    ASSERT_EQ(ui.History().size(), 1u) << ui.HistoryText();
    EXPECT_EQ(ui.History()[0].text, failure);
    ASSERT_FALSE(Rows(m).empty());
    // The row stands above the summary, which counts it.
    EXPECT_EQ(Rows(m).back(), "      1 Errors,  0 Warnings.");
    const int selected = m.OutputWindow().Errors().Selected();
    ASSERT_GE(selected, 0);
    EXPECT_EQ(Rows(m)[static_cast<size_t>(selected)], "Error: " + failure);
    EXPECT_EQ(m.StatusPanel(2)->Text(), QString::fromStdString(failure));
    EXPECT_TRUE(m.StatusPanel(2)->Error());
    // What the compile cut short went with it: the next build compiles again.
    EXPECT_FALSE(fs::exists(work / "blink.sym"));
    EXPECT_FALSE(fs::exists(work / "blink.hex"));
    EXPECT_EQ(ReadText(pjt).find("Processor"), std::string::npos) << ReadText(pjt);
    EXPECT_TRUE(m.ActionNamed("ActionCompile")->isEnabled());
    SavePicture(m, "compile-write-failed.png");

    // The status window was the active one meanwhile.
    ui.ClearHistory();
    m.activateWindow();
    Settle();
    editor->setFocus();
    // The build takes nothing the failed compile left for current.
    QTest::keyClick(editor, Qt::Key_F9, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(Logged(Log("blink"), "engine").size(), 2u) << "Ctrl+F9 compiled again";
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
    EXPECT_FALSE(m.StatusPanel(2)->Error());
    EXPECT_NE(ReadText(pjt).find("Processor=0x877A"), std::string::npos) << ReadText(pjt);
}

// A page whose save is refused (a read-only file, a full disk): F9 and
// Ctrl+F9 compile nothing, since the engine reads the file, not the page.
// The box names the file and the reason; the status bar and the Output
// window say that nothing was compiled, never the last compile's
// "0 Errors"; the program and the project stay as they were.
TEST_F(CompileRoad, ACompileAfterARefusedSaveCompilesNothing) {
    Script("blink", "processor 0x877A\n");
    const std::string pjt = File("blink.pjt", "[Units]\r\nCount=1\r\n1=" + source + " (main)\r\n");
    WriteText(ini, "[fileformats]\r\nstayupne=0\r\nerror=2\r\n[compiler]\r\nindex=1\r\n");
    Tfqelmain& m = Show(source);
    QWidget* editor = m.Notebook().EditorWindow(0);
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_F9);
    Settle();
    ASSERT_EQ(Logged(Log("blink"), "engine").size(), 1u);
    const std::string hex = ReadText(work / "blink.hex");
    const std::string pjtText = ReadText(pjt);
    const std::string notCompiled = "Not compiled: blink.c could not be saved";
    const struct {
        const char* what;
        rlim_t limit;   // RLIM_INFINITY: none
        bool readOnly;  // the source's own write permission gone
        std::string why;
    } ways[] = {
        {"a read-only file", RLIM_INFINITY, true, "the file is read-only"},
        {"a full disk", 16, false, "File too large"},
    };
    const struct {
        const char* what;
        QKeyCombination key;
    } roads[] = {{"F9", Qt::Key_F9}, {"a build", Qt::CTRL | Qt::Key_F9}};
    for (const auto& way : ways) {
        for (const auto& road : roads) {
            SCOPED_TRACE(std::string(way.what) + ", " + road.what);
            if (way.readOnly) fs::permissions(source, fs::perms(0444));
            // The status window was the active one meanwhile.
            m.activateWindow();
            Settle();
            editor->setFocus();
            QTest::keyClicks(editor, "x");
            ASSERT_TRUE(m.Pages().Editor(0).Modified());
            ui.ClearHistory();
            {
                const qeltest::TFileSizeLimit limit(way.limit);
                QTest::keyClick(editor, road.key.key(), road.key.keyboardModifiers());
                Settle();
            }
            fs::permissions(source, fs::perms(0644));
            ASSERT_EQ(ui.History().size(), 1u) << ui.HistoryText();
            EXPECT_NE(ui.History()[0].text.find(source), std::string::npos) << ui.History()[0].text;
            EXPECT_NE(ui.History()[0].text.find(way.why), std::string::npos)
                << ui.History()[0].text;
            EXPECT_EQ(Logged(Log("blink"), "engine").size(), 1u) << "the engine ran";
            EXPECT_EQ(m.StatusPanel(2)->Text(), QString::fromStdString(notCompiled));
            EXPECT_TRUE(m.StatusPanel(2)->Error());
            EXPECT_EQ(Rows(m), std::vector<std::string>{"Error: " + notCompiled});
            EXPECT_EQ(ReadText(work / "blink.hex"), hex);
            EXPECT_EQ(ReadText(pjt), pjtText);
            EXPECT_TRUE(m.Pages().Editor(0).Modified()) << "the typed text stays in the page";
            EXPECT_TRUE(m.ActionNamed("ActionCompile")->isEnabled());
        }
    }
    SavePicture(m, "compile-unsaved.png");
    // With room the page is saved and compiled.
    ui.ClearHistory();
    m.activateWindow();
    Settle();
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_F9);
    Settle();
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
    EXPECT_EQ(Logged(Log("blink"), "engine").size(), 2u);
    EXPECT_FALSE(m.Pages().Editor(0).Modified());
    EXPECT_NE(ReadText(source).find("xxxx"), std::string::npos);
    EXPECT_FALSE(m.StatusPanel(2)->Error());
}

// F9 and a build refused before the engine (a folder where the program
// goes): the box, the Output window's row and the red status bar name the
// file and the reason, and a build's error file tells this run's refusal.
TEST_F(CompileRoad, ARefusedCompileOrBuildSaysWhyEverywhere) {
    Script("blink", "");
    File("blink.pjt", "[Units]\r\nCount=1\r\n1=" + source + " (main)\r\n");
    fs::create_directories(work / "blink.hex");
    const std::string why = "The compiler cannot write its output file " +
                            (work / "blink.hex").string() + ": Is a directory";
    // Multi-Lines: the Output window shows the rows of a compile.
    WriteText(ini, "[fileformats]\r\nstayupne=0\r\nerror=2\r\n[compiler]\r\nindex=1\r\n");
    Tfqelmain& m = Show(source);
    QWidget* editor = m.Notebook().EditorWindow(0);
    ASSERT_NE(editor, nullptr);
    const struct {
        const char* what;
        QKeyCombination key;
    } roads[] = {{"F9", Qt::Key_F9}, {"a build", Qt::CTRL | Qt::Key_F9}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.what);
        ui.ClearHistory();
        WriteText(work / "blink.err", "      0 Errors,  0 Warnings.\r\n");
        editor->setFocus();
        QTest::keyClick(editor, road.key.key(), road.key.keyboardModifiers());
        Settle();
        ASSERT_EQ(ui.History().size(), 1u) << ui.HistoryText();
        EXPECT_EQ(ui.History()[0].text, why);
        EXPECT_EQ(Rows(m), std::vector<std::string>{"Error: " + why});
        EXPECT_TRUE(m.DockingLib().IsDockFormVisible(m.OutputWindow()));
        EXPECT_EQ(m.StatusPanel(2)->Text(), QString::fromStdString(why));
        EXPECT_TRUE(m.StatusPanel(2)->Error());
        EXPECT_EQ(ReadText(work / "blink.err"), "Error: " + why + "\r\n");
        EXPECT_TRUE(m.ActionNamed("ActionCompile")->isEnabled());
    }
    EXPECT_FALSE(fs::exists(Log("blink"))) << "the engine ran";
    SavePicture(m, "compile-refused.png");
}

// A build that finds the program up to date compiles nothing: it keeps the
// project's processor (it read none), and its error file, the Output window
// and the status bar tell this run's success.
TEST_F(CompileRoad, ABuildWithNothingToCompileSaysSoAndKeepsTheProject) {
    Script("blink", "processor 0x877A\n");
    const std::string project =
        "[PROJECT]\r\nProcessor=0x877A\r\n[Units]\r\nCount=1\r\n1=" + source + " (main)\r\n";
    File("blink.pjt", project);
    WriteText(ini, "[fileformats]\r\nstayupne=0\r\nerror=2\r\n[compiler]\r\nindex=1\r\n");
    Show(source);
    QTest::keyClick(app->Main().Notebook().EditorWindow(0), Qt::Key_F9, Qt::ControlModifier);
    Settle();
    ASSERT_EQ(Logged(Log("blink"), "engine").size(), 1u);
    const std::string pjtText = ReadText(work / "blink.pjt");

    // A new session, which has compiled nothing yet.
    app.reset();
    Tfqelmain& m = Show(source);
    const std::vector<std::string> rows = {"All files are up to date: nothing needed compiling.",
                                           "      0 Errors,  0 Warnings."};
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        WriteText(work / "blink.err", "Error: an old run's failure\r\n");
        QWidget* editor = m.Notebook().EditorWindow(0);
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_F9, Qt::ControlModifier);
        Settle();
        EXPECT_EQ(Logged(Log("blink"), "engine").size(), 1u) << "nothing was out of date";
        EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
        EXPECT_EQ(ReadText(work / "blink.pjt"), pjtText);
        EXPECT_EQ(ReadText(work / "blink.err"), rows[0] + "\r\n" + rows[1] + "\r\n");
        EXPECT_EQ(Rows(m), rows);
        EXPECT_TRUE(m.DockingLib().IsDockFormVisible(m.OutputWindow()));
        EXPECT_EQ(m.StatusPanel(2)->Text(), QString::fromStdString("blink.pjt: " + rows[0]));
        EXPECT_FALSE(m.StatusPanel(2)->Error());
        EXPECT_TRUE(m.ActionNamed("ActionCompile")->isEnabled());
    }
    SavePicture(m, "build-up-to-date.png");
}

TEST_F(CompileRoad, AListPageIsReleasedForTheCompileAndShowsTheNewListAfterwards) {
    Script("blink", "");
    Tfqelmain& m = Show(source);
    Compile(m);
    const std::string listing = (work / "blink.lst").string();
    const std::string fresh = ReadText(listing);
    WriteText(listing, "an old listing\r\n");
    const int page = m.Model().doopenbyext(listing, false);
    ASSERT_EQ(m.Pages().Editor(page).Line(1), "an old listing");
    m.Pages().SetActivePage(0);
    Compile(m);
    EXPECT_EQ(m.Pages().Editor(page).Text(), fresh);
    EXPECT_TRUE(m.Pages().Editor(page).ReadOnly()) << "the page stays what it was";
    m.Model().qelactivated();
    EXPECT_TRUE(ui.History().empty())
        << "the page knows its file's new stamp: " << ui.HistoryText();
}

TEST_F(CompileRoad, NoMainFileOrNoCompilerPositionsNothing) {
    Tfqelmain& m = Show();
    m.Model().Compile1Click();
    EXPECT_FALSE(fs::exists(Log("blink"))) << "no main file is known: nothing happens";

    Script("blink", "");
    m.Model().doopenbyext(source, false);
    m.Model().SetCompilerIndex(-1);
    auto& editor = m.Pages().Editor(0);
    editor.SetCaretPos(3, 2);
    Compile(m);
    const std::string row = "Error: The selected compiler: \"\" is not installed on this PC";
    EXPECT_EQ(Rows(m), std::vector<std::string>{row});
    EXPECT_EQ(m.OutputWindow().Errors().Selected(), 0);
    EXPECT_EQ(editor.CaretPos(), (editor::TTextPos{3, 2})) << "no place to go to";
    EXPECT_FALSE(editor.HasSelection());
    EXPECT_EQ(m.StatusPanel(2)->Text(), QString::fromStdString(row));
    EXPECT_TRUE(m.StatusPanel(2)->Error());
    EXPECT_TRUE(m.ActionNamed("ActionCompile")->isEnabled());
}

// qel's Build judges the project by every setting its last compile was
// asked, held in one table: each row changes a setting as the user changes
// it and builds with Ctrl+F9 (the project is compiled again, every output
// the build asks for is there and new), then with Compile > Build (up to
// date: nothing compiled, and the status bar says so). The rows run in
// order on the example project, opened as blink.c with its project beside.
class BuildSettingsRoad : public CompileRoad {
 protected:
    struct Row {
        Row(std::string w, std::function<void()> c, bool again = true)
            : why(std::move(w)), change(std::move(c)), compiles(again) {}
        std::string why;
        std::function<void()> change;
        bool compiles;
    };

    BuildSettingsRoad() {
        fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work,
                 fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    }

    // The outputs the build asks for: the stand-in writes a debug file for
    // standard and expanded COD and COFF.
    std::vector<std::string> Asked() {
        std::vector<std::string> files{"blink.hex", "blink.lst", "blink.sym", "blink.made"};
        const int format = Options().debug_format;
        if (format == 1 || format == 3) files.push_back("blink.cod");
        if (format == 4) files.push_back("blink.cof");
        if (Options().keeptre) files.push_back("blink.tre");
        if (Options().keepsta) files.push_back("blink.sta");
        return files;
    }

    void Check(Tfqelmain& m, const std::vector<Row>& rows) {
        const auto compiles = [&] { return Logged(Log("blink"), "engine").size(); };
        const std::string upToDate =
            "blink.pjt: All files are up to date: nothing needed compiling.";
        for (const Row& row : rows) {
            SCOPED_TRACE(row.why);
            row.change();
            std::map<std::string, fs::file_time_type> before;
            for (const auto& file : Asked())
                if (fs::exists(work / file)) before[file] = fs::last_write_time(work / file);
            const size_t was = compiles();
            // Ctrl+F9 in the editor; the compile status window was the
            // active one after a compile.
            m.activateWindow();
            Settle();
            QWidget* editor = m.Notebook().EditorWindow(0);
            ASSERT_NE(editor, nullptr);
            editor->setFocus();
            QTest::keyClick(editor, Qt::Key_F9, Qt::ControlModifier);
            Settle();
            ASSERT_TRUE(ui.History().empty()) << ui.HistoryText();
            EXPECT_EQ(compiles(), was + (row.compiles ? 1 : 0));
            EXPECT_EQ(m.StatusPanel(2)->Text().toStdString() == upToDate, !row.compiles)
                << m.StatusPanel(2)->Text().toStdString();
            EXPECT_FALSE(m.StatusPanel(2)->Error()) << m.StatusPanel(2)->Text().toStdString();
            for (const auto& file : Asked()) {
                ASSERT_TRUE(fs::exists(work / file)) << file;
                if (row.compiles && before.count(file)) {
                    EXPECT_GT(fs::last_write_time(work / file), before[file]) << file << " is old";
                }
            }
            // Compile > Build: nothing to compile.
            m.ActionNamed("buildall")->trigger();
            Settle();
            EXPECT_EQ(compiles(), was + (row.compiles ? 1 : 0)) << "compiled on the second build";
            EXPECT_EQ(m.StatusPanel(2)->Text().toStdString(), upToDate);
            // What was asked reached the engine.
            const std::vector<std::string> bits = Logged(Log("blink"), "OptionBits");
            ASSERT_FALSE(bits.empty());
            EXPECT_EQ((std::stoul(bits.back(), nullptr, 16) & 0x40u) != 0, m.Model().forceicd);
        }
    }
};

// Options > File Formats' debug file, each kind to each other: None,
// Standard .COD, ATD .MAP, Expanded .COD, COFF.
TEST_F(BuildSettingsRoad, EveryDebugFileKindToEachOtherIsCompiledAgain) {
    Tfqelmain& m = Show(source);
    const char* const kinds[] = {"None", "Standard .COD", "ATD .MAP", "Expanded .COD", "COFF"};
    const std::vector<int> walk = qeltest::EveryOrderedPair(5);
    std::vector<Row> rows{{"the first build, no debug file", [&] { Options().debug_format = 0; }}};
    for (size_t i = 1; i < walk.size(); ++i) {
        const int to = walk[i];
        rows.push_back({std::string("the debug file ") + kinds[walk[i - 1]] + " to " + kinds[to],
                        [&, to] { Options().debug_format = to; }});
    }
    Check(m, rows);
}

// The newcomer's round (a COD, an edit built without one, the COD asked
// again describes the new program), Global Defines (a define added, its
// value changed, disabled, enabled, removed), an include folder, the
// compiler, the ICD provisions Enable Debugger's compile asks for, and the
// call tree, statistics and scratch files kept. The last rows are a source
// whose own "#device ICD=TRUE" the compiler lists as made for the
// debugger, which the build did not ask: the next build is up to date.
TEST_F(BuildSettingsRoad, EverySettingThatReachesTheCompileIsCompiledAgain) {
    Tfqelmain& m = Show(source);
    auto& defines = dynamic_cast<editor::Tfqeldef&>(*app->Window(10));
    // Options > Global Defines: the first row, Enabled, OK.
    const auto define = [&](const std::string& name, const std::string& value, bool enabled) {
        defines.Grid()->item(0, 0)->setText(QString::fromStdString(name));
        defines.Grid()->item(0, 1)->setText(QString::fromStdString(value));
        if (defines.EnabledBox()->isChecked() != enabled) defines.EnabledBox()->click();
        defines.OkButton()->click();
    };
    // The compiler bar's selector.
    const auto compiler = [&](int index) {
        m.CompilerSelector()->setCurrentIndex(index);
        emit m.CompilerSelector()->activated(index);
    };
    const auto edit = [&](const std::string& line) {
        WriteText(work / "blink.c", ReadText(work / "blink.c") + line);
    };
    Check(m, {
                 {"the first build, Standard .COD", [&] { Options().debug_format = 1; }},
                 {"the source edited, built without a debug file",
                  [&] {
                      edit("// edited\n");
                      Options().debug_format = 0;
                  }},
                 {"Standard .COD again: the COD of the new program",
                  [&] { Options().debug_format = 1; }},
                 {"a global define added", [&] { define("DEBUG_LED", "1", true); }},
                 {"the define's value changed", [&] { define("DEBUG_LED", "2", true); }},
                 {"the global defines disabled", [&] { define("DEBUG_LED", "2", false); }},
                 {"enabled again", [&] { define("DEBUG_LED", "2", true); }},
                 {"the define removed", [&] { define("", "", true); }},
                 {"an include folder added",
                  [&] { m.Model().includedirs += ";" + (work / "inc").string(); }},
                 {"another compiler", [&] { compiler(1); }},
                 {"the project's compiler", [&] { compiler(0); }},
                 {"ICD provisions, as Enable Debugger asks", [&] { m.Model().forceicd = true; }},
                 {"none", [&] { m.Model().forceicd = false; }},
                 {"no call tree", [&] { Options().keeptre = false; }},
                 {"no statistics", [&] { Options().keepsta = false; }},
                 {"the scratch files kept", [&] { Options().keepscratch = true; }},
                 {"the source says #device ICD=TRUE", [&] { edit("#device ICD=TRUE\n"); }},
                 {"the same settings", [] {}, false},
             });
    EXPECT_EQ(Logged(Log("blink"), "engine").back(), "calvo");
    EXPECT_NE(ReadText(work / "blink.sym").find("ICD Provisions: Yes"), std::string::npos)
        << "the source asked for the debugger";
}

// ---------------------------------------------------------------- builds

class BuildRoad : public CompileRoad {
 protected:
    // Units a, b and c; each engine run leaves its own message number, so
    // the next unit's log shows which compile came before it.
    std::string Project(bool link) {
        int number = 301;
        for (const char* unit : {"c", "b", "a"}) {
            File(std::string(unit) + ".c", "int " + std::string(unit) + ";\r\n");
            Script(unit, "warning||1|1|2|" + std::to_string(number++) + "|unit " + unit + "\n");
        }
        File("a.pjt", "[Units]\r\nCount=3\r\nLink=" + std::string(link ? "1" : "0") + "\r\n1=" +
                          P("a.c") + " (main)\r\n2=" + P("b.c") + "\r\n3=" + P("c.c") + "\r\n");
        return P("a.c");
    }
    std::string P(const std::string& name) { return (work / name).string(); }
    void Build(Tfqelmain& m) {
        ASSERT_TRUE(m.ActionNamed("buildall")->isEnabled());
        m.ActionNamed("buildall")->trigger();
        Settle();
    }
};

TEST_F(BuildRoad, ASeparatelyLinkedProjectCompilesItsUnitsLastToFirstAndLinks) {
    Tfqelmain& m = Show(Project(true));
    Build(m);
    EXPECT_EQ(Logged(Log("c"), "OutputMode"), std::vector<std::string>{"E"});
    EXPECT_EQ(Logged(Log("c"), "LastMessage"), std::vector<std::string>{"65535"});
    EXPECT_EQ(Logged(Log("c"), "OptionBits"), std::vector<std::string>{"0x0007"});
    EXPECT_EQ(Logged(Log("b"), "OutputMode"), std::vector<std::string>{"E"});
    EXPECT_EQ(Logged(Log("b"), "LastMessage"), std::vector<std::string>{"301"});
    EXPECT_EQ(Logged(Log("a"), "OutputMode"),
              (std::vector<std::string>{
                  "E", "L" + P("a.hex") + "=" + P("a") + "," + P("b") + "," + P("c")}));
    EXPECT_EQ(Logged(Log("a"), "LastMessage"), (std::vector<std::string>{"302", "303"}));
    EXPECT_EQ(Logged(Log("a"), "ErrorFileName"),
              (std::vector<std::string>{">>" + P("a.err"), ">>" + P("a.err")}));
    EXPECT_TRUE(fs::exists(P("a.hex")));
    EXPECT_TRUE(m.ActionNamed("separatelink")->isChecked());
    // Every compile of the build appended its messages.
    const std::string err = ReadText(P("a.err"));
    size_t summaries = 0;
    for (size_t at = err.find(" Errors,"); at != std::string::npos;
         at = err.find(" Errors,", at + 1))
        ++summaries;
    EXPECT_EQ(summaries, 4u) << err;
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

// No compile of a build writes over another unit's source: an object that
// leads there is refused before that unit's engine, named in a box, and the
// source stays.
TEST_F(BuildRoad, ABuildWritesNoOutputOverAnotherUnitsSource) {
    Tfqelmain& m = Show(Project(true));
    fs::create_symlink("c.c", P("a.o"));
    Build(m);
    EXPECT_EQ(ReadText(P("c.c")), "int c;\r\n");
    EXPECT_FALSE(fs::exists(P("a.hex")));
    EXPECT_NE(ui.HistoryText().find("The compiler cannot write its output file " + P("a.o") +
                                    ": it is the source file of a unit of the build"),
              std::string::npos)
        << ui.HistoryText();
    EXPECT_TRUE(m.ActionNamed("buildall")->isEnabled());
}

// The project's error file that is a unit's source (a second name, a link)
// is refused before the build writes anything in it, named in a box; so is
// a project whose two units make one object. The source stays whole.
TEST_F(BuildRoad, AnErrorFileThatIsAUnitsSourceOrOneObjectOfTwoUnitsIsRefused) {
    Tfqelmain& m = Show(Project(true));
    const struct {
        const char* what;
        bool hard;
    } links[] = {{"a second name", true}, {"a link", false}};
    for (const auto& c : links) {
        SCOPED_TRACE(c.what);
        if (c.hard)
            fs::create_hard_link(P("b.c"), P("a.err"));
        else
            fs::create_symlink("b.c", P("a.err"));
        Build(m);
        EXPECT_EQ(ReadText(P("b.c")), "int b;\r\n");
        EXPECT_FALSE(fs::exists(P("a.hex")));
        EXPECT_FALSE(fs::exists(Log("c"))) << "an engine ran";
        EXPECT_NE(ui.HistoryText().find("The compiler cannot write its error file " + P("a.err") +
                                        ": it is the source file of a unit of the build"),
                  std::string::npos)
            << ui.HistoryText();
        EXPECT_TRUE(m.ActionNamed("buildall")->isEnabled());
        fs::remove(P("a.err"));
    }
    File("c.asm", "; c\n");
    File("a.pjt", "[Units]\r\nCount=4\r\nLink=1\r\n1=" + P("a.c") + " (main)\r\n2=" + P("b.c") +
                      "\r\n3=" + P("c.c") + "\r\n4=" + P("c.asm") + "\r\n");
    Build(m);
    EXPECT_FALSE(fs::exists(Log("c"))) << "an engine ran";
    EXPECT_NE(ui.HistoryText().find("its units " + P("c.c") + " and " + P("c.asm") + " both make " +
                                    P("c.o")),
              std::string::npos)
        << ui.HistoryText();
}

volatile sig_atomic_t g_signalled = 0;

// A build cut short by a signal (qel's session ends) in a unit compiles
// nothing more and shows nothing; the project's error file is then as it
// was before the build, content and time, the cut unit's files are given
// back, and the signal comes through.
TEST_F(BuildRoad, ABuildCutShortLeavesTheProjectsErrorFileAsItWas) {
    struct sigaction mine {
    }, old{};
    mine.sa_handler = [](int sig) { g_signalled = sig; };
    ASSERT_EQ(::sigaction(SIGTERM, &mine, &old), 0);
    g_signalled = 0;
    Tfqelmain& m = Show(Project(true));
    const std::string earlier = "*** Error 71 \"a.c\" Line 1(1,1): an earlier build's\r\n";
    File("a.err", earlier);
    const auto yesterday = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(P("a.err"), yesterday);
    // Once unit b's object is written, while its engine runs.
    bool raised = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (raised || !fs::exists(P("b.o"))) return;
        raised = true;
        ::raise(SIGTERM);
    });
    poll.start(0);
    Build(m);
    poll.stop();
    ::sigaction(SIGTERM, &old, nullptr);
    EXPECT_TRUE(raised);
    EXPECT_EQ(g_signalled, SIGTERM);
    EXPECT_EQ(ReadText(P("a.err")), earlier);
    EXPECT_EQ(fs::last_write_time(P("a.err")), yesterday);
    EXPECT_TRUE(fs::exists(P("c.o"))) << "the unit compiled before stays";
    EXPECT_FALSE(fs::exists(P("b.o"))) << "the cut unit's object stayed";
    EXPECT_TRUE(Logged(Log("a"), "OutputMode").empty()) << "a compile ran after the signal";
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

TEST_F(BuildRoad, AHugeUnitCountBuildsTheUnitsTheProjectLists) {
    const std::string main = Project(true);
    std::string pjt = ReadText(P("a.pjt"));
    pjt.replace(pjt.find("Count=3"), 7, "Count=2147483647");
    File("a.pjt", pjt);
    Tfqelmain& m = Show(main);
    Build(m);
    EXPECT_EQ(Logged(Log("c"), "OutputMode"), std::vector<std::string>{"E"});
    EXPECT_EQ(Logged(Log("b"), "OutputMode"), std::vector<std::string>{"E"});
    EXPECT_EQ(Logged(Log("a"), "OutputMode"),
              (std::vector<std::string>{
                  "E", "L" + P("a.hex") + "=" + P("a") + "," + P("b") + "," + P("c")}));
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

TEST_F(BuildRoad, WithoutSeparateLinkTheMainUnitIsCompiledLastAsAWhole) {
    Tfqelmain& m = Show(Project(false));
    Build(m);
    EXPECT_EQ(Logged(Log("c"), "OutputMode"), std::vector<std::string>{"E"});
    EXPECT_EQ(Logged(Log("b"), "OutputMode"), std::vector<std::string>{"E"});
    EXPECT_EQ(Logged(Log("a"), "OutputMode"), std::vector<std::string>{"hex"});
    EXPECT_EQ(Logged(Log("a"), "LastMessage"), std::vector<std::string>{"302"})
        << "the main unit comes last";
    EXPECT_FALSE(m.ActionNamed("separatelink")->isChecked());
}

TEST_F(BuildRoad, AfterTheFirstBuildOfAProjectWithoutUnitsCompileStillMakesTheProgram) {
    Script("blink", "processor 0x2F10\n");
    File("blink.pjt", "[PROJECT]\r\nProcessor=0x0000\r\n");
    Tfqelmain& m = Show(source);
    Build(m);
    EXPECT_EQ(Logged(Log("blink"), "OutputMode"), std::vector<std::string>{"hex"});
    const platform::TIniFile pjt(P("blink.pjt"));
    EXPECT_EQ(pjt.ReadString("Units", "Link", ""), "0");
    EXPECT_EQ(pjt.ReadString("PROJECT", "Processor", ""), "0x2F10")
        << "a clean compile records its processor";

    fs::remove(P("blink.hex"));
    Compile(m);
    EXPECT_EQ(Logged(Log("blink"), "OutputMode"), (std::vector<std::string>{"hex", "hex"}));
    EXPECT_TRUE(fs::exists(P("blink.hex")));
}

// ---------------------------------------------------------------- without a display

// The main window's rules alone: what the window would answer, recorded.
class TSite : public TQelMainSite {
 public:
    editor::TErrorListModel* ErrorList() override { return &list; }
    bool NotebookVisible() override { return false; }
    void RememberProject(const std::string& file) override { remembered.push_back(file); }
    void AfterCompile() override { ++afterCompile; }
    editor::TErrorListModel list;
    std::vector<std::string> remembered;
    int afterCompile = 0;
};

class CompileModel : public ::testing::Test {
 protected:
    CompileModel() : model(pages, docking, site) {
        fs::create_directories(work);
        model.IniFilePath = [this] { return (dir / "qel.ini").string(); };
        model.FormCreate();
    }
    std::string File(const std::string& name, const std::string& text) {
        WriteText(work / name, text);
        return (work / name).string();
    }
    shelltest::TInstallBase base;
    qeltest::TempDir dir;
    fs::path work = dir / "work";
    qeltest::ScopedEnv state{"XDG_STATE_HOME", (dir / "state").string()};
    platform::ui::TScriptedUi ui;
    editor::TQelNotebookModel pages;
    TDockingLibModel docking;
    TSite site;
    TQelMainModel model;
};

TEST_F(CompileModel, TheChoicesOfACompile) {
    EXPECT_EQ(CompileOptionWord(true, true, false, false), 3);
    EXPECT_EQ(CompileOptionWord(false, false, true, true), 72);
    EXPECT_EQ(CompileOptionWord(true, true, true, true), 75);

    const std::vector<std::pair<std::vector<std::string>, int>> errorRows = {
        {{"*** Error 1 x", "Error: y"}, 0},
        {{">>> Warning", "", "*** Error 2"}, 2},
        {{"   Error", "Errors: 3", "*x"}, 1},
        {{"", "Warning", "error lower"}, -1},
        {{}, -1},
    };
    for (const auto& [rows, index] : errorRows) EXPECT_EQ(ErrorLineIndex(rows), index);

    EXPECT_EQ(LinkText("/p/a.hex", {"/p/a", "/p/b", "/p/c"}), "LINK=/p/a.hex=/p/a,/p/b,/p/c");
    const std::pair<int, int> tops[] = {{1, 1}, {5, 1}, {11, 1}, {12, 2}, {40, 30}};
    for (const auto& [line, top] : tops) EXPECT_EQ(TopLineFor(line), top) << line;

    EXPECT_EQ(DecideCompileMode(File("none.pjt", "[Units]\r\nCount=0\r\n")), 'C');
    EXPECT_EQ(DecideCompileMode(File("on.pjt", "[Units]\r\nLink=1\r\n")), 'E');
    EXPECT_EQ(DecideCompileMode((work / "missing.pjt").string()), 'C');
}

// A source in a folder the user may not write, as an example inside an
// install is: the compile says which folder and why, and Compile comes back.
TEST_F(CompileModel, AFolderTheUserCannotWriteIsNamedWithTheReason) {
    const std::string src = File("blink.c", "int a;\r\n");
    model.doopenbyext(src, false);
    fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    qeltest::GiveToOtherUser(dir.Path());
    qeltest::MakeReadOnlyTree(work);
    const std::string outcome = qeltest::AsOtherUser([&]() -> std::string {
        model.Compile1Click();
        const std::string expected = "The compiler cannot write its files in the folder " +
                                     work.string() + ": Permission denied";
        if (ui.History().size() != 1 || ui.History()[0].text != expected)
            return "the boxes: " + ui.HistoryText();
        if (!model.Action("ActionCompile").enabled) return "Compile stays disabled";
        return "";
    });
    fs::permissions(work, fs::perms::owner_all);
    EXPECT_EQ(outcome, "");
    EXPECT_FALSE(fs::exists(work / "blink.enginelog"));
}

// A program the user made read-only in his folder: Compile names it, and
// the compile is no success, so the debugger does not reload the old
// program into the chip.
TEST_F(CompileModel, AnOutputTheUserCannotWriteIsNamedAndTheCompileIsNoSuccess) {
    const std::string src = File("blink.c", "int a;\r\n");
    model.doopenbyext(src, false);
    fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    const std::string hex = File("blink.hex", "old\r\n");
    qeltest::GiveToOtherUser(dir.Path());
    fs::permissions(hex, fs::perms::owner_read | fs::perms::others_read);
    const std::string outcome = qeltest::AsOtherUser([&]() -> std::string {
        model.Compile1Click();
        const std::string expected =
            "The compiler cannot write its output file " + hex + ": Permission denied";
        if (ui.History().size() != 1 || ui.History()[0].text != expected)
            return "the boxes: " + ui.HistoryText();
        if (site.afterCompile != 0) return "the compile counted as a success";
        if (!model.Action("ActionCompile").enabled) return "Compile stays disabled";
        return "";
    });
    EXPECT_EQ(outcome, "");
    EXPECT_EQ(ReadText(hex), "old\r\n");
    EXPECT_FALSE(fs::exists(work / "blink.enginelog"));
}

TEST_F(CompileModel, CompileWhileOneRunsDoesNothing) {
    const std::string src = File("m.c", "int a;\r\n");
    model.doopenbyext(src, false);
    ASSERT_TRUE(model.precompile(true, false, true, work / "m"));
    EXPECT_FALSE(model.Action("ActionCompile").enabled);
    model.doopenbyext(File("other.c", "int b;\r\n"), false);
    EXPECT_FALSE(model.Action("ActionCompile").enabled)
        << "a page opened meanwhile keeps the guard";
    model.Compile1Click();
    model.buildproject(true, true);
    EXPECT_FALSE(fs::exists(work / "m.enginelog"));
    EXPECT_EQ(model.errorfile, (work / "m.err").string());
    // A project without a project file (as the SX Wizard makes) offers
    // none again; one with its file does.
    ASSERT_FALSE(fs::exists(work / "m.pjt"));
    model.postcompile(false);
    EXPECT_TRUE(model.Action("ActionCompile").enabled);
    EXPECT_TRUE(site.remembered.empty());
    EXPECT_EQ(site.afterCompile, 1);
    File("m.pjt", "[Target Data]\r\nFileList=m.c\r\n");
    ASSERT_TRUE(model.precompile(true, false, true, work / "m"));
    model.postcompile(false);
    EXPECT_EQ(site.remembered, std::vector<std::string>{(work / "m.pjt").string()});
}

TEST_F(CompileModel, EveryPageShowingAnOutputFileOrTheCompilersLogIsReleased) {
    const std::string src = File("m.c", "int a;\r\n");
    model.doopenbyext(src, false);
    for (int i = 0; i < 130; ++i)
        model.doopenbyext(File("f" + std::to_string(i) + ".h", ""), false);
    const std::string listing = File("m.lst", "old\r\n");
    File("m.sym", "Project Files:\r\n    " + src +
                      "\r\n\r\nOutput Files:\r\n   Listing:       " + listing + "\r\n\r\n");
    const int page = model.doopenbyext(listing, false);
    ASSERT_EQ(page, 131);
    // The compilers' fixed log lives in the per-user state folder.
    const fs::path log = dir / "state" / "qel" / "c.log";
    WriteText(log, "log\r\n");
    const int logPage = model.doopenbyext(log.string(), false);
    ASSERT_TRUE(model.precompile(true, false, true, work / "m"));
    EXPECT_FALSE(pages.Editor(page).IsOpen()) << "page 132 is released like the first 128";
    EXPECT_FALSE(pages.Editor(logPage).IsOpen());
    WriteText(listing, "new\r\n");
    model.postcompile(true);
    EXPECT_TRUE(pages.Editor(page).IsOpen());
    EXPECT_EQ(pages.Editor(page).Line(1), "new");
    EXPECT_TRUE(pages.Editor(logPage).IsOpen());
    EXPECT_TRUE(site.remembered.empty()) << "a compile with errors is not recorded";
}

TEST_F(CompileModel, SetEditorPosOpensTheFileAndSelectsTheRange) {
    std::string text;
    for (int i = 1; i <= 50; ++i) text += "line " + std::to_string(i) + "\r\n";
    const std::string src = File("pos.c", text);
    model.set_editor_pos(src, 30, 2, 5);
    ASSERT_EQ(pages.PageCount(), 1);
    auto& editor = pages.Editor(0);
    EXPECT_EQ(editor.TopLine(), 20);
    EXPECT_EQ(editor.SelStart(), (editor::TTextPos{30, 2}));
    EXPECT_EQ(editor.SelEnd(), (editor::TTextPos{30, 5}));
    model.set_editor_pos(src, 4, 3, 3);
    EXPECT_FALSE(editor.HasSelection()) << "equal columns only move the caret";
    EXPECT_EQ(editor.CaretPos(), (editor::TTextPos{4, 3}));
    EXPECT_EQ(editor.TopLine(), 1);
    model.set_editor_pos((work / "gone.c").string(), 4, 1, 2);
    EXPECT_EQ(pages.PageCount(), 1) << "a file that cannot be opened: nothing";
}

}  // namespace
