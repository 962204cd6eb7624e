/*
 * Drives the real Qt main window and the built qel program. Each QelWindows test makes a fresh
 * TQelApplication through Start or Show, with settings pointed at a temporary qel.ini, a
 * throw-away install base and a scripted UI that records every box. The test then triggers
 * actions, sends input events and checks pages, status panels, the settings file and the debug
 * trace, calling Settle so queued events run before each check. QelProgram tests instead start the
 * program as a child process and read its trace or its exit status and error output.
 */
#include "ide/shell/qelmain.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <chrono>
#include <thread>

#include "ide/debugger/udbgform.h"
#include "ide/editor/editorsyntaxoptions.h"
#include "ide/editor/fileviewer.h"
#include "ide/editor/qelnotebook.h"
#include "ide/editor/source.h"
#include "ide/editor/sourceeditorview.h"
#include "ide/editor/uoutputform.h"
#include "ide/shell/dockinglib.h"
#include "ide/shell/printfile.h"
#include "ide/shell/qelapp.h"
#include "ide/shell/qelstart.h"
#include "platform/inifile.h"
#include "platform/ui.h"
#include "tests/ide/shell/modaltest.h"
#include "tests/ide/shell/printcheck.h"
#include "tests/ide/shell/shelluitest.h"
#include "tests/support/bigfile.h"
#include "tests/support/hangbound.h"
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

// The start's windows over a throw-away install base and settings file.
class QelWindows : public ::testing::Test {
 protected:
    // Tracing starts off; a test that wants the trace turns it on itself.
    QelWindows() : cwd(fs::current_path()) {
        SetDebugLogLevel(kTraceOff);
        fs::create_directories(work);
    }
    // The windows are destroyed before tracing is reset and the working folder restored; the
    // remaining members then go in reverse order, the QApplication after every widget built on it.
    ~QelWindows() override {
        app.reset();
        SetDebugLogLevel(kTraceOff);
        fs::current_path(cwd);
    }
    // Makes the fourteen windows; the main window reads and writes the
    // test's qel.ini.
    Tfqelmain& Start(const std::string& startFile = "") {
        // Assigning a new application destroys the one an earlier Start made, so a loop can start
        // afresh per case.
        app = std::make_unique<TQelApplication>();
        app->CreateWindows(startFile);
        // The path is set only after CreateWindows returns, yet tests that write qel.ini before
        // Show find its values applied, so the settings are read no earlier than the first show.
        app->Main().Model().IniFilePath = [this] { return ini.string(); };
        return app->Main();
    }
    Tfqelmain& Show(const std::string& startFile = "") {
        Tfqelmain& m = Start(startFile);
        m.show();
        // Lets the show's pending events finish before the test looks.
        Settle();
        return m;
    }
    std::string File(const std::string& name, const std::string& text) {
        WriteText(work / name, text);
        return (work / name).string();
    }

    fs::path cwd;
    // Declared before every member that owns widgets, so it exists first and outlives them.
    QApplication qapp{argc, argv};
    shelltest::TInstallBase base;
    qeltest::TempDir dir;
    fs::path ini = dir / "qel.ini";
    fs::path work = dir / "work";
    // The debug trace is written under this folder, at state/qel/qeldbg.txt.
    qeltest::ScopedEnv state{"XDG_STATE_HOME", (dir / "state").string()};
    platform::ui::TScriptedUi ui;
    std::unique_ptr<TQelApplication> app;
};

TEST_F(QelWindows, TheStartMakesTheFourteenWindowsInTableOrderAndTracesIt) {
    // Turned on before Start so the windows' creation is written to the trace.
    SetDebugLogLevel(kTraceFile);
    Start();
    const auto& table = QelWindowTable();
    ASSERT_EQ(table.size(), 14u);
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].order, static_cast<int>(i) + 1);
        QWidget* w = app->Window(i);
        ASSERT_NE(w, nullptr) << table[i].className;
        // Each window's object name is its class name without the first character.
        EXPECT_EQ(w->objectName().toStdString(), std::string(table[i].className).substr(1))
            << "row " << i + 1;
        if (!table[i].caption.isEmpty()) {
            EXPECT_EQ(w->windowTitle(), table[i].caption);
        }
    }
    EXPECT_EQ(app->Window(0), &app->Main()) << "the main window is made first";
    const fs::path trace = dir / "state" / "qel" / "qeldbg.txt";
    // Creation writes a header line and then one short line per step, in a fixed order.
    EXPECT_EQ(ReadText(trace), "QEL debug file\nMA\nMB\nMC\nMD\nMG\nF\nG\nH\nJ\nQ\nR\nU\nW\nX\n");
    app->Main().show();
    Settle();
    // ME and MF, the last six characters, come only with the first show, after every creation
    // line.
    EXPECT_EQ(ReadText(trace).substr(ReadText(trace).size() - 6), "ME\nMF\n")
        << "the first show comes after every window exists";
    // Two entries, matching the install base's two compilers.
    EXPECT_EQ(app->Main().CompilerSelector()->count(), 2);
    EXPECT_EQ(app->Main().CompilerSelector()->currentText(), "Microchip PIC18");
}

