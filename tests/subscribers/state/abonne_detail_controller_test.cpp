// One subscriber's flows without the page: what the live reads make (the
// plan, the account's state, a period's services), a payment completed and
// written, the services offered in the account's currency, a service
// recorded, entries cancelled, each refusal told, and a write whose
// controller goes before it is answered.

#include "subscribers/state/abonne_detail_controller.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/subscribers/subscribers_world.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zerya;
using state::AbonneDetailController;
using test::await;
using test::waitUntil;

namespace {

// Each test gets its own cloud fixture. The helpers put plans, services and subscribers into
// tenant t1, make() starts a controller on one of them, and what the controller announces gathers
// in annonces. The controllers and repo go through the same store, so its switches for refusing or
// holding reads act on the controller under test.
class AbonneDetailControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    // The controller goes before the cloud app is reset, so it is not left alive without it. A
    // test may already have deleted it: the QPointer then reads null, and deleting null does
    // nothing.
    void TearDown() override
    {
        delete controleur.data();
        cloud::resetCloudApp();
    }

    // Returns once the server itself has the plan, so that a controller made afterwards cannot
    // miss it. The periodicity is left at the model's default.
    QString plan(models::ModeAbo mode, double montant = 0, QStringList services = {})
    {
        models::FormuleAbo f;
        f.nom = QStringLiteral("Gym");
        f.mode = mode;
        f.montantFixe = montant;
        f.services = services;
        const QString id = await(repo.saveFormule(f));
        EXPECT_TRUE(waitUntil([&] { return !stocke(QStringLiteral("aboFormules/") + id).isEmpty(); }));
        return id;
    }
    // The price is fixed at 10; the currency and the active flag are what the tests vary.
    QString service(const QString& nom, const QString& devise, bool actif = true)
    {
        models::ServiceAbo s;
        s.nom = nom;
        s.prixUnitaire = 10;
        s.devise = devise;
        s.actif = actif;
        const QString id = await(repo.saveService(s));
        EXPECT_TRUE(waitUntil([&] { return !stocke(QStringLiteral("aboServices/") + id).isEmpty(); }));
        return id;
    }
    // Written straight to the document rather than through the repository, so a test can start
    // from any paid total without recording payments. The start is the present moment, which
    // leaves a single period due: with a plan at 20, the subscriber owes 20 less totalPaye. The
    // identifier comes from a fixed telephone number, so a second call in the same test would
    // overwrite the same subscriber.
    QString abonne(const QString& formuleId, double totalPaye = 0)
    {
        models::Abonne a;
        a.nom = QStringLiteral("Awa Kabila");
        a.telephone = QStringLiteral("+243 81 000 0001");
        a.formuleId = formuleId;
        a.ville = QStringLiteral("Goma");
        a.debut = zerya::now().toLocalTime();
        QVariantMap m = a.toMap();
        // Inserted after toMap so that the stored total is the one asked for, whatever the map
        // held.
        m.insert(QStringLiteral("totalPaye"), totalPaye);
        const QString id = data::AbonnementRepository::idDepuisTelephone(a.telephone);
        await(cloud.documents()->doc(QStringLiteral("tenants/t1/abonnes/") + id).set(m));
        return id;
    }
    // Waits for the first answer about the subscriber, which also comes when there is no such
    // document. The plan is read separately and may arrive later, so tests that need it wait for
    // formule() too. With droit false the controller gets a user without the right to manage
    // subscriptions.
    AbonneDetailController* make(const QString& id, bool droit = true)
    {
        auto* c =
            new AbonneDetailController(id, data::AbonnementRepository(QStringLiteral("t1"), test::abonnesUser(droit), store));
        // Connected before the wait so that nothing announced meanwhile is lost. With c as context
        // the connection ends with the controller, while annonces goes on collecting from one
        // controller to the next.
        QObject::connect(c, &AbonneDetailController::annonce, c, [this](const QString& m) { annonces << m; });
        controleur = c;
        EXPECT_TRUE(waitUntil([c] { return c->aRecu(); }));
        return c;
    }
    // Asks the server, not a local cache, so a non-empty map proves that the write has landed. A
    // missing document gives an empty map, which the waits in plan() and service() rely on.
    QVariantMap stocke(const QString& path)
    {
        return await(cloud.documents()->doc("tenants/t1/" + path).get(cloud::Source::Server)).data;
    }
    QString dernier() const { return annonces.isEmpty() ? QString() : annonces.last(); }

    // The order of these members matters: the store is built from the cloud's documents and the
    // repository from the store, and they are destroyed in reverse.
    test::CloudFixture cloud;
    std::shared_ptr<test::AbonnesStore> store = std::make_shared<test::AbonnesStore>(cloud.documents());
    data::AbonnementRepository repo{QStringLiteral("t1"), test::abonnesUser(true), store};
    QPointer<AbonneDetailController> controleur;
    QStringList annonces;
};

