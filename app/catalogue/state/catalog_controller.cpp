/*
 * Runs the catalogue's live reads and its one-shot flows. watch() is what fills the items, online
 * ids and ad product; the writes leave those fields alone, and their effect shows when the streams
 * deliver it. Plain writes go through catalogWrite(), which reports with failed(), while exchanges
 * with Dosra raise the busy flag and report with succeeded() or dosraFailed(). edit() chains
 * reads, form, save, photo clean-up and optional export. The flows copy the repository into their
 * own frame first, since the controller may be destroyed while they wait.
 */
#include "catalogue/state/catalog_controller.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/logged_write.h"
#include "base/log.h"
#include "base/values.h"
#include "catalogue/data/category_repository.h"

#include <QPointer>

namespace zerya::state {

using models::CatalogItem;

namespace {

qint64 catalogCount(const QVariantMap& result, const QString& key)
{
    // A key missing from the reply counts as 0.
    return values::integer(result, key, 0);
}

// Both parameters are taken by value and so live in the coroutine's frame: the task needs neither
// the controller nor the caller's variables.
QCoro::Task<models::ProductCategory> catalogCreateCategory(data::CategoryRepository repository, QString name)
{
    const data::CategorieRetenue kept = co_await repository.creerOuReprendre(std::move(name));
    co_return kept.categorie;
}

// The new id comes out through the shared string because catalogWrite() accepts only a task
// without a result. It stays empty until the save has succeeded.
QCoro::Task<void> catalogSaveInto(data::CatalogRepository repository, CatalogItem item, std::shared_ptr<QString> id)
{
    *id = co_await repository.save(std::move(item));
}

// Awaits one write to its end, whatever becomes of the controller; its
// failure is logged and, while the controller is there, told in its own
// words. True when it went through.
QCoro::Task<bool> catalogWrite(QPointer<CatalogController> self, QCoro::Task<void> work)
{
    // An empty optional means success; otherwise it holds the text to show. The controller is
    // looked up only after the wait, through the QPointer.
    const std::optional<QString> failure = co_await loggedWrite(std::move(work));
    if (failure)
        ifAlive(self, [&] { emit self->failed(*failure); });
    co_return !failure;
}

QCoro::Task<void> catalogDeleteMedia(CatalogController::DeleteMedia deleteMedia, QString url)
{
    // Callers pass their photo fields without testing them; an empty URL means there is no file to
    // delete.
    if (url.isEmpty())
        co_return;
    const std::optional<QString> gone = url;
    auto deleting = deleteMedia(gone);
    co_await std::move(deleting);
}

} // namespace

// The repository is built from the members, the parameters having been moved from already. This
// relies on m_tenantId and m_documents being declared before m_repository in the class.
CatalogController::CatalogController(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                     QObject* parent)
    : QObject(parent), m_tenantId(std::move(tenantId)), m_documents(std::move(documents)),
      m_repository(m_tenantId, m_documents)
{
}

CatalogController::~CatalogController() = default;

QString CatalogController::exportMessage(const QVariantMap& result)
{
    const qint64 created = catalogCount(result, QStringLiteral("created"));
    const qint64 skipped = catalogCount(result, QStringLiteral("skipped"));
    // Tested before the skipped count is used: 0 created and 12 skipped gives this sentence alone,
    // while 3 created and 2 skipped gives "3 référence(s) créée(s) dans Dosra, 2 déjà
    // présente(s).".
    if (created == 0)
        return QStringLiteral("Rien à ajouter : tout existe déjà dans Dosra.");
    QString text = QString::number(created) + QStringLiteral(" référence(s) créée(s) dans Dosra");
    if (skipped != 0)
        text += QStringLiteral(", ") + QString::number(skipped) + QStringLiteral(" déjà présente(s)");
    return text + QStringLiteral(".");
}

QString CatalogController::importMessage(const QVariantMap& result)
{
    // Zeros are spelled out here, unlike in exportMessage(): 0 created and 4 updated gives "0
    // ajoutée(s), 4 mise(s) à jour.".
    QString text = QString::number(catalogCount(result, QStringLiteral("created"))) + QStringLiteral(" ajoutée(s), ")
                   + QString::number(catalogCount(result, QStringLiteral("updated"))) + QStringLiteral(" mise(s) à jour");
    const qint64 skipped = catalogCount(result, QStringLiteral("skipped"));
    if (skipped != 0)
        text += QStringLiteral(", ") + QString::number(skipped) + QStringLiteral(" sans code-barres ignorée(s)");
    return text + QStringLiteral(".");
}

void CatalogController::watch()
{
    // The callbacks hold this guarded pointer rather than `this`, so a delivery after the
    // controller's end does nothing.
    QPointer<CatalogController> self(this);
    m_itemsSub = m_repository.watch().listen(
        [self](const QList<CatalogItem>& items) {
            if (!self)
                return;
            self->m_items = items;
            // Set by an empty list too, which tells an empty catalogue from one not read yet. It
            // is not lowered again.
            self->m_loaded = true;
            self->m_streamError.clear();
            emit self->itemsChanged();
        },
        [self](std::exception_ptr error) {
            if (!self)
                return;
            // The last items received are kept beside the error. The signal is the same as for new
            // items, so its listeners have to look at streamError() as well.
            self->m_streamError = errorText(error);
            emit self->itemsChanged();
        });
    // This stream and the next have no error callback: streamError() speaks for the catalogue's
    // items only.
    m_onlineSub = m_repository.watchOnlineProductIds().listen([self](const QStringList& ids) {
        if (!self)
            return;
        self->m_onlineIds = QSet<QString>(ids.begin(), ids.end());
        emit self->onlineIdsChanged();
    });
    m_adSub = m_repository.watchAdProduct().listen([self](const models::AdProduct& ad) {
        if (!self)
            return;
        self->m_adProduct = ad;
        emit self->adProductChanged();
    });
}

void CatalogController::setBusy(bool busy)
{
    m_busy = busy;
    emit busyChanged(busy);
}

std::function<QCoro::Task<models::ProductCategory>(QString name)> CatalogController::categoryCreator() const
{
    // The returned function owns a copy of the repository and does not capture `this`, so the form
    // may call it after the controller is gone.
    const data::CategoryRepository categoryRepository(m_tenantId, m_documents);
    return [categoryRepository](QString name) { return catalogCreateCategory(categoryRepository, std::move(name)); };
}

QCoro::Task<void> CatalogController::edit(OpenForm openForm, DeleteMedia deleteMedia)
{
    const QPointer<CatalogController> self(this);
    const data::CatalogRepository repository = m_repository;
    const data::CategoryRepository categoryReader(m_tenantId, m_documents);
    auto reading = categoryReader.fetch();
    // attempt() turns a failure into a value to test. The code after it uses `this` unchecked,
    // which relies on the flow ending there when the controller is gone.
    const Attempt<QList<models::ProductCategory>> read = co_await attempt(this, std::move(reading));
    if (!read) {
        // The categories are indispensable: the flow stops with a log line and emits no signal.
        zlog("[CATALOGUE]", QStringLiteral("catégories illisibles : ") + errorText(read.error()));
        co_return;
    }
    FormFacts facts;
    facts.categories = *read;
    auto fetching = repository.fetchInvoice();
    const Attempt<models::InvoiceSettings> settings = co_await attempt(this, std::move(fetching));
    // The settings are optional: if they cannot be read the form opens all the same, as though
    // there were no Dosra account. An identifier made of blanks counts as none.
    if (settings)
        facts.dosraAccount = !settings->crmIdm.trimmed().isEmpty();
    else
        zlog("[CATALOGUE]", QStringLiteral("réglages de facturation illisibles : ") + errorText(settings.error()));
    // From here on the flow goes on without the controller: what the form
    // leaves behind is dealt with either way.
    auto opening = openForm(std::move(facts));
    const FormOutcome outcome = co_await std::move(opening);
    if (!outcome.saving) {
        // Dismissed: a photo uploaded meanwhile belongs to nothing.
        auto dropping = catalogDeleteMedia(deleteMedia, outcome.unsavedPhoto);
        co_await std::move(dropping);
        co_return;
    }
    const Saving& saving = *outcome.saving;
    auto id = std::make_shared<QString>();
    QCoro::Task<void> storing = catalogSaveInto(repository, saving.item, id);
    const bool saved = co_await catalogWrite(self, std::move(storing));
    if (!saved) {
        // The stored item still points to its former photo, so only the new upload goes. With
        // photo A replaced by B, a failed save deletes B and a successful one deletes A.
        auto dropping = catalogDeleteMedia(deleteMedia, saving.uploadedPhoto);
        co_await std::move(dropping);
        co_return;
    }
    // The old photo goes only once the item no longer points to it.
    auto replacing = catalogDeleteMedia(deleteMedia, saving.replacedPhoto);
    co_await std::move(replacing);
    if (saving.push) {
        // exportToDosra() is a member and needs a live controller. When it is gone the flow ends
        // here, with the item saved and the old photo dealt with, but nothing sent.
        endIfGone(self);
        // The id comes from the save, not from the form's item, which may not have had one yet.
        const std::optional<QStringList> pushed = QStringList(*id);
        auto pushing = exportToDosra(pushed);
        co_await std::move(pushing);
    }
}

QCoro::Task<void> CatalogController::exportToDosra(std::optional<QStringList> ids)
{
    // Each write runs on a copy of the repository, which lives as long as the write.
    const data::CatalogRepository repository = m_repository;
    setBusy(true);
    auto exporting = repository.exportToCrm(std::move(ids));
    // A failure lands in `result` instead of leaving the coroutine, so both outcomes reach
    // setBusy(false).
    const Attempt<QVariantMap> result = co_await attempt(this, std::move(exporting));
    if (result)
        emit succeeded(exportMessage(*result));
    else
        emit dosraFailed(failureText(result.error()));
    setBusy(false);
}

QCoro::Task<void> CatalogController::importFromDosra()
{
    const data::CatalogRepository repository = m_repository;
    setBusy(true);
    auto importing = repository.importFromCrm();
    const Attempt<QVariantMap> result = co_await attempt(this, std::move(importing));
    // Only the counts are used here; imported items reach the list through the watch() stream.
    if (result)
        emit succeeded(importMessage(*result));
    else
        emit dosraFailed(failureText(result.error()));
    setBusy(false);
}

QCoro::Task<void> CatalogController::remove(QString itemId)
{
    const data::CatalogRepository repository = m_repository;
    QCoro::Task<void> removing = repository.remove(std::move(itemId));
    // `this` becomes a QPointer at the call, so the report stays guarded during the wait. The
    // result is ignored: success emits nothing.
    co_await catalogWrite(this, std::move(removing));
}

QCoro::Task<void> CatalogController::toggleAdProduct(CatalogItem item)
{
    const data::CatalogRepository repository = m_repository;
    // Left empty, it clears the ad product. With "p1" promoted, toggling "p1" clears it and
    // toggling "p2" puts "p2" in its place.
    std::optional<CatalogItem> chosen;
    if (!isAdProduct(item.id))
        chosen = item;
    QCoro::Task<void> setting = repository.setAdProduct(std::move(chosen));
    co_await catalogWrite(this, std::move(setting));
}

QCoro::Task<void> CatalogController::removeAdProduct()
{
    const data::CatalogRepository repository = m_repository;
    QCoro::Task<void> setting = repository.setAdProduct(std::nullopt);
    co_await catalogWrite(this, std::move(setting));
}

QCoro::Task<void> CatalogController::toggleOnline(CatalogItem item)
{
    const data::CatalogRepository repository = m_repository;
    // Worked out before the item is moved from, against the ids last delivered by the stream. The
    // write gets the wanted state, not an order to flip.
    const bool online = !isOnline(item.id);
    QCoro::Task<void> toggling = repository.toggleOnlineProduct(std::move(item), online);
    co_await catalogWrite(this, std::move(toggling));
}

} // namespace zerya::state
