// The main window's project commands: opening a project file, closing it,
// opening or printing every file the compiler listed for it, Separate Link,
// and the new-project and include-folder commands over their dialogs.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "common/pc_chipr.h"
#include "common/qelutils.h"
#include "compiler/buildunits.h"
#include "compiler/compilertable.h"
#include "ide/shell/qelmain_model.h"
#include "platform/atomicfile.h"
#include "platform/filelimit.h"
#include "platform/inifile.h"
#include "platform/ui.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNotCompiled = "Project must be compiled first.";

// The folder of a stored or typed path, with its separator.
std::string FileFolder(const std::string& file) {
    const auto sep = file.find_last_of("\\/");
    return sep == std::string::npos ? std::string() : file.substr(0, sep + 1);
}

// The files the compiler listed in a symbol file; false, and said, when it
// cannot be read.
bool ReadListedFiles(const std::string& symbolFile, TStringList& files) {
    try {
        files = ListedFiles(symbolFile);
        return true;
    } catch (const std::exception& e) {
        ErrorBox(e.what());
        files.clear();
        return false;
    }
}

// Releases the notebook's update lock on every way out.
class THeldUpdates {
 public:
    explicit THeldUpdates(editor::TQelNotebookModel& notebook) : notebook_(notebook) {
        notebook_.BeginUpdate();
    }
    ~THeldUpdates() { notebook_.EndUpdate(); }
    THeldUpdates(const THeldUpdates&) = delete;
    THeldUpdates& operator=(const THeldUpdates&) = delete;

 private:
    editor::TQelNotebookModel& notebook_;
};

// Why a file opened as a project gives no main file to open; empty when it
// does. A file that is no project of ours (zuvc's plain build list, say)
// names no main file, and the default "noname.c" is rarely there.
std::string WhyProjectDoesNotOpen(const std::string& file, const platform::TIniFile& pjt,
                                  const std::string& main) {
    if (!platform::IsRegularFile(file)) return "The project file " + file + " does not exist.";
    if (!pjt.SectionExists("Target Data"))
        return file +
               " is not a project file: it has no [Target Data] section naming the project's "
               "main file.";
    if (!platform::IsRegularFile(main))
        return "The main file of the project " + file + " does not exist: " + main;
    return {};
}

}  // namespace

std::string TQelMainModel::ProjectBasePath() const { return projectdir + projectname; }

// ------------------------------------------------------------------ opening and closing

int TQelMainModel::doopenproject(const std::string& name) {
    const std::string file = FullName(name);
    // What the project says is read first: a file that cannot be read (far
    // too large, say) is refused before anything changes.
    const platform::TIniFile pjt(file);
    std::string main, why;
    try {
        main = pjt.ReadString("Target Data", "FileList", "noname.c");
        main = main.substr(0, main.find(';'));
        // A name without a folder lies beside the project file.
        if (main.find_first_of("\\/") == std::string::npos) main = FileFolder(file) + main;
        why = WhyProjectDoesNotOpen(file, pjt, main);
    } catch (const std::exception& e) {
        ErrorBox(e.what());
        return -1;
    }
    notebook_.SetEnabled(true);
    RememberProject(file);

    // A page whose changes could not be saved stays, and so does the old
    // project with its compiler: nothing is lost.
    if (!CloseAll1Click()) return -1;
    FormatFileCommand(true);
    // What its files' openings tell is one box, once they are open.
    const THeldNotices notices(heldNotices_);
    const int opened = doopenfile(main, 'R');
    if (opened < 0) {
        if (!why.empty()) ErrorBox(why);
        return -1;
    }
    // A project file of another name than its main file's names the
    // compiler all the same.
    if (file != ProjectFileName()) setprojectfile(notebook_.PageFileName(opened), {file, {}});
    LoadOpenedFiles();
    const int page = PageOfFile(main);
    if (page >= 0) notebook_.SetActivePage(page);
    return page;
}

void TQelMainModel::ActionProjectOpenExecute() {
    ProposeOpenFile(6);
    if (!platform::ui::Ui().OpenFileDialog(OpenDialog)) return;
    doopenproject(OpenDialog.FileName);
    FormatFileCommand(true);
}

void TQelMainModel::ActionProjectCloseExecute() {
    const std::string sym = ProjectBasePath() + ".sym";
    if (!platform::IsRegularFile(sym)) {
        ErrorBox(kNotCompiled);
    } else {
        SaveOpenedFiles();
        const std::string active = notebook_.ActiveFileName();
        {
            THeldUpdates held(notebook_);
            TStringList files;
            ReadListedFiles(sym, files);
            for (const auto& f : files) {
                const int page = PageOfFile(f);
                if (page >= 0) doclosefile(page);
            }
        }
        if (const int page = PageOfFile(active); page >= 0) notebook_.SetActivePage(page);
    }
    if (notebook_.PageCount() == 0) {
        notebook_.SetEnabled(false);
        FormatFileCommand(false);
    }
}

