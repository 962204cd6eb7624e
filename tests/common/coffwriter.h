// A small writer of COFF debug files for the tests, for what gputils cannot
// make: our own magic 0x1236, the extension symbols and extended header,
// 24-bit parts and damaged files. Kept apart from the reader on purpose:
// the layout is spelled out here again, byte by byte.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace qeltest {

// Build lays out a little-endian COFF image from the public fields in one pass. It writes the file
// header, the optional header and the section headers, then each section's raw data, line entries
// and relocations, then the symbol table, the string table, the optional extended header and any
// trailing bytes. Build also records where the extended header, the string table and the end of
// the extension landed, so a test must read those fields only after calling it.
class CoffWriter {
 public:
    // Each section becomes a 40-byte header whose data, line and relocation pointers Build fills
    // in once those blocks have been appended after all the headers.
    struct Section {
        std::string name;
        uint32_t paddr = 0;
        uint32_t flags = 0x20;
        // Copied after all the section headers; an empty vector leaves the header's data pointer
        // at 0, just as noData does.
        std::vector<uint8_t> data;
        std::optional<uint32_t> size;  // s_size when it is not data.size()
        bool noData = false;           // s_scnptr 0 (uninitialised data)
        // Packed into a 16-byte entry with srcndx, lnno, paddr, flags and fcnndx at offsets 0, 4,
        // 6, 10 and 12.
        struct Line {
            uint32_t srcndx;
            uint16_t lnno;
            uint32_t paddr;
            uint16_t flags;
            uint32_t fcnndx;
        };
        std::vector<Line> lines;
        // Packed into a 12-byte entry; offset is signed but stored as its 16-bit two's-complement
        // pattern, so -2 becomes 0xFFFE.
        struct Reloc {
            uint32_t vaddr;
            uint32_t symndx;
            int16_t offset;
            uint16_t type;
        };
        std::vector<Reloc> relocs;
    };
    // Written as an 18-byte entry followed by its aux entries; byte 17 holds aux.size(), and each
    // aux entry also counts in the header's symbol count.
    struct Symbol {
        std::string name;
        uint32_t value = 0;
        int16_t scnum = 0;
        uint16_t type = 0;
        uint8_t sclass = 2;
        std::vector<std::array<uint8_t, 18>> aux;
    };
    // Written after the string table as 26 bytes of fixed fields, then 8 bytes per list line, then
    // 9 bytes per function with no padding.
    struct Ext {
        std::string listFile;
        std::vector<std::pair<uint32_t, uint32_t>> listLines;  // list line, address
        struct Function {
            uint32_t symndx;
            uint8_t type;
            uint32_t parent;
        };
        std::vector<Function> functions;
        uint32_t flags = 0;
        uint16_t magic = 0x9179;
    };

    static Section MakeSection(std::string name, uint32_t paddr, uint32_t flags,
                               std::vector<uint8_t> data) {
        Section s;
        s.name = std::move(name);
        s.paddr = paddr;
        s.flags = flags;
        s.data = std::move(data);
        return s;
    }

    uint16_t magic = 0x1236;
    // When false, the 16-byte optional header is dropped, offset 16 gets 0 as its size, and every
    // section header moves 16 bytes earlier.
    bool optionalHeader = true;
    uint32_t procType = 0x877A;
    uint16_t fileFlags = 0;
    std::vector<Section> sections;
    std::vector<Symbol> symbols;
    std::vector<std::string> extraStrings;  // added to the string table after the names
    std::optional<Ext> ext;                 // ".zuvext" gets the header's offset
    std::vector<uint8_t> trailing;          // appended at the very end

    // Where the extended header and the string table landed in the last Build.
    uint32_t extOffset = 0;
    uint32_t stringTableOffset = 0;
    // Marks the end of the extension, or the end of the string table when there is none; the
    // trailing bytes start here.
    uint32_t endOfExt = 0;

