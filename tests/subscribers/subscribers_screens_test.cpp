/*
 * Checks the subscribers' calculations on records made by hand, then drives the real form, list
 * and dashboard over a cloud fixture. The calculation tests call plain functions for chart points,
 * money per currency, filters and periods, or feed a chart card directly. The screen tests write
 * through a repository, wait until the screen has settled, and read its widgets by object name, so
 * renaming a widget breaks them. They run once with an embedded server and once without, over the
 * same store. That store can hold back one query, which is how a late answer or a load in progress
 * is staged.
 */
#include "subscribers/ui/abonne_form_sheet.h"
#include "subscribers/ui/abonnements_calculs.h"
#include "subscribers/ui/abonnements_graphique.h"
#include "subscribers/ui/abonnements_screen.h"
#include "subscribers/ui/abonnes_list_screen.h"
#include "widgets/controls/snack_bar.h"

#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "server/embedded_server.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"

#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QMenu>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::ui::abo;
using test::await;

namespace {

QDateTime subsScreensJour(int y, int m, int d)
{
    return QDate(y, m, d).startOfDay();
}

models::PaiementAbo subsScreensPaiement(const QString& abonneId, double montant, const QString& devise,
                                        QDateTime at, const QString& mode = {})
{
    models::PaiementAbo p;
    p.abonneId = abonneId;
    p.montant = montant;
    p.devise = devise;
    p.at = at;
    p.mode = mode;
    return p;
}

// Both limits belong to the finer size: 40 days still give day buckets and 200 still give weeks,
// while 41 and 201 move on to the next size.
TEST(SubscribersScreensChart, BucketSizeFollowsThePeriodLength)
{
    const QDateTime de = subsScreensJour(2025, 1, 1);
    const struct {
        int jours;
        models::Periodicite attendu;
    } cas[] = {{40, models::Periodicite::jour},
               {41, models::Periodicite::semaine},
               {200, models::Periodicite::semaine},
               {201, models::Periodicite::mois}};
    for (const auto& c : cas)
        EXPECT_EQ(tailleSeaux(de, de.addDays(c.jours)), c.attendu) << c.jours;
}

// Taken with the calendar year, 30 December 2024 would get the key of week 1 of 2024 and sort
// before 23 December. With the week's own year it follows it, and shares its bucket with 2 January
// 2025: 10 + 5 = 15.
TEST(SubscribersScreensChart, WeekBucketsUseTheIsoWeekYearAndSortInTimeOrder)
{
    // 41 days: weeks. Monday 30 December 2024 belongs to 2025's first week.
    const QDateTime de = subsScreensJour(2024, 12, 20);
    // Deliberately not in date order, so the order of the points has to come from the calculation.
    const QList<models::PaiementAbo> paiements = {
        subsScreensPaiement("a", 5, "USD", subsScreensJour(2025, 1, 2)),
        subsScreensPaiement("a", 10, "USD", subsScreensJour(2024, 12, 30)),
        subsScreensPaiement("a", 7, "USD", subsScreensJour(2024, 12, 23)),
        subsScreensPaiement("a", 99, "CDF", subsScreensJour(2024, 12, 23)),
    };
    const QList<PointAbo> pts = points(MesureAbo::encaisse, "USD", de, de.addDays(41), paiements, {});
    ASSERT_EQ(pts.size(), 2);
    EXPECT_EQ(pts[0].nom, models::clePeriode(QDate(2024, 12, 23), models::Periodicite::semaine));
    EXPECT_EQ(pts[0].valeur, 7); // the CDF payment stays out of the USD series
    EXPECT_EQ(pts[1].nom, models::clePeriode(QDate(2024, 12, 30), models::Periodicite::semaine));
    EXPECT_EQ(pts[1].valeur, 15);
    // The count of payments mixes no money: every payment counts.
    const QList<PointAbo> nb = points(MesureAbo::abonnes, {}, de, de.addDays(41), paiements, {});
    // The week of 23 December holds two payments, 7 USD and 99 CDF, and both count here.
    EXPECT_EQ(nb[0].valeur, 2);
    // Each currency is named once, in alphabetical order, though USD occurs three times.
    EXPECT_EQ(devisesMesure(MesureAbo::encaisse, paiements, {}), (QStringList{"CDF", "USD"}));
}

// With seven points every second one has a title: indexes 0, 2, 4 and 6. The loop also asks for -1
// and 7, which lie outside the list and must give an empty text, as an axis may ask for them.
TEST(SubscribersScreensChart, BottomTitlesEveryStepAndShortNames)
{
    QList<PointAbo> sept;
    for (int i = 0; i < 7; ++i)
        sept << PointAbo{QStringLiteral("2025-03-%1").arg(i + 10), 1};
    QStringList titres;
    for (int i = -1; i <= 7; ++i)
        titres << etiquetteAxe(sept, i);
    EXPECT_EQ(titres, (QStringList{"", "10/03", "", "12/03", "", "14/03", "", "16/03", ""}));
    // Six points still fit, so each has its title.
    const QList<PointAbo> six = sept.mid(0, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(etiquetteAxe(six, i).isEmpty()) << i;
    // The key's shape decides the short form: week, quarter, month or day. A key of no known
    // shape, like x, comes back unchanged.
    const struct {
        const char* cle;
        const char* court;
    } noms[] = {{"2025-S05", "S05"}, {"2025-T1", "T1"}, {"2025-03", "03/25"}, {"2025-03-14", "14/03"}, {"x", "x"}};
    for (const auto& n : noms)
        EXPECT_EQ(courtNom(n.cle), n.court);
    // A step of 4 over 21 points leaves six titles, at 0, 4, 8, 12, 16 and 20.
    EXPECT_EQ(pasEtiquettes(21), 4);
}

TEST(SubscribersScreensChart, PieGroupsBlankNamesAndModes)
{
    models::Prestation p;
    p.devise = "USD";
    QList<models::Prestation> prestations;
    for (double prix : {10.0, 20.0, 30.0}) {
        p.prixUnitaire = prix;
        // The 20 gets a name of two spaces and the others an empty one: both count as blank and
        // fall into one slice, 10 + 20 + 30 = 60.
        p.nom = prix == 20 ? "  " : "";
        prestations << p;
    }
    const QList<PointAbo> g = secteurs(MesureAbo::prestations, "USD", {}, prestations);
    ASSERT_EQ(g.size(), 1);
    EXPECT_EQ(g[0].nom, "Sans nom");
    EXPECT_EQ(g[0].valeur, 60);
    // Without a currency the payments are counted by mode, CDF and USD together. The modes made of
    // a space and of nothing join in one group of 2, ahead of the single Cash.
    const QList<PointAbo> modes = secteurs(MesureAbo::abonnes, {},
                                           {subsScreensPaiement("a", 1, "USD", {}, " "),
                                            subsScreensPaiement("a", 1, "CDF", {}, ""),
                                            subsScreensPaiement("a", 1, "USD", {}, "Cash")},
                                           {});
    EXPECT_EQ(modes[0].nom, "Non précisé");
    EXPECT_EQ(modes[0].valeur, 2);
}

// The card draws one currency at a time and offers the others.
TEST(SubscribersScreensChart, CardKeepsCurrenciesApart)
{
    ui::AbonnementsGraphique card;
    const PeriodeAbo mars = periodeEntre(QDate(2025, 3, 1), QDate(2025, 3, 31));
    // A period without data shows the empty notice. It also leaves USD as the card's currency,
    // which the next step relies on.
    card.setDonnees(mars, {}, {});
    EXPECT_NE(card.findChild<QLabel*>("abonnementsGraphiqueVide"), nullptr);
    const QDateTime jour = subsScreensJour(2025, 3, 4);
    card.setDonnees(mars, {subsScreensPaiement("a", 10, "USD", jour), subsScreensPaiement("b", 5000, "CDF", jour)}, {});
    EXPECT_EQ(card.devises(), (QStringList{"CDF", "USD"}));
    // The card itself is not shown in this test, so isVisible would be false for every child;
    // isVisibleTo asks whether the child would appear along with the card.
    EXPECT_TRUE(card.findChild<QComboBox*>("abonnementsGraphiqueDevise")->isVisibleTo(&card));
    ASSERT_EQ(card.pointsAffiches().size(), 1);
    // CDF comes first in the list, so a card that took the first currency would show 5000 here.
    EXPECT_EQ(card.devise(), "USD"); // the currency shown stays while the period has it
    EXPECT_EQ(card.pointsAffiches()[0].valeur, 10);
    card.setDevise("CDF");
    EXPECT_EQ(card.pointsAffiches()[0].valeur, 5000);
    card.setDevise("USD");
    EXPECT_EQ(texteValeur(card.mesure(), card.devise(), 10), "10 $");
    card.setMesure(MesureAbo::abonnes);
    // Both payments count whatever their currency, so there is nothing left to choose and the
    // currency box goes away.
    EXPECT_EQ(card.pointsAffiches()[0].valeur, 2);
    EXPECT_FALSE(card.findChild<QComboBox*>("abonnementsGraphiqueDevise")->isVisibleTo(&card));
}

// Each form draws its own kind of series: one bar or spot per bucket, one
// slice per group up to six, titles on every other bucket from 7 points.
TEST(SubscribersScreensChart, EachFormBuildsItsSeries)
{
    ui::AbonnementsGraphique card;
    const PeriodeAbo mars = periodeEntre(QDate(2025, 3, 1), QDate(2025, 3, 31));
    // Seven payments of 10, 20 and so on up to 70, from 1 to 7 March, each with its own mode:
    // seven day buckets for the bars and lines, seven groups for the pie, 280 in all.
    QList<models::PaiementAbo> paiements;
    for (int i = 0; i < 7; ++i)
        paiements << subsScreensPaiement("a", 10 * (i + 1), "USD", subsScreensJour(2025, 3, 1 + i),
                                         QStringLiteral("Mode %1").arg(i));
    card.setDonnees(mars, paiements, {});
    ASSERT_EQ(card.pointsAffiches().size(), 7);
    // The view is looked up again at each call, so the test does not depend on the card keeping
    // the same one when its form changes. Without a view the list is empty and the size checks
    // fail cleanly.
    const auto seriesDe = [&card] {
        auto* vue = card.findChild<QChartView*>();
        return vue ? vue->chart()->series() : QList<QAbstractSeries*>{};
    };

    card.setForme(FormeAbo::barres);
    auto series = seriesDe();
    ASSERT_EQ(series.size(), 1);
    auto* barres = qobject_cast<QBarSeries*>(series[0]);
    ASSERT_NE(barres, nullptr);
    // One set holding seven values, not seven sets of one: a set per bucket would give each bar
    // its own series entry.
    ASSERT_EQ(barres->count(), 1);
    EXPECT_EQ(barres->barSets()[0]->count(), 7);
    EXPECT_EQ(barres->barSets()[0]->at(6), 70);
    // value(0) gives null when there is no horizontal axis, and the assertion below stops the test
    // before the static_cast is used.
    auto* axeX = card.findChild<QChartView*>()->chart()->axes(Qt::Horizontal).value(0);
    ASSERT_NE(qobject_cast<QCategoryAxis*>(axeX), nullptr);
    // Seven buckets, so a title on every second one, as in the titles test above.
    EXPECT_EQ(static_cast<QCategoryAxis*>(axeX)->categoriesLabels(),
              (QStringList{"01/03", "03/03", "05/03", "07/03"}));

    for (FormeAbo forme : {FormeAbo::courbe, FormeAbo::aires}) {
        SCOPED_TRACE(int(forme));
        card.setForme(forme);
        series = seriesDe();
        QLineSeries* ligne = nullptr;
        QAreaSeries* aire = nullptr;
        // The area form draws two series, the area and a line over it, in an order the test does
        // not fix; the curve form draws the line alone.
        for (QAbstractSeries* s : series) {
            if (auto* a = qobject_cast<QAreaSeries*>(s))
                aire = a;
            else if (auto* l = qobject_cast<QLineSeries*>(s))
                ligne = l;
        }
        ASSERT_NE(ligne, nullptr);
        EXPECT_EQ(ligne->count(), 7);
        EXPECT_TRUE(ligne->pointsVisible());
        EXPECT_EQ(series.size(), forme == FormeAbo::aires ? 2 : 1);
        EXPECT_EQ(aire != nullptr, forme == FormeAbo::aires);
        // A failed EXPECT does not stop the test, so the pointer is checked before it is used.
        if (aire) {
            EXPECT_EQ(aire->upperSeries()->count(), 7);
        }
    }

    card.setForme(FormeAbo::secteurs);
    series = seriesDe();
    ASSERT_EQ(series.size(), 1);
    auto* pie = qobject_cast<QPieSeries*>(series[0]);
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(pie->count(), 6); // the seventh mode only counts in the total
    EXPECT_GT(pie->holeSize(), 0);
    // The percentage is taken from the whole, the undrawn group included. Over the six drawn
    // slices alone it would be 70 of 270, about 26%.
    EXPECT_EQ(pie->slices()[0]->label(), "25%"); // 70 of 280
    EXPECT_EQ(card.findChildren<QLabel*>("abonnementsGraphiqueLegende").size(), 6);

    // From 21 buckets the line loses its dots.
    QList<models::PaiementAbo> mois;
    for (int i = 0; i < 21; ++i)
        mois << subsScreensPaiement("a", 1, "USD", subsScreensJour(2025, 3, 1 + i));
    // The card is still on the pie form here; the new data is put in first and the curve asked for
    // afterwards.
    card.setDonnees(mars, mois, {});
    card.setForme(FormeAbo::courbe);
    series = seriesDe();
    ASSERT_EQ(series.size(), 1);
    auto* ligne = qobject_cast<QLineSeries*>(series[0]);
    ASSERT_NE(ligne, nullptr);
    // March is short enough for day buckets, so 21 payments on 21 days give 21 points.
    EXPECT_EQ(ligne->count(), 21);
    EXPECT_FALSE(ligne->pointsVisible());
}

// Two subscribers in two currencies: every money figure keeps its code.
TEST(SubscribersScreensFigures, MoneyStaysPerCurrency)
{
    models::FormuleAbo usd;
    usd.id = "f1";
    usd.nom = "Mensuel";
    usd.montantFixe = 10;
    models::FormuleAbo cdf = usd;
    cdf.id = "f2";
    cdf.nom = "Local";
    cdf.devise = "CDF";
    cdf.montantFixe = 5000;
    models::Abonne a;
    a.id = "a";
    a.nom = "Alpha";
    a.formuleId = "f1";
    a.debut = subsScreensJour(2025, 1, 1);
    models::Abonne b = a;
    b.id = "b";
    b.nom = "Beta";
    b.formuleId = "f2";
    // A copy of Alpha, plan included, but switched off: whatever it adds to a figure shows that
    // the figure does not look at who is active.
    models::Abonne inactif = a;
    inactif.id = "c";
    inactif.actif = false;
    const QDateTime now = subsScreensJour(2025, 3, 15);
    // The inactive subscriber is dropped here, so what is worked out from these rows alone cannot
    // include it.
    const QList<LigneAbonne> lignes = lignesActives({a, b, inactif}, {usd, cdf}, now, 7);
    ASSERT_EQ(lignes.size(), 2);
    const QList<models::PaiementAbo> paiements = {subsScreensPaiement("a", 10, "USD", now),
                                                  subsScreensPaiement("b", 5000, "CDF", now),
                                                  subsScreensPaiement("c", 3, "USD", now)};
    const ChiffresAbo c = chiffres(lignes, paiements);
    EXPECT_EQ(c.abonnes, 2);
    EXPECT_EQ(c.reglements, 3);
    // USD is 10 from a plus 3 from the inactive c. Each currency keeps its own sum, and they are
    // written in alphabetical order.
    EXPECT_EQ(texteParDevise(c.encaisse), "5 000 CDF · 13 $"); // the inactive's payment counts in the tile
    // Three months have begun between 1 January and 15 March: 3 × 10 USD and 3 × 5000 CDF. The
    // payments above change nothing, since what is owed is read from the subscriber's own paid
    // total, which is 0 here.
    EXPECT_EQ(texteParDevise(c.attente), "15 000 CDF · 30 $");
    // No money at all still reads as a zero amount rather than an empty text.
    EXPECT_EQ(texteParDevise({}), "0 $");
    const QList<LigneFormule> rows = tableauFormules(lignes, paiements);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].nom, "Local");
    EXPECT_EQ(texteParDevise(rows[0].encaisse), "5 000 CDF");
    // The table joins payments to plans through the active rows, so c's 3 USD finds no plan
    // although its record carries f1.
    EXPECT_EQ(texteParDevise(rows[1].encaisse), "10 $"); // not the inactive's payment
    // The search looks inside the plan's name and ignores case: loc finds Local.
    EXPECT_EQ(tableauFormules(lignes, paiements, "loc").size(), 1);
}

