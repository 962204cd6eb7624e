#include "standins/engine/gpasmimage.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <utility>

#include "common/byteorder.h"
#include "standins/engine/codlayout.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Directory fields, by offset in the block.
constexpr std::size_t kDirNamesFirst = 430, kDirNamesLast = 432, kDirLinesFirst = 434,
                      kDirLinesLast = 436, kDirHighAddress = 439, kDirNext = 441,
                      kDirMapFirst = 443, kDirMapLast = 445;
constexpr std::size_t kCodeIndexes = 128;
// gpasm marks the listed lines that put no code into memory.
constexpr uint8_t kGpasmNoCode = 0x10;

class TCodFile {
 public:
    explicit TCodFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("gpasm wrote no COD file");
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::span<const uint8_t> Block(uint32_t n) const {
        if ((static_cast<uint64_t>(n) + 1) * kBlock > bytes_.size())
            throw std::runtime_error("gpasm's COD file names block " + std::to_string(n) +
                                     " past its end");
        return std::span<const uint8_t>(bytes_).subspan(n * kBlock, kBlock);
    }

 private:
    std::vector<uint8_t> bytes_;
};

std::string Pascal(std::span<const uint8_t> b, std::size_t off, std::size_t room) {
    const std::size_t n = std::min<std::size_t>(b[off], room - 1);
    return std::string(reinterpret_cast<const char*>(b.data() + off + 1), n);
}

// Blocks first to last of a directory field pair; none when first is 0.
std::vector<uint32_t> Blocks(std::span<const uint8_t> dir, std::size_t firstField,
                             std::size_t lastField) {
    const uint16_t first = byteorder::GetU16(dir, firstField);
    const uint16_t last = byteorder::GetU16(dir, lastField);
    std::vector<uint32_t> blocks;
    if (first != 0)
        for (uint32_t b = first; b <= last; ++b) blocks.push_back(b);
    return blocks;
}

}  // namespace

const TImageLine* TImage::CodeFrom(uint32_t line) const {
    const TImageLine* best = nullptr;
    for (const auto& l : lines)
        if (l.file == imageFile && l.code && l.line >= line && (!best || l.line < best->line))
            best = &l;
    return best;
}

TImage ReadGpasmCod(const fs::path& codPath, const fs::path& image) {
    const TCodFile cod(codPath);
    TImage img;
    std::set<uint32_t> seen;
    for (uint32_t dirBlock = 0; seen.insert(dirBlock).second;) {
        const auto dir = cod.Block(dirBlock);
        const uint32_t high = static_cast<uint32_t>(byteorder::GetU16(dir, kDirHighAddress)) << 16;
        if (dirBlock == 0) {
            img.processor = Pascal(dir, kDirProcessor, 9);
            img.byteAddressed = img.processor.rfind("18", 0) == 0;
            for (uint32_t b : Blocks(dir, kDirNamesFirst, kDirNamesLast)) {
                const auto names = cod.Block(b);
                for (std::size_t off = 0; off < kBlock; off += kNameSize)
                    if (names[off] != 0) img.files.push_back(Pascal(names, off, kNameSize));
            }
        }

        // Used byte ranges, then the code blocks' bytes inside them.
        std::vector<std::pair<uint32_t, uint32_t>> used;
        for (uint32_t b : Blocks(dir, kDirMapFirst, kDirMapLast)) {
            const auto map = cod.Block(b);
            for (std::size_t off = 0; off + kMapEntry <= kBlock; off += kMapEntry) {
                const uint16_t start = byteorder::GetU16(map, off);
                const uint16_t end = byteorder::GetU16(map, off + 2);
                if (off != 0 && start == 0 && end == 0) break;
                used.emplace_back(high | start, high | end);
            }
        }
        for (std::size_t i = 0; i < kCodeIndexes; ++i) {
            const uint16_t b = byteorder::GetU16(dir, i * 2);
            if (b == 0) continue;
            const auto code = cod.Block(b);
            for (std::size_t k = 0; k < kBlock; ++k) {
                const uint32_t at = high | static_cast<uint32_t>(i * kBlock + k);
                for (const auto& [start, end] : used)
                    if (at >= start && at <= end) img.memory[at] = code[k];
            }
        }

        // The first entry of a directory's line table counts header lines.
        bool header = true;
        for (uint32_t b : Blocks(dir, kDirLinesFirst, kDirLinesLast)) {
            const auto lines = cod.Block(b);
            for (std::size_t off = 0; off + kLineEntry <= kBlock; off += kLineEntry) {
                if (std::exchange(header, false)) continue;
                const uint8_t sfile = lines[off], smod = lines[off + 1];
                const uint16_t sline = byteorder::GetU16(lines, off + 2);
                if (sline == 0) continue;
                TImageLine l{sfile, sline, (smod & kGpasmNoCode) == 0,
                             high | byteorder::GetU16(lines, off + 4), 0};
                // A message in the listing repeats its line.
                if (!img.lines.empty() && img.lines.back().file == l.file &&
                    img.lines.back().line == l.line) {
                    if (l.code && !img.lines.back().code) img.lines.back() = l;
                    continue;
                }
                img.lines.push_back(l);
            }
        }
        dirBlock = byteorder::GetU16(dir, kDirNext);
        if (dirBlock == 0) break;
    }

    const std::string imageName = fs::absolute(image).lexically_normal().string();
    for (std::size_t i = 0; i < img.files.size(); ++i) {
        fs::path f(img.files[i]);
        if (f.is_relative()) f = fs::absolute(image).parent_path() / f;
        if (f.lexically_normal().string() == imageName) img.imageFile = static_cast<int>(i);
    }
    // A COD name holds at most 63 characters: gpasm cuts a longer path at
    // its end, so a full name field that begins the image's path is the
    // image, named whole from here on.
    for (std::size_t i = 0; img.imageFile < 0 && i < img.files.size(); ++i)
        if (img.files[i].size() == kNameSize - 1 && imageName.rfind(img.files[i], 0) == 0) {
            img.files[i] = imageName;
            img.imageFile = static_cast<int>(i);
        }

    // A code line fills the code addresses up to the next one, as far as the
    // memory is filled without a gap.
    std::vector<TImageLine*> code;
    for (auto& l : img.lines)
        if (l.code) code.push_back(&l);
    std::sort(code.begin(), code.end(),
              [](const TImageLine* a, const TImageLine* b) { return a->address < b->address; });
    for (std::size_t i = 0; i < code.size(); ++i) {
        TImageLine& l = *code[i];
        const uint32_t next = i + 1 < code.size() ? code[i + 1]->address : UINT32_MAX;
        while (l.address + l.size < next && img.memory.count(img.ByteAddress(l.address + l.size)))
            ++l.size;
        if (l.size == 0) l.code = false;
    }
    return img;
}

}  // namespace engine
