// A write that fails part way, as on a full disk: a file-size limit
// (RLIMIT_FSIZE, which needs no rights) for the life of a scope, with
// SIGXFSZ ignored as the programs ignore it, so that the write fails with
// EFBIG; and a small file system of its own that fills up (ENOSPC), where
// the test may mount one.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace qeltest {

class TFileSizeLimit {
 public:
    explicit TFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
    rlimit old_{};
    void (*previous_)(int) = SIG_DFL;
};

// Mounts a file system of bytes on folder in a mount namespace of this
// process's own (call it in a child process: InChildProcess); "" when it is
// there, else why not (not root, or no namespaces where the test runs).
inline std::string MountSmallFileSystem(const std::filesystem::path& folder, size_t bytes) {
    if (::unshare(CLONE_NEWNS) != 0) return "no mount namespace of its own";
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return "the mounts could not be made private";
    const std::string size = "size=" + std::to_string(bytes);
    if (::mount("qeltest", folder.c_str(), "tmpfs", 0, size.c_str()) != 0)
        return "no small file system could be mounted";
    return {};
}

}  // namespace qeltest
