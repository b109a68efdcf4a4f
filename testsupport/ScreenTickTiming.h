// The timing loop of the screen benchmarks: one tick per iteration, with the time the screen
// spent composing its picture and copying it to the window reported as the counters
// "compose_ms" and "present_ms" (milliseconds per tick). For benchmark programs only.
#pragma once

#include "runtime/LiveScreen.h"

#include <benchmark/benchmark.h>

// tick() runs one tick and returns the screen that the tick updated, or null when it has none.
template <class Tick>
void TimeScreenTicks(benchmark::State& state, Tick tick)
{
    double compose = 0, present = 0;
    for (auto _ : state) {
        if (const LiveScreen* screen = tick()) {
            compose += screen->GetComposeSeconds();
            present += screen->GetPresentSeconds();
        }
    }
    state.counters["compose_ms"] = benchmark::Counter(compose * 1000, benchmark::Counter::kAvgIterations);
    state.counters["present_ms"] = benchmark::Counter(present * 1000, benchmark::Counter::kAvgIterations);
}
