/*
 * Drives the day view of attendance through its widgets, against a test server whose replies are
 * built here. Each test registers a reply first, then opens the view and waits for its load to
 * end, because the view asks for its day as soon as it opens. It then finds labels and buttons by
 * object name, and compares both the text shown and the request sent. Actions that write expect a
 * second presenceJournee call, since the view reloads after them. The last test covers the screen
 * that hosts the day and month tabs.
 */
#include "attendance/ui/journee_view.h"
#include "attendance/ui/mois_view.h"
#include "attendance/ui/presence_dashboard_screen.h"

#include "tests/attendance/ui/presence_ui_fixture.h"
#include "tests/support/local_zone.h"
#include "tests/support/widget_shots.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include <cstdlib>
#include <ctime>

using namespace zerya;
using ui::JourneeView;

namespace {

// Awa came late and is out at the bank; Ben came on time and left; Chloé is absent.
QVariantMap jvLigne(const QString& id, const QString& nom, std::optional<int> arrivee, int retard,
                    std::optional<int> sortie = std::nullopt, QVariantList deplacements = {})
{
    // Times are minutes since midnight, so 495 reads 08:15 and 478 reads 07:58. The lateness is
    // given on its own and not worked out from the arrival.
    QVariantMap m{{"travailleurId", id}, {"nom", nom}, {"retardMin", retard}, {"deplacements", deplacements}};
    // Without an arrival none of these four keys is inserted: pointe is missing rather than false.
    // That is the row the view shows as absent.
    if (arrivee) {
        m.insert("arriveeMin", *arrivee);
        m.insert("arriveeReelleMin", *arrivee);
        m.insert("pointe", true);
        m.insert("retenueMin", *arrivee);
    }
    // A missing sortieMin means the worker has not left, and decides whether the menu offers to
    // erase an exit.
    if (sortie)
        m.insert("sortieMin", *sortie);
    return m;
}

// The reply says 2025-03-07 whatever day was asked for, so a test that steps to another day checks
// the request and the date the view keeps itself.
QVariantMap jvJour(QVariantList lignes, bool ouvre = true, bool ferie = false)
{
    return {{"jour", "2025-03-07"}, {"ouvre", ouvre}, {"ferie", ferie}, {"lignes", lignes}};
}

QVariantList jvEquipe()
{
    // The outing has no end time, which is what keeps it open: 600 is 10:00, shown as a departure
    // with no return. Its decision is pending and paye is false, so the unpaid button starts out
    // checked.
    const QVariantList sortieBanque{
        QVariantMap{{"id", "d1"}, {"motif", "Banque"}, {"debutMin", 600}, {"paye", false}, {"statut", "attente"}}};
    return {jvLigne("w1", "Awa", 495, 5, std::nullopt, sortieBanque), jvLigne("w2", "Ben", 478, 0, 1020),
            jvLigne("w3", "Chloé", std::nullopt, 0)};
}

// Holds one view at a time. A test calls repondre before ouvrir, and one that opens a second view
// deletes the first itself, because ouvrir only overwrites the pointer.
class JourneeViewTest : public test::PresenceUiFixture {
protected:
    void repondre(QVariantMap jour)
    {
        // The map is captured by value, since the handler runs at each load, after the caller's
        // argument is gone.
        server.on("presenceJournee", [jour](const auto&) { return Reply::ok(jour); });
    }
    JourneeView* ouvrir(const models::AppUser& user)
    {
        vue = new JourneeView(JourneeView::Deps{repo(), user}, &host);
        vue->resize(900, 1400);
        vue->show();
        // A fatal assertion inside attendre leaves attendre alone, so after a timeout the view is
        // still returned and the test runs on with a failure recorded.
        attendre();
        return vue;
    }
    // The load in progress, to its end.
    void attendre() const { ASSERT_TRUE(test::waitUntil([this] { return !vue->chargement(); })); }
    // Rows share one object name, so the travailleurId property tells them apart. A missing row is
    // recorded as a failure and gives nullptr without stopping the test, as a fatal assertion
    // cannot be used in a function that returns a value.
    QWidget* ligneDe(const QString& id) const
    {
        for (QWidget* w : vue->findChildren<QWidget*>(QStringLiteral("journeeLigne")))
            if (w->property("travailleurId").toString() == id)
                return w;
        ADD_FAILURE() << "no row " << id.toStdString();
        return nullptr;
    }
    // Runs before the base fixture is torn down, so the view goes while the server and host it
    // uses still exist. Deleting a child widget takes it off its parent, so host does not delete
    // it again.
    ~JourneeViewTest() override { delete vue; }

