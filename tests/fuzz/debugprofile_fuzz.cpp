// Debug profiles (.dbg) and snapshot profiles (.sna) as the session loads
// them: every debug window's settings, then the snapshot choices; then the
// profile saved again and loaded back. The snapshot's place is always one of
// its four choices.
#include <functional>
#include <string>
#include <vector>

#include "ide/debugger/qeldbgsnap_model.h"
#include "ide/debugger/udbgform_model.h"
#include "ide/debugger/udebugformbreaks_model.h"
#include "ide/debugger/udebugformdataee_model.h"
#include "ide/debugger/udebugformeval_model.h"
#include "ide/debugger/udebugformperipherals_model.h"
#include "ide/debugger/udebugformram_model.h"
#include "ide/debugger/udebugformwatches_model.h"
#include "platform/inifile.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/ide/debugger/sessionfakes.h"

namespace {

// A debug window as the session sees it, over a model's settings.
struct TProfileWindow final : debugger::TDebugWindow {
    std::function<void(const platform::TIniFile&)> load;
    std::function<void(platform::TIniFile&)> save;
    bool Started() override { return true; }
    void Stopped() override {}
    bool LoadSettings(const platform::TIniFile& ini) override {
        load(ini);
        return true;
    }
    bool SaveSettings(platform::TIniFile& ini) override {
        save(ini);
        return true;
    }
    void RefreshData() override {}
    bool ShowingForRefresh() const override { return false; }
    bool OwnDockSite() const override { return false; }
    void EnableWindow() override {}
};

template <class TModel>
std::unique_ptr<TProfileWindow> WindowOf(TModel& model) {
    auto w = std::make_unique<TProfileWindow>();
    w->load = [&model](const platform::TIniFile& ini) { model.LoadSettings(ini); };
    w->save = [&model](platform::TIniFile& ini) { model.SaveSettings(ini); };
    return w;
}

std::vector<std::string> Expressions(const debugger::TDebugFormWatchesModel& watches) {
    std::vector<std::string> out;
    for (const auto& e : watches.Elements())
        if (!e.Expression.empty()) out.push_back(e.Expression);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietUi();
    const auto profile = fuzzsupport::WriteFile("in.dbg", std::span(data, size));
    const auto saved = fuzzsupport::Scratch() / "out.dbg";
    std::filesystem::remove(saved);

    sessiontest::TFakeShell shell;
    shell.base = (fuzzsupport::Scratch() / "prog").string();
    shell.ini = (fuzzsupport::Scratch() / "qel.ini").string();
    sessiontest::TFakeView view;
    debugger::TDbgFormModel session(shell, view);
    debugger::TDebugFormWatchesModel watches(session);
    debugger::TDebugFormBreaksModel breaks(session, shell);
    debugger::TDebugFormDataEEModel dataee(session);
    debugger::TDebugFormEvalModel eval(session);
    debugger::TDebugFormPeripheralsModel peripherals;
    debugger::TDebugFormRAMModel ram(session);
    debugger::TfqeldbgsnapModel snapshot;
    std::vector<std::unique_ptr<TProfileWindow>> windows;
    windows.push_back(WindowOf(watches));
    windows.push_back(WindowOf(breaks));
    windows.push_back(WindowOf(dataee));
    windows.push_back(WindowOf(eval));
    windows.push_back(WindowOf(peripherals));
    windows.push_back(WindowOf(ram));
    std::vector<debugger::TDebugWindow*> all;
    for (auto& w : windows) all.push_back(w.get());
    session.SetWindows(all);
    session.ReadSnapshotProfile = [&](const std::string& file) { snapshot.ReadProfile(file); };
    session.WriteSnapshotProfile = [&](const std::string& file) { snapshot.WriteProfile(file); };

    session.LoadProfile(profile.string());
    fuzzsupport::Expect(snapshot.Choices.Where >= debugger::swPrinter &&
                        snapshot.Choices.Where <= debugger::swOverwrite);
    const size_t watched = Expressions(watches).size();
    session.SaveProfile(saved.string());
    session.LoadProfile(saved.string());
    // A watch whose text is only blanks in quotes does not come back.
    fuzzsupport::Expect(Expressions(watches).size() <= watched);
    return 0;
}
