#pragma once

// The clients the AI agent handed over to the staff, in
// `tenants/{tenantId}/aiHandoffs` (written by the cloud only) and the
// conversations' `status` and `aiMuted`: the live lists of clients waiting
// and of resolved handoffs, the status changes and the evening digest through
// cloud functions, and the figures of an agent's activity report.

#include "agent/models/ai_handoff.h"
#include "base/stream.h"
#include "common/cloud/callable_client.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class CollectionReference;
class DocumentStore;
}

namespace zerya::data {

class AiHandoffRepository {
public:
    // Caps of the lists and of each figure of the report.
    static constexpr int kMaxEnAttente = 300;
    static constexpr int kMaxResolus = 200;
    static constexpr int kMaxRapport = 500;

    // Null documents: the process's cloud connection.
    explicit AiHandoffRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                                 CallableClient client = CallableClient());

    const QString& tenantId() const { return m_tenantId; }
    const CallableClient& client() const { return m_client; }

    // The clients waiting (conversations with status "pending" whose last
    // message lies in [start, end)), newest activity first, each with its
    // pending handoff when one names it. Lists come in the order of the
    // conversation snapshots. A failed read of the handoffs gives lines
    // without handoff details; a failure of the conversations reaches the
    // listener.
    Stream<QList<models::AiHandoff>> watchEnAttente(std::optional<QDateTime> start = std::nullopt,
                                                    std::optional<QDateTime> end = std::nullopt) const;
    // The resolved handoffs created in [start, end), newest first.
    Stream<QList<models::AiHandoff>> watchResolus(std::optional<QDateTime> start = std::nullopt,
                                                  std::optional<QDateTime> end = std::nullopt) const;

    // "resolved" or "pending", through `setHandoffStatus`; an empty id or
    // name is not sent. Failures pass to the caller.
    QCoro::Task<void> setStatus(QString status, QString byName, QString conversationId, QString id) const;
    // `previewHandoffDigest`: false previews tonight's digest, true sends it
    // now. The result map unchanged; failures pass to the caller.
    QCoro::Task<QVariantMap> apercuResume(bool send) const;

    // The activity figures of one user: end excluded, start included; empty
    // villes: every branch. Never fails: each figure says whether its read
    // failed or stopped at kMaxRapport documents.
    QCoro::Task<models::ChiffresRapport> chiffresRapport(QDateTime end, QDateTime start, QString uid,
                                                         QStringList villes) const;

private:
    cloud::CollectionReference conversations() const;
    cloud::CollectionReference handoffs() const;

    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
};

} // namespace zerya::data
