#include "ide/editor/qelprgm_model.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cctype>
#include <fstream>
#include <system_error>

#include "common/hexfile.h"
#include "common/hexstuff.h"
#include "common/pc_dirs.h"
#include "common/toolcommands.h"
#include "platform/driveroot.h"
#include "platform/filelimit.h"
#include "platform/fileowner.h"
#include "platform/inifile.h"
#include "platform/process.h"
#include "platform/registrystore.h"
#include "platform/ui.h"

namespace editor {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCaption = "Device Programmer/Debugger Options";

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool Holds(std::string_view text, std::string_view word) {
    return Upper(text).find(Upper(word)) != std::string::npos;
}

// The end of the first ext (".exe") in command, without case, that ends the
// program's name: followed by a blank or the end, so a folder such as
// "my.company" does not cut the path.
size_t EndAfterExtension(const std::string& command, std::string_view ext) {
    const std::string upper = Upper(command);
    const std::string wanted = Upper(ext);
    for (size_t at = upper.find(wanted); at != std::string::npos; at = upper.find(wanted, at + 1)) {
        const size_t end = at + wanted.size();
        if (end == command.size() || command[end] == ' ') return end;
    }
    return std::string::npos;
}

}  // namespace

TToolCommand SplitToolCommand(const std::string& command) {
    TToolCommand out;
    size_t rest = 0;
    if (!command.empty() && command[0] == '"') {
        const size_t close = command.find('"', 1);
        if (close == std::string::npos) {
            out.program = command.substr(1);
            rest = command.size();
        } else {
            out.program = command.substr(1, close - 1);
            rest = close + 1;
        }
    } else {
        size_t end = std::string::npos;
        for (const char* ext : {".exe", ".com", ".bat"}) {
            end = EndAfterExtension(command, ext);
            if (end != std::string::npos) break;
        }
        // A program without an extension ends at the first blank.
        if (end == std::string::npos) end = std::min(command.find(' '), command.size());
        out.program = command.substr(0, end);
        rest = end;
    }
    out.parameters = command.substr(rest);
    out.parameters.erase(0, out.parameters.find_first_not_of(' '));
    for (const QString& arg : QProcess::splitCommand(QString::fromStdString(out.parameters)))
        out.args.push_back(arg.toStdString());
    return out;
}

std::vector<std::string> ExpandPlaceholders(std::vector<std::string> args,
                                            const TPlaceholders& values) {
    struct TSlot {
        char letter;
        const std::string* value;
        bool done = false;
    } fills[] = {{'P', &values.project},
                 {'C', &values.debugFile},
                 {'H', &values.hexFile},
                 {'D', &values.part}};
    for (std::string& arg : args) {
        std::string out;
        for (size_t i = 0; i < arg.size(); ++i) {
            TSlot* hit = nullptr;
            if (arg[i] == '%' && i + 1 < arg.size()) {
                const char letter =
                    static_cast<char>(std::toupper(static_cast<unsigned char>(arg[i + 1])));
                for (TSlot& s : fills)
                    if (s.letter == letter && !s.done) hit = &s;
            }
            if (hit == nullptr) {
                out += arg[i];
                continue;
            }
            out += *hit->value;
            hit->done = true;
            ++i;
        }
        arg = std::move(out);
    }
    return args;
}

std::string BasePartNumber(const std::string& hexFile, const std::string& programPath) {
    try {
        platform::CheckFileSize(hexFile, hexfile::kMaxFileBytes, hexfile::kFileKind);
    } catch (const platform::EFileRefused&) {
        // Read through to its last line, it would hold the program up; the
        // programmer started with it says what is wrong with it.
        return {};
    }
    std::ifstream in(hexFile, std::ios::binary);
    if (!in) return {};
    std::string last;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        last = line;
    }
    std::string part = last.empty() ? std::string() : last.substr(1);
    if (Holds(programPath, "WARP") && Upper(part.substr(0, 3)) == "PIC") part.erase(0, 3);
    return part;
}

