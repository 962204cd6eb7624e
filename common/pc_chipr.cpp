#include "common/pc_chipr.h"

#include <filesystem>
#include <system_error>

#include "platform/filelimit.h"

namespace pc_chipr {

namespace {

struct TModuleState {
    std::string path;
    std::string fuseNames;
    uint32_t lastPosition = 0;
};

TModuleState& State() {
    static TModuleState s;
    return s;
}

using TBlock = std::array<uint8_t, kBlockSize>;

bool BeginsWith(std::span<const uint8_t> block, const char* tag) {
    return block[0] == uint8_t(tag[0]) && block[1] == uint8_t(tag[1]);
}

// Entries that exist for the record by its family and size.
bool FuseEntryExists(const TDeviceRecord& rec, uint8_t entry) {
    if (entry >= 1 && entry <= 50) return true;
    bool wide = rec.Family() == TDeviceFamily::Pic18 || rec.Family() == TDeviceFamily::Pic24Bit;
    if (entry >= 51 && entry <= 80) return wide;
    if (entry >= 81 && entry <= kMaxFuseEntries) return wide && rec.SecondBlock() != 0;
    return false;
}

uint32_t ParseBlockNumber(std::string_view name) {
    std::string_view digits = name.substr(2, 5);
    if (digits.empty()) throw EConvertError("'' is not a valid integer value");
    uint32_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            throw EConvertError("'" + std::string(digits) + "' is not a valid integer value");
        n = n * 10 + uint32_t(c - '0');
    }
    return n;
}

std::unique_ptr<TDeviceDbFile> OpenAndLoadNames() {
    auto file = TDeviceDbFile::TryOpen(State().path);
    if (file) ReadFuseNames(*file, State().fuseNames);
    return file;
}

}  // namespace

uint32_t FirstRecordBlock(TDeviceDbFile& file) {
    if (file.BlockCount() < 3) return std::min<uint32_t>(2, file.BlockCount());
    TBlock block;
    file.Seek(2);
    file.ReadBlock(block);
    return BeginsWith(block, "@B") ? 3 : 2;
}

TDeviceDbFile::TDeviceDbFile(const std::string& path) : path_(path) {
    // Looked at before the open, which a named pipe would keep waiting.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw EDeviceDbError("Cannot open device database " + path);
    in_.open(path, std::ios::binary);
    if (!in_) throw EDeviceDbError("Cannot open device database " + path);
    // The size of the file opened: an editor may replace the name's file
    // meanwhile, and blocks are read from this one.
    in_.seekg(0, std::ios::end);
    const std::streamoff end = in_.tellg();
    if (!in_ || end < 0) throw EDeviceDbError("Cannot open device database " + path);
    const auto size = uintmax_t(end);
    if (size > kMaxBlocks * kBlockSize)
        throw EDeviceDbError(
            platform::FileTooLargeText(path, size, kMaxBlocks * kBlockSize, "a device database"));
    if (size % kBlockSize != 0)
        throw EDeviceDbError("Damaged device database " + path + ": not a whole number of blocks");
    blocks_ = static_cast<uint32_t>(size / kBlockSize);
}

std::unique_ptr<TDeviceDbFile> TDeviceDbFile::TryOpen(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return nullptr;
    std::ifstream probe(path, std::ios::binary);
    if (!probe) return nullptr;
    return std::make_unique<TDeviceDbFile>(path);
}

void TDeviceDbFile::Seek(uint32_t block) {
    if (block > blocks_) throw EDeviceDbError("Seek past the end of " + path_);
    pos_ = block;
}

void TDeviceDbFile::ReadBlock(std::span<uint8_t, kBlockSize> out) {
    if (AtEnd()) throw EDeviceDbError("Read past the end of " + path_);
    in_.clear();
    in_.seekg(std::streamoff(pos_) * std::streamoff(kBlockSize));
    in_.read(reinterpret_cast<char*>(out.data()), kBlockSize);
    if (in_.gcount() != std::streamsize(kBlockSize)) throw EDeviceDbError("Read error in " + path_);
    ++pos_;
}

void SetDeviceDb(const std::string& path) { State().path = path; }
const std::string& DeviceDb() { return State().path; }

void ReadDeviceRecord(TDeviceDbFile& file, TDeviceRecord& rec) {
    TDeviceRecord buf;
    auto bytes = buf.Bytes();
    file.ReadBlock(bytes.first<kBlockSize>());
    if (bytes[kSecondBlockOffset] != 0 && !file.AtEnd()) file.ReadBlock(bytes.last<kBlockSize>());
    buf.MarkContinuation();
    rec = buf;
}

