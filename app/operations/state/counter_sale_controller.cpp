/*
 * Reads what a sale needs through coroutines, keeps it in members and signals each change to
 * whoever draws it. load() comes first: it fills the catalogue and settings, then the stock, and
 * decides whether a branch has to be chosen, which is what lets chooseBranch() act. The queue
 * subscription runs beside it from construction, and dispo() joins its latest rows to the loaded
 * stock. record() sells with the settings load() left and hands the sale callbacks that outlive
 * this object without touching it. Waits go through attempt() where a failure becomes state, and
 * through guarded() where the value is needed as is.
 */
#include "operations/state/counter_sale_controller.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "catalogue/data/catalog_repository.h"
#include "common/cloud/conversation_reach.h"
#include "operations/data/stock_context_loader.h"
#include "sync/argent_en_file.h"
#include "sync/data/firestore_chat_repository.h"

#include <QPointer>

#include <utility>

namespace zerya::operations {

namespace {

QCoro::Task<QList<models::Conversation>> counterSaleSearch(QString tenantId, QString agentName,
                                                            std::shared_ptr<cloud::DocumentStore> documents,
                                                            cloud::ConversationReach reach, QString text, int limit)
{
    // Held in the coroutine's frame, so the repository lives until the search it started has
    // ended.
    std::shared_ptr<data::FirestoreChatRepository> repo;
    if (documents)
        repo = std::make_shared<data::FirestoreChatRepository>(tenantId, agentName, documents, nullptr);
    else
        repo = std::make_shared<data::FirestoreChatRepository>(tenantId, agentName);
    // The reach has to be set before the search starts, since the search runs with what the
    // repository holds then.
    repo->setReach(std::move(reach));
    QList<models::Conversation> found = co_await repo->searchConversations(std::move(text), limit);
    co_return found;
}

struct CounterSaleCatalogue {
    QList<models::CatalogItem> catalogue;
    models::InvoiceSettings settings;
};

// The arguments are taken by value because the task may still be running after the caller's own
// have gone. The reads follow one another, and if either throws, the whole result is lost: load()
// then keeps neither a catalogue without settings nor the reverse.
QCoro::Task<CounterSaleCatalogue> counterSaleCatalogue(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
{
    const data::CatalogRepository repository(std::move(tenantId), std::move(documents));
    CounterSaleCatalogue read;
    read.catalogue = co_await repository.fetchActive();
    read.settings = co_await repository.fetchInvoice();
    co_return read;
}

} // namespace

// The default queue is bound to the workspace signed in at construction, while dispo() asks for
// the workspace again at each call.
CounterSaleController::CounterSaleController(Deps deps, QObject* parent) : QObject(parent), m_deps(std::move(deps))
{
    // Only the signed-in workspace's rows: another one's branch may bear the same id.
    const Stream<QList<models::ArgentEnFile>> file =
        m_deps.queue ? m_deps.queue() : sync::argentEnFile(std::optional<QString>(tenantId()));
    m_queueSub = file.listen(
        [this](const QList<models::ArgentEnFile>& rows) {
            // Each event carries the whole list, so it replaces the previous rows. A stream error
            // is ignored and the last rows stay in use.
            m_queued = rows;
            emit changed();
        },
        [](std::exception_ptr) {});
}

CounterSaleController::~CounterSaleController()
{
    // The listener holds a bare `this`, so it must be cancelled before the members go.
    m_queueSub.cancel();
}

QString CounterSaleController::tenantId() const
{
    // No user function and nobody signed in both give an empty id, which load() reports as having
    // no company.
    const std::optional<models::AppUser> user = m_deps.user ? m_deps.user() : std::nullopt;
    return user ? user->tenantId : QString();
}

QMap<QString, double> CounterSaleController::dispo() const
{
    // Queued entries raise the branch's stock; queued sales leave it.
    return sync::stockAvecLaFile(m_stock.levels, m_queued, m_cityId, std::optional<QString>(tenantId()));
}

void CounterSaleController::setError(const QString& text)
{
    m_error = text;
    emit changed();
}

QCoro::Task<void> CounterSaleController::load()
{
    const QString tenant = tenantId();
    if (tenant.isEmpty()) {
        m_loading = false;
        m_error = QStringLiteral("Aucune entreprise.");
        emit changed();
        co_return;
    }
    const std::shared_ptr<cloud::DocumentStore> documents = m_deps.documents;
    // The non-empty tenant means the user function is set and has just returned someone, which
    // this dereference relies on.
    const QString cityId = m_deps.user()->cityId;
    Attempt<CounterSaleCatalogue> read = co_await attempt(this, counterSaleCatalogue(tenant, documents));
    // Cleared before the result is looked at, so a failed read ends the loading state too.
    m_loading = false;
    if (!read) {
        m_error = QStringLiteral("Catalogue indisponible : ") + failureText(read.error());
        emit changed();
        co_return;
    }
    m_catalogue = std::move(read->catalogue);
    m_settings = std::move(read->settings);
    // Announced before the stock is read, so the catalogue can be drawn without waiting for it.
    emit changed();

    const QString noCityFallback;
    // A failure here does not go through m_error; the catalogue and settings already announced
    // stay.
    const data::StockContextCharge charge =
        co_await guarded(this, data::chargerStockContext(tenant, cityId, noCityFallback, documents));
    m_stock = charge.context;
    m_cityId = charge.cityId;
    m_branches = charge.branches;
    // A seller attached to no branch sells from the one the sale chooses:
    // the only one at once, else the one picked.
    m_choixSuccursale = m_stock.enabled && m_cityId.isEmpty() && !m_branches.isEmpty();
    emit changed();
    // With one branch it is loaded at once; with three, the stock stays as read above until
    // chooseBranch() is called. The flag stays set afterwards, so another branch can still be
    // picked.
    if (m_choixSuccursale && m_branches.size() == 1)
        co_await chooseBranch(m_branches.first().id);
}

QCoro::Task<void> CounterSaleController::chooseBranch(QString cityId)
{
    // A seller with a branch of their own cannot be moved to another from here.
    if (!m_choixSuccursale || cityId.isEmpty())
        co_return;
    // Numbers this request so that a late answer can be recognised. If A is asked (1) and then B
    // (2), A's answer finds m_branchLoads at 2 and is dropped, whichever arrives first.
    const int load = ++m_branchLoads;
    const QString noCityFallback;
    const data::StockContextCharge charge =
        co_await guarded(this, data::chargerStockContext(tenantId(), cityId, noCityFallback, m_deps.documents));
    if (load != m_branchLoads || charge.cityId != cityId)
        co_return;
    // Levels and branch id change together with no wait between them, because dispo() combines the
    // two.
    m_stock = charge.context;
    m_cityId = charge.cityId;
    emit changed();
}

void CounterSaleController::clearProposals()
{
    m_proposes.clear();
    m_searching = false;
    emit clientsChanged();
}

QCoro::Task<void> CounterSaleController::searchClients(QString text)
{
    m_searching = true;
    emit clientsChanged();
    // The callable stays in this frame while its task runs, as a coroutine lambda needs for its
    // captures to remain valid.
    ChercheClients search = m_deps.chercherClients;
    if (!search) {
        const std::optional<models::AppUser> user = m_deps.user ? m_deps.user() : std::nullopt;
        const QString agent = user ? user->displayName : QString();
        const cloud::ConversationReach reach = user ? cloud::ConversationReach::of(*user) : cloud::ConversationReach();
        // Captures copies rather than `this`, so the search itself does not depend on this object.
        search = [tenant = tenantId(), agent, documents = m_deps.documents, reach](QString t, int limit) {
            return counterSaleSearch(tenant, agent, documents, reach, std::move(t), limit);
        };
    }
    Attempt<QList<models::Conversation>> found = co_await attempt(this, search(std::move(text), kResultats));
    // A failed search gives an empty list, as a search without matches does, and leaves m_error
    // alone.
    m_proposes = found ? std::move(*found) : QList<models::Conversation>();
    m_searching = false;
    emit clientsChanged();
}

QCoro::Task<std::optional<CounterSaleOutcome>> CounterSaleController::record(CounterSaleEntry entry)
{
    m_busy = true;
    m_error.clear();
    m_progress = QStringLiteral("Enregistrement…");
    emit changed();

    // A copy, so what is set for this sale does not alter the dependencies kept for the next. The
    // workspace comes from the entry's own user.
    CounterSaleDeps work = m_deps.sale;
    work.tenantId = entry.user.tenantId;
    work.documents = m_deps.documents;
    work.settings = m_settings;

    // The sale may call back after this object is destroyed; the pointer is then null and the
    // callbacks do nothing.
    const QPointer<CounterSaleController> self(this);
    CounterSaleView view;
    view.step = [self](QString label) {
        if (!self)
            return;
        self->m_progress = label;
        emit self->progressChanged();
    };
    view.printFailed = [self](QString text) {
        if (self)
            emit self->printFailed(text);
    };

    QCoro::Task<CounterSaleOutcome> sale = CounterSale::run(std::move(work), std::move(view), std::move(entry));
    // The sale runs until its first wait before `guarded` can watch: the
    // screen, and this with it, may be gone already.
    endIfGone(self);
    CounterSaleOutcome outcome = co_await guarded(this, std::move(sale));
    m_busy = false;
    m_progress.clear();
    // Only a refusal becomes an error and an empty result; any other outcome goes back to the
    // caller as it is.
    if (outcome.result == CounterSaleOutcome::Result::refused) {
        m_error = outcome.failure;
        emit changed();
        co_return std::nullopt;
    }
    emit changed();
    co_return outcome;
}

} // namespace zerya::operations
