#pragma once

// The workspace's connected social accounts and the private conversations
// the server mirrors from them (`tenants/{t}/socialThreads/{id}` and their
// `messages`). Reading is tolerant of missing fields; a present field of
// another type fails the whole read (UserFacingError).

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

// One connected account as the server reports it.
struct CompteSocial {
    QString reseau;   // "facebook", "instagram", …
    QString compteId; // any stored value, as text
    QString nom;
    bool abonnee = false; // subscribed to the network's events
    bool vivant = false;  // the stored token still opens the account
    QString raison;       // why the token no longer opens it

    static CompteSocial fromMap(const QVariantMap& map);
};

// One private conversation, one person.
struct FilSocial {
    QString id;
    QString reseau = QStringLiteral("facebook");
    QString nom;
    QString photo;
    QString dernierMessage;
    std::optional<QDateTime> dernierA;
    int nonLus = 0;
    bool repondu = false;
    bool reponduAilleurs = false;
    std::optional<QDateTime> fenetreExpireA;
    QString compteId;
    bool dernierEntrant = true;
    std::optional<QDateTime> luParLuiA;

    static FilSocial fromMap(const QString& id, const QVariantMap& data);

    bool estInstagram() const { return reseau == u"instagram"; }
    // The trimmed name, else "Contact Messenger".
    QString titre() const;
    // The last message trimmed, "Vous : " in front when the page wrote it.
    QString apercu() const;
    // fenetreExpireA strictly after now.
    bool fenetreOuverte(const QDateTime& now) const;
    // "23 h" / "45 min"; empty when the window is closed.
    QString resteFenetre(const QDateTime& now) const;
    // The network's business inbox on that host (metaBusinessSite), with
    // asset_id when the account is known.
    QUrl lienBoiteFacebook(const QString& businessSite) const;
};

struct MessageSocial {
    QString id;
    bool entrant = true; // false only for direction "outgoing"
    QString texte;
    QString piece;
    QString pieceType;
    std::optional<QDateTime> at;

    static MessageSocial fromMap(const QString& id, const QVariantMap& data);

    // A declared picture type, else (no type at all) an address ending in a
    // picture extension before any "?".
    bool pieceEstImage() const;
};

} // namespace zerya::models

Q_DECLARE_METATYPE(zerya::models::CompteSocial)
Q_DECLARE_METATYPE(zerya::models::FilSocial)
Q_DECLARE_METATYPE(zerya::models::MessageSocial)
