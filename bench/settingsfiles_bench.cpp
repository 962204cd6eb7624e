// The settings files as the programs use them: the build reading a project
// of 200 units, the main window restoring a qel.ini of 2000 keys (its own
// keys, the dock layout with twelve debug windows, and sections it does not
// read), and the main window saving a layout with twelve debug windows.
// Files are dated an hour back and left alone a moment, as a user's files
// are (a file changed within the last few ticks of the clock is compared by
// content on each read), and saves come apart by as much. Beside the times,
// "reads" and "writes" count how often an iteration opened the settings file
// to read it and how often it put a new file in its place, as the kernel saw
// it.
#include <benchmark/benchmark.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "compiler/buildunits.h"
#include "tests/support/idehost.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDebugWindows = qeltest::TIdeSite::kDebugWindows;

fs::path Scratch() {
    static const fs::path dir = [] {
        std::string templ = (fs::temp_directory_path() / "qelbench.XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) std::abort();
        return fs::path(templ);
    }();
    return dir;
}

// Counts the reads and writes of one file of the scratch folder.
class TFileWatch {
 public:
    explicit TFileWatch(const fs::path& file)
        : name_(file.filename().string()), fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        // The opens are watched too, though not counted: the kernel merges a
        // note into the one before it when both are alike, so two reads in a
        // row would count as one.
        if (fd_ < 0 ||
            ::inotify_add_watch(fd_, file.parent_path().c_str(),
                                IN_OPEN | IN_CLOSE_NOWRITE | IN_CLOSE_WRITE | IN_MOVED_TO) < 0)
            std::abort();
    }
    ~TFileWatch() { ::close(fd_); }
    TFileWatch(const TFileWatch&) = delete;
    TFileWatch& operator=(const TFileWatch&) = delete;

    // Takes in what happened since the last call; counts it when keep. Called
    // each iteration, so the kernel's queue of notes never runs over.
    void Drain(bool keep = true) {
        alignas(struct inotify_event) char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) return;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const struct inotify_event*>(buf + at);
                if (keep && e->len > 0 && name_ == e->name) {
                    if (e->mask & IN_CLOSE_NOWRITE) ++reads_;
                    if (e->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) ++writes_;
                }
                at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
            }
        }
    }
    // Both counts per iteration.
    void Report(benchmark::State& state) {
        Drain();
        const auto perIteration = benchmark::Counter::kAvgIterations;
        state.counters["reads"] = benchmark::Counter(reads_, perIteration);
        state.counters["writes"] = benchmark::Counter(writes_, perIteration);
    }

 private:
    std::string name_;
    int fd_;
    double reads_ = 0, writes_ = 0;
};

// Longer than the clock's grain that a reader of settings files allows for.
void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

void WriteDated(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
    Settle();
}

// A qel.ini of 2000 keys: the window's own, a saved layout of twelve debug
// windows in a tab host, and the rest in sections the start does not read.
std::string QelIni() {
    std::string text =
        "[qelform]\r\ntop=10\r\nleft=20\r\nheight=600\r\nwidth=800\r\nsize=0\r\nuserini=0\r\n"
        "[editoptions]\r\nrecall=0\r\norderfiles=1\r\n[compiler]\r\nindex=0\r\n"
        "[lastproject]\r\ndir=/home/user/projects/\r\n";
    int keys = 13;
    for (int i = 0; i < kDebugWindows; ++i) {
        text += "[TDebugForm" + std::to_string(i) +
                "]\r\nDocked=1\r\nDock Host=TPageControl\r\nDock Host Tag=1\r\n"
                "Dock Tab Host Tag=2\r\nDock Host Height=300\r\nDock Host Width=400\r\n"
                "Dock Host Top=10\r\nDock Host Left=10\r\nDock Host Visible=1\r\nHeight=200\r\n"
                "Width=300\r\nTop=5\r\nLeft=5\r\nVisible=1\r\n";
        keys += 14;
    }
    for (int s = 0; keys < 2000; ++s) {
        text += "[History" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < 20 && keys < 2000; ++k, ++keys)
            text += "Item" + std::to_string(k) + "=/home/user/projects/p" + std::to_string(k) +
                    "/main.c\r\n";
    }
    return text;
}

// A project of 200 units, linked separately; no unit is compiled yet.
std::string Project() {
    std::string text =
        "[Target Data]\r\nFileList=main.c\r\nOptionString=+FM\r\n[Units]\r\nCount=200\r\n"
        "Link=1\r\n";
    for (int n = 1; n <= 200; ++n)
        text += std::to_string(n) + "=" + (Scratch() / ("unit" + std::to_string(n))).string() +
                (n == 1 ? ".c (main)" : ".c") + "\r\n";
    return text + "[Opened Files]\r\n1=main.c\r\n";
}

void BM_ReadProjectOf200Units(benchmark::State& state) {
    const fs::path pjt = Scratch() / "main.pjt";
    WriteDated(pjt, Project());
    const std::string main = (Scratch() / "main.c").string();
    TFileWatch watch(pjt);
    for (auto _ : state) {
        std::string hex;
        shell::TStringList compile, objects, link;
        shell::CollectBuildUnits(main, hex, compile, false, objects, link);
        if (objects.size() != 200) state.SkipWithError("the units were not read");
        benchmark::DoNotOptimize(objects);
        watch.Drain();
    }
    watch.Report(state);
}
BENCHMARK(BM_ReadProjectOf200Units)->Unit(benchmark::kMillisecond);

void BM_RestoreQelIniOf2000Keys(benchmark::State& state) {
    const fs::path ini = Scratch() / "restore.ini";
    WriteDated(ini, QelIni());
    TFileWatch watch(ini);
    for (auto _ : state) {
        state.PauseTiming();
        auto ide = std::make_unique<qeltest::TIde>(ini, Scratch() / "base");
        watch.Drain(false);  // what making the window read is not the restore's
        state.ResumeTiming();
        ide->model.FormShow();
        state.PauseTiming();
        watch.Drain();
        ide.reset();
        state.ResumeTiming();
    }
    watch.Report(state);
}
BENCHMARK(BM_RestoreQelIniOf2000Keys)->Unit(benchmark::kMillisecond);

void BM_SaveLayoutOf12DebugWindows(benchmark::State& state) {
    const fs::path ini = Scratch() / "save.ini";
    WriteDated(ini, QelIni());
    qeltest::TIde ide(ini, Scratch() / "base");
    ide.model.FormShow();
    TFileWatch watch(ini);
    for (auto _ : state) {
        ide.model.SaveDockLayout();
        state.PauseTiming();
        watch.Drain();
        Settle();
        state.ResumeTiming();
    }
    watch.Report(state);
}
BENCHMARK(BM_SaveLayoutOf12DebugWindows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(Scratch(), ec);
    return 0;
}
