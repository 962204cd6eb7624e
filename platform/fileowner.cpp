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

// Where path is: absolute, its folder's links followed (the last name
// stays as it is: a link made there is itself the entry).
std::filesystem::path Resolved(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec).lexically_normal();
    if (p.has_relative_path() && p.filename().empty()) p = p.parent_path();
    if (!p.has_relative_path()) return p;
    const std::filesystem::path folder = std::filesystem::weakly_canonical(p.parent_path(), ec);
    return ec ? p : folder / p.filename();
}

// True when folder is one of the user's own folders or lies below one: his
// home, and the XDG folders the environment names (which may lie
// elsewhere, as the run-time folder /run/user/<uid> does). Each is taken
// where its links lead, so a HOME named through a link, or a folder
// reached through one, is his all the same.
bool InUsersTree(const std::filesystem::path& folder) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(folder, ec);
    if (ec) return false;
    const auto within = [&p](const std::filesystem::path& home) {
        std::error_code bad;
        std::filesystem::path f = std::filesystem::weakly_canonical(home, bad);
        if (bad || !f.has_relative_path()) return false;
        if (f.filename().empty()) f = f.parent_path();
        const auto [at, from] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
        return at == f.end();
    };
    if (const std::filesystem::path home = HomeDir(); !home.empty() && within(home)) return true;
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
        if (const char* v = std::getenv(name); v != nullptr && v[0] == '/' && within(v))
            return true;
    return false;
}

// The owner and group a file the folder's owner makes there gets; false
// for a folder of this process's own.
bool OwnerOfNewFile(const struct stat& dir, uid_t& uid, gid_t& gid) {
    if (dir.st_uid == ::geteuid()) return false;
    uid = dir.st_uid;
    gid = dir.st_gid;
    if ((dir.st_mode & S_ISGID) == 0) PrimaryGroup(dir.st_uid, gid);
    return true;
}

}  // namespace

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

std::string OwnerText(uid_t uid, gid_t gid) { return UserName(uid) + ":" + GroupName(gid); }

std::string StuckOwner(const std::filesystem::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
        st.st_uid == ::geteuid() || ::access(file.c_str(), W_OK) == 0)
        return {};
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(file, ec).parent_path();
    struct stat dir {};
    if (ec || ::stat(folder.c_str(), &dir) != 0 || (dir.st_mode & S_ISVTX) == 0 ||
        dir.st_uid == ::geteuid())
        return {};
    return UserName(st.st_uid);
}

TStuckFiles StuckFiles(const std::vector<std::filesystem::path>& files) {
    struct TStuck {
        std::string path, owner;
    };
    std::vector<TStuck> stuck;
    std::vector<std::string> owners;
    std::string folder;
    // Letting the group write is a way on only where this user is of it.
    bool group = true;
    for (const auto& file : files) {
        const std::string owner = StuckOwner(file);
        if (owner.empty()) continue;
        std::error_code ec;
        const std::filesystem::path named = std::filesystem::absolute(file, ec);
        stuck.push_back({named.string(), owner});
        if (std::find(owners.begin(), owners.end(), owner) == owners.end()) owners.push_back(owner);
        struct stat st {};
        group = group && ::stat(file.c_str(), &st) == 0 && InGroup(st.st_gid);
        folder = named.parent_path().string();
    }
    if (stuck.empty()) return {};
    const bool oneOwner = owners.size() == 1;
    TStuckFiles told;
    for (const auto& f : stuck)
        told.named +=
            (told.named.empty() ? "" : ", ") + f.path + (oneOwner ? "" : " (" + f.owner + "'s)");
    const std::string them = stuck.size() == 1 ? "it" : "them";
    const std::string who = oneOwner ? owners.front() : "its owner";
    told.why = "only " + (oneOwner ? owners.front() : std::string("a file's owner")) +
               " may write or replace " + them + ", as the folder " + folder +
               " lets only a file's owner replace it; " + who + " may " +
               (group ? "let the group write " + them + " (chmod g+w) or " : "") + "remove " + them;
    return told;
}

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

void GiveEntry(int dirFd, const char* name, uid_t uid, gid_t gid) {
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() &&
        (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink == 1))) {
        [[maybe_unused]] const int given = ::fchown(fd, uid, gid);
    }
    ::close(fd);
}

bool NewFileOwnerIn(const std::filesystem::path& folder, uid_t& uid, gid_t& gid) {
    if (::geteuid() != 0 || !InUsersTree(folder)) return false;
    struct stat dir {};
    return ::stat(folder.c_str(), &dir) == 0 && S_ISDIR(dir.st_mode) &&
           OwnerOfNewFile(dir, uid, gid);
}

void GiveToFolderOwner(const std::filesystem::path& made) {
    if (::geteuid() != 0) return;
    const std::filesystem::path entry = Resolved(made);
    if (!entry.has_relative_path() || !InUsersTree(entry.parent_path())) return;
    // The folder is held open and the entry looked up in it, so that both
    // are what the owner is taken from and given to, whatever is renamed
    // meanwhile.
    const int dirFd = ::open(entry.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    struct stat dir {};
    uid_t uid = 0;
    gid_t gid = 0;
    if (::fstat(dirFd, &dir) == 0 && OwnerOfNewFile(dir, uid, gid))
        GiveEntry(dirFd, entry.filename().c_str(), uid, gid);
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

std::vector<std::filesystem::path> MissingFolders(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> missing;
    std::error_code bad;
    for (std::filesystem::path p = std::filesystem::absolute(folder, bad).lexically_normal();
         p.has_relative_path(); p = p.parent_path()) {
        if (p.filename().empty()) continue;
        std::error_code gone;
        if (std::filesystem::exists(p, gone)) break;
        missing.push_back(p);
    }
    std::reverse(missing.begin(), missing.end());
    return missing;
}

void MakeFolders(const std::filesystem::path& folder, std::error_code& ec) {
    ec.clear();
    // The first folder missing, and each below it, is made in turn.
    for (const auto& f : MissingFolders(folder)) {
        if (std::filesystem::create_directory(f, ec)) GiveToFolderOwner(f);
        if (ec) return;
    }
    if (!std::filesystem::is_directory(folder, ec) && !ec)
        ec = std::make_error_code(std::errc::not_a_directory);
}

}  // namespace platform
