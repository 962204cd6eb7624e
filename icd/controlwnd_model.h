// The main window's own state, headless: the connection it keeps, the busy
// gate around every operation, which controls are enabled, the status bar
// panels, the recently used files, the download road that programs a chip
// from a file and the road that replaces the ICD's own firmware. The form
// shows this model; tests drive it directly.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "icd/cntdlg_model.h"
#include "icd/mrulist.h"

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

class TControlWndModel {
 public:
    TControlWndModel();

    Tconnectioninfo Connection;
    TMRUList RecentFiles;
    TProgramViews Views;
    // The connection dialog that connects (without one nothing connects).
    TCntdlgModel* ConnectionDialog = nullptr;
    // The main window closes, and with it the program: a reconnection
    // failed.
    std::function<void()> OnClose;

    bool Busy() const { return busy_; }
    bool ShortcutsEnabled() const { return shortcutsEnabled_; }
    bool Enabled(TControl control) const { return enabled_[control]; }
    const std::string& Panel(TPanel panel) const { return panels_[panel]; }
    void SetPanel(TPanel panel, const std::string& text);
    // Panel 0.
    const std::string& Status() const { return panels_[spStatus]; }
    void SetStatus(const std::string& text) { SetPanel(spStatus, text); }

    // Busy, no shortcuts, every control but Help and the picture disabled.
    void DisableControls();
    // Enables what the connected kind of ICD allows; then not busy.
    void EnableControls(bool showReloadMessage);

    // Programs the chip from a hex or COFF file; true when it was written
    // and verified without a mismatch. The controls are enabled again
    // however the road ends.
    bool ProgramTarget(const std::string& fileName);

    // Connects through the connection dialog (from the stored settings when
    // autoConnect) and shows the result in the status bar; true when
    // connected.
    bool Connect(bool autoConnect);
    // The display settings of the current connection into qel.ini.
    void SaveCurrentSettings();
    // "Update ICD Firmware": reconnects, finds out the ICD's revision, lets
    // the user choose the image, checks and confirms it, replaces the ICD's
    // firmware and reconnects. Every way out enables the controls again and
    // deletes the archive members' copies.
    void UpdateFirmwareClick();

    // The families last shown in the targets-supported message.
    const std::string& TargetsSupported() const { return targetsSupported_; }
    // The message becomes the target state's text with every "%t" (any
    // case) replaced by text.
    void SetTargetsSupported(const std::string& text);
    const std::string& MessageLabel() const { return messageLabel_; }

    // Told after the controls or panels changed (the form repaints).
    std::function<void()> OnChanged;

 private:
    void Changed();
    // A reconnection failed: not busy, and the window closes.
    void CloseAfterFailedConnect();
    // The firmware road after the first connection; the caller enables the
    // controls and cleans up.
    void UpdateFirmware();

    bool busy_ = false;
    bool shortcutsEnabled_ = true;
    std::array<bool, ctControlCount> enabled_{};
    std::array<std::string, spPanelCount> panels_;
    std::string targetsSupported_;
    std::string messageLabel_;
};

}  // namespace icd
