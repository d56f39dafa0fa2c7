/*
 * Checks validerModele, which takes a ModeleAValider and returns the list of problems found in it,
 * each with a field, a message and a weight. Every case starts from the same valid template,
 * spoils one or a few fields and states the complete list expected, so a rule that fires when it
 * should not is caught as well as one that stays silent. The last test breaks several sections at
 * once to fix the order in which problems are reported. The messages are compared word for word,
 * so rewording one means changing it here too.
 */
#include "templates/models/template_rules.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zerya::models;

namespace {

// A template that passes every rule; each case changes what it tests.
ModeleAValider validTemplate()
{
    ModeleAValider m;
    m.nom = QStringLiteral("relance_facture_2");
    m.langue = QStringLiteral("fr");
    m.categorie = QStringLiteral("utility");
    m.typeEnTete = QStringLiteral("none");
    // The body meets the rules on its own: it neither starts nor ends with the variable, has one
    // example for it, and carries enough fixed text to avoid the advice on variables.
    m.corps = QStringLiteral("Bonjour {{1}}, votre facture du mois est disponible dans votre espace client.");
    m.exemplesCorps = {QStringLiteral("Awa")};
    m.piedDePage = QStringLiteral("Zerya");
    m.boutons = {{QStringLiteral("quickReply"), QStringLiteral("Merci"), {}, {}}};
    return m;
}

// The final true sets bloquant: this problem is an error, as opposed to advice.
ProblemeModele bloque(const QString& champ, const QString& message)
{
    return {champ, message, true};
}

// Same fields as bloque but not blocking; the user is only warned.
ProblemeModele conseil(const QString& champ, const QString& message)
{
    return {champ, message, false};
}

// Value and example may be left out, which is how the cases write a missing address or number. A
// button with nothing but blanks in it is skipped by the rules yet still takes a number: with a
// blank button first, a fault in the next one is reported under "Bouton 2".
BoutonModele bouton(const char* type, const QString& texte, const QString& valeur = {}, const QString& exemple = {})
{
    return {QString::fromLatin1(type), texte, valeur, exemple};
}

// Makes n equal buttons, for the rules that limit how many a template may have.
QList<BoutonModele> repeated(int n, const BoutonModele& b)
{
    return QList<BoutonModele>(n, b);
}

// change receives the valid template and alters it in place. expected is the full list in the
// order of the checks; an empty one means the altered template must still pass.
struct RuleCase {
    const char* name;
    std::function<void(ModeleAValider&)> change;
    QList<ProblemeModele> expected;
};

// Also fills in a valid package and hash, so a case that spoils one of them, or the expiry, gets
// no other problem mixed in.
void authentication(ModeleAValider& m, const char* otp)
{
    m.categorie = QStringLiteral("AUTHENTICATION");
    m.typeOtp = QString::fromLatin1(otp);
    m.paquetAndroid = QStringLiteral("com.zerya.app");
    m.empreinte = QStringLiteral("K8a/AINcGX7");
}

// %1 receives the distinct numbers found, in ascending order and not in the order of the text.
// They are handled as digits, with leading zeros dropped, so a number of 23 nines is reported in
// full instead of overflowing.
const QString kNumbering = QStringLiteral("Les variables doivent être numérotées 1, 2, 3… sans trou (trouvé : %1).");
// Advice only. It depends on the fixed text weighed against the variables, so a short body with
// two variables earns it while the same two in a longer one do not.
const QString kFixedText =
    QStringLiteral("Beaucoup de variables pour si peu de texte fixe : Meta refuse souvent ces modèles.");
// Added after a body to keep it from ending with a variable and to give it enough fixed text, so
// that only the rule under test answers. Some cases add it twice.
const QString kLongText = QStringLiteral(" et merci encore pour votre confiance depuis toutes ces années ");

} // namespace

