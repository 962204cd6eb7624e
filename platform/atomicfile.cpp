#include "platform/atomicfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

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

// The file a write of path lands in: the end of its chain of symbolic links,
// so the link stays a link and its target gets the new content. A link that
// points nowhere yet names the file to make.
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
    if (IsReadOnlyFile(path) || (exists && IsSpecialFileMode(st.st_mode))) return false;
    // One whose owner a new copy cannot keep is written in place, after a
    // backup made of what it holds.
    if (exists && !MayGiveOwner(st.st_uid, st.st_gid) && ::access(path.c_str(), R_OK) != 0)
        return false;
    try {
        return ::access(FolderOf(LinkTarget(path)).c_str(), W_OK | X_OK) == 0;
    } catch (const EFileWriteError&) {
        return false;  // a cycle of links names no file
    }
}

namespace {

// An open file, closed when it goes.
class TFd {
 public:
    TFd() = default;
    explicit TFd(int fd) : fd_(fd) {}
    TFd(TFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    TFd& operator=(TFd&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~TFd() { Close(); }
    int Get() const { return fd_; }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

 private:
    int fd_ = -1;
};

// Makes a file of a name no other file has, from path ending in "XXXXXX"
// (mkstemp's pattern, which it fills in), with mode less the umask; its
// descriptor, open to read and write, or -1 with errno set.
int MakeTemporaryFile(std::string& path, mode_t mode) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const size_t at = path.size() - 6;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        unsigned char random[6];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            // No random numbers: a count keeps names apart all the same.
            for (size_t i = 0; i < sizeof random; ++i)
                random[i] = static_cast<unsigned char>((attempt + ::getpid()) >> (i * 5));
        }
        for (size_t i = 0; i < 6; ++i) path[at + i] = kLetters[random[i] % (sizeof kLetters - 1)];
        const int fd =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes the whole of data at offset on; 0, else the errno of the failure.
int WriteAllAt(int fd, std::string_view data, off_t offset) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, p, left, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        p += n;
        left -= static_cast<size_t>(n);
        offset += n;
    }
    return 0;
}

// A file written whole beside the one it is to replace, waiting for the
// rename that puts it in place; or, for a file whose owner and group a new
// copy could not keep, its old content kept beside it while the new one is
// written into the file itself.
struct TStagedAtomicFile {
    fs::path path;    // as the caller named it
    fs::path target;  // the end of its links, which the rename replaces
    std::string temp;
    bool existed = false;
    // Written in place: temp is the backup of old, file the target open to
    // read and write, content what goes there at the commit.
    bool inPlace = false;
    TFd file;
    std::string old;
    std::string_view content;
};

