/*
 * Drives the pay statement screen against a fake functions server and checks its months, totals,
 * rows, access rule and PDF. SetUp points the cloud at that server with a default reply; ouvrir
 * then builds the screen, which requests the clock's month for a user allowed to see it, and
 * charge waits for loading to end before widgets are read. A test that needs another reply
 * replaces the handler before the load it concerns. Time stands at 15 January 2026, so January is
 * the last reachable month and one step back crosses into another year.
 */
#include "attendance/ui/etat_paie_screen.h"

#include "base/clock.h"
#include "common/models/minutes_du_jour.h"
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

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <future>

using namespace zerya;
using test::FakeFunctionsServer;
using ui::EtatPaieScreen;
using Reply = FakeFunctionsServer::Reply;

namespace {

// The rows come unsorted and "bora" is in lower case, so the screen has to sort them itself and
// ignore case: a plain comparison would put bora after Chris. The totals agree with the rows, for
// example 255000 net less 50000 in advances leaves 205000 CDF.
QVariantMap epsEtat()
{
    QVariantMap amani{{"nom", "Amani"},  {"posteNom", "Caissier"}, {"devise", "USD"},      {"base", 400},
                      {"brut", 450},     {"net", 420},              {"avances", 0},         {"resteAPayer", 420},
                      {"retardMin", 95}};
    QVariantMap bora{{"nom", "bora"},     {"posteNom", "Magasinier"}, {"devise", "CDF"},
                     {"base", 250000},    {"brut", 260000},           {"net", 255000},
                     {"avances", 50000},  {"resteAPayer", 205000},    {"retardMin", 0}};
    // Has no post, base, gross, advances or lateness, which checks that a row with missing fields
    // is still shown. It also brings the USD headcount to 2 without changing the sums.
    QVariantMap chris{{"nom", "Chris"}, {"devise", "USD"}, {"net", 0}, {"resteAPayer", 0}};
    return {{"colonnes", QVariantList{}},
            {"lignes", QVariantList{chris, bora, amani}},
            {"totaux", QVariantMap{{"CDF", QVariantMap{{"effectif", 1},
                                                       {"brut", 260000},
                                                       {"net", 255000},
                                                       {"avances", 50000},
                                                       {"resteAPayer", 205000}}},
                                   {"USD", QVariantMap{{"effectif", 2},
                                                       {"brut", 450},
                                                       {"net", 420},
                                                       {"avances", 0},
                                                       {"resteAPayer", 420}}}}}};
}

// Lets the calls through when the test ends, whatever it asserted.
struct EpsVanne {
    std::shared_ptr<std::promise<void>> promesse = std::make_shared<std::promise<void>>();
    // Initialised from the promise, so it must stay declared after it. Handlers take a copy of
    // this future and wait on it.
    std::shared_future<void> ouverte = promesse->get_future().share();
    void ouvrir()
    {
        // A promise accepts one value and throws on the second. The test, TearDown and the
        // destructor may each open the gate, so a repeat is swallowed.
        try {
            promesse->set_value();
        } catch (const std::future_error&) {
        }
    }
    ~EpsVanne() { ouvrir(); }
};

// Members are destroyed in reverse order of declaration, so the network service must follow the
// connectivity and cloud it is built from, and the screen stays last so that it goes first.
class EtatPaieScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        cloud.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings settings;
        // Sends the screen's function calls to the fake server; this has to be set before the
        // cloud app is installed with these settings.
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        network.start();
        server.on("rhEtatDePaie", [](const auto&) { return Reply::ok(epsEtat()); });
    }
    void TearDown() override
    {
        // Opened first, so that a handler still waiting after a failed assertion can return. The
        // screen then goes, and its queued events run, while the cloud app is still installed.
        vanne.ouvrir();
        ecran.reset();
        test::drainEvents();
        // Drops the test's viewer, whose lambda refers to local variables that no longer exist
        // once the test body has returned.
        services::setPdfViewer({});
        cloud::resetCloudApp();
    }

    static models::AppUser utilisateur(const QString& role, bool rh = false)
    {
        models::AppUser u(QStringLiteral("me"), QStringLiteral("Moi"), {}, QStringLiteral("t1"), role);
        // The HR right is a flag apart from the role, so an agent can hold it.
        u.canHr = rh;
        return u;
    }

    EtatPaieScreen* ouvrir(std::optional<models::AppUser> user = utilisateur(QStringLiteral("tenant_admin")))
    {
        EtatPaieScreen::Deps deps;
        deps.user = std::move(user);
        // Replaces any earlier screen, so a test may call this several times; the old one is
        // destroyed once the new one is built.
        ecran = std::make_unique<EtatPaieScreen>(std::move(deps));
        ecran->resize(900, 800);
        ecran->show();
        return ecran.get();
    }
    bool charge() const
    {
        // A failed load also ends loading, so true doesn't mean success; erreur() and
        // aUnResultat() tell which it was.
        return test::waitUntil([this] { return !ecran->chargement(); });
    }
    template<class W>
    W* piece(const char* nom) const
    {
        // Gives null when no child has that object name, hidden children included in the search,
        // so tests assert the pointer where a missing widget is a likely failure.
        return ecran->findChild<W*>(QString::fromLatin1(nom));
    }
    QString moisAffiche() const
    {
        auto* l = piece<QLabel>("etatPaieMois");
        return l ? l->text() : QString();
    }
    // Needs at least one request already received, because last() on an empty list is invalid.
    QVariantMap dernierEnvoi() const { return server.requests().last().data.toMap(); }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    std::shared_ptr<test::FakeConnectivity> connectivity = std::make_shared<test::FakeConnectivity>();
    services::NetworkService network{connectivity, cloud.documents()};
    test::ScopedNetworkService networkScope{network};
    // Noon in the middle of the month keeps the same month in every time zone.
    VirtualClock clock{QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC)};
    ScopedClock scoped{clock};
    EpsVanne vanne;
    std::unique_ptr<EtatPaieScreen> ecran;
};

} // namespace

