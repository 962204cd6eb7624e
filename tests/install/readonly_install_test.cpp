// The built programs run by a user who may not write the install base, as
// with any installed program: an install that `cmake --install` made of this
// build, made read-only, a fresh home, and, when the test runs as root
// (permissions do not bind root), uid and gid 65534. He walks the README's
// road (compile the example, debug it, program the chip, read it back) and
// no program fails for want of writing into the base; what the programs say
// about it is checked where they say it. The windows run on a virtual X
// display of their own under a window manager; their controls are found
// through AT-SPI by what they are, and every step waits for the state it
// needs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/otheruser.h"
#include "tests/support/runprogram.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qeltest::ReadText;
using qeltest::TRun;
using qeltest::WriteText;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Whether a process of the program runs; one that ended and waits for its
// parent to hear of it does not.
bool ProgramRuns(const fs::path& program) {
    std::error_code ec;
    const fs::path exe = fs::weakly_canonical(program, ec);
    for (const auto& process : fs::directory_iterator("/proc", ec)) {
        std::error_code unreadable;
        if (fs::read_symlink(process.path() / "exe", unreadable) == exe) return true;
    }
    return false;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

// A program started in the background, its output in a file; killed when
// it still runs at the end.
class TChild {
 public:
    TChild(std::vector<std::string> args, const fs::path& workDir,
           const std::vector<std::string>& env, const fs::path& output)
        : output_(output) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(workDir.c_str()) != 0) ::_exit(126);
            const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int in = ::open("/dev/null", O_RDONLY);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::dup2(in, 0);
            for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
            ::unsetenv("QT_QPA_PLATFORM");
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~TChild() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    bool Running() {
        if (!ended_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
        return !ended_;
    }
    // The exit code once it ended within the deadline; -1 when it did not.
    int WaitExit(std::chrono::seconds deadline) {
        if (!WaitFor([this] { return !Running(); }, deadline)) return -1;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }
    std::string Output() const { return ReadText(output_); }

 private:
    fs::path output_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

// A virtual X display with a window manager, a session bus of the user's
// with the accessibility bus behind it, xdotool to type and AT-SPI (through
// tests/support/atspi.py) to find the programs' controls by what they are;
// or why there is none.
class TDisplay {
 public:
    // user: the words that start a program as the user.
    TDisplay(std::vector<std::string> user, const fs::path& helper)
        : user_(std::move(user)), helper_(helper.string()) {
        // Xvfb takes a free display and names it through -displayfd. It
        // must not reset when its last client leaves: openbox connecting
        // while a poll for it comes and goes would be turned away.
        const std::string number = StartAnnounced({"Xvfb", "-displayfd", "{fd}", "-screen", "0",
                                                   "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                                                  xvfb_);
        if (number.empty()) {
            missing_ = "Xvfb did not start (scripts/setup installs xvfb)";
            return;
        }
        name_ = ":" + number;
        wm_ = Start({"openbox"});
        const bool managed = WaitFor(
            [this] {
                return Contains(Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out,
                                "window id");
            },
            60s);
        if (!managed) {
            missing_ = "openbox and xprop did not take the display (scripts/setup)";
            return;
        }
        if (Run({"xdotool", "version"}).exitCode != 0) {
            missing_ = "xdotool did not run (scripts/setup installs it)";
            return;
        }
        StartBus();
    }
    ~TDisplay() {
        for (pid_t pid : {bus_, wm_, xvfb_}) {
            if (pid <= 0) continue;
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    TDisplay(const TDisplay&) = delete;
    TDisplay& operator=(const TDisplay&) = delete;

    const std::string& Missing() const { return missing_; }
    // What a program on this display is started with: the display, the
    // session bus, and Qt's accessibility on it.
    std::vector<std::string> Env() const {
        return {"DISPLAY=" + name_, "DBUS_SESSION_BUS_ADDRESS=" + address_,
                "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"};
    }

    // A tool run on this display.
    TRun Run(std::vector<std::string> args) const {
        args.insert(args.begin(), {"env", "DISPLAY=" + name_});
        return qeltest::RunProgram(args, fs::temp_directory_path(), 30s);
    }
    // The first visible window whose title matches, waited for; "" when
    // none came.
    std::string Window(const std::string& title, std::chrono::seconds deadline = 120s) const {
        std::string id;
        WaitFor(
            [&] {
                const TRun r = Run({"xdotool", "search", "--onlyvisible", "--name", title});
                id = r.out.substr(0, r.out.find('\n'));
                return !id.empty();
            },
            deadline);
        return id;
    }
    // Whether no visible window's title matches, waited for.
    bool WindowGone(const std::string& title, std::chrono::seconds deadline = 60s) const {
        return WaitFor(
            [&] {
                return Run({"xdotool", "search", "--onlyvisible", "--name", title}).out.empty();
            },
            deadline);
    }
    // A key (with its modifiers) to the window, as a user presses it.
    // The key goes to that window alone: one sent once it has gone, or
    // while another stands in front of it, would reach whichever window
    // has the focus (a page of the editor, typed into).
    void Key(const std::string& window, const std::string& key) const {
        if (Run({"xdotool", "windowactivate", "--sync", window}).exitCode != 0) return;
        const std::string active = Run({"xdotool", "getactivewindow"}).out;
        if (active.substr(0, active.find('\n')) != window) return;
        Run({"xdotool", "key", "--clearmodifiers", key});
    }
    // A key pressed once the window is brought to the front: a box of its
    // own that stands in front of it takes it, as it takes a user's.
    void KeyInFront(const std::string& window, const std::string& key) const {
        Run({"xdotool", "windowactivate", "--sync", window, "key", "--clearmodifiers", key});
    }
    void Type(const std::string& window, const std::string& text) const {
        Run({"xdotool", "windowactivate", "--sync", window, "type", text});
    }

    // The program's controls through AT-SPI (tests/support/atspi.py): app
    // is the name it registers, role the control's role ("push button",
    // "label", "*" for any), pattern what its name, tool tip or text
    // matches. Each waits for its state up to the deadline.
    TRun Atspi(const std::string& command, const std::string& app, const std::string& role,
               const std::string& pattern, std::chrono::seconds deadline = 120s) const {
        std::vector<std::string> args = user_;
        args.insert(args.end(),
                    {"env", "DBUS_SESSION_BUS_ADDRESS=" + address_, "/usr/bin/python3", helper_,
                     "--timeout", std::to_string(deadline.count()), command, app, role, pattern});
        return qeltest::RunProgram(args, fs::temp_directory_path(), deadline + 60s);
    }
    // Clicks the control once it is enabled, in its middle, as a user
    // clicks it; what went wrong, or "".
    std::string Press(const std::string& app, const std::string& role,
                      const std::string& pattern) const {
        const TRun r = Atspi("enabled", app, role, pattern);
        if (r.exitCode != 0) return r.err;
        int x = 0, y = 0, width = 0, height = 0;
        if (std::sscanf(r.out.c_str(), "%d %d %d %d", &x, &y, &width, &height) != 4)
            return "no place for " + role + " " + pattern + ": " + r.out;
        Run({"xdotool", "mousemove", std::to_string(x + width / 2), std::to_string(y + height / 2),
             "click", "1"});
        return "";
    }
    // Types text into the window of the title once it shows, waits for a
    // field to hold it and confirms with Return, as a user fills a dialog
    // in; what went wrong, or "".
    std::string Enter(const std::string& app, const std::string& title,
                      const std::string& text) const {
        const std::string window = Window(title);
        if (window.empty()) return "no window " + title;
        Type(window, text);
        std::string pattern = "^";
        for (char c : text) {
            if (std::isalnum(static_cast<unsigned char>(c)) == 0) pattern += '\\';
            pattern += c;
        }
        const TRun typed = Atspi("text", app, "text", pattern + "$");
        if (typed.exitCode != 0) return typed.err;
        Key(window, "Return");
        return WindowGone(title) ? "" : title + " stays";
    }
    // The text of the first showing control of the role whose own text
    // matches the pattern; what went wrong when none came.
    std::string Text(const std::string& app, const std::string& role,
                     const std::string& pattern) const {
        const TRun r = Atspi("text", app, role, pattern);
        return r.exitCode == 0 ? r.out.substr(0, r.out.size() - 1) : r.err;
    }

 private:
    static std::string ReadLine(int fd) {
        std::string line;
        pollfd p{fd, POLLIN, 0};
        char ch = 0;
        while (::poll(&p, 1, 60000) > 0 && ::read(fd, &ch, 1) == 1 && ch != '\n') line += ch;
        ::close(fd);
        return line;
    }
    // Starts a program with no input or output, on this display once it
    // has one; the child leaves the descriptor given closed.
    pid_t Start(std::vector<std::string> args, int closed = -1) const {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (closed >= 0) ::close(closed);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            if (!name_.empty()) ::setenv("DISPLAY", name_.c_str(), 1);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }
    // Starts a program that names what it serves, on the descriptor that
    // stands for "{fd}" in its arguments; that name, or "" when none came.
    std::string StartAnnounced(std::vector<std::string> args, pid_t& pid) const {
        int fds[2];
        if (::pipe(fds) != 0) return "";
        for (auto& a : args)
            if (const size_t at = a.find("{fd}"); at != std::string::npos)
                a.replace(at, 4, std::to_string(fds[1]));
        pid = Start(std::move(args), fds[0]);
        ::close(fds[1]);
        return ReadLine(fds[0]);
    }
    // The user's session bus; the accessibility bus is started from it as
    // the first program asks for it.
    void StartBus() {
        std::vector<std::string> args = user_;
        args.insert(args.end(), {"dbus-daemon", "--session", "--nofork", "--print-address={fd}"});
        address_ = StartAnnounced(std::move(args), bus_);
        if (address_.empty()) {
            missing_ = "dbus-daemon did not start (scripts/setup installs dbus-daemon)";
            return;
        }
        std::vector<std::string> check = user_;
        check.insert(check.end(), {"/usr/bin/python3", "-c",
                                   "import gi; gi.require_version('Atspi', '2.0'); "
                                   "from gi.repository import Atspi"});
        if (qeltest::RunProgram(check, fs::temp_directory_path(), 60s).exitCode != 0)
            missing_ =
                "python3 cannot use AT-SPI (scripts/setup installs python3-gi, "
                "gir1.2-atspi-2.0 and at-spi2-core)";
    }

    std::vector<std::string> user_;
    std::string helper_;
    std::string missing_;
    std::string name_;
    std::string address_;
    pid_t xvfb_ = -1, wm_ = -1, bus_ = -1;
};

// One read-only install for the suite, made by `cmake --install` of this
// build as a user gets it; each test has a home of its own with a copy of
// the example.
class ReadOnlyInstall : public ::testing::Test {
 protected:
    static void SetUpTestSuite() {
        work_ = std::make_unique<qeltest::TempDir>();
        fs::permissions(work_->Path(), fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
        // The build's folder holds its base.
        const fs::path build = fs::path(QEL_TEST_BASE).parent_path();
        const TRun install =
            qeltest::RunProgram({"cmake", "--install", build.string(), "--prefix", Base().string()},
                                work_->Path(), 600s);
        if (install.exitCode != 0)
            installFailure_ =
                "cmake --install " + build.string() + " failed: " + install.out + install.err;
        qeltest::MakeReadOnlyTree(Base());
        // What the user's machine has besides the install: the D2XX library
        // (the stand-in with the simulated ICD, which takes its chip from
        // the device database of a base above it) and the tool that finds
        // controls for the tests.
        fs::create_directories(Outside() / "standins");
        fs::copy_file(fs::path(QEL_TEST_BASE) / "standins" / "libftd2xx.so",
                      Outside() / "standins" / "libftd2xx.so");
        fs::create_directory_symlink(Base() / "utils", Outside() / "utils");
        fs::copy_file(fs::path(QEL_TEST_SOURCE_DIR) / "tests" / "support" / "atspi.py",
                      Outside() / "atspi.py");
        qeltest::GiveToOtherUser(Outside());
    }
    static void TearDownTestSuite() {
        // Its owner may remove the install, and the read-only examples, again.
        for (const auto& e : fs::recursive_directory_iterator(work_->Path()))
            if (e.is_directory() && !e.is_symlink())
                fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
        work_.reset();
    }
    static fs::path Base() { return work_->Path() / "base"; }
    static fs::path Outside() { return work_->Path() / "outside"; }
    static std::string Program(const std::string& name) { return (Base() / name).string(); }

    void SetUp() override {
        ASSERT_EQ(installFailure_, "");
        const auto command = qeltest::OtherUserCommand();
        if (!command)
            GTEST_SKIP() << "the test runs as root and setpriv (util-linux) is missing, so "
                            "there is no user whom permissions bind to run the programs as";
        prefix_ = *command;
        fs::permissions(dir_.Path(), fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
        fs::create_directories(Home());
        fs::create_directories(dir_ / "run");
        fs::permissions(dir_ / "run", fs::perms::owner_all);
        fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", Blink(),
                 fs::copy_options::recursive);
        qeltest::GiveToOtherUser(dir_.Path());
    }

    fs::path Home() const { return dir_ / home_; }
    // A home of its own, with a copy of the example, for a road that is to
    // be the first to ask its question.
    void FreshHome(const std::string& name) {
        home_ = name;
        fs::create_directories(Home());
        fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", Blink(),
                 fs::copy_options::recursive);
        qeltest::GiveToOtherUser(Home());
    }
    // The ICD build icd stored in the home's settings once it connected:
    // the name the build gives itself, "none" before.
    std::string StoredBuild() const {
        const std::string ini = ReadText(OwnIni());
        return Contains(ini, "ICD-KIND=1\r\n")   ? "VED-IDO"
               : Contains(ini, "ICD-KIND=0\r\n") ? "ZER-Izivur"
                                                 : "none";
    }
    // The include folders the engine was last given for the example.
    std::string LastIncludeDirs() const {
        const std::string log = ReadText(Blink() / "blink.enginelog");
        const size_t at = log.rfind("\nIncludeDirs=");
        if (at == std::string::npos) return "none";
        const size_t from = at + 13;
        return log.substr(from, log.find('\n', from) - from);
    }
    fs::path Blink() const { return Home() / "blink"; }
    fs::path StateDir() const { return Home() / ".local" / "state" / "qel"; }
    fs::path OwnIni() const { return Home() / "qel.ini"; }

    // What the user's environment holds: his home, his runtime folder (the
    // single-instance locks) and the simulated ICD, nothing of the test's.
    std::vector<std::string> UserEnv() const {
        return {"HOME=" + Home().string(), "XDG_RUNTIME_DIR=" + (dir_ / "run").string(),
                "QEL_FTD2XX=" + (Outside() / "standins" / "libftd2xx.so").string(),
                "QEL_SIMICD_STATE=" + (Home() / "simicd.state").string(),
                "QEL_SIMICD_TARGET=PIC16F877A"};
    }
    std::vector<std::string> AsUser(const std::vector<std::string>& args) const {
        std::vector<std::string> command = prefix_;
        command.insert(command.end(), {"env", "-u", "XDG_CONFIG_HOME", "-u", "XDG_STATE_HOME", "-u",
                                       "XDG_DATA_HOME", "-u", "XDG_CACHE_HOME"});
        for (const auto& e : UserEnv()) command.push_back(e);
        command.insert(command.end(), args.begin(), args.end());
        return command;
    }
    TRun User(const std::vector<std::string>& args, const fs::path& workDir) const {
        return qeltest::RunProgram(AsUser(args), workDir, 180s);
    }
    std::unique_ptr<TDisplay> Display() const {
        return std::make_unique<TDisplay>(prefix_, Outside() / "atspi.py");
    }
    std::unique_ptr<TChild> UserWindow(const std::vector<std::string>& args,
                                       const fs::path& workDir, const TDisplay& display,
                                       const std::string& log) const {
        return std::make_unique<TChild>(AsUser(args), workDir, display.Env(), dir_ / log);
    }
    void CompileTheExample() const {
        const TRun run = User({Program("zuvc/zuvc"), "+ST", "BUILD=blink.pjt"}, Blink());
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    // A copy of the example in a folder of the install's owner, which the
    // user may read but not write (as an example inside the install is).
    static fs::path ReadOnlyExample(const std::string& name) {
        const fs::path folder = work_->Path() / name / "blink";
        fs::create_directories(folder.parent_path());
        fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", folder,
                 fs::copy_options::recursive);
        qeltest::MakeReadOnlyTree(folder.parent_path());
        return folder;
    }
    // What zuvc and qel say of such a folder before they compile nothing.
    static std::string CannotWrite(const fs::path& folder) {
        return "The compiler cannot write its files in the folder " + folder.string() +
               ": Permission denied";
    }
    // What a program that takes the settings says, once.
    std::string Notice() const {
        return "The shared settings file " + Program("zorvu/qel.ini") +
               " cannot be written; your settings are kept in your own file " + OwnIni().string() +
               " (Options > Specific to User).";
    }

    // Closes qel's main window and answers what it asks on the way: a box
    // that says a file could not be written is confirmed (it must name his
    // own settings file), a question about a page is answered No. Each box
    // is told from the one before by its window. The question asked, or "".
    std::string Close(const TDisplay& display, TChild& qel, const std::string& main) const {
        const std::string app = "ZUV C";
        display.KeyInFront(main, "alt+F4");
        std::set<std::string> handled;
        std::string asked;
        for (int box = 0; box < 8; ++box) {
            std::string id, title;
            const bool shown = WaitFor(
                [&] {
                    for (const char* name : {"Error", "Confirm"}) {
                        const TRun r = display.Run({"xdotool", "search", "--onlyvisible", "--name",
                                                    "^" + std::string(name) + "$"});
                        for (size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos;
                             at = nl + 1) {
                            const std::string w = r.out.substr(at, nl - at);
                            if (handled.count(w) == 0) {
                                id = w;
                                title = name;
                                return true;
                            }
                        }
                    }
                    return !qel.Running();
                },
                60s);
            if (!shown && qel.Running()) {
                // Neither a box nor an end: the key reached the window
                // before it took keys (a busy machine). Asked again.
                display.KeyInFront(main, "alt+F4");
                continue;
            }
            if (id.empty()) break;
            handled.insert(id);
            if (title == "Confirm") {
                asked = display.Text(app, "label", "^Save changes");
                EXPECT_EQ(display.Press(app, "push button", "^No$"), "");
            } else {
                EXPECT_EQ(display.Text(app, "label", "^Unable to write")
                              .rfind("Unable to write to " + OwnIni().string(), 0),
                          0u);
                display.Key(id, "Return");
            }
            WaitFor(
                [&] {
                    const TRun r = display.Run(
                        {"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
                    return ("\n" + r.out).find("\n" + id + "\n") == std::string::npos;
                },
                30s);
        }
        return asked;
    }

    static std::unique_ptr<qeltest::TempDir> work_;
    static std::string installFailure_;
    qeltest::TempDir dir_;
    std::string home_ = "home";
    std::vector<std::string> prefix_;
};

std::unique_ptr<qeltest::TempDir> ReadOnlyInstall::work_;
std::string ReadOnlyInstall::installFailure_;

TEST_F(ReadOnlyInstall, ZuvcCompilesAndItsSetupSaysWhatItCouldNotWrite) {
    CompileTheExample();
    EXPECT_TRUE(fs::exists(Blink() / "blink.hex"));
    EXPECT_FALSE(fs::exists(OwnIni())) << "a compile leaves the settings alone";

    // A copy of the example in a folder he may not write: nothing is
    // compiled, and the run names the folder and why.
    const fs::path shared = ReadOnlyExample("zuvc");
    for (const char* what : {"blink.c", "BUILD=blink.pjt"}) {
        const TRun run = User({Program("zuvc/zuvc"), "+ST", what}, shared);
        EXPECT_EQ(run.exitCode, 1) << what;
        EXPECT_EQ(run.err, "ZUV C Compiler: " + CannotWrite(shared) + "\n") << what;
    }
    EXPECT_FALSE(fs::exists(shared / "blink.enginelog"));

    // A program the user made read-only: no compile is reported clean over
    // it, and it names the file.
    const fs::path hex = Blink() / "blink.hex";
    fs::permissions(hex, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string old = ReadText(hex);
    const TRun stale = User({Program("zuvc/zuvc"), "+ST", "blink.c"}, Blink());
    EXPECT_EQ(stale.exitCode, 1);
    EXPECT_EQ(stale.err, "ZUV C Compiler: The compiler cannot write its output file " +
                             hex.string() + ": Permission denied\n");
    EXPECT_EQ(ReadText(hex), old);
    // The one a compile under sudo left in his folder, root's and read-only
    // to him, is his compile's to make anew.
    if (qeltest::RunsAsRoot()) {
        ASSERT_EQ(::chown(hex.c_str(), 0, 0), 0);
        const TRun made = User({Program("zuvc/zuvc"), "+ST", "blink.c"}, Blink());
        EXPECT_EQ(made.exitCode, 0) << made.err;
        struct stat st {};
        ASSERT_EQ(::stat(hex.c_str(), &st), 0);
        EXPECT_NE(st.st_uid, 0u) << "the new program is the user's";
        EXPECT_EQ(ReadText(hex), old) << "the same source makes the same program";
    }

    // A source in the root folder that is not there is named, and no
    // setup runs for its first letter.
    const TRun missing = User({Program("zuvc/zuvc"), "+ST", "/srv-qeltest-none.c"}, Home());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err,
              "ZUV C Compiler: Cannot read the source file /srv-qeltest-none.c: No such file or "
              "directory\n");

    // The include folders that qel and zuvc's setup name by default are
    // the install's own.
    for (const char* folder : {"devices", "drivers"})
        EXPECT_TRUE(fs::is_directory(Program(folder))) << folder;
    const TRun setup = User({Program("zuvc/zuvc"), "+SETUP"}, Home());
    EXPECT_EQ(setup.exitCode, 1);
    EXPECT_EQ(setup.err, Notice() + "\nCould not write " + Program("zuvc.ini") +
                             ": Permission denied\nLooking for MPLAB\nDid not find MPLAB.INI\n"
                             "Setup utility did not complete\n");
}

TEST_F(ReadOnlyInstall, IcdProgramsTheChipAndReadsItBack) {
    CompileTheExample();
    const std::string hex = (Blink() / "blink.hex").string();
    const TRun program = User({Program("icd/icd"), "+U", "-T" + hex, "+L"}, Home());
    EXPECT_EQ(program.exitCode, 0) << program.err;
    EXPECT_EQ(Count(program.err, "icd: " + Notice() + "\n"), 1u) << program.err;
    EXPECT_TRUE(Contains(ReadText(OwnIni()), "[qelform]\r\nuserini=1\r\n")) << ReadText(OwnIni());

    const fs::path readback = Home() / "readback.hex";
    const TRun read = User({Program("icd/icd"), "+U", "/RA" + readback.string()}, Home());
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_FALSE(Contains(read.err, "shared settings")) << "said once: " << read.err;
    // The words blink.hex names come back; the configuration word keeps
    // only the bits the part has, so it stays out.
    const fs::path cropped = Home() / "cropped.hex", written = Home() / "written.hex";
    const auto tool = [&](const std::vector<std::string>& args) {
        const TRun r = qeltest::RunProgram(args, Home());
        EXPECT_EQ(r.exitCode, 0) << args[0] << " (scripts/setup installs srecord): " << r.err;
    };
    tool({"srec_cat", readback.string(), "-intel", "-crop", "-within", hex, "-intel", "-exclude",
          "0x400E", "0x4010", "-o", cropped.string(), "-intel"});
    tool({"srec_cat", hex, "-intel", "-exclude", "0x400E", "0x4010", "-o", written.string(),
          "-intel"});
    tool({"srec_cmp", cropped.string(), "-intel", written.string(), "-intel"});

    // A failing run with "+L": its error file lies in his state folder.
    const TRun failed =
        User({Program("icd/icd"), "+U", "-T" + (Home() / "none.hex").string(), "+L"}, Home());
    EXPECT_EQ(failed.exitCode, 1) << failed.err;
    EXPECT_NE(ReadText(StateDir() / "error.txt"), "") << failed.err;
}

TEST_F(ReadOnlyInstall, PartEditShowsTheDatabaseAndRefusesAChange) {
    const auto display = Display();
    if (!display->Missing().empty()) GTEST_SKIP() << display->Missing();
    const std::string app = "Device Table Editor";
    auto partedit = UserWindow({Program("utils/partedit")}, Home(), *display, "partedit.txt");
    const std::string main = display->Window("^Device Table Editor$");
    ASSERT_NE(main, "") << "no window captioned \"Device Table Editor\": " << partedit->Output();
    // The first device chosen, its Delete confirmed: the write is refused
    // with a box that names the file.
    ASSERT_EQ(display->Press(app, "list item", "^PIC10F200$"), "");
    ASSERT_EQ(display->Press(app, "push button", "^Delete$"), "");
    ASSERT_NE(display->Window("^Confirm$"), "") << partedit->Output();
    EXPECT_TRUE(Contains(display->Text(app, "label", "^Delete "), "PIC10F200"));
    ASSERT_EQ(display->Press(app, "push button", "^(Yes|OK)$"), "");
    EXPECT_EQ(display->Text(app, "label", "devices\\.dat"),
              "Unable to write to " + Program("utils/devices.dat") + ": the file is read-only");
    ASSERT_EQ(display->Press(app, "push button", "^OK$"), "");
    EXPECT_TRUE(display->Atspi("gone", app, "label", "devices\\.dat").exitCode == 0)
        << "the box stays";
    display->Key(main, "Escape");
    EXPECT_EQ(partedit->WaitExit(60s), 0) << partedit->Output();
    EXPECT_EQ(ReadText(Base() / "utils" / "devices.dat"),
              ReadText(fs::path(QEL_TEST_BASE) / "utils" / "devices.dat"));
}

// The example inside a folder he may not write: Compile names the folder
// and the reason in its error box, and nothing is compiled.
TEST_F(ReadOnlyInstall, QelNamesAFolderItCannotCompileIn) {
    const auto display = Display();
    if (!display->Missing().empty()) GTEST_SKIP() << display->Missing();
    const std::string app = "ZUV C";
    const fs::path shared = ReadOnlyExample("qel");
    auto qel = UserWindow({Program("ide/qel"), "blink.pjt"}, shared, *display, "qel.txt");
    // Opening a file he may not write says so first.
    ASSERT_NE(display->Window("^Warning$"), "") << qel->Output();
    EXPECT_EQ(display->Text(app, "label", "READ ONLY"),
              "File is marked READ ONLY: " + (shared / "blink.c").string());
    ASSERT_EQ(display->Press(app, "push button", "^OK$"), "");
    const std::string main = display->Window("^QEL C Compiler IDE$");
    ASSERT_NE(main, "") << "qel showed no window: " << qel->Output();
    ASSERT_EQ(display->Press(app, "push button", "^Compile$"), "");
    EXPECT_EQ(display->Text(app, "label", "cannot write its files"), CannotWrite(shared))
        << qel->Output();
    ASSERT_EQ(display->Press(app, "push button", "^OK$"), "");
    // Compile comes back for the next try.
    EXPECT_EQ(display->Atspi("enabled", app, "push button", "^Compile$").exitCode, 0);
    display->Key(main, "alt+F4");
    ASSERT_EQ(qel->WaitExit(120s), 0) << qel->Output();
    for (const char* output : {"blink.err", "blink.enginelog", "blink.hex"})
        EXPECT_FALSE(fs::exists(shared / output)) << output;
}

TEST_F(ReadOnlyInstall, QelCompilesDebugsAndFindsItsSettingsAgain) {
    const auto display = Display();
    if (!display->Missing().empty()) GTEST_SKIP() << display->Missing();
    const std::string app = "ZUV C";
    auto qel = UserWindow({Program("ide/qel"), "blink.pjt"}, Blink(), *display, "qel.txt");
    const std::string main = display->Window("^QEL C Compiler IDE$");
    ASSERT_NE(main, "") << "qel showed no window: " << qel->Output();
    EXPECT_TRUE(Contains(ReadText(OwnIni()), "[qelform]\r\nuserini=1\r\n")) << ReadText(OwnIni());
    // Said once, in the status bar and in the Output window.
    EXPECT_EQ(display->Text(app, "filler", "^The shared settings file"), Notice())
        << "the status bar does not say it";
    EXPECT_EQ(display->Text(app, "list item", "^The shared settings file"), Notice())
        << "the Output window does not say it";

    // The Compile toolbar's button: done when the Output window reports it.
    ASSERT_EQ(display->Press(app, "push button", "^Compile$"), "");
    ASSERT_EQ(display->Atspi("wait", app, "list item", "Errors, +[0-9]+ Warnings").exitCode, 0)
        << qel->Output();
    ASSERT_TRUE(fs::exists(Blink() / "blink.lst"));
    // Options > Recall Open Files, so that the next start opens the example.
    ASSERT_EQ(display->Press(app, "menu item", "^Options$"), "");
    ASSERT_EQ(display->Press(app, "menu item", "^Recall Open Files$"), "");
    // Debug > Enable Debugger; yes, compile it for the debugger. The session
    // loads the program into the simulated ICD's chip, whose firmware is
    // older than the one the install holds: the notice is read and closed.
    ASSERT_EQ(display->Press(app, "menu item", "^Debug$"), "");
    ASSERT_EQ(display->Press(app, "menu item", "^Enable Debugger$"), "");
    ASSERT_NE(display->Window("^Qel$"), "") << qel->Output();
    ASSERT_EQ(display->Press(app, "push button", "^Yes$"), "");
    EXPECT_TRUE(Contains(display->Text(app, "label", "old version of the firmware"),
                         "Use \"Update ICD Firmware\" in the ICD Program"));
    ASSERT_EQ(display->Press(app, "push button", "^OK$"), "");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(Home() / "simicd.state"); }, 120s))
        << qel->Output();

    // A watch on the example's counter, kept in a profile of his own; taken
    // away, and back with the profile.
    ASSERT_EQ(display->Press(app, "page tab", "^Watches$"), "");
    ASSERT_EQ(display->Press(app, "push button", "^Add$"), "");
    ASSERT_EQ(display->Enter(app, "^Watch entry$", "blinks"), "");
    ASSERT_EQ(display->Atspi("wait", app, "table cell", "^blinks$").exitCode, 0)
        << "no watch shows the counter";

    const fs::path profiles = StateDir() / "Debugger Profiles";
    ASSERT_EQ(display->Press(app, "page tab", "^Debug Configure$"), "");
    // The firmware notice's "ICD Program" button is there, on this page.
    EXPECT_EQ(display->Atspi("enabled", app, "push button", "^ICD Program$").exitCode, 0);
    ASSERT_EQ(display->Press(app, "push button", "^Save profile of all debugger settings$"), "");
    ASSERT_EQ(display->Enter(app, "^Save As$", "mine"), "");
    EXPECT_TRUE(WaitFor([&] { return fs::exists(profiles / "mine.dbg"); }, 60s))
        << "no profile in " << profiles;
    ASSERT_EQ(display->Press(app, "page tab", "^Watches$"), "");
    ASSERT_EQ(display->Press(app, "table cell", "^blinks$"), "");
    ASSERT_EQ(display->Press(app, "push button", "^Delete$"), "");
    ASSERT_EQ(display->Atspi("gone", app, "table cell", "^blinks$").exitCode, 0);
    ASSERT_EQ(display->Press(app, "page tab", "^Debug Configure$"), "");

    ASSERT_EQ(display->Press(app, "push button", "^Load profile of all debugger settings$"), "");
    ASSERT_EQ(display->Enter(app, "^Open$", "mine.dbg"), "");
    ASSERT_EQ(display->Press(app, "page tab", "^Watches$"), "");
    EXPECT_EQ(display->Atspi("wait", app, "table cell", "^blinks$").exitCode, 0)
        << "the profile was not found where it was saved, or its watch did not come back";

    // Closing stops the session, then keeps the settings in his own file.
    display->Key(main, "alt+F4");
    ASSERT_EQ(qel->WaitExit(120s), 0) << qel->Output();
    std::string ini = ReadText(OwnIni());
    EXPECT_TRUE(Contains(ini, "[qelform]\r\nuserini=1\r\n")) << ini;
    EXPECT_TRUE(Contains(ini, "recall=1\r\n")) << ini;
    EXPECT_TRUE(Contains(ini, "f1=" + (Blink() / "blink.c").string() + "\r\n")) << ini;

    // The next start, named no file, finds the settings and opens the
    // example again, and has nothing to say about them.
    qel = UserWindow({Program("ide/qel")}, Home(), *display, "qel2.txt");
    const std::string again = display->Window("^QEL C Compiler IDE$");
    ASSERT_NE(again, "") << qel->Output();
    EXPECT_EQ(display->Atspi("wait", app, "page tab", "^blink\\.c$").exitCode, 0)
        << "the example was not opened again";
    EXPECT_NE(display->Atspi("text", app, "*", "shared settings", 0s).exitCode, 0)
        << "the notice came again";
    display->Key(again, "alt+F4");
    ASSERT_EQ(qel->WaitExit(120s), 0) << qel->Output();
    ini = ReadText(OwnIni());
    EXPECT_TRUE(Contains(ini, "[qelform]\r\nuserini=1\r\n")) << ini;
    EXPECT_TRUE(Contains(ini, "f1=" + (Blink() / "blink.c").string() + "\r\n")) << ini;
}

// On a fresh home every road that connects to an ICD first reaches the one
// there is, the simulated ICD behind the USB build (no serial port answers
// here), each in a home where it is the first to ask; and every compile is
// given the install's header folders, zuvc's too, whose setup could not
// write its zuvc.ini. One table of what each road took.
TEST_F(ReadOnlyInstall, OnAFreshHomeEveryProgramTakesOneIcdAndOneSetOfHeaderFolders) {
    const std::string usb = "VED-IDO";
    const std::string includes = Program("devices") + "/;" + Program("drivers") + "/";
    struct TRow {
        std::string road, took, expected;
    };
    std::vector<TRow> rows;
    const auto checkRows = [&] {
        std::string table;
        for (const auto& row : rows) table += row.road + ": " + row.took + "\n";
        for (const auto& row : rows) EXPECT_EQ(row.took, row.expected) << row.road << "\n" << table;
    };

    FreshHome("headless");
    CompileTheExample();
    rows.push_back({"zuvc, no zuvc.ini", LastIncludeDirs(), includes});
    const TRun setup = User({Program("zuvc/zuvc"), "+SETUP"}, Home());
    EXPECT_EQ(setup.exitCode, 1) << "the install cannot take a zuvc.ini";
    ASSERT_FALSE(fs::exists(Program("zuvc.ini")));
    const TRun afterSetup = User({Program("zuvc/zuvc"), "+ST", "blink.c"}, Blink());
    EXPECT_EQ(afterSetup.exitCode, 0) << afterSetup.err;
    rows.push_back({"zuvc, its setup refused", LastIncludeDirs(), includes});
    const std::string hex = (Blink() / "blink.hex").string();
    const TRun icd = User({Program("icd/icd"), "-T" + hex}, Home());
    EXPECT_EQ(icd.exitCode, 0) << icd.err;
    rows.push_back({"icd -T, headless", StoredBuild(), usb});

    const auto display = Display();
    if (!display->Missing().empty()) {
        checkRows();
        GTEST_SKIP() << "the roads through windows are left out: " << display->Missing();
    }
    const std::string app = "ZUV C";
    // icd's windows, found by the program they are, and their titles (the
    // window manager's, with the program's name after them).
    using TWindows = std::vector<std::pair<std::string, std::string>>;
    const auto icdWindows = [&] {
        TWindows windows;
        const std::string ids =
            display->Run({"xdotool", "search", "--onlyvisible", "--class", "^icd$"}).out;
        for (size_t at = 0, nl; (nl = ids.find('\n', at)) != std::string::npos; at = nl + 1) {
            const std::string id = ids.substr(at, nl - at);
            const std::string title = display->Run({"xdotool", "getwindowname", id}).out;
            windows.emplace_back(id, title.substr(0, title.find('\n')));
        }
        return windows;
    };
    const auto shown = [](const TWindows& windows) {
        std::string titles;
        for (const auto& window : windows) titles += " \"" + window.second + "\"";
        return titles;
    };
    // The build icd started by qel connected through first, as it stored it
    // in his settings once connected; "Start Connection" when that failed
    // and its dialog opened; else what icd showed.
    const auto icdTook = [&] {
        std::string took;
        WaitFor(
            [&] {
                if (StoredBuild() != "none") took = StoredBuild();
                for (const auto& [id, title] : icdWindows())
                    if (title.starts_with("Start Connection")) took = "Start Connection";
                return !took.empty();
            },
            180s);
        return took.empty() ? "nothing; icd showed:" + shown(icdWindows()) : took;
    };
    // Answers icd as a user who has read what it says (its firmware notice,
    // which reminds him once; its boxes), leaves the dialog of a connection
    // that failed and closes its main window, answering anew as its windows
    // change, until no icd runs; what it still showed then, or "". A key
    // that reached a window before it took keys (a busy machine) is lost:
    // windows that stay as they were are answered again, now and then.
    const auto icdEnded = [&] {
        TWindows before;
        int unchanged = 0;
        const bool ended = WaitFor(
            [&] {
                const TWindows windows = icdWindows();
                unchanged = windows == before ? unchanged + 1 : 0;
                if (unchanged == 0 || unchanged % 50 == 0)
                    for (const auto& [id, title] : windows) {
                        const char* key =
                            title.starts_with("ICD Control Program") ? "alt+F4"
                            : title.starts_with("Start Connection")  ? "Escape"
                            : title.starts_with("Firmware Message") || title.starts_with("ICD ")
                                ? "Return"
                                : nullptr;
                        if (key != nullptr) display->Key(id, key);
                    }
                before = windows;
                return windows.empty() && !ProgramRuns(Program("icd/icd"));
            },
            180s);
        return ended ? std::string() : "icd still runs, showing:" + shown(icdWindows());
    };

    // Tools > ICD on the compiled example: icd -T programs the chip.
    FreshHome("tools");
    CompileTheExample();
    auto qel = UserWindow({Program("ide/qel"), "blink.pjt"}, Blink(), *display, "tools.txt");
    std::string main = display->Window("^QEL C Compiler IDE$");
    ASSERT_NE(main, "") << "qel showed no window: " << qel->Output();
    ASSERT_EQ(display->Press(app, "menu item", "^Tools$"), "");
    ASSERT_EQ(display->Press(app, "menu item", "^ICD$"), "");
    rows.push_back({"Tools > ICD", icdTook(), usb});
    ASSERT_EQ(icdEnded(), "");
    EXPECT_EQ(Close(*display, *qel, main), "");
    EXPECT_EQ(qel->WaitExit(120s), 0) << qel->Output();

    // qel's compile, the debugger's first session, then the ICD Program
    // button of its Debug Configure page: icd's first connection there.
    FreshHome("debugger");
    qel = UserWindow({Program("ide/qel"), "blink.pjt"}, Blink(), *display, "debugger.txt");
    main = display->Window("^QEL C Compiler IDE$");
    ASSERT_NE(main, "") << "qel showed no window: " << qel->Output();
    ASSERT_EQ(display->Press(app, "push button", "^Compile$"), "");
    ASSERT_EQ(display->Atspi("wait", app, "list item", "Errors, +[0-9]+ Warnings").exitCode, 0)
        << qel->Output();
    rows.push_back({"qel's compile", LastIncludeDirs(), includes});
    ASSERT_EQ(display->Press(app, "menu item", "^Debug$"), "");
    ASSERT_EQ(display->Press(app, "menu item", "^Enable Debugger$"), "");
    ASSERT_NE(display->Window("^Qel$"), "") << qel->Output();
    ASSERT_EQ(display->Press(app, "push button", "^Yes$"), "");
    // The simulated ICD stands behind the USB build alone: it tells of its
    // older firmware, and its state is written once the session loaded the
    // program.
    EXPECT_TRUE(Contains(display->Text(app, "label", "old version of the firmware"),
                         "Use \"Update ICD Firmware\" in the ICD Program"));
    EXPECT_EQ(display->Press(app, "push button", "^OK$"), "");
    const bool reached = WaitFor([&] { return fs::exists(Home() / "simicd.state"); }, 120s);
    rows.push_back({"qel's debugger", reached ? usb : "none: " + qel->Output(), usb});
    EXPECT_EQ(StoredBuild(), "none") << "the debugger answered for icd";
    ASSERT_EQ(display->Press(app, "page tab", "^Debug Configure$"), "");
    ASSERT_EQ(display->Press(app, "push button", "^ICD Program$"), "");
    rows.push_back({"the ICD Program button", icdTook(), usb});
    // Closed, icd hands the ICD back to the debugger.
    ASSERT_EQ(icdEnded(), "");
    EXPECT_EQ(display->Atspi("gone", app, "label", "^ICD Control Running$").exitCode, 0)
        << qel->Output();
    EXPECT_EQ(Close(*display, *qel, main), "");
    EXPECT_EQ(qel->WaitExit(180s), 0) << qel->Output();
    checkRows();
}

// His own settings file made read-only, and a project far larger than a
// project can be: qel started on that project says so and opens its window;
// the page he types into stays whole through a Customize whose OK cannot
// write (the window stays open) and a Project > Open of the big project;
// nothing he did not save is written, and closing still asks for the page.
// Then what no window guards reaches the program's last line of defence.
TEST_F(ReadOnlyInstall, QelKeepsThePageTypedIntoWhenItsFilesAreRefused) {
    const auto display = Display();
    if (!display->Missing().empty()) GTEST_SKIP() << display->Missing();
    const std::string app = "ZUV C";
    const std::string settings = "[qelform]\r\nuserini=1\r\n";
    WriteText(OwnIni(), settings);
    const fs::path big = Blink() / "big.pjt";
    WriteText(big, "");
    fs::resize_file(big, 4194305);
    qeltest::GiveToOtherUser(Home());
    fs::permissions(OwnIni(), fs::perms::owner_read);
    const std::string source = ReadText(Blink() / "blink.c");
    const std::string refusal =
        big.string() + " is 4194305 bytes; a settings or project file holds at most 4194304 bytes";

    // An error box is closed with its default button, as the windows
    // behind it may have an OK of their own.
    const auto closeError = [&] {
        display->Key(display->Window("^Error$"), "Return");
        return display->WindowGone("^Error$");
    };
    auto qel = UserWindow({Program("ide/qel"), "big.pjt"}, Blink(), *display, "qel.txt");
    ASSERT_NE(display->Window("^Error$"), "") << qel->Output();
    EXPECT_EQ(display->Text(app, "label", "4194305 bytes"), refusal);
    ASSERT_TRUE(closeError());
    const std::string main = display->Window("^QEL C Compiler IDE$");
    ASSERT_NE(main, "") << "qel showed no window: " << qel->Output();

    // The example's project, and a line typed into its page.
    ASSERT_EQ(display->Press(app, "menu item", "^Project$"), "");
    ASSERT_EQ(display->Press(app, "menu item", "^Open\\.\\.\\.$"), "");
    ASSERT_EQ(display->Enter(app, "^Open$", (Blink() / "blink.pjt").string()), "");
    ASSERT_EQ(display->Atspi("wait", app, "page tab", "^blink\\.c$").exitCode, 0) << qel->Output();
    display->Type(main, "typed");

    ASSERT_EQ(display->Press(app, "menu item", "^View$"), "");
    ASSERT_EQ(display->Press(app, "menu item", "^Toolbars$"), "");
    ASSERT_EQ(display->Press(app, "menu item", "^Customize\\.\\.\\.$"), "");
    ASSERT_NE(display->Window("^Customize Window$"), "") << qel->Output();
    ASSERT_EQ(display->Press(app, "push button", "^OK$"), "");
    ASSERT_NE(display->Window("^Error$"), "") << qel->Output();
    EXPECT_EQ(display->Text(app, "label", "qel\\.ini")
                  .rfind("Unable to write to " + OwnIni().string(), 0),
              0u);
    ASSERT_TRUE(closeError());
    EXPECT_NE(display->Window("^Customize Window$", 10s), "") << "the window closed";
    display->Key(display->Window("^Customize Window$"), "Escape");
    ASSERT_TRUE(display->WindowGone("^Customize Window$")) << qel->Output();

    ASSERT_EQ(display->Press(app, "menu item", "^Project$"), "");
    ASSERT_EQ(display->Press(app, "menu item", "^Open\\.\\.\\.$"), "");
    ASSERT_EQ(display->Enter(app, "^Open$", big.string()), "");
    ASSERT_NE(display->Window("^Error$"), "") << qel->Output();
    EXPECT_EQ(display->Text(app, "label", "4194305 bytes"), refusal);
    ASSERT_TRUE(closeError());
    EXPECT_EQ(display->Atspi("wait", app, "page tab", "^blink\\.c$").exitCode, 0)
        << "the page is gone";

    // Closing: the settings he may not write are named, and the page typed
    // into is asked about; not saved, it leaves the file as it was.
    EXPECT_EQ(Close(*display, *qel, main), "Save changes to " + (Blink() / "blink.c").string());
    EXPECT_EQ(qel->WaitExit(120s), 0) << qel->Output();

    // His settings file grown far too large by another program while qel
    // runs: the Data Sheet command reads it unguarded, and the program's
    // last line of defence names the file and the reason in a box; qel goes
    // on with its page. The Qt frames such an exception passes keep what
    // they held, which the leak checker of a sanitized build would count.
    qel = UserWindow({"env", "ASAN_OPTIONS=detect_leaks=0", Program("ide/qel"), "blink.pjt"},
                     Blink(), *display, "qel2.txt");
    const std::string again = display->Window("^QEL C Compiler IDE$");
    ASSERT_NE(again, "") << "qel showed no window: " << qel->Output();
    ASSERT_EQ(display->Atspi("wait", app, "page tab", "^blink\\.c$").exitCode, 0) << qel->Output();
    fs::resize_file(OwnIni(), 4194305);
    ASSERT_EQ(display->Press(app, "menu item", "^View$"), "");
    ASSERT_EQ(display->Press(app, "menu item", "^Data Sheet$"), "");
    ASSERT_NE(display->Window("^Error$"), "") << qel->Output();
    EXPECT_EQ(display->Text(app, "label", "qel\\.ini is"),
              OwnIni().string() +
                  " is 4194305 bytes; a settings or project file holds at most 4194304 bytes");
    ASSERT_TRUE(closeError());
    EXPECT_EQ(display->Atspi("wait", app, "page tab", "^blink\\.c$").exitCode, 0)
        << "the page is gone";
    WriteText(OwnIni(), settings);
    EXPECT_EQ(Close(*display, *qel, again), "");
    EXPECT_EQ(qel->WaitExit(120s), 0) << qel->Output();

    EXPECT_EQ(ReadText(Blink() / "blink.c"), source);
    EXPECT_EQ(ReadText(OwnIni()), settings);
    EXPECT_EQ(fs::file_size(big), 4194305u);
}

}  // namespace
