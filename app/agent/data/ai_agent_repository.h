#pragma once

// The AI agent's settings of a workspace: the `aiConfig` map of its
// document. Each writer merges only its own keys, so the settings screen,
// the lessons and the evening digest never undo each other.

#include "agent/models/ai_config.h"
#include "agent/models/ai_usage.h"
#include "common/cloud/callable_client.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentReference;
class DocumentStore;
}

namespace zerya::data {

class AiAgentRepository {
public:
    // Null documents: the process's cloud connection.
    explicit AiAgentRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                               CallableClient client = CallableClient());

    const QString& tenantId() const { return m_tenantId; }
    const CallableClient& client() const { return m_client; }

    // The stored map (empty without a document or a map); throws FormatError
    // when `aiConfig` is not a map.
    QCoro::Task<QVariantMap> loadMap() const;
    QCoro::Task<models::AiConfig> load() const;
    // Merges the record's keys; the others stay.
    QCoro::Task<void> save(models::AiConfig config) const;
    // Replaces the value of each key of `aiConfig` named here, whole (a
    // nested map included), and nothing else.
    QCoro::Task<void> replaceKeys(QVariantMap keys) const;
    // The knowledge editor's write: `knowledgeText` alone.
    QCoro::Task<void> saveKnowledgeText(QString text) const;

    // The workspace's AI consumption (`aiUsageReport`) over a period the
    // cloud names (`period`) or two day keys; none given: the current
    // month. Failures reach the caller as the callable client throws them.
    QCoro::Task<models::AiUsageReport> usage(QString period = {}, QString du = {}, QString au = {}) const;
    // The arguments `usage` sends: only the texts that are not empty.
    static QVariantMap usageArguments(const QString& period, const QString& du, const QString& au);

private:
    cloud::DocumentReference tenantDoc() const;

    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
};

} // namespace zerya::data
