/*
 * Runs a ProductFollowupScreen in a host widget, with productBuyers answered by a fake functions
 * server and the screen's other needs supplied as lambdas in Deps. A test opens the screen for a
 * user, waits until the workspace and branches are in, applies a product, waits for the milestone
 * lists to settle, then reads the screen's state, its child widgets and the requests the server
 * recorded. Follow-up marks take another path: they are written as documents in the cloud fixture
 * and show up later in suivis(). Loads finish through the event loop, so a check made before its
 * waitUntil would see half-filled state.
 */
#include "clientbase/ui/parc/product_followup_screen.h"

#include "base/clock.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <atomic>
#include <mutex>

using namespace zerya;
using models::AcheteurProduit;
using test::await;
using test::FakeFunctionsServer;
using test::waitUntil;
using Reply = FakeFunctionsServer::Reply;
using ui::ProductChoice;
using ui::parc::ChoixJours;
using ui::parc::ProductFollowupScreen;

namespace {

// The buyers the fake server lists: by branch, and by the days asked.
QVariantList pfstBuyers(const QVariantMap& data)
{
    // An absent key reads as an empty string, which matches no branch below, so a request without
    // a city gets the list of every branch.
    const QString city = data.value("city").toString();
    const int days = data.value("days").toInt();
    // Tested before the days, so Gombe answers with the same single buyer for any day count. One
    // name against three is how the late-result test tells the branch's list from the stale one.
    if (city == u"Gombe")
        return {QVariantMap{{"conversationId", "g1"}, {"name", "Gombe Pharma"}, {"city", "Gombe"}}};
    if (days == 7)
        return {};
    // Listed as bola, Awa, Zoé, an order no test expects back, so a sorted result cannot come from
    // the server's order by luck. Zoé has an empty conversationId and therefore no mark.
    return {
        QVariantMap{{"conversationId", "c2"}, {"name", "bola"}, {"city", "Limete"}, {"phone", "243810000002"}},
        QVariantMap{{"conversationId", "c1"}, {"name", "Awa"}, {"city", "Gombe"}, {"qte", 3}},
        QVariantMap{{"conversationId", ""}, {"operationId", "o9"}, {"name", "Zoé"}, {"city", "Gombe"}},
    };
}

// Holds a result until the virtual clock reaches its delay.
QCoro::Task<QList<AcheteurProduit>> pfstRetenu(QCoro::Task<QList<AcheteurProduit>> appel, qint64 delaiMs,
                                               std::shared_ptr<std::atomic<int>> finis)
{
    // The request is awaited before the hold starts, so the server has already recorded a held
    // call. If it throws, the exception leaves from here and finis is not raised.
    QList<AcheteurProduit> liste = co_await std::move(appel);
    if (delaiMs > 0) {
        QTimer porte;
        porte.setSingleShot(true);
        // The clock's callback only starts a zero-length timer, so the coroutine resumes from the
        // event loop and not from inside clock.advance(). Both the timer and the subscription live
        // in the coroutine frame for the whole wait.
        const Subscription minuterie = Clock::current().singleShot(delaiMs, [&porte] { porte.start(0); });
        co_await qCoro(&porte, &QTimer::timeout);
    }
    // Raised before the caller receives the list, so a test that sees the count move must still
    // run pending events before it looks at the screen.
    ++*finis;
    co_return liste;
}

// Owns the fake services and builds the screen on demand. Flags such as vraiDialogue must be set
// before open(), which reads them while filling Deps; the hold settings are read later, at each
// buyers call.
class ProductFollowupScreenTest : public ::testing::Test {
protected:
    test::CloudFixture cloud;
    FakeFunctionsServer server;
    QWidget host;
    // A child of host, yet deleted by hand in TearDown so that it goes before the server and cloud
    // it uses. A deleted child leaves its parent's list, so host does not delete it again.
    ProductFollowupScreen* screen = nullptr;
    // Shared with the coroutines, so one that ends after the fixture is gone still has a valid
    // counter to raise.
    std::shared_ptr<std::atomic<int>> finis = std::make_shared<std::atomic<int>>(0);
    // productBuyers calls of every branch and this day count are held that long.
    qint64 retenueMs = 0;
    // No request asks for -1 days, so nothing is held unless a test sets this.
    int joursRetenus = -1;
    int parcLus = 0;
    // Answers of the replaced days dialog, taken from the front. An empty queue answers nullopt,
    // which stands for a cancelled dialog.
    QList<std::optional<ChoixJours>> reponsesJours;
    int joursDemandes = 0;
    bool vraiDialogue = false; // the days dialog itself rather than canned answers

    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        server.on("productBuyers", [](const FakeFunctionsServer::Request& r) {
            const QVariantMap data = r.data.toMap();
            // The 15-day milestone, index 3, is refused in every test that keeps this handler, so
            // the screen always has one failed list beside its good ones.
            if (data.value("days").toInt() == 15)
                return Reply::error("FAILED_PRECONDITION", "Ce produit n'est plus suivi.", 400);
            return Reply::ok(QVariantMap{{"buyers", pfstBuyers(data)}});
        });
        host.resize(1000, 800);
    }

