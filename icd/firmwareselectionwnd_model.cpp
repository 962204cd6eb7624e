/*
 * Holds the firmware choice window's state and decisions without any widgets, so the form only
 * mirrors it. SetLists takes parallel file and description lists and derives the radio items from
 * the latest indexes. SelectFirmware first applies the target state's firmware source preference,
 * which may return without showing anything. Otherwise it sets the buttons from the offered flags,
 * calls ShowModal and maps the checked control to a TFirmwareChoice, which GetSelectedFile then
 * resolves to a reference. Every state change goes through Changed so the form refreshes, and a
 * polled timer re-describes the other file only after the edit changed.
 */
#include "icd/firmwareselectionwnd_model.h"

#include <filesystem>

#include "common/fwarchive.h"
#include "common/fwfinder.h"
#include "common/icdtext.h"
#include "common/pc_dirs.h"
#include "icd/archivesel_model.h"
#include "icd/targetloadsup.h"
#include "icd/xmessagebox.h"
#include "platform/clock.h"
#include "platform/filelimit.h"
#include "platform/inifile.h"

namespace icd {

namespace {

constexpr const char* kListError = "Internal error: In UpdateZuvList";
constexpr const char* kVersionMember = "ver.txt";
// ver.txt names a version in a line or two; a member far larger is none.
constexpr uint64_t kMaxVersionTextBytes = 4u << 10;

// By the extension alone: a folder named "x.fw" on the way makes no archive.
bool IsArchive(const std::string& path) { return NameExtension(path) == "FW"; }

// The error_code overload makes a missing or unreadable path give false instead of throwing; an
// empty path is rejected before touching the filesystem.
bool IsExistingFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// "ZUV Firmware " and the text of the archive's "ver.txt"; empty when it
// has none that can be read. The copy is released again.
std::string ArchiveVersionText(const std::string& archive) {
    // A path holding "|" cannot be told apart in a reference.
    if (archive.find('|') != std::string::npos) return {};
    TFWArchiveAccess& access = FWArchiveAccess();
    const std::string copy = access.Extract(archive, kVersionMember);
    std::vector<std::string> lines;
    bool read = false;
    try {
        read = ReadTextLines(copy, lines, kMaxVersionTextBytes, "a firmware version text");
    } catch (const platform::EFileRefused&) {
        // No version text: the archive is described as one without it.
    }
    // Release uses the "archive|member" reference, which is why a path holding "|" is refused
    // above; it runs whether reading succeeded or was refused.
    access.Release(archive + "|" + kVersionMember);
    if (!read) return {};
    std::string text;
    // Lines are joined with CRLF and none trails: {"2.34", "beta"} gives "2.34\r\nbeta".
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    return "ZUV Firmware " + text;
}

}  // namespace

TFirmwareSelectionModel::TFirmwareSelectionModel() {
    openDialog_.Title = "Update ICD Firmware";
    openDialog_.Filter = "Firmware Files|*.fw|Intel HEX files|*.hex";
}

TFirmwareSelectionModel::~TFirmwareSelectionModel() { TargetState().RemoveListener(this); }

void TFirmwareSelectionModel::SetLists(const std::vector<std::string>& files,
                                       const std::vector<std::string>& descriptions,
                                       const std::vector<int>& latestIndexes) {
    // Everything is checked before anything is assigned, so a rejected call leaves the previous
    // lists in place; latestIndexes {3} with three descriptions throws.
    if (files.size() != descriptions.size()) throw EFirmwareListError(kListError);
    for (int index : latestIndexes)
        if (index < 0 || index >= static_cast<int>(descriptions.size()))
            throw EFirmwareListError(kListError);
    files_ = files;
    descriptions_ = descriptions;
    latestIndexes_ = latestIndexes;
    radioItems_.clear();
    for (int index : latestIndexes_)
        radioItems_.push_back(descriptions_[static_cast<size_t>(index)]);
    // Old selections are dropped because their indexes may point past the new lists.
    radioIndex_ = -1;
    comboIndex_ = -1;
    Changed();
}

void TFirmwareSelectionModel::SetSkippedArchives(const std::vector<std::string>& lines) {
    skipped_ = lines;
    Changed();
}

std::string TFirmwareSelectionModel::SkippedText() const {
    std::string text;
    for (const auto& line : skipped_) text += (text.empty() ? "" : "\n") + line;
    return text;
}

int TFirmwareSelectionModel::SelectFirmware(uint8_t flags, uint8_t revision, bool exact) {
    // Cleared first so a preference choice from an earlier call cannot reach GetSelectedFile.
    chosenFile_.clear();
    openDialog_.InitialDir = pc_dirs::IcdDir();

    if (flags & fsOffersZuv) {
        switch (TargetState().FirmwareSource()) {
            case fsOwn:
                // The own-firmware preference applies only when the first latest entry names a
                // file; otherwise the window is shown.
                if (!files_.empty() && !latestIndexes_.empty() &&
                    !files_[static_cast<size_t>(latestIndexes_[0])].empty()) {
                    chosenFile_ = files_[static_cast<size_t>(latestIndexes_[0])];
                    return fcListEntry;
                }
                break;
            case fsMicrochip:
                // Without MPLAB on offer the Microchip preference falls through to the window.
                if (flags & fsOffersMplab) return fcMplab;
                break;
            case fsOther: {
                std::string file;
                if (!ChooseFile(file)) return fcCancelled;
                chosenFile_ = file;
                if (!IsArchive(file)) return fcOtherFile;
                const std::string member = SelectMember(file, revision, exact);
                if (member.empty()) return fcCancelled;
                chosenMember_ = member;
                // With a member picked, chosenFile_ is emptied and "Other" checked, so
                // GetSelectedFile returns chosenMember_ rather than the archive.
                chosenFile_.clear();
                ButtonClick(fbOther);
                return fcOtherFile;
            }
            default:
                break;
        }
    }

    // Each offer flag enables one button in fbZuv, fbMplab, fbOther order.
    buttonEnabled_ = {(flags & fsOffersZuv) != 0, (flags & fsOffersMplab) != 0,
                      (flags & fsOffersOther) != 0};
    // Starts on ZUV when offered, else MPLAB when offered, else Other, even when Other itself is
    // not offered.
    if (buttonEnabled_[fbZuv])
        ButtonClick(fbZuv);
    else if (!buttonEnabled_[fbMplab])
        ButtonClick(fbOther);
    else
        ButtonClick(fbMplab);
    comboEnabled_ = buttonChecked_[fbZuv];
    // With latest versions present, the window opens on the first one, which unchecks every
    // button.
    if (RadioGroupVisible()) RadioGroupClick(0);
    comboIndex_ = descriptions_.empty() ? -1 : 0;
    Changed();

    if (!ShowModal()) return fcCancelled;

    // ZUV checked or a radio item selected both mean a list entry, resolved later by
    // GetSelectedFile.
    if (buttonEnabled_[fbZuv] && buttonChecked_[fbZuv]) return fcListEntry;
    if (radioIndex_ >= 0) return fcListEntry;
    if (buttonEnabled_[fbMplab] && buttonChecked_[fbMplab]) return fcMplab;
    if (buttonEnabled_[fbOther] && buttonChecked_[fbOther]) {
        if (!IsArchive(firmwareEdit_)) {
            // Cleared so GetSelectedFile returns the edit's text, not a member from an earlier
            // run.
            chosenMember_.clear();
            return fcOtherFile;
        }
        chosenMember_ = SelectMember(firmwareEdit_, revision, exact);
        // A cancelled or unavailable member picker cancels the whole choice.
        return chosenMember_.empty() ? fcCancelled : fcOtherFile;
    }
    return fcCancelled;
}

std::string TFirmwareSelectionModel::GetSelectedFile() const {
    if (!chosenFile_.empty()) return chosenFile_;
    if (radioIndex_ >= 0 && radioIndex_ < static_cast<int>(latestIndexes_.size()))
        return files_[static_cast<size_t>(latestIndexes_[static_cast<size_t>(radioIndex_)])];
    if (buttonChecked_[fbZuv])
        return comboIndex_ >= 0 && comboIndex_ < static_cast<int>(files_.size())
                   ? files_[static_cast<size_t>(comboIndex_)]
                   : std::string();
    if (buttonChecked_[fbOther]) return chosenMember_.empty() ? firmwareEdit_ : chosenMember_;
    return {};
}

std::string TFirmwareSelectionModel::SelectMember(const std::string& archive, uint8_t revision,
                                                  bool exact) {
    // Without a picker the empty result makes the caller report a cancel.
    if (ArchiveSelection == nullptr) return {};
    return ArchiveSelection->SelectMember(archive, revision, exact, 0xFFFF);
}

void TFirmwareSelectionModel::LoadSettings(platform::TIniFile& ini, const std::string& section) {
    // Goes through FirmwareEditChange so the loaded file is marked for describing like a typed
    // one.
    FirmwareEditChange(ini.ReadString(section, kOtherFileKey, ""));
}

void TFirmwareSelectionModel::SaveSettings(platform::TIniFile& ini, const std::string& section) {
    ini.WriteString(section, kOtherFileKey, firmwareEdit_);
}

void TFirmwareSelectionModel::ButtonClick(TFirmwareButton button) {
    buttonChecked_ = {};
    buttonChecked_[button] = true;
    otherPanelEnabled_ = button == fbOther;
    comboEnabled_ = button == fbZuv;
    // A button and a radio item exclude each other: clicking a button drops the radio selection.
    radioIndex_ = -1;
    Changed();
}

void TFirmwareSelectionModel::RadioGroupClick(int index) {
    // Out-of-range indexes are ignored and leave the state unchanged.
    if (index < 0 || index >= static_cast<int>(radioItems_.size())) return;
    radioIndex_ = index;
    otherPanelEnabled_ = false;
    comboEnabled_ = false;
    buttonChecked_ = {};
    Changed();
}

void TFirmwareSelectionModel::ComboChange(int index) {
    // Any out-of-range index becomes -1, for which GetSelectedFile gives an empty string under
    // ZUV.
    comboIndex_ = index >= 0 && index < static_cast<int>(descriptions_.size()) ? index : -1;
    Changed();
}

void TFirmwareSelectionModel::FirmwareEditChange(const std::string& text) {
    firmwareEdit_ = text;
    otherChanged_ = true;
    Changed();
}

bool TFirmwareSelectionModel::ExecuteOpenDialog(platform::ui::TFileDialog& dialog) {
    return platform::ui::Ui().OpenFileDialog(dialog);
}

bool TFirmwareSelectionModel::ChooseFile(std::string& file) {
    // Works on a copy so a cancelled dialog changes nothing; only the chosen name and filter are
    // kept for the next opening.
    platform::ui::TFileDialog dialog = openDialog_;
    if (!ExecuteOpenDialog(dialog)) return false;
    openDialog_.FileName = dialog.FileName;
    openDialog_.FilterIndex = dialog.FilterIndex;
    file = dialog.FileName;
    return true;
}

void TFirmwareSelectionModel::BrowseClick() {
    std::string file;
    if (ChooseFile(file)) FirmwareEditChange(file);
}

bool TFirmwareSelectionModel::OkEnabled() const {
    if (radioIndex_ >= 0) return true;
    // ZUV can be taken only when the list holds at least one file.
    if (buttonChecked_[fbZuv]) return buttonEnabled_[fbZuv] && !files_.empty();
    return (buttonChecked_[fbMplab] && buttonEnabled_[fbMplab]) ||
           (buttonChecked_[fbOther] && buttonEnabled_[fbOther]);
}

std::string TFirmwareSelectionModel::NoFirmwareText() const {
    if (!files_.empty()) return {};
    std::string folder = pc_dirs::CompilerDir();
    // A trailing slash is dropped unless the folder is just "/": "/a/b/" gives "/a/b".
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return "No ZUV firmware for this ICD was found in " + folder + ".";
}

bool TFirmwareSelectionModel::OkClick() {
    if (!OkEnabled()) return false;
    // The file's existence is checked only here, on "Ok", not in OkEnabled.
    if (buttonChecked_[fbOther] && !IsExistingFile(firmwareEdit_)) {
        IcdMessageBox("Please select a valid firmware file.", "ICD Error", imbOK);
        return false;
    }
    return true;
}

void TFirmwareSelectionModel::FormShow() {
    visible_ = true;
    // The first tick comes kDescriptionTimerMs after showing, not at once.
    timerDue_ = platform::Clock().NowMs() + kDescriptionTimerMs;
}

void TFirmwareSelectionModel::FormHide() {
    visible_ = false;
    // -1 makes PollTimer return until the next FormShow.
    timerDue_ = -1;
}

void TFirmwareSelectionModel::PollTimer() {
    if (timerDue_ < 0) return;
    const int64_t now = platform::Clock().NowMs();
    if (now < timerDue_) return;
    // The next tick is counted from the poll time, so a late poll does not bunch ticks: due 3000,
    // polled at 3040, next due 6040.
    timerDue_ = now + kDescriptionTimerMs;
    Timer1Timer();
}

void TFirmwareSelectionModel::Timer1Timer() {
    // Nothing is reread while hidden or while the edit is unchanged since the last tick.
    if (!visible_ || !otherChanged_) return;
    std::string text;
    // What the user typed may be anything; a file that cannot be read
    // describes as nothing.
    try {
        if (IsExistingFile(firmwareEdit_)) {
            // HEX files are described by the firmware finder and FW archives by their version
            // text; any other extension or a missing file describes as empty.
            if (NameExtension(firmwareEdit_) == "HEX")
                text = FirmwareFinder().Describe(firmwareEdit_);
            else if (IsArchive(firmwareEdit_))
                text = ArchiveVersionText(firmwareEdit_);
        }
    } catch (const std::exception&) {
        text.clear();
    }
    description_ = text;
    // Cleared so the same file is not read again on every tick.
    otherChanged_ = false;
    Changed();
}

}  // namespace icd
