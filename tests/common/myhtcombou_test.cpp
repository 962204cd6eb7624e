// The device-name combo's attributes: each character of a device name gets
// its family colour, and the part number's digits bold black.
#include "common/myhtcombou.h"

#include <gtest/gtest.h>

namespace {

using namespace myhtcombou;

constexpr TColor kFuchsia = 0xFF00FF, kGrey = 0x808080, kGreen = 0x008000, kBlue = 0xFF0000,
                 kBlack = 0x000000;

TEST(PicNameAttributes, FamilyColoursAndBoldPartNumbers) {
    // For each character: its colour letter (f fuchsia, g grey, G green,
    // b blue, k black) and "B" where it is bold.
    const struct {
        const char* name;
        const char* colors;
        const char* bold;
    } cases[] = {
        {"PIC16F877", "GGGGGGkkk", "      BBB"},
        {"PIC18F4520", "bbbbbbkkkk", "      BBBB"},
        {"PIC18LF4520", "bbbbbbbkkkk", "       BBBB"},
        {"dsPIC30F2010", "kkkkkkkkkkkk", "        BBBB"},
        {"SX28", "kkkk", "    "},
        {"PIC12C508A", "ffffffkkkf", "      BBB "},
        {"pic14000", "ggggggkk", "      BB"},
        // Letters inside the part number keep the family colour.
        {"PIC16CR54", "GGGGGGGkk", "       BB"},
        {"", "", ""},
    };
    const TpicDefaults scheme = PicDefaults("Sans", 9, 0x123456);
    for (const auto& c : cases) {
        TlineAttrib line(3);  // resized to the name
        GetPicNameAttributes(c.name, line, scheme, "Mono", kPicHighLightColor);
        ASSERT_EQ(line.size(), std::string(c.name).size()) << c.name;
        for (size_t i = 0; i < line.size(); ++i) {
            const TCharAttrib& a = line[i];
            const TColor expected = c.colors[i] == 'f'   ? kFuchsia
                                    : c.colors[i] == 'g' ? kGrey
                                    : c.colors[i] == 'G' ? kGreen
                                    : c.colors[i] == 'b' ? kBlue
                                                         : kBlack;
            EXPECT_EQ(a.FontColor, expected) << c.name << " character " << i + 1;
            EXPECT_EQ(a.FontStyle, c.bold[i] == 'B' ? fsBold : 0)
                << c.name << " character " << i + 1;
            // Selected, a character keeps its colour on the highlight.
            EXPECT_EQ(a.SelectedFontColor, a.FontColor);
            EXPECT_EQ(a.SelectedBackgroundColor, kPicHighLightColor);
            EXPECT_EQ(a.BackgroundColor, 0xFFFFFFu);
            EXPECT_EQ(a.FontName, "Mono");
            EXPECT_EQ(a.FontSize, 9);
        }
    }
}

TEST(PicNameAttributes, FamiliesAreTestedInTableOrder) {
    EXPECT_EQ(PicFamilyOf("PIC12PIC18"), pfPic12);
    EXPECT_EQ(PicFamilyOf("xPIC18PIC14"), pfPic14);
    EXPECT_EQ(PicFamilyOf("rfPIC12F675"), pfPic12);
    EXPECT_EQ(PicFamilyOf("PIC17C44"), pfOther);
    const TpicDefaults scheme = PicDefaults("Sans", 10, 0x00D77800);
    for (size_t i = 0; i < scheme.size(); ++i) {
        EXPECT_EQ(scheme[i].Color, kPicFamilyColors[i]);
        EXPECT_EQ(scheme[i].SelectedBackground, 0x00D77800u);
        EXPECT_EQ(scheme[i].SelectedColor, 0x00FFFFu);
        EXPECT_EQ(scheme[i].Size, 10);
    }
}

}  // namespace
