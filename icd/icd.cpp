// icd, the ICD control program. One copy runs at a time. It reads its
// command line, loads both driver builds, makes its windows in a fixed
// order, connects to the ICD and then runs one unattended operation
// (download and run, read program memory or data EEPROM into a file, the
// serial check) and ends, or shows its main window until it is closed.
//
// Exit codes: 5 when another copy runs, 1 when its lock cannot be taken at
// all; 1 when an unattended download or read fails, also when its drivers
// do not load or its connection is not made (the IDE never waits for icd,
// so only the code says so); 1 when the serial check finds a fault; 1 when
// the windows a run needs cannot be shown; 1 when a parameter reads both as
// a file option and as a path (and nothing runs); otherwise 0.
//
// Without a display the unattended operations run whole with their boxes
// on standard error and their timed notices printed without waiting; the
// main window and the serial tests window say that they need a display.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/fwfinder.h"
#include "common/icdtext.h"
#include "common/pc_dirs.h"
#include "common/qelhelp.h"
#include "icd/advancedctrl.h"
#include "icd/advancedframes.h"
#include "icd/cntdlg.h"
#include "icd/commdiagwnd.h"
#include "icd/controlwnd.h"
#include "icd/firmwareselectionwnd_model.h"
#include "icd/icddll.h"
#include "icd/icdinstance.h"
#include "icd/icdparams.h"
#include "icd/icdwindows.h"
#include "icd/imageconfigure.h"
#include "icd/picframe.h"
#include "icd/targetloadsup.h"
#include "icd/targetstate.h"
#include "icd/writeone.h"
#include "icd/xmessagebox.h"
#include "platform/display.h"
#include "platform/filelimit.h"
#include "platform/qtui/guardedapp.h"
#include "platform/qtui/qtui.h"
#include "platform/ui.h"
#include "widgets/qelutils_ui.h"
#include "widgets/screenplace.h"

namespace {

using namespace icd;

constexpr const char* kAlreadyRunning = "A copy of the ICD Interface Program is already running.";
constexpr const char* kNoDriver = "Error loading: ZUVICD library";
constexpr const char* kConnecting = "Connecting to ICD";
constexpr const char* kOlderFirmware =
    "The connected ICD has an older version of the firmware. It is recommended that you update.";
// How long the notices after an unattended operation stay up.
constexpr int kNoticeMs = 1000;

// Why a run has no ICD, as the dialog that follows a failed automatic
// connection would open with it; empty when there is nothing to say beyond
// what was said (a refused unit).
std::string WhyNotConnected(const TCntdlgModel& connection) {
    if (connection.PortText().empty()) return "No port was found to connect to the ICD";
    if (!connection.Message().empty()) return connection.Message();
    if (!connection.LastError().empty()) return "Could not connect: " + connection.LastError();
    return {};
}

// Without a display nobody answers the connection dialog that follows a
// failed automatic connection; it says why there is no connection instead.
class THeadlessConnection final : public TCntdlgModel {
 protected:
    bool ShowDialog() override {
        if (PortText().empty())
            std::fprintf(stderr, "icd: no port was found to connect to the ICD\n");
        else if (const std::string why = WhyNotConnected(*this); !why.empty())
            IcdErrorBox(why, "Connection");
        return false;
    }
};

// The windows and models of the run, made in the program's order. With a
// display the forms are made and the models are theirs; without one only
// the models, which never wait for an answer.
class TIcdProgram {
 public:
    TIcdProgram(bool display, const TIcdParams& params) : display_(display) {
        if (display_) {
            mainWindow_ = std::make_unique<Tcontrolwnd>();
            control_ = mainWindow_.get();
        } else {
            mainModel_ = std::make_unique<TControlWndModel>();
            mainModel_->FormCreate();
            control_ = mainModel_.get();
        }
        windows_ = std::make_unique<TIcdWindows>(display_, mainWindow_.get());
        if (display_) imageConfigure_ = std::make_unique<Timageconfigure>(mainWindow_.get());
        // The firmware window keeps its source preference with the display
        // settings of each connection.
        if (TFirmwareSelectionModel* firmware = windows_->Views().FirmwareSelection)
            TargetState().AddListener(firmware);
        TargetState().AddListener(control_);
        if (display_) {
            advancedWindow_ = std::make_unique<TAdvancedCtrl>(control_, mainWindow_.get());
            advanced_ = advancedWindow_.get();
            AddAdvancedCompanions(*advancedWindow_);
        } else {
            advancedModel_ = std::make_unique<TAdvancedCtrlModel>(control_);
            advanced_ = advancedModel_.get();
        }
        TargetState().AddListener(advanced_);
        if (display_) {
            connectionWindow_ = std::make_unique<Tcntdlg>(mainWindow_.get());
            connection_ = connectionWindow_.get();
        } else {
            connectionModel_ = std::make_unique<THeadlessConnection>();
            connectionModel_->FormCreate();
            connection_ = connectionModel_.get();
        }

        if (display_)
            connection_->OnProgress = [](const std::string& step) {
                ShowDisplayMessage("ICD", std::string(kConnecting) + "\n" + step + " ...");
            };
        control_->ConnectionDialog = connection_;
        control_->Views = windows_->Views();
        connection_->ForceSerial = params.ForceSerial;
        connection_->ForceUsb = params.ForceUsb;
        connection_->MainConnection = &control_->Connection;
        connection_->LoadMainWindowSettings = [this](platform::TIniFile& ini,
                                                     const std::string& section) {
            control_->LoadSettings(ini, section);
        };
        connection_->OnAbort = [this] {
            aborted_ = true;
            if (mainWindow_) mainWindow_->close();
            QCoreApplication::quit();
        };
        if (mainWindow_) {
            mainWindow_->SetAdvancedWindow(advancedWindow_.get());
            mainWindow_->SetImageConfigure(imageConfigure_.get());
        }
    }
    ~TIcdProgram() {
        // Nothing is told about the target once the windows go.
        TargetState().ClearListeners();
    }
    TIcdProgram(const TIcdProgram&) = delete;
    TIcdProgram& operator=(const TIcdProgram&) = delete;

