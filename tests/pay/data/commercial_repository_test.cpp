/*
 * Checks how sales pay schemes are stored and read back, and how the statement and performance
 * functions are called and decoded. Schemes go through a local document backend, statements
 * through a fake functions server, and one repository serves both. Tests lay documents down past
 * the access rules, act through the repository, then read the raw documents, so that what is
 * stored is checked apart from what the repository makes of it. Writes the server must refuse go
 * through a second repository on the agent's device.
 */
#include "pay/data/commercial_repository.h"

#include "base/errors.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/local/document_server.h"
#include "server/rules.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zerya;
using data::CommercialRepository;
using models::ConditionVersement;
using models::SchemaCommercial;
using test::await;
using test::FakeFunctionsServer;

namespace {

// The workspace's administrator on the device under test, one of its sales
// agents on a second device, the server's access rules in force.
class CommercialRepositoryTest : public ::testing::Test {
protected:
    // The agent gets a device of its own so that both sessions stay open at once. The rules come
    // last, so none of the steps above them is subject to them.
    void SetUp() override
    {
        admin = cloud.signInAs(QStringLiteral("tenant_admin"));
        agent = cloud.createUser(QStringLiteral("commercial"));
        agentDevice = cloud.addDevice();
        agentDevice->signIn(agent);
        cloud.backend->setAccessRules(std::make_shared<server::ServerRules>());
    }

    // Laid down by the server, past the rules.
    void poser(const QString& path, const QVariantMap& data)
    {
        // A merge keeps the fields that data does not name, so a user document written here still
        // has the role it was created with. Paths are relative to the tenant t1.
        const QList<cloud::Write> writes{cloud::Write{cloud::WriteKind::Merge, "tenants/t1/" + path, data}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }
    // A document that does not exist and one without fields both read as an empty map, so
    // isEmpty() on the result means that nothing was stored.
    QVariantMap stocke(const QString& path)
    {
        std::optional<QVariantMap> data;
        // data is filled through the reference before runSync returns, which the next line relies
        // on.
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { data = b.documents().get("tenants/t1/" + path); });
        return data.value_or(QVariantMap());
    }
    QString userPath(const test::TestUser& user) const { return "users/" + user.uid; }

    // Sets numbers, an enum, a list of days and a list of products, so comparing it after a save
    // covers each of these kinds of field.
    static SchemaCommercial unSchema()
    {
        SchemaCommercial s;
        s.salaireFixe = 300;
        s.fixeCondition = ConditionVersement::integrale;
        s.transportJour = 2500;
        s.joursOuvres = {0, 1, 2, 3, 4, 5};
        s.produits = {{"p1", "Filtre", 2}};
        return s;
    }

    // functions and cloud are declared before repo because its initializer uses both. That
    // initializer runs before SetUp signs the administrator in, so the repository works with
    // whatever session its device has at the time of a call. The callable client gets no auth; the
    // handlers in these tests do not look at the caller.
    FakeFunctionsServer functions;
    test::CloudFixture cloud;
    test::TestUser admin;
    test::TestUser agent;
    std::unique_ptr<test::CloudDevice> agentDevice;
    CommercialRepository repo{QStringLiteral("t1"), cloud.documents(),
                              data::CallableClient(functions.url(), nullptr)};
};

} // namespace

TEST_F(CommercialRepositoryTest, TheHouseSchemeIsMergedIntoItsDocument)
{
    // Without a document the house scheme is the default one, not an error.
    EXPECT_EQ(await(repo.schema()), SchemaCommercial());

    poser("automations/commercial", {{"commissionDevise", "EUR"}, {"majParServeur", 3}});
    const SchemaCommercial lu = await(repo.schema());
    EXPECT_EQ(lu.commissionDevise, "EUR");

    // The flag is the caller's word that it is an administrator. Only the fixed salary differs
    // from what was just read.
    await(repo.enregistrer(lu.copyWith(300.0), true));
    const QVariantMap doc = stocke("automations/commercial");
    EXPECT_EQ(doc.value("majParServeur"), 3); // fields of others stay
    EXPECT_EQ(doc.value("salaireFixe"), 300.0);
    EXPECT_EQ(doc.value("commissionDevise"), "EUR");
    // The document laid down above had no objectifs: the save writes the scheme in full, including
    // what was only a default when read.
    EXPECT_EQ(doc.value("objectifs").toMap().size(), 8);
    EXPECT_EQ(await(repo.schema()), lu.copyWith(300.0));
}

