/*
 * Decodes comments and posts from server documents, then rebuilds threads from the flat comment
 * list. Grouping first maps identifiers to parents, follows each reply up to its root, sorts the
 * replies inside each thread and finally sorts the threads. The counts and dates that
 * FilCommentaire derives from its comments feed that last sort, so they are computed after the
 * replies are in place. Both sorts share comAvant, which keeps undated items last in either
 * direction.
 */
#include "mail/models/commentaire_social.h"

#include "mail/models/lecture_stricte.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace zerya::models {

namespace {

// Dated before undated, then by the given direction of time, ties by id.
bool comAvant(const std::optional<QDateTime>& a, const QString& idA, const std::optional<QDateTime>& b,
              const QString& idB, bool recentDabord)
{
    // Settled before the direction is considered, otherwise reversing the order would bring
    // undated items to the front.
    if (a.has_value() != b.has_value())
        return a.has_value();
    if (a && *a != *b)
        return recentDabord ? *a > *b : *a < *b;
    return idA < idB;
}

} // namespace

CommentaireSocial CommentaireSocial::fromMap(const QVariantMap& data)
{
    CommentaireSocial c;
    c.commentId = lecture::texteDe(data.value(QStringLiteral("commentId")));
    // The struct's own default serves as fallback, so a document without a network reads as
    // "facebook".
    c.reseau = lecture::texte(data, QStringLiteral("reseau"), c.reseau);
    c.postCle = lecture::texteDe(data.value(QStringLiteral("postCle")));
    c.auteurNom = lecture::texte(data, QStringLiteral("auteurNom"));
    c.message = lecture::texte(data, QStringLiteral("message"));
    c.permalink = lecture::texte(data, QStringLiteral("permalink"));
    c.lu = lecture::vrai(data, QStringLiteral("lu"));
    c.repondu = lecture::vrai(data, QStringLiteral("repondu"));
    c.reponse = lecture::texte(data, QStringLiteral("reponse"));
    c.reponseCanal = lecture::texte(data, QStringLiteral("reponseCanal"));
    c.supprime = lecture::vrai(data, QStringLiteral("supprime"));
    c.recuA = lecture::date(data, QStringLiteral("recuA"));
    c.parentId = lecture::texteDe(data.value(QStringLiteral("parentId")));
    c.auteurId = lecture::texteDe(data.value(QStringLiteral("auteurId")));
    c.piece = lecture::texte(data, QStringLiteral("piece"));
    c.reactions = lecture::entier(data, QStringLiteral("reactions"));
    // Kept optional, so that an absent count stays distinct from a count of 0.
    c.reponses = lecture::nombre(data, QStringLiteral("reponses"));
    c.deNous = lecture::vrai(data, QStringLiteral("deNous"));
    return c;
}

bool CommentaireSocial::anonyme() const
{
    return auteurNom.trimmed().isEmpty();
}

QString CommentaireSocial::auteurAffiche() const
{
    if (!anonyme())
        return auteurNom.trimmed();
    QString chiffres;
    for (const QChar ch : auteurId) {
        // Only ASCII digits count; separators and letters in the identifier are passed over.
        if (ch >= u'0' && ch <= u'9')
            chiffres.append(ch);
    }
    // "17_84123" leaves 1784123 and shows as "Visiteur ·4123", which helps tell unnamed visitors
    // apart. "ab12" has only two digits and gives plain "Visiteur".
    if (chiffres.size() < 4)
        return QStringLiteral("Visiteur");
    return QStringLiteral("Visiteur ·") + chiffres.right(4);
}

PublicationSociale PublicationSociale::fromMap(const QString& id, const QVariantMap& data)
{
    PublicationSociale p;
    p.id = id;
    p.message = lecture::texte(data, QStringLiteral("message"));
    p.permalink = lecture::texte(data, QStringLiteral("permalink"));
    p.vignette = lecture::texte(data, QStringLiteral("vignette"));
    p.mediaType = lecture::texte(data, QStringLiteral("mediaType"));
    p.illisible = lecture::vrai(data, QStringLiteral("illisible"));
    (void)lecture::texte(data, QStringLiteral("reseau"));
    // These counts are not stored; they are checked only so that a wrongly typed field fails the
    // read like the kept ones.
    lecture::verifierNombre(data, QStringLiteral("nonLus"));
    lecture::verifierNombre(data, QStringLiteral("commentaires"));
    return p;
}

QString PublicationSociale::titre() const
{
    const QString t = message.simplified();
    if (!t.isEmpty())
        return t;
    return illisible ? QStringLiteral("Publication indisponible") : QStringLiteral("Publication sans texte");
}

QList<CommentaireSocial> FilCommentaire::tous() const
{
    QList<CommentaireSocial> out;
    out.reserve(reponses.size() + 1);
    out.append(racine);
    out.append(reponses);
    return out;
}

int FilCommentaire::nonLus() const
{
    // The page's own comments never count as unread, whatever their lu says.
    const auto nonLu = [](const CommentaireSocial& c) { return !c.lu && !c.deNous; };
    return int(nonLu(racine)) + int(std::count_if(reponses.cbegin(), reponses.cend(), nonLu));
}

