#include "compiler/qelcomp_model.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "compiler/buildunits.h"
#include "compiler/compileoutputs.h"
#include "platform/clock.h"
#include "platform/ui.h"
#include "tests/support/bigfile.h"
#include "tests/support/fullfile.h"
#include "tests/support/otheruser.h"
#include "tests/support/shelltest.h"

using namespace shell;
using qeltest::ReadText;
using qeltest::WriteText;
using shelltest::TInstallBase;

namespace {

// Stands in for the form: answers modal shows from a queue and records
// what the driver asked of the window.
class TFakeView : public TCompileStatusView {
 public:
    std::deque<TModalResult> answers;
    std::vector<TCompileStatusState> modalShows;
    std::vector<bool> timerAtModal;
    int shows = 0, hides = 0, pumps = 0;
    std::function<void()> onPump;

    void StateChanged(bool) override {}
    void ShowWindow() override { ++shows; }
    void HideWindow() override { ++hides; }
    TModalResult ShowModal() override {
        modalShows.push_back(CompileStatusWindow().State());
        timerAtModal.push_back(CompileStatusWindow().TimerActive());
        EXPECT_TRUE(CompileStatusWindow().Modal());
        if (answers.empty()) return TModalResult::Cancel;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    void EndModal(TModalResult) override {}
    void ProcessMessages() override {
        ++pumps;
        if (onPump) onPump();
    }
};

// Files set aside by a compile and left behind: hidden names in folder.
std::vector<std::string> HiddenFiles(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".")) names.push_back(entry.path());
    return names;
}

class CompileDriver : public ::testing::Test {
 protected:
    CompileDriver() {
        CompileStatusWindow() = TCompileStatusModel();
        CompileStatusWindow().SetView(&view);
        source = base.Src("main").string();
        WriteText(source + ".c", "int a;\nint b;\nint c;\n");
        // The stand-in's script: nothing to report, a clean compile.
        Script("");
        request.Compiler = "Calvo";
        request.BasePath = source;
        request.SourceExt = "c";
        request.IncludeDirs = "/inc/one;/inc/two";
        request.BaseDir = base.Dir().Path().string() + "/";
        request.OutputMode = "hex";
        request.ErrorFileName = source + ".err";
        request.GlobalDefines = "DEBUG=1\tLEVEL=2\t";
        request.DebugFormat = 1;
        request.ObjectFormat = 2;
        request.ListFormat = 3;
        request.ErrorFormat = 0x4000;
        request.YLevel = 9;
        request.OptionBits = 0x0003;
    }
    ~CompileDriver() override { CompileStatusWindow().SetView(nullptr); }

