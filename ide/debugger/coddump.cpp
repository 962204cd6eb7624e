#include "ide/debugger/coddump.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/pc_dirs.h"
#include "ide/editor/editorbase.h"
#include "platform/filelimit.h"

namespace coddump {

namespace {

constexpr size_t kBlockSize = 512;
using TBlock = std::array<uint8_t, kBlockSize>;

// Directory block fields.
constexpr size_t kDirSource = 256, kDirDate = 320, kDirTime = 328, kDirVersion = 330,
                 kDirCompiler = 350, kDirNotice = 362, kDirSymFirst = 426, kDirSymLast = 428,
                 kDirNamesFirst = 430, kDirNamesLast = 432, kDirLinesFirst = 434,
                 kDirLinesLast = 436, kDirHighAddress = 439, kDirNext = 441, kDirMapFirst = 443,
                 kDirMapLast = 445, kDirLocalFirst = 447, kDirLocalLast = 449, kDirCodType = 451,
                 kDirProcessor = 453, kDirLongFirst = 462, kDirLongLast = 464,
                 kDirMessagesFirst = 466;
// Where each header string's field ends: a length byte that claims more
// than the field holds is cut there.
constexpr size_t kDirProcessorEnd = 462;

constexpr size_t kCodeBlocks = 128, kMapEntries = 128, kNamesPerBlock = 8, kNameSize = 64,
                 kSymbolsPerBlock = 32, kSymbolSize = 16, kSymbolNameMax = 12, kLinesPerBlock = 85,
                 kLineSize = 6, kMaxRemembered = 128, kSourceTextMax = 150;

constexpr uint8_t kNotListed = 4;

std::string Hex(uint32_t value, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    do {
        out.insert(out.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (static_cast<int>(out.size()) < digits) out.insert(0, digits - out.size(), '0');
    return out;
}

std::string Right(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}
std::string Right(uint32_t number, size_t width) { return Right(std::to_string(number), width); }

// Blanks up to width characters, but at least one.
std::string Padded(const std::string& text, size_t width) {
    return text + std::string(text.size() + 1 > width ? 1 : width - text.size(), ' ');
}

// A length-prefixed string at off whose characters may not run past end
// (the end of its field, or of the block).
std::string ShortString(const TBlock& b, size_t off, size_t end) {
    const size_t room = std::min(end, kBlockSize) - off - 1;
    const size_t n = std::min<size_t>(b[off], room);
    return std::string(reinterpret_cast<const char*>(b.data() + off + 1), n);
}

std::string TypeName(uint8_t type) {
    std::string name;
    switch (type) {
        case 2:
            name = "SBYTE";
            break;
        case 3:
            name = "SWORD";
            break;
        case 4:
            name = "BYTE";
            break;
        case 5:
            name = "WORD";
            break;
        case 46:
            name = "ROM";
            break;
        case 255:
            name = "FLOAT";
            break;
        default:
            if (type >= 145 && type <= 152) name = "BIT " + std::to_string(type - 145);
    }
    return name + "(" + std::to_string(type) + ")";
}

std::string FlagNames(uint8_t flags) {
    static const char* const kNames[] = {
        "ASSERT",     "NO_CODE",         "NO_LIST_LINE",   "CONSTANTS_IN_CODE",
        "DEFINITION", "INTERRUPT_START", "FUNCTION_START", "SOURCE_LINE"};
    std::string out;
    for (int bit = 0; bit < 8; ++bit)
        if (flags & (1u << bit)) out += std::string(kNames[bit]) + " ";
    return out;
}

bool FileExists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

// The listing and the sources are read whole, their lines repeated in the
// dump that opens in the editor: none larger than the editor opens.
void CheckTextFile(const std::filesystem::path& file) {
    try {
        editor::CheckEditorFileSize(file);
    } catch (const editor::EEditorError& e) {
        throw ECodDumpError(e.what());
    }
}

// The lines of a text file, CR LF or LF, without their breaks.
std::vector<std::string> ReadLines(std::istream& in) {
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

class TDumper {
 public:
    TDumper(std::vector<uint8_t> file, std::filesystem::path listFile)
        : file_(std::move(file)), listFile_(std::move(listFile)) {}

    std::string Run() {
        Line();
        Line();
        Line("Directory page list:");
        // The chain from block 0 along the next-directory fields; a field
        // that points back to a directory already listed ends it.
        std::vector<uint16_t> chain;
        std::set<uint16_t> seen;
        for (uint16_t block = 0; seen.insert(block).second; block = U16(dir_, kDirNext)) {
            chain.push_back(block);
            ReadBlock(block, dir_);
            const uint16_t high = U16(dir_, kDirHighAddress);
            Line("   Block" + Right(block, 4) + " Range: " + Hex(high, 2) + "0000" + " to " +
                 Hex(high, 2) + "FFFF");
            if (U16(dir_, kDirNext) == 0) break;
        }
        for (uint16_t block : chain) {
            Line();
            Line();
            Line("Directory page #" + std::to_string(block));
            ReadBlock(block, dir_);
            DumpDirectory();
        }
        return out_;
    }

 private:
    static uint16_t U16(const TBlock& b, size_t off) { return byteorder::GetU16(b, off); }

    void Line(const std::string& text = "") {
        out_ += text;
        out_ += '\n';
    }

    // A block past the end of the file is reported, and the buffer keeps
    // what it held for the bytes that are missing. False for such a block.
    bool ReadBlock(uint32_t n, TBlock& into) {
        const uint64_t start = static_cast<uint64_t>(n) * kBlockSize;
        const size_t have =
            start >= file_.size() ? 0 : std::min<size_t>(kBlockSize, file_.size() - start);
        if (have > 0) std::memcpy(into.data(), file_.data() + start, have);
        if (have < kBlockSize) Line("**** Error reading block " + std::to_string(n));
        return have == kBlockSize;
    }

    // How a table block was read: whole; cut short by the end of the file
    // (the buffer keeps what it held for the rest); or wholly past the end.
    // Directories may share a table: each dumps it as its own.
    enum class TTableRead { Whole, Cut, Missing };

    TTableRead ReadTableBlock(uint32_t n) {
        if (ReadBlock(n, table_)) return TTableRead::Whole;
        return static_cast<uint64_t>(n) * kBlockSize < file_.size() ? TTableRead::Cut
                                                                    : TTableRead::Missing;
    }

    void Title(const std::string& title, size_t dashes) {
        Line(title);
        Line(std::string(dashes, '-'));
    }
    void EndSection() {
        Line();
        Line();
    }
    // False (with the absence text written) when the table does not exist.
    bool Exists(size_t firstField, const char* absent) {
        if (U16(dir_, firstField) != 0) return true;
        Line();
        Line(absent);
        return false;
    }
    // Calls fn(block, position) for the blocks of a table. A block cut short
    // by the end of the file is dumped with what the buffer holds and ends
    // the table: every block after it lies past the end as well.
    template <typename Fn>
    void ForEachBlock(size_t firstField, size_t lastField, Fn fn) {
        const uint32_t first = U16(dir_, firstField), last = U16(dir_, lastField);
        for (uint32_t b = first; b <= last; ++b) {
            const TTableRead read = ReadTableBlock(b);
            fn(table_, b - first);
            if (read != TTableRead::Whole) return;
        }
    }

    void DumpDirectory() {
        used_.reset();
        remembered_.fill(std::string());
        high_ = U16(dir_, kDirHighAddress);
        Header();
        MemoryMap();
        CodeTable();
        SourceNames();
        Symbols();
        LongSymbols();
        LocalSymbols();
        Messages();
        LineTable();
    }

    void Header() {
        const uint16_t time = U16(dir_, kDirTime);
        Line();
        Line("Source path:  " + ShortString(dir_, kDirSource, kDirDate));
        Line("Date/Time:    " + ShortString(dir_, kDirDate, kDirTime) + "  " +
             std::to_string(time / 100) + ":" + std::to_string(time % 100));
        Line("Compiler:     " + ShortString(dir_, kDirCompiler, kDirNotice) + "  " +
             ShortString(dir_, kDirVersion, kDirCompiler) + "  " +
             ShortString(dir_, kDirNotice, kDirSymFirst) +
             "  COD type=" + std::to_string(U16(dir_, kDirCodType)));
        Line("Address base: " + Hex(high_, 4) + "0000");
        Line("Processor:    " + ShortString(dir_, kDirProcessor, kDirProcessorEnd));
        EndSection();
    }

    void MemoryMap() {
        Title("Memory Map", 10);
        if (Exists(kDirMapFirst, "Memory map does not exist")) {
            Line(std::string(9, ' ') + "Start" + std::string(5, ' ') + "End");
            // Ranges are marked through their ends and one pass over the
            // addresses, however many ranges the map holds.
            std::vector<int32_t> starts(0x10001, 0);
            ForEachBlock(kDirMapFirst, kDirMapLast, [&](const TBlock& b, uint32_t pos) {
                for (size_t e = 0; e < kMapEntries; ++e) {
                    const uint16_t start = U16(b, e * 4), end = U16(b, e * 4 + 2);
                    if (e != 0 && start == 0 && end == 0) break;
                    Line(Right(static_cast<uint32_t>(pos * kMapEntries + e), 4) + ": " +
                         Right(Hex(start, 4), 8) + Right(Hex(end, 4), 8));
                    if (start <= end) {
                        ++starts[start];
                        --starts[end + 1u];
                    }
                }
            });
            int32_t open = 0;
            for (size_t a = 0; a < 0x10000; ++a) {
                open += starts[a];
                if (open > 0) used_.set(a);
            }
        }
        EndSection();
    }

    void CodeTable() {
        Title("Code Table", 19);
        for (size_t i = 0; i < kCodeBlocks; ++i) {
            const uint16_t block = U16(dir_, i * 2);
            if (block == 0) continue;
            // A code block wholly past the end has no words to show, only
            // what another table left in the buffer.
            const TTableRead read = ReadTableBlock(block);
            if (read == TTableRead::Missing) continue;
            for (size_t row = 0; row < 32; ++row) {
                std::string text;
                bool any = false;
                for (size_t k = 0; k < 8; ++k) {
                    const size_t word = row * 8 + k;
                    if (used_.test(i * kBlockSize + word * 2)) {
                        text += Hex(U16(table_, word * 2), 4) + " ";
                        any = true;
                    } else {
                        text += "---- ";
                    }
                }
                if (any)
                    Line(Hex(high_ & 0xFF, 2) + Hex((i * kBlockSize + row * 16) & 0xFFFF, 4) +
                         ": " + text);
            }
        }
        EndSection();
    }

    void SourceNames() {
        Title("Source File Name Table", 22);
        if (Exists(kDirNamesFirst, "Source name table does not exist")) {
            Line("File#" + std::string(6, ' ') + "Source File Name");
            ForEachBlock(kDirNamesFirst, kDirNamesLast, [this](const TBlock& b, uint32_t pos) {
                for (size_t e = 0; e < kNamesPerBlock; ++e) {
                    std::string name = ShortString(b, e * kNameSize, (e + 1) * kNameSize);
                    if (name.empty()) break;
                    bool found = FileExists(name);
                    if (!found) {
                        // A folder that is gone: the bare name in the current folder.
                        name = pc_dirs::StripPath(name);
                        found = FileExists(name);
                    }
                    const size_t number = pos * kNamesPerBlock + e;
                    Line(Right(static_cast<uint32_t>(number), 4) + ": " +
                         Right(found ? "Found" : "Not Found", 10) + "  " + name);
                    if (number < kMaxRemembered) remembered_[number] = name;
                }
            });
        }
        EndSection();
    }

    static std::string SymbolColumns() {
        return " Sym#" + std::string("      Type") + "   Value" + std::string(6, ' ') +
               "Symbol Name";
    }
    void SymbolLine(uint32_t number, uint8_t type, uint16_t value, const std::string& name) {
        Line(Right(number, 4) + ": " + Right(TypeName(type), 9) + Right(Hex(value, 4), 8) +
             std::string(6, ' ') + name);
    }

    void Symbols() {
        Title("Symbol Table Information", 24);
        if (Exists(kDirSymFirst, "Symbol table does not exist")) {
            Line(SymbolColumns());
            ForEachBlock(kDirSymFirst, kDirSymLast, [this](const TBlock& b, uint32_t pos) {
                for (size_t e = 0; e < kSymbolsPerBlock; ++e) {
                    const size_t off = e * kSymbolSize;
                    const std::string name = ShortString(b, off, off + 1 + kSymbolNameMax);
                    if (name.empty()) break;
                    SymbolLine(static_cast<uint32_t>(e + pos * kSymbolsPerBlock), b[off + 13],
                               U16(b, off + 14), name);
                }
            });
        }
        EndSection();
    }

    void LongSymbols() {
        Title("Long Symbol Table", 18);
        if (Exists(kDirLongFirst, "Long symbol table does not exist")) {
            Line(SymbolColumns());
            uint32_t number = 0;
            ForEachBlock(kDirLongFirst, kDirLongLast, [&](const TBlock& b, uint32_t) {
                // An entry that would run past the block ends it.
                for (size_t off = 0; off < kBlockSize && b[off] != 0;) {
                    const size_t length = b[off];
                    if (off + length + 7 > kBlockSize) break;
                    const size_t after = off + 1 + length;
                    SymbolLine(number++, b[after],
                               static_cast<uint16_t>(byteorder::GetU32BE(b, after + 2)),
                               ShortString(b, off, kBlockSize));
                    off += length + 7;
                }
            });
        }
        EndSection();
    }

    void LocalSymbols() {
        Title("Local Symbol Table", 18);
        if (Exists(kDirLocalFirst, "Local symbol table does not exist")) {
            Line(SymbolColumns());
            uint32_t number = 0;
            ForEachBlock(kDirLocalFirst, kDirLocalLast, [&](const TBlock& b, uint32_t) {
                for (size_t off = 0; off < kBlockSize && b[off] != 0;) {
                    const size_t length = b[off];
                    const std::string name = ShortString(b, off, kBlockSize);
                    const size_t after = off + 1 + length;
                    if (name == "__LOCAL") {
                        if (off + length + 9 > kBlockSize) break;
                        Line(Right(number++, 4) + ": " + "<<< ROM Range " +
                             Hex(byteorder::GetU32(b, after), 6) + " to " +
                             Hex(byteorder::GetU32(b, after + 4), 6) + " >>>");
                        off += length + 9;
                    } else {
                        if (off + length + 4 > kBlockSize) break;
                        SymbolLine(number++, b[after], byteorder::GetU16BE(b, after + 1), name);
                        off += length + 4;
                    }
                }
            });
        }
        EndSection();
    }

    void Messages() {
        Title("Debug Message Table", 19);
        Line(U16(dir_, kDirMessagesFirst) != 0
                 ? "  Exists, but this utility is unable to display the information"
                 : " Debug message table does not exist");
        EndSection();
    }

    // The lines of remembered file number n; null when it does not exist.
    // Each file is read once for the whole dump, whichever directories name it.
    const std::vector<std::string>* SourceLines(uint8_t n) {
        if (n >= kMaxRemembered || !FileExists(remembered_[n])) return nullptr;
        auto it = sources_.find(remembered_[n]);
        if (it == sources_.end()) {
            CheckTextFile(remembered_[n]);
            std::ifstream in(remembered_[n], std::ios::binary);
            it = sources_.emplace(remembered_[n], ReadLines(in)).first;
        }
        return &it->second;
    }

    void LineTable() {
        Title("Source/Listing File Information Table", 37);
        if (Exists(kDirLinesFirst, "Source/listing file table does not exist")) {
            // Every directory pairs its entries with the listing from its
            // start; the file is read once.
            if (!listLines_) {
                CheckTextFile(listFile_);
                std::ifstream listing(listFile_, std::ios::binary);
                listLines_ = listing ? ReadLines(listing) : std::vector<std::string>();
            }
            const std::vector<std::string>& listLines = *listLines_;
            size_t nextListLine = 0;
            uint32_t counter = 0;
            ForEachBlock(kDirLinesFirst, kDirLinesLast, [&](const TBlock& b, uint32_t pos) {
                for (size_t e = 0; e < kLinesPerBlock; ++e) {
                    const size_t off = e * kLineSize;
                    const uint8_t fileNo = b[off], flags = b[off + 1];
                    const uint16_t line = U16(b, off + 2), address = U16(b, off + 4);
                    if (pos == 0 && e == 0) {
                        // Not a line: the number of header lines of the listing.
                        nextListLine += address & 0xFF;
                        continue;
                    }
                    std::string listText;
                    if (!(flags & kNotListed)) {
                        ++counter;
                        if (nextListLine < listLines.size()) listText = listLines[nextListLine];
                        ++nextListLine;
                    }
                    std::string sourceText;
                    if (const auto* lines = SourceLines(fileNo);
                        lines != nullptr && line != 0 && line <= lines->size())
                        sourceText = (*lines)[line - 1].substr(0, kSourceTextMax);
                    Line("Code Address: " + Hex(address, 4) + " Flags: " + FlagNames(flags));
                    Line(Padded("List File:   " + std::to_string(counter), 21) + "> " + listText);
                    Line("Source file: " +
                         Padded(std::to_string(fileNo) + ":" + std::to_string(line), 8) + "> " +
                         sourceText);
                    Line();
                }
            });
        }
        EndSection();
    }

    std::vector<uint8_t> file_;
    std::filesystem::path listFile_;
    std::string out_;
    TBlock dir_{};
    TBlock table_{};
    uint16_t high_ = 0;
    // Byte addresses the directory's memory map marks as used code.
    std::bitset<0x10000> used_;
    std::array<std::string, kMaxRemembered> remembered_;
    std::map<std::string, std::vector<std::string>> sources_;  // by file name
    std::optional<std::vector<std::string>> listLines_;
};

std::vector<uint8_t> ReadFile(const std::filesystem::path& file) {
    try {
        platform::CheckFileSize(file, kMaxCodFileBytes, kCodFileKind);
    } catch (const platform::EFileRefused& e) {
        throw ECodDumpError(e.what());
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ECodDumpError("Cannot open " + file.string() + ": " + std::strerror(errno));
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (in.bad()) throw ECodDumpError("Cannot read " + file.string());
    return bytes;
}

}  // namespace

std::filesystem::path DumpCodFile(const std::filesystem::path& codFile,
                                  const std::filesystem::path& textFile,
                                  const std::filesystem::path& listFile) {
    TDumper dumper(ReadFile(codFile), listFile);
    const std::string text = dumper.Run();
    // The dump opens in the editor: never one it would refuse.
    try {
        return editor::WriteEditorByProduct(textFile, text);
    } catch (const editor::EEditorError& e) {
        throw ECodDumpError(e.what());
    }
}

}  // namespace coddump
