/*
 * Checks the functions that turn WhatsApp account values into the French text and colours shown to
 * the user, and the helpers for amounts, raw reports, initials and logo types. Each test feeds
 * literal inputs straight to the functions and compares the full result, so no server, event loop
 * or shared state is involved. Most checks run over small tables whose failure message prints the
 * input, which tells the rows apart. The recurring rule is the fallback: an input outside the
 * known values gives a defined text instead of an error.
 */
#include "templates/models/whatsapp_diagnostic.h"

#include <gtest/gtest.h>

using namespace zerya::models;

namespace {

// Compared channel by channel with the returned colours, so changing a shade in the code under
// test means changing it here too. The rating and calling tests share them.
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kOrange(0xEF, 0x6C, 0x00);
const QColor kRed(0xE4, 0x32, 0x2B);
const QColor kGrey(0x9E, 0x9E, 0x9E);

} // namespace

TEST(WhatsappDiagnostic, QualityRatingsInAnyCase)
{
    // The rating is a QVariant so that the table can hold a rating that is absent altogether.
    // Absent gives "Inconnue", while an unrecognised word such as "flagged" is shown in upper
    // case; both are grey.
    const struct {
        QVariant rating;
        QColor colour;
        QString label;
    } cases[] = {
        {QStringLiteral("green"), kGreen, QStringLiteral("Élevée")},
        {QStringLiteral("HIGH"), kGreen, QStringLiteral("Élevée")},
        {QStringLiteral("Yellow"), kOrange, QStringLiteral("Moyenne")},
        {QStringLiteral("medium"), kOrange, QStringLiteral("Moyenne")},
        {QStringLiteral("RED"), kRed, QStringLiteral("Faible")},
        {QStringLiteral("low"), kRed, QStringLiteral("Faible")},
        {QVariant(), kGrey, QStringLiteral("Inconnue")},
        {QStringLiteral("flagged"), kGrey, QStringLiteral("FLAGGED")},
    };
    for (const auto& c : cases) {
        const Pastille p = qualiteMeta(c.rating);
        EXPECT_EQ(p.libelle, c.label) << c.rating.toString().toStdString();
        EXPECT_EQ(p.couleur, c.colour) << c.rating.toString().toStdString();
    }
}

TEST(WhatsappDiagnostic, MessagingTiersAndBillingCategories)
{
    // Matching ignores case, but an unknown tier keeps the case it came in: "tier_2k" is not
    // raised to "TIER_2K", unlike an unknown quality rating.
    const std::pair<QString, QString> tiers[] = {
        {QStringLiteral("TIER_50"), QStringLiteral("50 / jour")},
        {QStringLiteral("tier_1k"), QStringLiteral("1 000 / jour")},
        {QStringLiteral("TIER_100K"), QStringLiteral("100 000 / jour")},
        {QStringLiteral("TIER_UNLIMITED"), QStringLiteral("Illimité")},
        {QStringLiteral("tier_2k"), QStringLiteral("tier_2k")}, // outside the table: as received
    };
    for (const auto& [tier, label] : tiers)
        EXPECT_EQ(palierMeta(tier), label) << tier.toStdString();

    // The same fallback as the tiers: "referral_conversion" has no translation and comes back
    // unchanged.
    const std::pair<QString, QString> categories[] = {
        {QStringLiteral("marketing"), QStringLiteral("Marketing")},
        {QStringLiteral("UTILITY"), QStringLiteral("Utilitaire")},
        {QStringLiteral("Authentication"), QStringLiteral("Authentification")},
        {QStringLiteral("SERVICE"), QStringLiteral("Service (gratuit)")},
        {QStringLiteral("referral_conversion"), QStringLiteral("referral_conversion")},
    };
    for (const auto& [category, label] : categories)
        EXPECT_EQ(categorieFacturation(category), label) << category.toStdString();
}

TEST(WhatsappDiagnostic, CallingStatus)
{
    // noteStart holds just the beginning of the note, so the rest of its wording can change
    // without touching this table. The empty status must read exactly like "NOT_SET", and an
    // unknown status such as "disabled" is shown in upper case with the calls counted as off.
    const struct {
        QString status;
        QColor colour;
        QString label;
        bool enabled;
        QString noteStart;
    } cases[] = {
        {QStringLiteral("enabled"), kGreen, QStringLiteral("Activé"), true, QStringLiteral("✅ Appels activés.")},
        {QStringLiteral("NOT_SET"), kOrange, QStringLiteral("Non configuré (API disponible)"), false,
         QStringLiteral("🟠 L'API Appels")},
        {QString(), kOrange, QStringLiteral("Non configuré (API disponible)"), false, QStringLiteral("🟠 L'API Appels")},
        {QStringLiteral("disabled"), kGrey, QStringLiteral("DISABLED"), false, QStringLiteral("Appels désactivés.")},
    };
    for (const auto& c : cases) {
        const EtatAppels etat = appelsMeta(c.status);
        EXPECT_EQ(etat.libelle, c.label) << c.status.toStdString();
        EXPECT_EQ(etat.couleur, c.colour) << c.status.toStdString();
        EXPECT_EQ(etat.actif, c.enabled) << c.status.toStdString();
        // Prints the note itself, not the status, since a failed startsWith would otherwise not
        // show what was received.
        EXPECT_TRUE(etat.note.startsWith(c.noteStart)) << etat.note.toStdString();
    }
}