    void TearDown() override
    {
        // Deleting null does nothing, so a test may delete the screen itself provided it also sets
        // the pointer to null.
        delete screen;
        screen = nullptr;
    }

    models::AppUser user(const QString& role, bool parc = false)
    {
        models::AppUser u(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@kin.cd"),
                          QStringLiteral("t1"), role);
        u.canProductFollowup = true;
        u.canParcUsage = parc;
        return u;
    }

    // Builds and shows the screen without waiting for anything it loads. It overwrites the screen
    // pointer, so a test that opens twice has to delete the first screen before.
    void open(std::optional<models::AppUser> who, QStringList villes = {"Gombe", "Limete"})
    {
        ProductFollowupScreen::Deps deps;
        deps.user = std::move(who);
        deps.documents = cloud.documents();
        deps.client = data::CallableClient(server.url(), nullptr);
        deps.chargerVilles = [villes](QString) -> QCoro::Task<QList<models::City>> {
            QList<models::City> out;
            for (const QString& v : villes) {
                models::City c;
                c.name = v;
                out << c;
            }
            co_return out;
        };
        deps.choisir = [](QWidget*, ui::ProductPickerSheet::Settings s) -> QCoro::Task<std::optional<ProductChoice>> {
            // The tests pick through appliquerProduit; a tap on the bar picks the caisse.
            EXPECT_EQ(s.title, "Filtrer par produit");
            EXPECT_TRUE(s.offerAll);
            co_return ProductChoice{QStringLiteral("p1"), QStringLiteral("Caisse tactile")};
        };
        deps.acheteurs = [this](const data::ProductFollowupRepository& depot, QString productId, int days, bool since,
                                QString city) {
            // Delays only the calls without a city. With retenueMs 5000 and joursRetenus 0, the
            // call for no city and 0 days waits 5000 ms, while Gombe with 0 days, or no city with
            // 3 days, goes through at once.
            const qint64 delai = (city.isEmpty() && days == joursRetenus) ? retenueMs : 0;
            return pfstRetenu(depot.acheteurs(std::move(productId), days, since, std::move(city)), delai, finis);
        };
        deps.chargerParc = [this](QString) -> QCoro::Task<models::ParcSnapshot> {
            ++parcLus;
            models::ParcSnapshot snap;
            models::ParcFiche f;
            f.id = QStringLiteral("c1");
            f.creation = QDateTime::currentDateTime().addYears(-2);
            snap.fiches << f;
            co_return snap;
        };
        // Left unset for vraiDialogue, in which case the screen shows its own dialog.
        if (!vraiDialogue)
            deps.demanderJours = [this](QWidget*, int, bool) -> QCoro::Task<std::optional<ChoixJours>> {
                ++joursDemandes;
                co_return reponsesJours.isEmpty() ? std::nullopt : reponsesJours.takeFirst();
            };
        screen = new ProductFollowupScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
    }

    // Waits for a non-empty branch list, so it cannot serve a workspace without branches; such a
    // test calls open() itself.
    void openAs(const QString& role, bool parc = false)
    {
        open(user(role, parc));
        ASSERT_TRUE(waitUntil([&] { return !screen->espace().isEmpty() && !screen->villes().isEmpty(); }));
    }

