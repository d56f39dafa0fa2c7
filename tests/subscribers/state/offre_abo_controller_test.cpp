// The offer page's flows without the page: the plans and services followed
// live, each write and deletion told (or its refusal), the services read for
// a plan's sheet, the catalogue's active services offered, and an import
// whose report still comes once the controller is gone.

#include "subscribers/state/offre_abo_controller.h"

#include "base/errors.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/subscribers/subscribers_world.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace zerya;
using state::OffreAboController;
using test::await;
using test::waitUntil;

namespace {

// The name is made from the id, and price and currency are fixed, so the import test can tell from
// a written service which item it came from and that its values were carried over.
models::CatalogItem offreCtlItem(const QString& id, const QString& nature, bool actif = true)
{
    models::CatalogItem c;
    c.id = id;
    c.nature = nature;
    c.name = QStringLiteral("Article ") + id;
    c.pv = 7.5;
    c.devise = QStringLiteral("CDF");
    c.active = actif;
    return c;
}

class OffreAboControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Someone is signed in before the app-wide services are installed, so what the tests build
        // afterwards finds a user in place.
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    void TearDown() override
    {
        // The controller goes while the cloud services it follows its lists through are still
        // installed. After a test that deleted it, the pointer is null and this does nothing.
        delete controleur.data();
        cloud::resetCloudApp();
    }

    // Unlike a replacing helper, this leaves the previous controller alive and the announcements
    // as they are. Only the latest one is deleted in TearDown, so a test that makes two has to
    // delete the first itself.
    OffreAboController* make(bool droit = true)
    {
        // The controller gets a repository of its own with the right under test, over the store
        // shared with repo. Thus repo can prepare and check records even when the controller may
        // not write.
        auto* c = new OffreAboController(data::AbonnementRepository(QStringLiteral("t1"), test::abonnesUser(droit), store),
                                         [this](QString tenantId) -> QCoro::Task<QList<models::CatalogItem>> {
                                             // Noted before any failure, so the workspace asked
                                             // for is known even when the reading is refused.
                                             lectureDe = tenantId;
                                             if (!catalogueEchec.isEmpty())
                                                 throw UserFacingError(catalogueEchec);
                                             QList<models::CatalogItem> copie = catalogue;
                                             co_return copie;
                                         });
        QObject::connect(c, &OffreAboController::annonce, c, [this](const QString& m) { annonces << m; });
        controleur = c;
        return c;
    }
    QString dernier() const { return annonces.isEmpty() ? QString() : annonces.last(); }
    // Writes through repo rather than the controller and waits until the server has the record, so
    // that a test starts from a settled state and can delete or count it right away.
    QString formule(const QString& nom)
    {
        models::FormuleAbo f;
        f.nom = nom;
        f.mode = models::ModeAbo::fixe;
        f.montantFixe = 10;
        const QString id = await(repo.saveFormule(f));
        EXPECT_TRUE(waitUntil([&] { return existe(QStringLiteral("aboFormules/") + id); }));
        return id;
    }
    // Same wait as for a plan: the id is handed back once the server returns the record.
    QString service(const QString& nom)
    {
        models::ServiceAbo s;
        s.nom = nom;
        s.prixUnitaire = 3;
        const QString id = await(repo.saveService(s));
        EXPECT_TRUE(waitUntil([&] { return existe(QStringLiteral("aboServices/") + id); }));
        return id;
    }
    // Asks the server itself, so a write still waiting on the device does not count as present. A
    // document without data counts as absent.
    bool existe(const QString& path)
    {
        return !await(cloud.documents()->doc("tenants/t1/" + path).get(cloud::Source::Server)).data.isEmpty();
    }

    // The order of these members matters: the store is built on the cloud's documents and repo on
    // the store, and they are destroyed the other way round.
    test::CloudFixture cloud;
    std::shared_ptr<test::AbonnesStore> store = std::make_shared<test::AbonnesStore>(cloud.documents());
    data::AbonnementRepository repo{QStringLiteral("t1"), test::abonnesUser(true), store};
    QPointer<OffreAboController> controleur;
    QStringList annonces;
    QList<models::CatalogItem> catalogue;
    QString catalogueEchec;
    QString lectureDe;
};

} // namespace

