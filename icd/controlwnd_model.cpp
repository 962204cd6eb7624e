#include "icd/controlwnd_model.h"

#include <algorithm>
#include <vector>

#include "common/pc_dirs.h"
#include "icd/firmwareselectionwnd_model.h"
#include "icd/fwarchive.h"
#include "icd/fwcheck.h"
#include "icd/fwfinder.h"
#include "icd/hexcomment.h"
#include "icd/icddll.h"
#include "icd/icdselection_model.h"
#include "icd/icdtext.h"
#include "icd/progressview_model.h"
#include "icd/targetloadsup.h"
#include "icd/targetstate.h"
#include "icd/verifydisplay_model.h"
#include "icd/xmessagebox.h"
#include "platform/inifile.h"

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

constexpr uint8_t kNoRevision = 0xFF;

// Every "%t", in any case, replaced by text.
std::string ReplaceTargets(const std::string& message, const std::string& text) {
    std::string out;
    for (size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '%' && i + 1 < message.size() && (message[i + 1] | 0x20) == 't') {
            out += text;
            ++i;
        } else {
            out += message[i];
        }
    }
    return out;
}

bool IsComPort(const std::string& port) { return UpperCase(port).find("COM") != std::string::npos; }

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

void TControlWndModel::SetTargetsSupported(const std::string& text) {
    targetsSupported_ = text;
    messageLabel_ = ReplaceTargets(TargetState().MessageText(), text);
    Changed();
}

void TControlWndModel::CloseAfterFailedConnect() {
    busy_ = false;
    Changed();
    if (OnClose) OnClose();
}

bool TControlWndModel::Connect(bool autoConnect) {
    if (ConnectionDialog != nullptr)
        ConnectionDialog->ConnectFromSettings(autoConnect, Connection);
    else
        Connection.Connected = false;
    switch (Connection.IcdKind) {
        case ikOwn: {
            SetStatus(Connection.Processor.empty() ? "Not Detected" : Connection.Processor);
            std::string type = Connection.Firmware;
            uint8_t revision = 0;
            TShortString err = {};
            try {
                if (Driver().DBG_READ_REVISION(&revision, err, 255))
                    type += " Rev #" + std::to_string(revision);
            } catch (const EICDDLLError&) {
                // No driver bound: no revision to show.
            }
            SetPanel(spIcdType, type + TargetsSuffix(Connection.TargetFamilies));
            const bool pic16 = (Connection.TargetFamilies & 0x02) != 0;
            const bool pic18 = (Connection.TargetFamilies & 0x04) != 0;
            if (pic16 && pic18)
                SetTargetsSupported("PIC16 and PIC18");
            else if (pic16)
                SetTargetsSupported("PIC16");
            else if (pic18)
                SetTargetsSupported("PIC18");
            if (!Connection.Connected) return false;
            ApplyEraseRule(Connection.Processor);
            break;
        }
        case ikNeedsReload:
            messageLabel_.clear();
            SetPanel(spIcdType, "ZUV");
            SetStatus("Reload firmware");
            break;
        case ikMicrochip:
            SetPanel(spIcdType, Connection.Firmware);
            SetStatus("");
            break;
        default:
            break;
    }
    const std::string baud = std::to_string(Connection.BaudRate);
    SetPanel(spPort, IsComPort(Connection.Port) ? Connection.Port + " - " + baud : "USB - " + baud);
    if (Connection.Connected) {
        try {
            platform::TIniFile ini(pc_dirs::IniFilePath());
            RecentFiles.SaveToIni(ini, "ICDMRU");
        } catch (const platform::EIniFileError&) {
            // The connect sequence has said that qel.ini is read-only.
        }
    }
    return Connection.Connected;
}

void TControlWndModel::SaveCurrentSettings() {
    try {
        platform::TIniFile ini(pc_dirs::IniFilePath());
        TargetState().SaveSettings(ini, DisplaySection(Connection.Port));
    } catch (const platform::EIniFileError&) {
        // Settings that cannot be kept do not stop what the user asked for.
    }
}

void TControlWndModel::UpdateFirmwareClick() {
    SaveCurrentSettings();
    DisableControls();
    if (!Connect(true)) {
        CloseAfterFailedConnect();
        return;
    }
    // One guard for every way out, an error from the driver binding, an
    // archive or a header included: the window must never stay busy.
    TScopeGuard done([&] {
        EnableControls(false);
        FWArchiveAccess().CleanUp();
    });
    try {
        UpdateFirmware();
    } catch (const std::exception& e) {
        IcdMessageBox(e.what(), "ICD Error", imbOK);
    }
}

