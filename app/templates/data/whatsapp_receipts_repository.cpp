/*
 * Reads and writes one boolean in a tenant's settings document. Both directions build the path
 * through the same helper and use the same key, so what one stores the other finds. No value is
 * cached: each read fetches the document again.
 */
#include "templates/data/whatsapp_receipts_repository.h"

#include "common/cloud/cloud_paths.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

#include <QVariantMap>

namespace zerya::data {

namespace {

const QString kAccusesLecture = QStringLiteral("accusesLecture");

QString reglagesWhatsapp(const QString& tenantId)
{
    return cloudpath::tenant(tenantId) + QStringLiteral("/automations/whatsapp");
}

} // namespace

AccusesLectureRepository::AccusesLectureRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

QCoro::Task<bool> AccusesLectureRepository::lire() const
{
    const cloud::DocumentReference ref = m_documents->doc(reglagesWhatsapp(m_tenantId));
    const cloud::DocumentSnapshot snap = co_await ref.get();
    const QVariant value = snap.data.value(kAccusesLecture);
    // The type is tested first because toBool alone would also turn a stored 1 or the text "yes"
    // into true. A missing field gives an invalid value, hence false.
    co_return value.typeId() == QMetaType::Bool && value.toBool();
}

QCoro::Task<void> AccusesLectureRepository::ecrire(bool actifs) const
{
    const cloud::DocumentReference ref = m_documents->doc(reglagesWhatsapp(m_tenantId));
    QVariantMap fields{{kAccusesLecture, actifs}};
    co_await ref.set(std::move(fields), true);
}

} // namespace zerya::data