TEST_F(QelWindows, MainWindowWithPagesAndTheRedErrorPanel) {
    const std::string source = File("blink.c",
                                    "/* Blink an LED */\r\n#include <16F877A.h>\r\n\r\n"
                                    "int counter;\r\n\r\nvoid main() {\r\n   while (1) {\r\n"
                                    "      counter++;\r\n   }\r\n}\r\n");
    File("blink.h", "#define LED PIN_B0\r\n");
    // Binary bytes at the start make this file open in the viewer, as page 2.
    File("blink.bin", std::string("\x00\x01\x02\x03 binary image", 18));
    // size=0 with a width and height gives the window exactly 780 by 560.
    WriteText(ini, "[qelform]\r\nsize=0\r\nwidth=780\r\nheight=560\r\n");
    Tfqelmain& m = Show(source);
    m.Model().doopenbyext((work / "blink.h").string(), false);
    m.Model().doopenbyext((work / "blink.bin").string(), false);
    m.Pages().SetActivePage(0);
    Settle();
    ASSERT_EQ(m.Notebook().count(), 3);
    EXPECT_EQ(m.Notebook().tabText(0), "blink.c");
    EXPECT_NE(m.Notebook().EditorWindow(0), nullptr);
    EXPECT_NE(m.Notebook().ViewerWindow(2), nullptr);
    EXPECT_EQ(m.Notebook().currentIndex(), 0);
    EXPECT_EQ(m.size(), QSize(780, 560));
    // Panel 3 shows the project name taken from blink.c.
    EXPECT_EQ(m.StatusPanel(3)->Text(), "blink");
    EXPECT_EQ(m.StatusPanel(2)->width(), m.statusBar()->width() / 2);

    m.Model().errorshown = true;
    // With errorshown set, the panel draws this message in red; the pixel tested is near its left
    // edge, halfway down.
    m.Model().SetPanel(2, "*** Error 12 \"blink.c\" Line 8(7,14): Undefined identifier");
    Settle();
    const QImage panel = m.StatusPanel(2)->grab().toImage();
    EXPECT_EQ(panel.pixelColor(2, panel.height() / 2), QColor(Qt::red));
    SavePicture(m, "main-window.png");

    // The caret's move puts the file name back.
    m.Pages().Editor(0).SetCaretPos(8, 7);
    Settle();
    EXPECT_FALSE(m.StatusPanel(2)->Error());
    // Panel 0 reads line:column, here 8:7.
    EXPECT_EQ(m.StatusPanel(0)->Text(), "8:7");

    // Every page closed: no caret, file, project or unit is shown.
    EXPECT_EQ(m.StatusPanel(4)->Text(), "blink");
    m.ActionNamed("CloseAll1")->trigger();
    Settle();
    ASSERT_EQ(m.Pages().PageCount(), 0);
    // Panels 0, 2, 3 and 4 are empty; panel 1 is not checked.
    for (const int panel : {0, 2, 3, 4}) EXPECT_EQ(m.StatusPanel(panel)->Text(), "") << panel;
    SavePicture(m, "main-window-no-pages.png");
}

// Quit while minimised (from a task bar), the window is saved in the state
// it comes back to from there, so that the next start shows it.
TEST_F(QelWindows, QuitMinimisedTheWindowIsSavedInTheStateItComesBackTo) {
    const struct {
        const char* what;
        Qt::WindowState before;
        int size;
    } cases[] = {
        {"minimised from its normal state", Qt::WindowNoState, kSizeNormal},
        {"minimised from maximised", Qt::WindowMaximized, kSizeMaximised},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same normal geometry, 600 by 400 at 40,30.
        WriteText(ini, "[qelform]\r\nsize=0\r\nleft=40\r\ntop=30\r\nwidth=600\r\nheight=400\r\n");
        Tfqelmain& m = Show();
        // The state the window is minimised from decides the size value saved.
        m.setWindowState(c.before);
        Settle();
        m.setWindowState(m.windowState() | Qt::WindowMinimized);
        Settle();
        ASSERT_TRUE(m.windowState() & Qt::WindowMinimized);
        // Closing while minimised is what writes the settings.
        m.close();
        Settle();
        const platform::TIniFile saved(ini);
        EXPECT_EQ(saved.ReadInteger("qelform", "size", -1), c.size);
        EXPECT_EQ(saved.ReadInteger("qelform", "width", 0), 600) << "the normal size is kept";
    }
}

