/*
 * Checks the revenue screen in two layers. The pure helpers (money texts, shown year, monthly
 * split, sectors, curve, chart points) are called directly with literal values; the widget then
 * runs over an embedded document store and a local functions server. There, data goes in through
 * seed(), comes back through the repository that open() supplies, and is read from labels looked
 * up by object name. The report arrives through the event loop, so a test waits before reading
 * anything that depends on it. The cloud app is installed before a screen exists and reset after
 * it is deleted.
 */
#include "clientbase/ui/parc/mrr_screen.h"

#include "clientbase/ui/parc/courbe_monotone.h"
#include "clientbase/ui/parc/mrr_graphique.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/local/document_server.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/local_zone.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>

#include <atomic>
#include <thread>

using namespace zerya;
using ui::MrrAnnee;
using ui::MrrForme;
using ui::MrrMesure;
using ui::MrrScreen;

namespace {

QVariantMap mstMois(qint64 year, qint64 month, double mrr, qint64 clients, bool futur = false)
{
    return {{"year", year}, {"month", month}, {"mrr", mrr}, {"clients", clients}, {"futur", futur}};
}

models::MrrReport mstRapport(qint64 year, qint64 month, const QVariantList& serie)
{
    return models::MrrReport::fromMap(
        QVariantMap{{"moisCourant", QVariantMap{{"year", year}, {"month", month}}}, {"serie", serie}});
}

// A year of 2025 whose months from September on are paid in advance.
QVariantList mstSerie2025()
{
    QVariantList serie;
    const double mrr[12] = {820, 910, 1005.5, 990, 1120, 1240, 1185, 1310, 640, 410, 220, 95};
    // Clients run from 11 in January to 22 in December, 198 in all; the amounts add up to 9945.5.
    // The sector percentages expected below are worked from these totals.
    for (int m = 1; m <= 12; ++m)
        serie << mstMois(2025, m, mrr[m - 1], 10 + m, m >= 9);
    // These two must stay last: the live test drops the year 2024 with two removeLast calls.
    serie << mstMois(2024, 11, 600, 9) << mstMois(2024, 12, 700, 10);
    return serie;
}

// The live test compares exact texts worked from these numbers, so a change here moves its
// expectations: 29 converted of 48 reads 60,4 %, and 18 of 28 reads 64 %. The moment is given in
// local time, so it reads 02h05 without fixing a zone.
QVariantMap mstDocument()
{
    return {{"moisCourant", QVariantMap{{"year", 2025}, {"month", 8}}},
            {"serie", mstSerie2025()},
            {"paiements", 214},
            {"abonnements", QVariantMap{{"actifs", 31}, {"montantDosra", 1450}, {"sansMontant", 3}}},
            {"conversion",
             QVariantMap{{"total", 48},
                         {"convertis", 29},
                         {"parAnnee", QVariantMap{{"2024", QVariantMap{{"crees", 20}, {"convertis", 11}}},
                                                  {"2025", QVariantMap{{"crees", 28}, {"convertis", 18}}},
                                                  {"2023", QVariantMap{{"crees", 0}, {"convertis", 0}}}}}}},
            {"at", QDateTime(QDate(2025, 8, 14), QTime(2, 5), Qt::LocalTime)}};
}

} // namespace