TEST(SubscribersScreensList, FiltersUrgencySearchAndOrder)
{
    models::FormuleAbo f;
    f.id = "f";
    f.montantFixe = 10;
    f.periodicite = models::Periodicite::jour;
    // Fourteen days after the common start of 1 March, so the four subscribers have 1, 3, -4 and
    // 26 days left, in the order of the table below.
    const QDateTime now = subsScreensJour(2025, 3, 15);
    QList<models::Abonne> abonnes;
    // Days left = paid days from the start, minus the days since it.
    const struct {
        const char* id;
        int payeJours;
        const char* ville;
    } defs[] = {{"demain", 15, "Goma"}, {"trois", 17, "Kinshasa"}, {"expire", 10, "Goma"}, {"ajour", 40, ""}};
    for (const auto& d : defs) {
        models::Abonne a;
        a.id = d.id;
        a.nom = d.id;
        a.formuleId = "f";
        a.ville = d.ville;
        a.debut = subsScreensJour(2025, 3, 1);
        // One day costs 10, so the paid total is the number of days times 10.
        a.totalPaye = d.payeJours * 10;
        abonnes << a;
    }
    const QList<LigneAbonne> lignes = lignesActives(abonnes, {f}, now, 7);
    const auto ids = [](const QList<LigneAbonne>& l) {
        QStringList out;
        for (const LigneAbonne& x : l)
            out << x.abonne.id;
        return out;
    };
    // Fewest days left first: -4, 1, 3, 26.
    EXPECT_EQ(ids(visibles(lignes, FiltreAbonnes::tous, {}, {})),
              (QStringList{"expire", "demain", "trois", "ajour"}));
    // An expired subscriber is not also due soon: the -4 stays out although it is below the limit.
    EXPECT_EQ(ids(visibles(lignes, FiltreAbonnes::bientot, {}, {})), (QStringList{"demain", "trois"}));
    // The third argument narrows the choice further: with 1, the subscriber at 3 days drops out.
    EXPECT_EQ(ids(visibles(lignes, FiltreAbonnes::bientot, 1, {})), (QStringList{"demain"}));
    EXPECT_EQ(ids(visibles(lignes, FiltreAbonnes::expire, {}, {})), (QStringList{"expire"}));
    EXPECT_EQ(ids(visibles(lignes, FiltreAbonnes::aJour, {}, {})), (QStringList{"ajour"}));
    // The spaces around the search are ignored, as is its case, and the town is searched as well
    // as the name.
    EXPECT_EQ(ids(visibles(lignes, FiltreAbonnes::tous, {}, " goma ")), (QStringList{"expire", "demain"}));
    // The texts read once for every search keep the rows of a search that
    // reads them on the way.
    ListeAbonnes lue = listeAbonnes(lignes);
    lireTextes(lue);
    // Has to hold before the comparison: otherwise both sides would read the texts on the way and
    // the loop would compare one path with itself.
    ASSERT_TRUE(textesLus(lue));
    // Chosen to hit a town, the start of a town, a name, and nothing at all.
    for (const char* q : {"goma", "kin", "de", "zz"})
        EXPECT_EQ(ids(visibles(lue, FiltreAbonnes::tous, {}, q)), ids(visibles(lignes, FiltreAbonnes::tous, {}, q))) << q;
    EXPECT_EQ(filtreDepuis("bientot"), FiltreAbonnes::bientot);
    // An unknown name falls back to the whole list rather than to an empty one.
    EXPECT_EQ(filtreDepuis("?"), FiltreAbonnes::tous);
}