// A save is stopped at two levels: by the repository when the caller says it is no administrator,
// and by the server's rules when the caller says it is one but the signed-in user is not.
TEST_F(CommercialRepositoryTest, OnlyAnAdministratorSavesAScheme)
{
    // Gives the agent a known scheme, so the reads below can show that no refused save changed it.
    poser(userPath(agent), {{"commercial", SchemaCommercial().toMap()}});
    // Gives the message of the refusal, or an empty string if the save went through, which then
    // fails the comparison.
    const auto refus = [](QCoro::Task<void> ecriture) {
        try {
            await(std::move(ecriture));
        } catch (const UserFacingError& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(refus(repo.enregistrer(unSchema(), false)), CommercialRepository::refusNonAdministrateur());
    EXPECT_EQ(refus(repo.enregistrerDerogation(agent.uid, unSchema(), false)),
              CommercialRepository::refusNonAdministrateur());
    EXPECT_TRUE(stocke("automations/commercial").isEmpty());
    EXPECT_EQ(await(repo.derogation(agent.uid)), SchemaCommercial());

    // A caller that claims to be one on an agent's device is stopped by the server.
    const CommercialRepository surSonPoste(QStringLiteral("t1"), agentDevice->documents);
    // Catches only the server's refusal. A refusal made by the repository itself would escape and
    // fail the test, so the two levels cannot be taken for each other.
    const auto code = [](QCoro::Task<void> ecriture) {
        try {
            await(std::move(ecriture));
        } catch (const cloud::FirestoreException& e) {
            return e.code();
        }
        return QString();
    };
    EXPECT_EQ(code(surSonPoste.enregistrerDerogation(agent.uid, unSchema(), true)), "permission-denied");
    EXPECT_EQ(code(surSonPoste.enregistrer(unSchema(), true)), "permission-denied");
    EXPECT_EQ(await(repo.derogation(agent.uid)), SchemaCommercial());
}

// A derogation kept in the user document before is still read, and goes
// from it, to a document of its own, at the next save.
TEST_F(CommercialRepositoryTest, ADerogationLeavesTheUserDocumentForADocumentOfItsOwn)
{
    // ancienneCle is there to show that a key of the old scheme is not carried over.
    poser(userPath(agent), {{"displayName", "Awa"},
                            {"canAssign", true},
                            {"commercial", QVariantMap{{"salaireFixe", 100.0}, {"ancienneCle", "x"}}}});
    // Read back from the store rather than taken from the literal above, because the document also
    // holds what the creation of the user put there.
    const QVariantMap avant = stocke(userPath(agent));
    EXPECT_EQ(await(repo.derogation(agent.uid))->salaireFixe, 100.0);

    await(repo.enregistrerDerogation(agent.uid, unSchema(), true));
    const QVariantMap apres = stocke(userPath(agent));
    // The scheme is replaced whole, nothing of the old one stays.
    EXPECT_EQ(stocke("commercialSchemes/" + agent.uid), unSchema().toMap());
    // The user document must lose the scheme and nothing else, so it is compared whole with its
    // earlier state less that one field.
    QVariantMap reste = avant;
    reste.remove("commercial");
    EXPECT_EQ(apres, reste);
    EXPECT_EQ(apres.value("role"), "commercial");
    EXPECT_EQ(await(repo.derogation(agent.uid)), unSchema());
    // The house scheme is left as it was.
    EXPECT_TRUE(stocke("automations/commercial").isEmpty());
}

// No field, an empty map and an unknown user all give no value, which a caller can tell from a
// scheme that happens to equal the default.
TEST_F(CommercialRepositoryTest, NoDerogationWithoutASchemeOfItsOwn)
{
    EXPECT_EQ(await(repo.derogation(agent.uid)), std::nullopt);
    poser(userPath(agent), {{"commercial", QVariantMap()}});
    EXPECT_EQ(await(repo.derogation(agent.uid)), std::nullopt);
    EXPECT_EQ(await(repo.derogation(QStringLiteral("absent"))), std::nullopt);

    poser(userPath(agent), {{"commercial", "300"}});
    // A scheme of the wrong type is an error, not the same as having none.
    EXPECT_THROW(await(repo.derogation(agent.uid)), models::FormatError);
    // A slash would add a level to the document's path, so such an id is refused.
    EXPECT_THROW(await(repo.derogation(QStringLiteral("a/b"))), UserFacingError);
}

TEST_F(CommercialRepositoryTest, TheStatementFunctionsGetTheirArgumentsAndAreRead)
{
    functions.on("commercialDecompte", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::ok(QVariantMap{
            {"agents", QVariantList{QVariantMap{{"uid", "u1"}, {"du", QVariantMap{{"USD", 120}}}}}}, {"partiel", true}});
    });
    functions.on("commercialPerformance", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::ok(
            QVariantMap{{"libelle", "T1 2026"}, {"agents", QVariantList{QVariantMap{{"uid", "u1"}, {"ventes", 9}}}}});
    });
    // Reads the latest request only, so it has to be checked right after the call it belongs to.
    const auto arguments = [this] { return functions.requests().last().data.toMap(); };

    const models::ResultatDecomptes tous = await(repo.decompte("2026-03-01", "2026-03-31"));
    // The whole map is compared, which also shows that uid is left out when no agent is named, not
    // sent empty.
    EXPECT_EQ(arguments(), (QVariantMap{{"du", "2026-03-01"}, {"au", "2026-03-31"}}));
    EXPECT_TRUE(tous.partiel);
    ASSERT_EQ(tous.agents.size(), 1);
    // The answer holds 120 under du and no other amount, so the whole 120 remains.
    EXPECT_EQ(tous.agents.front().reste().value("USD"), 120.0);

    await(repo.decompte("2026-03-01", "2026-03-31", "u1"));
    EXPECT_EQ(arguments(), (QVariantMap{{"du", "2026-03-01"}, {"au", "2026-03-31"}, {"uid", "u1"}}));

    const models::ResultatPerformances perf = await(repo.performance("trimestre"));
    EXPECT_EQ(arguments(), (QVariantMap{{"periode", "trimestre"}}));
    EXPECT_EQ(perf.libelle, "T1 2026");
    ASSERT_EQ(perf.agents.size(), 1);
    EXPECT_EQ(perf.agents.front().ventes, 9);
    await(repo.performance("annee", "u1"));
    EXPECT_EQ(arguments(), (QVariantMap{{"periode", "annee"}, {"uid", "u1"}}));

    // A run of the team: its first agents, then all the others.
    EXPECT_FALSE(tous.total.has_value());
    functions.on("commercialDecompte", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::ok(QVariantMap{{"agents", QVariantList{}}, {"total", 40}});
    });
    EXPECT_EQ(await(repo.decompteTranche("2026-03-01", "2026-03-31", 0, 12)).total, 40);
    // debut is sent even when it is 0.
    EXPECT_EQ(arguments(), (QVariantMap{{"du", "2026-03-01"}, {"au", "2026-03-31"}, {"debut", 0}, {"limite", 12}}));
    await(repo.decompteTranche("2026-03-01", "2026-03-31", 12, 0));
    // A limit of 0 means no limit and is left out. The calls (0, 12) and (12, 0) thus cover the
    // team with no gap and no overlap.
    EXPECT_EQ(arguments(), (QVariantMap{{"du", "2026-03-01"}, {"au", "2026-03-31"}, {"debut", 12}}));
    await(repo.performanceTranche("semestre", 0, 12));
    EXPECT_EQ(arguments(), (QVariantMap{{"periode", "semestre"}, {"debut", 0}, {"limite", 12}}));
    await(repo.performanceTranche("semestre", 12, 0));
    EXPECT_EQ(arguments(), (QVariantMap{{"periode", "semestre"}, {"debut", 12}}));
}

