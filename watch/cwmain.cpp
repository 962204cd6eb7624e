/*
 * Loads a COD or a COFF debug file and routes each later query to the side the last load chose.
 * LoadCod empties the identifier, function and name tables and reads the whole file. TCodReader
 * then walks the chain of directory blocks, feeding list lines, long symbols and message records
 * into cw_funct, cw_ids and cw_read, and builds line tables and sorts functions once the chain
 * ends. LoadCoff hands the path to coff_cwmain and turns its exceptions into result codes. The
 * query functions check that something is loaded, open the caller's buffer through cw_str and
 * return 5 when the output overflowed.
 */
#include "watch/cwmain.h"

#include <array>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/byteorder.h"
#include "common/coff_dump_base.h"
#include "platform/filelimit.h"
#include "watch/coff_cwmain.h"
#include "watch/cw_expr.h"
#include "watch/cw_funct.h"
#include "watch/cw_ids.h"
#include "watch/cw_read.h"
#include "watch/cw_str.h"

namespace cwmain {
namespace {

// Set by each load, whether or not it succeeds; it decides which side answers the routed queries.
bool coffMode = false;
// Follows the signature result of the latest directory read, and is cleared again when a later
// block is damaged.
bool codLoaded = false;
// The two words that the compiler record holds at bytes 17-24, handed out by DebuggerIo and
// cleared by each COD load.
std::array<std::uint32_t, 2> debuggerIo{};

constexpr std::size_t kBlockSize = 512;
constexpr std::uint16_t kFormatError = 0x8000;
// Blocks are named by 16-bit numbers: no COD file reaches a block past
// these, and a larger file is refused before it is read.
constexpr std::uint64_t kMaxCodBytes = std::uint64_t{65536} * kBlockSize;

// Directory fields, by offset in the block.
constexpr std::size_t kDirListFirst = 434, kDirListLast = 436, kDirHighAddress = 439,
                      kDirNext = 441, kDirSymFirst = 462, kDirSymLast = 464, kDirMsgFirst = 466,
                      kDirMsgLast = 468;

// List-line entry flags (smod).
constexpr std::uint8_t smNoCode = 0x02, smNotListed = 0x04, smCSource = 0x80;

constexpr std::uint8_t kRecordKindC = 0x43;
constexpr std::string_view kSignature = "Zuv Inc. ";

using TBlock = std::span<const std::uint8_t, kBlockSize>;

// Owns the file bytes and one claimed flag per whole 512-byte block; a trailing partial block gets
// no flag, and HasBlock treats it as absent.
class TCodReader {
 public:
    // claimed_ is sized from file_.size(), which only works because file_ is declared, and so
    // constructed, before claimed_.
    TCodReader(std::vector<std::uint8_t> file, std::uint16_t minVersion)
        : file_(std::move(file)), claimed_(file_.size() / kBlockSize), minVersion_(minVersion) {}

