/*
 * Follows digest candidates from the stored map to the screen: reading, row texts, filtering,
 * selection, then the dry-run summary and the result of a send. Readers take missing or mistyped
 * values and fall back to defaults instead of failing. Filtering yields the shown list, and the
 * select-all button works on that list against a selection of ids that can also hold hidden ones.
 * The expected French texts are compared whole, so a changed space or separator breaks a test.
 */
#include "clientbase/models/digest_candidat.h"

#include <gtest/gtest.h>

using namespace zerya::models;

namespace {

// Builds through fromMap, so the filter tests run on fields as the reader leaves them. A phone or
// e-mail left out is an empty text.
DigestCandidat dcCandidat(const char* id, const char* nom, const char* genre, const char* phone = "",
                          const char* email = "")
{
    return DigestCandidat::fromMap(
        {{"id", id}, {"nom", QString::fromUtf8(nom)}, {"genre", genre}, {"phone", phone}, {"email", email}});
}

// Reduces a list to its ids, so one comparison checks both which candidates are kept and their
// order.
QStringList dcIds(const QList<DigestCandidat>& candidats)
{
    QStringList out;
    for (const DigestCandidat& c : candidats)
        out << c.id;
    return out;
}

} // namespace

TEST(DigestCandidat, ReadsEachFieldTolerantly)
{
    const DigestCandidat vide = DigestCandidat::fromMap({});
    EXPECT_EQ(vide.id, "");
    EXPECT_EQ(vide.nom, "");
    EXPECT_TRUE(vide.whatsappPossible); // absent: allowed
    EXPECT_FALSE(vide.dejaVu || vide.dejaWa || vide.dejaMail);
    EXPECT_EQ(vide.nbExtras, 0);
    EXPECT_FALSE(vide.emailPossible());

    // Each value here is of an awkward kind: a number as id, a null name, a real as phone, and
    // flags given as text or number.
    const DigestCandidat c = DigestCandidat::fromMap({{"id", 42},
                                                      {"nom", QVariant()},
                                                      {"phone", 243990000001.0},
                                                      {"email", "awa.sarl"},
                                                      {"genre", "silence"},
                                                      {"corps", "Bonjour"},
                                                      {"dejaVu", "true"},
                                                      {"dejaWa", 1},
                                                      {"dejaMail", true},
                                                      {"whatsappPossible", false},
                                                      {"extras", QVariantList{"a", QVariantMap{}, 3}}});
    EXPECT_EQ(c.id, "42");
    EXPECT_EQ(c.nom, "");
    EXPECT_EQ(c.phone, "243990000001"); // all the digits, no exponent
    // "awa.sarl" is kept as the e-mail but has no @, so it cannot be written to.
    EXPECT_FALSE(c.emailPossible());
    // The flags need a real boolean: the text "true" and the number 1 both leave them off.
    EXPECT_FALSE(c.dejaVu);
    EXPECT_FALSE(c.dejaWa);
    EXPECT_TRUE(c.dejaMail);
    EXPECT_FALSE(c.whatsappPossible);
    // Extras are counted by list length whatever the entries are, so a text, an empty map and a 3
    // make three.
    EXPECT_EQ(c.nbExtras, 3);
    // This flag is on by default and a real false turns it off; the text "false" leaves it on.
    EXPECT_EQ(DigestCandidat::fromMap({{"whatsappPossible", "false"}, {"extras", "2"}}).whatsappPossible, true);
    EXPECT_EQ(DigestCandidat::fromMap({{"extras", "2"}}).nbExtras, 0);
}

