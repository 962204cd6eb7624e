#include "icddriver/chips/virtualchip.h"

#include <filesystem>

namespace icdchips {

std::vector<memdata> PlaceImage(const std::vector<memdata>& records, bool words24) {
    return words24 ? hexfile::ToWords24(records) : hexfile::PlaceByAddress(records);
}

std::string ReadHexImage(hexfile::THEXLoader& loader, TVirtualChip& chip,
                         const std::string& fileName, bool adjust, std::vector<memdata>& records) {
    records.clear();
    try {
        records = loader.ReadDataRecords();
        if (adjust)
            for (auto& r : records) chip.AdjustAddress(r.Address);
        if (const std::string why = chip.RefuseRecords(records); !why.empty()) {
            records.clear();
            return std::filesystem::path(fileName).filename().string() + " " + why;
        }
        // Every word is put together by address, whichever records hold
        // its bytes and in whatever order.
        records = PlaceImage(records, chip.DsPicAddressing);
    } catch (const std::exception& e) {
        records.clear();
        return kBadHexFile + std::string(e.what());
    }
    return {};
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