    // Stays false for a milestone that was refused and never had a list, which is why pick()
    // checks index 3 with enCharge alone.
    bool loaded(int jalon) const { return screen->acheteurs(jalon).has_value() && !screen->enCharge(jalon); }

    void pick()
    {
        screen->appliquerProduit(ProductChoice{QStringLiteral("p1"), QStringLiteral("Caisse tactile")});
        ASSERT_TRUE(waitUntil([&] { return loaded(0) && loaded(1) && loaded(2) && !screen->enCharge(3); }));
    }

    // A request without the city key gives "-", while one sent with an empty city would give an
    // empty string, so the two cannot be confused.
    QStringList sentCities() const
    {
        QStringList out;
        for (const auto& r : server.requests())
            out << (r.data.toMap().contains("city") ? r.data.toMap().value("city").toString() : QStringLiteral("-"));
        return out;
    }

    // Stores the mark under the conversation and the product, for example c1__p1. Returning means
    // the write is done, not that the screen has seen it, so callers wait on suivis().
    void mark(const QString& conversationId, const QString& etat, int hoursAgo)
    {
        await(cloud.documents()
                  ->doc(QStringLiteral("tenants/t1/productFollowups/%1__p1").arg(conversationId))
                  .set({{"productId", "p1"},
                        {"conversationId", conversationId},
                        {"clientName", conversationId},
                        {"etat", etat},
                        {"by", "Awa"},
                        {"at", QDateTime::currentDateTimeUtc().addSecs(-3600 * hoursAgo).toString(Qt::ISODate)}}));
    }

    // A missing chip or label gives an empty text, so the test fails on a comparison and not on a
    // null pointer.
    static QString subtitle(QWidget* chip)
    {
        auto* l = chip ? chip->findChild<QLabel*>(QStringLiteral("puceSousTitre")) : nullptr;
        return l ? l->text() : QString();
    }
};

} // namespace

TEST_F(ProductFollowupScreenTest, WithoutAUserNothingHappens)
{
    open(std::nullopt);
    test::drainEvents();
    // The replaced picker would answer p1, so the empty produit() below shows that a screen
    // without a user takes no product.
    QCoro::waitFor(screen->choisirProduit());
    EXPECT_TRUE(screen->espace().isEmpty());
    EXPECT_FALSE(screen->produit().has_value());
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("productFollowupAccueil")), nullptr);
    EXPECT_EQ(server.requests().size(), 0);
}

