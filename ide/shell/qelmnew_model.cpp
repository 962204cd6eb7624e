#include "ide/shell/qelmnew_model.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include "common/devicerecord.h"
#include "common/icdtext.h"
#include "common/pc_chipr.h"
#include "common/qelutils.h"
#include "common/shellfolders.h"
#include "compiler/buildunits.h"
#include "compiler/compilertable.h"
#include "platform/atomicfile.h"
#include "platform/filelimit.h"
#include "platform/inifile.h"
#include "platform/userdirs.h"

namespace qelmnew {

namespace fs = std::filesystem;

namespace {

bool PathExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// Stored and typed paths may separate folders with either slash.
size_t NameStart(std::string_view path) {
    const size_t sep = path.find_last_of("\\/");
    return sep == std::string_view::npos ? 0 : sep + 1;
}

// Cuts the file name (never a folder) at its first "."; a main file under
// "My.Code/" keeps its project beside it.
std::string CutAtFirstDot(const std::string& path) {
    const size_t start = NameStart(path);
    const size_t dot = path.find('.', start);
    return dot == std::string::npos ? path : path.substr(0, dot);
}

// The template's lines, CR LF or LF; a template that cannot be opened has
// none. One larger than a project file can be is refused before it is read.
bool ReadTemplate(const fs::path& path, std::vector<std::string>& lines) {
    try {
        platform::CheckFileSize(path, platform::TIniFile::kMaxFileBytes,
                                platform::TIniFile::kFileKind);
    } catch (const platform::EFileRefused& e) {
        throw shell::EInOutError(e.what());
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return true;
}

// The text of the new project file target from a template. A project the
// IDE could not open again is refused here, before anything is written.
std::string TemplateText(const std::string& target, const std::string& name, const std::string& ext,
                         uint16_t mplabId, uint8_t family, const std::string& includeDirs,
                         const char* templateName) {
    std::vector<std::string> lines;
    ReadTemplate(shell::ShellFolders().compilerDir / templateName, lines);
    TTemplateValues values;
    values.name = name.substr(NameStart(name));
    values.ext = ext;
    values.includeDirs = includeDirs;
    values.mplabId = mplabId;
    values.family = family;
    std::string text;
    for (const auto& line : lines) text += ExpandTemplateLine(line, values) + "\r\n";
    try {
        platform::CheckContentSize(target, text.size(), platform::TIniFile::kMaxFileBytes,
                                   platform::TIniFile::kFileKind);
    } catch (const platform::EFileWriteError& e) {
        throw shell::EInOutError(e.what());
    }
    return text;
}

// True when a project file exists at target and is kept. Something else
// standing there (a folder, a named pipe) is no project to keep, nor can one
// be written in its place: refused as the writer refuses it.
bool KeepsExistingProject(const std::string& target) {
    if (!PathExists(target)) return false;
    if (platform::IsRegularFile(target)) return true;
    std::string why = platform::FileWriteRefusal(target);
    if (why.empty()) why = "not a file";
    throw shell::EInOutError(platform::EFileWriteError(target, why).what());
}

// The whole text is written in one step, so a failure leaves no half-copied
// file behind.
void WriteProjectText(const std::string& target, const std::string& text) {
    try {
        platform::WriteFileAtomically(target, text);
    } catch (const std::exception& e) {
        throw shell::EInOutError(e.what());
    }
}

}  // namespace

namespace {

// [PROJECT] Processor's value: "0x" and four upper-case hex digits.
std::string ProcessorText(uint16_t identifier) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", identifier);
    return text;
}

// The project file of a main file's name: a name holding ".C" is cut at
// its first dot.
std::string ProjectBase(const std::string& name) {
    if (name.find(".C", NameStart(name)) != std::string::npos) return CutAtFirstDot(name);
    return name;
}

}  // namespace

void SetProjectProcessor(const std::string& projectFile, uint16_t identifier) {
    std::error_code ec;
    if (!fs::is_regular_file(projectFile, ec) || platform::IsReadOnlyFile(projectFile)) return;
    platform::TIniFile(projectFile).WriteString("PROJECT", "Processor", ProcessorText(identifier));
}

std::string FamilyOption(uint8_t family) {
    const char letter = shell::DeviceFamilyLetter(family);
    return letter != 0 ? std::string("+F") + letter : std::string();
}

std::string ExpandTemplateLine(std::string_view line, const TTemplateValues& values) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '%') {
            out += line[i];
            continue;
        }
        if (++i >= line.size()) break;
        switch (line[i]) {
            case 'E':
                out += values.ext;
                break;
            case 'F':
                out += values.name;
                break;
            case 'I':
                out += values.includeDirs;
                break;
            case 'O':
                out += FamilyOption(values.family);
                break;
            case 'P': {
                char hex[8];
                std::snprintf(hex, sizeof hex, "%04X", values.mplabId);
                out += hex;
                break;
            }
            case 'S':
                out += values.name + "." + values.ext;
                break;
            default:
                break;
        }
    }
    return out;
}

