// The source editor's window: the row painters of the editor types (syntax
// colouring, compare results, plain), the gutter with bookmarks, line numbers
// and the debugger's marks, the right-margin line, and the mouse, wheel and
// timer of the control. The print code calls the same row painters with its
// own painter.
#pragma once

#include <QTimer>
#include <functional>

#include "ide/editor/codeflags.h"
#include "ide/editor/editorview.h"
#include "ide/editor/sourceeditor.h"

class QDrag;
class QDropEvent;
class QMimeData;

namespace editor {

class TSourceEditorView : public TEditorView {
 public:
    explicit TSourceEditorView(TOvcTextFileEditorSyntax& control, QWidget* parent = nullptr);
    ~TSourceEditorView() override;

    TOvcTextFileEditorSyntax& Control() { return control_; }

    // ---- the debugger's marks
    int ExecutionLine() const { return flags_.ExecutionLine(); }
    void SetExecutionLine(int line);
    void SetLineMark(int line, bool on);
    void ClearLineMarks();
    const CCodeFlags& Marks() const { return flags_; }

    // ---- row painters; Sender other than this view means printing
    void DrawSyntaxLine(TDrawLineArgs& args);
    void DrawDiffLine(TDrawLineArgs& args);
    // Only the gutter marks; the base draws the text.
    void DrawPlainLine(TDrawLineArgs& args);

    // The button face colour of the palette (gutter, numbers, margin line).
    QColor BtnFace() const;

    // Runs a text drag and returns the action the drop took; the default
    // runs the platform's drag (move or copy). Tests set their own.
    std::function<Qt::DropAction(QDrag&)> ExecDrag;

 protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

 private:
    // Drags the selected text to wherever the user drops it.
    void StartTextDrag();
    void AcceptDrag(QDropEvent* event, TDropEffect effect);
    // Plain text on offer, and no files from the desktop.
    static bool OffersText(const QMimeData* data);
    // Ctrl held, or a source that offers no move: the drop copies.
    static bool CopyDrop(const QDropEvent* event);
    void DrawGutterMarks(QPainter& painter, int line, const QRect& row) const;
    void DrawGutter(QPainter& painter, int line, const QRect& gutter);
    void DrawOverlay(QPainter& painter);
    void ApplyFont(const TEditorFont& font);
    void UpdateAppearance();
    void UpdateColors();

    TOvcTextFileEditorSyntax& control_;
    CCodeFlags flags_;
    QTimer braceTimer_;
    TSyntaxLine line_;  // reused by each row
    // A left press over the selection that may become a drag; where it was,
    // and where the mouse last was over this window while dragging.
    bool dragPending_ = false;
    QPoint pressPos_;
    TTextPos dragMouse_;
};

}  // namespace editor
