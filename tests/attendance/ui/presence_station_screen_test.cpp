/*
 * Drives the attendance station screen against a fake functions server, an in-memory secret store
 * and a virtual clock, and checks what it shows, sends and queues. The first two tests call static
 * formatting and sizing functions and need no fixture. The others go through StationTest: set the
 * server's answers, build the screen, wait for its first reading, then act through its menu and
 * dialogs. Answers must be in place before the reading that should see them, and time is moved by
 * hand. Offline writes and sign-out steps land in shared lists that the tests read back.
 */
#include "attendance/ui/presence_station_screen.h"

#include "attendance/data/presence_secrets.h"
#include "attendance/ui/choisir_travailleur_sheet.h"
#include "base/clock.h"
#include "common/models/code_pointage.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/common/services/services_fixture.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/sheets/sheet_header.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace zerya;
using models::LigneJournee;
using test::await;
using test::FakeFunctionsServer;
using ui::PresenceStationScreen;
using Reply = FakeFunctionsServer::Reply;

namespace {

const QString kStSecret = QStringLiteral("secret-du-poste");

// A missing arrival or departure leaves its key out of the map, so the parser meets an absent
// value and not a zero, which would read as midnight. Times are minutes since midnight: 492 is 8 ×
// 60 + 12, or 08:12.
QVariantMap stLigne(const QString& nom, std::optional<int> arrivee, int retard = 0,
                    std::optional<int> sortie = std::nullopt)
{
    QVariantMap m{{"travailleurId", nom.toLower()}, {"nom", nom}, {"retardMin", retard}};
    if (arrivee)
        m.insert("arriveeMin", *arrivee);
    if (sortie)
        m.insert("sortieMin", *sortie);
    return m;
}

// The first rows are the ones that arrived, and lateness is also dealt from the first row on.
// stLignes(6, 4, 1) gives arrivals at 480 to 483 for rows 0 to 3, a 12-minute delay on row 0, and
// no arrival for rows 4 and 5. Keep retards at or below arrivees, or a row is late without having
// arrived.
QVariantList stLignes(int n, int arrivees, int retards)
{
    QVariantList out;
    for (int i = 0; i < n; ++i)
        out << stLigne(QStringLiteral("Agent %1").arg(i), i < arrivees ? std::optional<int>(480 + i) : std::nullopt,
                       i < retards ? 12 : 0);
    return out;
}

// A free coroutine taking its arguments by value keeps them in its own frame, so the list outlives
// the lambda that started it. Written as a capturing coroutine lambda, the captures would live in
// the lambda object and could be gone on resumption. The request is dropped; tests compare the
// kind alone.
QCoro::Task<bool> stEnFile(std::shared_ptr<QList<QString>> into, QString kind, QVariantMap)
{
    into->append(kind);
    co_return true;
}

// Appends to one journal shared by both sign-out steps, so a test can check their order as well as
// their number.
QCoro::Task<void> stCompter(std::shared_ptr<QStringList> journal, QString etape)
{
    journal->append(etape);
    co_return;
}

// Owns the services the screen depends on and the screen itself. Defaults describe a station that
// starts normally with an empty day; a test replaces the answers it cares about before calling
// ecran() or ecranPret().
class StationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        // The signed-in account is kept because utilisateurPoste() builds its user from it, and a
        // later test checks that this session survives another person's password.
        station = cloud.signInAs(QStringLiteral("presence"));
        settings::AppSettings settings;
        // Points function calls at the fake server, so it has to be set before the settings are
        // handed to installCloudApp.
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        network.start();
        server.on("presenceSecret", [](const auto&) { return Reply::ok(QVariantMap{{"secret", kStSecret}}); });
        repondreJournee({});
    }
    void TearDown() override
    {
        // Sheets and dialogs close first, then the screen goes, then pending events are drained
        // while the cloud app is still installed. Resetting the app earlier would let late events
        // run without it.
        hote.closeSheets();
        m_ecran.reset();
        test::drainEvents();
        cloud::resetCloudApp();
    }

    // Replaces the whole answer, and the rows are captured by value so they outlive this call. A
    // screen already open shows them at its next reading, not at once.
    void repondreJournee(QVariantList lignes)
    {
        server.on("presenceJournee", [lignes](const auto&) {
            return Reply::ok(QVariantMap{{"jour", "2026-03-02"}, {"ouvre", true}, {"lignes", lignes}});
        });
    }

    // An empty tenantId makes a user with no workspace, which the start-up tests use.
    models::AppUser utilisateurPoste(const QString& tenantId = QStringLiteral("t1")) const
    {
        return models::AppUser(station.uid, QStringLiteral("Poste"), station.email, tenantId,
                               QStringLiteral("presence"));
    }

    // Returns without waiting, so a test can look at the state before the first reading. The
    // fixture keeps ownership: the pointer is valid until the next ecran() call or TearDown.
    PresenceStationScreen* ecran(std::optional<models::AppUser> user, int largeur = 1000)
    {
        PresenceStationScreen::Deps deps;
        deps.user = std::move(user);
        deps.documents = cloud.documents();
        deps.secrets = secrets;
        deps.auth = cloud.auth();
        // Stands in for the offline queue: the screen calls it with a kind and a request, and the
        // true it gets back means the write was accepted.
        deps.file = [q = enFile](QString kind, QVariantMap request) {
            return stEnFile(q, std::move(kind), std::move(request));
        };
        deps.oublierJetonPush = [j = journal] { return stCompter(j, QStringLiteral("jeton")); };
        deps.deconnecter = [j = journal] { return stCompter(j, QStringLiteral("sortie")); };
        // The previous screen is destroyed before the next is built, so two stations never share
        // the clock and the server at once.
        m_ecran.reset();
        m_ecran = std::make_unique<PresenceStationScreen>(std::move(deps));
        m_ecran->resize(largeur, 800);
        m_ecran->show();
        return m_ecran.get();
    }

    PresenceStationScreen* ecranPret(int largeur = 1000)
    {
        PresenceStationScreen* e = ecran(utilisateurPoste(), largeur);
        // Loading over and list online are both awaited, because the code can be ready before the
        // day has been read. It is EXPECT and not ASSERT because gtest's ASSERT macros return void
        // and this method returns a pointer.
        EXPECT_TRUE(test::waitUntil([e] { return !e->chargement() && e->listeEnLigne(); }));
        return e;
    }

    // A worker of the staff's day as the server names them: the active
    // workers followed for attendance only.
    void ecrireTravailleur(const QString& id, const QString& nom, bool actif, bool suivi)
    {
        // Inactive or unfollowed workers are left out here, as the server would do. The rows carry
        // no arrival, so those added count as not yet clocked in. The list grows with each
        // accepted call, and the answer is replaced every time.
        if (actif && suivi)
            m_equipe.append(QVariantMap{{"travailleurId", id}, {"nom", nom}, {"posteNom", QStringLiteral("Caissière")}});
        repondreJournee(m_equipe);
    }
    QVariantList m_equipe;

    // A missing label gives "<absent>" and not an empty string, so a failed comparison tells a
    // label that was not built from one without text.
    static QString texte(QWidget* parent, const char* nom)
    {
        auto* l = parent->findChild<QLabel*>(QString::fromLatin1(nom));
        return l ? l->text() : QStringLiteral("<absent>");
    }

    // The picker over the station, once shown; its rows.
    ui::ChoisirTravailleurSheet* picker()
    {
        ui::ChoisirTravailleurSheet* found = nullptr;
        test::waitUntil([&] {
            // The sheet is looked for among the descendants of every top-level widget, since it
            // opens in a window of its own and not inside the screen. On timeout the result is
            // null, which callers must check.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* s = top->findChild<ui::ChoisirTravailleurSheet*>(); s && s->window()->isVisible())
                    found = s;
            return found != nullptr;
        });
        return found;
    }
    static QList<QWidget*> rangees(QWidget* sheet)
    {
        QList<QWidget*> out;
        for (QWidget* w : sheet->findChildren<QWidget*>(QStringLiteral("choisirTravailleurLigne")))
            if (!w->isHidden())
                out << w;
        return out;
    }
    static void taper(QWidget* w)
    {
        // The events are drained after the click so that queued reactions, such as closing the
        // sheet, have run on return. The widget may be gone by then.
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        test::drainEvents();
    }

    // Opens the hand-made clock-in and picks the first worker offered.
    void choisirPremier(PresenceStationScreen* e, const QString& sens = QStringLiteral("arrivee"))
    {
        e->actionMenu(sens);
        ui::ChoisirTravailleurSheet* sheet = picker();
        // In a helper, ASSERT leaves the helper and not the test. The caller goes on, which is why
        // tests check the confirmation dialog for null afterwards.
        ASSERT_NE(sheet, nullptr);
        const QList<QWidget*> lignes = rangees(sheet);
        ASSERT_FALSE(lignes.isEmpty());
        taper(lignes.first());
    }

    // Shown now, without waiting for it.
    static bool dialogueVisible(const QString& nom)
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == nom && top->isVisible())
                return true;
        return false;
    }
    static QDialog* confirmation() { return test::SheetHost::shownDialog(QStringLiteral("confirmationRhDialog")); }
    // Both fields are filled at every attempt because a refusal empties the password. The click
    // starts the check and returns at once; the outcome has to be awaited.
    static void saisir(QDialog* d, const QString& email, const QString& motDePasse)
    {
        d->findChild<QLineEdit*>(QStringLiteral("confirmationRhEmail"))->setText(email);
        d->findChild<QLineEdit*>(QStringLiteral("confirmationRhMotDePasse"))->setText(motDePasse);
        d->findChild<QPushButton*>(QStringLiteral("confirmationRhConfirmer"))->click();
    }
    // A hidden label counts as no error, even if it still holds an earlier text.
    static QString erreurDe(QDialog* d)
    {
        auto* l = d->findChild<QLabel*>(QStringLiteral("confirmationRhErreur"));
        return l->isHidden() ? QString() : l->text();
    }
    QString messageSnack(QWidget* e) const
    {
        ui::SnackBar* bar = nullptr;
        // The bar is assigned inside the condition, so the one that ended the wait is the one
        // read. If none comes, the result is an empty string.
        test::waitUntil([&] { return (bar = ui::SnackBar::current(e)) != nullptr; });
        return bar ? bar->message() : QString();
    }

    // Declaration order matters from here on: members are built top down and destroyed bottom up.
    // The network service takes the connectivity and the cloud documents, so both come before it,
    // and the screen comes last so that it goes first.
    test::CloudFixture cloud;
    test::TestUser station;
    FakeFunctionsServer server;
    // Shared with the network service, so a test can report a lost link through it while the
    // service listens.
    std::shared_ptr<test::FakeConnectivity> connectivity = std::make_shared<test::FakeConnectivity>();
    services::NetworkService network{connectivity, cloud.documents()};
    test::ScopedNetworkService networkScope{network};
    std::shared_ptr<secrets::MemorySecretStore> secrets = std::make_shared<secrets::MemorySecretStore>();
    std::shared_ptr<QList<QString>> enFile = std::make_shared<QList<QString>>();
    std::shared_ptr<QStringList> journal = std::make_shared<QStringList>();
    // The same day as the "jour" sent by repondreJournee. Codes and the list's refresh depend on
    // this clock, which tests move with advance and setNow.
    VirtualClock clock{QDateTime(QDate(2026, 3, 2), QTime(8, 5, 0), Qt::UTC)};
    ScopedClock scoped{clock};
    test::SheetHost hote;
    std::unique_ptr<PresenceStationScreen> m_ecran;
};

} // namespace

