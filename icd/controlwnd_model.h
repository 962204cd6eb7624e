// The main window's own state, headless: the connection it keeps, the busy
// gate around every operation, which controls are enabled, the status bar
// panels, the recently used files, the download road that programs a chip
// from a file, the road that replaces the ICD's own firmware, the buttons'
// handlers, the display settings it loads and saves as a listener of the
// target state, and what closing writes back. The form shows this model and
// supplies the windows it opens; tests drive it directly.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "icd/cntdlg_model.h"
#include "icd/mrulist.h"
#include "icd/targetstate.h"

namespace icd {

class TBurnPrompt;
class TFirmwareSelectionModel;
class TIcdSelectionModel;
class TProgressView;
class TVerificationView;

// The window's controls that an operation enables or disables.
enum TControl : uint8_t {
    ctDownload,        // "Download To Target"
    ctTestTarget,      // "Test Target"
    ctRunProgram,      // "Run Program" (runprogram)
    ctUpdateFirmware,  // "Update ICD Firmware"
    ctTestIcd,         // "Test ICD"
    ctConfigurePort,   // "Configure Port"
    ctCheckComm,       // "Check COMM"
    ctHelp,            // "Help" (BitBtn1)
    ctAdvanced,        // "Advanced..."
    ctRecentFiles,     // the button that pops up the recent files
    ctPicture,         // the picture panel (Panel1)
    ctControlCount
};

// The status bar's panels.
enum TPanel : uint8_t { spStatus, spProgramMode, spEraseMode, spIcdType, spPort, spPanelCount };

// The windows the download and firmware roads use; any of them may be
// missing (no display): a missing prompt cannot be answered, a missing
// progress window never cancels, a missing results window shows nothing,
// missing firmware windows decide by the firmware source preference alone
// or count as cancelled.
struct TProgramViews {
    TBurnPrompt* BurnPrompt = nullptr;
    TProgressView* Progress = nullptr;
    TVerificationView* Verification = nullptr;
    TFirmwareSelectionModel* FirmwareSelection = nullptr;
    TIcdSelectionModel* IcdSelection = nullptr;
};

// The window's caption before the version is added.
inline constexpr const char* kControlWndCaption = "ICD Control Program";
// The open dialog of "Download To Target".
inline constexpr const char* kDownloadTitle = "Download To Target";
inline constexpr const char* kDownloadFilter =
    "COFF or HEX files (*.hex, *.cof, *.o, *.out, *.obj)|*.hex;*.cof;*.o;*.out;*.obj|"
    "COFF files (*.cof, *.o, *.out)|*.cof;*.o;*.out|"
    "Intel HEX files (*.hex, *.obj)|*.hex;*.obj|All Files|*.*";
// The background picture shipped in the icd folder.
inline constexpr const char* kDefaultImage = "spbu.bmp";
// The display settings' defaults: the message's place and text, the window's place.
inline constexpr int32_t kDefaultMessageX = 208;
inline constexpr int32_t kDefaultMessageY = 114;
// The picture's size as the window shows it (the image is stretched). The
// message's place lies on it: from 0 to one less than each; a stored place
// off the picture reads as the default.
inline constexpr int32_t kPictureWidth = 440;
inline constexpr int32_t kPictureHeight = 300;
inline constexpr const char* kDefaultMessageText = "Targets Supported: %t";
inline constexpr int32_t kDefaultLeft = 208;
inline constexpr int32_t kDefaultTop = 114;
// The window's stored Left and Top lie within the window system's 16-bit
// coordinates; one outside reads as the default.
inline constexpr int32_t kMaxWindowCoordinate = 32767;

class TControlWndModel : public ITargetStateListener {
 public:
    TControlWndModel();
    // Takes itself off the target state's listeners.
    ~TControlWndModel() override;
    TControlWndModel(const TControlWndModel&) = delete;
    TControlWndModel& operator=(const TControlWndModel&) = delete;

    Tconnectioninfo Connection;
    TMRUList RecentFiles;
    TProgramViews Views;
    // The connection dialog: Connect goes through it, its port rule follows
    // EnableControls, and Check COMM reads its port.
    TCntdlgModel* ConnectionDialog = nullptr;

    // Creation: the caption with the program's version, the open dialog's
    // folder ([ICD Paths] "Last Path") and the recent files ([ICDMRU]).
    void FormCreate();
    const std::string& Caption() const { return caption_; }
    // The main window closes, and with it the program: a reconnection
    // failed (a form closes itself instead).
    std::function<void()> OnClose;

    bool Busy() const { return busy_; }
    bool ShortcutsEnabled() const { return shortcutsEnabled_; }
    bool Enabled(TControl control) const { return enabled_[control]; }
    const std::string& Panel(TPanel panel) const { return panels_[panel]; }
    void SetPanel(TPanel panel, const std::string& text);
    // Panel 0.
    const std::string& Status() const { return panels_[spStatus]; }
    void SetStatus(const std::string& text) { SetPanel(spStatus, text); }

