#pragma once

// The business card of a client: the `business` map of a conversation
// document and the `client` map of a field operation.

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace zerya::models {

struct ClientDetails {
    QString entreprise;
    QString telAppel;    // phone for calls
    QString telWhatsapp; // WhatsApp number
    QString adresse;
    QString secteur;
    QString email;
    QString rccm;     // trade register number
    QString idNat;    // national identification number
    QString numImpot; // tax number
    // The client's identifier in the sibling accounting product, shared by
    // the conversations of one company.
    QString idmClient;
    QString finAbonnement; // end of the subscription, as entered
    std::optional<double> montantAbonnement;
    bool hasBrevlo = false; // the client uses the point-of-sale product
    QString brevloSince;
    bool digestOptOut = false;
    QString pays;
    QString ville;
    QString etat; // state or province
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<QDateTime> dosraSyncAt;

    // The empty card for an empty map. Throws FormatError when a text field
    // holds something else than a text; idmClient, montantAbonnement, the
    // coordinates and dosraSyncAt never make the read fail.
    static ClientDetails fromMap(const QVariantMap& map);
    // Every key, texts trimmed; absent optional numbers are written as null,
    // dosraSyncAt only when set.
    QVariantMap toMap() const;

    // The non-empty ones of town, state and country, joined by ", ".
    QString lieu() const;

    bool operator==(const ClientDetails&) const = default;
};

} // namespace zerya::models