// The side is 220 times the scale, held between 180 and 440. For 760 × 960 the scale is 960 / 640
// = 1.5 and the side 330. At 0.8 the product is 176 and is raised to 180; at 2.2 it is 484 and is
// cut to 440. A width of 300 does not shrink the scale below 1.0, and an infinite width leaves the
// height to decide.
TEST(StationEchelleTest, TheScaleAndTheQrSideFollowTheRoomWithinTheirBounds)
{
    struct Cas {
        double largeur, hauteur, echelle, cote;
    };
    const Cas cas[] = {
        {380, 640, 1.0, 220},  {1000, 1600, 2.2, 440}, {300, 640, 1.0, 220},
        {380, 400, 0.8, 180},  {760, 960, 1.5, 330},   {INFINITY, 640, 1.0, 220},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << c.largeur << "×" << c.hauteur);
        const double s = PresenceStationScreen::echelle(c.largeur, c.hauteur);
        EXPECT_DOUBLE_EQ(s, c.echelle);
        EXPECT_DOUBLE_EQ(PresenceStationScreen::coteQr(s), c.cote);
    }
}

TEST(StationTextesTest, ClockDateAndTheListHeader)
{
    EXPECT_EQ(PresenceStationScreen::heureDuJour(QDateTime(QDate(2025, 3, 3), QTime(8, 5, 9))), "08:05:09");
    EXPECT_EQ(PresenceStationScreen::dateEnMots(QDate(2025, 3, 3)), "lundi 3 mars 2025");
    EXPECT_EQ(PresenceStationScreen::dateEnMots(QDate(2026, 8, 16)), "dimanche 16 août 2026");
    // The code is handled as text, so its leading zeros survive the split.
    EXPECT_EQ(PresenceStationScreen::codeEnDeux("004217"), "004 217");

    // Rows go through LigneJournee::fromMap, starting from the same maps the fake server sends, so
    // the parsing is covered too.
    const auto lignes = [](int n, int arrivees, int retards) {
        QList<LigneJournee> out;
        for (const QVariant& v : stLignes(n, arrivees, retards))
            out << LigneJournee::fromMap(v.toMap());
        return out;
    };
    // An empty day has a plain title in place of "0 sur 0", and the late part appears only when
    // someone is late.
    EXPECT_EQ(PresenceStationScreen::entete({}), "La journée");
    EXPECT_EQ(PresenceStationScreen::entete(lignes(6, 4, 0)), "4 sur 6 présents");
    EXPECT_EQ(PresenceStationScreen::entete(lignes(6, 4, 1)), "4 sur 6 présents · 1 en retard");

    EXPECT_EQ(PresenceStationScreen::detailLigne(LigneJournee::fromMap(stLigne("A", std::nullopt))),
              "pas encore pointé");
    // 492 minutes is 08:12 and 1025 is 17 × 60 + 5, or 17:05. In the next case a delay of 0 and a
    // missing departure leave no trace in the text.
    EXPECT_EQ(PresenceStationScreen::detailLigne(LigneJournee::fromMap(stLigne("A", 492, 12, 1025))),
              "arrivé 08:12 · retard 12 min · sorti 17:05");
    EXPECT_EQ(PresenceStationScreen::detailLigne(LigneJournee::fromMap(stLigne("A", 475))), "arrivé 07:55");
}