TEST(MrrScreenFormats, AmountsAndAxisTicks)
{
    // The screen's amounts are the shared money texts rounded to units from
    // 100 up; its axis takes the shared short form.
    const std::pair<double, const char*> montants[] = {
        {1234567.4, "1 234 567"}, {12.5, "12,50"}, {12.0, "12"},    {-2500.0, "-2 500"}, {99.5, "99,50"},
        {100.4, "100"},           {1234567, "1 234 567"}, {0, "0"}, {999.5, "1 000"},   {-0.25, "-0,25"},
        {100, "100"},             {-99.999, "-100"},
    };
    // The size decides the decimals: 99.5 is under 100 and keeps two, while 999.5 becomes 1 000.
    // -99.999 is under the threshold too, but rounds to a whole -100 and so loses its decimals, as
    // 12 does.
    for (const auto& [x, texte] : montants)
        EXPECT_EQ(models::montantArrondiTexte(x, 100), QString::fromUtf8(texte)) << x;
    const std::pair<double, const char*> ticks[] = {{950, "950"},         {1500, "1,5k"}, {2500000, "2,5M"},
                                                    {1000, "1,0k"},       {0, "0"},       {999999, "1,0M"}};
    // The unit must follow the rounding: 999999 would read 1000,0k in thousands, so it moves up to
    // 1,0M.
    for (const auto& [x, texte] : ticks)
        EXPECT_EQ(models::montantCourt(x), QString::fromUtf8(texte)) << x;
    EXPECT_EQ(MrrScreen::valeurLue(99.5, MrrMesure::argent), "99,50 USD");
    EXPECT_EQ(MrrScreen::valeurLue(3.9, MrrMesure::clients), "3 client(s)");
    EXPECT_EQ(MrrScreen::texteDelta(std::nullopt), "—");
    EXPECT_EQ(MrrScreen::texteDelta(0.0), "+0,0 %");
    EXPECT_EQ(MrrScreen::texteDelta(-12.345), "-12,3 %");
    EXPECT_EQ(MrrScreen::texteDelta(25.0), "+25,0 %");
    EXPECT_EQ(MrrScreen::moisCourt(2), "Fév");
    EXPECT_EQ(MrrScreen::moisCourt(13), "");
}

TEST(MrrScreenFormats, TheReadingsMomentInLocalTime)
{
    // The zone is fixed before the call because the text depends on it: 06:05 UTC becomes 07h05.
    // Hours and minutes are padded to two digits, day and month are not.
    test::LocalZone zone("Africa/Kinshasa"); // UTC+1
    EXPECT_EQ(MrrScreen::texteReleve(QDateTime(QDate(2025, 3, 5), QTime(6, 5), Qt::UTC)), "Relevé du 5/3/2025 à 07h05.");
}

TEST(MrrScreenYear, TheShownYear)
{
    const QVariantList serie{mstMois(2023, 5, 1, 1), mstMois(2024, 5, 1, 1), mstMois(2025, 5, 1, 1)};
    const models::MrrReport r = mstRapport(2024, 5, serie);
    // A chosen year holds only while the series contains it. 2019 is absent, so the current year
    // 2024 takes over, as it does with no choice.
    EXPECT_EQ(MrrScreen::anneeAffichee(r, 2023), 2023);
    EXPECT_EQ(MrrScreen::anneeAffichee(r, std::nullopt), 2024);
    EXPECT_EQ(MrrScreen::anneeAffichee(r, 2019), 2024);
    // The current year is no longer in the series: the most recent one.
    const models::MrrReport sansCourante = mstRapport(2026, 1, serie);
    EXPECT_EQ(MrrScreen::anneeAffichee(sansCourante, 2019), 2025);
}

