#include "hr/data/rh_repository.h"

#include "hr/register.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "session/staff_hooks.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/stream_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::RhRepository;
using models::AffectationRubrique;
using models::Poste;
using models::Travailleur;
using test::await;

namespace {

class RhRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    void TearDown() override { cloud::resetCloudApp(); }

    void put(const QString& path, const QVariantMap& data)
    {
        await(cloud.documents()->doc("tenants/t1/" + path).set(data));
    }
    // As the server has it: it answers after the writes handed to it before.
    cloud::DocumentSnapshot stored(const QString& path)
    {
        return await(cloud.documents()->doc("tenants/t1/" + path).get(cloud::Source::Server));
    }
    Travailleur worker(const QString& nom, const QString& telephone = {})
    {
        Travailleur t;
        t.nom = nom;
        t.telephone = telephone;
        return t;
    }

    test::CloudFixture cloud;
    RhRepository repo{QStringLiteral("t1"), cloud.documents()};
};

} // namespace

TEST_F(RhRepositoryTest, ReadsEveryWorkerOfTheWorkspaceByName)
{
    put("rhTravailleurs/w1", {{"nom", "Zoé"}, {"telephone", "243810000001"}, {"posteNom", "Caissière"}});
    put("rhTravailleurs/w2", {{"nom", "Amani"}, {"telephone2", "243830000003"}, {"actif", false}});
    put("rhTravailleurs/w3", {{"nom", "Chance"}, {"actif", "non"}});
    await(cloud.documents()->doc("tenants/t2/rhTravailleurs/x").set({{"nom", "Ailleurs"}}));

    const QList<Travailleur> staff = await(repo.fetchTravailleurs());
    ASSERT_EQ(staff.size(), 3);
    EXPECT_EQ(staff.at(0).id, "w2");
    EXPECT_FALSE(staff.at(0).actif);
    EXPECT_EQ(staff.at(0).telephone2, "243830000003");
    EXPECT_EQ(staff.at(1).id, "w3");
    EXPECT_TRUE(staff.at(1).actif); // only false makes a worker inactive
    EXPECT_EQ(staff.at(2).posteNom, "Caissière");

    // The live list gives the same, and the hr module hands it to the composer.
    EXPECT_EQ(test::firstValue(repo.watchTravailleurs()), staff);
    registerHr();
    ASSERT_TRUE(session::staffDirectory.provided());
    EXPECT_EQ(await(session::staffDirectory.fetch(QStringLiteral("t1"))), staff);
}

TEST_F(RhRepositoryTest, TheNumberIsStoredInTheOneFormOfTheWorkspace)
{
    struct Cas {
        const char* typed;
        const char* stored;
    };
    const Cas cas[] = {
        {"0812345678", "243812345678"},      {"+243 812 345 678", "243812345678"},
        {"243812345678", "243812345678"},    {"812345678", "243812345678"},
        {"+33 6 12 34 56 78", "33612345678"}, {"", ""},
    };
    for (const Cas& c : cas) {
        const QString id = repo.saveTravailleur(worker("Amani", c.typed));
        EXPECT_EQ(stored("rhTravailleurs/" + id).data.value("telephone").toString(), c.stored) << c.typed;
    }
}

TEST_F(RhRepositoryTest, ANewWorkerHasItsIdentifierBeforeTheStoreConfirms)
{
    cloud.faults()->setUnreachable(true);
    Travailleur t = worker("Amani", "0812345678");
    const QString id = repo.saveTravailleur(t);
    ASSERT_FALSE(id.isEmpty());
    const cloud::DocumentSnapshot local =
        await(cloud.documents()->doc("tenants/t1/rhTravailleurs/" + id).get(cloud::Source::Cache));
    EXPECT_TRUE(local.exists);
    EXPECT_TRUE(local.metadata.hasPendingWrites);

    cloud.faults()->setUnreachable(false);
    ASSERT_TRUE(test::waitUntil([&] { return stored("rhTravailleurs/" + id).exists; }));
    const QVariantMap data = stored("rhTravailleurs/" + id).data;
    EXPECT_TRUE(data.value("createdAt").canConvert<QDateTime>());
    EXPECT_EQ(data.value("nom"), "Amani");
}