void TQelMainModel::OpenProjectFiles(const std::string& symbolFile) {
    if (!platform::IsRegularFile(symbolFile)) {
        ErrorBox(kNotCompiled);
        return;
    }
    const std::string active = notebook_.ActiveFileName();
    notebook_.SetEnabled(true);
    FormatFileCommand(false);
    {
        // What the files' openings tell is one box, once they are shown.
        const THeldNotices notices(heldNotices_);
        THeldUpdates held(notebook_);
        TStringList files;
        ReadListedFiles(symbolFile, files);
        for (const auto& f : files) doopenbyext(f, false);
    }
    if (const int page = PageOfFile(active); page >= 0) notebook_.SetActivePage(page);
}

void TQelMainModel::PrintProjectFiles(const std::string& symbolFile) {
    if (!platform::IsRegularFile(symbolFile)) {
        ErrorBox(kNotCompiled);
        return;
    }
    // The files print from the disk: a page not saved would print as it was.
    if (!SaveAll1Click()) return;
    TStringList files;
    if (!ReadListedFiles(symbolFile, files)) return;
    site_.PrintFiles(files, site_.EditorOptions().TabSize);
}

void TQelMainModel::MakeFileProject() {
    if (notebook_.PageCount() > 0) setprojectfile(notebook_.ActiveFileName());
}

void TQelMainModel::separatelinkExecute() {
    auto& link = Action("separatelink");
    const bool on = !link.checked;
    const std::string pjt = ProjectFileName();
    if (platform::IsRegularFile(pjt)) {
        try {
            platform::TIniFile(pjt).WriteBool("Units", "Link", on);
        } catch (const std::exception& e) {
            // The check mark goes on showing what the project says, or as
            // it was when the project cannot be read either.
            ErrorBox(e.what());
            try {
                link.checked = platform::TIniFile(pjt).ReadBool("Units", "Link", false);
            } catch (const std::exception&) {
            }
            Changed();
            return;
        }
    }
    link.checked = on;
    Changed();
}

// ------------------------------------------------------------------ new projects and include
// folders

qelmnew::TManualProjectEnv TQelMainModel::ManualProjectEnv() {
    qelmnew::TManualProjectEnv env;
    env.show = site_.ManualProjectDialog();
    env.includeDialog = site_.IncludeDialog();
    env.makeDefault = [this](const std::string& list) { includedirs = list; };
    env.picWizardVisible = Action("wizardaction").visible;
    env.sxWizardVisible = Action("sxwizardaction").visible;
    return env;
}

void TQelMainModel::OpenNewProject(const std::string& mainFile, const std::string& options) {
    if (!CloseAll1Click()) return;
    notebook_.SetEnabled(true);
    FormatFileCommand(true);
    const int page = doopenfile(mainFile, 'R');
    // A project made without a project file compiles with the family its
    // maker made it for.
    if (page >= 0 && !options.empty()) setprojectfile(notebook_.PageFileName(page), {{}, options});
}

void TQelMainModel::Action20Execute() {
    std::string created;
    try {
        qelmnew::CreateManualProject(ProjectBasePath() + ".c", includedirs, created,
                                     ManualProjectEnv());
    } catch (const std::exception& e) {
        ErrorBox(e.what());
        return;
    }
    if (!created.empty()) OpenNewProject(created);
}

void TQelMainModel::wizardactionExecute() {
    std::string c, h;
    try {
        site_.RunPicWizard(c, h, includedirs);
    } catch (const std::exception& e) {
        // A data file the wizard needs (a file it cannot write keeps the
        // wizard open).
        ErrorBox(e.what());
        return;
    }
    if (!c.empty()) OpenNewProject(c);
}

void TQelMainModel::sxwizardactionExecute() {
    std::string c, h;
    try {
        site_.RunSxWizard(c, h);
    } catch (const std::exception& e) {
        // What the wizard could not foresee; a file it cannot write keeps
        // the wizard open.
        ErrorBox(e.what());
        return;
    }
    // Its project is an SX chip's, and has no project file to say so.
    if (!c.empty())
        OpenNewProject(c, qelmnew::FamilyOption(static_cast<uint8_t>(pc_chipr::TDeviceFamily::Sx)));
}

void TQelMainModel::ActionProjectIncludeDirsExecute() {
    const std::string pjt = ProjectFileName();
    if (!platform::IsRegularFile(pjt)) {
        // Without a project the dialog that makes one stands in; what it
        // makes is not opened.
        std::string created;
        try {
            qelmnew::CreateManualProject(ProjectBasePath() + ".c", includedirs, created,
                                         ManualProjectEnv());
        } catch (const std::exception& e) {
            ErrorBox(e.what());
        }
        return;
    }
    bool ticked = false;
    std::string list;
    if (edit_include_dirs(pjt, "Make this list the default for new projects", ticked, list,
                          site_.IncludeDialog()) &&
        ticked)
        includedirs = list;
}

void TQelMainModel::WriteProjectIncludes(const std::string& projectFile, const std::string& list) {
    try {
        platform::TIniFile(projectFile).WriteString("Directories", "Include", list);
    } catch (const std::exception& e) {
        ErrorBox(e.what());
    }
}

void TQelMainModel::Action70Execute() {
    bool ticked = true;
    if (!edit_include_list(includedirs, "Assign new list to current project", ticked,
                           site_.IncludeDialog()))
        return;
    const std::string pjt = ProjectFileName();
    if (notebook_.PageCount() > 0 && platform::IsRegularFile(pjt) && ticked)
        WriteProjectIncludes(pjt, includedirs);
}

}  // namespace shell
