// The read-only file viewer window of viewer pages (text or hex mode), a thin
// scroll area over TFileViewerModel.
#pragma once

#include <QAbstractScrollArea>

#include "ide/editor/editorview.h"
#include "ide/editor/fileviewer_model.h"

namespace editor {

class TFileViewer : public QAbstractScrollArea, private TEditorViewListener {
 public:
    explicit TFileViewer(QWidget* parent = nullptr);
    // Shows a model that lives elsewhere (a notebook page keeps it); it
    // must outlive the window.
    explicit TFileViewer(TFileViewerModel& model, QWidget* parent = nullptr);
    ~TFileViewer() override;

    TFileViewerModel& Model() { return model_; }
    const TEditorColors& Colors() const { return colors_; }
    void SetColors(const TEditorColors& colors);
    // The clipboard Copy writes to; the system's unless a test sets another.
    void SetClipboard(TEditorClipboard* clipboard) { clipboard_ = clipboard; }
    void Copy();

    int RowHeight() const;
    int CharWidth() const;
    TTextPos PosAt(const QPoint& viewportPos) const;
    // Draws row `line` into rect, as the window does.
    void DrawRow(QPainter& painter, int line, const QRect& rect) const;

 protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void scrollContentsBy(int dx, int dy) override;

 private:
    TFileViewer(std::unique_ptr<TFileViewerModel> own, TFileViewerModel* model, QWidget* parent);
    void LinesInvalidated(int, int) override { viewport()->update(); }
    void ViewChanged() override;

    std::unique_ptr<TFileViewerModel> ownModel_;
    TFileViewerModel& model_;
    TEditorColors colors_;
    std::unique_ptr<TEditorClipboard> systemClipboard_;
    TEditorClipboard* clipboard_;
    int leftCol_ = 0;
    bool syncing_ = false;
};

}  // namespace editor
