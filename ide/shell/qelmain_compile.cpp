// The main window's compile road: Compile, Build and the steps they share,
// over the compile driver. The choices of each compile (mode, option word,
// error row, link text) are plain functions, so tests can check them alone.
#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>

#include "common/pc_dirs.h"
#include "common/qelutils.h"
#include "compiler/buildunits.h"
#include "compiler/compileoutputs.h"
#include "compiler/compilertable.h"
#include "compiler/qelcomp_model.h"
#include "ide/shell/prefer_model.h"
#include "ide/shell/qelmain_model.h"
#include "ide/shell/qelmnew_model.h"
#include "platform/appendfile.h"
#include "platform/filelimit.h"
#include "platform/inifile.h"
#include "platform/userdirs.h"

namespace shell {

namespace fs = std::filesystem;

namespace {}  // namespace

std::vector<std::string> ReadErrorFile(const std::string& path) {
    try {
        platform::CheckFileSize(path, kMaxErrorFileBytes, kErrorFileKind);
    } catch (const platform::EFileRefused& e) {
        throw EInOutError(e.what());
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EInOutError("Unable to read the compiler's error file " + path);
    std::vector<std::string> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        rows.push_back(line);
    }
    if (in.bad()) throw EInOutError("Unable to read the compiler's error file " + path);
    return rows;
}

// ------------------------------------------------------------------ choices

uint16_t CompileOptionWord(bool keeptre, bool keepsta, bool keepscratch, bool debug) {
    return static_cast<uint16_t>((keeptre ? 1 : 0) | (keepsta ? 2 : 0) | (keepscratch ? 8 : 0) |
                                 (debug ? 64 : 0));
}

char DecideCompileMode(const std::string& projectFile) {
    if (!platform::IsRegularFile(projectFile)) return 'C';
    return platform::TIniFile(projectFile).ReadBool("Units", "Link", false) ? 'E' : 'C';
}

int ErrorLineIndex(const std::vector<std::string>& rows) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (IsErrorRow(rows[i])) return static_cast<int>(i);
    return -1;
}

std::string CompileResultText(const std::string& source, const std::vector<std::string>& rows) {
    std::string last;
    for (auto it = rows.rbegin(); it != rows.rend() && last.empty(); ++it)
        for (char c : *it)
            if (c != ' ' && c != '\t') {
                last = *it;
                break;
            }
    std::string text;
    for (char c : last) {
        if (c == '\t') c = ' ';
        if (c == ' ' && (text.empty() || text.back() == ' ')) continue;
        text += c;
    }
    if (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.empty()) text = "Compilation complete.";
    return pc_dirs::StripPath(source) + ": " + text;
}

std::string LinkText(const std::string& hexFile, const std::vector<std::string>& units) {
    std::string text = "LINK=" + hexFile + "=";
    for (size_t i = 0; i < units.size(); ++i) text += (i > 0 ? "," : "") + units[i];
    return text;
}

int TopLineFor(int line) { return line - 10 > 1 ? line - 10 : 1; }

// ------------------------------------------------------------------ the road

std::string TQelMainModel::CompilerShortName() const {
    if (!missingCompiler_.empty()) return missingCompiler_;
    const int index = CompilerIndex();
    return index >= 0 && index < static_cast<int>(compilernames.size())
               ? compilernames[static_cast<size_t>(index)]
               : std::string();
}

const TPreferencesModel& TQelMainModel::Options() {
    if (const TPreferencesModel* options = site_.Preferences()) return *options;
    // Without the File Formats window the options are those of a fresh
    // qel.ini.
    static const TPreferencesModel defaults([] { return std::string(); });
    return defaults;
}

const void* TQelMainModel::PageControl(int page) const {
    if (notebook_.IsEditor(page)) return &notebook_.Editor(page);
    if (notebook_.IsViewer(page)) return &notebook_.Viewer(page);
    return nullptr;
}

bool TQelMainModel::SaveForCompile() {
    std::string unsaved;
    if (SaveAll1Click(&unsaved)) return true;
    // A running compile keeps its own result on show.
    if (compiling_ || CompileRunning()) return false;
    const std::string text = "Not compiled: " + pc_dirs::StripPath(unsaved) + " could not be saved";
    if (editor::TErrorListModel* list = site_.ErrorList()) {
        list->ClearLines();
        list->AddLine("Error: " + text);
        list->SetSelected(0);
    }
    // Also for the check before debugging, which must not start on the
    // last compile's program.
    errorfound = true;
    if (Options().get_error_format() & 0x4000) site_.ShowCompilerList();
    errorshown = true;
    resultshown = false;
    SetPanel(2, text);
    return false;
}

