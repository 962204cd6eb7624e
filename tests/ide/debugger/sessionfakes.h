// The IDE around a debug session and the Debug window as the session's
// tests give them: pages that are file names with their debug marks, the
// main window's debugger actions, a stop timer that ticks when the test
// says so, and a project folder made from the gputils fixtures.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ide/debugger/udbgform_model.h"
#include "ide/debugger/udebugformrom_model.h"
#include "platform/inifile.h"
#include "tests/support/tempdir.h"

namespace sessiontest {

namespace fs = std::filesystem;

// A headless window model as the session calls it.
template <class TModel>
struct TWindowOf final : debugger::TDebugWindow {
    explicit TWindowOf(TModel& m) : model(m) {}
    bool Started() override { return model.Started(); }
    void Stopped() override { model.Stopped(); }
    bool LoadSettings(const platform::TIniFile& ini) override {
        model.LoadSettings(ini);
        return true;
    }
    bool SaveSettings(platform::TIniFile& ini) override {
        model.SaveSettings(ini);
        return true;
    }
    void RefreshData() override { model.RefreshData(); }
    bool ShowingForRefresh() const override { return true; }
    bool OwnDockSite() const override { return false; }
    void EnableWindow() override {}
    TModel& model;
};

struct TFakeShell final : debugger::TDebugShell {
    struct TPage {
        std::string file;
        bool debug = false;
        int line = 0;
    };
    std::string base;
    int format = debugger::kDebugFormatCoff;
    std::string ini;
    bool commLog = false;
    std::vector<TPage> pages;
    int active = -1;
    // "page:line" of every ShowPageLine, with " focus" and " select".
    std::vector<std::string> shownLines;
    bool enableAction = true, disableAction = false;
    bool windowActions = false;
    int hiddenItems = 0;
    int toolbarDisabled = 0;
    // The current page's file and caret line (none: no page).
    std::function<bool(std::string&, int&)> caret;
    // Breakpoint marks by page.
    std::map<int, std::set<int>> marks;

    std::string ProjectBasePath() override { return base; }
    int DebugFileFormat() override { return format; }
    std::string IniFilePath() override { return ini; }
    bool CommunicationLogWanted() override { return commLog; }
    int PageCount() override { return static_cast<int>(pages.size()); }
    int ActivePage() override { return active; }
    std::string PageFileName(int page) override { return pages.at(size_t(page)).file; }
    bool IsEditorPage(int page) override { return page >= 0 && page < PageCount(); }
    int PageOfFile(const std::string& file) override {
        for (size_t i = 0; i < pages.size(); ++i)
            if (pages[i].file == file) return static_cast<int>(i);
        return -1;
    }
    int OpenByExt(const std::string& file) override {
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) return -1;
        int page = PageOfFile(file);
        if (page < 0) {
            pages.push_back({file});
            page = PageCount() - 1;
        }
        active = page;
        return page;
    }
    void SetActivePage(int page) override { active = page; }
    void SetPageDebug(int page, bool on) override { pages.at(size_t(page)).debug = on; }
    void SetPageExecutionLine(int page, int line) override { pages.at(size_t(page)).line = line; }
    void ShowPageLine(int page, int line, bool focus, bool selectLine) override {
        shownLines.push_back(std::to_string(page) + ":" + std::to_string(line) +
                             (focus ? " focus" : "") + (selectLine ? " select" : ""));
    }
    void SetDebuggerActions(bool enable, bool disable) override {
        enableAction = enable;
        disableAction = disable;
    }
    void EnableWindowActions(bool enable) override { windowActions = enable; }
    void HideBreakpointItems() override { ++hiddenItems; }
    void DisableDebugToolbar(bool disable) override { toolbarDisabled += disable ? 1 : -1; }
    bool CurrentFilePos(std::string& file, int& line) override {
        return caret ? caret(file, line) : false;
    }
    void ClearLineMarks(int page) override { marks[page].clear(); }
    // The run-control actions as the Debug window last showed them.
    debugger::TDebugActions shownActions;
    void ShowDebugActions(const debugger::TDebugActions& actions) override {
        shownActions = actions;
    }
    int helpShown = 0;
    void ShowDebuggerHelp() override { ++helpShown; }
    // The Print File dialog (none: nothing printed).
    std::function<void(const std::string&, const std::string&)> print;
    void PrintFile(const std::string& fileName, const std::string& title) override {
        if (print) print(fileName, title);
    }
    void SetLineMark(int page, int line) override { marks[page].insert(line); }
};