void TControlWndModel::UpdateFirmware() {
    uint8_t revision = kNoRevision;
    TShortString err = {};
    if (Connection.IcdKind == ikOwn) {
        if (!Driver().DBG_READ_REVISION(&revision, err, 255)) revision = kNoRevision;
        uint8_t families = 0, raw = 0;
        if (Driver().DBG_GET_SUPPORTED_TARGETS(&families, &raw, err, 255) ||
            Driver().DBG_GET_SUPPORTED_TARGETS(&families, &raw, err, 255)) {
            Connection.TargetFamilies = families;
            Connection.TargetFamiliesRaw = raw;
        } else {
            Connection.TargetFamilies = 0x06;
            Connection.TargetFamiliesRaw = 3;
        }
    }

    bool chosenByUser = false;
    if (!RevisionKnown(revision)) {
        revision = kNoRevision;
        if (Connection.IcdKind != ikMicrochip) {
            TIcdSelectionModel headless;
            TIcdSelectionModel& selection =
                Views.IcdSelection != nullptr ? *Views.IcdSelection : headless;
            if (!selection.Execute()) return;
            chosenByUser = true;
            revision = selection.SelectedRevision();
        }
    }

    uint8_t sources = fsOffersZuv | fsOffersMplab | fsOffersOther;
    if (!MplabCapableRevision(revision) || !FirmwareFinder().MplabFirmwarePresent())
        sources &= static_cast<uint8_t>(~fsOffersMplab);
    if (Connection.IcdKind == ikMicrochip && revision == kNoRevision) revision = 0;
    const bool exact = Connection.NewFirmware;
    if (!exact) revision &= 0xE0;

    std::vector<std::string> files, descriptions, latest;
    FirmwareFinder().ListCompatible(revision, 0xFFFF, files);
    FirmwareFinder().DescribeAll(files, descriptions);
    FirmwareFinder().LatestPerTarget(revision, latest);
    std::vector<int> indexes;
    for (const auto& reference : latest) {
        const auto it = std::find(files.begin(), files.end(), reference);
        if (it != files.end()) indexes.push_back(static_cast<int>(it - files.begin()));
    }
    TFirmwareSelectionModel headless;
    TFirmwareSelectionModel& selection =
        Views.FirmwareSelection != nullptr ? *Views.FirmwareSelection : headless;
    selection.SetLists(files, descriptions, indexes);
    std::string firmwareFile;
    switch (selection.SelectFirmware(sources, revision, exact)) {
        case fcListEntry:
            firmwareFile = selection.GetSelectedFile();
            break;
        case fcMplab:
            firmwareFile = MplabFirmwarePath(revision);
            break;
        case fcOtherFile:
            firmwareFile = selection.GetSelectedFile();
            if (firmwareFile.empty()) return;
            break;
        default:
            return;
    }

    if (!Connect(true)) {
        CloseAfterFailedConnect();
        return;
    }
    if (!chosenByUser) {
        uint8_t again = 0;
        if (Driver().DBG_READ_REVISION(&again, err, 255)) revision = again;
    }

    const TFirmwareCheck check =
        CheckFirmwareFile(revision, firmwareFile, exact, Connection.IcdKind == ikMicrochip);
    if (!check.Message.empty()) {
        if (!check.Confirm) {
            IcdMessageBox(check.Message, "ICD Error", imbOK);
            return;
        }
        if (IcdMessageBox(check.Message, "ICD Error", imbYesNo) != imrYes) return;
    }

    TFWArchiveAccess& archives = FWArchiveAccess();
    const std::string localFile = archives.GetLocalFile(firmwareFile);
    THexCommentInfo header;
    header.LoadFromFile(localFile);
    if (!header.GetNotice().empty() &&
        IcdMessageBox(header.GetNotice() + "\r\rAre you sure you want to continue?", "ICD",
                      imbYesNo) != imrYes)
        return;

    SetStatus("Updating firmware");
    if (Connection.IcdKind == ikOwn || Connection.IcdKind == ikNeedsReload)
        SetPanel(spPort, "19200");
    if (IcdMessageBox("Are you sure you want to update your firmware to: " +
                          archives.ArchiveOfLocalFile(localFile) + "?",
                      "ICD", imbYesNo) != imrYes)
        return;

    DisableControls();
    TShortString file = {};
    ToShortString(localFile, file);
    err[0] = 0;
    bool updated = false;
    {
        // The copy goes whether the update worked or not.
        TScopeGuard release([&] { archives.Release(archives.ReferenceOfLocalFile(localFile)); });
        TActiveProgress progress(Views.Progress);
        updated = Driver().DBG_UPDATE_FIRMWARE(file, &ShowDownloadProgress, err, 255) != 0;
    }
    if (!updated) IcdMessageBox(FromShortString(err), "ICD Error", imbOK);
    if (!Connect(true)) CloseAfterFailedConnect();
}

}  // namespace icd
