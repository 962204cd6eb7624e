#include "common/coff_dump.h"

#include <algorithm>
#include <fstream>

#include "platform/filelimit.h"

namespace coff {

using namespace pc_coff_def;
using byteorder::GetU16;
using byteorder::GetU32;

namespace {

// A section without file data still holds its size in zero bytes. Such
// sections together hold no more than the file, or than this for a smaller
// file (more than the RAM of any part), so a damaged size cannot make a small
// file load and dump megabytes of zeros.
constexpr uint64_t kZeroFillFloor = 64u << 10;

struct TFileBytes {
    std::span<const uint8_t> bytes;
    const TCoff& coff;

    // The n bytes at offset, or the file's error when they are not all there.
    std::span<const uint8_t> At(uint64_t offset, uint64_t n, const char* error) const {
        if (offset > bytes.size() || n > bytes.size() - offset) coff.Fail(error);
        return bytes.subspan(static_cast<size_t>(offset), static_cast<size_t>(n));
    }
};

struct TAuxField {
    const char* name;
    int width;  // 16 or 32
    size_t offset;
};

struct TAuxLayout {
    const char* title;
    std::vector<TAuxField> fields;
};

const TAuxLayout* AuxLayout(uint8_t kind) {
    static const TAuxLayout kFile{"Aux File: ", {{"x_offset", 32, 0}, {"x_incline", 32, 4}}};
    static const TAuxLayout kScn{"Aux Scn: ",
                                 {{"x_scnlen", 32, 0}, {"x_nreloc", 16, 4}, {"x_nlineno", 16, 6}}};
    static const TAuxLayout kTag{"Aux Tag: ", {{"x_size", 16, 6}, {"x_endndx", 32, 12}}};
    static const TAuxLayout kEos{"Aux Eos: ", {{"x_tagndx", 32, 0}, {"x_size", 16, 6}}};
    static const TAuxLayout kFcn{
        "Aux Fcn: ",
        {{"x_tagndx", 32, 0}, {"x_size", 32, 4}, {"x_lnnoptr", 32, 8}, {"x_endnds", 32, 12}}};
    static const TAuxLayout kArr{"Aux Arr: ",
                                 {{"x_tagndx", 32, 0},
                                  {"x_lnno", 16, 4},
                                  {"x_size", 16, 6},
                                  {"x_dimen[0]", 16, 8},
                                  {"x_dimen[1]", 16, 10},
                                  {"x_dimen[2]", 16, 12},
                                  {"x_dimen[3]", 16, 14},
                                  {"x_dimen[4]", 16, 16}}};
    static const TAuxLayout kEobf{"Aux Eobf: ", {{"x_lnno", 16, 4}}};
    static const TAuxLayout kBobf{"Aux Bobf: ", {{"x_lnno", 16, 4}, {"x_endndx", 32, 12}}};
    static const TAuxLayout kVar{"Aux Var: ", {{"x_tagndx", 32, 0}, {"x_size", 16, 6}}};
    static const TAuxLayout kField{"Aux Field: ", {{"x_size", 16, 6}}};
    static const TAuxLayout kFixedPt{"Aux FixedPt: ", {{"x_place", 16, 0}}};
    switch (kind) {
        case akFile:
            return &kFile;
        case akScn:
            return &kScn;
        case akTag:
            return &kTag;
        case akEos:
            return &kEos;
        case akFcn:
            return &kFcn;
        case akArr:
            return &kArr;
        case akEobf:
            return &kEobf;
        case akBobf:
            return &kBobf;
        case akVar:
            return &kVar;
        case akField:
            return &kField;
        case akFixedPt:
            return &kFixedPt;
        default:
            return nullptr;
    }
}

// The marker symbols of our extension whose value is a number; ".zuvcase"
// is a flag of its own.
struct TExtSymbol {
    const char* name;
    int32_t TCoffExt::*field;
};
const TExtSymbol kExtSymbols[] = {
    {".zuvptr", &TCoffExt::PointerSize},   {".zuvext", &TCoffExt::HeaderOffset},
    {".zuv_short", &TCoffExt::ShortWidth}, {".zuv_int", &TCoffExt::IntWidth},
    {".zuv_long", &TCoffExt::LongWidth},
};

}  // namespace

uint8_t AuxKindFor(const TSymbolEntry& s, const std::string& name) {
    if (s.n_sclass == C_FILE) return akFile;
    if (s.n_sclass == C_EOS) return akEos;
    if (s.n_sclass == C_FIELD) return akField;
    for (int field = 0; field < 6; ++field)
        if (DerivedType(s.n_type, field) == DT_ARY) return akArr;
    if (DerivedType(s.n_type, 0) == DT_FCN) return akFcn;
    if (name == ".bf" || name == ".bb") return akBobf;
    if (name == ".ef" || name == ".eb") return akEobf;
    if (s.n_sclass == C_STRTAG || s.n_sclass == C_UNTAG || s.n_sclass == C_ENTAG) return akTag;
    unsigned base = BaseType(s.n_type);
    if (base == 8 || base == 9 || base == 10) return akVar;
    if (s.n_sclass == C_SECTION) return akScn;
    if (base == 2 || base == 3 || base == 4) return akFixedPt;
    return akError;
}

// --- TCoffExt ---------------------------------------------------------------

const TFunctionInfo& TCoffExt::FunctionInfo(long i) const {
    if (i < 0 || static_cast<size_t>(i) >= Functions.size())
        throw TCoffError("Error: Function entry #" + std::to_string(i) + " is out of range");
    return Functions[static_cast<size_t>(i)];
}

void TCoffExt::Load(std::span<const uint8_t> file, uint64_t& position) {
    if (HeaderOffset == -1) return;
    TFileBytes bytes{file, owner_};
    uint64_t offset = static_cast<uint32_t>(HeaderOffset);
    ExtHeader = DecodeExtHeader(
        bytes.At(offset, kExtHeaderSize, " couldn't read Zuv Extended file header."));
    position = offset + kExtHeaderSize;
    if (ExtHeader.f_magic != kExtMagic)
        owner_.Fail(" doesn't appear to be a valid Zuv Extended COFF.");
    HeaderRead = true;
    if (!(ExtHeader.f_flags & 1)) {
        ListFileName = owner_.StringAt(ExtHeader.f_offslstfile);
        uint64_t n = ExtHeader.f_nlstlnno;
        auto table = bytes.At(ExtHeader.f_lstlnnoptr, n * kListLineSize,
                              " couldn't read Zuv Extended list line information.");
        ListLines.reserve(n);
        for (uint64_t i = 0; i < n; ++i)
            ListLines.push_back(DecodeListLine(table.subspan(i * kListLineSize)));
        position = ExtHeader.f_lstlnnoptr + n * kListLineSize;
    }
    if (!(ExtHeader.f_flags & 2)) {
        uint64_t n = ExtHeader.f_nfninfo;
        auto table = bytes.At(ExtHeader.f_fninfoptr, n * kFunctionInfoSize,
                              " couldn't read Zuv function information.");
        Functions.reserve(n);
        for (uint64_t i = 0; i < n; ++i)
            Functions.push_back(DecodeFunctionInfo(table.subspan(i * kFunctionInfoSize)));
        position = ExtHeader.f_fninfoptr + n * kFunctionInfoSize;
    }
}

// --- TCoff ------------------------------------------------------------------

TCoff::TCoff(TDeviceWalk deviceWalk) : TCoffBase(std::move(deviceWalk)) {}

TCoff::~TCoff() = default;

void TCoff::Clear() {
    strings_.clear();
    symbols_.clear();
    sections_.clear();
    ext_.reset();
    loaded_ = false;
}

uint64_t TCoff::LoadFromFile(const std::filesystem::path& fileName) {
    Clear();
    try {
        return TCoffBase::LoadFromFile(fileName);
    } catch (...) {
        Clear();
        throw;
    }
}

std::string TCoff::StringAt(uint32_t offset) const {
    auto it = std::lower_bound(strings_.begin(), strings_.end(), offset,
                               [](const TStringEntry& e, uint32_t o) { return e.Offset < o; });
    if (it == strings_.end() || it->Offset != offset)
        return "Wrong reference to symbol table:" + std::to_string(offset);
    return it->Text;
}

std::string TCoff::SymbolName(std::span<const uint8_t> nameField) const {
    if (nameField[0] == 0 && nameField[1] == 0 && nameField[2] == 0 && nameField[3] == 0)
        return StringAt(GetU32(nameField, 4));
    size_t len = 0;
    while (len < 8 && nameField[len] != 0) ++len;
    return std::string(reinterpret_cast<const char*>(nameField.data()), len);
}

const tSectionInfo& TCoff::Section(long i) const {
    if (i < 0 || static_cast<size_t>(i) >= sections_.size())
        throw TCoffError("Error: Section #" + std::to_string(i) + " is out of range");
    return sections_[static_cast<size_t>(i)];
}

const TSymbol& TCoff::Symbol(long i) const {
    if (i < 0 || static_cast<size_t>(i) >= symbols_.size())
        throw TCoffError("Error: Symbol entry #" + std::to_string(i) + " is out of range");
    return symbols_[static_cast<size_t>(i)];
}

uint64_t TCoff::ReadHeaders() {
    platform::CheckFileSize(fileName_, kMaxFileBytes, kFileKind);
    uint64_t position = TCoffBase::ReadHeaders();
    std::ifstream in(fileName_, std::ios::binary);
    if (!in)
        throw std::filesystem::filesystem_error(
            "cannot open file", fileName_,
            std::make_error_code(std::errc::no_such_file_or_directory));
    // In one read of the size the file has now, and never past the limit: a
    // file replaced since its size was judged is read no further.
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(0);
    std::vector<uint8_t> file(static_cast<size_t>(
        std::clamp<std::streamoff>(end, 0, static_cast<std::streamoff>(kMaxFileBytes))));
    in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()));
    file.resize(static_cast<size_t>(in.gcount()));
    ReadStringTable(file, position);
    ReadSymbols(file, position);
    ReadSections(file, position);
    if (ext_) ext_->Load(file, position);
    return position;
}

