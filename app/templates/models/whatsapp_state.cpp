/*
 * Reads the cloud's reply into an EtatWhatsApp and derives from it the checklist of what Meta
 * still expects. The small readers at the top set the policy: a missing or null entry becomes an
 * empty value, while a container of the wrong kind throws FormatError and abandons the whole
 * reading. EtatWhatsApp::fromMap splits the reply into sub-maps and hands the profile to
 * ProfilWhatsApp::fromMap. exigences then works only from the stored fields and the host it is
 * given, so it also runs on a default-built state, where unanswered points come out as "inconnu".
 */
#include "templates/models/whatsapp_state.h"

#include "base/values.h"
#include "common/models/record_reading.h"

#include <QUrl>

namespace zerya::models {

namespace {

// Missing or null: empty; anything else: its text form (1000 gives "1000").
QString replyText(const QVariantMap& m, const QString& key)
{
    return values::asText(m.value(key));
}

// Missing or null: an empty map; another kind fails the whole reading.
QVariantMap subMapOf(const QVariantMap& m, const QString& key)
{
    // The empty map lets the later lookups run without a presence check: a reply without "compte"
    // simply leaves pays empty.
    return reading::map(m, key).value_or(QVariantMap{});
}

QVariantList replyList(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    if (reading::isNull(v))
        return {};
    // A QStringList is accepted next to a QVariantList, since both convert with toList. A single
    // text under the key is refused rather than read as a list of one.
    if (v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList)
        throw FormatError(key, QStringLiteral("une liste"));
    return v.toList();
}

QString cloudFirst(const QVariantMap& cloud, const QString& cloudKey, const QVariantMap& platform,
                   const QString& platformKey)
{
    const QString own = replyText(cloud, cloudKey);
    // Emptiness decides, not the presence of the key: with "qualite" set to "" and
    // "quality_rating" to "GREEN", the result is "GREEN".
    return own.isEmpty() ? replyText(platform, platformKey) : own;
}

// Both done and pending must be passed in upper case, because only value is converted.
QString requirementState(const QString& value, const QString& done, const QString& pending)
{
    if (value.isEmpty())
        return QStringLiteral("inconnu");
    const QString upper = value.toUpper();
    // Equality, not contains: "NOT_VERIFIED" must not pass for "VERIFIED".
    if (upper == done)
        return QStringLiteral("ok");
    // A substring is enough here, so "PENDING_REVIEW" also counts as waiting. A non-empty value
    // that matches neither test is "manquant".
    if (upper.contains(pending))
        return QStringLiteral("attente");
    return QStringLiteral("manquant");
}

} // namespace

ProfilWhatsApp ProfilWhatsApp::fromMap(const QVariantMap& map)
{
    // Starts from the map itself, which stays the source when "data" is absent, empty or not a
    // list.
    QVariantMap m = map;
    const QVariant wrapped = map.value(QStringLiteral("data"));
    const QVariantList data = wrapped.typeId() == QMetaType::QVariantList ? wrapped.toList() : QVariantList{};
    if (!data.isEmpty()) {
        if (!reading::isMap(data.first()))
            throw FormatError(QStringLiteral("data"), QStringLiteral("une liste de fiches"));
        // Replaces the source instead of merging: once unwrapped, fields placed beside "data" are
        // no longer read.
        m = data.first().toMap();
    }
    ProfilWhatsApp p;
    p.about = replyText(m, QStringLiteral("about"));
    p.description = replyText(m, QStringLiteral("description"));
    p.address = replyText(m, QStringLiteral("address"));
    p.email = replyText(m, QStringLiteral("email"));
    for (const QVariant& site : replyList(m, QStringLiteral("websites")))
        p.websites.append(values::asText(site));
    p.vertical = replyText(m, QStringLiteral("vertical"));
    p.profilePictureUrl = replyText(m, QStringLiteral("profile_picture_url"));
    return p;
}

EtatWhatsApp EtatWhatsApp::fromMap(const QVariantMap& map)
{
    // The three sub-maps are read first, so one of the wrong kind throws before any field is
    // filled.
    const QVariantMap numero = subMapOf(map, QStringLiteral("numero"));
    const QVariantMap compte = subMapOf(map, QStringLiteral("compte"));
    const QVariantMap evenements = subMapOf(map, QStringLiteral("evenements"));

    EtatWhatsApp e;
    e.raccorde = reading::isTrue(map.value(QStringLiteral("raccorde")));
    const QVariant relie = map.value(QStringLiteral("relie"));
    // Only a real boolean is accepted. A text "true" or a number 1 leaves relie without a value,
    // and the checklist then says "inconnu" instead of claiming that the account is or is not
    // linked.
    if (relie.typeId() == QMetaType::Bool)
        e.relie = relie.toBool();
    e.profil = ProfilWhatsApp::fromMap(subMapOf(map, QStringLiteral("profil")));
    e.nomVerifie = replyText(numero, QStringLiteral("verified_name"));
    e.numeroAffiche = replyText(numero, QStringLiteral("display_phone_number"));
    // The same fact has a different key in each source, so both keys are given; the platform's is
    // read only if the cloud's is empty.
    e.qualite = cloudFirst(evenements, QStringLiteral("qualite"), numero, QStringLiteral("quality_rating"));
    e.nomStatut = cloudFirst(evenements, QStringLiteral("nomStatut"), numero, QStringLiteral("name_status"));
    e.nomDemande = replyText(evenements, QStringLiteral("nomDemande"));
    e.nomMotif = replyText(evenements, QStringLiteral("nomMotif"));
    e.codeVerification = replyText(numero, QStringLiteral("code_verification_status"));
    e.palier = cloudFirst(evenements, QStringLiteral("palier"), numero, QStringLiteral("messaging_limit_tier"));
    e.examen = cloudFirst(evenements, QStringLiteral("examen"), compte, QStringLiteral("account_review_status"));
    e.pays = replyText(compte, QStringLiteral("country"));
    // The null test keeps three cases apart: null leaves the optional unset, "" sets it to an
    // empty text, and any other value sets it to that text. exigences gives each case its own
    // message.
    if (!reading::isNull(map.value(QStringLiteral("financement"))))
        e.financement = replyText(map, QStringLiteral("financement"));
    e.businessId = replyText(map, QStringLiteral("businessId"));
    e.ligneDeCredit = replyText(map, QStringLiteral("ligneDeCredit"));
    for (const QVariant& item : replyList(map, QStringLiteral("refuses"))) {
        // Lenient where replyList is strict: an entry that is not a map is skipped, and the
        // refusals around it are kept.
        if (!reading::isMap(item))
            continue;
        const QVariantMap refus = item.toMap();
        e.refuses.append({replyText(refus, QStringLiteral("quoi")), replyText(refus, QStringLiteral("pourquoi"))});
    }
    return e;
}

QList<ExigenceMeta> EtatWhatsApp::exigences(const QString& metaBusinessSite) const
{
    QList<ExigenceMeta> out;

    // The optional is tested before it is dereferenced; a missing answer gives "inconnu" and only
    // an explicit false gives "manquant".
    ExigenceMeta raccordement{
        QStringLiteral("Compte raccordé à Zerya"),
        QStringLiteral("Sans ce raccordement, aucun message ne nous parvient. C'est lui que retire le bouton "
                       "« Délier » en bas de cet écran."),
        !relie ? QStringLiteral("inconnu") : *relie ? QStringLiteral("ok") : QStringLiteral("manquant"),
        {}, {}, {}};
    out.append(raccordement);

    out.append({QStringLiteral("Numéro vérifié"),
                QStringLiteral("Meta a confirmé que le numéro vous appartient. C'est fait au moment du raccordement, "
                               "par code SMS ou appel."),
                requirementState(codeVerification, QStringLiteral("VERIFIED"), QStringLiteral("PENDING")), {}, {},
                codeVerification});

    // A refusal reason replaces the general explanation, but the state still comes from nomStatut
    // alone. The detail prefers the requested name and falls back to the raw status.
    out.append({QStringLiteral("Nom affiché approuvé"),
                nomMotif.isEmpty() ? QStringLiteral("C'est le nom que vos clients voient en tête de la discussion. "
                                                    "Tout changement passe par un examen de Meta.")
                                   : QStringLiteral("Meta a refusé le nom demandé : ") + nomMotif,
                requirementState(nomStatut, QStringLiteral("APPROVED"), QStringLiteral("PENDING")), {}, {},
                nomDemande.isEmpty() ? nomStatut : QStringLiteral("demandé : ") + nomDemande});

    out.append({QStringLiteral("Compte examiné par Meta"),
                QStringLiteral("Tant que l'examen est en cours, vos volumes d'envoi restent limités. Il se débloque "
                               "seul, sans rien à faire."),
                requirementState(examen, QStringLiteral("APPROVED"), QStringLiteral("PENDING")), {}, {}, examen});

    // Both the description and the picture must be filled for "ok". This item has no unknown
    // state, so a profile that was not reported reads as "manquant".
    out.append({QStringLiteral("Fiche d'entreprise renseignée"),
                QStringLiteral("Description, adresse et logo : c'est ce que voit un client qui ouvre votre fiche. "
                               "Une fiche vide inspire la méfiance."),
                !profil.description.isEmpty() && !profil.profilePictureUrl.isEmpty() ? QStringLiteral("ok")
                                                                                      : QStringLiteral("manquant"),
                {}, {}, {}});

    // Compared exactly, accent and case included. Either branch appends one item, so the length of
    // the list and the place of the last item do not change; this branch ignores financement.
    if (ligneDeCredit == QStringLiteral("partagée")) {
        out.append({QStringLiteral("Conversations prises en charge"),
                    QStringLiteral("Vous n'avez aucune carte à enregistrer chez Meta : vos conversations sont réglées "
                                   "par Morvane et figurent sur votre facture Zerya."),
                    QStringLiteral("ok"), {}, {}, {}});
    } else {
        // The link label is set in advance, while the link stays empty until the state is known.
        ExigenceMeta paiement{QStringLiteral("Moyen de paiement chez Meta"), {}, {}, {},
                              QStringLiteral("Enregistrer une carte chez Meta"), {}};
        // The unset case must come first, because the next test dereferences the optional.
        if (!financement) {
            paiement.etat = QStringLiteral("inconnu");
            paiement.texte = QStringLiteral("Meta ne nous dit pas si une carte est enregistrée. Vérifiez-le vous-même : "
                                            "sans moyen de paiement, vos messages s'arrêtent dès le quota gratuit "
                                            "dépassé.");
        } else if (!financement->isEmpty()) {
            paiement.etat = QStringLiteral("ok");
            paiement.texte = QStringLiteral("Une carte est enregistrée sur votre compte Meta. C'est Meta qui vous "
                                            "facture directement les conversations.");
        } else {
            paiement.etat = QStringLiteral("manquant");
            paiement.texte = QStringLiteral("Aucune carte enregistrée. Vos messages partiront tant que dure le quota "
                                            "gratuit mensuel, puis s'arrêteront — sans prévenir. Enregistrez une "
                                            "carte avant que cela arrive.");
        }
        // With a card on file there is nothing to do, so lien stays empty. Otherwise an identifier
        // "12 3" ends the link with "?business_id=12%203", and an empty one leaves the query out.
        if (paiement.etat != QLatin1String("ok")) {
            paiement.lien = metaBusinessSite + QStringLiteral("/billing_hub/payment_settings");
            // Percent-encoded: the identifier comes from the reply and must stay one query value.
            if (!businessId.isEmpty())
                paiement.lien += QStringLiteral("?business_id=") + QString::fromLatin1(QUrl::toPercentEncoding(businessId));
        }
        out.append(paiement);
    }

    // The state is a constant because no field of EtatWhatsApp tells whether this step was done;
    // the link is therefore given whatever the reply held.
    out.append({QStringLiteral("Entreprise vérifiée chez Meta"),
                QStringLiteral("Cette étape-là ne peut pas se faire depuis Zerya : Meta exige le dépôt de vos documents "
                               "légaux (RCCM, adresse, facture) par le propriétaire du compte. Préparez-les, puis ouvrez "
                               "la page — c'est la seule fois où vous en aurez besoin."),
                QStringLiteral("inconnu"), metaBusinessSite + QStringLiteral("/settings/security"),
                QStringLiteral("Ouvrir la vérification Meta"), {}});
    return out;
}

} // namespace zerya::models