// A notice the user is to read once (his settings moved to his own file):
// status panel 2 and a row of the Output window, which comes into view.
TEST_F(QelWindows, ANoticeShowsInTheStatusBarAndTheOutputWindow) {
    const std::string source = File("blink.c", "void main() {}\r\n");
    Tfqelmain& m = Show(source);
    const std::string notice = "Your settings are kept in your own file.";
    // The notice goes to both panel 2 and the Output window's error list.
    m.Model().ShowNotice(notice);
    Settle();
    EXPECT_EQ(m.StatusPanel(2)->Text().toStdString(), notice);
    EXPECT_EQ(m.OutputWindow().Errors().Lines(), std::vector<std::string>{notice});
    EXPECT_TRUE(m.OutputWindow().isVisible());
    SavePicture(m, "main-window-notice.png");
}

// The files of one drop open each by its extension; those the user may not
// write are told in one box.
TEST_F(QelWindows, DroppedFilesOpenEachByItsExtension) {
    Tfqelmain& m = Show();
    QList<QUrl> urls;
    // Four files of three kinds; a.c and b.c are made read-only next.
    for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
             {"a.c", "int a;"}, {"x.hex", ":00000001FF"}, {"y.cod", "cod"}, {"b.c", "int b;"}})
        urls << QUrl::fromLocalFile(QString::fromStdString(File(name, text)));
    const std::string a = urls[0].toLocalFile().toStdString();
    const std::string b = urls[3].toLocalFile().toStdString();
    // Read bits only, which replaces every write bit.
    for (const std::string& file : {a, b})
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = m.Notebook().rect().center();
    // Drag enter and drop are sent straight to the notebook, without a real drag.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&m.Notebook(), &enter);
    EXPECT_TRUE(enter.isAccepted()) << "files from the desktop are taken";
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&m.Notebook(), &drop);
    ASSERT_EQ(m.Pages().PageCount(), 4);
    // Kind 1 for the C sources, 5 for the hex and cod files.
    EXPECT_EQ(m.Pages().PageKind(0), 1);
    EXPECT_EQ(m.Pages().PageKind(1), 5);
    EXPECT_EQ(m.Pages().PageKind(2), 5) << "a COD file shows as its dump";
    EXPECT_EQ(m.Pages().PageCaption(2), "y.cod.txt");
    // One box for both read-only files, the second on its own line.
    EXPECT_EQ(ui.HistoryText(), "Warning: File is marked READ ONLY: " + a +
                                    "\nFile is marked READ ONLY: " + b + "\n");
}