// The rows stay in the order they came (by name) and are ordered by index:
// equal days keep that order, the kept rows and what they owe are read
// through the indices.
TEST(SubscribersScreensList, OrderedByIndexTiesKeepTheNameOrder)
{
    models::FormuleAbo f;
    f.id = "f";
    f.montantFixe = 10;
    f.periodicite = models::Periodicite::jour;
    const QDateTime now = subsScreensJour(2025, 3, 15);
    QList<models::Abonne> abonnes;
    // Paid days from 1 March: 14 is due today (expired), 20 six days ahead.
    const struct {
        const char* id;
        int payeJours;
    } defs[] = {{"a", 20}, {"b", 14}, {"c", 20}, {"d", 10}, {"e", 14}, {"f", 20}};
    for (const auto& d : defs) {
        models::Abonne a;
        a.id = d.id;
        a.nom = d.id;
        a.formuleId = "f";
        a.debut = subsScreensJour(2025, 3, 1);
        a.totalPaye = d.payeJours * 10;
        abonnes << a;
    }
    // Against the 14 days since 1 March: d is at -4, b and e at 0, and a, c and f at 6. Hence 3,
    // 1, 4, 0, 2, 5, the ties in the order of their indexes.
    const ListeAbonnes liste = listeAbonnes(lignesActives(abonnes, {f}, now, 7));
    QStringList telles;
    for (const LigneAbonne& l : liste.lignes)
        telles << l.abonne.id;
    EXPECT_EQ(telles, (QStringList{"a", "b", "c", "d", "e", "f"})) << "the rows are not moved";
    EXPECT_EQ(liste.ordre, (QList<int>{3, 1, 4, 0, 2, 5}));
    // Zero days left already counts as expired, which is why b and e are here with d.
    EXPECT_EQ(rangsVisibles(liste, FiltreAbonnes::expire, {}, {}), (QList<int>{3, 1, 4}));
    // The result holds positions in the unmoved rows, not in the sorted order: c stays 2 whatever
    // the filter or the search.
    EXPECT_EQ(rangsVisibles(liste, FiltreAbonnes::bientot, {}, "c"), (QList<int>{2}));
    const QList<int> tous = rangsVisibles(liste, FiltreAbonnes::tous, {}, {});
    // What is owed comes out the same whether summed through the indexes or over copied rows.
    EXPECT_EQ(enAttente(liste, tous), enAttente(visibles(liste, FiltreAbonnes::tous, {}, {})));
    // Row 3 is d: fifteen days have begun from 1 to 15 March, which makes 150, and 100 is paid.
    EXPECT_EQ(texteParDevise(enAttente(liste, {3})), "50 $");
}

TEST(SubscribersScreensPeriods, CalendarChoices)
{
    const QDateTime janvier = QDateTime(QDate(2025, 1, 20), QTime(15, 0));
    // The month before January falls in the previous year. The end is the first moment after the
    // period, so 1 January itself is not part of it.
    const PeriodeAbo p = *periodePour("precedent", janvier);
    EXPECT_EQ(p.debut, subsScreensJour(2024, 12, 1));
    EXPECT_EQ(p.fin, subsScreensJour(2025, 1, 1));
    // The texts name the last day included, so a one-day period shows the same date twice.
    const PeriodeAbo un = periodeEntre(QDate(2025, 3, 4), QDate(2025, 3, 4));
    EXPECT_EQ(un.libelle, "Du 04/03/2025 au 04/03/2025");
    EXPECT_EQ(lignePeriode(un), "04/03/2025 → 04/03/2025");
    // A period chosen by hand cannot be derived from its name and today's date, so there is no
    // value; its days go through periodeEntre.
    EXPECT_FALSE(periodePour("perso", janvier));
}

// Holds the next query of a period's money (its services, or its payments
// where the device reads them) until `porte` fires.
class SubsScreensRetenue final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    // Good for one query: the first matching one clears it and waits, and those after it go
    // straight through.
    bool retenir = false;
    // Raised when the held query has its answer, so a test can tell that the late result is on its
    // way to the screen.
    bool retenueFinie = false;
    // Acts as a gate: nothing happens until a test starts it, and start(0) lets the held query go
    // at the next turn of the event loop.
    QTimer porte;

    QCoro::Task<cloud::QuerySnapshot> runQuery(cloud::QuerySpec query, cloud::Source source) override
    {
        // Decided once, before any wait. The flag is cleared below and may be set again by a test
        // while this query is suspended, so it could not tell afterwards which query was the held
        // one.
        const bool tenue = retenir && (query.collectionPath.endsWith(QLatin1String("aboPaiements"))
                                       || query.collectionPath.endsWith(QLatin1String("aboPrestations")));
        if (tenue) {
            // Cleared before the wait, not after: this is what allows a later load to overtake the
            // held one.
            retenir = false;
            porte.setSingleShot(true);
            // The wait comes before the read, so a held query answers with the records as they are
            // once the gate opens.
            co_await qCoro(&porte, &QTimer::timeout);
        }
        cloud::QuerySnapshot snap = co_await ForwardingStore::runQuery(std::move(query), source);
        if (tenue)
            retenueFinie = true;
        co_return snap;
    }
};

// Each case twice: with the workspace's server, which pages the list and
// works out the figures over every subscriber, and without one, the
// screens reading every subscriber themselves.
class SubscribersScreensCloud : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
        user.uid = "u1";
        user.tenantId = "t1";
        user.canSubscription = true;
        // The server works on the same backend as the store, so both ways of reading see the same
        // records. The call client is what separates the two repositories; the user and the store
        // are the same.
        if (GetParam()) {
            server = server::EmbeddedServer::start(cloud.backend, server::ServerOptions{});
            repo.emplace("t1", user, store, data::CallableClient(server->url(), cloud.auth()));
        } else {
            repo.emplace("t1", user, store);
        }
    }
    void TearDown() override { cloud::resetCloudApp(); }

    test::CloudFixture cloud;
    std::unique_ptr<server::EmbeddedServer> server;
    // Sits between the repository and the cloud's documents, so the screens' own queries pass
    // through it and can be held.
    std::shared_ptr<SubsScreensRetenue> store = std::make_shared<SubsScreensRetenue>(cloud.documents());
    models::AppUser user;
    std::optional<data::AbonnementRepository> repo;
    // Declared last and so destroyed first: the screens parented to it go before the repository,
    // the store and the server they use.
    test::SheetHost host;
};

