#pragma once

// A screen opened to its first paint, once per iteration: ui_cpu_ms is the
// UI thread's share of the wait, wall_ms all of it. `open` makes and shows
// the screen, `painted` says when its first page is in, `done` reads what it
// shows before it goes.

#include "bench/thread_cpu.h"
#include "tests/support/test_support.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace zerya::bench {

template<class Open, class Painted, class Done>
void timeFirstPaints(benchmark::State& state, Open open, Painted painted, Done done)
{
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double start = threadCpuMs();
        auto screen = open();
        while (!painted(*screen))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        screen->repaint();
        cpu += threadCpuMs() - start;
        wall += double(timer.nsecsElapsed()) / 1e6;
        done(*screen);
        state.PauseTiming();
        screen.reset();
        test::drainEvents();
        state.ResumeTiming();
    }
    state.counters["ui_cpu_ms"] = cpu / double(state.iterations());
    state.counters["wall_ms"] = wall / double(state.iterations());
}

template<class Open, class Painted>
void timeFirstPaints(benchmark::State& state, Open open, Painted painted)
{
    timeFirstPaints(state, std::move(open), std::move(painted), [](const auto&) {});
}

} // namespace zerya::bench
