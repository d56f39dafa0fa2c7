#pragma once

// What the client card's two sheets show for as long as they are open: the
// numbers that receive the evening digest, and the last WhatsApp exchanges.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

// One number of the digest: the name given with it (trimmed, may be empty)
// and its ASCII digits.
struct LigneNumero {
    QString nom;
    QString chiffres;
    bool operator==(const LigneNumero&) const = default;
};

// The extra numbers of a conversation's `digestExtra`, in stored order:
// elements that are not maps and numbers without any digit are skipped;
// anything but a list gives none. Repeats are kept.
QList<LigneNumero> lignesDigestExtra(const QVariant& digestExtra);

// One message of the conversation, as the exchanges sheet shows it.
struct Echange {
    std::optional<QDateTime> heure; // local time; none without timestamp
    QString agent;                  // trimmed, may be empty
    bool sortant = false;           // sent by the business
    QString texte;                  // never empty

    // Throws FormatError when `timestamp` holds something other than a
    // cloud timestamp.
    static Echange fromMap(const QVariantMap& data);
};

} // namespace zerya::models
