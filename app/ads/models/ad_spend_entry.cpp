/*
 * Turns what is typed for an ad spend into values, and stored spends into text. Two chains matter:
 * naturesParNom normalises the keys that estInvestissement looks up, and texteEntreePoste relies
 * on that lookup; sommesParDevise yields the sums that texteSommes joins. The period functions fit
 * together, as an end moved by finEnPeriode counts as 30 days in joursDePeriode, whose result
 * sousTitreDepense shows.
 */
#include "ads/models/ad_spend_entry.h"

#include "common/models/centimes.h"
#include "common/models/date_texte.h"
#include "common/models/montant_saisi.h"
#include "common/models/montant_texte.h"

#include <algorithm>

namespace zerya::models {

namespace {

const QString kAdSpendEntryInvest = QStringLiteral("investissement");
const QString kAdSpendEntryCharge = QStringLiteral("charge");

} // namespace

std::optional<double> montantDepenseSaisi(QStringView texte)
{
    const MontantSaisi lu = lireMontantSaisi(texte.trimmed());
    // Unreadable input, an empty field, zero and negative amounts all give none; the negated
    // comparison refuses NaN as well.
    if (!lu.ok() || lu.vide || !(lu.valeur > 0))
        return std::nullopt;
    return lu.valeur;
}

QDateTime finDePeriode(const QDate& jour)
{
    return QDateTime(jour, QTime(23, 59, 59));
}

int joursDePeriode(const QDateTime& du, const QDateTime& au)
{
    // Counted on the calendar, so that a change of summer time does not
    // take a day away.
    const QDateTime a = du.toLocalTime();
    const QDateTime b = au.toLocalTime();
    qint64 jours = a.date().daysTo(b.date());
    // A last day that is not complete is taken off: from 1 June 10:00 to 3 June 09:00 the calendar
    // says 2, leaving 1 whole day and a result of 2.
    if (b.time() < a.time())
        --jours;
    // Clamped while still 64 bits wide, so the narrowing cannot overflow. An end before the start
    // counts as 1 day.
    return int(std::clamp<qint64>(jours, 0, kJoursPeriodeMax)) + 1;
}

QDateTime finEnPeriode(const QDateTime& debut, const QDateTime& fin)
{
    // An end equal to the start is replaced too. Adding 29 days gives 30, since the first day
    // counts.
    return fin > debut ? fin : debut.addDays(29);
}

QDateTime finApresDebut(const QDateTime& debut, const QDateTime& fin)
{
    return fin > debut ? fin : debut;
}

QMap<QString, QString> naturesParNom(const QMap<QString, QString>& natures)
{
    QMap<QString, QString> out;
    // Names that differ just in case or outer spaces share one key; the map is walked in key
    // order, so the last of them sets the nature.
    for (auto it = natures.cbegin(); it != natures.cend(); ++it)
        out.insert(it.key().trimmed().toLower(), it.value());
    return out;
}

QStringList postesTries(const QMap<QString, QString>& natures)
{
    QStringList noms = natures.keys();
    std::sort(noms.begin(), noms.end(), [](const QString& a, const QString& b) { return a < b; });
    return noms;
}

bool estInvestissement(const QString& categorie, const QMap<QString, QString>& natures)
{
    // An unknown category yields an empty string, which differs from the investment nature and so
    // reads as a charge.
    return natures.value(categorie.trimmed().toLower()) == kAdSpendEntryInvest;
}

QString texteEntreePoste(const QString& nom, const QMap<QString, QString>& natures)
{
    const QString nature = estInvestissement(nom, natures) ? kAdSpendEntryInvest : kAdSpendEntryCharge;
    return nom + QStringLiteral(" — ") + nature;
}

QList<SommeDevise> sommesParDevise(const QList<AdSpend>& spends)
{
    QStringList ordre;
    QMap<QString, Centimes> sommes;
    for (const AdSpend& s : spends) {
        // Tested before the addition, because operator[] creates the missing entry and the
        // currency would then never enter the order.
        if (!sommes.contains(s.devise))
            ordre << s.devise;
        sommes[s.devise] += Centimes::de(s.montant);
    }
    QList<SommeDevise> out;
    // The const view keeps the loop from detaching the list.
    for (const QString& devise : std::as_const(ordre))
        out << SommeDevise{devise, sommes.value(devise).montant()};
    return out;
}

QString texteSommes(const QList<SommeDevise>& sommes)
{
    QStringList parts;
    for (const SommeDevise& s : sommes)
        parts << montantTexte(s.montant, s.devise);
    return parts.join(QStringLiteral(" · "));
}

QString sousTitreDepense(const AdSpend& spend)
{
    QString texte;
    // A spend without an end is shown by its single day.
    if (spend.endAt) {
        texte = QStringLiteral("du %1 au %2 (%3 j)")
                    .arg(dateTexte(spend.at.toLocalTime()), dateTexte(spend.endAt->toLocalTime()))
                    .arg(joursDePeriode(spend.at, *spend.endAt));
    } else {
        texte = dateTexte(spend.at.toLocalTime());
    }
    const QString poste = spend.categorie.trimmed();
    if (!poste.isEmpty())
        texte += QStringLiteral(" · ") + poste;
    return texte;
}

} // namespace zerya::models
