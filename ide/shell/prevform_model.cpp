#include "ide/shell/prevform_model.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace shell {

namespace {
constexpr std::array<double, 9> kPercent = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
}

void TPreviewZoom::SelectZoom(int index) {
    if (index < 0 || index >= static_cast<int>(kZoomChoices.size())) return;
    index_ = index;
    if (index != kZoomFitToPage) twoPages_ = false;
}

void TPreviewZoom::SetPages(bool two) {
    index_ = kZoomFitToPage;
    twoPages_ = two;
}

void TPreviewZoom::ScaleBy(double factor) {
    zoom_ *= factor;
    SelectZoom(kZoomCustom);
}

TPreviewLayout TPreviewZoom::Layout(int visibleWidth, int visibleHeight) {
    const TPageMetrics& m = metrics_;
    const double dpi = m.ScreenDpi;
    if (index_ == kZoomFitToPage) {
        zoom_ = (visibleHeight - 20) / dpi / (static_cast<double>(m.PageHeight) / m.VertRes);
        // Two pages side by side fit the width too: each with the 20
        // pixels after it, the first also 20 before.
        if (twoPages_)
            zoom_ = std::min(zoom_, (visibleWidth - 60) / 2.0 / dpi /
                                        (static_cast<double>(m.PageWidth) / m.HorzRes));
    } else if (index_ == kZoomFitToWidth)
        zoom_ = (visibleWidth - 20) / dpi / (static_cast<double>(m.PageWidth) / m.HorzRes);
    else if (index_ > kZoomCustom)
        zoom_ = kPercent[static_cast<size_t>(index_ - 3)];
    // A zoom that leaves no page at all is kept at the smallest one.
    zoom_ = std::max(zoom_, 0.01);

    TPreviewLayout l;
    l.PageHeight = static_cast<int>(std::lround(dpi * zoom_ * m.PageHeight / m.VertRes));
    l.PageWidth = static_cast<int>(std::lround(dpi * zoom_ * m.PageWidth / m.HorzRes));
    const int pages = twoPages_ ? 2 : 1;
    const int pagesWidth = pages * l.PageWidth + (pages - 1) * 20;
    l.AreaWidth = std::max(pages * (l.PageWidth + 20), visibleWidth - 1);
    l.AreaHeight = std::max(l.PageHeight + 20, visibleHeight - 1);
    l.FirstY = l.AreaHeight - l.PageHeight > 20 ? (l.AreaHeight - l.PageHeight) / 2 : 10;
    l.FirstX = pagesWidth < l.AreaWidth ? (l.AreaWidth - pagesWidth) / 2 : 10;
    l.SecondX = l.FirstX + l.PageWidth + 20;
    return l;
}

std::string TPreviewZoom::ZoomText(double zoom) {
    std::string digits = std::to_string(std::lround(zoom * 100));
    // Thousands grouped, as numbers are shown.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits + "%";
}

}  // namespace shell
