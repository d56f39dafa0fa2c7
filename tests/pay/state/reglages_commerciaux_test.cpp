/*
 * Drives the commercial pay settings object against a local document backend, from load to save. A
 * test lays documents on the server with `poser`, builds the object with `reglages`, awaits
 * `charger()` and only then looks at the state or calls `enregistrer()`, since a save without a
 * successful read writes nothing. What was saved is read back with `stocke`, straight from the
 * server, so that a device's cache cannot answer for it.
 */
#include "pay/state/reglages_commerciaux.h"

#include "base/guarded_await.h"
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_faults.h"
#include "tests/fixtures/cloud_fixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>

using namespace zerya;
using models::SchemaCommercial;
using pay::ReglagesCommerciaux;
using test::await;

namespace {

class ReglagesCommerciauxTest : public ::testing::Test {
protected:
    ReglagesCommerciauxTest()
    {
        admin = cloud.signInAs(QStringLiteral("tenant_admin"));
        agent = cloud.createUser(QStringLiteral("commercial"));
    }

    // The uid chooses the document worked on: with one, saves go to commercialSchemes/<uid>;
    // without, to the house document automations/commercial. A null store falls back to the
    // fixture's own device.
    std::unique_ptr<ReglagesCommerciaux> reglages(const QString& uid = {},
                                                  std::shared_ptr<cloud::DocumentStore> documents = nullptr)
    {
        return std::make_unique<ReglagesCommerciaux>(QStringLiteral("t1"),
                                                     documents ? std::move(documents) : cloud.documents(), uid, true);
    }
    // Laid down by the server: no device's cache has seen it.
    void poser(const QString& path, const QVariantMap& data)
    {
        const QList<cloud::Write> writes{cloud::Write{cloud::WriteKind::Merge, "tenants/t1/" + path, data}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }
    // A document that does not exist comes back as an empty map, which is how a test sees that
    // nothing was written.
    QVariantMap stocke(const QString& path)
    {
        std::optional<QVariantMap> data;
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { data = b.documents().get("tenants/t1/" + path); });
        return data.value_or(QVariantMap());
    }

    test::CloudFixture cloud;
    test::TestUser admin;
    test::TestUser agent;
};

} // namespace

TEST_F(ReglagesCommerciauxTest, AnAgentWithoutDerogationStartsFromTheHouseSchemeAndSavesHisOwn)
{
    SchemaCommercial maison;
    maison.salaireFixe = 300;
    poser("automations/commercial", maison.toMap());
    poser("automations/targets", {{"mois", QVariantMap{{"ventes", 40}}}});
    auto r = reglages(agent.uid);
    QSignalSpy charge(r.get(), &ReglagesCommerciaux::charge);
    await(r->charger());
    ASSERT_TRUE(r->lu());
    EXPECT_EQ(charge.count(), 1);
    EXPECT_FALSE(r->chargement());
    EXPECT_EQ(r->schema(), maison);
    ASSERT_TRUE(r->bundle());
    EXPECT_TRUE(r->enregistrable());

    // Refused by the form: nothing is written.
    QSignalSpy enregistre(r.get(), &ReglagesCommerciaux::enregistre);
    await(r->enregistrer(std::nullopt));
    EXPECT_TRUE(stocke("commercialSchemes/" + agent.uid).isEmpty());

    SchemaCommercial derogation = r->schema();
    // 450 against the house's 300: the two stored documents can then be told apart, and a save to
    // the wrong path shows in one of the checks below.
    derogation.salaireFixe = 450;
    await(r->enregistrer(derogation));
    EXPECT_EQ(enregistre.count(), 1);
    EXPECT_FALSE(r->enregistrementEnCours());
    EXPECT_EQ(SchemaCommercial::fromMap(stocke("commercialSchemes/" + agent.uid)).salaireFixe, 450);
    EXPECT_EQ(SchemaCommercial::fromMap(stocke("automations/commercial")), maison);
}

TEST_F(ReglagesCommerciauxTest, AFailedReadSaysWhyAndNeverWritesTheDefaults)
{
    SchemaCommercial maison;
    maison.salaireFixe = 1500;
    poser("automations/commercial", maison.toMap());
    // A second computer of the administrator, whose cache cannot stand in.
    auto poste = cloud.addDevice();
    poste->signIn(admin);
    poste->faults->refuse("permission-denied", "tenants/t1/automations/commercial");
    auto r = reglages({}, poste->documents);
    await(r->charger());
    EXPECT_FALSE(r->chargement());
    EXPECT_FALSE(r->lu());
    EXPECT_TRUE(r->echecLecture().startsWith(QStringLiteral("Lecture impossible : "))) << r->echecLecture().toStdString();
    EXPECT_FALSE(r->enregistrable());
    // A default scheme going through would replace the 1500 laid down above, which the next check
    // would see.
    await(r->enregistrer(SchemaCommercial{}));
    EXPECT_EQ(SchemaCommercial::fromMap(stocke("automations/commercial")), maison);

    // Without a workspace, nothing is read.
    ReglagesCommerciaux ailleurs(QString(), nullptr, QString(), true);
    EXPECT_FALSE(ailleurs.actif());
    await(ailleurs.charger());
    // With no workspace the load ends without clearing `chargement()`, so this flag alone does not
    // mean that a read is running.
    EXPECT_TRUE(ailleurs.chargement());
}

TEST_F(ReglagesCommerciauxTest, GoneWhileTheSaveIsOutItTellsNothing)
{
    auto r = reglages();
    await(r->charger());
    ASSERT_TRUE(r->lu());
    cloud.faults()->setUnreachable(true, true); // the save waits for the server
    QSignalSpy enregistre(r.get(), &ReglagesCommerciaux::enregistre);
    QSignalSpy echec(r.get(), &ReglagesCommerciaux::echecEnregistrement);
    SchemaCommercial schema = r->schema();
    schema.salaireFixe = 75;
    // A QCoro task runs at once up to its first suspension, hence the save already counts as under
    // way on the next line, before anything awaits it.
    QCoro::Task<void> ecriture = r->enregistrer(schema);
    EXPECT_TRUE(r->enregistrementEnCours());
    // The object goes before the server comes back: in the other order the save could finish
    // normally and the test would prove nothing.
    r.reset();
    cloud.faults()->clear();
    // The task outlives its object and ends by throwing to whoever awaits it, while neither signal
    // is emitted.
    EXPECT_THROW(await(std::move(ecriture)), OwnerGone);
    EXPECT_EQ(enregistre.count(), 0);
    EXPECT_EQ(echec.count(), 0);
}