    // Per directory the order is list lines, then the compiler record, then long symbols (first
    // directory only), then message records. Each directory overwrites result, so the last
    // directory in the chain decides it.
    std::uint16_t Read() {
        std::uint16_t result = kFormatError;
        std::uint32_t dirBlock = 0;
        for (bool first = true;; first = false) {
            // Every block has one place in the file and is read for it once,
            // so a chain that comes back or tables that two directories share
            // cannot make the load outgrow the file: they mark it damaged.
            if (!HasBlock(dirBlock) || !Claim(dirBlock)) return Damaged();
            TBlock dir = Block(dirBlock);
            std::uint16_t listFirst = byteorder::GetU16(dir, kDirListFirst);
            std::uint16_t listLast = byteorder::GetU16(dir, kDirListLast);
            // The first directory's addresses carry no high word; a later one with high word
            // 0x0001 turns sloc 0x2000 into 0x00012000.
            highAddress_ = first ? 0 : byteorder::GetU16(dir, kDirHighAddress);
            // Block 0 is the first directory, so a first block of 0 means the directory has no
            // list.
            if (listFirst != 0 && listLast >= listFirst) {
                cw_funct::StartListLines();
                // Reset per directory so that the first entry of each directory's list is read as
                // its header.
                entryCounter_ = 0;
                for (std::uint32_t b = listFirst; b <= listLast; ++b) {
                    if (!HasBlock(b) || !Claim(b)) return Damaged();
                    ReadListLines(Block(b));
                }
            }
            std::uint16_t msgFirst = byteorder::GetU16(dir, kDirMsgFirst);
            std::uint16_t msgLast = byteorder::GetU16(dir, kDirMsgLast);
            bool messages = msgFirst != 0 && msgLast >= msgFirst;
            if (messages) {
                // Peeked without claiming, because the message loop below claims this block; a
                // block that was already claimed is refused here.
                if (!HasBlock(msgFirst) || claimed_[msgFirst]) return Damaged();
                // Taken ahead of the symbols and the other messages, so the type information it
                // sets is already in place when they are entered.
                TakeCompilerRecord(Block(msgFirst));
            }
            std::uint16_t symFirst = byteorder::GetU16(dir, kDirSymFirst);
            std::uint16_t symLast = byteorder::GetU16(dir, kDirSymLast);
            if (first && symFirst != 0 && symLast >= symFirst) {
                for (std::uint32_t b = symFirst; b <= symLast; ++b) {
                    if (!HasBlock(b) || !Claim(b)) return Damaged();
                    ReadLongSymbols(Block(b));
                }
            }
            if (messages) {
                for (std::uint32_t b = msgFirst; b <= msgLast; ++b) {
                    if (!HasBlock(b) || !Claim(b)) return Damaged();
                    ReadMessages(Block(b));
                }
            }
            // With a matching signature and no minimum version this gives 4, which leaves
            // codLoaded false.
            result = ResultOfSignature();
            codLoaded = result == 1;
            std::uint16_t next = byteorder::GetU16(dir, kDirNext);
            if (next == 0) break;
            dirBlock = next;
        }
        // Reached only when the whole chain has been read; a damaged block returns before the
        // tables are built.
        cw_funct::BuildLineTables();
        cw_funct::SortFunctions();
        return result;
    }

 private:
    // A block the directories name lies past the end of the file or was read
    // before: the file is damaged, whatever the directories before it gave,
    // and nothing counts as loaded.
    static std::uint16_t Damaged() {
        codLoaded = false;
        return kFormatError;
    }

    // Computed in 64 bits so that n + 1 cannot wrap. For a 1000-byte file, block 0 fits (512 <=
    // 1000) but block 1 needs 1024 bytes and is absent.
    bool HasBlock(std::uint32_t n) const {
        return (static_cast<std::uint64_t>(n) + 1) * kBlockSize <= file_.size();
    }
    // False when the block was read before (the caller has checked that it
    // is there).
    bool Claim(std::uint32_t n) {
        if (claimed_[n]) return false;
        claimed_[n] = true;
        return true;
    }
    TBlock Block(std::uint32_t n) const {
        return TBlock(file_.data() + static_cast<std::size_t>(n) * kBlockSize, kBlockSize);
    }

    std::uint32_t Address(std::uint16_t sloc) const {
        return (static_cast<std::uint32_t>(highAddress_) << 16) | sloc;
    }