TEST_P(SubscribersScreensCloud, FormRefusesANumberAlreadyTaken)
{
    models::FormuleAbo f;
    f.nom = "Mensuel";
    await(repo->saveFormule(f));
    models::Abonne existant;
    existant.nom = "Maman Rose";
    existant.telephone = "0991234567";
    existant.debut = QDateTime::currentDateTime();
    const QString id = await(repo->saveAbonne(existant));

    auto* form = new ui::AbonneFormSheet(*repo, std::nullopt, &host.host);
    form->QWidget::show();
    // Reads the plans first. The form has to be loaded before it is filled in, and with a single
    // plan that one is chosen without a click.
    await(form->charger());
    QString resultat;
    QObject::connect(form, &ui::AbonneFormSheet::termine, form, [&resultat](const QString& r) { resultat = r; });
    form->findChild<QLineEdit*>("abonneFormNom")->setText("Autre");
    // The same number as 0991234567, written with its country code and spaces: the two have to be
    // compared in one common form for the duplicate to be seen.
    form->findChild<QLineEdit*>("abonneFormTelephone")->setText("+243 991 234 567");
    await(form->enregistrer());
    EXPECT_TRUE(resultat.isEmpty()); // nothing saved, the sheet stays
    ASSERT_TRUE(form->doublon());
    EXPECT_EQ(form->doublon()->id, id);
    EXPECT_TRUE(form->findChild<QWidget*>("abonneFormDoublon")->isVisibleTo(form));
    // The search still finds the first owner of the number, so the refused form has not taken it
    // over.
    EXPECT_EQ(await(repo->chercherParTelephone("0991234567"))->nom, "Maman Rose");
    // Opening the subscriber found ends the sheet with that existing id, the same signal that a
    // save gives with its own.
    form->findChild<QPushButton*>("abonneFormDoublonOuvrir")->click();
    EXPECT_EQ(resultat, id);
}

TEST_P(SubscribersScreensCloud, FormSaysWhyTheBalanceTypedIsRefused)
{
    models::FormuleAbo f;
    f.nom = "Mensuel";
    await(repo->saveFormule(f));
    auto* form = new ui::AbonneFormSheet(*repo, std::nullopt, &host.host);
    form->QWidget::show();
    await(form->charger());
    QString resultat;
    QObject::connect(form, &ui::AbonneFormSheet::termine, form, [&resultat](const QString& r) { resultat = r; });
    form->findChild<QLineEdit*>("abonneFormNom")->setText("Awa");
    form->findChild<QLineEdit*>("abonneFormTelephone")->setText("0991234567");
    // 1e5 and inf are forms a number parser may accept, yet they are refused as amounts. 1,000 has
    // a message of its own, because it could mean one or one thousand.
    const struct {
        const char* texte;
        QString dit;
    } cas[] = {
        {"1e5", "Arriéré repris : Montant invalide : écrivez des chiffres, par exemple 1 500 ou 12,50."},
        {"inf", "Arriéré repris : Montant invalide : écrivez des chiffres, par exemple 1 500 ou 12,50."},
        {"1,000", "Arriéré repris : Montant ambigu : « 1,000 ». Pour un nombre entier, écrivez 1000 ou 1 000 ; pour "
                  "des décimales, pas plus de 2 chiffres après la virgule."},
    };
    for (const auto& c : cas) {
        form->findChild<QLineEdit*>("abonneFormReport")->setText(c.texte);
        await(form->enregistrer());
        ui::SnackBar* bar = ui::SnackBar::current(form);
        // Without a bar the text is empty, so a refusal that says nothing fails this check instead
        // of crashing on a null pointer.
        EXPECT_EQ(bar ? bar->message() : QString(), c.dit) << c.texte;
        EXPECT_TRUE(resultat.isEmpty()) << c.texte; // nothing saved, the sheet stays
    }
    // A space between thousands and a decimal comma are accepted, and so is the minus sign: the
    // value saved is -1250.5.
    form->findChild<QLineEdit*>("abonneFormReport")->setText("-1 250,5");
    await(form->enregistrer());
    ASSERT_FALSE(resultat.isEmpty());
    const std::optional<models::Abonne> saved = await(repo->chercherParTelephone("0991234567"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->reportInitial, -1250.5);
}

TEST_P(SubscribersScreensCloud, DashboardDropsAnOverlappedLoad)
{
    models::PaiementAbo vieux = subsScreensPaiement("x", 4, "USD", subsScreensJour(2020, 6, 1));
    await(repo->enregistrerPaiement(vieux));
    auto* screen = new ui::AbonnementsScreen(*repo, {}, false, {}, &host.host);
    ASSERT_TRUE(test::waitUntil([&] { return !screen->chargement(); }));
    // The year 2020 is asked first and its answer held back; this month's
    // answer comes in, then the older one lands last and must be dropped.
    store->retenir = true;
    // This load takes the hold and stays waiting. The next call finds the flag already cleared, so
    // its own queries pass and finish first.
    screen->setPeriode(periodeEntre(QDate(2020, 1, 1), QDate(2020, 12, 31)));
    screen->choisirPeriode("mois");
    // The newer period counts as loaded even though the older query is still out: loading follows
    // the last period asked for, not the number of queries pending.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->chargement(); }));
    store->porte.start(0);
    ASSERT_TRUE(test::waitUntil([&] { return store->retenueFinie; }));
    // Gives the late answer the time to reach the screen; checking straight after the query ended
    // could pass before the screen had handled it.
    test::drainEvents();
    EXPECT_EQ(screen->periode().libelle, "Ce mois");
    EXPECT_FALSE(screen->chargement());
    // The held year contains a payment of 4 and this month none, so a late answer wrongly kept
    // would show here.
    EXPECT_TRUE(screen->paiements().isEmpty());
    // The same period asked again does find its payment.
    screen->setPeriode(periodeEntre(QDate(2020, 1, 1), QDate(2020, 12, 31)));
    ASSERT_TRUE(test::waitUntil([&] { return !screen->chargement(); }));
    ASSERT_EQ(screen->paiements().size(), 1);
    EXPECT_EQ(texteParDevise(screen->chiffresAffiches().encaisse), "4 $");
}

// While a period loads, the chart keeps the figures drawn; they change to
// the new period's once its payments are in.
TEST_P(SubscribersScreensCloud, DashboardChartKeepsItsFiguresWhileAPeriodLoads)
{
    models::FormuleAbo f;
    f.nom = "Mensuel";
    await(repo->saveFormule(f));
    await(repo->enregistrerPaiement(subsScreensPaiement("x", 4, "USD", QDateTime::currentDateTime())));
    auto* screen = new ui::AbonnementsScreen(*repo, {}, false, {}, &host.host);
    screen->show();
    const ui::AbonnementsGraphique* graphique = screen->graphique();
    // The points are waited for as well as the end of the load, since the snapshot taken below
    // must hold something to compare.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->chargement() && !graphique->pointsAffiches().isEmpty(); }));
    const auto noms = [](const QList<PointAbo>& pts) {
        QStringList out;
        // Name and value together: a bucket that changed its label but kept its amount would also
        // be noticed.
        for (const PointAbo& p : pts)
            out << p.nom + "=" + QString::number(p.valeur);
        return out;
    };
    const QStringList duMois = noms(graphique->pointsAffiches());
    store->retenir = true;
    screen->choisirPeriode("annee");
    // Lets the screen handle everything it can without the held answer. It must still be loading
    // and still draw the old points.
    test::drainEvents();
    ASSERT_TRUE(screen->chargement());
    EXPECT_EQ(noms(graphique->pointsAffiches()), duMois);
    store->porte.start(0);
    ASSERT_TRUE(test::waitUntil([&] { return !screen->chargement(); }));
    // The expected points are worked out afresh from the payments the screen has just read, with
    // the measure and currency the chart now shows.
    const CalculGraphique frais =
        calculGraphique(graphique->mesure(), graphique->devise(), screen->periode(), screen->paiements(), {});
    EXPECT_EQ(noms(graphique->pointsAffiches()), noms(frais.points));
    EXPECT_NE(noms(frais.points), duMois); // a year has month buckets
}

// Keystrokes faster than their answers, and a subscriber arriving between
// them: the rows shown are those of the last search over the last records.
TEST_P(SubscribersScreensCloud, ListShowsTheLastSearchOverTheLastRecords)
{
    int numero = 10;
    for (const char* nom : {"Awa", "Ben", "Bea"}) {
        models::Abonne a;
        a.nom = nom;
        // Each subscriber gets a different number, 0991000011 and on, so none looks like a
        // duplicate of another.
        a.telephone = QStringLiteral("09910000%1").arg(++numero);
        a.debut = QDateTime::currentDateTime();
        await(repo->saveAbonne(a));
    }
    auto* screen = new ui::AbonnesListScreen(*repo, FiltreAbonnes::tous, {}, true, {}, &host.host);
    screen->show();
    ASSERT_TRUE(test::waitUntil([&] { return screen->lignes().size() == 3; }));
    const auto noms = [&] {
        QStringList out;
        for (const LigneAbonne& l : screen->lignes())
            out << l.abonne.nom;
        // Sorted here because the test is about which rows are shown, not about their order on the
        // screen.
        out.sort();
        return out;
    };
    // Nothing is awaited between the two searches, so the second is typed while the first may
    // still be working.
    screen->setRecherche("a");
    screen->setRecherche("b");
    models::Abonne bob;
    bob.nom = "Bob";
    bob.telephone = "0991000099";
    bob.debut = QDateTime::currentDateTime();
    await(repo->saveAbonne(bob));
    screen->setRecherche("be");
    screen->setRecherche("b");
    // The last search is b: Awa has none, and Bob arrived during the typing. A leftover answer to
    // be would lose Bob, and one over the old records would not know him.
    const QStringList attendus{"Bea", "Ben", "Bob"};
    ASSERT_TRUE(test::waitUntil([&] { return noms() == attendus; })) << noms().join(", ").toStdString();
    test::drainEvents();
    // Checked again once the remaining events have run, so that an older answer arriving
    // afterwards would be caught.
    EXPECT_EQ(noms(), attendus);
    EXPECT_EQ(screen->findChild<QLabel*>("abonnesListResume")->text(), "3 abonné(s)");
}

TEST_P(SubscribersScreensCloud, ListWritesToNobodyWithoutANumberOrAnAddress)
{
    models::Abonne a;
    a.nom = "Sans contact";
    // There is no phone number, and this text is not an e-mail address, so neither way of writing
    // is open.
    a.email = "pas-une-adresse";
    a.debut = QDateTime::currentDateTime();
    await(repo->saveAbonne(a));
    auto* screen = new ui::AbonnesListScreen(*repo, FiltreAbonnes::tous, {}, true, {}, &host.host);
    screen->show();
    ASSERT_TRUE(test::waitUntil([&] { return screen->lignes().size() == 1; }));
    EXPECT_EQ(screen->findChild<QLabel*>("abonnesListResume")->text(), "1 abonné(s)");
    // Says so at once instead of opening an empty message.
    screen->ecrireATous();
    ui::SnackBar* snack = ui::SnackBar::current(screen);
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->message(), "Aucun de ces abonnés n'a de numéro WhatsApp ni d'adresse e-mail : il n'y a personne à "
                                "qui écrire.");
    screen->setRecherche("zzz");
    ASSERT_TRUE(test::waitUntil([&] { return screen->lignes().isEmpty(); }));
    // A search that finds nothing has its own sentence, though the workspace does have a
    // subscriber.
    EXPECT_EQ(screen->findChild<QLabel*>("abonnesListVide")->text(), "Aucun abonné ne correspond à cette recherche.");
}

