/*
 * Checks the session detail screen in two parts: plain tests of the static link builder, then
 * fixture tests that run the screen against an embedded cloud backend. The fixture signs in an
 * admin, writes sessions and enrolments through the repository, and shows the screen under a host
 * widget. Documents reach the screen asynchronously, so tests wait on a condition before they look
 * at its widgets. Navigation goes to a recording callback, so opening another screen leaves only a
 * name and its parameters to compare.
 */
#include "training/ui/session_detail_screen.h"

#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "session/section_registry.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/zerya_app_bar.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QUrlQuery>

using namespace zerya;
using models::Horaire;
using models::Inscription;
using models::SessionFormation;
using models::StatutInscription;
using test::await;
using ui::SessionDetailScreen;
using ui::SnackBar;

// The public enrolment link ------------------------------------------------------------------

TEST(SessionDetailLinkTest, IdentifiersArePercentEncodedInTheirOrder)
{
    // Each row holds characters that would change the URL if left raw. In "t 1&x=2", an unencoded
    // & would end t early and add a parameter x; encoded, it becomes t%201%26x%3D2 and stays one
    // value.
    const struct {
        const char* tenant;
        const char* session;
        const char* attendu;
    } cases[] = {
        {"t1", "AbC123", "https://fonctions.test/inscription?t=t1&s=AbC123"},
        {"t 1&x=2", "a+b#c", "https://fonctions.test/inscription?t=t%201%26x%3D2&s=a%2Bb%23c"},
        {"t1", "é/%?", "https://fonctions.test/inscription?t=t1&s=%C3%A9%2F%25%3F"},
    };
    for (const auto& c : cases) {
        const QUrl lien = SessionDetailScreen::lienPublic("https://fonctions.test", QString::fromUtf8(c.tenant),
                                                          QString::fromUtf8(c.session));
        EXPECT_EQ(lien.toString(QUrl::FullyEncoded), QString::fromUtf8(c.attendu)) << c.session;
        // The page reads back exactly what was given.
        const QUrlQuery lu(lien);
        EXPECT_EQ(lu.queryItemValue("t", QUrl::FullyDecoded), QString::fromUtf8(c.tenant));
        EXPECT_EQ(lu.queryItemValue("s", QUrl::FullyDecoded), QString::fromUtf8(c.session));
        // The path stays the same even for "é/%?", so the slash and question mark of an identifier
        // remain inside the query.
        EXPECT_EQ(lien.path(), "/inscription");
    }
}

// The screen on the embedded backend ----------------------------------------------------------

namespace {

class SessionDetailScreenTest : public ::testing::Test, protected test::SheetHost {
protected:
    SessionDetailScreenTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        admin = cloud.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings reglages;
        reglages.functionsHost = "https://fonctions.exemple.test";
        // The link tests expect URLs that start with this host, so it must be installed before a
        // screen builds one. The installation outlives the fixture's members, hence the reset in
        // the destructor.
        cloud::installCloudApp(cloud.services(), reglages);
    }
    ~SessionDetailScreenTest() override
    {
        // The screen goes first, while the cloud and the recording members its callback writes to
        // still exist. Deleting a child also detaches it from host, so host won't delete it again.
        // A test that never opened a screen deletes a null pointer, which does nothing.
        delete screen;
        closeSheets();
        cloud::resetCloudApp();
    }

