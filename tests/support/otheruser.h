// A user whom file permissions bind, for what happens where he may not write
// (an install base that belongs to someone else). Permissions do not bind
// root, so a test that runs as root (as CI does) takes uid and gid 65534 for
// that user; a test run by anyone else is that user itself.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

namespace qeltest {

constexpr uid_t kOtherId = 65534;

constexpr auto kAllWrite = std::filesystem::perms::owner_write |
                           std::filesystem::perms::group_write |
                           std::filesystem::perms::others_write;

inline bool RunsAsRoot() { return ::geteuid() == 0; }

// Hands a folder and everything in it to that user (nothing to do unless
// the test runs as root).
inline void GiveToOtherUser(const std::filesystem::path& folder) {
    if (!RunsAsRoot()) return;
    ::lchown(folder.c_str(), kOtherId, kOtherId);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        ::lchown(entry.path().c_str(), kOtherId, kOtherId);
}

// Takes the write permission of a tree away from everyone, as an install
// that belongs to another user is to the user; folders stay open to read.
inline void MakeReadOnlyTree(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const auto readOnly = [](const fs::path& p) {
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(p, ec))) return;
        fs::permissions(p, kAllWrite, fs::perm_options::remove, ec);
        constexpr auto readAndEnter = fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec;
        if (fs::is_directory(p, ec)) fs::permissions(p, readAndEnter, fs::perm_options::add, ec);
    };
    for (const auto& entry : fs::recursive_directory_iterator(folder)) readOnly(entry.path());
    readOnly(folder);
}

// Runs body in a child process, where what it changes (a limit, a mount,
// its user) ends with it; returns what body returns (empty when it passed,
// else what went wrong) or why the child failed. The child ends without
// running the parent's exit handlers.
inline std::string InChildProcess(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe to the child";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string result;
        try {
            result = body();
        } catch (const std::exception& e) {
            result = std::string("the child threw: ") + e.what();
        }
        for (size_t at = 0; at < result.size();) {
            const ssize_t n = ::write(fds[1], result.data() + at, result.size() - at);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string result;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) result.append(buf, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return "the child ended by signal " + std::to_string(WTERMSIG(status));
    return result;
}

// Makes this process uid, of group gid and the further groups given; false
// when it could not (only root may).
inline bool BecomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups = {}) {
    return ::setgroups(groups.size(), groups.data()) == 0 && ::setresgid(gid, gid, gid) == 0 &&
           ::setresuid(uid, uid, uid) == 0;
}

// Runs body in a child process as that user, as InChildProcess does.
inline std::string AsOtherUser(const std::function<std::string()>& body) {
    return InChildProcess([&body]() -> std::string {
        if (RunsAsRoot() && !BecomeUser(kOtherId, kOtherId))
            return "the child could not become uid and gid 65534";
        return body();
    });
}

// Two members of one group, as a team shares a project folder: the files'
// owner and another member, who may write them through the group.
constexpr uid_t kOwnerId = 60001, kMemberId = 60002;
constexpr gid_t kTeamId = 60010;

// Runs body in a child process as the team's other member (root only), as
// InChildProcess does.
inline std::string AsTeamMember(const std::function<std::string()>& body) {
    return InChildProcess([&body]() -> std::string {
        if (!BecomeUser(kMemberId, kTeamId, {kTeamId}))
            return "the child could not become uid 60002 of group 60010";
        return body();
    });
}

// Runs body in a child process as the team's other member (root only), as
// AsTeamMember does, with root's way back kept: body is handed meanwhile,
// which runs what it is given as root and then goes on as the member (what
// the owner does between two of the member's steps in one run of his).
using TMeanwhile = std::function<void(const std::function<void()>&)>;
inline std::string AsTeamMemberMeanwhile(
    const std::function<std::string(const TMeanwhile&)>& body) {
    return InChildProcess([&body]() -> std::string {
        const gid_t team[] = {kTeamId};
        if (::setgroups(1, team) != 0 || ::setresgid(kTeamId, kTeamId, 0) != 0 ||
            ::setresuid(kMemberId, kMemberId, 0) != 0)
            return "the child could not become uid 60002 of group 60010";
        const TMeanwhile meanwhile = [](const std::function<void()>& step) {
            if (::seteuid(0) != 0) throw std::runtime_error("no way back to root");
            step();
            if (::seteuid(kMemberId) != 0) throw std::runtime_error("no way back to the member");
        };
        return body(meanwhile);
    });
}

// Runs body in a child process as the team's folder owner (root only), as
// InChildProcess does.
inline std::string AsTeamOwner(const std::function<std::string()>& body) {
    return InChildProcess([&body]() -> std::string {
        if (!BecomeUser(kOwnerId, kTeamId, {kTeamId}))
            return "the child could not become uid 60001 of group 60010";
        return body();
    });
}