TEST_P(SubscribersScreensCloud, DashboardWithPlansAndNobodyShowsZeroFigures)
{
    models::FormuleAbo f;
    f.nom = "Mensuel";
    await(repo->saveFormule(f));
    auto* screen = new ui::AbonnementsScreen(*repo, {}, true, {}, &host.host);
    screen->show();
    ASSERT_TRUE(test::waitUntil([&] {
        const auto* corps = screen->findChild<QWidget*>("abonnementsCorps");
        // isVisible holds once the screen itself is on show. The body must appear because a plan
        // exists, even though nobody subscribes to it yet.
        return corps && corps->isVisible() && !screen->chargement();
    }));
    EXPECT_EQ(screen->findChild<QLabel*>("abonnementsTuileAbonnesValeur")->text(), "0");
    // Nothing owed is written as an amount, not left blank.
    EXPECT_EQ(screen->findChild<QLabel*>("abonnementsTuileAttenteValeur")->text(), "0 $");
    EXPECT_TRUE(screen->findChild<QLabel*>("abonnementsTableauVide")->isVisible());
    EXPECT_EQ(screen->findChild<QLabel*>("abonnementsPeriodeLibelle")->text(), "Ce mois");
}

TEST_P(SubscribersScreensCloud, FormOpeningBalanceReadAndShown)
{
    // Spaces around the text are ignored and a space between thousands is accepted. What is empty,
    // not a number, infinite or as huge as 1e308 gives 0.
    const struct {
        const char* texte;
        double valeur;
    } cas[] = {{" 12,5 ", 12.5}, {"-3", -3}, {"abc", 0}, {"", 0}, {"-inf", 0}, {"nan", 0}, {"1e308", 0}, {"-1 500", -1500}};
    for (const auto& c : cas)
        EXPECT_EQ(ui::AbonneFormSheet::reportDepuis(c.texte), c.valeur) << c.texte;
    models::Abonne a;
    a.id = "x";
    // The text is written with a point and at least one decimal, so 40 reads 40.0, while a zero
    // balance leaves the field empty.
    for (const auto& [valeur, texte] : {std::pair{12.5, "12.5"}, std::pair{40.0, "40.0"}, std::pair{0.0, ""}}) {
        a.reportInitial = valeur;
        ui::AbonneFormSheet form(*repo, a);
        EXPECT_EQ(form.findChild<QLineEdit*>("abonneFormReport")->text(), texte);
        // The number of a subscriber who already exists cannot be edited in the form.
        EXPECT_FALSE(form.findChild<QLineEdit*>("abonneFormTelephone")->isEnabled());
    }
}

TEST_P(SubscribersScreensCloud, ScreensWithoutAWorkspaceReadNothing)
{
    // The empty workspace id is what counts: the store behind it works, so the notice does not
    // come from a failed read.
    const data::AbonnementRepository sans(QString(), std::nullopt, store);
    ui::AbonnementsScreen dashboard(sans, {}, false, {});
    EXPECT_NE(dashboard.findChild<QLabel*>("abonnementsSansEntreprise"), nullptr);
    // Not loading is part of the rule: a dashboard that began a read without a workspace would
    // wait for nothing.
    EXPECT_FALSE(dashboard.chargement());
    ui::AbonnesListScreen liste(sans, FiltreAbonnes::tous, {}, true, {});
    EXPECT_NE(liste.findChild<QLabel*>("abonnesListSansEntreprise"), nullptr);
}

TEST_P(SubscribersScreensCloud, FormWarnsFromEightCharactersAndClearsBelow)
{
    models::FormuleAbo f;
    f.nom = "Mensuel";
    await(repo->saveFormule(f));
    models::Abonne existant;
    existant.nom = "Papa Jo";
    existant.telephone = "12345678";
    existant.debut = QDateTime::currentDateTime();
    await(repo->saveAbonne(existant));
    ui::AbonneFormSheet form(*repo, std::nullopt);
    await(form.charger());
    EXPECT_FALSE(form.formuleChoisie().isEmpty()); // the one plan is chosen already
    auto* numero = form.findChild<QLineEdit*>("abonneFormTelephone");
    // The stored number has eight characters. Seven give no warning; the eighth finds its owner;
    // going back to seven must also take away the warning already shown.
    const struct {
        const char* texte;
        bool averti;
    } etapes[] = {{"1234567", false}, {"12345678", true}, {"1234567", false}};
    for (const auto& e : etapes) {
        numero->setText(e.texte);
        // The check is awaited directly, so the test does not depend on when typing starts it.
        await(form.verifierDoublon());
        test::drainEvents();
        EXPECT_EQ(form.doublon().has_value(), e.averti) << e.texte;
        EXPECT_EQ(form.findChild<QWidget*>("abonneFormDoublon")->isVisibleTo(&form), e.averti) << e.texte;
    }
}

// On a wide list a subscriber's plan and due date stand in columns, at the
// same place on every row, the balance at the right; narrow, they share
// the grey line under the name.
TEST_P(SubscribersScreensCloud, ListFactsStandInColumnsOnAWideWindow)
{
    models::FormuleAbo f;
    f.nom = "Mensuel";
    f.montantFixe = 20;
    const QString formule = await(repo->saveFormule(f));
    for (const char* nom : {"Maman Rose", "Jean-Pierre Kabongo Mukendi"}) {
        models::Abonne a;
        a.nom = nom;
        a.formuleId = formule;
        // A start 40 days back gives both rows a past due date and a balance, so each column has
        // something to show.
        a.debut = QDateTime::currentDateTime().addDays(-40);
        await(repo->saveAbonne(a));
    }
    theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
    auto* screen = new ui::AbonnesListScreen(*repo, FiltreAbonnes::tous, {}, true, {}, &host.host);
    screen->show();
    ASSERT_TRUE(test::waitUntil([&] { return screen->lignes().size() == 2; }));
    const auto xs = [&](const char* name) {
        QList<int> out;
        for (QLabel* fait : screen->findChildren<QLabel*>(name))
            if (fait->isVisibleTo(screen))
                out << fait->mapTo(screen, QPoint()).x();
        return out;
    };
    for (const auto& [largeur, large] : QList<std::pair<int, bool>>{{1400, true}, {700, false}}) {
        SCOPED_TRACE(largeur);
        screen->resize(largeur, 800);
        test::drainEvents();
        for (const char* fait : {"abonneLigneFormule", "abonneLigneEcheance", "abonneLigneSolde"}) {
            const QList<int> at = xs(fait);
            // The string_view makes this a comparison of the texts; comparing the two pointers
            // would depend on where the literals are stored.
            if (!large && fait != std::string_view("abonneLigneSolde")) {
                EXPECT_TRUE(at.isEmpty()) << fait;
                continue;
            }
            ASSERT_EQ(at.size(), 2) << fait;
            // The two names differ much in length, so equal positions show that the name does not
            // push the columns.
            EXPECT_EQ(at[0], at[1]) << fait;
        }
        // The grey line stands in for the columns: two of them when narrow, none when wide.
        EXPECT_EQ(xs("abonneLigneSousTitre").size(), large ? 0 : 2);
    }
    EXPECT_EQ(screen->findChild<QLabel*>("abonneLigneFormule")->text(), "Mensuel");
    test::shootWidget(screen, QStringLiteral("abonnes_list"));
}

