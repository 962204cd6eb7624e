// The source editor's window: the row painters of the editor types (syntax
// colouring, compare results, plain), the gutter with bookmarks, line numbers
// and the debugger's marks, the right-margin line, and the mouse, wheel and
// timer of the control. The print code calls the same row painters with its
// own painter.
#pragma once

#include <QTimer>

#include "ide/editor/codeflags.h"
#include "ide/editor/editorview.h"
#include "ide/editor/sourceeditor.h"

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

 protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

 private:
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
};

}  // namespace editor