    // Entries are 6 bytes (file, flags, line, location), so a block holds 85 and its last 2 bytes
    // go unused; entryCounter_ keeps counting across the blocks of one directory.
    void ReadListLines(TBlock block) {
        for (std::size_t off = 0; off + 6 <= kBlockSize; off += 6, ++entryCounter_) {
            std::uint8_t sfile = block[off];
            std::uint8_t smod = block[off + 1];
            std::uint16_t sline = byteorder::GetU16(block, off + 2);
            std::uint16_t sloc = byteorder::GetU16(block, off + 4);
            // Only the low byte of the header's location field is read, as a count of list lines
            // without code.
            if (entryCounter_ == 0) {
                // The header: list lines before the directory's first entry.
                for (unsigned i = 0; i < block[off + 4]; ++i)
                    cw_funct::AddListLine(cw_funct::kNoCode);
                continue;
            }
            if (sline == 0) continue;
            bool noCode = (smod & smNoCode) != 0, notListed = (smod & smNotListed) != 0;
            // An entry flagged both as having no code and as not listed contributes nothing at
            // all.
            if (noCode && notListed) continue;
            std::uint32_t address = Address(sloc);
            if (!notListed) cw_funct::AddListLine(noCode ? cw_funct::kNoCode : address);
            if (!noCode) cw_funct::NoteCodeAddress(address);
            // Only C-source entries that are listed and have code become source lines.
            if ((smod & smCSource) != 0 && !notListed && !noCode)
                cw_funct::AddSourceLine(sfile, sline, address);
        }
    }

    // An entry is a length byte, the name, then 6 more bytes, hence the step of length + 7. A zero
    // length or an entry running past the block ends it. The names go, in order, to successive
    // identifiers.
    void ReadLongSymbols(TBlock block) {
        std::size_t off = 0;
        while (off < kBlockSize) {
            std::size_t length = block[off];
            if (length == 0 || off + 1 + length > kBlockSize) break;
            std::string_view name(reinterpret_cast<const char*>(block.data() + off + 1), length);
            if (name.size() >= 2 && name[0] == '?' && name[1] != '?') name.remove_prefix(1);
            cw_ids::NameNextIdentifier(name);
            off += length + 7;
        }
    }

    // Calls back with (code, kind, data) for each record of the block.
    template <typename Fn>
    static void ForEachRecord(TBlock block, Fn fn) {
        std::size_t off = 0;
        while (off + 6 <= kBlockSize && block[off] != 0) {
            std::size_t length = block[off + 5];
            if (off + 6 + length > kBlockSize) break;
            if (!fn(byteorder::GetU16BE(block, off + 2), block[off + 4],
                    block.subspan(off + 6, length)))
                break;
            off += length + 6;
        }
    }

    // Only the first record of the block is taken, whatever its code and kind.
    void TakeCompilerRecord(TBlock block) {
        ForEachRecord(block, [this](std::uint16_t, std::uint8_t, std::span<const std::uint8_t> d) {
            CompilerRecord(d);
            return false;
        });
    }

    // Layout, counted from 1: signature at 1-9, version digit at 10, type information at 12-16,
    // and little-endian debugger words at 17-20 and 21-24. A '5' at character 10 gives version 5.
    void CompilerRecord(std::span<const std::uint8_t> data) {
        // Characters counted from 1; those past the record read as zero.
        auto ch = [&data](std::size_t n) -> std::uint8_t {
            return n >= 1 && n <= data.size() ? data[n - 1] : 0;
        };
        std::size_t length = data.size();
        version_ = static_cast<int>(ch(10)) - '0';
        if (length > 10) {
            std::array<std::uint8_t, 5> info{ch(12), ch(13), ch(14), ch(15), ch(16)};
            cw_read::SetTypeInfo(info);
        }
        auto word = [&ch](std::size_t from) {
            return static_cast<std::uint32_t>(ch(from)) |
                   (static_cast<std::uint32_t>(ch(from + 1)) << 8) |
                   (static_cast<std::uint32_t>(ch(from + 2)) << 16) |
                   (static_cast<std::uint32_t>(ch(from + 3)) << 24);
        };
        // A record of 17 to 20 bytes still yields a word, with the missing bytes read as zero.
        if (length > 16) debuggerIo[0] = word(17);
        if (length > 20) debuggerIo[1] = word(21);
        signature_.assign(reinterpret_cast<const char*>(data.data()),
                          std::min<std::size_t>(length, 9));
    }

    void ReadMessages(TBlock block) {
        ForEachRecord(
            block, [this](std::uint16_t code, std::uint8_t kind, std::span<const std::uint8_t> d) {
                if (kind == kRecordKindC) Message(code, d);
                return true;
            });
    }

