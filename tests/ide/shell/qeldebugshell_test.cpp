// The IDE's debugger commands end to end, offscreen: the example built for
// debugging by zuvc, opened in the main window, "Enable Debugger" through the
// USB driver to the simulated ICD and "Disable" back, with the source page
// marked for the session and the main window's actions following it.
#include "ide/shell/qeldebugshell.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "ide/debugger/udbgform.h"
#include "ide/debugger/udbgproxy.h"
#include "ide/debugger/udebugformbreaks.h"
#include "ide/debugger/udebugformbreaks_model.h"
#include "ide/debugger/udebugformlog.h"
#include "ide/debugger/udebugformram.h"
#include "ide/debugger/udebugformstack.h"
#include "ide/editor/qelnotebook.h"
#include "ide/editor/sourceeditorview.h"
#include "ide/shell/dockinglib.h"
#include "ide/shell/prefer.h"
#include "ide/shell/prefer_model.h"
#include "ide/shell/qelapp.h"
#include "ide/shell/qelmain.h"
#include "platform/dynamiclibrary.h"
#include "platform/inifile.h"
#include "platform/pump/qelpump.h"
#include "platform/ui.h"
#include "standins/ftd2xx/ftd2xx_control.h"
#include "tests/support/bigfile.h"
#include "tests/support/hangbound.h"
#include "tests/support/runprogram.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

int argc = 1;
char appName[] = "shell_debug_test";
char* argv[] = {appName, nullptr};

void ProcessEvents() { QApplication::processEvents(); }

bool IsLoaded(const std::string& file) {
    void* h = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr) ::dlclose(h);
    return h != nullptr;
}

void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// action, at the first pass of the messages that finds the target running
// (the driver lets them through while DBG_GO1 waits for the halt).
void WhenRunning(const debugger::TDbgFormModel& session, std::function<void()> action) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &session, action] {
        if (session.State() != debugger::dsRunning) return;
        poll->stop();
        poll->deleteLater();
        action();
    });
    poll->start(0);
}

// An offscreen screen of 1920 x 1200, described in a file in folder: the
// platform to start the application on.
std::string WideOffscreen(const fs::path& folder) {
    const fs::path config = folder / "screen.json";
    std::ofstream(config)
        << R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1920, )"
           R"("height": 1200, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    return "offscreen:configfile=" + config.string();
}

class QelDebugging : public ::testing::Test {
 protected:
    QelDebugging() { qel_pump_register(ProcessEvents); }
    ~QelDebugging() override {
        app.reset();
        qel_pump_register(nullptr);
    }

    // blink built by zuvc for debugging in dir/blink, the ICD chosen.
    void BuildBlink() {
        fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work);
        const auto built = qeltest::RunProgram(
            {std::string(QEL_TEST_BASE) + "/zuvc/zuvc", "+DF", "+ICD", "blink.c"}, work);
        ASSERT_EQ(built.exitCode, 0) << built.err;
        platform::TIniFile settings(ini);
        settings.WriteString("qeldebug", "Debugger-type", "VED-IDO");
        settings.WriteString("VED-IDO", "BAUD_RATE", "250000");
    }
    // The start's windows over blink, its source open; compiles are not held.
    shell::Tfqelmain& Start() {
        platform::TIniFile(ini).WriteString("fileformats", "stayupne", "0");
        app = std::make_unique<shell::TQelApplication>();
        app->CreateWindows("");
        shell::Tfqelmain& m = app->Main();
        m.Model().IniFilePath = [this] { return ini.string(); };
        Options().LoadSettings();
        m.show();
        Settle();
        EXPECT_GE(m.Model().doopenfile((work / "blink.c").string(), 'R'), 0);
        return m;
    }
    shell::TPreferencesModel& Options() {
        return dynamic_cast<shell::Tpreferences&>(*app->Window(3)).Model();
    }
    void Shot(QWidget& w, const char* name) {
        QDir().mkpath(QEL_TEST_SCREENSHOTS);
        EXPECT_TRUE(w.grab().save(QString(QEL_TEST_SCREENSHOTS) + "/" + name + ".png")) << name;
    }

    qeltest::TempDir dir;
    // The main window is as wide as on a wide monitor (1600 pixels, which
    // the Debug window's tabs take): so is the screen, or the window would
    // be cut to it.
    qeltest::ScopedEnv wideScreen{"QT_QPA_PLATFORM", WideOffscreen(dir.Path())};
    QApplication qapp{argc, argv};
    fs::path ini = dir / "qel.ini";
    fs::path work = dir / "blink";
    qeltest::ScopedEnv state{"XDG_STATE_HOME", (dir / "state").string()};
    qeltest::ScopedEnv library{"QEL_FTD2XX", std::string(QEL_TEST_BASE) + "/standins/libftd2xx.so"};
    qeltest::ScopedEnv noState{"QEL_SIMICD_STATE", ""};
    qeltest::ScopedEnv target{"QEL_SIMICD_TARGET", "PIC16F877A"};
    // What is tested is not the time the driver waits: once the stand-in is
    // loaded, the process runs on a clock that moves only when a wait
    // sleeps, so a loaded machine that keeps the IDE from the CPU between
    // two of the driver's steps lets the target run on in between neither
    // (a halt then met user-stream frames where its answer belongs).
    qeltest::ScopedEnv clock{"QEL_SIMICD_CLOCK", "virtual"};
    platform::ui::TScriptedUi ui;
    std::unique_ptr<shell::TQelApplication> app;
};

