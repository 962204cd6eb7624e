// "Firmware Selection" without its form: the firmware images inside one
// archive that suit the ICD, each shown by its description, one of which
// the user picks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace icd {

class TArchiveSelModel {
 public:
    virtual ~TArchiveSelModel() = default;

    // The reference (archive "|" member) of the compatible .HEX member the
    // user chose; empty when cancelled or when none suits. An archive that
    // cannot be read raises the archive layer's error.
    std::string SelectMember(const std::string& archive, uint8_t revision, bool exact,
                             uint16_t targets);

    // The list the combo shows: references and their descriptions, in
    // archive order.
    const std::vector<std::string>& References() const { return references_; }
    const std::vector<std::string>& Descriptions() const { return descriptions_; }
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);

 protected:
    // Shows the window modally; true when it closed with "Ok". Without a
    // form it cannot be answered.
    virtual bool ShowModal() { return false; }
    virtual void ViewChanged() {}

 private:
    std::vector<std::string> references_;
    std::vector<std::string> descriptions_;
    int itemIndex_ = -1;
};

}  // namespace icd
