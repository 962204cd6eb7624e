// The preview's zoom rules without a window.
#include "ide/shell/prevform_model.h"

#include <gtest/gtest.h>

using namespace shell;

namespace {
TPageMetrics Letter(int res) {
    TPageMetrics m;
    m.ScreenDpi = 96;
    m.HorzRes = m.VertRes = res;
    m.PageWidth = static_cast<int>(8.5 * res);
    m.PageHeight = 11 * res;
    return m;
}
int Index(const char* caption) {
    for (size_t i = 0; i < kZoomChoices.size(); ++i)
        if (std::string(kZoomChoices[i]) == caption) return static_cast<int>(i);
    ADD_FAILURE() << caption << " is not in the zoom list";
    return 0;
}
}  // namespace

TEST(PreviewZoom, PercentagesShowThePageAtThatMultipleOfItsRealSizeAtAnyResolution) {
    struct Case {
        const char* choice;
        int width, height;  // a letter page on a 96 dpi screen
    } cases[] = {{"25%", 204, 264},
                 {"50%", 408, 528},
                 {"100%", 816, 1056},
                 {"150%", 1224, 1584},
                 {"400%", 3264, 4224}};
    for (int res : {96, 300, 600, 1200}) {
        for (const Case& c : cases) {
            TPreviewZoom z(Letter(res));
            z.SelectZoom(Index(c.choice));
            const TPreviewLayout l = z.Layout(800, 600);
            EXPECT_EQ(l.PageWidth, c.width) << c.choice << " at " << res << " dpi";
            EXPECT_EQ(l.PageHeight, c.height) << c.choice << " at " << res << " dpi";
        }
    }
}

TEST(PreviewZoom, FitChoicesFillTheVisibleAreaLessTwentyPixels) {
    TPreviewZoom z(Letter(600));
    TPreviewLayout l = z.Layout(800, 1076);
    EXPECT_EQ(l.PageHeight, 1056);
    EXPECT_NEAR(z.Zoom(), 1.0, 1e-9);
    EXPECT_EQ(l.FirstY, 10) << "a page that fills the height sits 10 pixels from the top";
    z.SelectZoom(kZoomFitToWidth);
    l = z.Layout(428, 300);
    EXPECT_EQ(l.PageWidth, 408);
    EXPECT_EQ(l.FirstX, 10);
    EXPECT_EQ(TPreviewZoom::ZoomText(z.Zoom()), "50%");
}

TEST(PreviewZoom, OnlyFitToPageKeepsTwoPages) {
    TPreviewZoom z(Letter(300));
    z.SetPages(true);
    EXPECT_TRUE(z.TwoPages());
    EXPECT_EQ(z.ZoomIndex(), kZoomFitToPage);
    TPreviewLayout l = z.Layout(2000, 600);
    EXPECT_EQ(l.SecondX, l.FirstX + l.PageWidth + 20);
    EXPECT_EQ((l.FirstX + l.SecondX + l.PageWidth) / 2, 1999 / 2) << "two pages are centred";
    // In a window too narrow for two pages of the full height, both pages
    // shrink until the second fits beside the first.
    l = z.Layout(800, 600);
    EXPECT_LE(l.SecondX + l.PageWidth + 10, 800) << "the second page is cut";
    EXPECT_LT(l.PageHeight, 600 - 20);
    z.SelectZoom(kZoomFitToPage);
    EXPECT_TRUE(z.TwoPages());
    z.SelectZoom(Index("100%"));
    EXPECT_FALSE(z.TwoPages()) << "100% returns to one page";
    z.SetPages(true);
    z.ScaleBy(1.5);
    EXPECT_FALSE(z.TwoPages()) << "the zoom tool makes a custom zoom";
    EXPECT_EQ(z.ZoomIndex(), kZoomCustom);
}

TEST(PreviewZoom, ZoomToolMultipliesTheCurrentZoomAndTheAreaGrowsWithThePage) {
    TPreviewZoom z(Letter(96));
    z.SelectZoom(Index("100%"));
    z.Layout(500, 500);
    z.ScaleBy(1.5);
    TPreviewLayout l = z.Layout(500, 500);
    EXPECT_EQ(l.PageWidth, 1224);
    EXPECT_EQ(l.AreaWidth, 1244);
    EXPECT_EQ(l.AreaHeight, 1584 + 20);
    z.ScaleBy(1 / 1.5);
    l = z.Layout(500, 500);
    EXPECT_EQ(l.PageWidth, 816);
    EXPECT_EQ(TPreviewZoom::ZoomText(15.0), "1,500%");
}