// The example as a new user meets it: zuvc builds the project from its
// units, the IDE opens the same file as its project and compiles it.
TEST_F(QelDebugging, TheExampleProjectIsBuiltByZuvcAndOpenedByTheIde) {
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work);
    const auto built = qeltest::RunProgram(
        {std::string(QEL_TEST_BASE) + "/zuvc/zuvc", "+ST", "BUILD=blink.pjt"}, work);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_TRUE(fs::exists(work / "blink.hex"));

    platform::TIniFile settings(ini);
    settings.WriteString("fileformats", "stayupne", "0");
    settings.WriteString("qelform", "size", "0");
    settings.WriteString("qelform", "width", "1000");
    settings.WriteString("qelform", "height", "700");
    app = std::make_unique<shell::TQelApplication>();
    app->CreateWindows((work / "blink.pjt").string());
    shell::Tfqelmain& m = app->Main();
    m.Model().IniFilePath = [this] { return ini.string(); };
    m.show();
    Settle();
    ASSERT_EQ(m.Notebook().count(), 1) << ui.HistoryText();
    EXPECT_EQ(m.Notebook().tabText(0), "blink.c");
    EXPECT_EQ(m.Model().projectname, "blink");
    EXPECT_EQ(m.CompilerSelector()->currentText(), "Microchip 14 bit") << "+FM";

    m.ActionNamed("ActionCompile")->trigger();
    Settle();
    EXPECT_EQ(m.StatusPanel(2)->Text(), "blink.c: 0 Errors, 0 Warnings.");
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
    Shot(m, "main-window-example");
}

