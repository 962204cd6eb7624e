// Programming and verifying a full 8K-word PIC16F877A image through the
// simulated ICD. On the virtual clock the waits cost nothing, so the time
// is the host processor's own work; the wire counter is the bytes both ways
// per byte of flash, whose floor the link's framing and the packet size set.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "common/hexfile.h"
#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "icddriver/exports/icdconnect.h"
#include "icddriver/exports/icdprogram.h"
#include "icddriver/exports/zuvicdimp.h"
#include "icddriver/link/comdeviceu.h"
#include "platform/clock.h"
#include "standins/simicd/simicdport.h"

namespace {

constexpr uint32_t kWords = 8192;

// An Intel HEX file filling program memory with distinct 14-bit words.
std::string WriteImage() {
    const auto path = std::filesystem::temp_directory_path() / "qel_bench_8k.hex";
    std::ofstream out(path);
    auto hex2 = [](unsigned v) {
        static const char* d = "0123456789ABCDEF";
        return std::string{d[(v >> 4) & 15], d[v & 15]};
    };
    for (uint32_t at = 0; at < kWords * 2; at += 16) {
        unsigned sum = 16 + (at >> 8) + (at & 0xFF);
        std::string line = ":10" + hex2(at >> 8) + hex2(at) + "00";
        for (uint32_t i = 0; i < 16; i += 2) {
            const unsigned w = ((at + i) / 2 * 7 + 3) & 0x3FFF;
            line += hex2(w) + hex2(w >> 8);
            sum += (w & 0xFF) + (w >> 8);
        }
        out << line << hex2((0x100 - (sum & 0xFF)) & 0xFF) << "\n";
    }
    out << ":00000001FF\n";
    return path.string();
}

void BM_ProgramAndVerify8KWords(benchmark::State& state) {
    platform::TVirtualClock clock;
    platform::TScopedClock scoped(clock);
    const char* base = std::getenv("QEL_BASE");
    pc_dirs::ResetForTest(std::string(base ? base : QEL_BENCH_BASE) + "/ide/qel");
    pc_chipr::SetDeviceDb(pc_dirs::DeviceDbPath(false));
    zuvicdimp::LibraryLoad();
    auto icd = std::make_shared<simicd::TSimIcd>();
    icd->AttachTarget("PIC16F877A");
    comdeviceu::SetIcdPort(std::make_unique<simicd::TSimIcdPort>(icd));
    TShortString err = {};
    if (!icdconnect::ConnectIcd(err, 255)) {
        state.SkipWithError("no connection");
        return;
    }
    const std::string file = WriteImage();
    size_t wireBefore = icd->Transcript().size();
    size_t wire = 0;
    for (auto _ : state) {
        uint8_t debug = 0;
        if (!icdprogram::DownloadToTarget(file, debug, nullptr, true, err, 255)) {
            state.SkipWithError(zuvicdimp::FromShortString(err).c_str());
            break;
        }
        wire += icd->Transcript().size() - wireBefore;
        wireBefore = icd->Transcript().size();
    }
    const double flashBytes = 2.0 * kWords * static_cast<double>(state.iterations());
    state.counters["wire bytes/flash byte"] =
        flashBytes ? static_cast<double>(wire) / flashBytes : 0;
    state.SetBytesProcessed(static_cast<int64_t>(flashBytes));
    zuvicdimp::LibraryUnload();
    std::filesystem::remove(file);
    pc_dirs::ResetForTest("");
}
BENCHMARK(BM_ProgramAndVerify8KWords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
