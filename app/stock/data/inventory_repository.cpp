/*
 * Reads inventories as live streams and changes them through cloud functions, except for a single
 * count, which is written straight to its line's document. Opening, counting, validating and
 * cancelling check the right first; since they are coroutines, a refusal reaches the caller when
 * the task is awaited, as other failures do. appeler() turns a failed function call into a
 * StockException. The lines of a sheet come from a chain of live pages, merged and posted as one
 * list.
 */
#include "stock/data/inventory_repository.h"

#include "base/values.h"
#include "common/cloud/safe_reads.h"
#include "common/models/app_user.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"
#include "stock/data/stock_paths.h"
#include "stock/models/stock.h"

#include <algorithm>
#include <vector>

namespace zerya::data {

using models::Inventaire;
using models::LigneInventaire;
using models::StockException;

namespace {

const QString& inventoryEchec()
{
    static const QString s = QStringLiteral("Échec de l'opération. Réessayez.");
    return s;
}

std::optional<Inventaire> inventoryOf(const cloud::DocumentSnapshot& snap)
{
    // A missing document gives nothing, and not an inventory filled with default values.
    if (!snap.exists)
        return std::nullopt;
    return Inventaire::fromMap(snap.id, snap.data);
}

QList<Inventaire> inventoriesOf(const cloud::QuerySnapshot& snap)
{
    QList<Inventaire> out;
    out.reserve(snap.size());
    for (const auto& doc : snap.docs)
        out << Inventaire::fromMap(doc.id, doc.data);
    return out;
}

// The lines of an inventory read page after page, each page live: a page
// that comes back full opens the next one after its last identifier, one
// that is no longer full closes those after it. The whole sheet is given
// once every open page has answered.
class InventoryLinesPaging : public std::enable_shared_from_this<InventoryLinesPaging> {
public:
    InventoryLinesPaging(cloud::Query base, std::weak_ptr<zerya::detail::StreamCore> out)
        : m_base(std::move(base)), m_out(std::move(out))
    {
    }

    void start() { openPage(0, {}); }
    // Dropping the pages drops their subscriptions too; a later start() begins again from the
    // first page.
    void stop() { m_pages.clear(); }

private:
    struct Page {
        QString after; // empty for the first page
        Subscription sub;
        // Unset until the first snapshot arrives. An empty list is an answer, and must not hold
        // deliver() back.
        std::optional<QList<cloud::DocumentSnapshot>> docs;
    };

    void openPage(size_t index, QString after)
    {
        // The pages from this one on were placed by an identifier that no longer holds, so the
        // whole tail goes before the new page takes its index.
        closeFrom(index);
        const cloud::Query q = after.isEmpty() ? m_base : m_base.startAfter(QVariantList{after});
        m_pages.push_back(std::make_unique<Page>());
        m_pages.back()->after = after;
        // This object owns the subscriptions that own the callbacks, so a strong pointer in them
        // would keep it alive for good. It also means the object must be held by a shared_ptr
        // before start() is called.
        std::weak_ptr<InventoryLinesPaging> weak = weak_from_this();
        m_pages.back()->sub = services::SafeQuerySnapshots::safeSnapshots(q).listen(
            [weak, index](const cloud::QuerySnapshot& snap) {
                if (auto self = weak.lock())
                    self->received(index, snap);
            },
            [weak](std::exception_ptr e) {
                if (auto self = weak.lock())
                    if (auto out = self->m_out.lock())
                        out->postError(std::move(e));
            });
    }

    void closeFrom(size_t index)
    {
        while (m_pages.size() > index)
            m_pages.pop_back();
    }

