/*
 * Holds the state of icd's main window (which controls are enabled, the status-bar panes, the
 * message pane, the captions) and tells the view through OnChanged, which Changed calls after each
 * change. Each button handler disables the controls, calls the driver through Driver(), reports
 * through IcdMessageBox and result_, and re-enables the controls on every way out through a
 * TScopeGuard. Programming a chip runs in a fixed order: file check, target check, part check, ID
 * to burn, warnings, download, verification, FinishBurn. Settings are read in FormCreate and
 * LoadSettings and written through WriteSettings. The derived window supplies file choosing, the
 * advanced window and window placement through the virtual methods.
 */
#include "icd/controlwnd_model.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <vector>

#include "common/fwarchive.h"
#include "common/fwcheck.h"
#include "common/fwfinder.h"
#include "common/hexcomment.h"
#include "common/icdtext.h"
#include "common/pc_dirs.h"
#include "common/qelhelp.h"
#include "common/qelutils.h"
#include "common/verifydisplay_model.h"
#include "icd/cntdlg_model.h"
#include "icd/firmwareselectionwnd_model.h"
#include "icd/icddll.h"
#include "icd/icdselection_model.h"
#include "icd/progressview_model.h"
#include "icd/targetloadsup.h"
#include "icd/xmessagebox.h"
#include "platform/inifile.h"
#include "platform/userdirs.h"

namespace icd {

namespace {

// Runs its action when the scope ends, whichever way.
template <typename Fn>
class TScopeGuard {
 public:
    // The action runs from the destructor, so it fires on a normal return, an early return or an
    // exception.
    explicit TScopeGuard(Fn fn) : fn_(std::move(fn)) {}
    ~TScopeGuard() { fn_(); }
    // Copying is deleted so the action cannot run once from a copy and again from the original.
    TScopeGuard(const TScopeGuard&) = delete;
    TScopeGuard& operator=(const TScopeGuard&) = delete;