TEST_F(QelWindows, HoldingEscapeClosesTheOutputWindowOnceAndNothingElse) {
    Tfqelmain& m = Start(File("a.c", "int a;\r\n"));
    // A dock form owned by the test on the stack; it is taken off the window at the end because
    // the window outlives it.
    TDockForm output(&m, "OutputForm", "Output");
    output.CreateDocked(m.DockingLib());
    m.SetOutputForm(&output);
    m.show();
    Settle();
    m.activateWindow();
    // Key presses below reach the editor only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m, qeltest::kHangMs))
        << "the main window must be active";
    m.DockingLib().ShowDockForm(output);
    // The debugger form is shown too, to check that Escape leaves it open.
    m.DockingLib().ShowDockForm(m.DbgForm());
    Settle();
    ASSERT_TRUE(m.DockingLib().IsDockFormVisible(output));
    QWidget* editor = m.Notebook().EditorWindow(0);
    ASSERT_NE(editor, nullptr);
    editor->setFocus();

    QTest::keyPress(editor, Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(m.DockingLib().IsDockFormVisible(output));
    EXPECT_TRUE(m.DockingLib().IsDockFormVisible(m.DbgForm())) << "other windows stay";

    // Still held: the key repeats, and the window shown again stays.
    m.DockingLib().ShowDockForm(output);
    // A press followed by an auto-repeat press with no release between, as a held key makes; the
    // output window shown again must stay.
    QTest::keyEvent(QTest::Press, editor, Qt::Key_Escape, Qt::NoModifier, -1);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(editor, &repeat);
    Settle();
    EXPECT_TRUE(m.DockingLib().IsDockFormVisible(output)) << "a key-down before the key-up";
    // After a release, a fresh press closes it again.
    QTest::keyRelease(editor, Qt::Key_Escape);
    QTest::keyPress(editor, Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(m.DockingLib().IsDockFormVisible(output)) << "released and pressed again";
    QTest::keyRelease(editor, Qt::Key_Escape);
    // The idle handler's check mark follows the window.
    m.RunIdle();
    EXPECT_FALSE(m.ActionNamed("erroraction")->isChecked());
    m.ActionNamed("erroraction")->trigger();
    EXPECT_TRUE(m.DockingLib().IsDockFormVisible(output));
    m.SetOutputForm(nullptr);
}

TEST_F(QelWindows, AFileFarLargerThanAPageHoldsIsRefusedWithAMessage) {
    // Text at its start makes the open take it for a source, zeros for a
    // binary file that the viewer shows.
    const struct {
        const char* what;
        std::string start;
    } cases[] = {{"a source", std::string(1024, 'x')}, {"a binary file", ""}};
    for (const auto& c : cases) {
        const fs::path file = work / "huge.c";
        qeltest::MakeSparseFile(file);
        if (!c.start.empty()) {
            // Opened for reading and writing, so the write overwrites the start without truncating
            // and the file keeps its huge size.
            std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
            out.write(c.start.data(), static_cast<std::streamsize>(c.start.size()));
        }
        const qeltest::TFileStamp before = qeltest::StampOf(file);
        ui.ClearHistory();
        // Bytes read before the start, to measure what the refused open reads.
        const uint64_t readBefore = qeltest::BytesReadSoFar();
        Tfqelmain& m = Show(file.string());
        EXPECT_LT(qeltest::BytesReadSoFar() - readBefore, qeltest::kRefusalReadBytes) << c.what;
        EXPECT_EQ(m.Pages().PageCount(), 0) << c.what;
        const std::string message = file.string() + " is " +
                                    std::to_string(qeltest::kHugeFileBytes) +
                                    " bytes; a file the editor opens holds at most 33554432 bytes";
        ASSERT_FALSE(ui.History().empty()) << c.what;
        EXPECT_EQ(ui.History().back().text, message) << c.what;
        // On Linux ru_maxrss is in kilobytes, hence the factor 1024; it is the peak of the whole
        // process so far.
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        EXPECT_LT(uint64_t(usage.ru_maxrss) * 1024, qeltest::kRefusalPeakBytes) << c.what;
        EXPECT_EQ(qeltest::StampOf(file), before) << c.what << ": the file was changed";
        // The windows go before the next case starts its own.
        app.reset();
    }
}

// A project file over the settings files' limit, by a byte or by far, is
// refused naming the file and the reason: at start the window opens all the
// same, and Project > Open and Reopen leave the page typed into whole.
TEST_F(QelWindows, AProjectFileFarTooLargeIsRefusedAtStartOpenAndReopen) {
    // One size just past the limit and one far past it.
    for (const uint64_t size : {platform::TIniFile::kMaxFileBytes + 1, uint64_t{2} << 30}) {
        const fs::path big = work / "big.pjt";
        qeltest::MakeSparseFile(big, size);
        const qeltest::TFileStamp before = qeltest::StampOf(big);
        const std::string refusal = "Error: " + big.string() + " is " + std::to_string(size) +
                                    " bytes; a settings or project file holds at most " +
                                    std::to_string(platform::TIniFile::kMaxFileBytes) + " bytes";
        ui.ClearHistory();
        // Started with the big project as its file; the window still opens.
        Tfqelmain& m = Show(big.string());
        EXPECT_TRUE(m.isVisible()) << size;
        EXPECT_EQ(ui.HistoryText(), refusal + "\n") << size;
        EXPECT_EQ(m.Pages().PageCount(), 0);

        // An editable page with typed text, to show that the refusals leave it alone.
        ASSERT_GE(m.Model().doopenfile(File("a.c", "int a;\r\n"), 'T'), 0);
        m.Pages().Editor(0).InsertText("typed ");
        ui.ClearHistory();
        // The file dialog of Project > Open is answered with the big project.
        ui.AnswerFile(big.string());
        m.ActionNamed("ActionProjectOpen")->trigger();
        Settle();
        // A project that grew past the limit since it was last opened.
        m.Model().RememberProject(big.string());
        auto* reopen = m.menuBar()->findChild<QMenu*>("ReopenProject1");
        ASSERT_NE(reopen, nullptr);
        reopen->actions().at(0)->trigger();
        Settle();
        // One refusal from Open and one from Reopen, worded alike.
        EXPECT_EQ(ui.HistoryText(), refusal + "\n" + refusal + "\n") << size;
        ASSERT_EQ(m.Pages().PageCount(), 1) << size;
        EXPECT_EQ(m.Pages().Editor(0).Text(), "typed int a;\r\n");
        // Still modified: the page was neither saved nor reloaded.
        EXPECT_TRUE(m.Pages().Editor(0).Modified());
        EXPECT_EQ(qeltest::StampOf(big), before) << size << ": the file was changed";
        app.reset();
    }
}

TEST_F(QelWindows, TheCloseIsRefusedWhileAPageCannotBeSaved) {
    const std::string file = File("ro.c", "int a;\r\n");
    Tfqelmain& m = Show(file);
    m.Pages().Editor(0).InsertText("typed ");
    // Write bits removed after typing, so the save on close fails.
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Every question is answered yes, so the close tries to save the page.
    ui.SetDefaultAnswer(platform::ui::qrYes);
    EXPECT_FALSE(m.close());
    EXPECT_TRUE(m.isVisible());
    EXPECT_EQ(m.Pages().PageCount(), 1);
    EXPECT_EQ(platform::TIniFile(ini).ReadInteger("openfiles", "count", 0), 1)
        << "the settings were written before the pages were asked about";

    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    // Writable again, the same close saves the typed text and goes on.
    EXPECT_TRUE(m.close());
    EXPECT_EQ(ReadText(file), "typed int a;\r\n");
    const platform::TIniFile settings(ini);
    EXPECT_TRUE(settings.SectionExists("Dock Sites")) << "the layout is saved on the way out";
}

// The settings written on the way out never make qel.ini larger than the
// next start reads (one a few bytes under the limit takes no toolbars), nor
// are they lost without the reason, told once: the file is left whole and
// the window closes all the same.
TEST_F(QelWindows, SettingsThatCannotBeWrittenSayWhyAndLeaveTheFileWhole) {
    const std::string head = "[qelform]\r\nsize=0\r\n;";
    // Unlike the case text, which is built from TIniFile::kMaxFileBytes, this literal does not
    // follow that constant.
    const std::string refusedEnd = " bytes; a settings or project file holds at most 4194304 bytes";
    // The first case's file is head, then kMaxFileBytes minus head's size minus 16 x's, then CRLF:
    // 14 bytes under the limit in all, too little room for what closing writes.
    const struct {
        const char* what;
        std::string text;
        bool readOnly;
        std::string prefix, suffix;
    } cases[] = {
        {"a file a few bytes under the limit",
         head + std::string(platform::TIniFile::kMaxFileBytes - head.size() - 16, 'x') + "\r\n",
         false, "Unable to write to " + ini.string() + ": it would be ", refusedEnd},
        {"a file marked read-only", head + "\r\n", true,
         "Unable to write to " + ini.string() + ": the file is read-only", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(ini, c.text);
        if (c.readOnly)
            fs::permissions(
                ini, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                fs::perm_options::remove);
        const qeltest::TFileStamp before = qeltest::StampOf(ini);
        Tfqelmain& m = Show();
        ui.ClearHistory();
        // The close succeeds even though the settings cannot be written.
        EXPECT_TRUE(m.close());
        // The settings, the project list and the layout all go to the file:
        // one box says it.
        ASSERT_EQ(ui.History().size(), 1u) << ui.HistoryText();
        const std::string text = ui.History().front().text;
        // Only the start and end are checked; the size in the middle of the first message is left
        // open.
        EXPECT_EQ(text.substr(0, c.prefix.size()), c.prefix) << text;
        EXPECT_GE(text.size(), c.prefix.size() + c.suffix.size()) << text;
        EXPECT_EQ(text.substr(text.size() - c.suffix.size()), c.suffix) << text;
        // The stamp is unchanged, so the file was not touched.
        EXPECT_EQ(qeltest::StampOf(ini), before) << "the file was changed";
        EXPECT_EQ(platform::TIniFile(ini).ReadInteger("qelform", "size", -1), 0)
            << "the next start reads the file";
        app.reset();
    }
}

TEST_F(QelWindows, TheIdleHandlerRunsOnceAfterABurstOfInputAndThenRests) {
    Tfqelmain& m = Show(File("a.c", "int abc;\r\n"));
    QWidget* editor = m.Notebook().EditorWindow(0);
    editor->setFocus();
    Settle();
    // Before any input no idle timer is pending.
    EXPECT_FALSE(m.IdlePending()) << "nothing to do: no timer waits";
    EXPECT_FALSE(m.ActionNamed("ActionEditCopy")->isEnabled());
    // Three shift+right presses select three characters and leave the idle handler pending until
    // events run.
    for (int i = 0; i < 3; ++i) QTest::keyClick(editor, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(m.IdlePending());
    Settle();
    EXPECT_FALSE(m.IdlePending());
    // Copy becomes enabled only once the idle handler has run.
    EXPECT_TRUE(m.ActionNamed("ActionEditCopy")->isEnabled()) << "the selection made by the keys";
}

TEST_F(QelWindows, TheCompilerSelectorAndTheOptionsChecks) {
    Tfqelmain& m = Show();
    m.CompilerSelector()->setCurrentIndex(0);
    // setCurrentIndex alone does not emit activated, which Qt sends only on a user's choice, so
    // the test emits it itself.
    emit m.CompilerSelector()->activated(0);
    EXPECT_EQ(m.Model().CompilerIndex(), 0);
    m.ActionNamed("ActionOrderOpenFiles")->trigger();
    EXPECT_TRUE(m.Pages().SortedTabs());
    EXPECT_TRUE(m.ActionNamed("ActionOrderOpenFiles")->isChecked());
    m.ActionNamed("ActionToolbarsEdit")->trigger();
    // The toolbar and its check marks follow in the idle handler.
    m.RunIdle();
    EXPECT_FALSE(m.findChild<QToolBar*>("Edit")->isVisibleTo(&m));
    EXPECT_FALSE(m.ActionNamed("ActionToolbarsEdit")->isChecked());
    EXPECT_TRUE(m.ActionNamed("ActionToolbarsGeneral")->isChecked());
}

// A base of qel's own for a run of the built program: a first start writes
// the shared qel.ini beside the compiler files, so ide/ and zorvu/ are this
// base's (qel finds its base from where it runs, hence a link or a copy of
// the program, not a symbolic link; the program is never written), and the
// rest is only read.
std::string OwnBase(const fs::path& base) {
    // QEL_TEST_BASE is the build's base, the source of every entry below.
    const fs::path built = QEL_TEST_BASE;
    for (const char* d : {"ide", "zorvu"}) {
        fs::create_directories(base / d);
        for (const auto& entry : fs::directory_iterator(built / d)) {
            const fs::path to = base / d / entry.path().filename();
            // A hard link would let a write in place reach the build's file.
            std::error_code linked;
            // The error_code overload reports a failed link in linked instead of throwing.
            if (std::string(d) == "ide") fs::create_hard_link(entry.path(), to, linked);
            // ide files are copied only when their hard link failed; zorvu files are always
            // copied.
            if (std::string(d) != "ide" || linked) fs::copy_file(entry.path(), to);
        }
    }
    // Every other top-level entry of the build's base is linked in; ide and zorvu already exist
    // and are skipped.
    for (const auto& entry : fs::directory_iterator(built))
        if (!fs::exists(base / entry.path().filename()))
            fs::create_directory_symlink(entry.path(), base / entry.path().filename());
    // The program inside the new base.
    return (base / "ide" / "qel").string();
}

// qel as a program: it runs until closed, so the run ends once the trace
// shows the first show.
TEST(QelProgram, StartsOffscreenAndShowsItsMainWindow) {
    qeltest::TempDir dir;
    const std::string qel = OwnBase(dir / "base");
    WriteText(dir / "a.c", "int a;\r\n");
    const fs::path trace = dir / "state" / "qel" / "qeldbg.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Exit codes 126 and 127 tell a failed chdir and a failed exec apart from qel's own exit.
        if (::chdir(dir.Path().c_str()) != 0) ::_exit(126);
        ::setenv("HOME", dir.Path().c_str(), 1);
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(qel.c_str(), qel.c_str(), "+DEBUG", "a.c", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Polls every 10 ms until MF appears, the hang limit passes, or the child exits.
    const auto until = std::chrono::steady_clock::now() + qeltest::kHang;
    while (ReadText(trace).find("MF") == std::string::npos &&
           std::chrono::steady_clock::now() < until && ::waitpid(pid, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // Before MA the program's own start adds A, B and D, absent from the in-process start.
    EXPECT_EQ(ReadText(trace),
              "QEL debug file\nA\nB\nD\nMA\nMB\nMC\nMD\nMG\nF\nG\nH\nJ\nQ\nR\nU\nW\nX\nME\nMF\n");
}

TEST(QelProgram, WithoutADisplayItSaysSoAndFails) {
    qeltest::TempDir dir;
    // env -u takes QT_QPA_PLATFORM out of the child's environment, so the offscreen setting does
    // not apply; the run is bounded at 30 seconds.
    const auto run = qeltest::RunProgram(
        {"env", "-u", "QT_QPA_PLATFORM", std::string(QEL_TEST_BASE) + "/ide/qel", "a.c"},
        dir.Path(), std::chrono::seconds(30));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("need a display"), std::string::npos) << run.err;
}

}  // namespace

TEST_F(QelWindows, FilePrintPrintsTheActiveEditorOrViewerPageToThePrinter) {
    // The printer a user gets: the program's own, printing to a PDF file on
    // A4 paper; what it prints is held against the layout the preview shows.
    QPrinter& printer = Printer();
    // The test depends on no printer being listed on this machine.
    ASSERT_FALSE(PrinterInstalled()) << "this machine lists a printer";
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    Tfqelmain& m = Show();
    m.ActionNamed("ActionFilePrint")->trigger();
    // With no page open, the command shows no dialog.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no page, no dialog";
    const std::string source = File("printed.c", "int printed_line;\r\n");
    const std::string listing = File("printed.lst", "LISTING ROW\r\n");
    m.Model().doopenfile(source, 'R');
    // The listing opens read-only and its page shows hex, so its first printed word is 00000000
    // rather than the file's text.
    m.Model().doopenreadonly(listing, 'H');
    struct Case {
        int page;
        const char* pdf;
        const char* text;
        const char* firstWord;
    } cases[] = {{0, "editor.pdf", "int printed_line;", "int"},
                 {1, "viewer.pdf", "LISTING ROW", "00000000"}};  // a hex page
    for (const Case& c : cases) {
        m.Pages().SetActivePage(c.page);
        const fs::path pdf = dir / c.pdf;
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        bool shown = false;
        printcheck::TLaidOut laid;
        // trigger blocks in the dialog's own event loop, so this zero-delay timer runs once the
        // dialog is up and drives it from inside; the layout is taken after OK.
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<TFPrintFile*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr) << "File > Print shows no Print File dialog";
            shown = true;
            // No printer is listed: the dialog asks for the file.
            printcheck::AcceptPrintDialog(pdf);
            QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
            laid = printcheck::LaidOut(*dialog);
        });
        m.ActionNamed("ActionFilePrint")->trigger();
        EXPECT_TRUE(shown);
        const qeltest::TRun run =
            qeltest::RunProgram({"pdftotext", "-layout", pdf.string(), "-"}, dir.Path());
        EXPECT_NE(run.out.find(c.text), std::string::npos) << c.pdf << ": " << run.out << run.err;
        const std::string first = c.firstWord;
        printcheck::ExpectPrintedAsLaidOut(pdf, laid, QPageSize::A4,
                                           [&](const std::string& w) { return w == first; });
    }
    EXPECT_TRUE(platform::TIniFile(ini).SectionExists("printer"))
        << "the dialog keeps its settings in the main window's qel.ini";
}

// A tab size far beyond any editor's in qel.ini (a billion ended qel at its
// first paint) is kept to the widest an editor offers: the page paints its
// tabbed lines at once.
TEST_F(QelWindows, AHugeTabSizeInQelIniIsKeptToTheWidestAndThePagePaints) {
    WriteText(ini, "[editoroptions]\r\ntabsize=1000000000\r\n");
    Tfqelmain& m = Show(File("tabs.c", "\t\tint x;\r\n\tx\t=\t1;\r\n"));
    ASSERT_EQ(m.Pages().PageCount(), 1);
    // A tab size of a billion in qel.ini is kept to 32.
    EXPECT_EQ(m.Pages().Editor(0).TabSize(), 32);
    const QImage shot = m.Notebook().EditorWindow(0)->grab().toImage();
    // The page was painted into an image.
    EXPECT_FALSE(shot.isNull());
    SavePicture(m, "qelmain_hugetabsize.png");
}

TEST_F(QelWindows, AcceptedEditorPropertiesGoToEveryPage) {
    WriteText(ini, "[editoroptions]\r\ntabsize=3\r\n[editoptions]\r\nlinenumvisible=0\r\n");
    const std::string source = File("props.c", "int x;\r\n");
    Tfqelmain& m = Show(source);
    ASSERT_EQ(m.Pages().PageCount(), 1);
    EXPECT_EQ(m.Pages().Editor(0).TabSize(), 3);
    QAction* properties = m.ActionNamed("EditorProperties");
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->text(), "Editor Properties...");
    // trigger blocks until the properties dialog closes, so OnModal sets up the handler that fills
    // it and presses OK once it is shown.
    shelltest::OnModal<editor::TFrmEditorProperties>([](editor::TFrmEditorProperties& form) {
        auto* tab = form.findChild<QLineEdit*>("edtTabSize");
        tab->setText("6");
        form.findChild<QCheckBox*>("chkLineNumbers")->setChecked(true);
        form.findChild<QPushButton*>("OK")->click();
    });
    properties->trigger();
    // Both changes reach the open page, and the tab size is written to qel.ini.
    EXPECT_EQ(m.Pages().Editor(0).TabSize(), 6);
    EXPECT_TRUE(m.Pages().Editor(0).ShowLineNumbers());
    EXPECT_EQ(platform::TIniFile(ini).ReadInteger("editoroptions", "tabsize", 0), 6);
}

// A file marked read-only opens with a warning in a page that may still be
// edited; Format File then cannot write it and says why, and the page keeps
// what the user typed.
TEST_F(QelWindows, FormatFileOfAFileMarkedReadOnlyKeepsTheTypedText) {
    const std::string text = "void main()\r\n{\r\nx=1;\r\n}\r\n";
    const std::string source = File("ro.c", text);
    // Read bits only: no one may write the file.
    fs::permissions(source, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Tfqelmain& m = Show(source);
    EXPECT_EQ(ui.HistoryText(), "Warning: File is marked READ ONLY: " + source + "\n");
    ASSERT_EQ(m.Pages().PageCount(), 1);
    QWidget* page = m.Notebook().EditorWindow(0);
    page->setFocus();
    // Typing still works in the page.
    QTest::keyClicks(page, "/* typed */ ");
    Settle();
    ASSERT_EQ(m.Pages().Editor(0).Line(1), "/* typed */ void main()");
    ui.ClearHistory();
    ASSERT_TRUE(m.ActionNamed("ActionFormatFile")->isEnabled());
    m.ActionNamed("ActionFormatFile")->trigger();
    editor::Tfsource* form = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<editor::Tfsource*>(w); f != nullptr && f->isVisible()) form = f;
    ASSERT_NE(form, nullptr);
    // OK in the Format Source Code window starts the format.
    form->findChild<QPushButton*>("OK")->click();
    Settle();
    EXPECT_EQ(ui.HistoryText(),
              "Error: Unable to write to " + source + ": the file is read-only\n");
    ASSERT_EQ(m.Pages().PageCount(), 1) << "the page was never closed";
    EXPECT_EQ(m.Pages().Editor(0).Line(1), "/* typed */ void main()");
    EXPECT_TRUE(m.Pages().Editor(0).Modified());
    // The file on disk still holds the original text.
    EXPECT_EQ(ReadText(source), text);
    SavePicture(m, "qelmain_formatreadonly.png");
}

// Once the last page is closed nothing on the status bar speaks of it, and
// the page commands rest.
TEST_F(QelWindows, ClosingTheLastPageClearsTheStatusBarAndTheCloseButton) {
    Tfqelmain& m = Show(File("last.c", "int a;\r\nint b;\r\n"));
    // MoveCaretTo(2, 3) shows as "2:3" on panel 0; panel 2 holds the full path.
    m.Pages().Editor(0).MoveCaretTo(2, 3, false);
    Settle();
    EXPECT_EQ(m.Model().Panel(0), "2:3");
    EXPECT_EQ(m.Model().Panel(2), (work / "last.c").string());
    QToolButton* close = nullptr;
    // The toolbar button is found through its action's object name.
    for (QToolBar* bar : m.findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (a->objectName() == "Close1")
                close = qobject_cast<QToolButton*>(bar->widgetForAction(a));
    ASSERT_NE(close, nullptr) << "Close stands on a toolbar";
    ASSERT_TRUE(close->isEnabled());
    // Usable, its image has colour; greyed out, none: the user sees which.
    const auto coloured = [close] {
        const QImage image = close->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).hsvSaturation() > 100) return true;
        return false;
    };
    EXPECT_TRUE(coloured());
    close->click();
    Settle();
    EXPECT_EQ(m.Pages().PageCount(), 0);
    EXPECT_EQ(m.Model().Panel(0), "");
    EXPECT_EQ(m.Model().Panel(2), "");
    EXPECT_FALSE(close->isEnabled());
    EXPECT_FALSE(coloured()) << "Close looks usable without a page";
    // Close All is disabled too.
    EXPECT_FALSE(m.ActionNamed("CloseAll1")->isEnabled());
    SavePicture(m, "qelmain_nopages.png");
}

