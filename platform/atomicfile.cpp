#include "platform/atomicfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/filelimit.h"
#include "platform/fileowner.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// As many links as the system itself follows before it gives up.
constexpr int kMaxLinks = 40;

[[noreturn]] void Fail(const fs::path& path, int error) {
    throw EFileWriteError(path, std::strerror(error));
}

}  // namespace

fs::path LinkTarget(const fs::path& path) {
    fs::path p = path;
    for (int n = 0;; ++n) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) return p;
        if (n == kMaxLinks) Fail(path, ELOOP);
        fs::path to = fs::read_symlink(p, ec);
        if (ec) Fail(path, ec.value());
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
}

namespace {

// The folder's entry for the renamed file reaches the disk too; without it
// a power failure can bring the old file back.
bool SyncFolder(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

fs::path FolderOf(const fs::path& file) {
    return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

// The whole content of file; a failure is one of writing to, which names it.
std::string ReadWholeFile(const fs::path& file, const fs::path& to) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) Fail(to, errno);
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            Fail(to, error);
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

// A named pipe, a device or a socket: what a rename would put a regular file
// in place of. A folder is left to the rename, which says so.
bool IsSpecialFileMode(mode_t mode) { return !S_ISREG(mode) && !S_ISDIR(mode); }

}  // namespace

bool IsReadOnlyFile(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return (st.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0;
}

std::string FileWriteRefusal(const fs::path& path, TReadOnlyRule rule) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Not there: a plain name is made in its own folder, which its
        // writer checks; a link that points nowhere makes the file at its
        // end, in a folder that may be missing or not the user's.
        if (errno != ENOENT) return std::strerror(errno);
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return {};
        fs::path target;
        try {
            target = LinkTarget(path);
        } catch (const EFileWriteError& e) {
            return e.Reason();
        }
        if (::access((FolderOf(target) / ".").c_str(), W_OK | X_OK) != 0)
            return std::strerror(errno);
        return {};
    }
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    if (IsSpecialFileMode(st.st_mode)) return NotAFileReason(st.st_mode);
    if (rule == TReadOnlyRule::Attribute && (st.st_mode & S_IWUSR) == 0)
        return "the file is read-only";
    if (::access(path.c_str(), W_OK) != 0) return std::strerror(errno);
    return {};
}

bool CanWriteFileAtomically(const fs::path& path) {
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (IsReadOnlyFile(path) || (exists && IsSpecialFileMode(st.st_mode)) ||
        (exists && !MayGiveOwner(st.st_uid, st.st_gid)))
        return false;
    try {
        return ::access(FolderOf(LinkTarget(path)).c_str(), W_OK | X_OK) == 0;
    } catch (const EFileWriteError&) {
        return false;  // a cycle of links names no file
    }
}

namespace {

// A file written whole beside the one it is to replace, waiting for the
// rename that puts it in place.
struct TStagedAtomicFile {
    fs::path path;    // as the caller named it
    fs::path target;  // the end of its links, which the rename replaces
    std::string temp;
    bool existed = false;
};

// Writes content to a temporary file beside path's target, with the target's
// permissions, owner and group; those of like (when given) for a target
// made anew. Throws EFileWriteError naming path and the reason, leaving no
// temporary file, when path cannot be written or the copy cannot keep the
// target's owner.
TStagedAtomicFile StageAtomicFile(const fs::path& path, std::string_view content,
                                  TDurability durability, const struct stat* like = nullptr) {
    // The checks of IsReadOnlyFile, each with its reason; a folder where the
    // file would go is told before anything is written.
    if (std::string why = FileWriteRefusal(path); !why.empty()) throw EFileWriteError(path, why);
    TStagedAtomicFile staged;
    staged.path = path;
    staged.target = LinkTarget(path);
    struct stat old {};
    staged.existed = ::stat(staged.target.c_str(), &old) == 0;
    const fs::path dir = FolderOf(staged.target);
    staged.temp = (dir / ("." + staged.target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(staged.temp.data());
    if (fd < 0) Fail(path, errno);
    // From here on the temporary file goes again on every way out but the
    // rename. Each step keeps its own errno: a later call would overwrite it.
    const auto drop = [&](const std::string& why) {
        ::close(fd);
        ::unlink(staged.temp.c_str());
        throw EFileWriteError(path, why);
    };
    // Before the content: a copy that cannot keep the owner is not written.
    if (!staged.existed && like != nullptr) old = *like;
    if (staged.existed || like != nullptr) {
        if (std::string why = GiveOwner(fd, old.st_uid, old.st_gid); !why.empty()) drop(why);
    } else {
        GiveToFolderOwner(staged.temp);
    }
    int error = 0;
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0 && error == 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
        } else {
            p += n;
            left -= static_cast<size_t>(n);
        }
    }
    // After the owner: a new owner takes the set-user-ID bits away again.
    const mode_t mode = staged.existed    ? old.st_mode & 07777
                        : like != nullptr ? old.st_mode & 0777
                                          : 0644;
    if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
    if (error == 0 && durability == TDurability::Durable && ::fsync(fd) != 0) error = errno;
    if (error != 0) drop(std::strerror(error));
    if (::close(fd) != 0) {
        error = errno;
        ::unlink(staged.temp.c_str());
        Fail(path, error);
    }
    return staged;
}

// Puts a staged file in place; on failure its temporary file goes and
// EFileWriteError names the file.
void CommitAtomicFile(const TStagedAtomicFile& staged, TDurability durability) {
    if (::rename(staged.temp.c_str(), staged.target.c_str()) != 0) {
        const int saved = errno;
        ::unlink(staged.temp.c_str());
        Fail(staged.path, saved);
    }
    // The new content is whole in place; a folder that cannot be synced
    // does not undo that, so only the file's own fsync decides success.
    if (durability == TDurability::Durable) SyncFolder(FolderOf(staged.target));
}

}  // namespace

