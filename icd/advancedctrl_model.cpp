/*
 * Holds the ICD Advanced dialog's state and runs its commands against the ICD driver, leaving
 * widgets to a subclass through virtual hooks such as the file choosers, fuse display, frame
 * enabling and ViewChanged. Most button handlers run inside Operation, which keeps the window busy
 * for the call with a nesting counter and turns a driver exception into Fail. The persistent
 * options live in TargetState(). The model mirrors them into its own radio and check fields when
 * notified, and writes user changes back through TargetState's setters. LoadSettings and
 * SaveSettings move those options between TargetState and an ini file.
 */
#include "icd/advancedctrl_model.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/icdtext.h"
#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "icd/controlwnd_model.h"
#include "icd/icddll.h"
#include "icd/progressview_model.h"
#include "icd/targetloadsup.h"
#include "icd/xmessagebox.h"
#include "platform/fileowner.h"
#include "platform/inifile.h"

namespace icd {

namespace {

// A part that has neither ICD modes nor a target state of its own.
constexpr const char* kNoModesPart = "MCP250XX";

// Burn modes: the data EEPROM alone, and every memory.
constexpr uint8_t kBurnDataEeprom = 2;
constexpr uint8_t kBurnAll = 7;

// The four buttons whose frames do not exist; they stay disabled for good.
constexpr TAdvControl kNeverEnabled[] = {acDspicFrame, acPic16Osc, acPic18Osc, acDspicOsc};

// Family flags of the Device ID button: PIC16 and PIC18.
constexpr uint8_t kPic16And18 = 0x06;

// Any other text, empty included, becomes deNoErase. EraseModeName gives the same three texts
// back.
uint8_t EraseModeOf(const std::string& text) {
    if (text == "deAlwaysErase") return deAlwaysErase;
    if (text == "deLimitedErase") return deLimitedErase;
    return deNoErase;
}

const char* EraseModeName(uint8_t mode) {
    if (mode == deAlwaysErase) return "deAlwaysErase";
    if (mode == deLimitedErase) return "deLimitedErase";
    return "deNoErase";
}

// Writes "True" or "False"; LoadSettings compares these without regard to case.
const char* TrueFalse(bool value) { return value ? "True" : "False"; }

// The driver's mode pair after it refused one: no erase in fast mode
// becomes bulk erase, in normal mode bulk erase in fast mode; otherwise the
// program mode flips.
void AdjustModes(uint8_t& erase, uint8_t& program) {
    // Example: deLimitedErase with program 1 keeps its erase mode and gets program 0. The caller
    // retries once with the adjusted pair and does not adjust a second time.
    if (program == 0 && erase == deNoErase) {
        erase = deAlwaysErase;
    } else if (program == 1 && erase == deNoErase) {
        erase = deAlwaysErase;
        program = 0;
    } else if (program == 1) {
        program = 0;
    } else if (program == 0) {
        program = 1;
    }
}

}  // namespace

// Zero-padded uppercase hex of at least four digits: 0x3F gives "003F", and values above 0xFFFF
// give more digits.
std::string Hex4(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

// Fixed(3.9998, 3) gives "4.000".
std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Returns everything after the first '=' of the first line whose key matches, ignoring case, with
// no trimming. "PIC16=1234" with key "pic16" gives "1234", while "PIC16 =1234" does not match.
// With no match the result is empty.
std::string LineValue(const std::string& text, const std::string& key) {
    for (const auto& line : SplitLines(text)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos && platform::SameText(line.substr(0, eq), key))
            return line.substr(eq + 1);
    }
    return {};
}

// Calibration and the four frameless buttons start disabled. An erase mode above deLimitedErase
// shows as No Erase, and a firmware source outside the menu leaves no item checked (-1).
TAdvancedCtrlModel::TAdvancedCtrlModel(TControlWndModel* mainWindow) : mainWindow_(mainWindow) {
    enabled_.fill(true);
    groupEnabled_.fill(true);
    for (TAdvControl c : kNeverEnabled) enabled_[c] = false;
    // Calibration waits for the first operation's end.
    enabled_[acCalibrateIcd] = false;
    enabled_[acCalibrateOther] = false;
    const auto& ts = TargetState();
    programRadio_ = ts.ProgramMode() != 0 ? pmEraseProgram : pmProgramOnly;
    eraseRadio_ = ts.EraseMode() <= deLimitedErase ? ts.EraseMode() : deNoErase;
    warnCpuFuses_ = ts.ShowWarnings();
    warnLowVoltage_ = ts.LowVoltageWarning();
    downloadComplete_ = ts.ShowDownloadComplete();
    firmwareItem_ = ts.FirmwareSource() < kFirmwareItems ? ts.FirmwareSource() : -1;
}

// Removes the model from TargetState's listeners.
TAdvancedCtrlModel::~TAdvancedCtrlModel() { TargetState().RemoveListener(this); }

// A control counts as usable when its own flag is set and, for the radios and Other Options
// buttons, its group is enabled as well.
bool TAdvancedCtrlModel::Usable(TAdvControl control) const {
    if (!enabled_[control]) return false;
    switch (control) {
        case acBulkErase:
        case acLimitedErase:
        case acNoErase:
            return groupEnabled_[agEraseModes];
        case acFastMode:
        case acNormalMode:
            return groupEnabled_[agProgramModes];
        case acHalt:
        case acRun:
            return groupEnabled_[agTargetState];
        case acPic16Frame:
        case acPic18Frame:
        case acDspicFrame:
        case acPic16Osc:
        case acPic18Osc:
        case acDspicOsc:
        case acEraseVerify:
            return groupEnabled_[agOtherOptions];
        default:
            return true;
    }
}

// Only the outermost call disables the controls, Ok included. Nested calls just count.
void TAdvancedCtrlModel::BusyOn() {
    if (busyDepth_++ > 0) return;
    enabled_.fill(false);
    if (frame_ != fkNone) SetFrameEnabled(false);
    Changed();
}

void TAdvancedCtrlModel::BusyOff() {
    // An operation inside another (a mode change while a part is detected)
    // leaves the window busy until the outer one ends.
    if (busyDepth_ > 0 && --busyDepth_ > 0) return;
    // After the first operation ends, the calibration buttons become enabled, since only the four
    // frameless buttons are turned off here.
    enabled_.fill(true);
    for (TAdvControl c : kNeverEnabled) enabled_[c] = false;
    // For MCP250XX the four mode and option groups are disabled as wholes.
    const bool modes = currentDevice_ != kNoModesPart;
    groupEnabled_.fill(true);
    if (!modes) {
        groupEnabled_[agEraseModes] = false;
        groupEnabled_[agOtherOptions] = false;
        groupEnabled_[agProgramModes] = false;
        groupEnabled_[agTargetState] = false;
    }
    if (frame_ != fkNone) SetFrameEnabled(true);
    Changed();
}

template <typename Fn>
void TAdvancedCtrlModel::Operation(Fn op) {
    // BusyOff runs from the destructor, so the window leaves the busy state even when op throws
    // something other than EICDDLLError, which then propagates.
    struct TBusy {
        TAdvancedCtrlModel& model;
        explicit TBusy(TAdvancedCtrlModel& m) : model(m) { model.BusyOn(); }
        ~TBusy() { model.BusyOff(); }
        TBusy(const TBusy&) = delete;
        TBusy& operator=(const TBusy&) = delete;
    } busy(*this);
    try {
        op();
    } catch (const EICDDLLError& e) {
        // The error box appears while the window is still busy.
        Fail(e.what());
    }
}

void TAdvancedCtrlModel::RunOperation(const std::function<void()>& op) { Operation(op); }

void TAdvancedCtrlModel::ShowOperationResult(const std::string& text) {
    resultText_ = text;
    Changed();
}

void TAdvancedCtrlModel::Succeed(const std::string& status) { TargetState().SetStatus(status); }

void TAdvancedCtrlModel::Fail(const std::string& text) {
    IcdMessageBox(text, "ICD Error", imbOK);
    TargetState().SetStatus(text);
}

// --- the target state ---

void TAdvancedCtrlModel::RunStateChanged(bool running) {
    // Ignored while the window is hidden; FormShow reads Running() anew when the window shows.
    if (!visible_) return;
    runRadio_ = running;
    Changed();
}

void TAdvancedCtrlModel::StatusChanged(const std::string& text) {
    resultText_ = text;
    Changed();
}

void TAdvancedCtrlModel::OptionsChanged() {
    const auto& ts = TargetState();
    warnCpuFuses_ = ts.ShowWarnings();
    warnLowVoltage_ = ts.LowVoltageWarning();
    downloadComplete_ = ts.ShowDownloadComplete();
    firmwareItem_ = ts.FirmwareSource() < kFirmwareItems ? ts.FirmwareSource() : -1;
    Changed();
}

void TAdvancedCtrlModel::ModesChanged() {
    // The closing BusyOff calls Changed and so publishes the new radios. Inside an Operation, the
    // depth count keeps the window busy.
    BusyOn();
    const auto& ts = TargetState();
    programRadio_ = ts.ProgramMode() != 0 ? pmEraseProgram : pmProgramOnly;
    eraseRadio_ = ts.EraseMode() <= deLimitedErase ? ts.EraseMode() : deNoErase;
    BusyOff();
}

// The saved mode pair is offered to the driver first. If it is refused, one adjusted pair is
// tried, and TargetState changes only when the driver accepts. The mode keys sit in fixed sections
// rather than in section.
void TAdvancedCtrlModel::LoadSettings(platform::TIniFile& ini, const std::string& section) {
    auto& ts = TargetState();
    const std::string programText =
        ini.ReadString("ProgramSettings", "ProgramMode", "pmEraseProgram");
    const std::string eraseText = ini.ReadString("EraseSettings", "EraseMode", "deAlwaysErase");
    uint8_t erase = EraseModeOf(eraseText);
    uint8_t program = programText == "pmProgramOnly" ? pmProgramOnly : pmEraseProgram;
    try {
        TShortString err = {};
        bool ok = Driver().DBG_SET_ERASE_MODE(erase, program, err, 255) != 0;
        if (!ok) {
            AdjustModes(erase, program);
            ok = Driver().DBG_SET_ERASE_MODE(erase, program, err, 255) != 0;
        }
        if (ok) {
            ts.SetProgramMode(program);
            ts.SetEraseMode(erase);
        } else {
            IcdMessageBox(FromShortString(err), "ICD Error", imbOK);
        }
    } catch (const EICDDLLError& e) {
        IcdMessageBox(e.what(), "ICD Error", imbOK);
    }
    // The two warnings default to on and the download message to off. Only the text true, in any
    // case, turns a flag on.
    ts.SetShowWarnings(UpperCase(ini.ReadString(section, "CPU_FUSE_WARNING", "True")) == "TRUE");
    ts.SetLowVoltageWarning(UpperCase(ini.ReadString(section, "LOW_VOLTAGE_WARNING", "True")) ==
                            "TRUE");
    ts.SetFirmwareSource(static_cast<uint8_t>(
        ini.ReadInteger("ICD Settings", "Update Index", 0, 0, kFirmwareItems - 1)));
    ts.SetShowDownloadComplete(
        LowerCase(ini.ReadString(section, "Download Complete Message", "False")) == "true");
}

void TAdvancedCtrlModel::SaveSettings(platform::TIniFile& ini, const std::string& section) {
    const auto& ts = TargetState();
    // Modes are not saved for MCP250XX, because RedetectClick forces program-only and no-erase for
    // it and would otherwise overwrite the user's saved choice.
    if (currentDevice_ != kNoModesPart) {
        ini.WriteString("EraseSettings", "EraseMode", EraseModeName(ts.EraseMode()));
        ini.WriteString("ProgramSettings", "ProgramMode",
                        ts.ProgramMode() != 0 ? "pmEraseProgram" : "pmProgramOnly");
    }
    ini.WriteString(section, "CPU_FUSE_WARNING", TrueFalse(ts.ShowWarnings()));
    ini.WriteString(section, "LOW_VOLTAGE_WARNING", TrueFalse(ts.LowVoltageWarning()));
    ini.WriteString(section, "Download Complete Message", TrueFalse(ts.ShowDownloadComplete()));
    ini.WriteInteger("ICD Settings", "Update Index", ts.FirmwareSource());
}

// --- window events ---

void TAdvancedCtrlModel::FormCreate() {
    // The list is cleared before and after a failure, so a partly filled list never shows.
    devices_.clear();
    try {
        pc_chipr::SetDeviceDb(pc_dirs::DeviceDbPath(true));
        pc_chipr::ListDevices(devices_, 0xFF, 0);
    } catch (const std::exception&) {
        // Without a database there is nothing to assign.
        devices_.clear();
    }
    Changed();
}

void TAdvancedCtrlModel::FormShow() {
    visible_ = true;
    // Every show redetects the part, which drops any assignment made by hand.
    RedetectClick();
    runRadio_ = TargetState().Running();
    Changed();
}

void TAdvancedCtrlModel::FormHide() {
    visible_ = false;
    HideWriteOne();
    TargetState().SetStatus("");
    try {
        // Back to detection: a part assigned here holds only while the
        // window is up.
        if (std::string why; !AssignPartByHand("", why))
            IcdMessageBox(why, "ICD Error", imbOK);
        else
            deviceAssigned_ = false;
    } catch (const EICDDLLError& e) {
        IcdMessageBox(e.what(), "ICD Error", imbOK);
    }
    TargetState().SetRunning(false);
    Changed();
}

// --- reading into files ---

bool TAdvancedCtrlModel::Upload(const std::string& file, std::string& error) {
    // Without a main window there is no progress view, and null is passed on.
    TProgressView* view = mainWindow_ != nullptr ? mainWindow_->Views.Progress : nullptr;
    TShortString name = {}, err = {};
    ToShortString(file, name);
    bool ok = false;
    {
        // The progress display lasts only for the driver call, so it has ended before the error is
        // reported.
        TActiveProgress progress(view);
        ok = Driver().DBG_UPLOAD_FROM_TARGET(name, &ShowDownloadProgress, err, 255) != 0;
    }
    if (!ok) error = FromShortString(err);
    return ok;
}

bool TAdvancedCtrlModel::ReadProgramToFile(const std::string& file, bool canAsk) {
    // Made in the user's folders (where the name's link leads, when it is
    // one), the file is his, and the read-back that replaces it keeps it so.
    const std::filesystem::path made = platform::FileToMake(file);
    if (!made.empty()) platform::OpenOutputFile(file, std::ios::binary);
    try {
        std::string error;
        if (Upload(file, error)) return true;
        TShortString name = {}, err = {};
        // When asking is not allowed and the driver cannot even name the target, advice for
        // undetectable parts is added to the error.
        if (!canAsk && !Driver().DBG_GET_TARGET_NAME(name, 255, 0, err, 255))
            error += "\n\n" + UndetectableAdvice();
        IcdMessageBox(error, "ICD Error", imbOK);
    } catch (const EICDDLLError& e) {
        IcdMessageBox(e.what(), "ICD Error", imbOK);
    }
    // A read that failed leaves no file the user did not have: the one made
    // for it goes while the driver has written nothing into it (a link that
    // led there stays as the user made it).
    std::error_code ec;
    // The file is removed only if it is a regular file itself (symlink_status does not follow
    // links), is still empty, and no query failed.
    if (!made.empty() &&
        std::filesystem::is_regular_file(std::filesystem::symlink_status(made, ec)) &&
        std::filesystem::file_size(made, ec) == 0 && !ec)
        std::filesystem::remove(made, ec);
    return false;
}

// Switches the burn mode to the data EEPROM, reads, and then switches back to all memories even
// after a failed read. A failed switch back turns a successful read into false.
bool TAdvancedCtrlModel::ReadDataToFile(const std::string& file, bool canAsk) {
    try {
        TShortString err = {};
        bool ok = Driver().DBG_SET_BURN_MODE(kBurnDataEeprom, err, 255) != 0;
        if (!ok)
            IcdMessageBox(FromShortString(err), "ICD Error", imbOK);
        else
            ok = ReadProgramToFile(file, canAsk);
        // Every way out covers all memories again: later downloads would
        // otherwise write the data EEPROM alone.
        err[0] = 0;
        if (!Driver().DBG_SET_BURN_MODE(kBurnAll, err, 255)) {
            IcdMessageBox(FromShortString(err), "ICD Error", imbOK);
            ok = false;
        }
        return ok;
    } catch (const EICDDLLError& e) {
        IcdMessageBox(e.what(), "ICD Error", imbOK);
        return false;
    }
}

// --- Read Device ---

void TAdvancedCtrlModel::ToHexfileClick() {
    std::string file;
    if (!ChooseSaveFile(file)) return;
    Operation([&] {
        std::string error;
        if (Upload(file, error))
            Succeed("Target device memory was saved at: " + file);
        else
            Fail(error);
    });
}

void TAdvancedCtrlModel::DeviceIdClick() {
    Operation([&] {
        TShortString text = {}, err = {};
        if (!Driver().DBG_GET_DEVICE_ID(kPic16And18, text, 255, err, 255)) {
            Fail(FromShortString(err));
            return;
        }
        const std::string ids = FromShortString(text);
        // The two values are joined with "\n\r"; a key that is missing from the driver's text
        // shows an empty value.
        const std::string message = "Pic16 Device ID: " + LineValue(ids, "PIC16") + "\n\r" +
                                    "Pic18 Device ID: " + LineValue(ids, "PIC18");
        IcdMessageBox(message, "ICD", imbOK);
        Succeed(message);
    });
}

void TAdvancedCtrlModel::ConfigurationClick() {
    Operation([&] {
        TShortString raw = {}, fuses = {}, err = {};
        if (!Driver().DBG_READ_CONFIGURATION(raw, 255, fuses, 255, err, 255)) {
            Fail(FromShortString(err));
            return;
        }
        Succeed("Configuration fuses read");
        ShowFuses(FromShortString(raw), FromShortString(fuses));
    });
}

void TAdvancedCtrlModel::ChecksumClick() {
    Operation([&] {
        TProgressView* view = mainWindow_ != nullptr ? mainWindow_->Views.Progress : nullptr;
        uint16_t sum = 0;
        TShortString err = {};
        bool ok = false;
        {
            TActiveProgress progress(view);
            ok = Driver().DBG_CALC_CHECKSUM(&sum, &ShowDownloadProgress, err, 255) != 0;
        }
        if (!ok) {
            Fail(FromShortString(err));
            return;
        }
        const std::string text = "Checksum = " + Hex4(sum);
        IcdMessageBox(text, "ICD", imbOK);
        Succeed(text);
    });
}

// --- Write Device ---

void TAdvancedCtrlModel::FromFileClick() {
    std::string file;
    // Without a main window nothing is written, even after a file is chosen.
    if (!ChooseOpenFile(file) || mainWindow_ == nullptr) return;
    Operation([&] {
        // A download that ends early says so here too: the pane must not
        // keep an earlier one's success.
        if (mainWindow_->ProgramTarget(file))
            Succeed(file + " was written to the target device");
        else
            Succeed(mainWindow_->ResultText());
    });
}

void TAdvancedCtrlModel::OneWordClick() { ShowWriteOne(); }

void TAdvancedCtrlModel::CalibrateClick(bool icdChip) {
    Operation([&] {
        TShortString name = {}, err = {};
        // The target has to be named first; if that fails, calibration is not attempted.
        if (!Driver().DBG_GET_TARGET_NAME(name, 255, 0, err, 255)) {
            Fail(FromShortString(err));
            return;
        }
        uint16_t opcode = 0;
        double speed = 0;
        if (!Driver().DBG_CALIBRATE_TARGET(&opcode, &speed, err, 255, icdChip ? 1 : 0)) {
            Fail(FromShortString(err));
            return;
        }
        const std::string clock = Fixed(speed, 3);
        // Speed 3.9998 and opcode 0x3480 give "Calibration value found:final clock:4.000
        // opcode3480".
        Succeed("Calibration value found:final clock:" + clock + " opcode" + Hex4(opcode));
        IcdMessageBox("Opcode: " + Hex4(opcode) + "\n\r" + "Final Speed: " + clock, "ICD", imbOK);
    });
}

// --- Device ---

void TAdvancedCtrlModel::AssignClick() {
    Operation([&] {
        std::string part;
        // If the typed text names no part, or the driver refuses the part, the combo goes back to
        // the current device.
        if (!FindPart(deviceText_, part)) {
            IcdErrorBox("Please enter a valid device", "ICD");
            deviceText_ = currentDevice_;
            return;
        }
        if (std::string why; !AssignPartByHand(part, why)) {
            Fail(why);
            deviceText_ = currentDevice_;
            return;
        }
        // The typed text becomes the current device and is marked as assigned by hand, which
        // ViewChanged shows in red.
        currentDevice_ = deviceText_;
        deviceAssigned_ = true;
        Succeed("The ICD software will now behave as if it detects the " + part +
                ". It will not try to redetect the chip until the redetect button is pressed.");
    });
}

void TAdvancedCtrlModel::RedetectClick() {
    Operation([&] {
        TargetState().SetRunning(false);
        if (std::string why; !AssignPartByHand("", why)) {
            Fail(why);
            return;
        }
        // Let go: whatever detection finds, no part is assigned any more.
        deviceAssigned_ = false;
        // Changed publishes the cleared device while the driver is still detecting.
        currentDevice_.clear();
        deviceText_.clear();
        Changed();
        TShortString name = {}, err = {};
        if (!Driver().DBG_GET_TARGET_NAME(name, 255, 0, err, 255)) {
            Fail(FromShortString(err));
            return;
        }
        const std::string part = FromShortString(name);
        // MCP250XX is forced to program-only and no erase; other parts get the stored erase mode
        // through ApplyEraseMode.
        if (part == kNoModesPart) {
            TargetState().SetProgramMode(pmProgramOnly);
            TargetState().SetEraseMode(deNoErase);
        } else {
            ApplyEraseMode();
        }
        Succeed(part + " detected.");
        deviceText_ = part;
        deviceAssigned_ = false;
        currentDevice_ = part;
    });
}

// --- modes ---

void TAdvancedCtrlModel::EraseModeClick(uint8_t mode) {
    // Runs outside Operation, so the window is never marked busy. On refusal, ModesChanged resets
    // the radios to TargetState's unchanged mode.
    auto& ts = TargetState();
    if (mode == ts.EraseMode()) return;
    static const char* const kStatus[] = {"Erase mode is changed to bulk erase",
                                          "Erase mode is changed to limited erase",
                                          "Erase mode is changed to no erase"};
    try {
        TShortString err = {};
        if (Driver().DBG_SET_ERASE_MODE(mode, ts.ProgramMode(), err, 255)) {
            ts.SetEraseMode(mode);
            // A mode above deNoErase reports the no-erase message rather than reading past the
            // table.
            Succeed(kStatus[mode <= deNoErase ? mode : deNoErase]);
            return;
        }
        ModesChanged();
        Fail(FromShortString(err));
    } catch (const EICDDLLError& e) {
        ModesChanged();
        Fail(e.what());
    }
}

void TAdvancedCtrlModel::ProgramModeClick(uint8_t mode) {
    auto& ts = TargetState();
    // Modes are compared as zero and nonzero, so any nonzero mode counts as erase-program.
    if ((mode != 0) == (ts.ProgramMode() != 0)) return;
    try {
        TShortString err = {};
        if (Driver().DBG_SET_ERASE_MODE(ts.EraseMode(), mode, err, 255)) {
            ts.SetProgramMode(mode);
            Succeed(mode != 0 ? "Programming mode changed to erase program"
                              : "Programming mode changed to programming only");
            return;
        }
        ModesChanged();
        Fail(FromShortString(err));
    } catch (const EICDDLLError& e) {
        ModesChanged();
        Fail(e.what());
    }
}

// --- Target State ---

void TAdvancedCtrlModel::HaltClick() {
    // Clicking Halt on a halted target does nothing. Otherwise the radios follow the target
    // afterwards, whether or not the driver agreed.
    if (!TargetState().Running()) return;
    Operation([&] {
        TShortString err = {};
        if (!Driver().DBG_HALT(err, 255)) {
            Fail(FromShortString(err));
            return;
        }
        TargetState().SetRunning(false);
        Succeed("Target halted");
    });
    // A refused change leaves the buttons as the target is.
    runRadio_ = TargetState().Running();
    Changed();
}

void TAdvancedCtrlModel::RunClick() {
    if (TargetState().Running()) return;
    Operation([&] {
        TShortString err = {};
        if (!Driver().DBG_RUN(err, 255)) {
            Fail(FromShortString(err));
            return;
        }
        TargetState().SetRunning(true);
        Succeed("The target has been released from reset");
    });
    runRadio_ = TargetState().Running();
    Changed();
}

// --- menu ---

void TAdvancedCtrlModel::WarnCpuFusesClick() {
    // The menu check follows only once OptionsChanged reloads warnCpuFuses_ from TargetState.
    TargetState().SetShowWarnings(!TargetState().ShowWarnings());
}

void TAdvancedCtrlModel::WarnLowVoltageClick() {
    TargetState().SetLowVoltageWarning(!TargetState().LowVoltageWarning());
}

void TAdvancedCtrlModel::DownloadCompleteClick() {
    TargetState().SetShowDownloadComplete(!TargetState().ShowDownloadComplete());
}

void TAdvancedCtrlModel::FirmwareSourceClick(uint8_t source) {
    TargetState().SetFirmwareSource(source);
}

// --- frames ---

TFrameChange TAdvancedCtrlModel::ShowFrame(TFrameKind kind) {
    // Choosing the shown kind removes it, a different kind replaces it, and any kind with nothing
    // shown is added. For example, none then Pic16 gives added, Pic16 then Pic18 gives replaced,
    // and Pic18 again gives removed.
    TFrameChange change = fcAdded;
    if (frame_ == kind) {
        frame_ = fkNone;
        change = fcRemoved;
    } else {
        change = frame_ != fkNone ? fcReplaced : fcAdded;
        frame_ = kind;
    }
    Changed();
    return change;
}

}  // namespace icd
