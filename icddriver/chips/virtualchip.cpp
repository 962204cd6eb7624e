#include "icddriver/chips/virtualchip.h"

namespace icdchips {

void TVirtualChip::LoadFile(IFileLoader* loader, std::string& errorText) {
    errorText.clear();
    if (!loader) {
        errorText = "Internal error in TVirtualChip.LoadFile";
        return;
    }
    loader->Load(*this, errorText);
}

}  // namespace icdchips