void TQelMainModel::Compile1Click() {
    if (projectdir.empty() && projectname.empty()) return;
    if (!SaveForCompile()) return;
    const bool running = compiling_;
    bool error = true;
    try {
        if (!precompile(true, false, unitname == projectname, projectdir + unitname)) return;
        error = compileonefile('?', projectdir + unitname);
    } catch (const std::exception& e) {
        ErrorBox(e.what());
    }
    // Whatever failed on the way, the pages come back and Compile with them.
    if (!running && compiling_) postcompile(error);
    if (Action("projecttree").checked) site_.RebuildProjectTree();
}

void TQelMainModel::buildproject(bool whole, bool onlyChanged) {
    if (!SaveForCompile()) return;
    const bool running = compiling_;
    bool error = true;
    // The build begins the project's error file anew; cut short by a
    // signal, it leaves the one there before as it was (and qel ends by it
    // when the build is over).
    std::optional<TBuildRun> build;
    try {
        if (!precompile(true, true, true, projectdir + projectname)) return;
        // An error file that is the project or a unit's source (a link) is
        // refused before the build writes anything in it.
        {
            const std::string pjt = ProjectFileName();
            std::vector<std::pair<std::string, std::string>> inputs{{pjt, "the project file"}};
            std::string hex;
            TStringList compileList, objList, linkList;
            try {
                CollectBuildUnits(pjt, hex, compileList, false, objList, linkList, false);
            } catch (const std::exception&) {
                // The build itself says why.
                objList.clear();
            }
            for (const auto& object : objList)
                inputs.emplace_back(StripExtension(object) + ".c",
                                    "the source file of a unit of the build");
            if (const std::string why =
                    BuildErrorFileRefusal(projectdir + projectname + ".err", inputs);
                !why.empty())
                throw EInOutError(why);
        }
        build.emplace(projectdir + projectname + ".err", ProjectFileName());
        if (whole) {
            const std::string pjt = ProjectFileName();
            const bool link = platform::IsRegularFile(pjt) &&
                              platform::TIniFile(pjt).ReadBool("Units", "Link", false);
            std::string hex;
            TStringList compileList, objList, linkList, units;
            // A project its user may not write (a member of its group, a
            // full disk) is built all the same: the build's list and error
            // file tell the failed write.
            std::string notWritten;
            // A unit compiled otherwise than this build asks (for the
            // debugger, with another compiler) is compiled again.
            const TCompileSettings asked = AskedSettings();
            CollectBuildUnits(pjt, hex, compileList, !onlyChanged, objList, linkList, true, &units,
                              &notWritten, &asked);
            // One object of two units would be linked twice, one unit's
            // code lost.
            if (const std::string why = SharedObjectText(units); !why.empty())
                throw EInOutError("Cannot build " + pjt + ": " + why);
            const auto warn = [&] {
                if (notWritten.empty()) return;
                platform::TAppendFile err;
                if (err.Open(projectdir + projectname + ".err").empty()) {
                    err.Write("Warning: " + notWritten + "\r\n");
                    err.Close();
                }
            };
            warn();
            Action("separatelink").checked = !linkList.empty();
            Changed();
            // No compile of the build writes over a unit's source or the
            // project.
            buildInputs_ = {{pjt, "the project file"}};
            for (const auto& object : objList)
                buildInputs_.emplace_back(StripExtension(object) + ".c",
                                          "the source file of a unit of the build");
            error = false;
            for (int i = static_cast<int>(compileList.size()) - 1;
                 i >= 0 && !error && !build->Interrupted(); --i) {
                const std::string unit = StripExtension(compileList[static_cast<size_t>(i)]);
                precompile(false, true, false, unit);
                error = compileonefile(i == 0 && !link ? 'C' : 'E', unit);
            }
            error = error || build->Interrupted();
            const bool linked = linkList.size() > 1 && link;
            if (linked && !error) error = compileonefile('L', LinkText(hex, linkList));
            // Nothing was out of date: the error file, the list and the
            // status bar still tell this build's result.
            if (compileList.empty() && !linked) {
                error = true;
                WriteUpToDateErrorFile(projectdir + projectname + ".err");
                warn();
                std::vector<std::string> rows = UpToDateRows();
                if (!notWritten.empty()) rows.push_back("Warning: " + notWritten);
                if (editor::TErrorListModel* list = site_.ErrorList()) {
                    list->ClearLines();
                    for (const auto& row : rows) list->AddLine(row);
                    list->SetSelected(-1);
                }
                errorfound = false;
                errorshown = false;
                resultshown = true;
                SetPanel(2, pc_dirs::StripPath(pjt) + ": " + rows.front());
                if (Options().get_error_format() & 0x4000) site_.ShowCompilerList();
                error = false;
            }
        } else {
            error = compileonefile(unitname != projectname ? 'E' : '?', projectdir + unitname);
        }
    } catch (const std::exception& e) {
        ErrorBox(e.what());
    }
    buildInputs_.clear();
    if (!running && compiling_) postcompile(error);
    if (Action("projecttree").checked) site_.RebuildProjectTree();
    updateactions(1);
}

