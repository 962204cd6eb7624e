// Find All over a folder: "PORTA" in gputils' processor headers (some 680
// files, 33 MB), every hit a row of the find list, as Find in Files with a
// given folder does. The files are read once before timing, so the figure
// is the warm one a user meets on a second search.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "ide/editor/qelfif_model.h"

namespace {

const char* const kHeaders = "/usr/share/gputils/header";

class TBenchHost final : public editor::TFindHost {
 public:
    bool FindInCurrentPage(const std::string&, bool, int) override { return false; }
    void FindAllLines(const std::string&, bool, int) override {}
    std::string ProjectBasePath() override { return {}; }
    std::vector<std::string> ProjectFiles(const std::string&) override { return {}; }
    std::string IncludeDirs() override { return {}; }
    void SaveOpenFile(const std::string&) override {}
    editor::TFindResultsModel* FindResults() override { return &results; }
    void ShowFindResults() override {}

    editor::TFindResultsModel results;
};

}  // namespace

static void BM_FindAllPortaInGputilsHeaders(benchmark::State& state) {
    std::error_code ec;
    if (!std::filesystem::is_directory(kHeaders, ec)) {
        state.SkipWithError("gputils' header folder is not installed");
        return;
    }
    TBenchHost host;
    editor::TFindModel find(host);
    find.findInFiles = true;
    find.searchIn = editor::kSearchFolder;
    find.folder = kHeaders;
    find.text = "PORTA";
    find.FindAll();  // warms the page cache
    for (auto _ : state) benchmark::DoNotOptimize(find.FindAll());
    state.counters["rows"] = host.results.Count();
}
BENCHMARK(BM_FindAllPortaInGputilsHeaders)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
