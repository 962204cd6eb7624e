#include "platform/atomicfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/filelimit.h"
#include "platform/fileowner.h"
#include "platform/userdirs.h"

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

// The copy of what a file held, kept beside it while it is written in place.
// Its name says whose it is, so that a write cut short (the program killed)
// leaves it where the next write of the file finds it.
fs::path InPlaceBackupOf(const fs::path& target) {
    return FolderOf(target) / ("." + target.filename().string() + ".old-content");
}

// A file that such a copy stands beside may be torn: it is not written over
// until the user has had the chance to look at both.
std::string LeftBackupReason(const fs::path& backup) {
    return "a write of it was cut short, and what it held before is kept in " + backup.string() +
           " (remove that file to write it again)";
}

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
    // Told before anything is done for the write (a chip programmed, a
    // backup made), by every check that asks here.
    try {
        if (const fs::path left = InPlaceBackupOf(LinkTarget(path));
            ::lstat(left.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return LeftBackupReason(left);
    } catch (const EFileWriteError&) {
    }
    return {};
}

bool CanWriteFileAtomically(const fs::path& path) {
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (IsReadOnlyFile(path) || (exists && IsSpecialFileMode(st.st_mode))) return false;
    // One a new copy cannot replace (its owner would not stay, or its folder
    // takes no new file) is written in place, what it holds read first.
    const bool readable = exists && ::access(path.c_str(), R_OK) == 0;
    if (exists && !MayGiveOwner(st.st_uid, st.st_gid) && !readable) return false;
    try {
        return ::access(FolderOf(LinkTarget(path)).c_str(), W_OK | X_OK) == 0 || readable;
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
// done, when given, counts the bytes written, also by a write that failed.
int WriteAllAt(int fd, std::string_view data, off_t offset, size_t* done = nullptr) {
    const char* p = data.data();
    size_t left = data.size();
    if (done != nullptr) *done = 0;
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, p, left, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        p += n;
        left -= static_cast<size_t>(n);
        offset += n;
        if (done != nullptr) *done += static_cast<size_t>(n);
    }
    return 0;
}

// What a staged file makes of the one there.
enum class TOverOld {
    Keep,         // writes it, through its links, keeping its owner and mode
    Replace,      // a new file takes its place where its links lead
    ReplaceLink,  // a new file takes the place of the name itself, a link
};

// A file written whole beside the one it is to replace, waiting for the
// rename that puts it in place; or, for a file a new copy cannot replace,
// its old content held while the new one is written into the file itself.
struct TStagedAtomicFile {
    fs::path path;    // as the caller named it
    fs::path target;  // the end of its links, which the rename replaces
    // The new copy, until it is renamed; written in place, the backup of the
    // old content beside the file, or "" where its folder takes none.
    std::string temp;
    bool existed = false;
    // Written in place: file is the target open to read and write, old what
    // it held, content what goes there at the commit, changed how much of
    // the file's start the write has reached.
    bool inPlace = false;
    TFd file;
    std::string old;
    std::string_view content;
    size_t changed = 0;
};

// Lets a staged file go unwritten, or ends one written: its temporary file
// or its backup goes.
void DropStaged(TStagedAtomicFile& staged) {
    staged.file.Close();
    if (!staged.temp.empty()) ::unlink(staged.temp.c_str());
    staged.temp.clear();
}

// Readies a write in place of the target of staged, which a new copy could
// not replace: one whose owner and group a copy could not keep (a member of
// the file's group writes it), or, when folderError is not 0, one in a
// folder that takes no new file (why not). The old content is read and
// held and, where the folder allows, also copied into a backup beside the
// file, on the disk before the file changes. Throws EFileWriteError naming
// the file and the reason, leaving no backup, when the target cannot be
// read or written or the backup cannot be made.
TStagedAtomicFile StageInPlace(TStagedAtomicFile staged, const struct stat& old,
                               std::string_view content, int folderError) {
    const fs::path dir = FolderOf(staged.target);
    const auto fail = [&](int error) {
        std::string why = std::strerror(error);
        // Unreadable, its content could not be kept: told with the folder
        // that would have let a copy replace it.
        if (::access(staged.target.c_str(), R_OK) != 0) {
            why = "it cannot be read to keep its old content (" + why + ")";
            if (folderError != 0)
                why = "its folder " + dir.string() + " cannot be written (" +
                      std::strerror(folderError) + ") and " + why;
        }
        DropStaged(staged);
        throw EFileWriteError(staged.path, why);
    };
    staged.file = TFd(::open(staged.target.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (staged.file.Get() < 0) fail(errno);
    struct stat now {};
    if (::fstat(staged.file.Get(), &now) != 0) fail(errno);
    // Replaced meanwhile by what is no file: nothing of it is written.
    if (!S_ISREG(now.st_mode)) fail(EINVAL);
    char buf[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(staged.file.Get(), buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(errno);
        if (n == 0) break;
        staged.old.append(buf, static_cast<size_t>(n));
        at += n;
    }
    if (folderError == 0) {
        const fs::path backup = InPlaceBackupOf(staged.target);
        const int fd =
            ::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) {
            staged.file.Close();
            throw EFileWriteError(staged.path, LeftBackupReason(backup));
        }
        if (fd < 0) fail(errno);
        staged.temp = backup.string();
        // The writer's, in the file's group where he may give it that,
        // readable as the file is.
        // Before its content goes in, so that a write cut short there
        // leaves one the file's owner may read too.
        [[maybe_unused]] const int grouped = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        int error = ::fchmod(fd, old.st_mode & 0666) != 0 ? errno : 0;
        if (error == 0) error = WriteAllAt(fd, staged.old, 0);
        // On the disk before the file is touched: a crash part way through
        // the write must find it.
        if (error == 0 && ::fsync(fd) != 0) error = errno;
        if (::close(fd) != 0 && error == 0) error = errno;
        if (error != 0) fail(error);
        SyncFolder(dir);
    }
    staged.inPlace = true;
    staged.content = content;
    return staged;
}

// Writes content to a temporary file beside path's target, with the target's
// owner and group and the permissions of like (when given), else of the
// target; like's owner and group too for a target made anew. Throws EFileWriteError naming path and
// the reason, leaving no temporary file, when path cannot be written. A target a copy cannot
// replace, whose owner and group it cannot keep, in a folder that takes no
// new file, or with other names that a copy would leave with the old
// content, is readied to be written in place instead (StageInPlace); a
// file made like another that cannot take its owner is the writer's. Made
// anew (with like), a target that is there is not looked at: the copy made
// like the other file takes its place, where path's links lead or, over a
// link, of path's own name.
TStagedAtomicFile StageAtomicFile(const fs::path& path, std::string_view content,
                                  TDurability durability, const struct stat* like = nullptr,
                                  TOverOld over = TOverOld::Keep) {
    // The checks of IsReadOnlyFile, each with its reason; a folder where the
    // file would go is told before anything is written.
    if (over == TOverOld::Keep) {
        if (std::string why = FileWriteRefusal(path); !why.empty())
            throw EFileWriteError(path, why);
    }
    TStagedAtomicFile staged;
    staged.path = path;
    staged.target = over == TOverOld::ReplaceLink ? path : LinkTarget(path);
    struct stat old {};
    staged.existed = over == TOverOld::ReplaceLink ? ::lstat(path.c_str(), &old) == 0
                                                   : ::stat(staged.target.c_str(), &old) == 0;
    // Whether the new copy keeps what the file there has (else like's).
    const bool keep = staged.existed && over == TOverOld::Keep;
    const fs::path dir = FolderOf(staged.target);
    staged.temp = (dir / ("." + staged.target.filename().string() + ".XXXXXX")).string();
    // A copy of a file stays private until it has the file's mode; a file
    // made anew has the mode any new file gets there (the umask a team
    // shares its files with, a folder's default ACL).
    const bool fresh = !keep && like == nullptr;
    int fd = MakeTemporaryFile(staged.temp, fresh ? 0666 : 0600);
    if (fd < 0) {
        const int error = errno;
        staged.temp.clear();
        // A folder the user may not write: a file there that he may write
        // is written in place.
        if (keep && (error == EACCES || error == EPERM))
            return StageInPlace(std::move(staged), old, content, error);
        Fail(path, error);
    }
    // From here on the temporary file goes again on every way out but the
    // rename. Each step keeps its own errno: a later call would overwrite it.
    const auto drop = [&](const std::string& why) {
        ::close(fd);
        DropStaged(staged);
        throw EFileWriteError(path, why);
    };
    const auto inPlace = [&] {
        ::close(fd);
        DropStaged(staged);
        return StageInPlace(std::move(staged), old, content, 0);
    };
    // A file of several names (hard links) is written in place, so that
    // every name shows the new content; one that cannot be read, to keep
    // what it held, is replaced as before.
    if (keep && old.st_nlink > 1 && ::access(staged.target.c_str(), R_OK) == 0) return inPlace();
    // Before the content: a copy that cannot keep the owner is not written.
    if (!keep && like != nullptr) old = *like;
    if (keep || like != nullptr) {
        if (!GiveOwner(fd, old.st_uid, old.st_gid).empty()) {
            if (keep) return inPlace();
            [[maybe_unused]] const int grouped = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        }
    } else {
        GiveToFolderOwner(staged.temp);
    }
    int error = WriteAllAt(fd, content, 0);
    // After the owner: a new owner takes the set-user-ID bits away again. A
    // copy made like another file (a backup) takes that file's mode, also
    // where it keeps the owner of the one it replaces: a team's backup stays
    // as writable by the team as the file it holds.
    const mode_t mode = like != nullptr ? like->st_mode & 0777
                        : keep          ? old.st_mode & 07777
                                        : old.st_mode & 0777;
    if (error == 0 && !fresh && ::fchmod(fd, mode) != 0) error = errno;
    if (error == 0 && durability == TDurability::Durable && ::fsync(fd) != 0) error = errno;
    if (error != 0) drop(std::strerror(error));
    if (::close(fd) != 0) {
        error = errno;
        DropStaged(staged);
        Fail(path, error);
    }
    return staged;
}

// Writes the new content into the file itself; 0, else the errno of the
// failure.
int WriteInPlace(TStagedAtomicFile& staged) {
    const int fd = staged.file.Get();
    int error = WriteAllAt(fd, staged.content, 0, &staged.changed);
    if (error != 0) return error;
    // Made shorter, the file loses the end of its old content too.
    if (staged.content.size() < staged.old.size()) staged.changed = staged.old.size();
    if (::ftruncate(fd, static_cast<off_t>(staged.content.size())) != 0) return errno;
    if (::fsync(fd) != 0) return errno;
    return 0;
}

// Puts the old content back into a file written in place: only as much as
// the write reached, into room the file had, so that the file-size limit or
// the full disk that stopped the write does not stop this; 0, else the
// errno of the failure.
int PutBack(TStagedAtomicFile& staged) {
    const int fd = staged.file.Get();
    const size_t reach = std::min(staged.changed, staged.old.size());
    int error = WriteAllAt(fd, std::string_view(staged.old).substr(0, reach), 0);
    if (error == 0 && ::ftruncate(fd, static_cast<off_t>(staged.old.size())) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    return error;
}

// Keeps the old content of a file written in place, which could not be put
// back, in a file of its own where the user may write (his state folder,
// else the temporary folder): its name, or "" with why set.
std::string KeepElsewhere(const TStagedAtomicFile& staged, std::string& why) {
    std::error_code ec;
    fs::path folders[2];
    try {
        folders[0] = UserStateDir();
    } catch (...) {
    }
    folders[1] = fs::temp_directory_path(ec);
    for (const fs::path& folder : folders) {
        if (folder.empty()) continue;
        std::string name =
            (folder / (staged.target.filename().string() + ".old-content.XXXXXX")).string();
        const int fd = MakeTemporaryFile(name, 0600);
        if (fd < 0) {
            why = std::strerror(errno);
            continue;
        }
        int error = WriteAllAt(fd, staged.old, 0);
        if (error == 0 && ::fsync(fd) != 0) error = errno;
        if (::close(fd) != 0 && error == 0) error = errno;
        if (error == 0) {
            GiveToFolderOwner(name);
            return name;
        }
        ::unlink(name.c_str());
        why = std::strerror(error);
    }
    return {};
}

// Undoes a write in place: "" when the old content is back, else what
// became of it, which its backup or a copy kept elsewhere keeps. named: the
// words say whose content it is.
std::string PutBackOrKeep(TStagedAtomicFile& staged, bool named) {
    const int error = PutBack(staged);
    if (error == 0) return {};
    std::string words = (named ? "the old content of " + staged.path.string() : "its old content") +
                        " could not be put back (" + std::strerror(error) + ")";
    std::string kept = staged.temp;
    std::string why;
    if (kept.empty()) kept = KeepElsewhere(staged, why);
    // Whatever holds it now stays.
    staged.temp.clear();
    if (kept.empty()) return words + " nor kept in a file (" + why + ")";
    return words + " and is kept in " + kept;
}

// Puts staged files in place: those written in place first, each of which
// puts its old content back when its write fails, then the renames. A
// failure of either undoes the writes in place made so far, so that they
// and the files not renamed stay as they were; a file made anew by a rename
// goes again, one replaced by a rename keeps its new content. Throws
// EFileWriteError naming the file that failed and the reason, with where
// any old content that could not be put back is kept.
void CommitStaged(std::vector<TStagedAtomicFile>& staged, TDurability durability) {
    std::vector<TStagedAtomicFile*> written;
    const auto fail = [&](const fs::path& path, std::string why) {
        for (auto it = written.rbegin(); it != written.rend(); ++it)
            if (const std::string note = PutBackOrKeep(**it, true); !note.empty())
                why += "; " + note;
        for (TStagedAtomicFile& s : staged) DropStaged(s);
        throw EFileWriteError(path, why);
    };
    for (TStagedAtomicFile& s : staged) {
        if (!s.inPlace) continue;
        if (const int error = WriteInPlace(s); error != 0) {
            std::string why = std::strerror(error);
            if (const std::string note = PutBackOrKeep(s, false); !note.empty()) why += "; " + note;
            fail(s.path, why);
        }
        written.push_back(&s);
    }
    std::vector<const TStagedAtomicFile*> renamed;
    for (TStagedAtomicFile& s : staged) {
        if (s.inPlace) continue;
        if (::rename(s.temp.c_str(), s.target.c_str()) != 0) {
            const int error = errno;
            for (const TStagedAtomicFile* r : renamed)
                if (!r->existed) ::unlink(r->target.c_str());
            fail(s.path, std::strerror(error));
        }
        s.temp.clear();
        renamed.push_back(&s);
        // The new content is whole in place; a folder that cannot be synced
        // does not undo that, so only the file's own fsync decides success.
        if (durability == TDurability::Durable) SyncFolder(FolderOf(s.target));
    }
    // All whole: the backups beside the files written in place go.
    for (TStagedAtomicFile* s : written) DropStaged(*s);
}

// Why no file can be made at path because its folder may not be written,
// "its folder /x cannot be written (Permission denied)"; "" when the file is
// there, its folder takes new files, or its write will tell what else
// stands in the way.
std::string FolderRefusesNewFile(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 || errno != ENOENT) return {};
    fs::path dir;
    try {
        dir = FolderOf(LinkTarget(path));
    } catch (const EFileWriteError&) {
        return {};
    }
    if (::access(dir.c_str(), W_OK | X_OK) == 0) return {};
    const int error = errno;
    if (error != EACCES && error != EPERM) return {};
    return "its folder " + dir.string() + " cannot be written (" + std::strerror(error) + ")";
}

// Why the old backup at path, a regular file where its links lead, cannot
// be written as WriteFileAtomically writes a file (a copy that keeps its
// owner, or in place): another member's that this writer may not write or
// read, one made read-only, one a write cut short left torn; "" when it can
// be.
std::string BackupUnwritable(const fs::path& path) {
    if (std::string why = FileWriteRefusal(path); !why.empty()) return why;
    if (!CanWriteFileAtomically(path))
        return ::access(path.c_str(), R_OK) != 0 ? std::strerror(errno) : std::strerror(EACCES);
    return {};
}

// Why a new file may not take the place of the file at path (where its
// links lead, or of the name itself), "" when it may: its folder may not be
// written, or lets only a file's owner replace it (the sticky bit of a
// team's 3775 folder).
std::string ReplaceRefusal(const fs::path& path, TOverOld over) {
    fs::path target = path;
    if (over == TOverOld::Replace) {
        try {
            target = LinkTarget(path);
        } catch (const EFileWriteError& e) {
            return e.Reason();
        }
    }
    const fs::path dir = FolderOf(target);
    struct stat folder {
    }, file{};
    if (::access(dir.c_str(), W_OK | X_OK) != 0 || ::stat(dir.c_str(), &folder) != 0)
        return "its folder " + dir.string() + " cannot be written (" + std::strerror(errno) + ")";
    if ((folder.st_mode & S_ISVTX) != 0 && ::geteuid() != 0 && folder.st_uid != ::geteuid() &&
        (::lstat(target.c_str(), &file) != 0 || file.st_uid != ::geteuid()))
        return "its folder " + dir.string() + " lets only its owner replace it";
    return {};
}

// What a writer does with a file of his own at path (a save's backup, a
// by-product of what he asked): writes it (Keep, also one made where there
// is none), makes it anew, or goes without it (unkept, why).
struct TOwnFilePlan {
    TOverOld over = TOverOld::Keep;
    std::string unkept;
    fs::path leftover;  // see TBackupNote
};

// The file is the writer's, and what stands where it goes never stops his
// work: one he may not write is made anew where the folder lets him; one
// that is no file, or that neither can be, is left as it is and the work
// done without it (a save without its backup, a dump written elsewhere).
TOwnFilePlan PlanOwnFile(const fs::path& path) {
    TOwnFilePlan plan;
    const auto without = [&](std::string why, const std::string& refusal) {
        plan.unkept =
            refusal.empty() ? std::move(why) : "it cannot be written (" + why + "), and " + refusal;
        return plan;
    };
    struct stat name {
    }, st{};
    if (::lstat(path.c_str(), &name) != 0) {
        // None there: one is made where its folder takes a new file.
        plan.unkept = FolderRefusesNewFile(path);
        return plan;
    }
    // A link is written where it leads; one that leads nowhere the saver
    // may write (a folder he may not enter, a folder or file not there)
    // gives its own name to the new one.
    const auto overTheLink = [&](const std::string& why) {
        if (std::string refusal = ReplaceRefusal(path, TOverOld::ReplaceLink); !refusal.empty())
            return without(why, refusal);
        plan.over = TOverOld::ReplaceLink;
        return plan;
    };
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        std::string why = std::strerror(error);
        if (error == ENOENT) {
            why = FileWriteRefusal(path);
            if (why.empty()) return plan;  // made at the link's end
        }
        return overTheLink(why);
    }
    if (!S_ISREG(st.st_mode)) return without(NotAFileReason(st.st_mode), "");
    const std::string unwritable = BackupUnwritable(path);
    if (unwritable.empty()) return plan;
    if (std::string refusal = ReplaceRefusal(path, TOverOld::Replace); !refusal.empty()) {
        // Another member's that the folder keeps his: told with whose it is
        // and how the team gets on, as a compile tells of his outputs.
        if (TStuckFiles stuck = StuckFiles({path}); !stuck.why.empty())
            return without(std::move(stuck.why), "");
        return S_ISLNK(name.st_mode) ? overTheLink(unwritable) : without(unwritable, refusal);
    }
    plan.over = TOverOld::Replace;
    // What a write of it cut short left beside it may hold the only copy of
    // older text: it stays, and the save says so.
    try {
        if (const fs::path left = InPlaceBackupOf(LinkTarget(path));
            ::lstat(left.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            plan.leftover = left;
    } catch (const EFileWriteError&) {
    }
    return plan;
}

}  // namespace

void WriteFileAtomically(const fs::path& path, std::string_view content, TDurability durability) {
    std::vector<TStagedAtomicFile> staged;
    staged.push_back(StageAtomicFile(path, content, durability));
    CommitStaged(staged, durability);
}

TBackupNote WriteFileKeepingBackup(const fs::path& path, std::string_view content,
                                   const fs::path& backup, TDurability durability) {
    // The file's own refusals come first: a save refused makes no backup.
    std::vector<TStagedAtomicFile> staged;
    staged.push_back(StageAtomicFile(path, content, durability));
    // Written in place, the backup's content is read at the commit.
    std::string copy;
    TOwnFilePlan plan;
    try {
        // A backup that is the file itself (a .bak saved, a second name of
        // the file, a link to it) cannot hold the old content beside the
        // new: the file is saved without one, told unless it is its own name.
        std::error_code ec;
        const bool itself =
            staged.front().existed && fs::equivalent(staged.front().target, backup, ec);
        if (itself &&
            fs::absolute(path).lexically_normal() != fs::absolute(backup).lexically_normal())
            plan.unkept = "it is another name of the file saved";
        if (staged.front().existed && !itself) plan = PlanOwnFile(backup);
        if (staged.front().existed && !itself && plan.unkept.empty()) {
            struct stat old {};
            if (::stat(staged.front().target.c_str(), &old) != 0) Fail(backup, errno);
            copy = staged.front().inPlace ? staged.front().old
                                          : ReadWholeFile(staged.front().target, backup);
            // Renamed, the copy goes in place before the file, so that the
            // old content is in one of them at every moment.
            TStagedAtomicFile copied = StageAtomicFile(backup, copy, durability, &old, plan.over);
            staged.insert(staged.begin(), std::move(copied));
        }
    } catch (...) {
        for (TStagedAtomicFile& s : staged) DropStaged(s);
        throw;
    }
    CommitStaged(staged, durability);
    return {plan.unkept, plan.leftover};
}

fs::path ByProductPath(const fs::path& path) {
    if (PlanOwnFile(path).unkept.empty()) return path;
    try {
        return UserStateDir() / path.filename();
    } catch (const std::exception&) {
        return path;  // no folder of his own: its write tells why not here
    }
}

namespace {

// Writes a file of the writer's own as plan says, or says why it cannot.
void WriteAsPlanned(const fs::path& path, std::string_view content, TDurability durability,
                    const TOwnFilePlan& plan) {
    if (!plan.unkept.empty()) throw EFileWriteError(path, plan.unkept);
    std::vector<TStagedAtomicFile> staged;
    staged.push_back(StageAtomicFile(path, content, durability, nullptr, plan.over));
    CommitStaged(staged, durability);
}

}  // namespace

void WriteOwnFile(const fs::path& path, std::string_view content, TDurability durability) {
    // A file its owner marked read-only is kept, as a save keeps it: making
    // it anew, as a by-product is, would pass over his word.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
        throw EFileWriteError(path, "the file is read-only");
    WriteAsPlanned(path, content, durability, PlanOwnFile(path));
}

fs::path WriteByProduct(const fs::path& path, std::string_view content, TDurability durability) {
    const TOwnFilePlan plan = PlanOwnFile(path);
    if (plan.unkept.empty()) {
        WriteAsPlanned(path, content, durability, plan);
        return path;
    }
    fs::path written;
    try {
        written = UserStateDir() / path.filename();
    } catch (const std::exception&) {
        throw EFileWriteError(path, plan.unkept);
    }
    WriteAsPlanned(written, content, durability, PlanOwnFile(written));
    return written;
}

void WriteFilesAtomically(const std::vector<TFileContent>& files, TDurability durability) {
    std::vector<TStagedAtomicFile> staged;
    try {
        for (const TFileContent& file : files)
            staged.push_back(StageAtomicFile(file.path, file.content, durability));
    } catch (...) {
        for (TStagedAtomicFile& s : staged) DropStaged(s);
        throw;
    }
    CommitStaged(staged, durability);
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
