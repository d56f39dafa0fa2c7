/*
 * Covers the extra digest numbers of a client, from typed text to the list that is stored again.
 * numeroDigest reduces an entry to digits or to an empty text, and joliNumero formats digits for
 * display. NumerosDigest reads a conversation, then takes additions and removals; an addition
 * returns an empty text on success and the message to show otherwise. Stored rows are read more
 * leniently than new ones are accepted.
 */
#include "clientbase/models/digest_numeros.h"

#include <gtest/gtest.h>

using namespace zerya::models;

TEST(DigestNumeros, NumeroKeepsNineToFifteenDigits)
{
    struct Case {
        const char* saisie;
        const char* chiffres;
    };
    // The length is counted after the separators are dropped: "+243 99 000 0001" has 12 digits and
    // passes. Outside 9 to 15 the result is empty, which callers can read as invalid.
    const Case cases[] = {
        {"", ""},
        {"24399000", ""},               // 8
        {"243990000", "243990000"},     // 9
        {"+243 99 000 0001", "243990000001"},
        {"(+243) 99-000-0001", "243990000001"},
        {"243990000001234", "243990000001234"}, // 15
        {"2439900000012345", ""},       // 16
        {"٢٤٣٩٩٠٠٠٠٠٠١", ""},           // digits, but not ASCII ones
    };
    for (const Case& c : cases)
        EXPECT_EQ(numeroDigest(QString::fromUtf8(c.saisie)), QString::fromUtf8(c.chiffres)) << c.saisie;
}

TEST(DigestNumeros, JoliGroupsByThreeFromTheRight)
{
    struct Case {
        const char* chiffres;
        const char* joli;
    };
    // Grouping starts at the right, so the remainder leads: ten digits split as 1+3+3+3. Eight
    // digits are too short and come back unchanged, without a +.
    const Case cases[] = {
        {"12345678", "12345678"},
        {"243990000", "+243 990 000"},
        {"2439900001", "+2 439 900 001"},
        {"24399000012", "+24 399 000 012"},
        {"243990000001", "+243 990 000 001"},
        {"243990000001234", "+243 990 000 001 234"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joliNumero(QString::fromLatin1(c.chiffres)), QString::fromLatin1(c.joli));
}

TEST(DigestNumeros, ReadsTheStoredRowsAndTheMainNumber)
{
    const QVariantMap conversation{
        {"phone", "+243 99 000 0001"},
        {"digestExtra", QVariantList{QVariantMap{{"phone", "+243 99 000 0002"}, {"nom", " Comptable "}},
                                     QVariantMap{{"phone", "24399000"}},         // 8 digits
                                     QVariantMap{{"phone", "2439900000012345"}}, // 16 digits
                                     QStringLiteral("243990000003"), QVariantMap{{"nom", "Sans numéro"}},
                                     QVariantMap{{"phone", 243990000004.0}, {"nom", 7}},
                                     QVariantMap{{"phone", "243990000002"}},   // a repeat stays
                                     QVariantMap{{"phone", "243990000001"}}}}}; // so does the main number
    const NumerosDigest n = NumerosDigest::depuis(conversation, "c1");
    EXPECT_EQ(n.principal, "243990000001");
    // Four of the eight stored entries remain. Repeats and the main number are kept on reading,
    // although ajouter would refuse both.
    EXPECT_EQ(n.lignes, (QList<LigneDigest>{{"243990000002", "Comptable"},
                                            {"243990000004", "7"},
                                            {"243990000002", ""},
                                            {"243990000001", ""}}));

    // Without a valid phone, the identifier; without either, none.
    EXPECT_EQ(NumerosDigest::depuis({{"phone", "123"}}, "243810000009").principal, "243810000009");
    EXPECT_EQ(NumerosDigest::depuis({}, "243810000009").principal, "243810000009");
    // The identifier stands in for the phone when it is itself a valid number; "c1" is not, so the
    // main number stays empty.
    EXPECT_EQ(NumerosDigest::depuis({{"phone", "123"}}, "c1").principal, "");
    EXPECT_TRUE(NumerosDigest::depuis({{"digestExtra", "243990000002"}}, "c1").lignes.isEmpty());
}

TEST(DigestNumeros, AddingChecksInOrderAndLeavesTheListAsItWas)
{
    NumerosDigest n;
    n.principal = "243990000001";
    EXPECT_EQ(n.ajouter("+243 99", "Gérant"),
              "Numéro incomplet. Écrivez-le en entier, indicatif compris : +243 990 000 001");
    // The comparison is on digits, so the spaces and the + do not hide a match with the main
    // number.
    EXPECT_EQ(n.ajouter("+243 990 000 001", ""),
              "C'est déjà le numéro principal du client : il reçoit le résumé sans qu'on ait à l'ajouter.");
    EXPECT_EQ(n.ajouter("+243 990 000 002", "   "), "");
    // A name made of spaces is stored empty, and the phone is stored as bare digits.
    EXPECT_EQ(n.lignes, (QList<LigneDigest>{{"243990000002", ""}}));
    EXPECT_EQ(n.ajouter("243990000002", "Autre"), "Ce numéro est déjà dans la liste.");
    // Adds nine numbers, 243990000003 to 243990000011, the counter being padded to two digits.
    // With the one added above, the list reaches its limit of ten.
    for (int i = 3; i <= 11; ++i)
        EXPECT_EQ(n.ajouter(QStringLiteral("2439900000%1").arg(i, 2, 10, QLatin1Char('0')), " Associé "), "");
    ASSERT_EQ(n.lignes.size(), kNumerosDigestMax);
    EXPECT_EQ(n.lignes.last(), (LigneDigest{"243990000011", "Associé"}));
    EXPECT_EQ(n.ajouter("243990000012", ""),
              "10 numéros au maximum par client. Retirez-en un pour en ajouter un autre.");
    // The rule of the repeat wins over the count.
    EXPECT_EQ(n.ajouter("243990000005", ""), "Ce numéro est déjà dans la liste.");
    n.retirer(0);
    // An index past the end is ignored, so nine rows remain after the two calls.
    n.retirer(42);
    EXPECT_EQ(n.lignes.size(), 9);
    EXPECT_EQ(n.lignes.first().chiffres, "243990000003");
    EXPECT_EQ(n.ajouter("243990000012", ""), "");
    // The rows go back out as maps with the keys phone and nom, the same shape that depuis reads.
    EXPECT_EQ(n.numeros().first(), (QVariant(QVariantMap{{"phone", "243990000003"}, {"nom", "Associé"}})));
    EXPECT_EQ(n.numeros().size(), 10);

    // With no main number, any valid number joins.
    NumerosDigest sans;
    // An empty main number must not block an addition or be taken for a match.
    EXPECT_EQ(sans.ajouter("243990000001", ""), "");
}
