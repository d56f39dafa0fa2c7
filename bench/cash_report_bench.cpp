// The printed cash report over every branch: a busy month of 1 500 entries,
// then 10 000 and a year of 100 000 (the argument), in three currencies and
// several payment modes, with both summaries, built on the thread pool and
// followed by a progress as the cash book does. It prints the pages made
// (about 80 for 1 500: an entry's date and time take two lines in their
// 64-point column), the wall time per build from the request to the bytes
// and ui_cpu_ms, what the calling (UI) thread spent. Goal: 100 000 under
// 5 s, the UI thread free meanwhile. With ZERYA_BENCH_PDF_DIR set, each size's
// last PDF is written there (cash_report_<entries>.pdf) to compare renders.

#include "bench/thread_cpu.h"
#include "cash/services/cash_report_pdf.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPdfDocument>

#include <qcoro/qcorotask.h>

using namespace zerya;
using namespace zerya::cash;

namespace {

CashReportInput cashBenchInput(int count)
{
    const QStringList villes{QStringLiteral("Nord"), QStringLiteral("Sud"), QStringLiteral("Centre Ville"), QString()};
    const QStringList devises{QStringLiteral("USD"), QStringLiteral("CDF"), QStringLiteral("EUR")};
    const QStringList moyens{QStringLiteral("Cash"), QStringLiteral("Banque"), QStringLiteral("M-Pesa")};

    CashReportInput in;
    in.userName = QStringLiteral("Awa Diallo");
    in.perimetre = QStringLiteral("Toutes les succursales");
    in.start = QDate(2026, 1, 1);
    // A month for the smallest, a year beyond.
    const int days = count <= 1500 ? 30 : 365;
    in.end = QDateTime(QDate(2026, 1, 1).addDays(days), QTime(23, 59, 59));
    in.settings.companyName = QStringLiteral("Kivu Négoce");
    in.settings.address = QStringLiteral("12 avenue du Lac, Goma");
    in.allBranches = true;
    for (int i = 0; i < count; ++i) {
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
        e.at = QDateTime(QDate(2026, 1, 1).addDays(qint64(i) * days / count), QTime(8 + i % 10, i % 60));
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

void BM_CashReport(benchmark::State& state)
{
    CashReportInput input = cashBenchInput(int(state.range(0)));
    QByteArray pdf;
    double totalMs = 0;
    double uiMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = bench::threadCpuMs();
        input.progress = std::make_shared<documents::PdfBuildProgress>();
        QCoro::Task<QByteArray> task = CashReportPdf::buildInBackground(input);
        uiMs += bench::threadCpuMs() - cpu;
        pdf = QCoro::waitFor(std::move(task));
        totalMs += double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(pdf);
    }
    if (const QString dir = qEnvironmentVariable("ZERYA_BENCH_PDF_DIR"); !dir.isEmpty()) {
        QFile out(QDir(dir).filePath(QStringLiteral("cash_report_%1.pdf").arg(state.range(0))));
        if (out.open(QIODevice::WriteOnly))
            out.write(pdf);
    }
    QPdfDocument doc(nullptr);
    QByteArray copy = pdf;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    doc.load(&buffer);
    state.counters["pages"] = doc.pageCount();
    state.counters["build_ms"] = totalMs / double(state.iterations());
    state.counters["ui_cpu_ms"] = uiMs / double(state.iterations());
    state.counters["kB"] = double(pdf.size()) / 1024.0;
}
BENCHMARK(BM_CashReport)->Unit(benchmark::kMillisecond)->Arg(1500)->Iterations(3);
BENCHMARK(BM_CashReport)->Unit(benchmark::kMillisecond)->Arg(10000)->Iterations(1);
BENCHMARK(BM_CashReport)->Unit(benchmark::kMillisecond)->Arg(100000)->Iterations(1);

} // namespace
