// The project tree panel without its window: the project list kept in
// qel.ini, the Files tree of the current project built from its project file
// and the compiler's symbol files, the seventeen commands of its pages with
// their enabling, the writers of [Units] and [Documentation], and the texts
// of the Properties balloon.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/shell/qelgetdocdesc_model.h"
#include "platform/ui.h"

namespace shell {

// The project files the compiler listed for file (a unit's source, or its
// .sym or .osym beside it), each as a path where the compile found it
// (ReadProjectFiles).
std::vector<std::string> ListedFiles(const std::string& file);

// What one entry of the project list or one node of the tree stands for.
struct TreeNodeData {
    std::string FileName;
    std::string Title;
    std::string Program;
    uint8_t Kind = 0;
};

// Node kinds: 0 to 2 a document by the way it opens (kOpenInIde ...).
constexpr uint8_t nkProject = 4;      // a project file, or the tree's root
constexpr uint8_t nkUnit = 5;         // a unit (also its outputs' node)
constexpr uint8_t nkUnitFile = 6;     // a file of a unit
constexpr uint8_t nkSource = 7;       // the "Source" folder
constexpr uint8_t nkOutput = 8;       // the "Output" folder
constexpr uint8_t nkDocuments = 9;    // the "Documentation" folder
constexpr uint8_t nkOutputFile = 10;  // a file the compiler wrote

struct TTreeNode {
    std::string Text;
    TreeNodeData Data;
    TTreeNode* Parent = nullptr;
    std::vector<std::unique_ptr<TTreeNode>> Children;
    bool Expanded = false;

    TTreeNode& Add(std::string text, TreeNodeData data);
};

// The commands, by number: the tool buttons' images and the popup items' tags.
enum TTreeCommand {
    tcOpen = 0,
    tcAddUnit = 1,
    tcRemoveUnit = 2,
    tcMoveUp = 3,
    tcMoveDown = 4,
    tcAddDocumentation = 5,
    tcCompileUnit = 6,
    tcBuildAll = 7,
    tcBuildNeeded = 8,
    tcDeleteOutput = 9,
    tcMakeCurrentUnit = 10,
    tcSearchText = 11,
    tcPrintSource = 12,
    tcOpenSource = 13,
    tcProperties = 14,
    tcExpandTree = 15,
    tcCollapseTree = 16,
};
constexpr int kTreeCommandCount = 17;

// The pages, in their order.
constexpr int kProjectsPage = 0, kFilesPage = 1, kIdentifiersPage = 2;

// What the panel asks of the main window.
class TNavigateHost {
 public:
    virtual ~TNavigateHost() = default;
    virtual std::string ProjectBasePath() const = 0;
    virtual std::string SettingsFile() const = 0;
    virtual bool SeparateLinkOn() const = 0;
    virtual int doopenbyext(const std::string& file, bool search) = 0;
    virtual int doopenproject(const std::string& file) = 0;
    virtual void setunitfile(const std::string& file) = 0;
    virtual void buildproject(bool whole, bool onlyChanged) = 0;
    virtual void FindTextInProject() = 0;
    virtual void OpenProjectFiles(const std::string& symbolFile) = 0;
    virtual void PrintProjectFiles(const std::string& symbolFile) = 0;
};

// What the panel's window shows and does for it.
class TNavigateView {
 public:
    virtual ~TNavigateView() = default;
    virtual void TreeChanged() {}
    virtual void ListChanged() {}
    virtual void CommandsChanged() {}
    // The balloon titled "Information", at a point of the list or the tree.
    virtual void ShowInfoBalloon(const std::string& /*text*/, int /*x*/, int /*y*/) {}
    // Opens a document with the desktop's default program.
    virtual void OpenDocument(const std::string& /*file*/) {}
    // The Documentation Description dialog.
    virtual TDocDescShow DocumentDialog() { return {}; }
};

class TNavigateModel {
 public:
    explicit TNavigateModel(TNavigateHost& host);
    ~TNavigateModel();
    TNavigateModel(const TNavigateModel&) = delete;
    TNavigateModel& operator=(const TNavigateModel&) = delete;

