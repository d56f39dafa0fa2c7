// The dashboard's PDF report of a busy quarter (90 days, 60 agents, 40
// sales stages, 30 loss reasons, 300 ad campaigns, subscribers tracked),
// built as the export menu builds it: laid out and painted off the UI
// thread. Counters: pages, build_ms (the whole build, awaited), ui_ms (what
// the UI thread spends outside its event loop meanwhile). Goal: under 1 s.

#include "bench/background_build.h"
#include "dashboard/services/dashboard_pdf.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <qcoro/qcorotask.h>

using namespace zerya;

namespace {

// Every value is fixed or derived from a loop index, so each run lays out the same report and the
// page counts stay comparable.
models::AnalyticsReport dashboardBenchReport()
{
    models::AnalyticsReport r;
    r.from = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    r.to = QDateTime(QDate(2025, 3, 31), QTime(23, 59));
    r.generatedAt = QDateTime(QDate(2025, 4, 1), QTime(8, 0));
    r.partial = true;
    r.totals.conversations = 48210;
    r.totals.conversionRate = 7.4;
    r.response.firstResponseMedianSec = 420;
    r.response.responseRate = 91.2;
    // Both ends are included: 31 + 28 + 31 gives 90 rows. The first series follows the day of the
    // month, 307 on the 1st and 517 on the 31st; the second steps by month, 280, 310, 340.
    for (QDate day = r.from.date(); day <= r.to.date(); day = day.addDays(1))
        r.byDay.append({day.toString(QStringLiteral("yyyy-MM-dd")), 300 + day.day() * 7, 250 + day.month() * 30});
    for (int i = 0; i < 60; ++i) {
        models::AgentStats a;
        a.name = QStringLiteral("Agent commercial n° %1 — Kasongo").arg(i + 1);
        a.conversations = 400 + i;
        a.messagesOut = 3000 + 10 * i;
        // Runs from 0 seconds for the first agent to 3540 for the last, so short and long
        // durations are both laid out.
        a.firstResponseMedianSec = 60 * (i % 90);
        a.resolved = 300 + i;
        a.conversions = 20 + i % 15;
        r.byAgent.append(a);
    }
    // Counts fall from 100 to 61 while the last value climbs from 0 to 58.5.
    for (int i = 0; i < 40; ++i)
        r.byStage.append({QStringLiteral("Étape %1 – relance").arg(i + 1), 100 - i, false, false, 1.5 * i});
    for (int i = 0; i < 30; ++i)
        r.byLostReason.append({QStringLiteral("Motif de perte n° %1 : prix, délai ou concurrence").arg(i + 1), i});
    for (int i = 0; i < 300; ++i) {
        models::CampaignStats c;
        // The index is padded to four digits, 7 becoming 0007, so all the identifiers have the
        // same width.
        c.sourceId = QStringLiteral("1202100000%1").arg(i, 4, 10, QLatin1Char('0'));
        c.title = QStringLiteral("Campagne Click to WhatsApp « printemps » n° %1 — Kinshasa, Goma").arg(i + 1);
        c.contacts = 50 + i;
        c.newContacts = 30 + i % 20;
        // Cycles through 0 to 11, so 25 of the 300 campaigns have no conversion.
        c.conversions = i % 12;
        r.byCampaign.append(c);
    }
    r.fidelisation.tracked = 900;
    r.fidelisation.aJour = 700;
    r.fidelisation.longExpired = 40;
    r.fidelisation.renewalRevenue = 12345.5;
    return r;
}

void BM_DashboardPdfQuarter(benchmark::State& state)
{
    const models::AnalyticsReport report = dashboardBenchReport();
    // Declared outside the loop because the last document built is still needed afterwards to
    // count its pages.
    QByteArray pdf;
    double totalMs = 0;
    // Created before the loop and read after it, so it covers all the iterations and must be
    // divided by their number.
    const bench::UiAwakeTime ui;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Waits in a nested event loop, so this thread keeps handling events until the document is
        // ready.
        pdf = QCoro::waitFor(dashboard::ReportExport::pdfReport(report, QStringLiteral("tenant-kin")));
        totalMs += double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(pdf);
    }
    state.counters["pages"] = bench::pdfPageCount(pdf);
    state.counters["build_ms"] = totalMs / double(state.iterations());
    state.counters["ui_ms"] = ui.ms() / double(state.iterations());
}
BENCHMARK(BM_DashboardPdfQuarter)->Unit(benchmark::kMillisecond);

} // namespace
