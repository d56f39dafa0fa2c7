/*
 * Composes the PDFs that the activity screen can hand out. The work sits in free coroutines that
 * take what they need by value; the public members start one and await it through guarded with the
 * controller as the object. The report starts from the figures the screen already shows, completes
 * them from the repositories, has the PDF built through inBackground and writes it to a temporary
 * file. A read outside a try ends the report when it throws, while a read inside one leaves its
 * field of the input as it was. The other two documents come back as bytes, or as a notice without
 * bytes.
 */
#include "activity/state/activity_reports_controller.h"

#include "activity/data/sales_results_repository.h"
#include "agent/data/ai_handoff_repository.h"
#include "base/background.h"
#include "base/guarded_await.h"
#include "catalogue/data/catalog_repository.h"
#include "clientbase/data/product_followup_repository.h"
#include "common/documents/logo_cache.h"
#include "common/services/file_export.h"
#include "contracts/data/contract_repository.h"
#include "debts/data/debt_repository.h"
#include "hr/data/rh_repository.h"
#include "hr/services/fiche_poste_pdf.h"
#include "hr/services/manuel_pdf.h"
#include "operations/data/intervention_repository.h"
#include "operations/data/operation_repository.h"
#include "pay/data/commercial_repository.h"

namespace zerya::state {

namespace {

models::ChiffreRapport arcChiffre(int valeur, bool echec, bool plafonne)
{
    models::ChiffreRapport c;
    c.valeur = valeur;
    c.echec = echec;
    c.plafonne = plafonne;
    return c;
}

// The agent's all-time contract counts; none when they cannot be read.
QCoro::Task<std::optional<data::ContractTotals>> arcContractTotals(data::ContractRepository repository, QString uid)
{
    // The read's failure surfaces at the co_await, so the await has to stay inside the try. On
    // none, arcRapport leaves ctGenerated and ctSigned as the screen's input had them.
    try {
        QCoro::Task<data::ContractTotals> read = repository.totalsForAgent(uid);
        co_return co_await std::move(read);
    } catch (...) {
        co_return std::nullopt;
    }
}

// The report's reads, its document built off the UI thread and written.
// Holds its own repositories: it owes its owner nothing while it runs.
QCoro::Task<RapportEcrit> arcRapport(models::ActivityIdentity id, std::shared_ptr<cloud::DocumentStore> documents,
                                     data::CallableClient client, RapportDemande demande)
{
    // For 1 to 31 March this gives 1 March 00:00:00 and 31 March 23:59:59, while nextMidnight is 1
    // April 00:00:00.
    const auto [from, to] = ActivityReportsController::bornes(demande.start, demande.end);
    // The follow-up counts exclude their end: the next midnight keeps the last second.
    const QDateTime nextMidnight(demande.end.addDays(1), QTime(0, 0));

    // Just `shown` is moved out of the request: its dates, branches, ad request and attendance
    // rules are still read further down. Whatever the screen put in the fields set below is
    // overwritten.
    activity::ActivityReportInput input = std::move(demande.shown);
    input.agentName = id.displayName;
    input.from = from;
    input.to = to;
    input.withInterventions = id.isHome;
    input.withDemos = id.isHome;

    // Operations, interventions and the invoice settings together.
    const data::OperationRepository ops(id.tenantId, documents, client);
    const data::InterventionRepository interventions(id.tenantId, documents);
    const data::CatalogRepository catalog(id.tenantId, documents, client);
    // A QCoro task starts running when it is called, so these reads overlap and the awaits below
    // merely collect them in turn.
    QCoro::Task<data::OperationsLues> opsRead = ops.fetchForAgent(id.uid, from, to);
    // Started in the home workspace alone; the optional lets the await below be skipped when there
    // is no such read.
    std::optional<QCoro::Task<data::InterventionPeriod>> intRead;
    if (id.isHome)
        intRead.emplace(interventions.fetchMine(id.uid, from, to));
    QCoro::Task<models::InvoiceSettings> invoiceRead = catalog.fetchInvoice();
    const data::OperationsLues opsLues = co_await std::move(opsRead);
    input.operations = opsLues.operations;
    input.operationsTronquees = opsLues.tronque;
    if (intRead) {
        const data::InterventionPeriod period = co_await std::move(*intRead);
        input.interventions = period.items;
        input.interventionsTronquees = period.tronque;
    }
    input.invoiceSettings = co_await std::move(invoiceRead);

    // The period's contracts (newest first) and the all-time counts.
    const data::ContractRepository contracts(id.tenantId, documents, client);
    QCoro::Task<data::ContratsLus> ctRead = contracts.fetchMineRecent(id.uid, from, to);
    // Goes through the wrapper so that unreadable totals do not stop the report, whereas a failure
    // of ctRead above does.
    QCoro::Task<std::optional<data::ContractTotals>> totalsRead = arcContractTotals(contracts, id.uid);
    const data::ContratsLus lus = co_await std::move(ctRead);
    input.contracts = lus.contracts;
    input.contratsTronques = lus.tronque;
    const std::optional<data::ContractTotals> totals = co_await std::move(totalsRead);
    if (totals) {
        input.ctGenerated = totals->generated;
        input.ctSigned = totals->signed_;
    }

    // The parts a failure only leaves out.
    if (demande.adRequest) {
        // The request exists only when a followed branch's ads are wanted. A failure is swallowed
        // here, and adReport keeps the value it came with.
        try {
            const data::CityAdRepository ads(client);
            QCoro::Task<models::CityAdReport> adRead = ads.fetch(*demande.adRequest);
            input.adReport = co_await std::move(adRead);
        } catch (...) {
        }
    }
    try {
        const data::SalesResultsRepository results(id.tenantId, documents, client);
        QCoro::Task<models::SalesResult> resultRead = results.resultFor(id.uid, id.displayName, from, to);
        input.periodResult = co_await std::move(resultRead);
    } catch (...) {
    }
    if (id.mayHandoffs) {
        try {
            const data::AiHandoffRepository handoffs(id.tenantId, documents, client);
            // This call takes the end before the start, and the follow-up call below takes them
            // the other way round. Both are QDateTime, so the compiler would not notice a swap.
            QCoro::Task<models::ChiffresRapport> handoffRead =
                handoffs.chiffresRapport(nextMidnight, from, id.uid, demande.villes);
            const models::ChiffresRapport h = co_await std::move(handoffRead);
            const data::ProductFollowupRepository followups(id.tenantId, id.user, documents, client);
            QCoro::Task<data::ChiffresSuivi> followRead = followups.chiffresRapport(from, nextMidnight, id.uid);
            const data::ChiffresSuivi s = co_await std::move(followRead);
            // Filled after both reads have answered and assigned last: if the follow-up read
            // throws, the whole relation part is left out rather than shown half filled.
            activity::RelationRapport relation;
            relation.enAttente = h.enAttente;
            relation.iaMuette = h.iaMuette;
            relation.resolusParMoi = h.resolusParMoi;
            // Both follow-up figures carry the same two flags, because the reply holds one pair
            // for all its counts. A failure reported this way does not throw, so the document
            // still receives it.
            relation.aRevoir = arcChiffre(s.aRevoir, s.echec, s.plafonne);
            relation.notesSurPeriode = arcChiffre(s.notesSurPeriode, s.echec, s.plafonne);
            input.relation = relation;
        } catch (...) {
        }
    }
    if (id.mayManageDebts) {
        try {
            const data::DebtRepository debts(id.user, client, documents);
            // The read is given no dates, so these totals do not follow the report's period.
            QCoro::Task<models::DebtReport> debtRead = debts.fetch();
            const models::DebtReport report = co_await std::move(debtRead);
            input.debts =
                activity::CreancesRapport{report.du, report.paye, report.reste, int(report.clients.size())};
        } catch (...) {
        }
    }
    try {
        // Today's line of the worker linked to this account.
        const data::PresenceRepository presence(id.tenantId, documents, client);
        QCoro::Task<std::optional<models::Travailleur>> ficheRead = presence.maFiche(id.uid);
        const std::optional<models::Travailleur> fiche = co_await std::move(ficheRead);
        // Without a linked record the day is not read at all. The day is asked for without the
        // report's dates, so a report on a past month carries today's line too.
        if (fiche) {
            QCoro::Task<data::JourneeEquipe> dayRead = presence.journee();
            const data::JourneeEquipe day = co_await std::move(dayRead);
            input.presence = lignePresenceDe(day, fiche->id);
        }
    } catch (...) {
    }
    // Needs the logo address from the invoice settings, so it cannot start with the first reads.
    QCoro::Task<std::optional<QByteArray>> logoRead = documents::fetchLogo(input.invoiceSettings.logoUrl);
    input.logo = co_await std::move(logoRead);
    // Without attendance rules joursOuvrables keeps the value it came with.
    if (demande.reglages)
        input.joursOuvrables = models::JoursOuvrables::entre(*demande.reglages, from, to, to);
    if (id.isCommercial()) {
        try {
            const data::CommercialRepository pay(id.tenantId, documents, client);
            QCoro::Task<models::ResultatDecomptes> payRead =
                pay.decompte(models::cleJour(from), models::cleJour(to), id.uid);
            const models::ResultatDecomptes reply = co_await std::move(payRead);
            // The query is narrowed to this uid, so the first agent is the one wanted. An empty
            // reply is no error and leaves decompte untouched.
            if (!reply.agents.isEmpty())
                input.decompte = reply.agents.first();
        } catch (...) {
        }
    }

    // The lambda owns a copy of the input, so the build shares no variable with this coroutine.
    // Anything added to the report must be set before this line.
    auto build = [input] { return activity::ActivityReportPdf::build(input); };
    QCoro::Task<QByteArray> built = inBackground(std::move(build));
    QByteArray bytes = co_await std::move(built);
    RapportEcrit out;
    out.name = activity::ActivityReportPdf::fileName(demande.start, demande.end);
    QCoro::Task<QString> write = services::ecrireTemporaire(std::move(bytes), out.name);
    out.path = co_await std::move(write);
    co_return out;
}

// There are three outcomes: no linked post, a post whose sheet is blank, or the document. The
// first two fill the notice and leave bytes and name empty; a failed read is thrown, not turned
// into a notice.
QCoro::Task<DocumentSorti> arcFichePoste(data::RhRepository rh, data::CatalogRepository catalog, QString uid)
{
    DocumentSorti out;
    QCoro::Task<std::optional<data::RhRepository::MonPoste>> read = rh.monPoste(uid);
    const std::optional<data::RhRepository::MonPoste> mine = co_await std::move(read);
    if (!mine) {
        out.notice = QStringLiteral("Aucune fiche de poste ne vous est rattachée. Demandez à l'administration de relier "
                                    "votre compte à un poste dans Ressources humaines.");
        co_return out;
    }
    // Trimmed first, so a sheet holding nothing but spaces or line breaks counts as not written.
    if (mine->poste.fiche.trimmed().isEmpty()) {
        out.notice = QStringLiteral("Le poste « ") + mine->poste.titre
                     + QStringLiteral(" » vous est bien rattaché, mais sa fiche n'a pas encore été rédigée.");
        co_return out;
    }
    QCoro::Task<models::InvoiceSettings> settingsRead = catalog.fetchInvoice();
    const models::InvoiceSettings settings = co_await std::move(settingsRead);
    QCoro::Task<QByteArray> build = hr::FichePostePdf::build(mine->poste, settings);
    out.bytes = co_await std::move(build);
    out.name = hr::FichePostePdf::fileName(mine->poste);
    co_return out;
}

// Follows the same contract as arcFichePoste: an empty manual gives a notice without bytes, and
// the invoice settings are read only once there is something to lay out.
QCoro::Task<DocumentSorti> arcManuel(data::RhRepository rh, data::CatalogRepository catalog)
{
    DocumentSorti out;
    QCoro::Task<QList<models::ArticleProcedure>> read = rh.fetchManuel();
    const QList<models::ArticleProcedure> articles = co_await std::move(read);
    if (articles.isEmpty()) {
        out.notice = QStringLiteral("Le manuel de votre entreprise est vide.");
        co_return out;
    }
    QCoro::Task<models::InvoiceSettings> settingsRead = catalog.fetchInvoice();
    const models::InvoiceSettings settings = co_await std::move(settingsRead);
    QCoro::Task<QByteArray> build = services::ManuelPdf::build(articles, settings);
    out.bytes = co_await std::move(build);
    out.name = QStringLiteral("Manuel-des-procedures.pdf");
    co_return out;
}

} // namespace

std::optional<activity::LignePresenceRapport> lignePresenceDe(const data::JourneeEquipe& jour,
                                                              const QString& travailleurId)
{
    // Without this test an empty id would match a line whose own worker id is empty.
    if (travailleurId.isEmpty())
        return std::nullopt;
    for (const models::LigneJournee& l : jour.lignes) {
        if (l.travailleurId != travailleurId)
            continue;
        activity::LignePresenceRapport r;
        r.pointe = l.situation.pointe;
        // These two belong to the day and not to the worker, so they come from `jour` rather than
        // from the line.
        r.ouvre = jour.ouvre;
        r.ferie = jour.ferie;
        // The real arrival wins when there is one: with 485 there and 480 in arriveeMin the report
        // gets 485. Otherwise it gets arriveeMin as it stands.
        r.arriveeMin = l.arriveeReelleMin ? l.arriveeReelleMin : l.arriveeMin;
        r.sortieMin = l.sortieMin;
        r.retardMin = l.situation.retardMin;
        r.travailMin = l.situation.travailMin;
        r.heuresSupMin = l.situation.heuresSupMin;
        return r;
    }
    return std::nullopt;
}

ActivityReportsController::ActivityReportsController(models::ActivityIdentity identity,
                                                     std::shared_ptr<cloud::DocumentStore> documents,
                                                     data::CallableClient client, QObject* parent)
    : QObject(parent), m_identity(std::move(identity)), m_documents(std::move(documents)), m_client(std::move(client))
{
}

ActivityReportsController::~ActivityReportsController() = default;

// Both ends are included, so a one-day period runs from 00:00:00 to 23:59:59 of that day. A query
// that excludes its end needs the next midnight instead, as in arcRapport.
std::pair<QDateTime, QDateTime> ActivityReportsController::bornes(QDate start, QDate end)
{
    return {QDateTime(start, QTime(0, 0)), QDateTime(end, QTime(23, 59, 59))};
}

QCoro::Task<RapportEcrit> ActivityReportsController::rapport(RapportDemande demande)
{
    // Identity, store and client are copied into the free coroutine, which therefore does not
    // touch the controller while it runs.
    QCoro::Task<RapportEcrit> composing = arcRapport(m_identity, m_documents, m_client, std::move(demande));
    co_return co_await guarded(this, std::move(composing));
}

QCoro::Task<DocumentSorti> ActivityReportsController::ficheDePoste()
{
    const data::RhRepository rh(m_identity.tenantId, m_documents, m_client);
    const data::CatalogRepository catalog(m_identity.tenantId, m_documents, m_client);
    // The repositories are locals of this frame, and the coroutine takes its own copies of them.
    QCoro::Task<DocumentSorti> composing = arcFichePoste(rh, catalog, m_identity.uid);
    co_return co_await guarded(this, std::move(composing));
}

QCoro::Task<DocumentSorti> ActivityReportsController::manuel()
{
    const data::RhRepository rh(m_identity.tenantId, m_documents, m_client);
    const data::CatalogRepository catalog(m_identity.tenantId, m_documents, m_client);
    QCoro::Task<DocumentSorti> composing = arcManuel(rh, catalog);
    co_return co_await guarded(this, std::move(composing));
}

// The second step for ficheDePoste() and manuel(), which return bytes and no path. rapport()
// writes its own file and does not pass through here.
QCoro::Task<QString> ActivityReportsController::ecrire(QByteArray bytes, QString name)
{
    QCoro::Task<QString> write = services::ecrireTemporaire(std::move(bytes), name);
    co_return co_await guarded(this, std::move(write));
}

} // namespace zerya::state