// Readies a write in place of the target of staged, whose temporary file fd
// a copy could not give the target's owner and group (the writer may not:
// a member of the file's group, not its owner): the old content goes into
// that file as a backup, on the disk before the target changes, and the
// target is opened to take content. Throws EFileWriteError naming the file
// and the reason, leaving no temporary file, when the target cannot be read
// or written or the backup cannot be made.
TStagedAtomicFile StageInPlace(TStagedAtomicFile staged, int fd, const struct stat& old,
                               std::string_view content) {
    const auto drop = [&](int error) {
        ::close(fd);
        ::unlink(staged.temp.c_str());
        Fail(staged.path, error);
    };
    staged.file = TFd(::open(staged.target.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (staged.file.Get() < 0) drop(errno);
    struct stat now {};
    if (::fstat(staged.file.Get(), &now) != 0) drop(errno);
    // Replaced meanwhile by what is no file: nothing of it is written.
    if (!S_ISREG(now.st_mode)) drop(EINVAL);
    char buf[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(staged.file.Get(), buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) drop(errno);
        if (n == 0) break;
        staged.old.append(buf, static_cast<size_t>(n));
        at += n;
    }
    // The backup is the writer's, in the file's group where he may give it
    // that, readable as the file is.
    [[maybe_unused]] const int grouped = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    int error = WriteAllAt(fd, staged.old, 0);
    if (error == 0 && ::fchmod(fd, old.st_mode & 0666) != 0) error = errno;
    // Always on the disk before the file is touched: a crash part way through
    // the write must find it.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (error != 0) drop(error);
    if (::close(fd) != 0) {
        error = errno;
        ::unlink(staged.temp.c_str());
        Fail(staged.path, error);
    }
    staged.inPlace = true;
    staged.content = content;
    return staged;
}

// Writes content to a temporary file beside path's target, with the target's
// permissions, owner and group; those of like (when given) for a target
// made anew. Throws EFileWriteError naming path and the reason, leaving no
// temporary file, when path cannot be written. A target whose owner and
// group the copy cannot keep is readied to be written in place instead
// (StageInPlace); a file made like another that cannot take its owner is the
// writer's.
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
    // A copy of a file stays private until it has the file's mode; a file
    // made anew has the mode any new file gets there (the umask a team
    // shares its files with, a folder's default ACL).
    const bool fresh = !staged.existed && like == nullptr;
    int fd = MakeTemporaryFile(staged.temp, fresh ? 0666 : 0600);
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
        if (!GiveOwner(fd, old.st_uid, old.st_gid).empty()) {
            if (staged.existed) return StageInPlace(std::move(staged), fd, old, content);
            [[maybe_unused]] const int grouped = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        }
    } else {
        GiveToFolderOwner(staged.temp);
    }
    int error = WriteAllAt(fd, content, 0);
    // After the owner: a new owner takes the set-user-ID bits away again.
    const mode_t mode = staged.existed ? old.st_mode & 07777 : old.st_mode & 0777;
    if (error == 0 && !fresh && ::fchmod(fd, mode) != 0) error = errno;
    if (error == 0 && durability == TDurability::Durable && ::fsync(fd) != 0) error = errno;
    if (error != 0) drop(std::strerror(error));
    if (::close(fd) != 0) {
        error = errno;
        ::unlink(staged.temp.c_str());
        Fail(path, error);
    }
    return staged;
}

// Writes the new content into the file itself, its backup beside it; the
// backup goes once the content is whole on the disk. A failure puts the old
// content back (in the room it had, so a full disk cannot stop that) and
// names its reason; should even that fail, the backup stays and is named.
void CommitInPlace(TStagedAtomicFile& staged) {
    const int fd = staged.file.Get();
    int error = WriteAllAt(fd, staged.content, 0);
    if (error == 0 && ::ftruncate(fd, static_cast<off_t>(staged.content.size())) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (error == 0) {
        staged.file.Close();
        ::unlink(staged.temp.c_str());
        return;
    }
    int undo = WriteAllAt(fd, staged.old, 0);
    if (undo == 0 && ::ftruncate(fd, static_cast<off_t>(staged.old.size())) != 0) undo = errno;
    if (undo == 0 && ::fsync(fd) != 0) undo = errno;
    staged.file.Close();
    if (undo == 0) {
        ::unlink(staged.temp.c_str());
        Fail(staged.path, error);
    }
    throw EFileWriteError(staged.path, std::string(std::strerror(error)) +
                                           "; its old content is kept in " + staged.temp);
}

// Puts a staged file in place; on failure its temporary file goes and
// EFileWriteError names the file.
void CommitAtomicFile(TStagedAtomicFile& staged, TDurability durability) {
    if (staged.inPlace) return CommitInPlace(staged);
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
    TStagedAtomicFile staged = StageAtomicFile(path, content, durability);
    CommitAtomicFile(staged, durability);
}

void WriteFileKeepingBackup(const fs::path& path, std::string_view content, const fs::path& backup,
                            TDurability durability) {
    // The file's own refusals come first: a save refused makes no backup.
    TStagedAtomicFile staged = StageAtomicFile(path, content, durability);
    struct stat old {};
    if (staged.existed) {
        try {
            if (::stat(staged.target.c_str(), &old) != 0) Fail(backup, errno);
            const std::string copy =
                staged.inPlace ? staged.old : ReadWholeFile(staged.target, backup);
            TStagedAtomicFile copied = StageAtomicFile(backup, copy, durability, &old);
            CommitAtomicFile(copied, durability);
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