struct TFakeView final : debugger::TDbgFormView {
    debugger::TDbgFormModel* model = nullptr;
    bool visible = false;
    bool timer = false;
    int timerStarts = 0;
    bool busy = false;
    int shows = 0, closes = 0, visibilitySaves = 0, hideAlls = 0, snapshotResets = 0;
    std::vector<std::string> reports;
    std::vector<std::string> romImages;

    // Every state text shown, in order (the download's progress too).
    std::vector<std::string> texts;
    void StateShown() override {
        if (model != nullptr && (texts.empty() || texts.back() != model->Display().Text))
            texts.push_back(model->Display().Text);
    }
    bool DebugWindowVisible() override { return visible; }
    void ShowDebugWindow() override {
        visible = true;
        ++shows;
    }
    void CloseDebugWindow() override {
        ++closes;
        // As the window does: hiding it is the hide handler's business.
        if (!visible) return;
        visible = false;
        if (model != nullptr) model->DebugWindowHidden();
    }
    void SaveVisibility() override { ++visibilitySaves; }
    void HideAllWindows() override { ++hideAlls; }
    void StartStopTimer() override {
        timer = true;
        ++timerStarts;
    }
    void StopStopTimer() override { timer = false; }
    bool StopTimerActive() override { return timer; }
    void SetBusyCursor(bool b) override { busy = b; }
    void ShowVerificationResults(const std::string& report) override { reports.push_back(report); }
    // The ROM window's own load, against the session's part.
    debugger::TDebugFormROMModel rom;
    void LoadRomImage(const std::string& hexFile) override {
        rom.LoadHexFile(hexFile, model != nullptr ? &model->Device : nullptr);
        romImages.push_back(hexFile);
    }
    void ResetSnapshotCounters() override { ++snapshotResets; }
    // One tick of the 200 ms stop timer.
    void Tick() {
        if (timer && model != nullptr) model->StopDebuggerTimerTimer();
    }
};

// A debug window that keeps one setting: a breakpoint list in the project.
struct TFakeWindow final : debugger::TDebugWindow {
    std::string breaks;
    bool startResult = true;
    bool showing = true;
    bool ownSite = false;
    bool enabled = false;
    int started = 0, stopped = 0, refreshed = 0, saved = 0;

    bool Started() override {
        ++started;
        enabled = startResult;
        return startResult;
    }
    void Stopped() override {
        ++stopped;
        enabled = false;
    }
    bool LoadSettings(const platform::TIniFile& ini) override {
        breaks = ini.ReadString("debugbreak", "list", "");
        return true;
    }
    bool SaveSettings(platform::TIniFile& ini) override {
        ++saved;
        ini.WriteString("debugbreak", "list", breaks);
        return true;
    }
    void RefreshData() override { ++refreshed; }
    bool ShowingForRefresh() const override { return showing; }
    bool OwnDockSite() const override { return ownSite; }
    void EnableWindow() override { enabled = true; }
};

inline std::string Fixture(const std::string& name) {
    return (fs::path(QEL_TEST_FIXTURES) / "pic16" / name).string();
}

// A project "proj" in a folder of its own: proj.hex and proj.cof as gplink
// made them from f877a_dbg.asm, which lies beside them.
inline void MakeProject(const fs::path& folder, const std::string& program = "f877a_dbg") {
    fs::create_directories(folder);
    fs::copy_file(Fixture(program + ".hex"), folder / "proj.hex",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(Fixture(program + ".cof"), folder / "proj.cof",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(Fixture(program + ".asm"), folder / (program + ".asm"),
                  fs::copy_options::overwrite_existing);
}

}  // namespace sessiontest