 private:
    Fn fn_;
};

// The recent files' and the open dialog's sections.
constexpr const char* kMruSection = "ICDMRU";
// The folder of the last opened file is kept under this key, read in FormCreate and written in
// FormClose.
constexpr const char* kPathsSection = "ICD Paths";
constexpr const char* kLastPathKey = "Last Path";
// Marks a revision that was neither read from the ICD nor chosen by the user; UpdateFirmware
// starts from it.
constexpr uint8_t kNoRevision = 0xFF;

// Every "%t" of text, in either case, replaced by with.
std::string ReplaceTargets(const std::string& text, const std::string& with) {
    // Example: "Supports %t" with "PIC16" gives "Supports PIC16". "%%t" gives "%PIC16", because
    // the first '%' is not followed by 't' and is copied as it is. A '%' at the very end is also
    // copied unchanged.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 't' || text[i + 1] == 'T')) {
            out += with;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The driver's revision byte; false when it cannot be read.
bool ReadRevision(uint8_t& revision) {
    // An EICDDLLError from the driver binding also counts as "not read", so callers only have to
    // test the result.
    try {
        TShortString err = {};
        return Driver().DBG_READ_REVISION(&revision, err, 255) != 0;
    } catch (const EICDDLLError&) {
        return false;
    }
}

// The fallback picture, in the install folder; LoadSettings uses it when no image is stored or the
// stored file is gone.
std::string DefaultImage() { return pc_dirs::IcdDir() + kDefaultImage; }

}  // namespace

TControlWndModel::TControlWndModel() {
    // All controls start enabled; FormCreate and the first EnableControls narrow them down.
    enabled_.fill(true);
    TargetState().SetRunning(false);
}

// Detaches this model from the shared target state so it is not called back once it is destroyed.
TControlWndModel::~TControlWndModel() { TargetState().RemoveListener(this); }

template <typename Fn>
void TControlWndModel::WriteSettings(Fn write) {
    // The path is kept outside the try so the read-only message can name the file.
    const std::string path = pc_dirs::IniFilePath();
    try {
        platform::TIniFile ini(path);
        // The writes are batched between BeginUpdate and EndUpdate. An exception thrown by write
        // skips EndUpdate and goes to the handlers below.
        ini.BeginUpdate();
        write(ini);
        ini.EndUpdate();
    } catch (const platform::EIniFileError& e) {
        ShowReadOnly(path, e.Reason());
    } catch (const std::exception& e) {
        // A file grown past what is read since the start, say.
        IcdMessageBox(e.what(), "ICD Error", imbOK);
    }
}

void TControlWndModel::FormCreate() {
    std::string version = "???";
    shell::FileVersionText(platform::ExecutablePath(), version);
    caption_ = std::string(kControlWndCaption) + "   V" + version;
    // Before any file was chosen the dialog opens where the user started
    // the program, not in the install folder where no program of theirs is.
    std::error_code ec;
    // With an error code, current_path returns an empty path on failure instead of throwing, so
    // startDir may be empty.
    const std::string startDir = std::filesystem::current_path(ec).string();
    try {
        const platform::TIniFile ini(pc_dirs::IniFilePath());
        openDir_ = ini.ReadString(kPathsSection, kLastPathKey, startDir);
        RecentFiles.LoadFromIni(ini, kMruSection);
    } catch (const platform::EIniFileError&) {
        // An unreadable settings file leaves the defaults.
        openDir_ = startDir;
    }
    // The form starts idle with shortcuts on; Changed then lets the view draw this state.
    busy_ = false;
    shortcutsEnabled_ = true;
    Changed();
}

void TControlWndModel::Changed() {
    // The single point where the view learns of a change; with no handler set, the model just
    // keeps its state.
    if (OnChanged) OnChanged();
}

void TControlWndModel::SetPanel(TPanel panel, const std::string& text) {
    panels_[panel] = text;
    Changed();
}

void TControlWndModel::DisableControls() {
    // Help and Picture are left as they were, so help stays usable during long operations.
    busy_ = true;
    shortcutsEnabled_ = false;
    for (size_t c = 0; c < ctControlCount; ++c)
        if (c != ctHelp && c != ctPicture) enabled_[c] = false;
    Changed();
}

void TControlWndModel::EnableControls(bool showReloadMessage) {
    // Starts from the disabled set, so only what the ICD kind allows is switched back on. Example:
    // an own ICD with processor "MCP250XX" gets every control but Picture and Run Program. An
    // unknown kind leaves only Help and Picture as they were.
    DisableControls();
    switch (Connection.IcdKind) {
        case ikMicrochip:
            for (TControl c : {ctConfigurePort, ctRecentFiles, ctUpdateFirmware, ctDownload})
                enabled_[c] = true;
            break;
        case ikOwn:
            for (size_t c = 0; c < ctControlCount; ++c)
                if (c != ctPicture) enabled_[c] = true;
            if (Connection.Processor == "MCP250XX") enabled_[ctRunProgram] = false;
            break;
        case ikNeedsReload:
            enabled_[ctUpdateFirmware] = true;
            enabled_[ctConfigurePort] = true;
            if (showReloadMessage)
                IcdMessageBox("Current ZUV firmware needs reloading", "ICD", imbOK);
            break;
        default:
            break;
    }
    busy_ = false;
    shortcutsEnabled_ = true;
    // Lets an open connection dialog update its port display after each operation.
    if (ConnectionDialog != nullptr) ConnectionDialog->ComportChange();
    Changed();
}

bool TControlWndModel::ProgramTarget(const std::string& fileName) {
    // Every control is off while the file is checked and written; the enable guard below turns
    // them back on.
    DisableControls();
    bool reloadMessage = true;
    // The road's end in the message pane, whichever way it ends: a user who
    // switched the completion box off still learns how it went.
    const std::string name = std::filesystem::path(fileName).filename().string();
    std::string why = "stopped";
    bool written = false, verified = false;
    // Example: for "a.hex" written but with the verify cancelled, the pane reads "a.hex
    // programmed, but its verify was cancelled". reloadMessage is cleared on the refusal paths so
    // EnableControls then shows no reload box.
    TScopeGuard enable([&] {
        result_ = verified  ? name + " programmed and verified"
                  : written ? name + " programmed, but " + why
                            : name + " not programmed: " + why;
        EnableControls(reloadMessage);
    });
    TBurnJob burn;
    // A field handed to the driver goes with this download or not at all;
    // the download takes it along whatever its outcome.
    bool downloadTried = false;
    // Declared after burn, so at scope end it runs first: the burn is dropped while it still
    // exists and before the controls come back.
    TScopeGuard dropBurn([&] {
        if (!downloadTried) DropBurn(burn);
    });
    try {
        if (!CheckProgramFile(fileName)) {
            reloadMessage = false;
            why = "the file was refused";
            return false;
        }
        std::string target;
        // The chip is detected only with an own ICD; for other kinds CheckTarget gets no request
        // to detect.
        const bool detect = Connection.IcdKind == ikOwn;
        // Without a display (no prompt to show) nobody can answer a question.
        if (!CheckTarget(fileName, detect, target, 255, Views.BurnPrompt != nullptr)) {
            // The status shows the chip the check found, not one before it.
            if (detect) {
                Connection.Processor = target;
                SetStatus(target.empty() ? "Not Detected" : target);
            }
            reloadMessage = false;
            why = "the target was not confirmed";
            return false;
        }
        // From here on the detected chip is the current processor and the status shows it.
        Connection.Processor = target;
        SetStatus(Connection.Processor);
        // The part is known: a file with nothing for it, or with data where
        // it has no memory, goes no further.
        if (!CheckFileForPart(fileName, target)) {
            reloadMessage = false;
            why = "the file does not fit the " + target;
            return false;
        }
        // The erase mode is set for the part just confirmed, before anything is written.
        ApplyEraseRule(Connection.Processor);
        // Only a file that passed all three checks enters the recent list.
        RecentFiles.Add(fileName);

        if (!BurnSerialValue(fileName, Views.BurnPrompt, burn)) {
            why = "no ID to burn";
            return false;
        }
        if (!CheckDownloadWarnings(PortUnit())) {
            reloadMessage = false;
            why = "stopped at a warning";
            return false;
        }

        TShortString file = {}, err = {};
        ToShortString(fileName, file);
        uint8_t debug = 0;
        bool downloaded = false, verifyCut = false;
        // Set before the call: from here the burn goes with the download, whatever its outcome,
        // and dropBurn does nothing.
        downloadTried = true;
        {
            // The block ends the progress view before any result box appears; Stopped is read
            // while the progress still exists.
            TActiveProgress progress(Views.Progress);
            downloaded =
                Driver().DBG_DOWNLOAD_TO_TARGET(file, &debug, &ShowDownloadProgress, err, 255) != 0;
            // Cancel stops a write with an error, but a verify quietly,
            // with only the differences it found so far.
            verifyCut = downloaded && progress.Stopped();
        }
        if (!downloaded) {
            why = FromShortString(err);
            IcdMessageBox(why, "ICD Error", imbOK);
            return false;
        }
        written = true;
        // A freshly written chip is not running, so the Run button goes back to its start state.
        TargetState().SetRunning(false);

        uint32_t size = 0;
        TShortString msg = {};
        // A first call with no buffer only asks how long the verification report is; 0 means no
        // differences.
        if (!Driver().DBG_GET_VERIFICATION_RESULTS(nullptr, 0, &size, msg)) {
            why = FromShortString(msg);
            IcdMessageBox(why, "ICD Error", imbOK);
            return false;
        }
        if (size == 0) ApplyEraseRule(Connection.Processor);
        // One byte more than asked for keeps the text terminated whatever comes back.
        std::vector<char> report(static_cast<size_t>(size) + 1, '\0');
        uint32_t written = size;
        if (!Driver().DBG_GET_VERIFICATION_RESULTS(report.data(), static_cast<int32_t>(size),
                                                   &written, msg)) {
            why = FromShortString(msg);
            IcdMessageBox(why, "ICD Error", imbOK);
            return false;
        }
        // The buffer is only read when the report has text; size 0 gives an empty text.
        const std::string text = size != 0 ? std::string(report.data()) : std::string();
        if (Views.Verification != nullptr) Views.Verification->ShowResults(text);
        // A chip that does not verify may not hold its ID: neither logged
        // nor counted, and said so.
        const std::string uncounted =
            burn.Pending ? "its ID " + burn.Value + " was neither logged nor counted"
                         : std::string();
        // Example: with burn.Pending and ID "0042", why becomes "its verification found
        // differences, so its ID 0042 was neither logged nor counted".
        const std::string so = burn.Pending ? ", so " + uncounted : std::string();
        // Any difference fails the programming, even though the chip was written.
        if (size != 0) {
            why = "its verification found differences" + so;
            // Without the window, or with errors going to the file, the
            // mismatches are said in a line.
            if (Views.Verification == nullptr || ErrorsToFile())
                IcdMessageBox(VerificationSummary(text) + (burn.Pending ? "; " + uncounted : ""),
                              "ICD Error", imbOK);
            return false;
        }
        // A cancelled verify fails as well: the chip holds the file, but unchecked.
        if (verifyCut) {
            why = "its verify was cancelled" + so;
            IcdMessageBox("The verify of " + name +
                              " was cancelled: the chip is programmed but not verified" +
                              (burn.Pending ? ", and " + uncounted : ""),
                          "ICD Error", imbOK);
            return false;
        }
        // Only a chip that verified holds the ID: it alone moves the counter
        // on and is logged.
        if (!FinishBurn(burn, &why)) return false;
        verified = true;
        ShowDownloadComplete();
        return true;
    } catch (const EICDDLLError& e) {
        why = e.what();
        IcdMessageBox(why, "ICD Error", imbOK);
        return false;
    }
}

std::string TControlWndModel::PortText() const {
    // Prefers the connection dialog's text; without the dialog it falls back to the stored port
    // name.
    return ConnectionDialog != nullptr ? ConnectionDialog->PortText() : Connection.Port;
}

std::string TControlWndModel::PortUnit() const {
    if (ConnectionDialog != nullptr) return ConnectionDialog->PortUnit();
    // Without a dialog, an empty unit falls back to the port name.
    return Connection.Unit.empty() ? Connection.Port : Connection.Unit;
}

void TControlWndModel::CloseAfterFailedConnect() {
    // Busy is cleared and the view told before the window is closed.
    busy_ = false;
    Changed();
    CloseWindow();
}

bool TControlWndModel::Connect(bool autoConnect) {
    // Without a connection dialog nothing can connect, yet the panes below are still filled in for
    // the stored kind.
    if (ConnectionDialog != nullptr)
        ConnectionDialog->ConnectFromSettings(autoConnect, Connection);
    else
        Connection.Connected = false;
    switch (Connection.IcdKind) {
        case ikOwn: {
            SetStatus(Connection.Processor.empty() ? "Not Detected" : Connection.Processor);
            uint8_t revision = 0;
            std::string type = Connection.Firmware;
            if (ReadRevision(revision)) type += " Rev #" + std::to_string(revision);
            SetPanel(spIcdType, type + TargetsSuffix(Connection.TargetFamilies));
            // Bit 0x02 means PIC16 and bit 0x04 means PIC18: families 0x06 gives "PIC16 and
            // PIC18". With neither bit set, the message keeps its earlier text.
            const bool pic16 = (Connection.TargetFamilies & 0x02) != 0;
            const bool pic18 = (Connection.TargetFamilies & 0x04) != 0;
            if (pic16 && pic18)
                SetTargetsSupported("PIC16 and PIC18");
            else if (pic16)
                SetTargetsSupported("PIC16");
            else if (pic18)
                SetTargetsSupported("PIC18");
            // An own ICD that did not connect returns here, before the port pane is updated and
            // before the recent files are saved.
            if (!Connection.Connected) return false;
            try {
                // A failure setting the erase mode is only reported; the connection still counts.
                ApplyEraseRule(Connection.Processor);
            } catch (const EICDDLLError& e) {
                IcdMessageBox(e.what(), "ICD Error", imbOK);
            }
            break;
        }
        case ikNeedsReload:
            messageLabel_.clear();
            SetPanel(spIcdType, "ZUV");
            SetStatus("Reload firmware");
            break;
        case ikMicrochip:
            SetPanel(spIcdType, Connection.Firmware);
            SetStatus("");
            break;
        default:
            break;
    }
    const std::string baud = std::to_string(Connection.BaudRate);
    // Example: "COM1 - 19200" for a COM port; any other port shows as "USB - 19200".
    SetPanel(spPort, IsComPort(Connection.Port) ? Connection.Port + " - " + baud : "USB - " + baud);
    // The recent files are saved only after a successful connection.
    if (Connection.Connected)
        WriteSettings([&](platform::TIniFile& ini) { RecentFiles.SaveToIni(ini, kMruSection); });
    return Connection.Connected;
}

std::string TControlWndModel::DownloadFolder() const {
    // The folder comes from the last opened file, else the newest recent file, else the stored
    // start folder. Example: "C:\work\a.hex" gives "C:\work".
    const std::string& last = !openFileName_.empty()    ? openFileName_
                              : RecentFiles.Count() > 0 ? RecentFiles.Item(0)
                                                        : std::string();
    return last.empty() ? openDir_ : std::filesystem::path(last).parent_path().string();
}

void TControlWndModel::DownloadClick() {
    std::string file;
    // A cancelled choice leaves openFileName_ and the folder unchanged.
    if (!ChooseDownloadFile(file)) return;
    openFileName_ = file;
    ProgramTarget(file);
}

void TControlWndModel::RecentFileClick(size_t index) {
    // An index past the list, such as a stale menu entry, is ignored.
    if (index >= RecentFiles.Count()) return;
    // A copy: the road reorders the list.
    const std::string file = RecentFiles.Item(index);
    ProgramTarget(file);
}

void TControlWndModel::RunProgramClick() {
    DisableControls();
    TScopeGuard enable([&] { EnableControls(true); });
    try {
        TShortString err = {};
        auto& ts = TargetState();
        // Toggles by the shared running state; a failed halt or run leaves that state and the
        // button caption as they were.
        if (ts.Running()) {
            if (Driver().DBG_HALT(err, 255))
                ts.SetRunning(false);
            else
                IcdMessageBox(FromShortString(err), "ICD Error", imbOK);
        } else {
            if (Driver().DBG_RUN(err, 255))
                ts.SetRunning(true);
            else
                IcdMessageBox(FromShortString(err), "ICD Error", imbOK);
        }
    } catch (const EICDDLLError& e) {
        IcdMessageBox(e.what(), "ICD Error", imbOK);
    }
}

void TControlWndModel::TestTargetClick() {
    DisableControls();
    TScopeGuard enable([&] { EnableControls(true); });
    try {
        // The chip on the cable is tested, not a part a download assigned.
        ForgetDownloadAssignment();
        TShortString name = {}, err = {};
        // On success the detected part becomes the processor and its erase mode is set; on failure
        // the status shows no chip.
        if (Driver().DBG_TEST_TARGET(name, 255, err, 255)) {
            Connection.Processor = FromShortString(name);
            SetStatus(Connection.Processor);
            ApplyEraseRule(Connection.Processor);
            IcdMessageBox("Target test passed", "ICD", imbOK);
        } else {
            IcdMessageBox(FromShortString(err), "ICD Error", imbOK);
            SetStatus("Not Detected");
        }
    } catch (const EICDDLLError& e) {
        IcdMessageBox(e.what(), "ICD Error", imbOK);
    }
}

void TControlWndModel::TestIcdClick() {
    DisableControls();
    TScopeGuard enable([&] { EnableControls(true); });
    try {
        TShortString err = {};
        // Only the ICD itself is tested; the status and the processor stay as they were.
        if (Driver().DBG_TEST_ICD(err, 255))
            IcdMessageBox("ICD test passed", "ICD", imbOK);
        else
            IcdMessageBox(FromShortString(err), "ICD Error", imbOK);
    } catch (const EICDDLLError& e) {
        IcdMessageBox(e.what(), "ICD Error", imbOK);
    }
}

void TControlWndModel::CheckCommClick() {
    DisableControls();
    TScopeGuard enable([&] { EnableControls(true); });
    const std::string port = PortText();
    // The tests take a while with every button off: the message pane says
    // what runs, and afterwards how it ended.
    const std::string what = "Check COMM on " + (port.empty() ? std::string("the ICD") : port);
    // The pane is set and the view told before the slow test, so "running ..." is shown while it
    // runs.
    result_ = what + " running ...";
    Changed();
    try {
        // The port the driver holds, the one connected (a USB entry's index
        // cannot be looked up here: the driver lists no device it holds
        // open). The pane names the step that failed; the box shows the
        // report.
        const TCommTest test = TestComm(-1);
        const std::string failure = test.FirstFailure();
        // Example: "Check COMM on COM1 done", or "Check COMM on COM1 failed: " followed by the
        // first failed step.
        result_ = what + (failure.empty() ? " done" : " failed: " + failure);
        Changed();
        ShowCommReport(test);
    } catch (const EICDDLLError& e) {
        result_ = what + " failed: " + e.what();
        Changed();
        IcdMessageBox(e.what(), "ICD Error", imbOK);
    }
}

void TControlWndModel::ConfigurePortClick() {
    // The display settings are saved under the current port's section before Connect rereads the
    // connection.
    SaveCurrentSettings();
    busy_ = true;
    Changed();
    // A failed connect closes the window, yet the controls are still re-enabled afterwards.
    if (!Connect(false)) CloseAfterFailedConnect();
    EnableControls(true);
}

void TControlWndModel::AdvancedClick() {
    DisableControls();
    ShowAdvanced();
    // Controls are switched off again after the advanced window returns, so the detection below
    // runs with them off.
    DisableControls();
    try {
        TShortString name = {}, err = {};
        // The target is detected again after the window, so the status names the chip now on the
        // cable.
        if (Driver().DBG_TEST_TARGET(name, 255, err, 255)) {
            Connection.Processor = FromShortString(name);
            SetStatus(Connection.Processor);
            ApplyEraseRule(Connection.Processor);
        } else {
            // Silent, but the status names no chip that is not there (a
            // part the window assigned was let go as it closed).
            SetStatus("Not Detected");
        }
    } catch (const EICDDLLError&) {
        // The detection after the window is silent.
    }
    // EnableControls already clears busy; the extra assignment and Changed keep the view current.
    EnableControls(true);
    busy_ = false;
    Changed();
}

void TControlWndModel::HelpClick() {
    qelhelp::SetHelpFile("icd");
    qelhelp::ShowHelpContents();
}

void TControlWndModel::FormClose() {
    // Busy is set first, so the view shows the form as busy while it closes.
    busy_ = true;
    Changed();
    WriteSettings([&](platform::TIniFile& ini) {
        RecentFiles.SaveToIni(ini, kMruSection);
        // The folder saved is that of the last opened file, else the folder the form started with.
        const std::string folder =
            openFileName_.empty() ? openDir_
                                  : std::filesystem::path(openFileName_).parent_path().string();
        ini.WriteString(kPathsSection, kLastPathKey, folder);
        // Display settings are saved only for an own ICD, under its port's section.
        if (Connection.IcdKind == ikOwn)
            TargetState().SaveSettings(ini, DisplaySection(PortText()));
    });
    try {
        TShortString err = {};
        // The disconnect result is not checked: the program is ending anyway.
        Driver().DBG_DISCONNECT(err, 255);
    } catch (const EICDDLLError&) {
        // No driver bound: nothing is connected.
    }
}

void TControlWndModel::SaveCurrentSettings() {
    WriteSettings([&](platform::TIniFile& ini) {
        // Only the display settings are saved here, under the section of the port in use.
        TargetState().SaveSettings(ini, DisplaySection(PortText()));
    });
}

void TControlWndModel::SetTargetsSupported(const std::string& text) {
    // The text is kept so DisplayChanged can apply it again to a new message template.
    targetsSupported_ = text;
    // Example: the message "Targets: %t" with "PIC18" shows "Targets: PIC18".
    messageLabel_ = ReplaceTargets(TargetState().MessageText(), text);
    Changed();
}

void TControlWndModel::RunStateChanged(bool running) {
    // The Run button's caption follows the target's running state.
    runCaption_ = running ? "Stop Program" : "Run Program";
    Changed();
}

void TControlWndModel::LoadSettings(platform::TIniFile& ini, const std::string& section) {
    auto& ts = TargetState();
    // All values are read before any is applied, so a read that throws leaves the target state
    // unchanged.
    std::string image = ini.ReadString(section, "BMP", DefaultImage());
    std::error_code ec;
    // A stored image that no longer exists is replaced by the default picture.
    if (!std::filesystem::exists(image, ec)) image = DefaultImage();
    // The message position is clamped to the picture, 0 to width-1 and 0 to height-1.
    const auto x = static_cast<int32_t>(
        ini.ReadInteger(section, "Target Message X", kDefaultMessageX, 0, kPictureWidth - 1));
    const auto y = static_cast<int32_t>(
        ini.ReadInteger(section, "Target Message Y", kDefaultMessageY, 0, kPictureHeight - 1));
    const bool visible = ini.ReadBool(section, "Target Message Visible", true);
    const std::string text = ini.ReadString(section, "Target Message Text", kDefaultMessageText);
    // Within the window system's 16-bit coordinates; the window brings the
    // place onto a screen.
    const auto left = static_cast<int32_t>(ini.ReadInteger(
        section, "Left", kDefaultLeft, -kMaxWindowCoordinate - 1, kMaxWindowCoordinate));
    const auto top = static_cast<int32_t>(ini.ReadInteger(
        section, "Top", kDefaultTop, -kMaxWindowCoordinate - 1, kMaxWindowCoordinate));
    ts.SetMessageVisible(visible);
    ts.SetImageFile(image);
    ts.SetMessagePosition(x, y);
    ts.SetMessageText(text);
    MoveWindow(left, top);
    Changed();
}

void TControlWndModel::SaveSettings(platform::TIniFile& ini, const std::string& section) {
    const auto& ts = TargetState();
    // The keys match those LoadSettings reads, so a save followed by a load restores the same
    // display.
    ini.WriteString(section, "BMP", ts.ImageFile());
    ini.WriteInteger(section, "Target Message X", ts.MessageX());
    ini.WriteInteger(section, "Target Message Y", ts.MessageY());
    ini.WriteBool(section, "Target Message Visible", ts.MessageVisible());
    ini.WriteString(section, "Target Message Text", ts.MessageText());
    int32_t left = 0, top = 0;
    // The derived window reports where it stands now; that place is stored, not the one loaded.
    WindowPosition(left, top);
    ini.WriteInteger(section, "Left", left);
    ini.WriteInteger(section, "Top", top);
}

void TControlWndModel::ModesChanged() {
    const auto& ts = TargetState();
    const uint8_t erase = ts.EraseMode();
    // Any erase value other than the two named ones shows as "No Erase".
    panels_[spEraseMode] = erase == deAlwaysErase    ? "Bulk"
                           : erase == deLimitedErase ? "When needed"
                                                     : "No Erase";
    // A nonzero program mode shows as Normal; zero as Fast.
    panels_[spProgramMode] = ts.ProgramMode() != 0 ? "Normal (5V or 3V)" : "Fast (5V only)";
    Changed();
}

void TControlWndModel::DisplayChanged() {
    // The display is redrawn first, then the stored targets text is filled into the possibly new
    // message template.
    ShowDisplay();
    SetTargetsSupported(targetsSupported_);
}

void TControlWndModel::UpdateFirmwareClick() {
    SaveCurrentSettings();
    DisableControls();
    // A failed connect closes the window here, before the guard exists, so no EnableControls runs
    // on this path.
    if (!Connect(true)) {
        CloseAfterFailedConnect();
        return;
    }
    // One guard for every way out, an error from the driver binding, an
    // archive or a header included: the window must never stay busy.
    TScopeGuard done([&] {
        // Re-enables without the reload box and clears the archive copies, even if UpdateFirmware
        // throws.
        EnableControls(false);
        FWArchiveAccess().CleanUp();
    });
    try {
        UpdateFirmware();
    } catch (const std::exception& e) {
        result_ = std::string("Firmware not updated: ") + e.what();
        IcdMessageBox(e.what(), "ICD Error", imbOK);
    }
}

void TControlWndModel::UpdateFirmware() {
    uint8_t revision = kNoRevision;
    TShortString err = {};
    if (Connection.IcdKind == ikOwn) {
        // A failed read leaves the revision unknown rather than some partial value.
        if (!Driver().DBG_READ_REVISION(&revision, err, 255)) revision = kNoRevision;
        uint8_t families = 0, raw = 0;
        // A failed first read is tried once more; when both fail, 0x06 sets both the PIC16 and
        // PIC18 bits that Connect tests.
        if (Driver().DBG_GET_SUPPORTED_TARGETS(&families, &raw, err, 255) ||
            Driver().DBG_GET_SUPPORTED_TARGETS(&families, &raw, err, 255)) {
            Connection.TargetFamilies = families;
            Connection.TargetFamiliesRaw = raw;
        } else {
            Connection.TargetFamilies = 0x06;
            Connection.TargetFamiliesRaw = 3;
        }
    }

    bool chosenByUser = false;
    // With the revision unknown, the user picks the ICD unless it is a Microchip one; cancelling
    // ends the update.
    if (!RevisionKnown(revision)) {
        revision = kNoRevision;
        if (Connection.IcdKind != ikMicrochip) {
            TIcdSelectionModel headless;
            // Without a view, a local model answers, so the flow also runs headless.
            TIcdSelectionModel& selection =
                Views.IcdSelection != nullptr ? *Views.IcdSelection : headless;
            if (!selection.Execute()) return;
            chosenByUser = true;
            revision = selection.SelectedRevision();
        }
    }

    uint8_t sources = fsOffersZuv | fsOffersMplab | fsOffersOther;
    // The MPLAB choice is removed when the revision cannot take it or no MPLAB firmware is found.
    if (!MplabCapableRevision(revision) || !FirmwareFinder().MplabFirmwarePresent())
        sources &= static_cast<uint8_t>(~fsOffersMplab);
    // A Microchip ICD with unknown revision is searched as revision 0.
    if (Connection.IcdKind == ikMicrochip && revision == kNoRevision) revision = 0;
    const bool exact = Connection.NewFirmware;
    // Unless exact matching is asked for, only the top three bits are kept: revision 0x47 searches
    // as 0x40.
    if (!exact) revision &= 0xE0;

    std::vector<std::string> files, descriptions, latest;
    FirmwareFinder().ListCompatible(revision, 0xFFFF, files);
    FirmwareFinder().DescribeAll(files, descriptions);
    FirmwareFinder().LatestPerTarget(revision, latest);
    std::vector<int> indexes;
    // Each target's latest file is marked by its position in files; a latest file missing from
    // that list gets no mark.
    for (const auto& reference : latest) {
        const auto it = std::find(files.begin(), files.end(), reference);
        if (it != files.end()) indexes.push_back(static_cast<int>(it - files.begin()));
    }
    TFirmwareSelectionModel headless;
    TFirmwareSelectionModel& selection =
        Views.FirmwareSelection != nullptr ? *Views.FirmwareSelection : headless;
    selection.SetLists(files, descriptions, indexes);
    selection.SetSkippedArchives(FirmwareFinder().SkippedArchives());
    std::string firmwareFile;
    // Any other answer from the selection ends the update without writing anything.
    switch (selection.SelectFirmware(sources, revision, exact)) {
        case fcListEntry:
            // Nothing listed was there to choose: nothing to check or write.
            firmwareFile = selection.GetSelectedFile();
            if (firmwareFile.empty()) return;
            break;
        case fcMplab:
            firmwareFile = MplabFirmwarePath(revision);
            break;
        case fcOtherFile:
            firmwareFile = selection.GetSelectedFile();
            if (firmwareFile.empty()) return;
            break;
        default:
            return;
    }

    // The ICD is connected again before checking, since the firmware search and the selection ran
    // in between.
    if (!Connect(true)) {
        CloseAfterFailedConnect();
        return;
    }
    // A revision the user picked is kept; otherwise it is read again from the connected ICD.
    if (!chosenByUser) {
        uint8_t again = 0;
        if (Driver().DBG_READ_REVISION(&again, err, 255)) revision = again;
    }

    const TFirmwareCheck check =
        CheckFirmwareFile(revision, firmwareFile, exact, Connection.IcdKind == ikMicrochip);
    // An empty message passes; one with Confirm asks yes or no; one without Confirm refuses the
    // file.
    if (!check.Message.empty()) {
        if (!check.Confirm) {
            IcdMessageBox(check.Message, "ICD Error", imbOK);
            return;
        }
        if (IcdMessageBox(check.Message, "ICD Error", imbYesNo) != imrYes) return;
    }

    TFWArchiveAccess& archives = FWArchiveAccess();
    // Firmware inside an archive is used through a local copy, released after the update.
    const std::string localFile = archives.GetLocalFile(firmwareFile);
    THexCommentInfo header;
    header.LoadFromFile(localFile);
    // A notice in the file header must be confirmed before going on.
    if (!header.GetNotice().empty() &&
        IcdMessageBox(header.GetNotice() + "\r\rAre you sure you want to continue?", "ICD",
                      imbYesNo) != imrYes)
        return;

    // Status and port pane are saved so a refusal below can put them back.
    const std::string status = Status();
    const std::string port = Panel(spPort);
    SetStatus("Updating firmware");
    if (Connection.IcdKind == ikOwn || Connection.IcdKind == ikNeedsReload)
        SetPanel(spPort, "19200");
    if (IcdMessageBox("Are you sure you want to update your firmware to: " +
                          archives.ArchiveOfLocalFile(localFile) + "?",
                      "ICD", imbYesNo) != imrYes) {
        // Nothing was updated: the panes show the connection again.
        SetStatus(status);
        SetPanel(spPort, port);
        return;
    }

    DisableControls();
    const std::string shown = pc_dirs::StripPath(firmwareFile);
    result_ = "Updating the firmware to " + shown + " ...";
    Changed();
    TShortString file = {};
    ToShortString(localFile, file);
    err[0] = 0;
    bool updated = false;
    {
        // The copy goes whether the update worked or not.
        TScopeGuard release([&] { archives.Release(archives.ReferenceOfLocalFile(localFile)); });
        TActiveProgress progress(Views.Progress);
        updated = Driver().DBG_UPDATE_FIRMWARE(file, &ShowDownloadProgress, err, 255) != 0;
    }
    // Example: "Firmware updated to icd.hex", or "Firmware not updated: " followed by the driver's
    // error.
    result_ =
        updated ? "Firmware updated to " + shown : "Firmware not updated: " + FromShortString(err);
    Changed();
    if (!updated) IcdMessageBox(FromShortString(err), "ICD Error", imbOK);
    // The ICD is connected again whatever the outcome, so the panes show the firmware it now runs.
    if (!Connect(true)) {
        CloseAfterFailedConnect();
        return;
    }
    if (updated)
        IcdMessageBox(
            "Firmware update completed." + (Connection.Firmware.empty()
                                                ? std::string()
                                                : " The ICD runs " + Connection.Firmware + "."),
            "ICD", imbOK);
}

}  // namespace icd
