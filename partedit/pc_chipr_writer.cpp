#include "partedit/pc_chipr_writer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/atomicfile.h"
#include "platform/filelimit.h"

namespace pc_chipr {

namespace {

// Header blocks: a two-letter tag, then 1022 bytes of the fuse name table.
constexpr size_t kTableBytesPerHeader = kBlockSize - 2;
// A record keeps a fuse name index in 9 bits.
constexpr int kMaxFuseNameIndex = 511;

// The whole database in memory, written back in one step. It holds the
// file's lock from its reading to its writing, so another editor's change
// is either all in what it read or waits until its write is done.
class TDatabaseImage {
 public:
    TDatabaseImage() : path_(DeviceDb()), lock_(path_) {
        // Judged at start, but another program may have replaced it since.
        try {
            platform::CheckFileSize(path_, TDeviceDbFile::kMaxBlocks * kBlockSize,
                                    "a device database");
        } catch (const platform::EFileRefused& e) {
            throw EDeviceDbError(e.what());
        }
        std::ifstream in(path_, std::ios::binary);
        if (path_.empty() || !in) throw EDeviceDbError("Cannot open device database " + path_);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) throw EDeviceDbError("Read error in " + path_);
        if (bytes_.size() % kBlockSize != 0)
            throw EDeviceDbError("Damaged device database " + path_ +
                                 ": not a whole number of blocks");
    }

    uint32_t Blocks() const { return static_cast<uint32_t>(bytes_.size() / kBlockSize); }
    uint8_t* Block(uint32_t b) {
        return reinterpret_cast<uint8_t*>(bytes_.data()) + b * kBlockSize;
    }
    bool HasTag(uint32_t b, const char* tag) {
        return b < Blocks() && Block(b)[0] == uint8_t(tag[0]) && Block(b)[1] == uint8_t(tag[1]);
    }
    // Header blocks before the first record, as the reader counts them.
    uint32_t HeaderBlocks() {
        if (Blocks() < 3) return std::min<uint32_t>(2, Blocks());
        return HasTag(2, "@B") ? 3 : 2;
    }
    std::string NameAt(uint32_t b) {
        const uint8_t* p = Block(b) + kNameOffset;
        size_t len = std::min<size_t>(p[0], kMaxNameLength);
        return std::string(reinterpret_cast<const char*>(p + 1), len);
    }
    // A record takes two blocks when its flag is set and a block follows.
    bool TwoBlocks(uint32_t b) { return Block(b)[kSecondBlockOffset] != 0 && b + 1 < Blocks(); }
    void InsertBlockAfter(uint32_t b) {
        bytes_.insert(bytes_.begin() + std::ptrdiff_t((b + 1) * kBlockSize), kBlockSize, '\0');
    }
    void AppendBlocks(uint32_t n) { bytes_.resize(bytes_.size() + n * kBlockSize, '\0'); }
    void Put(uint32_t b, std::span<const uint8_t> data) {
        std::copy(data.begin(), data.end(), Block(b));
    }
    // What stays of a record's old second block: a "@CONT" block that no
    // scan takes for the start of a two-block record.
    void MakeContinuation(uint32_t b) {
        uint8_t* p = Block(b);
        std::fill(p + kNameOffset, p + kNameOffset + 1 + kMaxNameLength, 0);
        p[kNameOffset] = 5;
        std::copy_n("@CONT", 5, p + kNameOffset + 1);
        p[kSecondBlockOffset] = 0;
    }
    void Write() {
        // Never more blocks than its reader takes.
        platform::WriteFileWithin(path_, bytes_, TDeviceDbFile::kMaxBlocks * kBlockSize,
                                  "a device database");
    }

    // Blocks at which records begin, as a reader walks the file.
    std::vector<uint32_t> RecordStarts() {
        std::vector<uint32_t> starts;
        for (uint32_t b = HeaderBlocks(); b < Blocks(); b += TwoBlocks(b) ? 2 : 1)
            starts.push_back(b);
        return starts;
    }
    // The record at b as a reader reads it.
    TDeviceRecord RecordAt(uint32_t b) {
        TDeviceRecord rec;
        auto bytes = rec.Bytes();
        std::copy_n(Block(b), kBlockSize, bytes.begin());
        if (TwoBlocks(b)) std::copy_n(Block(b + 1), kBlockSize, bytes.begin() + kBlockSize);
        rec.MarkContinuation();
        return rec;
    }

