/*
 * Defines the five built-in colour presets and the default scheme, which is a copy of the first
 * preset. It also fills in automatic colours from the Font element before a scheme reaches an
 * editor.
 */
#include "ide/editor/editoroptions.h"

namespace editor {

// Built once, on the first call, and shared by every caller. Name is the text the Color page's
// preset list shows.
const std::array<TColorSpeedSettingDesc, kColorPresetCount>& ColorSpeedSettings() {
    // Pairs in element order: Font, Selection, Comments, Keywords,
    // Preprocessors, Brace matching.
    static const std::array<TColorSpeedSettingDesc, kColorPresetCount> presets = {{
        {"Default",
         {{{0x000000, 0xFFFFFF},
           {0xFFFFFF, 0x800000},
           {0x808080, kNoColor},
           {0xFF0000, kNoColor},
           {0x008000, kNoColor},
           {kNoColor, 0x00FF00}}}},
        {"Classic",
         {{{0x00FFFF, 0x800000},
           {0x800000, 0xC0C0C0},
           {0xC0C0C0, kNoColor},
           {0xFFFFFF, kNoColor},
           {0x00FF00, kNoColor},
           {0x000000, 0xFF00FF}}}},
        {"Twilight",
         {{{0xFFFFFF, 0x000000},
           {0x800000, 0xC0C0C0},
           {0xC0C0C0, kNoColor},
           {0xFFFF00, kNoColor},
           {0x00FFFF, kNoColor},
           {0x000000, 0x00FF00}}}},
        {"Ocean",
         {{{0xFF0000, 0xFFFF00},
           {0xFFFF00, 0xFF0000},
           {0x808000, kNoColor},
           {0x000000, kNoColor},
           {0x008000, kNoColor},
           {0xFFFF00, 0x800080}}}},
        {"Visual Studio (TM)",
         {{{0x000000, 0xFFFFFF},
           {0xFFFFFF, 0x000000},
           {0x008000, kNoColor},
           {0xFF0000, kNoColor},
           {0xFF0000, kNoColor},
           {kNoColor, 0x00FF00}}}},
    }};
    return presets;
}

TColorTable DefaultColorScheme() { return ColorSpeedSettings()[0].Pairs; }

void LoadPreset(TColorTable& scheme, int n) {
    // The remainder keeps the sign of n, so 130 loads preset 2 and 7 matches no preset. A negative
    // n matches no preset and changes nothing.
    const int index = n % 128;
    if (index >= 0 && index < kColorPresetCount)
        scheme = ColorSpeedSettings()[static_cast<size_t>(index)].Pairs;
}

TColorTable ResolveColorTable(const TColorTable& scheme) {
    // The Font pair is resolved against fixed colours first, then every pair, Font included,
    // against it. For example, Default leaves Comments with no background, so Comments takes the
    // Font background.
    const TWinColor fontFg = scheme[ceFont].Fg == kNoColor ? 0x000000 : scheme[ceFont].Fg;
    const TWinColor fontBg = scheme[ceFont].Bg == kNoColor ? 0xFFFFFF : scheme[ceFont].Bg;
    TColorTable table = scheme;
    for (auto& pair : table) {
        if (pair.Fg == kNoColor) pair.Fg = fontFg;
        if (pair.Bg == kNoColor) pair.Bg = fontBg;
    }
    return table;
}

}  // namespace editor