const QString kSansDroit = QStringLiteral("Rien n'a été enregistré : Vous n'avez pas le droit de gérer les abonnements.");

} // namespace

TEST_F(AbonneDetailControllerTest, SuitLAbonneEtSaFormule)
{
    const QString fid = plan(models::ModeAbo::fixe, 20);
    const QString id = abonne(fid, 5);
    AbonneDetailController* c = make(id);
    int changements = 0;
    QObject::connect(c, &AbonneDetailController::changed, c, [&] { ++changements; });
    // Having received the subscriber is not enough, the state needs the plan as well: one period
    // at 20 less 5 paid gives the 15 below.
    ASSERT_TRUE(waitUntil([&] { return c->formule().has_value(); }));
    ASSERT_TRUE(c->abonne());
    EXPECT_EQ(c->abonne()->nom, QStringLiteral("Awa Kabila"));
    EXPECT_EQ(c->formule()->id, fid);
    EXPECT_DOUBLE_EQ(c->etat().solde, 15);
    EXPECT_TRUE(c->paiements().isEmpty());

    // A subscriber removed elsewhere: absent, and no plan nor state any more.
    await(cloud.documents()->doc(QStringLiteral("tenants/t1/abonnes/") + id).remove());
    EXPECT_TRUE(waitUntil([&] { return !c->abonne(); }));
    EXPECT_GE(changements, 1);
    EXPECT_TRUE(c->aRecu());
    EXPECT_FALSE(c->formule());
    EXPECT_DOUBLE_EQ(c->etat().solde, 0);

    // One never written is told as absent too.
    AbonneDetailController* inconnu = make(QStringLiteral("243899999999"));
    EXPECT_FALSE(inconnu->abonne());
    delete inconnu;
}

TEST_F(AbonneDetailControllerTest, UnReglementEstCompleteEcritEtCompte)
{
    const QString fid = plan(models::ModeAbo::fixe, 20);
    const QString id = abonne(fid);
    AbonneDetailController* c = make(id);
    ASSERT_TRUE(waitUntil([&] { return c->formule().has_value(); }));

    // Just the amount, the date and the means are entered. The controller must fill in the rest
    // from the subscriber, the account and the signed-in agent.
    models::PaiementAbo saisi;
    saisi.montant = 20;
    saisi.at = QDateTime(QDate(2026, 12, 1), QTime(10, 30));
    saisi.mode = QStringLiteral("Espèces");
    const std::optional<AbonneDetailController::Encaissement> fait = await(c->encaisser(saisi));
    ASSERT_TRUE(fait);
    EXPECT_TRUE(annonces.isEmpty());
    EXPECT_FALSE(fait->paiement.id.isEmpty());
    EXPECT_EQ(fait->paiement.abonneId, id);
    EXPECT_EQ(fait->paiement.abonneNom, QStringLiteral("Awa Kabila"));
    EXPECT_EQ(fait->paiement.devise, QStringLiteral("USD"));
    EXPECT_EQ(fait->paiement.agentId, QStringLiteral("u1"));
    EXPECT_EQ(fait->paiement.agentNom, QStringLiteral("Agent Une"));
    EXPECT_EQ(fait->paiement.ville, QStringLiteral("Goma"));
    // The key comes from the payment's own date, 1 December 2026, and not from the day it is
    // recorded.
    EXPECT_EQ(fait->paiement.periodeCle, QStringLiteral("2026-12"));
    EXPECT_EQ(fait->paiement.mode, QStringLiteral("Espèces"));
    // The receipt counts the payment before the subscriber's document comes back.
    EXPECT_DOUBLE_EQ(fait->compte.totalPaye, 20);
    EXPECT_DOUBLE_EQ(fait->etat.solde, 0);
    ASSERT_TRUE(fait->formule);
    EXPECT_EQ(fait->formule->id, fid);

    // The payment and the subscriber's new total come through separate reads, in no set order, so
    // both are waited for.
    EXPECT_TRUE(waitUntil([&] { return c->paiements().size() == 1 && c->abonne()->totalPaye == 20; }));
    EXPECT_EQ(c->paiements().first().id, fait->paiement.id);

    // Without the right: nothing written, and why told.
    AbonneDetailController* sansDroit = make(id, false);
    EXPECT_FALSE(await(sansDroit->encaisser(saisi)));
    // Compares the whole list: nothing was announced by the successful payment above, and the
    // refusal is announced once.
    EXPECT_EQ(annonces, QStringList{kSansDroit});
    delete sansDroit;
}

