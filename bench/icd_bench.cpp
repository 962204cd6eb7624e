// The icd program as the IDE starts it: `icd +U -T<file>` of a full 8K-word
// PIC16F877A image, headless, from a process start of its own to its end,
// with the USB driver library and the D2XX stand-in's simulated ICD at
// 250000 baud. Each run has a fresh install base copy, per-user folders and
// ICD state; the stand-in writes the bytes of its line with their times
// (QEL_FTD2XX_TRANSCRIPT), on the same steady clock as this process.
//
// Reported per run:
//   start_to_connect_s  process start to the start of the connection (the
//                       ICD's first byte, less the reset pulse and start-up
//                       that come before it);
//   wire_floor_s        every byte both ways at ten bits a byte;
//   protocol_wait_s     the line's waits that the protocol asks for: the
//                       reset pulse and start-up before the first byte, the
//                       500 ms before the announcement is read, the 200 ms of
//                       each baud change, the 1 s for the target's supply
//                       before its ID is read;
//   other_wait_s        every other pause of the line of 100 ms or more (an
//                       answer that never came, a retry), and whatever a
//                       protocol wait overran by more than 50 ms, less what
//                       busy_s explains; it must be 0 (each such pause is
//                       named on standard error);
//   busy_s              the part of those pauses in which icd did not wait:
//                       a thread of it ran or was ready to run (its own work
//                       between two commands, or the machine's load), or
//                       this process's own 1 ms sampling loop was held up as
//                       well (the processors of a virtual machine stop as a
//                       whole now and then, about 100 ms, which no run
//                       queue shows);
//   end_s               the last byte to the process end (the disconnect's
//                       1 s wait; the 1 s notice does not wait headless);
//   cycle_per_floor     the first to the last byte, without the waits,
//                       against the wire floor: the program and verify cycle.
//
// Release build on an 8-core 2.1 GHz virtual machine shared with other
// builds (load about 50), median of five runs of 7.3 s each:
// start_to_connect_s 0.21; wire floor 1.60 s (40.1k bytes); cycle 0.90 s,
// 0.56x the floor (the simulated ICD answers at once, so the line costs
// nothing of itself); protocol waits 4.92 s (the reset pulse and start-up,
// the announcement's read, one baud change, four 1 s waits for the target's
// supply before its ID is read: at connection, target check, download and
// run); other waits 0; busy 0; end 1.20 s (the disconnect's 1 s wait). Over
// 60 runs about one in eight still had one pause of about 100 ms at the
// host's turn (after an answered command, at no fixed place) in which no
// thread of icd was awake and the sampler was not held up; the mean of
// other_wait_s over five runs is then 0 to 0.04 s. Before the D2XX stand-in
// kept the ICD running across a close and reopen of the device, other waits
// were 1.25 s a run (a version request left unanswered, then a new
// connection) and a run took 8.9 s.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kBaud = 250000;
constexpr int kWords = 8192;
// A pause of the line this long is one of the protocol's own waits.
constexpr int64_t kWaitMs = 100;
// The first byte on the line comes this long after the connection began:
// the driver's reset pulse of the ICD (100 ms for the line to settle, 100 ms
// with DTR low) and the simulated ICD's 50 ms start-up before it announces
// itself. It is the first of the protocol's waits.
constexpr int64_t kIdentificationMs = 250;

std::string Base() {
    const char* env = std::getenv("QEL_BASE");
    return env != nullptr ? env : QEL_BENCH_BASE;
}

// An Intel HEX image of every program word (RETLW n) and the configuration
// word.
void WriteImage(const fs::path& file) {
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
}

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct TWireByte {
    int64_t timeMs;
    bool toIcd;
    uint8_t value;
};

std::vector<TWireByte> ReadTranscript(const fs::path& file) {
    std::vector<TWireByte> line;
    std::ifstream in(file);
    long long t = 0;
    char dir = 0;
    std::string value;
    while (in >> t >> dir >> value)
        line.push_back({t, dir == '>', static_cast<uint8_t>(std::stoul(value, nullptr, 16))});
    return line;
}

// What the line last carried, read frame by frame in each direction, so
// that a pause can be put down to the wait that follows it.
class TLineState {
 public:
    void Take(const TWireByte& b) {
        TFramer& f = b.toIcd ? host_ : icd_;
        if (!f.Take(b.value)) return;
        if (b.toIcd) {
            if (f.code >= 0) {
                hostCode_ = f.code;
                answered_ = acked_ = false;
                announced_ = false;
            }
            return;
        }
        if (f.code < 0) {
            if (f.single == 0x06) acked_ = true;
            if (f.single == 0x07) answered_ = true;
            return;
        }
        // A frame the ICD sends without having taken a command first is its
        // announcement after a reset.
        announced_ = !acked_;
        answered_ = acked_;
    }
    // The command the host sent last, and whether the ICD has answered it.
    int HostCode() const { return hostCode_; }
    bool Answered() const { return answered_; }
    // The wait the protocol asks for at this point, in ms; 0 when none.
    int64_t SpecifiedWaitMs() const {
        if (announced_) return kAnnouncementReadMs - kStartupMs;
        if (!answered_) return 0;
        if (hostCode_ == kChangeBaudRate) return kBaudChangeMs;
        if (hostCode_ == kVoltageOn) return kSupplySettleMs;
        return 0;
    }

