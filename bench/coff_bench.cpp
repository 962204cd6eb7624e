// Loading a large COFF object (a PIC18 module of 16000 source lines: every
// line numbered, 4000 global labels, 4000 relocated calls), made by gpasm at
// start, beside gpvo listing the same file (with its output thrown away).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/coff_dump.h"
#include "platform/process.h"

namespace {

constexpr int kBlocks = 4000;

std::filesystem::path Folder() { return std::filesystem::temp_directory_path() / "qel_bench_coff"; }

// Empty when gpasm could not make the file.
const std::filesystem::path& CoffFile() {
    static const std::filesystem::path path = []() -> std::filesystem::path {
        std::filesystem::create_directories(Folder());
        std::ofstream asmFile(Folder() / "big.asm");
        asmFile << "        list p=18f4620\n";
        for (int i = 0; i < kBlocks; ++i) asmFile << "        global l" << i << "\n";
        asmFile << "vars    udata\n";
        for (int v = 0; v < 100; ++v) asmFile << "v" << v << " res 1\n";
        asmFile << "prog    code\n";
        for (int i = 0; i < kBlocks; ++i)
            asmFile << "l" << i << " movlw " << (i & 255) << "\n        movwf v" << i % 100
                    << "\n        call l" << (i + 1) % kBlocks << "\n        nop\n";
        asmFile << "        end\n";
        asmFile.close();
        try {
            int rc = platform::RunAndWait("gpasm", {"-q", "-C", "-c", "big.asm"}, Folder());
            if (rc != 0) return {};
        } catch (const platform::EProcessError&) {
            return {};
        }
        return Folder() / "big.o";
    }();
    return path;
}

// Runs a program with its standard output sent to /dev/null.
int RunQuietly(const std::string& program, const std::vector<std::string>& args) {
    int saved = ::dup(1);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::close(null);
    int rc = platform::RunAndWait(program, args);
    ::dup2(saved, 1);
    ::close(saved);
    return rc;
}

bool Ready(benchmark::State& state) {
    if (CoffFile().empty()) {
        state.SkipWithError("gpasm could not make the COFF file");
        return false;
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(CoffFile()));
    return true;
}

coff::TDeviceWalk NoDevices() {
    return [](pc_chipr::TDeviceFamilies, const coff::TDeviceCallback&) {};
}

}  // namespace

static void BM_CoffLoad(benchmark::State& state) {
    if (!Ready(state)) return;
    for (auto _ : state) {
        coff::TCoff c(NoDevices());
        benchmark::DoNotOptimize(c.LoadFromFile(CoffFile()));
    }
}
BENCHMARK(BM_CoffLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// gpvo both reads and prints, so our load is also measured with the dump.
static void BM_CoffLoadAndDump(benchmark::State& state) {
    if (!Ready(state)) return;
    for (auto _ : state) {
        coff::TCoff c(NoDevices());
        c.LoadFromFile(CoffFile());
        std::ostringstream out;
        c.Dump(out);
        benchmark::DoNotOptimize(out.str().size());
    }
}
BENCHMARK(BM_CoffLoadAndDump)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_GpvoList(benchmark::State& state) {
    if (!Ready(state)) return;
    for (auto _ : state) RunQuietly("gpvo", {CoffFile().string()});
}
BENCHMARK(BM_GpvoList)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
