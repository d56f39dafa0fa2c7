// The settings hub of an administrator of the operator's workspace, with
// every channel on and a training sector (97 rows): building the rows
// and the list model from the table, and one search keystroke (filter, model,
// list redrawn). Its counter ui_cpu_ms is the UI thread's CPU time per step.
// Goal: under 16 per step.

#include "bench/thread_cpu.h"
#include "settings/ui/settings_entries.h"
#include "settings/ui/settings_screen.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QListView>

#include <time.h>

using namespace zerya;
using namespace zerya::ui::settings;

namespace {

struct AdminHub {
    models::AppUser user{QStringLiteral("u1"), QStringLiteral("Awa Admin"), QStringLiteral("awa@op.test"),
                         QStringLiteral("op"), QStringLiteral("tenant_admin")};
    models::Tenant tenant;
    models::BusinessSector sector;
    SettingsCtx ctx;
    state::AppContext app;

    AdminHub()
    {
        tenant.id = QStringLiteral("op");
        tenant.modules.whatsapp = true;
        tenant.modules.email = true;
        sector.name = QStringLiteral("Centre de formation");
        sector.modules = {QStringLiteral("formation")};
        ctx = SettingsCtx::of(&user, &tenant, &sector, QStringLiteral("op"));
    }
};

void BM_SettingsHubBuild(benchmark::State& state)
{
    AdminHub hub;
    SettingsModel model;
    double cpu = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        const SettingsCtx ctx = SettingsCtx::of(&hub.user, &hub.tenant, &hub.sector, QStringLiteral("op"));
        const auto shown = shownEntries(ctx, QString(), hub.app);
        model.setEntries(shown, hub.app);
        rows = shown.size();
        cpu += bench::threadCpuMs() - start;
    }
    state.counters["rows"] = double(rows);
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SettingsHubBuild)->Unit(benchmark::kMillisecond);

void BM_SettingsHubKeystroke(benchmark::State& state)
{
    AdminHub hub;
    SettingsModel model;
    QListView list;
    list.setModel(&model);
    list.setItemDelegate(new SettingsDelegate(&list));
    list.resize(420, 800);
    list.show();
    model.setEntries(shownEntries(hub.ctx, QString(), hub.app), hub.app);
    QCoreApplication::processEvents();
    // Typing "depe", one letter after the other, then back to empty.
    const QStringList steps = {QStringLiteral("d"), QStringLiteral("de"), QStringLiteral("dep"),
                               QStringLiteral("depe"), QString()};
    int step = 0;
    double cpu = 0;
    for (auto _ : state) {
        const QString query = steps.at(step++ % steps.size());
        const double start = bench::threadCpuMs();
        model.setEntries(shownEntries(hub.ctx, query, hub.app), hub.app);
        list.scrollToTop();
        list.viewport()->repaint();
        cpu += bench::threadCpuMs() - start;
    }
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SettingsHubKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
