#include "platform/fileowner.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/atomicfile.h"
#include "platform/userdirs.h"

namespace platform {

namespace {

std::string UserName(uid_t uid) {
    std::vector<char> buf(4096);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr)
        return found->pw_name;
    return std::to_string(uid);
}

std::string GroupName(gid_t gid) {
    std::vector<char> buf(4096);
    group gr{};
    group* found = nullptr;
    if (::getgrgid_r(gid, &gr, buf.data(), buf.size(), &found) == 0 && found != nullptr)
        return found->gr_name;
    return std::to_string(gid);
}

// The group of a user's own: that of his passwd entry, else none known.
bool PrimaryGroup(uid_t uid, gid_t& gid) {
    std::vector<char> buf(4096);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr)
        return false;
    gid = found->pw_gid;
    return true;
}

// The path as written, made absolute and without "." and "..", with no
// empty name at its end.
std::filesystem::path Plain(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec).lexically_normal();
    if (p.has_relative_path() && p.filename().empty()) p = p.parent_path();
    return p;
}

// True when path lies below one of the user's own folders: his home, and
// the XDG folders the environment names (which may lie elsewhere, as the
// run-time folder /run/user/<uid> does).
bool InUsersTree(const std::filesystem::path& path) {
    const std::filesystem::path p = Plain(path);
    const auto below = [&p](const std::filesystem::path& folder) {
        const std::filesystem::path f = Plain(folder);
        const auto [at, from] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
        return at == f.end() && from != p.end();
    };
    if (below(HomeDir())) return true;
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
        if (const char* v = std::getenv(name); v != nullptr && v[0] == '/' && below(v)) return true;
    return false;
}

bool InGroup(gid_t gid) {
    if (gid == ::getegid()) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<size_t>(i)] == gid) return true;
    return false;
}

}  // namespace

std::string OwnerText(uid_t uid, gid_t gid) { return UserName(uid) + ":" + GroupName(gid); }

bool MayGiveOwner(uid_t uid, gid_t gid) {
    return ::geteuid() == 0 || (uid == ::geteuid() && InGroup(gid));
}

std::string GiveOwner(int fd, uid_t uid, gid_t gid) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == uid && st.st_gid == gid) return {};
    if (::fchown(fd, uid, gid) == 0) return {};
    const int error = errno;
    return "the file belongs to " + OwnerText(uid, gid) + ", which its new copy written by " +
           UserName(::geteuid()) + " could not keep (" + std::strerror(error) + ")";
}

void GiveToFolderOwner(const std::filesystem::path& made) {
    if (::geteuid() != 0 || !InUsersTree(made)) return;
    const std::filesystem::path entry = Plain(made);
    // The folder is held open and the entry looked up in it, so that both
    // are what the owner is taken from and given to, whatever is renamed
    // meanwhile.
    const int dirFd = ::open(entry.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    struct stat dir {};
    if (::fstat(dirFd, &dir) == 0 && dir.st_uid != ::geteuid()) {
        const int fd = ::openat(dirFd, entry.filename().c_str(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() &&
            (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink == 1))) {
            // What the kernel gives a file the folder's owner makes there.
            gid_t gid = dir.st_gid;
            if ((dir.st_mode & S_ISGID) == 0) PrimaryGroup(dir.st_uid, gid);
            [[maybe_unused]] const int given = ::fchown(fd, dir.st_uid, gid);
        }
        if (fd >= 0) ::close(fd);
    }
    ::close(dirFd);
}

std::filesystem::path FileToMake(const std::filesystem::path& path) {
    std::filesystem::path target;
    try {
        target = LinkTarget(path);
    } catch (const EFileWriteError&) {
        return {};
    }
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) return {};
    return target;
}

std::ofstream OpenOutputFile(const std::filesystem::path& file, std::ios::openmode mode) {
    const std::filesystem::path made = FileToMake(file);
    std::ofstream out(file, mode);
    if (!made.empty() && out) GiveToFolderOwner(made);
    return out;
}

void MakeFolders(const std::filesystem::path& folder, std::error_code& ec) {
    ec.clear();
    // The first folder missing, and each below it, is made in turn.
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path p = Plain(folder); p.has_relative_path(); p = p.parent_path()) {
        std::error_code gone;
        if (std::filesystem::exists(p, gone)) break;
        missing.push_back(p);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (std::filesystem::create_directory(*it, ec)) GiveToFolderOwner(*it);
        if (ec) return;
    }
    if (!std::filesystem::is_directory(folder, ec) && !ec)
        ec = std::make_error_code(std::errc::not_a_directory);
}

}  // namespace platform
