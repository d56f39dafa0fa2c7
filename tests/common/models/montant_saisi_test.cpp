/*
 * Pins how typed amounts are read: lireMontantSaisi gives a value, a French error text or the
 * empty state, and montantOuZero turns a refused text into 0. The first two tests use the default
 * rules, and the last changes one field of ReglesMontant at a time. Error texts are compared in
 * full, so a changed wording fails here.
 */
#include "common/models/montant_saisi.h"

#include <gtest/gtest.h>

#include <optional>

using namespace zerya::models;

namespace {

// Shared by the rows whose text has no readable shape; refusals about sign, size, decimals or
// ambiguity have their own texts.
const QString kMsInvalide = QStringLiteral("Montant invalide : écrivez des chiffres, par exemple 1 500 ou 12,50.");

} // namespace

// What a person types, and what every field reads from it: a value, or a
// French reason (nullopt value).
TEST(MontantSaisi, OneRuleForEveryField)
{
    // The default limits show in the rows: 2 decimals, and 1e12 included, since 1000000000000
    // passes and one cent more is refused. "1,000" could mean 1 or 1000, but "0,125" and
    // "1234.567" cannot be grouped thousands, so they only have too many decimals.
    const struct {
        const char* texte;
        std::optional<double> valeur;
        QString erreur = {};
    } cases[] = {
        {"1500", 1500},
        {"1 500", 1500},
        {"1\u00A0500", 1500},           // no-break space
        {"1\u202F500\u202F000", 1500000}, // narrow no-break space, as French formats write
        {" 12,50 ", 12.5},
        {"12.5", 12.5},
        {"0,75", 0.75},
        {",5", 0.5},
        {"12,", 12},
        {"1 234,56", 1234.56},
        {"0", 0},
        {"-0", 0},
        {"1234,5", 1234.5},
        {"1000000000000", 1e12},
        // One separator and three digits: ambiguous, whichever the separator.
        {"1,000", std::nullopt,
         QStringLiteral("Montant ambigu : « 1,000 ». Pour un nombre entier, écrivez 1000 ou 1 000 ; pour des "
                        "décimales, pas plus de 2 chiffres après la virgule.")},
        {"1.000", std::nullopt,
         QStringLiteral("Montant ambigu : « 1.000 ». Pour un nombre entier, écrivez 1000 ou 1 000 ; pour des "
                        "décimales, pas plus de 2 chiffres après la virgule.")},
        {"0,125", std::nullopt, QStringLiteral("Trop de décimales : 2 au plus.")},
        {"1234.567", std::nullopt, QStringLiteral("Trop de décimales : 2 au plus.")},
        {"3,141592653589793", std::nullopt, QStringLiteral("Trop de décimales : 2 au plus.")},
        {"1000000000000,01", std::nullopt, QStringLiteral("Montant trop grand : 1\u202F000\u202F000\u202F000\u202F000 au plus.")},
        {"1e308", std::nullopt, kMsInvalide},
        {"99999999999999999999999999999999999999999999999999", std::nullopt,
         QStringLiteral("Montant trop grand : 1\u202F000\u202F000\u202F000\u202F000 au plus.")},
        {"-5", std::nullopt, QStringLiteral("Le montant ne peut pas être négatif.")},
        {"inf", std::nullopt, kMsInvalide},
        {"-inf", std::nullopt, kMsInvalide},
        {"nan", std::nullopt, kMsInvalide},
        {"0x10", std::nullopt, kMsInvalide},
        {"+5", std::nullopt, kMsInvalide},
        {"1.500.000", std::nullopt, kMsInvalide}, // points never group thousands
        {"1,500,000", std::nullopt, kMsInvalide},
        {"1.234,56", std::nullopt, kMsInvalide},
        {"12 34", std::nullopt, kMsInvalide},
        {"1234 567", std::nullopt, kMsInvalide},
        {"1  500", std::nullopt, kMsInvalide},
        {"1 500 FC", std::nullopt, kMsInvalide},
        {"12abc", std::nullopt, kMsInvalide},
        {"\u0661\u0662", std::nullopt, kMsInvalide}, // digits of another script
        {"-", std::nullopt, kMsInvalide},
        {",", std::nullopt, kMsInvalide},
    };
    for (const auto& c : cases) {
        // Names the row in a failure, as most expectations below do not print the typed text.
        SCOPED_TRACE(c.texte);
        const MontantSaisi lu = lireMontantSaisi(QString::fromUtf8(c.texte));
        if (c.valeur) {
            EXPECT_TRUE(lu.ok()) << lu.erreur.toStdString();
            EXPECT_DOUBLE_EQ(lu.valeur, *c.valeur);
        } else {
            EXPECT_EQ(lu.erreur, c.erreur);
            // A refused text must leave 0 and no partly read number, for callers that use valeur
            // without looking at ok().
            EXPECT_EQ(lu.valeur, 0);
        }
        EXPECT_FALSE(lu.vide);
    }
}

TEST(MontantSaisi, EmptyIsNeitherAValueNorAnError)
{
    // ok() is true here as well, so only vide tells a blank field from a typed 0.
    for (const char* texte : {"", "   ", "\u00A0"}) {
        const MontantSaisi lu = lireMontantSaisi(QString::fromUtf8(texte));
        EXPECT_TRUE(lu.vide) << texte;
        EXPECT_TRUE(lu.ok()) << texte;
        EXPECT_EQ(lu.valeur, 0) << texte;
    }
}

TEST(MontantSaisi, RulesSetDecimalsRangeAndSign)
{
    ReglesMontant taux;
    taux.decimales = 6;
    EXPECT_DOUBLE_EQ(lireMontantSaisi(u"0,000357", taux).valeur, 0.000357);
    // Six decimals are allowed, yet one separator and three digits can still mean 2.85 or 2850.
    EXPECT_FALSE(lireMontantSaisi(u"2,850", taux).ok()); // still ambiguous
    ReglesMontant pourcentage;
    pourcentage.maximum = 100;
    EXPECT_EQ(lireMontantSaisi(u"101", pourcentage).erreur, QStringLiteral("Montant trop grand : 100 au plus."));
    ReglesMontant entier;
    entier.decimales = 0;
    // With no decimals allowed, the message asks for a whole number and gives no count of
    // decimals.
    EXPECT_EQ(lireMontantSaisi(u"2,5", entier).erreur, QStringLiteral("Montant invalide : écrivez un nombre entier."));
    ReglesMontant signe;
    signe.negatif = true;
    EXPECT_DOUBLE_EQ(lireMontantSaisi(u"-1 250,5", signe).valeur, -1250.5);
    // This reader cannot report a refusal: its 0 stands for a bad text as well as for a typed
    // zero.
    EXPECT_EQ(montantOuZero(u"inf"), 0);
    EXPECT_DOUBLE_EQ(montantOuZero(u"7,5"), 7.5);
}
