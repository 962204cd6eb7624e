// Starting other programs with an argument vector. Nothing is ever handed to
// a shell, so arguments taken from files or the user cannot change what runs.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

class EProcessError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

class TProcess {
 public:
    TProcess() = default;
    ~TProcess();  // a child not yet waited for is detached, never killed
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;
    TProcess(TProcess&& other) noexcept;
    TProcess& operator=(TProcess&& other) noexcept;

    // Starts program (a path, or a name looked up on PATH) with args (argv[1..]).
    // Throws EProcessError naming the program when it cannot be started.
    void Start(const std::string& program, const std::vector<std::string>& args,
               const std::filesystem::path& workDir = {});
    // The next Start sends the child's standard output to file (created or
    // emptied), and gives it no standard input or error (both /dev/null).
    void SetStandardOutput(std::filesystem::path file) { stdoutFile_ = std::move(file); }
    // Starts program as Start does, with its standard output in a pipe that
    // this call reads to its end, and waits for it: its exit code, and all
    // it wrote in output. Its writes never meet a full disk; what is done
    // with the output is the caller's to tell.
    int RunForOutput(const std::string& program, const std::vector<std::string>& args,
                     std::string& output, const std::filesystem::path& workDir = {});
    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    // Waits for the end; the exit code, or 128 + signal number.
    int Wait();
    // The exit code when the process has ended, else nothing; never blocks.
    std::optional<int> TryWait();
    // Lets the child run on by itself; it is reaped so it leaves no zombie.
    void Detach();

 private:
    // Start with the child's standard output on out, its input and error on
    // null (both -1: the parent's own).
    void Launch(const std::string& program, const std::vector<std::string>& args,
                const std::filesystem::path& workDir, int out, int null);

    pid_t pid_ = -1;
    std::filesystem::path stdoutFile_;
};

// Starts a program that runs on by itself, nobody waiting for it (a tool
// the user works in). Throws EProcessError as Start does.
void StartDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& workDir = {});

// Starts a program and waits for its end; returns its exit code.
int RunAndWait(const std::string& program, const std::vector<std::string>& args,
               const std::filesystem::path& workDir = {});

}  // namespace platform
