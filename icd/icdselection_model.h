// "ICD Selection" without its form: when the ICD cannot tell its own
// revision, the user names the unit, and the firmware update goes on with
// that unit's revision byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace icd {

// The warning above the list, one line each.
extern const std::vector<std::string> kIcdSelectionWarning;
// The "ICD Types" items, in list order.
extern const std::vector<std::string> kIcdTypes;

class TIcdSelectionModel {
 public:
    virtual ~TIcdSelectionModel() = default;

    // Shows the window modally; true when it closed through "Continue".
    // Without a form it cannot be answered.
    bool Execute() { return ShowModal(); }

    // The chosen item; -1 while none is.
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    // "Continue": false (and a box says why) while no item is chosen.
    bool Button1Click();
    // The revision byte of the chosen unit; 0 for the units whose firmware
    // is not told apart by revision.
    uint8_t SelectedRevision() const;

 protected:
    virtual bool ShowModal() { return false; }
    virtual void ViewChanged() {}

 private:
    int itemIndex_ = -1;
};

}  // namespace icd
