// The editor's window: a thin scroll area over a TEditorBase. Each row is
// handed to a draw-line hook first (the source editor's painters); a row the
// hook leaves unhandled is drawn by DrawLineBase. Both take any QPainter, so
// printing draws rows with the same code onto a printer's painter.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <functional>
#include <memory>
#include <string_view>

#include "ide/editor/editorbase.h"

class QPainter;

namespace editor {

struct TDrawLineArgs {
    const void* Sender = nullptr;  // the view when it paints; the print code when printing
    QPainter* Canvas = nullptr;
    bool Handled = false;
    // Selection in the control, 0 when printing.
    int SelEndCol = 0, SelEndLine = 0, SelStartCol = 0, SelStartLine = 0;
    int VisibleColumns = 0;
    int FirstColumn = 0;  // columns scrolled off to the left
    int Line = 0;
    std::string_view Text;
    QRect Rect;
};

struct TEditorColors {
    QColor Text{Qt::black};
    QColor Background{Qt::white};
    QColor SelText{Qt::white};
    QColor SelBackground{0, 0, 128};
};

// The display column (0-based, tabs expanded) of character column col.
int DisplayColumn(std::string_view text, int col, int tabSize);
// The character column shown at display column x (0-based).
int CharColumnAt(std::string_view text, int x, int tabSize);
std::string ExpandTabs(std::string_view text, int tabSize);
// Sets the painter's font so that every character advances exactly one
// cell of the whole-pixel width columns are measured in, and returns that
// width. A font whose glyphs are a fraction wider would drift off the cells
// that selection, caret and mouse use: a selection reaching the line's end
// would end short of its last character, drawn white on white. A printer's
// painter is left as it is.
int LockCellWidth(QPainter& p);

// The system clipboard (8-bit text as Latin-1).
std::unique_ptr<TEditorClipboard> MakeSystemClipboard();

class TEditorView : public QAbstractScrollArea, private TEditorViewListener {
 public:
    explicit TEditorView(TEditorBase& editor, QWidget* parent = nullptr);
    ~TEditorView() override;

    TEditorBase& Editor() { return editor_; }

    std::function<void(TDrawLineArgs&)> OnDrawLine;
    // After the gutter of a row is filled: marks, line numbers.
    std::function<void(QPainter&, int line, const QRect& gutter)> OnDrawGutter;
    // A left press; true when the hook took it (a text drag).
    std::function<bool(QMouseEvent*, int line, int col)> OnMousePress;
    std::function<void(QMouseEvent*, int line, int col)> OnMouseMove;
    // True when handled; otherwise the caret just moves there.
    std::function<bool(QMouseEvent*, int line, int col)> OnDoubleClick;
    // Drawn over the rows at the end of each paint (a right-margin line).
    std::function<void(QPainter&)> OnPaintOverlay;
    // Text dragged over or dropped on the view; unset hooks refuse drops.
    std::function<void(QDragEnterEvent*)> OnDragEnter;
    std::function<void(QDragMoveEvent*)> OnDragMove;
    std::function<void(QDragLeaveEvent*)> OnDragLeave;
    std::function<void(QDropEvent*)> OnDrop;

    // While set, a paint request only invalidates its area again and clears
    // the flag, so an operation changing many lines paints once at its end.
    bool PaintDeferred = false;
    // Invalidates again what was invalidated and not yet painted; with
    // immediate it is painted at once.
    void RefreshPending(bool immediate);
    // A view that reacts to the mouse only on its scroll bars.
    bool IgnoreMouse = false;

    int GutterWidth() const { return gutterWidth_; }
    void SetGutterWidth(int width);
    QColor GutterColor() const { return gutterColor_; }
    void SetGutterColor(const QColor& color);
    const TEditorColors& Colors() const { return colors_; }
    void SetColors(const TEditorColors& colors);
    // Lines per wheel step; 0 scrolls by pages.
    int WheelLines = 3;

    int CharWidth() const;
    int RowHeight() const;
    QRect LineRect(int line) const;  // in viewport coordinates
    TTextPos PosAt(const QPoint& viewportPos) const;
    void InvalidateLine(int line) { LinesInvalidated(line, line); }

    // Bookmarks of the line from the 10-image marker strip, at x 1, centred
    // in the row when it is at least 2 pixels higher than an image.
    void DrawBookmarks(QPainter& painter, int line, int rowTop, int rowHeight) const;
    const QImage& MarkerStrip() const { return markerStrip_; }

    // The base drawing of one row: text in the text colours, the selected
    // part in the selection colours, tabs expanded.
    static void DrawLineBase(TDrawLineArgs& args, const TEditorColors& colors, int tabSize);

    // Maps a key event to the editor's key tables and typed characters.
    static uint16_t VirtualKey(int qtKey);
    static uint8_t ShiftState(Qt::KeyboardModifiers modifiers);

 protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool) override { return false; }  // Tab is a key of the editor

 private:
    void LinesInvalidated(int first, int last) override;
    void ViewChanged() override;
    void SyncScrollBars();
    void UpdateVisibleSize();

    TEditorBase& editor_;
    std::unique_ptr<TEditorClipboard> clipboard_;
    int gutterWidth_ = 20;
    QColor gutterColor_{0xF0, 0xF0, 0xF0};
    TEditorColors colors_;
    bool syncing_ = false;
    QRegion pending_;
    QImage markerStrip_;
};

}  // namespace editor
