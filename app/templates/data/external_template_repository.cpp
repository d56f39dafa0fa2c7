/*
 * Keeps a workspace's external template rules in a collection under its tenant path and collects
 * the template names a rule can refer to. Rules pass through ExternalTemplateRule::fromMap on the
 * way in and toMap on the way out, with the document's id kept outside the map. The repository
 * holds no copy of the rules: watch delivers them as a stream, and each write goes to the store.
 */
#include "templates/data/external_template_repository.h"

#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"
#include "templates/data/template_repository.h"

#include <QSet>

#include <algorithm>

namespace zerya::data {

namespace {

QString rulesPath(const QString& tenantId)
{
    return cloudpath::tenant(tenantId) + QStringLiteral("/externalTemplates");
}

QList<ExternalTemplateRule> rulesOf(const cloud::QuerySnapshot& snap)
{
    QList<ExternalTemplateRule> out;
    out.reserve(snap.size());
    // fromMap throws on a field of the wrong type and nothing catches it here, so one such
    // document fails the list for the whole snapshot.
    for (const cloud::DocumentSnapshot& doc : snap.docs)
        out << ExternalTemplateRule::fromMap(doc.id, doc.data);
    return out;
}

} // namespace

ExternalTemplateRule ExternalTemplateRule::fromMap(const QString& id, const QVariantMap& data)
{
    namespace r = models::reading;
    ExternalTemplateRule rule;
    rule.id = id;
    rule.templateName = r::text(data, QStringLiteral("templateName")).value_or(QString());
    rule.stage = r::text(data, QStringLiteral("stage")).value_or(QString());
    rule.description = r::text(data, QStringLiteral("description")).value_or(QString());
    rule.priority = r::truncatedNumber(data, QStringLiteral("priority")).value_or(0);
    const QVariant enabled = data.value(QStringLiteral("enabled"));
    // Only a stored boolean false turns the rule off; a missing value or another type leaves it
    // on.
    rule.enabled = !(enabled.typeId() == QMetaType::Bool && !enabled.toBool());
    return rule;
}

// Trimming makes the stored text agree with isFallback and isEmpty: a template name of spaces is
// saved as "", the rule for every other template. The id is left out because it is the document's
// own name.
QVariantMap ExternalTemplateRule::toMap() const
{
    return {{QStringLiteral("templateName"), templateName.trimmed()},
            {QStringLiteral("stage"), stage.trimmed()},
            {QStringLiteral("description"), description.trimmed()},
            {QStringLiteral("priority"), priority},
            {QStringLiteral("enabled"), enabled}};
}

ExternalTemplateRepository::ExternalTemplateRepository(QString tenantId,
                                                       std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId)),
      m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

Stream<QList<ExternalTemplateRule>> ExternalTemplateRepository::watch() const
{
    const cloud::Query byPriority = m_documents->collection(rulesPath(m_tenantId)).orderBy(QStringLiteral("priority"));
    return services::SafeQuerySnapshots::safeSnapshots(byPriority).map(&rulesOf);
}

QCoro::Task<void> ExternalTemplateRepository::add(ExternalTemplateRule rule) const
{
    QVariantMap data = rule.toMap();
    data.insert(QStringLiteral("createdAt"), cloud::FieldValue::serverTimestamp());
    const cloud::CollectionReference rules = m_documents->collection(rulesPath(m_tenantId));
    co_await rules.add(data);
}

// The identifiers below come from stored documents; doc() refuses one that
// would name another path.
QCoro::Task<void> ExternalTemplateRepository::update(QString id, ExternalTemplateRule rule) const
{
    QVariantMap data = rule.toMap();
    data.insert(QStringLiteral("updatedAt"), cloud::FieldValue::serverTimestamp());
    const cloud::DocumentReference ref = m_documents->collection(rulesPath(m_tenantId)).doc(id);
    // Merging keeps the fields toMap does not write, such as the createdAt set by add.
    co_await ref.set(data, true);
}

QCoro::Task<void> ExternalTemplateRepository::setEnabled(QString id, bool enabled) const
{
    const cloud::DocumentReference ref = m_documents->collection(rulesPath(m_tenantId)).doc(id);
    // Sends the flag alone, so a rule edited elsewhere in the meantime keeps its other fields.
    const QVariantMap data{{QStringLiteral("enabled"), enabled}};
    co_await ref.set(data, true);
}

QCoro::Task<void> ExternalTemplateRepository::remove(QString id) const
{
    const cloud::DocumentReference ref = m_documents->collection(rulesPath(m_tenantId)).doc(id);
    co_await ref.remove();
}

// Each source has its own try block, so a failure in one still leaves the names of the other. The
// set removes duplicates after trimming: " promo " and "promo" give one name.
QCoro::Task<QStringList> ExternalTemplateRepository::knownTemplateNames() const
{
    QSet<QString> names;
    const auto keep = [&names](const QString& name) {
        const QString n = name.trimmed();
        if (!n.isEmpty())
            names.insert(n);
    };
    try {
        const TemplateRepository templates;
        const QList<models::WhatsAppTemplate> listed = co_await templates.list();
        for (const models::WhatsAppTemplate& t : listed)
            keep(t.name());
    } catch (...) {
        // Meta's list is one source of two.
    }
    try {
        // m_documents is read after the first co_await, so the repository must stay alive until
        // the task has finished.
        const cloud::Query stored = m_documents->collection(cloudpath::tenant(m_tenantId) + QStringLiteral("/templates"));
        const cloud::QuerySnapshot snap = co_await services::safeGet(stored);
        // Names are gathered here first and kept only once all have been read. Adding them
        // directly would leave part of the source behind when a later document throws.
        QStringList found;
        // A document without a name is listed under its id.
        for (const cloud::DocumentSnapshot& doc : snap.docs)
            found << models::reading::text(doc.data, QStringLiteral("name")).value_or(doc.id);
        for (const QString& n : found)
            keep(n);
    } catch (...) {
        // A name of another type spoils this source as a whole.
    }
    QStringList out(names.begin(), names.end());
    // A QSet has no fixed order. This sort goes by character code, so capitals come before small
    // letters.
    std::sort(out.begin(), out.end());
    co_return out;
}

} // namespace zerya::data
