/*
 * Fills the selection model from one archive, runs the dialog, and maps the chosen row back to its
 * reference. SetItemIndex keeps the index inside the list or at -1.
 */
#include "icd/archivesel_model.h"

#include "common/fwarchive.h"
#include "common/fwfinder.h"

namespace icd {

std::string TArchiveSelModel::SelectMember(const std::string& archive, uint8_t revision, bool exact,
                                           uint16_t targets) {
    std::vector<std::string> members;
    FWArchiveAccess().ListMembers(archive, members, true);
    // Both lists are cleared on each call, so no entry from an earlier archive remains.
    references_.clear();
    descriptions_.clear();
    for (const auto& member : members) {
        // A name holding "|" cannot be told apart in a reference.
        if (member.find('|') != std::string::npos) continue;
        const std::string reference = archive + "|" + member;
        if (!FirmwareFinder().IsCompatible(reference, revision, exact, targets)) continue;
        references_.push_back(reference);
        descriptions_.push_back(FirmwareFinder().Describe(reference));
    }
    // The first compatible member is preselected. With none, -1 makes the result empty even after
    // Ok.
    itemIndex_ = references_.empty() ? -1 : 0;
    ViewChanged();
    if (!ShowModal()) return {};
    if (itemIndex_ < 0 || itemIndex_ >= static_cast<int>(references_.size())) return {};
    return references_[static_cast<size_t>(itemIndex_)];
}

void TArchiveSelModel::SetItemIndex(int index) {
    // An out-of-range index becomes -1 rather than being clamped. For example, 3 on a two-item
    // list gives -1.
    itemIndex_ = index >= 0 && index < static_cast<int>(references_.size()) ? index : -1;
    ViewChanged();
}

}  // namespace icd
