// Support of the icd tests: the fixture folder, public tools run with a
// deadline (GNU tar, srec_cat), and firmware images made from the gputils
// body of the header fixtures.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/fwarchive.h"
#include "common/pc_dirs.h"
#include "tests/support/hangbound.h"
#include "tests/support/tempdir.h"

extern char** environ;

namespace icdtest {

inline std::filesystem::path Fixtures() { return std::filesystem::path(QEL_TEST_FIXTURES) / "icd"; }

inline std::string Fixture(const std::string& name) { return (Fixtures() / name).string(); }

// The download fixtures of the driver tests.
inline std::string Pic16Fixture(const std::string& name) {
    return (std::filesystem::path(QEL_TEST_FIXTURES) / "pic16" / name).string();
}

// Runs program (from PATH) in dir with args, standard output to outFile (or
// nowhere), standard error nowhere. Throws when it cannot start, fails, or
// is not done within 20 seconds.
inline void RunTool(const std::string& program, const std::vector<std::string>& args,
                    const std::filesystem::path& dir, const std::filesystem::path& outFile = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, outFile.empty() ? "/dev/null" : outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error(program + " cannot be started");
    const auto deadline = std::chrono::steady_clock::now() + qeltest::kHang;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            throw std::runtime_error(program + " did not finish: a hang");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(program + " failed");
}

// A firmware image: key=value header lines (CR LF) in front of the gputils
// body of the header fixtures.
inline void WriteFirmware(const std::filesystem::path& file, const std::vector<std::string>& keys) {
    std::string text = ";ZUV firmware\r\n;$\r\n";
    for (const auto& k : keys) text += ";" + k + "\r\n";
    text += "\r\n" + qeltest::ReadText(Fixture("fw.hex"));
    qeltest::WriteText(file, text);
}

// A temporary install base with its compiler folder, and a temporary folder
// for the archive members' copies; the copies go when it does.
class TInstallBase {
 public:
    TInstallBase() {
        for (const char* d : {"dll", "ide", "zorvu", "tmp"})
            std::filesystem::create_directories(dir_ / d);
        pc_dirs::ResetForTest((dir_ / "ide" / "qel").string());
    }
    ~TInstallBase() {
        icd::FWArchiveAccess().CleanUp();
        pc_dirs::ResetForTest("");
    }
    TInstallBase(const TInstallBase&) = delete;
    TInstallBase& operator=(const TInstallBase&) = delete;

    std::filesystem::path Compiler() const { return dir_ / "zorvu"; }
    std::string Compiler(const std::string& name) const { return (dir_ / "zorvu" / name).string(); }
    const std::filesystem::path& Dir() const { return dir_.Path(); }

 private:
    qeltest::TempDir dir_;
    qeltest::ScopedEnv tmp_{"TMPDIR", (dir_ / "tmp").string()};
};

}  // namespace icdtest