void TCoff::ReadStringTable(std::span<const uint8_t> file, uint64_t& position) {
    TFileBytes bytes{file, *this};
    uint64_t offset = fileHeader_.f_symptr + uint64_t(kSymbolSize) * fileHeader_.f_nsyms;
    uint32_t length = GetU32(bytes.At(offset, 4, " could not read string table length."), 0);
    position = offset + 4;
    if (length <= 4) return;
    auto table = bytes.At(offset + 4, length - 4, " could not read string table.");
    position = offset + length;
    size_t pos = 0;
    while (pos < table.size()) {
        size_t end = pos;
        while (end < table.size() && table[end] != 0) ++end;
        if (end == pos) break;
        strings_.push_back(
            {static_cast<uint32_t>(pos + 4),
             std::string(reinterpret_cast<const char*>(table.data()) + pos, end - pos)});
        pos = end + 1;
    }
}

void TCoff::ReadSymbols(std::span<const uint8_t> file, uint64_t& position) {
    TFileBytes bytes{file, *this};
    uint64_t n = fileHeader_.f_nsyms;
    auto table = bytes.At(fileHeader_.f_symptr, n * kSymbolSize, " could not read symbol table.");
    position = fileHeader_.f_symptr + n * kSymbolSize;
    symbols_.reserve(n);
    auto entryAt = [&](uint64_t i) {
        TSymbolBytes e;
        std::copy_n(table.begin() + static_cast<ptrdiff_t>(i * kSymbolSize), kSymbolSize,
                    e.begin());
        return e;
    };
    for (uint64_t i = 0; i < n;) {
        TSymbol main{akSymbol, entryAt(i++)};
        TSymbolEntry s = DecodeSymbol(main.Entry);
        std::string name = SymbolName(main.Entry);
        symbols_.push_back(main);

        if (name == ".zuvcase") {
            if (!ext_) ext_ = std::make_unique<TCoffExt>(*this);
            ext_->CaseSensitive = s.n_value == 1;
        }
        for (const TExtSymbol& x : kExtSymbols) {
            if (name != x.name) continue;
            if (!ext_) ext_ = std::make_unique<TCoffExt>(*this);
            (*ext_).*x.field = static_cast<int32_t>(s.n_value);
        }

        uint8_t kind = AuxKindFor(s, name);
        for (int a = 0; a < s.n_numaux && i < n; ++a) {
            symbols_.push_back({a == 0 ? kind : uint8_t(akError), entryAt(i++)});
        }
    }
}

