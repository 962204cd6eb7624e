// The Manual Project Create window through its real controls, and a project
// made, opened, built, given include folders and closed from the IDE's menus.
#include "ide/shell/qelmnew.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <optional>
#include <set>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "ide/editor/qelnotebook_model.h"
#include "ide/shell/prefer.h"
#include "ide/shell/qelapp.h"
#include "ide/shell/qelinc.h"
#include "ide/shell/qelmain.h"
#include "ide/shell/qelstart.h"
#include "ide/wizards/qelsxwiz.h"
#include "ide/wizards/qelwizard.h"
#include "platform/inifile.h"
#include "platform/ui.h"
#include "tests/ide/shell/modaltest.h"
#include "tests/ide/shell/shelluitest.h"
#include "tests/ide/wizards/compilable.h"
#include "tests/support/bigfile.h"
#include "tests/support/runprogram.h"
#include "tests/support/shelltest.h"

using namespace shell;
using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

using shelluitest::argc;
using shelluitest::argv;
using shelluitest::Settle;

// Fixture for the Manual Project Create tests: it runs each test inside a temporary work folder
// with its own settings file, and can start the whole IDE over those settings. The constructor
// moves the process into the work folder, and the destructor moves it back. Several tests write
// files by bare name, and the refusal test checks that the work folder stays empty, so the folder
// change matters.
class ManualCreateWindow : public ::testing::Test {
 protected:
    // cwd is the first member declared, so it holds the starting folder before any other member is
    // built and before the move into work.
    ManualCreateWindow() : cwd(fs::current_path()) {
        SetDebugLogLevel(kTraceOff);
        fs::create_directories(work);
        // From here on, relative paths land in the test's temporary work folder.
        fs::current_path(work);
    }
    ~ManualCreateWindow() override {
        // The application and its windows are destroyed first, while the wizard data folders and
        // the working folder are still the test's. Only then are those two put back.
        app.reset();
        // The data folders are reset only when InstallWizardData redirected them.
        if (wizardData) pc_dirs::ResetForTest("");
        fs::current_path(cwd);
    }
    // The wizards read the database and their data files from the install
    // base: those the build made, until the test ends.
    void InstallWizardData() {
        // The build's own tree, which holds the device database and the wizard data files that get
        // copied in.
        const fs::path built(QEL_TEST_BASE);
        fs::create_directories(base.Dir() / "utils");
        // copy_file with default options reports an error if the target already exists, so
        // InstallWizardData can run only once per test.
        for (const char* file : {"devices.dat", "drivers.dat"})
            fs::copy_file(built / "utils" / file, base.Dir() / "utils" / file);
        for (const char* file : {"DEFAULT.PJT", "fuses.txt", "ints.txt", "QEL.HT"})
            fs::copy_file(built / "zorvu" / file, base.Folders().compilerDir / file);
        // From here the wizards look for their data under the test's install base. The destructor
        // undoes this because wizardData is now set.
        pc_dirs::ResetForTest((base.Dir() / "ide" / "qel").string());
        wizardData = true;
    }
    // The IDE's main window over the settings given, in a home of the test's.
    Tfqelmain& ShowMain(const std::string& settings) {
        // The settings are written before the application exists, so the IDE reads them on its
        // first load.
        WriteText(ini, settings);
        // HOME is pointed at the temporary folder. The setting is held in the optional so that it
        // lasts until the fixture is destroyed.
        home.emplace("HOME", dir.Path().string());
        app = std::make_unique<TQelApplication>();
        app->CreateWindows("");
        Tfqelmain& m = app->Main();
        // The main model is pointed at the test's qel.ini. The lambda captures this, so it must
        // not outlive the fixture.
        m.Model().IniFilePath = [this] { return ini.string(); };
        m.show();
        // Queued work from showing the window is processed before the test starts driving it.
        Settle();
        return m;
    }

    fs::path cwd;
    // The QApplication is declared before every member that makes widgets, including app, so it
    // exists before any window is created.
    QApplication qapp{argc, argv};
    shelltest::TInstallBase base;  // Calvo and Ferix
    qeltest::TempDir dir;
    fs::path work = dir / "work";
    // XDG_STATE_HOME is redirected into the temporary folder for the fixture's lifetime.
    qeltest::ScopedEnv state{"XDG_STATE_HOME", (dir / "state").string()};
    // Scripted dialogs: AnswerFile and Answer queue replies to the next file dialog or question.
    // History and FileDialogs record what was shown, which the tests then check.
    platform::ui::TScriptedUi ui;
    fs::path ini = dir / "qel.ini";
    std::optional<qeltest::ScopedEnv> home;
    // Tells the destructor whether InstallWizardData changed the data folders.
    bool wizardData = false;
    // Held by pointer so a test can destroy the IDE and start a new one; the refusal test does
    // this once for each case.
    std::unique_ptr<TQelApplication> app;
};

