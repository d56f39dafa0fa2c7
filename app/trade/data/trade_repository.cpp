/*
 * Stores a workspace's trade documents and suppliers in the cloud document store, and has server
 * functions send the documents out. A document's type selects its collection through
 * models::tradeKind, so the same id under another type names another document. Reads come as live
 * streams or one-time fetches, both through the safe read helpers; writes go straight to the
 * store. Ids that become part of a path pass tradeCheckId first, and a refused one throws
 * TradeException. Function calls go through call(), which turns their failures into that same
 * exception type.
 */
#include "trade/data/trade_repository.h"

#include "base/clock.h"
#include "base/completion.h"
#include "common/cloud/safe_reads.h"
#include "common/models/record_reading.h"
#include "common/services/document_numbers.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"
#include "trade/data/trade_paths.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>


namespace zerya::data {

using models::TradeDocType;

namespace {

// Shared by fetchSuppliers and watchSuppliers, so both give the same records in the order of the
// query.
QList<models::Supplier> tradeSuppliersOf(const cloud::QuerySnapshot& snap)
{
    QList<models::Supplier> out;
    out.reserve(snap.size());
    for (const auto& doc : snap.docs)
        out << models::Supplier::fromMap(doc.id, doc.data);
    return out;
}

// Identifiers come from stored documents and callers: one with a "/" would
// name another path, so it is refused before any path is built.
void tradeCheckId(const QString& id)
{
    // Trimming serves the emptiness test alone: "  " is refused, while " a1 " passes and is used
    // with its spaces.
    if (id.trimmed().isEmpty() || id.contains(QLatin1Char('/')))
        throw TradeException(QStringLiteral("Identifiant invalide."));
}

} // namespace

// A null `documents` falls back to the process-wide store; passing one lets a caller substitute
// its own.
TradeRepository::TradeRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                 CallableClient client)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
{
}

// Both creation paths, saveDoc without an id and createDoc, stamp the createdAt that this query
// sorts on. At most kWatchLimit documents arrive per snapshot, so the list is not a full archive.
Stream<QList<models::TradeDoc>> TradeRepository::watchDocs(TradeDocType type) const
{
    const QString path = cloudpath::tradeDocs(m_tenantId, models::tradeKind(type).collection);
    const cloud::Query query = m_documents->collection(path)
                                   .orderBy(QStringLiteral("createdAt"), true)
                                   .limit(kWatchLimit);
    // `type` is captured by value because the mapping runs for later snapshots, long after this
    // call has returned.
    return services::SafeQuerySnapshots::safeSnapshots(query).map([type](const cloud::QuerySnapshot& snap) {
        QList<models::TradeDoc> out;
        out.reserve(snap.size());
        for (const auto& doc : snap.docs)
            out << models::TradeDoc::fromMap(doc.id, doc.data, type);
        return out;
    });
}

// An empty id means a new document: the store picks the id and createdAt is stamped. Otherwise the
// fields are merged into the document of that id, with no new createdAt. Either way the id is
// returned, so the caller can save again without making a duplicate.
QCoro::Task<QString> TradeRepository::saveDoc(models::TradeDoc doc) const
{
    const cloud::CollectionReference collection =
        m_documents->collection(cloudpath::tradeDocs(m_tenantId, models::tradeKind(doc.type).collection));
    QVariantMap data = doc.toMap();
    if (!doc.id.isEmpty()) {
        tradeCheckId(doc.id);
        co_await collection.doc(doc.id).set(data, true);
        co_return doc.id;
    }
    data.insert(QStringLiteral("createdAt"), cloud::FieldValue::serverTimestamp());
    const cloud::DocumentReference added = co_await collection.add(data);
    co_return added.id();
}

// Gives an id before anything is saved, for callers that must know it in advance; createDoc then
// writes under it.
QString TradeRepository::newDocId(TradeDocType type) const
{
    return m_documents->collection(cloudpath::tradeDocs(m_tenantId, models::tradeKind(type).collection)).newDoc().id();
}

