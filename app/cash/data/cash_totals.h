#pragma once

// The flows of the cash book kept in cents as entries come, change and go.

#include "common/models/cash_entry.h"

#include <QHash>
#include <QString>

#include <utility>

namespace zerya::data {

// The flows of a set of entries, kept in cents: always equal to
// models::cashFlows over the same entries (whatever their order), and knows
// which operation keys and which authors the entries carry.
class CashTotals {
public:
    void add(const models::CashEntry& entry);
    // `entry` as it was added.
    void remove(const models::CashEntry& entry);
    // As if every entry added to `other` had been added here too.
    void merge(const CashTotals& other);
    void clear() { *this = CashTotals(); }

    // Every author's flows, or only `byUid`'s when given.
    models::CashFlows flows(const QString& byUid = {}) const;
    // Whether an entry carries this operation key.
    bool booked(const QString& operationIu) const { return m_operations.contains(operationIu); }
    // The authors the entries name (a blank author left out).
    bool hasAuthor(const QString& byUid) const { return m_authors.contains(byUid); }
    qsizetype authorCount() const { return m_authors.size(); }
    bool operator==(const CashTotals&) const = default;

private:
    struct Side {
        qint64 cash = 0;
        qint64 other = 0;
        int count = 0; // entries behind it: none, and the currency has no key
        bool operator==(const Side&) const = default;
    };
    struct Flow {
        Side in;
        Side out;
        bool operator==(const Flow&) const = default;
        void add(const Flow& other)
        {
            for (auto [into, from] : {std::pair{&in, &other.in}, std::pair{&out, &other.out}}) {
                into->cash += from->cash;
                into->other += from->other;
                into->count += from->count;
            }
        }
    };
    void apply(const models::CashEntry& entry, int sign);

    QHash<QString, QHash<QString, Flow>> m_byAuthor; // byUid -> trimmed currency -> flows
    QHash<QString, int> m_operations;                // operation key -> entries carrying it
    QHash<QString, int> m_authors;                   // byUid -> entries it wrote
};

} // namespace zerya::data