TEST(TemplateRules, EachRuleReportsItsFieldMessageAndWeight)
{
    const QString emoji = QStringLiteral("😀"); // two UTF-16 units
    const QList<RuleCase> cases{
        {"valid", [](ModeleAValider&) {}, {}},
        // Name and language.
        {"empty name and language", [](ModeleAValider& m) { m.nom = QStringLiteral("  "); m.langue = {}; },
         {bloque("Nom", "Le nom du modèle est obligatoire."), bloque("Langue", "La langue est obligatoire.")}},
        {"capital, space or accent",
         [](ModeleAValider& m) { m.nom = QStringLiteral("Relance facture_é"); },
         {bloque("Nom", "Seuls les minuscules, les chiffres et le tiret bas sont admis (pas d'espace, d'accent ni de "
                        "majuscule).")}},
        {"600 lower-case letters", [](ModeleAValider& m) { m.nom = QString(600, u'a'); },
         {bloque("Nom", "Trop long : 600 caractères pour 512 au maximum.")}},
        {"name trimmed of Unicode spaces", [](ModeleAValider& m) { m.nom = QStringLiteral("\u00A0relance\u2003\n"); }, {}},
        {"edit mode fixes name, language and sample",
         [](ModeleAValider& m) {
             // Outside edit mode, each of these would block: an empty name, an empty language and
             // an image header without a sample. While editing, none is reported.
             m.enEdition = true;
             m.nom = {};
             m.langue = {};
             m.typeEnTete = QStringLiteral("image");
         },
         {}},
        // Authentication templates: only their own rules.
        {"authentication skips header, body, footer and buttons",
         [](ModeleAValider& m) {
             // The category is then rewritten in mixed case to show that case does not matter.
             // Everything set after it would break an ordinary rule: no body, a header of 90, a
             // variable in the footer, twelve buttons. Authentication templates skip those checks,
             // and copyCode does not need the package either.
             authentication(m, "copyCode");
             m.categorie = QStringLiteral("Authentication");
             m.corps = {};
             m.typeEnTete = QStringLiteral("text");
             m.texteEnTete = QString(90, u'x');
             m.piedDePage = QStringLiteral("{{1}}");
             m.boutons = repeated(12, bouton("phone", {}, QStringLiteral("1")));
             m.paquetAndroid = {};
         },
         {}},
        {"expiry 0", [](ModeleAValider& m) { authentication(m, "copyCode"); m.expirationMinutes = 0; },
         {bloque("Expiration", "L'expiration du code doit être comprise entre 1 et 90 minutes.")}},
        {"expiry 91", [](ModeleAValider& m) { authentication(m, "copyCode"); m.expirationMinutes = 91; },
         {bloque("Expiration", "L'expiration du code doit être comprise entre 1 et 90 minutes.")}},
        {"expiry 90",
         [](ModeleAValider& m) { authentication(m, "copyCode"); m.expirationMinutes = 90; }, {}},
        {"one tap without package, 10-character hash",
         [](ModeleAValider& m) {
             // A package made of a space counts as missing and blocks. A hash of 10 characters
             // instead of 11 only earns advice, whereas an empty one, in the next case, blocks.
             authentication(m, "oneTap");
             m.paquetAndroid = QStringLiteral(" ");
             m.empreinte = QStringLiteral("K8a/AINcGX");
         },
         {bloque("Paquet Android", "Le remplissage automatique exige le nom du paquet."),
          conseil("Empreinte", "L'empreinte de signature fait exactement 11 caractères.")}},
        {"zero tap without hash", [](ModeleAValider& m) { authentication(m, "zeroTap"); m.empreinte = {}; },
         {bloque("Empreinte", "Le remplissage automatique exige l'empreinte de signature.")}},
        // Header.
        {"empty text header",
         [](ModeleAValider& m) { m.typeEnTete = QStringLiteral("text"); m.texteEnTete = QStringLiteral(" \n"); },
         {bloque("En-tête", "En-tête texte choisi mais laissé vide : retirez-le ou remplissez-le.")}},
        {"header counted in UTF-16 units",
         [emoji](ModeleAValider& m) { m.typeEnTete = QStringLiteral("text"); m.texteEnTete = emoji.repeated(31); },
         {bloque("En-tête", "Trop long : 62 caractères pour 60 au maximum.")}},
        {"header of 60 units", [emoji](ModeleAValider& m) {
             // 30 emoji make 60 units, exactly the limit; the 31 of the previous case make 62.
             // Counting visible characters would accept both.
             m.typeEnTete = QStringLiteral("text");
             m.texteEnTete = emoji.repeated(30);
         }, {}},
        {"header on two lines",
         [](ModeleAValider& m) { m.typeEnTete = QStringLiteral("text"); m.texteEnTete = QStringLiteral("Facture\ndu mois"); },
         {bloque("En-tête", "L'en-tête doit tenir sur une seule ligne.")}},
        {"two header variables",
         [](ModeleAValider& m) {
             // The header counts occurrences, so the same variable written twice is two, and
             // spaces inside the braces do not hide it. The example is there to keep the missing
             // example rule quiet.
             m.typeEnTete = QStringLiteral("text");
             m.texteEnTete = QStringLiteral("{{1}} et {{ 1 }}");
             m.exempleEnTete = QStringLiteral("Awa");
         },
         {bloque("En-tête", "Une seule variable est admise dans l'en-tête (2 trouvées).")}},
        {"header variable not 1, without example",
         [](ModeleAValider& m) { m.typeEnTete = QStringLiteral("text"); m.texteEnTete = QStringLiteral("Pour {{2}}"); },
         {bloque("En-tête", "La variable de l'en-tête doit s'écrire {{1}}."),
          bloque("En-tête", "Meta exige un exemple pour la variable de l'en-tête.")}},
        {"media header without sample", [](ModeleAValider& m) { m.typeEnTete = QStringLiteral("video"); },
         {bloque("En-tête", "Meta exige un échantillon du média pour approuver le modèle.")}},
        {"media header with sample",
         [](ModeleAValider& m) { m.typeEnTete = QStringLiteral("document"); m.aUnEchantillon = true; }, {}},
        {"location header", [](ModeleAValider& m) { m.typeEnTete = QStringLiteral("location"); }, {}},
        // Body.
        {"empty body", [](ModeleAValider& m) { m.corps = QStringLiteral("\u2003"); },
         {bloque("Corps", "Le corps du message est obligatoire.")}},
        {"body of 1025", [](ModeleAValider& m) { m.corps = QString(1025, u'b'); m.exemplesCorps = {}; },
         {bloque("Corps", "Trop long : 1025 caractères pour 1024 au maximum.")}},
        {"body that is only a variable", [](ModeleAValider& m) { m.corps = QStringLiteral(" {{1}} "); m.exemplesCorps = {}; },
         {bloque("Corps", "Le message ne peut pas COMMENCER par une variable."),
          bloque("Corps", "Le message ne peut pas SE TERMINER par une variable."),
          conseil("Corps", "Meta exige un exemple par variable : 1 attendus, 0 donnés."), conseil("Corps", kFixedText)}},
        {"adjacent variables reported once",
         [](ModeleAValider& m) {
             // A space or a line break is not text between variables, so {{1}} {{2}} and {{3}}
             // followed by {{4}} are both at fault. Two pairs still give a single problem.
             m.corps = QStringLiteral("Bonjour {{1}} {{2}}, puis {{3}}\n{{4}}") + kLongText + kLongText;
             m.exemplesCorps = {"a", "b", "c", "d"};
         },
         {bloque("Corps", "Deux variables ne peuvent pas se suivre : mettez du texte entre elles.")}},
        {"numbers 1, 2, 4",
         [](ModeleAValider& m) {
             // Variables may appear in any order; what counts is the set of numbers. Here 4, 1 and
             // 2 leave a gap at 3. Three examples are given so that their count is right and only
             // the numbering is reported.
             m.corps = QStringLiteral("A {{4}} b {{1}} c {{2}}") + kLongText + kLongText;
             m.exemplesCorps = {"a", "b", "c"};
         },
         {bloque("Corps", kNumbering.arg("1, 2, 4"))}},
        {"numbers 2, 3",
         [](ModeleAValider& m) {
             // No gap between 2 and 3, but the numbering has to start at 1.
             m.corps = QStringLiteral("A {{3}} b {{2}}") + kLongText + kLongText;
             m.exemplesCorps = {"a", "b"};
         },
         {bloque("Corps", kNumbering.arg("2, 3"))}},
        {"a number too long for 64 bits",
         [](ModeleAValider& m) { m.corps = "A {{000" + QString(23, u'9') + "}} b" + kLongText; },
         {bloque("Corps", kNumbering.arg(QString(23, u'9')))}},
        {"one variable used three times needs one example",
         [](ModeleAValider& m) { m.corps = QStringLiteral("A {{1}} b {{ 1 }} c {{1}}") + kLongText; }, {}},
        {"blank examples do not count",
         [](ModeleAValider& m) {
             // Only examples with something in them count, so three entries make two against three
             // variables. This is advice and does not block. The count expected is that of
             // distinct variables: in the previous case {{1}} used three times needs one example.
             m.corps = QStringLiteral("A {{1}} b {{2}} c {{3}}") + kLongText;
             m.exemplesCorps = {"a", " ", "c"};
         },
         {conseil("Corps", "Meta exige un exemple par variable : 3 attendus, 2 donnés.")}},
        {"little fixed text for two variables",
         [](ModeleAValider& m) { m.corps = QStringLiteral("Salut {{1}}, voici {{2}} pour toi."); m.exemplesCorps = {"a", "b"}; },
         {conseil("Corps", kFixedText)}},
        // Footer.
        {"footer of 61", [](ModeleAValider& m) { m.piedDePage = QString(61, u'f'); },
         {bloque("Pied de page", "Trop long : 61 caractères pour 60 au maximum.")}},
        {"footer with a variable", [](ModeleAValider& m) { m.piedDePage = QStringLiteral("Merci {{1}}"); },
         {bloque("Pied de page", "Le pied de page n'accepte aucune variable.")}},
        // Buttons as a whole.
        {"eleven quick replies", [](ModeleAValider& m) { m.boutons = repeated(11, bouton("quickReply", "Oui")); },
         {bloque("Boutons", "11 boutons pour 10 au maximum."), bloque("Boutons", "Dix réponses rapides au maximum.")}},
        {"blank buttons are not counted",
         [](ModeleAValider& m) { m.boutons = repeated(10, bouton("quickReply", "Oui")) + repeated(3, bouton("url", " ")); },
         {}},
        {"three links",
         [](ModeleAValider& m) {
             // Plain and personalised links share one limit: two of the first and one of the
             // second make 3. With a single personalised link, the rule on those stays quiet.
             m.boutons = {bouton("url", "A", "https://a.cd"), bouton("url", "B", "https://b.cd"),
                          bouton("urlDynamic", "C", "https://c.cd/{{1}}", "https://c.cd/x")};
         },
         {bloque("Boutons", "3 boutons de lien pour 2 au maximum.")}},
        {"two personalised links",
         [](ModeleAValider& m) {
             // Two links are within the limit on links, so only the stricter limit on personalised
             // ones answers.
             m.boutons = repeated(2, bouton("urlDynamic", "C", "https://c.cd/{{1}}", "https://c.cd/x"));
         },
         {bloque("Boutons", "Un seul lien personnalisé par modèle.")}},
        {"two calls", [](ModeleAValider& m) { m.boutons = repeated(2, bouton("phone", "Appeler", "+243900000000")); },
         {bloque("Boutons", "Un seul bouton d'appel par modèle.")}},
        {"two copy-code buttons in marketing",
         [](ModeleAValider& m) {
             // Marketing is set because elsewhere a copy code button is refused for its category
             // too. The buttons have no label, which this kind is allowed to lack.
             m.categorie = QStringLiteral("Marketing");
             m.boutons = repeated(2, bouton("copyCode", {}, "PROMO10"));
         },
         {bloque("Boutons", "Un seul bouton « copier un code » par modèle.")}},
        {"copy code outside marketing, without label",
         [](ModeleAValider& m) { m.boutons = {bouton("copyCode", {}, "PROMO10")}; },
         {bloque("Boutons", "Le bouton « copier un code » n'existe que dans la catégorie Marketing.")}},
        {"kinds not grouped, reported once",
         [](ModeleAValider& m) {
             // Both kinds come back after being interrupted, quick reply at the third place and
             // link at the fourth, yet the problem appears once.
             m.boutons = {bouton("quickReply", "Oui"), bouton("url", "Voir", "https://a.cd"), bouton("quickReply", "Non"),
                          bouton("url", "Lire", "https://b.cd")};
         },
         {bloque("Boutons", "Les boutons d'un même type doivent se suivre : regroupez-les.")}},
        {"kinds grouped",
         [](ModeleAValider& m) {
             m.boutons = {bouton("quickReply", "Oui"), bouton("quickReply", "Non"), bouton("url", "Voir", "https://a.cd"),
                          bouton("url", "Lire", "http://b.cd")};
         },
         {}},
        // Each button, numbered among all of them.
        {"label missing, numbered with blank buttons",
         [](ModeleAValider& m) { m.boutons = {bouton("quickReply", " "), bouton("quickReply", {}, "x")}; },
         {bloque("Bouton 2", "Le texte du bouton est obligatoire.")}},
        {"label of 26", [](ModeleAValider& m) { m.boutons = {bouton("quickReply", QString(26, u'o'))}; },
         {bloque("Bouton 1", "Texte trop long : 26 caractères pour 25 au maximum.")}},
        {"label on two lines", [](ModeleAValider& m) { m.boutons = {bouton("quickReply", "Oui\nNon")}; },
         {bloque("Bouton 1", "Le texte du bouton tient sur une ligne.")}},
        {"link without address", [](ModeleAValider& m) { m.boutons = {bouton("url", " "), bouton("url", "Voir")}; },
         {bloque("Bouton 2", "L'adresse du lien est obligatoire.")}},
        {"link without web scheme", [](ModeleAValider& m) { m.boutons = {bouton("url", "Voir", "www.zerya.cd")}; },
         {bloque("Bouton 1", "L'adresse doit commencer par https://")}},
        {"link of 2001",
         [](ModeleAValider& m) { m.boutons = {bouton("url", "Voir", "https://" + QString(1993, u'a'))}; },
         {bloque("Bouton 1", "Adresse trop longue (max 2000).")}},
        {"plain link with a variable", [](ModeleAValider& m) { m.boutons = {bouton("url", "Voir", "https://z.cd/{{1}}")}; },
         {bloque("Bouton 1", "Cette adresse contient une variable : choisissez « Lien personnalisé ».")}},
        {"personalised link with two variables",
         [](ModeleAValider& m) { m.boutons = {bouton("urlDynamic", "Voir", "https://z.cd/{{1}}/{{2}}", "https://z.cd/a/b")}; },
         {bloque("Bouton 1", "Un lien personnalisé n'accepte qu'une variable.")}},
        {"personalised link with {{2}}, no example",
         [](ModeleAValider& m) { m.boutons = {bouton("urlDynamic", "Voir", "https://z.cd/{{2}}")}; },
         {bloque("Bouton 1", "La variable du lien doit s'écrire {{1}}."),
          bloque("Bouton 1", "Meta exige un exemple d'adresse complète pour un lien personnalisé.")}},
        {"personalised link without variable",
         [](ModeleAValider& m) { m.boutons = {bouton("urlDynamic", "Voir", "https://z.cd")}; }, {}},
        {"call without number", [](ModeleAValider& m) { m.boutons = {bouton("phone", "Appeler")}; },
         {bloque("Bouton 1", "Le numéro est obligatoire.")}},
        {"call without +, too long",
         [](ModeleAValider& m) { m.boutons = {bouton("phone", "Appeler", "002439000000000000000")}; },
         {bloque("Bouton 1", "Le numéro doit être au format international, avec le + (ex. +243900000000)."),
          bloque("Bouton 1", "Numéro trop long (max 20).")}},
        {"code to copy missing",
         [](ModeleAValider& m) { m.categorie = "MARKETING"; m.boutons = {bouton("copyCode", "Copier")}; },
         {bloque("Bouton 1", "Le code à copier est obligatoire.")}},
        {"code of 3 and of 16",
         [](ModeleAValider& m) {
             // Lengths of 3 and 16 fall just outside the 4 to 15 allowed. The quick reply between
             // the two codes also breaks the grouping. Problems about the buttons as a whole come
             // first, then those of each button, and the second code keeps its place as number 3.
             m.categorie = "MARKETING";
             m.boutons = {bouton("copyCode", {}, "abc"), bouton("quickReply", "Oui"), bouton("copyCode", {}, QString(16, u'c'))};
         },
         {bloque("Boutons", "Un seul bouton « copier un code » par modèle."),
          bloque("Boutons", "Les boutons d'un même type doivent se suivre : regroupez-les."),
          bloque("Bouton 1", "Le code fait entre 4 et 15 caractères."),
          bloque("Bouton 3", "Le code fait entre 4 et 15 caractères.")}},
    };
    for (const RuleCase& c : cases) {
        // Built anew for each case, so no change carries over to the next one.
        ModeleAValider m = validTemplate();
        c.change(m);
        const QList<ProblemeModele> found = validerModele(m);
        QStringList shown;
        // Written out for the failure message only, with advice marked, so that a mismatch can be
        // read without a debugger.
        for (const ProblemeModele& p : found)
            shown << p.texte() + (p.bloquant ? "" : " (conseil)");
        // Compares the whole list, so a missing, extra or reordered problem fails the case.
        EXPECT_EQ(found, c.expected) << c.name << "\n" << shown.join('\n').toStdString();
    }
}

TEST(TemplateRules, ProblemsFromEverySectionComeInCheckOrder)
{
    // Each section gets exactly one fault: a capital in the name, an image without a sample, a
    // body starting with a variable, a variable in the footer and a number without its +. The long
    // text keeps the advice on variables out of the list.
    ModeleAValider m = validTemplate();
    m.nom = QStringLiteral("Relance");
    m.typeEnTete = QStringLiteral("image");
    m.corps = QStringLiteral("{{1}} bonjour") + kLongText;
    m.piedDePage = QStringLiteral("{{1}}");
    m.boutons = {bouton("phone", "Appeler", "0812")};
    QStringList champs;
    for (const ProblemeModele& p : validerModele(m))
        champs << p.champ;
    // The order follows the form from top to bottom, so the first problem reported is also the
    // first one the user meets there.
    EXPECT_EQ(champs, (QStringList{"Nom", "En-tête", "Corps", "Pied de page", "Bouton 1"}));
    // texte() puts the field before the message, with " : " between them.
    EXPECT_EQ(validerModele(m).first().texte(),
              QStringLiteral("Nom : Seuls les minuscules, les chiffres et le tiret bas sont admis (pas d'espace, "
                             "d'accent ni de majuscule)."));
}
