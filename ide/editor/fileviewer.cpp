/*
 * Draws a TFileViewerModel, owned or borrowed, in a scroll area and turns keys, mouse clicks,
 * drags and the wheel into model calls for caret, selection, top line and markers. The model
 * drives the view back through the listener calls: ViewChanged copies line count, visible rows and
 * top line into the vertical scroll bar and repaints, while scrollContentsBy sends user scrolling
 * the other way. The syncing_ flag keeps those two paths from feeding each other. Rows and columns
 * are 1-based, and the vertical bar's value is TopLine minus one.
 */
#include "ide/editor/fileviewer.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace editor {

TFileViewer::TFileViewer(QWidget* parent)
    : TFileViewer(std::make_unique<TFileViewerModel>(), nullptr, parent) {}

TFileViewer::TFileViewer(TFileViewerModel& model, QWidget* parent)
    : TFileViewer(nullptr, &model, parent) {}

// The public constructors set exactly one of own and model; model_ binds to the borrowed model or
// else to ownModel_, which works because ownModel_ is declared, and so built, before model_.
// clipboard_ likewise relies on systemClipboard_ being built first.
TFileViewer::TFileViewer(std::unique_ptr<TFileViewerModel> own, TFileViewerModel* model,
                         QWidget* parent)
    : QAbstractScrollArea(parent),
      ownModel_(std::move(own)),
      model_(model != nullptr ? *model : *ownModel_),
      systemClipboard_(MakeSystemClipboard()),
      clipboard_(systemClipboard_.get()) {
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    setFont(font);
    setFocusPolicy(Qt::StrongFocus);
    // A fixed range of 1024 columns whatever the line lengths; the bar's value is the number of
    // columns scrolled off the left.
    horizontalScrollBar()->setRange(0, 1024);
    model_.SetViewListener(this);
}

// Unregisters so that a borrowed model that outlives the window never calls back into it.
TFileViewer::~TFileViewer() { model_.SetViewListener(nullptr); }

void TFileViewer::SetColors(const TEditorColors& colors) {
    colors_ = colors;
    viewport()->update();
}

void TFileViewer::Copy() { model_.CopyToClipboard(*clipboard_); }

// Never 0, since PosAt and resizeEvent divide by these.
int TFileViewer::RowHeight() const { return std::max(1, fontMetrics().height()); }
int TFileViewer::CharWidth() const { return std::max(1, fontMetrics().horizontalAdvance('H')); }

// Rounds x to the nearest character boundary: with CharWidth 8 and leftCol_ 0, x = 13 gives (13 +
// 4) / 8 = 2, so column 3, the gap after the second character. Rows or columns past the text are
// left for SetCaretPos to clamp.
TTextPos TFileViewer::PosAt(const QPoint& p) const {
    const int line = model_.TopLine() + std::max(0, p.y()) / RowHeight();
    const int col = leftCol_ + 1 + std::max(0, p.x() + CharWidth() / 2) / CharWidth();
    return {line, col};
}

void TFileViewer::DrawRow(QPainter& p, int line, const QRect& rect) const {
    TDrawLineArgs a;
    const std::string text = model_.Line(line);
    a.Sender = this;
    a.Canvas = &p;
    if (model_.HasSelection()) {
        a.SelStartLine = model_.SelStart().Line;
        a.SelStartCol = model_.SelStart().Col;
        a.SelEndLine = model_.SelEnd().Line;
        a.SelEndCol = model_.SelEnd().Col;
    }
    a.FirstColumn = leftCol_;
    a.Line = line;
    a.Text = text;
    a.Rect = rect;
    TEditorView::DrawLineBase(a, colors_, 8);
}

void TFileViewer::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setFont(font());
    const int rowH = RowHeight();
    // Also paints a partly visible last row; rows past the last line get only the background.
    for (int row = 0; row * rowH < viewport()->height(); ++row) {
        const int line = model_.TopLine() + row;
        const QRect rect(0, row * rowH, viewport()->width(), rowH);
        if (line > model_.LineCount())
            p.fillRect(rect, colors_.Background);
        else
            DrawRow(p, line, rect);
    }
    const TTextPos c = model_.CaretPos();
    const int y = (c.Line - model_.TopLine()) * rowH;
    // A 2-pixel caret bar, drawn only with focus and when the caret is not above the top row.
    if (hasFocus() && y >= 0)
        p.fillRect(QRect((c.Col - 1 - leftCol_) * CharWidth(), y, 2, rowH), colors_.Text);
}

