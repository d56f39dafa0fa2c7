#pragma once

// One conversation report, as read from `tenants/{tenantId}/reports/{id}`.

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct AppReport {
    QString id;
    QString conversationId;
    QString contactName;
    QString motif;
    QString note;
    QString reporterName;
    QString status = QStringLiteral("open");
    std::optional<QDateTime> createdAt; // local time

    // Only "done" counts as handled; any other status is still to handle.
    bool traite() const { return status == u"done"; }

    static AppReport fromDoc(const QString& id, const QVariantMap& data);
};

} // namespace zerya::models
