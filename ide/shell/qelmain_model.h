// The IDE's main window without a display: the module state that names the
// current project, the settings it keeps in qel.ini, the action states that
// follow the pages and the compiler's output files, the status bar texts,
// the check for files changed on disk, the idle rules, the dock layout, and
// the opening, saving and closing of files in the notebook's pages. The Qt
// window (qelmain.h) shows this state and forwards its events here; it also
// answers for the windows around it through TQelMainSite.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compiler/buildunits.h"
#include "compiler/qelcomp_model.h"
#include "ide/editor/editoroptions.h"
#include "ide/editor/qelnotebook_model.h"
#include "ide/editor/source_model.h"
#include "ide/editor/uoutputform_model.h"
#include "ide/shell/qelinc_model.h"
#include "ide/shell/qelmnew_model.h"
#include "ide/shell/qelnavigate_model.h"
#include "platform/ui.h"

namespace platform {
class TIniFile;
}

namespace shell {

class TDockFormModel;
class TDockingLibModel;
class TPreferencesModel;

// The Open and Save dialogs' filters.
extern const char* const kOpenFilter;
extern const char* const kSaveFilter;
// "All files", the last filter of the Open dialog.
constexpr int kAllFilesFilter = 7;

struct TActionState {
    bool enabled = true;
    bool visible = true;
    bool checked = false;
};

// The window's place as qel.ini keeps it; size 0 normal, 1 minimised (read
// as normal), 2 maximised. The place and size are those of its normal
// state, where a maximised window comes back to when restored.
struct TWindowPlace {
    int top = 0, left = 0, height = 400, width = 500;
    int size = 2;
};
constexpr int kSizeNormal = 0, kSizeMinimised = 1, kSizeMaximised = 2;

// What the idle handler looks at besides the pages.
struct TIdleFacts {
    bool notebookFocused = false;  // the notebook itself, not a page's control
    bool clipboardHasText = false;
    bool compilerSelectVisible = true;
};

// The windows around the main window, as far as its rules ask them. Every
// answer defaults to that of a window with nothing set up.
class TQelMainSite {
 public:
    virtual ~TQelMainSite() = default;

    // The Debug window.
    virtual bool DriverLoaded() { return false; }
    virtual void StopDebugger(bool /*hide*/, std::function<void()> continuation) {
        if (continuation) continuation();
    }
    virtual void ShowExecutionLine(bool /*openFile*/) {}
    virtual void RefreshBreakpointMarks() {}
    virtual void RestoreDebugWindowLayout(const platform::TIniFile&) {}
    virtual void SaveDebugWindowLayout(platform::TIniFile&) {}
    // The dockable windows the layout places; none while not made.
    virtual TDockFormModel* DebugForm() { return nullptr; }
    virtual TDockFormModel* OutputForm() { return nullptr; }
    virtual TDockFormModel* ProjectTreeForm() { return nullptr; }
    // Reads what the user moved and resized into the docking model.
    virtual void CaptureDockGeometry() {}

    // The Customize window.
    virtual void BuildToolbars(const platform::TIniFile&) {}
    virtual void SaveToolbars(platform::TIniFile&) {}
    virtual bool IsToolbarVisible(const std::string& /*name*/) { return false; }

    // The Editor Properties window.
    virtual void LoadEditorSettings(const platform::TIniFile&) {}
    virtual const editor::TEditorOptions& EditorOptions();

    // The find dialog's search texts, in list order.
    virtual std::vector<std::string> FindHistory() { return {}; }

    // The project tree and the recent lists.
    virtual void SaveProjectList() {}
    virtual void RebuildProjectTree() {}
    virtual void AddRecentFile(const std::string& /*name*/) {}
    virtual void LoadRecentLists(const platform::TIniFile&) {}
    virtual void SaveRecentLists(platform::TIniFile&) {}

    // The main window itself.
    virtual void ApplyWindowPlace(const TWindowPlace&) {}
    virtual TWindowPlace CurrentWindowPlace() { return {}; }
    virtual bool NotebookVisible() { return false; }
    // Gives the active page's editor or viewer the focus.
    virtual void FocusActivePage() {}
    // A viewer page takes the editor font and colours.
    virtual void ApplyViewerOptions(int /*page*/) {}
    // The state below changed; the window shows it.
    virtual void StatusChanged() {}
    virtual void ActionsChanged() {}
    virtual void CompilerSelectorChanged() {}

