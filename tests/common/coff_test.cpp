#include "common/coff_dump.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "common/pc_dirs.h"
#include "platform/filelimit.h"
#include "tests/common/coffwriter.h"
#include "tests/common/dbfixture.h"
#include "tests/support/bigfile.h"
#include "tests/support/tempdir.h"

using coff::TCoff;
using coff::TCoffBase;
using coff::TCoffError;
using coff::TDeviceRecord;
using qeltest::CoffWriter;
namespace def = pc_coff_def;

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(QEL_TEST_FIXTURES) / "coff";

// --- What gpvo prints about a file, parsed back --------------------------------

struct GpvoSection {
    std::string name;
    uint32_t paddr = 0, vaddr = 0, size = 0, nreloc = 0, nlnno = 0, flags = 0;
    std::vector<uint8_t> data;
    struct Reloc {
        uint32_t vaddr;
        int offset;
        uint32_t type;
        std::string symbol;
    };
    std::vector<Reloc> relocs;
    struct Line {
        uint32_t lnno, paddr;
        std::string file;
    };
    std::vector<Line> lines;
};

struct GpvoSymbol {
    size_t index;  // 0-based entry index
    std::string name, section;
    uint32_t value = 0;
    int numaux = 0;
    std::map<std::string, std::string> aux;  // "file", "length", ...
};

struct Gpvo {
    uint32_t nscns = 0, nsyms = 0, flags = 0;
    std::vector<GpvoSection> sections;
    std::vector<GpvoSymbol> symbols;
};

uint32_t Num(const std::string& s) { return static_cast<uint32_t>(std::stoul(s, nullptr, 0)); }

std::vector<std::string> Tokens(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> t;
    for (std::string w; in >> w;) t.push_back(w);
    return t;
}

bool IsNumber(const std::string& s) {
    if (s.empty()) return false;
    size_t used = 0;
    try {
        std::stol(s, &used, 0);
    } catch (const std::exception&) {
        return false;
    }
    return used == s.size();
}

bool IsDecimal(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Gpvo ParseGpvo(const std::filesystem::path& file) {
    Gpvo g;
    std::ifstream in(file);
    std::string line, mode;
    static const char* const kKeys[] = {"Number of Sections",     "Number of Symbols",
                                        "Characteristics",        "Name",
                                        "Physical address",       "Virtual address",
                                        "Size of Section",        "Number of Relocations",
                                        "Number of Line Numbers", "Flags"};
    while (std::getline(in, line)) {
        std::vector<std::string> t = Tokens(line);
        if (line == "Section Header") {
            g.sections.emplace_back();
            mode = "section";
            continue;
        }
        if (line == "Data" || line == "Relocations Table" || line == "Line Number Table" ||
            line == "Symbol Table") {
            mode = line;
            continue;
        }
        if (t.empty()) continue;
        const char* key = nullptr;
        for (const char* k : kKeys)
            if (line.starts_with(k) && mode != "Symbol Table") key = k;
        if (key) {
            std::string k = key, v = t.back();
            if (k == "Number of Sections") g.nscns = Num(v);
            if (k == "Number of Symbols") g.nsyms = Num(v);
            if (k == "Characteristics") g.flags = Num(v);
            if (g.sections.empty()) continue;
            GpvoSection& s = g.sections.back();
            if (k == "Name") s.name = v;
            if (k == "Physical address") s.paddr = Num(v);
            if (k == "Virtual address") s.vaddr = Num(v);
            if (k == "Size of Section") s.size = Num(v);
            if (k == "Number of Relocations") s.nreloc = Num(v);
            if (k == "Number of Line Numbers") s.nlnno = Num(v);
            if (k == "Flags") s.flags = Num(v);
        } else if (mode == "Data" && t.size() >= 2 && t[0].size() == 7 && t[0].back() == ':') {
            uint32_t v = Num("0x" + t[1]);
            g.sections.back().data.push_back(static_cast<uint8_t>(v));
            if (t[1].size() == 4) g.sections.back().data.push_back(static_cast<uint8_t>(v >> 8));
        } else if (mode == "Relocations Table" && t.size() == 5 && IsNumber(t[0])) {
            g.sections.back().relocs.push_back({Num(t[0]), std::stoi(t[1]), Num(t[2]), t[4]});
        } else if (mode == "Line Number Table" && t.size() == 3 && IsDecimal(t[0])) {
            g.sections.back().lines.push_back(
                {static_cast<uint32_t>(std::stoul(t[0], nullptr, 10)), Num(t[1]), t[2]});
        } else if (mode == "Symbol Table" && t.size() == 8 && IsDecimal(t[0])) {
            g.symbols.push_back(
                {std::stoul(t[0], nullptr, 10) - 1, t[1], t[2], Num(t[3]), std::stoi(t[7]), {}});
        } else if (mode == "Symbol Table" && line.starts_with("      ") &&
                   line.find(" = ") != std::string::npos) {
            size_t eq = line.find(" = ");
            g.symbols.back().aux[line.substr(6, eq - 6)] = line.substr(eq + 3);
        }
    }
    return g;
}

std::string SectionNameOf(const TCoff& c, int16_t scnum) {
    switch (scnum) {
        case 0:
            return "UNDEFINED";
        case -1:
            return "ABSOLUTE";
        case -2:
            return "DEBUG";
        default:
            return c.SectionName(c.Section(scnum - 1));
    }
}

// The source file a line-number entry names: its .file symbol's aux entry.
std::string SourceFileOf(const TCoff& c, uint32_t srcndx) {
    const coff::TSymbol& aux = c.Symbol(srcndx + 1);
    EXPECT_EQ(aux.Kind, def::akFile);
    std::string path = c.StringAt(byteorder::GetU32(aux.Entry, 0));
    return path;
}

std::string DumpOf(TCoff& c) {
    std::ostringstream out;
    c.Dump(out);
    return out.str();
}

// Device records for the lookups, as the device database would hand them out.
TDeviceRecord MakeDevice(const std::string& name, uint8_t family, uint16_t mplabId) {
    TDeviceRecord r;
    r.SetName(name);
    r.SetFamily(static_cast<pc_chipr::TDeviceFamily>(family));
    r.SetMplabId(mplabId);
    return r;
}

coff::TDeviceWalk WalkOf(std::vector<TDeviceRecord> records,
                         std::vector<uint8_t>* askedFor = nullptr) {
    return [records, askedFor](uint8_t families, const coff::TDeviceCallback& callback) {
        if (askedFor) askedFor->push_back(families);
        for (const TDeviceRecord& r : records)
            if (((families >> static_cast<unsigned>(r.Family())) & 1) && !callback(r)) return;
    };
}

std::string LoadError(const std::filesystem::path& file) {
    TCoff c;
    try {
        c.LoadFromFile(file);
    } catch (const TCoffError& e) {
        EXPECT_FALSE(c.IsLoaded());
        return e.what();
    }
    return "(loaded)";
}

}  // namespace

