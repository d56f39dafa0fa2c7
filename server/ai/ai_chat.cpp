/*
 * Finds the AI provider to call, sends it a chat over HTTP and records what the call used.
 * Provider access is read inside a transaction by activeChatProvider or chatProviderForTrial,
 * while chatCompletion takes none and works from the copied access alone. Its outcome, failures
 * included, comes back in a ChatReply, which writeAiUsage can then store under a tenant in a
 * transaction. Both lookups rely on aiChatMissing to refuse an access that is not fully
 * configured.
 */
#include "server/ai/ai_chat.h"

#include "server/call_context.h"
#include "server/http_target.h"

#include "base/clock.h"
#include "base/values.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUuid>

#include <httplib.h>

#include <algorithm>

namespace zerya::server {

using namespace zerya::values;

namespace {

// Also used as the write timeout.
constexpr int kAiChatConnectSeconds = 5;
constexpr int kAiChatReadSeconds = 15;

bool aiChatTrue(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    return v.typeId() == QMetaType::Bool && v.toBool();
}

// The key lives in its own document, under the provider's identifier. If that document is missing,
// an empty map is read instead of failing here, and aiChatMissing judges the result. A provider
// without a family counts as "anthropic", which aiChatMissing refuses.
AiProviderAccess aiChatAccess(ServerTransaction& tx, const QString& id, const QVariantMap& doc)
{
    AiProviderAccess a;
    a.id = id;
    a.name = text(doc, QStringLiteral("name"));
    a.family = text(doc, QStringLiteral("family"), QStringLiteral("anthropic"));
    a.baseUrl = text(doc, QStringLiteral("baseUrl"));
    a.model = text(doc, QStringLiteral("model"));
    a.apiKey = text(tx.get(QStringLiteral("aiProviderKeys/") + id).value_or(QVariantMap()), QStringLiteral("apiKey"));
    return a;
}

// Why the access cannot be called, none when it can.
std::optional<QString> aiChatMissing(const AiProviderAccess& a)
{
    // The checks run in order and the first one that fails gives the message, so the user is told
    // one thing to correct at a time.
    if (a.family != u"openai")
        return QStringLiteral("Depuis ce poste, seuls les fournisseurs « Compatible OpenAI » peuvent être appelés.");
    if (a.model.isEmpty())
        return QStringLiteral("Choisissez d'abord le modèle de ce fournisseur.");
    if (a.apiKey.isEmpty())
        return QStringLiteral("Enregistrez d'abord la clé de ce fournisseur.");
    const QUrl base(a.baseUrl);
    if (!base.isValid() || base.host().isEmpty())
        return QStringLiteral("L'adresse de l'API de ce fournisseur manque.");
    return std::nullopt;
}

// The provider's own words, without the key should it quote it back.
QString aiChatScrubbed(QString message, const QString& apiKey)
{
    // The key is masked before the cut to 500 characters; the other way round, a key straddling
    // the limit would leave its beginning in the message. The empty test matters because an empty
    // search text matches at every position.
    if (!apiKey.isEmpty())
        message.replace(apiKey, QStringLiteral("••••"));
    return message.left(500);
}

} // namespace

std::optional<AiProviderAccess> activeChatProvider(ServerTransaction& tx)
{
    // The first active provider for text settles the result: if it cannot be called, none is
    // returned and later ones are not tried. A missing usage counts as "texte".
    for (const cloud::local::StoredDoc& doc : tx.list(QStringLiteral("aiProviders"))) {
        if (!aiChatTrue(doc.data, QStringLiteral("active")) ||
            text(doc.data, QStringLiteral("usage"), QStringLiteral("texte")) != u"texte")
            continue;
        AiProviderAccess a = aiChatAccess(tx, doc.id, doc.data);
        if (aiChatMissing(a))
            return std::nullopt;
        return a;
    }
    return std::nullopt;
}

// Unlike activeChatProvider, this ignores the active flag and throws the reason, so a provider can
// be tried before it is switched on.
AiProviderAccess chatProviderForTrial(ServerTransaction& tx, const QString& id)
{
    const std::optional<QVariantMap> doc = tx.get(QStringLiteral("aiProviders/") + id);
    if (!doc)
        throw HttpsError::notFound(QStringLiteral("Ce fournisseur n'est plus déclaré."));
    AiProviderAccess a = aiChatAccess(tx, id, *doc);
    // Tested ahead of aiChatMissing, which checks the same thing, so that the message speaks of
    // trying a provider rather than calling it.
    if (a.family != u"openai")
        throw HttpsError::failedPrecondition(
            QStringLiteral("Depuis ce poste, seuls les fournisseurs « Compatible OpenAI » peuvent être essayés."));
    if (const std::optional<QString> missing = aiChatMissing(a))
        throw HttpsError::failedPrecondition(*missing);
    return a;
}

ChatReply chatCompletion(const AiProviderAccess& provider, const QList<ChatTurn>& turns, int maxTokens)
{
    ChatReply r;
    r.model = provider.model;
    const QUrl base(provider.baseUrl);
    const std::string origin = httpTarget(base).origin;
    QString path = base.path();
    // Trailing slashes go before the suffix is added: "/v1/" and "/v1" both give
    // "/v1/chat/completions", and an empty path gives "/chat/completions".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    path += QStringLiteral("/chat/completions");

    QJsonArray messages;
    for (const ChatTurn& t : turns)
        messages.append(QJsonObject{{QStringLiteral("role"), t.role}, {QStringLiteral("content"), t.content}});
    const QJsonObject body{{QStringLiteral("model"), provider.model},
                           {QStringLiteral("max_tokens"), maxTokens},
                           {QStringLiteral("messages"), messages}};

    // The client takes the origin only; the path of the base address is passed to Post.
    httplib::Client client(origin);
    client.set_connection_timeout(kAiChatConnectSeconds, 0);
    client.set_read_timeout(kAiChatReadSeconds, 0);
    client.set_write_timeout(kAiChatConnectSeconds, 0);
    const httplib::Headers headers{{"Authorization", "Bearer " + provider.apiKey.toStdString()}};
    QElapsedTimer timer;
    timer.start();
    const httplib::Result answer = client.Post(path.toStdString(), headers,
                                               QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                                               "application/json");
    // Taken before the result is examined, so a failed call reports its duration too.
    r.ms = timer.elapsed();
    if (!answer) {
        r.error = QStringLiteral("Le fournisseur d'IA ne répond pas : vérifiez son adresse et la connexion de ce poste.");
        return r;
    }
    // A response arrived, whatever its status. The status must be stored before r.ok() is asked,
    // as that call has only r to judge from.
    r.reached = true;
    r.httpStatus = answer->status;
    // A body that is not JSON gives an empty object, so the lookups below fall back to their
    // defaults instead of failing.
    const QJsonObject reply = QJsonDocument::fromJson(QByteArray::fromStdString(answer->body)).object();
    if (!r.ok()) {
        QString why = reply.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
        // Without a message at error.message, the raw body is quoted, masked and shortened by
        // aiChatScrubbed.
        if (why.isEmpty())
            why = QString::fromStdString(answer->body).trimmed();
        r.error = QStringLiteral("Le fournisseur a refusé l'appel (HTTP %1)").arg(answer->status);
        if (!why.isEmpty())
            r.error += QStringLiteral(" : ") + aiChatScrubbed(why, provider.apiKey);
        return r;
    }
    // A missing step in this chain, such as an empty choices array, yields an empty content and no
    // error.
    r.content = reply.value(QStringLiteral("choices"))
                    .toArray()
                    .at(0)
                    .toObject()
                    .value(QStringLiteral("message"))
                    .toObject()
                    .value(QStringLiteral("content"))
                    .toString();
    // The model named in the response wins over the configured one, which serves when none is
    // given.
    r.model = reply.value(QStringLiteral("model")).toString(provider.model);
    const QJsonObject usage = reply.value(QStringLiteral("usage")).toObject();
    const qint64 input = usage.value(QStringLiteral("prompt_tokens")).toInteger();
    r.cacheReadTokens =
        usage.value(QStringLiteral("prompt_tokens_details")).toObject().value(QStringLiteral("cached_tokens")).toInteger();
    // prompt_tokens includes the cached ones, so they are taken out to avoid counting them twice:
    // 1000 with 300 cached gives 700 and 300. The max keeps inconsistent figures from going
    // negative.
    r.inputTokens = std::max<qint64>(0, input - r.cacheReadTokens);
    r.outputTokens = usage.value(QStringLiteral("completion_tokens")).toInteger();
    r.costUsd = std::max(0.0, usage.value(QStringLiteral("cost")).toDouble());
    return r;
}

// Failed calls and calls without a tenant leave no record.
void writeAiUsage(ServerTransaction& tx, const QString& tenantId, const QString& channel,
                  const AiProviderAccess& provider, const ChatReply& reply)
{
    if (!reply.ok() || tenantId.isEmpty())
        return;
    // Read once, so that day and at describe the same instant.
    const QDateTime at = zerya::now();
    // A fresh random identifier gives each call its own document instead of overwriting an earlier
    // one. Id128 writes it without braces or dashes.
    tx.set(QStringLiteral("tenants/%1/aiUsage/").arg(tenantId) + QUuid::createUuid().toString(QUuid::Id128),
           {{QStringLiteral("day"), dayKey(at)},
            {QStringLiteral("at"), at},
            {QStringLiteral("channel"), channel},
            {QStringLiteral("provider"), provider.name},
            {QStringLiteral("providerId"), provider.id},
            {QStringLiteral("model"), reply.model},
            {QStringLiteral("inputTokens"), reply.inputTokens},
            {QStringLiteral("outputTokens"), reply.outputTokens},
            {QStringLiteral("cacheReadTokens"), reply.cacheReadTokens},
            {QStringLiteral("cacheWriteTokens"), 0},
            {QStringLiteral("costUsd"), reply.costUsd}});
}

} // namespace zerya::server
