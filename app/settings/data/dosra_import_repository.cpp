/*
 * Drives two paged server jobs, the import of sales and the re-derivation of their categories, and
 * remembers which point of sale belongs to a branch. Each page method makes one call and turns the
 * reply into a page structure; the caller repeats it until fini is true. Import pages are chosen
 * by number, recategorisation pages by the after cursor of the previous reply.
 */
#include "settings/data/dosra_import_repository.h"

#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

int intOf(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    // Numbers are read as double and truncated, so 12 and 12.0 both give 12; a missing or null
    // count gives 0.
    return v.isValid() && !v.isNull() ? static_cast<int>(v.toDouble()) : 0;
}

bool finiOf(const QVariantMap& map)
{
    const QVariant v = map.value(QStringLiteral("fini"));
    // A missing value, null or the string "false" all count as finished, so a malformed reply ends
    // the caller's loop instead of prolonging it.
    return !(v.typeId() == QMetaType::Bool && !v.toBool());
}

} // namespace

DosraImportPage DosraImportPage::fromMap(const QVariantMap& map)
{
    DosraImportPage p;
    p.fini = finiOf(map);
    p.importees = intOf(map, QStringLiteral("importees"));
    p.deja = intOf(map, QStringLiteral("deja"));
    p.natives = intOf(map, QStringLiteral("natives"));
    const QVariant total = map.value(QStringLiteral("total"));
    // The total stays unset when the reply has none, which keeps "unknown" distinct from a total
    // of 0.
    if (total.isValid() && !total.isNull())
        p.total = static_cast<int>(total.toDouble());
    return p;
}

RecategorizePage RecategorizePage::fromMap(const QVariantMap& map)
{
    RecategorizePage p;
    p.fini = finiOf(map);
    const QVariant after = map.value(QStringLiteral("after"));
    p.after = after.isValid() && !after.isNull() ? after.toString() : QString();
    p.corrigees = intOf(map, QStringLiteral("corrigees"));
    return p;
}

DosraImportRepository::DosraImportRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                             CallableClient client)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
{
}

QString DosraImportRepository::dayKey(const QDate& day)
{
    // The fixed pattern does not depend on the user's locale; an invalid date gives an empty
    // string.
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QCoro::Task<QMap<QString, QString>> DosraImportRepository::pointsDeVente() const
{
    const cloud::DocumentSnapshot snap =
        co_await services::safeGetDoc(m_documents->doc(QStringLiteral("tenants/%1/automations/dosraImport").arg(m_tenantId)));
    QMap<QString, QString> out;
    const QVariant idSuc = snap.data.value(QStringLiteral("idSuc"));
    // A missing document or an idSuc that is not a map gives an empty result rather than an error.
    if (!snap.exists || idSuc.typeId() != QMetaType::QVariantMap)
        co_return out;
    const QVariantMap entries = idSuc.toMap();
    // Values are converted to text, so an identifier stored as the number 3 comes back as "3".
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        out.insert(it.key(), it.value().toString());
    co_return out;
}

QCoro::Task<void> DosraImportRepository::memoriserPointDeVente(QString branche, QString pointDeVente) const
{
    // The branch is a key of a nested map, so the merging write reaches that one entry of idSuc.
    QVariantMap data{{QStringLiteral("idSuc"), QVariantMap{{branche, pointDeVente}}}};
    co_await m_documents->doc(QStringLiteral("tenants/%1/automations/dosraImport").arg(m_tenantId))
        .set(std::move(data), true);
}

QCoro::Task<DosraImportPage> DosraImportRepository::importerPage(QString branche, QDate du, QString pointDeVente,
                                                                 int page, QDate au) const
{
    QVariantMap args{{QStringLiteral("city"), branche},
                     {QStringLiteral("idSuc"), pointDeVente},
                     {QStringLiteral("from"), dayKey(du)},
                     {QStringLiteral("to"), dayKey(au)},
                     {QStringLiteral("page"), page},
                     {QStringLiteral("per"), kImportPageSize}};
    const QVariantMap result = co_await m_client.call(QStringLiteral("importDosraSales"), std::move(args));
    co_return DosraImportPage::fromMap(result);
}

QCoro::Task<RecategorizePage> DosraImportRepository::recategoriserPage(QString after) const
{
    QVariantMap args{{QStringLiteral("per"), kRecategorizePageSize}};
    // With an empty cursor the key is left out altogether, which is how the first page is
    // requested; later calls pass the after of the preceding page.
    if (!after.isEmpty())
        args.insert(QStringLiteral("after"), after);
    const QVariantMap result = co_await m_client.call(QStringLiteral("recategorizeOperations"), std::move(args));
    co_return RecategorizePage::fromMap(result);
}

} // namespace zerya::data