TEST_F(QelDebugging, EnableDebuggerOnABuiltProjectReachesReadyAndDisableUnloadsTheDriver) {
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work);
    const auto built = qeltest::RunProgram(
        {std::string(QEL_TEST_BASE) + "/zuvc/zuvc", "+DF", "+ICD", "blink.c"}, work);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    platform::TIniFile settings(ini);
    settings.WriteString("qeldebug", "Debugger-type", "VED-IDO");
    settings.WriteString("VED-IDO", "BAUD_RATE", "250000");
    settings.WriteString("qelform", "size", "0");
    settings.WriteString("qelform", "width", "1600");
    settings.WriteString("qelform", "height", "900");

    app = std::make_unique<shell::TQelApplication>();
    app->CreateWindows("");
    shell::Tfqelmain& m = app->Main();
    m.Model().IniFilePath = [this] { return ini.string(); };
    m.show();
    Settle();
    const int page = m.Model().doopenfile((work / "blink.c").string(), 'R');
    ASSERT_GE(page, 0);
    QAction* enable = m.ActionNamed("ActionDbgEnable");
    QAction* disable = m.ActionNamed("ActionDbgDisable");
    ASSERT_TRUE(enable->isEnabled()) << "a built project can be debugged";
    // Show All, Hide All, Reset Debug Windows and the eleven windows' own.
    const auto windowActions = [&] {
        std::string marks;
        for (QAction* a : m.DbgForm().PopupMenu()->actions())
            if (!a->isSeparator()) marks += a->isEnabled() ? '+' : '-';
        return marks;
    };
    EXPECT_EQ(windowActions(), std::string(14, '-')) << "no session: the window actions are off";

    enable->trigger();
    Settle();
    debugger::TDbgFormModel& session = m.DbgForm().Model();
    ASSERT_EQ(session.State(), debugger::dsReady) << ui.HistoryText();
    EXPECT_EQ(windowActions(), std::string(14, '+'));
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
    EXPECT_EQ(session.CodeTarget, "PIC16F877A");
    // The Debug window opens on its first page, docked wide enough for
    // every tab's whole caption.
    QTabWidget* pages = m.DbgForm().PageControl();
    EXPECT_EQ(pages->currentIndex(), 0);
    QTabBar* tabs = pages->tabBar();
    ASSERT_EQ(tabs->count(), 12);
    EXPECT_EQ(tabs->elideMode(), Qt::ElideNone);
    EXPECT_LE(tabs->tabRect(tabs->count() - 1).right(), tabs->width()) << "every tab in view";
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(m.DbgForm().grab().save(QString(QEL_TEST_SCREENSHOTS) + "/debug-window.png"));
    EXPECT_FALSE(enable->isEnabled());
    EXPECT_TRUE(disable->isEnabled());
    ASSERT_GE(session.SessionFileCount(), 1);
    EXPECT_EQ(fs::path(session.SessionFileName(0)).filename(), "blink.c")
        << session.SessionFileName(0);
    const int source = m.Model().PageOfFile((work / "blink.c").string());
    ASSERT_GE(source, 0);
    EXPECT_TRUE(m.Pages().Editor(source).Debug()) << "the session's source shows its marks";
    EXPECT_EQ(m.Notebook().EditorWindow(source)->ExecutionLine(), session.CurrentLine);
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(m.grab().save(QString(QEL_TEST_SCREENSHOTS) + "/qel_debugging_ready.png"));

    // A compile without errors loads the new program by a fresh session,
    // with the Debug window left where it is.
    settings.WriteString("fileformats", "stayupne", "0");
    dynamic_cast<shell::Tpreferences&>(*app->Window(3)).Model().LoadSettings();
    session.CodeTarget.clear();
    ASSERT_TRUE(m.ActionNamed("ActionCompile")->isEnabled());
    m.ActionNamed("ActionCompile")->trigger();
    Settle();
    EXPECT_EQ(session.State(), debugger::dsReady) << ui.HistoryText();
    EXPECT_EQ(session.CodeTarget, "PIC16F877A") << "no new session after the compile";
    EXPECT_TRUE(m.DockingLib().IsDockFormVisible(m.DbgForm()));

    disable->trigger();
    Settle();
    EXPECT_EQ(session.State(), debugger::dsOff);
    EXPECT_FALSE(m.DbgForm().DriverLoaded());
    EXPECT_FALSE(IsLoaded(std::string(QEL_TEST_BASE) + "/debuggers/ZUVUSB/zuvusb.so"));
    EXPECT_TRUE(enable->isEnabled());
    EXPECT_FALSE(disable->isEnabled());
    EXPECT_EQ(windowActions(), std::string(14, '-'));
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

