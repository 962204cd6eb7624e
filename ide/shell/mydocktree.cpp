#include "ide/shell/mydocktree.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace shell {

namespace {

QColor Blend(const QColor& start, const QColor& end, double u) {
    auto mix = [u](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * u)); };
    return QColor(mix(start.red(), end.red()), mix(start.green(), end.green()),
                  mix(start.blue(), end.blue()));
}

// A caption close button: a raised face with a cross.
void DrawCloseButton(QPainter& painter, const QRect& box, const QPalette& palette) {
    painter.save();
    painter.fillRect(box, palette.color(QPalette::Button));
    painter.setPen(palette.color(QPalette::Light));
    painter.drawLine(box.topLeft(), box.topRight());
    painter.drawLine(box.topLeft(), box.bottomLeft());
    painter.setPen(palette.color(QPalette::Shadow));
    painter.drawLine(box.bottomLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomRight());
    painter.setPen(QPen(palette.color(QPalette::ButtonText), 1.2));
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF cross = QRectF(box).adjusted(2.5, 2.5, -2.5, -2.5);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
    painter.restore();
}

}  // namespace

void FillGradient(QPainter& painter, const QRect& rect, const QColor& start, const QColor& end,
                  bool vertical) {
    // QRect's right and bottom are inclusive; the stripes run over
    // [left, left + width) and [top, top + height).
    const int left = rect.x(), top = rect.y();
    const int right = left + rect.width(), bottom = top + rect.height();
    if (!vertical) {
        const int span = right - left;
        if (span <= 0) return;
        for (int x = left; x < right; x += 2) {
            const double u = static_cast<double>(x - left + 1) / span;
            painter.fillRect(QRect(x, top, std::min(2, right - x), rect.height()),
                             Blend(start, end, u));
        }
        return;
    }
    const int span = bottom - top;
    if (span <= 0) return;
    for (int y = bottom; y > top; y -= 2) {
        const int stripeTop = std::max(top, y - 2);
        const double u = static_cast<double>(bottom - y + 1) / span;
        painter.fillRect(QRect(left, stripeTop, rect.width(), y - stripeTop), Blend(start, end, u));
    }
}

TMyDockTree::TMyDockTree(QWidget* parent) : QWidget(parent) {
    setObjectName("TMyDockTree");
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool TMyDockTree::GradientCaptions() {
    static const bool gradient = false;
    return gradient;
}

QRect TMyDockTree::CloseButtonRect(const QRect& rect, bool siteTopOrBottom) {
    const int side = kGrabberSize - 2;
    if (siteTopOrBottom) return QRect(rect.x() + 1, rect.y() + 1, side, side);
    return QRect(rect.x() + rect.width() - kGrabberSize + 1, rect.y() + 1, side, side);
}

void TMyDockTree::PaintDockFrame(QPainter& painter, const QString& caption, const QRect& rect,
                                 bool siteTopOrBottom, const QPalette& palette) {
    // The palette's highlight stands in for the active caption colours.
    const QColor start = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor end = GradientCaptions() ? palette.color(QPalette::Active, QPalette::Link) : start;
    const QColor text = palette.color(QPalette::Active, QPalette::HighlightedText);
    painter.save();
    if (!siteTopOrBottom) {
        const QRect strip(rect.x(), rect.y(), rect.width(), kGrabberSize);
        FillGradient(painter, strip, start, end, false);
        QFont font = painter.font();
        font.setPixelSize(kGrabberSize - 2);
        painter.setFont(font);
        painter.setPen(text);
        painter.drawText(QRect(rect.x(), rect.y(), rect.width() - kGrabberSize, kGrabberSize),
                         Qt::AlignLeft | Qt::AlignTop, caption);
    } else {
        const QRect strip(rect.x(), rect.y(), kGrabberSize, rect.height());
        FillGradient(painter, strip, start, end, true);
        QFont font("Arial");
        font.setPixelSize(kGrabberSize - 2);
        font.setWeight(QFont::Normal);
        painter.setFont(font);
        painter.setPen(text);
        // Rotated to read upwards, from the bottom of the strip.
        painter.translate(rect.x(), rect.y() + rect.height() - 1);
        painter.rotate(-90);
        painter.drawText(QRect(0, 0, rect.height() - kGrabberSize, kGrabberSize),
                         Qt::AlignLeft | Qt::AlignTop, caption);
        painter.resetTransform();
    }
    painter.restore();
    DrawCloseButton(painter, CloseButtonRect(rect, siteTopOrBottom), palette);
}

void TMyDockTree::SetCaption(const QString& caption) {
    if (caption_ == caption) return;
    caption_ = caption;
    update();
}

void TMyDockTree::SetVertical(bool vertical) {
    if (vertical_ == vertical) return;
    vertical_ = vertical;
    updateGeometry();
    update();
}

QSize TMyDockTree::sizeHint() const { return {kGrabberSize, kGrabberSize}; }

void TMyDockTree::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintDockFrame(painter, caption_, rect(), vertical_, palette());
}

void TMyDockTree::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (CloseButtonRect(rect(), vertical_).contains(event->position().toPoint())) {
        if (onClose) onClose();
        return;
    }
    pressed_ = true;
    dragging_ = false;
    pressAt_ = event->globalPosition().toPoint();
}

void TMyDockTree::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) return;
    const QPoint at = event->globalPosition().toPoint();
    if (!dragging_) {
        if ((at - pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
        dragging_ = true;
        if (onDragStart) onDragStart(pressAt_);
    }
    if (onDragMove) onDragMove(at);
}

void TMyDockTree::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_ || event->button() != Qt::LeftButton) return;
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        if (onDragEnd) onDragEnd(event->globalPosition().toPoint());
    }
}

}  // namespace shell
