/*
 * Turns each operation on contracts, templates and settings into a query or write below the
 * tenant's path, and converts the documents that come back into models. Lists and settings are
 * read through the safe read helpers, while writes go straight to the document references. Writes
 * that set only some fields pass true to set(), which merges them into the document;
 * createContract leaves it out and replaces the document. Creation and update times are stamped by
 * the server, not taken from the device's clock. Apart from the e-mail call, errors of the cloud
 * layer reach the caller unchanged.
 */
#include "contracts/data/contract_repository.h"

#include "common/cloud/safe_reads.h"
#include "common/models/record_reading.h"
#include "contracts/data/contract_paths.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"
#include "platform/settings/app_settings.h"

#include <algorithm>

namespace zerya::data {

namespace {

// Serves the live stream as well as the one-time reads. Nothing is caught here, so an exception
// from a single record would end the conversion of the whole list.
QList<models::Contract> contractsOfSnapshot(const cloud::QuerySnapshot& snap)
{
    QList<models::Contract> out;
    out.reserve(snap.size());
    for (const auto& doc : snap.docs)
        out << models::Contract::fromMap(doc.id, doc.data);
    return out;
}

QList<models::ContractTemplate> templatesOfSnapshot(const cloud::QuerySnapshot& snap)
{
    QList<models::ContractTemplate> out;
    out.reserve(snap.size());
    for (const auto& doc : snap.docs)
        out << models::ContractTemplate::fromMap(doc.id, doc.data);
    return out;
}

// A document id names one document: nothing that could reach another path.
void contractRequireId(const QString& id)
{
    // The trimmed text is used only for the test: "  " is refused, but an id with spaces around it
    // goes on unchanged. A slash separates path segments, so "a/b" would no longer name a document
    // directly in the collection.
    if (id.trimmed().isEmpty() || id.contains(QLatin1Char('/')))
        throw models::ContractException(QStringLiteral("Identifiant de document invalide."));
}

} // namespace

// A site passed in wins over the settings. Without one, the settings are read only when a cloud
// app exists; otherwise m_site stays empty, and signUrl passes it on as it is.
ContractRepository::ContractRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                       CallableClient client, QString site)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
    , m_site(std::move(site))
{
    if (m_site.isEmpty() && cloud::hasCloudApp())
        m_site = models::contractSignSite(cloud::cloudSettings().makerWebsite, cloud::cloudSettings().functionsHost);
}

Stream<QList<models::Contract>> ContractRepository::watchContracts() const
{
    // Descending order comes before the limit, so the stream carries the 300 most recent
    // contracts, and older ones drop out as new ones arrive.
    const cloud::Query newest = m_documents->collection(cloudpath::contracts(m_tenantId))
                                    .orderBy(QStringLiteral("createdAt"), true)
                                    .limit(kWatchLimit);
    return services::SafeQuerySnapshots::safeSnapshots(newest).map(&contractsOfSnapshot);
}

// Only draws an identifier and writes nothing. The caller puts it in contract.id before
// createContract, which then writes under that id instead of drawing another.
QString ContractRepository::reserveContractId() const
{
    return m_documents->collection(cloudpath::contracts(m_tenantId)).newDoc().id();
}

QCoro::Task<QString> ContractRepository::createContract(models::Contract contract) const
{
    const cloud::CollectionReference collection = m_documents->collection(cloudpath::contracts(m_tenantId));
    // An empty id means a new document on every call, so repeating the call would store the
    // contract twice. With a reserved id the second call overwrites the first.
    const cloud::DocumentReference ref = contract.id.isEmpty() ? collection.newDoc() : collection.doc(contract.id);
    QVariantMap data = contract.toMap();
    // Inserted after toMap() so that the server's time replaces any createdAt the model wrote. A
    // retry stamps it again.
    data.insert(QStringLiteral("createdAt"), cloud::FieldValue::serverTimestamp());
    // Without the merge argument the stored document is replaced: a pdfUrl or sentAt written
    // earlier survives only if toMap() supplies it again.
    co_await ref.set(data);
    co_return ref.id();
}

QCoro::Task<void> ContractRepository::attachPdf(QString contractId, QString url) const
{
    contractRequireId(contractId);
    QVariantMap data;
    data.insert(QStringLiteral("pdfUrl"), url);
    // The merge leaves the rest of the contract alone; a plain set would reduce the document to
    // its pdfUrl.
    co_await m_documents->collection(cloudpath::contracts(m_tenantId)).doc(contractId).set(data, true);
}

QCoro::Task<void> ContractRepository::markSent(QString contractId) const
{
    // The id is checked before anything is built or sent, so a bad one raises ContractException
    // without a cloud call.
    contractRequireId(contractId);
    QVariantMap data;
    data.insert(QStringLiteral("sentChannel"), QStringLiteral("whatsapp"));
    data.insert(QStringLiteral("sentAt"), cloud::FieldValue::serverTimestamp());
    co_await m_documents->collection(cloudpath::contracts(m_tenantId)).doc(contractId).set(data, true);
}