    // Builds one 18-byte aux entry by writing each value little-endian at its byte offset and
    // leaving the rest zero, e.g. Aux({{0, 0x01020304}}, {{4, 7}}) gives 04 03 02 01 07 00 and
    // then zeros. Offsets must leave room inside the 18 bytes: at most 14 for 32-bit values and 16
    // for 16-bit ones.
    static std::array<uint8_t, 18> Aux(
        std::initializer_list<std::pair<size_t, uint32_t>> u32,
        std::initializer_list<std::pair<size_t, uint16_t>> u16 = {}) {
        std::array<uint8_t, 18> a{};
        for (auto [off, v] : u32)
            for (int i = 0; i < 4; ++i) a[off + i] = static_cast<uint8_t>(v >> (8 * i));
        for (auto [off, v] : u16)
            for (int i = 0; i < 2; ++i) a[off + i] = static_cast<uint8_t>(v >> (8 * i));
        return a;
    }

    std::vector<uint8_t> Build() {
        // String table: long names first, then the list file, then extras.
        std::vector<uint8_t> strtab(4, 0);
        // Returns the offset from the start of the table, which begins at 4 because the first four
        // bytes later receive the table's total size; a repeated string is appended again, not
        // shared.
        auto addString = [&strtab](const std::string& s) {
            uint32_t off = static_cast<uint32_t>(strtab.size());
            strtab.insert(strtab.end(), s.begin(), s.end());
            strtab.push_back(0);
            return off;
        };
        // Names of up to 8 bytes go inline and carry no terminator when exactly 8 long. Longer
        // names keep the first four bytes zero, which relies on the buffer being zero-filled, and
        // put a string-table offset in the next four.
        auto nameField = [&](const std::string& s, uint8_t* out) {
            if (s.size() <= 8) {
                std::copy(s.begin(), s.end(), out);
            } else {
                Put32(out + 4, addString(s));
            }
        };

        // Sized for the headers alone and zero-filled, so fields that are never set, such as the
        // data pointer of a section without data, stay 0.
        std::vector<uint8_t> out(20 + (optionalHeader ? 16 : 0) + 40 * sections.size());
        Put16(&out[0], magic);
        Put16(&out[2], static_cast<uint16_t>(sections.size()));
        Put32(&out[4], 0x6B1D4B63);
        Put16(&out[16], optionalHeader ? 16 : 0);
        Put16(&out[18], fileFlags);
        if (optionalHeader) {
            Put16(&out[20], 0x5678);
            Put16(&out[22], 1);
            Put32(&out[24], procType);
            Put32(&out[28], 14);
            Put32(&out[32], 8);
        }
        size_t hdr = 20 + (optionalHeader ? 16 : 0);
        // Writing through raw pointers is fine here because out is not resized in this loop; the
        // data, line and relocation pointers are set in the next loop.
        for (size_t i = 0; i < sections.size(); ++i) {
            Section& s = sections[i];
            uint8_t* h = &out[hdr + 40 * i];
            nameField(s.name, h);
            Put32(h + 8, s.paddr);
            Put32(h + 12, s.paddr);
            Put32(h + 16, s.size.value_or(static_cast<uint32_t>(s.data.size())));
            Put16(h + 32, static_cast<uint16_t>(s.relocs.size()));
            Put16(h + 34, static_cast<uint16_t>(s.lines.size()));
            Put32(h + 36, s.flags);
        }
        // Header positions are kept as indices, not pointers, because each insert may reallocate
        // out. Example: with the optional header, one section with 4 data bytes has its header end
        // at 36+40=76, so its data pointer is 76 and its line entries would start at 80.
        for (size_t i = 0; i < sections.size(); ++i) {
            Section& s = sections[i];
            size_t h = hdr + 40 * i;
            // A section with noData or empty data keeps data pointer 0, while its size field still
            // reports size or data.size().
            if (!s.noData && !s.data.empty()) {
                Put32(&out[h + 20], static_cast<uint32_t>(out.size()));
                out.insert(out.end(), s.data.begin(), s.data.end());
            }
            // The line pointer here, and the relocation pointer below, are set only when entries
            // exist; otherwise they stay 0.
            if (!s.lines.empty()) Put32(&out[h + 28], static_cast<uint32_t>(out.size()));
            for (const auto& l : s.lines) {
                uint8_t e[16] = {};
                Put32(e, l.srcndx);
                Put16(e + 4, l.lnno);
                Put32(e + 6, l.paddr);
                Put16(e + 10, l.flags);
                Put32(e + 12, l.fcnndx);
                out.insert(out.end(), e, e + 16);
            }
            if (!s.relocs.empty()) Put32(&out[h + 24], static_cast<uint32_t>(out.size()));
            for (const auto& r : s.relocs) {
                uint8_t e[12] = {};
                Put32(e, r.vaddr);
                Put32(e + 4, r.symndx);
                Put16(e + 8, static_cast<uint16_t>(r.offset));
                Put16(e + 10, r.type);
                out.insert(out.end(), e, e + 12);
            }
        }

        // Symbols, then the string table, then the extension.
        size_t nsyms = 0;
        for (const Symbol& s : symbols) nsyms += 1 + s.aux.size();
        // The symbol table starts right after the last section's relocations. The count includes
        // aux entries, so two symbols with one aux each give 4.
        Put32(&out[8], static_cast<uint32_t>(out.size()));
        Put32(&out[12], static_cast<uint32_t>(nsyms));
        size_t symStart = out.size();
        // resize zero-fills, which gives names longer than 8 bytes the zero first word they need.
        out.resize(out.size() + 18 * nsyms);
        size_t extSymbol = SIZE_MAX;
        size_t at = symStart;
        for (const Symbol& s : symbols) {
            uint8_t* e = &out[at];
            nameField(s.name, e);
            Put32(e + 8, s.value);
            Put16(e + 12, static_cast<uint16_t>(s.scnum));
            Put16(e + 14, s.type);
            e[16] = s.sclass;
            e[17] = static_cast<uint8_t>(s.aux.size());
            // Remembered so that its value can be patched with extOffset once that is known; if
            // several symbols carry this name, the last one wins.
            if (s.name == ".zuvext") extSymbol = at;
            at += 18;
            for (const auto& a : s.aux) {
                std::copy(a.begin(), a.end(), &out[at]);
                at += 18;
            }
        }
        // The list file name and the extras land after all long names, because those were added
        // while writing the headers and symbols.
        uint32_t listFileOffset = ext ? addString(ext->listFile) : 0;
        for (const std::string& s : extraStrings) addString(s);
        // The size prefix counts itself, so a table with no strings holds 4.
        Put32(strtab.data(), static_cast<uint32_t>(strtab.size()));
        stringTableOffset = static_cast<uint32_t>(out.size());
        out.insert(out.end(), strtab.begin(), strtab.end());

        if (ext) {
            extOffset = static_cast<uint32_t>(out.size());
            if (extSymbol != SIZE_MAX) Put32(&out[extSymbol + 8], extOffset);
            uint8_t h[26] = {};
            Put16(h, ext->magic);
            Put32(h + 2, listFileOffset);
            // These are absolute file offsets, while listFileOffset is relative to the string
            // table. List lines start right after the 26-byte header and functions after 8 bytes
            // per list line, e.g. extOffset 200 with 3 list lines gives 226 and 250.
            Put32(h + 6, extOffset + 26);
            Put32(h + 10, static_cast<uint32_t>(ext->listLines.size()));
            Put32(h + 14, extOffset + 26 + 8 * static_cast<uint32_t>(ext->listLines.size()));
            Put32(h + 18, static_cast<uint32_t>(ext->functions.size()));
            Put32(h + 22, ext->flags);
            out.insert(out.end(), h, h + 26);
            for (auto [line, addr] : ext->listLines) {
                uint8_t e[8];
                Put32(e, line);
                Put32(e + 4, addr);
                out.insert(out.end(), e, e + 8);
            }
            for (const auto& f : ext->functions) {
                uint8_t e[9];
                Put32(e, f.symndx);
                e[4] = f.type;
                Put32(e + 5, f.parent);
                out.insert(out.end(), e, e + 9);
            }
        }
        // Taken before trailing is appended, so tests can tell where an appended tail begins.
        endOfExt = static_cast<uint32_t>(out.size());
        out.insert(out.end(), trailing.begin(), trailing.end());
        return out;
    }

    // Runs Build, which also refreshes the offset fields, and writes the bytes unchanged.
    void Write(const std::filesystem::path& file) {
        std::vector<uint8_t> bytes = Build();
        std::ofstream f(file, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }

    // Both helpers store the low byte first, whatever the host's byte order.
    static void Put16(uint8_t* p, uint16_t v) {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
    static void Put32(uint8_t* p, uint32_t v) {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
};

}  // namespace qeltest