TEST_F(EtatPaieScreenTest, ChevronsWalkTheMonthsAndStopAtTheCurrentOne)
{
    ouvrir();
    ASSERT_TRUE(charge());
    // Compares the whole map, so an extra argument would fail too. Months are sent from 1 to 12.
    EXPECT_EQ(dernierEnvoi(), (QVariantMap{{"annee", 2026}, {"mois", 1}}));
    EXPECT_EQ(moisAffiche(), "Janvier 2026");
    ASSERT_TRUE(piece<QToolButton>("etatPaieSuivant"));
    EXPECT_FALSE(piece<QToolButton>("etatPaieSuivant")->isEnabled());
    // A click on a disabled button does nothing, so no load starts and the call count stays at 1.
    piece<QToolButton>("etatPaieSuivant")->click();
    EXPECT_FALSE(ecran->chargement());
    EXPECT_EQ(server.callCount("rhEtatDePaie"), 1);

    piece<QToolButton>("etatPaiePrecedent")->click();
    ASSERT_TRUE(charge());
    // One step back from month 1 of 2026 gives month 12 of 2025, not month 0.
    EXPECT_EQ(dernierEnvoi(), (QVariantMap{{"annee", 2025}, {"mois", 12}}));
    EXPECT_EQ(moisAffiche(), "Décembre 2025");
    EXPECT_TRUE(piece<QToolButton>("etatPaieSuivant")->isEnabled());

    piece<QToolButton>("etatPaieSuivant")->click();
    ASSERT_TRUE(charge());
    EXPECT_EQ(dernierEnvoi(), (QVariantMap{{"annee", 2026}, {"mois", 1}}));
    EXPECT_EQ(moisAffiche(), "Janvier 2026");
}

TEST_F(EtatPaieScreenTest, TotalsAndRows)
{
    ouvrir();
    ASSERT_TRUE(charge());
    ASSERT_TRUE(ecran->erreur().isEmpty()) << ecran->erreur().toStdString();
    auto* usd = piece<QWidget>("etatPaieTotal_USD");
    auto* cdf = piece<QWidget>("etatPaieTotal_CDF");
    ASSERT_TRUE(usd && cdf);
    // A currency with no advances gets no such label at all, rather than a hidden one, which
    // findChild would still return.
    EXPECT_FALSE(usd->findChild<QLabel*>("etatPaieTotalAvances"));
    ASSERT_TRUE(cdf->findChild<QLabel*>("etatPaieTotalAvances"));
    EXPECT_EQ(cdf->findChild<QLabel*>("etatPaieTotalAvances")->text(), "50 000 CDF");
    EXPECT_EQ(cdf->findChild<QLabel*>("etatPaieTotalReste")->text(), "205 000 CDF");
    EXPECT_EQ(usd->findChild<QLabel*>("etatPaieTotalTete")->text(), "USD · 2 travailleur(s)");

    QStringList noms, sous, restes, avances;
    for (QWidget* l : ecran->findChildren<QWidget*>("etatPaieLigne")) {
        noms << l->findChild<QLabel*>("etatPaieLigneNom")->text();
        sous << l->findChild<QLabel*>("etatPaieLigneSous")->text();
        restes << l->findChild<QLabel*>("etatPaieLigneReste")->text();
        auto* a = l->findChild<QLabel*>("etatPaieLigneAvance");
        // The empty text stands for a row without an advance label and keeps the four lists
        // aligned by row.
        avances << (a ? a->text() : QString());
    }
    EXPECT_EQ(noms, (QStringList{"Amani", "bora", "Chris"}));
    EXPECT_EQ(models::dureeEnMots(95), "1 h 35");
    // Lateness of 95 minutes is 60 + 35, hence "1 h 35". Zero lateness adds nothing after the
    // post, and Chris, with neither, gets an empty line.
    EXPECT_EQ(sous, (QStringList{"Caissier · retard 1 h 35", "Magasinier", ""}));
    // The screen writes 0 where the document leaves the cell empty.
    EXPECT_EQ(restes, (QStringList{"420 USD", "205 000 CDF", "0 USD"}));
    EXPECT_EQ(avances, (QStringList{"", "avance 50 000", ""}));
    ASSERT_TRUE(piece<QWidget>("etatPaieBas"));
    EXPECT_TRUE(piece<QWidget>("etatPaieBas")->isVisible());
    test::shootWidget(ecran.get(), QStringLiteral("etat_paie_screen"));
}

