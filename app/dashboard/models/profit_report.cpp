/*
 * Groups sales and expenses into local calendar days, with amounts kept apart by currency. agreger
 * builds the days, newest first; totalParDevise and lignes then read that list, the first summing
 * it per currency and the second flattening it into rows. Both take their currencies from Jour,
 * whose maps hold only the currencies recorded, so a missing code reads as 0. bornes works out the
 * period separately, and agreger does not check dates against it: its inputs must already be
 * limited to the period.
 */
#include "dashboard/models/profit_report.h"

#include "common/models/date_texte.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace zerya::dashboard::profit {

namespace {

QDateTime profitMinuit(const QDate& jour)
{
    return QDateTime(jour, QTime(0, 0));
}

// Copies only a currency that is present, so the total's maps do not gain zero entries for
// categories without a record.
void profitAjouter(Montants& into, const Montants& add, const QString& devise)
{
    if (add.contains(devise))
        into[devise] += add.value(devise);
}

} // namespace

QString libelle(Periode periode)
{
    switch (periode) {
    case Periode::jour:
        return QStringLiteral("Aujourd'hui");
    case Periode::semaine:
        return QStringLiteral("Semaine");
    case Periode::mois:
        return QStringLiteral("Mois");
    case Periode::plage:
        break;
    }
    return QStringLiteral("Dates");
}

// Discounts are not looked at: agreger records one only beside a sales entry in the same currency,
// so its code is already found in `ventes`.
QStringList Jour::devises() const
{
    QStringList out;
    for (const Montants* m : {&ventes, &cout, &charges, &investissements})
        for (const QString& d : m->keys())
            if (!out.contains(d))
                out << d;
    return out;
}

QStringList Jour::devisesTriees() const
{
    QStringList out = devises();
    std::sort(out.begin(), out.end());
    return out;
}

double Jour::brut(const QString& devise) const
{
    return ventes.value(devise, 0) - cout.value(devise, 0);
}

// Investments are left out: sales 100, cost 60, charges 15 and investments 40 give a net of 25.
double Jour::net(const QString& devise) const
{
    return brut(devise) - charges.value(devise, 0);
}

QDateTime finDe(const QDateTime& jour)
{
    return QDateTime(jour.toLocalTime().date(), QTime(23, 59, 59));
}

std::pair<QDateTime, QDateTime> bornes(Periode periode, const std::optional<std::pair<QDate, QDate>>& plage,
                                       const QDateTime& now)
{
    const QDate today = now.toLocalTime().date();
    const QDateTime fin = QDateTime(today, QTime(23, 59, 59));
    switch (periode) {
    case Periode::jour:
        return {profitMinuit(today), fin};
    // dayOfWeek runs from 1 on Monday to 7 on Sunday, so a Thursday goes back 3 days, a Sunday 6
    // and a Monday none.
    case Periode::semaine:
        // Calendar days: 24-hour steps would land at 23:00 or 01:00 across a change of summer time.
        return {profitMinuit(today.addDays(1 - today.dayOfWeek())), fin};
    case Periode::mois:
        return {profitMinuit(QDate(today.year(), today.month(), 1)), fin};
    case Periode::plage:
        break;
    }
    // A date range chosen without dates falls back to today.
    if (!plage)
        return {profitMinuit(today), fin};
    return {profitMinuit(plage->first), QDateTime(plage->second, QTime(23, 59, 59))};
}

QList<Jour> agreger(const QList<models::FieldOperation>& operations, const QList<models::CashEntry>& depenses,
                    const QMap<QString, QString>& natures, const QString& succursale)
{
    QMap<QDate, Jour> parJour;
    // Finds or creates the day of an instant. Call it only after the filters: a skipped record
    // must not leave an empty day in the result.
    const auto jourDe = [&parJour](const QDateTime& at) -> Jour& {
        const QDate day = at.toLocalTime().date();
        auto it = parJour.find(day);
        if (it == parJour.end()) {
            it = parJour.insert(day, Jour());
            it->date = profitMinuit(day);
        }
        return *it;
    };
    for (const models::FieldOperation& op : operations) {
        if (op.kind == models::OperationKind::demo)
            continue;
        if (!succursale.isEmpty() && op.city != succursale)
            continue;
        Jour& j = jourDe(op.createdAt);
        // The stored per-currency totals take precedence for sales; line prices serve only when
        // there are none. The cost comes from the lines in both cases, so 3 pieces with `pa` 6
        // cost 18 whichever way the sales were found.
        if (!op.totalsDetail.isEmpty()) {
            for (const QString& d : op.totalsDetail.keys()) {
                const models::TotauxDevise t = op.totalsDetail.value(d);
                j.ventes[d] += t.ht;
                if (t.remise > 0)
                    j.remises[d] += t.remise;
            }
        } else {
            for (const models::OperationLine& l : op.lines)
                j.ventes[l.devise] += l.pv * double(l.qte);
        }
        for (const models::OperationLine& l : op.lines)
            j.cout[l.devise] += l.pa * double(l.qte);
    }
    for (const models::CashEntry& e : depenses) {
        if (!(e.amountOut > 0))
            continue;
        const QString devise = e.deviseOut.isEmpty() ? QStringLiteral("USD") : e.deviseOut;
        Jour& j = jourDe(e.at);
        // The category is trimmed but its case is kept, so it must match the key in `natures`
        // exactly; a category not found there counts as a charge.
        if (natures.value(e.category.trimmed(), QStringLiteral("charge")) == QStringLiteral("investissement"))
            j.investissements[devise] += e.amountOut;
        else
            j.charges[devise] += e.amountOut;
    }
    QList<Jour> out;
    out.reserve(parJour.size());
    // QMap keeps its dates ascending, so walking back from the end gives the newest day first.
    // Each Jour is moved out, leaving parJour of no further use.
    for (auto it = parJour.end(); it != parJour.begin();) {
        --it;
        out << std::move(*it);
    }
    return out;
}

// The Jour stored under a code holds amounts in that currency alone, so its brut and net should be
// asked for the same code.
OrderedMap<QString, Jour> totalParDevise(const QList<Jour>& jours)
{
    OrderedMap<QString, Jour> out;
    for (const Jour& j : jours) {
        for (const QString& d : j.devises()) {
            Jour& t = out[d];
            profitAjouter(t.ventes, j.ventes, d);
            profitAjouter(t.cout, j.cout, d);
            profitAjouter(t.charges, j.charges, d);
            profitAjouter(t.investissements, j.investissements, d);
            profitAjouter(t.remises, j.remises, d);
        }
    }
    return out;
}

QString dateFr(const QDateTime& moment)
{
    return models::jourLongTexte(moment.toLocalTime().date());
}

// A category without the currency gives 0 in the row, so a day with only charges still has its
// line.
QList<LigneProfit> lignes(const QList<Jour>& jours)
{
    QList<LigneProfit> out;
    for (const Jour& j : jours)
        for (const QString& d : j.devisesTriees())
            out << LigneProfit{j.date,
                               d,
                               j.ventes.value(d, 0),
                               j.cout.value(d, 0),
                               j.charges.value(d, 0),
                               j.investissements.value(d, 0),
                               j.remises.value(d, 0)};
    return out;
}

} // namespace zerya::dashboard::profit
