#include "pay/state/decomptes_commerciaux.h"

#include "base/background.h"
#include "base/clock.h"
#include "base/guarded_await.h"
#include "catalogue/data/catalog_repository.h"
#include "common/models/message_echec.h"
#include "pay/data/commercial_repository.h"
#include "pay/services/decompte_pdf.h"
#include "pay/state/decomptes_commerciaux_model.h"

#include <optional>

namespace zerya::pay {

namespace {

// Per agent: thousands of them, worked out on the pool.
struct DecomptePrepare {
    DecomptesCommerciauxModel::Lot lot;
    QHash<QString, Performances> perfs;
};

QCoro::Task<DecomptePrepare> decomptePreparer(QList<models::DecompteCommercial> agents,
                                              std::optional<QList<models::ResultatPerformances>> periodes)
{
    auto preparer = [agents = std::move(agents), periodes = std::move(periodes)]() mutable {
        DecomptePrepare out{DecomptesCommerciauxModel::preparer(std::move(agents)), {}};
        if (periodes)
            for (const models::ResultatPerformances& p : std::as_const(*periodes))
                for (const models::PerformanceCommercial& agent : p.agents)
                    out.perfs[agent.uid].append({p.libelle, agent});
        return out;
    };
    co_return co_await inBackground(std::move(preparer));
}

// The long periods answered; none when one failed (the cards go without
// them, and they are asked again at the next load).
QCoro::Task<std::optional<QList<models::ResultatPerformances>>>
decompteAttendrePerfs(std::vector<QCoro::Task<models::ResultatPerformances>> enCours)
{
    QList<models::ResultatPerformances> periodes;
    try {
        for (QCoro::Task<models::ResultatPerformances>& tache : enCours)
            periodes.append(co_await tache);
    } catch (...) {
        co_return std::nullopt;
    }
    co_return periodes;
}

// The others of a load, its runs joined in their order; `joignent` false
// when the team changed between the calls, and `reste` is then the whole
// team asked again.
struct DecompteReste {
    models::ResultatDecomptes reste;
    bool joignent = true;
};

using DecompteTranche = std::function<QCoro::Task<models::ResultatDecomptes>(QString, QString, int, int)>;

QCoro::Task<DecompteReste> decompteAttendreReste(std::vector<QCoro::Task<models::ResultatDecomptes>> suite,
                                                 std::exception_ptr echec, std::optional<qint64> total,
                                                 DecompteTranche tranche, QString du, QString au)
{
    if (echec)
        std::rethrow_exception(echec);
    DecompteReste out;
    for (QCoro::Task<models::ResultatDecomptes>& tache : suite) {
        models::ResultatDecomptes lu = co_await tache;
        out.joignent = out.joignent && lu.total == total;
        out.reste.partiel = out.reste.partiel || lu.partiel;
        out.reste.agents.append(std::move(lu.agents));
    }
    out.reste.total = total;
    // The team changed between the calls: its runs would not join.
    if (!out.joignent)
        out.reste = co_await tranche(std::move(du), std::move(au), 0, 0);
    co_return out;
}

QCoro::Task<models::ResultatDecomptes> decompteDemande(std::optional<QCoro::Task<models::ResultatDecomptes>> demande,
                                                       std::exception_ptr echec)
{
    if (echec)
        std::rethrow_exception(echec);
    co_return co_await *demande;
}

QCoro::Task<QByteArray> decompteFairePdf(QString tenantId, QList<models::DecompteCommercial> decomptes, QDate du,
                                         QDate au, bool partiel, QString entreprise)
{
    const data::CatalogRepository catalogue(tenantId);
    models::InvoiceSettings reglages = co_await catalogue.fetchInvoice();
    if (reglages.companyName.trimmed().isEmpty())
        reglages.companyName = entreprise;
    co_return co_await services::DecomptePdf::build(std::move(decomptes), du, au, partiel, std::move(reglages));
}

} // namespace

std::pair<QDate, QDate> periodeParDefaut(QDate aujourdhui)
{
    return {aujourdhui.addDays(-(aujourdhui.dayOfWeek() - 1)), aujourdhui};
}

QString cleDuJour(QDate jour)
{
    return jour.toString(QStringLiteral("yyyy-MM-dd"));
}

DecomptesCommerciaux::DecomptesCommerciaux(QString tenantId, Sources sources, QObject* parent)
    : QObject(parent), m_tid(std::move(tenantId)), m_sources(std::move(sources))
{
    // Whole answers given stand for a first run that holds every agent.
    if (m_sources.decompte)
        m_sources.decompteTranche = [entier = m_sources.decompte](QString du, QString au, int, int) {
            return entier(std::move(du), std::move(au));
        };
    else if (!m_sources.decompteTranche)
        m_sources.decompteTranche = [tenant = m_tid](QString du, QString au, int debut, int limite) {
            return data::CommercialRepository(tenant).decompteTranche(std::move(du), std::move(au), debut, limite);
        };
    if (m_sources.performance)
        m_sources.performanceTranche = [entier = m_sources.performance](QString periode, int, int) {
            return entier(std::move(periode));
        };
    else if (!m_sources.performanceTranche)
        m_sources.performanceTranche = [tenant = m_tid](QString periode, int debut, int limite) {
            return data::CommercialRepository(tenant).performanceTranche(std::move(periode), debut, limite);
        };
    m_modele = new DecomptesCommerciauxModel(this);
    std::tie(m_du, m_au) = periodeParDefaut(zerya::now().toLocalTime().date());
}

DecomptesCommerciaux::~DecomptesCommerciaux() = default;

void DecomptesCommerciaux::charger()
{
    QCoro::connect(recharger(), this, [] {});
}

QCoro::Task<void> DecomptesCommerciaux::recharger()
{
    m_chargement = true;
    m_entame = false;
    m_erreur.clear();
    emit changed();
    return chargerNumero(++m_charges, cleDuJour(m_du), cleDuJour(m_au));
}

void DecomptesCommerciaux::choisirPeriode(QDate du, QDate au)
{
    m_du = du;
    m_au = au;
    charger();
}

void DecomptesCommerciaux::echouer(const QString& texte)
{
    m_chargement = false;
    m_entame = false;
    m_erreur = texte;
    emit changed();
}

std::vector<QCoro::Task<models::ResultatPerformances>> DecomptesCommerciaux::demanderPerfs(int debut,
                                                                                           int limite) const
{
    std::vector<QCoro::Task<models::ResultatPerformances>> enCours;
    for (const QString& periode : {QStringLiteral("trimestre"), QStringLiteral("semestre"), QStringLiteral("annee")})
        enCours.push_back(m_sources.performanceTranche(periode, debut, limite));
    return enCours;
}

QCoro::Task<void> DecomptesCommerciaux::chargerNumero(quint64 numero, QString du, QString au)
{
    // Loads overlap (the period, a payment, the settings each start one):
    // only the last one started may show, whatever the order they end in.
    const auto perimee = [this, numero] { return numero != m_charges; };
    // The agents that fill the window are asked first, the others once they
    // are in: the server works out the screen's first cards alone, and the
    // rest while they show. The statements are asked before the long
    // periods, which the server answers while the device reads them.
    std::optional<QCoro::Task<models::ResultatDecomptes>> demande;
    std::exception_ptr echec;
    try {
        demande.emplace(m_sources.decompteTranche(du, au, 0, kLusDabord));
    } catch (...) {
        echec = std::current_exception();
    }
    // The long periods are asked once (kept from one load to the next), at
    // the same time as the statements: the server works on them meanwhile.
    const bool demanderLesPerfs = m_perfs.isEmpty() || !m_perfsAJour;
    std::vector<QCoro::Task<models::ResultatPerformances>> enCours;
    bool perfsEnEchec = false;
    if (demanderLesPerfs) {
        try {
            enCours = demanderPerfs(0, kLusDabord);
        } catch (...) {
            perfsEnEchec = true;
        }
    }
    Attempt<models::ResultatDecomptes> premier = co_await attempt(this, decompteDemande(std::move(demande), echec));
    if (perimee())
        co_return;
    if (!premier) {
        echouer(models::messageEchec(premier.error()));
        co_return;
    }
    models::ResultatDecomptes resultat = std::move(*premier);
    std::optional<QList<models::ResultatPerformances>> periodes;
    if (demanderLesPerfs) {
        if (!perfsEnEchec)
            periodes = co_await guarded(this, decompteAttendrePerfs(std::move(enCours)));
        // Asked again at the next load; the cards go without it meanwhile.
        if (!periodes)
            periodes.emplace();
        if (perimee())
            co_return;
    }
    const bool nouvellesPerfs = periodes.has_value();
    const bool perfsLues = nouvellesPerfs && !periodes->isEmpty();
    const qsizetype lus = resultat.agents.size();
    const std::optional<qint64> total = resultat.total;
    const bool complet = !total || *total <= lus;
    const bool partielDabord = resultat.partiel;
    QList<models::DecompteCommercial> premiers;
    // The others, from the first one not shown, and their long periods
    // when the first ones' came: asked now, the first agents' answers all
    // in, so that the server works them out while the first cards are made.
    // In runs asked at once: the server works out one while the previous
    // one is written and read.
    std::vector<QCoro::Task<models::ResultatDecomptes>> suite;
    enCours.clear();
    echec = nullptr;
    perfsEnEchec = !perfsLues;
    if (!complet) {
        premiers = resultat.agents;
        try {
            for (qint64 debut = lus; debut < *total; debut += kLusParAppel)
                suite.push_back(m_sources.decompteTranche(du, au, int(debut),
                                                          debut + kLusParAppel < *total ? kLusParAppel : 0));
        } catch (...) {
            echec = std::current_exception();
        }
        if (perfsLues) {
            try {
                enCours = demanderPerfs(int(lus), 0);
            } catch (...) {
                perfsEnEchec = true;
            }
        }
    }
    DecomptePrepare pret = co_await guarded(this, decomptePreparer(std::move(resultat.agents), std::move(periodes)));
    if (perimee())
        co_return;
    m_partiel = partielDabord;
    QList<models::DecompteCommercial> anciens = m_modele->decomptes();
    QHash<QString, Performances> anciennes = m_perfs;
    if (nouvellesPerfs) {
        m_perfs = std::move(pret.perfs);
        m_perfsAJour = perfsLues && complet;
    }
    m_modele->setLot(std::move(pret.lot));
    m_chargement = !complet;
    // No first card to show says nothing yet: the ring stays.
    m_entame = !complet && lus > 0;
    emit lotRecu(anciens, anciennes, false, complet);
    emit changed();
    // The previous load's statements go on the pool too.
    releaseInBackground(std::move(anciens), std::move(anciennes));
    if (complet)
        co_return;
    Attempt<DecompteReste> lu = co_await attempt(
        this, decompteAttendreReste(std::move(suite), echec, total, m_sources.decompteTranche, du, au));
    if (perimee())
        co_return;
    if (!lu) {
        echouer(models::messageEchec(lu.error()));
        co_return;
    }
    if (!lu->joignent)
        premiers.clear();
    models::ResultatDecomptes reste = std::move(lu->reste);
    std::optional<QList<models::ResultatPerformances>> periodesReste;
    if (!perfsEnEchec)
        periodesReste = co_await guarded(this, decompteAttendrePerfs(std::move(enCours)));
    if (perimee())
        co_return;
    const bool perfsReste = periodesReste.has_value();
    const bool joints = !premiers.isEmpty();
    const bool partiel = reste.partiel || (joints && partielDabord);
    QList<models::DecompteCommercial> tous = std::move(premiers);
    tous.append(std::move(reste.agents));
    DecomptePrepare complete = co_await guarded(this, decomptePreparer(std::move(tous), std::move(periodesReste)));
    if (perimee())
        co_return;
    m_partiel = partiel;
    // The first cards stay as they are, where they are: the others are
    // built as the list scrolls to them.
    anciennes = m_perfs;
    if (perfsReste)
        for (auto it = complete.perfs.begin(); it != complete.perfs.end(); ++it)
            m_perfs.insert(it.key(), std::move(it.value()));
    if (demanderLesPerfs)
        m_perfsAJour = perfsLues && perfsReste;
    anciens = m_modele->decomptes();
    m_modele->setLot(std::move(complete.lot));
    m_chargement = false;
    m_entame = false;
    emit lotRecu(anciens, anciennes, joints, true);
    emit changed();
    releaseInBackground(std::move(anciens), std::move(anciennes));
}

QCoro::Task<Attempt<QByteArray>> DecomptesCommerciaux::exporter(QString entreprise)
{
    // Every agent, whatever the search.
    QList<models::DecompteCommercial> decomptes = m_modele->decomptes();
    m_chargement = true;
    emit changed();
    Attempt<QByteArray> pdf =
        co_await attempt(this, decompteFairePdf(m_tid, std::move(decomptes), m_du, m_au, m_partiel, entreprise));
    m_chargement = false;
    emit changed();
    co_return pdf;
}

} // namespace zerya::pay
