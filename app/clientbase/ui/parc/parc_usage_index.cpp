/*
 * Answers each build of the usage screen from arrays prepared once per snapshot. The constructor
 * lowers the search texts, turns dates into milliseconds and packs the tiers and state of each
 * file into 16 bits. calculer first brings those bits up to date, re-testing the files whose
 * change time has passed and redoing the subscriptions when the local date differs, then filters
 * and counts in one pass. The vectors share the file's position as index, so they must keep the
 * same size and order.
 */
#include "clientbase/ui/parc/parc_usage_index.h"
#include "common/models/nombre_texte.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zerya::ui {

using models::ParcFiche;
using models::ParcPalier;
using models::UsageEtat;

namespace {

constexpr qint64 kPuiJourMs = 86'400'000;
// Must be at least kParcPaliers, or the state would overlap the tier bits.
constexpr int kPuiEtatDecalage = 8;

qint64 puiArrondi(double valeur)
{
    return static_cast<qint64>(std::round(valeur)); // halves away from zero
}

// The first instant after now at which the whole-day count from `t` moves:
// counts are truncated toward zero, so they step at t + k days.
qint64 puiProchainPas(qint64 t, qint64 nowMs)
{
    const qint64 ecart = nowMs - t;
    // Division truncates toward zero. For a date 1.5 days ago it gives 1, and the result is t + 2
    // days, half a day from now. For a date 1.5 days ahead it gives -1, lowered to -2 below, and
    // the result is t - 1 day, again half a day from now.
    qint64 pas = ecart / kPuiJourMs;
    if (ecart % kPuiJourMs != 0 && ecart < 0)
        --pas; // floor
    // Exactly one day before t the truncated count is still -1 and becomes 0 one millisecond
    // later, whereas the formula below would answer t, a day too late.
    if (ecart < 0 && ecart % kPuiJourMs == 0)
        return nowMs + 1; // exactly on a step before the date: the next ms differs
    return t + (pas + 1) * kPuiJourMs;
}

} // namespace

// Zero-padded year-month-day texts sort in date order, so a plain string comparison is enough. An
// end date equal to today still counts; an empty one does not.
bool parcAJour(const QString& fin, const QString& aujourdhui)
{
    return !fin.isEmpty() && fin >= aujourdhui;
}

