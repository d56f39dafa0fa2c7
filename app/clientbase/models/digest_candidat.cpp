/*
 * Reads the cloud's digest replies into plain structs and builds the French sentences shown from
 * them. digestTexte, digestEntier and digestCompte absorb missing or oddly typed values, so the
 * fromMap functions fill defaults instead of testing each field. The list functions work on ids:
 * filtrerCandidats yields the shown candidates, and tousSelectionnes and basculerTout compare that
 * result with the selection. Nothing is kept between calls.
 */
#include "clientbase/models/digest_candidat.h"

#include "base/values.h"

#include <cmath>

namespace zerya::models {

namespace {

qint64 digestEntier(const QVariant& value)
{
    return values::asInteger(value, 0);
}

// A count as text for resume. An absent or unreadable count becomes "0", so a sentence never
// starts with a gap.
QString digestCompte(const QVariantMap& map, const char* key)
{
    const QVariant v = map.value(QLatin1String(key));
    const QString t = digestTexte(v);
    return t.isEmpty() ? QStringLiteral("0") : t;
}

} // namespace

QString digestTexte(const QVariant& value)
{
    if (values::isRealType(value.typeId())) {
        const double d = value.toDouble();
        // Only finite whole values that fit a qint64 take this path: 243990000001.0 gives
        // "243990000001" with no exponent. Fractions, NaN and larger values keep the text asText
        // gives them.
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.0e18)
            return QString::number(qint64(d));
    }
    return values::asText(value);
}

DigestCandidat DigestCandidat::fromMap(const QVariantMap& m)
{
    DigestCandidat c;
    c.id = digestTexte(m.value(QStringLiteral("id")));
    c.nom = digestTexte(m.value(QStringLiteral("nom")));
    c.phone = digestTexte(m.value(QStringLiteral("phone")));
    c.email = digestTexte(m.value(QStringLiteral("email")));
    c.genre = digestTexte(m.value(QStringLiteral("genre")));
    c.corps = digestTexte(m.value(QStringLiteral("corps")));
    // Strict reading of a flag: a missing key, the number 1 or the text "true" all give false.
    const auto vrai = [&m](const char* key) {
        const QVariant v = m.value(QLatin1String(key));
        return v.typeId() == QMetaType::Bool && v.toBool();
    };
    c.dejaVu = vrai("dejaVu");
    c.dejaWa = vrai("dejaWa");
    c.dejaMail = vrai("dejaMail");
    const QVariant possible = m.value(QStringLiteral("whatsappPossible"));
    // The opposite default from the flags above: only an explicit boolean false rules WhatsApp
    // out, so a reply without the key leaves it possible.
    c.whatsappPossible = !(possible.typeId() == QMetaType::Bool && !possible.toBool());
    const QVariant extras = m.value(QStringLiteral("extras"));
    // Counts the stored elements as they are, without checking that each holds a usable number.
    c.nbExtras = extras.typeId() == QMetaType::QVariantList ? int(extras.toList().size()) : 0;
    return c;
}

QList<DigestCandidat> filtrerCandidats(const QList<DigestCandidat>& candidats, const QString& genre,
                                       const QString& requete)
{
    QList<DigestCandidat> out;
    for (const DigestCandidat& c : candidats) {
        if (!genre.isEmpty() && c.genre != genre)
            continue;
        // The spaces keep a match from running across two fields unnoticed: with name "Jo" and
        // phone "243", the query "jo 243" matches and "jo243" does not. Only the candidate's side
        // is lower-cased here, so a query holding a capital letter finds nothing.
        if (!requete.isEmpty() &&
            !(c.nom + QLatin1Char(' ') + c.phone + QLatin1Char(' ') + c.email).toLower().contains(requete))
            continue;
        out.append(c);
    }
    return out;
}

bool tousSelectionnes(const QList<DigestCandidat>& filtres, const QStringList& selection)
{
    // Without this test the loop would find nothing missing and answer true for an empty list.
    if (filtres.isEmpty())
        return false;
    for (const DigestCandidat& c : filtres)
        if (!selection.contains(c.id))
            return false;
    return true;
}

QStringList basculerTout(const QList<DigestCandidat>& filtres, QStringList selection)
{
    // With A and B shown and X, A selected, the first call gives X, A, B and the next one gives X.
    // An empty shown list goes to the adding branch, which then changes nothing.
    if (tousSelectionnes(filtres, selection)) {
        for (const DigestCandidat& c : filtres)
            selection.removeAll(c.id);
        return selection;
    }
    // The contains test keeps an id from entering the selection twice and leaves the order of
    // those already chosen.
    for (const DigestCandidat& c : filtres)
        if (!selection.contains(c.id))
            selection.append(c.id);
    return selection;
}

QString libelleGenre(const QString& genre)
{
    if (genre == u"silence")
        return QStringLiteral("🟠 Silencieux");
    if (genre == u"jalon")
        return QStringLiteral("🎉 Jalon");
    // Any other kind, including an empty one, gets the day label.
    return QStringLiteral("🟢 Journée");
}

