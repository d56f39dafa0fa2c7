/*
 * Stores conversation reports for one workspace and streams them back as AppReport values. The
 * public methods all go through collectionPath, which refuses an unusable workspace id or a null
 * store, so m_documents is dereferenced only after that check. Two helpers build the written maps,
 * one for a new report and one for its handling. The account given at construction supplies the
 * names written and the right to handle.
 */
#include "users/data/report_repository.h"

#include "base/errors.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

// Keeps the snapshot's order, so the newest-first order seen by watch comes from its query alone.
QList<models::AppReport> reportsOfSnapshot(const cloud::QuerySnapshot& snapshot)
{
    QList<models::AppReport> reports;
    reports.reserve(snapshot.docs.size());
    for (const cloud::DocumentSnapshot& doc : snapshot.docs)
        reports.append(models::AppReport::fromDoc(doc.id, doc.data));
    return reports;
}

// Without an account, both reporter fields are written as empty strings rather than left out. The
// "open" status is what AppReport::traite reads as still to handle.
QVariantMap reportsNewData(const QString& conversationId, const QString& contactName, const QString& motif,
                           const QString& note, const std::optional<models::AppUser>& account)
{
    QVariantMap data;
    data.insert(QStringLiteral("conversationId"), conversationId);
    data.insert(QStringLiteral("contactName"), contactName);
    data.insert(QStringLiteral("motif"), motif);
    data.insert(QStringLiteral("note"), note.trimmed());
    data.insert(QStringLiteral("reporterUid"), account ? account->uid : QString());
    data.insert(QStringLiteral("reporterName"), account ? account->displayName : QString());
    data.insert(QStringLiteral("status"), QStringLiteral("open"));
    data.insert(QStringLiteral("createdAt"), cloud::FieldValue::serverTimestamp());
    return data;
}

// Reopening returns the status alone: since setTraite merges, an earlier handledAt and handledBy
// remain in the document.
QVariantMap reportsHandling(bool traite, const QString& name)
{
    QVariantMap data;
    if (!traite) {
        data.insert(QStringLiteral("status"), QStringLiteral("open"));
        return data;
    }
    data.insert(QStringLiteral("status"), QStringLiteral("done"));
    data.insert(QStringLiteral("handledAt"), cloud::FieldValue::serverTimestamp());
    data.insert(QStringLiteral("handledBy"), name);
    return data;
}

} // namespace

ReportRepository::ReportRepository(QString tenantId, std::optional<models::AppUser> account,
                                   std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_account(std::move(account))
    , m_documents(documents ? std::move(documents)
                            : (cloud::hasCloudApp() ? cloud::cloudServices().documents : nullptr))
{
}

// A slash in the id would add path segments and point at another place in the store, hence the
// refusal. The store may be null here, because the constructor accepts a process without a cloud
// connection.
QString ReportRepository::collectionPath() const
{
    if (m_tenantId.isEmpty() || m_tenantId.contains(QLatin1Char('/')))
        throw UserFacingError(QStringLiteral("Aucune entreprise."));
    if (!m_documents)
        throw UserFacingError(QStringLiteral("Aucune connexion au cloud."));
    return cloudpath::tenant(m_tenantId) + QStringLiteral("/reports");
}

QCoro::Task<void> ReportRepository::signaler(QString conversationId, QString contactName, QString motif,
                                             QString note) const
{
    const QString path = collectionPath();
    const cloud::CollectionReference reports = m_documents->collection(path);
    const QVariantMap data = reportsNewData(conversationId, contactName, motif, note, m_account);
    co_await reports.add(data);
}

Stream<QList<models::AppReport>> ReportRepository::watch() const
{
    // This is no coroutine: a bad workspace or a null store throws at the call itself, before any
    // stream exists.
    const QString path = collectionPath();
    const cloud::Query query =
        m_documents->collection(path).orderBy(QStringLiteral("createdAt"), true).limit(kMaxReports);
    return services::SafeQuerySnapshots::safeSnapshots(query).map(&reportsOfSnapshot);
}

QCoro::Task<void> ReportRepository::setTraite(QString reportId, bool traite) const
{
    // The right is checked before the id and the path. Past this line m_account is known to be
    // set, which the displayName read below relies on.
    if (!m_account || !m_account->isAdmin())
        throw UserFacingError(QStringLiteral("Réservé aux administrateurs de l'entreprise."));
    if (reportId.isEmpty() || reportId.contains(QLatin1Char('/')))
        throw UserFacingError(QStringLiteral("Signalement introuvable."));
    const QString path = collectionPath() + QLatin1Char('/') + reportId;
    const cloud::DocumentReference ref = m_documents->doc(path);
    const QVariantMap data = reportsHandling(traite, m_account->displayName);
    // The true asks for a merge: without it, the one to three fields of the map would replace the
    // whole report, its motif and note included.
    co_await ref.set(data, true);
}

} // namespace zerya::data