TEST_F(OffreAboControllerTest, SuitLesFormulesEtLesServices)
{
    OffreAboController* c = make();
    int formulesDites = 0;
    int servicesDits = 0;
    QObject::connect(c, &OffreAboController::formulesChanged, c, [&] { ++formulesDites; });
    QObject::connect(c, &OffreAboController::servicesChanged, c, [&] { ++servicesDits; });

    formule(QStringLiteral("Mensuel"));
    service(QStringLiteral("Séance"));
    // The records were written through repo, not through the controller: they reach its lists by
    // the live following alone, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return c->formules().size() == 1 && c->services().size() == 1; }));
    EXPECT_EQ(c->formules().first().nom, QStringLiteral("Mensuel"));
    EXPECT_EQ(c->services().first().nom, QStringLiteral("Séance"));
    // Lower bounds, since the following may also signal its first, still empty, answer.
    EXPECT_GE(formulesDites, 1);
    EXPECT_GE(servicesDits, 1);
    EXPECT_TRUE(c->peutGerer());
    EXPECT_EQ(c->repository().tenantId(), QStringLiteral("t1"));

    // A deletion elsewhere reaches the list.
    await(repo.deleteFormule(c->formules().first().id));
    EXPECT_TRUE(waitUntil([&] { return c->formules().isEmpty(); }));
}

// The rows share their data, so their order counts. The refusals come first, while Mensuel and
// Séance still exist; then the two saves; then the deletions that remove those two and leave Hebdo
// and Passage.
TEST_F(OffreAboControllerTest, EcrituresEtSuppressionsDisentLeurIssue)
{
    const QString fid = formule(QStringLiteral("Mensuel"));
    const QString sid = service(QStringLiteral("Séance"));
    const QString refus = QStringLiteral("Rien n'a été enregistré : Quota dépassé.");
    const QString sansDroit = QStringLiteral("Rien n'a été enregistré : Vous n'avez pas le droit de gérer les abonnements.");

    struct Cas {
        const char* nom;
        bool droit;
        bool serveurRefuse;
        // Takes the controller as an argument, because each row is given a fresh one with its own
        // right.
        std::function<QCoro::Task<void>(OffreAboController*)> action;
        QString annonce;           // empty: nothing said
        QString cheminQuiReste;    // the record still there afterwards (none: gone)
        QString cheminQuiDisparait;
    };
    models::FormuleAbo nouvelle;
    nouvelle.nom = QStringLiteral("Hebdo");
    models::ServiceAbo nouveau;
    nouveau.nom = QStringLiteral("Passage");
    const Cas cas[] = {
        {"formule sans droit", false, false, [&](OffreAboController* c) { return c->enregistrerFormule(nouvelle); },
         sansDroit, {}, {}},
        {"service sans droit", false, false, [&](OffreAboController* c) { return c->enregistrerService(nouveau); },
         sansDroit, {}, {}},
        {"suppression de formule refusée", true, true, [&](OffreAboController* c) { return c->supprimerFormule(fid); },
         refus, QStringLiteral("aboFormules/") + fid, {}},
        {"suppression de service refusée", true, true, [&](OffreAboController* c) { return c->supprimerService(sid); },
         refus, QStringLiteral("aboServices/") + sid, {}},
        {"formule enregistrée", true, false, [&](OffreAboController* c) { return c->enregistrerFormule(nouvelle); },
         {}, {}, {}},
        {"service enregistré", true, false, [&](OffreAboController* c) { return c->enregistrerService(nouveau); },
         {}, {}, {}},
        {"formule supprimée", true, false, [&](OffreAboController* c) { return c->supprimerFormule(fid); },
         QStringLiteral("Formule supprimée."), {}, QStringLiteral("aboFormules/") + fid},
        {"service supprimé", true, false, [&](OffreAboController* c) { return c->supprimerService(sid); },
         QStringLiteral("Service supprimé."), {}, QStringLiteral("aboServices/") + sid},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        delete controleur.data();
        annonces.clear();
        OffreAboController* c = make(k.droit);
        // Counted from the commits made so far, so the refusal starts at this row's own write:
        // after 2 commits the value is 3. Zero means nothing is refused.
        store->refuserDepuis = k.serveurRefuse ? store->commits + 1 : 0;
        await(k.action(c));
        store->refuserDepuis = 0;
        // A save that works is silent, while a deletion that works says so; an empty text in the
        // table therefore asserts silence.
        if (k.annonce.isEmpty()) {
            EXPECT_TRUE(annonces.isEmpty()) << annonces.join(QLatin1Char('|')).toStdString();
        } else {
            EXPECT_EQ(annonces, QStringList{k.annonce});
        }
        // A refused deletion must leave the record on the server, not merely announce the refusal.
        if (!k.cheminQuiReste.isEmpty()) {
            EXPECT_TRUE(existe(k.cheminQuiReste));
        }
        if (!k.cheminQuiDisparait.isEmpty()) {
            EXPECT_FALSE(existe(k.cheminQuiDisparait));
        }
    }
    // The two saves reached the server.
    EXPECT_TRUE(waitUntil([&] {
        // One of each is the full balance: the records made at the start were deleted by the last
        // two rows, and the rows refused for want of a right wrote nothing.
        const QList<models::FormuleAbo> f = await(repo.fetchFormules());
        const QList<models::ServiceAbo> s = await(repo.fetchServices());
        return f.size() == 1 && f.first().nom == QStringLiteral("Hebdo") && s.size() == 1 &&
               s.first().nom == QStringLiteral("Passage");
    }));
}