    // ---- the compile road
    // The Output window's compiler list; none while it is not made.
    virtual editor::TErrorListModel* ErrorList() { return nullptr; }
    // Shows the Output window with its compiler list in front.
    virtual void ShowCompilerList() {}
    // The File Formats options; none: their defaults.
    virtual const TPreferencesModel* Preferences() { return nullptr; }
    // The Global Defines for the compiler; empty while they are off.
    virtual std::string GlobalDefinesText() { return {}; }
    // A compile found no error: the debugger reloads when so configured.
    virtual void AfterCompile() {}
    // The compile options' debug file becomes COFF (for this run).
    virtual void UseCoffDebugFormat() {}
    // The project goes to the head of the recent projects and the tree's list.
    virtual void RememberProject(const std::string& /*projectFile*/) {}
    // Lets pending window messages through.
    virtual void ProcessMessages() {}

    // ---- the project commands' dialogs; without windows they are cancelled
    virtual qelmnew::TQelMnewShow ManualProjectDialog() { return {}; }
    virtual TQelIncShow IncludeDialog() { return {}; }
    virtual void RunPicWizard(std::string& cFile, std::string& hFile,
                              const std::string& /*includeDirs*/) {
        cFile.clear();
        hFile.clear();
    }
    virtual void RunSxWizard(std::string& cFile, std::string& hFile) {
        cFile.clear();
        hFile.clear();
    }
    // The Print File dialog for the listed files.
    virtual void PrintFiles(const std::vector<std::string>& /*files*/, int /*tabSize*/) {}
    // Find text in project; nothing until the find commands are built.
    virtual void FindTextInProject() {}
    // The hourglass while the IDE waits for another program.
    virtual void BusyCursor(bool /*on*/) {}

    // ---- the Tools menu's programmer and debugger entries
    // The main window steps aside while one starts, and comes back maximised.
    virtual void MinimiseMainWindow() {}
    virtual void MaximiseMainWindow() {}
    // Starts the entry of that kind (0 to 4) with the hex file and the
    // project base; both empty: without a project.
    virtual void LaunchConfiguredTool(int /*kind*/, const std::string& /*hexFile*/,
                                      const std::string& /*projectBase*/) {}

