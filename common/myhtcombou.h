// The drawing attributes of the device-name combo and its list-box twins:
// every character of an item has its own font, size, colours and style. The
// PIC flavour colours a device name by its family and sets the part number
// in bold. Colours are Windows colour values (0x00BBGGRR).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace myhtcombou {

using TColor = uint32_t;

// Font styles, combinable.
using TFontStyles = uint8_t;
constexpr TFontStyles fsBold = 1;
constexpr TFontStyles fsItalic = 2;
constexpr TFontStyles fsUnderline = 4;
constexpr TFontStyles fsStrikeOut = 8;

struct TCharAttrib {
    std::string FontName;
    TColor FontColor = 0x000000;
    uint8_t FontSize = 8;
    TColor BackgroundColor = 0xFFFFFF;
    TColor SelectedBackgroundColor = 0x000000;
    TColor SelectedFontColor = 0xFFFFFF;
    TFontStyles FontStyle = 0;
};

// One entry per character of an item.
using TlineAttrib = std::vector<TCharAttrib>;
// Lets the owner adjust the attributes of item index.
using TonGetAttrib = std::function<void(TlineAttrib& line, int index)>;

// The families of the colour scheme, in the order the name is tested.
enum TPicFamily { pfPic12 = 0, pfPic14 = 1, pfPic16 = 2, pfPic18 = 3, pfOther = 4 };

struct TPicDefault {
    std::string FontName;
    TColor Color = 0x000000;
    uint8_t Size = 8;
    TColor Background = 0xFFFFFF;
    TColor SelectedBackground = 0x000000;
    TColor SelectedColor = 0x00FFFF;
};
using TpicDefaults = std::array<TPicDefault, 5>;

constexpr std::array<TColor, 5> kPicFamilyColors = {0xFF00FF, 0x808080, 0x008000, 0xFF0000,
                                                    0x000000};
// The PIC combo's highlight: cream.
constexpr TColor kPicHighLightColor = 0xF0FBFF;

// The family whose tag ("PIC12", "PIC14", "PIC16", "PIC18") the upper-cased
// name holds first in that order; pfOther when none.
TPicFamily PicFamilyOf(std::string_view name);

// The scheme a PIC control sets up once its font is known: the control's
// font for every family, the family colour, white background, the system
// highlight as selected background and yellow as selected colour.
TpicDefaults PicDefaults(const std::string& fontName, uint8_t fontSize, TColor systemHighlight);

// Fills line (one entry per character of name; resized to fit) for a device
// name: the family colour, and from the part number on (six characters
// after "PIC") every digit bold and black. A selected character keeps its
// colour on the highlight.
void GetPicNameAttributes(std::string_view name, TlineAttrib& line, const TpicDefaults& scheme,
                          const std::string& fontName, TColor highLightColor);

}  // namespace myhtcombou
