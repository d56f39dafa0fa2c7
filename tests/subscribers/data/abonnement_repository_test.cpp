/*
 * Runs the subscriber repository against a test cloud and compares what its calls return with what
 * ends up stored under a tenant. The fixture signs a user in, installs the cloud services
 * globally, and gives the repository a store that records the size of each commit, so tests can
 * check both the data and how writes were grouped. Most tests create a subscriber, record payments
 * or services, then read the subscriber document back to check its running totals. Other store
 * wrappers refuse commits or hold back server answers, to exercise partial imports and batches
 * that are sent twice.
 */
#include "subscribers/data/abonnement_repository.h"

#include "base/errors.h"
#include "base/tasks.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/remote/device_cache.h"
#include "platform/cloud/remote/remote_document_store.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_firestore_rpc.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/fixtures/log_capture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace zerya;
using data::AbonnementRepository;
using models::Abonne;
using models::PaiementAbo;
using models::Prestation;
using test::await;

namespace {

// The uid and tenant are fixed, so the subscription right is the one thing that varies between the
// users built here.
models::AppUser aboRepoUser(bool droit)
{
    models::AppUser u;
    u.uid = QStringLiteral("u1");
    u.tenantId = QStringLiteral("t1");
    u.canSubscription = droit;
    return u;
}

// Refuses the commits from the n-th on (counted from 1).
class RefusDesLots final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    // With 1, the very first commit is refused; with 2, the first goes through and the second
    // throws.
    int refuserDepuis = 1;
    QList<int> commits;

    QCoro::Task<void> commit(QList<cloud::Write> writes) override
    {
        // The size is noted before the decision, so a refused commit also counts towards the
        // threshold: with refuserDepuis at 2, the second call brings the list to 2 entries and
        // throws.
        commits << int(writes.size());
        if (commits.size() >= refuserDepuis)
            throw UserFacingError(QStringLiteral("Quota dépassé."));
        co_await ForwardingStore::commit(std::move(writes));
    }
};

class AbonnementRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Signing in comes before the install, which hands the fixture's services to global state.
        utilisateur = cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    // Clears the global install while the fixture's cloud member is still alive, since TearDown
    // runs before members are destroyed; the next test then installs its own.
    void TearDown() override { cloud::resetCloudApp(); }

    // Takes a path relative to the tenant and reads it from the server source, past the repository
    // under test. Tests treat an empty map as an absent document.
    QVariantMap stored(const QString& path)
    {
        return await(cloud.documents()->doc("tenants/t1/" + path).get(cloud::Source::Server)).data;
    }

    // The phone number is constant and the id is derived from it, so a test gets the id
    // 243810000001 each time; a second call in one test would address the same document rather
    // than add a subscriber.
    QString nouvelAbonne(const QString& devise = QStringLiteral("USD"))
    {
        Abonne a;
        a.nom = QStringLiteral("Awa");
        a.telephone = QStringLiteral("+243 81 000 0001");
        a.devise = devise;
        return await(repo.saveAbonne(a));
    }

    // Declaration order matters: the recorder is initialised from cloud and the repository from
    // the recorder, and destruction runs the other way round.
    test::CloudFixture cloud;
    test::TestUser utilisateur;
    std::shared_ptr<test::CommitRecorder> recorder = std::make_shared<test::CommitRecorder>(cloud.documents());
    AbonnementRepository repo{QStringLiteral("t1"), aboRepoUser(true), recorder};
};

} // namespace