TEST_F(RhRepositoryTest, SavingAgainKeepsCreationAndOtherWritersFields)
{
    const QDateTime creation = QDateTime(QDate(2025, 1, 2), QTime(8, 0), Qt::UTC);
    put("rhTravailleurs/w1", {{"nom", "Amani"}, {"createdAt", creation}, {"agentNote", "vu par l'IA"}});
    Travailleur t = Travailleur::fromMap("w1", stored("rhTravailleurs/w1").data);
    t.ville = "Goma";

    EXPECT_EQ(repo.saveTravailleur(t), "w1");
    const QVariantMap data = stored("rhTravailleurs/w1").data;
    EXPECT_EQ(data.value("ville"), "Goma");
    EXPECT_EQ(data.value("createdAt").toDateTime(), creation);
    EXPECT_EQ(data.value("agentNote"), "vu par l'IA");
}

TEST_F(RhRepositoryTest, APayItemClearedInTheSheetLeavesTheRecord)
{
    Travailleur t = worker("Amani");
    t.rubriques = {{"cnss", AffectationRubrique{"pct", 5, ""}}, {"prime", AffectationRubrique{"abs", 20, "USD"}}};
    t.id = repo.saveTravailleur(t);
    ASSERT_EQ(stored("rhTravailleurs/" + t.id).data.value("rubriques").toMap().size(), 2);

    t.rubriques = {{"prime", AffectationRubrique{"abs", 25, "USD"}}};
    repo.saveTravailleur(t);
    const QVariantMap rubriques = stored("rhTravailleurs/" + t.id).data.value("rubriques").toMap();
    EXPECT_EQ(rubriques.keys(), QStringList{"prime"});
    EXPECT_EQ(rubriques.value("prime").toMap().value("valeur").toDouble(), 25.0);

    t.rubriques.clear();
    repo.saveTravailleur(t);
    EXPECT_TRUE(stored("rhTravailleurs/" + t.id).data.value("rubriques").toMap().isEmpty());
}

TEST_F(RhRepositoryTest, OnlyAnAdministratorsSaveLinksTheAccount)
{
    // A new record saved by someone else gets no link at all.
    Travailleur t = worker("Amani");
    t.uid = "u-choisi";
    const QString nouveau = repo.saveTravailleur(t);
    EXPECT_FALSE(stored("rhTravailleurs/" + nouveau).data.contains("uid"));

    // An existing one keeps its stored link, whatever the record says.
    put("rhTravailleurs/w1", {{"nom", "Bienvenu"}, {"uid", "u-vrai"}});
    Travailleur b = Travailleur::fromMap("w1", stored("rhTravailleurs/w1").data);
    b.uid = "u-autre";
    b.ville = "Goma";
    repo.saveTravailleur(b);
    QVariantMap data = stored("rhTravailleurs/w1").data;
    EXPECT_EQ(data.value("uid"), "u-vrai");
    EXPECT_EQ(data.value("ville"), "Goma");

    // An administrator sets it, or clears it.
    repo.saveTravailleur(b, true);
    EXPECT_EQ(stored("rhTravailleurs/w1").data.value("uid"), "u-autre");
    b.uid.clear();
    repo.saveTravailleur(b, true);
    EXPECT_EQ(stored("rhTravailleurs/w1").data.value("uid"), "");
}

TEST_F(RhRepositoryTest, DeletingAWorkerRemovesOnlyItsRecord)
{
    put("rhTravailleurs/w1", {{"nom", "Amani"}});
    put("rhTravailleurs/w2", {{"nom", "Bienvenu"}});
    await(repo.deleteTravailleur("w1"));
    EXPECT_FALSE(stored("rhTravailleurs/w1").exists);
    EXPECT_TRUE(stored("rhTravailleurs/w2").exists);
}

