#pragma once

// Calls to the platform's AI providers through the OpenAI-compatible chat
// completions protocol that most of them speak, and the journal entry that
// each call leaves (`tenants/{t}/aiUsage/{id}`, summed by the reports).
//
// A provider's access is read on the backend's worker; the call itself
// blocks for up to about 20 seconds and runs off the worker. The key never
// leaves this access: no log line, answer or error text carries it.

#include <QList>
#include <QString>

#include <optional>

namespace zerya::server {

class ServerTransaction;

struct AiProviderAccess {
    QString id;
    QString name;
    QString family; // "openai" speaks the chat protocol
    QString baseUrl;
    QString model;
    QString apiKey;
};

// The provider the platform's conversations use (the active one of usage
// "texte"), when it can be called: the chat protocol, a model, a key and an
// address. None otherwise.
std::optional<AiProviderAccess> activeChatProvider(ServerTransaction& tx);

// A declared provider for a trial. Throws HttpsError: NOT_FOUND when it is
// not declared, FAILED_PRECONDITION with the French reason when it cannot
// be called from here (protocol, model, key or address missing).
AiProviderAccess chatProviderForTrial(ServerTransaction& tx, const QString& id);

struct ChatTurn {
    QString role; // "system", "user" or "assistant"
    QString content;
};

struct ChatReply {
    bool reached = false; // an HTTP answer came back
    int httpStatus = 0;
    QString content;
    QString error; // French, for a failed call; never the key
    QString model; // as the provider names it, else the one asked for
    qint64 inputTokens = 0; // outside the provider's cache
    qint64 outputTokens = 0;
    qint64 cacheReadTokens = 0;
    double costUsd = 0; // only providers that state a price give one
    qint64 ms = 0;

    bool ok() const { return reached && httpStatus >= 200 && httpStatus < 300; }
};

// Blocking; any thread but the backend's worker.
ChatReply chatCompletion(const AiProviderAccess& provider, const QList<ChatTurn>& turns, int maxTokens);

// The journal entry of one call answered (a refused or unanswered call
// costs nothing and leaves none).
void writeAiUsage(ServerTransaction& tx, const QString& tenantId, const QString& channel,
                  const AiProviderAccess& provider, const ChatReply& reply);

} // namespace zerya::server
