// A host's round trips through the USB driver library's C exports, loaded
// with dlopen the way the hosts load it, with the USB-serial stand-in and
// its simulated ICD on the far end: one DBG_STEP and one DBG_READ_RAM of a
// byte. The stand-in runs on its own steady clock, so the wall time is what
// a host waits; the process CPU time is what the call costs both sides of
// the wire.
//
// Release build, one run on an 8-core 2.1 GHz machine (wall / process CPU
// per call):
//   BM_Step         3.29 ms / 46 us
//   BM_ReadRamByte  3.28 ms / 42 us
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "abi/zuvicd.h"
#include "platform/dynamiclibrary.h"

namespace {

struct TShort {
    TShortString buf = {};
    explicit TShort(const std::string& s) {
        buf[0] = static_cast<uint8_t>(s.size());
        std::memcpy(buf + 1, s.data(), s.size());
    }
};

std::string Text(const uint8_t* s) {
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// The driver loaded and halted in the spin loop of the debugging fixture,
// ready for steps and reads; the road there is the one a host walks.
class TSession {
 public:
    TSession() {
        const char* env = std::getenv("QEL_BASE");
        const std::string base = env ? env : QEL_BENCH_BASE;
        setenv("QEL_FTD2XX", (base + "/standins/libftd2xx.so").c_str(), 1);
        setenv("QEL_SIMICD_TARGET", "PIC16F877A", 1);
        setenv("QEL_SIMICD_STATE", "", 1);
        lib_ = std::make_unique<platform::TDynamicLibrary>(base + "/debuggers/ZUVUSB/zuvusb.so");
#define BIND(name) name##_ = lib_->Function<decltype(&name)>(#name)
        BIND(DBG_SET_DIRECTORY);
        BIND(DBG_ESTABLISH_COMMUNICATION);
        BIND(DBG_GET_TARGET_NAME);
        BIND(DBG_DOWNLOAD_TO_TARGET);
        BIND(DBG_RESET);
        BIND(DBG_SEND_TARGET_INPUT);
        BIND(DBG_SET_BREAK);
        BIND(DBG_CLEAR_BREAK);
        BIND(DBG_GO1);
        BIND(DBG_STEP);
        BIND(DBG_READ_RAM);
        BIND(DBG_DISCONNECT);
#undef BIND
        const auto ini = std::filesystem::temp_directory_path() / "qel_bench_zuvusb.ini";
        std::ofstream(ini) << "[VED-IDO]\nPORT=Umbo40\nBAUD_RATE=115200\n";
        if (DBG_SET_DIRECTORY_() != 1) Fail("DBG_SET_DIRECTORY");
        if (!DBG_ESTABLISH_COMMUNICATION_(TShort(ini.string()).buf, err_, 255))
            Fail("DBG_ESTABLISH_COMMUNICATION");
        TShortString name = {};
        if (!DBG_GET_TARGET_NAME_(name, 255, 0, err_, 255)) Fail("DBG_GET_TARGET_NAME");
        const auto hex = std::filesystem::path(QEL_BENCH_FIXTURES) / "pic16" / "f877a_dbg.hex";
        uint8_t debug = 1;
        if (!DBG_DOWNLOAD_TO_TARGET_(TShort(hex.string()).buf, &debug, nullptr, err_, 255))
            Fail("DBG_DOWNLOAD_TO_TARGET");
        if (!DBG_RESET_(err_, 255)) Fail("DBG_RESET");
        // The program waits for one input byte before its loop; steps taken
        // there would measure the executive, not the host's round trip.
        if (!DBG_SEND_TARGET_INPUT_('x', err_, 255)) Fail("DBG_SEND_TARGET_INPUT");
        if (!DBG_SET_BREAK_(0x20, err_, 255)) Fail("DBG_SET_BREAK");
        int32_t pc = -1;
        uint8_t value = 0, result = 0;
        if (!DBG_GO1_(&pc, &value, &result, err_, 255, 1) || pc != 0x21) Fail("DBG_GO1");
        if (!DBG_CLEAR_BREAK_(0x20, err_, 255)) Fail("DBG_CLEAR_BREAK");
    }
    ~TSession() {
        if (lib_ && DBG_DISCONNECT_) DBG_DISCONNECT_(err_, 255);
    }
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    const std::string& Error() const { return error_; }

    decltype(&DBG_SET_DIRECTORY) DBG_SET_DIRECTORY_ = nullptr;
    decltype(&DBG_ESTABLISH_COMMUNICATION) DBG_ESTABLISH_COMMUNICATION_ = nullptr;
    decltype(&DBG_GET_TARGET_NAME) DBG_GET_TARGET_NAME_ = nullptr;
    decltype(&DBG_DOWNLOAD_TO_TARGET) DBG_DOWNLOAD_TO_TARGET_ = nullptr;
    decltype(&DBG_RESET) DBG_RESET_ = nullptr;
    decltype(&DBG_SEND_TARGET_INPUT) DBG_SEND_TARGET_INPUT_ = nullptr;
    decltype(&DBG_SET_BREAK) DBG_SET_BREAK_ = nullptr;
    decltype(&DBG_CLEAR_BREAK) DBG_CLEAR_BREAK_ = nullptr;
    decltype(&DBG_GO1) DBG_GO1_ = nullptr;
    decltype(&DBG_STEP) DBG_STEP_ = nullptr;
    decltype(&DBG_READ_RAM) DBG_READ_RAM_ = nullptr;
    decltype(&DBG_DISCONNECT) DBG_DISCONNECT_ = nullptr;
    TShortString err_ = {};

 private:
    void Fail(const char* what) {
        if (error_.empty()) error_ = std::string(what) + ": " + Text(err_);
    }
    std::unique_ptr<platform::TDynamicLibrary> lib_;
    std::string error_;
};

// One session for the whole run, as a host keeps one while it debugs; it
// stays until the process ends so the driver closes its port then.
TSession& Session() {
    static TSession session;
    return session;
}

void BM_Step(benchmark::State& state) {
    TSession& s = Session();
    if (!s.Error().empty()) {
        state.SkipWithError(s.Error().c_str());
        return;
    }
    int32_t pc = -1;
    uint8_t value = 0;
    for (auto _ : state) {
        if (!s.DBG_STEP_(&pc, &value, 0, s.err_, 255)) {
            state.SkipWithError(("DBG_STEP: " + Text(s.err_)).c_str());
            break;
        }
        benchmark::DoNotOptimize(pc);
    }
}
BENCHMARK(BM_Step)->UseRealTime()->MeasureProcessCPUTime();

void BM_ReadRamByte(benchmark::State& state) {
    TSession& s = Session();
    if (!s.Error().empty()) {
        state.SkipWithError(s.Error().c_str());
        return;
    }
    uint8_t ram = 0;
    for (auto _ : state) {
        if (!s.DBG_READ_RAM_(0x21, 1, &ram, s.err_, 255)) {
            state.SkipWithError(("DBG_READ_RAM: " + Text(s.err_)).c_str());
            break;
        }
        benchmark::DoNotOptimize(ram);
    }
}
BENCHMARK(BM_ReadRamByte)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