// The form is driven directly over a hand-made model, with no main window. Target 1 preselects
// PIC16C74, and the include dialog is replaced by a hook that records what it was given and then
// declines.
TEST_F(ManualCreateWindow, ItShowsTheProposalAndTakesTheListEntryTheComboBoxNames) {
    qelmnew::TQelMnewModel model;
    model.mainfile = "/p/proposed.c";
    model.devices = {"PIC12F675", "PIC16C74", "SX28AC"};
    model.target = 1;
    model.includeList = "/inc/;";
    bool includeShown = false;
    model.includeDialog = [&](TQelIncModel& m) {
        // The hook is counted as shown only with this caption and with its box unticked.
        includeShown = m.caption == "Make this list the default for new projects" && !m.ticked;
        return false;
    };
    Tfqelmnew form(model);
    form.show();
    Settle();
    EXPECT_EQ(form.windowTitle(), "Manual Project Create");
    // The window has no close button, so the only ways out are the dialog's own buttons.
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint) << "no border icons";
    EXPECT_EQ(form.MainFile()->text(), "/p/proposed.c");
    EXPECT_EQ(form.Target()->currentText(), "PIC16C74");
    EXPECT_EQ(form.Target()->count(), 3);
    // A screenshot of the form is saved to the build's screenshot folder.
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(form.grab().save(QString(QEL_TEST_SCREENSHOTS) + "/manual-project-create.png"));

    // The scripted file dialog returns this path, so the Button1 click that follows replaces the
    // main file text.
    ui.AnswerFile("/home/me/picked.c");
    QTest::mouseClick(form.Button("Button1"), Qt::LeftButton);
    EXPECT_EQ(form.MainFile()->text(), "/home/me/picked.c");
    // BitBtn3 opens the include folders dialog through the model's includeDialog hook.
    QTest::mouseClick(form.Button("BitBtn3"), Qt::LeftButton);
    EXPECT_TRUE(includeShown);

    // This device name matches none of the three entries. After BitBtn1 accepts, target becomes -1
    // and the typed text is kept in typedDevice.
    form.Target()->setEditText("PIC99X1");
    QTest::mouseClick(form.Button("BitBtn1"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(model.mainfile, "/home/me/picked.c");
    EXPECT_EQ(model.target, -1) << "typed text that names no entry selects none";
    EXPECT_EQ(model.typedDevice, "PIC99X1") << "and is kept for Create to refuse";

    // A second form over the same model shows that matching ignores case. "sx28ac" finds SX28AC at
    // index 2 and clears typedDevice.
    Tfqelmnew again(model);
    again.show();
    again.Target()->setEditText("sx28ac");
    QTest::mouseClick(again.Button("BitBtn1"), Qt::LeftButton);
    EXPECT_EQ(model.target, 2) << "a name typed in another case is the entry";
    EXPECT_EQ(model.typedDevice, "");
    // BitBtn2 closes the form with Rejected.
    Tfqelmnew cancelled(model);
    cancelled.show();
    QTest::mouseClick(cancelled.Button("BitBtn2"), Qt::LeftButton);
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

TEST_F(ManualCreateWindow, AProjectIsCreatedOpenedBuiltGivenIncludeFoldersAndClosed) {
    fs::copy_file(fs::path(QEL_TEST_BASE) / "zorvu" / "DEFAULT.PJT",
                  base.Folders().compilerDir / "DEFAULT.PJT");
    // The settings start with compiler index 0, so a switch to index 1 later can only come from
    // the project.
    WriteText(ini, "[fileformats]\r\nstayupne=0\r\n[compiler]\r\nindex=0\r\n");
    app = std::make_unique<TQelApplication>();
    app->CreateWindows("");
    Tfqelmain& m = app->Main();
    m.Model().IniFilePath = [this] { return ini.string(); };
    // The preferences window loads its settings from qel.ini. The cast is to a reference, so it
    // throws std::bad_cast if window 3 is some other type.
    dynamic_cast<Tpreferences&>(*app->Window(3)).Model().LoadSettings();
    // The device database comes from the build, so the IDE can tell that PIC18F452 is a PIC18
    // part.
    pc_chipr::SetDeviceDb(std::string(QEL_TEST_BASE) + "/utils/devices.dat");
    m.show();
    Settle();
    // This checks the starting compiler, so the switch asserted after creation really comes from
    // the new project.
    ASSERT_EQ(m.Model().CompilerIndex(), 0);

    // Project > New > Manual Create: a PIC18 main file that is not there yet.
    const std::string main = (work / "motor.c").string();
    // Handler for the next Manual Project Create window: it fills in a main file that does not
    // exist yet and a PIC18 device, then accepts.
    shelltest::OnModal<Tfqelmnew>([&](Tfqelmnew& form) {
        form.MainFile()->setText(QString::fromStdString(main));
        form.Target()->setEditText("PIC18F452");
        QTest::mouseClick(form.Button("BitBtn1"), Qt::LeftButton);
    });
    // The one question creation asks, about writing the missing main file, is answered Yes. The
    // last check of this test expects it to be the only box shown.
    ui.Answer(platform::ui::qrYes);
    // Action20 is the menu entry that opens the Manual Project Create window handled above.
    m.ActionNamed("Action20")->trigger();
    Settle();
    ASSERT_EQ(m.Pages().PageCount(), 1);
    EXPECT_EQ(m.Pages().PageFileName(0), main);
    EXPECT_EQ(m.Model().projectname, "motor");
    // "#include <18F452.h>" is 19 characters and the two CR LF pairs add 4, which makes the 23
    // compared. The part name is written without its "PIC" prefix.
    EXPECT_EQ(ReadText(main).substr(0, 23), "#include <18F452.h>\r\n\r\n");
    EXPECT_EQ(m.Model().CompilerIndex(), 1) << "the new PIC18 project compiles with Ferix";
    // The compiler is put back to index 0, so reopening the project must choose Ferix again from
    // the project's own option.
    m.Model().SetCompilerIndex(0);

    // Project > Open: the project's option picks Ferix.
    ui.AnswerFile((work / "motor.pjt").string(), 6);
    m.ActionNamed("ActionProjectOpen")->trigger();
    Settle();
    EXPECT_EQ(ui.FileDialogs().back().FilterIndex, 6) << "the Open dialog offers project files";
    EXPECT_EQ(m.Model().CompilerIndex(), 1);
    EXPECT_EQ(m.Pages().PageCount(), 1);

    // Project > Include Dirs: a folder added to the project's list.
    shelltest::OnModal<Tfqelinc>([](Tfqelinc& form) {
        EXPECT_EQ(form.Box()->text(), "Make this list the default for new projects");
        form.NewName()->setText("/opt/pic/mine/");
        QTest::mouseClick(form.Button(4), Qt::LeftButton);
        QTest::mouseClick(form.Button(6), Qt::LeftButton);
    });
    m.ActionNamed("ActionProjectIncludeDirs")->trigger();
    Settle();
    const platform::TIniFile pjt(work / "motor.pjt");
    const std::string includes = pjt.ReadString("Directories", "Include", "");
    EXPECT_TRUE(includes.ends_with("/opt/pic/mine/;")) << includes;
    // find equals rfind only when the folder appears once, so it was added a single time and not
    // doubled by the default list.
    EXPECT_EQ(includes.find("/opt/pic/mine/"), includes.rfind("/opt/pic/mine/"));

    // Build with the stand-in engine, then Close Project closes its files.
    const std::string notes = (work / "notes.txt").string();
    // A file outside the project is opened, so Close Project can be seen to close only the
    // project's pages.
    WriteText(notes, "notes\r\n");
    m.Model().doopenbyext(notes, false);
    WriteText(work / "motor.engine", "processor 0x2F10\n");
    m.ActionNamed("buildall")->trigger();
    Settle();
    // The symbol file shows that the build ran; on failure the message shows every box that was
    // shown.
    ASSERT_TRUE(fs::exists(work / "motor.sym")) << ui.HistoryText();
    EXPECT_EQ(pjt.ReadString("PROJECT", "Processor", ""), "0x2F10")
        << "the engine's processor after a clean build";
    m.ActionNamed("ActionProjectClose")->trigger();
    Settle();
    ASSERT_EQ(m.Pages().PageCount(), 1);
    EXPECT_EQ(m.Pages().PageFileName(0), notes);
    // The pages open at close are recorded in the project by bare name, relative to the project.
    EXPECT_EQ(pjt.ReadString("Opened Files", "1", ""), "motor.c");
    // The single entry is the Yes answered at creation; the build and the close showed nothing.
    EXPECT_EQ(ui.History().size(), 1u) << "only the skeleton's question: " << ui.HistoryText();
}

// The PIC Wizard is run through the IDE with its data files installed. The project it writes is
// checked, and then zuvc builds it from the command line, in the work folder.
TEST_F(ManualCreateWindow, ThePicWizardWritesAProjectTheIdeOpensAndZuvcBuilds) {
    InstallWizardData();
    // CODESTYLE=sameline is the setting under which the check below expects "void main() {" with
    // the brace on the same line.
    Tfqelmain& m = ShowMain("[fileformats]\r\nstayupne=0\r\n[QELWIZARD]\r\nCODESTYLE=sameline\r\n");
    const fs::path built(QEL_TEST_BASE);

    // Project > New > PIC Wizard: a PIC16F877A whose delays restart the
    // watchdog.
    ui.AnswerFile((work / "wizard").string());
    std::set<std::string> pins;
    shelltest::OnModal<wizards::Tfqelwizard>([&pins](wizards::Tfqelwizard& form) {
        auto* device = form.findChild<QComboBox*>("NP_DEVICE");
        // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the
        // signal is emitted here to make the wizard react to the new device.
        device->setCurrentIndex(device->findText("PIC16F877A"));
        emit device->activated(device->currentIndex());
        auto* restart = form.findChild<QCheckBox*>("delaywdt");
        // The click lands 6 pixels in from the left edge at half the height, on the check box
        // itself.
        QTest::mouseClick(restart, Qt::LeftButton, {}, QPoint(6, restart->height() / 2));
        form.Model().pins.Find("B0")->identifiers = "PIN_B0,LED";
        form.Model().pins.Find("C6")->identifiers = "TX";
        // Every pin name of the chosen device is collected for the compilability check at the end.
        for (const wizards::TPin& pin : form.Model().pins.pins) pins.insert(pin.name);
        QTest::mouseClick(form.OKBtn(), Qt::LeftButton);
    });
    m.ActionNamed("wizardaction")->trigger();
    Settle();
    const std::string main = (work / "wizard.c").string();
    ASSERT_EQ(m.Pages().PageCount(), 1) << ui.HistoryText();
    EXPECT_EQ(m.Pages().PageFileName(0), main);
    EXPECT_NE(ReadText(main).find("void main() {\r\n"), std::string::npos);
    // The 20 MHz clock and RESTART_WDT from the ticked watchdog box.
    EXPECT_NE(ReadText(work / "wizard.h").find("#use delay(clock=20000000,RESTART_WDT)\r\n"),
              std::string::npos);
    // The project's Processor is written as a hex number: 0x877A for the PIC16F877A.
    EXPECT_EQ(platform::TIniFile(work / "wizard.pjt").ReadString("PROJECT", "Processor", ""),
              "0x877A");
    EXPECT_EQ(m.Model().CompilerIndex(), 0) << "the 14-bit part's project compiles with Calvo";

    // The stand-in compiles no C: the new project has no script for it, so
    // the build writes no program and says so, naming the script.
    const auto built1 =
        qeltest::RunProgram({(built / "zuvc" / "zuvc").string(), "BUILD=wizard.pjt"}, work);
    EXPECT_EQ(built1.exitCode, 1) << built1.out << built1.err << ReadText(work / "wizard.err");
    EXPECT_FALSE(fs::exists(work / "wizard.hex"));
    EXPECT_NE(ReadText(work / "wizard.err")
                  .find("The stand-in compiler has no program for this source: there is no "
                        "script wizard.engine"),
              std::string::npos)
        << ReadText(work / "wizard.err");
    // With a script the build makes its program.
    qeltest::WriteText(work / "wizard.engine", "");
    const auto built2 =
        qeltest::RunProgram({(built / "zuvc" / "zuvc").string(), "BUILD=wizard.pjt"}, work);
    EXPECT_EQ(built2.exitCode, 0) << built2.out << built2.err << ReadText(work / "wizard.err");
    EXPECT_TRUE(fs::exists(work / "wizard.hex"));
    // The engine compiles no C: what a compiler needs of the names and
    // operands is checked on the texts it was given.
    wizardtest::ExpectCompilable(ReadText(work / "wizard.h"), ReadText(main), pins, {}, "wizard");
    // The TX name given to pin C6 appears as the serial transmit pin.
    EXPECT_NE(ReadText(work / "wizard.h").find("xmit=TX,"), std::string::npos);
    // Neither wizard run nor build showed any box.
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

// fuses.txt is read when the wizard opens, and refuses the run; drivers.dat
// when the IDE starts, which it must not hold up: the run then says why the
// Drivers page is empty. Neither file is taken in.
TEST_F(ManualCreateWindow, ThePicWizardRefusesADataFileFarLargerThanItsKindUnread) {
    // Each of two data files is replaced by a sparse 1 GiB file. The IDE must refuse it with one
    // box of the right kind, read almost nothing from it, open no wizard and write nothing.
    InstallWizardData();
    // A wizard that opened anyway is noted and closed, so the test goes on.
    bool opened = false;
    // Every 10 ms the timer closes any PIC wizard that has become the active modal window and
    // notes that it opened. Without this, a wizard that opened would block the test.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&opened] {
        if (auto* w = dynamic_cast<wizards::Tfqelwizard*>(QApplication::activeModalWidget())) {
            opened = true;
            w->close();
        }
    });
    guard.start(10);

    // 2^30 = 1073741824 bytes, the size the expected message names; the limit it names, 1048576,
    // is 2^20.
    constexpr uint64_t kGigabyte = uint64_t{1} << 30;
    const struct {
        fs::path file;
        platform::ui::TBoxKind kind;
    } cases[] = {
        {base.Folders().compilerDir / "fuses.txt", platform::ui::TBoxKind::Error},
        {base.Dir() / "utils" / "drivers.dat", platform::ui::TBoxKind::Warning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The IDE is destroyed and started again for each case, so drivers.dat is read again at
        // startup.
        app.reset();
        const fs::path kept = c.file.string() + ".kept";
        // The real file is moved aside and put back once the case is done, so the second case
        // starts with an intact first file.
        fs::rename(c.file, kept);
        // The sparse file has the full size but no data written, so it costs no disk space and any
        // read of it would show in BytesReadSoFar.
        qeltest::MakeSparseFile(c.file, kGigabyte);
        // The stamp taken here must be unchanged at the end, which shows that the file was neither
        // written nor replaced.
        const qeltest::TFileStamp before = qeltest::StampOf(c.file);
        ui.ClearHistory();
        opened = false;
        const uint64_t readBefore = qeltest::BytesReadSoFar();
        Tfqelmain& m = ShowMain("[fileformats]\r\nstayupne=0\r\n");
        m.ActionNamed("wizardaction")->trigger();
        Settle();
        // The bytes read during the run stay under the refusal bound, so the file was judged by
        // its size alone.
        EXPECT_LT(qeltest::BytesReadSoFar() - readBefore, qeltest::kRefusalReadBytes);
        EXPECT_FALSE(opened);
        // Exactly one box for each case: the refusal itself, with no follow-on errors.
        ASSERT_EQ(ui.History().size(), 1u) << ui.HistoryText();
        EXPECT_EQ(ui.History()[0].text,
                  c.file.string() + " is 1073741824 bytes; a wizard data file holds at most " +
                      "1048576 bytes");
        // fuses.txt stops the wizard and is shown as an error. drivers.dat only empties the
        // Drivers page and is shown as a warning.
        EXPECT_EQ(ui.History()[0].kind, c.kind);
        EXPECT_EQ(m.Pages().PageCount(), 0);
        EXPECT_EQ(qeltest::StampOf(c.file), before);
        fs::remove(c.file);
        fs::rename(kept, c.file);
    }
    // The peak memory of the whole process must stay under the refusal bound. The value is
    // multiplied by 1024 because ru_maxrss is counted in kilobytes on Linux.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(uint64_t(usage.ru_maxrss) * 1024, qeltest::kRefusalPeakBytes);
    // Nothing was written to the work folder, in either case.
    EXPECT_TRUE(fs::is_empty(work)) << "nothing is written";
}

// The SX Wizard with every default writes a main file and a header and no .pjt.
TEST_F(ManualCreateWindow, TheSxWizardWritesAProjectTheIdeOpens) {
    InstallWizardData();
    Tfqelmain& m = ShowMain("[fileformats]\r\nstayupne=0\r\n");

    // Project > New > SX Wizard: an SX28AC with every default.
    ui.AnswerFile((work / "sx").string());
    shelltest::OnModal<wizards::Tfqelsxwiz>(
        [](wizards::Tfqelsxwiz& form) { QTest::mouseClick(form.OKBtn(), Qt::LeftButton); });
    m.ActionNamed("sxwizardaction")->trigger();
    Settle();
    const std::string main = (work / "sx.c").string();
    ASSERT_EQ(m.Pages().PageCount(), 1) << ui.HistoryText();
    EXPECT_EQ(m.Pages().PageFileName(0), main);
    EXPECT_NE(ReadText(main).find("void main() {\r\n"), std::string::npos);
    // "#include <SX28AC.h>" is 19 characters and the CR LF adds 2, making the 21 compared; unlike
    // the PIC18 header above, the part name is used as it stands.
    EXPECT_EQ(ReadText(work / "sx.h").substr(0, 21), "#include <SX28AC.h>\r\n");
    EXPECT_FALSE(fs::exists(work / "sx.pjt"));
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

}  // namespace
