#include "icd/delframe_model.h"

#include <vector>

#include "abi/zuvicd.h"
#include "common/icdtext.h"
#include "common/verifydisplay_model.h"
#include "icd/controlwnd_model.h"
#include "icd/icddll.h"
#include "icd/progressview_model.h"

namespace icd {

namespace {

TProgressView* ProgressOf(const TAdvancedCtrlModel& window) {
    return window.MainWindow() != nullptr ? window.MainWindow()->Views.Progress : nullptr;
}

}  // namespace

void TDelFrameModel::EraseClick(uint8_t mode) {
    const char* status = mode == kEraseChip      ? "Chip erase complete"
                         : mode == kEraseProgram ? "Program Memory Erased"
                                                 : "Data EEPROM erased";
    window_.RunOperation([&] {
        TShortString err = {};
        if (Driver().DBG_ERASE_CHIP(mode, err, 255))
            window_.ReportSuccess(status);
        else
            window_.ReportFailure(FromShortString(err));
    });
}

void TDelFrameModel::BlankClick(int32_t region) {
    bool ok = false;
    window_.RunOperation([&] {
        TShortString err = {};
        {
            TActiveProgress progress(ProgressOf(window_));
            ok = Driver().DBG_VERIFY_BLANK(region, 1, &ShowDownloadProgress, err, 255) != 0;
        }
        if (!ok) window_.ReportFailure(FromShortString(err));
    });
    if (ok) ShowVerificationResult();
}

void TDelFrameModel::VerifyClick() {
    std::string file;
    if (!window_.ChooseVerifyFile(file)) return;
    bool ok = false;
    window_.RunOperation([&] {
        TShortString name = {}, err = {};
        ToShortString(file, name);
        {
            TActiveProgress progress(ProgressOf(window_));
            ok = Driver().DBG_VERIFY_HEX_FILE(name, &ShowDownloadProgress, err, 255) != 0;
        }
        if (!ok) window_.ReportFailure(FromShortString(err));
    });
    if (ok) ShowVerificationResult();
}

void TDelFrameModel::ShowVerificationResult() {
    try {
        uint32_t size = 0;
        TShortString msg = {};
        if (!Driver().DBG_GET_VERIFICATION_RESULTS(nullptr, 0, &size, msg)) {
            window_.ReportFailure(FromShortString(msg));
            return;
        }
        if (size == 0) {
            window_.ReportSuccess("Verification 100% complete");
            return;
        }
        window_.ReportSuccess("There were verification errors");
        // One byte more than asked for keeps the text terminated whatever comes back.
        std::vector<char> report(static_cast<size_t>(size) + 1, '\0');
        uint32_t written = size;
        if (!Driver().DBG_GET_VERIFICATION_RESULTS(report.data(), static_cast<int32_t>(size),
                                                   &written, msg)) {
            window_.ReportFailure(FromShortString(msg));
            return;
        }
        const TControlWndModel* main = window_.MainWindow();
        if (main != nullptr && main->Views.Verification != nullptr)
            main->Views.Verification->ShowResults(report.data());
    } catch (const EICDDLLError& e) {
        window_.ReportFailure(e.what());
    }
}

}  // namespace icd
