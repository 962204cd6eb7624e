// The main window's page notebook: a tab widget that shows the page list
// (qelnotebook_model.h), one source editor window or file viewer window per
// page, passes the user's page choice back to the list, and opens files
// dropped on it from the desktop.
#pragma once

#include <QTabWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ide/editor/qelnotebook_model.h"

namespace editor {

class TEditorView;
class TFileViewer;
class TSourceEditorView;

class TQelNotebook : public QTabWidget, private TQelNotebookView {
 public:
    explicit TQelNotebook(TQelNotebookModel& model, QWidget* parent = nullptr);
    ~TQelNotebook() override;

    TQelNotebookModel& Model() { return model_; }
    // The window of page index; nullptr outside the pages.
    QWidget* PageWindow(int index) const;
    TSourceEditorView* EditorWindow(int index) const;
    TFileViewer* ViewerWindow(int index) const;

    // The files of one drop, in its order, go here together (the shell
    // opens each by its extension).
    std::function<void(const std::vector<std::string>& files)> OnFilesDropped;
    // A new editor window was made for a page (the shell hooks its mouse).
    std::function<void(TSourceEditorView& view)> OnEditorWindow;
    // A new viewer window was made (the shell applies its font and colours).
    std::function<void(TFileViewer& viewer)> OnViewerWindow;

 protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

 private:
    void PageInserted(int index) override;
    void PageRemoving(int index) override;
    void PagesReordered() override;
    void CaptionChanged(int index) override;
    void ActivePageShown(int index) override;
    void EnabledChanged(bool enabled) override;
    void UpdatesLocked(bool locked) override;
    const void* ControlKey(int index) const;

    TQelNotebookModel& model_;
    std::map<const void*, QWidget*> windows_;
    bool syncing_ = false;
};

}  // namespace editor