TEST_F(ProductFollowupScreenTest, AProductLoadsTheFourMilestonesAndSortsItsBuyers)
{
    openAs(QStringLiteral("agent"));
    // The host is not shown here, so isVisible() would be false whatever the bar's state.
    // isVisibleTo asks whether the bar would show if the screen did.
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("barreVille"))->isVisibleTo(screen));
    QCoro::waitFor(screen->choisirProduit());
    ASSERT_TRUE(waitUntil([&] { return loaded(0) && loaded(1) && loaded(2) && !screen->enCharge(3); }));
    EXPECT_EQ(screen->produit()->second, "Caisse tactile");
    EXPECT_EQ(screen->vue(), 0);
    QList<int> days;
    for (const auto& r : server.requests())
        days << r.data.toMap().value("days").toInt();
    // The four loads run side by side and may reach the server in any order, so the days are
    // sorted before comparing.
    std::sort(days.begin(), days.end());
    EXPECT_EQ(days, (QList<int>{0, 3, 7, 15})) << "the fifth milestone waits for its days";
    EXPECT_EQ(sentCities(), (QStringList{"-", "-", "-", "-"})) << "every branch: no city key";
    EXPECT_EQ(screen->erreur(3), "Ce produit n'est plus suivi.");
    EXPECT_EQ(screen->sousTitrePuce(3), "erreur");
    EXPECT_EQ(screen->sousTitrePuce(2), "0 · 0 à faire");
    EXPECT_EQ(screen->sousTitrePuce(4), "—");

    // A closed mark sends its buyer to the end; an open one stays to do.
    mark("c1", "ok", 30);
    mark("c2", "injoignable", 2);
    // Until both marks have arrived, the order and the counts below would still be those of a list
    // without marks.
    ASSERT_TRUE(waitUntil([&] { return screen->suivis().size() == 2; }));
    QStringList noms;
    for (const AcheteurProduit& a : screen->liste(0))
        noms << a.name;
    EXPECT_EQ(noms, (QStringList{"Zoé", "bola", "Awa"})) << "no mark (no client file), open, closed";
    // Three buyers, of whom Awa (c1) is closed by her "ok" mark, leaves bola and Zoé: "3 · 2 à
    // faire".
    EXPECT_EQ(screen->sousTitrePuce(0), "3 · 2 à faire");
    EXPECT_EQ(subtitle(screen->findChild<QWidget*>(QStringLiteral("puceJalon_0"))), "3 · 2 à faire");
    // Counts open marks only: c2 is "injoignable" and stays, c1 is closed and hidden until
    // basculerFermes().
    EXPECT_EQ(screen->sousTitrePuce(ProductFollowupScreen::kVueARevoir), "1 client(s)");
    test::shootWidget(screen, QStringLiteral("product_followup_jalon"));

    screen->toucherPuce(ProductFollowupScreen::kVueARevoir);
    ASSERT_EQ(screen->ouverts().size(), 1);
    auto* fermes = screen->findChild<QLabel*>(QStringLiteral("aRevoirFermes"));
    ASSERT_NE(fermes, nullptr);
    EXPECT_EQ(fermes->text(), "1 dossier(s) refermé(s) — masqué(s).");
    screen->basculerFermes();
    ASSERT_EQ(screen->ouverts().size(), 2);
    EXPECT_EQ(screen->ouverts()[1].conversationId, "c1") << "closed marks come after";
    test::shootWidget(screen, QStringLiteral("product_followup_arevoir"));

    // "Tous les produits": back home, no chips.
    screen->appliquerProduit(ProductChoice{});
    // No events are run between the empty choice and these checks, so the screen has to clear the
    // product, the marks and the chips within the call itself.
    EXPECT_FALSE(screen->produit().has_value());
    EXPECT_TRUE(screen->suivis().isEmpty());
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("productFollowupAccueil")), nullptr);
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("puceJalon_0")), nullptr);
    test::shootWidget(screen, QStringLiteral("product_followup_accueil"));
}

TEST_F(ProductFollowupScreenTest, AnEarlierBranchsResultArrivingLateIsDropped)
{
    VirtualClock clock(QDateTime::currentDateTimeUtc());
    // Installed before the product is applied, because pfstRetenu takes Clock::current() when its
    // hold begins. With the real clock, advance() would release nothing.
    const ScopedClock installed(clock);
    retenueMs = 5000;
    joursRetenus = 0;
    openAs(QStringLiteral("agent"));
    // pick() cannot be used here: it waits for milestone 0, which stays held until the clock
    // moves.
    screen->appliquerProduit(ProductChoice{QStringLiteral("p1"), QStringLiteral("Caisse tactile")});
    ASSERT_TRUE(waitUntil([&] { return loaded(1) && server.callCount("productBuyers") == 4; }));
    ASSERT_TRUE(screen->enCharge(0)) << "every branch's list of today is held";

    // The branch bar's choice.
    auto* choix = screen->findChild<QComboBox*>(QStringLiteral("barreVilleChoix"));
    ASSERT_NE(choix, nullptr);
    const int gombe = choix->findText(QStringLiteral("Gombe"));
    // Rules out both a missing entry, -1, and the first one, which is not a named branch.
    ASSERT_GT(gombe, 0);
    choix->setCurrentIndex(gombe);
    // Setting the index from code does not emit activated, which Qt keeps for a user's choice, so
    // the signal is sent by hand.
    Q_EMIT choix->activated(gombe);
    EXPECT_EQ(screen->ville(), "Gombe");
    // The branch's four lists asked and its first one in, before the old ones end.
    ASSERT_TRUE(waitUntil([&] { return loaded(0) && sentCities().count("Gombe") == 4; }));
    ASSERT_EQ(screen->acheteurs(0)->size(), 1);
    EXPECT_EQ(screen->acheteurs(0)->at(0).name, "Gombe Pharma");

    const int avant = *finis;
    clock.advance(5000);
    ASSERT_TRUE(waitUntil([&] { return *finis > avant; }));
    // Lets the released list reach the screen. Without this, the checks could pass simply because
    // it had not been delivered yet.
    test::drainEvents();
    ASSERT_EQ(screen->acheteurs(0)->size(), 1) << "the stale list of every branch was dropped";
    EXPECT_EQ(screen->acheteurs(0)->at(0).name, "Gombe Pharma");
    EXPECT_FALSE(screen->enCharge(0));
    EXPECT_EQ(sentCities().count("Gombe"), 4);
}

