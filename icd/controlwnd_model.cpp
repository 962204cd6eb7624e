#include "icd/controlwnd_model.h"

#include <vector>

#include "icd/icddll.h"
#include "icd/icdtext.h"
#include "icd/progressview_model.h"
#include "icd/targetloadsup.h"
#include "icd/targetstate.h"
#include "icd/verifydisplay_model.h"
#include "icd/xmessagebox.h"

namespace icd {

namespace {

// Runs its action when the scope ends, whichever way.
template <typename Fn>
class TScopeGuard {
 public:
    explicit TScopeGuard(Fn fn) : fn_(std::move(fn)) {}
    ~TScopeGuard() { fn_(); }
    TScopeGuard(const TScopeGuard&) = delete;
    TScopeGuard& operator=(const TScopeGuard&) = delete;

 private:
    Fn fn_;
};

}  // namespace

TControlWndModel::TControlWndModel() {
    enabled_.fill(true);
    TargetState().SetRunning(false);
}

void TControlWndModel::Changed() {
    if (OnChanged) OnChanged();
}

void TControlWndModel::SetPanel(TPanel panel, const std::string& text) {
    panels_[panel] = text;
    Changed();
}

void TControlWndModel::DisableControls() {
    busy_ = true;
    shortcutsEnabled_ = false;
    for (size_t c = 0; c < ctControlCount; ++c)
        if (c != ctHelp && c != ctPicture) enabled_[c] = false;
    Changed();
}

void TControlWndModel::EnableControls(bool showReloadMessage) {
    DisableControls();
    switch (Connection.IcdKind) {
        case ikMicrochip:
            for (TControl c : {ctConfigurePort, ctRecentFiles, ctUpdateFirmware, ctDownload})
                enabled_[c] = true;
            break;
        case ikOwn:
            for (size_t c = 0; c < ctControlCount; ++c)
                if (c != ctPicture) enabled_[c] = true;
            if (Connection.Processor == "MCP250XX") enabled_[ctRunProgram] = false;
            break;
        case ikNeedsReload:
            enabled_[ctUpdateFirmware] = true;
            enabled_[ctConfigurePort] = true;
            if (showReloadMessage)
                IcdMessageBox("Current ZUV firmware needs reloading", "ICD", imbOK);
            break;
        default:
            break;
    }
    busy_ = false;
    shortcutsEnabled_ = true;
    Changed();
}

bool TControlWndModel::ProgramTarget(const std::string& fileName) {
    DisableControls();
    bool reloadMessage = true;
    TScopeGuard enable([&] { EnableControls(reloadMessage); });
    try {
        std::string target;
        if (!CheckTarget(fileName, Connection.IcdKind == ikOwn, target, 255)) {
            reloadMessage = false;
            return false;
        }
        Connection.Processor = target;
        ApplyEraseRule(Connection.Processor);
        RecentFiles.Add(fileName);

        TBurnJob burn;
        if (!BurnSerialValue(fileName, Views.BurnPrompt, burn)) return false;
        SetStatus(Connection.Processor);
        if (!CheckDownloadWarnings(Connection.Port)) {
            reloadMessage = false;
            return false;
        }

        TShortString file = {}, err = {};
        ToShortString(fileName, file);
        uint8_t debug = 0;
        bool downloaded = false;
        {
            TActiveProgress progress(Views.Progress);
            downloaded =
                Driver().DBG_DOWNLOAD_TO_TARGET(file, &debug, &ShowDownloadProgress, err, 255) != 0;
        }
        if (!downloaded) {
            IcdMessageBox(FromShortString(err), "ICD Error", imbOK);
            return false;
        }
        // Only a chip that holds the ID moves the counter on.
        FinishBurn(burn);
        TargetState().SetRunning(false);

        uint32_t size = 0;
        TShortString msg = {};
        if (!Driver().DBG_GET_VERIFICATION_RESULTS(nullptr, 0, &size, msg)) {
            IcdMessageBox(FromShortString(msg), "ICD Error", imbOK);
            return false;
        }
        if (size == 0) ApplyEraseRule(Connection.Processor);
        // One byte more than asked for keeps the text terminated whatever comes back.
        std::vector<char> report(static_cast<size_t>(size) + 1, '\0');
        uint32_t written = size;
        if (!Driver().DBG_GET_VERIFICATION_RESULTS(report.data(), static_cast<int32_t>(size),
                                                   &written, msg)) {
            IcdMessageBox(FromShortString(msg), "ICD Error", imbOK);
            return false;
        }
        const std::string text = size != 0 ? std::string(report.data()) : std::string();
        if (Views.Verification != nullptr) Views.Verification->ShowResults(text);
        if (size != 0) return false;
        ShowDownloadComplete();
        return true;
    } catch (const EICDDLLError& e) {
        IcdMessageBox(e.what(), "ICD Error", imbOK);
        return false;
    }
}

}  // namespace icd