TEST(MrrScreenYear, MonthlyValuesTheSplitAndTheSectors)
{
    // The year 2025 is mixed with rows that must not count: a second January of 999, a month 13 of
    // 5000 and a month of 2024. A maximum of 100 shows that none of them got in, and the missing
    // February reads 0.
    const models::MrrReport r =
        mstRapport(2025, 8,
                   {mstMois(2025, 1, 100, 2), mstMois(2025, 1, 999, 9), mstMois(2025, 3, 50, 1),
                    mstMois(2025, 9, 30, 1, true), mstMois(2025, 12, 20, 1, true), mstMois(2024, 2, 77, 7),
                    mstMois(2025, 13, 5000, 1)});
    const MrrAnnee argent = MrrScreen::valeurs(r, 2025, MrrMesure::argent);
    EXPECT_EQ(argent.valeurs[0], 100); // the first of a duplicated month
    EXPECT_EQ(argent.valeurs[1], 0);
    EXPECT_EQ(argent.valeurs[8], 30);
    EXPECT_EQ(argent.maximum, 100);
    EXPECT_TRUE(argent.aVenir[8]);
    EXPECT_FALSE(argent.aVenir[9]);
    EXPECT_EQ(argent.finSolide(), 7);
    EXPECT_EQ(MrrScreen::valeurs(r, 2025, MrrMesure::clients).valeurs[0], 2);
    EXPECT_EQ(MrrScreen::valeurs(r, 2023, MrrMesure::argent).maximum, 0);

    MrrAnnee a;
    EXPECT_EQ(a.finSolide(), 11);
    EXPECT_FALSE(a.aDesMoisAVenir());
    a.aVenir[0] = true;
    EXPECT_EQ(a.finSolide(), -1); // all dashed
    a.aVenir = {};
    a.aVenir[11] = true;
    EXPECT_EQ(a.finSolide(), 10);

    // 100 in all: 6 of it is titled, 5 is not but stays a sector.
    MrrAnnee parts;
    // The values add up to 100, so each one is its own percentage. Months at zero give no sector,
    // which leaves three out of twelve.
    parts.valeurs = {6, 5, 0, 89, 0, 0, 0, 0, 0, 0, 0, 0};
    const QList<ui::MrrSecteur> secteurs = MrrScreen::secteurs(parts);
    ASSERT_EQ(secteurs.size(), 3);
    EXPECT_EQ(secteurs[0].titre, "Jan\n6%");
    EXPECT_EQ(secteurs[1].titre, "");
    EXPECT_DOUBLE_EQ(secteurs[1].part, 0.05);
    // mois is an index from 0, so 3 is April, unlike the month numbers that moisCourt takes.
    EXPECT_EQ(secteurs[2].mois, 3);
    EXPECT_EQ(secteurs[2].titre, "Avr\n89%");
    EXPECT_TRUE(MrrScreen::secteurs(MrrAnnee{}).isEmpty());
}

// Each piece must stay inside the box of its two end points. A spline that overshoots would draw
// revenue below zero near the point at 0, between 1120 and 1185.
TEST(CourbeMonotone, NeverLeavesItsNeighbouringValues)
{
    const QList<QList<QPointF>> cas{
        {{0, 820}, {1, 910}, {2, 1005}, {3, 990}, {4, 1120}, {5, 0}, {6, 1185}, {7, 1310}},
        {{0, 0}, {1, 0}, {2, 500}, {3, 500}, {4, 10}, {5, 600}},
        {{0, 5}, {1, 1000}, {2, 1001}, {3, 0}},
        {{0, 3}, {1, 3}},
        // In pixels, y growing downwards, as the chart draws them.
        {{40, 200}, {90, 12}, {140, 180}, {190, 179}, {240, 30}},
    };
    for (const QList<QPointF>& points : cas) {
        const QList<ui::TronconCourbe> troncons = ui::courbeMonotone(points);
        ASSERT_EQ(troncons.size(), points.size() - 1);
        for (qsizetype i = 0; i < troncons.size(); ++i) {
            const ui::TronconCourbe& t = troncons[i];
            EXPECT_EQ(t.debut, points[i]);
            EXPECT_EQ(t.fin, points[i + 1]);
            const double bas = std::min(points[i].y(), points[i + 1].y());
            const double haut = std::max(points[i].y(), points[i + 1].y());
            for (int k = 0; k <= 100; ++k) {
                const double u = k / 100.0;
                const double w = 1 - u;
                // The cubic Bézier formula, sampled at 101 places from one end to the other. At u
                // = 0.5 the ends weigh 0.125 each and the control points 0.375 each. The 1e-9
                // margin absorbs floating-point error only.
                const QPointF p = w * w * w * t.debut + 3 * w * w * u * t.controle1 + 3 * w * u * u * t.controle2 +
                                  u * u * u * t.fin;
                EXPECT_GE(p.y(), bas - 1e-9) << i << " at " << u;
                EXPECT_LE(p.y(), haut + 1e-9) << i << " at " << u;
                EXPECT_GE(p.x(), points[i].x() - 1e-9);
                EXPECT_LE(p.x(), points[i + 1].x() + 1e-9);
            }
        }
    }
    EXPECT_TRUE(ui::courbeMonotone({{0, 1}}).isEmpty());
    const QPainterPath chemin = ui::cheminCourbe(cas[0]);
    EXPECT_EQ(chemin.currentPosition(), cas[0].last());
}

