// The COD dump: gpasm's files dumped and compared with gputils' own account
// of them (gpvc), listing and source lines paired with the line table,
// tables gpasm does not write, names and strings that run past their room,
// and damaged files (a looping directory chain, a short file) made by the
// tests' COD writer.
#include "ide/debugger/coddump.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "platform/atomicfile.h"
#include "tests/support/bigfile.h"
#include "tests/support/tempdir.h"
#include "tests/watch/codwriter.h"

namespace fs = std::filesystem;
using qeltest::CodWriter;

namespace {

// Splits only on '\n', so a '\r' before it stays on the line. A final newline adds no empty last
// element, but blank lines inside the text come back as empty strings, and ParseGpvc counts on
// those to tell directories apart.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// std::stoul in base 16 skips leading spaces and stops at the first character that is not a hex
// digit, so "0044," reads as 0x44. Text with no digits throws std::invalid_argument, which fails
// the running test.
uint32_t HexValue(const std::string& s) {
    return static_cast<uint32_t>(std::stoul(s, nullptr, 16));
}

// Holds the whole file in memory as bytes, so the tests can patch it at fixed offsets before
// writing it back.
std::vector<uint8_t> ReadBytes(const fs::path& file) {
    const std::string s = qeltest::ReadText(file);
    return {s.begin(), s.end()};
}

// Runs in a copy of the fixture folder, which is the current folder for the
// dump, so that the bare source names gpasm stored are found.
class CodDump : public ::testing::Test {
 protected:
    // Every fixture is copied before the working folder changes. The dump then runs where the
    // copies lie, and TearDown puts the old folder back.
    void SetUp() override {
        for (const auto& e : fs::directory_iterator(fs::path(QEL_TEST_FIXTURES) / "coddump"))
            fs::copy_file(e.path(), dir_ / e.path().filename().string());
        oldCwd_ = fs::current_path();
        fs::current_path(dir_.Path());
    }
    void TearDown() override { fs::current_path(oldCwd_); }

    // Writes the dump to "<cod>.txt" beside the COD file and returns that text. An empty listing
    // name passes an empty path, so the dump runs without a listing. Tests that run the dump in a
    // child process read the same .txt file afterwards, because this return value stays in the
    // child.
    std::string Dump(const std::string& cod, const std::string& lst = "") {
        const fs::path text = dir_ / (cod + ".txt");
        coddump::DumpCodFile(dir_ / cod, text, lst.empty() ? fs::path() : dir_ / lst);
        return qeltest::ReadText(text);
    }
    // The text of one directory's dump, from its "Directory page #" line.
    static std::string Page(const std::string& dump, int block) {
        // The trailing "\n" keeps block 1 from matching "Directory page #10".
        const std::string mark = "Directory page #" + std::to_string(block) + "\n";
        const size_t start = dump.find(mark);
        if (start == std::string::npos) return "";
        // Pages are split by the three newlines that open the next marker. The substring keeps the
        // first of those three, so a page ends in "\n\n\n" when its own text ends in two newlines.
        // The last page runs to the end of the dump.
        const size_t end = dump.find("\n\n\nDirectory page #", start);
        return dump.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
    }

