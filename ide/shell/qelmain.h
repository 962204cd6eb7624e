// The IDE's main window ("QEL C Compiler IDE"): the page notebook, the menus
// and named toolbars of the actions, the compiler selector, the status bar
// with its red error panel and the three dock panels. Every rule is the
// model's (qelmain_model.h); this window shows its state, hands it the
// user's events and answers for the windows around it.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <map>
#include <memory>
#include <string>

#include "ide/shell/dockform.h"
#include "ide/shell/qelmain_edit_model.h"
#include "ide/shell/qelmain_model.h"
#include "ide/shell/qelrecent_model.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QToolBar;

namespace editor {
class TOutputForm;
class Tfqeldef;
class Tfqelprgm;
class TQelNotebook;
class Tfqeltools;
class TFrmEditorProperties;
class Tfqelfif;
class TFindHost;
}  // namespace editor

namespace debugger {
class TDbgForm;
}

namespace shell {

class TDockingLib;
class TQelDebugShell;
class TStatusPanel;
class Tpreferences;
class Tfqelabout;
class Tfqelgetdocdesc;
class Tfqelnavigate;
class TReplaceDialog;

// The windows the start makes after the main window, which its first show,
// its commands and its closing use.
struct TQelNeighbours {
    editor::Tfqeltools* tools = nullptr;
    editor::TFrmEditorProperties* properties = nullptr;
    editor::Tfqelfif* find = nullptr;
    editor::Tfqeldef* defines = nullptr;
    editor::Tfqelprgm* programmers = nullptr;
    Tpreferences* preferences = nullptr;
    Tfqelabout* about = nullptr;
    Tfqelgetdocdesc* docdesc = nullptr;
};

// The names of the toolbars the Customize window knows.
constexpr std::array<const char*, 8> kToolbarNames = {"General", "Project", "Edit",  "Compile",
                                                      "View",    "Tools",   "Debug", "Help"};

// The debug-window actions the debugger switches with its session: Show
// All, Hide All, Reset Debug Windows, one per window and Tasks.
constexpr std::array<const char*, 15> kDebugWindowActions = {
    "ActionDebugShowAll", "ActionDebugHideAll",     "ActionDebugResetWindows", "ActionDebugBreaks",
    "ActionDebugStack",   "ActionDebugWatches",     "ActionDebugRAM",          "ActionDebugROM",
    "ActionDebugDataEE",  "ActionDebugPeripherals", "ActionDebugEval",         "ActionDebugMonitor",
    "ActionDebugLog",     "ActionDebugConfigure",   "ActionDebugTasks"};

class Tfqelmain final : public QMainWindow, private TQelMainSite {
    friend class TQelDebugShell;

 public:
    // Creation: the notebook, the controls, the compiler selector, the first
    // action update, the handlers of the application, the docking library
    // and the Debug window.
    explicit Tfqelmain(QWidget* parent = nullptr);
    ~Tfqelmain() override;

    TQelMainModel& Model() { return *model_; }
    editor::TQelNotebookModel& Pages() { return *pages_; }
    editor::TQelNotebook& Notebook() { return *notebook_; }
    TDockingLib& DockingLib() { return *docking_; }
    debugger::TDbgForm& DbgForm() { return *dbg_; }
    TQelEditModel& EditModel() { return *edit_; }
    // What the find dialog asks of this window.
    editor::TFindHost& FindHost() { return *findHost_; }
    TReplaceDialog* ReplaceDialog() const { return replace_.get(); }
    QComboBox* CompilerSelector() const { return compilertype_; }
    TStatusPanel* StatusPanel(int index) const { return panels_.at(static_cast<size_t>(index)); }
    // The action of that object name; nullptr when there is none.
    QAction* ActionNamed(const std::string& name) const;

    // The windows the start makes after this one, which the first show
    // and the closing ask.
    void SetNeighbours(const TQelNeighbours& neighbours);
    // The Output window; the main window makes its own, which this replaces
    // (before the first show). It docks through the library.
    void SetOutputForm(TDockForm* output) { output_ = output; }
    editor::TOutputForm& OutputWindow() { return *outputForm_; }
    Tfqelnavigate& ProjectTree() { return *navigate_; }

