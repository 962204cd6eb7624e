#include "platform/fileowner.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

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

}  // namespace platform
