// A small writer of COD debug files for the tests, for what gpasm cannot
// make: our compilers' message records (compiler record, file names, scope
// maps, identifiers, defines, functions), list lines of C sources, several
// directories and damaged files. Kept apart from the reader on purpose: the
// layout is spelled out here again, byte by byte.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace qeltest {

class CodWriter {
 public:
    static constexpr size_t kBlock = 512;

    struct ListEntry {
        uint8_t file = 0;
        uint8_t smod = 0;
        uint16_t line = 0;
        uint16_t loc = 0;
    };
    struct Record {
        uint16_t code = 0;
        uint8_t kind = 0x43;
        std::vector<uint8_t> data;
    };
    struct Directory {
        // The first entry is the header: loc's low byte counts the list lines
        // before the directory's first entry.
        std::vector<ListEntry> lines;
        uint16_t highAddress = 0;
        std::vector<std::string> longSymbols;
        std::vector<Record> records;
    };
    // An identifier record as the compilers write it (19 bytes).
    struct Ident {
        uint16_t scope = 0, parent = 0, type = 0, entries = 0, location = 0, bits = 0;
        uint8_t kind = 0, attr1 = 0, attr2 = 0, attr3 = 0;
    };
    struct Function {
        uint16_t ident = 0, parentWord = 0;
        uint32_t start = 0, end = 0;
    };

    std::vector<Directory> dirs;
    // The next-directory field of the last directory (a chain that loops).
    std::optional<uint16_t> lastNext;
    // Bytes cut from the end of the file.
    size_t truncate = 0;

    // "Zuv Inc. " and the version digit, then the type information
    // (case flag, pointer bits, short, int, long) and the debugger I/O pair.
    static Record Compiler(char version, std::vector<uint8_t> typeInfo = {1, 16, 11, 9, 10},
                           std::optional<uint32_t> io1 = std::nullopt,
                           std::optional<uint32_t> io2 = std::nullopt) {
        std::string text = std::string("Zuv Inc. ") + version + " ";
        Record r{0x0001, 0x43, std::vector<uint8_t>(text.begin(), text.end())};
        r.data.insert(r.data.end(), typeInfo.begin(), typeInfo.end());
        if (io1) AppendU32(r.data, *io1);
        if (io2) AppendU32(r.data, *io2);
        return r;
    }
    static Record Text(uint16_t code, const std::string& text) {
        return {code, 0x43, std::vector<uint8_t>(text.begin(), text.end())};
    }
    static Record FileName(uint8_t file, const std::string& name) {
        return Text(static_cast<uint16_t>(0x0100 | file), name);
    }
    static Record Define(const std::string& text) { return Text(0x0400, text); }
    // (function, line) pairs of one source file.
    static Record ScopeMap(uint8_t file, std::vector<std::pair<uint16_t, uint16_t>> pairs) {
        Record r{static_cast<uint16_t>(0x0200 | file), 0x43, {}};
        for (auto [f, l] : pairs) {
            AppendU16(r.data, f);
            AppendU16(r.data, l);
        }
        return r;
    }
    // As many 0x03 records as the identifiers need (13 to a record).
    static std::vector<Record> Idents(const std::vector<Ident>& ids) {
        std::vector<Record> out;
        for (size_t i = 0; i < ids.size(); i += 13) {
            Record r{0x0300, 0x43, {}};
            for (size_t j = i; j < std::min(ids.size(), i + 13); ++j) {
                const Ident& d = ids[j];
                AppendU16(r.data, 0xFFFF);
                for (uint16_t w : {d.scope, d.parent, d.type, d.entries, d.location, d.bits})
                    AppendU16(r.data, w);
                for (uint8_t b : {d.kind, d.attr1, d.attr2, d.attr3, uint8_t{0}})
                    r.data.push_back(b);
            }
            out.push_back(std::move(r));
        }
        return out;
    }
    // 12-byte function records (code 0x0501), 21 to a record; with narrow,
    // the 8-byte form of code 0x0500.
    static std::vector<Record> Functions(const std::vector<Function>& fs, bool narrow = false) {
        std::vector<Record> out;
        size_t per = narrow ? 31 : 21;
        for (size_t i = 0; i < fs.size(); i += per) {
            Record r{static_cast<uint16_t>(narrow ? 0x0500 : 0x0501), 0x43, {}};
            for (size_t j = i; j < std::min(fs.size(), i + per); ++j) {
                AppendU16(r.data, fs[j].ident);
                AppendU16(r.data, fs[j].parentWord);
                if (narrow) {
                    AppendU16(r.data, static_cast<uint16_t>(fs[j].start));
                    AppendU16(r.data, static_cast<uint16_t>(fs[j].end));
                } else {
                    AppendU32(r.data, fs[j].start);
                    AppendU32(r.data, fs[j].end);
                }
            }
            out.push_back(std::move(r));
        }
        return out;
    }