// 720 is the last width with one column. The resize goes up and back down, because the code block
// has to survive being laid out again in both directions.
TEST_F(StationTest, OneColumnUpTo720SideBySideFrom721)
{
    PresenceStationScreen* e = ecranPret(720);
    EXPECT_FALSE(e->deuxColonnes());
    EXPECT_EQ(e->findChild<QFrame*>(QStringLiteral("stationTrait")), nullptr);
    e->resize(721, 800);
    test::drainEvents();
    EXPECT_TRUE(e->deuxColonnes());
    EXPECT_NE(e->findChild<QFrame*>(QStringLiteral("stationTrait")), nullptr);
    EXPECT_TRUE(e->blocCode()->isVisible());
    e->resize(720, 800);
    test::drainEvents();
    EXPECT_FALSE(e->deuxColonnes());
    EXPECT_TRUE(e->blocCode()->isVisible());
}

TEST_F(StationTest, TheCodeKeepsItsZerosChangesAtTheSliceAndTheBarTurnsOrangeForItsLastSeconds)
{
    // A slice, from now on, whose code begins with a zero.
    QDateTime debut = QDateTime::fromMSecsSinceEpoch(models::tranchePointage(clock.nowMs()) * 30000, Qt::UTC);
    // Goes forward one 30-second slice at a time until a code starts with 0, the case where
    // treating it as a number would lose a digit.
    while (!models::codePointage(kStSecret, debut).startsWith(u'0'))
        debut = debut.addSecs(30);
    // Set before the screen is built, so the slice starts with its full 30 seconds and the
    // advances below can be counted from it.
    clock.setNow(debut);

    PresenceStationScreen* e = ecranPret();
    const QString code = models::codePointage(kStSecret, debut);
    EXPECT_EQ(e->codeAffiche(), code.left(3) + " " + code.mid(3));
    EXPECT_EQ(e->chargeAffichee(), models::chargeQr("t1", kStSecret, debut));
    EXPECT_EQ(PresenceStationScreen::couleurBarre(e->fractionAffichee()), theme::brandRed());

    // 8 / 30 is about 0.267, still above the quarter where the colour changes. The code must not
    // have moved within the slice.
    clock.advance(22'000); // 8 s left
    EXPECT_EQ(PresenceStationScreen::couleurBarre(e->fractionAffichee()), theme::brandRed());
    EXPECT_EQ(e->codeAffiche(), code.left(3) + " " + code.mid(3));
    // 7 / 30 is about 0.233, below the quarter, so the bar turns orange.
    clock.advance(1'000); // 7 s left
    EXPECT_EQ(PresenceStationScreen::couleurBarre(e->fractionAffichee()), theme::warningOrange());
    // 22 + 1 + 7 makes 30 seconds: the bar is full and red again, and the code is that of the
    // following slice.
    clock.advance(7'000); // the next slice
    EXPECT_DOUBLE_EQ(e->fractionAffichee(), 1.0);
    EXPECT_EQ(PresenceStationScreen::couleurBarre(e->fractionAffichee()), theme::brandRed());
    const QString suivant = models::codePointage(kStSecret, debut.addSecs(30));
    EXPECT_EQ(e->codeAffiche(), suivant.left(3) + " " + suivant.mid(3));

    // Exactly a quarter is still red; the change comes strictly below it.
    EXPECT_EQ(PresenceStationScreen::couleurBarre(0.25), theme::brandRed());
    EXPECT_EQ(PresenceStationScreen::couleurBarre(0.2499), theme::warningOrange());
}

// The caption tells what the QR carries, the code under it, and how a
// worker clocks in from a computer without a camera.
TEST_F(StationTest, TheCaptionSaysTheQrCarriesTheCodeAndTheWayInWithoutACamera)
{
    PresenceStationScreen* e = ecranPret();
    const std::optional<models::ChargeQrLue> lue = models::lireChargeQr(e->chargeAffichee());
    ASSERT_TRUE(lue && lue->code);
    // The displayed code has a space in its middle that the QR payload does not, so it is removed
    // before comparing.
    EXPECT_EQ(*lue->code, e->codeAffiche().remove(u' '));
    const QStringList lignes = PresenceStationScreen::legende().split(u'\n');
    // ASSERT, because the lines below index into the list and would go out of range on a shorter
    // one.
    ASSERT_EQ(lignes.size(), 2);
    EXPECT_EQ(lignes.at(0), "Le QR porte le code écrit dessous, qui change toutes les 30 secondes\u00A0: "
                            "scannez l'un ou tapez l'autre.");
    EXPECT_EQ(lignes.at(1), "Sur un ordinateur sans caméra\u00A0: «\u00A0Taper le code\u00A0» dans Pointer, "
                            "ou «\u00A0Scanner\u00A0» puis «\u00A0Choisir une image\u00A0» avec une capture "
                            "de cet écran de moins de 30 secondes.");
    test::shootWidget(e, QStringLiteral("presence_station_legende"));
}

TEST_F(StationTest, TheListCountsThePresentAndGoesOfflineWithoutLosingItsLines)
{
    // Built without waiting, since ecranPret() would already be past the offline state checked
    // next.
    PresenceStationScreen* e = ecran(utilisateurPoste());
    // Offline until the first reading.
    EXPECT_FALSE(e->findChild<QWidget*>(QStringLiteral("stationHorsLigne"))->isHidden());
    ASSERT_TRUE(test::waitUntil([e] { return e->listeEnLigne(); }));
    EXPECT_EQ(texte(e, "stationEntete"), "La journée");
    EXPECT_EQ(texte(e, "stationPersonne"), "Personne n'a encore pointé.");
    EXPECT_TRUE(e->findChild<QWidget*>(QStringLiteral("stationHorsLigne"))->isHidden());
    EXPECT_TRUE(e->findChild<QWidget*>(QStringLiteral("stationNote"))->isHidden());

    QVariantList lignes = stLignes(6, 4, 0);
    // Row 1 already had an arrival, so replacing it keeps four present and adds the one late
    // worker the header counts.
    lignes[1] = stLigne("Agent 1", 492, 12, 1025);
    repondreJournee(lignes);
    clock.advance(PresenceStationScreen::kRelectureMs); // the list's own refresh
    // The list is already online at this point, so the number of rows is what shows that the new
    // answer has come in.
    ASSERT_TRUE(test::waitUntil([e] { return e->lignes().size() == 6; }));
    EXPECT_EQ(texte(e, "stationEntete"), "4 sur 6 présents · 1 en retard");
    QStringList details;
    for (QLabel* l : e->findChildren<QLabel*>(QStringLiteral("stationLigneDetail")))
        details << l->text();
    EXPECT_EQ(details.value(1), "arrivé 08:12 · retard 12 min · sorti 17:05");
    EXPECT_EQ(details.value(5), "pas encore pointé");
    test::shootWidget(e, QStringLiteral("presence_station"));

    server.on("presenceJournee", [](const auto&) { return Reply::error("INTERNAL", "Panne.", 500); });
    e->actionMenu(QStringLiteral("relire"));
    // The failed reading changes the online flag and nothing else in the list: the six rows and
    // the header stay, the note appears, and the code is still displayed.
    ASSERT_TRUE(test::waitUntil([e] { return !e->listeEnLigne(); }));
    EXPECT_EQ(e->lignes().size(), 6);
    EXPECT_EQ(texte(e, "stationEntete"), "4 sur 6 présents · 1 en retard");
    EXPECT_FALSE(e->findChild<QWidget*>(QStringLiteral("stationNote"))->isHidden());
    EXPECT_FALSE(e->codeAffiche().isEmpty());
    test::shootWidget(e, QStringLiteral("presence_station_hors_ligne"));
}

TEST_F(StationTest, AStartFailureShowsItsMessageAndRetryStartsAgain)
{
    server.on("presenceSecret",
              [](const auto&) { return Reply::error("PERMISSION_DENIED", "Ce compte n'ouvre pas de poste.", 403); });
    PresenceStationScreen* e = ecran(utilisateurPoste());
    // Waits for loading to end and not for the list, which cannot come online without the secret.
    // No reading of the day is sent either, as the call count below confirms.
    ASSERT_TRUE(test::waitUntil([e] { return !e->chargement(); }));
    EXPECT_EQ(e->messagePanne(), "Ce compte n'ouvre pas de poste.");
    EXPECT_EQ(texte(e, "stationPanneMessage"), "Ce compte n'ouvre pas de poste.");
    EXPECT_TRUE(e->valeursDuMenu().isEmpty());
    EXPECT_EQ(server.callCount("presenceJournee"), 0);
    test::shootWidget(e, QStringLiteral("presence_station_panne"));

    server.on("presenceSecret", [](const auto&) { return Reply::ok(QVariantMap{{"secret", kStSecret}}); });
    // Retry runs the whole start again, the secret first and then the day, so a good answer to the
    // secret is enough to bring back the code and the menu.
    e->findChild<QPushButton*>(QStringLiteral("stationReessayer"))->click();
    ASSERT_TRUE(test::waitUntil([e] { return e->listeEnLigne(); }));
    EXPECT_TRUE(e->messagePanne().isEmpty());
    EXPECT_EQ(e->valeursDuMenu(), (QStringList{"arrivee", "sortie", "", "relire", "", "sortir"}));
    EXPECT_FALSE(e->codeAffiche().isEmpty());
}

TEST_F(StationTest, WithoutAWorkspaceNothingStartsAndNoMenuIsOffered)
{
    PresenceStationScreen* e = ecran(utilisateurPoste(QString()));
    EXPECT_FALSE(e->chargement());
    EXPECT_EQ(e->messagePanne(), "Entreprise inconnue.");
    EXPECT_TRUE(e->valeursDuMenu().isEmpty());
    e->findChild<QPushButton*>(QStringLiteral("stationReessayer"))->click();
    test::drainEvents();
    EXPECT_EQ(e->messagePanne(), "Entreprise inconnue.");
    EXPECT_TRUE(e->valeursDuMenu().isEmpty());
    // Counted after the retry as well: without a workspace the screen stops before any call, both
    // times.
    EXPECT_EQ(server.requests().size(), 0);

    // Having no user at all ends in the same message as having a user without a workspace.
    e = ecran(std::nullopt);
    EXPECT_EQ(e->messagePanne(), "Entreprise inconnue.");
}

TEST_F(StationTest, AClockInByHandWaitsForAnHrManagersPassword)
{
    // Of the four, w1 and w4 are both active and followed, hence the two rows expected in the
    // picker.
    ecrireTravailleur("w1", QStringLiteral("Awa Diallo"), true, true);
    ecrireTravailleur("w2", QStringLiteral("Béni Kasongo"), true, false);
    ecrireTravailleur("w3", QStringLiteral("Chantal Mbuyi"), false, true);
    ecrireTravailleur("w4", QStringLiteral("David Ilunga"), true, true);
    // Four accounts for four outcomes: an administrator and an agent holding canHr are accepted, a
    // plain agent lacks the right, and an administrator of t2 belongs to another company.
    const test::TestUser admin = cloud.createUser(QStringLiteral("tenant_admin"));
    const test::TestUser agent = cloud.createUser(QStringLiteral("agent"));
    const test::TestUser rh = cloud.createUser(QStringLiteral("agent"), QStringLiteral("t1"), {"canHr"});
    const test::TestUser ailleurs = cloud.createUser(QStringLiteral("tenant_admin"), QStringLiteral("t2"));
    server.on("presenceManuelle", [](const auto& r) {
        // Echoes the direction it was sent, so one handler serves both the arrival and the
        // departure below.
        QVariantMap reply{{"sens", r.data.toMap().value("sens")}, {"arriveeMin", 492}, {"retardMin", 12}};
        return Reply::ok(reply);
    });
    PresenceStationScreen* e = ecranPret();

    // The picker offers the people of the staff's day, and filters by name.
    e->actionMenu(QStringLiteral("arrivee"));
    ui::ChoisirTravailleurSheet* sheet = picker();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<ui::SheetHeader*>()->title(), "Qui arrive ?");
    EXPECT_EQ(rangees(sheet).size(), 2);
    test::shootWidget(sheet->window(), QStringLiteral("presence_station_choisir"));
    // The spaces and capitals check that the search trims and ignores case: "dia" is found in
    // "Diallo" but not in "David Ilunga".
    QTest::keyClicks(sheet->recherche()->lineEdit(), QStringLiteral(" DIA "));
    test::drainEvents();
    ASSERT_EQ(rangees(sheet).size(), 1);
    EXPECT_EQ(texte(rangees(sheet).first(), "choisirTravailleurNom"), "Awa Diallo");
    taper(rangees(sheet).first());

    // Cancelled: nothing is recorded.
    QDialog* d = confirmation();
    ASSERT_NE(d, nullptr);
    test::shootWidget(d, QStringLiteral("presence_station_confirmation"));
    d->findChild<QPushButton*>(QStringLiteral("confirmationRhAnnuler"))->click();
    ASSERT_TRUE(test::waitUntil([] { return !dialogueVisible(QStringLiteral("confirmationRhDialog")); }));
    test::drainEvents();
    EXPECT_EQ(server.callCount("presenceManuelle"), 0);

    // Refusals stay in the dialog; the password is typed again.
    choisirPremier(e);
    d = confirmation();
    ASSERT_NE(d, nullptr);
    struct Refus {
        QString email, motDePasse, message;
    };
    // An unknown address gives the same message as a wrong password, so the dialog does not tell
    // which of the two was wrong.
    const Refus refus[] = {
        {admin.email, QStringLiteral("pas-le-bon"), QStringLiteral("Identifiants incorrects.")},
        {QStringLiteral("personne@t1.test"), admin.password, QStringLiteral("Identifiants incorrects.")},
        {agent.email, agent.password, QStringLiteral("Ce compte n'a pas le droit des ressources humaines.")},
        {ailleurs.email, ailleurs.password, QStringLiteral("Ce compte n'appartient pas à cette entreprise.")},
    };
    for (const Refus& r : refus) {
        SCOPED_TRACE(r.email.toStdString());
        saisir(d, r.email, r.motDePasse);
        ASSERT_TRUE(test::waitUntil([&] { return !erreurDe(d).isEmpty(); }));
        EXPECT_EQ(erreurDe(d), r.message);
        EXPECT_TRUE(d->findChild<QLineEdit*>(QStringLiteral("confirmationRhMotDePasse"))->text().isEmpty());
        EXPECT_EQ(server.callCount("presenceManuelle"), 0);
        // The station's own session stays as it was.
        ASSERT_TRUE(cloud.auth()->currentUser());
        EXPECT_EQ(cloud.auth()->currentUser()->uid, station.uid);
    }

    // An administrator's word: the arrival is recorded, its result shown, then the list read again.
    const int lectures = server.callCount("presenceJournee");
    saisir(d, admin.email, admin.password);
    QDialog* resultat = test::SheetHost::shownDialog(QStringLiteral("stationResultatDialog"));
    ASSERT_NE(resultat, nullptr);
    // The recording is still the last request while the result is on screen, because the list is
    // read again once that dialog closes.
    const QVariantMap envoye = server.requests().last().data.toMap();
    EXPECT_EQ(envoye.value("travailleurId"), "w1");
    EXPECT_EQ(envoye.value("sens"), "arrivee");
    QStringList valeurs;
    for (QLabel* l : resultat->findChildren<QLabel*>(QStringLiteral("stationResultatValeur")))
        valeurs << l->text();
    // The values come from the server's reply, 492 and 12, and not from the station's own clock,
    // which says 08:05.
    EXPECT_EQ(valeurs, (QStringList{"08:12", "12 min"}));
    EXPECT_EQ(cloud.auth()->currentUser()->uid, station.uid);
    resultat->findChild<QPushButton*>(QStringLiteral("stationResultatFermer"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("presenceJournee") > lectures; }));

    // A right given by canHr serves as well.
    choisirPremier(e, QStringLiteral("sortie"));
    d = confirmation();
    ASSERT_NE(d, nullptr);
    saisir(d, rh.email, rh.password);
    // The second recording: the first was the administrator's, while the cancelled and refused
    // attempts added none.
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("presenceManuelle") == 2; }));
    EXPECT_EQ(server.requests().last().data.toMap().value("sens"), "sortie");
}