TEST(AbonnementIdentifiant, DepuisTelephone)
{
    // The cases pin the normal form of a number: a leading 0, a leading 00 or nine bare digits all
    // end up as 243812345678, a foreign prefix is kept, a text without digits gives an empty id,
    // and a short number stays as it is.
    const struct {
        const char* tel;
        const char* id;
    } cas[] = {
        {"+243 81 234 5678", "243812345678"}, {"0812345678", "243812345678"}, {"812345678", "243812345678"},
        {"00243812345678", "243812345678"}, {"+33 6 12 34 56 78", "33612345678"}, {"abc", ""},
        {"12345", "12345"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(AbonnementRepository::idDepuisTelephone(QString::fromLatin1(c.tel)), QString::fromLatin1(c.id)) << c.tel;
}

TEST_F(AbonnementRepositoryTest, SaveAbonneParTelephoneGardeLesTotaux)
{
    const QString id = nouvelAbonne();
    EXPECT_EQ(id, QStringLiteral("243810000001"));
    EXPECT_TRUE(stored("abonnes/" + id).contains("createdAt"));
    // 12345 is accepted as an id but no subscriber has it, so the lookup gives an empty result.
    // The local form 0810000001 then maps to the stored 243810000001.
    EXPECT_FALSE(await(repo.chercherParTelephone(QStringLiteral("12345"))));
    ASSERT_TRUE(await(repo.chercherParTelephone(QStringLiteral("0810000001"))));

    PaiementAbo p;
    p.abonneId = id;
    p.montant = 20;
    p.at = QDateTime(QDate(2025, 3, 1), QTime(10, 0));
    await(repo.enregistrerPaiement(p));
    // The subscriber is read again after the payment, renamed and saved: the save must leave the
    // 20 already paid in place.
    Abonne a = *await(repo.chercherParTelephone(QStringLiteral("0810000001")));
    await(repo.saveAbonne(a.copyWith({.nom = QStringLiteral("Awa B.")})));
    a = *await(repo.chercherParTelephone(QStringLiteral("0810000001")));
    EXPECT_EQ(a.nom, QStringLiteral("Awa B."));
    EXPECT_DOUBLE_EQ(a.totalPaye, 20);

    // Without a phone there is no number to build the id from, yet the save must still return one.
    Abonne sansNumero;
    sansNumero.nom = QStringLiteral("Sans");
    EXPECT_FALSE(await(repo.saveAbonne(sansNumero)).isEmpty());
}

TEST_F(AbonnementRepositoryTest, EnregistrementEtAnnulationDansUnLot)
{
    const QString id = nouvelAbonne();
    // Drops whatever creating the subscriber recorded, so the sizes checked below start with the
    // first service.
    recorder->commits.clear();

    Prestation pr;
    pr.abonneId = id;
    // 2.5 at 4 each gives the amount 10, expected both on the service record and in the
    // subscriber's total.
    pr.qte = 2.5;
    pr.prixUnitaire = 4;
    pr.at = QDateTime(QDate(2025, 3, 2), QTime(9, 0));
    // The returned id is put back into the record because the cancellation below needs it; a
    // record without an id cancels nothing.
    pr.id = await(repo.enregistrerPrestation(pr));
    EXPECT_DOUBLE_EQ(stored("abonnes/" + id).value("totalPresta").toDouble(), 10);
    EXPECT_EQ(stored("aboPrestations/" + pr.id).value("montant").toDouble(), 10);

    PaiementAbo pa;
    pa.abonneId = id;
    pa.montant = 20;
    pa.at = QDateTime(QDate(2025, 3, 3), QTime(9, 0));
    pa.id = await(repo.enregistrerPaiement(pa));
    EXPECT_EQ(recorder->commits, (QList<int>{2, 2})); // record and increment together

    await(repo.annulerPaiement(pa));
    await(repo.annulerPrestation(pr));
    await(repo.annulerPaiement(PaiementAbo{})); // no id: nothing
    // Four commits of two writes: two recordings and two cancellations. The cancellation without
    // an id adds no fifth entry.
    EXPECT_EQ(recorder->commits, (QList<int>{2, 2, 2, 2}));
    const Abonne a = Abonne::fromMap(id, stored("abonnes/" + id));
    EXPECT_DOUBLE_EQ(a.totalPaye, 0);
    EXPECT_DOUBLE_EQ(a.totalPresta, 0);
    // Cancelling brings the total back to 0 and removes the payment document, but the date of the
    // last payment stays on the subscriber.
    ASSERT_TRUE(a.dernierPaiementAt);
    EXPECT_EQ(*a.dernierPaiementAt, pa.at);
    EXPECT_TRUE(stored("aboPaiements/" + pa.id).isEmpty());
}

// The same payment and service cancelled on two devices, then again: the
// second cancellation of each is refused whole and logged as already done.
TEST_F(AbonnementRepositoryTest, UneAnnulationFaiteSurDeuxAppareilsNeRetireQuUneFois)
{
    const QString id = nouvelAbonne();
    // A second device signed in as the same user, with its own document store, so its repository
    // does not share the first one's.
    const std::unique_ptr<test::CloudDevice> autre = cloud.addDevice();
    autre->signIn(utilisateur);
    const AbonnementRepository repoAutre(QStringLiteral("t1"), aboRepoUser(true), autre->documents);

    PaiementAbo pa;
    pa.abonneId = id;
    pa.montant = 20;
    pa.id = await(repo.enregistrerPaiement(pa));
    Prestation pr;
    pr.abonneId = id;
    pr.qte = 1;
    pr.prixUnitaire = 10;
    pr.id = await(repo.enregistrerPrestation(pr));
    // Lets pending work finish so that both records are on the server before either device cancels
    // them.
    test::drainEvents();
    ASSERT_DOUBLE_EQ(stored("abonnes/" + id).value("totalPaye").toDouble(), 20);

    test::LogCapture log;
    // Two rounds on two devices make four attempts per record. One takes effect and the other
    // three are logged as already done, hence the 3 below. If each attempt counted, the paid total
    // would be 20 - 4 × 20 = -60.
    for (int tour = 0; tour < 2; ++tour) {
        // The cast gives both list entries the same pointer type: repo is not const while
        // repoAutre is, and the braced list could not be deduced from two types.
        for (const AbonnementRepository* appareil : {static_cast<const AbonnementRepository*>(&repo), &repoAutre}) {
            await(appareil->annulerPaiement(pa));
            await(appareil->annulerPrestation(pr));
            test::drainEvents();
        }
    }
    const Abonne a = Abonne::fromMap(id, stored("abonnes/" + id));
    EXPECT_DOUBLE_EQ(a.totalPaye, 0);
    EXPECT_DOUBLE_EQ(a.totalPresta, 0);
    EXPECT_EQ(log.linesWith(QStringLiteral("règlement déjà annulé")).size(), 3);
    EXPECT_EQ(log.linesWith(QStringLiteral("prestation déjà annulée")).size(), 3);
    // A repeated cancellation must be recognised as such and not reported as an ordinary refused
    // write.
    EXPECT_TRUE(log.linesWith(QStringLiteral("écriture refusée")).isEmpty());
}

TEST_F(AbonnementRepositoryTest, PrestationDansUneAutreDeviseRefusee)
{
    const QString id = nouvelAbonne(QStringLiteral("CDF"));
    Prestation pr;
    pr.abonneId = id;
    pr.prixUnitaire = 4;
    pr.devise = QStringLiteral("USD");
    try {
        await(repo.enregistrerPrestation(pr));
        // Reached when nothing was thrown; FAIL also leaves the test, so the checks below do not
        // run on a wrongly accepted service.
        FAIL() << "accepted";
    } catch (const UserFacingError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("CDF"))) << e.message().toStdString();
    }
    // A missing field also reads as 0 here, so this holds whether the total was never written or
    // was left at zero.
    EXPECT_DOUBLE_EQ(stored("abonnes/" + id).value("totalPresta").toDouble(), 0);

    // The plan's currency is the account's.
    models::FormuleAbo f;
    f.nom = QStringLiteral("Plan");
    f.devise = QStringLiteral("USD");
    const QString fid = await(repo.saveFormule(f));
    Abonne a = Abonne::fromMap(id, stored("abonnes/" + id));
    // The account itself stays in CDF, but once linked to a USD plan it accepts the very service
    // refused above.
    await(repo.saveAbonne(a.copyWith({.formuleId = fid})));
    EXPECT_FALSE(await(repo.enregistrerPrestation(pr)).isEmpty());
}

