/*
 * Builds the social accounts, threads and messages from server maps, and derives what the screens
 * show of a thread: title, preview, time left in the window and inbox link. The fromMap functions
 * rely on the lecture readers, most of which throw on a wrongly typed field, so a read either
 * succeeds whole or yields nothing. The derived methods are const and take the current time as an
 * argument, so the same inputs give the same answer.
 */
#include "mail/models/fil_social.h"

#include "mail/models/lecture_stricte.h"

#include <QUrlQuery>

namespace zerya::models {

CompteSocial CompteSocial::fromMap(const QVariantMap& map)
{
    CompteSocial c;
    c.reseau = lecture::texte(map, QStringLiteral("reseau"));
    // Read with texteDe because the id may be stored as a number; texte would throw on it.
    c.compteId = lecture::texteDe(map.value(QStringLiteral("compteId")));
    c.nom = lecture::texte(map, QStringLiteral("nom"));
    c.abonnee = lecture::vrai(map, QStringLiteral("abonnee"));
    c.vivant = lecture::vrai(map, QStringLiteral("vivant"));
    c.raison = lecture::texte(map, QStringLiteral("raison"));
    return c;
}

FilSocial FilSocial::fromMap(const QString& id, const QVariantMap& data)
{
    FilSocial f;
    f.id = id;
    f.reseau = lecture::texte(data, QStringLiteral("reseau"), f.reseau);
    f.nom = lecture::texte(data, QStringLiteral("nom"));
    f.photo = lecture::texte(data, QStringLiteral("photo"));
    f.dernierMessage = lecture::texte(data, QStringLiteral("dernierMessage"));
    f.dernierA = lecture::date(data, QStringLiteral("dernierA"));
    f.nonLus = lecture::entier(data, QStringLiteral("nonLus"));
    f.repondu = lecture::vrai(data, QStringLiteral("repondu"));
    f.reponduAilleurs = lecture::vrai(data, QStringLiteral("reponduAilleurs"));
    f.fenetreExpireA = lecture::date(data, QStringLiteral("fenetreExpireA"));
    f.compteId = lecture::texteDe(data.value(QStringLiteral("compteId")));
    const QVariant entrant = data.value(QStringLiteral("dernierEntrant"));
    // Only a stored boolean false clears the flag. A missing field or one of another type leaves
    // it true, the opposite default of lecture::vrai.
    f.dernierEntrant = !(entrant.typeId() == QMetaType::Bool && !entrant.toBool());
    f.luParLuiA = lecture::date(data, QStringLiteral("luParLuiA"));
    return f;
}

QString FilSocial::titre() const
{
    const QString t = nom.trimmed();
    return t.isEmpty() ? QStringLiteral("Contact Messenger") : t;
}

QString FilSocial::apercu() const
{
    const QString t = dernierMessage.trimmed();
    // An empty preview is returned before the prefix is added, so "Vous : " never stands alone.
    if (t.isEmpty() || dernierEntrant)
        return t;
    return QStringLiteral("Vous : ") + t;
}

bool FilSocial::fenetreOuverte(const QDateTime& now) const
{
    return fenetreExpireA && *fenetreExpireA > now;
}

QString FilSocial::resteFenetre(const QDateTime& now) const
{
    if (!fenetreOuverte(now))
        return {};
    // Whole minutes, rounded down: 59 min 59 s gives "59 min", 1 h 59 min gives "1 h", and an open
    // window with 40 s left gives "0 min", which differs from the empty text of a closed one.
    const qint64 minutes = now.msecsTo(*fenetreExpireA) / 60000;
    if (minutes > 59)
        return QStringLiteral("%1 h").arg(minutes / 60);
    return QStringLiteral("%1 min").arg(minutes);
}

QUrl FilSocial::lienBoiteFacebook(const QString& businessSite) const
{
    QUrl url(businessSite.trimmed());
    // A bare host would parse as a relative path with no host, so the scheme is put in front
    // before the path is set.
    if (url.scheme().isEmpty())
        url = QUrl(QStringLiteral("https://") + businessSite.trimmed());
    url.setPath(QStringLiteral("/latest/inbox/all"));
    const QString asset = compteId.trimmed();
    if (asset.isEmpty()) {
        // Drops any query that came with businessSite; the other branch replaces it.
        url.setQuery(QString());
    } else {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("asset_id"), asset);
        url.setQuery(query);
    }
    return url;
}

MessageSocial MessageSocial::fromMap(const QString& id, const QVariantMap& data)
{
    MessageSocial m;
    m.id = id;
    // The exact text "outgoing" is needed: a missing direction or another spelling makes the
    // message incoming, and no stored type throws here.
    m.entrant = lecture::texteDe(data.value(QStringLiteral("direction"))) != u"outgoing";
    m.texte = lecture::texte(data, QStringLiteral("texte"));
    m.piece = lecture::texte(data, QStringLiteral("piece"));
    m.pieceType = lecture::texte(data, QStringLiteral("pieceType"));
    m.at = lecture::date(data, QStringLiteral("at"));
    return m;
}

bool MessageSocial::pieceEstImage() const
{
    const QString type = pieceType.toLower();
    if (type.contains(u"image") || type.contains(u"photo"))
        return true;
    // A declared type settles the matter, so a "video" whose address ends in ".jpg" is not a
    // picture.
    if (!type.isEmpty())
        return false;
    // Cutting at the first "?" keeps query parameters from hiding the extension: "photo.JPG?x=1"
    // is tested as "photo.jpg".
    const QString adresse = piece.toLower().section(u'?', 0, 0);
    static const QStringList extensions{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                        QStringLiteral(".webp"), QStringLiteral(".gif")};
    for (const QString& ext : extensions) {
        if (adresse.endsWith(ext))
            return true;
    }
    return false;
}

} // namespace zerya::models
