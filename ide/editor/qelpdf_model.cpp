/*
 * Feeds the data sheet dialog. Load reads the device ID from the project file and lists device
 * names with that device selected. It reads the saved folder and run mode from the "datasheets"
 * ini section and lists the PDFs in that folder. SaveDirectory writes a changed folder back.
 * ViewDevice and ViewOther build a "<folder><name>.pdf" path and pass it to OpenDocument, which
 * calls the OpenFile callback and reports any failure in the style of the run mode.
 */
#include "ide/editor/qelpdf_model.h"

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/pc_chipr.h"
#include "common/qelutils.h"
#include "platform/inifile.h"
#include "platform/ui.h"

namespace editor {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "datasheets";
constexpr const char* kCaption = "View Data Sheet";
// The shell's numbers for a missing file and for a file nothing opened.
constexpr int kErrorFileNotFound = 2;
constexpr int kErrorNoAssociation = 31;

bool IsFile(const std::string& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec);
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

void ShowError(const std::string& text) {
    platform::ui::Ui().MessageBox(text, kCaption, platform::ui::TBoxKind::Error);
}

}  // namespace

uint16_t ProjectDeviceId(const std::string& projectFile) {
    // A missing project file gives kDefaultDeviceId.
    if (!IsFile(projectFile)) return kDefaultDeviceId;
    // A 16-bit device ID; a larger number names no device.
    return static_cast<uint16_t>(
        platform::TIniFile(projectFile).ReadInteger("PROJECT", "Processor", 0, 0, 0xFFFF));
}

TDeviceChoice ListDataSheetDevices(uint16_t mplabId, bool includeSx) {
    using pc_chipr::FamilyBit;
    using pc_chipr::TDeviceFamily;
    pc_chipr::TDeviceFamilies families =
        FamilyBit(TDeviceFamily::Pic12Bit) | FamilyBit(TDeviceFamily::Pic14Bit) |
        FamilyBit(TDeviceFamily::Pic18) | FamilyBit(TDeviceFamily::Pic24Bit);
    if (includeSx) families |= FamilyBit(TDeviceFamily::Sx);
    TDeviceChoice choice;
    pc_chipr::EnumerateChips(
        [&](pc_chipr::TDeviceRecord& rec, void*) {
            // When several records share the ID, the last one wins. Names keep the enumeration
            // order, so index points into names.
            if (rec.MplabId() == mplabId) choice.index = static_cast<int>(choice.names.size());
            choice.names.push_back(rec.Name());
            return true;
        },
        families, nullptr);
    return choice;
}

std::string WithSeparator(std::string folder) {
    // "pdfs" becomes "pdfs/", "pdfs\\" stays as it is, and "" becomes "/".
    if (folder.empty() || !IsSeparator(folder.back())) folder += '/';
    return folder;
}

std::vector<std::string> OtherPdfNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        // Skipped entries include non-files, hidden names, and names of 4 characters or fewer,
        // such as ".pdf" itself.
        if (!it->is_regular_file(typeError) || name.size() <= 4 || name[0] == '.') continue;
        if (strcasecmp(name.c_str() + name.size() - 4, ".pdf") != 0) continue;
        // ".PDF" matches too, but names starting with a digit are left out, so "18f452.pdf" is
        // skipped.
        if (std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        names.push_back(name.substr(0, name.size() - 4));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int c = strcasecmp(a.c_str(), b.c_str());
        // The comparison ignores case, and byte order breaks ties, so "ABC" sorts before "abc". A
        // directory error ends the listing with what was collected.
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

// "%HOME%/x.pdf" with HOME=/home/u gives "/home/u/x.pdf". "50%x%HOME%" with x unset gives
// "50%x/home/u". An unmatched '%' is copied by the final append.
std::string ExpandEnvironmentStrings(const std::string& text) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find('%', pos);
        const size_t close = open == std::string::npos ? open : text.find('%', open + 1);
        if (close == std::string::npos) break;
        const std::string name = text.substr(open + 1, close - open - 1);
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value == nullptr) {
            // Not a variable: the first "%" stays and the second may open one.
            out += text.substr(pos, close - pos);
            pos = close;
            continue;
        }
        out += text.substr(pos, open - pos) + value;
        pos = close + 1;
    }
    return out + text.substr(std::min(pos, text.size()));
}

TfqelpdfModel::TfqelpdfModel(std::string iniFile, std::string baseDir)
    : iniFile_(std::move(iniFile)), baseDir_(WithSeparator(std::move(baseDir))) {}

