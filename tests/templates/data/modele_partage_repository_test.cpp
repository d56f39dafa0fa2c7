/*
 * Covers the shared template library, from reading one entry to publishing and withdrawing it. The
 * first tests parse and preview a ModelePartage in memory; the fixture tests sign in as super
 * admin and use the modelesPartages collection of the embedded backend. There, proposer() turns a
 * WhatsApp template into an entry, fetch() returns the ordered list and retirer() deletes one.
 * put() and read() go around the repository, so entries can be malformed on purpose and results
 * checked raw.
 */
#include "templates/data/modele_partage_repository.h"

#include "common/models/record_reading.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "templates/data/template_repository.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::data;
using zerya::test::await;

namespace {

QVariantMap bodyComponent(const QString& text)
{
    return {{"type", "BODY"}, {"text", text}};
}

class SharedLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("super_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    // Uninstalls the app while the fixture's services still exist.
    void TearDown() override { cloud::resetCloudApp(); }

    // Builds a new repository at each call, so a step cannot lean on anything an earlier object
    // held; what carries over is what was stored.
    ModelePartageRepository repository() const { return ModelePartageRepository(cloud.documents()); }
    void put(const QString& id, const QVariantMap& data)
    {
        await(cloud.documents()->doc("modelesPartages/" + id).set(data));
    }
    cloud::DocumentSnapshot read(const QString& id)
    {
        return await(cloud.documents()->doc("modelesPartages/" + id).get(cloud::Source::Server));
    }

    test::CloudFixture cloud;
};

} // namespace

TEST(ModelePartage, ReadsDefaultsAndRefusesWrongKinds)
{
    // An entry with no field at all is still readable; each missing field takes its default.
    const auto empty = models::ModelePartage::fromMap("facture_dispo", {});
    EXPECT_EQ(empty.categorie, "UTILITY");
    EXPECT_EQ(empty.langue, "fr");
    EXPECT_EQ(empty.famille, "autre");
    EXPECT_EQ(empty.ordre, 0);
    EXPECT_TRUE(empty.composants.isEmpty());
    EXPECT_EQ(models::ModelePartage::fromMap("x", {{"ordre", 2.9}}).ordre, 2);

    // The last case has the right container but a text where a component map belongs, and that is
    // refused too.
    const QList<QVariantMap> wrong{
        {{"titre", 3}},
        {{"ordre", "1"}},
        {{"composants", "BODY"}},
        {{"composants", QVariantList{QVariant("BODY")}}},
    };
    for (const QVariantMap& data : wrong)
        EXPECT_THROW(models::ModelePartage::fromMap("x", data), models::FormatError);
}

TEST(ModelePartage, PreviewIsOneLineCutAfter110Characters)
{
    models::ModelePartage m;
    m.id = "relance";
    // The line break and the spaces around the text collapse, so the preview fits on one line with
    // single spaces.
    m.composants = {bodyComponent("  Bonjour {{1}},\nvotre facture est prête.\n ")};
    EXPECT_EQ(m.apercu(), "Bonjour {{1}}, votre facture est prête.");
    // The entry's id serves as the template's name. The derived template counts as approved but
    // has no id of its own.
    EXPECT_EQ(m.modele().name(), "relance");
    EXPECT_TRUE(m.modele().isApproved());
    EXPECT_FALSE(m.modele().id().has_value());

    // Emoji count as one character each.
    m.composants = {bodyComponent(QString(110, 'a'))};
    // Exactly 110 characters is the boundary: nothing is cut and no ellipsis is added.
    EXPECT_EQ(m.apercu(), QString(110, 'a'));
    // 109 letters and two emoji make 111 characters but 113 UTF-16 units, since each emoji takes
    // two. The cut keeps 109 letters and one emoji; counting units would split that emoji in half.
    m.composants = {bodyComponent(QString(109, 'a') + "👍👍")};
    EXPECT_EQ(m.apercu(), QString(109, 'a') + "👍…");
}

TEST_F(SharedLibraryTest, PublishesMergesAndWithdraws)
{
    const models::WhatsAppTemplate tpl("facture_dispo", "APPROVED", "UTILITY", "fr",
                                       {bodyComponent("Votre facture {{1}} est disponible.")}, QStringLiteral("99"));
    // The blank title falls back to the template's name, and the usage text loses its outer
    // spaces.
    await(repository().proposer(tpl, "facture", "   ", "  Après une vente ", 3));
    auto doc = read("facture_dispo");
    EXPECT_EQ(doc.get("titre"), "facture_dispo");
    EXPECT_EQ(doc.get("usage"), "Après une vente");
    EXPECT_EQ(doc.get("famille"), "facture");
    EXPECT_TRUE(doc.data.contains("majAt"));

    // Its ordre of 1 is lower than the 3 published above, so this entry is expected first.
    put("accueil", {{"titre", "Bienvenue"}, {"famille", "accueil"}, {"ordre", 1}});
    const auto entries = await(repository().fetch());
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].id, "accueil");
    EXPECT_EQ(entries[1].titre, "facture_dispo");
    EXPECT_EQ(entries[1].modele().bodyText(), "Votre facture {{1}} est disponible.");

    // Publishing again replaces the entry's fields.
    await(repository().proposer(tpl, "relance", "Facture prête", ""));
    doc = read("facture_dispo");
    EXPECT_EQ(doc.get("titre"), "Facture prête");
    // The second call gave no order, so the entry goes to 0 instead of keeping its earlier 3.
    EXPECT_EQ(doc.get("ordre"), 0);

    await(repository().retirer("facture_dispo"));
    EXPECT_FALSE(read("facture_dispo").exists);
}

TEST_F(SharedLibraryTest, AMalformedEntryFailsTheReadAndBadNamesWriteNothing)
{
    // The components are a text instead of a list. One such entry makes the whole fetch throw; it
    // is not left out of the list.
    put("a", {{"ordre", 1}, {"composants", "oops"}});
    EXPECT_THROW(await(repository().fetch()), models::FormatError);

    // The name becomes the document's id, so a slash in it would address another path. Both calls
    // must be refused before anything is written or deleted.
    const models::WhatsAppTemplate bad("../tenants", "APPROVED", "UTILITY", "fr", {});
    EXPECT_THROW(await(repository().proposer(bad, "autre", "", "")), TemplateException);
    EXPECT_THROW(await(repository().retirer("a/b")), TemplateException);
    EXPECT_TRUE(read("a").exists);
}
