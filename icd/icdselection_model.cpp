#include "icd/icdselection_model.h"

#include "icd/xmessagebox.h"

namespace icd {

const std::vector<std::string> kIcdSelectionWarning = {
    "'****WARNING!****'",
    "'***Updating to the wrong firmware will cause your ICD to stop ",
    "working and require service ****",
    "",
    "ICD cannot determine the revision of your unit.",
    "Please select your ICD from the list.",
    "",
    "The Tavi20 has an Tavi label and a 20MHZ sticker on the back. ",
    "The Umbo40 has an Umbo label and a 40MHZ sticker on the back.",
    "",
    "'If you are unsure on what ICD you have please contact ZUV. See ",
    "the help file for more information.",
};

const std::vector<std::string> kIcdTypes = {
    "Microchip MPLAB ICD1",
    "Tavi",
    "Tavi20",
    "Umbo",
    "Umbo40(Old 1.xx firmware)",
    "Tavi40(Old 1.xx firmware)",
    "Umbo40 Rev 1(New 2.xx firmware)",
    "Umbo40 Rev 3(New 2.xx firmware)",
    "Umbo40 Rev 4(New 2.xx firmware)",
    "Tavi40 Rev 3(New 2.xx firmware) ",
};

void TIcdSelectionModel::SetItemIndex(int index) {
    itemIndex_ = index >= 0 && index < static_cast<int>(kIcdTypes.size()) ? index : -1;
    ViewChanged();
}

bool TIcdSelectionModel::Button1Click() {
    if (itemIndex_ >= 0) return true;
    IcdMessageBox("Either select an ICD type or click Cancel", "ICD", imbOK);
    return false;
}

uint8_t TIcdSelectionModel::SelectedRevision() const {
    switch (itemIndex_) {
        case 2:
            return 0x20;
        case 3:
            return 0x40;
        case 4:
            return 0x60;
        case 5:
            return 0xA0;
        case 6:
            return 0x61;
        case 7:
            return 0x63;
        case 8:
            return 0x64;
        case 9:
            return 0xA3;
        default:
            return 0;
    }
}

}  // namespace icd