TEST(DigestCandidat, TheRowTextsFollowWhatWasAlreadySent)
{
    struct Case {
        bool wa, mail, vu;
        const char* statut;
    };
    // A known channel wins over dejaVu: the vague "already sent today" text appears when neither
    // the WhatsApp nor the e-mail flag is set.
    const Case cases[] = {
        {true, true, false, "Envoyé par WhatsApp et par e-mail"},
        {true, false, true, "Envoyé par WhatsApp"},
        {false, true, true, "Envoyé par e-mail"},
        {false, false, true, "Déjà envoyé aujourd’hui"},
        {false, false, false, ""},
    };
    for (const Case& k : cases) {
        DigestCandidat c;
        c.dejaWa = k.wa;
        c.dejaMail = k.mail;
        c.dejaVu = k.vu;
        EXPECT_EQ(statutCandidat(c), QString::fromUtf8(k.statut));
    }

    DigestCandidat c = DigestCandidat::fromMap({{"phone", "243990000001"},
                                                {"email", "awa@sarl.cd"},
                                                {"whatsappPossible", false},
                                                {"extras", QVariantList{1, 2}},
                                                {"dejaVu", true}});
    // The parts come in a fixed order with the status last. The "numéro invalide" part comes from
    // whatsappPossible being false, not from the digits, which are well formed here.
    EXPECT_EQ(detailsCandidat(c),
              "+243990000001 · awa@sarl.cd · numéro invalide · +2 autre(s) numéro(s) · Déjà envoyé aujourd’hui");
    // An address without @ is still shown, and the empty parts leave no stray separator.
    EXPECT_EQ(detailsCandidat(DigestCandidat::fromMap({{"email", "sans-arobase"}})), "sans-arobase");
    EXPECT_EQ(libelleGenre("silence"), "🟠 Silencieux");
    EXPECT_EQ(libelleGenre("jalon"), "🎉 Jalon");
    EXPECT_EQ(libelleGenre("jour"), "🟢 Journée");
    // An unknown kind takes the label of the day kind, yet the filter does not put it under
    // "jour": candidate 4 below is of kind "relais" and shows when no kind is chosen.
    EXPECT_EQ(libelleGenre("autre"), "🟢 Journée");
}

