// A tiny device database writer for the reader's tests, kept apart from the
// build tool and the editor's writer so that one mistake is not mirrored in
// both: it lays out header blocks and records byte by byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/devicerecord.h"

namespace qeltest {

class TDbFixture {
 public:
    // Header blocks holding the names; a third "@B" block when asked for.
    explicit TDbFixture(const std::vector<std::string>& names, bool thirdHeader = false) {
        std::string table;
        for (const auto& n : names) table += n + '\0';
        int headers = thirdHeader ? 3 : 2;
        const char* tags[] = {"@3", "@A", "@B"};
        size_t at = 0;
        for (int h = 0; h < headers; ++h) {
            std::vector<uint8_t> block(1024, 0);
            block[0] = uint8_t(tags[h][0]);
            block[1] = uint8_t(tags[h][1]);
            for (size_t i = 2; i < 1024 && at < table.size(); ++i) block[i] = uint8_t(table[at++]);
            Append(block);
        }
    }

    // Appends a record: one block, or two when byte 1023 is set.
    uint32_t Add(const pc_chipr::TRecordBytes& rec) {
        uint32_t at = BlockCount();
        auto b = rec.Bytes();
        Append(std::vector<uint8_t>(b.begin(), b.begin() + 1024));
        if (b[1023] != 0) Append(std::vector<uint8_t>(b.begin() + 1024, b.end()));
        return at;
    }
    // Appends a raw block (a lone flag, a damaged tail).
    void AddRaw(const std::vector<uint8_t>& bytes) {
        data_.insert(data_.end(), bytes.begin(), bytes.end());
    }

    uint32_t BlockCount() const { return static_cast<uint32_t>(data_.size() / 1024); }
    std::vector<uint8_t>& Data() { return data_; }

    void Save(const std::filesystem::path& path) const {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data_.data()), std::streamsize(data_.size()));
    }

    static pc_chipr::TDeviceRecord Device(const std::string& name, pc_chipr::TDeviceFamily family) {
        pc_chipr::TDeviceRecord rec;
        rec.SetName(name);
        rec.SetFamily(family);
        return rec;
    }

 private:
    void Append(const std::vector<uint8_t>& block) {
        data_.insert(data_.end(), block.begin(), block.end());
    }
    std::vector<uint8_t> data_;
};

}  // namespace qeltest
