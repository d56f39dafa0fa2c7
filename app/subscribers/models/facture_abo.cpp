#include "subscribers/models/facture_abo.h"
#include "common/models/date_texte.h"

#include <algorithm>
#include <cmath>

namespace zerya::models {

namespace {

const char* const kFactureAboMois[] = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                                       "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};

} // namespace

QString dateFacture(const QDate& d)
{
    return models::dateTexte(d);
}

QString nomPeriode(const QDate& date, Periodicite p)
{
    const QDate s = debutPeriode(date, p);
    switch (p) {
    case Periodicite::jour: return dateFacture(s);
    case Periodicite::semaine: return QStringLiteral("Semaine du ") + dateFacture(s);
    case Periodicite::mois:
        return QString::fromUtf8(kFactureAboMois[s.month() - 1]) + QLatin1Char(' ') + QString::number(s.year());
    case Periodicite::trimestre: {
        const int t = (s.month() - 1) / 3 + 1;
        return QString::number(t) + (t == 1 ? QStringLiteral("er") : QStringLiteral("e")) +
               QStringLiteral(" trimestre ") + QString::number(s.year());
    }
    }
    return {};
}

QString numeroFacture(const Abonne& a, const QDate& date, Periodicite p)
{
    const QString k = clePeriode(date, p).remove(QLatin1Char('-'));
    // Every digit: two identifiers that end alike must not share a number.
    QString t;
    for (QChar c : a.id) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            t += c;
    }
    if (t.size() < 4)
        t = t.rightJustified(4, QLatin1Char('0'));
    return QStringLiteral("ABO-") + k + QLatin1Char('-') + t;
}

FactureAbo composerFacture(const Abonne& a, const EtatAbonne& etat, const std::optional<FormuleAbo>& formule,
                           const QDateTime& now, const QList<Prestation>& prestations)
{
    const Periodicite p = formule ? formule->periodicite : Periodicite::mois;
    const ModeAbo mode = formule ? formule->mode : ModeAbo::fixe;
    const QDate today = now.toLocalTime().date();

    FactureAbo f;
    if (mode == ModeAbo::fixe) {
        if (a.reportInitial > 0.009)
            f.lignes << LigneFacture{QStringLiteral("Report de solde antérieur"), 1, a.reportInitial,
                                     QStringLiteral("Dû avant l'entrée dans le suivi")};
        const double m = formule ? formule->montantFixe : 0;
        const QDate debut = a.debut.isValid() ? a.debut.toLocalTime().date() : today;
        const int c = nbPeriodes(debut, today, p);
        int i0 = c;
        if (m > 0) {
            const double payees = std::floor((a.totalPaye - a.reportInitial) / m + 1e-9);
            i0 = int(std::clamp(payees, 0.0, double(c)));
        }
        const QString libelle = (formule && !formule->nom.isEmpty()) ? formule->nom : QStringLiteral("Abonnement");
        for (int i = i0; i < c; ++i)
            f.lignes << LigneFacture{libelle, 1, m, nomPeriode(avancerPeriodes(debut, p, i), p)};
    } else {
        double s = 0;
        for (const Prestation& pr : prestations)
            s += pr.montant();
        if (etat.du - s > 0.009)
            f.lignes << LigneFacture{QStringLiteral("Solde antérieur"), 1, etat.du - s,
                                     QStringLiteral("Prestations et reports des périodes précédentes")};
        for (const Prestation& pr : prestations)
            f.lignes << LigneFacture{pr.nom.isEmpty() ? QStringLiteral("Prestation") : pr.nom, pr.qte, pr.prixUnitaire,
                                     dateFacture(pr.at.toLocalTime().date())};
    }

    for (const LigneFacture& l : std::as_const(f.lignes))
        f.total += l.montant();
    f.netAPayer = etat.solde > 0 ? std::min(etat.solde, f.total) : 0.0;
    f.netAPayer = std::max(f.netAPayer, 0.0);
    f.dejaRegle = f.total - f.netAPayer;
    if (f.dejaRegle < 0.009)
        f.dejaRegle = 0;
    f.numero = numeroFacture(a, today, p);
    f.periode = nomPeriode(today, p);
    f.devise = etat.devise;
    f.echeance = etat.echeance;
    f.date = today;
    return f;
}

} // namespace zerya::models