    JourneeView* vue = nullptr;
};

} // namespace

TEST_F(JourneeViewTest, TodayDisablesTheNextDayArrowAndOneStepBackEnablesIt)
{
    repondre(jvJour(jvEquipe()));
    ouvrir(utilisateur());
    EXPECT_EQ(enfant<QLabel>(vue, "journeeDate")->text(), "vendredi 7 mars");
    EXPECT_FALSE(enfant<QToolButton>(vue, "journeeJourSuivant")->isEnabled());
    EXPECT_EQ(envois("presenceJournee").last().value("jour"), "2025-03-07");

    enfant<QToolButton>(vue, "journeeJourPrecedent")->click();
    // The wait looks at chargement() alone, so it relies on the click having started the load
    // before it returns.
    attendre();
    EXPECT_EQ(enfant<QLabel>(vue, "journeeDate")->text(), "jeudi 6 mars");
    EXPECT_TRUE(enfant<QToolButton>(vue, "journeeJourSuivant")->isEnabled());
    EXPECT_EQ(envois("presenceJournee").last().value("jour"), "2025-03-06");

    // The desktop's way to pull the list down.
    enfant<QToolButton>(vue, "journeeActualiser")->click();
    attendre();
    // Opening, stepping back and refreshing make one call each, which gives 3.
    EXPECT_EQ(server.callCount("presenceJournee"), 3);
}

// Stepping calendar days: a count of 86 400 s skips a day or shows one twice
// across a change of summer time.
TEST_F(JourneeViewTest, TheArrowsStepCalendarDaysAcrossSummerTime)
{
    // In this zone 30 March 2025 lasts 23 hours and 26 October 25 hours. Going back 86 400 s from
    // midnight on 31 March lands at 23:00 on the 29th and misses the 30th; going forward as much
    // from midnight on 26 October lands at 23:00 on the same day.
    const test::LocalZone paris("Europe/Paris");

    repondre(jvJour({}));
    ouvrir(utilisateur());
    struct Cas {
        QDate depuis;
        int pas;
        QDate attendu;
    };
    const Cas cas[] = {
        {QDate(2025, 3, 30), -1, QDate(2025, 3, 29)},
        {QDate(2025, 3, 31), -1, QDate(2025, 3, 30)},
        {QDate(2025, 3, 29), 1, QDate(2025, 3, 30)},
        {QDate(2025, 10, 27), -1, QDate(2025, 10, 26)},
        {QDate(2025, 10, 26), 1, QDate(2025, 10, 27)},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.depuis.toString(Qt::ISODate).toStdString());
        vue->setJourAffiche(c.depuis);
        // The load for the starting day is left to finish first, so that last() below is the
        // request sent by the arrow.
        attendre();
        // click() does nothing on a disabled button, so a forward case also fails if the next-day
        // arrow is disabled on its starting day.
        enfant<QToolButton>(vue, c.pas < 0 ? "journeeJourPrecedent" : "journeeJourSuivant")->click();
        attendre();
        EXPECT_EQ(vue->jourAffiche(), c.attendu);
        EXPECT_EQ(envois("presenceJournee").last().value("jour"), c.attendu.toString("yyyy-MM-dd"));
    }
}

