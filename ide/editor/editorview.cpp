/*
 * Shows a TEditorBase in a Qt scroll area. It paints the visible lines, the caret and the bookmark
 * markers, maps mouse points to line and column positions, and turns Qt keys into the editor's
 * virtual key codes. The editor asks for repaints through LinesInvalidated and ViewChanged, while
 * scrolling by the user goes back to the editor through scrollContentsBy. Each line is drawn by
 * the OnDrawLine hook when it sets Handled, otherwise by DrawLineBase, which expands tabs and
 * paints the selection over fixed-width cells. The constructor registers the view and a system
 * clipboard with the editor, and the destructor unregisters both.
 */
#include "ide/editor/editorview.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace editor {

namespace {

class TSystemClipboard final : public TEditorClipboard {
 public:
    // Text crosses the clipboard as Latin-1 in both directions, matching the single-byte strings
    // the editor keeps.
    std::string GetText() override {
        return QGuiApplication::clipboard()->text().toLatin1().toStdString();
    }
    void SetText(const std::string& text) override {
        QGuiApplication::clipboard()->setText(
            QString::fromLatin1(text.data(), static_cast<int>(text.size())));
    }
};

}  // namespace

std::unique_ptr<TEditorClipboard> MakeSystemClipboard() {
    return std::make_unique<TSystemClipboard>();
}

namespace {

// Ten 11 x 11 bookmark images, one numbered square each.
QImage MakeMarkerStrip() {
    // The strip has ten 11-pixel cells. Each square is 10 x 10, leaving a one-pixel gap to the
    // right and below.
    constexpr int s = 11;
    QImage strip(10 * s, s, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    QFont f(QStringLiteral("Sans"));
    f.setPixelSize(9);
    p.setFont(f);
    for (int n = 0; n < 10; ++n) {
        const QRect box(n * s, 0, s - 1, s - 1);
        p.fillRect(box, QColor(0, 128, 128));
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, QString::number(n));
    }
    return strip;
}

}  // namespace

// col is 1-based and the result is a 0-based display column. Example with tabSize 4, text "\tab"
// and col 3: the tab takes x to 4, 'a' takes it to 5, and the result is 5. Columns past the end
// count one each, so col 10 on "ab" gives 2 + 7 = 9.
int DisplayColumn(std::string_view text, int col, int tabSize) {
    int x = 0;
    const int n = std::min<int>(col - 1, static_cast<int>(text.size()));
    for (int i = 0; i < n; ++i) x = text[i] == '\t' ? (x / tabSize + 1) * tabSize : x + 1;
    if (col - 1 > n) x += col - 1 - n;
    return x;
}

// This is the inverse of DisplayColumn. A click past the middle of a cell lands after that
// character. Example with tabSize 4 and text "\tb": x 1 gives column 1, x 2 gives column 2. Past
// the end, x 6 gives 2 + 1 + (6 - 5) = 4.
int CharColumnAt(std::string_view text, int x, int tabSize) {
    int cur = 0;
    for (int i = 0; i < static_cast<int>(text.size()); ++i) {
        const int next = text[i] == '\t' ? (cur / tabSize + 1) * tabSize : cur + 1;
        if (x < next) return i + 1 + ((x - cur) * 2 >= next - cur && next - cur > 1 ? 1 : 0);
        cur = next;
    }
    return static_cast<int>(text.size()) + 1 + (x - cur);
}

// Tab stops are measured on the output, so "a\tb" with tabSize 4 becomes "a   b". tabSize must be
// positive.
std::string ExpandTabs(std::string_view text, int tabSize) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\t')
            out.append(tabSize - out.size() % tabSize, ' ');
        else
            out += c;
    }
    return out;
}

TEditorView::TEditorView(TEditorBase& editor, QWidget* parent)
    : QAbstractScrollArea(parent), editor_(editor), clipboard_(MakeSystemClipboard()) {
    // The view owns the clipboard and the editor only holds its pointer. The destructor clears
    // that pointer before clipboard_ is destroyed.
    editor_.SetClipboard(clipboard_.get());
    markerStrip_ = MakeMarkerStrip();
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    setFont(font);
    viewport()->setCursor(Qt::IBeamCursor);
    // Background auto-fill is off because paintEvent fills every row itself, including rows past
    // the last line.
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    // The horizontal range is the editor's whole column range, not the width of the longest line.
    horizontalScrollBar()->setRange(0, TEditorBase::kMaxColumn);
    // Drags arrive at the viewport, in the coordinates PosAt takes.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The listener is registered before SyncScrollBars, so the bars start from the editor's
    // current top line and left column.
    editor_.SetViewListener(this);
    SyncScrollBars();
}