bool TQelMainModel::precompile(bool reset, bool build, bool useSym, const std::string& base) {
    if (reset) {
        // A running compile keeps its error file: the guard comes first.
        if (compiling_ || !Action("ActionCompile").enabled || CompileRunning()) return false;
        if (build) {
            // The build begins it anew (TBuildRun).
            errorfile = ">>" + projectdir + projectname + ".err";
        } else {
            errorfile = base + ".err";
        }
        // Only a processor this command's compile reported is kept.
        lastprocessor = 0;
        compiling_ = true;
        Action("ActionCompile").enabled = false;
        Changed();
        reopenpages_.clear();
    }
    TStringList outputs;
    ReadOutputFiles(base, useSym, outputs);
    for (const auto& file : outputs) releasepage(file);
    releasepage((platform::UserStateDir() / "c.log").string());
    if (const int scratch = PageOfFile(base + ".$$$"); scratch >= 0) doclosefile(scratch);
    return true;
}

void TQelMainModel::releasepage(const std::string& file) {
    const int page = PageOfFile(file);
    if (page < 0) return;
    for (int i = 0; i < notebook_.PageCount(); ++i) {
        if (notebook_.PageFileName(i) != notebook_.PageFileName(page)) continue;
        const void* control = PageControl(i);
        if (std::find(reopenpages_.begin(), reopenpages_.end(), control) == reopenpages_.end())
            reopenpages_.push_back(control);
        if (notebook_.IsEditor(i))
            notebook_.Editor(i).Close();
        else if (notebook_.IsViewer(i))
            notebook_.Viewer(i).SetData({});
    }
}

TCompileChoice TQelMainModel::makeoptionword(char mode, const std::string& base) {
    const TPreferencesModel& options = Options();
    TCompileChoice c;
    c.base = base;
    c.outputMode = options.get_object_ext();
    c.options = CompileOptionWord(options.keeptre, options.keepsta, options.keepscratch,
                                  site_.DriverLoaded() || forceicd);
    c.mode = mode == '?' ? DecideCompileMode(ProjectFileName()) : mode;
    if (c.mode == 'E') {
        c.options |= 4;
        c.outputMode = "E";
    } else if (c.mode == 'L') {
        c.options |= 4;
        const auto eq = base.find('=');
        c.outputMode = "L" + (eq == std::string::npos ? std::string() : base.substr(eq + 1));
        c.base = projectdir + projectname;
    }
    // One unit of a build holds the window only on an error.
    c.windowFlags = c.mode == 'E' ? cwHoldError : options.CompileWindowFlags();
    c.readFile = errorfile.starts_with(">>") ? errorfile.substr(2) : errorfile;
    return c;
}

TCompileRequest TQelMainModel::CompileRequest(const TCompileChoice& c) {
    const TPreferencesModel& options = Options();
    TCompileRequest r;
    r.Compiler = CompilerShortName();
    r.BasePath = c.base;
    r.SourceExt = ".c";
    r.IncludeDirs = includedirs;
    r.BaseDir = BaseDir();
    r.OutputMode = c.outputMode;
    r.ErrorFileName = errorfile;
    r.GlobalDefines = site_.GlobalDefinesText();
    r.DebugFormat = static_cast<uint8_t>(options.get_debug_format());
    r.ObjectFormat = static_cast<uint8_t>(options.get_object_format());
    r.ListFormat = static_cast<uint8_t>(options.get_list_format());
    r.ErrorFormat = options.get_error_format();
    r.YLevel = 9;
    r.OptionBits = c.options;
    r.WindowFlags = c.windowFlags;
    r.BuildInputs = buildInputs_;
    return r;
}

TCompileSettings TQelMainModel::AskedSettings() {
    return SettingsOf(CompileRequest(makeoptionword('C', projectdir + projectname)));
}

