// The period invoice's flows without the sheet: the document built from the
// workspace's settings (or why not), then printed, saved or sent, one action
// at a time, each outcome told, and a preparation whose controller goes.

#include "subscribers/state/facture_abo_controller.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <memory>

using namespace zerya;
using state::FactureAboController;
using test::await;
using test::waitUntil;

namespace {

// What the controller asked of the outside, and how the outside answers.
struct FactureCtlEspion {
    // One entry per call, its parts joined with '|', so a test checks how often, in what order and
    // with what a service was called by comparing a single list.
    QStringList reglagesDe;
    // Filled once the wait is over and no failure is set: a build that was refused leaves no entry
    // here.
    QStringList documents;
    QStringList impressions;
    // Filled before a set failure is thrown, unlike documents and envois, so a refused save still
    // shows that it was tried.
    QStringList rangements;
    QStringList envois;
    // An empty text lets the call succeed. Anything else is thrown as a UserFacingError, and the
    // tests look for that same text in the announcement.
    QString documentEchec;
    QString rangementEchec;
    bool rangementAbandonne = false;
    QString envoiEchec;
    std::shared_ptr<bool> libre = std::make_shared<bool>(true); // holds the document and the send

    // The lambdas keep a raw pointer to this object, so it has to outlive the controllers it
    // serves. The fixture sees to that by deleting its controller first.
    FactureAboController::Services services()
    {
        FactureAboController::Services s;
        s.reglages = [this](QString tenantId) -> QCoro::Task<models::InvoiceSettings> {
            reglagesDe << tenantId;
            models::InvoiceSettings r;
            r.companyName = QStringLiteral("Salle Zénith");
            co_return r;
        };
        s.document = [this](models::Abonne a, models::FactureAbo f, std::optional<models::FormuleAbo> formule,
                            models::InvoiceSettings r) -> QCoro::Task<QByteArray> {
            // The coroutine takes its own share of the flag, so the loop goes on reading the very
            // bool that the test flips, whatever happens meanwhile to the one who called it.
            const auto attente = libre;
            while (!*attente)
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            if (!documentEchec.isEmpty())
                throw UserFacingError(documentEchec);
            documents << a.id + QLatin1Char('|') + f.numero + QLatin1Char('|') + (formule ? formule->nom : QString()) +
                             QLatin1Char('|') + r.companyName;
            // The bytes are simply the invoice number, which lets the print test see that the
            // document built here is the one handed on.
            co_return f.numero.toUtf8();
        };
        s.imprimer = [this](QByteArray bytes, QString job) -> QCoro::Task<bool> {
            impressions << job + QLatin1Char('|') + QString::fromUtf8(bytes);
            co_return true;
        };
        s.ranger = [this](QByteArray, QString nom) -> QCoro::Task<services::RangementFichier> {
            rangements << nom;
            if (!rangementEchec.isEmpty())
                throw UserFacingError(rangementEchec);
            // The second value is true when the file was written. False without an exception
            // stands for a dialogue given up, which is not a failure.
            co_return services::RangementFichier{QStringLiteral("/tmp/") + nom, !rangementAbandonne};
        };
        s.envoyer = [this](QString tenant, QString conv, QByteArray, QString nom, QString legende) -> QCoro::Task<void> {
            const auto attente = libre;
            while (!*attente)
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            if (!envoiEchec.isEmpty())
                throw UserFacingError(envoiEchec);
            envois << tenant + QLatin1Char('|') + conv + QLatin1Char('|') + nom + QLatin1Char('|') + legende;
        };
        return s;
    }
};

// The plan costs 10 and starts on 15 January; by 20 March the periods of 15 January, 15 February
// and 15 March have begun. So 0 paid leaves 30 due, and 50 paid settles the invoice.
FactureAboController::Entree factureCtlEntree(double paye, const QString& telephone = QStringLiteral("0810000001"))
{
    FactureAboController::Entree e;
    e.abonne.id = QStringLiteral("243810000001");
    e.abonne.telephone = telephone;
    e.abonne.debut = QDate(2025, 1, 15).startOfDay();
    e.abonne.totalPaye = paye;
    models::FormuleAbo f;
    f.nom = QStringLiteral("Standard");
    f.montantFixe = 10;
    e.formule = f;
    e.maintenant = QDateTime(QDate(2025, 3, 20), QTime(12, 0));
    // Worked out from the three fields filled above, so it has to come after them. A test that
    // wants another state passes other arguments rather than editing the entry afterwards.
    e.etat = models::etatAbonne(e.abonne, e.formule, e.maintenant, 7);
    e.tenantId = QStringLiteral("t1");
    return e;
}

// For the entry above: 202503 agrees with its date of 20 March 2025, and the tail is the
// subscriber's id.
const QString kNumero = QStringLiteral("ABO-202503-243810000001");

class FactureAboControllerTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, while the spy and the lists that the controller's
    // lambdas write to still exist. If a test deleted the controller itself, the QPointer is null
    // and the delete does nothing.
    ~FactureAboControllerTest() override { delete controleur.data(); }