TEST_F(ProductFollowupScreenTest, TheFifthMilestoneAsksForItsDays)
{
    openAs(QStringLiteral("agent"));
    pick();
    screen->toucherPuce(ProductFollowupScreen::kJalonLibre);
    // reponsesJours is still empty, so the dialog answers nullopt.
    ASSERT_TRUE(waitUntil([&] { return joursDemandes == 1; }));
    EXPECT_EQ(screen->vue(), 0) << "a cancelled dialog selects nothing";

    reponsesJours << ChoixJours{5000, true};
    screen->toucherPuce(ProductFollowupScreen::kJalonLibre);
    ASSERT_TRUE(waitUntil([&] { return loaded(ProductFollowupScreen::kJalonLibre); }));
    // The answer of 5000 days is capped at 3650, and the capped value is the one used in the label
    // and in the request.
    EXPECT_EQ(screen->joursLibres(), 3650);
    EXPECT_EQ(screen->vue(), ProductFollowupScreen::kJalonLibre);
    EXPECT_EQ(screen->jalons().at(4).libelle, "Depuis J+3650");
    const QVariantMap last = server.requests().last().data.toMap();
    EXPECT_EQ(last.value("days"), 3650);
    EXPECT_EQ(last.value("sinceMode"), true);
    auto* bandeau = screen->findChild<QLabel*>(QStringLiteral("bandeauJalonTexte"));
    ASSERT_NE(bandeau, nullptr);
    EXPECT_TRUE(bandeau->text().startsWith("Tous les achats du "));

    // A branch change reloads the fifth milestone too, with its days kept.
    server.clear();
    // The earlier calls were cleared, so 5 counts this change alone: the four fixed milestones and
    // the free one.
    screen->changerVille(QStringLiteral("Limete"));
    ASSERT_TRUE(waitUntil([&] { return server.callCount("productBuyers") == 5; }));
    EXPECT_EQ(screen->vue(), ProductFollowupScreen::kJalonLibre);

    // A fixed date keeps the texts stable: ten days before 29/12 is 19/12.
    const QDateTime now(QDate(2026, 12, 29), QTime(10, 0));
    struct Case {
        const char* typed;
        int days;
    };
    // Spaces around the number are ignored, text that is no number and negative values give 0, and
    // 5000 is capped at 3650.
    for (const Case c : {Case{"", 0}, Case{"0", 0}, Case{"abc", 0}, Case{" 12 ", 12}, Case{"5000", 3650}, Case{"-3", 0}})
        EXPECT_EQ(ProductFollowupScreen::joursSaisis(QString::fromLatin1(c.typed)), c.days) << c.typed;
    EXPECT_TRUE(ProductFollowupScreen::explicationJours(0, true, now).startsWith("Saisissez un nombre de jours"));
    EXPECT_TRUE(ProductFollowupScreen::explicationJours(10, true, now)
                    .startsWith("La liste contiendra TOUS les clients qui ont acheté du 19/12 à aujourd'hui"));
    EXPECT_TRUE(ProductFollowupScreen::explicationJours(10, false, now)
                    .startsWith("La liste contiendra SEULEMENT les clients qui ont acheté le 19/12, ce jour-là"));
    EXPECT_EQ(ProductFollowupScreen::texteBandeau(10, false, now), "Les achats du 19/12 seulement, ce jour-là précisément.");
}

