// The find dialog without a display: its search history, its choices, Find
// in the current page through the main window, and Find All over the
// current page, the project's files, a folder or the include folders. Every
// hit of a file becomes a row of the Output window's find list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ide/editor/uoutputform_model.h"

namespace platform {
class TIniFile;
}

namespace editor {

// A find list row: three dots, the quoted name, " Line ", the line and the
// columns of the hit, then the line itself.
std::string FindRowText(const std::string& name, int64_t line, int column, int length,
                        const std::string& text);

// What the dialog needs of the main window.
class TFindHost {
 public:
    virtual ~TFindHost() = default;
    // Mode -1 backward from the caret, 0 the entire page, 1 forward.
    virtual bool FindInCurrentPage(const std::string& text, bool matchCase, int mode) = 0;
    virtual void FindAllLines(const std::string& text, bool matchCase, int mode) = 0;
    // The main file's folder and name; ".sym" after it is the symbol file.
    virtual std::string ProjectBasePath() = 0;
    // The sources the symbol file lists under "Project Files:".
    virtual std::vector<std::string> ProjectFiles(const std::string& symbolFile) = 0;
    // Folders separated by ";".
    virtual std::string IncludeDirs() = 0;
    // An editor page showing the file writes its changes to it.
    virtual void SaveOpenFile(const std::string& file) = 0;
    // None while the Output window is not made.
    virtual TFindResultsModel* FindResults() = 0;
    // The Output window comes up with its find list in front.
    virtual void ShowFindResults() = 0;
};

// Where Find in Files looks.
constexpr int kSearchProject = 0, kSearchFolder = 1, kSearchIncludes = 2;
// The direction choices; the page's find mode is the index minus one.
constexpr int kBackward = 0, kEntireFile = 1, kForward = 2;

class TFindModel {
 public:
    static constexpr size_t kHistoryMax = 10;

    explicit TFindModel(TFindHost& host);

    // The search texts, newest first.
    const std::vector<std::string>& History() const { return history_; }
    // [findhistory] "0" to "9"; empty values are skipped.
    void LoadHistory(const platform::TIniFile& ini);
    // A new text goes on top; the eleventh drops out.
    void AddHistory(const std::string& text);

    // ---- the dialog's choices
    bool findInFiles = false;  // the dialog's mode: Find in Files, else Find
    std::string text;
    bool ignoreCase = true;
    int searchIn = kSearchProject;
    int direction = kForward;
    std::string folder;  // the folder of "Given directory"; $HOME at first
    bool subfolders = false;

    // Find in the current page; false (with a warning) when nothing was found.
    bool Find();
    // Clears the find list and lists every hit of the mode's scope; false
    // when nothing was found or the search failed (both reported).
    bool FindAll();
    // Find All for a word over the project's files, case ignored.
    bool FindAllInProject(const std::string& word);

    // One file's hits; throws std::runtime_error when it cannot be read. A
    // file larger than the editor opens is not read: a row names it.
    void SearchFile(const std::string& file);

 private:
    bool SearchScope();
    void SearchFolder(const std::filesystem::path& dir, bool recurse);
    bool SearchFolderChecked(std::string dir, bool recurse);

    TFindHost& host_;
    std::vector<std::string> history_;
    TFindResultsModel* results_ = nullptr;
    std::string wanted_;  // the text as compared
    int firstHit_ = -1;   // the row of the first hit; -1 before one
    // Folders searched in this run, by device and inode.
    std::set<std::pair<uint64_t, uint64_t>> visited_;
};

}  // namespace editor