uint16_t ProjectProcessor(const std::string& pjtFile) {
    const std::string value = platform::TIniFile(pjtFile).ReadString("PROJECT", "Processor", "");
    if (value.rfind("0x", 0) == 0) {
        const std::string digits = value.substr(2, 4);
        for (char c : digits)
            if (!std::isxdigit(static_cast<unsigned char>(c))) return 0;
        return digits.empty() ? 0 : static_cast<uint16_t>(hexstuff::HexToInt(digits));
    }
    long n = 0;
    for (char c : value)
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    if (value.empty() || value.size() > 9) return 0;
    n = std::stol(value);
    // A 16-bit device ID; a larger number names no device.
    return n <= 0xFFFF ? static_cast<uint16_t>(n) : 0;
}

TLaunchSite DefaultLaunchSite() {
    TLaunchSite site;
    site.driveRoot = platform::DefaultDriveRoot();
    site.zuvcDir = pc_dirs::ZuvcDir();
    site.runAndWait = [](const std::string& program, const std::vector<std::string>& args) {
        platform::RunAndWait(program, args);
    };
    site.start = [](const std::string& program, const std::vector<std::string>& args) {
        platform::StartDetached(program, args);
    };
    return site;
}

TQelPrgmModel::TQelPrgmModel(std::function<std::string()> iniPath, TLaunchSite site)
    : iniPath_(std::move(iniPath)), site_(std::move(site)) {
    for (int kind = 0; kind < kToolEntries; ++kind) Entry(kind) = DefaultEntry(kind);
}

const char* TQelPrgmModel::Section(int kind) {
    static const char* const sections[kToolEntries] = {"prgmer", "debugger1", "debugger2",
                                                       "debugger3", "prgmer2"};
    return sections[kind];
}

TToolEntry TQelPrgmModel::DefaultEntry(int kind) const {
    switch (kind) {
        case kPrgmer:
            return {"Vor-Ka",
                    toolcmd::QuotedCommand(pc_dirs::VorkaDir() + "vorka", " \"-T%H\" \"%D\"")};
        case kDebugger1: {
            const fs::path mplab = platform::DrivePath(
                site_.driveRoot, "c:\\program files\\mplab ide\\dlls\\mplab.exe");
            return {"MPLAB", toolcmd::QuotedCommand(mplab.string(), "%P")};
        }
        case kPrgmer2:
            return {"ICD", toolcmd::DefaultIcdCommand()};
        default:
            return {};
    }
}

void TQelPrgmModel::Load() {
    const platform::TIniFile ini(iniPath_());
    for (int kind = 0; kind < kToolEntries; ++kind) {
        const TToolEntry def = DefaultEntry(kind);
        Entry(kind).name = ini.ReadString(Section(kind), "name", def.name);
        Entry(kind).command =
            toolcmd::DecodeIniCommand(ini.ReadString(Section(kind), "command", def.command));
    }
}

void TQelPrgmModel::Save() const {
    platform::TIniFile ini(iniPath_());
    ini.BeginUpdate();
    auto command = [&](int kind) {
        ini.WriteString(Section(kind), "command", toolcmd::EncodeIniCommand(Entry(kind).command));
    };
    auto name = [&](int kind) { ini.WriteString(Section(kind), "name", Entry(kind).name); };
    command(kPrgmer);
    name(kPrgmer);
    command(kPrgmer2);
    name(kPrgmer2);
    for (int kind = kDebugger1; kind <= kDebugger3; ++kind) {
        name(kind);
        command(kind);
    }
    ini.EndUpdate();
}

std::vector<TToolActionState> TQelPrgmModel::UpdateToolActions() const {
    std::vector<TToolActionState> states;
    for (int kind = kDebugger1; kind <= kDebugger3; ++kind) {
        const TToolEntry& e = Entry(kind);
        TToolActionState s;
        s.action = "tool" + std::to_string(kind) + "action";
        s.visible = !e.name.empty();
        s.caption = e.name;
        s.image = Holds(e.command, "ICEPIC")  ? kImageIcepic
                  : Holds(e.command, "MPLAB") ? kImageMplab
                                              : kImageNone;
        states.push_back(s);
    }
    for (const auto& [action, kind] : {std::pair{"ActionToolsProgramChip", kPrgmer2},
                                       std::pair{"ActionToolsProgramChip2", kPrgmer}}) {
        TToolActionState s;
        s.action = action;
        s.visible = !Entry(kind).name.empty();
        s.caption = Entry(kind).name;
        s.hint = Entry(kind).name;
        states.push_back(s);
    }
    return states;
}