    // The high byte of the code selects the table and the low byte is the index: code 0x0103 names
    // file 3.
    void Message(std::uint16_t code, std::span<const std::uint8_t> d) {
        int nn = code & 0xFF;
        std::string_view text(reinterpret_cast<const char*>(d.data()), d.size());
        switch (code >> 8) {
            case 0x00:
                if (code == 0x0001) CompilerRecord(d);
                break;
            case 0x01:
                cw_funct::SetFileName(nn, text);
                break;
            case 0x02:
                cw_funct::SetScopeMap(nn, d);
                break;
            case 0x03:
                // Identifier records have a fixed size; a trailing partial record is dropped.
                for (std::size_t off = 0; off + cw_ids::kRecordSize <= d.size();
                     off += cw_ids::kRecordSize)
                    cw_ids::AppendRecord(d.subspan(off).first<cw_ids::kRecordSize>());
                break;
            case 0x04:
                cw_read::AddMacro(text);
                break;
            case 0x05:
                // Subtable 0 packs four 16-bit values per 8-byte entry; the others use 12-byte
                // entries whose last two values are 32 bits.
                if (nn == 0) {
                    for (std::size_t off = 0; off + 8 <= d.size(); off += 8)
                        cw_funct::AddFunction(
                            {byteorder::GetU16(d, off), byteorder::GetU16(d, off + 2),
                             byteorder::GetU16(d, off + 4), byteorder::GetU16(d, off + 6)});
                } else {
                    for (std::size_t off = 0; off + 12 <= d.size(); off += 12)
                        cw_funct::AddFunction(
                            {byteorder::GetU16(d, off), byteorder::GetU16(d, off + 2),
                             byteorder::GetU32(d, off + 4), byteorder::GetU32(d, off + 8)});
                }
                break;
            default:
                break;
        }
    }

    // 2 for a foreign signature, 4 when no minimum version was asked for, 1 when the version is at
    // least the minimum, otherwise 3.
    std::uint16_t ResultOfSignature() const {
        if (signature_ != kSignature) return 2;
        if (minVersion_ == 0) return 4;
        return version_ >= minVersion_ ? 1 : 3;
    }

    std::vector<std::uint8_t> file_;
    std::vector<bool> claimed_;  // by block
    std::uint16_t minVersion_;
    std::uint16_t highAddress_ = 0;
    std::size_t entryCounter_ = 0;
    std::string signature_;
    int version_ = 0;
};

// The open output buffer of a call, never a null pointer.
void Open(TText text, bool lineBreaks, unsigned wrap) {
    cw_str::Open(text.Buffer, text.Buffer != nullptr ? text.Length : 0, lineBreaks, wrap);
}

// A read callback takes precedence over the RAM image; a null image is given size 0.
void SetMemory(const TMemory& m) {
    if (m.Read != nullptr)
        cw_format::SetReadCallback(m.Read, m.Context);
    else
        cw_format::SetRamImage(m.Ram, m.Ram != nullptr ? m.RamSize : 0);
}

// The scope comes from whichever side the last load selected.
void SetScope(std::uint16_t fileNo, std::uint16_t line) {
    cw_ids::SetCurrentScope(coffMode ? coff_cwmain::ScopeOf(fileNo, line)
                                     : cw_funct::ScopeOf(fileNo, line));
}

bool RoutedLoaded() { return coffMode ? coff_cwmain::Loaded() : codLoaded; }

}  // namespace

bool CoffMode() { return coffMode; }
bool CodLoaded() { return codLoaded; }
bool AnythingLoaded() { return codLoaded || coff_cwmain::Loaded(); }

namespace {

// The I/O error of a path that is there but no file (a folder, a named
// pipe, a device): each may not be opened as a file, as a folder never
// could.
std::uint16_t NotAFileCode() {
    return IoErrorCode(std::error_code(EISDIR, std::generic_category()));
}

}  // namespace

// The error goes into the high byte: 2 for not found, 3 for a bad path, 5 for denied or a folder.
// Any other value keeps its low byte, so 300 gives 44 << 8 = 0x2C00, and 0 becomes 1 << 8, so a
// failure never reads as 0.
std::uint16_t IoErrorCode(const std::error_code& error) {
    int code = error.value();
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        switch (code) {
            case ENOENT:
                return 2 << 8;
            case ENOTDIR:
                return 3 << 8;
            case EACCES:
            case EPERM:
            case EISDIR:
                return 5 << 8;
            default:
                break;
        }
    }
    code &= 0xFF;
    return static_cast<std::uint16_t>((code == 0 ? 1 : code) << 8);
}

