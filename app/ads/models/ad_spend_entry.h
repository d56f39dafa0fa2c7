#pragma once

// What the spends sheet reads from its inputs and how it writes its spends:
// the amount typed, a period's days and last moment, the nature of an
// expense category, and the sums per currency.

#include "ads/models/ad_campaign.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace zerya::models {

// A period longer than this counts as this many days, plus one.
inline constexpr int kJoursPeriodeMax = 4000;

// The total paid as typed ("12,5" or "12.5"); none when it is not a
// positive amount.
std::optional<double> montantDepenseSaisi(QStringView texte);

// The last moment of a period ending on that day: 23:59:59, local time.
QDateTime finDePeriode(const QDate& jour);
// The days a period covers: the whole days from `du` to `au` (kept between
// 0 and kJoursPeriodeMax), plus one.
int joursDePeriode(const QDateTime& du, const QDateTime& au);
// The end when the period mode is chosen: 30 days from the start when the
// end is not after it, else unchanged.
QDateTime finEnPeriode(const QDateTime& debut, const QDateTime& fin);
// The end once a new start is picked in period mode: the start when the end
// is no longer after it, else unchanged.
QDateTime finApresDebut(const QDateTime& debut, const QDateTime& fin);

// The expense categories' natures keyed by name trimmed and in lower case.
QMap<QString, QString> naturesParNom(const QMap<QString, QString>& natures);
// The names as fetched, in plain character order.
QStringList postesTries(const QMap<QString, QString>& natures);
// `natures` keyed as naturesParNom gives them. A category without a nature
// (none chosen, or removed since) is a charge.
bool estInvestissement(const QString& categorie, const QMap<QString, QString>& natures);
// A category's entry in the choice: "Pub — investissement".
QString texteEntreePoste(const QString& nom, const QMap<QString, QString>& natures);

struct SommeDevise {
    QString devise;
    double montant = 0;
    bool operator==(const SommeDevise&) const = default;
};

// Summed in cents per currency, in the order each currency first occurs.
QList<SommeDevise> sommesParDevise(const QList<AdSpend>& spends);
// "900 CDF · 1 500,50 USD".
QString texteSommes(const QList<SommeDevise>& sommes);
// The day of a one-day spend, or "du 01/06/2026 au 30/06/2026 (30 j)",
// then " · " and the category when it has one.
QString sousTitreDepense(const AdSpend& spend);

} // namespace zerya::models
