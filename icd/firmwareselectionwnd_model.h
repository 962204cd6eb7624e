// "Update Firmware" without its form: the user picks the image for the
// ICD: one of the latest compatible versions of the maker's firmware, any
// other compatible version, Microchip's MPLAB firmware, or any other file,
// a member of a firmware archive included. The firmware source preference
// of the target state can skip the window. It listens to the target state
// to keep the other file between runs. The form derives from it and shows
// its state.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "icd/targetstate.h"
#include "platform/ui.h"

namespace icd {

class TArchiveSelModel;

// Lists that do not belong together.
class EFirmwareListError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

// The three choice buttons (the radio group's items are apart).
enum TFirmwareButton : uint8_t {
    fbZuv,    // "ZUV Firmware" (RadioButton1) with the combo
    fbMplab,  // "Microchip MPLAB firmware (only Tavi and ICD1)" (RadioButton2)
    fbOther,  // "Other (Advanced)" (RadioButton3) with the other panel
    fbCount
};

// What SelectFirmware chose.
enum TFirmwareChoice : int {
    fcListEntry = 0,  // GetSelectedFile holds the reference
    fcMplab = 1,      // Microchip's MPLAB firmware
    fcOtherFile = 2,  // GetSelectedFile holds the file or archive member
    fcCancelled = 3,
};

// Flags of the sources offered.
constexpr uint8_t fsOffersZuv = 0x01;
constexpr uint8_t fsOffersMplab = 0x02;
constexpr uint8_t fsOffersOther = 0x04;

class TFirmwareSelectionModel : public ITargetStateListener {
 public:
    static constexpr int kDescriptionTimerMs = 3000;
    // The "other firmware file" key of the per-connection section.
    static constexpr const char* kOtherFileKey = "other firmware file";

    TFirmwareSelectionModel();
    // Takes itself off the target state's listeners.
    ~TFirmwareSelectionModel() override;
    TFirmwareSelectionModel(const TFirmwareSelectionModel&) = delete;
    TFirmwareSelectionModel& operator=(const TFirmwareSelectionModel&) = delete;

    // The archive window that picks a member; without one no member can
    // be picked.
    TArchiveSelModel* ArchiveSelection = nullptr;

    // files and descriptions run in parallel; latestIndexes point into
    // them, one radio item each (none hides the radio group). Lists that
    // differ in length raise "Internal error: In UpdateZuvList".
    void SetLists(const std::vector<std::string>& files,
                  const std::vector<std::string>& descriptions,
                  const std::vector<int>& latestIndexes);
    // One line for each archive the listing skipped (damaged, cut short);
    // the window says so beside the list.
    void SetSkippedArchives(const std::vector<std::string>& lines);
    // The skipped archives' lines, one a line; empty when none was.
    std::string SkippedText() const;
    // A TFirmwareChoice. exact: the ICD reports its exact revision.
    int SelectFirmware(uint8_t flags, uint8_t revision, bool exact);
    // The reference chosen: the file a preference chose; else the selected
    // radio item's; else, with "ZUV Firmware" checked, the combo's; else,
    // with "Other (Advanced)" checked, the archive member chosen or the
    // edit's text; else empty.
    std::string GetSelectedFile() const;

    // ITargetStateListener: only the settings matter here.
    void RunStateChanged(bool) override {}
    void StatusChanged(const std::string&) override {}
    void LoadSettings(platform::TIniFile& ini, const std::string& section) override;
    void SaveSettings(platform::TIniFile& ini, const std::string& section) override;
    void OptionsChanged() override {}
    void ModesChanged() override {}
    void DisplayChanged() override {}

    // Window events.
    void ButtonClick(TFirmwareButton button);
    void RadioGroupClick(int index);
    void ComboChange(int index);
    // Every change of the edit marks the other file for describing.
    void FirmwareEditChange(const std::string& text);
    // "Browse...": the open dialog; a chosen file goes into the edit.
    void BrowseClick();
    // "Ok": false (and a box says why) while "Other (Advanced)" is checked
    // and the edit names no existing file.
    bool OkClick();
    // The description timer runs while the window is shown; the form polls
    // it, and it fires every kDescriptionTimerMs on the program's clock.
    void FormShow();
    void FormHide();
    void PollTimer();
    // One tick: describes a changed other file.
    void Timer1Timer();

    // State the form shows.
    bool Visible() const { return visible_; }
    bool RadioGroupVisible() const { return !radioItems_.empty(); }
    const std::vector<std::string>& RadioItems() const { return radioItems_; }
    int RadioIndex() const { return radioIndex_; }
    const std::vector<std::string>& ComboItems() const { return descriptions_; }
    int ComboIndex() const { return comboIndex_; }
    bool ComboEnabled() const { return comboEnabled_; }
    bool ButtonEnabled(TFirmwareButton b) const { return buttonEnabled_[b]; }
    bool ButtonChecked(TFirmwareButton b) const { return buttonChecked_[b]; }
    bool OtherPanelEnabled() const { return otherPanelEnabled_; }
    const std::string& FirmwareEdit() const { return firmwareEdit_; }
    const std::string& Description() const { return description_; }
    const platform::ui::TFileDialog& OpenDialog() const { return openDialog_; }
    // "Ok" takes something: a latest version, a listed version, the MPLAB
    // firmware or the other file (which OkClick then checks).
    bool OkEnabled() const;
    // Said in the window when no firmware of ours suits the ICD; empty
    // while there is some.
    std::string NoFirmwareText() const;
    const std::vector<std::string>& Files() const { return files_; }

 protected:
    // Shows the window modally; true when it closed with "Ok". Without a
    // form it cannot be answered.
    virtual bool ShowModal() { return false; }
    // The open dialog; false when cancelled. The platform's chooser unless
    // the form has its own.
    virtual bool ExecuteOpenDialog(platform::ui::TFileDialog& dialog);
    virtual void ViewChanged() {}

 private:
    // The open dialog with the file it chose; false when cancelled.
    bool ChooseFile(std::string& file);
    std::string SelectMember(const std::string& archive, uint8_t revision, bool exact);
    void Changed() { ViewChanged(); }

    std::vector<std::string> files_;
    std::vector<std::string> descriptions_;
    std::vector<int> latestIndexes_;
    std::vector<std::string> skipped_;
    std::vector<std::string> radioItems_;
    int radioIndex_ = -1;
    int comboIndex_ = -1;
    bool comboEnabled_ = true;
    std::array<bool, fbCount> buttonEnabled_{true, true, true};
    std::array<bool, fbCount> buttonChecked_{};
    bool otherPanelEnabled_ = true;
    std::string firmwareEdit_;
    std::string description_;
    platform::ui::TFileDialog openDialog_;

    std::string chosenFile_;
    std::string chosenMember_;
    // Set at creation, by every change of the edit and by Browse.
    bool otherChanged_ = true;
    bool visible_ = false;
    int64_t timerDue_ = -1;
};

}  // namespace icd
