/*
 * Finds the buyers of a product and writes to them by two routes. Buyer search and e-mail go
 * through cloud functions, by way of call(), which gives their failures one user-facing type.
 * WhatsApp messages are written straight into the conversations of the document store as pending
 * documents, in batches. That second route first resolves all its targets and then writes, so a
 * bad identifier is found before any message exists.
 */
#include "campaigns/data/product_campaign_repository.h"

#include "base/values.h"
#include "common/cloud/cloud_paths.h"
#include "common/models/whatsapp_template.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

#include <QRegularExpression>

namespace zerya::data {

namespace {

ProductCampaignException pcGenericFailure()
{
    return ProductCampaignException(QStringLiteral("Échec de l'opération. Réessayez."));
}

QVariantMap pcBuyersArgs(int days, const QString& productId, bool sinceMode, const QString& tenantId)
{
    return {{QStringLiteral("tenantId"), tenantId},
            {QStringLiteral("productId"), productId},
            {QStringLiteral("days"), days},
            {QStringLiteral("sinceMode"), sinceMode}};
}

QVariantMap pcEmailArgs(const QStringList& conversationIds, const QString& subject, const QString& tenantId,
                        const QString& text)
{
    return {{QStringLiteral("tenantId"), tenantId},
            {QStringLiteral("subject"), subject},
            {QStringLiteral("text"), text},
            {QStringLiteral("conversationIds"), conversationIds}};
}

// The conversation's last-message fields after a queued message.
QVariantMap pcConversationPreview(const QString& message)
{
    // The time is a marker that the server replaces with its own clock, so the order of
    // conversations does not depend on this computer's time.
    return {{QStringLiteral("lastMessagePreview"), QStringLiteral("Vous : ") + message.trimmed()},
            {QStringLiteral("lastMessageTime"), cloud::FieldValue::serverTimestamp()},
            {QStringLiteral("lastFromMe"), true}};
}

} // namespace

ProductCampaignRepository::ProductCampaignRepository(CallableClient client,
                                                     std::shared_ptr<cloud::DocumentStore> documents)
    : m_client(std::move(client))
    , m_documents(std::move(documents))
{
}

// Server refusals keep their message; any other failure becomes the general sentence, so its cause
// does not reach the user.
QCoro::Task<QVariantMap> ProductCampaignRepository::call(QString name, QVariantMap args) const
{
    try {
        co_return co_await m_client.call(name, std::move(args));
    }
    catch (const CallableException& e) {
        throw ProductCampaignException(e.message());
    }
    catch (...) {
        throw pcGenericFailure();
    }
}

QCoro::Task<models::ProductBuyersResult> ProductCampaignRepository::buyers(int days, QString productId,
                                                                           bool sinceMode, QString tenantId) const
{
    QVariantMap args = pcBuyersArgs(days, productId, sinceMode, tenantId);
    const QVariantMap reply = co_await call(QStringLiteral("productBuyers"), std::move(args));
    // The reply is read outside call(), so an error thrown while reading it is not turned into a
    // ProductCampaignException here.
    co_return models::ProductBuyersResult::fromMap(reply);
}

QCoro::Task<ProductEmailOutcome> ProductCampaignRepository::sendEmail(QStringList conversationIds, QString subject,
                                                                      QString tenantId, QString text) const
{
    QVariantMap args = pcEmailArgs(conversationIds, subject, tenantId, text);
    const QVariantMap reply = co_await call(QStringLiteral("sendProductCampaignEmail"), std::move(args));
    ProductEmailOutcome out;
    out.sent = int(values::integer(reply, QStringLiteral("sent")));
    out.skipped = int(values::integer(reply, QStringLiteral("skipped")));
    co_return out;
}

// Builds the document without writing it. A null template means a free text; otherwise the
// template's name and language are added, and the trimmed message stays in "text" in both cases.
QVariantMap ProductCampaignRepository::whatsappMessage(const QString& conversationId, const QString& message,
                                                       const QString& agentName,
                                                       const models::WhatsAppTemplate* viaTemplate)
{
    const QString trimmed = message.trimmed();
    QVariantMap doc{{QStringLiteral("conversationId"), conversationId},
                    {QStringLiteral("direction"), QStringLiteral("outgoing")},
                    {QStringLiteral("type"), viaTemplate ? QStringLiteral("template") : QStringLiteral("text")},
                    {QStringLiteral("text"), trimmed},
                    {QStringLiteral("status"), QStringLiteral("pending")},
                    {QStringLiteral("agentName"), agentName},
                    {QStringLiteral("timestamp"), cloud::FieldValue::serverTimestamp()}};
    if (viaTemplate) {
        doc.insert(QStringLiteral("templateName"), viaTemplate->name());
        // A template without a language is sent as French.
        doc.insert(QStringLiteral("templateLang"),
                   viaTemplate->language().isEmpty() ? QStringLiteral("fr") : viaTemplate->language());
        // The message can fill a template only when it has exactly one variable. With none or
        // several, no components are added and the message is kept only in "text".
        if (viaTemplate->variableCount() == 1) {
            static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
            // WhatsApp refuses line breaks in template parameters, so each run of white space
            // becomes one space: "Bonjour" and "Marie" on two lines become "Bonjour Marie". The
            // "text" field keeps the line breaks.
            const QString oneLine = QString(trimmed).replace(kSpaces, QStringLiteral(" "));
            const QVariantMap parameter{{QStringLiteral("type"), QStringLiteral("text")},
                                        {QStringLiteral("text"), oneLine}};
            const QVariantMap body{{QStringLiteral("type"), QStringLiteral("body")},
                                   {QStringLiteral("parameters"), QVariantList{parameter}}};
            doc.insert(QStringLiteral("templateComponents"), QVariantList{body});
        }
    }
    return doc;
}

QCoro::Task<void> ProductCampaignRepository::queueWhatsapp(QString tenantId, QStringList conversationIds,
                                                           QString message, QString agentName,
                                                           std::optional<models::WhatsAppTemplate> viaTemplate) const
{
    // A shared pointer held in the coroutine keeps the store alive across the awaited commits.
    const std::shared_ptr<cloud::DocumentStore> store = m_documents ? m_documents : cloud::cloudServices().documents;
    const cloud::CollectionReference conversations = store->collection(cloudpath::conversations(tenantId));
    const QVariantMap preview = pcConversationPreview(message);
    // Every identifier is checked before the first commit: a bad one further
    // down must not leave the earlier buyers written. doc() refuses an empty
    // one or one holding '/', which could reach another path.
    QList<cloud::DocumentReference> targets;
    // Filled in the order of conversationIds, one entry for each, so the same index serves both
    // lists in the writing loop.
    targets.reserve(conversationIds.size());
    for (qsizetype i = 0; i < conversationIds.size(); ++i) {
        try {
            targets << conversations.doc(conversationIds[i]);
        } catch (const cloud::CloudException&) {
            throw ProductCampaignException(
                QStringLiteral("le destinataire n° %1 a un identifiant de conversation invalide ; aucun message n'a "
                               "été mis en file.")
                    .arg(i + 1));
        }
    }
    // Optional so that a fresh batch can take the place of a committed one.
    std::optional<cloud::WriteBatch> batch = store->batch();
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const cloud::DocumentReference& conversation = targets[i];
        // Each entry gets a new message document, so an identifier listed twice receives the
        // message twice, and so does everyone when the call is repeated.
        batch->set(conversation.collection(QStringLiteral("messages")).newDoc(),
                   whatsappMessage(conversationIds[i], message, agentName, viaTemplate ? &*viaTemplate : nullptr));
        batch->set(conversation, preview, true);
        // Checked after both writes of a recipient, so a message and its preview are never split
        // between two commits. With 450 recipients, commits follow the 200th and the 400th, and
        // the last 100 writes go after the loop.
        if (batch->size() >= kWritesPerCommit) {
            co_await batch->commit();
            batch.emplace(store->batch());
        }
    }
    // Nothing is left when the count is a multiple of 200 or the list is empty, and no empty batch
    // is committed.
    if (batch->size() > 0)
        co_await batch->commit();
}

} // namespace zerya::data