    void Script(const std::string& text) { WriteText(source + ".engine", text); }
    uint16_t Run() { return RunCompiler(request, result, lastMessage); }
    // Runs the compile; what it wrote to standard error.
    std::string RunCapturingStdErr() {
        const auto captured = base.Dir() / "stderr.txt";
        fflush(stderr);
        const int saved = ::dup(2);
        FILE* f = std::fopen(captured.c_str(), "w");
        ::dup2(fileno(f), 2);
        Run();
        ::dup2(saved, 2);
        ::close(saved);
        std::fclose(f);
        return ReadText(captured);
    }
    // The arguments of the engine's last call, as it logged them.
    std::map<std::string, std::string> EngineArguments() {
        std::map<std::string, std::string> args;
        std::istringstream log(ReadText(source + ".enginelog"));
        for (std::string line; std::getline(log, line);) {
            if (line.rfind('[', 0) == 0) args.clear();
            auto eq = line.find('=');
            if (eq != std::string::npos) args[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return args;
    }

    TInstallBase base;
    TFakeView view;
    std::string source;
    TCompileRequest request;
    TCompileResult result;
    uint16_t lastMessage = 0xFFFF;
};

TEST_F(CompileDriver, EngineSeesEveryArgumentAsPassed) {
    Script("processor 0x877A\n");
    EXPECT_EQ(Run(), 0x877A);
    auto args = EngineArguments();
    EXPECT_EQ(args["SourcePath"], source + ".c");
    EXPECT_EQ(args["BaseDir"], request.BaseDir);
    EXPECT_EQ(args["IncludeDirs"], "/inc/one;/inc/two");
    EXPECT_EQ(args["Reserved"], "");
    EXPECT_EQ(args["GlobalDefines"], "DEBUG=1\tLEVEL=2\t");
    EXPECT_EQ(args["DebugFormat"], "1");
    EXPECT_EQ(args["ObjectFormat"], "2");
    EXPECT_EQ(args["ListFormat"], "3");
    EXPECT_EQ(args["ErrorFormat"], "0x4000");
    EXPECT_EQ(args["YLevel"], "9");
    EXPECT_EQ(args["OutputMode"], "hex");
    EXPECT_EQ(args["ErrorFileName"], source + ".err");
    EXPECT_EQ(args["ErrorLine"], "0");
    EXPECT_EQ(args["LastMessage"], "65535");
    // The IDE's row is not present in this base: no statistics, and the
    // engine is told so through the end column.
    EXPECT_EQ(args["OptionBits"], "0x0001");
    EXPECT_EQ(args["ErrorEndColumn"], "0x2143");

    ProductTable()[kIdeRow].Status = psPresent;
    request.SourceExt = ".c";
    Run();
    args = EngineArguments();
    EXPECT_EQ(args["SourcePath"], source + ".c");
    EXPECT_EQ(args["OptionBits"], "0x0003");
    EXPECT_EQ(args["ErrorEndColumn"], "0x2144");
}

TEST_F(CompileDriver, CleanCompileFillsTheWindowAndWritesWhatTheReadersFind) {
    Script("processor 7\n");
    ProductTable()[kIdeRow].Status = psPresent;
    Run();
    const auto& s = CompileStatusWindow().State();
    EXPECT_EQ(s.caption, "ZUV Calvo C Compiler, Version 1.0 stand-in");
    EXPECT_EQ(s.line1, "Project:  " + source + ".c");
    EXPECT_EQ(s.line2, "Lines: 3");
    EXPECT_EQ(s.line3, "Output files: ERR  HEX  LST  TRE  STA  SYM");
    EXPECT_EQ(s.romPercent, 10);
    EXPECT_EQ(s.ramPercent, 5);
    EXPECT_EQ(s.errorTop, kTopErrorHidden);
    EXPECT_EQ(s.aviTop, kTopAviDone);
    EXPECT_FALSE(s.animating);
    EXPECT_FALSE(s.visible);
    EXPECT_TRUE(result.ErrorFile.empty());
    EXPECT_EQ(ReadText(source + ".err"), "      0 Errors,  0 Warnings.\r\n");

    TStringList files;
    ReadOutputFiles(source + ".c", true, files);
    EXPECT_EQ(files, (TStringList{source + ".err", source + ".hex", source + ".lst",
                                  source + ".tre", source + ".sta"}));
    ReadProjectFiles(source + ".c", files);
    EXPECT_EQ(files, TStringList{source + ".c"});
}

TEST_F(CompileDriver, FirstErrorComesBackAndShowsInTheErrorPanel) {
    Script(
        "error||12|5|9|71|Undefined identifier\n"
        "warning|/x/other.h|3|1|2|203|Unused\n"
        "error||20|1|4|88|Second\n");
    request.ErrorFileName = ">>" + source + ".all";
    WriteText(source + ".all", "earlier\r\n");
    Run();
    EXPECT_EQ(result.ErrorFile, source + ".c");
    EXPECT_EQ(result.ErrorMessage, "Undefined identifier");
    EXPECT_EQ(result.ErrorLine, 12);
    EXPECT_EQ(result.ErrorColumn, 5);
    EXPECT_EQ(result.ErrorEndColumn, 9);
    EXPECT_EQ(lastMessage, 88);
    const auto& s = CompileStatusWindow().State();
    EXPECT_EQ(s.errorTop, kTopError);
    EXPECT_EQ(s.romTop, kTopRomHidden);
    EXPECT_EQ(s.ramTop, kTopRamHidden);
    EXPECT_EQ(s.line7Top, kTopLine7);
    EXPECT_EQ(s.error1, source + ".c,  Line 12");
    EXPECT_EQ(s.error2, "Undefined identifier");
    // ">>" appends to the file after it.
    EXPECT_EQ(ReadText(source + ".all"),
              "earlier\r\n*** Error 71 \"" + source +
                  ".c\" Line 12(5,9): Undefined identifier\r\n"
                  ">>> Warning 203 \"/x/other.h\" Line 3(1,2): Unused\r\n*** Error 88 \"" +
                  source + ".c\" Line 20(1,4): Second\r\n      2 Errors,  1 Warnings.\r\n");
}

TEST_F(CompileDriver, StatusCodesReachTheWindow) {
    // An error keeps the engine from writing (and reporting) its outputs.
    Script(
        "error||1|1|2|3|x\n"
        "callback 0 20 Starting\n"
        "callback 0 200\n"
        "callback 0 160\n"
        "callback 0 21 Seven\n"
        "callback 0 70    Scanning\n"
        "callback 0 80 hex done\n"
        "callback 0 90 sym done\n"
        "callback 0 99 cof\n"
        "callback 40 101 Rom text\n"
        "callback 0 102 not shown\n"
        "callback 0 100 ignored\n"
        "callback 0 330 low byte 74 is progress\n");
    Run();
    const auto& s = CompileStatusWindow().State();
    EXPECT_EQ(LineCounter(), 60);
    EXPECT_EQ(s.line2, "Compilation failed.");
    EXPECT_EQ(s.line7, "Seven");
    EXPECT_EQ(s.romPercent, 40);
    EXPECT_EQ(OutputSummary(), "Output files: ERR  HEX  SYM  COF");
    // Progress texts and line counts let the window's messages flow.
    // 2 line counts, 5 progress codes (330 is 74), and once before the call.
    EXPECT_EQ(view.pumps, 2 + 5 + 1);

    // Direct calls: line 3 takes progress texts without leading blanks, and
    // any text that comes with a non-zero value.
    struct Case {
        uint8_t value;
        const char* text;
        int32_t code;
        const char* line3;
    } cases[] = {
        {0, "   Parsing", 75, "Parsing"}, {0, "RAM", 102, "Parsing"},  {50, "Half", 102, "Half"},
        {0, "ignored", 42, "Half"},       {3, " Value", 42, " Value"},
    };
    for (const auto& c : cases) {
        CompileStatus(c.value, c.text, c.code);
        EXPECT_EQ(s.line3, c.line3) << c.code;
    }
    EXPECT_EQ(s.romTop, kTopRom);
    EXPECT_EQ(s.ramTop, kTopRam);
    EXPECT_EQ(s.line7Top, kTopLine7);
    EXPECT_EQ(s.ramPercent, 50);
    CompileStatus(0, nullptr, 20);
    EXPECT_EQ(s.line2, "");
}

TEST_F(CompileDriver, CompilerNotInstalledWritesTheErrorFileOnly) {
    platform::TVirtualClock clock;
    platform::TScopedClock scoped(clock);
    for (const char* name : {"Brisa", "Nothing", ""}) {
        SCOPED_TRACE(name);
        request.Compiler = name;
        request.WindowFlags = 0x360;
        const int64_t before = clock.NowMs();
        view.modalShows.clear();
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(ReadText(source + ".err"), std::string("Error: The selected compiler: \"") +
                                                 name + "\" is not installed on this PC\r\n");
        EXPECT_EQ(clock.NowMs() - before, 3000);  // 0x20 waits the high byte's seconds
        EXPECT_EQ(view.modalShows.size(), 1u);    // 0x40 shows it once
        EXPECT_FALSE(std::filesystem::exists(source + ".enginelog"));
    }
    EXPECT_FALSE(CompileStatusWindow().PositionSave());
}

// The engine cannot say that it wrote nothing, so the driver names the
// place and the reason before anything runs.
TEST_F(CompileDriver, APlaceTheCompilerCannotWriteIsNamedWithTheReasonAndNothingRuns) {
    namespace fs = std::filesystem;
    const std::string src = base.Src("").string();
    struct Case {
        const char* what;
        std::string basePath, errorFile;
        std::string message;
        bool otherUser;  // permissions bind only a user who is not root
    } cases[] = {
        {"a source folder that is gone", src + "gone/main", src + "gone/main.err",
         "Cannot read the source file " + src + "gone/main.c: No such file or directory", false},
        {"a build error file below a file", source, ">>" + source + ".c/main.err",
         "The compiler cannot write its files in the folder " + source + ".c: Not a directory",
         false},
        {"a folder of another user", src + "shared/main", src + "shared/main.err",
         "The compiler cannot write its files in the folder " + src + "shared: Permission denied",
         true},
        {"a read-only error file", source, source + ".err",
         "The compiler cannot write its error file " + source + ".err: Permission denied", true},
    };
    WriteText(src + "shared/main.c", "int a;\n");
    WriteText(source + ".err", "old\r\n");
    fs::permissions(source + ".err", fs::perms::owner_read);
    fs::permissions(base.Dir().Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    qeltest::GiveToOtherUser(src);
    fs::permissions(src + "shared", fs::perms::owner_read | fs::perms::owner_exec);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        request.BasePath = c.basePath;
        request.ErrorFileName = c.errorFile;
        const auto attempt = [&]() -> std::string {
            try {
                Run();
            } catch (const EInOutError& e) {
                if (e.what() != c.message) return std::string("the message is ") + e.what();
                if (view.shows != 0) return "the status window was shown";
                return "";
            }
            return "no error";
        };
        EXPECT_EQ(c.otherUser ? qeltest::AsOtherUser(attempt) : attempt(), "");
        EXPECT_FALSE(fs::exists(c.basePath + ".enginelog"));
    }
    fs::permissions(src + "shared", fs::perms::owner_all);
    // The user may not write the error file he left read-only but may
    // replace it: the new one tells this compile's result.
    EXPECT_EQ(ReadText(source + ".err"), "Error: " + cases[3].message + "\r\n");
}

// An output the user left read-only or a folder in its place would stay as it was, and the
// compile would report success over the old program; a named pipe there
// would hold the engine for ever: the driver names the file before anything
// runs. Only the files the request asks for count.
TEST_F(CompileDriver, AnOutputTheEngineCannotWriteIsNamedAndNothingRuns) {
    namespace fs = std::filesystem;
    const std::string src = base.Src("").string();
    struct Case {
        const char* what;
        // Made read-only for the user, a folder ("/" at its end) or a named
        // pipe ("|" at its end).
        std::string blocked;
        std::function<void(TCompileRequest&)> change;
        bool refused;
    } cases[] = {
        {"the program", source + ".hex", [](TCompileRequest&) {}, true},
        {"the program, a named pipe", source + ".hex|", [](TCompileRequest&) {}, true},
        {"the listing, a folder", source + ".lst/", [](TCompileRequest&) {}, true},
        {"the symbols", source + ".sym", [](TCompileRequest&) {}, true},
        {"the COD file of the standard format", source + ".cod", [](TCompileRequest&) {}, true},
        {"the COFF file", source + ".cof", [](TCompileRequest& r) { r.DebugFormat = 4; }, true},
        {"the COD file of a COFF compile: not asked for", source + ".cod",
         [](TCompileRequest& r) { r.DebugFormat = 4; }, false},
        {"the call tree, a folder", source + ".tre/", [](TCompileRequest&) {}, true},
        {"the call tree not kept", source + ".tre/", [](TCompileRequest& r) { r.OptionBits = 0; },
         false},
        {"a unit's symbols", source + ".osym", [](TCompileRequest& r) { r.OutputMode = "E"; },
         true},
        {"a unit's object, a folder", source + ".o/",
         [](TCompileRequest& r) { r.OutputMode = "E"; }, true},
        {"a unit's call tree", source + ".tre", [](TCompileRequest& r) { r.OutputMode = "E"; },
         true},
        {"the program a link names", src + "out/prog.hex",
         [&](TCompileRequest& r) { r.OutputMode = "L" + src + "out/prog.hex=" + source + "u"; },
         true},
        {"the listing of a link, a folder", src + "out/prog.lst/",
         [&](TCompileRequest& r) { r.OutputMode = "L" + src + "out/prog.hex=" + source + "u"; },
         true},
        {"an output format of its own", source + ".bin",
         [](TCompileRequest& r) { r.OutputMode = "bin"; }, true},
    };
    fs::permissions(base.Dir().Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    fs::create_directories(src + "out");
    WriteText(source + "u.o", "");  // the unit a link reads
    // The user's own folders, in which root left files behind.
    qeltest::GiveToOtherUser(src);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool folder = c.blocked.back() == '/', pipe = c.blocked.back() == '|';
        const std::string blocked =
            folder || pipe ? c.blocked.substr(0, c.blocked.size() - 1) : c.blocked;
        if (folder)
            fs::create_directories(blocked);
        else if (pipe)
            ASSERT_EQ(::mkfifo(blocked.c_str(), 0644), 0);
        else
            WriteText(blocked, "old\r\n");
        if (!folder && !pipe) {
            fs::permissions(blocked, fs::perms::owner_read | fs::perms::others_read);
            if (qeltest::RunsAsRoot()) {
                ASSERT_EQ(::lchown(blocked.c_str(), qeltest::kOtherId, qeltest::kOtherId), 0);
            }
        }
        TCompileRequest r = request;
        c.change(r);
        const std::string expected = "The compiler cannot write its output file " + blocked +
                                     (folder ? ": Is a directory"
                                      : pipe ? ": a named pipe, not a file"
                                             : ": Permission denied");
        const auto attempt = [&]() -> std::string {
            view.shows = 0;
            try {
                RunCompiler(r, result, lastMessage);
            } catch (const EInOutError& e) {
                if (!c.refused) return std::string("refused: ") + e.what();
                if (e.what() != expected) return std::string("the message is ") + e.what();
                if (view.shows != 0) return "the status window was shown";
                return "";
            }
            return c.refused ? "no error" : "";
        };
        // A folder or a named pipe is no file for root either.
        EXPECT_EQ(folder || pipe ? attempt() : qeltest::AsOtherUser(attempt), "");
        EXPECT_EQ(fs::exists(source + ".enginelog"), !c.refused) << "the engine ran";
        if (pipe) {
            EXPECT_TRUE(fs::is_fifo(blocked));
        } else if (!folder) {
            EXPECT_EQ(ReadText(blocked), "old\r\n");
        }
        // What a compile that ran wrote goes too: the next case starts bare.
        fs::remove_all(blocked);
        for (const char* ext : {".enginelog", ".err", ".hex", ".lst", ".sym", ".tre", ".cod"})
            fs::remove(source + ext);
    }
}

// Outputs another user built last (a member of a team folder with his
// umask, or root under sudo) that this user may not write, in a folder he
// may write, are made anew by his compile, which then owns them; one that
// fails gives them back as they were, their owner's.
TEST_F(CompileDriver, OutputsAnotherUserBuiltLastAreMadeAnewByTheUsersCompile) {
    namespace fs = std::filesystem;
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "needs root, to leave files of another user";
    const std::string src = base.Src("").string();
    fs::permissions(base.Dir().Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    qeltest::GiveToOtherUser(src);
    const char* exts[] = {".hex", ".lst", ".sym", ".err"};
    const auto leaveRoots = [&] {
        for (const char* ext : exts) {
            WriteText(source + ext, std::string("root's ") + ext);
            ASSERT_EQ(::chown((source + ext).c_str(), 0, 0), 0);
            // Read-only, as a compile under sudo may leave them.
            fs::permissions(source + ext,
                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
    };
    const auto attempt = [&]() -> std::string {
        try {
            Run();
        } catch (const EInOutError& e) {
            return std::string("refused: ") + e.what();
        }
        return result.Failure;
    };
    leaveRoots();
    Script("error||2|1|5|12|Undefined identifier   x\n");
    qeltest::AsOtherUser(attempt);
    for (const char* ext : {".hex", ".lst", ".sym"}) {
        EXPECT_EQ(ReadText(source + ext), std::string("root's ") + ext) << ext;
        struct stat st {};
        ASSERT_EQ(::stat((source + ext).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u) << ext << " is no longer root's";
    }
    EXPECT_NE(ReadText(source + ".err").find("Undefined identifier"), std::string::npos);
    EXPECT_EQ(HiddenFiles(src), std::vector<std::string>{}) << "a file set aside stayed";

    leaveRoots();
    Script("");
    EXPECT_EQ(qeltest::AsOtherUser(attempt), "");
    for (const char* ext : exts) {
        EXPECT_NE(ReadText(source + ext), std::string("root's ") + ext) << ext;
        struct stat st {};
        ASSERT_EQ(::stat((source + ext).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, qeltest::kOtherId) << ext;
        EXPECT_NE(st.st_mode & S_IWUSR, 0u) << ext << " kept its old owner's permissions";
    }
    EXPECT_EQ(HiddenFiles(src), std::vector<std::string>{}) << "a file set aside stayed";
    EXPECT_EQ(qeltest::AsOtherUser(attempt), "") << "his next compile";
}

TEST_F(CompileDriver, WindowFlagsDecideHoldsAndTheTimer) {
    using R = TModalResult;
    struct Case {
        const char* what;
        uint16_t flags;
        bool error;
        std::deque<R> answers;
        size_t modalShows;
        bool timer;  // the last show ran with Timer1 armed
    } cases[] = {
        {"hold up, clean: keys show it again", 0x80, false, {R::OK, R::OK, R::Cancel}, 3, false},
        {"hold up, error: not held", 0x80, true, {}, 0, false},
        {"3 secs, clean", 0x3A0, false, {R::OK}, 1, true},
        {"3 secs, error: not shown again", 0x3A0, true, {}, 0, false},
        {"3 secs as above, error: held, no timer", 0x3E0, true, {R::OK, R::Cancel}, 2, false},
        {"3 secs as above, clean", 0x3E0, false, {R::Cancel}, 1, true},
        {"no", 0, true, {}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Script(c.error ? "error||1|1|2|5|Bad\n" : "");
        request.WindowFlags = c.flags;
        view.answers = c.answers;
        view.modalShows.clear();
        view.timerAtModal.clear();
        Run();
        EXPECT_EQ(view.modalShows.size(), c.modalShows);
        if (!view.timerAtModal.empty()) {
            EXPECT_EQ(view.timerAtModal.back(), c.timer);
        }
        EXPECT_FALSE(CompileStatusWindow().TimerActive());
    }
}

TEST_F(CompileDriver, TextsThatDoNotFitAreReportedAndNothingIsCompiled) {
    struct Case {
        std::string TCompileRequest::*field;
        size_t length;
        const char* name;
        size_t limit;
    } cases[] = {
        {&TCompileRequest::IncludeDirs, 300, "Include folders", 255},
        {&TCompileRequest::GlobalDefines, 1024, "Global defines", 1023},
        {&TCompileRequest::OutputMode, 256, "Output mode", 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCompileRequest r = request;
        r.*c.field = std::string(c.length, 'x');
        EXPECT_EQ(RunCompiler(r, result, lastMessage), 0);
        EXPECT_EQ(ReadText(source + ".err"),
                  "Error: " + std::string(c.name) +
                      " too long for the compiler: " + std::to_string(c.length) +
                      " characters, at most " + std::to_string(c.limit) + "\r\n");
        EXPECT_FALSE(std::filesystem::exists(source + ".enginelog"));
    }
    request.GlobalDefines = std::string(1023, 'd');
    request.IncludeDirs = std::string(255, 'i');
    Run();
    EXPECT_EQ(EngineArguments()["GlobalDefines"], request.GlobalDefines);
    EXPECT_EQ(EngineArguments()["IncludeDirs"], request.IncludeDirs);
}

TEST_F(CompileDriver, MessagesProcessedDuringCompileCannotStartAnother) {
    Script("callback 0 70 Working\n");
    std::vector<bool> running;
    std::vector<uint16_t> nested;
    view.onPump = [&] {
        running.push_back(CompileRunning());
        if (CompileRunning()) {
            TCompileResult r2;
            uint16_t last2 = 0;
            TCompileRequest other = request;
            other.BasePath = source + "2";
            nested.push_back(RunCompiler(other, r2, last2));
        }
    };
    Run();
    // Once before the call, then from inside the engine.
    ASSERT_GE(running.size(), 2u);
    EXPECT_FALSE(running.front());
    EXPECT_TRUE(running[1]);
    EXPECT_FALSE(CompileRunning());
    EXPECT_EQ(nested, std::vector<uint16_t>(nested.size(), 0));
    EXPECT_FALSE(std::filesystem::exists(source + "2.err"));
}

// The rows this compile wrote: the whole of its own error file, or what it
// added to a build's (the unit's own error file is not where they go).
TEST_F(CompileDriver, EchoBitCopiesTheRowsOfThisCompileToStandardError) {
    Script("error||4|1|2|9|Broken\n");
    request.OptionBits = 0x80;
    const std::string rows =
        "*** Error 9 \"" + source + ".c\" Line 4(1,2): Broken\r\n      1 Errors,  0 Warnings.\r\n";
    EXPECT_EQ(RunCapturingStdErr(), rows);
    request.ErrorFileName = ">>" + source + ".all";
    WriteText(source + ".all", "*** Error of an earlier unit\r\n");
    std::filesystem::remove(source + ".err");
    EXPECT_EQ(RunCapturingStdErr(), rows);
    EXPECT_EQ(ReadText(source + ".all"), "*** Error of an earlier unit\r\n" + rows);
}

// After the engine a compile succeeded only when the engine said so and
// wrote the error file and every output asked for in this compile: a write
// that stopped partway, or a debug file an earlier compile left, fails it
// with the file and the reason, and the error file says so (or goes, when
// even one row cannot be written), never an earlier "0 Errors".
// A compile that fails leaves every output as an earlier compile left it,
// content and time, and none it made itself: nothing it cut short looks
// current to the next build or to make.
TEST_F(CompileDriver, AFileTheEngineDidNotWriteWholeFailsTheCompile) {
    namespace fs = std::filesystem;
    const std::string clean = "      0 Errors,  0 Warnings.\r\n";
    // The driver's row goes above the engine's summary, which counts it.
    const std::string oneError = "      1 Errors,  0 Warnings.\r\n";
    // Project files make the symbol file the largest output by far.
    std::string projectFiles;
    for (int i = 0; i < 20; ++i)
        projectFiles += "project /include/a-header-of-the-project-" + std::to_string(i) + ".h\n";
    const auto yesterday = fs::file_time_type::clock::now() - std::chrono::hours(24);
    struct Case {
        const char* what;
        rlim_t limit;  // RLIM_INFINITY: none
        std::function<void()> before;
        std::string failure;
        std::string errorFile;             // afterwards; empty: gone
        std::vector<std::string> earlier;  // outputs an earlier compile left
    } cases[] = {
        {"the symbol file past a file-size limit",
         512,
         [&] { Script(projectFiles); },
         "Unable to write to " + source + ".sym: File too large",
         "Error: Unable to write to " + source + ".sym: File too large\r\n" + oneError,
         {".hex", ".lst"}},
        {"the symbol file past a file-size limit, none there before",
         512,
         [&] { Script(projectFiles); },
         "Unable to write to " + source + ".sym: File too large",
         "Error: Unable to write to " + source + ".sym: File too large\r\n" + oneError,
         {}},
        {"a debug file an earlier compile left",
         RLIM_INFINITY,
         [] {},
         "The compiler did not write its output file " + source +
             ".cod: it is as an earlier compile left it",
         "Error: The compiler did not write its output file " + source +
             ".cod: it is as an earlier compile left it\r\n" + oneError,
         {".hex", ".lst", ".sym", ".cod"}},
        {"no room for a byte",
         0,
         [] {},
         "Unable to write to " + source + ".err: File too large",
         "",
         {".hex", ".sym"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(source + ".err", clean);
        for (const auto& ext : c.earlier) {
            WriteText(source + ext, "earlier " + ext);
            fs::last_write_time(source + ext, yesterday);
        }
        c.before();
        {
            const qeltest::TFileSizeLimit limit(c.limit);
            Run();
        }
        EXPECT_EQ(result.Failure, c.failure);
        if (c.errorFile.empty()) {
            EXPECT_FALSE(fs::exists(source + ".err")) << ReadText(source + ".err");
        } else {
            EXPECT_EQ(ReadText(source + ".err"), c.errorFile);
        }
        for (const char* ext : {".hex", ".lst", ".sym", ".cod", ".tre", ".sta"}) {
            const bool earlier =
                std::find(c.earlier.begin(), c.earlier.end(), ext) != c.earlier.end();
            ASSERT_EQ(fs::exists(source + ext), earlier) << ext;
            if (!earlier) continue;
            EXPECT_EQ(ReadText(source + ext), std::string("earlier ") + ext);
            EXPECT_EQ(fs::last_write_time(source + ext), yesterday) << ext;
        }
        EXPECT_EQ(HiddenFiles(base.Src("")), std::vector<std::string>{})
            << "a file set aside stayed";
        const auto& s = CompileStatusWindow().State();
        EXPECT_EQ(s.errorTop, kTopError);
        EXPECT_EQ(s.error2, c.failure);
        for (const char* ext : {".cod", ".sym", ".hex", ".lst"}) fs::remove(source + ext);
        Script("");
    }
    // The same compile with room, once the stale debug file is gone: a success.
    Run();
    EXPECT_EQ(result.Failure, "");
    EXPECT_EQ(ReadText(source + ".err"), clean);
}

// A compile that succeeded keeps beside its symbol file what it was asked
// (every setting the engine was handed, not how the messages are shown)
// and which outputs it wrote: the build record. One whose record cannot be
// written whole (a file-size limit its outputs fit under) is no success:
// every output goes back as it was, the earlier record too, so nothing
// looks current to the next build.
TEST_F(CompileDriver, TheBuildRecordIsWrittenWithTheOutputsOrTheCompileFails) {
    namespace fs = std::filesystem;
    Run();
    ASSERT_EQ(result.Failure, "");
    const std::optional<TBuildRecord> record = ReadBuildRecord(source + ".made");
    ASSERT_TRUE(record) << ReadText(source + ".made");
    EXPECT_TRUE(record->settings == SettingsOf(request));
    EXPECT_EQ(record->settings.compiler, "calvo");
    EXPECT_EQ(record->settings.globalDefines, "DEBUG=1\tLEVEL=2\t");
    EXPECT_EQ(record->settings.includeDirs, "/inc/one;/inc/two");
    EXPECT_EQ(record->settings.debugFormat, 1);
    const auto wrote = [&](const char* name) {
        return std::find(record->written.begin(), record->written.end(), name) !=
               record->written.end();
    };
    EXPECT_TRUE(wrote("main.hex") && wrote("main.lst") && wrote("main.sym") && wrote("main.tre"));
    EXPECT_FALSE(wrote("main.cod")) << "the stand-in wrote no debug file without an image";
    EXPECT_TRUE(CompiledAsAsked(source + ".sym", SettingsOf(request)));
    // How the messages are shown is no setting of the outputs.
    TCompileRequest shown = request;
    shown.ErrorFormat = 0;
    shown.WindowFlags = 0xC0;
    shown.ErrorFileName = ">>" + source + ".build.err";
    shown.OptionBits |= COMPILE_ERRORS_TO_STDERR;
    EXPECT_TRUE(SettingsOf(shown) == SettingsOf(request));

    const std::string earlier = ReadText(source + ".made");
    const auto yesterday = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const char* ext : {".hex", ".lst", ".sym", ".made"})
        fs::last_write_time(source + ext, yesterday);
    // A record far longer than the outputs: the defines and folders in it.
    request.GlobalDefines = std::string(ENGINE_DEFINES_SIZE - 1, 'D');
    request.IncludeDirs = std::string(ENGINE_TEXT_SIZE - 1, 'I');
    {
        const qeltest::TFileSizeLimit limit(1024);
        Run();
    }
    const std::string failure =
        "Unable to write the build record " + source + ".made: File too large";
    EXPECT_EQ(result.Failure, failure);
    EXPECT_NE(ReadText(source + ".err").find("Error: " + failure + "\r\n"), std::string::npos)
        << ReadText(source + ".err");
    EXPECT_EQ(ReadText(source + ".made"), earlier);
    for (const char* ext : {".hex", ".lst", ".sym", ".made"})
        EXPECT_EQ(fs::last_write_time(source + ext), yesterday) << ext;
    EXPECT_EQ(HiddenFiles(base.Src("")), std::vector<std::string>{});
    EXPECT_FALSE(CompiledAsAsked(source + ".sym", SettingsOf(request)));
}

// Engines that say a compile succeeded but leave a file it asked for
// unwritten: the compile failed, naming the file, and an earlier program
// stays as it was, time and all.
TEST_F(CompileDriver, AnEngineThatSaysSuccessButWritesNothingFailsTheCompile) {
    namespace fs = std::filesystem;
    const auto yesterday = fs::file_time_type::clock::now() - std::chrono::hours(24);
    struct Case {
        const char* what;
        const char* engine;
        bool earlierProgram;
        std::string failure;
    } cases[] = {
        {"no error file", QEL_ENGINE_SILENT, false,
         "The compiler did not write its error file " + source + ".err: it is not there"},
        {"no program", QEL_ENGINE_NOHEX, false,
         "The compiler did not write its output file " + source + ".hex: it is not there"},
        {"no program over an earlier one", QEL_ENGINE_NOHEX, true,
         "The compiler did not write its output file " + source +
             ".hex: it is as an earlier compile left it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UnloadCompilerDll();
        base.InstallEngine("calvo", c.engine);
        CheckInstallation();
        fs::remove(source + ".err");
        fs::remove(source + ".hex");
        if (c.earlierProgram) {
            WriteText(source + ".hex", ":00000001FF\r\n;earlier\r\n");
            fs::last_write_time(source + ".hex", yesterday);
        }
        Run();
        EXPECT_EQ(result.Failure, c.failure);
        EXPECT_EQ(fs::exists(source + ".hex"), c.earlierProgram);
        if (c.earlierProgram) {
            EXPECT_EQ(ReadText(source + ".hex"), ":00000001FF\r\n;earlier\r\n");
            EXPECT_EQ(fs::last_write_time(source + ".hex"), yesterday);
        }
        // The status window never says the compile is complete.
        EXPECT_EQ(CompileStatusWindow().State().line2, "Compilation failed.");
        EXPECT_EQ(ReadText(source + ".err"), "Error: " + c.failure + "\r\n" +
                                                 (c.engine == std::string(QEL_ENGINE_NOHEX)
                                                      ? "      1 Errors,  0 Warnings.\r\n"
                                                      : ""));
    }
    UnloadCompilerDll();
}

// The status window's second line calls a compile complete only when it
// succeeded: errors the engine reports in its result, in its rows alone, or
// a file it did not write all make it say the compile failed, with the
// error panel in view.
TEST_F(CompileDriver, TheWindowNeverCallsAFailedCompileComplete) {
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        const char* engine;  // nullptr: the stand-in
        std::string script;
        std::string line2;
        std::string error2;  // empty: no error panel
    } cases[] = {
        {"a clean compile", nullptr, "lines 0\n", "Compilation complete.", ""},
        {"errors the engine reports", nullptr,
         "error||3|1|5|12|Undefined identifier   x\nlines 0\n", "Compilation failed.",
         "Undefined identifier   x"},
        {"an error in its rows alone", QEL_ENGINE_ERRORROW, "", "Compilation failed.",
         "*** Error 12 \"main.c\" Line 2(1,4): Undefined identifier   q"},
        {"a program not written", QEL_ENGINE_NOHEX, "", "Compilation failed.",
         "The compiler did not write its output file " + source + ".hex: it is not there"},
        // A line count the engine reported gives way to the failure.
        {"errors after a line count", nullptr, "error||3|1|5|12|Undefined identifier   x\n",
         "Compilation failed.", "Undefined identifier   x"},

    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UnloadCompilerDll();
        base.InstallEngine("calvo",
                           c.engine != nullptr ? fs::path(c.engine) : shelltest::StandInEngine());
        CheckInstallation();
        Script(c.script);
        // One window for every compile (qel's): each says its own result.
        Run();
        const auto& s = CompileStatusWindow().State();
        EXPECT_EQ(s.line2, c.line2);
        EXPECT_EQ(s.errorTop, c.error2.empty() ? kTopErrorHidden : kTopError);
        EXPECT_EQ(s.error2, c.error2);
        EXPECT_EQ(std::filesystem::exists(source + ".hex"), c.error2.empty())
            << "a failed compile left a program";
        std::filesystem::remove(source + ".hex");
    }
    UnloadCompilerDll();
}

// No output may be written over a file the compile reads, nor over another
// of its outputs: the engine would put one in place of the other, a source
// gone without a word. A link must name its objects. Each is refused before
// the engine, naming the file, and every input stays as it was.
TEST_F(CompileDriver, AnOutputOverAnInputOrALinkOfNothingIsRefusedBeforeTheEngine) {
    namespace fs = std::filesystem;
    const std::string src = base.Src("").string();
    const std::map<std::string, std::string> inputs = {
        {src + "u.o", "object of u"},
        {src + "u.c", "int u;\n"},
        {source + ".c", "int a;\nint b;\nint c;\n"},
        {source + ".pjt", "[Units]\r\nCount=1\r\n1=main.c (main)\r\n"},
        {source + ".err", "      0 Errors,  0 Warnings.\r\n"}};
    for (const auto& [file, text] : inputs) WriteText(file, text);
    const std::string link = "L" + src;
    const std::string nothing =
        "Nothing to link: the link of " + src + "p.hex names no object file";
    struct Case {
        const char* what;
        std::function<void(TCompileRequest&)> change;
        std::string message;
    } cases[] = {
        {"a link's program over a unit's source",
         [&](TCompileRequest& r) { r.OutputMode = link + "u.c=" + src + "u.o"; },
         "The compiler cannot write its output file " + src +
             "u.c: it is the source file of a unit of the link"},
        {"a link's program over one of its objects",
         [&](TCompileRequest& r) { r.OutputMode = link + "u.o=" + src + "u.o"; },
         "The compiler cannot write its output file " + src +
             "u.o: it is an object file of the link"},
        {"a program with the source's extension", [](TCompileRequest& r) { r.OutputMode = "c"; },
         "The compiler cannot write its output file " + source + ".c: it is the source file"},
        {"a program with the project's extension", [](TCompileRequest& r) { r.OutputMode = "pjt"; },
         "The compiler cannot write its output file " + source + ".pjt: it is the project file"},
        {"an error file that is the source", [](TCompileRequest& r) { r.SourceExt = "err"; },
         "The compiler cannot write its error file " + source + ".err: it is the source file"},
        {"a link's program named as its listing",
         [&](TCompileRequest& r) { r.OutputMode = link + "p.lst=" + src + "u.o"; },
         "The compiler cannot write its output file " + src + "p.lst: it is its program too"},
        {"a program named as the error file", [](TCompileRequest& r) { r.OutputMode = "err"; },
         "The compiler cannot write its output file " + source + ".err: it is its error file too"},
        {"a link of no object", [&](TCompileRequest& r) { r.OutputMode = link + "p.hex="; },
         nothing},
        {"a link of empty names", [&](TCompileRequest& r) { r.OutputMode = link + "p.hex=,,"; },
         nothing},
        {"a link without its list", [&](TCompileRequest& r) { r.OutputMode = link + "p.hex"; },
         nothing},
        {"a link of no program", [&](TCompileRequest& r) { r.OutputMode = "L=" + src + "u.o"; },
         "Nothing to link: the link names no program file"},
        {"a link of blank names", [&](TCompileRequest& r) { r.OutputMode = link + "p.hex= , "; },
         nothing},
        {"a link's program over a unit's symbol file",
         [&](TCompileRequest& r) { r.OutputMode = link + "u.osym=" + src + "u.o"; },
         "The compiler cannot write its output file " + src +
             "u.osym: it is the symbol file of a unit of the link"},
        // A unit of a build: no output over another unit's source, however
        // it leads there.
        {"a unit's object linked to another unit's source",
         [&](TCompileRequest& r) {
             r.OutputMode = "E";
             r.BuildInputs = {{src + "u.c", "the source file of a unit of the build"}};
             fs::create_symlink("u.c", source + ".o");
         },
         "The compiler cannot write its output file " + source +
             ".o: it is the source file of a unit of the build"},
        {"a unit's symbol file that is another unit's source by a second name",
         [&](TCompileRequest& r) {
             r.OutputMode = "E";
             r.BuildInputs = {{src + "u.c", "the source file of a unit of the build"}};
             fs::create_hard_link(src + "u.c", source + ".osym");
         },
         "The compiler cannot write its output file " + source +
             ".osym: it is the source file of a unit of the build"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TCompileRequest r = request;
        c.change(r);
        try {
            RunCompiler(r, result, lastMessage);
            ADD_FAILURE() << "compiled";
        } catch (const EInOutError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_FALSE(fs::exists(source + ".enginelog")) << "the engine ran";
        for (const auto& [file, text] : inputs) {
            if (file != source + ".err") {
                EXPECT_EQ(ReadText(file), text) << file;
            }
        }
        // An error file that is there tells the refusal, unless it is the
        // source.
        EXPECT_EQ(ReadText(source + ".err"), r.SourceExt == "err" ? inputs.at(source + ".err")
                                                                  : "Error: " + c.message + "\r\n");
        WriteText(source + ".err", inputs.at(source + ".err"));
        fs::remove(source + ".o");
        fs::remove(source + ".osym");
    }
    // Those outputs where no other file is: the unit compiles.
    request.OutputMode = "E";
    request.BuildInputs = {{src + "u.c", "the source file of a unit of the build"},
                           {source + ".pjt", "the project file"}};
    Run();
    EXPECT_EQ(result.Failure, "");
    // The unit's object, with the program of its script.
    EXPECT_EQ(ReadText(source + ".o"), "stand-in object of " + source + ".c\n:00000001FF\r\n");
    EXPECT_EQ(ReadText(src + "u.c"), "int u;\n");
}

// Ctrl+C or a kill while the engine runs waits for it to return: every
// file is then as it was before the compile, content and time, the error
// file too, one the compile made is gone, and the signal comes through.
TEST_F(CompileDriver, AnInterruptedCompileLeavesEveryFileAsItWas) {
    namespace fs = std::filesystem;
    static volatile sig_atomic_t delivered = 0;
    struct sigaction mine {
    }, old{};
    mine.sa_handler = [](int sig) { delivered = sig; };
    ASSERT_EQ(::sigaction(SIGTERM, &mine, &old), 0);
    delivered = 0;
    const auto yesterday = fs::file_time_type::clock::now() - std::chrono::hours(24);
    const std::map<std::string, std::string> earlier = {
        {".err", "      0 Errors,  0 Warnings.\r\n"},
        {".hex", ":00000001FF\r\n;earlier\r\n"},
        {".lst", "an earlier listing\r\n"}};
    for (const auto& [ext, text] : earlier) {
        WriteText(source + ext, text);
        fs::last_write_time(source + ext, yesterday);
    }
    bool raised = false;
    bool heldMeanwhile = false;
    view.onPump = [&] {
        // Once the new program is written.
        if (raised || ReadText(source + ".hex") != ":00000001FF\r\n") return;
        raised = true;
        ::raise(SIGTERM);
        heldMeanwhile = delivered == 0;
    };
    Run();
    ::sigaction(SIGTERM, &old, nullptr);
    EXPECT_TRUE(raised);
    EXPECT_TRUE(heldMeanwhile) << "the signal came while the engine ran";
    EXPECT_EQ(delivered, SIGTERM) << "the signal came through once the files were back";
    EXPECT_EQ(result.Failure, "The compile was interrupted");
    for (const auto& [ext, text] : earlier) {
        EXPECT_EQ(ReadText(source + ext), text) << ext;
        EXPECT_EQ(fs::last_write_time(source + ext), yesterday) << ext;
    }
    for (const char* ext : {".sym", ".tre", ".sta"})
        EXPECT_FALSE(fs::exists(source + ext)) << ext << " of the cut compile stayed";
    EXPECT_EQ(HiddenFiles(base.Src("")), std::vector<std::string>{});
}

// Within a build the compile cut short gives its files back and returns,
// marked so, the signal still held: the build compiles nothing more (a
// compile it starts anyway runs no engine), and when it ends its error
// file is as it was before the build, content and time, and the signal
// comes through. A build not cut short keeps its new error file.
TEST_F(CompileDriver, ACompileCutShortWithinABuildLeavesTheSignalToTheBuild) {
    namespace fs = std::filesystem;
    static volatile sig_atomic_t delivered = 0;
    struct sigaction mine {
    }, old{};
    mine.sa_handler = [](int sig) { delivered = sig; };
    ASSERT_EQ(::sigaction(SIGTERM, &mine, &old), 0);
    delivered = 0;
    const auto yesterday = fs::file_time_type::clock::now() - std::chrono::hours(24);
    const std::string buildErr = base.Src("proj.err").string();
    const std::string earlierRows =
        "*** Error 12 \"u.c\" Line 1(1,1): x\r\n"
        "      1 Errors,  0 Warnings.\r\n";
    WriteText(buildErr, earlierRows);
    WriteText(source + ".o", "an earlier object\n");
    for (const std::string& file : {buildErr, source + ".o"}) fs::last_write_time(file, yesterday);
    request.OutputMode = "E";
    request.ErrorFileName = ">>" + buildErr;
    bool raised = false;
    view.onPump = [&] {
        if (raised || !ReadText(source + ".o").starts_with("stand-in object of " + source + ".c\n"))
            return;
        raised = true;
        ::raise(SIGTERM);
    };
    {
        const TBuildRun build(buildErr);
        EXPECT_FALSE(fs::exists(buildErr)) << "the build begins its error file anew";
        Run();
        EXPECT_TRUE(raised);
        EXPECT_TRUE(result.Interrupted);
        EXPECT_EQ(delivered, 0) << "the compile delivered the build's signal";
        EXPECT_TRUE(build.Interrupted());
        EXPECT_EQ(ReadText(source + ".o"), "an earlier object\n");
        view.onPump = nullptr;
        fs::remove(source + ".enginelog");
        Run();
        EXPECT_TRUE(result.Interrupted);
        EXPECT_FALSE(fs::exists(source + ".enginelog")) << "an engine ran after the signal";
    }
    ::sigaction(SIGTERM, &old, nullptr);
    EXPECT_EQ(delivered, SIGTERM);
    EXPECT_EQ(ReadText(buildErr), earlierRows);
    EXPECT_EQ(fs::last_write_time(buildErr), yesterday);
    EXPECT_EQ(fs::last_write_time(source + ".o"), yesterday);
    EXPECT_EQ(HiddenFiles(base.Src("")), std::vector<std::string>{});

    {
        const TBuildRun build(buildErr);
        Run();
        EXPECT_FALSE(result.Interrupted);
    }
    EXPECT_EQ(ReadText(buildErr), "      0 Errors,  0 Warnings.\r\n");
    EXPECT_EQ(HiddenFiles(base.Src("")), std::vector<std::string>{});
}

// A compile refused before the engine leaves no earlier result in an error
// file that is there: it says why instead (a build's gets the row added);
// none is made beside a source that cannot be read.
TEST_F(CompileDriver, ARefusalIsWhatTheErrorFileThatIsThereSays) {
    namespace fs = std::filesystem;
    const std::string gone = base.Src("gone").string();
    const std::string why = "Cannot read the source file " + gone + ".c: No such file or directory";
    const struct {
        const char* what;
        std::string errorFileName;
        const char* before;  // nullptr: no file there
        std::string after;   // empty: none made
    } cases[] = {
        {"none there", gone + ".err", nullptr, ""},
        {"an earlier compile's", gone + ".err", "      0 Errors,  0 Warnings.\r\n",
         "Error: " + why + "\r\n"},
        {"a build's", ">>" + source + ".all", "*** Error of an earlier unit\r\n",
         "*** Error of an earlier unit\r\nError: " + why + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        request.BasePath = gone;
        request.ErrorFileName = c.errorFileName;
        const std::string file = c.errorFileName.substr(c.errorFileName.rfind('>') + 1);
        fs::remove(file);
        if (c.before != nullptr) WriteText(file, c.before);
        try {
            Run();
            ADD_FAILURE() << "the compile ran";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.what(), why);
        }
        if (c.after.empty()) {
            EXPECT_FALSE(fs::exists(file));
        } else {
            EXPECT_EQ(ReadText(file), c.after);
        }
    }
    EXPECT_FALSE(fs::exists(gone + ".enginelog"));
}

// The engine appends to an old error file far larger than one can be: the
// echo says so in place of reading it.
TEST_F(CompileDriver, EchoBitRefusesAnErrorFileFarLargerThanItsKind) {
    const std::string err = source + ".err";
    qeltest::MakeSparseFile(err);
    Script("error||4|1|2|9|Broken\n");
    request.ErrorFileName = ">>" + err;
    request.OptionBits = 0x80;
    const std::string captured = RunCapturingStdErr();
    EXPECT_EQ(captured, err + " is " + std::to_string(std::filesystem::file_size(err)) +
                            " bytes; a compiler error file holds at most 16777216 bytes\r\n");
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(uint64_t(usage.ru_maxrss) * 1024, qeltest::kRefusalPeakBytes);
}

TEST_F(CompileDriver, TryNamesAnotherEngineAndTheChainEndsTheCircle) {
    // Both engines read the same script, so each sends the user to the other.
    Script("try Ferix\n");
    TTryChain chain(request.Compiler);
    std::vector<std::string> compiled;
    for (;;) {
        Run();
        compiled.push_back(request.Compiler);
        std::istringstream err(ReadText(source + ".err"));
        std::string first;
        std::getline(err, first);
        const std::string next = TrySuggestion(first.substr(0, first.find('\r')));
        if (next.empty() || !chain.Allow(next)) break;
        Script(next == "Ferix" ? "try Calvo\n" : "try Ferix\n");
        request.Compiler = next;
    }
    EXPECT_EQ(compiled, (std::vector<std::string>{"Calvo", "Ferix"}));
    EXPECT_NE(ReadText(source + ".enginelog").find("[ferix]"), std::string::npos);
    EXPECT_EQ(result.ErrorMessage, "This program is for another compiler - Try Calvo");
}

TEST_F(CompileDriver, AssemblerSourcesGetRealImagesFromGpasm) {
    WriteText(source + ".asm", "\tlist p=16f877a\n\torg 0\n\tmovlw 5\n\tgoto 0\n\tend\n");
    request.SourceExt = "asm";
    request.DebugFormat = 1;
    Run();
    EXPECT_TRUE(result.ErrorFile.empty()) << result.ErrorMessage;
    EXPECT_NE(ReadText(source + ".hex").find(":04000000053000289F"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(source + ".cod"));
    EXPECT_NE(OutputSummary().find("COD"), std::string::npos);

    WriteText(source + ".asm", "\tlist p=16f877a\n\torg 0\n\tmovlw 5\n\tgoto nowhere\n\tend\n");
    Run();
    EXPECT_EQ(result.ErrorFile, source + ".asm");
    EXPECT_EQ(result.ErrorLine, 4);
    EXPECT_NE(result.ErrorMessage.find("nowhere"), std::string::npos);
}

TEST_F(CompileDriver, UnitAndLinkModesWriteTheirOwnOutputs) {
    request.OutputMode = "E";
    Run();
    EXPECT_TRUE(std::filesystem::exists(source + ".o"));
    EXPECT_TRUE(std::filesystem::exists(source + ".osym"));
    EXPECT_FALSE(std::filesystem::exists(source + ".hex"));
    EXPECT_EQ(OutputSummary(), "Output files: ERR  O  TRE  SYM");

    WriteText(source + "2.o", "");
    request.OutputMode = "L" + source + "prog.hex=" + source + "," + source + "2";
    Run();
    EXPECT_TRUE(std::filesystem::exists(source + "prog.hex"));
    TStringList files;
    ReadProjectFiles(source + "prog.sym", files);
    EXPECT_EQ(files, TStringList{source + ".c"});  // the (link) lines are skipped
}

TEST(CompileStatusModel, PlacesAndWidthsFollowTheWindow) {
    qeltest::TempDir dir;
    const auto ini = dir / "qel.ini";
    WriteText(ini, "[compilestatus]\r\nwidth=2000\r\ntop=40\r\nleft=50\r\n");
    TCompileStatusModel m;
    m.SetSettingsFile(ini);
    m.FormCreate();
    EXPECT_EQ(m.State().width, kMaxWidth);
    EXPECT_EQ(m.State().top, 40);
    EXPECT_EQ(m.State().lineWidth, kMaxWidth - 26);
    EXPECT_TRUE(m.PositionSave());
    m.SaveCompileWindowPos();
    EXPECT_NE(ReadText(ini).find("width=1024"), std::string::npos);
    m.SetPositionSave(false);  // as after a compile whose compiler is missing
    m.State().width = 600;
    m.SaveCompileWindowPos();
    EXPECT_NE(ReadText(ini).find("width=1024"), std::string::npos);
    m.FormResize(500);
    EXPECT_EQ(m.State().barWidth, 418);
    EXPECT_EQ(m.State().buttonLeft, 457);
    m.SaveCompileWindowPos();
    EXPECT_NE(ReadText(ini).find("width=500"), std::string::npos);
    EXPECT_EQ(TCompileStatusModel::FormConstrainedResize(100), kMinWidth);
}

}  // namespace
