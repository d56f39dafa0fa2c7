/*
 * Tests the pay slip screen from its text helpers up to the PDF it opens. A fake functions server
 * computes nothing: it returns prepared slips, and the tests check that the screen shows those
 * figures, sends the right requests and handles refusals. Widgets are found by object name, and
 * waits poll the screen's state because loads, deposits and PDFs run asynchronously. A successful
 * advance reloads the slip, so the number of slip calls tells whether a deposit went through.
 */
#include "attendance/ui/bulletin_screen.h"

#include "attendance/models/bulletin.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/local/document_server.h"
#include "platform/settings/app_settings.h"
#include "session/tenant_controller.h"
#include "tests/common/services/services_fixture.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/pdf_read_back.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <future>
#include <mutex>

using namespace zerya;
using test::FakeFunctionsServer;
using ui::BulletinScreen;
using Reply = FakeFunctionsServer::Reply;

namespace {

// A line of the slip as the server sends it. Percentage, typed amount and typed currency are left
// out when not given, so the screen must cope with missing keys and not only with zeros.
QVariantMap bsLigne(const QString& nom, double montant, QVariant pourcentage = {}, double saisi = 0,
                    const QString& devise = {})
{
    QVariantMap l{{"nom", nom}, {"montant", montant}};
    if (pourcentage.isValid())
        l.insert("pourcentage", pourcentage);
    if (saisi != 0)
        l.insert("montantSaisi", saisi);
    if (!devise.isEmpty())
        l.insert("deviseSaisie", devise);
    return l;
}

// The lines agree with their totals: 12.5 % of 300 is 37.5, the gains add up to 350, and 5 % of
// 350 is 17.5. The rest to pay is not 350 - 17.5 = 332.5, so 1 332,50 on the page proves that the
// server's figure is shown, not one worked out by the screen.
QVariantMap bsComplet()
{
    const QVariantMap bulletin{
        {"devise", "USD"},
        {"base", 300},
        {"baseGains", 300},
        {"baseRetenues", 350},
        {"remuneration", QVariantList{bsLigne("Salaire de base", 300), bsLigne("Prime", 37.5, 12.5),
                                      bsLigne("Transport", 12.5, {}, 5000, "CDF")}},
        {"totalRemuneration", 350},
        {"retenues", QVariantList{bsLigne("CNSS", 17.5, 5)}},
        {"totalRetenues", 17.5},
        {"resteAPayer", 1332.5},
        {"reportAvance", 0},
    };
    return {{"bulletin", bulletin}, {"situation", QVariantMap{{"joursPresents", 20}, {"joursOuvres", 22}}}};
}

// Calls of a function held until the test lets them go.
struct BsRetenue {
    std::promise<void> promesse;
    // Made from promesse, so it must be declared after it.
    std::shared_future<void> attente = promesse.get_future().share();
    std::once_flag une;
    // Setting a promise twice throws. The once flag lets a test release the calls and the
    // fixture's destructor release them again.
    void lacher()
    {
        std::call_once(une, [this] { promesse.set_value(); });
    }
};

class BulletinScreenTest : public ::testing::Test {
protected:
    // The cloud app is installed with the fake server's address before a screen is opened, since
    // opening one starts a load. The PDF viewer is replaced by one that only notes the path, so no
    // window opens and tests can read the file back.
    BulletinScreenTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        cloud.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        network.start();
        services::setPdfViewer([this](QObject*, QString chemin, QString, QString) -> QCoro::Task<void> {
            pdfs << chemin;
            co_return;
        });
    }
    // Held calls are released first, otherwise a blocked handler would keep the server from
    // ending. The viewer captures this fixture and is therefore removed before the members go.
    ~BulletinScreenTest() override
    {
        retenue.lacher();
        test::drainEvents();
        services::setPdfViewer({});
        cloud::resetCloudApp();
    }

    // The role and the human resources right are separate: rh gives the right to a user whose role
    // alone does not.
    static models::AppUser utilisateur(const QString& role, bool rh = false)
    {
        models::AppUser u(QStringLiteral("me"), QStringLiteral("Moi"), {}, QStringLiteral("t1"), role);
        u.canHr = rh;
        return u;
    }

    // The worker's currency is CDF while the full slip is in USD, so a test can tell which of the
    // two a text or request used.
    static models::Travailleur travailleur(const QString& poste = QStringLiteral("Caissier"))
    {
        models::Travailleur t;
        t.id = QStringLiteral("w1");
        t.nom = QStringLiteral("Amani Kahindo");
        t.posteNom = poste;
        t.ville = QStringLiteral("Goma");
        t.devise = QStringLiteral("CDF");
        return t;
    }