TEST_F(ProductFollowupScreenTest, TheDaysDialogSaysWhoTheListWillHold)
{
    // Has to be set before openAs(), since open() decides there whether to replace the dialog.
    vraiDialogue = true;
    host.show();
    openAs(QStringLiteral("agent"));
    pick();
    screen->toucherPuce(ProductFollowupScreen::kJalonLibre);
    QDialog* dialog = nullptr;
    // toucherPuce() returns while the dialog is still open, so the test looks for it by object
    // name among the top-level windows and can then type into it.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == u"demanderJoursDialog" && w->isVisible())
                dialog = qobject_cast<QDialog*>(w);
        return dialog != nullptr;
    }));
    auto* champ = dialog->findChild<QLineEdit*>(QStringLiteral("demanderJoursChamp"));
    auto* explication = dialog->findChild<QLabel*>(QStringLiteral("demanderJoursExplication"));
    ASSERT_TRUE(champ && explication);
    EXPECT_TRUE(explication->text().startsWith("Saisissez un nombre de jours"));
    champ->setText(QStringLiteral("10"));
    // The box is not ticked yet, so 10 means that one day. Ticking it below changes the text at
    // once, with nothing typed again.
    EXPECT_TRUE(explication->text().startsWith("La liste contiendra SEULEMENT"));
    dialog->findChild<QCheckBox*>(QStringLiteral("demanderJoursDepuis"))->setChecked(true);
    EXPECT_TRUE(explication->text().startsWith("La liste contiendra TOUS"));
    // At its own size: a dialog is not stretched to the page's widths.
    if (const QString shots = qEnvironmentVariable("ZERYA_TEST_SHOTS"); !shots.isEmpty())
        dialog->grab().save(shots + QStringLiteral("/product_followup_jours.png"));
    dialog->findChild<QPushButton*>(QStringLiteral("demanderJoursVoir"))->click();
    ASSERT_TRUE(waitUntil([&] { return loaded(ProductFollowupScreen::kJalonLibre); }));
    EXPECT_EQ(screen->jalons().at(4).libelle, "Depuis J+10");
    test::shootWidget(screen, QStringLiteral("product_followup_libre"));
}

TEST_F(ProductFollowupScreenTest, AFailedReloadShowsTheErrorInPlaceOfTheList)
{
    openAs(QStringLiteral("agent"));
    pick();
    ASSERT_TRUE(screen->acheteurs(0).has_value());
    // Takes the place of the handler from SetUp, so from here each milestone is refused, including
    // those that already have a list.
    server.on("productBuyers", [](const FakeFunctionsServer::Request&) {
        return Reply::error("UNAVAILABLE", "Serveur en pause.", 503);
    });
    screen->recharger();
    ASSERT_TRUE(waitUntil([&] { return !screen->enCharge(0); }));
    EXPECT_EQ(screen->erreur(0), "Serveur en pause.");
    EXPECT_TRUE(screen->acheteurs(0).has_value()) << "the earlier list stays";
    // The list is kept in memory, but its widget is gone: the error decides what is drawn.
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("productFollowupListe")), nullptr);
}

TEST_F(ProductFollowupScreenTest, TheInstalledBaseIsReadOnceAndOnlyWithTheRight)
{
    openAs(QStringLiteral("agent"));
    pick();
    // The second pick would raise parcLus again if the installed base were read for each product.
    pick();
    EXPECT_EQ(parcLus, 0);
    // True even though the loader was not called, so parcDemande() does not prove that a read took
    // place.
    EXPECT_TRUE(screen->parcDemande());
    delete screen;
    screen = nullptr;

    openAs(QStringLiteral("agent"), true);
    pick();
    pick();
    ASSERT_TRUE(waitUntil([&] { return screen->fiches().contains("c1"); }));
    // The counter belongs to the fixture and spans both screens: 0 for the first, 1 for the second
    // despite its two picks.
    EXPECT_EQ(parcLus, 1);
}

TEST_F(ProductFollowupScreenTest, WithoutBranchesNoBarAndNoCity)
{
    open(user(QStringLiteral("agent")), {});
    ASSERT_TRUE(waitUntil([&] { return !screen->espace().isEmpty(); }));
    // An empty villes() looks the same before and after the load, so pending events are run first
    // to let the load finish.
    test::drainEvents();
    EXPECT_EQ(screen->villes(), QStringList());
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("barreVille"))->isVisibleTo(screen));
    pick();
    EXPECT_EQ(sentCities(), (QStringList{"-", "-", "-", "-"}));
}
