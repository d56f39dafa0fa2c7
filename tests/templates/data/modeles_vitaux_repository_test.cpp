/*
 * Tests how the vital templates' names and languages are read from and written to a workspace's
 * automation documents. Each line of the models table names its document and keys; lire() gathers
 * the lines asked for and ecrire() saves one. The tests seed documents with put(), and compare
 * either the returned declarations or the raw documents from stored(). Reading tolerates missing,
 * null and refused documents, while a refused write is reported to the caller.
 */
#include "templates/data/modeles_vitaux_repository.h"

#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::DeclarationModele;
using data::ModelesVitauxRepository;
using models::ModeleVital;
using test::await;

namespace {

class ModelesVitauxRepositoryTest : public ::testing::Test {
protected:
    // Keeps the signed-in user so that a second device can later sign in to the same account.
    ModelesVitauxRepositoryTest() { user = cloud.signInAs(QStringLiteral("tenant_admin")); }

    void put(const QString& document, const QVariantMap& data)
    {
        await(cloud.documents()->doc("tenants/t1/" + document).set(data));
    }
    QVariantMap stored(const QString& document)
    {
        return await(cloud.documents()->doc("tenants/t1/" + document).get(cloud::Source::Server)).data;
    }
    // Finds a line of the shared table by its key; an unknown key gives a default-constructed
    // line, not a failure.
    static ModeleVital ligne(const QString& cle)
    {
        for (const ModeleVital& l : models::modelesVitaux())
            if (l.cle == cle)
                return l;
        return {};
    }

    test::CloudFixture cloud;
    test::TestUser user;
    ModelesVitauxRepository repo{QStringLiteral("t1"), cloud.documents()};
};

TEST_F(ModelesVitauxRepositoryTest, ReadsEachLineFromItsDocument)
{
    // One document serves several lines. The order form has its own language, the proforma has
    // none and must read as "fr", and the unrelated key is ignored.
    put("automations/commerce", {{"bonCommandeTemplate", "bc_fournisseur"},
                                 {"bonCommandeTemplateLang", "en"},
                                 {"proformaTemplate", "proforma_v2"},
                                 {"autreCle", 1}});
    // Explicit nulls must read exactly like absent keys: no template and "fr".
    put("automations/lettres", {{"lettreTemplate", QVariant()}, {"lettreTemplateLang", QVariant()}});
    put("automations/digest", {{"dailyTemplate", "resume_perso"}});
    // automations/invoice is missing; automations/rh, written elsewhere, cannot be read here.
    const auto other = cloud.addDevice();
    // Another device writes this document, so the first one has no cached copy to answer from once
    // the server refuses. The refusal names a single path, and the other documents still answer.
    other->signIn(user);
    await(other->documents->doc("tenants/t1/automations/rh").set({{"extraitTemplate", "extrait"}}));
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/automations/rh"));

    // The refused document must not fail the whole read: its line, extrait_procedure, comes back
    // blank like one that was never set.
    const auto lues = await(repo.lire(models::modelesVitauxPour(true, {"achats"})));
    const struct {
        const char* cle;
        DeclarationModele attendue;
    } cases[] = {
        {"recu", {"fr", ""}},
        {"bon_commande", {"en", "bc_fournisseur"}},
        {"proforma", {"fr", "proforma_v2"}},
        {"lettre", {"fr", ""}},
        {"extrait_procedure", {"fr", ""}},
        {"resume_soir", {"fr", "resume_perso"}},
        {"silence", {"fr", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lues.value(c.cle), c.attendue) << c.cle;
    // value() returns a default for a missing key, so the cases above could hide an absent line;
    // the size shows that all eleven are present.
    EXPECT_EQ(lues.size(), 11);
}

TEST_F(ModelesVitauxRepositoryTest, WritesMergeOnlyTheLinesKeys)
{
    put("automations/commerce", {{"bonCommandeTemplate", "bc_fournisseur"}, {"marge", 12}});
    // Both arguments are trimmed before they are stored. The comparison covers the whole document,
    // so the order form's template and the unrelated marge must survive the merge.
    await(repo.ecrire(ligne("proforma"), "  proforma_v2 ", " en "));
    EXPECT_EQ(stored("automations/commerce"),
              (QVariantMap{{"bonCommandeTemplate", "bc_fournisseur"},
                           {"marge", 12},
                           {"proformaTemplate", "proforma_v2"},
                           {"proformaTemplateLang", "en"}}));

    // No language key for a line that stores none; a blank language is "fr".
    await(repo.ecrire(ligne("silence"), "dosra_calme", "en"));
    EXPECT_EQ(stored("automations/digest"), (QVariantMap{{"silentTemplate", "dosra_calme"}}));
    // An empty template is written as an empty string under its key.
    await(repo.ecrire(ligne("proforma"), "", ""));
    EXPECT_EQ(stored("automations/commerce").value("proformaTemplate"), "");
    EXPECT_EQ(stored("automations/commerce").value("proformaTemplateLang"), "fr");

    // This refusal names no path. Unlike a refused read, a failed write must reach the caller, who
    // would otherwise believe it was saved.
    cloud.faults()->refuse(QStringLiteral("permission-denied"));
    EXPECT_ANY_THROW(await(repo.ecrire(ligne("recu"), "recu", "fr")));
}

} // namespace