TEST_F(AbonneDetailControllerTest, LesServicesOffertsSuiventLaFormuleEtLaDevise)
{
    const QString seance = service(QStringLiteral("Séance"), QStringLiteral("USD"));
    const QString atelier = service(QStringLiteral("Atelier"), QStringLiteral("USD"));
    service(QStringLiteral("Séance CDF"), QStringLiteral("CDF"));
    service(QStringLiteral("Ancienne"), QStringLiteral("USD"), false);

    // A plan that names services limits the offer to them; an empty list leaves all the active
    // ones in the account's currency. "Séance CDF" and the inactive "Ancienne" must therefore not
    // appear in any case. "Atelier" was created second but is offered first.
    const struct {
        const char* nom;
        QStringList services; // the plan's; empty: every active one
        bool refuserLecture;
        QStringList offerts;  // by name; empty: none offered
        QString annonce;
    } cas[] = {
        {"toutes les actives dans la devise", {}, false, {QStringLiteral("Atelier"), QStringLiteral("Séance")}, {}},
        {"celles de la formule", {seance}, false, {QStringLiteral("Séance")}, {}},
        {"aucune de la formule", {QStringLiteral("absent")}, false, {},
         QStringLiteral("Aucun service facturable n'est défini pour cette formule : il n'y a rien à enregistrer.")},
        {"lecture refusée", {}, true, {}, QStringLiteral("Rien n'a été enregistré : Serveur injoignable.")},
    };
    const QString id = abonne(plan(models::ModeAbo::prestation));
    AbonneDetailController* c = make(id);
    ASSERT_TRUE(waitUntil([&] { return c->formule().has_value(); }));
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        annonces.clear();
        // Changed on a copy that is never saved: the offer must follow the plan handed in, not the
        // stored one.
        models::FormuleAbo f = *c->formule();
        f.services = k.services;
        // Refused during this one call and put back straight after, so that the next case starts
        // with working reads.
        store->refuserRequetes = k.refuserLecture;
        const std::optional<QList<models::ServiceAbo>> offerts = await(c->servicesProposables(f));
        store->refuserRequetes = false;
        QStringList noms;
        if (offerts) {
            for (const models::ServiceAbo& s : *offerts)
                noms << s.nom;
        }
        EXPECT_EQ(noms, k.offerts);
        // With nothing to offer the result is no value at all, not an empty list, whether the
        // services were missing or could not be read.
        EXPECT_EQ(offerts.has_value(), !k.offerts.isEmpty());
        if (k.annonce.isEmpty()) {
            EXPECT_TRUE(annonces.isEmpty());
        } else {
            EXPECT_EQ(annonces, QStringList{k.annonce});
        }
    }

    // Only services in another currency than the account's: said so, with the currency.
    await(repo.deleteService(seance));
    await(repo.deleteService(atelier));
    annonces.clear();
    EXPECT_FALSE(await(c->servicesProposables(*c->formule())));
    EXPECT_EQ(dernier(), QStringLiteral("Aucun service facturable en USD n'est défini pour cette formule : "
                                        "il n'y a rien à enregistrer."));
}

TEST_F(AbonneDetailControllerTest, UnePrestationEnregistreePuisAnnulee)
{
    const QString fid = plan(models::ModeAbo::prestation);
    const QString sid = service(QStringLiteral("Séance"), QStringLiteral("USD"));
    const QString id = abonne(fid);
    AbonneDetailController* c = make(id);
    ASSERT_TRUE(waitUntil([&] { return c->formule().has_value(); }));

    models::Prestation saisie;
    saisie.serviceId = sid;
    saisie.nom = QStringLiteral("Séance");
    saisie.qte = 2;
    saisie.prixUnitaire = 10;
    saisie.devise = QStringLiteral("USD");
    saisie.at = QDateTime(QDate(2026, 3, 12), QTime(9, 0));
    // The stored plan keeps its default periodicity. Handing in a weekly copy shows which of the
    // two decides the entry's period key.
    models::FormuleAbo hebdo = *c->formule();
    hebdo.periodicite = models::Periodicite::semaine;
    await(c->enregistrerPrestation(saisie, hebdo));
    EXPECT_EQ(annonces, QStringList{QStringLiteral("Prestation enregistrée.")});
    // 2 × 10 = 20 on the subscriber's total. Entry and total arrive separately, so the test waits
    // for both before reading the entry.
    ASSERT_TRUE(waitUntil([&] { return c->prestations().size() == 1 && c->abonne()->totalPresta == 20; }));
    const models::Prestation ecrite = c->prestations().first();
    EXPECT_EQ(ecrite.abonneId, id);
    EXPECT_EQ(ecrite.abonneNom, QStringLiteral("Awa Kabila"));
    EXPECT_EQ(ecrite.agentId, QStringLiteral("u1"));
    EXPECT_EQ(ecrite.agentNom, QStringLiteral("Agent Une"));
    EXPECT_EQ(ecrite.ville, QStringLiteral("Goma"));
    // On the period of the plan handed in.
    EXPECT_EQ(ecrite.periodeCle, models::clePeriode(QDate(2026, 3, 12), models::Periodicite::semaine));
    // The first day is included and the last is not: the entry of the 12th is found from the 12th
    // to the 13th, but not from the 1st to the 12th.
    EXPECT_EQ(c->prestationsEntre(QDate(2026, 3, 12), QDate(2026, 3, 13)).size(), 1);
    EXPECT_TRUE(c->prestationsEntre(QDate(2026, 3, 13), QDate(2026, 3, 20)).isEmpty());
    EXPECT_TRUE(c->prestationsEntre(QDate(2026, 3, 1), QDate(2026, 3, 12)).isEmpty());

    // In another currency than the account's: the repository's refusal is told.
    annonces.clear();
    models::Prestation autre = saisie;
    autre.devise = QStringLiteral("CDF");
    await(c->enregistrerPrestation(autre, hebdo));
    ASSERT_EQ(annonces.size(), 1);
    EXPECT_TRUE(annonces.first().startsWith(QStringLiteral("Rien n'a été enregistré : Cette prestation est en CDF")))
        << annonces.first().toStdString();

    annonces.clear();
    // Takes the entry as read back, with the identifier it was stored under. The empty list and
    // the zero total below also show that the refused CDF entry left no trace.
    await(c->annulerPrestation(ecrite));
    EXPECT_EQ(annonces, QStringList{QStringLiteral("Prestation annulée.")});
    EXPECT_TRUE(waitUntil([&] { return c->prestations().isEmpty() && c->abonne()->totalPresta == 0; }));
}

