/*
 * Reads and writes the editor options and colour scheme in an ini file, checks the numbers typed
 * into the Properties window, and builds the sample editor's text. ReadEditorOptions reads each
 * key with its default, loads the twelve colour keys through TColorClass, then brings the numbers
 * into range with KeepInRange. WriteEditorOptions writes the same keys to the same sections.
 * ConvertOldColorKeys rewrites legacy colour keys into [colors], so that a later Load finds them.
 * ReadIntegerField reports bad text in a message box and leaves its target unchanged.
 */
#include "ide/editor/editorsyntaxoptions_model.h"

#include <algorithm>
#include <limits>

#include "ide/editor/editorbase.h"
#include "platform/inifile.h"
#include "platform/ui.h"

namespace editor {

namespace {

// The tab size alone is read from and written to kEditorOptions. The other flags, the margins and
// the colour speed use kEditOptions.
constexpr const char* kColors = "colors";
constexpr const char* kEditOptions = "editoptions";
constexpr const char* kEditorOptions = "editoroptions";
constexpr const char* kFont = "font";

// What the colour boxes offer: a colour 0x00BBGGRR, or none.
TWinColor ReadColor(const platform::TIniFile& ini, std::string_view section, std::string_view key,
                    TWinColor def) {
    // Only kNoColor or a value from 0 to 0xFFFFFF is accepted. Anything else, such as 0x1000000,
    // falls back to def, so a hand-edited key cannot produce an unusable colour.
    const long v = ini.ReadInteger(section, key, static_cast<long>(def));
    return v == static_cast<long>(kNoColor) || (v >= 0 && v <= 0xFFFFFF) ? static_cast<TWinColor>(v)
                                                                         : def;
}

}  // namespace

// ---------------------------------------------------------------- the scheme

std::string TColorClass::KeyName(int element, bool foreground) {
    // Example: element 5 ("Brace matching") with foreground false gives "bgBrace_matching". The
    // at() call throws std::out_of_range for an element outside 0 to 5.
    std::string key = foreground ? "fg" : "bg";
    for (const char* c = kColorElementNames.at(static_cast<size_t>(element)); *c != 0; ++c)
        key += *c == ' ' ? '_' : *c;
    return key;
}

void TColorClass::Load(const platform::TIniFile& ini) {
    // A missing or invalid key takes the Default preset's colour for the same element and side.
    const TColorTable defaults = DefaultColorScheme();
    for (size_t e = 0; e < Pairs.size(); ++e) {
        const int element = static_cast<int>(e);
        Pairs[e].Fg = ReadColor(ini, kColors, KeyName(element, true), defaults[e].Fg);
        Pairs[e].Bg = ReadColor(ini, kColors, KeyName(element, false), defaults[e].Bg);
    }
}

// All twelve keys are written, including kNoColor values, so that Load reads the same table back.
void TColorClass::Save(platform::TIniFile& ini) const {
    for (size_t e = 0; e < Pairs.size(); ++e) {
        const int element = static_cast<int>(e);
        ini.WriteInteger(kColors, KeyName(element, true), static_cast<long>(Pairs[e].Fg));
        ini.WriteInteger(kColors, KeyName(element, false), static_cast<long>(Pairs[e].Bg));
    }
}

bool ConvertOldColorKeys(platform::TIniFile& ini) {
    // The old [font] color key marks an unconverted file. The first move deletes it, so a second
    // call returns false and changes nothing.
    if (!ini.ValueExists(kFont, "color")) return false;
    const TColorTable defaults = DefaultColorScheme();
    auto move = [&](const char* section, const char* oldKey, TColorElement element,
                    bool foreground) {
        // An old key that is absent (or invalid) converts to the Default preset colour rather than
        // being skipped.
        const TColorPair& def = defaults[element];
        const TWinColor value = ReadColor(ini, section, oldKey, foreground ? def.Fg : def.Bg);
        ini.WriteInteger(kColors, TColorClass::KeyName(element, foreground),
                         static_cast<long>(value));
        ini.DeleteKey(section, oldKey);
    };
    // A side that had no old key is set to kNoColor, so that element takes the Font colours.
    auto none = [&](TColorElement element, bool foreground) {
        ini.WriteInteger(kColors, TColorClass::KeyName(element, foreground),
                         static_cast<long>(kNoColor));
    };
    move(kFont, "color", ceFont, true);
    move(kColors, "background", ceFont, false);
    move(kColors, "selection", ceSelection, false);
    none(ceSelection, true);
    move(kColors, "comments", ceComments, true);
    none(ceComments, false);
    move(kColors, "keywords", ceKeywords, true);
    none(ceKeywords, false);
    move(kColors, "preproc", cePreprocessors, true);
    none(cePreprocessors, false);
    move(kColors, "bracematch", ceBraceMatching, false);
    none(ceBraceMatching, true);
    return true;
}

// ---------------------------------------------------------------- the options

TEditorOptions ReadEditorOptions(const platform::TIniFile& ini) {
    TEditorOptions o;
    // Every flag lives in kEditOptions. The number lambda takes its section explicitly because the
    // tab size does not.
    auto flag = [&](const char* key, bool def) { return ini.ReadBool(kEditOptions, key, def); };
    auto number = [&](const char* section, const char* key, int def) {
        return static_cast<int>(ini.ReadInteger(section, key, def));
    };
    o.VScroll = flag("vscroll", true);
    o.HScroll = flag("hscroll", true);
    o.SyntaxHighlighting = flag("syntaxhighlighting", true);
    o.AutoHighlightBrackets = flag("autohighlightbrackets", true);
    o.AutoIndent = flag("autoindent", true);
    o.WordStar = flag("wordstar", false);
    o.AutoPositionBrace = flag("autoposcruely", true);
    // The tab size has always lived in a section of its own.
    o.TabSize = number(kEditorOptions, "tabsize", 3);
    o.RealTabs = flag("realtabs", false);
    o.LeftMarginVisible = flag("lmarginvisible", true);
    o.RightMarginVisible = flag("rmarginvisible", true);
    o.LeftMarginWidth = number(kEditOptions, "lmarginwidth", 25);
    o.RightMarginWidth = number(kEditOptions, "rmarginwidth", 80);
    o.LineNumbersVisible = flag("linenumvisible", false);
    // This ReadInteger overload is given the bounds 0 to kColorPresetCount - 1, the range of
    // preset indices.
    o.ColorSpeed =
        static_cast<int>(ini.ReadInteger(kEditOptions, "clrspeed", 0, 0, kColorPresetCount - 1));
    o.Font.Name = ini.ReadString(kFont, "name", "Fixedsys");
    o.Font.Size = number(kFont, "size", 9);
    o.Font.Italic = ini.ReadBool(kFont, "italic", false);
    o.Font.Bold = ini.ReadBool(kFont, "bold", false);
    o.Font.Underline = ini.ReadBool(kFont, "underline", false);
    TColorClass scheme;
    scheme.Load(ini);
    o.Colors = scheme.Pairs;
    // Clamping runs after every key is read, so a hand-edited file cannot produce, for example, a
    // negative margin width.
    KeepInRange(o);
    return o;
}

void WriteEditorOptions(platform::TIniFile& ini, const TEditorOptions& o) {
    auto flag = [&](const char* key, bool value) { ini.WriteBool(kEditOptions, key, value); };
    flag("vscroll", o.VScroll);
    flag("hscroll", o.HScroll);
    flag("syntaxhighlighting", o.SyntaxHighlighting);
    flag("autohighlightbrackets", o.AutoHighlightBrackets);
    flag("autoindent", o.AutoIndent);
    flag("wordstar", o.WordStar);
    flag("autoposcruely", o.AutoPositionBrace);
    ini.WriteInteger(kEditorOptions, "tabsize", o.TabSize);
    flag("realtabs", o.RealTabs);
    flag("lmarginvisible", o.LeftMarginVisible);
    flag("rmarginvisible", o.RightMarginVisible);
    ini.WriteInteger(kEditOptions, "lmarginwidth", o.LeftMarginWidth);
    ini.WriteInteger(kEditOptions, "rmarginwidth", o.RightMarginWidth);
    flag("linenumvisible", o.LineNumbersVisible);
    ini.WriteInteger(kEditOptions, "clrspeed", o.ColorSpeed);
    ini.WriteString(kFont, "name", o.Font.Name);
    ini.WriteInteger(kFont, "size", o.Font.Size);
    ini.WriteBool(kFont, "italic", o.Font.Italic);
    ini.WriteBool(kFont, "bold", o.Font.Bold);
    ini.WriteBool(kFont, "underline", o.Font.Underline);
    TColorClass scheme;
    scheme.Pairs = o.Colors;
    scheme.Save(ini);
}

// ---------------------------------------------------------------- fields and font

bool ReadIntegerField(std::string_view text, std::string_view hint, int& value) {
    long number = 0;
    // The text is parsed as a long, then checked against the int range. Where long is 64-bit,
    // "3000000000" parses but is reported as a conversion error.
    if (platform::ParseInteger(text, number) && number >= std::numeric_limits<int>::min() &&
        number <= std::numeric_limits<int>::max()) {
        value = static_cast<int>(number);
        return true;
    }
    platform::ui::Ui().MessageBox("Error converting the value to integer in " + std::string(hint),
                                  "Error", platform::ui::TBoxKind::Error);
    return false;
}

bool ReadIntegerField(std::string_view text, std::string_view hint, int min, int max, int& value) {
    // A copy is used so that value changes only after both checks pass. Example: with min 1, max
    // 16 and text "20", the message reads "<hint> must be a number from 1 to 16" and value keeps
    // its old number.
    int number = value;
    if (!ReadIntegerField(text, hint, number)) return false;
    if (number < min || number > max) {
        platform::ui::Ui().MessageBox(std::string(hint) + " must be a number from " +
                                          std::to_string(min) + " to " + std::to_string(max),
                                      "Error", platform::ui::TBoxKind::Error);
        return false;
    }
    value = number;
    return true;
}

namespace {

// What the size box takes: up to three digits, else the default size.
int FontSizeOf(long size) { return size > 0 && size < 1000 ? static_cast<int>(size) : 9; }

}  // namespace

TEditorFont MakeEditorFont(std::string name, std::string_view sizeText, bool italic, bool bold,
                           bool underline) {
    TEditorFont font;
    font.Name = std::move(name);
    long size = 0;
    // Example: "" or "abc" fails to parse and gives 9; "1200" parses but FontSizeOf turns it into
    // 9; "12" gives 12.
    font.Size = platform::ParseInteger(sizeText, size) ? FontSizeOf(size) : 9;
    font.Italic = italic;
    font.Bold = bold;
    font.Underline = underline;
    return font;
}

void KeepInRange(TEditorOptions& o) {
    o.TabSize = std::clamp(o.TabSize, TEditorBase::kMinTabSize, TEditorBase::kMaxTabSize);
    o.LeftMarginWidth = std::clamp(o.LeftMarginWidth, 0, kMaxLeftMarginWidth);
    o.RightMarginWidth = std::clamp(o.RightMarginWidth, 0, TEditorBase::kMaxColumn);
    // The same rule as the size box applies: a stored size of 0 or 1000 becomes 9.
    o.Font.Size = FontSizeOf(o.Font.Size);
}

std::vector<std::string> SampleLines() {
    std::vector<std::string> lines = {"// Syntax Highlighting",
                                      "#include <stdio.h>",
                                      "int function(long param)",
                                      "{",
                                      "   int i, j = 0;",
                                      "   /* Iterate */",
                                      "   for (i = 0; i < 5; i++)",
                                      "   {",
                                      "       j += param;",
                                      "       j += 0x234;",
                                      "   }",
                                      "   return j;",
                                      "}",
                                      ""};
    // Every line except the final empty one is padded with blanks to exactly 35 characters. The i
    // + 1 bound leaves the last line empty.
    for (size_t i = 0; i + 1 < lines.size(); ++i) lines[i].resize(35, ' ');
    return lines;
}

}  // namespace editor
