/*
 * Keeps the sales stages, their order and the loss reasons, and carries a stage's new name over to
 * the conversations, which refer to their stage by name and not by identifier. ensureDefaults
 * fills an empty list; ensureInterestedStage then adds one stage to a list already filled, so it
 * has no effect before seeding. Some tasks read the repository's members after an await, so it
 * must outlive them. CrmStageRepository separately reports won conversations to the server and
 * turns failures into a zero count.
 */
#include "contacts/stage_repository.h"

#include "base/log.h"
#include "base/values.h"
#include "common/cloud/network_service.h"
#include "common/cloud/safe_reads.h"
#include "contacts/contacts_paths.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

#include <algorithm>

namespace zerya::data {

using cloud::FieldValue;
using cloud::FilterOp;
using models::SaleStage;

namespace {

const QString kInterested = QStringLiteral("Intéressé");
const QString kInterestedId = QStringLiteral("stage_interesse");

QString folded(const QString& name)
{
    return name.trimmed().toLower();
}

QList<SaleStage> stagesOf(const cloud::QuerySnapshot& snap)
{
    QList<SaleStage> out;
    out.reserve(snap.size());
    for (const auto& doc : snap.docs)
        out << SaleStage::fromMap(doc.id, doc.data);
    return out;
}

// Stable, so stages that share an order keep the sequence in which the query returned them.
void sortByOrder(QList<SaleStage>& stages)
{
    std::stable_sort(stages.begin(), stages.end(),
                     [](const SaleStage& a, const SaleStage& b) { return a.order < b.order; });
}

} // namespace

QStringList defaultLostReasons()
{
    return {QStringLiteral("Prix trop élevé"), QStringLiteral("Parti chez un concurrent"),
            QStringLiteral("Pas de budget"),   QStringLiteral("Injoignable"),
            QStringLiteral("Hors cible"),      QStringLiteral("Reporté")};
}

// The index gives identifier, order and outcome: 6, "Client", is won and 7, "Perdu", is lost, so
// inserting a name means moving both numbers. "Intéressé" gets "stage_2" here, not kInterestedId;
// ensureInterestedStage recognises it by name.
QList<SaleStage> defaultStages()
{
    const QStringList names = {QStringLiteral("Nouveau"),      QStringLiteral("Contacté"),
                               kInterested,                    QStringLiteral("Démo faite"),
                               QStringLiteral("Devis envoyé"), QStringLiteral("Négociation"),
                               QStringLiteral("Client"),       QStringLiteral("Perdu")};
    QList<SaleStage> out;
    for (int i = 0; i < names.size(); ++i) {
        SaleStage s;
        s.id = QStringLiteral("stage_%1").arg(i);
        s.name = names[i];
        s.order = i;
        s.isWon = i == 6;
        s.isLost = i == 7;
        out << s;
    }
    return out;
}

// Needs a list sorted by order, since the index found becomes the new stage's order. Nouveau,
// Contacté, Démo faite gives 2; without the demo stage, Nouveau, Client (won), Perdu gives 1; with
// no closing stage either, the result is the list's size.
int interestedInsertPosition(const QList<SaleStage>& sorted)
{
    for (int i = 0; i < sorted.size(); ++i) {
        if (folded(sorted[i].name) == QStringLiteral("démo faite"))
            return i;
    }
    for (int i = 0; i < sorted.size(); ++i) {
        if (sorted[i].isWon || sorted[i].isLost)
            return i;
    }
    return int(sorted.size());
}

// One past the highest order and not the count, so gaps cannot lead to a duplicate: 0, 1 and 5
// give 6, and an empty list gives 0.
int nextStageOrder(const QList<SaleStage>& stages)
{
    int next = 0;
    for (const SaleStage& s : stages)
        next = std::max(next, s.order + 1);
    return next;
}

QStringList lostReasonsFrom(const QVariantMap& settings, bool exists)
{
    const QVariant raw = settings.value(QStringLiteral("lostReasons"));
    // The defaults replace a missing document, a value that is not a list and an empty list. A
    // list whose entries all convert to "" still gives an empty result.
    if (!exists || raw.typeId() != QMetaType::QVariantList || raw.toList().isEmpty())
        return defaultLostReasons();
    QStringList out;
    for (const QVariant& v : raw.toList()) {
        const QString t = v.toString();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

// StageRepository ---------------------------------------------------------------

StageRepository::StageRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_functions([] { return CallableClient(); })
{
}

namespace {

struct StagePaths {
    std::shared_ptr<cloud::DocumentStore> store;
    QString tenant;

    cloud::CollectionReference stages() const
    {
        return store->collection(cloudpath::stages(tenant));
    }
    cloud::DocumentReference pipeline() const
    {
        return store->doc(cloudpath::pipelineSettings(tenant));
    }
    cloud::CollectionReference conversations() const
    {
        return store->collection(cloudpath::conversations(tenant));
    }
};

} // namespace

QCoro::Task<QList<SaleStage>> StageRepository::fetch() const
{
    const StagePaths p{m_documents, m_tenantId};
    const cloud::QuerySnapshot snap = co_await services::safeGet(p.stages().orderBy(QStringLiteral("order")));
    QList<SaleStage> out = stagesOf(snap);
    sortByOrder(out);
    co_return out;
}

Stream<QList<SaleStage>> StageRepository::watch() const
{
    const StagePaths p{m_documents, m_tenantId};
    return services::SafeQuerySnapshots::safeSnapshots(p.stages().orderBy(QStringLiteral("order")))
        .map([](const cloud::QuerySnapshot& snap) {
            QList<SaleStage> out = stagesOf(snap);
            sortByOrder(out);
            return out;
        });
}

QCoro::Task<void> StageRepository::save(SaleStage stage) const
{
    const StagePaths p{m_documents, m_tenantId};
    // An empty identifier marks a stage not stored yet: the store picks one, and the caller does
    // not get it back. Otherwise the fields are merged into the existing document.
    if (!stage.id.isEmpty()) {
        co_await p.stages().doc(stage.id).set(stage.toMap(), true);
    } else {
        const cloud::DocumentReference added = co_await p.stages().add(stage.toMap());
        Q_UNUSED(added);
    }
}

QCoro::Task<void> StageRepository::remove(QString stageId) const
{
    const StagePaths p{m_documents, m_tenantId};
    co_await p.stages().doc(stageId).remove();
}

// The index in the given list becomes the order, so callers pass every stage: one left out keeps
// its old number and may then share it. Only order is written, so a name changed elsewhere in the
// meantime survives.
QCoro::Task<void> StageRepository::reorder(QList<SaleStage> stages) const
{
    const StagePaths p{m_documents, m_tenantId};
    cloud::WriteBatch batch = m_documents->batch();
    for (int i = 0; i < stages.size(); ++i)
        batch.set(p.stages().doc(stages[i].id), {{QStringLiteral("order"), qint64(i)}}, true);
    co_await batch.commit();
}

// stage.name must be the name the conversations still carry: it is sent as oldName, and the local
// path searches by it.
QCoro::Task<void> StageRepository::rename(SaleStage stage, QString newName) const
{
    const QString name = newName.trimmed();
    if (name.isEmpty() || name == stage.name)
        co_return;
    const CallableClient functions = m_functions();
    QVariantMap args;
    args.insert(QStringLiteral("stageId"), stage.id);
    args.insert(QStringLiteral("oldName"), stage.name);
    args.insert(QStringLiteral("newName"), name);
    // co_await is not allowed inside a catch handler, so the exception is kept and judged after
    // the block. Success has already returned by then, so failure is set whenever control gets
    // there.
    std::exception_ptr failure;
    try {
        co_await functions.call(QStringLiteral("renameStage"), args);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A refusal (rights, validation) must not be bypassed by writing from
    // this device: only an unreachable server hands the work over.
    if (!services::estPanneReseau(failure))
        std::rethrow_exception(failure);
    co_await renameLocally(stage, name);
}

QCoro::Task<void> StageRepository::renameLocally(SaleStage stage, QString newName) const
{
    const StagePaths p{m_documents, m_tenantId};
    const QVariantMap renamed{{QStringLiteral("name"), newName}};
    co_await p.stages().doc(stage.id).set(renamed, true);
    // No cursor is needed: rewritten conversations stop matching the old name, so the same query
    // yields the next ones. This relies on newName differing from stage.name, which rename checks;
    // otherwise a full page would come back forever. A page shorter than kRenameBatch is the last,
    // and an exact multiple ends on an empty page.
    const cloud::Query page =
        p.conversations().where(QStringLiteral("stage"), FilterOp::Equal, stage.name).limit(kRenameBatch);
    for (;;) {
        const cloud::QuerySnapshot snap = co_await page.get();
        if (snap.isEmpty())
            co_return;
        cloud::WriteBatch batch = m_documents->batch();
        for (const auto& doc : snap.docs)
            batch.set(p.conversations().doc(doc.id), {{QStringLiteral("stage"), newName}}, true);
        co_await batch.commit();
        if (snap.size() < kRenameBatch)
            co_return;
    }
}

Stream<QStringList> StageRepository::watchLostReasons() const
{
    const StagePaths p{m_documents, m_tenantId};
    return services::SafeDocSnapshots::safeSnapshots(p.pipeline()).map([](const cloud::DocumentSnapshot& snap) {
        return lostReasonsFrom(snap.data, snap.exists);
    });
}

QCoro::Task<void> StageRepository::saveLostReasons(QStringList reasons) const
{
    const StagePaths p{m_documents, m_tenantId};
    // When no reason is left after trimming, an empty list is stored, which lostReasonsFrom reads
    // back as the defaults.
    QStringList kept;
    for (const QString& r : reasons) {
        const QString t = r.trimmed();
        if (!t.isEmpty())
            kept << t;
    }
    QVariantMap data;
    data.insert(QStringLiteral("lostReasons"), kept);
    data.insert(QStringLiteral("updatedAt"), FieldValue::serverTimestamp());
    co_await p.pipeline().set(data, true);
}

QCoro::Task<void> StageRepository::ensureDefaults() const
{
    const StagePaths p{m_documents, m_tenantId};
    const cloud::QuerySnapshot existing = co_await p.stages().limit(1).get();
    if (!existing.isEmpty())
        co_return;
    cloud::WriteBatch batch = m_documents->batch();
    // Fixed identifiers make a repeated seeding write the same eight documents instead of adding
    // eight more.
    for (const SaleStage& s : defaultStages())
        batch.set(p.stages().doc(s.id), s.toMap(), true);
    co_await batch.commit();
}

// Runs its insertion once per workspace: the stored flag keeps the stage from returning after a
// user has renamed or deleted it.
QCoro::Task<void> StageRepository::ensureInterestedStage() const
{
    const StagePaths p{m_documents, m_tenantId};
    const cloud::DocumentSnapshot settings = co_await p.pipeline().get();
    const QVariant done = settings.get(QStringLiteral("interestedStageAdded"));
    if (done.typeId() == QMetaType::Bool && done.toBool())
        co_return;
    // An empty list returns without setting the flag, so a later run can still handle the list
    // once it is filled.
    const cloud::QuerySnapshot snap = co_await p.stages().get();
    if (snap.isEmpty())
        co_return;
    QList<SaleStage> stages = stagesOf(snap);
    sortByOrder(stages);
    const QVariantMap flag{{QStringLiteral("interestedStageAdded"), true}};
    const bool present = std::any_of(stages.begin(), stages.end(),
                                     [](const SaleStage& s) { return folded(s.name) == folded(kInterested); });
    if (present) {
        co_await p.pipeline().set(flag, true);
        co_return;
    }
    const int at = interestedInsertPosition(stages);
    SaleStage interested;
    interested.id = kInterestedId;
    interested.name = kInterested;
    interested.order = at;
    cloud::WriteBatch batch = m_documents->batch();
    batch.set(p.stages().doc(kInterestedId), interested.toMap(), true);
    // With orders 0 to 6 and "Démo faite" at 2, the new stage takes 2, the old 2 to 6 become 3 to
    // 7, and the two before it are not written.
    for (int i = at; i < stages.size(); ++i)
        batch.set(p.stages().doc(stages[i].id), {{QStringLiteral("order"), qint64(i + 1)}}, true);
    // The flag travels in the same batch as the stage, so a failure cannot record the step as done
    // without the stage existing.
    batch.set(p.pipeline(), flag, true);
    co_await batch.commit();
}

// CrmStageRepository ------------------------------------------------------------

CrmStageRepository::CrmStageRepository(CallableClient client) : m_client(std::move(client)) {}

QCoro::Task<int> CrmStageRepository::syncWonAll(QStringList conversationIds) const
{
    if (conversationIds.isEmpty())
        co_return 0;
    // A copy in the coroutine's frame, so the pending call does not depend on this repository
    // staying alive.
    const CallableClient client = m_client;
    QVariantMap args;
    args.insert(QStringLiteral("conversationIds"), conversationIds);
    args.insert(QStringLiteral("won"), true);
    try {
        const QVariantMap reply = co_await client.call(QStringLiteral("syncContactStage"), args);
        const QVariant synced = reply.value(QStringLiteral("synced"));
        if (!values::isNumberType(synced.typeId()))
            co_return 0;
        co_return int(values::asInteger(synced));
    } catch (const CallableException& e) {
        zlog("", QStringLiteral("CRM conversion : ") + e.message());
    } catch (const std::exception& e) {
        zlog("", QStringLiteral("CRM conversion : ") + QString::fromUtf8(e.what()));
    } catch (...) {
        zlog("", QStringLiteral("CRM conversion : erreur inconnue"));
    }
    co_return 0;
}

// A failed call and a conversation the server did not count both give false, since syncWonAll logs
// failures and returns 0.
QCoro::Task<bool> CrmStageRepository::syncWon(QString conversationId) const
{
    QStringList ids{conversationId};
    const int count = co_await syncWonAll(ids);
    co_return count > 0;
}

// Start-up ----------------------------------------------------------------------

} // namespace zerya::data
