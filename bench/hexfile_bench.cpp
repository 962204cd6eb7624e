// Reading and writing a 1 MB Intel HEX image (about 425 KB of data in 32-byte
// records across seven 64K pages), beside srec_cat from srecord copying the
// same file. srec_cat's figure includes starting the process.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "common/hexfile.h"
#include "platform/process.h"

namespace {

const std::filesystem::path& HexFile() {
    static const std::filesystem::path path = [] {
        auto p = std::filesystem::temp_directory_path() / "qel_bench_1mb.hex";
        hexfile::THEXWriter writer;
        for (uint32_t i = 0; i < 13600; ++i) {
            hexfile::memdata block{i * 32, std::vector<uint8_t>(32), 0};
            for (uint32_t k = 0; k < 32; ++k) block.Data[k] = static_cast<uint8_t>(i * 7 + k);
            writer.Add(block);
        }
        writer.SaveToFile(p, ";PIC18F4620", true);
        return p;
    }();
    return path;
}

std::vector<hexfile::memdata> ReadAll(const std::filesystem::path& file) {
    hexfile::THEXLoader loader;
    loader.Open(file);
    std::vector<hexfile::memdata> blocks;
    hexfile::memdata block;
    while (loader.ReadRecord(block) && !block.Data.empty()) blocks.push_back(block);
    return blocks;
}

void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(HexFile())));
}

}  // namespace

static void BM_HexRead(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ReadAll(HexFile()));
    SetBytes(state);
}
BENCHMARK(BM_HexRead)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_HexWrite(benchmark::State& state) {
    auto blocks = ReadAll(HexFile());
    auto out = std::filesystem::temp_directory_path() / "qel_bench_out.hex";
    for (auto _ : state) {
        hexfile::THEXWriter writer;
        for (const auto& b : blocks) writer.Add(b);
        writer.SaveToFile(out, ";PIC18F4620", true);
    }
    SetBytes(state);
    std::filesystem::remove(out);
}
BENCHMARK(BM_HexWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_HexCopy(benchmark::State& state) {
    auto out = std::filesystem::temp_directory_path() / "qel_bench_out.hex";
    for (auto _ : state) {
        hexfile::THEXWriter writer;
        for (const auto& b : ReadAll(HexFile())) writer.Add(b);
        writer.SaveToFile(out, "", true);
    }
    SetBytes(state);
    std::filesystem::remove(out);
}
BENCHMARK(BM_HexCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_SrecCatCopy(benchmark::State& state) {
    auto out = std::filesystem::temp_directory_path() / "qel_bench_srec.hex";
    std::vector<std::string> args = {HexFile().string(), "-intel", "-o", out.string(), "-intel"};
    try {
        if (platform::RunAndWait("srec_cat", args) != 0) state.SkipWithError("srec_cat failed");
    } catch (const platform::EProcessError&) {
        state.SkipWithError("srec_cat is not installed (scripts/setup installs srecord)");
    }
    for (auto _ : state) platform::RunAndWait("srec_cat", args);
    SetBytes(state);
    std::filesystem::remove(out);
}
BENCHMARK(BM_SrecCatCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
