#pragma once

// A request to recover an access, as the recovery functions return it.

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct RecoveryRequest {
    qint64 id = 0;
    QString nom;
    QString entreprise;
    QString telephone;
    QString email;
    QString statut = QStringLiteral("nouveau");
    std::optional<QDateTime> dateCreation;
    QString agentEmail;
    QString agentNom;
    std::optional<QDateTime> prisEnChargeAt;
    QString canalContact;
    QString note;

    bool isDone() const { return statut == u"traite"; }
    bool isClaimed() const { return !agentEmail.isEmpty(); }
    QString agentLabel() const { return agentNom.isEmpty() ? agentEmail : agentNom; }

    static RecoveryRequest fromMap(const QVariantMap& row);
    // "2025-03-05 14:07:00" or "…T…"; empty, "0000…" or unreadable: none.
    static std::optional<QDateTime> parseMoment(const QString& text);
};

} // namespace zerya::models