    QString creer(SessionFormation s) { return await(repo.creerSession(std::move(s))); }
    void inscrire(const QString& sessionId, const QString& nom, const QString& phone)
    {
        Inscription i;
        i.sessionId = sessionId;
        i.nom = nom;
        i.phone = phone;
        i.statut = StatutInscription::inscrit;
        i.source = "manuel";
        await(repo.inscrire(i));
    }
    // Returns as soon as the widget is shown, without waiting for the session to load. Call it
    // once per test, since screen keeps a single pointer and the destructor deletes just that one.
    SessionDetailScreen* ouvrir(const QString& sessionId)
    {
        SessionDetailScreen::Deps deps;
        deps.user = models::AppUser(admin.uid, QStringLiteral("Awa"), admin.email, QStringLiteral("t1"),
                                    QStringLiteral("tenant_admin"));
        deps.documents = cloud.documents();
        deps.sessionId = sessionId;
        // Stands in for real navigation: names accumulate in ouverts, while params keeps only the
        // latest call's values.
        deps.ouvrir = [this](const QString& ecran, const ui::ScreenArgs& args, QWidget*) {
            ouverts << ecran;
            params = args.params;
        };
        screen = new SessionDetailScreen(std::move(deps), &host);
        screen->resize(1000, 800);
        screen->show();
        return screen;
    }
    // Needs ouvrir first, because it reads through screen. It compares the object name of the page
    // the stack currently shows.
    bool chargement() const
    {
        return screen->findChild<QStackedWidget*>("sessionDetailPages")->currentWidget()->objectName() ==
               "sessionDetailChargement";
    }
    QString titre() const { return screen->findChild<ui::ZeryaAppBar*>("sessionDetailBarre")->title(); }

    // Must stay declared above repo, whose initializer calls cloud.documents(); members are built
    // in declaration order.
    test::CloudFixture cloud;
    test::TestUser admin;
    data::FormationRepository repo{QStringLiteral("t1"), cloud.documents()};
    SessionDetailScreen* screen = nullptr;
    QStringList ouverts;
    QVariantMap params;
};

} // namespace

TEST_F(SessionDetailScreenTest, FollowsTheSessionAndItsEnrolments)
{
    SessionFormation s;
    s.titre = "Couture";
    s.debut = "2026-03-02";
    s.horaires = {{"lundi", "08:00", "10:00"}};
    const QString id = creer(s);
    // Béa is written before Awa, yet Awa is expected first below, so the list can't simply follow
    // the order of writing. Name and phone both sort Awa first, so this data doesn't tell which
    // one decides.
    inscrire(id, "Béa", "243810000002");
    inscrire(id, "Awa", "243810000001");

    ouvrir(id);
    // An assertion rather than an expectation, since first() below is invalid on an empty list.
    ASSERT_TRUE(test::waitUntil([&] { return screen->ongletsConstruits() && screen->inscriptions().size() == 2; }));
    EXPECT_FALSE(chargement());
    EXPECT_EQ(titre(), "Couture");
    EXPECT_EQ(screen->inscriptions().first().nom, "Awa");
    auto* onglets = screen->findChild<QTabBar*>("sessionDetailOnglets");
    ASSERT_EQ(onglets->count(), 3);
    EXPECT_EQ(onglets->tabText(1), "Présences");
    EXPECT_EQ(onglets->currentIndex(), 0);
    EXPECT_TRUE(screen->findChild<QToolButton*>("sessionDetailLien")->isVisibleTo(screen));
    test::shootWidget(screen, "session_detail_inscrits");
    onglets->setCurrentIndex(1);
    EXPECT_EQ(screen->findChild<QStackedWidget*>("sessionDetailVues")->currentWidget()->objectName(),
              "sessionDetailPresences");
    test::shootWidget(screen, "session_detail_presences");
    onglets->setCurrentIndex(2);
    test::shootWidget(screen, "session_detail_finances");

    // A tab that listens late still receives the current values.
    Stream<QList<Inscription>> inscriptions = screen->partage().inscriptions;
    // Starts at -1 so that "nothing received" differs from an empty list, which would give 0.
    int recus = -1;
    const Subscription tard = inscriptions.listen([&](const QList<Inscription>& l) { recus = int(l.size()); });
    EXPECT_TRUE(test::waitUntil([&] { return recus == 2; }));

    // An empty title reads "Promotion"; a deleted document brings back the wait.
    await(cloud.documents()->doc("tenants/t1/sessions/" + id).set({{"titre", ""}}, true));
    // The title alone proves too little: it also reads "Promotion" when there is no document.
    // Requiring session() shows that the empty title came from a session still loaded.
    EXPECT_TRUE(test::waitUntil([&] { return titre() == "Promotion" && screen->session(); }));
    await(cloud.documents()->doc("tenants/t1/sessions/" + id).remove());
    EXPECT_TRUE(test::waitUntil([&] { return chargement(); }));
    EXPECT_EQ(titre(), "Promotion");
    EXPECT_FALSE(screen->findChild<QToolButton*>("sessionDetailLien")->isVisibleTo(screen));
    EXPECT_FALSE(screen->findChild<QTabBar*>("sessionDetailOnglets")->isVisibleTo(screen));
}

