// The cash book's balances as its screen recomputes them on the UI thread at
// each live value: 3 000 recorded entries read from their documents, 200
// sales still queued on the device merged in by their keys, then the flows
// per currency and drawer. Goal: under 16 ms, one frame.

#include "common/models/argent_en_file.h"
#include "common/models/cash_entry.h"
#include "sync/argent_en_file.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QVariantMap>

namespace {

using namespace zerya;

constexpr int kEntries = 3000;
constexpr int kQueued = 200;

QList<QVariantMap> entryDocuments()
{
    const QStringList devises = {QStringLiteral("USD"), QStringLiteral("CDF"), QStringLiteral("EUR")};
    const QDateTime start(QDate(2026, 12, 1), QTime(8, 0));
    QList<QVariantMap> docs;
    docs.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        const bool in = i % 3 != 0;
        QVariantMap d{
            {QStringLiteral("kind"), in ? QStringLiteral("vente") : QStringLiteral("depense")},
            {QStringLiteral("city"), i % 2 ? QStringLiteral("Nord") : QStringLiteral("Centre")},
            {QStringLiteral("label"), QStringLiteral("Ligne %1").arg(i)},
            {QStringLiteral("mode"), i % 4 == 0 ? 3 : 1},
            {QStringLiteral("modeLabel"), i % 4 == 0 ? QStringLiteral("Carte") : QStringLiteral("Cash")},
            {QStringLiteral("byUid"), QStringLiteral("u%1").arg(i % 7)},
            {QStringLiteral("byName"), QStringLiteral("Agent %1").arg(i % 7)},
            {QStringLiteral("at"), start.addSecs(i * 60)},
        };
        const QString devise = devises.at(i % devises.size());
        d.insert(in ? QStringLiteral("amountIn") : QStringLiteral("amountOut"), 10.0 + i % 97);
        d.insert(in ? QStringLiteral("deviseIn") : QStringLiteral("deviseOut"), devise);
        // Half of the queued sales have already reached the cloud.
        if (in && i < kQueued)
            d.insert(QStringLiteral("operationIu"), QStringLiteral("iu-%1").arg(i * 2));
        docs << d;
    }
    return docs;
}

QList<models::ArgentEnFile> queuedSales()
{
    QList<models::ArgentEnFile> out;
    const QDateTime at(QDate(2026, 12, 3), QTime(9, 0));
    for (int i = 0; i < kQueued; ++i) {
        models::ArgentEnFile q;
        q.localId = QStringLiteral("q%1").arg(i);
        q.kind = QStringLiteral("register_operation");
        q.uniqueKey = QStringLiteral("iu-%1").arg(i);
        q.amount = 25;
        q.devise = QStringLiteral("USD");
        q.modeLabel = QStringLiteral("Cash");
        q.at = at.addSecs(i * 30);
        q.status = QStringLiteral("pending");
        out << q;
    }
    return out;
}

void BM_CashBookBalances(benchmark::State& state)
{
    const QList<QVariantMap> docs = entryDocuments();
    const QList<models::ArgentEnFile> queued = queuedSales();
    for (auto _ : state) {
        QList<models::CashEntry> entries;
        entries.reserve(docs.size());
        for (int i = 0; i < docs.size(); ++i)
            entries << models::CashEntry::fromMap(QString::number(i), docs.at(i));
        const QList<models::CashEntry> lines = sync::journalAvecLaFile(entries, queued);
        const models::CashFlows flows = models::cashFlows(lines);
        benchmark::DoNotOptimize(flows.entrees.size() + flows.sorties.size());
    }
    state.SetItemsProcessed(state.iterations() * (kEntries + kQueued));
}
BENCHMARK(BM_CashBookBalances)->Unit(benchmark::kMillisecond);

} // namespace
