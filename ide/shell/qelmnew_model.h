// New projects without a window: the project-file writers that fill the
// templates DEFAULT.PJT and DEFAULT.MCP of the compiler folder, the processor
// a compile reports, and the Manual Project Create dialog's state and steps.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ide/shell/qelinc_model.h"
#include "platform/ui.h"

namespace qelmnew {

// Writes [PROJECT] Processor as "0x" and four upper-case hex digits. A
// project file that is missing or read-only is left alone: this never makes
// a project file.
void SetProjectProcessor(const std::string& projectFile, uint16_t identifier);

// What a template's placeholders stand for.
struct TTemplateValues {
    std::string name;         // %F: the main file's name without folder and extension
    std::string ext;          // %E: its extension, without the dot
    std::string includeDirs;  // %I
    uint16_t mplabId = 0;     // %P: four upper-case hex digits
    uint8_t family = 0;       // %O
};

// The compiler option of a device family, "+F" and the letter of its
// compiler: "+FB" 12-bit, "+FM" 14-bit, "+FU" family 2, "+FH" PIC18, "+FS"
// SX, "+FA" AVR, "+FD" 24-bit; empty for a family no compiler takes.
std::string FamilyOption(uint8_t family);

// One template line with "%" and the letter after it replaced, left to
// right. A text put in is not searched again, so a "%" in a folder or file
// name stays as it is; "%" with any other character vanishes, and so does a
// "%" that ends the line.
std::string ExpandTemplateLine(std::string_view line, const TTemplateValues& values);

// Writes name + ".pjt" from DEFAULT.PJT of the compiler folder unless that
// file exists; name is the main file's path without its extension. A
// missing template leaves an empty project file. Throws shell::EInOutError
// naming the file when it cannot be written (nothing is left half-written),
// or naming the template when it is larger than a project file can be
// (nothing is written).
void WriteProjectFile(const std::string& name, const std::string& ext, uint16_t mplabId,
                      uint8_t family, const std::string& includeDirs);
// What WriteProjectFile writes, for a caller that writes it together with
// other files: false, target and text untouched, when the project file exists
// and is kept; else target is its path and text its content. Throws
// shell::EInOutError naming a template larger than a project file can be,
// or the target when the text is larger than the IDE opens again.
bool ProjectFileText(const std::string& name, const std::string& ext, uint16_t mplabId,
                     uint8_t family, const std::string& includeDirs, std::string& target,
                     std::string& text);
// The project file ProjectFileText and PartProjectFileText write for name.
std::string ProjectFileOf(const std::string& name);
// What a wizard writes for the project of the part it was given, together
// with its sources: a project file already there made this part's, the
// lines that name the part and its compiler ([Target Data] OptionString's
// "+F", [PROJECT] Processor) written for it and every other line (its
// units, its folders) kept; without one, when fromTemplate, a new one as
// ProjectFileText makes it. False, target and text untouched, when there
// is nothing to write. Throws shell::EInOutError naming a project file that
// cannot be read, or as ProjectFileText.
bool PartProjectFileText(const std::string& name, const std::string& ext, uint16_t mplabId,
                         uint8_t family, const std::string& includeDirs, bool fromTemplate,
                         std::string& target, std::string& text);
// The same for name + ".mcp" from DEFAULT.MCP.
void WriteMplabProject(const std::string& name, const std::string& ext, uint16_t mplabId,
                       uint8_t family, const std::string& includeDirs);

// The Manual Project Create dialog ("Manual Project Create").
class TQelMnewModel {
 public:
    std::string mainfile;  // the "Main File:" edit
    // The folder a main file named without one is made in: that of the
    // proposed main file, else the home folder (where "..." opens). Never
    // the working folder, which may be an installation the user cannot
    // write.
    std::string folder;
    // The main file the project is made for: the edit's text as it stands
    // when it has a folder of its own, else in folder. Create refuses an
    // empty edit.
    std::string MainFilePath() const;
    // The "Target Device:" list; target is the selected entry, -1 none.
    std::vector<std::string> devices;
    int target = -1;
    // The text of the list's edit when it names no entry: Create refuses a
    // part it cannot make a project for, or none, rather than make a project
    // without one.
    std::string typedDevice;
    // The entry a typed name is, whatever its case and the blanks around
    // it; -1 none.
    int DeviceIndex(const std::string& typed) const;
    // The dialog's include-folder list, set from the caller's each time.
    std::string includeList;

    // How the Include Files dialog is shown, and what a ticked "Make this
    // list the default for new projects" does with the list.
    shell::TQelIncShow includeDialog;
    std::function<void(const std::string&)> makeDefault;

    // "...": an Open dialog for C files in the home folder; its choice
    // replaces the edit's text.
    platform::ui::TFileDialog openDialog;
    void Button1Click();
    // "Review/Edit Include File Dirs".
    void BitBtn3Click();

    // The name of the selected entry; empty when none is selected.
    std::string SelectedDevice() const;

    // "Create": makes the project from the dialog's state; false, the
    // dialog to stay open with what the user entered, after a file that
    // could not be written was told. Set while CreateManualProject runs.
    std::function<bool()> Create;
};

// Shows the dialog modally; true when it was closed with "Create", which
// the dialog closes on only when TQelMnewModel::Create succeeds.
using TQelMnewShow = std::function<bool(TQelMnewModel&)>;

struct TManualProjectEnv {
    TQelMnewShow show;
    shell::TQelIncShow includeDialog;
    std::function<void(const std::string&)> makeDefault;
    // Which wizards the Project menu offers: with the SX Wizard the list
    // holds the SX devices too; with the PIC Wizard "PIC16C74" is selected,
    // else "SX28AC".
    bool picWizardVisible = true;
    bool sxWizardVisible = true;
};

// Runs the dialog with mainFile proposed and includeDirs as its list.
// createdMain is the main file (MainFilePath) when a project was made, empty
// when the dialog was cancelled. A file that cannot be written is told and the
// dialog shown again as the user left it (also when a show closed with
// Create without calling Create).
void CreateManualProject(const std::string& mainFile, const std::string& includeDirs,
                         std::string& createdMain, const TManualProjectEnv& env);

}  // namespace qelmnew