 private:
    editor::TEditorOptions defaultOptions_;
};

// Where a project made current names its compiler: its project file (the
// .pjt beside the main file, unless the project was opened through a file
// of another name), or, for a project that has none, the options of the
// road that made it.
struct TProjectOrigin {
    std::string projectFile;
    std::string options;
};

// What one compile hands the engine, as makeoptionword packs it.
struct TCompileChoice {
    char mode = 'C';         // 'C' whole, 'E' one unit, 'L' the link
    std::string base;        // the source without its extension
    std::string outputMode;  // "hex", "E" or "L" with the link text
    uint16_t options = 0;    // CompileOptionBits
    uint16_t windowFlags = 0;
    std::string readFile;  // the error file the messages are read from
};

// The option word: bit 0 call tree, bit 1 statistics, bit 3 scratch files,
// bit 6 a compile for debugging.
uint16_t CompileOptionWord(bool keeptre, bool keepsta, bool keepscratch, bool debug);
// Mode "?" of a compile: 'E' when the project file says the project links
// separately, else a whole compile ('C').
char DecideCompileMode(const std::string& projectFile);
// The error file's row a compile selects: the first non-empty one that
// begins with "*" or "Error"; -1 when there is none.
int ErrorLineIndex(const std::vector<std::string>& rows);
// What status panel 2 says after a compile of source: its name and the
// error file's last line ("blink.c: 0 Errors, 0 Warnings."), blanks
// collapsed; "Compilation complete." stands in for an empty error file.
std::string CompileResultText(const std::string& source, const std::vector<std::string>& rows);

// The rows of the compiler's error file; throws EInOutError when it is
// missing, cannot be read or is larger than an error file can be.
std::vector<std::string> ReadErrorFile(const std::string& path);
// The link step's base: "LINK=", the program, "=" and the units joined by ",".
std::string LinkText(const std::string& hexFile, const std::vector<std::string>& units);
// The widths of status panels 2, 3 and 4 on a bar that wide: panel 2 half
// of it (rounded down), 3 and 4 each half of what panels 0 to 2 (75 pixels
// each for 0 and 1) and 33 pixels leave, rounded to the nearest integer
// with halves to the even neighbour. Never below 0.
std::array<int, 3> StatusPanelWidths(int barWidth);

// The top line that shows line ten lines below the top.
int TopLineFor(int line);

class TQelMainModel : public editor::TOutputSite,
                      public TNavigateHost,
                      public editor::TSourceFormatSite {
 public:
    static constexpr int kPanelCount = 5;

    TQelMainModel(editor::TQelNotebookModel& notebook, TDockingLibModel& docking,
                  TQelMainSite& site);

    editor::TQelNotebookModel& Notebook() { return notebook_; }

    // ---- module state
    std::string projectdir;   // with its trailing '/'
    std::string projectname;  // the main file's name, a trailing ".c" removed
    std::string unitname;     // without folder and extension
    std::string includedirs;  // separated by ";"
    std::string startfile;    // from the command line
    bool errorshown = false;  // a compile error shows in status panel 2
    // The last compile's result holds status panel 2 until the caret moves,
    // as an error does, so it is there when the status window has gone.
    bool resultshown = false;
    std::vector<std::string> compilernames;

    // ---- the compile road's state
    std::string errorfile;        // ">>" in front during a build: the engine appends
    uint16_t lasterror = 0xFFFF;  // the engine's last message number; none yet
    uint16_t lastprocessor = 0;
    bool errorfound = false;
    bool forceicd = false;  // one-shot: the next compile is for debugging

    // The qel.ini in force (per-user or shared); tests point it elsewhere.
    std::function<std::string()> IniFilePath;
    // The install base, ending in '/'.
    std::string BaseDir() const;

    // ---- compiler selector
    const std::vector<std::string>& CompilerEntries() const { return compilerEntries_; }
    int CompilerIndex() const { return compilerIndex_; }
    // Selects an entry (-1 none) and runs the change handler.
    void SetCompilerIndex(int index);
    // Picks the help file of the selected compiler.
    void compilertypeChange();
    // The compiler a compile goes to: the project's while it is not
    // installed, else the one selected; empty for none.
    std::string CompilerShortName() const;

    // ---- status bar (panel 0 caret, 2 file or error, 3 main file, 4 unit)
    const std::string& Panel(int index) const { return panels_.at(static_cast<size_t>(index)); }
    void SetPanel(int index, std::string text);

    // ---- actions, by name
    TActionState& Action(std::string_view name);
    const TActionState& Action(std::string_view name) const;
    const std::map<std::string, TActionState, std::less<>>& Actions() const { return actions_; }
    void EnableGroup(int group, bool on);

    // ---- the Open and Save dialogs
    platform::ui::TFileDialog OpenDialog;
    platform::ui::TFileDialog SaveDialog;

    // ---- creation, first show and closing
    // Creation up to the first action update (trace points "MA" to "MD").
    void FormCreate();
    // The first show: settings, files, compiler, layout.
    void FormShow();
    // False refuses the close: a compile runs, or the debugger stops first
    // and then runs closeAgain.
    bool FormCloseQuery(const std::function<void()>& closeAgain);
    // Writes the settings, closes every page and saves the layout; false
    // when a page could not be saved, and the window stays.
    bool FormClose();
    bool saveenv();
    // The layout from qel.ini as FormShow has read it.
    void LoadDockLayout(const platform::TIniFile& ini);
    void SaveDockLayout();

    // ---- events
    void qelactivated();
    void qelIdleHandler(const TIdleFacts& facts);
    void NotebookPageChanged();
    void updateactions(int kind);
    void onshowstatus(int line, int column);
    // Something the user is to read once: status panel 2 holds it as it
    // holds a compile's result, and the Output window's compiler list keeps
    // it as a row until the next compile.
    void ShowNotice(const std::string& text);
    // Makes file the project main file, on every road that makes a project
    // current; the project's compiler is chosen here.
    void setprojectfile(const std::string& file, const TProjectOrigin& origin = {});
    void setunitfile(const std::string& file) override;
    void ApplyEditorOptions();

    // ---- files in pages; page indexes are -1 when nothing was opened
    int doopenfile(const std::string& file, char kind) override;
    int doopenreadonly(const std::string& file, char kind);
    int doopenbyext(const std::string& file, bool search) override;
    int doopenbytype(const std::string& file, int type);
    // The files of one drop, each by its extension; what their openings
    // tell is one box.
    void OpenDroppedFiles(const std::vector<std::string>& files);
    int doopensource(const std::string& file, bool search);
    // Opens a project file: its main file, then its recorded pages; the
    // main file's page, -1 when it could not be opened.
    int doopenproject(const std::string& file) override;
    int PageOfFile(const std::string& file) const;
    // A comparison's result: the page that shows it becomes active and reads
    // it again, else it opens as a compare page.
    int ShowCompareResult(const std::string& file);
    // A file a command has just written (a listing, an include file), as
    // doopenfile opens it; a page already open on it shows what it now
    // holds (one with changes typed into it asks first).
    int ShowWrittenPage(const std::string& file, char kind);
    // With ask, a modified page asks to be saved first; false when the page
    // stays: its changes could not be saved.
    bool doclosefile(int page, bool ask = true);
    bool CurrentFilePos(std::string& fileName, int& line) const;
    // Saves an editor page to its file; false (reported) when that failed.
    // What became of its backup is told in a box, or added to warnings (a
    // line each) for one box of several saves.
    bool SavePage(int page, std::string* warnings = nullptr);
    // An editor page becomes active with the range selected on the line,
    // ten lines below the top; other pages are left alone.
    void GotoPagePosition(int page, int line, int firstCol, int endCol) override;
    void ProcessMessages() override { site_.ProcessMessages(); }
    void SaveOpenedFiles();
    void LoadOpenedFiles();

    // ---- commands
    void New1Click();
    void Open1Click();
    void Save1Click();
    void SaveAs1Click();
    // False when a page could not be saved (each failure is told); unsaved
    // then names the first such page's file. What became of the backups
    // is told in one box.
    bool SaveAll1Click(std::string* unsaved = nullptr);
    void Close1Click();
    // False when a page could not be saved: closing stops there.
    bool CloseAll1Click();
    void RecallOpenFiles1Click();
    void ActionOrderOpenFilesExecute();
    void iniuserExecute();
    // Format selection: the active editor re-indents its selected lines.
    void ActionEditformatSelectionExecute();

    // ---- what the Format Source Code window asks of the pages
    editor::TOvcTextFileEditorSyntax* ActiveSourceEditor() override;
    void CloseActivePage() override;
    void OpenSourcePage(const std::string& file) override { doopenfile(file, 'R'); }

    // ---- projects
    // The main file's folder and name; empty before any file was opened.
    std::string ProjectBasePath() const override;
    void RememberProject(const std::string& projectFile) { site_.RememberProject(projectFile); }
    // What the project tree asks besides the commands above.
    std::string SettingsFile() const override { return IniFilePath(); }
    bool SeparateLinkOn() const override { return Action("separatelink").checked; }
    void FindTextInProject() override { site_.FindTextInProject(); }
    // Project > Open, Close Project, Open All Files, Print All Files.
    void ActionProjectOpenExecute();
    void ActionProjectCloseExecute();
    void OpenProjectFiles(const std::string& symbolFile) override;
    void PrintProjectFiles(const std::string& symbolFile) override;
    // "Make file project": the active page's file becomes the main file.
    void MakeFileProject();
    // Separate Link: toggles the check mark and [Units] Link.
    void separatelinkExecute();
    // Project > New > Manual Create, PIC Wizard and SX Wizard.
    void Action20Execute();
    void wizardactionExecute();
    void sxwizardactionExecute();
    // Project > Include Dirs and Options > Include Dirs.
    void ActionProjectIncludeDirsExecute();
    void Action70Execute();

    // ---- the compiler's output files (qelmain_view.cpp)
    // Read-only pages; the page index, -1 when nothing was opened.
    int listview(const std::string& file);
    int treeview(const std::string& file);
    int statsview(const std::string& file);
    // View > C/ASM List, Symbol Map, Call Tree and Statistics.
    void CASMList1Click();
    void Symbols1Click();
    void CallTree1Click();
    void Statistics1Click();
    // The text dump of a COD file (its name followed by ".txt", beside it),
    // with the lines of the listing of the same name, in a read-only page.
    int doDebugFileOpen(const std::string& codFile);
    // The dump tool zuvcoff's text for a COFF or object file, kept in the
    // file's name followed by ".txt", in a read-only page.
    int doCoffDebugFileOpen(const std::string& file);
    // View > Binary File, COD Debug File and COFF Debug File: a chosen file.
    void BinaryFile1Click();
    void CODDebugFile1Click();
    void ActionViewCOFFExecute();

    // ---- Tools, Help and Encrypt (qelmain_tools_model.cpp)
    // The compiler selector's text; empty when none is selected.
    std::string CompilerText() const;
    // Tool1 to Tool3 (kind 1 to 3): the configured program starts with the
    // project's hex file and base, or without them when no page is open,
    // the main window minimised around the start unless an SX compiler is
    // selected. The pages then read their files again; a page with unsaved
    // edits keeps its text.
    void RunConfiguredTool(int kind);
    // Help > Keyword at cursor, given the identifier at the caret: the
    // Help Index without an active editor page or identifier, the help of
    // the shown compile error while it is shown, else the identifier's topic.
    void KeywordHelp(const std::string& identAtCaret);
    // Help > Last Error: the help of the compiler's last message; nothing
    // before the first compile.
    void LastErrorHelp();
    // File > Encrypt: the active editor's text, saved or not, enciphered
    // into its file name followed by ".encrypted".
    void EncryptActivePage();

    // ---- compile and build
    // Compiles the current unit. Nothing is compiled when a page could not
    // be saved (Compile and Build alike): the engine reads the files, not
    // the pages, and would compile what the user did not save.
    void Compile1Click();
    // Save All before a compile; false when a page could not be saved, and
    // the status bar and the Output window then say that nothing was
    // compiled.
    bool SaveForCompile();
    // Builds the project's units that need it and links them (Whole), or
    // compiles the current unit; OnlyChanged leaves up-to-date units alone.
    void buildproject(bool whole, bool onlyChanged) override;
    // Prepares a compile; false when one is running already.
    bool precompile(bool reset, bool build, bool useSym, const std::string& base);
    // Closes the file of every page that shows it until the compile is over.
    void releasepage(const std::string& file);
    // One compile with its messages; true when an error line was found.
    bool compileonefile(char mode, const std::string& base);
    TCompileChoice makeoptionword(char mode, const std::string& base);
    // The compile a choice makes, with the settings in force: the selected
    // compiler, the include folders, the global defines, the File Formats
    // choices, code for the debugger (while a session is on, or once for
    // Enable Debugger).
    TCompileRequest CompileRequest(const TCompileChoice& choice);
    // What a build's compile of a unit as a whole is asked (SettingsOf the
    // request CompileRequest makes): every setting it would be handed.
    TCompileSettings AskedSettings();
    // Ends a compile or build; runs whatever happened on the way.
    void postcompile(bool errorFound);
    // Enable Debugger's check of the project's symbol file: compiled, with
    // a debug file the debugger reads and with ICD support. Offers to set
    // what is missing and recompile; true when the debugger may start.
    bool checkdebugready();
    // Opens a file and selects a range of one of its lines.
    void set_editor_pos(const std::string& file, int line, int startColumn, int endColumn);
    bool Compiling() const { return compiling_; }

 private:
    // A file a page may show; false for a missing one, and for a folder or
    // a named pipe after a box that names it.
    bool PageFileExists(const std::string& file);
    void SetupEditor(editor::TOvcTextFileEditorSyntax& editor, const std::string& file);
    void PageCommandStates();
    void FormatFileCommand(bool on);
    // Closes every page and opens a new project's main file; options name
    // the family of a project made without a project file.
    void OpenNewProject(const std::string& mainFile, const std::string& options = {});
    // Selects the compiler a project's options name with "+F" and a family
    // letter; one not installed is shown as none and named by a compile;
    // options naming none take back the compiler last selected.
    void ChooseProjectCompiler(const std::string& options);
    qelmnew::TManualProjectEnv ManualProjectEnv();
    // Writes [Directories] Include; a file that cannot be written is reported.
    void WriteProjectIncludes(const std::string& projectFile, const std::string& list);
    void UpdateCaretPanel();
    void ReloadPage(int page);
    // Preselects the Open dialog's filter filterIndex with a file of its
    // kind proposed: the one last chosen where it is, else the project's
    // own (blink.cof under "COFF Debug files") where that is there, else
    // none.
    void ProposeOpenFile(int filterIndex);
    // "Disk copy of ... has changed, Reload from disk?" for the page's file;
    // true on Yes.
    bool ReloadAnswered(int page);
    // The page of a file a command has just written: open reads it into a
    // new page where none shows it; an open page reads it again.
    int ShowWritten(const std::string& file, const std::function<int()>& open);
    // A dump just written: its open page reads it again, else it opens.
    int ShowDump(const std::string& textFile);
    // "File is marked READ ONLY" for file: a box, or a line of the one box
    // a project's opening, or the recalled files', gives for all its files.
    void ReadOnlyNotice(const std::string& file);
    // While one lives, what the files opened tell is held; the outermost
    // tells it in one box as it ends (a project opened from inside adds to
    // it).
    class THeldNotices {
     public:
        explicit THeldNotices(std::optional<std::string>& held);
        ~THeldNotices();
        THeldNotices(const THeldNotices&) = delete;
        THeldNotices& operator=(const THeldNotices&) = delete;

     private:
        std::optional<std::string>& held_;
        bool outer_;
    };
    std::string ProjectFileName() const;
    std::vector<std::string> TableOrder() const;
    void Changed();

    editor::TQelNotebookModel& notebook_;
    TDockingLibModel& docking_;
    TQelMainSite& site_;
    std::vector<std::string> compilerEntries_;
    int compilerIndex_ = -1;
    // The current project's compiler while it is not installed (the
    // selector then shows none), and the selection it set aside.
    std::string missingCompiler_;
    int heldCompilerIndex_ = -1;
    std::array<std::string, kPanelCount> panels_;
    std::map<std::string, TActionState, std::less<>> actions_;
    bool activating_ = false;
    // While a project or the recalled files open: the notices of their
    // files, told together once they have opened.
    std::optional<std::string> heldNotices_;
    // The last saveenv could not write the settings file (and said so).
    bool settingsRefused_ = false;
    // The compile road: running, and the pages (by their editor or viewer)
    // released for it; any page can be, however many there are.
    bool compiling_ = false;
    std::vector<const void*> reopenpages_;
    // While a build runs: the files no compile of it may write over.
    std::vector<std::pair<std::string, std::string>> buildInputs_;
    const TPreferencesModel& Options();
    const void* PageControl(int page) const;
};

// The text after the last "." of name, upper-cased; empty without a ".".
std::string UpperExt(std::string_view name);
// The number (from 1) of the first pattern field of an Open-dialog filter
// that holds "*." and the file's upper-case extension; 0 when none does.
int FilterIndexOf(std::string_view file, std::string_view filter);
// A "$$$" file of at least 10 bytes that begins with "Comparing".
bool IsCompareFile(const std::string& file);
// One of the first 1024 bytes is 0 or at least 128; an empty or unreadable
// file is not binary.
bool IsBinaryFile(const std::string& file);
// The system's message text for an error code; empty when it has none.
void SystemErrorText(int code, std::string& text);
// The name without its folder and a trailing ".c" (any case).
std::string ProjectNameOf(const std::string& file);
// Files and projects are kept under their full names, so that a page, a
// project and the Reopen items keep their file when the current folder
// changes; a name that cannot be made full comes back as it is.
std::string FullName(const std::string& file);

}  // namespace shell
