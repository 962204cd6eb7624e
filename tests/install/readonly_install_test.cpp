// The built programs run by a user who may not write the install base, as
// with any installed program: a read-only copy of the base, a fresh home,
// and, when the test runs as root (permissions do not bind root), uid and
// gid 65534. He walks the README's road (compile the example, debug it,
// program the chip, read it back) and no program fails for want of writing
// into the base. The windows run on a virtual X display of their own under
// a window manager, driven with xdotool as a user drives them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/otheruser.h"
#include "tests/support/runprogram.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qeltest::ReadText;
using qeltest::TRun;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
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

// A virtual X display with a window manager, and xdotool to drive it; or
// why there is none.
class TDisplay {
 public:
    TDisplay() {
        int fds[2];
        if (::pipe(fds) != 0) {
            missing_ = "no pipe for Xvfb";
            return;
        }
        // Xvfb takes a free display and names it through -displayfd. It
        // must not reset when its last client leaves: openbox connecting
        // while a poll for it comes and goes would be turned away.
        const std::string fd = std::to_string(fds[1]);
        xvfb_ = ::fork();
        if (xvfb_ == 0) {
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                     "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char ch = 0;
        while (::poll(&p, 1, 20000) > 0 && ::read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
        ::close(fds[0]);
        if (number.empty()) {
            missing_ = "Xvfb did not start (scripts/setup installs xvfb)";
            return;
        }
        name_ = ":" + number;
        wm_ = ::fork();
        if (wm_ == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::setenv("DISPLAY", name_.c_str(), 1);
            ::execlp("openbox", "openbox", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const bool managed = WaitFor(
            [this] {
                return Contains(Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out,
                                "window id");
            },
            20s);
        if (!managed)
            missing_ = "openbox and xprop did not take the display (scripts/setup)";
        else if (Run({"xdotool", "version"}).exitCode != 0)
            missing_ = "xdotool did not run (scripts/setup installs it)";
    }
    ~TDisplay() {
        for (pid_t pid : {wm_, xvfb_}) {
            if (pid <= 0) continue;
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    TDisplay(const TDisplay&) = delete;
    TDisplay& operator=(const TDisplay&) = delete;

    const std::string& Missing() const { return missing_; }
    std::string Env() const { return "DISPLAY=" + name_; }

    // A tool run on this display.
    TRun Run(std::vector<std::string> args) const {
        args.insert(args.begin(), {"env", Env()});
        return qeltest::RunProgram(args, fs::temp_directory_path(), 30s);
    }
    // The first visible window whose title matches, waited for; "" when
    // none came.
    std::string Window(const std::string& title, std::chrono::seconds deadline = 60s) const {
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
    // The titles of the visible windows, one a line.
    std::string Titles() const {
        std::string titles;
        const TRun r = Run({"xdotool", "search", "--onlyvisible", "--name", "."});
        for (size_t at = 0; at < r.out.size();) {
            const size_t end = r.out.find('\n', at);
            const std::string id = r.out.substr(at, end - at);
            if (!id.empty()) titles += Run({"xdotool", "getwindowname", id}).out;
            at = end == std::string::npos ? r.out.size() : end + 1;
        }
        return titles;
    }
    // Keys to the window as a user types them, with time for a menu to open.
    void Keys(const std::string& window, std::vector<std::string> keys) const {
        keys.insert(keys.begin(), {"xdotool", "windowactivate", "--sync", window, "key",
                                   "--clearmodifiers", "--delay", "400"});
        Run(keys);
        std::this_thread::sleep_for(300ms);
    }
    void Type(const std::string& text) const {
        Run({"xdotool", "type", "--delay", "20", text});
        std::this_thread::sleep_for(300ms);
    }
    // Clicks at a place until a window of that title shows: a button there
    // may wait to be enabled. "" when none came.
    std::string ClickFor(int x, int y, const std::string& title,
                         std::chrono::seconds deadline) const {
        std::string id;
        WaitFor(
            [&] {
                Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
                id = Window(title, 3s);
                return !id.empty();
            },
            deadline);
        return id;
    }

 private:
    std::string missing_;
    std::string name_;
    pid_t xvfb_ = -1, wm_ = -1;
};

// One read-only copy of the install base for the suite; each test has a
// home of its own with a copy of the example.
class ReadOnlyInstall : public ::testing::Test {
 protected:
    static void SetUpTestSuite() {
        work_ = std::make_unique<qeltest::TempDir>();
        fs::permissions(work_->Path(), fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
        fs::copy(QEL_TEST_BASE, Base(),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        qeltest::MakeReadOnlyTree(Base());
    }
    static void TearDownTestSuite() {
        // Its owner may remove the copy again.
        for (const auto& e : fs::recursive_directory_iterator(Base()))
            if (e.is_directory() && !e.is_symlink())
                fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
        fs::permissions(Base(), fs::perms::owner_write, fs::perm_options::add);
        work_.reset();
    }
    static fs::path Base() { return work_->Path() / "base"; }
    static std::string Program(const std::string& name) { return (Base() / name).string(); }

    void SetUp() override {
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

    fs::path Home() const { return dir_ / "home"; }
    fs::path Blink() const { return Home() / "blink"; }
    fs::path StateDir() const { return Home() / ".local" / "state" / "qel"; }
    fs::path OwnIni() const { return Home() / "qel.ini"; }

    // What the user's environment holds: his home, his runtime folder (the
    // single-instance locks) and the simulated ICD, nothing of the test's.
    std::vector<std::string> UserEnv() const {
        return {"HOME=" + Home().string(), "XDG_RUNTIME_DIR=" + (dir_ / "run").string(),
                "QEL_FTD2XX=" + Program("standins/libftd2xx.so"),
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
    std::unique_ptr<TChild> UserWindow(const std::vector<std::string>& args,
                                       const fs::path& workDir, const TDisplay& display,
                                       const std::string& log) const {
        return std::make_unique<TChild>(AsUser(args), workDir,
                                        std::vector<std::string>{display.Env()}, dir_ / log);
    }
    void CompileTheExample() const {
        const TRun run = User({Program("zuvc/zuvc"), "+ST", "BUILD=blink.pjt"}, Blink());
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    // What a program that takes the settings says, once.
    std::string Notice() const {
        return "The shared settings file " + Program("zorvu/qel.ini") +
               " cannot be written; your settings are kept in your own file " + OwnIni().string() +
               " (Options > Specific to User).";
    }

    static std::unique_ptr<qeltest::TempDir> work_;
    qeltest::TempDir dir_;
    std::vector<std::string> prefix_;
};

std::unique_ptr<qeltest::TempDir> ReadOnlyInstall::work_;

TEST_F(ReadOnlyInstall, ZuvcCompilesAndItsSetupSaysWhatItCouldNotWrite) {
    CompileTheExample();
    EXPECT_TRUE(fs::exists(Blink() / "blink.hex"));
    EXPECT_FALSE(fs::exists(OwnIni())) << "a compile leaves the settings alone";

    // A copy of the example in a folder he may not write: nothing is
    // compiled, and the run names the folder and why.
    const fs::path shared = work_->Path() / "shared" / "blink";
    fs::create_directories(shared.parent_path());
    fs::copy(fs::path(QEL_TEST_SOURCE_DIR) / "examples" / "blink", shared,
             fs::copy_options::recursive);
    qeltest::MakeReadOnlyTree(shared.parent_path());
    for (const char* what : {"blink.c", "BUILD=blink.pjt"}) {
        const TRun run = User({Program("zuvc/zuvc"), "+ST", what}, shared);
        EXPECT_EQ(run.exitCode, 1) << what;
        EXPECT_EQ(run.err, "ZUV C Compiler: The compiler cannot write its files in the folder " +
                               shared.string() + ": Permission denied\n")
            << what;
    }
    for (const fs::path& folder : {shared.parent_path(), shared})
        fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_FALSE(fs::exists(shared / "blink.enginelog"));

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
    const TDisplay display;
    if (!display.Missing().empty()) GTEST_SKIP() << display.Missing();
    auto partedit = UserWindow({Program("utils/partedit")}, Home(), display, "partedit.txt");
    const std::string main = display.Window("^Device Table Editor$");
    ASSERT_NE(main, "") << "no window captioned \"Device Table Editor\": " << partedit->Output();
    // The first device's Delete, confirmed: the write is refused with a box.
    display.Keys(main, {"Down", "Tab", "Tab", "space"});
    ASSERT_NE(display.Window("^Confirm$", 10s), "") << display.Titles();
    display.Keys(display.Window("^Confirm$"), {"Return"});
    EXPECT_TRUE(WaitFor([&] { return Count(display.Titles(), "Device Table Editor\n") == 2; }, 10s))
        << "no box says that the change was refused: " << display.Titles();
    display.Keys(display.Window("^Device Table Editor$"), {"Return"});
    EXPECT_TRUE(WaitFor([&] { return Count(display.Titles(), "Device Table Editor\n") == 1; }, 10s))
        << display.Titles();
    display.Keys(main, {"Escape"});
    EXPECT_EQ(partedit->WaitExit(30s), 0) << partedit->Output();
    EXPECT_EQ(ReadText(Base() / "utils" / "devices.dat"),
              ReadText(fs::path(QEL_TEST_BASE) / "utils" / "devices.dat"));
}

TEST_F(ReadOnlyInstall, QelCompilesDebugsAndFindsItsSettingsAgain) {
    const TDisplay display;
    if (!display.Missing().empty()) GTEST_SKIP() << display.Missing();
    auto qel = UserWindow({Program("ide/qel"), "blink.pjt"}, Blink(), display, "qel.txt");
    const std::string main = display.Window("^QEL C Compiler IDE$");
    ASSERT_NE(main, "") << "qel showed no window: " << qel->Output();
    EXPECT_TRUE(Contains(ReadText(OwnIni()), "[qelform]\r\nuserini=1\r\n")) << ReadText(OwnIni());

    // Compile > Compile.
    display.Keys(main, {"F9"});
    ASSERT_TRUE(WaitFor([&] { return fs::exists(Blink() / "blink.lst"); }, 120s))
        << display.Titles() << qel->Output();
    // Options > Recall Open Files, so that the next start opens the example.
    display.Keys(main, {"alt+o", "r"});
    // Debug > Enable Debugger; yes, compile it for the debugger. The session
    // loads the program into the simulated ICD's chip.
    display.Keys(main, {"alt+d", "Return"});
    const std::string question = display.Window("^Qel$", 30s);
    ASSERT_NE(question, "") << display.Titles() << qel->Output();
    display.Keys(question, {"Return"});
    ASSERT_TRUE(WaitFor([&] { return fs::exists(Home() / "simicd.state"); }, 120s))
        << display.Titles() << qel->Output();

    // Debug Configure's Save Profile and Load Profile buttons, left of its
    // debugger list; the window stands where a first start puts it on this
    // screen, and the buttons work once the session has begun.
    const fs::path profiles = StateDir() / "Debugger Profiles";
    const std::string save = display.ClickFor(553, 152, "^Save As$", 90s);
    ASSERT_NE(save, "") << display.Titles();
    display.Type("mine");
    display.Keys(save, {"Return"});
    EXPECT_TRUE(WaitFor([&] { return fs::exists(profiles / "mine.dbg"); }, 20s))
        << "no profile in " << profiles << ": " << display.Titles();
    const std::string load = display.ClickFor(528, 152, "^Open$", 30s);
    ASSERT_NE(load, "") << display.Titles();
    display.Type("mine.dbg");
    display.Keys(load, {"Return"});
    EXPECT_TRUE(WaitFor([&] { return display.Titles() == "QEL C Compiler IDE\n"; }, 20s))
        << "the profile was not found where it was saved: " << display.Titles();

    // Closing stops the session, then keeps the settings in his own file.
    display.Keys(main, {"alt+F4"});
    ASSERT_EQ(qel->WaitExit(60s), 0) << display.Titles() << qel->Output();
    std::string ini = ReadText(OwnIni());
    EXPECT_TRUE(Contains(ini, "[qelform]\r\nuserini=1\r\n")) << ini;
    EXPECT_TRUE(Contains(ini, "recall=1\r\n")) << ini;
    EXPECT_TRUE(Contains(ini, "f1=" + (Blink() / "blink.c").string() + "\r\n")) << ini;

    // The next start, named no file, finds the settings and the example.
    qel = UserWindow({Program("ide/qel")}, Home(), display, "qel2.txt");
    const std::string again = display.Window("^QEL C Compiler IDE$");
    ASSERT_NE(again, "") << qel->Output();
    std::this_thread::sleep_for(2s);
    display.Keys(again, {"alt+F4"});
    ASSERT_EQ(qel->WaitExit(60s), 0) << display.Titles() << qel->Output();
    ini = ReadText(OwnIni());
    EXPECT_TRUE(Contains(ini, "[qelform]\r\nuserini=1\r\n")) << ini;
    EXPECT_TRUE(Contains(ini, "f1=" + (Blink() / "blink.c").string() + "\r\n"))
        << "the example was not opened again: " << ini;
}

}  // namespace
