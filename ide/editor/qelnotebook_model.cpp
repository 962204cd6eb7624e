/*
 * Keeps the notebook's pages without any display. Each TPage owns one editor or one viewer, a
 * caption and a file stamp, and active_ indexes the chosen page, or is -1 when there are none.
 * Every change tells the optional view_ through TQelNotebookView; the view hears of a page before
 * it is erased and after it is inserted. PageChanged compares the active page's control before and
 * after a change and fires OnPageChange only if it differs. With sorted tabs, InsertPlace decides
 * where new and renamed pages go. BeginUpdate and EndUpdate nest, and only the outermost pair
 * reaches the view.
 */
#include "ide/editor/qelnotebook_model.h"

#include <chrono>
#include <system_error>

#include "platform/userdirs.h"

namespace editor {

// The stamp counts nanoseconds since the filesystem clock's epoch. An empty path, a missing file
// or a failed query each give -1.
int64_t FileAge(const std::filesystem::path& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec) || ec) return -1;
    const auto t = std::filesystem::last_write_time(path, ec);
    if (ec) return -1;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

std::string PageCaptionOf(const std::string& fileName) {
    if (platform::InUserStateDir(fileName)) return platform::ShownFromHome(fileName);
    const auto slash = fileName.find_last_of('/');
    // "src/main.c" gives "main.c", a name without '/' stays whole, and a trailing '/' gives an
    // empty caption.
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

TQelNotebookModel::TQelNotebookModel() = default;

TQelNotebookModel::~TQelNotebookModel() {
    // The window lets go of every control before the pages go.
    while (!pages_.empty()) {
        // Removal runs from the last page, so every index handed to the view is still valid when
        // the view looks it up.
        if (view_ != nullptr) view_->PageRemoving(PageCount() - 1);
        pages_.pop_back();
    }
}

const TQelNotebookModel::TPage& TQelNotebookModel::PageAt(int index) const {
    if (index < 0 || index >= PageCount())
        throw ENotebookPageType("There is no page " + std::to_string(index));
    return pages_[static_cast<size_t>(index)];
}

const void* TQelNotebookModel::ControlOf(int index) const {
    // The control's address identifies a page across moves. nullptr when there is no page, as with
    // active_ -1.
    if (index < 0 || index >= PageCount()) return nullptr;
    const TPage& p = pages_[static_cast<size_t>(index)];
    return p.editor ? static_cast<const void*>(p.editor.get())
                    : static_cast<const void*>(p.viewer.get());
}

void TQelNotebookModel::PageChanged(const void* before) {
    if (view_ != nullptr) view_->ActivePageShown(active_);
    // The view is always told the active index. A reorder that leaves the same file active fires
    // no OnPageChange.
    if (ControlOf(active_) != before && OnPageChange) OnPageChange();
}

void TQelNotebookModel::SetActivePage(int index) {
    if (index < 0 || index >= PageCount() || index == active_) return;
    const void* before = ControlOf(active_);
    active_ = index;
    PageChanged(before);
}

void TQelNotebookModel::NextPage() {
    // The index wraps round, so with 3 pages NextPage goes 2 to 0 and PrevPage goes (0+3-1)%3 = 2.
    if (PageCount() > 1) SetActivePage((active_ + 1) % PageCount());
}

void TQelNotebookModel::PrevPage() {
    if (PageCount() > 1) SetActivePage((active_ + PageCount() - 1) % PageCount());
}

int TQelNotebookModel::InsertPlace(const std::string& caption) const {
    if (sorted_)
        for (int i = 0; i < PageCount(); ++i)
            if (pages_[static_cast<size_t>(i)].caption >= caption) return i;
    return PageCount();
}

int TQelNotebookModel::Insert(TPage page) {
    const int at = InsertPlace(page.caption);
    pages_.insert(pages_.begin() + at, std::move(page));
    // The new page becomes active without PageChanged, so OnPageChange does not fire.
    active_ = at;
    if (view_ != nullptr) {
        view_->PageInserted(at);
        view_->ActivePageShown(at);
    }
    return at;
}

TOvcTextFileEditorSyntax& TQelNotebookModel::AddEditorPage(const std::string& fileName) {
    TPage page;
    page.caption = PageCaptionOf(fileName);
    page.editor = std::make_unique<TOvcTextFileEditorSyntax>();
    page.age = FileAge(fileName);
    // The reference stays good after the move, because moving the unique_ptr leaves the editor
    // where it is.
    auto& editor = *page.editor;
    Insert(std::move(page));
    return editor;
}

TFileViewerModel& TQelNotebookModel::AddViewerPage(const std::string& fileName) {
    TPage page;
    page.caption = PageCaptionOf(fileName);
    page.viewer = std::make_unique<TFileViewerModel>();
    page.age = FileAge(fileName);
    auto& viewer = *page.viewer;
    Insert(std::move(page));
    return viewer;
}

void TQelNotebookModel::DeletePage(int index) {
    if (index < 0 || index >= PageCount()) return;
    const void* before = ControlOf(active_);
    // The view must let go of the page's window before the control is destroyed.
    if (view_ != nullptr) view_->PageRemoving(index);
    pages_.erase(pages_.begin() + index);
    // With 3 pages and page 2 active, deleting page 0 makes it 1, and deleting page 2 also gives
    // 1. Deleting the active page 1 leaves it at 1, which is now the next page. Deleting the only
    // page leaves -1.
    if (index < active_ || active_ >= PageCount()) --active_;
    if (active_ < 0 && PageCount() > 0) active_ = 0;
    PageChanged(before);
}

int TQelNotebookModel::PageKind(int index) const {
    if (index < 0 || index >= PageCount()) return 0;
    const TPage& p = pages_[static_cast<size_t>(index)];
    if (p.editor) {
        // A read-only comparison editor gives 1|4|0x10 = 0x15.
        int kind = pkEditor;
        if (p.editor->ReadOnly()) kind |= pkReadOnly;
        if (p.editor->EditorType() == DiffFileViewer) kind |= pkCompare;
        return kind;
    }
    // Viewers are always read-only; one in hex mode gives 2|4|8 = 14.
    if (p.viewer) return pkViewer | pkReadOnly | (p.viewer->HexMode() ? pkHex : 0);
    return 0;
}

TOvcTextFileEditorSyntax& TQelNotebookModel::Editor(int index) const {
    const TPage& p = PageAt(index);
    if (!p.editor) throw ENotebookPageType("Page " + std::to_string(index) + " is no editor");
    return *p.editor;
}

TFileViewerModel& TQelNotebookModel::Viewer(int index) const {
    const TPage& p = PageAt(index);
    if (!p.viewer) throw ENotebookPageType("Page " + std::to_string(index) + " is no viewer");
    return *p.viewer;
}

std::string TQelNotebookModel::PageFileName(int index) const {
    if (index < 0 || index >= PageCount()) return {};
    const TPage& p = pages_[static_cast<size_t>(index)];
    if (p.editor) return p.editor->FileName().string();
    if (p.viewer) return p.viewer->FileName().string();
    return {};
}

const std::string& TQelNotebookModel::PageCaption(int index) const { return PageAt(index).caption; }

int64_t TQelNotebookModel::PageFileAge(int index) const {
    return index < 0 || index >= PageCount() ? -1 : pages_[static_cast<size_t>(index)].age;
}

void TQelNotebookModel::RefreshFileAge(int index) {
    if (index < 0 || index >= PageCount()) return;
    const int64_t age = FileAge(PageFileName(index));
    // A -1 from a file that cannot be read would lose the stamp the check compares against.
    if (age != -1) pages_[static_cast<size_t>(index)].age = age;
}

void TQelNotebookModel::SetPageCaption(int index, const std::string& caption) {
    if (index < 0 || index >= PageCount()) return;
    TPage& p = pages_[static_cast<size_t>(index)];
    // Unsorted, or with the caption unchanged, the page keeps its place and only its tab text
    // changes.
    if (!sorted_ || p.caption == caption) {
        p.caption = caption;
        if (view_ != nullptr) view_->CaptionChanged(index);
        return;
    }
    const void* before = ControlOf(active_);
    // The page is taken out whole, with its control and stamp, and put back at the new caption's
    // place, which makes every index after it shift.
    TPage moved = std::move(p);
    pages_.erase(pages_.begin() + index);
    moved.caption = caption;
    const int at = InsertPlace(caption);
    pages_.insert(pages_.begin() + at, std::move(moved));
    active_ = at;
    if (view_ != nullptr) view_->PagesReordered();
    PageChanged(before);
}

void TQelNotebookModel::SetSortedTabs(bool on) {
    sorted_ = on;
    if (!on || pages_.empty()) return;
    BeginUpdate();
    const void* before = ControlOf(active_);
    std::vector<TPage> taken = std::move(pages_);
    pages_.clear();
    // Insertion goes before equal captions, so pages with the same caption end up in reverse of
    // their old order.
    for (auto& page : taken) {
        const int at = InsertPlace(page.caption);
        pages_.insert(pages_.begin() + at, std::move(page));
    }
    for (int i = 0; i < PageCount(); ++i)
        if (ControlOf(i) == before) active_ = i;
    if (view_ != nullptr) view_->PagesReordered();
    PageChanged(before);
    EndUpdate();
}

void TQelNotebookModel::SetEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (view_ != nullptr) view_->EnabledChanged(on);
}

void TQelNotebookModel::BeginUpdate() {
    if (updateLock_++ == 0 && view_ != nullptr) view_->UpdatesLocked(true);
}

void TQelNotebookModel::EndUpdate() {
    if (updateLock_ > 0 && --updateLock_ == 0 && view_ != nullptr) view_->UpdatesLocked(false);
}

}  // namespace editor
