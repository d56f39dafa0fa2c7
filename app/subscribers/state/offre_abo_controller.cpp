/*
 * Keeps live copies of the plans and the billable services, and runs the reads, writes and
 * deletions asked of it. The two listeners set up in the constructor are what fills the lists; a
 * write does not touch them itself. Each operation runs on a copy of the repository and goes
 * through attempt(), so that a failure becomes a sentence emitted by annonce(). The import works
 * differently: servicesDuCatalogue() gives the items to pick from, importer() returns a task
 * independent of the controller, and texteImport() puts its report into words.
 */
#include "subscribers/state/offre_abo_controller.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "catalogue/data/catalog_repository.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace zerya::state {

namespace {

// Used for failed reads as well as failed writes, since in both cases nothing was stored.
QString offreAboRien(const std::exception_ptr& error)
{
    return QStringLiteral("Rien n'a été enregistré : ") + failureText(error);
}

QCoro::Task<QList<models::CatalogItem>> offreAboCatalogue(QString tenantId)
{
    // Held in this frame until the read ends, hence the await here rather than returning the task
    // directly.
    const data::CatalogRepository catalogue(tenantId);
    QCoro::Task<QList<models::CatalogItem>> lecture = catalogue.fetchActive();
    co_return co_await std::move(lecture);
}

// Holds its own repository: the import goes on once the page is gone.
QCoro::Task<data::ImportServicesAbo> offreAboImporter(data::AbonnementRepository depot,
                                                      QList<models::ServiceAbo> liste)
{
    data::ImportServicesAbo r;
    // Counted before the list is moved into the write. If the write throws, the report still says
    // how many were asked for; otherwise the repository's own report replaces this one whole.
    r.demandes = int(liste.size());
    try {
        QCoro::Task<data::ImportServicesAbo> ecriture = depot.importerDuCatalogue(std::move(liste));
        r = co_await std::move(ecriture);
    } catch (...) {
        // The exception has to be taken inside the handler, where it is still the current one. It
        // becomes text in the report, so the awaiting caller has nothing to catch.
        r.echec = failureText(std::current_exception());
    }
    co_return r;
}

} // namespace

OffreAboController::OffreAboController(data::AbonnementRepository repository, LectureCatalogue catalogue,
                                       QObject* parent)
    : QObject(parent), m_repo(std::move(repository)), m_catalogue(std::move(catalogue))
{
    if (!m_catalogue)
        m_catalogue = &offreAboCatalogue;
    // The listeners hold a guarded pointer, so a delivery that comes after the controller's end
    // does nothing.
    QPointer<OffreAboController> self(this);
    m_flux.push_back(m_repo.watchFormules().listen([self](const QList<models::FormuleAbo>& l) {
        if (self) {
            // Each delivery replaces the whole list, and does so before the signal, so that a slot
            // calling formules() reads the new one.
            self->m_formules = l;
            emit self->formulesChanged();
        }
    }));
    m_flux.push_back(m_repo.watchServices().listen([self](const QList<models::ServiceAbo>& l) {
        if (self) {
            self->m_services = l;
            emit self->servicesChanged();
        }
    }));
}

OffreAboController::~OffreAboController() = default;

QCoro::Task<std::optional<QList<models::ServiceAbo>>> OffreAboController::lireServices()
{
    // Each call holds its own repository: the controller may go while it runs.
    const data::AbonnementRepository depot = m_repo;
    QCoro::Task<QList<models::ServiceAbo>> lecture = depot.fetchServices();
    Attempt<QList<models::ServiceAbo>> lus = co_await attempt(this, std::move(lecture));
    if (!lus) {
        emit annonce(offreAboRien(lus.error()));
        co_return std::nullopt;
    }
    co_return std::move(*lus);
}

QCoro::Task<void> OffreAboController::enregistrerFormule(models::FormuleAbo formule)
{
    const data::AbonnementRepository depot = m_repo;
    QCoro::Task<QString> ecriture = depot.saveFormule(std::move(formule));
    const Attempt<QString> ecrite = co_await attempt(this, std::move(ecriture));
    // Success is not announced and the returned identifier is not read; the list moves when the
    // listener delivers.
    if (!ecrite)
        emit annonce(offreAboRien(ecrite.error()));
}