TEST_F(OffreAboControllerTest, LesServicesDUneFeuilleDeFormule)
{
    service(QStringLiteral("Séance"));
    service(QStringLiteral("Atelier"));
    OffreAboController* c = make();
    const std::optional<QList<models::ServiceAbo>> lus = await(c->lireServices());
    ASSERT_TRUE(lus);
    ASSERT_EQ(lus->size(), 2);
    // Atelier was written second yet comes first.
    EXPECT_EQ(lus->at(0).nom, QStringLiteral("Atelier")); // by name
    EXPECT_TRUE(annonces.isEmpty());

    store->refuserRequetes = true;
    // An unreadable list gives no value at all, which a caller can tell from a workspace that has
    // no services.
    EXPECT_FALSE(await(c->lireServices()));
    EXPECT_EQ(dernier(), QStringLiteral("Rien n'a été enregistré : Serveur injoignable."));
}

TEST_F(OffreAboControllerTest, LeCatalogueOffreSesServicesActifs)
{
    OffreAboController* c = make();
    catalogue = {offreCtlItem(QStringLiteral("p1"), QStringLiteral("produit")),
                 offreCtlItem(QStringLiteral("s1"), QStringLiteral("service")),
                 offreCtlItem(QStringLiteral("s2"), QStringLiteral("service"), false),
                 offreCtlItem(QStringLiteral("s3"), QStringLiteral("service"))};
    // p1 is dropped as a product and s2 as inactive; s1 and s3 stay in the catalogue's order.
    const std::optional<QList<models::CatalogItem>> offerts = await(c->servicesDuCatalogue());
    EXPECT_EQ(lectureDe, QStringLiteral("t1"));
    ASSERT_TRUE(offerts);
    ASSERT_EQ(offerts->size(), 2);
    EXPECT_EQ(offerts->at(0).id, QStringLiteral("s1"));
    EXPECT_EQ(offerts->at(1).id, QStringLiteral("s3"));
    EXPECT_TRUE(annonces.isEmpty());

    catalogue = {offreCtlItem(QStringLiteral("p1"), QStringLiteral("produit")),
                 offreCtlItem(QStringLiteral("s2"), QStringLiteral("service"), false)};
    // When the filter leaves nothing, the result is no value plus an announcement, not an empty
    // list to choose from.
    EXPECT_FALSE(await(c->servicesDuCatalogue()));
    EXPECT_EQ(dernier(), QStringLiteral("Le catalogue ne contient aucun service actif à reprendre."));

    // The failure is thrown by the reader before the list is looked at, so its text replaces the
    // message about an empty choice.
    catalogueEchec = QStringLiteral("Catalogue illisible.");
    EXPECT_FALSE(await(c->servicesDuCatalogue()));
    EXPECT_EQ(dernier(), QStringLiteral("Rien n'a été enregistré : Catalogue illisible."));
}