void TCoff::ReadSections(std::span<const uint8_t> file, uint64_t& position) {
    TFileBytes bytes{file, *this};
    uint64_t start = kFileHeaderSize + uint64_t(fileHeader_.f_opthdr);
    uint64_t n = fileHeader_.f_nscns;
    auto headers = bytes.At(start, n * kSectionHeaderSize, " could not read section headers.");
    position = start + n * kSectionHeaderSize;
    sections_.reserve(n);
    // The raw data, line numbers and relocations of the sections each have a
    // place of their own in the file, so together they take no more bytes
    // than it has: headers that point many sections at the same bytes are
    // damaged.
    uint64_t tableBytes = file.size();
    uint64_t zeroBytes = std::max<uint64_t>(file.size(), kZeroFillFloor);
    auto take = [this](uint64_t& budget, uint64_t n, const char* error) {
        if (n > budget) Fail(error);
        budget -= n;
    };
    for (uint64_t i = 0; i < n; ++i) {
        tSectionInfo info;
        info.Header = DecodeSectionHeader(headers.subspan(i * kSectionHeaderSize));
        const TSectionHeader& h = info.Header;
        if (h.s_size != 0) {
            if (h.s_scnptr != 0) {
                auto raw = bytes.At(h.s_scnptr, h.s_size, " could not read raw data.");
                take(tableBytes, h.s_size, " could not read raw data.");
                info.RawData.assign(raw.begin(), raw.end());
                position = uint64_t(h.s_scnptr) + h.s_size;
            } else {
                take(zeroBytes, h.s_size, " section size is out of range.");
                info.RawData.assign(h.s_size, 0);
            }
        }
        const uint64_t lineBytes = uint64_t(h.s_nlnno) * kLineNumberSize;
        auto lines = bytes.At(h.s_lnnoptr, lineBytes, " could not read line numbers.");
        take(tableBytes, lineBytes, " could not read line numbers.");
        if (h.s_nlnno) position = h.s_lnnoptr + lineBytes;
        for (size_t j = 0; j < h.s_nlnno; ++j)
            info.LineNumbers.push_back(DecodeLineNumber(lines.subspan(j * kLineNumberSize)));
        const uint64_t relocBytes = uint64_t(h.s_nreloc) * kRelocationSize;
        auto relocs = bytes.At(h.s_relptr, relocBytes, " could not read relocation entries.");
        take(tableBytes, relocBytes, " could not read relocation entries.");
        if (h.s_nreloc) position = h.s_relptr + relocBytes;
        for (size_t k = 0; k < h.s_nreloc; ++k)
            info.Relocations.push_back(DecodeRelocation(relocs.subspan(k * kRelocationSize)));
        sections_.push_back(std::move(info));
    }
}