TEST_F(StationTest, ACallThatMeetsNoNetworkIsQueuedAndSaidSo)
{
    ecrireTravailleur("w1", QStringLiteral("Awa Diallo"), true, true);
    const test::TestUser admin = cloud.createUser(QStringLiteral("tenant_admin"));
    // The link is still reported as up, so the confirmation goes through; it is the recording
    // itself that fails with UNAVAILABLE and is handed to deps.file.
    server.on("presenceManuelle", [](const auto&) { return Reply::error("UNAVAILABLE", "Indisponible.", 503); });
    PresenceStationScreen* e = ecranPret();
    choisirPremier(e);
    QDialog* d = confirmation();
    ASSERT_NE(d, nullptr);
    saisir(d, admin.email, admin.password);
    ASSERT_TRUE(test::waitUntil([&] { return !enFile->isEmpty(); }));
    EXPECT_EQ(*enFile, (QList<QString>{"presence_manuelle"}));
    EXPECT_EQ(messageSnack(e), "Awa Diallo : arrivée enregistrée hors ligne. Elle partira dès le retour de la "
                               "connexion, à l'heure de maintenant.");
}

TEST_F(StationTest, OfflineTheConfirmationCannotBeGivenAndNothingIsRecorded)
{
    ecrireTravailleur("w1", QStringLiteral("Awa Diallo"), true, true);
    PresenceStationScreen* e = ecranPret();
    connectivity->report({network::LinkKind::None});
    // The service has to have seen the loss before the menu is used, otherwise the confirmation
    // dialog could still open. The picker still works offline because it lists rows read earlier.
    ASSERT_TRUE(test::waitUntil([this] { return !network.online(); }));
    choisirPremier(e);
    EXPECT_EQ(messageSnack(e), "La confirmation d'un responsable demande le réseau.");
    EXPECT_FALSE(dialogueVisible(QStringLiteral("confirmationRhDialog")));
    EXPECT_EQ(server.callCount("presenceManuelle"), 0);
    EXPECT_TRUE(enFile->isEmpty());
    // The code goes on.
    EXPECT_FALSE(e->codeAffiche().isEmpty());
}