TEST(MrrGraphiqueTest, SolidUpToTheLastPaidMonthThenDashed)
{
    // Month i is worth 100 + i, so a text tells which month it came from. A negative premierAVenir
    // means no coming month.
    const auto annee = [](int premierAVenir) {
        MrrAnnee a;
        for (int i = 0; i < 12; ++i) {
            a.valeurs[size_t(i)] = 100 + i;
            a.aVenir[size_t(i)] = premierAVenir >= 0 && i >= premierAVenir;
        }
        a.maximum = 111;
        return a;
    };
    {
        ui::MrrGraphique g(MrrForme::courbe, MrrMesure::argent, annee(8));
        ASSERT_EQ(g.pointsSolides().size(), 8); // January to August
        EXPECT_EQ(g.pointsSolides().last().x(), 7);
        // August ends the solid line and also starts the dashed one; without the shared point
        // there would be a gap before September. Hence 8 and 5 points for 12 months, and a bubble
        // that reads August twice, once per line.
        ASSERT_EQ(g.pointsAVenir().size(), 5); // August to December
        EXPECT_EQ(g.pointsAVenir().first(), g.pointsSolides().last());
        EXPECT_EQ(g.bulle(7), "Aoû · 107 USD\nAoû · 107 USD");
        EXPECT_EQ(g.bulle(9), "Oct · 109 USD\n(déjà couvert)");
    }
    {
        ui::MrrGraphique g(MrrForme::aire, MrrMesure::argent, annee(0));
        EXPECT_TRUE(g.pointsSolides().isEmpty());
        EXPECT_EQ(g.pointsAVenir().size(), 12);
    }
    {
        ui::MrrGraphique g(MrrForme::courbe, MrrMesure::clients, annee(-1));
        EXPECT_EQ(g.pointsSolides().size(), 12);
        EXPECT_TRUE(g.pointsAVenir().isEmpty());
    }
    ui::MrrGraphique barres(MrrForme::barres, MrrMesure::clients, annee(10));
    EXPECT_EQ(barres.bulle(10), "110 client(s)\n(déjà couvert)");
    EXPECT_EQ(barres.bulle(2), "102 client(s)");
}

namespace {

// The role and tenant set by signInAs are those of the cloud session; the user the screen checks
// is the one passed to open(). screen is a QPointer, so it turns null when a test deletes the
// widget itself, and TearDown can delete it again.
class MrrScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        cloud::installCloudApp(fixture.services(), settings::AppSettings{});
        fixture.signInAs(QStringLiteral("tenant_admin"), QStringLiteral("op"));
    }
    void TearDown() override
    {
        delete screen.data();
        cloud::resetCloudApp();
    }

    // Writes straight to the backend's documents. Set replaces the whole document, so a field left
    // out of mrr is gone afterwards.
    void seed(const QVariantMap& mrr)
    {
        const QList<cloud::Write> writes{
            cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/op/analytics/mrr"), mrr}};
        fixture.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(writes); });
    }

    void open(const QString& role = QStringLiteral("tenant_admin"), const QString& tenant = QStringLiteral("op"),
              bool withUser = true)
    {
        // The repository reads the embedded store and calls the local server, both members of the
        // fixture, so the screen must not outlive them. An earlier screen has to be deleted before
        // calling this again, as the pointer is overwritten.
        MrrScreen::Deps deps;
        if (withUser)
            deps.user = models::AppUser(QStringLiteral("u1"), QStringLiteral("Awa"), QString(), tenant, role);
        deps.operatorTenantId = QStringLiteral("op");
        deps.repository = [this](const models::AppUser& user, const QString& op) {
            return std::make_shared<data::MrrRepository>(user.tenantId, user, op, fixture.documents(),
                                                         data::CallableClient(server.url(), nullptr));
        };
        screen = new MrrScreen(std::move(deps));
        screen->resize(1000, 900);
        screen->show();
    }

    // The pictures show the charts at rest, not growing into place.
    void shoot(const QString& name)
    {
        ui::MrrGraphique::setAnimations(false);
        screen->setForme(screen->forme());
        test::shootWidget(screen, name);
        ui::MrrGraphique::setAnimations(true);
    }

    QString text(const char* name) const
    {
        // A hidden label reads as empty, just like a missing one, so an empty result means that
        // nothing is shown.
        auto* label = screen->findChild<QLabel*>(QString::fromLatin1(name));
        return label && label->isVisible() ? label->text() : QString();
    }

    test::CloudFixture fixture;
    test::FakeFunctionsServer server;
    QPointer<MrrScreen> screen;
};

} // namespace

TEST_F(MrrScreenTest, ShowsTheReportLiveAndKeepsTheChoices)
{
    seed(mstDocument());
    open();
    ASSERT_TRUE(test::waitUntil([&] { return screen->rapport().has_value(); }));
    EXPECT_EQ(text("mrrEntete"), "MRR — Aoû 2025");
    // August is the current month: 1310 against 1185 in July is +10,5 %, and 1310 over 18 clients
    // is 72,78 each.
    EXPECT_EQ(text("mrrMontant"), "1 310 USD");
    EXPECT_EQ(text("mrrDeltaTexte"), "+10,5 %");
    EXPECT_EQ(text("mrrClients"), "18 client(s) abonnés");
    EXPECT_EQ(text("mrrPrecedent"), "Mois précédent : 1 185 USD · 17 client(s). Panier moyen : 72,78 USD.");
    EXPECT_TRUE(text("mrrDeclaresNote").endsWith("3 fiche(s) active(s) n'ont aucun montant renseigné : elles manquent au total."));
    EXPECT_EQ(text("mrrConversionTaux"), "60,4 %");
    EXPECT_EQ(text("mrrConversionLigne2023"), "0/0");
    EXPECT_EQ(text("mrrConversionLigne2025"), "18/28  ·  64 %");
    EXPECT_TRUE(text("mrrNote").endsWith("\n\nRelevé du 14/8/2025 à 02h05."));
    EXPECT_FALSE(text("mrrMoisPalesTexte").isEmpty());
    shoot(QStringLiteral("mrr-barres"));

    screen->setForme(MrrForme::courbe);
    shoot(QStringLiteral("mrr-courbe"));
    screen->setForme(MrrForme::aire);
    shoot(QStringLiteral("mrr-aire"));
    screen->setForme(MrrForme::secteur);
    EXPECT_TRUE(text("mrrMoisPalesTexte").isEmpty()); // never under the sectors
    // 820 of 9945.5 is 8.2 %; by clients, further down, 11 of 198 is 5.6 %, shown as 6 %.
    EXPECT_EQ(text("mrrLegende1"), "Jan — 820 USD · 8 %");
    shoot(QStringLiteral("mrr-secteur"));

    // The choices stay; a year that leaves the series falls back.
    screen->setMesure(MrrMesure::clients);
    screen->setAnnee(2024);
    EXPECT_EQ(screen->anneeAffichee(), 2024);
    QVariantMap sans2024 = mstDocument();
    QVariantList serie = mstSerie2025();
    serie.removeLast();
    serie.removeLast();
    sans2024.insert("serie", serie);
    seed(sans2024);
    ASSERT_TRUE(test::waitUntil([&] { return screen->rapport()->serie.size() == 12; }));
    EXPECT_EQ(screen->anneeAffichee(), 2025);
    EXPECT_EQ(screen->forme(), MrrForme::secteur);
    EXPECT_EQ(screen->mesure(), MrrMesure::clients);
    EXPECT_EQ(text("mrrLegende1"), "Jan — 11 client(s) · 6 %");
}

TEST_F(MrrScreenTest, EmptyMalformedAndRefusedStatesSaySo)
{
    open();
    // With no document at all the report still has a value, and it is an empty one rather than an
    // error.
    ASSERT_TRUE(test::waitUntil([&] { return screen->rapport().has_value(); }));
    EXPECT_TRUE(text("mrrMessage").startsWith("Aucun relevé pour l'instant.\n"));
    shoot(QStringLiteral("mrr-vide"));

    // Text where a number is expected makes the whole report unreadable. The next document leaves
    // the field out, and the error goes away with it.
    seed({{"paiements", "douze"}});
    ASSERT_TRUE(test::waitUntil([&] { return !screen->erreur().isEmpty(); }));
    EXPECT_TRUE(text("mrrMessage").startsWith("Relevé illisible : ")) << text("mrrMessage").toStdString();
    seed({{"serie", QVariantList{mstMois(2025, 1, 0, 0)}}, {"moisCourant", QVariantMap{{"year", 2025}, {"month", 1}}}});
    ASSERT_TRUE(test::waitUntil([&] { return screen->erreur().isEmpty(); }));
    EXPECT_EQ(text("mrrAucunAbonnement"), "Aucun abonnement sur 2025.");
    EXPECT_EQ(text("mrrDelta" "Texte"), "—");

    // These refusals are read right after open(), without waiting, because they depend on the user
    // alone and not on a reading.
    delete screen.data();
    open(QStringLiteral("agent"));
    EXPECT_EQ(text("mrrMessage"), "Réservé aux administrateurs de l'espace de l'opérateur.");
    EXPECT_FALSE(screen->findChild<QToolButton*>("mrrReleve"));
    delete screen.data();
    open(QStringLiteral("tenant_admin"), QStringLiteral("t2"));
    EXPECT_EQ(text("mrrMessage"), "Réservé aux administrateurs de l'espace de l'opérateur.");
    delete screen.data();
    open(QString(), QString(), false);
    EXPECT_EQ(text("mrrMessage"), "Aucune entreprise.");
    EXPECT_FALSE(screen->findChild<QToolButton*>("mrrReleve"));
}

TEST_F(MrrScreenTest, OneRefreshAtATimeAndItsSnackBar)
{
    std::atomic<bool> relacher{false};
    // The handler holds the reply back until relacher is set, which keeps the first call in
    // progress while the second click is tried. It runs outside the test's thread, hence the
    // atomic. Between click and release use EXPECT only: an ASSERT that fails would return and
    // leave the handler spinning.
    server.on("refreshParcSnapshot", [&](const auto&) {
        while (!relacher)
            std::this_thread::yield();
        return test::FakeFunctionsServer::Reply::ok(QVariantMap{{"fiches", 120}, {"paiements", 44}});
    });
    seed(mstDocument());
    open();
    auto* bouton = screen->findChild<QToolButton*>("mrrReleve");
    ASSERT_TRUE(bouton);
    bouton->click();
    EXPECT_TRUE(screen->occupe());
    EXPECT_FALSE(bouton->isVisible());
    bouton->click(); // hidden and disabled: nothing more
    relacher = true;
    ASSERT_TRUE(test::waitUntil([&] { return !screen->occupe(); }));
    EXPECT_EQ(server.callCount("refreshParcSnapshot"), 1);
    ASSERT_TRUE(ui::SnackBar::current(screen));
    EXPECT_EQ(ui::SnackBar::current(screen)->message(), "Relevé à jour : 44 paiement(s), 120 fiche(s).");
    EXPECT_EQ(ui::SnackBar::current(screen)->kind(), ui::SnackKind::Success);

    server.on("refreshParcSnapshot", [](const auto&) {
        return test::FakeFunctionsServer::Reply::error("unavailable", "Dosra ne répond pas.", 503);
    });
    bouton->click();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->occupe() && server.callCount("refreshParcSnapshot") == 2; }));
    EXPECT_TRUE(bouton->isVisible());
    // The success bar may still be up, so the wait is for the kind and not just for a bar.
    ASSERT_TRUE(test::waitUntil([&] {
        return ui::SnackBar::current(screen) && ui::SnackBar::current(screen)->kind() == ui::SnackKind::Failure;
    }));
    EXPECT_EQ(ui::SnackBar::current(screen)->message(), "Dosra ne répond pas.");
}