// Every gputils object and linked file, read by us and listed by gpvo, must
// agree on sections, raw data, relocations, line numbers and symbols.
TEST(CoffReader, AgreesWithGpvoOnGputilsFiles) {
    // gpvo shows the virtual addresses in 14-bit code (code sections and
    // relocations) in program words; the file holds bytes.
    const std::pair<const char*, uint32_t> files[] = {
        {"p14main.o", 2}, {"p14ext.o", 2}, {"p14.cof", 2}, {"p18main.o", 1}, {"p18.cof", 1}};
    for (auto [name, vaddrUnit] : files) {
        SCOPED_TRACE(name);
        TCoff c;
        c.LoadFromFile(kFixtures / name);
        ASSERT_TRUE(c.IsLoaded());
        Gpvo g = ParseGpvo(kFixtures / (std::string(name) + ".gpvo"));
        EXPECT_EQ(c.FileHeader().f_magic, def::kMagicMicrochip);
        EXPECT_EQ(c.FileHeader().f_nscns, g.nscns);
        EXPECT_EQ(c.FileHeader().f_nsyms, g.nsyms);
        EXPECT_EQ(c.FileHeader().f_flags, g.flags);
        EXPECT_EQ(c.FileSize(), std::filesystem::file_size(kFixtures / name));

        ASSERT_EQ(c.SectionCount(), g.sections.size());
        for (size_t i = 0; i < g.sections.size(); ++i) {
            const GpvoSection& want = g.sections[i];
            const coff::tSectionInfo& got = c.Section(static_cast<long>(i));
            SCOPED_TRACE(want.name);
            EXPECT_EQ(c.SectionName(got), want.name);
            EXPECT_EQ(got.Header.s_paddr, want.paddr);
            uint32_t unit = (got.Header.s_flags & def::STYP_TEXT) ? vaddrUnit : 1;
            EXPECT_EQ(got.Header.s_vaddr / unit, want.vaddr);
            EXPECT_EQ(got.Header.s_size, want.size);
            EXPECT_EQ(got.Header.s_flags, want.flags);
            if (got.Header.s_scnptr != 0) {
                EXPECT_EQ(got.RawData, want.data);
            }
            EXPECT_EQ(got.RawData.size(), got.Header.s_size);
            ASSERT_EQ(got.Relocations.size(), want.nreloc);
            ASSERT_EQ(want.relocs.size(), want.nreloc);
            for (size_t k = 0; k < want.relocs.size(); ++k) {
                const def::TRelocation& r = got.Relocations[k];
                EXPECT_EQ(r.r_vaddr / vaddrUnit, want.relocs[k].vaddr);
                EXPECT_EQ(r.r_offset, want.relocs[k].offset);
                EXPECT_EQ(r.r_type, want.relocs[k].type);
                EXPECT_EQ(c.SymbolName(c.Symbol(r.r_symndx)), want.relocs[k].symbol);
            }
            ASSERT_EQ(got.LineNumbers.size(), want.nlnno);
            ASSERT_EQ(want.lines.size(), want.nlnno);
            for (size_t k = 0; k < want.lines.size(); ++k) {
                const def::TLineNumber& l = got.LineNumbers[k];
                EXPECT_EQ(l.l_lnno, want.lines[k].lnno);
                EXPECT_EQ(l.l_paddr, want.lines[k].paddr);
                EXPECT_EQ(SourceFileOf(c, l.l_srcndx), want.lines[k].file);
            }
        }

        ASSERT_EQ(c.SymbolCount(), g.nsyms);
        ASSERT_FALSE(g.symbols.empty());
        for (const GpvoSymbol& want : g.symbols) {
            SCOPED_TRACE(want.name);
            const coff::TSymbol& got = c.Symbol(static_cast<long>(want.index));
            def::TSymbolEntry s = def::DecodeSymbol(got.Entry);
            EXPECT_EQ(got.Kind, def::akSymbol);
            EXPECT_EQ(c.SymbolName(got), want.name);
            EXPECT_EQ(SectionNameOf(c, s.n_scnum), want.section);
            EXPECT_EQ(s.n_value, want.value);
            EXPECT_EQ(s.n_numaux, want.numaux);
            if (want.aux.count("file")) {
                EXPECT_EQ(c.Symbol(static_cast<long>(want.index + 1)).Kind, def::akFile);
                EXPECT_EQ(SourceFileOf(c, static_cast<uint32_t>(want.index)), want.aux.at("file"));
            }
            if (want.aux.count("length")) {
                const coff::TSymbol& aux = c.Symbol(static_cast<long>(want.index + 1));
                EXPECT_EQ(aux.Kind, def::akScn);
                EXPECT_EQ(byteorder::GetU32(aux.Entry, 0), Num(want.aux.at("length")));
                EXPECT_EQ(byteorder::GetU16(aux.Entry, 4),
                          Num(want.aux.at("number of relocations")));
                EXPECT_EQ(byteorder::GetU16(aux.Entry, 6),
                          Num(want.aux.at("number of line numbers")));
            }
        }
        EXPECT_FALSE(c.HasExtension());
    }
}

