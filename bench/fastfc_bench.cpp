// The line diff engine on two 20,000-line files, beside GNU diff --minimal on
// the same files (its time includes starting the process). Both are timed by
// the wall clock: the process's work is not in this one's CPU time. The
// engine's time includes writing its merged result, synced to disk.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "ide/editor/fastfc.h"
#include "tests/common/external_tools.h"

namespace {

struct TFiles {
    std::filesystem::path a, b;
};

// Two revisions of a 20,000-line source: the second has a few hundred lines
// changed, inserted or removed.
const TFiles& Files() {
    static const TFiles files = [] {
        const auto dir = std::filesystem::temp_directory_path();
        TFiles f{dir / "qel_bench_fc_a.txt", dir / "qel_bench_fc_b.txt"};
        std::mt19937 rng(20000);
        std::vector<std::string> lines;
        for (int i = 0; i < 20000; ++i)
            lines.push_back("    x" + std::to_string(rng() % 5000) + " = y" +
                            std::to_string(rng() % 300) + ";");
        std::ofstream a(f.a, std::ios::binary);
        std::ofstream b(f.b, std::ios::binary);
        for (const std::string& l : lines) {
            a << l << "\r\n";
            switch (rng() % 100) {
                case 0:
                    break;  // removed
                case 1:
                    b << "    changed" << rng() << ";\r\n";
                    break;
                case 2:
                    b << l << "\r\n    inserted" << rng() << ";\r\n";
                    break;
                default:
                    b << l << "\r\n";
                    break;
            }
        }
        return f;
    }();
    return files;
}

void BM_FastFc(benchmark::State& state) {
    const TFiles& f = Files();
    const auto out = std::filesystem::temp_directory_path() / "qel_bench_compare.txt";
    for (auto _ : state) fastfc::CompareFiles(f.a, f.b, out, false, false, false, false, false);
}
BENCHMARK(BM_FastFc)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GnuDiffMinimal(benchmark::State& state) {
    const TFiles& f = Files();
    const auto out = std::filesystem::temp_directory_path() / "qel_bench_diff.txt";
    for (auto _ : state)
        qeltest::RunProgram("diff", {"--minimal", f.a.string(), f.b.string()}, out, 1);
}
BENCHMARK(BM_GnuDiffMinimal)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
