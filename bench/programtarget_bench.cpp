// icd programming a chip: the main window model's ProgramTarget of a full
// 8K-word PIC16F877A image through the USB driver library, loaded and bound
// the way icd binds it, with the USB-serial stand-in and its simulated ICD
// at 250000 baud on the far end. The stand-in runs on its own steady clock,
// so the wall time is what a user waits.
//
// The wire floor is the time the bytes of the call need on the line alone:
// every byte both ways (the stand-in's transcript) at ten bits a byte. The
// counters give the wall time against it; the process CPU time (both sides
// of the wire and the host) is reported apart. The simulated ICD answers at
// once, so the line itself costs nothing here: the wall is the host's
// waiting, split into the driver's deliberate settle waits (settle_s) and
// the link's turnarounds (link_wall_per_floor is the wall without the
// settle waits against the floor).
//
// Release build, one run of three on an 8-core 2.1 GHz machine under load
// (per ProgramTarget):
//   bytes both ways 39.8k, wire floor 1.59 s, wall 2.78 s (1.75x the floor),
//   of which settle waits 2.00 s (two 1-second waits for the target's supply
//   before its device ID is read: the target check and the download's own
//   detection), the link's 541 turnarounds 0.77 s (0.49x the floor);
//   process CPU 0.26 s.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "icd/controlwnd_model.h"
#include "icd/icddll.h"
#include "icd/targetstate.h"
#include "platform/dynamiclibrary.h"
#include "platform/ui.h"
#include "standins/ftd2xx/ftd2xx_control.h"

