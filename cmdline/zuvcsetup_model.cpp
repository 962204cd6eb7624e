#include "cmdline/zuvcsetup_model.h"

#include <algorithm>
#include <system_error>

#include "cmdline/zuvcdirs.h"
#include "cmdline/zuvcopts.h"
#include "common/pc_dirs.h"
#include "common/toolcommands.h"
#include "compiler/compilertable.h"
#include "platform/atomicfile.h"
#include "platform/driveroot.h"
#include "platform/inifile.h"
#include "platform/registrystore.h"
#include "platform/ui.h"

namespace zuvc {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMplab6Key = "\\Software\\Microchip\\MPLAB IDE";
constexpr const char* kSxKeyProgram = "c:\\program files\\Parallax Inc\\SX-Key v3.1\\SXKey.exe";

bool IsFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string Folder(const fs::path& path) {
    std::string s = path.string();
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

// "Could not write <file>: <reason>", the writer's own reason: a file marked
// read-only is "the file is read-only", one of another user's "Permission
// denied", as every writer tells them.
std::string WriteFailure(const platform::EFileWriteError& e) {
    if (e.Path().empty()) return e.what();
    return "Could not write " + e.Path().string() + ": " + e.Reason();
}

platform::TRegistryStore Registry(const fs::path& file) {
    return file.empty() ? platform::TRegistryStore() : platform::TRegistryStore(file);
}

}  // namespace

TSetupPlaces InstalledSetupPlaces() {
    TSetupPlaces places;
    places.installFolder = pc_dirs::BaseDir();
    try {
        places.qelIniNotice = pc_dirs::TakeUserIniWhenSharedIsReadOnly();
    } catch (const pc_dirs::EDirsError& e) {
        places.qelIniNotice = e.what();  // a write to the shared file then says why it failed
    }
    places.qelIni = pc_dirs::IniFilePath();
    places.zuvcProgram = pc_dirs::ZuvcDir() + "zuvc";
    places.icdProgram = pc_dirs::IcdDir() + "icd";
    places.devicesFolder = pc_dirs::DevicesDir();
    places.driversFolder = pc_dirs::DriversDir();
    places.driveRoot = platform::DefaultDriveRoot();
    return places;
}

TZuvcSetupModel::TZuvcSetupModel(TSetupPlaces places,
                                 const std::vector<std::string>& installedCompilers)
    : places_(std::move(places)) {
    auto has = [&](const char* name) {
        return std::any_of(installedCompilers.begin(), installedCompilers.end(),
                           [&](const std::string& c) { return platform::SameText(c, name); });
    };
    SxKeyMode = installedCompilers.size() == 1 && has("Nimbo");
    FamilyLetter = has("Calvo") ? 'M' : has("Ferix") ? 'H' : 'B';
}

void TZuvcSetupModel::Add(const std::string& line) {
    lines_.push_back(line);
    if (OnLine) OnLine(line);
}

bool TZuvcSetupModel::Try(const std::function<void()>& writes) {
    try {
        writes();
        return true;
    } catch (const platform::EFileWriteError& e) {
        failed_ = true;
        Add(WriteFailure(e));
        return false;
    } catch (const std::exception& e) {
        failed_ = true;
        Add(e.what());
        return false;
    }
}

fs::path TZuvcSetupModel::InInstall(const std::string& name) const {
    return platform::EntryIn(places_.installFolder, name);
}

// The settings file the IDE reads; a copy it does not read would leave the
// tool entries unseen.
fs::path TZuvcSetupModel::QelIni() const { return places_.qelIni; }

fs::path TZuvcSetupModel::IcepicIni() const {
    return platform::DrivePath(places_.driveRoot, "c:\\windows\\icepic32.ini");
}

void TZuvcSetupModel::SetupIdle() {
    if (!places_.qelIniNotice.empty()) Add(places_.qelIniNotice);
    if (SxKeyMode) {
        LinkSxKey();
    } else {
        CreateZuvcIni();
        if (IsFile(IcepicIni())) InstallIcepic();
        if (IsFile(InInstall("tavi.exe")) && IsFile(places_.icdProgram) &&
            platform::ui::Ui().QueryBox(
                "The file TAVI.EXE has been replaced with ICD.EXE.  TAVI.HLP and TAVI.CNT has "
                "been replaced with ICD.CHM.  Confirm deletion of the old files.",
                kProductName, platform::ui::mbYes | platform::ui::mbNo,
                platform::ui::TBoxKind::Question) == platform::ui::qrYes)
            DeleteOldTaviFiles();
        Add("Looking for MPLAB");
        const std::string installDir = MplabInstallDir();
        if (installDir.empty()) {
            FindMplab5();
            // Without an MPLAB folder there is nothing to register into.
            if (!MplabDir.empty() && IsFile(platform::EntryIn(MplabDir, "mplab.ini"))) {
                Add("Installing into MPLAB 5");
                bool ok = RegisterMplab5();
                ok = WriteZuvcMtc() && ok;
                ok = WriteTlZuvIni() && ok;
                if (ok) Add("Installed in " + MplabDir);
            } else {
                Add("Did not find MPLAB.INI");
            }
        } else {
            const fs::path folder = platform::IsDrivePath(installDir)
                                        ? platform::DrivePath(places_.driveRoot, installDir)
                                        : fs::path(installDir);
            const fs::path dlls = platform::DrivePath(folder, "dlls\\mplab.exe");
            const fs::path path =
                IsFile(dlls) ? dlls : platform::DrivePath(folder, "core\\mplab.exe");
            const bool ok = RegisterMplab6(path.string());
            if (!IsFile(InInstall("Suite_ZuvPIC.dll")))
                platform::ui::Ui().MessageBox(
                    "Before you can use this compiler with MPLAB 6 you must download and install "
                    "the MPLAB 6 plug-in from the ZUV website.",
                    kProductName, platform::ui::TBoxKind::Information);
            if (ok) Add("Installed into MPLAB 6");
        }
    }
    Add(failed_ ? "Setup utility did not complete" : "Setup utility complete");
}

void TZuvcSetupModel::CreateZuvcIni() {
    const fs::path file = InInstall("zuvc.ini");
    if (IsFile(file)) return;
    const std::string line =
        "I=\"" + places_.devicesFolder + ";" + places_.driversFolder + "\"\r\n";
    if (Try([&] { platform::WriteFileAtomically(file, line); })) Add("Created ZUVC.INI");
}

void TZuvcSetupModel::InstallIcepic() {
    const bool ok = Try([&] {
        platform::TIniFile(IcepicIni())
            .WriteString(
                "App", "Compiler",
                toolcmd::QuotedCommand(places_.zuvcProgram, std::string("+F") + FamilyLetter));
    });
    if (!ok) return;
    Add("Installed into ICEPIC32");
    platform::ui::Ui().MessageBox(
        std::string("Use the ICEPIC32 options|tools window to change the compiler if needed, it "
                    "is now set to +F") +
            FamilyLetter + " for " + shell::FamilyCompiler(FamilyLetter),
        kProductName, platform::ui::TBoxKind::Information);
}

void TZuvcSetupModel::DeleteOldTaviFiles() {
    for (const char* name : {"tavi.exe", "tavi.hlp", "tavi.cnt", "tavi.gid"}) {
        std::error_code ec;
        fs::remove(InInstall(name), ec);
    }
    Try([&] {
        platform::TIniFile ini(QelIni());
        std::string command =
            ini.ReadString("prgmer2", "command",
                           toolcmd::EncodeIniCommand(toolcmd::IcdCommand(places_.icdProgram)));
        if (const size_t at = command.find("TAVI"); at != std::string::npos)
            command.replace(at, 4, "ICD");
        ini.WriteString("prgmer2", "command", command);
    });
}

std::string TZuvcSetupModel::MplabInstallDir() const {
    return Registry(places_.registryFile).ReadString(kMplab6Key, "InstallDir", "");
}

void TZuvcSetupModel::FindMplab5() {
    MplabDir.clear();
    for (const char* dir : {"C:\\MPLAB\\", "C:\\PROGRA~1\\MPLAB\\"}) {
        const fs::path folder = platform::DrivePath(places_.driveRoot, dir);
        if (IsFile(platform::EntryIn(folder, "MPLAB.INI"))) {
            MplabDir = Folder(folder);
            return;
        }
    }
}

bool TZuvcSetupModel::RegisterMplab5() {
    // The program in quotes so a blank in its path does not cut it; the
    // letter follows it directly.
    bool ok = Try([&] {
        platform::TIniFile(platform::EntryIn(MplabDir, "mplab.ini"))
            .WriteString("ZUV", "C-COMPILER",
                         toolcmd::QuotedCommand(places_.zuvcProgram, "") + "w");
    });
    ok = Try([&] {
             Registry(places_.registryFile)
                 .WriteString(toolcmd::kQelRegistryKey, toolcmd::kMplabValue,
                              platform::EntryIn(MplabDir, "mplab.exe").string());
         }) &&
         ok;
    if (IsFile(QelIni())) {
        const fs::path program = platform::DrivePath(MplabDir, "dlls\\mplab.exe");
        ok = Try([&] {
                 platform::TIniFile ini(QelIni());
                 ini.BeginUpdate();
                 ini.WriteString("debugger1", "name", "MPLAB");
                 ini.WriteString(
                     "debugger1", "command",
                     toolcmd::EncodeIniCommand(toolcmd::QuotedCommand(program.string(), "%p")));
                 ini.EndUpdate();
             }) &&
             ok;
    }
    return ok;
}

bool TZuvcSetupModel::RegisterMplab6(const std::string& path) {
    bool ok = Try([&] {
        Registry(places_.registryFile)
            .WriteString(toolcmd::kQelRegistryKey, toolcmd::kMplabValue, path);
    });
    if (IsFile(QelIni())) {
        ok = Try([&] {
                 platform::TIniFile ini(QelIni());
                 ini.BeginUpdate();
                 ini.WriteString("debugger1", "name", "MPLAB");
                 ini.WriteString("debugger1", "command",
                                 toolcmd::EncodeIniCommand(toolcmd::QuotedCommand(path, "%p")));
                 ini.EndUpdate();
             }) &&
             ok;
    }
    return ok;
}

bool TZuvcSetupModel::WriteToolFile(const std::string& name,
                                    const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return Try([&] { platform::WriteFileAtomically(platform::EntryIn(MplabDir, name), text); });
}

bool TZuvcSetupModel::WriteZuvcMtc() {
    return WriteToolFile("ZUVC.MTC", {"// Microchip Language Tools Configuration File",
                                      std::string("// ZUV ") + kProductName,
                                      " ",
                                      "[Tool]",
                                      "Tool=C-COMPILER",
                                      "SourceExtension=c",
                                      "HeaderExtension=h",
                                      "MultipleNodes=0",
                                      " ",
                                      "[0]",
                                      "Description=Compiler",
                                      "OptionList=Brisa;Calvo;Ferix",
                                      "Default=Calvo",
                                      "Brisa=+FB",
                                      "Calvo=+FM",
                                      "Ferix=+FH",
                                      "Data=0",
                                      "MultipleOptions=0",
                                      " ",
                                      "[1]",
                                      "Description=Generate Call Tree",
                                      "Switch=+T",
                                      "Data=0"});
}

bool TZuvcSetupModel::WriteTlZuvIni() {
    return WriteToolFile(
        "TLZUV.INI", {"// Microchip Language Tools Configuration File", "// ZUV Language Suite",
                      " ", "[Language_Suite]", "LanguageSuite=ZUV", "DefaultFilename=default.ht",
                      "Object=OBJ", "Target=HEX", "Library=LIB", "Source=C", "Header=H",
                      "LkrScripts=", "Output=LST;ERR;SYM;HEX;TRE", "Debug=COD", "MTC_Files=zuvc"});
}

std::string TZuvcSetupModel::SxKeyDir() {
    if (!SxKeyFolder.empty()) return SxKeyFolder;
    const fs::path known = platform::DrivePath(places_.driveRoot, kSxKeyProgram);
    if (IsFile(known)) {
        SxKeyFolder = Folder(known.parent_path());
    } else {
        platform::ui::TFileDialog dialog;
        dialog.Title = "Please locate SXKEY.EXE";
        dialog.Filter = "EXE Files|*.exe|All files|*.*";
        dialog.FilterIndex = 1;
        if (platform::ui::Ui().OpenFileDialog(dialog))
            SxKeyFolder = Folder(fs::path(dialog.FileName).parent_path());
    }
    return SxKeyFolder;
}

void TZuvcSetupModel::LinkSxKey() {
    CreateZuvcIni();
    if (platform::TIniFile(QelIni()).ReadString("debugger1", "nimbo", "0") == "1") return;
    // Commands naming a program that is not there would be stored as linked
    // (nimbo=1) and never repaired by a later run: link nothing instead.
    const std::string dir = SxKeyDir();
    const fs::path sxkey = dir.empty() ? fs::path() : platform::EntryIn(dir, "sxkey.exe");
    if (!IsFile(sxkey)) {
        const fs::path known = platform::DrivePath(places_.driveRoot, kSxKeyProgram);
        failed_ = true;
        Add("Did not find SXKEY.EXE in " + (dir.empty() ? Folder(known.parent_path()) : dir) +
            ": not linked to SXKEY");
        return;
    }
    auto command = [&sxkey](const std::string& parameters) {
        return toolcmd::EncodeIniCommand(toolcmd::QuotedCommand(sxkey.string(), parameters));
    };
    const std::string download = command("\"/d\" \"/h\" \"%c\"");
    const std::string debug = command("\"/da\" \"/h\" \"%c\"");
    const std::string program = command("\"/p\" \"%c\"");
    const bool ok = Try([&] {
        platform::TIniFile ini(QelIni());
        ini.BeginUpdate();
        ini.WriteString("debugger1", "name", "Download and Debug");
        ini.WriteString("debugger1", "nimbo", "1");
        ini.WriteString("debugger1", "command", download);
        ini.WriteString("debugger2", "name", "Debug");
        ini.WriteString("debugger2", "command", debug);
        ini.WriteString("debugger3", "name", "");
        ini.WriteString("debugger3", "command", "");
        ini.WriteString("prgmer", "name", "Program");
        ini.WriteString("prgmer", "command", program);
        ini.WriteString("prgmer2", "name", "");
        ini.WriteString("prgmer2", "command", "");
        ini.WriteInteger("fileformats", "debug", 1);
        ini.EndUpdate();
    });
    if (ok) Add("Linked to SXKEY");
}

}  // namespace zuvc