fs::path TQelPrgmModel::ProgramFile(const std::string& program) const {
    // Paths on the Windows drive lie under the folder that stands for it.
    if (platform::IsDrivePath(program)) return platform::DrivePath(site_.driveRoot, program);
    return fs::path(program);
}

void TQelPrgmModel::LaunchExternalTool(int kind, const std::string& hexFile,
                                       const std::string& projectBase) {
    if (kind < 0 || kind >= kToolEntries) return;
    const TToolEntry entry = Entry(kind);
    const TToolCommand command = SplitToolCommand(entry.command);
    auto& ui = platform::ui::Ui();
    try {
        if (!projectBase.empty()) {
            if (Holds(entry.name, "MPLAB")) {
                if (Holds(entry.command, "DLLS") || Holds(entry.command, "CORE")) {
                    if (site_.writeMplabProject) site_.writeMplabProject(projectBase);
                } else {
                    PrepareOlderMplab(projectBase);
                }
            }
            if (Holds(entry.command, "ICEPIC32")) WriteIcepicIni(projectBase);
        }
        const fs::path program = ProgramFile(command.program);
        std::error_code ec;
        if (command.program.empty() || !fs::is_regular_file(program, ec)) {
            ui.MessageBox("Cannot find program: " + command.program, kCaption,
                          platform::ui::TBoxKind::Error);
            return;
        }
        std::vector<std::string> args;
        if (!projectBase.empty()) {
            TPlaceholders values;
            const bool mcp = Holds(entry.name, "MPLAB") && Holds(entry.command, "DLLS");
            values.project = projectBase + (mcp ? ".mcp" : ".pjt");
            values.debugFile = projectBase + ".cod";
            values.hexFile = hexFile;
            values.part = BasePartNumber(hexFile, command.program);
            args = ExpandPlaceholders(command.args, values);
        }
        if (site_.start) site_.start(program.string(), args);
    } catch (const std::exception& e) {
        ui.MessageBox(e.what(), kCaption, platform::ui::TBoxKind::Error);
    }
}

void TQelPrgmModel::PrepareOlderMplab(const std::string& projectBase) {
    const platform::TRegistryStore registry = site_.registryFile.empty()
                                                  ? platform::TRegistryStore()
                                                  : platform::TRegistryStore(site_.registryFile);
    const std::string mplab =
        registry.ReadString(toolcmd::kQelRegistryKey, toolcmd::kMplabValue, "");
    if (mplab.empty()) {
        // The setup registers MPLAB and stores the value for the next time.
        if (site_.runAndWait) site_.runAndWait(site_.zuvcDir + "zuvc", {"+SETUP"});
        return;
    }
    const uint16_t processor = ProjectProcessor(projectBase + ".pjt");
    // The value names MPLAB's program; its settings file lies beside it,
    // its name matched without case like the program's ("MPLAB.INI").
    const std::string iniName =
        mplab.substr(0, mplab.size() - std::min<size_t>(3, mplab.size())) + "ini";
    const fs::path iniFile = ProgramFile(iniName);
    platform::TIniFile ini(platform::EntryIn(iniFile.parent_path(), iniFile.filename().string()));
    ini.WriteString("configuration", "Processor", "0x" + hexstuff::WordToHex(processor));
}

void TQelPrgmModel::WriteIcepicIni(const std::string& projectBase) {
    const fs::path file = platform::DrivePath(site_.driveRoot, "c:\\windows\\icepic32.ini");
    std::error_code ec;
    platform::MakeFolders(file.parent_path(), ec);
    platform::TIniFile ini(file);
    ini.BeginUpdate();
    ini.WriteString("Main Window", "File", projectBase + ".cod");
    ini.WriteString("Editor", "Load", "2");
    ini.WriteString("Emul", "CodeMem", "56");
    ini.WriteString("Recent File List", "File1", projectBase + ".c");
    ini.EndUpdate();
}

}  // namespace editor
