/*
 * Checks a template as typed and returns the list of problems found, with user-facing messages in
 * French. validerModele builds a Checker for one call; its run() visits the parts in order and
 * each check appends to the shared list, so problems come out in the order of the checks.
 * Authentication templates take their own short path instead of the header, body, footer and
 * button rules. Variable rules rest on placeholdersOf, which turns a text into positions and
 * normalised numbers. An empty list means that no rule was broken.
 */
#include "templates/models/template_rules.h"

#include "common/models/whatsapp_template.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace zerya::models {

namespace {

// Unicode properties: white space inside the braces may be any kind; the
// number itself is ASCII digits only.
const QRegularExpression& placeholderPattern()
{
    // Compiled once, on the first call, then shared. Capture 1 holds the digits without braces or
    // spaces, which placeholdersOf depends on.
    static const QRegularExpression re(QStringLiteral("\\{\\{\\s*([0-9]+)\\s*\\}\\}"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// A placeholder number as its digits without leading zeros: numbers of any
// length compare and print without overflow.
QString numberKey(const QString& digits)
{
    // Stops before the last digit so that zero keeps one: "007" gives "7" and "000" gives "0".
    qsizetype i = 0;
    while (i + 1 < digits.size() && digits.at(i) == u'0')
        ++i;
    return digits.mid(i);
}

// Numeric order on text: the shorter key is the smaller number, and equal lengths compare digit by
// digit. So "9" comes before "10", which plain text order would reverse. It holds only for keys
// without leading zeros, as numberKey makes them.
bool numberKeyLess(const QString& a, const QString& b)
{
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Offsets refer to the text that was searched. end is one past the closing brace, so start == 0
// and end == size() mean that the placeholder opens or closes the text.
struct PlaceholderAt {
    qsizetype start = 0;
    qsizetype end = 0;
    QString number; // numberKey of its digits
};

// Placeholders come in reading order with repeats kept. body() needs that order to compare
// neighbours, and removes duplicates itself when it counts variables.
QList<PlaceholderAt> placeholdersOf(const QString& text)
{
    QList<PlaceholderAt> out;
    auto it = placeholderPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out.append({m.capturedStart(), m.capturedEnd(), numberKey(m.captured(1))});
    }
    return out;
}

// Lengths come from QString::size(), which counts UTF-16 units: many emoji count as two. A
// placeholder counts with its braces, so {{1}} takes 5.
QString tooLong(qsizetype length, int limit)
{
    return QStringLiteral("Trop long : %1 caractères pour %2 au maximum.").arg(length).arg(limit);
}

const QString kOne = QStringLiteral("1");

class Checker {
public:
    explicit Checker(const ModeleAValider& m) : m(m) {}

    QList<ProblemeModele> run()
    {
        // Name and language are checked at creation and skipped when an existing template is
        // edited.
        if (!m.enEdition)
            nameAndLanguage();
        if (m.categorie.toUpper() == QLatin1String("AUTHENTICATION")) {
            authentication();
            return out;
        }
        header();
        body();
        footer();
        buttonsAsAWhole();
        eachButton();
        return out;
    }

private:
    // Problems block by default. Passing false makes a warning, as done for the signature length,
    // missing body examples and too little fixed text.
    void add(const QString& champ, const QString& message, bool bloquant = true)
    {
        out.append({champ, message, bloquant});
    }

    // Length and allowed characters are tested separately, so one name can receive both messages.
    // An empty name gets just the first one.
    void nameAndLanguage()
    {
        const QString nom = m.nom.trimmed();
        const QString champ = QStringLiteral("Nom");
        if (nom.isEmpty()) {
            add(champ, QStringLiteral("Le nom du modèle est obligatoire."));
        } else {
            if (nom.size() > 512)
                add(champ, tooLong(nom.size(), 512));
            if (!WhatsAppTemplate::isValidName(nom))
                add(champ, QStringLiteral("Seuls les minuscules, les chiffres et le tiret bas sont admis "
                                          "(pas d'espace, d'accent ni de majuscule)."));
        }
        if (m.langue.trimmed().isEmpty())
            add(QStringLiteral("Langue"), QStringLiteral("La langue est obligatoire."));
    }

    void authentication()
    {
        // Both ends are allowed: 1 and 90 pass, 0 and 91 do not. No value means nothing to test.
        if (m.expirationMinutes && (*m.expirationMinutes < 1 || *m.expirationMinutes > 90))
            add(QStringLiteral("Expiration"),
                QStringLiteral("L'expiration du code doit être comprise entre 1 et 90 minutes."));
        // Copy-code needs no Android app details. The other two OTP types go on to require a
        // package name and a signature hash.
        if (m.typeOtp == QLatin1String("copyCode"))
            return;
        if (m.paquetAndroid.trimmed().isEmpty())
            add(QStringLiteral("Paquet Android"), QStringLiteral("Le remplissage automatique exige le nom du paquet."));
        const QString empreinte = m.empreinte.trimmed();
        const QString champ = QStringLiteral("Empreinte");
        // A missing hash blocks, while a length other than 11 gives a warning.
        if (empreinte.isEmpty())
            add(champ, QStringLiteral("Le remplissage automatique exige l'empreinte de signature."));
        else if (empreinte.size() != 11)
            add(champ, QStringLiteral("L'empreinte de signature fait exactement 11 caractères."), false);
    }

    void header()
    {
        const QString champ = QStringLiteral("En-tête");
        // Holds a name produced by toText(TypeEnTete). "none" and "location" match no branch and
        // have nothing to check.
        const QString& type = m.typeEnTete;
        if (type == QLatin1String("text")) {
            const QString h = m.texteEnTete.trimmed();
            if (h.isEmpty()) {
                add(champ, QStringLiteral("En-tête texte choisi mais laissé vide : retirez-le ou remplissez-le."));
                return;
            }
            if (h.size() > 60)
                add(champ, tooLong(h.size(), 60));
            // The text is already trimmed, so this finds a break between two lines and not one
            // left at the end.
            if (h.contains(u'\n'))
                add(champ, QStringLiteral("L'en-tête doit tenir sur une seule ligne."));
            const QList<PlaceholderAt> vars = placeholdersOf(h);
            if (vars.size() > 1) {
                add(champ, QStringLiteral("Une seule variable est admise dans l'en-tête (%1 trouvées).").arg(vars.size()));
            } else if (vars.size() == 1) {
                // With a single variable the number and the example are judged independently:
                // {{2}} without an example gives two problems.
                if (vars.first().number != kOne)
                    add(champ, QStringLiteral("La variable de l'en-tête doit s'écrire {{1}}."));
                if (m.exempleEnTete.trimmed().isEmpty())
                    add(champ, QStringLiteral("Meta exige un exemple pour la variable de l'en-tête."));
            }
        } else if ((type == QLatin1String("image") || type == QLatin1String("video") || type == QLatin1String("document"))
                   && !m.aUnEchantillon && !m.enEdition) {
            // Reached by a media header with no sample during creation. An edit is exempt, since
            // the template's own header can be sent back unchanged.
            add(champ, QStringLiteral("Meta exige un échantillon du média pour approuver le modèle."));
        }
    }

    void body()
    {
        const QString champ = QStringLiteral("Corps");
        // Every position below refers to this trimmed text. Spaces typed before a leading variable
        // therefore do not hide it from the start and end tests.
        const QString b = m.corps.trimmed();
        if (b.isEmpty()) {
            add(champ, QStringLiteral("Le corps du message est obligatoire."));
            return;
        }
        if (b.size() > 1024)
            add(champ, tooLong(b.size(), 1024));

        const QList<PlaceholderAt> vars = placeholdersOf(b);
        QStringList numbers;
        // Keeps distinct numbers, because a variable used twice is still one variable: "{{1}} …
        // {{1}}" gives k = 1 and asks for one example.
        for (const PlaceholderAt& p : vars) {
            if (!numbers.contains(p.number))
                numbers.append(p.number);
        }
        // Sorting makes the order of use irrelevant: a body that uses {{2}} before {{1}} is
        // accepted. It must come before the gap test, which compares by index.
        std::sort(numbers.begin(), numbers.end(), numberKeyLess);
        const qsizetype k = numbers.size();

        if (!vars.isEmpty() && vars.first().start == 0)
            add(champ, QStringLiteral("Le message ne peut pas COMMENCER par une variable."));
        if (!vars.isEmpty() && vars.last().end == b.size())
            add(champ, QStringLiteral("Le message ne peut pas SE TERMINER par une variable."));
        // Looks at the text between each pair of neighbours. "{{1}} {{2}}" leaves just a space and
        // is reported, while "{{1}}, {{2}}" leaves a comma and passes. One report is enough, so
        // the loop stops at the first pair.
        for (qsizetype i = 1; i < vars.size(); ++i) {
            const qsizetype from = vars.at(i - 1).end;
            if (b.mid(from, vars.at(i).start - from).trimmed().isEmpty()) {
                add(champ, QStringLiteral("Deux variables ne peuvent pas se suivre : mettez du texte entre elles."));
                break;
            }
        }
        // After sorting, position i must hold i + 1. With variables 1 and 3, position 1 holds "3"
        // instead of "2", and the message lists "1, 3". Starting at 0 or 2 fails at the first
        // position.
        for (qsizetype i = 0; i < k; ++i) {
            if (numbers.at(i) != QString::number(i + 1)) {
                add(champ, QStringLiteral("Les variables doivent être numérotées 1, 2, 3… sans trou (trouvé : %1).")
                               .arg(numbers.join(QStringLiteral(", "))));
                break;
            }
        }
        if (k >= 1) {
            // Blank pieces are not counted, so "Marie, , " counts as one example given.
            const auto given = std::count_if(m.exemplesCorps.cbegin(), m.exemplesCorps.cend(),
                                             [](const QString& e) { return !e.trimmed().isEmpty(); });
            // A warning rather than a block: composantsModele fills the missing examples with a
            // placeholder word.
            if (given < k)
                add(champ, QStringLiteral("Meta exige un exemple par variable : %1 attendus, %2 donnés.").arg(k).arg(given),
                    false);
            QString fixed = b;
            fixed.remove(placeholderPattern());
            // Asks for 20 characters of fixed text per distinct variable: with k = 2, fewer than
            // 40 outside the placeholders gives the warning. The removal is made on a copy because
            // it edits in place.
            if (fixed.trimmed().size() < 20 * k)
                add(champ,
                    QStringLiteral("Beaucoup de variables pour si peu de texte fixe : Meta refuse souvent ces modèles."),
                    false);
        }
    }

    // The footer is optional, so an empty one ends the check without a problem.
    void footer()
    {
        const QString f = m.piedDePage.trimmed();
        if (f.isEmpty())
            return;
        const QString champ = QStringLiteral("Pied de page");
        if (f.size() > 60)
            add(champ, tooLong(f.size(), 60));
        if (placeholderPattern().match(f).hasMatch())
            add(champ, QStringLiteral("Le pied de page n'accepte aucune variable."));
    }

    // A row counts as untouched when both label and value are blank; its type and example are not
    // considered. Both button checks skip such rows.
    static bool isBlank(const BoutonModele& b) { return b.texte.trimmed().isEmpty() && b.valeur.trimmed().isEmpty(); }

    void buttonsAsAWhole()
    {
        QStringList kinds; // of the counted buttons, in order
        for (const BoutonModele& b : m.boutons) {
            if (!isBlank(b))
                kinds.append(b.type);
        }
        const QString champ = QStringLiteral("Boutons");
        const auto count = [&kinds](const char* kind) { return kinds.count(QLatin1String(kind)); };
        if (kinds.size() > 10)
            add(champ, QStringLiteral("%1 boutons pour 10 au maximum.").arg(kinds.size()));
        // Plain and personalised links are both sent as URL buttons, so they share the limit of
        // two. The personalised kind then has its own limit of one.
        const qsizetype links = count("url") + count("urlDynamic");
        if (links > 2)
            add(champ, QStringLiteral("%1 boutons de lien pour 2 au maximum.").arg(links));
        if (count("urlDynamic") > 1)
            add(champ, QStringLiteral("Un seul lien personnalisé par modèle."));
        if (count("phone") > 1)
            add(champ, QStringLiteral("Un seul bouton d'appel par modèle."));
        if (count("quickReply") > 10)
            add(champ, QStringLiteral("Dix réponses rapides au maximum."));
        if (count("copyCode") > 1)
            add(champ, QStringLiteral("Un seul bouton « copier un code » par modèle."));
        // The category is compared in capitals, so its case does not matter. This applies from the
        // first copy-code button.
        if (count("copyCode") >= 1 && m.categorie.toUpper() != QLatin1String("MARKETING"))
            add(champ, QStringLiteral("Le bouton « copier un code » n'existe que dans la catégorie Marketing."));

        QSet<QString> met;
        // Points into kinds, which must not change during the loop. A kind is out of place when it
        // differs from the previous one but was met earlier: quickReply, url, quickReply is
        // reported at the third, while quickReply, quickReply, url passes.
        const QString* previous = nullptr;
        for (const QString& kind : kinds) {
            if (previous && kind != *previous && met.contains(kind)) {
                add(champ, QStringLiteral("Les boutons d'un même type doivent se suivre : regroupez-les."));
                break;
            }
            met.insert(kind);
            previous = &kind;
        }
    }

    void eachButton()
    {
        for (qsizetype i = 0; i < m.boutons.size(); ++i) {
            const BoutonModele& b = m.boutons.at(i);
            if (isBlank(b))
                continue;
            // The number is the row's place in the form, blank rows included, so "Bouton 3" is the
            // third row even if the second is empty.
            const QString champ = QStringLiteral("Bouton %1").arg(i + 1);
            const QString t = b.texte.trimmed();
            const QString v = b.valeur.trimmed();
            // The copy-code label is not checked, because composantsBoutons sends the code without
            // any text.
            if (b.type != QLatin1String("copyCode")) {
                if (t.isEmpty())
                    add(champ, QStringLiteral("Le texte du bouton est obligatoire."));
                else if (t.size() > 25)
                    add(champ, QStringLiteral("Texte trop long : %1 caractères pour 25 au maximum.").arg(t.size()));
                if (t.contains(u'\n'))
                    add(champ, QStringLiteral("Le texte du bouton tient sur une ligne."));
            }
            // A quick reply has no value to check, so it matches none of these branches.
            if (b.type == QLatin1String("url") || b.type == QLatin1String("urlDynamic"))
                link(b, champ, v);
            else if (b.type == QLatin1String("phone"))
                phone(champ, v);
            else if (b.type == QLatin1String("copyCode"))
                copyCode(champ, v);
        }
    }

    // An empty address gives one problem: it holds no variable, so the rules further down add
    // nothing.
    void link(const BoutonModele& b, const QString& champ, const QString& v)
    {
        if (v.isEmpty()) {
            add(champ, QStringLiteral("L'adresse du lien est obligatoire."));
        } else {
            if (!v.startsWith(QLatin1String("http://")) && !v.startsWith(QLatin1String("https://")))
                add(champ, QStringLiteral("L'adresse doit commencer par https://"));
            if (v.size() > 2000)
                add(champ, QStringLiteral("Adresse trop longue (max 2000)."));
        }
        const QList<PlaceholderAt> vars = placeholdersOf(v);
        if (b.type == QLatin1String("url")) {
            if (!vars.isEmpty())
                add(champ, QStringLiteral("Cette adresse contient une variable : choisissez « Lien personnalisé »."));
            return;
        }
        // Without a variable it is a plain link in effect: nothing more to ask.
        if (vars.isEmpty())
            return;
        if (vars.size() > 1)
            add(champ, QStringLiteral("Un lien personnalisé n'accepte qu'une variable."));
        // Tested on the first variable even when there are several, so the count and the numbering
        // can both be reported.
        if (vars.first().number != kOne)
            add(champ, QStringLiteral("La variable du lien doit s'écrire {{1}}."));
        if (b.exemple.trimmed().isEmpty())
            add(champ, QStringLiteral("Meta exige un exemple d'adresse complète pour un lien personnalisé."));
    }

    // After an empty number the other tests are skipped. The limit of 20 includes the plus sign
    // and any spaces inside.
    void phone(const QString& champ, const QString& v)
    {
        if (v.isEmpty()) {
            add(champ, QStringLiteral("Le numéro est obligatoire."));
            return;
        }
        if (!v.startsWith(u'+'))
            add(champ, QStringLiteral("Le numéro doit être au format international, avec le + (ex. +243900000000)."));
        if (v.size() > 20)
            add(champ, QStringLiteral("Numéro trop long (max 20)."));
    }

    // Both limits are included: codes of 4 and of 15 characters pass.
    void copyCode(const QString& champ, const QString& v)
    {
        if (v.isEmpty())
            add(champ, QStringLiteral("Le code à copier est obligatoire."));
        else if (v.size() < 4 || v.size() > 15)
            add(champ, QStringLiteral("Le code fait entre 4 et 15 caractères."));
    }

    // A reference, not a copy: the checked template must outlive the Checker. validerModele meets
    // this by using a temporary within a single expression.
    const ModeleAValider& m;
    QList<ProblemeModele> out;
};

} // namespace

// Joins field and message for display, for example "Langue : La langue est obligatoire."
QString ProblemeModele::texte() const
{
    return champ + QStringLiteral(" : ") + message;
}

QList<ProblemeModele> validerModele(const ModeleAValider& modele)
{
    return Checker(modele).run();
}

} // namespace zerya::models
