/*
 * A tab widget that mirrors a TQelNotebookModel, which it registers with as its view and which
 * calls it back through the TQelNotebookView hooks. Each page's window is kept in windows_ under
 * the address of the page's editor or viewer control, so a window follows its page when pages are
 * reordered or renamed. syncing_ is raised whenever this code changes the tabs itself, so the
 * currentChanged signal that follows is not fed back into the model. A tab the user clicks is
 * passed to the model, and local files dropped on the widget go to OnFilesDropped.
 */
#include "ide/editor/qelnotebook.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTabBar>
#include <QUrl>

#include "ide/editor/fileviewer.h"
#include "ide/editor/sourceeditorview.h"

namespace editor {

namespace {

// True as soon as one URL is a local file; a null pointer or data without URLs gives false.
bool HasLocalFiles(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return false;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return true;
    return false;
}

}  // namespace

TQelNotebook::TQelNotebook(TQelNotebookModel& model, QWidget* parent)
    : QTabWidget(parent), model_(model) {
    setObjectName(QStringLiteral("Notebook"));
    setAcceptDrops(true);
    setDocumentMode(true);
    setUsesScrollButtons(true);
    model_.SetView(this);
    // Pages the model already holds get their windows here, since the model reports only pages
    // added after SetView.
    for (int i = 0; i < model_.PageCount(); ++i) PageInserted(i);
    ActivePageShown(model_.ActivePage());
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        // Index is -1 once the last tab is gone, and the model must not be told about that.
        if (!syncing_ && index >= 0) model_.SetActivePage(index);
    });
}

TQelNotebook::~TQelNotebook() {
    // Detaching first keeps the model's later calls, such as the PageRemoving calls from its
    // destructor, away from this destroyed view.
    model_.SetView(nullptr);
    // The windows go before the controls they show.
    syncing_ = true;
    while (count() > 0) {
        QWidget* w = widget(0);
        removeTab(0);
        delete w;
    }
}

// Control addresses stay put while pages move, because each page owns its control through a
// unique_ptr. Outside the pages the key is nullptr.
const void* TQelNotebook::ControlKey(int index) const {
    if (model_.IsEditor(index)) return &model_.Editor(index);
    if (model_.IsViewer(index)) return &model_.Viewer(index);
    return nullptr;
}

QWidget* TQelNotebook::PageWindow(int index) const {
    const auto it = windows_.find(ControlKey(index));
    return it == windows_.end() ? nullptr : it->second;
}

TSourceEditorView* TQelNotebook::EditorWindow(int index) const {
    // The cast holds because PageInserted makes a TSourceEditorView for every editor page.
    return model_.IsEditor(index) ? static_cast<TSourceEditorView*>(PageWindow(index)) : nullptr;
}

TFileViewer* TQelNotebook::ViewerWindow(int index) const {
    return model_.IsViewer(index) ? static_cast<TFileViewer*>(PageWindow(index)) : nullptr;
}

void TQelNotebook::PageInserted(int index) {
    QWidget* window = nullptr;
    if (model_.IsEditor(index)) {
        auto* view = new TSourceEditorView(model_.Editor(index));
        window = view;
        if (OnEditorWindow) OnEditorWindow(*view);
    } else {
        auto* viewer = new TFileViewer(model_.Viewer(index));
        window = viewer;
        if (OnViewerWindow) OnViewerWindow(*viewer);
    }
    windows_[ControlKey(index)] = window;
    // Inserting the first tab makes it current and emits currentChanged.
    syncing_ = true;
    insertTab(index, window, QString::fromStdString(model_.PageCaption(index)));
    syncing_ = false;
}

void TQelNotebook::PageRemoving(int index) {
    // The model calls this before it erases the page, so ControlKey can still find the page's
    // control.
    const void* key = ControlKey(index);
    const auto it = windows_.find(key);
    if (it == windows_.end()) return;
    QWidget* window = it->second;
    windows_.erase(it);
    syncing_ = true;
    removeTab(indexOf(window));
    syncing_ = false;
    // The window is deleted only after its tab is gone.
    delete window;
}

void TQelNotebook::PagesReordered() {
    syncing_ = true;
    while (count() > 0) removeTab(0);
    for (int i = 0; i < model_.PageCount(); ++i)
        addTab(windows_.at(ControlKey(i)), QString::fromStdString(model_.PageCaption(i)));
    syncing_ = false;
}

void TQelNotebook::CaptionChanged(int index) {
    setTabText(index, QString::fromStdString(model_.PageCaption(index)));
}

void TQelNotebook::ActivePageShown(int index) {
    // -1 from a model without pages falls under the range check.
    if (index < 0 || index >= count() || index == currentIndex()) return;
    syncing_ = true;
    setCurrentIndex(index);
    syncing_ = false;
}

void TQelNotebook::EnabledChanged(bool enabled) { setEnabled(enabled); }

void TQelNotebook::UpdatesLocked(bool locked) {
    setUpdatesEnabled(!locked);
    // The repaint catches up on whatever changed while updates were off.
    if (!locked) update();
}

void TQelNotebook::dragEnterEvent(QDragEnterEvent* event) {
    if (HasLocalFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        QTabWidget::dragEnterEvent(event);
}

void TQelNotebook::dragMoveEvent(QDragMoveEvent* event) {
    if (HasLocalFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        QTabWidget::dragMoveEvent(event);
}

void TQelNotebook::dropEvent(QDropEvent* event) {
    if (!HasLocalFiles(event->mimeData())) return QTabWidget::dropEvent(event);
    event->acceptProposedAction();
    // The drop's list is taken whole first: opening a file may change the pages.
    std::vector<std::string> files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
    if (OnFilesDropped) OnFilesDropped(files);
}

}  // namespace editor