TEST_F(QelWindows, FormatFileAndFormatSelectionWorkOnTheActivePage) {
    const std::string source = File("fmt.c", "void main()\r\n{\r\n  x=1;\r\n}\r\n");
    Tfqelmain& m = Show(source);
    QAction* formatFile = m.ActionNamed("ActionFormatFile");
    ASSERT_NE(formatFile, nullptr);
    // The item must also be in the editors' pop-up menu.
    EXPECT_TRUE(m.EditorPopup()->actions().contains(m.PopupItemNamed("PopupFormatFile")))
        << "also in the pages' pop-up";
    m.PopupItemNamed("PopupFormatFile")->trigger();
    editor::Tfsource* form = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<editor::Tfsource*>(w); f != nullptr && f->isVisible()) form = f;
    ASSERT_NE(form, nullptr) << "Format File shows the Format Source Code window";
    EXPECT_FALSE(form->isModal()) << "shown without waiting";
    // The QPointer becomes null once the window is deleted.
    QPointer<editor::Tfsource> alive(form);
    form->findChild<QPushButton*>("OK")->click();
    Settle();
    EXPECT_TRUE(alive.isNull()) << "the window goes when it closes";
    // The file is rewritten: VOID upper-cased, spaces around =, a three-space indent and an extra
    // blank line at the end.
    EXPECT_EQ(ReadText(work / "fmt.c"), "VOID main()\r\n{\r\n   x = 1;\r\n}\r\n\r\n");
    ASSERT_EQ(m.Pages().PageCount(), 1);
    // The page is reloaded from the rewritten file.
    EXPECT_EQ(m.Pages().ActiveEditor().Line(3), "   x = 1;") << "the page shows the file again";

    const std::string selection = File("sel.c", "if (a)\r\nb = 1;\r\n");
    m.Model().doopenfile(selection, 'R');
    editor::TOvcTextFileEditorSyntax& ed = m.Pages().ActiveEditor();
    ed.SelectAll();
    // RunIdle enables Format Selection now that text is selected.
    m.RunIdle();
    QAction* formatSelection = m.ActionNamed("ActionEditformatSelection");
    EXPECT_EQ(formatSelection->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F8));
    ASSERT_TRUE(formatSelection->isEnabled());
    formatSelection->trigger();
    // The selected second line gets the same three-space indent.
    EXPECT_EQ(ed.Line(2), "   b = 1;");
}
