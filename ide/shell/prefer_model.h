// The File Formats options without a display: which debug, object, list and
// error files the compiler engine writes, which extra files it keeps, how
// long the compile status window stays up, and the file kinds associated
// with the IDE. The values are what the window's controls show; they are
// loaded at start-up and on Cancel and written to [fileformats] on OK. The
// window (prefer.h) shows them and hands the user's changes back.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/fileassoc.h"

namespace shell {

// One kind of file the IDE can be associated with.
struct TFileKind {
    const char* ext;          // "PJT"
    const char* description;  // "Project"
    int icon;
    const char* mimeType;  // the desktop's type for the extension
    bool ownType;          // a type of our own (C and H keep the common ones)
    bool text;             // a text file
};

// The nine kinds, in the list's order.
const std::array<TFileKind, 9>& FileKinds();

// "No Errors:" items and "On Error:" items.
constexpr int kStayUpItems = 9;
constexpr int kStayUpHoldUp = 8;
constexpr int kStayUpThreeSecs = 3;
extern const std::array<const char*, kStayUpItems> kNoErrorsItems;
extern const std::array<const char*, 2> kOnErrorItems;

class TPreferencesModel {
 public:
    struct TAssociationItem {
        std::string text;  // ".PJT (Project)"
        bool checked = false;
        bool initial = false;  // as it was when the list was filled
    };

    // iniPath gives the qel.ini in force; associations is where the
    // desktop's associations live.
    explicit TPreferencesModel(std::function<std::string()> iniPath,
                               platform::TFileAssociations associations =
                                   platform::TFileAssociations("qel.desktop", "qel"));

    // ---- the controls
    int debug_format = 4;   // "None", "Standard .COD", "ATD .MAP", "Expanded .COD", "COFF"
    int object_format = 0;  // "8 Bit HEX", "16 Bit HEX", "Binary"
    int list_format = 0;    // "Zuv", "Standard", "Old Standard", "Symbolic"
    int error_format = 1;   // "Original", "Standard", "Multi-Lines"
    bool errors_all = false, warnings_all = false;
    bool keeptre = true, keepsta = true, keepscratch = false;
    int noerrors = kStayUpThreeSecs;  // index of "No Errors:"
    int onerror = 0;                  // index of "On Error:"
    bool ForceCoffSeen = false;
    // The two error check boxes can be used only with "Multi-Lines".
    bool ErrorChecksEnabled() const { return error_format == 2; }

    // ---- what the compile reads
    uint16_t get_debug_format() const { return static_cast<uint16_t>(debug_format); }
    uint16_t get_object_format() const { return static_cast<uint16_t>(object_format); }
    uint16_t get_list_format() const { return static_cast<uint16_t>(list_format); }
    uint16_t get_error_format() const;
    std::string get_object_ext() const { return "hex"; }
    std::string get_list_ext() const { return "lst"; }
    std::string get_defines() const { return {}; }
    uint16_t CompileWindowFlags() const;

    // ---- the window's events
    // Reads the settings (at creation and on Cancel).
    void LoadSettings();
    // An error format was chosen or an error check box clicked.
    void erroroptionchange();
    // Writes the settings and applies the association changes; false, and
    // said, when either is refused (the window then stays open with the
    // choices, and a refused settings file leaves the associations as
    // they were).
    bool OKBtnClick();
    // Throws the changes away: the settings are read again.
    void CancelBtnClick() { LoadSettings(); }

    // ---- associations
    std::vector<TAssociationItem> lstFileFormats;
    // Fills the list from the desktop's defaults (each time the window shows);
    // a mimeapps.list too large to read leaves every kind unticked, and says
    // so.
    void FillAssociationList();
    // Associates or frees the kinds whose check changed; false when none did
    // (then nothing is written and nothing run). A refusal is said, and
    // *refused set.
    bool ApplyAssociations(bool* refused = nullptr);
    platform::TFileAssociations& Associations() { return associations_; }
    // The program the associations open; the running executable unless set.
    std::string ProgramPath;

 private:
    std::function<std::string()> iniPath_;
    platform::TFileAssociations associations_;
};

}  // namespace shell