namespace {

constexpr int kBaud = 250000;
constexpr int kWords = 8192;
// A pause of the host this long is one of the driver's deliberate waits
// (the target's supply settling before its device ID is read), not link
// latency.
constexpr double kSettleGapS = 0.1;

// An Intel HEX image of every program word (RETLW n) and the configuration
// word.
std::string WriteImage() {
    const auto file = std::filesystem::temp_directory_path() / "qel_bench_programtarget.hex";
    std::FILE* f = std::fopen(file.c_str(), "w");
    auto record = [f](uint32_t address, const std::vector<uint8_t>& data) {
        unsigned sum = data.size() + (address >> 8) + (address & 0xFF);
        std::fprintf(f, ":%02X%04X00", unsigned(data.size()), unsigned(address & 0xFFFF));
        for (uint8_t b : data) {
            std::fprintf(f, "%02X", b);
            sum += b;
        }
        std::fprintf(f, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    };
    for (int w = 0; w < kWords; w += 8) {
        std::vector<uint8_t> data;
        for (int i = w; i < w + 8; ++i) {
            data.push_back(static_cast<uint8_t>(i * 7));
            data.push_back(0x34);
        }
        record(static_cast<uint32_t>(w * 2), data);
    }
    record(0x400E, {0x72, 0x3F});  // HS oscillator, no watchdog, no LVP
    std::fprintf(f, ":00000001FF\n");
    std::fclose(f);
    return file.string();
}

class TProgramming {
 public:
    TProgramming() {
        const char* env = std::getenv("QEL_BASE");
        const std::string base = env ? env : QEL_BENCH_BASE;
        setenv("QEL_FTD2XX", (base + "/standins/libftd2xx.so").c_str(), 1);
        setenv("QEL_SIMICD_TARGET", "PIC16F877A", 1);
        setenv("QEL_SIMICD_STATE", "", 1);
        standIn_ = std::make_unique<platform::TDynamicLibrary>(base + "/standins/libftd2xx.so");
        transcript_ = standIn_->Function<decltype(&qel_ftd2xx_transcript)>("qel_ftd2xx_transcript");
        image_ = WriteImage();
        if (!icd::LoadDriverLibraries() || !icd::SelectDriver(icd::kUsbDriver)) {
            Fail("binding the USB driver");
            return;
        }
        const auto ini = std::filesystem::temp_directory_path() / "qel_bench_programtarget.ini";
        std::ofstream(ini) << "[VED-IDO]\nPORT=Umbo40\nBAUD_RATE=" << kBaud << "\n";
        TShortString file = {}, err = {};
        file[0] = static_cast<uint8_t>(ini.string().size());
        std::memcpy(file + 1, ini.c_str(), file[0]);
        icd::Driver().DBG_SET_DIRECTORY();
        if (!icd::Driver().DBG_ESTABLISH_COMMUNICATION(file, err, 255)) {
            Fail(std::string("DBG_ESTABLISH_COMMUNICATION: ") +
                 std::string(reinterpret_cast<char*>(err + 1), err[0]));
            return;
        }
        model_.Connection.IcdKind = icd::ikOwn;
        model_.Connection.Port = "ZUV Umbo40";
        icd::TargetState().SetEraseMode(icd::deAlwaysErase);
        icd::TargetState().SetProgramMode(icd::pmEraseProgram);
    }
    ~TProgramming() { icd::UnloadDrivers(); }
    TProgramming(const TProgramming&) = delete;
    TProgramming& operator=(const TProgramming&) = delete;

    const std::string& Error() const { return error_; }
    int TranscriptSize() const { return transcript_(0, nullptr, 0); }
    std::vector<qel_ftd2xx_wire_byte> Transcript(int first) const {
        std::vector<qel_ftd2xx_wire_byte> bytes(static_cast<size_t>(TranscriptSize() - first));
        transcript_(first, bytes.data(), static_cast<int>(bytes.size()));
        return bytes;
    }
    bool Program() { return model_.ProgramTarget(image_); }
    std::string Boxes() const { return ui_.HistoryText(); }

 private:
    void Fail(const std::string& what) {
        if (error_.empty()) error_ = what + " " + ui_.HistoryText();
    }
    platform::ui::TScriptedUi ui_;
    std::unique_ptr<platform::TDynamicLibrary> standIn_;
    decltype(&qel_ftd2xx_transcript) transcript_ = nullptr;
    std::string image_;
    icd::TControlWndModel model_;
    std::string error_;
};

TProgramming& Programming() {
    static TProgramming p;
    return p;
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double WallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_ProgramTarget8KWords(benchmark::State& state) {
    TProgramming& p = Programming();
    if (!p.Error().empty()) {
        state.SkipWithError(p.Error().c_str());
        return;
    }
    double wire = 0, wall = 0, cpu = 0, icdWait = 0, hostWait = 0, settle = 0;
    int64_t exchanges = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        const int before = p.TranscriptSize();
        const double cpu0 = ProcessCpuSeconds();
        const double wall0 = WallSeconds();
        const bool ok = p.Program();
        wall += WallSeconds() - wall0;
        cpu += ProcessCpuSeconds() - cpu0;
        if (!ok) {
            state.SkipWithError(("ProgramTarget: " + p.Boxes()).c_str());
            break;
        }
        const auto line = p.Transcript(before);
        bytes += static_cast<int64_t>(line.size());
        wire += double(line.size()) * 10.0 / kBaud;
        // Where the line stood still: waiting for the ICD's answer, or for
        // the host's next bytes.
        for (size_t i = 1; i < line.size(); ++i) {
            if (line[i].toIcd == line[i - 1].toIcd) continue;
            const double gap = double(line[i].timeMs - line[i - 1].timeMs) / 1000.0;
            (line[i].toIcd ? hostWait : icdWait) += gap;
            if (line[i].toIcd && gap >= kSettleGapS) settle += gap;
            exchanges += line[i].toIcd ? 0 : 1;
        }
    }
    const double runs = double(state.iterations());
    state.counters["wire_floor_s"] = wire / runs;
    state.counters["wall_s"] = wall / runs;
    state.counters["wall_per_floor"] = wall / wire;
    state.counters["cpu_s"] = cpu / runs;
    state.counters["bytes_both_ways"] = double(bytes) / runs;
    state.counters["turns"] = double(exchanges) / runs;
    state.counters["icd_wait_s"] = icdWait / runs;
    state.counters["host_wait_s"] = hostWait / runs;
    state.counters["settle_s"] = settle / runs;
    state.counters["link_wall_per_floor"] = (wall - settle) / wire;
}
BENCHMARK(BM_ProgramTarget8KWords)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
