// Reading qel.ini at start-up: a few hundred keys read one by one.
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

BENCHMARK_MAIN();
