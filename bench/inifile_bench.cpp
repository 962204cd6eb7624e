// Reading qel.ini at start-up: a few hundred keys read one by one. Then the
// section list of a file of n sections (and the keys of a section of n
// keys), which must grow with n, not with n squared.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "platform/inifile.h"

static void BM_IniReadKeys(benchmark::State& state) {
    auto path = std::filesystem::temp_directory_path() / "qel_bench.ini";
    {
        std::ofstream out(path, std::ios::binary);
        for (int s = 0; s < 20; ++s) {
            out << "[Section" << s << "]\r\n";
            for (int k = 0; k < 20; ++k) out << "Key" << k << "=" << s * k << "\r\n";
        }
    }
    platform::TIniFile ini(path);
    for (auto _ : state) {
        long sum = 0;
        for (int s = 0; s < 20; s += 3)
            sum += ini.ReadInteger("section" + std::to_string(s), "key7", 0);
        benchmark::DoNotOptimize(sum);
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_IniReadKeys);

static void BM_IniListMany(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto path = std::filesystem::temp_directory_path() / "qel_bench_many.ini";
    {
        std::ofstream out(path, std::ios::binary);
        out << "[Keys]\r\n";
        for (int k = 0; k < n; ++k) out << "Key" << k << "=" << k << "\r\n";
        for (int s = 0; s < n; ++s) out << "[Section" << s << "]\r\n";
    }
    platform::TIniFile ini(path);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ini.ReadSections());
        benchmark::DoNotOptimize(ini.ReadSectionValues("keys"));
    }
    state.SetComplexityN(n);
    std::filesystem::remove(path);
}
BENCHMARK(BM_IniListMany)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(32000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