    // Opens the screen without waiting for its load. It is shown because several checks depend on
    // widget visibility.
    std::unique_ptr<BulletinScreen> ecran(std::optional<models::AppUser> user = utilisateur("tenant_admin"),
                                          models::Travailleur t = travailleur(), int annee = 2025, int mois = 3)
    {
        BulletinScreen::Deps deps;
        deps.repository = data::PresenceRepository(QStringLiteral("t1"), cloud.documents());
        deps.travailleur = std::move(t);
        deps.annee = annee;
        deps.mois = mois;
        deps.user = std::move(user);
        auto e = std::make_unique<BulletinScreen>(std::move(deps));
        e->resize(900, 800);
        e->show();
        return e;
    }
    // Waits until the load is over, whether it succeeded or failed; tests of failures use it too.
    // On a timeout the test is marked as failed but still gets the screen.
    std::unique_ptr<BulletinScreen> charge(std::optional<models::AppUser> user = utilisateur("tenant_admin"),
                                           models::Travailleur t = travailleur(), int annee = 2025, int mois = 3)
    {
        auto e = ecran(std::move(user), std::move(t), annee, mois);
        EXPECT_TRUE(test::waitUntil([&] { return !e->chargement(); }));
        return e;
    }
    // Replaces the earlier answer for the slip. Calling it after a load changes what the next
    // reload receives.
    void repondre(QVariantMap resultat)
    {
        server.on("rhBulletinDePaie", [resultat](const auto&) { return Reply::ok(resultat); });
    }

    // Gives null when no child has both this name and this type, which is how tests prove that an
    // action is not offered.
    template<class W>
    static W* child(QWidget* parent, const char* name)
    {
        return parent->findChild<W*>(QString::fromLatin1(name));
    }
    // Leaves out labels hidden within the parent but keeps visible ones with empty text, so a
    // blank percentage still takes its place in the list and lines can be compared by position.
    static QStringList textes(QWidget* parent, const char* name)
    {
        QStringList out;
        for (QLabel* l : parent->findChildren<QLabel*>(QString::fromLatin1(name)))
            if (l->isVisibleTo(parent))
                out << l->text();
        return out;
    }
    // Empty text stands for "no message shown".
    static QString snack(QWidget* e)
    {
        ui::SnackBar* bar = ui::SnackBar::current(e);
        return bar ? bar->message() : QString();
    }
    // The advance dialog, once the action opened it.
    // The advance dialog shown (a closed one waits for its deletion).
    static QDialog* ouvert(QWidget* e)
    {
        for (QDialog* d : e->findChildren<QDialog*>(QStringLiteral("avanceDialog")))
            if (d->isVisible())
                return d;
        return nullptr;
    }
    // The dialog opens asynchronously after the click, so it is waited for. Null after the time
    // limit.
    static QDialog* dialogue(QWidget* e)
    {
        test::waitUntil([&] { return ouvert(e) != nullptr; });
        return ouvert(e);
    }
    // The assertion leaves only this helper, not the calling test, which goes on with its own
    // checks.
    static void deposer(QWidget* e, const QString& texte)
    {
        QDialog* d = dialogue(e);
        ASSERT_NE(d, nullptr);
        child<QLineEdit>(d, "avanceMontant")->setText(texte);
        child<QPushButton>(d, "avanceDeposer")->click();
    }
    // The data of the advances that reached the server, in order of arrival. Calls to other
    // functions are skipped.
    QList<QVariantMap> avances() const
    {
        QList<QVariantMap> out;
        for (const auto& r : server.requests())
            if (r.function == "rhAvanceSurSalaire")
                out << r.data.toMap();
        return out;
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    std::shared_ptr<test::FakeConnectivity> connectivity = std::make_shared<test::FakeConnectivity>();
    services::NetworkService network{connectivity, cloud.documents()};
    test::ScopedNetworkService networkScope{network};
    BsRetenue retenue;
    QStringList pdfs;
};

} // namespace

TEST(BulletinScreenTexts, PeriodPayMonthAndTypedAmount)
{
    EXPECT_EQ(BulletinScreen::periodeEcran(2025, 3), "Mars 2025");
    EXPECT_EQ(BulletinScreen::periodeEcran(2026, 8), "Août 2026");
    EXPECT_EQ(BulletinScreen::moisDePaie(2026, 1), "2026-01");
    EXPECT_EQ(BulletinScreen::moisDePaie(2025, 12), "2025-12");
    // Comma and point both mark decimals, and a space between digits is ignored: "1 500" is 1500.
    // Blank, unreadable and negative input gives 0, which the dialog treats as nothing to deposit.
    const std::pair<const char*, double> cas[] = {
        {"150,5", 150.5}, {"150.5", 150.5}, {"", 0}, {"   ", 0}, {"abc", 0}, {"1 500", 1500}, {"-20", 0},
    };
    for (const auto& [texte, attendu] : cas)
        EXPECT_DOUBLE_EQ(BulletinScreen::montantDeposer(QString::fromUtf8(texte)), attendu) << texte;
}

TEST(BulletinScreenTexts, TheExplanationNamesTheExchangeOnlyWhenApplied)
{
    models::Bulletin b;
    b.baseGains = 300;
    b.baseRetenues = 350.25;
    const QString deux = "Pourcentages de rémunération calculés sur le salaire de base (300 USD). "
                         "Pourcentages de retenue calculés sur le total de rémunération (350,25 USD).";
    EXPECT_EQ(BulletinScreen::commentCaSeCalcule(b), deux);
    // Without this flag the rate is not mentioned, whatever taux holds. The wording follows
    // formule: "multiplier" gives a multiplication, the default a division.
    b.applique = true;
    b.taux = 2850.5;
    EXPECT_EQ(BulletinScreen::commentCaSeCalcule(b), deux + " Montants ramenés en USD au taux de 2 850,50, par division.");
    b.formule = "multiplier";
    EXPECT_TRUE(BulletinScreen::commentCaSeCalcule(b).endsWith(", par multiplication."));
}

TEST_F(BulletinScreenTest, ShowsTheSlipLineByLine)
{
    // The answer must be in place before the screen opens, because opening it starts the load.
    repondre(bsComplet());
    auto e = charge();
    const QVariantMap envoye = server.requests().first().data.toMap();
    // Compared as a whole map, so a missing key, an extra one or a different month would fail.
    EXPECT_EQ(envoye, (QVariantMap{{"travailleurId", "w1"}, {"annee", 2025}, {"mois", 3}}));
    EXPECT_EQ(child<ui::ZeryaAppBar>(e.get(), "bulletinAppBar")->title(), "Amani Kahindo");
    EXPECT_EQ(textes(e.get(), "bulletinPeriode"), QStringList{"Mars 2025"});
    EXPECT_EQ(textes(e.get(), "bulletinPoste"), QStringList{"Caissier"});

    // Gains and deductions use the same label names. Searching inside one section keeps their
    // lines apart.
    QWidget* gains = child<QWidget>(e.get(), "bulletinRemuneration");
    EXPECT_EQ(textes(gains, "bulletinTitre"), QStringList{"ÉLÉMENTS DE RÉMUNÉRATION"});
    EXPECT_EQ(textes(gains, "bulletinLigneNom"), (QStringList{"Salaire de base", "Prime", "Transport"}));
    // Lines without a percentage keep an empty label. The percentage is written with a point and
    // without padding, unlike the amounts beside it.
    EXPECT_EQ(textes(gains, "bulletinLignePct"), (QStringList{"", "12.5 %", ""}));
    EXPECT_EQ(textes(gains, "bulletinLigneMontant"), (QStringList{"300", "37,50", "12,50"}));
    // One text for three lines: only Transport was typed in another currency, and its origin shows
    // the typed 5000 CDF beside the 12,50 counted.
    EXPECT_EQ(textes(gains, "bulletinLigneOrigine"), QStringList{"5000 CDF"});
    EXPECT_EQ(textes(gains, "bulletinTotalLibelle"), QStringList{"Total rémunération"});
    EXPECT_EQ(textes(gains, "bulletinTotal"), QStringList{"350 USD"});
    EXPECT_TRUE(textes(gains, "bulletinRien").isEmpty());

    QWidget* retenues = child<QWidget>(e.get(), "bulletinRetenues");
    EXPECT_EQ(textes(retenues, "bulletinTitre"), QStringList{"RETENUES ET CHARGES"});
    EXPECT_EQ(textes(retenues, "bulletinLigneNom"), QStringList{"CNSS"});
    EXPECT_EQ(textes(retenues, "bulletinLignePct"), QStringList{"5 %"});
    EXPECT_EQ(textes(retenues, "bulletinTotal"), QStringList{"17,50 USD"});
    EXPECT_EQ(textes(e.get(), "bulletinNetMontant"), QStringList{"1 332,50 USD"});
    // The slip carries reportAvance 0 and a base of 300, so neither the carried-over advance nor
    // the missing base is mentioned.
    EXPECT_TRUE(textes(e.get(), "bulletinReport").isEmpty());
    EXPECT_TRUE(textes(e.get(), "bulletinSansBase").isEmpty());
    EXPECT_TRUE(child<QPushButton>(e.get(), "bulletinPdf")->isVisibleTo(e.get()));
    test::shootWidget(e.get(), QStringLiteral("bulletin-screen"));
}

