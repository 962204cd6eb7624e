#include "compiler/compileoutputs.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/filelimit.h"
#include "platform/fileowner.h"

namespace shell {

namespace {

namespace fs = std::filesystem;

// The old bytes of a file written in place are held up to this; a larger
// one that the compile cut short is removed instead.
constexpr off_t kMaxHeldBytes = 64 << 20;

const char* const kLeft = "it is as an earlier compile left it";

int64_t Ns(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

int64_t NowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Ns(now);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool Unchanged(const struct stat& a, const struct stat& b) {
    return SameFile(a, b) && a.st_size == b.st_size && Ns(a.st_mtim) == Ns(b.st_mtim) &&
           Ns(a.st_ctim) == Ns(b.st_ctim);
}

// Where a write to path lands: the end of its links, as an absolute path.
std::string WriteTarget(const std::string& path) {
    std::error_code ec;
    fs::path at = fs::absolute(path, ec);
    if (ec) return path;
    for (int hops = 0; hops < 40; ++hops) {
        if (!fs::is_symlink(fs::symlink_status(at, ec))) break;
        const fs::path next = fs::read_symlink(at, ec);
        if (ec) break;
        at = (at.parent_path() / next).lexically_normal();
    }
    return at.string();
}

bool ReadWhole(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Writes text whole to fd; only calls a signal handler may make.
bool WriteAll(int fd, const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

bool Replaceable(const std::string& target, const struct stat& st) {
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid == ::geteuid()) return false;
    if (::access(target.c_str(), W_OK) == 0) return false;  // written in place, its owner's
    const std::string folder = fs::path(target).parent_path().string();
    struct stat dir {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &dir) != 0) return false;
    if ((dir.st_mode & S_ISVTX) != 0 && dir.st_uid != ::geteuid()) return false;
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

bool ReplaceableOutput(const std::string& path) {
    const std::string target = WriteTarget(path);
    struct stat st {};
    return ::stat(target.c_str(), &st) == 0 && Replaceable(target, st);
}

TCompileOutputs::TCompileOutputs(const std::string& errorFile, bool appendError,
                                 const std::vector<TOutputFile>& outputs) {
    entries_.reserve(outputs.size() + 1);
    entries_.push_back({});
    if (!errorFile.empty()) {
        TEntry& e = entries_.back();
        e.path = errorFile;
        e.target = WriteTarget(errorFile);
        if (appendError) {
            e.how = THow::Appended;
            if (::stat(e.target.c_str(), &e.before) != 0) e.before = {};
        } else {
            SetAside(e);
            // The error file stays its owner's: its time tells no build
            // anything.
            e.copy.clear();
        }
    }
    for (const auto& output : outputs) {
        TEntry e;
        e.path = output.path;
        e.target = WriteTarget(output.path);
        e.record = output.record;
        // A file named twice is set aside once, and settled there.
        const auto first = std::find_if(entries_.begin(), entries_.end(), [&](const TEntry& o) {
            return !o.path.empty() && o.target == e.target;
        });
        if (first != entries_.end()) {
            e = *first;
            e.twin = true;
        } else {
            SetAside(e);
            if (e.record && e.how == THow::InPlace) {
                [[maybe_unused]] const int emptied = ::truncate(e.target.c_str(), 0);
            }
        }
        entries_.push_back(std::move(e));
    }
}

TCompileOutputs::~TCompileOutputs() { GiveBackAll(); }

void TCompileOutputs::SetAside(TEntry& e) {
    e.takenNs = NowNs();
    if (::stat(e.target.c_str(), &e.before) != 0) {
        e.before = {};
        e.how = THow::Absent;
        return;
    }
    // A folder or a pipe there was refused before; it is judged as it is.
    if (!S_ISREG(e.before.st_mode)) return;
    if ((platform::MayGiveOwner(e.before.st_uid, e.before.st_gid) && e.before.st_nlink == 1) ||
        Replaceable(e.target, e.before)) {
        const fs::path target(e.target);
        std::string temp =
            (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
        const int fd = ::mkstemp(temp.data());
        if (fd >= 0) {
            ::close(fd);
            if (::rename(e.target.c_str(), temp.c_str()) == 0) {
                e.aside = temp;
                e.how = THow::Aside;
                return;
            }
            ::unlink(temp.c_str());
        }
    }
    e.how = THow::InPlace;
    e.holding = e.before.st_size <= kMaxHeldBytes && ReadWhole(e.target, e.held);
    // Named now: giving back may run in a signal handler.
    const fs::path target(e.target);
    e.copy = (target.parent_path() /
              ("." + target.filename().string() + ".back" + std::to_string(::getpid())))
                 .string();
}

std::string TCompileOutputs::Judge(const TEntry& e, bool grows) const {
    struct stat after {};
    if (::stat(e.target.c_str(), &after) != 0)
        return e.how == THow::Aside ? kLeft : "it is not there";
    if (!S_ISREG(after.st_mode)) return platform::NotAFileReason(after.st_mode);
    if (after.st_size == 0) return "it is empty";
    switch (e.how) {
        case THow::Appended:
            if (e.before.st_nlink == 0 || !SameFile(e.before, after)) return {};
            return grows && after.st_size <= e.before.st_size ? "nothing was added to it" : "";
        case THow::InPlace: {
            if (!SameFile(e.before, after) || after.st_size != e.before.st_size ||
                Ns(after.st_ctim) != Ns(e.before.st_ctim))
                return {};
            // A file system stamps in steps, of a second on some: only a
            // change time older than the compile by more than that tells
            // the same file.
            constexpr int64_t kCoarsestStep = 1000000000;
            return Ns(e.before.st_ctim) + kCoarsestStep < e.takenNs ? kLeft : "";
        }
        default:
            return {};
    }
}

std::string TCompileOutputs::NotWritten(size_t i) const { return Judge(entries_[i + 1], false); }

std::string TCompileOutputs::ErrorFileNotWritten() const {
    const TEntry& e = entries_[0];
    return e.path.empty() ? "" : Judge(e, true);
}

bool TCompileOutputs::WasThere(size_t i) const {
    const THow how = entries_[i + 1].how;
    return how == THow::Aside || how == THow::InPlace;
}

bool TCompileOutputs::IsThere(size_t i) const {
    struct stat st {};
    return ::lstat(entries_[i + 1].target.c_str(), &st) == 0;
}

void TCompileOutputs::GiveBack(TEntry& e) {
    if (e.twin || e.settled || e.path.empty()) return;
    e.settled = true;
    const char* target = e.target.c_str();
    struct stat now {};
    switch (e.how) {
        case THow::Aside:
            ::rename(e.aside.c_str(), target);
            break;
        case THow::Absent:
            ::unlink(target);
            break;
        case THow::Appended:
            if (::stat(target, &now) != 0 || !S_ISREG(now.st_mode)) break;
            if (e.before.st_nlink == 0) {
                ::unlink(target);
            } else if (now.st_size > e.before.st_size) {
                [[maybe_unused]] const int cut = ::truncate(target, e.before.st_size);
            }
            break;
        case THow::InPlace: {
            const bool gone = ::stat(target, &now) != 0;
            if (!gone && Unchanged(now, e.before)) break;
            // One that went (a build begins its error file anew) is made
            // again, its owner's as it was.
            const int fd = e.holding ? ::open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                                              e.before.st_mode & 07777)
                                     : -1;
            bool back = false;
            if (fd >= 0) {
                if (gone) {
                    [[maybe_unused]] const int given =
                        ::fchown(fd, e.before.st_uid, e.before.st_gid);
                    ::fchmod(fd, e.before.st_mode & 07777);
                }
                back = WriteAll(fd, e.held);
                // Its own time too, so it looks no newer than it was; also
                // where the old bytes could not all go back.
                const timespec times[2] = {e.before.st_atim, e.before.st_mtim};
                const bool timed = ::futimens(fd, times) == 0;
                back = ::close(fd) == 0 && back;
                if (back && !timed && !e.record) e.newTime = !GiveBackCopy(e, times);
            }
            if (!back) ::unlink(target);
            break;
        }
        case THow::None:
            break;
    }
}

bool TCompileOutputs::GiveBackCopy(const TEntry& e, const timespec (&times)[2]) {
    // Only a file's owner may set its time, and make takes an old program
    // with a new time for a current one: a copy of the old bytes, with the
    // old time, goes over it. The copy is the builder's (its group and
    // permissions kept where he may), as a new output of his compile would
    // be. Not for a file of several names, whose other names would keep
    // the file he replaced.
    if (e.copy.empty() || e.before.st_nlink != 1) return false;
    const char* copy = e.copy.c_str();
    const int fd = ::open(copy, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool made = WriteAll(fd, e.held);
    if (e.before.st_gid != ::getegid()) {
        [[maybe_unused]] const int grouped = ::fchown(fd, static_cast<uid_t>(-1), e.before.st_gid);
    }
    ::fchmod(fd, e.before.st_mode & 07777);
    made = ::futimens(fd, times) == 0 && made;
    made = ::close(fd) == 0 && made;
    if (made && ::rename(copy, e.target.c_str()) == 0) return true;
    ::unlink(copy);
    return false;
}

void TCompileOutputs::GroupLike(const std::string& file) {
    struct stat st {};
    groupBits_ = ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_mode & 060 : 0;
}

void TCompileOutputs::KeepOne(TEntry& e, mode_t groupBits) {
    if (e.twin || e.settled || e.path.empty()) return;
    e.settled = true;
    if (e.how != THow::Aside && e.how != THow::Absent) return;
    const int fd = ::open(e.target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat now {};
    // One made where there was none: the writer's, as made, and its
    // group's permissions too.
    if (e.how == THow::Absent) {
        if (fd >= 0 && ::fstat(fd, &now) == 0 && S_ISREG(now.st_mode) && now.st_nlink == 1 &&
            now.st_uid == ::geteuid() && (now.st_mode & groupBits) != groupBits)
            ::fchmod(fd, (now.st_mode | groupBits) & 07777);
        if (fd >= 0) ::close(fd);
        return;
    }
    if (fd >= 0 && ::fstat(fd, &now) == 0 && S_ISREG(now.st_mode)) {
        // What root writes over a user's file stays his; a new file would
        // otherwise be the writer's, with the writer's permissions.
        // Another user's that this one replaced becomes his, in its group
        // where he is a member of it, with the permissions his compile
        // made it with: the old ones (read-only to him, as a file root left
        // is) were its old owner's, and would refuse his next compile.
        bool madeAnew = false;
        if ((now.st_uid != e.before.st_uid || now.st_gid != e.before.st_gid) &&
            ::fchown(fd, e.before.st_uid, e.before.st_gid) != 0) {
            madeAnew = now.st_uid != e.before.st_uid;
            if (now.st_gid != e.before.st_gid) {
                [[maybe_unused]] const int grouped =
                    ::fchown(fd, static_cast<uid_t>(-1), e.before.st_gid);
            }
        }
        // After the owner: a new owner takes the set-user-ID bits away.
        // The group may write it where it may write the source.
        if (!madeAnew)
            ::fchmod(fd, (e.before.st_mode | groupBits) & 07777);
        else if ((now.st_mode & groupBits) != groupBits)
            ::fchmod(fd, (now.st_mode | groupBits) & 07777);
    }
    if (fd >= 0) ::close(fd);
    ::unlink(e.aside.c_str());
}

void TCompileOutputs::GiveBackOutputs() {
    for (size_t i = 1; i < entries_.size(); ++i) GiveBack(entries_[i]);
}

void TCompileOutputs::KeepErrorFile() { KeepOne(entries_[0], groupBits_); }

std::string TCompileOutputs::NewTimes() const {
    std::string text;
    for (size_t i = 1; i < entries_.size(); ++i) {
        if (!entries_[i].newTime || entries_[i].twin) continue;
        if (!text.empty()) text += "; ";
        text += entries_[i].target +
                " has its old content but a new time (only its owner may set it back): make may "
                "take it for current";
    }
    return text;
}

void TCompileOutputs::Keep() {
    for (auto& e : entries_) KeepOne(e, groupBits_);
}

void TCompileOutputs::GiveBackAll() {
    for (auto& e : entries_) GiveBack(e);
}

void TCompileOutputs::Urgent(void* outputs) {
    static_cast<TCompileOutputs*>(outputs)->GiveBackAll();
}

// ---- new files of root's in a user's folders ------------------------------

namespace {

std::vector<std::string> SortedNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Without allocating: a signal handler looks names up.
bool Listed(const std::vector<std::string>& sorted, const char* name) {
    size_t low = 0, high = sorted.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        const int order = std::strcmp(sorted[mid].c_str(), name);
        if (order == 0) return true;
        if (order < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return false;
}

}  // namespace

TNewFilesOwner::TNewFilesOwner(const std::vector<std::string>& files) {
    // Only root makes files another user's folder must get back.
    if (::geteuid() != 0) return;
    for (const auto& file : files) {
        if (file.empty()) continue;
        std::error_code ec;
        const std::string folder = fs::absolute(WriteTarget(file), ec).parent_path().string();
        if (ec || std::any_of(folders_.begin(), folders_.end(),
                              [&](const TFolder& f) { return f.path == folder; }))
            continue;
        TFolder f{folder, 0, 0, {}};
        if (platform::NewFileOwnerIn(folder, f.uid, f.gid)) {
            f.names = SortedNames(folder);
            folders_.push_back(std::move(f));
        }
    }
}

void TNewFilesOwner::GiveNewFiles() const {
    for (const auto& folder : folders_) {
        const int dirFd = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0) continue;
        // The entries as the kernel hands them: readdir may allocate.
        alignas(dirent64) char buffer[8192];
        for (ssize_t got; (got = ::getdents64(dirFd, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
                at += entry->d_reclen;
                if (!Listed(folder.names, entry->d_name))
                    platform::GiveEntry(dirFd, entry->d_name, folder.uid, folder.gid);
            }
        ::close(dirFd);
    }
}

// ---- a build ------------------------------------------------------------

TBuildRun::TBuildRun(const std::string& errorFile, const std::string& like)
    : errorFile_(errorFile, false, {}) {
    if (!like.empty()) errorFile_.GroupLike(like);
    // One that could not be set aside (another user's, one of several
    // names) is held, and goes as the build begins it anew; through a link
    // (the user's choice of place), or where he may write it (a team
    // member's, which stays its owner's), it is emptied.
    struct stat st {};
    if (!errorFile.empty() && ::stat(errorFile.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        if ((::lstat(errorFile.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ||
            ::access(errorFile.c_str(), W_OK) == 0) {
            [[maybe_unused]] const int emptied = ::truncate(errorFile.c_str(), 0);
        } else {
            ::unlink(errorFile.c_str());
        }
    }
    held_.SetUrgent(&TCompileOutputs::Urgent, &errorFile_);
}

TBuildRun::~TBuildRun() {
    held_.SetUrgent(nullptr, nullptr);
    if (held_.Held() != 0)
        errorFile_.GiveBackAll();
    else
        errorFile_.Keep();
    held_.Deliver();
}

bool TBuildRun::Interrupted() const { return held_.Held() != 0; }

}  // namespace shell