void TfqelpdfModel::Load(const std::string& projectFile, bool includeSx) {
    // A project file that cannot be read names no device: the list starts
    // on the default one.
    uint16_t id = kDefaultDeviceId;
    try {
        id = ProjectDeviceId(projectFile);
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
    const platform::TIniFile ini(iniFile_);
    // Without a saved folder, the default is "Data Sheets/" under the base folder.
    directory_ = ini.ReadString(kSection, "directory", baseDir_ + "Data Sheets/");
    // Plain (0) or extended (1) shell open: another number opened nothing.
    runmode_ = static_cast<int>(ini.ReadInteger(kSection, "runmode", 0, 0, 1));
    try {
        TDeviceChoice choice = ListDataSheetDevices(id, includeSx);
        Targets = std::move(choice.names);
        TargetIndex = choice.index;
    } catch (const std::exception& e) {
        // If the device list fails, the combo is empty with nothing selected, but the folder is
        // still listed.
        Targets.clear();
        TargetIndex = -1;
        shell::ErrorBox(e.what());
    }
    SetPath(directory_);
}

void TfqelpdfModel::SetPath(const std::string& path) {
    path_ = path;
    FillOtherPdfList();
}

void TfqelpdfModel::FillOtherPdfList() {
    // Whatever path is set, it is normalized here, so Path() always ends with a separator.
    path_ = WithSeparator(path_);
    OtherPdfs = OtherPdfNames(path_);
    // The first PDF is preselected; -1 means the list is empty.
    OtherIndex = OtherPdfs.empty() ? -1 : 0;
}

void TfqelpdfModel::SaveDirectory() {
    if (path_ == directory_) return;
    try {
        platform::TIniFile ini(iniFile_);
        ini.WriteString(kSection, "directory", path_);
        ini.WriteInteger(kSection, "runmode", runmode_);
        // directory_ follows only after both writes succeed, so a failed save is tried again by
        // the next View.
        directory_ = path_;
    } catch (const std::exception& e) {
        shell::ErrorBox(e.what());
    }
}

void TfqelpdfModel::ViewDevice() {
    path_ = WithSeparator(path_);
    std::string sheet;
    pc_chipr::TDeviceRecord rec;
    try {
        if (TargetIndex >= 0 && TargetIndex < static_cast<int>(Targets.size()) &&
            pc_chipr::FindDevice(Targets[static_cast<size_t>(TargetIndex)], rec))
            sheet = rec.DataSheet();
    } catch (const std::exception& e) {
        shell::ErrorBox(e.what());
        return;
    }
    const std::string file = path_ + sheet + ".pdf";
    // The same file is checked again after each prompt; any answer other than qrOK returns without
    // opening.
    while (!IsFile(file)) {
        if (platform::ui::Ui().QueryBox("Not Found: " + file, kCaption,
                                        platform::ui::mbRetry | platform::ui::mbCancel,
                                        platform::ui::TBoxKind::Warning) != platform::ui::qrOK)
            return;
    }
    OpenDocument(file);
}

void TfqelpdfModel::ViewOther() {
    path_ = WithSeparator(path_);
    const std::string name = OtherIndex >= 0 && OtherIndex < static_cast<int>(OtherPdfs.size())
                                 ? OtherPdfs[static_cast<size_t>(OtherIndex)]
                                 : std::string();
    // With no selection the name is empty, and OpenDocument reports the result as missing.
    OpenDocument(path_ + name + ".pdf");
}

bool TfqelpdfModel::OpenDocument(const std::string& document) {
    if (runmode_ != 0 && runmode_ != 1) return false;
    // Only run mode 1 expands %NAME% references before the file is checked.
    const std::string file = runmode_ == 1 ? ExpandEnvironmentStrings(document) : document;
    const bool found = IsFile(file);
    // OpenFile is called only for an existing file. An unset callback, or one that returns false,
    // counts as no program to open it.
    if (found && OpenFile && OpenFile(file)) return true;
    if (runmode_ == 0) {
        ShowError("Error #" + std::to_string(found ? kErrorNoAssociation : kErrorFileNotFound));
    } else {
        const std::string reason =
            found ? "No program is set up to open this kind of document." : std::strerror(ENOENT);
        // Mode 1 reports a sentence cut to 100 characters, where mode 0 reports only the number.
        ShowError("ERROR: " + reason.substr(0, 100));
    }
    return false;
}

}  // namespace editor
