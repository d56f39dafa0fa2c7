/*
 * Keeps running sums of cash entries, so that one entry can be added or taken back without going
 * through the others again. Adding and removing share one routine and differ only by a sign;
 * counts kept beside the cents tell when a currency, an author or an operation key has no entry
 * left. Reading sums the wanted authors in cents and converts to amounts only at the end.
 */
#include "cash/data/cash_totals.h"

#include "common/models/centimes.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace zerya::data {

void CashTotals::apply(const models::CashEntry& entry, int sign)
{
    const auto side = [&](Side& into, double amount) {
        // The amount becomes whole cents before the sign is applied, so a removal subtracts
        // exactly what the addition put in and no rounding residue builds up.
        const qint64 cents = models::Centimes::de(amount).nombre() * sign;
        (entry.mode == 1 ? into.cash : into.other) += cents;
        into.count += sign;
    };
    // As models::cashFlows counts them: a positive amount under a named currency.
    const QString in = entry.deviseIn.trimmed();
    const QString out = entry.deviseOut.trimmed();
    const bool hasIn = entry.amountIn > 0 && !in.isEmpty();
    const bool hasOut = entry.amountOut > 0 && !out.isEmpty();
    if (hasIn || hasOut) {
        QHash<QString, Flow>& flows = m_byAuthor[entry.byUid];
        if (hasIn)
            side(flows[in].in, entry.amountIn);
        if (hasOut)
            side(flows[out].out, entry.amountOut);
        // Zero cents does not prove a currency unused, so the counts decide. Dropping emptied
        // currencies, then emptied authors, lets totals that gained and lost an entry compare
        // equal to totals that never held it.
        for (const QString& code : {in, out}) {
            const auto it = flows.find(code);
            if (it != flows.end() && it->in.count == 0 && it->out.count == 0)
                flows.erase(it);
        }
        if (flows.isEmpty())
            m_byAuthor.remove(entry.byUid);
    }
    // Counted even when the entry has no flow, so booked() still finds its operation key.
    for (auto [keys, key] : {std::pair{&m_operations, &entry.operationIu}, std::pair{&m_authors, &entry.byUid}}) {
        if (key->isEmpty())
            continue;
        int& count = (*keys)[*key];
        count += sign;
        if (count <= 0)
            keys->remove(*key);
    }
}

void CashTotals::add(const models::CashEntry& entry)
{
    apply(entry, 1);
}

void CashTotals::remove(const models::CashEntry& entry)
{
    apply(entry, -1);
}

void CashTotals::merge(const CashTotals& other)
{
    for (auto author = other.m_byAuthor.cbegin(); author != other.m_byAuthor.cend(); ++author) {
        QHash<QString, Flow>& flows = m_byAuthor[author.key()];
        for (auto it = author->cbegin(); it != author->cend(); ++it) {
            flows[it.key()].add(*it);
        }
    }
    for (auto [into, from] : {std::pair{&m_operations, &other.m_operations}, std::pair{&m_authors, &other.m_authors}})
        for (auto it = from->cbegin(); it != from->cend(); ++it)
            (*into)[it.key()] += it.value();
}

models::CashFlows CashTotals::flows(const QString& byUid) const
{
    QHash<QString, Flow> sum;
    for (auto author = m_byAuthor.cbegin(); author != m_byAuthor.cend(); ++author) {
        if (!byUid.isEmpty() && author.key() != byUid)
            continue;
        for (auto it = author->cbegin(); it != author->cend(); ++it) {
            sum[it.key()].add(*it);
        }
    }
    // QHash has no fixed order; sorting makes the currencies enter the result in the same order
    // each time.
    QStringList codes = sum.keys();
    std::sort(codes.begin(), codes.end());
    const auto balance = [](const Side& s) {
        return models::CashBalance{models::Centimes::brut(s.cash).montant(), models::Centimes::brut(s.other).montant()};
    };
    models::CashFlows out;
    for (const QString& code : codes) {
        const Flow& f = sum.value(code);
        if (f.in.count > 0)
            out.entrees[code] = balance(f.in);
        if (f.out.count > 0)
            out.sorties[code] = balance(f.out);
    }
    return out;
}

} // namespace zerya::data