bool FilCommentaire::enAttente() const
{
    // Reading a comment does not settle it: lu plays no part here, so a thread can have nothing
    // unread and still be waiting.
    const auto attend = [](const CommentaireSocial& c) { return !c.deNous && !c.repondu && !c.supprime; };
    return attend(racine) || std::any_of(reponses.cbegin(), reponses.cend(), attend);
}

std::optional<QDateTime> FilCommentaire::derniereA() const
{
    std::optional<QDateTime> derniere = racine.recuA;
    for (const CommentaireSocial& c : reponses) {
        // Undated replies are ignored, and any dated reply replaces an undated root; the result is
        // empty only when no comment has a date.
        if (c.recuA && (!derniere || *c.recuA > *derniere))
            derniere = c.recuA;
    }
    return derniere;
}

QList<FilCommentaire> filDesCommentaires(const QList<CommentaireSocial>& commentaires)
{
    // Each identifier's parent, as the first comment bearing it says.
    QHash<QString, QString> parentDe;
    // The keys double as the set of comments present in the list, which the contains tests below
    // rely on. Comments without an identifier are left out, since nothing can name them as parent.
    for (const CommentaireSocial& c : commentaires) {
        if (!c.commentId.isEmpty() && !parentDe.contains(c.commentId))
            parentDe.insert(c.commentId, c.parentId.trimmed());
    }
    // The root of a chain of replies; empty when the comment is a root itself
    // (no known parent, or a chain that loops).
    const auto racineDe = [&parentDe](const CommentaireSocial& c) -> QString {
        // A reply whose parent is not in the list starts its own thread, so it stays visible.
        QString courant = c.parentId.trimmed();
        if (courant.isEmpty() || !parentDe.contains(courant))
            return {};
        // Holds the identifiers already met, so a loop ends the walk. For C replying to B and B to
        // A, the walk goes from B to A and returns A; if A and B name each other, both become
        // roots.
        QSet<QString> vus{c.commentId, courant};
        for (;;) {
            const QString parent = parentDe.value(courant);
            if (parent.isEmpty() || !parentDe.contains(parent))
                return courant;
            if (vus.contains(parent))
                return {};
            vus.insert(parent);
            courant = parent;
        }
    };

    QList<CommentaireSocial> racines;
    QHash<QString, QList<CommentaireSocial>> reponsesDe;
    // A root returned by racineDe has no known parent, so it lands in racines itself and the
    // replies filed under its identifier find their thread.
    for (const CommentaireSocial& c : commentaires) {
        const QString racine = racineDe(c);
        if (racine.isEmpty())
            racines.append(c);
        else
            reponsesDe[racine].append(c);
    }

    QList<FilCommentaire> fils;
    fils.reserve(racines.size());
    for (const CommentaireSocial& racine : racines) {
        FilCommentaire fil{racine, reponsesDe.value(racine.commentId)};
        std::stable_sort(fil.reponses.begin(), fil.reponses.end(),
                         [](const CommentaireSocial& a, const CommentaireSocial& b) {
                             return comAvant(a.recuA, a.commentId, b.recuA, b.commentId, false);
                         });
        fils.append(std::move(fil));
    }
    // Keyed once: the comparison would otherwise walk every thread again.
    struct ComCle {
        bool nonLu;
        std::optional<QDateTime> derniere;
        QString id;
        qsizetype index;
    };
    QList<ComCle> cles;
    cles.reserve(fils.size());
    // The index ties each key to its thread, so sorting moves the small keys and leaves fils
    // untouched until the end. Only whether something is unread matters: one unread comment ranks
    // as high as ten.
    for (qsizetype i = 0; i < fils.size(); ++i)
        cles.append({fils.at(i).nonLus() > 0, fils.at(i).derniereA(), fils.at(i).racine.commentId, i});
    std::stable_sort(cles.begin(), cles.end(), [](const ComCle& a, const ComCle& b) {
        if (a.nonLu != b.nonLu)
            return a.nonLu;
        return comAvant(a.derniere, a.id, b.derniere, b.id, true);
    });
    QList<FilCommentaire> tries;
    tries.reserve(fils.size());
    // Each index occurs once in cles, so no thread is moved from twice; fils must not be read
    // after this loop.
    for (const ComCle& cle : cles)
        tries.append(std::move(fils[cle.index]));
    return tries;
}

QString ageDuCommentaire(const std::optional<QDateTime>& at, const QDateTime& now)
{
    if (!at)
        return {};
    // Whole minutes, cut toward zero. A date ahead of now gives zero or less and so reads "à
    // l'instant".
    const qint64 minutes = at->msecsTo(now) / 60000;
    if (minutes < 1)
        return QStringLiteral("à l'instant");
    if (minutes < 60)
        return QStringLiteral("%1 min").arg(minutes);
    // Days and hours are rounded to the nearest by adding half a unit: 89 minutes give "1 h" and
    // 90 give "2 h", while 2159 give "1 j" and 2160 give "2 j". Just under a day, 1439 minutes
    // read "24 h".
    if (minutes >= 1440)
        return QStringLiteral("%1 j").arg((minutes + 720) / 1440);
    return QStringLiteral("%1 h").arg((minutes + 30) / 60);
}

} // namespace zerya::models
