// The remote backend's device cache at workspace scale: 10 000 documents
// spread over collections of 300, one document read by path and one
// collection page read whole (goal: under 5 ms), from a file on disk.

#include "platform/cloud/remote/device_cache.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

using namespace zerya::cloud;
using namespace zerya::cloud::remote;

namespace {

// Measures a device cache filled with generated messages, through reads by path, reads of whole
// collections, and a fill followed by a garbage collection. The two read benchmarks share one
// filled cache, made on first use, and build their paths with the same helpers as the fill, so
// both sides must change together. The last benchmark fills a cache of its own.
constexpr int kCachedDocuments = 10'000;
constexpr int kPageSize = 300;

QString pageCollection(int page)
{
    return QStringLiteral("tenants/bench/chats/c%1/messages").arg(page, 3, 10, QLatin1Char('0'));
}

// Document 301 falls on page 1 at position 1, giving tenants/bench/chats/c001/messages/m0001.
QString cachedPath(int i)
{
    return QStringLiteral("%1/m%2").arg(pageCollection(i / kPageSize)).arg(i % kPageSize, 4, 10, QLatin1Char('0'));
}

struct FilledCache {
    // Declared before the cache so that it is destroyed after it: the cache goes before its folder
    // is removed.
    QTemporaryDir dir;
    std::unique_ptr<DeviceCache> cache;

    FilledCache()
    {
        cache = DeviceCache::open(dir.filePath(QStringLiteral("device.sqlite")));
        const QDateTime base(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
        QList<CachedDocument> batch;
        for (int i = 0; i < kCachedDocuments; ++i) {
            batch.append(CachedDocument{cachedPath(i), true,
                                        {{"text", QStringLiteral("Bonjour, voici le message numéro %1").arg(i)},
                                         {"from", QStringLiteral("client%1").arg(i % 40)},
                                         {"sentAt", base.addSecs(i * 17)},
                                         {"read", i % 3 == 0},
                                         {"attachments", QVariantList{}},
                                         {"meta", QVariantMap{{"channel", "whatsapp"}, {"retries", i % 2}}}},
                                        base.addSecs(i * 17), base.addSecs(i * 17 + 1)});
            if (batch.size() == 500) {
                cache->putDocuments(batch);
                batch.clear();
            }
        }
        // Writes what is left of an incomplete batch; with 10 000 documents in batches of 500, the
        // list is empty here.
        cache->putDocuments(batch);
    }
};

FilledCache& filledCache()
{
    // The library may run a benchmark function several times to settle its iteration count; the
    // static keeps the fill to one.
    static FilledCache filled;
    return filled;
}

void BM_CacheDocumentByPath(benchmark::State& state)
{
    DeviceCache& cache = *filledCache().cache;
    int i = 0;
    for (auto _ : state) {
        const auto doc = cache.document(cachedPath(i));
        benchmark::DoNotOptimize(doc->data.size());
        // 7919 shares no factor with 10 000, so the steps 0, 7919, 5838 and so on reach every
        // document before one repeats.
        i = (i + 7919) % kCachedDocuments;
    }
}
BENCHMARK(BM_CacheDocumentByPath)->Unit(benchmark::kMicrosecond);

void BM_CacheCollectionPage(benchmark::State& state)
{
    DeviceCache& cache = *filledCache().cache;
    int page = 0;
    for (auto _ : state) {
        const QList<CachedDocument> docs = cache.collection(pageCollection(page));
        benchmark::DoNotOptimize(docs.size());
        // The division gives 33, so pages 0 to 32 are read and the last one, with only 100
        // documents, is left out; the item count below relies on full pages.
        page = (page + 1) % (kCachedDocuments / kPageSize);
    }
    state.SetItemsProcessed(state.iterations() * kPageSize);
}
BENCHMARK(BM_CacheCollectionPage)->Unit(benchmark::kMillisecond);

void BM_CachePutAndCollect(benchmark::State& state)
{
    for (auto _ : state) {
        // Built inside the timed loop, so the time includes generating the documents and opening
        // and destroying the cache.
        FilledCache filled;
        filled.cache->collectGarbage();
    }
    state.SetItemsProcessed(state.iterations() * kCachedDocuments);
}
BENCHMARK(BM_CachePutAndCollect)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
