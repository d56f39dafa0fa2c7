/*
 * Checks a submitted message template against the platform's rules and returns a normalised copy,
 * or throws an invalid-argument error at the first rule broken. An entry function hands the
 * submission to a one-shot checker, which settles the category first, then sorts the components
 * into a table keyed by upper-cased type. The category picks one of two paths: authentication
 * templates get their text written here, while the others have each component checked as
 * submitted. Both paths append to the same result in the order header, body, footer, buttons.
 * Error messages are in French and start with the name of the form field they concern.
 */
#include "server/whatsapp/templates_rules.h"

#include "base/values.h"
#include "server/call_context.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace zerya::server {

using namespace zerya::values;

namespace {

// Built once and shared by every check, so header, body, footer and links agree on what a variable
// is. The first capture holds the digits, and spaces are allowed around them, so "{{ 1 }}" counts
// as well as "{{1}}".
const QRegularExpression& tplrPlaceholder()
{
    // With Unicode properties on, \s also matches characters such as the no-break space. The
    // digits stay ASCII because the class is spelled out as 0-9.
    static const QRegularExpression re(QStringLiteral("\\{\\{\\s*([0-9]+)\\s*\\}\\}"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// One occurrence of a variable in a text. Offsets count UTF-16 units in the string that was
// searched, and end is exclusive, so an occurrence closing the text has end equal to its size.
struct TplrPlaceholder {
    qsizetype start = 0;
    qsizetype end = 0;
    QString number; // digits without leading zeros
};

// Strips leading zeros so that equal numbers compare equal as text: "007" gives "7". The loop
// stops before the last digit, so "000" gives "0" and not an empty string. Staying in text form
// means a very long run of digits cannot overflow.
QString tplrNumberKey(const QString& digits)
{
    qsizetype i = 0;
    while (i + 1 < digits.size() && digits.at(i) == u'0')
        ++i;
    return digits.mid(i);
}

// Lists occurrences in text order, repeats included. Callers rely on that order when they take
// first() and last() as the outermost variables.
QList<TplrPlaceholder> tplrPlaceholders(const QString& text)
{
    QList<TplrPlaceholder> out;
    auto it = tplrPlaceholder().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out.append({m.capturedStart(), m.capturedEnd(), tplrNumberKey(m.captured(1))});
    }
    return out;
}

// Always throws, which lets the callers write their rules as plain guards: code after a refused
// condition can assume the condition did not hold.
[[noreturn]] void tplrRefuse(const QString& field, const QString& message)
{
    throw HttpsError::invalidArgument(field + QStringLiteral(" : ") + message);
}

QString tplrTooLong(qsizetype length, int limit)
{
    return QStringLiteral("Trop long : %1 caractères pour %2 au maximum.").arg(length).arg(limit);
}

// Compares the exact stored type instead of asking whether the value converts, so a lone string is
// not taken for a list. A QStringList is accepted because toList() turns it into variants.
bool tplrIsList(const QVariant& v)
{
    return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
}

bool tplrIsMap(const QVariant& v)
{
    return v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantHash;
}

// A text value of a component or button; a value of another kind is refused.
QString tplrText(const QVariantMap& map, const QString& key, const QString& field)
{
    // A missing or null value comes back as an empty string, not as an error. Each caller decides
    // whether empty is acceptable, usually with an isEmpty() test right after.
    const QVariant v = map.value(key);
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() != QMetaType::QString)
        tplrRefuse(field, QStringLiteral("« %1 » doit être un texte.").arg(key));
    return v.toString();
}

const QString kTplrType = QStringLiteral("type");
const QString kTplrText = QStringLiteral("text");
const QString kTplrOne = QStringLiteral("1");

// Holds the state of one check. Use an instance for a single run: the component table and the
// result are filled as it goes and are not reset, so a second run would meet its own entries as
// duplicates. The submission is held by reference and must outlive the checker.
class TplrChecker {
public:
    explicit TplrChecker(const TemplateSubmission& s) : s(s) {}

    CheckedTemplate run()
    {
        // Name and language are checked only on creation. During an edit the later steps therefore
        // cannot assume that the language has a valid form.
        if (!s.editing)
            nameAndLanguage();
        // Must come before the components are collected, because both the stored header rule and
        // the button rules read the normalised category from the result.
        category();
        collect();
        if (out.category == u"AUTHENTICATION")
            authentication();
        else
            standard();
        return out;
    }

private:
    void nameAndLanguage()
    {
        const QString field = QStringLiteral("Nom");
        if (s.name.isEmpty())
            tplrRefuse(field, QStringLiteral("Le nom du modèle est obligatoire."));
        // Tested before the pattern, which also stops at 512, so that an overlong name gets a
        // message about its length and not about its characters.
        if (s.name.size() > 512)
            tplrRefuse(field, tplrTooLong(s.name.size(), 512));
        if (!isTemplateName(s.name))
            tplrRefuse(field, QStringLiteral("Seuls les minuscules, les chiffres et le tiret bas sont admis "
                                             "(pas d'espace, d'accent ni de majuscule)."));
        // Two or three lower-case letters, then optionally an underscore and two capitals. "fr"
        // and "en_US" pass; "en_us" and "fr-FR" do not, since the whole string has to match.
        static const QRegularExpression code(QRegularExpression::anchoredPattern(QStringLiteral("[a-z]{2,3}(_[A-Z]{2})?")));
        if (s.language.isEmpty())
            tplrRefuse(QStringLiteral("Langue"), QStringLiteral("La langue est obligatoire."));
        if (!code.match(s.language).hasMatch())
            tplrRefuse(QStringLiteral("Langue"),
                       QStringLiteral("Code de langue inconnu : « %1 » (ex. fr, en_US).").arg(s.language));
    }

    void category()
    {
        // The upper-cased form is what the rest of the check compares with, so " marketing " is
        // accepted as MARKETING. The message below quotes the value as it was sent.
        out.category = s.category.trimmed().toUpper();
        static const QStringList known{QStringLiteral("MARKETING"), QStringLiteral("UTILITY"),
                                       QStringLiteral("AUTHENTICATION")};
        if (!known.contains(out.category))
            tplrRefuse(QStringLiteral("Catégorie"),
                       QStringLiteral("« %1 » n'est pas une catégorie : MARKETING, UTILITY ou AUTHENTICATION.")
                           .arg(s.category));
    }

    // One component of each kind at most, its type upper-cased.
    void collect()
    {
        const QString field = QStringLiteral("Composants");
        if (!tplrIsList(s.components))
            tplrRefuse(field, QStringLiteral("une liste de composants est attendue."));
        // An empty list passes here. It is refused later, for want of a body text on the standard
        // path or of a code button on the authentication path.
        const QVariantList list = s.components.toList();
        if (list.size() > 4)
            tplrRefuse(field, QStringLiteral("4 composants au plus (en-tête, corps, pied de page, boutons)."));
        static const QStringList kinds{QStringLiteral("HEADER"), QStringLiteral("BODY"), QStringLiteral("FOOTER"),
                                       QStringLiteral("BUTTONS")};
        for (const QVariant& item : list) {
            if (!tplrIsMap(item))
                tplrRefuse(field, QStringLiteral("chaque composant doit être une table."));
            QVariantMap c = asMap(item);
            // Upper-casing comes before the duplicate test, so "body" and "BODY" in one list count
            // as two of the same kind. A component without a type yields an empty string and is
            // refused as unknown.
            const QString type = tplrText(c, kTplrType, field).toUpper();
            if (!kinds.contains(type))
                tplrRefuse(field, QStringLiteral("type de composant inconnu : « %1 ».").arg(type));
            if (byType.contains(type))
                tplrRefuse(field, QStringLiteral("un seul composant %1 par modèle.").arg(type));
            c.insert(kTplrType, type);
            byType.insert(type, c);
        }
        // On creation, a media header may arrive beside the component list. It takes the HEADER
        // slot, which is why a header in the list as well is refused instead of one silently
        // replacing the other.
        if (!s.editing && s.mediaHeader.isValid() && !s.mediaHeader.isNull()) {
            if (!tplrIsMap(s.mediaHeader))
                tplrRefuse(QStringLiteral("En-tête"), QStringLiteral("l'en-tête média doit être une table."));
            if (byType.contains(QStringLiteral("HEADER")))
                tplrRefuse(QStringLiteral("En-tête"), QStringLiteral("un seul en-tête par modèle."));
            byType.insert(QStringLiteral("HEADER"), mediaHeaderComponent(asMap(s.mediaHeader)));
        } else if (s.editing && s.storedMediaHeader && !byType.contains(QStringLiteral("HEADER"))
                   && out.category != u"AUTHENTICATION") {
            // An edit that sends no header keeps the stored media header, which then goes through
            // the same header check as a submitted one. Authentication is left out of this branch
            // because that path refuses any header, so carrying it over would make such an edit
            // fail.
            byType.insert(QStringLiteral("HEADER"), *s.storedMediaHeader);
        }
    }

    // Builds a HEADER component in the shape that the header check expects: the sample address
    // becomes the single entry of example.header_handle. The MIME type travels beside it as
    // sampleMime, with a generic binary type when none was given.
    static QVariantMap mediaHeaderComponent(const QVariantMap& media)
    {
        const QString field = QStringLiteral("En-tête");
        const QString format = tplrText(media, QStringLiteral("format"), field).trimmed().toUpper();
        static const QStringList formats{QStringLiteral("IMAGE"), QStringLiteral("VIDEO"), QStringLiteral("DOCUMENT")};
        if (!formats.contains(format))
            tplrRefuse(field, QStringLiteral("format d'en-tête média inconnu : « %1 ».").arg(format));
        const QString sample = tplrText(media, QStringLiteral("sampleUrl"), field).trimmed();
        if (sample.isEmpty())
            tplrRefuse(field, QStringLiteral("Meta exige un échantillon du média pour approuver le modèle."));
        if (sample.size() > 2048)
            tplrRefuse(field, QStringLiteral("Adresse de l'échantillon trop longue."));
        QString mime = tplrText(media, QStringLiteral("mime"), field).trimmed();
        if (mime.isEmpty())
            mime = QStringLiteral("application/octet-stream");
        return {{kTplrType, QStringLiteral("HEADER")},
                {QStringLiteral("format"), format},
                {QStringLiteral("example"), QVariantMap{{QStringLiteral("header_handle"), QVariantList{sample}}}},
                {QStringLiteral("sampleMime"), mime}};
    }

    // Rebuilds the template from its options. Texts are generated here for the body and the
    // footer, and the components are appended directly in their final order.
    void authentication()
    {
        if (byType.contains(QStringLiteral("HEADER")))
            tplrRefuse(QStringLiteral("En-tête"), QStringLiteral("Un modèle d'authentification n'a pas d'en-tête."));
        // Chooses the wording of the generated texts. Every language code that does not start with
        // "fr" gets the English version.
        const bool french = s.language.startsWith(QLatin1String("fr"));

        // The body may be omitted for this category, so a bare BODY component stands in and the
        // security option then reads as false.
        QVariantMap body = byType.value(QStringLiteral("BODY"), QVariantMap{{kTplrType, QStringLiteral("BODY")}});
        const QVariant security = body.value(QStringLiteral("add_security_recommendation"));
        if (security.isValid() && !security.isNull() && security.typeId() != QMetaType::Bool)
            tplrRefuse(QStringLiteral("Corps"), QStringLiteral("« add_security_recommendation » doit être vrai ou faux."));
        // The platform writes the text of an authentication template itself.
        QString text = french ? QStringLiteral("*{{1}}* est votre code de vérification.")
                              : QStringLiteral("*{{1}}* is your verification code.");
        if (security.toBool())
            text += french ? QStringLiteral(" Pour votre sécurité, ne le communiquez à personne.")
                           : QStringLiteral(" For your security, do not share this code.");
        // Replaces any text the submission carried for the body; other keys of the component are
        // kept.
        body.insert(kTplrText, text);
        out.components.append(body);

        if (byType.contains(QStringLiteral("FOOTER"))) {
            QVariantMap footer = byType.value(QStringLiteral("FOOTER"));
            const QVariant minutes = footer.value(QStringLiteral("code_expiration_minutes"));
            if (minutes.isValid() && !minutes.isNull()) {
                // A value that is not a number becomes -1 and so falls to the range test.
                // Comparing with the truncated value refuses fractions: 10.5 truncates to 10 and
                // differs, while 10.0 passes and is stored as the integer 10.
                const double m = isNumberType(minutes.typeId()) ? minutes.toDouble() : -1;
                if (m != double(qint64(m)) || m < 1 || m > 90)
                    tplrRefuse(QStringLiteral("Expiration"),
                               QStringLiteral("L'expiration du code doit être comprise entre 1 et 90 minutes."));
                footer.insert(QStringLiteral("code_expiration_minutes"), qint64(m));
                footer.insert(kTplrText, french ? QStringLiteral("Ce code expire dans %1 minutes.").arg(qint64(m))
                                                : QStringLiteral("This code expires in %1 minutes.").arg(qint64(m)));
                // The footer is kept only when it has an expiry. Without one, the component is
                // left out of the result and no error is raised.
                out.components.append(footer);
            }
        }

        const QVariantMap buttons = byType.value(QStringLiteral("BUTTONS"));
        const QVariant list = buttons.value(QStringLiteral("buttons"));
        const QString field = QStringLiteral("Bouton 1");
        // The tests rely on short-circuiting: first() is reached only once the list is known to
        // hold exactly one item. A missing BUTTONS component gives an invalid value here and is
        // refused by the same message.
        if (!tplrIsList(list) || list.toList().size() != 1 || !tplrIsMap(list.toList().first()))
            tplrRefuse(field, QStringLiteral("Un modèle d'authentification porte un seul bouton de code."));
        QVariantMap otp = asMap(list.toList().first());
        if (tplrText(otp, kTplrType, field).toUpper() != u"OTP")
            tplrRefuse(field, QStringLiteral("Un modèle d'authentification porte un seul bouton de code."));
        const QString kind = tplrText(otp, QStringLiteral("otp_type"), field).toUpper();
        static const QStringList kinds{QStringLiteral("COPY_CODE"), QStringLiteral("ONE_TAP"), QStringLiteral("ZERO_TAP")};
        if (!kinds.contains(kind))
            tplrRefuse(field, QStringLiteral("type de code inconnu : « %1 ».").arg(kind));
        // The two autofill kinds, ONE_TAP and ZERO_TAP, need the Android package name and the
        // signing hash. COPY_CODE needs neither.
        if (kind != u"COPY_CODE") {
            if (tplrText(otp, QStringLiteral("package_name"), field).trimmed().isEmpty())
                tplrRefuse(QStringLiteral("Paquet Android"),
                           QStringLiteral("Le remplissage automatique exige le nom du paquet."));
            if (tplrText(otp, QStringLiteral("signature_hash"), field).trimmed().isEmpty())
                tplrRefuse(QStringLiteral("Empreinte"),
                           QStringLiteral("Le remplissage automatique exige l'empreinte de signature."));
        }
        otp.insert(kTplrType, QStringLiteral("OTP"));
        otp.insert(QStringLiteral("otp_type"), kind);
        // The default label is set only when the key is absent, so a label sent with the button is
        // left as it is.
        if (!otp.contains(kTplrText))
            otp.insert(kTplrText, french ? QStringLiteral("Copier le code") : QStringLiteral("Copy code"));
        // Starts from the submitted component to keep its other keys, then swaps in the normalised
        // button.
        QVariantMap component = buttons;
        component.insert(QStringLiteral("buttons"), QVariantList{otp});
        out.components.append(component);
    }

    void standard()
    {
        // Header and buttons are passed by reference into the table, because their checks write
        // upper-cased values back and the loop below must pick those up. Body and footer are only
        // read.
        if (byType.contains(QStringLiteral("HEADER")))
            header(byType[QStringLiteral("HEADER")]);
        // Called without a contains() test: a missing body gives an empty map, whose empty text is
        // refused, and this is what makes the body mandatory.
        body(byType.value(QStringLiteral("BODY")));
        if (byType.contains(QStringLiteral("FOOTER")))
            footer(byType.value(QStringLiteral("FOOTER")));
        if (byType.contains(QStringLiteral("BUTTONS")))
            buttons(byType[QStringLiteral("BUTTONS")]);
        // Stored in the platform's order whatever order they came in.
        for (const char* type : {"HEADER", "BODY", "FOOTER", "BUTTONS"}) {
            const QString key = QString::fromLatin1(type);
            if (byType.contains(key))
                out.components.append(byType.value(key));
        }
    }

    void header(QVariantMap& c)
    {
        const QString field = QStringLiteral("En-tête");
        const QString format = tplrText(c, QStringLiteral("format"), field).toUpper();
        c.insert(QStringLiteral("format"), format);
        // A location header has no text or sample to check, so its format is enough.
        if (format == u"LOCATION")
            return;
        if (format == u"IMAGE" || format == u"VIDEO" || format == u"DOCUMENT") {
            // A missing example, or one without handles, ends up as an empty list and is refused.
            // Headers built from the separate media field already carry one handle and pass.
            const QVariantList handles = asList(asMap(c.value(QStringLiteral("example"))).value(QStringLiteral("header_handle")));
            if (handles.isEmpty())
                tplrRefuse(field, QStringLiteral("Meta exige un échantillon du média pour approuver le modèle."));
            return;
        }
        if (format != u"TEXT")
            tplrRefuse(field, QStringLiteral("format d'en-tête inconnu : « %1 ».").arg(format));
        // The limits apply to a trimmed copy; the component keeps the text as submitted.
        const QString h = tplrText(c, kTplrText, field).trimmed();
        if (h.isEmpty())
            tplrRefuse(field, QStringLiteral("En-tête texte choisi mais laissé vide : retirez-le ou remplissez-le."));
        if (h.size() > 60)
            tplrRefuse(field, tplrTooLong(h.size(), 60));
        if (h.contains(u'\n'))
            tplrRefuse(field, QStringLiteral("L'en-tête doit tenir sur une seule ligne."));
        const QList<TplrPlaceholder> vars = tplrPlaceholders(h);
        // Counts occurrences, not distinct numbers, so using {{1}} twice in a header is refused
        // too.
        if (vars.size() > 1)
            tplrRefuse(field, QStringLiteral("Une seule variable est admise dans l'en-tête (%1 trouvées).").arg(vars.size()));
        if (vars.size() == 1) {
            // The number was stripped of leading zeros, so {{01}} is accepted as {{1}}, while
            // {{2}} alone is refused.
            if (vars.first().number != kTplrOne)
                tplrRefuse(field, QStringLiteral("La variable de l'en-tête doit s'écrire {{1}}."));
            const QVariantList examples =
                asList(asMap(c.value(QStringLiteral("example"))).value(QStringLiteral("header_text")));
            if (examples.isEmpty() || asText(examples.first()).trimmed().isEmpty())
                tplrRefuse(field, QStringLiteral("Meta exige un exemple pour la variable de l'en-tête."));
        }
    }

    void body(const QVariantMap& c)
    {
        const QString field = QStringLiteral("Corps");
        const QString b = tplrText(c, kTplrText, field).trimmed();
        if (b.isEmpty())
            tplrRefuse(field, QStringLiteral("Le corps du message est obligatoire."));
        if (b.size() > 1024)
            tplrRefuse(field, tplrTooLong(b.size(), 1024));
        const QList<TplrPlaceholder> vars = tplrPlaceholders(b);
        if (vars.isEmpty())
            return;
        // Positions refer to the trimmed text, so spaces before the first variable or after the
        // last do not get round these two rules. "Hello {{1}}." passes because the full stop
        // follows the variable.
        if (vars.first().start == 0)
            tplrRefuse(field, QStringLiteral("Le message ne peut pas COMMENCER par une variable."));
        if (vars.last().end == b.size())
            tplrRefuse(field, QStringLiteral("Le message ne peut pas SE TERMINER par une variable."));
        for (qsizetype i = 1; i < vars.size(); ++i) {
            // Looks at the text between the end of one variable and the start of the next. In "a
            // {{1}} {{2}} b" it is a single space, which trims to nothing and is refused; in "a
            // {{1}}, {{2}} b" the comma is enough.
            const qsizetype from = vars.at(i - 1).end;
            if (b.mid(from, vars.at(i).start - from).trimmed().isEmpty())
                tplrRefuse(field, QStringLiteral("Deux variables ne peuvent pas se suivre : mettez du texte entre elles."));
        }
        // Keeps each number once, since a body may repeat a variable.
        QStringList numbers;
        for (const TplrPlaceholder& p : vars) {
            if (!numbers.contains(p.number))
                numbers.append(p.number);
        }
        // Sorts by length and then alphabetically, which is numeric order for digits without
        // leading zeros: "2" comes before "10". No conversion to an integer is needed, whatever
        // the length.
        std::sort(numbers.begin(), numbers.end(), [](const QString& x, const QString& y) {
            return x.size() != y.size() ? x.size() < y.size() : x < y;
        });
        // After sorting, position i must hold i + 1. With {{3}} and {{1}} the list is "1, 3":
        // position 0 matches, position 1 expects "2" and the refusal shows the list. {{0}} fails
        // at the first position. The order of appearance in the text does not matter.
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            if (numbers.at(i) != QString::number(i + 1))
                tplrRefuse(field, QStringLiteral("Les variables doivent être numérotées 1, 2, 3… sans trou (trouvé : %1).")
                                      .arg(numbers.join(QStringLiteral(", "))));
        }
    }

    void footer(const QVariantMap& c)
    {
        const QString field = QStringLiteral("Pied de page");
        const QString f = tplrText(c, kTplrText, field).trimmed();
        if (f.isEmpty())
            tplrRefuse(field, QStringLiteral("Pied de page vide : retirez-le ou remplissez-le."));
        if (f.size() > 60)
            tplrRefuse(field, tplrTooLong(f.size(), 60));
        // Any variable at all is refused, so the first match settles it and the full list is not
        // needed.
        if (tplrPlaceholder().match(f).hasMatch())
            tplrRefuse(field, QStringLiteral("Le pied de page n'accepte aucune variable."));
    }

    // Checks each button alone first, then the mix of kinds. Counts are therefore reported only
    // once every button is valid by itself.
    void buttons(QVariantMap& c)
    {
        const QString field = QStringLiteral("Boutons");
        const QVariant raw = c.value(QStringLiteral("buttons"));
        if (!tplrIsList(raw) || raw.toList().isEmpty())
            tplrRefuse(field, QStringLiteral("Le composant des boutons n'en contient aucun."));
        QVariantList list = raw.toList();
        QStringList kinds; // the composer's kinds, in order
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString buttonField = QStringLiteral("Bouton %1").arg(i + 1);
            if (!tplrIsMap(list.at(i)))
                tplrRefuse(buttonField, QStringLiteral("chaque bouton doit être une table."));
            QVariantMap b = asMap(list.at(i));
            const QString type = tplrText(b, kTplrType, buttonField).toUpper();
            b.insert(kTplrType, type);
            kinds.append(button(b, type, buttonField));
            // The map was a copy, so it has to be put back for the upper-cased type to reach the
            // list, and the list is in turn put back into the component after the loop.
            list[i] = b;
        }
        c.insert(QStringLiteral("buttons"), list);

        const auto count = [&kinds](const char* kind) { return kinds.count(QLatin1String(kind)); };
        if (kinds.size() > 10)
            tplrRefuse(field, QStringLiteral("%1 boutons pour 10 au maximum.").arg(kinds.size()));
        // Fixed and personalised links share a limit of two, and the next test allows one
        // personalised link at most. Two fixed links pass, as does one of each.
        const qsizetype links = count("url") + count("urlDynamic");
        if (links > 2)
            tplrRefuse(field, QStringLiteral("%1 boutons de lien pour 2 au maximum.").arg(links));
        if (count("urlDynamic") > 1)
            tplrRefuse(field, QStringLiteral("Un seul lien personnalisé par modèle."));
        if (count("phone") > 1)
            tplrRefuse(field, QStringLiteral("Un seul bouton d'appel par modèle."));
        if (count("copyCode") > 1)
            tplrRefuse(field, QStringLiteral("Un seul bouton « copier un code » par modèle."));
        if (count("copyCode") >= 1 && out.category != u"MARKETING")
            tplrRefuse(field, QStringLiteral("Le bouton « copier un code » n'existe que dans la catégorie Marketing."));
        // Detects a kind that comes back after another one. For quickReply, url, quickReply the
        // third differs from its neighbour and is already in the set, so it is refused;
        // quickReply, quickReply, url passes because the repeat is adjacent.
        QSet<QString> met;
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            if (i > 0 && kinds.at(i) != kinds.at(i - 1) && met.contains(kinds.at(i)))
                tplrRefuse(field, QStringLiteral("Les boutons d'un même type doivent se suivre : regroupez-les."));
            met.insert(kinds.at(i));
        }
    }

    // The button's kind as the composer names it; refuses what the platform would.
    QString button(const QVariantMap& b, const QString& type, const QString& field)
    {
        // Tested before the list of known types so that a code button gets a message about the
        // category instead of being called unknown.
        if (type == u"OTP")
            tplrRefuse(field, QStringLiteral("Le bouton de code n'existe que dans la catégorie Authentification."));
        static const QStringList types{QStringLiteral("QUICK_REPLY"), QStringLiteral("URL"),
                                       QStringLiteral("PHONE_NUMBER"), QStringLiteral("COPY_CODE")};
        if (!types.contains(type))
            tplrRefuse(field, QStringLiteral("type de bouton inconnu : « %1 ».").arg(type));
        // A copy-code button is exempt from the label rules; only its example code is checked, at
        // the end of this method.
        if (type != u"COPY_CODE") {
            const QString t = tplrText(b, kTplrText, field).trimmed();
            if (t.isEmpty())
                tplrRefuse(field, QStringLiteral("Le texte du bouton est obligatoire."));
            if (t.size() > 25)
                tplrRefuse(field, QStringLiteral("Texte trop long : %1 caractères pour 25 au maximum.").arg(t.size()));
            if (t.contains(u'\n'))
                tplrRefuse(field, QStringLiteral("Le texte du bouton tient sur une ligne."));
        }
        if (type == u"QUICK_REPLY")
            return QStringLiteral("quickReply");
        if (type == u"URL")
            return link(b, field);
        if (type == u"PHONE_NUMBER") {
            const QString v = tplrText(b, QStringLiteral("phone_number"), field).trimmed();
            if (v.isEmpty())
                tplrRefuse(field, QStringLiteral("Le numéro est obligatoire."));
            // A plus sign followed by ASCII digits and spaces only, so dashes, dots and brackets
            // are refused. The limit of 20 below counts the plus sign and the spaces too.
            static const QRegularExpression international(QRegularExpression::anchoredPattern(QStringLiteral("\\+[0-9 ]+")));
            if (!international.match(v).hasMatch())
                tplrRefuse(field, QStringLiteral("Le numéro doit être au format international, avec le + (ex. +243900000000)."));
            if (v.size() > 20)
                tplrRefuse(field, QStringLiteral("Numéro trop long (max 20)."));
            return QStringLiteral("phone");
        }
        // Only COPY_CODE can get this far, as the other accepted types have returned. Its example
        // is read as a single text, whereas a link's example is a list.
        const QString code = asText(b.value(QStringLiteral("example"))).trimmed();
        if (code.isEmpty())
            tplrRefuse(field, QStringLiteral("Le code à copier est obligatoire."));
        if (code.size() < 4 || code.size() > 15)
            tplrRefuse(field, QStringLiteral("Le code fait entre 4 et 15 caractères."));
        return QStringLiteral("copyCode");
    }

    // Tells a fixed link from a personalised one by the presence of a variable, and returns the
    // kind that the button limits count. The prefix test is case-sensitive and accepts both http
    // and https.
    QString link(const QVariantMap& b, const QString& field)
    {
        const QString v = tplrText(b, QStringLiteral("url"), field).trimmed();
        if (v.isEmpty())
            tplrRefuse(field, QStringLiteral("L'adresse du lien est obligatoire."));
        if (!v.startsWith(QLatin1String("http://")) && !v.startsWith(QLatin1String("https://")))
            tplrRefuse(field, QStringLiteral("L'adresse doit commencer par https://"));
        if (v.size() > 2000)
            tplrRefuse(field, QStringLiteral("Adresse trop longue (max 2000)."));
        const QList<TplrPlaceholder> vars = tplrPlaceholders(v);
        if (vars.isEmpty())
            return QStringLiteral("url");
        if (vars.size() > 1)
            tplrRefuse(field, QStringLiteral("Un lien personnalisé n'accepte qu'une variable."));
        if (vars.first().number != kTplrOne)
            tplrRefuse(field, QStringLiteral("La variable du lien doit s'écrire {{1}}."));
        // Needed only for a personalised link, since a fixed one has already returned. The first
        // entry must hold more than spaces; further entries are not looked at.
        const QVariantList examples = asList(b.value(QStringLiteral("example")));
        if (examples.isEmpty() || asText(examples.first()).trimmed().isEmpty())
            tplrRefuse(field, QStringLiteral("Meta exige un exemple d'adresse complète pour un lien personnalisé."));
        return QStringLiteral("urlDynamic");
    }

    const TemplateSubmission& s;
    // Components by upper-cased type, one per kind. A hash has no useful order, so the result is
    // put in order when the components are appended.
    QHash<QString, QVariantMap> byType;
    CheckedTemplate out;
};

} // namespace

// True when the whole name is 1 to 512 lower-case ASCII letters, digits or underscores. An empty
// name gives false, and so does one with a trailing newline, because the pattern is anchored at
// both ends.
bool isTemplateName(const QString& name)
{
    static const QRegularExpression rule(QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9_]{1,512}")));
    return rule.match(name).hasMatch();
}

// Uses a fresh checker for each call, so no state passes from one submission to the next. It
// returns only if every rule held; otherwise the exception from the failed rule reaches the
// caller.
CheckedTemplate checkTemplate(const TemplateSubmission& submission)
{
    return TplrChecker(submission).run();
}

} // namespace zerya::server