TEST_F(QelDebugging, TheDebugWindowStepsBreaksRunsToTheCursorHaltsAndEditsRam) {
    BuildBlink();
    app = std::make_unique<shell::TQelApplication>();
    app->CreateWindows("");
    shell::Tfqelmain& m = app->Main();
    m.Model().IniFilePath = [this] { return ini.string(); };
    m.show();
    Settle();
    const std::string blink = (work / "blink.c").string();
    const int page = m.Model().doopenfile(blink, 'R');
    ASSERT_GE(page, 0);
    m.ActionNamed("ActionDbgEnable")->trigger();
    Settle();
    debugger::TDbgForm& dbg = m.DbgForm();
    debugger::TDbgFormModel& session = dbg.Model();
    ASSERT_EQ(session.State(), debugger::dsReady) << ui.HistoryText();
    auto tool = [&](const char* caption) {
        QAction* a = dbg.ToolAction(QString::fromUtf8(caption));
        EXPECT_TRUE(a != nullptr && a->isEnabled()) << caption;
        if (a != nullptr) a->trigger();
        Settle();
    };
    auto target = [&](uint16_t address) {
        uint8_t value = 0;
        TShortString err = {};
        EXPECT_TRUE(session.DbgProxy()->ReadRam(address, 1, &value, err, 255));
        return value;
    };

    // The reset stands at the reset vector, main's opening line; a C-line
    // step reaches main's first statement.
    EXPECT_EQ(session.PC, 1) << "one instruction into the reset vector";
    EXPECT_EQ(session.CurrentLine, 15);
    tool("Single Step");
    EXPECT_EQ(session.State(), debugger::dsReady) << ui.HistoryText();
    EXPECT_EQ(session.CurrentLine, 16);

    // The margin's double click sets a breakpoint on "blinks++"; Run halts
    // one instruction past it.
    editor::TSourceEditorView* view = m.Notebook().EditorWindow(page);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->Control().ToggleBreakpoint);
    view->Control().ToggleBreakpoint(blink, 20);
    debugger::TDebugFormBreaks& breaks = dbg.BreaksWindow();
    ASSERT_EQ(breaks.List()->count(), 1) << ui.HistoryText();
    EXPECT_TRUE(breaks.List()->item(0)->text().endsWith("blink.c:20"))
        << breaks.List()->item(0)->text().toStdString();
    EXPECT_TRUE(view->Marks().IsMarked(20));
    tool("Run");
    EXPECT_EQ(session.State(), debugger::dsReady) << ui.HistoryText();
    EXPECT_EQ(session.StopKind, 1);
    EXPECT_EQ(session.CurrentLine, 20);
    EXPECT_EQ(target(0x23), 1) << "blinks counted once";

    // The RAM window shows the counter red after its read.
    debugger::TDebugFormRAM& ram = dbg.RamWindow();
    QTest::mouseClick(ram.RefreshButton(), Qt::LeftButton);
    QTableView* table = ram.Table();
    const QModelIndex blinks = table->model()->index(0x23 / 8, 0x23 % 8 + 1);
    EXPECT_EQ(blinks.data().toString(), "01");
    EXPECT_EQ(blinks.data(Qt::ForegroundRole).value<QColor>(), QColor(0xFF, 0, 0));

    // Run to the cursor on pause(): the breakpoint goes first.
    view->Control().ToggleBreakpoint(blink, 20);
    EXPECT_EQ(breaks.List()->count(), 0);
    m.Pages().Editor(page).SetCaretPos(21, 1);
    tool("Run to cursor");
    EXPECT_EQ(session.State(), debugger::dsReady) << ui.HistoryText();
    EXPECT_EQ(session.CurrentLine, 21);

    // A step into pause() passes the program's own entry on the debugger's
    // call stack: the Stack window shows main() below pause().
    tool("Single Step");
    EXPECT_EQ(session.State(), debugger::dsReady) << ui.HistoryText();
    EXPECT_EQ(session.CurrentLine, 12) << "inside pause after its call";
    QTabWidget* pages = dbg.PageControl();
    for (int i = 0; i < pages->count(); ++i)
        if (pages->tabText(i) == "Stack") pages->setCurrentIndex(i);
    Settle();
    QListWidget* stack = dbg.StackWindow().List();
    ASSERT_EQ(stack->count(), 2) << ui.HistoryText();
    EXPECT_EQ(stack->item(0)->text(), "pause()");
    EXPECT_EQ(stack->item(1)->text(), "main()");
    Shot(dbg.StackWindow(), "debug_stack");

    // Halt while the delay runs: a click that arrives during DBG_GO1.
    WhenRunning(session, [&] { dbg.ToolAction("Halt Program")->trigger(); });
    tool("Run");
    EXPECT_EQ(session.State(), debugger::dsReady) << ui.HistoryText();
    EXPECT_TRUE(session.HaltRequested);
    EXPECT_EQ(session.StopKind, 0);

    // A byte edited in the table reaches the target.
    table->setCurrentIndex(blinks);
    table->edit(blinks);
    auto* editor = table->findChild<QLineEdit*>("hex2field");
    ASSERT_NE(editor, nullptr) << "the byte is not editable in Ready";
    editor->selectAll();
    QTest::keyClicks(editor, "5A");
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    EXPECT_EQ(target(0x23), 0x5A);
    EXPECT_EQ(blinks.data().toString(), "5A");
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();

    ram.resize(500, 300);
    Shot(ram, "debug_ram");
    EXPECT_EQ(ram.Model().Columns(), 16);
    EXPECT_EQ(table->model()->columnCount(), 17);
    view->Control().ToggleBreakpoint(blink, 20);
    Shot(breaks, "debug_breaks");
    dbg.LogWindow().Model().Expressions = "blinks;%TIME";
    dbg.LogWindow().Model().SetBreakCount(1);
    Shot(dbg.LogWindow(), "debug_break_log");
    m.ActionNamed("ActionDbgDisable")->trigger();
    Settle();
    EXPECT_EQ(session.State(), debugger::dsOff);
}

