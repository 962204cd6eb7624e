// The main window's Tools, Help and Internet commands as the user meets
// them: the configured debugger entry with the window stepping aside, the
// utilities started by themselves, web pages caught where the desktop
// would open them, the help file's pages, and File > Encrypt.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QUrl>

#include "common/pc_dirs.h"
#include "common/qelhelp.h"
#include "ide/editor/qelnotebook.h"
#include "ide/editor/sourceeditor.h"
#include "ide/shell/qelapp.h"
#include "ide/shell/qelmain.h"
#include "ide/shell/qelstart.h"
#include "platform/ui.h"
#include "tests/support/hangbound.h"
#include "tests/support/runprogram.h"
#include "tests/support/shelltest.h"

using qeltest::ArgumentWriter;
using qeltest::AwaitFile;
using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

// QApplication keeps referring to argc and argv for as long as it lives, so they sit at namespace
// scope, outliving every fixture's qapp.
int argc = 1;
char appName[] = "shell_commands_test";
char* argv[] = {appName, nullptr};

// Where the desktop would send a web address.
class TUrlCatcher : public QObject {
    Q_OBJECT
 public:
    std::vector<std::string> urls;
 public slots:
    // QDesktopServices calls the handler by the method name "Open", so it must be a slot; this is
    // why the class needs Q_OBJECT and the moc include at the end.
    void Open(const QUrl& url) { urls.push_back(url.toString().toStdString()); }
};

class THelpRecorder : public qelhelp::THelpViewer {
 public:
    std::vector<std::string> urls;
    bool OpenUrl(const std::string& url) override {
        urls.push_back(url);
        // Reports every page as opened, so a command never takes its failure branch.
        return true;
    }
    // The anchor of the one page opened since the last call.
    std::string Anchor() {
        // With no pages or several, a marker such as "<0 pages>" or "<2 pages>" is returned that
        // no expected anchor matches, and the list is left as it is.
        if (urls.size() != 1) return "<" + std::to_string(urls.size()) + " pages>";
        const std::string url = urls.front();
        // Clearing here means the next call sees only pages opened after this one.
        urls.clear();
        const size_t hash = url.find('#');
        return hash == std::string::npos ? "" : url.substr(hash + 1);
    }
};

// The window's states as it goes through them.
class TStateSpy : public QObject {
 public:
    std::vector<Qt::WindowStates> states;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange)
            states.push_back(static_cast<QWidget*>(watched)->windowState());
        // The filter only watches: returning false lets every event reach the window as usual.
        return false;
    }
};

class QelCommands : public ::testing::Test {
 protected:
    QelCommands() {
        shell::SetDebugLogLevel(shell::kTraceOff);
        fs::create_directories(install / "dll");
        fs::create_directories(install / "utils");
        // Places a program at that path whose arguments the tests later read from a file with the
        // same path plus ".args".
        ArgumentWriter(install / "utils" / "partedit");
        ArgumentWriter(tool);
        pc_dirs::ResetForTest((install / "ide" / "qel").string());
        // The second debugger entry runs the bench tool with %H and %P; with a project these
        // become the project's .hex and .pjt paths, as the Tool2 test checks.
        WriteText(pc_dirs::IniFilePath(),
                  "[debugger2]\r\nname=Bench\r\ncommand=" + tool.string() + " %H %P\r\n");
        // zuvc.hlp serves most compilers and nimbo.hlp serves the Scenix one, as
        // TheScenixCompilerHasTheNimboHelpFile checks.
        for (const char* help : {"zuvc.hlp", "nimbo.hlp"})
            WriteText(base.Folders().compilerDir / help, "");
        qelhelp::SetHelpViewer(&help);
        app = std::make_unique<shell::TQelApplication>();
        app->CreateWindows("");
        Main().show();
        QApplication::processEvents();
        // Each test starts on the "14 bit" compiler, so the tests that switch to SX or cenix have
        // a known starting point.
        SelectCompiler("14 bit");
    }
    ~QelCommands() override {
        // The windows go first, before the viewer pointer to the help member is cleared and the
        // directories are reset.
        app.reset();
        qelhelp::SetHelpViewer(nullptr);
        pc_dirs::ResetForTest("");
    }
    shell::Tfqelmain& Main() { return app->Main(); }
    void Trigger(const char* name) {
        QAction* a = Main().ActionNamed(name);
        // An ASSERT in a void helper returns only from the helper, so the test goes on after a
        // missing action, with a failure recorded.
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
    // Returns the first entry containing part as a substring; if none matches, it records a
    // failure and returns -1, which SelectCompiler passes on unchanged.
    int CompilerIndex(const std::string& part) {
        const auto& entries = Main().Model().CompilerEntries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].find(part) != std::string::npos) return static_cast<int>(i);
        ADD_FAILURE() << "no compiler " << part;
        return -1;
    }
    void SelectCompiler(const std::string& part) {
        Main().Model().SetCompilerIndex(CompilerIndex(part));
    }
    // A source in a page of its own.
    editor::TOvcTextFileEditorSyntax& Open(const fs::path& file, const std::string& text) {
        WriteText(file, text);
        // A negative page means the open failed; EXPECT rather than ASSERT lets the caller
        // continue.
        const int page = Main().Model().doopenfile(file.string(), 'R');
        EXPECT_GE(page, 0);
        return Main().Pages().Editor(page);
    }

    // Members are built in declaration order, so the QApplication exists before any widget and is
    // destroyed last, after app is reset in the destructor.
    QApplication qapp{argc, argv};
    shelltest::TInstallBase base{{"calvo", "nimbo"}};
    qeltest::TempDir dir;
    // XDG state and config point into the temporary folder, so no test reads or writes the real
    // user settings.
    qeltest::ScopedEnv state{"XDG_STATE_HOME", (dir / "state").string()};
    qeltest::ScopedEnv config{"XDG_CONFIG_HOME", (dir / "config").string()};
    fs::path install = dir / "install";
    fs::path tool = dir / "bench" / "bench";
    platform::ui::TScriptedUi ui;
    THelpRecorder help;
    std::unique_ptr<shell::TQelApplication> app;
};

