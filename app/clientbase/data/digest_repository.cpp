#include "clientbase/data/digest_repository.h"

#include "base/values.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"
#include "platform/settings/app_settings.h"

namespace zerya::data {

QString DigestRepository::operatorTenantIdDuProcessus()
{
    return cloud::hasCloudApp() ? cloud::cloudSettings().operatorTenantId : QString();
}

DigestRepository::DigestRepository(models::AppUser user, QString operatorTenantId, CallableClient client,
                                   std::shared_ptr<cloud::DocumentStore> documents)
    : m_user(std::move(user))
    , m_operatorTenantId(std::move(operatorTenantId))
    , m_client(std::move(client))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

bool DigestRepository::mayDigest() const
{
    return m_user.isAdmin() && !m_user.tenantId.isEmpty() && !m_operatorTenantId.isEmpty() &&
           m_user.tenantId == m_operatorTenantId;
}

void DigestRepository::exigerDigest() const
{
    if (!mayDigest())
        throw CallableException(QStringLiteral("Réservé aux administrateurs de la plateforme."),
                                QStringLiteral("permission-denied"));
}

void DigestRepository::exigerNumeros() const
{
    if (!mayNumeros() || m_user.tenantId.isEmpty())
        throw CallableException(QStringLiteral("Vous n'avez pas le droit de changer les numéros du résumé."),
                                QStringLiteral("permission-denied"));
}

cloud::DocumentReference DigestRepository::reglages() const
{
    return m_documents->doc(cloudpath::tenant(m_user.tenantId) + QStringLiteral("/automations/digest"));
}

Stream<bool> DigestRepository::automatique() const
{
    return services::SafeDocSnapshots::safeSnapshots(reglages()).map([](const cloud::DocumentSnapshot& snap) {
        const QVariant v = snap.data.value(QStringLiteral("enabled"));
        return snap.exists && v.typeId() == QMetaType::Bool && v.toBool();
    });
}

QCoro::Task<void> DigestRepository::basculer(bool actif) const
{
    exigerDigest();
    const cloud::DocumentReference ref = reglages();
    QVariantMap data{{QStringLiteral("enabled"), actif},
                     {QStringLiteral("updatedAt"), cloud::FieldValue::serverTimestamp()}};
    QCoro::Task<void> ecriture = ref.set(std::move(data), true);
    co_await std::move(ecriture);
}

QCoro::Task<models::EssaiDigest> DigestRepository::essai(bool envoyer) const
{
    exigerDigest();
    const QVariantMap args{{QStringLiteral("envoyer"), envoyer}};
    QCoro::Task<QVariantMap> appel = m_client.call(QStringLiteral("previewDosraDigest"), args);
    const QVariantMap reply = co_await std::move(appel);
    co_return models::EssaiDigest::fromMap(reply);
}

QCoro::Task<models::ListeDigest> DigestRepository::candidats(bool frais) const
{
    exigerDigest();
    const QVariantMap args{{QStringLiteral("envoyer"), false}, {QStringLiteral("tout"), true},
                           {QStringLiteral("frais"), frais}};
    QCoro::Task<QVariantMap> appel = m_client.call(QStringLiteral("previewDosraDigest"), args);
    const QVariantMap reply = co_await std::move(appel);
    co_return models::ListeDigest::fromMap(reply);
}

QCoro::Task<models::EnvoiDigest> DigestRepository::envoyer(QStringList ids, QString canal) const
{
    exigerDigest();
    const QVariantMap args{{QStringLiteral("ids"), values::asVariantList(ids)}, {QStringLiteral("canal"), canal}};
    QCoro::Task<QVariantMap> appel = m_client.call(QStringLiteral("sendDosraDigest"), args);
    const QVariantMap reply = co_await std::move(appel);
    co_return models::EnvoiDigest::fromMap(reply);
}

QCoro::Task<models::NumerosDigest> DigestRepository::numeros(QString conversationId) const
{
    // An identifier holding "/" is refused rather than read as another path.
    // From the server: the save replaces the whole stored list, so the
    // sheet must start from that list, never from an older or missing copy.
    const cloud::DocumentReference ref =
        m_documents->collection(cloudpath::conversations(m_user.tenantId)).doc(conversationId);
    QCoro::Task<cloud::DocumentSnapshot> lecture = ref.get(cloud::Source::Server);
    const cloud::DocumentSnapshot snap = co_await std::move(lecture);
    co_return models::NumerosDigest::depuis(snap.exists ? snap.data : QVariantMap(), conversationId);
}

QCoro::Task<void> DigestRepository::enregistrerNumeros(QString conversationId, models::NumerosDigest numeros) const
{
    exigerNumeros();
    const QVariantMap args{{QStringLiteral("conversationId"), conversationId},
                           {QStringLiteral("numeros"), numeros.numeros()}};
    QCoro::Task<QVariantMap> appel = m_client.call(QStringLiteral("setDigestExtraNumbers"), args);
    co_await std::move(appel);
}

} // namespace zerya::data