QCoro::Task<void> OffreAboController::supprimerFormule(QString id)
{
    const data::AbonnementRepository depot = m_repo;
    QCoro::Task<void> suppression = depot.deleteFormule(std::move(id));
    const Attempt<void> supprimee = co_await attempt(this, std::move(suppression));
    if (!supprimee) {
        emit annonce(offreAboRien(supprimee.error()));
        co_return;
    }
    emit annonce(QStringLiteral("Formule supprimée."));
}

QCoro::Task<void> OffreAboController::enregistrerService(models::ServiceAbo service)
{
    const data::AbonnementRepository depot = m_repo;
    QCoro::Task<QString> ecriture = depot.saveService(std::move(service));
    const Attempt<QString> ecrit = co_await attempt(this, std::move(ecriture));
    if (!ecrit)
        emit annonce(offreAboRien(ecrit.error()));
}

QCoro::Task<void> OffreAboController::supprimerService(QString id)
{
    const data::AbonnementRepository depot = m_repo;
    QCoro::Task<void> suppression = depot.deleteService(std::move(id));
    const Attempt<void> supprime = co_await attempt(this, std::move(suppression));
    if (!supprime) {
        emit annonce(offreAboRien(supprime.error()));
        co_return;
    }
    emit annonce(QStringLiteral("Service supprimé."));
}

QCoro::Task<std::optional<QList<models::CatalogItem>>> OffreAboController::servicesDuCatalogue()
{
    // A lambda coroutine reads its captures through the function object that holds it, so the call
    // is made on a copy kept in this frame.
    auto lire = m_catalogue;
    QCoro::Task<QList<models::CatalogItem>> lecture = lire(m_repo.tenantId());
    Attempt<QList<models::CatalogItem>> lus = co_await attempt(this, std::move(lecture));
    if (!lus) {
        emit annonce(offreAboRien(lus.error()));
        co_return std::nullopt;
    }
    QList<models::CatalogItem> retenus;
    for (const models::CatalogItem& item : *lus) {
        // The active flag is tested here too, because a supplied reader may return anything. Of an
        // active service, an inactive one and an item of another nature, the first alone is kept.
        if (item.nature == QStringLiteral("service") && item.active)
            retenus << item;
    }
    // An empty choice is told and returned as none, so a caller holding a list knows it has at
    // least one item.
    if (retenus.isEmpty()) {
        emit annonce(QStringLiteral("Le catalogue ne contient aucun service actif à reprendre."));
        co_return std::nullopt;
    }
    co_return retenus;
}

QCoro::Task<data::ImportServicesAbo> OffreAboController::importer(QList<models::CatalogItem> coches) const
{
    QList<models::ServiceAbo> liste;
    for (const models::CatalogItem& item : coches) {
        // The item's name, price and currency are copied as they are now, and catalogId keeps the
        // link to where they came from.
        models::ServiceAbo s;
        s.nom = item.name;
        s.prixUnitaire = item.pv;
        s.devise = item.devise;
        s.actif = true;
        s.catalogId = item.id;
        liste << s;
    }
    // This method is not a coroutine: the list is finished before it returns, and the task owns
    // both the list and a copy of the repository, so it needs nothing from this object.
    return offreAboImporter(m_repo, std::move(liste));
}

QString OffreAboController::texteImport(const data::ImportServicesAbo& r)
{
    // Three cases. No failure gives the count written; a failure with nothing written gives the
    // reason alone; a failure midway, say 3 written of 5, gives "3 service(s) sur 5" and then the
    // reason. The failure text is inserted last, so a percent sign followed by a digit inside it
    // is not taken for a place to fill.
    if (r.echec.isEmpty())
        return QStringLiteral("%1 service(s) repris du catalogue.").arg(r.ecrits);
    if (r.ecrits == 0)
        return QStringLiteral("Rien n'a été enregistré : ") + r.echec;
    return QStringLiteral("%1 service(s) sur %2 repris du catalogue. Le reste n'a pas été enregistré : %3")
        .arg(r.ecrits)
        .arg(r.demandes)
        .arg(r.echec);
}

} // namespace zerya::state