TEST_F(StationTest, NobodyFollowedOnlySaysSo)
{
    ecrireTravailleur("w2", QStringLiteral("Béni Kasongo"), true, false);
    ecrireTravailleur("w3", QStringLiteral("Chantal Mbuyi"), false, true);
    PresenceStationScreen* e = ecranPret();
    // Both workers were filtered out, so the day is empty and a message takes the place of the
    // picker.
    e->actionMenu(QStringLiteral("arrivee"));
    EXPECT_EQ(messageSnack(e), "Personne n'est suivi en présence. Cochez « suivi de présence » sur les fiches "
                               "concernées, dans les ressources humaines.");
    EXPECT_EQ(server.callCount("presenceManuelle"), 0);
}

TEST_F(StationTest, SigningOutAsksFirst)
{
    PresenceStationScreen* e = ecranPret();
    e->actionMenu(QStringLiteral("sortir"));
    QDialog* d = test::SheetHost::shownDialog(QStringLiteral("stationDeconnexionDialog"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(texte(d, "stationDeconnexionText"), "Le poste cessera d'afficher le code. Il faudra le mot de passe "
                                                  "du compte de pointage pour le rouvrir.");
    d->findChild<QPushButton*>(QStringLiteral("stationDeconnexionCancel"))->click();
    test::drainEvents();
    // Cancelling must leave both steps undone, and the journal records either of them.
    EXPECT_TRUE(journal->isEmpty());

    e->actionMenu(QStringLiteral("sortir"));
    d = test::SheetHost::shownDialog(QStringLiteral("stationDeconnexionDialog"));
    ASSERT_NE(d, nullptr);
    d->findChild<QPushButton*>(QStringLiteral("stationDeconnexionConfirm"))->click();
    // Both steps are asynchronous, so the test waits for two entries and then checks the order:
    // oublierJetonPush comes before deconnecter.
    ASSERT_TRUE(test::waitUntil([this] { return journal->size() == 2; }));
    EXPECT_EQ(*journal, (QStringList{"jeton", "sortie"}));
}