TEST_F(JourneeViewTest, ALateWorkerCountsPresentAndLateUnderAnOrangeClock)
{
    repondre(jvJour(jvEquipe()));
    ouvrir(utilisateur());
    // The late worker counts both as present and as late, so the three figures add up to 4 for
    // three rows.
    EXPECT_EQ(enfant<QLabel>(vue, "journeePresentsNombre")->text(), "2");
    EXPECT_EQ(enfant<QLabel>(vue, "journeeRetardsNombre")->text(), "1");
    EXPECT_EQ(enfant<QLabel>(vue, "journeeAbsentsNombre")->text(), "1");

    struct Cas {
        const char* id;
        const char* etat;
        const char* sousTitre;
    };
    // The hours come from the row's minutes: 495 is 8 × 60 + 15, hence 08:15, and 1020 is 17 × 60,
    // hence 17:00. A lateness of 0 is not mentioned, and an open outing adds its motive.
    const Cas cas[] = {
        {"w1", "retard", "08:15 · retard 5 min · SORTI (Banque)"},
        {"w2", "present", "07:58 · → 17:00"},
        {"w3", "absent", "absent"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.id);
        QWidget* rang = ligneDe(c.id);
        ASSERT_NE(rang, nullptr);
        EXPECT_EQ(enfant<QLabel>(rang, "journeeBadge")->property("etat").toString(), c.etat);
        EXPECT_EQ(enfant<QLabel>(rang, "journeeSousTitre")->text(), c.sousTitre);
    }
    // Out at the bank: an orange subtitle, and the outing still open inside.
    EXPECT_TRUE(enfant<QLabel>(ligneDe("w1"), "journeeSousTitre")->property("sorti").toBool());
    EXPECT_EQ(enfant<QLabel>(ligneDe("w1"), "journeeDeplacementHoraire")->text(),
              "parti à 10:00 — pas encore rentré");
    // The rows are unfolded for the picture only; the texts inside were already found while they
    // were folded.
    for (const char* id : {"w1", "w2"})
        dynamic_cast<ui::PresenceDepliable*>(ligneDe(id))->setDeplie(true);
    test::shootWidget(vue, "presence-journee");
}

TEST_F(JourneeViewTest, TheCorrectionMenuFollowsTheExitAndIsNeverOfferedForAnAbsentWorker)
{
    repondre(jvJour(jvEquipe()));
    ouvrir(utilisateur());
    // Gives the menu as a list of action codes, with | for a separator, so one comparison covers
    // content and order. A row with no button gives (aucun), which differs from a button with an
    // empty menu.
    const auto entrees = [this](const QString& id) {
        QStringList out;
        QWidget* rang = ligneDe(id);
        auto* b = rang ? rang->findChild<QToolButton*>("journeeCorriger") : nullptr;
        if (!b)
            return QStringList{"(aucun)"};
        EXPECT_EQ(b->toolTip(), "Corriger");
        for (QAction* a : b->menu()->actions())
            out << (a->isSeparator() ? QString("|") : a->data().toString());
        return out;
    };
    // w1 has no sortieMin, so there is no exit to erase; w2 has one and gets the extra entry.
    EXPECT_EQ(entrees("w1"), (QStringList{"arrivee", "|", "tout"}));
    EXPECT_EQ(entrees("w2"), (QStringList{"arrivee", "sortie", "|", "tout"}));
    EXPECT_EQ(entrees("w3"), (QStringList{"(aucun)"}));
}

