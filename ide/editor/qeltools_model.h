// The Customize window's rules without a display: the sorted list of the
// toolbars and their buttons, the default visibility of each, the names they
// go by in qel.ini, where each toolbar starts, which separators show, and
// the [Shortcuts] values.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "ide/editor/uprioritylist.h"

class QObject;

namespace platform {
class TIniFile;
}

namespace editor {

// The toolbars in the order they are built. "General" shows the File menu;
// "Compiler-Select" is the main window's compiler selector.
constexpr std::array<const char*, 9> kCustomToolbars = {
    "General", "Project", "Edit", "Compiler-Select", "Compile", "View", "Tools", "Debug", "Help"};

// One toolbar (Name: its name) or one of its buttons (Name: the toolbar's
// name, a blank and the command's caption without "&").
struct TToolBarItem {
    std::string Name;
    QObject* Control = nullptr;
};

// Sorted by name without case.
class TToolBarItems final : public TPriorityList<TToolBarItem> {
 public:
    int Compare(const TToolBarItem& a, const TToolBarItem& b) const override;
    using TPriorityList::Find;
    bool Find(const std::string& name, int& index) const;
};

// A caption without its "&" marks.
std::string StripAmpersands(std::string_view caption);
// The name an item has in qel.ini: a leading "General" becomes "File".
std::string IniItemName(const std::string& name);
// The menu a toolbar shows: "File" for "General", else its own name.
std::string ToolbarMenu(const std::string& toolbar);
// Shown on first start: the default table (a name that starts with "File"
// is looked up as "General"); a name not in it is hidden.
bool DefaultVisible(const std::string& name);
// What the item shows: [Toolbar] when it holds the name (non-zero), else
// the default.
bool StoredVisible(const platform::TIniFile& ini, const std::string& name);

// The side of the main window a docked toolbar stands on.
enum class TToolbarSide { Top, Bottom, Left, Right };

// A toolbar's place in qel.ini [Toolbar Position]; the side is its name
// followed by " side" ("top", "bottom", "left" or "right"; top when unset).
struct TToolbarPlace {
    bool docked = false;
    bool hasLeft = false;
    int left = 0, top = 28, height = 0, width = 0;
    TToolbarSide side = TToolbarSide::Top;
};
// Writes the first-start places of every toolbar.
void WriteDefaultToolbarPlaces(platform::TIniFile& ini);
// The toolbar's place (its qel.ini name); top 28 and floating when unset.
TToolbarPlace ReadToolbarPlace(const platform::TIniFile& ini, const std::string& iniName);
void WriteToolbarPlace(platform::TIniFile& ini, const std::string& iniName,
                       const TToolbarPlace& place);

// A row of docked toolbars, left to right: widths holds the width each
// takes in the row (its own width, own, or more when it stands clear of the
// next one). Room is given up, the nearest to the row's end first, until
// the row fits rowWidth, so that no toolbar is squeezed below its own width
// where the row holds them all; the toolbars beyond the room given up move
// left. A row whose toolbars alone are wider than rowWidth keeps no room.
void FitToolbarRow(std::vector<int>& widths, const std::vector<int>& own, int rowWidth);

// Where a row of docked toolbars, left to right at their own widths (own),
// breaks into further rows when it is wider than rowWidth: the indices of
// the toolbars that start a new row, ascending (none when the row fits). A
// toolbar wider than the row stands alone in its row.
std::vector<size_t> WrapToolbarRow(const std::vector<int>& own, int rowWidth);

// Which of a toolbar's separators show, left to right: one shows when a
// visible button stands between it and the previous shown separator (or
// the start) and another follows it before the next (or the end). Entries
// are the buttons' and separators' visibility; separators is true where
// the entry is a separator. Buttons keep their own value.
std::vector<bool> TidySeparators(const std::vector<bool>& separators,
                                 const std::vector<bool>& visible);

// A [Shortcuts] value's key names: separated by the two characters "\t",
// the first the primary key. Empty names are dropped, save the first.
std::vector<std::string> SplitShortcutNames(const std::string& value);
std::string JoinShortcutNames(const std::vector<std::string>& names);

}  // namespace editor
