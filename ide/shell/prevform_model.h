// The preview window's zoom and layout rules, without a window: the zoom
// list, the fit choices, one or two pages, and where the pages sit in the
// scrolled area.
#pragma once

#include <array>
#include <string>

namespace shell {

// The zoom list, in its order.
constexpr std::array<const char*, 12> kZoomChoices = {
    "Fit To Page", "Fit To Width", "Custom", "25%",  "50%",  "75%",
    "100%",        "125%",         "150%",   "200%", "300%", "400%"};
constexpr int kZoomFitToPage = 0;
constexpr int kZoomFitToWidth = 1;
constexpr int kZoomCustom = 2;

struct TPageMetrics {
    int ScreenDpi = 96;
    int HorzRes = 96, VertRes = 96;
    int PageWidth = 816, PageHeight = 1056;
};

struct TPreviewLayout {
    int PageWidth = 0, PageHeight = 0;  // one page on the screen
    int AreaWidth = 0, AreaHeight = 0;  // the scrolled area
    int FirstX = 0, FirstY = 0;
    int SecondX = 0;  // same y as the first; two-page mode only
};

class TPreviewZoom {
 public:
    explicit TPreviewZoom(const TPageMetrics& metrics) : metrics_(metrics) {}
    // The page shown is now another (the document was laid out again).
    void SetMetrics(const TPageMetrics& metrics) { metrics_ = metrics; }

    int ZoomIndex() const { return index_; }
    double Zoom() const { return zoom_; }
    bool TwoPages() const { return twoPages_; }
    // A choice of the zoom list; any but Fit To Page leaves two-page mode.
    void SelectZoom(int index);
    // "&1" and "&2": Fit To Page with one or two pages.
    void SetPages(bool two);
    // The zoom tool: multiplies the zoom (1.5 or 1 / 1.5); the list shows
    // "Custom".
    void ScaleBy(double factor);
    // Runs the rule of the chosen entry for the visible area and places the
    // pages.
    TPreviewLayout Layout(int visibleWidth, int visibleHeight);
    // The zoom label: the zoom in percent, no decimals.
    static std::string ZoomText(double zoom);

 private:
    TPageMetrics metrics_;
    int index_ = kZoomFitToPage;
    double zoom_ = 1.0;
    bool twoPages_ = false;
};

}  // namespace shell