// Paid and due are single numbers in the account's currency: a payment in
// another currency is refused rather than added to them.
TEST_F(AbonnementRepositoryTest, PaiementDansUneAutreDeviseRefuse)
{
    const QString id = nouvelAbonne(QStringLiteral("CDF"));
    PaiementAbo pa;
    pa.abonneId = id;
    pa.montant = 5;
    pa.devise = QStringLiteral("USD");
    try {
        await(repo.enregistrerPaiement(pa));
        FAIL() << "accepted";
    } catch (const UserFacingError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ce règlement est en USD alors que le compte de l'abonné est en CDF : "
                                              "encaissez-le en CDF."));
    }
    test::drainEvents();
    // Checks that the field is absent, not just zero: a refused payment must not touch the
    // subscriber at all.
    EXPECT_FALSE(stored("abonnes/" + id).contains("totalPaye"));

    // The same record is accepted once its currency matches the account, and the total becomes 5.
    pa.devise = QStringLiteral("CDF");
    EXPECT_FALSE(await(repo.enregistrerPaiement(pa)).isEmpty());
    test::drainEvents();
    EXPECT_DOUBLE_EQ(stored("abonnes/" + id).value("totalPaye").toDouble(), 5);
}

TEST_F(AbonnementRepositoryTest, DroitExigePourEnregistrerAnnulerSupprimer)
{
    const QString id = nouvelAbonne();
    // Both a user without the right and no user at all must be refused on each writing call.
    for (const std::optional<models::AppUser>& user : {std::optional(aboRepoUser(false)), std::optional<models::AppUser>()}) {
        const AbonnementRepository sansDroit(QStringLiteral("t1"), user, cloud.documents());
        Prestation pr;
        pr.abonneId = id;
        // An id is set because cancelling a record without one does nothing; with it, the call has
        // to get as far as the permission check.
        pr.id = QStringLiteral("p");
        PaiementAbo pa;
        pa.abonneId = id;
        pa.id = QStringLiteral("p");
        EXPECT_THROW(await(sansDroit.enregistrerPrestation(pr)), UserFacingError);
        EXPECT_THROW(await(sansDroit.enregistrerPaiement(pa)), UserFacingError);
        EXPECT_THROW(await(sansDroit.annulerPrestation(pr)), UserFacingError);
        EXPECT_THROW(await(sansDroit.annulerPaiement(pa)), UserFacingError);
        EXPECT_THROW(await(sansDroit.deleteFormule(QStringLiteral("f"))), UserFacingError);
        EXPECT_THROW(await(sansDroit.deleteService(QStringLiteral("s"))), UserFacingError);
        Abonne autre;
        autre.telephone = QStringLiteral("0820000002");
        EXPECT_THROW(await(sansDroit.saveAbonne(autre)), UserFacingError);
        EXPECT_THROW(await(sansDroit.saveFormule(models::FormuleAbo{})), UserFacingError);
        EXPECT_THROW(await(sansDroit.saveService(models::ServiceAbo{})), UserFacingError);
        // One entry is passed because an empty import writes nothing and would not show a refusal.
        EXPECT_THROW(await(sansDroit.importerDuCatalogue({models::ServiceAbo{}})), UserFacingError);
        models::ReglagesAbo r;
        // Differs from the default settings, so the comparison at the end would reveal a write
        // that got through.
        r.seuilAlerte = 2;
        EXPECT_THROW(await(sansDroit.saveReglages(r)), UserFacingError);
    }
    // Pending work is finished first, so a write still on its way would show up in the checks that
    // follow.
    test::drainEvents();
    EXPECT_FALSE(stored("abonnes/" + id).contains("totalPaye"));
    EXPECT_TRUE(stored("abonnes/243820000002").isEmpty());
    EXPECT_TRUE(await(repo.fetchFormules()).isEmpty());
    EXPECT_TRUE(await(repo.fetchServices()).isEmpty());
    EXPECT_EQ(await(repo.fetchReglages()), models::ReglagesAbo{});
}