TEST_F(OffreAboControllerTest, LImportEcritLesServicesEtRendCompte)
{
    OffreAboController* c = make();
    const QList<models::CatalogItem> coches = {offreCtlItem(QStringLiteral("s1"), QStringLiteral("service")),
                                               offreCtlItem(QStringLiteral("s3"), QStringLiteral("service"))};
    const data::ImportServicesAbo r = await(c->importer(coches));
    EXPECT_EQ(r.demandes, 2);
    EXPECT_EQ(r.ecrits, 2);
    EXPECT_TRUE(r.echec.isEmpty());
    EXPECT_EQ(OffreAboController::texteImport(r), QStringLiteral("2 service(s) repris du catalogue."));
    const QList<models::ServiceAbo> ecrits = await(repo.fetchServices());
    ASSERT_EQ(ecrits.size(), 2);
    // The order of the two services is not assumed: each is matched by the catalogue id it kept.
    // An imported service starts active, with the item's name, price and currency.
    for (const models::ServiceAbo& s : ecrits) {
        EXPECT_TRUE(s.catalogId == QStringLiteral("s1") || s.catalogId == QStringLiteral("s3"));
        EXPECT_EQ(s.nom, QStringLiteral("Article ") + s.catalogId);
        EXPECT_DOUBLE_EQ(s.prixUnitaire, 7.5);
        EXPECT_EQ(s.devise, QStringLiteral("CDF"));
        EXPECT_TRUE(s.actif);
    }

    // Without the right nothing is written, and the report says why.
    OffreAboController* sansDroit = make(false);
    // A missing right comes back in the report instead of as an exception: 2 asked, 0 written, and
    // the reason.
    const data::ImportServicesAbo refuse = await(sansDroit->importer(coches));
    EXPECT_EQ(refuse.demandes, 2);
    EXPECT_EQ(refuse.ecrits, 0);
    EXPECT_EQ(OffreAboController::texteImport(refuse),
              QStringLiteral("Rien n'a été enregistré : Vous n'avez pas le droit de gérer les abonnements."));
    delete c;
}

TEST_F(OffreAboControllerTest, LImportVaAuBoutUneFoisLeControleurParti)
{
    OffreAboController* c = make();
    // Two settings on the same commit: it is held so that the controller can be deleted meanwhile,
    // and it will be refused once let go.
    store->retenir = true;
    store->refuserDepuis = store->commits + 1;
    const int avant = store->commits;
    QCoro::Task<data::ImportServicesAbo> import =
        c->importer({offreCtlItem(QStringLiteral("s1"), QStringLiteral("service"))});
    // The commit is counted as soon as it starts, though it is held. Waiting for that makes sure
    // the deletion below falls in the middle of the write and not before it.
    ASSERT_TRUE(waitUntil([&] { return store->commits > avant; }));
    delete c;
    store->retenir = false;
    // The report is returned with the refusal's reason even though the controller no longer
    // exists, so the work after the write cannot depend on it.
    const data::ImportServicesAbo r = await(std::move(import));
    EXPECT_EQ(r.ecrits, 0);
    EXPECT_EQ(r.echec, QStringLiteral("Quota dépassé."));
}

// Three wordings chosen by the counts: all written, none written, and some. With 501 asked and 500
// written, both numbers are given and the reason explains the rest.
TEST(OffreAboTexteImport, DitCeQuiEstEcrit)
{
    const struct {
        int demandes;
        int ecrits;
        const char* echec;
        const char* texte;
    } cas[] = {
        {3, 3, "", "3 service(s) repris du catalogue."},
        {3, 0, "Quota dépassé.", "Rien n'a été enregistré : Quota dépassé."},
        {501, 500, "Quota dépassé.",
         "500 service(s) sur 501 repris du catalogue. Le reste n'a pas été enregistré : Quota dépassé."},
    };
    for (const auto& k : cas) {
        data::ImportServicesAbo r;
        r.demandes = k.demandes;
        r.ecrits = k.ecrits;
        r.echec = QString::fromUtf8(k.echec);
        EXPECT_EQ(OffreAboController::texteImport(r), QString::fromUtf8(k.texte));
    }
}