// --- Dump -------------------------------------------------------------------

void TCoff::DumpSymbol(std::ostream& out, const TSymbol& symbol) const {
    std::span<const uint8_t> e = symbol.Entry;
    if (symbol.Kind == akSymbol) {
        TSymbolEntry s = DecodeSymbol(e);
        out << "Symbol: n_name=" << SymbolName(symbol) << ", n_value=0x" << Hex(s.n_value, 8)
            << ", n_scnum=" << s.n_scnum << ", n_type=0x" << Hex(s.n_type, 4)
            << ", n_sclass=" << int(s.n_sclass) << ", n_numaux=" << int(s.n_numaux);
        return;
    }
    const TAuxLayout* layout = AuxLayout(symbol.Kind);
    if (!layout) {
        out << "Error Aux Entry";
        return;
    }
    out << layout->title;
    const char* sep = "";
    for (const TAuxField& f : layout->fields) {
        uint32_t value = f.width == 16 ? GetU16(e, f.offset) : GetU32(e, f.offset);
        out << sep << f.name << "=" << value;
        sep = ", ";
    }
}

void TCoff::DumpExt(std::ostream& out) const {
    const TCoffExt& x = *ext_;
    out << "Zuv Extended COFF Information:\n"
        << "===================================\n\n"
        << "Information extracted from the symbol table:\n"
        << "Zuv header offset=0x" << Hex(static_cast<uint32_t>(x.HeaderOffset), 8) << "\n";
    if (x.PointerSize != -1) out << "Pointer Size=" << x.PointerSize << "\n";
    out << "Case State=" << (x.CaseSensitive ? "TRUE" : "FALSE") << "\n"
        << "short Width=" << x.ShortWidth << "\n"
        << "int Width=" << x.IntWidth << "\n"
        << "long Width=" << x.LongWidth << "\n\n";
    if (!x.HeaderRead) return;
    const TExtHeader& h = x.ExtHeader;
    out << "Header:\n"
        << "f_magic=0x" << Hex(h.f_magic, 4) << "\n"
        << "f_offslstfile=" << h.f_offslstfile << " [" << x.ListFileName << "]\n"
        << "f_lstlnnoptr=0x" << Hex(h.f_lstlnnoptr, 8) << "\n"
        << "f_nlstlnno=" << h.f_nlstlnno << "\n"
        << "f_fninfoptr=0x" << Hex(h.f_fninfoptr, 8) << "\n"
        << "f_nfninfo=" << h.f_nfninfo << "\n"
        << "f_flags=0x" << Hex(h.f_flags, 8) << "\n\n";
    for (const TListLine& l : x.ListLines)
        out << "List Line Number: l_lstlnno=" << l.l_lstlnno << ", l_paddr=0x" << Hex(l.l_paddr, 8)
            << "\n";
    for (size_t i = 0; i < x.Functions.size(); ++i) {
        const TFunctionInfo& f = x.Functions[i];
        out << "Function[" << i << "]: f_symndx=" << f.f_symndx << ", f_type=" << int(f.f_type);
        if (f.f_type == F_INLINEDIN) out << " [F_INLINEDIN]";
        if (f.f_type == F_GOTOFROM) out << " [F_GOTOFROM]";
        if (f.f_type == F_ISR) out << " [F_ISR]";
        out << ", f_parentfn=" << f.f_parentfn << "\n";
    }
    out << "\n\n";
}

