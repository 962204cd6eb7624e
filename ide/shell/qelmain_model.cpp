/*
 * Holds the main window's state apart from its widgets: a name-keyed map of action states
 * (enabled, visible, checked), the status panel texts, the compiler selection and the project and
 * unit names. Each change is reported to the TQelMainSite, which redraws. Opening a file is
 * dispatched by extension (doopenbyext) or filter index (doopenbytype) to doopenfile,
 * doopenreadonly and their siblings, which add notebook pages under an update lock and then call
 * updateactions. FormCreate and then FormShow read the settings file at start; FormCloseQuery and
 * then FormClose write it back through saveenv, which also closes every page. Every action name
 * has to be registered in the constructor, because Action() throws for any other name.
 */
#include "ide/shell/qelmain_model.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "common/icdtext.h"
#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "common/qelhelp.h"
#include "common/qelutils.h"
#include "common/shellfolders.h"
#include "compiler/buildunits.h"
#include "compiler/compilertable.h"
#include "compiler/qelcomp_model.h"
#include "ide/shell/dockinglib_model.h"
#include "ide/shell/qelstart.h"
#include "platform/atomicfile.h"
#include "platform/filelimit.h"
#include "platform/inifile.h"
#include "platform/userdirs.h"

namespace shell {

namespace fs = std::filesystem;
using editor::pkCompare;
using editor::pkEditor;
using editor::pkHex;
using editor::pkReadOnly;
using editor::pkViewer;
using platform::ui::Ui;

// Captions and patterns alternate in the filter. FilterIndexOf numbers the pattern fields from 1,
// so "Source Code" is 1 and "Project files" is 6, and doopenbytype's cases 1 to 6 follow the same
// order.
const char* const kOpenFilter =
    "Source Code|*.c;*.h|Output files|*.lst;*.hex;*.sym;*.tre|Text files|*.txt|Debug "
    "files|*.cod|COFF Debug files|*.cof;*.out;*.o|Project files|*.pjt|All files|*.*";
const char* const kSaveFilter = "Source files|*.c,*.h";

namespace {

constexpr const char* kConfirm = "Confirm";

// The actions of each group that EnableGroup switches together.
const std::vector<std::vector<const char*>>& Groups() {
    // The position in this list is the group number. Groups 0 and 1 are empty, so EnableGroup(0 or
    // 1) only signals Changed. updateactions uses groups 2 to 6.
    static const std::vector<std::vector<const char*>> groups = {
        {},
        {},
        {"ActionCompile", "buildall", "ActionProjectIncludeDirs"},
        {"ActionDbgEnable", "ActionProjectOpenAll", "ActionProjectPrintAll",
         "ActionProjectFindText", "ActionProjectClose", "ActionViewMap"},
        {"ActionViewList"},
        {"ActionViewCallTree"},
        {"ActionViewStatistics"},
    };
    return groups;
}

// The toolbars whose visibility the View > Toolbars check marks follow.
const std::vector<std::pair<const char*, const char*>>& ToolbarActions() {
    // Each pair is an action name and the tool-bar name passed to IsToolbarVisible.
    static const std::vector<std::pair<const char*, const char*>> bars = {
        {"ActionToolbarsGeneral", "General"}, {"ActionToolbarsProject", "Project"},
        {"ActionToolbarsEdit", "Edit"},       {"ActionToolbarsCompile", "Compile"},
        {"ActionToolbarsView", "View"},       {"ActionToolbarsTools", "Tools"},
        {"ActionToolbarsDebug", "Debug"},     {"ActionToolbarsHelp", "Help"},
    };
    return bars;
}

std::string FolderOf(const std::string& file) {
    // The trailing slash is kept: "/p/main.c" gives "/p/", and a name with no slash gives an empty
    // string.
    const auto slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

std::string NameOf(const std::string& file) {
    const auto slash = file.find_last_of('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

// Only the part after the last slash is searched, so "dir.x/file" counts as having no extension.
bool HasExtension(const std::string& file) { return NameOf(file).find('.') != std::string::npos; }

// Releases the notebook's update lock on every way out.
class TUpdateLock {
 public:
    // BeginUpdate and EndUpdate stay paired on every exit, including an early return or an
    // exception from loading a page.
    explicit TUpdateLock(editor::TQelNotebookModel& notebook) : notebook_(notebook) {
        notebook_.BeginUpdate();
    }
    ~TUpdateLock() { notebook_.EndUpdate(); }
    TUpdateLock(const TUpdateLock&) = delete;
    TUpdateLock& operator=(const TUpdateLock&) = delete;

 private:
    editor::TQelNotebookModel& notebook_;
};

}  // namespace

std::string FullName(const std::string& file) {
    if (file.empty()) return file;
    std::error_code ec;
    // For example, "a/../b.c" with the working folder "/w" becomes "/w/b.c". On an error the name
    // comes back unchanged. PageOfFile compares names in this form, so page names must be too.
    const fs::path p = fs::absolute(fs::path(file), ec);
    return ec ? file : p.lexically_normal().string();
}

const editor::TEditorOptions& TQelMainSite::EditorOptions() { return defaultOptions_; }

// ------------------------------------------------------------------ helpers

std::string UpperExt(std::string_view name) {
    // The text after the last dot, upper-cased: "x.tar.gz" gives "GZ", and a name with no dot
    // gives an empty string.
    const auto dot = name.find_last_of('.');
    return dot == std::string_view::npos ? std::string() : icd::UpperCase(name.substr(dot + 1));
}

std::array<int, 3> StatusPanelWidths(int barWidth) {
    // For a bar 601 wide: p2 is 300 and rest is lrint((601-75-75-300-33)/2.0), which is
    // lrint(59.0), so 59. For 600 it is lrint(58.5), which is 58.
    const int p2 = barWidth / 2;
    // The default rounding mode sends halves to the even neighbour.
    const int rest = static_cast<int>(std::lrint((barWidth - 75 - 75 - p2 - 33) / 2.0));
    // A narrow bar makes rest negative, so every width is clamped to zero.
    return {std::max(0, p2), std::max(0, rest), std::max(0, rest)};
}

namespace {

// The fields of text between sep.
std::vector<std::string> Fields(std::string_view text, char sep) {
    // For example, "a||b" splits into "a", "", "b". An empty text gives a single empty field, and
    // a trailing separator gives a trailing empty field.
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const auto at = text.find(sep, start);
        // When no separator is left, npos as the count takes the rest of the text.
        fields.emplace_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) return fields;
        start = at + 1;
    }
}

}  // namespace

int FilterIndexOf(std::string_view file, std::string_view filter) {
    const std::string ext = UpperExt(file);
    // A name with no dot anywhere in the path matches no filter.
    if (file.find('.') == std::string_view::npos) return 0;
    const std::string wanted = "*." + ext;
    // The pattern fields follow the first, third, fifth ... "|".
    const std::vector<std::string> fields = Fields(filter, '|');
    int number = 0;
    // Only the odd fields, which are the pattern lists, are checked, and at most 21 of them. For
    // "x.hex" with kOpenFilter, the second pattern field holds "*.HEX", so the result is 2.
    for (size_t i = 1; i < fields.size() && number < 21; i += 2) {
        ++number;
        if (icd::UpperCase(fields[i]).find(wanted) != std::string::npos) return number;
    }
    return 0;
}

bool IsCompareFile(const std::string& file) {
    // Only a file is looked into: a named pipe would keep the open waiting;
    // the page's own load names what it is.
    if (UpperExt(file) != "$$$" || !platform::IsRegularFile(file)) return false;
    std::ifstream in(file, std::ios::binary);
    char head[10];
    // A file shorter than the ten bytes asked for counts as not a compare file.
    if (!in.read(head, sizeof head)) return false;
    return std::string_view(head, 9) == "Comparing";
}

// Only the first 1024 bytes are checked. A NUL or any byte of 128 or above makes the file binary,
// so text with non-ASCII characters counts as binary. An empty file does not.
bool IsBinaryFile(const std::string& file) {
    if (!platform::IsRegularFile(file)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    char buf[1024];
    in.read(buf, sizeof buf);
    const auto n = in.gcount();
    for (std::streamsize i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(buf[i]);
        if (c == 0 || c >= 128) return true;
    }
    return false;
}

void SystemErrorText(int code, std::string& text) {
    text = std::system_category().message(code);
    // The C library names every code; one it does not know it calls unknown.
    if (text.starts_with("Unknown error")) text.clear();
}

std::string ProjectNameOf(const std::string& file) {
    // The ".c" is removed in either case: "/p/Main.C" gives "Main". "main.h" stays as it is.
    std::string name = NameOf(file);
    if (name.size() >= 2 && icd::UpperCase(name.substr(name.size() - 2)) == ".C")
        name.resize(name.size() - 2);
    return name;
}

// ------------------------------------------------------------------ the model

TQelMainModel::TQelMainModel(editor::TQelNotebookModel& notebook, TDockingLibModel& docking,
                             TQelMainSite& site)
    : IniFilePath([] { return pc_dirs::IniFilePath(); }),
      notebook_(notebook),
      docking_(docking),
      site_(site) {
    OpenDialog.Filter = kOpenFilter;
    SaveDialog.Filter = kSaveFilter;
    // operator[] inserts a default state for each name. Registering every name used later is
    // required, because Action() throws for any unknown name.
    for (const auto& group : Groups())
        for (const char* name : group) actions_[name];
    for (const auto& [action, bar] : ToolbarActions()) actions_[action];
    for (const char* name : {"ActionEditCopy",
                             "ActionEditCut",
                             "ActionEditPaste",
                             "ActionEditGotoLine",
                             "ActionEditNextWindow",
                             "ActionEditPrevWindow",
                             "ActionEditMatchBrace",
                             "ActionEditMatchBraceExt",
                             "ActionEditSelectAll",
                             "ActionEditFind",
                             "ActionEditFindNext",
                             "ActionEditformatSelection",
                             "ActionEditUndo",
                             "ActionEditReplace",
                             "ActionTabIndent",
                             "ActionUnindentTab",
                             "ActionToolbarsCompilerSelect",
                             "erroraction",
                             "projecttree",
                             "separatelink",
                             "ActionDbgDisable",
                             "iniuser",
                             "recallopenfilesaction",
                             "ActionOrderOpenFiles",
                             "ActionViewCOFF",
                             "ActionFormatFile",
                             "ActionProjectOpen",
                             "Action20",
                             "wizardaction",
                             "sxwizardaction",
                             "Action70",
                             "Save1",
                             "SaveAs1",
                             "SaveAll1",
                             "Close1",
                             "CloseAll1",
                             "ActionFilePrint"})
        actions_[name];
    // Every page change in the notebook calls back into NotebookPageChanged.
    notebook_.OnPageChange = [this] { NotebookPageChanged(); };
}

std::string TQelMainModel::BaseDir() const {
    std::string base = ShellFolders().baseDir.string();
    // A trailing slash is ensured so that file names can be appended directly, as in BaseDir() +
    // "zuvcoff".
    if (!base.empty() && base.back() != '/') base += '/';
    return base;
}

void TQelMainModel::Changed() { site_.ActionsChanged(); }

TActionState& TQelMainModel::Action(std::string_view name) {
    const auto it = actions_.find(name);
    // The exception text names the missing action. Reads through the const overload below behave
    // the same way.
    if (it == actions_.end()) throw std::out_of_range("No action " + std::string(name));
    return it->second;
}

const TActionState& TQelMainModel::Action(std::string_view name) const {
    const auto it = actions_.find(name);
    if (it == actions_.end()) throw std::out_of_range("No action " + std::string(name));
    return it->second;
}

void TQelMainModel::EnableGroup(int group, bool on) {
    // A group number outside the table is ignored, and then no Changed is sent.
    if (group < 0 || group >= static_cast<int>(Groups().size())) return;
    for (const char* name : Groups()[static_cast<size_t>(group)]) Action(name).enabled = on;
    Changed();
}

void TQelMainModel::SetPanel(int index, std::string text) {
    // panels_.at throws for an index beyond the panels.
    panels_.at(static_cast<size_t>(index)) = std::move(text);
    site_.StatusChanged();
}

void TQelMainModel::SetCompilerIndex(int index) {
    // Any explicit choice ends the hold that a project with an uninstalled compiler set up. An
    // out-of-range index selects no compiler (-1).
    missingCompiler_.clear();
    compilerIndex_ = index >= 0 && index < static_cast<int>(compilerEntries_.size()) ? index : -1;
    site_.CompilerSelectorChanged();
    compilertypeChange();
}

void TQelMainModel::compilertypeChange() {
    const std::string text =
        compilerIndex_ >= 0 ? compilerEntries_[static_cast<size_t>(compilerIndex_)] : "";
    // The help file depends only on whether the selected entry's text contains "cenix". With no
    // compiler selected, "zuvc" is used.
    qelhelp::SetHelpFile(text.find("cenix") != std::string::npos ? "nimbo" : "zuvc");
}

void TQelMainModel::FormatFileCommand(bool on) {
    auto& a = Action("ActionFormatFile");
    a.enabled = on;
    a.visible = on;
    Changed();
}

// ------------------------------------------------------------------ creation and show

void TQelMainModel::FormCreate() {
    pc_chipr::SetDeviceDb(pc_dirs::UtilsDir() + "devices.dat");
    qelhelp::SetHelpFile("zuvc");
    DebugLog("MA");
    CheckInstallation();
    compilerEntries_.clear();
    compilernames.clear();
    // The entries and their short names are filled in step, so index i in both refers to the same
    // product. A trailing " compiler" is removed from each caption.
    for (const int row : InstalledCompilerRows()) {
        const auto& entry = ProductTable()[static_cast<size_t>(row)];
        std::string text = entry.Description;
        static constexpr std::string_view kSuffix = " compiler";
        if (text.ends_with(kSuffix)) text.resize(text.size() - kSuffix.size());
        compilerEntries_.push_back(text);
        compilernames.push_back(entry.ShortName);
    }
    // With no compiler the index is -1, with one it is 0, and with two or more it is 1, the second
    // entry.
    compilerIndex_ = compilerEntries_.empty() ? -1 : compilerEntries_.size() == 1 ? 0 : 1;
    site_.CompilerSelectorChanged();
    DebugLog("MB");
    if (notebook_.PageCount() > 0) notebook_.SetActivePage(0);
    DebugLog("MC");
    updateactions(0);
    DebugLog("MD");
    // The COFF view is offered only when "zuvcoff" is a regular file in the base folder.
    Action("ActionViewCOFF").visible = platform::IsRegularFile(BaseDir() + "zuvcoff");
    Changed();
}

void TQelMainModel::FormShow() {
    const platform::TIniFile ini(IniFilePath());
    TWindowPlace place;
    // Each coordinate is read with its default and lower bound, with kMaxWindowCoordinate as the
    // upper bound.
    const auto coordinate = [&](const char* key, int def, int min) {
        return static_cast<int>(ini.ReadInteger("qelform", key, def, min, kMaxWindowCoordinate));
    };
    place.top = coordinate("top", 0, -kMaxWindowCoordinate - 1);
    place.left = coordinate("left", 0, -kMaxWindowCoordinate - 1);
    place.height = coordinate("height", 400, 1);
    place.width = coordinate("width", 500, 1);
    place.size = static_cast<int>(
        ini.ReadInteger("qelform", "size", kSizeMaximised, kSizeNormal, kSizeMaximised));
    // A program that starts minimised shows no window to a user whose
    // desktop has no task bar: it comes back in its normal state.
    if (place.size == kSizeMinimised) place.size = kSizeNormal;
    site_.ApplyWindowPlace(place);

    const std::string lastDir = ini.ReadString("lastproject", "dir", "");
    // Both dialogs start in the folder saved as the last project's.
    SaveDialog.InitialDir = lastDir;
    OpenDialog.InitialDir = lastDir;

    site_.BuildToolbars(ini);
    site_.LoadEditorSettings(ini);

    Action("recallopenfilesaction").checked = ini.ReadBool("editoptions", "recall", false);
    // The mark shows the file that is in force, whatever a file says: a
    // per-user file without the key is in force, and stays so.
    Action("iniuser").checked = IniFilePath() == pc_dirs::UserIniPath();
    Action("ActionOrderOpenFiles").checked = ini.ReadBool("editoptions", "orderfiles", false);
    notebook_.SetSortedTabs(Action("ActionOrderOpenFiles").checked);
    Changed();

    // The compiler last selected, unless the project opened below names
    // its own: a project opened at start compiles with its compiler.
    const long index = ini.ReadInteger("compiler", "index", 1);
    compilerIndex_ = index >= 0 && index < static_cast<long>(compilerEntries_.size())
                         ? static_cast<int>(index)
                         : (compilerEntries_.empty() ? -1 : 0);
    site_.CompilerSelectorChanged();

    // With no start file the pages of the last session are reopened, but only when the recall
    // option is checked. A start file whose name contains ".PJT" opens as a project, and any other
    // file opens by its extension.
    if (startfile.empty()) {
        if (Action("recallopenfilesaction").checked) {
            {
                // What their openings tell is one box, once they are open.
                const THeldNotices notices(heldNotices_);
                // The lock is declared after the notices, so it is released first. The single
                // warning box appears after the notebook's update has ended.
                TUpdateLock lock(notebook_);
                const long count = ini.ReadInteger("openfiles", "count", 0);
                for (long i : ini.ListNumbers("openfiles", count, "f")) {
                    const std::string file =
                        ini.ReadString("openfiles", "f" + std::to_string(i), "");
                    // The shared qel.ini names the pages of whoever ran
                    // last: another user's state folder is his alone.
                    if (platform::InOthersStateDir(file)) continue;
                    doopenbyext(file, false);
                }
            }
            // The main file is kept without its ".c", so a page whose name
            // drops to it counts too.
            const std::string project = ini.ReadString("openfiles", "projectfile", "");
            if (!project.empty()) {
                // Pages are searched from the last one. For a stored "/p/main", a page "/p/main.c"
                // matches because FolderOf gives "/p/" and ProjectNameOf gives "main".
                for (int i = notebook_.PageCount() - 1; i >= 0; --i) {
                    const std::string name = notebook_.PageFileName(i);
                    if (name == FullName(project) ||
                        FolderOf(name) + ProjectNameOf(name) == FullName(project)) {
                        setprojectfile(name);
                        break;
                    }
                }
            }
            const std::string unit = ini.ReadString("openfiles", "unitfile", "");
            if (!unit.empty()) setunitfile(unit);
            const std::string current = ini.ReadString("openfiles", "currentfile", "");
            if (!current.empty()) {
                // PageOfFile normalises the stored name, and a current file that did not reopen is
                // ignored.
                const int page = PageOfFile(current);
                if (page >= 0) notebook_.SetActivePage(page);
            }
        }
    } else if (icd::UpperCase(NameOf(startfile)).find(".PJT") != std::string::npos) {
        doopenproject(startfile);
    } else {
        doopenbyext(startfile, false);
    }

    // The folders of the chip headers and drivers are those zuvc's setup
    // gives zuvc.
    const std::string base = BaseDir();
    // The include folders and the start folder default to ones under the base folder when the
    // settings file has no value.
    includedirs = ini.ReadString("default", "includes", pc_dirs::DefaultIncludeDirs(base));
    const std::string dir = ini.ReadString("default", "dir", pc_dirs::ExamplesDir(base));
    std::error_code ec;
    // The working folder changes only when the stored folder exists. Any error is dropped through
    // ec.
    if (!dir.empty() && fs::is_directory(dir, ec)) fs::current_path(dir, ec);

    site_.LoadRecentLists(ini);

    DebugLog("ME");
    // Kind 0 sets the page-dependent groups and kind 1 the project's output groups. Both are
    // needed after the pages and the project have been restored.
    updateactions(0);
    updateactions(1);
    compilertypeChange();
    DebugLog("MF");
    LoadDockLayout(ini);
}

void TQelMainModel::LoadDockLayout(const platform::TIniFile& ini) {
    if (TDockFormModel* output = site_.OutputForm();
        output != nullptr && !docking_.LoadDockForm(ini, *output, kOutputFormSection)) {
        auto& host = docking_.NewTabDockHost();
        docking_.ManualDock(host, docking_.BottomPanel());
        docking_.ManualDock(*output, host.PageControl1());
    }
    if (TDockFormModel* debug = site_.DebugForm();
        debug != nullptr && !docking_.LoadDockForm(ini, *debug, kDebugFormSection))
        docking_.ManualDock(*debug, docking_.RightPanel());
    site_.RestoreDebugWindowLayout(ini);
    // Floating, the project tree is in no panel: its own section keeps its
    // place. Without one it stays where it was made, hidden on the left.
    if (TDockFormModel* tree = site_.ProjectTreeForm())
        docking_.LoadDockForm(ini, *tree, kProjectTreeSection);
    docking_.LoadPanels(ini, kDockSitesSection);
    // Shown again as it was left, the tree shows the project as View >
    // Project Tree would.
    if (const TDockFormModel* tree = site_.ProjectTreeForm();
        tree != nullptr && docking_.IsDockFormVisible(*tree))
        site_.RebuildProjectTree();
}

void TQelMainModel::SaveDockLayout() {
    // The geometry is captured before the file is opened, so the values written are the current
    // ones.
    site_.CaptureDockGeometry();
    try {
        platform::TIniFile ini(IniFilePath());
        ini.BeginUpdate();
        if (TDockFormModel* output = site_.OutputForm())
            docking_.SaveDockForm(ini, *output, kOutputFormSection);
        if (TDockFormModel* debug = site_.DebugForm())
            docking_.SaveDockForm(ini, *debug, kDebugFormSection);
        site_.SaveDebugWindowLayout(ini);
        if (TDockFormModel* tree = site_.ProjectTreeForm())
            docking_.SaveDockForm(ini, *tree, kProjectTreeSection);
        docking_.SavePanels(ini, kDockSitesSection);
        ini.EndUpdate();
    } catch (const std::exception& e) {
        // After an exception the error is shown, and nothing further of the layout is written.
        ErrorBox(e.what());
    }
}

// ------------------------------------------------------------------ closing

bool TQelMainModel::FormCloseQuery(const std::function<void()>& closeAgain) {
    // The engine processes messages while it compiles; the window must stay.
    if (CompileRunning()) return false;
    if (site_.DriverLoaded()) {
        // closeAgain is passed to StopDebugger, and the close is refused for now.
        site_.StopDebugger(true, closeAgain);
        return false;
    }
    return true;
}

bool TQelMainModel::FormClose() {
    // saveenv returns false when a page refused to close, and the window then stays open.
    if (!saveenv()) return false;
    // The layout goes to the settings file too: one that refused the
    // settings has been told once already.
    if (!settingsRefused_) SaveDockLayout();
    return true;
}

bool TQelMainModel::saveenv() {
    // The flag is reset on each call, so a later attempt can succeed and the layout is saved
    // again.
    settingsRefused_ = false;
    try {
        platform::TIniFile ini(IniFilePath());
        ini.BeginUpdate();
        const TWindowPlace place = site_.CurrentWindowPlace();
        ini.WriteInteger("qelform", "size", place.size);
        ini.WriteInteger("qelform", "top", place.top);
        ini.WriteInteger("qelform", "left", place.left);
        ini.WriteInteger("qelform", "height", place.height);
        ini.WriteInteger("qelform", "width", place.width);
        ini.WriteString("lastproject", "dir", SaveDialog.InitialDir);
        site_.SaveRecentLists(ini);
        ini.WriteBool("editoptions", "recall", Action("recallopenfilesaction").checked);
        ini.WriteBool("editoptions", "orderfiles", Action("ActionOrderOpenFiles").checked);
        ini.WriteBool("qelform", "userini", Action("iniuser").checked);
        ini.WriteInteger("openfiles", "count", notebook_.PageCount());
        for (int i = 0; i < notebook_.PageCount(); ++i)
            ini.WriteString("openfiles", "f" + std::to_string(i + 1), notebook_.PageFileName(i));
        // The project is stored without ".c", because ProjectNameOf removed it. FormShow matches
        // pages against this form.
        ini.WriteString("openfiles", "projectfile", projectdir + projectname);
        ini.WriteString("openfiles", "unitfile", unitname);
        ini.WriteString("openfiles", "currentfile", notebook_.ActiveFileName());
        ini.WriteString("default", "includes", includedirs);
        std::error_code ec;
        const fs::path cwd = fs::current_path(ec);
        // The folder is written with a trailing slash, or empty when it cannot be found.
        ini.WriteString("default", "dir", ec ? std::string() : cwd.string() + "/");
        // The user's selection, not the blank of a project whose compiler
        // is not installed.
        ini.WriteInteger("compiler", "index",
                         missingCompiler_.empty() ? compilerIndex_ : heldCompilerIndex_);
        const auto history = site_.FindHistory();
        // Find history entries are keyed "0", "1" and so on, in the order the site returns them.
        for (size_t i = 0; i < history.size(); ++i)
            ini.WriteString("findhistory", std::to_string(i), history[i]);
        site_.SaveToolbars(ini);
        ini.EndUpdate();
    } catch (const std::exception& e) {
        // Settings that cannot be written must not keep the window open,
        // nor lose the pages' changes: the pages are still asked about.
        ErrorBox(e.what());
        settingsRefused_ = true;
    }
    // The project list goes to the same file: not tried again, and told
    // again, when it refused the settings.
    if (!settingsRefused_) site_.SaveProjectList();
    // The result is CloseAll1Click's, which is false when a page's save failed, so the window
    // stays.
    return CloseAll1Click();
}

// ------------------------------------------------------------------ activation and idle

void TQelMainModel::ReloadPage(int page) {
    const std::string file = notebook_.PageFileName(page);
    try {
        if (notebook_.IsEditor(page))
            notebook_.Editor(page).LoadFromFile(file);
        else
            notebook_.Viewer(page).LoadFromFile(file);
    } catch (const std::exception& e) {
        // The page keeps what it showed.
        ErrorBox(e.what());
    }
}

void TQelMainModel::qelactivated() {
    // A question's own window coming and going must not ask again.
    if (activating_) return;
    // TDone clears the flag on every way out, including an exception from a dialog or a reload.
    activating_ = true;
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done{activating_};
    for (int i = 0; i < notebook_.PageCount(); ++i) {
        // An age of -1 means the file is gone.
        const int64_t age = editor::FileAge(notebook_.PageFileName(i));
        // A file that is gone is not offered for reloading (that would empty
        // the page); it is asked about once it is back.
        if (age == -1 || age == notebook_.PageFileAge(i)) continue;
        if (ReloadAnswered(i)) ReloadPage(i);
        // The age is refreshed whether or not the reload was accepted, so a declined reload is not
        // asked about again until the file changes once more.
        notebook_.RefreshFileAge(i);
    }
}

bool TQelMainModel::ReloadAnswered(int page) {
    // Only a modified editor page gets the stronger warning. Viewers are never modified.
    const bool modified = notebook_.IsEditor(page) && notebook_.Editor(page).Modified();
    const std::string text =
        "Disk copy of " + notebook_.PageFileName(page) +
        (modified ? " has changed, CHANGES HAVE BEEN MADE TO THE EDITOR COPY AS WELL, "
                    "Reload from disk?"
                  : " has changed, Reload from disk?");
    // Only Yes counts as agreement; any other answer keeps the page as it is.
    return Ui().QueryBox(text, kConfirm, platform::ui::mbYes | platform::ui::mbNo) ==
           platform::ui::qrYes;
}

void TQelMainModel::qelIdleHandler(const TIdleFacts& facts) {
    const int pages = notebook_.PageCount();
    const int active = notebook_.ActivePage();
    const int kind = notebook_.ActivePageKind();
    // The page kind is a set of bit flags, tested here and below with pkEditor, pkViewer,
    // pkReadOnly and pkHex.
    const bool isEditor = (kind & pkEditor) != 0;
    const bool isViewer = (kind & pkViewer) != 0;
    if (facts.notebookFocused && pages > 0) site_.FocusActivePage();

    bool selection = false;
    if (isEditor)
        selection = notebook_.Editor(active).HasSelection();
    else if (isViewer)
        selection = notebook_.Viewer(active).HasSelection();
    Action("ActionEditCopy").enabled = selection;
    Action("ActionEditCut").enabled = selection;
    // Paste needs a writable editor page and text on the clipboard.
    Action("ActionEditPaste").enabled =
        isEditor && (kind & pkReadOnly) == 0 && facts.clipboardHasText;
    // Going to a line makes no sense on a hex page.
    Action("ActionEditGotoLine").enabled = pages > 0 && (kind & pkHex) == 0;
    for (const char* name :
         {"ActionEditNextWindow", "ActionEditPrevWindow", "ActionEditMatchBrace",
          "ActionEditMatchBraceExt", "ActionEditSelectAll", "ActionEditFind", "ActionEditFindNext"})
        Action(name).enabled = pages > 0;
    Action("ActionEditformatSelection").enabled = isEditor && (kind & pkReadOnly) == 0 && selection;
    // Shown while pages are open; usable on a page that may be written.
    Action("ActionFormatFile").enabled =
        Action("ActionFormatFile").visible && isEditor && (kind & pkReadOnly) == 0;
    Action("ActionEditUndo").enabled = isEditor;
    Action("ActionEditReplace").enabled = isEditor;
    // PageCommandStates runs here as well as in updateactions, so the File commands follow the
    // active page on every idle pass.
    PageCommandStates();
    Action("ActionTabIndent").enabled = Action("ActionUnindentTab").enabled =
        isEditor && (kind & pkReadOnly) == 0 && selection;
    for (const auto& [action, bar] : ToolbarActions())
        Action(action).checked = site_.IsToolbarVisible(bar);
    Action("ActionToolbarsCompilerSelect").checked = facts.compilerSelectVisible;
    const TDockFormModel* output = site_.OutputForm();
    Action("erroraction").checked = output != nullptr && docking_.IsDockFormVisible(*output);
    // Closing the project tree by its close box clears the check mark too.
    const TDockFormModel* tree = site_.ProjectTreeForm();
    Action("projecttree").checked = tree != nullptr && docking_.IsDockFormVisible(*tree);
    // These actions are forced on at each idle pass. This overrides the state EnableGroup(2) gives
    // "buildall" in updateactions.
    for (const char* name : {"projecttree", "buildall"}) {
        Action(name).enabled = true;
        Action(name).visible = true;
    }
    Action("separatelink").visible = true;
    Changed();
}

void TQelMainModel::NotebookPageChanged() {
    // The notebook is enabled before updateactions, then disabled again once no page remains.
    notebook_.SetEnabled(true);
    updateactions(2);
    if (notebook_.PageCount() == 0) notebook_.SetEnabled(false);
}

void TQelMainModel::UpdateCaretPanel() {
    // When the active page is neither an editor nor a viewer, the caret panel keeps its text.
    const int active = notebook_.ActivePage();
    editor::TTextPos caret;
    if (notebook_.IsEditor(active))
        caret = notebook_.Editor(active).CaretPos();
    else if (notebook_.IsViewer(active))
        caret = notebook_.Viewer(active).CaretPos();
    else
        return;
    SetPanel(0, std::to_string(caret.Line) + ":" + std::to_string(caret.Col));
}

void TQelMainModel::PageCommandStates() {
    // The File commands that work on the pages have nothing to act on
    // without one; Save and Save As need an editor.
    const int pages = notebook_.PageCount();
    const bool isEditor = (notebook_.ActivePageKind() & pkEditor) != 0;
    for (const char* name : {"SaveAll1", "Close1", "CloseAll1", "ActionFilePrint"})
        Action(name).enabled = pages > 0;
    Action("Save1").enabled = Action("SaveAs1").enabled = isEditor;
}

// Kind 0 sets the groups that depend on the open pages, and kind 1 those that depend on the
// project's output files. Any other kind, such as the 2 that page changes send, updates only the
// panels and the File commands.
void TQelMainModel::updateactions(int kind) {
    const int pages = notebook_.PageCount();
    PageCommandStates();
    if (pages > 0) {
        UpdateCaretPanel();
        // Panel 2 shows the active file's name unless an error or a result message is being shown
        // there.
        if (!errorshown && !resultshown) SetPanel(2, notebook_.ActiveFileName());
    } else {
        // No caret and no file once the last page went; a compile's message
        // stays.
        SetPanel(0, "");
        if (!errorshown && !resultshown) SetPanel(2, "");
    }
    if (kind == 0) {
        if (pages > 0) {
            bool anyEditor = false;
            for (int i = 0; i < pages; ++i) anyEditor = anyEditor || notebook_.IsEditor(i);
            // Group 2 is enabled when at least one page is an editor.
            EnableGroup(2, anyEditor);
            // Pages opened while a compile runs must not lift its guard.
            if (compiling_) Action("ActionCompile").enabled = false;
        } else {
            // With no pages, every output group from 2 to 6 is switched off.
            for (int g = 2; g <= 6; ++g) EnableGroup(g, false);
            Action("ActionDbgEnable").enabled = false;
            Action("ActionDbgDisable").enabled = false;
        }
    } else if (kind == 1) {
        Action("ActionProjectIncludeDirs").enabled = true;
        const std::string base = projectdir + projectname;
        // When the unit is the project, its ".sym" is checked. Otherwise the unit's ".osym" in the
        // project folder is checked: with projectdir "/p/" and unitname "uart", that is
        // "/p/uart.osym".
        const bool symbols = unitname == projectname
                                 ? platform::IsRegularFile(base + ".sym")
                                 : platform::IsRegularFile(projectdir + unitname + ".osym");
        EnableGroup(3, symbols);
        const bool list = platform::IsRegularFile(base + ".lst");
        Action("ActionDbgEnable").enabled = list;
        EnableGroup(4, list);
        EnableGroup(5, platform::IsRegularFile(base + ".tre"));
        EnableGroup(6, platform::IsRegularFile(base + ".sta"));
    }
    Changed();
}

void TQelMainModel::onshowstatus(int line, int column) {
    SetPanel(0, std::to_string(line) + ":" + std::to_string(column));
    // The first caret move after an error or result message restores the file name to panel 2.
    if (errorshown || resultshown) {
        errorshown = false;
        resultshown = false;
        SetPanel(2, notebook_.ActiveFileName());
    }
}

void TQelMainModel::ShowNotice(const std::string& text) {
    // The notice goes to the error list only when there is one. The panel shows it either way
    // until the next caret move.
    if (editor::TErrorListModel* list = site_.ErrorList()) {
        list->AddLine(text);
        site_.ShowCompilerList();
    }
    resultshown = true;
    SetPanel(2, text);
}

// For example, "/p/" and "main" give "/p/main.pjt".
std::string TQelMainModel::ProjectFileName() const { return projectdir + projectname + ".pjt"; }

void TQelMainModel::setprojectfile(const std::string& file, const TProjectOrigin& origin) {
    // The old key is compared at the end, so the project tree is rebuilt only when the project
    // really changes.
    const std::string old = projectdir + projectname;
    projectname = ProjectNameOf(file);
    projectdir = FolderOf(file);
    SetPanel(3, projectname);
    // The unit defaults to the project. The project file's first unit can replace it below.
    unitname = projectname;
    const std::string own = ProjectFileName();
    // The compiler options come from the origin's project file when one is given, else from the
    // project's own ".pjt". Without either file, the origin's options stand.
    const std::string named = origin.projectFile.empty() ? own : origin.projectFile;
    std::string options = origin.options;
    // A project file that cannot be read gives the page's own unit, and
    // the compiler last selected.
    try {
        if (platform::IsRegularFile(own)) {
            const platform::TIniFile pjt(own);
            const std::string unit = pjt.ReadString("Units", "1", "");
            const bool link = pjt.ReadBool("Units", "Link", false);
            if (!unit.empty()) unitname = pc_dirs::RemoveExtension(pc_dirs::BareFileName(unit));
            // The separate-link mark follows the project file's Link key, which defaults to false.
            Action("separatelink").checked = link;
        }
        if (platform::IsRegularFile(named))
            options = platform::TIniFile(named).ReadString("Target Data", "OptionString", "");
    } catch (const std::exception& e) {
        ErrorBox(e.what());
    }
    // A compiler is chosen even after a read error, using whatever options were obtained.
    ChooseProjectCompiler(options);
    SetPanel(4, unitname);
    updateactions(1);
    if (projectdir + projectname != old && Action("projecttree").checked)
        site_.RebuildProjectTree();
}

void TQelMainModel::ChooseProjectCompiler(const std::string& options) {
    const std::string compiler = ProjectCompiler(options);
    if (compiler.empty()) {
        // A project that names none compiles with the compiler last
        // selected, which one naming a compiler not installed set aside.
        if (!missingCompiler_.empty()) SetCompilerIndex(heldCompilerIndex_);
        return;
    }
    // The project's compiler is matched exactly against the installed short names.
    for (size_t i = 0; i < compilernames.size(); ++i)
        if (compilernames[i] == compiler) {
            SetCompilerIndex(static_cast<int>(i));
            return;
        }
    // Not installed: the selector shows none, and a compile says so and
    // compiles nothing, until the user picks one.
    if (missingCompiler_.empty()) heldCompilerIndex_ = compilerIndex_;
    missingCompiler_ = compiler;
    compilerIndex_ = -1;
    site_.CompilerSelectorChanged();
    compilertypeChange();
}

void TQelMainModel::setunitfile(const std::string& file) {
    unitname = pc_dirs::RemoveExtension(pc_dirs::BareFileName(file));
    SetPanel(4, unitname);
    updateactions(1);
}

std::vector<std::string> TQelMainModel::TableOrder() const {
    // Each editor's command processor tries its key tables in this order, with the WordStar table
    // first when that option is on.
    if (site_.EditorOptions().WordStar) return {"WORDSTAR", "DEFAULT"};
    return {"DEFAULT", "WORDSTAR"};
}

void TQelMainModel::ApplyEditorOptions() {
    const auto& options = site_.EditorOptions();
    for (int i = 0; i < notebook_.PageCount(); ++i) {
        if (notebook_.IsViewer(i)) {
            site_.ApplyViewerOptions(i);
        } else if (notebook_.IsEditor(i)) {
            auto& editor = notebook_.Editor(i);
            editor.ApplyOptions(options);
            // A page whose caption has the extension "TRE" gets the "Terminal" font at its current
            // size.
            if (UpperExt(notebook_.PageCaption(i)) == "TRE") {
                editor::TEditorFont font;
                font.Name = "Terminal";
                font.Size = editor.Font().Size;
                editor.SetFont(font);
            }
            editor.CommandProcessor().SetTableOrder(TableOrder());
        }
    }
}

// ------------------------------------------------------------------ opening files

void TQelMainModel::SetupEditor(editor::TOvcTextFileEditorSyntax& editor, const std::string& file) {
    editor.SetFileName(file);
    editor.LoadFromFile(file);
    // The callback keeps a reference to the page's editor, so it reports caret moves to the status
    // panel for as long as that editor exists.
    editor.OnCaretMove = [this, &editor] {
        onshowstatus(editor.CaretPos().Line, editor.CaretPos().Col);
    };
    editor.CommandProcessor().SetTableOrder(TableOrder());
}

bool TQelMainModel::PageFileExists(const std::string& file) {
    if (platform::IsRegularFile(file)) return true;
    // A missing file opens no page without a word; a folder or a named pipe
    // is told, as it is there but cannot be shown.
    try {
        platform::CheckIsFile(file);
    } catch (const platform::ENotAFile& e) {
        ErrorBox(e.what());
    }
    return false;
}

int TQelMainModel::doopenfile(const std::string& name, char kind) {
    notebook_.SetEnabled(true);
    // The Format File command is shown and enabled before the open, even when the open then fails.
    FormatFileCommand(true);
    const std::string file = FullName(name);
    if (!PageFileExists(file)) return -1;
    // A page that is already open is only activated. It is not reloaded, and its file is not added
    // to the recent list again.
    if (const int page = PageOfFile(file); page >= 0) {
        // An open page is shown as it is, also for a compare file; what
        // its opening told is not told again.
        notebook_.SetActivePage(page);
        return page;
    }
    // The read-only notice is raised before the page is added. Inside a THeldNotices scope it
    // joins the single box.
    if (platform::IsReadOnlyFile(file)) ReadOnlyNotice(file);
    TUpdateLock lock(notebook_);
    auto& editor = notebook_.AddEditorPage(file);
    // AddEditorPage makes the new page the active one, so its index is read back from ActivePage.
    const int page = notebook_.ActivePage();
    try {
        SetupEditor(editor, file);
    } catch (const std::exception& e) {
        // A page whose file failed to load is removed and never added to the recent list.
        notebook_.DeletePage(page);
        ErrorBox(e.what());
        updateactions(0);
        return -1;
    }
    site_.AddRecentFile(file);
    OpenDialog.InitialDir = SaveDialog.InitialDir = FolderOf(file);
    editor.MakeBackup = true;
    // The first page opened into an empty notebook also names the project.
    if (notebook_.PageCount() == 1) setprojectfile(file);
    // 'T' makes a text editor and 'D' a diff viewer. 'R' and any other kind keep the editor's own
    // type.
    if (kind == 'T')
        editor.SetEditorType(editor::TextEditor);
    else if (kind == 'D')
        editor.SetEditorType(editor::DiffFileViewer);
    updateactions(0);
    if (site_.NotebookVisible()) site_.FocusActivePage();
    editor.ApplyOptions(site_.EditorOptions());
    return notebook_.ActivePage();
}

void TQelMainModel::OpenDroppedFiles(const std::vector<std::string>& files) {
    const THeldNotices notices(heldNotices_);
    for (const std::string& file : files) doopenbyext(file, false);
}

TQelMainModel::THeldNotices::THeldNotices(std::optional<std::string>& held)
    : held_(held), outer_(!held.has_value()) {
    // Only the outermost holder finds the value empty and takes ownership. Nested holders see a
    // value and do nothing, so a single box appears at the end.
    if (outer_) held_.emplace();
}

TQelMainModel::THeldNotices::~THeldNotices() {
    if (!outer_) return;
    // The text is moved out and the holder reset before the box is shown, so a notice raised while
    // the box is up is shown directly instead of being lost.
    const std::string text = std::move(*held_);
    held_.reset();
    if (!text.empty()) Ui().MessageBox(text, "Warning", platform::ui::TBoxKind::Warning);
}

void TQelMainModel::ReadOnlyNotice(const std::string& file) {
    const std::string text = "File is marked READ ONLY: " + file;
    // Held notices are joined by line breaks.
    if (heldNotices_)
        *heldNotices_ += (heldNotices_->empty() ? "" : "\n") + text;
    else
        Ui().MessageBox(text, "Warning", platform::ui::TBoxKind::Warning);
}

int TQelMainModel::ShowWritten(const std::string& file, const std::function<int()>& open) {
    const int page = PageOfFile(file);
    // A file with no page is opened by the caller's function.
    if (page < 0) return open();
    notebook_.SetActivePage(page);
    // The page held what the command wrote last time; text typed into it
    // is the user's, and goes only when he says so.
    if (!notebook_.IsEditor(page) || !notebook_.Editor(page).Modified() || ReloadAnswered(page))
        ReloadPage(page);
    // The age is refreshed even when the reload was declined, so the next activation does not ask
    // about the same write again.
    notebook_.RefreshFileAge(page);
    updateactions(0);
    return page;
}

int TQelMainModel::ShowWrittenPage(const std::string& name, char kind) {
    const std::string file = FullName(name);
    return ShowWritten(file, [&] { return doopenfile(file, kind); });
}

int TQelMainModel::ShowCompareResult(const std::string& name) {
    const std::string file = FullName(name);
    // One page shows the comparisons: the page of this result, else any
    // compare page (one of another folder's result, or this one reached by
    // another path) takes the new result rather than lie beside it stale.
    for (int i = 0; PageOfFile(file) < 0 && i < notebook_.PageCount(); ++i) {
        if (!notebook_.IsEditor(i) || (notebook_.PageKind(i) & pkCompare) == 0) continue;
        notebook_.SetActivePage(i);
        auto& editor = notebook_.Editor(i);
        try {
            editor.LoadFromFile(file);
            editor.SetFileName(file);
        } catch (const std::exception& e) {
            // The page keeps what it showed.
            ErrorBox(e.what());
            // When the load fails, the compare page's index is returned with its old content.
            return i;
        }
        // Sorted tabs move a page whose caption changes.
        notebook_.SetPageCaption(i, editor::PageCaptionOf(file));
        // The page is looked up again after the caption changes, because sorted tabs can move it.
        const int page = PageOfFile(file);
        notebook_.RefreshFileAge(page);
        updateactions(0);
        return page;
    }
    return ShowWritten(file, [&] { return doopenfile(file, 'D'); });
}

int TQelMainModel::doopenreadonly(const std::string& name, char kind) {
    const std::string file = FullName(name);
    if (!PageFileExists(file)) return -1;
    if (const int page = PageOfFile(file); page >= 0) {
        notebook_.SetActivePage(page);
        return page;
    }
    TUpdateLock lock(notebook_);
    // 'H' opens a hex viewer. Any other kind opens a read-only editor in which tabs also count as
    // word delimiters. Neither kind is added to the recent list.
    if (kind == 'H') {
        auto& viewer = notebook_.AddViewerPage(file);
        const int page = notebook_.ActivePage();
        try {
            viewer.LoadFromFile(file);
        } catch (const std::exception& e) {
            notebook_.DeletePage(page);
            ErrorBox(e.what());
            return -1;
        }
        viewer.OnCaretMove = [this, &viewer] {
            onshowstatus(viewer.CaretPos().Line, viewer.CaretPos().Col);
        };
        site_.ApplyViewerOptions(page);
        viewer.SetHexMode(true);
        updateactions(0);
    } else {
        auto& editor = notebook_.AddEditorPage(file);
        const int page = notebook_.ActivePage();
        try {
            SetupEditor(editor, file);
        } catch (const std::exception& e) {
            notebook_.DeletePage(page);
            ErrorBox(e.what());
            return -1;
        }
        editor.SetReadOnly(true);
        editor.SetWordDelimiters(editor.WordDelimiters() + "\t");
        editor.SetEditorType(editor::AdvancedViewer);
        editor.ApplyOptions(site_.EditorOptions());
        updateactions(0);
        if (site_.NotebookVisible()) site_.FocusActivePage();
    }
    return notebook_.ActivePage();
}

int TQelMainModel::doopensource(const std::string& file, bool search) {
    std::string found = file;
    // The search runs only when the file does not exist as given. The working folder is tried
    // first, then each ';'-separated include folder in order: with "/a;/b/" and "x.h", "/a/x.h"
    // and then "/b/x.h".
    if (search && !platform::IsRegularFile(file)) {
        found.clear();
        std::error_code ec;
        const std::string here = fs::current_path(ec).string() + "/" + file;
        if (!ec && platform::IsRegularFile(here)) found = here;
        size_t start = 0;
        // Allowing start to equal the size lets the last, possibly empty, piece be read. Setting
        // it past the size ends the loop.
        while (found.empty() && start <= includedirs.size()) {
            const auto semi = includedirs.find(';', start);
            const std::string dir = includedirs.substr(
                start, semi == std::string::npos ? std::string::npos : semi - start);
            start = semi == std::string::npos ? includedirs.size() + 1 : semi + 1;
            // Empty pieces, such as those from ";;" or a trailing ';', are skipped.
            if (dir.empty()) continue;
            const std::string candidate = dir + (dir.back() == '/' ? "" : "/") + file;
            if (platform::IsRegularFile(candidate)) found = candidate;
        }
        // A file found nowhere returns -1 without any message.
        if (found.empty()) return -1;
    }
    const int page = doopenfile(found, 'R');
    // While the debugger is loaded, the execution line and the breakpoint marks are redrawn for
    // the new page.
    if (site_.DriverLoaded()) {
        site_.ShowExecutionLine(false);
        site_.RefreshBreakpointMarks();
    }
    return page;
}

int TQelMainModel::doopenbyext(const std::string& file, bool search) {
    if (file.empty()) return -1;
    // The extension test ignores case because UpperExt upper-cases it. An unlisted extension goes
    // to doopenbytype 0, which decides by the file's contents.
    const std::string ext = UpperExt(file);
    if (ext == "C" || ext == "H") return doopensource(file, search);
    if (ext == "LST") return listview(file);
    if (ext == "TRE") return treeview(file);
    if (ext == "HEX" || ext == "SYM") return doopenreadonly(file, 'R');
    if (ext == "$$$") return doopenfile(file, 'D');
    if (ext == "COD") return doDebugFileOpen(file);
    if (ext == "COF" || ext == "O") return doCoffDebugFileOpen(file);
    if (ext == "PJT") return doopenproject(file);
    return doopenbytype(file, 0);
}

int TQelMainModel::doopenbytype(const std::string& file, int type) {
    switch (type) {
        case 0:
            // Type 0 tries a compare file first, then a binary file, which opens as hex, and
            // otherwise opens the file as text.
            if (IsCompareFile(file)) return doopenfile(file, 'D');
            if (IsBinaryFile(file)) return doopenreadonly(file, 'H');
            return doopenbytype(file, 3);
        case 1:
            doopensource(file, false);
            FormatFileCommand(true);
            // The source case returns -1 even when a page was opened.
            return -1;
        case 2:
            return doopenreadonly(file, 'R');
        case 3:
            return doopenfile(file, 'T');
        case 4:
            return doDebugFileOpen(file);
        case 5:
            return doCoffDebugFileOpen(file);
        case 6:
            return doopenproject(file);
        default:
            return -1;
    }
}

int TQelMainModel::PageOfFile(const std::string& file) const {
    const std::string full = FullName(file);
    // Pages are searched from the last one. The name is normalised first, so relative and "../"
    // forms still match.
    for (int i = notebook_.PageCount() - 1; i >= 0; --i)
        if (notebook_.PageFileName(i) == full) return i;
    return -1;
}

bool TQelMainModel::CurrentFilePos(std::string& fileName, int& line) const {
    const int active = notebook_.ActivePage();
    fileName.clear();
    line = 0;
    if (notebook_.IsEditor(active))
        line = notebook_.Editor(active).CaretPos().Line;
    else if (notebook_.IsViewer(active))
        line = notebook_.Viewer(active).CaretPos().Line;
    else
        return false;
    fileName = notebook_.PageFileName(active);
    return true;
}

// ------------------------------------------------------------------ saving and closing

bool TQelMainModel::SavePage(int page, std::string* warnings) {
    // A page that is not an editor has nothing to save and counts as saved.
    if (!notebook_.IsEditor(page)) return true;
    auto& editor = notebook_.Editor(page);
    std::string notice;
    try {
        notice = editor.SaveToFile(editor.FileName());
    } catch (const std::exception& e) {
        ErrorBox(e.what());
        return false;
    }
    notebook_.RefreshFileAge(page);
    if (notice.empty()) return true;
    // A save's warning is either collected into the caller's text or shown at once.
    if (warnings != nullptr)
        *warnings += (warnings->empty() ? "" : "\n") + notice;
    else
        Ui().MessageBox(notice, "Warning", platform::ui::TBoxKind::Warning);
    return true;
}

bool TQelMainModel::doclosefile(int page, bool ask) {
    // An index outside the pages counts as closed.
    if (page < 0 || page >= notebook_.PageCount()) return true;
    const int wasActive = notebook_.ActivePage();
    // Before the active page goes, its left neighbour, or else its right one, becomes active.
    if (page == wasActive) {
        if (page > 0)
            notebook_.SetActivePage(page - 1);
        else if (notebook_.PageCount() > 1)
            notebook_.SetActivePage(1);
    }
    // Only a modified editor is asked about. Answering No drops its changes.
    if (ask && notebook_.IsEditor(page) && notebook_.Editor(page).Modified()) {
        const std::string text = "Save changes to " + notebook_.PageFileName(page);
        if (Ui().QueryBox(text, kConfirm, platform::ui::mbYes | platform::ui::mbNo) ==
                platform::ui::qrYes &&
            !SavePage(page)) {
            // The changes are only in the page: it stays, and so does the
            // page that was shown.
            notebook_.SetActivePage(wasActive);
            return false;
        }
    }
    notebook_.DeletePage(page);
    if (notebook_.PageCount() == 0) {
        // No project or unit is shown once the last page went: the next
        // page opened names them again.
        SetPanel(3, "");
        SetPanel(4, "");
    }
    updateactions(0);
    return true;
}

void TQelMainModel::SaveOpenedFiles() {
    const std::string pjt = ProjectFileName();
    // The list is written only for a named project whose ".pjt" exists and is writable, and only
    // when pages are open.
    if (projectname.empty() || !platform::IsRegularFile(pjt) || platform::IsReadOnlyFile(pjt) ||
        notebook_.PageCount() == 0)
        return;
    try {
        platform::TIniFile ini(pjt);
        ini.BeginUpdate();
        int n = 0;
        for (int i = 0; i < notebook_.PageCount(); ++i) {
            std::string name = notebook_.PageFileName(i);
            // A dump or a comparison in the user's state folder is his
            // alone: the team's project does not name it.
            if (platform::InUserStateDir(name)) continue;
            // A page below the project's folder is kept by its name there,
            // so that a copy of the project reopens its own files.
            if (name.starts_with(projectdir) && name.size() > projectdir.size())
                name.erase(0, projectdir.size());
            // n counts only the entries written, so skipped pages leave no gaps in the numbering.
            ini.WriteString("Opened Files", std::to_string(++n), name);
        }
        // An empty entry after the last one ends the list for LoadOpenedFiles, even if entries
        // from a longer earlier list remain above it.
        ini.WriteString("Opened Files", std::to_string(n + 1), "");
        ini.EndUpdate();
    } catch (const std::exception& e) {
        ErrorBox(e.what());
    }
}

void TQelMainModel::LoadOpenedFiles() {
    const platform::TIniFile ini(ProjectFileName());
    std::vector<std::string> files;
    try {
        // Entries are read from 1 up to the first empty or missing key.
        for (int n = 1;; ++n) {
            std::string file = ini.ReadString("Opened Files", std::to_string(n), "");
            if (file.empty()) break;
            files.push_back(std::move(file));
        }
    } catch (const std::exception& e) {
        ErrorBox(e.what());
        return;
    }
    for (const std::string& file : files) {
        // Pages only: a project named here, this one say, would open again
        // from inside its own opening, without end. A member's state
        // folder, which an older save may name, is his alone.
        if (UpperExt(file) == "PJT" || platform::InUserStateDir(file)) continue;
        // UnitBesideProject resolves each stored name against the project file.
        doopenbyext(UnitBesideProject(ProjectFileName(), file), false);
    }
}

// ------------------------------------------------------------------ commands

void TQelMainModel::New1Click() {
    SaveDialog.FileName.clear();
    if (!Ui().SaveFileDialog(SaveDialog)) return;
    notebook_.SetEnabled(true);
    std::string name = SaveDialog.FileName;
    // A name with no extension gets ".c".
    if (!HasExtension(name)) name += ".c";
    try {
        // The file is written empty, so an existing file of that name is emptied too.
        platform::WriteFileAtomically(name, "");
    } catch (const platform::EFileWriteError& e) {
        ErrorBox("Unable to create " + name + ": " + e.Reason());
        return;
    }
    // An open page of a file made anew shows it empty.
    ShowWrittenPage(name, 'R');
    OpenDialog.InitialDir = SaveDialog.InitialDir;
    FormatFileCommand(true);
}

void TQelMainModel::ProposeOpenFile(int filterIndex) {
    OpenDialog.FilterIndex = filterIndex;
    // A file name already chosen is kept when it belongs to the requested filter.
    if (!OpenDialog.FileName.empty() &&
        FilterIndexOf(OpenDialog.FileName, OpenDialog.Filter) == filterIndex)
        return;
    // The project's own file of the first of the filter's kinds that is
    // there; else none, the folder kept.
    OpenDialog.FileName.clear();
    const std::vector<std::string> fields = Fields(OpenDialog.Filter, '|');
    // Filter k's patterns are field 2k-1, so filter 1 reads "*.c;*.h" from kOpenFilter.
    const size_t patterns = 2 * static_cast<size_t>(filterIndex) - 1;
    if (projectname.empty() || filterIndex < 1 || patterns >= fields.size()) return;
    for (const std::string& pattern : Fields(fields[patterns], ';')) {
        // Only simple "*.ext" patterns are tried, so "*.*" is skipped.
        if (!pattern.starts_with("*.") || pattern.find_first_of("*?", 2) != std::string::npos)
            continue;
        // The pattern without its star is appended to ProjectBasePath().
        const std::string file = ProjectBasePath() + pattern.substr(1);
        if (platform::IsRegularFile(file)) {
            OpenDialog.FileName = file;
            return;
        }
    }
}

void TQelMainModel::Open1Click() {
    ProposeOpenFile(1);
    if (!Ui().OpenFileDialog(OpenDialog)) return;
    int type = OpenDialog.FilterIndex;
    // With All files chosen, the type comes from the extension. No match gives 0, which decides by
    // the file's contents.
    if (type == kAllFilesFilter) type = FilterIndexOf(OpenDialog.FileName, OpenDialog.Filter);
    doopenbytype(OpenDialog.FileName, type);
}

void TQelMainModel::Save1Click() { SavePage(notebook_.ActivePage()); }

void TQelMainModel::SaveAs1Click() {
    const int page = notebook_.ActivePage();
    if (!notebook_.IsEditor(page)) return;
    auto& editor = notebook_.Editor(page);
    const std::string old = editor.FileName().string();
    SaveDialog.FileName = old;
    if (!Ui().SaveFileDialog(SaveDialog)) return;
    std::string name = FullName(SaveDialog.FileName);
    if (!HasExtension(name)) name += ".c";
    std::string notice;
    try {
        notice = editor.SaveToFile(name);
    } catch (const std::exception& e) {
        ErrorBox(e.what());
        return;
    }
    // When the old file was a ".c" whose stem equals the project or unit name, ignoring case, the
    // project or unit follows it to the new name.
    if (UpperExt(old) == "C") {
        const std::string stem = pc_dirs::RemoveExtension(NameOf(old));
        if (platform::SameText(stem, projectname)) setprojectfile(name);
        if (platform::SameText(stem, unitname)) setunitfile(name);
    }
    notebook_.SetPageCaption(page, editor::PageCaptionOf(name));
    // The page is looked up by its new name after the caption change, because sorted tabs can move
    // it.
    notebook_.RefreshFileAge(PageOfFile(name));
    if (!notice.empty()) Ui().MessageBox(notice, "Warning", platform::ui::TBoxKind::Warning);
}

bool TQelMainModel::SaveAll1Click(std::string* unsaved) {
    bool saved = true;
    std::string warnings;
    for (int i = 0; i < notebook_.PageCount(); ++i) {
        // Saving continues past a failure, and only the first failed file is reported through
        // unsaved.
        if (!notebook_.IsEditor(i) || !notebook_.Editor(i).Modified() || SavePage(i, &warnings))
            continue;
        if (saved && unsaved != nullptr) *unsaved = notebook_.PageFileName(i);
        saved = false;
    }
    if (!warnings.empty()) Ui().MessageBox(warnings, "Warning", platform::ui::TBoxKind::Warning);
    // The list of open pages is the project's, not the user's text: its
    // failure is told and stops nothing.
    SaveOpenedFiles();
    return saved;
}

void TQelMainModel::Close1Click() {
    if (notebook_.ActivePage() >= 0) doclosefile(notebook_.ActivePage());
    // Closing the last page hides the Format File command.
    if (notebook_.PageCount() == 0) FormatFileCommand(false);
}

bool TQelMainModel::CloseAll1Click() {
    // The open pages are recorded before closing them, because closing empties the notebook.
    SaveOpenedFiles();
    FormatFileCommand(false);
    while (notebook_.PageCount() > 0) {
        // Page 0 is closed until none remain. A save that fails stops the loop and shows the
        // Format File command again.
        if (!doclosefile(0)) {
            FormatFileCommand(true);
            return false;
        }
    }
    return true;
}

void TQelMainModel::RecallOpenFiles1Click() {
    auto& a = Action("recallopenfilesaction");
    a.checked = !a.checked;
    Changed();
}

void TQelMainModel::ActionOrderOpenFilesExecute() {
    auto& a = Action("ActionOrderOpenFiles");
    a.checked = !a.checked;
    notebook_.SetSortedTabs(a.checked);
    Changed();
}

void TQelMainModel::ActionEditformatSelectionExecute() {
    if (notebook_.IsEditor(notebook_.ActivePage())) notebook_.ActiveEditor().ReindentSelection();
}

editor::TOvcTextFileEditorSyntax* TQelMainModel::ActiveSourceEditor() {
    // The result is null when the active page is not an editor.
    return notebook_.IsEditor(notebook_.ActivePage()) ? &notebook_.ActiveEditor() : nullptr;
}

void TQelMainModel::CloseActivePage() {
    const int page = notebook_.ActivePage();
    if (page < 0) return;
    // The page closes without asking, so any changes in it are dropped.
    doclosefile(page, false);
    if (notebook_.PageCount() == 0) FormatFileCommand(false);
}

void TQelMainModel::iniuserExecute() {
    auto& a = Action("iniuser");
    // The next start would find the shared file unwritable and come back.
    if (a.checked && !pc_dirs::SharedIniWritable()) {
        ErrorBox("The shared settings file " + pc_dirs::CompilerDir() +
                 "qel.ini cannot be written; your settings stay in your own file " + IniFilePath() +
                 ".");
        return;
    }
    try {
        // The check mark flips only when SetUserIni does not throw.
        pc_dirs::SetUserIni(!a.checked);
        a.checked = !a.checked;
    } catch (const std::exception& e) {
        ErrorBox(e.what());
    }
    Changed();
}

}  // namespace shell
