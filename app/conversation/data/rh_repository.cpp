/*
 * Reads the workspace's workers with one query and converts each document into a Travailleur,
 * keeping the query's order. A field of an unexpected type becomes an empty text instead of an
 * error, so one odd document does not cost the caller the whole list.
 */
#include "conversation/data/rh_repository.h"

#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

#include <stdexcept>

namespace zerya::data {

namespace {

// Missing or non-text values read as empty (numbers keep their digits).
QString rhText(const QVariantMap& data, const QString& key)
{
    const QVariant v = data.value(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    // A phone number stored as the integer 612345678 comes out as that text.
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)
        return v.toString();
    // Booleans, lists and missing keys end here.
    return {};
}

Travailleur travailleurOf(const cloud::DocumentSnapshot& doc)
{
    Travailleur t;
    t.id = doc.id;
    t.nom = rhText(doc.data, QStringLiteral("nom"));
    t.telephone = rhText(doc.data, QStringLiteral("telephone"));
    t.telephone2 = rhText(doc.data, QStringLiteral("telephone2"));
    t.posteNom = rhText(doc.data, QStringLiteral("posteNom"));
    const QVariant actif = doc.data.value(QStringLiteral("actif"));
    // Only a stored boolean false makes a worker inactive; a missing field, the number 0 or the
    // text "false" leaves them active.
    t.actif = !(actif.typeId() == QMetaType::Bool && !actif.toBool());
    return t;
}

} // namespace

RhRepository::RhRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

QCoro::Task<QList<Travailleur>> RhRepository::fetchTravailleurs() const
{
    // Reaches the caller as an exception, so an empty list means that the query found no workers.
    if (!m_documents)
        throw std::runtime_error("no cloud connection");
    const cloud::Query query =
        m_documents->collection(QStringLiteral("tenants/%1/rhTravailleurs").arg(m_tenantId)).orderBy(QStringLiteral("nom"));
    const cloud::QuerySnapshot snap = co_await services::safeGet(query);
    QList<Travailleur> out;
    out.reserve(snap.size());
    for (const auto& doc : snap.docs)
        out << travailleurOf(doc);
    co_return out;
}

} // namespace zerya::data
