// The Editor Properties without a display: the colour scheme with its keys
// in [colors], every editor option as qel.ini keeps it (and the one-time
// conversion of the colour keys older versions wrote), the reading of the
// window's number fields, the editor font made from its choices, and the
// text of the sample editor.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "ide/editor/editoroptions.h"

namespace platform {
class TIniFile;
}

namespace editor {

// The element list of the colour page, in element order.
constexpr std::array<const char*, 6> kColorElementNames = {
    "Font", "Selection", "Comments", "Keywords", "Preprocessors", "Brace matching"};

// The six (foreground, background) pairs of the editors' colours; none
// (kNoColor) lets an element take the Font colours.
class TColorClass {
 public:
    TColorClass() : Pairs(DefaultColorScheme()) {}

    TColorTable Pairs;

    // Copies preset index (taken modulo 128) into the scheme.
    void LoadPreset(int index) { editor::LoadPreset(Pairs, index); }
    // "fg" or "bg" and the element's name with its blanks as "_".
    static std::string KeyName(int element, bool foreground);
    // The twelve [colors] keys; missing ones take the Default preset.
    void Load(const platform::TIniFile& ini);
    void Save(platform::TIniFile& ini) const;
};

// Older versions kept the colours under other keys, with the text colour as
// [font] color. While that key is there, each old key is rewritten as its
// new one and deleted; true when something was converted.
bool ConvertOldColorKeys(platform::TIniFile& ini);

// Every option of [editoptions], [editoroptions], [font] and [colors],
// with the defaults of a fresh installation, each number kept in range.
TEditorOptions ReadEditorOptions(const platform::TIniFile& ini);
void WriteEditorOptions(platform::TIniFile& ini, const TEditorOptions& options);

// A number field's value into value. Text that is no integer is reported
// ("Error converting the value to integer in " and the field's hint) and
// leaves value as it was: false then.
bool ReadIntegerField(std::string_view text, std::string_view hint, int& value);
// The same for a field whose option takes min to max only: a number outside
// is reported too (the hint, then "must be a number from" min "to" max), and
// leaves value as it was.
bool ReadIntegerField(std::string_view text, std::string_view hint, int min, int max, int& value);

// The font sizes the size box offers.
constexpr int kMinFontSize = 7, kMaxFontSize = 30;
// The editor font of the window's choices: an empty (or unreadable) size
// box gives size 9.
TEditorFont MakeEditorFont(std::string name, std::string_view sizeText, bool italic, bool bold,
                           bool underline);

// The widest gutter the left margin width may ask for, in pixels.
constexpr int kMaxLeftMarginWidth = 200;
// The numbers of the options brought into what the editor offers, as a
// hand-edited qel.ini or a typed field may hold any: the tab size the
// editor's TEditorBase::kMinTabSize to kMaxTabSize, the gutter 0 to
// kMaxLeftMarginWidth pixels, the right margin 0 to the last column, and the
// font size as the size box reads it.
void KeepInRange(TEditorOptions& options);

// The sample editor: its lines (each but the last padded to 35 columns),
// the line it shows selected, and its permanent bracket highlight.
std::vector<std::string> SampleLines();
constexpr int kSampleSelectedLine = 9;
constexpr int kSampleBraceLine = 3, kSampleBraceCol = 13, kSamplePartnerCol = 24;

}  // namespace editor
