#pragma once

// One broadcast as the cloud records it, "tenants/{tenantId}/campaigns/{id}":
// the sending functions write these documents; the application only reads.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

// A recipient the campaign failed to reach.
struct CampaignFailure {
    QString label;   // the name, else the contact
    QString contact; // the conversation's identifier, else the e-mail address
    QString error;   // the server's reason

    static CampaignFailure fromMap(const QVariantMap& data);
};

struct Campaign {
    QString id;
    QString channel; // "whatsapp" or "email"
    QString templateName;
    QString subject;
    QString audience;
    QString city;
    qint64 recipients = 0;
    qint64 sent = 0;
    qint64 delivered = 0;
    qint64 read = 0;
    qint64 failed = 0;
    qint64 reactions = 0;
    qint64 noEmail = 0;
    qint64 noIdm = 0;
    qint64 noDate = 0;
    qint64 remaining = 0; // above 0: later batches are still to go
    QMap<QString, qint64> reactionEmojis;
    QList<CampaignFailure> failures;
    std::optional<QDateTime> at;
    QString byName;

    // Tolerant, except that a counter holding a text or a list, or a
    // failure list that is not a list, throws FormatError.
    static Campaign fromMap(const QString& id, const QVariantMap& data);

    bool isWhatsApp() const { return channel == QStringLiteral("whatsapp"); }
    // The subject, else the template's name, else "Campagne".
    QString title() const;
};

} // namespace zerya::models