TEditorView::~TEditorView() {
    editor_.SetViewListener(nullptr);
    editor_.SetClipboard(nullptr);
}

void TEditorView::SetGutterWidth(int width) {
    // A negative width is treated as 0. The visible columns are recomputed because the gutter
    // takes width away from the text.
    gutterWidth_ = std::max(0, width);
    UpdateVisibleSize();
    viewport()->update();
}

void TEditorView::SetGutterColor(const QColor& color) {
    gutterColor_ = color;
    viewport()->update();
}

void TEditorView::SetColors(const TEditorColors& colors) {
    colors_ = colors;
    viewport()->update();
}

// The cell size is at least 1, so the divisions in PosAt and UpdateVisibleSize never divide by
// zero.
int TEditorView::CharWidth() const { return std::max(1, fontMetrics().horizontalAdvance('H')); }
int TEditorView::RowHeight() const { return std::max(1, fontMetrics().height()); }

QRect TEditorView::LineRect(int line) const {
    const int row = line - editor_.TopLine();
    return QRect(gutterWidth_, row * RowHeight(), viewport()->width() - gutterWidth_, RowHeight());
}

TTextPos TEditorView::PosAt(const QPoint& p) const {
    const int line =
        std::clamp(editor_.TopLine() + std::max(0, p.y()) / RowHeight(), 1, editor_.LineCount());
    // Adding half a cell width rounds to the nearest cell boundary. Example with cw 8, gutter 20
    // and p.x 31: (31 - 20 + 4) / 8 = 1, plus LeftColumn. That display column is then turned into
    // a character column.
    const int x =
        std::max(0, p.x() - gutterWidth_ + CharWidth() / 2) / CharWidth() + editor_.LeftColumn();
    const int col = CharColumnAt(editor_.Line(line), x, editor_.TabSize());
    return {line, std::clamp(col, 1, TEditorBase::kMaxColumn)};
}

// On screen, the letter spacing is set so that each glyph advances exactly the integer cell width
// that selection rectangles and the caret use. Example: an exact advance of 7.6 rounded to 8 gets
// spacing 0.4. The spacing is reset to 0 first, so a font adjusted earlier is measured at its
// natural width.
int LockCellWidth(QPainter& p) {
    // Pages (printed, or recorded for the preview) are laid out in the
    // printer's own units, with no selection or caret to line up with:
    // their text keeps the font's own advance.
    const int device = p.device() != nullptr ? p.device()->devType() : QInternal::Widget;
    if (device == QInternal::Printer || device == QInternal::Picture)
        return std::max(1, p.fontMetrics().horizontalAdvance('H'));
    QFont font = p.font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    p.setFont(font);
    const int cw = std::max(1, p.fontMetrics().horizontalAdvance('H'));
    const qreal exact = QFontMetricsF(p.font(), p.device()).horizontalAdvance('H');
    font.setLetterSpacing(QFont::AbsoluteSpacing, cw - exact);
    p.setFont(font);
    return cw;
}

