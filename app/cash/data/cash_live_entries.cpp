#include "cash/data/cash_live_entries.h"

#include <algorithm>

namespace zerya::data {

void CashLiveEntries::apply(const cloud::QuerySnapshot& snap)
{
    if (!m_started || !applyChanges(snap))
        rebuild(snap);
    m_started = true;
}

bool CashLiveEntries::applyChanges(const cloud::QuerySnapshot& snap)
{
    // Parsed first: a malformed document throws before anything moved.
    QList<models::CashEntry> parsed;
    for (const cloud::DocumentChange& c : snap.docChanges) {
        if (c.type != cloud::DocumentChangeType::Removed)
            parsed << models::CashEntry::fromMap(c.doc.id, c.doc.data);
    }
    qsizetype next = 0;
    bool ok = true;
    for (const cloud::DocumentChange& c : snap.docChanges) {
        if (c.type != cloud::DocumentChangeType::Added) {
            // The store counts its old positions past moves it does not
            // report: the entry is looked for where it said, else by its id.
            qsizetype at = c.oldIndex;
            if (at < 0 || at >= m_entries.size() || m_entries.at(at).id != c.doc.id) {
                const auto it = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                             [&c](const models::CashEntry& e) { return e.id == c.doc.id; });
                at = it == m_entries.cend() ? -1 : it - m_entries.cbegin();
            }
            if (at < 0) {
                ok = false;
                break;
            }
            m_totals.remove(m_entries.at(at));
            m_entries.removeAt(at);
        }
        if (c.type == cloud::DocumentChangeType::Removed)
            continue;
        if (c.newIndex < 0 || c.newIndex > m_entries.size()) {
            ok = false;
            break;
        }
        const models::CashEntry& entry = parsed.at(next++);
        m_totals.add(entry);
        m_entries.insert(c.newIndex, entry);
    }
    // The order of the documents, checked by their identifiers.
    ok = ok && m_entries.size() == snap.docs.size();
    for (qsizetype i = 0; ok && i < m_entries.size(); ++i)
        ok = m_entries.at(i).id == snap.docs.at(i).id;
    // Otherwise the caller reads the snapshot whole.
    return ok;
}

void CashLiveEntries::rebuild(const cloud::QuerySnapshot& snap)
{
    QList<models::CashEntry> entries;
    entries.reserve(snap.docs.size());
    CashTotals totals;
    for (const cloud::DocumentSnapshot& doc : snap.docs) {
        entries << models::CashEntry::fromMap(doc.id, doc.data);
        totals.add(entries.last());
    }
    m_entries = std::move(entries);
    m_totals = std::move(totals);
}

} // namespace zerya::data
