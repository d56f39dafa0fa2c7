/*
 * Converts a template between its wire form, a list of component maps, and the flat
 * FormulaireModele that the composer edits. formulaireDepuis reads a template into the form, and
 * composantsModele writes the form back out, going through composantsAuthentification or
 * composantsBoutons. modeleAValider and apercuDe derive the rules check's input and the preview
 * from the same form. No state is kept between calls, so the functions can run in any order. The
 * writing side skips what is incomplete without reporting it; telling the user is left to the
 * rules check.
 */
#include "templates/models/template_components.h"

#include "base/values.h"
#include "common/models/template_variables.h"

namespace zerya::models {

namespace {

const QString kPartType = QStringLiteral("type");
const QString kPartText = QStringLiteral("text");
const QString kPartExample = QStringLiteral("example");
const QString kUrlPlaceholder = QStringLiteral("{{1}}");
const QString kExampleFiller = QStringLiteral("exemple");

// These names are a contract with the rules check, which compares them as plain text ("text",
// "image", "urlDynamic", "copyCode"). Renaming one here without changing the check makes its rule
// stop matching. composantsModele also relies on the media names being the wire formats in lower
// case.
constexpr values::EnumName<TypeEnTete> kEnTeteNames[] = {
    {TypeEnTete::none, "none"},       {TypeEnTete::text, "text"},         {TypeEnTete::image, "image"},
    {TypeEnTete::video, "video"},     {TypeEnTete::document, "document"}, {TypeEnTete::location, "location"},
};
constexpr values::EnumName<TypeBouton> kBoutonNames[] = {
    {TypeBouton::quickReply, "quickReply"}, {TypeBouton::url, "url"},           {TypeBouton::urlDynamic, "urlDynamic"},
    {TypeBouton::phone, "phone"},           {TypeBouton::copyCode, "copyCode"},
};
constexpr values::EnumName<TypeOtp> kOtpNames[] = {
    {TypeOtp::copyCode, "copyCode"}, {TypeOtp::oneTap, "oneTap"}, {TypeOtp::zeroTap, "zeroTap"}};

// Upper-casing lets the comparisons below match whatever case the map holds, so "body" and "BODY"
// are the same part.
QString partTypeOf(const QVariantMap& map)
{
    return values::text(map, kPartType).toUpper();
}

// TEXT is absent on purpose: formulaireDepuis calls this when the template has no header text, and
// TEXT without text then counts as no header. The match is case-sensitive, so the format must come
// in capitals.
TypeEnTete enTeteDuFormat(const QString& format)
{
    if (format == u"IMAGE")
        return TypeEnTete::image;
    if (format == u"VIDEO")
        return TypeEnTete::video;
    if (format == u"DOCUMENT")
        return TypeEnTete::document;
    if (format == u"LOCATION")
        return TypeEnTete::location;
    return TypeEnTete::none;
}

// Reverse of composantsBoutons for one entry. A type not handled here leaves the default
// quickReply with its text, so the row still appears in the form.
BoutonFormulaire boutonDepuis(const QVariantMap& entry)
{
    const QString type = partTypeOf(entry);
    BoutonFormulaire b;
    b.texte = values::text(entry, kPartText);
    if (type == u"URL") {
        b.valeur = values::text(entry, QStringLiteral("url"));
        // The wire has one URL type; the form has two. The placeholder tells them apart: an
        // address holding {{1}} becomes urlDynamic, one without it becomes url.
        b.type = b.valeur.contains(kUrlPlaceholder) ? TypeBouton::urlDynamic : TypeBouton::url;
        // For a URL the example is a list and its first item is taken, while for COPY_CODE below
        // the same key holds the code itself as plain text.
        const QVariantList examples = values::list(entry, kPartExample);
        b.exemple = examples.isEmpty() ? QString() : values::asText(examples.first());
    } else if (type == u"PHONE_NUMBER") {
        b.type = TypeBouton::phone;
        b.valeur = values::text(entry, QStringLiteral("phone_number"));
    } else if (type == u"COPY_CODE") {
        b.type = TypeBouton::copyCode;
        b.valeur = values::text(entry, kPartExample);
    }
    return b;
}

// Reads a whole number from a typed field. " 10 " gives 10; empty text, "10 min" or a number too
// large for int gives nullopt. Zero and negative values do come through, so callers must check the
// range themselves.
std::optional<int> entierSaisi(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// An authentication template carries no free text: the body is a flag, the footer a number of
// minutes, and the single button an OTP entry. The form's header, body text, footer text and
// button rows are not read here.
QList<QVariantMap> composantsAuthentification(const FormulaireModele& form)
{
    QList<QVariantMap> out;
    out << QVariantMap{{kPartType, QStringLiteral("BODY")},
                       {QStringLiteral("add_security_recommendation"), form.recommandationSecurite}};
    // An expiration that is blank, unreadable, zero or negative produces no footer. The upper
    // bound is not applied here; Checker reports values above 90.
    if (const std::optional<int> minutes = entierSaisi(form.expiration); minutes && *minutes > 0)
        out << QVariantMap{{kPartType, QStringLiteral("FOOTER")}, {QStringLiteral("code_expiration_minutes"), *minutes}};

    QVariantMap otp{{kPartType, QStringLiteral("OTP")}};
    // Indexed by the enum's value, so the order must follow TypeOtp's declaration: copyCode 0,
    // oneTap 1, zeroTap 2. A new or moved enumerator needs the same change in this array.
    static const char* const otpTypes[] = {"COPY_CODE", "ONE_TAP", "ZERO_TAP"};
    otp.insert(QStringLiteral("otp_type"), QString::fromLatin1(otpTypes[int(form.otp)]));
    if (form.otp != TypeOtp::copyCode) {
        const QString package = form.paquetAndroid.trimmed();
        const QString hash = form.empreinte.trimmed();
        // Package and hash go together or not at all: if one is blank, neither key is written.
        if (!package.isEmpty() && !hash.isEmpty()) {
            otp.insert(QStringLiteral("package_name"), package);
            otp.insert(QStringLiteral("signature_hash"), hash);
        }
    }
    // Meta's zero-tap terms are the user's to accept: never sent on their behalf.
    if (form.otp == TypeOtp::zeroTap)
        otp.insert(QStringLiteral("zero_tap_terms_accepted"), form.conditionsZeroTap);
    out << QVariantMap{{kPartType, QStringLiteral("BUTTONS")}, {QStringLiteral("buttons"), QVariantList{otp}}};
    return out;
}

} // namespace

QString toText(TypeEnTete type)
{
    return values::enumToText(kEnTeteNames, type);
}

QString toText(TypeBouton type)
{
    return values::enumToText(kBoutonNames, type);
}

QString toText(TypeOtp type)
{
    return values::enumToText(kOtpNames, type);
}

bool estEnTeteMedia(TypeEnTete type)
{
    return type == TypeEnTete::image || type == TypeEnTete::video || type == TypeEnTete::document;
}

// The header type has to be settled before the loop, because the loop tests form.enTete to decide
// whether to keep the original header. Fields with no counterpart in the components keep the
// defaults declared in FormulaireModele.
FormulaireModele formulaireDepuis(const WhatsAppTemplate& modele, bool copie)
{
    FormulaireModele form;
    form.nom = copie ? QString() : modele.name();
    form.langue = modele.language();
    form.categorie = modele.category();
    form.corps = modele.bodyText();
    form.piedDePage = modele.footerText().value_or(QString());
    // Header text, when present, wins over the format; otherwise the format picks a media or
    // location type, or none.
    if (const std::optional<QString> header = modele.headerText()) {
        form.enTete = TypeEnTete::text;
        form.texteEnTete = *header;
    } else {
        form.enTete = enTeteDuFormat(modele.headerFormat());
    }

    for (const QVariantMap& c : modele.components()) {
        const QString type = partTypeOf(c);
        if (type == u"BUTTONS") {
            for (const QVariant& entry : values::list(c, QStringLiteral("buttons")))
                form.boutons << boutonDepuis(values::asMap(entry));
        }
        // The whole header map is kept so that composantsModele can send it back as it was. This
        // applies to edits, not copies, and the first media header found is the one retained.
        if (!copie && type == u"HEADER" && estEnTeteMedia(form.enTete) && !form.enTeteConserve)
            form.enTeteConserve = c;
        const QVariantMap example = values::map(c, kPartExample);
        if (example.isEmpty())
            continue;
        if (type == u"BODY") {
            // body_text is a list of example sets, each set being a list with one text per
            // variable. The first set fills the form.
            const QVariantList sets = values::list(example, QStringLiteral("body_text"));
            const QVariantList first = sets.isEmpty() ? QVariantList() : values::asList(sets.first());
            if (!first.isEmpty()) {
                QStringList texts;
                for (const QVariant& v : first)
                    texts << values::asText(v);
                // The comma is the separator that composantsModele and modeleAValider split on, so
                // the three places must agree. The space after it is cosmetic, since the pieces
                // are trimmed or tested trimmed later.
                form.exemplesCorps = texts.join(QStringLiteral(", "));
            }
        } else if (type == u"HEADER") {
            const QVariantList texts = values::list(example, QStringLiteral("header_text"));
            if (!texts.isEmpty())
                form.exempleEnTete = values::asText(texts.first());
        }
    }
    return form;
}

QVariantList composantsBoutons(const QList<BoutonFormulaire>& boutons)
{
    QVariantList out;
    for (const BoutonFormulaire& b : boutons) {
        const QString text = b.texte.trimmed();
        const QString value = b.valeur.trimmed();
        // A copy-code button is exempt because its output holds no text, just the code. The other
        // types are dropped without a label.
        if (text.isEmpty() && b.type != TypeBouton::copyCode)
            continue;
        switch (b.type) {
        case TypeBouton::quickReply:
            out << QVariantMap{{kPartType, QStringLiteral("QUICK_REPLY")}, {kPartText, text}};
            break;
        case TypeBouton::url:
            if (!value.isEmpty())
                out << QVariantMap{{kPartType, QStringLiteral("URL")}, {kPartText, text}, {QStringLiteral("url"), value}};
            break;
        // The braces are required: address and example are initialised here, and C++ does not
        // allow the later case labels to jump over them in the same scope.
        case TypeBouton::urlDynamic: {
            if (value.isEmpty())
                break;
            QString address = value;
            // An address typed without the placeholder gets one at its end, with a slash added if
            // needed: "…/suivi" becomes "…/suivi/{{1}}", and "…/suivi/" becomes the same.
            if (!address.contains(kUrlPlaceholder))
                address += address.endsWith(QLatin1Char('/')) ? kUrlPlaceholder : QStringLiteral("/{{1}}");
            QString example = b.exemple.trimmed();
            // Without a typed example one is built from the completed address, so "…/suivi/{{1}}"
            // gives "…/suivi/exemple". The replacement works on a copy because replace() edits in
            // place and address is still sent with its placeholder.
            if (example.isEmpty())
                example = QString(address).replace(kUrlPlaceholder, kExampleFiller);
            out << QVariantMap{{kPartType, QStringLiteral("URL")},
                               {kPartText, text},
                               {QStringLiteral("url"), address},
                               {kPartExample, QVariantList{example}}};
            break;
        }
        case TypeBouton::phone:
            if (!value.isEmpty())
                out << QVariantMap{
                    {kPartType, QStringLiteral("PHONE_NUMBER")}, {kPartText, text}, {QStringLiteral("phone_number"), value}};
            break;
        case TypeBouton::copyCode:
            if (!value.isEmpty())
                out << QVariantMap{{kPartType, QStringLiteral("COPY_CODE")}, {kPartExample, value}};
            break;
        }
    }
    return out;
}

// The output order is fixed by the order of the appends: header, body, footer, buttons. The body
// is added even when empty; the other parts appear when they have content.
QList<QVariantMap> composantsModele(const FormulaireModele& form)
{
    if (form.estAuthentification())
        return composantsAuthentification(form);

    QList<QVariantMap> out;
    const QString headerText = form.texteEnTete.trimmed();
    if (form.enTete == TypeEnTete::text && !headerText.isEmpty()) {
        QVariantMap header{{kPartType, QStringLiteral("HEADER")}, {QStringLiteral("format"), QStringLiteral("TEXT")},
                           {kPartText, headerText}};
        // An example accompanies the header when its text has a variable. A blank example falls
        // back to the filler word.
        if (countTemplateVariables(headerText) > 0) {
            const QString example = form.exempleEnTete.trimmed();
            header.insert(kPartExample, QVariantMap{{QStringLiteral("header_text"),
                                                 QVariantList{example.isEmpty() ? kExampleFiller : example}}});
        }
        out << header;
    } else if (form.enTete == TypeEnTete::location) {
        // A location header needs no text or example, its format is enough. The media branch below
        // reuses the kept header if its format still matches the form: an IMAGE header is sent
        // again while the form says image, but dropped once the user picks video. With nothing
        // kept, as in a copy, no header is added here.
        out << QVariantMap{{kPartType, QStringLiteral("HEADER")}, {QStringLiteral("format"), QStringLiteral("LOCATION")}};
    } else if (estEnTeteMedia(form.enTete) && form.enTeteConserve
               && values::text(*form.enTeteConserve, QStringLiteral("format")).toUpper() == toText(form.enTete).toUpper()) {
        out << *form.enTeteConserve;
    }

    const QString body = form.corps.trimmed();
    QVariantMap bodyMap{{kPartType, QStringLiteral("BODY")}, {kPartText, body}};
    if (const int n = countTemplateVariables(body); n > 0) {
        QVariantList examples;
        // Takes the first n non-blank pieces and ignores the rest, then pads with the filler. With
        // n = 3, "Marie, , 25" gives Marie, 25, exemple.
        for (const QString& piece : form.exemplesCorps.split(QLatin1Char(','))) {
            if (examples.size() < n && !piece.trimmed().isEmpty())
                examples << piece.trimmed();
        }
        while (examples.size() < n)
            examples << kExampleFiller;
        // The inner QVariant wraps the whole list as one element, giving the list of lists that
        // formulaireDepuis reads back, rather than a flat list of texts.
        bodyMap.insert(kPartExample, QVariantMap{{QStringLiteral("body_text"), QVariantList{QVariant(examples)}}});
    }
    out << bodyMap;

    if (const QString footer = form.piedDePage.trimmed(); !footer.isEmpty())
        out << QVariantMap{{kPartType, QStringLiteral("FOOTER")}, {kPartText, footer}};
    if (const QVariantList buttons = composantsBoutons(form.boutons); !buttons.isEmpty())
        out << QVariantMap{{kPartType, QStringLiteral("BUTTONS")}, {QStringLiteral("buttons"), buttons}};
    return out;
}

// Texts are passed on as typed, because Checker trims them itself. The enums become the names from
// the tables above.
ModeleAValider modeleAValider(const FormulaireModele& form, bool aUnEchantillon, bool enEdition)
{
    ModeleAValider m;
    m.nom = form.nom;
    m.langue = form.langue;
    m.categorie = form.categorie;
    m.typeEnTete = toText(form.enTete);
    m.texteEnTete = form.texteEnTete;
    m.exempleEnTete = form.exempleEnTete;
    m.aUnEchantillon = aUnEchantillon;
    m.corps = form.corps;
    // Splitting an empty field yields one empty piece, not an empty list. Checker counts non-blank
    // examples, so this still counts as zero given.
    m.exemplesCorps = form.exemplesCorps.split(QLatin1Char(','));
    m.piedDePage = form.piedDePage;
    for (const BoutonFormulaire& b : form.boutons)
        m.boutons << BoutonModele{toText(b.type), b.texte, b.valeur, b.exemple};
    m.typeOtp = toText(form.otp);
    m.paquetAndroid = form.paquetAndroid;
    m.empreinte = form.empreinte;
    // An unreadable expiration arrives as no value, and Checker then has no range to test.
    m.expirationMinutes = entierSaisi(form.expiration);
    m.enEdition = enEdition;
    return m;
}

// An authentication form gets a fixed French wording with a sample code and returns early, so the
// typed body, footer and buttons do not show in its preview.
ApercuModele apercuDe(const FormulaireModele& form)
{
    ApercuModele a;
    a.enTete = form.enTete;
    a.texteEnTete = form.texteEnTete;
    if (form.estAuthentification()) {
        a.corps = QStringLiteral("123456 est votre code de vérification.");
        if (form.recommandationSecurite)
            a.ligneSecurite = QStringLiteral("Pour votre sécurité, ne le partagez pas.");
        if (entierSaisi(form.expiration))
            a.piedDePage = QStringLiteral("Ce code expire dans %1 minutes.").arg(form.expiration.trimmed());
        a.boutons << qMakePair(TypeBouton::quickReply, QStringLiteral("Copier le code"));
        return a;
    }
    a.corps = form.corps;
    if (const QString footer = form.piedDePage.trimmed(); !footer.isEmpty())
        a.piedDePage = footer;
    for (const BoutonFormulaire& b : form.boutons) {
        // Rows without a label are left out of the preview, whatever their type.
        if (const QString label = b.texte.trimmed(); !label.isEmpty())
            a.boutons << qMakePair(b.type, label);
    }
    return a;
}

// Expects the extension without its dot: "PNG" gives image/png, while ".png" falls through to the
// generic type at the end.
QString mimePourExtension(const QString& extension)
{
    const QString ext = extension.toLower();
    if (ext == u"jpg" || ext == u"jpeg")
        return QStringLiteral("image/jpeg");
    if (ext == u"png")
        return QStringLiteral("image/png");
    if (ext == u"mp4")
        return QStringLiteral("video/mp4");
    if (ext == u"pdf")
        return QStringLiteral("application/pdf");
    return QStringLiteral("application/octet-stream");
}

QString echecEnClair(const QString& failure)
{
    // Order matters: a storage failure that also mentions the network gets the sample message,
    // because this test comes first. The searches are case-sensitive, hence the two spellings.
    if (failure.contains(u"storage/") || failure.contains(u"Storage"))
        return QStringLiteral("L'échantillon n'a pas pu être déposé. Vérifiez le fichier et votre connexion, puis "
                              "réessayez.");
    if (failure.contains(u"unavailable") || failure.contains(u"network") || failure.contains(u"SocketException"))
        return QStringLiteral("Pas de connexion : le modèle n'est pas parti. Rien n'est perdu, réessayez une fois le "
                              "réseau revenu.");
    if (failure.contains(u"permission-denied") || failure.contains(u"PERMISSION"))
        return QStringLiteral("Vous n'avez pas le droit de créer un modèle pour cette entreprise.");
    // Drops a bracketed code in front of the message: "[plugin/code] Refus" has "] " at 12, so the
    // text from 14 on, "Refus", is shown. Without such a prefix the failure is returned whole.
    const qsizetype cut = failure.indexOf(QStringLiteral("] "));
    return cut > 0 ? failure.mid(cut + 2) : failure;
}

} // namespace zerya::models