bool ProjectFileText(const std::string& name, const std::string& ext, uint16_t mplabId,
                     uint8_t family, const std::string& includeDirs, std::string& target,
                     std::string& text) {
    const std::string base = ProjectBase(name);
    // Every reader looks for ".pjt"; file names here are case-sensitive.
    const std::string project = ProjectFileOf(name);
    if (KeepsExistingProject(project)) return false;
    text = TemplateText(project, base, ext, mplabId, family, includeDirs, "DEFAULT.PJT");
    target = project;
    return true;
}

std::string ProjectFileOf(const std::string& name) { return ProjectBase(name) + ".pjt"; }

bool PartProjectFileText(const std::string& name, const std::string& ext, uint16_t mplabId,
                         uint8_t family, const std::string& includeDirs, bool fromTemplate,
                         std::string& target, std::string& text) {
    const std::string project = ProjectFileOf(name);
    if (!KeepsExistingProject(project))
        return fromTemplate &&
               ProjectFileText(name, ext, mplabId, family, includeDirs, target, text);
    try {
        platform::TIniFile pjt(project);
        // Gathered, never written here: the text goes to disk with the
        // sources, all or none.
        pjt.BeginUpdate();
        pjt.WriteString("Target Data", "OptionString",
                        shell::WithProjectFamily(pjt.ReadString("Target Data", "OptionString", ""),
                                                 shell::DeviceFamilyLetter(family)));
        pjt.WriteString("PROJECT", "Processor", ProcessorText(mplabId));
        text = pjt.PendingText();
    } catch (const std::exception& e) {
        throw shell::EInOutError(e.what());
    }
    target = project;
    return true;
}

void WriteProjectFile(const std::string& name, const std::string& ext, uint16_t mplabId,
                      uint8_t family, const std::string& includeDirs) {
    std::string target, text;
    if (ProjectFileText(name, ext, mplabId, family, includeDirs, target, text))
        WriteProjectText(target, text);
}

void WriteMplabProject(const std::string& name, const std::string& ext, uint16_t mplabId,
                       uint8_t family, const std::string& includeDirs) {
    const std::string base = CutAtFirstDot(name);
    const std::string target = base + ".mcp";
    if (KeepsExistingProject(target)) return;
    WriteProjectText(target,
                     TemplateText(target, base, ext, mplabId, family, includeDirs, "DEFAULT.MCP"));
}

// ------------------------------------------------------------------ the dialog

void TQelMnewModel::Button1Click() {
    openDialog.Filter = "C Files|*.c|All Files|*.*";
    openDialog.FilterIndex = 1;
    openDialog.InitialDir = platform::HomeDir().string();
    openDialog.FileName.clear();
    if (platform::ui::Ui().OpenFileDialog(openDialog)) mainfile = openDialog.FileName;
}

void TQelMnewModel::BitBtn3Click() {
    bool ticked = false;
    if (shell::edit_include_list(includeList, "Make this list the default for new projects", ticked,
                                 includeDialog) &&
        ticked && makeDefault)
        makeDefault(includeList);
}

std::string TQelMnewModel::MainFilePath() const {
    const fs::path main(mainfile);
    if (main.has_parent_path() || folder.empty()) return main.string();
    return (fs::path(folder) / main).string();
}

int TQelMnewModel::DeviceIndex(const std::string& typed) const {
    // A name pasted with a blank before or after it is that name.
    const std::string name = icd::Trim(typed);
    for (size_t i = 0; i < devices.size(); ++i)
        if (platform::SameText(devices[i], name)) return static_cast<int>(i);
    return -1;
}

std::string TQelMnewModel::SelectedDevice() const {
    return target >= 0 && target < static_cast<int>(devices.size())
               ? devices[static_cast<size_t>(target)]
               : std::string();
}