void TEditorView::DrawLineBase(TDrawLineArgs& a, const TEditorColors& colors, int tabSize) {
    QPainter& p = *a.Canvas;
    // save and restore keep the clip rectangle and the letter spacing from leaking into the next
    // row.
    p.save();
    const int cw = LockCellWidth(p);
    const std::string shown = ExpandTabs(a.Text, tabSize);
    p.fillRect(a.Rect, colors.Background);
    // Selected display columns of this row, [selFrom, selTo).
    int selFrom = 0, selTo = 0;
    // A selection needs a start line above 0 and distinct ends. Rows between the start line and
    // the end line are fully selected.
    const bool lineSelected = a.SelStartLine > 0 && a.Line >= a.SelStartLine &&
                              a.Line <= a.SelEndLine &&
                              (a.SelStartLine != a.SelEndLine || a.SelStartCol != a.SelEndCol);
    if (lineSelected) {
        selFrom = a.Line == a.SelStartLine ? DisplayColumn(a.Text, a.SelStartCol, tabSize) : 0;
        // On rows before the last, the selection runs one cell past the text, so the line break
        // shows as selected.
        selTo = a.Line == a.SelEndLine ? DisplayColumn(a.Text, a.SelEndCol, tabSize)
                                       : static_cast<int>(shown.size()) + 1;
    }
    // x0 shifts the text left by FirstColumn cells for horizontal scrolling.
    const int x0 = a.Rect.left() - a.FirstColumn * cw;
    const int baseline = a.Rect.top() + p.fontMetrics().ascent();
    p.setClipRect(a.Rect);
    p.setPen(colors.Text);
    p.drawText(x0, baseline, QString::fromLatin1(shown.data(), static_cast<int>(shown.size())));
    // The selected span is painted over the line already drawn, then its characters are redrawn in
    // SelText.
    if (selTo > selFrom) {
        const QRect sel(x0 + selFrom * cw, a.Rect.top(), (selTo - selFrom) * cw, a.Rect.height());
        p.fillRect(sel, colors.SelBackground);
        p.setPen(colors.SelText);
        // The redrawn text is limited to the line length, because selTo may lie past the end of
        // the text.
        const int to = std::min<int>(selTo, static_cast<int>(shown.size()));
        if (to > selFrom)
            p.drawText(x0 + selFrom * cw, baseline,
                       QString::fromLatin1(shown.data() + selFrom, to - selFrom));
    }
    p.restore();
    a.Handled = true;
}

void TEditorView::RefreshPending(bool immediate) {
    // pending_ collects the regions from LinesInvalidated and ViewChanged. immediate repaints them
    // synchronously instead of queueing them.
    if (pending_.isEmpty()) return;
    if (immediate)
        viewport()->repaint(pending_);
    else
        viewport()->update(pending_);
}

void TEditorView::DrawBookmarks(QPainter& p, int line, int rowTop, int rowHeight) const {
    const int w = markerStrip_.width() / 10, h = markerStrip_.height();
    // A marker is centred in rows at least 13 pixels tall; shorter rows get it at their top.
    const int y = rowHeight >= h + 2 ? rowTop + (rowHeight - h) / 2 : rowTop;
    for (int n = 0; n < 10; ++n) {
        int ml, mc;
        // Bookmarks on the same line are drawn at the same point, so the higher number overdraws
        // the lower.
        if (editor_.GetMarker(n, ml, mc) && ml == line)
            p.drawImage(QPoint(1, y), markerStrip_, QRect(n * w, 0, w, h));
    }
}

void TEditorView::paintEvent(QPaintEvent* event) {
    // When PaintDeferred is set, one paint is skipped and the same rectangle is queued again. The
    // flag is cleared so the queued paint goes ahead.
    if (PaintDeferred) {
        PaintDeferred = false;
        viewport()->update(event->rect());
        return;
    }
    // A paint covers everything that was pending, so the set is emptied.
    pending_ = QRegion();
    QPainter p(viewport());
    p.setFont(font());
    const QRect clip = event->rect();
    const int rowH = RowHeight();
    int sl = 0, sc = 0, el = 0, ec = 0;
    if (!editor_.GetSelection(sl, sc, el, ec)) sl = sc = el = ec = 0;
    // Selection bounds as positions, not clamped to the text.
    if (editor_.HasSelection()) {
        sc = editor_.SelStart().Col;
        ec = editor_.SelEnd().Col;
    }
    // The loop includes a partly visible last row.
    for (int row = 0; row * rowH < viewport()->height(); ++row) {
        const int line = editor_.TopLine() + row;
        const QRect rowRect(0, row * rowH, viewport()->width(), rowH);
        if (!rowRect.intersects(clip)) continue;
        const QRect gutter(0, rowRect.top(), gutterWidth_, rowH);
        if (gutterWidth_ > 0) p.fillRect(gutter, gutterColor_);
        const QRect textRect(gutterWidth_, rowRect.top(), rowRect.width() - gutterWidth_, rowH);
        // Rows past the last line get only the gutter and background, with no markers or hooks.
        if (line > editor_.LineCount()) {
            p.fillRect(textRect, colors_.Background);
            continue;
        }
        // Markers are drawn only when the gutter is wider than one marker cell (11 pixels).
        if (gutterWidth_ > markerStrip_.width() / 10) DrawBookmarks(p, line, rowRect.top(), rowH);
        if (OnDrawGutter) OnDrawGutter(p, line, gutter);
        const std::string& text = editor_.Line(line);
        TDrawLineArgs a;
        a.Sender = this;
        a.Canvas = &p;
        a.SelStartLine = sl;
        a.SelStartCol = sc;
        a.SelEndLine = el;
        a.SelEndCol = ec;
        a.VisibleColumns = editor_.VisibleColumns();
        a.FirstColumn = editor_.LeftColumn();
        a.Line = line;
        a.Text = text;
        a.Rect = textRect;
        // The hook gets the painter in a saved state. If it sets Handled, DrawLineBase is skipped.
        if (OnDrawLine) {
            p.save();
            OnDrawLine(a);
            p.restore();
        }
        if (!a.Handled) DrawLineBase(a, colors_, editor_.TabSize());
    }
    if (OnPaintOverlay) OnPaintOverlay(p);
    // The caret: a bar in insert mode, a block when overwriting.
    const TTextPos c = editor_.CaretPos();
    // The caret is not drawn when its line is above the top, below the viewport, or scrolled left
    // of the text area. The overwrite block is translucent grey, so the character under it stays
    // visible.
    if (c.Line >= editor_.TopLine()) {
        const int x =
            gutterWidth_ +
            (DisplayColumn(editor_.Line(c.Line), c.Col, editor_.TabSize()) - editor_.LeftColumn()) *
                CharWidth();
        const int y = (c.Line - editor_.TopLine()) * rowH;
        if (x >= gutterWidth_ && y < viewport()->height()) {
            if (editor_.InsertMode())
                p.fillRect(QRect(x, y, 2, rowH), colors_.Text);
            else
                p.fillRect(QRect(x, y, CharWidth(), rowH), QColor(128, 128, 128, 128));
        }
    }
}