std::string LineNumberLine(const TLineNumber& l) {
    return "Line Number: l_srcndx=" + std::to_string(l.l_srcndx) +
           ", l_lnno=" + std::to_string(l.l_lnno) + ", l_paddr=0x" + Hex(l.l_paddr, 8) +
           ", l_flags=0x" + Hex(l.l_flags, 4) + ", l_fcnndx=" + std::to_string(l.l_fcnndx);
}

void TCoff::Dump(std::ostream& out) {
    if (!loaded_) return;
    DumpHeaders(out);
    for (const tSectionInfo& s : sections_) {
        const TSectionHeader& h = s.Header;
        out << "Section Header:\n"
            << "s_name=" << SectionName(s) << "\n"
            << "s_paddr=0x" << Hex(h.s_paddr, 8) << "\n"
            << "s_vaddr=0x" << Hex(h.s_vaddr, 8) << "\n"
            << "s_size=0x" << Hex(h.s_size, 8) << "\n"
            << "s_scnptr=0x" << Hex(h.s_scnptr, 8) << "\n"
            << "s_relptr=0x" << Hex(h.s_relptr, 8) << "\n"
            << "s_lnnoptr=0x" << Hex(h.s_lnnoptr, 8) << "\n"
            << "s_nreloc=" << h.s_nreloc << "\n"
            << "s_nlnno=" << h.s_nlnno << "\n"
            << "s_flags=0x" << Hex(h.s_flags, 8) << "\n\n";
        for (const TLineNumber& l : s.LineNumbers) out << LineNumberLine(l) << "\n";
        out << "\n";
        for (const TRelocation& r : s.Relocations)
            out << "Relocation: r_vaddr=0x" << Hex(r.r_vaddr, 8) << ", r_symndx=" << r.r_symndx
                << ", r_offset=" << r.r_offset << ", r_type=" << r.r_type << "\n";
        out << "\n";
        out << "Raw Data:\n";
        static const char kDigits[] = "0123456789abcdef";
        for (size_t i = 0; i < s.RawData.size(); ++i) {
            out << kDigits[s.RawData[i] >> 4] << kDigits[s.RawData[i] & 15];
            if ((i + 1) % 4 == 0) out << ' ';
            if ((i + 1) % 32 == 0) out << '\n';
        }
        if (s.RawData.size() % 32 != 0) out << '\n';
        out << "\n\n";
        if (h.s_flags & STYP_TEXT) {
            std::vector<uint16_t> words((s.RawData.size() + 1) / 2);
            for (size_t i = 0; i < s.RawData.size(); ++i)
                words[i / 2] = static_cast<uint16_t>(words[i / 2] | s.RawData[i] << (8 * (i & 1)));
            DumpListing(out, h.s_paddr, h.s_size, words);
        }
        out << "\n";
    }
    out << "Symbol Table:\n";
    for (size_t i = 0; i < symbols_.size(); ++i) {
        out << "Index[" << i << "]= ";
        DumpSymbol(out, symbols_[i]);
        out << "\n";
    }
    out << "\n";
    out << "String Table:\n";
    for (const TStringEntry& e : strings_) out << "Offset[" << e.Offset << "]= " << e.Text << "\n";
    out << "\n";
    if (ext_) DumpExt(out);
    out << "Size=" << fileSize_ << "\n";
}

std::vector<hexfile::memdata> CodeBlocks(const TCoff& file) {
    using pc_chipr::TDeviceFamily;
    const TDeviceFamily family = file.Device().Family();
    const bool wordAddressed = family == TDeviceFamily::Pic12Bit ||
                               family == TDeviceFamily::Pic14Bit ||
                               family == TDeviceFamily::Pic24Bit;
    std::vector<hexfile::memdata> blocks;
    for (size_t i = 0; i < file.SectionCount(); ++i) {
        const auto& section = file.Section(static_cast<long>(i));
        // What the linker's own HEX file holds: code, and data it placed in
        // program memory.
        if (!(section.Header.s_flags & (pc_coff_def::STYP_TEXT | pc_coff_def::STYP_DATA_ROM)) ||
            section.Header.s_size == 0)
            continue;
        hexfile::memdata block;
        block.Address = section.Header.s_paddr * (wordAddressed ? 2u : 1u);
        block.Kind = 0;
        block.Data = section.RawData;
        blocks.push_back(std::move(block));
    }
    return blocks;
}

}  // namespace coff
