#include "icddriver/chips/virtualchip.h"

#include <algorithm>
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
    const std::vector<uint32_t> bounds = MemoryBounds();
    // A 24-bit part's blocks hold three bytes a word of four file addresses.
    const uint64_t unit = DsPicAddressing ? 4 : 1, bytes = DsPicAddressing ? 3 : 1;
    for (const auto& r : records) {
        const uint64_t end = r.Address + (r.Data.size() + bytes - 1) / bytes * unit;
        size_t from = 0;
        memdata piece{r.Address, {}, r.Kind};
        for (auto b = std::upper_bound(bounds.begin(), bounds.end(), r.Address);
             b != bounds.end() && *b < end; ++b) {
            const auto to = static_cast<size_t>((*b - r.Address) / unit * bytes);
            piece.Data.assign(r.Data.begin() + static_cast<std::ptrdiff_t>(from),
                              r.Data.begin() + static_cast<std::ptrdiff_t>(to));
            AddHexRecord(piece, loader);
            piece.Address = *b;
            from = to;
        }
        piece.Data.assign(r.Data.begin() + static_cast<std::ptrdiff_t>(from), r.Data.end());
        AddHexRecord(piece, loader);
    }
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
