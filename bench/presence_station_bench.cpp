// The clock-in station's redraw, once a second: the displayed moment moved,
// then the code block painted whole (its HMAC code, its QR payload drawn
// as a picture, the clock, the bar) in a window 1080 px wide.
// Counter: ui_cpu_ms, the UI thread's CPU time per redraw. Goal: well under
// 16 ms.

#include "attendance/data/presence_secrets.h"
#include "attendance/ui/presence_station_screen.h"
#include "bench/thread_cpu.h"
#include "tests/fixtures/cloud_fixture.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

using namespace zerya;

namespace {

struct StationBenchWorld {
    test::CloudFixture cloud;
    std::unique_ptr<ui::PresenceStationScreen> screen;

    StationBenchWorld()
    {
        cloud.signInAs(QStringLiteral("presence"));
        // A station linked once: with no functions host it starts on the stored secret.
        auto secrets = std::make_shared<secrets::MemorySecretStore>();
        test::await(secrets->write(QStringLiteral("presence_secret_t1"),
                                   QStringLiteral(R"({"s":"secret-du-poste-de-banc","g":5})")));
        ui::PresenceStationScreen::Deps deps;
        deps.user = models::AppUser(QStringLiteral("poste"), QStringLiteral("Poste"), QStringLiteral("poste@t1.test"),
                                    QStringLiteral("t1"), QStringLiteral("presence"));
        deps.documents = cloud.documents();
        deps.client = data::CallableClient(QString(), nullptr);
        deps.secrets = secrets;
        screen = std::make_unique<ui::PresenceStationScreen>(std::move(deps));
        screen->resize(1080, 810);
        screen->show();
        while (screen->chargement() || screen->codeAffiche().isEmpty())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

void BM_StationRedraw(benchmark::State& state)
{
    StationBenchWorld w;
    QWidget* bloc = w.screen->blocCode();
    double cpu = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        w.screen->battement();
        bloc->repaint();
        cpu += bench::threadCpuMs() - start;
    }
    state.counters["block_width"] = double(bloc->width());
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StationRedraw)->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace
