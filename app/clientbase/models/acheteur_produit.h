#pragma once

// One buyer of a catalogue product, as the server lists them for a day of
// sales. A sale without a client file has no conversation identifier.

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct AcheteurProduit {
    QString conversationId;
    QString operationId;
    QString name;
    QString city;
    QString phone;
    QString email;
    QString callPhone;
    int qte = 1;
    std::optional<QDateTime> boughtAt; // local time
    QString subscriptionEnd;
    QString idmClient;

    // A `qte` or `boughtAtMs` that is there but is no number throws FormatError.
    static AcheteurProduit fromMap(const QVariantMap& map);

    // The identifier of the buyer's follow-up document for this product;
    // empty for a buyer without a client file.
    QString cleSuivi(const QString& productId) const;
    // Calendar days from today to the subscription end, negative once past;
    // none when the end does not read as a date.
    std::optional<int> joursAvantEcheance(const QDateTime& now) const;
    // "abonnement expire dans 12 jours", "abonnement expiré hier", …
    std::optional<QString> echeance(const QDateTime& now) const;
};

} // namespace zerya::models