namespace {

// The skeleton, when the user asks for it, and the project file of the
// dialog's state; throws shell::EInOutError when one cannot be written.
void MakeProject(const TQelMnewModel& model) {
    // An empty field, or one of blanks only, names no file: no project is
    // made for a made-up name.
    if (shell::IsBlankField(model.mainfile))
        throw shell::EInOutError("Cannot create the project: the Main File field is empty");
    const std::string main = model.MainFilePath();
    const std::string device = model.SelectedDevice();
    // Without a part of the list the project would be for no part (a header
    // "<.h>", no compiler), built by whichever compiler was last chosen.
    constexpr const char* kHowToGetOn =
        "; choose a part from the list, or make a project for a 24-bit part with the PIC Wizard";
    if (device.empty() && shell::IsBlankField(model.typedDevice))
        throw shell::EInOutError(std::string("Cannot create the project: no Target Device is "
                                             "chosen") +
                                 kHowToGetOn);
    if (device.empty())
        throw shell::EInOutError("Cannot create the project: the Target Device list has no part " +
                                 icd::ShownName(model.typedDevice) + kHowToGetOn);
    // A folder or a named pipe is no main file to make a project for.
    try {
        platform::CheckIsFile(main);
    } catch (const platform::ENotAFile& e) {
        throw shell::EInOutError(std::string("Cannot create the project: ") + e.what());
    }

    if (!PathExists(main) && platform::ui::Ui().QueryBox(
                                 main + " does not exist, Create?", "Confirm",
                                 platform::ui::mbYes | platform::ui::mbNo) == platform::ui::qrYes) {
        const std::string header = device.size() > 3 ? device.substr(3, 10) : std::string();
        const std::string skeleton =
            "#include <" + header + ".h>\r\n\r\nvoid main() {\r\n\r\n}\r\n";
        try {
            platform::WriteFileAtomically(main, skeleton);
        } catch (const std::exception& e) {
            throw shell::EInOutError(e.what());
        }
    }

    // The extension is that of the file name, not of a folder.
    std::string name = main, ext;
    const size_t dot = main.rfind('.');
    if (dot != std::string::npos && dot >= NameStart(main)) {
        name = main.substr(0, dot);
        ext = main.substr(dot + 1, 3);
    }
    pc_chipr::TDeviceRecord rec;
    uint16_t mplabId = 0;
    // No device chosen: no family option in the project.
    uint8_t family = 0xFF;
    if (!device.empty() && pc_chipr::FindDevice(device, rec)) {
        mplabId = rec.MplabId();
        family = static_cast<uint8_t>(rec.Family());
    }
    WriteProjectFile(name, ext, mplabId, family, model.includeList);
}

}  // namespace

void CreateManualProject(const std::string& mainFile, const std::string& includeDirs,
                         std::string& createdMain, const TManualProjectEnv& env) {
    TQelMnewModel model;
    model.includeList = includeDirs;
    model.includeDialog = env.includeDialog;
    model.makeDefault = env.makeDefault;
    createdMain.clear();
    model.mainfile = mainFile;
    const fs::path proposed(mainFile);
    model.folder =
        proposed.is_absolute() ? proposed.parent_path().string() : platform::HomeDir().string();

    using pc_chipr::TDeviceFamily;
    pc_chipr::TDeviceFamilies families = pc_chipr::FamilyBit(TDeviceFamily::Pic12Bit) |
                                         pc_chipr::FamilyBit(TDeviceFamily::Pic14Bit) |
                                         pc_chipr::FamilyBit(TDeviceFamily::Pic18);
    if (env.sxWizardVisible) families |= pc_chipr::FamilyBit(TDeviceFamily::Sx);
    try {
        pc_chipr::ListDevices(model.devices, families, 0);
    } catch (const std::exception& e) {
        // Without the device database the project can still be made.
        shell::ErrorBox(e.what());
    }
    const std::string wanted = env.picWizardVisible ? "PIC16C74" : "SX28AC";
    for (size_t i = 0; i < model.devices.size(); ++i)
        if (model.devices[i] == wanted) model.target = static_cast<int>(i);

    bool made = false;
    model.Create = [&] {
        try {
            MakeProject(model);
        } catch (const std::exception& e) {
            // Told here: the dialog's button has no one above it to tell.
            shell::ErrorBox(e.what());
            return false;
        }
        createdMain = model.MainFilePath();
        return made = true;
    };
    while (!made) {
        if (!env.show || !env.show(model)) return;
        if (!made) model.Create();
    }
}

}  // namespace qelmnew
