// The device selection tool lists its devices again on every filter change:
// one walk over devices.dat. Over a database of 500 device records (copies
// of the shipped devices under new names, with their ICD styles and
// two-block PIC18 records among them) a rebuild must stay within 30 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/pc_chipr.h"
#include "partedit/cesel_model.h"
#include "partedit/pc_chipr_writer.h"
#include "tests/common/dbfixture.h"

namespace {

constexpr int kRecords = 500;

std::string MakeDatabase() {
    pc_chipr::SetDeviceDb(std::string(QEL_BENCH_BASE) + "/utils/devices.dat");
    std::vector<pc_chipr::TDeviceRecord> shipped;
    pc_chipr::EnumerateRecords(
        [&](pc_chipr::TDeviceRecord& rec, void*) {
            if (rec.Name().substr(0, 1) != "@") shipped.push_back(rec);
            return true;
        },
        nullptr);
    qeltest::TDbFixture db({"NOWDT", "WDT", "PUT", "NOPUT"});
    for (int i = 0; i < kRecords && !shipped.empty(); ++i) {
        pc_chipr::TDeviceRecord rec = shipped[size_t(i) % shipped.size()];
        rec.SetName(rec.Name().substr(0, 10) + std::to_string(i));
        db.Add(rec);
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / "qel_bench_sel.dat").string();
    db.Save(path);
    return path;
}

void BM_SelectionRebuild(benchmark::State& state) {
    const std::string path = MakeDatabase();
    pc_chipr::SetDeviceDb(path);
    partedit::TSelectionModel model;
    bool eeprom = false;
    for (auto _ : state) {
        // A filter change: EEPROM checked, then unchecked again.
        eeprom = !eeprom;
        model.Filters().eeprom = eeprom;
        model.Rebuild();
        benchmark::DoNotOptimize(model.Count());
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_SelectionRebuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