// Needs an id already set, usually from newDocId; an empty one throws. Repeating the call with the
// same id is harmless to the creation date: the first run stamps createdAt, a second finds the
// document and merges the fields without stamping again.
QCoro::Task<void> TradeRepository::createDoc(models::TradeDoc doc) const
{
    tradeCheckId(doc.id);
    const cloud::DocumentReference ref =
        m_documents->collection(cloudpath::tradeDocs(m_tenantId, models::tradeKind(doc.type).collection)).doc(doc.id);
    const QVariantMap data = doc.toMap();
    // The existence test and the write share one transaction, so two simultaneous calls cannot
    // both take the creation branch. `data` stays untouched and the stamp goes into a copy, which
    // lets the body run again from the same input.
    std::function<QCoro::Task<void>(cloud::Transaction&)> body = [ref, data](cloud::Transaction& tx)
        -> QCoro::Task<void> {
        const cloud::DocumentSnapshot snap = co_await tx.get(ref);
        if (snap.exists) {
            tx.set(ref, data, true);
            co_return;
        }
        QVariantMap created = data;
        created.insert(QStringLiteral("createdAt"), cloud::FieldValue::serverTimestamp());
        tx.set(ref, created);
    };
    co_await m_documents->runTransaction(std::move(body));
}

QCoro::Task<void> TradeRepository::deleteDoc(TradeDocType type, QString id) const
{
    tradeCheckId(id);
    const QString path = cloudpath::tradeDocs(m_tenantId, models::tradeKind(type).collection);
    co_await m_documents->collection(path).doc(id).remove();
}

QString TradeRepository::newNumber(TradeDocType type)
{
    return services::newDocumentNumber(models::tradeKind(type).prefix);
}

QCoro::Task<void> TradeRepository::attachPdf(TradeDocType type, QString id, QString url) const
{
    tradeCheckId(id);
    const QVariantMap data{{QStringLiteral("pdfUrl"), url}};
    co_await m_documents->collection(cloudpath::tradeDocs(m_tenantId, models::tradeKind(type).collection))
        .doc(id)
        .set(data, true);
}

// Merges two fields and leaves the rest of the document alone. A repeated call replaces sentAt
// with the later time.
QCoro::Task<void> TradeRepository::markSent(TradeDocType type, QString id) const
{
    tradeCheckId(id);
    const QVariantMap data{{QStringLiteral("sentChannel"), QStringLiteral("whatsapp")},
                           {QStringLiteral("sentAt"), cloud::FieldValue::serverTimestamp()}};
    co_await m_documents->collection(cloudpath::tradeDocs(m_tenantId, models::tradeKind(type).collection))
        .doc(id)
        .set(data, true);
}

// The co_await must stay inside the try: handing back the inner task unawaited would let its
// failure surface outside these handlers. A CallableException keeps its message for the user;
// anything else becomes a general text.
QCoro::Task<QVariantMap> TradeRepository::call(QString function, QVariantMap args) const
{
    try {
        co_return co_await m_client.call(function, args);
    } catch (const CallableException& e) {
        throw TradeException(e.message());
    } catch (...) {
        throw TradeException(QStringLiteral("Échec de l'opération. Réessayez."));
    }
}

QCoro::Task<void> TradeRepository::sendDocEmail(QString docId, QString text, QString to, TradeDocType type) const
{
    const QVariantMap args{{QStringLiteral("tenantId"), m_tenantId},
                           {QStringLiteral("docType"), models::tradeKind(type).docType},
                           {QStringLiteral("docId"), docId},
                           {QStringLiteral("to"), to},
                           {QStringLiteral("text"), text}};
    co_await call(QStringLiteral("sendTradeDocEmail"), args);
}

// No docType is sent here, unlike sendDocEmail. The language comes before the template name, and
// as both are QString a swapped pair still compiles.
QCoro::Task<void> TradeRepository::sendPurchaseOrderWhatsapp(QString docId, QString templateLang,
                                                             QString templateName, QString text) const
{
    const QVariantMap args{{QStringLiteral("tenantId"), m_tenantId},
                           {QStringLiteral("docId"), docId},
                           {QStringLiteral("text"), text},
                           {QStringLiteral("templateName"), templateName},
                           {QStringLiteral("templateLang"), templateLang}};
    co_await call(QStringLiteral("sendPurchaseOrder"), args);
}

