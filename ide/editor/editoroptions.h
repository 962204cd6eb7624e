// The editor options a source editor takes in ApplyOptions: colours, fonts,
// tabs, margins and the switches, with the defaults the IDE starts from.
// Colours are Windows colour values (0x00BBGGRR, red in the low byte); the
// window side converts them in one place (WinColor).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace editor {

using TWinColor = uint32_t;
// "Automatic": the element takes the Font colours.
constexpr TWinColor kNoColor = 0x1FFFFFFF;

struct TColorPair {
    TWinColor Fg = 0;
    TWinColor Bg = 0xFFFFFF;
    bool operator==(const TColorPair&) const = default;
};

// The six colour elements, in table order.
enum TColorElement : uint8_t {
    ceFont = 0,
    ceSelection = 1,
    ceComments = 2,
    ceKeywords = 3,
    cePreprocessors = 4,
    ceBraceMatching = 5,
};

using TColorTable = std::array<TColorPair, 6>;

// A built-in colour scheme of the "Color speed setting" list.
struct TColorSpeedSettingDesc {
    const char* Name;
    TColorTable Pairs;
};
constexpr int kColorPresetCount = 5;
// "Default", "Classic", "Twilight", "Ocean" and "Visual Studio (TM)".
const std::array<TColorSpeedSettingDesc, kColorPresetCount>& ColorSpeedSettings();

// The "Default" scheme, with none where it leaves an element automatic.
TColorTable DefaultColorScheme();
// Copies preset n (taken modulo 128) into scheme; a number past the five
// presets leaves the scheme as it is.
void LoadPreset(TColorTable& scheme, int n);
// What editors get: a foreground that is none takes the Font foreground
// (black when that is none too), a background the Font background (white).
TColorTable ResolveColorTable(const TColorTable& scheme);

struct TEditorFont {
    std::string Name = "Fixedsys";
    int Size = 9;
    bool Italic = false;
    bool Bold = false;
    bool Underline = false;
    bool operator==(const TEditorFont&) const = default;
};

struct TEditorOptions {
    bool VScroll = true;
    bool HScroll = true;
    bool SyntaxHighlighting = true;
    bool AutoHighlightBrackets = true;
    bool AutoIndent = true;
    bool WordStar = false;
    bool AutoPositionBrace = true;
    int TabSize = 3;
    bool RealTabs = false;  // "Keep tabs", else "Insert spaces"
    bool LeftMarginVisible = true;
    bool RightMarginVisible = true;
    int LeftMarginWidth = 25;   // pixels
    int RightMarginWidth = 80;  // column
    bool LineNumbersVisible = false;
    TEditorFont Font;
    int ColorSpeed = 0;  // the preset the list shows
    TColorTable Colors = DefaultColorScheme();
};

}  // namespace editor
