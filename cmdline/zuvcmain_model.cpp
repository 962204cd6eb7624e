#include "cmdline/zuvcmain_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "cmdline/zuvcopts.h"
#include "common/pc_dirs.h"
#include "common/qelutils.h"
#include "compiler/buildunits.h"
#include "compiler/compileoutputs.h"
#include "compiler/compilertable.h"
#include "compiler/qelcomp_model.h"
#include "platform/appendfile.h"
#include "platform/filelimit.h"
#include "platform/fileowner.h"
#include "platform/inifile.h"
#include "platform/ui.h"

namespace zuvc {

namespace fs = std::filesystem;

namespace {

struct TRunState {
    bool done = false;
    bool failed = false;
    // The last compile was cut short by a signal.
    bool interrupted = false;
    std::string buildErrorFile;
    std::string buildBase;
    // What every compile of the build may not write over.
    std::vector<std::pair<std::string, std::string>> buildInputs;
    TLauncher* launcher = nullptr;
};

TRunState& Run() {
    static TRunState state;
    return state;
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

void DeleteFile(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// One compile through the compile driver; true when it failed: a row of
// the error file reports an error, or the driver found the compile failed
// after the engine (a file not written whole), which is named here when
// the error file is not echoed. A compile refused before the engine throws
// shell::EInOutError naming the file and the reason.
// The compile the options ask for, of base and ext.
shell::TCompileRequest Request(const std::string& base, const std::string& ext,
                               const std::string& errorFileText) {
    const auto& o = Options();
    shell::TCompileRequest r;
    r.Compiler = o.Family;
    r.BasePath = base;
    r.SourceExt = ext;
    r.IncludeDirs = o.IncludeDirs;
    r.BaseDir = pc_dirs::BaseDir();
    r.OutputMode = o.OutputMode;
    r.ErrorFileName = errorFileText;
    r.GlobalDefines = o.GlobalDefines;
    r.DebugFormat = o.DebugFormat;
    r.ObjectFormat = o.ObjectFormat;
    r.ListFormat = o.ListFormat;
    r.ErrorFormat = o.ErrorFormat;
    r.YLevel = o.YLevel;
    r.OptionBits = o.OptionBits;
    r.WindowFlags = o.WindowFlags;
    r.BuildInputs = Run().buildInputs;
    return r;
}

bool Compile(const std::string& base, const std::string& ext, const std::string& errorFileText) {
    const auto& o = Options();
    const shell::TCompileRequest r = Request(base, ext, errorFileText);
    shell::TCompileResult result;
    uint16_t lastMessage = 0;
    shell::RunCompiler(r, result, lastMessage);
    Run().interrupted = result.Interrupted;
    // "+ST" has shown the reason with the error file's rows.
    if (!result.Failure.empty() && !(o.OptionBits & obStdErr))
        std::fprintf(stderr, "%s: %s\n", kProductName, result.Failure.c_str());
    const std::string errorFile =
        errorFileText.rfind(">>", 0) == 0 ? errorFileText.substr(2) : errorFileText;
    return !result.Failure.empty() || ErrorFileHoldsError(errorFile);
}

std::string NoFilesText(const std::string& buildFile) {
    return "No files to build in " + buildFile;
}

// A copy of a project under another name holds no list of units.
std::string NotAProjectText(const std::string& buildFile) {
    return "Cannot build " + buildFile + ": a project builds from its .pjt file";
}

// Why a build file is no list of units by its kind: a source, or a file a
// compile writes, which a list would read a unit a line of its text; "" for
// a project or any other file, read as a list.
std::string NotABuildListText(const std::string& buildFile) {
    const std::string ext = pc_dirs::FileExt(buildFile);
    const auto is = [&](std::initializer_list<const char*> kinds) {
        return std::any_of(kinds.begin(), kinds.end(),
                           [&](const char* kind) { return platform::SameText(ext, kind); });
    };
    if (is({"C", "H", "ASM"}))
        return "Cannot build " + buildFile +
               ": it is a source file, not a build list or project; compile it without BUILD=";
    if (is({"HEX", "O", "SYM", "OSYM", "COD", "COF", "TRE", "STA"}))
        return "Cannot build " + buildFile +
               ": it is a file a compile writes, not a build list or project";
    return {};
}

// A build file read as a list that holds no list of units.
class ENotABuildList : public shell::EInOutError {
 public:
    using shell::EInOutError::EInOutError;
};

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// What a list's line that names no unit was looked for as: its source and
// its object. A line whose extension is longer than the ten characters a
// unit's name loses (StripExtension) is text, not a name, and is quoted
// whole rather than cut into one.
std::string LookedFor(const std::string& unit, const std::string& stem) {
    const std::string name = unit.substr(unit.find_last_of("\\/") + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && name.size() - dot - 1 > 10) return {};
    return ": neither " + stem + ".c nor " + stem + ".o is there";
}

// Adds row to the build's error file, whole or not at all.
void AppendBuildRow(const std::string& row) {
    platform::TAppendFile err;
    if (err.Open(Run().buildBase + ".err").empty()) {
        err.Write(row + "\r\n");
        err.Close();
    }
}

void ReportBuildRow(const std::string& row, const std::string& text) {
    AppendBuildRow(row);
    if (Options().OptionBits & obStdErr)
        shell::WriteStdErrLine(row);
    else
        std::fprintf(stderr, "%s: %s\n", kProductName, text.c_str());
}

// A build refused before its error file is touched: said on standard error
// alone, as ReportBuildError says it.
void RefuseBuild(const std::string& text) {
    Run().failed = true;
    if (Options().OptionBits & obStdErr)
        shell::WriteStdErrLine("Error: " + text);
    else
        std::fprintf(stderr, "%s: %s\n", kProductName, text.c_str());
}

// A build that cannot go on says why in its error file, as a row "Error: "
// and the text, and on standard error: as that row with "+ST", else as a
// refused compile says it.
void ReportBuildError(const std::string& text) {
    Run().failed = true;
    ReportBuildRow("Error: " + text, text);
}

// A failed side effect of the build (the project's [Units] Link not
// brought up to date) is told as a row "Warning: " the same ways; the
// build goes on and its result decides.
void ReportBuildWarning(const std::string& text) { ReportBuildRow("Warning: " + text, text); }

}  // namespace

// A compile that left no error file at all reported nothing, so its outputs
// cannot be trusted either.
bool ErrorFileHoldsError(const std::string& path) {
    platform::CheckFileSize(path, shell::kMaxErrorFileBytes, shell::kErrorFileKind);
    std::ifstream in(path, std::ios::binary);
    if (!in) return true;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (shell::IsErrorRow(line)) return true;
    }
    return false;
}

void SplitSource(const std::string& source, std::string& base, std::string& ext) {
    const auto pos = source.find_last_of(".\\/");
    if (pos != std::string::npos && source[pos] == '.') {
        base = source.substr(0, pos);
        ext = source.substr(pos + 1, 3);
    } else {
        base = source;
        ext.clear();
    }
}

bool DoIt() {
    auto& run = Run();
    if (run.done) return false;
    run.done = true;
    const auto& o = Options();
    if (o.BuildFile.empty()) {
        std::string base, ext;
        SplitSource(o.Source, base, ext);
        // The engine writes its messages to the file this names; the
        // source's own .err is where the user and "+ST" look for them (a
        // link's is named after its program).
        run.failed = Compile(base, ext, base + ".err");
    } else {
        BuildProject(o.BuildFile);
    }
    return true;
}

const char* const kNoSourceText =
    "No file to compile: name a C file, or BUILD= and a project, on the command line";

bool AskSourceName() {
    auto& o = Options();
    // A build names its own units; only a compile without a source asks.
    if (o.Source != "NONAME.C" || !o.BuildFile.empty()) return true;
    std::string name = o.Source;
    if (!platform::ui::Ui().InputQuery("Enter filename", "Enter file to compile: ", name))
        return false;
    o.Source = name;
    o.WindowFlags |= 0xC0;
    return true;
}

void ResetDoIt() {
    TLauncher* launcher = Run().launcher;
    Run() = TRunState();
    Run().launcher = launcher;
}

const std::string& BuildErrorFile() { return Run().buildErrorFile; }

bool Failed() { return Run().failed; }

namespace {

// What a build's compile of a unit as a whole (CompileUnit 'C') is asked,
// every setting of it; a unit of several is asked the same as a unit.
shell::TCompileSettings AskedSettings() {
    shell::TCompileRequest r = Request("", ".c", "");
    r.OutputMode = "hex";
    return shell::SettingsOf(r);
}

}  // namespace

void ReadBuildList(const std::string& buildFile, std::string& hexFile, TStringList& toCompile,
                   TStringList& objects) {
    toCompile.clear();
    objects.clear();
    // A list names a unit a line, as a project does: one far larger than a
    // project file can be, or no file at all (a folder, a named pipe), is
    // none.
    platform::CheckFileSize(buildFile, platform::TIniFile::kMaxFileBytes,
                            platform::TIniFile::kFileKind);
    TStringList units;
    if (IsFile(buildFile)) {
        std::ifstream in(buildFile, std::ios::binary);
        bool first = true;
        for (std::string line; std::getline(in, line); first = false) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // An editor's UTF-8 mark before the first line is no part of it.
            if (first && line.starts_with(kUtf8Mark)) line.erase(0, kUtf8Mark.size());
            if (line.empty()) continue;  // a blank line names no unit
            // A section header ("[Units]") is a project's text, not a unit.
            if (line.front() == '[' && line.back() == ']')
                throw ENotABuildList(NotAProjectText(buildFile));
            units.push_back(shell::UnitBesideProject(buildFile, line));
            const std::string n = shell::StripExtension(units.back());
            // A line that names neither a source nor an object is no unit:
            // the file is no list (a listing named where the list goes).
            if (!IsFile(n + ".c") && !IsFile(n + ".o"))
                throw ENotABuildList("Cannot build " + buildFile + ": its line \"" + line +
                                     "\" names no unit" + LookedFor(units.back(), n));
            objects.push_back(n + ".o");
        }
    }
    if (const std::string why = shell::SharedObjectText(units); !why.empty())
        throw shell::EInOutError("Cannot build " + buildFile + ": " + why);
    // A unit compiled otherwise than this build asks (for the debugger,
    // with another compiler, debug file, define...) is compiled again.
    const shell::TCompileSettings asked = AskedSettings();
    if (objects.size() > 1) {
        const shell::TCompileSettings unitAsked = shell::UnitSettings(asked);
        for (const auto& object : objects) {
            const std::string n = shell::StripExtension(object);
            if (!shell::OutputsCurrent(n + ".osym", n + ".o", &unitAsked))
                toCompile.push_back(n + ".c");
        }
    } else if (objects.size() == 1) {
        const std::string n = shell::StripExtension(objects[0]);
        if (!shell::OutputsCurrent(n + ".sym", pc_dirs::FileWithExtension(n, ".hex"), &asked))
            toCompile.push_back(n + ".c");
    }
    hexFile = shell::StripExtension(buildFile) + ".hex";
}

namespace {

// A project by its extension: a list in a folder "x.pjt.d" is a list.
bool IsProjectName(const std::string& buildFile) {
    return platform::SameText(pc_dirs::FileExt(buildFile), "PJT");
}

// Why buildFile cannot be built, as far as the file itself tells: it is
// not there or no file, far larger than a project, a file of another kind
// by its name (a source, an output, a copy of a project), or a list whose
// lines name no units. "" for a file read as a project or a list.
std::string BuildFileRefusal(const std::string& buildFile) {
    if (const std::string why = NotABuildListText(buildFile); !why.empty()) return why;
    if (const std::string why = shell::ReadRefusal(buildFile, "the build file"); !why.empty())
        return why;
    try {
        platform::CheckFileSize(buildFile, platform::TIniFile::kMaxFileBytes,
                                platform::TIniFile::kFileKind);
    } catch (const platform::EFileRefused& e) {
        return e.what();
    }
    if (IsProjectName(buildFile)) return {};
    // A copy of a project ("blink.pjt.bak") holds no list of sources.
    if (shell::ContainsNoCase(pc_dirs::StripPath(buildFile), ".pjt"))
        return NotAProjectText(buildFile);
    std::string hexFile;
    TStringList toCompile, objects;
    try {
        ReadBuildList(buildFile, hexFile, toCompile, objects);
    } catch (const ENotABuildList& e) {
        return e.what();
    } catch (const std::exception&) {
        // A list of units that cannot be built is told by the build, in
        // its error file.
        return {};
    }
    if (objects.empty()) return NoFilesText(buildFile);
    return {};
}

// Why the build of buildFile may not write its error file: it is the
// project or list, or a unit's source. The units as a look at them finds
// them, writing nothing; one that cannot be read is told by the build.
std::string ErrorFileInputRefusal(const std::string& buildFile) {
    const bool project = IsProjectName(buildFile);
    std::vector<std::pair<std::string, std::string>> inputs{
        {buildFile, project ? "the project file" : "the build list"}};
    std::string hexFile;
    TStringList toCompile, objects, linkList;
    try {
        if (project)
            shell::CollectBuildUnits(buildFile, hexFile, toCompile, false, objects, linkList,
                                     false);
        else if (IsFile(buildFile))
            ReadBuildList(buildFile, hexFile, toCompile, objects);
    } catch (const std::exception&) {
        objects.clear();
    }
    for (const auto& object : objects)
        inputs.emplace_back(shell::StripExtension(object) + ".c",
                            "the source file of a unit of the build");
    return shell::BuildErrorFileRefusal(Run().buildBase + ".err", inputs);
}

// What a build compiles (toCompile), links (objects) and makes (hexFile),
// as a look at the build file finds them, writing nothing; why it cannot be
// built, or "": no units, two of one object, its compiler not installed
// (when a unit is to be compiled or linked), a unit's source that cannot be
// read. A project's units are judged by the compiler it builds with.
std::string PlanBuild(const std::string& buildFile, bool project, std::string& hexFile,
                      TStringList& toCompile, TStringList& objects) {
    if (project) {
        try {
            Options().Family = BuildCompiler(buildFile);
            TStringList linkList, units;
            const shell::TCompileSettings asked = AskedSettings();
            shell::CollectBuildUnits(buildFile, hexFile, toCompile, false, objects, linkList, false,
                                     &units, nullptr, &asked);
            // One object of two units would be linked twice, one unit's code
            // lost.
            if (const std::string why = shell::SharedObjectText(units); !why.empty())
                return "Cannot build " + buildFile + ": " + why;
        } catch (const std::exception& e) {
            return e.what();
        }
    } else {
        try {
            ReadBuildList(buildFile, hexFile, toCompile, objects);
        } catch (const std::exception& e) {
            return e.what();
        }
    }
    if (objects.empty()) return NoFilesText(buildFile);
    if ((!toCompile.empty() || objects.size() > 1) && !shell::CompilerInstalled(Options().Family))
        return shell::NotInstalledText(Options().Family);
    for (const auto& unit : toCompile)
        if (const std::string why =
                shell::ReadRefusal(shell::StripExtension(unit) + ".c", "the source file");
            !why.empty())
            return why;
    return {};
}

// A build refused before it compiles anything leaves the project as it
// was and makes no error file; one there before tells the refusal, so that
// it never tells an earlier build's result.
void RefuseBuildBeforeCompiling(const std::string& buildFile, const std::string& text) {
    const std::string errorFile = Run().buildBase + ".err";
    if (!platform::IsRegularFile(errorFile)) {
        RefuseBuild(text);
        return;
    }
    const shell::TBuildRun build(errorFile, buildFile);
    ReportBuildError(text);
}

}  // namespace

bool CompileUnit(char kind, std::string name) {
    auto& o = Options();
    o.OutputMode = "hex";
    if (kind == 'E') {
        o.OptionBits |= obUnit;
        o.OutputMode = "E";
    } else if (kind == 'L') {
        o.OptionBits |= obUnit;
        o.OutputMode = "L" + name.substr(5);
        name = Run().buildBase;
    }
    // A unit of several: the window stays open only on error, without timer.
    if (kind == 'E') o.WindowFlags = 0x40;
    // The unit's own error file tells an earlier compile's result: it goes
    // once the unit is compiled, and stays when a signal cut the build short.
    const std::string own = name + ".err";
    const bool apart = own != Run().buildErrorFile.substr(2);
    bool failed = true;
    try {
        failed = Compile(name, ".c", Run().buildErrorFile);
    } catch (...) {
        if (apart) DeleteFile(own);
        throw;
    }
    if (apart && !Run().interrupted) DeleteFile(own);
    return failed;
}

std::string BuildCompiler(const std::string& projectFile) {
    if (Options().FamilyGiven) return Options().Family;
    const std::string compiler = shell::ProjectCompiler(
        platform::TIniFile(projectFile).ReadString("Target Data", "OptionString", ""));
    return compiler.empty() ? Options().Family : compiler;
}

void BuildProject(const std::string& buildFile) {
    auto& run = Run();
    // The build file's own extension goes, never a dotted folder's name.
    run.buildBase = shell::StripExtension(buildFile);
    run.buildErrorFile = ">>" + run.buildBase + ".err";
    run.buildInputs.clear();
    // A build file that is no project or list, or cannot be read, is
    // refused before any file is touched: the error file named after it
    // may be another compile's (blink.err of blink.c).
    if (const std::string why = BuildFileRefusal(buildFile); !why.empty()) {
        RefuseBuild(why);
        return;
    }
    // An error file that is a file the build reads (a link to a unit's
    // source, the list itself) is refused before anything is written in it.
    if (const std::string why = ErrorFileInputRefusal(buildFile); !why.empty()) {
        RefuseBuild(why);
        return;
    }
    // What the build compiles and links is judged before any file is
    // written: a build refused there leaves the project as it was.
    std::string hexFile;
    TStringList toCompile, objects;
    const bool project = IsProjectName(buildFile);
    if (const std::string why = PlanBuild(buildFile, project, hexFile, toCompile, objects);
        !why.empty()) {
        RefuseBuildBeforeCompiling(buildFile, why);
        return;
    }
    // The build begins its error file anew; cut short by a signal, it
    // leaves the one there before as it was.
    const shell::TBuildRun build(run.buildBase + ".err", buildFile);
    // The build's error file, the link of a project and every output lie
    // beside the build file.
    shell::CheckFolderWritable(buildFile);
    std::string projectNotWritten;
    if (project) {
        // The build goes on: the project records how its units are linked.
        TStringList linkList;
        try {
            const shell::TCompileSettings asked = AskedSettings();
            shell::CollectBuildUnits(buildFile, hexFile, toCompile, false, objects, linkList, true,
                                     nullptr, &projectNotWritten, &asked);
        } catch (const std::exception& e) {
            ReportBuildError(e.what());
            return;
        }
        if (!projectNotWritten.empty()) ReportBuildWarning(projectNotWritten);
    }
    // No compile of the build writes over a unit's source or the build file.
    run.buildInputs.emplace_back(buildFile, project ? "the project file" : "the build list");
    for (const auto& object : objects)
        run.buildInputs.emplace_back(shell::StripExtension(object) + ".c",
                                     "the source file of a unit of the build");

    for (auto it = toCompile.rbegin(); it != toCompile.rend(); ++it) {
        const std::string name = shell::StripExtension(*it);
        if (build.Interrupted() || CompileUnit(objects.size() == 1 ? 'C' : 'E', name)) {
            run.failed = true;
            return;
        }
    }
    if (build.Interrupted()) {
        run.failed = true;
        return;
    }
    // Nothing was out of date: the error file still tells this run's result.
    if (toCompile.empty() && objects.size() == 1) {
        try {
            shell::WriteUpToDateErrorFile(run.buildBase + ".err");
        } catch (const std::exception& e) {
            ReportBuildError(e.what());
            return;
        }
        // The error file made anew keeps the warning told before.
        if (!projectNotWritten.empty()) AppendBuildRow("Warning: " + projectNotWritten);
        if (Options().OptionBits & obStdErr)
            for (const auto& row : shell::UpToDateRows()) shell::WriteStdErrLine(row);
        return;
    }
    if (objects.size() > 1) {
        std::string link = "LINK=" + hexFile + "=";
        for (size_t i = 0; i < objects.size(); ++i) link += (i ? "," : "") + objects[i];
        if (CompileUnit('L', link)) run.failed = true;
    }
}

std::string VersionListText() {
    std::string text;
    for (const auto& row : shell::ProductTable())
        if (row.Status == shell::psPresent && row.IsCompiler)
            text += row.ShortName + " version " + row.VersionText + "\r\n";
    return text;
}

void ShowVersionList() { platform::ui::Ui().MessageBox(VersionListText(), kProductName); }

void SetLauncher(TLauncher* launcher) { Run().launcher = launcher; }
TLauncher* Launcher() { return Run().launcher; }

std::string ExampleFilePath(const std::string& name) {
    const std::string base = pc_dirs::BaseDir();
    for (const auto& dir :
         {pc_dirs::ExamplesDir(base), pc_dirs::DriversDir(base), pc_dirs::DevicesDir(base)})
        if (IsFile(dir + name)) return dir + name;
    return {};
}

void OpenExampleFile() {
    const std::string path = ExampleFilePath(Options().Source);
    if (Launcher() != nullptr) Launcher()->Launch("Notepad.exe", path);
}

}  // namespace zuvc
