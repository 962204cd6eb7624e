// The "ICD Advanced" window without its form: the toolbox for one connected
// target (read it into a hex file, its device ID, configuration and
// checksum, write it from a file, calibrate, force or redetect the part,
// hold it in reset or let it run, the erase and program modes, the
// program's options) and the frame shown beside it. It listens to the
// target state and so loads and saves the per-connection options. Every
// operation runs between BusyOn and BusyOff, which the form mirrors; the
// form derives from it and supplies the file choosers and the windows it
// opens.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "icd/targetstate.h"

namespace icd {

class TControlWndModel;

// Texts of the window and its companions: value as at least 4 hexadecimal digits
// (upper case), value with that many decimals, and the value of key
// (without regard to case) in "key=value" lines, empty when there is none.
std::string Hex4(unsigned value);
std::string Fixed(double value, int decimals);
std::string LineValue(const std::string& text, const std::string& key);

// The controls the window enables and disables.
enum TAdvControl : uint8_t {
    acToHexfile,       // "To Hexfile"
    acDeviceId,        // "Device ID"
    acConfiguration,   // "Configuration"
    acChecksum,        // "Checksum"
    acFromFile,        // "From Hex/Coff file"
    acOneWord,         // "One Word"
    acCalibrateIcd,    // "Calibrate icd chip"
    acCalibrateOther,  // "Calibrate nonicd chip"
    acPic16Frame,      // "Pic16 Interface" (pic16frame)
    acPic18Frame,      // "Pic18 Interface" (pic18frame)
    acDspicFrame,      // "dsPic Interface" (dspicframe)
    acPic16Osc,        // "Pic16 Osc" (pic16oscframe)
    acPic18Osc,        // "Pic18 Osc" (pic18oscframe)
    acDspicOsc,        // "dsPic Osc" (dspicoscframe)
    acEraseVerify,     // "Erase/Verify Options" (eraseverifyframe)
    acDeviceCombo,     // devicecombo
    acAssign,          // "Assign"
    acRedetect,        // "Redetect"
    acBulkErase,       // "Bulk erase on write"
    acLimitedErase,    // "Erase when needed"
    acNoErase,         // "No Erase"
    acFastMode,        // "Fast (5V only)"
    acNormalMode,      // "Normal (5V or 3V)"
    acHalt,            // "Halt"
    acRun,             // "Run"
    acOk,              // "Ok"
    acControlCount
};

// The groups a part without ICD modes disables.
enum TAdvGroup : uint8_t { agEraseModes, agOtherOptions, agProgramModes, agTargetState, agCount };

// The frames the window shows in its frame panel.
enum TFrameKind : uint8_t { fkNone, fkPic16, fkPic18, fkEraseVerify };
// What showing a frame did to the panel: shown in an empty panel (the
// window widens), removed (it shrinks), or put in place of another.
enum TFrameChange : uint8_t { fcAdded, fcRemoved, fcReplaced };

// The "Update Firmware Settings" items, in menu order.
inline constexpr int kFirmwareItems = 4;

class TAdvancedCtrlModel : public ITargetStateListener {
 public:
    // mainWindow programs a file ("From Hex/Coff file") and holds the
    // progress window and the connection's port.
    explicit TAdvancedCtrlModel(TControlWndModel* mainWindow = nullptr);
    // Takes itself off the target state's listeners.
    ~TAdvancedCtrlModel() override;
    TAdvancedCtrlModel(const TAdvancedCtrlModel&) = delete;
    TAdvancedCtrlModel& operator=(const TAdvancedCtrlModel&) = delete;

    // ITargetStateListener.
    void RunStateChanged(bool running) override;
    void StatusChanged(const std::string& text) override;
    void LoadSettings(platform::TIniFile& ini, const std::string& section) override;
    void SaveSettings(platform::TIniFile& ini, const std::string& section) override;
    void OptionsChanged() override;
    void ModesChanged() override;
    void DisplayChanged() override {}

    // Window events. FormCreate lists every part of the device database.
    void FormCreate();
    void FormShow();
    void FormHide();
    // Closing is refused while an operation runs.
    bool CanClose() const { return !Busy(); }

    // For the command line: the target's program memory (or its data
    // EEPROM) into file; false after an error box. Without a display
    // (canAsk false) a chip not found is also said to be perhaps a part
    // that cannot be detected, which is assigned in the window.
    bool ReadProgramToFile(const std::string& file, bool canAsk = true);
    bool ReadDataToFile(const std::string& file, bool canAsk = true);

    // Read Device.
    void ToHexfileClick();
    void DeviceIdClick();
    void ConfigurationClick();
    void ChecksumClick();
    // Write Device.
    void FromFileClick();
    void OneWordClick();
    // icdChip: the calibration of the ICD's own chip.
    void CalibrateClick(bool icdChip);
    // Device: Assign takes the combo's text.
    void AssignClick();
    void RedetectClick();
    // The mode radio buttons; nothing happens for the current mode.
    void EraseModeClick(uint8_t mode);
    void ProgramModeClick(uint8_t mode);
    // Target State.
    void HaltClick();
    void RunClick();
    // Menu "Options".
    void WarnCpuFusesClick();
    void WarnLowVoltageClick();
    void DownloadCompleteClick();
    void FirmwareSourceClick(uint8_t source);

