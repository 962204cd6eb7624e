#include "icd/splitfwwnd_model.h"

#include "abi/zuvicd.h"
#include "common/icdtext.h"
#include "common/pc_dirs.h"
#include "icd/cntdlg_model.h"
#include "icd/icddll.h"
#include "icd/xmessagebox.h"
#include "platform/inifile.h"

namespace icd {

const char* const kSplitFwNotice[] = {
    "**Important Message for tavi, tavi20 and umbo users***",
    "",
    "The Tavi, Tavi20, Umbo now have separate firmware",
    "for supporting PIC16 and PIC18 targets. ",
    "",
    "If PIC16 firmware is running, it cannot detect or use PIC18 targets. ",
    "If PIC18 firmware is running, it cannot detect or use PIC16 targets.",
    "",
    "If the ICD cannot detect your target chip, it may be the current",
    "firmware does not support that device family.",
    "",
    "To switch between firmware, use the Update ICD Firmware button. ",
    "Select the firmware that supports your target type from",
    "the Latest Compatible Versions list.",
};
const int kSplitFwNoticeLines = sizeof kSplitFwNotice / sizeof kSplitFwNotice[0];

bool TSplitFwModel::NoticeNeeded() {
    uint8_t revision = 0;
    TShortString err = {};
    bool read = false;
    try {
        read = Driver().DBG_READ_REVISION(&revision, err, 255) != 0;
    } catch (const EICDDLLError&) {
        read = false;
    }
    revision = read ? revision & 0xE0 : 0xFF;
    if (revision == 0x60 || revision == 0xA0) return false;
    const platform::TIniFile ini(pc_dirs::IniFilePath());
    return UpperCase(ini.ReadString("Global Warnings", "SplitFW", "True")) == "TRUE";
}

void TSplitFwModel::StoreChoice(bool showOnStartup) {
    const std::string path = pc_dirs::IniFilePath();
    try {
        platform::TIniFile(path).WriteString("Global Warnings", "SplitFW",
                                             showOnStartup ? "True" : "False");
    } catch (const platform::EIniFileError& e) {
        ShowReadOnly(path, e.Reason(),
                     showOnStartup ? "Showing the split firmware notice at start is not remembered."
                                   : "Not showing the split firmware notice at start is not "
                                     "remembered.");
    } catch (const std::exception&) {
        // A settings file refused at start was said then.
    }
}

void TSplitFwModel::ShowOnStartupChanged(bool checked) {
    if (!checked) timerRunning_ = false;
}

bool TSplitFwModel::CloseRequested() {
    if (!timerRunning_) return true;
    timerRunning_ = false;
    IcdMessageBox(kSplitFwReminder, "ICD", imbOK);
    return false;
}

}  // namespace icd