TEST(CoffReader, GpasmNewFormatAndOtherFilesAreRefused) {
    const std::string path = (kFixtures / "new.o").string();
    EXPECT_EQ(LoadError(kFixtures / "new.o"),
              "Coff file '" + path + "' does not appear to be a valid COFF file.");
    EXPECT_EQ(LoadError(kFixtures / "p14main.asm"),
              "Coff file '" + (kFixtures / "p14main.asm").string() +
                  "' does not appear to be a valid COFF file.");
    TCoff c;
    c.LoadFromFile(kFixtures / "p14ext.o");
    EXPECT_TRUE(coff::IsLoaded(&c));
    EXPECT_THROW(c.LoadFromFile("/nonexistent/x.cof"), std::filesystem::filesystem_error);
    EXPECT_FALSE(coff::IsLoaded(&c));
    EXPECT_EQ(c.SectionCount(), 0u);
    EXPECT_FALSE(coff::IsLoaded(nullptr));
}

// A file cut anywhere has lost part of a structure the reader needs.
TEST(CoffReader, EveryTruncationOfARealFileIsRejected) {
    for (const char* name : {"p14.cof", "p18main.o"}) {
        std::string bytes = qeltest::ReadText(kFixtures / name);
        qeltest::TempDir dir;
        for (size_t len = 0; len < bytes.size(); ++len) {
            qeltest::WriteText(dir / "cut.cof", bytes.substr(0, len));
            std::string error = LoadError(dir / "cut.cof");
            EXPECT_TRUE(error.starts_with("Coff file '"))
                << name << " cut at " << len << ": " << error;
        }
    }
}

