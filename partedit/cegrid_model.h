// The property sheet of the record editors: captioned items in groups, each
// a string, a number (decimal or hex, with a range), a choice from a list or
// a flag, read back by caption. Headless; the inspector view (cegrid.h)
// shows one and edits it in place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cegrid {

enum class TItemKind { Group, Text, Number, Hex, Choice, Flag };

struct TInspectorItem {
    TItemKind kind = TItemKind::Text;
    std::string caption;
    int parent = -1;    // index of the group item, -1 at the top level
    int64_t value = 0;  // number, choice index, flag 0/1
    int64_t min = 0, max = 0;
    std::string text;
    size_t maxLength = 0;
    std::vector<std::string> choices;
};

class TInspectorGrid {
 public:
    void Clear();
    const std::vector<TInspectorItem>& Items() const { return items_; }
    // Edits of the view; numbers are kept within the item's range, texts
    // within its length.
    void SetValue(size_t item, int64_t value);
    void SetText(size_t item, const std::string& text);
    // The text a value shows: hex numbers in upper-case digits, a choice
    // its entry, a flag "True" or "False".
    std::string Display(size_t item) const;
    // Index of the first item with exactly this caption, -1 when none.
    int Find(const std::string& caption) const;

 private:
    friend void AddGroup(TInspectorGrid&, const std::string&);
    friend void EndGroup(TInspectorGrid&);
    friend int Add(TInspectorGrid&, TInspectorItem);
    std::vector<TInspectorItem> items_;
    int group_ = -1;
    bool inGroup_ = false;
};

// A group at the top level; the items after it are its children.
void AddGroup(TInspectorGrid& grid, const std::string& caption);
// The items after it go to the top level again.
void EndGroup(TInspectorGrid& grid);
int Add(TInspectorGrid& grid, TInspectorItem item);
void AddNumber(TInspectorGrid& grid, const std::string& caption, int64_t value, bool hex,
               int64_t max, int64_t min);
void AddText(TInspectorGrid& grid, const std::string& caption, const std::string& text,
             size_t maxLength);
// Entries are items split at "|"; index past the last entry selects entry 0.
void AddChoice(TInspectorGrid& grid, const std::string& caption, int64_t index,
               const std::string& items);
void AddChoice(TInspectorGrid& grid, const std::string& caption, int64_t index,
               const std::vector<std::string>& items);
void AddFlag(TInspectorGrid& grid, const std::string& caption, bool value);

// Values of the first item with the caption. A caption no item has shows
// "Internal error" and gives 0 (GetText: text as it was).
int64_t GetNumber(const TInspectorGrid& grid, const std::string& caption);
int64_t GetChoice(const TInspectorGrid& grid, const std::string& caption);
bool GetFlag(const TInspectorGrid& grid, const std::string& caption);
void GetText(const TInspectorGrid& grid, const std::string& caption, std::string& text);

}  // namespace cegrid