TEST_F(BulletinScreenTest, AnEmptySlipSaysSoAndWarnsWithoutBase)
{
    // Lines, totals and base are absent, not zero. The screen must treat them as empty and still
    // show the slip.
    QVariantMap resultat{{"bulletin", QVariantMap{{"devise", "CDF"}, {"reportAvance", 150.5}}}};
    repondre(resultat);
    auto e = charge(utilisateur("tenant_admin"), travailleur(QString()));
    EXPECT_TRUE(textes(e.get(), "bulletinPoste").isEmpty());
    // Once for each of the two sections. Their totals are printed as "0 CDF" rather than left
    // blank.
    EXPECT_EQ(textes(e.get(), "bulletinRien"), (QStringList{"Rien à ce titre.", "Rien à ce titre."}));
    EXPECT_EQ(textes(e.get(), "bulletinTotal"), (QStringList{"0 CDF", "0 CDF"}));
    EXPECT_EQ(textes(e.get(), "bulletinReport"),
              QStringList{"L'avance dépasse le net de 150,50 CDF. Ce montant reste dû et se récupérera le mois "
                          "prochain."});
    EXPECT_EQ(textes(e.get(), "bulletinSansBase"),
              QStringList{"Aucun salaire de base n'est renseigné sur cette fiche : le bulletin ne peut rien "
                          "calculer. Renseignez-le dans les ressources humaines."});
    test::shootWidget(e.get(), QStringLiteral("bulletin-screen-vide"));
}

TEST_F(BulletinScreenTest, TheAdvanceReadsTheTypedAmountAndThePayMonth)
{
    repondre(bsComplet());
    server.on("rhAvanceSurSalaire", [](const auto&) { return Reply::ok(QVariantMap{{"ok", true}}); });
    // A January slip checks that the advance is tied to the month on screen and that the month is
    // padded, giving "2026-01".
    auto e = charge(utilisateur("tenant_admin"), travailleur(), 2026, 1);
    auto* action = child<QToolButton>(e.get(), "bulletinAvance");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->toolTip(), "Avance sur salaire");

    // Nothing typed, then cancelled: nothing deposited, nothing said.
    action->click();
    deposer(e.get(), QString());
    // The action is disabled while an advance is under way, so its return marks the end of the
    // attempt.
    ASSERT_TRUE(test::waitUntil([&] { return action->isEnabled(); }));
    action->click();
    child<QPushButton>(dialogue(e.get()), "avanceAnnuler")->click();
    ASSERT_TRUE(test::waitUntil([&] { return action->isEnabled(); }));
    // Waiting events run before the absence checks; otherwise a late message would go unseen.
    test::drainEvents();
    EXPECT_TRUE(avances().isEmpty());
    EXPECT_TRUE(snack(e.get()).isEmpty());

    action->click();
    // The advance is in the worker's currency, CDF, although the slip on screen is in USD.
    EXPECT_EQ(child<QLabel>(dialogue(e.get()), "avanceDevise")->text(), "CDF");
    test::shootWidget(dialogue(e.get()), QStringLiteral("bulletin-avance"));
    deposer(e.get(), "150,5");
    // The first call was the opening; the second is the reload after the deposit, so the slip
    // takes the new advance into account.
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("rhBulletinDePaie") == 2; }));
    ASSERT_EQ(avances().size(), 1);
    EXPECT_EQ(avances().first(), (QVariantMap{{"travailleurId", "w1"}, {"montant", 150.5}, {"devise", "CDF"},
                                               {"city", "Goma"}, {"moisPaie", "2026-01"}}));
    EXPECT_EQ(snack(e.get()), "Avance déposée. Elle apparaît maintenant dans les dépenses à valider : la caisse sert, "
                              "puis la validation suit son cours habituel.");
}

