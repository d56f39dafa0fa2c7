#pragma once

// The live period of the cash book kept across its snapshots: only the
// entries that changed are read again, and the flows per currency, per
// author and drawer are kept in cents as entries come, change and go, so a
// value of a long period costs what changed rather than its length. The
// entries are shared by chunks: a value handed on is not copied when the
// next one comes.

#include "cash/data/cash_entry_list.h"
#include "cash/data/cash_totals.h"
#include "common/models/cash_entry.h"
#include "platform/cloud/document_store.h"

#include <QList>
#include <QString>

namespace zerya::data {

// Turns the snapshots of one live query into its entries, in query order,
// with their totals.
class CashLiveEntries {
public:
    // Throws as models::CashEntry::fromMap does on a malformed document.
    void apply(const cloud::QuerySnapshot& snap);
    const CashEntryList& entries() const { return m_entries; }
    const CashTotals& totals() const { return m_totals; }

private:
    // Applies the snapshot's changes; false when they do not lead to its
    // documents, the kept state then to be read again whole.
    bool applyChanges(const cloud::QuerySnapshot& snap);
    void rebuild(const cloud::QuerySnapshot& snap);

    CashEntryList m_entries;
    CashTotals m_totals;
    bool m_started = false;
};

} // namespace zerya::data
