#include "ide/shell/prefer_model.h"

#include <cctype>
#include <exception>

#include "common/qelutils.h"
#include "compiler/qelcomp_model.h"
#include "platform/filelimit.h"
#include "platform/inifile.h"
#include "platform/userdirs.h"

namespace shell {

namespace {

constexpr const char* kSection = "fileformats";
// The name the desktop shows for our entry: the main window's caption.
constexpr const char* kEntryName = "QEL C Compiler IDE";

// "No Errors:" as window flags: the hold bit, or the timer bit with the
// seconds in the high byte.
constexpr std::array<uint16_t, kStayUpItems> kNoErrorsFlags = {0,     0x1A0, 0x2A0, 0x3A0, 0x4A0,
                                                               0x5A0, 0xAA0, 0xFA0, 0x80};

// An index read from the settings; one outside the control's items takes
// the default, as a value that is no number does.
int ReadIndex(const platform::TIniFile& ini, const char* key, int def, int count) {
    const long v = ini.ReadInteger(kSection, key, def);
    return v >= 0 && v < count ? static_cast<int>(v) : def;
}

}  // namespace

const std::array<const char*, kStayUpItems> kNoErrorsItems = {
    "No", "1 Sec", "2 Secs", "3 Secs", "4 Secs", "5 Secs", "10 Secs", "15 Secs", "Hold Up"};
const std::array<const char*, 2> kOnErrorItems = {"No", "As above"};

const std::array<TFileKind, 9>& FileKinds() {
    static const std::array<TFileKind, 9> kinds = {{
        {"PJT", "Project", 1, "application/x-qel-project", true, true},
        {"C", "C Source File", 0, "text/x-csrc", false, true},
        {"H", "Header File", 0, "text/x-chdr", false, true},
        {"LST", "List", 0, "text/x-qel-list", true, true},
        {"SYM", "Symbols", 0, "text/x-qel-symbols", true, true},
        {"TRE", "Call Tree", 0, "text/x-qel-call-tree", true, true},
        {"COF", "COFF", 0, "application/x-qel-coff", true, false},
        {"COD", "Code", 0, "application/x-qel-code", true, false},
        {"HEX", "Target Hex", 0, "text/x-qel-target-hex", true, true},
    }};
    return kinds;
}

TPreferencesModel::TPreferencesModel(std::function<std::string()> iniPath,
                                     platform::TFileAssociations associations)
    : ProgramPath(platform::ExecutablePath().string()),
      iniPath_(std::move(iniPath)),
      associations_(std::move(associations)) {
    LoadSettings();
}

uint16_t TPreferencesModel::get_error_format() const {
    if (error_format != 2) return static_cast<uint16_t>(error_format);
    return static_cast<uint16_t>((errors_all ? 0x8000 : 0) | (warnings_all ? 0x4000 : 0));
}

uint16_t TPreferencesModel::CompileWindowFlags() const {
    uint16_t flags = kNoErrorsFlags[static_cast<size_t>(noerrors)];
    if (onerror == 1) flags |= cwHoldError;
    return flags;
}

void TPreferencesModel::LoadSettings() {
    const platform::TIniFile ini(iniPath_());
    ForceCoffSeen = false;
    if (ini.ReadBool(kSection, "forcecoff", true)) {
        debug_format = 4;
        ForceCoffSeen = true;
    } else {
        debug_format = ReadIndex(ini, "debug", 4, 5);
    }
    error_format = ReadIndex(ini, "error", 1, 3);
    object_format = ReadIndex(ini, "object", 0, 3);
    list_format = ReadIndex(ini, "list", 0, 4);
    keepscratch = ini.ReadBool(kSection, "scratch", false);
    keepsta = ini.ReadBool(kSection, "sta", true);
    keeptre = ini.ReadBool(kSection, "tre", true);
    errors_all = ini.ReadBool(kSection, "allerrors", false);
    warnings_all = ini.ReadBool(kSection, "allwarnings", false);
    // Setting the controls runs their click handler, which keeps the error
    // check boxes in step with the error format.
    erroroptionchange();

    const int stayup = ReadIndex(ini, "stayupne", -1, kStayUpItems);
    if (stayup == -1) {
        // Settings of an older version: hold up, or three seconds.
        noerrors = ini.ReadBool(kSection, "stayup", false) ? kStayUpHoldUp : kStayUpThreeSecs;
        onerror = 0;
    } else {
        noerrors = stayup;
        onerror = ReadIndex(ini, "stayupoe", 0, 2);
    }
}

void TPreferencesModel::erroroptionchange() {
    if (ErrorChecksEnabled()) {
        if (!errors_all && !warnings_all) errors_all = warnings_all = true;
    } else {
        errors_all = warnings_all = false;
    }
}

bool TPreferencesModel::OKBtnClick() {
    try {
        platform::TIniFile ini(iniPath_());
        ini.BeginUpdate();
        // The forced COFF default holds only until the options are first
        // confirmed; from then on the user's choice is read.
        ini.WriteBool(kSection, "forcecoff", false);
        ini.WriteInteger(kSection, "debug", debug_format);
        ini.WriteInteger(kSection, "error", error_format);
        ini.WriteInteger(kSection, "object", object_format);
        ini.WriteInteger(kSection, "list", list_format);
        ini.WriteBool(kSection, "scratch", keepscratch);
        ini.WriteBool(kSection, "sta", keepsta);
        ini.WriteBool(kSection, "tre", keeptre);
        ini.WriteBool(kSection, "allerrors", errors_all);
        ini.WriteBool(kSection, "allwarnings", warnings_all);
        ini.WriteInteger(kSection, "stayupne", noerrors);
        ini.WriteInteger(kSection, "stayupoe", onerror);
        ini.EndUpdate();
        ForceCoffSeen = false;
    } catch (const std::exception& e) {
        // The options stay in force for this run.
        ErrorBox(e.what());
        return false;
    }
    bool refused = false;
    ApplyAssociations(&refused);
    return !refused;
}

void TPreferencesModel::FillAssociationList() {
    lstFileFormats.clear();
    std::string error;
    for (const auto& kind : FileKinds()) {
        TAssociationItem item;
        item.text = std::string(".") + kind.ext + " (" + kind.description + ")";
        try {
            item.checked = item.initial = error.empty() && associations_.IsDefault(kind.mimeType);
        } catch (const platform::EFileRefused& e) {
            error = e.what();
        }
        lstFileFormats.push_back(item);
    }
    // The kinds show unticked; a change to them is refused as this read was.
    if (!error.empty()) ErrorBox(error);
}

bool TPreferencesModel::ApplyAssociations(bool* refused) {
    const auto& kinds = FileKinds();
    bool changed = false;
    for (size_t i = 0; i < lstFileFormats.size() && i < kinds.size(); ++i)
        changed = changed || lstFileFormats[i].checked != lstFileFormats[i].initial;
    if (!changed) return false;
    try {
        // mimeapps.list first: one that cannot be read stops the change
        // before anything is written.
        associations_.DefaultApplications(kinds.front().mimeType);
        // Our entry and our types describe the kinds associated now.
        std::vector<std::string> types;
        std::vector<platform::TMimeTypeInfo> own;
        for (size_t i = 0; i < lstFileFormats.size() && i < kinds.size(); ++i) {
            if (!lstFileFormats[i].checked) continue;
            types.emplace_back(kinds[i].mimeType);
            if (kinds[i].ownType) {
                std::string glob = "*." + std::string(kinds[i].ext);
                for (char& ch : glob)
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                own.push_back({kinds[i].mimeType, kinds[i].description, glob,
                               kinds[i].text ? "text/plain" : ""});
            }
        }
        associations_.WriteMimePackage(own);
        if (types.empty())
            associations_.RemoveDesktopEntry();
        else
            associations_.WriteDesktopEntry(kEntryName, ProgramPath, types);
        for (size_t i = 0; i < lstFileFormats.size() && i < kinds.size(); ++i) {
            auto& item = lstFileFormats[i];
            if (item.checked == item.initial) continue;
            if (item.checked)
                associations_.SetDefault(kinds[i].mimeType);
            else
                associations_.RemoveDefault(kinds[i].mimeType);
            item.initial = item.checked;
        }
    } catch (const std::exception& e) {
        ErrorBox(e.what());
        if (refused != nullptr) *refused = true;
    }
    associations_.RefreshDatabases();
    return true;
}

}  // namespace shell