TEST_F(BulletinScreenTest, OneDepositAtATime)
{
    repondre(bsComplet());
    // Keeps the deposit unanswered until released, so the state during the call can be checked.
    server.on("rhAvanceSurSalaire", [this](const auto&) {
        retenue.attente.wait();
        return Reply::ok(QVariantMap{});
    });
    auto e = charge();
    auto* action = child<QToolButton>(e.get(), "bulletinAvance");
    action->click();
    deposer(e.get(), "40");
    // Wait for the request itself: only then is a deposit really under way.
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("rhAvanceSurSalaire") == 1; }));
    EXPECT_FALSE(action->isEnabled());
    EXPECT_EQ(e->avancesEnCours(), 1);
    // Even pressed, the disabled action opens nothing.
    action->click();
    test::drainEvents();
    EXPECT_EQ(ouvert(e.get()), nullptr);
    retenue.lacher();
    ASSERT_TRUE(test::waitUntil([&] { return action->isEnabled(); }));
    // One request in total: the second press was dropped, not kept for later.
    EXPECT_EQ(avances().size(), 1);
}

TEST_F(BulletinScreenTest, AFailedDepositSaysWhyAndReloadsNothing)
{
    repondre(bsComplet());
    server.on("rhAvanceSurSalaire",
              [](const auto&) { return Reply::error("FAILED_PRECONDITION", "Caisse de Goma fermée.", 400); });
    auto e = charge();
    child<QToolButton>(e.get(), "bulletinAvance")->click();
    deposer(e.get(), "40");
    ASSERT_TRUE(test::waitUntil([&] { return !snack(e.get()).isEmpty(); }));
    EXPECT_EQ(snack(e.get()), "Caisse de Goma fermée.");
    // Only the opening load: a refused advance changes nothing on the slip, so it is not read
    // again.
    EXPECT_EQ(server.callCount("rhBulletinDePaie"), 1);
    // The action comes back after a refusal so that the user can try again.
    EXPECT_TRUE(child<QToolButton>(e.get(), "bulletinAvance")->isEnabled());
}

TEST_F(BulletinScreenTest, OnlyTheHumanResourcesRightOffersTheAdvance)
{
    repondre(bsComplet());
    struct Cas {
        models::AppUser user;
        bool offerte;
    };
    // An administrator has the right by role, an agent only when canHr is set. The role "agent"
    // appears twice to show that the flag makes the difference.
    const Cas cas[] = {
        {utilisateur("tenant_admin"), true},
        {utilisateur("agent", true), true},
        {utilisateur("agent"), false},
        {utilisateur("presence"), false},
    };
    for (const Cas& c : cas) {
        auto e = charge(c.user);
        EXPECT_EQ(child<QToolButton>(e.get(), "bulletinAvance") != nullptr, c.offerte) << c.user.role.toStdString();
    }
    // With no user known the button is not created at all, rather than shown disabled.
    auto personne = charge(std::nullopt);
    EXPECT_EQ(child<QToolButton>(personne.get(), "bulletinAvance"), nullptr);
}

TEST_F(BulletinScreenTest, AFailedFirstLoadThenADepositWhoseReloadSucceeds)
{
    // The prefix "Exception: " in the server's message must not reach the user; the expected text
    // below starts after it.
    server.on("rhBulletinDePaie", [](const auto&) {
        return Reply::error("FAILED_PRECONDITION", "Exception: Fiche de paie indisponible.", 400);
    });
    server.on("rhAvanceSurSalaire", [](const auto&) { return Reply::ok(QVariantMap{}); });
    auto e = charge();
    EXPECT_EQ(e->erreur(), "Fiche de paie indisponible.");
    auto* pile = child<QStackedWidget>(e.get(), "bulletinPile");
    EXPECT_EQ(pile->currentWidget(), child<QLabel>(e.get(), "bulletinErreur"));
    EXPECT_EQ(child<QLabel>(e.get(), "bulletinErreur")->text(), "Fiche de paie indisponible.");
    // The bottom bar goes with a loaded slip, so it is hidden while there is only an error.
    EXPECT_FALSE(child<QWidget>(e.get(), "bulletinBas")->isVisibleTo(e.get()));
    auto* action = child<QToolButton>(e.get(), "bulletinAvance");
    // The advance needs the worker and the month, not the slip, so it stays available after a
    // failed load.
    EXPECT_TRUE(action->isEnabled());

    // Changed before the deposit, because the reload that follows must find the good answer.
    repondre(bsComplet());
    action->click();
    deposer(e.get(), "25");
    ASSERT_TRUE(test::waitUntil([&] { return e->resultat().has_value(); }));
    // A successful reload clears the old error and brings back the slip's page and the bottom bar.
    EXPECT_TRUE(e->erreur().isEmpty());
    EXPECT_EQ(pile->currentWidget(), child<QWidget>(e.get(), "bulletinDefilement"));
    EXPECT_EQ(textes(e.get(), "bulletinNetMontant"), QStringList{"1 332,50 USD"});
    EXPECT_TRUE(child<QWidget>(e.get(), "bulletinBas")->isVisibleTo(e.get()));
}

