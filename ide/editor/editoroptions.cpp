#include "ide/editor/editoroptions.h"

namespace editor {

TColorTable DefaultColorScheme() {
    return {{
        {0x000000, 0xFFFFFF},  // Font
        {0xFFFFFF, 0x800000},  // Selection
        {0x808080, kNoColor},  // Comments
        {0xFF0000, kNoColor},  // Keywords
        {0x008000, kNoColor},  // Preprocessors
        {kNoColor, 0x00FF00},  // Brace matching
    }};
}

void LoadPreset(TColorTable& scheme, int n) {
    if (n % 128 == 0) scheme = DefaultColorScheme();
}

TColorTable ResolveColorTable(const TColorTable& scheme) {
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
