// Frames through the in-process link (driver link layer against the
// simulated ICD), and the host processor time they cost. On the virtual
// clock the waits are free, so the figure is the pure processing cost of a
// command/reply exchange; on the steady clock it is the real pace, whose CPU
// column shows how little of the waiting burns the processor.
#include <benchmark/benchmark.h>

#include <memory>

#include "icddriver/link/applicationinfo.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/zuvll.h"
#include "platform/clock.h"
#include "standins/simicd/simicdport.h"

namespace {

void Exchanges(benchmark::State& state, platform::TClock& clock) {
    platform::TScopedClock scoped(clock);
    applicationinfo::ApplicationInfo().SetIdleCallback(nullptr);
    auto icd = std::make_shared<simicd::TSimIcd>();
    comdeviceu::SetIcdPort(std::make_unique<simicd::TSimIcdPort>(icd));
    zuvll::ZUVPacket request, reply;
    const uint8_t count = static_cast<uint8_t>(state.range(0));
    zuvll::BuildPacket(request, 0x60, icdtransport::TBytes{0x20, 0x00, count});
    for (auto _ : state) {
        zuvll::SendExpectResponse(request, 0xE0, 1000, reply);
        benchmark::DoNotOptimize(reply.Data.data());
    }
    // A command frame and its reply frame per exchange.
    state.counters["frames/s"] = benchmark::Counter(2.0 * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * count);
    comdeviceu::FreeIcdPort();
}

void BM_LinkExchangeVirtualClock(benchmark::State& state) {
    platform::TVirtualClock clock;
    Exchanges(state, clock);
}
BENCHMARK(BM_LinkExchangeVirtualClock)->Arg(1)->Arg(64)->Arg(252);

void BM_LinkExchangeSteadyClock(benchmark::State& state) {
    platform::TSteadyClock clock;
    Exchanges(state, clock);
}
BENCHMARK(BM_LinkExchangeSteadyClock)->Arg(64)->UseRealTime();

// A read that times out on a silent line: real time is the time-out, the
// processor time is what the polling costs.
void BM_ReadBytesTimeout(benchmark::State& state) {
    applicationinfo::ApplicationInfo().SetIdleCallback(nullptr);
    auto icd = std::make_shared<simicd::TSimIcd>();
    simicd::TSimIcdPort port(icd);
    for (auto _ : state) benchmark::DoNotOptimize(comdeviceu::ReadBytes(port, 1, 50));
}
BENCHMARK(BM_ReadBytesTimeout)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
