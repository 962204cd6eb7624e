// The hex disassembler on a 128 KB PIC18 image, beside gputils' gpdasm on
// the same file (its time includes starting the process).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "ide/editor/qeldasm_listing.h"
#include "tests/common/external_tools.h"

namespace {

std::filesystem::path ImageFile() {
    static const std::filesystem::path file = [] {
        const auto path = std::filesystem::temp_directory_path() / "qel_bench_128k.hex";
        std::map<uint32_t, uint8_t> bytes;
        std::mt19937 rng(128);
        for (uint32_t a = 0; a < 0x20000; ++a) bytes[a] = static_cast<uint8_t>(rng());
        qeltest::WriteHexFile(path, bytes);
        return path;
    }();
    return file;
}

void BM_Pic18Listing(benchmark::State& state) {
    const auto in = ImageFile();
    const auto out = std::filesystem::temp_directory_path() / "qel_bench_listing.txt";
    for (auto _ : state) qeldasm::DisassemblePic18File(in, out);
    state.SetBytesProcessed(state.iterations() * 0x20000);
}
BENCHMARK(BM_Pic18Listing)->Unit(benchmark::kMillisecond);

void BM_Gpdasm(benchmark::State& state) {
    const auto in = ImageFile();
    const auto out = std::filesystem::temp_directory_path() / "qel_bench_gpdasm.txt";
    for (auto _ : state) qeltest::RunGpdasm({"-p", "p18f8722", in.string()}, out);
    state.SetBytesProcessed(state.iterations() * 0x20000);
}
BENCHMARK(BM_Gpdasm)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
