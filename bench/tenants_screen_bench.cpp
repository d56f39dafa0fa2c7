// The operator's list of workspaces: 2 000 workspaces shown (search prepared,
// first page laid out and drawn), then one search keystroke (filter, rows
// replaced, drawn). Counter: ui_cpu_ms, the UI thread's CPU time per step.
// Goal: under 16 for each.

#include "bench/thread_cpu.h"
#include "operator/ui/tenants_screen.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QListView>

#include <memory>

using namespace zerya;

namespace {

// The index decides the fields, so two runs differ only in the clock reading behind lastSeenAt.
// The moduli mix the cases: of 2 000 workspaces, 667 have an empty verifiedName (0, 3, 6 and so
// on), and lastSeenAt goes back 0 to 89 days.
models::TenantParc tenantsBenchParc(int count)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    models::TenantParc parc;
    parc.tenants.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The cast to qint64 comes before the product because 89 days are 7 689 600 000 ms, more
        // than a 32-bit int holds. With 2 000 workspaces the phone texts end in 100000 to 101999,
        // so the keystroke query "07 10" occurs in all of them.
        QVariantMap m{{"id", QStringLiteral("entreprise-%1").arg(i)},
                      {"name", QStringLiteral("Société Générale du Commerce %1").arg(i)},
                      {"displayName", QStringLiteral("Commerce %1").arg(i)},
                      {"verifiedName", i % 3 ? QStringLiteral("Commerce Vérifié %1").arg(i) : QString()},
                      {"displayPhoneNumber", QStringLiteral("+225 07 %1").arg(100000 + i)},
                      {"contactEmail", QStringLiteral("contact%1@exemple.ci").arg(i)},
                      {"userCount", i % 12},
                      {"lastSeenAt", now - qint64(i % 90) * 86400000},
                      {"modules", QVariantMap{{"whatsapp", i % 2 == 0}, {"email", i % 5 == 0}}},
                      {"crm", QVariantMap{{"enabled", i % 7 == 0}}}};
        parc.tenants << models::TenantSummary::fromMap(m, QString());
    }
    return parc;
}

struct TenantsBenchScreen {
    std::unique_ptr<ui::TenantsScreen> screen;
    QListView* view = nullptr;

    TenantsBenchScreen()
    {
        ui::TenantsScreen::Deps deps;
        deps.user = models::AppUser(QStringLiteral("u1"), QStringLiteral("Opérateur"), QStringLiteral("op@zerya.ci"),
                                    QStringLiteral("zerya"), QStringLiteral("super_admin"));
        // Nothing listens there: the screen's own load fails, the bench's list stands.
        deps.client = data::CallableClient(QStringLiteral("http://127.0.0.1:9"), nullptr);
        screen = std::make_unique<ui::TenantsScreen>(std::move(deps));
        screen->resize(700, 900);
        screen->show();
        // The screen owns the list; this is a borrowed pointer found by object name. draw() uses
        // it unchecked, so the name must match the one the screen gives its list.
        view = screen->findChild<QListView*>(QStringLiteral("tenantsList"));
        QCoreApplication::processEvents();
    }
    // Both calls act at once. A scheduled layout or an update() would wait for the event loop,
    // which the timed steps don't run, and its cost would escape the reading.
    void draw()
    {
        view->doItemsLayout();
        view->viewport()->repaint();
    }
};

void BM_TenantsShow2000(benchmark::State& state)
{
    const models::TenantParc parc = tenantsBenchParc(2000);
    double cpu = 0;
    for (auto _ : state) {
        TenantsBenchScreen bench;
        // The clock starts once the screen is built and shown, so that cost stays out of ui_cpu_ms
        // although the library's own time includes it.
        const double start = bench::threadCpuMs();
        bench.screen->showParc(parc);
        bench.draw();
        cpu += bench::threadCpuMs() - start;
        if (bench.screen->matching().size() != 2000)
            state.SkipWithError("workspaces missing");
    }
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TenantsShow2000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TenantsKeystroke2000(benchmark::State& state)
{
    TenantsBenchScreen bench;
    bench.screen->showParc(tenantsBenchParc(2000));
    bench.draw();
    // The 40 iterations take these four in turn, ten times each. Neighbours differ, also on the
    // wrap from last to first, so setQuery() is never handed the text it was given just before.
    const QStringList queries{QStringLiteral("com"), QStringLiteral("comm"), QStringLiteral("07 10"),
                              QStringLiteral("vérifié 1")};
    double cpu = 0;
    int i = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        bench.screen->setQuery(queries[i++ % queries.size()]);
        bench.draw();
        cpu += bench::threadCpuMs() - start;
    }
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TenantsKeystroke2000)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
