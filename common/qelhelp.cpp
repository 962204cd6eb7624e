#include "common/qelhelp.h"

#include <filesystem>

#include "common/qelutils.h"
#include "common/shellfolders.h"

namespace qelhelp {

namespace {

struct THelpState {
    THelpViewer* viewer = nullptr;
    THelpViewer* control = nullptr;  // the viewer LoadHtmlHelp took
    bool htmlMode = false;
    std::string chmPath;
    std::string helpFile;
};

THelpState& State() {
    static THelpState state;
    return state;
}

std::string FileUrl(const std::string& path) { return "file://" + path; }

// A page of the HTML help: "<chm>::/page" becomes "<chm folder>/page".
void ShowPage(const std::string& page) {
    auto& s = State();
    if (s.control == nullptr || !s.control->OpenUrl(FileUrl(s.chmPath + "/" + page)))
        shell::ErrorBox("Cannot open the help page " + s.chmPath + "/" + page);
}

// The classic help: the file itself, with the topic or context as anchor.
void ShowClassic(const std::string& anchor) {
    auto& s = State();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(s.helpFile, ec)) {
        shell::ErrorBox("Cannot find the help file " + s.helpFile);
        return;
    }
    std::string url = FileUrl(s.helpFile);
    if (!anchor.empty()) url += "#" + anchor;
    if (s.viewer == nullptr || !s.viewer->OpenUrl(url))
        shell::ErrorBox("Cannot open the help file " + s.helpFile);
}

}  // namespace

void SetHelpViewer(THelpViewer* viewer) {
    State().viewer = viewer;
    if (viewer == nullptr) State().control = nullptr;
}

void LoadHtmlHelp() {
    auto& s = State();
    if (s.control == nullptr) s.control = s.viewer;
}

void SetHelpFile(const std::string& name) {
    auto& s = State();
    s.htmlMode = false;
    const auto dir = shell::ShellFolders().compilerDir;
    const std::string chm = (dir / (name + ".chm")).string();
    std::error_code ec;
    if (std::filesystem::is_directory(chm, ec) && s.control != nullptr) {
        s.helpFile = chm;
        s.chmPath = chm;
        s.htmlMode = true;
    } else {
        s.helpFile = (dir / (name + ".hlp")).string();
    }
}

void ShowHelpContents() {
    if (State().htmlMode)
        ShowPage("index.htm");
    else
        ShowClassic("");
}

void ShowHelpIndex() {
    if (State().htmlMode)
        ShowPage("index.htm#index");
    else
        ShowClassic("index");
}

void ShowHelpTopic(const std::string& name) {
    if (State().htmlMode)
        ShowPage(name + ".htm");
    else
        ShowClassic(name);
}

void ShowMessageHelp(uint16_t number) {
    if (!State().htmlMode) {
        ShowClassic(std::to_string(number));
        return;
    }
    const unsigned n = number % 1000u;
    if (n >= 200)
        ShowPage("Warnings/Warnings.htm#W" + std::to_string(n));
    else
        ShowPage("Error_Messages/Errors.htm#E" + std::to_string(n));
}

bool HtmlMode() { return State().htmlMode; }
const std::string& ChmPath() { return State().chmPath; }
const std::string& HelpFile() { return State().helpFile; }

}  // namespace qelhelp