TEST_F(SessionDetailScreenTest, BeforeTheDocumentExistsOnlyTheWait)
{
    ouvrir("absente");
    // Waiting for the loading page would succeed at once, as it is the starting state. Draining
    // events gives the screen a chance to leave it wrongly.
    test::drainEvents();
    EXPECT_TRUE(chargement());
    EXPECT_EQ(titre(), "Promotion");
    EXPECT_FALSE(screen->ongletsConstruits());
}

TEST_F(SessionDetailScreenTest, TheLinkDialogCopiesAndWarnsWhenClosed)
{
    SessionFormation s;
    s.titre = "Couture";
    s.inscriptionOuverte = false;
    const QString id = creer(s);
    ouvrir(id);
    ASSERT_TRUE(test::waitUntil([&] { return screen->session().has_value(); }));
    const QString attendu = "https://fonctions.exemple.test/inscription?t=t1&s=" + id;
    EXPECT_EQ(screen->lienPublic().toString(QUrl::FullyEncoded), attendu);

    // Emptied first so that text left over from earlier can't satisfy the copy check.
    QGuiApplication::clipboard()->clear();
    // The task stays pending while the dialog is open. Awaiting it before the click would block,
    // as nothing else here closes the dialog.
    QCoro::Task<void> tache = screen->montrerLien();
    QDialog* dialog = shownDialog("lienInscriptionDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("lienInscriptionLien")->text(), attendu);
    ASSERT_NE(dialog->findChild<QLabel*>("lienInscriptionFerme"), nullptr);
    test::drainEvents();
    // The picture is saved only when the variable names a folder; otherwise the test writes no
    // file here.
    if (const QString dossier = qEnvironmentVariable("ZERYA_TEST_SHOTS"); !dossier.isEmpty())
        dialog->grab().save(dossier + "/session_detail_lien.png");
    dialog->findChild<QPushButton*>("lienInscriptionCopier")->click();
    await(std::move(tache));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), attendu);
    ASSERT_NE(SnackBar::current(screen), nullptr);
    EXPECT_EQ(SnackBar::current(screen)->message(), "Lien copié.");
    EXPECT_EQ(SnackBar::current(screen)->kind(), ui::SnackKind::Failure); // the brand red

    // Open to the public: no warning; "Fermer" copies nothing.
    await(cloud.documents()->doc("tenants/t1/sessions/" + id).set({{"inscriptionOuverte", true}}, true));
    // The await above covers the write, not its arrival at the screen. The session is tested
    // before it is dereferenced because it may be empty.
    ASSERT_TRUE(test::waitUntil([&] { return screen->session() && screen->session()->inscriptionOuverte; }));
    QGuiApplication::clipboard()->clear();
    QCoro::Task<void> encore = screen->montrerLien();
    dialog = shownDialog("lienInscriptionDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("lienInscriptionFerme"), nullptr);
    dialog->findChild<QPushButton*>("lienInscriptionFermer")->click();
    await(std::move(encore));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST_F(SessionDetailScreenTest, ThePencilOpensTheFormOnTheSessionShown)
{
    SessionFormation s;
    s.titre = "Anglais";
    s.mode = models::ModeFormation::continu;
    const QString id = creer(s);
    ouvrir(id);
    ASSERT_TRUE(test::waitUntil([&] { return screen->session().has_value(); }));
    screen->findChild<QToolButton*>("sessionDetailModifier")->click();
    // The click calls the callback directly, so no wait is needed. Comparing the whole list also
    // proves that the form was opened exactly once.
    EXPECT_EQ(ouverts, QStringList{"SessionFormScreen"});
    EXPECT_EQ(params.value("sessionId").toString(), id);
    EXPECT_EQ(params.value("mode").toString(), "continu");
}
