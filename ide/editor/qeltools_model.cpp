#include "ide/editor/qeltools_model.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/inifile.h"

namespace editor {

namespace {

int CompareText(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = std::toupper(static_cast<unsigned char>(a[i]));
        const int y = std::toupper(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

bool StartsWithWord(std::string_view name, std::string_view word) {
    return name.size() >= word.size() && CompareText(name.substr(0, word.size()), word) == 0 &&
           (name.size() == word.size() || name[word.size()] == ' ');
}

struct TDefaultRow {
    const char* name;
    bool visible;
};

// Sorted as the item list sorts, so that it is searched the same way.
constexpr TDefaultRow kDefaults[] = {
    {"Compile", true},
    {"Compile Compile", true},
    {"Compiler-Select", true},
    {"Debug", true},
    {"Debug Enable Debugger", true},
    {"Debug Halt Program", false},
    {"Debug Reset", false},
    {"Debug Run", false},
    {"Debug Run to cursor", false},
    {"Debug Single Step", false},
    {"Debug Snapshot", false},
    {"Debug Step Over", false},
    {"Edit", true},
    {"Edit Copy", true},
    {"Edit Copy from file", false},
    {"Edit Cut", true},
    {"Edit Find", true},
    {"Edit Indent selection", true},
    {"Edit Match Brace", false},
    {"Edit Match Brace Extended", false},
    {"Edit Next", true},
    {"Edit Next Window", false},
    {"Edit Paste", true},
    {"Edit Paste to file", false},
    {"Edit Previous Window", false},
    {"Edit Replace", true},
    {"Edit Select All", false},
    {"Edit Undo", true},
    {"General", true},
    {"General Close", true},
    {"General Close All", true},
    {"General eXit", false},
    {"General New", true},
    {"General Open", true},
    {"General Print", true},
    {"General Printer Setup", false},
    {"General Save", true},
    {"General Save All", true},
    {"General Save As", false},
    {"Help", true},
    {"Help Contents", false},
    {"Help Index", true},
    {"Project", true},
    {"Project Close Project", true},
    {"Project Find text in project", false},
    {"Project Include Dirs...", false},
    {"Project Open", true},
    {"Project Open All Files", true},
    {"Project Print All files", false},
    {"View", true},
    {"View Binary File", false},
    {"View C/ASM List", true},
    {"View COD Debug File", false},
    {"View COFF Debug File", false},
    {"View Data Sheet", true},
    {"View Statistics", false},
    {"View Symbol Map", true},
    {"View Valid Fuses", false},
    {"View Valid Interrupts", false},
};

// A command caption's trailing "..." says that a dialog follows; the table
// names most commands without it.
std::string_view WithoutEllipsis(std::string_view name) {
    if (name.ends_with("...")) name.remove_suffix(3);
    return name;
}

struct TPlaceRow {
    const char* name;
    int docked, left, top, height, width;
};
constexpr TPlaceRow kPlaces[] = {
    {"Compile", 1, 370, 2, 22, 23}, {"Compiler-Select", 1, 231, 2, 22, 126},
    {"Debug", 1, 406, 2, 22, 23},   {"Edit", 1, 475, 2, 22, 253},
    {"File", 1, 11, 2, 22, 207},    {"Help", 1, 547, 2, 22, 23},
    {"Project", 1, 370, 2, 22, 92}, {"Tools", 1, 405, 28, 0, 0},
    {"View", 1, 442, 2, 22, 92},
};

constexpr const char* kPositions = "Toolbar Position";

constexpr std::pair<TToolbarSide, const char*> kSideNames[] = {{TToolbarSide::Top, "top"},
                                                               {TToolbarSide::Bottom, "bottom"},
                                                               {TToolbarSide::Left, "left"},
                                                               {TToolbarSide::Right, "right"}};

void WritePlaceValues(platform::TIniFile& ini, const std::string& iniName,
                      const TToolbarPlace& place) {
    ini.WriteBool(kPositions, iniName + " docked", place.docked);
    ini.WriteInteger(kPositions, iniName + " left", place.left);
    ini.WriteInteger(kPositions, iniName + " top", place.top);
    ini.WriteInteger(kPositions, iniName + " height", place.height);
    ini.WriteInteger(kPositions, iniName + " width", place.width);
}

}  // namespace

int TToolBarItems::Compare(const TToolBarItem& a, const TToolBarItem& b) const {
    return CompareText(a.Name, b.Name);
}

bool TToolBarItems::Find(const std::string& name, int& index) const {
    return TPriorityList::Find(TToolBarItem{name, nullptr}, index);
}

std::string StripAmpersands(std::string_view caption) {
    std::string out;
    for (char c : caption)
        if (c != '&') out += c;
    return out;
}

std::string IniItemName(const std::string& name) {
    return StartsWithWord(name, "General") ? "File" + name.substr(7) : name;
}

std::string ToolbarMenu(const std::string& toolbar) {
    return CompareText(toolbar, "General") == 0 ? "File" : toolbar;
}

bool DefaultVisible(const std::string& name) {
    const std::string key = StartsWithWord(name, "File") ? "General" + name.substr(4) : name;
    for (const auto& row : kDefaults)
        if (CompareText(WithoutEllipsis(row.name), WithoutEllipsis(key)) == 0) return row.visible;
    return false;
}

bool StoredVisible(const platform::TIniFile& ini, const std::string& name) {
    const std::string key = IniItemName(name);
    if (ini.ValueExists("Toolbar", key)) return ini.ReadInteger("Toolbar", key, 0) != 0;
    return DefaultVisible(name);
}

void WriteDefaultToolbarPlaces(platform::TIniFile& ini) {
    // Every toolbar starts at the top: no side is written.
    for (const auto& row : kPlaces) {
        TToolbarPlace place;
        place.docked = row.docked != 0;
        place.hasLeft = true;
        place.left = row.left;
        place.top = row.top;
        place.height = row.height;
        place.width = row.width;
        WritePlaceValues(ini, row.name, place);
    }
}

TToolbarPlace ReadToolbarPlace(const platform::TIniFile& ini, const std::string& iniName) {
    TToolbarPlace place;
    place.docked = ini.ReadBool(kPositions, iniName + " docked", false);
    place.hasLeft = ini.ValueExists(kPositions, iniName + " left");
    // The window system's coordinates are 16-bit; a row of docked toolbars
    // adds up their lefts and widths, which a number past them overflowed.
    constexpr long kMaxCoordinate = 32767;
    const auto number = [&](const char* key, long def, long min) {
        return static_cast<int>(
            ini.ReadInteger(kPositions, iniName + key, def, min, kMaxCoordinate));
    };
    place.left = number(" left", 0, -kMaxCoordinate - 1);
    place.top = number(" top", 28, -kMaxCoordinate - 1);
    place.height = number(" height", 0, 0);
    place.width = number(" width", 0, 0);
    const std::string side = ini.ReadString(kPositions, iniName + " side", "");
    for (const auto& [value, name] : kSideNames)
        if (platform::SameText(side, name)) place.side = value;
    return place;
}

void WriteToolbarPlace(platform::TIniFile& ini, const std::string& iniName,
                       const TToolbarPlace& place) {
    WritePlaceValues(ini, iniName, place);
    for (const auto& [value, name] : kSideNames)
        if (value == place.side) ini.WriteString(kPositions, iniName + " side", name);
}

void FitToolbarRow(std::vector<int>& widths, const std::vector<int>& own, int rowWidth) {
    if (rowWidth <= 0) return;
    int total = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        widths[i] = std::max(widths[i], own[i]);
        total += widths[i];
    }
    for (size_t i = widths.size(); i-- > 0 && total > rowWidth;) {
        const int give = std::min(widths[i] - own[i], total - rowWidth);
        widths[i] -= give;
        total -= give;
    }
}

std::vector<size_t> WrapToolbarRow(const std::vector<int>& own, int rowWidth) {
    std::vector<size_t> breaks;
    if (rowWidth <= 0) return breaks;
    int x = 0;
    for (size_t i = 0; i < own.size(); ++i) {
        if (x > 0 && x + own[i] > rowWidth) {
            breaks.push_back(i);
            x = 0;
        }
        x += own[i];
    }
    return breaks;
}

std::vector<bool> TidySeparators(const std::vector<bool>& separators,
                                 const std::vector<bool>& visible) {
    std::vector<bool> shown = visible;
    bool buttonBefore = false;  // since the last shown separator
    for (size_t i = 0; i < separators.size(); ++i) {
        if (!separators[i]) {
            buttonBefore = buttonBefore || visible[i];
            continue;
        }
        // Separators after this one show only past another visible button,
        // so any visible button further right will do.
        bool buttonAfter = false;
        for (size_t j = i + 1; j < separators.size() && !buttonAfter; ++j)
            buttonAfter = !separators[j] && visible[j];
        shown[i] = buttonBefore && buttonAfter;
        if (shown[i]) buttonBefore = false;
    }
    return shown;
}

std::vector<std::string> SplitShortcutNames(const std::string& value) {
    std::vector<std::string> names;
    size_t from = 0;
    for (;;) {
        const size_t at = value.find("\\t", from);
        std::string name = value.substr(from, at == std::string::npos ? at : at - from);
        if (names.empty() || !name.empty()) names.push_back(std::move(name));
        if (at == std::string::npos) break;
        from = at + 2;
    }
    return names;
}

std::string JoinShortcutNames(const std::vector<std::string>& names) {
    std::string value;
    for (size_t i = 0; i < names.size(); ++i) value += (i == 0 ? "" : "\\t") + names[i];
    return value;
}

}  // namespace editor