TEST_F(EtatPaieScreenTest, NoWorkerRow)
{
    // Replaces the reply from SetUp. A statement without "lignes" counts as one with no workers,
    // not as malformed.
    server.on("rhEtatDePaie", [](const auto&) { return Reply::ok(QVariantMap{}); });
    ouvrir();
    ASSERT_TRUE(charge());
    ASSERT_TRUE(piece<QLabel>("etatPaieAucun"));
    EXPECT_EQ(piece<QLabel>("etatPaieAucun")->text(), "Aucun travailleur actif.");
    EXPECT_TRUE(ecran->findChildren<QWidget*>("etatPaieLigne").isEmpty());
    test::shootWidget(ecran.get(), QStringLiteral("etat_paie_screen_vide"));
}

TEST_F(EtatPaieScreenTest, ThePdfButtonGoesWhileAMonthLoads)
{
    ouvrir();
    ASSERT_TRUE(charge());
    EXPECT_TRUE(piece<QWidget>("etatPaieBas")->isVisible());
    // The handler holds its own copy of the future and so doesn't reach into the fixture while it
    // waits.
    const std::shared_future<void> ouverte = vanne.ouverte;
    server.on("rhEtatDePaie", [ouverte](const auto&) {
        ouverte.wait();
        return Reply::ok(epsEtat());
    });
    piece<QToolButton>("etatPaiePrecedent")->click();
    // The second call, after the one made on opening, has now reached the server and is held
    // there, so the checks below see the screen in mid-load.
    ASSERT_TRUE(test::waitUntil([this] { return server.callCount("rhEtatDePaie") == 2; }));
    EXPECT_TRUE(ecran->chargement());
    EXPECT_FALSE(ecran->aUnResultat());
    EXPECT_FALSE(piece<QWidget>("etatPaieBas")->isVisible());
    // Passes whether the bar is absent or merely hidden.
    EXPECT_FALSE(piece<QWidget>("etatPaieBarre") && piece<QWidget>("etatPaieBarre")->isVisible());
    vanne.ouvrir();
    ASSERT_TRUE(charge());
    EXPECT_TRUE(piece<QWidget>("etatPaieBas")->isVisible());
}

TEST_F(EtatPaieScreenTest, ALoadFailureShowsItsTextWithoutPrefix)
{
    server.on("rhEtatDePaie", [](const auto&) {
        return Reply::error("INTERNAL", "Exception: Calcul impossible pour ce mois.", 500);
    });
    ouvrir();
    ASSERT_TRUE(charge());
    // The reply's "Exception: " is cut off and the rest is shown unchanged.
    EXPECT_EQ(ecran->erreur(), "Calcul impossible pour ce mois.");
    ASSERT_TRUE(piece<QLabel>("etatPaieErreur"));
    EXPECT_TRUE(piece<QLabel>("etatPaieErreur")->isVisible());
    EXPECT_FALSE(piece<QWidget>("etatPaieBas")->isVisible());
}