    void received(size_t index, const cloud::QuerySnapshot& snap)
    {
        // A snapshot may still arrive for a page that has been closed.
        if (index >= m_pages.size())
            return;
        m_pages[index]->docs = snap.docs;
        // Were a page 100 lines, 250 lines would give pages of 100, 100 and 50, the last one
        // ending the chain. With exactly 200, a third page opens, answers empty and ends it.
        if (snap.size() >= InventoryRepository::kLinesPage) {
            const QString last = snap.docs.last().id;
            // An edit inside a line leaves the last identifier alone and the next page stays. A
            // line inserted or removed can shift it, and the next page must then restart after the
            // new one, or lines would be repeated or lost at the join.
            if (m_pages.size() <= index + 1 || m_pages[index + 1]->after != last)
                openPage(index + 1, last);
        } else {
            // A limited query refills from the documents that follow, so a short page means that
            // nothing comes after it.
            closeFrom(index + 1);
        }
        // Comes last, because a page opened just above has no answer yet and makes deliver() wait;
        // called earlier, it could post a sheet with its end missing.
        deliver();
    }

    void deliver()
    {
        auto out = m_out.lock();
        if (!out)
            return;
        for (const auto& page : m_pages)
            if (!page->docs)
                return;
        // A line that cannot be read becomes an error on the stream instead of an exception thrown
        // through the snapshot callback.
        try {
            QList<LigneInventaire> lines;
            for (const auto& page : m_pages)
                for (const auto& doc : *page->docs)
                    lines << LigneInventaire::fromMap(doc.id, doc.data);
            // The pages have to follow identifiers, so the order by name is made here. The sort is
            // stable: lines with equal names keep their identifier order and do not swap places
            // from one snapshot to the next.
            std::stable_sort(lines.begin(), lines.end(), [](const LigneInventaire& a, const LigneInventaire& b) {
                return a.name.toLower() < b.name.toLower();
            });
            out->post(zerya::detail::dataVisit<QList<LigneInventaire>>(std::move(lines)));
        } catch (...) {
            out->postError(std::current_exception());
        }
    }

