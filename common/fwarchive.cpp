#include "common/fwarchive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

#include "common/icdtext.h"
#include "platform/filelimit.h"

namespace icd {

namespace fs = std::filesystem;

namespace {

std::string Slashed(std::string s) {
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

bool SameMember(const std::string& a, const std::string& b) {
    return LowerCase(Slashed(a)) == LowerCase(Slashed(b));
}

bool EndsWithHex(const std::string& name) {
    return name.size() >= 4 && UpperCase(name.substr(name.size() - 4)) == ".HEX";
}

// One pass over a tar archive. Only tar is read: the archives are plain
// tar files, and nothing else should be taken apart here.
class TTarReader {
 public:
    explicit TTarReader(const std::string& file) : file_(file), a_(archive_read_new()) {
        if (!a_) throw EFWArchiveError("Cannot read the firmware archive " + file_);
        try {
            platform::CheckFileSize(file_, kMaxArchiveBytes, "a firmware archive");
        } catch (const platform::EFileRefused& e) {
            throw EFWArchiveError(e.what());
        }
        archive_read_support_format_tar(a());
        if (archive_read_open_filename(a(), file_.c_str(), 16384) != ARCHIVE_OK) Fail();
        std::error_code ec;
        const auto size = fs::file_size(file_, ec);
        if (!ec) size_ = static_cast<int64_t>(std::min<uintmax_t>(size, INT64_MAX));
    }

    // The next regular-file member with its contents; links, folders and
    // devices are passed over. So is a member larger than the archive: only
    // a sparse one can be, and its holes would come out as gigabytes of
    // zeros from a few blocks. False at the end.
    bool NextFile(std::string& name) {
        for (;;) {
            archive_entry* e = nullptr;
            const int r = archive_read_next_header(a(), &e);
            if (r == ARCHIVE_EOF) return false;
            if (r != ARCHIVE_OK && r != ARCHIVE_WARN) Fail();
            const char* path = archive_entry_pathname(e);
            if (path && archive_entry_filetype(e) == AE_IFREG && !archive_entry_hardlink(e) &&
                archive_entry_size(e) <= size_) {
                name = path;
                return true;
            }
        }
    }
    // The current member's contents into fd.
    void CopyTo(int fd) {
        if (archive_read_data_into_fd(a(), fd) != ARCHIVE_OK) Fail();
    }

 private:
    [[noreturn]] void Fail() {
        const char* why = archive_error_string(a());
        throw EFWArchiveError("Cannot read the firmware archive " + file_ +
                              (why ? std::string(": ") + why : std::string()));
    }
    archive* a() { return a_.get(); }
    struct TFree {
        void operator()(archive* a) const { archive_read_free(a); }
    };
    std::string file_;
    std::unique_ptr<archive, TFree> a_;
    int64_t size_ = INT64_MAX;
};

void RemoveCopy(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);  // a copy that is gone already is fine
}

}  // namespace

std::string ReferenceArchive(const std::string& reference) {
    return reference.substr(0, reference.find('|'));
}

std::string ReferenceMember(const std::string& reference) {
    const size_t first = reference.find('|');
    if (first == std::string::npos) return {};
    const size_t last = reference.rfind('|');
    if (last == first) return reference.substr(first + 1);
    return reference.substr(first + 1, last - first - 1);
}

std::string ReferenceLast(const std::string& reference) {
    const size_t last = reference.rfind('|');
    return last == std::string::npos ? reference : reference.substr(last + 1);
}

std::string NewTempFileName(int& fd) {
    std::error_code ec;
    const fs::path dir = fs::temp_directory_path(ec);
    std::string name = ec ? std::string() : (dir / "icdXXXXXX").string();
    fd = name.empty() ? -1 : ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        throw EFWArchiveError(std::string("Internal error on getting temp file name: ") +
                              std::strerror(name.empty() ? ENOENT : errno));
    return name;
}

TFWArchiveAccess::~TFWArchiveAccess() { CleanUp(); }

void TFWArchiveAccess::ListMembers(const std::string& archive, std::vector<std::string>& list,
                                   bool hexOnly) {
    TTarReader reader(Slashed(archive));
    // Gathered apart, so that a damaged archive adds nothing to the list.
    std::vector<std::string> names;
    std::string name;
    while (reader.NextFile(name))
        if (!hexOnly || EndsWithHex(name)) names.push_back(name);
    list.insert(list.end(), names.begin(), names.end());
}

std::string TFWArchiveAccess::GetLocalFile(const std::string& reference) {
    if (reference.find('|') == std::string::npos) return reference;
    return Extract(ReferenceArchive(reference), ReferenceMember(reference));
}

std::vector<TFWArchiveAccess::TEntry>::iterator TFWArchiveAccess::Find(const std::string& archive,
                                                                       const std::string& member) {
    const std::string file = Slashed(archive);
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
        if (Slashed(it->Archive) == file && SameMember(it->Member, member)) return it;
    return cache_.end();
}

std::string TFWArchiveAccess::Extract(const std::string& archive, const std::string& member) {
    if (auto it = Find(archive, member); it != cache_.end()) return it->Copy;
    const std::string file = Slashed(archive);
    // The stored name spelt as asked wins over one that differs in case.
    // The whole archive is read first: nothing is taken from a damaged one.
    std::string stored, name;
    {
        TTarReader reader(file);
        bool exact = false;
        while (reader.NextFile(name)) {
            if (!exact && name == Slashed(member)) {
                stored = name;
                exact = true;
            }
            if (stored.empty() && SameMember(name, member)) stored = name;
        }
    }
    if (stored.empty())
        throw EFWArchiveError("The firmware archive " + archive + " holds no " + member);

    int fd = -1;
    const std::string copy = NewTempFileName(fd);
    try {
        TTarReader reader(file);
        bool found = false;
        while (!found && reader.NextFile(name)) found = name == stored;
        if (!found) throw EFWArchiveError("The firmware archive " + archive + " changed");
        // The member's name is never used as a path: its bytes go into our
        // own file through the descriptor that made it.
        reader.CopyTo(fd);
    } catch (...) {
        ::close(fd);
        RemoveCopy(copy);
        throw;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        RemoveCopy(copy);
        throw EFWArchiveError("Cannot write the copy of " + member + ": " + std::strerror(error));
    }
    cache_.push_back({archive, member, copy});
    return copy;
}

void TFWArchiveAccess::Release(const std::string& reference) {
    if (reference.find('|') == std::string::npos) return;
    auto it = Find(ReferenceArchive(reference), ReferenceMember(reference));
    if (it == cache_.end()) return;
    RemoveCopy(it->Copy);
    cache_.erase(it);
}

std::string TFWArchiveAccess::ArchiveOfLocalFile(const std::string& path) const {
    for (const auto& e : cache_)
        if (e.Copy == path) return e.Archive;
    return path;
}

std::string TFWArchiveAccess::ReferenceOfLocalFile(const std::string& path) const {
    for (const auto& e : cache_)
        if (e.Copy == path) return e.Archive + "|" + e.Member + "|" + e.Copy;
    return path;
}

void TFWArchiveAccess::CleanUp() {
    for (const auto& e : cache_) RemoveCopy(e.Copy);
    cache_.clear();
}

TFWArchiveAccess& FWArchiveAccess() {
    static TFWArchiveAccess instance;
    return instance;
}

}  // namespace icd