    // The editor pop-up's "Add Break Point" and "Remove Break Point".
    QAction* AddBreakPointItem() const { return addBreakItem_; }
    QAction* RemoveBreakPointItem() const { return removeBreakItem_; }
    // The pages' pop-up, and its item of that object name (nullptr: none).
    QMenu* EditorPopup() const { return editorPopup_; }
    QAction* PopupItemNamed(const std::string& name) const {
        const auto it = popupItems_.find(name);
        return it == popupItems_.end() ? nullptr : it->second;
    }
    // Fills the pop-up's items for the page point at (global), as a right
    // click does before the pop-up shows.
    void EditorPopupOpening(const QPoint& globalAt);
    // The recent files (0) and projects (1).
    const TRecentList& RecentList(int which) const {
        return recent_.at(static_cast<size_t>(which)).list;
    }

    // The tool-bar area's pop-up: View > Toolbars' commands and Customize.
    QMenu* createPopupMenu() override;

    // Runs the idle handler now (it otherwise runs once the queue is empty
    // after input, focus or clipboard changes).
    void RunIdle();
    bool IdlePending() const { return idleTimer_.isActive(); }

 protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

 private:
    // TQelMainSite
    bool DriverLoaded() override;
    void StopDebugger(bool hide, std::function<void()> continuation) override;
    void ShowExecutionLine(bool openFile) override;
    void RefreshBreakpointMarks() override;
    void RestoreDebugWindowLayout(const platform::TIniFile& ini) override;
    void SaveDebugWindowLayout(platform::TIniFile& ini) override;
    TDockFormModel* DebugForm() override;
    TDockFormModel* OutputForm() override;
    TDockFormModel* ProjectTreeForm() override;
    void CaptureDockGeometry() override;
    void BuildToolbars(const platform::TIniFile& ini) override;
    void SaveToolbars(platform::TIniFile& ini) override;
    bool IsToolbarVisible(const std::string& name) override;
    void LoadEditorSettings(const platform::TIniFile& ini) override;
    const editor::TEditorOptions& EditorOptions() override;
    std::vector<std::string> FindHistory() override;
    void ApplyWindowPlace(const TWindowPlace& place) override;
    TWindowPlace CurrentWindowPlace() override;
    bool NotebookVisible() override;
    void FocusActivePage() override;
    void ApplyViewerOptions(int page) override;
    void StatusChanged() override;
    void ActionsChanged() override;
    void CompilerSelectorChanged() override;
    editor::TErrorListModel* ErrorList() override;
    void ShowCompilerList() override;
    const TPreferencesModel* Preferences() override;
    std::string GlobalDefinesText() override;
    void AfterCompile() override;
    void UseCoffDebugFormat() override;
    void ProcessMessages() override;
    void PrintFiles(const std::vector<std::string>& files, int tabSize) override;
    void SaveProjectList() override;
    void RebuildProjectTree() override;
    void RememberProject(const std::string& projectFile) override;
    void AddRecentFile(const std::string& name) override;
    void LoadRecentLists(const platform::TIniFile& ini) override;
    void SaveRecentLists(platform::TIniFile& ini) override;
    qelmnew::TQelMnewShow ManualProjectDialog() override;
    TQelIncShow IncludeDialog() override;
    void RunPicWizard(std::string& cFile, std::string& hFile,
                      const std::string& includeDirs) override;
    void RunSxWizard(std::string& cFile, std::string& hFile) override;
    void FindTextInProject() override;
    void BusyCursor(bool on) override;
    void MinimiseMainWindow() override;
    void MaximiseMainWindow() override;
    void LaunchConfiguredTool(int kind, const std::string& hexFile,
                              const std::string& projectBase) override;

