// Watch expressions evaluated per second against a RAM image.
#include <benchmark/benchmark.h>

#include "tests/watch/watch_tables.h"

namespace {

void Evaluate(benchmark::State& state, const char* expr) {
    // Set up once, before the timed loop, so the iterations time only the opening of the buffer
    // and the evaluation.
    watchtest::TSample sample;
    char buffer[256];
    for (auto _ : state) {
        cw_str::Open(buffer, sizeof buffer, false, 0);
        cw_expr::EvaluateWatch(expr);
        benchmark::DoNotOptimize(buffer);
    }
    // One item per iteration, so the items-per-second figure is the number of expressions
    // evaluated per second.
    state.SetItemsProcessed(state.iterations());
}

// The three cases go from one variable to a member two levels into o, then to all of o.
void BM_WatchSimpleVariable(benchmark::State& state) { Evaluate(state, "w"); }
void BM_WatchNestedMember(benchmark::State& state) { Evaluate(state, "o.inner.y"); }
void BM_WatchNestedStructure(benchmark::State& state) { Evaluate(state, "o"); }

BENCHMARK(BM_WatchSimpleVariable);
BENCHMARK(BM_WatchNestedMember);
BENCHMARK(BM_WatchNestedStructure);

}  // namespace

BENCHMARK_MAIN();
