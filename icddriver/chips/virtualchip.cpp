#include "icddriver/chips/virtualchip.h"

namespace icdchips {

std::vector<memdata> ReadHexRecords(hexfile::THEXLoader& loader, bool wordMode24) {
    std::vector<memdata> records;
    memdata block;
    while (loader.ReadRecord(wordMode24, block)) {
        if (block.Kind == hexfile::kRecEndOfFile) break;
        if (!block.Data.empty()) records.push_back(std::move(block));
        block = {};
    }
    return records;
}

void TVirtualChip::FillImages(const std::vector<memdata>& records, hexfile::THEXLoader* loader) {
    ClearImage();
    for (const auto& r : records) AddHexRecord(r, loader);
}

void TVirtualChip::LoadFile(IFileLoader* loader, std::string& errorText) {
    errorText.clear();
    if (!loader) {
        errorText = "Internal error in TVirtualChip.LoadFile";
        return;
    }
    loader->Load(*this, errorText);
}

}  // namespace icdchips
