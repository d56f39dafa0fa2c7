#pragma once

// What the profit screen computes from a period's field operations and
// expense entries: per day and per currency the sales before tax, the cost
// of the goods sold, the charges, the investments (shown apart) and the
// discounts; the period's bounds, the screen's amount and date texts, and
// the rows the profit report document lists. No rounding but in the texts.

#include "base/ordered_map.h"
#include "common/models/cash_entry.h"
#include "common/models/field_operation.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace zerya::dashboard {

// One day and one currency of the profit report, in the day table's order.
struct LigneProfit {
    QDateTime date; // local, 00:00
    QString devise;
    double ventes = 0;
    double cout = 0;
    double charges = 0;
    double investissements = 0;
    double remises = 0;

    bool operator==(const LigneProfit&) const = default;
};

namespace profit {

enum class Periode { jour, semaine, mois, plage };
// "Aujourd'hui", "Semaine", "Mois", "Dates".
QString libelle(Periode periode);

using Montants = OrderedMap<QString, double>;

// One calendar day of the period; every map by currency code.
struct Jour {
    QDateTime date; // local, 00:00
    Montants ventes;
    Montants cout;
    Montants charges;
    Montants investissements;
    Montants remises;

    // Codes of ventes, then cout, charges and investissements, in order of first appearance.
    QStringList devises() const;
    // The same, in ascending text order.
    QStringList devisesTriees() const;
    double brut(const QString& devise) const;
    double net(const QString& devise) const;
};

// The same calendar day at 23:59:59, local time.
QDateTime finDe(const QDateTime& jour);
// The chosen period's first instant (local 00:00) and last (today, or the
// range's last day, at 23:59:59). The week starts on this week's Monday,
// counted in calendar days, so a change of summer time does not move it.
std::pair<QDateTime, QDateTime> bornes(Periode periode, const std::optional<std::pair<QDate, QDate>>& plage,
                                       const QDateTime& now);

// The days holding a record, newest first. Demos are skipped, and with a
// branch only the operations of exactly that branch count (the entries come
// filtered by their read); `natures` maps an expense category to
// "investissement" or "charge" (a missing one is a charge).
QList<Jour> agreger(const QList<models::FieldOperation>& operations, const QList<models::CashEntry>& depenses,
                    const QMap<QString, QString>& natures, const QString& succursale);

// Per currency in order of first appearance (newest day first), the sums of
// every day (their date meaningless).
OrderedMap<QString, Jour> totalParDevise(const QList<Jour>& jours);

// "5 janv. 2025".
QString dateFr(const QDateTime& moment);

// One row per day (in the given order) and currency (ascending).
QList<LigneProfit> lignes(const QList<Jour>& jours);

} // namespace profit
} // namespace zerya::dashboard