QString statutCandidat(const DigestCandidat& c)
{
    // The most precise answer comes first: both channels, then one, and dejaVu last because it
    // does not say which channel was used. Testing dejaWa alone first would hide the e-mail.
    if (c.dejaWa && c.dejaMail)
        return QStringLiteral("Envoyé par WhatsApp et par e-mail");
    if (c.dejaWa)
        return QStringLiteral("Envoyé par WhatsApp");
    if (c.dejaMail)
        return QStringLiteral("Envoyé par e-mail");
    if (c.dejaVu)
        return QStringLiteral("Déjà envoyé aujourd’hui");
    return {};
}

QString detailsCandidat(const DigestCandidat& c)
{
    // Empty parts are never added, so the separator appears only between two real pieces.
    QStringList parts;
    if (!c.phone.isEmpty())
        parts << QLatin1Char('+') + c.phone;
    if (!c.email.isEmpty())
        parts << c.email;
    if (!c.whatsappPossible)
        parts << QStringLiteral("numéro invalide");
    if (c.nbExtras > 0)
        parts << QStringLiteral("+%1 autre(s) numéro(s)").arg(c.nbExtras);
    const QString statut = statutCandidat(c);
    if (!statut.isEmpty())
        parts << statut;
    return parts.join(QStringLiteral(" · "));
}

QString phraseCanal(const QString& canal)
{
    if (canal == u"email")
        return QStringLiteral("par e-mail");
    if (canal == u"les_deux")
        return QStringLiteral("par WhatsApp ET par e-mail");
    return QStringLiteral("par WhatsApp");
}

QString texteEnvoiDigest(qint64 whatsapp, qint64 email, qint64 echecs)
{
    // The first arg fills %1 and the second %2; as both are numbers, neither can bring in a new
    // placeholder.
    QString t = QStringLiteral("%1 WhatsApp, %2 e-mail").arg(whatsapp).arg(email);
    if (echecs >= 1)
        t += QStringLiteral(" — %1 échec(s), voir le journal").arg(echecs);
    return t + QLatin1Char('.');
}

EssaiDigest EssaiDigest::fromMap(const QVariantMap& reply)
{
    EssaiDigest e;
    e.envoyes = digestEntier(reply.value(QStringLiteral("envoyes")));
    e.compte = values::map(reply, QStringLiteral("compte"));
    e.ecartes = values::map(reply, QStringLiteral("ecartes"));
    return e;
}

QString EssaiDigest::resume() const
{
    const QString puce = QStringLiteral("  · ");
    QStringList lignes;
    lignes << QStringLiteral("%1 message(s) partiraient ce soir.").arg(envoyes);
    lignes << puce + digestCompte(compte, "jour") + QStringLiteral(" résumés de journée");
    lignes << puce + digestCompte(compte, "silence") + QStringLiteral(" mains tendues aux silencieux");
    lignes << puce + digestCompte(compte, "jalon") + QStringLiteral(" félicitations");
    lignes << puce + digestCompte(compte, "relais") + QStringLiteral(" vers les autres numéros des clients");
    // The empty entry becomes a blank line between the counts and those left out once the lines
    // are joined.
    lignes << QString();
    lignes << QStringLiteral("Écartés : ") + digestCompte(ecartes, "rien") + QStringLiteral(" sans activité, ") +
                  digestCompte(ecartes, "optOut") + QStringLiteral(" désabonnés, ") +
                  digestCompte(ecartes, "sansDonnee") + QStringLiteral(" sans données Dosra, ") +
                  digestCompte(ecartes, "injoignable") + QStringLiteral(" numéros invalides.");
    return lignes.join(QLatin1Char('\n'));
}

ListeDigest ListeDigest::fromMap(const QVariantMap& reply)
{
    ListeDigest l;
    for (const QVariant& v : values::list(reply, QStringLiteral("candidats")))
        if (v.typeId() == QMetaType::QVariantMap)
            l.candidats.append(DigestCandidat::fromMap(v.toMap()));
    // The age stays unset unless it is a number, so an unknown age is not mistaken for 0 minutes.
    const QVariant age = reply.value(QStringLiteral("instantaneAge"));
    if (values::isNumberType(age.typeId()))
        l.instantaneAge = digestEntier(age);
    return l;
}

EnvoiDigest EnvoiDigest::fromMap(const QVariantMap& reply)
{
    EnvoiDigest e;
    e.whatsapp = digestEntier(reply.value(QStringLiteral("whatsapp")));
    e.email = digestEntier(reply.value(QStringLiteral("email")));
    // Only the number of failures is kept, not their contents; texteEnvoiDigest takes such a
    // count.
    e.echecs = values::list(reply, QStringLiteral("echecs")).size();
    return e;
}

} // namespace zerya::models