QString parcJour(const QDateTime& now)
{
    return now.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString parcQuand(const std::optional<QDateTime>& at)
{
    if (!at)
        return QStringLiteral("jamais");
    // A reading taken in UTC is shown at the user's own hour.
    const QDateTime local = at->toLocalTime();
    const auto deux = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return deux(local.date().day()) + QStringLiteral("/") + deux(local.date().month()) + QStringLiteral(" à ") +
           deux(local.time().hour()) + QStringLiteral("h") + deux(local.time().minute());
}

QString parcTaux(int actifs, int total)
{
    const double taux = total > 0 ? double(actifs) * 100.0 / double(total) : 0.0;
    return models::fixe(taux, 1);
}

// One out of 8 is 12.5, shown as 13. Each share is rounded alone, so three shares of one third
// give 33 + 33 + 33 = 99.
int parcPourcent(int part, int total)
{
    return total > 0 ? int(puiArrondi(double(part) * 100.0 / double(total))) : 0;
}

// 45 days gives 1.48 and so 1; 46 days gives 1.51 and so 2.
qint64 parcMois(qint64 jours)
{
    return puiArrondi(double(jours) / 30.44);
}

QString parcLibelleCampagne(const QString& palier, const ParcFiltres& filtres)
{
    QString libelle = QStringLiteral("Parc Dosra · ") + palier;
    if (filtres.compte == QLatin1String("oui"))
        libelle += QStringLiteral(" · avec compte Dosra");
    else if (filtres.compte == QLatin1String("non"))
        libelle += QStringLiteral(" · sans compte Dosra");
    if (!filtres.recherche.isEmpty())
        libelle += QStringLiteral(" · « ") + filtres.recherche + QStringLiteral(" »");
    return libelle;
}

ParcUsageIndex::ParcUsageIndex(std::shared_ptr<const models::ParcSnapshot> snapshot, const QDateTime& now)
    : m_snapshot(std::move(snapshot))
{
    // Without a snapshot the vectors stay empty, and calculer returns a zeroed view.
    if (!m_snapshot)
        return;
    const QList<ParcFiche>& fiches = m_snapshot->fiches;
    const int n = int(fiches.size());
    m_fiches.resize(n);
    m_bits.resize(n);
    m_prochain.resize(n);
    const QChar espace(u' ');
    for (int i = 0; i < n; ++i) {
        const ParcFiche& f = fiches[i];
        Prepare& p = m_fiches[i];
        p.recherche.reserve(f.nom.size() + f.phone.size() + f.email.size() + f.idm.size() + 3);
        // The spaces keep the end of one field from running into the next. A search that holds a
        // space can still match across two neighbouring fields.
        p.recherche.append(f.nom).append(espace).append(f.phone).append(espace).append(f.email).append(espace).append(f.idm);
        p.recherche = std::move(p.recherche).toLower();
        p.aVente = f.vente.has_value();
        p.aActivite = f.activite.has_value();
        p.aCreation = f.creation.has_value();
        if (p.aVente)
            p.vente = f.vente->toMSecsSinceEpoch();
        if (p.aActivite)
            p.activite = f.activite->toMSecsSinceEpoch();
        if (p.aCreation)
            p.creation = f.creation->toMSecsSinceEpoch();
        p.avecCompte = !f.idm.isEmpty();
        m_nbCompte += p.avecCompte ? 1 : 0;
    }
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // classer lowers this minimum and reads the prepared dates, so it starts at the maximum and
    // the loop below has to follow the one above.
    m_prochainMin = std::numeric_limits<qint64>::max();
    for (int i = 0; i < n; ++i)
        classer(i, now, nowMs);
    suivreJour(parcJour(now));
}

const models::ParcSnapshot& ParcUsageIndex::snapshot() const
{
    return m_snapshot ? *m_snapshot : models::ParcSnapshot::vide();
}

// Undoes the packing done by classer: 0x0105 >> 8 is state value 1. The position must be below
// taille().
UsageEtat ParcUsageIndex::etat(int i) const
{
    return UsageEtat(static_cast<UsageEtat::Valeur>(m_bits[i] >> kPuiEtatDecalage));
}

void ParcUsageIndex::classer(int i, const QDateTime& now, qint64 nowMs)
{
    // The tiers and the state are the models' own, taken at now; they hold
    // until one of the two day counts they read moves.
    const ParcFiche& f = m_snapshot->fiches[i];
    const QList<ParcPalier>& paliers = ParcPalier::tous();
    quint16 bits = 0;
    for (int k = 0; k < paliers.size() && k < kParcPaliers; ++k)
        if (paliers[k].test(f, now))
            bits |= quint16(1U << k);
    // The state goes above the tiers: tiers 0 and 2 with state value 1 give 5 + 256 = 261.
    bits |= quint16(unsigned(f.etat(now).valeur()) << kPuiEtatDecalage);
    m_bits[i] = bits;
    const Prepare& p = m_fiches[i];
    // A file with neither date keeps the maximum, so the passing of time does not bring it back
    // for a re-test.
    qint64 prochain = std::numeric_limits<qint64>::max();
    if (p.aVente)
        prochain = std::min(prochain, puiProchainPas(p.vente, nowMs));
    if (p.aActivite)
        prochain = std::min(prochain, puiProchainPas(p.activite, nowMs));
    m_prochain[i] = prochain;
    m_prochainMin = std::min(m_prochainMin, prochain);
}

// Subscriptions depend on the date alone, so the list is walked again when the day text differs
// from the last one. The first call does so because m_jour starts empty. Both callers have checked
// that m_snapshot is set.
void ParcUsageIndex::suivreJour(const QString& jour)
{
    if (jour == m_jour)
        return;
    m_jour = jour;
    const QList<ParcFiche>& fiches = m_snapshot->fiches;
    m_aJour.resize(fiches.size());
    m_nbAJour = 0;
    for (int i = 0; i < fiches.size(); ++i) {
        m_aJour[i] = parcAJour(fiches[i].fin, jour);
        m_nbAJour += m_aJour[i] ? 1 : 0;
    }
}

ParcVue ParcUsageIndex::calculer(const ParcFiltres& filtres, const QString& palierOuvert, const QDateTime& now)
{
    ParcVue vue;
    if (!m_snapshot)
        return vue;
    const int n = taille();
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // While no change time has come, this one comparison replaces the loop. Otherwise the minimum
    // is rebuilt from scratch: re-tested files lower it inside classer, the others in the else
    // branch.
    if (nowMs >= m_prochainMin) {
        m_prochainMin = std::numeric_limits<qint64>::max();
        for (int i = 0; i < n; ++i) {
            if (nowMs >= m_prochain[i])
                classer(i, now, nowMs);
            else
                m_prochainMin = std::min(m_prochainMin, m_prochain[i]);
        }
    }
    suivreJour(parcJour(now));

    vue.total = n;
    vue.aJour = m_nbAJour;
    vue.avecCompte = m_nbCompte;

    // -1 means no open tier, which also covers a key that no tier has; membresOuverts then stays
    // empty.
    int ouvert = -1;
    const QList<ParcPalier>& paliers = ParcPalier::tous();
    for (int k = 0; k < paliers.size(); ++k)
        if (!palierOuvert.isEmpty() && paliers[k].cle == palierOuvert)
            ouvert = k;

    const bool compteOui = filtres.compte == QLatin1String("oui");
    const bool compteNon = filtres.compte == QLatin1String("non");
    const bool abonnementOui = filtres.abonnement == QLatin1String("oui");
    const bool abonnementNon = filtres.abonnement == QLatin1String("non");
    const QString& recherche = filtres.recherche;
    QVector<qint64> anciennetes;
    for (int i = 0; i < n; ++i) {
        const Prepare& p = m_fiches[i];
        if ((compteOui && !p.avecCompte) || (compteNon && p.avecCompte))
            continue;
        if ((abonnementOui && !m_aJour[i]) || (abonnementNon && m_aJour[i]))
            continue;
        // The match is case-sensitive, so the search must arrive lowered like the prepared text.
        if (!recherche.isEmpty() && !p.recherche.contains(recherche))
            continue;
        ++vue.gardees;
        const quint16 bits = m_bits[i];
        // parEtat has four slots, so state values must stay between 0 and 3.
        ++vue.parEtat[bits >> kPuiEtatDecalage];
        // The tier bits are independent: a file may add to several counts or to none, so their sum
        // need not equal gardees.
        for (int k = 0; k < kParcPaliers; ++k)
            if (bits & (1U << k))
                ++vue.parPalier[k];
        if (ouvert >= 0 && (bits & (1U << ouvert)))
            vue.membresOuverts.append(i);
        // Whole days, truncated. Files without a creation date are left out of the median and not
        // counted as zero.
        if (p.aCreation)
            anciennetes.append((nowMs - p.creation) / kPuiJourMs);
    }
    if (!anciennetes.isEmpty()) {
        // nth_element puts the middle value in place without a full sort. With an even count it is
        // the upper of the two middle ones: 10, 20, 30, 40 takes position 2 and gives 30.
        const auto milieu = anciennetes.begin() + anciennetes.size() / 2;
        std::nth_element(anciennetes.begin(), milieu, anciennetes.end());
        vue.medianeJours = *milieu;
    }
    return vue;
}

} // namespace zerya::ui