void WriteFileAtomically(const fs::path& path, std::string_view content, TDurability durability) {
    CommitAtomicFile(StageAtomicFile(path, content, durability), durability);
}

void WriteFileKeepingBackup(const fs::path& path, std::string_view content, const fs::path& backup,
                            TDurability durability) {
    // The file's own refusals come first: a save refused makes no backup.
    const TStagedAtomicFile staged = StageAtomicFile(path, content, durability);
    struct stat old {};
    if (staged.existed) {
        try {
            if (::stat(staged.target.c_str(), &old) != 0) Fail(backup, errno);
            const std::string copy = ReadWholeFile(staged.target, backup);
            CommitAtomicFile(StageAtomicFile(backup, copy, durability, &old), durability);
        } catch (...) {
            ::unlink(staged.temp.c_str());
            throw;
        }
    }
    CommitAtomicFile(staged, durability);
}

void WriteFilesAtomically(const std::vector<TFileContent>& files, TDurability durability) {
    std::vector<TStagedAtomicFile> staged;
    const auto dropTemps = [&staged](size_t from) {
        for (size_t i = from; i < staged.size(); ++i) ::unlink(staged[i].temp.c_str());
    };
    try {
        for (const TFileContent& file : files)
            staged.push_back(StageAtomicFile(file.path, file.content, durability));
    } catch (const EFileWriteError&) {
        dropTemps(0);
        throw;
    }
    for (size_t i = 0; i < staged.size(); ++i) {
        try {
            CommitAtomicFile(staged[i], durability);
        } catch (const EFileWriteError&) {
            dropTemps(i + 1);
            for (size_t j = 0; j < i; ++j)
                if (!staged[j].existed) ::unlink(staged[j].target.c_str());
            throw;
        }
    }
}

void CheckContentSize(const fs::path& path, uint64_t size, uint64_t limit, std::string_view kind) {
    if (size > limit)
        throw EFileWriteError(path, "it would be " + std::to_string(size) + " bytes; " +
                                        std::string(kind) + " holds at most " +
                                        std::to_string(limit) + " bytes");
}

void WriteFileWithin(const fs::path& path, std::string_view content, uint64_t limit,
                     std::string_view kind, TDurability durability) {
    CheckContentSize(path, content.size(), limit, kind);
    WriteFileAtomically(path, content, durability);
}

TFileLock::TFileLock(const fs::path& path) {
    // Only a file: opening a named pipe would wait for a writer.
    if (struct stat st{}; ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    for (;;) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        int r;
        do r = ::flock(fd, LOCK_EX);
        while (r != 0 && errno == EINTR);
        struct stat held {
        }, named{};
        if (r != 0 || ::fstat(fd, &held) != 0) {
            ::close(fd);
            return;
        }
        // Replaced while we waited: the lock on the old file guards nothing.
        if (::stat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino) {
            fd_ = fd;
            return;
        }
        ::close(fd);
    }
}

TFileLock::~TFileLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform
