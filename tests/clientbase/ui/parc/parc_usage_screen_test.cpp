/*
 * Checks the client base usage screen, first its index and texts as plain values, then the widget
 * over an embedded document store and a local functions server. The index turns a snapshot,
 * filters and a moment into counts per state and per tier; the screen shows that result and sends
 * marks and refreshes out. The test data is dated from kPuNow, which also starts the virtual
 * clock, so ages do not depend on the real time. The dialogs are passed in as callbacks that
 * record their calls, and the tests compare those records with the requests the server received.
 */
#include "clientbase/ui/parc/parc_usage_screen.h"

#include "base/clock.h"
#include "clientbase/ui/parc/parc_usage_rows.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/local/document_server.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/local_zone.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "common/services/notification_service.h"
#include "widgets/controls/in_app_browser.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

using namespace zerya;
using models::ParcFiche;
using models::ParcSnapshot;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;
using ui::ParcFiltres;
using ui::ParcUsageIndex;
using ui::ParcUsageScreen;

namespace {

const QDateTime kPuNow(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);

QString puIso(qint64 heuresAvant)
{
    return kPuNow.addSecs(-heuresAvant * 3600).toString(Qt::ISODate);
}

// A file whose last sale and activity are so many hours old (negative: none).
QVariantMap puFiche(const QString& id, const QString& nom, const QString& phone, qint64 vente, qint64 activite,
                    const QString& idm = QStringLiteral("D1"), const QString& fin = {}, qint64 creationJours = -1)
{
    // vente and activite are ages in hours, creationJours one in days. A negative age leaves the
    // key out altogether, which is how a file without that date looks, rather than storing an
    // empty or zero date.
    QVariantMap m{{"id", id}, {"nom", nom}, {"phone", phone}, {"idm", idm}, {"fin", fin}};
    if (vente >= 0)
        m["vente"] = puIso(vente);
    if (activite >= 0)
        m["activite"] = puIso(activite);
    if (creationJours >= 0)
        m["creation"] = puIso(creationJours * 24);
    return m;
}

// The order counts: tests name these files by position, so 1 is c2 and 3 is the one without an id.
// Three of the four have a creation date.
QVariantList puBase()
{
    return {
        puFiche("c1", "SARL Kinoise", "243990000001", 2, 2, "D1", "2026-01-05", 10),  // actif, paid until today
        puFiche("c2", "Boutique Awa", "243990000002", 8 * 24 + 1, 8 * 24 + 1, "", "2026-01-04", 40), // d7
        puFiche("c3", "Pharmacie Lumière", "243990000003", 20 * 24, 20 * 24, "D3", "2026-03-01", 100), // abandoned
        puFiche("", "", "243990000004", -1, -1, ""), // never used, no conversation
    };
}

ParcSnapshot puSnapshot(const QVariantList& fiches)
{
    ParcSnapshot s;
    for (const QVariant& f : fiches)
        s.fiches << ParcFiche::fromMap(f.toMap());
    return s;
}

models::AppUser puUser(const QString& role, bool parcUsage, const QString& tenant = QStringLiteral("op"))
{
    models::AppUser user(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@kin.cd"), tenant, role);
    user.canParcUsage = parcUsage;
    return user;
}

// Position of a tier in ParcPalier::tous(), which is also its position in parPalier. Callers index
// with the result, so cle must be a known key; an unknown one gives -1.
int puPalier(const QString& cle)
{
    const QList<models::ParcPalier>& tous = models::ParcPalier::tous();
    for (int k = 0; k < tous.size(); ++k)
        if (tous[k].cle == cle)
            return k;
    return -1;
}

} // namespace

TEST(ParcUsageIndex, FiltersSearchCountsAndTiers)
{
    ParcUsageIndex index(std::make_shared<const ParcSnapshot>(puSnapshot(puBase())), kPuNow);
    // Tiers overlap: c1, sold 2 hours ago, counts in both jour and j7. c2 is at 193 hours, a
    // little over 8 days, so it leaves j7 for d7. a14 takes c3 at 20 days and also the file never
    // used, which is why positions 2 and 3 are open.
    ui::ParcVue v = index.calculer({}, QStringLiteral("a14"), kPuNow);
    EXPECT_EQ(v.total, 4);
    // Up to date are c1, whose last day is today, and c3, paid until March. c2 ended yesterday,
    // and the fourth has no end date.
    EXPECT_EQ(v.aJour, 2); // ends today or later
    EXPECT_EQ(v.avecCompte, 2);
    EXPECT_EQ(v.gardees, 4);
    EXPECT_EQ(v.compte(models::UsageEtat::actif), 1);
    EXPECT_EQ(v.compte(models::UsageEtat::decrochage), 1);
    EXPECT_EQ(v.compte(models::UsageEtat::abandonne), 1);
    EXPECT_EQ(v.compte(models::UsageEtat::jamais), 1);
    EXPECT_EQ(v.parPalier[puPalier("jour")], 1);
    EXPECT_EQ(v.parPalier[puPalier("j7")], 1); // 8 days is past the week
    EXPECT_EQ(v.parPalier[puPalier("d7")], 1);
    EXPECT_EQ(v.parPalier[puPalier("a14")], 2);
    EXPECT_EQ(v.membresOuverts, (QList<int>{2, 3}));
    ASSERT_TRUE(v.medianeJours);
    EXPECT_EQ(*v.medianeJours, 40); // of 10, 40 and 100
    EXPECT_EQ(ui::parcMois(*v.medianeJours), 1);

    struct Cas {
        ParcFiltres filtres;
        int gardees;
    };
    // Filters combine, and an empty one lets everything through. No account and paid up gives 0
    // because c2 has run out and the fourth never had an end date. The search reads name and phone
    // as one text, so a query may straddle the two, and it looks at the account as well.
    const QList<Cas> cas{
        {{QStringLiteral("oui"), {}, {}}, 2},
        {{QStringLiteral("non"), QStringLiteral("oui"), {}}, 0},
        {{{}, QStringLiteral("non"), {}}, 2},
        {{{}, {}, QStringLiteral("kinoise 2439")}, 1}, // the end of the name, then the phone
        {{{}, {}, QStringLiteral("lumière")}, 1},
        {{{}, {}, QStringLiteral("d3")}, 1}, // the Dosra account
        {{{}, {}, QStringLiteral("zzz")}, 0},
    };
    for (const Cas& c : cas) {
        const ui::ParcVue f = index.calculer(c.filtres, {}, kPuNow);
        EXPECT_EQ(f.gardees, c.gardees) << c.filtres.compte.toStdString() << "/" << c.filtres.abonnement.toStdString()
                                        << "/" << c.filtres.recherche.toStdString();
        EXPECT_EQ(f.total, 4); // the chips count everything
    }
    const ui::ParcVue rien = index.calculer({{}, {}, QStringLiteral("zzz")}, QStringLiteral("jour"), kPuNow);
    EXPECT_EQ(ui::parcTaux(rien.compte(models::UsageEtat::actif), rien.gardees), "0,0");
    EXPECT_TRUE(rien.membresOuverts.isEmpty());
    EXPECT_FALSE(rien.medianeJours);
    EXPECT_EQ(ui::parcTaux(1, 3), "33,3");
    EXPECT_EQ(ui::parcPourcent(1, 3), 33);
}

TEST(ParcUsageIndex, LaterBuildsMatchAFreshReading)
{
    // The tiers are kept between builds and re-tested only where a day
    // count moved: hour after hour, they must match a reading prepared then.
    QVariantList fiches = puBase();
    // Ages from 0 to about 21 days, with sale and activity drifting apart, so files cross the tier
    // limits at different hours.
    for (int h = 0; h < 40; ++h)
        fiches << puFiche(QStringLiteral("x%1").arg(h), QStringLiteral("F%1").arg(h), QString(), h * 11, h * 13 + 5);
    // Dates ahead of the clock count days below zero.
    fiches << QVariantMap{{"vente", kPuNow.addSecs(30 * 3600).toString(Qt::ISODate)},
                          {"activite", kPuNow.addSecs(24 * 3600).toString(Qt::ISODate)}};
    auto snapshot = std::make_shared<const ParcSnapshot>(puSnapshot(fiches));
    // suivi lives through the whole loop and carries its kept tiers from one moment to the next,
    // while frais starts from nothing each time. A count kept too long shows up as a difference
    // between them.
    ParcUsageIndex suivi(snapshot, kPuNow);
    // Steps of 7 hours do not divide a day, so the hour shifts at each pass, and 17 seconds more
    // keep the moment off the exact hours of the dates.
    for (qint64 heures = 0; heures <= 24 * 20; heures += 7) {
        const QDateTime now = kPuNow.addSecs(heures * 3600 + 17);
        const ui::ParcVue v = suivi.calculer({}, QStringLiteral("d7"), now);
        ParcUsageIndex frais(snapshot, now);
        const ui::ParcVue attendu = frais.calculer({}, QStringLiteral("d7"), now);
        ASSERT_EQ(v.parPalier, attendu.parPalier) << heures;
        ASSERT_EQ(v.parEtat, attendu.parEtat) << heures;
        ASSERT_EQ(v.membresOuverts, attendu.membresOuverts) << heures;
    }
}

TEST(ParcUsageTexts, ReadingTimeInLocalHourAndCampaignLabel)
{
    test::LocalZone zone("Africa/Kinshasa"); // UTC+1
    // 23:15 UTC is already 00:15 the next day in this zone, so the date must be taken after the
    // conversion, not before.
    EXPECT_EQ(ui::parcQuand(QDateTime(QDate(2025, 3, 4), QTime(23, 15), Qt::UTC)), "05/03 à 00h15");
    EXPECT_EQ(ui::parcQuand(std::nullopt), "jamais");
    EXPECT_EQ(ui::parcLibelleCampagne(QStringLiteral("En décrochage — 7 à 14 jours"),
                                      {QStringLiteral("non"), QStringLiteral("oui"), QStringLiteral("sarl")}),
              "Parc Dosra · En décrochage — 7 à 14 jours · sans compte Dosra · « sarl »");
}

// ---- The screen over the embedded cloud ----------------------------------------

class ParcUsageScreenTest : public ::testing::Test {
protected:
    // The order matters: the clock and the cloud app must be in place before a test opens a
    // screen. The two replies are defaults that a test may replace with another server.on for the
    // same name.
    ParcUsageScreenTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        Clock::setCurrent(&clock);
        cloud::installCloudApp(fixture.services(), settings::AppSettings{});
        fixture.signInAs(QStringLiteral("tenant_admin"), QStringLiteral("op"));
        server.on("markParcOutreach", [](const auto&) { return Reply::ok(QVariantMap{}); });
        server.on("refreshParcSnapshot", [](const auto&) {
            return Reply::ok(QVariantMap{{"fiches", 4}, {"paiements", 2}});
        });
    }
    ~ParcUsageScreenTest() override
    {
        // The screen goes first, then the events it left behind, while the cloud app and the clock
        // it may use still exist. clock is a member, so the global pointer to it has to be cleared
        // before it is destroyed.
        delete screen;
        test::drainEvents();
        cloud::resetCloudApp();
        Clock::setCurrent(nullptr);
    }