// The program Enable Debugger compiled (DEBUG fuse on, code for the ICD)
// is no build's program: after the session Ctrl+F9 compiles the example
// again without them, and only then finds it up to date.
TEST_F(QelDebugging, ABuildAfterDebuggingCompilesTheProgramWithoutTheDebugger) {
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", work);
    platform::TIniFile settings(ini);
    settings.WriteString("fileformats", "stayupne", "0");
    settings.WriteString("qeldebug", "Debugger-type", "VED-IDO");
    settings.WriteString("VED-IDO", "BAUD_RATE", "250000");
    app = std::make_unique<shell::TQelApplication>();
    app->CreateWindows((work / "blink.pjt").string());
    shell::Tfqelmain& m = app->Main();
    m.Model().IniFilePath = [this] { return ini.string(); };
    Options().LoadSettings();
    Options().debug_format = 4;
    m.show();
    Settle();
    const auto compiles = [&] {
        std::ifstream log(work / "blink.enginelog");
        size_t n = 0;
        for (std::string line; std::getline(log, line);) n += line.starts_with("SourcePath=");
        return n;
    };
    const auto symSays = [&](const char* text) {
        return qeltest::ReadText(work / "blink.sym").find(text) != std::string::npos;
    };
    // The configuration word's high byte, of the hex's last data record
    // (0x400E: the word at 0x2007): DEBUG, bit 11, is on when clear.
    const auto debugFuseOn = [&] {
        const std::string hex = qeltest::ReadText(work / "blink.hex");
        const auto at = hex.find(":02400E00");
        EXPECT_NE(at, std::string::npos) << hex;
        return at != std::string::npos && (std::stoi(hex.substr(at + 11, 2), nullptr, 16) & 8) == 0;
    };
    // Compile > Build (Ctrl+F9).
    const auto build = [&] {
        m.ActionNamed("buildall")->trigger();
        Settle();
    };
    build();
    ASSERT_EQ(compiles(), 1u);
    EXPECT_FALSE(debugFuseOn());

    // Enable Debugger: yes, compile it for the debugger.
    ui.Answer(platform::ui::qrYes);
    m.ActionNamed("ActionDbgEnable")->trigger();
    Settle();
    ASSERT_EQ(m.DbgForm().Model().State(), debugger::dsReady) << ui.HistoryText();
    EXPECT_EQ(compiles(), 2u);
    EXPECT_TRUE(symSays("ICD Provisions: Yes"));
    EXPECT_TRUE(debugFuseOn());
    // While the session is on, a build is for the debugger: nothing to do.
    build();
    EXPECT_EQ(compiles(), 2u) << "the session's program is the one it asks for";
    // Disabled, the session is over once its driver is unloaded.
    m.ActionNamed("ActionDbgDisable")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!m.DbgForm().DriverLoaded(), 30000);

    build();
    EXPECT_EQ(compiles(), 3u) << "the debug image was taken for the build's program";
    EXPECT_TRUE(symSays("ICD Provisions: No"));
    EXPECT_FALSE(debugFuseOn());
    EXPECT_EQ(m.StatusPanel(2)->Text().toStdString(), "blink.c: 0 Errors, 0 Warnings.");
    build();
    EXPECT_EQ(compiles(), 3u);
    EXPECT_EQ(m.StatusPanel(2)->Text().toStdString(),
              "blink.pjt: All files are up to date: nothing needed compiling.");
    ASSERT_EQ(ui.History().size(), 1u) << ui.HistoryText();
    EXPECT_NE(ui.History()[0].text.find("ICD mode"), std::string::npos) << ui.HistoryText();
}