    void MakeActions();
    // The Edit menu's commands, the bookmark keys, the status bar's goto
    // and the find dialog's services (qelmain_edit.cpp).
    void MakeEditCommands();
    friend class TMainFindHost;
    void ShowFindResults();
    void GotoLineCommand();
    // Tools > Disassembler, Extract Cal Data and File Compare, and View >
    // Data Sheet: the tool dialogs, whose results open in pages. The
    // programmer and debugger entries, which the Device Programmer/Debugger
    // Options window keeps.
    void MakeToolActions();
    void LaunchExternalTool(int kind);
    // The commands that start programs, show help and open web pages, the
    // fuse and interrupt reviews, Global Defines and Encrypt
    // (qelmain_tools.cpp).
    void MakeToolCommands();
    void MakeMenus();
    // The Reopen items of File and Project and their ten commands each
    // (qelmain_menus.cpp).
    void MakeRecentLists();
    void FindReopenItems();
    void UpdateRecentList(int which, const std::string& name);
    void RefreshReopen(int which);
    // The pages' pop-up; an item that runs a command follows its state.
    void MakeEditorPopup();
    QAction* PopupItem(const char* name, const char* caption, QAction* runs,
                       std::function<void()> run = nullptr);
    void MakeToolbars();
    // Images for the commands the toolbars offer (qelmain_menus.cpp).
    void GiveToolbarImages();
    void MakeStatusBar();
    void LayOutStatusBar();
    QAction* Act(const char* name, const char* caption);
    void ArmIdle();
    void OnEscape(bool down);
    void ShowOutput(bool show);
    // File > Print: the Print File dialog for the active editor or viewer.
    void PrintActivePage();
    void ShowProjectTree(bool show);
    // The Debug menu: Enable Debugger after the readiness check, the
    // commands the Debug window runs, and the debug windows shown wherever
    // they are docked.
    void MakeDebugActions();
    void EnableDebuggerClick();
    void ShowDebugWindow(const char* className);
    void ShowBreakpointItems(bool show);
    // The editor pop-up's breakpoint items, at the active page's caret.
    void AddBreakPointClick();
    void RemoveBreakPointClick();

    std::unique_ptr<editor::TQelNotebookModel> pages_;
    std::unique_ptr<TQelMainModel> model_;
    std::unique_ptr<TQelEditModel> edit_;
    std::unique_ptr<editor::TFindHost> findHost_;
    std::unique_ptr<TReplaceDialog> replace_;
    // Destroyed in this order's reverse: the windows before what they show.
    std::unique_ptr<editor::TQelNotebook> notebook_;
    std::unique_ptr<TDockingLib> docking_;
    // What the debug session asks of this window; outlives the Debug window.
    std::unique_ptr<TQelDebugShell> debugShell_;
    std::unique_ptr<debugger::TDbgForm> dbg_;
    std::unique_ptr<editor::TOutputForm> outputForm_;
    QPointer<TDockForm> output_;
    std::unique_ptr<Tfqelnavigate> navigate_;
    editor::Tfqeltools* tools_ = nullptr;
    editor::TFrmEditorProperties* properties_ = nullptr;
    editor::Tfqelfif* find_ = nullptr;
    TQelNeighbours neighbours_;
    editor::TEditorOptions defaultOptions_;

    std::map<std::string, QAction*> actions_;
    QAction* addBreakItem_ = nullptr;
    QAction* removeBreakItem_ = nullptr;
    QMenu* editorPopup_ = nullptr;
    std::map<std::string, QAction*> popupItems_;
    std::string popupWord_, popupInclude_;
    struct TRecentMenu {
        TRecentList list;
        QMenu* reopen = nullptr;
        std::array<QAction*, TRecentList::kSize> actions{};
    };
    std::array<TRecentMenu, 2> recent_;
    QComboBox* compilertype_ = nullptr;
    QToolBar* compilerBar_ = nullptr;
    std::array<TStatusPanel*, TQelMainModel::kPanelCount> panels_{};
    QTimer idleTimer_;
    bool shown_ = false;
    bool escapeDown_ = false;
    bool syncing_ = false;
};

// A status bar panel; panel 2 paints a compile error red.
class TStatusPanel final : public QWidget {
 public:
    explicit TStatusPanel(QWidget* parent = nullptr);
    void SetText(const QString& text);
    const QString& Text() const { return text_; }
    void SetError(bool error);
    bool Error() const { return error_; }
    void SetCentred(bool centred) { centred_ = centred; }

 protected:
    void paintEvent(QPaintEvent* event) override;

 private:
    QString text_;
    bool error_ = false;
    bool centred_ = false;
};

}  // namespace shell