bool TQelMainModel::compileonefile(char mode, const std::string& base) {
    const TCompileChoice c = makeoptionword(mode, base);
    // The unit's own error file tells an earlier compile's result: it goes
    // once the unit is compiled, and stays when a signal cut it short.
    bool interrupted = false;
    struct TOwnErrorFile {
        std::string path;
        const bool& interrupted;
        ~TOwnErrorFile() {
            std::error_code ec;
            if (!path.empty() && !interrupted) fs::remove(path, ec);
        }
    } own{c.base + ".err" != c.readFile ? c.base + ".err" : std::string(), interrupted};
    const TPreferencesModel& options = Options();
    editor::TErrorListModel* list = site_.ErrorList();
    TTryChain chain(CompilerShortName());
    TCompileResult result;
    std::vector<std::string> rows;
    int selected = -1;
    for (;;) {
        // Made anew each time: "- Try" selects another compiler.
        const TCompileRequest r = CompileRequest(c);
        result = TCompileResult();
        try {
            lastprocessor = RunCompiler(r, result, lasterror);
        } catch (const EInOutError& e) {
            // Refused before the engine: the list tells this compile's
            // result, not the last one's; the caller shows the box.
            if (list != nullptr) {
                list->ClearLines();
                list->AddLine(std::string("Error: ") + e.what());
                list->SetSelected(0);
            }
            errorfound = true;
            if (options.get_error_format() & 0x4000) site_.ShowCompilerList();
            // The status bar tells it as it tells a compile that failed.
            errorshown = true;
            resultshown = false;
            SetPanel(2, e.what());
            throw;
        }
        // A build cut short ends with nothing more to show.
        if (result.Interrupted) {
            interrupted = true;
            return true;
        }

        if (list != nullptr) list->ClearLines();
        errorfound = false;
        if (result.Failure.empty()) {
            rows = ReadErrorFile(c.readFile);
        } else {
            // A file the engine did not write whole: said in the list, also
            // where the error file could not take it, and in a box below.
            try {
                rows = ReadErrorFile(c.readFile);
            } catch (const EInOutError&) {
                rows.clear();
            }
            if (ErrorLineIndex(rows) < 0) rows.push_back("Error: " + result.Failure);
        }
        selected = ErrorLineIndex(rows);
        errorfound = selected >= 0;
        if (list != nullptr) {
            for (const auto& row : rows) list->AddLine(row);
            list->SetSelected(selected);
        }

        // "- Try": the compiler asks for another one. A compiler already
        // tried by this command is not tried again, so engines that name
        // each other cannot keep the command going.
        if (!result.Failure.empty() || rows.empty() ||
            rows.front().find("- Try") == std::string::npos)
            break;
        const std::string suggested = TrySuggestion(rows.front());
        if (ContainsNoCase(r.Compiler, suggested)) break;
        int next = -1;
        for (size_t i = 0; i < compilernames.size(); ++i)
            if (ContainsNoCase(compilernames[i], suggested)) next = static_cast<int>(i);
        if (next < 0 || !chain.Allow(compilernames[static_cast<size_t>(next)])) break;
        SetCompilerIndex(next);
    }
    // Named with the file and the reason, once the list shows it.
    if (!result.Failure.empty()) ErrorBox(result.Failure);

    if (options.get_error_format() & 0x4000) {
        site_.ShowCompilerList();
        if (errorfound) {
            site_.ShowCompilerList();
            if (list != nullptr) list->JumpToSource();
        }
    } else if (errorfound) {
        // An error that names no file (no compiler, a compile that never
        // reached the engine) has no place to show.
        const int page = result.ErrorFile.empty() ? -1 : doopenfile(result.ErrorFile, 'R');
        if (!result.ErrorMessage.empty() && result.ErrorMessage[0] == ' ') {
            std::string text = result.ErrorMessage + "\n\n";
            for (size_t i = 1; i < rows.size(); ++i) text += rows[i] + "\n";
            ErrorBox(text);
        }
        if (page >= 0 && notebook_.IsEditor(page)) {
            auto& editor = notebook_.Editor(page);
            editor.SetSelection(result.ErrorLine, result.ErrorColumn, result.ErrorLine,
                                result.ErrorEndColumn, true);
            site_.FocusActivePage();
            editor.SetTopLine(TopLineFor(result.ErrorLine));
            site_.ProcessMessages();
        }
        errorshown = true;
        SetPanel(2, !result.Failure.empty()        ? result.Failure
                    : !result.ErrorMessage.empty() ? result.ErrorMessage
                                                   : rows[static_cast<size_t>(selected)]);
        return errorfound;
    }
    // The status window may be gone in a second; the result stays here.
    errorshown = errorfound;
    resultshown = !errorfound;
    SetPanel(2, CompileResultText(c.base + ".c", rows));
    return errorfound;
}