void TEditorView::UpdateVisibleSize() {
    // Only whole rows and columns are counted, with at least one of each.
    editor_.SetVisibleRows(std::max(1, viewport()->height() / RowHeight()));
    editor_.SetVisibleColumns(std::max(1, (viewport()->width() - gutterWidth_) / CharWidth()));
    SyncScrollBars();
}

void TEditorView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateVisibleSize();
}

void TEditorView::SyncScrollBars() {
    // syncing_ stops scrollContentsBy, which setValue can trigger, from writing the values back
    // into the editor.
    syncing_ = true;
    // Scroll bar values are 0-based and lines are 1-based, hence the range up to LineCount - 1 and
    // the value TopLine - 1.
    verticalScrollBar()->setRange(0, std::max(0, editor_.LineCount() - 1));
    verticalScrollBar()->setPageStep(editor_.VisibleRows());
    verticalScrollBar()->setValue(editor_.TopLine() - 1);
    horizontalScrollBar()->setPageStep(editor_.VisibleColumns());
    horizontalScrollBar()->setValue(editor_.LeftColumn());
    syncing_ = false;
}

// The pixel deltas are ignored; the editor takes its position from the bars' values.
void TEditorView::scrollContentsBy(int, int) {
    if (syncing_) return;
    editor_.SetTopLine(verticalScrollBar()->value() + 1);
    editor_.SetLeftColumn(horizontalScrollBar()->value());
}

void TEditorView::LinesInvalidated(int first, int last) {
    const int top = editor_.TopLine();
    const int bottom = top + editor_.VisibleRows();
    if (last < 0) last = std::max(bottom, editor_.LineCount());
    if (last < top || first > bottom) return;
    const int a = std::max(first, top), b = std::min(last, bottom);
    const QRect rect(0, (a - top) * RowHeight(), viewport()->width(), (b - a + 1) * RowHeight());
    pending_ += rect;
    viewport()->update(rect);
}

void TEditorView::ViewChanged() {
    SyncScrollBars();
    // A view change marks the whole viewport pending.
    pending_ = QRegion(viewport()->rect());
    viewport()->update();
}