QCoro::Task<void> ContractRepository::deleteContract(QString contractId) const
{
    contractRequireId(contractId);
    co_await m_documents->collection(cloudpath::contracts(m_tenantId)).doc(contractId).remove();
}

QString ContractRepository::signUrl(const models::Contract& contract) const
{
    return models::contractSignUrl(m_site, m_tenantId, contract);
}

// Narrows every failure to ContractException, so callers need a single handler. The message of a
// CallableException is kept, and anything else becomes a general sentence.
QCoro::Task<QVariantMap> ContractRepository::call(QString name, QVariantMap args) const
{
    try {
        // The co_await has to stay inside the try: returning the task without awaiting it here
        // would let its exception pass these handlers.
        co_return co_await m_client.call(name, args);
    } catch (const CallableException& e) {
        throw models::ContractException(e.message());
    } catch (...) {
        throw models::ContractException(QStringLiteral("Échec de l'opération. Réessayez."));
    }
}

QCoro::Task<void> ContractRepository::sendContractEmail(QString contractId, QString text, QString to) const
{
    QVariantMap args;
    args.insert(QStringLiteral("tenantId"), m_tenantId);
    args.insert(QStringLiteral("contractId"), contractId);
    args.insert(QStringLiteral("to"), to);
    args.insert(QStringLiteral("text"), text);
    // The returned map is dropped: success is simply the absence of an exception.
    co_await call(QStringLiteral("sendContractEmail"), args);
}

QCoro::Task<QList<models::Contract>> ContractRepository::fetchMine(QString uid, QDateTime start, QDateTime end) const
{
    // Both ends of the range are included, and the bounds are converted to UTC before the
    // comparison.
    const cloud::Query query = m_documents->collection(cloudpath::contracts(m_tenantId))
                                   .where(QStringLiteral("byUid"), cloud::FilterOp::Equal, uid)
                                   .where(QStringLiteral("createdAt"), cloud::FilterOp::GreaterOrEqual, start.toUTC())
                                   .where(QStringLiteral("createdAt"), cloud::FilterOp::LessOrEqual, end.toUTC())
                                   .orderBy(QStringLiteral("createdAt"))
                                   .limit(kMineLimit);
    QList<models::Contract> mine = contractsOfSnapshot(co_await services::safeGet(query));
    // The query runs oldest first, so contracts of 9:00, 10:00 and 11:00 are turned round to
    // 11:00, 10:00, 9:00. The limit has already been applied by then, so reversing doesn't change
    // which contracts are kept.
    std::reverse(mine.begin(), mine.end());
    co_return mine;
}

QCoro::Task<ContratsLus> ContractRepository::fetchMineRecent(QString uid, QDateTime start, QDateTime end) const
{
    // One more than the cap tells whether the period holds more.
    const cloud::Query query = m_documents->collection(cloudpath::contracts(m_tenantId))
                                   .where(QStringLiteral("byUid"), cloud::FilterOp::Equal, uid)
                                   .where(QStringLiteral("createdAt"), cloud::FilterOp::GreaterOrEqual, start.toUTC())
                                   .where(QStringLiteral("createdAt"), cloud::FilterOp::LessOrEqual, end.toUTC())
                                   .orderBy(QStringLiteral("createdAt"), true)
                                   .limit(kMineLimit + 1);
    ContratsLus read;
    read.contracts = contractsOfSnapshot(co_await services::safeGet(query));
    // With 501 documents read, the last and therefore oldest is cut and the flag raised; with
    // exactly 500 nothing is cut and the flag stays false.
    if (read.contracts.size() > kMineLimit) {
        read.contracts.resize(kMineLimit);
        read.tronque = true;
    }
    co_return read;
}

// Counts without loading the contracts. The signed query is built from the first one, so signed_
// covers the same field and value with the status condition added.
QCoro::Task<ContractTotals> ContractRepository::totalsWhere(QString field, QString value) const
{
    const cloud::Query all =
        m_documents->collection(cloudpath::contracts(m_tenantId)).where(field, cloud::FilterOp::Equal, value);
    const cloud::Query signedOnes =
        all.where(QStringLiteral("status"), cloud::FilterOp::Equal, models::Contract::kSigned);
    // Both counts run at once.
    QCoro::Task<qint64> generated = services::safeCount(all);
    QCoro::Task<qint64> signedCount = services::safeCount(signedOnes);
    ContractTotals totals;
    // QCoro tasks start when they are called, so these two lines only collect results. Awaiting
    // each count right where it is created would run them one after the other.
    totals.generated = co_await std::move(generated);
    totals.signed_ = co_await std::move(signedCount);
    co_return totals;
}

QCoro::Task<ContractTotals> ContractRepository::totalsForCity(QString city) const
{
    // The comparison is an equality on the stored text, so another spelling or letter case of the
    // city counts as a different city.
    co_return co_await totalsWhere(QStringLiteral("city"), city);
}