// Three answers: nullopt when the conversation does not exist, false when no expiry can be read or
// it has passed, true while it lies ahead. Test the value and not just the optional, since an
// optional holding false still counts as set.
QCoro::Task<std::optional<bool>> TradeRepository::conversationWindowOpen(QString conversationId) const
{
    tradeCheckId(conversationId);
    const cloud::DocumentSnapshot snap =
        co_await services::safeGetDoc(m_documents->doc(cloudpath::conversation(m_tenantId, conversationId)));
    if (!snap.exists)
        co_return std::nullopt;
    const std::optional<QDateTime> expires =
        models::reading::cloudTimestamp(snap.data.value(QStringLiteral("windowExpiresAt")));
    // Strictly later, in milliseconds: an expiry of 5000 is open at 4999 and closed at 5000.
    co_return expires && expires->toMSecsSinceEpoch() > zerya::now().toMSecsSinceEpoch();
}

// The message is stored before the conversation's summary, so a failed add leaves the preview
// unchanged. Any "timestamp" the caller put in the map is replaced by the server's time.
QCoro::Task<void> TradeRepository::addConversationMessage(QString conversationId, QVariantMap message,
                                                          QString preview) const
{
    tradeCheckId(conversationId);
    message.insert(QStringLiteral("timestamp"), cloud::FieldValue::serverTimestamp());
    co_await m_documents->collection(cloudpath::messages(m_tenantId, conversationId)).add(message);
    const QVariantMap merged{{QStringLiteral("lastMessagePreview"), preview},
                             {QStringLiteral("lastMessageTime"), cloud::FieldValue::serverTimestamp()},
                             {QStringLiteral("lastFromMe"), true}};
    co_await m_documents->doc(cloudpath::conversation(m_tenantId, conversationId)).set(merged, true);
}

// Accepts a web address or a local file, and returns the whole content in memory. Any result other
// than 200 throws, with the code in the text: a missing page gives "HTTP 404", a failed connection
// "HTTP 0".
QCoro::Task<QByteArray> TradeRepository::downloadPdf(QString url)
{
    auto network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request{QUrl(url)};
    // Redirects are followed, except from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QPointer<QNetworkReply> reply = network->get(request);
    auto done = std::make_shared<Completion>();
    QObject::connect(reply, &QNetworkReply::finished, reply, [done] { done->finish(); });
    // The reply may be destroyed before it finishes; without this second signal the wait would
    // never end. The lambdas share ownership of `done` because destruction can also come after
    // this function is over.
    QObject::connect(reply, &QObject::destroyed, [done] { done->finish(); });
    co_await Completion::wait(done);
    if (!reply)
        throw TradeException(QStringLiteral("PDF illisible (HTTP 0)."));
    reply->deleteLater();
    // Must be read before control returns to the event loop, where deleteLater takes effect.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A local file answers without an HTTP status.
    const int code = status.isValid() ? status.toInt() : (reply->error() == QNetworkReply::NoError ? 200 : 0);
    if (code != 200)
        throw TradeException(QStringLiteral("PDF illisible (HTTP %1).").arg(code));
    co_return reply->readAll();
}

QCoro::Task<QList<models::Supplier>> TradeRepository::fetchSuppliers() const
{
    const cloud::Query query = m_documents->collection(cloudpath::suppliers(m_tenantId)).orderBy(QStringLiteral("name"));
    const cloud::QuerySnapshot snap = co_await services::safeGet(query);
    co_return tradeSuppliersOf(snap);
}

Stream<QList<models::Supplier>> TradeRepository::watchSuppliers() const
{
    const cloud::Query query = m_documents->collection(cloudpath::suppliers(m_tenantId)).orderBy(QStringLiteral("name"));
    return services::SafeQuerySnapshots::safeSnapshots(query).map(&tradeSuppliersOf);
}

// Same rule as saveDoc, an empty id creating and a set one merging, but the new id is not
// returned; it reaches the caller through the supplier lists.
QCoro::Task<void> TradeRepository::saveSupplier(models::Supplier supplier) const
{
    const cloud::CollectionReference collection = m_documents->collection(cloudpath::suppliers(m_tenantId));
    QVariantMap data = supplier.toMap();
    if (!supplier.id.isEmpty()) {
        tradeCheckId(supplier.id);
        co_await collection.doc(supplier.id).set(data, true);
        co_return;
    }
    data.insert(QStringLiteral("createdAt"), cloud::FieldValue::serverTimestamp());
    co_await collection.add(data);
}

QCoro::Task<void> TradeRepository::deleteSupplier(QString id) const
{
    tradeCheckId(id);
    co_await m_documents->collection(cloudpath::suppliers(m_tenantId)).doc(id).remove();
}

} // namespace zerya::data