// A long list is drawn page by page: each page is the next slice of the
// rows, and the summary still counts them all.
TEST_P(SubscribersScreensCloud, ListDrawsPagesInTheOrderOfItsRows)
{
    // Two full pages and ten rows more, so the third page is a partial one and the list's real end
    // is reached.
    constexpr int total = 2 * ui::AbonnesListScreen::kPage + 10;
    for (int i = 0; i < total; ++i) {
        models::Abonne a;
        a.nom = QStringLiteral("Client %1").arg(i);
        // Padded to seven digits, so every number has the same length and no two are alike.
        a.telephone = QStringLiteral("24381%1").arg(i, 7, 10, QLatin1Char('0'));
        // The starts cycle over fifty days, so the rows' order is not the order they were created
        // in, and some of them tie.
        a.debut = QDateTime::currentDateTime().addDays(-(i % 50));
        await(repo->saveAbonne(a));
    }
    auto* screen = new ui::AbonnesListScreen(*repo, FiltreAbonnes::tous, {}, true, {}, &host.host);
    screen->resize(900, 600);
    screen->show();
    // With the server the rows come a page at a time, without it all at once.
    ASSERT_TRUE(test::waitUntil([&] {
        return screen->nombreLignes() == total && screen->lignesDessinees() == ui::AbonnesListScreen::kPage;
    }));
    EXPECT_EQ(screen->parPages(), GetParam());
    // The full count is known in both cases, but with the server the screen holds just the rows of
    // the page it has fetched.
    EXPECT_EQ(screen->lignes().size(), GetParam() ? ui::AbonnesListScreen::kPage : total);
    test::drainEvents();
    const auto dessinees = [&] {
        QStringList out;
        // findChildren gives the row widgets in the order they were added to their parent, which
        // is compared with the order of the rows.
        for (QWidget* w : screen->findChildren<QWidget*>(QRegularExpression("^abonneLigne_")))
            out << w->objectName();
        return out;
    };
    const auto tranche = [&](int n) {
        QStringList out;
        // first() requires a count within the list, so it is capped: a third page of kPage rows
        // would run past the end.
        for (const ui::abo::LigneAbonne& l : screen->lignes().first(std::min<qsizetype>(n, screen->lignes().size())))
            out << "abonneLigne_" + l.abonne.id;
        return out;
    };
    EXPECT_EQ(screen->findChild<QLabel*>("abonnesListResume")->text(), QStringLiteral("%1 abonné(s)").arg(total));
    EXPECT_EQ(dessinees(), tranche(ui::AbonnesListScreen::kPage));
    QScrollBar* barre = screen->findChild<QScrollArea*>("abonnesListDefilement")->verticalScrollBar();
    for (int page = 2; page <= 3; ++page) {
        // Reaching the bottom is what asks for the next page.
        barre->setValue(barre->maximum());
        // Page 2 brings the count to twice kPage, and page 3 stops at the total, ten rows further.
        const int attendues = std::min(page * ui::AbonnesListScreen::kPage, total);
        ASSERT_TRUE(test::waitUntil([&] { return screen->lignesDessinees() == attendues; })) << page;
        test::drainEvents(); // laid out: the next scroll reaches the new end
        EXPECT_EQ(dessinees(), tranche(page * ui::AbonnesListScreen::kPage)) << page;
    }
    // By now the screen with the server has fetched every row as well, so both cases agree.
    EXPECT_EQ(screen->lignes().size(), total);
    EXPECT_EQ(screen->lignesDessinees(), total);
    // A search starts again from its first page.
    screen->setRecherche("client 1");
    // Client 1 and Client 10 to 19 make eleven. This holds as long as the total stays at 100 or
    // below, since Client 100 would match too, and as long as eleven rows fit on one page.
    ASSERT_TRUE(test::waitUntil([&] { return screen->lignes().size() == 11; }));
    // The page limit is above eleven, so all the matches are drawn and no row of the former list
    // is left.
    EXPECT_EQ(dessinees(), tranche(ui::AbonnesListScreen::kPage));
    // The states kept between keystrokes follow a subscriber who arrives.
    screen->setRecherche("client 999");
    // No such name exists yet; the empty list has to be seen first for the later arrival to prove
    // anything.
    ASSERT_TRUE(test::waitUntil([&] { return screen->lignes().isEmpty(); }));
    models::Abonne nouveau;
    nouveau.nom = "Client 999";
    nouveau.telephone = "243819999999";
    nouveau.debut = QDateTime::currentDateTime();
    await(repo->saveAbonne(nouveau));
    // The search is not typed again: the new record alone has to bring its row in.
    ASSERT_TRUE(test::waitUntil([&] { return screen->lignes().size() == 1; }));
    EXPECT_EQ(dessinees(), tranche(1));
    EXPECT_EQ(screen->findChild<QLabel*>("abonnesListResume")->text(), "1 abonné(s)");
}

// The period's money is worked out once per load, the subscribers' states
// once per change: a subscriber who moves to another plan moves the money
// of the per-plan table, as a fresh count of the same records would.
TEST_P(SubscribersScreensCloud, DashboardPlanTableFollowsASubscriberWhoChangesPlan)
{
    models::FormuleAbo mensuel;
    mensuel.nom = "Mensuel";
    mensuel.devise = "USD";
    mensuel.id = await(repo->saveFormule(mensuel));
    models::FormuleAbo hebdo;
    hebdo.nom = "Hebdo";
    hebdo.devise = "USD";
    hebdo.periodicite = models::Periodicite::semaine;
    hebdo.id = await(repo->saveFormule(hebdo));
    models::Abonne awa;
    awa.nom = "Awa";
    awa.telephone = "0991000001";
    awa.formuleId = mensuel.id;
    awa.debut = QDateTime::currentDateTime();
    awa.id = await(repo->saveAbonne(awa));
    models::Abonne ben;
    ben.nom = "Ben";
    ben.telephone = "0991000002";
    ben.formuleId = hebdo.id;
    ben.debut = QDateTime::currentDateTime();
    ben.id = await(repo->saveAbonne(ben));
    await(repo->enregistrerPaiement(subsScreensPaiement(awa.id, 10, "USD", QDateTime::currentDateTime())));
    await(repo->enregistrerPaiement(subsScreensPaiement(ben.id, 3, "USD", QDateTime::currentDateTime())));

    auto* screen = new ui::AbonnementsScreen(*repo, {}, false, {}, &host.host);
    screen->resize(1000, 800);
    screen->show();
    const auto tableau = [&] {
        QStringList out;
        // Rows are read until a cell is not found, so a row left over from a longer table would
        // also appear in the result. Column 0 is the plan's name and column 5 what it collected.
        for (int r = 0;; ++r) {
            const auto* nom = screen->findChild<QLabel*>(QStringLiteral("abonnementsCellule_%1_0").arg(r));
            const auto* encaisse = screen->findChild<QLabel*>(QStringLiteral("abonnementsCellule_%1_5").arg(r));
            if (!nom || !encaisse)
                return out;
            out << nom->text() + " " + encaisse->text();
        }
    };
    const QStringList avant{"Mensuel 10 $", "Hebdo 3 $"};
    ASSERT_TRUE(test::waitUntil([&] { return !screen->chargement() && tableau() == avant; })) << tableau().join(", ").toStdString();
    // The tile adds both plans together: 10 + 3.
    EXPECT_EQ(screen->findChild<QLabel*>("abonnementsTuileEncaisseValeur")->text(), "13 $");
    // The chart's buckets, worked out with the load, are those of a fresh pass.
    const ui::AbonnementsGraphique* graphique = screen->graphique();
    const CalculGraphique frais =
        calculGraphique(graphique->mesure(), graphique->devise(), screen->periode(), screen->paiements(), {});
    const auto textes = [](const QList<PointAbo>& pts) {
        QStringList out;
        for (const PointAbo& p : pts)
            out << p.nom + "=" + QString::number(p.valeur);
        return out;
    };
    // Without this, two empty lists would compare equal and the next check would prove nothing.
    EXPECT_FALSE(frais.points.isEmpty());
    EXPECT_EQ(textes(graphique->pointsAffiches()), textes(frais.points));

    ben.formuleId = mensuel.id;
    await(repo->saveAbonne(ben));
    // Ben's 3 follows him to Mensuel, 10 + 3 = 13, although his payment was taken under the other
    // plan. Hebdo has no active subscriber left, so its row goes.
    const QStringList apres{"Mensuel 13 $"};
    ASSERT_TRUE(test::waitUntil([&] { return tableau() == apres; })) << tableau().join(", ").toStdString();
    // The tile stays at 13: the money has moved between plans, not changed.
    EXPECT_EQ(screen->findChild<QLabel*>("abonnementsTuileEncaisseValeur")->text(), "13 $");
    EXPECT_EQ(screen->findChild<QLabel*>("abonnementsCellule_0_1")->text(), "2");
}