    // Fresh folder for each test, holding the fixture copies and every dump written.
    qeltest::TempDir dir_;
    // Working folder from before SetUp, put back in TearDown.
    fs::path oldCwd_;
};

// --- gpvc's listing, read back -----------------------------------------------

struct TGpvc {
    // One "Directory block:" of gpvc's listing. high is the high word of the 64k address as a
    // number, fields maps each labelled field to its text, and rom holds the "using ROM" ranges in
    // gpvc's own address units, both ends included.
    struct Dir {
        uint16_t block = 0, high = 0;
        std::map<std::string, std::string> fields;
        std::vector<std::pair<uint32_t, uint32_t>> rom;
    };
    // One row of gpvc's line table, with the source text printed under it. That text stays empty
    // for the first row.
    struct Row {
        uint32_t srcLine = 0, addr = 0;
        uint8_t flags = 0;
        std::string file, text;
    };
    // Directories in the order gpvc lists them. ROM ranges are given to them in that same order.
    std::vector<Dir> dirs;
    std::map<uint32_t, uint16_t> code;  // gpvc's address -> word
    std::map<std::string, std::pair<uint32_t, std::string>> longSymbols;
    std::vector<std::string> files;
    // Line-table rows in file order, compared index by index with our dump's entries.
    std::vector<Row> rows;
};

// Splits on any run of whitespace, so empty columns leave no empty tokens.
std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

// Needs exactly `digits` characters, so a 6-digit address column never matches a 2-digit flags
// column.
bool IsHex(const std::string& s, size_t digits) {
    return s.size() == digits && s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// A row of gpvc's line table: list line, source line, address, flags in
// hexadecimal and as letters, file.
bool IsGpvcRow(const std::string& line) {
    // Six tokens, a leading space, two decimal columns, a 6-digit hex address and 2-digit hex
    // flags. The flag letters in t[4] go unchecked, and the leading-space test is safe because six
    // tokens mean the line is not empty.
    const auto t = Tokens(line);
    return t.size() == 6 && line[0] == ' ' &&
           t[0].find_first_not_of("0123456789") == std::string::npos &&
           t[1].find_first_not_of("0123456789") == std::string::npos && IsHex(t[2], 6) &&
           IsHex(t[3], 2);
}

// step: how far gpvc's addresses go per word (1 where it counts words).
TGpvc ParseGpvc(const fs::path& file, uint32_t step) {
    TGpvc g;
    const auto lines = Lines(qeltest::ReadText(file));
    std::string section;
    size_t romDir = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        const size_t dash = l.find(" - ");
        unsigned start = 0, end = 0;
        if (l.rfind("Directory block:", 0) == 0) {
            g.dirs.push_back({});
            // "Directory block:" is 16 characters long. The rest is the block number, and its
            // leading spaces are skipped by stoul.
            g.dirs.back().block = static_cast<uint16_t>(HexValue(l.substr(16)));
        } else if (!l.empty() && l.back() == ':' && l[0] != ' ') {
            section = l;
        } else if (dash != std::string::npos && !g.dirs.empty() &&
                   l.substr(0, dash).find_first_not_of("0123456789abcdef,") == std::string::npos) {
            const size_t colon = l.find(':', dash);
            // The label runs from after " - " to the next colon, and the value starts at the first
            // non-space after that colon. A field with no value is stored as an empty string.
            const std::string label = l.substr(dash + 3, colon - dash - 3);
            const size_t value = l.find_first_not_of(' ', colon + 1);
            g.dirs.back().fields[label] = value == std::string::npos ? "" : l.substr(value);
            if (label == "High word of 64k address")
                g.dirs.back().high = static_cast<uint16_t>(HexValue(g.dirs.back().fields[label]));
        } else if (std::sscanf(l.c_str(), "using ROM %x to %x", &start, &end) == 2) {
            // Each directory's ranges, a blank line between directories.
            g.dirs.at(romDir).rom.push_back({start, end});
            // A blank line after a range closes the current directory's group. The next "using
            // ROM" line then belongs to the following directory, and .at throws if the groups
            // outnumber the directories.
            if (i + 1 < lines.size() && lines[i + 1].empty()) ++romDir;
        } else if (l.size() > 8 && IsHex(l.substr(0, 6), 6) && l.substr(6, 3) == ":  ") {
            uint32_t a = HexValue(l.substr(0, 6));
            for (const std::string& w : Tokens(l.substr(9))) {
                g.code[a] = static_cast<uint16_t>(HexValue(w));
                a += step;
            }
        } else if (section == "Long Symbol Table Information:" &&
                   l.find(", type = ") != std::string::npos) {
            // t[2] is the value with a trailing comma, which HexValue stops at. t[5] is the type
            // word that the comparison maps to our type names.
            const auto t = Tokens(l);  // name = value, type = kind
            g.longSymbols[t.at(0)] = {HexValue(t.at(2)), t.at(5)};
        } else if (section == "Source File Information:" && !l.empty() && l[0] != '-') {
            // Every non-blank line in this section that is not a rule of dashes names one source
            // file. The position of the name in this list is the file number that line-table rows
            // refer to.
            g.files.push_back(l);
        } else if (IsGpvcRow(l)) {
            const auto t = Tokens(l);
            // t[0], gpvc's list line, is not kept. Entries are matched to rows by position, and
            // their list numbers are checked separately.
            TGpvc::Row r{static_cast<uint32_t>(std::stoul(t[1])), HexValue(t[2]),
                         static_cast<uint8_t>(HexValue(t[3])), t[5], ""};
            // The source line follows each row but the first.
            if (i + 1 < lines.size() && !IsGpvcRow(lines[i + 1]) && !g.rows.empty())
                r.text = lines[++i];
            g.rows.push_back(r);
        }
    }
    return g;
}

// --- our dump, read back -----------------------------------------------------

struct TOurs {
    // One line-table entry of our dump, gathered from its Code Address, List File and Source file
    // lines.
    struct Entry {
        uint16_t addr = 0;
        uint8_t flags = 0;
        uint32_t list = 0;
        std::string listText;
        uint32_t file = 0, line = 0;
        std::string sourceText;
    };
    // Header lines up to and including the colon, mapped to what follows from column 14.
    std::map<std::string, std::string> header;
    std::vector<std::pair<uint16_t, uint16_t>> map;
    // Keys carry the directory's high word, for example 0x300000 for p18's second page, so the map
    // compares directly with addresses built from gpvc's output.
    std::map<uint32_t, uint16_t> code;  // byte address with the high word -> word
    // Status ("Found" or "Not Found") and name of each entry of the source file name table, in
    // table order.
    std::vector<std::pair<std::string, std::string>> names;  // status, name
    std::map<std::string, std::pair<uint16_t, std::string>> longSymbols;
    std::vector<Entry> entries;
};

// Word b in kNames stands for bit b, so "DEFINITION SOURCE_LINE" gives 0x10 | 0x80 = 0x90, the
// same byte gpvc prints in hex. Unknown words are ignored.
uint8_t FlagBits(const std::string& names) {
    static const char* const kNames[] = {
        "ASSERT",     "NO_CODE",         "NO_LIST_LINE",   "CONSTANTS_IN_CODE",
        "DEFINITION", "INTERRUPT_START", "FUNCTION_START", "SOURCE_LINE"};
    uint8_t bits = 0;
    std::istringstream in(names);
    for (std::string n; in >> n;)
        for (int b = 0; b < 8; ++b)
            if (n == kNames[b]) bits = static_cast<uint8_t>(bits | (1 << b));
    return bits;
}

// What follows prefix on a line that starts with it.
bool After(const std::string& line, const std::string& prefix, std::string& rest) {
    // rfind from position 0 only matches at the start, so this is a prefix test.
    if (line.rfind(prefix, 0) != 0) return false;
    rest = line.substr(prefix.size());
    return true;
}

// Reads one page of the dump. Sections are chosen by exact title lines, and the rows inside each
// section are recognized by fixed columns. The List File and Source file lines fill in the entry
// opened by the Code Address line before them, so they must follow one.
TOurs ParseOurs(const std::string& page) {
    TOurs o;
    std::string section, rest;
    for (const std::string& l : Lines(page)) {
        // Blank lines and the dash rules under titles carry nothing to parse.
        if (l.empty() || l.find_first_not_of('-') == std::string::npos) continue;
        const auto t = Tokens(l);
        if (l == "Memory Map" || l == "Code Table" || l == "Source File Name Table" ||
            l == "Long Symbol Table" || l == "Source/Listing File Information Table") {
            section = l;
        } else if (section.empty() && l.rfind("Directory page #", 0) != 0) {
            // The key runs through the first colon, and the value starts at column 14 where the
            // labels' padding ends. For example, "Processor:    PPPPPPPP" gives "Processor:" and
            // "PPPPPPPP". "Date/Time:" is shorter, so its value keeps leading spaces, and the test
            // compares only its end.
            o.header[l.substr(0, l.find(':') + 1)] = l.size() > 14 ? l.substr(14) : "";
        } else if (section == "Memory Map" && t.size() == 3 && IsHex(t[1], 4)) {
            o.map.push_back(
                {static_cast<uint16_t>(HexValue(t[1])), static_cast<uint16_t>(HexValue(t[2]))});
        } else if (section == "Code Table" && l.size() > 8 && l[6] == ':') {
            uint32_t a = HexValue(l.substr(0, 6));
            for (const std::string& w : Tokens(l.substr(7)))
                if (w != "----")
                    o.code[a] = static_cast<uint16_t>(HexValue(w)), a += 2;
                else
                    a += 2;
        } else if (section == "Source File Name Table" && l.find("Found  ") != std::string::npos) {
            // Column 6 holds the 10-character status, right-aligned, and the name starts at column
            // 18. For example, in "   0:      Found  p14.asm" the status is "Found" and the name
            // is "p14.asm".
            const std::string status = l.substr(6, 10);
            o.names.push_back({status.substr(status.find_first_not_of(' ')), l.substr(18)});
        } else if (section == "Long Symbol Table" && l.size() > 29 && l[4] == ':') {
            // Fixed columns as in "  14:   ROM(46)    0044      wait": the type is in columns 6–14
            // with its padding trimmed, the 4-digit value starts at 19, and the name starts at 29.
            const std::string type = l.substr(6, 9);
            o.longSymbols[l.substr(29)] = {static_cast<uint16_t>(HexValue(l.substr(19, 4))),
                                           type.substr(type.find_first_not_of(' '))};
        } else if (After(l, "Code Address: ", rest)) {
            TOurs::Entry e;
            e.addr = static_cast<uint16_t>(HexValue(rest.substr(0, 4)));
            // "0000 Flags: " is 12 characters, so from index 11 on only flag words, and one space
            // before them, remain.
            e.flags = FlagBits(rest.substr(11));
            o.entries.push_back(e);
        } else if (After(l, "List File:   ", rest)) {
            // stoul reads the leading list number. The text is everything after "> ", which may be
            // empty.
            o.entries.back().list = static_cast<uint32_t>(std::stoul(rest));
            o.entries.back().listText = l.substr(l.find("> ") + 2);
        } else if (After(l, "Source file: ", rest)) {
            o.entries.back().file = static_cast<uint32_t>(std::stoul(rest));
            o.entries.back().line =
                static_cast<uint32_t>(std::stoul(rest.substr(rest.find(':') + 1)));
            o.entries.back().sourceText = l.substr(l.find("> ") + 2);
        }
    }
    return o;
}

// p14 has one directory and p18 has two. For each, the page list, header, map, code and the tables
// of the first directory are compared with gpvc's account of the same file.
TEST_F(CodDump, GpasmFilesDumpAsGputilsListsThem) {
    // gpvc counts 14-bit addresses in words; the file (and our dump) in bytes.
    const struct {
        const char* name;
        uint32_t bytesPerAddress;
        size_t directories;
    } files[] = {{"p14", 2, 1}, {"p18", 1, 2}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::string cod = std::string(f.name) + ".cod";
        const std::string dump = Dump(cod, std::string(f.name) + ".lst");
        // gpvc steps 2/bytesPerAddress per word: 1 for p14, whose addresses are words, and 2 for
        // p18, whose addresses are bytes.
        const TGpvc g = ParseGpvc(dir_ / (cod + ".gpvc"), 2 / f.bytesPerAddress);
        ASSERT_EQ(g.dirs.size(), f.directories);

        std::string list = "\n\nDirectory page list:\n";
        for (const auto& d : g.dirs) {
            char high[8];
            // The block number is right-aligned in 4 columns, so block 0 with high word 0 gives "
            // Block   0 Range: 000000 to 00FFFF".
            std::snprintf(high, sizeof high, "%02X", d.high);
            list += "   Block" + std::string(4 - std::to_string(d.block).size(), ' ') +
                    std::to_string(d.block) + " Range: " + high + "0000 to " + high + "FFFF\n";
        }
        EXPECT_EQ(dump.substr(0, list.size()), list);

        for (const auto& d : g.dirs) {
            SCOPED_TRACE("directory " + std::to_string(d.block));
            const std::string page = Page(dump, d.block);
            ASSERT_FALSE(page.empty()) << dump;
            const TOurs o = ParseOurs(page);
            const auto field = [&](const char* k) { return d.fields.at(k); };
            EXPECT_EQ(o.header.at("Source path:"), field("Source file"));
            EXPECT_EQ(o.header.at("Compiler:"),
                      field("Compiler") + "  " + field("Compiler version") + "  " +
                          field("Notice") + "  COD type=" + field("COD file version"));
            EXPECT_EQ(o.header.at("Processor:"), field("Processor"));
            char base[16];
            std::snprintf(base, sizeof base, "%04X0000", d.high);
            EXPECT_EQ(o.header.at("Address base:"), base);
            // gpasm leaves the date's length byte 0, so only the time shows.
            const std::string time = o.header.at("Date/Time:");
            // gpvc's "HH:MM" is turned into numbers, and the dump prints them without leading
            // zeros. "09:05" must therefore end our Date/Time text as "9:5".
            const int h = std::stoi(field("Time").substr(0, 2)),
                      m = std::stoi(field("Time").substr(3));
            EXPECT_EQ(
                time.substr(time.size() - std::to_string(h).size() - 1 - std::to_string(m).size()),
                std::to_string(h) + ":" + std::to_string(m));

            // The memory map's ranges, and exactly their words in the code table.
            ASSERT_EQ(o.map.size(), d.rom.size());
            std::map<uint32_t, uint16_t> expected;
            for (size_t i = 0; i < d.rom.size(); ++i) {
                // A range in gpvc's units becomes bytes, with the end including the whole last
                // word. A p14 range 0x0000–0x007F in words is bytes 0x0000–0x00FF, and a p18 range
                // keeps its numbers.
                const uint32_t start = (d.rom[i].first & 0xFFFF) * f.bytesPerAddress;
                const uint32_t end = ((d.rom[i].second & 0xFFFF) + 1) * f.bytesPerAddress - 1;
                EXPECT_EQ(o.map[i].first, start) << "entry " << i;
                EXPECT_EQ(o.map[i].second, end) << "entry " << i;
                for (uint32_t a = start; a <= end; a += 2) {
                    const uint32_t full = (uint32_t(d.high) << 16) | a;
                    // The byte address, with the high word, is divided back into gpvc's units. For
                    // p14, byte 0x10 is gpvc word 8. .at throws if gpvc listed no word there.
                    expected[full] = g.code.at(full / f.bytesPerAddress);
                }
            }
            EXPECT_EQ(o.code, expected);

            // Directories after the first carry only a map and code in these fixtures, so their
            // other tables must be empty.
            if (d.block != 0) {
                EXPECT_TRUE(o.names.empty() && o.longSymbols.empty() && o.entries.empty());
                continue;
            }
            ASSERT_EQ(o.names.size(), g.files.size());
            for (size_t i = 0; i < g.files.size(); ++i) {
                // The sources were copied into the working folder, so every name gpasm stored is
                // found.
                EXPECT_EQ(o.names[i].first, "Found");
                EXPECT_EQ(o.names[i].second, g.files[i]);
            }
            ASSERT_EQ(o.longSymbols.size(), g.longSymbols.size());
            // The long-symbol types gpvc names, written as our dump shows them.
            const std::map<std::string, std::string> typeNames = {{"constant", "(47)"},
                                                                  {"address", "ROM(46)"}};
            for (const auto& [name, value] : g.longSymbols) {
                ASSERT_TRUE(o.longSymbols.count(name)) << name;
                // Only the low 16 bits of gpvc's value are compared, since our column shows four
                // hex digits.
                EXPECT_EQ(o.longSymbols.at(name).first, value.first & 0xFFFF) << name;
                EXPECT_EQ(o.longSymbols.at(name).second, typeNames.at(value.second)) << name;
            }

            // gpasm's first entry (flags FF) stands where our compilers put
            // the header entry, and gpvc leaves it out as well; the rest of
            // the block is empty entries.
            ASSERT_EQ(o.entries.size(), 84u);
            for (size_t i = 0; i < o.entries.size(); ++i) {
                const auto& e = o.entries[i];
                // List numbers count every entry from 1, including those gpvc does not list.
                EXPECT_EQ(e.list, i + 1) << "entry " << i;
                // Entries after gpvc's last row are unused slots of the block and must read as
                // zeros.
                if (i >= g.rows.size()) {
                    EXPECT_TRUE(e.addr == 0 && e.flags == 0 && e.file == 0 && e.line == 0 &&
                                e.sourceText.empty())
                        << "entry " << i;
                    continue;
                }
                const auto& r = g.rows[i];
                EXPECT_EQ(e.addr, r.addr) << "entry " << i;
                EXPECT_EQ(e.flags, r.flags) << "entry " << i;
                EXPECT_EQ(e.line, r.srcLine) << "entry " << i;
                // The entry holds a file number. It is turned into a name through the name table
                // and compared with gpvc's file column.
                EXPECT_EQ(o.names.at(e.file).second, r.file) << "entry " << i;
                // gpvc prints no text under its first row.
                if (i > 0) {
                    EXPECT_EQ(e.sourceText, r.text) << "entry " << i;
                }
            }
        }
    }
}

TEST_F(CodDump, ADirectoryWithoutTablesSaysSoInEverySection) {
    // In p18's second directory only the memory map and code are named. Every other section prints
    // its own "does not exist" line, and the map's end of 000D covers 7 words, so the eighth slot
    // of the code row shows "----".
    const std::string page = Page(Dump("p18.cod", "p18.lst"), 1);
    EXPECT_EQ(page,
              "Directory page #1\n"
              "\n"
              "Source path:  \n"
              "Date/Time:      0:0\n"
              "Compiler:           COD type=1\n"
              "Address base: 00300000\n"
              "Processor:    \n"
              "\n\n"
              "Memory Map\n----------\n"
              "         Start     End\n"
              "   0:     0000    000D\n"
              "\n\n"
              "Code Table\n-------------------\n"
              "300000: 2200 0E0F 0100 0085 C00F E00F 400F ---- \n"
              "\n\n"
              "Source File Name Table\n----------------------\n"
              "\nSource name table does not exist\n"
              "\n\n"
              "Symbol Table Information\n------------------------\n"
              "\nSymbol table does not exist\n"
              "\n\n"
              "Long Symbol Table\n------------------\n"
              "\nLong symbol table does not exist\n"
              "\n\n"
              "Local Symbol Table\n------------------\n"
              "\nLocal symbol table does not exist\n"
              "\n\n"
              "Debug Message Table\n-------------------\n"
              " Debug message table does not exist\n"
              "\n\n"
              "Source/Listing File Information Table\n-------------------------------------\n"
              "\nSource/listing file table does not exist\n"
              "\n\n");
}

// The block a directory field of p14.cod names.
uint16_t Field(const std::vector<uint8_t>& cod, size_t off) {
    // Reads a little-endian 16-bit field from the first block, where the directory lies. In these
    // tests the field names a table's block.
    return static_cast<uint16_t>(cod[off] | (cod[off + 1] << 8));
}

// Appends a block and returns its number.
uint16_t AppendBlock(std::vector<uint8_t>& cod, const std::vector<uint8_t>& content) {
    // The new block's number is the current size in blocks. content goes to the start of the new
    // block, and the rest of the block stays zero.
    const auto n = static_cast<uint16_t>(cod.size() / CodWriter::kBlock);
    cod.resize(cod.size() + CodWriter::kBlock, 0);
    std::copy(content.begin(), content.end(), cod.end() - CodWriter::kBlock);
    return n;
}

// Sets a table's first and last block fields to the same block, so the table spans just that one
// block.
void PointTable(std::vector<uint8_t>& cod, size_t firstField, uint16_t block) {
    CodWriter::Put16(&cod[firstField], block);
    CodWriter::Put16(&cod[firstField + 2], block);
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(CodDump, ListingAndSourceLinesPairWithTheLineTable) {
    auto cod = ReadBytes(dir_ / "p14.cod");
    // Line-table entries are 6 bytes each. Byte 4 of the header entry is set to 6, and byte 1 of
    // entry 5 gets bit 2, the NO_LIST_LINE bit in FlagBits' order.
    uint8_t* lines = &cod[Field(cod, 434) * CodWriter::kBlock];
    // The header entry says how many lines the listing's own header takes;
    // source line 5 is marked as not listed.
    lines[4] = 6;
    lines[5 * 6 + 1] |= 4;
    CodWriter::WriteBytes(dir_ / "p14.cod", cod);
    // A source line longer than the dump shows.
    auto source = Lines(qeltest::ReadText(dir_ / "p14.asm"));
    // 200 characters, of which the dump shows 150. The file is written back with CRLF, and the
    // expected source texts contain no '\r'.
    source[1] = std::string(200, 'x');
    std::string text;
    for (const auto& l : source) text += l + "\r\n";
    qeltest::WriteText(dir_ / "p14.asm", text);
    const auto listing = Lines(qeltest::ReadText(dir_ / "p14.lst"));

    const std::string dump = Dump("p14.cod", "p14.lst");
    // With 6 header lines, list line n shows 1-based listing line n+6, which is index n+5. List 2
    // therefore shows listing[7], 5 shows listing[10], and 11 shows listing[16].
    EXPECT_TRUE(Contains(dump,
                         "Code Address: 0000 Flags: DEFINITION SOURCE_LINE \n"
                         "List File:   2       > " +
                             listing[7] +
                             "\n"
                             "Source file: 0:2     > " +
                             std::string(150, 'x') + "\n\n"))
        << dump;
    // The unlisted entry keeps its list number 4 but shows no listing text. The next entry still
    // counts on as 5.
    EXPECT_TRUE(Contains(dump,
                         "Code Address: 0000 Flags: NO_LIST_LINE DEFINITION SOURCE_LINE \n"
                         "List File:   4       > \n"
                         "Source file: 0:5     > flags   equ     0x21\n\n"
                         "Code Address: 0000 Flags: DEFINITION SOURCE_LINE \n"
                         "List File:   5       > " +
                             listing[10] +
                             "\n"
                             "Source file: 0:6     >         org     0\n\n"))
        << dump;
    EXPECT_TRUE(Contains(dump,
                         "Code Address: 0040 Flags: SOURCE_LINE \n"
                         "List File:   11      > " +
                             listing[16] +
                             "\n"
                             "Source file: 0:12    > start:  clrf    count\n\n"))
        << dump;
    // Checks that the listing indexes above point at the lines meant, so a different fixture
    // listing fails here rather than in a misleading comparison.
    EXPECT_TRUE(Contains(listing[7], "00002 ;") && Contains(listing[10], "00005 flags") &&
                Contains(listing[16], "00011         org     0x40"))
        << "the listing lines are not the ones meant";

    // Without the listing the list texts stay empty; the count goes on.
    const std::string bare = Dump("p14.cod", "nolisting.lst");
    // nolisting.lst does not exist in the fixtures.
    EXPECT_TRUE(Contains(bare, "List File:   11      > \nSource file: 0:12    > start:")) << bare;
}

TEST_F(CodDump, SourceNamesWhoseFolderIsGoneAreLookedUpByTheirBareName) {
    auto cod = ReadBytes(dir_ / "p14.cod");
    // The name block is cleared and rebuilt with 64-byte entries, each a length byte followed by
    // the name.
    uint8_t* names = &cod[Field(cod, 430) * CodWriter::kBlock];
    std::fill(names, names + CodWriter::kBlock, 0);
    const std::string here = (dir_ / "p14.asm").string();
    const struct {
        std::string stored, shown;
    } cases[] = {
        {"/gone/folder/p14.asm", "     Found  p14.asm"},
        {"C:\\old\\proj\\p14.asm", "     Found  p14.asm"},
        {here, "     Found  " + here},
        {"/gone/missing.c", " Not Found  missing.c"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        names[i * 64] = static_cast<uint8_t>(cases[i].stored.size());
        std::copy(cases[i].stored.begin(), cases[i].stored.end(), names + i * 64 + 1);
    }
    CodWriter::WriteBytes(dir_ / "p14.cod", cod);
    const std::string dump = Dump("p14.cod");
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(Contains(dump, "\n   " + std::to_string(i) + ": " + cases[i].shown + "\n"))
            << cases[i].stored << "\n"
            << dump;
    // Source file 0 is stored as "/gone/folder/p14.asm", yet its text appears, so it was read from
    // the bare name found.
    EXPECT_TRUE(Contains(dump, "Source file: 0:9     > isr:    clrf    flags\n"))
        << "the source is read under the name found";
}

TEST_F(CodDump, TablesGpasmDoesNotWriteAreListedFromTheirOwnBlocks) {
    auto cod = ReadBytes(dir_ / "p14.cod");
    // Short symbols take 16-byte entries: a length byte, 12 name bytes, the type at byte 13 and a
    // little-endian value at 14.
    std::vector<uint8_t> symbols(CodWriter::kBlock, 0);
    const struct {
        std::string name;
        uint8_t length, type;
        uint16_t value;
    } shortSymbols[] = {
        {"counter", 7, 4, 0x0020},
        {"a_very_long_name_of_thirty_ch", 29, 2, 0x1234},  // cut to the 12 the entry holds
        {"bit3", 4, 148, 0x0005},
        {"f", 1, 255, 0x0030},
    };
    for (size_t i = 0; i < std::size(shortSymbols); ++i) {
        uint8_t* e = &symbols[i * 16];
        e[0] = shortSymbols[i].length;
        std::copy_n(shortSymbols[i].name.begin(), std::min<size_t>(12, shortSymbols[i].name.size()),
                    e + 1);
        e[13] = shortSymbols[i].type;
        CodWriter::Put16(e + 14, shortSymbols[i].value);
    }
    // Offset 426 holds the short symbol table's block fields, pointed here at the appended block.
    PointTable(cod, 426, AppendBlock(cod, symbols));
    // Locals: name, type, big-endian value; "__LOCAL" with a ROM range.
    std::vector<uint8_t> locals = {1, 'i', 5, 0x01, 0x02};
    const std::string local = "__LOCAL";
    locals.push_back(7);
    locals.insert(locals.end(), local.begin(), local.end());
    for (uint8_t b : {0x40, 0, 0, 0, 0x46, 0, 0, 0}) locals.push_back(b);
    locals.insert(locals.end(), {1, 'j', 3, 0xFF, 0xFE});
    PointTable(cod, 447, AppendBlock(cod, locals));
    CodWriter::WriteBytes(dir_ / "p14.cod", cod);

    const std::string dump = Dump("p14.cod");
    // The second name's length byte says 29, but only the 12 bytes the entry holds are shown.
    EXPECT_TRUE(Contains(dump,
                         "Symbol Table Information\n------------------------\n"
                         " Sym#      Type   Value      Symbol Name\n"
                         "   0:   BYTE(4)    0020      counter\n"
                         "   1:  SBYTE(2)    1234      a_very_long_\n"
                         "   2: BIT 3(148)    0005      bit3\n"
                         "   3: FLOAT(255)    0030      f\n\n\n"))
        << dump;
    EXPECT_TRUE(Contains(dump,
                         "Local Symbol Table\n------------------\n"
                         " Sym#      Type   Value      Symbol Name\n"
                         "   0:   WORD(5)    0102      i\n"
                         "   1: <<< ROM Range 000040 to 000046 >>>\n"
                         "   2:  SWORD(3)    FFFE      j\n\n\n"))
        << dump;
    // The appended blocks leave gpasm's own long-symbol table as it was.
    EXPECT_TRUE(Contains(dump, "  14:   ROM(46)    0044      wait\n\n\n"))
        << "the long symbols stay gpasm's";
}

TEST_F(CodDump, StringsThatRunPastTheirFieldOrBlockAreCut) {
    auto cod = ReadBytes(dir_ / "p14.cod");
    // Header strings whose length bytes claim 255 characters.
    const struct {
        size_t offset, room;
        char fill;
    } fields[] = {{256, 63, 'S'}, {330, 19, 'V'}, {350, 11, 'C'}, {362, 63, 'N'}, {453, 8, 'P'}};
    for (const auto& f : fields) {
        cod[f.offset] = 255;
        std::fill_n(cod.begin() + static_cast<long>(f.offset) + 1, f.room, f.fill);
    }
    // A file name longer than its 64-byte entry.
    uint8_t* names = &cod[Field(cod, 430) * CodWriter::kBlock];
    // The length byte claims 200 characters, but only the 63 that fit in the 64-byte entry are
    // shown. No such file exists, so it reads "Not Found".
    names[0] = 200;
    std::fill_n(names + 1, 63, 'F');
    // Long symbols: two that fill most of the block, a third that would run
    // past its end.
    std::vector<uint8_t> longs;
    // Each entry has a length byte, 200 name bytes, a type byte of 46 and four value bytes shown
    // as 1234, 207 bytes in all. Two entries take 414 bytes.
    for (char c : {'A', 'B'}) {
        longs.push_back(200);
        longs.insert(longs.end(), 200, static_cast<uint8_t>(c));
        longs.insert(longs.end(), {46, 0, 0, 0, 0x12, 0x34});
    }
    // The third entry's 100 claimed characters do not fit in what is left of the block, so it must
    // be left out, and no run of 'X' may appear.
    longs.push_back(100);
    longs.insert(longs.end(), CodWriter::kBlock - longs.size(), 'X');
    PointTable(cod, 462, AppendBlock(cod, longs));
    CodWriter::WriteBytes(dir_ / "p14.cod", cod);

    const std::string dump = Dump("p14.cod");
    EXPECT_TRUE(Contains(dump, "Source path:  " + std::string(63, 'S') + "\n")) << dump;
    EXPECT_TRUE(Contains(dump, "Compiler:     " + std::string(11, 'C') + "  " +
                                   std::string(19, 'V') + "  " + std::string(63, 'N') +
                                   "  COD type=1\n"))
        << dump;
    EXPECT_TRUE(Contains(dump, "Processor:    PPPPPPPP\n")) << dump;
    EXPECT_TRUE(Contains(dump, "   0:  Not Found  " + std::string(63, 'F') + "\n")) << dump;
    EXPECT_TRUE(Contains(dump,
                         " Sym#      Type   Value      Symbol Name\n"
                         "   0:   ROM(46)    1234      " +
                             std::string(200, 'A') +
                             "\n"
                             "   1:   ROM(46)    1234      " +
                             std::string(200, 'B') + "\n\n\n"))
        << dump;
    EXPECT_FALSE(Contains(dump, "XXX"));
}

// Runs fn in a child process and fails when it does not end within the
// deadline (a dump that loops would otherwise hang the test).
void RunWithDeadline(const std::function<void()>& fn, std::chrono::seconds deadline) {
    // The child runs fn and leaves through _exit, with 2 if fn threw and 0 otherwise. It skips the
    // parent's test teardown, and its own failures reach the parent only through that status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            fn();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    const auto until = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    // Polls every 10 ms without blocking. At the deadline the child is killed and reaped, so no
    // zombie is left, and the test fails.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "the dump did not end within " << deadline.count() << " s";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the dump failed: " << status;
}

TEST_F(CodDump, ADirectoryChainThatComesBackEndsAtTheDirectoryVisitedAgain) {
    CodWriter w;
    // Three directories with high words 0, 1 and 2.
    for (uint16_t high : {0, 1, 2}) w.dirs.push_back({{}, high, {}, {}});
    w.lastNext = 1;  // the third directory points back to the second
    w.Write(dir_ / "loop.cod");
    RunWithDeadline([&] { Dump("loop.cod"); }, std::chrono::seconds(5));
    const std::string dump = qeltest::ReadText(dir_ / "loop.cod.txt");
    // The page list names each of the three blocks once. The chain stops at the repeat instead of
    // listing block 1 again.
    EXPECT_EQ(dump.substr(0, dump.find("\n\n\nDirectory page #0")),
              "\n\nDirectory page list:\n"
              "   Block   0 Range: 000000 to 00FFFF\n"
              "   Block   1 Range: 010000 to 01FFFF\n"
              "   Block   2 Range: 020000 to 02FFFF");
    for (int block : {0, 1, 2}) EXPECT_FALSE(Page(dump, block).empty()) << block;
    EXPECT_EQ(dump.find("Directory page #1"), dump.rfind("Directory page #1")) << "dumped twice";
}

TEST_F(CodDump, AShortFileReportsTheBlocksItLacksAndGoesOn) {
    CodWriter w;
    CodWriter::Directory d;
    // Entry 0 is the header. Entry i has flags 0x80 (SOURCE_LINE), list number i and address i*2.
    // With 85 entries per block, entries 85–99 lie in the second line block.
    d.lines.push_back({0, 0, 0, 0});
    for (uint16_t i = 1; i < 100; ++i)
        d.lines.push_back({0, 0x80, i, static_cast<uint16_t>(i * 2)});
    w.dirs.push_back(d);
    w.lastNext = 9;    // past the end of the file
    w.truncate = 300;  // the second line block is cut short
    w.Write(dir_ / "short.cod");
    RunWithDeadline([&] { Dump("short.cod"); }, std::chrono::seconds(5));
    const std::string dump = qeltest::ReadText(dir_ / "short.cod.txt");
    // Block 9 is past the end, so an error is reported. It still gets a line in the page list,
    // with a default range.
    EXPECT_TRUE(Contains(dump,
                         "   Block   0 Range: 000000 to 00FFFF\n"
                         "**** Error reading block 9\n"
                         "   Block   9 Range: 000000 to 00FFFF\n\n\n"))
        << dump;
    const std::string first = Page(dump, 0);
    const size_t error = first.find("**** Error reading block 2\n");
    ASSERT_NE(error, std::string::npos) << first;
    // The entries before the cut are read from the file; the dump goes on to
    // the end of the table and closes the section.
    EXPECT_TRUE(Contains(first.substr(error),
                         "Code Address: 00AA Flags: SOURCE_LINE \n"
                         "List File:   85      > \n"
                         "Source file: 0:85    > \n"))
        << first;
    EXPECT_EQ(first.substr(first.size() - 3), "\n\n\n");
    EXPECT_FALSE(Page(dump, 9).empty()) << "the missing directory keeps its page";
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The blocks after the end of the file all read as the one before: a table
// whose last block lies far past the end is dumped up to the first block it
// lacks, not once more for every block number up to its last.
TEST_F(CodDump, ATableRunningPastTheEndStopsAtTheFirstBlockItLacks) {
    CodWriter w;
    CodWriter::Directory d;
    d.lines = {{0, 0, 0, 0}, {0, 0x80, 1, 0x10}};
    w.dirs.push_back(d);
    std::vector<uint8_t> bytes = w.Build();
    // Offset 436 is the line table's last-block field, set here to the largest block number.
    CodWriter::Put16(&bytes[436], 0xFFFF);  // last line-table block
    CodWriter::WriteBytes(dir_ / "far.cod", bytes);
    RunWithDeadline([&] { Dump("far.cod"); }, std::chrono::seconds(5));
    const std::string page = Page(qeltest::ReadText(dir_ / "far.cod.txt"), 0);
    // Exactly one error, at block 2, the first block after the file's end. Block numbers up to
    // 0xFFFF are not each reported.
    EXPECT_EQ(Count(page, "**** Error reading block"), 1u) << page;
    EXPECT_TRUE(Contains(page, "**** Error reading block 2\n")) << page;
    EXPECT_EQ(page.substr(page.size() - 3), "\n\n\n");
}

// Every directory dumps every table it names, also one another directory
// names too: each with its own high address.
TEST_F(CodDump, ATableTwoDirectoriesShareIsDumpedOnceForEach) {
    CodWriter w;
    CodWriter::Directory d;
    d.lines = {{0, 0, 0, 0}, {0, 0x80, 1, 0x10}, {0, 0x80, 2, 0x12}};
    w.dirs.push_back(d);
    w.dirs.push_back({{}, 1, {}, {}});
    std::vector<uint8_t> bytes = w.Build();
    // Bytes 441–442 hold the first directory's link to the next, which gives the second
    // directory's block. It is multiplied by 512 to give its byte offset.
    const size_t second = (bytes[441] | bytes[442] << 8) * size_t{512};
    // Copies the first-block and last-block fields, 434–437, so both directories name the same
    // line table.
    std::copy_n(&bytes[434], 4, &bytes[second + 434]);  // the first one's line table
    CodWriter::WriteBytes(dir_ / "shared.cod", bytes);
    RunWithDeadline([&] { Dump("shared.cod"); }, std::chrono::seconds(5));
    const std::string dump = qeltest::ReadText(dir_ / "shared.cod.txt");
    EXPECT_EQ(Count(dump, "**** Error reading block"), 0u) << dump;
    const std::string pages[] = {Page(dump, 0), Page(dump, static_cast<int>(second / 512))};
    for (const std::string& page : pages) {
        // One block of 85 entries, the first of them the header.
        EXPECT_EQ(Count(page, "Code Address: "), 84u) << page;
        EXPECT_TRUE(Contains(page, "Code Address: 0012 Flags: SOURCE_LINE \n")) << page;
    }
    // The same table is shown under each directory's own high word: 0 gives 00000000 and 1 gives
    // 00010000.
    EXPECT_TRUE(Contains(pages[0], "Address base: 00000000\n")) << pages[0];
    EXPECT_TRUE(Contains(pages[1], "Address base: 00010000\n")) << pages[1];
}

// A directory chain that comes back to a directory of its own ends there,
// however the directories share their tables.
TEST_F(CodDump, ALoopingChainOfDirectoriesThatShareATableEndsAtTheFirstRepeat) {
    CodWriter w;
    CodWriter::Directory d;
    d.lines = {{0, 0, 0, 0}, {0, 0x80, 1, 0x10}};
    w.dirs.push_back(d);
    w.dirs.push_back({{}, 1, {}, {}});
    std::vector<uint8_t> bytes = w.Build();
    const size_t second = (bytes[441] | bytes[442] << 8) * size_t{512};
    std::copy_n(&bytes[434], 4, &bytes[second + 434]);
    // The second directory's link is set to its own block, which closes the chain on itself.
    std::copy_n(&bytes[441], 2, &bytes[second + 441]);  // the second points at itself
    CodWriter::WriteBytes(dir_ / "sharedloop.cod", bytes);
    RunWithDeadline([&] { Dump("sharedloop.cod"); }, std::chrono::seconds(5));
    const std::string dump = qeltest::ReadText(dir_ / "sharedloop.cod.txt");
    // Each directory is dumped once, and the shared entry at 0x0010 appears once under each.
    EXPECT_EQ(Count(dump, "Directory page #"), 2u) << dump;
    EXPECT_EQ(Count(dump, "Code Address: 0010 "), 2u) << dump;
}

// A code block wholly past the end has no words of the file to show; rows
// would only repeat what another table left in the buffer.
TEST_F(CodDump, ACodeBlockPastTheEndShowsNoRows) {
    // A two-block file of zeros. Only the directory fields set below are non-zero.
    std::vector<uint8_t> bytes(2 * 512, 0);
    // Block 40 lies far past the two blocks written.
    CodWriter::Put16(&bytes[0], 40);   // code block of addresses 0000-01FF: past the end
    CodWriter::Put16(&bytes[443], 1);  // memory map in block 1
    CodWriter::Put16(&bytes[445], 1);
    // Map entry 0 covers 0000–01FF, the whole range of that code block. Without the expected
    // check, rows would be printed for it.
    CodWriter::Put16(&bytes[512 + 2], 0x01FF);  // entry 0: 0000-01FF used
    CodWriter::WriteBytes(dir_ / "nocode.cod", bytes);
    const std::string page = Page(Dump("nocode.cod"), 0);
    const size_t table = page.find("Code Table\n");
    ASSERT_NE(table, std::string::npos) << page;
    EXPECT_EQ(page.substr(table, page.find("Source File Name Table") - table),
              "Code Table\n-------------------\n**** Error reading block 40\n\n\n");
}

// Each file the dump takes in whole: the COD file, the listing and the
// sources, which the dump repeats and the editor shows.
TEST_F(CodDump, AFileFarLargerThanItsKindIsRefusedUnreadAndLeavesTheOldDump) {
    // Each file is made kqHugeFileBytes long, sparse or resized, so the size is reported without
    // the bytes being written.
    const std::string huge = std::to_string(qeltest::kHugeFileBytes);
    const std::string editorLimit = " bytes; a file the editor opens holds at most 33554432 bytes";
    fs::copy_file(dir_ / "p14.cod", dir_ / "big.cod");
    fs::resize_file(dir_ / "big.cod", qeltest::kHugeFileBytes);
    qeltest::MakeSparseFile(dir_ / "big.lst");
    const struct {
        const char* cod;
        const char* lst;
        const char* source;  // made huge for the case, then put back
        std::string message;
    } cases[] = {
        {"big.cod", "p14.lst", "",
         (dir_ / "big.cod").string() + " is " + huge +
             " bytes; a COD file holds at most 33554432 bytes"},
        {"p14.cod", "big.lst", "", (dir_ / "big.lst").string() + " is " + huge + editorLimit},
        {"p14.cod", "p14.lst", "p14.asm", "p14.asm is " + huge + editorLimit},
    };
    qeltest::WriteText(dir_ / "old.txt", "old dump");
    for (const auto& c : cases) {
        // For the source case, the real text is saved, the file is made huge, and the text is
        // restored after the call so later cases see p14.asm as it was.
        const std::string kept = c.source[0] ? qeltest::ReadText(dir_ / c.source) : "";
        if (c.source[0]) qeltest::MakeSparseFile(dir_ / c.source);
        try {
            coddump::DumpCodFile(dir_ / c.cod, dir_ / "old.txt", dir_ / c.lst);
            // Reached only if no exception was thrown.
            ADD_FAILURE() << c.message;
        } catch (const coddump::ECodDumpError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // The refusal comes before anything is written, so the old dump stays.
        EXPECT_EQ(qeltest::ReadText(dir_ / "old.txt"), "old dump") << c.message;
        if (c.source[0]) qeltest::WriteText(dir_ / c.source, kept);
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kilobytes on Linux. The peak must stay below the limit, which shows no huge
    // file was read into memory.
    EXPECT_LT(uint64_t(usage.ru_maxrss) * 1024, qeltest::kRefusalPeakBytes);
}

TEST_F(CodDump, AFileThatCannotBeReadOrWrittenLeavesTheOldDump) {
    qeltest::WriteText(dir_ / "old.txt", "old dump");
    EXPECT_THROW(coddump::DumpCodFile(dir_ / "none.cod", dir_ / "old.txt", dir_ / "p14.lst"),
                 coddump::ECodDumpError);
    EXPECT_EQ(qeltest::ReadText(dir_ / "old.txt"), "old dump");
    // The output's folder does not exist. Writing fails with the platform's write error, and the
    // folder is not created.
    EXPECT_THROW(coddump::DumpCodFile(dir_ / "p14.cod", dir_ / "gone" / "p14.cod.txt", ""),
                 platform::EFileWriteError);
    EXPECT_FALSE(fs::exists(dir_ / "gone"));
}

}  // namespace