    // Replaces the previous controller, so a pointer from an earlier call is no longer valid. The
    // announcements and counters start again from zero, but the spy keeps its records and its
    // failures, which a test resets by hand.
    FactureAboController* make(FactureAboController::Entree e = factureCtlEntree(0))
    {
        delete controleur.data();
        annonces.clear();
        envoyees = 0;
        changements = 0;
        auto* c = new FactureAboController(std::move(e), espion.services());
        // With the controller as context object, the connection ends with it, and nothing is
        // counted for a controller already replaced.
        QObject::connect(c, &FactureAboController::annonce, c, [this](const QString& m) { annonces << m; });
        QObject::connect(c, &FactureAboController::envoyee, c, [this] { ++envoyees; });
        QObject::connect(c, &FactureAboController::changed, c, [this] { ++changements; });
        controleur = c;
        return c;
    }

    FactureCtlEspion espion;
    QPointer<FactureAboController> controleur;
    QStringList annonces;
    int envoyees = 0;
    int changements = 0;
};

} // namespace

TEST_F(FactureAboControllerTest, LeDocumentSeComposeUneFois)
{
    FactureAboController* c = make();
    EXPECT_EQ(c->facture().numero, kNumero);
    EXPECT_DOUBLE_EQ(c->facture().netAPayer, 30);
    EXPECT_TRUE(c->enPreparation());
    EXPECT_FALSE(c->aUnDocument());

    await(c->preparer());
    EXPECT_FALSE(c->enPreparation());
    EXPECT_TRUE(c->aUnDocument());
    // A lower bound: the test asks that the change be signalled, not how many times.
    EXPECT_GE(changements, 1);
    EXPECT_TRUE(annonces.isEmpty());
    EXPECT_EQ(espion.reglagesDe, QStringList{QStringLiteral("t1")});
    EXPECT_EQ(espion.documents, QStringList{QStringLiteral("243810000001|") + kNumero + QStringLiteral("|Standard|Salle Zénith")});

    await(c->imprimer());
    EXPECT_EQ(espion.impressions, QStringList{kNumero + QStringLiteral(".pdf|") + kNumero});
}

// With no document, the three actions return without reaching their service and without a word;
// the failed preparation has already said why.
TEST_F(FactureAboControllerTest, UnDocumentManqueNeLaisseRienFaire)
{
    espion.documentEchec = QStringLiteral("police absente");
    FactureAboController* c = make();
    await(c->preparer());
    EXPECT_FALSE(c->enPreparation());
    EXPECT_FALSE(c->aUnDocument());
    EXPECT_EQ(annonces, QStringList{QStringLiteral("La facture n'a pas pu être composée : police absente")});

    annonces.clear();
    await(c->imprimer());
    await(c->enregistrer());
    await(c->envoyer());
    EXPECT_TRUE(espion.impressions.isEmpty());
    EXPECT_TRUE(espion.rangements.isEmpty());
    EXPECT_TRUE(espion.envois.isEmpty());
    EXPECT_TRUE(annonces.isEmpty());
}

TEST_F(FactureAboControllerTest, LeFichierEnregistreDitSonIssue)
{
    const struct {
        const char* nom;
        const char* echec;
        bool abandonne;
        QStringList annonces;
    } cas[] = {
        {"enregistré", "", false, {QStringLiteral("Facture enregistrée.")}},
        {"abandonné dans le dialogue", "", true, {}},
        {"refusé", "disque plein", false, {QStringLiteral("La facture n'a pas pu être enregistrée : disque plein")}},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        // An empty text in the table becomes an empty QString, which the spy reads as no failure.
        espion.rangementEchec = QString::fromUtf8(k.echec);
        espion.rangementAbandonne = k.abandonne;
        espion.rangements.clear();
        FactureAboController* c = make();
        await(c->preparer());
        await(c->enregistrer());
        EXPECT_EQ(espion.rangements, QStringList{kNumero + QStringLiteral(".pdf")});
        EXPECT_EQ(annonces, k.annonces);
        // Whether saved, given up or refused, the action is released, otherwise the next one would
        // be held back.
        EXPECT_TRUE(c->action().isEmpty());
    }
}

