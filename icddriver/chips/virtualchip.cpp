#include "icddriver/chips/virtualchip.h"

#include <filesystem>

namespace icdchips {

namespace {

// Every record up to the end-of-file record: a data record without data
// ends nothing, and nothing after a damaged record is taken.
std::vector<memdata> ReadHexRecords(hexfile::THEXLoader& loader, bool wordMode24,
                                    TVirtualChip& chip, bool adjust) {
    std::vector<memdata> records;
    memdata block;
    while (loader.ReadRecord(wordMode24, block)) {
        if (block.Kind == hexfile::kRecEndOfFile) break;
        if (!block.Data.empty()) records.push_back(std::move(block));
        block = {};
    }
    if (adjust)
        for (auto& r : records) chip.AdjustAddress(r.Address);
    return records;
}

}  // namespace

std::string ReadHexImage(hexfile::THEXLoader& loader, TVirtualChip& chip,
                         const std::string& fileName, bool adjust, std::vector<memdata>& records) {
    records.clear();
    try {
        records = ReadHexRecords(loader, false, chip, adjust);
        if (const std::string why = chip.RefuseRecords(records); !why.empty())
            return std::filesystem::path(fileName).filename().string() + " " + why;
        if (chip.DsPicAddressing) {
            loader.Rewind();
            records = ReadHexRecords(loader, true, chip, adjust);
        }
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
