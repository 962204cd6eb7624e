// Runs a program as a user would from a shell without a display: in a given
// folder, with no input, its output captured, and a deadline after which it
// is killed and the run reported as timed out.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tempdir.h"

namespace qeltest {

struct TRun {
    int exitCode = -1;  // 128 + signal when killed; -1 when it timed out
    bool timedOut = false;
    std::string out, err;
};

inline TRun RunProgram(std::vector<std::string> args, const std::filesystem::path& workDir,
                       std::chrono::seconds deadline = std::chrono::seconds(60)) {
    TempDir capture;
    const auto out = capture / "stdout.txt", err = capture / "stderr.txt";
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(workDir.c_str()) != 0) ::_exit(126);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::dup2(in, 0);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    TRun run;
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            run.timedOut = true;
            run.err = args[0] + " did not end within " + std::to_string(deadline.count()) + " s";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
}

// A stand-in program that writes its arguments, one a line, to its own
// path followed by ".args".
inline void ArgumentWriter(const std::filesystem::path& file) {
    WriteText(file, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
    ::chmod(file.c_str(), 0755);
}

// Waits up to five seconds for a detached program to leave its file.
inline std::string AwaitFile(const std::filesystem::path& file) {
    for (int i = 0; i < 500 && ReadText(file).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return ReadText(file);
}

}  // namespace qeltest
