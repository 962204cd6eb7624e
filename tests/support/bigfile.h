// Hostile files as a user may hand them over: far larger than their kind
// can be, made sparse so they cost no disk space, or no file at all (a
// socket, beside the named pipes mkfifo makes), and what tells that a
// program left such a file as it was and never took it into memory.
#pragma once

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace qeltest {

inline constexpr uint64_t kHugeFileBytes = uint64_t{3} << 30;

inline void MakeSparseFile(const std::filesystem::path& file, uint64_t size = kHugeFileBytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc).close();
    std::filesystem::resize_file(file, size);
}

// A Unix socket at path, as a program listening there leaves it; false
// when it cannot be made.
inline bool MakeSocketFile(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const bool made = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return made;
}

// Size, inode and change times: a rewrite through a temporary file changes
// the inode, a write in place the times.
struct TFileStamp {
    int64_t size = -1;
    uint64_t inode = 0;
    int64_t modified = 0, changed = 0;
    bool operator==(const TFileStamp&) const = default;
};

inline TFileStamp StampOf(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return {};
    return {st.st_size, st.st_ino, st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec * 1000000000 + st.st_ctim.tv_nsec};
}

// The largest resident set any waited-for child of this process has had.
inline uint64_t ChildrenPeakBytes() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

// What one process of ours may take while it refuses a huge file: a
// sanitized program with Qt stays far below it, and taking the file in
// would go far above.
inline constexpr uint64_t kRefusalPeakBytes = uint64_t{768} << 20;

// Bytes read so far by this process and the children it has waited for
// (the kernel adds a reaped child's count to its parent's), by any read
// call. A program that took a huge file in, or read it through to count it,
// adds the file's size; one that refused it unread adds what it reads of its
// own files.
inline uint64_t BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

// What a refusal may read, whatever else the program reads as it starts: far
// less than any of the huge files above.
inline constexpr uint64_t kRefusalReadBytes = uint64_t{256} << 20;

}  // namespace qeltest