// A new period fills the per-plan table's labels again: each row shows its
// own plan's figures, in the new period's order, as a table drawn afresh
// for that period does.
TEST_P(SubscribersScreensCloud, DashboardPlanTableOfANewPeriodReadsAsOneDrawnAfresh)
{
    models::FormuleAbo mensuel;
    mensuel.nom = "Mensuel";
    mensuel.devise = "USD";
    mensuel.id = await(repo->saveFormule(mensuel));
    models::FormuleAbo hebdo;
    hebdo.nom = "Hebdo";
    hebdo.devise = "USD";
    hebdo.periodicite = models::Periodicite::semaine;
    hebdo.id = await(repo->saveFormule(hebdo));
    const QDateTime now = QDateTime::currentDateTime();
    // Ten days before the first of this month is in the previous month whatever today's date,
    // which a fixed number of days back from now would not guarantee.
    const QDateTime moisDernier(QDate(now.date().year(), now.date().month(), 1).addDays(-10), QTime(12, 0));
    models::Abonne awa;
    awa.nom = "Awa";
    awa.telephone = "0991000021";
    awa.formuleId = mensuel.id;
    // Both subscribers start before the older payment, so they belong to the table in either
    // period.
    awa.debut = moisDernier.addDays(-30);
    awa.id = await(repo->saveAbonne(awa));
    models::Abonne ben = awa;
    // The copy would otherwise be saved over Awa; with an empty id it becomes a record of its own.
    ben.id.clear();
    ben.nom = "Ben";
    ben.telephone = "0991000022";
    ben.formuleId = hebdo.id;
    ben.id = await(repo->saveAbonne(ben));
    // This month Mensuel collects most, last month Hebdo: the rows swap.
    await(repo->enregistrerPaiement(subsScreensPaiement(awa.id, 10, "USD", now)));
    await(repo->enregistrerPaiement(subsScreensPaiement(ben.id, 3, "USD", now)));
    await(repo->enregistrerPaiement(subsScreensPaiement(ben.id, 50, "USD", moisDernier)));

    const auto tableau = [](const ui::AbonnementsScreen* screen) {
        QStringList out;
        for (int r = 0;; ++r) {
            QStringList row;
            for (int c = 0; c < 7; ++c)
                if (const auto* l = screen->findChild<QLabel*>(QStringLiteral("abonnementsCellule_%1_%2").arg(r).arg(c)))
                    row << l->text();
            if (row.isEmpty())
                return out;
            out << row.join(" | ");
        }
    };
    const auto ouvrir = [&] {
        auto* screen = new ui::AbonnementsScreen(*repo, {}, false, {}, &host.host);
        screen->resize(1000, 800);
        screen->show();
        return screen;
    };
    const auto premiere = [&](const ui::AbonnementsScreen* screen) {
        const QStringList rows = tableau(screen);
        // Takes the name and the collected amount of the first row, sections 0 and 5 of the joined
        // text; this is enough to know which period the table is showing.
        return rows.isEmpty() ? QString() : rows.first().section(" | ", 0, 0) + " " + rows.first().section(" | ", 5, 5);
    };
    auto* screen = ouvrir();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->chargement() && premiere(screen) == "Mensuel 10 $"; }))
        << tableau(screen).join(", ").toStdString();
    struct Case {
        const char* periode;
        const char* premiere;
    };
    // Goes to last month and back, so the labels are filled again twice, each time with the two
    // plans changing places.
    for (const Case& c : {Case{"precedent", "Hebdo 50 $"}, Case{"mois", "Mensuel 10 $"}}) {
        SCOPED_TRACE(c.periode);
        screen->choisirPeriode(QString::fromUtf8(c.periode));
        ASSERT_TRUE(test::waitUntil([&] { return !screen->chargement() && premiere(screen) == c.premiere; }))
            << tableau(screen).join(", ").toStdString();
        // Opened on that period: its first table is drawn for it.
        auto* afresh = ouvrir();
        // Set straight after opening, before the first load has had its turn, with the very period
        // shown by the reused screen.
        afresh->setPeriode(screen->periode());
        ASSERT_TRUE(test::waitUntil([&] { return !afresh->chargement() && premiere(afresh) == c.premiere; }));
        // All the columns are compared, so a label that kept a figure from the former period shows
        // up even outside the first row.
        EXPECT_EQ(tableau(screen), tableau(afresh));
        EXPECT_EQ(tableau(screen).size(), 2);
        delete afresh;
    }
}

// Back on the dashboard from a page pushed over it (where a payment was
// taken), the period's money is read again. A subscriber made inactive
// counts nowhere but in the collected tile.
TEST_P(SubscribersScreensCloud, DashboardShownAgainShowsThePaymentTakenMeanwhile)
{
    models::FormuleAbo mensuel;
    mensuel.nom = "Mensuel";
    mensuel.montantFixe = 10;
    mensuel.id = await(repo->saveFormule(mensuel));
    models::Abonne awa;
    awa.nom = "Awa";
    awa.telephone = "0991000011";
    awa.formuleId = mensuel.id;
    awa.debut = QDateTime::currentDateTime();
    awa.id = await(repo->saveAbonne(awa));
    models::Abonne ben = awa;
    ben.id.clear();
    ben.nom = "Ben";
    ben.telephone = "0991000012";
    // Ben has the same plan and start as Awa, so he would add 1 to the count and 10 to the pending
    // sum if he were taken as active.
    ben.actif = false;
    ben.id = await(repo->saveAbonne(ben));
    await(repo->enregistrerPaiement(subsScreensPaiement(ben.id, 7, "USD", QDateTime::currentDateTime())));

    // The stack hides and shows its pages as a window would, so the dashboard receives the real
    // events of being left and shown again.
    QStackedWidget pages(&host.host);
    auto* screen = new ui::AbonnementsScreen(*repo, {}, false, {}, &pages);
    auto* autre = new QWidget(&pages);
    pages.addWidget(screen);
    pages.addWidget(autre);
    pages.resize(1000, 800);
    pages.show();
    // The label is used without a null check, so these texts are to be read after pret has found
    // the table's cell.
    const auto texte = [&](const char* nom) { return screen->findChild<QLabel*>(nom)->text(); };
    const auto tuiles = [&] {
        return QStringList{texte("abonnementsTuileAbonnesValeur"), texte("abonnementsTuileEncaisseValeur"),
                           texte("abonnementsTuileAttenteValeur"), texte("abonnementsCellule_0_1"),
                           texte("abonnementsCellule_0_5")};
    };
    // The last cell of a row serves as the sign that the table has been built, not only that the
    // load has ended.
    const auto pret = [&] { return !screen->chargement() && screen->findChild<QLabel*>("abonnementsCellule_0_5"); };
    ASSERT_TRUE(test::waitUntil(pret));
    // Awa owes her first month (10 $); Ben, inactive, only brings his 7 $ to the tile.
    ASSERT_TRUE(test::waitUntil([&] { return tuiles() == QStringList{"1", "7 $", "10 $", "1", "0 $"}; }))
        << tuiles().join(", ").toStdString();

    // The payment is taken while the dashboard is hidden, so nothing but being shown again can
    // bring it in.
    pages.setCurrentWidget(autre);
    await(repo->enregistrerPaiement(subsScreensPaiement(awa.id, 25, "USD", QDateTime::currentDateTime())));
    pages.setCurrentWidget(screen);
    // 7 + 25 collected; Awa paid 25 for 10 owed: nothing pending.
    const QStringList apres{"1", "32 $", "0 $", "1", "25 $"};
    ASSERT_TRUE(test::waitUntil([&] { return pret() && tuiles() == apres; })) << tuiles().join(", ").toStdString();
    // Ben's 7 and Awa's 25: the count under the tile follows the same rule as its amount.
    EXPECT_EQ(texte("abonnementsTuileEncaisseSous"), "2 règlement(s) · Ce mois");
}