// F7 and F8 on the example, line by line, as a newcomer steps it: each key
// comes back on the next line, and over delay_ms(250), the compiler's own
// function, within the delay itself, never stepping through its loop. A
// step still running after half a minute is halted and fails the test.
TEST_F(QelDebugging, F7AndF8StepEveryLineOfTheExampleAndRunOverTheDelay) {
    BuildBlink();
    shell::Tfqelmain& m = Start();
    debugger::TDbgFormModel& session = m.DbgForm().Model();
    m.ActionNamed("ActionDbgEnable")->trigger();
    Settle();
    ASSERT_EQ(session.State(), debugger::dsReady) << ui.HistoryText();
    QWidget* editor = m.Notebook().EditorWindow(m.Model().PageOfFile((work / "blink.c").string()));
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    const auto blinks = [&] {
        uint8_t value = 0;
        TShortString err = {};
        EXPECT_TRUE(session.DbgProxy()->ReadRam(0x23, 1, &value, err, 255));
        return value;
    };
    struct Key {
        Qt::Key key;
        int line;  // where the step ends
    };
    // From the reset, on main's opening line (15).
    const struct {
        const char* walk;
        std::vector<Key> keys;
    } walks[] = {
        {"F7 into pause() and over the delay",
         {{Qt::Key_F7, 16},
          {Qt::Key_F7, 17},
          {Qt::Key_F7, 19},
          {Qt::Key_F7, 20},
          {Qt::Key_F7, 21},
          {Qt::Key_F7, 12},
          {Qt::Key_F7, 13},
          {Qt::Key_F7, 22},
          {Qt::Key_F7, 19}}},
        {"F8 over pause() and, inside it, over the delay",
         {{Qt::Key_F8, 16},
          {Qt::Key_F8, 17},
          {Qt::Key_F8, 19},
          {Qt::Key_F8, 20},
          {Qt::Key_F8, 21},
          {Qt::Key_F8, 22},
          {Qt::Key_F8, 19},
          {Qt::Key_F8, 20},
          {Qt::Key_F8, 21},
          {Qt::Key_F7, 12},
          {Qt::Key_F8, 13},
          {Qt::Key_F8, 22}}},
    };
    for (const auto& w : walks) {
        SCOPED_TRACE(w.walk);
        QTest::keyClick(editor, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
        Settle();
        ASSERT_EQ(session.State(), debugger::dsReady) << ui.HistoryText();
        ASSERT_EQ(session.CurrentLine, 15) << "the reset stands on main's opening line";
        int line = 15;
        for (const auto& k : w.keys) {
            SCOPED_TRACE(std::string(k.key == Qt::Key_F7 ? "F7" : "F8") + " on line " +
                         std::to_string(line));
            bool halted = false;
            QTimer watchdog;
            watchdog.setSingleShot(true);
            QObject::connect(&watchdog, &QTimer::timeout, [&] {
                halted = true;
                m.ActionNamed("ActionDbgHalt")->trigger();
            });
            watchdog.start(30000);
            const uint8_t before = blinks();
            QTest::keyClick(editor, k.key);
            Settle();
            watchdog.stop();
            EXPECT_FALSE(halted) << "the step did not end by itself";
            EXPECT_EQ(session.State(), debugger::dsReady) << ui.HistoryText();
            EXPECT_EQ(session.CurrentLine, k.line);
            // blinks = 0 clears the counter, blinks++ counts once; no other
            // line touches it.
            const int counted = line == 17 ? 0 : line == 20 ? before + 1 : before;
            EXPECT_EQ(blinks(), static_cast<uint8_t>(counted));
            line = session.CurrentLine;
        }
    }
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

// The project's symbol file decides whether Enable Debugger starts: what it
// lacks is asked for, and a Yes recompiles with it.
TEST_F(QelDebugging, EnableDebuggerChecksTheSymbolFileAndOffersToRecompile) {
    BuildBlink();
    shell::Tfqelmain& m = Start();
    const fs::path sym = work / "blink.sym";
    const std::string settings = "Project Files:\r\n    blink.c\r\n\r\nCompiler Settings:\r\n";
    const std::string coff = "    Debug/COFF:     Yes\r\n";
    const std::string icdYes = "    ICD Provisions: Yes\r\n";
    const std::string icdNo = "    ICD Provisions: No\r\n";
    const std::string formatQuestion =
        "The debugger only supports the Expanded COD format or COFF. To automatically set the "
        "COFF format and recompile click YES, otherwise you have to select it from Options/File "
        "Formats.";
    const std::string icdQuestion =
        "Your code does not have ICD mode enable. To recompile with this mode click YES, "
        "otherwise you have to add \"#device icd=true\" to your code.";
    const int yes = platform::ui::qrYes, no = platform::ui::qrNo;
    const struct {
        const char* name;
        std::optional<std::string> symText;  // none: no symbol file
        int debugFormat;                     // the File Formats choice before
        std::vector<int> answers;
        std::vector<std::string> asked;
        bool ready;
        bool compiles;
        bool forcedIcd = false;  // that compile was asked for ICD support
    } cases[] = {
        {"not compiled", std::nullopt, 4, {}, {"Project must be compiled first."}, false, false},
        {"no settings listed", "Project Files:\r\n    blink.c\r\n", 4, {}, {}, true, false},
        {"COFF with ICD", settings + coff + icdYes, 4, {}, {}, true, false},
        {"expanded COD with ICD",
         settings + "    Debug/eCOD:     Yes\r\n" + icdYes,
         4,
         {},
         {},
         true,
         false},
        {"no debug file, No", settings + icdYes, 4, {no}, {formatQuestion}, false, false},
        {"no ICD, No", settings + coff + icdNo, 4, {no}, {icdQuestion}, false, false},
        {"neither, No and No", settings, 4, {no, no}, {formatQuestion, icdQuestion}, false, false},
        {"no ICD, Yes", settings + coff + icdNo, 4, {yes}, {icdQuestion}, true, true, true},
        {"no debug file, Yes", settings + icdYes, 0, {yes}, {formatQuestion}, true, true},
        {"neither, No and Yes",
         settings,
         4,
         {no, yes},
         {formatQuestion, icdQuestion},
         false,
         true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(sym);
        if (c.symText) qeltest::WriteText(sym, *c.symText);
        Options().debug_format = c.debugFormat;
        for (int answer : c.answers) ui.Answer(answer);
        ui.ClearHistory();
        EXPECT_EQ(m.Model().checkdebugready(), c.ready) << ui.HistoryText();
        std::vector<std::string> asked;
        for (const auto& box : ui.History()) {
            asked.push_back(box.text);
            EXPECT_EQ(box.caption, box.buttons == 0 ? "Error" : "Qel") << box.text;
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_FALSE(m.Model().forceicd) << "the ICD request lasts one compile";
        const std::string after = fs::exists(sym) ? qeltest::ReadText(sym) : "";
        EXPECT_EQ(after != c.symText.value_or(""), c.compiles) << "recompiled: " << after;
        if (c.compiles) {
            EXPECT_EQ(after.find(icdYes) != std::string::npos, c.forcedIcd) << after;
            EXPECT_NE(after.find(coff), std::string::npos) << after;
            EXPECT_EQ(Options().debug_format, 4) << "COFF is the debug file now";
        }
    }

    // A symbol file far larger than one can be is not scanned: said, and
    // nothing is compiled.
    qeltest::MakeSparseFile(sym);
    ui.ClearHistory();
    EXPECT_FALSE(m.Model().checkdebugready());
    ASSERT_EQ(ui.History().size(), 1u) << ui.HistoryText();
    EXPECT_EQ(ui.History()[0].text, sym.string() + " is " +
                                        std::to_string(qeltest::kHugeFileBytes) +
                                        " bytes; a symbol file holds at most 16777216 bytes");
    EXPECT_EQ(fs::file_size(sym), qeltest::kHugeFileBytes);

    // A recompile that finds an error: not ready.
    qeltest::WriteText(sym, settings + coff + icdNo);
    std::ofstream(work / "blink.engine", std::ios::app) << "error||20|1|5|76|Expect ;\n";
    ui.Answer(yes);
    EXPECT_FALSE(m.Model().checkdebugready());
    EXPECT_FALSE(m.Model().forceicd);

    // Enable Debugger answered No and No: no debugger, no breakpoint items.
    qeltest::WriteText(sym, settings);
    m.AddBreakPointItem()->setVisible(true);
    m.RemoveBreakPointItem()->setVisible(true);
    ui.Answer(no);
    ui.Answer(no);
    ui.ClearHistory();
    m.ActionNamed("ActionDbgEnable")->trigger();
    Settle();
    EXPECT_EQ(ui.History().size(), 2u) << ui.HistoryText();
    EXPECT_FALSE(m.DbgForm().DriverLoaded());
    EXPECT_EQ(m.DbgForm().Model().State(), debugger::dsOff);
    EXPECT_FALSE(m.AddBreakPointItem()->isVisible());
    EXPECT_FALSE(m.RemoveBreakPointItem()->isVisible());
}

// The Debug menu drives the session as the Debug window's toolbar does, its
// keys included; its window commands show the debug windows; the editor
// pop-up adds and removes breakpoints at the caret.
TEST_F(QelDebugging, TheDebugMenuRunsTheSessionShowsItsWindowsAndSetsBreakpoints) {
    BuildBlink();
    shell::Tfqelmain& m = Start();
    m.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m, qeltest::kHangMs))
        << "the main window must be active";
    debugger::TDbgForm& dbg = m.DbgForm();
    debugger::TDbgFormModel& session = dbg.Model();
    const char* const control[] = {"ActionDbgRun",      "ActionDbgHalt",  "ActionDbgStep",
                                   "ActionDbgStepOver", "ActionDbgRunTo", "ActionDbgReset",
                                   "ActionDbgSnapshot"};
    // Per action in that order: '+' enabled, '-' disabled, '.' hidden.
    const auto controlMarks = [&] {
        std::string marks;
        for (const char* name : control) {
            QAction* a = m.ActionNamed(name);
            marks += !a->isVisible() ? '.' : a->isEnabled() ? '+' : '-';
        }
        return marks;
    };
    const auto windowMarks = [&] {
        std::string marks;
        for (const char* name : shell::kDebugWindowActions)
            marks += m.ActionNamed(name)->isEnabled() ? '+' : '-';
        return marks;
    };
    EXPECT_EQ(controlMarks(), "-.-----");
    EXPECT_EQ(windowMarks(), std::string(15, '-'));
    EXPECT_FALSE(m.AddBreakPointItem()->isVisible());

    m.ActionNamed("ActionDbgEnable")->trigger();
    Settle();
    ASSERT_EQ(session.State(), debugger::dsReady) << ui.HistoryText();
    EXPECT_EQ(controlMarks(), "+.+++++") << "Ready: all but Halt";
    EXPECT_EQ(windowMarks(), std::string(15, '+'));
    EXPECT_TRUE(m.AddBreakPointItem()->isVisible());
    EXPECT_TRUE(m.RemoveBreakPointItem()->isVisible());
    auto* debugMenu = m.findChild<QMenu*>("Debug1");
    ASSERT_NE(debugMenu, nullptr);
    debugMenu->popup(m.mapToGlobal(QPoint(20, 20)));
    Settle();
    Shot(*debugMenu, "qel_debug_menu");
    debugMenu->hide();

    // F7 on the editor steps from the reset to main's first line.
    const int page = m.Model().PageOfFile((work / "blink.c").string());
    QWidget* editor = m.Notebook().EditorWindow(page);
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_F7);
    Settle();
    EXPECT_EQ(session.State(), debugger::dsReady) << ui.HistoryText();
    EXPECT_EQ(session.CurrentLine, 16) << "F7 single-steps";

    // While F5 runs the target only Halt Program can be used, in Run's
    // place; Shift+F5 halts.
    std::string running;
    WhenRunning(session, [&] {
        running = controlMarks();
        QTest::keyClick(editor, Qt::Key_F5, Qt::ShiftModifier);
    });
    QTest::keyClick(editor, Qt::Key_F5);
    Settle();
    EXPECT_EQ(running, ".+-----");
    EXPECT_EQ(session.State(), debugger::dsReady) << ui.HistoryText();
    EXPECT_TRUE(session.HaltRequested) << "Shift+F5 halts";
    EXPECT_EQ(controlMarks(), "+.+++++");

    // Hide All, one window, then Show All: every window where it is docked.
    const auto shown = [&] {
        std::string marks;
        for (const auto& h : dbg.Hosted()) marks += dbg.WindowVisible(*h.window) ? '+' : '-';
        return marks;
    };
    m.ActionNamed("ActionDebugHideAll")->trigger();
    Settle();
    EXPECT_EQ(shown(), std::string(12, '-'));
    m.ActionNamed("ActionDebugStack")->trigger();
    Settle();
    EXPECT_EQ(shown(), "-----+------") << "Stack alone (window order)";
    m.ActionNamed("ActionDebugShowAll")->trigger();
    Settle();
    EXPECT_EQ(shown(), std::string(12, '+'));

    // The pop-up's Add Break Point at the caret's line; Remove Break Point
    // takes the entry of the same file and line: not line 2 beside an entry
    // for 12, not line 12 of another page.
    debugger::TDebugFormBreaksModel& breaks = dbg.BreaksWindow().Model();
    auto& source = m.Pages().Editor(page);
    m.Pages().SetActivePage(page);
    source.SetCaretPos(12, 1);
    m.AddBreakPointItem()->trigger();
    ASSERT_EQ(breaks.Count(), 1) << ui.HistoryText();
    EXPECT_TRUE(breaks.Label(0).ends_with("blink.c:12")) << breaks.Label(0);
    source.SetCaretPos(2, 1);
    m.RemoveBreakPointItem()->trigger();
    EXPECT_EQ(breaks.Count(), 1) << "no entry for line 2";
    const int readme = m.Model().doopenfile((work / "README.md").string(), 'T');
    ASSERT_GE(readme, 0);
    ASSERT_TRUE(m.Pages().IsEditor(readme));
    m.Pages().Editor(readme).SetCaretPos(12, 1);
    m.RemoveBreakPointItem()->trigger();
    EXPECT_EQ(breaks.Count(), 1) << "another file's line 12";
    m.Pages().SetActivePage(page);
    source.SetCaretPos(12, 1);
    m.RemoveBreakPointItem()->trigger();
    EXPECT_EQ(breaks.Count(), 0) << ui.HistoryText();
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();

    m.ActionNamed("ActionDbgDisable")->trigger();
    Settle();
    EXPECT_EQ(session.State(), debugger::dsOff);
    EXPECT_EQ(controlMarks(), "-.-----");
    EXPECT_EQ(windowMarks(), std::string(15, '-'));
    EXPECT_FALSE(m.AddBreakPointItem()->isVisible()) << "the items go with the session";
    EXPECT_FALSE(m.RemoveBreakPointItem()->isVisible());
}

}  // namespace
