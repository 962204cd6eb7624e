/*
 * The window of the source editor: it binds the headless control's hooks to Qt painting, a brace
 * timer, focus and update locking, and turns Qt mouse and drag-and-drop events into the control's
 * drag calls. The constructor wires the hooks and the destructor clears the control-side ones
 * again. Rows are painted by editor type (syntax colouring, diff or plain), each drawing the
 * gutter marks first. A left press over the selection waits: moving past the start-drag distance
 * runs a QDrag whose outcome the control learns, while a release without moving places the caret.
 * Drops arrive as Latin-1 text, and the control chooses copy, move or refusal.
 */
#include "ide/editor/sourceeditorview.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <algorithm>

#include "ide/editor/syntaxpaint.h"

namespace editor {

TSourceEditorView::TSourceEditorView(TOvcTextFileEditorSyntax& control, QWidget* parent)
    : TEditorView(control, parent), control_(control) {
    const int wheel = QApplication::wheelScrollLines();
    // A system setting of zero or less falls back to three lines per wheel step.
    WheelLines = wheel > 0 ? wheel : 3;
    braceTimer_.setSingleShot(true);
    // The single-shot timer is armed again for as long as the control's tick reports time left; a
    // tick returning 150 waits another 150 ms, and 0 or less lets it stop.
    QObject::connect(&braceTimer_, &QTimer::timeout, this, [this] {
        const int64_t left = control_.BraceTimerTick();
        if (left > 0) braceTimer_.start(static_cast<int>(left));
    });
    // Any positive delay starts or restarts the timer; zero or less stops it.
    control_.OnBraceTimer = [this](int64_t ms) {
        if (ms > 0)
            braceTimer_.start(static_cast<int>(ms));
        else
            braceTimer_.stop();
    };
    control_.OnColorsChanged = [this] { UpdateColors(); };
    control_.OnRefreshPending = [this](bool immediate) { RefreshPending(immediate); };
    control_.OnAppearanceChanged = [this] { UpdateAppearance(); };
    control_.OnFontChanged = [this](const TEditorFont& f) { ApplyFont(f); };
    control_.OnFocus = [this] { setFocus(); };
    control_.OnLockUpdates = [this](bool lock) { setUpdatesEnabled(!lock); };
    // The painter is chosen by type at each paint, so a changed editor type shows on the next
    // repaint without wiring the hooks again.
    OnDrawLine = [this](TDrawLineArgs& a) {
        switch (control_.EditorType()) {
            case SyntaxColoringEditor:
                return DrawSyntaxLine(a);
            case DiffFileViewer:
                return DrawDiffLine(a);
            default:
                return DrawPlainLine(a);
        }
    };
    OnDrawGutter = [this](QPainter& p, int line, const QRect& g) { DrawGutter(p, line, g); };
    OnPaintOverlay = [this](QPainter& p) { DrawOverlay(p); };
    OnDoubleClick = [this](QMouseEvent* e, int line, int col) {
        control_.DoubleClicked(line, col, e->position().x() < GutterWidth(),
                               e->modifiers() & Qt::ShiftModifier);
        return true;
    };
    // Both copy and move are offered, with move as the default action.
    ExecDrag = [](QDrag& drag) {
        return drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    };
    OnDragEnter = [this](QDragEnterEvent* e) {
        AcceptDrag(e, control_.DragEnter(OffersText(e->mimeData()), CopyDrop(e)));
    };
    OnDragMove = [this](QDragMoveEvent* e) {
        // While this editor's own selection is being dragged, the last hovered position is kept so
        // that EndTextDrag can put the caret there if the drag is cancelled.
        const TTextPos p = PosAt(e->position().toPoint());
        if (control_.DragFromHere()) dragMouse_ = p;
        AcceptDrag(e, control_.DragOver(p, CopyDrop(e)));
        viewport()->update();
    };
    OnDragLeave = [this](QDragLeaveEvent*) {
        control_.DragLeave();
        viewport()->update();
    };
    OnDrop = [this](QDropEvent* e) {
        // 8-bit text: what Latin-1 cannot hold arrives as "?".
        const QByteArray text = e->mimeData()->text().toLatin1();
        // Only a drop that took text gives this window the focus.
        const TDropEffect effect = control_.Drop(
            PosAt(e->position().toPoint()),
            std::string_view(text.constData(), static_cast<size_t>(text.size())), CopyDrop(e));
        AcceptDrag(e, effect);
        if (effect != deNone) setFocus();
        viewport()->update();
    };
    // The character width goes to the control before UpdateAppearance, so margin positions use the
    // current font.
    control_.SetCharWidth(CharWidth());
    UpdateColors();
    UpdateAppearance();
}

TSourceEditorView::~TSourceEditorView() {
    // The control may outlive its window: it must not call into it.
    control_.OnBraceTimer = nullptr;
    control_.OnColorsChanged = nullptr;
    control_.OnRefreshPending = nullptr;
    control_.OnAppearanceChanged = nullptr;
    control_.OnFontChanged = nullptr;
    control_.OnFocus = nullptr;
    control_.OnLockUpdates = nullptr;
}

QColor TSourceEditorView::BtnFace() const { return palette().color(QPalette::Button); }

// The control's character width is refreshed from the new font metrics before the gutter width is
// set again.
void TSourceEditorView::ApplyFont(const TEditorFont& f) {
    setFont(EditorQFont(f));
    control_.SetCharWidth(CharWidth());
    SetGutterWidth(control_.LeftMargin());
}

// Only the font and selection entries of the colour table map to widget colours; the appearance
// follows because a hidden gutter is painted in the text background.
void TSourceEditorView::UpdateColors() {
    const TColorTable& t = control_.Colors();
    TEditorColors c;
    c.Text = WinColor(t[ceFont].Fg);
    c.Background = WinColor(t[ceFont].Bg);
    c.SelText = WinColor(t[ceSelection].Fg);
    c.SelBackground = WinColor(t[ceSelection].Bg);
    SetColors(c);
    UpdateAppearance();
}

void TSourceEditorView::UpdateAppearance() {
    const TScrollBars bars = control_.ScrollBars();
    setVerticalScrollBarPolicy(bars == sbBoth || bars == sbVertical ? Qt::ScrollBarAsNeeded
                                                                    : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(bars == sbBoth || bars == sbHorizontal ? Qt::ScrollBarAsNeeded
                                                                        : Qt::ScrollBarAlwaysOff);
    IgnoreMouse = control_.SampleEditor;
    // A hidden gutter takes the text background.
    SetGutterColor(control_.ShowNewMargin() ? BtnFace() : Colors().Background);
    SetGutterWidth(control_.LeftMargin());
    viewport()->update();
}

// ---------------------------------------------------------------- marks

void TSourceEditorView::SetExecutionLine(int line) {
    // Both the old and the new execution line are repainted; a value of 0 or less means no line
    // and is not invalidated.
    if (line == flags_.ExecutionLine()) return;
    const int old = flags_.ExecutionLine();
    flags_.SetExecutionLine(line);
    if (old > 0) InvalidateLine(old);
    if (line > 0) InvalidateLine(line);
}

void TSourceEditorView::SetLineMark(int line, bool on) {
    flags_.SetMark(line, on);
    InvalidateLine(line);
}

void TSourceEditorView::ClearLineMarks() {
    flags_.Clear();
    viewport()->update();
}

void TSourceEditorView::DrawGutterMarks(QPainter& p, int line, const QRect& row) const {
    // Marks need a shown gutter, debug mode and a margin wider than 3 pixels; the image sits 20
    // pixels left of the line-number column, so a margin of 29 with a number width of 0 gives x =
    // 9.
    if (!control_.ShowNewMargin() || !control_.Debug() || control_.LeftMargin() <= 3) return;
    const int x = control_.LeftMargin() - control_.LineNumbersWidth() - 20;
    const int y = row.top() + (row.height() - CCodeFlags::kImageSize) / 2;
    if (flags_.IsMarked(line)) flags_.DrawBreakpoint(p, x, y);
    if (line == flags_.ExecutionLine()) flags_.DrawArrow(p, x, y);
}

// ---------------------------------------------------------------- row painters

void TSourceEditorView::DrawSyntaxLine(TDrawLineArgs& a) {
    // Left unhandled unless ColorLine handles the line, so that the base view then paints it
    // plainly.
    a.Handled = false;
    DrawGutterMarks(*a.Canvas, a.Line, a.Rect);
    const TLineSelection sel{a.SelStartLine, a.SelStartCol, a.SelEndLine, a.SelEndCol};
    control_.ColorLine(a.Line, a.Text, sel, line_);
    if (!line_.Handled) return;
    PaintSyntaxSpans(*a.Canvas, a.Rect, a.FirstColumn, a.Text, control_.TabSize(), line_,
                     control_.Colors());
    a.Handled = true;
}

void TSourceEditorView::DrawDiffLine(TDrawLineArgs& a) {
    DrawGutterMarks(*a.Canvas, a.Line, a.Rect);
    PaintDiffLine(*a.Canvas, a.Rect, a.FirstColumn, a.Text, control_.TabSize(), control_.Colors(),
                  a.Sender != this);
    a.Handled = true;
}

void TSourceEditorView::DrawPlainLine(TDrawLineArgs& a) {
    DrawGutterMarks(*a.Canvas, a.Line, a.Rect);
    a.Handled = false;
}

// ---------------------------------------------------------------- gutter and margin

void TSourceEditorView::DrawGutter(QPainter& p, int line, const QRect& g) {
    const int lm = control_.LeftMargin();
    // The last 4 pixels of the gutter, next to the text, take the text background.
    if (lm >= 4) p.fillRect(QRect(lm - 4, g.top(), 4, g.height()), Colors().Background);
    if (!control_.ShowLineNumbers()) return;
    const int cw = CharWidth();
    const int boxX = lm - control_.LineNumbersWidth() - 4;
    const QRect box(boxX, g.top(), 5 * cw, g.height());
    p.fillRect(box, BtnFace());
    p.fillRect(QRect(box.right() + 3, g.top(), 3, g.height()), BtnFace());
    p.setPen(Qt::black);
    p.drawText(boxX + 2, g.top() + fontMetrics().ascent(), QString::asprintf("%5d", line));
}

void TSourceEditorView::DrawOverlay(QPainter& p) {
    const int h = viewport()->height();
    if (control_.ShowLineNumbers()) {
        const int lm = control_.LeftMargin();
        const int boxX = lm - control_.LineNumbersWidth() - 4;
        // The strip under the last whole row, and the etched edge of the
        // number column.
        const int strip = fontMetrics().height() + 3;
        // The fill starts at the later of the strip's top and the bottom of the last whole row:
        // with a height of 200, rows of 16 and a font height of 15, max(182, 192) gives 192, so
        // only the 8 leftover pixels are filled.
        const int top = std::max(h - strip, (h / RowHeight()) * RowHeight());
        if (lm > 4 && top < h) p.fillRect(QRect(0, top, lm - 4, h - top), BtnFace());
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(boxX, 0, boxX, h);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(boxX + 1, 0, boxX + 1, h);
    }
    if (control_.ShowRightMargin()) {
        const int x = control_.RightMarginX();
        if (x >= 0) {
            p.setPen(BtnFace());
            p.drawLine(x, 0, x, h);
        }
    }
    // Where a dragged text would go.
    if (const auto& drop = control_.DropCaret(); drop && drop->Line >= control_.TopLine()) {
        const QRect row = LineRect(drop->Line);
        const int x =
            row.left() + (DisplayColumn(control_.Line(drop->Line), drop->Col, control_.TabSize()) -
                          control_.LeftColumn()) *
                             CharWidth();
        if (x >= row.left() && row.top() < h)
            p.fillRect(QRect(x, row.top(), 2, row.height()), Colors().Text);
    }
}

// ---------------------------------------------------------------- events

void TSourceEditorView::paintEvent(QPaintEvent* e) {
    // The control's one-shot flag is moved over to the view's own flag, so only this paint request
    // is affected.
    if (control_.PaintDeferred) {
        control_.PaintDeferred = false;
        PaintDeferred = true;
    }
    TEditorView::paintEvent(e);
}

void TSourceEditorView::mousePressEvent(QMouseEvent* e) {
    // Shift presses and presses in the gutter always go to the normal selection handling.
    if (!IgnoreMouse && e->button() == Qt::LeftButton && !(e->modifiers() & Qt::ShiftModifier) &&
        e->position().x() >= GutterWidth()) {
        const TTextPos p = PosAt(e->position().toPoint());
        if (control_.OverSelection(p)) {
            // Not a click yet: moving on drags the selection.
            dragPending_ = true;
            pressPos_ = e->position().toPoint();
            dragMouse_ = p;
            return;
        }
    }
    TEditorView::mousePressEvent(e);
    // Reported after the base view has handled the press, so the caret has already moved.
    if (!IgnoreMouse && e->button() == Qt::LeftButton) control_.MousePressed();
}

void TSourceEditorView::mouseReleaseEvent(QMouseEvent* e) {
    if (dragPending_ && e->button() == Qt::LeftButton) {
        // Released without dragging: a click on the selected text.
        dragPending_ = false;
        const TTextPos p = PosAt(e->position().toPoint());
        // The selection gives way to a caret at the release point.
        control_.MoveCaretTo(p.Line, p.Col, false);
        control_.MousePressed();
        return;
    }
    TEditorView::mouseReleaseEvent(e);
}

void TSourceEditorView::StartTextDrag() {
    const std::string text = control_.DragText();
    auto* data = new QMimeData;
    // QDrag::setMimeData makes the drag the owner of the data.
    data->setText(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
    // Qt lets go of the drag object itself once it has run.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    control_.BeginTextDrag();
    // exec blocks until the drag ends; a move or copy maps to its effect, and anything else counts
    // as cancelled.
    const Qt::DropAction action = ExecDrag(*drag);
    control_.EndTextDrag(action == Qt::MoveAction   ? deMove
                         : action == Qt::CopyAction ? deCopy
                                                    : deNone,
                         dragMouse_);
    viewport()->update();
}

bool TSourceEditorView::OffersText(const QMimeData* data) {
    if (data == nullptr || !data->hasFormat(QStringLiteral("text/plain"))) return false;
    // Files from the desktop are for the notebook to open.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return false;
    return true;
}

bool TSourceEditorView::CopyDrop(const QDropEvent* e) {
    // Copy when Ctrl is held or when the source does not allow a move.
    return (e->modifiers() & Qt::ControlModifier) || !(e->possibleActions() & Qt::MoveAction);
}

void TSourceEditorView::AcceptDrag(QDropEvent* e, TDropEffect effect) {
    // A refused effect ignores the event, so no drop action is set.
    if (effect == deNone) return e->ignore();
    e->setDropAction(effect == deCopy ? Qt::CopyAction : Qt::MoveAction);
    e->accept();
}

void TSourceEditorView::mouseMoveEvent(QMouseEvent* e) {
    if (dragPending_) {
        // A button released elsewhere cancels the pending drag.
        if (!(e->buttons() & Qt::LeftButton)) {
            dragPending_ = false;
        } else if ((e->position().toPoint() - pressPos_).manhattanLength() >=
                   QApplication::startDragDistance()) {
            dragPending_ = false;
            StartTextDrag();
        }
        return;
    }
    TEditorView::mouseMoveEvent(e);
    if (IgnoreMouse) return;
    bool overSelection = false;
    // The arrow shows only when no button is held and the mouse is inside the selection, whose end
    // is exclusive.
    if (e->buttons() == Qt::NoButton && control_.HasSelection()) {
        const TTextPos p = PosAt(e->position().toPoint());
        overSelection = p >= control_.SelStart() && p < control_.SelEnd();
    }
    viewport()->setCursor(overSelection ? Qt::ArrowCursor : Qt::IBeamCursor);
}

}  // namespace editor
