/*
 * Follows a tenant's lessons and its learning switch as live streams, and sends the user's
 * decisions to the cloud. Both streams start from tenantPath, which throws on an unusable tenant
 * id before a stream exists. The decision methods change nothing locally: their effect shows when
 * the watched documents change. The switch is the exception to the cloud calls, written to the
 * tenant document through AiAgentRepository.
 */
#include "agent/data/ai_lesson_repository.h"

#include "agent/data/ai_agent_repository.h"
#include "base/errors.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

QList<models::AiLesson> aiLessonsOfSnapshot(const cloud::QuerySnapshot& snapshot)
{
    QList<models::AiLesson> lessons;
    lessons.reserve(snapshot.docs.size());
    for (const cloud::DocumentSnapshot& doc : snapshot.docs)
        lessons.append(models::AiLesson::fromMap(doc.id, doc.data));
    return lessons;
}

bool aiLessonsActifOfSnapshot(const cloud::DocumentSnapshot& snapshot)
{
    return models::apprentissageActif(snapshot.data);
}

} // namespace

AiLessonRepository::AiLessonRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                       CallableClient client)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
{
}

QString AiLessonRepository::tenantPath() const
{
    if (m_tenantId.isEmpty() || m_tenantId.contains(QLatin1Char('/')))
        throw UserFacingError(QStringLiteral("Aucune entreprise."));
    return cloudpath::tenant(m_tenantId);
}

Stream<QList<models::AiLesson>> AiLessonRepository::watch(models::StatutLecon statut) const
{
    // The state is matched by its stored code. A lesson that changes state leaves this query and
    // appears in the one watching its new state.
    const cloud::Query query = m_documents->collection(tenantPath() + QStringLiteral("/aiLessons"))
                                   .where(QStringLiteral("status"), cloud::FilterOp::Equal,
                                          models::statut_lecon::code(statut))
                                   .orderBy(QStringLiteral("createdAt"), true)
                                   .limit(kMaxLessons);
    return services::SafeQuerySnapshots::safeSnapshots(query).map(&aiLessonsOfSnapshot);
}

Stream<bool> AiLessonRepository::watchActif() const
{
    // Watches the whole tenant document, so a change to an unrelated field can also trigger an
    // event; no comparison with the previous value is made here.
    const cloud::DocumentReference ref = m_documents->doc(tenantPath());
    return services::SafeDocSnapshots::safeSnapshots(ref).map(&aiLessonsActifOfSnapshot);
}

QCoro::Task<void> AiLessonRepository::setActif(bool actif) const
{
    // Shares this repository's store and client. As a local of the coroutine it lives until the
    // awaited write has finished.
    const AiAgentRepository config(m_tenantId, m_documents, m_client);
    QVariantMap keys;
    keys.insert(QStringLiteral("learningEnabled"), actif);
    co_await config.replaceKeys(std::move(keys));
}

QCoro::Task<void> AiLessonRepository::retenir(QString lessonId, QString regle, QString cible) const
{
    QVariantMap args;
    args.insert(QStringLiteral("lessonId"), lessonId);
    args.insert(QStringLiteral("decision"), QStringLiteral("retenir"));
    args.insert(QStringLiteral("regle"), regle);
    // An empty cible is left out of the call, whereas regle is sent even when empty.
    if (!cible.isEmpty())
        args.insert(QStringLiteral("cible"), cible);
    co_await m_client.call(QStringLiteral("aiLessonDecide"), std::move(args));
}

QCoro::Task<void> AiLessonRepository::ignorer(QString lessonId) const
{
    // Calls the same cloud function as retenir; the decision text tells the two apart, and no rule
    // goes with it.
    QVariantMap args;
    args.insert(QStringLiteral("lessonId"), lessonId);
    args.insert(QStringLiteral("decision"), QStringLiteral("ignorer"));
    co_await m_client.call(QStringLiteral("aiLessonDecide"), std::move(args));
}

QCoro::Task<void> AiLessonRepository::retirer(QString lessonId) const
{
    // Removal has its own cloud function, so the lesson id is sent without a decision.
    QVariantMap args;
    args.insert(QStringLiteral("lessonId"), lessonId);
    co_await m_client.call(QStringLiteral("aiLessonRemove"), std::move(args));
}

} // namespace zerya::data