// Two failures of different origin: the server refuses the call, or it answers with success but in
// a shape that cannot be read.
TEST_F(CommercialRepositoryTest, AFailedOrMisshapenCallReachesTheCaller)
{
    functions.on("commercialDecompte", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::error("PERMISSION_DENIED", "Réservé aux administrateurs.", 403);
    });
    try {
        await(repo.decompte("2026-03-01", "2026-03-31"));
        // Reached only if nothing was thrown; without it a call that wrongly succeeded would pass
        // unseen.
        ADD_FAILURE() << "no failure";
    } catch (const data::CallableException& e) {
        EXPECT_EQ(e.message(), "Réservé aux administrateurs.");
    }
    functions.on("commercialPerformance", [](const FakeFunctionsServer::Request&) {
        // agents is a text where a list is expected.
        return FakeFunctionsServer::Reply::ok(QVariantMap{{"agents", "aucun"}});
    });
    EXPECT_THROW(await(repo.performance("semestre")), models::FormatError);
}

// A whole workspace's answer is read by several threads: the statements of
// one read of it, in its order; a misshapen statement anywhere fails the
// read as one read of the whole answer fails.
TEST_F(CommercialRepositoryTest, AWorkspacesStatementsReadAsOneReadOfTheAnswer)
{
    QVariantList agents;
    // The values vary with the index, so a statement that is misplaced or mixed with its neighbour
    // shows in the comparison. Agent 9 has 12 USD (10 + 9 % 7) and 10000 CDF (2500 * 4); agent 10
    // has 13 USD and no CDF.
    for (int i = 0; i < 3000; ++i) {
        QVariantMap du{{"USD", 10 + i % 7}};
        if (i % 3 == 0)
            du.insert("CDF", 2500 * (i % 5));
        agents << QVariantMap{{"uid", QStringLiteral("u%1").arg(i)},
                              {"nom", QStringLiteral("Agent %1").arg(i)},
                              {"compteurs", QVariantMap{{"visites", i % 11}}},
                              {"transport", QVariantMap{{"detail", QVariantList{QVariantMap{{"jour", "2026-03-02"},
                                                                                            {"fait", i % 4}}}}}},
                              {"du", du}};
    }
    // The total differs from the 3000 agents sent, so it must come from the answer and not from a
    // count of the list.
    QVariantMap reponse{{"agents", agents}, {"partiel", true}, {"total", 3500}};
    // Captured by reference: assigning reponse further down changes the next answer without
    // registering the handler again.
    functions.on("commercialDecompte", [&reponse](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::ok(reponse);
    });
    const models::ResultatDecomptes lu = await(repo.decompte("2026-03-01", "2026-03-31"));
    // fromMap on the whole answer is the plain read that the repository's result must equal.
    EXPECT_EQ(lu, models::ResultatDecomptes::fromMap(reponse));
    ASSERT_EQ(lu.agents.size(), 3000);
    EXPECT_EQ(lu.agents.at(2999).uid, "u2999");
    EXPECT_TRUE(lu.partiel);
    EXPECT_EQ(lu.total, 3500);

    // Gives the message of the failure, so that two reads can be compared on which fault they
    // report and not only on failing.
    const auto echec = [](const std::function<void()>& lire) {
        try {
            lire();
        } catch (const models::FormatError& e) {
            return e.message();
        }
        return QStringLiteral("aucun échec");
    };
    struct Cas {
        const char* nom;
        std::function<void(QVariantList&)> abimer;
    };
    const QList<Cas> cas{
        {"un montant nul au début, une liste qui n'est pas des tables plus loin",
         [](QVariantList& l) {
             QVariantMap a = l[10].toMap();
             a.insert("du", QVariantMap{{"USD", QVariant()}});
             l[10] = a;
             l[2500] = QStringLiteral("texte");
         }},
        {"deux statements mal formés, le premier l'emporte",
         [](QVariantList& l) {
             // The later statement is damaged first in time, but 1700 comes before 2900 in the
             // list, so its fault is the one to report, even if another thread meets the one at
             // 2900 sooner.
             QVariantMap a = l[2900].toMap();
             a.insert("nom", 12);
             l[2900] = a;
             QVariantMap b = l[1700].toMap();
             b.insert("compteurs", QStringLiteral("beaucoup"));
             l[1700] = b;
         }},
    };
    for (const Cas& c : cas) {
        // A copy for each case, so the damage of one does not reach the next.
        QVariantList abime = agents;
        c.abimer(abime);
        reponse = QVariantMap{{"agents", abime}};
        const QString attendu = echec([&] { models::ResultatDecomptes::fromMap(reponse); });
        // Guards the comparison below: if the damage caused no failure, both reads would give the
        // same "aucun échec" and agree for nothing.
        EXPECT_NE(attendu, "aucun échec") << c.nom;
        EXPECT_EQ(echec([&] { await(repo.decompte("2026-03-01", "2026-03-31")); }), attendu) << c.nom;
    }
}
