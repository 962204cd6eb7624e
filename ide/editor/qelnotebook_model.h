// The page list of the main window's notebook, without a display: one page
// per open file, each holding one source editor control or one file viewer,
// the page kinds, the sorted-tabs order and the file stamp kept per page for
// the check of files changed on disk. The notebook window (qelnotebook.h)
// shows the pages and reports the user's page changes and dropped files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ide/editor/fileviewer_model.h"
#include "ide/editor/sourceeditor.h"

namespace editor {

// Page kind flags.
constexpr int pkEditor = 1;
constexpr int pkViewer = 2;
constexpr int pkReadOnly = 4;
constexpr int pkHex = 8;
constexpr int pkCompare = 0x10;

// A file's last-modified stamp (nanoseconds of its write time); -1 for a
// file that is missing or cannot be looked at.
int64_t FileAge(const std::filesystem::path& path);

// Asking a page for a control of the other kind.
class ENotebookPageType : public std::logic_error {
 public:
    using std::logic_error::logic_error;
};

// The window that shows the pages; told before a page goes away, so it can
// let go of the page's control first.
class TQelNotebookView {
 public:
    virtual ~TQelNotebookView() = default;
    virtual void PageInserted(int index) = 0;
    virtual void PageRemoving(int index) = 0;
    // Pages moved (sorting, a renamed page): the view takes the new order.
    virtual void PagesReordered() = 0;
    virtual void CaptionChanged(int index) = 0;
    virtual void ActivePageShown(int index) = 0;
    virtual void EnabledChanged(bool enabled) = 0;
    virtual void UpdatesLocked(bool locked) = 0;
};

class TQelNotebookModel {
 public:
    TQelNotebookModel();
    ~TQelNotebookModel();
    TQelNotebookModel(const TQelNotebookModel&) = delete;
    TQelNotebookModel& operator=(const TQelNotebookModel&) = delete;

    void SetView(TQelNotebookView* view) { view_ = view; }

    int PageCount() const { return static_cast<int>(pages_.size()); }
    // -1 without pages.
    int ActivePage() const { return active_; }
    // Makes page index active; fires OnPageChange when the active page changed.
    void SetActivePage(int index);
    // Moving through the pages, round from the last to the first and back.
    void NextPage();
    void PrevPage();

    // A page captioned with the file's name (in caption order with sorted
    // tabs, else last) holding a new editor (or viewer), not yet opened on
    // the file; its stamp is the file's. The page becomes the active one
    // without firing OnPageChange.
    TOvcTextFileEditorSyntax& AddEditorPage(const std::string& fileName);
    TFileViewerModel& AddViewerPage(const std::string& fileName);
    void DeletePage(int index);

    // Flags of the page; 0 for an index outside the pages.
    int PageKind(int index) const;
    int ActivePageKind() const { return PageKind(active_); }
    bool IsEditor(int index) const { return (PageKind(index) & pkEditor) != 0; }
    bool IsViewer(int index) const { return (PageKind(index) & pkViewer) != 0; }
    // Throw ENotebookPageType for a page of the other kind or outside the pages.
    TOvcTextFileEditorSyntax& Editor(int index) const;
    TFileViewerModel& Viewer(int index) const;
    TOvcTextFileEditorSyntax& ActiveEditor() const { return Editor(active_); }
    TFileViewerModel& ActiveViewer() const { return Viewer(active_); }
    // The editor's or viewer's file name; empty outside the pages.
    std::string PageFileName(int index) const;
    std::string ActiveFileName() const { return PageFileName(active_); }
    const std::string& PageCaption(int index) const;

    int64_t PageFileAge(int index) const;
    // Takes the current stamp of the page's file; a missing file keeps the old one.
    void RefreshFileAge(int index);

    // With sorted tabs a new caption moves the page to its place (its
    // control and stamp move with it) and makes it active.
    void SetPageCaption(int index, const std::string& caption);
    bool SortedTabs() const { return sorted_; }
    // Switching it on sorts the pages; the active file stays active.
    void SetSortedTabs(bool on);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Update lock: the window does not repaint until the last release.
    void BeginUpdate();
    void EndUpdate();

    // The page-change event: the user or the program chose another page.
    std::function<void()> OnPageChange;

 private:
    struct TPage {
        std::string caption;
        std::unique_ptr<TOvcTextFileEditorSyntax> editor;
        std::unique_ptr<TFileViewerModel> viewer;
        int64_t age = -1;
    };
    int InsertPlace(const std::string& caption) const;
    int Insert(TPage page);
    const TPage& PageAt(int index) const;
    void PageChanged(const void* before);
    const void* ControlOf(int index) const;

    std::vector<TPage> pages_;
    int active_ = -1;
    bool sorted_ = false;
    bool enabled_ = true;
    int updateLock_ = 0;
    TQelNotebookView* view_ = nullptr;
};

// The file name without its folder, as a tab shows it. A file of the
// user's state folder (a dump or a comparison that could not be written
// beside its files) shows where it is, "~/.local/state/qel/blink.cof.txt":
// its name alone would pass for the file beside them.
std::string PageCaptionOf(const std::string& fileName);

}  // namespace editor