    // The frame buttons toggle their frame; the form creates and frees it.
    TFrameChange ShowFrame(TFrameKind kind);
    TFrameKind FrameShown() const { return frame_; }

    // An operation runs: every control is disabled (and the frame's too).
    // Calls nest; the outermost BusyOff enables the window again.
    void BusyOn();
    void BusyOff();
    bool Busy() const { return busyDepth_ > 0; }

    bool Enabled(TAdvControl control) const { return enabled_[control]; }
    bool GroupEnabled(TAdvGroup group) const { return groupEnabled_[group]; }
    // Enabled and inside an enabled group.
    bool Usable(TAdvControl control) const;

    // For the frames beside the window: op runs between BusyOn and BusyOff
    // (a binding error ends it as a failure); a success puts its text into
    // the status, a failure shows "ICD Error" and puts its text there too.
    void RunOperation(const std::function<void()>& op);
    void ReportSuccess(const std::string& status) { Succeed(status); }
    void ReportFailure(const std::string& text) { Fail(text); }
    // The result box shows text (the signal threads' output).
    void ShowOperationResult(const std::string& text);
    // The main window: the progress and results windows, the port text.
    TControlWndModel* MainWindow() const { return mainWindow_; }
    // The open dialog titled "Verify Hex file" while it is shown, its own
    // title back afterwards; false when cancelled (or there is no form).
    virtual bool ChooseVerifyFile(std::string& /*file*/) { return false; }

    // The device combo: its list, its text and whether it shows an
    // assigned part (red) or a detected one.
    const std::vector<std::string>& Devices() const { return devices_; }
    const std::string& DeviceText() const { return deviceText_; }
    void SetDeviceText(const std::string& text) { deviceText_ = text; }
    bool DeviceAssigned() const { return deviceAssigned_; }
    const std::string& CurrentDevice() const { return currentDevice_; }

    // The radio buttons and menu checks.
    uint8_t EraseRadio() const { return eraseRadio_; }
    uint8_t ProgramRadio() const { return programRadio_; }
    bool RunRadio() const { return runRadio_; }
    bool WarnCpuFusesChecked() const { return warnCpuFuses_; }
    bool WarnLowVoltageChecked() const { return warnLowVoltage_; }
    bool DownloadCompleteChecked() const { return downloadComplete_; }
    // The firmware item checked (-1: none).
    int FirmwareItemChecked() const { return firmwareItem_; }

    // The result box.
    const std::string& ResultText() const { return resultText_; }
    bool Visible() const { return visible_; }

 protected:
    // The save dialog "Save from Target" and the open dialog "Download To
    // Target"; false when cancelled (or there is no form).
    virtual bool ChooseSaveFile(std::string& /*file*/) { return false; }
    virtual bool ChooseOpenFile(std::string& /*file*/) { return false; }
    // "Configuration Fuses" with the driver's two texts.
    virtual void ShowFuses(const std::string& /*raw*/, const std::string& /*fuses*/) {}
    // "Write One Word", modally, and hiding it.
    virtual void ShowWriteOne() {}
    virtual void HideWriteOne() {}
    // The shown frame's controls follow BusyOn and BusyOff.
    virtual void SetFrameEnabled(bool /*enabled*/) {}
    // The form follows the state.
    virtual void ViewChanged() {}

 private:
    // Success: the status; failure: "ICD Error" and the status.
    void Succeed(const std::string& status);
    void Fail(const std::string& text);
    // Runs op between BusyOn and BusyOff; a binding error ends it as a failure.
    template <typename Fn>
    void Operation(Fn op);
    // DBG_UPLOAD_FROM_TARGET with the progress window; error gets the driver's text.
    bool Upload(const std::string& file, std::string& error);
    void Changed() { ViewChanged(); }

    TControlWndModel* mainWindow_;
    int busyDepth_ = 0;
    std::array<bool, acControlCount> enabled_{};
    std::array<bool, agCount> groupEnabled_{};
    TFrameKind frame_ = fkNone;
    bool visible_ = false;

    std::vector<std::string> devices_;
    std::string deviceText_;
    bool deviceAssigned_ = false;
    std::string currentDevice_;

    uint8_t eraseRadio_ = deAlwaysErase;
    uint8_t programRadio_ = pmProgramOnly;
    bool runRadio_ = false;
    bool warnCpuFuses_ = false;
    bool warnLowVoltage_ = false;
    bool downloadComplete_ = false;
    int firmwareItem_ = -1;
    std::string resultText_;
};

}  // namespace icd