TEST(CoffReader, DamagedCountsAreRejectedWithoutHugeAllocations) {
    struct Case {
        const char* name;
        std::function<void(CoffWriter&)> shape;
        std::function<void(std::vector<uint8_t>&, const CoffWriter&)> damage;
        std::string message;
    };
    auto put32 = [](std::vector<uint8_t>& b, size_t off, uint32_t v) {
        CoffWriter::Put32(&b[off], v);
    };
    auto none = [](CoffWriter&) {};
    // Section header 0 starts at 36 (20 + 16).
    const std::vector<Case> cases = {
        {"file shorter than its header", none, [](auto& b, auto&) { b.resize(19); },
         " couldn't read file header."},
        {"optional header cut", none, [](auto& b, auto&) { b.resize(30); },
         " could not read optional file header."},
        {"symbol count of four thousand million", none,
         [&](auto& b, auto&) { put32(b, 12, 0xFFFFFFF0u); },
         " could not read string table length."},
        {"symbol table pointer past the end", none,
         [&](auto& b, auto& w) { put32(b, 8, w.stringTableOffset + 1000); },
         " could not read string table length."},
        {"string table longer than the file", none,
         [&](auto& b, auto& w) { put32(b, w.stringTableOffset, 0x7FFFFFFF); },
         " could not read string table."},
        {"section count past the file", none,
         [](auto& b, auto&) { CoffWriter::Put16(&b[2], 0xFFFF); },
         " could not read section headers."},
        {"section size of 2 GB", none, [&](auto& b, auto&) { put32(b, 36 + 16, 0x80000000u); },
         " could not read raw data."},
        {"uninitialised section of 2 GB", [](CoffWriter& w) { w.sections[1].noData = true; },
         [&](auto& b, auto&) { put32(b, 76 + 16, 0x80000000u); }, " section size is out of range."},
        // Zero-filled sections hold no more than the file, or 64 KiB when it is smaller.
        {"uninitialised sections of 96 KiB in a small file",
         [](CoffWriter& w) {
             for (int i = 0; i < 3; ++i) {
                 CoffWriter::Section bss = CoffWriter::MakeSection("bss", 0x100, 0x80, {});
                 bss.size = 32u << 10;
                 bss.noData = true;
                 w.sections.push_back(bss);
             }
         },
         [](auto&, auto&) {}, " section size is out of range."},
        // Tables of two sections in the same bytes, each taking most of the
        // file (section 0 keeps its line and relocation): each fits, both do not.
        {"two sections' raw data in the same bytes", none,
         [&](auto& b, auto&) {
             for (size_t h : {36, 76}) {
                 put32(b, h + 16, static_cast<uint32_t>(b.size() - 60));
                 put32(b, h + 20, 1);
             }
         },
         " could not read raw data."},
        {"two sections' line numbers in the same bytes", none,
         [&](auto& b, auto&) {
             for (size_t h : {36, 76}) {
                 put32(b, h + 28, 0);
                 CoffWriter::Put16(&b[h + 34], static_cast<uint16_t>((b.size() - 40) / 16));
             }
         },
         " could not read line numbers."},
        {"two sections' relocations in the same bytes", none,
         [&](auto& b, auto&) {
             for (size_t h : {36, 76}) {
                 put32(b, h + 24, 0);
                 CoffWriter::Put16(&b[h + 32], static_cast<uint16_t>((b.size() - 40) / 12));
             }
         },
         " could not read relocation entries."},
        {"line count past the file", none,
         [](auto& b, auto&) { CoffWriter::Put16(&b[36 + 34], 0xFFFF); },
         " could not read line numbers."},
        {"relocation count past the file", none,
         [](auto& b, auto&) { CoffWriter::Put16(&b[36 + 32], 0xFFFF); },
         " could not read relocation entries."},
        {"extended header past the end", none, [](auto& b, auto& w) { b.resize(w.extOffset + 10); },
         " couldn't read Zuv Extended file header."},
        {"extended header with a wrong magic", none,
         [](auto& b, auto& w) { CoffWriter::Put16(&b[w.extOffset], 0x1234); },
         " doesn't appear to be a valid Zuv Extended COFF."},
        {"list-line count past the file", none,
         [&](auto& b, auto& w) { put32(b, w.extOffset + 10, 0x40000000); },
         " couldn't read Zuv Extended list line information."},
        {"function count past the file", none,
         [&](auto& b, auto& w) { put32(b, w.extOffset + 18, 0xFFFFFFFFu); },
         " couldn't read Zuv function information."},
    };
    for (const Case& c : cases) {
        CoffWriter w;
        w.sections = {CoffWriter::MakeSection("code", 0, 0x20, {1, 2, 3, 4}),
                      CoffWriter::MakeSection("data", 0x20, 0x40, {9, 9})};
        w.sections[0].lines = {{0, 5, 0, 0, 0}};
        w.sections[0].relocs = {{0, 0, 0, 1}};
        w.symbols = {{".file", 0, -2, 0, 103, {CoffWriter::Aux({{0, 4}})}},
                     {".zuvext", 0, -1, 0, 2, {}}};
        w.extraStrings = {"main.c"};
        w.ext = CoffWriter::Ext{"main.lst", {{1, 0}, {2, 1}}, {{0, 3, 0}}};
        c.shape(w);
        std::vector<uint8_t> bytes = w.Build();
        c.damage(bytes, w);
        qeltest::TempDir dir;
        std::ofstream(dir / "bad.cof", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        std::string expected = "Coff file '" + (dir / "bad.cof").string() + "'" + c.message;
        EXPECT_EQ(LoadError(dir / "bad.cof"), expected) << c.name;
    }
}

TEST(CoffReader, DeviceLookupByProcessorType) {
    std::vector<TDeviceRecord> devices = {
        MakeDevice("SX28", 4, 0x877A),  // SX chips are not COFF targets
        MakeDevice("PIC18F452", 3, 0x452F),
        MakeDevice("PIC16F877A", 1, 0x877A),  // first of the COFF families wins
        MakeDevice("PIC16F877", 1, 0x877A),
    };
    std::vector<uint8_t> asked;
    TCoff c(WalkOf(devices, &asked));
    c.LoadFromFile(kFixtures / "p14.cof");
    EXPECT_EQ(asked, std::vector<uint8_t>{203});
    EXPECT_EQ(c.OptionalHeader().proc_type, 0x877Au);
    EXPECT_TRUE(c.DeviceFound());
    EXPECT_EQ(c.PartName(), "PIC16F877A");
    EXPECT_NE(DumpOf(c).find("proc_type=0x0000877A [PIC16F877A]\n"), std::string::npos);

    TCoff unknown(WalkOf({MakeDevice("PIC16F84A", 1, 0x684A)}));
    unknown.LoadFromFile(kFixtures / "p14.cof");
    EXPECT_FALSE(unknown.DeviceFound());
    EXPECT_EQ(unknown.PartName(), "");
    EXPECT_NE(DumpOf(unknown).find("proc_type=0x0000877A [Unknown Device]\n"), std::string::npos);

    // The IDE and icd read only the headers for the target's name.
    TCoffBase base(WalkOf(devices));
    base.LoadFromFile(kFixtures / "p18.cof");
    EXPECT_EQ(base.PartName(), "PIC18F452");
}

// The whole reader takes the file in: a file far larger than a COFF file can
// be is refused before it is read, and one at the limit is read. The
// headers alone, all the IDE and icd read for the target, need no limit.
TEST(CoffReader, AFileFarLargerThanACoffFileIsRefusedUnread) {
    qeltest::TempDir dir;
    const std::vector<TDeviceRecord> devices = {MakeDevice("PIC16F877A", 1, 0x877A)};
    const auto padded = [&](const char* name, uint64_t size) {
        std::filesystem::copy_file(kFixtures / "p14.cof", dir / name);
        std::filesystem::resize_file(dir / name, size);
        return dir / name;
    };
    const std::filesystem::path huge = padded("huge.cof", qeltest::kHugeFileBytes);
    const std::filesystem::path over = padded("over.cof", coff::kMaxFileBytes + 1);
    for (const auto& file : {huge, over}) {
        TCoff c(WalkOf(devices));
        c.LoadFromFile(kFixtures / "p14.cof");
        try {
            c.LoadFromFile(file);
            ADD_FAILURE() << file << " was read";
        } catch (const platform::EFileTooLarge& e) {
            EXPECT_EQ(std::string(e.what()),
                      file.string() + " is " + std::to_string(std::filesystem::file_size(file)) +
                          " bytes; a COFF file holds at most 67108864 bytes");
        }
        EXPECT_FALSE(c.IsLoaded()) << file;
        EXPECT_EQ(c.SectionCount(), 0u) << file;

        TCoffBase base(WalkOf(devices));
        base.LoadFromFile(file);
        EXPECT_EQ(base.PartName(), "PIC16F877A") << file;
    }

    TCoff atLimit(WalkOf(devices));
    atLimit.LoadFromFile(padded("limit.cof", coff::kMaxFileBytes));
    TCoff fixture(WalkOf(devices));
    fixture.LoadFromFile(kFixtures / "p14.cof");
    ASSERT_EQ(atLimit.SectionCount(), fixture.SectionCount());
    for (size_t i = 0; i < fixture.SectionCount(); ++i)
        EXPECT_EQ(atLimit.Section(long(i)).RawData, fixture.Section(long(i)).RawData) << i;
}

// RAM reserved without data may well be larger than a small file.
TEST(CoffReader, UninitialisedDataMayOutgrowASmallFile) {
    qeltest::TempDir dir;
    CoffWriter w;
    w.sections = {CoffWriter::MakeSection("code", 0, 0x20, {0x12, 0x30})};
    for (uint32_t size : {4000u, (64u << 10) - 4000u}) {
        CoffWriter::Section bss = CoffWriter::MakeSection("bss", 0x20, 0x80, {});
        bss.size = size;
        bss.noData = true;
        w.sections.push_back(bss);
    }
    w.Write(dir / "bss.cof");
    ASSERT_LT(std::filesystem::file_size(dir / "bss.cof"), 4000u);
    TCoff c;
    c.LoadFromFile(dir / "bss.cof");
    EXPECT_EQ(c.Section(1).RawData, std::vector<uint8_t>(4000, 0));
    EXPECT_EQ(c.Section(2).RawData.size(), (64u << 10) - 4000u);
}

TEST(CoffReader, NoOptionalHeaderGivesProcessorTypeZero) {
    qeltest::TempDir dir;
    CoffWriter w;
    w.optionalHeader = false;
    w.sections = {CoffWriter::MakeSection("code", 0, 0x20, {0x12, 0x30})};
    w.Write(dir / "noopt.cof");
    TCoff c(WalkOf({MakeDevice("PIC16F84A", 1, 0x684A)}));
    c.LoadFromFile(dir / "noopt.cof");
    EXPECT_EQ(c.OptionalHeader().proc_type, 0u);
    EXPECT_EQ(c.Section(0).RawData, (std::vector<uint8_t>{0x12, 0x30}));
    EXPECT_NE(DumpOf(c).find("[Unknown Device]"), std::string::npos);
    TCoff withZero(WalkOf({MakeDevice("MEM24", 7, 0)}));
    withZero.LoadFromFile(dir / "noopt.cof");
    EXPECT_EQ(withZero.PartName(), "MEM24");
}

TEST(CoffReader, AuxEntriesAreTaggedFromTheirSymbol) {
    using S = CoffWriter::Symbol;
    auto a = CoffWriter::Aux({});
    struct Case {
        S symbol;
        uint8_t kind;
    };
    const std::vector<Case> cases = {
        {{".file", 0, -2, 0, 103, {a}}, def::akFile},
        {{".eos", 0, -2, 0x30, 102, {a}}, def::akEos},  // Eos wins over an array type
        {{"bits", 0, 0, 0, 18, {a}}, def::akField},
        {{"table", 0, 1, 0x00C4, 2, {a}}, def::akArr},  // pointer to an array of int
        {{"main", 0, 1, 0x0020, 2, {a}}, def::akFcn},
        {{".bf", 0, 1, 0, 101, {a}}, def::akBobf},
        {{".bb", 0, 1, 0, 100, {a}}, def::akBobf},
        {{".ef", 0, 1, 0, 101, {a}}, def::akEobf},
        {{".eb", 0, 1, 0, 100, {a}}, def::akEobf},
        {{"tag", 0, -2, 0, 10, {a}}, def::akTag},
        {{"utag", 0, -2, 0, 12, {a}}, def::akTag},
        {{"etag", 0, -2, 0, 15, {a}}, def::akTag},
        {{"rec", 0, 0, 8, 2, {a}}, def::akVar},
        {{"text", 0, 1, 0, 109, {a}}, def::akScn},
        {{"fixed", 0, 0, 3, 2, {a}}, def::akFixedPt},
        {{"plain", 0, 0, 4 << 0, 3, {a}}, def::akFixedPt},
        {{"other", 0, 0, 1, 2, {a}}, def::akError},
    };
    CoffWriter w;
    for (const Case& c : cases) w.symbols.push_back(c.symbol);
    w.symbols.push_back({"two", 0, 1, 0x20, 2, {a, a}});  // the second aux is never tagged
    qeltest::TempDir dir;
    w.Write(dir / "aux.cof");
    TCoff coff;
    coff.LoadFromFile(dir / "aux.cof");
    ASSERT_EQ(coff.SymbolCount(), 2 * cases.size() + 3);
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(coff.Symbol(long(2 * i)).Kind, def::akSymbol);
        EXPECT_EQ(int(coff.Symbol(long(2 * i + 1)).Kind), int(cases[i].kind))
            << cases[i].symbol.name;
    }
    size_t last = 2 * cases.size();
    EXPECT_EQ(coff.Symbol(long(last + 1)).Kind, def::akFcn);
    EXPECT_EQ(coff.Symbol(long(last + 2)).Kind, def::akError);
}