    // Connects through the connection dialog (automatically from qel.ini
    // when autoConnect) and shows what was found; true when connected.
    bool Connect(bool autoConnect);

    // Busy, no shortcuts, every control but Help and the picture disabled.
    void DisableControls();
    // Enables what the connected kind of ICD allows; then not busy, and the
    // connection dialog's port rule.
    void EnableControls(bool showReloadMessage);

    // Programs the chip from a hex or COFF file; true when it was written
    // and verified without a mismatch. The controls are enabled again
    // however the road ends.
    bool ProgramTarget(const std::string& fileName);
    // How the last download ended, for the window's message pane:
    // "blink.hex programmed and verified" or "... not programmed: " and why.
    const std::string& ResultText() const { return result_; }

    // The buttons and keys.
    void DownloadClick();
    // An item of the recent-files menu (newest first) programs its file.
    void RecentFileClick(size_t index);
    // Halts a running target, else lets it run.
    void RunProgramClick();
    void TestTargetClick();
    void TestIcdClick();
    void CheckCommClick();
    // Connects again through the dialog; a failure closes the window.
    void ConfigurePortClick();
    // The advanced window, then the target detected again.
    void AdvancedClick();
    void HelpClick();
    // "Update ICD Firmware": reconnects, finds out the ICD's revision, lets
    // the user choose the image, checks and confirms it, replaces the ICD's
    // firmware and reconnects. Every way out enables the controls again and
    // deletes the archive members' copies.
    void UpdateFirmwareClick();

    // Closing is refused while an operation runs.
    bool CanClose() const { return !busy_; }
    // The window closes: the recent files, the open dialog's folder and the
    // display settings go to qel.ini, and the driver disconnects.
    void FormClose();
    // The display settings of the current connection into qel.ini.
    void SaveCurrentSettings();

    // The families text last shown; setting it rebuilds the message label
    // from the target state's message text ("%t" in any case).
    const std::string& TargetsSupported() const { return targetsSupported_; }
    void SetTargetsSupported(const std::string& text);
    const std::string& MessageLabel() const { return messageLabel_; }
    // "Run Program" or "Stop Program".
    const std::string& RunCaption() const { return runCaption_; }
    // The open dialog's folder and the file last chosen there.
    const std::string& OpenDir() const { return openDir_; }
    // Where "Download To Target" opens: the folder of the file last chosen,
    // else of the newest recent file, else the stored folder.
    std::string DownloadFolder() const;
    const std::string& OpenFileName() const { return openFileName_; }
    // Where the display settings place the window.
    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }

    // ITargetStateListener.
    void RunStateChanged(bool running) override;
    void StatusChanged(const std::string&) override {}
    void LoadSettings(platform::TIniFile& ini, const std::string& section) override;
    void SaveSettings(platform::TIniFile& ini, const std::string& section) override;
    void OptionsChanged() override {}
    void ModesChanged() override;
    void DisplayChanged() override;

    // Told after the controls, panels or texts changed (the form repaints).
    std::function<void()> OnChanged;

 protected:
    // The open dialog; false when cancelled. Without a form nobody chooses.
    virtual bool ChooseDownloadFile(std::string& /*file*/) { return false; }
    // The advanced window, modally.
    virtual void ShowAdvanced() {}
    // A failed reconnection closes the main window (and so the program).
    virtual void CloseWindow() {
        if (OnClose) OnClose();
    }
    // The window's place: where the settings put it, and where it is.
    virtual void MoveWindow(int32_t left, int32_t top) {
        left_ = left;
        top_ = top;
    }
    virtual void WindowPosition(int32_t& left, int32_t& top) const {
        left = left_;
        top = top_;
    }
    // The picture and the message label follow the target state.
    virtual void ShowDisplay() {}
    void SetOpenFileName(const std::string& file) { openFileName_ = file; }

 public:
    // The connection dialog's port text, else the connection's port.
    std::string PortText() const;
    // What that port names (Tconnectioninfo::Unit).
    std::string PortUnit() const;

 private:
    void Changed();
    // Writes with a settings file that cannot be written show the
    // read-only message.
    template <typename Fn>
    void WriteSettings(Fn write);
    // A reconnection failed: not busy, and the window closes.
    void CloseAfterFailedConnect();
    // The firmware road after the first connection; the caller enables the
    // controls and cleans up.
    void UpdateFirmware();

    bool busy_ = false;
    bool shortcutsEnabled_ = true;
    std::array<bool, ctControlCount> enabled_{};
    std::array<std::string, spPanelCount> panels_;
    std::string caption_ = kControlWndCaption;
    std::string targetsSupported_;
    std::string messageLabel_;
    std::string runCaption_ = "Run Program";
    std::string result_;
    std::string openDir_;
    std::string openFileName_;
    int32_t left_ = kDefaultLeft;
    int32_t top_ = kDefaultTop;
};

}  // namespace icd