TEST_F(RhRepositoryTest, AccountsHaveANameAndComeByNameWithoutCase)
{
    // Only the accounts below: the fixture's own goes.
    const cloud::QuerySnapshot before =
        await(cloud.documents()->collection("tenants/t1/users").get(cloud::Source::Server));
    for (const cloud::DocumentSnapshot& d : before.docs)
        await(cloud.documents()->doc(d.path).remove());

    put("users/u1", {{"displayName", "  zoé  "}, {"role", "agent"}});
    put("users/u2", {{"displayName", "   "}, {"email", "blanc@x.cd"}}); // blank name: left out
    put("users/u3", {{"email", "amani@x.cd"}, {"role", "commercial"}});
    put("users/u4", {{"role", "agent"}});                                 // no name at all
    put("users/u5", {{"displayName", "Bienvenu"}});

    const QList<RhRepository::CompteRh> comptes = await(repo.fetchComptes());
    EXPECT_EQ(comptes, (QList<RhRepository::CompteRh>{
                           {"amani@x.cd", "commercial", "u3"},
                           {"Bienvenu", "", "u5"},
                           {"zoé", "agent", "u1"},
                       }));
}

TEST_F(RhRepositoryTest, PostsAreSavedWithoutWaitingAndKeepTheirCreation)
{
    cloud.faults()->setUnreachable(true);
    const QString id = repo.savePoste(Poste{"", "Caissière", "Encaisse", "", true});
    ASSERT_FALSE(id.isEmpty());
    cloud.faults()->setUnreachable(false);
    ASSERT_TRUE(test::waitUntil([&] { return stored("rhPostes/" + id).exists; }));
    const QVariant creation = stored("rhPostes/" + id).data.value("createdAt");
    ASSERT_TRUE(creation.isValid());

    EXPECT_EQ(repo.savePoste(Poste{id, "Caissière principale", "Encaisse", "", false}), id);
    const QVariantMap data = stored("rhPostes/" + id).data;
    EXPECT_EQ(data.value("titre"), "Caissière principale");
    EXPECT_EQ(data.value("createdAt"), creation);

    put("rhPostes/p0", {{"titre", "Accueil"}});
    const QList<Poste> postes = await(repo.fetchPostes());
    ASSERT_EQ(postes.size(), 2);
    EXPECT_EQ(postes.at(0), (Poste{"p0", "Accueil", "", "", true}));
    EXPECT_FALSE(postes.at(1).actif);
    EXPECT_EQ(test::firstValue(repo.watchPostes()), postes);

    await(repo.deletePoste(id));
    EXPECT_FALSE(stored("rhPostes/" + id).exists);
}

TEST_F(RhRepositoryTest, MonPosteFindsTheUsersRecordAndPost)
{
    put("rhPostes/p1", {{"titre", "Caissière"}, {"fiche", "MISSIONS"}});
    put("rhTravailleurs/w1", {{"nom", "Amani"}, {"uid", "u1"}, {"posteId", "p1"}});
    put("rhTravailleurs/w2", {{"nom", "Bienvenu"}, {"uid", "u2"}});                     // no post
    put("rhTravailleurs/w3", {{"nom", "Chance"}, {"uid", "u3"}, {"posteId", "efface"}}); // post deleted

    const std::optional<RhRepository::MonPoste> found = await(repo.monPoste("u1"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->fiche.id, "w1");
    EXPECT_EQ(found->poste, (Poste{"p1", "Caissière", "", "MISSIONS", true}));

    for (const char* uid : {"  ", "u-sans-fiche", "u2", "u3"})
        EXPECT_FALSE(await(repo.monPoste(uid))) << uid;
}