TEST_F(AbonnementRepositoryTest, ImportParLotsDeCinqCents)
{
    QList<models::ServiceAbo> liste;
    // 1201 entries fill two batches of 500 and leave 201 for a third, so both full and partial
    // batches are covered.
    for (int i = 0; i < 1201; ++i) {
        models::ServiceAbo s;
        s.nom = QStringLiteral("S%1").arg(i);
        liste << s;
    }
    // An empty list reports 0 written and sends no commit, not even an empty one.
    EXPECT_EQ(await(repo.importerDuCatalogue({})).ecrits, 0);
    EXPECT_TRUE(recorder->commits.isEmpty());

    const data::ImportServicesAbo r = await(repo.importerDuCatalogue(liste));
    EXPECT_EQ(recorder->commits, (QList<int>{500, 500, 201}));
    EXPECT_EQ(r.ecrits, 1201);
    EXPECT_TRUE(r.complet());
    EXPECT_EQ(await(repo.fetchServices()).size(), 1201);

    // A failing second batch: the first stays written, and the result says so.
    auto refus = std::make_shared<RefusDesLots>(cloud.documents());
    refus->refuserDepuis = 2;
    // Another tenant keeps this run apart from the 1201 services already stored under t1.
    const AbonnementRepository autre(QStringLiteral("t2"), aboRepoUser(true), refus);
    const data::ImportServicesAbo partiel = await(autre.importerDuCatalogue(liste));
    // The requested count covers the whole list while the written count stops at the first 500,
    // and the exception's message is carried in the result instead of being thrown to the caller.
    EXPECT_EQ(partiel.demandes, 1201);
    EXPECT_EQ(partiel.ecrits, 500);
    EXPECT_EQ(partiel.echec, QStringLiteral("Quota dépassé."));
    EXPECT_FALSE(partiel.complet());
}