void TFileViewer::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // Only whole rows count, at least 1; ViewChanged then sets the matching page step.
    model_.SetVisibleRows(std::max(1, viewport()->height() / RowHeight()));
    ViewChanged();
}

void TFileViewer::ViewChanged() {
    // setRange and setValue can call scrollContentsBy; the flag stops it from writing the bar's
    // value back into the model while that value is being copied from the model.
    syncing_ = true;
    verticalScrollBar()->setRange(0, std::max(0, model_.LineCount() - 1));
    verticalScrollBar()->setPageStep(model_.VisibleRows());
    verticalScrollBar()->setValue(model_.TopLine() - 1);
    syncing_ = false;
    viewport()->update();
}

void TFileViewer::scrollContentsBy(int, int) {
    if (syncing_) return;
    // A horizontal scroll reaches the screen through SetTopLine as well, whose Changed call ends
    // in ViewChanged and a repaint.
    leftCol_ = horizontalScrollBar()->value();
    model_.SetTopLine(verticalScrollBar()->value() + 1);
}

void TFileViewer::keyPressEvent(QKeyEvent* e) {
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const TTextPos c = model_.CaretPos();
    // One row less than the visible rows, so a page step keeps one row of overlap.
    const int page = std::max(1, model_.VisibleRows() - 1);
    switch (e->key()) {
        case Qt::Key_Left:
            return model_.SetCaretPos(c.Line, c.Col - 1, shift);
        case Qt::Key_Right:
            return model_.SetCaretPos(c.Line, c.Col + 1, shift);
        case Qt::Key_Up:
            return model_.SetCaretPos(c.Line - 1, c.Col, shift);
        case Qt::Key_Down:
            return model_.SetCaretPos(c.Line + 1, c.Col, shift);
        case Qt::Key_PageUp:
            model_.SetTopLine(model_.TopLine() - page);
            return model_.SetCaretPos(c.Line - page, c.Col, shift);
        case Qt::Key_PageDown:
            model_.SetTopLine(model_.TopLine() + page);
            return model_.SetCaretPos(c.Line + page, c.Col, shift);
        case Qt::Key_Home:
            return ctrl ? model_.SetCaretPos(1, 1, shift) : model_.SetCaretPos(c.Line, 1, shift);
        case Qt::Key_End:
            // 1 << 20 is a column past any line; SetCaretPos clamps it to just after the last
            // character.
            return ctrl ? model_.SetCaretPos(model_.LineCount(), 1 << 20, shift)
                        : model_.SetCaretPos(c.Line, 1 << 20, shift);
        case Qt::Key_Insert:
        case Qt::Key_C:
            if (ctrl) return Copy();
            break;
        case Qt::Key_A:
            if (ctrl) return model_.SelectAll();
            break;
        default:
            break;
    }
    // Ctrl+digit goes to bookmark n and Ctrl+Shift+digit sets it; Qt::Key_0 to Qt::Key_9 are
    // consecutive codes.
    if (ctrl && e->key() >= Qt::Key_0 && e->key() <= Qt::Key_9) {
        const int n = e->key() - Qt::Key_0;
        return shift ? model_.SetMarker(n) : model_.GotoMarker(n);
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void TFileViewer::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const TTextPos p = PosAt(e->position().toPoint());
    // Shift-click keeps the anchor, so the selection extends to the click.
    model_.SetCaretPos(p.Line, p.Col, e->modifiers() & Qt::ShiftModifier);
}

void TFileViewer::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton)) return;
    const TTextPos p = PosAt(e->position().toPoint());
    model_.SetCaretPos(p.Line, p.Col, true);
}

void TFileViewer::wheelEvent(QWheelEvent* e) {
    // A notch of 120 scrolls 3 rows, upward for a positive delta; integer division turns any delta
    // under 120 into no scroll. SetTopLine clamps the result.
    model_.SetTopLine(model_.TopLine() - e->angleDelta().y() / 120 * 3);
    e->accept();
}

}  // namespace editor
