/*
 * Checks how a job post is read from a stored document, written back and copied. Reading tolerates
 * absent or mistyped values, and writing produces a map that reads back to an equal post once the
 * identifier is supplied separately. Whole posts are compared, so a field changed by mistake fails
 * the test as well.
 */
#include "hr/models/poste.h"
#include "tests/hr/posts/postes_printers.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace zerya::models;

TEST(Poste, ReadsItsDocumentAndWritesOnlyItsFourFields)
{
    const Poste lu = Poste::fromMap(
        "p1", {{"titre", "Caissier"}, {"description", "Tient la caisse"}, {"fiche", "MISSION\n- Encaisser"},
               {"actif", false}, {"createdAt", QDateTime::fromSecsSinceEpoch(1700000000)}});
    Poste attendu;
    attendu.id = QStringLiteral("p1");
    attendu.titre = QStringLiteral("Caissier");
    attendu.description = QStringLiteral("Tient la caisse");
    attendu.fiche = QStringLiteral("MISSION\n- Encaisser");
    attendu.actif = false;
    EXPECT_EQ(lu, attendu);

    // Saved by merge: neither the identifier nor the creation time is written.
    const QVariantMap ecrit = lu.toMap();
    // The keys come out sorted because the document is a QVariantMap.
    EXPECT_EQ(ecrit.keys(), QStringList({"actif", "description", "fiche", "titre"}));
    EXPECT_EQ(Poste::fromMap(lu.id, ecrit), lu);

    // Texts missing or of another type read empty.
    Poste vide;
    vide.id = QStringLiteral("p2");
    EXPECT_EQ(Poste::fromMap("p2", {}), vide);
    EXPECT_EQ(Poste::fromMap("p2", {{"titre", 12}, {"description", QVariant()}, {"fiche", QVariantList{"a"}}}), vide);
}

TEST(Poste, IsOpenUnlessStoredFalse)
{
    // A stored boolean false is the one value here that closes a post. Null, 0 and the text
    // "false" leave it open, although QVariant's `toBool` would turn all three into false; the
    // type has to be checked before the value.
    const struct {
        const char* cas;
        QVariantMap data;
        bool actif;
    } cas[] = {
        {"missing", {}, true},
        {"false", {{"actif", false}}, false},
        {"true", {{"actif", true}}, true},
        {"null", {{"actif", QVariant()}}, true},
        {"the text false", {{"actif", "false"}}, true},
        {"zero", {{"actif", 0}}, true},
    };
    for (const auto& c : cas)
        EXPECT_EQ(Poste::fromMap("p", c.data).actif, c.actif) << c.cas;
}

TEST(Poste, StartsEmptyAndOpenAndKeepsItsIdentifierWhenCopied)
{
    const Poste nouveau;
    EXPECT_TRUE(nouveau.id.isEmpty() && nouveau.titre.isEmpty() && nouveau.description.isEmpty()
                && nouveau.fiche.isEmpty());
    EXPECT_TRUE(nouveau.actif);

    Poste poste;
    poste.id = QStringLiteral("p1");
    poste.titre = QStringLiteral("Caissier");
    poste.description = QStringLiteral("Tient la caisse");
    poste.fiche = QStringLiteral("MISSION");

    Poste attendu = poste;
    attendu.titre = QStringLiteral("Caissière");
    attendu.description = QStringLiteral("Encaisse");
    attendu.fiche = QStringLiteral("PROFIL");
    attendu.actif = false;
    // `copyWith` takes no identifier, so the copy must keep "p1" from the original.
    EXPECT_EQ(poste.copyWith("Caissière", "Encaisse", "PROFIL", false), attendu);

    Poste ferme = poste;
    ferme.actif = false;
    // `std::nullopt` means "keep the value", which is different from passing false: the texts stay
    // and the post closes.
    EXPECT_EQ(poste.copyWith(std::nullopt, std::nullopt, std::nullopt, false), ferme);
}
