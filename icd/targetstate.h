// The one program-wide state of icd: whether the target runs, the status
// text, the user's options (warnings, firmware source, erase and program
// modes) and the main window's display settings. The windows that show or
// edit these values listen to it; every change is stored first and then
// announced to all listeners in the order they were added.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class TIniFile;
}

namespace icd {

class ITargetStateListener {
 public:
    virtual ~ITargetStateListener() = default;
    virtual void RunStateChanged(bool running) = 0;
    virtual void StatusChanged(const std::string& text) = 0;
    // The listeners read and write their own keys of the section.
    virtual void LoadSettings(platform::TIniFile& ini, const std::string& section) = 0;
    virtual void SaveSettings(platform::TIniFile& ini, const std::string& section) = 0;
    virtual void OptionsChanged() = 0;
    virtual void ModesChanged() = 0;
    virtual void DisplayChanged() = 0;
};

// Firmware source preference ("Update Index").
enum TFirmwareSource : uint8_t { fsUserSelects = 0, fsOwn = 1, fsMicrochip = 2, fsOther = 3 };
// ProgramMode: 0 fast (5 V only), non-zero normal.
constexpr uint8_t pmProgramOnly = 0;
constexpr uint8_t pmEraseProgram = 1;
// EraseMode.
constexpr uint8_t deAlwaysErase = 0;
constexpr uint8_t deLimitedErase = 1;
constexpr uint8_t deNoErase = 2;

class TTargetState {
 public:
    // Appends the listener (not owned) and tells it the run state at once.
    void AddListener(ITargetStateListener* listener);
    // A listener that goes away before the program ends takes itself off.
    void RemoveListener(ITargetStateListener* listener);
    void ClearListeners();
    size_t ListenerCount() const { return listeners_.size(); }

    void LoadSettings(platform::TIniFile& ini, const std::string& section);
    void SaveSettings(platform::TIniFile& ini, const std::string& section);

    bool Running() const { return running_; }
    const std::string& Status() const { return status_; }
    bool ShowWarnings() const { return showWarnings_; }
    uint8_t FirmwareSource() const { return firmwareSource_; }
    uint8_t ProgramMode() const { return programMode_; }
    uint8_t EraseMode() const { return eraseMode_; }
    bool LowVoltageWarning() const { return lowVoltageWarning_; }
    bool ShowDownloadComplete() const { return showDownloadComplete_; }
    bool MessageVisible() const { return messageVisible_; }
    const std::string& ImageFile() const { return imageFile_; }
    int32_t MessageX() const { return messageX_; }
    int32_t MessageY() const { return messageY_; }
    const std::string& MessageText() const { return messageText_; }

    // Announce only a change.
    void SetRunning(bool running);
    void SetStatus(const std::string& text);
    void SetImageFile(const std::string& file);
    void SetMessagePosition(int32_t x, int32_t y);
    void SetMessageText(const std::string& text);
    void SetMessageVisible(bool visible);
    // Announce on every call.
    void SetShowWarnings(bool show);
    void SetFirmwareSource(uint8_t source);
    void SetLowVoltageWarning(bool warn);
    void SetShowDownloadComplete(bool show);
    void SetEraseMode(uint8_t mode);
    void SetProgramMode(uint8_t mode);

 private:
    template <typename Fn>
    void Announce(Fn fn);

    bool running_ = false;
    std::string status_;
    std::vector<ITargetStateListener*> listeners_;
    bool showWarnings_ = false;
    uint8_t firmwareSource_ = fsUserSelects;
    uint8_t programMode_ = pmProgramOnly;
    uint8_t eraseMode_ = deAlwaysErase;
    bool lowVoltageWarning_ = false;
    bool showDownloadComplete_ = false;
    bool messageVisible_ = false;
    std::string imageFile_;
    int32_t messageX_ = 0;
    int32_t messageY_ = 0;
    std::string messageText_;
};

// The single instance, made on first use.
TTargetState& TargetState();

}  // namespace icd