TEST_F(AbonnementRepositoryTest, ReglagesEtFormules)
{
    // Before anything is saved, reading the settings gives the default values.
    EXPECT_EQ(await(repo.fetchReglages()), models::ReglagesAbo{});
    models::ReglagesAbo r;
    r.seuilAlerte = 3;
    r.rappelTemplate = QStringLiteral("rappel");
    await(repo.saveReglages(r));
    EXPECT_EQ(await(repo.fetchReglages()), r);

    models::FormuleAbo f;
    f.nom = QStringLiteral("B");
    f.seuilAlerte = 4;
    f.id = await(repo.saveFormule(f));
    EXPECT_TRUE(stored("aboFormules/" + f.id).contains("createdAt"));
    // Clearing the threshold must remove the stored field; leaving it out of the write and keeping
    // the old 4 would fail here. The plan keeps its id, so the list still holds one.
    await(repo.saveFormule(f.copyWith({.effacerSeuil = true})));
    EXPECT_FALSE(stored("aboFormules/" + f.id).contains("seuilAlerte"));
    EXPECT_EQ(await(repo.fetchFormules()).size(), 1);
    await(repo.deleteFormule(f.id));
    EXPECT_TRUE(await(repo.fetchFormules()).isEmpty());
}

TEST_F(AbonnementRepositoryTest, HistoriqueLimiteEtIntervalles)
{
    // 205 services rendered one hour apart from 1 March 00:00, and one of
    // another subscriber.
    const QDateTime depart(QDate(2025, 3, 1), QTime(0, 0));
    // Written straight to the store, so the test chooses ids and dates and needs no subscriber
    // document.
    cloud::WriteBatch lot = cloud.documents()->batch();
    for (int i = 0; i < 205; ++i) {
        Prestation p;
        p.abonneId = QStringLiteral("a");
        p.at = depart.addSecs(3600LL * i);
        lot.set(cloud.documents()->doc(QStringLiteral("tenants/t1/aboPrestations/p%1").arg(i)), p.toMap());
    }
    Prestation autre;
    autre.abonneId = QStringLiteral("b");
    autre.at = depart;
    lot.set(cloud.documents()->doc(QStringLiteral("tenants/t1/aboPrestations/autre")), autre.toMap());
    await(lot.commit());

    const QList<Prestation> recentes = await(firstOf(repo.watchPrestations(QStringLiteral("a"))));
    // Of the 205 services the newest 200 come back, latest first: p204 leads, p5 closes the list,
    // and p0 to p4 are cut off.
    ASSERT_EQ(recentes.size(), 200);
    EXPECT_EQ(recentes.first().id, QStringLiteral("p204"));
    EXPECT_EQ(recentes.last().id, QStringLiteral("p5"));

    // From (included) to (excluded), every subscriber.
    const QList<Prestation> jour = await(repo.prestationsEntre(depart, depart.addSecs(3 * 3600)));
    QStringList ids;
    for (const Prestation& p : jour)
        ids << p.id;
    // autre and p0 have the same date, so the ids are sorted to keep the check independent of
    // their order.
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"autre", "p0", "p1", "p2"}));
    // No payment was stored, so services within the same dates must not leak into the payment
    // query.
    EXPECT_TRUE(await(repo.paiementsEntre(depart, depart.addDays(30))).isEmpty());
}

