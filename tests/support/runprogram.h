// Runs a program as a user would from a shell without a display: in a given
// folder, with no input, its output captured, and a deadline after which it
// is killed and the run reported as timed out.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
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

namespace runprogram_detail {

// In the child: the work folder, no input, the output to out and err, and
// no display; never returns.
[[noreturn]] inline void Exec(std::vector<char*>& argv, const std::filesystem::path& workDir,
                              int out, int err) {
    if (::chdir(workDir.c_str()) != 0) ::_exit(126);
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::dup2(in, 0);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

inline std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// Waits for the child to end, calling poll meanwhile; kills it at the
// deadline. False when it timed out (run says so).
inline bool Await(pid_t pid, const std::string& name, std::chrono::seconds deadline, TRun& run,
                  const std::function<void()>& poll) {
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (poll) poll();
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            run.timedOut = true;
            run.err = name + " did not end within " + std::to_string(deadline.count()) + " s";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

}  // namespace runprogram_detail

inline TRun RunProgram(std::vector<std::string> args, const std::filesystem::path& workDir,
                       std::chrono::seconds deadline = std::chrono::seconds(60)) {
    TempDir capture;
    const auto out = capture / "stdout.txt", err = capture / "stderr.txt";
    auto argv = runprogram_detail::Argv(args);
    const pid_t pid = ::fork();
    if (pid == 0)
        runprogram_detail::Exec(argv, workDir,
                                ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                                ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    TRun run;
    if (!runprogram_detail::Await(pid, args[0], deadline, run, {})) return run;
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
}

// Runs the program as RunProgram does, with its files limited to
// fileSizeLimit bytes (RLIMIT_FSIZE, as a full disk: a write past it fails
// with EFBIG, or ends a program that does not ignore SIGXFSZ, which is left
// as it is). Its output comes through pipes, which the limit does not bind.
inline TRun RunProgramWithFileLimit(std::vector<std::string> args,
                                    const std::filesystem::path& workDir, rlim_t fileSizeLimit,
                                    std::chrono::seconds deadline = std::chrono::seconds(60)) {
    int out[2], err[2];
    if (::pipe(out) != 0) return {};
    if (::pipe(err) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return {};
    }
    auto argv = runprogram_detail::Argv(args);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
        runprogram_detail::Exec(argv, workDir, out[1], err[1]);
    }
    ::close(out[1]);
    ::close(err[1]);
    for (int fd : {out[0], err[0]}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    TRun run;
    const auto drain = [&] {
        char buf[4096];
        for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) run.out.append(buf, size_t(n));
        for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) run.err.append(buf, size_t(n));
    };
    if (runprogram_detail::Await(pid, args[0], deadline, run, drain)) drain();
    ::close(out[0]);
    ::close(err[0]);
    return run;
}

// Runs the program as RunProgram does, in a process group of its own (as a
// shell runs a job), and once ready() holds sends each of interrupts (signals) to the
// whole group, as Ctrl+C in its terminal or a kill of the job does, a
// second and a half apart (as a user presses Ctrl+C again).
inline TRun RunProgramInterrupted(std::vector<std::string> args,
                                  const std::filesystem::path& workDir,
                                  const std::function<bool()>& ready, std::vector<int> interrupts,
                                  std::chrono::seconds deadline = std::chrono::seconds(60)) {
    TempDir capture;
    const auto out = capture / "stdout.txt", err = capture / "stderr.txt";
    auto argv = runprogram_detail::Argv(args);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        // A job in a terminal takes these signals as they come, whatever
        // the test runner ignores.
        for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) std::signal(sig, SIG_DFL);
        runprogram_detail::Exec(argv, workDir,
                                ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                                ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    }
    ::setpgid(pid, pid);
    size_t sent = 0;
    auto last = std::chrono::steady_clock::now();
    const auto send = [&] {
        const auto now = std::chrono::steady_clock::now();
        if (sent == interrupts.size() || now - last < std::chrono::milliseconds(1500)) return;
        if (sent == 0 && !ready()) return;
        ::kill(-pid, interrupts[sent++]);
        last = now;
    };
    TRun run;
    if (!runprogram_detail::Await(pid, args[0], deadline, run, send)) return run;
    if (sent < interrupts.size()) run.err += "\n[only " + std::to_string(sent) + " signals sent]";
    run.out = ReadText(out);
    run.err = ReadText(err) + run.err;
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
