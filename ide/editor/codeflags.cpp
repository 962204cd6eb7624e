/*
 * Keeps one editor's sorted list of marked lines and its execution line, and draws two gutter
 * images from a strip shared by every live CCodeFlags. The strip is built when first needed and
 * reached through a static weak pointer. It is freed when the last object is destroyed and rebuilt
 * by the next one. IsMarked's binary search depends on the order that Add and SetMark keep.
 */
#include "ide/editor/codeflags.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <algorithm>

namespace editor {

// The strip of two images, lime where it is transparent.
struct TCodeFlagImages {
    QImage Strip;
};

namespace {

std::weak_ptr<const TCodeFlagImages>& SharedImages() {
    static std::weak_ptr<const TCodeFlagImages> images;
    return images;
}

std::shared_ptr<const TCodeFlagImages> MakeImages() {
    constexpr int s = CCodeFlags::kImageSize;
    QImage strip(2 * s, s, QImage::Format_ARGB32);
    // Every pixel still lime after painting becomes transparent in the loop below, so the shapes
    // must not use that exact colour.
    strip.fill(QColor(0x00, 0xFF, 0x00));  // lime: transparent
    {
        QPainter p(&strip);
        // Without antialiasing no edge pixel is blended with lime, so no greenish fringe escapes
        // the colour key.
        p.setRenderHint(QPainter::Antialiasing, false);
        // Image 0: the execution arrow.
        p.setPen(Qt::black);
        p.setBrush(QColor(0xFF, 0xFF, 0x00));
        p.drawPolygon(QPolygon({QPoint(1, 4), QPoint(7, 4), QPoint(7, 1), QPoint(13, 7),
                                QPoint(7, 13), QPoint(7, 10), QPoint(1, 10)}));
        // Image 1: the breakpoint mark.
        p.setBrush(QColor(0xC0, 0x00, 0x00));
        p.setPen(QColor(0x80, 0x00, 0x00));
        // Offset by s so the mark lands in the second 15-pixel cell.
        p.drawEllipse(QRect(s + 1, 1, s - 3, s - 3));
    }
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            if (strip.pixel(x, y) == qRgb(0x00, 0xFF, 0x00))
                strip.setPixel(x, y, qRgba(0, 0, 0, 0));
    auto images = std::make_shared<TCodeFlagImages>();
    images->Strip = std::move(strip);
    return images;
}

}  // namespace

CCodeFlags::CCodeFlags() {
    // Null when no other object holds the strip, which triggers a rebuild.
    images_ = SharedImages().lock();
    if (!images_) {
        images_ = MakeImages();
        SharedImages() = images_;
    }
}

CCodeFlags::~CCodeFlags() = default;

// Counts only shared owners; the static weak pointer is not one of them.
long CCodeFlags::SharedImageUsers() { return SharedImages().use_count(); }

bool CCodeFlags::IsMarked(int line) const {
    return std::binary_search(lines_.begin(), lines_.end(), line);
}

void CCodeFlags::Add(int line) {
    // Duplicates are kept: calling Add(5) twice stores 5 twice.
    lines_.push_back(line);
    std::sort(lines_.begin(), lines_.end());
}

void CCodeFlags::SetMark(int line, bool on) {
    const auto it = std::lower_bound(lines_.begin(), lines_.end(), line);
    const bool present = it != lines_.end() && *it == line;
    // Inserting at the lower bound keeps the order without a full sort and never adds a second
    // copy.
    if (on && !present) lines_.insert(it, line);
    // Removes a single copy.
    if (!on && present) lines_.erase(it);
}

bool CCodeFlags::Toggle(int line) {
    const bool was = IsMarked(line);
    SetMark(line, !was);
    return was;
}

void CCodeFlags::DrawArrow(QPainter& canvas, int x, int y) const {
    canvas.drawImage(QPoint(x, y), images_->Strip, QRect(0, 0, kImageSize, kImageSize));
}

void CCodeFlags::DrawBreakpoint(QPainter& canvas, int x, int y) const {
    canvas.drawImage(QPoint(x, y), images_->Strip, QRect(kImageSize, 0, kImageSize, kImageSize));
}

}  // namespace editor