TEST_F(BulletinScreenTest, AnUnreadableSlipIsSaidLikeAFailedLoad)
{
    // The call succeeds but base is text where a number is needed. The failure comes from reading
    // the answer, and no partly read slip may remain.
    repondre(QVariantMap{{"bulletin", QVariantMap{{"base", "beaucoup"}}}});
    auto e = charge();
    EXPECT_FALSE(e->erreur().isEmpty());
    EXPECT_FALSE(e->resultat().has_value());
    EXPECT_FALSE(child<QWidget>(e.get(), "bulletinBas")->isVisibleTo(e.get()));
}

TEST_F(BulletinScreenTest, ThePdfOpensUnderItsFileName)
{
    repondre(bsComplet());
    auto e = charge();
    auto* bouton = child<QPushButton>(e.get(), "bulletinPdf");
    bouton->click();
    // Checked right after the click, without running events: the button is disabled at once, so a
    // double click cannot start two PDFs.
    EXPECT_FALSE(bouton->isEnabled());
    EXPECT_TRUE(e->pdfEnCours());
    // Both conditions are needed: the viewer is called before the work is marked as ended, and the
    // button returns only at the end.
    ASSERT_TRUE(test::waitUntil([&] { return !pdfs.isEmpty() && !e->pdfEnCours(); }));
    EXPECT_TRUE(bouton->isEnabled());
    // Spaces in the name become hyphens and the month is padded.
    EXPECT_TRUE(pdfs.first().endsWith("/Bulletin-Amani-Kahindo-2025-03.pdf")) << pdfs.first().toStdString();
    const test::PdfReadBack lu(test::PdfReadBack::FromFile{}, pdfs.first());
    EXPECT_TRUE(lu.has("Nom et prénom Amani Kahindo"));
    EXPECT_TRUE(lu.has("Poste Caissier"));
    EXPECT_TRUE(lu.has("Présence 20 jours sur 22"));
    EXPECT_TRUE(lu.has("NET À PAYER 1 332,50 USD"));
}

// Without a name in the invoice settings the slip names the business by the
// workspace's name, not "Entreprise".
TEST_F(BulletinScreenTest, ThePdfNamesTheBusinessByTheWorkspacesName)
{
    const QList<cloud::Write> nom{{cloud::WriteKind::Merge, "tenants/t1", {{"displayName", "Kivu Négoce"}}}};
    cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(nom); });
    // Declared before the screen, which keeps a pointer to it, so that it is destroyed after the
    // screen.
    state::TenantController espace;
    espace.load(QStringLiteral("t1"));
    // The workspace loads asynchronously; a PDF made before the name arrives could not carry it.
    ASSERT_TRUE(test::waitUntil([&] { return espace.tenant() && espace.tenant()->displayName == "Kivu Négoce"; }));
    repondre(bsComplet());
    // Built by hand because the fixture's ecran sets no workspace in the context.
    BulletinScreen::Deps deps;
    deps.repository = data::PresenceRepository(QStringLiteral("t1"), cloud.documents());
    deps.travailleur = travailleur();
    deps.annee = 2025;
    deps.mois = 3;
    deps.user = utilisateur("tenant_admin");
    deps.context.tenant = &espace;
    BulletinScreen e(std::move(deps));
    e.show();
    ASSERT_TRUE(test::waitUntil([&] { return !e.chargement(); }));
    child<QPushButton>(&e, "bulletinPdf")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !pdfs.isEmpty() && !e.pdfEnCours(); }));
    const test::PdfReadBack lu(test::PdfReadBack::FromFile{}, pdfs.first());
    EXPECT_TRUE(lu.has("Kivu Négoce")) << lu.flat().left(80).toStdString();
    // The fallback must be replaced by the name, not printed beside it.
    EXPECT_FALSE(lu.has("Entreprise"));
}