 private:
    std::string path_;
    platform::TFileLock lock_;
    std::string bytes_;
};

// Writes rec's blocks at b; the caller has made room.
void PutRecord(TDatabaseImage& db, uint32_t b, const TDeviceRecord& rec) {
    auto bytes = rec.Bytes();
    db.Put(b, bytes.first<kBlockSize>());
    if (rec.SecondBlock() != 0) db.Put(b + 1, bytes.last<kBlockSize>());
}

// Writes rec over the record that begins at b, growing or shrinking it.
void ReplaceAt(TDatabaseImage& db, uint32_t b, const TDeviceRecord& rec) {
    bool wasTwo = db.TwoBlocks(b);
    bool isTwo = rec.SecondBlock() != 0;
    if (isTwo && !wasTwo) db.InsertBlockAfter(b);
    if (wasTwo && !isTwo) db.MakeContinuation(b + 1);
    PutRecord(db, b, rec);
}

uint32_t IndexOfFuseName(const std::string& table, const std::string& upper, bool& found) {
    int index = 1;
    for (;; ++index) {
        std::string entry = FuseNameIn(table, static_cast<uint16_t>(index));
        if (entry.empty()) break;
        if (entry == upper) {
            found = true;
            return uint32_t(index);
        }
    }
    found = false;
    return uint32_t(index);
}

}  // namespace

int AddFuseName(std::string_view name) {
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper.empty()) return 0;
    if (upper.find('\0') != std::string::npos)
        throw EDeviceDbError("A fuse name cannot hold a zero byte");

    // Names are only ever appended, so an index found without the lock
    // stays right.
    std::string table;
    {
        TDeviceDbFile file(DeviceDb());
        ReadFuseNames(file, table);
    }
    SetFuseNameTable(table);
    bool found = false;
    int index = int(IndexOfFuseName(table, upper, found));
    if (found) return index;

    TDatabaseImage db;
    // Another editor may have added names since: the table is read again
    // under the lock.
    {
        TDeviceDbFile file(DeviceDb());
        ReadFuseNames(file, table);
    }
    SetFuseNameTable(table);
    index = int(IndexOfFuseName(table, upper, found));
    if (found) return index;
    if (!db.HasTag(0, "@3") || !db.HasTag(1, "@A"))
        throw EDeviceDbError("The device database " + DeviceDb() + " has no fuse name table");
    uint32_t headers = db.HeaderBlocks();
    std::string grown = table + upper + '\0';
    if (grown.size() > headers * kTableBytesPerHeader || index > kMaxFuseNameIndex)
        throw EDeviceDbError("The fuse name " + upper +
                             " does not fit in the fuse name table of the device database");
    const char* tags[] = {"@3", "@A", "@B"};
    for (uint32_t h = 0; h < headers; ++h) {
        uint8_t* p = db.Block(h);
        std::fill(p, p + kBlockSize, 0);
        p[0] = uint8_t(tags[h][0]);
        p[1] = uint8_t(tags[h][1]);
        size_t from = h * kTableBytesPerHeader;
        if (from < grown.size())
            std::copy_n(grown.data() + from, std::min(kTableBytesPerHeader, grown.size() - from),
                        p + 2);
    }
    db.Write();
    SetFuseNameTable(std::move(grown));
    return index;
}

void AppendDevice(const TDeviceRecord& rec) {
    TDatabaseImage db;
    uint32_t place = db.Blocks();
    if (rec.SecondBlock() == 0) {
        for (uint32_t b = db.HeaderBlocks(); b < db.Blocks(); b += db.TwoBlocks(b) ? 2 : 1) {
            if (db.NameAt(b) != "@UNUSED") continue;
            if (db.TwoBlocks(b)) db.MakeContinuation(b + 1);
            place = b;
            break;
        }
    }
    if (place == db.Blocks()) db.AppendBlocks(rec.SecondBlock() != 0 ? 2 : 1);
    PutRecord(db, place, rec);
    db.Write();
    SetLastPosition(place);
}