    void seed(const QList<QPair<QString, QVariantMap>>& docs)
    {
        QList<cloud::Write> writes;
        for (const auto& [name, data] : docs)
            writes.append(cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/op/analytics/") + name, data});
        fixture.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(writes); });
    }

    void open(std::optional<models::AppUser> user)
    {
        ParcUsageScreen::Deps deps;
        deps.user = std::move(user);
        deps.operatorTenantId = QStringLiteral("op");
        deps.repository = [this](const models::AppUser& u, const QString& op) {
            ++repositories;
            return std::make_shared<data::MrrRepository>(u.tenantId, u, op, fixture.documents(),
                                                         data::CallableClient(server.url(), nullptr));
        };
        // Notes which file was asked about and answers with whatever choix holds at that moment;
        // an empty choix is a sheet closed without a choice.
        deps.choisirMarque = [this](QWidget*, ParcFiche fiche,
                                    std::optional<models::ParcAction>) -> QCoro::Task<std::optional<ui::ParcChoixMarque>> {
            marquees << fiche.id;
            const auto copy = choix;
            co_return copy;
        };
        deps.campagne = [this](QWidget*, QString label, QList<models::WriteTarget> cibles) -> QCoro::Task<void> {
            campagnes << qMakePair(label, int(cibles.size()));
            co_return;
        };
        screen = new ParcUsageScreen(std::move(deps));
        screen->resize(900, 1200);
        screen->show();
    }

    QString texte(const QString& nom) const
    {
        auto* label = screen->findChild<QLabel*>(nom);
        return label ? label->text() : QStringLiteral("<absent>");
    }

    QString snack() const
    {
        ui::SnackBar* bar = ui::SnackBar::current(screen);
        return bar ? bar->message() : QString();
    }

    VirtualClock clock{kPuNow};
    test::CloudFixture fixture;
    FakeFunctionsServer server;
    // A plain pointer: a test that deletes the screen itself must set it back to null, or the
    // destructor deletes it twice.
    ParcUsageScreen* screen = nullptr;
    int repositories = 0;
    std::optional<ui::ParcChoixMarque> choix;
    QStringList marquees;
    QList<QPair<QString, int>> campagnes;
};

TEST_F(ParcUsageScreenTest, ShowsTheReadingFiltersAndOpensATier)
{
    // parc is the head, and its morceaux says how many numbered documents hold the files, here
    // parc_0 alone. The marks are a separate document keyed by conversation id, so the wait below
    // covers both.
    seed({{"parc", {{"morceaux", 1}, {"releveA", "2026-01-05T02:00:00Z"}, {"dosraClients", 6}}},
          {"parc_0", {{"fiches", puBase()}}},
          {"parc_outreach",
           {{"actions", QVariantMap{{"c2", QVariantMap{{"type", "appel"}, {"by", "Awa"}, {"note", "Rappelle lundi"},
                                                        {"at", puIso(26)}}}}}}}});
    open(puUser(QStringLiteral("tenant_admin"), false));
    ASSERT_TRUE(test::waitUntil([&] { return screen->vue().total == 4 && !screen->marques().isEmpty(); }));
    EXPECT_EQ(texte("parcTaux"), "25,0 %");
    EXPECT_EQ(texte("parcActifsSur"), "1 actifs sur 4");
    EXPECT_EQ(texte("parcTauxNote"),
              "Actif = une vente enregistrée dans les 7 derniers jours. Ancienneté médiane du parc : 1 mois.");
    EXPECT_TRUE(texte("parcPied").endsWith("4 fiche(s) rapprochées sur 6 compte(s) connus de Dosra. L'écart : des "
                                           "comptes Dosra sans fiche Zerya portant leur identifiant."));
    EXPECT_EQ(screen->findChild<QPushButton*>("parcAbonnement_oui")->text(), "💳 Abonnement en cours (2)");
    EXPECT_EQ(screen->findChild<QPushButton*>("parcCompte_non")->text(), "Sans compte Dosra (2)");
    EXPECT_NE(screen->findChild<QToolButton*>("parcReleve"), nullptr); // an administrator

    // Without an account there are c2 and the nameless file; the search, trimmed and put in lower
    // case, leaves c2. The counts of the tiers follow the filters, so jour drops to 0.
    screen->findChild<QPushButton*>("parcCompte_non")->click();
    screen->setRecherche(QStringLiteral("  BOUTIQUE "));
    EXPECT_EQ(screen->filtres().recherche, "boutique");
    EXPECT_EQ(screen->vue().gardees, 1);
    EXPECT_EQ(texte("parcPalierCompte_d7"), "1");
    EXPECT_EQ(texte("parcPalierCompte_jour"), "0");
    screen->basculerPalier(QStringLiteral("d7"));
    ASSERT_EQ(screen->lignes()->rowCount(), 1);
    EXPECT_EQ(screen->lignes()->ligne(0).marque, "📞  Appelé par Awa il y a 1 jour — Rappelle lundi");
    EXPECT_EQ(screen->findChild<QPushButton*>("parcCampagne")->text(), "Campagne (1)");
    screen->findChild<QPushButton*>("parcCampagne")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !campagnes.isEmpty(); }));
    EXPECT_EQ(campagnes[0].first, "Parc Dosra · En décrochage — 7 à 14 jours · sans compte Dosra · « boutique »");
    test::shootWidget(screen, "parc_usage_ouvert");

    // Nothing found: the open tier says so.
    screen->setRecherche(QStringLiteral("zzz"));
    EXPECT_EQ(texte("parcTaux"), "0,0 %");
    EXPECT_TRUE(screen->findChild<QLabel*>("parcPersonne")->isVisibleTo(screen));

    // The ages move on with the clock.
    const int avant = screen->constructions();
    // Only the virtual clock moves, with no new document and no new filter, so the extra build
    // comes from the passing of time.
    clock.advance(30'000);
    EXPECT_GT(screen->constructions(), avant);
}

TEST_F(ParcUsageScreenTest, AMarkGoesToTheServerAndRemovingSendsNothingElse)
{
    seed({{"parc", {{"morceaux", 1}}}, {"parc_0", {{"fiches", puBase()}}}});
    open(puUser(QStringLiteral("agent"), true));
    ASSERT_TRUE(test::waitUntil([&] { return screen->vue().total == 4; }));
    EXPECT_EQ(screen->findChild<QToolButton*>("parcReleve"), nullptr); // not an administrator

    // Four tries, three sheets, two requests: the mark and its removal reach the server, the
    // closed sheet stops there, and the file without an id never opens one. A type of - is sent as
    // an empty type, and the note typed with it is dropped.
    choix = ui::ParcChoixMarque{QStringLiteral("appel"), QStringLiteral("Rappelle lundi")};
    test::await(screen->marquer(1));
    choix = ui::ParcChoixMarque{QStringLiteral("-"), QStringLiteral("tapé puis retiré")};
    test::await(screen->marquer(1));
    choix.reset(); // the sheet closed without a choice
    test::await(screen->marquer(1));
    test::await(screen->marquer(3)); // no conversation: no sheet at all

    // A row without conversation: only the outside links work.
    QList<QUrl> liens;
    // The opener is global and captures liens by reference, so it is taken off again before the
    // list goes out of scope.
    ui::InAppBrowser::setOpener([&liens](const QUrl& url) {
        liens << url;
        return true;
    });
    // The service is shared by the whole process; clearing it first makes the check after the
    // clicks mean something.
    services::NotificationService::instance().setPendingConversationId(std::nullopt);
    screen->basculerPalier(QStringLiteral("jamais"));
    ASSERT_EQ(screen->lignes()->rowCount(), 1);
    EXPECT_EQ(screen->lignes()->ligne(0).titre, "+243990000004");
    screen->actionner(0, std::nullopt);
    screen->actionner(0, int(ui::ParcBouton::noter));
    screen->actionner(0, int(ui::ParcBouton::email));
    screen->actionner(0, int(ui::ParcBouton::whatsapp));
    screen->actionner(0, int(ui::ParcBouton::appeler));
    ui::InAppBrowser::setOpener(nullptr);
    // Only two of the five actions leave a link. The tap on the row, the note and the mail need a
    // conversation or an address this file lacks.
    EXPECT_EQ(liens, (QList<QUrl>{QUrl("https://wa.me/243990000004"), QUrl("tel:+243990000004")}));
    EXPECT_FALSE(services::NotificationService::instance().pendingConversationId().has_value());

    EXPECT_EQ(marquees, (QStringList{"c2", "c2", "c2"}));
    const QList<FakeFunctionsServer::Request> appels = server.requests();
    ASSERT_EQ(appels.size(), 2);
    EXPECT_EQ(appels[0].data.toMap(),
              (QVariantMap{{"conversationId", "c2"}, {"type", "appel"}, {"note", "Rappelle lundi"}}));
    EXPECT_EQ(appels[1].data.toMap(), (QVariantMap{{"conversationId", "c2"}, {"type", ""}, {"note", ""}}));
    EXPECT_EQ(snack(), "Trace retirée.");

    server.on("markParcOutreach", [](const auto&) {
        return Reply::error(QStringLiteral("PERMISSION_DENIED"), QStringLiteral("Droit manquant."), 403);
    });
    choix = ui::ParcChoixMarque{QStringLiteral("visite"), {}};
    test::await(screen->marquer(1));
    EXPECT_EQ(snack(), "Droit manquant.");
}

TEST_F(ParcUsageScreenTest, RefusedWithoutTheRightOrOutsideTheOperatorsWorkspace)
{
    seed({{"parc", {{"morceaux", 1}}}, {"parc_0", {{"fiches", puBase()}}}});
    struct Cas {
        models::AppUser user;
        QString message;
    };
    // The two refusals are separate: the right is missing in the first case, the workspace is the
    // wrong one in the second, where neither the role nor the right helps.
    const QList<Cas> cas{
        {puUser(QStringLiteral("agent"), false),
         "Accès refusé : réservé aux personnes autorisées à suivre l'utilisation du parc."},
        {puUser(QStringLiteral("tenant_admin"), true, QStringLiteral("t2")),
         "Accès refusé : réservé à l'opérateur de la plateforme."},
    };
    for (const Cas& c : cas) {
        open(c.user);
        test::drainEvents();
        EXPECT_EQ(texte("parcMessage"), c.message);
        EXPECT_EQ(screen->findChild<QToolButton*>("parcReleve"), nullptr);
        choix = ui::ParcChoixMarque{QStringLiteral("appel"), {}};
        // Called directly, past the buttons that are not there, so the screen itself has to
        // refuse: no sheet, no request, no repository.
        test::await(screen->marquer(0));
        test::await(screen->rafraichir());
        delete screen;
        screen = nullptr;
    }
    EXPECT_EQ(repositories, 0);
    EXPECT_TRUE(marquees.isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());

    // Nobody signed in yet: the progress stays and nothing is read.
    open(std::nullopt);
    test::drainEvents();
    EXPECT_TRUE(screen->chargement());
    EXPECT_EQ(repositories, 0);
}

TEST_F(ParcUsageScreenTest, EmptyReadingsAndShots)
{
    // The error may be a number, as here, or a text, as further down. With no file it fills the
    // message; once files exist it goes to the banner.
    seed({{"parc", {{"morceaux", 0}, {"erreurDosra", 503}}}});
    open(puUser(QStringLiteral("tenant_admin"), false));
    ASSERT_TRUE(test::waitUntil([&] { return !screen->chargement(); }));
    EXPECT_EQ(texte("parcMessage"), "Dosra n'a pas répondu au dernier relevé :\n503");
    test::shootWidget(screen, "parc_usage_vide");

    // A new reading from the title bar.
    test::await(screen->rafraichir());
    EXPECT_EQ(snack(), "Relevé à jour : 2 paiement(s), 4 fiche(s).");
    EXPECT_EQ(server.callCount("refreshParcSnapshot"), 1);

    QVariantList beaucoup = puBase();
    // Sales from 72 to 132 hours old put all 61 in j7 and none in jour. With c1 that makes 62: the
    // list stops at its limit, 2 are announced as left out, and the campaign still gets 62.
    for (int i = 0; i < 61; ++i)
        beaucoup << puFiche(QStringLiteral("n%1").arg(i), QStringLiteral("Client %1").arg(i),
                            QStringLiteral("24381000%1").arg(i, 4, 10, QLatin1Char('0')), 3 * 24 + i, 3 * 24 + i,
                            i % 2 ? QStringLiteral("D") : QString(), QString(), 30 + i);
    seed({{"parc", {{"morceaux", 1}, {"erreurDosra", "délai dépassé"}, {"dosraClients", 65}}},
          {"parc_0", {{"fiches", beaucoup}}}});
    ASSERT_TRUE(test::waitUntil([&] { return screen->vue().total == 65; }));
    EXPECT_TRUE(texte("parcBanniereTexte").startsWith("⚠ Dosra n'a pas répondu au dernier relevé (délai dépassé)."));
    screen->basculerPalier(QStringLiteral("j7"));
    EXPECT_EQ(screen->lignes()->rowCount(), ui::kParcLignesMax);
    EXPECT_EQ(texte("parcAutres"),
              "… et 2 autres. La campagne les inclut tous ; affinez la recherche pour les voir.");
    screen->findChild<QPushButton*>("parcCampagne")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !campagnes.isEmpty(); }));
    EXPECT_EQ(campagnes[0].second, 62);
    test::shootWidget(screen, "parc_usage_liste");
}
