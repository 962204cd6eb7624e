// Firmware archives (.fw, uncompressed tar) and firmware references: a plain
// path, an archive path and a member name joined by "|", or a cache entry
// that adds "|" and the path of the member's local copy. Members are copied
// on demand into temporary files of our own, remembered in a cache and
// deleted again on Release or CleanUp.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace icd {

// A damaged or unreadable archive, a member that is not in it, or no
// temporary file.
class EFWArchiveError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

// The fields of a reference: the text before the first "|", the text
// between the first and the last "|" when there are two (else everything
// after the first), and the text after the last "|".
std::string ReferenceArchive(const std::string& reference);
std::string ReferenceMember(const std::string& reference);
std::string ReferenceLast(const std::string& reference);

// An archive holds a few firmware images, each a HEX file of an ICD's
// processor: one far larger than this is no firmware archive, and is
// refused before it is read.
constexpr uint64_t kMaxArchiveBytes = 64u << 20;

class TFWArchiveAccess {
 public:
    TFWArchiveAccess() = default;
    ~TFWArchiveAccess();
    TFWArchiveAccess(const TFWArchiveAccess&) = delete;
    TFWArchiveAccess& operator=(const TFWArchiveAccess&) = delete;

    // Appends the names of the archive's regular-file members as stored, in
    // archive order; with hexOnly only those ending in ".HEX" (any case). A
    // member larger than the archive itself (a sparse one) is none.
    void ListMembers(const std::string& archive, std::vector<std::string>& list, bool hexOnly);
    // A plain path unchanged, else the local copy of the member.
    std::string GetLocalFile(const std::string& reference);
    // The cached copy of the member (the member name compared without case),
    // or a fresh one.
    std::string Extract(const std::string& archive, const std::string& member);
    // Deletes the copy of the reference's member and forgets it.
    void Release(const std::string& reference);
    // The archive, or the whole cache entry, whose copy is path; path itself
    // when it is no copy.
    std::string ArchiveOfLocalFile(const std::string& path) const;
    std::string ReferenceOfLocalFile(const std::string& path) const;
    // Releases every copy.
    void CleanUp();

    size_t CacheSize() const { return cache_.size(); }

 private:
    struct TEntry {
        std::string Archive, Member, Copy;
    };
    std::vector<TEntry>::iterator Find(const std::string& archive, const std::string& member);
    std::vector<TEntry> cache_;
};

// A fresh empty file "icd" + six characters in the temporary folder
// ($TMPDIR); the open descriptor goes to fd.
std::string NewTempFileName(int& fd);

// The program's one instance, created on first use; its copies are deleted
// when the program ends.
TFWArchiveAccess& FWArchiveAccess();

}  // namespace icd
