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
    // Documents read whole into entries and totals: on any thread, for a
    // long period is read on the thread pool.
    struct Read {
        CashEntryList entries;
        CashTotals totals;
    };
    // Throws as models::CashEntry::fromMap does on a malformed document.
    static Read readWhole(const QList<cloud::DocumentSnapshot>& docs);

    // Follows the snapshot's changes, or reads it whole when they do not
    // lead to its documents. Throws as readWhole does.
    void apply(const cloud::QuerySnapshot& snap);
    // Follows the snapshot's changes alone: false when nothing was kept yet
    // or they do not lead to its documents, the snapshot then to be read
    // whole (take). Throws, before anything moved, on a malformed document;
    // the next value is then to be read whole too.
    bool follow(const cloud::QuerySnapshot& snap);
    // The entries read whole replace the kept ones.
    void take(Read read);

    const CashEntryList& entries() const { return m_entries; }
    const CashTotals& totals() const { return m_totals; }
    // The steps of the last value followed; none after one read whole.
    const QList<CashEntryStep>& steps() const { return m_steps; }

private:
    bool applyChanges(const cloud::QuerySnapshot& snap);

    CashEntryList m_entries;
    CashTotals m_totals;
    QList<CashEntryStep> m_steps;
    bool m_started = false;
};

} // namespace zerya::data