TEST(CoffReader, AuxEntriesPastTheSymbolCountAreNotRead) {
    CoffWriter w;
    w.symbols = {{"main", 0, 1, 0x20, 2, {}}};
    std::vector<uint8_t> bytes = w.Build();
    bytes[w.stringTableOffset - 1] = 3;  // n_numaux 3 on the last (only) entry
    qeltest::TempDir dir;
    std::ofstream(dir / "a.cof", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    TCoff c;
    c.LoadFromFile(dir / "a.cof");
    EXPECT_EQ(c.SymbolCount(), 1u);
}

TEST(CoffReader, StringTableLookups) {
    CoffWriter w;
    w.sections = {CoffWriter::MakeSection("a_long_section", 0, 0x20, {1, 2})};
    w.symbols = {{"a_long_symbol_name", 7, 1, 0, 2, {}}, {"short", 8, 1, 0, 2, {}}};
    w.extraStrings = {"x", "", "after the empty one"};
    qeltest::TempDir dir;
    w.Write(dir / "s.cof");
    TCoff c;
    c.LoadFromFile(dir / "s.cof");
    EXPECT_EQ(c.SectionName(c.Section(0)), "a_long_section");
    EXPECT_EQ(c.SymbolName(c.Symbol(0)), "a_long_symbol_name");
    EXPECT_EQ(c.SymbolName(c.Symbol(1)), "short");
    // The table ends at the first empty string.
    ASSERT_EQ(c.StringCount(), 3u);
    EXPECT_EQ(c.StringTable()[0].Offset, 4u);
    EXPECT_EQ(c.StringAt(4), "a_long_section");
    EXPECT_EQ(c.StringAt(5), "Wrong reference to symbol table:5");
    EXPECT_EQ(c.StringAt(c.StringTable()[2].Offset), "x");

    CoffWriter empty;
    empty.symbols = {{"a_long_symbol_name", 7, 1, 0, 2, {}}};
    std::vector<uint8_t> bytes = empty.Build();
    CoffWriter::Put32(&bytes[empty.stringTableOffset], 4);
    std::ofstream(dir / "e.cof", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    TCoff e;
    e.LoadFromFile(dir / "e.cof");
    EXPECT_EQ(e.StringCount(), 0u);
    EXPECT_EQ(e.SymbolName(e.Symbol(0)), "Wrong reference to symbol table:4");
}

TEST(CoffReader, IndexesOutOfRange) {
    TCoff c;
    c.LoadFromFile(kFixtures / "p14ext.o");
    struct Case {
        std::function<void()> call;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[&] { c.Section(-1); }, "Error: Section #-1 is out of range"},
        {[&] { c.Section(long(c.SectionCount())); },
         "Error: Section #" + std::to_string(c.SectionCount()) + " is out of range"},
        {[&] { c.Symbol(long(c.SymbolCount())); },
         "Error: Symbol entry #" + std::to_string(c.SymbolCount()) + " is out of range"},
    };
    for (const Case& k : cases) {
        try {
            k.call();
            ADD_FAILURE() << k.message;
        } catch (const TCoffError& e) {
            EXPECT_EQ(e.what(), k.message);
        }
    }
}

// The blocks a download takes are what the linker writes to its HEX file:
// code and data it placed in program memory (a PIC18's CONFIG directive
// puts configuration bytes in such sections), never data for RAM; at the
// file's byte addresses, twice the word address where a word takes two.
TEST(CoffReader, CodeBlocksAreWhatTheLinkerPutsInProgramMemory) {
    const struct {
        const char* part;
        uint8_t family;
        uint16_t id;
        uint32_t unit;  // file bytes a COFF address
    } parts[] = {
        {"PIC16F877A", 1, 0x877A, 2}, {"PIC18F452", 3, 0x452F, 1}, {"DSPIC30F4011", 6, 0x4011, 2}};
    for (const auto& p : parts) {
        SCOPED_TRACE(p.part);
        CoffWriter w;
        w.magic = 0x1234;
        w.procType = p.id;
        w.sections = {
            CoffWriter::MakeSection("code", 0x10, 0x1020, {1, 2, 3, 0}),
            CoffWriter::MakeSection("config", 0x300001, 0x1100, {0x22}),
            CoffWriter::MakeSection("idata", 0x60, 0x40, {7, 8}),
            CoffWriter::MakeSection("udata", 0x70, 0x80, {}),
        };
        w.sections[3].noData = true;
        w.sections[3].size = 4;
        qeltest::TempDir dir;
        w.Write(dir / "f.cof");
        TCoff c(WalkOf({MakeDevice(p.part, p.family, p.id)}));
        c.LoadFromFile(dir / "f.cof");
        const auto blocks = coff::CodeBlocks(c);
        ASSERT_EQ(blocks.size(), 2u);
        EXPECT_EQ(blocks[0].Address, 0x10 * p.unit);
        EXPECT_EQ(blocks[0].Data, (std::vector<uint8_t>{1, 2, 3, 0}));
        EXPECT_EQ(blocks[1].Address, 0x300001 * p.unit);
        EXPECT_EQ(blocks[1].Data, (std::vector<uint8_t>{0x22}));
    }
}

// Our own variant: magic 0x1236, the marker symbols, the extended header with
// its list-line and function tables, and the identifier table behind them.
TEST(CoffReader, ReadsTheMakersExtension) {
    CoffWriter w;
    w.magic = 0x1236;
    w.procType = 0x4011;  // a dsPIC: 24-bit words stored as four bytes
    w.sections = {CoffWriter::MakeSection("code", 0x100, 0x20,
                                          {0x00, 0x00, 0x04, 0x00, 0x00, 0x01, 0x02, 0x00})};
    w.symbols = {
        {".zuvptr", 16, -1, 0, 2, {}},
        {".zuvcase", 1, -1, 0, 2, {}},
        {".zuv_short", 16, -1, 0, 2, {}},
        {".zuv_int", 16, -1, 0, 2, {}},
        {".zuv_long", 32, -1, 0, 2, {}},
        {".zuvext", 0, -1, 0, 2, {}},
        {"main", 0x100, 1, 0x20, 2, {CoffWriter::Aux({{4, 8}, {12, 9}})}},
    };
    w.ext =
        CoffWriter::Ext{"prog.lst", {{10, 0x100}, {11, 0x102}}, {{6, 3, 0}, {6, 1, 0}, {6, 7, 1}}};
    w.trailing = {1, 0, 0, 0, 0x42};  // the identifier table: not ours to read
    qeltest::TempDir dir;
    w.Write(dir / "dspic.cof");

    TCoff c(WalkOf({MakeDevice("DSPIC30F4011", 6, 0x4011)}));
    EXPECT_EQ(c.LoadFromFile(dir / "dspic.cof"), w.endOfExt);
    EXPECT_EQ(c.FileHeader().f_magic, 0x1236);
    EXPECT_EQ(c.PartName(), "DSPIC30F4011");
    ASSERT_TRUE(c.HasExtension());
    const coff::TCoffExt& x = *c.Ext();
    EXPECT_EQ(x.PointerSize, 16);
    EXPECT_TRUE(x.CaseSensitive);
    EXPECT_EQ(x.ShortWidth, 16);
    EXPECT_EQ(x.IntWidth, 16);
    EXPECT_EQ(x.LongWidth, 32);
    EXPECT_EQ(x.HeaderOffset, static_cast<int32_t>(w.extOffset));
    EXPECT_EQ(x.ListFileName, "prog.lst");
    ASSERT_EQ(x.ListLineCount(), 2u);
    EXPECT_EQ(x.ListLines[1].l_lstlnno, 11u);
    EXPECT_EQ(x.ListLines[1].l_paddr, 0x102u);
    ASSERT_EQ(x.FunctionInfoCount(), 3u);
    EXPECT_EQ(x.FunctionInfo(2).f_parentfn, 1u);
    EXPECT_THROW(x.FunctionInfo(3), TCoffError);
    try {
        x.FunctionInfo(-1);
    } catch (const TCoffError& e) {
        EXPECT_STREQ(e.what(), "Error: Function entry #-1 is out of range");
    }

    std::string dump = DumpOf(c);
    for (const std::string& line : {
             std::string("Zuv Extended COFF Information:\n===================================\n\n"
                         "Information extracted from the symbol table:\n"),
             "Zuv header offset=0x" + coff::Hex(w.extOffset, 8) +
                 "\nPointer Size=16\n"
                 "Case State=TRUE\nshort Width=16\nint Width=16\nlong Width=32\n\nHeader:\n"
                 "f_magic=0x9179\n",
             std::string("f_nlstlnno=2\n"),
             std::string("List Line Number: l_lstlnno=11, l_paddr=0x00000102\n"),
             std::string("Function[0]: f_symndx=6, f_type=3 [F_ISR], f_parentfn=0\n"
                         "Function[1]: f_symndx=6, f_type=1 [F_INLINEDIN], f_parentfn=0\n"
                         "Function[2]: f_symndx=6, f_type=7, f_parentfn=1\n"),
             std::string("Index[6]= Symbol: n_name=main, n_value=0x00000100, n_scnum=1, "
                         "n_type=0x0020, n_sclass=2, n_numaux=1\n"
                         "Index[7]= Aux Fcn: x_tagndx=0, x_size=8, x_lnnoptr=0, x_endnds=9\n"),
             std::string("Raw Data:\n00000400 00010200 \n\n\n"),
             "Size=" + std::to_string(w.endOfExt + 5) + "\n",
         })
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\nin\n" << dump;
}

TEST(CoffReader, ExtensionWithoutHeaderOrTables) {
    qeltest::TempDir dir;
    CoffWriter noHeader;
    noHeader.symbols = {{".zuv_int", 16, -1, 0, 2, {}}};
    noHeader.Write(dir / "nohdr.cof");
    TCoff a;
    a.LoadFromFile(dir / "nohdr.cof");
    ASSERT_TRUE(a.HasExtension());
    EXPECT_EQ(a.Ext()->HeaderOffset, -1);
    EXPECT_EQ(a.Ext()->PointerSize, -1);
    EXPECT_EQ(a.Ext()->ShortWidth, 1);
    EXPECT_EQ(a.Ext()->IntWidth, 16);
    EXPECT_EQ(a.Ext()->LongWidth, 16);
    std::string dump = DumpOf(a);
    EXPECT_EQ(dump.find("\nHeader:\n"), std::string::npos);
    EXPECT_EQ(dump.find("Pointer Size="), std::string::npos);
    EXPECT_NE(dump.find("Case State=FALSE\n"), std::string::npos);

    CoffWriter flags3;
    flags3.symbols = {{".zuvext", 0, -1, 0, 2, {}}};
    flags3.ext = CoffWriter::Ext{"x.lst", {{1, 2}}, {{0, 1, 0}}, 3};
    std::vector<uint8_t> bytes = flags3.Build();
    CoffWriter::Put32(&bytes[flags3.extOffset + 10], 0xFFFFFFFF);  // counts then don't matter
    CoffWriter::Put32(&bytes[flags3.extOffset + 18], 0xFFFFFFFF);
    std::ofstream(dir / "f3.cof", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    TCoff b;
    EXPECT_EQ(b.LoadFromFile(dir / "f3.cof"), flags3.extOffset + 26u);
    EXPECT_EQ(b.Ext()->ListLineCount(), 0u);
    EXPECT_EQ(b.Ext()->FunctionInfoCount(), 0u);
    EXPECT_EQ(b.Ext()->ListFileName, "");
}

TEST(CoffReader, DumpOfAGputilsObject) {
    TCoff c;
    c.LoadFromFile(kFixtures / "p14main.o");
    std::string dump = DumpOf(c);
    const std::string path = (kFixtures / "p14main.o").string();
    for (const std::string& part : {
             "CoffFile (" + path + "):\n\nFile Header:\nf_magic=4660\nf_nscns=3\n",
             std::string(
                 "f_nsyms=19\nf_opthdr=16\nf_flags=0x0000\n\nOptional Header:\nmagic=22136\n"),
             std::string("Section Header:\ns_name=prog\ns_paddr=0x00000000\ns_vaddr=0x00000000\n"
                         "s_size=0x0000000A\n"),
             std::string("s_nreloc=4\ns_nlnno=5\ns_flags=0x00000020\n\n"),
             std::string("Line Number: l_srcndx=0, l_lnno=11, l_paddr=0x00000000, "
                         "l_flags=0x0000, l_fcnndx=0\n"),
             std::string("Relocation: r_vaddr=0x00000006, r_symndx=8, r_offset=0, r_type=1\n"),
             std::string("Raw Data:\n12308000 800a0020 0028\n\n\n"),
             std::string("Symbol Table:\nIndex[0]= Symbol: n_name=.file, n_value=0x00000000, "
                         "n_scnum=-2, n_type=0x0000, n_sclass=103, n_numaux=1\n"
                         "Index[1]= Aux File: x_offset=4, x_incline=0\n"),
             std::string("Aux Scn: x_scnlen=10, x_nreloc=4, x_nlineno=5\n"),
             std::string("String Table:\nOffset[4]= p14main.asm\n"),
             "\nSize=" + std::to_string(std::filesystem::file_size(kFixtures / "p14main.o")) + "\n",
         })
        EXPECT_NE(dump.find(part), std::string::npos) << part;
    EXPECT_EQ(dump.find("Zuv Extended"), std::string::npos);
}

// The IDE and icd ask only for the target of a .cof file; the device comes
// from the installation's database, devicesp.dat when it is newer.
TEST(CoffReader, TargetNameFromTheInstalledDeviceDatabase) {
    qeltest::TempDir base;
    std::filesystem::create_directories(base / "utils");
    std::filesystem::create_directories(base / "ide");
    std::filesystem::create_directories(base / "dll");
    qeltest::TDbFixture db({"NODEBUG"});
    db.Add(MakeDevice("PIC16F877A", 1, 0x877A));
    db.Add(MakeDevice("PIC18F452", 3, 0x452F));
    db.Save(base / "utils" / "devices.dat");
    pc_dirs::ResetForTest((base / "ide" / "qel").string());

    TCoffBase coff;
    coff.LoadFromFile(kFixtures / "p18.cof");
    EXPECT_TRUE(coff.DeviceFound());
    EXPECT_EQ(coff.PartName(), "PIC18F452");

    qeltest::TDbFixture patch({"NODEBUG"});
    patch.Add(MakeDevice("PIC18F452X", 3, 0x452F));
    patch.Save(base / "utils" / "devicesp.dat");
    std::filesystem::last_write_time(
        base / "utils" / "devicesp.dat",
        std::filesystem::last_write_time(base / "utils" / "devices.dat") + std::chrono::hours(1));
    TCoff newer;
    newer.LoadFromFile(kFixtures / "p18.cof");
    EXPECT_EQ(newer.PartName(), "PIC18F452X");
    pc_dirs::ResetForTest("");
}
