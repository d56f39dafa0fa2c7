#pragma once

// The way into a workspace's interventions
// ("tenants/{tenantId}/interventions"), their notice settings, and the
// WhatsApp notice written under the client's conversation. Built per use;
// holds only the workspace and the store.

#include "common/models/conversation.h"
#include "operations/models/intervention.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

// A period's interventions, newest first. `tronque`: more matched than the
// cap, and only the newest are here.
struct InterventionPeriod {
    QList<models::Intervention> items;
    bool tronque = false;
};

// What the form sends the client after recording an intervention.
struct InterventionNotice {
    QString conversationId;
    QString text;          // as made, also the conversation's preview
    QString technicianName;
    bool windowOpen = false;
    QString templateName;  // used when the window is closed
    QString templateLang;  // "fr" when empty
};

class InterventionRepository {
public:
    static constexpr int kPeriodLimit = 1000;
    static constexpr int kSuggestionsWindow = 300;

    // Null documents: the process's cloud connection.
    explicit InterventionRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // One technician's, from <= at <= to, newest first, the cap flagged.
    QCoro::Task<InterventionPeriod> fetchMine(QString uid, QDateTime from, QDateTime to) const;
    // Every technician's (a blank uid) or one's, from <= at <= to.
    QCoro::Task<InterventionPeriod> fetchAll(std::optional<QString> uid, QDateTime from, QDateTime to) const;
    QCoro::Task<models::InterventionSettings> fetchSettings() const;
    // Descriptions of the technician's recent interventions, trimmed, newest
    // form first, once each whatever the case, blanks left out.
    QCoro::Task<QStringList> myDescriptions(QString uid) const;
    // Stored under a new id, `at` the server's time; the new id.
    QCoro::Task<QString> add(models::Intervention intervention) const;
    QCoro::Task<void> remove(QString id) const;
    // Merges only the values given.
    QCoro::Task<void> saveSettings(std::optional<bool> notify = std::nullopt,
                                   std::optional<QString> templateName = std::nullopt,
                                   std::optional<QString> templateLang = std::nullopt) const;

    // The conversation as stored; none when it does not exist.
    QCoro::Task<std::optional<models::Conversation>> conversation(QString conversationId) const;
    // Writes the pending outgoing message (free text inside the window, the
    // template otherwise) and the conversation's preview. False when the
    // window is closed and no template is set: nothing is written.
    QCoro::Task<bool> sendNotice(InterventionNotice notice) const;

private:
    QCoro::Task<InterventionPeriod> fetchPeriod(std::optional<QString> uid, QDateTime from, QDateTime to) const;

    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

// Ids that would leave the collection.
bool interventionIdValid(const QString& id);

} // namespace zerya::data
