#include "cash/data/cash_live_entries.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace zerya::data {

namespace {

// A long period's documents are read in slices of whole chunks by the
// reading thread and as many of the pool's threads as are free then: a busy
// day's first value costs its reading shared among them.
constexpr qsizetype kCashReadSlice = 2 * CashEntryList::kChunk;

struct CashReadSlices {
    struct Part {
        QList<QList<models::CashEntry>> chunks;
        CashTotals totals;
        std::exception_ptr error;
    };

    explicit CashReadSlices(const QList<cloud::DocumentSnapshot>& all)
        : docs(all), count((all.size() + kCashReadSlice - 1) / kCashReadSlice), parts(size_t(count)), left(count)
    {
    }

    // Takes slices until none is left; a slice taken is read to its end, so
    // the reader waits only for threads already at work.
    void work()
    {
        for (qsizetype s = next.fetch_add(1); s < count; s = next.fetch_add(1)) {
            read(s, parts[size_t(s)]);
            const std::lock_guard lock(mutex);
            if (--left == 0)
                finished.notify_all();
        }
    }

    void read(qsizetype slice, Part& into) const
    {
        try {
            const qsizetype end = std::min(docs.size(), (slice + 1) * kCashReadSlice);
            for (qsizetype from = slice * kCashReadSlice; from < end; from += CashEntryList::kChunk) {
                const qsizetype to = std::min(end, from + CashEntryList::kChunk);
                QList<models::CashEntry> chunk;
                chunk.reserve(to - from);
                for (qsizetype i = from; i < to; ++i) {
                    const cloud::DocumentSnapshot& doc = docs.at(i);
                    chunk << models::CashEntry::fromMap(doc.id, doc.data);
                    into.totals.add(chunk.last());
                }
                into.chunks << std::move(chunk);
            }
        } catch (...) {
            into.error = std::current_exception();
        }
    }

    void wait()
    {
        std::unique_lock lock(mutex);
        finished.wait(lock, [this] { return left == 0; });
    }

    const QList<cloud::DocumentSnapshot> docs;
    const qsizetype count;
    std::vector<Part> parts;
    std::atomic<qsizetype> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    qsizetype left;
};

} // namespace

CashLiveEntries::Read CashLiveEntries::readWhole(const QList<cloud::DocumentSnapshot>& docs)
{
    const auto slices = std::make_shared<CashReadSlices>(docs);
    // Only threads free now: a helper queued behind other work would be
    // waited for.
    for (qsizetype helpers = 1; helpers < slices->count; ++helpers)
        if (!QThreadPool::globalInstance()->tryStart([slices] { slices->work(); }))
            break;
    slices->work();
    slices->wait();
    Read read;
    QList<QList<models::CashEntry>> chunks;
    // The first malformed document in the query's order is the one reported.
    for (CashReadSlices::Part& part : slices->parts) {
        if (part.error)
            std::rethrow_exception(part.error);
        chunks << std::move(part.chunks);
        read.totals.merge(part.totals);
    }
    read.entries = CashEntryList::fromChunks(std::move(chunks));
    return read;
}

void CashLiveEntries::apply(const cloud::QuerySnapshot& snap)
{
    if (!follow(snap))
        take(readWhole(snap.docs));
}

bool CashLiveEntries::follow(const cloud::QuerySnapshot& snap)
{
    if (!m_started)
        return false;
    m_steps.clear();
    try {
        if (applyChanges(snap))
            return true;
    } catch (...) {
        // Nothing moved, but the next value's changes start from this one.
        m_started = false;
        throw;
    }
    // Half applied: nothing kept holds until the snapshot is read whole.
    m_started = false;
    m_steps.clear();
    return false;
}

void CashLiveEntries::take(Read read)
{
    m_entries = std::move(read.entries);
    m_totals = std::move(read.totals);
    m_steps.clear();
    m_started = true;
}

bool CashLiveEntries::applyChanges(const cloud::QuerySnapshot& snap)
{
    // Parsed first: a malformed document throws before anything moved.
    struct Placed {
        qsizetype at;
        models::CashEntry entry;
    };
    QList<Placed> placed;
    for (const cloud::DocumentChange& c : snap.docChanges) {
        if (c.type != cloud::DocumentChangeType::Removed)
            placed << Placed{c.newIndex, models::CashEntry::fromMap(c.doc.id, c.doc.data)};
    }
    // Every changed entry leaves first; those that stay keep their order,
    // as the query sorts them by what did not change. The store counts its
    // old positions past moves it does not report: an entry is looked for
    // where it said, else by its identifier.
    for (const cloud::DocumentChange& c : snap.docChanges) {
        if (c.type == cloud::DocumentChangeType::Added)
            continue;
        qsizetype at = c.oldIndex;
        if (at < 0 || at >= m_entries.size() || m_entries.at(at).id != c.doc.id)
            at = m_entries.indexOfId(c.doc.id);
        if (at < 0)
            return false;
        m_totals.remove(m_entries.at(at));
        m_entries.removeAt(at);
        m_steps << CashEntryStep{false, at, c.doc.id};
    }
    // Then each comes back at its place in the new documents, first place first.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.at < b.at; });
    for (const Placed& p : placed) {
        if (p.at < 0 || p.at > m_entries.size())
            return false;
        m_totals.add(p.entry);
        m_entries.insert(p.at, p.entry);
        m_steps << CashEntryStep{true, p.at, p.entry.id};
    }
    // The order checked where it moved, and at both ends: a full check
    // would cost the length of the period at each value.
    if (m_entries.size() != snap.docs.size())
        return false;
    const auto sameAt = [&](qsizetype i) {
        return i < 0 || i >= m_entries.size() || m_entries.at(i).id == snap.docs.at(i).id;
    };
    if (!sameAt(0) || !sameAt(m_entries.size() - 1))
        return false;
    for (const cloud::DocumentChange& c : snap.docChanges) {
        const qsizetype at = c.type == cloud::DocumentChangeType::Removed ? c.oldIndex : c.newIndex;
        if (!sameAt(at - 1) || !sameAt(at) || !sameAt(at + 1))
            return false;
    }
    return true;
}

} // namespace zerya::data