TEST_F(FactureAboControllerTest, UnEnvoiTientLesAutresActions)
{
    FactureAboController* c = make();
    // Done while the flag is still raised: the document waits on the same flag as the send, and
    // would not finish once it is lowered.
    await(c->preparer());
    *espion.libre = false;
    bool fini = false;
    // Connected rather than awaited, because the send stays blocked until this test raises the
    // flag again further down.
    QCoro::connect(c->envoyer(), c, [&fini] { fini = true; });
    EXPECT_EQ(c->action(), QStringLiteral("envoi"));
    // Both return at once while the send holds the action, so awaiting them does not hang even
    // though the flag is down.
    await(c->enregistrer());
    await(c->imprimer());
    EXPECT_TRUE(espion.rangements.isEmpty());
    EXPECT_TRUE(espion.impressions.isEmpty());
    *espion.libre = true;
    ASSERT_TRUE(waitUntil([&] { return fini; }));
    EXPECT_TRUE(c->action().isEmpty());
    EXPECT_EQ(espion.envois, QStringList{QStringLiteral("t1|243810000001|") + kNumero + QStringLiteral(".pdf|Votre facture ") +
                                         kNumero + QStringLiteral(" — 30 $ à régler.")});
    EXPECT_EQ(annonces, QStringList{QStringLiteral("Facture envoyée sur WhatsApp.")});
    EXPECT_EQ(envoyees, 1);
}

TEST_F(FactureAboControllerTest, UnEnvoiRefuseOuSansNumero)
{
    espion.envoiEchec = QStringLiteral("stockage plein");
    FactureAboController* c = make();
    await(c->preparer());
    await(c->envoyer());
    EXPECT_EQ(annonces, QStringList{QStringLiteral("L'envoi a échoué : stockage plein")});
    EXPECT_EQ(envoyees, 0);
    EXPECT_TRUE(c->action().isEmpty());

    espion.envoiEchec.clear();
    // Two spaces count as no number. This call also deletes the first controller and empties the
    // announcements, so the checks below concern the new one alone.
    FactureAboController* sansNumero = make(factureCtlEntree(50, QStringLiteral("  ")));
    EXPECT_FALSE(sansNumero->aUnNumero());
    await(sansNumero->preparer());
    await(sansNumero->envoyer());
    EXPECT_TRUE(espion.envois.isEmpty());
    EXPECT_TRUE(annonces.isEmpty());
    EXPECT_EQ(envoyees, 0);
}

TEST_F(FactureAboControllerTest, LaLegendeDitCeQuiResteARegler)
{
    FactureAboController* c = make();
    EXPECT_EQ(FactureAboController::legende(c->facture()),
              QStringLiteral("Votre facture ") + kNumero + QStringLiteral(" — 30 $ à régler."));
    // 50 paid against 30 due: the caption drops the amount and ends after the number.
    FactureAboController* soldee = make(factureCtlEntree(50));
    EXPECT_TRUE(soldee->facture().estSoldee());
    EXPECT_EQ(FactureAboController::legende(soldee->facture()), QStringLiteral("Votre facture ") + kNumero + QLatin1Char('.'));
}

TEST_F(FactureAboControllerTest, PartiPendantLaPreparationNeDitRien)
{
    FactureAboController* c = make();
    *espion.libre = false;
    // The task is kept so that its end can be awaited after the controller is gone. The call has
    // already run up to the wait on the lowered flag.
    QCoro::Task<void> preparation = c->preparer();
    delete c;
    *espion.libre = true;
    // The flag is raised first, or this await would not end. The preparation then resumes, finds
    // its owner deleted and ends with OwnerGone instead of touching the controller.
    EXPECT_THROW(await(std::move(preparation)), OwnerGone);
    EXPECT_TRUE(annonces.isEmpty());
}
