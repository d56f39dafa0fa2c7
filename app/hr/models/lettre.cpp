/*
 * Reads letters, recipients, templates and sending reports from maps, writes the first three back,
 * and words letters and reports in French. A letter is read by Lettre::fromMap, changed through
 * copyWith and written by toMap; uidsDe derives the list of recipient accounts for the last two,
 * which keeps it in step with the recipients. fondre merges two lists of letters into one, sorted
 * by the date that fromMap guarantees to fill in.
 */
#include "hr/models/lettre.h"

#include "base/clock.h"
#include "base/values.h"
#include "common/models/record_reading.h"
#include "hr/models/blancs.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace zerya::models {

namespace {

const values::EnumName<FormeLettre> kLettreFormes[] = {
    {FormeLettre::lettre, "lettre"},
    {FormeLettre::message, "message"},
};

QString lettreTexte(const QVariantMap& data, const QString& cle)
{
    return reading::text(data, cle).value_or(QString());
}

int lettreCompte(const QVariantMap& data, const QString& cle)
{
    const qint64 n = reading::truncatedNumber(data, cle).value_or(0);
    // Clamped before the cast, since a count beyond int would otherwise be narrowed to an
    // unrelated value: 3000000000 becomes 2147483647.
    return int(std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A timestamp, or epoch milliseconds; a text is no date. In local time:
// the letter's date is printed from its own fields.
std::optional<QDateTime> lettreDate(const QVariant& v)
{
    if (reading::isNull(v))
        return std::nullopt;
    // The milliseconds run from the UTC epoch; toLocalTime keeps the instant and changes only the
    // fields, so a letter stored at 23:30 UTC prints the next day's date where local time is an
    // hour ahead.
    if (values::isIntegerType(v.typeId()))
        return QDateTime::fromMSecsSinceEpoch(v.toLongLong(), Qt::UTC).toLocalTime();
    if (values::isRealType(v.typeId())) {
        const double d = v.toDouble();
        // A whole real such as 1.7e12 counts as milliseconds, while 1.5 gives no date. Infinity
        // equals its own truncation, so the finite test is what keeps it out of the integer
        // conversion.
        if (std::isfinite(d) && d == std::trunc(d))
            return QDateTime::fromMSecsSinceEpoch(values::truncatedToInt64(d), Qt::UTC).toLocalTime();
        return std::nullopt;
    }
    return reading::cloudTimestamp(v);
}

QStringList lettreNoms(const QList<DestinataireLettre>& destinataires)
{
    QStringList noms;
    noms.reserve(destinataires.size());
    for (const DestinataireLettre& d : destinataires)
        noms << d.nom;
    return noms;
}

// The beginnings are written in lower case and compared exactly, so the caller must pass
// lower-cased text.
bool lettreCommencePar(const QString& minuscules, std::initializer_list<const char16_t*> debuts)
{
    return std::any_of(debuts.begin(), debuts.end(),
                       [&](const char16_t* debut) { return minuscules.startsWith(QStringView(debut)); });
}

} // namespace

FormeLettre formeDepuis(QStringView texte)
{
    return values::enumFromText(kLettreFormes, texte, FormeLettre::lettre);
}

QString cleForme(FormeLettre forme)
{
    return values::enumToText(kLettreFormes, forme);
}

QString libelleForme(FormeLettre forme)
{
    switch (forme) {
    case FormeLettre::lettre:
        return QStringLiteral("Lettre officielle");
    case FormeLettre::message:
        return QStringLiteral("Message à l'équipe");
    }
    // Reached only by a value outside the enum; with no default in the switch, a compiler can warn
    // when a new form lacks its words.
    return {};
}

QString explicationForme(FormeLettre forme)
{
    switch (forme) {
    case FormeLettre::lettre:
        return QStringLiteral("PDF avec en-tête, date et signature");
    case FormeLettre::message:
        return QStringLiteral("Texte direct sur WhatsApp ou par e-mail");
    }
    return {};
}

DestinataireLettre DestinataireLettre::fromMap(const QVariantMap& data)
{
    // Filled by position, in the order the struct declares its members; as all five are texts,
    // swapping two would still compile.
    return {lettreTexte(data, QStringLiteral("travailleurId")), lettreTexte(data, QStringLiteral("nom")),
            lettreTexte(data, QStringLiteral("telephone")), lettreTexte(data, QStringLiteral("email")),
            lettreTexte(data, QStringLiteral("uid"))};
}

QVariantMap DestinataireLettre::toMap() const
{
    return {
        {QStringLiteral("travailleurId"), travailleurId},
        {QStringLiteral("nom"), nom},
        {QStringLiteral("telephone"), telephone},
        {QStringLiteral("email"), email},
        {QStringLiteral("uid"), uid},
    };
}

Lettre Lettre::fromMap(const QString& id, const QVariantMap& data)
{
    Lettre l;
    l.id = id;
    l.numero = lettreTexte(data, QStringLiteral("numero"));
    l.objet = lettreTexte(data, QStringLiteral("objet"));
    l.corps = lettreTexte(data, QStringLiteral("corps"));
    l.auteurUid = lettreTexte(data, QStringLiteral("auteurUid"));
    l.auteurNom = lettreTexte(data, QStringLiteral("auteurNom"));
    l.auteurPoste = lettreTexte(data, QStringLiteral("auteurPoste"));
    l.signatureUrl = lettreTexte(data, QStringLiteral("signatureUrl"));
    l.forme = formeDepuis(lettreTexte(data, QStringLiteral("forme")));
    l.signaturePied = lettreTexte(data, QStringLiteral("signaturePied"));
    for (const QVariant& element : reading::list(data, QStringLiteral("destinataires"))) {
        // One element that is not a map fails the whole letter, rather than dropping a recipient
        // unnoticed.
        if (!reading::isMap(element))
            throw FormatError(QStringLiteral("destinataires"), QStringLiteral("une liste de tables"));
        l.destinataires << DestinataireLettre::fromMap(values::asMap(element));
    }
    // Taken as stored, not derived from the recipients read above; toMap is where the two are
    // brought back in step.
    for (const QVariant& element : reading::list(data, QStringLiteral("destinatairesUid")))
        l.destinatairesUid << values::asText(element);
    // An undated letter takes the time of reading, so fondre sorts it among the newest and two
    // reads of the same record may compare unequal.
    l.creeeLe = lettreDate(data.value(QStringLiteral("creeeLe"))).value_or(zerya::now().toLocalTime());
    l.pdfUrl = lettreTexte(data, QStringLiteral("pdfUrl"));
    l.envoisWhatsApp = lettreCompte(data, QStringLiteral("envoisWhatsApp"));
    l.envoisEmail = lettreCompte(data, QStringLiteral("envoisEmail"));
    l.dernierEnvoiAt = lettreDate(data.value(QStringLiteral("dernierEnvoiAt")));
    l.redigeeParIA = reading::isTrue(data.value(QStringLiteral("redigeeParIA")));
    return l;
}

QVariantMap Lettre::toMap() const
{
    QVariantList liste;
    liste.reserve(destinataires.size());
    for (const DestinataireLettre& d : destinataires)
        liste << d.toMap();
    return {
        {QStringLiteral("numero"), numero},
        {QStringLiteral("objet"), objet},
        {QStringLiteral("corps"), corps},
        {QStringLiteral("auteurUid"), auteurUid},
        {QStringLiteral("auteurNom"), auteurNom},
        {QStringLiteral("auteurPoste"), auteurPoste},
        {QStringLiteral("signatureUrl"), signatureUrl},
        {QStringLiteral("forme"), cleForme(forme)},
        {QStringLiteral("signaturePied"), signaturePied},
        {QStringLiteral("destinataires"), liste},
        {QStringLiteral("destinatairesUid"), values::asVariantList(uidsDe(destinataires))},
        {QStringLiteral("creeeLe"), creeeLe},
        {QStringLiteral("pdfUrl"), pdfUrl},
        {QStringLiteral("redigeeParIA"), redigeeParIA},
    };
}

Lettre Lettre::copyWith(std::optional<QList<DestinataireLettre>> autresDestinataires,
                        std::optional<QString> autrePdfUrl, std::optional<bool> autreRedigeeParIA) const
{
    Lettre copie = *this;
    if (autresDestinataires) {
        // Must come before the move below, which leaves the argument's list in an unspecified
        // state.
        copie.destinatairesUid = uidsDe(*autresDestinataires);
        copie.destinataires = std::move(*autresDestinataires);
    }
    if (autrePdfUrl)
        copie.pdfUrl = std::move(*autrePdfUrl);
    if (autreRedigeeParIA)
        copie.redigeeParIA = *autreRedigeeParIA;
    return copie;
}

QStringList Lettre::uidsDe(const QList<DestinataireLettre>& destinataires)
{
    QStringList uids;
    for (const DestinataireLettre& d : destinataires) {
        // Recipients without an account are skipped, so positions here need not match positions in
        // the list of recipients.
        if (!d.uid.isEmpty())
            uids << d.uid;
    }
    return uids;
}

QString Lettre::piedEffectif() const
{
    const QString pied = rogner(signaturePied);
    return pied.isEmpty() ? piedDepuisLePoste(auteurPoste, auteurNom) : pied;
}

QString Lettre::aQui() const
{
    if (destinataires.isEmpty())
        return QStringLiteral("Aucun destinataire");
    if (destinataires.size() <= 3)
        return lettreNoms(destinataires).join(QStringLiteral(", "));
    return QStringLiteral("%1 destinataires").arg(destinataires.size());
}

QString Lettre::ligneDestinataire() const
{
    if (destinataires.isEmpty())
        return {};
    if (destinataires.size() == 1)
        return QStringLiteral("À ") + destinataires.first().nom;
    return QStringLiteral("À l'attention de l'équipe");
}

QString Lettre::nomsDestinataires() const
{
    // A single name is already on the line of ligneDestinataire, and beyond six recipients only "À
    // l'attention de l'équipe" remains.
    if (destinataires.size() < 2 || destinataires.size() > 6)
        return {};
    return lettreNoms(destinataires).join(QStringLiteral(" · "));
}

QString piedDepuisLePoste(const QString& poste, const QString& nom)
{
    const QString p = rogner(poste);
    if (p.isEmpty()) {
        const QString n = rogner(nom);
        return n.isEmpty() ? QString() : QStringLiteral("Message de ") + n;
    }
    // Only the tests use the lower-cased text; the pieces come from `p`, so the title keeps its
    // capitals: "La Directrice" gives "Message de la Directrice".
    const QString bas = p.toLower();
    if (bas.startsWith(u"la "))
        return QStringLiteral("Message de la ") + p.mid(3);
    // French contracts "de le" to "du": "Le Directeur" loses its first three characters and gives
    // "Message du Directeur".
    if (bas.startsWith(u"le "))
        return QStringLiteral("Message du ") + p.mid(3);
    // The article is kept but lower-cased: "L'Intendant" gives "Message de l'Intendant".
    if (bas.startsWith(u"l'"))
        return QStringLiteral("Message de ") + p.front().toLower() + p.mid(1);
    // Feminine titles written without an article; "Directrice" would otherwise reach the last line
    // and read "Message du Directrice".
    if (lettreCommencePar(bas, {u"direction", u"directrice", u"responsable", u"chargée", u"gérante",
                                u"administration"}))
        return QStringLiteral("Message de la ") + p;
    // H is no vowel here: "Message du Haut responsable".
    if (QStringView(u"AEIOUYÀÂÉÈÊÎÔÛaeiouyàâéèêîôû").contains(p.front()))
        return QStringLiteral("Message de l'") + p;
    return QStringLiteral("Message du ") + p;
}

QList<Lettre> fondre(const QList<Lettre>& ecrites, const QList<Lettre>& recues)
{
    QList<Lettre> toutes;
    toutes.reserve(ecrites.size() + recues.size());
    // Maps an identifier to its index in `toutes`; the indexes hold because letters are only
    // appended or overwritten in place until the sort.
    QHash<QString, qsizetype> places;
    // The order of the two lists decides which copy wins: with A, B written and B, C received, the
    // result before sorting is A, the received B, then C. Letters sharing an empty identifier
    // would also count as one.
    for (const QList<Lettre>* liste : {&ecrites, &recues}) {
        for (const Lettre& l : *liste) {
            const auto place = places.constFind(l.id);
            if (place != places.cend()) {
                toutes[*place] = l;
            } else {
                places.insert(l.id, toutes.size());
                toutes << l;
            }
        }
    }
    // Stable, so letters of the same instant keep the order of the merge.
    std::stable_sort(toutes.begin(), toutes.end(),
                     [](const Lettre& a, const Lettre& b) { return a.creeeLe > b.creeeLe; });
    return toutes;
}

ModelesLettre ModelesLettre::fromMap(const QVariantMap& data)
{
    const auto texte = [&](const char* cle, const QString& sinon) {
        const QVariant v = data.value(QLatin1StringView(cle));
        return reading::isNull(v) ? sinon : values::asText(v, sinon);
    };
    return {texte("lettreTemplate", {}), texte("lettreTemplateLang", QStringLiteral("fr")),
            texte("messageTemplate", {}), texte("messageTemplateLang", QStringLiteral("fr"))};
}

QVariantMap ModelesLettre::toMap() const
{
    return {
        {QStringLiteral("lettreTemplate"), lettre},
        {QStringLiteral("lettreTemplateLang"), lettreLangue},
        {QStringLiteral("messageTemplate"), message},
        {QStringLiteral("messageTemplateLang"), messageLangue},
    };
}

ModelesLettre ModelesLettre::copyWith(std::optional<QString> autreLettre, std::optional<QString> autreLettreLangue,
                                      std::optional<QString> autreMessage,
                                      std::optional<QString> autreMessageLangue) const
{
    // An empty text passed here replaces the member, so it can clear a chosen template; only
    // nullopt keeps the current value.
    return {autreLettre.value_or(lettre), autreLettreLangue.value_or(lettreLangue), autreMessage.value_or(message),
            autreMessageLangue.value_or(messageLangue)};
}

RapportEnvoiLettre RapportEnvoiLettre::fromMap(const QVariantMap& resultat)
{
    const auto compte = [&](const char* cle) {
        const QVariant v = resultat.value(QLatin1StringView(cle));
        // A text such as "2" counts as 0, and a real loses its fraction: 2.9 gives 2.
        if (!values::isNumberType(v.typeId()))
            return 0;
        const qint64 n = values::isIntegerType(v.typeId()) ? v.toLongLong() : values::truncatedToInt64(v.toDouble());
        return int(std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    RapportEnvoiLettre r{compte("whatsapp"), compte("email"), compte("sansCanal"), {}};
    for (const QVariant& raison : values::asList(resultat.value(QStringLiteral("raisons"))))
        r.raisons << values::asText(raison);
    return r;
}

QString RapportEnvoiLettre::resume() const
{
    // The server's reasons are sentences of their own: their final point
    // gives way to the separators and to the summary's own.
    QStringList motifs;
    // Works on a copy of each reason, so `raisons` keeps its points. A reason made of a single
    // point becomes empty and is dropped.
    for (QString r : raisons) {
        r = r.trimmed();
        if (r.endsWith(u'.'))
            r.chop(1);
        if (!r.isEmpty())
            motifs << r;
    }
    if (whatsapp == 0 && email == 0) {
        if (motifs.isEmpty())
            return QStringLiteral("Rien n'est parti.");
        return QStringLiteral("Rien n'est parti : ") + motifs.join(QStringLiteral(" ; ")) + u'.';
    }
    QStringList parts;
    if (whatsapp > 0)
        parts << QStringLiteral("%1 sur WhatsApp").arg(whatsapp);
    if (email > 0)
        parts << QStringLiteral("%1 par e-mail").arg(email);
    QStringList remarques;
    if (sansCanal > 0)
        remarques << QStringLiteral("%1 sans numéro ni adresse").arg(sansCanal);
    // With 2 on WhatsApp, 1 by e-mail, 1 without channel and the reason "Quota atteint.", the
    // whole reads "Envoyé à 2 sur WhatsApp et 1 par e-mail — 1 sans numéro ni adresse ; Quota
    // atteint."
    remarques << motifs;
    QString phrase = QStringLiteral("Envoyé à ") + parts.join(QStringLiteral(" et "));
    if (!remarques.isEmpty())
        phrase += QStringLiteral(" — ") + remarques.join(QStringLiteral(" ; "));
    return phrase + u'.';
}

} // namespace zerya::models
