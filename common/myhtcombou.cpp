#include "common/myhtcombou.h"

#include <cctype>

namespace myhtcombou {

namespace {

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

TPicFamily PicFamilyOf(std::string_view name) {
    const std::string upper = Upper(name);
    static constexpr std::array<const char*, 4> kTags = {"PIC12", "PIC14", "PIC16", "PIC18"};
    for (size_t i = 0; i < kTags.size(); ++i)
        if (upper.find(kTags[i]) != std::string::npos) return static_cast<TPicFamily>(i);
    return pfOther;
}

TpicDefaults PicDefaults(const std::string& fontName, uint8_t fontSize, TColor systemHighlight) {
    TpicDefaults scheme;
    for (size_t i = 0; i < scheme.size(); ++i) {
        scheme[i].FontName = fontName;
        scheme[i].Size = fontSize;
        scheme[i].Color = kPicFamilyColors[i];
        scheme[i].Background = 0xFFFFFF;
        scheme[i].SelectedBackground = systemHighlight;
        scheme[i].SelectedColor = 0x00FFFF;
    }
    return scheme;
}

void GetPicNameAttributes(std::string_view name, TlineAttrib& line, const TpicDefaults& scheme,
                          const std::string& fontName, TColor highLightColor) {
    const TPicDefault& family = scheme[PicFamilyOf(name)];
    const std::string upper = Upper(name);
    // The part number starts six characters after "PIC" (1-based), so the
    // letters of the kind ("F", "LF", "C") take the family colour.
    const size_t pic = upper.find("PIC");
    const size_t partStart = pic == std::string::npos ? std::string::npos : pic + 1 + 6;
    line.resize(name.size());
    for (size_t i = 1; i <= name.size(); ++i) {
        TCharAttrib& a = line[i - 1];
        a.FontStyle = 0;
        TColor color = family.Color;
        if (i >= partStart && std::isdigit(static_cast<unsigned char>(name[i - 1]))) {
            a.FontStyle = fsBold;
            color = 0x000000;
        }
        a.FontName = fontName;
        a.FontSize = family.Size;
        a.BackgroundColor = family.Background;
        a.FontColor = color;
        a.SelectedBackgroundColor = highLightColor;
        a.SelectedFontColor = color;
    }
}

}  // namespace myhtcombou
