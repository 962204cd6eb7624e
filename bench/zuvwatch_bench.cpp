// Loading a large debug file into the watch library: a COD file of 20000
// list lines (every second one a C line), 3000 identifiers and 1000
// functions with a PIC18 configuration directory at 0x300000, and an
// extended COFF file of 20000 line numbers, list lines, 1000 functions and
// 3000 appended identifiers. Both are made by the tests' writers at start;
// the COFF load includes writing its dump. Then COFF files growing in their
// source files and list lines, to show the load stays linear.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>

#include "tests/common/coffwriter.h"
#include "tests/watch/codwriter.h"
#include "watch/cwmain.h"

namespace {

using qeltest::CodWriter;
using qeltest::CoffWriter;

constexpr int kLines = 20000, kFunctions = 1000, kIdents = 3000;

std::filesystem::path Folder() {
    static const std::filesystem::path folder = [] {
        auto f = std::filesystem::temp_directory_path() / "qel_bench_zuvwatch";
        std::filesystem::create_directories(f);
        // The COFF dump goes to the per-user state folder: keep it here.
        ::setenv("XDG_STATE_HOME", f.c_str(), 1);
        return f;
    }();
    return folder;
}

const std::filesystem::path& CodFile() {
    static const std::filesystem::path path = [] {
        CodWriter w;
        CodWriter::Directory d;
        d.lines.push_back({0, 0, 0, 0});
        for (int i = 0; i < kLines; ++i)
            d.lines.push_back({static_cast<uint8_t>(i % 4), static_cast<uint8_t>(i % 2 ? 0x80 : 0),
                               static_cast<uint16_t>(i / 4 + 1), static_cast<uint16_t>(2 * i)});
        for (int i = 0; i < kIdents; ++i) d.longSymbols.push_back("name" + std::to_string(i));
        d.records.push_back(CodWriter::Compiler('3'));
        for (uint8_t f = 0; f < 4; ++f)
            d.records.push_back(CodWriter::FileName(f, "file" + std::to_string(f) + ".c"));
        std::vector<CodWriter::Ident> ids(kIdents, CodWriter::Ident{.type = 8, .kind = 2});
        for (auto& r : CodWriter::Idents(ids)) d.records.push_back(r);
        std::vector<CodWriter::Function> fs;
        for (uint32_t i = 0; i < kFunctions; ++i)
            fs.push_back({static_cast<uint16_t>(24 + i), 0, 40 * i, 40 * i + 39});
        for (auto& r : CodWriter::Functions(fs)) d.records.push_back(r);
        w.dirs.push_back(d);
        CodWriter::Directory config;
        config.highAddress = 0x30;
        config.lines = {{0, 0, 0, 0}, {0, 0x80, 1, 0}, {0, 0x80, 2, 1}};
        w.dirs.push_back(config);
        auto file = Folder() / "big.cod";
        w.Write(file);
        return file;
    }();
    return path;
}

const std::filesystem::path& CoffFile() {
    static const std::filesystem::path path = [] {
        CoffWriter w;
        w.ext = CoffWriter::Ext{};
        w.ext->listFile = "big.lst";
        w.extraStrings = {"big.c"};
        w.symbols.push_back({".file", 0, -2, 0, 103, {CoffWriter::Aux({{0, 4 + 8}})}});
        for (int i = 0; i < kFunctions; ++i) {
            w.symbols.push_back(
                {"f" + std::to_string(i), 40u * i, 1, 0x20, 2, {CoffWriter::Aux({})}});
            w.symbols.push_back({".ef", 40u * i + 39, 1, 0, 101, {CoffWriter::Aux({})}});
        }
        w.symbols.push_back({".zuvext", 0, 0, 0, 2, {}});
        CoffWriter::Section text =
            CoffWriter::MakeSection(".text", 0, 0x20, std::vector<uint8_t>(2 * kLines));
        for (int i = 0; i < kLines; ++i) {
            auto address = static_cast<uint32_t>(2 * i);
            text.lines.push_back({0, static_cast<uint16_t>(i + 1), address, 1,
                                  static_cast<uint32_t>(1 + 2 * (i / 20))});
            w.ext->listLines.push_back({static_cast<uint32_t>(kLines - i), address});
        }
        w.sections.push_back(text);
        CodWriter::AppendU32(w.trailing, kIdents);
        for (int i = 0; i < kIdents; ++i) {
            std::vector<uint8_t> entry(42 + 19, 0);
            std::string name = "name" + std::to_string(i);
            entry[0] = static_cast<uint8_t>(name.size());
            std::memcpy(&entry[1], name.data(), name.size());
            entry[42 + 6] = 8;
            entry[42 + 14] = 2;
            w.trailing.insert(w.trailing.end(), entry.begin(), entry.end());
        }
        auto file = Folder() / "big.cof";
        w.Write(file);
        return file;
    }();
    return path;
}

void BM_LoadLargeCod(benchmark::State& state) {
    const auto& file = CodFile();
    for (auto _ : state) {
        if (cwmain::LoadCod(2, file) != 1) state.SkipWithError("COD load failed");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_LoadLargeCoff(benchmark::State& state) {
    const auto& file = CoffFile();
    for (auto _ : state) {
        if (cwmain::LoadCoff(file) != 1) state.SkipWithError("COFF load failed");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

// COFF files of n source files (a .file entry each, every name its own) or
// of n line numbers and list lines whose addresses run against the list
// line order: a load must grow with n, not with n squared.
std::filesystem::path ScaledCoff(bool files, int n) {
    CoffWriter w;
    w.ext = CoffWriter::Ext{};
    w.ext->listFile = "big.lst";
    w.symbols.push_back({".zuvext", 0, 0, 0, 2, {}});
    CoffWriter::Section text = CoffWriter::MakeSection(".text", 0, 0x20, {0, 0});
    uint32_t offset = 4 + 8;  // past the list file's name
    for (int i = 0; i < n; ++i) {
        if (files) {
            std::string name = "f" + std::to_string(i) + ".c";
            w.extraStrings.push_back(name);
            w.symbols.push_back({".file", 0, -2, 0, 103, {CoffWriter::Aux({{0, offset}})}});
            offset += static_cast<uint32_t>(name.size() + 1);
        } else {
            auto address = static_cast<uint32_t>(n - i);
            text.lines.push_back({0, static_cast<uint16_t>(i), address, 0, 0});
            w.ext->listLines.push_back({static_cast<uint32_t>(i), address});
        }
    }
    w.sections.push_back(text);
    auto file = Folder() / ((files ? "files" : "lines") + std::to_string(n) + ".cof");
    if (!std::filesystem::exists(file)) w.Write(file);
    return file;
}

void LoadScaled(benchmark::State& state, bool files) {
    const int n = static_cast<int>(state.range(0));
    const auto file = ScaledCoff(files, n);
    for (auto _ : state) {
        if (cwmain::LoadCoff(file) != 1) state.SkipWithError("COFF load failed");
    }
    state.SetComplexityN(n);
}

void BM_LoadCoffManyFiles(benchmark::State& state) { LoadScaled(state, true); }
void BM_LoadCoffManyListLines(benchmark::State& state) { LoadScaled(state, false); }

BENCHMARK(BM_LoadLargeCod)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLargeCoff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCoffManyFiles)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCoffManyListLines)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
