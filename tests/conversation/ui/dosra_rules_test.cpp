/*
 * Checks the rules behind the Dosra screens as plain functions, with no widget, server or clock:
 * subscription end dates, amounts and months as typed, field errors, list choices and generated
 * passwords. Most tests run a table of inputs beside their expected results. Whatever could vary
 * between runs, such as today's date or the random source, can be passed in by the caller.
 */
#include "conversation/ui/dosra_rules.h"

#include "common/models/montant_saisi.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSet>

using namespace zerya::ui;

TEST(DosraRules, NouvelleFinFromTheLaterOfTheCurrentEndAndToday)
{
    // Passed in rather than read from the clock, so the expected dates hold on whatever day the
    // test runs.
    const QDate today(2026, 12, 17);
    struct Case {
        const char* fin;
        int mois;
        QDate today;
        const char* expected;
    };
    // The months are added in one go to the later of the two dates. From 2027-01-31, 13 months
    // lead to February 2028 and the day is clamped once, to 29; going month by month would pass
    // through 28 February 2027 and end on the 28th. Zero or negative months give a dash.
    const Case cases[] = {
        {"2027-03-10", 3, today, "2027-06-10"},          // end in the future: extended from it
        {"2026-12-17", 1, today, "2027-01-17"},          // ending today counts as not before today
        {"2026-05-01", 2, today, "2027-02-17"},          // end passed: from today
        {"bientôt", 1, today, "2027-01-17"},             // unreadable: from today
        {"", 12, today, "2027-12-17"},                   // never subscribed
        {"2027-01-31", 1, today, "2027-02-28"},          // clamped to February's last day
        {"2028-01-31", 1, today, "2028-02-29"},          // leap year
        {"2027-08-31", 1, today, "2027-09-30"},          // 30-day month
        {"2027-01-31", 13, today, "2028-02-29"},         // over a year boundary
        {"2027-08-31T10:00:00", 1, today, "2027-09-30"}, // a date and time reads as its date
        {"", 1, QDate(2026, 1, 31), "2026-02-28"},       // today at a month's end
        {"2027-03-10", 0, today, "—"},
        {"2027-03-10", -2, today, "—"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dosra::nouvelleFin(QString::fromUtf8(c.fin), c.mois, c.today), QString::fromUtf8(c.expected))
            << c.fin << " + " << c.mois;
}

// The sheet starts from the client's monthly amount as a field shows it,
// read back as the same amount by the field's own reading.
TEST(DosraRules, MonthlyAmountShownThenReadBack)
{
    // The value read back has its own column because display rounds to two decimals: 1234.567
    // shows as "1 234,57" and returns as 1234.57. The reading also has to accept the grouping
    // space and the comma.
    const struct {
        double amount;
        const char* text;
        double read;
    } cases[] = {
        {12, "12", 12}, {0, "0", 0}, {36.0, "36", 36}, {12.5, "12,50", 12.5}, {0.1 * 3, "0,30", 0.3},
        {1234.567, "1 234,57", 1234.57},
    };
    for (const auto& c : cases) {
        const QString text = zerya::models::texteDeSaisie(c.amount);
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.amount;
        EXPECT_DOUBLE_EQ(dosra::prixMois(text), c.read) << c.amount;
    }
}

TEST(DosraRules, MonthsAndMonthlyAmountAsTyped)
{
    // Text that is not a whole number gives 0, so "1.5" is not cut down to 1. A negative number
    // passes through as it is, and nouvelleFin() answers it with a dash.
    const QList<QPair<QString, int>> mois{{" 3 ", 3}, {"0", 0}, {"-1", -1}, {"1.5", 0}, {"abc", 0}, {"", 0}};
    for (const auto& [text, expected] : mois)
        EXPECT_EQ(dosra::nbMois(text), expected) << text.toStdString();
    // Comma and point both work as the decimal mark.
    const QList<QPair<QString, double>> prix{{"12,5", 12.5}, {" 7.25 ", 7.25}, {"15", 15}, {"abc", 0}, {"", 0}};
    for (const auto& [text, expected] : prix)
        EXPECT_DOUBLE_EQ(dosra::prixMois(text), expected) << text.toStdString();
}

TEST(DosraRules, AccountFieldErrors)
{
    EXPECT_EQ(dosra::erreurRequis("   "), "Champ requis");
    EXPECT_EQ(dosra::erreurRequis(" Ben "), QString());

    EXPECT_EQ(dosra::erreurTelephone("+24 381 23"), "Numéro invalide"); // 7 digits
    EXPECT_EQ(dosra::erreurTelephone("+24 381 234"), QString());       // 8 digits
    // An empty phone is reported as invalid, not as required like the other fields.
    EXPECT_EQ(dosra::erreurTelephone(""), "Numéro invalide");

    // Spaces around an address are ignored but one inside it is refused, and the domain needs a
    // dot. The "" expected for valid ones also matches a null QString, which Qt compares as equal
    // to an empty one.
    const QList<QPair<QString, QString>> emails{
        {"  ", "Champ requis"},       {"ben@mukendi.cd", ""},           {" ben@shop.co.cd ", ""},
        {"ben@@mukendi.cd", "Email invalide"}, {"ben@a@b.cd", "Email invalide"}, {"ben.mukendi.cd", "Email invalide"},
        {"ben@mukendi", "Email invalide"},   {"ben m@shop.cd", "Email invalide"},
    };
    for (const auto& [text, expected] : emails)
        EXPECT_EQ(dosra::erreurEmail(text), expected) << text.toStdString();

    EXPECT_EQ(dosra::erreurMotDePasse("  abcde  "), QStringLiteral("6 caractères min."));
    EXPECT_EQ(dosra::erreurMotDePasse("abcdef"), QString());
}

TEST(DosraRules, SectorAndCurrencyChoices)
{
    const QStringList secteurs{"Commerce", "Santé"};
    // A client's unknown sector goes to the front, a known one is not repeated, and an empty one
    // adds nothing.
    EXPECT_EQ(dosra::secteurOptions(secteurs, "Pêche"), (QStringList{"Pêche", "Commerce", "Santé"}));
    EXPECT_EQ(dosra::secteurOptions(secteurs, "Santé"), secteurs);
    EXPECT_EQ(dosra::secteurOptions(secteurs, ""), secteurs);
    EXPECT_EQ(dosra::secteurOptions({}, ""), QStringList());

    EXPECT_EQ(dosra::deviseChoix({"CDF", "USD"}, "USD"), (QStringList{"CDF", "USD"}));
    // Unlike the sector, a missing default currency is added at the end.
    EXPECT_EQ(dosra::deviseChoix({"CDF"}, "USD"), (QStringList{"CDF", "USD"}));
    EXPECT_EQ(dosra::deviseChoix({}, "USD"), QStringList{"USD"});
}

TEST(DosraRules, PasswordsAreEightCharactersOfTheAlphabet)
{
    const QString alphabet = dosra::kPasswordAlphabet.toString();
    EXPECT_EQ(alphabet.size(), 31);
    // As many distinct characters as characters: no repeat makes one likelier than the others.
    EXPECT_EQ(QSet<QChar>(alphabet.begin(), alphabet.end()).size(), 31);
    for (QChar c : alphabet)
        EXPECT_TRUE((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) << int(c.unicode());

    // 300 passwords of 8 make 2400 draws, about 77 for each of the 31 characters, so with an even
    // draw a missing character or a repeated password is practically excluded.
    QSet<QString> seen;
    QSet<QChar> used;
    for (int i = 0; i < 300; ++i) {
        const QString password = dosra::generatePassword();
        ASSERT_EQ(password.size(), 8);
        for (QChar c : password) {
            ASSERT_TRUE(alphabet.contains(c)) << password.toStdString();
            used.insert(c);
        }
        seen.insert(password);
    }
    EXPECT_EQ(seen.size(), 300);
    EXPECT_EQ(used.size(), 31); // every character can come out
}

TEST(DosraRules, PasswordsAreDrawnFromTheGivenSource)
{
    // The same seed gives the same password: nothing else feeds the draw.
    QRandomGenerator a(42);
    QRandomGenerator b(42);
    EXPECT_EQ(dosra::generatePassword(&a), dosra::generatePassword(&b));
    QRandomGenerator c(43);
    // A fresh generator, because a and b have already moved on from their seed's first values.
    QRandomGenerator d(42);
    EXPECT_NE(dosra::generatePassword(&c), dosra::generatePassword(&d));
}
