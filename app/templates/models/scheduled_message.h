#pragma once

// One request of "tenants/{tenantId}/scheduledMessages" as listed: what is
// sent, to whom, when, and what the cloud made of it. Template sends are
// written by this application; other writers may store a plain text.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct ScheduledMessage {
    QString id;
    QString type = QStringLiteral("text");
    QString body; // "renderedBody", else "text"
    std::optional<QString> templateName;
    QString mode = QStringLiteral("all"); // "all", "stage", "phones", "conversation"
    std::optional<QString> stage;
    int phoneCount = 0;
    QDateTime sendAt; // local time
    QString repeat = QStringLiteral("none");
    QString status = QStringLiteral("pending");

    // A "sendAt" that is not a timestamp reads as the current time.
    static ScheduledMessage fromMap(const QString& id, const QVariantMap& map);

    bool isTemplate() const { return type == QLatin1String("template"); }
    bool isPending() const { return status == QLatin1String("pending"); }
    bool repeats() const { return repeat != QLatin1String("none"); }
    // The audience as shown: "Tous les contacts", "Étape « … »", …
    QString targetStage() const;

    bool operator==(const ScheduledMessage&) const = default;
};

// "chaque jour" / "chaque semaine" / "chaque mois"; "" for anything else.
QString scheduledRepeatLabel(const QString& repeat);
// "Programmé", "Envoyé", "Échec", or the status itself.
QString scheduledStatusLabel(const QString& status);

struct ScheduledSections {
    QList<ScheduledMessage> upcoming; // pending, in the given order
    QList<ScheduledMessage> history;  // the others, newest first
};
// The messages ordered by ascending sendAt, split for the list.
ScheduledSections splitScheduled(const QList<ScheduledMessage>& messages);

} // namespace zerya::models