    TControlWndModel& Control() { return *control_; }
    const TCntdlgModel& Connection() const { return *connection_; }
    TAdvancedCtrlModel& Advanced() { return *advanced_; }
    // The start's connection is made: later ones (the firmware road's)
    // do not bring the notice back.
    void StartConnectionDone() { connection_->OnProgress = nullptr; }
    TIcdWindows& Windows() { return *windows_; }
    Tcontrolwnd* MainWindow() { return mainWindow_.get(); }
    bool Aborted() const { return aborted_; }

 private:
    bool display_;
    bool aborted_ = false;
    // Declared before the windows parented to it, so it goes last.
    std::unique_ptr<Tcontrolwnd> mainWindow_;
    std::unique_ptr<TControlWndModel> mainModel_;
    TControlWndModel* control_ = nullptr;
    std::unique_ptr<TIcdWindows> windows_;
    std::unique_ptr<Timageconfigure> imageConfigure_;
    std::unique_ptr<TAdvancedCtrl> advancedWindow_;
    std::unique_ptr<TAdvancedCtrlModel> advancedModel_;
    TAdvancedCtrlModel* advanced_ = nullptr;
    std::unique_ptr<Tcntdlg> connectionWindow_;
    std::unique_ptr<TCntdlgModel> connectionModel_;
    TCntdlgModel* connection_ = nullptr;
};

// A notice shown for a while: with a display it stays up for ms while the
// windows are served; without one it is printed and nothing waits.
void ShowTimedNotice(bool display, const std::string& caption, const std::string& text, int ms) {
    ShowDisplayMessage(caption, text);
    if (!display) return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    HideDisplayMessage();
}

void FinishLogs() {
    TShortString err = {};
    if (!FinishDriverLogs(err, 255)) IcdErrorBox(FromShortString(err), kApplicationTitle);
}

// The firmware text after "ICD" (or from its fourth character when it
// holds none): "ZUV 2.34" gives " 2.34".
std::string FirmwareVersionText(const std::string& firmware) {
    const size_t at = firmware.find("ICD");
    const size_t p = at == std::string::npos ? 0 : at + 1;
    const size_t from = p + 3;
    return from <= firmware.size() ? firmware.substr(from) : std::string();
}

// Before the interactive run: a newer compatible firmware for the maker's
// ICD is worth an update.
void CheckFirmwareAge(const Tconnectioninfo& connection) {
    if (connection.IcdKind != ikOwn || connection.IsProgrammer) return;
    uint8_t revision = 0;
    TShortString err = {};
    if (!Driver().DBG_READ_REVISION(&revision, err, 255)) return;
    if (!connection.NewFirmware) revision &= 0xE0;
    const bool older = FirmwareFinder().IsOlderThanNewest(revision, 0xFFFF,
                                                          FirmwareVersionText(connection.Firmware));
    for (const auto& line : FirmwareFinder().SkippedArchives())
        std::fprintf(stderr, "icd: %s\n", line.c_str());
    if (older) IcdMessageBox(kOlderFirmware, "ICD", imbOK);
}

// Why an unattended run has no ICD, for the error file: a run that ends
// there must not leave the previous run's error in it.
std::string ConnectionFailure(const TCntdlgModel& connection) {
    const std::string why = WhyNotConnected(connection);
    return why.empty() ? "The connection to the ICD was not made" : why;
}

// The serial check: the port tests of the serial build on one port. A
// report that names a failed step is shown as well as one the tests could
// not finish (a dead ICD's tests run to their end); the exit code.
int SerialCheck(int32_t port) {
    ShowDisplayMessage("Serial test", "Performing serial communication test");
    TShortString ini = {}, err = {};
    ToShortString(pc_dirs::IniFilePath(), ini);
    // The driver reads the settings (where a COM port's device is named) in
    // a connection attempt; its answer is what the tests look into.
    Driver().DBG_ESTABLISH_COMMUNICATION(ini, err, 255);
    const TCommTest test = TestComm(port);
    const bool failed = !test.FirstFailure().empty();
    if (failed) IcdErrorBox(test.Report, kApplicationTitle);
    UnloadDrivers();
    HideDisplayMessage();
    return failed ? 1 : 0;
}

// Connects and runs the operation the command line asks for, or the main
// window; the exit code.
int ConnectAndRun(bool display, const TIcdParams& params, TIcdProgram& program,
                  TSingleInstance& instance) {
    TControlWndModel& control = program.Control();
    int code = 0;
    // Without a display (no prompt to show) nobody can answer a question.
    const bool canPrompt = control.Views.BurnPrompt != nullptr;
    // What can be judged of the files without the chip is said at once, not
    // after connecting: the download file whole, the read-back's place.
    if (!params.DownloadFile.empty() || !params.ReadProgramFile.empty() ||
        !params.ReadDataFile.empty()) {
        OpenErrorFile();
        const bool ok =
            !params.DownloadFile.empty()
                ? CheckFileBeforeConnecting(params.DownloadFile, canPrompt)
                : CheckOutputFile(!params.ReadProgramFile.empty() ? params.ReadProgramFile
                                                                  : params.ReadDataFile);
        if (!ok) return 1;
    }
    // The connection takes a while: the notice says so, with a display also
    // in an interactive run, and follows its steps.
    if (params.Unattended() || display) ShowDisplayMessage("ICD", kConnecting);
    const bool connected = control.Connect(true);
    program.StartConnectionDone();
    // In an interactive run the connection notice has done its work: the
    // boxes that follow stand alone, then the main window.
    if (!params.Unattended()) HideDisplayMessage();
    if (connected) {
        if (control.Connection.IcdKind == ikOwn) program.Windows().ShowSplitFirmwareNotice();
        if (!params.DownloadFile.empty()) {
            OpenErrorFile();
            HideDisplayMessage();
            if (!control.ProgramTarget(params.DownloadFile)) return 1;
            control.RunProgramClick();
            if (TargetState().Running())
                ShowTimedNotice(display, "ICD", "The program should now be running", kNoticeMs);
            HideDisplayMessage();
        } else if (!params.ReadProgramFile.empty()) {
            OpenErrorFile();
            HideDisplayMessage();
            if (!program.Advanced().ReadProgramToFile(params.ReadProgramFile, canPrompt)) return 1;
            ShowTimedNotice(display, "ICD", "The device is read to the supplied file", kNoticeMs);
            HideDisplayMessage();
        } else if (!params.ReadDataFile.empty()) {
            OpenErrorFile();
            HideDisplayMessage();
            if (!program.Advanced().ReadDataToFile(params.ReadDataFile, canPrompt)) return 1;
            ShowTimedNotice(display, "ICD", "The device data eeprom is read to the supplied file",
                            kNoticeMs);
            HideDisplayMessage();
        } else if (Tcontrolwnd* main = program.MainWindow()) {
            CheckFirmwareAge(control.Connection);
            HideDisplayMessage();
            control.EnableControls(true);
            instance.Listen([main] { main->BringToFront(); });
            if (!program.Aborted()) {
                main->show();
                QApplication::exec();
            }
        }
    } else if (params.Unattended()) {
        if (params.ErrorsToFile)
            IcdMessageBox(ConnectionFailure(program.Connection()), "ICD Error", imbOK);
        code = 1;
    }
    return code;
}

int Run(int argc, char** argv) {
    const bool display = !platform::NoDisplay();
    // Boxes need the application before anything else is known; without a
    // display no widget is ever made.
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<platform::ui::TQtUi> qtUi;
    shell::TDesktopHelpViewer helpViewer;
    struct TReset {
        ~TReset() {
            platform::ui::SetUi(nullptr);
            qelhelp::SetHelpViewer(nullptr);
        }
    } reset;
    if (display) {
        app = std::make_unique<platform::ui::TGuardedApplication>(argc, argv);
        widgets::KeepGrowingWindowsOnScreen();
        qtUi = std::make_unique<platform::ui::TQtUi>();
        platform::ui::SetUi(qtUi.get());
        qelhelp::SetHelpViewer(&helpViewer);
        qelhelp::LoadHtmlHelp();
    } else {
        app = std::make_unique<platform::ui::TGuardedCoreApplication>(argc, argv);
    }
    platform::ui::RegisterQtMessagePump();

    TSingleInstance instance;
    const bool single = instance.Acquire();
    if (!single && !instance.Failure().empty()) {
        // No lock, no run: a second copy could not tell this one runs.
        IcdErrorBox("The ICD Interface Program cannot run: its lock file " + instance.Failure(),
                    kApplicationTitle);
        return 1;
    }
    if (single) DropLeftoverConnectionCopy();
    if (!single) {
        if (display) QApplication::beep();
        platform::ui::Ui().MessageBox(kAlreadyRunning, kApplicationTitle,
                                      platform::ui::TBoxKind::Information);
        instance.AskToFront();
        return 5;
    }

    TIcdParams params;
    ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), params);
    // A parameter no rule takes is ignored, but said: a file given apart
    // from its option would otherwise leave the user guessing. So is a file
    // the run will not use.
    if (const std::string notUsed = NotUsedParametersText(params); !notUsed.empty())
        PlainMessage(notUsed);
    SetErrorsToFile(params.ErrorsToFile);
    // A parameter that reads both as a file option and as a path could
    // program from, or read the chip into, a file the user did not mean.
    if (!params.Refused.empty()) {
        for (const std::string& refused : params.Refused)
            IcdMessageBox(refused, "ICD Error", imbOK);
        return 1;
    }
    // The serial tests window and the main window are all these runs show.
    if (!display && (params.SerialTest || (!params.SerialCheck() && !params.Unattended()))) {
        std::fprintf(stderr, "icd: the ICD Interface Program's windows need a display\n");
        return 1;
    }
    // A settings file far larger than one can be is refused before anything
    // reads it, and left as it is.
    try {
        pc_dirs::IniFilePath();
    } catch (const platform::EFileRefused& e) {
        IcdErrorBox(e.what(), kApplicationTitle);
        return 1;
    }
    // On an install this user cannot write, his own copy takes the settings
    // (a failure to make it leaves the shared one, whose writes then say so).
    try {
        if (const std::string notice = pc_dirs::TakeUserIniWhenSharedIsReadOnly(); !notice.empty())
            NoticeLine(notice);
    } catch (const pc_dirs::EDirsError& e) {
        NoticeLine(e.what());
    }

    if (!LoadDriverLibraries()) {
        IcdErrorBox(kNoDriver, kApplicationTitle);
        const bool unattended = params.Unattended() && !params.SerialTest && !params.SerialCheck();
        if (unattended && params.ErrorsToFile) IcdMessageBox(kNoDriver, "ICD Error", imbOK);
        return unattended ? 1 : 0;
    }
    if (params.DebugLog) StartDriverLogs();
    if (params.ForceSerial)
        SelectDriver(kSerialDriver);
    else if (params.ForceUsb)
        SelectDriver(kUsbDriver);

    if (display) QGuiApplication::setApplicationDisplayName(kApplicationTitle);
    qelhelp::SetHelpFile("Tavi");

    int code = 0;
    {
        TIcdProgram program(display, params);
        if (params.SerialTest || params.SerialCheck()) {
            if (!SelectDriver(kSerialDriver)) {
                IcdErrorBox(kNoDriver, kApplicationTitle);
                UnloadDrivers();
            } else if (params.SerialTest) {
                Tcommdiagwnd serialTests;
                serialTests.exec();
                if (params.DebugLog) FinishLogs();
                UnloadDrivers();
            } else {
                code = SerialCheck(params.SerialCheckPort);
            }
        } else {
            code = ConnectAndRun(display, params, program, instance);
            if (params.DebugLog) FinishLogs();
            HideDisplayMessage();
            UnloadDrivers();
        }
    }
    CloseErrorFile();
    instance.Release();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    platform::IgnoreFileSizeSignal();
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "icd: %s\n", e.what());
        UnloadDrivers();
        return 1;
    }
}
