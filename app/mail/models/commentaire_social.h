#pragma once

// The comments under the page's posts and ads, and the posts they belong to
// (`tenants/{t}/socialComments`, `tenants/{t}/socialPosts`), mirrored by the
// server; and their grouping into threads of a root and its replies.
// A present field of another type fails the read (UserFacingError).

#include <QDateTime>
#include <QMetaType>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct CommentaireSocial {
    QString commentId;
    QString reseau = QStringLiteral("facebook");
    QString postCle;
    QString auteurNom;
    QString message;
    QString permalink;
    bool lu = false;
    bool repondu = false;
    QString reponse;
    QString reponseCanal; // "prive": a private message; else public
    bool supprime = false;
    std::optional<QDateTime> recuA;
    QString parentId;
    QString auteurId;
    QString piece;
    int reactions = 0;
    std::optional<double> reponses;
    bool deNous = false; // written by the page

    static CommentaireSocial fromMap(const QVariantMap& data);

    bool anonyme() const;
    // The trimmed name; anonymous: "Visiteur" or "Visiteur ·1234" (the last
    // four digits of auteurId).
    QString auteurAffiche() const;
};

struct PublicationSociale {
    QString id;
    QString message;
    QString permalink;
    QString vignette;
    QString mediaType;
    bool illisible = false;

    static PublicationSociale fromMap(const QString& id, const QVariantMap& data);

    // The message on one line; else "Publication indisponible" (unreadable)
    // or "Publication sans texte".
    QString titre() const;
    bool estVideo() const { return mediaType == u"video"; }
};

struct FilCommentaire {
    CommentaireSocial racine;
    QList<CommentaireSocial> reponses; // oldest first

    QList<CommentaireSocial> tous() const;
    int nonLus() const;     // neither read nor the page's
    bool enAttente() const; // a visitor's comment neither answered nor deleted
    std::optional<QDateTime> derniereA() const;
};

// Roots in list order with their replies; a reply to a reply is filed under
// the root of its chain. Threads with unread comments first, then by latest
// date, newest first; missing dates last, ties by identifier (stable).
QList<FilCommentaire> filDesCommentaires(const QList<CommentaireSocial>& commentaires);

// "à l'instant", "12 min", "3 h", "2 j"; "" without a date.
QString ageDuCommentaire(const std::optional<QDateTime>& at, const QDateTime& now);

} // namespace zerya::models

Q_DECLARE_METATYPE(zerya::models::CommentaireSocial)
Q_DECLARE_METATYPE(zerya::models::PublicationSociale)
