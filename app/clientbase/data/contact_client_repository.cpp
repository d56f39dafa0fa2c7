#include "clientbase/data/contact_client_repository.h"

#include "common/cloud/cloud_paths.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

ContactClientRepository::ContactClientRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

cloud::DocumentReference ContactClientRepository::conversation(const QString& conversationId) const
{
    // An identifier holding "/" is refused rather than read as another path.
    return m_documents->collection(cloudpath::conversations(m_tenantId)).doc(conversationId);
}

QCoro::Task<QList<models::LigneNumero>> ContactClientRepository::numerosSupplementaires(QString conversationId) const
{
    if (conversationId.isEmpty())
        co_return QList<models::LigneNumero>(); // no conversation, nothing stored for it
    const cloud::DocumentReference ref = conversation(conversationId);
    const cloud::DocumentSnapshot snapshot = co_await ref.get();
    co_return models::lignesDigestExtra(snapshot.data.value(QStringLiteral("digestExtra")));
}

QCoro::Task<QList<models::Echange>> ContactClientRepository::derniersEchanges(QString conversationId) const
{
    if (conversationId.isEmpty())
        co_return QList<models::Echange>();
    const cloud::Query query = conversation(conversationId)
                                   .collection(QStringLiteral("messages"))
                                   .orderBy(QStringLiteral("timestamp"), true)
                                   .limit(kDerniersEchanges);
    const cloud::QuerySnapshot snapshot = co_await query.get();
    QList<models::Echange> echanges;
    echanges.reserve(snapshot.docs.size());
    for (const cloud::DocumentSnapshot& doc : snapshot.docs)
        echanges.append(models::Echange::fromMap(doc.data));
    co_return echanges;
}

} // namespace zerya::data