TEST_F(EtatPaieScreenTest, OnlyAdministratorsAndHrSeeThePay)
{
    // The two agents differ just by the HR flag, so that flag alone must open the statement.
    const struct {
        const char* nom;
        std::optional<models::AppUser> user;
        bool voit;
    } cas[] = {
        {"agent", utilisateur("agent"), false},
        {"presence station", utilisateur("presence"), false},
        {"nobody", std::nullopt, false},
        {"agent with the HR right", utilisateur("agent", true), true},
        {"super admin", utilisateur("super_admin"), true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Restarts the call count, so each case is compared with 0 or 1 by itself.
        server.clear();
        ouvrir(c.user);
        ASSERT_TRUE(charge());
        // Gives a call that must not be made the time to show up before the count is read.
        test::drainEvents();
        EXPECT_EQ(server.callCount("rhEtatDePaie"), c.voit ? 1 : 0);
        // The refusal label exists for users who are let in as well, but hidden, hence the
        // visibility check instead of a null check.
        auto* refus = piece<QLabel>("etatPaieRefus");
        EXPECT_EQ(refus->isVisible(), !c.voit);
        if (!c.voit) {
            EXPECT_EQ(refus->text(),
                      "L'état de paie est réservé aux administrateurs et aux responsables du personnel.");
            EXPECT_FALSE(piece<QWidget>("etatPaieBas")->isVisible());
        }
    }
    // The last case was let in, so a refused user is opened again for the picture.
    ouvrir(utilisateur("agent"));
    test::shootWidget(ecran.get(), QStringLiteral("etat_paie_screen_refus"));
}

TEST_F(EtatPaieScreenTest, TheStatementOpensAsAPdf)
{
    QString titre;
    QByteArray octets;
    // Stands in for the PDF viewer and reads the file during the call, so the checks work on bytes
    // in memory and not on the file.
    services::setPdfViewer([&](QObject*, QString chemin, QString t, QString) -> QCoro::Task<void> {
        titre = t;
        QFile f(chemin);
        if (f.open(QIODevice::ReadOnly))
            octets = f.readAll();
        co_return;
    });
    ouvrir();
    ASSERT_TRUE(charge());
    // Moves off the clock's month, so the file name proves that the PDF follows the month shown:
    // 2025-12, not 2026-01.
    piece<QToolButton>("etatPaiePrecedent")->click();
    ASSERT_TRUE(charge());
    piece<QPushButton>("etatPaiePdf")->click();
    // The click returns before the PDF is ready, so the flag is already set here and its fall
    // marks the end.
    EXPECT_TRUE(ecran->pdfEnCours());
    ASSERT_TRUE(test::waitUntil([this] { return !ecran->pdfEnCours(); }));
    EXPECT_EQ(titre, "Etat-de-paie-2025-12.pdf");
    const test::PdfReadBack pdf(octets);
    EXPECT_TRUE(pdf.has("ÉTAT DE PAIE décembre 2025"));
    // Base 400, gross 450, net 420 and 420 left to pay; the advance of 0 leaves no figure between
    // the last two.
    EXPECT_TRUE(pdf.has("Amani Caissier 400 450 420 420"));
}

TEST_F(EtatPaieScreenTest, AMalformedStatementIsAFailure)
{
    server.on("rhEtatDePaie", [](const auto&) {
        // The amount is the text "12" instead of a number, and it is refused rather than
        // converted.
        return Reply::ok(QVariantMap{{"lignes", QVariantList{QVariantMap{{"nom", "A"}, {"resteAPayer", "12"}}}}});
    });
    ouvrir();
    ASSERT_TRUE(charge());
    EXPECT_TRUE(ecran->erreur().startsWith("État de paie illisible")) << ecran->erreur().toStdString();
    EXPECT_FALSE(ecran->aUnResultat());
}

// Without a name in the invoice settings the statement names the business
// by the workspace's name, not "Entreprise".
TEST_F(EtatPaieScreenTest, ThePdfNamesTheBusinessByTheWorkspacesName)
{
    const QList<cloud::Write> nom{{cloud::WriteKind::Merge, "tenants/t1", {{"displayName", "Kivu Négoce"}}}};
    cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(nom); });
    state::TenantController espace;
    espace.load(QStringLiteral("t1"));
    // The name arrives asynchronously; a PDF made before it did would not carry it.
    ASSERT_TRUE(test::waitUntil([&] { return espace.tenant() && espace.tenant()->displayName == "Kivu Négoce"; }));
    QByteArray octets;
    services::setPdfViewer([&](QObject*, QString chemin, QString, QString) -> QCoro::Task<void> {
        QFile f(chemin);
        if (f.open(QIODevice::ReadOnly))
            octets = f.readAll();
        co_return;
    });
    // Built by hand because ouvrir fills in the user alone, and this test also needs the
    // workspace.
    EtatPaieScreen::Deps deps;
    deps.user = utilisateur(QStringLiteral("tenant_admin"));
    deps.context.tenant = &espace;
    ecran = std::make_unique<EtatPaieScreen>(std::move(deps));
    ecran->show();
    ASSERT_TRUE(charge());
    piece<QPushButton>("etatPaiePdf")->click();
    // The bytes are filled in by the viewer, so waiting for them means the finished file was
    // handed over.
    ASSERT_TRUE(test::waitUntil([&] { return !octets.isEmpty(); }));
    const test::PdfReadBack pdf(octets);
    // The name must stand directly before the title. On failure the first 80 characters of the
    // text are printed.
    EXPECT_TRUE(pdf.has("Kivu Négoce ÉTAT DE PAIE")) << pdf.flat().left(80).toStdString();
    EXPECT_FALSE(pdf.has("Entreprise"));
}