// Who sees the subscribers' money and the plan and settings menus.
TEST_P(SubscribersScreensCloud, DashboardShowsMoneyAndMenusByRight)
{
    models::FormuleAbo mensuel;
    mensuel.nom = "Mensuel";
    mensuel.montantFixe = 10;
    mensuel.id = await(repo->saveFormule(mensuel));
    models::Abonne awa;
    awa.nom = "Awa";
    awa.telephone = "0991000021";
    awa.formuleId = mensuel.id;
    awa.debut = QDateTime::currentDateTime();
    awa.id = await(repo->saveAbonne(awa));
    await(repo->enregistrerPaiement(subsScreensPaiement(awa.id, 4, "USD", QDateTime::currentDateTime())));

    // Builds a user with one right at a time, so each row of the table below shows what that right
    // alone opens.
    const auto qui = [](const char* role, bool caisse, bool abonnements, bool vente) {
        models::AppUser u;
        u.uid = "u2";
        u.tenantId = "t1";
        u.role = role;
        if (caisse)
            u.cashCities = {"kin"};
        u.canSubscription = abonnements;
        u.canRegisterSale = vente;
        return u;
    };
    const struct {
        const char* nom;
        models::AppUser user;
        bool argent;
        QStringList menu;
    } cas[] = {
        {"administrateur", qui("tenant_admin", false, false, false), true,
         {"Formules et services", "Réglages et modèles"}},
        {"caissier", qui("agent", true, false, false), true, {}},
        {"droit abonnements", qui("agent", false, true, false), true, {"Formules et services"}},
        {"commercial qui vend", qui("commercial", false, false, true), false, {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Built without a call client in both runs, so each user's rights are tried on the screens
        // that read the records themselves.
        const data::AbonnementRepository r("t1", c.user, store);
        auto* screen = new ui::AbonnementsScreen(r, {}, false, {}, &host.host);
        screen->resize(1000, 800);
        screen->show();
        ASSERT_TRUE(test::waitUntil([&] {
            // Column 4 is there for everyone, whereas column 5 exists only for those who see the
            // money; waiting on the latter would never end for the salesperson.
            return !screen->chargement() && screen->findChild<QLabel*>("abonnementsCellule_0_4");
        }));
        test::drainEvents();
        EXPECT_EQ(screen->findChild<QLabel*>("abonnementsTuileAbonnesValeur")->text(), "1");
        for (const char* nom : {"abonnementsTuileEncaisse", "abonnementsTuileAttente", "abonnementsBarrePeriode"})
            EXPECT_EQ(screen->findChild<QWidget*>(nom)->isVisibleTo(screen), c.argent) << nom;
        EXPECT_EQ(screen->graphique()->isVisibleTo(screen), c.argent);
        EXPECT_EQ(screen->findChild<QLabel*>("abonnementsCellule_0_5") != nullptr, c.argent);
        EXPECT_EQ(screen->paiements().size(), c.argent ? 1 : 0); // not even read
        auto* menu = screen->findChild<QToolButton*>("abonnementsMenu");
        QStringList items;
        for (const QAction* a : menu->menu()->actions())
            items << a->text();
        EXPECT_EQ(items, c.menu);
        EXPECT_EQ(menu->isVisibleTo(screen), !c.menu.isEmpty());
        // Adding a subscriber goes with the right over plans, so the menu's first entry tells
        // whether the button is expected.
        EXPECT_EQ(screen->findChild<QToolButton*>("abonnementsNouvel")->isVisibleTo(screen),
                  c.menu.contains("Formules et services"));
        test::shootWidget(screen, QStringLiteral("abonnements_%1").arg(QString(c.nom).replace(' ', '_')));
        // Deleted before the next user, so that one case's screen does not stay in the shared host
        // beside the next.
        delete screen;

        // The list the tiles open: Awa owes 10 - 4.
        auto* liste = new ui::AbonnesListScreen(r, FiltreAbonnes::tous, {}, true, {}, &host.host);
        liste->show();
        // The row is built before its page shows: its balance is judged once the row is in sight.
        const QLabel* solde = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            // Reset at every attempt: the rows may have been rebuilt since the last one, and a
            // pointer kept from it could be dangling.
            solde = nullptr;
            for (QLabel* l : liste->findChildren<QLabel*>("abonneLigneSolde"))
                if (l->parentWidget()->isVisibleTo(liste))
                    solde = l;
            return solde != nullptr;
        }));
        EXPECT_EQ(liste->findChild<QLabel*>("abonnesListResume")->text(),
                  c.argent ? "1 abonné(s) · 6 $ en attente" : "1 abonné(s)");
        EXPECT_EQ(liste->findChild<QToolButton*>("abonnesListNouvel")->isVisibleTo(liste),
                  c.menu.contains("Formules et services"));
        // The right decides whether the balance is shown, not whether it is worked out: its text
        // is the same for everyone, as checked next.
        EXPECT_EQ(solde->isVisibleTo(liste), c.argent);
        EXPECT_EQ(solde->text(), "6 $");
        test::shootWidget(liste, QStringLiteral("abonnes_%1").arg(QString(c.nom).replace(' ', '_')));
        delete liste;
    }
}

// The open dashboard takes the greys of a new theme.
TEST_P(SubscribersScreensCloud, AThemeChangeReachesTheOpenDashboard)
{
    models::FormuleAbo f;
    f.nom = "Mensuel";
    await(repo->saveFormule(f));
    const theme::ThemeData light = theme::ZeryaTheme::light(QColor());
    const theme::ThemeData dark = theme::ZeryaTheme::dark(QColor());
    // If the two greys were equal, the checks after the change would pass without any change.
    ASSERT_NE(light.hint, dark.hint);
    theme::ZeryaTheme::apply(light, false);
    auto* screen = new ui::AbonnementsScreen(*repo, {}, true, {}, &host.host);
    screen->show();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->chargement(); }));
    test::drainEvents();
    // Checked on a tile's label and on the table's title, two places drawn separately, so a theme
    // that reached only one of them would fail. The font size must survive the change of colours.
    const auto looks = [&](const theme::ThemeData& t) {
        for (const char* nom : {"abonnementsTuileAbonnesSous", "abonnementsTableauTitre"})
            EXPECT_EQ(screen->findChild<QLabel*>(nom)->palette().color(QPalette::WindowText), t.hint) << nom;
        EXPECT_EQ(screen->findChild<QLabel*>("abonnementsTuileAbonnesSous")->font().pixelSize(), theme::text::caption);
    };
    looks(light);
    theme::ZeryaTheme::apply(dark, false);
    // The open screen takes the new theme through its events, so they have to run before the
    // colours are read.
    test::drainEvents();
    looks(dark);
    test::shootWidget(screen, QStringLiteral("abonnements_dark"));
    // Puts the light theme back, since the theme is shared by the whole process and later tests
    // would otherwise start dark.
    theme::ZeryaTheme::apply(light, false);
    test::shootWidget(screen, QStringLiteral("abonnements_light"));
}

} // namespace

// The list's rows are chosen on the thread pool: a list closed during a
// search has nothing run on it afterwards, while the one still open shows
// its search.
TEST_P(SubscribersScreensCloud, AListClosedDuringASearchHasNothingRunAfterwards)
{
    int numero = 70;
    for (const char* nom : {"Awa", "Ben"}) {
        models::Abonne a;
        a.nom = nom;
        a.telephone = QStringLiteral("09910000%1").arg(++numero);
        a.debut = QDateTime::currentDateTime();
        await(repo->saveAbonne(a));
    }
    auto* kept = new ui::AbonnesListScreen(*repo, FiltreAbonnes::tous, {}, true, {}, &host.host);
    auto* closed = new ui::AbonnesListScreen(*repo, FiltreAbonnes::tous, {}, true, {}, &host.host);
    // Both lists are complete before the pool is held, so the only work waiting in it is that of
    // the two searches.
    ASSERT_TRUE(test::waitUntil([&] { return kept->lignes().size() == 2 && closed->lignes().size() == 2; }));
    {
        // Holds the pool until the end of this block, so neither search can finish before the list
        // is deleted. On release, the closed list's result has no screen to come back to.
        test::PoolHeld held;
        closed->setRecherche("awa");
        kept->setRecherche("awa");
        delete closed;
    }
    // The surviving search was queued after the closed one, so seeing its result also leaves time
    // for the other to have gone wrong.
    ASSERT_TRUE(test::waitUntil([&] { return kept->lignes().size() == 1; }));
    EXPECT_EQ(kept->lignes().first().abonne.nom, "Awa");
}

// The flag false gives the runs named Appareil and true those named Serveur, which tells from a
// failure's name which way of reading it concerns.
INSTANTIATE_TEST_SUITE_P(SansEtAvecServeur, SubscribersScreensCloud, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Serveur" : "Appareil"; });
