// The Intel HEX reader: every record of the file in byte and in 24-bit word
// mode, the comments it takes values from, and the trailer comment. What it
// reads must write back as records that read the same again.
#include <cstdlib>
#include <vector>

#include "common/hexfile.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

std::vector<hexfile::memdata> ReadAll(const std::filesystem::path& file, bool wordMode24) {
    std::vector<hexfile::memdata> blocks;
    hexfile::THEXLoader loader;
    if (!loader.Open(file)) std::abort();
    try {
        hexfile::memdata block;
        while (loader.ReadRecord(wordMode24, block)) {
            blocks.push_back(block);
        }
    } catch (const hexfile::EHexFormatError&) {
    }
    return blocks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto file = fuzzsupport::WriteFile("in.hex", std::span(data, size));
    for (bool wordMode24 : {false, true}) {
        std::vector<hexfile::memdata> blocks = ReadAll(file, wordMode24);
        if (wordMode24) continue;
        // Data records of at most 255 bytes, the upper address as read: the
        // writer's records must give the same blocks back.
        hexfile::THEXWriter writer;
        std::vector<hexfile::memdata> records;
        for (const auto& b : blocks)
            if (b.Kind == hexfile::kRecData) {
                writer.Add(b);
                records.push_back(b);
            }
        auto copy = fuzzsupport::WriteFile("copy.hex", writer.Format("", false));
        std::vector<hexfile::memdata> back;
        for (const auto& b : ReadAll(copy, false))
            if (b.Kind == hexfile::kRecData) back.push_back(b);
        if (back.size() != records.size()) std::abort();
        for (size_t i = 0; i < back.size(); ++i)
            if (back[i].Address != records[i].Address || back[i].Data != records[i].Data)
                std::abort();
    }
    hexfile::THEXLoader::ReadTrailerComment(file);
    return 0;
}