    // The waits: the driver reads the announcement 500 ms after the reset
    // pulse (the ICD's start-up is part of it), a baud change sleeps 100 ms
    // before and 100 ms after switching the own port, and the target's
    // supply gets 1 s after the programming voltage before its ID is read.
    static constexpr int64_t kAnnouncementReadMs = 500;
    static constexpr int64_t kStartupMs = 50;
    static constexpr int64_t kBaudChangeMs = 200;
    static constexpr int64_t kSupplySettleMs = 1000;
    static constexpr int kChangeBaudRate = 0x11;
    static constexpr int kVoltageOn = 0x40;

 private:
    // Frames (start, length, code, payload, checksum) and single control
    // bytes of one direction.
    struct TFramer {
        std::vector<uint8_t> frame;
        int code = -1;    // the code of the frame just completed
        int single = -1;  // the control byte just taken
        // True when a frame or a control byte is complete.
        bool Take(uint8_t b) {
            code = single = -1;
            if (frame.empty()) {
                if (b == 0x04 || b == 0x03) {
                    frame.push_back(b);
                    return false;
                }
                single = b;
                return true;
            }
            frame.push_back(b);
            if (frame.size() < 2 || frame.size() < size_t(frame[1]) + 3) return false;
            code = frame[2];
            frame.clear();
            return true;
        }
    };
    TFramer host_, icd_;
    int hostCode_ = -1;
    bool acked_ = false, answered_ = false, announced_ = false;
};

// One run of icd in a fresh folder; false (and why) when it did not work.
struct TResult {
    double startToConnect = 0, wireFloor = 0, protocolWait = 0, otherWait = 0, busy = 0, end = 0,
           cycle = 0;
};

// How long each thread of a process has run or waited on a run queue, in
// ms, at a time: the time it was not asleep.
struct TRunDelay {
    int64_t timeMs = 0;
    std::map<std::string, int64_t> byThread;  // ms awake
};

// The sampler sleeps this long between samples.
constexpr int64_t kSampleMs = 1;

TRunDelay SampleRunDelay(pid_t pid) {
    TRunDelay s;
    s.timeMs = NowMs();
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        long long running = 0, waiting = 0;
        if (in >> running >> waiting)
            s.byThread[task.path().filename()] = (running + waiting) / 1000000;
    }
    return s;
}

// How much of the pause from..to icd did not wait: the most any thread of
// it ran or waited on a run queue in it, or the time the sampler itself was
// held up in it (a virtual machine's processors can stop as a whole, which
// no run queue shows, and then this process stops too).
int64_t BusyMs(const std::vector<TRunDelay>& samples, int64_t from, int64_t to) {
    if (samples.empty()) return 0;
    auto before = std::upper_bound(samples.begin(), samples.end(), from,
                                   [](int64_t t, const TRunDelay& s) { return t < s.timeMs; });
    if (before != samples.begin()) --before;
    auto after = std::lower_bound(samples.begin(), samples.end(), to,
                                  [](const TRunDelay& s, int64_t t) { return s.timeMs < t; });
    if (after == samples.end()) --after;
    int64_t awake = 0;
    for (const auto& [thread, delay] : after->byThread) {
        const auto was = before->byThread.find(thread);
        awake = std::max(awake, delay - (was != before->byThread.end() ? was->second : 0));
    }
    int64_t held = 0;
    for (auto s = before; s != after; ++s) {
        const int64_t overlap = std::min(std::next(s)->timeMs, to) - std::max(s->timeMs, from);
        held += std::max<int64_t>(0, overlap - 2 * kSampleMs);
    }
    return std::max(awake, held);
}

// A protocol wait may overrun this much (the machine's scheduling) before
// the rest counts as a wait of its own.
constexpr int64_t kSlackMs = 50;

