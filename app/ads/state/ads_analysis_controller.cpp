/*
 * Keeps the choices of the ad analysis and the figures worked out from them. A change of period or
 * of the investment switch goes through charger() and asks the loader again. A change of currency,
 * ad or measure only reworks the lines already held, in recalculer(), and the filter only picks
 * rows again, in refiltrer(). Both end with a signal, so the screen reads the getters after the
 * state is complete.
 */
#include "ads/state/ads_analysis_controller.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"

#include <QTime>

namespace zerya::state {

AdsAnalysisController::Loader AdsAnalysisController::loaderOf(data::AdCampaignRepository repo, QString tenantId)
{
    return [repo = std::move(repo), tenantId = std::move(tenantId)](QDateTime du, QDateTime au, bool inclure) {
        return repo.performance(std::move(du), std::move(au), tenantId, inclure);
    };
}

const QStringList& AdsAnalysisController::clesPeriode()
{
    static const QStringList cles{QStringLiteral("mois"), QStringLiteral("j30"), QStringLiteral("j90"),
                                  QStringLiteral("annee"), QStringLiteral("libre")};
    return cles;
}

QString AdsAnalysisController::libellePeriode(const QString& cle)
{
    if (cle == QLatin1String("mois"))
        return QStringLiteral("Ce mois");
    if (cle == QLatin1String("j30"))
        return QStringLiteral("30 jours");
    if (cle == QLatin1String("j90"))
        return QStringLiteral("90 jours");
    if (cle == QLatin1String("annee"))
        return QStringLiteral("Cette année");
    return QStringLiteral("Choisir…");
}

// At 14:30 on 17 March of a common year, "mois" gives 1 March 00:00, "annee" 1 January 00:00, and
// "j30" goes back 2,592,000 seconds, to 15 February 14:30 if the clock did not change in between.
std::optional<QDateTime> AdsAnalysisController::debutPeriode(const QString& cle, const QDateTime& now)
{
    const QDateTime local = now.toLocalTime();
    if (cle == QLatin1String("mois"))
        return QDateTime(QDate(local.date().year(), local.date().month(), 1), QTime(0, 0));
    if (cle == QLatin1String("j30"))
        return local.addSecs(-30 * 86400);
    if (cle == QLatin1String("j90"))
        return local.addSecs(-90 * 86400);
    if (cle == QLatin1String("annee"))
        return QDateTime(QDate(local.date().year(), 1, 1), QTime(0, 0));
    return std::nullopt;
}

std::pair<QDateTime, QDateTime> AdsAnalysisController::periodeLibre(QDate premier, QDate dernier)
{
    return {QDateTime(premier, QTime(0, 0)), QDateTime(dernier, QTime(23, 59, 59))};
}

AdsAnalysisController::AdsAnalysisController(Loader loader, QObject* parent)
    : QObject(parent), m_loader(std::move(loader))
{
    m_fin = zerya::now().toLocalTime();
    // The dereference relies on m_cle starting at "mois", a key that has a start. Another initial
    // key must have one too.
    m_debut = *debutPeriode(m_cle, m_fin);
    recalculer();
}

QCoro::Task<void> AdsAnalysisController::recharger()
{
    const int numero = ++m_chargements;
    m_chargement = true;
    m_erreur.clear();
    emit changed();
    auto task = m_loader(m_debut, m_fin, m_inclure);
    const Attempt<data::AdPerformance> rapport = co_await attempt(this, std::move(task));
    if (numero != m_chargements)
        co_return; // a newer load owns the screen now
    m_chargement = false;
    // A failure replaces neither the lines nor the figures, so the previous report stays readable
    // beside the error. loaded() is emitted in both cases.
    if (rapport) {
        m_lignes = rapport->lignes;
        m_partiel = rapport->partiel;
        recalculer();
    } else {
        m_erreur = failureText(rapport.error());
    }
    emit changed();
    emit loaded();
}

void AdsAnalysisController::charger()
{
    QCoro::connect(recharger(), this, [] {});
}

void AdsAnalysisController::choisirPeriode(const QString& cle)
{
    m_cle = cle;
    // The end is set first, so that both bounds come from the same instant. For "libre" only the
    // end moves.
    m_fin = zerya::now().toLocalTime();
    if (const std::optional<QDateTime> debut = debutPeriode(cle, m_fin))
        m_debut = *debut;
    charger();
}

void AdsAnalysisController::choisirPeriodeLibre(QDate premier, QDate dernier)
{
    m_cle = QStringLiteral("libre");
    std::tie(m_debut, m_fin) = periodeLibre(premier, dernier);
    charger();
}

void AdsAnalysisController::setInclureInvestissement(bool inclure)
{
    m_inclure = inclure;
    charger();
}

void AdsAnalysisController::setMesure(models::Mesure m)
{
    m_mesure = m;
    recalculer();
    emit changed();
}

void AdsAnalysisController::setForme(models::Forme f)
{
    // The form changes how the entries are drawn, not their values, so nothing is recalculated.
    m_forme = f;
    emit changed();
}

void AdsAnalysisController::setDevise(const QString& devise)
{
    m_devise = devise;
    recalculer();
    emit changed();
}

void AdsAnalysisController::setAnnonce(const QString& sourceId)
{
    m_annonce = sourceId;
    recalculer();
    emit changed();
}

void AdsAnalysisController::setFiltre(const QString& saisie)
{
    const QString filtre = models::filtreDe(saisie);
    // The comparison is made on the normalised filter: typing that does not change it leaves the
    // table alone.
    if (filtre == m_filtre)
        return;
    m_filtre = filtre;
    refiltrer();
    emit tableChanged();
}

QString AdsAnalysisController::noteFiltre() const
{
    return models::noteFiltre(m_rangees.size(), m_affichees.size(), m_filtre);
}

void AdsAnalysisController::recalculer()
{
    m_devises = models::devisesDuRapport(m_lignes);
    // Before any report, nothing is chosen for the user: the first report's currency will be.
    m_deviseRetenue = models::deviseRetenue(m_devise, m_devises);
    // The choice follows what the report can show. If "EUR" was chosen and the report has only
    // "USD" and "CDF", in that order, "USD" replaces it for later reports too. A report without
    // currencies leaves the choice untouched.
    if (!m_devises.isEmpty())
        m_devise = m_deviseRetenue;
    const QString& c = m_deviseRetenue;
    m_affichees = models::lignesAffichees(m_lignes, m_annonce, m_mesure, c);
    // Totalled over the whole report, not the shown lines, so choosing one ad does not change it.
    m_totalInvestissement = models::totalInvestissement(m_lignes, c);
    m_synthese = models::synthese(m_affichees, c);
    m_lecture = models::lecture(m_affichees, c);
    m_entrees = models::entreesGraphique(m_affichees, m_mesure, c);
    m_textes.clear();
    m_textes.reserve(m_affichees.size());
    // One text per shown line, in the same order: the filter answers with positions that are used
    // on m_affichees. If the first and third of three lines match, the rows are 0 and 2.
    for (const models::AdPerf& l : m_affichees)
        m_textes.append(models::texteFiltrable(l));
    refiltrer();
}

void AdsAnalysisController::refiltrer()
{
    m_rangees = models::filtrees(m_textes, m_filtre);
}

} // namespace zerya::state
