// The start of qel as a user meets it: from the process start to its main
// window's first show (the "MF" point of the start-up trace), offscreen, with
// no settings file yet. Each run gets fresh per-user folders; a shared
// qel.ini in the base is put aside for the benchmark and then put back.
// Reported as the median of ten runs.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

std::string Base() {
    const char* env = std::getenv("QEL_BASE");
    return env != nullptr ? env : QEL_BENCH_BASE;
}

bool TraceShowsFirstShow(const fs::path& trace) {
    std::ifstream in(trace, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    return text.find("\nMF\n") != std::string::npos;
}

// Keeps the base's shared qel.ini out of the way while the runs last.
class TFreshSettings {
 public:
    TFreshSettings() : shared_(Base() + "/zorvu/qel.ini"), aside_(shared_.string() + ".bench") {
        std::error_code ec;
        moved_ = fs::exists(shared_, ec) && (fs::rename(shared_, aside_, ec), !ec);
    }
    ~TFreshSettings() {
        std::error_code ec;
        if (moved_) fs::rename(aside_, shared_, ec);
    }

 private:
    fs::path shared_, aside_;
    bool moved_ = false;
};

void BM_StartToFirstShow(benchmark::State& state) {
    TFreshSettings fresh;
    const std::string qel = Base() + "/ide/qel";
    for (auto _ : state) {
        const fs::path home =
            fs::temp_directory_path() / ("qel_start_bench_" + std::to_string(::getpid()));
        fs::remove_all(home);
        fs::create_directories(home);
        const fs::path trace = home / "state" / "qel" / "qeldbg.txt";
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::execl(qel.c_str(), qel.c_str(), "+DEBUG", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto deadline = start + std::chrono::seconds(30);
        bool shown = false;
        while (!(shown = TraceShowsFirstShow(trace)) &&
               std::chrono::steady_clock::now() < deadline && ::waitpid(pid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        const auto end = std::chrono::steady_clock::now();
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        fs::remove_all(home);
        if (!shown) {
            state.SkipWithError("qel did not show its main window within 30 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_StartToFirstShow)
    ->Iterations(1)
    ->Repetitions(10)
    ->UseManualTime()
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