// The identifier and function tables are cleared at once, but the cw_read names and macros and the
// line tables are reset only after the file has opened; an earlier failure leaves them as they
// were.
std::uint16_t LoadCod(std::uint16_t minVersion, const std::filesystem::path& path) {
    coffMode = false;
    codLoaded = false;
    debuggerIo = {};
    cw_ids::Reset();
    cw_funct::ResetFunctions();
    std::vector<std::uint8_t> bytes;
    bool tooLarge = false;
    {
        // Looked at before the open, which a named pipe would keep waiting.
        try {
            // An oversized file is still opened, so an open error is reported ahead of the size
            // refusal.
            platform::CheckFileSize(path, kMaxCodBytes, "a COD file");
        } catch (const platform::ENotAFile&) {
            return NotAFileCode();
        } catch (const platform::EFileRefused&) {
            tooLarge = true;
        }
        // Cleared so that a stale errno is not reported; if the stream sets none, EIO stands in.
        errno = 0;
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return IoErrorCode(std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
        if (!tooLarge)
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    cw_read::Reset();
    cw_funct::ResetLines();
    // Opened, but no directory of it is read.
    if (tooLarge) return kFormatError;
    TCodReader reader(std::move(bytes), minVersion);
    return reader.Read();
}

// coffMode is set before the attempt and stays set when the load fails. Both a COFF format error
// and a refused size give 0x9000.
std::uint16_t LoadCoff(const std::filesystem::path& path) {
    coffMode = true;
    try {
        coff_cwmain::Load(path);
        return 1;
    } catch (const coff::TCoffError&) {
        return 0x9000;
    } catch (const platform::ENotAFile&) {
        return NotAFileCode();
    } catch (const platform::EFileRefused&) {
        // Far larger than a COFF file can be: refused unread, as a damaged one.
        return 0x9000;
    } catch (const std::filesystem::filesystem_error& e) {
        return IoErrorCode(e.code());
    }
}

std::uint16_t GetFunctionAddr(const std::string& name, std::uint32_t& address) {
    if (!RoutedLoaded()) return 0;
    if (coffMode) return coff_cwmain::GetFunctionAddr(name, address);
    // On the COD side the result is 1 whatever the lookup found.
    cw_funct::FunctionAddress(name, address);
    return 1;
}

void DebuggerIo(std::uint32_t& first, std::uint32_t& second) {
    first = debuggerIo[0];
    second = debuggerIo[1];
}

std::uint16_t FindLine(std::uint8_t kind, std::uint16_t* fileNo, std::uint16_t* line,
                       std::uint16_t* listLine, std::uint32_t* address, std::uint8_t* exact) {
    if (!RoutedLoaded()) return 0;
    // The checks go in order: nothing loaded gives 0, a COD kind outside 1-3 gives 0, and a null
    // pointer gives 4.
    if (!coffMode && (kind < 1 || kind > 3)) return 0;
    if (!fileNo || !line || !listLine || !address || !exact) return 4;
    cw_funct::TLineQuery q{*fileNo, *line, *listLine, *address, *exact};
    std::uint16_t result = coffMode ? coff_cwmain::FindLine(kind, q) : cw_funct::FindLine(kind, q);
    // The COFF side answers only what it found; the COD side also says what
    // it did not find.
    if (result == 1 || !coffMode) {
        *fileNo = q.FileNo;
        *line = q.Line;
        *listLine = q.ListLine;
        *address = q.Address;
        *exact = q.Exact;
    }
    return result;
}

std::uint16_t FindFunction(std::uint32_t address, std::uint32_t& endAddress, std::string& name,
                           TText text) {
    if (!RoutedLoaded()) return 0;
    // Written without line breaks and wrapped at column 40.
    Open(text, false, 40);
    if (coffMode)
        coff_cwmain::FindFunction(address, endAddress, name);
    else
        cw_funct::FindFunction(address, endAddress, name);
    return cw_str::Overflowed() ? 5 : 1;
}

std::uint16_t InterpretStack(std::uint32_t pc, std::span<const std::uint32_t> stack, TText out,
                             const TMemory& memory) {
    if (!RoutedLoaded()) return 0;
    // A COFF file without the extension cannot be unwound and gives 6.
    if (coffMode && !coff_cwmain::HasExtension()) return 6;
    SetMemory(memory);
    Open(out, true, 0);
    // Writing frames may change the current scope, so it is saved here and restored afterwards.
    int saved = cw_ids::CurrentScope();
    if (coffMode) {
        coff_cwmain::InterpretStack(pc, stack);
    } else {
        cw_funct::WriteFrame(pc);
        // The frame at pc comes first, then the stack entries from the last one back to the first.
        for (std::size_t i = stack.size(); i-- > 0;) cw_funct::WriteFrame(stack[i]);
    }
    cw_ids::SetCurrentScope(saved);
    return cw_str::Overflowed() ? 5 : 1;
}

std::uint16_t AddDefine(const std::string& name, const std::string& value, char* out) {
    if (!AnythingLoaded()) return 0;
    std::string text = name;
    // Splits the name from its parameter list: "MAX(a,b)" with "a>b?a:b" becomes "MAX (a,b)
    // a>b?a:b".
    if (std::size_t paren = text.find('('); paren != std::string::npos) text.insert(paren, " ");
    cw_read::AddMacro(text + " " + value);
    if (out != nullptr) out[0] = 0;
    return 1;
}

std::uint16_t Evaluate(std::uint16_t fileNo, std::uint16_t line, const std::string& expr, TText out,
                       std::uint32_t formatFlags, const TMemory& memory) {
    if (!AnythingLoaded()) return 0;
    SetScope(fileNo, line);
    // Bit 0x100 turns on line breaks and bit 0x200 turns on wrapping at the column in the low
    // byte: 0x250 wraps at 0x50 = 80 with no breaks. An overflow is not reported, as the result is
    // always 1.
    Open(out, (formatFlags & 0x100) != 0, (formatFlags & 0x200) != 0 ? formatFlags & 0xFF : 0);
    SetMemory(memory);
    cw_expr::EvaluateWatch(expr);
    return 1;
}

std::uint16_t GetSymbolList(std::uint16_t fileNo, std::uint16_t line, std::uint8_t flags,
                            TText out) {
    if (!AnythingLoaded()) return 0;
    // Only when bit 2 is set without bit 4 does the position choose the scope; otherwise scope 0
    // is listed. Flags 3 list the globals and the locals at the position.
    if ((flags & 6) == 2)
        SetScope(fileNo, line);
    else
        cw_ids::SetCurrentScope(0);
    Open(out, true, 80);
    if ((flags & 1) != 0) cw_ids::ListGlobals();
    if ((flags & 6) != 0) cw_ids::ListLocals();
    if ((flags & 8) != 0) cw_read::ListMacros();
    return cw_str::Overflowed() ? 5 : 1;
}

std::uint16_t GetFileName(std::uint16_t index, std::string& name) {
    if (!RoutedLoaded()) return 0;
    if (coffMode) return coff_cwmain::GetFileName(index, name);
    // An index past the highest file clears the name and gives 4.
    if (index > cw_funct::HighestFile()) {
        name.clear();
        return 4;
    }
    name = cw_funct::FileName(index);
    return 1;
}

}  // namespace cwmain