TEST(WhatsappDiagnostic, AmountsAndReportedValues)
{
    // Two decimals, a decimal comma and grouped thousands: 12345.678 is rounded to 12 345,68. With
    // no currency nothing follows the number, not even a space.
    EXPECT_EQ(montant(12.5, QStringLiteral("USD")), QStringLiteral("12,50 USD"));
    EXPECT_EQ(montant(12345.678, QString()), QStringLiteral("12 345,68"));
    EXPECT_EQ(montant(0, QStringLiteral("EUR")), QStringLiteral("0,00 EUR"));
    // A missing amount is a dash, whereas a real zero above is written "0,00 EUR"; the two must
    // stay distinct.
    EXPECT_EQ(montant(QVariant(), QStringLiteral("USD")), QStringLiteral("—"));

    EXPECT_EQ(valeurDiagnostic(QVariant()), QStringLiteral("—"));
    EXPECT_EQ(valeurDiagnostic(QStringLiteral("APPROVED")), QStringLiteral("APPROVED"));
    EXPECT_EQ(valeurDiagnostic(42), QStringLiteral("42"));

    // QVariantMap keeps its keys sorted, so "phone" is written before "wabaId" although it is
    // inserted second. The expected text also fixes a two-space indent and no final line break.
    const QVariantMap report{{QStringLiteral("wabaId"), QStringLiteral("123")},
                             {QStringLiteral("phone"), QVariantMap{{QStringLiteral("quality_rating"), QStringLiteral("GREEN")}}}};
    EXPECT_EQ(rapportBrut(report), QStringLiteral("{\n  \"phone\": {\n    \"quality_rating\": \"GREEN\"\n  },\n"
                                                  "  \"wabaId\": \"123\"\n}"));
}

TEST(WhatsappAccountTexts, BannerQualityCategoriesInitialsAndLogoType)
{
    // The banner accepts colour names in any case, but not the level names: "HIGH" is unknown here
    // while qualiteMeta reads it as green.
    EXPECT_EQ(qualiteBandeau(QStringLiteral("green")).libelle, QStringLiteral("Qualité verte"));
    EXPECT_EQ(qualiteBandeau(QStringLiteral("YELLOW")).libelle, QStringLiteral("Qualité jaune"));
    EXPECT_EQ(qualiteBandeau(QStringLiteral("RED")).libelle, QStringLiteral("Qualité rouge"));
    EXPECT_EQ(qualiteBandeau(QStringLiteral("HIGH")).libelle, QStringLiteral("Qualité inconnue"));

    // An assertion that stops the test, because first() on an empty list would be undefined
    // behaviour.
    ASSERT_EQ(categoriesEntreprise().size(), 19);
    EXPECT_EQ(categoriesEntreprise().first().code, QStringLiteral("UNDEFINED"));
    EXPECT_EQ(libelleCategorie(QStringLiteral("UNDEFINED")), QStringLiteral("Non définie"));
    EXPECT_EQ(libelleCategorie(QStringLiteral("PROF_SERVICES")), QStringLiteral("Services professionnels"));
    // An unknown code gives an empty label, not the code itself as the tiers do. QString compares
    // null and empty as equal, so either would pass.
    EXPECT_EQ(libelleCategorie(QStringLiteral("SPACE")), QString());
    EXPECT_EQ(libelleCategorie(QString()), QString());

    // Initials come from the first two words: "pharmacie du  centre ville" gives P and D, and the
    // doubled space does not count as a word. A single word gives one letter, and a name of blanks
    // gives "?".
    const std::pair<QString, QString> names[] = {
        {QStringLiteral("pharmacie du  centre ville"), QStringLiteral("PD")},
        {QStringLiteral("  kora "), QStringLiteral("K")},
        {QStringLiteral("   "), QStringLiteral("?")},
    };
    for (const auto& [name, initials] : names)
        EXPECT_EQ(initiales(name), initials) << name.toStdString();

    // The text after the last dot decides, in any case, so "logo.png.jpeg" is a JPEG. A name
    // without a known extension falls back to JPEG.
    const std::pair<QString, QString> files[] = {
        {QStringLiteral("logo.PNG"), QStringLiteral("image/png")},
        {QStringLiteral("logo.png.jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("photo.jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("png"), QStringLiteral("image/png")}, // no dot: the name is its own extension
        {QStringLiteral("logo"), QStringLiteral("image/jpeg")},
    };
    for (const auto& [file, type] : files)
        EXPECT_EQ(typeDuLogo(file), type) << file.toStdString();
}