    cloud::Query m_base;
    // Weak because the core holds this object through its onListen and onCancel callbacks; a
    // strong pointer back would form a cycle that is never freed.
    std::weak_ptr<zerya::detail::StreamCore> m_out;
    std::vector<std::unique_ptr<Page>> m_pages;
};

} // namespace

InventoryRepository::InventoryRepository(QString tenantId, DroitInventaire droit,
                                         std::shared_ptr<cloud::DocumentStore> documents, CallableClient client)
    : m_tenantId(std::move(tenantId))
    , m_droit(std::move(droit))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
{
}

DroitInventaire InventoryRepository::droitDe(std::function<std::optional<models::AppUser>()> user)
{
    // The user is asked for at each check, not once, so a role changed while the repository lives
    // counts from the next request. No function, or no user, means no right.
    return [user = std::move(user)] {
        const std::optional<models::AppUser> now = user ? user() : std::nullopt;
        return now && now->mayManageStockAnywhere();
    };
}

const QString& InventoryRepository::refus()
{
    static const QString s = QStringLiteral(
        "Les inventaires sont réservés aux administrateurs et aux gestionnaires du stock de toutes les succursales.");
    return s;
}

void InventoryRepository::exigerDroit() const
{
    if (!autorise())
        throw StockException(refus());
}

// Reads ---------------------------------------------------------------------------------

Stream<std::optional<Inventaire>> InventoryRepository::watch(const QString& inventoryId) const
{
    const cloud::DocumentReference ref =
        m_documents->doc(cloudpath::inventories(m_tenantId) + QLatin1Char('/') + inventoryId);
    return services::SafeDocSnapshots::safeSnapshots(ref).map(&inventoryOf);
}

Stream<QList<Inventaire>> InventoryRepository::watchAll() const
{
    const cloud::Query q = m_documents->collection(cloudpath::inventories(m_tenantId))
                               .orderBy(QStringLiteral("at"), true)
                               .limit(kListLimit);
    return services::SafeQuerySnapshots::safeSnapshots(q).map(&inventoriesOf);
}

Stream<QList<LigneInventaire>> InventoryRepository::watchLines(const QString& inventoryId) const
{
    // Identifiers are unique and do not change, so a page can start after one without skipping or
    // repeating a line. A name could do neither.
    const cloud::Query base = m_documents->collection(cloudpath::inventoryLines(m_tenantId, inventoryId))
                                  .orderBy(cloud::kDocumentIdField)
                                  .limit(kLinesPage);
    auto core = std::make_shared<zerya::detail::StreamCore>();
    auto paging = std::make_shared<InventoryLinesPaging>(base, core);
    // Nothing is read until the core calls onListen; this callback is also what keeps the paging
    // alive after the method returns.
    core->onListen = [paging] { paging->start(); };
    core->onCancel = [paging] { paging->stop(); };
    return Stream<QList<LigneInventaire>>(core);
}

// Requests --------------------------------------------------------------------------------

QCoro::Task<QVariantMap> InventoryRepository::appeler(QString name, QVariantMap args) const
{
    try {
        const QVariantMap reply = co_await m_client.call(name, std::move(args));
        co_return reply;
    } catch (const CallableException& e) {
        // The function's own message is passed on as it stands; any other exception is replaced by
        // the general text.
        throw StockException(e.message());
    } catch (...) {
        throw StockException(inventoryEchec());
    }
}

// The parameters are taken by value because the coroutine can be suspended after the caller's own
// strings are gone.
QCoro::Task<QString> InventoryRepository::ouvrir(QString cityId, QString label, bool catalogueEntier) const
{
    exigerDroit();
    QVariantMap args{{QStringLiteral("tenantId"), m_tenantId},
                     {QStringLiteral("cityId"), cityId},
                     {QStringLiteral("label"), label}};
    // The key is sent for the whole catalogue alone and is otherwise absent, not empty.
    if (catalogueEntier)
        args.insert(QStringLiteral("scope"), QStringLiteral("catalogue"));
    const QVariantMap reply = co_await appeler(QStringLiteral("inventoryOpen"), std::move(args));
    co_return values::text(reply, QStringLiteral("inventoryId"));
}

QCoro::Task<void> InventoryRepository::compter(QString inventoryId, QString productId, std::optional<double> compte,
                                               QString note, QString parNom) const
{
    exigerDroit();
    // No count is written as an explicit null, which differs from 0, a line counted and found
    // empty. The time is the server's, so counts from several devices do not depend on their
    // clocks.
    const QVariantMap data{
        {QStringLiteral("compte"), compte ? QVariant(*compte) : QVariant::fromValue(nullptr)},
        {QStringLiteral("compteAt"), cloud::FieldValue::serverTimestamp()},
        {QStringLiteral("compteParNom"), parNom},
        {QStringLiteral("note"), note},
    };
    const cloud::DocumentReference ref =
        m_documents->doc(cloudpath::inventoryLines(m_tenantId, inventoryId) + QLatin1Char('/') + productId);
    co_await ref.set(data, true);
}

// Makes a single call and returns its figures with `done`; there is no loop here, so acting on
// `done` is left to the caller.
QCoro::Task<models::PaquetValidation> InventoryRepository::validerPaquet(QString inventoryId, bool zero) const
{
    exigerDroit();
    const QVariantMap args{{QStringLiteral("tenantId"), m_tenantId},
                           {QStringLiteral("inventoryId"), inventoryId},
                           {QStringLiteral("nonComptees"), zero ? QStringLiteral("zero") : QStringLiteral("ignorer")}};
    const QVariantMap reply = co_await appeler(QStringLiteral("inventoryValidate"), args);
    models::PaquetValidation p;
    p.applique = int(values::integer(reply, QStringLiteral("applique")));
    p.done = models::reading::isTrue(reply.value(QStringLiteral("done")));
    p.ignorees = int(values::integer(reply, QStringLiteral("ignorees")));
    co_return p;
}

QCoro::Task<QVariantMap> InventoryRepository::annuler(QString inventoryId) const
{
    exigerDroit();
    const QVariantMap args{{QStringLiteral("tenantId"), m_tenantId}, {QStringLiteral("inventoryId"), inventoryId}};
    const QVariantMap reply = co_await appeler(QStringLiteral("inventoryCancel"), args);
    co_return reply;
}

} // namespace zerya::data