// Renders the widget off-screen into an image file in QEL_TEST_SCREENSHOTS, creating the folder
// first.
void SavePicture(QWidget& w, const char* name) {
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(w.grab().save(QString(QEL_TEST_SCREENSHOTS) + "/" + name)) << name;
}

TEST_F(QelCommands, Tool2StartsWithTheWindowMinimisedAndComesBackMaximised) {
    TStateSpy spy;
    Main().installEventFilter(&spy);
    // No page: the entry gets no project.
    Trigger("tool2action");
    // With no page, the tool logs a single empty line.
    EXPECT_EQ(AwaitFile(tool.string() + ".args"), "\n") << ui.HistoryText();
    // At least two changes are expected: the window minimised on start and later restored.
    ASSERT_GE(spy.states.size(), 2u);
    EXPECT_TRUE(spy.states.front() & Qt::WindowMinimized);
    EXPECT_EQ(Main().windowState(), Qt::WindowMaximized);

    // With pages: the project's files; unsaved edits survive the reload,
    // a page without them shows what is on the disk now.
    const fs::path project = dir / "work";
    auto& edited = Open(project / "main.c", "int a;\r\n");
    edited.ReplaceLine(1, "int edited;");
    auto& plain = Open(project / "io.h", "int b;\r\n");
    WriteText(project / "io.h", "int changed;\r\n");
    Main().Model().projectdir = project.string() + "/";
    Main().Model().projectname = "main";
    // The stale args file is removed so that AwaitFile waits for this run's file and does not
    // return the first run's.
    fs::remove(tool.string() + ".args");
    // A normal state first, so that ending up maximised is the command's doing.
    Main().showNormal();
    spy.states.clear();
    Trigger("tool2action");
    EXPECT_EQ(AwaitFile(tool.string() + ".args"),
              (project / "main.hex").string() + "\n" + (project / "main.pjt").string() + "\n");
    EXPECT_EQ(edited.Line(1), "int edited;");
    EXPECT_TRUE(edited.Modified());
    EXPECT_EQ(plain.Line(1), "int changed;");
    EXPECT_EQ(Main().windowState(), Qt::WindowMaximized);

    // An SX compiler keeps the window where it is until the end.
    SelectCompiler("SX");
    Main().showNormal();
    spy.states.clear();
    Trigger("tool2action");
    ASSERT_FALSE(spy.states.empty());
    // Every state the window passed through is checked, not only the last one.
    for (const auto s : spy.states) EXPECT_FALSE(s & Qt::WindowMinimized);
    EXPECT_EQ(Main().windowState(), Qt::WindowMaximized);
    Main().removeEventFilter(&spy);
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

TEST_F(QelCommands, UtilitiesStartByThemselvesOrAreReportedMissing) {
    const fs::path partedit = install / "utils" / "partedit";
    Trigger("ActionToolsDeviceSelector");
    EXPECT_EQ(AwaitFile(partedit.string() + ".args"), "+S\n");
    fs::remove(partedit.string() + ".args");
    Trigger("ActionToolsDeviceEditor");
    EXPECT_EQ(AwaitFile(partedit.string() + ".args"), "\n");
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();

    // Each pair is an action and the exact path its error box must name; sulo is looked for
    // directly under the install folder, not under utils.
    const std::pair<const char*, fs::path> missing[] = {
        {"ActionToolsNumericConverter", install / "utils" / "tallo"},
        {"ActionToolsSerialPortMonitor", install / "sulo"},
    };
    for (const auto& [action, program] : missing) {
        // The history is cleared on each turn so each box is compared alone.
        ui.ClearHistory();
        Trigger(action);
        EXPECT_EQ(ui.HistoryText(), "Error: Cannot find program: " + program.string() + "\n");
    }
}

TEST_F(QelCommands, InternetCommandsOpenTheMakersPages) {
    TUrlCatcher catcher;
    // https addresses reach the catcher instead of the desktop; the handler is unset before the
    // local catcher goes out of scope.
    QDesktopServices::setUrlHandler("https", &catcher, "Open");
    for (const char* action :
         {"Action100", "Action101", "Action102", "Action103", "Action105", "Action106"})
        Trigger(action);
    QDesktopServices::unsetUrlHandler("https");
    EXPECT_EQ(catcher.urls, (std::vector<std::string>{
                                "https://www.zuv.example/cgi-bin/update.cgi?software=VERSIONS",
                                "https://www.zuv.example/download.shtml",
                                "https://www.zuv.example/renewals",
                                "https://www.zuv.example/news.shtml",
                                "https://www.picweb.example/links",
                                "https://www.zuv.example/data.shtml",
                            }));
    QMenu* tools = Main().menuBar()->findChild<QMenu*>("Internet1");
    ASSERT_NE(tools, nullptr);
    // The menu is never popped up, so adjustSize gives it a size before it is grabbed.
    tools->adjustSize();
    SavePicture(*tools, "main-window-internet.png");
}

TEST_F(QelCommands, HelpMenuPagesAndLastError) {
    // Before any compile there is no message to explain.
    Trigger("Action118");
    EXPECT_TRUE(help.urls.empty());
    // Error 23 becomes anchor "1023"; later, error 5 becomes "1005".
    Main().Model().lasterror = 23;
    Trigger("Action118");
    EXPECT_EQ(help.Anchor(), "1023");

    const std::pair<const char*, const char*> pages[] = {
        {"Action108", ""},
        {"ActionDbgHelp", ""},
        {"Action109", "index"},
        {"Action111", "Editor"},
        {"Action112", "BuiltInFunctions"},
        {"Action113", "PreProcessor"},
        {"Action114", "DataDefinition"},
        {"Action115", "Operators"},
        {"Action116", "Statements"},
    };
    for (const auto& [action, anchor] : pages) {
        Trigger(action);
        EXPECT_EQ(help.Anchor(), anchor) << action;
    }
    // Action110 is keyword-at-cursor on F1; Action111 is the Editor page on Shift+F12.
    EXPECT_EQ(Main().ActionNamed("Action110")->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(Main().ActionNamed("Action111")->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F12));
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

TEST_F(QelCommands, KeywordAtCursorNamesTheTopicOfTheWordAtTheCaret) {
    Trigger("Action110");
    EXPECT_EQ(help.Anchor(), "index");

    auto& page = Open(dir / "blink.c",
                      "#include <16f877a.h>\r\n#use rs232(baud=9600)\r\n\r\n  printf(\"hi\");\r\n");
    const struct {
        int line, col;
        const char* anchor;
    } cases[] = {{1, 4, "_include"}, {2, 3, "_USE_rs232"}, {3, 1, "index"}, {4, 5, "printf"}};
    for (const auto& c : cases) {
        page.SetCaretPos(c.line, c.col);
        Trigger("Action110");
        EXPECT_EQ(help.Anchor(), c.anchor) << c.line;
    }
    // While a compile error shows, its message; F1 in the editor asks.
    Main().Model().lasterror = 5;
    // With an error showing, F1 gives the message's topic instead of the word under the caret.
    Main().Model().errorshown = true;
    Main().activateWindow();
    // The wait is bounded by kHangMs, so a window that never activates fails the test rather than
    // hanging it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), qeltest::kHangMs));
    QWidget* view = Main().Notebook().currentWidget();
    view->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    EXPECT_EQ(help.Anchor(), "1005");
}

TEST_F(QelCommands, TheScenixCompilerHasTheNimboHelpFile) {
    QComboBox* selector = Main().CompilerSelector();
    const int sx = CompilerIndex("cenix");
    const int other = CompilerIndex("14 bit");
    ASSERT_EQ(selector->currentIndex(), other);
    // One arrow key moves one entry, so this expects the two compilers to be neighbours in the
    // selector.
    QTest::keyClick(selector, sx > other ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_EQ(Main().Model().CompilerIndex(), sx);
    EXPECT_EQ(qelhelp::HelpFile(), (base.Folders().compilerDir / "nimbo.hlp").string());
    QTest::keyClick(selector, sx > other ? Qt::Key_Up : Qt::Key_Down);
    EXPECT_EQ(qelhelp::HelpFile(), (base.Folders().compilerDir / "zuvc.hlp").string());
}

TEST_F(QelCommands, FileEncryptWritesTheCopyBesideTheSource) {
    Open(dir / "blink.c", "int a;\r\n");
    Trigger("encryptaction");
    // "int a;\r\n" is 8 bytes, and the encrypted copy keeps that length.
    EXPECT_EQ(ReadText(dir / "blink.c.encrypted").size(), 8u);
    // The scripted ui records the single notice, which names the new file after a leading ": ".
    EXPECT_EQ(ui.HistoryText(), ": " + (dir / "blink.c.encrypted").string() + " Created\n");
}

}  // namespace

#include "qelmain_commands_test.moc"