void TQelMainModel::postcompile(bool errorFound) {
    for (int i = 0; i < notebook_.PageCount(); ++i) {
        const void* control = PageControl(i);
        if (std::find(reopenpages_.begin(), reopenpages_.end(), control) == reopenpages_.end())
            continue;
        ReloadPage(i);
        notebook_.RefreshFileAge(i);
    }
    reopenpages_.clear();
    if (!errorFound) {
        const std::string pjt = ProjectFileName();
        // Only a project file that is there is offered again (a project the
        // SX Wizard made has none).
        if (platform::IsRegularFile(pjt)) site_.RememberProject(pjt);
        // A build that compiled nothing read no processor to keep.
        try {
            if (lastprocessor != 0) qelmnew::SetProjectProcessor(pjt, lastprocessor);
        } catch (const std::exception& e) {
            ErrorBox(e.what());
        }
        site_.AfterCompile();
    }
    updateactions(1);
    compiling_ = false;
    Action("ActionCompile").enabled = true;
    Changed();
}

void TQelMainModel::set_editor_pos(const std::string& file, int line, int startColumn,
                                   int endColumn) {
    const int page = doopenbyext(file, false);
    if (page < 0) return;
    site_.FocusActivePage();
    if (notebook_.IsEditor(page)) {
        auto& editor = notebook_.Editor(page);
        editor.SetTopLine(TopLineFor(line));
        editor.MoveCaretTo(line, startColumn, false);
        if (startColumn != endColumn) editor.SetSelection(line, startColumn, line, endColumn, true);
    } else if (notebook_.IsViewer(page)) {
        auto& viewer = notebook_.Viewer(page);
        viewer.SetTopLine(TopLineFor(line));
        viewer.SetCaretPos(line, startColumn);
        if (startColumn != endColumn) viewer.SetSelection(line, startColumn, line, endColumn);
    }
    site_.ProcessMessages();
}

void TQelMainModel::GotoPagePosition(int page, int line, int firstCol, int endCol) {
    if (!notebook_.IsEditor(page)) return;
    notebook_.SetActivePage(page);
    site_.FocusActivePage();
    auto& editor = notebook_.Editor(page);
    editor.SelectInLine(line, firstCol, endCol);
    editor.SetTopLine(TopLineFor(line));
}

// ------------------------------------------------------------------ before debugging

bool TQelMainModel::checkdebugready() {
    using platform::ui::mbNo;
    using platform::ui::mbYes;
    using platform::ui::qrYes;
    using platform::ui::Ui;
    const std::string sym = ProjectBasePath() + ".sym";
    if (!platform::IsRegularFile(sym)) {
        ErrorBox("Project must be compiled first.");
        return false;
    }
    try {
        platform::CheckFileSize(sym, kMaxSymbolFileBytes, kSymbolFileKind);
    } catch (const platform::EFileRefused& e) {
        ErrorBox(e.what());
        return false;
    }
    TCompiledSettings compiled;
    try {
        compiled = ReadCompiledSettings(sym);
    } catch (const std::exception&) {
        ErrorBox("Unable to read the project's symbol file " + sym);
        return false;
    }
    // Symbol files of compilers that do not list their settings pass.
    if (!compiled.listed) return true;
    const bool icd = compiled.forDebugger;
    const bool debugFile = compiled.expandedCod || compiled.coff;
    bool ready = true;
    bool recompile = false;
    if (!debugFile) {
        if (Ui().QueryBox("The debugger only supports the Expanded COD format or COFF. To "
                          "automatically set the COFF format and recompile click YES, otherwise "
                          "you have to select it from Options/File Formats.",
                          "Qel", mbYes | mbNo) == qrYes) {
            site_.UseCoffDebugFormat();
            recompile = true;
        } else {
            ready = false;
        }
    }
    if (!icd) {
        if (Ui().QueryBox("Your code does not have ICD mode enable. To recompile with this mode "
                          "click YES, otherwise you have to add \"#device icd=true\" to your code.",
                          "Qel", mbYes | mbNo) == qrYes) {
            forceicd = true;
            recompile = true;
        } else {
            ready = false;
        }
    }
    if (!recompile) return ready;
    // A clean recompile, and no question answered No.
    Compile1Click();
    forceicd = false;
    return ready && !errorfound;
}

}  // namespace shell