bool RunOnce(const fs::path& image, TResult& r, std::string& why) {
    const fs::path dir =
        fs::temp_directory_path() / ("qel_icd_bench_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "base/icd");
    fs::create_directories(dir / "base/zorvu");
    fs::create_directories(dir / "run");
    const fs::path built = Base();
    for (const char* f : {"icd", "icd.version"})
        fs::copy_file(built / "icd" / f, dir / "base/icd" / f);
    for (const char* d : {"dll", "debuggers", "utils"})
        fs::create_directory_symlink(built / d, dir / "base" / d);
    const fs::path transcript = dir / "transcript.txt";
    const std::string icd = (dir / "base/icd/icd").string();
    const std::string arg = "-T" + image.string();

    const int64_t start = NowMs();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("HOME", dir.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("QEL_FTD2XX", (built / "standins/libftd2xx.so").c_str(), 1);
        ::setenv("QEL_SIMICD_STATE", (dir / "simicd.state").c_str(), 1);
        ::setenv("QEL_SIMICD_TARGET", "PIC16F877A", 1);
        ::setenv("QEL_FTD2XX_TRANSCRIPT", transcript.c_str(), 1);
        if (std::freopen("/dev/null", "w", stderr) == nullptr) ::_exit(126);
        ::execl(icd.c_str(), icd.c_str(), "+U", arg.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    const int64_t deadline = start + 120000;
    std::vector<TRunDelay> delays;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (NowMs() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            why = "icd did not end within 120 s";
            return false;
        }
        delays.push_back(SampleRunDelay(pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(kSampleMs));
    }
    const int64_t stop = NowMs();
    const auto line = ReadTranscript(transcript);
    fs::remove_all(dir);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = "icd ended with " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return false;
    }
    if (line.empty()) {
        why = "no bytes crossed the simulated ICD's line";
        return false;
    }
    int64_t waits = 0, specified = kIdentificationMs, busy = 0;
    TLineState state;
    state.Take(line.front());
    for (size_t i = 1; i < line.size(); ++i) {
        const int64_t gap = line[i].timeMs - line[i - 1].timeMs;
        if (gap >= kWaitMs) {
            const int64_t asked = state.SpecifiedWaitMs();
            const int64_t explained = asked == 0 ? 0 : std::min(gap, asked + kSlackMs);
            waits += gap;
            specified += explained;
            if (gap > explained) {
                const int64_t worked =
                    std::min(gap - explained, BusyMs(delays, line[i - 1].timeMs, line[i].timeMs));
                busy += worked;
                if (gap - explained - worked > 0) {
                    // Where a wait of the program's own lies, for whoever looks
                    // into it.
                    std::fprintf(stderr,
                                 "icd_bench: %lld ms unexplained in a pause of %lld ms, %lld ms "
                                 "into the line, after command 0x%02X (%s)\n",
                                 static_cast<long long>(gap - explained - worked),
                                 static_cast<long long>(gap),
                                 static_cast<long long>(line[i - 1].timeMs - line[0].timeMs),
                                 unsigned(state.HostCode() & 0xFF),
                                 state.Answered() ? "answered" : "not answered");
                }
            }
        }
        state.Take(line[i]);
    }
    r.startToConnect = double(line.front().timeMs - kIdentificationMs - start) / 1000.0;
    r.wireFloor = double(line.size()) * 10.0 / kBaud;
    r.protocolWait = double(specified) / 1000.0;
    r.otherWait = double(waits + kIdentificationMs - specified - busy) / 1000.0;
    r.busy = double(busy) / 1000.0;
    r.end = double(stop - line.back().timeMs) / 1000.0;
    r.cycle = double(line.back().timeMs - line.front().timeMs - waits) / 1000.0;
    return true;
}

void BM_IcdDownload8KWords(benchmark::State& state) {
    const fs::path image =
        fs::temp_directory_path() / ("qel_icd_bench_" + std::to_string(::getpid()) + ".hex");
    WriteImage(image);
    TResult sum;
    for (auto _ : state) {
        TResult r;
        std::string why;
        if (!RunOnce(image, r, why)) {
            state.SkipWithError(why.c_str());
            break;
        }
        state.SetIterationTime(r.startToConnect + r.cycle + r.protocolWait + r.otherWait + r.busy +
                               r.end);
        sum.startToConnect += r.startToConnect;
        sum.wireFloor += r.wireFloor;
        sum.protocolWait += r.protocolWait;
        sum.otherWait += r.otherWait;
        sum.busy += r.busy;
        sum.end += r.end;
        sum.cycle += r.cycle;
    }
    fs::remove(image);
    const double runs = double(state.iterations());
    if (runs == 0) return;
    state.counters["start_to_connect_s"] = sum.startToConnect / runs;
    state.counters["wire_floor_s"] = sum.wireFloor / runs;
    state.counters["protocol_wait_s"] = sum.protocolWait / runs;
    state.counters["other_wait_s"] = sum.otherWait / runs;
    state.counters["busy_s"] = sum.busy / runs;
    state.counters["end_s"] = sum.end / runs;
    state.counters["cycle_s"] = sum.cycle / runs;
    state.counters["cycle_per_floor"] = sum.cycle / sum.wireFloor;
}
BENCHMARK(BM_IcdDownload8KWords)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
