/*
 * Holds a property sheet as a flat list of items. Each item has a kind, caption, value or text,
 * bounds and a parent index naming its group. The Add functions append items; AddGroup opens a
 * group that takes every following item until EndGroup or the next AddGroup. The Get functions
 * read values back by caption when a model saves. SetValue and SetText are the only edit paths,
 * and they keep each value within its item's range, choice list or length.
 */
#include "partedit/cegrid_model.h"

#include <algorithm>
#include <cstdio>

#include "common/devicerecord.h"
#include "platform/ui.h"

namespace cegrid {

namespace {

// Find skips groups and returns the first match. A caption that is not on the sheet brings up an
// internal error box, and the caller gets nullptr.
const TInspectorItem* FindOrComplain(const TInspectorGrid& grid, const std::string& caption) {
    int i = grid.Find(caption);
    if (i >= 0) return &grid.Items()[size_t(i)];
    platform::ui::Ui().MessageBox("Internal error", "Device Table Editor",
                                  platform::ui::TBoxKind::Error);
    return nullptr;
}

}  // namespace

void TInspectorGrid::Clear() {
    items_.clear();
    // -1 means no group yet, so items added before any AddGroup get parent -1 and sit at the top
    // level.
    group_ = -1;
    inGroup_ = false;
}

void TInspectorGrid::SetValue(size_t item, int64_t value) {
    TInspectorItem& it = items_.at(item);
    switch (it.kind) {
        case TItemKind::Number:
        case TItemKind::Hex:
            // Out-of-range input is clamped, not rejected: with min 0 and max 0xFFFF, 70000
            // becomes 65535.
            it.value = std::clamp(value, it.min, it.max);
            break;
        case TItemKind::Choice:
            // An index outside the list falls back to the first choice: with three choices, 5 or
            // -1 becomes 0.
            it.value = value >= 0 && size_t(value) < it.choices.size() ? value : 0;
            break;
        case TItemKind::Flag:
            // Any nonzero value is stored as 1.
            it.value = value != 0;
            break;
        default:
            break;
    }
}

void TInspectorGrid::SetText(size_t item, const std::string& text) {
    TInspectorItem& it = items_.at(item);
    // Text longer than maxLength is cut: with maxLength 3, ABCDE becomes ABC.
    if (it.kind == TItemKind::Text) it.text = text.substr(0, it.maxLength);
}

std::string TInspectorGrid::Display(size_t item) const {
    const TInspectorItem& it = items_.at(item);
    switch (it.kind) {
        case TItemKind::Group:
            return {};
        case TItemKind::Text:
            return it.text;
        case TItemKind::Number:
            return std::to_string(it.value);
        case TItemKind::Hex: {
            char buf[24];
            // Printed through unsigned long long, so a negative value shows as its 64-bit two's
            // complement in hex.
            std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(it.value));
            return buf;
        }
        case TItemKind::Choice:
            // A negative index turns into a huge size_t when cast, so it also gives the empty
            // string.
            return size_t(it.value) < it.choices.size() ? it.choices[size_t(it.value)] : "";
        case TItemKind::Flag:
            return it.value ? "True" : "False";
    }
    return {};
}

int TInspectorGrid::Find(const std::string& caption) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].kind != TItemKind::Group && items_[i].caption == caption) return int(i);
    return -1;
}

void AddGroup(TInspectorGrid& grid, const std::string& caption) {
    TInspectorItem g;
    g.kind = TItemKind::Group;
    g.caption = caption;
    // Cleared first so the group row itself is added at the top level and not inside the previous
    // group; groups never nest.
    grid.inGroup_ = false;
    grid.group_ = Add(grid, std::move(g));
    grid.inGroup_ = true;
}

void EndGroup(TInspectorGrid& grid) { grid.inGroup_ = false; }

int Add(TInspectorGrid& grid, TInspectorItem item) {
    // The returned index is what AddGroup keeps as group_ for the items that follow.
    item.parent = grid.inGroup_ ? grid.group_ : -1;
    grid.items_.push_back(std::move(item));
    return int(grid.items_.size() - 1);
}

void AddNumber(TInspectorGrid& grid, const std::string& caption, int64_t value, bool hex,
               int64_t max, int64_t min) {
    TInspectorItem it;
    it.kind = hex ? TItemKind::Hex : TItemKind::Number;
    it.caption = caption;
    it.value = value;
    it.min = min;
    it.max = max;
    Add(grid, std::move(it));
}

void AddText(TInspectorGrid& grid, const std::string& caption, const std::string& text,
             size_t maxLength) {
    TInspectorItem it;
    it.kind = TItemKind::Text;
    it.caption = caption;
    it.text = text;
    it.maxLength = maxLength;
    Add(grid, std::move(it));
}

void AddChoice(TInspectorGrid& grid, const std::string& caption, int64_t index,
               const std::vector<std::string>& items) {
    TInspectorItem it;
    it.kind = TItemKind::Choice;
    it.caption = caption;
    it.choices = items;
    // An out-of-range starting index selects the first choice, the same rule SetValue applies.
    it.value = index >= 0 && size_t(index) < items.size() ? index : 0;
    Add(grid, std::move(it));
}

void AddChoice(TInspectorGrid& grid, const std::string& caption, int64_t index,
               const std::string& items) {
    AddChoice(grid, caption, index, pc_chipr::lists::Split(items.c_str()));
}

void AddFlag(TInspectorGrid& grid, const std::string& caption, bool value) {
    TInspectorItem it;
    it.kind = TItemKind::Flag;
    it.caption = caption;
    it.value = value;
    Add(grid, std::move(it));
}

// A caption missing from the sheet reads as 0 after the error box.
int64_t GetNumber(const TInspectorGrid& grid, const std::string& caption) {
    const TInspectorItem* it = FindOrComplain(grid, caption);
    return it ? it->value : 0;
}
// A choice stores its index in value, so it is read the same way as a number.
int64_t GetChoice(const TInspectorGrid& grid, const std::string& caption) {
    return GetNumber(grid, caption);
}
bool GetFlag(const TInspectorGrid& grid, const std::string& caption) {
    return GetNumber(grid, caption) != 0;
}
void GetText(const TInspectorGrid& grid, const std::string& caption, std::string& text) {
    // text is left as it was when the caption is missing.
    if (const TInspectorItem* it = FindOrComplain(grid, caption)) text = it->text;
}

}  // namespace cegrid