// The remote backend killed after the server applied a batch but before it
// struck it off: the next run sends the batch again, and each total moves once.
TEST(AbonnementRepositoryRejeu, UnLotRenvoyeApresUnArretNeCompteQuUneFois)
{
    const QString abonne = QStringLiteral("tenants/t1/abonnes/a1");
    const QString paiementAncien = QStringLiteral("tenants/t1/aboPaiements/pa0");
    const QString prestationAncienne = QStringLiteral("tenants/t1/aboPrestations/pr0");
    PaiementAbo nouveau;
    nouveau.abonneId = QStringLiteral("a1");
    nouveau.montant = 5;
    PaiementAbo ancien = nouveau;
    ancien.id = QStringLiteral("pa0");
    ancien.montant = 20;
    Prestation service;
    service.abonneId = QStringLiteral("a1");
    service.qte = 1;
    service.prixUnitaire = 4;
    Prestation ancienne = service;
    ancienne.id = QStringLiteral("pr0");
    ancienne.prixUnitaire = 10;
    // Each case gives the write to perform, the total it moves and the value expected after one
    // application. Starting from 20 paid and 10 due: 20 + 5 = 25, 10 + 4 = 14, 20 - 20 = 0 and 10
    // - 10 = 0.
    const struct {
        const char* nom;
        // The lambdas that are coroutines use their captures through the closure object, which
        // stays alive in this table while the task is awaited.
        std::function<QCoro::Task<void>(const AbonnementRepository&)> ecrire;
        const char* champ;
        double attendu;
    } cas[] = {
        {"un règlement", [&](const AbonnementRepository& r) -> QCoro::Task<void> { co_await r.enregistrerPaiement(nouveau); },
         "totalPaye", 25},
        {"une prestation",
         [&](const AbonnementRepository& r) -> QCoro::Task<void> { co_await r.enregistrerPrestation(service); },
         "totalPresta", 14},
        {"un règlement annulé", [&](const AbonnementRepository& r) { return r.annulerPaiement(ancien); }, "totalPaye", 0},
        {"une prestation annulée", [&](const AbonnementRepository& r) { return r.annulerPrestation(ancienne); },
         "totalPresta", 0},
    };
    QTemporaryDir dossier;
    int tour = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        auto serveur = std::make_shared<test::FakeFirestoreServer>();
        serveur->put(abonne, {{"nom", "Awa"}, {"devise", "USD"}, {"totalPaye", 20.0}, {"totalPresta", 10.0}});
        serveur->put(paiementAncien, ancien.toMap());
        serveur->put(prestationAncienne, ancienne.toMap());
        // Each case has its own cache file, so a batch left waiting by one cannot reach the next;
        // within a case the same file is opened twice, which is how the batch survives the
        // restart.
        const QString fichier = dossier.filePath(QStringLiteral("cache-%1.sqlite").arg(++tour));
        // Counted after the seeding, plus one: the number of commits the server should reach and
        // then never exceed.
        const qsizetype appliques = serveur->commits().size() + 1;

        auto rpc = std::make_shared<test::FakeFirestoreRpc>(serveur);
        // Set before the write, so the server applies the batch while the store is left waiting
        // for the answer.
        rpc->holdAcknowledgements();
        auto store = cloud::remote::RemoteDocumentStore::create(rpc, cloud::remote::DeviceCache::open(fichier));
        await(c.ecrire(AbonnementRepository(QStringLiteral("t1"), aboRepoUser(true), store)));
        ASSERT_TRUE(test::waitUntil([&] { return serveur->commits().size() == appliques; }));
        store.reset(); // killed before the answer: the batch stays in the cache file
        // The answers are let go after the store is gone, so the batch cannot be struck off by the
        // first run.
        rpc->release();

        // A fresh connection to the same server and the same cache file plays the next run, which
        // finds the batch still waiting.
        store = cloud::remote::RemoteDocumentStore::create(std::make_shared<test::FakeFirestoreRpc>(serveur),
                                                           cloud::remote::DeviceCache::open(fichier));
        ASSERT_TRUE(test::waitUntil([&] { return store->pendingBatchCount() == 0; }));
        // The queue is empty but the commit count has not moved, so the resent batch was settled
        // without being applied again. A second application would have given 30, 18, -20 and -10
        // in the four cases.
        EXPECT_EQ(serveur->commits().size(), appliques);
        EXPECT_DOUBLE_EQ(serveur->get(abonne)->value(QString::fromLatin1(c.champ)).toDouble(), c.attendu);
    }
}