void UpdateDevice(const TDeviceRecord& rec) {
    TDatabaseImage db;
    uint32_t at = LastPosition();
    const auto starts = db.RecordStarts();
    if (std::find(starts.begin(), starts.end(), at) == starts.end())
        throw EDeviceDbError("Block " + std::to_string(at) + " of " + DeviceDb() +
                             " holds no device record");
    ReplaceAt(db, at, rec);
    db.Write();
}

TDeviceRecord ReplaceDevice(const TDeviceRecord& read, const TDeviceRecord& rec) {
    TDatabaseImage db;
    const std::string name = read.Name();
    const uint32_t hint = LastPosition();
    bool named = false, found = false;
    uint32_t at = 0;
    for (uint32_t b : db.RecordStarts()) {
        if (db.NameAt(b) != name) continue;
        named = true;
        if (!(db.RecordAt(b) == read) || (found && b != hint)) continue;
        at = b;
        found = true;
    }
    if (!found)
        throw EDeviceDbError(
            named ? name + " has been changed in " + DeviceDb() +
                        " by another program since it was opened here, so these changes are "
                        "not saved. Open it again to edit it as it is now."
                  : name + " is no longer in " + DeviceDb() +
                        ": another program has removed or renamed it since it was opened "
                        "here, so these changes are not saved.");
    ReplaceAt(db, at, rec);
    db.Write();
    SetLastPosition(at);
    return db.RecordAt(at);
}

std::optional<TCutRecord> RecordCutShort() {
    auto file = TDeviceDbFile::TryOpen(DeviceDb());
    if (!file) return std::nullopt;
    file->Seek(FirstRecordBlock(*file));
    TDeviceRecord rec;
    auto first = rec.Bytes().first<kBlockSize>();
    while (!file->AtEnd()) {
        const uint32_t start = file->Position();
        file->ReadBlock(first);
        if (first[kSecondBlockOffset] == 0) continue;
        if (file->AtEnd()) return TCutRecord{start, rec.Name()};
        file->Seek(start + 2);
    }
    return std::nullopt;
}

std::string DeviceDbProblem() {
    const std::string& path = DeviceDb();
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (path.empty() || !std::filesystem::exists(status))
        return "The device database " + path + " is missing.";
    if (!std::filesystem::is_regular_file(status))
        return path + " is not a device database: it is not a file.";
    std::ifstream in(path, std::ios::binary);
    char tag[2] = {};
    if (!in) return "The device database " + path + " cannot be read.";
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return "The device database " + path + " cannot be read.";
    constexpr uint64_t kMaxBytes = TDeviceDbFile::kMaxBlocks * kBlockSize;
    if (size > kMaxBytes)
        return platform::FileTooLargeText(path, size, kMaxBytes, "a device database");
    if (size == 0 || size % kBlockSize != 0)
        return path + " is not a device database: its size is not a whole number of " +
               std::to_string(kBlockSize) + "-byte blocks.";
    if (!in.read(tag, 2)) return "The device database " + path + " cannot be read.";
    if (tag[0] != '@' || tag[1] != '3')
        return path + " is not a device database: it does not begin with the fuse name table.";
    return {};
}

bool EnumerateRecords(const TDeviceCallback& callback, void* user) {
    auto file = TDeviceDbFile::TryOpen(DeviceDb());
    if (!file) return true;
    // Past the header blocks: a table byte at 1023 of a header block is no
    // second-block flag.
    file->Seek(FirstRecordBlock(*file));
    TDeviceRecord rec;
    while (!file->AtEnd()) {
        ReadDeviceRecord(*file, rec);
        if (!callback(rec, user)) return false;
    }
    return true;
}

bool EnumerateIcdRecords(const TDeviceCallback& callback, void* user) {
    return EnumerateRecords(
        [&](TDeviceRecord& rec, void* u) {
            return rec.Name().substr(0, 4) != "@ICD" || callback(rec, u);
        },
        user);
}

}  // namespace pc_chipr
