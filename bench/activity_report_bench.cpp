// The activity report of a busy agent over a quarter (about 50 pages: 400
// products moved or entrusted, 900 interventions, 700 contracts, every other
// section shown), built as the reports menu builds it: on the thread pool,
// awaited from the UI thread. Counters: pages, build_ms (the whole build,
// awaited), ui_ms (what the UI thread spends outside its event loop
// meanwhile). Goal: under 1 s.

#include "activity/services/activity_report_pdf.h"
#include "base/background.h"
#include "bench/background_build.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <qcoro/qcorotask.h>

using namespace zerya;

namespace {

// Everything here is derived from loop indexes and fixed dates, with no random value or current
// time, so every run measures the same report.
activity::ActivityReportInput activityBenchInput()
{
    activity::ActivityReportInput in;
    in.agentName = QStringLiteral("Aline Mbuyi Kasongo");
    in.from = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    in.to = QDateTime(QDate(2025, 3, 31), QTime(23, 59, 59));
    in.invoiceSettings.companyName = QStringLiteral("Kin Solaire SARL");
    in.invoiceSettings.address = QStringLiteral("12, avenue du Commerce, Gombe, Kinshasa");
    in.invoiceSettings.phone = QStringLiteral("+243 81 000 00 00");
    // The clock times are written as minutes, hours times 60: 8 * 60 + 12 is 492, which is 12 past
    // 8 * 60, in step with the separate 12.
    in.presence = activity::LignePresenceRapport{true, true, false, 8 * 60 + 12, 17 * 60, 12, 8 * 60, 20};
    in.indicators = models::TargetIndicator::defaults();
    for (const auto& indicator : in.indicators) {
        in.targets.jour = in.targets.jour.withValue(indicator.id, 4);
        in.targets.mois = in.targets.mois.withValue(indicator.id, 80);
    }
    models::SalesResult result;
    // Counts are keyed by measureKey(), whereas the targets above are keyed by the indicator's id.
    for (const auto& indicator : in.indicators)
        result.counts.insert(indicator.measureKey(), 57);
    result.encaisse = {{QStringLiteral("USD"), 45210.5}, {QStringLiteral("CDF"), 1250000}};
    in.periodResult = result;
    for (const auto period : models::kTargetPeriods)
        in.results.insert(period, result);
    in.joursOuvrables = models::JoursOuvrables{64, 64, {}};
    models::DecompteCommercial d;
    // The figures agree by hand: 64 days at 2000 make the 128000 ceiling, the 12 commission lines
    // of 75 make 900, and d.du repeats both totals by currency. Change them together.
    d.transportTotal = 120000;
    d.transportPlafond = 128000;
    d.transportMontantJour = 2000;
    d.jours = 64;
    d.commissionTotal = 900;
    for (int i = 0; i < 12; ++i)
        d.commissionDetail.append({75, QStringLiteral("Kit solaire %1").arg(i), 3});
    d.du.insert(QStringLiteral("CDF"), 120000);
    d.du.insert(QStringLiteral("USD"), 900);
    in.decompte = d;
    models::PerformanceCommercial perf;
    perf.ventes = 180;
    perf.taux = 92;
    perf.phrase = QStringLiteral("Au-dessus de la moyenne de l'équipe — en progression");
    in.performances = {{QStringLiteral("Trimestre"), perf}, {QStringLiteral("Semestre"), perf},
                       {QStringLiteral("Année"), perf}};

    const QStringList devises{QStringLiteral("USD"), QStringLiteral("CDF"), QStringLiteral("EUR")};
    for (int i = 0; i < 2000; ++i) {
        models::FieldOperation op;
        op.kind = models::OperationKind::sale;
        for (int l = 0; l < 2; ++l) {
            models::OperationLine line;
            // Products run in sequence and wrap at 300: i = 149 gives 298 and 299, i = 150 starts
            // again at 0. The 4000 lines thus repeat each product 13 or 14 times. Name, currency
            // and price depend on the product alone, so its repeats agree.
            const int product = (i * 2 + l) % 300;
            line.productId = QStringLiteral("prod-%1").arg(product);
            line.name = QStringLiteral("Produit solaire « gamme %1 » n° %2").arg(product % 7).arg(product);
            line.devise = devises.at(product % 3);
            line.pv = 10.5 + product;
            line.qte = 1 + l;
            op.lines << line;
        }
        in.operations << op;
    }
    // Ids 200 to 299 were also sold above, while 300 to 399 exist only in stock, which brings the
    // distinct products to 400. Some quantities are zero, such as 207 % 9.
    for (int p = 200; p < 400; ++p) {
        in.stock.insert(QStringLiteral("prod-%1").arg(p), p % 9);
        in.stockNames.insert(QStringLiteral("prod-%1").arg(p), QStringLiteral("Article en dépôt n° %1").arg(p));
    }
    in.withInterventions = true;
    for (int i = 0; i < 900; ++i) {
        models::Intervention it;
        // One intervention in five has no client name, leaving only its phone to identify it.
        it.clientName = i % 5 == 0 ? QString() : QStringLiteral("Client Mukendi %1").arg(i);
        it.phone = QStringLiteral("2438100%1").arg(i, 5, 10, QLatin1Char('0'));
        it.mode = i % 3 == 0 ? QStringLiteral("distance") : QStringLiteral("sur_place");
        it.description = QStringLiteral("Installation et réglage du kit, type %1").arg(i % 25);
        // Steps of 8000 s put the last one, i = 899, about 83 days after the start, still inside
        // the 90-day period. A larger count or step could run past its end.
        it.at = in.from.addSecs(i * 8000);
        in.interventions << it;
    }
    for (int i = 0; i < 700; ++i) {
        models::Contract c;
        c.number = QStringLiteral("CT-2025-%1").arg(i, 4, 10, QLatin1Char('0'));
        c.clientName = QStringLiteral("Client Ilunga %1").arg(i);
        c.templateName = QStringLiteral("Location-vente kit 12 mois");
        c.createdAt = in.from.addSecs(i * 10000);
        // Even contracts are signed two days after creation, the last on 24 March, within the
        // period. Odd ones keep the default status and no signing date.
        if (i % 2 == 0) {
            c.status = models::Contract::kSigned;
            c.signedAt = c.createdAt.addDays(2);
        }
        in.contracts << c;
    }
    in.ctGenerated = 2400;
    in.ctSigned = 1300;
    in.cityName = QStringLiteral("Gombe");
    in.cityGenerated = 9000;
    in.citySigned = 5100;
    models::CityAdReport ad;
    ad.city = QStringLiteral("Gombe");
    ad.messagesIn = 18000;
    ad.callsIn = 900;
    ad.callsAnswered = 700;
    ad.responseAvgSec = 3570;
    ad.responseMedianSec = 420;
    ad.product.productId = QStringLiteral("prod-1");
    ad.product.productName = QStringLiteral("Kit solaire");
    ad.product.sales = 140;
    in.adReport = ad;
    in.withDemos = true;
    in.relation = activity::RelationRapport{};
    activity::CreancesRapport debts;
    debts.du = {{QStringLiteral("USD"), 52000}, {QStringLiteral("CDF"), 3400000}};
    debts.paye = {{QStringLiteral("USD"), 21000}};
    // What remains is due minus paid per currency: 52000 - 21000 = 31000 in USD. CDF has no
    // payment entry, so its whole amount remains.
    debts.reste = {{QStringLiteral("USD"), 31000}, {QStringLiteral("CDF"), 3400000}};
    debts.clients = 140;
    in.debts = debts;
    return in;
}

// The input is taken by value so that the coroutine owns it, then moved into the job: the pool
// thread never reads the caller's object.
QCoro::Task<QByteArray> activityBenchBuild(activity::ActivityReportInput input)
{
    auto work = [input = std::move(input)] { return activity::ActivityReportPdf::build(input); };
    QCoro::Task<QByteArray> built = inBackground(std::move(work));
    co_return co_await std::move(built);
}

void BM_ActivityReportQuarter(benchmark::State& state)
{
    // Made once, outside the loop, so that generating the data is not timed; passing it to each
    // build still copies it under the timer.
    const activity::ActivityReportInput input = activityBenchInput();
    QByteArray pdf;
    double totalMs = 0;
    const bench::UiAwakeTime ui;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // waitFor runs a nested event loop until the task ends, so the UI thread keeps handling
        // events during the build.
        pdf = QCoro::waitFor(activityBenchBuild(input));
        totalMs += double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(pdf);
    }
    // Pages are counted after the loop, on the last PDF, to keep the count out of the timings.
    state.counters["pages"] = bench::pdfPageCount(pdf);
    state.counters["build_ms"] = totalMs / double(state.iterations());
    state.counters["ui_ms"] = ui.ms() / double(state.iterations());
}
BENCHMARK(BM_ActivityReportQuarter)->Unit(benchmark::kMillisecond);

} // namespace