// Returns 0 for keys the editor has no code for, so keyPressEvent treats them as typed text.
// Function keys map consecutively from vkF1. Letter and digit key codes equal their uppercase
// ASCII codes and pass through unchanged.
uint16_t TEditorView::VirtualKey(int k) {
    switch (k) {
        case Qt::Key_Backspace:
            return vkBack;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return vkTab;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return vkReturn;
        case Qt::Key_Escape:
            return vkEscape;
        case Qt::Key_PageUp:
            return vkPrior;
        case Qt::Key_PageDown:
            return vkNext;
        case Qt::Key_End:
            return vkEnd;
        case Qt::Key_Home:
            return vkHome;
        case Qt::Key_Left:
            return vkLeft;
        case Qt::Key_Up:
            return vkUp;
        case Qt::Key_Right:
            return vkRight;
        case Qt::Key_Down:
            return vkDown;
        case Qt::Key_Insert:
            return vkInsert;
        case Qt::Key_Delete:
            return vkDelete;
        default:
            break;
    }
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<uint16_t>(vkF1 + (k - Qt::Key_F1));
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return static_cast<uint16_t>(k);
    // Shifted digits arrive as their symbols; the tables bind the digits.
    static const char shiftedDigits[] = ")!@#$%^&*(";
    // The symbols follow US keyboard order: index d holds the symbol above digit d.
    for (int d = 0; d < 10; ++d)
        if (k == shiftedDigits[d]) return static_cast<uint16_t>('0' + d);
    return 0;
}

uint8_t TEditorView::ShiftState(Qt::KeyboardModifiers m) {
    uint8_t s = 0;
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    if (m & Qt::AltModifier) s |= ssAlt;
    return s;
}

void TEditorView::keyPressEvent(QKeyEvent* e) {
    const uint16_t vk = VirtualKey(e->key());
    const uint8_t shift = ShiftState(e->modifiers());
    // The editor's key bindings get the first chance at a key. Unbound keys with text and without
    // Ctrl or Alt insert their printable Latin-1 bytes, control characters are dropped, and
    // anything left goes to the scroll area.
    if (vk != 0 && editor_.HandleKey(vk, shift)) return;
    const QByteArray text = e->text().toLatin1();
    if (!text.isEmpty() && !(shift & (ssCtrl | ssAlt))) {
        for (char ch : text)
            if (static_cast<unsigned char>(ch) >= 32) editor_.HandleChar(ch);
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void TEditorView::mousePressEvent(QMouseEvent* e) {
    // IgnoreMouse turns off every mouse and wheel handler.
    if (IgnoreMouse) return;
    const TTextPos p = PosAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton) {
        // OnMousePress returning true consumes the click. Otherwise Shift extends the selection to
        // the clicked position.
        if (OnMousePress && OnMousePress(e, p.Line, p.Col)) return;
        editor_.MoveCaretTo(p.Line, p.Col, e->modifiers() & Qt::ShiftModifier);
    }
}

void TEditorView::mouseMoveEvent(QMouseEvent* e) {
    if (IgnoreMouse) return;
    const TTextPos p = PosAt(e->position().toPoint());
    if (OnMouseMove) OnMouseMove(e, p.Line, p.Col);
    // Moving with the left button held extends the selection.
    if (e->buttons() & Qt::LeftButton) editor_.MoveCaretTo(p.Line, p.Col, true);
}

void TEditorView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (IgnoreMouse) return;
    const TTextPos p = PosAt(e->position().toPoint());
    if (OnDoubleClick && OnDoubleClick(e, p.Line, p.Col)) return;
    editor_.MoveCaretTo(p.Line, p.Col, false);
}

void TEditorView::wheelEvent(QWheelEvent* e) {
    if (IgnoreMouse) return;
    // One notch is 120 units. Smaller deltas, as from some touchpads, give 0 steps and are
    // dropped. A WheelLines of 0 or less scrolls a page per notch; otherwise wheeling up moves the
    // top line up by WheelLines per notch.
    const int steps = e->angleDelta().y() / 120;
    if (steps == 0) return;
    if (WheelLines <= 0) {
        for (int i = 0; i < std::abs(steps); ++i)
            editor_.ProcessCommand(steps < 0 ? ccNextPage : ccPrevPage);
    } else {
        editor_.SetTopLine(editor_.TopLine() - steps * WheelLines);
    }
    e->accept();
}

void TEditorView::dragEnterEvent(QDragEnterEvent* e) {
    // Without a hook, drags are refused, so no drop arrives.
    if (OnDragEnter)
        OnDragEnter(e);
    else
        e->ignore();
}

void TEditorView::dragMoveEvent(QDragMoveEvent* e) {
    if (OnDragMove)
        OnDragMove(e);
    else
        e->ignore();
}

void TEditorView::dragLeaveEvent(QDragLeaveEvent* e) {
    if (OnDragLeave) OnDragLeave(e);
}

void TEditorView::dropEvent(QDropEvent* e) {
    if (OnDrop)
        OnDrop(e);
    else
        e->ignore();
}

}  // namespace editor
