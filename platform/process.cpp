#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

namespace {

int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// The descriptors a child's standard streams come from; -1 keeps the parent's.
struct TChildStdio {
    int out = -1;
    int null = -1;
    ~TChildStdio() {
        if (out >= 0) ::close(out);
        if (null >= 0) ::close(null);
    }
};

// In the child, between fork and exec.
void RedirectStdio(int out, int null) {
    if (out < 0) return;
    ::dup2(out, STDOUT_FILENO);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDERR_FILENO);
}

}  // namespace

TProcess::~TProcess() { Detach(); }

TProcess::TProcess(TProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

TProcess& TProcess::operator=(TProcess&& other) noexcept {
    if (this != &other) {
        Detach();
        pid_ = std::exchange(other.pid_, -1);
    }
    return *this;
}

void TProcess::Start(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& workDir) {
    if (Running()) throw EProcessError("A process is already running");
    TChildStdio io;
    if (!stdoutFile_.empty()) {
        // Each open's errno is taken at once: the next call may change it.
        io.out = ::open(stdoutFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (io.out < 0)
            throw EProcessError("Cannot start " + program + ": " + stdoutFile_.string() + ": " +
                                std::strerror(errno));
        io.null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (io.null < 0)
            throw EProcessError("Cannot start " + program + ": /dev/null: " + std::strerror(errno));
    }
    Launch(program, args, workDir, io.out, io.null);
}

int TProcess::RunForOutput(const std::string& program, const std::vector<std::string>& args,
                           std::string& output, const std::filesystem::path& workDir) {
    if (Running()) throw EProcessError("A process is already running");
    output.clear();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw EProcessError("Cannot start " + program + ": " + std::strerror(errno));
    const int readEnd = fds[0];
    {
        TChildStdio io;
        io.out = fds[1];
        io.null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (io.null < 0) {
            const int error = errno;
            ::close(readEnd);
            throw EProcessError("Cannot start " + program + ": /dev/null: " + std::strerror(error));
        }
        try {
            Launch(program, args, workDir, io.out, io.null);
        } catch (...) {
            ::close(readEnd);
            throw;
        }
    }  // the write end is the child's alone now: its end is the pipe's end
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(readEnd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        try {
            output.append(buf, static_cast<size_t>(n));
        } catch (...) {
            ::close(readEnd);
            Wait();
            throw;
        }
    }
    ::close(readEnd);
    return Wait();
}

void TProcess::Launch(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& workDir, int out, int null) {
    std::vector<std::string> owned;
    owned.push_back(program);
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string dir = workDir.string();

    // A pipe closed on exec tells the parent whether exec worked.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        throw EProcessError("Cannot start " + program + ": " + std::strerror(errno));
    pid_t pid = ::fork();
    if (pid < 0) {
        int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        throw EProcessError("Cannot start " + program + ": " + std::strerror(e));
    }
    if (pid == 0) {
        ::close(report[0]);
        RedirectStdio(out, null);
        int e = 0;
        if (!dir.empty() && ::chdir(dir.c_str()) != 0) e = errno;
        if (e == 0) {
            ::execvp(argv[0], argv.data());
            e = errno;
        }
        ssize_t ignored = ::write(report[1], &e, sizeof e);
        (void)ignored;
        ::_exit(127);
    }
    ::close(report[1]);
    int childErr = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &childErr, sizeof childErr);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof childErr)) {
        int status;
        ::waitpid(pid, &status, 0);
        throw EProcessError("Cannot start " + program + ": " + std::strerror(childErr));
    }
    pid_ = pid;
}

int TProcess::Wait() {
    if (!Running()) throw EProcessError("No process to wait for");
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    pid_ = -1;
    return r < 0 ? -1 : ExitCodeOf(status);
}

std::optional<int> TProcess::TryWait() {
    if (!Running()) return std::nullopt;
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0) return std::nullopt;
    pid_ = -1;
    return r < 0 ? -1 : ExitCodeOf(status);
}

void TProcess::Detach() {
    if (!Running()) return;
    pid_t pid = std::exchange(pid_, -1);
    // Reap it in the background so it does not stay a zombie. The reaper
    // throws nothing; a thread that cannot be started must not throw out of
    // a destructor either: the child is then reaped now if it has ended, and
    // otherwise stays a zombie until this program ends.
    try {
        std::thread([pid] {
            int status;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        int status;
        ::waitpid(pid, &status, WNOHANG);
    }
}

void StartDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& workDir) {
    TProcess p;
    p.Start(program, args, workDir);
    p.Detach();
}

int RunAndWait(const std::string& program, const std::vector<std::string>& args,
               const std::filesystem::path& workDir) {
    TProcess p;
    p.Start(program, args, workDir);
    return p.Wait();
}

}  // namespace platform
