#include "icd/xmessagebox.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "common/icdtext.h"
#include "common/pc_dirs.h"
#include "icd/targetstate.h"
#include "platform/fileowner.h"
#include "platform/ui.h"
#include "platform/userdirs.h"

namespace icd {

namespace fs = std::filesystem;

namespace {

struct TFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct TMessageState {
    bool errorsToFile = false;
    std::unique_ptr<std::FILE, TFileCloser> errorFile;
    fs::path errorPath;
    TWarningDialog* warningDialog = nullptr;
    TNoticeWindow* noticeWindow = nullptr;
};

TMessageState& State() {
    static TMessageState s;
    return s;
}

int ToPlatformButtons(uint8_t buttons) {
    int flags = 0;
    if (buttons & imbOK) flags |= platform::ui::mbOK;
    if (buttons & imbCancel) flags |= platform::ui::mbCancel;
    if (buttons & imbYes) flags |= platform::ui::mbYes;
    if (buttons & imbNo) flags |= platform::ui::mbNo;
    return flags;
}

platform::ui::TBoxKind KindFor(const std::string& caption, platform::ui::TButtonSet set) {
    using platform::ui::TBoxKind;
    if (caption == "ICD Error") return TBoxKind::Error;
    if (caption == "ICD Warning") return TBoxKind::Warning;
    return set == platform::ui::TButtonSet::OK ? TBoxKind::Information : TBoxKind::Question;
}

bool TryOpen(const fs::path& path) {
    const fs::path made = platform::FileToMake(path);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    if (!made.empty()) platform::GiveToFolderOwner(made);
    State().errorFile.reset(f);
    State().errorPath = path;
    return true;
}

// A message of several lines as one: each run of line ends becomes a blank,
// so that a reader of the file takes one message a line.
std::string OneLine(const std::string& text) {
    std::string line;
    bool broken = false;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            broken = true;
            continue;
        }
        if (broken && !line.empty()) line += ' ';
        broken = false;
        line += c;
    }
    return line;
}

// Each line reaches the disk at once: an unattended run may end any time.
void AppendLine(std::FILE* file, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fputc('\n', file);
    std::fflush(file);
}

void WriteErrorLine(const std::string& message) {
    OpenErrorFile();
    auto& s = State();
    const std::string text = OneLine(message);
    if (!s.errorFile) {
        std::cerr << "ICD Error: " << text << '\n';
        return;
    }
    AppendLine(s.errorFile.get(), text);
}

}  // namespace

void SetErrorsToFile(bool on) { State().errorsToFile = on; }
bool ErrorsToFile() { return State().errorsToFile; }

int IcdMessageBox(const std::string& text, const std::string& caption, uint8_t buttons) {
    const int flags = ToPlatformButtons(buttons);
    const auto set = platform::ui::ButtonSetFor(flags);
    if (State().errorsToFile && set == platform::ui::TButtonSet::OK && caption == "ICD Error") {
        WriteErrorLine(text);
        return imrOK;
    }
    return platform::ui::Ui().QueryBox(text, caption, flags, KindFor(caption, set));
}

void IcdErrorBox(const std::string& text, const std::string& caption) {
    platform::ui::Ui().MessageBox(text, caption, platform::ui::TBoxKind::Error);
}

void NoticeLine(const std::string& text) {
    std::cerr << "icd: " << text << '\n';
    auto& s = State();
    if (s.errorFile) AppendLine(s.errorFile.get(), OneLine(text));
}

void PlainMessage(const std::string& text) {
    platform::ui::Ui().MessageBox(text, kApplicationTitle, platform::ui::TBoxKind::Information);
}

void OpenErrorFile() {
    auto& s = State();
    if (s.errorFile) return;
    if (TryOpen(fs::path(pc_dirs::IcdDir()) / "error.txt")) return;
    try {
        TryOpen(platform::UserStateDir() / "error.txt");
    } catch (const std::exception&) {
        // No folder for it: the lines go to standard error.
    }
}

fs::path ErrorFilePath() { return State().errorFile ? State().errorPath : fs::path(); }

void CloseErrorFile() {
    State().errorFile.reset();
    State().errorPath.clear();
}

void SetWarningDialog(TWarningDialog* dialog) { State().warningDialog = dialog; }

bool ShowDriverWarning(const std::string& text, const std::string& caption) {
    auto& target = TargetState();
    if (!target.ShowWarnings()) return false;
    TWarningDialog* dialog = State().warningDialog;
    if (dialog == nullptr) return true;
    bool show = target.ShowWarnings();
    const bool goOn = dialog->Execute(text, caption, show);
    target.SetShowWarnings(show);
    return !goOn;
}

uint8_t DriverWarningCallback(const uint8_t* text, const uint8_t* caption) {
    // Nothing may escape into the driver's frames.
    try {
        return ShowDriverWarning(FromShortString(text), FromShortString(caption)) ? 1 : 0;
    } catch (...) {
        return 1;
    }
}

bool ConfirmDisableWarnings() {
    return IcdMessageBox(
               "This will disable this warning message. To reenable, use the options menu in "
               "the advanced screen. Are you sure you want to disable warnings?",
               "ICD Warning", imbYesNo) == imrYes;
}

void SetNoticeWindow(TNoticeWindow* window) { State().noticeWindow = window; }

void ShowDisplayMessage(const std::string& caption, const std::string& text) {
    if (TNoticeWindow* w = State().noticeWindow)
        w->ShowNotice(caption, text);
    else
        std::cerr << caption << ": " << text << '\n';
}

void HideDisplayMessage() {
    if (TNoticeWindow* w = State().noticeWindow) w->HideNotice();
}

}  // namespace icd
