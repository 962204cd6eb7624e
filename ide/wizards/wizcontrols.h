// The state of a wizard page's controls, without a window: each page is a
// struct of these, named after its controls, so that the page's update and
// code routines are plain functions a test can drive. The wizard forms bind
// one widget to each of them (wizbinder.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wizards {

struct TControl {
    bool enabled = true;
    bool visible = true;
};

struct TLabel : TControl {
    std::string caption;
};

// A group box: disabling or hiding it takes its controls with it on screen,
// while their own states stay as they are.
struct TGroup : TControl {
    std::string caption;
};

struct TCheckBox : TControl {
    std::string caption;
    bool checked = false;
};

// A group of radio buttons, one per item; itemIndex -1 when none is checked.
struct TRadioGroup : TControl {
    std::string caption;
    std::vector<std::string> items;
    int itemIndex = -1;
};

// A drop-down list; itemIndex -1 when nothing is selected.
struct TComboBox : TControl {
    std::vector<std::string> items;
    int itemIndex = -1;

    // The selected item's text; empty without a selection.
    std::string Selected() const;
};

// A whole-number field (the numeric edit without decimals). The value is
// what was typed, past minValue..maxValue too: where it reaches the code,
// the wizard's OK refuses it, naming the field.
struct TNumberEdit : TControl {
    int64_t value = 0;
    int64_t minValue = 0;
    int64_t maxValue = 99999999;
};

struct TSpinEdit : TControl {
    int value = 0;
    int minValue = 0;
    int maxValue = 100;
};

// A list of check boxes, one per item.
struct TCheckList : TControl {
    std::vector<std::string> items;
    std::vector<bool> checked;

    void Clear();
    void Add(const std::string& item);
    bool Checked(size_t i) const { return i < checked.size() && checked[i]; }
};

// The selected choice of a group of radio buttons: the first checked one;
// when none is checked the first is checked and 0 returned.
int CheckedIndex(TRadioGroup& group);

}  // namespace wizards
