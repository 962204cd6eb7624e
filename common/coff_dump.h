// The whole of a COFF debug file: sections with their raw data, line numbers
// and relocations, the symbol table with tagged aux entries, the string table,
// and the extension our compilers add (marker symbols, extended header,
// list-file lines, function information).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/coff_dump_base.h"
#include "common/hexfile.h"

namespace coff {

class TCoff;

// The file is read whole. A COFF file of the largest part's program, with
// every line, symbol and list-file line, stays far below this; a file above
// it is refused before it is read.
constexpr uint64_t kMaxFileBytes = 64u << 20;
constexpr const char* kFileKind = "a COFF file";

struct TStringEntry {
    uint32_t Offset = 0;  // from the start of the table's length word
    std::string Text;
};

struct TSymbol {
    uint8_t Kind = pc_coff_def::akSymbol;  // TAuxKind
    pc_coff_def::TSymbolBytes Entry{};
};

struct tSectionInfo {
    pc_coff_def::TSectionHeader Header;
    std::vector<uint8_t> RawData;  // s_size bytes, or none
    std::vector<pc_coff_def::TLineNumber> LineNumbers;
    std::vector<pc_coff_def::TRelocation> Relocations;
};

class TCoffExt {
 public:
    explicit TCoffExt(const TCoff& owner) : owner_(owner) {}

    // Reads the extended header and its tables from the file's bytes; the
    // position after the last read is raised to cover what was read.
    void Load(std::span<const uint8_t> file, uint64_t& position);

    int32_t PointerSize = -1;
    int32_t HeaderOffset = -1;
    bool CaseSensitive = false;
    int32_t ShortWidth = 1;
    int32_t IntWidth = 8;
    int32_t LongWidth = 16;
    pc_coff_def::TExtHeader ExtHeader;
    bool HeaderRead = false;
    std::string ListFileName;
    std::vector<pc_coff_def::TListLine> ListLines;
    std::vector<pc_coff_def::TFunctionInfo> Functions;

    size_t ListLineCount() const { return ListLines.size(); }
    size_t FunctionInfoCount() const { return Functions.size(); }
    const pc_coff_def::TFunctionInfo& FunctionInfo(long i) const;

 private:
    const TCoff& owner_;
};

class TCoff : public TCoffBase {
 public:
    explicit TCoff(TDeviceWalk deviceWalk = DefaultDeviceWalk());
    ~TCoff() override;

    // As TCoffBase's, and throws platform::EFileTooLarge, before reading,
    // for a file above kMaxFileBytes.
    uint64_t LoadFromFile(const std::filesystem::path& fileName) override;
    void Dump(std::ostream& out) override;

    bool HasExtension() const { return ext_ != nullptr; }
    const TCoffExt* Ext() const { return ext_.get(); }

    size_t StringCount() const { return strings_.size(); }
    const std::vector<TStringEntry>& StringTable() const { return strings_; }
    // The string at a string-table offset, or "Wrong reference to symbol
    // table:" and the offset when none starts there.
    std::string StringAt(uint32_t offset) const;
    // An 8-byte name field: inline, or a string-table reference.
    std::string SymbolName(std::span<const uint8_t> nameField) const;
    std::string SymbolName(const TSymbol& symbol) const { return SymbolName(symbol.Entry); }
    std::string SectionName(const tSectionInfo& section) const {
        return SymbolName(section.Header.s_name);
    }

    size_t SectionCount() const { return sections_.size(); }
    const tSectionInfo& Section(long i) const;
    size_t SymbolCount() const { return symbols_.size(); }
    const TSymbol& Symbol(long i) const;

    [[noreturn]] void Fail(const std::string& text) const { TCoffBase::Fail(text); }

 protected:
    uint64_t ReadHeaders() override;

 private:
    void Clear();
    void ReadStringTable(std::span<const uint8_t> file, uint64_t& position);
    void ReadSymbols(std::span<const uint8_t> file, uint64_t& position);
    void ReadSections(std::span<const uint8_t> file, uint64_t& position);
    void DumpSymbol(std::ostream& out, const TSymbol& symbol) const;
    void DumpExt(std::ostream& out) const;

    std::vector<TStringEntry> strings_;
    std::vector<TSymbol> symbols_;
    std::vector<tSectionInfo> sections_;
    std::unique_ptr<TCoffExt> ext_;
};

// "Line Number: l_srcndx=..." as the dump writes a line number entry.
std::string LineNumberLine(const pc_coff_def::TLineNumber& l);

// The kind of the first aux entry that follows a main symbol entry.
uint8_t AuxKindFor(const pc_coff_def::TSymbolEntry& symbol, const std::string& name);

// The code sections of a file whose processor the database holds (those
// marked code or data in program memory and holding bytes, configuration
// words and EEPROM data among them: what the linker writes to its HEX
// file) as image blocks at the addresses a HEX file gives them: the file
// counts words where the HEX file counts two bytes a word (the 12-bit,
// 14-bit and 24-bit parts). A 24-bit part's blocks keep four bytes a word.
std::vector<hexfile::memdata> CodeBlocks(const TCoff& file);

}  // namespace coff