TEST(DigestCandidat, KindAndQueryFilterInListOrder)
{
    const QList<DigestCandidat> tous{dcCandidat("1", "Awa Sarl", "jour", "243990000001"),
                                     dcCandidat("2", "Ben Kaba", "silence", "243810000002", "ben@kaba.cd"),
                                     dcCandidat("3", "Électro Ben", "jalon"), dcCandidat("4", "Chloé", "relais")};
    EXPECT_EQ(dcIds(filtrerCandidats(tous, "", "")), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(dcIds(filtrerCandidats(tous, "silence", "")), (QStringList{"2"}));
    // A kind outside the three shows only under "Tous".
    for (const char* genre : {"jour", "silence", "jalon"})
        EXPECT_FALSE(dcIds(filtrerCandidats(tous, genre, "")).contains("4"));
    // The search ignores case and looks inside the text: "ben" finds "Ben Kaba" and also "Électro
    // Ben".
    EXPECT_EQ(dcIds(filtrerCandidats(tous, "", "ben")), (QStringList{"2", "3"}));
    // Digits are looked up inside the phone: "0002" is the end of 243810000002.
    EXPECT_EQ(dcIds(filtrerCandidats(tous, "", "0002")), (QStringList{"2"}));
    EXPECT_EQ(dcIds(filtrerCandidats(tous, "", "électro")), (QStringList{"3"}));
    EXPECT_EQ(dcIds(filtrerCandidats(tous, "", "electro")), QStringList()); // no accent folding
    // Kind and query must both match. Candidate 1 has the right kind but no "ben", while 2 and 3
    // have "ben" but another kind.
    EXPECT_EQ(dcIds(filtrerCandidats(tous, "jour", "ben")), QStringList());
}

TEST(DigestCandidat, AllAndNoneActOnTheShownCandidatesOnly)
{
    const QList<DigestCandidat> montres{dcCandidat("2", "Ben", "silence"), dcCandidat("5", "Dina", "silence")};
    // "9" is hidden by the filter: it stays whatever the button does.
    QStringList selection{"9", "5"};
    // "5" is selected but "2" is not, and one shown candidate left out is enough for a no.
    EXPECT_FALSE(tousSelectionnes(montres, selection));
    selection = basculerTout(montres, selection); // "Tout"
    // Missing ids are appended after the existing ones, and "5", already there, is not added
    // twice.
    EXPECT_EQ(selection, (QStringList{"9", "5", "2"}));
    EXPECT_TRUE(tousSelectionnes(montres, selection));
    selection = basculerTout(montres, selection); // "Aucun"
    // Since everything shown was selected, the same call now removes "5" and "2" and leaves the
    // hidden "9".
    EXPECT_EQ(selection, QStringList{"9"});
    // An empty list is never "all selected".
    EXPECT_FALSE(tousSelectionnes({}, selection));
    EXPECT_EQ(basculerTout({}, selection), QStringList{"9"});
}

TEST(DigestCandidat, DryRunSummaryAndSendTexts)
{
    EXPECT_EQ(EssaiDigest::fromMap({}).resume(),
              "0 message(s) partiraient ce soir.\n"
              "  · 0 résumés de journée\n"
              "  · 0 mains tendues aux silencieux\n"
              "  · 0 félicitations\n"
              "  · 0 vers les autres numéros des clients\n"
              "\n"
              "Écartés : 0 sans activité, 0 désabonnés, 0 sans données Dosra, 0 numéros invalides.");
    // The total is cut to a whole number, 12.7 to 12, but the detailed counts are printed as
    // stored: 9.0 reads "9" and 2.5 stays "2.5".
    const EssaiDigest e = EssaiDigest::fromMap(
        {{"envoyes", 12.7},
         {"compte", QVariantMap{{"jour", 9.0}, {"silence", 2}, {"jalon", 1}, {"relais", 0}}},
         {"ecartes", QVariantMap{{"rien", 30}, {"optOut", 4}, {"sansDonnee", 2.5}, {"injoignable", 1}}}});
    EXPECT_EQ(e.envoyes, 12);
    EXPECT_EQ(e.resume(),
              "12 message(s) partiraient ce soir.\n"
              "  · 9 résumés de journée\n"
              "  · 2 mains tendues aux silencieux\n"
              "  · 1 félicitations\n"
              "  · 0 vers les autres numéros des clients\n"
              "\n"
              "Écartés : 30 sans activité, 4 désabonnés, 2.5 sans données Dosra, 1 numéros invalides.");
    // A breakdown of the wrong kind becomes an empty map, so the summary can still be written with
    // zeros.
    EXPECT_EQ(EssaiDigest::fromMap({{"compte", "pas une carte"}}).compte, QVariantMap());

    // The failure part appears when there are failures; the e-mail count is written even at zero.
    EXPECT_EQ(texteEnvoiDigest(3, 1, 0), "3 WhatsApp, 1 e-mail.");
    EXPECT_EQ(texteEnvoiDigest(3, 0, 2), "3 WhatsApp, 0 e-mail — 2 échec(s), voir le journal.");
    // Failures arrive as a list and are kept as its length.
    EXPECT_EQ(EnvoiDigest::fromMap({{"whatsapp", 2}, {"echecs", QVariantList{"x", "y"}}}).echecs, 2);
    EXPECT_EQ(EnvoiDigest::fromMap({}).email, 0);
    EXPECT_EQ(phraseCanal("email"), "par e-mail");
    EXPECT_EQ(phraseCanal("les_deux"), "par WhatsApp ET par e-mail");
    EXPECT_EQ(phraseCanal("whatsapp"), "par WhatsApp");

    // Entries that are not maps are skipped and the others keep their order. The age 17.9 is cut
    // to 17, and a missing age stays absent, so it can be told apart from an age of zero.
    const ListeDigest l = ListeDigest::fromMap({{"candidats", QVariantList{QVariantMap{{"id", "a"}}, "texte", 3,
                                                                           QVariantMap{{"id", "b"}}}},
                                                {"instantaneAge", 17.9}});
    EXPECT_EQ(dcIds(l.candidats), (QStringList{"a", "b"}));
    EXPECT_EQ(l.instantaneAge, std::optional<qint64>(17));
    EXPECT_FALSE(ListeDigest::fromMap({}).instantaneAge.has_value());
    EXPECT_TRUE(ListeDigest::fromMap({}).candidats.isEmpty());
}