// Erasing and deciding whether an outing is paid take the HR right.
TEST_F(JourneeViewTest, OnlyTheHrRightCorrectsAndDecidesOnOutings)
{
    repondre(jvJour(jvEquipe()));
    struct Cas {
        const char* nom;
        models::AppUser user;
        bool permis;
    };
    // The role does not decide alone: an agent with the right gets what the administrator gets,
    // and an agent without it cannot correct or decide.
    const Cas cas[] = {
        {"administrateur", utilisateur(), true},
        {"droit RH", utilisateur("agent", true), true},
        {"sans droit", utilisateur("agent", false), false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // On the first pass the pointer is null and delete does nothing.
        delete vue;
        ouvrir(c.user);
        // Two buttons, for the two workers who clocked in. The paid and unpaid buttons follow
        // another rule: without the right they stay in place, disabled.
        EXPECT_EQ(vue->findChildren<QToolButton*>("journeeCorriger").size(), c.permis ? 2 : 0);
        EXPECT_EQ(enfant<QPushButton>(vue, "journeePayeOui")->isEnabled(), c.permis);
        EXPECT_EQ(enfant<QPushButton>(vue, "journeePayeNon")->isEnabled(), c.permis);
        EXPECT_TRUE(enfant<QPushButton>(vue, "journeePayeNon")->isChecked());
    }
}

TEST_F(JourneeViewTest, ChoosingPaidSendsTheDecisionAndReloads)
{
    repondre(jvJour(jvEquipe()));
    server.on("presenceValiderDeplacement", [](const auto&) { return Reply::ok(QVariantMap{}); });
    ouvrir(utilisateur());
    enfant<QPushButton>(vue, "journeePayeOui")->click();
    // The count is needed too: chargement() could still be false from the first load, before the
    // decision is answered and the reload begins.
    ASSERT_TRUE(test::waitUntil([this] { return server.callCount("presenceJournee") == 2 && !vue->chargement(); }));
    // value(0) gives an empty map when nothing was sent, so a missing request shows up as failed
    // comparisons and not as an access out of range.
    const QVariantMap envoye = envois("presenceValiderDeplacement").value(0);
    EXPECT_EQ(envoye.value("deplacementId"), "d1");
    EXPECT_EQ(envoye.value("travailleurId"), "w1");
    EXPECT_EQ(envoye.value("jour"), "2025-03-07");
    EXPECT_EQ(envoye.value("paye"), true);
}

TEST_F(JourneeViewTest, ErasingAsksFirstThenSaysWhatWasErasedAndReloads)
{
    repondre(jvJour(jvEquipe()));
    server.on("presenceEffacer", [](const auto&) { return Reply::ok(QVariantMap{}); });
    ouvrir(utilisateur());
    // Triggers the entry without popping the menu up. trigger() has to return before the dialog is
    // answered, since the test clicks the dialog's buttons afterwards; a dialog run in a blocking
    // loop would hang here.
    const auto choisir = [this](const QString& quoi) {
        auto* b = ligneDe("w2")->findChild<QToolButton*>("journeeCorriger");
        for (QAction* a : b->menu()->actions())
            if (a->data().toString() == quoi)
                a->trigger();
    };

    choisir("sortie");
    QDialog* d = shownDialog("journeeEffacerDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(enfant<QLabel>(d, "journeeEffacerText")->text(),
              "Ben pourra scanner à nouveau pour ce jour-là.\n\nL'opération est tracée : qui l'a faite et quand.");
    boutonDuDialogue("journeeEffacerDialog", "journeeEffacerCancel")->click();
    // Pending events are run first, so that a request sent in spite of the cancel has its chance
    // to be counted.
    test::drainEvents();
    EXPECT_EQ(server.callCount("presenceEffacer"), 0);

    choisir("sortie");
    boutonDuDialogue("journeeEffacerDialog", "journeeEffacerConfirm")->click();
    ASSERT_TRUE(test::waitUntil([this] { return server.callCount("presenceJournee") == 2 && !vue->chargement(); }));
    // The whole map is compared, so an extra key fails as well as a missing one.
    EXPECT_EQ(envois("presenceEffacer").value(0),
              (QVariantMap{{"jour", "2025-03-07"}, {"quoi", "sortie"}, {"travailleurId", "w2"}}));
    EXPECT_EQ(messageSnack(vue), "Ben : la sortie effacée.");
}

TEST_F(JourneeViewTest, ALateCodeClaimIsConfirmedAtItsMomentAndReloads)
{
    QVariantMap chloe = jvLigne("w3", "Chloé", std::nullopt, 0);
    // The two forms of the moment agree: atMs is 07:05 UTC on 7 March 2025, and 60 minutes of
    // offset make it 08:05, which is minute 485. The row itself has no arrival, so it stays absent
    // while the claim waits.
    chloe.insert("aConfirmer", QVariantList{QVariantMap{
                                   {"sens", "arrivee"}, {"minute", 485}, {"atMs", 1741331100000LL}, {"decalageMin", 60}}});
    repondre(jvJour({chloe}));
    server.on("presenceManuelle", [](const auto&) { return Reply::ok(QVariantMap{{"arriveeMin", 485}}); });
    ouvrir(utilisateur());
    EXPECT_EQ(enfant<QLabel>(ligneDe("w3"), "journeeSousTitre")->text(), "absent · 1 pointage(s) à confirmer");
    EXPECT_EQ(enfant<QLabel>(ligneDe("w3"), "journeeAConfirmerTexte")->text(),
              "Arrivée à 08:05, envoyée en retard avec un code : elle ne compte qu'une fois confirmée.");
    static_cast<ui::PresenceDepliable*>(ligneDe("w3"))->setDeplie(true);
    test::shootWidget(vue, QStringLiteral("journee-a-confirmer"));
    enfant<QPushButton>(ligneDe("w3"), "journeeConfirmer")->click();
    ASSERT_TRUE(test::waitUntil([this] { return server.callCount("presenceJournee") == 2 && !vue->chargement(); }));
    // The moment goes back as the atMs and decalageMin that were received; minute is left out of
    // the request.
    EXPECT_EQ(envois("presenceManuelle").value(0),
              (QVariantMap{{"travailleurId", "w3"}, {"sens", "arrivee"}, {"atMs", 1741331100000LL}, {"decalageMin", 60}}));
    EXPECT_EQ(messageSnack(vue), "Chloé : arrivée de 08:05 enregistrée.");

    // Without the HR right the claim is not offered.
    delete vue;
    // The server still answers with the same claim, so the right is the only thing that changes
    // between the two views.
    ouvrir(utilisateur("agent", false));
    EXPECT_EQ(ligneDe("w3")->findChild<QPushButton*>("journeeConfirmer"), nullptr);
}

TEST_F(JourneeViewTest, AHolidayShowsItsBannerAboveTheRowsAndAFailureOnlyItsText)
{
    // The day is a holiday and not worked, yet the reply still holds the team: the banner is added
    // and the three rows remain.
    repondre(jvJour(jvEquipe(), false, true));
    ouvrir(utilisateur());
    EXPECT_EQ(enfant<QLabel>(vue, "journeeBandeauTexte")->text(),
              "C'est un jour férié. Personne n'est attendu, et rien n'est décompté.");
    EXPECT_EQ(vue->findChildren<QWidget*>("journeeLigne").size(), 3);

    // Registering the name again replaces the earlier reply for the next load. The leading
    // "Exception: " of the message is dropped before it is shown.
    server.on("presenceJournee",
              [](const auto&) { return Reply::error("FAILED_PRECONDITION", "Exception: Jour refusé.", 400); });
    vue->recharger();
    attendre();
    EXPECT_EQ(enfant<QLabel>(vue, "journeeErreur")->text(), "Jour refusé.");
    EXPECT_EQ(vue->findChild<QWidget*>("journeeBarreDate"), nullptr);
}

TEST_F(JourneeViewTest, TheScreenWithoutWorkspaceSaysSoAndOtherwiseOffersBothTabs)
{
    repondre(jvJour(jvEquipe()));
    {
        // The inner block destroys this screen before the next one is built on the same host.
        ui::PresenceDashboardScreen::Deps deps;
        deps.user = utilisateur("tenant_admin", false, QString());
        ui::PresenceDashboardScreen ecran(deps, &host);
        EXPECT_EQ(enfant<ui::ZeryaAppBar>(&ecran, "presenceAppBar")->title(), "Présence");
        EXPECT_EQ(enfant<QLabel>(&ecran, "presenceSansEntreprise")->text(), "Entreprise inconnue.");
        EXPECT_EQ(ecran.onglets(), nullptr);
    }
    // Zero here means the first screen asked for nothing, so the 2 at the end counts the two day
    // views of the second screen.
    EXPECT_EQ(server.callCount("presenceJournee"), 0);

    ui::PresenceDashboardScreen::Deps deps;
    deps.user = utilisateur();
    deps.documents = cloud.documents();
    ui::PresenceDashboardScreen ecran(deps, &host);
    ecran.resize(900, 900);
    ecran.show();
    ASSERT_NE(ecran.onglets(), nullptr);
    EXPECT_EQ(ecran.onglets()->tabText(0), "Ce matin");
    EXPECT_EQ(ecran.onglets()->tabText(1), "Le mois");
    // vue() gives the page of the current tab, and qobject_cast tells which one it is by being
    // null for the other type. The pointer is not used again once the tab has changed.
    auto* jour = qobject_cast<JourneeView*>(ecran.vue());
    ASSERT_NE(jour, nullptr);
    ASSERT_TRUE(test::waitUntil([jour] { return !jour->chargement(); }));
    test::shootWidget(&ecran, "presence-ecran-jour");

    ecran.onglets()->setCurrentIndex(1);
    EXPECT_NE(qobject_cast<ui::MoisView*>(ecran.vue()), nullptr);
    // Shown again, the day view starts afresh.
    ecran.onglets()->setCurrentIndex(0);
    auto* nouvelle = qobject_cast<JourneeView*>(ecran.vue());
    ASSERT_NE(nouvelle, nullptr);
    ASSERT_TRUE(test::waitUntil([nouvelle] { return !nouvelle->chargement(); }));
    EXPECT_EQ(server.callCount("presenceJournee"), 2);
}