QCoro::Task<ContractTotals> ContractRepository::totalsForAgent(QString uid) const
{
    co_return co_await totalsWhere(QStringLiteral("byUid"), uid);
}

QCoro::Task<QList<models::ContractTemplate>> ContractRepository::fetchTemplates() const
{
    const cloud::Query byName =
        m_documents->collection(cloudpath::contractTemplates(m_tenantId)).orderBy(QStringLiteral("name"));
    co_return templatesOfSnapshot(co_await services::safeGet(byName));
}

Stream<QList<models::ContractTemplate>> ContractRepository::watchTemplates() const
{
    // Same path and order as fetchTemplates, so a screen can move between the single read and the
    // stream without its rows changing places.
    const cloud::Query byName =
        m_documents->collection(cloudpath::contractTemplates(m_tenantId)).orderBy(QStringLiteral("name"));
    return services::SafeQuerySnapshots::safeSnapshots(byName).map(&templatesOfSnapshot);
}

QCoro::Task<void> ContractRepository::saveTemplate(models::ContractTemplate contractTemplate) const
{
    const cloud::CollectionReference collection = m_documents->collection(cloudpath::contractTemplates(m_tenantId));
    QVariantMap data = contractTemplate.toMap();
    data.insert(QStringLiteral("updatedAt"), cloud::FieldValue::serverTimestamp());
    // An existing template is merged and keeps its createdAt; only updatedAt moves. A template
    // without an id goes on to add(), which picks the id, and gets both times.
    if (!contractTemplate.id.isEmpty()) {
        co_await collection.doc(contractTemplate.id).set(data, true);
        co_return;
    }
    data.insert(QStringLiteral("createdAt"), cloud::FieldValue::serverTimestamp());
    co_await collection.add(data);
}

QCoro::Task<void> ContractRepository::deleteTemplate(QString templateId, models::AppUser by) const
{
    // The role is read from the user the caller passes in. It is tested before the id, so someone
    // who isn't an administrator gets this refusal even with a blank id.
    if (!by.isAdmin())
        throw models::ContractException(QStringLiteral("Seul un administrateur peut supprimer un modèle."));
    contractRequireId(templateId);
    co_await m_documents->collection(cloudpath::contractTemplates(m_tenantId)).doc(templateId).remove();
}

QCoro::Task<qint64> ContractRepository::conversationWindowEnd(QString conversationId) const
{
    contractRequireId(conversationId);
    const cloud::DocumentSnapshot snap =
        co_await m_documents->doc(cloudpath::conversation(m_tenantId, conversationId)).get();
    if (!snap.exists)
        co_return 0;
    // A missing or unreadable date gives no value, and so the same 0 as an absent conversation.
    // Callers can't tell these cases apart.
    const std::optional<QDateTime> end =
        models::reading::cloudTimestamp(snap.data.value(QStringLiteral("windowExpiresAt")));
    co_return end ? end->toMSecsSinceEpoch() : 0;
}

QCoro::Task<void> ContractRepository::postLinkMessage(QString conversationId, QVariantMap message,
                                                      QString number) const
{
    contractRequireId(conversationId);
    // Replaces any timestamp the caller put in the map.
    message.insert(QStringLiteral("timestamp"), cloud::FieldValue::serverTimestamp());
    // The message goes first: if adding it fails, the exception leaves the conversation's preview
    // untouched. If only the second write fails, the message is already stored, and calling again
    // would add another one.
    co_await m_documents->collection(cloudpath::messages(m_tenantId, conversationId)).add(message);
    // For number "12" the preview reads "Vous : Contrat 12 (lien de signature)". The merge keeps
    // the conversation's other fields.
    QVariantMap last;
    last.insert(QStringLiteral("lastMessagePreview"),
                QStringLiteral("Vous : Contrat ") + number + QStringLiteral(" (lien de signature)"));
    last.insert(QStringLiteral("lastMessageTime"), cloud::FieldValue::serverTimestamp());
    last.insert(QStringLiteral("lastFromMe"), true);
    co_await m_documents->doc(cloudpath::conversation(m_tenantId, conversationId)).set(last, true);
}

QCoro::Task<models::ContractSettings> ContractRepository::fetchSettings() const
{
    const cloud::DocumentSnapshot snap =
        co_await services::safeGetDoc(m_documents->doc(cloudpath::contractSettings(m_tenantId)));
    // An absent document is passed as nullopt and not as an empty map, so fromMap can tell "never
    // saved" from "saved without fields".
    co_return models::ContractSettings::fromMap(snap.exists ? std::optional<QVariantMap>(snap.data) : std::nullopt);
}

QCoro::Task<void> ContractRepository::saveSettings(models::ContractSettings settings) const
{
    QVariantMap data = settings.toMap();
    data.insert(QStringLiteral("updatedAt"), cloud::FieldValue::serverTimestamp());
    // Merged, so that keys of this document which toMap() doesn't write keep their values.
    co_await m_documents->doc(cloudpath::contractSettings(m_tenantId)).set(data, true);
}

} // namespace zerya::data