void ReadFuseNames(TDeviceDbFile& file, std::string& names) {
    if (file.BlockCount() == 0) return;
    bool third = false;
    TBlock block;
    if (file.BlockCount() > 2) {
        file.Seek(2);
        file.ReadBlock(block);
        third = BeginsWith(block, "@B");
    }
    file.Seek(0);
    file.ReadBlock(block);
    if (!BeginsWith(block, "@3")) return;
    std::string table;
    bool lastZero = false, done = false;
    int headers = 1;
    for (;;) {
        for (size_t i = 2; i < kBlockSize; ++i) {
            uint8_t b = block[i];
            if (b == 0 && lastZero) {
                done = true;
                break;
            }
            table.push_back(static_cast<char>(b));
            lastZero = b == 0;
        }
        if (done || file.AtEnd()) break;
        file.ReadBlock(block);
        bool next = (headers == 1 && BeginsWith(block, "@A")) ||
                    (headers == 2 && third && BeginsWith(block, "@B"));
        if (!next) break;
        ++headers;
    }
    // Names are ended by one zero each; a table that ran to its room's end
    // has no final one.
    if (!table.empty() && table.back() != '\0') table.push_back('\0');
    names = std::move(table);
    file.Seek(std::min<uint32_t>(third ? 3 : 2, file.BlockCount()));
}

bool LoadFuseNames(std::string& names) {
    auto file = TDeviceDbFile::TryOpen(State().path);
    if (!file) return false;
    ReadFuseNames(*file, names);
    return true;
}

std::string FuseName(uint16_t index) { return FuseNameIn(State().fuseNames, index); }

std::string FuseNameIn(std::string_view t, uint16_t index) {
    if (index == 0) return {};
    size_t start = 0;
    for (uint16_t n = 1; n < index; ++n) {
        size_t zero = t.find('\0', start);
        if (zero == std::string::npos) return {};
        start = zero + 1;
    }
    if (start >= t.size()) return {};
    size_t end = t.find('\0', start);
    return std::string(t.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

uint16_t FuseMask(const TDeviceRecord& rec, uint8_t entry) {
    return FuseEntryExists(rec, entry) ? rec.RawFuseMask(entry) : 0;
}
uint16_t FuseValue(const TDeviceRecord& rec, uint8_t entry) {
    return FuseEntryExists(rec, entry) ? rec.RawFuseValue(entry) : 0;
}
uint16_t FuseNameIndex(const TDeviceRecord& rec, uint8_t entry) {
    return FuseEntryExists(rec, entry) ? rec.RawFuseNameIndex(entry) : 0;
}

bool FindDevice(std::string_view name, TDeviceRecord& rec) {
    auto file = OpenAndLoadNames();
    if (!file) return false;
    if (name.substr(0, 2) != "@#") {
        while (!file->AtEnd()) {
            State().lastPosition = file->Position();
            ReadDeviceRecord(*file, rec);
            if (rec.Name() == name) return true;
        }
        return false;
    }
    uint32_t n = ParseBlockNumber(name);
    if (n >= file->BlockCount()) {
        rec = TDeviceRecord();
        rec.SetName("@EOF");
        return false;
    }
    uint32_t firstRecord = FirstRecordBlock(*file);
    file->Seek(n);
    State().lastPosition = n;
    ReadDeviceRecord(*file, rec);
    // The header blocks hold the fuse name table, not a record.
    if (n < firstRecord) return false;
    std::string found = rec.Name();
    return found.empty() || found[0] != '@' || (found.size() > 1 && found[1] == 'I');
}

bool FindIcdRecord(uint8_t style, TDeviceRecord& rec) {
    const std::string key = TIcdRecord::StyleKey(style);
    auto file = TDeviceDbFile::TryOpen(State().path);
    if (!file) return false;
    // Start past the header blocks, so a table that fills block 1 to its
    // last byte cannot make the first record look like its second half.
    file->Seek(FirstRecordBlock(*file));
    while (!file->AtEnd()) {
        State().lastPosition = file->Position();
        ReadDeviceRecord(*file, rec);
        if (rec.Name().substr(0, 5) == key) return true;
    }
    return false;
}

bool EnumerateChips(const TDeviceCallback& callback, TDeviceFamilies families, void* user) {
    auto file = OpenAndLoadNames();
    if (!file) return true;
    TDeviceRecord rec;
    while (!file->AtEnd()) {
        ReadDeviceRecord(*file, rec);
        std::string name = rec.Name();
        if (!name.empty() && name[0] == '@') continue;
        auto family = static_cast<unsigned>(rec.Family());
        if (family > 7 || (families & (1u << family)) == 0) continue;
        if (!callback(rec, user)) return false;
    }
    return true;
}

int ListDevices(std::vector<std::string>& list, TDeviceFamilies families, uint16_t mplabId) {
    list.clear();
    auto file = TDeviceDbFile::TryOpen(State().path);
    if (!file) throw EDeviceDbError("Cannot open device database " + State().path);
    ReadFuseNames(*file, State().fuseNames);
    int answer = 0;
    TDeviceRecord rec;
    while (!file->AtEnd()) {
        ReadDeviceRecord(*file, rec);
        if (rec.MplabId() == mplabId) answer = static_cast<int>(list.size());
        std::string name = rec.Name();
        auto family = static_cast<unsigned>(rec.Family());
        if (family <= 7 && (families & (1u << family)) != 0 && (name.empty() || name[0] != '@'))
            list.push_back(name);
    }
    return answer;
}

const std::string& FuseNameTable() { return State().fuseNames; }
void SetFuseNameTable(std::string names) { State().fuseNames = std::move(names); }
uint32_t LastPosition() { return State().lastPosition; }
void SetLastPosition(uint32_t block) { State().lastPosition = block; }

}  // namespace pc_chipr
