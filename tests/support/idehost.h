// The IDE's main window without a display, as the benchmarks and fuzz
// targets of its settings files use it: an install base of its own (no
// compiler), twelve debug windows that take their places from qel.ini and
// save them as the Debug window's do, the Output and Debug windows, and the
// project tree panel.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/shellfolders.h"
#include "ide/editor/qelnotebook_model.h"
#include "ide/shell/dockinglib_model.h"
#include "ide/shell/qelmain_model.h"
#include "ide/shell/qelnavigate_model.h"
#include "platform/inifile.h"

namespace qeltest {

class TIdeSite final : public shell::TQelMainSite {
 public:
    static constexpr int kDebugWindows = 12;

    explicit TIdeSite(shell::TDockingLibModel& docking) : docking_(docking) {
        for (int i = 0; i < kDebugWindows; ++i) {
            windows_.push_back(std::make_unique<shell::TDockFormModel>(
                "TDebugForm" + std::to_string(i), "Debug " + std::to_string(i)));
            docking_.CreateDocked(*windows_.back());
        }
        docking_.CreateDocked(output_);
        docking_.CreateDocked(debug_);
    }
    void RestoreDebugWindowLayout(const platform::TIniFile& ini) override {
        for (auto& w : windows_)
            if (!ini.SectionExists(w->Name()) || !docking_.LoadDockForm(ini, *w, w->Name()))
                docking_.ManualDock(*w, docking_.RightPanel());
    }
    void SaveDebugWindowLayout(platform::TIniFile& ini) override {
        for (auto& w : windows_) docking_.SaveDockForm(ini, *w, w->Name());
    }
    shell::TDockFormModel* DebugForm() override { return &debug_; }
    shell::TDockFormModel* OutputForm() override { return &output_; }

 private:
    shell::TDockingLibModel& docking_;
    shell::TDockFormModel output_{"OutputForm", "Output"}, debug_{"fqeldebug", "Debug"};
    std::vector<std::unique_ptr<shell::TDockFormModel>> windows_;
};

struct TIde {
    // ini: its qel.ini; base: the folder its install base is made up in.
    TIde(const std::filesystem::path& ini, const std::filesystem::path& base)
        : site(docking), model(pages, docking, site), navigate(model) {
        shell::TShellFolders folders;
        folders.baseDir = base;
        folders.dllDir = base / "dll";
        folders.compilerDir = base / "zorvu";
        folders.ideDir = base / "ide";
        shell::SetShellFolders(folders);
        model.IniFilePath = [ini] { return ini.string(); };
        model.FormCreate();
    }
    editor::TQelNotebookModel pages;
    shell::TDockingLibModel docking;
    TIdeSite site;
    shell::TQelMainModel model;
    shell::TNavigateModel navigate;
};

}  // namespace qeltest
