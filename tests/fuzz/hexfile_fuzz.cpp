// The Intel HEX reader: every record of the file by its bytes, the comments
// it takes values from, and the trailer comment. What it reads must write
// back as records that read the same again, and a part's words (two bytes
// or a 24-bit part's three) hold every data byte at its address, the last
// record's where two give one; a record that runs past 4 GiB folds nothing
// onto low addresses.
#include <cstdlib>
#include <map>
#include <vector>

#include "common/hexfile.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

std::vector<hexfile::memdata> ReadAll(const std::filesystem::path& file) {
    std::vector<hexfile::memdata> blocks;
    hexfile::THEXLoader loader;
    if (!loader.Open(file)) std::abort();
    try {
        hexfile::memdata block;
        while (loader.ReadRecord(block)) {
            blocks.push_back(block);
        }
    } catch (const hexfile::EHexFormatError&) {
    }
    return blocks;
}

// The data records up to the end-of-file record, as the image readers take
// them.
std::vector<hexfile::memdata> DataRecords(const std::vector<hexfile::memdata>& blocks) {
    std::vector<hexfile::memdata> records;
    for (const auto& b : blocks) {
        if (b.Kind == hexfile::kRecEndOfFile) break;
        if (b.Kind == hexfile::kRecData && !b.Data.empty()) records.push_back(b);
    }
    return records;
}

void CheckWords24(const std::vector<hexfile::memdata>& records) {
    std::map<uint64_t, uint8_t> bytes;
    bool unusedSet = false;
    for (const auto& r : records)
        for (size_t i = 0; i < r.Data.size(); ++i) {
            const uint64_t at = uint64_t{r.Address} + i;
            // No word lies past 4 GiB: a byte there is placed nowhere.
            if (at % 4 == 3)
                unusedSet = unusedSet || r.Data[i] != 0;
            else if (at <= UINT32_MAX)
                bytes[at] = r.Data[i];
        }
    std::vector<hexfile::memdata> words;
    try {
        words = hexfile::ToWords24(records);
    } catch (const hexfile::EHexFormatError&) {
        fuzzsupport::Expect(unusedSet);
        return;
    }
    fuzzsupport::Expect(!unusedSet);
    // Whole words, lowest first, each byte where the file put it or erased.
    size_t placed = 0;
    uint64_t end = 0;
    for (const auto& w : words) {
        fuzzsupport::Expect(w.Address % 4 == 0 && !w.Data.empty() && w.Data.size() % 3 == 0);
        fuzzsupport::Expect(words.front().Address == w.Address || w.Address > end);
        for (size_t k = 0; k < w.Data.size(); ++k) {
            const uint64_t at = uint64_t{w.Address} + k / 3 * 4 + k % 3;
            const auto given = bytes.find(at);
            fuzzsupport::Expect(given == bytes.end() ? w.Data[k] == 0xFF
                                                     : w.Data[k] == given->second);
            placed += given != bytes.end();
        }
        end = uint64_t{w.Address} + w.Data.size() / 3 * 4;
    }
    fuzzsupport::Expect(placed == bytes.size());
}

// A part with two file bytes a word: blocks lowest first that share no
// word, each byte the last the file gives at its address, and every byte
// given in one of them.
void CheckPlaced(const std::vector<hexfile::memdata>& records) {
    std::map<uint64_t, uint8_t> bytes;
    for (const auto& r : records)
        for (size_t i = 0; i < r.Data.size(); ++i) bytes[uint64_t{r.Address} + i] = r.Data[i];
    const std::vector<hexfile::memdata> blocks = hexfile::PlaceByAddress(records);
    size_t placed = 0;
    uint64_t end = 0;
    for (const auto& b : blocks) {
        fuzzsupport::Expect(!b.Data.empty());
        // Past the last word of the block before.
        fuzzsupport::Expect(&b == &blocks.front() || b.Address / 2 > (end - 1) / 2);
        for (size_t k = 0; k < b.Data.size(); ++k) {
            const auto given = bytes.find(uint64_t{b.Address} + k);
            fuzzsupport::Expect(given != bytes.end() && given->second == b.Data[k]);
        }
        placed += b.Data.size();
        end = uint64_t{b.Address} + b.Data.size();
    }
    fuzzsupport::Expect(placed == bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto file = fuzzsupport::WriteFile("in.hex", std::span(data, size));
    std::vector<hexfile::memdata> blocks = ReadAll(file);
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
    for (const auto& b : ReadAll(copy))
        if (b.Kind == hexfile::kRecData) back.push_back(b);
    if (back.size() != records.size()) std::abort();
    for (size_t i = 0; i < back.size(); ++i)
        if (back[i].Address != records[i].Address || back[i].Data != records[i].Data) std::abort();
    CheckWords24(DataRecords(blocks));
    CheckPlaced(DataRecords(blocks));
    hexfile::THEXLoader::ReadTrailerComment(file);
    return 0;
}
