#pragma once

// Template sends stored for later: one document per send in
// "tenants/{tenantId}/scheduledMessages". The server sends each one at its
// time, repeats it and records its status; this side writes, lists and
// cancels the requests.

#include "base/stream.h"
#include "templates/models/scheduled_message.h"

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

struct ScheduledTemplate {
    QStringList buttons;
    QString createdByName;
    QString createdByUid;
    QString footer;
    QString header;
    QStringList phones;
    QString renderedBody;
    QString repeat = QStringLiteral("none"); // "none", "daily", "weekly", "monthly"
    QDateTime sendAt;                        // local time
    std::optional<QString> stage;
    QString targetMode; // "phones", "stage" or "all"
    QString templateLang;
    QString templateName;
    QStringList templateParams;
};

class ScheduledMessageRepository {
public:
    // Null documents: the process's cloud connection.
    explicit ScheduledMessageRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // Adds the pending send; a write failure propagates.
    QCoro::Task<void> scheduleTemplate(ScheduledTemplate request) const;

    // Every request by ascending send time, again on each change.
    Stream<QList<models::ScheduledMessage>> watch() const;
    // Deletes the request; a write failure propagates.
    QCoro::Task<void> cancel(QString id) const;

    // The document scheduleTemplate writes, without its creation time.
    static QVariantMap documentOf(const QString& tenantId, const ScheduledTemplate& request);

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