TEST_F(AbonneDetailControllerTest, LesAnnulationsDisentLeurIssue)
{
    // Starts with 20 already paid, and the payment recorded below brings the total to 40.
    // Cancelling must bring it back to 20 and not to 0: the amount of that one payment is taken
    // off.
    const QString id = abonne(plan(models::ModeAbo::fixe, 20), 20);
    models::PaiementAbo p;
    p.abonneId = id;
    p.montant = 20;
    p.devise = QStringLiteral("USD");
    p.at = zerya::now().toLocalTime();
    p.id = await(repo.enregistrerPaiement(p));
    models::Prestation presta;
    // This entry is never stored; it is there to be refused for want of the right.
    presta.id = QStringLiteral("x1");
    presta.abonneId = id;

    AbonneDetailController* sansDroit = make(id, false);
    await(sansDroit->annulerPaiement(p));
    await(sansDroit->annulerPrestation(presta));
    // One announcement for each attempt, with the same wording for a payment and a service.
    EXPECT_EQ(annonces, (QStringList{kSansDroit, kSansDroit}));
    delete sansDroit;

    annonces.clear();
    AbonneDetailController* c = make(id);
    ASSERT_TRUE(waitUntil([&] { return c->paiements().size() == 1 && c->abonne()->totalPaye == 40; }));
    await(c->annulerPaiement(p));
    EXPECT_EQ(annonces, QStringList{QStringLiteral("Règlement annulé.")});
    EXPECT_TRUE(waitUntil([&] { return c->paiements().isEmpty() && c->abonne()->totalPaye == 20; }));
}

TEST_F(AbonneDetailControllerTest, UnReglementDontLeControleurPartSArreteSansRienDire)
{
    const QString id = abonne(plan(models::ModeAbo::fixe, 20));
    AbonneDetailController* c = make(id);
    ASSERT_TRUE(waitUntil([&] { return c->formule().has_value(); }));
    models::PaiementAbo saisi;
    saisi.montant = 20;
    saisi.at = zerya::now().toLocalTime();

    // Holding the reads stops the payment partway. Both the switch and the count come before the
    // call, so that the read it starts is certain to be counted.
    store->retenirLectures = true;
    const int avant = store->lectures;
    QCoro::Task<std::optional<AbonneDetailController::Encaissement>> encaissement = c->encaisser(saisi);
    // Once a new read has begun, the payment is known to be under way; deleting the controller
    // earlier might not catch it waiting.
    ASSERT_TRUE(waitUntil([&] { return store->lectures > avant; }));
    delete c;
    // Released after the delete, so the answer comes back to a controller that no longer exists.
    // The awaited task must then end with OwnerGone, and no success or failure may be announced.
    store->retenirLectures = false;
    EXPECT_THROW(await(std::move(encaissement)), OwnerGone);
    EXPECT_TRUE(annonces.isEmpty());
    // The write itself was the repository's: it still lands.
    EXPECT_TRUE(waitUntil([&] { return stocke(QStringLiteral("abonnes/") + id).value("totalPaye").toDouble() == 20; }));
}
