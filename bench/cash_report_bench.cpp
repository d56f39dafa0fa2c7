// The printed cash report of a busy month over every branch: about 1 500
// entries in three currencies and several payment modes, with both
// summaries, built on the thread pool as the cash book does. It prints the
// pages made (about 80: an entry's date and time take two lines in their
// 64-point column) and the wall time per build. Goal: under 1 s.

#include "cash/services/cash_report_pdf.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QPdfDocument>

#include <qcoro/qcorotask.h>

using namespace zerya;
using namespace zerya::cash;

namespace {

CashReportInput cashBenchInput()
{
    const QStringList villes{QStringLiteral("Nord"), QStringLiteral("Sud"), QStringLiteral("Centre Ville"), QString()};
    const QStringList devises{QStringLiteral("USD"), QStringLiteral("CDF"), QStringLiteral("EUR")};
    const QStringList moyens{QStringLiteral("Cash"), QStringLiteral("Banque"), QStringLiteral("M-Pesa")};

    CashReportInput in;
    in.userName = QStringLiteral("Awa Diallo");
    in.perimetre = QStringLiteral("Toutes les succursales");
    in.start = QDate(2026, 1, 1);
    in.end = QDateTime(QDate(2026, 1, 31), QTime(23, 59, 59));
    in.settings.companyName = QStringLiteral("Kivu Négoce");
    in.settings.address = QStringLiteral("12 avenue du Lac, Goma");
    in.allBranches = true;
    for (int i = 0; i < 1500; ++i) {
        models::CashEntry e;
        e.city = villes.at(i % villes.size());
        e.label = QStringLiteral("Vente comptoir n°%1 — lot %2").arg(i).arg(i % 17);
        e.beneficiary = QStringLiteral("Client %1").arg(i % 90);
        e.pieceNumber = QStringLiteral("P-%1").arg(i, 5, 10, QLatin1Char('0'));
        e.mode = i % 5 == 0 ? 2 : (i % 7 == 0 ? 3 : 1);
        e.modeLabel = moyens.at(e.mode - 1);
        const QString devise = devises.at(i % 3);
        if (i % 4 == 3) {
            e.amountOut = 15.75 * (i % 40 + 1);
            e.deviseOut = devise;
        } else {
            e.amountIn = 120.5 * (i % 50 + 1);
            e.deviseIn = devise;
        }
        if (i % 97 == 0) { // an exchange moves two currencies
            e.amountOut = 100;
            e.deviseOut = devises.at((i + 1) % 3);
        }
        e.at = QDateTime(QDate(2026, 1, 1 + i / 50), QTime(8 + i % 10, i % 60));
        in.lignes << e;
    }
    for (const QString& devise : devises) {
        in.soldes[devise] = {2500, 800};
        for (const QString& ville : villes)
            in.parVille[ville][devise] = {625, 200};
        in.split.entrees[devise][1] = 3000;
        in.split.sorties[devise][1] = 500;
        in.split.entrees[devise][2] = 800;
    }
    in.split.labels[2] = QStringLiteral("Banque");
    return in;
}

void BM_CashReport1500Entries(benchmark::State& state)
{
    const CashReportInput input = cashBenchInput();
    QByteArray pdf;
    double totalMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        pdf = QCoro::waitFor(CashReportPdf::buildInBackground(input));
        totalMs += double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(pdf);
    }
    QPdfDocument doc(nullptr);
    QByteArray copy = pdf;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    doc.load(&buffer);
    state.counters["pages"] = doc.pageCount();
    state.counters["build_ms"] = totalMs / double(state.iterations());
    state.counters["kB"] = double(pdf.size()) / 1024.0;
}
BENCHMARK(BM_CashReport1500Entries)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
