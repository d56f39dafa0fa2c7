// Costs of the primitives every screen leans on: stream delivery, tolerant
// reading of documents, and the channel codec on a print-sized message.

#include "base/stream.h"
#include "common/models/field_operation.h"
#include "base/values.h"
#include "platform/channel/standard_codec.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

// Listeners are attached once, before the timed loop, so an iteration pays for adding and
// delivering values and not for subscribing.
void BM_StreamDelivery(benchmark::State& state)
{
    const int listeners = static_cast<int>(state.range(0));
    zerya::StreamController<int> controller;
    // Destroyed before the controller, being declared after it. The handlers write to a local of
    // this function, so the subscriptions must not outlive it.
    std::vector<zerya::Subscription> subs;
    qint64 received = 0;
    for (int i = 0; i < listeners; ++i)
        subs.push_back(controller.stream().listen([&](const int& v) { received += v; }));
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            controller.add(1);
        // Inside the timed loop, so that delivery queued on the event loop is counted with the
        // iteration that caused it.
        QCoreApplication::processEvents();
    }
    benchmark::DoNotOptimize(received);
    // Counts values added, not handler calls: with 8 listeners an iteration still reports 1000
    // items, though there are 8000 deliveries to make.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_StreamDelivery)->Arg(1)->Arg(8);

void BM_ReadDocument(benchmark::State& state)
{
    // Built once, outside the timing. The totals mix a double and an int on purpose of coverage,
    // so the amounts reader meets both number types.
    const QVariantMap doc{
        {"name", "Awa Diallo"},
        {"unread", 3},
        {"lastMessageAt", QDateTime::currentDateTimeUtc()},
        {"totals", QVariantMap{{"USD", 120.5}, {"CDF", 300000}}},
        {"tags", QVariantList{"vip", "relance"}},
        {"aiMuted", true},
    };
    for (auto _ : state) {
        namespace v = zerya::values;
        // Each result goes through DoNotOptimize so the compiler cannot drop a read whose value is
        // unused.
        benchmark::DoNotOptimize(v::text(doc, "name"));
        benchmark::DoNotOptimize(v::integer(doc, "unread"));
        benchmark::DoNotOptimize(v::date(doc, "lastMessageAt"));
        benchmark::DoNotOptimize(v::amounts(doc, "totals"));
        benchmark::DoNotOptimize(v::stringList(doc, "tags"));
        benchmark::DoNotOptimize(v::flag(doc, "aiMuted"));
    }
}
BENCHMARK(BM_ReadDocument);

// A sale of three lines as the server's books and the reports read it, by the
// hundred thousand.
void BM_ReadOperation(benchmark::State& state)
{
    // Prices and quantities rise with the line: 10 x 1, 11 x 2 and 12 x 3, a sale of 68 USD.
    QVariantList lines;
    for (int l = 0; l < 3; ++l)
        lines << QVariantMap{{"name", QStringLiteral("Article %1").arg(l)},
                             {"pa", 4.0 + l},
                             {"pv", 10.0 + l},
                             {"qte", 1 + l},
                             {"devise", "USD"}};
    const QVariantMap op{{"kind", "sale"}, {"city", "Goma"}, {"lines", lines},
                         {"createdAt", QDateTime::currentDateTimeUtc()}};
    for (auto _ : state)
        benchmark::DoNotOptimize(zerya::models::FieldOperation::fromMap(QStringLiteral("o1"), op));
}
BENCHMARK(BM_ReadOperation);

void BM_CodecPrintCall(benchmark::State& state)
{
    const QByteArray pdf(static_cast<qsizetype>(state.range(0)), 'x');
    // The byte array is implicitly shared, so the map refers to the same payload without copying
    // it.
    const zerya::channel::MethodCall call{"printPdf", QVariantMap{{"bytes", pdf}, {"jobName", "Facture"}}};
    for (auto _ : state) {
        const QByteArray bytes = zerya::channel::codec::encodeMethodCall(call);
        benchmark::DoNotOptimize(zerya::channel::codec::decodeMethodCall(bytes));
    }
    // The payload is counted once per iteration, although it is both encoded and decoded.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CodecPrintCall)->Arg(64 << 10)->Arg(4 << 20);

} // namespace