    void SetView(TNavigateView* view) { view_ = view; }

    // ---- the project list: text is the file's name without folder and
    // extension, FileName its path, Kind 4
    struct TListEntry {
        std::string Text;
        TreeNodeData Data;
    };
    const std::vector<TListEntry>& ProjectList() const { return list_; }
    int SelectedProject() const { return selectedProject_; }
    void SelectProject(int index);
    // [ProjectList] of qel.ini: Count and 1 to Count.
    void LoadProjectList();
    void SaveProjectList();
    // The file goes to the top; an entry with the same path goes first.
    void AddToProjectList(const std::string& projectFile);

    // ---- the Files tree
    const TTreeNode* Root() const { return root_.get(); }
    TTreeNode* SourceNode() const { return source_; }
    TTreeNode* OutputNode() const { return output_; }
    TTreeNode* DocumentationNode() const { return documentation_; }
    TTreeNode* Selected() const { return selected_; }
    void Select(TTreeNode* node);
    void buildprojecttree(const std::string& basePath);
    void AddProjectUnit(const std::string& basePath, const std::string& unitFile);
    void RemoveProjectUnit(const std::string& projectFile, const std::string& unitFile);
    // False when the project file could not be written (it is reported).
    bool SaveDocumentation(const std::string& projectFile);
    void ExpandAll();

    // ---- pages, tool bar, popups and commands
    int ActivePage() const { return page_; }
    // A page change rebuilds the tool bar for the new page.
    void SetActivePage(int page);
    struct TToolButton {
        int image;  // its command's number
        std::string hint;
        bool enabled = true;
    };
    const std::vector<TToolButton>& ToolButtons() const { return buttons_; }
    // The Files page's popup items; a tag of -1 is the main window's
    // Separate Link command.
    struct TPopupItem {
        std::string caption;
        int tag;
        bool visible = true;
    };
    const std::vector<TPopupItem>& TreePopup() const { return treePopup_; }
    // Sets each command on or off by the selected node's kind.
    void EnableTreeCommand();
    static bool CommandOnForKind(int command, uint8_t kind);
    void RunTreeCommand(int command);
    // The project list's popup: "Open", "Remove" and "Properties".
    void ListOpen();
    void ListRemove();
    void ListProperties();
    // A right-button press on the list or the tree: where the balloon goes.
    void RightClickAt(int x, int y);

    // The panel's Open dialog.
    platform::ui::TFileDialog OpenDialog;

    // ---- the Properties texts
    static std::string PropertiesText(const TreeNodeData& data);
    static std::string ProjectListProperties(const std::string& projectFile);

 private:
    void RunFilesCommand(int command);
    void RunProjectsCommand(int command);
    void Balloon(const std::string& text);
    void NotifyTree();
    void NotifyList();
    void NotifyCommands();

    TNavigateHost& host_;
    TNavigateView* view_ = nullptr;
    std::vector<TListEntry> list_;
    int selectedProject_ = -1;
    std::unique_ptr<TTreeNode> root_;
    TTreeNode* source_ = nullptr;
    TTreeNode* output_ = nullptr;
    TTreeNode* documentation_ = nullptr;
    TTreeNode* selected_ = nullptr;
    int page_ = kFilesPage;
    std::vector<TToolButton> buttons_;
    std::vector<TPopupItem> treePopup_;
    int clickX_ = 0, clickY_ = 0;
};

// The Properties texts' parts: the file's last write time as
// "dd-MMM-yy hh:mm", its size in whole kilobytes ("1K" for 128 to 1023
// bytes), its line count; "???" for a file that is not there (and for the
// line count of one larger than the editor opens).
std::string FileDateText(const std::string& file);
std::string FileSizeText(const std::string& file);
std::string FileLinesText(const std::string& file);
// The description of an output file by its extension; empty for others.
std::string OutputFileDescription(const std::string& file);

}  // namespace shell
