/*
 * Checks the letter model through tables of cases: merging written and received lists, wording
 * signature and recipient lines, converting to and from stored maps, and summing up a sending.
 * Builders make letters dated a given number of minutes after one fixed UTC noon, and a formatter
 * flattens a merged list into one string, so order and chosen copy are compared together. Accented
 * table texts are UTF-8 literals decoded just before the comparison. Reading from a map is run
 * under a virtual clock, so the fallback creation date can be compared exactly.
 */
#include "hr/models/lettre.h"

#include "base/clock.h"
#include "common/models/record_reading.h"

#include <gtest/gtest.h>

using zerya::models::DestinataireLettre;
using zerya::models::FormeLettre;
using zerya::models::Lettre;
using zerya::models::ModelesLettre;
using zerya::models::RapportEnvoiLettre;

namespace {

// Explicit UTC keeps the stored and reread dates independent of the time zone of the machine
// running the tests.
const QDateTime kLettreTestMidi(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC);

// The offset is in minutes, so 3 gives 12:03 and comes ahead of 1 when the newest is first.
// `objet` marks which list a copy came from, since the two copies of one letter share their id.
Lettre lettreTestDatee(const char* id, int minutes, const char* objet)
{
    Lettre l;
    l.id = QString::fromUtf8(id);
    l.objet = QString::fromUtf8(objet);
    l.creeeLe = kLettreTestMidi.addSecs(minutes * 60);
    return l;
}

// Numbering starts at 1: n = 2 gives ids t1, t2 and names N1, N2, and n = 0 an empty list.
// Telephone, e-mail and account stay empty.
QList<DestinataireLettre> lettreTestDestinataires(int n)
{
    QList<DestinataireLettre> liste;
    for (int i = 1; i <= n; ++i)
        liste << DestinataireLettre{QStringLiteral("t%1").arg(i), QStringLiteral("N%1").arg(i), {}, {}, {}};
    return liste;
}

// Gives `id:objet` pairs parted by spaces, such as "b:x a:x", so a single comparison covers the
// order, the number of letters and the copy kept.
QString lettreTestOrdre(const QList<Lettre>& lettres)
{
    QStringList ids;
    for (const Lettre& l : lettres)
        ids << l.id + u':' + l.objet;
    return ids.join(u' ');
}

// A letter present in both lists must come out once, as the received copy. In the last row `a` is
// in both, so its text is "recue", and `b` (minute 3) precedes it (minute 1). The input lists run
// oldest first, so merely joining them would not give the expected order.
TEST(Lettre, FondreListsEachLetterOnceWithTheReceivedCopyNewestFirst)
{
    const struct {
        const char* nom;
        QList<Lettre> ecrites;
        QList<Lettre> recues;
        const char* attendu;
    } cases[] = {
        {"rien", {}, {}, ""},
        {"écrites seules", {lettreTestDatee("a", 1, "x"), lettreTestDatee("b", 3, "x")}, {}, "b:x a:x"},
        {"reçues seules", {}, {lettreTestDatee("c", 2, "x"), lettreTestDatee("d", 5, "x")}, "d:x c:x"},
        {"mêlées par date",
         {lettreTestDatee("a", 1, "x"), lettreTestDatee("b", 4, "x")},
         {lettreTestDatee("c", 2, "x"), lettreTestDatee("d", 6, "x")},
         "d:x b:x c:x a:x"},
        {"dans les deux",
         {lettreTestDatee("a", 1, "ecrite"), lettreTestDatee("b", 3, "ecrite")},
         {lettreTestDatee("a", 1, "recue")},
         "b:ecrite a:recue"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lettreTestOrdre(zerya::models::fondre(c.ecrites, c.recues)), QString::fromUtf8(c.attendu))
            << c.nom;
}

// The title decides the wording. The name serves only when the title is blank once trimmed, and
// with neither the line is empty.
TEST(Lettre, SignatureLineFollowsTheJobTitle)
{
    // A title that already begins with an article has it merged into the phrase: "le Gérant" gives
    // "du Gérant", "La Directrice" gives "de la Directrice", "L'Économe" gives "de l'Économe".
    // Without an article, "Directeur" takes "du", "Gérante" takes "de la", and "ingénieur" or
    // "Économe" is elided. Case after the article is kept as typed.
    const struct {
        const char* poste;
        const char* nom;
        const char* attendu;
    } cases[] = {
        {"", "", ""},
        {"  ", " Awa Diallo ", "Message de Awa Diallo"},
        {"Directeur Général", "Awa", "Message du Directeur Général"},
        {" La Directrice ", "", "Message de la Directrice"},
        {"le Gérant", "", "Message du Gérant"},
        {"L'Économe", "", "Message de l'Économe"},
        {"Direction commerciale", "", "Message de la Direction commerciale"},
        {"directrice des ventes", "", "Message de la directrice des ventes"},
        {"Responsable RH", "", "Message de la Responsable RH"},
        {"Chargée de clientèle", "", "Message de la Chargée de clientèle"},
        {"Gérante", "", "Message de la Gérante"},
        {"Administration", "", "Message de la Administration"},
        {"Administrateur", "", "Message de l'Administrateur"},
        {"Économe", "", "Message de l'Économe"},
        {"ingénieur", "", "Message de l'ingénieur"},
        {"Yield manager", "", "Message de l'Yield manager"},
        {"Hôtesse", "", "Message du Hôtesse"},
        {"Comptable", "", "Message du Comptable"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zerya::models::piedDepuisLePoste(QString::fromUtf8(c.poste), QString::fromUtf8(c.nom)),
                  QString::fromUtf8(c.attendu))
            << c.poste;
}

// A typed line is trimmed and used as it stands; one that trims to nothing, even a lone newline,
// counts as not typed, and the line is then derived from the author. Both author fields are set,
// so the fallback also shows the title winning over the name.
TEST(Lettre, EffectiveSignatureLinePrefersTheTypedOne)
{
    const struct {
        const char* pied;
        const char* attendu;
    } cases[] = {
        {"  Message de la Direction  ", "Message de la Direction"},
        {" \n ", "Message du Directeur Général"},
        {"", "Message du Directeur Général"},
    };
    for (const auto& c : cases) {
        Lettre l;
        l.auteurPoste = QStringLiteral("Directeur Général");
        l.auteurNom = QStringLiteral("Awa");
        l.signaturePied = QString::fromUtf8(c.pied);
        EXPECT_EQ(l.piedEffectif(), QString::fromUtf8(c.attendu)) << c.pied;
    }
}

// The three wordings change at different counts, and the rows sit on both sides of each limit.
// `aQui` lists names up to three and gives a number from four; `ligneDestinataire` names a single
// person and addresses the team from two; `nomsDestinataires` is filled from two to six and empty
// otherwise.
TEST(Lettre, RecipientsInWordsByCount)
{
    const struct {
        int n;
        const char* aQui;
        const char* ligne;
        const char* noms;
    } cases[] = {
        {0, "Aucun destinataire", "", ""},
        {1, "N1", "À N1", ""},
        {2, "N1, N2", "À l'attention de l'équipe", "N1 · N2"},
        {3, "N1, N2, N3", "À l'attention de l'équipe", "N1 · N2 · N3"},
        {4, "4 destinataires", "À l'attention de l'équipe", "N1 · N2 · N3 · N4"},
        {6, "6 destinataires", "À l'attention de l'équipe", "N1 · N2 · N3 · N4 · N5 · N6"},
        {7, "7 destinataires", "À l'attention de l'équipe", ""},
    };
    for (const auto& c : cases) {
        Lettre l;
        l.destinataires = lettreTestDestinataires(c.n);
        EXPECT_EQ(l.aQui(), QString::fromUtf8(c.aQui)) << c.n;
        EXPECT_EQ(l.ligneDestinataire(), QString::fromUtf8(c.ligne)) << c.n;
        EXPECT_EQ(l.nomsDestinataires(), QString::fromUtf8(c.noms)) << c.n;
    }
}

// Writes a letter to its map, reads it back and compares, then checks that the list of accounts
// follows the recipients when a copy changes them.
TEST(Lettre, RecipientsCarryTheirAccountIntoTheStoredLetter)
{
    Lettre l;
    l.numero = QStringLiteral("L-2026-007");
    l.forme = FormeLettre::message;
    l.creeeLe = kLettreTestMidi;
    l.envoisWhatsApp = 3;
    l.destinataires = {{QStringLiteral("t1"), QStringLiteral("Awa"), QStringLiteral("+243810000001"), {},
                        QStringLiteral("u1")},
                       {QStringLiteral("t2"), QStringLiteral("Jean"), {}, QStringLiteral("j@x.cd"), {}}};
    // Built without `destinatairesUid`, as a composer does.
    const QVariantMap stocke = l.toMap();
    // The exact number of stored keys: adding or removing a key in `toMap` has to be reflected
    // here.
    EXPECT_EQ(stocke.size(), 14);
    // The count was set to 3 above but is left out of the map, which is why the reread letter has
    // 0 further down.
    EXPECT_FALSE(stocke.contains(QStringLiteral("envoisWhatsApp")));
    EXPECT_EQ(stocke.value(QStringLiteral("forme")).toString(), QStringLiteral("message"));
    // Derived from the recipients while writing. Jean has no account and adds no entry, so the
    // list holds u1 alone and not an empty string beside it.
    EXPECT_EQ(stocke.value(QStringLiteral("destinatairesUid")).toStringList(), QStringList{QStringLiteral("u1")});
    const QVariantMap premier = stocke.value(QStringLiteral("destinataires")).toList().first().toMap();
    // QVariantMap keeps its keys sorted, hence the alphabetical order here rather than the order
    // in which the fields are filled.
    EXPECT_EQ(premier.keys(), (QStringList{"email", "nom", "telephone", "travailleurId", "uid"}));
    EXPECT_EQ(premier.value(QStringLiteral("uid")).toString(), QStringLiteral("u1"));

    const Lettre relue = Lettre::fromMap(QStringLiteral("doc1"), stocke);
    EXPECT_EQ(relue.id, QStringLiteral("doc1"));
    EXPECT_EQ(relue.destinataires, l.destinataires);
    EXPECT_EQ(relue.destinatairesUid, QStringList{QStringLiteral("u1")});
    EXPECT_EQ(relue.creeeLe, kLettreTestMidi);
    EXPECT_EQ(relue.forme, FormeLettre::message);
    EXPECT_EQ(relue.envoisWhatsApp, 0);

    // New recipients replace the account list too: Jean alone has no account, so the list read
    // from the document must not survive in the copy.
    const Lettre sansUid = relue.copyWith(QList<DestinataireLettre>{l.destinataires.last()});
    EXPECT_TRUE(sansUid.destinatairesUid.isEmpty());
    // An absent recipients argument keeps the recipients, and with them the accounts, while
    // another field changes.
    EXPECT_EQ(relue.copyWith(std::nullopt, QStringLiteral("https://pdf")).destinatairesUid, relue.destinatairesUid);
}

// Missing or loosely typed dates, counts and flags fall back to defaults, whereas a text field of
// the wrong type is refused with an exception.
TEST(Lettre, ReadsLooseDocuments)
{
    zerya::VirtualClock horloge(QDateTime(QDate(2026, 4, 1), QTime(8, 30), Qt::UTC));
    // Has to stay alive while `fromMap` runs below: the rows "vide" and "texte" expect a creation
    // date equal to `horloge.now()`.
    zerya::ScopedClock portee(horloge);
    // A date is read from milliseconds, a QDateTime or a map of seconds, but ISO text falls back
    // to the current time. Matching is strict elsewhere: "Message" with a capital gives `lettre`,
    // and the text "true" does not set `redigeeParIA`. A count of 2.9 is cut to 2, not rounded.
    const struct {
        const char* nom;
        QVariantMap data;
        QDateTime creeeLe;
        FormeLettre forme;
        int envoisEmail;
        bool redigeeParIA;
        bool dernierEnvoi;
    } cases[] = {
        {"vide", {}, horloge.now(), FormeLettre::lettre, 0, false, false},
        {"millisecondes",
         {{"creeeLe", kLettreTestMidi.toMSecsSinceEpoch()}, {"forme", "Message"}, {"envoisEmail", 2.9}},
         kLettreTestMidi, FormeLettre::lettre, 2, false, false},
        {"texte",
         {{"creeeLe", "2025-01-01T00:00:00Z"}, {"forme", "message"}, {"redigeeParIA", "true"}},
         horloge.now(), FormeLettre::message, 0, false, false},
        {"horodatage",
         {{"creeeLe", QVariantMap{{"seconds", kLettreTestMidi.toSecsSinceEpoch()}, {"nanoseconds", 0}}},
          {"dernierEnvoiAt", kLettreTestMidi}, {"redigeeParIA", true}},
         kLettreTestMidi, FormeLettre::lettre, 0, true, true},
    };
    for (const auto& c : cases) {
        const Lettre l = Lettre::fromMap(QStringLiteral("x"), c.data);
        EXPECT_EQ(l.creeeLe, c.creeeLe) << c.nom;
        EXPECT_EQ(l.forme, c.forme) << c.nom;
        EXPECT_EQ(l.envoisEmail, c.envoisEmail) << c.nom;
        EXPECT_EQ(l.redigeeParIA, c.redigeeParIA) << c.nom;
        EXPECT_EQ(l.dernierEnvoiAt.has_value(), c.dernierEnvoi) << c.nom;
        // The count decides, not the date: the row "horodatage" has a last sending date but no
        // e-mail counted, and is not held as sent.
        EXPECT_EQ(l.estEnvoyee(), c.envoisEmail > 0) << c.nom;
    }
    // Neither the number 12 nor, inside a recipient, the boolean `true` is converted to text; the
    // nested case shows that the error reaches the caller.
    EXPECT_THROW(Lettre::fromMap({}, {{"objet", 12}}), zerya::models::FormatError);
    EXPECT_THROW(Lettre::fromMap({}, {{"destinataires", QVariantList{QVariantMap{{"nom", true}}}}}),
                 zerya::models::FormatError);
}

// Channels with a zero count are left out of the sentence. With nothing sent and no reason, the
// people without a channel are not mentioned either: {0, 0, 3} gives just "Rien n'est parti."
TEST(Lettre, SendingReportInOneSentence)
{
    // After the dash comes the count without a channel, then the reasons, parted by " ; ". Each
    // reason is trimmed and loses its own closing point before the final one is added, so " Jean :
    // refusé. " ends the sentence with one point. An ellipsis keeps exactly its three.
    const struct {
        int whatsapp, email, sansCanal;
        QStringList raisons;
        const char* attendu;
    } cases[] = {
        {0, 0, 3, {}, "Rien n'est parti."},
        {0, 0, 0, {"Awa : numéro invalide", "Jean : fenêtre fermée"},
         "Rien n'est parti : Awa : numéro invalide ; Jean : fenêtre fermée."},
        {2, 1, 1, {}, "Envoyé à 2 sur WhatsApp et 1 par e-mail — 1 sans numéro ni adresse."},
        {0, 4, 0, {}, "Envoyé à 4 par e-mail."},
        {1, 0, 2, {"Jean : refusé"}, "Envoyé à 1 sur WhatsApp — 2 sans numéro ni adresse ; Jean : refusé."},
        {3, 0, 0, {"Jean : refusé"}, "Envoyé à 3 sur WhatsApp — Jean : refusé."},
        // The server's reasons end their sentence: one point closes the summary.
        {1, 0, 0, {"Aucune boîte d'envoi n'est configurée pour l'e-mail."},
         "Envoyé à 1 sur WhatsApp — Aucune boîte d'envoi n'est configurée pour l'e-mail."},
        {0, 0, 0, {"Awa : adresse e-mail invalide (a@b).", " Jean : refusé. "},
         "Rien n'est parti : Awa : adresse e-mail invalide (a@b) ; Jean : refusé."},
        {0, 0, 0, {"En attente..."}, "Rien n'est parti : En attente..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ((RapportEnvoiLettre{c.whatsapp, c.email, c.sansCanal, c.raisons}.resume()),
                  QString::fromUtf8(c.attendu));

    // 2.7 is cut to 2, absent counts read 0, and the number 5 among the reasons becomes the text
    // "5".
    EXPECT_EQ(RapportEnvoiLettre::fromMap({{"whatsapp", 2.7}, {"raisons", QVariantList{"a", 5}}}),
              (RapportEnvoiLettre{2, 0, 0, {"a", "5"}}));
}

// Each language falls back to "fr" separately: giving "en" for the message leaves the letter in
// French. Absent template names read empty, and both the round trip through a map and a partial
// copy keep the other values.
TEST(Lettre, TemplatesDefaultToFrench)
{
    EXPECT_EQ(ModelesLettre::fromMap({}), (ModelesLettre{{}, "fr", {}, "fr"}));
    const ModelesLettre lus = ModelesLettre::fromMap({{"lettreTemplate", "doc_rh"}, {"messageTemplateLang", "en"}});
    EXPECT_EQ(lus, (ModelesLettre{"doc_rh", "fr", {}, "en"}));
    EXPECT_EQ(ModelesLettre::fromMap(lus.toMap()), lus);
    EXPECT_EQ(lus.copyWith(std::nullopt, std::nullopt, QStringLiteral("note")),
              (ModelesLettre{"doc_rh", "fr", "note", "en"}));
}

} // namespace
