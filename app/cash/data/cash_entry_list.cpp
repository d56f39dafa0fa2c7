/*
 * Holds a long list as chunks, with the position of each chunk's first entry kept beside them, so
 * that a position is found by binary search and a change rewrites one chunk. Reading by position
 * goes through locate; insert and removeAt alter a chunk, then the size, then have renumberFrom
 * set the starts right. Chunks, starts and size must agree again before a method returns, and no
 * chunk is left empty.
 */
#include "cash/data/cash_entry_list.h"

#include <algorithm>

namespace zerya::data {

namespace {

// Small enough that a change copies little, large enough that a copy of the
// list copies few handles.
constexpr qsizetype kCashEntryChunk = CashEntryList::kChunk;

} // namespace

CashEntryList::CashEntryList(const QList<models::CashEntry>& entries)
{
    for (qsizetype from = 0; from < entries.size(); from += kCashEntryChunk) {
        m_starts << from;
        m_chunks << entries.mid(from, kCashEntryChunk);
    }
    m_size = entries.size();
}

CashEntryList CashEntryList::fromChunks(QList<QList<models::CashEntry>> chunks)
{
    CashEntryList list;
    for (QList<models::CashEntry>& chunk : chunks) {
        if (chunk.isEmpty())
            continue;
        list.m_starts << list.m_size;
        list.m_size += chunk.size();
        list.m_chunks << std::move(chunk);
    }
    return list;
}

std::pair<qsizetype, qsizetype> CashEntryList::locate(qsizetype i) const
{
    Q_ASSERT(i >= 0 && i < m_size);
    // The last start not past i names the chunk: with starts 0, 256 and 512, position 256 gives
    // chunk 1, place 0.
    const auto it = std::upper_bound(m_starts.cbegin(), m_starts.cend(), i);
    const qsizetype chunk = (it - m_starts.cbegin()) - 1;
    return {chunk, i - m_starts.at(chunk)};
}

const models::CashEntry& CashEntryList::at(qsizetype i) const
{
    const auto [chunk, within] = locate(i);
    return m_chunks.at(chunk).at(within);
}

void CashEntryList::renumberFrom(qsizetype chunk)
{
    m_starts.resize(m_chunks.size());
    // The starts before this chunk must still be right: the first one renumbered is counted from
    // its predecessor.
    qsizetype start = chunk == 0 ? 0 : m_starts.at(chunk - 1) + m_chunks.at(chunk - 1).size();
    for (qsizetype c = chunk; c < m_chunks.size(); ++c) {
        m_starts[c] = start;
        start += m_chunks.at(c).size();
    }
}

void CashEntryList::insert(qsizetype i, const models::CashEntry& entry)
{
    Q_ASSERT(i >= 0 && i <= m_size);
    if (m_chunks.isEmpty()) {
        m_chunks << QList<models::CashEntry>{entry};
        m_starts << 0;
        m_size = 1;
        return;
    }
    // At the end of the list: into the last chunk.
    const auto [chunk, within] = i == m_size ? std::pair{m_chunks.size() - 1, m_chunks.last().size()} : locate(i);
    QList<models::CashEntry>& into = m_chunks[chunk];
    into.insert(within, entry);
    // The 513th entry splits the chunk into 256 and 257, which bounds what a later change copies.
    if (into.size() > 2 * kCashEntryChunk) {
        QList<models::CashEntry> tail = into.mid(kCashEntryChunk);
        into.resize(kCashEntryChunk);
        m_chunks.insert(chunk + 1, std::move(tail));
    }
    ++m_size;
    renumberFrom(chunk);
}

void CashEntryList::removeAt(qsizetype i)
{
    const auto [chunk, within] = locate(i);
    m_chunks[chunk].removeAt(within);
    if (m_chunks.at(chunk).isEmpty())
        m_chunks.removeAt(chunk);
    --m_size;
    // When the last chunk has just gone, the new last one is renumbered instead, and the resize
    // there drops the leftover start.
    if (!m_chunks.isEmpty())
        renumberFrom(std::min(chunk, m_chunks.size() - 1));
    else
        m_starts.clear();
}

qsizetype CashEntryList::indexOfId(const QString& id) const
{
    for (qsizetype c = 0; c < m_chunks.size(); ++c) {
        const QList<models::CashEntry>& chunk = m_chunks.at(c);
        for (qsizetype j = 0; j < chunk.size(); ++j)
            if (chunk.at(j).id == id)
                return m_starts.at(c) + j;
    }
    return -1;
}

QList<models::CashEntry> CashEntryList::toList() const
{
    QList<models::CashEntry> out;
    out.reserve(m_size);
    for (const QList<models::CashEntry>& chunk : m_chunks)
        out << chunk;
    return out;
}

bool CashEntryList::operator==(const CashEntryList& other) const
{
    // Sizes go first, as std::equal reads as many entries of other as this list has. The same
    // entries split differently are equal.
    return m_size == other.m_size && std::equal(begin(), end(), other.begin());
}

} // namespace zerya::data