// A folder of the team's, as its owner makes one to share: group-writable,
// new files taking its group (2775), owned by kOwnerId:kTeamId.
inline void MakeTeamFolder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    ::chown(folder.c_str(), kOwnerId, kTeamId);
    ::chmod(folder.c_str(), 02775);
}

// A file of the team folder's owner that the group may write (664).
inline void MakeTeamFile(const std::filesystem::path& file, const std::string& text) {
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    ::chown(file.c_str(), kOwnerId, kTeamId);
    ::chmod(file.c_str(), 0664);
}

// Another user reaches neither the source nor the build tree when the
// checkout lies in a folder only its owner may enter (root's home, a
// mktemp -d folder): whatever a program run as him reads must lie in the
// test's own folder, or outside the trees.

// Which of the paths given, or of the files and links in the folders given,
// lie in the source or the build tree once links are followed, one a line;
// "" when none does.
inline std::string InTheTrees(const std::vector<std::filesystem::path>& paths) {
    namespace fs = std::filesystem;
    const fs::path trees[] = {fs::weakly_canonical(qel_test_source_path("")),
                              fs::weakly_canonical(qel_test_build_path(""))};
    std::string found;
    const auto check = [&](const fs::path& p) {
        std::error_code ec;
        const fs::path real = fs::weakly_canonical(p, ec);
        if (ec) return;
        for (const auto& tree : trees)
            if (std::mismatch(tree.begin(), tree.end(), real.begin(), real.end()).first ==
                tree.end()) {
                found += p.string() + " (" + real.string() + ")\n";
                return;
            }
    };
    for (const auto& p : paths) {
        if (p.empty()) continue;
        check(p);
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(p, ec)) || !fs::is_directory(p, ec)) continue;
        for (auto it = fs::recursive_directory_iterator(
                 p, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            check(it->path());
    }
    return found;
}

// Makes each link in folder (not below it) a copy of what it leads to,
// folders whole, for a program that runs as that user.
inline void CopyInPlaceOfLinks(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::vector<fs::path> links;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_symlink()) links.push_back(entry.path());
    for (const auto& link : links) {
        const fs::path target = fs::canonical(link);
        fs::remove(link);
        fs::copy(target, link, fs::copy_options::recursive);
    }
}

namespace otheruser_detail {

// The sanitizers' options with each suppressions file they name (scripts/test
// names one of the source tree) replaced by a copy that user may read, as
// the words of env; none when no option names one. Reporting a leak reads
// the file, and one that cannot be read ends the program with a failure.
inline std::vector<std::string> SanitizerOptions() {
    static const TempDir copies;
    static const std::vector<std::string> words = [] {
        std::vector<std::string> set;
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
            const char* value = std::getenv(name);
            if (value == nullptr) continue;
            std::string options = value;
            const std::string key = "suppressions=";
            size_t at = options.find(key);
            while (at != std::string::npos && at != 0 && options[at - 1] != ':' &&
                   options[at - 1] != ' ')
                at = options.find(key, at + 1);
            if (at == std::string::npos) continue;
            at += key.size();
            const size_t end = std::min(options.find_first_of(": ", at), options.size());
            const std::filesystem::path copy = copies / (std::string(name) + ".supp");
            std::error_code ec;
            std::filesystem::copy_file(options.substr(at, end - at), copy, ec);
            if (ec) continue;
            ::chmod(copy.c_str(), 0644);
            set.push_back(std::string(name) + "=" + options.replace(at, end - at, copy.string()));
        }
        if (!set.empty()) {
            ::chmod(copies.Path().c_str(), 0755);
            set.insert(set.begin(), "env");
        }
        return set;
    }();
    return words;
}

}  // namespace otheruser_detail

// The words that start a program as that user: none when the test is not
// root, setpriv's under root (and env's handing him the sanitizers'
// suppressions); nothing when neither is possible (root without setpriv,
// which util-linux ships).
inline std::optional<std::vector<std::string>> OtherUserCommand() {
    if (!RunsAsRoot()) return std::vector<std::string>{};
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string program = dirs.substr(start, end - start) + "/setpriv";
        if (::access(program.c_str(), X_OK) == 0) {
            std::vector<std::string> words{program, "--reuid=65534", "--regid=65534",
                                           "--clear-groups", "--"};
            const auto options = otheruser_detail::SanitizerOptions();
            words.insert(words.end(), options.begin(), options.end());
            return words;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// The words that start a program as the team's other member: setpriv's,
// which only root may use; nothing when the test is not root or has no
// setpriv.
inline std::optional<std::vector<std::string>> TeamMemberCommand() {
    auto other = OtherUserCommand();
    if (!other || other->empty()) return std::nullopt;
    (*other)[1] = "--reuid=" + std::to_string(kMemberId);
    (*other)[2] = "--regid=" + std::to_string(kTeamId);
    (*other)[3] = "--groups=" + std::to_string(kTeamId);
    return other;
}

}  // namespace qeltest