    std::vector<uint8_t> Build() const {
        // Block numbers first: each directory, then its list-line, long-symbol
        // and message blocks.
        struct Plan {
            uint16_t dir = 0, listFirst = 0, listLast = 0, symFirst = 0, symLast = 0, msgFirst = 0,
                     msgLast = 0;
            std::vector<std::vector<uint8_t>> listBlocks, symBlocks, msgBlocks;
        };
        std::vector<Plan> plans;
        uint16_t next = 0;
        for (const Directory& d : dirs) {
            Plan p;
            p.dir = next++;
            p.listBlocks = ListBlocks(d.lines);
            p.symBlocks = SymbolBlocks(d.longSymbols);
            p.msgBlocks = MessageBlocks(d.records);
            auto place = [&next](const auto& blocks, uint16_t& first, uint16_t& last) {
                if (blocks.empty()) return;
                first = next;
                next = static_cast<uint16_t>(next + blocks.size());
                last = static_cast<uint16_t>(next - 1);
            };
            place(p.listBlocks, p.listFirst, p.listLast);
            place(p.symBlocks, p.symFirst, p.symLast);
            place(p.msgBlocks, p.msgFirst, p.msgLast);
            plans.push_back(std::move(p));
        }
        std::vector<uint8_t> out(static_cast<size_t>(next) * kBlock, 0);
        for (size_t i = 0; i < plans.size(); ++i) {
            const Plan& p = plans[i];
            uint8_t* dir = &out[p.dir * kBlock];
            Put16(dir + 434, p.listFirst);
            Put16(dir + 436, p.listLast);
            Put16(dir + 439, dirs[i].highAddress);
            uint16_t nextDir = i + 1 < plans.size() ? plans[i + 1].dir : lastNext.value_or(0);
            Put16(dir + 441, nextDir);
            Put16(dir + 462, p.symFirst);
            Put16(dir + 464, p.symLast);
            Put16(dir + 466, p.msgFirst);
            Put16(dir + 468, p.msgLast);
            auto copy = [&out](const auto& blocks, uint16_t first) {
                for (size_t b = 0; b < blocks.size(); ++b)
                    std::copy(blocks[b].begin(), blocks[b].end(), &out[(first + b) * kBlock]);
            };
            copy(p.listBlocks, p.listFirst);
            copy(p.symBlocks, p.symFirst);
            copy(p.msgBlocks, p.msgFirst);
        }
        out.resize(out.size() - std::min(truncate, out.size()));
        return out;
    }

    void Write(const std::filesystem::path& file) const { WriteBytes(file, Build()); }

    static void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
        std::ofstream f(file, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }

    // Adds message blocks after the end of a file made elsewhere (gpasm) and
    // points its first directory at them.
    static std::vector<uint8_t> WithRecords(std::vector<uint8_t> file,
                                            const std::vector<Record>& records) {
        auto blocks = MessageBlocks(records);
        auto first = static_cast<uint16_t>(file.size() / kBlock);
        file.resize(static_cast<size_t>(first) * kBlock);
        for (const auto& b : blocks) file.insert(file.end(), b.begin(), b.end());
        Put16(&file[466], first);
        Put16(&file[468], static_cast<uint16_t>(first + blocks.size() - 1));
        return file;
    }

    static void Put16(uint8_t* p, uint16_t v) {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
    static void AppendU16(std::vector<uint8_t>& b, uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    static void AppendU32(std::vector<uint8_t>& b, uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }

 private:
    static std::vector<std::vector<uint8_t>> ListBlocks(const std::vector<ListEntry>& lines) {
        std::vector<std::vector<uint8_t>> blocks;
        for (size_t i = 0; i < lines.size(); i += 85) {
            std::vector<uint8_t> b(kBlock, 0);
            for (size_t j = i; j < std::min(lines.size(), i + 85); ++j) {
                uint8_t* e = &b[(j - i) * 6];
                e[0] = lines[j].file;
                e[1] = lines[j].smod;
                Put16(e + 2, lines[j].line);
                Put16(e + 4, lines[j].loc);
            }
            blocks.push_back(std::move(b));
        }
        return blocks;
    }

    static std::vector<std::vector<uint8_t>> SymbolBlocks(const std::vector<std::string>& names) {
        std::vector<std::vector<uint8_t>> blocks;
        std::vector<uint8_t> b;
        for (const std::string& n : names) {
            if (b.size() + n.size() + 7 > kBlock) {
                b.resize(kBlock, 0);
                blocks.push_back(std::move(b));
                b.clear();
            }
            b.push_back(static_cast<uint8_t>(n.size()));
            b.insert(b.end(), n.begin(), n.end());
            b.insert(b.end(), 6, 0x11);  // type and value: not read
        }
        if (!b.empty()) {
            b.resize(kBlock, 0);
            blocks.push_back(std::move(b));
        }
        return blocks;
    }

    static std::vector<std::vector<uint8_t>> MessageBlocks(const std::vector<Record>& records) {
        std::vector<std::vector<uint8_t>> blocks;
        std::vector<uint8_t> b;
        for (const Record& r : records) {
            if (b.size() + 6 + r.data.size() > kBlock) {
                b.resize(kBlock, 0);
                blocks.push_back(std::move(b));
                b.clear();
            }
            b.push_back(0x80);
            b.push_back(0);
            b.push_back(static_cast<uint8_t>(r.code >> 8));
            b.push_back(static_cast<uint8_t>(r.code));
            b.push_back(r.kind);
            b.push_back(static_cast<uint8_t>(r.data.size()));
            b.insert(b.end(), r.data.begin(), r.data.end());
        }
        if (!b.empty()) {
            b.resize(kBlock, 0);
            blocks.push_back(std::move(b));
        }
        return blocks;
    }
};

}  // namespace qeltest
